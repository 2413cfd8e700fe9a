// The screenshot frame's own copies against SDL's software renderer drawing the same copy: the
// same pixels (up to a level of rounding), whatever the part, size, turn, mirroring, mods and
// clipping; and the stretches kept between frames follow a picture that changes.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/SoftBlit.h"

namespace {

using eng::Color;
namespace soft = eng::soft;

// The target is smaller than some copies reach, so cases can run off its edges. The picture is
// larger than the part most cases draw.
constexpr int kTW = 120, kTH = 90;  // the target
constexpr int kPW = 64, kPH = 48;   // the picture holding the part drawn

/// A picture with soft edges, holes, half-transparent stripes and an opaque core, as art has.
std::vector<std::uint32_t> picture() {
    std::vector<std::uint32_t> px(std::size_t(kPW * kPH));
    for (int y = 0; y < kPH; ++y)
        for (int x = 0; x < kPW; ++x) {
            // Distance to the nearest border, which makes the soft edge: alpha is 0 on the border,
            // 60 one pixel in, 240 at four, and capped at 255 from five on.
            const int edge = std::min({x, y, kPW - 1 - x, kPH - 1 - y});
            int a = std::min(255, edge * 60);
            // Stripes keep a third of their alpha, so 255 becomes 85. The holes come after and win
            // where both apply.
            if ((x / 5 + y / 3) % 4 == 0) a /= 3;
            if ((x * 7 + y * 3) % 23 == 0) a = 0;
            // The blue product can pass 255 (63 * 9 = 567) and wraps in the cast, giving sharp
            // colour jumps for the filtering to blend.
            px[std::size_t(y * kPW + x)] = rt::rgba(std::uint8_t(x * 4), std::uint8_t(y * 5),
                                                    std::uint8_t((x ^ y) * 9), std::uint8_t(a));
        }
    return px;
}

// Noise from a fixed seed, so every call returns the same pixels. The tests rely on this: both
// drawings start from equal targets, and a fresh call serves as the untouched reference.
std::vector<std::uint32_t> background() {
    std::vector<std::uint32_t> px(std::size_t(kTW * kTH));
    std::uint32_t seed = 12345;
    for (auto& p : px) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is alpha, forced to 255 so that the target is opaque.
        p = (seed >> 8) | 0xFF000000u;
    }
    return px;
}

// One copy to compare. The destination may be fractional and lie partly outside the target; the
// angle is in degrees, and mod multiplies the picture's colour and alpha.
struct Case {
    const char* what;
    SDL_Rect part;  // of the picture
    SDL_FRect to;
    double angle;
    bool flip;
    Color mod;
};

/// What SDL's software renderer draws for the copy, over the background.
std::vector<std::uint32_t> drawnBySdl(const Case& c, const std::vector<std::uint32_t>& pic) {
    std::vector<std::uint32_t> out = background();
    // The surface wraps the vector's memory without copying it, so SDL draws straight into the
    // result and the vector must outlive the surface. The pitch is in bytes, four for each pixel.
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormatFrom(out.data(), kTW, kTH, 32, kTW * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kPW, kPH);
    SDL_UpdateTexture(t, nullptr, pic.data(), kPW * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_SetTextureColorMod(t, c.mod.r, c.mod.g, c.mod.b);
    SDL_SetTextureAlphaMod(t, c.mod.a);
    // A null centre turns the picture about the middle of its destination. Even a tiny nonzero
    // angle takes the second branch.
    if (c.angle == 0 && !c.flip)
        SDL_RenderCopyF(r, t, &c.part, &c.to);
    else
        SDL_RenderCopyExF(r, t, &c.part, &c.to, c.angle, nullptr,
                          c.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    // SDL may queue draw commands, so they are flushed before the pixels are read. Destroying the
    // renderer also frees its texture, and it goes before the surface it draws on.
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    return out;
}

TEST(SoftBlitTest, CopiesAreDrawnAsSdlsSoftwareRendererDrawsThem) {
    const std::vector<std::uint32_t> pic = picture();
    // The part ends at 47, 35, inside the 64 × 48 picture, so there are neighbours on all sides
    // that would show if filtering read past its edges.
    const SDL_Rect whole{0, 0, kPW, kPH}, part{7, 5, 40, 30};
    const Color plain{255, 255, 255, 255}, faint{255, 255, 255, 150}, tinted{40, 30, 200, 70};
    const Case cases[] = {
        {"same size", part, {10, 12, 40, 30}, 0, false, plain},
        {"stretched, cut to whole pixels", part, {5.7f, 9.4f, 61.6f, 47.3f}, 0, false, plain},
        {"shrunk with mods", part, {20.2f, 30.9f, 27.5f, 19.2f}, 0, false, tinted},
        {"clipped at the corner", part, {-17.5f, -11.2f, 53.f, 40.f}, 0, false, faint},
        {"mirrored upright", part, {30.3f, 20.8f, 50.4f, 37.9f}, 0, true, plain},
        {"turned", part, {25.f, 20.f, 40.f, 30.f}, 31.7, false, plain},
        {"turned and stretched, faint", part, {30.4f, 10.6f, 60.7f, 45.1f}, 75.3, false, faint},
        {"turned, mirrored, tinted", part, {40.1f, 25.5f, 44.4f, 33.3f}, 200.1, true, tinted},
        {"a whole picture turned", whole, {20.f, 10.f, float(kPW), float(kPH)}, 327.2, false, plain},
        {"a whole picture stretched and turned", whole, {20.5f, 10.5f, 70.2f, 52.6f}, 123.4, true, faint},
        {"turned off the edge", part, {95.3f, 70.8f, 52.f, 39.f}, 12.9, false, plain},
        {"a hair off upright", part, {33.f, 22.f, 40.f, 30.f}, 0.0001, false, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint32_t> want = drawnBySdl(c, pic);
        std::vector<std::uint32_t> got = background();
        // A new cache for each case: no stretch made for an earlier one can be reused.
        soft::StretchCache cache;
        const soft::StretchCache::Key key{1, 1, c.part.x, c.part.y, c.part.w, c.part.h};
        ASSERT_TRUE(soft::copy({got.data(), kTW, kTH, kTW}, cache, key, {pic.data(), kPW, kPH, kPW},
                               {c.to.x, c.to.y, c.to.w, c.to.h, c.angle, c.flip}, c.mod));
        // Both numbers count channel values, not pixels. The target has 10800 pixels and 43200
        // channels, of which at most 108 may be off, each by one level.
        int worst = 0, off = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            for (int k = 0; k < 32; k += 8) {
                const int d = std::abs(int((got[i] >> k) & 0xFF) - int((want[i] >> k) & 0xFF));
                worst = std::max(worst, d);
                off += d > 0;
            }
        EXPECT_LE(worst, 1);
        EXPECT_LE(off, int(got.size()) / 100) << "rounding differs only here and there";
        // Two drawings that both did nothing would also agree, so the target must have changed.
        EXPECT_NE(got, background()) << "the copy was drawn";
    }
}

// A refused copy returns false and must leave both the target and the cache as they were, so that
// the caller can still draw it another way.
TEST(SoftBlitTest, QuarterTurnsAndEmptyOrHugeSizesAreLeftToSdl) {
    const std::vector<std::uint32_t> pic = picture();
    std::vector<std::uint32_t> got = background();
    soft::StretchCache cache;
    // The second key's part starts at 30 and is 64 wide, so it ends at 94, beyond the picture's 64
    // columns.
    const soft::StretchCache::Key key{1, 1, 0, 0, kPW, kPH}, outside{1, 1, 30, 0, kPW, kPH};
    const soft::Pixels target{got.data(), kTW, kTH, kTW};
    const soft::ConstPixels from{pic.data(), kPW, kPH, kPW};
    for (double angle : {90.0, -180.0, 270.0})
        EXPECT_FALSE(
            soft::copy(target, cache, key, from, {10, 10, 40, 30, angle, false}, {255, 255, 255, 255}))
            << angle;
    // Less than one pixel wide, then far too wide, then a position no int can hold.
    EXPECT_FALSE(soft::copy(target, cache, key, from, {10, 10, 0.9f, 30}, {255, 255, 255, 255}));
    EXPECT_FALSE(soft::copy(target, cache, key, from, {10, 10, 40000, 30}, {255, 255, 255, 255}));
    EXPECT_FALSE(soft::copy(target, cache, key, from, {-1e30f, 10, 40, 30}, {255, 255, 255, 255}));
    EXPECT_EQ(cache.bytes(), 0u) << "nothing stretched for them";
    EXPECT_FALSE(soft::copy(target, cache, outside, from, {10, 10, 40, 30}, {255, 255, 255, 255}));
    EXPECT_EQ(got, background());
}

TEST(SoftBlitTest, StretchesAreKeptWhileDrawnAndLetGoAfter) {
    const std::vector<std::uint32_t> pic = picture();
    soft::StretchCache cache;
    const soft::StretchCache::Key key{1, 1, 0, 0, kPW, kPH};
    const soft::ConstPixels from{pic.data(), kPW, kPH, kPW};
    // 100 × 75 pixels of four bytes make 30000 bytes, the figure checked before and after the
    // frames below.
    const soft::ConstPixels a = cache.get(key, from, 100, 75);
    ASSERT_NE(a.px, nullptr);
    EXPECT_EQ(cache.bytes(), 100u * 75u * 4u);
    // No second copy is made here, and asking for this size under the same key does not displace
    // the 100 × 75 stretch, as the loop shows.
    EXPECT_EQ(cache.get(key, from, kPW, kPH).px, pic.data()) << "the same size is the picture itself";
    // Each get marks the stretch as used in the frame just begun, so the loop ends with it used
    // and the count of idle frames starts afterwards.
    for (int frame = 0; frame < 3; ++frame) {
        cache.endFrame();
        EXPECT_EQ(cache.get(key, from, 100, 75).px, a.px) << "kept while drawn";
    }
    cache.endFrame();  // the frame it was last drawn in
    cache.endFrame();  // a frame without it: kept for one more
    EXPECT_EQ(cache.bytes(), 100u * 75u * 4u);
    cache.endFrame();
    EXPECT_EQ(cache.bytes(), 0u) << "let go after a second frame without it";
}

struct SoftFrameTest : rt::RenderTest {};

// A runtime picture replaced under the same name is drawn anew, not from a stretch kept of the
// old one.
TEST_F(SoftFrameTest, AReplacedPictureIsStretchedAgain) {
    // One flat colour throughout, so stretching cannot change it and the middle pixel shows which
    // picture was used.
    auto image = [](std::uint32_t c) {
        eng::Image img(18, 18);
        for (auto& p : img.pixels) p = c;
        return img;
    };
    eng::registerRuntimeSprite("test/picture", image(rt::rgba(200, 30, 30)), 18);
    auto& r = place("picture", eng::findSprite("test/picture"), {0, 0, 0});
    r.size = {2.5f, 2.5f};  // stretched on screen
    // This capture draws the first picture stretched, leaving something stale that the second
    // capture could wrongly pick up.
    EXPECT_TRUE(rt::sameColor(rt::pxWorld(eng::renderer().captureFrame(), 0, 0), {200, 30, 30, 255}, 0));
    eng::registerRuntimeSprite("test/picture", image(rt::rgba(20, 60, 220)), 18);
    // Name, size and place stay the same, so only the picture's content tells the two captures
    // apart.
    r.sprite = eng::findSprite("test/picture");
    EXPECT_TRUE(rt::sameColor(rt::pxWorld(eng::renderer().captureFrame(), 0, 0), {20, 60, 220, 255}, 0));
}

}  // namespace
