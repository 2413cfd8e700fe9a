/*
 * Converts numbers with std::to_chars and std::from_chars. The formatters name NaN and infinity
 * themselves before converting; the parsers return nullopt unless the conversion succeeds and uses
 * the whole text.
 */
#include "engine/Format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace eng {

// Negative `decimals` count as 0. With one decimal, -0.04 first becomes "-0.0" and ends as "0.0",
// while -0.06 stays "-0.1".
std::string formatFixed(double v, int decimals) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    std::string s(buf, r.ptr);
    // "-0.0" reads badly on screen; a value that rounds to zero has no sign.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string formatFloat(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string formatInt(long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::optional<long long> parseInt(std::string_view s) {
    if (s.empty()) return std::nullopt;
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use: "12a" yields 12 but leaves ptr short
    // of the end, so it is refused. A value out of range sets ec.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parseDouble(std::string_view s) {
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace eng
