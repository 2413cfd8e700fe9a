#pragma once
// The desktop runner's platform layer: one resizable, high-DPI aware SDL window titled "Topple"
// with a vsynced renderer that eng::renderer() draws into.
//
// The loop: poll events (fed to eng::Input through SdlInput) → engine.tick(real frame time)
// → the renderer's render pass draws and presents, unless the frame looks the same as the one on
// screen; then the loop waits for the rest of the frame in SDL_WaitEventTimeout, so an input or
// window event wakes it at once and the game's clocks keep their pace. F11 toggles desktop
// fullscreen; a resize sets the main camera to the drawable size (pixels, not window points) and
// the art scale to match it; while the window is minimised nothing is drawn and the loop sleeps
// in SDL_WaitEvent. When vsync is unavailable the
// loop is capped at the display's refresh rate.
//
// The app's life cycle reaches the engine as Engine::appEvent between frames (SDL's app events,
// a lost render device, the window's focus). Between the background and the foreground events
// the loop neither ticks nor draws (on Android there is no surface to draw on), so on Android SDL
// is told not to block the loop itself (SDL_HINT_ANDROID_BLOCK_ON_PAUSE "0", set by the entry
// point before SDL starts): the background event then reaches the game on its own thread.
//
// Fullscreen asks the window manager (SDL's desktop fullscreen). On X11 without a window manager
// nobody would answer: SDL would report the desktop's size while the window kept its own, and the
// game would draw a 1920×1080 frame into a 1280×720 window. There the window itself is made
// borderless and the size of the display instead.

#include <functional>
#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/Sprite.h"

union SDL_Event;

namespace eng {

struct WindowOptions {
    std::string title = "Topple";
    /// Initial window size in window points (the drawable may be larger on high-DPI screens).
    int width = 1280;
    int height = 720;
    /// Starts fullscreen (whatever was remembered).
    bool fullscreen = false;
    /// Opens with the size, position and fullscreen state that the settings store remembers
    /// (WindowSettings.h), and remembers them there when the window closes.
    bool remember = false;
    /// With `remember`: width and height above win over the remembered size.
    bool keepSize = false;
    /// The window's icon (the title bar, the task switcher); empty: the system's.
    Image icon;
    /// Draws the icon when `icon` is empty: run on a thread of its own while the window and its
    /// renderer are made.
    std::function<Image()> drawIcon;
    bool vsync = true;
    /// Stop after this many frames (0 = until the window is closed); for smoke tests.
    int maxFrames = 0;
    /// Called once per frame before the engine ticks (the runner's own per-frame work).
    std::function<void()> onFrame;
};

/// The engine's name for an SDL life-cycle, render-device or focus event; nullopt for others.
std::optional<AppEvent> appEventOf(const SDL_Event& ev);

/// Opens the window, runs the loop until the window is closed (or `maxFrames`), and closes it.
/// Returns 0, or 1 when no window or renderer could be created (logged).
int runDesktop(Engine& engine, const WindowOptions& options = {});

}  // namespace eng
