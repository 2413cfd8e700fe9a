// The art catalogue: every recipe draws a sprite of its declared size, with something in it,
// not cut off at its edges, the same way twice; bottle outlines fit their pictures; and a
// contact sheet and a mock-up of a level are written to the build folder to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "art/PngWrite.h"
#include "engine/Raster.h"
#include "engine/Render.h"
#include "art/Art.h"

using namespace eng;
using game::ArtEntry;

namespace {

Image drawEntry(const ArtEntry& e) {
    Image im(e.width, e.height);
    e.recipe(im);
    return im;
}

// Draws the catalogue once, at the first call, and keeps it for the whole run, so tests share
// these pictures. emplace keeps the first of two entries with the same name.
const std::map<std::string, Image>& drawnCatalogue() {
    static const std::map<std::string, Image> drawn = [] {
        std::map<std::string, Image> m;
        for (const ArtEntry& e : game::artCatalogue()) m.emplace(e.name, drawEntry(e));
        return m;
    }();
    return drawn;
}

// Searching backwards from position 0 can match at the start alone, so "decal_grass" does not
// count as starting with "grass_".
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Sprites that stand on their bottom edge (it may be covered).
bool standsOnBottom(const std::string& n) {
    return startsWith(n, "sling_stand_") || startsWith(n, "sling_post_") || startsWith(n, "sling_arm_") || n == "decal_grass";
}

// Sprites meant to run to their edges (tiles, strips, full backgrounds, stretched pieces).
bool edgeToEdge(const std::string& n) {
    for (const char* p : {"bg_", "grass_", "sling_band", "plank_", "slab_", "metal_", "progress_", "plain"})
        if (startsWith(n, p)) return true;
    return false;
}

std::uint8_t alpha(const Image& im, int x, int y) { return std::uint8_t(im.pixels[std::size_t(y * im.width + x)] >> 24); }

std::filesystem::path outDir() {
    std::filesystem::path d = std::filesystem::path(TOPPLE_BINARY_DIR) / "art";
    std::filesystem::create_directories(d);
    return d;
}

}  // namespace

TEST(ArtCatalogue, NamesAreUniqueAndPivotsInside) {
    std::set<std::string> names;
    for (const ArtEntry& e : game::artCatalogue()) {
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate " << e.name;
        EXPECT_GT(e.width, 0) << e.name;
        EXPECT_GT(e.height, 0) << e.name;
        EXPECT_GT(e.pixelsPerUnit, 0) << e.name;
        EXPECT_TRUE(e.pivot.x >= 0 && e.pivot.x <= 1 && e.pivot.y >= 0 && e.pivot.y <= 1) << e.name;
        EXPECT_TRUE(e.recipe) << e.name;
    }
    // The families scene builders count on.
    for (const char* shape : game::kBottleShapes)
        for (const char* colour : game::kBottleColours)
            EXPECT_TRUE(names.count(std::string("bottle_") + shape + "_" + colour)) << shape << colour;
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(names.count(game::backgroundSprite(t)));
        EXPECT_TRUE(names.count(game::grassSprite(t)));
        EXPECT_TRUE(names.count(game::standSprite(t)));
    }
    // Themes outside 0 to 3 are held to the nearest end: 9 gives the last background, -1 the
    // first.
    EXPECT_EQ(game::backgroundSprite(9), "bg_3");
    EXPECT_EQ(game::backgroundSprite(-1), "bg_0");
}

TEST(ArtCatalogue, WorldSizesMatchTheTable) {
    struct Case { const char* name; float w, h; };
    const Case cases[] = {
        {"bottle_wine_green", 0.36f, 0.9f}, {"bottle_soda_purple", 0.36f, 0.9f}, {"plank_2", 2, 0.3f},
        {"plank_4", 4, 0.3f}, {"slab_3", 3, 0.3f}, {"metal_4", 4, 0.3f}, {"ball", 0.4f, 0.4f},
        {"dot", 0.12f, 0.12f}, {"sling_band", 1, 0.12f}, {"bg_0", 24, 10}, {"grass_2", 24, 1},
        {"crate", 0.6f, 0.6f}, {"crate_piece_2", 0.14f, 0.6f}, {"ball_icon", 0.72f, 0.72f},
    };
    std::map<std::string, const ArtEntry*> byName;
    // The pointers outlive this loop, so artCatalogue has to return one lasting list and not a
    // temporary.
    for (const ArtEntry& e : game::artCatalogue()) byName[e.name] = &e;
    for (const Case& c : cases) {
        // Stops here on a missing name; operator[] below would add a null pointer, which would
        // then be followed.
        ASSERT_TRUE(byName.count(c.name)) << c.name;
        const ArtEntry& e = *byName[c.name];
        // World size is pixels over pixels per unit. The tolerance leaves room for rounding to
        // whole pixels: at 100 per unit, 0.005 is half a pixel.
        EXPECT_NEAR(e.width / e.pixelsPerUnit, c.w, 0.005f) << c.name;
        EXPECT_NEAR(e.height / e.pixelsPerUnit, c.h, 0.005f) << c.name;
    }
}

TEST(ArtCatalogue, EveryRecipeDrawsItsSizeVisiblyAndTheSameTwice) {
    for (const ArtEntry& e : game::artCatalogue()) {
        const Image& im = drawnCatalogue().at(e.name);
        ASSERT_EQ(im.width, e.width) << e.name;
        ASSERT_EQ(im.height, e.height) << e.name;
        ASSERT_EQ(im.pixels.size(), std::size_t(e.width) * std::size_t(e.height)) << e.name;
        double mass = 0;
        int opaque = 0;
        for (std::uint32_t p : im.pixels) {
            // Adds up alpha as whole pixels: two half-clear pixels count as one. A 100 by 100
            // sprite needs more than 200.
            mass += (p >> 24) / 255.0;
            if ((p >> 24) >= 200) ++opaque;
        }
        EXPECT_GT(mass, 0.02 * double(im.pixels.size())) << e.name << " is nearly empty";
        if (!startsWith(e.name, "trail") && !startsWith(e.name, "glow") && e.name != "decal_dust") {
            EXPECT_GT(opaque, 0) << e.name << " has no solid part";
        }
        // Compares a new drawing with the kept one, so a recipe whose result depends on chance or
        // on state left by other recipes can be caught.
        EXPECT_EQ(drawEntry(e).pixels, im.pixels) << e.name << " differs between two draws";
    }
}

TEST(ArtCatalogue, NothingIsCutOffAtTheImageEdge) {
    for (const ArtEntry& e : game::artCatalogue()) {
        if (edgeToEdge(e.name)) continue;
        const Image& im = drawnCatalogue().at(e.name);
        int worst = 0;
        for (int x = 0; x < im.width; ++x) {
            worst = std::max(worst, int(alpha(im, x, 0)));
            // Standing sprites are let off the bottom row, though the side columns below still
            // include its two corner pixels.
            if (!standsOnBottom(e.name)) worst = std::max(worst, int(alpha(im, x, im.height - 1)));
        }
        for (int y = 0; y < im.height; ++y) worst = std::max({worst, int(alpha(im, 0, y)), int(alpha(im, im.width - 1, y))});
        // The limit, about 55% of full alpha, lets soft edges and shadows reach the border but not
        // a solid shape.
        EXPECT_LT(worst, 140) << e.name << " touches its edge";
    }
}

TEST(ArtCatalogue, BottleOutlinesFitTheirPictures) {
    for (const char* shape : game::kBottleShapes) {
        std::vector<Vec2> poly = game::bottleOutline(shape);
        ASSERT_GE(poly.size(), 3u) << shape;
        EXPECT_LE(poly.size(), 8u) << shape;
        double area = 0;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            Vec2 a = poly[i], b = poly[(i + 1) % poly.size()], c = poly[(i + 2) % poly.size()];
            // Shoelace terms: their sum is twice the signed area, positive for counter-clockwise
            // order, and is halved after the loop.
            area += a.x * b.y - b.x * a.y;
            // The cross product of two following edges must be above zero at each corner, which
            // also turns down repeated points and three points on a line.
            EXPECT_GT((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x), 0) << shape << " not convex CCW at " << i;
            EXPECT_LE(std::fabs(a.x), game::kBottleSize.x / 2 + 1e-4f) << shape;
            EXPECT_LE(std::fabs(a.y), game::kBottleSize.y / 2 + 1e-4f) << shape;
        }
        area *= 0.5;
        // Compare with the picture: the polygon holds nearly all of the glass and not much more.
        const Image& im = drawnCatalogue().at(std::string("bottle_") + shape + "_green");
        Path pixels;
        float sx = im.width / game::kBottleSize.x, sy = im.height / game::kBottleSize.y;
        std::vector<Vec2> pp;
        // Moves the origin from the centre to the top-left and flips y: (-w/2, h/2) becomes pixel
        // (0, 0) and (w/2, -h/2) the far corner.
        for (Vec2 v : poly) pp.push_back({(v.x + game::kBottleSize.x / 2) * sx, (game::kBottleSize.y / 2 - v.y) * sy});
        std::vector<float> cov;
        // Coverage comes back as one value a pixel in the picture's own row order, so one index
        // serves both arrays.
        Painter::coverage(Path::polygon(pp), FillRule::NonZero, 0, 0, im.width, im.height, cov);
        double inside = 0, total = 0;
        for (std::size_t i = 0; i < cov.size(); ++i) {
            double a = (im.pixels[i] >> 24) / 255.0;
            total += a;
            inside += a * cov[i];
        }
        EXPECT_GT(inside / total, 0.85) << shape;
        // Dividing by pixels per square unit brings the picture's area to world units, the
        // outline's own. The polygon may then be from 0.7 to 1.25 times as large.
        double pictureArea = total / (sx * sy);
        EXPECT_LT(area, pictureArea * 1.25) << shape;
        EXPECT_GT(area, pictureArea * 0.7) << shape;
    }
    EXPECT_EQ(game::bottleOutline("no such shape"), game::bottleOutline("wine"));
}

// A window fills the glow rays only inside their outline's triangles: every texel the picture
// shows lies inside, far enough from the edge that filtering at a pixel outside reads only
// empty texels, and the triangles do not overlap (the rays would be blended twice there).
TEST(ArtCatalogue, RaysOutlineHoldsEveryRayTexel) {
    const std::vector<Vec2> pts = game::raysOutline();
    const std::vector<std::uint8_t> tris = game::raysTriangles();
    ASSERT_LE(pts.size(), std::size_t(SpriteRenderer::kMaxOutline));
    ASSERT_FALSE(tris.empty());
    ASSERT_EQ(tris.size() % 3, 0u);
    // Twice the signed area of a, b, p; its sign tells on which side of the line a-b the point p
    // lies.
    auto cross = [](Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    // All turning the same way, and together as large as the star they fill: none overlap.
    double sum = 0, star = 0;
    int sign = 0;
    for (std::size_t k = 0; k < tris.size(); k += 3) {
        ASSERT_LT(std::max({tris[k], tris[k + 1], tris[k + 2]}), pts.size());
        const double a = 0.5 * cross(pts[tris[k]], pts[tris[k + 1]], pts[tris[k + 2]]);
        EXPECT_NE(a, 0) << "triangle " << k / 3 << " is flat";
        // The first triangle that is not flat sets the direction for the others, so either winding
        // is accepted so long as it is shared.
        if (!sign) sign = a > 0 ? 1 : -1;
        EXPECT_GT(a * sign, 0) << "triangle " << k / 3 << " turns the other way";
        sum += a * sign;
    }
    const std::size_t around = pts.size() - 1;  // the star's points; the last is its middle
    for (std::size_t k = 0; k < around; ++k) {
        const Vec2 a = pts[k], b = pts[(k + 1) % around];
        star += 0.5 * (a.x * b.y - b.x * a.y);
    }
    // With one shared direction the triangle areas simply add, so an overlap makes the sum too
    // large and a hole makes it too small. fabs lets the ring itself run either way.
    EXPECT_NEAR(sum, std::fabs(star), 1e-5) << "triangles overlap or leave holes";
    EXPECT_LT(sum, 0.6) << "about half of the square";

    const Image& im = drawnCatalogue().at("glow_rays");
    // Outline coordinates run from 0 to 1 across the picture; one texel size serves both axes,
    // which takes the picture to be square.
    const float texel = 1.0f / float(im.width);
    auto inside = [&](Vec2 p) {
        for (std::size_t k = 0; k < tris.size(); k += 3) {
            const Vec2 t[3] = {pts[tris[k]], pts[tris[k + 1]], pts[tris[k + 2]]};
            bool in = true;
            // Multiplying by `sign` makes inside positive for both windings; zero counts as
            // inside, so a texel on an edge shared by two triangles is not lost.
            for (int e = 0; e < 3 && in; ++e) in = cross(t[e], t[(e + 1) % 3], p) * float(sign) >= 0;
            if (in) return true;
        }
        return false;
    };
    // Distance to the nearest segment of the outer ring. Edges between triangles are ignored,
    // since nothing is cut there.
    auto toEdge = [&](Vec2 p) {
        float best = 1e9f;
        for (std::size_t k = 0; k < around; ++k) {
            const Vec2 a = pts[k], d = pts[(k + 1) % around] - a;
            const float len2 = d.x * d.x + d.y * d.y;
            // The nearest point is held to the segment's ends; a zero-length segment counts as its
            // first point.
            const float t = len2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0f, 1.0f) : 0;
            best = std::min(best, std::hypot(p.x - (a.x + d.x * t), p.y - (a.y + d.y * t)));
        }
        return best;
    };
    int shown = 0, outside = 0, nearEdge = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            if (alpha(im, x, y) == 0) continue;
            ++shown;
            // Texel centre with y flipped, as the outline has y up: in a picture 4 wide, texel (0,
            // 0) is at (0.125, 0.875).
            const Vec2 p{(float(x) + 0.5f) * texel, 1 - (float(y) + 0.5f) * texel};
            if (!inside(p)) ++outside;
            else if (toEdge(p) < 2 * texel) ++nearEdge;
        }
    // Guards the two zero counts below, which an empty picture would pass.
    EXPECT_GT(shown, im.width * im.height / 4);
    EXPECT_EQ(outside, 0) << "texels of the rays cut off";
    EXPECT_EQ(nearEdge, 0) << "texels within two of the outline's edge";
}

TEST(ArtCatalogue, RegisterArtFillsTheSpriteRegistry) {
    game::registerArt();
    for (const ArtEntry& e : game::artCatalogue()) {
        const Sprite* s = findSprite(e.name);
        ASSERT_NE(s, nullptr) << e.name;
        EXPECT_EQ(s->width, e.width) << e.name;
        EXPECT_EQ(s->height, e.height) << e.name;
        EXPECT_EQ(s->pixelsPerUnit, e.pixelsPerUnit) << e.name;
        EXPECT_EQ(s->pivot, e.pivot) << e.name;
    }
}

// Not a check: draws every sprite onto one sheet and a level mock-up, and reports the time
// all recipes take, for people to look at.
TEST(ArtSheets, WriteContactSheetAndMockup) {
    auto t0 = std::chrono::steady_clock::now();
    std::size_t pixels = 0;
    for (const ArtEntry& e : game::artCatalogue()) {
        // Draws afresh instead of using drawnCatalogue, which may be filled already and would
        // leave nothing to time.
        Image im = drawEntry(e);
        pixels += im.pixels.size();
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("art: %zu sprites, %.2f Mpx, all recipes in %.1f ms (this build type)\n",
                game::artCatalogue().size(), double(pixels) / 1e6, ms);

    // The shared pictures serve here, after the clock has been read, so filling them does not
    // affect the printed time.
    artsheet::writeContactSheet(drawnCatalogue(), game::artCatalogue(), outDir() / "contact_sheet.png");
    artsheet::writeMockup(drawnCatalogue(), game::artCatalogue(), outDir() / "mockup.png");
    EXPECT_TRUE(std::filesystem::exists(outDir() / "contact_sheet.png"));
    EXPECT_TRUE(std::filesystem::exists(outDir() / "mockup.png"));
}
