// The slingshot's bow: drawing a ball into the sling, aiming, the release and the failure check.

#include "shooting/BowControl.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/SoundsEff.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "game/ManagerLink.h"
#include "host/Ads.h"
#include "layout/ReposPlatformAspect.h"
#include "shooting/ArrowScript.h"
#include "shooting/PlayerControl.h"
#include "shooting/ShotConstants.h"
#include "shooting/TrajectoryScript.h"
#include "text/TextManager.h"

namespace {

eng::GameObject* ref(ManagerObject which) { return ManagerObjectRef(which); }

// A missing object counts as hidden. Only the object's own active flag is read, not its parents'.
bool shown(ManagerObject which) {
    eng::GameObject* o = ref(which);
    return o && o->activeSelf();
}

void play(int slot) { PlayGameSound(slot); }

void setShown(ManagerObject which, bool on) {
    if (eng::GameObject* o = ref(which)) o->setActive(on);
}

/// The scene's Ads object, which asks the host about rewarded videos.
void askForVideo() {
    if (Ads* ads = eng::findFirst<Ads>(true)) {
        ads->HaveWW();
        return;
    }
    // The flag is static, so the message is logged once however often a video is asked for.
    static bool logged = false;
    if (!logged) eng::log("BowControl: no Ads object in the scene");
    logged = true;
}

}  // namespace

// Draw, aim and release all test this, and update cancels a held draw once it turns false.
bool BowControl::canShoot() {
    if (ShotsLeft() < 1 || LevelWon()) return false;
    if (!HasManager()) return false;
    return !shown(ManagerObject::LevelsPanel) && !shown(ManagerObject::RestartGO) &&
           !shown(ManagerObject::playScreen);
}

// Falls back to the main camera while start has not yet cached one.
eng::Camera& BowControl::camera() const { return cam ? *cam : eng::mainCamera(); }

void BowControl::start() {
    cam = &eng::mainCamera();
    // Setting 0 gives 3.0, and each step adds 0.5.
    bowPower = float(eng::settings().getInt("usedBow", 0) + 1) * 0.5f + 2.5f;
}

// A panel opening or a win in mid-draw makes ReleseBow return early, so without this the ball
// would stay hanging in the sling.
void BowControl::update() {
    if (hasArrow && !canShoot()) CancelAim();
}

// Undoes DrawBow: the ball is destroyed, its icon goes back and the sling returns to rest.
// Clearing hasArrow first makes a repeated call return at once. No shot needs refunding, since
// only ReleseBow spends one.
void BowControl::CancelAim() {
    if (!hasArrow) return;
    hasArrow = false;
    isAiming = false;
    startPos = {0, 0};
    vel = {};
    if (newArrow) {
        eng::destroy(newArrow->gameObject());
        ReturnBallIcon();
    }
    newArrow.reset();
    if (SlingAnimator) {
        SlingAnimator->setLayerWeight(1, 0);
        SlingAnimator->setLayerWeight(0, 0);
        SlingAnimator->evaluate(0);
    }
    if (armHolder) armHolder->setLocalEulerAngles({0, 0, 0});
    if (auto* traj = eng::findFirst<TrajectoryScript>()) traj->DeactivateDots();
    if (auto* player = gameObject().getComponent<PlayerControl>()) player->CancelDraw();
}

// The handler list is static and outlives this bow, so entries owned by it must go before they are
// left pointing at a dead object.
void BowControl::onDisable() {
    std::erase_if(PlayerControl::OnPlayerDeath, [this](const PlayerControl::DeathHandler& h) { return h.owner == this; });
}

void BowControl::DrawBow(eng::Vec2 screenPoint) {
    if (!canShoot()) return;
    if (!arrowTemplate || !finger) {
        eng::log("BowControl: a draw needs arrowTemplate and finger");
        return;
    }
    // The sign marks the side the sling faces. AimBow uses only the size, so a mirrored sling
    // stretches the same way.
    TrajectoryScript::magnitude = ReposPlatformAspect::invertPosPlatform ? -0.035f : 0.02f;

    eng::GameObject& ball = eng::instantiate(arrowTemplate, finger->position(), transform().rotationZ());
    newArrow = ball.getComponent<ArrowScript>();
    ball.setName("Ball");
    angle = transform().rotationZ();
    // Init detaches the ball from its parent, so it must run before the ball is hung on the finger
    // below.
    if (newArrow) newArrow->Init();
    ball.setActive(true);

    // The pull is measured from where the press began, not from the pocket, so a draw can start
    // anywhere on the screen.
    startPos = camera().screenToWorldPoint({screenPoint.x, screenPoint.y, 0}).xy();
    hasArrow = true;

    ball.transform().setParent(finger.get(), true);
    ball.transform().setLocalPosition(kBallInSling);
    ball.transform().setLocalScale({kSlingScale, kSlingScale, kSlingScale});

    TakeBallIcon();
    play(SoundsEff::Pull);
}

void BowControl::AimBow(eng::Vec2 screenPoint) {
    if (!canShoot()) return;
    isAiming = true;
    currentPos = camera().screenToWorldPoint({screenPoint.x, screenPoint.y, 0}).xy();
    // Points from the finger back to the press, so dragging left shoots right. The angle is a
    // fifth of the true one: a pull of (3, 3) is 45 degrees and gives 9.
    eng::Vec2 pull = startPos - currentPos;
    vel = {pull.x, pull.y, 0};
    angle = std::atan2(vel.y, vel.x) * eng::kRad2Deg / 5.0f;

    float m = TrajectoryScript::magnitude;
    if (SlingAnimator) {
        SlingAnimator->setLayerWeight(1, m > 0 ? m / 20.0f : m / -20.0f);
        // Pose the sling now, not in the late pass: the preview starts from the pocket this frame.
        SlingAnimator->evaluate(0);
    }
    // Kept for ReleseBow, which picks the start of the release animation from it.
    clampMagn = eng::clampf(std::fabs(m / 20.0f), 0.0f, 1.0f);

    if (newArrow) newArrow->transform().setLocalScale({kSlingScale, kSlingScale, kSlingScale});
}

// Launches with the pull that the last AimBow stored; no pointer position is read here.
void BowControl::ReleseBow() {
    if (!canShoot()) return;
    isAiming = false;
    // The ball must leave the finger before the impulse, or it would go on moving with the pocket.
    if (newArrow) newArrow->transform().setParent(nullptr, true);

    ShootArrow((startPos - currentPos) * kShotImpulsePerPull);
    startPos = {0, 0};
    hasArrow = false;

    if (SlingAnimator) {
        // The harder the pull, the earlier the clip starts: a stretch of 1 starts at 0, 0.5 at 0.3
        // and 0 at 0.8.
        SlingAnimator->play("SlingShotRelease", 0, std::max(0.0f, 1.0f - clampMagn - 0.2f));
        SlingAnimator->setLayerWeight(1, 0);
        SlingAnimator->setLayerWeight(0, 0);
    }
    if (armHolder) armHolder->setLocalEulerAngles({0, 0, 0});
    if (newArrow) newArrow->transform().setLocalScale({kFlightScale, kFlightScale, kFlightScale});

    // The last shot only schedules the failure checks, giving the ball time to finish its flight.
    // The video is requested now, ahead of the first check.
    if (SpendShot() == 0) {
        setShown(ManagerObject::RewardBtn, false);
        StartRoutine("InvokeRestart");
        askForVideo();
    }
    play(SoundsEff::Release);
}

// An impulse below 1 is no launch and the ball just drops; from 1 to 2 it is raised to 2 in the
// same direction, so 1.5 becomes 2. ReleseBow spends the shot either way.
void BowControl::ShootArrow(eng::Vec2 force) {
    float length = force.length();
    if (length < 1.0f) {
        DestroyCurrentArrow();
        return;
    }
    if (length < 2.0f) force = force.normalized() * 2.0f;
    if (newArrow) newArrow->Shoot(force);
}

// Despite the name, the ball survives: it gets back the gravity and colliders that Init took away,
// and falls.
void BowControl::DestroyCurrentArrow() {
    if (!newArrow) return;
    if (auto* rb = newArrow->gameObject().getComponent<eng::Rigidbody2D>()) rb->setGravityScale(1);
    newArrow->setCircleColliders(true);
}

void BowControl::failureCheck() {
    if (!HasManager()) return;
    if (Ads::IHaveWW) {
        setShown(ManagerObject::RewardBtn, true);
    } else {
        askForVideo();
        setShown(ManagerObject::RewardBtn, false);
    }
    // Shots gained during the wait call off the failure.
    if (ShotsLeft() != 0) return;
    // Keeps the second check from showing the panel and playing its sound again over an open one.
    if (shown(ManagerObject::RestartGO) || shown(ManagerObject::NextPlatformsGO) ||
        shown(ManagerObject::LevelsPanel) || shown(ManagerObject::playScreen))
        return;
    // The title before the panel shows: its card words itself from the title as it appears.
    eng::GameObject* restart = ref(ManagerObject::RestartGO);
    eng::Transform* first = restart ? restart->transform().child(0) : nullptr;
    eng::Transform* title = first ? first->child(0) : nullptr;
    if (eng::Label* label = title ? title->gameObject().getComponent<eng::Label>() : nullptr)
        label->text = TextManager::GetText("FAILED");
    else
        eng::log("BowControl: the restart panel has no title label");
    setShown(ManagerObject::RestartGO, true);
    play(SoundsEff::FailedSound);
}

// Checks 4 and 8 seconds after the last shot. The second catches a failure that an open panel held
// back at the first.
eng::Routine BowControl::InvokeRestart() {
    co_await eng::wait(4.0f);
    failureCheck();
    co_await eng::wait(4.0f);
    failureCheck();
}

// After a release newArrow still refers to the ball in flight; hasArrow limits this to one still
// held.
void BowControl::DropArrow() {
    if (hasArrow && newArrow) newArrow->DropArrow();
}

// StartRoutine finds InvokeRestart by this string, so a renamed entry must be changed at the call
// too.
std::span<const eng::Method> BowControl::methods() const {
    static const std::array<eng::Method, 2> table{
        eng::routine("InvokeRestart", &BowControl::InvokeRestart),
        eng::method("DropArrow", &BowControl::DropArrow),
    };
    return table;
}
