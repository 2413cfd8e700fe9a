#include "engine/Log.h"

#include <cstdio>

#ifdef __ANDROID__
#include <android/log.h>  // Android gives a process no stderr to read: lines go to logcat
#endif

namespace eng {
namespace {
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
bool g_echo = true;
}  // namespace

void log(std::string line) {
#ifdef __ANDROID__
    if (g_echo) __android_log_write(ANDROID_LOG_INFO, "Topple", line.c_str());
#else
    if (g_echo) std::fprintf(stderr, "%s\n", line.c_str());
#endif
    lines().push_back(std::move(line));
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
