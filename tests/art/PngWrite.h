#pragma once
// Test-only picture output: a minimal PNG writer, the contact sheet and the level mock-up.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/Sprite.h"
#include "art/Art.h"

namespace artsheet {

/// Writes an RGBA image as an uncompressed PNG; false when the file cannot be written.
bool writePng(const eng::Image& im, const std::filesystem::path& path);
/// Every sprite laid out on one sheet over a checkerboard.
void writeContactSheet(const std::map<std::string, eng::Image>& drawn,
                       const std::vector<game::ArtEntry>& entries, const std::filesystem::path& path);
/// A 1920×1080 composition of a level with the slingshot aiming and a next-level panel.
void writeMockup(const std::map<std::string, eng::Image>& drawn,
                 const std::vector<game::ArtEntry>& entries, const std::filesystem::path& path);

}  // namespace artsheet
