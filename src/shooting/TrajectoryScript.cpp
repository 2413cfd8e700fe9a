// The trajectory preview: its dots follow the bow's pull while the pointer is held.

#include "shooting/TrajectoryScript.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "game/ManagerLink.h"
#include "shooting/BowControl.h"
#include "shooting/ShotConstants.h"

void TrajectoryScript::start() {
    if (!trajectoryPoints.empty() && trajectoryPoints.front()) DeactivateDots();
}

void TrajectoryScript::update() {
    eng::Input& in = eng::input();
    if (in.getMouseButtonDown(0)) {
        ActivateDots();
    } else if (in.getMouseButton(0)) {
        eng::Vec3 v = BowControl::vel / kBallMass * BowControl::bowPower;
        setTrajectoryPoints(transform().position(), {v.x, v.y, 0});
    } else if (in.getMouseButtonUp(0)) {
        DeactivateDots();
    }
}

void TrajectoryScript::ActivateDots() {
    if (!BowControl::canShoot()) return;
    for (auto& dot : trajectoryPoints)
        if (dot) dot->setActive(true);
}

void TrajectoryScript::DeactivateDots() {
    for (auto& dot : trajectoryPoints)
        if (dot) dot->setActive(false);
}

void TrajectoryScript::setTrajectoryPoints(eng::Vec3 pStartPosition, eng::Vec3 pVelocity) {
    if (ShotsLeft() < 1 || LevelWon()) return;
    float vx = pVelocity.x;
    if (vx > 0 && vx < 0.05f) vx = 0.05f;
    else if (vx < 0 && vx > -0.05f) vx = -0.05f;
    float vy = pVelocity.y;

    magnitude = vx;
    float s = std::sqrt(vx * vx + vy * vy);
    velocity = s;
    float theta = std::atan2(vy, vx);
    float g = eng::physics().gravity().length();

    float t = kDotStep;
    for (auto& dot : trajectoryPoints) {
        if (dot) {
            float x = pStartPosition.x + s * std::cos(theta) * t;
            float y = pStartPosition.y + s * std::sin(theta) * t - 0.5f * g * t * t + kLift;
            dot->transform().setPosition({x, y, kDotDepth});
            if (auto* sr = dot->getComponent<eng::SpriteRenderer>()) sr->setEnabled(true);
            dot->transform().setRotationZ(std::atan2(vy - g * t, vx) * eng::kRad2Deg);
        }
        t += kDotStep;
    }
    Clampedmagnitude = eng::clampf(magnitude / 7.0f, -20.0f, 20.0f);
}
