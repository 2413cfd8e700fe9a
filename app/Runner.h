#pragma once
// The runners of the game: a desktop window, or a headless run driven by a script.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    std::uint32_t seed = 1;
    int width = 1920, height = 1080;
    std::string dataDir;
    std::string hostCmd;
    std::string script;  // a file, or "-" for standard input
    std::string artCache;  // the art's disk cache folder for a headless run (none when empty)
    bool realtime = false;  // headless: frames paced to the clock, sound through the audio driver
};

/// Parses the command line; returns nullopt (after printing why) when it is wrong.
std::optional<Options> parseArgs(int argc, char** argv);

/// Runs the headless game, reading script commands from `in`, writing dumps to `out`.
/// Returns the process exit code (0, or 2 for a script error).
int runHeadless(const Options& opt, std::istream& in, std::ostream& out);

/// Runs the game in a window until it is closed.
int runWindowed(const Options& opt);

}  // namespace app
