#pragma once
// Engine-private state shared by Object.cpp and Engine.cpp. Not for game code.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/SettingsStore.h"

namespace eng {

struct PendingCall {
    Ref<Behaviour> target;
    std::string name;
    double due = 0;
    std::uint64_t seq = 0;
};

struct RoutineSlot {
    Ref<Behaviour> owner;
    std::string name;
    Routine::Handle handle;
    WaitKind kind = WaitKind::None;
    double resumeAt = 0;
    std::uint64_t frame = 0;  // frame on which the current wait began
    std::function<bool()> predicate;
    bool running = false;
    bool stopped = false;
};

struct Engine::Impl {
    EngineConfig cfg;

    // Clocks.
    double gameTime = 0, realTime = 0, fixedAccumulator = 0;
    float delta = 0, unscaledDelta = 0, timeScale = 1;
    std::uint64_t frame = 0;

    // Objects of every scene, in creation order (the persistent ones included).
    std::vector<std::unique_ptr<GameObject>> objects;
    std::uint64_t nextSerial = 1;
    int sceneId = 1;
    std::string sceneName;
    std::vector<Behaviour*> behaviours;  // every live behaviour, creation order

    // Activation hold: while positive, awake/onEnable wait (template and scene builds).
    int holdDepth = 0;
    std::vector<Ref<GameObject>> held;

    // Deferred destruction.
    std::vector<Ref<GameObject>> destroyQueue;
    std::vector<Ref<Component>> componentDestroyQueue;

    // Delayed calls and routines.
    std::vector<PendingCall> calls;
    std::uint64_t callSeq = 0;
    std::vector<std::unique_ptr<RoutineSlot>> routines;

    // Scenes.
    std::map<std::string, SceneBuilder, std::less<>> sceneBuilders;
    std::string pendingScene;
    std::shared_ptr<AsyncSceneLoad> pendingAsync;

    // Services.
    Input input;
    Camera camera;
    Random random;
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>();
    double flushWantedSince = -1;  // real time a flushSoon() was first seen; -1: none waits
    HostBridge host;
};

Engine::Impl& engineImpl();

/// Runs awake/onEnable/onDisable on the components of `o`'s subtree whose state changed.
void refreshTree(GameObject& o);
void refreshComponent(Component& c);
/// Starts holding activations; releaseHold runs what was held once the count returns to zero.
void beginHold();
void releaseHold();
/// Cancels delayed calls and routines of `b`.
void cancelAllOf(Behaviour& b);
/// Frees everything queued for destruction (end of frame).
void flushDestruction();
/// Destroys every object that does not survive a scene change, at once.
void destroySceneObjects();
/// Resumes the routines whose waits are over.
void runRoutines();
void runDueCalls();
/// True once per behaviour, on the first frame after the one in which it was enabled.
bool behaviourNeedsStart(Behaviour& b, std::uint64_t frame);
bool behaviourStarted(Behaviour& b);

}  // namespace eng
