#pragma once
// Where a frame's time goes, for the benchmarks: the engine's frame and a few costly services
// (building objects, drawing text, starting sounds, writing the store and the log) add the time
// they take to a per-frame table while a probe is switched on. Switched off (the game's normal
// state) a probe costs one test of a flag.

#include <chrono>

namespace eng::probe {

enum Phase {
    Input,        // input, host callbacks, the systems' input step
    Physics,      // the fixed steps and their trigger callbacks
    Start,        // first-frame steps of behaviours
    Update,       // per-frame steps of behaviours
    Calls,        // due delayed calls and routine resumptions
    LateUpdate,   // the systems' late step (animation, UI layout)
    Destruction,  // end-of-frame destruction
    Flush,        // the store's flush (handing the file to its writer, or writing it)
    Scene,        // building a scene
    Systems,      // the systems' render step
    DrawList,     // building the draw list (timed by the caller)
    Instantiate,  // building objects from templates (inside the phases above)
    Text,         // drawing a label's text into a picture
    Sound,        // starting a sound
    LogWrite,     // a debug log line, its echo and its file
    kPhases
};

/// Names of the phases, in the order above.
const char* phaseName(Phase p);

/// Time spent per phase since the last reset, microseconds.
struct Table {
    double us[kPhases] = {};
};

/// Switches recording on or off for the calling thread (the game's); the table is cleared
/// either way. Time spent on other threads is not counted.
void enable(bool on);
bool enabled();
/// The table of the frame so far, and clearing it for the next.
Table take();
void add(Phase p, double us);

/// Adds the time of its own lifetime to a phase while recording is on.
class Scope {
public:
    explicit Scope(Phase p) : phase_(p), on_(enabled()) {
        if (on_) t0_ = std::chrono::steady_clock::now();
    }
    ~Scope() {
        if (on_) add(phase_, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0_).count());
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Phase phase_;
    bool on_;
    std::chrono::steady_clock::time_point t0_;
};

}  // namespace eng::probe
