/*
 * Runs a shell command as a child process and exchanges one-line messages with it over two
 * non-blocking pipes. call() appends outgoing lines to outbox_ and drainOutbox() writes them;
 * poll() runs it again for whatever the pipe did not take. Incoming bytes go from readInput() into
 * the HostLineReader, which cuts them into lines for parseHostLine(). A descriptor of -1 marks a
 * closed direction, and exited_, once set by reap(), is never cleared. Nothing here locks, so one
 * thread at a time may use a HostPipe.
 */
#include "engine/HostPipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Format.h"
#include "engine/Log.h"

extern char** environ;

namespace eng {

namespace {

// Checked before a new line is added, so outbox_ can pass this by one line: with exactly 1048576
// bytes waiting, another call is still taken.
constexpr std::size_t kMaxPending = 1 << 20;  // a host this far behind is not reading

std::string statusText(int status) {
    if (WIFEXITED(status)) return "exit code " + formatInt(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + formatInt(WTERMSIG(status));
    return "status " + formatInt(status);
}

bool setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool validName(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0') return false;
    return true;
}

void sleepMs(int ms) {
    timespec ts{0, ms * 1000000L};
    ::nanosleep(&ts, nullptr);
}

}  // namespace

std::string hostEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string hostUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char n = text[i + 1];
        if (n == '\\')
            out += '\\';
        else if (n == 'n')
            out += '\n';
        else if (n == 'r')
            out += '\r';
        else {
            out += c;
            out += n;
        }
        // Steps over the second character of the pair, so it can't start an escape of its own:
        // backslash, backslash, n gives a backslash and an n, not a line feed.
        ++i;
    }
    return out;
}

std::optional<HostTransport::Callback> parseHostLine(std::string_view line) {
    constexpr std::string_view kWord = "callback ";
    if (line.substr(0, kWord.size()) != kWord) return std::nullopt;
    line.remove_prefix(kWord.size());
    // Only the first two spaces separate fields; the text keeps the others. "callback Hud show a
    // b" gives object Hud, method show and text "a b", while "callback Hud" leaves the method
    // empty and is refused.
    std::size_t a = line.find(' ');
    std::string_view object = line.substr(0, a);
    std::string_view rest = a == std::string_view::npos ? std::string_view() : line.substr(a + 1);
    std::size_t b = rest.find(' ');
    std::string_view method = rest.substr(0, b);
    std::string_view text = b == std::string_view::npos ? std::string_view() : rest.substr(b + 1);
    if (!validName(object) || !validName(method)) return std::nullopt;
    return HostTransport::Callback{std::string(object), std::string(method), hostUnescape(text)};
}

std::unique_ptr<HostPipe> HostPipe::start(const std::string& command) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the game's ends; the dup2 copies made below
    // lose the flag and survive. If the host held the write end of its own input, closing toHost_
    // would never show it an end of file.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        log("Host command not started: pipe: " + std::string(std::strerror(errno)));
        return nullptr;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        log("Host command not started: pipe: " + std::string(std::strerror(errno)));
        ::close(in[0]);
        ::close(in[1]);
        return nullptr;
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);

    // Its own process group (so it can be ended with its children), default signals and an
    // empty mask (the game may block or ignore SIGPIPE).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string sh = "sh", dashC = "-c", cmd = command;
    char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
    pid_t pid = -1;
    // Returns the error number itself, hence strerror(rc). Success means only that the shell
    // started: an unknown command shows up later as exit code 127.
    int rc = ::posix_spawn(&pid, "/bin/sh", &fa, &attr, argv, environ);
    // After the spawn the game drops its copies of the host's ends. Keeping out[1] open would stop
    // read() from ever reporting the end of the host's output, and keeping in[0] would stop a
    // write from failing with EPIPE.
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        log("Host command not started: " + std::string(std::strerror(rc)));
        ::close(in[1]);
        ::close(out[0]);
        return nullptr;
    }

    std::unique_ptr<HostPipe> p(new HostPipe());
    p->pid_ = pid;
    p->toHost_ = in[1];
    p->fromHost_ = out[0];
    if (!setNonBlocking(p->toHost_) || !setNonBlocking(p->fromHost_))
        log("Host pipes could not be made non-blocking: " + std::string(std::strerror(errno)));
    return p;
}

// Ends the host in steps: up to 20 waits of 5 ms (about 100 ms) after its input closes, up to 50
// (about 250 ms) after SIGTERM, then SIGKILL and a blocking reap. The negative pid addresses the
// whole group, whose id equals pid_ because start() asked for process group 0.
HostPipe::~HostPipe() {
    if (toHost_ >= 0) ::close(toHost_);
    // Closing its input asks the host to end; give it a moment, then end its group.
    for (int i = 0; i < 20 && !exited_; ++i) {
        reap(false);
        if (!exited_) sleepMs(5);
    }
    if (!exited_ && pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        for (int i = 0; i < 50 && !exited_; ++i) {
            reap(false);
            if (!exited_) sleepMs(5);
        }
        if (!exited_) {
            ::kill(-pid_, SIGKILL);
            reap(true);
        }
    }
    if (fromHost_ >= 0) ::close(fromHost_);
}

// Collects the exit status once. With WNOHANG a result of 0 means still running and changes
// nothing. After a successful wait the system may give the pid to another process, so exited_ bars
// further waits and signals.
void HostPipe::reap(bool wait) {
    if (exited_ || pid_ <= 0) return;
    int st = 0;
    pid_t r;
    do r = ::waitpid(pid_, &st, wait ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid_) {
        exited_ = true;
        status_ = st;
    } else if (r < 0) {
        exited_ = true;  // not our child any more (reaped elsewhere)
        status_ = 0;
    }
}

bool HostPipe::running() {
    reap(false);
    return !exited_;
}

// Writes as much of outbox_ as the pipe takes. True also when some is left for the next poll() or
// call(); false means the input is closed and everything queued was discarded, earlier calls
// included.
bool HostPipe::drainOutbox(std::string& error) {
    if (outbox_.empty()) return true;
    if (toHost_ < 0) {
        error = "the host's input is closed";
        return false;
    }
    // A write to a pipe whose reader is gone raises SIGPIPE, which would end the game: hold it
    // blocked around the write and take it back if this write raised it.
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    sigpending(&pending);
    // A SIGPIPE that was already waiting did not come from this write and must still be delivered,
    // so the signal is taken back only when it was not pending before.
    bool wasPending = sigismember(&pending, SIGPIPE) == 1;

    bool ok = true;
    while (!outbox_.empty()) {
        ssize_t n = ::write(toHost_, outbox_.data(), outbox_.size());
        if (n > 0) {
            outbox_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // the rest goes later
        ok = false;
        if (n < 0 && errno == EPIPE) {
            reap(false);
            error =
                exited_ ? "the host has exited (" + statusText(status_) + ")" : "the host closed its input";
        } else {
            error = std::string("write: ") + std::strerror(errno);
        }
        ::close(toHost_);
        toHost_ = -1;
        outbox_.clear();
        break;
    }

    if (!wasPending) {
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            timespec zero{0, 0};
            sigtimedwait(&pipeSet, nullptr, &zero);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

bool HostPipe::call(const std::string& method, const std::optional<std::string>& arg, std::string& error) {
    if (!validName(method)) {
        error = "the method name '" + hostEscape(method) + "' is not a single word";
        return false;
    }
    reap(false);
    if (exited_) {
        error = "the host has exited (" + statusText(status_) + ")";
        return false;
    }
    if (toHost_ < 0) {
        error = "the host's input is closed";
        return false;
    }
    if (outbox_.size() > kMaxPending) {
        error = "the host does not read its input";
        return false;
    }
    std::string line = "call " + method;
    if (arg) {
        line += ' ';
        line += hostEscape(*arg);
    }
    line += '\n';
    outbox_ += line;
    return drainOutbox(error);
}

void HostPipe::readInput(std::size_t maxBytes) {
    if (fromHost_ < 0) return;
    char buf[4096];
    std::size_t got = 0;
    while (got < maxBytes) {
        ssize_t n = ::read(fromHost_, buf, std::min(sizeof buf, maxBytes - got));
        if (n > 0) {
            reader_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // 0 is the end of the output and is tested first, because errno is not set then. The -1
        // left in fromHost_ tells poll() to call finish().
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            ::close(fromHost_);
            fromHost_ = -1;
        }
        return;
    }
}

std::vector<HostTransport::Callback> HostPipe::poll() {
    std::string error;
    std::size_t pending = outbox_.size();
    if (!drainOutbox(error))
        log("Host calls not delivered (" + formatInt(long(pending)) + " bytes): " + error);

    // One frame's share: the pipe is read only when the lines read before are all taken, and
    // then up to a frame's bytes; the rest stays in the pipe, where a flooding host waits.
    if (!reader_.linesWaiting()) readInput(HostBridge::maxBytesPerFrame);
    std::vector<Callback> out = reader_.take(HostBridge::maxCallbacksPerFrame);
    // An unfinished last line counts only once the output has ended and the complete lines are
    // gone; before that it may still grow. finish() empties the reader, so later polls add nothing
    // twice.
    if (fromHost_ < 0 && !reader_.linesWaiting())
        for (Callback& cb : reader_.finish()) out.push_back(std::move(cb));
    return out;
}

void HostLineReader::feed(std::string_view bytes) {
    // Taken bytes are dropped once they are the larger part, so the buffer never grows with use.
    if (start_ > 0 && start_ >= inbox_.size() / 2) {
        inbox_.erase(0, start_);
        start_ = 0;
    }
    inbox_.append(bytes);
}

void HostLineReader::line(std::string_view l, std::vector<HostTransport::Callback>& out) {
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (l.empty()) return;
    if (auto cb = parseHostLine(l))
        out.push_back(std::move(*cb));
    else
        dropped_.logMade([&] { return "Host sent a line that is not a callback: " + clipForLog(l); });
}

std::vector<HostTransport::Callback> HostLineReader::take(std::size_t maxLines) {
    std::vector<HostTransport::Callback> out;
    linesWaiting_ = false;
    for (std::size_t n = 0;; ) {
        if (n == maxLines) {
            // Looks for a further complete line. With maxLines 2, lines a and b followed by an
            // unfinished c leave this false, so poll() is free to read more.
            linesWaiting_ = inbox_.find('\n', start_) != std::string::npos;
            break;
        }
        // Resumes where the last search stopped, so a long line arriving in small pieces is not
        // searched from its start each time.
        std::size_t nl = inbox_.find('\n', start_ + scanned_);
        if (nl == std::string::npos) {
            scanned_ = inbox_.size() - start_;
            // No line feed in more than maxLine bytes: the buffer is emptied to bound memory, and
            // skippingLongLine_ has the rest discarded up to the next line feed. The flag also
            // keeps one very long line from being logged again each time the buffer is emptied.
            if (scanned_ > maxLine) {
                if (!skippingLongLine_)
                    dropped_.log("Host sent a line longer than " + formatInt(long(maxLine)) + " bytes; dropped");
                skippingLongLine_ = true;
                inbox_.clear();
                start_ = scanned_ = 0;
            }
            break;
        }
        std::string_view l(inbox_.data() + start_, nl - start_);
        start_ = nl + 1;
        scanned_ = 0;
        ++n;
        if (skippingLongLine_) {
            skippingLongLine_ = false;  // the end of the long line
            continue;
        }
        line(l, out);
    }
    if (start_ == inbox_.size()) {
        inbox_.clear();
        start_ = scanned_ = 0;
    }
    return out;
}

std::vector<HostTransport::Callback> HostLineReader::finish() {
    std::vector<HostTransport::Callback> out;
    if (linesWaiting()) return out;
    // With skippingLongLine_ set, the remainder is the tail of a line already dropped, not a
    // message.
    if (start_ < inbox_.size() && !skippingLongLine_) line(std::string_view(inbox_).substr(start_), out);
    inbox_.clear();
    start_ = scanned_ = 0;
    skippingLongLine_ = false;
    return out;
}

}  // namespace eng
