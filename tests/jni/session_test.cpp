// One session of the whole game played against a host, over the pipe (a host process) and over
// JNI (the test's Java host activity), which answer alike: the game makes the same calls, in the
// same order, and ends in the same state. The session: the loading screen with a price list and
// the start interstitial, a login with a name and a picture, a level with a rewarded video, the
// pause panel, and the exit prompt on the start screen.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Jvm.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/HostJni.h"
#include "engine/HostPipe.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/Sprite.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "host/Ads.h"
#include "host/LeaderBoard.h"
#include "host/Selling.h"
#include "scenes/Game.h"

namespace fs = std::filesystem;

namespace {

// The pipe host: the same answers as org.topple.test.TestActivity.
std::string pipeHost() {
    return "PICTURE='" + jvmtest::picturePath() +
           "'\n"
           "while IFS= read -r line; do\n"
           "  case \"$line\" in\n"
           "    'call HideBanner '*) echo 'callback Selling SetPrices 0,99*0_1,99*1' ;;\n"
           "    'call LogIn '*) printf 'callback LeaderBoard IsLogIn %s\\n' 'Zo\xc3\xab "
           "\xf0\x9f\x8e\xb3\\nvon Topple';\n"
           "                    echo 'callback LeaderBoard SendImagePath ' ;;\n"
           "    'call SetIconPath '*) cp \"$PICTURE\" \"${line#call SetIconPath }/player.png\";\n"
           "                          echo 'callback LeaderBoard UpdatePic player' ;;\n"
           "    'call HaveWW '*) echo 'callback Ads SetVideoTrue 1' ;;\n"
           "    'call ShowVideo '*) echo \"callback Ads VideoEndedGood ${line#call ShowVideo }\" ;;\n"
           "    'call ShowExitPanel') echo 'callback Ads NoExitPanelAd ' ;;\n"
           "  esac\n"
           "done\n";
}

const std::string kPlayer = "Zo\xc3\xab \xf0\x9f\x8e\xb3\nvon Topple";

// Passes calls and callbacks through, keeping the callbacks the host sent.
class Recording : public eng::HostTransport {
public:
    Recording(std::unique_ptr<eng::HostTransport> inner, std::vector<std::string>& received)
        : inner_(std::move(inner)), received_(received) {}
    bool call(const std::string& method, const std::optional<std::string>& arg, std::string& error) override {
        return inner_->call(method, arg, error);
    }
    std::vector<Callback> poll() override {
        auto got = inner_->poll();
        for (const Callback& cb : got) received_.push_back(cb.object + "." + cb.method + ":" + cb.text);
        return got;
    }

private:
    std::unique_ptr<eng::HostTransport> inner_;
    std::vector<std::string>& received_;
};

class Session {
public:
    Session(std::unique_ptr<eng::HostTransport> transport, const fs::path& dataDir) {
        eng::setLogEcho(false);
        eng::useHeadlessAudio(true);
        engine_ = std::make_unique<eng::Engine>(eng::EngineConfig{1920, 1080, 1});
        engine_->host().setTransport(std::make_unique<Recording>(std::move(transport), received_));
        eng::setPersistentDataPath(dataDir);
        eng::createFolder(dataDir);
        engine_->setSettings(std::make_unique<eng::SettingsStore>(dataDir / "settings.json"));
        game::registerGame();
        eng::loadScene(game::firstScene());
    }
    ~Session() {
        engine_.reset();
        eng::setPersistentDataPath({});
    }

    /// Plays the session; returns the host calls, the callbacks and the state it ends in.
    nlohmann::json play() {
        until([] { return eng::find("ContinueBtn") != nullptr; }, 900);
        click("ContinueBtn");
        until([] { return eng::activeSceneName() == "MainScene" && Manager::instance; }, 120);
        frames(60);

        click("LogInBtn");
        settle([] { return pictureShown() && LeaderBoard::Login; });

        click("PlayBtn");
        frames(90);
        settle([] { return Ads::IHaveWW; });
        Manager::instance->ShowVideoRew();  // what the reward button does
        settle([this] { return got("Ads.VideoEndedGood:ExtraBall"); });
        frames(30);

        back();  // pauses the level
        click("HomeBtn");
        frames(30);
        back();  // on the start screen: the exit prompt
        settle([this] { return got("Ads.NoExitPanelAd:"); });

        nlohmann::json out;
        auto& calls = out["calls"] = nlohmann::json::array();
        for (const eng::HostCallRecord& c : eng::host().calls())
            calls.push_back(c.method + (c.arg ? "(" + *c.arg + ")" : "") + (c.ok ? "" : " failed"));
        out["callbacks"] = received_;
        const eng::GameObject* name = eng::find("PlayerName");
        out["player"] =
            name && name->getComponent<eng::Label>() ? name->getComponent<eng::Label>()->text : "";
        out["login"] = LeaderBoard::Login;
        out["picture"] = pictureShown();
        auto& prices = out["prices"] = nlohmann::json::array();
        if (Selling::Prices)
            for (const auto& p : *Selling::Prices)
                prices.push_back(p ? nlohmann::json(*p) : nlohmann::json());
        out["balls"] = Manager::TotalBallsCurrent;
        auto& dropped = out["dropped"] = nlohmann::json::array();
        for (const std::string& line : eng::logSince(logCursor_))
            if (line.find("; dropped") != std::string::npos) dropped.push_back(line);
        return out;
    }

private:
    static bool pictureShown() {
        const eng::GameObject* o = eng::find("ImageForLeaderboard");
        const eng::UIImage* image = o ? o->getComponent<eng::UIImage>() : nullptr;
        return image && image->sprite && image->sprite->name == "LeaderboardPicture";
    }
    bool got(const std::string& callback) const {
        return std::find(received_.begin(), received_.end(), callback) != received_.end();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->tick(1.0f / 60);
    }
    void until(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) frames(1);
        EXPECT_TRUE(done());
    }
    // Waits in real time for the host's answers, in frames that take no game time, so that both
    // transports see the same game however fast their host answers.
    void settle(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            engine_->tick(0);
            if (done()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
        ADD_FAILURE() << "the host did not answer";
    }
    void click(const char* name) {
        eng::GameObject* o = eng::find(name);
        ASSERT_NE(o, nullptr) << name;
        eng::Vec2 c = o->getComponent<eng::UIRect>()->screenRect().center();
        engine_->input().pointerDown(c);
        frames(1);
        engine_->input().pointerUp(c);
        frames(1);
    }
    void back() {
        engine_->input().keyDown(eng::Key::Back);
        frames(10);
    }

    std::unique_ptr<eng::Engine> engine_;
    std::vector<std::string> received_;
    std::size_t logCursor_ = eng::logCount();
};

fs::path freshFolder() {
    char tmpl[] = "/tmp/topple-session-XXXXXX";
    return ::mkdtemp(tmpl) ? fs::path(tmpl) : fs::path();
}

// The session over the pipe, in a child process: the game's statics start clean there, as they
// do in the parent for the JNI session. Returns what it printed.
nlohmann::json overThePipe(const fs::path& dataDir) {
    int out[2];
    if (::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string text;
        {
            auto pipe = eng::HostPipe::start(pipeHost());
            if (pipe) text = Session(std::move(pipe), dataDir).play().dump();
        }
        for (std::size_t done = 0; done < text.size();) {
            ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return nlohmann::json::parse(text, nullptr, false);
}

TEST(HostSession, SameCallsOverJniAndOverThePipe) {
    // Both play in the same (emptied) data folder, so that the picture folder they send is one.
    const fs::path dir = freshFolder();
    ASSERT_FALSE(dir.empty());
    const nlohmann::json pipe = overThePipe(dir);
    ASSERT_TRUE(pipe.is_object()) << "the pipe session printed nothing";
    std::error_code ec;
    fs::remove_all(dir, ec);

    jvmtest::setTestActivity(true);
    jvmtest::takeCalls();
    nlohmann::json jni = Session(eng::HostJni::create(jvmtest::vm(), jvmtest::kTestActivity), dir).play();
    fs::remove_all(dir, ec);

    // The session did what it meant to.
    EXPECT_EQ(jni["player"], kPlayer);
    EXPECT_EQ(jni["login"], true);
    EXPECT_EQ(jni["picture"], true);
    EXPECT_EQ(jni["prices"], nlohmann::json({"0,99", "1,99"}));
    EXPECT_EQ(jni["dropped"], nlohmann::json::array()) << "every callback reached its object, the loading "
                                                          "screen's price list too";
    const auto& calls = jni["calls"];
    for (const char* call : {"HideBanner()", "ShowStartInterstital", "LogIn()", "ShowVideo(ExtraBall)",
                             "FlurryCall(Video: ExtraBall)", "ShowExitPanel"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    // Both transports: the same calls, callbacks and end.
    EXPECT_EQ(jni["calls"], pipe["calls"]);
    EXPECT_EQ(jni["callbacks"], pipe["callbacks"]);
    EXPECT_EQ(jni, pipe);
}

}  // namespace
