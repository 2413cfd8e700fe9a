#pragma once
// The slingshot's bow. It turns the pointer's draw, aim and release into a ball in the sling,
// the pull vector that the preview and the sling animation follow, and the launch impulse; it
// spends the level's balls and, after the last one, runs InvokeRestart, which shows the restart
// panel titled "FAILED" 4 s later (and checks again at 8 s) unless the level was won or a ball
// was granted meanwhile.
//
// The shooting guard (canShoot) gates drawing, aiming, releasing and showing the preview dots:
// at least one shot left, the level not completed, and the level select, restart panel and start
// screen all hidden. A refused operation does nothing at all.

#include <span>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace eng {
class Animator;
class Camera;
}  // namespace eng
class ArrowScript;

class BowControl : public eng::Behaviour {
public:
    // ---- Scene references ------------------------------------------------------------------
    /// The main camera, taken on the first frame (the engine's camera until then).
    eng::Camera* cam = nullptr;
    /// The sling's animator: layer 1 blends in the stretched pose, layer 0 plays "SlingShotRelease".
    eng::Ref<eng::Animator> SlingAnimator;
    /// Rotation reset to zero at every release.
    eng::Ref<eng::Transform> armHolder;
    /// The ball template (carries an ArrowScript, a rigid body and a circle collider).
    eng::Template arrowTemplate;
    /// The sling pocket: a new ball hangs from it until release.
    eng::Ref<eng::Transform> finger;

    // ---- State -------------------------------------------------------------------------------
    /// The ball drawn last; may be gone already (every use tests it).
    eng::Ref<ArrowScript> newArrow;
    /// Where the current draw began, world units; (0, 0) after a release.
    eng::Vec2 startPos{};
    /// The latest aim point, world units; kept across a release.
    eng::Vec2 currentPos{};
    /// True from a draw to the next release.
    bool hasArrow = false;

    // ---- Statics -----------------------------------------------------------------------------
    /// True from the first accepted aim to the next accepted release.
    static inline bool isAiming = false;
    /// The pull vector: startPos - currentPos, z always 0.
    static inline eng::Vec3 vel{};
    /// Degrees: the bow's rotation at a draw; the pull direction / 5 while aiming.
    static inline float angle = 0;
    /// Preview power: ("usedBow" + 1) * 0.5 + 2.5, set on the bow's first frame.
    static inline float bowPower = 0;
    /// Stretch fraction |TrajectoryScript::magnitude| / 20 clamped to [0, 1].
    static inline float clampMagn = 1;

    /// Local pose of a ball hanging from `finger`.
    static constexpr eng::Vec3 kBallInSling{0.712f, -0.021f, 0};
    static constexpr float kSlingScale = 1.3f;
    static constexpr float kFlightScale = 0.55f;

    /// The shooting guard (see the top of this file).
    static bool canShoot();

    // ---- Operations --------------------------------------------------------------------------
    /// Takes the camera and sets bowPower from the settings store.
    void start() override;
    /// Cancels a draw the guard no longer allows (CancelAim).
    void update() override;
    /// Leaves PlayerControl::OnPlayerDeath.
    void onDisable() override;

    /// Creates a ball in the sling and records the draw start at `screenPoint` (pixels).
    void DrawBow(eng::Vec2 screenPoint);
    /// Updates the pull vector, angle, the stretch and the animator from `screenPoint` (pixels).
    void AimBow(eng::Vec2 screenPoint);
    /// Launches (or drops) the ball, spends one shot, starts InvokeRestart after the last one.
    void ReleseBow();
    /// Lets the ball drawn last fall: gravity scale 1 and its circle collider on (not destroyed).
    void DestroyCurrentArrow();
    /// Takes back a ball still in the sling: it goes, its icon returns, the sling relaxes, the
    /// dots hide and the pointer must be lifted before the next draw. Nothing is spent. Runs by
    /// itself when a panel opens, the level ends or the game pauses during an aim.
    void CancelAim();
    /// Stops this bow's pending out-of-balls routine, if one is running.
    void cancelInv() { StopRoutine("InvokeRestart"); }
    /// Launches the ball with `force` (length < 1 drops it; 1 to 2 is raised to length 2).
    void ShootArrow(eng::Vec2 force);
    /// The out-of-balls routine: reward offer and failure panel at 4 s and again at 8 s.
    eng::Routine InvokeRestart();
    /// Drops a held ball (reachable only through PlayerControl::OnPlayerDeath).
    void DropArrow();

    std::span<const eng::Method> methods() const override;

private:
    eng::Camera& camera() const;
    /// One pass of InvokeRestart: the reward offer, then the failure panel when it applies.
    void failureCheck();
};
