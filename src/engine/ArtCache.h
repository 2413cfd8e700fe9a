#pragma once
// The drawn art kept on disk between runs, so that a second start loads its sprites instead of
// drawing them. Engine-internal (the atlas uses it).
//
// One file holds every sprite at one art scale, under a key made of the build's identity, the
// scale and every sprite's name and size: a new build, a changed art list or another scale gives
// another key, and the file is drawn and written anew. Each sprite carries a checksum, checked
// when it is used: a damaged record is drawn instead, and the file is written again. Writing goes
// to a temporary file that is renamed over the old one, on a thread of its own.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Sprite.h"

namespace eng {

class ArtCache {
public:
    /// The cache file: $XDG_CACHE_HOME/topple/art.bin or ~/.cache/topple/art.bin ("" when there
    /// is no home to put it in). Tests point it elsewhere with setFile.
    static std::filesystem::path defaultFile();

    /// Reads the file if its key is `key`; an unreadable, foreign or stale file reads as empty.
    void open(const std::filesystem::path& file, std::uint64_t key);
    bool isOpen() const { return key_ != 0; }
    /// The pixels of `name` at w×h if the file has them undamaged; safe from several threads.
    bool load(const std::string& name, int w, int h, Image& out) const;
    /// Whether every sprite was found (nothing needs writing).
    bool complete(std::size_t sprites) const { return records_.size() == sprites; }
    /// Marks the file as needing a rewrite (a record was damaged or missing).
    void markStale() { stale_ = true; }
    bool stale() const { return stale_; }

    struct Sprite {
        std::string name;
        Image image;
    };
    /// Writes `sprites` under the open key, on a thread of its own (see waitForWrites).
    void write(std::vector<Sprite> sprites);
    /// Waits until the last write is done (tests; the atlas at exit).
    static void waitForWrites();
    /// Frees the file's bytes (once everything is packed).
    void close();

    /// The build's identity: its GNU build id, else the executable's size and time.
    static std::uint64_t buildIdentity();
    static std::uint64_t hash(const void* data, std::size_t n, std::uint64_t h = 1469598103934665603ull);

private:
    struct Record {
        std::size_t offset;
        int w, h;
        std::uint64_t checksum;
    };
    std::filesystem::path file_;
    std::uint64_t key_ = 0;
    std::vector<char> bytes_;
    std::unordered_map<std::string, Record> records_;
    bool stale_ = false;
};

}  // namespace eng
