#pragma once
// Playing a level through the slingshot as a finger does, and searching the shot that does best
// from where the play stands. Each candidate is tried in a forked copy of the process, so it starts
// from exactly the state the real play reached (the engine is deterministic for a seed and a fixed
// frame time). The level verifier plays every level with it; the benchmarks use it to find the
// winning shots of the level they time.

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "verify/HumanHand.h"

namespace eng {
class GameObject;
}

namespace verify {

struct Shot {
    float angleDeg = 0;  // launch direction, counter-clockwise from world right
    float pull = 0;      // pull length, world units
};

/// What one shot led to, sent back from a forked trial.
struct Outcome {
    int fallen = 0;         // bottles fallen so far in the level
    int completed = 0;      // the level was won
    int stars = 0;
    int ballsLeft = 0;
    double simSeconds = 0;  // game time simulated
    double cpuSeconds = 0;  // compute time of that simulation
};

/// Processor time of this process (one core's work, whatever else the machine runs).
double cpuNow();

/// Drives the running engine frame by frame with a finger's input.
class Player {
public:
    /// `tick` runs one frame; by default the engine's tick of 1/60 s.
    explicit Player(std::function<void()> tick = {});

    void frames(int n);

    /// Taps every smashable object, as a player clears the way before shooting.
    void smashCrates();

    /// The screen points of a drag that pulls `s` (press, release), kept on the screen.
    std::pair<eng::Vec2, eng::Vec2> dragFor(Shot s) const;
    /// The drag (press minus release, pixels) that pulls `s`.
    static eng::Vec2 pullPixels(Shot s);
    /// Where a finger may press to draw: below the refused top strip and off the HUD.
    static OpenArea openArea();

    /// Plays one shot and simulates until things come to rest (or the level is won).
    Outcome shoot(Shot s);
    /// Plays the drag from `press` to `release` (screen pixels) and lets things come to rest.
    Outcome shootDrag(eng::Vec2 press, eng::Vec2 release);
    Outcome outcome() const;

    int bottlesLeft() const;

private:
    static bool ridesMover(eng::GameObject& o);
    /// Runs until the level is won, or balls and bottles have been still for 0.3 s (at least
    /// 0.6 s after the release, when the bow may draw again), or 4.5 s have passed.
    void settle();

    std::function<void()> tick_;
};

/// Lets the game's background threads go idle before a fork. A copy gets only the forking thread,
/// so a lock another thread holds at that moment (the store writer's) would stay locked in the
/// copy for ever.
void settleBeforeFork();

/// Writes all `n` bytes to a pipe; false when it closed first.
bool writeAll(int fd, const void* data, std::size_t n);
/// Reads exactly `n` bytes from a pipe; false when it closed first.
bool readAll(int fd, void* data, std::size_t n);

/// Runs `fn` in a forked copy of this process (the game as it stands) and returns its plain result.
template <class T, class F>
T inCopy(F&& fn) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v{};
    int fds[2];
    if (::pipe(fds) != 0) return v;
    std::fflush(nullptr);
    settleBeforeFork();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        T out = fn();
        writeAll(fds[1], &out, sizeof out);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return v;
    }
    if (!readAll(fds[0], &v, sizeof v)) v = T{};
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return v;
}

/// Runs `shots` (each from the current state) in forked children, `jobs` at a time.
std::vector<Outcome> tryShots(Player& g, const std::vector<Shot>& shots, int jobs);

/// Ordering of outcomes: a win first (more stars better), then more bottles down.
bool better(const Outcome& a, const Outcome& b);
/// Two outcomes neither of which is better than the other.
bool same(const Outcome& a, const Outcome& b);

/// Launch angles from flat-down to steep lobs toward the side the slingshot faces; both sides
/// where targets may stand on either (bounce levels, obstacle shelves behind the slingshot).
std::vector<Shot> coarseGrid();
/// The eight neighbours of `s`: angle ±`da` degrees, pull ±`dp` of itself.
std::vector<Shot> around(Shot s, float da, float dp);

/// What the search tried, summed over its calls.
struct SearchTally {
    int candidates = 0, hitting = 0;  // counted on a first shot's grid only
    double simSeconds = 0, cpuSeconds = 0;
};

/// The best shot found from the current state, and what it led to in its trial.
struct Search {
    Shot chosen;
    Outcome out;
};

/// Searches the grid, then refines around the best unless it already wins with three stars.
/// Among equally good grid shots it takes the one with most equally good neighbours: the middle
/// of a wide window rather than its edge. `first` counts the grid's hits into `tally`.
Search searchShot(Player& g, int jobs, SearchTally& tally, bool first);

/// Shots a level may take that can still earn a star.
int starShots();

}  // namespace verify
