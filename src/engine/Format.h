#pragma once
// Locale-free number formatting and parsing: always a dot, never thousands separators.

#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// `v` with exactly `decimals` digits after the dot (correctly rounded).
std::string formatFixed(double v, int decimals);
/// Shortest text that reads back as the same float.
std::string formatFloat(float v);
std::string formatInt(long long v);
/// Whole text must be a decimal integer (optional leading '-').
std::optional<long long> parseInt(std::string_view s);
/// Whole text must be a decimal number with a dot.
std::optional<double> parseDouble(std::string_view s);

}  // namespace eng
