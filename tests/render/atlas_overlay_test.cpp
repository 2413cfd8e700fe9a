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
#include "engine/AtlasCache.h"
#include "engine/Camera.h"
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
    // The registry lives as long as the process and says so once per name: a name of its own
    // for each run of the case.
    static int runs = 0;
    const std::string name = "test/never-registered-" + std::to_string(runs++);
    std::size_t cursor = logCount();
    EXPECT_EQ(findSprite(name), nullptr);
    EXPECT_EQ(findSprite(name), nullptr);
    EXPECT_EQ(logSince(cursor).size(), 1u);
}

TEST_F(RenderTest, BadRecipesAndSizesAreMendedAndLogged) {
    std::size_t cursor = logCount();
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

// Vector art is drawn at the scale the screen needs: fewer texels on a small screen, the same
// size on screen, drawn again when a resize changes the scale.
TEST_F(RenderTest, VectorArtFollowsTheScreensScale) {
    struct Case {
        int screenH;
        float scale;
        int texW;
    };
    registerVectorSprite("test/vector", 72, 36, 18, {0.5f, 0.5f}, [](Image& img) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.pixels[std::size_t(y * img.width + x)] = x < img.width / 2 ? rgba(40, 90, 200) : rgba(200, 90, 40);
    });
    const Sprite* v = findSprite("test/vector");
    place("vector", v, {0, 0, 0});
    for (const Case& c : {Case{1080, 1.0f, 72}, Case{540, 0.5f, 36}, Case{720, 4 / 6.0f, 48}, Case{2160, 1.0f, 72},
                          Case{100, 2 / 6.0f, 24}}) {
        SCOPED_TRACE(c.screenH);
        mainCamera().setScreenSize(c.screenH * 16 / 9, c.screenH);
        const Image frame = renderer().captureFrame();
        EXPECT_FLOAT_EQ(artScale(), c.scale);
        EXPECT_EQ(v->texWidth, c.texW);
        EXPECT_EQ(v->width, 72) << "its size stays the registered one";
        EXPECT_FLOAT_EQ(v->worldSize().x, 4.0f);
        for (const AtlasPage& p : atlasPages()) EXPECT_LE(p.pixels.height, kAtlasPageSize);
        EXPECT_TRUE(sameColor(pxWorld(frame, -1.0f, 0), {40, 90, 200, 255}));
        EXPECT_TRUE(sameColor(pxWorld(frame, 1.0f, 0), {200, 90, 40, 255}));
        EXPECT_TRUE(sameColor(pxWorld(frame, 2.3f, 0), kBlack)) << "nothing past its edge";
    }
}

// Pages are only as large as what they hold, and a window's copy of a page is the only one: its
// pixels are let go, and drawn again (the same) when another renderer needs them.
TEST_F(RenderTest, PagesFitTheirSpritesAndAreDrawnAgainOnceLetGo) {
    solid("test/small", kRed, 30, 20);
    buildAtlas();
    const Sprite* s = findSprite("test/small");
    const AtlasPage& page = atlasPages()[std::size_t(s->page)];
    EXPECT_LE(page.pixels.width, 64);
    EXPECT_LE(page.pixels.height, 64);
    const std::vector<std::uint32_t> drawn = page.pixels.pixels;
    releaseAtlasAfterUpload(true);
    atlasPageUploaded(s->page);
    releaseAtlasAfterUpload(false);
    EXPECT_TRUE(atlasPageReleased(s->page));
    EXPECT_TRUE(atlasPages()[std::size_t(s->page)].pixels.pixels.empty());
    EXPECT_EQ(atlasPagePixels(s->page).pixels, drawn);
    EXPECT_FALSE(atlasPageReleased(s->page));
}

// Sprites of one theme of many: left out until wanted, drawn in the background once wanted, let
// go with their page; one shown before it is wanted is drawn for that frame.
TEST_F(RenderTest, DeferredSpritesWaitUntilWantedAndGoWithTheirPage) {
    solid("defer/base", kRed);
    const Sprite* a = solid("defer/a", kWhite, 30, 20);
    const Sprite* b = solid("defer/b", Color{0, 0, 255, 255});
    deferSprites({"defer/a", "defer/b", "defer/unknown"});
    buildAtlas();
    EXPECT_GE(findSprite("defer/base")->page, 0);
    EXPECT_LT(a->page, 0);
    EXPECT_LT(b->page, 0);
    EXPECT_TRUE(artReady()) << "deferred sprites are not waited for";

    wantSprites({"defer/a"});
    ensureAtlas();  // the frame after: a background build starts
    EXPECT_TRUE(atlasBuilding());
    buildAtlas();   // waits for it
    ASSERT_GE(a->page, 0);
    EXPECT_NE(a->page, findSprite("defer/base")->page) << "a build of its own: its page can go";
    EXPECT_LT(b->page, 0);
    expectPackedWithBorder(a);

    const int pageOfA = a->page;
    releaseSprites({"defer/a"});
    EXPECT_LT(a->page, 0);
    EXPECT_EQ(atlasPages()[std::size_t(pageOfA)].pixels.width, 0) << "the page held nothing else";
    buildAtlas();
    EXPECT_LT(a->page, 0) << "deferred again";

    place("B", b, {0, 0, 0});
    const Image frame = renderer().captureFrame();
    EXPECT_GE(b->page, 0);
    EXPECT_TRUE(sameColor(pxWorld(frame, 0, 0), Color{0, 0, 255, 255}));
}

// The disk cache: a second start loads the pages instead of drawing them, with the same pixels;
// a damaged, stale or cut-short file is drawn again (never shown) and written anew.
namespace {
int g_drawn = 0;
void registerCounted() {
    for (int i = 0; i < 3; ++i)
        registerSprite("test/cached" + std::to_string(i), 20 + 7 * i, 10 + i, 18, {0.5f, 0.5f}, [i](Image& img) {
            ++g_drawn;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    img.pixels[std::size_t(y * img.width + x)] = rgba(std::uint8_t(60 * i + x), std::uint8_t(9 * y), 200);
        });
}
std::vector<std::vector<std::uint32_t>> pagesOfCached() {
    std::vector<std::vector<std::uint32_t>> out;
    for (int i = 0; i < 3; ++i) out.push_back(spriteImage(findSprite(("test/cached" + std::to_string(i)).c_str()))->pixels);
    return out;
}
}  // namespace

TEST_F(RenderTest, ArtCacheGivesTheDrawnPixelsAndRefusesBadFiles) {
    if (atlascache::buildId() == 0) GTEST_SKIP() << "this build has no build id: the cache is off";
    const auto dir = std::filesystem::temp_directory_path() / ("topple_atlascache_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    setArtCacheFolder(dir);
    buildAtlas();  // the first page (with the white texels) is laid out differently
    registerCounted();
    buildAtlas();
    registerCounted();  // as a second start registers the same art
    buildAtlas();
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    ASSERT_FALSE(files.empty()) << "the drawn pages were written";
    const auto drawnPixels = pagesOfCached();

    struct Case {
        const char* what;
        void (*spoil)(std::string& bytes);
        int drawnAgain;
    };
    const Case cases[] = {
        {"a second start loads every sprite", [](std::string&) {}, 0},
        {"a damaged page is drawn again", [](std::string& b) { b[b.size() - 40] ^= 0x5A; }, 3},
        {"a file cut short is drawn again", [](std::string& b) { b.resize(b.size() - 100); }, 3},
        {"a stale file (another key inside) is drawn again", [](std::string& b) { b[8] ^= 1; }, 3},
        {"a file with more after its pages is drawn again", [](std::string& b) { b += "x"; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of this build is the newest one.
        std::filesystem::path file;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (file.empty() || e.last_write_time() > std::filesystem::last_write_time(file)) file = e.path();
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        c.spoil(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const int before = g_drawn;
        registerCounted();
        buildAtlas();
        EXPECT_EQ(g_drawn - before, c.drawnAgain);
        EXPECT_EQ(pagesOfCached(), drawnPixels) << "the same pixels as drawing them";
        registerCounted();
        const int again = g_drawn;
        buildAtlas();
        EXPECT_EQ(g_drawn, again) << "the file was written anew";
    }
    setArtCacheFolder({});
    std::filesystem::remove_all(dir);
}

// A window reads the pages of the loading screen's art from the file a band at a time: the
// same pixels as loading them whole, and a file damaged or cut short since is refused.
TEST_F(RenderTest, ArtCachePagesReadInBandsAreTheStoredOnes) {
    const auto dir = std::filesystem::temp_directory_path() / ("topple_atlasbands_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Image a(37, 70), b(64, 33);  // bands of 32 rows: a short last one, and a page of words not a multiple of 8
    for (std::size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] = std::uint32_t(i * 2654435761u);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = std::uint32_t(i * 40503u + 7);
    const std::uint64_t key = 0x1234;
    ASSERT_TRUE(atlascache::store(dir, key, {&a, &b}));
    const std::vector<std::pair<int, int>> sizes{{37, 70}, {64, 33}};
    EXPECT_TRUE(atlascache::verify(dir, key, sizes));
    EXPECT_FALSE(atlascache::verify(dir, key, {{37, 70}, {64, 34}})) << "other sizes";
    auto read = [&](std::size_t index, const Image& want) {
        std::vector<std::uint32_t> got(want.pixels.size(), 0);
        int next = 0;
        const bool ok = atlascache::readPage(dir, key, sizes, index, [&](int y, int rows, const std::uint32_t* px) {
            EXPECT_EQ(y, next) << "bands in order";
            next = y + rows;
            std::copy_n(px, std::size_t(rows) * std::size_t(want.width), got.begin() + std::ptrdiff_t(y) * want.width);
        });
        return ok && next == want.height && got == want.pixels;
    };
    EXPECT_TRUE(read(0, a));
    EXPECT_TRUE(read(1, b));
    const auto file = atlascache::fileFor(dir, key);
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string damaged = bytes;
    damaged[damaged.size() - 5] ^= 0x21;  // in page b
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(atlascache::verify(dir, key, sizes));
    EXPECT_TRUE(read(0, a)) << "the other page is whole";
    EXPECT_FALSE(read(1, b));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 9);
    EXPECT_FALSE(read(1, b)) << "cut short";
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(read(0, a)) << "gone";
}
