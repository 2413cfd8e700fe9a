#include "engine/Host.h"

#include "engine/Log.h"
#include "engine/Object.h"

namespace eng {

bool HostBridge::call(const std::string& method) { return doCall(method, std::nullopt); }

bool HostBridge::call(const std::string& method, const std::string& text) { return doCall(method, text); }

bool HostBridge::doCall(const std::string& method, const std::optional<std::string>& arg) {
    if (!transport_) return true;
    std::string error;
    bool ok = transport_->call(method, arg, error);
    calls_.push_back({method, arg, ok});
    if (!ok)
        log("Host call " + method + " failed: " + (error.empty() ? std::string("unknown error") : error));
    return ok;
}

void HostBridge::allowCallback(const std::string& object, const std::string& method) {
    allowed_.emplace(object, method);
}

void HostBridge::pollCallbacks() {
    if (!transport_) return;
    for (HostTransport::Callback& cb : transport_->poll()) deliver(cb.object, cb.method, cb.text);
}

bool HostBridge::deliver(const std::string& object, const std::string& method, const std::string& text) {
    if (!find(object)) {
        log("Host callback " + object + "." + method + ": no object " + object + " is there to receive it; dropped");
        return false;
    }
    if (!allowed_.count({object, method})) {
        log("Host callback " + object + "." + method + " is not a listed callback; dropped");
        return false;
    }
    return SendMessage(object, method, text);
}

}  // namespace eng
