#pragma once
// A host process on the other end of two pipes, speaking one message per line.
//
//   game -> host   call <method>            (no argument)
//                  call <method> <text>     (one text; "call M " with nothing after the
//                                            space is one empty text)
//   host -> game   callback <object> <method> <text>   (text may be empty or left out)
//
// Method and object names are single words. Texts are escaped so that a message is one line:
// a backslash is written "\\", a line feed "\n", a carriage return "\r".

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "engine/Host.h"
#include "engine/Log.h"

namespace eng {

/// `text` with backslash, line feed and carriage return written as \\, \n and \r.
std::string hostEscape(std::string_view text);
/// The reverse of hostEscape; an unknown escape or a trailing backslash is kept as written.
std::string hostUnescape(std::string_view text);
/// Reads one host line ("callback OBJECT METHOD [TEXT]"); nullopt when it is not one.
std::optional<HostTransport::Callback> parseHostLine(std::string_view line);

/// Splits what a host writes into callback lines: bytes in, at most a given number of lines out
/// per call, so a host that writes without pause is read a frame's share at a time. Lines that
/// are not callbacks and lines longer than maxLine are dropped and logged (a few a second).
class HostLineReader {
public:
    static constexpr std::size_t maxLine = 1 << 20;

    /// Appends bytes the host wrote.
    void feed(std::string_view bytes);
    /// Takes complete lines, at most `maxLines` of them (blank lines count too); their callbacks.
    std::vector<HostTransport::Callback> take(std::size_t maxLines);
    /// The host's output has ended: once no complete line waits, a last line without a line
    /// feed still counts.
    std::vector<HostTransport::Callback> finish();
    /// Whether the last take() left complete lines behind.
    bool linesWaiting() const { return linesWaiting_; }
    /// Bytes fed and not yet taken.
    std::size_t buffered() const { return inbox_.size() - start_; }

private:
    void line(std::string_view l, std::vector<HostTransport::Callback>& out);
    std::string inbox_;
    std::size_t start_ = 0;  // first byte not yet taken
    std::size_t scanned_ = 0;  // bytes from start_ known to hold no line feed
    bool skippingLongLine_ = false;
    bool linesWaiting_ = false;
    LogLimiter dropped_{10, 1.0};
};

class HostPipe : public HostTransport {
public:
    /// Starts `command` through /bin/sh -c with pipes to its standard input and output.
    /// Returns nullptr (and logs why) when it could not be started.
    static std::unique_ptr<HostPipe> start(const std::string& command);
    /// Closes the host's input and ends the host process (and its process group).
    ~HostPipe() override;
    HostPipe(const HostPipe&) = delete;
    HostPipe& operator=(const HostPipe&) = delete;

    /// Writes the call line; fails once the host has exited or stopped reading.
    bool call(const std::string& method, const std::optional<std::string>& arg, std::string& error) override;
    /// Reads what the host wrote, without blocking; returns its complete callback lines.
    std::vector<Callback> poll() override;

    /// Whether the host process is still running.
    bool running();
    pid_t pid() const { return pid_; }

private:
    HostPipe() = default;
    bool drainOutbox(std::string& error);
    void readInput(std::size_t maxBytes);
    void reap(bool wait);

    pid_t pid_ = -1;
    int toHost_ = -1;
    int fromHost_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string outbox_;
    HostLineReader reader_;
};

}  // namespace eng
