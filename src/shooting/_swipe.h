#pragma once
// Measures a one-finger swipe: the signed horizontal-and-vertical length from where the first
// touch began to where it ended, negative for a swipe to the left. A lift counts only if the
// touch was reported moving on the frame before it. Nothing in the game acts on the result.

#include "engine/Math.h"
#include "engine/Object.h"

class _swipe : public eng::Behaviour {
public:
    /// Signed length of the last swipe, pixels; 0 at a new touch.
    static inline float length = 0;
    /// The finger counts as moving.
    bool SW = false;
    /// Screen x in x, 0 in y, screen y in z.
    eng::Vec3 startpos{}, endpos{}, final{};

    void update() override;
};
