// One frame of the loop with 1,000 behaviours, 200 pending delayed calls and 200 waiting routines.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace {

// Times one engine tick over a thousand objects whose update() reads their transform, some of them
// also holding a delayed call or a sleeping routine. The scene is filled once and ticked once
// untimed; each later tick is timed and the mean reported.
struct Worker : eng::Behaviour {
    float acc = 0;
    void update() override { acc += transform().position().x * eng::Time::deltaTime(); }
    void Tick() { acc += 1; }
    eng::Routine Sleep() {
        for (;;) co_await eng::wait(1e6f);
    }
    // Invoke and StartRoutine below pass these names as strings, so both must match.
    std::span<const eng::Method> methods() const override {
        static const eng::Method t[] = {eng::method("Tick", &Worker::Tick), eng::routine("Sleep", &Worker::Sleep)};
        return t;
    }
};

void BM_Frame1000Behaviours(benchmark::State& state) {
    eng::setLogEcho(false);
    eng::Engine engine;
    for (int i = 0; i < 1000; ++i) {
        auto& o = eng::createObject(std::string("w").append(std::to_string(i)));
        // Forty to a row: i = 85 lands at (5, 2).
        o.transform().setLocalPosition({float(i % 40), float(i / 40), 0});
        auto& w = o.addComponent<Worker>();
        // Due after 1e6 s, 60 million ticks at this step, so the calls stay pending throughout
        // shorter runs.
        if (i < 200) w.Invoke("Tick", 1e6f);
        if (i >= 800) w.StartRoutine("Sleep");
    }
    engine.tick(1.0f / 60);  // first frame runs every start()
    double totalUs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        engine.tick(1.0f / 60);
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["FIGURE_frame_1000_behaviours_us"] = totalUs / double(state.iterations());
    state.SetLabel("us");
}
BENCHMARK(BM_Frame1000Behaviours)->Unit(benchmark::kMicrosecond);

}  // namespace
