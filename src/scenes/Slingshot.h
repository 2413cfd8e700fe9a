#pragma once
// The slingshot's working parts for the main scene: the pocket and its bands, the sling
// animator, the bow and its pointer input, the trajectory preview and its dots, and the ball
// template (with its trail).
//
// The slingshot object must already carry its sling graphic as its first child (the manager
// mirrors that child's x scale to face the shot). Everything that moves with the stretch hangs
// under that graphic, so a mirrored sling pulls back toward the other side:
//
//   SlingShot                 BowControl, PlayerControl
//     Sling (graphic)         Animator: layer 1 "SlingShotStretch", layer 0 "SlingShotRelease";
//                             a rig that refits the pouch and the strips to the pocket each frame
//       BandBack, BandFront   rubber strips from the fork tips to the pocket
//       armHolder             the pocket; the animator moves it
//         Pocket              the pouch picture
//         finger              a new ball hangs from it
//           Trajectory        TrajectoryScript, 0.55 below the ball (the dots are lifted 0.55)
//   TrajectoryDots            the preview dots (top level, never mirrored)
//
// The bow and PlayerControl are added before the TrajectoryScript, so each frame the preview
// reads the pull and the pocket of that frame (behaviours update in the order they were added).
//
// The scene uses PlayerControl's polling path only: a PlayerDragScript on a UI element as well
// would send every draw, aim and release twice.

#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {
class Animator;
}
class BowControl;
class PlayerControl;
class TrajectoryScript;

namespace game {

struct SlingshotParts {
    BowControl* bow = nullptr;
    PlayerControl* player = nullptr;
    TrajectoryScript* trajectory = nullptr;
    eng::Animator* animator = nullptr;
    eng::Transform* armHolder = nullptr;
    eng::Transform* finger = nullptr;
    eng::GameObject* dots = nullptr;
};

/// Number of preview dots (0.1 s apart: the first 1.5 s of the flight).
inline constexpr int kPreviewDots = 15;
/// Flying ball: collider radius and picture diameter in world units.
inline constexpr float kBallRadius = 0.2f;
/// Angular drag of a ball: rolling resistance, so that spent balls on the ground come to rest
/// (and sleep) within seconds instead of creeping on for a minute. Spin only: the flight is
/// untouched.
inline constexpr float kBallSpinDrag = 1.0f;
/// How far a ball's trigger circle reaches beyond its solid one, in world units: enough that a
/// neighbour resting against it stays inside.
inline constexpr float kBallTriggerMargin = 0.03f;

/// Builds the working parts into `slingShot`, whose first child is the sling graphic.
SlingshotParts buildSlingshot(eng::GameObject& slingShot);

/// The ball template: tag "ball", mass 1.5, no linear drag, a bullet, solid and trigger circles, its
/// picture as first child, and the trail (inactive).
eng::GameObject& buildBall();

}  // namespace game
