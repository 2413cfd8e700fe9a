// Frames of a level being played while the host process writes without pause (`yes`, as a buggy
// or flooded host does): the worst frame, the median, and how much the process grew; beside them
// the same run without a host. The worst wall-clock frame on a busy machine is mostly the
// scheduler's (its 4 ms tick); the worst in the thread's CPU time is the game's own.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/HostPipe.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "scenes/Game.h"

namespace {

double rssMb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void click(eng::Engine& engine, const char* name) {
    eng::GameObject* o = eng::find(name);
    eng::UIRect* r = o ? o->getComponent<eng::UIRect>() : nullptr;
    if (!r) return;
    eng::Vec2 c = r->screenRect().center();
    engine.input().pointerDown(c);
    engine.tick(1.0f / 60);
    engine.input().pointerUp(c);
    engine.tick(1.0f / 60);
}

struct Run {
    double worstUs = 0, medianUs = 0, growthMb = 0;
    double worstCpuUs = 0;  // the same frame in this thread's CPU time: without the machine's other work
};

double threadCpuUs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// 1,200 frames of level 14 (the most bottles) with a shot every two seconds, the host flooding
// or not.
Run playLevel(bool flood) {
    eng::Engine engine;
    if (flood) {
        auto pipe = eng::HostPipe::start("yes");
        if (!pipe) return {};
        engine.host().setTransport(std::move(pipe));
    }
    for (int n = 1; n < 60; ++n) engine.settings().setInt("LevelUnlocked" + std::to_string(n), 1);
    game::registerGame();
    eng::loadScene("MainScene");
    for (int i = 0; i < 60; ++i) engine.tick(1.0f / 60);
    click(engine, "LevelsBtn");
    click(engine, "Level14");
    for (int i = 0; i < 60; ++i) engine.tick(1.0f / 60);  // the level is built and settles
    const double before = rssMb();
    std::vector<double> us, cpu;
    const eng::Vec2 from{300, 400}, to{120, 330};
    for (int i = 0; i < 1200; ++i) {
        int k = i % 120;
        if (k == 0) engine.input().pointerDown(from);
        if (k > 0 && k <= 20) engine.input().pointerMove(from + (to - from) * (float(k) / 20.0f));
        if (k == 21) engine.input().pointerUp(to);
        auto t0 = std::chrono::steady_clock::now();
        double c0 = threadCpuUs();
        engine.tick(1.0f / 60);
        cpu.push_back(threadCpuUs() - c0);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    Run r;
    r.growthMb = rssMb() - before;
    r.worstUs = *std::max_element(us.begin(), us.end());
    r.worstCpuUs = *std::max_element(cpu.begin(), cpu.end());
    std::nth_element(us.begin(), us.begin() + long(us.size() / 2), us.end());
    r.medianUs = us[us.size() / 2];
    return r;
}

double mid(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_HostFloodFrames(benchmark::State& state) {
    eng::setLogEcho(false);
    eng::useHeadlessAudio(true);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("topple-flood-" + std::to_string(::getpid()));
    eng::setPersistentDataPath(data);
    std::vector<double> worst, median, growth, quietWorst, quietMedian, worstCpu, quietWorstCpu;
    for (auto _ : state) {
        Run f = playLevel(true);
        Run q = playLevel(false);
        worst.push_back(f.worstUs);
        median.push_back(f.medianUs);
        growth.push_back(f.growthMb);
        quietWorst.push_back(q.worstUs);
        quietMedian.push_back(q.medianUs);
        worstCpu.push_back(f.worstCpuUs);
        quietWorstCpu.push_back(q.worstCpuUs);
    }
    std::filesystem::remove_all(data);
    state.counters["FIGURE_host_flood_frame_worst_us"] = mid(worst);
    state.counters["FIGURE_host_flood_rss_growth_mb"] = mid(growth);
    state.counters["flood_median_us"] = mid(median);
    state.counters["flood_worst_min_us"] = *std::min_element(worst.begin(), worst.end());
    state.counters["flood_worst_max_us"] = *std::max_element(worst.begin(), worst.end());
    state.counters["quiet_worst_us"] = mid(quietWorst);
    state.counters["quiet_median_us"] = mid(quietMedian);
    state.counters["flood_worst_cpu_us"] = mid(worstCpu);
    state.counters["quiet_worst_cpu_us"] = mid(quietWorstCpu);
    state.SetLabel("host_flood_frame_worst_us=us;host_flood_rss_growth_mb=MB");
}
BENCHMARK(BM_HostFloodFrames)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
