#pragma once
// The frame loop and the engine's global services.
//
// One frame, in this order:
//   input state → systems' input pass (UI clicks, taps on colliders)
//   → fixed physics steps of 0.02 s game time (systems' fixedStep; trigger callbacks after each)
//   → first-frame steps (start) → per-frame steps (update)
//   → due delayed calls → routine resumptions → systems' lateUpdate (animators)
//   → end-of-frame destruction → pending scene switch → systems' render pass.
// Time scale scales game time (0 stops physics, delayed calls and game-time waits); real-time
// waits ignore it. A frame's time is capped at 0.1 s.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"

namespace eng {

class Input;
class Camera;
class SettingsStore;
class HostBridge;
class Random;

/// A subsystem hooked into the frame loop (physics, UI, animation, rendering, audio).
class System {
public:
    virtual ~System() = default;
    /// After the input state of the frame is known.
    virtual void input() {}
    /// One fixed step of `dt` seconds of game time.
    virtual void fixedStep(float /*dt*/) {}
    /// After routines, before destruction.
    virtual void lateUpdate() {}
    /// After destruction and any scene switch.
    virtual void render() {}
    /// An object is about to be freed (its components' onDestroy already ran).
    virtual void objectDestroyed(GameObject& /*o*/) {}
};

namespace Time {
constexpr float fixedDeltaTime = 0.02f;
constexpr float maxFrameTime = 0.1f;
constexpr int maxFixedStepsPerFrame = 8;
/// Game time of this frame (scaled, capped).
float deltaTime();
/// Real time of this frame (capped).
float unscaledDeltaTime();
/// Game time since the engine started.
float time();
/// Real time since the engine started.
float realtime();
float timeScale();
void setTimeScale(float s);
/// Number of the current frame (the first tick is frame 1).
std::uint64_t frameCount();
}  // namespace Time

using SceneBuilder = std::function<void()>;

/// Handle of a background scene load.
struct AsyncSceneLoad {
    std::string scene;
    float progress = 0;
    bool isDone = false;
    /// The loaded scene replaces the current one only once this is true.
    bool allowSceneActivation = true;
};

/// Registers a scene under `name`; the builder creates its objects.
void registerScene(std::string name, SceneBuilder build);
/// Replaces the current scene by `name` at the end of this frame (persistent objects stay).
void loadScene(std::string_view name);
/// Builds `name` in the background (objects held inactive and unfindable) and switches to it at
/// the end of the first frame on which it is built and activation is allowed.
std::shared_ptr<AsyncSceneLoad> loadSceneAsync(std::string_view name);
const std::string& activeSceneName();

struct EngineConfig {
    int screenWidth = 1920;
    int screenHeight = 1080;
    std::uint32_t seed = 1;
};

/// Owns the scene, the clocks, the scheduler and the services. One exists at a time.
class Engine {
public:
    explicit Engine(EngineConfig cfg = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& get();
    static bool exists();

    /// Runs one frame of `realDt` seconds of real time.
    void tick(float realDt);

    void addSystem(System* s);
    void removeSystem(System* s);
    const std::vector<System*>& systems() const { return systems_; }

    Input& input();
    Camera& camera();
    Random& random();
    SettingsStore& settings();
    HostBridge& host();
    /// Replaces the settings store (the runner opens it from the data folder).
    void setSettings(std::unique_ptr<SettingsStore> s);

    /// Asks the runner to end the game after this frame (the desktop's quit); the runner
    /// flushes the settings store as it stops.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    std::vector<System*> systems_;
    bool quitRequested_ = false;
};

/// Short-hands for the current engine's services.
Input& input();
Camera& mainCamera();
Random& rng();
SettingsStore& settings();
HostBridge& host();

}  // namespace eng
