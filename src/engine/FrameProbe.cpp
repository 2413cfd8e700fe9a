/*
 * Keeps one table of microseconds per phase behind a mutex, with the on/off flag as an atomic that
 * is read without it. enable picks the thread whose time counts, Scope objects feed add, and take
 * hands the table out.
 */
#include "engine/FrameProbe.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace eng::probe {

namespace {
std::atomic<bool> g_on{false};
std::mutex g_mutex;
Table g_table;
std::thread::id g_thread;
}  // namespace

const char* phaseName(Phase p) {
    static const char* const names[kPhases] = {"input",    "physics",  "start",       "update", "calls",
                                               "late",     "destroy",  "flush",       "scene",  "systems",
                                               "drawlist", "instantiate", "text",     "sound",  "log"};
    return p >= 0 && p < kPhases ? names[p] : "?";
}

void enable(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_table = {};
    g_thread = std::this_thread::get_id();
    g_on.store(on, std::memory_order_relaxed);
}

bool enabled() { return g_on.load(std::memory_order_relaxed); }

Table take() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Copied and cleared under one lock, so time added in between cannot be lost.
    Table t = g_table;
    g_table = {};
    return t;
}

void add(Phase p, double us) {
    // kPhases is refused too: it is the table's size, not a slot.
    if (p < 0 || p >= kPhases) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (std::this_thread::get_id() != g_thread) return;
    g_table.us[p] += us;
}

}  // namespace eng::probe
