// The game's sounds: what start-up costs the first frame (kicking off the background thread),
// and how long making every clip takes (effects in turn, the level tracks beside them, as the
// sound bank does).

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/SoundBank.h"
#include "engine/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_SoundBankStart(benchmark::State& state) {
    eng::setLogEcho(false);
    double us = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        startSoundBank();  // the first call builds the table and starts the thread; later ones return
        us = msSince(t0) * 1000.0;
    }
    waitForSoundBank();
    state.counters["FIGURE_sound_start_us"] = us;
    state.counters["FIGURE_sound_bank_ms"] = soundBankMillis();
    state.SetLabel("sound_start_us=us;sound_bank_ms=ms");
}
BENCHMARK(BM_SoundBankStart)->Iterations(1);

void BM_AllEffects(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < soundSlotCount; ++i) benchmark::DoNotOptimize(renderSlot(i));
    state.SetLabel("16 effects, one thread");
}
BENCHMARK(BM_AllEffects)->Unit(benchmark::kMillisecond);

void BM_AllClips(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::vector<std::thread> level;
        for (int i = 1; i < musicTrackCount(); ++i)
            level.emplace_back([i] { benchmark::DoNotOptimize(renderTrack(i)); });
        for (int i = 0; i < soundSlotCount; ++i) benchmark::DoNotOptimize(renderSlot(i));
        benchmark::DoNotOptimize(renderTrack(0));
        for (auto& t : level) t.join();
        ms = msSince(t0);
    }
    state.counters["FIGURE_sound_all_clips_ms"] = ms;
    state.SetLabel("ms");
}
BENCHMARK(BM_AllClips)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
