#include "layout/platformSciptXaxis.h"

#include "engine/Engine.h"
#include "engine/Physics.h"

namespace {

bool same(eng::Vec3 a, eng::Vec3 b) { return (a - b).sqrLength() < 1e-10f; }

}  // namespace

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
        targetA->setPosition({right ? own.x - o : own.x + o, r, z});
        targetB->setPosition({right ? own.x + o : own.x - o, r, z});
    } else {
        targetA->setPosition({own.x + o, own.y, z});
        targetB->setPosition({own.x - o, own.y, z});
    }
}

void platformSciptXaxis::update() {
    if (!targetA || !targetB) return;
    eng::Transform& goal = switching ? *targetA : *targetB;
    eng::Vec3 here = transform().position();
    eng::Vec3 to{goal.position().x, here.y, startPos.z};
    transform().setPosition(eng::moveTowards(here, to, speed * eng::Time::deltaTime()));
    eng::Vec3 now = transform().position();
    if (same(now, targetB->position()))
        switching = true;
    else if (same(now, targetA->position()))
        switching = false;
}

void platformSciptXaxis::onTriggerExit(eng::Collider2D& other) {
    if (movingPlatform && other.gameObject().compareTag("ball")) other.transform().setParent(nullptr, true);
}
