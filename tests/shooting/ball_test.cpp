// The ball: its template, Init and Shoot, the trail, and the contact handler's reactions
// (bottom zone, other balls, side walls, the grass ground, platforms) with their sound gate and
// decals.

#include "ShootingFixture.h"

#include <algorithm>

#include "shooting/Decals.h"

using shootingtest::ShootingFixture;
using Sounds = std::vector<std::string>;

// Starts each test with a ball built from the template instead of one drawn from the sling, placed
// 30 units up, away from the scene. The tests call onTriggerEnter themselves, so no contact has to
// be simulated.
class Ball : public ShootingFixture {
protected:
    ArrowScript* ball = nullptr;
    eng::Rigidbody2D* rb = nullptr;

    void SetUp() override {
        ShootingFixture::SetUp();
        eng::GameObject& o = eng::instantiate([]() -> eng::GameObject& { return game::buildBall(); }, {0, 30, 0});
        o.setName("Ball");
        ball = o.getComponent<ArrowScript>();
        rb = o.getComponent<eng::Rigidbody2D>();
        // Drops whatever the set-up played, so that a test's first sounds() call holds only its
        // own effects.
        sounds();
    }

    /// A scene object with a collider, to touch.
    eng::Collider2D& thing(const std::string& name, const std::string& tag = "Untagged", eng::Vec3 at = {}) {
        // The contact handler tells things apart by tag and by object name, so both are
        // parameters. The position matters only where a test wants the collider far from the ball.
        eng::GameObject& o = eng::createObject(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        return o.addComponent<eng::BoxCollider2D>();
    }
    // Counts by the name "DecalEff", which differs from the names the fixture's templates give.
    // Bottle decals keep their template name and so are left out of this count.
    std::size_t decals() const { return named("DecalEff").size(); }
};

TEST_F(Ball, TheTemplateIsAFlyingBallOfRadiusPointTwo) {
    EXPECT_TRUE(ball->gameObject().compareTag("ball"));
    EXPECT_FLOAT_EQ(rb->mass(), 1.5f);
    EXPECT_FLOAT_EQ(rb->linearDrag(), 0);
    EXPECT_TRUE(rb->bullet());
    EXPECT_EQ(rb->sharedMaterial, m->BallPhysicsMat) << "the manager's ball material, on enabling";
    auto circles = ball->gameObject().getComponents<eng::CircleCollider2D>();
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_FALSE(circles[0]->isTrigger());
    EXPECT_TRUE(circles[1]->isTrigger());
    // The collider's radius is in the ball's local space, so it is multiplied by the flight scale
    // to get the size the ball has in the air.
    EXPECT_NEAR(circles[0]->radius() * BowControl::kFlightScale, 0.2f, 1e-5f);
    ASSERT_NE(ball->transform().child(0), nullptr);
    EXPECT_NE(ball->transform().child(0)->gameObject().getComponent<eng::SpriteRenderer>(), nullptr);
    ASSERT_TRUE(ball->TrailEff);
    EXPECT_FALSE(ball->TrailEff->activeSelf());
}

TEST_F(Ball, InitHangsItWeightlessAndShootLaunchesIt) {
    eng::GameObject& holder = eng::createObject("Holder");
    ball->transform().setParent(&holder.transform(), true);
    // Gives the ball a speed and a parent first, so that the checks after Init can see both being
    // cleared.
    rb->setVelocity({3, 3});
    ball->Init();
    EXPECT_EQ(ball->transform().parent(), nullptr);
    EXPECT_EQ(rb->gravityScale(), 0);
    EXPECT_EQ(rb->velocity(), (eng::Vec2{0, 0}));
    for (auto* c : ball->gameObject().getComponents<eng::CircleCollider2D>()) EXPECT_FALSE(c->enabled());
    ball->Shoot({3, 1.5f});
    for (auto* c : ball->gameObject().getComponents<eng::CircleCollider2D>()) EXPECT_TRUE(c->enabled());
    EXPECT_EQ(rb->gravityScale(), 1);
    // Shoot takes an impulse, not a velocity. With the template's mass of 1.5, {3, 1.5} gives {3 /
    // 1.5, 1.5 / 1.5} = {2, 1}.
    EXPECT_NEAR(rb->velocity().x, 2, 1e-5f);
    EXPECT_NEAR(rb->velocity().y, 1, 1e-5f);
    EXPECT_EQ(ball->transform().child(0)->gameObject().getComponent<eng::SpriteRenderer>()->sortingOrder, 1);
    run(0.3f);
    EXPECT_FALSE(ball->TrailEff->activeSelf()) << "not at launch";
    run(0.1f);
    EXPECT_TRUE(ball->TrailEff->activeSelf()) << "0.35 s after launch";
}

TEST_F(Ball, TheBottomZoneDetachesTheBall) {
    eng::GameObject& holder = eng::createObject("Holder");
    holder.transform().setPosition({2, 1, 0});
    ball->transform().setParent(&holder.transform(), false);
    // Read after the ball is parented, so the later comparison holds only if detaching keeps the
    // world position.
    eng::Vec3 world = ball->transform().position();
    ball->onTriggerEnter(thing("Zone", "bottom", {0, -50, 0}));
    EXPECT_EQ(ball->transform().parent(), nullptr);
    EXPECT_EQ(ball->transform().position(), world);
    // This collider has the "bottom" tag but not the name "BottomColl". The tag alone detaches the
    // ball; the grass sound in the ground test needs the name as well.
    EXPECT_TRUE(sounds().empty());
}

// The sound gate and the removal are independent. In the fourth row the gate is closed and
// DestroyBall is set, so the ball goes without a sound.
TEST_F(Ball, SideWallsSoundAndRemoveTheBallOnlyWhereTheLevelAsks) {
    const struct {
        const char* wall;
        bool destroyBall, gateOpen;
        Sounds sound;
        bool survives;
    } cases[] = {
        {"LeftColl", false, true, {"HitPlatform"}, true}, {"RightColl", false, true, {"HitPlatform"}, true},
        {"LeftColl", true, true, {"HitPlatform"}, false}, {"RightColl", true, false, {}, false},
        {"LeftColl", false, false, {}, true},
    };
    eng::Collider2D& left = thing("LeftColl", "Untagged", {-50, 0, 0});
    eng::Collider2D& right = thing("RightColl", "Untagged", {50, 0, 0});
    float x = -20;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wall << " destroy " << c.destroyBall << " gate " << c.gateOpen);
        // Each row needs a new ball because the row before may have destroyed its own. The 5 unit
        // steps, from -15 to 5, keep the balls apart.
        eng::GameObject& o = eng::instantiate([]() -> eng::GameObject& { return game::buildBall(); }, {x += 5, 0, 0});
        auto* a = o.getComponent<ArrowScript>();
        a->SoundOk = c.gateOpen;
        // A static, so it outlives the row. The last row sets it to false, which is how the test
        // leaves it.
        ReposPlatformAspect::DestroyBall = c.destroyBall;
        a->onTriggerEnter(std::string(c.wall) == "LeftColl" ? left : right);
        EXPECT_EQ(sounds(), c.sound);
        eng::Ref<ArrowScript> alive(a);  // before the frame that may free it
        frames(1);
        EXPECT_EQ(bool(alive), c.survives);
        if (alive) eng::destroy(o);
        frames(1);
    }
}

// The choice depends on the size of the horizontal speed, not its sign, and the limit lies between
// 3.1 and 3.2. The vertical speed is -4 in each row, so it can't be what decides.
TEST_F(Ball, TheGroundSoundFollowsTheHorizontalSpeedAndLeavesOneDecal) {
    eng::Collider2D& ground = thing("BottomColl", "bottom", {0, -50, 0});
    const struct {
        float vx;
        bool hard;
    } cases[] = {{3.2f, true}, {-3.2f, true}, {3.1f, false}, {-3.1f, false}, {0.5f, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vx);
        frames(1);
        rb->setVelocity({c.vx, -4});
        rb->setAngularVelocity(0);
        ball->onTriggerEnter(ground);
        // Takes the row's speed away again, so that the ball doesn't carry it through the wait at
        // the end of the row.
        rb->setVelocity({0, 0});
        Sounds s = sounds();
        ASSERT_EQ(s.size(), 1u);
        if (c.hard) {
            EXPECT_EQ(s[0], "HitGrassBall1");
        } else {
            // A soft landing may play any of three clips, so the test accepts each of them.
            EXPECT_TRUE(s[0] == "HitGrassBall2" || s[0] == "HitGrassBall3" || s[0] == "HitGrassBall4") << s[0];
        }
        // Longer than the 0.05 s the gate stays closed, so the next row's sound isn't swallowed.
        run(0.1f);
    }
    // Twice within 0.05 s: one sound, one decal, on the ground at the ball.
    run(1.6f);
    ball->transform().setPosition({1.5f, -4.8f, 0});
    ball->onTriggerEnter(ground);
    ball->onTriggerEnter(ground);
    EXPECT_EQ(sounds().size(), 1u);
    // The 1.6 s wait outlasts the 1.5 s life of the decals left by the rows above, so this one
    // comes from the two calls just made.
    ASSERT_EQ(decals(), 1u);
    eng::GameObject* decal = named("DecalEff")[0];
    EXPECT_EQ(decal->transform().parent(), &ground.transform());
    EXPECT_NEAR(decal->transform().position().x, 1.5f, 1e-5f);
    EXPECT_NEAR(decal->transform().position().y, -4.8f, 1e-5f);
}

// One clean-up removes every contact decal present, whatever its age. The second decal comes at
// 1.0 s, both are still there at 1.45 s, and both are gone at 1.55 s.
TEST_F(Ball, PlatformDecalsGoAtTheFirstCleanUpAfterThem) {
    eng::Collider2D& plank = thing("Plank", "platform", {2, 0, 0});
    eng::Collider2D& rock = thing("Rock", "obstacle", {-2, 0, 0});
    ball->onTriggerEnter(plank);
    EXPECT_EQ(sounds(), Sounds{"HitPlatform"});
    EXPECT_EQ(decals(), 1u);
    run(1.0f);
    ball->onTriggerEnter(rock);
    EXPECT_EQ(decals(), 2u);
    EXPECT_EQ(plank.transform().childCount(), 1u);
    EXPECT_EQ(rock.transform().childCount(), 1u);
    run(0.45f);
    EXPECT_EQ(decals(), 2u);
    run(0.1f);
    EXPECT_EQ(decals(), 0u) << "both gone 1.5 s after the first; the second lived 0.5 s";
}

TEST_F(Ball, BottleDecalsKeepTheirNameAndStay) {
    eng::Collider2D& bottle = thing("Bottle", "bottle");
    m->CreateDecal(int(DecalsssssEff::Bottle), bottle.transform(), {0.1f, 0.2f, 0});
    // The platform contact is here to set off a clean-up. The 3.2 s wait goes well past its 1.5 s,
    // so the bottle decal has to survive it.
    ball->onTriggerEnter(thing("Plank", "platform"));
    run(3.2f);
    ASSERT_EQ(bottle.transform().childCount(), 1u);
    EXPECT_EQ(bottle.transform().child(0)->gameObject().name(), "BottleDecal");
    EXPECT_EQ(decals(), 0u);
    EXPECT_TRUE(sounds() == Sounds{"HitPlatform"}) << "a bottle is the bottle's own business";
}

TEST_F(Ball, TheSoundGateSilencesLaterChecksOfTheSameContact) {
    eng::Collider2D& other = thing("OtherBall", "ball");
    ball->onTriggerEnter(other);
    ball->onTriggerEnter(other);
    EXPECT_EQ(sounds(), Sounds{"HitPlatform"});
    // Just over the 0.05 s for which a sound closes the gate.
    run(0.06f);
    EXPECT_TRUE(ball->SoundOk);
    // A platform that is also a side wall: the wall closes the gate, so no decal.
    ball->onTriggerEnter(thing("LeftColl", "platform"));
    EXPECT_EQ(sounds(), Sounds{"HitPlatform"});
    EXPECT_EQ(decals(), 0u);
    // Anything else is ignored.
    run(0.06f);
    ball->onTriggerEnter(thing("Sling", "Untagged"));
    EXPECT_TRUE(sounds().empty());
    // An ignored contact must not close the gate, or it would silence a real one right after it.
    EXPECT_TRUE(ball->SoundOk);
}

TEST_F(Ball, DroppingFromTheBowLetsAHeldBallFall) {
    parts.bow->DrawBow({900, 500});
    ArrowScript* held = lastBall();
    ASSERT_NE(held, nullptr);
    parts.bow->DropArrow();
    EXPECT_EQ(held->transform().parent(), nullptr);
    EXPECT_EQ(held->gameObject().getComponent<eng::Rigidbody2D>()->gravityScale(), 1);
    // Disabling the bow takes it off the death notifications.
    PlayerControl::OnPlayerDeath.push_back({parts.bow, [] {}});
    // Two entries, one owned by the bow and one without an owner. Disabling the bow must remove
    // its own and leave the other, hence the count of 1.
    PlayerControl::OnPlayerDeath.push_back({nullptr, [] {}});
    parts.bow->setEnabled(false);
    EXPECT_EQ(PlayerControl::OnPlayerDeath.size(), 1u);
}
