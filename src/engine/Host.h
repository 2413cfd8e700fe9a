#pragma once
// The bridge to the host activity: the game calls host methods by name with no argument or
// one text; the host answers by calling listed methods of named objects with one text.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace eng {

/// How calls reach a host (none, a pipe to a host process, JNI).
class HostTransport {
public:
    virtual ~HostTransport() = default;
    /// Sends one call; returns false with `error` set when it failed.
    virtual bool call(const std::string& method, const std::optional<std::string>& arg, std::string& error) = 0;
    /// Callbacks received since the last poll: object, method, text. Return at most
    /// HostBridge::maxCallbacksPerFrame and leave the rest waiting (in the transport or the
    /// host): the bridge asks again once it has delivered what it holds.
    struct Callback { std::string object, method, text; };
    virtual std::vector<Callback> poll() { return {}; }
};

struct HostCallRecord {
    std::string method;
    std::optional<std::string> arg;
    bool ok = true;
};

class HostBridge {
public:
    /// What one frame delivers at most, for every transport (the rest waits for later frames):
    /// callbacks, and bytes of their names and texts (one callback always goes, however long).
    static constexpr std::size_t maxCallbacksPerFrame = 64;
    static constexpr std::size_t maxBytesPerFrame = 64 * 1024;
    /// Callbacks held waiting at most; a transport that hands over more loses the excess.
    static constexpr std::size_t maxWaiting = 4 * maxCallbacksPerFrame;

    /// Without a transport the game runs "without a host": calls are skipped.
    bool hasHost() const { return transport_ != nullptr; }
    /// Installs the transport (nullptr: back to running without a host).
    void setTransport(std::unique_ptr<HostTransport> t) { transport_ = std::move(t); }

    /// Calls `method` (no argument / one text). Returns false when the host call failed
    /// (logged); true when it succeeded or there is no host.
    bool call(const std::string& method);
    bool call(const std::string& method, const std::string& text);

    /// Only callbacks listed here are delivered ("Object.Method").
    void allowCallback(const std::string& object, const std::string& method);
    /// Delivers waiting callbacks from the transport on the main thread, within one frame's caps.
    void pollCallbacks();
    /// Callbacks taken from the transport and not yet delivered.
    std::size_t waiting() const { return waiting_.size(); }
    /// Delivers one callback if it is listed; logs and drops it otherwise.
    bool deliver(const std::string& object, const std::string& method, const std::string& text);

    /// Calls recorded at most, and bytes of their texts; the oldest go first.
    static constexpr std::size_t maxRecordedCalls = 10000;
    static constexpr std::size_t maxRecordedCallBytes = 4u << 20;
    /// The latest calls made (for dumps and tests); skipped calls are not recorded.
    const std::deque<HostCallRecord>& calls() const { return calls_; }

private:
    bool doCall(const std::string& method, const std::optional<std::string>& arg);
    std::unique_ptr<HostTransport> transport_;
    std::set<std::pair<std::string, std::string>> allowed_;
    std::deque<HostCallRecord> calls_;
    std::size_t callBytes_ = 0;
    std::deque<HostTransport::Callback> waiting_;
    std::size_t waitingBytes_ = 0;
    LogLimiter droppedLog_{10, 1.0};  // a flooding host gets a few lines a second, the rest counted
};

}  // namespace eng
