// The include rule of the source tree: includes point down (app → scenes → game → subsystems →
// engine); the subsystems reach the game only through game/ManagerLink.h.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One row of the include table. An allowed header wins over its forbidden folder: with game
// forbidden, game/ManagerLink.h passes and game/Manager.h is reported.
struct Rule {
    const char* folder;
    std::set<std::string> forbidden;  // top folders of src/ it may not include
    std::set<std::string> allowed;    // headers allowed despite that
};

std::vector<std::string> offending(const Rule& rule) {
    const fs::path root = fs::path(TOPPLE_SOURCE_DIR) / "src";
    // Group 1 is the first folder and group 2 the rest of the path. Includes in angle brackets or
    // without a folder don't match, nor does a line that begins with a comment sign.
    const std::regex include(R"re(^\s*#\s*include\s+"([^"/]+)/([^"]+)")re");
    std::vector<std::string> out;
    // Walks nested folders too. A folder that does not exist makes the iterator throw, so renaming
    // one fails the test and does not pass as an empty list.
    for (const auto& e : fs::recursive_directory_iterator(root / rule.folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, include) && rule.forbidden.count(m[1]) &&
                !rule.allowed.count(m[1].str() + "/" + m[2].str()))
                out.push_back(fs::relative(e.path(), root).string() + " -> " + m[1].str() + "/" + m[2].str());
    }
    return out;
}

}  // namespace

TEST(IncludeRule, IncludesPointDown) {
    const std::set<std::string> game = {"game", "scenes"};
    const std::set<std::string> all = {"game", "scenes", "shooting", "layout", "host", "audio", "art", "text", "ui"};
    const std::set<std::string> link = {"game/ManagerLink.h"};
    // The engine may include none of the listed folders, while game is barred only from scenes.
    // Subsystems may include one another.
    const Rule rules[] = {
        {"engine", all, {}},
        {"shooting", game, link},
        {"layout", game, link},
        {"host", game, link},
        {"audio", game, {}},
        {"art", game, {}},
        {"text", game, {}},
        {"ui", game, {}},
        {"game", {"scenes"}, {}},
    };
    for (const Rule& r : rules) {
        const std::vector<std::string> bad = offending(r);
        // Prints each offending file with the header it includes, so a failure names the lines to
        // change.
        EXPECT_TRUE(bad.empty()) << r.folder << ": " << testing::PrintToString(bad);
    }
}
