#pragma once
// A robot player for the benchmarks: sets up the game as the runner does (a settings store in a
// scratch folder with every level open), then, frame by frame, taps through the loading screen
// into the start screen or into a level and fires shots, as a finger would. Both the headless
// benchmarks and the windowed figure tool drive the same scene with it.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "scenes/Game.h"

namespace bench {

/// The level the play figures run on: the one with the most bodies (four planks, twelve bottles).
constexpr int kHeavyLevel = 14;

/// A scratch data folder with every level unlocked and the level's panel chosen.
inline std::filesystem::path scratchDataDir(int level) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("topple-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream f(dir / "settings.json");
    f << "{\"PanelNo\":" << ((level - 1) / 15 + 1);
    for (int k = 1; k <= 60; ++k) f << ",\"LevelUnlocked" << k << "\":1";
    f << "}\n";
    return dir;
}

/// Sets up the game in `engine` like the runner does, its data in `dataDir`.
inline void startGame(eng::Engine& engine, const std::filesystem::path& dataDir) {
    eng::setPersistentDataPath(dataDir);
    engine.setSettings(std::make_unique<eng::SettingsStore>(dataDir / "settings.json"));
    game::registerGame();
    eng::loadScene(game::firstScene());
}

/// CPU seconds of this process so far, every thread (the GL rasteriser's too).
inline double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

/// Peak resident memory of this process (VmHWM), in MB.
inline double peakResidentMb() {
    std::ifstream f("/proc/self/status");
    std::string key;
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

/// Feeds one frame's input at a time: call step() before each engine tick.
class Robot {
public:
    enum class Goal { StartScreen, Level };
    Robot(Goal goal, int level = kHeavyLevel) : goal_(goal), level_(level) {}

    /// Queues this frame's input; returns true once the goal is reached (and, for a level, shots
    /// keep being fired every `shotEvery` frames).
    bool step() {
        ++frame_;
        // At the start screen nothing more is asked: the span measures the game, not a robot
        // looking for a button every frame.
        if (reached_ && goal_ == Goal::StartScreen) return true;
        auto& in = eng::input();
        if (pendingUp_) {
            in.pointerUp(upAt_);
            pendingUp_ = false;
            return reached_;
        }
        switch (stage_) {
            case 0:  // the loading bar fills, then its button shows
                if (tap("ContinueBtn")) next();
                break;
            case 1:
                if (goal_ == Goal::StartScreen) {
                    if (eng::find("PlayBtn") && waited(60)) reached_ = true;
                } else if (tap("LevelsBtn")) {
                    next();
                }
                break;
            case 2:
                if (waited(30) && tap("Level" + std::to_string(level_))) next();
                break;
            case 3:
                if (waited(90)) {
                    reached_ = true;
                    next();
                }
                break;
            default: shoot(); break;
        }
        return reached_;
    }
    bool reached() const { return reached_; }
    int shots() const { return shots_; }

    int shotEvery = 100;

private:
    bool tap(const std::string& name) {
        if (frame_ - stageFrame_ < 20) return false;
        eng::GameObject* o = eng::find(name);
        if (!o || !o->activeInHierarchy()) return false;
        auto* r = o->getComponent<eng::UIRect>();
        if (!r) return false;
        upAt_ = r->screenRect().center();
        eng::input().pointerDown(upAt_);
        pendingUp_ = true;
        return true;
    }
    bool waited(int frames) const { return frame_ - stageFrame_ >= frames; }
    void next() {
        ++stage_;
        stageFrame_ = frame_;
    }
    // Press in the middle, pull back over 20 frames, let go; every other shot pulls the other
    // way, so that mirrored levels get balls flying too.
    void shoot() {
        const int t = (frame_ - stageFrame_) % shotEvery;
        const float w = float(eng::mainCamera().pixelWidth()), h = float(eng::mainCamera().pixelHeight());
        const float dir = shots_ % 2 == 0 ? 1.0f : -1.0f;
        const eng::Vec2 from{w * 0.5f, h * 0.5f};
        const eng::Vec2 to{w * (0.5f - 0.17f * dir), h * 0.32f};
        auto& in = eng::input();
        if (t == 0) in.pointerDown(from);
        if (t > 0 && t <= 20) in.pointerMove(from + (to - from) * (float(t) / 20.0f));
        if (t == 21) {
            in.pointerUp(to);
            ++shots_;
        }
    }

    Goal goal_;
    int level_;
    int frame_ = 0, stage_ = 0, stageFrame_ = 0, shots_ = 0;
    bool reached_ = false, pendingUp_ = false;
    eng::Vec2 upAt_;
};

}  // namespace bench
