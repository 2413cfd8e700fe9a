#pragma once
// Renderer internals shared by Render.cpp, Atlas.cpp and Window.cpp. Not for game code.

#include <cstdint>
#include <vector>

#include "engine/Render.h"
#include "engine/Sprite.h"

struct SDL_Window;
struct SDL_Renderer;

namespace eng {

/// One atlas page: RGBA pixels, and a version that grows whenever its pixels change.
struct AtlasPage {
    Image pixels;
    std::uint64_t version = 0;
    // Shelf packing state.
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    bool dedicated = false;  // holds one oversized sprite
};

/// The atlas pages (read-only view; valid until the next buildAtlas).
const std::vector<AtlasPage>& atlasPages();
/// Texture coordinates of a white texel block on page 0 (plain rectangles use it).
Vec2 atlasWhiteTexel();
/// Packs what is pending if anything is; cheap when nothing changed.
void ensureAtlas();

/// Gives the renderer a window's SDL renderer to draw and present through (Window.cpp).
void attachWindowRenderer(Renderer& r, SDL_Window* window, SDL_Renderer* sdl);
/// Forgets the window's renderer (before the window closes).
void detachWindowRenderer(Renderer& r);

}  // namespace eng
