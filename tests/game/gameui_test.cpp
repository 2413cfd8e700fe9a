// The in-game UI on its own: set-up, the back key's exit menu, pause and resume, the music
// indicator toggle.

#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/Sprite.h"
#include "engine/UI.h"
#include "ui/GameUIControl.h"

namespace {

// Builds the UI component by hand on a bare engine, with plain objects in place of a scene. The
// raw pointers refer to objects of the current engine and are valid only until the next boot or
// TearDown.
class GameUITest : public ::testing::Test {
protected:
    std::unique_ptr<eng::Engine> engine;
    GameUIControl* ui = nullptr;
    eng::GameObject *tutorial = nullptr, *dots = nullptr, *pauseMenu = nullptr, *exitMenu = nullptr,
                    *gameOver = nullptr;
    eng::Label* score = nullptr;
    eng::UIImage* indicator = nullptr;
    eng::Transform* walls[4] = {};
    const eng::Sprite* onSprite = nullptr;
    const eng::Sprite* offSprite = nullptr;

    void SetUp() override { boot(0); }

    // Can be called again inside a test to start over. With 0 the soundOn key stays absent, as on
    // a first start; any other value is stored before the component is set up, because the set-up
    // reads it.
    void boot(int soundOnKey) {
        ui = nullptr;
        // The old engine goes before the new one is made, so two never exist at once.
        engine.reset();
        eng::setLogEcho(false);
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{2400, 1080, 5});
        if (soundOnKey) eng::settings().setInt("soundOn", soundOnKey);
        // A static flag outlives the engine, so it is cleared here and in TearDown to keep one
        // test from affecting the next.
        GameUIControl::pause = false;
        eng::registerSprite("ui_test_on", 2, 2, 100, {0.5f, 0.5f}, [](eng::Image&) {});
        eng::registerSprite("ui_test_off", 2, 2, 100, {0.5f, 0.5f}, [](eng::Image&) {});
        onSprite = eng::findSprite("ui_test_on");
        offSprite = eng::findSprite("ui_test_off");
        auto obj = [](const char* n, bool active) -> eng::GameObject& {
            eng::GameObject& o = eng::createObject(n);
            o.setActive(active);
            return o;
        };
        tutorial = &obj("Tutorial", false);
        dots = &obj("Dots", true);
        pauseMenu = &obj("PauseMenu", false);
        exitMenu = &obj("ExitMenu", false);
        gameOver = &obj("GameOver", false);
        score = &eng::createObject("Score").addComponent<eng::Label>();
        indicator = &eng::createObject("Indicator").addComponent<eng::UIImage>();
        const char* names[4] = {"Top", "Bottom", "Left", "Right"};
        for (int i = 0; i < 4; ++i) walls[i] = &eng::createObject(names[i]).transform();
        // The host stays inactive while its fields are filled in, which holds back the component's
        // set-up. Activating it last lets the set-up find every reference in place.
        eng::GameObject& host = obj("GameUI", false);
        ui = &host.addComponent<GameUIControl>();
        ui->tutororialMenu = tutorial;
        ui->tutorialDots = dots;
        ui->pauseMenu = pauseMenu;
        ui->exitMenu = exitMenu;
        ui->gameOverMenu = gameOver;
        ui->pauseMenuScoreDisplay = score;
        ui->soundIndicatorImage = indicator;
        ui->soundOnSprite = onSprite;
        ui->soundOffSprite = offSprite;
        ui->topWall = walls[0];
        ui->botWall = walls[1];
        ui->leftWall = walls[2];
        ui->rightWall = walls[3];
        // Deliberately not 1, so that the set-up test can tell a restored time scale from one that
        // was never touched.
        eng::Time::setTimeScale(0.5f);
        host.setActive(true);
    }
    void TearDown() override {
        ui = nullptr;
        engine.reset();
        GameUIControl::pause = false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->tick(1.0f / 60);
    }
    void back() {
        // The key is only queued here; the frame that follows lets the component see it.
        engine->input().keyDown(eng::Key::Back);
        frames(1);
    }
};

// These walls sit exactly on the view edges, at 5 and -5 and at 5 * 2400 / 1080 = 11.11 to each
// side. A stored soundOn of 1 means the music is off, and an absent key counts as on.
TEST_F(GameUITest, SetUpPlacesWallsShowsTutorialAndRestoresTime) {
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_TRUE(tutorial->activeSelf());
    EXPECT_FALSE(dots->activeSelf());
    const float halfW = 5.0f * 2400 / 1080;
    EXPECT_NEAR(walls[0]->position().y, 5, 1e-4);
    EXPECT_NEAR(walls[1]->position().y, -5, 1e-4);
    EXPECT_NEAR(walls[2]->position().x, -halfW, 1e-4);
    EXPECT_NEAR(walls[3]->position().x, halfW, 1e-4);
    EXPECT_EQ(indicator->sprite, onSprite);
    boot(1);
    EXPECT_EQ(indicator->sprite, offSprite);
}

// Closing restores time at once but holds the pause flag for 0.25 s, about 15 frames. It is still
// set after 12 frames and must be clear after 17.
TEST_F(GameUITest, BackOpensThenClosesTheExitMenu) {
    back();
    EXPECT_TRUE(exitMenu->activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameUIControl::pause);
    back();
    EXPECT_FALSE(exitMenu->activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_TRUE(GameUIControl::pause) << "cleared 0.25 s later";
    frames(12);
    EXPECT_TRUE(GameUIControl::pause);
    frames(5);
    EXPECT_FALSE(GameUIControl::pause);
}

// With the game-over menu up, the key neither opens the exit menu nor stops time.
TEST_F(GameUITest, BackIsIgnoredWhileGameOverShows) {
    gameOver->setActive(true);
    back();
    EXPECT_FALSE(exitMenu->activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
}

TEST_F(GameUITest, PauseStopsTimeAndShowsTheScore) {
    ui->PauseGame();
    EXPECT_TRUE(pauseMenu->activeSelf());
    EXPECT_EQ(score->text, "0");
    EXPECT_EQ(eng::Time::timeScale(), 0.0f);
    ui->GoHome();
    EXPECT_FALSE(GameUIControl::pause);
    EXPECT_EQ(eng::Time::timeScale(), 1.0f);
    // Paused a second time so that time stands still when the object is disabled. Otherwise a
    // scale of 0 would stay behind with nothing left to undo it.
    ui->PauseGame();
    ui->gameObject().setActive(false);
    EXPECT_EQ(eng::Time::timeScale(), 1.0f) << "disabling restores time";
}

// The two keys differ only in the case of the first letter. Reading SoundOn with a default of 7
// and getting 7 back shows that nothing was written to it.
TEST_F(GameUITest, MusicToggleFlipsItsOwnKeyAndIndicator) {
    ui->ToggleMusic();
    EXPECT_EQ(eng::settings().getInt("soundOn", -1), 1);
    EXPECT_EQ(indicator->sprite, offSprite);
    EXPECT_EQ(eng::settings().getInt("SoundOn", 7), 7) << "the sound player's key is untouched";
    ui->ToggleMusic();
    EXPECT_EQ(eng::settings().getInt("soundOn", -1), 0);
    EXPECT_EQ(indicator->sprite, onSprite);
}

}  // namespace
