#pragma once
// Loading a picture file (PNG and the other formats SDL2_image reads) into an RGBA image, and
// writing one as a PNG.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/Sprite.h"

namespace eng {

/// The picture at `path` as straight-alpha RGBA; nullopt when it cannot be read, with the
/// reason in `error` when given.
std::optional<Image> loadImageFile(const std::filesystem::path& path, std::string* error = nullptr);
/// Writes `image` to `path` as a PNG; false (with the reason in `error` when given) on failure.
bool saveImageFile(const Image& image, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace eng
