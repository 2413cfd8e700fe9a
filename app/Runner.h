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
    bool verbose = false;  // the debug log on stderr too
    bool fullscreen = false;
    int windowWidth = 0, windowHeight = 0;  // the window's size in points; 0: as it was left
    std::string artCache;  // the art's disk cache folder for a headless run (none when empty)
    bool realtime = false;  // headless: frames paced to the clock, sound through the audio driver
};

/// Parses the command line. nullopt when the program should end at once with `exitCode`: 0 after
/// --help or --version (printed on `out`), 2 when the command line is wrong (why, on `err`).
std::optional<Options> parseArgs(int argc, char** argv, int& exitCode, std::ostream& out, std::ostream& err);

/// Runs the headless game, reading script commands from `in`, writing dumps to `out`.
/// Returns the process exit code: 0; 2 for a bad script line (the store is flushed first); 1 when
/// the last flush of the store failed (with a message on stderr).
int runHeadless(const Options& opt, std::istream& in, std::ostream& out);

/// Reads one script line as a run would, without running it: nullopt when it is a good line (or
/// blank, or a comment), else the message a run would end with.
std::optional<std::string> checkScriptLine(const std::string& line);

/// Runs the game in a window until it is closed; 1 when the last flush of the store failed.
int runWindowed(const Options& opt);

}  // namespace app
