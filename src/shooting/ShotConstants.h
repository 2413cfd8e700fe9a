#pragma once
// The numbers a shot is made of, shared by the launch, the ball and the preview.

/// The launch impulse per world unit of pull (the pull runs from the finger back to the press).
inline constexpr float kShotImpulsePerPull = 3.0f;
/// The ball's mass.
inline constexpr float kBallMass = 1.5f;
// The preview matches the flight because both use velocity = impulse / mass: the preview draws
// pull / kBallMass * bowPower, and bowPower is 3.0 = kShotImpulsePerPull ("usedBow" is never written).
