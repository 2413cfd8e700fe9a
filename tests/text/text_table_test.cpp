// The text table: the parser's rules, lookups, loading and relabelling of localised labels.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/UI.h"
#include "text/TextManager.h"
#include "text/tx_LOC.h"

namespace fs = std::filesystem;
using Map = std::map<std::string, std::string>;

namespace {

// Runs the parser on a fresh table, without an engine or a file. The copy into a sorted map makes
// the comparison independent of the order in which the table iterates.
Map parse(const std::string& text) {
    TextManager::Table table;
    TextManager::ParseInto(text, table);
    return Map(table.begin(), table.end());
}

struct ParseCase {
    const char* name;
    std::string text;
    Map expected;
};

TEST(TextParser, TableOfCases) {
    // A named entry is stored by the empty line after it, and its key stays current. With the text
    // "a" under A, the first empty line stores "a", a second overwrites it with an empty text, and
    // a third leaves a single line feed.
    const std::vector<ParseCase> cases = {
        {"well formed, blank line at the end",
         "msgid \"A\"\nmsgstr \"a\"\n\nmsgid \"B\"\nmsgstr \"b\"\n\n",
         {{"A", "a"}, {"B", "b"}}},
        {"last entry without a separator is not stored",
         "msgid \"A\"\nmsgstr \"a\"\n\nmsgid \"B\"\nmsgstr \"b\"\n",
         {{"A", "a"}}},
        {"two entries without a separator: only the second",
         "msgid \"A\"\nmsgstr \"a\"\nmsgid \"B\"\nmsgstr \"b\"\n\n",
         {{"B", "b"}}},
        {"two empty lines after an entry empty its text", "msgid \"A\"\nmsgstr \"a\"\n\n\n", {{"A", ""}}},
        {"a third empty line makes the text a line feed", "msgid \"A\"\nmsgstr \"a\"\n\n\n\n", {{"A", "\n"}}},
        {"empty text is stored", "msgid \"A\"\nmsgstr \"\"\n\n", {{"A", ""}}},
        {"continued text: first line lost, next replaces, later appended",
         "msgid \"A\"\nmsgstr \"first\"\nsecond\nthird\n\n",
         {{"A", "third\n"}}},
        {"a blank after the closing quote keeps the quote",
         "msgid \"A\"\nmsgstr \"abc\" \n\n",
         {{"A", "abc\""}}},
        {"no escapes; inner quotes stay",
         "msgid \"A\\n\"\nmsgstr \"say \"hi\"\\n\"\n\n",
         {{"A\\n", "say \"hi\"\\n"}}},
        {"header entry: the empty key collects the header lines",
         "msgid \"\"\nmsgstr \"\"\nProject: Topple\nLanguage: en\nCharset: UTF-8\nmsgid \"A\"\nmsgstr "
         "\"a\"\n\n",
         {{"", "Language: en\nCharset: UTF-8"}, {"A", "a"}}},
        {"CR line ends",
         "msgid \"A\"\rmsgstr \"a\"\r\rmsgid \"B\"\rmsgstr \"b\"\r\r",
         {{"A", "a"}, {"B", "b"}}},
        {"CRLF line ends",
         "msgid \"A\"\r\nmsgstr \"a\"\r\n\r\nmsgid \"B\"\r\nmsgstr \"b\"\r\n\r\n",
         {{"A", "a"}, {"B", "b"}}},
        {"a terminator at the very end adds no line", "msgid \"A\"\nmsgstr \"a\"\n", {}},
        {"empty resource", "", {}},
        {"too short key line gives the empty key", "msgid \"\nmsgstr \"a\"\n\n", {{"", "a"}}},
        {"too short text line gives the empty text", "msgid \"A\"\nmsgstr \"\n\n", {{"A", ""}}},
        {"a key stored twice: the later text wins",
         "msgid \"A\"\nmsgstr \"one\"\n\nmsgid \"A\"\nmsgstr \"two\"\n\n",
         {{"A", "two"}}},
        {"lines before the first key line are dropped",
         "junk\n\nmore junk\nmsgid \"A\"\nmsgstr \"a\"\n\n",
         {{"A", "a"}}},
        {"keys are case-sensitive",
         "msgid \"a\"\nmsgstr \"x\"\n\nmsgid \"A\"\nmsgstr \"y\"\n\n",
         {{"a", "x"}, {"A", "y"}}},
        {"UTF-8 passes through", "msgid \"A\"\nmsgstr \"Čaša ✓\"\n\n", {{"A", "Čaša ✓"}}},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(parse(c.text), c.expected) << c.name;
}

// A fresh engine, empty statics, and a content folder of our own.
class TextTableTest : public ::testing::Test {
protected:
    // The table, the instance and tmpJez are static, so they would carry one test's language into
    // the next. The engine member already exists here, as the fixture is constructed before SetUp
    // runs.
    void SetUp() override {
        eng::setLogEcho(false);
        TextManager::textTable.reset();
        TextManager::instance.reset();
        TextManager::tmpJez.clear();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("topple_text_" + std::to_string(::getpid()));
        fs::create_directories(dir / "Languages");
        eng::setContentRoot(dir);
    }
    // Clears the content root before the folder goes, so that later tests do not look in a deleted
    // directory. The engine is destroyed with the fixture, after the statics are reset.
    void TearDown() override {
        eng::setContentRoot({});
        fs::remove_all(dir);
        TextManager::textTable.reset();
        TextManager::instance.reset();
    }
    // Binary mode writes the bytes as given, which the byte offsets in the UTF-8 cases depend on.
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a load reads it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / "Languages" / (name + ".txt"), std::ios::binary) << text;
    }
    // Keeps the object inactive until its key is set, so the enabling that fills in the text
    // already sees STRING. The returned reference is to a component of the object and is valid
    // only while that exists.
    static eng::Label& makeLabel(const std::string& name, const std::string& key, eng::Transform* parent) {
        eng::GameObject& o = eng::createObject(name, parent);
        o.setActive(false);
        eng::Label& label = o.addComponent<eng::Label>("unset");
        o.addComponent<tx_LOC>().STRING = key;
        o.setActive(true);
        return label;
    }

    eng::Engine engine{{1920, 1080, 7}};
    fs::path dir;
};

TEST_F(TextTableTest, LookupRules) {
    EXPECT_EQ(TextManager::GetText("PLAY"), "PLAY") << "no table yet";
    write("t", "msgid \"PLAY\"\nmsgstr \"Igraj\"\n\nmsgid \"EMPTY\"\nmsgstr \"\"\n\n");
    ASSERT_TRUE(TextManager::LoadLanguage(std::string("t")));
    std::size_t cursor = eng::logCount();
    EXPECT_EQ(TextManager::GetText("PLAY"), "Igraj");
    EXPECT_EQ(TextManager::GetText("play"), "play") << "case-sensitive";
    EXPECT_EQ(TextManager::GetText("MISSING"), "MISSING");
    // The entry exists but its text is empty, so the lookup falls back to the key as it does for a
    // missing entry.
    EXPECT_EQ(TextManager::GetText("EMPTY"), "EMPTY");
    EXPECT_EQ(TextManager::GetText(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(TextManager::GetText(std::optional<std::string>("PLAY")), "Igraj");
    EXPECT_TRUE(eng::logSince(cursor).empty()) << "lookups never log";
}

TEST_F(TextTableTest, LoadingCreatesThePersistentObject) {
    write("t", "msgid \"A\"\nmsgstr \"a\"\n\n");
    EXPECT_TRUE(TextManager::LoadLanguage(std::string("t")));
    EXPECT_EQ(TextManager::tmpJez, "Load-t");
    eng::GameObject* holder = eng::find("_LNG");
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->persistent());
    EXPECT_EQ(&TextManager::Instance(), holder->getComponent<TextManager>());
    EXPECT_EQ(&TextManager::GetInstance(), &TextManager::Instance());
    TextManager::LoadLanguage(std::string("t"));
    EXPECT_EQ(eng::findAllByName("_LNG").size(), 1u) << "one instance only";
}

TEST_F(TextTableTest, MissingAndAbsentFiles) {
    write("t", "msgid \"A\"\nmsgstr \"a\"\n\n");
    ASSERT_TRUE(TextManager::LoadLanguage(std::string("t")));
    eng::Label& label = makeLabel("Title", "A", nullptr);
    // Differs from both the key A and its text a, so any relabelling would show.
    label.text = "kept";

    EXPECT_FALSE(TextManager::LoadLanguage(std::string("nope")));
    EXPECT_EQ(TextManager::GetText("A"), "a") << "a missing resource leaves the table";
    EXPECT_EQ(label.text, "kept") << "and the labels";

    // An absent name fails too, but unlike a missing file it leaves no table at all: has_value is
    // false. tmpJez still records the attempt, with nothing after the dash.
    EXPECT_FALSE(TextManager::LoadLanguage(std::nullopt));
    EXPECT_FALSE(TextManager::textTable.has_value());
    EXPECT_EQ(TextManager::GetText("A"), "A") << "an absent name drops the table";
    EXPECT_EQ(TextManager::tmpJez, "Load-");
}

TEST_F(TextTableTest, ALoadEmptiesTheTableFirst) {
    write("one", "msgid \"A\"\nmsgstr \"a\"\n\n");
    write("two", "msgid \"B\"\nmsgstr \"b\"\n\n");
    ASSERT_TRUE(TextManager::LoadLanguage(std::string("one")));
    ASSERT_TRUE(TextManager::LoadLanguage(std::string("two")));
    // The key comes back instead of the text "a" from the first file: the second load replaces the
    // table and does not merge into it.
    EXPECT_EQ(TextManager::GetText("A"), "A");
    EXPECT_EQ(TextManager::GetText("B"), "b");
}

TEST_F(TextTableTest, SetLanguageFallsBackToEnglish) {
    write("local_en", "msgid \"PLAY\"\nmsgstr \"Play\"\n\n");
    write("local_hr", "msgid \"PLAY\"\nmsgstr \"Igraj\"\n\n");
    std::size_t cursor = eng::logCount();
    TextManager::SetLanguage("local_hr");
    EXPECT_EQ(TextManager::GetText("PLAY"), "Igraj");
    // The folder holds no local_xx, so local_en is loaded instead. That is why tmpJez names the
    // fallback while the log line names the language asked for.
    TextManager::SetLanguage("local_xx");
    EXPECT_EQ(TextManager::GetText("PLAY"), "Play");
    EXPECT_EQ(TextManager::tmpJez, "Load-local_en");
    std::vector<std::string> lines = eng::logSince(cursor);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetLanguageJezik : local_xx"), lines.end());
}

// Counts how often its object is enabled.
struct EnableCounter : eng::Behaviour {
    int enables = 0;
    void onEnable() override { ++enables; }
};

TEST_F(TextTableTest, LoadRelabelsActiveLabelsThroughTheirParents) {
    write("t", "msgid \"PLAY\"\nmsgstr \"Play now\"\n\nmsgid \"HOME\"\nmsgstr \"Home\"\n\n");
    eng::GameObject& panel = eng::createObject("Panel");
    EnableCounter& counter = panel.addComponent<EnableCounter>();
    eng::Label& play = makeLabel("PlayText", "PLAY", &panel.transform());
    eng::GameObject& hidden = eng::createObject("Hidden");
    eng::Label& home = makeLabel("HomeText", "HOME", &hidden.transform());
    // Deactivated only after the label was built, so the label's own object stays active and is
    // switched off through its parent alone.
    hidden.setActive(false);
    eng::Label& orphan = makeLabel("Orphan", "HOME", nullptr);
    EXPECT_EQ(play.text, "PLAY") << "before any load, labels show their keys";
    home.text = "old";
    // Adding the component may already have counted, so the test compares with the count just
    // before the load. The one label under the panel then means one more enable.
    int before = counter.enables;

    ASSERT_TRUE(TextManager::LoadLanguage(std::string("t")));
    EXPECT_EQ(play.text, "Play now");
    EXPECT_EQ(counter.enables, before + 1) << "the parent was re-enabled";
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(orphan.text, "Home") << "a label without a parent relabels its own object";
    EXPECT_EQ(home.text, "old") << "inactive labels keep their text";

    hidden.setActive(true);
    EXPECT_EQ(home.text, "Home") << "and are right once enabled";
}

TEST(TextContent, EnglishTableIsWellFormedAndComplete) {
    // Runs without the fixture, so it reads the program's own content and not the temporary
    // folder.
    std::optional<std::string> text = eng::loadTextResource("Languages/local_en");
    ASSERT_TRUE(text.has_value());
    // Well formed: key line, text line, blank line, for every entry; each key once.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text->size(); ++i)
        if ((*text)[i] == '\n') {
            lines.push_back(text->substr(start, i - start));
            start = i + 1;
        }
    // After the loop, start is the index just past the last line feed. It equals the size only if
    // nothing follows, so an unfinished last line is caught here instead of being dropped.
    ASSERT_EQ(start, text->size()) << "ends with a line feed";
    ASSERT_EQ(lines.size() % 3, 0u);
    std::set<std::string> keys;
    for (std::size_t i = 0; i < lines.size(); i += 3) {
        // The word msgid, the space and the opening quote take 7 characters and the closing quote
        // 1, so more than 8 means a key of at least one character. The size check also stops one
        // quote from serving as both. The text line has 8 + 1, hence more than 9.
        EXPECT_TRUE(lines[i].starts_with("msgid \"") && lines[i].ends_with("\"") && lines[i].size() > 8)
            << lines[i];
        EXPECT_TRUE(lines[i + 1].starts_with("msgstr \"") && lines[i + 1].ends_with("\"") &&
                    lines[i + 1].size() > 9)
            << lines[i + 1];
        EXPECT_EQ(lines[i + 2], "");
        EXPECT_TRUE(keys.insert(lines[i]).second) << "duplicate " << lines[i];
    }
    TextManager::Table table;
    TextManager::ParseInto(*text, table);
    EXPECT_EQ(table.size(), keys.size()) << "every entry is stored";
    for (const char* key :
         {"FAILED",   "PAUSE",    "Log In",      "LEVEL COMPLETE", "PLAY",    "LEVELS",
          "SETTINGS", "SOUND",    "INFO",        "RATE US",        "LATER",   "NO",
          "NEXT",     "RESTART",  "HOME",        "WATCH VIDEO",    "+1 BALL", "Enjoying Topple?",
          "LOADING",  "CONTINUE", "SELECT LEVEL"})
        EXPECT_TRUE(table.count(key)) << key;
}

}  // namespace

// A file that is no text table at all is named in one log line; a table is read as before.
TEST_F(TextTableTest, ATableThatIsNoTextOrHasNoKeyLineIsReported) {
    struct Case {
        const char* what;
        std::string text;
        const char* reported;  // part of the line, or nullptr for none
    };
    // Byte numbers count from 0 and name the first byte of the bad sequence. A key starts at 7,
    // after msgid, the space and the quote. A text starts at 18: 10 bytes for the key line with
    // its line feed, 8 for msgstr and its quote. The explicit lengths 11 and 24 keep the bytes
    // after a NUL, where a plain literal would end.
    const Case cases[] = {
        {"a table", "msgid \"PLAY\"\nmsgstr \"Igraj\"\n\n", nullptr},
        {"UTF-8 letters", "msgid \"A\"\nmsgstr \"\xC4\x8C\xC3\xA1\xE2\x9C\x93\xF0\x9F\x8E\xAF\"\n\n", nullptr},
        {"binary garbage", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\xff\xfe", 11), "is not UTF-8 text (byte 7)"},
        {"a NUL byte in a text", std::string("msgid \"A\"\nmsgstr \"x\0y\"\n\n", 24), "is not UTF-8 text (byte 19)"},
        {"Latin-1", "msgid \"A\"\nmsgstr \"\xE8\"\n\n", "is not UTF-8 text (byte 18)"},
        {"an overlong slash", "msgid \"\xC0\xAF\"\n", "is not UTF-8 text (byte 7)"},
        {"a surrogate", "msgid \"\xED\xA0\x80\"\n", "is not UTF-8 text (byte 7)"},
        {"past U+10FFFF", "msgid \"\xF4\x90\x80\x80\"\n", "is not UTF-8 text (byte 7)"},
        {"cut in a letter", "msgid \"A\"\nmsgstr \"\xC4", "is not UTF-8 text (byte 18)"},
        {"text without keys", "PLAY = Igraj\nQUIT = Izlaz\n", "holds no key line"},
        {"empty", "", "holds no key line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("t", c.text);
        std::size_t cursor = eng::logCount();
        // Even garbage loads with true, as the file was found; the log line is what tells of the
        // trouble.
        EXPECT_TRUE(TextManager::LoadLanguage(std::string("t")));
        std::vector<std::string> lines = eng::logSince(cursor);
        if (!c.reported) {
            // The message is built only when the check fails, so front is not called on an empty
            // list.
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Languages/t"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reported), std::string::npos) << lines[0];
    }
}
