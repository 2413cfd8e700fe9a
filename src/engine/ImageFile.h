#pragma once
// Loading a picture file (PNG and the other formats SDL2_image reads) into an RGBA image, and
// writing one as a PNG.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/Sprite.h"

namespace eng {

/// Largest picture file read (bytes); a bigger file is refused unread.
inline constexpr std::size_t maxImageFileBytes = 32u << 20;

/// The picture at `path` as straight-alpha RGBA; nullopt when it cannot be read, with the
/// reason in `error` when given. A symbolic link or anything but a regular file is refused.
std::optional<Image> loadImageFile(const std::filesystem::path& path, std::string* error = nullptr);
/// Writes `image` to `path` as a PNG; false (with the reason in `error` when given) on failure.
bool saveImageFile(const Image& image, const std::filesystem::path& path, std::string* error = nullptr);

/// The picture `name` (a plain file name) inside `folder`, opened without following a link at
/// either step: the folder itself must be a real folder and the file a regular file in it.
std::optional<Image> loadImageInFolder(const std::filesystem::path& folder, const std::string& name,
                                       std::string* error = nullptr);

}  // namespace eng
