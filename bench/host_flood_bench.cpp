// Frames of a level being played while the host process writes without pause (`yes`, the issue
// a buggy or flooded host makes): the worst frame, the median, and how much the process grew.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

void BM_HostFloodFrames(benchmark::State& state) {
    eng::setLogEcho(false);
    eng::useHeadlessAudio(true);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("topple-flood-" + std::to_string(::getpid()));
    eng::setPersistentDataPath(data);
    std::vector<double> worst, median, growth;
    for (auto _ : state) {
        eng::Engine engine;
        auto pipe = eng::HostPipe::start("yes");
        if (!pipe) {
            state.SkipWithError("no host process");
            return;
        }
        engine.host().setTransport(std::move(pipe));
        game::registerGame();
        eng::loadScene("MainScene");
        for (int i = 0; i < 60; ++i) engine.tick(1.0f / 60);
        click(engine, "PlayBtn");
        for (int i = 0; i < 60; ++i) engine.tick(1.0f / 60);  // the level is built and settles

        const double before = rssMb();
        std::vector<double> us;
        for (int i = 0; i < 1200; ++i) {
            // A shot now and then, so balls fly while the host floods.
            if (i % 120 == 0) engine.input().pointerDown({300, 400});
            if (i % 120 == 20) engine.input().pointerUp({150, 300});
            auto t0 = std::chrono::steady_clock::now();
            engine.tick(1.0f / 60);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        growth.push_back(rssMb() - before);
        worst.push_back(*std::max_element(us.begin(), us.end()));
        std::nth_element(us.begin(), us.begin() + long(us.size() / 2), us.end());
        median.push_back(us[us.size() / 2]);
    }
    std::filesystem::remove_all(data);
    auto mid = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["FIGURE_host_flood_frame_worst_us"] = mid(worst);
    state.counters["FIGURE_host_flood_frame_median_us"] = mid(median);
    state.counters["FIGURE_host_flood_rss_growth_mb"] = mid(growth);
    state.counters["worst_min_us"] = *std::min_element(worst.begin(), worst.end());
    state.counters["worst_max_us"] = *std::max_element(worst.begin(), worst.end());
    state.SetLabel("host_flood_frame_worst_us=us;host_flood_frame_median_us=us;host_flood_rss_growth_mb=MB");
}
BENCHMARK(BM_HostFloodFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
