// The game itself, headless, on the heaviest level with shots flying (PlayDriver.h's robot):
//   frame_worst_play_us       the slowest frame while playing: input, logic, physics and the
//                             building of the draw list (what a window then submits)
//   frame_median_play_us      the median frame of the same run
//   render_frame_software_ms  one whole 1920×1080 frame of that scene drawn by SDL's software
//                             renderer (the window's fallback, and every screenshot)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "PlayDriver.h"
#include "engine/Render.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

void BM_PlayHeavyLevel(benchmark::State& state) {
    eng::setLogEcho(false);
    double worst = 0, median = 0, software = 0;
    int shots = 0, worstAt = 0;
    for (auto _ : state) {
        const auto dir = bench::scratchDataDir(bench::kHeavyLevel);
        eng::useHeadlessAudio(true);
        {
            eng::Engine engine({1920, 1080, 1});
            bench::startGame(engine, dir);
            eng::Renderer& r = eng::renderer();
            bench::Robot robot(bench::Robot::Goal::Level);
            for (int i = 0; i < 3000 && !robot.reached(); ++i) {
                robot.step();
                engine.tick(kFrame);
                r.buildFrame();  // as a window would: the art is packed on the first frame
            }
            if (!robot.reached()) {
                state.SkipWithError("the robot did not reach the level");
                break;
            }
            std::vector<double> us;
            for (int i = 0; i < 900; ++i) {  // 15 s of play: nine shots
                robot.step();
                auto t0 = Clock::now();
                engine.tick(kFrame);
                r.buildFrame();
                us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            shots = robot.shots();
            worst = *std::max_element(us.begin(), us.end());
            worstAt = int(std::max_element(us.begin(), us.end()) - us.begin());
            std::nth_element(us.begin(), us.begin() + long(us.size() / 2), us.end());
            median = us[us.size() / 2];
            // A few frames with balls in flight through the software renderer.
            robot.step();
            engine.tick(kFrame);
            r.captureFrame();  // its textures made once
            double ms = 0;
            const int n = 10;
            for (int i = 0; i < n; ++i) {
                robot.step();
                engine.tick(kFrame);
                auto t0 = Clock::now();
                eng::Image img = r.captureFrame();
                benchmark::DoNotOptimize(img.pixels.data());
                ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            }
            software = ms / n;
        }
        std::filesystem::remove_all(dir);
    }
    state.counters["shots"] = shots;
    state.counters["worst_frame_index"] = worstAt;
    state.counters["FIGURE_frame_worst_play_us"] = worst;
    state.counters["FIGURE_frame_median_play_us"] = median;
    state.counters["FIGURE_render_frame_software_ms"] = software;
    state.SetLabel("frame_worst_play_us=us;frame_median_play_us=us;render_frame_software_ms=ms");
}
BENCHMARK(BM_PlayHeavyLevel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
