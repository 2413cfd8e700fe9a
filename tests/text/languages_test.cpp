// The shipped languages: every table in step with the English one and drawable with the font,
// the language picked from the system's locales, and the player's choice stored and shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/Text.h"
#include "engine/UI.h"
#include "text/Languages.h"
#include "text/TextManager.h"
#include "text/tx_LOC.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTables = fs::path(TOPPLE_SOURCE_DIR) / "content" / "Languages";

struct Entry {
    std::string key, text;
};

// The entries of a table file in order, read strictly: key line, text line, one empty line.
// Anything else is reported in `problems`.
std::vector<Entry> readStrict(const std::string& name, std::vector<std::string>& problems) {
    // Binary mode hands over the bytes as they are, so a carriage return is seen on any platform.
    std::ifstream in(kTables / (name + ".txt"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str();
    if (all.find('\r') != std::string::npos) problems.push_back("carriage returns");
    std::vector<std::string> lines;
    std::istringstream ls(all);
    for (std::string l; std::getline(ls, l);) lines.push_back(l);
    std::vector<Entry> out;
    // Entries start at indices 0, 3, 6 and so on. A line too many or too few shifts the ones after
    // it, so one slip can be reported for many entries; the first report is the one to look at.
    for (std::size_t i = 0; i < lines.size(); i += 3) {
        const std::string at = name + " line " + std::to_string(i + 1);
        if (i + 2 >= lines.size() || !lines[i + 2].empty()) problems.push_back(at + ": entry not closed by an empty line");
        // The opening part alone is 7 characters and itself ends in a quote. Asking for 8 keeps
        // that one quote from counting as both the opening and the closing one.
        if (!lines[i].starts_with("msgid \"") || !lines[i].ends_with("\"") || lines[i].size() < 8) {
            problems.push_back(at + ": not a key line");
            continue;
        }
        if (i + 1 >= lines.size() || !lines[i + 1].starts_with("msgstr \"") || !lines[i + 1].ends_with("\"") ||
            lines[i + 1].size() < 9) {
            problems.push_back(at + ": no text line after the key");
            continue;
        }
        // Cuts away the prefix and the last quote: msgid "PLAY" has 12 characters, so 4 are taken
        // from position 7; msgstr "JOUER" has 14, so 5 are taken from position 8.
        out.push_back({lines[i].substr(7, lines[i].size() - 8), lines[i + 1].substr(8, lines[i + 1].size() - 9)});
    }
    return out;
}

// The placeholders of a text ({}, {0}, {name}, %d, %s, %1$s ...), sorted.
std::multiset<std::string> placeholders(const std::string& text) {
    // The last set holds a percent sign too, so an escaped %% counts as a placeholder and must be
    // kept by a translation.
    static const std::regex re(R"(\{[A-Za-z0-9_]*\}|%(\d+\$)?[-+ #0]*\d*(\.\d+)?[diouxXfFeEgGcs%])");
    // A multiset ignores order but counts repeats: a translation may swap {0} and {1}, but not
    // drop one or use it twice.
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

TEST(LanguageTables, EveryTableHasTheEnglishKeysAndOnlyThose) {
    std::vector<std::string> problems;
    // English is the yardstick for the other tables, so a fault in it ends the test before
    // anything is compared.
    const std::vector<Entry> english = readStrict("local_en", problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    // Keeps an empty or badly cut English table from making the comparisons below pass with little
    // to compare.
    ASSERT_GT(english.size(), 40u);
    std::map<std::string, std::string> en;
    for (const Entry& e : english) en[e.key] = e.text;
    // The map folds equal keys into one, so a repeated key makes it smaller than the list.
    ASSERT_EQ(en.size(), english.size()) << "a key twice in the English table";

    for (const Languages::Language& lang : Languages::all()) {
        SCOPED_TRACE(lang.table());
        std::vector<std::string> faults;
        const std::vector<Entry> entries = readStrict(lang.table(), faults);
        // Reported without stopping, so one run shows the faults of every listed table.
        for (const std::string& p : faults) ADD_FAILURE() << p;
        std::set<std::string> seen;
        for (const Entry& e : entries) {
            EXPECT_TRUE(seen.insert(e.key).second) << "key twice: " << e.key;
            EXPECT_TRUE(en.count(e.key)) << "key not in English: " << e.key;
            EXPECT_FALSE(e.text.empty()) << "empty text for " << e.key;
            EXPECT_TRUE(eng::validUtf8(e.text)) << "not UTF-8: " << e.key;
            // The check matters for more than the comparison: en[] would insert an unknown key,
            // which would then be demanded of the later tables and change the size expected of the
            // parser.
            if (en.count(e.key)) {
                EXPECT_EQ(placeholders(e.text), placeholders(en[e.key])) << e.key;
            }
        }
        for (const auto& [key, text] : en) EXPECT_TRUE(seen.count(key)) << "missing: " << key;

        // And the game's own parser reads every entry of it.
        std::ifstream in(kTables / (lang.table() + ".txt"), std::ios::binary);
        // The strict reader above is the test's own, so the file goes through the game's parser as
        // well; a smaller count means that it lost entries.
        std::stringstream ss;
        ss << in.rdbuf();
        TextManager::Table parsed;
        TextManager::ParseInto(ss.str(), parsed);
        EXPECT_EQ(parsed.size(), en.size());
    }
}

// Compares the folder with the list as sets, so a file nobody lists fails just as a listed
// language without a file does.
TEST(LanguageTables, EveryTableFileIsListedAndEveryListedOneShips) {
    std::set<std::string> files, listed, ids;
    for (const auto& f : fs::directory_iterator(kTables))
        if (f.path().extension() == ".txt") files.insert(f.path().stem().string());
    for (const Languages::Language& lang : Languages::all()) {
        listed.insert(lang.table());
        EXPECT_TRUE(ids.insert(std::to_string(lang.id)).second) << "id used twice: " << lang.id;
        EXPECT_GT(lang.id, 0) << "0 stands for no choice";
        // The address is compared, so byId() must return the listed entry itself and not a copy or
        // another one with the same id.
        EXPECT_EQ(Languages::byId(lang.id), &lang);
    }
    EXPECT_EQ(files, listed);
    EXPECT_EQ(Languages::all().front().table(), "local_en") << "English is the fallback and comes first";
}

TEST(LanguageTables, TheFontHasEveryCharacter) {
    ASSERT_TRUE(eng::fontAvailable(true));
    for (const Languages::Language& lang : Languages::all()) {
        SCOPED_TRACE(lang.table());
        std::vector<std::string> faults;
        std::vector<Entry> entries = readStrict(lang.table(), faults);
        // The language's own name comes from the code and not from its table, so it is added here
        // to be checked with the rest.
        entries.push_back({"own name", lang.name});
        for (const Entry& e : entries)
            for (bool bold : {true, false}) {
                char32_t missing = eng::missingGlyph(e.text, bold);
                EXPECT_EQ(missing, 0u) << e.key << ": U+" << std::hex << std::uint32_t(missing)
                                       << (bold ? " (bold)" : "");
            }
    }
    // A missingGlyph() that returned 0 for everything would pass the loop above; a character the
    // font lacks must be named.
    EXPECT_EQ(eng::missingGlyph("\xE4\xB8\xAD", false), U'\u4E2D') << "the check itself sees a missing glyph";
}

TEST(LanguageChoice, FromTheSystemsLocales) {
    struct Case {
        std::vector<std::string> locales;
        const char* expected;
    };
    // Region, encoding and letter case do not matter, and the first locale with a shipped language
    // wins: ja_JP is passed over and fr_CA gives French ahead of de. The last five rows end at
    // English, among them an empty list and an empty name.
    const std::vector<Case> cases = {
        {{"de_DE"}, "de"},
        {{"pt_BR"}, "pt"},
        {{"pt-PT"}, "pt"},
        {{"TR"}, "tr"},
        {{"ru_RU.UTF-8"}, "ru"},
        {{"ja_JP", "fr_CA", "de"}, "fr"},
        {{"zh_CN"}, "en"},
        {{"C"}, "en"},
        {{}, "en"},
        {{""}, "en"},
        {{"english"}, "en"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& l : c.locales) joined += l + " ";
        EXPECT_STREQ(Languages::forLocales(c.locales).code, c.expected) << joined;
    }
}

// An engine with a store in memory, the real tables, and the system saying `lang`.
class LanguageChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogEcho(false);
        // Copied into a string, since the pointer from getenv() may not survive the setenv()
        // below.
        saved = std::getenv("LANG") ? std::optional<std::string>(std::getenv("LANG")) : std::nullopt;
        savedList = std::getenv("LANGUAGE") ? std::optional<std::string>(std::getenv("LANGUAGE")) : std::nullopt;
        unsetenv("LANGUAGE");
        setenv("LANG", "de_DE.UTF-8", 1);
        // These two are static and outlive a test; without the reset a table loaded by an earlier
        // one could still answer.
        TextManager::textTable.reset();
        TextManager::instance.reset();
        eng::setContentRoot(fs::path(TOPPLE_SOURCE_DIR) / "content");
    }
    // Runs while the engine member still exists, and leaves the environment, the content root and
    // the text statics clear for the tests that follow.
    void TearDown() override {
        if (saved) {
            setenv("LANG", saved->c_str(), 1);
        } else {
            unsetenv("LANG");
        }
        if (savedList) setenv("LANGUAGE", savedList->c_str(), 1);
        eng::setContentRoot({});
        TextManager::textTable.reset();
        TextManager::instance.reset();
    }
    std::optional<std::string> saved, savedList;
    // A fixture object is made for each test, so a language stored in one does not reach the next.
    eng::Engine engine{{1920, 1080, 7}};
};

TEST_F(LanguageChoiceTest, FollowsTheSystemUntilThePlayerChooses) {
    EXPECT_STREQ(Languages::current().code, "de");
    EXPECT_FALSE(eng::settings().hasKey(Languages::kKey)) << "following the system stores nothing";

    // A shown label under a parent follows at once.
    eng::GameObject& panel = eng::createObject("Panel");
    eng::GameObject& o = eng::createObject("PlayText", &panel.transform());
    eng::Label& label = o.addComponent<eng::Label>("PLAY");
    o.addComponent<tx_LOC>().STRING = "PLAY";

    // Taken before apply(), so that logSince() returns the lines of both language changes and
    // nothing older.
    std::size_t cursor = eng::logCount();
    // No frame is run between a change and its check, so the label must be updated within the call
    // itself.
    Languages::apply();
    EXPECT_EQ(label.text, "SPIELEN");
    EXPECT_STREQ(Languages::shown().name, "Deutsch");
    Languages::choose(3);
    EXPECT_EQ(label.text, "JOUER");
    EXPECT_STREQ(Languages::shown().name, "Français");
    EXPECT_EQ(eng::settings().getInt(Languages::kKey, 0), 3);
    EXPECT_EQ(TextManager::tmpJez, "Load-local_fr");
    std::vector<std::string> lines = eng::logSince(cursor);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetLanguageJezik : local_de"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetLanguageJezik : local_fr"), lines.end());

    // The choice holds over the system's; an unknown stored id falls back to the system.
    setenv("LANG", "ru_RU.UTF-8", 1);
    // The system now says Russian, so French can only come from the stored choice.
    EXPECT_STREQ(Languages::current().code, "fr");
    Languages::choose(999);
    EXPECT_STREQ(Languages::current().code, "fr") << "an unknown id is not stored";
    // Writes past choose(), which refuses this id, to stand for a stored value that matches no
    // listed language.
    eng::settings().setInt(Languages::kKey, 999);
    EXPECT_STREQ(Languages::current().code, "ru");
}

TEST_F(LanguageChoiceTest, NextStepsThroughEveryLanguageAndWraps) {
    std::vector<std::string> seen;
    Languages::choose(Languages::all().front().id);
    // Starting on the first language, as many steps as there are languages end on the first again.
    // With three, the steps would give the second, the third and the first.
    for (std::size_t i = 0; i < Languages::all().size(); ++i) seen.push_back(Languages::next().code);
    ASSERT_EQ(seen.size(), Languages::all().size());
    EXPECT_EQ(seen.back(), "en") << "after the last comes the first";
    // No repeats in a list of that length means that no language was skipped.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
    EXPECT_EQ(TextManager::GetText("PLAY"), "PLAY");
}

}  // namespace
