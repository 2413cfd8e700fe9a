// Host callbacks into a running game: the main scene is built once, then each input is a run of
// callbacks (listed ones and others, with texts short and very long) that reach the game through
// the host bridge, a frame's share at a time, with frames in between.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "scenes/Game.h"

namespace fs = std::filesystem;

namespace {

// Hands the bridge whatever the input queued, as a host process would.
struct QueueHost : eng::HostTransport {
    std::vector<Callback> queued;
    bool call(const std::string&, const std::optional<std::string>&, std::string&) override { return true; }
    std::vector<Callback> poll() override {
        std::size_t n = std::min(queued.size(), eng::HostBridge::maxCallbacksPerFrame);
        std::vector<Callback> out(std::make_move_iterator(queued.begin()), std::make_move_iterator(queued.begin() + long(n)));
        queued.erase(queued.begin(), queued.begin() + long(n));
        return out;
    }
};

const std::pair<const char*, const char*> kCallbacks[] = {
    {"Ads", "SetVideoTrue"},         {"Ads", "VideoEndedGood"},
    {"Ads", "NoExitPanelAd"},        {"AdManager", "IzAS_statusRewardVideo"},
    {"AdManager", "IzAS_OdgledaoVideo"}, {"LeaderBoard", "IsLogIn"},
    {"LeaderBoard", "LogOut"},       {"LeaderBoard", "SendImagePath"},
    {"LeaderBoard", "UpdatePic"},    {"Selling", "SetPrices"},
    {"Selling", "IsBuyed"},          {"Selling", "Refund"},
    {"LevelAsyncLoading", "nastaviContinueIzAS"}, {"Manager", "InstPlatformDelayed"},
};

std::unique_ptr<eng::Engine> g_engine;
QueueHost* g_host = nullptr;
fs::path g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setLogEcho(false);
    eng::useHeadlessAudio(true);
    std::string tmpl = (fs::temp_directory_path() / "topple-fuzz-host-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    g_dir = tmpl;
    eng::setPersistentDataPath(g_dir);
    g_engine = std::make_unique<eng::Engine>(eng::EngineConfig{1920, 1080, 1});
    auto host = std::make_unique<QueueHost>();
    g_host = host.get();
    g_engine->host().setTransport(std::move(host));
    game::registerGame();
    eng::loadScene("MainScene");
    for (int i = 0; i < 60; ++i) g_engine->tick(1.0f / 60);
    if (!eng::find("LeaderBoard") || !eng::find("Selling") || !eng::find("Ads")) {
        std::fprintf(stderr, "host_callbacks: the main scene has no host objects\n");
        std::abort();
    }
    std::atexit([] {
        g_host = nullptr;
        g_engine.reset();
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    while (!in.empty()) {
        std::uint8_t pick = in.byte();
        eng::HostTransport::Callback cb;
        constexpr std::size_t n = std::size(kCallbacks);
        if (pick % 16 < n) {
            cb.object = kCallbacks[pick % 16].first;
            cb.method = kCallbacks[pick % 16].second;
        } else {
            cb.object = in.text();
            cb.method = in.text();
        }
        cb.text = in.text();
        // High bits of the pick stretch the text: names and lists of 10,000 to 150,000 bytes.
        if (std::size_t times = pick >> 4; times > 0 && !cb.text.empty()) {
            std::string piece = cb.text;
            while (cb.text.size() < times * 10000) cb.text += piece;
        }
        g_host->queued.push_back(std::move(cb));
        if (in.byte() % 4 == 0) g_engine->tick(1.0f / 60);
    }
    while (!g_host->queued.empty() || g_engine->host().waiting() > 0) g_engine->tick(1.0f / 60);
    g_engine->tick(1.0f / 60);
    return 0;
}
