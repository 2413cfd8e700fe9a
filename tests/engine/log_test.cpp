// The debug log's buffer: a ring with flat memory, repeated lines counted, cursors that survive
// lost lines, clipped outside text, and the limiter for messages a flood repeats.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/Format.h"
#include "engine/Log.h"

using namespace eng;

namespace {

// Sums the text of the kept lines, the figure to hold against logKeepBytes; whatever the buffer
// spends on its own bookkeeping is not in it.
std::size_t keptBytes() {
    std::size_t n = 0;
    for (const std::string& l : logLines()) n += l.size();
    return n;
}

TEST(DebugLog, AProcessThatLogsWithoutEndKeepsAFlatBuffer) {
    setLogEcho(false);
    // The cursor is the running number of lines logged so far, so what earlier tests logged does
    // not show up in later reads through it.
    std::size_t cursor = logCount();
    // The number makes each line differ from the one before, so repeat counting does not fold
    // them. Every seventh line is about 20000 bytes, which puts the line limit and the byte limit
    // under load in the same run.
    for (int i = 0; i < 100000; ++i) log("line " + formatInt(i) + std::string(i % 7 == 0 ? 20000 : 50, 'x'));
    EXPECT_LE(logLines().size(), logKeepLines);
    EXPECT_LE(keptBytes(), logKeepBytes);
    for (const std::string& l : logLines()) EXPECT_LE(l.size(), logKeepLineBytes);
    EXPECT_EQ(logCount() - cursor, 100000u) << "lines are numbered though not all are kept";

    // A reader that fell behind hears how many lines it missed, then gets the ones kept.
    std::vector<std::string> got = logSince(cursor);
    // The checks below take got[0] and got.back(), which an empty vector does not have, so this
    // one must stop the test.
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got[0].find("earlier lines no longer kept"), std::string::npos) << got[0];
    // Eleven characters are "line " (5), the digits 99999 (5) and the first filler x. The newest
    // line must survive when old ones are dropped.
    EXPECT_EQ(got.back().substr(0, 11), "line 99999x");
    // logSince moved the cursor to the end during the read above, so a second read has nothing to
    // give and the missed-lines notice is not repeated.
    EXPECT_TRUE(logSince(cursor).empty());
}

TEST(DebugLog, LinesFromSeveralThreadsAreAllKeptWholeAndInTheirOrder) {
    setLogEcho(false);
    // logLines() returns what is kept from any test, and the sscanf check below would stop at the
    // first foreign line.
    clearLog();
    constexpr int kThreads = 4, kLines = 400;  // within what the buffer keeps
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) log("thread " + formatInt(t) + " line " + formatInt(i));
        });
    // Joining first means the writers are finished before the buffer is read and counted.
    for (std::thread& th : threads) th.join();
    // next[t] is the line number expected next from thread t. Threads may interleave freely; what
    // is checked is the order within one thread.
    std::vector<int> next(kThreads, 0);
    std::size_t seen = 0;
    for (const std::string& l : logLines()) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(l.c_str(), "thread %d line %d", &t, &i), 2) << l;
        // t indexes next below, so a bad number has to end the test here.
        ASSERT_TRUE(t >= 0 && t < kThreads) << l;
        EXPECT_EQ(i, next[std::size_t(t)]++) << l;
        ++seen;
    }
    // 4 * 400 = 1600 lines. The order check alone would miss lines lost from the end of a thread's
    // run.
    EXPECT_EQ(seen, std::size_t(kThreads * kLines));
}

TEST(DebugLog, ARepeatedLineIsCountedNotKept) {
    setLogEcho(false);
    std::size_t cursor = logCount();
    log("before");
    for (int i = 0; i < 100000; ++i) log("Host sent a line that is not a callback: y");
    log("after");
    std::vector<std::string> want = {"before"};
    for (std::size_t i = 0; i < logKeepRepeats; ++i) want.push_back("Host sent a line that is not a callback: y");
    // The first logKeepRepeats copies are kept as they are, and the rest of the run becomes this
    // one line. It comes before "after" because a different line ends the run.
    want.push_back("(last line repeated " + formatInt(100000 - long(logKeepRepeats)) + " more times)");
    want.push_back("after");
    EXPECT_EQ(logSince(cursor), want);

    // A count still open is reported when the log is read, and counting starts again after.
    for (int i = 0; i < 20; ++i) log("again");
    std::vector<std::string> got = logSince(cursor);
    // Twenty equal lines with no other line following: the read itself has to add the count line,
    // hence one more than the kept repeats.
    ASSERT_EQ(got.size(), logKeepRepeats + 1);
    EXPECT_EQ(got.back(), "(last line repeated " + formatInt(20 - long(logKeepRepeats)) + " more times)");
    // The read closed the run, so the same text counts as a new line and comes back plain instead
    // of adding to the old count.
    log("again");
    EXPECT_EQ(logSince(cursor), std::vector<std::string>{"again"});
}

TEST(DebugLog, OutsideTextIsClippedWithItsLength) {
    struct Case {
        std::string text;
        std::string logged;
    };
    // The two-byte letter takes bytes 79 and 80, so a cut at 80 bytes would split it and the clip
    // must step back to 79. The length told is that of the whole text: 79 + 2 + 100 = 181 bytes.
    const std::string utf8 = std::string(79, 'a') + "\xC5\xA1" + std::string(100, 'b');
    const Case cases[] = {
        {"short", "short"},
        {std::string(96, 'a'), std::string(96, 'a')},  // a little over is not worth cutting
        {std::string(100000, 'n'), std::string(80, 'n') + "... (100000 bytes)"},
        {utf8, std::string(79, 'a') + "... (181 bytes)"},  // never inside a letter
    };
    for (const Case& c : cases) EXPECT_EQ(clipForLog(c.text), c.logged);
}

TEST(DebugLog, TheLimiterLetsAFewLinesThroughAndCountsTheRest) {
    setLogEcho(false);
    // Three lines may pass per 1.0 of the time given to log(). The caller supplies that time, so
    // the test needs no clock and no waiting.
    LogLimiter limiter(3, 1.0);
    std::size_t cursor = logCount();
    // The times run from 10.0 to just under 10.1, all inside one interval: three lines pass and
    // 997 are held back.
    for (int i = 0; i < 1000; ++i) limiter.log("dropped " + formatInt(i), 10.0 + i * 0.0001);
    EXPECT_EQ(logSince(cursor), (std::vector<std::string>{"dropped 0", "dropped 1", "dropped 2"}));
    EXPECT_EQ(limiter.heldBack(), 997u);
    // 11.5 is more than 1.0 after the first line, so the limiter lets a line through again and
    // hangs the held-back count on it.
    limiter.log("dropped late", 11.5);
    EXPECT_EQ(logSince(cursor), std::vector<std::string>{"dropped late (and 997 more like it held back)"});
    // Once told, the count starts from zero, so the same 997 are not reported twice.
    EXPECT_EQ(limiter.heldBack(), 0u);
}

}  // namespace
