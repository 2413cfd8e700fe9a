// The level-file reader: JSON text in, a validated design or one error line out.

#include <cstdint>
#include <string>
#include <string_view>

#include "layout/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto design = layout::parseLevel(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
    if (!design && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
