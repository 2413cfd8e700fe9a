// The settings store's load: the text reader on its own, and a store opened on the text as a file
// (which keeps damage aside), whose flush must read back as exactly the keys it kept.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"

namespace fs = std::filesystem;

namespace {
fs::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setLogEcho(false);
    g_dir = fuzz::scratchFolder("settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    eng::SettingsText decoded = eng::decodeSettings(text);
    if (!decoded.object && !decoded.values.empty()) __builtin_trap();

    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_dir, ec)) fs::remove_all(e.path(), ec);
    const fs::path file = g_dir / "settings.json";
    std::ofstream(file, std::ios::binary) << text;
    eng::SettingsStore store(file);
    if (store.values() != decoded.values) __builtin_trap();
    if (!store.flush() || !store.waitForFlush()) __builtin_trap();
    if (eng::SettingsStore(file).values() != store.values()) __builtin_trap();
    return 0;
}
