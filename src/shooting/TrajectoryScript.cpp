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

eng::Color TrajectoryScript::powerTint(float speed) {
    // White for a soft pull, through warm yellow to orange at a full one: the dots say how hard
    // the shot will be, as their spacing (fixed steps of flight time) says how fast.
    const float u = eng::clampf((speed - kSoftSpeed) / (kFullSpeed - kSoftSpeed), 0.0f, 1.0f);
    auto mix = [](float a, float b, float k) { return std::uint8_t(std::lround(a + (b - a) * k)); };
    // Two straight blends that meet at u = 0.5, where both give (255, 226, 110), so the colour
    // never jumps. A speed of 5 gives u = 0.25, halfway through the first blend: (255, 241, 183).
    if (u < 0.5f) return {255, mix(255, 226, u * 2), mix(255, 110, u * 2), 255};
    return {255, mix(226, 128, (u - 0.5f) * 2), mix(110, 48, (u - 0.5f) * 2), 255};
}

void TrajectoryScript::start() {
    if (!trajectoryPoints.empty() && trajectoryPoints.front()) DeactivateDots();
}

void TrajectoryScript::update() {
    eng::Input& in = eng::input();
    if (in.getMouseButtonDown(0)) {
        ActivateDots();
    } else if (in.getMouseButton(0)) {
        // Impulse over mass, as in the launch: with bowPower 3, a pull of 2 units gives 2 / 1.5 *
        // 3 = 4 units/s.
        eng::Vec3 v = BowControl::vel / kBallMass * BowControl::bowPower;
        setTrajectoryPoints(transform().position(), {v.x, v.y, 0});
    } else if (in.getMouseButtonUp(0)) {
        // Hiding is not guarded, so the dots go away even if shooting stopped being allowed during
        // the press.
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
    // Returning here leaves magnitude, velocity and the dots at their previous values.
    if (ShotsLeft() < 1 || LevelWon()) return;
    float vx = pVelocity.x;
    // A tiny sideways speed is raised to 0.05 with its sign kept, so 0.02 becomes 0.05; exactly 0
    // stays 0.
    if (vx > 0 && vx < 0.05f) vx = 0.05f;
    else if (vx < 0 && vx > -0.05f) vx = -0.05f;
    float vy = pVelocity.y;

    magnitude = vx;
    float s = std::sqrt(vx * vx + vy * vy);
    velocity = s;
    float theta = std::atan2(vy, vx);
    // Only the strength of gravity is used; the curve below takes it as pulling straight down.
    float g = eng::physics().gravity().length();

    const eng::Color tint = powerTint(s);
    float t = kDotStep;
    for (auto& dot : trajectoryPoints) {
        if (dot) {
            float x = pStartPosition.x + s * std::cos(theta) * t;
            float y = pStartPosition.y + s * std::sin(theta) * t - 0.5f * g * t * t + kLift;
            dot->transform().setPosition({x, y, kDotDepth});
            if (auto* sr = dot->getComponent<eng::SpriteRenderer>()) {
                sr->setEnabled(true);
                // The tint replaces the colour but keeps each sprite's own alpha, so a row that
                // fades out stays faded.
                sr->color = {tint.r, tint.g, tint.b, sr->color.a};
            }
            // Turns the dot along the path: at time t the velocity is (vx, vy - g * t).
            dot->transform().setRotationZ(std::atan2(vy - g * t, vx) * eng::kRad2Deg);
        }
        // Time advances for an empty slot too, so the dots after it keep their places on the
        // curve.
        t += kDotStep;
    }
    Clampedmagnitude = eng::clampf(magnitude / 7.0f, -20.0f, 20.0f);
}
