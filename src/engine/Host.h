#pragma once
// The bridge to the host activity: the game calls host methods by name with no argument or
// one text; the host answers by calling listed methods of named objects with one text.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace eng {

/// How calls reach a host (none, a pipe to a host process, JNI).
class HostTransport {
public:
    virtual ~HostTransport() = default;
    /// Sends one call; returns false with `error` set when it failed.
    virtual bool call(const std::string& method, const std::optional<std::string>& arg, std::string& error) = 0;
    /// Callbacks received since the last poll: object, method, text.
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
    /// Delivers pending callbacks from the transport on the main thread.
    void pollCallbacks();
    /// Delivers one callback if its object is there and it is listed; logs which of the two
    /// it was not, and drops it, otherwise.
    bool deliver(const std::string& object, const std::string& method, const std::string& text);

    /// Calls made so far (for dumps and tests); skipped calls are not recorded.
    const std::vector<HostCallRecord>& calls() const { return calls_; }

private:
    bool doCall(const std::string& method, const std::optional<std::string>& arg);
    std::unique_ptr<HostTransport> transport_;
    std::set<std::pair<std::string, std::string>> allowed_;
    std::vector<HostCallRecord> calls_;
};

}  // namespace eng
