// The sprite registry and atlas packing; overlay drawing: rects, fills, textures.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

#include "RenderFixture.h"
#include "engine/RenderInternal.h"
#include "engine/RenderInternal.h"

using namespace eng;
using namespace rt;

namespace {

const Color kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// Every pixel of the sprite's image matches the page at its place, and the border around it
// repeats the image's edge.
void expectPackedWithBorder(const Sprite* s) {
    const Image* img = spriteImage(s);
    ASSERT_NE(img, nullptr);
    ASSERT_GE(s->page, 0);
    const Image& page = atlasPages()[std::size_t(s->page)].pixels;
    auto at = [&](int x, int y) { return page.pixels[std::size_t(y) * std::size_t(page.width) + std::size_t(x)]; };
    for (int y = -kAtlasPadding; y < s->height + kAtlasPadding; ++y)
        for (int x = -kAtlasPadding; x < s->width + kAtlasPadding; ++x) {
            int sx = std::clamp(x, 0, s->width - 1), sy = std::clamp(y, 0, s->height - 1);
            ASSERT_EQ(at(s->atlasX + x, s->atlasY + y), img->pixels[std::size_t(sy * s->width + sx)])
                << s->name << " at " << x << "," << y;
        }
}

}  // namespace

TEST_F(RenderTest, AtlasPacksWithoutOverlapAndExtrudesEdges) {
    // A spread of sizes, each with a distinct gradient so overlaps would show.
    std::vector<const Sprite*> sprites;
    for (int i = 0; i < 60; ++i) {
        int w = 10 + (i * 37) % 300, h = 8 + (i * 53) % 200;
        std::string name = "pack/" + std::to_string(i);
        registerSprite(name, w, h, 100, {0.5f, 0.5f}, [i](Image& img) {
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    img.pixels[std::size_t(y * img.width + x)] = rgba(std::uint8_t(x), std::uint8_t(y), std::uint8_t(i));
        });
        sprites.push_back(findSprite(name));
    }
    registerSprite("pack/huge", 2100, 40, 100, {0.5f, 0.5f}, [](Image& img) {
        for (auto& p : img.pixels) p = rgba(9, 9, 9);
    });
    sprites.push_back(findSprite("pack/huge"));
    buildAtlas();
    for (const Sprite* s : sprites) expectPackedWithBorder(s);
    // Padded boxes on one page never overlap.
    for (std::size_t a = 0; a < sprites.size(); ++a)
        for (std::size_t b = a + 1; b < sprites.size(); ++b) {
            const Sprite *p = sprites[a], *q = sprites[b];
            if (p->page != q->page) continue;
            bool apart = p->atlasX + p->width + kAtlasPadding <= q->atlasX - kAtlasPadding ||
                         q->atlasX + q->width + kAtlasPadding <= p->atlasX - kAtlasPadding ||
                         p->atlasY + p->height + kAtlasPadding <= q->atlasY - kAtlasPadding ||
                         q->atlasY + q->height + kAtlasPadding <= p->atlasY - kAtlasPadding;
            EXPECT_TRUE(apart) << p->name << " overlaps " << q->name;
        }
    const Sprite* huge = sprites.back();
    EXPECT_TRUE(atlasPages()[std::size_t(huge->page)].dedicated) << "an oversized sprite gets its own page";
}

TEST_F(RenderTest, ReRegisteringReplacesTheRecipeUnderTheSameSprite) {
    const Sprite* s = solid("test/swap", kRed);
    buildAtlas();
    const Sprite* again = solid("test/swap", kWhite, 9, 9);
    EXPECT_EQ(s, again) << "the same sprite object: holders see the change";
    EXPECT_EQ(again->width, 9);
    buildAtlas();
    expectPackedWithBorder(again);
    EXPECT_EQ(spriteImage(again)->pixels[0], rgba(255, 255, 255));
}

TEST_F(RenderTest, TransparentPixelsBesideTheEdgeTakeItsColourAndStayInvisible) {
    // A red dot in a transparent 5×5 image: no black creeps into its filtered edge.
    registerSprite("test/dot", 5, 5, 100, {0.5f, 0.5f}, [](Image& img) { img.pixels[12] = rgba(255, 0, 0); });
    const Image* img = spriteImage(findSprite("test/dot"));
    ASSERT_NE(img, nullptr);
    for (int i : {6, 7, 8, 11, 13, 16, 17, 18}) EXPECT_EQ(img->pixels[std::size_t(i)], rgba(255, 0, 0, 0)) << i;
    EXPECT_EQ(img->pixels[0], 0u) << "two pixels away: untouched";
    EXPECT_EQ(img->pixels[12], rgba(255, 0, 0));
}

TEST_F(RenderTest, UnknownSpriteIsNullAndLoggedOnce) {
    std::size_t cursor = logLines().size();
    EXPECT_EQ(findSprite("test/never-registered"), nullptr);
    EXPECT_EQ(findSprite("test/never-registered"), nullptr);
    EXPECT_EQ(logSince(cursor).size(), 1u);
}

TEST_F(RenderTest, BadRecipesAndSizesAreMendedAndLogged) {
    std::size_t cursor = logLines().size();
    registerSprite("test/zero", 0, 10, 100, {0.5f, 0.5f}, nullptr);
    registerSprite("test/throws", 4, 4, 100, {0.5f, 0.5f}, [](Image&) { throw std::runtime_error("boom"); });
    registerSprite("test/resizes", 4, 4, 100, {0.5f, 0.5f}, [](Image& img) { img = Image(8, 8); });
    EXPECT_EQ(findSprite("test/zero")->width, 1);
    buildAtlas();
    EXPECT_EQ(spriteImage(findSprite("test/throws"))->width, 4);
    EXPECT_EQ(spriteImage(findSprite("test/resizes"))->width, 4);
    EXPECT_EQ(logSince(cursor).size(), 3u);
}

TEST_F(RenderTest, RuntimeSpriteIsDrawnFromItsImage) {
    Image img(18, 18);
    for (auto& p : img.pixels) p = rgba(0, 200, 100);
    const Sprite* s = registerRuntimeSprite("test/runtime", img, 18);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(findSprite("test/runtime"), s);
    place("pic", s, {0, 0, 0});
    Image frame = renderer().captureFrame();
    EXPECT_TRUE(sameColor(pxWorld(frame, 0, 0), {0, 200, 100, 255}));
}

// Overlay passes: screen rects with the origin at the bottom left.
struct OverlayCase {
    FillDirection dir;
    float fill;
    // probes in the 100×100 rect at (50, 40): (x, y, drawn?)
    struct Probe { int x, y; bool drawn; };
    std::vector<Probe> probes;
};

TEST_F(RenderTest, FillsCutTheSpriteFromTheirStartingEdge) {
    const Sprite* white = solid("test/white", kWhite);
    const std::vector<OverlayCase> cases = {
        {FillDirection::Horizontal, 1.0f, {{5, 5, true}, {95, 95, true}}},
        {FillDirection::Horizontal, 0.5f, {{10, 50, true}, {45, 90, true}, {55, 50, false}, {90, 10, false}}},
        {FillDirection::Vertical, 0.3f, {{50, 10, true}, {90, 25, true}, {50, 40, false}, {10, 90, false}}},
        // Radial: clockwise from 12 o'clock. A quarter is the top-right quadrant.
        {FillDirection::Radial, 0.25f, {{75, 75, true}, {55, 95, true}, {25, 75, false}, {75, 25, false}}},
        {FillDirection::Radial, 0.6f, {{75, 75, true}, {75, 25, true}, {30, 15, true}, {15, 40, false}, {25, 75, false}}},
        {FillDirection::Radial, 0.0f, {{75, 75, false}, {50, 50, false}}},
        {FillDirection::Horizontal, 7.0f, {{95, 50, true}, {105, 50, false}}},  // clamped to 1
    };
    for (const auto& c : cases) {
        int id = renderer().addOverlayPass([&](Renderer& r) { r.drawSprite(white, 50, 40, 100, 100, kRed, c.fill, c.dir); });
        Image img = renderer().captureFrame();
        renderer().removeOverlayPass(id);
        for (auto p : c.probes)
            EXPECT_TRUE(sameColor(px(img, 50 + p.x, 40 + p.y), p.drawn ? kRed : kBlack))
                << "fill " << c.fill << " dir " << int(c.dir) << " probe " << p.x << "," << p.y;
    }
}

TEST_F(RenderTest, OverlayPassesRunAfterTheWorldInOrder) {
    place("world", solid("test/white", kWhite), {0, 0, 0}, 1000);  // any sorting order stays below
    std::vector<int> ran;
    const float cx = kW / 2.0f, cy = kH / 2.0f;
    renderer().addOverlayPass([&](Renderer& r) { ran.push_back(2); r.drawRect(cx - 5, cy - 5, 10, 10, {0, 0, 255, 255}); }, 10);
    renderer().addOverlayPass([&](Renderer& r) { ran.push_back(1); r.drawRect(cx - 20, cy - 20, 40, 40, kRed); }, 0);
    int later = renderer().addOverlayPass([&](Renderer&) { ran.push_back(3); }, 10);
    Image img = renderer().captureFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(sameColor(px(img, kW / 2, kH / 2), {0, 0, 255, 255}));
    EXPECT_TRUE(sameColor(px(img, kW / 2 + 8, kH / 2), kRed));
    EXPECT_TRUE(sameColor(px(img, kW / 2 + 30, kH / 2), kBlack));
    renderer().removeOverlayPass(later);
    ran.clear();
    renderer().captureFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(RenderTest, TexturesDrawTheirImageTintedAndUpsideRight) {
    auto img = std::make_shared<Image>(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) img->pixels[std::size_t(y * 20 + x)] = y < 10 ? rgba(255, 255, 255) : rgba(0, 0, 0, 0);
    auto tex = makeTexture(img);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(makeTexture(nullptr), nullptr);
    EXPECT_EQ(makeTexture(std::make_shared<Image>()), nullptr);
    renderer().addOverlayPass([&](Renderer& r) {
        r.drawTexture(tex.get(), 100, 50, 40, 40, {0, 255, 0, 255});
        r.drawTexture(nullptr, 0, 0, 10, 10);
    });
    Image frame = renderer().captureFrame();
    EXPECT_TRUE(sameColor(px(frame, 120, 80), {0, 255, 0, 255})) << "image rows run top to bottom";
    EXPECT_TRUE(sameColor(px(frame, 120, 60), kBlack)) << "transparent half";
    tex.reset();  // dropping a texture the renderer used is fine
    renderer().captureFrame();
}

// A window smaller than the art's design draws the art smaller: the atlas holds fewer pixels,
// pages are only as tall as what they hold, and sprites keep their size on screen.
TEST_F(RenderTest, ArtScaleDrawsSmallerPagesButTheSameSprites) {
    const Sprite* big = solid("test/scaled", {40, 90, 200, 255}, 72, 36);
    place("scaled", big, {0, 0, 0});
    const Color before = pxWorld(renderer().captureFrame(), 1.5f, 0.5f);
    setArtScale(0.5f);
    buildAtlas();
    EXPECT_EQ(big->texWidth, 36);
    EXPECT_EQ(big->texHeight, 18);
    EXPECT_EQ(big->worldSize().x, 4.0f) << "the world size is the registered one";
    for (const AtlasPage& p : atlasPages()) EXPECT_LT(p.pixels.height, kAtlasPageSize) << "sized to its shelves";
    const Image frame = renderer().captureFrame();
    EXPECT_TRUE(sameColor(pxWorld(frame, 1.5f, 0.5f), before));
    EXPECT_TRUE(sameColor(pxWorld(frame, 2.2f, 0.5f), {0, 0, 0, 255})) << "nothing drawn past its edge";
    EXPECT_EQ(spriteImage(big)->width, 72) << "its picture at the registered size, on demand";
    setArtScale(1.0f);
    buildAtlas();
    EXPECT_EQ(big->texWidth, 72);
}

// A window's art is drawn once and kept on disk: the next start loads it, a damaged record is
// drawn again (never shown), and the file is written anew.
namespace {
int g_drawn[3] = {0, 0, 0};
void registerCounted() {
    for (int i = 0; i < 3; ++i)
        registerSprite("test/cached" + std::to_string(i), 20 + i, 10, 18, {0.5f, 0.5f}, [i](Image& img) {
            ++g_drawn[i];
            for (auto& p : img.pixels) p = rgba(std::uint8_t(60 * i), 100, 200);
        });
}
/// Runs the window's atlas path until every sprite is packed.
void packLikeAWindow() {
    for (int k = 0; k < 400; ++k) {
        ensureAtlasSoon();
        bool all = true;
        for (const Sprite* s : allSprites()) all = all && s->page >= 0;
        if (all) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "the atlas never finished";
}
Color pageColor(const char* name) {
    const Sprite* s = findSprite(name);
    const Image& page = atlasPages()[std::size_t(s->page)].pixels;
    std::uint32_t v = page.pixels[std::size_t(s->atlasY + 3) * std::size_t(page.width) + std::size_t(s->atlasX + 3)];
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), 255};
}
}  // namespace

TEST_F(RenderTest, ArtCacheIsLoadedOnTheNextStartAndDamageIsRedrawn) {
    const auto dir = std::filesystem::temp_directory_path() / ("topple_artcache_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto file = dir / "art.bin";
    setArtCacheFile(file);
    registerCounted();
    packLikeAWindow();
    waitForArtCache();
    ASSERT_TRUE(std::filesystem::exists(file)) << "the drawn art was written";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_drawn[i], 1);

    struct Case {
        const char* what;
        bool damage;
        int drawnAgain[3];
    };
    for (const Case& c : {Case{"a second start loads every sprite", false, {0, 0, 0}},
                          Case{"a damaged record is drawn again", true, {0, 1, 0}}}) {
        SCOPED_TRACE(c.what);
        if (c.damage) {
            // Flip a byte in the middle sprite's pixels (the records follow in registration order
            // of the file; find the sprite's name and damage what follows it).
            std::string bytes;
            {
                std::ifstream in(file, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            const auto at = bytes.find("test/cached1");
            ASSERT_NE(at, std::string::npos);
            bytes[at + 12 + 4 + 4 + 8 + 40] ^= 0x5A;
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
        const auto before = std::filesystem::last_write_time(file);
        int counts[3] = {g_drawn[0], g_drawn[1], g_drawn[2]};
        registerCounted();  // as a new process registers its art
        setArtCacheFile(file);
        packLikeAWindow();
        waitForArtCache();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g_drawn[i] - counts[i], c.drawnAgain[i]) << "sprite " << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(sameColor(pageColor(("test/cached" + std::to_string(i)).c_str()),
                                  {std::uint8_t(60 * i), 100, 200, 255}, 0));
        if (c.damage) {
            EXPECT_NE(std::filesystem::last_write_time(file), before) << "written anew";
        }
    }
    setArtCacheFile({});
    std::filesystem::remove_all(dir);
}
