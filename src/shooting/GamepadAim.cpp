#include "shooting/GamepadAim.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "shooting/BowControl.h"

void GamepadAim::update() {
    eng::Input& in = eng::input();
    const eng::Vec2 stick = in.aimStick();
    const float push = std::sqrt(stick.x * stick.x + stick.y * stick.y);
    if (!aiming_) {
        // A mouse or finger already holding the pointer keeps it.
        if (push < kStartPush || in.getMouseButton(0) || !bow || !bow->finger || !BowControl::canShoot()) return;
        eng::Camera& cam = eng::mainCamera();
        anchor_ = cam.worldToScreenPoint(bow->finger->position()).xy();
        last_ = anchor_;
        in.pointerDown(anchor_);  // the pull follows from the next frame, as a finger's would
        aiming_ = true;
        return;
    }
    if (!BowControl::canShoot()) {
        // Paused or over meanwhile: let go where the pointer is (the bow refuses the shot).
        in.pointerUp(last_);
        aiming_ = false;
        return;
    }
    if (push >= kStartPush) {
        eng::Camera& cam = eng::mainCamera();
        const float ppu = float(cam.pixelHeight()) / (2.0f * cam.orthographicSize);
        eng::Vec2 pull = stick * (-kMaxPull * ppu);
        // Shortened, not bent, to stay on the screen and below its top strip (no press up there).
        const float w = float(cam.pixelWidth()) - 1, h = float(cam.pixelHeight()) * 0.9f;
        float k = 1;
        if (anchor_.x + pull.x < 1) k = std::min(k, (anchor_.x - 1) / -pull.x);
        if (anchor_.x + pull.x > w) k = std::min(k, (w - anchor_.x) / pull.x);
        if (anchor_.y + pull.y < 1) k = std::min(k, (anchor_.y - 1) / -pull.y);
        if (anchor_.y + pull.y > h) k = std::min(k, (h - anchor_.y) / pull.y);
        eng::Vec2 p = anchor_ + pull * std::max(k, 0.0f);
        if (!(p == last_)) in.pointerMove(p);
        last_ = p;
    }
    if (in.getKeyDown(eng::Key::Shoot)) {
        in.pointerUp(last_);
        aiming_ = false;
    }
}
