// The host's line protocol: decoding one line, the escapes (which must round-trip), and the
// pipe's reading of what a host writes, fed in pieces of any size with takes of any size.

#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "engine/HostPipe.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setLogEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    (void)eng::parseHostLine(all);
    if (eng::hostUnescape(eng::hostEscape(all)) != all) __builtin_trap();
    if (eng::hostEscape(all).find('\n') != std::string::npos) __builtin_trap();

    fuzz::Input in(data, size);
    eng::HostLineReader reader;
    while (!in.empty()) {
        std::size_t piece = 1 + in.below(4096);
        std::size_t lines = in.below(80);
        std::string bytes;
        for (std::size_t i = 0; i < piece && !in.empty(); ++i) bytes += char(in.byte());
        reader.feed(bytes);
        if (reader.take(lines).size() > lines) __builtin_trap();
    }
    while (reader.linesWaiting()) reader.take(64);
    (void)reader.finish();
    if (reader.buffered() != 0) __builtin_trap();
    return 0;
}
