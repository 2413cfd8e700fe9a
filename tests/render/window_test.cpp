// The desktop loop on SDL's dummy video driver: it ticks, draws every frame, sizes the camera
// from the drawable, and leaves the renderer headless again when it returns.

#include "RenderFixture.h"
#include "art/Art.h"
#include "engine/Camera.h"
#include "engine/SettingsStore.h"
#include "engine/RenderInternal.h"
#include "engine/Window.h"

using namespace eng;
using namespace rt;

TEST_F(RenderTest, DesktopLoopTicksDrawsAndHandsBack) {
    int frames = 0, passes = 0;
    place("red", solid("test/red", {255, 0, 0, 255}), {0, 0, 0});
    renderer().addOverlayPass([&](Renderer& r) {
        ++passes;
        EXPECT_TRUE(r.drawingFrame());
    });
    WindowOptions opt;
    opt.width = 640;
    opt.height = 360;
    opt.vsync = false;
    opt.maxFrames = 3;
    opt.onFrame = [&] { ++frames; };
    int rc = runDesktop(*engine, opt);
    if (rc != 0) GTEST_SKIP() << "no video driver here";
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(Time::frameCount(), 3u);
    EXPECT_EQ(passes, 3) << "a window draws every frame";
    EXPECT_EQ(mainCamera().pixelWidth(), 640);
    EXPECT_EQ(mainCamera().pixelHeight(), 360);
    EXPECT_EQ(renderer().lastFrameStats().sprites, 1);
    engine->tick(kDt);
    EXPECT_EQ(passes, 3) << "headless again: frames are not drawn";
    EXPECT_TRUE(sameColor(pxWorld(renderer().captureFrame(), 0, 0), {255, 0, 0, 255}));
}

// With `remember`, the window opens as the store says and leaves its geometry there; --fullscreen
// covers the display and keeps the windowed size for the way back.
TEST_F(RenderTest, DesktopWindowOpensAsRememberedAndRemembersOnClose) {
    settings().setInt("WindowWidth", 800);
    settings().setInt("WindowHeight", 450);
    WindowOptions opt;
    opt.remember = true;
    opt.vsync = false;
    opt.maxFrames = 2;
    bool iconDrawn = false;
    opt.drawIcon = [&iconDrawn] {
        iconDrawn = true;
        return Image(16, 16);
    };
    if (runDesktop(*engine, opt) != 0) GTEST_SKIP() << "no video driver here";
    EXPECT_TRUE(iconDrawn) << "drawn aside while the window opened";
    EXPECT_EQ(mainCamera().pixelWidth(), 800);
    EXPECT_EQ(mainCamera().pixelHeight(), 450);
    EXPECT_EQ(settings().getInt("WindowFullscreen", -1), 0);
    EXPECT_EQ(settings().getInt("WindowWidth", 0), 800);

    opt.fullscreen = true;
    ASSERT_EQ(runDesktop(*engine, opt), 0);
    EXPECT_GT(mainCamera().pixelWidth() * mainCamera().pixelHeight(), 800 * 450) << "the display's size";
    EXPECT_EQ(settings().getInt("WindowFullscreen", -1), 1);
    EXPECT_EQ(settings().getInt("WindowWidth", 0), 800) << "the windowed size, for leaving fullscreen";
    EXPECT_EQ(settings().getInt("WindowHeight", 0), 450);

    opt.fullscreen = false;
    opt.keepSize = true;
    opt.width = 640;
    opt.height = 400;
    ASSERT_EQ(runDesktop(*engine, opt), 0);
    EXPECT_NE(mainCamera().pixelWidth(), 640) << "still fullscreen, as remembered";
    EXPECT_EQ(settings().getInt("WindowWidth", 0), 640) << "--window sets the windowed size";
}

// The window draws only frames that look different, and what it draws through its cached
// layers, only where the frame changed, is the picture a screenshot draws command by command.
namespace {
struct Spinner : Behaviour {
    float degreesPerFrame = 0, unitsPerFrame = 0;
    int stopAfter = -1;  // frames; -1 never
    void update() override {
        if (stopAfter >= 0 && stopAfter-- == 0) degreesPerFrame = unitsPerFrame = 0;
        auto& t = transform();
        t.setLocalEulerAngles({0, 0, t.localEulerAngles().z + degreesPerFrame});
        t.setLocalPosition(t.localPosition() + Vec3{unitsPerFrame, 0, 0});
    }
};

SpriteRenderer& put(const char* name, const Sprite* s, Vec3 pos, int order) {
    GameObject& o = createObject(name);
    o.transform().setLocalPosition(pos);
    return o.addComponent<SpriteRenderer>(s, order);
}

/// A 640 × 360 window without vsync that runs `frames` frames.
WindowOptions smallWindow(int frames) {
    WindowOptions opt;
    opt.width = 640;
    opt.height = 360;
    opt.vsync = false;
    opt.maxFrames = frames;
    return opt;
}

/// The largest difference of a colour channel between two pictures of the same size.
int worstChannelDiff(const Image& a, const Image& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        for (int k = 0; k < 24; k += 8)
            worst = std::max(worst, std::abs(int(a.pixels[i] >> k & 0xFF) - int(b.pixels[i] >> k & 0xFF)));
    return worst;
}

/// A sky, a turning burst over it, hills and a panel in front: the shape of a menu.
Spinner& menuLikeScene() {
    put("sky", solid("test/sky", {90, 160, 230, 255}, 18 * 18, 18 * 10), {0, 0, 0}, -100);
    auto& burst = put("burst", solid("test/burst", {255, 240, 180, 120}, 90, 90), {-3, 2, 0}, -90);
    put("hill", solid("test/hill", {60, 170, 70, 230}, 18 * 16, 50), {0, -3.5f, 0}, -50);
    put("panel", solid("test/panel", {250, 250, 250, 200}, 120, 60), {2, 0, 0}, 10);
    return burst.gameObject().addComponent<Spinner>();
}
}  // namespace

TEST_F(RenderTest, WindowPresentsOnlyFramesThatLookDifferent) {
    struct Case {
        const char* name;
        float degreesPerFrame, unitsPerFrame;
        int minPresented, maxPresented;  // of 30 frames
        float hold = 0;                  // the burst's holdPixels (its corners turn 2.2 px a degree)
    };
    const Case cases[] = {
        {"still", 0, 0, 1, 3},
        {"a slow spin shows in whole pixels", 0.05f, 0, 2, 12},
        {"a moving shape every frame", 0, 0.2f, 28, 30},
        {"a spin of two pixels a frame", 1, 0, 28, 30},
        {"the same spin held for eight pixels shows every fourth frame", 1, 0, 5, 11, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        engine = std::make_unique<Engine>(EngineConfig{kW, kH, 1});
        Spinner& s = menuLikeScene();
        s.degreesPerFrame = c.degreesPerFrame;
        s.unitsPerFrame = c.unitsPerFrame;
        s.gameObject().getComponent<SpriteRenderer>()->holdPixels = c.hold;
        WindowOptions opt;
        opt.width = 640;
        opt.height = 360;
        opt.vsync = false;
        opt.maxFrames = 30;
        const std::uint64_t before = renderer().framesPresented();
        if (runDesktop(*engine, opt) != 0) GTEST_SKIP() << "no video driver here";
        const auto presented = int(renderer().framesPresented() - before);
        EXPECT_GE(presented, c.minPresented);
        EXPECT_LE(presented, c.maxPresented);
    }
}

TEST_F(RenderTest, WindowFramesThroughCachedLayersLookLikeFramesDrawnWhole) {
    struct Case {
        const char* name;
        int frames;
        int burstStops;  // frame the burst stops turning (-1 never); a ball keeps moving in front
        float hold = 0;  // the burst's holdPixels
        int dots = 0;    // a row of small dots moving with the ball
    };
    const Case cases[] = {
        {"the layers settle after a few frames", 12, -1},
        {"what settles behind the ball joins the layer behind it", 60, 8},
        {"a held burst is drawn where it was until it moved its hold", 40, -1, 7},
        {"a row of dots is drawn in boxes of its own", 30, -1, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image frames[2];
        for (int layers = 0; layers < 2; ++layers) {
            engine.reset();
            engine = std::make_unique<Engine>(EngineConfig{kW, kH, 1});
            Spinner& s = menuLikeScene();
            s.degreesPerFrame = 3;
            s.stopAfter = c.burstStops;
            s.gameObject().getComponent<SpriteRenderer>()->holdPixels = c.hold;
            for (int d = 0; d < c.dots; ++d)
                put("dot", solid("test/dot", {250, 250, 250, 255}, 4, 4), {-8 + 1.5f * float(d), 3 - 0.2f * float(d), 0}, 15)
                    .gameObject()
                    .addComponent<Spinner>()
                    .unitsPerFrame = 0.05f;
            put("ball", solid("test/ball", {200, 40, 40, 255}, 20, 20), {-6, -1, 0}, 20)
                .gameObject()
                .addComponent<Spinner>()
                .unitsPerFrame = 0.1f;
            useWindowLayers(renderer(), layers == 1);
            keepWindowFrames(renderer(), true);
            WindowOptions opt;
            opt.width = 640;
            opt.height = 360;
            opt.vsync = false;
            opt.maxFrames = c.frames;
            if (runDesktop(*engine, opt) != 0) GTEST_SKIP() << "no video driver here";
            frames[layers] = lastWindowFrame(renderer());
            ASSERT_FALSE(frames[layers].pixels.empty());
            if (layers == 1 && c.frames > 12) {
                EXPECT_TRUE(windowDrawsChangesOnly(renderer())) << "the window surface keeps its frame";
            }
            if (layers == 1) {
                const long long screen = (long long)frames[1].width * frames[1].height;
                EXPECT_GT(windowLayerPixelsPeak(renderer()), 0) << "what stays is cached";
                EXPECT_LE(windowLayerPixelsPeak(renderer()), 2 * screen) << "the layers held two screens at most";
            }
        }
        ASSERT_EQ(frames[0].pixels.size(), frames[1].pixels.size());
        EXPECT_LE(worstChannelDiff(frames[0], frames[1]), 2) << "the layers change the picture";
    }
}

// The glow rays filled through their outline's triangles look as when the whole picture is
// drawn, turned, over a sky. (Only a GL window uses outlines; a software
// window draws whole pictures, and both runs are then the same by construction.)
TEST_F(RenderTest, WindowDrawsTheRaysStarAsTheWholePicture) {
    Image frames[2];
    for (int star = 0; star < 2; ++star) {
        engine.reset();
        engine = std::make_unique<Engine>(EngineConfig{kW, kH, 1});
        for (const game::ArtEntry& e : game::artCatalogue())
            if (e.name == "glow_rays") registerSprite(e.name, e.width, e.height, e.pixelsPerUnit, e.pivot, e.recipe);
        put("sky", solid("test/sky", {90, 160, 230, 255}, 18 * 18, 18 * 10), {0, 0, 0}, -100);
        SpriteRenderer& rays = put("rays", findSprite("glow_rays"), {-2, 1, 0}, -90);
        rays.color = {255, 255, 255, 150};
        rays.transform().setLocalEulerAngles({0, 0, 17});
        if (star) {
            rays.outline = game::raysOutline();
            rays.outlineTriangles = game::raysTriangles();
        }
        keepWindowFrames(renderer(), true);
        if (runDesktop(*engine, smallWindow(3)) != 0) GTEST_SKIP() << "no video driver here";
        frames[star] = lastWindowFrame(renderer());
        ASSERT_FALSE(frames[star].pixels.empty());
    }
    ASSERT_EQ(frames[0].pixels.size(), frames[1].pixels.size());
    EXPECT_LE(worstChannelDiff(frames[0], frames[1]), 2) << "the star changes the picture";
}

// The window keeps one copy of the art: once a page is a texture, its pixels are let go; a
// screenshot afterwards draws them again and shows the art.
TEST_F(RenderTest, WindowKeepsTheArtAsTexturesOnlyAndScreenshotsStillShowIt) {
    const Sprite* red = solid("test/red-once", {255, 0, 0, 255});
    place("red", red, {0, 0, 0});
    if (runDesktop(*engine, smallWindow(4)) != 0) GTEST_SKIP() << "no video driver here";
    EXPECT_TRUE(atlasPageReleased(red->page));
    mainCamera().setScreenSize(kW, kH);
    EXPECT_TRUE(sameColor(pxWorld(renderer().captureFrame(), 0, 0), {255, 0, 0, 255}));
    EXPECT_FALSE(atlasPageReleased(red->page));
}
