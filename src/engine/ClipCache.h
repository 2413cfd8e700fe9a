#pragma once
// The disk cache of made sound clips (long ones: the music), so that a later start neither makes
// them again nor holds them in memory: a clip loaded from here reads its samples from the file
// as it plays (AudioClip::setSamplesFromFile).
//
// One file per clip, named by its key (a hash of the program's build and of the clip's recipe):
// "TPLSND01", u64 key, u32 channels, u64 sample count, u64 checksum, then the 16-bit samples as
// they lie in memory. A file whose key, channels or checksum do not match, or that is cut short
// or runs on, is refused: the caller makes the clip and writes the file again. Files are written
// to a temporary name and renamed, so a reader never sees half a file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Audio.h"

namespace eng::clipcache {

/// The folder the clips are kept in: the art's (setArtCacheFolder); empty: none are kept.
const std::filesystem::path& folder();
/// A key for a clip made by `recipe` in this build of the program; 0 (nothing is cached) when
/// the program has no build id.
std::uint64_t keyFor(const std::string& recipe);
/// The file of `key` in `folder`.
std::filesystem::path fileFor(const std::filesystem::path& folder, std::uint64_t key);
/// Gives `clip` (not ready yet) the samples of the file of `key`, to be read from the file; false
/// when the folder is unset, or the file is missing, damaged, or for another key or channel count.
bool load(const std::filesystem::path& folder, std::uint64_t key, AudioClip& clip);
/// Writes `samples` (of a clip of `channels`) as the file of `key`; false (logged) when it
/// cannot. The folder keeps the newest `keep` clip files.
bool store(const std::filesystem::path& folder, std::uint64_t key, int channels,
           const std::vector<std::int16_t>& samples, int keep = 6);

}  // namespace eng::clipcache
