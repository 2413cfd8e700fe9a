// Trigger contacts: begin once per pair, end on separation, disable, destroy and flag change;
// delivered after the step to every component of both objects.

#include <functional>

#include "PhysicsFixture.h"

using namespace phys_test;
using Strings = std::vector<std::string>;

namespace {

// The zone's body kind in each pairing with a dynamic visitor.
enum class ZoneKind { Static, Kinematic, Dynamic };

struct Scene {
    GameObject* zone;
    GameObject* ball;
    BoxCollider2D* zoneCol;
    CircleCollider2D* ballCol;
    Rigidbody2D* ballBody;
};

class TriggerTest : public PhysicsTest {
public:
    // A 2×2 trigger zone at the origin and a weightless dynamic ball inside it.
    Scene build(ZoneKind kind = ZoneKind::Static, bool ballTrigger = false) {
        Scene s{};
        s.zone = &object("zone", {0, 0});
        if (kind != ZoneKind::Static) body(*s.zone, kind == ZoneKind::Kinematic ? BodyType::Kinematic : BodyType::Dynamic, 0);
        s.zoneCol = &box(*s.zone, {2, 2}, true);
        record(*s.zone);
        s.ball = &object("ball", {0, 0});
        s.ballBody = &body(*s.ball, BodyType::Dynamic, 0);
        s.ballCol = &circle(*s.ball, 0.2f, ballTrigger);
        record(*s.ball);
        return s;
    }
};

TEST_F(TriggerTest, PairingsBeginOnceAndEndOnSeparation) {
    for (ZoneKind kind : {ZoneKind::Static, ZoneKind::Kinematic, ZoneKind::Dynamic}) {
        SCOPED_TRACE(int(kind));
        engine = nullptr;
        engine = std::make_unique<Engine>(EngineConfig{1920, 1080, 7});
        events.clear();
        Scene s = build(kind);
        EXPECT_TRUE(events.empty()) << "nothing before the first step";
        steps(30);
        EXPECT_EQ(events, (Strings{"zone>enter:ball", "ball>enter:zone"}));
        events.clear();
        s.ballBody->setVelocity({10, 0});
        steps(30);
        EXPECT_EQ(events, (Strings{"zone>exit:ball", "ball>exit:zone"}));
        EXPECT_GT(s.ball->transform().position().x, 1.2f);
    }
}

TEST_F(TriggerTest, SolidContactsGiveNoCallbacksAndKinematicZonesIgnoreStatics) {
    GameObject& ground = object("ground", {0, -1});
    box(ground, {10, 0.5f});
    record(ground);
    GameObject& crate = object("crate", {0, 0});
    body(crate, BodyType::Dynamic);
    box(crate, {0.5f, 0.5f});
    record(crate);
    // Box2D makes contacts only where a body is dynamic: a kinematic trigger over a static
    // collider never touches it.
    GameObject& sweep = object("sweep", {3, -1});
    body(sweep, BodyType::Kinematic);
    box(sweep, {1, 1}, true);
    record(sweep);
    steps(100);
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(crate.transform().position().y, -0.5f, 0.05f) << "the crate rests on the ground";
}

struct EndCase {
    const char* name;
    std::function<void(TriggerTest&, Scene&)> act;
    bool immediate;     // delivered inside the action, before any step
    Strings expected;
};

TEST_F(TriggerTest, EndsTable) {
    const EndCase cases[] = {
        {"teleported out", [](TriggerTest&, Scene& s) { s.ball->transform().setPosition({5, 0, 0}); }, false,
         {"zone>exit:ball", "ball>exit:zone"}},
        {"ball collider disabled", [](TriggerTest&, Scene& s) { s.ballCol->setEnabled(false); }, true,
         {"zone>exit:ball", "ball>exit:zone"}},
        {"zone collider disabled", [](TriggerTest&, Scene& s) { s.zoneCol->setEnabled(false); }, true,
         {"zone>exit:ball", "ball>exit:zone"}},
        {"ball body disabled", [](TriggerTest&, Scene& s) { s.ballBody->setEnabled(false); }, true,
         {"zone>exit:ball", "ball>exit:zone"}},
        // An inactive object hears nothing; the other side still does.
        {"ball deactivated", [](TriggerTest&, Scene& s) { s.ball->setActive(false); }, true, {"zone>exit:ball"}},
        {"ball destroyed", [](TriggerTest& t, Scene& s) { destroy(*s.ball); t.steps(1); }, false, {"zone>exit:ball"}},
        {"zone destroyed", [](TriggerTest& t, Scene& s) { destroy(*s.zone); t.steps(1); }, false, {"ball>exit:zone"}},
        {"ball collider destroyed alone", [](TriggerTest& t, Scene& s) { destroy(*s.ballCol); t.steps(1); }, false,
         {"zone>exit:ball", "ball>exit:zone"}},
        // Clearing the flag turns the contact solid: it is no longer a trigger contact.
        {"zone flag cleared", [](TriggerTest&, Scene& s) { s.zoneCol->setTrigger(false); }, false,
         {"zone>exit:ball", "ball>exit:zone"}},
        // A body that sleeps inside stays inside.
        {"ball falls asleep", [](TriggerTest& t, Scene& s) {
             t.steps(100);
             EXPECT_FALSE(s.ballBody->isAwake());
         }, false, {}},
        {"disabled and enabled again", [](TriggerTest& t, Scene& s) {
             s.ballCol->setEnabled(false);
             s.ballCol->setEnabled(true);
             t.steps(2);
         }, false, {"zone>exit:ball", "ball>exit:zone", "zone>enter:ball", "ball>enter:zone"}},
        {"deactivated and activated again", [](TriggerTest& t, Scene& s) {
             s.ball->setActive(false);
             s.ball->setActive(true);
             t.steps(2);
         }, false, {"zone>exit:ball", "zone>enter:ball", "ball>enter:zone"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine = nullptr;
        engine = std::make_unique<Engine>(EngineConfig{1920, 1080, 7});
        events.clear();
        Scene s = build();
        steps(3);
        ASSERT_EQ(events.size(), 2u);
        events.clear();
        c.act(*this, s);
        if (c.immediate) {
            EXPECT_EQ(events, c.expected) << "delivered at once";
        }
        steps(5);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(physics().triggerPairCount(), c.expected.empty() || c.expected.size() > 2 ? 1 : 0);
    }
}

TEST_F(TriggerTest, FlagClearedWhileTheOtherIsATriggerKeepsTheContact) {
    Scene s = build(ZoneKind::Static, /*ballTrigger=*/true);
    steps(3);
    events.clear();
    s.zoneCol->setTrigger(false);
    steps(5);
    EXPECT_TRUE(events.empty());
    s.ballCol->setTrigger(false);
    steps(2);
    EXPECT_EQ(events, (Strings{"zone>exit:ball", "ball>exit:zone"}));
    // And back: a solid contact made a trigger again begins.
    events.clear();
    s.ballCol->setTrigger(true);
    steps(2);
    EXPECT_EQ(events, (Strings{"zone>enter:ball", "ball>enter:zone"}));
}

// Behaviours that react by destroying or deactivating must not break delivery of the rest.
class Killer : public Component {
public:
    Killer(int* n, bool deactivateOther) : n_(n), deactivateOther_(deactivateOther) {}
    void onTriggerEnter(Collider2D& other) override {
        ++*n_;
        if (deactivateOther_) other.gameObject().setActive(false);
        destroy(gameObject());
    }

private:
    int* n_;
    bool deactivateOther_;
};

TEST_F(TriggerTest, CallbacksMayDestroyOrDeactivateDuringDelivery) {
    for (bool deactivateZone : {false, true}) {
        SCOPED_TRACE(deactivateZone);
        engine = nullptr;
        engine = std::make_unique<Engine>(EngineConfig{1920, 1080, 7});
        events.clear();
        int hits = 0;
        GameObject& zone = object("zone", {0, 0});
        box(zone, {4, 4}, true);
        record(zone);
        for (int i = 0; i < 3; ++i) {
            GameObject& b = object("ball" + std::to_string(i), {float(i) * 0.5f - 0.5f, 0});
            body(b, BodyType::Dynamic, 0);
            circle(b, 0.2f);
            b.addComponent<Killer>(&hits, deactivateZone);
        }
        steps(1);
        if (deactivateZone) {
            // The first ball switched the zone off: the other pairs never begin.
            EXPECT_EQ(hits, 1);
            EXPECT_EQ(events, (Strings{"zone>enter:ball0"}));
        } else {
            // Each ball destroyed itself; the zone hears each leave when it goes at the frame's end.
            EXPECT_EQ(hits, 3);
            EXPECT_EQ(events, (Strings{"zone>enter:ball0", "zone>enter:ball1", "zone>enter:ball2", "zone>exit:ball0",
                                       "zone>exit:ball1", "zone>exit:ball2"}));
        }
        EXPECT_EQ(physics().triggerPairCount(), 0);
        steps(3);
        EXPECT_EQ(hits, deactivateZone ? 1 : 3);
    }
}

TEST_F(TriggerTest, EveryComponentOfBothObjectsHearsIt) {
    Scene s = build();
    record(*s.ball);  // a second listener on the same object
    steps(2);
    EXPECT_EQ(events, (Strings{"zone>enter:ball", "ball>enter:zone", "ball>enter:zone"}));
}

}  // namespace
