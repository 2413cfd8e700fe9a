#pragma once
// The debug log: free-text lines to a buffer that tests and dumps read, and to two sinks: stderr
// (on by default; the game turns it on only for --verbose) and a log file in the data folder.
//
// The buffer is a ring of the most recent lines (at most logKeepLines lines, logKeepBytes bytes,
// each line kept to at most logKeepLineBytes), so a process that logs without end keeps a flat
// memory. A line that repeats the one before it is kept logKeepRepeats times in a row; further
// copies are counted, not kept: the count appears as one line "(last line repeated N more
// times)" when another line arrives or the buffer is read.
// Lines are numbered from the start of the process; a cursor is such a number.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// How much of the log the buffer keeps.
inline constexpr std::size_t logKeepLines = 2000;
inline constexpr std::size_t logKeepBytes = 512 * 1024;
inline constexpr std::size_t logKeepLineBytes = 4096;
inline constexpr std::size_t logKeepRepeats = 10;

/// Writes one line to the debug log.
void log(std::string line);
/// The lines still kept, oldest first.
std::vector<std::string> logLines();
/// Number of lines written to the buffer so far in this process (the cursor after the last one).
std::size_t logCount();
/// Lines written since `cursor`, which is advanced past them. When some of them are no longer
/// kept, the first line returned says how many were lost.
std::vector<std::string> logSince(std::size_t& cursor);
/// Silences the copy to stderr (tests and benchmarks).
void setLogEcho(bool echo);
/// Forgets the kept lines (cursors stay valid).
void clearLog();

/// Writes one line to the log and to stderr even when the echo is off: for the few things a player
/// starting the game from a terminal should see (no sound card, ...).
void notice(std::string line);

/// Also appends every line to `file` from now on (its folder must exist). The file of the previous
/// run becomes `file`.1, that one `file`.2 (older ones go), and a file that grows past
/// `maxBytes` is rotated the same way. An empty path closes the file. False when it cannot be opened.
bool setLogFile(const std::filesystem::path& file, std::size_t maxBytes = 1u << 20);
/// The file is written by a thread of its own, so logging never waits for the disk: this returns
/// once every line logged before the call is in the file (a quit, a dump, the app going to the
/// background). Lines logged while the writer is far behind (its buffer of 256 KiB is full) are
/// not waited for but dropped, and the file says how many. A fatal signal writes what is still
/// buffered before the process ends. Lines longer than 64 KiB are clipped in the file.
void waitForLogFile();
/// Holds the file's writer (true) until released (false) or waited for: for tests of a writer
/// that falls behind.
void holdLogFileWriter(bool hold);
/// Text from outside (a host, a file) for a log line: as it is when short, else its first
/// `keep` bytes (cut on a character boundary), "..." and its length in bytes.
std::string clipForLog(std::string_view text, std::size_t keep = 80);

/// Lets at most `burst` lines through per `seconds` of steady time and counts the others; the
/// next line let through ends with how many were held back. For messages a flood can repeat.
class LogLimiter {
public:
    LogLimiter(int burst, double seconds) : burst_(burst), seconds_(seconds) {}
    /// Logs `line` unless this window's lines are spent.
    void log(std::string line);
    /// The same at the time `now` (seconds; for tests).
    void log(std::string line, double now);
    /// Logs make() unless this window's lines are spent; the line is only made when it is logged.
    template <class Make>
    void logMade(Make make) {
        if (admit(now())) emit(make());
    }
    /// Lines held back so far and not yet reported.
    std::uint64_t heldBack() const { return held_; }

private:
    static double now();
    bool admit(double now);
    void emit(std::string line);
    int burst_;
    double seconds_;
    double windowStart_ = -1e300;
    int inWindow_ = 0;
    std::uint64_t held_ = 0;
};

}  // namespace eng
