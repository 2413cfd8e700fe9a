#include "engine/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/MediaLoad.h"
#include "engine/RenderInternal.h"
#include "engine/SettingsStore.h"
#include "engine/Text.h"
#include "engine/Warmup.h"
#include "engine/WindowSettings.h"

#include "engine/SdlInput.h"

namespace eng {

namespace {

struct SdlVideo {
    bool ok = false, pads = false, padsTried = false;
    SdlVideo() {
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!ok) log(std::string("Window: SDL video failed to start: ") + SDL_GetError());
    }
    // Gamepads are optional: without the subsystem the keyboard and mouse still work. Started
    // once the first frame is shown (looking for them takes a few milliseconds); pads already
    // plugged in then announce themselves as added.
    void startPads() {
        if (padsTried || !ok) return;
        padsTried = true;
        pads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    ~SdlVideo() {
        if (pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

void updateScreenSize(SDL_Renderer* r) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) == 0 && w > 0 && h > 0) mainCamera().setScreenSize(w, h);
}

// The window, whether it is fullscreen and how, and the windowed geometry to go back to (and to
// remember).
struct DesktopWindow {
    SDL_Window* sdl = nullptr;
    bool managerAnswers = true;  // fullscreen through the window manager; else made by hand
    bool fullscreen = false;
    WindowGeometry windowed;

    // The windowed size and place, while the window is windowed and not maximised.
    void track() {
        if (fullscreen || (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))) return;
        int x = 0, y = 0;
        SDL_GetWindowSize(sdl, &windowed.width, &windowed.height);
        SDL_GetWindowPosition(sdl, &x, &y);
        // The frame's corner, where a new window is placed (the client area sits inside it).
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(sdl, &top, &left, nullptr, nullptr) == 0) {
            x -= left;
            y -= top;
        }
        windowed.x = x;
        windowed.y = y;
    }

    void setFullscreen(bool on) {
        if (on == fullscreen) return;
        if (on) track();
        if (managerAnswers) {
            if (SDL_SetWindowFullscreen(sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
                log(std::string("Window: fullscreen failed: ") + SDL_GetError());
                return;
            }
        } else if (on) {
            // No window manager: cover the display with a borderless window ourselves.
            SDL_Rect b;
            int display = std::max(SDL_GetWindowDisplayIndex(sdl), 0);
            if (SDL_GetDisplayBounds(display, &b) != 0) {
                log(std::string("Window: fullscreen failed: ") + SDL_GetError());
                return;
            }
            SDL_SetWindowBordered(sdl, SDL_FALSE);
            SDL_SetWindowPosition(sdl, b.x, b.y);
            SDL_SetWindowSize(sdl, b.w, b.h);
        } else {
            SDL_SetWindowBordered(sdl, SDL_TRUE);
            SDL_SetWindowSize(sdl, windowed.width, windowed.height);
            if (windowed.x && windowed.y) SDL_SetWindowPosition(sdl, *windowed.x, *windowed.y);
        }
        fullscreen = on;
    }
};

// Whether a window of `g`'s size at its place shows enough on some display to be grabbed.
bool placeIsVisible(const WindowGeometry& g) {
    if (!g.x || !g.y) return false;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayUsableBounds(i, &b) != 0) continue;
        int w = std::min(*g.x + g.width, b.x + b.w) - std::max(*g.x, b.x);
        int h = std::min(*g.y + g.height, b.y + b.h) - std::max(*g.y, b.y);
        if (w >= 100 && h >= 50) return true;
    }
    return false;
}

// The geometry to open with: remembered, then what the options ask for, kept within the largest
// display (a remembered size from a bigger screen would not fit).
WindowGeometry openingGeometry(const WindowOptions& o) {
    WindowGeometry g;
    g.width = std::max(o.width, WindowGeometry::kMinWidth);
    g.height = std::max(o.height, WindowGeometry::kMinHeight);
    if (o.remember) {
        g = loadWindowGeometry(settings(), g);
        if (o.keepSize) {
            g.width = std::max(o.width, WindowGeometry::kMinWidth);
            g.height = std::max(o.height, WindowGeometry::kMinHeight);
        }
    }
    if (o.fullscreen) g.fullscreen = true;
    int maxW = 0, maxH = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayUsableBounds(i, &b) == 0) {
            maxW = std::max(maxW, b.w);
            maxH = std::max(maxH, b.h);
        }
    }
    if (maxW >= WindowGeometry::kMinWidth && maxH >= WindowGeometry::kMinHeight) {
        g.width = std::min(g.width, maxW);
        g.height = std::min(g.height, maxH);
    }
    if (!placeIsVisible(g)) g.x = g.y = std::nullopt;
    return g;
}

void setIcon(SDL_Window* w, const Image& icon) {
    if (icon.width <= 0 || icon.height <= 0) return;
    // RGBA32 is R, G, B, A in memory, as Image keeps its pixels; SDL copies them.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.pixels.data()), icon.width,
                                                        icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(w, s);
    SDL_FreeSurface(s);
}

int refreshRate(SDL_Window* w) {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

}  // namespace

bool windowManagerAnswers(SDL_Window* window);  // WindowManagerX11.cpp

std::optional<AppEvent> appEventOf(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_APP_WILLENTERBACKGROUND: return AppEvent::WillEnterBackground;
        case SDL_APP_DIDENTERFOREGROUND: return AppEvent::DidEnterForeground;
        case SDL_APP_LOWMEMORY: return AppEvent::LowMemory;
        case SDL_APP_TERMINATING: return AppEvent::Terminating;
        case SDL_RENDER_DEVICE_RESET:
        case SDL_RENDER_TARGETS_RESET: return AppEvent::RenderReset;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return AppEvent::FocusLost;
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return AppEvent::FocusGained;
            return std::nullopt;
        default: return std::nullopt;
    }
}

int runDesktop(Engine& engine, const WindowOptions& options) {
    // Before the GL driver loads (warmUpGlDriver may have loaded it already).
    chooseRasteriserThreads();
    // The warm-up's thread ends with the window at the latest, whatever way this returns.
    struct WarmUpEnd {
        ~WarmUpEnd() { finishGlDriverWarmUp(); }
    } warmUpEnd;
    SdlVideo video;
    if (!video.ok) return 1;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, options.vsync ? "1" : "0");

    // Opened hidden, so that it shows first at its final size, fullscreen or not.
    const WindowGeometry geometry = openingGeometry(options);
    {
        // The first frame's texts are drawn while the window and its renderer are made.
        SDL_DisplayMode desk;
        const bool whole = geometry.fullscreen && SDL_GetDesktopDisplayMode(0, &desk) == 0;
        warmUpLabels(whole ? desk.w : geometry.width, whole ? desk.h : geometry.height);
    }
    // The icon is drawn meanwhile too; it is set once the renderer is there.
    struct IconDrawing {
        Image image;
        std::thread thread;
        void finish() {
            if (thread.joinable()) thread.join();
        }
        ~IconDrawing() { finish(); }
    } icon;
    if (options.icon.width <= 0 && options.drawIcon)
        icon.thread = std::thread([&icon, draw = options.drawIcon] { icon.image = draw(); });
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
#ifdef __ANDROID__
    flags |= SDL_WINDOW_FULLSCREEN;  // immersive: no status or navigation bar over the game
#endif
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), geometry.x ? *geometry.x : SDL_WINDOWPOS_CENTERED,
                                          geometry.y ? *geometry.y : SDL_WINDOWPOS_CENTERED, geometry.width,
                                          geometry.height, flags);
    if (!window) {
        finishTextsAside();
        log(std::string("Window: cannot open a window: ") + SDL_GetError());
        return 1;
    }
    SDL_SetWindowMinimumSize(window, WindowGeometry::kMinWidth, WindowGeometry::kMinHeight);

    Uint32 rflags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, rflags);
    if (!sdl) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    finishTextsAside();  // before the screen size and the scene change again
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

    // After the renderer: making an OpenGL one may re-create the window, which forgets its place.
    icon.finish();
    setIcon(window, options.icon.width > 0 ? options.icon : icon.image);
    DesktopWindow desk;
    desk.sdl = window;
    desk.managerAnswers = windowManagerAnswers(window);
    if (!desk.managerAnswers) log("Window: no window manager; fullscreen covers the display by itself");
    desk.track();
    desk.setFullscreen(geometry.fullscreen);
    SDL_ShowWindow(window);

    Renderer& r = renderer();
    attachWindowRenderer(r, window, sdl);
    updateScreenSize(sdl);

    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    SdlInput sdlInput;
    bool running = true;
    bool background = false;  // between the background and foreground events: no frame, no GL
    int frames = 0;
    bool shown = false;  // the first frame was presented
    while (running) {
        SDL_Event ev;
        bool minimised = (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        if (minimised) {
            // Sleep until something happens instead of spinning; time stands still meanwhile.
            if (SDL_WaitEvent(&ev)) SDL_PushEvent(&ev);
            last = SDL_GetPerformanceCounter();
        }
        while (SDL_PollEvent(&ev)) {
            if (std::optional<AppEvent> app = appEventOf(ev)) {
                if (*app == AppEvent::WillEnterBackground) {
                    background = true;
                    sdlInput.cancelAll(engine.input());
                }
                if (*app == AppEvent::DidEnterForeground) background = false;
                engine.appEvent(*app);
            }
            switch (ev.type) {
                case SDL_QUIT: running = false; break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        ev.window.event == SDL_WINDOWEVENT_RESIZED)
                        updateScreenSize(sdl);
                    if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) sdlInput.cancelAll(engine.input());
                    if (ev.window.event == SDL_WINDOWEVENT_MOVED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        desk.track();
                    // The window system may have lost what was on screen: draw it again.
                    redrawWindow(r);
                    break;
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET: redrawWindow(r, true); break;
                case SDL_KEYDOWN:
                    if (ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) desk.setFullscreen(!desk.fullscreen);
                    break;
                default: break;
            }
            int ww = 0, wh = 0, dw = 0, dh = 0;
            SDL_GetWindowSize(window, &ww, &wh);
            SDL_GetRendererOutputSize(sdl, &dw, &dh);
            sdlInput.handle(ev, ww, wh, dw, dh, engine.input());
        }
        if (engine.quitRequested()) running = false;
        if (!running) break;
        if (background) {
            SDL_Delay(20);  // wait for the foreground; time stands still meanwhile
            last = SDL_GetPerformanceCounter();
            continue;
        }
        minimised = (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        if (minimised) continue;

        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = float(double(now - last) / double(freq));
        last = now;
        if (options.onFrame) options.onFrame();
        engine.tick(dt);  // the render pass draws and presents, unless nothing changed
        // Once the first frame shows: gamepads are looked for, and the sound library loads
        // beside the game, before it plays.
        if (!shown && r.framesPresented() > 0) {
            shown = true;
            if (glDriverWarmUpState() != GlDriverWarmUp::NotRun) {
                releaseGlDriverWarmUp();
                log(glDriverWarmUpState() == GlDriverWarmUp::Loaded ? "Window: its GL driver was loaded ahead of it"
                                                                    : "Window: the GL driver could not be loaded ahead");
            }
            video.startPads();
            media::preloadMixerLib();
        }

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

    if (options.remember) {
        WindowGeometry g = desk.windowed;
        g.fullscreen = desk.fullscreen;
        saveWindowGeometry(settings(), g);
    }
    detachWindowRenderer(r);
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    return 0;
}

}  // namespace eng
