// The one host call every request goes through.

#include "host/HostCall.h"

#include "engine/Engine.h"
#include "engine/Host.h"

bool HostCall(const std::string& method, const std::optional<std::string>& arg,
              const std::function<void()>& before, const std::function<void()>& after) {
    if (before) before();
    eng::HostBridge& host = eng::host();
    if (host.hasHost()) {
        // The bridge logs a failed call; the caller's action goes on without the after steps.
        bool ok = arg ? host.call(method, *arg) : host.call(method);
        if (!ok) return false;
    }
    if (after) after();
    return true;
}
