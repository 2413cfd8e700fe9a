#include "engine/Text.h"
#include "engine/FrameProbe.h"

#include <SDL_ttf.h>
#ifndef __ANDROID__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/Log.h"
#include "engine/Resources.h"

#if defined(__unix__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define TOPPLE_MAP_FONTS 1
#endif

namespace eng {
namespace {

constexpr int kMaxPixelSize = 1024;  // a bad size must not ask for a giant surface
constexpr std::int64_t kMaxTextPixels = 4096 * 4096;

// The fonts shipped with the content (the build copies them there).
constexpr const char* kShippedRegular = "fonts/DejaVuSans.ttf";
constexpr const char* kShippedBold = "fonts/DejaVuSans-Bold.ttf";
#ifndef __ANDROID__
constexpr const char* kFallbackRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFallbackBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif

// A font file's bytes: mapped from the file where the system allows (only the parts the font
// library reads are then held, and they can be read again from the file), else read whole.
struct FontBytes {
    const char* data = nullptr;
    std::size_t size = 0;
    std::vector<char> owned;
    void* mapped = nullptr;
    FontBytes() = default;
    FontBytes(const FontBytes&) = delete;
    FontBytes& operator=(const FontBytes&) = delete;
    ~FontBytes() {
#if TOPPLE_MAP_FONTS
        if (mapped) ::munmap(mapped, size);
#endif
    }
};

struct FontState {
    bool looked[2] = {false, false};
    std::string files[2];
    std::string override_;
    bool overridden = false;
    std::map<std::tuple<bool, int, int>, TTF_Font*> open;  // (bold, size, outline)
    // Each font file is mapped (or read) once; every size is opened from these bytes, so a new
    // text size opens no file (the bytes outlive the fonts made from them).
    std::map<std::string, std::shared_ptr<const FontBytes>> bytes;
    bool failureLogged[2] = {false, false};
    int generation = 0;
    // Fonts stay open for the whole run; they are closed at exit so none is left behind.
    ~FontState() {
        if (!TTF_WasInit()) return;
        for (auto& [k, f] : open)
            if (f) TTF_CloseFont(f);
    }
};

FontState& state() {
    static FontState s;
    return s;
}

// Work drawing texts on a thread of its own (drawTextsAside); joined before any other thread
// touches the fonts or the cache, and at exit at the latest.
struct TextsAside {
    std::thread thread;
    std::thread::id id;
    std::mutex starting;  // held while the thread is made, so that it sees its own id
    void finish() {
        if (thread.joinable() && std::this_thread::get_id() != id) thread.join();
    }
    ~TextsAside() { finish(); }
};

TextsAside& aside() {
    static TextsAside a;
    return a;
}

// The fonts and the text cache are this thread's now.
void own() { aside().finish(); }

#ifndef __ANDROID__
bool fileExists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}
#endif

// The font shipped with the content first (the only one on Android); on the desktop, a sans font
// from fontconfig when the content has none (only scalable TrueType/OpenType files are taken).
std::string lookUp(bool bold) {
    if (std::string shipped = contentFile(bold ? kShippedBold : kShippedRegular); !shipped.empty()) return shipped;
    std::string found;
#ifndef __ANDROID__
    if (FcInit()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pat, &res)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                found = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    if (!fileExists(found)) found.clear();
    if (found.empty()) {
        const char* fb = bold ? kFallbackBold : kFallbackRegular;
        if (fileExists(fb)) found = fb;
        else if (bold && fileExists(kFallbackRegular)) found = kFallbackRegular;
    }
#endif
    return found;
}

bool ttfReady() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        static bool logged = false;
        if (!logged) log(std::string("UI: the font library could not start: ") + TTF_GetError());
        logged = true;
        return false;
    }
    return true;
}

// The bytes of the font file at `path`, read on first use; null when it cannot be read.
std::shared_ptr<const FontBytes> fontBytes(const std::string& path) {
    FontState& s = state();
    if (auto it = s.bytes.find(path); it != s.bytes.end()) return it->second;
    auto data = std::make_shared<FontBytes>();
#if TOPPLE_MAP_FONTS
    if (int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* m = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (m != MAP_FAILED) {
                data->mapped = m;
                data->data = static_cast<const char*>(m);
                data->size = std::size_t(st.st_size);
            }
        }
        ::close(fd);
    }
#endif
    // Through SDL_RWops, which also reads an APK asset (the shipped font on Android).
    if (!data->mapped) {
        if (std::optional<std::string> b = readWholeFile(path)) data->owned.assign(b->begin(), b->end());
        data->data = data->owned.data();
        data->size = data->owned.size();
    }
    std::shared_ptr<const FontBytes> out = data->size ? std::move(data) : nullptr;
    s.bytes[path] = out;
    return out;
}

TTF_Font* openFont(bool bold, int size, int outline) {
    FontState& s = state();
    auto key = std::make_tuple(bold, size, outline);
    if (auto it = s.open.find(key); it != s.open.end()) return it->second;
    TTF_Font* f = nullptr;
    const std::string& path = fontFile(bold);
    if (ttfReady() && !path.empty()) {
        if (auto data = fontBytes(path); data && data->size > 0) {
            SDL_RWops* rw = SDL_RWFromConstMem(data->data, int(data->size));
            f = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
        }
        if (f) {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            if (outline > 0) TTF_SetFontOutline(f, outline);
        }
    }
    if (!f && !s.failureLogged[bold]) {
        s.failureLogged[bold] = true;
        log("UI: no font could be opened for " + std::string(bold ? "bold" : "regular") +
            " text (tried \"" + path + "\"" + (path.empty() ? "" : std::string(": ") + TTF_GetError()) +
            "); labels draw nothing");
    }
    s.open[key] = f;  // a failure is remembered too, so it is not retried every frame
    return f;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

struct Layout {
    int width = 0, height = 0;     // the text block, outline included, shadow excluded
    int lineSkip = 0, fontHeight = 0;
    std::vector<int> lineWidths;
    std::vector<std::string_view> lines;
};

bool layOut(std::string_view text, const TextStyle& st, TTF_Font* f, Layout& out) {
    out.lines = splitLines(text);
    out.fontHeight = TTF_FontHeight(f);
    out.lineSkip = std::max(1, int(std::lround(TTF_FontLineSkip(f) * st.lineSpacing)));
    int maxW = 0;
    for (std::string_view l : out.lines) {
        int w = 0, h = 0;
        if (!l.empty()) {
            std::string s(l);
            if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) w = 0;
        }
        out.lineWidths.push_back(w);
        maxW = std::max(maxW, w);
    }
    int ol = st.outline;
    out.width = maxW + 2 * ol;
    out.height = int(out.lines.size() - 1) * out.lineSkip + out.fontHeight + 2 * ol;
    return maxW > 0;
}

// Coverage (alpha 0..255) of white text drawn by TTF, blitted into `cov` at (x, y).
void blitCoverage(TTF_Font* f, std::string_view line, std::vector<std::uint8_t>& cov, int covW,
                  int covH, int x, int y) {
    std::string s(line);
    SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surf) return;
    // Blended text comes as ARGB8888 already; anything else is converted first.
    SDL_Surface* conv = surf;
    if (surf->format->format != SDL_PIXELFORMAT_ARGB8888) {
        conv = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surf);
        if (!conv) return;
    }
    SDL_LockSurface(conv);
    const int col0 = std::max(0, -x), col1 = std::min(conv->w, covW - x);
    for (int row = 0; row < conv->h && col0 < col1; ++row) {
        int ty = y + row;
        if (ty < 0 || ty >= covH) continue;
        const auto* src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(conv->pixels) + row * conv->pitch);
        std::uint8_t* d = cov.data() + std::size_t(ty) * std::size_t(covW);
        for (int col = col0; col < col1; ++col) d[col + x] = std::max(d[col + x], std::uint8_t(src[col] >> 24));
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
}

// v / 255 for v up to 65535, exactly.
inline std::uint32_t div255(std::uint32_t v) { return (v * 0x8081u) >> 23; }

// n / d for d from 1 to 255 and n below 2^18, exactly, by a multiplication.
struct Reciprocals {
    std::uint64_t m[256] = {};
    Reciprocals() {
        for (std::uint64_t d = 1; d < 256; ++d) m[d] = ((std::uint64_t(1) << 40) + d - 1) / d;
    }
    std::uint32_t divide(std::uint32_t n, std::uint32_t d) const { return std::uint32_t((std::uint64_t(n) * m[d]) >> 40); }
};
const Reciprocals kReciprocals;

// Source-over of `color` with coverage `cov` onto straight-alpha RGBA `dst` (integer maths).
void composite(Image& dst, const std::vector<std::uint8_t>& cov, int covW, int covH, int ox, int oy, Color c) {
    const std::uint32_t rgb = std::uint32_t(c.r) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16);
    const int x0 = std::max(0, -ox), x1 = std::min(covW, dst.width - ox);
    for (int y = 0; y < covH && x0 < x1; ++y) {
        int dy = y + oy;
        if (dy < 0 || dy >= dst.height) continue;
        const std::uint8_t* row = cov.data() + std::size_t(y) * std::size_t(covW);
        std::uint32_t* out = dst.pixels.data() + std::size_t(dy) * std::size_t(dst.width);
        for (int x = x0; x < x1; ++x) {
            if (!row[x]) continue;
            std::uint32_t sa = div255(std::uint32_t(row[x]) * c.a + 127);
            if (!sa) continue;
            std::uint32_t& p = out[x + ox];
            std::uint32_t da = p >> 24;
            if (da == 0 || sa == 255) {
                p = rgb | (sa << 24);
                continue;
            }
            std::uint32_t keep = div255(da * (255 - sa));  // what shows through, times 255
            std::uint32_t oa = sa + keep;
            auto ch = [&](int shift, std::uint32_t sc) {
                std::uint32_t d = (p >> shift) & 0xFF;
                return kReciprocals.divide(sc * sa + d * keep + oa / 2, oa) & 0xFF;
            };
            p = ch(0, c.r) | (ch(8, c.g) << 8) | (ch(16, c.b) << 16) | (oa << 24);
        }
    }
}

TextStyle sanitized(TextStyle st) {
    st.pixelSize = std::clamp(st.pixelSize, 1, kMaxPixelSize);
    st.outline = std::clamp(st.outline, 0, st.pixelSize);
    st.shadowX = std::clamp(st.shadowX, -st.pixelSize, st.pixelSize);
    st.shadowY = std::clamp(st.shadowY, -st.pixelSize, st.pixelSize);
    if (!(st.lineSpacing > 0.1f)) st.lineSpacing = 0.1f;
    if (!(st.lineSpacing < 10.0f)) st.lineSpacing = 10.0f;
    return st;
}

}  // namespace

const std::string& fontFile(bool bold) {
    own();
    FontState& s = state();
    if (s.overridden) return s.override_;
    if (!s.looked[bold]) {
        s.files[bold] = lookUp(bold);
        s.looked[bold] = true;
    }
    return s.files[bold];
}

void setFontFileOverride(std::string path) {
    own();
    closeFonts();
    FontState& s = state();
    s.overridden = !path.empty();
    s.override_ = std::move(path);
    s.looked[0] = s.looked[1] = false;  // back to the lookup: it runs again (the content may have changed)
    s.failureLogged[0] = s.failureLogged[1] = false;
    ++s.generation;
}

int fontGeneration() { return state().generation; }

bool fontAvailable(bool bold) {
    own();
    return openFont(bold, 16, 0) != nullptr;
}

char32_t missingGlyph(std::string_view text, bool bold) {
    own();
    TTF_Font* f = openFont(bold, 16, 0);
    if (!f) return 0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + std::size_t(n) > text.size()) return 0xFFFD;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((cc & 0xC0) != 0x80) return 0xFFFD;
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += std::size_t(n);
        if (cp != U'\n' && cp != U'\r' && !TTF_GlyphIsProvided32(f, Uint32(cp))) return cp;
    }
    return 0;
}

void closeFonts() {
    own();
    dropTextCache();
    FontState& s = state();
    for (auto& [k, f] : s.open)
        if (f) TTF_CloseFont(f);
    s.open.clear();
}

Vec2 measureText(std::string_view text, const TextStyle& style) {
    if (text.empty()) return {};
    own();
    const TextStyle st = sanitized(style);
    TTF_Font* f = openFont(st.bold, st.pixelSize, 0);
    if (!f) return {};
    Layout lay;
    if (!layOut(text, st, f, lay)) return {};
    return {float(lay.width + std::abs(st.shadowX)), float(lay.height + std::abs(st.shadowY))};
}

namespace {

// `st` is sanitized already (the cache's key is made from the same style).
std::shared_ptr<const Image> drawText(std::string_view text, const TextStyle& st) {
    const int size = st.pixelSize, ol = st.outline;
    TTF_Font* f = openFont(st.bold, size, 0);
    if (!f) return nullptr;
    TTF_Font* fo = ol > 0 ? openFont(st.bold, size, ol) : nullptr;
    Layout lay;
    if (!layOut(text, st, f, lay)) return nullptr;

    const int W = lay.width, H = lay.height;
    if (std::int64_t(W + std::abs(st.shadowX)) * std::int64_t(H + std::abs(st.shadowY)) > kMaxTextPixels) {
        log("Text: \"" + std::string(text.substr(0, 40)) + "...\" is too large to draw (" + std::to_string(W) + "x" +
            std::to_string(H) + " pixels); skipped");
        return nullptr;
    }
    std::vector<std::uint8_t> fill(std::size_t(W) * std::size_t(H), 0);
    std::vector<std::uint8_t> edge;
    if (fo) edge.assign(fill.size(), 0);
    for (std::size_t i = 0; i < lay.lines.size(); ++i) {
        if (lay.lines[i].empty()) continue;
        int w = lay.lineWidths[i];
        int x = st.align == HAlign::Left ? ol : st.align == HAlign::Right ? W - ol - w : (W - w) / 2;
        int y = ol + int(i) * lay.lineSkip;
        blitCoverage(f, lay.lines[i], fill, W, H, x, y);
        if (fo) blitCoverage(fo, lay.lines[i], edge, W, H, x - ol, y - ol);
    }

    const int sx = st.shadowX, sy = -st.shadowY;  // image rows run downward
    auto img = std::make_shared<Image>(W + std::abs(sx), H + std::abs(sy));
    const int cx = sx < 0 ? -sx : 0, cy = sy < 0 ? -sy : 0;
    if (sx != 0 || sy != 0) {
        const std::vector<std::uint8_t>& shape = fo ? edge : fill;
        std::vector<std::uint8_t> both = shape;
        if (fo)
            for (std::size_t i = 0; i < both.size(); ++i) both[i] = std::max(both[i], fill[i]);
        composite(*img, both, W, H, cx + sx, cy + sy, st.shadowColor);
    }
    if (fo) composite(*img, edge, W, H, cx, cy, st.outlineColor);
    composite(*img, fill, W, H, cx, cy, st.color);
    return img;
}

// Texts drawn lately, shared by every label that shows the same text in the same style: a panel
// built again (the level select's buttons), a counter going back to a number it showed, or a
// text drawn ahead of its showing costs no drawing. Bounded by the pixels it keeps; the oldest
// used go first.
struct TextCache {
    struct Entry {
        std::shared_ptr<const Image> image;
        std::uint64_t used = 0;
    };
    std::map<std::string, Entry> entries;
    std::size_t bytes = 0;
    std::uint64_t clock = 0;
    std::uint64_t drawn = 0;

    static constexpr std::size_t kMaxBytes = std::size_t(2) << 20;

    static std::string keyOf(std::string_view text, const TextStyle& st) {
        std::string k;
        k.reserve(text.size() + 48);
        auto put = [&](std::int64_t v) {
            k += std::to_string(v);
            k += ',';
        };
        auto colour = [&](Color c) { put((std::int64_t(c.r) << 24) | (c.g << 16) | (c.b << 8) | c.a); };
        put(st.pixelSize);
        put(st.bold);
        colour(st.color);
        put(int(st.align));
        std::int32_t spacing = 0;
        static_assert(sizeof spacing == sizeof st.lineSpacing);
        std::memcpy(&spacing, &st.lineSpacing, sizeof spacing);
        put(spacing);
        put(st.outline);
        colour(st.outlineColor);
        put(st.shadowX);
        put(st.shadowY);
        colour(st.shadowColor);
        k += text;
        return k;
    }
    static std::size_t sizeOf(const Image& img) { return std::size_t(img.width) * std::size_t(img.height) * 4; }

    void add(std::string key, std::shared_ptr<const Image> img) {
        const std::size_t size = sizeOf(*img);
        if (size > kMaxBytes / 4) return;  // a giant text is not worth keeping
        while (bytes + size > kMaxBytes && !entries.empty()) {
            auto oldest = std::min_element(entries.begin(), entries.end(),
                                           [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
            bytes -= sizeOf(*oldest->second.image);
            entries.erase(oldest);
        }
        bytes += size;
        entries[std::move(key)] = {std::move(img), ++clock};
    }
    void clear() {
        entries.clear();
        bytes = 0;
    }
};

TextCache& textCache() {
    static TextCache c;
    return c;
}

}  // namespace

std::shared_ptr<const Image> renderText(std::string_view text, const TextStyle& style) {
    if (text.empty()) return nullptr;
    own();
    probe::Scope at(probe::Text);
    TextCache& cache = textCache();
    const TextStyle st = sanitized(style);
    std::string key = TextCache::keyOf(text, st);
    if (auto it = cache.entries.find(key); it != cache.entries.end()) {
        it->second.used = ++cache.clock;
        return it->second.image;
    }
    std::shared_ptr<const Image> img = drawText(text, st);
    ++cache.drawn;
    if (img) cache.add(std::move(key), img);
    return img;
}

void dropTextCache() {
    own();
    textCache().clear();
}

std::uint64_t textsDrawn() {
    own();
    return textCache().drawn;
}

void drawTextsAside(std::function<void()> work) {
    TextsAside& a = aside();
    a.finish();
    if (!work) return;
    std::lock_guard<std::mutex> hold(a.starting);
    a.thread = std::thread([&a, work = std::move(work)] {
        { std::lock_guard<std::mutex> wait(a.starting); }
        work();
    });
    a.id = a.thread.get_id();
}

void finishTextsAside() { aside().finish(); }

}  // namespace eng
