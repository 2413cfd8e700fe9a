// The slingshot for the main scene: pocket, bands, sling animator, bow, preview dots and the ball.

#include "scenes/Slingshot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "shooting/ArrowScript.h"
#include "shooting/BowControl.h"
#include "shooting/GamepadAim.h"
#include "shooting/PlayerControl.h"
#include "shooting/ShotConstants.h"
#include "shooting/TrajectoryScript.h"

namespace game {
namespace {

// ---------------------------------------------------------------------------------------------
// Geometry and pieces

// Geometry in the sling graphic's frame (its origin is the fork's base, x toward the shot).
constexpr eng::Vec2 kTipBack{-0.19f, 0.55f};
constexpr eng::Vec2 kTipFront{0.19f, 0.55f};
/// The pocket at rest, between the fork tips.
constexpr eng::Vec2 kPocketRest{0.0f, 0.47f};
/// The pocket at full stretch (layer weight 1, a preview speed of 20 units/s), relative to rest.
constexpr eng::Vec2 kFullStretch{-1.7f, -0.32f};
/// Scale of `finger`: a ball hanging from it (local scale 1.3) is as large as a flying one.
constexpr float kFingerScale = 0.42f;
constexpr float kReleaseSeconds = 0.28f;
/// How far behind the ball's centre the pouch sits.
constexpr float kPouchBehind = 0.13f;

constexpr int kOrderBandBack = 9;
constexpr int kOrderPocket = 12;
constexpr int kOrderBallInSling = 11;
constexpr int kOrderBandFront = 13;
constexpr int kOrderDots = 15;

const eng::Sprite* art(const char* name) {
    const eng::Sprite* s = eng::findSprite(name);
    if (!s) eng::log(std::string("Slingshot: no sprite '") + name + "'");
    return s;
}

/// Keeps the pouch and the two rubber strips on the pocket every frame: the pouch opens toward
/// the fork and cradles the ball's back, and each strip runs from its fork tip to the pouch.
class SlingRig : public eng::Behaviour {
public:
    eng::Ref<eng::Transform> holder, pouch, bandBack, bandFront;

    void start() override { fit(); }
    void update() override { fit(); }

    void fit() {
        if (!holder) return;
        eng::Vec2 p = holder->localPosition().xy();
        eng::Vec2 mid = (kTipBack + kTipFront) * 0.5f;
        eng::Vec2 toFork = mid - p;
        // Near rest the fork is just above the pocket: the pouch hangs open upward.
        eng::Vec2 dir = toFork.length() > 0.25f ? toFork.normalized() : eng::Vec2{0, 1};
        eng::Vec2 back = p - dir * kPouchBehind;
        if (pouch) {
            pouch->setLocalPosition({-dir.x * kPouchBehind, -dir.y * kPouchBehind, 0});
            pouch->setLocalEulerAngles({0, 0, std::atan2(dir.y, dir.x) * eng::kRad2Deg - 90.0f});
        }
        strip(bandBack, back);
        strip(bandFront, back);
    }

private:
    static void strip(const eng::Ref<eng::Transform>& band, eng::Vec2 end) {
        if (!band) return;
        eng::Vec2 d = end - band->localPosition().xy();
        float len = std::max(d.length(), 0.02f);
        band->setLocalEulerAngles({0, 0, std::atan2(d.y, d.x) * eng::kRad2Deg});
        eng::Vec3 s = band->localScale();
        band->setLocalScale({len, s.y, 1});
    }
};

/// The ball's streak: points along the flight, longer and stronger the faster the ball goes.
class BallTrail : public eng::Behaviour {
public:
    void update() override {
        eng::Transform* ball = transform().parent();
        auto* rb = ball ? ball->gameObject().getComponent<eng::Rigidbody2D>() : nullptr;
        auto* sr = gameObject().getComponent<eng::SpriteRenderer>();
        if (!rb || !sr) return;
        eng::Vec2 v = rb->velocity();
        float speed = v.length();
        float k = eng::clampf(speed / 14.0f, 0.0f, 1.0f);
        sr->color.a = std::uint8_t(220.0f * eng::clampf((speed - 1.0f) / 5.0f, 0.0f, 1.0f));
        if (speed < 1e-3f) return;
        eng::Vec3 s = ball->lossyScale();
        float sx = std::fabs(s.x) > 1e-6f ? std::fabs(s.x) : 1.0f;
        float sy = std::fabs(s.y) > 1e-6f ? std::fabs(s.y) : 1.0f;
        transform().setLocalScale({(0.35f + 0.85f * k) / sx, (0.75f + 0.25f * k) / sy, 1});
        transform().setRotationZ(std::atan2(v.y, v.x) * eng::kRad2Deg);
    }
};

eng::GameObject& spriteObject(const std::string& name, eng::Transform& parent, const char* sprite, int order,
                              eng::Vec2 local) {
    eng::GameObject& o = eng::createObject(name, &parent);
    o.transform().setLocalPosition({local.x, local.y, 0});
    o.addComponent<eng::SpriteRenderer>(art(sprite), order);
    return o;
}

// ---------------------------------------------------------------------------------------------
// The sling's animation clips

eng::AnimTrack track(eng::AnimProperty p, std::vector<eng::Keyframe> keys) {
    return eng::AnimTrack{"armHolder", p, std::move(keys)};
}

/// Layer 1's pose: the pocket pulled back to full stretch.
eng::AnimClip stretchClip() {
    eng::Vec2 full = kPocketRest + kFullStretch;
    eng::AnimClip c;
    c.length = 1.0f;
    c.tracks = {track(eng::AnimProperty::PositionX, {{0, full.x}}), track(eng::AnimProperty::PositionY, {{0, full.y}})};
    return c;
}

/// The snap back: from full stretch to rest by 80 % of the clip (so a start at 1 - s - 0.2
/// begins near stretch s), then a small overshoot that settles.
eng::AnimClip releaseClip() {
    const float L = kReleaseSeconds;
    auto at = [&](float u, float stretch) -> std::pair<eng::Keyframe, eng::Keyframe> {
        eng::Vec2 p = kPocketRest + kFullStretch * stretch;
        return {eng::Keyframe{u * L, p.x}, eng::Keyframe{u * L, p.y}};
    };
    const std::pair<float, float> keys[] = {{0.0f, 1.0f}, {0.8f, 0.0f}, {0.86f, -0.14f}, {0.93f, 0.05f}, {1.0f, 0.0f}};
    std::vector<eng::Keyframe> xs, ys;
    for (auto [u, s] : keys) {
        auto [kx, ky] = at(u, s);
        xs.push_back(kx);
        ys.push_back(ky);
    }
    eng::AnimClip c;
    c.length = L;
    c.tracks = {track(eng::AnimProperty::PositionX, xs), track(eng::AnimProperty::PositionY, ys)};
    return c;
}

/// The preview's dots (a top-level object, never mirrored with the sling), hidden, each with a
/// soft halo; listed in `traj`.
eng::GameObject& previewDots(TrajectoryScript& traj) {
    eng::GameObject& dots = eng::createObject("TrajectoryDots");
    for (int i = 0; i < kPreviewDots; ++i) {
        eng::GameObject& dot = eng::createObject("Dot" + eng::formatInt(i), &dots.transform());
        float u = float(i) / float(kPreviewDots - 1);
        float size = 1.9f - 0.9f * u;
        dot.transform().setLocalScale({size, size, 1});
        auto& sr = dot.addComponent<eng::SpriteRenderer>(art("dot"), kOrderDots);
        sr.color = {255, 255, 255, std::uint8_t(245 - 115 * u)};
        // A soft dark halo keeps the dots readable over clouds and bright sky.
        eng::GameObject& halo = eng::createObject("Halo", &dot.transform());
        halo.transform().setLocalScale({1.45f, 1.45f, 1});
        halo.addComponent<eng::SpriteRenderer>(art("dot"), kOrderDots - 1).color = {40, 30, 20, std::uint8_t(70 - 30 * u)};
        dot.setActive(false);
        traj.trajectoryPoints.push_back(&dot);
    }
    return dots;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The ball and the slingshot

eng::GameObject& buildBall() {
    eng::GameObject& ball = eng::createObject("Ball");
    ball.setActive(false);
    ball.setTag("ball");
    auto& rb = ball.addComponent<eng::Rigidbody2D>();
    rb.setMass(kBallMass);
    rb.setLinearDrag(0);
    rb.setAngularDrag(kBallSpinDrag);
    rb.setGravityScale(0);
    rb.setBullet(true);
    // Sizes in the template's units: the flying ball is scaled by BowControl::kFlightScale.
    const float unit = 1.0f / BowControl::kFlightScale;
    ball.addComponent<eng::CircleCollider2D>().setRadius(kBallRadius * unit);
    auto& sense = ball.addComponent<eng::CircleCollider2D>();
    sense.setRadius((kBallRadius + kBallTriggerMargin) * unit);
    sense.setTrigger(true);
    auto& arrow = ball.addComponent<ArrowScript>();

    eng::GameObject& picture = eng::createObject("BallPicture", &ball.transform());
    auto& sr = picture.addComponent<eng::SpriteRenderer>(art("ball"), kOrderBallInSling);
    sr.size = {2 * kBallRadius, 2 * kBallRadius};
    picture.transform().setLocalScale({unit, unit, 1});

    eng::GameObject& trail = eng::createObject("TrailEff", &ball.transform());
    trail.addComponent<eng::SpriteRenderer>(art("trail"), 0);
    trail.addComponent<BallTrail>();
    trail.setActive(false);
    arrow.TrailEff = &trail;
    return ball;
}

SlingshotParts buildSlingshot(eng::GameObject& slingShot) {
    SlingshotParts parts;
    eng::Transform* graphicT = slingShot.transform().child(0);
    if (!graphicT) {
        eng::log("Slingshot: the slingshot has no sling graphic (first child); building one");
        graphicT = &eng::createObject("Sling", &slingShot.transform()).transform();
    }
    eng::Transform& graphic = *graphicT;

    // The pocket, which the animator moves, with the ball's hook and the preview's start.
    eng::GameObject& holder = eng::createObject("armHolder", &graphic);
    holder.transform().setLocalPosition({kPocketRest.x, kPocketRest.y, 0});
    eng::GameObject& pouch = spriteObject("Pocket", holder.transform(), "sling_pocket", kOrderPocket, {0, 0});
    eng::GameObject& finger = eng::createObject("finger", &holder.transform());
    finger.transform().setLocalScale({kFingerScale, kFingerScale, 1});
    finger.transform().setLocalPosition(
        {-BowControl::kBallInSling.x * kFingerScale, -BowControl::kBallInSling.y * kFingerScale, 0});

    // Rubber strips from the fork tips to the pouch: behind the ball and in front of it.
    auto& rig = graphic.gameObject().addComponent<SlingRig>();
    rig.holder = &holder.transform();
    rig.pouch = &pouch.transform();
    for (int front = 0; front < 2; ++front) {
        eng::GameObject& band = spriteObject(front ? "BandFront" : "BandBack", graphic, "sling_band",
                                             front ? kOrderBandFront : kOrderBandBack, front ? kTipFront : kTipBack);
        band.transform().setLocalScale({1, front ? 1.0f : 0.85f, 1});
        (front ? rig.bandFront : rig.bandBack) = &band.transform();
    }
    rig.fit();

    auto& anim = graphic.gameObject().addComponent<eng::Animator>();
    anim.addState("SlingShotStretch", stretchClip());
    anim.addState("SlingShotRelease", releaseClip());
    anim.play("SlingShotStretch", 1, 0);
    anim.setLayerWeight(1, 0);

    // The bow and its input first: behaviours update in the order they were added, so the
    // preview reads this frame's pull and pocket rather than the last frame's.
    auto& bow = slingShot.addComponent<BowControl>();
    bow.SlingAnimator = &anim;
    bow.armHolder = &holder.transform();
    bow.finger = &finger.transform();
    bow.arrowTemplate = []() -> eng::GameObject& { return buildBall(); };

    auto& player = slingShot.addComponent<PlayerControl>();
    player.bow = &bow;
    slingShot.addComponent<GamepadAim>().bow = &bow;

    // The preview: 0.55 world units below the ball in the sling, wherever the pocket is.
    eng::GameObject& preview = eng::createObject("Trajectory", &finger.transform());
    float fingerScaleY = std::fabs(finger.transform().lossyScale().y);
    if (fingerScaleY < 1e-6f) fingerScaleY = 1;
    preview.transform().setLocalPosition(
        {BowControl::kBallInSling.x, BowControl::kBallInSling.y - TrajectoryScript::kLift / fingerScaleY, 0});
    auto& traj = preview.addComponent<TrajectoryScript>();
    eng::GameObject& dots = previewDots(traj);
    player.ActivateOrDeactivateTutorailDots = &dots;

    parts.bow = &bow;
    parts.player = &player;
    parts.trajectory = &traj;
    parts.animator = &anim;
    parts.armHolder = &holder.transform();
    parts.finger = &finger.transform();
    parts.dots = &dots;
    return parts;
}

}  // namespace game
