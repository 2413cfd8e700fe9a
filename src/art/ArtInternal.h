#pragma once
// Shared helpers of the art recipes (not for other code): the palette, the design space that
// recipes draw in, and the few composite strokes every sprite uses.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "art/Art.h"
#include "engine/Raster.h"

namespace game::art {

using eng::Color;
using eng::Paint;
using eng::Painter;
using eng::Path;
using eng::Vec2;
using eng::rgb;

/// Pixels per world unit of world sprites (backgrounds and a few soft effects use less).
constexpr float kWorldPpu = 200.0f;
/// World sprites are designed in hundredths of a world unit.
constexpr float kDesignPerUnit = 100.0f;

/// Appends one sprite whose recipe draws in a design box of `dw` × `dh` units, scaled to the
/// image (world sprites: design units are hundredths of a world unit).
void addSprite(std::vector<ArtEntry>& out, std::string name, int wPx, int hPx, float ppu,
               Vec2 pivot, float dw, float dh, std::function<void(Painter&)> draw);
/// A world sprite of (w, h) world units at `ppu`, designed in hundredths of a unit.
void addWorld(std::vector<ArtEntry>& out, std::string name, float w, float h, Vec2 pivot,
              std::function<void(Painter&)> draw, float ppu = kWorldPpu);
/// A UI sprite of w × h reference pixels, designed in those pixels.
void addUI(std::vector<ArtEntry>& out, std::string name, int w, int h,
           std::function<void(Painter&)> draw);

/// Vertical gradient from colour a at y0 to b at y1.
Paint vgrad(float y0, float y1, Color a, Color b);
Paint vgrad3(float y0, float y1, Color a, Color b, Color c);
/// Fills `shape` with an outline of `width` lying outside it.
void outlined(Painter& p, const Path& shape, const Paint& fill, Color line, float width);
/// A soft white gloss over the upper part of `shape` (clipped to it).
void gloss(Painter& p, const Path& shape, float y0, float y1, float strength = 0.55f);

/// A tiny deterministic generator for scattered details.
struct Rng {
    std::uint32_t s;
    explicit Rng(std::uint32_t seed) : s(seed * 2654435761u + 12345u) {}
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s >> 8) / 16777216.0f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// Each file of the art appends its part of the catalogue.
void addWorldArt(std::vector<ArtEntry>& out);
void addBackgroundArt(std::vector<ArtEntry>& out);
void addUIArt(std::vector<ArtEntry>& out);
void addHintArt(std::vector<ArtEntry>& out);

/// The ball shape shared by the ball, the extra ball and the ammo icon (centre, radius).
void drawBall(Painter& p, Vec2 c, float r);
/// A five-point star shape used by stars and icons.
Path starShape(Vec2 c, float outer, float innerRatio = 0.5f, float round = 0.55f);

}  // namespace game::art
