/*
 * Reads and writes the window's size, position and fullscreen flag as integers in the settings
 * store. Loading starts from the caller's defaults and lets only stored values that pass a range
 * check replace them. Saving writes the values unchecked, so the ranges are enforced at the next
 * load.
 */
#include "engine/WindowSettings.h"

#include <climits>

#include "engine/SettingsStore.h"

namespace eng {

namespace {
std::optional<int> read(const SettingsStore& s, const char* key, int lo, int hi) {
    if (!s.hasKey(key)) return std::nullopt;
    int v = s.getInt(key, 0);
    if (v < lo || v > hi) return std::nullopt;
    return v;
}
}  // namespace

WindowGeometry loadWindowGeometry(const SettingsStore& s, const WindowGeometry& defaults) {
    using G = WindowGeometry;
    G g = defaults;
    auto w = read(s, "WindowWidth", G::kMinWidth, G::kMaxSide);
    auto h = read(s, "WindowHeight", G::kMinHeight, G::kMaxSide);
    // Size is taken as a pair: a stored width of 1600 with a height of 100, below kMinHeight,
    // leaves both defaults.
    if (w && h) {
        g.width = *w;
        g.height = *h;
    }
    auto x = read(s, "WindowX", -G::kMaxCoordinate, G::kMaxCoordinate);
    auto y = read(s, "WindowY", -G::kMaxCoordinate, G::kMaxCoordinate);
    if (x && y) {
        g.x = x;
        g.y = y;
    }
    if (auto f = read(s, "WindowFullscreen", 0, 1)) g.fullscreen = *f == 1;
    return g;
}

void saveWindowGeometry(SettingsStore& s, const WindowGeometry& g) {
    s.setInt("WindowWidth", g.width);
    s.setInt("WindowHeight", g.height);
    if (g.x && g.y) {
        s.setInt("WindowX", *g.x);
        s.setInt("WindowY", *g.y);
    }
    s.setInt("WindowFullscreen", g.fullscreen ? 1 : 0);
}

}  // namespace eng
