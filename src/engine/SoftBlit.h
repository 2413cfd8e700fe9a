#pragma once
// The screenshot frame's own pixel loops: a picture copied into the frame, upright or turned,
// the same as SDL's software renderer draws it. Engine-internal; Render.cpp draws the copies of
// a screenshot with them and leaves fills and triangles to SDL.
//
// Design note. Screenshots were drawn by SDL's software renderer alone, and what it makes of a
// copy is what these loops keep, to the byte in all but rare rounding cases (at most 1 level):
// the picture's part is stretched to the whole pixels of its place on screen (SDL's own linear
// stretch, kept from frame to frame), resampled bilinearly in 16.16 fixed point around its
// centre when turned, and blended source-over with the colour and alpha mods, rounded as SDL's
// blitters round. SDL makes two or three temporary surfaces per copy and converts them between
// byte orders; here a copy costs one pass over its pixels, opaque rows are copied and
// transparent texels skipped. The same calls give the same bytes on every machine, where SDL
// picks its blitters, and so their rounding, by the CPU's features.
//
// Pixels are RGBA32 (bytes R, G, B, A in memory), straight alpha, rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/Sprite.h"

namespace eng::soft {

/// A block of pixels inside a larger buffer; `stride` counts pixels from one row to the next.
struct Pixels {
    std::uint32_t* px = nullptr;
    int w = 0, h = 0, stride = 0;
};
struct ConstPixels {
    const std::uint32_t* px = nullptr;
    int w = 0, h = 0, stride = 0;
    bool opaque = false;  // known to have alpha 255 everywhere
};

/// How a blend without mods rounds: as SDL's between two pictures of the same byte order (each
/// term rounded down in 256ths), or between differing ones (the step from `dst` toward `src`).
/// With mods both round in 255ths.
enum class PlainBlend { Split, Lerp };

/// Blends `src` source-over into `dst` with its top-left pixel at (x, y), clipped to `dst`; each
/// channel of `src` is multiplied by `mod` first (alpha too).
void blend(Pixels dst, ConstPixels src, int x, int y, Color mod);

/// Blends `src` turned `angleDeg` degrees clockwise (y down) about the point (cx, cy) of its own
/// box (pixels from its top-left corner), that box's top-left at (x, y) before the turn, mirrored
/// left to right first when `flipX`; sampled bilinearly at each pixel's centre, clipped to `dst`.
/// Frame pixels whose 2×2 neighbourhood of texels leaves the picture are not drawn. At an angle
/// of 0 the (mirrored) copy is exact; other whole quarter turns are not drawn: returns false.
bool blendTurned(Pixels dst, ConstPixels src, int x, int y, double cx, double cy, double angleDeg, bool flipX,
                 Color mod, PlainBlend rounding);

/// Pictures stretched to the whole-pixel size they are drawn at, by SDL's linear stretch (the one
/// its software renderer uses), kept from frame to frame while they are drawn.
class StretchCache {
public:
    /// What a stretch is of: a picture (its id and version) and the part of it, in texels.
    struct Key {
        std::uint64_t picture = 0, version = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        bool operator==(const Key&) const = default;
    };
    StretchCache();
    ~StretchCache();
    StretchCache(const StretchCache&) = delete;
    StretchCache& operator=(const StretchCache&) = delete;

    /// The part `key` says of `picture` (the whole picture, w×h pixels) stretched to w×h; the
    /// part itself when it has that size already. Empty when SDL cannot stretch it (logged).
    ConstPixels get(const Key& key, ConstPixels picture, int w, int h);
    /// Ends a frame: stretches not drawn in it or the one before are let go.
    void endFrame();
    void clear();
    std::size_t bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Where a copy goes: SDL's float rectangle (pixels, top-left origin), turned `angleDeg` degrees
/// clockwise about its centre, mirrored left to right first when `flipX`.
struct CopyTo {
    float x = 0, y = 0, w = 0, h = 0;
    double angleDeg = 0;
    bool flipX = false;
};

/// Draws the part of `picture` that `key` names (sx, sy, sw, sh) into `target` as SDL's software
/// renderer draws a blended, linearly filtered texture with the colour and alpha mods `mod`
/// through SDL_RenderCopyF (upright, unmirrored) or SDL_RenderCopyExF: stretched to the whole
/// pixels the rectangle is cut to (toward zero; kept in `cache`), then turned and blended.
/// False, drawing nothing, where it leaves the copy to SDL: a turn of a whole number of quarter
/// turns but none, an empty size or one over 16384 pixels, a part outside the picture.
bool copy(Pixels target, StretchCache& cache, const StretchCache::Key& key, ConstPixels picture,
          const CopyTo& to, Color mod);

}  // namespace eng::soft
