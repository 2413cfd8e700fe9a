// The settings store with a full game's keys (stars and unlocks of 60 levels and the counters):
//   settings_flush_us        one durable flush (queued, then waited for: the disk's cost)
//   settings_flush_call_us   what a flush costs the game thread (the writing is the store's thread)
//   settings_load_us         one load at start-up

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

void fill(eng::SettingsStore& s) {
    for (int n = 0; n < 60; ++n) {
        s.setInt("NoOfStars" + std::to_string(n), n % 4);
        s.setInt("LevelUnlocked" + std::to_string(n), 1);
    }
    for (const char* k : {"FirstRun", "PlatformNo", "PanelNo", "Rated", "ShowRate", "SoundOn", "soundOn"})
        s.setInt(k, 1);
}

void BM_SettingsFlush(benchmark::State& state) {
    eng::setLogEcho(false);
    bench::TempFolder tmp("topple-bench");
    eng::SettingsStore s(tmp.dir / "settings.json");
    fill(s);
    double totalUs = 0, callUs = 0;
    int i = 0;
    for (auto _ : state) {
        s.setInt("PanelNo", ++i % 4 + 1);
        auto t0 = std::chrono::steady_clock::now();
        if (!s.flush()) state.SkipWithError("flush failed");
        auto t1 = std::chrono::steady_clock::now();
        if (!s.waitForFlush()) state.SkipWithError("flush failed");
        callUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["FIGURE_settings_flush_us"] = totalUs / double(state.iterations());
    state.counters["FIGURE_settings_flush_call_us"] = callUs / double(state.iterations());
    state.SetLabel("us");
}
BENCHMARK(BM_SettingsFlush)->Unit(benchmark::kMicrosecond);

void BM_SettingsLoad(benchmark::State& state) {
    eng::setLogEcho(false);
    bench::TempFolder tmp("topple-bench");
    fs::path file = tmp.dir / "settings.json";
    {
        eng::SettingsStore s(file);
        fill(s);
        s.flush();
    }
    double totalUs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        eng::SettingsStore s(file);
        benchmark::DoNotOptimize(s.values().size());
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["FIGURE_settings_load_us"] = totalUs / double(state.iterations());
    state.SetLabel("us");
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
