// Rendering costs at 1920×1080: a frame of 300 world sprites and 30 text labels.
//   render_submit_us          sorting the world and building the draw list (no rasterising)
//   render_frame_synthetic_software_ms  that frame drawn by SDL's software renderer
//   atlas_build_ms            drawing and packing a set of 40 sprite recipes
// The game's own frames, start-up and window costs are measured as a player meets them:
// play_bench.cpp (headless frames) and bench/figures/window.sh (a real window under Xvfb).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <cmath>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/UI.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

/// A soft disc with a darker rim: enough work per pixel to look like real art.
void disc(eng::Image& img, std::uint32_t rgb) {
    const float r = img.width * 0.5f;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float dx = x + 0.5f - r, dy = (y + 0.5f - r) * img.width / float(img.height);
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(r - d, 0.0f, 1.0f);
            std::uint32_t c = d > r * 0.8f ? (rgb >> 1) & 0x7F7F7Fu : rgb;
            img.pixels[std::size_t(y * img.width + x)] = (std::uint32_t(a * 255) << 24) | c;
        }
}

std::vector<const eng::Sprite*> registerBenchSprites(int count, const char* prefix) {
    std::vector<const eng::Sprite*> out;
    for (int i = 0; i < count; ++i) {
        int w = 48 + (i * 29) % 208, h = 48 + (i * 47) % 160;
        std::uint32_t rgb = 0x204060u + std::uint32_t(i) * 0x0A1F33u;
        std::string name = std::string(prefix) + std::to_string(i);
        eng::registerSprite(name, w, h, 100, {0.5f, 0.5f}, [rgb](eng::Image& img) { disc(img, rgb & 0xFFFFFFu); });
        out.push_back(eng::findSprite(name));
    }
    return out;
}

/// 300 sprites over the screen (a third turned, ten sorting orders, mixed depths) and a canvas
/// with 30 labels.
void buildFrameScene() {
    static std::vector<const eng::Sprite*> sprites = registerBenchSprites(20, "bench/s");
    eng::Random rng;
    rng.seed(42);
    for (int i = 0; i < 300; ++i) {
        auto& o = eng::createObject(std::string("s").append(std::to_string(i)));
        o.transform().setLocalPosition({rng.range(-8.5f, 8.5f), rng.range(-4.5f, 4.5f), rng.range(-2.0f, 2.0f)});
        if (i % 3 == 0) o.transform().setLocalEulerAngles({0, 0, rng.range(0.0f, 360.0f)});
        if (i % 7 == 0) o.transform().setLocalScale({-1, 1, 1});
        o.addComponent<eng::SpriteRenderer>(sprites[std::size_t(i) % sprites.size()], i % 10);
    }
    auto& canvas = eng::createObject("Canvas");
    canvas.addComponent<eng::Canvas>();
    canvas.addComponent<eng::UIRect>().stretch();
    for (int i = 0; i < 30; ++i) {
        auto& o = eng::createObject("label" + std::to_string(i), &canvas.transform());
        o.addComponent<eng::UIRect>().place({0.5f, 0.5f}, {float(-800 + (i % 6) * 320), float(-400 + (i / 6) * 180)},
                                            {300, 60});
        auto& l = o.addComponent<eng::Label>("Level " + std::to_string(i + 1), 36.0f);
        l.outlineWidth = 2;
    }
}

struct Session {
    eng::Engine engine{eng::EngineConfig{1920, 1080, 1}};
    Session() {
        eng::setLogEcho(false);
        eng::renderer();
        buildFrameScene();
        engine.tick(1.0f / 60);
    }
};

void BM_RenderSubmit(benchmark::State& state) {
    Session s;
    eng::Renderer& r = eng::renderer();
    r.buildFrame();  // atlas and label textures made once
    double totalUs = 0;
    int quads = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        quads = r.buildFrame();
        totalUs += msSince(t0) * 1000.0;
    }
    state.counters["quads"] = quads;
    state.counters["FIGURE_render_submit_us"] = totalUs / double(state.iterations());
    state.SetLabel("us");
}
BENCHMARK(BM_RenderSubmit)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameSoftware(benchmark::State& state) {
    Session s;
    eng::Renderer& r = eng::renderer();
    r.captureFrame();
    double totalMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        eng::Image img = r.captureFrame();
        benchmark::DoNotOptimize(img.pixels.data());
        totalMs += msSince(t0);
    }
    state.counters["batches"] = r.lastFrameStats().batches;
    state.counters["FIGURE_render_frame_synthetic_software_ms"] = totalMs / double(state.iterations());
    state.SetLabel("ms");
}
BENCHMARK(BM_RenderFrameSoftware)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AtlasBuild(benchmark::State& state) {
    eng::setLogEcho(false);
    int round = 0;
    double totalMs = 0;
    for (auto _ : state) {
        std::string prefix = "bench/atlas" + std::to_string(round++) + "/";
        registerBenchSprites(40, prefix.c_str());
        auto t0 = Clock::now();
        eng::buildAtlas();
        totalMs += msSince(t0);
    }
    state.counters["FIGURE_atlas_build_ms"] = totalMs / double(state.iterations());
    state.SetLabel("ms");
}
BENCHMARK(BM_AtlasBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
