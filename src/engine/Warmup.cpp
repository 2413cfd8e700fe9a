// Warm-up work started before the window opens: the font configuration (fontconfig reads its
// configuration and caches once per process, about 10 ms) on a thread of its own, joined at exit.

#include "engine/Warmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

#include "engine/Threads.h"

namespace eng {

namespace {
struct FontWarmup {
    std::thread thread;
    ~FontWarmup() {
        if (thread.joinable()) thread.join();
    }
};
}  // namespace

void warmUpFontLookup() {
    static FontWarmup w;
    if (w.thread.joinable()) return;
    w.thread = std::thread([] {
        lowerThreadPriority();
        FcInit();  // thread-safe: a concurrent first lookup on the game thread simply waits or repeats it
    });
}

}  // namespace eng
