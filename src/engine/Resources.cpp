/*
 * Finds the folders the game reads from and writes to, and loads text resources from below the
 * content root. The content root and the data folder are looked up on first use and kept in
 * function-local statics, which the setters overwrite; an empty path there means "not decided
 * yet", so setting one makes the next call search again. The cache folder is worked out anew on
 * each call. A resource path is checked as text before it is joined to the content root, so a
 * refused one never reaches the disk.
 */
#include "engine/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "engine/Log.h"

#ifndef TOPPLE_SOURCE_CONTENT
#define TOPPLE_SOURCE_CONTENT "content"
#endif

namespace eng {
namespace fs = std::filesystem;

namespace {

fs::path& contentOverride() {
    static fs::path p;
    return p;
}

fs::path& dataOverride() {
    static fs::path p;
    return p;
}

// Folder of the running binary, read from Linux's /proc link; empty when the link cannot be read,
// and the caller then skips the candidates beside the binary.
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
    // Taken as it stands, without checking that the folder exists; a variable set to nothing
    // counts as unset.
    if (const char* env = std::getenv("TOPPLE_CONTENT"); env && *env) return fs::path(env);
    // A build folder or an unpacked archive keeps content/ next to the binary or a folder or two
    // up; an installed copy, in its share folder; a copy moved elsewhere, in the install prefix.
    std::error_code ec;
    fs::path dir = exeDir();
    if (!dir.empty()) {
        // The first existing folder wins. With the default macro, a binary in /usr/bin tries
        // /usr/bin/content, then /usr/bin/../share/topple/content, returned as
        // /usr/share/topple/content.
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
    // The suffix keeps the cache apart from the persistent data, whose own fallback is "topple" in
    // the same temporary folder.
    return (ec ? fs::path("/tmp") : tmp) / "topple-cache";
}

namespace {

// Why `path` may not name a resource, or empty when it may.
std::string refusal(std::string_view path) {
    if (path.empty()) return "empty path";
    if (path.find('\0') != std::string_view::npos) return "NUL character in path";
    // Joining an absolute path with operator/ would drop the content root altogether.
    if (path.front() == '/' || path.front() == '\\') return "absolute path";
    // Compares whole components, split at either slash: "a/.." yields "a" and "..", and is
    // refused, while "a..b" passes.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return "'..' in path";
        start = end + 1;
    }
    return {};
}

std::optional<std::string> readRegularFile(const fs::path& p) {
    std::error_code ec;
    // Opening a directory as a stream can succeed on Linux, so the file type is tested first.
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file sets the fail bit on `ss`, not on `in`, so it gives an empty string rather
    // than nullopt.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

}  // namespace

const fs::path& contentRoot() {
    fs::path& p = contentOverride();
    if (p.empty()) {
        p = findContentRoot();
        log("Content: " + p.string());
    }
    return p;
}

void setContentRoot(fs::path p) { contentOverride() = std::move(p); }

// Tries the exact name first, then adds ".txt" if the name has no extension: "levels/one" may find
// "levels/one.txt". A refusal is logged; a file not found just gives nullopt.
std::optional<std::string> loadTextResource(std::string_view path) {
    if (std::string why = refusal(path); !why.empty()) {
        log("Text resource '" + std::string(path) + "' refused: " + why);
        return std::nullopt;
    }
    fs::path file = contentRoot() / fs::path(std::string(path));
    if (auto text = readRegularFile(file)) return text;
    if (!fs::path(std::string(path)).has_extension()) {
        fs::path withTxt = file;
        withTxt += ".txt";
        if (auto text = readRegularFile(withTxt)) return text;
    }
    return std::nullopt;
}

// Only names the folder; createFolder makes it.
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
    // Judged by what is there afterwards, since create_directories also returns false for a folder
    // that already existed.
    if (fs::is_directory(p, ec2)) return true;
    log("Cannot create folder " + p.string() + ": " +
        (ec ? ec.message() : std::string("a file is in the way")));
    return false;
}

}  // namespace eng
