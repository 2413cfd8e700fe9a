#include "engine/Window.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/RenderInternal.h"

#include "engine/SdlInput.h"

namespace eng {

namespace {

struct SdlVideo {
    bool ok = false;
    SdlVideo() {
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!ok) log(std::string("Window: SDL video failed to start: ") + SDL_GetError());
    }
    ~SdlVideo() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

void updateScreenSize(SDL_Renderer* r) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) == 0 && w > 0 && h > 0) mainCamera().setScreenSize(w, h);
}

void toggleFullscreen(SDL_Window* w) {
    const bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log(std::string("Window: fullscreen toggle failed: ") + SDL_GetError());
}

int refreshRate(SDL_Window* w) {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

}  // namespace

int runDesktop(Engine& engine, const WindowOptions& options) {
    SdlVideo video;
    if (!video.ok) return 1;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, options.vsync ? "1" : "0");

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(options.width, 320), std::max(options.height, 180), flags);
    if (!window) {
        log(std::string("Window: cannot open a window: ") + SDL_GetError());
        return 1;
    }
    SDL_SetWindowMinimumSize(window, 320, 180);

    Uint32 rflags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, rflags);
    if (!sdl) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl) {
        log(std::string("Window: cannot create a renderer: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        return 1;
    }
    SDL_RendererInfo info;
    bool vsynced = false;
    if (SDL_GetRendererInfo(sdl, &info) == 0) {
        vsynced = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        log(std::string("Window: renderer ") + info.name + (vsynced ? " with vsync" : " without vsync"));
    }

    Renderer& r = renderer();
    attachWindowRenderer(r, window, sdl);
    updateScreenSize(sdl);

    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    SdlInput sdlInput;
    bool running = true;
    int frames = 0;
    while (running) {
        SDL_Event ev;
        bool minimised = (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        if (minimised) {
            // Sleep until something happens instead of spinning; time stands still meanwhile.
            if (SDL_WaitEvent(&ev)) SDL_PushEvent(&ev);
            last = SDL_GetPerformanceCounter();
        }
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT: running = false; break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        ev.window.event == SDL_WINDOWEVENT_RESIZED)
                        updateScreenSize(sdl);
                    if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) sdlInput.cancelAll(engine.input());
                    // The window system may have lost what was on screen: draw it again.
                    redrawWindow(r);
                    break;
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET: redrawWindow(r, true); break;
                case SDL_KEYDOWN:
                    if (ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) toggleFullscreen(window);
                    break;
                default: break;
            }
            int ww = 0, wh = 0, dw = 0, dh = 0;
            SDL_GetWindowSize(window, &ww, &wh);
            SDL_GetRendererOutputSize(sdl, &dw, &dh);
            sdlInput.handle(ev, ww, wh, dw, dh, engine.input());
        }
        if (!running) break;
        minimised = (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        if (minimised) continue;

        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = float(double(now - last) / double(freq));
        last = now;
        if (options.onFrame) options.onFrame();
        engine.tick(dt);  // the render pass draws and presents, unless nothing changed

        // An unchanged frame is not presented, so vsync does not pace it: wait for the rest of
        // the frame here, waking at once for input or a window event. Time, routines, delayed
        // calls and host callbacks keep their pace, since the next tick still comes on time.
        const bool skipped = lastFrameSkipped(r);
        if (!vsynced || skipped) {
            const double budget = 1.0 / refreshRate(window);
            const double spent = double(SDL_GetPerformanceCounter() - now) / double(freq);
            if (spent < budget) {
                const int ms = int((budget - spent) * 1000.0);
                if (skipped) SDL_WaitEventTimeout(nullptr, std::max(ms, 1));
                else SDL_Delay(Uint32(ms));
            }
        }
        if (options.maxFrames > 0 && ++frames >= options.maxFrames) break;
    }

    detachWindowRenderer(r);
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    return 0;
}

}  // namespace eng
