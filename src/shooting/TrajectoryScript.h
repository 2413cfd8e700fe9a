#pragma once
// The trajectory preview: a row of dots along the path a ball would fly if released now. It
// polls the primary pointer itself: the dots show when a press begins (if the shooting guard
// holds), follow the bow's pull vector while the button is held, and hide on release. The path
// starts at this object's world position and is drawn 0.55 units above the ballistic curve, so
// the object sits 0.55 below the ball's launch point.
//
// It also publishes the preview's signed horizontal speed (magnitude), which sets the sling's
// stretch and the slingshot's facing.

#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

class TrajectoryScript : public eng::Behaviour {
public:
    /// The dots, from the sling outward; each carries a SpriteRenderer.
    std::vector<eng::Ref<eng::GameObject>> trajectoryPoints;

    /// Signed horizontal speed of the latest preview, after the dead zone.
    static inline float magnitude = 0.01f;
    /// Launch speed of the latest preview.
    static inline float velocity = 0;
    /// magnitude / 7 clamped to [-20, 20].
    static inline float Clampedmagnitude = 1;

    /// Time between two dots, seconds.
    static constexpr float kDotStep = 0.1f;
    /// Height of the dots above the ballistic curve.
    static constexpr float kLift = 0.55f;
    /// Depth the dots are drawn at.
    static constexpr float kDotDepth = 2.0f;
    /// Launch speeds (units/s) the dots' colour runs between: white at a soft pull (1 unit),
    /// orange at a full one (7 units, the longest pull that still fits most screens).
    static constexpr float kSoftSpeed = 2.0f, kFullSpeed = 14.0f;

    /// The dots' colour for a launch at `speed`: white, warm yellow, then orange as it grows.
    static eng::Color powerTint(float speed);

    /// Hides every dot (when there is a first one).
    void start() override;
    /// Press: show; held: place; release: hide.
    void update() override;

    /// Shows every dot when the shooting guard holds.
    void ActivateDots();
    /// Hides every dot.
    void DeactivateDots();
    /// Places the dots for a launch from `pStartPosition` at `pVelocity` (skipped with no balls
    /// left or the level completed).
    void setTrajectoryPoints(eng::Vec3 pStartPosition, eng::Vec3 pVelocity);
};
