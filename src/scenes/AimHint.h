#pragma once
// The aiming hint of the first level: a hand presses in the open, away from the slingshot, and
// pulls back; the dots of the shot it would make grow from the sling, warming with its power;
// the hand lets go, and it starts over. It shows until the level's first shot, and stands aside
// while the player holds the pointer or a panel covers the level.

#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

class AimHint : public eng::Behaviour {
public:
    /// Where the preview starts (the slingshot's TrajectoryScript object).
    eng::Ref<eng::Transform> launch;
    /// The hand, the ripple of its press and the dots (children of this object).
    eng::Ref<eng::GameObject> hand, ring;
    std::vector<eng::Ref<eng::GameObject>> dots;

    /// One loop of the animation, seconds.
    static constexpr float kLoop = 3.2f;
    /// Where the hand presses, from the start of the preview, and how far it pulls back.
    static constexpr eng::Vec2 kPress{4.0f, 0.8f}, kPull{3.2f, 2.0f};

    void update() override;

    /// Whether the hint applies now (the first level, no shot yet, nothing covering it).
    static bool wanted();
    /// Poses the hand, ripple and dots at `t` seconds into a loop.
    void pose(float t);

private:
    float t_ = 0;
    bool shown_ = false;
};
