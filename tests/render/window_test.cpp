// The desktop loop on SDL's dummy video driver: it ticks, draws every frame, sizes the camera
// from the drawable, and leaves the renderer headless again when it returns.

#include "RenderFixture.h"
#include "engine/Camera.h"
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
