#pragma once
// Timed routines: C++20 coroutines owned by a behaviour.
//
//   eng::Routine Blink() {
//       co_await eng::wait(0.5f);          // game time: stops when the time scale is 0
//       co_await eng::waitRealtime(10.0f); // real time: ignores the time scale
//       co_await eng::nextFrame();
//       co_await eng::until([&] { return done; });
//   }
//
// A routine is started with Behaviour::StartRoutine; it runs to its first wait at once and is
// resumed by the engine after the frame's delayed calls. Destroying the owner (or stopping the
// routine by name) destroys the coroutine frame; code after the pending wait never runs.

#include <coroutine>
#include <functional>
#include <utility>

namespace eng {

enum class WaitKind { None, GameTime, RealTime, NextFrame, Until };

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    float seconds = 0;
    std::function<bool()> predicate;
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    void reset() { if (h_) { h_.destroy(); h_ = {}; } }
    Handle h_;
};

/// Awaitable that records what the routine waits for and suspends it.
struct WaitAwaiter {
    WaitRequest req;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(req); }
    void await_resume() const noexcept {}
};

/// Waits `seconds` of game time (scaled by the time scale).
inline WaitAwaiter wait(float seconds) { return {{WaitKind::GameTime, seconds, {}}}; }
/// Waits `seconds` of real time, whatever the time scale.
inline WaitAwaiter waitRealtime(float seconds) { return {{WaitKind::RealTime, seconds, {}}}; }
/// Resumes on the next frame.
inline WaitAwaiter nextFrame() { return {{WaitKind::NextFrame, 0, {}}}; }
/// Resumes on the first frame on which `pred` returns true (tested once per frame).
inline WaitAwaiter until(std::function<bool()> pred) { return {{WaitKind::Until, 0, std::move(pred)}}; }

}  // namespace eng
