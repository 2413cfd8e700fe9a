#pragma once
// A player's hand on the slingshot. It knows the shot it means (a launch angle and a pull) and
// releases it with the errors of a person: the angle off by a normal error, the pull off by a
// share of itself, and the drag started wherever the finger lands in the open part of the screen.
// Draws come from its own generator, so the same seed gives the same hand on any machine.

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace verify {

/// A launch: direction counter-clockwise from world right, and the pull length in world units.
struct Aim {
    float angleDeg = 0;
    float pull = 0;
};

/// Where a press may land, in screen pixels (origin bottom left, y up): inside the screen, below
/// the strip at the top where the slingshot refuses a press, and off every HUD rectangle.
struct OpenArea {
    float width = 0, height = 0;
    float topLimit = 0;  // presses at or above this height are refused by the game
    struct Block {
        float x0, y0, x1, y1;
    };
    std::vector<Block> blocked;
    float edge = 2;  // pixels kept from the screen's sides

    bool contains(eng::Vec2 p) const;
};

struct HandErrors {
    float angleSigmaDeg = 2.5f;
    float pullSigma = 0.06f;  // share of the pull
};

class HumanHand {
public:
    /// The drag reaches the game as this many pointer moves after the press.
    static constexpr int kDragSteps = 8;

    HumanHand(std::uint64_t seed, HandErrors errors = {}) : rng_(seed), errors_(errors) {}

    /// The shot that leaves the hand when it means `aim`.
    Aim release(Aim aim);

    /// A drag that pulls `pullPx` (press minus release, pixels): the press lands anywhere in the
    /// open area from which the whole drag stays in it. When no such press exists (a pull longer
    /// than the open area allows) the drag is centred and slid inside the screen as far as it goes.
    std::pair<eng::Vec2, eng::Vec2> drag(eng::Vec2 pullPx, const OpenArea& area);

private:
    std::mt19937_64 rng_;
    HandErrors errors_;
};

/// A seed for one hand playing one layout: the same on every run and for any number of jobs.
std::uint64_t handSeed(int level, int aspectIndex, int seed, int hand);

}  // namespace verify
