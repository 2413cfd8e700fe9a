// The raster primitives: coverage is right in area and at edges, fill rules differ where they
// should, paints and blends give the expected colours, blur and shadows move coverage where
// they should, and the same calls give the same pixels.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Raster.h"

using namespace eng;

namespace {

std::uint8_t alphaAt(const Image& im, int x, int y) { return std::uint8_t(im.pixels[std::size_t(y * im.width + x)] >> 24); }

Color colorAt(const Image& im, int x, int y) {
    std::uint32_t p = im.pixels[std::size_t(y * im.width + x)];
    return {std::uint8_t(p & 0xFF), std::uint8_t((p >> 8) & 0xFF), std::uint8_t((p >> 16) & 0xFF),
            std::uint8_t(p >> 24)};
}

double coveredArea(const Path& p, int w, int h, FillRule rule = FillRule::NonZero) {
    std::vector<float> cov;
    Painter::coverage(p, rule, 0, 0, w, h, cov);
    double s = 0;
    for (float v : cov) s += v;
    return s;
}

double alphaSum(const Image& im) {
    double s = 0;
    for (std::uint32_t p : im.pixels) s += (p >> 24) / 255.0;
    return s;
}

}  // namespace

TEST(Raster, CoverageAreaMatchesTheShape) {
    const float pi = 3.14159265f;
    struct Case { const char* what; Path path; double area; double tol; };
    std::vector<Vec2> ell = {{5, 5}, {55, 5}, {55, 20}, {20, 20}, {20, 55}, {5, 55}};  // concave L
    Case cases[] = {
        {"circle r=20 off-grid", Path::circle({32.3f, 31.7f}, 20), pi * 400, 0.004},
        {"circle r=2.5 small", Path::circle({10.5f, 10.25f}, 2.5f), pi * 6.25, 0.02},
        {"ellipse", Path::ellipse({32, 32}, 25, 9), pi * 25 * 9, 0.004},
        {"rect on half pixels", Path::rect(10.5f, 10.5f, 20, 13), 20.0 * 13, 1e-4},
        {"concave L", Path::polygon(ell), 50.0 * 15 + 15.0 * 35, 1e-4},
        {"triangle", Path::polygon({{3, 3}, {60, 10}, {20, 58}}), 0.5 * std::fabs(57.0 * 55 - 7.0 * 17), 0.002},
        {"round rect", Path::roundRect(4, 4, 50, 30, 10), 50.0 * 30 - (4 - pi) * 100, 0.004},
        {"star", Path().addStar({32, 32}, 5, 25, 10), 5 * 25 * 10 * std::sin(pi / 5), 0.006},
        {"fully outside", Path::rect(-40, -40, 20, 20), 0.0, 0},
        {"half outside", Path::rect(-10, 0, 20, 64), 10.0 * 64, 1e-4},
    };
    for (const Case& c : cases) {
        double a = coveredArea(c.path, 64, 64);
        EXPECT_NEAR(a, c.area, c.area * c.tol + 1e-3) << c.what;
    }
}

TEST(Raster, EdgeCoverageIsExactOnAxisAlignedEdges) {
    std::vector<float> cov;
    // x from 2.25 to 5.75, y from 1.5 to 3.0, in a 8×4 box.
    Painter::coverage(Path::rect(2.25f, 1.5f, 3.5f, 1.5f), FillRule::NonZero, 0, 0, 8, 4, cov);
    auto at = [&](int x, int y) { return cov[std::size_t(y * 8 + x)]; };
    EXPECT_NEAR(at(2, 2), 0.75f, 1e-5);   // left edge: 3/4 of the pixel inside
    EXPECT_NEAR(at(5, 2), 0.75f, 1e-5);   // right edge
    EXPECT_NEAR(at(3, 2), 1.0f, 1e-5);
    EXPECT_NEAR(at(3, 1), 0.5f, 1e-5);    // top edge on a half pixel
    EXPECT_NEAR(at(2, 1), 0.375f, 1e-5);  // corner: 3/4 × 1/2
    EXPECT_EQ(at(1, 2), 0.0f);
    EXPECT_EQ(at(3, 3), 0.0f);
    EXPECT_EQ(at(6, 2), 0.0f);
}

TEST(Raster, FillRulesDifferOnNestedContours) {
    // Two squares wound the same way, one inside the other: non-zero fills the hole,
    // even-odd leaves it; an inner square wound the other way is a hole under both rules.
    Path same = Path::rect(4, 4, 40, 40).addRect(14, 14, 20, 20);
    Path opposite = Path::rect(4, 4, 40, 40).addPolygon({{14, 14}, {14, 34}, {34, 34}, {34, 14}});
    EXPECT_NEAR(coveredArea(same, 48, 48, FillRule::NonZero), 1600, 0.01);
    EXPECT_NEAR(coveredArea(same, 48, 48, FillRule::EvenOdd), 1200, 0.01);
    EXPECT_NEAR(coveredArea(opposite, 48, 48, FillRule::NonZero), 1200, 0.01);
    EXPECT_NEAR(coveredArea(opposite, 48, 48, FillRule::EvenOdd), 1200, 0.01);
    // A self-intersecting star (pentagram) has a hole in its middle only under even-odd.
    Path pentagram;
    for (int i = 0; i < 5; ++i) {
        float a = (-90.0f + 144.0f * float(i)) * kDeg2Rad;
        Vec2 p{24 + 20 * std::cos(a), 24 + 20 * std::sin(a)};
        if (i == 0) pentagram.moveTo(p); else pentagram.lineTo(p);
    }
    pentagram.close();
    std::vector<float> nz, eo;
    Painter::coverage(pentagram, FillRule::NonZero, 0, 0, 48, 48, nz);
    Painter::coverage(pentagram, FillRule::EvenOdd, 0, 0, 48, 48, eo);
    EXPECT_NEAR(nz[24 * 48 + 24], 1.0f, 1e-5);
    EXPECT_EQ(eo[24 * 48 + 24], 0.0f);
}

TEST(Raster, StrokesHaveTheirWidthAndRoundCaps) {
    const double pi = 3.14159265;
    struct Case { const char* what; Path path; float width; double area; };
    Path dense;  // the straight line again, cut into many short segments
    for (int i = 0; i <= 160; ++i) {
        if (i == 0) dense.moveTo({10, 20}); else dense.lineTo({10 + 0.5f * float(i), 20});
    }
    Case cases[] = {
        {"straight line", Path().moveTo({10, 20}).lineTo({90, 20}), 6, 80 * 6 + pi * 9},
        {"same line in 160 pieces", dense, 6, 80 * 6 + pi * 9},
        {"diagonal line", Path().moveTo({10, 10}).lineTo({70, 90}), 4, 100 * 4 + pi * 4},
        // A closed square outline: the ring between the squares grown and shrunk by w/2, with
        // round outer corners.
        {"closed square", Path::rect(20, 20, 40, 40), 8, (48.0 * 48 - 32.0 * 32) - (64 - pi * 16)},
        {"single point", Path().moveTo({50, 50}), 10, pi * 25},
    };
    for (const Case& c : cases) {
        Image im(100, 100);
        { Painter p(im); p.stroke(c.path, c.width, Paint(rgb(0xFFFFFF))); }
        EXPECT_NEAR(alphaSum(im), c.area, c.area * 0.01) << c.what;
    }
    // Where the pieces of a stroke meet, its edge keeps the same soft coverage as a single
    // segment's (pieces are united, not summed).
    Image one(100, 40), many(100, 40);
    Path shifted = dense.transformed(Affine::trs({0, 0.3f}, 0, {1, 1}));
    { Painter p(one); p.line({10, 20.3f}, {90, 20.3f}, 6, Paint(rgb(0xFFFFFF))); }
    { Painter p(many); p.stroke(shifted, 6, Paint(rgb(0xFFFFFF))); }
    for (int x = 20; x < 80; x += 7) {
        EXPECT_NEAR(alphaAt(many, x, 17), alphaAt(one, x, 17), 6) << x;
        EXPECT_NEAR(alphaAt(many, x, 23), alphaAt(one, x, 23), 6) << x;
    }
}

TEST(Raster, PaintsAndBlendsGiveExpectedColours) {
    Image im(64, 16);
    {
        Painter p(im);
        p.fill(Paint::linear({0, 0}, {64, 0}, {{0, rgb(0x000000)}, {1, rgb(0xFFFFFF)}}));
    }
    EXPECT_LE(colorAt(im, 0, 8).r, 3);
    EXPECT_GE(colorAt(im, 63, 8).r, 252);
    EXPECT_NEAR(colorAt(im, 32, 8).r, 129, 2);
    EXPECT_EQ(colorAt(im, 32, 8).a, 255);

    // Half-transparent red over nothing is stored as straight red with half alpha.
    Image h(4, 4);
    { Painter p(h); p.fill(Paint(rgb(0xFF0000, 0.5f))); }
    EXPECT_EQ(colorAt(h, 1, 1), (Color{255, 0, 0, 128}));

    // Radial: centre colour in the middle, outer colour beyond the radius.
    Image r(41, 41);
    { Painter p(r); p.fill(Paint::radial({20.5f, 20.5f}, 15, {{0, rgb(0xFFFFFF)}, {1, rgb(0x0000FF)}})); }
    EXPECT_EQ(colorAt(r, 20, 20).r, 255);
    EXPECT_EQ(colorAt(r, 0, 0), (Color{0, 0, 255, 255}));

    // Atop paints only where something is and keeps its alpha; erase removes.
    Image b(20, 10);
    {
        Painter p(b);
        p.fill(Path::rect(0, 0, 10, 10), Paint(rgb(0x0000FF, 0.5f)));
        p.fill(Path::rect(0, 0, 20, 10), Paint(rgb(0xFF0000)), FillRule::NonZero, Blend::Atop);
        p.fill(Path::rect(0, 0, 5, 10), Paint(rgb(0x000000)), FillRule::NonZero, Blend::Erase);
    }
    EXPECT_EQ(colorAt(b, 7, 5), (Color{255, 0, 0, 128}));
    EXPECT_EQ(alphaAt(b, 15, 5), 0);
    EXPECT_EQ(alphaAt(b, 2, 5), 0);
}

TEST(Raster, TransformAndYUpPlaceShapes) {
    Image im(20, 20);
    {
        Painter p(im);
        p.setYUp();
        p.fill(Path::rect(0, 0, 20, 5), Paint(rgb(0xFFFFFF)));  // bottom band with y up
    }
    EXPECT_EQ(alphaAt(im, 10, 17), 255);
    EXPECT_EQ(alphaAt(im, 10, 2), 0);
}

TEST(Raster, BlurKeepsMassAndShadowFollowsItsOffset) {
    Image im(80, 80);
    {
        Painter p(im);
        p.fill(Path::rect(30, 30, 20, 20), Paint(rgb(0xFFFFFF)));
        p.blur(4);
    }
    EXPECT_NEAR(alphaSum(im), 400, 4);
    EXPECT_GT(alphaAt(im, 27, 40), 0);      // spread beyond the edge
    EXPECT_LT(alphaAt(im, 31, 40), 255);    // edge softened
    EXPECT_NEAR(alphaAt(im, 40, 27), alphaAt(im, 40, 52), 1);  // symmetric

    Image s(80, 80);
    {
        Painter p(s);
        p.shadow(Path::circle({30, 30}, 10), {12, 8}, 3, rgb(0x000000, 0.8f));
    }
    double sx = 0, sy = 0, m = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            double a = alphaAt(s, x, y);
            sx += a * (x + 0.5); sy += a * (y + 0.5); m += a;
        }
    EXPECT_NEAR(sx / m, 42, 0.3);
    EXPECT_NEAR(sy / m, 38, 0.3);
    EXPECT_LT(alphaAt(s, 42, 38), 205);   // softened peak below full 0.8 alpha would be 204
    EXPECT_GT(alphaAt(s, 42, 38), 150);
}

TEST(Raster, ClipCompositeAndNoise) {
    Image im(40, 40);
    {
        Painter p(im);
        p.pushClip(Path::circle({20, 20}, 10));
        p.fill(Paint(rgb(0x00FF00)));
        p.popClip();
        p.fill(Path::rect(0, 0, 4, 4), Paint(rgb(0xFF0000)));  // after pop: unclipped
    }
    EXPECT_EQ(alphaAt(im, 20, 20), 255);
    EXPECT_EQ(alphaAt(im, 20, 35), 0);
    EXPECT_EQ(colorAt(im, 1, 1), (Color{255, 0, 0, 255}));

    Image src(2, 2);
    { Painter p(src); p.fill(Paint(rgb(0xFFFFFF))); }
    Image dst(4, 4);
    { Painter p(dst); p.fill(Paint(rgb(0x000000))); p.composite(src, 3, 3, 0.5f); p.composite(src, -5, 0); }
    EXPECT_NEAR(colorAt(dst, 3, 3).r, 128, 1);
    EXPECT_EQ(colorAt(dst, 2, 2).r, 0);

    // Noise: stays in range, is smooth, repeats for a seed and changes with it.
    float lo = 1, hi = 0, maxStep = 0, prev = fractalNoise(0, 3.3f, 7, 4);
    for (int i = 1; i < 2000; ++i) {
        float v = fractalNoise(float(i) * 0.01f, 3.3f, 7, 4);
        lo = std::min(lo, v); hi = std::max(hi, v);
        maxStep = std::max(maxStep, std::fabs(v - prev));
        prev = v;
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.3f);
    EXPECT_LT(maxStep, 0.1f);
    EXPECT_EQ(fractalNoise(1.7f, 2.2f, 5, 3), fractalNoise(1.7f, 2.2f, 5, 3));
    EXPECT_NE(fractalNoise(1.7f, 2.2f, 5, 3), fractalNoise(1.7f, 2.2f, 6, 3));
}

TEST(Raster, SameCallsGiveSamePixels) {
    auto draw = [] {
        Image im(64, 64);
        Painter p(im);
        p.shadow(Path::roundRect(8, 8, 40, 30, 8), {2, 3}, 2.5f, rgb(0x000000, 0.4f));
        p.fill(Path::roundRect(8, 8, 40, 30, 8),
               Paint::noise({9, 4}, 3, rgb(0x996633), rgb(0xCC9966)));
        p.stroke(Path().addStar({40, 40}, 5, 20, 9, -90, 0.6f), 3, rgb(0x224488, 0.7f));
        p.blur(0.7f);
        p.flush();
        return im.pixels;
    };
    std::vector<std::uint32_t> first = draw();
    EXPECT_EQ(draw(), first);
    // Painters hand their working memory on; a larger drawing in between, left with a clip
    // still pushed, must not leak into the next one.
    {
        Image big(300, 200);
        Painter p(big);
        p.fill(Paint(rgb(0xFF00FF)));
        p.pushClip(Path::circle({100, 100}, 60));
        p.shadow(Path::rect(0, 0, 300, 200), {5, 5}, 9, rgb(0x00FF00));
    }
    EXPECT_EQ(draw(), first);
    Painter::releaseMemory();
    EXPECT_EQ(draw(), first);
}

TEST(Raster, DegenerateInputsDrawNothingAndDoNotCrash) {
    Image im(16, 16);
    Image empty;
    {
        Painter p(im);
        p.fill(Path(), Paint(rgb(0xFFFFFF)));
        p.fill(Path::circle({8, 8}, 0), Paint(rgb(0xFFFFFF)));
        p.fill(Path().moveTo({1, 1}).lineTo({10, 10}), Paint(rgb(0xFFFFFF)));  // zero area
        p.fill(Path::rect(2, 2, 4, 4), Paint::linear({3, 3}, {3, 3}, {}));      // no stops
        p.stroke(Path::rect(2, 2, 4, 4), 0, Paint(rgb(0xFFFFFF)));
        p.fill(Path::polygon({{0, 0}, {NAN, 5}, {10, 10}}), Paint(rgb(0xFFFFFF)));
        p.blur(0);
        p.popClip();  // no clip pushed
        Painter q(empty);
        q.fill(Paint(rgb(0xFFFFFF)));
        q.blur(3);
    }
    EXPECT_EQ(alphaSum(im), 0.0);
}
