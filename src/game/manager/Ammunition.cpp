// The ball icons, the clean-up of balls, and the extra ball granted for a watched video.
//
// One grant = one EXballEff routine with its own fly-in ball; grants never share a ball. The
// grant stops the bow's pending out-of-balls routine at once, so "FAILED" cannot come back
// while the animation plays, and the counters are set only if the level that was playing at
// the grant is still the current one (a grant that lands after Home or a level change gives
// that other level nothing).

#include <vector>

#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "game/Manager.h"
#include "host/Ads.h"
#include "shooting/BowControl.h"

void Manager::DisplayBalls() {
    DestroyBallsImgs();
    if (!BallsTrans || !BallsToDisplay) {
        if (TotalBallsCurrent > 0) eng::log("Manager: ball icons need BallsTrans and BallsToDisplay");
        return;
    }
    float rot = BallsTrans->rotationZ();
    for (int i = 0; i < TotalBallsCurrent; ++i)
        eng::instantiate(BallsToDisplay, {float(i) * 1.1f + p.x * 0.55f, p.y * 0.87f, 0}, rot, BallsTrans.get());
}

void Manager::DestroyBallsImgs() {
    if (!BallsTrans) return;
    std::vector<eng::Transform*> icons = BallsTrans->children();
    for (eng::Transform* t : icons)
        if (!t->gameObject().destroyRequested()) eng::destroy(t->gameObject());
}

void Manager::DestroyBalls() {
    for (eng::GameObject* o : eng::allObjects(true))
        if (o->name() == "Ball") eng::destroy(*o);
}

void Manager::ShowVideoRew() {
    if (Ads::IHaveWW) Ads::ShowVideo("ExtraBall");
}

static void cancelPendingFailure() {
    if (BowControl* bow = eng::findFirst<BowControl>(true)) bow->cancelInv();
}

void Manager::AddExtraBall() {
    setActive(PlusOne, true, "PlusOne");
    setActive(RestartGO, false, "RestartGO");
    cancelPendingFailure();
    StartRoutine(EXballEff(), "EXballEff");
    Ads::FlurryCall2("Video For Level : ", eng::formatInt(PlatformNo));
}

eng::Routine Manager::EXballEff() {
    // The level this grant belongs to, taken before the first wait (the routine runs to it at once).
    const bool hadLevel = static_cast<bool>(Platform);
    const eng::LifeId level = hadLevel ? Platform->life() : eng::LifeId{};

    co_await eng::wait(1.0f);
    setActive(PlusOne, false, "PlusOne");
    co_await eng::wait(0.2f);

    if (ExtraBall) {
        eng::GameObject& ball = eng::instantiate(ExtraBall, {0, 0, 0}, transform().rotationZ());
        ball.setName("ExtraBall");
        EBall = &ball;
        StartRoutine(MoveTo(eng::Ref<eng::GameObject>(&ball), {p.x * 0.55f, p.y * 0.87f, 0}, 20.0f), "MoveTo");
    } else {
        eng::log("Manager: scene reference missing: ExtraBall");
    }
    co_await eng::wait(0.3f);

    const bool sameLevel = hadLevel ? (Platform && Platform->life().slot == level.slot &&
                                       Platform->life().gen == level.gen)
                                    : !Platform;
    if (sameLevel) {
        TotalBallsCurrent = 1;
        TotalBalls = 1;
        DisplayBalls();
        cancelPendingFailure();
    } else {
        eng::log("Manager: extra ball dropped, its level is no longer played");
    }
    eng::log("Video Finished   AddExtraBall");
}

eng::Routine Manager::MoveTo(eng::Ref<eng::GameObject> ball, eng::Vec3 targetPos, float speed) {
    if (!ball) co_return;
    ball->setActive(true);
    const eng::Vec3 start = ball->transform().position();
    const float duration = speed > 0 ? eng::distance(start, targetPos) / speed : 0.0f;
    float t = 0;
    while (t < duration) {
        if (!ball) co_return;
        ball->transform().setPosition(start + (targetPos - start) * eng::clampf(t / duration, 0, 1));
        co_await eng::nextFrame();
        t += std::min(eng::Time::deltaTime(), duration - t);
    }
    if (!ball) co_return;
    ball->transform().setPosition(targetPos);
    eng::destroy(*ball);
}
