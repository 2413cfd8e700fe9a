// The loading screen as drawn: the bar shows its progress, and a screenshot is left in the
// build folder (loading_screen_half.png, loading_screen_done.png) to look at.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "art/Art.h"
#include "scenes/LoadingScene.h"
#include "text/TextManager.h"
#include "ui/LevelAsyncLoading.h"

namespace {

TEST(LoadingScreenLook, TheBarShowsItsProgress) {
    eng::setLogEcho(false);
    TextManager::textTable.reset();
    TextManager::instance.reset();
    eng::Engine engine({1920, 1080, 5});
    game::registerArt();
    eng::registerScene("MainScene", [] {});
    game::registerLoadingScene();
    eng::loadScene("LoadingScene");
    for (int i = 0; i < 70; ++i) engine.tick(1.0f / 60);

    eng::UIRect* bar = eng::find("ProgressFrame")->getComponent<eng::UIRect>();
    const eng::Rect r = bar->screenRect();
    auto pixelAt = [](const eng::Image& img, float x, float yUp) {
        int px = int(x), py = img.height - 1 - int(yUp);
        return img.pixels[std::size_t(py) * std::size_t(img.width) + std::size_t(px)];
    };
    eng::Image half = eng::renderer().captureFrame();
    const float midY = r.y + r.h * 0.5f;
    EXPECT_NE(pixelAt(half, r.x + r.w * 0.3f, midY), pixelAt(half, r.x + r.w * 0.7f, midY))
        << "about half filled: the left part differs from the right";
    eng::renderer().screenshot(std::string(TOPPLE_BINARY_DIR) + "/loading_screen_half.png");

    for (int i = 0; i < 80; ++i) engine.tick(1.0f / 60);
    eng::Image done = eng::renderer().captureFrame();
    // The fill may carry shading along its length, so compare by distance: the right part now
    // looks like the filled left part, not like the empty right part it was.
    auto dist = [](std::uint32_t a, std::uint32_t b) {
        int d = 0;
        for (int s = 0; s < 24; s += 8) d += std::abs(int((a >> s) & 255u) - int((b >> s) & 255u));
        return d;
    };
    const std::uint32_t filled = pixelAt(done, r.x + r.w * 0.3f, midY);
    const std::uint32_t right = pixelAt(done, r.x + r.w * 0.7f, midY);
    const std::uint32_t emptyBefore = pixelAt(half, r.x + r.w * 0.7f, midY);
    EXPECT_LT(dist(right, filled), dist(right, emptyBefore)) << "filled";
    eng::renderer().screenshot(std::string(TOPPLE_BINARY_DIR) + "/loading_screen_done.png");
    TextManager::textTable.reset();
    TextManager::instance.reset();
}

}  // namespace
