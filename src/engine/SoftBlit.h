#pragma once
// The software frame's own pixel loops: blending a picture, upright or turned, into the frame.
// Not for game code; Render.cpp uses them for screenshots and the software window.
//
// Design note. Screenshots were drawn by SDL's software renderer alone, and its way of drawing a
// copy is what these loops keep: the picture is first stretched to the whole-pixel size of its
// place on screen (SDL_SoftStretchLinear, done by the caller and kept between frames), then, for
// a turned copy, resampled bilinearly around its centre into its bounding box, then blended
// source-over with the colour and alpha mods into the frame, the colours rounded the same way.
// Doing it here skips SDL's temporary surfaces and format conversions of every copy, and pixels
// the picture leaves transparent cost next to nothing. The same calls give the same bytes.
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

}  // namespace eng::soft
