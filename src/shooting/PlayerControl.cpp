// The bow's pointer input: polling the primary pointer into draw, aim and release.

#include "shooting/PlayerControl.h"

#include <array>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "shooting/BowControl.h"
#include "shooting/PlayerDragScript.h"

// Registering itself as PlayerDragScript::player is what lets the drag-event path reach this
// object; until this has run, canDraw is false and neither path can draw.
void PlayerControl::start() {
    topScrLimit = float(eng::mainCamera().pixelHeight()) * 0.92f;
    isAlive = true;
    PlayerDragScript::player = this;
    canDraw = true;
}

void PlayerControl::showTutorialDots() {
    if (ActivateOrDeactivateTutorailDots) ActivateOrDeactivateTutorailDots->setActive(true);
}

void PlayerControl::update() {
    // The strip follows the screen: a window resized or a phone turned changes its height.
    topScrLimit = float(eng::mainCamera().pixelHeight()) * 0.92f;
    eng::Input& in = eng::input();
    eng::Vec2 p = in.mousePosition();
    if (in.getMouseButtonDown(0) && canDraw) {
        if (p.y < topScrLimit) {
            startMousPos = p;
            canDraw = true;
        } else {
            // A press that begins in the strip is refused as a whole: with canDraw false, sliding
            // down out of the strip draws nothing. The lift sets canDraw again.
            canDraw = false;
            didDraw = false;
        }
    } else if (in.getMouseButton(0)) {
        // Inside the strip the aim keeps its last point; the lift is handled in its own branch, so
        // a shot can still be released there.
        if (p.y >= topScrLimit) return;
        float d = eng::distance(startMousPos, p);
        // The draw starts at the press point, not where the pointer is now, so the pull includes
        // the first 50 pixels. A press at (400, 300) moved to (400, 240) has d = 60 and draws at
        // (400, 300). After that didDraw alone decides, so the aim goes on even when the pointer
        // comes back within 50 pixels.
        if (d > kDrawDistance && !didDraw) {
            if (canDraw) {
                didDraw = true;
                if (bow) bow->DrawBow(startMousPos);
                showTutorialDots();
            }
        } else if (didDraw) {
            if (bow) bow->AimBow(p);
            showTutorialDots();
        }
    } else if (in.getMouseButtonUp(0)) {
        if (didDraw) {
            if (bow) bow->ReleseBow();
            Invoke("EnableDraw", 0.5f);
        } else {
            if (bow) bow->DestroyCurrentArrow();
            canDraw = true;
        }
        didDraw = false;
        startMousPos = {0, 0};
    }
}

void PlayerControl::DrawBowMultiplayer(eng::Vec2 screenPoint) {
    if (screenPoint.y < topScrLimit && canDraw) {
        // Clearing canDraw refuses a second begin event, and setting didDraw makes update() aim
        // this press instead of drawing again.
        canDraw = false;
        didDraw = true;
        if (bow) bow->DrawBow(eng::input().mousePosition());
    }
}

void PlayerControl::AimBowMultiplayer(eng::Vec2 screenPoint) {
    if (didDraw && bow) bow->AimBow(screenPoint);
}

void PlayerControl::ReleaseBowMultiplayer() {
    if (didDraw && bow) bow->ReleseBow();
    didDraw = false;
    Invoke("EnableDraw", 0.5f);
}

void PlayerControl::EnableDraw() { canDraw = true; }

void PlayerControl::CancelDraw() {
    didDraw = false;
    // A finger still down must lift first (its release then allows the next draw).
    canDraw = !eng::input().getMouseButton(0);
    // A pending EnableDraw would set canDraw while the finger is still down, and the same press
    // could then draw again.
    CancelInvoke("EnableDraw");
}

void PlayerControl::DisableLegAnimator() { eng::log("DisableLegAnimator"); }
void PlayerControl::DisableBodyAnimator() { eng::log("DisableBodyAnimator"); }
void PlayerControl::TakeDamage(eng::Vec2, eng::Collider2D*, int) { eng::log("TakeDamage"); }

std::span<const eng::Method> PlayerControl::methods() const {
    static const std::array<eng::Method, 3> table{
        eng::method("EnableDraw", &PlayerControl::EnableDraw),
        eng::method("DisableLegAnimator", &PlayerControl::DisableLegAnimator),
        eng::method("DisableBodyAnimator", &PlayerControl::DisableBodyAnimator),
    };
    return table;
}
