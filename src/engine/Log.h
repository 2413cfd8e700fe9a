#pragma once
// The debug log: free-text lines to a buffer that tests and dumps read, and to two sinks: stderr
// (on by default; the game turns it on only for --verbose) and a log file in the data folder.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace eng {

/// Writes one line to the debug log.
void log(std::string line);
/// Every line written so far in this process.
const std::vector<std::string>& logLines();
/// Lines written since `cursor`, which is advanced past them.
std::vector<std::string> logSince(std::size_t& cursor);
/// Silences the copy to stderr (tests and benchmarks).
void setLogEcho(bool echo);
void clearLog();

/// Writes one line to the log and to stderr even when the echo is off: for the few things a player
/// starting the game from a terminal should see (no sound card, ...).
void notice(std::string line);

/// Also appends every line to `file` from now on (its folder must exist). The file of the previous
/// run becomes `file`.1, that one `file`.2 (older ones go), and a file that grows past
/// `maxBytes` is rotated the same way. An empty path closes the file. False when it cannot be opened.
bool setLogFile(const std::filesystem::path& file, std::size_t maxBytes = 1u << 20);

}  // namespace eng
