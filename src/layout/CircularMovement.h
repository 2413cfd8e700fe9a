#pragma once
// A circling obstacle: each frame it stands on a circle of circleRad around its parent's
// parent, advancing angularSpeed radians per second; at angle 0 it is straight above the
// centre and a positive speed turns it clockwise in world space (mirroring does not flip it).

#include "engine/Math.h"
#include "engine/Object.h"

class CircularMovement : public eng::Behaviour {
public:
    /// Radians per second; positive turns clockwise.
    float angularSpeed = 1;
    /// Radius in world units.
    float circleRad = 1;

private:
    /// The centre: (x, y) of the parent's parent, read every frame.
    eng::Vec2 fixedPoint{};
    /// Radians; grows without bound.
    float currentAngle = 0;

public:
    eng::Vec2 centre() const { return fixedPoint; }
    float angle() const { return currentAngle; }

    void start() override;
    void update() override;

private:
    void readCentre();
};
