#pragma once
// The ball the slingshot launches. In the sling it hangs weightless with its circles off; Shoot
// turns them on, applies the launch impulse and lets gravity act; from then on the physics moves
// it. Its own code reacts to trigger contacts only: it leaves the parent it may still have on the
// bottom zone, plays contact sounds through a 0.05 s sound gate, leaves grass and platform
// decals, and is destroyed by the side walls in levels that ask for it.
//
// "The circle collider" of the ball is every CircleCollider2D on its object: the solid circle
// and the slightly larger trigger twin that reports contacts with colliders that are not
// triggers themselves (another ball, say). Both are switched together. Another ball counts as
// touched through its solid circle only, so one meeting of two balls sounds once for each.

#include <span>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {
class Rigidbody2D;
}

class ArrowScript : public eng::Behaviour {
public:
    /// The ball's own body, cached by the first Init.
    eng::Ref<eng::Rigidbody2D> thisRb;
    /// The ball's trail effect, switched on 0.35 s after launch.
    eng::Ref<eng::GameObject> TrailEff;
    /// The sound gate: while false the reactions that sound or leave a decal are skipped.
    bool SoundOk = true;

    /// Horizontal speed above which a ground contact plays the hard grass sound.
    static constexpr float kHardGrassSpeed = 3.1f;

    /// Gives the body the manager's ball material.
    void onEnable() override;
    /// Prepares the ball for the sling: dynamic, detached, weightless, still, circles off.
    void Init();
    /// Launches: circles on, picture to sorting order 1, impulse `force`, gravity, trail in 0.35 s.
    void Shoot(eng::Vec2 force);
    /// Lets the ball fall from wherever it hangs: detached, circles on, gravity scale 1.
    void DropArrow();
    /// Shows the trail (delayed call from Shoot).
    void EnableTrail();
    /// Reopens the sound gate (delayed call).
    void changeBoolSound();
    /// The contact handler: bottom zone, other balls, side walls, the grass ground, platforms.
    void onTriggerEnter(eng::Collider2D& other) override;

    /// Enables or disables every circle collider of the ball.
    void setCircleColliders(bool on);

    std::span<const eng::Method> methods() const override;

private:
    eng::Rigidbody2D* body();
    void closeGate();
};
