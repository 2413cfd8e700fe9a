// The headless runner's dump stays one valid JSON line whatever bytes reach the debug log.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Feeds the game host callbacks whose bytes are not valid UTF-8 and parses all it prints as a
// single JSON value. runScript writes the script to a temporary folder, collects standard output
// through a pipe and returns it with the raw wait status, which the test decodes.
struct RunResult {
    int status = -1;
    std::string out;
};

RunResult runScript(const std::string& script) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("topple-dump-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "script.txt";
    // Binary mode, so the odd bytes reach the file unchanged.
    std::ofstream(file, std::ios::binary) << script;
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + std::string(TOPPLE_BINARY_DIR) +
                            "/topple' --headless --data-dir '" + (dir / "data").string() + "' --script '" +
                            file.string() + "' 2>/dev/null";
    RunResult r;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        // pclose gives a wait status, to be read with WIFEXITED; it stays -1 when popen fails.
        r.status = ::pclose(p);
    }
    fs::remove_all(dir);
    return r;
}

}  // namespace

// A host process may send any bytes; the log line naming a dropped callback carries them.
TEST(RunnerDump, BytesThatAreNotUtf8ReachingTheLogDoNotEndTheRun) {
    if (!std::filesystem::exists(std::string(TOPPLE_BINARY_DIR) + "/topple")) GTEST_SKIP() << "no game binary";
    // The bytes ff and fe never occur in UTF-8; c3 opens a two-byte sequence that the "t" after it
    // cannot finish.
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"object name", "host \xff\xfe Method text"},
        {"method name", "host Nobody Me\xc3thod text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = runScript(c.line + "\ndump\nquit\n");
        ASSERT_TRUE(WIFEXITED(r.status)) << "the run ended by a signal";
        EXPECT_EQ(WEXITSTATUS(r.status), 0);
        nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "one JSON line expected, got: " << r.out.substr(0, 200);
        // Shows that the callback did reach the log, so the dump did not parse merely for lack of
        // the bytes.
        bool named = false;
        for (const auto& l : j["log"])
            if (l.get<std::string>().starts_with("Host callback ")) named = true;
        EXPECT_TRUE(named);
    }
}
