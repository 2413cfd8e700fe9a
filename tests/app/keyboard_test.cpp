// The real game under the headless runner, played from the keyboard: the focus reaches every
// button of each panel and presses them, the back key opens the desktop's quit prompt when there
// is no host (and the host's exit prompt when there is one), quitting from it ends the run with
// the store flushed, and F3 shows the debug overlay.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct Played {
    int code = -1;
    std::vector<nlohmann::json> dumps;
    fs::path data;
};

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("topple-keys-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `script` after the loading screen, on a fresh data folder.
    Played play(const std::string& script, const std::string& extraArgs = "") {
        static int n = 0;
        Played r;
        r.data = dir / ("data" + std::to_string(++n));
        std::ofstream(dir / "script.txt") << "wait 6\nclick ContinueBtn\nwait 1\n" << script << "\nquit\n";
        const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + std::string(TOPPLE_BINARY_DIR) +
                                "/topple' --headless --data-dir '" + r.data.string() + "' --script '" +
                                (dir / "script.txt").string() + "' " + extraArgs + " >'" + (dir / "out.txt").string() +
                                "' 2>/dev/null";
        int status = std::system(cmd.c_str());
        if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
        std::ifstream out(dir / "out.txt");
        for (std::string line; std::getline(out, line);) r.dumps.push_back(nlohmann::json::parse(line, nullptr, false));
        return r;
    }

    fs::path dir;
};

bool active(const nlohmann::json& dump, const std::string& name) {
    for (const auto& o : dump["objects"])
        if (o["name"] == name && o["active"].get<bool>()) return true;
    return false;
}

// The focused button's name ("Level1" for the unlocked look of level 1's button), or "".
std::string focusName(const nlohmann::json& dump) {
    if (!dump["focus"].is_string()) return "";
    std::string path = dump["focus"];
    auto cut = path.rfind('/');
    std::string last = path.substr(cut + 1);
    if (last == "Unlocked" && cut != std::string::npos) {
        std::string parent = path.substr(0, cut);
        return parent.substr(parent.rfind('/') + 1);
    }
    return last;
}

std::string repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
}

TEST_F(Keyboard, TabReachesEveryButtonOfEachPanelAndNothingUnderIt) {
    std::set<std::string> levelSelect{"LevelsHomeBtn", "PrevPanelBtn", "NextPanelBtn"};
    for (int i = 1; i <= 15; ++i) levelSelect.insert("Level" + std::to_string(i));
    const struct {
        const char* panel;
        std::string open;
        std::set<std::string> buttons;
    } cases[] = {
        // Without a host its buttons (leaderboard, share, rate, login) are shown unavailable.
        {"start screen", "", {"PlayBtn", "LevelsBtn", "SettingsBtn", "InfoBtn"}},
        {"level select", "click LevelsBtn\nwait 0.5", levelSelect},
        {"settings", "click SettingsBtn", {"SoundOnBtn", "LanguageBtn", "SettingsCloseBtn"}},
        {"info", "click InfoBtn", {"InfoCloseBtn"}},
        {"quit prompt", "key back", {"StayBtn", "QuitBtn"}},
        {"playing", "click PlayBtn\nwait 1", {"PauseBtn"}},
        {"pause", "click PlayBtn\nwait 1\nkey back", {"ResumeBtn", "RestartBtn", "LevelsBtn", "HomeBtn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        const int tabs = int(c.buttons.size()) + 2;
        Played r = play(c.open + "\n" + repeat("key tab\ndump", tabs));
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(r.dumps.size(), std::size_t(tabs));
        std::set<std::string> reached;
        for (const auto& d : r.dumps) reached.insert(focusName(d));
        EXPECT_EQ(reached, c.buttons);
    }
}

TEST_F(Keyboard, ArrowsAndEnterPlayALevelWithoutTheMouse) {
    // Down shows the focus on PLAY; down again is LEVELS; Enter opens the level select, where
    // the focus starts on the level being played (1); right goes to the locked level 2 and left
    // back; Enter starts level 1; Escape pauses, and the pause panel's resume button takes the focus.
    Played r = play("key down\ndump\nkey down\nkey enter\nwait 0.5\ndump\nkey right\nkey left\ndump\nkey enter\n"
                    "wait 1\ndump\nkey back\ndump");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.dumps.size(), 5u);
    EXPECT_EQ(focusName(r.dumps[0]), "PlayBtn");
    EXPECT_TRUE(active(r.dumps[1], "LevelsPanel"));
    EXPECT_EQ(focusName(r.dumps[1]), "Level1");
    EXPECT_EQ(focusName(r.dumps[2]), "Level1");
    EXPECT_FALSE(active(r.dumps[3], "LevelsPanel"));
    EXPECT_EQ(r.dumps[3]["statics"]["Manager.PlatformNo"], 0);
    EXPECT_TRUE(active(r.dumps[3], "PauseBtn")) << "level 1 is being played";
    EXPECT_TRUE(active(r.dumps[4], "RestartGO"));
    EXPECT_EQ(focusName(r.dumps[4]), "ResumeBtn");
}

TEST_F(Keyboard, WithoutAHostTheBackKeyOpensTheQuitPromptAndQuittingFlushes) {
    Played stay = play("key back\ndump\nkey back\ndump");
    ASSERT_EQ(stay.code, 0);
    ASSERT_EQ(stay.dumps.size(), 2u);
    EXPECT_TRUE(active(stay.dumps[0], "QuitPanel"));
    EXPECT_FALSE(active(stay.dumps[1], "QuitPanel")) << "back again stays";
    EXPECT_TRUE(active(stay.dumps[1], "playScreen"));
    for (const auto& call : stay.dumps[1]["host"]) EXPECT_NE(call["method"], "ShowExitPanel");

    // Quit: the run ends there (the bad line after it is never read) with the store on disk.
    Played quit = play("key back\nkey tab\nkey right\ndump\nkey enter\nnot-a-command");
    EXPECT_EQ(quit.code, 0);
    ASSERT_EQ(quit.dumps.size(), 1u);
    EXPECT_EQ(focusName(quit.dumps[0]), "QuitBtn");
    std::ifstream store(quit.data / "settings.json");
    ASSERT_TRUE(store) << "the store was flushed";
    auto saved = nlohmann::json::parse(store, nullptr, false);
    EXPECT_EQ(saved.value("ShowRate", 0), -1) << "this start was counted and saved";
}

TEST_F(Keyboard, WithAHostTheBackKeyAsksForTheHostsExitPrompt) {
    Played r = play("key back\nframes 2\ndump", "--host-cmd 'cat >/dev/null'");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_FALSE(active(r.dumps[0], "QuitPanel"));
    bool asked = false;
    for (const auto& call : r.dumps[0]["host"]) asked = asked || call["method"] == "ShowExitPanel";
    EXPECT_TRUE(asked);
}

TEST_F(Keyboard, F3TogglesTheDebugOverlay) {
    Played r = play("dump\nkey f3\ndump\nkey f3\ndump");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.dumps.size(), 3u);
    EXPECT_FALSE(active(r.dumps[0], "DebugOverlay"));
    EXPECT_TRUE(active(r.dumps[1], "DebugOverlay"));
    EXPECT_FALSE(active(r.dumps[2], "DebugOverlay"));
}

}  // namespace
