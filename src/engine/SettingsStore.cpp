// The file is one JSON object of key -> integer, e.g. {"PanelNo":2,"SoundOn":1}, so a person can
// read and write it by hand. Anything else (no valid JSON, not an object, a value that is not an
// integer that fits an int) is damage: the file is kept aside and the store starts empty.
//
// A flush writes the whole object to "<file>.tmp" in the same folder, fsyncs it, renames it over
// the file and fsyncs the folder, on the store's writer thread. rename() replaces the name atomically, so a reader (or the next
// start after a crash) sees either the old or the new file, never a mix.

#include "engine/SettingsStore.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <system_error>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/Format.h"
#include "engine/Log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

std::string errnoText(int e) { return std::strerror(e); }

// Reads a whole file. Returns false with `error` set when it cannot be read; `missing` tells that
// the file does not exist at all (a fresh install, not damage).
bool readWhole(const fs::path& file, std::string& out, bool& missing, std::string& error) {
    missing = false;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        error = "cannot open: " + errnoText(errno);
        return false;
    }
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot read: " + errnoText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Parses the file's text; returns false with the reason when it is damaged.
bool parseValues(const std::string& text, std::map<std::string, int>& values, std::string& reason) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        reason = "empty file";
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        reason = "not valid JSON (truncated or garbage)";
        return false;
    }
    if (!j.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const nlohmann::json& v = it.value();
        if (!v.is_number_integer()) {
            reason = "value of key \"" + it.key() + "\" is not an integer";
            return false;
        }
        bool fits = v.is_number_unsigned()
                        ? v.get<unsigned long long>() <= static_cast<unsigned long long>(INT_MAX)
                        : v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX;
        if (!fits) {
            reason = "value of key \"" + it.key() + "\" is out of range";
            return false;
        }
        values[it.key()] = v.get<int>();
    }
    return true;
}

// Moves a damaged file to "<file>.damaged-<n>" with the first n not taken; an earlier kept-aside
// file is never replaced. Returns the new name, or empty when the move failed.
fs::path keepAside(const fs::path& file, std::string& error) {
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + formatInt(n);
        // link() refuses an existing target, so a file kept aside earlier cannot be overwritten.
        if (::link(file.c_str(), aside.c_str()) == 0) {
            if (::unlink(file.c_str()) != 0) {
                error = "cannot remove it after linking: " + errnoText(errno);
                return {};
            }
            return aside;
        }
        if (errno == EEXIST) continue;
        // Filesystems without hard links: test, then rename.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV || errno == EMLINK) {
            std::error_code ec;
            if (fs::exists(aside, ec)) continue;
            if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
        }
        error = errnoText(errno);
        return {};
    }
    error = "too many damaged files kept aside";
    return {};
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) { load(); }

int SettingsStore::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void SettingsStore::setInt(const std::string& key, int value) { values_[key] = value; }

bool SettingsStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void SettingsStore::load() {
    values_.clear();
    std::string text, error;
    bool missing = false;
    std::string reason;
    if (readWhole(file_, text, missing, error)) {
        std::map<std::string, int> loaded;
        if (parseValues(text, loaded, reason)) {
            values_ = std::move(loaded);
            return;
        }
    } else if (missing) {
        return;
    } else {
        reason = error;
    }
    std::string moveError;
    fs::path aside = keepAside(file_, moveError);
    if (aside.empty())
        log("Settings file " + file_.string() + " is damaged (" + reason + "); could not keep it aside (" +
            moveError + "); starting from defaults");
    else
        log("Settings file " + file_.string() + " is damaged (" + reason + "); kept aside as " +
            aside.string() + "; starting from defaults");
}

namespace {

// Writes `text` as the whole file, atomically and durably. Returns "" or what went wrong.
// Runs on the writer thread: touches nothing but the file system.
std::string writeFile(const fs::path& file, const std::string& text) {
    fs::path tmp = file;
    tmp += ".tmp";
    auto fail = [&](const std::string& what) {
        int e = errno;
        ::unlink(tmp.c_str());
        return "Settings file " + file.string() + " not written: " + what + ": " + errnoText(e);
    };

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + tmp.string());
    if (!writeAll(fd, text)) {
        int e = errno;
        ::close(fd);
        errno = e;
        return fail("cannot write " + tmp.string());
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return fail("cannot sync " + tmp.string());
    }
    if (::close(fd) != 0) return fail("cannot close " + tmp.string());
    if (::rename(tmp.c_str(), file.c_str()) != 0) return fail("cannot replace the file");

    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 || ::fsync(dfd) != 0) {
        int e = errno;
        if (dfd >= 0) ::close(dfd);
        return "Settings file " + file.string() + " replaced, but its folder could not be synced: " + errnoText(e);
    }
    ::close(dfd);
    return {};
}

}  // namespace

// The writer thread: takes the newest text queued and writes it; failures wait in `errors` for
// the game thread to log them (the log is not shared between threads).
struct SettingsStore::Writer {
    fs::path file;
    std::mutex m;
    std::condition_variable cv;
    std::optional<std::string> queued;
    bool writing = false, stopping = false;
    std::vector<std::string> errors;
    std::thread thread;

    explicit Writer(fs::path f) : file(std::move(f)), thread([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard lock(m);
            stopping = true;
        }
        cv.notify_all();
        thread.join();
    }

    void run() {
        std::unique_lock lock(m);
        for (;;) {
            cv.wait(lock, [&] { return queued || stopping; });
            if (!queued) return;  // stopping, and everything is written
            std::string text = std::move(*queued);
            queued.reset();
            writing = true;
            lock.unlock();
            std::string error = writeFile(file, text);
            lock.lock();
            writing = false;
            if (!error.empty()) errors.push_back(std::move(error));
            cv.notify_all();
        }
    }

    void queue(std::string text) {
        {
            std::lock_guard lock(m);
            queued = std::move(text);
        }
        cv.notify_all();
    }

    /// Waits for the queue to empty; returns the failures since the last call.
    std::vector<std::string> drain(bool wait) {
        std::unique_lock lock(m);
        if (wait) cv.wait(lock, [&] { return !queued && !writing; });
        return std::exchange(errors, {});
    }
};

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() { waitForFlush(); }

bool SettingsStore::flush() {
    if (file_.empty()) return true;

    std::string text;
    try {
        nlohmann::json j(values_);
        text = j.dump(1, '\t') + "\n";
    } catch (const nlohmann::json::exception& e) {
        log("Settings file " + file_.string() + " not written: " + e.what());
        return false;
    }
    if (!writer_) writer_ = std::make_unique<Writer>(file_);
    for (auto& e : writer_->drain(false)) log(std::move(e));  // earlier failures, reported late
    writer_->queue(std::move(text));
    return true;
}

bool SettingsStore::waitForFlush() {
    if (!writer_) return true;
    auto errors = writer_->drain(true);
    for (auto& e : errors) log(std::move(e));
    return errors.empty();
}

}  // namespace eng
