// Fast balls never pass through thin platforms or bottle-sized bodies.

#include <cmath>

#include "PhysicsFixture.h"

using namespace phys_test;

namespace {

enum class Target { StaticPlatform, KinematicPlatform, MovingKinematicPlatform, Bottle, Plank };

const char* nameOf(Target t) {
    switch (t) {
        case Target::StaticPlatform: return "static platform";
        case Target::KinematicPlatform: return "kinematic platform";
        case Target::MovingKinematicPlatform: return "kinematic platform moving at the ball";
        case Target::Bottle: return "dynamic bottle";
        case Target::Plank: return "dynamic plank";
    }
    return "";
}

struct Shot {
    Target target;
    float speed;
    float angleDeg;  // from the target's thin axis
    float phase;     // extra run-up, so the steps sample the approach at different places
    bool bullet;
};

struct Outcome {
    bool passedThrough = false;
    bool touched = false;
};

constexpr float kBall = 0.2f;

// Launches the ball at the target's centre and watches the ball's centre in the target's frame:
// crossing the thin axis while within the target's length means it went through.
Outcome shoot(const Shot& s) {
    Engine engine({1920, 1080, 3});
    physics().setGravity({0, 0});
    bool platform = s.target == Target::StaticPlatform || s.target == Target::KinematicPlatform ||
                    s.target == Target::MovingKinematicPlatform;
    // Platforms lie along x (thin in y); bottles and planks stand along y (thin in x).
    Vec2 size = platform ? Vec2{6.0f, 0.1f} : s.target == Target::Bottle ? Vec2{0.3f, 0.9f} : Vec2{0.1f, 0.9f};
    GameObject& target = createObject("target");
    if (s.target != Target::StaticPlatform) {
        auto& rb = target.addComponent<Rigidbody2D>();
        if (platform) {
            rb.setBodyType(BodyType::Kinematic);
            if (s.target == Target::MovingKinematicPlatform) rb.setVelocity({0, -3});
        } else {
            rb.setMass(0.5f);
            rb.setGravityScale(0);
        }
    }
    target.addComponent<BoxCollider2D>().setSize(size);

    float a = s.angleDeg * kDeg2Rad;
    Vec2 dir = platform ? Vec2{std::sin(a), std::cos(a)} : Vec2{std::cos(a), std::sin(a)};
    Vec2 start = dir * -(1.5f + s.phase);
    GameObject& ball = createObject("ball");
    ball.transform().setPosition({start.x, start.y, 0});
    auto& rb = ball.addComponent<Rigidbody2D>();
    rb.setMass(1.5f);
    rb.setBullet(s.bullet);
    rb.setVelocity(dir * s.speed);
    auto& col = ball.addComponent<CircleCollider2D>();
    col.setRadius(kBall);
    col.sharedMaterial = std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.4f, 0.5f});

    auto local = [&] { return target.transform().inverseTransformPoint(ball.transform().position()).xy(); };
    auto thin = [&](Vec2 p) { return platform ? p.y : p.x; };
    auto along = [&](Vec2 p) { return platform ? p.x : p.y; };
    float halfLength = (platform ? size.x : size.y) * 0.5f;
    Vec2 half = size * 0.5f;
    // How deep the ball sits in the box (negative: apart).
    auto penetration = [&](Vec2 p) {
        float dx = std::fabs(p.x) - half.x, dy = std::fabs(p.y) - half.y;
        if (dx <= 0 && dy <= 0) return kBall + std::min(-dx, -dy);
        return kBall - Vec2{std::max(dx, 0.0f), std::max(dy, 0.0f)}.length();
    };
    Vec2 v0 = rb.velocity();
    Vec2 before = local();
    Outcome out;
    for (int i = 0; i < 120; ++i) {
        engine.tick(Time::fixedDeltaTime);
        Vec2 p = local();
        // Crossing to the far side before anything touched the ball: it went straight through.
        if (!out.touched && thin(before) * thin(p) < 0 && std::fabs(along(p)) < halfLength + kBall) out.passedThrough = true;
        // Sinking deep into the body is the same fault caught half-way.
        if (penetration(p) > 0.1f) out.passedThrough = true;
        if ((rb.velocity() - v0).length() > 0.5f) out.touched = true;
        before = p;
    }
    return out;
}

TEST(Tunnelling, BulletBallNeverPassesThroughThinOrBottleSizedBodies) {
    int shots = 0;
    for (Target t : {Target::StaticPlatform, Target::KinematicPlatform, Target::MovingKinematicPlatform,
                     Target::Bottle, Target::Plank})
        for (float speed : {5.0f, 10.0f, 20.0f, 30.0f})
            for (float angle : {0.0f, 15.0f, 30.0f, 45.0f, 60.0f})
                for (float phase : {0.0f, 0.07f, 0.19f, 0.33f}) {
                    Outcome o = shoot({t, speed, angle, phase, true});
                    EXPECT_FALSE(o.passedThrough) << nameOf(t) << " speed " << speed << " angle " << angle << " phase " << phase;
                    EXPECT_TRUE(o.touched) << nameOf(t) << " speed " << speed << " angle " << angle << " phase " << phase;
                    ++shots;
                }
    EXPECT_EQ(shots, 5 * 4 * 5 * 4);
}

// The watch above does see tunnelling: a ball that is not a bullet goes through a thin
// dynamic plank at top speed (Box2D sweeps dynamic pairs only for bullets).
TEST(Tunnelling, WithoutTheBulletFlagAFastBallGoesThroughAThinDynamicBody) {
    int through = 0;
    for (float phase : {0.0f, 0.07f, 0.19f, 0.33f, 0.41f, 0.52f})
        if (shoot({Target::Plank, 30.0f, 0.0f, phase, false}).passedThrough) ++through;
    EXPECT_GT(through, 0);
}

}  // namespace
