#pragma once
// Renderer internals shared by Render.cpp, Atlas.cpp and Window.cpp. Not for game code.

#include <cstdint>
#include <filesystem>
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
    bool released = false;   // its pixels were freed once a window held them as a texture
};

/// The atlas pages (read-only view; valid until the next buildAtlas).
const std::vector<AtlasPage>& atlasPages();
/// Texture coordinates of a white texel block on page 0 (plain rectangles use it).
Vec2 atlasWhiteTexel();
/// Packs what is pending if anything is; cheap when nothing changed.
void ensureAtlas();
/// A window's way to the same: what is pending is drawn on background threads and packed once
/// all of it is done (call it each frame); a sprite needed before that is packed with
/// packSpriteNow. Placement then depends on timing, so screenshots use ensureAtlas.
void ensureAtlasSoon();
void packSpriteNow(const Sprite* sprite);
/// Stops the drawing ahead and drops what it drew (a window closing: nothing collects it).
void stopAtlasWarmup();
/// Where a window keeps its drawn art between runs (ArtCache.h; "" keeps none). Tests point it
/// at a scratch file; waitForArtCache waits for the file being written.
void setArtCacheFile(const std::filesystem::path& file);
/// True when every sprite is packed and nothing is being drawn ahead.
bool atlasSettled();
/// Frees the pixels of every page (a window that holds them all as textures keeps one copy).
/// Released pages take no new sprites; restoreAtlasPixels packs everything again when pixels
/// are needed after all (a screenshot, a lost device).
void releaseAtlasPixels();
bool atlasPixelsReleased();
void restoreAtlasPixels();
void waitForArtCache();
/// Draws the art's recipes at `scale` of their registered size (at most 1; a window sets it from
/// the screen it fills, so no more pixels are drawn and held than it shows). A change repacks
/// the whole atlas on its next use. Sprites' sizes in the world and the UI stay as registered.
void setArtScale(float scale);
float artScale();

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

}  // namespace eng
