// A circling obstacle's step.

#include "layout/CircularMovement.h"

#include <cmath>

#include "engine/Engine.h"

void CircularMovement::readCentre() {
    eng::Transform* parent = transform().parent();
    eng::Transform* centre = parent ? parent->parent() : nullptr;
    // Without a grandparent the last centre stays in use.
    if (centre) fixedPoint = centre->position().xy();
}

void CircularMovement::start() { readCentre(); }

void CircularMovement::update() {
    readCentre();
    currentAngle += angularSpeed * eng::Time::deltaTime();
    // With the sine on x and the cosine on y, a quarter turn from the top puts the obstacle
    // circleRad to the right.
    transform().setPosition({fixedPoint.x + circleRad * std::sin(currentAngle),
                             fixedPoint.y + circleRad * std::cos(currentAngle), 0});
}
