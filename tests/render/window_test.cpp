// The desktop loop on SDL's dummy video driver: it ticks, draws every frame, sizes the camera
// from the drawable, and leaves the renderer headless again when it returns.

#include "RenderFixture.h"
#include "engine/Camera.h"
#include "engine/SettingsStore.h"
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
    opt.icon = Image(16, 16);
    if (runDesktop(*engine, opt) != 0) GTEST_SKIP() << "no video driver here";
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
