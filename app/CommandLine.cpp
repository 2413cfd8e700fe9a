/*
 * Turns the exceptions CLI11 throws into printed text and an exit code, and splits a size into two
 * bounded integers; neither function ends the process, so the caller must act on the result.
 */
#include "CommandLine.h"

#include <ostream>
#include <regex>

#include "engine/Format.h"

namespace app {

std::optional<int> parseCommandLine(CLI::App& cli, int argc, char** argv, std::string_view usage,
                                    std::ostream& out, std::ostream& err) {
    // The help and version exceptions derive from ParseError, so its handler must stay last or
    // --help would end with 2.
    try {
        cli.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::CallForHelp&) {
        out << cli.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << cli.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion&) {
        out << cli.get_name() << " " << TOPPLE_VERSION << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // CLI11 says "--seed: 1 required N missing" for a flag given without its value.
        static const std::regex missing(R"(^(\S+): \d+ required \S+ missing$)");
        // Only a message matching the whole pattern changes: "--seed: 1 required N missing"
        // becomes "--seed needs a value".
        std::string why = std::regex_replace(std::string(e.what()), missing, "$1 needs a value");
        err << cli.get_name() << ": " << why << "\n" << usage << "\n";
        return 2;
    }
}

std::optional<std::pair<int, int>> parseSize(std::string_view text, int lo, int hi) {
    auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = eng::parseInt(text.substr(0, x));
    auto h = eng::parseInt(text.substr(x + 1));
    // Checked before the casts below: within int bounds, narrowing loses nothing.
    if (!w || !h || *w < lo || *h < lo || *w > hi || *h > hi) return std::nullopt;
    return std::pair<int, int>{int(*w), int(*h)};
}

}  // namespace app
