#include "engine/Resources.h"

#include <SDL.h>

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "engine/Format.h"
#include "engine/Log.h"

#ifndef TOPPLE_SOURCE_CONTENT
#define TOPPLE_SOURCE_CONTENT "content"
#endif

namespace eng {
namespace fs = std::filesystem;

namespace {

// The content folder once found or set; an empty path is a valid answer (Android's assets).
struct ContentFolder {
    fs::path path;
    bool known = false;
};

ContentFolder& contentOverride() {
    static ContentFolder c;
    return c;
}

fs::path& dataOverride() {
    static fs::path p;
    return p;
}

fs::path exeDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// Where an installed game keeps content/ relative to its binary (bin/ -> share/topple/content),
// and the install prefix's copy, both set by the build.
#ifndef TOPPLE_CONTENT_FROM_BIN
#define TOPPLE_CONTENT_FROM_BIN "../share/topple/content"
#endif
#ifndef TOPPLE_INSTALL_CONTENT
#define TOPPLE_INSTALL_CONTENT ""
#endif

fs::path findContentRoot() {
#ifdef __ANDROID__
    return {};  // the APK's assets: SDL_RWFromFile opens a relative name there
#endif
    if (const char* env = std::getenv("TOPPLE_CONTENT"); env && *env) return fs::path(env);
    // A build folder or an unpacked archive keeps content/ next to the binary or a folder or two
    // up; an installed copy, in its share folder; a copy moved elsewhere, in the install prefix.
    std::error_code ec;
    fs::path dir = exeDir();
    if (!dir.empty()) {
        for (const char* up : {"content", TOPPLE_CONTENT_FROM_BIN, "../content", "../../content"}) {
            fs::path candidate = dir / up;
            if (fs::is_directory(candidate, ec)) return candidate.lexically_normal();
        }
    }
    if (fs::path installed = TOPPLE_INSTALL_CONTENT; !installed.empty() && fs::is_directory(installed, ec))
        return installed;
    return fs::path(TOPPLE_SOURCE_CONTENT);
}

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return fs::path(pw->pw_dir);
    return {};
}

fs::path defaultDataPath() {
#ifdef __ANDROID__
    // The app's internal storage, which SDL's Android backend gives as the preference folder.
    if (char* pref = SDL_GetPrefPath("", "topple")) {
        std::string p = pref;
        SDL_free(pref);
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return fs::path(p);
    }
    if (const char* internal = SDL_AndroidGetInternalStoragePath()) return fs::path(internal);
    log(std::string("No internal storage: ") + SDL_GetError());
#endif
    // The XDG data folder, as SDL_GetPrefPath picks it; a relative XDG_DATA_HOME is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "topple";
    fs::path home = homeFolder();
    if (!home.empty()) return home / ".local" / "share" / "topple";
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    fs::path fallback = (ec ? fs::path("/tmp") : tmp) / "topple";
    log("No home folder: persistent data goes to " + fallback.string());
    return fallback;
}

}  // namespace

fs::path userCacheFolder() {
    // A relative XDG_CACHE_HOME is ignored, as the XDG rules ask.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "topple";
    fs::path home = homeFolder();
    if (!home.empty()) return home / ".cache" / "topple";
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    return (ec ? fs::path("/tmp") : tmp) / "topple-cache";
}

namespace {

// Why `path` may not name a resource, or empty when it may.
std::string refusal(std::string_view path) {
    if (path.empty()) return "empty path";
    if (path.find('\0') != std::string_view::npos) return "NUL character in path";
    if (path.front() == '/' || path.front() == '\\') return "absolute path";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return "'..' in path";
        start = end + 1;
    }
    return {};
}

constexpr std::size_t kMaxContentBytes = 64 << 20;  // far above any content file

// `path` with '/' between its parts, without empty and "." parts: a name that files and APK
// assets both understand.
std::string normalized(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

std::string inContent(const std::string& relative) {
    const std::string root = contentRoot().string();
    if (root.empty()) return relative;
    return root.back() == '/' ? root + relative : root + "/" + relative;
}

// The whole of `file`, read through SDL_RWops (an APK asset on Android is no file), or nullopt
// when it cannot be opened or read (a folder opens on Linux but reads as an error).
std::optional<std::string> readThroughRWops(const std::string& file) {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return std::nullopt;
    std::string out;
    const Sint64 size = SDL_RWsize(rw);
    if (size > 0 && std::uint64_t(size) <= kMaxContentBytes) out.reserve(std::size_t(size));
    SDL_ClearError();  // a failed read shows only as an error text: stdio gives 0 for both
    char buf[64 * 1024];
    bool tooLarge = false;
    for (;;) {
        const std::size_t n = SDL_RWread(rw, buf, 1, sizeof buf);
        if (n == 0) break;
        out.append(buf, n);
        if (out.size() > kMaxContentBytes) {
            tooLarge = true;
            break;
        }
    }
    const bool failed = SDL_GetError()[0] != '\0';
    SDL_RWclose(rw);
    if (tooLarge) {
        log("Content file " + file + " is larger than " + formatInt(long(kMaxContentBytes >> 20)) + " MB; not read");
        return std::nullopt;
    }
    if (failed) return std::nullopt;
    return out;
}

bool hasExtension(std::string_view relative) {
    std::size_t slash = relative.rfind('/');
    std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0;
}

}  // namespace

const fs::path& contentRoot() {
    ContentFolder& c = contentOverride();
    if (!c.known) {
        c.path = findContentRoot();
        c.known = true;
        log("Content: " + (c.path.empty() ? std::string("the app's assets") : c.path.string()));
    }
    return c.path;
}

void setContentRoot(fs::path p) {
    ContentFolder& c = contentOverride();
    c.known = !p.empty();
    c.path = std::move(p);
}

std::optional<std::string> loadTextResource(std::string_view path) {
    if (std::string why = refusal(path); !why.empty()) {
        log("Text resource '" + std::string(path) + "' refused: " + why);
        return std::nullopt;
    }
    const std::string relative = normalized(path);
    if (relative.empty()) return std::nullopt;
    if (auto text = readThroughRWops(inContent(relative))) return text;
    if (!hasExtension(relative))
        if (auto text = readThroughRWops(inContent(relative + ".txt"))) return text;
    return std::nullopt;
}

std::optional<std::string> readWholeFile(const std::string& name) { return readThroughRWops(name); }

std::string contentFile(std::string_view path) {
    if (!refusal(path).empty()) return {};
    const std::string relative = normalized(path);
    if (relative.empty()) return {};
    std::string file = inContent(relative);
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return {};
    SDL_RWclose(rw);
    return file;
}

const fs::path& persistentDataPath() {
    fs::path& p = dataOverride();
    if (p.empty()) p = defaultDataPath();
    return p;
}

void setPersistentDataPath(fs::path p) { dataOverride() = std::move(p); }

bool folderExists(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool createFolder(const fs::path& p) {
    if (p.empty()) return false;
    std::error_code ec;
    fs::create_directories(p, ec);
    std::error_code ec2;
    if (fs::is_directory(p, ec2)) return true;
    log("Cannot create folder " + p.string() + ": " +
        (ec ? ec.message() : std::string("a file is in the way")));
    return false;
}

}  // namespace eng
