// The real game under the headless runner: a level won with a shot from the slingshot, the
// process killed at once (no quit, so nothing but the win itself saved the progress), then a
// second run on the same data folder that finds the stars and the unlock.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/HeadlessGame.h"

namespace {


bool activeObject(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o.value("path", "") == path) return o.value("active", false);
    return false;
}

TEST(KilledRun, AWinSurvivesSigkillUnderTheRunner) {
    if (!std::filesystem::exists(std::string(TOPPLE_BINARY_DIR) + "/topple")) GTEST_SKIP() << "no game binary";
    const auto dir = std::filesystem::temp_directory_path() / ("topple_flow_runner_" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    int stars = -1;
    {
        HeadlessGame game(dir);
        ASSERT_TRUE(game.ok());
        for (const char* line : {"frames 300", "click ContinueBtn", "frames 60", "click PlayBtn", "frames 60"})
            game.send(line);
        // Pulls that clear level 1's plank (350 px left and 400 down first); a later one is
        // tried only if the level is still on, so a re-tuned level 1 still gets won.
        nlohmann::json won;
        for (const char* shot : {"drag 960 700 610 300 20", "drag 960 700 560 350 20", "drag 960 700 510 400 20",
                                 "drag 960 700 610 250 20"}) {
            game.send(shot);
            game.send("wait 5");
            won = game.dump();
            ASSERT_FALSE(won.is_discarded());
            if (won["statics"]["BottleScript.LevelCompleted"] == true) break;
        }
        ASSERT_EQ(won["statics"]["BottleScript.LevelCompleted"], true) << "a shot won level 1";
        stars = won["statics"]["BottleScript.StarsToDisplay"].get<int>();
        EXPECT_GE(stars, 1);
        EXPECT_TRUE(activeObject(won, "Canvas/NextPlatformsGO"));
        EXPECT_EQ(game.kill(), SIGKILL);
    }
    {
        HeadlessGame again(dir);
        ASSERT_TRUE(again.ok());
        for (const char* line : {"frames 300", "click ContinueBtn", "frames 60", "click LevelsBtn", "frames 2"})
            again.send(line);
        nlohmann::json after = again.dump();
        ASSERT_FALSE(after.is_discarded());
        EXPECT_EQ(after["settings"]["LevelUnlocked1"], 1);
        EXPECT_EQ(after["settings"]["NoOfStars0"], stars) << "the stars the next-level panel showed";
        EXPECT_EQ(after["settings"]["PanelNo"], 1);
        const std::string level1 = "Canvas/LevelsPanel/LevelsPanelCard/LevelsTrans/Level1/Unlocked/";
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(activeObject(after, level1 + "Star" + std::to_string(s + 1)), s < stars) << "star " << s + 1;
        EXPECT_TRUE(activeObject(after, "Canvas/LevelsPanel/LevelsPanelCard/LevelsTrans/Level2/Unlocked"));
        EXPECT_FALSE(activeObject(after, "Canvas/LevelsPanel/LevelsPanelCard/LevelsTrans/Level3/Unlocked"));
        again.send("quit");
    }
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
