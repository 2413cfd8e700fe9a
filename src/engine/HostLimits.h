#pragma once
// Bounds on what a host may send, shared by the transports that queue its callbacks: a host
// that floods the game slows it down by a frame at most, and a long text cannot fill the log.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Host.h"

namespace eng::hostlimits {

/// Callbacks handed over in one frame, as the bridge delivers them; the rest wait, in order.
inline constexpr std::size_t callbacksPerFrame = HostBridge::maxCallbacksPerFrame;
/// Bytes of callbacks handed over in one frame (one larger callback still goes alone).
inline constexpr std::size_t bytesPerFrame = HostBridge::maxBytesPerFrame;
/// Callbacks held while the game does not read them; later ones are dropped and counted.
inline constexpr std::size_t pendingCallbacks = 4096;
/// Bytes held while the game does not read them.
inline constexpr std::size_t pendingBytes = 8 * 1024 * 1024;
/// Longest text of one callback; a longer one is dropped.
inline constexpr std::size_t textBytes = 1024 * 1024;
/// Longest object or method name.
inline constexpr std::size_t nameBytes = 256;
/// How much of a host's text a log line shows.
inline constexpr std::size_t logText = 200;

/// `s` cut to `logText` bytes (at a UTF-8 boundary) with "..." when it was longer.
inline std::string forLog(std::string_view s) {
    if (s.size() <= logText) return std::string(s);
    std::size_t n = logText;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return std::string(s.substr(0, n)) + "...";
}

}  // namespace eng::hostlimits
