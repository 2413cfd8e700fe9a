// The debug log's file sink: one file per run in the data folder, the last runs kept beside it.
//
// The thread that logs never touches the file. A line is copied into a ring of bytes (a record:
// its length, then the line and its newline) and a writer thread of the sink's own writes the
// records out in order, rotating the file when it passes its size. Appending takes a mutex held
// only for the copy, so lines from any thread arrive whole and in the order they were logged.
//
// When the ring is full (the disk stalls for long) the line is not waited for: it is counted, and
// the next line that fits is preceded by one saying how many were dropped.
//
// A crash keeps what was logged before it: a handler for the fatal signals writes the records
// not yet written straight to the open descriptor (atomics and write(2) only), then puts back the
// handler that was there before and lets the signal go on to it, so a core dump or a sanitizer
// still sees the crash. A SIGKILL loses only the lines the writer has not reached (it looks every
// 5 ms); what it wrote is never touched again.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Threads.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr int kKept = 2;                         // file.1 and file.2 beside the current file
constexpr std::uint64_t kRingBytes = 256 * 1024;  // a power of two
constexpr std::size_t kLineMax = 64 * 1024;      // a longer line is clipped in the file
constexpr std::size_t kBatchBytes = 64 * 1024;   // the most the writer hands to one write(2)
constexpr auto kLookEvery = std::chrono::milliseconds(5);  // while lines come
constexpr auto kStayAwake = std::chrono::seconds(1);       // after the last of them
constexpr std::uint32_t kHeader = sizeof(std::uint32_t);
constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kFatalCount = sizeof(kFatal) / sizeof(kFatal[0]);

// Writes all of [p, p + n) to fd; false on an error. Async-signal-safe.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Where `n` bytes at ring position `at` lie: from `off`, `first` of them before the ring's end,
// the rest from its start. Async-signal-safe.
struct Span {
    std::size_t off, first;
};
Span spanAt(std::uint64_t at, std::size_t n) {
    const std::size_t off = static_cast<std::size_t>(at % kRingBytes);
    return {off, std::min<std::size_t>(n, kRingBytes - off)};
}

struct Sink {
    // The ring. Producers append under `in` and publish by moving `head`; the writer (or, after
    // a crash, the handler) writes out and moves `tail`. Both only grow.
    char ring[kRingBytes];
    std::atomic<std::uint64_t> head{0}, tail{0};
    std::atomic<int> fd{-1};
    // Who may write to fd: the writer or the handler, never both (so no line is written twice).
    std::atomic<int> fileOwned{0};
    std::atomic<bool> crashed{false};
    std::atomic<long> writerTid{0};

    std::mutex in;             // appending producers
    std::uint64_t dropped = 0;  // lines not taken since the last that was (under `in`)

    std::mutex m;  // the writer's sleep, stopping, and those who wait for it
    std::condition_variable wake, written;
    std::atomic<bool> sleeping{false};
    bool stop = false, hold = false;
    bool flushAsked = false;  // someone waits for the file: write now
    std::thread* writer = nullptr;  // a pointer: a forked child forgets it without joining
    std::thread* orphan = nullptr;  // (kept reachable there, for the leak checker)
    std::atomic<bool> running{false}, direct{false};

    std::mutex control;  // setLogFile against itself and the exit
    fs::path path;        // writer's (and control's while stopped)
    std::size_t maxBytes = 0, bytes = 0;
    std::string batch;

    // --- producers

    void copyIn(std::uint64_t at, const void* src, std::size_t n) {
        const char* s = static_cast<const char*>(src);
        const Span sp = spanAt(at, n);
        std::memcpy(ring + sp.off, s, sp.first);
        std::memcpy(ring, s + sp.first, n - sp.first);
    }
    // One record at `at`: the length, the text, its newline. Returns the position after it.
    std::uint64_t putRecord(std::uint64_t at, const char* text, std::size_t n) {
        std::uint32_t len = static_cast<std::uint32_t>(n + 1);
        copyIn(at, &len, kHeader);
        copyIn(at + kHeader, text, n);
        copyIn(at + kHeader + n, "\n", 1);
        return at + kHeader + len;
    }
    // False when the line did not fit (it is counted).
    bool append(const char* text, std::size_t n) {
        std::lock_guard lock(in);
        std::uint64_t h = head.load(std::memory_order_relaxed);
        std::uint64_t room = kRingBytes - (h - tail.load(std::memory_order_acquire));
        std::uint64_t need = kHeader + n + 1;
        std::string note;
        if (dropped > 0) {
            note = "(";
            note += formatInt(static_cast<long long>(dropped));
            note += dropped == 1 ? " line" : " lines";
            note += " not written here: the log file fell behind)";
            need += kHeader + note.size() + 1;
        }
        if (need > room) {
            ++dropped;
            return false;
        }
        if (!note.empty()) h = putRecord(h, note.data(), note.size());
        dropped = 0;
        h = putRecord(h, text, n);
        head.store(h, std::memory_order_seq_cst);
        return true;
    }
    void nudge() {
        if (!sleeping.load(std::memory_order_seq_cst)) return;
        std::lock_guard lock(m);
        wake.notify_one();
    }

    // --- the file (writer, or control while no writer runs)

    bool ownFile() {
        int free = 0;
        while (!fileOwned.compare_exchange_weak(free, 1)) {
            free = 0;
            std::this_thread::yield();
        }
        if (crashed.load()) {  // the handler has it now, for good
            fileOwned.store(0);
            return false;
        }
        return true;
    }
    void releaseFile() { fileOwned.store(0); }

    // file.1 -> file.2, file -> file.1 (what cannot be moved is simply overwritten later).
    void rotate() {
        std::error_code ec;
        for (int i = kKept; i >= 1; --i) {
            fs::path from = i == 1 ? path : fs::path(path.string() + "." + std::to_string(i - 1));
            fs::path to = path.string() + "." + std::to_string(i);
            if (fs::exists(from, ec)) fs::rename(from, to, ec);
        }
    }
    // Replaces the descriptor by a fresh file at `path` (-1 when it cannot be made).
    bool reopen() {
        int fresh = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        int old = fd.exchange(fresh);
        if (old >= 0) ::close(old);
        bytes = 0;
        return fresh >= 0;
    }

    std::uint32_t lengthAt(std::uint64_t at) const {
        std::uint32_t len;
        const Span sp = spanAt(at, kHeader);
        std::memcpy(&len, ring + sp.off, sp.first);
        std::memcpy(reinterpret_cast<char*>(&len) + sp.first, ring, kHeader - sp.first);
        return len;
    }
    void copyOut(std::uint64_t at, std::size_t n) {
        const Span sp = spanAt(at, n);
        batch.append(ring + sp.off, sp.first);
        batch.append(ring, n - sp.first);
    }

    // Writes everything published so far; false once the handler owns the file.
    bool drain() {
        std::uint64_t t = tail.load(std::memory_order_relaxed);
        const std::uint64_t h = head.load(std::memory_order_acquire);
        while (t < h) {
            batch.clear();
            std::uint64_t to = t;
            bool rotateNow = false;
            while (to < h && batch.size() < kBatchBytes) {
                std::uint32_t len = lengthAt(to);
                if (bytes + batch.size() + len > maxBytes && bytes + batch.size() > 0) {
                    rotateNow = batch.empty();  // else what fits goes to this file first
                    break;
                }
                copyOut(to + kHeader, len);
                to += kHeader + len;
            }
            if (!ownFile()) return false;
            if (rotateNow) {
                rotate();
                reopen();  // when it cannot be made, the lines that follow are lost with it
            } else {
                int f = fd.load();
                if (f >= 0) (void)writeAll(f, batch.data(), batch.size());  // a failed write loses them
                bytes += batch.size();
                tail.store(to, std::memory_order_release);
                t = to;
            }
            releaseFile();
        }
        return true;
    }

    // While lines keep coming the writer looks for them every few milliseconds on its own, so
    // the thread that logs does not pay for waking it; after a quiet second it sleeps until woken.
    void run() {
        using Clock = std::chrono::steady_clock;
        lowerThreadPriority();
        writerTid.store(static_cast<long>(::syscall(SYS_gettid)));
        auto pending = [&] { return !hold && head.load(std::memory_order_seq_cst) != tail.load(); };
        Clock::time_point lastLines = Clock::now();
        std::unique_lock lock(m);
        for (;;) {
            if (pending()) {
                flushAsked = false;
                lock.unlock();
                bool ok = drain();
                lock.lock();
                lastLines = Clock::now();
                written.notify_all();
                if (!ok) break;
                continue;
            }
            if (stop) break;
            flushAsked = false;  // nothing left to write for whoever asked
            if (Clock::now() - lastLines < kStayAwake) {
                wake.wait_for(lock, kLookEvery, [&] { return stop || flushAsked; });
            } else {
                sleeping.store(true, std::memory_order_seq_cst);
                wake.wait(lock, [&] { return stop || pending(); });
                sleeping.store(false);
            }
        }
        written.notify_all();
    }

    void startWriter() {
        stop = false;
        batch.reserve(kBatchBytes + kLineMax + 1);
        writer = new std::thread([this] { run(); });
        running.store(true);
    }
    // Everything appended is written, then the thread ends.
    void stopWriter() {
        if (!writer) return;
        {
            std::lock_guard lock(m);
            stop = true;
            hold = false;
        }
        wake.notify_all();
        writer->join();
        delete writer;
        writer = nullptr;
        {
            std::lock_guard lock(m);
            running.store(false);
        }
        written.notify_all();
    }

    void waitWritten() {
        const std::uint64_t target = head.load();
        std::unique_lock lock(m);
        if (!running.load() || tail.load() >= target) return;
        flushAsked = true;
        hold = false;
        wake.notify_all();
        written.wait(lock, [&] { return tail.load() >= target || crashed.load() || !running.load(); });
    }
};

Sink* g_sink = nullptr;  // made once and never freed: lines may come during the exit
struct sigaction g_previous[kFatalCount];

void onFatalSignal(int sig, siginfo_t* info, void*) {
    Sink* s = g_sink;
    if (s && !s->crashed.exchange(true)) {
        // Wait (a bounded while) for the writer to finish the write it is in; never for the
        // crashing thread itself.
        const bool inWriter = s->writerTid.load() == static_cast<long>(::syscall(SYS_gettid));
        int free = 0;
        for (int i = 0; !inWriter && i < 200 && !s->fileOwned.compare_exchange_strong(free, 1); ++i) {
            free = 0;
            timespec ts{0, 500 * 1000};
            ::nanosleep(&ts, nullptr);
        }
        int fd = s->fd.load();
        std::uint64_t t = s->tail.load(), h = s->head.load();
        while (fd >= 0 && t < h && h - t <= kRingBytes) {
            std::uint32_t len = s->lengthAt(t);
            if (len > kLineMax + 1) break;
            const Span sp = spanAt(t + kHeader, len);
            if (!writeAll(fd, s->ring + sp.off, sp.first) || !writeAll(fd, s->ring, len - sp.first)) break;
            t += kHeader + len;
        }
        s->tail.store(t);
    }
    for (int i = 0; i < kFatalCount; ++i)
        if (kFatal[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
    // A fault the kernel raised happens again when the instruction is retried, now reaching the
    // previous handler with its own address; a signal sent (abort, kill) is sent again.
    if (info && info->si_code > 0 && sig != SIGABRT) return;
    ::raise(sig);
}

// Puts the handler in front of whatever handles each fatal signal now (done whenever a file is
// opened, so a handler installed since is chained too).
void installHandlers() {
    for (int i = 0; i < kFatalCount; ++i) {
        struct sigaction now {};
        if (::sigaction(kFatal[i], nullptr, &now) != 0) continue;
        if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onFatalSignal) continue;
        struct sigaction sa {};
        sa.sa_sigaction = onFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        g_previous[i] = now;
        ::sigaction(kFatal[i], &sa, nullptr);
    }
}

// In a forked child only the forking thread lives on: the writer is forgotten (not joined), the
// parent's file let go, and the locks taken before the fork released. The fork waits for the
// writer to leave the file (a rotation allocates, and a sanitizer's allocator is not safe to fork
// in the middle of an allocation).
void beforeFork() {
    g_sink->control.lock();
    g_sink->in.lock();
    g_sink->m.lock();
    int free = 0;
    while (!g_sink->crashed.load() && !g_sink->fileOwned.compare_exchange_weak(free, 1)) {
        free = 0;
        std::this_thread::yield();
    }
}
void afterForkParent() {
    g_sink->fileOwned.store(0);
    g_sink->m.unlock();
    g_sink->in.unlock();
    g_sink->control.unlock();
}
void afterForkChild() {
    Sink& s = *g_sink;
    s.orphan = s.writer;
    s.writer = nullptr;
    s.running.store(false);
    s.stop = false;
    s.hold = false;
    s.flushAsked = false;
    s.sleeping.store(false);
    s.writerTid.store(0);
    int f = s.fd.exchange(-1);
    if (f >= 0) ::close(f);
    s.fileOwned.store(0);
    s.crashed.store(false);
    s.head.store(0);
    s.tail.store(0);
    s.dropped = 0;
    s.path.clear();
    s.m.unlock();
    s.in.unlock();
    s.control.unlock();
}

Sink& sink() {
    static Sink* s = [] {
        g_sink = new Sink;
        ::pthread_atfork(beforeFork, afterForkParent, afterForkChild);
        std::atexit([] {
            // Everything logged is written before the process ends; lines that come later
            // (other things' teardown) are written at once, on the caller's thread.
            Sink& s = *g_sink;
            std::lock_guard control(s.control);
            s.stopWriter();
            std::lock_guard lock(s.in);
            if (s.fd.load() >= 0) (void)s.drain();  // what came while it stopped
            s.direct.store(true);
        });
        return g_sink;
    }();
    return *s;
}

}  // namespace

void writeLogFile(const std::string& line) {
    Sink& s = sink();
    if (s.fd.load(std::memory_order_relaxed) < 0) return;
    std::string clipped;
    const std::string* text = &line;
    if (line.size() > kLineMax) text = &(clipped = clipForLog(line, kLineMax - 64));
    if (s.direct.load(std::memory_order_relaxed)) {
        // The exit has begun and the writer is gone: written here, in the order they come.
        std::lock_guard lock(s.in);
        int f = s.fd.load();
        if (f < 0) return;
        iovec v[2] = {{const_cast<char*>(text->data()), text->size()}, {const_cast<char*>("\n"), 1}};
        (void)::writev(f, v, 2);
        return;
    }
    s.append(text->data(), text->size());
    s.nudge();
}

void waitForLogFile() { sink().waitWritten(); }

void holdLogFileWriter(bool hold) {
    Sink& s = sink();
    {
        std::lock_guard lock(s.m);
        s.hold = hold;
    }
    s.wake.notify_all();
}

bool setLogFile(const fs::path& file, std::size_t maxBytes) {
    Sink& s = sink();
    std::lock_guard control(s.control);
    s.stopWriter();  // the lines so far go to the file they were logged for
    {
        std::lock_guard lock(s.in);
        if (s.fd.load() >= 0) (void)s.drain();  // and those that came while it stopped
        int old = s.fd.exchange(-1);
        if (old >= 0) ::close(old);
        s.head.store(0);
        s.tail.store(0);
        s.dropped = 0;
    }
    s.path = file;
    s.maxBytes = maxBytes;
    s.bytes = 0;
    if (file.empty()) return true;
    std::error_code ec;
    if (fs::exists(file, ec)) s.rotate();
    if (!s.reopen()) return false;
    installHandlers();
    s.startWriter();
    return true;
}

}  // namespace eng
