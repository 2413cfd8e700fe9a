// The window geometry's keys in the settings store: what a run leaves is what the next one opens
// with (through a real file), and values out of range or half a pair fall back to the defaults.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/WindowSettings.h"

namespace {

using eng::WindowGeometry;

// Saves the geometry through one store and reads it back through another, opened after the first
// has gone out of scope. The values can therefore only arrive by way of settings.json, not through
// memory shared between the two.
TEST(WindowSettings, WhatARunLeavesTheNextOneOpensWith) {
    eng::setLogEcho(false);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("topple-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        eng::SettingsStore store(dir / "settings.json");
        EXPECT_FALSE(store.hasKey("WindowWidth")) << "nothing before the first window closes";
        WindowGeometry g;
        g.width = 1024;
        g.height = 600;
        g.x = -300;  // a display left of the first one
        g.y = 40;
        g.fullscreen = true;
        eng::saveWindowGeometry(store, g);
        // An assertion that ends the test here, because without a written file every later check
        // would fail for the same reason.
        ASSERT_TRUE(store.flush());
    }
    eng::SettingsStore store(dir / "settings.json");
    // Copied into an ordered map so that the comparison covers the whole store: an extra key fails
    // it just as a missing one does.
    const std::map<std::string, int> keys(store.values().begin(), store.values().end());
    EXPECT_EQ(keys, (std::map<std::string, int>{{"WindowFullscreen", 1},
                                                {"WindowHeight", 600},
                                                {"WindowWidth", 1024},
                                                {"WindowX", -300},
                                                {"WindowY", 40}}));
    WindowGeometry g = eng::loadWindowGeometry(store);
    EXPECT_EQ(g.width, 1024);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(g.x, -300);
    EXPECT_EQ(g.y, 40);
    EXPECT_TRUE(g.fullscreen);
    std::filesystem::remove_all(dir);
    eng::setLogEcho(true);
}

// Size and position each stand or fall as a pair. A width of 319 also discards the good height of
// 600, while 320 by 180 is accepted. An x of 70000 drops the good y of 10 as well, leaving both
// unset.
TEST(WindowSettings, MissingOrImpossibleValuesFallBackToTheDefaults) {
    WindowGeometry defaults;
    defaults.width = 800;
    defaults.height = 500;
    const struct {
        const char* name;
        std::map<std::string, int> stored;
        int width, height;
        std::optional<int> x, y;
        bool fullscreen;
    } cases[] = {
        {"empty store", {}, 800, 500, {}, {}, false},
        {"all good", {{"WindowWidth", 320}, {"WindowHeight", 180}, {"WindowX", 0}, {"WindowY", 0}, {"WindowFullscreen", 0}},
         320, 180, 0, 0, false},
        {"too narrow", {{"WindowWidth", 319}, {"WindowHeight", 600}}, 800, 500, {}, {}, false},
        {"too tall", {{"WindowWidth", 1000}, {"WindowHeight", 16385}}, 800, 500, {}, {}, false},
        {"negative size", {{"WindowWidth", -1280}, {"WindowHeight", -720}}, 800, 500, {}, {}, false},
        {"width alone", {{"WindowWidth", 1000}}, 800, 500, {}, {}, false},
        {"x alone", {{"WindowX", 10}}, 800, 500, {}, {}, false},
        {"far away", {{"WindowX", 70000}, {"WindowY", 10}}, 800, 500, {}, {}, false},
        {"fullscreen 2", {{"WindowFullscreen", 2}}, 800, 500, {}, {}, false},
        {"fullscreen", {{"WindowFullscreen", 1}}, 800, 500, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::SettingsStore store;
        // Only the listed keys are written, so a key left out of a row is truly absent rather than
        // zero.
        for (const auto& [k, v] : c.stored) store.setInt(k, v);
        WindowGeometry g = eng::loadWindowGeometry(store, defaults);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        // Both sides are optionals: an empty one in the table demands no position at all, which
        // differs from a stored 0.
        EXPECT_EQ(g.x, c.x);
        EXPECT_EQ(g.y, c.y);
        EXPECT_EQ(g.fullscreen, c.fullscreen);
    }
}

}  // namespace
