// The loading screen: bar timing, the continue button, continuing (twice), the scene switch,
// with and without a host; and the debug overlay's lines.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "host/Ads.h"
#include "host/LeaderBoard.h"
#include "host/Selling.h"
#include "scenes/LoadingScene.h"
#include "text/TextManager.h"
#include "ui/ExampleClass.h"
#include "ui/LevelAsyncLoading.h"

namespace {

// Steps the loading scene at a fixed 1/60 s and checks what the bar, the button, the host and the
// active scene show after a given number of frames; two further tests check the text lines of a
// debug overlay. The fixture builds a new engine and loads the scene before each parameterised
// test, which runs once with this transport, accepting any call and leaving the output string
// untouched, and once with no transport set. Several classes under test keep their state in
// statics that outlive the engine, so the tests have to reset them by hand.
struct AcceptAll : eng::HostTransport {
    bool call(const std::string&, const std::optional<std::string>&, std::string&) override { return true; }
};

class LoadingScreenTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        eng::setLogEcho(false);
        // The statics go first: a table left by an earlier test would make the check that this
        // scene loads one pass for nothing.
        TextManager::textTable.reset();
        TextManager::instance.reset();
        Ads::IHaveWW = false;
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{1920, 1080, 5});
        // Set before the scene is loaded, so that host calls made from the screen's first frame on
        // find a transport.
        if (GetParam()) eng::host().setTransport(std::make_unique<AcceptAll>());
        eng::registerScene("MainScene", [] { eng::createObject("MainMarker"); });
        game::registerLoadingScene();
        eng::loadScene("LoadingScene");  // outside a frame: built at once
        screen = eng::findFirst<LevelAsyncLoading>();
        // A fatal failure here makes gtest skip the test body, so the tests can use screen without
        // checking it.
        ASSERT_NE(screen, nullptr);
        // The button starts inactive, so the search has to take in inactive objects. at(0) throws
        // if there is none, where [0] would be undefined.
        button = eng::findAllByName("ContinueBtn", true).at(0);
    }
    void TearDown() override {
        // The engine, and the scene with it, goes before the statics its objects may still use.
        engine.reset();
        TextManager::textTable.reset();
        TextManager::instance.reset();
    }

    float fill() const { return screen->loadingProgress->fillAmount; }
    std::vector<std::string> calls(const char* method) const {
        std::vector<std::string> out;
        for (const eng::HostCallRecord& c : eng::host().calls())
            if (c.method == method) out.push_back(c.arg.value_or("<none>"));
        return out;
    }

    // The frame counts in these tests hold only for this step: at 1/60 s, the 0.1 s delay after
    // continuing is six frames.
    static constexpr float kDt = 1.0f / 60;
    std::unique_ptr<eng::Engine> engine;
    eng::Ref<LevelAsyncLoading> screen;
    // A plain pointer into the loading scene, so it must not be used once MainScene has replaced
    // that scene.
    eng::GameObject* button = nullptr;
};

TEST_P(LoadingScreenTest, BarFillsIn141FramesThenTheButtonShows) {
    const bool host = GetParam();
    engine->tick(kDt);  // first frame of the screen
    // The expected values fit a start of 0.01 and 0.007 a frame: 0.01 + 0.007 = 0.017 now, and
    // 0.01 + 141 * 0.007 = 0.997 at frame 141.
    EXPECT_NEAR(fill(), 0.017f, 1e-5f);
    EXPECT_TRUE(screen->loadingProgress->gameObject().activeInHierarchy());
    EXPECT_FALSE(button->activeSelf());
    EXPECT_TRUE(TextManager::textTable.has_value()) << "the text table is loaded first";
    EXPECT_TRUE(eng::find("_LNG")->persistent());
    EXPECT_EQ(calls("HideBanner"), host ? std::vector<std::string>{""} : std::vector<std::string>{});

    // Starts at 2 because the tick above was frame 1; the frame numbers below count on from there.
    for (int frame = 2; frame <= 141; ++frame) engine->tick(kDt);
    EXPECT_NEAR(fill(), 0.997f, 1e-4f) << "99.7 % after 141 frames";
    EXPECT_FALSE(button->activeSelf());
    engine->tick(kDt);  // 142: the bar is finished, the check waits one frame
    EXPECT_NEAR(fill(), 0.997f, 1e-4f) << "never 100 %";
    EXPECT_FALSE(button->activeSelf());
    engine->tick(kDt);  // 143
    EXPECT_TRUE(button->activeSelf());
    eng::Label* text = eng::find("ContinueText")->getComponent<eng::Label>();
    EXPECT_EQ(text->text, TextManager::GetText("CONTINUE"));
    EXPECT_EQ(eng::activeSceneName(), "LoadingScene") << "nothing switches without continuing";
    // Two more seconds without a click: the finished bar alone must not switch the scene.
    for (int i = 0; i < 120; ++i) engine->tick(kDt);
    EXPECT_EQ(eng::activeSceneName(), "LoadingScene");
}

TEST_P(LoadingScreenTest, ContinuingTwiceOpensTheMainSceneOnce) {
    const bool host = GetParam();
    // 143 is the first frame with the button showing, as the bar test above establishes.
    for (int frame = 1; frame <= 143; ++frame) engine->tick(kDt);
    ASSERT_TRUE(button->activeSelf());
    eng::Button* press = button->getComponent<eng::Button>();
    // Both clicks come before the next tick, so the second arrives while the first one's delay is
    // still running. Each reaches the host, hence two calls, but the scene may open only once.
    press->click();
    press->click();
    EXPECT_EQ(calls("ShowStartInterstital").size(), host ? 2u : 0u);
    EXPECT_FALSE(screen->asyncLoad()->allowSceneActivation) << "0.1 s later";
    // Five ticks are 0.083 s, still short of the 0.1 s delay; the two after them make 0.117 s,
    // enough for the delay to end and the scene to switch.
    for (int i = 0; i < 5; ++i) engine->tick(kDt);
    EXPECT_EQ(eng::activeSceneName(), "LoadingScene");
    engine->tick(kDt);
    engine->tick(kDt);
    EXPECT_EQ(eng::activeSceneName(), "MainScene");
    EXPECT_NE(eng::find("MainMarker"), nullptr);
    EXPECT_EQ(eng::find("LoadingScreen"), nullptr) << "the loading screen is gone";
    EXPECT_NE(eng::find("_LNG"), nullptr) << "the text table survives";
    EXPECT_NE(eng::find("Ads"), nullptr) << "so do the host-service objects";
    EXPECT_NE(eng::find("AdManager"), nullptr);
    // Half a second more, well past the second click's own delay: had it opened the scene again,
    // there would be a second marker or a fresh one in its place.
    for (int i = 0; i < 30; ++i) engine->tick(kDt);
    EXPECT_EQ(eng::findAllByName("MainMarker").size(), 1u) << "the second allowance has no further effect";
}

TEST_P(LoadingScreenTest, TheHostCallbackContinuesToo) {
    engine->tick(kDt);
    EXPECT_TRUE(eng::host().deliver("LoadingScreen", "nastaviContinueIzAS", "anything"));
    // Eight ticks are 0.133 s, which covers the 0.1 s delay with a little to spare.
    for (int i = 0; i < 8; ++i) engine->tick(kDt);
    EXPECT_EQ(eng::activeSceneName(), "MainScene") << "continuing before the bar is full still switches";
}

TEST_P(LoadingScreenTest, CallbacksDuringLoadingReachTheHostObjectsWhichStay) {
    // The fixture does not reset these two, so the test clears them itself, here and at its end.
    Selling::Prices.reset();
    LeaderBoard::Login = false;
    engine->tick(kDt);
    // A price list and a login sent while the loading screen shows are kept.
    EXPECT_TRUE(eng::host().deliver("Selling", "SetPrices", "0,99*0_1,99*1"));
    EXPECT_TRUE(eng::host().deliver("LeaderBoard", "IsLogIn", "Ann"));
    ASSERT_TRUE(Selling::Prices.has_value());
    // Entries are split at '_' and each is a price, '*' and its index, so "1,99*1" puts "1,99" at
    // index 1. The comma belongs to the price.
    EXPECT_EQ(Selling::Prices->at(1), "1,99");
    EXPECT_TRUE(LeaderBoard::Login);
    // The login is also written to the settings, not just kept in the static.
    EXPECT_EQ(eng::settings().getInt("LogInLeader", 0), 1);

    EXPECT_TRUE(eng::host().deliver("LoadingScreen", "nastaviContinueIzAS", ""));
    for (int i = 0; i < 8; ++i) engine->tick(kDt);
    ASSERT_EQ(eng::activeSceneName(), "MainScene");
    // Exactly one of each: the switch neither destroyed the object nor left a second one beside
    // it.
    EXPECT_EQ(eng::findAllByName("Selling").size(), 1u);
    EXPECT_EQ(eng::findAllByName("LeaderBoard").size(), 1u);
    EXPECT_TRUE(eng::host().deliver("Selling", "SetPrices", "2,99*0"));
    EXPECT_EQ(Selling::Prices->at(0), "2,99");
    // The loading screen is gone: a late continue says that no object is there.
    std::size_t cursor = eng::logCount();
    EXPECT_FALSE(eng::host().deliver("LoadingScreen", "nastaviContinueIzAS", ""));
    // The whole list is compared, so the dropped callback must log this line and nothing else
    // after the cursor.
    EXPECT_EQ(eng::logSince(cursor), std::vector<std::string>{"Host callback LoadingScreen.nastaviContinueIzAS: no "
                                                              "object LoadingScreen is there to receive it; dropped"});
    Selling::Prices.reset();
    LeaderBoard::Login = false;
}

// Each TEST_P runs for false and for true; the lambda turns the value into the readable end of the
// test's name.
INSTANTIATE_TEST_SUITE_P(HostOrNot, LoadingScreenTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithHost" : "WithoutHost"; });

TEST(DebugOverlay, LinesForPointerPositions) {
    eng::setLogEcho(false);
    eng::Engine engine({1920, 1080, 1});
    struct Case {
        eng::Vec2 topDown;
        const char* mouse;
        const char* world;
    };
    // The view is 10 units high over 1080 pixels, 108 pixels to a unit, with the origin in the
    // middle. For {10.5, 1060} the flip gives y = 1080 - 1060 = 20, then x = (10.5 - 960) / 108 =
    // -8.792 and y = (20 - 540) / 108 = -4.815.
    for (Case c :
         {Case{{0, 1080}, "Mouse position: (0.0, 0.0)", "World position: (-8.889, -5.000, 0.000)"},
          Case{{960, 540}, "Mouse position: (960.0, 540.0)", "World position: (0.000, 0.000, 0.000)"},
          Case{{10.5f, 1060}, "Mouse position: (10.5, 20.0)", "World position: (-8.792, -4.815, 0.000)"},
          Case{{1920, 0}, "Mouse position: (1920.0, 1080.0)", "World position: (8.889, 5.000, 0.000)"}}) {
        auto lines = ExampleClass::Lines(eng::mainCamera(), c.topDown);
        EXPECT_EQ(lines[0], "Screen pixels: 1920:1080");
        EXPECT_EQ(lines[1], c.mouse);
        EXPECT_EQ(lines[2], c.world);
    }
}

TEST(DebugOverlay, DrawsThreeLinesInItsArea) {
    eng::setLogEcho(false);
    eng::Engine engine({1280, 720, 1});
    eng::createObject("Debug").addComponent<ExampleClass>();
    engine.tick(1.0f / 60);
    // Here (0, 0) is expected to come out as the bottom left corner, whereas Lines in the test
    // above takes positions counted from the top.
    eng::input().pointerDown({0, 0});
    engine.tick(1.0f / 60);
    eng::ui().runDebugPass();
    const auto& items = eng::ui().debugGUI().items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Screen pixels: 1280:720");
    EXPECT_EQ(items[1].text, "Mouse position: (0.0, 0.0)") << "bottom-left corner after the y flip";
    // The same world corner as at 1920x1080, since 1280x720 has the same aspect.
    EXPECT_EQ(items[2].text, "World position: (-8.889, -5.000, 0.000)");
    EXPECT_EQ(items[0].rect.x, 20);
    EXPECT_EQ(items[0].rect.y, 20);
    EXPECT_EQ(items[0].rect.w, 250);
    EXPECT_GT(items[2].rect.y, items[1].rect.y);
}

}  // namespace
