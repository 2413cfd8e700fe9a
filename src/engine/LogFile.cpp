// The debug log's file sink: one file per run in the data folder, the last runs kept beside it.

#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>

#include "engine/Log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr int kKept = 2;  // file.1 and file.2 beside the current file

struct LogFile {
    std::mutex mutex;  // lines may come from a worker thread (a background store flush)
    fs::path path;
    std::FILE* f = nullptr;
    std::size_t bytes = 0, maxBytes = 0;

    void close() {
        if (f) std::fclose(f);
        f = nullptr;
    }
    // file.1 -> file.2, file -> file.1 (what cannot be moved is simply overwritten later).
    void rotate() {
        std::error_code ec;
        for (int i = kKept; i >= 1; --i) {
            fs::path from = i == 1 ? path : fs::path(path.string() + "." + std::to_string(i - 1));
            fs::path to = path.string() + "." + std::to_string(i);
            if (fs::exists(from, ec)) fs::rename(from, to, ec);
        }
    }
    bool open() {
        f = std::fopen(path.c_str(), "w");
        bytes = 0;
        return f != nullptr;
    }
    ~LogFile() { close(); }
};

LogFile& logFile() {
    static LogFile l;
    return l;
}

}  // namespace

void writeLogFile(const std::string& line) {
    LogFile& l = logFile();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!l.f) return;
    if (l.bytes + line.size() + 1 > l.maxBytes && l.bytes > 0) {
        l.close();
        l.rotate();
        if (!l.open()) return;
    }
    std::fputs(line.c_str(), l.f);
    std::fputc('\n', l.f);
    std::fflush(l.f);  // a crash keeps every line before it
    l.bytes += line.size() + 1;
}

bool setLogFile(const fs::path& file, std::size_t maxBytes) {
    LogFile& l = logFile();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.close();
    l.path = file;
    l.maxBytes = maxBytes;
    if (file.empty()) return true;
    std::error_code ec;
    if (fs::exists(file, ec)) l.rotate();
    return l.open();
}

}  // namespace eng
