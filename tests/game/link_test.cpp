// The link the subsystems below the game use: without a manager every call is safe and neutral.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "game/Manager.h"
#include "game/ManagerLink.h"

// Starts with no manager and both ball counters at 2, then makes the link calls in turn. Lookups
// must give null, the sound and decal calls must leave no trace, and the counters must still
// change. The counters are static and outlive the test, so it sets them back to 0 at the end.
TEST(ManagerLink, WithoutAManagerEveryCallIsSafeAndNeutral) {
    eng::setLogEcho(false);
    eng::Engine engine{{1920, 1080, 1}};
    eng::GameObject& ground = eng::createObject("Ground");
    ASSERT_FALSE(Manager::instance);
    Manager::TotalBalls = Manager::TotalBallsCurrent = 2;

    EXPECT_FALSE(HasManager());
    for (ManagerObject o : {ManagerObject::RestartGO, ManagerObject::RewardBtn, ManagerObject::NextPlatformsGO,
                            ManagerObject::LevelsPanel, ManagerObject::playScreen})
        EXPECT_EQ(ManagerObjectRef(o), nullptr);
    EXPECT_EQ(LeaderPlayerName(), nullptr);
    EXPECT_EQ(LeaderImage(), nullptr);
    EXPECT_EQ(LeaderDefaultSprite(), nullptr);
    EXPECT_EQ(BallMaterial(), nullptr);
    PlayGameSound(0);
    LeaveDecal(0, ground.transform(), {0, 0, 0});
    EXPECT_TRUE(ground.transform().children().empty());

    // The counters still count: they are the level's, not the manager's.
    TakeBallIcon();
    // The two counts move apart: taking an icon lowers only the current count, 2 to 1, and the
    // shot is then spent from the other 2, also giving 1.
    EXPECT_EQ(Manager::TotalBallsCurrent, 1);
    EXPECT_EQ(SpendShot(), 1);
    ResetBalls(4);
    EXPECT_EQ(ShotsLeft(), 4);
    EXPECT_EQ(Manager::TotalBallsCurrent, 4);

    std::size_t cursor = eng::logCount();
    GrantExtraBall("Ads");
    EXPECT_EQ(eng::logSince(cursor), std::vector<std::string>{"Ads: no game manager to grant the extra ball"});
    Manager::TotalBalls = Manager::TotalBallsCurrent = 0;
}
