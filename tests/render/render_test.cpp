// World drawing: sort order, depth, mirroring, rotation, tint, visibility, screenshots.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "RenderFixture.h"
#include "engine/Camera.h"

using namespace eng;
using namespace rt;

namespace {

const Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

std::string readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::filesystem::path outDir() {
    auto d = std::filesystem::path(TOPPLE_BINARY_DIR) / "render-shots";
    std::filesystem::create_directories(d);
    return d;
}

// The scene the screenshot test draws: every rule of the draw order in one picture.
struct Scene {
    Ref<GameObject> animated;
    void build(RenderTest& t) {
        const Sprite* bg = solid("test/bg", {60, 70, 90, 255}, 36, 36);
        auto& back = t.place("bg", bg, {0, 0, 5}, -10);
        back.size = {16, 9};
        // Order: red (0) under blue (1) although blue is created first.
        t.place("blue", solid("test/blue", kBlue), {-5.5f, 2, 0}, 1);
        t.place("red", solid("test/red", kRed), {-6, 2, 0}, 0);
        // Depth at equal order: green is nearer (smaller z) and covers yellow.
        t.place("green", solid("test/green", kGreen), {-3, 2, -1}, 0);
        t.place("yellow", solid("test/yellow", kYellow), {-2.5f, 2, 1}, 0);
        // Arrows: plain, mirrored, rotated.
        t.place("arrow", arrow(), {2, 2, 0});
        t.place("mirrored", arrow(), {5, 2, 0}).transform().setLocalScale({-1, 1, 1});
        t.place("rotated", arrow(), {2, -2, 0}).transform().setLocalEulerAngles({0, 0, 90});
        // An animated child.
        GameObject& rig = createObject("rig");
        rig.transform().setLocalPosition({-4, -2, 0});
        t.place("arm", solid("test/white", kWhite), {0, 0, 0}, 2, &rig.transform());
        AnimClip clip;
        clip.length = 1;
        clip.tracks.push_back({"arm", AnimProperty::PositionX, {{0, 0}, {1, 4}}});
        clip.tracks.push_back({"arm", AnimProperty::RotationZ, {{0, 0}, {1, 90}}});
        auto& anim = rig.addComponent<Animator>();
        anim.addState("Swing", clip);
        anim.play("Swing", 0, 0.5f);
        animated = &rig;
    }
};

}  // namespace

TEST_F(RenderTest, SceneScreenshotIsBitIdenticalAcrossRuns) {
    Scene s;
    s.build(*this);
    engine->tick(kDt);
    auto a = outDir() / "scene_a.png", b = outDir() / "scene_b.png";
    ASSERT_TRUE(renderer().screenshot(a.string()));
    engine->tick(0);  // a frame that changes nothing
    ASSERT_TRUE(renderer().screenshot(b.string()));
    std::string pa = readFile(a), pb = readFile(b);
    ASSERT_GT(pa.size(), 100u);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(renderer().lastFrameStats().sprites, 9);
}

TEST_F(RenderTest, DrawOrderFollowsSortingOrderThenDepthThenCreation) {
    Scene s;
    s.build(*this);
    // Two more at equal order and depth: the later created one lies on top.
    place("first", solid("test/red", kRed), {0, -4, 0});
    place("second", solid("test/green", kGreen), {0.5f, -4, 0});
    engine->tick(kDt);
    Image img = renderer().captureFrame();
    ASSERT_EQ(img.width, kW);
    EXPECT_TRUE(sameColor(pxWorld(img, -5.75f, 2), kBlue)) << "higher sorting order wins";
    EXPECT_TRUE(sameColor(pxWorld(img, -6.4f, 2), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, -2.75f, 2), kGreen)) << "nearer (smaller z) wins";
    EXPECT_TRUE(sameColor(pxWorld(img, -2.2f, 2), kYellow));
    EXPECT_TRUE(sameColor(pxWorld(img, 0.25f, -4), kGreen)) << "later creation wins a tie";
    EXPECT_TRUE(sameColor(pxWorld(img, 7.5f, -4), {60, 70, 90, 255})) << "background behind all";
}

TEST_F(RenderTest, MirroredAndRotatedSpritesMoveTheirFeature) {
    Scene s;
    s.build(*this);
    engine->tick(kDt);
    Image img = renderer().captureFrame();
    // Plain arrow at (2, 2): nose on the right.
    EXPECT_TRUE(sameColor(pxWorld(img, 2.8f, 2), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, 1.2f, 2), kWhite));
    // Mirrored by a negative x scale: nose on the left.
    EXPECT_TRUE(sameColor(pxWorld(img, 4.2f, 2), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, 5.8f, 2), kWhite));
    // Rotated 90° counter-clockwise: nose on top.
    EXPECT_TRUE(sameColor(pxWorld(img, 2, -1.2f), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, 2, -2.8f), kWhite));
}

TEST_F(RenderTest, FlipMirrorsAboutThePivot) {
    // flipX mirrors the picture like a negative scale does, about the pivot.
    auto& r = place("flipped", arrow(), {0, 0, 0});
    r.flipX = true;
    engine->tick(kDt);
    Image img = renderer().captureFrame();
    EXPECT_TRUE(sameColor(pxWorld(img, -0.8f, 0), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, 0.8f, 0), kWhite));
    // The flip happens in the sprite's own frame, before the object's rotation.
    r.transform().setLocalEulerAngles({0, 0, 90});
    img = renderer().captureFrame();
    EXPECT_TRUE(sameColor(pxWorld(img, 0, -0.8f), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, 0, 0.8f), kWhite));
}

TEST_F(RenderTest, PivotSizeTintAndParentScale) {
    // Pivot at the bottom-left corner: the sprite extends up and right from its position.
    auto& corner = place("corner", solid("test/corner", kWhite, 18, 18, {0, 0}), {1, 1, 0});
    corner.color = {255, 128, 0, 255};
    GameObject& parent = createObject("parent");
    parent.transform().setLocalScale({2, 2, 1});
    parent.transform().setLocalPosition({-4, -2, 0});
    auto& child = place("child", solid("test/blue", kBlue), {0, 0, 0}, 0, &parent.transform());
    child.size = {0.5f, 0.5f};  // 1×1 world units after the parent's ×2
    engine->tick(kDt);
    Image img = renderer().captureFrame();
    EXPECT_TRUE(sameColor(pxWorld(img, 1.5f, 1.5f), {255, 128, 0, 255}));
    EXPECT_TRUE(sameColor(pxWorld(img, 0.5f, 1.5f), kBlack));
    EXPECT_TRUE(sameColor(pxWorld(img, -4.4f, -2.4f), kBlue));
    EXPECT_TRUE(sameColor(pxWorld(img, -3.3f, -2), kBlack));
}

TEST_F(RenderTest, OnlyEnabledRenderersOfActiveObjectsAreDrawn) {
    auto& hidden = place("hidden", solid("test/red", kRed), {-3, 0, 0});
    auto& off = place("off", solid("test/green", kGreen), {0, 0, 0});
    auto& clear = place("clear", solid("test/blue", kBlue), {3, 0, 0});
    auto& squashed = place("squashed", solid("test/yellow", kYellow), {6, 0, 0});
    hidden.gameObject().setActive(false);
    off.setEnabled(false);
    clear.color.a = 0;
    squashed.transform().setLocalScale({0, 0, 1});  // zero scale: nothing, and no NaN
    auto& destroyed = place("destroyed", solid("test/white", kWhite), {-6, 0, 0});
    destroy(destroyed.gameObject());
    engine->tick(kDt);
    Image img = renderer().captureFrame();
    for (float x : {-6.f, -3.f, 0.f, 3.f, 6.f}) EXPECT_TRUE(sameColor(pxWorld(img, x, 0), kBlack)) << x;
    EXPECT_EQ(renderer().lastFrameStats().sprites, 0);
    hidden.gameObject().setActive(true);
    off.setEnabled(true);
    img = renderer().captureFrame();
    EXPECT_TRUE(sameColor(pxWorld(img, -3, 0), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, 0, 0), kGreen));
}

TEST_F(RenderTest, AnimatedChildIsDrawnWhereTheClipPutsIt) {
    Scene s;
    s.build(*this);
    engine->tick(kDt);  // Swing from 0.5: arm at local x 2, turned 45°
    Image img = renderer().captureFrame();
    EXPECT_TRUE(sameColor(pxWorld(img, -2, -2), kWhite));
    EXPECT_TRUE(sameColor(pxWorld(img, -4, -2), {60, 70, 90, 255}));
}

// A round sprite's outline: a convex polygon in the unit square around the circle it is made for.
TEST_F(RenderTest, RoundOutlineHoldsItsCircleInsideTheSquare) {
    struct Case {
        float radius;
        int sides;
        bool some;  // a polygon comes back
    };
    const Case cases[] = {{0.3f, 16, true}, {0.5f, 16, true}, {0.55f, 16, true}, {0.5f, 8, true},
                          {0.9f, 16, true}, {0.5f, 2, false}, {0.0f, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << c.radius << ", " << c.sides << " sides");
        const std::vector<Vec2> pts = roundOutline(c.radius, c.sides);
        ASSERT_EQ(!pts.empty(), c.some);
        if (pts.empty()) continue;
        EXPECT_LE(int(pts.size()), SpriteRenderer::kMaxOutline);
        for (Vec2 p : pts) {
            EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1) << p.x << ", " << p.y;
        }
        // Convex and counter-clockwise: every point of the circle (cut to the square) lies on
        // the inner side of every edge.
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
            for (int k = 0; k < 360; ++k) {
                const float t = float(k) * kDeg2Rad;
                const Vec2 q{std::clamp(0.5f + c.radius * std::cos(t), 0.0f, 1.0f),
                             std::clamp(0.5f + c.radius * std::sin(t), 0.0f, 1.0f)};
                EXPECT_GE((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x), -1e-5f);
            }
        }
    }
}

TEST_F(RenderTest, FollowsTheScreenSizeAndLooksTheSameScaled) {
    place("red", solid("test/red", kRed), {-1, 0, 0});
    mainCamera().setScreenSize(640, 360);
    engine->tick(kDt);
    Image img = renderer().captureFrame();
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);
    EXPECT_TRUE(sameColor(pxWorld(img, -1, 0), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, -1.45f, 0.45f), kRed));
    EXPECT_TRUE(sameColor(pxWorld(img, -0.4f, 0), kBlack));
}

TEST_F(RenderTest, ScreenshotToAnUnwritablePlaceFailsAndLogs) {
    std::size_t cursor = logCount();
    EXPECT_FALSE(renderer().screenshot("/nonexistent-folder/x/shot.png"));
    EXPECT_FALSE(renderer().screenshot(""));
    auto lines = logSince(cursor);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("/nonexistent-folder/x/shot.png"), std::string::npos);
}

TEST_F(RenderTest, HeadlessFramesDrawNothingUntilAScreenshot) {
    place("red", solid("test/red", kRed), {0, 0, 0});
    int passes = 0;
    renderer().addOverlayPass([&](Renderer& r) {
        ++passes;
        EXPECT_TRUE(r.drawingFrame());
    });
    for (int i = 0; i < 5; ++i) engine->tick(kDt);
    EXPECT_EQ(passes, 0);
    EXPECT_FALSE(renderer().drawingFrame());
    renderer().captureFrame();
    EXPECT_EQ(passes, 1);
}

TEST_F(RenderTest, ANewEngineGetsAFreshRenderer) {
    Renderer* first = &renderer();
    EXPECT_EQ(rendererIfAny(), first);
    engine.reset();
    engine = std::make_unique<Engine>(EngineConfig{kW, kH, 7});
    EXPECT_EQ(rendererIfAny(), nullptr);
    Renderer& second = renderer();
    const auto& sys = engine->systems();
    EXPECT_NE(std::find(sys.begin(), sys.end(), static_cast<System*>(&second)), sys.end());
}
