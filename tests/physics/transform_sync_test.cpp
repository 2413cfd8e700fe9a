// Bodies and shapes follow transforms moved by code; dynamic bodies write their pose back.

#include <cmath>

#include "PhysicsFixture.h"

using namespace phys_test;
using Strings = std::vector<std::string>;

namespace {

// A box resting on a kinematic platform that code moves up and down through a transform, for
// 10 s of game time: riding as the platform's child (how bottles ride) and standing free on it;
// moving the platform itself or the parent it sits under.
TEST_F(PhysicsTest, BoxRidesAPlatformMovedByCode) {
    struct Case {
        const char* name;
        bool boxIsChild;
        bool moveParent;
    };
    for (Case c : {Case{"child, platform moved", true, false}, Case{"child, parent moved", true, true},
                   Case{"free, platform moved", false, false}, Case{"free, parent moved", false, true}}) {
        SCOPED_TRACE(c.name);
        engine = nullptr;
        engine = std::make_unique<Engine>(EngineConfig{1920, 1080, 7});
        GameObject& rig = object("rig", {0, 0});
        GameObject& platform = object("platform", {0, 0}, &rig.transform());
        body(platform, BodyType::Kinematic);
        box(platform, {4, 0.2f});
        GameObject& crate = c.boxIsChild ? object("crate", {0.5f, 0.36f}, &platform.transform()) : object("crate", {0.5f, 0.36f});
        body(crate, BodyType::Dynamic).setMass(0.5f);
        box(crate, {0.5f, 0.5f});
        Transform& mover = c.moveParent ? rig.transform() : platform.transform();
        float worst = 0;
        for (int frame = 1; frame <= 600; ++frame) {
            float t = float(frame) / 60.0f;
            float y = 0.5f * std::sin(t * 3.14159265f);  // 2 s period, up to 1.57 units/s
            if (c.moveParent) mover.setPosition({0, y, 0});
            else mover.setLocalPosition({0, y, 0});
            engine->tick(1.0f / 60.0f);
            Vec2 onPlatform = platform.transform().inverseTransformPoint(crate.transform().position()).xy();
            ASSERT_LT(std::fabs(onPlatform.x - 0.5f), 0.3f) << "frame " << frame;
            if (frame > 30) worst = std::max(worst, std::fabs(onPlatform.y - 0.35f));
        }
        EXPECT_LT(worst, 0.12f) << "the crate stays on the platform's top";
    }
}

// How bottles ride moving platforms: on touching the platform's trigger the bottle becomes the
// platform's child inside the callback; then the platform slides sideways, moved by code.
class AttachOnTouch : public Component {
public:
    void onTriggerEnter(Collider2D& other) override {
        if (other.gameObject().compareTag("platform")) transform().setParent(&other.transform());
    }
};

TEST_F(PhysicsTest, BottleThatBecomesThePlatformsChildInACallbackRidesItSideways) {
    GameObject& platform = object("platform", {0, 0});
    platform.setTag("platform");
    body(platform, BodyType::Kinematic);
    box(platform, {3, 0.2f});
    box(platform, {3.02f, 0.24f}, true);
    GameObject& bottle = object("bottle", {0.4f, 1.0f});
    body(bottle, BodyType::Dynamic).setMass(0.4f);
    box(bottle, {0.3f, 0.6f});
    bottle.addComponent<AttachOnTouch>();
    steps(60);
    ASSERT_EQ(bottle.transform().parent(), &platform.transform());
    float startX = bottle.transform().localPosition().x;
    for (int frame = 1; frame <= 300; ++frame) {
        platform.transform().setPosition({2.0f * std::sin(float(frame) / 60.0f * 2.0f), 0, 0});
        engine->tick(1.0f / 60.0f);
    }
    Vec3 local = bottle.transform().localPosition();
    EXPECT_NEAR(local.x, startX, 0.05f);
    EXPECT_NEAR(local.y, 0.4f, 0.05f);
    EXPECT_NEAR(bottle.transform().rotationZ(), 0.0f, 2.0f) << "still standing";
}

// A collider under a parent with scale (−1, 1) sits mirrored, whichever body it lives on.
TEST_F(PhysicsTest, MirroredParentMirrorsColliders) {
    struct Case {
        const char* name;
        int kind;  // 0 lone polygon, 1 polygon on a dynamic body, 2 box with offset, 3 circle with offset
    };
    for (Case c : {Case{"lone polygon", 0}, Case{"polygon on a body", 1}, Case{"box with offset", 2},
                   Case{"circle with offset", 3}}) {
        SCOPED_TRACE(c.name);
        engine = nullptr;
        engine = std::make_unique<Engine>(EngineConfig{1920, 1080, 7});
        GameObject& level = object("level", {0, 0});
        level.transform().setLocalScale({-1, 1, 1});
        GameObject& piece = object("piece", {2, 0}, &level.transform());
        if (c.kind == 1) body(piece, BodyType::Dynamic, 0);
        if (c.kind <= 1) {
            // A right triangle pointing to local +x.
            piece.addComponent<PolygonCollider2D>().setPoints({{0, 0}, {1, 0}, {0, 1}});
        } else if (c.kind == 2) {
            box(piece, {0.5f, 0.5f}).setOffset({0.75f, 0.25f});
        } else {
            circle(piece, 0.25f).setOffset({0.75f, 0.25f});
        }
        // Mirrored, local +x points to world −x: the shape lies left of x = −2.
        EXPECT_EQ(hitsAt({-2.7f, 0.2f}), Strings{"piece"});
        EXPECT_TRUE(hitsAt({2.7f, 0.2f}).empty());
        EXPECT_TRUE(hitsAt({-1.3f, 0.2f}).empty());
        if (c.kind <= 1) {
            EXPECT_EQ(hitsAt({-2.1f, 0.8f}), Strings{"piece"}) << "the right angle stays at the origin";
            EXPECT_TRUE(hitsAt({-2.9f, 0.8f}).empty());
        }
        // The mirrored body still falls and collides normally.
        steps(10);
        EXPECT_EQ(hitsAt({-2.7f, 0.2f}), Strings{"piece"});
    }
}

TEST_F(PhysicsTest, ScaleChangesRebuildShapesAndZeroScaleGivesNoShape) {
    GameObject& parent = object("parent", {0, 0});
    GameObject& piece = object("piece", {1, 0}, &parent.transform());
    body(piece, BodyType::Dynamic, 0);
    box(piece, {1, 1});
    EXPECT_EQ(hitsAt({1.4f, 0}), Strings{"piece"});
    EXPECT_TRUE(hitsAt({1.8f, 0}).empty());
    parent.transform().setLocalScale({2, 2, 1});  // the piece moves to x = 2 and doubles
    EXPECT_EQ(hitsAt({2.9f, 0}), Strings{"piece"});
    EXPECT_TRUE(hitsAt({0.8f, 0}).empty());
    for (Vec3 s : {Vec3{0, 0, 1}, Vec3{0, 1, 1}, Vec3{1, 0, 1}}) {
        parent.transform().setLocalScale(s);
        steps(3);
        EXPECT_TRUE(hitsAt({0, 0}).empty());
        Vec3 p = piece.transform().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    parent.transform().setLocalScale({1, 1, 1});
    steps(1);
    EXPECT_EQ(hitsAt({1.4f, 0}), Strings{"piece"});
}

TEST_F(PhysicsTest, MovingATransformTeleportsItsBodyAndDynamicBodiesWriteBack) {
    GameObject& parent = object("parent", {3, 1});
    parent.transform().setLocalEulerAngles({0, 0, 90});
    GameObject& ball = object("ball", {0, 0}, &parent.transform());
    auto& rb = body(ball, BodyType::Dynamic);
    circle(ball, 0.2f);
    steps(25);  // half a second of free fall under a rotated parent
    Vec3 w = ball.transform().position();
    EXPECT_NEAR(w.x, 3.0f, 1e-4f);
    EXPECT_NEAR(w.y, 1.0f - 0.5f * 9.81f * 0.25f, 0.06f);
    EXPECT_NEAR(rb.position().x, w.x, 1e-4f);
    EXPECT_NEAR(rb.position().y, w.y, 1e-4f);
    // Code moves the ball: the body follows before the next step and keeps its velocity.
    Vec2 v = rb.velocity();
    ball.transform().setPosition({-4, 2, 0});
    steps(1);
    EXPECT_NEAR(rb.position().x, -4.0f, 1e-4f);
    EXPECT_NEAR(rb.position().y, 2.0f + (v.y - 9.81f * 0.02f) * 0.02f, 1e-3f);
    // Moving the parent moves the child's body with it.
    ball.transform().setPosition({0, 0, 0});
    rb.setVelocity({0, 0});
    rb.setGravityScale(0);
    steps(1);
    parent.transform().setPosition({parent.transform().position().x - 1, 1, 0});
    steps(1);
    EXPECT_NEAR(rb.position().x, ball.transform().position().x, 1e-4f);
    EXPECT_NEAR(rb.position().x, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, LoneCollidersAndInactiveObjects) {
    GameObject& wall = object("wall", {0, 0});
    box(wall, {1, 1});
    EXPECT_EQ(hitsAt({0.4f, 0}), Strings{"wall"});
    wall.transform().setPosition({5, 0, 0});  // a lone collider follows its object
    EXPECT_TRUE(hitsAt({0.4f, 0}).empty());
    EXPECT_EQ(hitsAt({5.4f, 0}), Strings{"wall"});
    wall.setActive(false);
    EXPECT_TRUE(hitsAt({5.4f, 0}).empty());
    wall.setActive(true);
    EXPECT_EQ(hitsAt({5.4f, 0}), Strings{"wall"});
    // A body added later takes the collider over from its static body.
    int before = physics().bodyCount();
    body(wall, BodyType::Dynamic, 0);
    EXPECT_EQ(physics().bodyCount(), before);
    EXPECT_NE(wall.getComponent<BoxCollider2D>()->attachedRigidbody(), nullptr);
    destroy(*wall.getComponent<Rigidbody2D>());
    steps(1);
    EXPECT_EQ(wall.getComponent<BoxCollider2D>()->attachedRigidbody(), nullptr);
    EXPECT_EQ(hitsAt({5.4f, 0}), Strings{"wall"});
    destroy(wall);
    steps(1);
    EXPECT_EQ(physics().bodyCount(), 0);
}

}  // namespace

namespace {

TEST_F(PhysicsTest, ReparentedColliderMovesToItsNewNearestBody) {
    GameObject& a = object("a", {0, 0});
    Rigidbody2D& ra = body(a, BodyType::Dynamic, 0);
    GameObject& b = object("b", {5, 0});
    Rigidbody2D& rbB = body(b, BodyType::Dynamic, 0);
    GameObject& holder = object("holder", {0, 0});
    GameObject& piece = object("piece", {1, 0}, &holder.transform());
    auto& col = box(piece, {0.5f, 0.5f});
    holder.transform().setParent(&a.transform());
    steps(1);
    EXPECT_EQ(col.attachedRigidbody(), &ra) << "an ancestor re-parented under a body";
    piece.transform().setParent(&b.transform());  // keeps its world place, (1, 0)
    steps(1);
    EXPECT_EQ(col.attachedRigidbody(), &rbB);
    EXPECT_EQ(hitsAt({1, 0}), Strings{"piece"});
    rbB.setVelocity({0, 1});
    steps(20);
    EXPECT_TRUE(hitsAt({1, 0}).empty()) << "moves with b";
    piece.transform().setParent(nullptr);
    rbB.setVelocity({0, 0});
    steps(1);
    EXPECT_EQ(col.attachedRigidbody(), nullptr);
    Vec3 p = piece.transform().position();
    rbB.setVelocity({0, 1});
    steps(20);
    EXPECT_EQ(hitsAt({p.x, p.y}), Strings{"piece"}) << "no longer moves with b";
}

}  // namespace

namespace {

// A crate that has gone to sleep on a shelf still follows code that moves it, whatever moves it:
// its own transform, an ancestor, a re-parenting, a write made in a trigger callback after the
// step's write-back, or a move while its body was disabled. Its shape follows a scaled child.
class MoveOnEnter : public Component {
public:
    Transform* target = nullptr;
    void onTriggerEnter(Collider2D&) override {
        if (target) target->setPosition({-3, 4, 0});
    }
};

TEST_F(PhysicsTest, SleepingBodyFollowsEveryKindOfMove) {
    enum class Move { Own, Grandparent, Reparent, InCallback, WhileDisabled, ScaleShapeChild };
    for (Move move : {Move::Own, Move::Grandparent, Move::Reparent, Move::InCallback, Move::WhileDisabled, Move::ScaleShapeChild}) {
        SCOPED_TRACE(int(move));
        engine = nullptr;
        engine = std::make_unique<Engine>(EngineConfig{1920, 1080, 7});
        GameObject& rig = object("rig", {0, 0});
        GameObject& holder = object("holder", {0, 0}, &rig.transform());
        GameObject& other = object("other", {10, 0});
        GameObject& shelf = object("shelf", {0, -0.1f});
        box(shelf, {4, 0.2f});
        GameObject& crate = object("crate", {0, 0.25f}, &holder.transform());
        auto& rb = body(crate, BodyType::Dynamic);
        box(crate, {0.5f, 0.5f});
        GameObject& lid = object("lid", {0, 0.5f}, &crate.transform());
        box(lid, {0.5f, 0.1f});
        steps(120);
        ASSERT_FALSE(rb.isAwake()) << "asleep before the move";
        switch (move) {
            case Move::Own: crate.transform().setPosition({-3, 4, 0}); break;
            case Move::Grandparent: rig.transform().setPosition({-3, 3.75f, 0}); break;
            case Move::Reparent:
                other.transform().setPosition({-3, 3.75f, 0});
                holder.transform().setParent(&other.transform(), false);
                break;
            case Move::InCallback: {
                GameObject& zone = object("zone", {0, 2});
                box(zone, {1, 1}, true);
                auto& m = zone.addComponent<MoveOnEnter>();
                m.target = &crate.transform();
                GameObject& pebble = object("pebble", {0, 3});
                body(pebble, BodyType::Dynamic, 0).setVelocity({0, -5});
                circle(pebble, 0.05f);
                for (int i = 0; i < 30 && crate.transform().position().y < 1; ++i) steps(1);
                ASSERT_NEAR(crate.transform().position().y, 4, 1e-4f) << "moved in the callback";
                break;
            }
            case Move::WhileDisabled:
                rb.setEnabled(false);
                steps(1);
                crate.transform().setPosition({-3, 4, 0});
                lid.transform().setLocalScale({2, 1, 1});
                steps(1);
                rb.setEnabled(true);
                break;
            case Move::ScaleShapeChild: lid.transform().setLocalScale({2, 1, 1}); break;
        }
        physics().syncTransforms();
        const Vec2 want = crate.transform().position().xy();
        EXPECT_GT(want.y, move == Move::ScaleShapeChild ? 0.2f : 3.9f) << "where the transform went";
        EXPECT_NEAR(rb.position().x, want.x, 1e-3f);
        EXPECT_NEAR(rb.position().y, want.y, 1e-3f);
        bool lidWide = move == Move::WhileDisabled || move == Move::ScaleShapeChild;
        EXPECT_EQ(hitsAt(want + Vec2{0.4f, 0.5f}), lidWide ? Strings{"lid"} : Strings{}) << "the lid's shape";
        EXPECT_EQ(hitsAt(want + Vec2{0, 0.5f}), Strings{"lid"});
        if (move != Move::ScaleShapeChild) {
            steps(1);
            EXPECT_LT(crate.transform().position().y, want.y) << "awake and falling";
        }
    }
}

// An object written and destroyed before the next step leaves nothing behind for physics to read.
TEST_F(PhysicsTest, ObjectsWrittenThenDestroyedBeforeTheStep) {
    GameObject& floor = object("floor", {0, -0.5f});
    box(floor, {10, 1});
    std::vector<GameObject*> crates;
    for (int i = 0; i < 20; ++i) {
        GameObject& c = object("crate", {float(i % 5) - 2, float(i / 5)});
        body(c, BodyType::Dynamic);
        box(c, {0.3f, 0.3f});
        crates.push_back(&c);
    }
    steps(5);
    for (std::size_t i = 0; i < crates.size(); ++i) {
        crates[i]->transform().setPosition({0, 8, 0});
        if (i % 2) destroy(*crates[i]);
    }
    steps(1);
    EXPECT_EQ(physics().bodyCount(), 1 + 10);
    for (std::size_t i = 0; i < crates.size(); i += 2) {  // piled on one spot, they push apart
        EXPECT_NEAR(crates[i]->transform().position().x, 0, 0.7f);
        EXPECT_NEAR(crates[i]->transform().position().y, 8, 0.1f);
    }
}

}  // namespace
