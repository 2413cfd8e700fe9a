#pragma once
// The persistent integer key-value store (player progress and settings).
//
// Writes live in memory and are visible at once; flush() makes all of them durable atomically
// (temporary file, fsync, rename, fsync of the folder), so a crash at any moment leaves either
// the state before or after one flush. The writing runs on a thread of the store's own: flush()
// only takes a copy of the values and returns, so the game thread never waits for the disk. A
// flush queued while another is being written replaces any older one still waiting (the newest
// values win); waitForFlush() and the destructor wait until everything queued is on disk. A damaged file is kept aside under a new name, logged,
// and the store starts from defaults. A failed write keeps the old file and the values in
// memory, and is logged.
//
// The file is one JSON object of key -> integer; a damaged one is renamed to
// "<file>.damaged-<n>" (n = 1, 2, ... never replacing an earlier one).

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace eng {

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
    struct Writer;
    std::unique_ptr<Writer> writer_;
};

}  // namespace eng
