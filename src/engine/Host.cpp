/*
 * Passes the game's calls to a transport and queues the callbacks that come back. Outgoing calls
 * run at once through doCall, which keeps a bounded record of them. Incoming ones move from the
 * transport into waiting_, and a frame's share then goes through deliver, which lets only allowed
 * object and method pairs reach SendMessage.
 */
#include "engine/Host.h"

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Object.h"

namespace eng {

bool HostBridge::call(const std::string& method) { return doCall(method, std::nullopt); }

bool HostBridge::call(const std::string& method, const std::string& text) { return doCall(method, text); }

bool HostBridge::doCall(const std::string& method, const std::optional<std::string>& arg) {
    if (!transport_) return true;
    std::string error;
    bool ok = transport_->call(method, arg, error);
    // A host that echoes long texts back (a long player name in an event) must not grow the record.
    auto bytesOf = [](const HostCallRecord& r) { return r.method.size() + (r.arg ? r.arg->size() : 0); };
    calls_.push_back({method, arg, ok});
    callBytes_ += bytesOf(calls_.back());
    // The newest record stays even if it alone is over the byte cap.
    while (calls_.size() > 1 && (calls_.size() > maxRecordedCalls || callBytes_ > maxRecordedCallBytes)) {
        callBytes_ -= bytesOf(calls_.front());
        calls_.pop_front();
    }
    if (!ok)
        log("Host call " + method + " failed: " + (error.empty() ? std::string("unknown error") : error));
    return ok;
}

void HostBridge::allowCallback(const std::string& object, const std::string& method) {
    allowed_.emplace(object, method);
}

void HostBridge::pollCallbacks() {
    if (!transport_) return;
    auto sizeOf = [](const HostTransport::Callback& cb) { return cb.object.size() + cb.method.size() + cb.text.size(); };
    // A backlog that already fills a frame is worked off before the transport is asked again. With
    // 63 waiting, 193 more fit under maxWaiting (256); the excess is counted and dropped.
    if (waiting_.size() < maxCallbacksPerFrame && waitingBytes_ < maxBytesPerFrame) {
        std::vector<HostTransport::Callback> got = transport_->poll();
        std::size_t lost = 0;
        for (HostTransport::Callback& cb : got) {
            if (waiting_.size() >= maxWaiting) {
                ++lost;
                continue;
            }
            waitingBytes_ += sizeOf(cb);
            waiting_.push_back(std::move(cb));
        }
        if (lost > 0)
            droppedLog_.log("Host sent " + formatInt(static_cast<long long>(lost)) +
                             " callbacks more than can wait; dropped");
    }
    std::size_t bytes = 0;
    for (std::size_t n = 0; n < maxCallbacksPerFrame && !waiting_.empty(); ++n) {
        std::size_t size = sizeOf(waiting_.front());
        // After 40 KiB, a callback of 30 KiB would pass the 64 KiB cap and waits for the next
        // frame; a single one of 100 KiB still goes, as the first.
        if (n > 0 && bytes + size > maxBytesPerFrame) break;
        bytes += size;
        // Taken out of the queue before delivery, so the handler runs with waiting_ and
        // waitingBytes_ already in step.
        HostTransport::Callback cb = std::move(waiting_.front());
        waiting_.pop_front();
        waitingBytes_ -= size;
        deliver(cb.object, cb.method, cb.text);
    }
}

bool HostBridge::deliver(const std::string& object, const std::string& method, const std::string& text) {
    if (!allowed_.count({object, method})) {
        droppedLog_.logMade(
            [&] { return "Host callback " + clipForLog(object + "." + method) + " is not a listed callback; dropped"; });
        return false;
    }
    return SendMessage(object, method, text);
}

}  // namespace eng
