// Warm-up work started before the window opens: the font configuration (fontconfig reads its
// configuration and caches once per process, about 10 ms) on a thread of its own, joined at exit;
// the first screen's texts while the window and its renderer are made.

#include "engine/Warmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>
#include <vector>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Text.h"
#include "engine/Threads.h"
#include "engine/UI.h"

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

void warmUpLabels(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) return;
    mainCamera().setScreenSize(widthPx, heightPx);
    std::vector<const Label*> shown;
    for (const Label* l : findAll<Label>())
        if (l->enabled() && !l->text.empty()) shown.push_back(l);
    if (shown.empty()) return;
    // Opening the fonts and drawing a title with its outline and shadow takes a few
    // milliseconds; the window's renderer takes far longer to make, and meanwhile nothing else
    // reads or changes the labels.
    drawTextsAside([shown = std::move(shown)] {
        for (const Label* l : shown) l->drawAhead();
    });
}

}  // namespace eng
