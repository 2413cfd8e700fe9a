// Whether a window manager answers on the window's X display. Apart from Window.cpp: Xlib's
// headers define macros (None, Bool, Success, ...) that must not reach other code.
//
// SDL loads libX11 at run time, so the three calls are looked up in the copy it loaded; the game
// has no link-time dependency on X.

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(__linux__) && !defined(__ANDROID__) && __has_include(<X11/Xlib.h>)
#define TOPPLE_X11_CHECK 1
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#endif

namespace eng {

/// True unless the window is on an X display where no EWMH window manager runs (the root window
/// has no _NET_SUPPORTING_WM_CHECK); true when that cannot be told.
bool windowManagerAnswers(SDL_Window* window) {
#ifdef TOPPLE_X11_CHECK
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto internAtom = reinterpret_cast<InternAtom>(::dlsym(x11, "XInternAtom"));
    auto getProperty = reinterpret_cast<GetProperty>(::dlsym(x11, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<Free>(::dlsym(x11, "XFree"));
    bool answers = true;
    if (internAtom && getProperty && xfree) {
        Display* d = info.info.x11.display;
        answers = false;
        // A window manager that has gone leaves the atom behind, but not the property.
        if (Atom check = internAtom(d, "_NET_SUPPORTING_WM_CHECK", True); check != None) {
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            if (getProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                            &data) == Success) {
                answers = data && n == 1;
                if (data) xfree(data);
            }
        }
    }
    ::dlclose(x11);  // only our reference: SDL keeps its own
    return answers;
#else
    (void)window;
    return true;
#endif
}

}  // namespace eng
