#pragma once
// The debug log: free-text lines to stderr and to a buffer that tests and dumps read.

#include <cstddef>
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

}  // namespace eng
