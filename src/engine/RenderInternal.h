#pragma once
// Renderer internals shared by Render.cpp, Atlas.cpp and Window.cpp. Not for game code.

#include <cstdint>
#include <functional>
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
/// Packs what is pending if anything is (and publishes a finished background build); cheap
/// when nothing changed.
void ensureAtlas();
/// ensureAtlas, then waits for the background build when `sprite` is still not packed.
void ensureSprite(const Sprite* sprite);
/// The pixels of page `index`, drawn again first when they were let go.
const Image& atlasPagePixels(int index);
/// Gives page `index`'s pixels to `band(firstRow, rows, pixels)` a band of rows at a time
/// from the disk cache, when they were left there; false when they were not, or could not be
/// read whole (then they come from atlasPagePixels).
bool streamAtlasPage(int index, const std::function<void(int, int, const std::uint32_t*)>& band);
/// A window's renderer has its own copy of page `index` now: its pixels may be let go.
void atlasPageUploaded(int index);
/// Whether pages are let go once a window has them (on while a window is attached).
void releaseAtlasAfterUpload(bool on);
bool atlasPageReleased(int index);
/// Whether a background build is running.
bool atlasBuilding();
/// The disk cache folder set by setArtCacheFolder.
const std::filesystem::path& artCacheFolder();
/// Sets a sprite's size at art scale 1 (sliced pieces of a vector sprite).
void setSpriteSize(const Sprite* sprite, int widthPx, int heightPx);

/// Gives the renderer a window's SDL renderer to draw and present through (Window.cpp).
void attachWindowRenderer(Renderer& r, SDL_Window* window, SDL_Renderer* sdl);
/// Forgets the window's renderer (before the window closes).
void detachWindowRenderer(Renderer& r);
/// Draws the next window frame even if it is the same as the last (the window was exposed or
/// resized); `dropCache` also frees the cached layers (their textures were lost).
void redrawWindow(Renderer& r, bool dropCache = false);
/// True when the last render pass drew nothing because the frame had not changed.
bool lastFrameSkipped(Renderer& r);
/// Tests: read back every frame the window presents (before it is presented).
void keepWindowFrames(Renderer& r, bool keep);
/// Tests and benchmarks: draw the window with or without its cached layers (on by default).
void useWindowLayers(Renderer& r, bool on);
/// The last frame read back (empty when none was, or reading failed).
const Image& lastWindowFrame(Renderer& r);
/// True once the window was found to keep the frame presented in its back buffer, so that
/// frames are drawn only where they changed (else every frame is drawn whole).
bool windowDrawsChangesOnly(Renderer& r);
/// The most pixels the window's cached layers (each a render target of its box) held at once
/// since the window was opened.
long long windowLayerPixelsPeak(Renderer& r);

}  // namespace eng
