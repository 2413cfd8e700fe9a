#include "layout/platformScipt.h"

#include "engine/Engine.h"
#include "engine/Physics.h"

namespace {

bool same(eng::Vec3 a, eng::Vec3 b) { return (a - b).sqrLength() < 1e-10f; }

}  // namespace

void platformScipt::onEnable() { movingPlatform = _movingPlatform; }

void platformScipt::start() {
    NoOfBottles = _NoOfBottles;
    if (!RefObjPos || !targetA || !targetB) return;
    startPos = RefObjPos->position();
    const float x = transform().position().x, r = RefObjPos->position().y, z = startPos.z;
    float half = movingPlatform ? 2.5f : 3.0f;
    bool up = movingPlatform && DifferentMovement;  // heads for targetB first
    targetA->setPosition({x, up ? r - half : r + half, z});
    targetB->setPosition({x, up ? r + half : r - half, z});
}

void platformScipt::update() {
    if (!targetA || !targetB) return;
    eng::Transform& goal = switching ? *targetA : *targetB;
    eng::Vec3 here = transform().position();
    eng::Vec3 to{here.x, goal.position().y, startPos.z};
    transform().setPosition(eng::moveTowards(here, to, speed * eng::Time::deltaTime()));
    eng::Vec3 now = transform().position();
    if (same(now, targetB->position()))
        switching = true;
    else if (same(now, targetA->position()))
        switching = false;
}

void platformScipt::onTriggerExit(eng::Collider2D& other) {
    if (movingPlatform && other.gameObject().compareTag("ball")) other.transform().setParent(nullptr, true);
}
