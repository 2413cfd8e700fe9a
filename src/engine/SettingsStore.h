#pragma once
// The persistent integer key-value store (player progress and settings).
//
// Writes live in memory and are visible at once; flush() makes all of them durable atomically
// (temporary file, fsync, rename, fsync of the folder), so a crash at any moment leaves either
// the state before or after one flush. The writing runs on a thread of the store's own: flush()
// only takes a copy of the values and returns, so the game thread never waits for the disk. A
// flush queued while another is being written replaces any older one still waiting (the newest
// values win); waitForFlush() and the destructor wait until everything queued is on disk. A
// failed write keeps the old file and the values in memory, and is logged.
//
// The file is one JSON object of key -> integer. Damage costs only what is damaged:
//   - a key whose value is not an integer that fits an int is dropped, and named in one log
//     line; every other key is kept. A file cut short or followed by garbage keeps the keys
//     before the damage. The original is copied to "<file>.damaged-<n>" and stays in place
//     until the next flush replaces it with the keys that were kept, so the progress that could
//     be read is never lost, even when the game ends before that flush.
//   - a file that holds no object at all (garbage, empty, an array) is renamed to
//     "<file>.damaged-<n>", logged, and the store starts from defaults.
// n = 1, 2, ...: an earlier kept-aside file is never replaced.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

/// What the text of a settings file holds.
struct SettingsText {
    /// Whether the text is (the start of) a JSON object at all.
    bool object = false;
    /// The keys whose values read well.
    std::map<std::string, int> values;
    /// Keys dropped, each with what is wrong with its value.
    std::vector<std::pair<std::string, std::string>> bad;
    /// Empty, or what is wrong with the text as a whole.
    std::string damage;
};
/// Reads a settings file's text, keeping every key that reads well.
SettingsText decodeSettings(std::string_view text);

class SettingsStore {
public:
    /// A store kept only in memory (flush does nothing and succeeds).
    SettingsStore();
    /// A store kept in `file`; loads it if it exists.
    explicit SettingsStore(std::filesystem::path file);

    /// The value of `key` (case-sensitive), or `defaultValue` when it has none.
    int getInt(const std::string& key, int defaultValue) const;
    /// Replaces the value of `key`; visible at once, durable at the next flush.
    void setInt(const std::string& key, int value);
    /// Whether `key` has a value (set, or loaded from the file).
    bool hasKey(const std::string& key) const;
    /// Makes every write so far durable, in the background (see above). Returns false when the
    /// values could not even be turned into the file's text (logged); a failed write is logged
    /// and reported by waitForFlush().
    bool flush();
    /// Asks for a flush soon instead of now: the engine flushes at the end of the frame once
    /// flushSoonDelay seconds of real time have passed, unless a flush() comes first; every
    /// write asked for in between shares that one flush (and its fsync).
    void flushSoon() { flushWanted_ = true; }
    /// Whether a flushSoon() still waits for its flush.
    bool flushWanted() const { return flushWanted_; }
    static constexpr double flushSoonDelay = 0.5;
    /// Waits until every flush so far is written. Returns false when one of them failed since
    /// the last wait (each failure is logged, on this thread).
    bool waitForFlush();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// Every key and value, in key order (for dumps).
    const std::map<std::string, int>& values() const { return values_; }
    /// The file the store is kept in; empty for a store kept only in memory.
    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    std::filesystem::path file_;
    std::map<std::string, int> values_;
    bool unwritableKeys_ = false;  // a key the file's text cannot hold (not UTF-8)
    bool flushWanted_ = false;
    struct Writer;
    std::unique_ptr<Writer> writer_;
};

}  // namespace eng
