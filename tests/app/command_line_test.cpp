// The command lines of topple and topple-levels: help and version on stdout with exit 0, every
// wrong flag or value refused on stderr with exit 2 and the usage, and the flags that change a
// run (--verbose, the log file) doing what they say.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// The outcome of one run. The code stays -1 unless a normal exit was reported, so it can match
// neither 0 nor 2.
struct Ran {
    int code = -1;
    std::string out, err;
};

// Reads the whole file byte for byte; one that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test an empty working folder with a data folder inside. The process id in its name
// keeps test processes running side by side apart, and SetUp() clears whatever an earlier run with
// the same id left.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("topple-cli-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `program args` with `input` on stdin.
    Ran run(const std::string& program, const std::string& args, const std::string& input = "") {
        // The temporary stream closes at the end of this statement, so the input is on disk before
        // the shell opens it. Without input the file is empty and the program meets end of file
        // instead of waiting on a terminal.
        std::ofstream(dir / "in.txt", std::ios::binary) << input;
        // Running from the test folder makes relative names such as data and missing.txt resolve
        // there. The arguments are not quoted, so the shell splits them: "--seed x" arrives as
        // two. The dummy SDL drivers avoid the need for a display or sound device.
        const std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                std::string(TOPPLE_BINARY_DIR) + "/" + program + "' " + args + " <in.txt >out.txt 2>err.txt";
        Ran r;
        int status = std::system(cmd.c_str());
        if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
        r.out = slurp(dir / "out.txt");
        r.err = slurp(dir / "err.txt");
        return r;
    }

    fs::path dir;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CommandLine, HelpAndVersionGoToStdoutAndSucceed) {
    const struct {
        const char* program;
        const char* args;
        const char* shows;
    } cases[] = {
        {"topple", "--help", "--fullscreen"},
        {"topple", "-h", "--window WxH"},
        {"topple", "--version", "topple 0."},
        {"topple-levels", "--help", "verify"},
        {"topple-levels", "verify --help", "--aspects"},
        {"topple-levels", "--version", "topple-levels 0."},
    };
    // The version cases match only up to "0.", so a new minor number does not break them.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        Ran r = run(c.program, c.args);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(has(r.out, c.shows)) << r.out;
        EXPECT_EQ(r.err, "");
    }
    Ran help = run("topple", "--help");
    for (const char* flag : {"--headless", "--seed", "--screen", "--data-dir", "--host-cmd", "--script", "--realtime",
                             "--art-cache", "--verbose", "--fullscreen", "--window", "--version"})
        EXPECT_TRUE(has(help.out, flag)) << flag;
}

// Several values sit just past a limit: 4294967296 is one above the largest seed, and a width of
// 15 is refused where the next test accepts 16.
TEST_F(CommandLine, WrongFlagsAndValuesAreRefusedWithTheReasonAndTheUsage) {
    const struct {
        const char* args;
        const char* why;
    } cases[] = {
        {"--frobnicate", "The following argument was not expected: --frobnicate"},
        {"extra", "The following argument was not expected: extra"},
        {"--seed", "--seed needs a value"},
        {"--seed x", "--seed takes a whole number from 0 to 4294967295"},
        {"--seed -1", "--seed takes a whole number from 0 to 4294967295"},
        {"--seed 4294967296", "--seed takes a whole number from 0 to 4294967295"},
        {"--seed 1.5", "--seed takes a whole number from 0 to 4294967295"},
        {"--screen 1920", "--screen takes WIDTHxHEIGHT in pixels"},
        {"--screen 15x1080", "--screen takes WIDTHxHEIGHT in pixels"},
        {"--screen 1920x16385", "--screen takes WIDTHxHEIGHT in pixels"},
        {"--screen 1920x", "--screen takes WIDTHxHEIGHT in pixels"},
        {"--window 319x600", "--window takes WIDTHxHEIGHT in points"},
        {"--window big", "--window takes WIDTHxHEIGHT in points"},
        {"--data-dir", "--data-dir needs a value"},
        {"--headless --fullscreen", "--fullscreen and --window are for the window"},
        {"--headless --window 800x600", "--fullscreen and --window are for the window"},
        {"--headless --script missing.txt", "cannot open script 'missing.txt'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = run("topple", c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(has(r.err, std::string("topple: ") + c.why)) << r.err;
        // A refusal must leave stdout empty, so that a caller reading the output never takes an
        // error for a result.
        EXPECT_EQ(r.out, "");
    }
    Ran r = run("topple", "--seed x");
    EXPECT_TRUE(has(r.err, "usage: topple [--headless]")) << r.err;
}

// Covers both ends of the seed range, the 16x16 screen and the --flag=value spelling; each run
// gets the same short script on stdin.
TEST_F(CommandLine, GoodValuesRunHeadless) {
    for (const char* args : {"--headless --seed 0", "--headless --seed 4294967295 --screen 16x16",
                             "--headless --screen=1280x720 --data-dir data --script -", "--headless --verbose",
                             "--headless --realtime"}) {
        SCOPED_TRACE(args);
        Ran r = run("topple", args, "frames 2\nquit\n");
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

TEST_F(CommandLine, TheDebugLogGoesToTheTerminalOnlyWithVerboseAndAlwaysToTheLogFile) {
    Ran quiet = run("topple", "--headless --data-dir data", "frames 2\nquit\n");
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(has(slurp(dir / "data" / "topple.log"), "Content: ")) << "the log file has the debug lines";

    // This run shares the data folder with the quiet one on purpose: only because that run left a
    // topple.log can topple.log.1 appear, so the order of the two matters.
    Ran loud = run("topple", "--headless --verbose --data-dir data", "frames 2\nquit\n");
    ASSERT_EQ(loud.code, 0) << loud.err;
    EXPECT_TRUE(has(loud.err, "Content: ")) << loud.err;
    EXPECT_TRUE(fs::exists(dir / "data" / "topple.log.1")) << "the previous run's log is kept";
}

}  // namespace
