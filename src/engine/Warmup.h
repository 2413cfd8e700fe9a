#pragma once
// Work a window's first frame needs that can start before the window is there: a runner calls
// these before opening it, and the first frame finds the work done (or waits for the rest).

namespace eng {

/// Starts the system's font configuration loading on a background thread (the first text label
/// then finds it loaded). Later calls do nothing.
void warmUpFontLookup();
/// Starts drawing (or loading from the disk cache) the art marked to be drawn first, at the art
/// scale of a screen `screenHeight` pixels high, on a background thread; the first frame waits
/// for it and draws it again only when its screen turned out to want another scale.
void prefetchFirstArt(int screenHeight);
/// Takes the screen to be `widthPx` x `heightPx` pixels and draws the texts of the labels now
/// shown, fitted to their boxes at that size, on a background thread (drawTextsAside): the fonts
/// are opened and the first frame finds its texts in the cache. Call finishTextsAside before the
/// scene or the screen size changes again.
void warmUpLabels(int widthPx, int heightPx);

// The GL driver, loaded ahead of the window. Making the window's renderer is most of a start's
// wait before its first frame, and most of that is the dynamic loader mapping and relocating the
// GL driver (Mesa's is one 25 MB library that pulls in LLVM: about 75 ms here), which the GL
// library does only once the renderer asks for a context. On an X11 desktop a thread of our own
// asks the X server's GL vendor for its extensions on a connection of its own: the same driver is
// loaded, and its screen made, while the game thread sets the game up and opens the window. The
// renderer then finds the driver in memory. The thread's connection is closed once the window's
// first frame is shown.
//
// Linux only, and only where SDL will draw through the system's GLX: $DISPLAY set,
// SDL_VIDEODRIVER unset or "x11", SDL_RENDER_DRIVER unset or "opengl", neither
// SDL_VIDEO_GL_DRIVER nor SDL_VIDEO_X11_FORCE_EGL set. X11 and GL are looked up by their file
// names, so a machine without them (or a headless run) loses nothing.

/// The GL rasteriser's threads (Mesa's llvmpipe, the GL of machines without a GPU driver): one,
/// unless the user set LP_NUM_THREADS. Before the GL driver loads and before any other thread
/// runs (it sets the environment).
void chooseRasteriserThreads();

/// Calls chooseRasteriserThreads(), then starts the driver's loading on its own thread where it
/// applies (see above). Once, from the game thread, before any thread of X11 or SDL's video.
void warmUpGlDriver();

/// The window's first frame is shown: the warm-up's connection may close (on its own thread).
void releaseGlDriverWarmUp();

/// Waits for the warm-up thread to end (releasing it first); at the latest at exit.
void finishGlDriverWarmUp();

enum class GlDriverWarmUp { NotRun, Running, Loaded, Failed };
/// How the warm-up went: NotRun where it does not apply, Failed when X11, the GL library or the
/// display could not be reached (nothing else is affected).
GlDriverWarmUp glDriverWarmUpState();

}  // namespace eng
