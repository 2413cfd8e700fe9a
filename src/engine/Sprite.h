#pragma once
// Sprite images are drawn at start-up from our own recipes into RGBA images, then packed into
// an atlas by the renderer. A recipe is registered once by name; a sprite is looked up by name.
//
// Vector sprites (registerVectorSprite) are drawn at the art scale the screen needs: their recipe
// draws into an image of their size times the scale (1 at a screen height of 1080 pixels and
// above, less on smaller screens, in steps of 1/6), so a small window holds fewer pixels. Their
// size in pixels, world size and aspect stay those given at registration; only the texels differ.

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
    int width = 0, height = 0;   // pixels of the image at art scale 1 (sizes and aspect use these)
    float pixelsPerUnit = 100;   // world size = pixels / pixelsPerUnit
    Vec2 pivot{0.5f, 0.5f};      // fraction of the image, from the bottom left
    // Where the renderer packed it (filled by the atlas).
    int page = -1, atlasX = 0, atlasY = 0;
    int texWidth = 0, texHeight = 0;  // texels drawn (width × the art scale for vector sprites)
    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
};

/// Registers a sprite recipe; it is drawn when the atlas is built. Registering a name twice
/// replaces the recipe.
void registerSprite(std::string name, int widthPx, int heightPx, float pixelsPerUnit, Vec2 pivot,
                    SpriteRecipe draw);
/// Registers a recipe that draws at any size (it scales its drawing to the image it is given): it
/// is drawn at the art scale of the screen, and again when that scale changes.
void registerVectorSprite(std::string name, int widthPx, int heightPx, float pixelsPerUnit, Vec2 pivot,
                          SpriteRecipe draw);
/// The sprite of that name, or nullptr (logged once per name) when none is registered.
const Sprite* findSprite(std::string_view name);

}  // namespace eng
