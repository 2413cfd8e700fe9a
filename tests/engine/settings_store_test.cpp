// The settings store: values, durability of a flush, damaged files, failed writes, and a store
// that is killed in the middle of flushing.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/SettingsStore.h"

namespace fs = std::filesystem;
using eng::SettingsStore;

namespace {

// A fresh folder per test, removed afterwards.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogEcho(false);
        std::string tmpl = (fs::temp_directory_path() / "topple-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / "settings.json";
        // Taken last, so newLog() starts with what the test itself causes.
        logStart = eng::logCount();
    }
    // Permissions come first: a test that stops early may leave the folder read-only, and then its
    // files could not be removed. Errors go to ec, so clean-up does not throw.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    // Replaces the whole file. Binary mode keeps the bytes as given, and the unnamed stream closes
    // at the end of the statement, so a store opened next sees the full text.
    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    // Returns the bytes unchanged. A missing file gives an empty string, the same as an empty one,
    // so tests that care check for existence as well.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    /// An empty folder again, the settings file holding `text`, and the log read from here on.
    void startOver(const std::string& text) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        write(file, text);
        logStart = eng::logCount();
    }
    // Reads through a copy of logStart, because logSince moves the cursor it is given. Repeated
    // calls therefore return the same lines until a test moves logStart itself.
    std::vector<std::string> newLog() const {
        std::size_t cursor = logStart;
        return eng::logSince(cursor);
    }
    // Lists the names of the copies set aside, without their folder. They are sorted because a
    // directory is read in no particular order, and the tests compare whole lists.
    std::vector<std::string> keptAside() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            if (n.find(".damaged-") != std::string::npos) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir, file;
    // The log position from which newLog() reads. Tests move it forward to leave out lines they
    // have already checked.
    std::size_t logStart = 0;
};

TEST_F(SettingsStoreTest, GetSetHasWithDefaultsAndCaseSensitiveKeys) {
    // Without a path the store lives in memory alone.
    SettingsStore s;
    EXPECT_FALSE(s.hasKey("SoundOn"));
    EXPECT_EQ(s.getInt("SoundOn", 1), 1);
    EXPECT_EQ(s.getInt("ShowRate", -2), -2);

    s.setInt("soundOn", 0);
    EXPECT_TRUE(s.hasKey("soundOn"));
    EXPECT_FALSE(s.hasKey("SoundOn"));
    EXPECT_EQ(s.getInt("SoundOn", 1), 1);
    // A stored 0 is a value like any other and must not fall back to the default of 7.
    EXPECT_EQ(s.getInt("soundOn", 7), 0);

    s.setInt("soundOn", 5);
    EXPECT_EQ(s.getInt("soundOn", 7), 5);
    EXPECT_TRUE(s.flush());  // a store kept in memory: nothing to write
    EXPECT_TRUE(s.file().empty());
}

TEST_F(SettingsStoreTest, FlushedValuesReloadExactly) {
    {
        // The block ends this store before the file is opened again, so the queued write is
        // finished by then.
        SettingsStore s(file);
        EXPECT_TRUE(s.values().empty());
        s.setInt("PlatformNo", 59);
        s.setInt("ShowRate", -4);
        // The two ends of int show that no value is cut or rounded on its way through the text.
        s.setInt("min", INT_MIN);
        s.setInt("max", INT_MAX);
        // An empty key is allowed. The next one holds a quote and a backslash, which JSON has to
        // escape, and a two-byte UTF-8 letter.
        s.setInt("", 3);
        s.setInt("quote\" and \\ and \xc3\xa9", 9);
        // One name is the start of the other; they must stay two separate keys.
        s.setInt("NoOfStars10", 1);
        s.setInt("NoOfStars1", 3);
        ASSERT_TRUE(s.flush());
    }
    SettingsStore again(file);
    // Comparing the whole map also catches a key that should not be there.
    EXPECT_EQ(again.values(), (std::map<std::string, int>{{"PlatformNo", 59},
                                                          {"ShowRate", -4},
                                                          {"min", INT_MIN},
                                                          {"max", INT_MAX},
                                                          {"", 3},
                                                          {"quote\" and \\ and \xc3\xa9", 9},
                                                          {"NoOfStars10", 1},
                                                          {"NoOfStars1", 3}}));
    EXPECT_TRUE(keptAside().empty());
    // The write goes by way of this temporary name, which must be gone after a finished flush.
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
    // The file is plain JSON a person can read.
    auto j = nlohmann::json::parse(read(file));
    EXPECT_EQ(j["PlatformNo"], 59);
}

// Flushes are written on the store's own thread: a burst of them ends with the newest values on
// disk by the time the store is gone (a quit waits for the write in flight).
TEST_F(SettingsStoreTest, ABurstOfFlushesLeavesTheNewestValuesOnDisk) {
    {
        SettingsStore s(file);
        // Flushes may be asked for faster than the thread writes them. How many reach the disk is
        // left open; what counts is that the last one does, with both keys from the same round:
        // 200 and 600.
        for (int n = 1; n <= 200; ++n) {
            s.setInt("n", n);
            s.setInt("triple", 3 * n);
            ASSERT_TRUE(s.flush());
        }
    }
    SettingsStore again(file);
    EXPECT_EQ(again.getInt("n", 0), 200);
    EXPECT_EQ(again.getInt("triple", 0), 600);
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
    EXPECT_TRUE(newLog().empty());
}

TEST_F(SettingsStoreTest, WritesWithoutFlushAreLostOnReopen) {
    {
        SettingsStore s(file);
        s.setInt("ShowRate", -2);
        ASSERT_TRUE(s.flush());
        s.setInt("ShowRate", -1);  // the start routine's write, never flushed
        s.setInt("Rated", 1);
        // Reads come from memory, so the change is visible here although the file still says -2.
        EXPECT_EQ(s.getInt("ShowRate", 0), -1);
    }
    SettingsStore again(file);
    // Closing the store waits for a queued write but does not flush by itself, so the file keeps
    // -2.
    EXPECT_EQ(again.getInt("ShowRate", 0), -2);
    EXPECT_FALSE(again.hasKey("Rated"));
}

TEST_F(SettingsStoreTest, MissingFileIsAFreshInstallNotDamage) {
    SettingsStore s(file);
    EXPECT_TRUE(s.values().empty());
    // A missing file must not be reported, or a first start would log a false alarm.
    EXPECT_TRUE(newLog().empty());
    EXPECT_FALSE(fs::exists(file));  // nothing is written until a flush
}

TEST_F(SettingsStoreTest, FileWithNoObjectIsKeptAsideAndReported) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;  // part of the log line
    };
    // The garbage has a zero byte in it, so its length of 8 is given. Its literal is split after
    // \x7f because the E that follows is a hex digit and would be read as part of the escape.
    // Sixty-four zero bytes are not blank space, so they count as invalid JSON and not as empty.
    const std::vector<Case> cases = {
        {"garbage",
         std::string("\x7f"
                     "ELF\x00\x01\xff\xfe",
                     8),
         "not valid JSON"},
        {"empty", "", "empty"},
        {"only blanks", " \n\t ", "empty"},
        {"zero bytes of a lost write", std::string(64, '\0'), "not valid JSON"},
        {"an array", "[1, 2, 3]", "not a JSON object"},
        {"a bare number", "42", "not a JSON object"},
        {"a bare text", "\"PanelNo\"", "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the copy gets the number 1 again.
        startOver(c.text);

        SettingsStore s(file);
        EXPECT_TRUE(s.values().empty());
        EXPECT_EQ(s.getInt("PanelNo", 1), 1);
        // With nothing usable inside, the file is moved away, not copied. A file with some good
        // keys stays in place, as the next test shows.
        EXPECT_FALSE(fs::exists(file));
        ASSERT_EQ(keptAside(), std::vector<std::string>{"settings.json.damaged-1"});
        EXPECT_EQ(read(dir / "settings.json.damaged-1"), c.text);  // kept as it was

        auto lines = newLog();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("settings.json.damaged-1"), std::string::npos) << lines[0];

        // The store goes on from defaults and writes a sound file again.
        s.setInt("PanelNo", 3);
        EXPECT_TRUE(s.flush());
        // flush() just queues the write; without waiting, the store opened next could find no file
        // yet.
        EXPECT_TRUE(s.waitForFlush());
        EXPECT_EQ(SettingsStore(file).getInt("PanelNo", 1), 3);
    }
}

// One bad value, a cut or trailing garbage costs only what it touches: the progress beside it
// stays, the original is copied aside, and the next flush writes what was kept.
TEST_F(SettingsStoreTest, DamageCostsOnlyTheKeysItTouches) {
    using Values = std::map<std::string, int>;
    // The good keys as they stand inside an object, without the braces, so each case can put its
    // damage before, after or around them.
    const std::string progress = "\"LevelUnlocked1\": 1, \"NoOfStars0\": 3, \"SoundOn\": 0";
    const Values kept = {{"LevelUnlocked1", 1}, {"NoOfStars0", 3}, {"SoundOn", 0}};
    // Adds the good keys to those a case expects on top. insert() leaves a key that is already
    // there alone.
    auto with = [&](Values v) {
        v.insert(kept.begin(), kept.end());
        return v;
    };
    struct Case {
        const char* what;
        std::string text;
        Values values;
        // Each part must occur in the log line; the line may say more than is listed here.
        std::vector<std::string> named;  // parts of the log line
    };
    // The out-of-range cases sit one step outside int: -2147483649 and 2147483648. 1e3 equals 1000
    // but is written as a floating-point number, so it is refused as well. For the repeated key,
    // the good 2 comes first and the bad "x" later, so PanelNo drops out altogether. In the cut
    // number, PanelNo is closed by a comma and taken, while the 1 at the very end might have been
    // the start of 12.
    const std::vector<Case> cases = {
        {"stars far beyond any integer", "{" + progress + ", \"NoOfStars5\": 99999999999999999999}", kept,
         {"\"NoOfStars5\" (out of range)"}},
        {"a counter beyond int", "{\"ShowRate\": 99999999999, " + progress + "}", kept,
         {"\"ShowRate\" (out of range)"}},
        {"two bad keys", "{\"a\": -2147483649, " + progress + ", \"b\": 2147483648}", kept,
         {"\"a\" (out of range)", "\"b\" (out of range)"}},
        {"text, fraction, boolean, null, object, array",
         "{\"PanelNo\":\"2\", \"f\":1.5, \"e\":1e3, \"t\":true, \"n\":null, \"o\":{\"v\":1}, \"l\":[1], " +
             progress + "}",
         kept,
         {"\"PanelNo\" (not an integer)", "\"f\" (not an integer)", "\"e\" (not an integer)",
          "\"o\" (not an integer)", "\"l\" (not an integer)"}},
        {"the edges of int are good", "{\"min\": -2147483648, \"max\": 2147483647, " + progress + "}",
         with({{"min", INT_MIN}, {"max", INT_MAX}}), {}},  // nothing bad: no damage
        {"a repeated key: the later value decides", "{\"PanelNo\": 2, " + progress + ", \"PanelNo\": \"x\"}", kept,
         {"\"PanelNo\" (not an integer)"}},
        {"cut short", "{" + progress + ",\n\t\"Plat", kept, {"not valid JSON from byte"}},
        // A number at the cut may be a longer number cut: it is not taken.
        {"cut inside a number", "{" + progress + ", \"PanelNo\": 2, \"PlatformNo\": 1",
         with({{"PanelNo", 2}}), {"not valid JSON"}},
        {"garbage after the object", "{" + progress + "} x", kept, {"not valid JSON from byte"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOver(c.text);

        SettingsStore s(file);
        EXPECT_EQ(s.values(), c.values);
        std::vector<std::string> lines = newLog();
        // No named parts means the text is sound: nothing may be logged or copied, and the checks
        // for damage below do not apply.
        if (c.named.empty()) {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(keptAside().empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << "one line for all of it";
        for (const std::string& part : c.named) EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("settings.json.damaged-1"), std::string::npos) << lines[0];
        // The copy and the original exist side by side here, since the file still holds progress
        // worth keeping.
        ASSERT_EQ(keptAside(), std::vector<std::string>{"settings.json.damaged-1"});
        EXPECT_EQ(read(dir / "settings.json.damaged-1"), c.text);
        EXPECT_EQ(read(file), c.text) << "nothing is written over the progress before a flush";

        // Killed before any flush: the next start reads the same and makes no second copy.
        EXPECT_EQ(SettingsStore(file).values(), c.values);
        // The second start meets the same damage, but a copy of it is already there, so no
        // damaged-2 appears. Otherwise each start without a flush would add another file.
        EXPECT_EQ(keptAside(), std::vector<std::string>{"settings.json.damaged-1"});

        // No value was set since loading; the flush still has to replace the damaged text with the
        // kept values.
        EXPECT_TRUE(s.flush());
        EXPECT_TRUE(s.waitForFlush());
        // Moves past the damage report, so the check below sees just what the reopening logs,
        // which should be nothing.
        logStart = eng::logCount();
        EXPECT_EQ(SettingsStore(file).values(), c.values) << "the flush wrote what was kept";
        EXPECT_TRUE(newLog().empty());
    }
}

// Decodes the text directly first and then loads it through a store: the decoder lists every bad
// key, while the log line is held short.
TEST(SettingsText, ManyBadKeysMakeOneShortLine) {
    std::string text = "{\"SoundOn\": 1";
    // Each key is over 500 characters long, and true is not an integer, so all 1000 of them are
    // bad.
    for (int i = 0; i < 1000; ++i) text += ", \"" + std::string(500, 'k') + std::to_string(i) + "\": true";
    text += "}";
    eng::SettingsText t = eng::decodeSettings(text);
    EXPECT_EQ(t.values, (std::map<std::string, int>{{"SoundOn", 1}}));
    EXPECT_EQ(t.bad.size(), 1000u);

    eng::setLogEcho(false);
    std::string tmpl = (fs::temp_directory_path() / "topple-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    fs::path file = fs::path(tmpl) / "s.json";
    std::ofstream(file) << text;
    std::size_t cursor = eng::logCount();
    EXPECT_EQ(SettingsStore(file).getInt("SoundOn", 0), 1);
    std::vector<std::string> lines = eng::logSince(cursor);
    ASSERT_EQ(lines.size(), 1u);
    // The eight keys that are named would take 4000 characters in full, so their names have to be
    // clipped too.
    EXPECT_LT(lines[0].size(), 1000u);
    // 1000 bad keys less the 8 that are named leaves 992.
    EXPECT_NE(lines[0].find("and 992 more keys"), std::string::npos) << lines[0];
    fs::remove_all(tmpl);
}

TEST_F(SettingsStoreTest, EarlierKeptAsideFilesAreNeverReplaced) {
    // The number 1 is taken before the store first runs, with a text that differs from the damage
    // to come.
    write(dir / "settings.json.damaged-1", "kept from an earlier start");
    write(file, "{broken");
    { SettingsStore s(file); }
    write(file, "{broken again");
    { SettingsStore s(file); }
    // Each new damage takes the next free number: 2 for the first broken text, 3 for the second.
    EXPECT_EQ(keptAside(), (std::vector<std::string>{"settings.json.damaged-1", "settings.json.damaged-2",
                                                     "settings.json.damaged-3"}));
    EXPECT_EQ(read(dir / "settings.json.damaged-1"), "kept from an earlier start");
    EXPECT_EQ(read(dir / "settings.json.damaged-2"), "{broken");
    EXPECT_EQ(read(dir / "settings.json.damaged-3"), "{broken again");
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptAside) {
    fs::create_directory(file);  // reading it fails (EISDIR) even for root
    SettingsStore s(file);
    EXPECT_TRUE(s.values().empty());
    // What is set aside here is the folder itself, moved under the new name.
    EXPECT_EQ(keptAside(), std::vector<std::string>{"settings.json.damaged-1"});
    ASSERT_EQ(newLog().size(), 1u);
    EXPECT_NE(newLog()[0].find("cannot read"), std::string::npos) << newLog()[0];
}

TEST_F(SettingsStoreTest, FailedWriteKeepsOldFileAndMemory) {
    SettingsStore s(file);
    s.setInt("PanelNo", 2);
    ASSERT_TRUE(s.flush());
    // The first write has to be on disk before the folder or the temporary name is blocked.
    ASSERT_TRUE(s.waitForFlush());
    const std::string before = read(file);

    struct Case {
        const char* what;
        // Makes writing fail for one case; unblock takes the obstacle away again so that the next
        // flush can succeed.
        std::function<bool()> block;  // false: cannot be set up here
        std::function<void()> unblock;
    };
    const fs::path tmp = dir / "settings.json.tmp";
    const std::vector<Case> cases = {
        {"temporary name taken by a folder", [&] { return fs::create_directory(tmp); },
         [&] { fs::remove(tmp); }},
        {"read-only folder",
         [&] {
             if (::geteuid() == 0) return false;  // root writes anyway
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         [&] { fs::permissions(dir, fs::perms::owner_all); }},
    };
    int value = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.block()) continue;
        // Leaves out earlier lines, so the single line expected below belongs to this failure.
        logStart = eng::logCount();
        s.setInt("PanelNo", value);
        EXPECT_TRUE(s.flush());  // queued: the failure shows when it has been tried
        // Waits until the queued write has been tried and tells how it went. This is where a disk
        // failure becomes known, as flush() has already returned true.
        EXPECT_FALSE(s.waitForFlush());
        EXPECT_EQ(s.getInt("PanelNo", 1), value);  // the write stays in memory
        c.unblock();
        EXPECT_EQ(read(file), before);  // the old file is untouched
        auto lines = newLog();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("not written"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];

        // Nothing was set in between: after a failure the values still count as unwritten, so a
        // plain flush tries them again.
        EXPECT_TRUE(s.flush());  // and the next flush writes it
        EXPECT_TRUE(s.waitForFlush());
        EXPECT_EQ(SettingsStore(file).getInt("PanelNo", 1), value);
        ++value;
    }

    // The store does not create a missing parent folder. The write fails, and the store carries on
    // from memory.
    SettingsStore nowhere(dir / "no-such-folder" / "settings.json");
    nowhere.setInt("a", 1);
    nowhere.flush();
    EXPECT_FALSE(nowhere.waitForFlush());
    EXPECT_EQ(nowhere.getInt("a", 0), 1);
}

TEST_F(SettingsStoreTest, AKeyTheFileCannotHoldFailsTheFlushAtOnce) {
    // The file's text is made on the writer's thread; a key that is not UTF-8 is still refused
    // by flush() itself, logged, and the file on disk stays as it was.
    SettingsStore s(file);
    s.setInt("PanelNo", 2);
    ASSERT_TRUE(s.flush());
    ASSERT_TRUE(s.waitForFlush());
    const std::string before = read(file);
    // The byte ff does not occur in UTF-8, so this key cannot be put into JSON text.
    s.setInt(std::string("Level\xff"), 1);
    // A good value set beside the bad key. It is held back as well, because a flush writes the
    // values together or not at all.
    s.setInt("PanelNo", 3);
    EXPECT_FALSE(s.flush());
    // The refused flush was not queued, so the last write tried is the good one from before, and
    // the answer is true.
    EXPECT_TRUE(s.waitForFlush());
    EXPECT_EQ(read(file), before);
    auto lines = newLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not written"), std::string::npos) << lines[0];
    EXPECT_EQ(s.getInt("PanelNo", 0), 3) << "the values stay in memory";
}

// A child process flushes ever larger values in a loop; it is killed at random moments. Each time
// the file must hold exactly one complete flush: every key consistent with "n", and "n" never
// going back.
TEST_F(SettingsStoreTest, KilledWhileFlushingLeavesOneCompleteFlush) {
    // Every key as written by the flush of `n`; "LevelK" keys of earlier flushes stay behind.
    auto consistent = [](const SettingsStore& s, int n) {
        // For n = 23 the flush writes triple 69, negative -23, mod7 2 and Level3 23. Where the
        // default is -1, that is because 0 can be a real value of the key.
        if (s.getInt("triple", 0) != 3 * n || s.getInt("negative", 0) != -n ||
            s.getInt("mod7", -1) != n % 7 || s.getInt("Level" + std::to_string(n % 10), -1) != n)
            return false;
        // Level keys written by earlier flushes may stay, but must fit their digit and not be
        // newer than n. With n = 23, Level7 may hold 17; 27 would come from a later flush and 18
        // from another key.
        for (auto& [key, v] : s.values())
            if (key.rfind("Level", 0) == 0 && (v > n || "Level" + std::to_string(v % 10) != key))
                return false;
        // Four fixed keys and Level0 to Level9 make 14 at most.
        return s.values().size() <= 14;
    };

    // A fixed seed gives the same delays in each run, though where a kill lands still depends on
    // the machine.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 12000);
    // last is the largest n found on disk so far; 0 means that no complete flush has been seen.
    int last = 0, rounds = 300, killedBeforeAnyFlush = 0;
    for (int round = 0; round < rounds; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child does not leave this block: the loop has no end, and it stops by the kill or by
        // _exit, which skips the test framework's own exit work.
        if (pid == 0) {
            eng::setLogEcho(false);
            SettingsStore s(file);
            // Carries on from the value on disk, so n grows across rounds and a step back can be
            // noticed.
            for (int n = s.getInt("n", 0) + 1;; ++n) {
                s.setInt("n", n);
                s.setInt("triple", 3 * n);
                s.setInt("negative", -n);
                s.setInt("mod7", n % 7);
                s.setInt("Level" + std::to_string(n % 10), n);
                // A failed flush ends the child with an ordinary exit, which the parent tells
                // apart from the kill.
                if (!s.flush()) ::_exit(3);
            }
        }
        // Microseconds times 1000 give nanoseconds, at most 12000000 here, well under the full
        // second that field must stay below.
        timespec ts{0, delayUs(rng) * 1000L};
        ::nanosleep(&ts, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing can change the file while it is
        // examined, and no dead process piles up per round.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself (a failed flush?)";

        // No file is fine as long as no flush has been seen on disk. After that, replacing the
        // file must not leave a moment without one.
        if (!fs::exists(file)) {
            ASSERT_EQ(last, 0) << "round " << round << ": the file vanished after a complete flush";
            ++killedBeforeAnyFlush;
            continue;
        }
        SettingsStore loaded(file);
        // Opening a torn file would set it aside, so an empty list shows that the text was whole.
        // A temporary file left by the kill is not counted as damage.
        ASSERT_TRUE(keptAside().empty()) << "round " << round << ": " << newLog().back();
        int n = loaded.getInt("n", -1);
        // Equal is allowed: the child may have been killed before it finished a new flush.
        ASSERT_GE(n, last) << "round " << round << ": a complete flush was lost";
        ASSERT_TRUE(n > 0) << "round " << round << ": file without a value of n";
        ASSERT_TRUE(consistent(loaded, n)) << "round " << round << ": keys of different flushes, n=" << n;
        last = n;
    }
    EXPECT_GT(last, 0) << "no flush ever completed";
    // If every round ended before the first flush, the checks above would not have run and the
    // test would prove nothing.
    EXPECT_LT(killedBeforeAnyFlush, rounds);
}

}  // namespace
