// The runner's script lines: each line is read as a run reads it, and then run in a headless game,
// except lines that would write files (screenshot) and counts and times above a few frames, which
// only cost time.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "Runner.h"
#include "FuzzInput.h"
#include "engine/Log.h"
#include "engine/Format.h"

namespace fs = std::filesystem;

namespace {
fs::path g_dir;

// Whether running `line` is cheap and harmless.
bool worthRunning(const std::string& line) {
    std::istringstream words(line);
    std::string command, word;
    words >> command;
    if (command == "screenshot") return false;
    if (command != "frames" && command != "wait" && command != "drag") return true;
    while (words >> word)
        if (auto v = eng::parseDouble(word); v && *v > 20) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setLogEcho(false);
    g_dir = fuzz::scratchFolder("runner");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream all(std::string(reinterpret_cast<const char*>(data), size));
    std::string script, line;
    int lines = 0;
    while (std::getline(all, line) && lines < 40) {
        if (std::optional<std::string> error = app::checkScriptLine(line); error && error->size() > 200)
            __builtin_trap();  // the message is short, whatever the line
        if (worthRunning(line)) {
            script += line + "\n";
            ++lines;
        }
    }
    app::Options opt;
    opt.headless = true;
    opt.dataDir = g_dir.string();
    std::istringstream in(script);
    std::ostringstream out;
    int code = app::runHeadless(opt, in, out);
    if (code != 0 && code != 2) __builtin_trap();  // the store's folder is writable
    return 0;
}
