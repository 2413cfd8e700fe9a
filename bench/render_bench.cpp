// Rendering costs at 1920×1080: a frame of 300 world sprites and 30 text labels.
//   render_submit_us          sorting the world and building the draw list (no rasterising)
//   render_frame_software_ms  a whole frame drawn by SDL's software renderer (with read-back)
//   render_frame_default_ms   a whole frame in a window with SDL's default renderer
//   atlas_build_ms            drawing and packing a set of 40 sprite recipes
//   atlas_game_art_ms         drawing and packing every sprite of the game's art (what the first
//                             drawn frame of a window pays)
//   startup_first_frame_ms    `topple --headless`: process start to the end of its first frame

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/Window.h"
#include "art/Art.h"

extern char** environ;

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
    state.counters["FIGURE_render_frame_software_ms"] = totalMs / double(state.iterations());
    state.SetLabel("ms");
}
BENCHMARK(BM_RenderFrameSoftware)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RenderFrameDefault(benchmark::State& state) {
    Session s;
    const int frames = 60;
    double totalMs = 0;
    int measured = 0;
    for (auto _ : state) {
        Clock::time_point last{};
        int seen = 0;
        eng::WindowOptions opt;
        opt.width = 1920;
        opt.height = 1080;
        opt.vsync = false;
        opt.maxFrames = frames;
        opt.onFrame = [&] {
            auto now = Clock::now();
            if (seen++ >= 2) {  // the first frames upload the atlas
                totalMs += std::chrono::duration<double, std::milli>(now - last).count();
                ++measured;
            }
            last = now;
        };
        if (eng::runDesktop(s.engine, opt) != 0) {
            state.SkipWithError("no video: run under xvfb-run for this figure");
            return;
        }
    }
    if (measured > 0) state.counters["FIGURE_render_frame_default_ms"] = totalMs / measured;
    state.SetLabel("ms");
}
BENCHMARK(BM_RenderFrameDefault)->Unit(benchmark::kMillisecond)->Iterations(1);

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

void BM_AtlasBuildGameArt(benchmark::State& state) {
    eng::setLogEcho(false);
    double totalMs = 0;
    int pages = 0;
    for (auto _ : state) {
        game::registerArt();
        auto t0 = Clock::now();
        pages = eng::buildAtlas();
        totalMs += msSince(t0);
    }
    state.counters["pages"] = pages;
    state.counters["sprites"] = double(eng::allSprites().size());
    state.counters["FIGURE_atlas_game_art_ms"] = totalMs / double(state.iterations());
    state.SetLabel("ms");
}
// Once: the game registers its art once per process (registering again would pack it anew).
BENCHMARK(BM_AtlasBuildGameArt)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartupFirstFrame(benchmark::State& state) {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "topple";
    if (!std::filesystem::exists(exe)) {
        state.SkipWithError("the topple runner is not built next to this benchmark");
        return;
    }
    const auto script = std::filesystem::temp_directory_path() / ("topple-bench-" + std::to_string(getpid()) + ".txt");
    std::ofstream(script) << "frames 1\nquit\n";
    const auto dataDir = std::filesystem::temp_directory_path() / ("topple-bench-data-" + std::to_string(getpid()));
    std::filesystem::create_directories(dataDir);
    std::string exeS = exe.string(), scriptS = script.string(), dataS = dataDir.string();
    double totalMs = 0;
    for (auto _ : state) {
        char* argv[] = {exeS.data(), const_cast<char*>("--headless"), const_cast<char*>("--data-dir"), dataS.data(),
                        const_cast<char*>("--script"), scriptS.data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        auto t0 = Clock::now();
        pid_t pid = 0;
        int rc = posix_spawn(&pid, exeS.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        int status = 0;
        if (rc == 0) waitpid(pid, &status, 0);
        totalMs += msSince(t0);
        if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the runner failed");
            break;
        }
    }
    std::filesystem::remove(script);
    std::filesystem::remove_all(dataDir);
    state.counters["FIGURE_startup_first_frame_ms"] = totalMs / double(state.iterations());
    state.SetLabel("ms");
}
BENCHMARK(BM_StartupFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
