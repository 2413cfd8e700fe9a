// The debug log's file sink: each run starts a fresh file and keeps the last two beside it; a file
// that grows too big is rotated the same way; notices reach the log like any line.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"

namespace eng {
void writeLogFile(const std::string& line);  // the file sink alone: the kept lines are the game thread's
}

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `child` in a forked process (which ends with status 4 should `child` return) and returns
// the child's wait status, or -1 when it could not be started or waited for.
int statusOfChild(const std::function<void()>& child) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        child();
        ::_exit(4);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? status : -1;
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
    eng::waitForLogFile();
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
    eng::waitForLogFile();
    EXPECT_EQ(slurp(dir / "topple.log.1"), "0123456789\n");
    EXPECT_EQ(slurp(file), "abcdefghij\na notice\n");
}

TEST_F(LogFileTest, AFolderThatIsNotThereIsRefusedAndLoggingGoesOn) {
    EXPECT_FALSE(eng::setLogFile(dir / "missing" / "topple.log"));
    eng::log("still logged");
    EXPECT_EQ(eng::logLines().back(), "still logged");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(LogFileTest, LinesFromSeveralThreadsArriveWholeAndInEachThreadsOrder) {
    const fs::path file = dir / "topple.log";
    ASSERT_TRUE(eng::setLogFile(file));
    constexpr int kThreads = 4, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                eng::writeLogFile("thread " + std::to_string(t) + " line " + std::to_string(i) + " end");
        });
    for (auto& th : threads) th.join();
    eng::waitForLogFile();  // without it the writer may still be behind
    std::vector<int> next(kThreads, 0);
    for (const std::string& l : linesOf(slurp(file))) {
        int t = -1, i = -1;
        char end[4] = {};
        ASSERT_EQ(std::sscanf(l.c_str(), "thread %d line %d %3s", &t, &i, end), 3) << l;
        ASSERT_STREQ(end, "end") << l;
        ASSERT_TRUE(t >= 0 && t < kThreads) << l;
        ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
        ++next[t];
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "thread " << t;
}

TEST_F(LogFileTest, ABacklogIsRotatedWhereEachLineWouldPassTheLimit) {
    const fs::path file = dir / "topple.log";
    ASSERT_TRUE(eng::setLogFile(file, 25));
    eng::holdLogFileWriter(true);  // the writer meets all five lines at once
    for (const char* l : {"line 1 ...", "line 2 ...", "line 3 ...", "line 4 ...", "line 5 ..."}) eng::log(l);
    eng::holdLogFileWriter(false);
    eng::waitForLogFile();
    EXPECT_EQ(slurp(dir / "topple.log.2"), "line 1 ...\nline 2 ...\n");
    EXPECT_EQ(slurp(dir / "topple.log.1"), "line 3 ...\nline 4 ...\n");
    EXPECT_EQ(slurp(file), "line 5 ...\n");
}

TEST_F(LogFileTest, WhenTheWriterFallsFarBehindLinesAreDroppedAndCounted) {
    const fs::path file = dir / "topple.log";
    ASSERT_TRUE(eng::setLogFile(file, 100u << 20));
    eng::holdLogFileWriter(true);
    const std::string filler(1000, 'x');
    constexpr int kLines = 400;  // 400 kB: more than the writer's buffer holds
    for (int i = 0; i < kLines; ++i) eng::log(std::to_string(i) + " " + filler);
    eng::holdLogFileWriter(false);
    eng::waitForLogFile();
    eng::log("after");
    eng::waitForLogFile();
    auto lines = linesOf(slurp(file));
    ASSERT_GE(lines.size(), 3u);
    std::size_t kept = lines.size() - 2;
    for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(lines[i], std::to_string(i) + " " + filler);
    EXPECT_GT(kept, 100u);
    EXPECT_LT(kept, std::size_t(kLines));
    EXPECT_EQ(lines[kept], "(" + std::to_string(kLines - kept) + " lines not written here: the log file fell behind)");
    EXPECT_EQ(lines.back(), "after");
}

// A child logs, then dies of a fatal signal before its writer has written a line (held) or while
// it writes (not held): the file has every line, once, and the signal still ends the child.
TEST_F(LogFileTest, ACrashKeepsEveryLineLoggedBeforeIt) {
    enum How { Fault, Abort, RaiseSegv, RaiseBus, RaiseFpe, RaiseIll };
    struct Case {
        How how;
        int sig;
    } cases[] = {{Fault, SIGSEGV}, {Abort, SIGABRT}, {RaiseSegv, SIGSEGV},
                 {RaiseBus, SIGBUS}, {RaiseFpe, SIGFPE}, {RaiseIll, SIGILL}};
    const fs::path file = dir / "crash.log";
    for (const Case& c : cases)
        for (bool held : {true, false}) {
            SCOPED_TRACE("signal " + std::to_string(c.sig) + (held ? " held" : " writing"));
            fs::remove(file);
            const int status = statusOfChild([&] {
                if (!eng::setLogFile(file)) ::_exit(3);
                if (held) eng::holdLogFileWriter(true);
                for (int i = 0; i < 300; ++i) eng::log("before the crash " + std::to_string(i));
                switch (c.how) {
                    case Fault: {
                        // A real fault from the processor, not a signal sent.
                        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                        *static_cast<volatile char*>(page) = 1;
                        break;
                    }
                    case Abort: std::abort();
                    case RaiseSegv: ::raise(SIGSEGV); break;
                    case RaiseBus: ::raise(SIGBUS); break;
                    case RaiseFpe: ::raise(SIGFPE); break;
                    case RaiseIll: ::raise(SIGILL); break;
                }
            });  // status 4: the signal did not end it
            ASSERT_NE(status, -1);
#if defined(__SANITIZE_ADDRESS__)
            // The sanitizer's own handler (chained) reports a fault and exits.
            EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0 &&
                                                WEXITSTATUS(status) != 3 && WEXITSTATUS(status) != 4));
#else
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            EXPECT_EQ(WTERMSIG(status), c.sig);
#endif
            auto lines = linesOf(slurp(file));
            ASSERT_EQ(lines.size(), 300u);
            for (int i = 0; i < 300; ++i) ASSERT_EQ(lines[i], "before the crash " + std::to_string(i));
        }
}

// A handler installed before the file is opened still runs after ours has written the lines.
TEST_F(LogFileTest, ACrashHandlerAlreadyThereIsChained) {
    const fs::path file = dir / "crash.log";
    const int status = statusOfChild([&] {
        struct sigaction sa {};
        sa.sa_handler = [](int) { ::_exit(42); };
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGABRT, &sa, nullptr);
        if (!eng::setLogFile(file)) ::_exit(3);
        eng::holdLogFileWriter(true);
        eng::log("the last words");
        std::abort();
    });
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42) << "the earlier handler did not run";
    EXPECT_EQ(slurp(file), "the last words\n");
}

TEST_F(LogFileTest, AProcessThatExitsWritesEveryLineFirst) {
    const fs::path file = dir / "exit.log";
    const int status = statusOfChild([&] {
        if (!eng::setLogFile(file)) ::_exit(3);
        for (int i = 0; i < 2000; ++i) eng::log("line " + std::to_string(i));
        std::exit(0);
    });
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    auto lines = linesOf(slurp(file));
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.back(), "line 1999");
}

TEST_F(LogFileTest, ClosingTheFileWritesWhatWasLoggedFirst) {
    const fs::path file = dir / "topple.log";
    ASSERT_TRUE(eng::setLogFile(file));
    for (int i = 0; i < 1000; ++i) eng::log("line " + std::to_string(i));
    eng::setLogFile({});
    auto lines = linesOf(slurp(file));
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.back(), "line 999");
}

}  // namespace
