// The level verifier's quick form: the first levels, two seeds, one aspect. It plays each
// layout through the slingshot and must find wins, report the table and the figures, and exit 0.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace {

// Runs the topple-levels binary as a child process and judges it by its exit status and printed
// text. Each test skips itself when the binary is absent, hands an argument string to runVerifier
// and searches the returned output. A status of -1 means that the process could not be started or
// did not exit normally.
struct Result {
    int status = -1;
    std::string out;
};

Result runVerifier(const std::string& args) {
    Result r;
    const std::string exe = std::string(TOPPLE_BINARY_DIR) + "/topple-levels";
    // The dummy SDL drivers remove the need for a display or sound device. args goes to the shell
    // unquoted so that it splits into words, and 2>&1 puts error messages into the captured text.
    std::FILE* p = ::popen(("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + exe + "' " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), int(buf.size()), p)) r.out += buf.data();
    int st = ::pclose(p);
    // pclose returns a wait status, not the exit code: on Linux, exit code 2 arrives as 512 and
    // has to be unpacked.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool exists() { return std::filesystem::exists(std::string(TOPPLE_BINARY_DIR) + "/topple-levels"); }

TEST(VerifyQuick, FirstLevelsAreWonOnTwoSeeds) {
    if (!exists()) GTEST_SKIP() << "no topple-levels binary";
    const std::string table = (std::filesystem::temp_directory_path() / "topple-levels-quick.md").string();
    Result r = runVerifier("verify --levels 1-3 --seeds 2 --aspects 16:9 --jobs 4 --markdown '" + table + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    // The leading newline ties each row to the start of a line, so level 1 cannot match the end of
    // 11.
    for (const char* row : {"\n1     16:9        2   100%", "\n2     16:9        2   100%", "\n3     16:9        2   100%"})
        EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
    // Only the violation count is pinned to a value; for the other figures the name is enough.
    for (const char* figure : {"FIGURE verify_levels_per_s ", "FIGURE sim_speed_x_realtime ",
                               "FIGURE hud_clearance_violations 0 layouts", "FIGURE human_levels_hopeless "})
        EXPECT_NE(r.out.find(figure), std::string::npos) << figure << "\n" << r.out;
    EXPECT_NE(r.out.find("curve: not judged"), std::string::npos) << "two seeds are too few to judge\n" << r.out;
    // The human hand's table, one row per level.
    std::FILE* f = std::fopen(table.c_str(), "r");
    ASSERT_TRUE(f) << table;
    std::string md;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), int(buf.size()), f)) md += buf.data();
    std::fclose(f);
    std::filesystem::remove(table);
    for (const char* row : {"\n| 1 | One plank | ", "\n| 2 | ", "\n| 3 | "}) EXPECT_NE(md.find(row), std::string::npos) << row << "\n" << md;
}

// Every level laid out on every aspect keeps its pieces on the screen and clear of the HUD.
TEST(VerifyQuick, EveryLayoutIsClearOfTheHud) {
    if (!exists()) GTEST_SKIP() << "no topple-levels binary";
    Result r = runVerifier("verify --layout-only --seeds 1 --jobs 4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("FIGURE hud_clearance_violations 0 layouts"), std::string::npos) << r.out;
}

TEST(VerifyQuick, SameSeedSameResult) {
    if (!exists()) GTEST_SKIP() << "no topple-levels binary";
    Result a = runVerifier("verify --levels 3 --seeds 1 --aspects 4:3 --jobs 3 --verbose");
    Result b = runVerifier("verify --levels 3 --seeds 1 --aspects 4:3 --jobs 1 --verbose");
    auto firstLine = [](const std::string& s) {
        auto at = s.find("  level 3 seed 1");
        // With no newline after the match, the count becomes npos - at, which substr cuts to the
        // end of the text.
        return at == std::string::npos ? std::string() : s.substr(at, s.find('\n', at) - at);
    };
    // Two missing lines would compare equal as empty strings, so this check has to accompany the
    // next one.
    EXPECT_FALSE(firstLine(a.out).empty()) << a.out;
    EXPECT_EQ(firstLine(a.out), firstLine(b.out)) << "the drags found do not depend on the number of jobs";
}

TEST(VerifyQuick, BadArgumentsAreRefused) {
    if (!exists()) GTEST_SKIP() << "no topple-levels binary";
    for (const char* args : {"", "check", "verify --levels 0-3", "verify --levels 5-2", "verify --seeds x",
                             "verify --aspects 16-9", "verify --jobs 0", "verify --hands -1", "verify --markdown",
                             "verify --frobnicate"}) {
        Result r = runVerifier(args);
        // Status 2 tells a refusal from a run that could not start (-1) or a shell that found no
        // binary (127).
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("usage: topple-levels verify"), std::string::npos) << args;
    }
}

}  // namespace
