// Preloaded into a program under measurement: at its first SDL_RenderPresent, writes the
// monotonic clock (nanoseconds) to the file named by TOPPLE_PRESENT_STAMP, after the real present
// returns (the frame has then been handed to the window system). The launcher reads the same
// clock just before exec, so the difference is the time from exec to the first shown frame.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Renderer;

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static void (*real)(SDL_Renderer*) = nullptr;
    static bool done = false;
    if (!real) real = reinterpret_cast<void (*)(SDL_Renderer*)>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real) real(renderer);
    if (done) return;
    done = true;
    const char* path = std::getenv("TOPPLE_PRESENT_STAMP");
    if (!path || !*path) return;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    std::fprintf(f, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    std::fclose(f);
}
