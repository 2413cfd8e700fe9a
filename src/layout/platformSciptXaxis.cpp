// The horizontal moving platform.

#include "layout/platformSciptXaxis.h"

#include "engine/Engine.h"
#include "layout/Shuttle.h"

// Overwrites the flag for the whole class, so start sees the value of whichever instance was
// enabled last.
void platformSciptXaxis::onEnable() { movingPlatform = _movingPlatform; }

void platformSciptXaxis::start() {
    NoOfBottles = _NoOfBottles;
    if (!RefObjPos || !targetA || !targetB) return;
    startPos = RefObjPos->position();
    const eng::Vec3 own = transform().position();
    const float o = Offset, z = startPos.z;
    if (movingPlatform) {
        const float r = RefObjPos->position().y;
        bool right = DifferentMovement;  // heads for targetB first
        // Example: own x 1 and Offset 3 put A at 4 and B at -2. As switching begins false, the
        // platform goes left first; DifferentMovement swaps the two.
        targetA->setPosition({right ? own.x - o : own.x + o, r, z});
        targetB->setPosition({right ? own.x + o : own.x - o, r, z});
    } else {
        // Without the flag the platform still travels, but the markers take its own height and
        // DifferentMovement has no effect.
        targetA->setPosition({own.x + o, own.y, z});
        targetB->setPosition({own.x - o, own.y, z});
    }
}

void platformSciptXaxis::update() {
    if (!targetA || !targetB) return;
    eng::Transform& goal = switching ? *targetA : *targetB;
    eng::Vec3 here = transform().position();
    eng::Vec3 to{goal.position().x, here.y, startPos.z};
    layout::shuttleStep(transform(), to, speed * eng::Time::deltaTime(), *targetA, *targetB, switching);
}

void platformSciptXaxis::onTriggerExit(eng::Collider2D& other) { layout::releaseLeavingBall(other, movingPlatform); }
