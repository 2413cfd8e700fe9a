// The text-table parser and the check that reports a file that is no table.

#include <cstdint>
#include <string_view>

#include "text/TextManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TextManager::Table table;
    TextManager::ParseInto(text, table);
    (void)TextManager::Problem(text);
    return 0;
}
