// The bow through the pointer: the shooting guard, the draw threshold and the top strip, taps,
// spending balls, the force rule, the pull vector, the release animation and the out-of-balls
// routine.

#include "ShootingFixture.h"

#include <functional>

#include "engine/SettingsStore.h"
#include "engine/UI.h"

using shootingtest::ShootingFixture;
using Sounds = std::vector<std::string>;

// Each row sets one blocking condition and undoes it afterwards, so a refusal can only come from
// the condition named in the trace.
TEST_F(ShootingFixture, TheGuardRefusesEveryDrawAndPlaysNothing) {
    struct Case {
        const char* what;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"no balls", [] { Manager::TotalBalls = 0; }, [] { Manager::TotalBalls = 5; }},
        {"level completed", [] { BottleScript::LevelCompleted = true; }, [] { BottleScript::LevelCompleted = false; }},
        {"level select", [&] { levels->setActive(true); }, [&] { levels->setActive(false); }},
        {"restart panel", [&] { restart->setActive(true); }, [&] { restart->setActive(false); }},
        {"start screen", [&] { play->setActive(true); }, [&] { play->setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        // Read after the condition is set, because the first row itself changes TotalBalls to 0.
        int icons = Manager::TotalBallsCurrent, shots = Manager::TotalBalls;
        shoot({300, 100});
        frames(1);
        EXPECT_TRUE(balls().empty());
        EXPECT_TRUE(sounds().empty());
        EXPECT_EQ(Manager::TotalBallsCurrent, icons);
        EXPECT_EQ(Manager::TotalBalls, shots);
        EXPECT_FALSE(BowControl::isAiming);
        c.undo();
    }
    // The same press with the guard open draws and shoots.
    shoot({300, 100});
    EXPECT_EQ(balls().size(), 1u);
    // The list is exact, so it also shows that none of the refused attempts left a sound behind.
    EXPECT_EQ(sounds(), (Sounds{"Pull", "Release"}));
}

// The threshold is on the straight distance, not on either axis. {30, 40} is exactly 50 px and
// doesn't draw, while {36, 36} is about 50.9 px and does.
TEST_F(ShootingFixture, ADrawNeedsMoreThanFiftyPixels) {
    const struct {
        eng::Vec2 offset;
        bool draws;
    } cases[] = {{{50, 0}, false}, {{51, 0}, true}, {{0, -50}, false}, {{30, 40}, false}, {{0, -51}, true}, {{36, 36}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        eng::Vec2 at{900, 500};
        press(at);
        moveTo(at - c.offset);
        moveTo(at - c.offset);  // the draw and the first aim come on different frames
        EXPECT_EQ(parts.bow->hasArrow, c.draws);
        EXPECT_EQ(BowControl::isAiming, c.draws);
        release();
        frames(2);
        // Clears the shot balls before the next row. Three rows shoot, which the level's five
        // balls cover.
        for (auto* b : balls()) eng::destroy(*b);
        frames(1);
    }
}

TEST_F(ShootingFixture, APressInTheTopStripDrawsNothingUntilItEnds) {
    const float h = 1080;
    // The place of the press decides, not where the pointer goes later. 0.93 of 1080 is about 1004
    // px, inside the strip; the moves then go down to 324 px, far past the 50 px threshold, and
    // still nothing is drawn.
    press({900, h * 0.93f});
    for (float y : {h * 0.7f, h * 0.5f, h * 0.3f}) moveTo({600, y});
    EXPECT_TRUE(balls().empty());
    release();
    // Lifting the finger ends the block, so the shot that follows can draw.
    EXPECT_TRUE(parts.player->canDraw);
    shoot({200, 0}, {900, h * 0.5f});
    EXPECT_EQ(balls().size(), 1u);
}

TEST_F(ShootingFixture, AimingPausesInTheTopStripAndReleasingThereStillShoots) {
    dragHold({900, 600}, {700, 600});
    eng::Vec3 pull = BowControl::vel;
    moveTo({500, 1050});
    EXPECT_EQ(BowControl::vel, pull) << "no aim while the finger is in the top strip";
    // The release happens at the pointer's current place, still in the strip. It fires with the
    // last pull aimed below it, and the shot count goes from 5 to 4.
    release();
    EXPECT_FALSE(parts.bow->hasArrow);
    EXPECT_EQ(Manager::TotalBalls, 4);
}

TEST_F(ShootingFixture, ATapLetsTheLastBallFallAndSpendsNothing) {
    shoot({300, 0});
    ArrowScript* ball = lastBall();
    ASSERT_NE(ball, nullptr);
    auto* rb = ball->gameObject().getComponent<eng::Rigidbody2D>();
    rb->setGravityScale(0);  // as if it still hung weightless
    // Both counts are taken after the first shot, so they cover the tap alone.
    int icons = Manager::TotalBallsCurrent, shots = Manager::TotalBalls;
    sounds();
    press({800, 400});
    // A move of {20, 10} is about 22 px, under the draw threshold, so the release finds no drawn
    // ball and drops the last one instead.
    moveTo({820, 410});
    release();
    EXPECT_EQ(rb->gravityScale(), 1.0f);
    EXPECT_EQ(Manager::TotalBallsCurrent, icons);
    EXPECT_EQ(Manager::TotalBalls, shots);
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(balls().size(), 1u) << "the ball is not destroyed";
}

// Two counters move at different times: TotalBallsCurrent, the icons, falls when the ball is
// drawn, and TotalBalls, the shots, when it is released. During an aim they differ by one.
TEST_F(ShootingFixture, DrawSpendsAnIconAndReleaseSpendsAShot) {
    dragHold({900, 500}, {700, 500});
    EXPECT_EQ(Manager::TotalBallsCurrent, 4);
    EXPECT_EQ(Manager::TotalBalls, 5);
    EXPECT_EQ(ballsTrans->transform().childCount(), 4u);
    ASSERT_EQ(balls().size(), 1u);
    eng::GameObject* ball = balls()[0];
    EXPECT_TRUE(ball->compareTag("ball"));
    EXPECT_EQ(ball->transform().parent(), parts.finger);
    // The ball is larger while it hangs in the sling and gets its flight scale on release.
    EXPECT_EQ(ball->transform().localScale(), (eng::Vec3{1.3f, 1.3f, 1.3f}));
    release();
    EXPECT_EQ(Manager::TotalBallsCurrent, 4);
    EXPECT_EQ(Manager::TotalBalls, 4);
    EXPECT_EQ(ball->transform().parent(), nullptr);
    EXPECT_EQ(ball->transform().localScale(), (eng::Vec3{0.55f, 0.55f, 0.55f}));
    // Two quick shots through the polling path: no cool-down.
    shoot({200, 0});
    shoot({200, 0});
    EXPECT_EQ(Manager::TotalBalls, 2);
    EXPECT_EQ(balls().size(), 3u);
}

// A force below 1 drops the ball with no speed, a force from 1 up to 2 is raised to 2, and a
// larger one is kept. The rows at 0.99 and 1.0 sit on either side of the first limit.
TEST_F(ShootingFixture, TheForceRuleDropsRaisesOrKeepsTheLaunch) {
    const struct {
        float length;
        bool drops;
        float impulse;
    } cases[] = {{0.5f, true, 0}, {0.99f, true, 0}, {1.0f, false, 2}, {1.5f, false, 2}, {2.0f, false, 2}, {4.5f, false, 4.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        parts.bow->DrawBow({900, 500});
        ArrowScript* ball = lastBall();
        ASSERT_NE(ball, nullptr);
        auto* rb = ball->gameObject().getComponent<eng::Rigidbody2D>();
        // DrawBow hangs the ball on the finger. The test takes it off itself, since it calls
        // ShootArrow directly and skips the release.
        ball->transform().setParent(nullptr, true);
        eng::Vec2 dir = eng::Vec2{3, 4}.normalized();
        parts.bow->ShootArrow(dir * c.length);
        EXPECT_EQ(rb->gravityScale(), 1.0f);
        for (auto* col : ball->gameObject().getComponents<eng::CircleCollider2D>()) EXPECT_TRUE(col->enabled());
        eng::Vec2 v = rb->velocity();
        if (c.drops) {
            EXPECT_NEAR(v.length(), 0, 1e-5f);
        } else {
            // Speed times the mass of 1.5 gives the impulse back. A force of 4.5 means a speed of
            // 3, and a force raised to 2 means about 1.33.
            EXPECT_NEAR(v.length() * 1.5f, c.impulse, 1e-4f);
            // Raising the force must leave the direction alone: x stays 3 / 5 = 0.6 of the length.
            EXPECT_NEAR(v.x / v.length(), dir.x, 1e-5f);
        }
        eng::destroy(ball->gameObject());
        frames(1);
    }
}

TEST_F(ShootingFixture, AShortPullDropsTheBallButStillSpendsIt) {
    shoot({30, 20});  // too short to draw at all
    EXPECT_TRUE(balls().empty());
    dragHold({900, 500}, {835, 500}, 1);  // 65 px: drawn
    // The ball has to be drawn first and the pull shortened afterwards. With the bow's power of 3,
    // 0.28 units make 0.83, while the 65 px needed to draw would make about 1.8 and launch it.
    moveTo({870, 500});  // pull 0.28 units: force 0.83 < 1
    sounds();
    release();
    EXPECT_EQ(sounds(), Sounds{"Release"});
    ArrowScript* ball = lastBall();
    ASSERT_NE(ball, nullptr);
    EXPECT_NEAR(ball->gameObject().getComponent<eng::Rigidbody2D>()->velocity().length(), 0, 1e-5f);
    EXPECT_EQ(ball->gameObject().getComponent<eng::Rigidbody2D>()->gravityScale(), 1.0f);
}

// The pull is the start minus the pointer, so moving 2 units left gives {2, 0}. The angle is a
// fifth of the pull's direction in degrees: straight up is 90 / 5 = 18, left is 180 / 5 = 36 and
// the diagonal is 45 / 5 = 9.
TEST_F(ShootingFixture, ThePullVectorAndAngleFollowThePointer) {
    const struct {
        eng::Vec2 moveUnits;
        eng::Vec3 vel;
        float angle;
    } cases[] = {{{-2, 0}, {2, 0, 0}, 0}, {{0, -2}, {0, 2, 0}, 18}, {{2, 0}, {-2, 0, 0}, 36}, {{-1, -1}, {1, 1, 0}, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moveUnits.x << "," << c.moveUnits.y);
        eng::Vec2 from{960, 540};
        parts.bow->DrawBow(from);
        // The row before leaves its own angle in the static, so this also shows that a draw
        // replaces it.
        EXPECT_FLOAT_EQ(BowControl::angle, 0) << "a draw takes the bow's own rotation";
        parts.bow->AimBow(from + c.moveUnits * ppu());
        EXPECT_NEAR(BowControl::vel.x, c.vel.x, 1e-4f);
        EXPECT_NEAR(BowControl::vel.y, c.vel.y, 1e-4f);
        EXPECT_EQ(BowControl::vel.z, 0);
        EXPECT_NEAR(BowControl::angle, c.angle, 1e-3f);
        EXPECT_TRUE(BowControl::isAiming);
        parts.bow->ReleseBow();
        EXPECT_FALSE(BowControl::isAiming);
        EXPECT_EQ(parts.bow->startPos, (eng::Vec2{0, 0}));
    }
}

// The weight is the size of the magnitude over 20, so -24 gives 1.2, while clampMagn stops at 1.
// The harder the stretch, the earlier the release animation starts; the rows fit 0.8 minus
// clampMagn, not below 0.
TEST_F(ShootingFixture, StretchSetsTheLayerWeightAndTheReleaseStart) {
    const struct {
        float m, weight, clamp, start;
    } cases[] = {{20, 1, 1, 0}, {-24, 1.2f, 1, 0}, {6, 0.3f, 0.3f, 0.5f}, {-6, 0.3f, 0.3f, 0.5f}, {0, 0, 0, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m);
        parts.bow->DrawBow({960, 540});
        // Set by hand with no frame run before AimBow reads it, so the stretch comes from the
        // table and not from the pointer's distance.
        TrajectoryScript::magnitude = c.m;
        parts.bow->AimBow({700, 540});
        EXPECT_NEAR(parts.animator->layerWeight(1), c.weight, 1e-5f) << "not clamped by the bow";
        EXPECT_NEAR(BowControl::clampMagn, c.clamp, 1e-5f);
        parts.bow->ReleseBow();
        EXPECT_EQ(parts.animator->currentState(0), "SlingShotRelease");
        EXPECT_NEAR(parts.animator->normalizedTime(0), c.start, 1e-5f);
        EXPECT_EQ(parts.animator->layerWeight(1), 0);
        EXPECT_EQ(parts.animator->layerWeight(0), 0);
    }
}

TEST_F(ShootingFixture, TheStretchPullsThePocketBackAndTheReleaseSnapsItHome) {
    // The resting place is taken before the drag, because it is the value the release has to come
    // back to.
    eng::Vec3 rest = parts.armHolder->localPosition();
    dragHold({1200, 500}, {600, 400}, 8);  // pull to the right and up: a strong shot
    frames(2);
    eng::Vec3 pulled = parts.armHolder->localPosition();
    EXPECT_LT(pulled.x, rest.x - 0.3f);
    release();
    run(0.5f);
    EXPECT_NEAR(parts.armHolder->localPosition().x, rest.x, 1e-4f);
    EXPECT_NEAR(parts.armHolder->localPosition().y, rest.y, 1e-4f);
}

TEST_F(ShootingFixture, BowPowerComesFromTheStore) {
    EXPECT_FLOAT_EQ(BowControl::bowPower, 3.0f);
    eng::settings().setInt("usedBow", 2);
    // The power is read from the store in start(), so it is called again after the setting
    // changes.
    parts.bow->start();
    EXPECT_FLOAT_EQ(BowControl::bowPower, 4.0f);
}

// An interrupted aim has already spent its icon but not its shot. Taking the ball back must
// therefore return the icon, 4 to 5, and leave TotalBalls at 5.
TEST_F(ShootingFixture, WhatEndsAnAimTakesTheBallBackAndSpendsNothing) {
    struct Row {
        const char* what;
        std::function<void()> open, close;
    };
    const Row rows[] = {
        {"the pause panel", [&] { m->PauseMenu(); }, [&] { m->ResumeGame(); }},
        {"the restart panel", [&] { restart->setActive(true); }, [&] { restart->setActive(false); }},
        {"the level select", [&] { levels->setActive(true); }, [&] { levels->setActive(false); }},
        {"the start screen", [&] { play->setActive(true); }, [&] { play->setActive(false); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        dragHold({900, 500}, {600, 500});
        ASSERT_TRUE(BowControl::isAiming);
        ASSERT_EQ(Manager::TotalBallsCurrent, 4);
        r.open();
        frames(1);
        EXPECT_FALSE(parts.bow->hasArrow);
        EXPECT_FALSE(BowControl::isAiming);
        EXPECT_TRUE(balls().empty()) << "the ball left the sling";
        EXPECT_EQ(Manager::TotalBalls, 5);
        EXPECT_EQ(Manager::TotalBallsCurrent, 5) << "its icon is back";
        EXPECT_EQ(parts.animator->layerWeight(1), 0) << "the sling relaxed";
        for (auto& dot : parts.trajectory->trajectoryPoints) EXPECT_FALSE(dot->activeSelf());
        // The finger still down moves on and lifts: nothing is aimed, released or spent.
        moveTo({500, 450});
        release();
        r.close();
        frames(1);
        EXPECT_EQ(Manager::TotalBalls, 5);
        EXPECT_TRUE(balls().empty());
        // The next press shoots as usual.
        shoot({300, 0});
        EXPECT_EQ(Manager::TotalBalls, 4) << "a shot after " << r.what;
        // The shot just made used one of each, so both are put back to 5 for the next row's
        // checks.
        Manager::TotalBalls = Manager::TotalBallsCurrent = 5;
        for (auto* b : balls()) eng::destroy(*b);
        frames(1);
    }
}

// ---- running out of balls ---------------------------------------------------------------------

class OutOfBalls : public ShootingFixture {
protected:
    std::size_t asked = 0;  // availability checks made by the last shot
    eng::Label* titleLabel() { return title->getComponent<eng::Label>(); }
    // Leaves one ball and shoots it, so that the out-of-balls routine starts. The reward button is
    // switched on first, so a test can see the routine hide it.
    void lastShot() {
        Manager::TotalBalls = Manager::TotalBallsCurrent = 1;
        reward->setActive(true);
        asked = hostCalls("HaveWW").size();
        shoot({300, 0});
        // Subtracts the calls made before the shot, which leaves only those the shot caused.
        asked = hostCalls("HaveWW").size() - asked;
        ASSERT_EQ(Manager::TotalBalls, 0);
        sounds();
    }
};

// The routine makes two passes, at 4 s and at 8 s. The checks at 3.9 s and 4.1 s close in on the
// first, and the run to 8.2 s goes past the second.
TEST_F(OutOfBalls, TheFailurePanelComesFourSecondsAfterTheLastShot) {
    lastShot();
    EXPECT_FALSE(reward->activeSelf()) << "hidden at once";
    EXPECT_TRUE(parts.bow->IsRoutineRunning("InvokeRestart"));
    EXPECT_EQ(asked, 1u);
    run(3.9f);
    EXPECT_FALSE(restart->activeSelf());
    run(0.2f);
    EXPECT_TRUE(restart->activeSelf());
    EXPECT_EQ(titleLabel()->text, "FAILED");
    EXPECT_EQ(sounds(), Sounds{"FailedSound"});
    EXPECT_FALSE(reward->activeSelf()) << "no video reported";
    // The panel is up: the 8 s pass shows it nothing new.
    run(4.1f);
    EXPECT_TRUE(sounds().empty());
    EXPECT_FALSE(parts.bow->IsRoutineRunning("InvokeRestart"));
    // Out of balls: the guard refuses further draws.
    restart->setActive(false);
    shoot({300, 0});
    EXPECT_EQ(balls().size(), 1u);
}

TEST_F(OutOfBalls, AVideoReportedLateShowsTheRewardButtonAtEightSeconds) {
    lastShot();
    run(4.1f);
    EXPECT_TRUE(restart->activeSelf());
    EXPECT_FALSE(reward->activeSelf());
    // Set after the 4 s pass, so only the second pass can act on it: the button is still hidden at
    // 7.9 s and shown at 8.1 s.
    Ads::IHaveWW = true;  // the host answered after the first check
    run(3.8f);
    EXPECT_FALSE(reward->activeSelf());
    run(0.2f);
    EXPECT_TRUE(reward->activeSelf());
}

// The routine looks at the state when its time comes, not when it starts. Each row changes
// something at 2 s and then runs to 8.5 s, past both passes.
TEST_F(OutOfBalls, NoFailureWhenTheLevelWasWonOrABallGranted) {
    const struct {
        const char* what;
        std::function<void()> meanwhile;
    } cases[] = {
        {"won", [&] { next->setActive(true); }},
        {"granted", [] { Manager::TotalBalls = 1; }},
        {"home", [&] { play->setActive(true); }},
        {"level select", [&] { levels->setActive(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lastShot();
        run(2);
        c.meanwhile();
        run(6.5f);
        EXPECT_FALSE(restart->activeSelf());
        EXPECT_TRUE(sounds().empty());
        // Panels left open would block the next row's last shot, so all three are closed,
        // whichever row opened them.
        next->setActive(false);
        play->setActive(false);
        levels->setActive(false);
    }
}

TEST_F(OutOfBalls, CancelStopsThePendingFailure) {
    lastShot();
    run(1);
    parts.bow->cancelInv();
    // Runs to 9 s in all, so neither the 4 s nor the 8 s pass can have survived the cancel.
    run(8);
    EXPECT_FALSE(restart->activeSelf());
    parts.bow->cancelInv();  // nothing running: nothing happens
}
