// The debug log's file sink: each run starts a fresh file and keeps the last two beside it; a file
// that grows too big is rotated the same way; notices reach the log like any line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("topple-logfile-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        eng::setLogEcho(false);
    }
    void TearDown() override {
        eng::setLogFile({});
        eng::setLogEcho(true);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(LogFileTest, EachRunStartsAFreshFileAndKeepsTheTwoBefore) {
    const fs::path file = dir / "topple.log";
    for (const char* run : {"run 1", "run 2", "run 3", "run 4"}) {
        ASSERT_TRUE(eng::setLogFile(file));
        eng::log(run);
    }
    EXPECT_EQ(slurp(file), "run 4\n");
    EXPECT_EQ(slurp(dir / "topple.log.1"), "run 3\n");
    EXPECT_EQ(slurp(dir / "topple.log.2"), "run 2\n");
    EXPECT_FALSE(fs::exists(dir / "topple.log.3"));
}

TEST_F(LogFileTest, AFileThatGrowsPastItsLimitIsRotated) {
    const fs::path file = dir / "topple.log";
    ASSERT_TRUE(eng::setLogFile(file, 20));
    eng::log("0123456789");  // 11 bytes
    eng::log("abcdefghij");  // 22 > 20: rotated first
    eng::notice("a notice");
    EXPECT_EQ(slurp(dir / "topple.log.1"), "0123456789\n");
    EXPECT_EQ(slurp(file), "abcdefghij\na notice\n");
}

TEST_F(LogFileTest, AFolderThatIsNotThereIsRefusedAndLoggingGoesOn) {
    EXPECT_FALSE(eng::setLogFile(dir / "missing" / "topple.log"));
    eng::log("still logged");
    EXPECT_EQ(eng::logLines().back(), "still logged");
}

}  // namespace
