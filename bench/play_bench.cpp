// The game itself, headless, on the heaviest level with shots flying (PlayDriver.h's robot):
//   frame_worst_play_us       the slowest frame while playing: input, logic, physics and the
//                             building of the draw list (what a window then submits), over the
//                             robot's shots and over a round of play (below)
//   frame_median_play_us      the median frame of the robot's shots
//   render_frame_software_ms  one whole 1920×1080 frame of that scene drawn by SDL's software
//                             renderer (the window's fallback, and every screenshot)
//
// The round of play goes as a player does from the level select: into the heaviest level, shots
// that win it (found by the level verifier's search, in a forked copy, then played for real), the
// stars and the result panel, on to the next level, a pause and its resume, a restart, back
// through the level select into a level, and every ball of it lost to the failure card. Each of its frames is timed, and where its time went is
// recorded per phase (engine/FrameProbe.h); the slowest frames are printed on stderr.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayDriver.h"
#include "engine/FrameProbe.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "verify/ShotSearch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

// ---- the round of play ---------------------------------------------------------------------------

/// One timed frame of the round: what the player was doing, and where the time went.
struct FrameCost {
    double us = 0;
    double cpuUs = 0;  // this thread's processor time in it (what the machine's load leaves out)
    const char* act = "";
    int frameOfAct = 0;
    eng::probe::Table phases;
};

double threadCpuUs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

/// Runs one frame as a window would (the logic, then the draw list), timing it while `timing`.
struct Clocked {
    Clocked(eng::Engine& e, eng::Renderer& renderer) : engine(e), r(renderer) {}

    eng::Engine& engine;
    eng::Renderer& r;
    bool timing = false;
    const char* act = "";
    int frameOfAct = 0;
    std::vector<FrameCost> frames;

    void operator()() {
        const double c0 = threadCpuUs();
        auto t0 = Clock::now();
        engine.tick(kFrame);
        {
            eng::probe::Scope at(eng::probe::DrawList);
            r.buildFrame();
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        const double cpu = threadCpuUs() - c0;
        eng::probe::Table t = eng::probe::take();
        if (timing) frames.push_back({us, cpu, act, frameOfAct, t});
        ++frameOfAct;
    }
    void begin(const char* what) {
        act = what;
        frameOfAct = 0;
    }
    void run(int n) {
        for (int i = 0; i < n; ++i) (*this)();
    }
};

/// The active button `name` (the first of that name that shows), or null.
eng::UIRect* shownButton(const std::string& name) {
    for (eng::GameObject* o : eng::findAllByName(name))
        if (o->activeInHierarchy())
            if (auto* r = o->getComponent<eng::UIRect>()) return r;
    return nullptr;
}

/// Waits up to `frames` frames for `name` to show, then taps it (press, a frame, release, a frame).
bool tapWhenShown(Clocked& tick, const std::string& name, int frames = 600) {
    for (int i = 0; i < frames; ++i) {
        if (eng::UIRect* r = shownButton(name)) {
            const eng::Vec2 at = r->screenRect().center();
            eng::input().pointerDown(at);
            tick();
            eng::input().pointerUp(at);
            tick();
            return true;
        }
        tick();
    }
    return false;
}

/// From the loading screen to the level select of the heavy level's panel.
bool toLevelSelect(Clocked& tick) {
    return tapWhenShown(tick, "ContinueBtn", 3000) && tapWhenShown(tick, "LevelsBtn") && (tick.run(30), true);
}

/// The drags that won the heavy level in a copy of this process, or none.
struct WinningDrags {
    static constexpr int kMax = 16;
    int count = 0;
    int won = 0;
    float drag[kMax][4] = {};
};

/// Plays the level from where it stands with the verifier's search: shot by shot, the best of the
/// candidates tried in forked copies, until the level is won or the balls are gone.
WinningDrags searchAndPlay(verify::Player& player, int jobs) {
    WinningDrags w;
    verify::SearchTally tally;
    while (!BottleScript::LevelCompleted && Manager::TotalBalls > 0 && w.count < WinningDrags::kMax) {
        verify::Search found = verify::searchShot(player, jobs, tally, w.count == 0);
        auto [press, release] = player.dragFor(found.chosen);
        w.drag[w.count][0] = press.x;
        w.drag[w.count][1] = press.y;
        w.drag[w.count][2] = release.x;
        w.drag[w.count][3] = release.y;
        ++w.count;
        player.shootDrag(press, release);
    }
    w.won = BottleScript::LevelCompleted ? 1 : 0;
    return w;
}

/// Finds the winning drags of the round in a forked copy that starts the game from scratch as the
/// round does (its own data folder, the same frames and taps), so the round can replay them.
WinningDrags scoutRound() {
    return verify::inCopy<WinningDrags>([] {
        WinningDrags found;
        {
            const auto dir = bench::scratchDataDir(bench::kHeavyLevel);  // named by this copy's pid
            eng::Engine engine({1920, 1080, 1});
            bench::startGame(engine, dir);
            Clocked tick{engine, eng::renderer()};
            verify::Player player([&] { tick(); });
            if (toLevelSelect(tick) && tapWhenShown(tick, "Level" + std::to_string(bench::kHeavyLevel))) {
                tick.run(90);
                player.smashCrates();
                found = searchAndPlay(player, 6);
            }
            (void)eng::settings().waitForFlush();
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
        return found;
    });
}

/// The round's frames, timed; empty with `why` set when a step could not be taken.
std::vector<FrameCost> playRound(const WinningDrags& drags, std::string& why) {
    std::vector<FrameCost> out;
    const auto dir = bench::scratchDataDir(bench::kHeavyLevel);
    eng::setLogFile(dir / "topple.log");  // as the runner keeps the log, in the data folder
    {
        eng::Engine engine({1920, 1080, 1});
        bench::startGame(engine, dir);
        Clocked tick{engine, eng::renderer()};
        verify::Player player([&] { tick(); });
        auto step = [&](bool ok, const char* what) {
            if (!ok && why.empty()) why = what;
            return ok;
        };
        if (step(toLevelSelect(tick), "the level select did not show")) {
            eng::probe::enable(true);
            tick.timing = true;
            tick.begin("enter level");
            const bool entered = tapWhenShown(tick, "Level" + std::to_string(bench::kHeavyLevel));
            if (step(entered, "the heavy level's button did not show")) {
                tick.run(90);
                tick.begin("shots");
                player.smashCrates();
                for (int i = 0; i < drags.count && !BottleScript::LevelCompleted; ++i)
                    player.shootDrag({drags.drag[i][0], drags.drag[i][1]}, {drags.drag[i][2], drags.drag[i][3]});
                // The replay is exact for the same start; should it ever part, search from here.
                if (!BottleScript::LevelCompleted) searchAndPlay(player, 6);
            }
            if (step(BottleScript::LevelCompleted, "the level was not won")) {
                tick.begin("level complete");
                if (step(tapWhenShown(tick, "NextBtn"), "the result panel did not show")) {
                    tick.begin("next level");
                    tick.run(120);
                    tick.begin("pause");
                    bool ok = tapWhenShown(tick, "PauseBtn");
                    tick.run(30);
                    ok = ok && tapWhenShown(tick, "ResumeBtn");
                    tick.run(60);
                    tick.begin("restart");
                    ok = ok && tapWhenShown(tick, "PauseBtn");
                    tick.run(30);
                    ok = ok && tapWhenShown(tick, "RestartBtn");
                    tick.run(120);
                    tick.begin("level select");
                    ok = ok && tapWhenShown(tick, "PauseBtn");
                    tick.run(30);
                    ok = ok && tapWhenShown(tick, "LevelsBtn");
                    tick.run(30);
                    ok = ok && tapWhenShown(tick, "Level" + std::to_string(bench::kHeavyLevel + 1));
                    tick.run(120);
                    // Every ball into the ground beside the slingshot, the failure card, a restart.
                    tick.begin("out of balls");
                    for (int i = 0; i < 20 && ok && Manager::TotalBalls > 0 && !BottleScript::LevelCompleted; ++i)
                        player.shoot({-90.0f, 2.0f});
                    ok = ok && tapWhenShown(tick, "RestartBtn", 900);
                    tick.run(120);
                    step(ok, "a pause, restart, level select or failure button did not show");
                }
            }
            eng::probe::enable(false);
        }
        out = std::move(tick.frames);
    }
    eng::setLogFile({});
    std::filesystem::remove_all(dir);
    return out;
}

/// One line per frame among the slowest: its cost, where it was and its largest phases.
void printSlowest(std::vector<FrameCost> frames, int n) {
    std::sort(frames.begin(), frames.end(), [](const FrameCost& a, const FrameCost& b) { return a.us > b.us; });
    for (int i = 0; i < n && i < int(frames.size()); ++i) {
        const FrameCost& f = frames[std::size_t(i)];
        std::fprintf(stderr, "  %6.0f us (cpu %4.0f)  %-14s frame %4d:", f.us, f.cpuUs, f.act, f.frameOfAct);
        for (int p = 0; p < eng::probe::kPhases; ++p)
            if (f.phases.us[p] >= 20)
                std::fprintf(stderr, " %s %.0f", eng::probe::phaseName(eng::probe::Phase(p)), f.phases.us[p]);
        std::fprintf(stderr, "\n");
    }
    // Each phase's largest share of one frame over the round.
    std::fprintf(stderr, "  largest per phase:");
    for (int p = 0; p < eng::probe::kPhases; ++p) {
        double most = 0;
        for (const FrameCost& f : frames) most = std::max(most, f.phases.us[p]);
        std::fprintf(stderr, " %s %.0f", eng::probe::phaseName(eng::probe::Phase(p)), most);
    }
    std::fprintf(stderr, "\n");
}

void BM_PlayHeavyLevel(benchmark::State& state) {
    eng::setLogEcho(false);
    double worst = 0, median = 0, software = 0, worstShots = 0, worstShotsCpu = 0, worstRound = 0, worstRoundCpu = 0;
    int shots = 0, worstAt = 0, roundFrames = 0;
    static WinningDrags drags = scoutRound();  // once: the round replays them
    if (!drags.won) {
        state.SkipWithError("the verifier's search found no win of the heavy level");
        return;
    }
    for (auto _ : state) {
        const auto dir = bench::scratchDataDir(bench::kHeavyLevel);
        eng::useHeadlessAudio(true);
        worstShotsCpu = 0;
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
                const double c0 = threadCpuUs();
                auto t0 = Clock::now();
                engine.tick(kFrame);
                r.buildFrame();
                us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                worstShotsCpu = std::max(worstShotsCpu, threadCpuUs() - c0);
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
        worstShots = worst;

        std::string why;
        std::vector<FrameCost> round = playRound(drags, why);
        if (!why.empty()) {
            state.SkipWithError(("the round of play stopped: " + why).c_str());
            break;
        }
        roundFrames = int(round.size());
        worstRound = worstRoundCpu = 0;
        for (const FrameCost& f : round) {
            worstRound = std::max(worstRound, f.us);
            worstRoundCpu = std::max(worstRoundCpu, f.cpuUs);
        }
        worst = std::max(worstShots, worstRound);
        std::fprintf(stderr, "round of play: %d frames, slowest:\n", roundFrames);
        printSlowest(round, 6);
    }
    state.counters["shots"] = shots;
    state.counters["worst_frame_index"] = worstAt;
    state.counters["worst_shots_us"] = worstShots;
    state.counters["worst_shots_cpu_us"] = worstShotsCpu;
    state.counters["worst_round_us"] = worstRound;
    state.counters["worst_round_cpu_us"] = worstRoundCpu;
    state.counters["round_frames"] = roundFrames;
    state.counters["FIGURE_frame_worst_play_us"] = worst;
    state.counters["FIGURE_frame_median_play_us"] = median;
    state.counters["FIGURE_render_frame_software_ms"] = software;
    state.SetLabel("frame_worst_play_us=us;frame_median_play_us=us;render_frame_software_ms=ms");
}
BENCHMARK(BM_PlayHeavyLevel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
