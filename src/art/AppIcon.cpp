#include "art/AppIcon.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/Raster.h"
#include "art/Art.h"

namespace game {
namespace {

using eng::Image;

const ArtEntry* entry(std::string_view name) {
    for (const ArtEntry& e : artCatalogue())
        if (e.name == name) return &e;
    return nullptr;
}

// Straight-alpha "over" of `src` onto `dst` with src's top-left corner at (x, y).
void blit(Image& dst, const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= dst.height) continue;
        for (int sx = 0; sx < src.width; ++sx) {
            int dx = x + sx;
            if (dx < 0 || dx >= dst.width) continue;
            std::uint32_t s = src.pixels[std::size_t(sy) * std::size_t(src.width) + std::size_t(sx)];
            float sa = float(s >> 24) / 255.0f;
            if (sa <= 0) continue;
            std::uint32_t& d = dst.pixels[std::size_t(dy) * std::size_t(dst.width) + std::size_t(dx)];
            float da = float(d >> 24) / 255.0f;
            float oa = sa + da * (1 - sa);
            std::uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                float sc = float((s >> (8 * c)) & 0xFF), dc = float((d >> (8 * c)) & 0xFF);
                float v = (sc * sa + dc * da * (1 - sa)) / oa;
                out |= std::uint32_t(std::clamp(std::lround(v), 0l, 255l)) << (8 * c);
            }
            out |= std::uint32_t(std::lround(oa * 255.0f)) << 24;
            d = out;
        }
    }
}

// Draws the catalogue sprite `name` `h` pixels high (its own aspect) with its centre at (cx, cy).
void place(Image& dst, std::string_view name, float cx, float cy, float h) {
    const ArtEntry* e = entry(name);
    if (!e || e->height <= 0) return;
    int ih = std::max(1, int(std::lround(h)));
    int iw = std::max(1, int(std::lround(h * float(e->width) / float(e->height))));
    Image im(iw, ih);
    e->recipe(im);
    blit(dst, im, int(std::lround(cx - iw * 0.5f)), int(std::lround(cy - ih * 0.5f)));
}

}  // namespace

eng::Image drawAppIcon(int size) {
    size = std::max(size, 16);
    Image icon(size, size);
    const float k = float(size) / 512.0f;  // designed on a 512-pixel tile
    {
        using eng::Paint;
        using eng::Path;
        using eng::rgb;
        eng::Painter p(icon);
        p.setTransform({k, 0, 0, k, 0, 0});
        Path tile = Path::roundRect(16, 16, 480, 480, 104);
        p.fill(tile, Paint::linear({0, 16}, {0, 496}, {{0, rgb(0x3F8FE0)}, {0.6f, rgb(0x8CCBF2)}, {1, rgb(0xCDEBF7)}}));
        // A sunny hill along the bottom, clipped to the tile.
        Path hill;
        hill.moveTo({16, 400}).cubicTo({140, 340}, {330, 350}, {496, 380}).lineTo({496, 496}).lineTo({16, 496}).close();
        p.fill(hill, rgb(0x5DB648), eng::FillRule::NonZero, eng::Blend::Atop);
        p.fill(Path::circle({400, 118}, 54), Paint::radial({400, 118}, 54, {{0, rgb(0xFFF6C8)}, {1, rgb(0xFFD24A)}}),
               eng::FillRule::NonZero, eng::Blend::Atop);
        p.stroke(tile, 10, rgb(0x1F4F86, 0.55f), eng::Blend::Over);
    }
    // The plank with two bottles on it, the ball flying in from the left with its trail.
    place(icon, "plank_2", 330 * k, 378 * k, 44 * k);
    place(icon, "bottle_wine_green", 288 * k, 268 * k, 184 * k);
    place(icon, "bottle_soda_amber", 380 * k, 282 * k, 156 * k);
    place(icon, "trail", 146 * k, 200 * k, 60 * k);
    place(icon, "ball", 190 * k, 200 * k, 118 * k);
    return icon;
}

}  // namespace game
