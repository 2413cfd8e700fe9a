#pragma once
// The disk cache of drawn atlas pages (engine internal; Atlas.cpp and tests use it).
//
// One file per build of the atlas, named by its key: a hash of the program's build and of every
// sprite the build holds (name, sizes, scale, place). The file holds the pages' sizes, a checksum
// of each page and their pixels. A file whose key, sizes or checksums do not match, or that is cut
// short, is refused: the caller draws the pages instead and writes the file again. Files are
// written to a temporary name and renamed, so a reader never sees half a file; the folder keeps
// the newest few files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "engine/Sprite.h"

namespace eng::atlascache {

/// A hash of the running program's build (its linker build id), 0 when it has none.
std::uint64_t buildId();
/// A fast 64-bit hash of `n` 32-bit words, going on from `seed`.
std::uint64_t hashWords(const std::uint32_t* words, std::size_t n, std::uint64_t seed = 0);
/// Mixes `text` into `h`.
std::uint64_t hashText(std::uint64_t h, const std::string& text);
/// The file of `key` in `folder`.
std::filesystem::path fileFor(const std::filesystem::path& folder, std::uint64_t key);
/// Fills `pages` (already sized) from the file of `key`; false (pages then undefined) when the
/// file is missing, cut short, damaged or for another key or size.
bool load(const std::filesystem::path& folder, std::uint64_t key, const std::vector<Image*>& pages);
/// Checks the file of `key` for pages of `sizes` (width, height) and every page's checksum,
/// reading it a band of rows at a time: false when `load` would refuse it.
bool verify(const std::filesystem::path& folder, std::uint64_t key, const std::vector<std::pair<int, int>>& sizes);
/// Reads page `index` of the file of `key` (pages of `sizes`) a band of rows at a time, each given
/// to `band(firstRow, rows, pixels)`; false when the file is gone, changed or damaged (the bands
/// given so far are then not to be shown).
bool readPage(const std::filesystem::path& folder, std::uint64_t key, const std::vector<std::pair<int, int>>& sizes,
              std::size_t index, const std::function<void(int, int, const std::uint32_t*)>& band);
/// Writes the file of `key`; false (logged) when it cannot. Keeps the newest `keep` files.
bool store(const std::filesystem::path& folder, std::uint64_t key, const std::vector<const Image*>& pages,
           int keep = 6);

/// Renames the temporary file `temp` to `target` when it was `written` whole (else removes it;
/// either failure is logged as `who`'s), then keeps the newest `keep` files of the folder whose
/// names start with `prefix` and end in ".bin". Whether `target` is in place.
bool publishFile(const std::filesystem::path& temp, const std::filesystem::path& target, bool written,
                 const std::string& prefix, int keep, const std::string& who);

}  // namespace eng::atlascache
