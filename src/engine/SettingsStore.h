#pragma once
// The persistent integer key-value store (player progress and settings).
//
// Writes live in memory and are visible at once; flush() makes all of them durable atomically
// (temporary file, fsync, rename, fsync of the folder), so a crash at any moment leaves either
// the state before or after one flush. A damaged file is kept aside under a new name, logged,
// and the store starts from defaults. A failed write keeps the old file and the values in
// memory, and is logged.
//
// The file is one JSON object of key -> integer; a damaged one is renamed to
// "<file>.damaged-<n>" (n = 1, 2, ... never replacing an earlier one).

#include <filesystem>
#include <map>
#include <string>

namespace eng {

class SettingsStore {
public:
    /// A store kept only in memory (flush does nothing and succeeds).
    SettingsStore() = default;
    /// A store kept in `file`; loads it if it exists.
    explicit SettingsStore(std::filesystem::path file);

    /// The value of `key` (case-sensitive), or `defaultValue` when it has none.
    int getInt(const std::string& key, int defaultValue) const;
    /// Replaces the value of `key`; visible at once, durable at the next flush.
    void setInt(const std::string& key, int value);
    /// Whether `key` has a value (set, or loaded from the file).
    bool hasKey(const std::string& key) const;
    /// Makes every write so far durable. Returns false (and logs) when writing failed.
    bool flush();

    /// Every key and value, in key order (for dumps).
    const std::map<std::string, int>& values() const { return values_; }
    /// The file the store is kept in; empty for a store kept only in memory.
    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    std::filesystem::path file_;
    std::map<std::string, int> values_;
};

}  // namespace eng
