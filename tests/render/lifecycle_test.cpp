// The app's life cycle: going to the background pauses the game's behaviours and the audio and
// makes the settings durable; coming back resumes; a lost render device uploads every texture
// again; SDL's events reach the engine through the window loop.

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/Window.h"

using namespace eng;
using namespace rt;

namespace {

// Keeps what it heard; writes a key when told to pause, as a game saving its state would.
struct Listener : Behaviour {
    std::vector<std::string>* heard = nullptr;
    void onApplicationPause(bool paused) override {
        heard->push_back(gameObject().name() + (paused ? ":pause" : ":resume"));
        if (paused) settings().setInt("pausedBy" + gameObject().name(), 1);
    }
    void onApplicationFocus(bool focused) override {
        heard->push_back(gameObject().name() + (focused ? ":focus" : ":blur"));
    }
};

struct LifeCycleTest : RenderTest {
    std::vector<std::string> heard;
    std::filesystem::path dir;

    void SetUp() override {
        RenderTest::SetUp();
        char tmpl[] = "/tmp/topple-life-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        engine->setSettings(std::make_unique<SettingsStore>(dir / "settings.json"));
        for (const char* name : {"A", "B", "Off"}) {
            GameObject& o = createObject(name);
            o.addComponent<Listener>().heard = &heard;
            if (std::string(name) == "Off") o.setActive(false);  // inactive objects hear nothing
        }
        audio();  // the engine's audio system exists, as in the game
    }
    void TearDown() override {
        RenderTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    int storedOnDisk(const std::string& key) { return SettingsStore(dir / "settings.json").getInt(key, -1); }
};

TEST_F(LifeCycleTest, BackgroundPausesAndMakesEverythingDurableForegroundResumes) {
    settings().setInt("level", 7);
    engine->appEvent(AppEvent::WillEnterBackground);
    EXPECT_EQ(heard, (std::vector<std::string>{"A:pause", "B:pause"}));
    EXPECT_TRUE(audio().paused());
    // Flushed after the game paused: its own writes are on disk too.
    EXPECT_EQ(storedOnDisk("level"), 7);
    EXPECT_EQ(storedOnDisk("pausedByA"), 1);

    heard.clear();
    engine->appEvent(AppEvent::DidEnterForeground);
    EXPECT_EQ(heard, (std::vector<std::string>{"A:resume", "B:resume"}));
    EXPECT_FALSE(audio().paused());

    heard.clear();
    engine->appEvent(AppEvent::FocusLost);
    engine->appEvent(AppEvent::FocusGained);
    EXPECT_EQ(heard, (std::vector<std::string>{"A:blur", "B:blur", "A:focus", "B:focus"}));

    settings().setInt("level", 8);
    engine->appEvent(AppEvent::Terminating);
    EXPECT_EQ(storedOnDisk("level"), 8);
}

// The log file has its own writer: going to the background or ending waits until it has written.
TEST_F(LifeCycleTest, BackgroundAndTerminatingWaitForTheLogFile) {
    auto logText = [&] {
        std::ifstream in(dir / "topple.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    setLogEcho(false);
    ASSERT_TRUE(setLogFile(dir / "topple.log"));
    holdLogFileWriter(true);  // a writer far behind: only a wait lets it go on
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        std::string line = "before the background " + std::to_string(i);
        eng::log(line);
        expected += line + "\n";
    }
    engine->appEvent(AppEvent::WillEnterBackground);
    EXPECT_EQ(logText(), expected);
    engine->appEvent(AppEvent::DidEnterForeground);
    holdLogFileWriter(true);
    eng::log("the last line");
    engine->appEvent(AppEvent::Terminating);
    EXPECT_EQ(logText(), expected + "the last line\n");
    setLogFile({});
    setLogEcho(true);
}

TEST_F(LifeCycleTest, LostDeviceUploadsEveryTextureAgainAndDrawsTheSame) {
    place("red", solid("test/red", {255, 0, 0, 255}), {-2, 0, 0});
    place("arrow", arrow(), {2, 1, 0});
    const Image first = renderer().captureFrame();
    const int uploads = renderer().lastFrameStats().uploads;
    EXPECT_GT(uploads, 0);
    renderer().captureFrame();
    EXPECT_EQ(renderer().lastFrameStats().uploads, 0) << "nothing changed: nothing is uploaded";

    engine->appEvent(AppEvent::RenderReset);
    const Image again = renderer().captureFrame();
    EXPECT_EQ(renderer().lastFrameStats().uploads, uploads);
    EXPECT_EQ(again.pixels, first.pixels);

    // Low memory drops the screenshot renderer; the next capture makes it again, the same.
    engine->appEvent(AppEvent::LowMemory);
    EXPECT_EQ(renderer().captureFrame().pixels, first.pixels);
    EXPECT_EQ(heard, std::vector<std::string>{}) << "behaviours hear only pause and focus";
}

TEST_F(LifeCycleTest, TheWindowLoopPassesSdlsEventsToTheEngine) {
    place("red", solid("test/red", {255, 0, 0, 255}), {0, 0, 0});
    int frame = 0;
    std::vector<int> uploads;
    WindowOptions opt;
    opt.width = 320;
    opt.height = 180;
    opt.vsync = false;
    opt.maxFrames = 10;
    opt.onFrame = [&] {
        if (frame > 0) uploads.push_back(renderer().lastFrameStats().uploads);
        SDL_Event ev{};
        if (frame == 1) {
            // Both at once: the loop goes to the background and comes back in one poll.
            ev.type = SDL_APP_WILLENTERBACKGROUND;
            SDL_PushEvent(&ev);
            ev.type = SDL_APP_DIDENTERFOREGROUND;
            SDL_PushEvent(&ev);
        }
        if (frame == 7) {
            ev.type = SDL_RENDER_DEVICE_RESET;
            SDL_PushEvent(&ev);
        }
        ++frame;
    };
    if (runDesktop(*engine, opt) != 0) GTEST_SKIP() << "no video driver here";
    // A real window is given the focus when it shows, whenever the window system gets to it
    // (the dummy driver sends nothing): those are not the events pushed here.
    std::vector<std::string> pushed;
    for (const std::string& h : heard)
        if (!h.ends_with(":focus") && !h.ends_with(":blur")) pushed.push_back(h);
    EXPECT_EQ(pushed, (std::vector<std::string>{"A:pause", "B:pause", "A:resume", "B:resume"}));
    EXPECT_EQ(storedOnDisk("pausedByB"), 1);
    // What frames 1 to 9 uploaded (the first frames may pack the art again for the window's
    // scale); the reset pushed before frame 8 is polled before frame 9.
    ASSERT_EQ(uploads.size(), 9u);
    EXPECT_EQ(uploads[6], 0) << "settled: nothing is uploaded";
    EXPECT_EQ(uploads[7], 0);
    EXPECT_GT(uploads[8], 0) << "the frame after the reset uploads the atlas again";

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_EQ(appEventOf(focus), AppEvent::FocusLost);
    focus.window.event = SDL_WINDOWEVENT_MOVED;
    EXPECT_EQ(appEventOf(focus), std::nullopt);
}

}  // namespace
