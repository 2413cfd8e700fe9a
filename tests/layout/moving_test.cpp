// Moving platforms (markers, direction, arrival, a long frame), circling obstacles and
// smashable objects.

#include <cmath>

#include "LayoutFixture.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "layout/CircularMovement.h"
#include "layout/Destructible.h"

namespace layouttest {
namespace {

using eng::Vec3;

// The objects one moving-platform test needs: the platform, its two end markers, and the reference
// that gives the markers their height and depth.
struct Mover {
    eng::GameObject* platform;
    eng::Transform *a, *b, *ref;
};

// Builds a platform driven by T, either the vertical or the horizontal class, with markers that
// start at their default position; the tests run a frame before reading them.
template <class T>
Mover makeMover(Vec3 at, Vec3 refAt, bool flag, bool different, float speed = 2, float offset = 1.5f) {
    Mover m;
    m.platform = &eng::createObject("Mover");
    // Kept inactive until every field is set, so the component does not become enabled with half
    // its settings.
    m.platform->setActive(false);
    m.platform->setTag("platform");
    m.platform->transform().setPosition(at);
    m.a = &eng::createObject("targetA").transform();
    m.b = &eng::createObject("targetB").transform();
    m.ref = &eng::createObject("RefObjPos").transform();
    m.ref->setPosition(refAt);
    auto& s = m.platform->template addComponent<T>();
    s.setTargets(m.a, m.b);
    s.RefObjPos = m.ref;
    s._movingPlatform = flag;
    s.DifferentMovement = different;
    s.speed = speed;
    // Only a class that has an Offset member receives the value; for others the argument is
    // ignored and the line compiles to nothing.
    if constexpr (requires { s.Offset; }) s.Offset = offset;
    m.platform->setActive(true);
    return m;
}

// Markers take X from the platform and Y and Z from the reference. With the flag they lie 2.5 away
// and DifferentMovement picks which is on top; without it they lie 3 away and targetB is always
// the lower one. For the first case, reference Y 1 gives targetA -1.5 and targetB 3.5, so the
// platform at 0.5 rises.
TEST_F(LayoutFixture, VerticalMarkersAndFirstDirection) {
    struct C {
        bool flag, different;
        float aY, bY;  // relative to the reference Y
    };
    for (C c : {C{true, true, -2.5f, 2.5f}, C{true, false, 2.5f, -2.5f}, C{false, true, 3, -3}, C{false, false, 3, -3}}) {
        boot(1920, 1080, 1);
        Mover m = makeMover<platformScipt>({4, 0.5f, 0}, {7, 1, 2}, c.flag, c.different);
        frames(1);
        EXPECT_EQ(m.a->position(), Vec3(4, 1 + c.aY, 2)) << "flag " << c.flag << " different " << c.different;
        EXPECT_EQ(m.b->position(), Vec3(4, 1 + c.bY, 2));
        float y0 = m.platform->transform().position().y;
        frames(10);
        float dy = m.platform->transform().position().y - y0;
        EXPECT_EQ(dy > 0, c.bY > 0) << "heads for targetB first";
        // Long enough to arrive: about 160 frames at speed 2 cover some 5.3 units, more than the
        // way to any targetB here. Only then has the depth changed from 0 to the reference's 2.
        frames(150);
        EXPECT_EQ(m.platform->transform().position().z, 2.0f) << "reached a marker at the reference depth";
    }
}

TEST_F(LayoutFixture, TheLastEnabledVerticalPlatformSetsTheClassFlag) {
    Mover on = makeMover<platformScipt>({0, 0, 0}, {0, 0, 0}, true, true);
    // The creation order matters: this platform is enabled second, so its clear flag overwrites
    // the set one in the static both platforms read when they place their markers on the first
    // frame.
    Mover off = makeMover<platformScipt>({3, 0, 0}, {0, 0, 0}, false, true);
    frames(1);
    EXPECT_FALSE(platformScipt::movingPlatform);
    // Both use the class-wide (clear) flag: ±3, down first, whatever DifferentMovement says.
    EXPECT_EQ(on.b->position().y, -3.0f);
    EXPECT_EQ(off.b->position().y, -3.0f);
    EXPECT_FALSE(platformSciptXaxis::movingPlatform) << "the horizontal class has its own flag";
}

// With the class flag set by both, DifferentMovement alone decides: the first starts towards +2.5,
// the second towards -2.5.
TEST_F(LayoutFixture, OppositeDirectionsWithTheFlagSet) {
    Mover up = makeMover<platformScipt>({0, 0, 0}, {0, 0, 0}, true, true);
    Mover down = makeMover<platformScipt>({3, 0, 0}, {0, 0, 0}, true, false);
    frames(6);
    EXPECT_GT(up.platform->transform().position().y, 0.0f);
    EXPECT_LT(down.platform->transform().position().y, 0.0f);
}

TEST_F(LayoutFixture, ALongFrameLandsExactlyOnTheMarkerAndTurns) {
    // 0.1 s at speed 40 overshoots the 3-unit way to targetB by one unit.
    Mover m = makeMover<platformScipt>({2, 0, 0}, {0, 0, 0}, false, false, 40);
    frames(1, 0.001f);  // first frame: the markers
    frames(1, 0.1f);
    // The step of 40 × 0.1 = 4 units is cut at the marker, 3 units down, and the extra unit is not
    // carried over into the way back.
    EXPECT_EQ(m.platform->transform().position(), m.b->position());
    EXPECT_TRUE(m.platform->getComponent<platformScipt>()->isSwitching());
    frames(1, 0.05f);
    // Starting exactly from -3, 40 × 0.05 = 2 units upwards gives -1.
    EXPECT_NEAR(m.platform->transform().position().y, -1.0f, 1e-4f) << "on its way back to targetA";
}

TEST_F(LayoutFixture, ShuttlesBetweenTheMarkersAtConstantSpeed) {
    Mover m = makeMover<platformScipt>({0, 0, 0}, {0, 0, 0}, true, false, 2);
    // Both start outside the path, so the first sample replaces them.
    float lo = 10, hi = -10;
    frames(600);  // 10 s: two round trips of 10 units
    // 300 frames are 5 s, or 10 units at speed 2: one full round trip over the 5-unit path, so
    // both ends are sampled.
    for (int i = 0; i < 300; ++i) {
        frames(1);
        float y = m.platform->transform().position().y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    EXPECT_NEAR(lo, -2.5f, 1e-4f);
    EXPECT_NEAR(hi, 2.5f, 1e-4f);
}

// Markers lie Offset to each side of the platform's own X, at the reference's Z. With the flag
// their Y is the reference's 2, which the platform at 0.5 never takes on, so it does not count as
// arrived. Without the flag they use the platform's own Y, and it can turn.
TEST_F(LayoutFixture, HorizontalMarkersDirectionsAndTheUnreachableCase) {
    struct C {
        bool flag, different;
        float aX, bX;
        float y;  // marker Y
    };
    for (C c : {C{true, true, -1.5f, 1.5f, 2}, C{true, false, 1.5f, -1.5f, 2}, C{false, true, 1.5f, -1.5f, 0.5f}}) {
        boot(1920, 1080, 1);
        Mover m = makeMover<platformSciptXaxis>({4, 0.5f, 0}, {0, 2, 1}, c.flag, c.different);
        frames(1);
        EXPECT_EQ(m.a->position(), Vec3(4 + c.aX, c.y, 1));
        EXPECT_EQ(m.b->position(), Vec3(4 + c.bX, c.y, 1));
        // 2 s at speed 2 covers the 1.5 units to targetB, but ends before the 3-unit way back is
        // finished, so isSwitching still reads true in the case that turns.
        frames(120);
        eng::Vec3 pos = m.platform->transform().position();
        EXPECT_EQ(pos.y, 0.5f) << "keeps its own height";
        if (c.flag) {
            // Its Y is never the markers' Y: it reaches targetB's X and stays there.
            EXPECT_NEAR(pos.x, 4 + c.bX, 1e-5f);
            EXPECT_FALSE(m.platform->getComponent<platformSciptXaxis>()->isSwitching());
        } else {
            EXPECT_TRUE(m.platform->getComponent<platformSciptXaxis>()->isSwitching()) << "arrived and turned";
        }
    }
}

TEST_F(LayoutFixture, AMirroredHorizontalPlatformStillHeadsForWorldLeft) {
    eng::GameObject& root = eng::createObject("Level");
    root.transform().setLocalScale({-1, 1, 1});
    Mover m = makeMover<platformSciptXaxis>({0, 0, 0}, {0, 0, 0}, false, true);
    // Passing false keeps the local pose instead of the world one. The platform is moved under the
    // mirrored root before its first frame, so the markers are worked out from world x -3 and
    // targetB lands at -3 - 1.5 = -4.5.
    m.platform->transform().setParent(&root.transform(), false);
    m.platform->transform().setLocalPosition({3, 0, 0});  // world x -3
    frames(1);
    float x0 = m.platform->transform().position().x;
    frames(10);
    EXPECT_LT(m.platform->transform().position().x, x0);
    EXPECT_EQ(m.b->position().x, -4.5f) << "markers in world coordinates around world x -3";
}

TEST_F(LayoutFixture, ABallLeavingAMovingPlatformsTriggerIsDetached) {
    // The tiny speed keeps the platform practically still, so only the ball's own move can end the
    // contact.
    Mover m = makeMover<platformScipt>({0, 0, 0}, {0, 0, 0}, true, false, 0.0001f);
    auto& sense = m.platform->addComponent<eng::BoxCollider2D>();
    sense.setSize({3, 0.4f});
    sense.setTrigger(true);
    eng::GameObject& holder = eng::createObject("finger");
    eng::GameObject& ball = eng::createObject("Ball", &holder.transform());
    ball.setTag("ball");
    // The ball spans -0.1 to 0.3 in height and overlaps the trigger, which reaches 0.2 either way;
    // with no gravity it stays there.
    ball.transform().setPosition({0, 0.1f, 0});
    ball.addComponent<eng::Rigidbody2D>().setGravityScale(0);
    ball.addComponent<eng::CircleCollider2D>().setRadius(0.2f);
    frames(3);
    EXPECT_EQ(ball.transform().parent(), &holder.transform()) << "a contact that begins attaches nothing";
    // Moving the parent carries the ball up to 3.1, clear of the trigger, and the exit is what
    // detaches it.
    holder.transform().setPosition({0, 3, 0});
    frames(3);
    EXPECT_EQ(ball.transform().parent(), nullptr);
    EXPECT_NEAR(ball.transform().position().y, 3.1f, 1e-3f) << "stays where it was in the world";
}

TEST_F(LayoutFixture, CirclingIsClockwiseInWorldSpaceEvenMirrored) {
    for (float mirror : {1.0f, -1.0f}) {
        boot(1920, 1080, 1);
        eng::GameObject& root = eng::createObject("Level");
        root.transform().setLocalScale({mirror, 1, 1});
        eng::GameObject& centre = eng::createObject("Centre", &root.transform());
        centre.transform().setLocalPosition({2, 1, 0});
        eng::GameObject& orbit = eng::createObject("Orbit", &centre.transform());
        eng::GameObject& o = eng::createObject("Circler", &orbit.transform());
        auto& c = o.addComponent<CircularMovement>();
        c.angularSpeed = 3.14159265f / 2;  // a quarter turn per second
        c.circleRad = 1.5f;
        frames(60);  // 1 s: from the top to the right
        eng::Vec3 q = o.transform().position();
        // The same +1.5 for both mirror values: the centre is at x 2 or -2, so the circler is at
        // 3.5 or -0.5. Turning in the mirrored local space would put it on the left, at -3.5.
        EXPECT_NEAR(q.x, 2 * mirror + 1.5f, 1e-2f) << "mirror " << mirror;
        EXPECT_NEAR(q.y, 1, 1e-2f);
        frames(60);  // bottom
        EXPECT_NEAR(o.transform().position().y, -0.5f, 1e-2f);
        // The centre moves: the circle follows it.
        centre.transform().setLocalPosition({0, 4, 0});
        frames(1);
        // Only the distance is checked, as the angle has moved on by one frame too.
        EXPECT_NEAR(distance(o.transform().position().xy(), {0, 4}), 1.5f, 1e-4f);
    }
}

TEST_F(LayoutFixture, ATapSmashesTheObjectIntoItsBrokenVersion) {
    eng::GameObject& crate = eng::createObject("Crate");
    crate.transform().setPosition({1, -1, 0});
    crate.transform().setRotationZ(30);
    crate.addComponent<eng::BoxCollider2D>().setSize({0.6f, 0.6f});
    int built = 0;
    // A factory rather than a finished object, so the counter shows when the broken version is
    // made: not on a miss, and once on a hit.
    crate.addComponent<Destructible>().destroyedVersion = [&]() -> eng::GameObject& {
        ++built;
        eng::GameObject& b = eng::createObject("CrateBroken");
        b.setActive(false);
        return b;
    };
    eng::GameObject& other = eng::createObject("Other");
    other.transform().setPosition({-3, -1, 0});
    other.addComponent<eng::BoxCollider2D>();
    frames(1);

    // Converts a world point to pixels and gives the press and the release a frame each, so both
    // are seen as separate input states.
    auto tap = [&](eng::Vec3 world) {
        eng::Vec2 px = eng::mainCamera().worldToScreenPoint(world).xy();
        eng::input().pointerDown(px);
        frames(1);
        eng::input().pointerUp(px);
        frames(1);
    };
    tap({3, 2, 0});  // nothing there
    EXPECT_EQ(built, 0);
    // About 0.14 from the crate's centre, inside its half size of 0.3 at any rotation, and far
    // from the other object, which must survive.
    tap({1.1f, -0.9f, 0});
    EXPECT_EQ(built, 1);
    eng::GameObject* broken = eng::find("CrateBroken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->transform().parent(), nullptr);
    EXPECT_NEAR(broken->transform().position().x, 1, 1e-5f);
    EXPECT_NEAR(broken->transform().rotationZ(), 30, 1e-3f);
    EXPECT_EQ(eng::find("Crate"), nullptr) << "the crate is gone";
    EXPECT_NE(eng::find("Other"), nullptr);
}

}  // namespace
}  // namespace layouttest
