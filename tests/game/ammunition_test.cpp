// Ball icons, the clean-up of balls, and the extra ball of a watched video.

#include "GameFixture.h"

using gametest::GameFixture;

namespace {

/// A bow whose out-of-balls routine shows "FAILED" after 4 s, as the real one does.
eng::Routine failLater(Manager* m) {
    // The ball count is read after the wait, not before it, so a ball granted during the 4 s keeps
    // the panel hidden.
    co_await eng::wait(4.0f);
    if (Manager::TotalBalls == 0 && m->RestartGO) m->RestartGO->setActive(true);
}

}  // namespace

TEST_F(GameFixture, IconsSitInARowAlongTheTop) {
    run(0.6f);
    // Each pass redraws over the icons of the pass before. Going from 1 to 5, the old icon is
    // still a child for the moment, so only those not marked for destruction are counted until the
    // frame has run.
    for (int n : {0, 1, 5}) {
        Manager::TotalBallsCurrent = n;
        m->DisplayBalls();
        std::vector<eng::Transform*> live;
        for (eng::Transform* t : ballsTrans->transform().children())
            if (!t->gameObject().destroyRequested()) live.push_back(t);
        ASSERT_EQ(int(live.size()), n);
        for (int i = 0; i < n; ++i) {
            eng::Vec3 pos = live[std::size_t(i)]->position();
            EXPECT_NEAR(pos.x, Manager::p.x * 0.55f + 1.1f * float(i), 1e-4) << i;
            EXPECT_NEAR(pos.y, Manager::p.y * 0.87f, 1e-4);
        }
        frames(1);
        EXPECT_EQ(int(ballsTrans->transform().childCount()), n) << "old icons gone at the end of the frame";
    }
}

// The match is on the exact name: a ball at the root, one below the slingshot and an inactive one
// all go, while "Balls" stays.
TEST_F(GameFixture, DestroyBallsFindsBallsAnywhere) {
    eng::createObject("Ball");
    eng::createObject("Ball", &sling->transform());
    eng::GameObject& hidden = eng::createObject("Ball");
    hidden.setActive(false);
    eng::createObject("Balls");
    m->DestroyBalls();
    frames(1);
    EXPECT_TRUE(named("Ball").empty());
    EXPECT_EQ(named("Balls").size(), 1u);
}

// Asking uses up the ready flag, so a further request needs it to be set again.
TEST_F(GameFixture, RewardButtonAsksForAVideoOnlyWhenOneIsReady) {
    m->ShowVideoRew();
    EXPECT_TRUE(hostCalls("ShowVideo").empty());
    Ads::IHaveWW = true;
    m->ShowVideoRew();
    EXPECT_EQ(hostCalls("ShowVideo"), std::vector<std::string>{"ExtraBall"});
    EXPECT_FALSE(Ads::IHaveWW);
}

TEST_F(GameFixture, GrantStopsThePendingFailureAndGivesOneBall) {
    run(0.6f);
    startLevel(2);
    auto& bow = sling->addComponent<BowControl>();
    Manager::TotalBalls = Manager::TotalBallsCurrent = 0;
    // Started on the bow under the name "InvokeRestart", which is how the grant finds the routine
    // and stops it.
    bow.StartRoutine(failLater(m), "InvokeRestart");
    run(4.1f);
    ASSERT_TRUE(restart->activeSelf()) << "FAILED shown";
    bow.StartRoutine(failLater(m), "InvokeRestart");  // a later pass still pending
    m->AddExtraBall();
    EXPECT_FALSE(restart->activeSelf());
    EXPECT_TRUE(plusOne->activeSelf());
    EXPECT_FALSE(bow.IsRoutineRunning("InvokeRestart")) << "stopped at the grant";
    EXPECT_EQ(hostCalls("FlurryCall2").back(), "Video For Level : ***2");
    run(1.05f);
    EXPECT_FALSE(plusOne->activeSelf());
    // About 1.3 s after the grant the ball is in flight and the counters are still to change; 0.3
    // s later it has landed and both read 1.
    run(0.25f);
    EXPECT_EQ(named("ExtraBall").size(), 1u);
    run(0.3f);
    EXPECT_EQ(Manager::TotalBalls, 1);
    EXPECT_EQ(Manager::TotalBallsCurrent, 1);
    EXPECT_TRUE(contains(newLog(), "Video Finished   AddExtraBall"));
    // Runs past the 4 s of the second routine. With one ball counted that routine would show
    // nothing anyway, so its stopping is proved by the IsRoutineRunning check above.
    run(4.0f);
    EXPECT_FALSE(restart->activeSelf());
    EXPECT_TRUE(named("ExtraBall").empty()) << "the fly-in ball is removed at its target";
    frames(1);
    EXPECT_EQ(ballsTrans->transform().childCount(), 1u);
}

TEST_F(GameFixture, TwoGrantsFlyTwoBallsAndEndAtOne) {
    run(0.6f);
    startLevel(1);
    Manager::TotalBalls = Manager::TotalBallsCurrent = 0;
    m->AddExtraBall();
    run(0.1f);
    m->AddExtraBall();
    run(1.3f);  // the first ball flies from 1.2 s to about 1.53 s, the second from 1.3 s
    auto balls = named("ExtraBall");
    ASSERT_EQ(balls.size(), 2u) << "each grant flies its own ball";
    // A reference turns false once its object is destroyed, whereas the raw pointer from the list
    // could no longer be tested.
    eng::Ref<eng::GameObject> firstBall = balls[0];
    run(1.5f);
    EXPECT_FALSE(firstBall);
    EXPECT_TRUE(named("ExtraBall").empty()) << "no ball is left behind";
    // A grant sets the counters to 1 and does not add to them, so two overlapping grants still end
    // at one ball.
    EXPECT_EQ(Manager::TotalBalls, 1);
    EXPECT_EQ(Manager::TotalBallsCurrent, 1);
}

TEST_F(GameFixture, AGrantForALevelNoLongerPlayedSetsNothing) {
    run(0.6f);
    startLevel(1);
    Manager::TotalBalls = Manager::TotalBallsCurrent = 0;
    m->AddExtraBall();
    // Leaves the level at 0.5 s, before the ball sets off at about 1.2 s, so the grant is still
    // waiting when its level goes away.
    run(0.5f);
    m->Home();
    run(1.5f);
    EXPECT_EQ(Manager::TotalBalls, 0);
    EXPECT_EQ(ballsTrans->transform().childCount(), 0u);
    // On the start screen with no level at all, a grant still sets the counters.
    m->AddExtraBall();
    run(1.6f);
    EXPECT_EQ(Manager::TotalBalls, 1);
}
