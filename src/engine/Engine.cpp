/*
 * Drives the single engine's frames and keeps the clocks, delayed calls, routines and scene
 * requests that the free functions and Behaviour methods work on. They reach this shared state
 * through engineImpl(), which aborts when no engine exists. tick() advances the clocks, then lets
 * systems, behaviours, calls and routines run in a fixed order. Destruction and scene switches
 * asked for on the way wait until those loops are over, so that no loop loses the objects it is
 * walking. App events come in separately, through appEvent().
 */
#include "engine/Engine.h"
#include "engine/FrameProbe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/EngineImpl.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Text.h"

namespace eng {

namespace {
Engine* g_engine = nullptr;
bool g_inTick = false;
constexpr double kTimeEps = 1e-6;  // waits due "at" a time fire on the frame that reaches it
}  // namespace

Engine::Impl& engineImpl() { return Engine::get().impl(); }

Engine::Engine(EngineConfig cfg) : impl_(std::make_unique<Impl>()) {
    if (g_engine) {
        std::fprintf(stderr, "Engine: a second engine was created while one exists\n");
        std::abort();
    }
    g_engine = this;
    keepLargeBlocksOutOfTheHeap();
    impl_->cfg = cfg;
    impl_->camera.setScreenSize(cfg.screenWidth, cfg.screenHeight);
    impl_->random.seed(cfg.seed);
}

Engine::~Engine() {
    // Everything goes, persistent objects too, while the systems can still hear about it.
    for (auto& o : impl_->objects)
        if (!o->transform().parent()) destroy(*o);
    // Runs before the settings flush below, so that values changed while objects are being
    // destroyed are still written.
    flushDestruction();
    if (impl_->settings->flushWanted()) impl_->settings->flush();
    // Coroutine frames go before the objects, since their locals may refer to them.
    for (auto& s : impl_->routines)
        if (s->handle) s->handle.destroy();
    impl_->routines.clear();
    impl_->objects.clear();
    dropTextCache();  // a game's texts are its own
    g_engine = nullptr;
}

Engine& Engine::get() {
    if (!g_engine) {
        std::fprintf(stderr, "Engine: no engine exists\n");
        std::abort();
    }
    return *g_engine;
}

bool Engine::exists() { return g_engine != nullptr; }

// Systems are borrowed, not owned: whoever adds one must remove it before it dies. Each pass
// visits them in the order they were added, and adding one twice has no effect.
void Engine::addSystem(System* s) {
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}
void Engine::removeSystem(System* s) { std::erase(systems_, s); }

Input& Engine::input() { return impl_->input; }
Camera& Engine::camera() { return impl_->camera; }
Random& Engine::random() { return impl_->random; }
SettingsStore& Engine::settings() { return *impl_->settings; }
HostBridge& Engine::host() { return impl_->host; }
void Engine::setSettings(std::unique_ptr<SettingsStore> s) {
    if (!s) return;
    // Changes still waiting for the delayed flush in tick() would otherwise be lost with the old
    // store.
    if (impl_->settings->flushWanted()) impl_->settings->flush();
    impl_->settings = std::move(s);
    impl_->flushWantedSince = -1;
}

Input& input() { return Engine::get().input(); }
Camera& mainCamera() { return Engine::get().camera(); }
Random& rng() { return Engine::get().random(); }
SettingsStore& settings() { return Engine::get().settings(); }
HostBridge& host() { return Engine::get().host(); }

// ---------------------------------------------------------------------------------------------
// Time

namespace Time {
float deltaTime() { return engineImpl().delta; }
float unscaledDeltaTime() { return engineImpl().unscaledDelta; }
float time() { return float(engineImpl().gameTime); }
float realtime() { return float(engineImpl().realTime); }
float timeScale() { return engineImpl().timeScale; }
void setTimeScale(float s) { engineImpl().timeScale = s < 0 ? 0 : s; }
std::uint64_t frameCount() { return engineImpl().frame; }
}  // namespace Time

// ---------------------------------------------------------------------------------------------
// Scenes

namespace {
// Replaces the scene on the spot, so it must not run inside a behaviour loop. An unknown name
// leaves the current scene standing.
void buildScene(const std::string& name) {
    auto& I = engineImpl();
    auto it = I.sceneBuilders.find(name);
    if (it == I.sceneBuilders.end()) {
        log("loadScene: no scene named '" + name + "'");
        return;
    }
    destroySceneObjects();
    I.calls.erase(std::remove_if(I.calls.begin(), I.calls.end(), [](const PendingCall& c) { return !c.target; }),
                  I.calls.end());
    ++I.sceneId;
    I.sceneName = name;
    beginHold();
    it->second();
    releaseHold();
}
}  // namespace

void registerScene(std::string name, SceneBuilder build) { engineImpl().sceneBuilders[std::move(name)] = std::move(build); }

// Within a tick only the name is kept: a second call in the same frame replaces the first, and an
// unknown name is logged only at the frame's end. Outside one, the scene is built before this
// returns.
void loadScene(std::string_view name) {
    if (!g_inTick) {
        buildScene(std::string(name));
        return;
    }
    engineImpl().pendingScene = std::string(name);
}

// One request is pending at a time; a newer one replaces it, and the older handle then never
// becomes done. Nor does the handle returned for an unknown name.
std::shared_ptr<AsyncSceneLoad> loadSceneAsync(std::string_view name) {
    auto& I = engineImpl();
    auto h = std::make_shared<AsyncSceneLoad>();
    h->scene = std::string(name);
    if (!I.sceneBuilders.count(h->scene)) {
        log("loadSceneAsync: no scene named '" + h->scene + "'");
        return h;
    }
    I.pendingAsync = h;
    return h;
}

const std::string& activeSceneName() { return engineImpl().sceneName; }

// ---------------------------------------------------------------------------------------------
// Delayed calls

void Behaviour::Invoke(std::string_view name, float delay) {
    const Method* m = findMethod(name);
    if (!m || !m->call) {
        log("Invoke: " + typeName() + " has no method '" + std::string(name) + "' callable by name");
        return;
    }
    if (destroyRequested() || gameObject().destroyRequested()) return;
    auto& I = engineImpl();
    // The sequence number orders calls due at the same time. Activity is checked neither here nor
    // in runDueCalls, so a disabled behaviour's calls still run.
    I.calls.push_back({Ref<Behaviour>(this), m->name, I.gameTime + double(delay), I.callSeq++});
}

void Behaviour::CancelInvoke(std::string_view name) {
    std::erase_if(engineImpl().calls, [&](const PendingCall& c) { return c.target.get() == this && c.name == name; });
}

void Behaviour::CancelInvoke() {
    std::erase_if(engineImpl().calls, [&](const PendingCall& c) { return c.target.get() == this; });
}

bool Behaviour::IsInvoking(std::string_view name) const {
    for (auto& c : engineImpl().calls)
        if (c.target.get() == this && c.name == name) return true;
    return false;
}

// Works in rounds because a call may schedule another: with a delay of 0 it is due at the
// unchanged game time and runs in the next round of this frame. The cap keeps a call that
// reschedules itself this way from hanging the frame.
void runDueCalls() {
    auto& I = engineImpl();
    for (int round = 0; round < 1000; ++round) {
        // Future calls go to the front. The due ones behind them are moved out of the list before
        // any of them runs, since a call may append to I.calls and so move its storage.
        auto mid = std::stable_partition(I.calls.begin(), I.calls.end(),
                                         [&](const PendingCall& c) { return c.due > I.gameTime + kTimeEps; });
        if (mid == I.calls.end()) return;
        std::vector<PendingCall> due(std::make_move_iterator(mid), std::make_move_iterator(I.calls.end()));
        I.calls.erase(mid, I.calls.end());
        // Calls due at 1.0 with numbers 5 and 3 and one due at 0.9 with number 8 run in the order
        // 8, 3, 5.
        std::sort(due.begin(), due.end(), [](const PendingCall& a, const PendingCall& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        for (auto& c : due) {
            Behaviour* b = c.target.get();
            if (!b || b->destroyRequested() || b->gameObject().destroyRequested()) continue;
            if (const Method* m = b->findMethod(c.name); m && m->call) m->call(*b);
        }
    }
    log("Delayed calls: more than 1000 rounds in one frame; the rest wait for the next frame");
}

// ---------------------------------------------------------------------------------------------
// Routines

void Routine::promise_type::unhandled_exception() {
    // Rethrows the current exception to learn its type. Caught here, it ends this routine alone
    // instead of leaving resume() and breaking off the frame.
    try {
        throw;
    } catch (const std::exception& e) {
        log(std::string("Routine ended by an error: ") + e.what());
    } catch (...) {
        log("Routine ended by an unknown error");
    }
}

namespace {
void resumeSlot(RoutineSlot& s) {
    auto& I = engineImpl();
    s.running = true;
    s.handle.resume();
    s.running = false;
    // A routine stopped while it was running, by itself or by something it called, is freed only
    // now: a coroutine may be destroyed only while it is suspended.
    if (s.stopped || s.handle.done()) {
        s.handle.destroy();
        s.handle = {};
        return;
    }
    WaitRequest& w = s.handle.promise().wait;
    s.kind = w.kind;
    s.frame = I.frame;
    s.predicate = std::move(w.predicate);
    w.predicate = nullptr;
    // Seconds count from this frame's clocks: a game-time wait of 0.5 s begun at 2.0 is due at
    // 2.5. The other kinds do not use resumeAt.
    s.resumeAt = w.kind == WaitKind::GameTime ? I.gameTime + w.seconds
                 : w.kind == WaitKind::RealTime ? I.realTime + w.seconds
                                                : 0.0;
}

// An empty handle marks the slot as finished. The slot itself stays in the list, which runRoutines
// may be walking by index, and is erased at the end of such a walk.
void stopSlot(RoutineSlot& s) {
    if (!s.handle) return;
    if (s.running) {
        s.stopped = true;
        return;
    }
    s.handle.destroy();
    s.handle = {};
}
}  // namespace

void Behaviour::StartRoutine(std::string_view name) {
    const Method* m = findMethod(name);
    if (!m || !m->routine) {
        log("StartRoutine: " + typeName() + " has no routine '" + std::string(name) + "'");
        return;
    }
    StartRoutine(m->routine(*this), m->name);
}

void Behaviour::StartRoutine(Routine r, std::string_view name) {
    if (!r) return;
    if (destroyRequested() || gameObject().destroyRequested()) return;
    if (!gameObject().activeInHierarchy()) {
        log("StartRoutine: '" + gameObject().name() + "' is inactive; routine '" + std::string(name) + "' not started");
        return;
    }
    auto& I = engineImpl();
    auto slot = std::make_unique<RoutineSlot>();
    slot->owner = Ref<Behaviour>(this);
    slot->name = std::string(name);
    slot->handle = r.release();
    // The slot is listed before it runs, so that the routine can find and stop itself by name. The
    // pointer stays good if the routine starts others, as growing the list moves only the
    // unique_ptrs.
    RoutineSlot* raw = slot.get();
    I.routines.push_back(std::move(slot));
    resumeSlot(*raw);
}

void Behaviour::StopRoutine(std::string_view name) {
    for (auto& s : engineImpl().routines)
        if (s->handle && s->owner.get() == this && s->name == name) stopSlot(*s);
}

void Behaviour::StopAllRoutines() {
    if (!Engine::exists()) return;
    for (auto& s : engineImpl().routines)
        if (s->handle && s->owner.get() == this) stopSlot(*s);
}

bool Behaviour::IsRoutineRunning(std::string_view name) const {
    for (auto& s : engineImpl().routines)
        if (s->handle && !s->stopped && s->owner.get() == this && s->name == name) return true;
    return false;
}

void cancelAllOf(Behaviour& b) {
    b.CancelInvoke();
    b.StopAllRoutines();
}

void runRoutines() {
    auto& I = engineImpl();
    // Counted before the walk: routines started during it have already run to their first wait,
    // and are looked at again on the next frame.
    std::size_t n = I.routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& s = *I.routines[i];
        if (!s.handle) continue;
        Behaviour* owner = s.owner.get();
        if (!owner || owner->destroyRequested() || owner->gameObject().destroyRequested()) {
            stopSlot(s);
            continue;
        }
        bool ready = false;
        switch (s.kind) {
            case WaitKind::None: ready = true; break;
            case WaitKind::GameTime: ready = I.gameTime + kTimeEps >= s.resumeAt; break;
            case WaitKind::RealTime: ready = I.realTime + kTimeEps >= s.resumeAt; break;
            // A wait begun during update in frame 7 is not ready when this runs later in frame 7,
            // but in frame 8.
            case WaitKind::NextFrame: ready = I.frame > s.frame; break;
            case WaitKind::Until: ready = I.frame > s.frame && (!s.predicate || s.predicate()); break;
        }
        if (ready) resumeSlot(s);
    }
    std::erase_if(I.routines, [](const std::unique_ptr<RoutineSlot>& s) { return !s->handle; });
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::tick(float realDt) {
    Impl& I = *impl_;
    g_inTick = true;
    if (!(realDt >= 0)) realDt = 0;  // also catches NaN
    ++I.frame;
    // The real clock takes the whole frame, the game clock only the capped and scaled part: after
    // a 0.5 s stall at scale 1 they advance by 0.5 and 0.1.
    I.realTime += realDt;
    I.unscaledDelta = std::min(realDt, Time::maxFrameTime);
    I.delta = I.unscaledDelta * I.timeScale;
    I.gameTime += I.delta;

    {
        probe::Scope at(probe::Input);
        I.input.beginFrame();
        I.host.pollCallbacks();
        // Systems are walked by index here and below, because a system added during the pass may
        // move the vector's storage and would invalidate iterators.
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->input();
    }

    I.fixedAccumulator += I.delta;
    int steps = 0;
    {
        probe::Scope at(probe::Physics);
        // The rest carries over: a frame of 0.05 s makes 2 steps and leaves 0.01, so the next such
        // frame makes 3.
        while (I.fixedAccumulator + kTimeEps >= Time::fixedDeltaTime && steps < Time::maxFixedStepsPerFrame) {
            for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(Time::fixedDeltaTime);
            I.fixedAccumulator -= Time::fixedDeltaTime;
            ++steps;
        }
    }
    // At time scale 2 a frame of 0.1 s owes 10 steps; 8 run, and the 0.04 s left is dropped so
    // that the debt cannot grow from frame to frame.
    if (I.fixedAccumulator >= Time::fixedDeltaTime) I.fixedAccumulator = 0;  // over the cap: drop

    // Behaviours enabled during this frame start on the next one.
    std::vector<Behaviour*> snapshot = I.behaviours;
    {
        probe::Scope at(probe::Start);
        // Starts have a loop of their own, so that the first update of the frame comes after every
        // start due in it.
        for (Behaviour* b : snapshot) {
            if (!b || b->destroyRequested() || b->gameObject().destroyRequested()) continue;
            if (!b->isActiveAndEnabled()) continue;
            if (behaviourNeedsStart(*b, I.frame)) b->start();
        }
    }
    {
        probe::Scope at(probe::Update);
        for (Behaviour* b : snapshot) {
            if (!b || b->destroyRequested() || b->gameObject().destroyRequested()) continue;
            if (b->isActiveAndEnabled() && behaviourStarted(*b)) b->update();
        }
    }

    {
        probe::Scope at(probe::Calls);
        runDueCalls();
        runRoutines();
    }
    {
        probe::Scope at(probe::LateUpdate);
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->lateUpdate();
    }

    {
        probe::Scope at(probe::Destruction);
        flushDestruction();
    }
    if (!I.settings->flushWanted()) {
        I.flushWantedSince = -1;
    } else if (I.flushWantedSince < 0) {
        // The delay runs from the first frame that saw the flush wanted, so further changes do not
        // put the write off.
        I.flushWantedSince = I.realTime;
    } else if (I.realTime - I.flushWantedSince >= SettingsStore::flushSoonDelay) {
        I.settings->flush();
        I.flushWantedSince = -1;
    }
    if (!I.pendingScene.empty()) {
        probe::Scope at(probe::Scene);
        std::string next = std::move(I.pendingScene);
        // Cleared before the build, so that a loadScene made by the builder itself stays pending
        // for the next frame.
        I.pendingScene.clear();
        buildScene(next);
    }
    if (auto a = I.pendingAsync) {
        // A request made in frame 5 reaches 0.9 at the end of that frame and is built at the end
        // of frame 6 at the earliest. While activation is not allowed it stays at 0.9 with nothing
        // built.
        if (a->progress < 0.9f) a->progress = 0.9f;
        else if (a->allowSceneActivation) {
            probe::Scope at(probe::Scene);
            // Reset first, so that a loadSceneAsync made by the builder is kept; `a` holds the
            // handle until it is marked done.
            I.pendingAsync.reset();
            buildScene(a->scene);
            a->progress = 1.0f;
            a->isDone = true;
        }
    }
    // From here on loadScene switches at once, so a system that calls it while rendering gets the
    // new scene immediately.
    g_inTick = false;
    probe::Scope at(probe::Systems);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->render();
}

// ---------------------------------------------------------------------------------------------
// The app's life cycle

namespace {
// Every live, active and enabled behaviour hears `fn`, in creation order (a snapshot, so that
// what a behaviour creates or destroys meanwhile does not disturb the others).
void tellBehaviours(const std::function<void(Behaviour&)>& fn) {
    // Holds Refs where tick() holds plain pointers: outside a tick a callback's loadScene replaces
    // the scene at once, and behaviours later in the list may be gone by their turn.
    std::vector<Ref<Behaviour>> snapshot;
    for (Behaviour* b : engineImpl().behaviours)
        if (b) snapshot.emplace_back(b);
    for (Ref<Behaviour>& r : snapshot) {
        Behaviour* b = r.get();
        if (!b || b->destroyRequested() || b->gameObject().destroyRequested() || !b->isActiveAndEnabled()) continue;
        fn(*b);
    }
}
}  // namespace

void Engine::appEvent(AppEvent e) {
    auto tellSystems = [&] {
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->appEvent(e);
    };
    switch (e) {
        case AppEvent::WillEnterBackground:
            // The game first (its pause may write settings), then the audio, then the store:
            // after this the process may be ended without another word.
            tellBehaviours([](Behaviour& b) { b.onApplicationPause(true); });
            tellSystems();
            impl_->settings->flush();
            impl_->settings->waitForFlush();  // on disk before this returns, not on the flush thread
            waitForLogFile();                  // and the log with it
            break;
        case AppEvent::DidEnterForeground:
            // The reverse of the order on entering the background: the systems are told before the
            // game's own callbacks run.
            tellSystems();
            tellBehaviours([](Behaviour& b) { b.onApplicationPause(false); });
            break;
        case AppEvent::LowMemory:
            tellSystems();
            closeFonts();  // opened again, and their glyphs cached again, on the next label drawn
            log("Low memory: caches that can be rebuilt were released");
            break;
        case AppEvent::RenderReset:
            tellSystems();
            break;
        case AppEvent::FocusLost:
        case AppEvent::FocusGained:
            tellSystems();
            tellBehaviours([e](Behaviour& b) { b.onApplicationFocus(e == AppEvent::FocusGained); });
            break;
        case AppEvent::Terminating:
            // Behaviours are not told of this event, so whatever the game must save has to be in
            // the settings store by now.
            tellSystems();
            impl_->settings->flush();
            impl_->settings->waitForFlush();
            waitForLogFile();
            break;
    }
}

}  // namespace eng
