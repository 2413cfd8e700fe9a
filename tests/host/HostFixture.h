#pragma once
// A fresh engine with the host services' statics cleared, and a fake host whose calls can be
// made to fail by method name. The bridge itself records every call that reached a host.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "host/AdManager.h"
#include "host/Ads.h"
#include "host/LeaderBoard.h"
#include "host/Selling.h"

namespace hosttest {

/// Accepts every call except those named in `failing`.
struct FakeHost : eng::HostTransport {
    std::set<std::string> failing;
    bool call(const std::string& method, const std::optional<std::string>&, std::string& error) override {
        if (failing.count(method)) {
            error = "no such method";
            return false;
        }
        return true;
    }
};

struct Call {
    std::string method;
    std::optional<std::string> arg;
    bool operator==(const Call&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.method << "(" << (c.arg ? "\"" + *c.arg + "\"" : "none") << ")";
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogEcho(false);
        Ads::IHaveWW = false;
        AdManager::isVideoAvailable = false;
        AdManager::didFinishWatchingVideo = false;
        LeaderBoard::Login = false;
        LeaderBoard::iconPath.reset();
        Selling::Prices.reset();
        Selling::WithID.reset();
        logCursor = eng::logCount();
    }

    /// Installs the fake host (from now on calls reach it).
    FakeHost& withHost() {
        auto host = std::make_unique<FakeHost>();
        FakeHost& ref = *host;
        eng::host().setTransport(std::move(host));
        return ref;
    }

    /// Calls made since the last look.
    std::vector<Call> newCalls() {
        std::vector<Call> out;
        const auto& all = eng::host().calls();
        for (std::size_t i = seen; i < all.size(); ++i) out.push_back({all[i].method, all[i].arg});
        seen = all.size();
        return out;
    }

    /// Debug log lines since the last look.
    std::vector<std::string> newLog() { return eng::logSince(logCursor); }
    static bool contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    void runSeconds(float seconds, float dt = 1.0f / 60) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) engine->tick(dt);
    }
    /// Replaces the engine by a fresh one (no host, no objects).
    void restart() {
        engine.reset();
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{1920, 1080, 7});
        seen = 0;
    }

    std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>(eng::EngineConfig{1920, 1080, 7});
    std::size_t seen = 0;
    std::size_t logCursor = 0;
};

}  // namespace hosttest
