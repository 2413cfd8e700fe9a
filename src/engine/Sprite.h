#pragma once
// Sprite images are drawn at start-up from our own recipes into RGBA images, then packed into
// an atlas by the renderer. A recipe is registered once by name; a sprite is looked up by name.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace eng {

/// An RGBA image, 8 bits per channel, straight (not premultiplied) alpha, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAABBGGRR (byte order R, G, B, A in memory)
    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), 0u) {}
};

using SpriteRecipe = std::function<void(Image&)>;

struct Sprite {
    std::string name;
    int width = 0, height = 0;   // pixels of the image
    float pixelsPerUnit = 100;   // world size = pixels / pixelsPerUnit
    Vec2 pivot{0.5f, 0.5f};      // fraction of the image, from the bottom left
    // Where the renderer packed it (filled by the atlas), and the size it was drawn at there:
    // the art may be drawn smaller than `width` × `height` when the screen needs no more.
    int page = -1, atlasX = 0, atlasY = 0;
    int texWidth = 0, texHeight = 0;
    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
};

/// Registers a sprite recipe; it is drawn when the atlas is built. Registering a name twice
/// replaces the recipe.
void registerSprite(std::string name, int widthPx, int heightPx, float pixelsPerUnit, Vec2 pivot,
                    SpriteRecipe draw);
/// The sprite of that name, or nullptr (logged once per name) when none is registered.
const Sprite* findSprite(std::string_view name);

}  // namespace eng
