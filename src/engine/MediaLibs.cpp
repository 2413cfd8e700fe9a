// SDL2_mixer and SDL2_image: loaded by file name when first needed, or linked (see MediaLibs.h).

#include "engine/MediaLibs.h"

#include <SDL.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#ifndef TOPPLE_LOAD_MEDIA_LATE
#define TOPPLE_LOAD_MEDIA_LATE 0
#endif
#ifndef TOPPLE_MIXER_SONAME
#define TOPPLE_MIXER_SONAME "libSDL2_mixer-2.0.so.0"
#endif
#ifndef TOPPLE_IMAGE_SONAME
#define TOPPLE_IMAGE_SONAME "libSDL2_image-2.0.so.0"
#endif

namespace eng::media {

namespace {

template <class Table>
struct Loader {
    std::mutex m;
    std::string name;  // the file to load; empty: the built-in name
    bool tried = false;
    const Table* table = nullptr;
    std::string why;
};

struct State {
    Loader<MixerLib> mixer;
    Loader<ImageLib> image;
    std::mutex preloadMutex;
    std::thread preload;
    // A quit while the mixer still loads waits for it (before the loaders go).
    ~State() {
        if (preload.joinable()) preload.join();
    }
};

State& state() {
    static State s;
    return s;
}

#if TOPPLE_LOAD_MEDIA_LATE

// Each returns the name of the first function the library lacks, or null when it has them all.
#define TOPPLE_RESOLVE(prefix, f) \
    if (!(t.f = reinterpret_cast<decltype(t.f)>(SDL_LoadFunction(lib, prefix #f)))) return prefix #f;
const char* resolve(MixerLib& t, void* lib) {
#define TOPPLE_RESOLVE_MIX(f) TOPPLE_RESOLVE("Mix_", f)
    TOPPLE_MIXER_FUNCTIONS(TOPPLE_RESOLVE_MIX)
#undef TOPPLE_RESOLVE_MIX
    return nullptr;
}

const char* resolve(ImageLib& t, void* lib) {
#define TOPPLE_RESOLVE_IMG(f) TOPPLE_RESOLVE("IMG_", f)
    TOPPLE_IMAGE_FUNCTIONS(TOPPLE_RESOLVE_IMG)
#undef TOPPLE_RESOLVE_IMG
    return nullptr;
}
#undef TOPPLE_RESOLVE

template <class Table>
const Table* load(Loader<Table>& L, const char* builtIn) {
    const std::string file = L.name.empty() ? builtIn : L.name;
    void* lib = SDL_LoadObject(file.c_str());
    if (!lib) {
        L.why = "cannot load " + file + " (" + SDL_GetError() + ")";
        return nullptr;
    }
    auto t = std::make_unique<Table>();
    if (const char* missing = resolve(*t, lib)) {
        L.why = file + " has no " + missing;
        SDL_UnloadObject(lib);
        return nullptr;
    }
    // Every table made stays as long as its library, for the life of the process and past the
    // statics' destruction: callers keep pointers to it (an audio system closing at exit, a test
    // that names other files). Held by a pointer that is never freed, so it is not a leak.
    static auto* made = new std::vector<std::unique_ptr<Table>>;
    made->push_back(std::move(t));
    return made->back().get();
}

#else

template <class Table>
const Table* load(Loader<Table>&, const char*) {
    static const Table linked = [] {
        Table t;
        if constexpr (std::is_same_v<Table, MixerLib>) {
#define TOPPLE_LINK(f) t.f = &Mix_##f;
            TOPPLE_MIXER_FUNCTIONS(TOPPLE_LINK)
#undef TOPPLE_LINK
        } else {
#define TOPPLE_LINK(f) t.f = &IMG_##f;
            TOPPLE_IMAGE_FUNCTIONS(TOPPLE_LINK)
#undef TOPPLE_LINK
        }
        return t;
    }();
    return &linked;
}

#endif

template <class Table>
const Table* get(Loader<Table>& L, const char* builtIn, std::string* why) {
    std::lock_guard lock(L.m);
    if (!L.tried) {
        L.tried = true;
        L.why.clear();
        L.table = load(L, builtIn);
    }
    if (!L.table && why) *why = L.why;
    return L.table;
}

/// The next get() loads `name` (empty: the built-in one); the tables made so far stay.
template <class Table>
void setFileName(Loader<Table>& L, const std::string& name) {
    std::lock_guard lock(L.m);
    L.name = name;
    L.tried = false;
    L.table = nullptr;
}

}  // namespace

const MixerLib* mixerLib(std::string* why) { return get(state().mixer, TOPPLE_MIXER_SONAME, why); }

const ImageLib* imageLib(std::string* why) { return get(state().image, TOPPLE_IMAGE_SONAME, why); }

void preloadMixerLib() {
    static std::atomic<bool> started{false};  // later calls do nothing
    if (!TOPPLE_LOAD_MEDIA_LATE || started.load(std::memory_order_relaxed)) return;
    State& s = state();
    std::lock_guard lock(s.preloadMutex);
    if (s.preload.joinable()) return;
    s.preload = std::thread([] { mixerLib(); });
    started = true;
}

void setMediaLibNames(const std::string& mixer, const std::string& image) {
    if (!TOPPLE_LOAD_MEDIA_LATE) return;
    setFileName(state().mixer, mixer);
    setFileName(state().image, image);
}

bool mediaLoadedLate() { return TOPPLE_LOAD_MEDIA_LATE; }

}  // namespace eng::media
