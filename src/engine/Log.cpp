#include "engine/Log.h"

#include <cstdio>

namespace eng {
namespace {
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
bool g_echo = true;
}  // namespace

void writeLogFile(const std::string& line);  // LogFile.cpp

void log(std::string line) {
    if (g_echo) std::fprintf(stderr, "%s\n", line.c_str());
    writeLogFile(line);
    lines().push_back(std::move(line));
}

void notice(std::string line) {
    if (!g_echo) std::fprintf(stderr, "%s\n", line.c_str());
    log(std::move(line));
}

const std::vector<std::string>& logLines() { return lines(); }

std::vector<std::string> logSince(std::size_t& cursor) {
    auto& l = lines();
    if (cursor > l.size()) cursor = l.size();
    std::vector<std::string> out(l.begin() + static_cast<std::ptrdiff_t>(cursor), l.end());
    cursor = l.size();
    return out;
}

void setLogEcho(bool echo) { g_echo = echo; }
void clearLog() { lines().clear(); }

}  // namespace eng
