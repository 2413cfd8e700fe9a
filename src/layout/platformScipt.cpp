// The vertical moving platform.

#include "layout/platformScipt.h"

#include "engine/Engine.h"
#include "layout/Shuttle.h"

// The flag is class-wide: enabling any instance overwrites it, and start and onTriggerExit read
// the shared value.
void platformScipt::onEnable() { movingPlatform = _movingPlatform; }

void platformScipt::start() {
    NoOfBottles = _NoOfBottles;
    if (!RefObjPos || !targetA || !targetB) return;
    startPos = RefObjPos->position();
    const float x = transform().position().x, r = RefObjPos->position().y, z = startPos.z;
    // The flag also sets the reach. With the reference at y = 1 and the flag set, the markers sit
    // at 3.5 and -1.5; without it, at 4 and -2.
    float half = movingPlatform ? 2.5f : 3.0f;
    bool up = movingPlatform && DifferentMovement;  // heads for targetB first
    targetA->setPosition({x, up ? r - half : r + half, z});
    targetB->setPosition({x, up ? r + half : r - half, z});
}

void platformScipt::update() {
    if (!targetA || !targetB) return;
    eng::Transform& goal = switching ? *targetA : *targetB;
    eng::Vec3 here = transform().position();
    // Only y comes from the marker, so the step never pulls the platform sideways.
    eng::Vec3 to{here.x, goal.position().y, startPos.z};
    layout::shuttleStep(transform(), to, speed * eng::Time::deltaTime(), *targetA, *targetB, switching);
}

void platformScipt::onTriggerExit(eng::Collider2D& other) { layout::releaseLeavingBall(other, movingPlatform); }
