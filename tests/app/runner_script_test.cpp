// Script lines the headless runner accepts, and the message and exit code of those it refuses.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// Starts the game binary once per script and judges it by exit code, error output and, for saving,
// the settings file left behind. runLines does the whole round: it makes the data folder, writes
// the script, runs the game and reads back its error output, with hooks around the run. The tests
// tie the codes together: 0 for a run that ended well, 2 for a refused line, 1 for a failed save.
struct Ran {
    int code = -1;
    std::string err;
};

namespace fs = std::filesystem;

// Runs the game on `script`; `before` may prepare the data folder, `after` look at it.
Ran runLines(const std::string& script, const std::function<void(const fs::path&)>& before = {},
             const std::function<void(const fs::path&)>& after = {}) {
    const fs::path dir = fs::temp_directory_path() / ("topple-script-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    // `before` runs once the data folder exists and before the game starts; `after` runs when the
    // game has ended but before the folder is deleted, so anything it wants to keep must be copied
    // out.
    if (before) before(dir / "data");
    std::ofstream(dir / "script.txt", std::ios::binary) << script;
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + std::string(TOPPLE_BINARY_DIR) +
                            "/topple' --headless --data-dir '" + (dir / "data").string() + "' --script '" +
                            (dir / "script.txt").string() + "' >/dev/null 2>'" + (dir / "err.txt").string() +
                            "'";
    Ran r;
    int status = std::system(cmd.c_str());
    // A game ended by a signal leaves code at -1, which matches none of the expected codes.
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    std::ifstream e(dir / "err.txt", std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    if (after) after(dir / "data");
    fs::remove_all(dir);
    return r;
}

// Tests skip themselves when the game has not been built, rather than fail.
bool haveBinary() { return std::filesystem::exists(std::string(TOPPLE_BINARY_DIR) + "/topple"); }

}  // namespace

TEST(RunnerScript, AcceptsEveryCommandInItsWrittenForms) {
    if (!haveBinary()) GTEST_SKIP() << "no game binary";
    const char* lines[] = {
        "",
        "# a comment",
        "press 10 20",
        "press 1e3 -5.5",
        "\tmove\t100\t200",
        "tap 960 540",
        "release",
        "drag 1 2 3 4 5",
        "key back",
        "key up",
        "key down",
        "key left",
        "key right",
        "key tab",
        "key shift-tab",
        "key enter",
        "key space",
        "key f3",
        "key f11",
        "resize 1024 768",
        "resize 16 16384",
        "unfocus",
        "frames 0",
        "frames 1e1",
        "wait 0.5",
        "wait 0",
        "host LeaderBoard IsLogIn two  words",
        "host Ads X",
        "dump",
    };
    // Each line gets its own run, so no line depends on the state another one left, and "release"
    // or "move" is accepted with no press before it.
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Ran r = runLines(std::string(line) + "\nquit\n");
        EXPECT_EQ(r.code, 0) << r.err;
        // Looks for the refusal prefix too, so that a complaint printed by a run that still exits
        // with 0 is caught.
        EXPECT_EQ(r.err.find("script line"), std::string::npos) << r.err;
    }
}

TEST(RunnerScript, ABadLineEndsTheRunWithItsLineNumberAndTheCommandsForm) {
    if (!haveBinary()) GTEST_SKIP() << "no game binary";
    const char* kKeyUsage = "key takes: back, up, down, left, right, tab, shift-tab, enter, space, f3, f11";
    // Many rows sit just past a limit: drag with 0 or 10001 frames against 1 to 10000, "frames
    // 1000001" against 1000000, "wait 10000.5" against 10000, and a width of 15 against 16. Others
    // are numbers too large for an int or a float, such as 3000000000 and 1e300.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"press 10", "press takes X Y"},
        {"move x 20", "move takes X Y"},
        {"tap nan 1", "tap takes X Y"},
        {"press inf 1", "press takes X Y"},
        {"drag 1 2 3 4", "drag takes X1 Y1 X2 Y2 FRAMES (FRAMES a whole number from 1 to 10000)"},
        {"drag 1 2 3 4 0", "drag takes X1 Y1 X2 Y2 FRAMES (FRAMES a whole number from 1 to 10000)"},
        {"drag 1 2 3 4 2.5", "drag takes X1 Y1 X2 Y2 FRAMES (FRAMES a whole number from 1 to 10000)"},
        {"drag 1 2 3 4 10001", "drag takes X1 Y1 X2 Y2 FRAMES (FRAMES a whole number from 1 to 10000)"},
        {"press 1e300 1", "press takes X Y"},
        {"frames 3000000000", "frames takes a whole number from 0 to 1000000"},
        {"frames 2147483647", "frames takes a whole number from 0 to 1000000"},
        {"frames 1000001", "frames takes a whole number from 0 to 1000000"},
        {"frames 1e400", "frames takes a whole number from 0 to 1000000"},
        {"wait 1e12", "wait takes SECONDS of game time, from 0 to 10000"},
        {"wait 10000.5", "wait takes SECONDS of game time, from 0 to 10000"},
        {"frames 5 junk words", "frames: unexpected 'junk' after the arguments"},
        {"press 1 2 3", "press: unexpected '3' after the arguments"},
        {"quit now", "quit: unexpected 'now' after the arguments"},
        {"dump x", "dump: unexpected 'x' after the arguments"},
        {"key back back", "key: unexpected 'back' after the arguments"},
        {"key", kKeyUsage},
        {"key Back", kKeyUsage},
        {"key f12", kKeyUsage},
        {"resize 1024", "resize takes WIDTH HEIGHT in pixels (whole numbers from 16 to 16384)"},
        {"resize 15 768", "resize takes WIDTH HEIGHT in pixels (whole numbers from 16 to 16384)"},
        {"resize 1024 768.5", "resize takes WIDTH HEIGHT in pixels (whole numbers from 16 to 16384)"},
        {"resize 1024 768 2", "resize: unexpected '2' after the arguments"},
        {"frames -1", "frames takes a whole number from 0 to 1000000"},
        {"frames 2.5", "frames takes a whole number from 0 to 1000000"},
        {"wait -1", "wait takes SECONDS of game time, from 0 to 10000"},
        {"host LeaderBoard", "host takes OBJECT METHOD [TEXT]"},
        {"click", "click takes NAME"},
        {"click Nobody", "click: no active button named 'Nobody'"},
        {"screenshot", "screenshot takes FILE"},
        {"screenshot /nonexistent-topple-dir/x.png",
         "screenshot: could not write '/nonexistent-topple-dir/x.png'"},
        {"bogus 1 2", "unknown command 'bogus'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The comment line in front puts the tested line second, which shows that comments count
        // in the reported line number.
        Ran r = runLines(std::string("# first\n") + c.line + "\nquit\n");
        EXPECT_EQ(r.code, 2);
        // The newline belongs to the match, so the message must end there with nothing added.
        EXPECT_NE(r.err.find(std::string("topple: script line 2: ") + c.message + "\n"), std::string::npos)
            << r.err;
    }
}

TEST(RunnerScript, QuitEndsTheRunBeforeLaterLines) {
    if (!haveBinary()) GTEST_SKIP() << "no game binary";
    // "bogus" would end the run with code 2 if it were read.
    Ran r = runLines("quit\nbogus\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// The store is flushed on every way out, and a last flush that fails is not a success.
TEST(RunnerScript, EveryExitSavesAndAFailedSaveIsNotASuccess) {
    if (!haveBinary()) GTEST_SKIP() << "no game binary";
    // In the main scene, a login answer writes "LogInLeader" and waits for a flush.
    const std::string loggedIn = "frames 300\nclick ContinueBtn\nframes 20\nhost LeaderBoard IsLogIn Ann\n";
    // A directory under the name settings.json.tmp keeps a file of that name from being written,
    // which is how these rows make the save fail.
    auto blockSaving = [](const fs::path& data) { fs::create_directories(data / "settings.json.tmp"); };
    struct Case {
        const char* what;
        std::string end;
        bool blocked;
        int code;
        bool saved;
    };
    // When both go wrong, the bad line's code 2 wins over the failed save's 1. A bad line alone
    // still leaves the login saved.
    const Case cases[] = {
        {"quit", "quit\n", false, 0, true},
        {"end of the script", "", false, 0, true},
        {"a bad line", "frames 5 junk\n", false, 2, true},
        {"quit, saving fails", "quit\n", true, 1, false},
        {"a bad line, saving fails", "bogus\n", true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool saved = false;
        Ran r = runLines(
            loggedIn + c.end, [&](const fs::path& data) { if (c.blocked) blockSaving(data); },
            [&](const fs::path& data) {
                std::ifstream f(data / "settings.json");
                std::string text((std::istreambuf_iterator<char>(f)), {});
                // Matches the exact text, with one space after the colon, so a change in how the
                // file is formatted would break this check. A missing file reads as empty and
                // counts as not saved.
                saved = text.find("\"LogInLeader\": 1") != std::string::npos;
            });
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(saved, c.saved) << r.err;
        // The message must appear in the blocked rows and in no other.
        EXPECT_EQ(r.err.find("the settings could not be saved") != std::string::npos, c.blocked) << r.err;
    }
}
