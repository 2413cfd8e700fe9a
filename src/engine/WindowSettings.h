#pragma once
// The window's geometry as the settings store remembers it between runs: the windowed size and
// position, and whether it was fullscreen. Keys: "WindowWidth", "WindowHeight" (points),
// "WindowX", "WindowY" (the top-left corner on the desktop; absent: centred), "WindowFullscreen"
// (0 or 1). Values a damaged or hand-edited store may hold outside the ranges below are ignored.

#include <optional>

namespace eng {

class SettingsStore;

struct WindowGeometry {
    /// Windowed size in points, kMinWidth…kMaxSide × kMinHeight…kMaxSide.
    int width = 1280, height = 720;
    /// The windowed top-left corner; nullopt: centred on the first display.
    std::optional<int> x, y;
    bool fullscreen = false;

    static constexpr int kMinWidth = 320, kMinHeight = 180, kMaxSide = 16384;
    /// Desktop coordinates beyond this are not a place a window can be.
    static constexpr int kMaxCoordinate = 65535;
};

/// The geometry the store remembers, each value that is missing or out of range taken from
/// `defaults` (a position only as a pair).
WindowGeometry loadWindowGeometry(const SettingsStore& store, const WindowGeometry& defaults = {});
/// Remembers `g` in the store (durable at its next flush); an unknown position removes nothing
/// but is not written.
void saveWindowGeometry(SettingsStore& store, const WindowGeometry& g);

}  // namespace eng
