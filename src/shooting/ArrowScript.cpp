// The ball: in the sling, launched, dropped, and its contact reactions.

#include "shooting/ArrowScript.h"

#include <array>

#include "audio/SoundsEff.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "game/ManagerLink.h"
#include "layout/ReposPlatformAspect.h"
#include "shooting/Decals.h"

namespace {

void play(int slot) { PlayGameSound(slot); }

}  // namespace

eng::Rigidbody2D* ArrowScript::body() {
    if (!thisRb) thisRb = gameObject().getComponent<eng::Rigidbody2D>();
    return thisRb.get();
}

void ArrowScript::onEnable() {
    if (!HasManager()) return;
    if (auto* rb = gameObject().getComponent<eng::Rigidbody2D>()) rb->sharedMaterial = BallMaterial();
}

void ArrowScript::setCircleColliders(bool on) {
    for (auto* c : gameObject().getComponents<eng::CircleCollider2D>()) c->setEnabled(on);
}

void ArrowScript::Init() {
    eng::Rigidbody2D* rb = body();
    if (rb) rb->setKinematic(false);
    transform().setParent(nullptr, true);
    if (rb) rb->setGravityScale(0);
    gameObject().setActive(true);
    if (rb) rb->setVelocity({0, 0});
    setCircleColliders(false);
}

void ArrowScript::Shoot(eng::Vec2 force) {
    setCircleColliders(true);
    if (eng::Transform* picture = transform().child(0))
        if (auto* sr = picture->gameObject().getComponent<eng::SpriteRenderer>()) sr->sortingOrder = 1;
    if (eng::Rigidbody2D* rb = body()) {
        rb->addImpulse(force);
        rb->setGravityScale(1);
    }
    Invoke("EnableTrail", 0.35f);
}

void ArrowScript::DropArrow() {
    transform().setParent(nullptr, true);
    setCircleColliders(true);
    if (eng::Rigidbody2D* rb = body()) rb->setGravityScale(1);
}

void ArrowScript::EnableTrail() {
    if (TrailEff) TrailEff->setActive(true);
}

void ArrowScript::changeBoolSound() { SoundOk = true; }

void ArrowScript::closeGate() {
    SoundOk = false;
    Invoke("changeBoolSound", 0.05f);
}

void ArrowScript::onTriggerEnter(eng::Collider2D& other) {
    eng::GameObject& o = other.gameObject();
    if (o.compareTag("bottom")) transform().setParent(nullptr, true);

    // Another ball is heard through its solid circle only. Its trigger twin reaches out a little
    // further, so counting it too would sound twice for one meeting (and early, when the other
    // ball creeps up slowly). Both balls hear the meeting; the older one speaks for the two.
    if (o.compareTag("ball") && !other.isTrigger() && SoundOk) {
        closeGate();
        if (gameObject().serial() < o.serial()) play(SoundsEff::HitPlatform);
    }

    if (o.name() == "LeftColl" || o.name() == "RightColl") {
        if (SoundOk) {
            closeGate();
            play(SoundsEff::HitPlatform);
        }
        if (ReposPlatformAspect::DestroyBall) eng::destroy(gameObject());
    }

    if (o.name() == "BottomColl" && SoundOk) {
        closeGate();
        // The ground's position taken as a point in the ball's own frame, as the sound rule has it.
        eng::Vec2 q = transform().transformPoint(o.transform().position()).xy();
        eng::Rigidbody2D* rb = body();
        eng::Vec2 v = rb ? rb->pointVelocity(q) : eng::Vec2{};
        if (std::fabs(v.x) > kHardGrassSpeed)
            play(SoundsEff::HitGrassBall1);
        else
            play(eng::rng().rangeInt(SoundsEff::HitGrassBall2, SoundsEff::HitGrassBall4, true));
        LeaveDecal(int(DecalsssssEff::Grass), o.transform(), transform().position());
    }

    if ((o.compareTag("platform") || o.compareTag("obstacle")) && SoundOk) {
        closeGate();
        LeaveDecal(int(DecalsssssEff::Platform), o.transform(), transform().position());
        play(SoundsEff::HitPlatform);
    }
}

std::span<const eng::Method> ArrowScript::methods() const {
    static const std::array<eng::Method, 2> table{
        eng::method("EnableTrail", &ArrowScript::EnableTrail),
        eng::method("changeBoolSound", &ArrowScript::changeBoolSound),
    };
    return table;
}
