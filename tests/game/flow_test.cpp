// Level flow of the game manager: creation, the start routine, next / restart / home, the
// back key, interstitial pacing, themes and the sling facing.

#include "GameFixture.h"

#include "engine/Camera.h"
#include "engine/Format.h"
#include "engine/Render.h"

#include <set>

using gametest::GameFixture;

// The first start on an empty store: the manager is the registered instance, level 0 and panel 1
// are chosen, and of the panels checked only the start screen is open. The 0.6 s run comes first
// so that the delayed parts of the start routine have finished before anything is read.
TEST_F(GameFixture, FreshInstallStartsOnTheStartScreen) {
    run(0.6f);
    EXPECT_EQ(Manager::instance.get(), m);
    EXPECT_EQ(Manager::PlatformNo, 0);
    EXPECT_EQ(m->PanelNo, 1);
    EXPECT_TRUE(play->activeSelf());
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_FALSE(reward->activeSelf());
    EXPECT_FALSE(rate->activeSelf());
    // The whole list is compared, so a second banner request during the start would fail here too.
    EXPECT_EQ(hostCalls("ShowBanner"), std::vector<std::string>{"DOWN"});
    // Screen frame and walls for a 1920x1080 screen with a camera of half-height 5.
    const float halfW = 5.0f * 1920 / 1080;
    // The half-width is 5 * 1920 / 1080 = 8.889, which makes p the top left corner of the view,
    // (-8.889, 5). The walls and the sling are placed relative to the same edges.
    EXPECT_NEAR(Manager::p.x, -halfW, 1e-4);
    EXPECT_NEAR(Manager::p.y, 5, 1e-4);
    // The top wall is centred 21 units above the upper edge, while the other three sit half a unit
    // outside theirs: -5 - 0.5 = -5.5 at the bottom and 8.889 + 0.5 = 9.389 at the sides.
    EXPECT_NEAR(walls[0]->transform().position().y, 26, 1e-4);
    EXPECT_NEAR(walls[1]->transform().position().y, -5.5, 1e-4);
    EXPECT_NEAR(walls[2]->transform().position().x, -halfW - 0.5f, 1e-4);
    EXPECT_NEAR(walls[3]->transform().position().x, halfW + 0.5f, 1e-4);
    // The sling stands at 70 % of the half-width on the left, x = -6.222. Its height is held only
    // to the range -2.5 to 0, not to one value.
    EXPECT_NEAR(sling->transform().position().x, -halfW * 0.7f, 1e-4);
    EXPECT_LE(sling->transform().position().y, 0);
    EXPECT_GE(sling->transform().position().y, -2.5f);
    EXPECT_EQ(m->startScale, (eng::Vec2{0.8f, 0.9f}));
    // The counter goes up by one per start and the prompt needs it above 0. The first start leaves
    // -1, so the second gives 0 and the third gives 1.
    EXPECT_EQ(store("ShowRate"), -1);
}

// A second manager asks for its own removal as soon as it is added. The two frames let that
// removal happen, because its clean-up must not clear or replace the instance that the first one
// holds.
TEST_F(GameFixture, ASecondManagerLeavesTheFirstAsInstance) {
    eng::GameObject& other = eng::createObject("Manager2");
    Manager& second = other.addComponent<Manager>();
    EXPECT_EQ(Manager::instance.get(), m);
    EXPECT_TRUE(second.destroyRequested());
    frames(2);
    EXPECT_EQ(Manager::instance.get(), m);
}

TEST_F(GameFixture, StoredLevelOutsideTheListIsReadAsZero) {
    struct Case { int stored; int expected; };
    // Valid levels are 0 to 59, so 59 is kept while 60 and -3 both read as 0. Going on to the next
    // level must then stay in range as well: from 59 it wraps to 0.
    for (Case c : {Case{-3, 0}, Case{7, 7}, Case{59, 59}, Case{60, 0}, Case{1000, 0}}) {
        boot({{"PlatformNo", c.stored}});
        EXPECT_EQ(Manager::PlatformNo, c.expected) << "stored " << c.stored;
        m->InstPlatformNext();
        EXPECT_GE(Manager::PlatformNo, 0);
        EXPECT_LT(Manager::PlatformNo, 60);
        // Longer than the 0.2 s start delay, so a level has to exist by now whatever number was
        // stored.
        run(0.3f);
        EXPECT_TRUE(m->Platform) << "stored " << c.stored;
    }
}

// Choosing a level acts in two steps. The panels switch and the number is stored at once, and the
// level object itself appears only after 0.2 s.
TEST_F(GameFixture, ChosenLevelStartsAfterAFifthOfASecond) {
    run(0.6f);
    levels->setActive(true);
    m->InstPlatform(3);
    EXPECT_FALSE(levels->activeSelf());
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_EQ(store("PlatformNo"), 3);
    // 0.15 s is still short of the delay and the further 0.1 s makes 0.25 s, so the two checks
    // bracket the moment of creation.
    run(0.15f);
    EXPECT_FALSE(m->Platform);
    run(0.1f);
    ASSERT_TRUE(m->Platform);
    EXPECT_EQ(m->Platform->transform().position(), (eng::Vec3{0, 1, 0}));
    // The ball count and the ball objects under their parent are set up together and must agree.
    EXPECT_EQ(Manager::TotalBalls, 5);
    EXPECT_EQ(ballsTrans->transform().childCount(), 5u);
    EXPECT_EQ(hostCalls("FlurryCall2").back(), "PlatformNo: ***3");
    EXPECT_EQ(hostCalls("HideBanner").size(), 1u);
}

// Leaving level 59 for the first time goes to 0, stores FirstRun and reports the finish once. With
// FirstRun set, each later step draws a random level, even from level 0, where counting on would
// give 1.
TEST_F(GameFixture, NextAfterTheLastLevelWrapsOnceThenDrawsRandomLevels) {
    boot({{"PlatformNo", 59}});
    run(0.6f);
    m->InstPlatformNext();
    EXPECT_EQ(Manager::PlatformNo, 0);
    EXPECT_EQ(store("FirstRun"), 1);
    EXPECT_EQ(hostCalls("FlurryCall"), std::vector<std::string>{"Finished All Levels"});
    std::set<int> seen;
    // The draw covers 5 to 58, which is 54 levels, so 300 draws give each between five and six on
    // average. That is why both ends are expected among the levels seen.
    for (int i = 0; i < 300; ++i) {
        m->InstPlatformNext();
        ASSERT_GE(Manager::PlatformNo, 5);
        ASSERT_LE(Manager::PlatformNo, 58);
        seen.insert(Manager::PlatformNo);
    }
    EXPECT_TRUE(seen.count(5) && seen.count(58)) << "both ends are drawn";
    // Still one report after 300 more steps: finishing is announced on the first wrap only.
    EXPECT_EQ(hostCalls("FlurryCall").size(), 1u);
}

// The new number is in the store before the level object exists, so progress does not depend on
// the 0.2 s start delay running out.
TEST_F(GameFixture, NextSavesAndFlushesTheFollowingLevel) {
    boot({{"PlatformNo", 4}});
    run(0.6f);
    m->InstPlatformNext();
    EXPECT_EQ(Manager::PlatformNo, 5);
    EXPECT_EQ(store("PlatformNo"), 5);
    run(0.25f);
    EXPECT_TRUE(m->Platform);
}

// The starts add up as button 1, next 2, restart 3, button 4, restart 5, next 6, restart 7. The
// counter returns to 0 with the seventh, which begins the next round of seven.
TEST_F(GameFixture, EverySeventhLevelStartShowsAnInterstitial) {
    run(0.6f);
    // Any mix of level buttons, next and restarts counts.
    startLevel(0);
    m->InstPlatformNext();
    // The waits differ because next takes 0.2 s to bring up the level and a restart about half of
    // that. Each start is complete before the following one is asked for.
    run(0.25f);
    m->RestartAll();
    run(0.15f);
    startLevel(2);
    m->RestartAll();
    run(0.15f);
    m->InstPlatformNext();
    run(0.25f);
    EXPECT_TRUE(hostCalls("ShowInterstitial").empty()) << "six starts";
    m->RestartAll();
    run(0.15f);
    EXPECT_EQ(hostCalls("ShowInterstitial").size(), 1u) << "the seventh";
    EXPECT_EQ(m->AdCounter, 0);
}

TEST_F(GameFixture, RestartMakesAFreshInstanceAndClearsBallsAndTarget) {
    run(0.6f);
    startLevel(1);
    eng::GameObject* first = m->Platform.get();
    // One ball lies loose in the scene and the other hangs under the sling, as balls can be in
    // either place when the player restarts. Both have to go.
    eng::createObject("Ball");
    eng::GameObject& held = eng::createObject("Ball", &sling->transform());
    (void)held;
    // Set by hand to stand for a level already won. The flag is static and outlives the level
    // object, so the restart itself has to clear it.
    BottleScript::LevelCompleted = true;
    m->RestartAll();
    // The count is zeroed at once, while the old level still exists until the end of the frame.
    // The new instance then counts its own two bottles from zero, which gives the 2 checked at the
    // end and not 4.
    EXPECT_EQ(ReposPlatformAspect::NoOfBottles, 0);
    EXPECT_FALSE(BottleScript::LevelCompleted);
    EXPECT_EQ(hostCalls("FlurryCall2").back(), "Restart Level : ***1");
    frames(1);
    EXPECT_TRUE(named("Ball").empty());
    EXPECT_FALSE(m->Platform) << "removed at the end of the frame";
    run(0.1f);
    ASSERT_TRUE(m->Platform);
    EXPECT_NE(m->Platform.get(), first);
    EXPECT_EQ(ReposPlatformAspect::NoOfBottles, 2);
}

// Home removes the level twice, at once and again half a second later. The second removal must
// recognise that a newer level has taken the place of the one it was meant for.
TEST_F(GameFixture, HomeRemovesTheLevelButNotOneStartedRightAfter) {
    run(0.6f);
    startLevel(2);
    m->Home();
    EXPECT_TRUE(play->activeSelf());
    frames(1);
    EXPECT_FALSE(m->Platform);
    // A new level within the half second of Home's second removal.
    m->InstPlatform(4);
    run(0.25f);
    ASSERT_TRUE(m->Platform);
    eng::GameObject* fresh = m->Platform.get();
    // Together with the 0.25 s before, this passes the half second, so the second removal has had
    // its chance. The same pointer proves the level was neither removed nor made again.
    run(0.5f);
    EXPECT_TRUE(m->Platform);
    EXPECT_EQ(m->Platform.get(), fresh);
}

// One theme's pictures at a time: a level asks for its theme's as it is chosen (drawn during the
// fifth of a second before it shows) and lets the other themes' go once it shows; the first
// theme's stay.
TEST_F(GameFixture, OnlyTheShownThemesPicturesAreKept) {
    std::vector<std::string> later;
    // Counting starts at 1 because the first theme's pictures are never deferred. The list becomes
    // TestBG1, TestStand1, TestBG2 and so on up to theme index 3.
    for (int t = 1; t < 4; ++t) later.insert(later.end(), {"TestBG" + std::to_string(t), "TestStand" + std::to_string(t)});
    eng::deferSprites(later);
    eng::buildAtlas();
    // A sprite has an atlas page of 0 or more only while its picture is packed; a negative page
    // means it is known by name but not loaded.
    auto packed = [](const std::string& name) { return eng::findSprite(name)->page >= 0; };
    EXPECT_TRUE(packed("TestBG0"));
    EXPECT_FALSE(packed("TestBG2"));
    run(0.6f);
    // Level 35 falls in the range 30 to 44, which is theme index 2. Choosing it only requests the
    // pictures, and the atlas build that follows packs them.
    m->InstPlatform(35);  // the third theme
    eng::buildAtlas();    // what the frames meanwhile do in the background
    EXPECT_TRUE(packed("TestBG2"));
    EXPECT_TRUE(packed("TestStand2"));
    run(0.25f);
    ASSERT_TRUE(m->Platform);
    EXPECT_EQ(bg->getComponent<eng::SpriteRenderer>()->sprite, eng::findSprite("TestBG2"));
    EXPECT_FALSE(packed("TestBG1"));
    EXPECT_FALSE(packed("TestBG3"));
    m->DestroyPlatform();
    run(0.1f);
    // Level 3 belongs to theme index 0, whose pictures are still packed, so this start only has to
    // let the pictures of index 2 go.
    startLevel(3);  // the first theme: the third's go
    eng::buildAtlas();
    EXPECT_EQ(bg->getComponent<eng::SpriteRenderer>()->sprite, eng::findSprite("TestBG0"));
    EXPECT_TRUE(packed("TestBG0"));
    EXPECT_FALSE(packed("TestBG2"));
    EXPECT_FALSE(packed("TestStand2"));
}

// One press does one thing: it closes what is open, or, with nothing open, pauses a running level
// or asks about leaving on the start screen. The cases set each panel explicitly, so none depends
// on what the previous one left behind.
TEST_F(GameFixture, BackKeyClosesPanelsInOrder) {
    run(0.6f);
    struct Case {
        const char* what;
        bool next, restart, settings, info, onStartScreen;
        bool pauses, exitPrompt;
    };
    const Case cases[] = {
        {"next-level and settings panels", true, false, true, false, false, false, false},
        {"restart panel", false, true, false, false, false, false, false},
        {"info panel on the start screen", false, false, false, true, true, false, false},
        {"nothing open while playing", false, false, false, false, false, true, false},
        {"nothing open on the start screen", false, false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        next->setActive(c.next);
        restart->setActive(c.restart);
        settingsPanel->setActive(c.settings);
        info->setActive(c.info);
        play->setActive(c.onStartScreen);
        // Host calls pile up over all the cases, so each case compares the count before and after
        // its own key press.
        std::size_t exitBefore = hostCalls("ShowExitPanel").size();
        // Read once and dropped, so that the second call after the key returns only what this
        // press logged.
        newLog();
        pressBack();
        EXPECT_FALSE(next->activeSelf()) << c.what;
        EXPECT_FALSE(settingsPanel->activeSelf()) << c.what;
        EXPECT_FALSE(info->activeSelf()) << c.what;
        // The restart card doubles as the pause card. It ends open only where the press paused the
        // game, and a card that was already open is closed and not shown again.
        EXPECT_EQ(restart->activeSelf(), c.pauses) << c.what;
        if (c.pauses) {
            EXPECT_EQ(title->getComponent<eng::Label>()->text, "PAUSE");
        }
        EXPECT_EQ(hostCalls("ShowExitPanel").size() - exitBefore, c.exitPrompt ? 1u : 0u) << c.what;
        EXPECT_EQ(contains(newLog(), "Banner Exit"), c.exitPrompt) << c.what;
        restart->setActive(false);
    }
}

// The start screen is open again after this press, yet the same press must not go on to the exit
// prompt.
TEST_F(GameFixture, BackKeyOnTheLevelSelectGoesHome) {
    run(0.6f);
    m->Levels();
    EXPECT_FALSE(play->activeSelf());
    pressBack();
    EXPECT_FALSE(levels->activeSelf());
    EXPECT_TRUE(play->activeSelf());
    EXPECT_TRUE(hostCalls("ShowExitPanel").empty());
}

// The prompt lies over the start screen, so a press that fell through would open the exit prompt
// or the pause card. The stored -4 needs five more starts to reach 1, the first value that prompts
// again.
TEST_F(GameFixture, BackKeyOnTheRatePromptOnlyAnswersLater) {
    run(0.6f);
    rate->setActive(true);
    settingsPanel->setActive(false);
    pressBack();
    EXPECT_FALSE(rate->activeSelf());
    EXPECT_EQ(store("ShowRate"), -4);
    EXPECT_TRUE(hostCalls("ShowExitPanel").empty());
    EXPECT_FALSE(restart->activeSelf());
    EXPECT_TRUE(play->activeSelf());
}

TEST_F(GameFixture, ThemesFollowThePanels) {
    run(0.6f);
    struct Case { int level; int theme; std::vector<int> glowing; eng::Vec3 stand; };
    // Themes change every 15 levels, so the cases are the first and last level of each range: 14 /
    // 15 = 0 and 15 / 15 = 1 in whole numbers. The last theme lights no glow at all.
    const Case cases[] = {
        {0, 0, {0}, {0, 0.41f, 0}},       {14, 0, {0}, {0, 0.41f, 0}},
        {15, 1, {1, 2}, {-0.023f, 0.333f, 0}}, {29, 1, {1, 2}, {-0.023f, 0.333f, 0}},
        {30, 2, {3}, {-0.01f, 0.418f, 0}}, {44, 2, {3}, {-0.01f, 0.418f, 0}},
        {45, 3, {}, {0, 0.322f, 0}},      {59, 3, {}, {0, 0.322f, 0}},
    };
    for (const Case& c : cases) {
        // The number is set directly and no level is started, so the background, stand and glows
        // must follow from it alone.
        Manager::PlatformNo = c.level;
        m->SetBGandStand();
        EXPECT_EQ(bg->getComponent<eng::SpriteRenderer>()->sprite, m->BGs[std::size_t(c.theme)]) << c.level;
        EXPECT_EQ(stand->getComponent<eng::SpriteRenderer>()->sprite, m->Stands[std::size_t(c.theme)]) << c.level;
        EXPECT_EQ(stand->transform().localPosition(), c.stand) << c.level;
        for (int g = 0; g < 4; ++g) {
            bool on = std::find(c.glowing.begin(), c.glowing.end(), g) != c.glowing.end();
            EXPECT_EQ(glow[std::size_t(g)]->activeSelf(), on) << "level " << c.level << " glow " << g;
        }
    }
}

TEST_F(GameFixture, SlingFacesTheShotWhileAiming) {
    run(0.6f);
    struct Case { bool inverted; float m; bool mirrored; };
    // On a normal level the sling is mirrored only below -0.01, so -0.01 itself is not mirrored
    // and -0.02 is. On an inverted level the limit moves to the positive side: 0.01 still mirrors
    // and 0.02 does not.
    const Case cases[] = {
        {false, -0.02f, true}, {false, -0.01f, false}, {false, 0.5f, false}, {false, -3.0f, true},
        {true, 0.01f, true},   {true, 0.02f, false},   {true, -1.0f, true},
    };
    BowControl::isAiming = true;
    for (const Case& c : cases) {
        ReposPlatformAspect::invertPosPlatform = c.inverted;
        TrajectoryScript::magnitude = c.m;
        frames(1);
        eng::Vec3 s = slingGraphic->transform().localScale();
        // Only the sign of x changes. The size stays that of startScale, 0.8 by 0.9, however often
        // the sling turns.
        EXPECT_FLOAT_EQ(s.x, c.mirrored ? -0.8f : 0.8f) << c.inverted << " " << c.m;
        EXPECT_FLOAT_EQ(s.y, 0.9f);
    }
    // Not aiming: left alone.
    BowControl::isAiming = false;
    // The last case left the sling mirrored, so it is turned back first. A magnitude of -5 would
    // mirror it in either layout if the aiming flag were ignored.
    slingGraphic->transform().setLocalScale({0.8f, 0.9f, 0});
    TrajectoryScript::magnitude = -5;
    frames(1);
    EXPECT_FLOAT_EQ(slingGraphic->transform().localScale().x, 0.8f);
}

// Everything is reflected about x = 0: the sling moves from -6.222 to +6.222, and its graphic and
// the level both get a negative x scale.
TEST_F(GameFixture, InvertedLevelMirrorsLayoutAndSling) {
    run(0.6f);
    // Set before the level starts, since the builder put into slot 6 makes its level only when
    // that start runs.
    gametest::nextLevelSettings().inverted = true;
    m->PlatformsGO[6] = []() -> eng::GameObject& { return gametest::buildTestLevel(); };
    startLevel(6);
    ASSERT_TRUE(m->Platform);
    EXPECT_NEAR(sling->transform().position().x, -Manager::p.x * 0.7f, 1e-4);
    EXPECT_FLOAT_EQ(slingGraphic->transform().localScale().x, -0.8f);
    EXPECT_FLOAT_EQ(m->Platform->transform().localScale().x, -1.0f);
}

// The counter reads -1, 0, 1 on the first three starts, so the prompt shows on the third.
// Answering later puts it at -4, and the next five starts count -3, -2, -1, 0, 1. It shows on the
// eighth and, left unanswered, again on the ninth with 2.
TEST_F(GameFixture, RatePromptCycle) {
    // Starts of the main scene with the store carried over; RateLater answered on the third.
    std::map<std::string, int> saved;
    std::vector<int> shownOn;
    for (int startNo = 1; startNo <= 9; ++startNo) {
        boot(saved);
        run(0.6f);
        if (rate->activeSelf()) {
            shownOn.push_back(startNo);
            if (startNo == 3) m->RateLater();
        }
        // Copied out after the answer and before the next boot, which begins from these values
        // alone.
        saved = eng::settings().values();
    }
    EXPECT_EQ(shownOn, (std::vector<int>{3, 8, 9}));
    // Answered for good.
    saved["Rated"] = 1;
    boot(saved);
    run(0.6f);
    EXPECT_FALSE(rate->activeSelf());
}
