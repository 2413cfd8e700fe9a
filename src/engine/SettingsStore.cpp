// The file is one JSON object of key -> integer, e.g. {"PanelNo":2,"SoundOn":1}, so a person can
// read and write it by hand. It is read key by key (a SAX reader), so a bad value, a cut or
// garbage at the end costs only the keys it touches.
//
// A flush writes the whole object to "<file>.tmp" in the same folder, fsyncs it, renames it over
// the file and fsyncs the folder, on the store's writer thread. rename() replaces the name atomically, so a reader (or the next
// start after a crash) sees either the old or the new file, never a mix.

#include "engine/SettingsStore.h"
#include "engine/FrameProbe.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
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

// Reads the top-level object key by key, so one bad value costs only its own key. A value counts
// once what follows it shows that it is complete (the next key, the closing '}', or anything but
// the end of the text): in a file cut short, the last number may be a longer number cut.
class SettingsReader : public nlohmann::json_sax<nlohmann::json> {
public:
    SettingsReader(SettingsText& out, std::string_view text) : out_(out), text_(text) {}

    bool null() override { return scalar("not an integer"); }
    bool boolean(bool) override { return scalar("not an integer"); }
    bool number_integer(number_integer_t v) override {
        return v >= INT_MIN && v <= INT_MAX ? value(static_cast<int>(v)) : scalar("out of range");
    }
    bool number_unsigned(number_unsigned_t v) override {
        return v <= static_cast<number_unsigned_t>(INT_MAX) ? value(static_cast<int>(v)) : scalar("out of range");
    }
    bool number_float(number_float_t, const string_t& text) override {
        // Integers too long for 64 bits arrive here too.
        return scalar(text.find_first_of(".eE") == std::string::npos ? "out of range" : "not an integer");
    }
    bool string(string_t&) override { return scalar("not an integer"); }
    bool binary(binary_t&) override { return scalar("not an integer"); }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return false;  // not an object: nothing to read
        return open();
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (depth_ == 1) {
            commit();
            key_ = k;
        }
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        errorAt_ = position;
        // What came after the last value shows it complete, unless the text ends in its digits.
        if (depth_ == 1 && !(text_.empty() || (text_.back() >= '0' && text_.back() <= '9'))) commit();
        return false;
    }

    std::size_t errorAt() const { return errorAt_; }

private:
    bool open() {
        if (depth_ == 0) out_.object = true;
        if (depth_ == 1) scalar("not an integer");
        ++depth_;
        return true;
    }
    bool close() {
        if (depth_ == 1) commit();
        --depth_;
        return true;
    }
    bool value(int v) {
        if (depth_ == 1) pending_ = Pending{v, {}};
        return depth_ > 0;
    }
    bool scalar(const char* why) {
        if (depth_ == 1) pending_ = Pending{0, why};
        return depth_ > 0;
    }
    void commit() {
        if (!pending_) return;
        out_.values.erase(key_);  // a repeated key: the later one decides
        std::erase_if(out_.bad, [&](const auto& b) { return b.first == key_; });
        if (pending_->problem.empty())
            out_.values[key_] = pending_->v;
        else
            out_.bad.emplace_back(key_, pending_->problem);
        pending_.reset();
    }

    struct Pending {
        int v;
        std::string problem;
    };
    SettingsText& out_;
    std::string_view text_;
    int depth_ = 0;
    std::string key_;
    std::optional<Pending> pending_;
    std::size_t errorAt_ = std::string::npos;
};

// A copy of the file's text beside it, "<file>.damaged-<n>" with the first free n; when the
// newest such copy already holds the same text (the same damage met at an earlier start that
// never flushed), that one is named instead of making another.
fs::path copyAside(const fs::path& file, const std::string& text, std::string& error) {
    int last = 0;
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + formatInt(n);
        if (!fs::exists(aside, ec)) break;
        last = n;
    }
    if (last > 0) {
        fs::path newest = file;
        newest += ".damaged-" + formatInt(last);
        std::string old, readError;
        bool missing = false;
        if (readWhole(newest, old, missing, readError) && old == text) return newest;
    }
    for (int n = last + 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + formatInt(n);
        int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = errnoText(errno);
            return {};
        }
        bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
        int e = errno;
        ::close(fd);
        if (!ok) {
            ::unlink(aside.c_str());
            error = errnoText(e);
            return {};
        }
        return aside;
    }
    error = "too many damaged files kept aside";
    return {};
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


}  // namespace

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) { load(); }

int SettingsStore::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

namespace {
// Whether `key` can be written into the file's text (JSON takes well-formed UTF-8 only).
bool writableKey(const std::string& key) {
    try {
        (void)nlohmann::json(key).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}
}  // namespace

void SettingsStore::setInt(const std::string& key, int value) {
    auto [it, added] = values_.try_emplace(key, value);
    if (!added) {
        it->second = value;
        return;
    }
    if (!writableKey(key)) unwritableKeys_ = true;
}

bool SettingsStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

SettingsText decodeSettings(std::string_view text) {
    SettingsText out;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        out.damage = "empty file";
        return out;
    }
    SettingsReader reader(out, text);
    bool complete = nlohmann::json::sax_parse(text, &reader);
    if (!out.object) {
        out.values.clear();
        out.bad.clear();
        out.damage = reader.errorAt() == std::string::npos ? "not a JSON object" : "not valid JSON (truncated or garbage)";
    } else if (!complete) {
        out.damage = "not valid JSON from byte " + formatInt(static_cast<long long>(reader.errorAt())) +
                     " on (cut short or garbage)";
    }
    return out;
}

namespace {
std::string describeDamage(const SettingsText& t) {
    std::string why;
    constexpr std::size_t kNamed = 8;
    for (std::size_t i = 0; i < t.bad.size() && i < kNamed; ++i) {
        why += why.empty() ? "dropped " : ", ";
        why += '"';
        why += clipForLog(t.bad[i].first, 40);
        why += "\" (";
        why += t.bad[i].second;
        why += ')';
    }
    if (t.bad.size() > kNamed) why += " and " + formatInt(static_cast<long long>(t.bad.size() - kNamed)) + " more keys";
    if (!t.damage.empty()) why += (why.empty() ? "" : "; ") + t.damage;
    return why;
}
}  // namespace

void SettingsStore::load() {
    values_.clear();
    unwritableKeys_ = false;
    std::string text, error;
    bool missing = false;
    std::string reason;
    if (readWhole(file_, text, missing, error)) {
        SettingsText t = decodeSettings(text);
        if (t.object) {
            values_ = std::move(t.values);
            for (const auto& [k, v] : values_)
                if (!writableKey(k)) unwritableKeys_ = true;
            if (t.bad.empty() && t.damage.empty()) return;
            std::string copyError;
            fs::path aside = copyAside(file_, text, copyError);
            log("Settings file " + file_.string() + " is damaged: " + describeDamage(t) + "; kept the other " +
                formatInt(static_cast<long long>(values_.size())) + " keys; " +
                (aside.empty() ? "could not keep the original aside (" + copyError + ")"
                               : "the original is kept as " + aside.string()));
            return;
        }
        reason = t.damage;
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

// The writer thread: takes the newest values queued, turns them into the file's text and writes
// it; failures wait in `errors` for the game thread to log them (the log is not shared between
// threads).
struct SettingsStore::Writer {
    fs::path file;
    std::mutex m;
    std::condition_variable cv;
    std::optional<std::map<std::string, int>> queued;  // the newest values, not yet written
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
            std::map<std::string, int> values = std::move(*queued);
            queued.reset();
            writing = true;
            lock.unlock();
            std::string error;
            try {
                error = writeFile(file, nlohmann::json(values).dump(1, '\t') + "\n");
            } catch (const nlohmann::json::exception& e) {
                error = "Settings file " + file.string() + " not written: " + e.what();
            }
            lock.lock();
            writing = false;
            if (!error.empty()) errors.push_back(std::move(error));
            cv.notify_all();
        }
    }

    void queue(std::map<std::string, int> values) {
        {
            std::lock_guard lock(m);
            queued = std::move(values);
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
    probe::Scope at(probe::Flush);
    flushWanted_ = false;
    if (file_.empty()) return true;

    if (unwritableKeys_) {
        // Said at once, as the text is made on the writer's thread otherwise.
        try {
            (void)nlohmann::json(values_).dump(1, '\t');
        } catch (const nlohmann::json::exception& e) {
            log("Settings file " + file_.string() + " not written: " + e.what());
            return false;
        }
    }
    if (!writer_) writer_ = std::make_unique<Writer>(file_);
    for (auto& e : writer_->drain(false)) log(std::move(e));  // earlier failures, reported late
    writer_->queue(values_);  // a copy: the game goes on writing to its own
    return true;
}

bool SettingsStore::waitForFlush() {
    if (!writer_) return true;
    auto errors = writer_->drain(true);
    for (auto& e : errors) log(std::move(e));
    return errors.empty();
}

}  // namespace eng
