#pragma once
// What every program of the game does with its command line, on CLI11: --help and --version print
// on stdout and end with 0; a wrong command line prints one line saying why and the usage on
// stderr and ends with 2.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

#ifndef TOPPLE_VERSION
#define TOPPLE_VERSION "0"
#endif

namespace app {

/// Parses `argv` into `cli`'s options. nullopt when the program goes on; else its exit code, after
/// printing the help or version on `out`, or "<program>: <why>" and `usage` on `err`.
std::optional<int> parseCommandLine(CLI::App& cli, int argc, char** argv, std::string_view usage,
                                    std::ostream& out, std::ostream& err);

/// "WIDTHxHEIGHT" with both whole numbers in [lo, hi]; nullopt otherwise.
std::optional<std::pair<int, int>> parseSize(std::string_view text, int lo, int hi);

}  // namespace app
