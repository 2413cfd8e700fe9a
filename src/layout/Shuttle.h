#pragma once
// The step both moving-platform classes share: travel toward a marker, turn on arrival.

#include "engine/Object.h"

namespace layout {

/// Moves `self` toward `to` by at most `maxStep`; then, if it stands on marker `b` (squared
/// distance below 1e-10), `switching` becomes true, else if on marker `a`, false.
void shuttleStep(eng::Transform& self, eng::Vec3 to, float maxStep, const eng::Transform& a,
                 const eng::Transform& b, bool& switching);

/// A ball leaving a moving platform's trigger goes back to the top level, where it stands.
void releaseLeavingBall(eng::Collider2D& other, bool movingPlatform);

}  // namespace layout
