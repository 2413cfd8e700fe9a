/*
 * Passes each line, under one mutex, to the echo, the log file and an in-memory ring, so all three
 * see lines in the same order. Only the ring folds repeats into a count, and its readers first
 * write out a pending count, so even reading can add a line. Line numbers keep growing as old
 * lines fall out, which lets a cursor tell how much it missed. LogLimiter stands in front of log()
 * for messages that may flood, and takes no lock for its own counters.
 */
#include "engine/Log.h"
#include "engine/FrameProbe.h"

#include <chrono>
#include <cstdio>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/Format.h"

#ifdef __ANDROID__
#include <android/log.h>  // Android gives a process no stderr to read: lines go to logcat
#endif

namespace eng {
namespace {

// The methods take no lock: callers hold ringMutex() throughout.
struct Ring {
    std::deque<std::string> lines;
    std::size_t bytes = 0;
    std::size_t first = 0;  // number of the oldest kept line
    std::uint64_t inARow = 0;   // copies of the last line kept in a row
    std::uint64_t repeats = 0;  // further copies counted, not yet reported

    std::size_t count() const { return first + lines.size(); }

    void push(std::string line) {
        // The 64 bytes held back leave room for the clip's tail, so the result still fits
        // logKeepLineBytes.
        if (line.size() > logKeepLineBytes) line = clipForLog(line, logKeepLineBytes - 64);
        bytes += line.size();
        lines.push_back(std::move(line));
        while (lines.size() > logKeepLines || (bytes > logKeepBytes && lines.size() > 1)) {
            bytes -= lines.front().size();
            lines.pop_front();
            ++first;
        }
    }

    void reportRepeats() {
        if (repeats == 0) return;
        std::uint64_t n = repeats;
        repeats = 0;
        push("(last line repeated " + formatInt(static_cast<long long>(n)) + (n == 1 ? " more time)" : " more times)"));
        inARow = 0;
    }

    void add(std::string line) {
        // Compared with what was kept, so an over-long line repeats as its clipped self.
        bool same = !lines.empty() && (lines.back() == line || (line.size() > logKeepLineBytes &&
                                                                lines.back() == clipForLog(line, logKeepLineBytes - 64)));
        // With logKeepRepeats at 10, 15 equal lines leave 10 kept and repeats at 5; the next
        // different line is preceded by "(last line repeated 5 more times)".
        if (same && (repeats > 0 || inARow >= logKeepRepeats)) {
            if (repeats < UINT64_MAX) ++repeats;
            return;
        }
        reportRepeats();
        inARow = same ? inARow + 1 : 1;
        push(std::move(line));
    }
};

Ring& ring() {
    static Ring r;
    return r;
}
// Lines come from worker threads too (the art drawers, the store's writer): the kept lines, and
// the order in which lines reach stderr and the file, are one thread's at a time.
std::mutex& ringMutex() {
    static std::mutex m;
    return m;
}
std::atomic<bool> g_echo{true};

}  // namespace

void writeLogFile(const std::string& line);  // LogFile.cpp

void log(std::string line) {
    probe::Scope at(probe::LogWrite);
    std::lock_guard<std::mutex> lock(ringMutex());
#ifdef __ANDROID__
    if (g_echo) __android_log_write(ANDROID_LOG_INFO, "Topple", line.c_str());
#else
    if (g_echo) std::fprintf(stderr, "%s\n", line.c_str());
#endif
    writeLogFile(line);
    // Last, because the line is moved away here; the echo and the file need it whole.
    ring().add(std::move(line));
}

void notice(std::string line) {
    // With the echo on, log() shows the line itself, and printing here as well would double it.
    if (!g_echo) std::fprintf(stderr, "%s\n", line.c_str());
    log(std::move(line));
}

std::vector<std::string> logLines() {
    std::lock_guard<std::mutex> lock(ringMutex());
    Ring& r = ring();
    r.reportRepeats();
    return {r.lines.begin(), r.lines.end()};
}

std::size_t logCount() {
    std::lock_guard<std::mutex> lock(ringMutex());
    Ring& r = ring();
    r.reportRepeats();
    return r.count();
}

std::vector<std::string> logSince(std::size_t& cursor) {
    std::lock_guard<std::mutex> lock(ringMutex());
    Ring& r = ring();
    r.reportRepeats();
    std::vector<std::string> out;
    if (cursor > r.count()) cursor = r.count();
    if (cursor < r.first) {
        std::size_t lost = r.first - cursor;
        std::string note = "(";
        note += formatInt(static_cast<long long>(lost));
        note += lost == 1 ? " earlier line" : " earlier lines";
        note += " no longer kept)";
        out.push_back(std::move(note));
        cursor = r.first;
    }
    out.insert(out.end(), r.lines.begin() + static_cast<std::ptrdiff_t>(cursor - r.first), r.lines.end());
    cursor = r.count();
    return out;
}

void setLogEcho(bool echo) { g_echo = echo; }

void clearLog() {
    std::lock_guard<std::mutex> lock(ringMutex());
    Ring& r = ring();
    r.repeats = 0;
    // Must come before lines is emptied, as count() includes the lines still held; numbering then
    // goes on from there.
    r.first = r.count();
    r.lines.clear();
    r.bytes = 0;
}

std::string clipForLog(std::string_view text, std::size_t keep) {
    // Slightly long text stays whole, since the tail a cut adds is itself at least 14 bytes: with
    // keep at 80, 96 bytes pass and 97 are cut.
    if (text.size() <= keep + 16) return std::string(text);
    std::size_t cut = keep;
    // Not inside a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + formatInt(static_cast<long long>(text.size())) +
           " bytes)";
}

double LogLimiter::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A window opens with the first line after the last one ran out, or when the given time runs
// backwards. With a burst of 3 per 10 seconds, lines at 0, 1 and 2 pass, one at 3 is held, and one
// at 10 passes and reports it.
bool LogLimiter::admit(double now) {
    if (now - windowStart_ >= seconds_ || now < windowStart_) {
        windowStart_ = now;
        inWindow_ = 0;
    }
    if (inWindow_ >= burst_) {
        ++held_;
        return false;
    }
    ++inWindow_;
    return true;
}

void LogLimiter::emit(std::string line) {
    if (held_ > 0) {
        line += " (and " + formatInt(static_cast<long long>(held_)) + " more like it held back)";
        held_ = 0;
    }
    // The qualifier matters: a plain log() would be the member, which would ask admit() again.
    eng::log(std::move(line));
}

void LogLimiter::log(std::string line) { log(std::move(line), now()); }

void LogLimiter::log(std::string line, double now) {
    if (admit(now)) emit(std::move(line));
}

}  // namespace eng
