#pragma once
// A gamepad plays the slingshot as a finger would. Pushing the aiming stick presses the pointer at
// the sling's pocket and pulls it the opposite way, so the ball flies where the stick points, the
// farther the further it is pushed; a trigger (or A) lets go. Letting the stick go keeps the aim.
// Everything goes through the pointer, so the bow, its guard and the preview work as for a drag.

#include "engine/Math.h"
#include "engine/Object.h"

class BowControl;

class GamepadAim : public eng::Behaviour {
public:
    /// The bow whose pocket the pull starts from.
    eng::Ref<BowControl> bow;
    /// The pull at a fully pushed stick, world units (the verifier's shots pull 2 to 7).
    static constexpr float kMaxPull = 6.0f;
    /// A push shorter than this does not start a pull.
    static constexpr float kStartPush = 0.25f;

    void update() override;
    /// True from the press that starts a pull to the release that shoots.
    bool aiming() const { return aiming_; }

private:
    bool aiming_ = false;
    eng::Vec2 anchor_, last_;
};
