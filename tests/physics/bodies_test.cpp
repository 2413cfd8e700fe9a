// Rigid body settings, impulses, velocity at a point, materials, gravity, taps, world lifetime.

#include <cmath>

#include "PhysicsFixture.h"
#include "engine/Camera.h"
#include "engine/Input.h"

using namespace phys_test;
using Strings = std::vector<std::string>;

namespace {

// A new world with a floor, and a ball of radius 0.2 two units above it.
struct BallOverFloor {
    // These references point into the engine the fixture owns, so they dangle once
    // freshBallOverFloor is called again.
    GameObject& ball;
    Rigidbody2D& rb;
    CircleCollider2D& col;
};
BallOverFloor freshBallOverFloor(PhysicsTest& t) {
    // The old engine is destroyed before the new one is built. Assigning the new one directly
    // would construct it while the old world still existed.
    t.engine = nullptr;
    t.engine = std::make_unique<Engine>(EngineConfig{1920, 1080, 7});
    // The floor has no rigid body. It is 1 high and centred at -0.5, so its top is y = 0 and a
    // resting ball has its centre at 0.2.
    t.box(t.object("floor", {0, -0.5f}), {10, 1});
    GameObject& ball = t.object("ball", {0, 2});
    Rigidbody2D& rb = t.body(ball, BodyType::Dynamic);
    return {ball, rb, t.circle(ball, 0.2f)};
}

TEST_F(PhysicsTest, ImpulseChangesVelocityByImpulseOverMass) {
    GameObject& ball = object("ball", {0, 0});
    auto& rb = body(ball, BodyType::Dynamic, 0);
    rb.setMass(1.5f);
    circle(ball, 0.2f);
    // The velocity changes at once, without a step: 6 / 1.5 = 4 and 3 / 1.5 = 2.
    rb.addImpulse({6, 3});
    EXPECT_NEAR(rb.velocity().x, 4.0f, 1e-5f);
    EXPECT_NEAR(rb.velocity().y, 2.0f, 1e-5f);
    steps(50);  // one second, no gravity, no drag
    EXPECT_NEAR(ball.transform().position().x, 4.0f, 1e-3f);
    EXPECT_NEAR(ball.transform().position().y, 2.0f, 1e-3f);
}

TEST_F(PhysicsTest, SettingsMadeBeforeTheObjectIsAwakeApply) {
    // Templates set everything while their hierarchy is still inactive.
    GameObject& ball = object("ball", {1, 2});
    ball.setActive(false);
    auto& rb = ball.addComponent<Rigidbody2D>();
    rb.setMass(2.0f);
    rb.setGravityScale(0.0f);
    rb.setVelocity({1, 0});
    rb.addImpulse({2, 0});  // +1 unit/s at mass 2
    circle(ball, 0.2f);
    // An inactive object has no body in the world yet, so the component itself has to hold the
    // settings and the impulse until activation.
    EXPECT_EQ(physics().bodyCount(), 0);
    ball.setActive(true);
    EXPECT_EQ(physics().bodyCount(), 1);
    EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-5f);
    steps(50);
    // Starting at x = 1 and moving at 2 units per second for one second ends at 3.
    EXPECT_NEAR(ball.transform().position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(ball.transform().position().y, 2.0f, 1e-4f);
}

TEST_F(PhysicsTest, PointVelocityAddsTheSpin) {
    GameObject& wheel = object("wheel", {1, 1});
    auto& rb = body(wheel, BodyType::Dynamic, 0);
    circle(wheel, 0.5f);
    rb.setVelocity({2, 0});
    rb.setAngularVelocity(90);  // degrees per second, counter-clockwise
    struct Row {
        Vec2 point;
        Vec2 expected;
    };
    float w = 90 * kDeg2Rad;
    // The spin adds w times the offset from the centre, turned a quarter counter-clockwise. w is
    // about 1.571, so one unit above the centre x is 2 - 1.571 = 0.429, and one unit to the right
    // y is 1.571.
    for (Row r : {Row{{1, 1}, {2, 0}}, Row{{1, 2}, {2 - w, 0}}, Row{{2, 1}, {2, w}}, Row{{1, 0}, {2 + w, 0}}}) {
        Vec2 v = rb.pointVelocity(r.point);
        EXPECT_NEAR(v.x, r.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, r.expected.y, 1e-4f);
    }
    EXPECT_NEAR(rb.worldCenterOfMass().x, 1.0f, 1e-5f);
    EXPECT_NEAR(rb.angularVelocity(), 90.0f, 1e-3f);
}

TEST_F(PhysicsTest, MassIsTheBodysOwnWhateverTheShapes) {
    GameObject& big = object("big", {0, 0});
    auto& rb = body(big, BodyType::Dynamic, 0);
    box(big, {3, 3});
    box(big, {1, 1}, true).setOffset({5, 0});  // a trigger adds no mass and does not move the centre
    rb.setMass(1.5f);
    rb.addImpulse({3, 0});
    // 3 / 1.5 = 2, so the mass that was set counts and not the area of the 3 by 3 box.
    EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-5f);
    EXPECT_NEAR(rb.worldCenterOfMass().x, 0.0f, 1e-5f);
    rb.setMass(-1);  // refused, logged, replaced by 1
    EXPECT_FLOAT_EQ(rb.mass(), 1.0f);
}

// Bounce height off a static floor decides which material won.
TEST_F(PhysicsTest, ColliderMaterialThenBodyMaterialThenDefault) {
    // The second value is the bounciness. Falling 1.8 units and rebounding with 0.9 of the speed
    // lifts the ball 0.81 * 1.8 = 1.46, to a centre near 1.66; with 0 it stays near 0.2. The
    // limits of 1.0 and 0.3 below separate the two.
    auto bouncy = std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.4f, 0.9f});
    auto dead = std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.4f, 0.0f});
    struct Case {
        const char* name;
        std::shared_ptr<PhysicsMaterial> collider, bodyMat;
        bool bounces;
    };
    // The first two rows give collider and body opposite materials, so the outcome shows which one
    // was used.
    for (const Case& c : {Case{"collider's own", bouncy, dead, true}, Case{"collider's over body's", dead, bouncy, false},
                          Case{"body's", nullptr, bouncy, true}, Case{"default", nullptr, nullptr, false}}) {
        SCOPED_TRACE(c.name);
        auto [ball, rb, col] = freshBallOverFloor(*this);
        col.sharedMaterial = c.collider;
        rb.sharedMaterial = c.bodyMat;
        float peak = -1;
        bool landed = false;
        // 150 steps are three seconds, and the first fall takes only about 0.6, which leaves ample
        // time for the rebound.
        for (int i = 0; i < 150; ++i) {
            steps(1);
            float y = ball.transform().position().y;
            // Upward speed marks the first rebound. Heights count only from then on, or the
            // starting height of 2 would pass as a bounce. A ball that never rebounds leaves peak
            // at -1, which meets the no-bounce limit.
            if (rb.velocity().y > 0.5f) landed = true;
            if (landed) peak = std::max(peak, y);
        }
        if (c.bounces) EXPECT_GT(peak, 1.0f);
        else EXPECT_LT(peak, 0.3f);
    }
}

TEST_F(PhysicsTest, MaterialAssignedAtRunTimeIsPickedUp) {
    GameObject& floor = object("floor", {0, -0.5f});
    box(floor, {10, 1});
    GameObject& ball = object("ball", {0, 2});
    auto& rb = body(ball, BodyType::Dynamic);
    circle(ball, 0.2f);
    // One step lets the world run with no material set, so the assignment below really is a change
    // at run time.
    steps(1);
    rb.sharedMaterial = std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.4f, 0.9f});
    float peak = -1;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        // Only a rising ball is measured, so without a bounce peak stays at -1 and the test fails.
        if (rb.velocity().y > 0.5f) peak = std::max(peak, ball.transform().position().y);
    }
    EXPECT_GT(peak, 1.0f);
}

// A material that changes after the ball has stepped (assigned to the collider, or a field of
// the material in use changed, also while the body is disabled) is what the next bounce uses.
TEST_F(PhysicsTest, MaterialChangedAtRunTimeIsPickedUp) {
    enum class Change { AssignCollider, FieldOfMaterialInUse, FieldWhileDisabled };
    for (Change change : {Change::AssignCollider, Change::FieldOfMaterialInUse, Change::FieldWhileDisabled}) {
        SCOPED_TRACE(int(change));
        auto [ball, rb, col] = freshBallOverFloor(*this);
        auto inUse = std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.4f, 0.0f});
        // The two field cases start with the dead material in use; the assigning case starts with
        // none on the collider.
        if (change == Change::FieldOfMaterialInUse || change == Change::FieldWhileDisabled) col.sharedMaterial = inUse;
        steps(1);
        auto bouncy = std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.4f, 0.9f});
        switch (change) {
            case Change::AssignCollider: col.sharedMaterial = bouncy; break;
            case Change::FieldOfMaterialInUse: inUse->bounciness = 0.9f; break;
            case Change::FieldWhileDisabled:
                // The steps on both sides of the change make the world run while the body is
                // disabled, so the new bounciness has to be noticed when the body is enabled
                // again.
                rb.setEnabled(false);
                steps(1);
                inUse->bounciness = 0.9f;
                steps(1);
                rb.setEnabled(true);
                break;
        }
        float peak = -1;
        for (int i = 0; i < 150; ++i) {
            steps(1);
            if (rb.velocity().y > 0.5f) peak = std::max(peak, ball.transform().position().y);
        }
        EXPECT_GT(peak, 1.0f);
    }
}

TEST_F(PhysicsTest, GravityAndGravityScale) {
    EXPECT_EQ(physics().gravity(), (Vec2{0, -9.81f}));
    GameObject& a = object("a", {0, 0});
    body(a, BodyType::Dynamic);
    circle(a, 0.1f);
    GameObject& b = object("b", {2, 0});
    body(b, BodyType::Dynamic, 0.5f);
    circle(b, 0.1f);
    GameObject& k = object("k", {4, 0});
    body(k, BodyType::Kinematic);
    circle(k, 0.1f);
    steps(50);
    // Free fall for one second covers 4.905 units. The tolerance leaves room for stepping: adding
    // gravity before each of 50 moves gives about 5.00. At half gravity scale both the distance
    // and that error halve.
    EXPECT_NEAR(a.transform().position().y, -0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(b.transform().position().y, -0.25f * 9.81f, 0.1f);
    EXPECT_FLOAT_EQ(k.transform().position().y, 0.0f);
    physics().setGravity({0, 5});
    EXPECT_EQ(physics().gravity(), (Vec2{0, 5}));
    physics().setGravity({NAN, 0});  // refused
    // The refused vector leaves the last good value in place; it does not restore the default.
    EXPECT_EQ(physics().gravity(), (Vec2{0, 5}));
}

TEST_F(PhysicsTest, KinematicBodiesMoveByVelocityAndIgnoreGravity) {
    GameObject& lift = object("lift", {0, 0});
    auto& rb = body(lift, BodyType::Kinematic);
    box(lift, {2, 0.2f});
    rb.setVelocity({0, 1});
    steps(50);
    EXPECT_NEAR(lift.transform().position().y, 1.0f, 1e-3f);
    // Clearing the kinematic flag makes the body dynamic, not static.
    rb.setKinematic(false);
    EXPECT_EQ(rb.bodyType(), BodyType::Dynamic);
}

TEST_F(PhysicsTest, TapCallsOnTapOnceOnTheObjectUnderThePointer) {
    GameObject& crate = object("crate", {1, 1});
    box(crate, {1, 1});
    circle(crate, 0.3f);  // two colliders under the point: still one tap
    record(crate);
    GameObject& other = object("other", {-3, 0});
    box(other, {1, 1});
    record(other);
    // This object covers the same point as the crate but is inactive, so a tap reaching it would
    // add "hidden>tap" to the list.
    GameObject& hidden = object("hidden", {1, 1});
    box(hidden, {1, 1});
    record(hidden);
    hidden.setActive(false);
    // Going through the camera keeps the test independent of how world units map to pixels.
    Vec2 px = mainCamera().worldToScreenPoint({1, 1, 0}).xy();
    input().pointerDown(px);
    steps(1);
    EXPECT_EQ(events, Strings{"crate>tap"});
    steps(3);  // held: no more taps
    input().pointerUp(px);
    steps(1);
    EXPECT_EQ(events, Strings{"crate>tap"});
    input().pointerDown(mainCamera().worldToScreenPoint({0, 3, 0}).xy());  // over nothing
    steps(2);
    // events is never cleared, so each comparison covers everything recorded since the start of
    // the test.
    EXPECT_EQ(events, Strings{"crate>tap"});
}

TEST(PhysicsLifetime, EachEngineGetsAFreshWorld) {
    setLogEcho(false);
    for (int round = 0; round < 3; ++round) {
        Engine engine({1920, 1080, 1});
        EXPECT_EQ(physics().bodyCount(), 0);
        EXPECT_EQ(physics().stepCount(), 0u);
        EXPECT_EQ(physics().gravity(), (Vec2{0, -9.81f}));
        // Each round leaves changed gravity, a body and a step behind. The engine dies at the end
        // of the round, and the next round's opening checks would show anything that survived it.
        physics().setGravity({0, -1});
        GameObject& o = createObject("o");
        o.addComponent<Rigidbody2D>();
        o.addComponent<CircleCollider2D>();
        engine.tick(0.02f);
        EXPECT_EQ(physics().bodyCount(), 1);
        EXPECT_EQ(physics().stepCount(), 1u);
    }
}

}  // namespace
