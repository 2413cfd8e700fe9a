// The GL driver loaded ahead of the window (see Warmup.h).
#include "engine/Warmup.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace eng {

void chooseRasteriserThreads() {
    // Mesa's software rasteriser (llvmpipe) wakes every one of its threads, one a core, for each
    // frame presented: on a many-core machine that costs more CPU than the pixels a frame of ours
    // changes (1.2 ms for a frame of 64 changed pixels with 15 cores, 0.2 ms with one thread). One
    // thread still draws a whole 1280 × 720 frame within a vsync, and a whole 1920 × 1080 copy in
    // 12 ms against 9.5 ms with two. Other drivers ignore it.
    setenv("LP_NUM_THREADS", "1", 0);
}

namespace {

std::atomic<GlDriverWarmUp> g_state{GlDriverWarmUp::NotRun};

#if defined(__linux__) && !defined(__ANDROID__)

struct XDisplay;  // Xlib's Display, only ever passed back to Xlib
using InitThreadsFn = int (*)();
using OpenDisplayFn = XDisplay* (*)(const char*);
using CloseDisplayFn = int (*)(XDisplay*);
using DefaultScreenFn = int (*)(XDisplay*);
using QueryExtensionsFn = const char* (*)(XDisplay*, int);

struct WarmUp {
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    bool closeDisplay = true;
    // At exit the GL library's own exit handlers may have run already: the connection is left
    // for the process's end to close.
    ~WarmUp() {
        {
            std::lock_guard lock(m);
            closeDisplay = false;
        }
        finish();
    }
    void release() {
        {
            std::lock_guard lock(m);
            released = true;
        }
        cv.notify_all();
    }
    void finish() {
        release();
        if (thread.joinable()) thread.join();
    }
};

WarmUp& warmUp() {
    static WarmUp w;
    return w;
}

// The variable is unset, empty or `wanted`.
bool unsetOr(const char* name, const char* wanted) {
    const char* v = std::getenv(name);
    return !v || !*v || std::strcmp(v, wanted) == 0;
}

bool applies() {
    const char* display = std::getenv("DISPLAY");
    // SDL's own choices: another GL library, or EGL instead of GLX, would not use what is loaded.
    return display && *display && unsetOr("SDL_VIDEODRIVER", "x11") && unsetOr("SDL_RENDER_DRIVER", "opengl") &&
           unsetOr("SDL_VIDEO_GL_DRIVER", "") && unsetOr("SDL_VIDEO_X11_FORCE_EGL", "0");
}

#endif

}  // namespace

void warmUpGlDriver() {
    chooseRasteriserThreads();
#if defined(__linux__) && !defined(__ANDROID__)
    static bool started = false;
    if (started || !applies()) return;
    started = true;
    // Held for the whole run: SDL loads the same libraries, and unloading them would undo the work.
    void* x11 = SDL_LoadObject("libX11.so.6");
    void* gl = x11 ? SDL_LoadObject("libGL.so.1") : nullptr;
    auto initThreads = x11 ? reinterpret_cast<InitThreadsFn>(SDL_LoadFunction(x11, "XInitThreads")) : nullptr;
    auto open = x11 ? reinterpret_cast<OpenDisplayFn>(SDL_LoadFunction(x11, "XOpenDisplay")) : nullptr;
    auto close = x11 ? reinterpret_cast<CloseDisplayFn>(SDL_LoadFunction(x11, "XCloseDisplay")) : nullptr;
    auto screen = x11 ? reinterpret_cast<DefaultScreenFn>(SDL_LoadFunction(x11, "XDefaultScreen")) : nullptr;
    auto query = gl ? reinterpret_cast<QueryExtensionsFn>(SDL_LoadFunction(gl, "glXQueryExtensionsString")) : nullptr;
    SDL_ClearError();  // a library or name not found is not the window's error
    // Xlib used from two threads at once needs its locks, set up before any other Xlib call (SDL
    // asks for them too when its video starts).
    if (!initThreads || !open || !close || !screen || !query || !initThreads()) {
        g_state = GlDriverWarmUp::Failed;
        return;
    }
    g_state = GlDriverWarmUp::Running;
    WarmUp& w = warmUp();
    w.thread = std::thread([&w, open, close, screen, query] {
        XDisplay* d = open(nullptr);
        if (!d) {
            g_state = GlDriverWarmUp::Failed;
            return;
        }
        // The vendor library loads its driver and makes the driver's screen for this connection.
        g_state = query(d, screen(d)) ? GlDriverWarmUp::Loaded : GlDriverWarmUp::Failed;
        // Kept open until the window's renderer holds the driver too: closing the connection
        // unloads the driver when nothing else uses it.
        std::unique_lock lock(w.m);
        w.cv.wait(lock, [&w] { return w.released; });
        const bool closeIt = w.closeDisplay;
        lock.unlock();
        if (closeIt) close(d);
    });
#endif
}

void releaseGlDriverWarmUp() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (g_state != GlDriverWarmUp::NotRun) warmUp().release();
#endif
}

void finishGlDriverWarmUp() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (g_state != GlDriverWarmUp::NotRun) warmUp().finish();
#endif
}

GlDriverWarmUp glDriverWarmUpState() { return g_state; }

}  // namespace eng
