// The main scene end to end: its references and button names, a level won through real
// physics contacts and button presses, and progress that survives a killed process.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/SettingsStore.h"
#include "engine/Text.h"
#include "engine/UI.h"
#include "art/Art.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "host/LeaderBoard.h"
#include "host/Selling.h"
#include "scenes/Game.h"
#include "scenes/MainScene.h"
#include "game/StandInLevels.h"

namespace {

class MainSceneTest : public ::testing::Test {
protected:
    std::unique_ptr<eng::Engine> engine;

    void start(std::unique_ptr<eng::SettingsStore> store = nullptr, bool standIns = false) {
        eng::setLogEcho(false);
        Manager::instance.reset();
        BottleScript::LevelCompleted = false;
        // The game's art, as the game registers it before its first scene: the sprite registry
        // lives as long as the process, so without this a case would see the art only when an
        // earlier case in the same process had registered it.
        game::registerArt();
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{1920, 1080, 11});
        if (store) engine->setSettings(std::move(store));
        eng::registerScene("MainScene", [standIns] {
            game::buildMainScene(standIns ? game::standInLevels() : std::vector<eng::Template>{});
        });
        eng::loadScene("MainScene");
        run(0.7f);
    }
    void TearDown() override {
        engine.reset();
        Manager::instance.reset();
    }
    void run(float seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) engine->tick(1.0f / 60);
    }
    /// Presses and releases the pointer on the centre of the active button `name`, as a finger does.
    void click(const std::string& name) {
        eng::GameObject* o = eng::find(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_NE(o->getComponent<eng::Button>(), nullptr) << name;
        eng::Vec2 c = o->getComponent<eng::UIRect>()->screenRect().center();
        engine->input().pointerDown(c);
        run(1.0f / 60);
        engine->input().pointerUp(c);
        run(1.0f / 60);
    }
    /// Drops every bottle of the level onto the grass.
    void dropBottles() {
        ASSERT_TRUE(Manager::instance->Platform);
        for (auto* b : Manager::instance->Platform->getComponentsInChildren<BottleScript>())
            b->transform().setPosition({b->transform().position().x, -5.4f, 0});
        run(0.2f);
    }
};

TEST_F(MainSceneTest, EveryReferenceIsSetAndNamedAfterItsField) {
    start();
    Manager* m = Manager::instance.get();
    ASSERT_NE(m, nullptr);
    const std::pair<const char*, eng::GameObject*> refs[] = {
        {"SlingShot", m->SlingShot.get()},     {"BG", m->BG.get()},
        {"Stand", m->Stand.get()},             {"NextPlatformsGO", m->NextPlatformsGO.get()},
        {"RestartGO", m->RestartGO.get()},     {"RewardBtn", m->RewardBtn.get()},
        {"LevelsPanel", m->LevelsPanel.get()}, {"playScreen", m->playScreen.get()},
        {"SettingsPanel", m->SettingsPanel.get()}, {"SoundOnBtn", m->SoundOnBtn.get()},
        {"SoundOffBtn", m->SoundOffBtn.get()}, {"RatePanel", m->RatePanel.get()},
        {"InfoPanel", m->InfoPanel.get()},     {"PauseBtn", m->PauseBtn.get()},
        {"PlusOne", m->PlusOne.get()},
    };
    for (auto& [name, o] : refs) {
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->name(), name);
    }
    EXPECT_EQ(m->BallsTrans->gameObject().name(), "BallsTrans");
    EXPECT_EQ(m->StarsTrans->gameObject().name(), "StarsTrans");
    EXPECT_EQ(m->LevelsTrans->gameObject().name(), "LevelsTrans");
    EXPECT_EQ(m->levelNo->gameObject().name(), "levelNo");
    EXPECT_EQ(m->PlatformsGO.size(), 60u);
    EXPECT_EQ(m->StarsLevel.size(), 3u);
    EXPECT_EQ(m->GlowRays.size(), 4u);
    EXPECT_EQ(m->topWall->gameObject().name(), "TopColl");
    EXPECT_EQ(m->botWall->gameObject().compareTag("bottom"), true);
    EXPECT_EQ(m->SlingShot->transform().child(0)->gameObject().name(), "Sling");
    // The restart panel's title lives on the first child of its first child.
    m->PauseMenu();
    eng::GameObject& title = m->RestartGO->transform().child(0)->child(0)->gameObject();
    ASSERT_NE(title.getComponent<eng::Label>(), nullptr);
    EXPECT_EQ(title.getComponent<eng::Label>()->text, "PAUSE");
}

TEST_F(MainSceneTest, TheSlingshotPostReachesBelowTheScreenAtAnyHeightAndTheme) {
    start();
    Manager* m = Manager::instance.get();
    eng::Transform& sling = m->SlingShot->transform();
    const float screenBottom = eng::mainCamera().screenToWorldPoint({0, 0, 0}).y;
    struct Case {
        float slingY;
        int level;
    };
    // The layout's range of heights (down to half the screen) and a bounce level's higher spot.
    const Case cases[] = {{-2.5f, 0}, {0.0f, 20}, {-1.2f, 35}, {2.5f, 50}};
    for (const Case& c : cases) {
        Manager::PlatformNo = c.level;
        m->SetBGandStand();
        sling.setPosition({sling.position().x, c.slingY, 0});
        run(1.0f / 60);
        auto* r = m->Stand->getComponent<eng::SpriteRenderer>();
        ASSERT_NE(r, nullptr);
        const float top = m->Stand->transform().position().y;
        const float forkY = sling.child(0)->position().y;
        EXPECT_NEAR(top, forkY + 0.14f, 0.1f) << "the post starts under the fork, y " << c.slingY;
        EXPECT_LT(top - r->drawSize().y, screenBottom) << "the post reaches the ground, y " << c.slingY;
        EXPECT_EQ(r->sprite, m->Stands[std::size_t(Manager::ThemeOf(c.level))]);
    }
}

TEST_F(MainSceneTest, ALevelButtonsMarkerStaysClearOfItsTwoDigitNumber) {
    ASSERT_TRUE(eng::fontAvailable(true));
    auto store = std::make_unique<eng::SettingsStore>();
    store->setInt("PanelNo", 3);
    for (int level : {37, 43}) {
        store->setInt("LevelUnlocked" + std::to_string(level), 1);
        store->setInt("NoOfStars" + std::to_string(level), 3);
    }
    start(std::move(store));
    Manager::instance->Levels();
    run(1.0f);  // the panel has popped in
    for (const char* name : {"Level38", "Level44"}) {
        SCOPED_TRACE(name);
        eng::GameObject* button = eng::find(name);
        ASSERT_NE(button, nullptr);
        eng::Transform* open = button->transform().child(0);
        ASSERT_TRUE(open->child(4)->gameObject().activeSelf()) << "the marker shows";
        const eng::Label& number = *open->child(3)->gameObject().getComponent<eng::Label>();
        const eng::Rect box = number.gameObject().getComponent<eng::UIRect>()->screenRect();
        const eng::Vec2 drawn = number.fitted().size;
        ASSERT_GT(drawn.x, 0.0f);
        // The number is drawn centred in its box.
        const eng::Rect text{box.center().x - drawn.x / 2, box.center().y - drawn.y / 2, drawn.x, drawn.y};
        const eng::Rect mark = open->child(4)->gameObject().getComponent<eng::UIRect>()->screenRect();
        const bool apart = text.max().x <= mark.x || mark.max().x <= text.x || text.max().y <= mark.y ||
                           mark.max().y <= text.y;
        EXPECT_TRUE(apart) << "the number spans x " << text.x << ".." << text.max().x << ", y " << text.y << ".."
                           << text.max().y << "; the marker x " << mark.x << ".." << mark.max().x << ", y " << mark.y
                           << ".." << mark.max().y;
    }
}

TEST_F(MainSceneTest, TheSettingsCaptionsKeepClearOfTheirControls) {
    start();
    Manager::instance->SettingsOnOff();
    run(1.0f);
    auto rectOf = [](const char* name) {
        eng::GameObject* o = eng::find(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->getComponent<eng::UIRect>()->screenRect() : eng::Rect{};
    };
    struct Row {
        const char *caption, *control;
    };
    for (Row r : {Row{"SoundCaption", "SoundOnBtn"}, Row{"LanguageCaption", "LanguageBtn"}}) {
        const eng::Rect cap = rectOf(r.caption), ctl = rectOf(r.control);
        EXPECT_LE(cap.max().x, ctl.x) << r.caption << " runs under " << r.control;
    }
}

TEST_F(MainSceneTest, TheRestartCardShowsTheHintWithTheRewardElseAMessage) {
    start();
    Manager* m = Manager::instance.get();
    auto named = [](const char* name) {
        auto all = eng::findAllByName(name, true);
        return all.empty() ? nullptr : all.front();
    };
    eng::GameObject* hint = named("Hint");
    eng::GameObject* message = named("Message");
    eng::GameObject* line = named("MessageText");
    ASSERT_TRUE(hint && message && line);
    eng::Label* text = line->getComponent<eng::Label>();
    Manager::PlatformNo = 6;
    m->PauseMenu();
    run(1.0f / 60);
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_TRUE(message->activeSelf());
    EXPECT_EQ(text->text, "LEVEL 7");
    // The failure with a video ready: the reward button and its hint, no message.
    eng::Label* title = m->RestartGO->transform().child(0)->child(0)->gameObject().getComponent<eng::Label>();
    title->text = "FAILED";
    m->RewardBtn->setActive(true);
    run(1.0f / 60);
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_FALSE(message->activeSelf());
    // Without a video: the picture and "Out of balls!".
    m->RewardBtn->setActive(false);
    run(1.0f / 60);
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_TRUE(message->activeSelf());
    EXPECT_EQ(text->text, "Out of balls!");
}

TEST_F(MainSceneTest, TheHostReachesTheLeaderboardAndTheStoreByNameAndAWinReportsItsScore) {
    start();
    Manager* m = Manager::instance.get();
    ASSERT_TRUE(eng::SendMessage("LeaderBoard", "IsLogIn", "Alexander the Magnificent of Lower Topple"));
    run(1.0f / 60);
    EXPECT_TRUE(LeaderBoard::Login);
    EXPECT_EQ(m->PlayerName->text.rfind("Alexander the", 0), 0u) << m->PlayerName->text;
    EXPECT_EQ(m->PlayerName->text, "Alexander the Magnificent of Lower Topple") << "the name is kept whole";
    const eng::FittedText& shown = m->PlayerName->fitted();
    EXPECT_TRUE(shown.cut) << "a long name is drawn smaller, and cut, to fit the login button";
    EXPECT_LE(shown.size.x, m->PlayerName->gameObject().getComponent<eng::UIRect>()->screenRect().w);
    ASSERT_TRUE(eng::SendMessage("LeaderBoard", "IsLogIn", "Zoë"));
    run(1.0f / 60);
    EXPECT_EQ(m->PlayerName->text, "Zoë");
    ASSERT_TRUE(m->ImageForLeaderboard);
    EXPECT_TRUE(eng::SendMessage("Selling", "SetPrices", "0.99*0_1.99*1"));
    ASSERT_TRUE(Selling::Prices.has_value());
    EXPECT_EQ(Selling::Prices->size(), 2u);

    const nlohmann::json statics = game::gameStaticsJson();
    for (const char* key : {"LeaderBoard.Login", "LeaderBoard.iconPath", "AdManager.isVideoAvailable",
                            "AdManager.didFinishWatchingVideo", "TextManager.tmpJez", "PlayerControl.isAlive",
                            "_swipe.length", "PlayerDragScript.player", "platformSciptXaxis.movingPlatform",
                            "GameUIControl.pause", "Selling.Prices"})
        EXPECT_TRUE(statics.contains(key)) << key;
    EXPECT_EQ(statics["LeaderBoard.Login"], true);
    EXPECT_TRUE(statics["PlayerDragScript.player"].is_boolean());

    // The next-level panel reports the fallen bottles when it shows.
    click("PlayBtn");
    run(0.3f);
    std::size_t cursor = eng::logCount();
    dropBottles();
    ASSERT_TRUE(m->NextPlatformsGO->activeSelf());
    const auto lines = eng::logSince(cursor);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Add Score to Leaderboard  2"), lines.end());
}

/// A host whose every method fails, as one that has gone away.
struct DeadHost : eng::HostTransport {
    bool call(const std::string&, const std::optional<std::string>&, std::string& error) override {
        error = "host gone";
        return false;
    }
};

TEST_F(MainSceneTest, FailedHostCallsAreLoggedAndEveryActionGoesOn) {
    start();
    eng::host().setTransport(std::make_unique<DeadHost>());
    run(1.0f / 60);  // the host's buttons become available on their next frame
    Manager* m = Manager::instance.get();
    std::size_t cursor = eng::logCount();
    for (const char* b : {"LeaderboardBtn", "ShareBtn", "LogInBtn"}) click(b);
    click("RateUsBtn");
    click("PlayBtn");  // hides the banner on the way in
    run(0.3f);
    EXPECT_TRUE(m->Platform) << "the level started";
    EXPECT_TRUE(m->PauseBtn->activeSelf());
    dropBottles();
    EXPECT_TRUE(BottleScript::LevelCompleted) << "the win (and its score report) went through";
    EXPECT_TRUE(m->NextPlatformsGO->activeSelf());
    click("HomeBtn");
    run(0.6f);
    EXPECT_TRUE(m->playScreen->activeSelf());
    EXPECT_FALSE(m->Platform);
    const auto lines = eng::logSince(cursor);
    for (const char* method : {"LeaderboardOpen", "Share", "LogIn", "Rate", "HideBanner", "AddScore"}) {
        const std::string want = std::string("Host call ") + method + " failed";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; }))
            << want;
    }
    eng::host().setTransport(nullptr);
}

TEST_F(MainSceneTest, TheResultPanelShowsWithoutDrawingText) {
    // While the level is played its coming texts are drawn ahead, one a frame: the goal's
    // counts and the result panel's texts, level number included.
    start();
    Manager* m = Manager::instance.get();
    click("PlayBtn");
    run(0.3f);
    ASSERT_TRUE(m->Platform);
    for (int i = 0; i < 600 && eng::ui().aheadPending() > 0; ++i) run(1.0f / 60);
    EXPECT_EQ(eng::ui().aheadPending(), 0u);
    eng::ui().buildDrawList();
    const std::uint64_t before = eng::textsDrawn();
    dropBottles();
    ASSERT_TRUE(m->NextPlatformsGO->activeSelf());
    eng::ui().buildDrawList();
    EXPECT_EQ(eng::textsDrawn(), before);

    // While the result shows, the next level's goal display is drawn ahead too.
    for (int i = 0; i < 600 && eng::ui().aheadPending() > 0; ++i) run(1.0f / 60);
    const std::uint64_t next = eng::textsDrawn();
    click("NextBtn");
    for (int i = 0; i < 60 && !(m->Platform && m->GoalLevelText && m->GoalLevelText->gameObject().activeInHierarchy()); ++i)
        run(1.0f / 60);
    ASSERT_EQ(m->GoalLevelText->text, "LEVEL 2");
    eng::ui().buildDrawList();
    EXPECT_EQ(eng::textsDrawn(), next);
}

TEST_F(MainSceneTest, PlayWinAndContinueThroughTheButtons) {
    start();
    Manager* m = Manager::instance.get();
    click("PlayBtn");
    run(0.3f);
    ASSERT_TRUE(m->Platform);
    EXPECT_FALSE(m->playScreen->activeSelf());
    EXPECT_TRUE(m->PauseBtn->activeSelf());
    dropBottles();
    EXPECT_TRUE(BottleScript::LevelCompleted);
    EXPECT_TRUE(m->NextPlatformsGO->activeSelf());
    EXPECT_EQ(eng::settings().getInt("NoOfStars0", -1), 3);
    EXPECT_EQ(eng::settings().getInt("LevelUnlocked1", 0), 1);
    EXPECT_EQ(m->levelNo->text, "1");
    click("NextBtn");
    run(0.3f);
    EXPECT_EQ(Manager::PlatformNo, 1);
    ASSERT_TRUE(m->Platform);
    EXPECT_FALSE(m->NextPlatformsGO->activeSelf());
    // Pause and home through the buttons.
    click("PauseBtn");
    EXPECT_TRUE(m->RestartGO->activeSelf());
    click("HomeBtn");
    run(0.1f);
    EXPECT_TRUE(m->playScreen->activeSelf());
    EXPECT_FALSE(m->RestartGO->activeSelf());
    EXPECT_FALSE(m->Platform);
    // The level select shows level 2 open, and its button starts it.
    click("LevelsBtn");
    click("Level2");
    run(0.3f);
    EXPECT_EQ(Manager::PlatformNo, 1);
    EXPECT_TRUE(m->Platform);
}

// The level select's buttons stay from one opening to the next; the keyboard's focus still
// starts on the level being played, also when the mouse left it on another level's button.
TEST_F(MainSceneTest, TheLevelSelectsFocusStartsOnTheLevelBeingPlayed) {
    start();
    eng::settings().setInt("LevelUnlocked1", 1);
    auto focusedLevel = [] {
        const eng::Button* b = eng::ui().focusedButton();
        for (const eng::Transform* t = b ? &b->transform() : nullptr; t; t = t->parent())
            if (t->gameObject().name().starts_with("Level") && t->parent() &&
                t->parent()->gameObject().name() == "LevelsTrans")
                return t->gameObject().name();
        return std::string();
    };
    auto showFocus = [&] {
        engine->input().keyDown(eng::Key::Down);  // the first key only shows where the focus is
        run(2.0f / 60);
        EXPECT_TRUE(eng::ui().focusVisible());
    };
    click("LevelsBtn");
    showFocus();
    EXPECT_EQ(focusedLevel(), "Level1");
    click("Level2");  // the mouse hides the focus; it is still on level 1's button
    run(0.3f);
    ASSERT_EQ(Manager::PlatformNo, 1);
    click("PauseBtn");
    click("HomeBtn");
    run(0.1f);
    click("LevelsBtn");
    showFocus();
    EXPECT_EQ(focusedLevel(), "Level2");
}

TEST_F(MainSceneTest, ProgressSurvivesAKillRightAfterTheWin) {
    const auto dir = std::filesystem::temp_directory_path() / ("topple_flow_kill_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "settings.json";

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The player's process: wins level 1 (a stand-in of four balls) and is killed right
        // after.
        start(std::make_unique<eng::SettingsStore>(file), true);
        click("PlayBtn");
        run(0.3f);
        Manager::TotalBalls = 2;  // two shots spent of four: one star fewer than a perfect run
        for (auto* b : Manager::instance->Platform->getComponentsInChildren<BottleScript>())
            b->transform().setPosition({b->transform().position().x, -5.4f, 0});
        for (int i = 0; i < 30 && !BottleScript::LevelCompleted; ++i) engine->tick(1.0f / 60);
        // The win's flush is written on the store's thread; a kill loses at most the write in
        // flight, so the player is killed as soon as that one is on disk.
        eng::settings().waitForFlush();
        ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was killed, not ended";
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // A new run on the same data finds the stars and the unlock.
    start(std::make_unique<eng::SettingsStore>(file));
    EXPECT_EQ(eng::settings().getInt("NoOfStars0", -1), 2);
    EXPECT_EQ(eng::settings().getInt("LevelUnlocked1", 0), 1);
    click("LevelsBtn");
    eng::GameObject* two = eng::find("Level2");
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->transform().child(0)->gameObject().activeSelf()) << "level 2 unlocked";
    // A won level shows all three places, the stars it earned full and the rest empty.
    const Manager& m = *Manager::instance;
    ASSERT_TRUE(m.LevelStar && m.LevelStarEmpty);
    eng::Transform* one = eng::find("Level1")->transform().child(0);
    int shown = 0, full = 0;
    for (int s = 0; s < 3; ++s) {
        const eng::GameObject& star = one->child(std::size_t(s))->gameObject();
        if (!star.activeSelf()) continue;
        ++shown;
        full += star.getComponent<eng::UIImage>()->sprite == m.LevelStar ? 1 : 0;
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(full, 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
