/*
 * Forks the game with its standard input and output tied to two pipes, so that a test writes one
 * command per line and gets the state back as a line of JSON. Check ok() before send() or dump(),
 * which use the streams untested. A dump blocks until a whole line or the end of the output
 * arrives. The destructor ends the child, unless kill() has already done so and collected it.
 */
#pragma once
// The real game binary run headless, fed script lines through a pipe; dumps are read back.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

class HeadlessGame {
public:
    explicit HeadlessGame(const std::filesystem::path& dataDir) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            if (std::FILE* devnull = std::fopen("/dev/null", "w")) ::dup2(::fileno(devnull), 2);
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            const std::string exe = std::string(TOPPLE_BINARY_DIR) + "/topple";
            ::execl(exe.c_str(), exe.c_str(), "--headless", "--seed", "1", "--data-dir", dataDir.c_str(), "--script", "-",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The child's pipe ends are closed here, so the game's exit reaches dump() as end of file
        // instead of leaving it waiting.
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;
    ~HeadlessGame() {
        if (to_) {
            if (!reaped_) send("quit");
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool ok() const { return pid_ > 0 && to_ && from_; }

    void send(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        std::fflush(to_);
    }

    /// Sends "dump" and reads the state it prints.
    nlohmann::json dump() {
        send("dump");
        std::string line;
        char buf[65536];
        // A dump longer than the buffer comes in pieces, joined until the newline.
        while (std::fgets(buf, sizeof buf, from_)) {
            line += buf;
            if (!line.empty() && line.back() == '\n') break;
        }
        // Exceptions are off: a game that died gives a discarded value, which callers test with
        // is_discarded().
        return nlohmann::json::parse(line, nullptr, false);
    }

    /// SIGKILL, as a crash or a swipe from the task list would end it; returns the signal.
    int kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t pid_ = -1;
    std::FILE* to_ = nullptr;
    std::FILE* from_ = nullptr;
    bool reaped_ = false;
};
