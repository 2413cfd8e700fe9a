// Bottles and stars: the contact handler, the star rule, the keys a completion writes, the
// next-level panel, and a level won once per instance.

#include "GameFixture.h"

#include "audio/SoundsEff.h"
#include "engine/Audio.h"
#include "engine/Physics.h"
#include "layout/platformScipt.h"
#include "shooting/ArrowScript.h"

using gametest::GameFixture;

namespace {

// The tests hand this collider straight to onTriggerEnter, so no physics step is needed. Its tag
// tells the handler what was touched.
eng::Collider2D& zone(const std::string& name, const std::string& tag) {
    eng::GameObject& o = eng::createObject(name);
    o.setTag(tag);
    auto& c = o.addComponent<eng::BoxCollider2D>();
    c.setTrigger(true);
    return c;
}

}  // namespace

class BottleFixture : public GameFixture {
protected:
    // Gives an empty list when no level is loaded. The pointers belong to the current level and
    // must not be used once it is destroyed or replaced.
    std::vector<BottleScript*> bottles() const {
        std::vector<BottleScript*> out;
        if (m->Platform)
            for (auto* b : m->Platform->getComponentsInChildren<BottleScript>(true)) out.push_back(b);
        return out;
    }
};

// The rows fit 3 - ((balls - platforms) - left), held between 0 and 3. With 8 balls and 2
// platforms the spare is 6, so 4 left gives 3 - 2 = 1 star and 2 left would give -1, which becomes
// 0.
TEST(StarRule, BallsLeftAgainstTheLevelsSpare) {
    struct Case { int balls, platforms, left, stars; };
    const Case cases[] = {
        {5, 2, 5, 3}, {5, 2, 3, 3}, {5, 2, 2, 2}, {5, 2, 1, 1}, {5, 2, 0, 0},
        {8, 2, 2, 0}, {8, 2, 4, 1}, {8, 2, 6, 3},
        {3, 3, 0, 3}, {4, 4, 2, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BottleScript::StarsFor(c.balls, c.platforms, c.left), c.stars)
            << c.balls << " balls, " << c.platforms << " platforms, " << c.left << " left";
}

// The argument is the zero-based level just completed and the panel is that of the level after it,
// at 15 levels a panel. Completing 13 unlocks 14, still on panel 1; completing 14 unlocks 15, the
// first of panel 2. Completing 59 would lead to a fifth panel and stays at 4.
TEST(StarRule, PanelOfTheUnlockedLevel) {
    struct Case { int completed, panel; };
    for (Case c : {Case{0, 1}, Case{13, 1}, Case{14, 2}, Case{28, 2}, Case{29, 3}, Case{43, 3}, Case{44, 4},
                   Case{59, 4}})
        EXPECT_EQ(BottleScript::PanelAfter(c.completed), c.panel) << c.completed;
}

TEST_F(BottleFixture, LastBottleOnTheBottomCompletesTheLevel) {
    struct Case { int level, balls, platforms, left, stars, panel; };
    const Case cases[] = {
        {13, 5, 2, 2, 2, 1},
        {14, 5, 2, 0, 0, 2},
        {59, 8, 2, 2, 0, 4},
        {20, 3, 3, 1, 3, 2},
    };
    eng::Collider2D& bottom = zone("BottomColl", "bottom");
    for (const Case& c : cases) {
        run(0.6f);
        // Has to come before startLevel, since the template copies these values when it builds the
        // level. The order is balls, bottles to fall, platforms, inverted.
        gametest::nextLevelSettings() = {c.balls, 2, c.platforms, false};
        startLevel(c.level);
        ASSERT_EQ(bottles().size(), 2u);
        // Set after the level has started, because the layout's onEnable puts the counter back to
        // the full number of balls.
        Manager::TotalBalls = c.left;
        auto bs = bottles();
        bs[0]->onTriggerEnter(bottom);
        EXPECT_FALSE(BottleScript::LevelCompleted) << "one of two bottles";
        EXPECT_FALSE(next->activeSelf());
        bs[1]->onTriggerEnter(bottom);
        EXPECT_TRUE(BottleScript::LevelCompleted);
        EXPECT_TRUE(next->activeSelf());
        EXPECT_EQ(BottleScript::StarsToDisplay, c.stars) << "level " << c.level;
        EXPECT_EQ(store("NoOfStars" + std::to_string(c.level)), c.stars);
        EXPECT_EQ(store("PanelNo"), c.panel) << "level " << c.level;
        // The next level's key is written even after the last one: completing level 59 stores
        // LevelUnlocked60.
        EXPECT_EQ(store("LevelUnlocked" + std::to_string(c.level + 1)), 1);
        EXPECT_EQ(ReposPlatformAspect::NoOfBottles, 0);
        // The label counts from one while the level index and the stored keys count from zero.
        EXPECT_EQ(levelNoLabel->text, std::to_string(c.level + 1));
        for (int s = 0; s < 3; ++s) EXPECT_EQ(stars[std::size_t(s)]->activeSelf(), s < c.stars) << c.level;
        frames(1);
        EXPECT_FALSE(m->Platform) << "the level goes at the end of the frame";
        // Closed by hand so that the next pass can check that the panel is still hidden after only
        // one bottle.
        next->setActive(false);
    }
}

TEST_F(BottleFixture, ABottleCountedTwiceAndASecondCompletionInTheSameFrameDoNothing) {
    run(0.6f);
    // One fall is enough to win here, yet the level holds two bottles, which leaves a second one
    // to land after the win.
    gametest::nextLevelSettings() = {5, 1, 2, false};
    startLevel(3);
    eng::Collider2D& bottom = zone("BottomColl", "bottom");
    auto bs = bottles();
    bs[0]->onTriggerEnter(bottom);
    // The same bottle reports the bottom twice, and the count must stay at 1.
    bs[0]->onTriggerEnter(bottom);
    EXPECT_EQ(BottleScript::bottlesFall, 1);
    ASSERT_TRUE(BottleScript::LevelCompleted);
    ASSERT_TRUE(m->IsRoutineRunning("LvlSounds"));
    // The second bottle lands in the same frame: NoOfBottles is 0 now, yet it must not win again.
    Manager::TotalBalls = 0;
    // With no balls left a second win would rate 0 stars and overwrite this 3, so the value shows
    // whether the level was rated again.
    eng::settings().setInt("NoOfStars3", 3);
    bs[1]->onTriggerEnter(bottom);
    EXPECT_EQ(store("NoOfStars3"), 3) << "not re-rated";
    frames(1);
    // Replaying with fewer shots left replaces the record.
    next->setActive(false);
    startLevel(3);
    // With 5 balls and 2 platforms the spare is 3, so one ball left earns 3 - 2 = 1 star. It
    // replaces the stored 3: the latest result is kept, not the best.
    Manager::TotalBalls = 1;
    bottles()[0]->onTriggerEnter(bottom);
    EXPECT_EQ(store("NoOfStars3"), 1);
}

TEST_F(BottleFixture, CompletionWithdrawsTheFailedPanelAndClearsBalls) {
    run(0.6f);
    gametest::nextLevelSettings() = {5, 1, 2, false};
    startLevel(0);
    // Puts the panel up as though the player had run out of balls just before the last bottle
    // landed.
    restart->setActive(true);
    eng::createObject("Ball");
    bottles()[0]->onTriggerEnter(zone("BottomColl", "bottom"));
    EXPECT_FALSE(restart->activeSelf());
    frames(1);
    EXPECT_TRUE(named("Ball").empty());
    EXPECT_TRUE(contains(newLog(), "PlatformNo : 0"));
}

TEST_F(BottleFixture, BallContactLeavesOneDecalAndAlwaysHidesTheTrail) {
    run(0.6f);
    // The templates return inactive objects named "Decal", and the name is checked below on the
    // bottle's child.
    m->DecalEff.assign(3, []() -> eng::GameObject& {
        eng::GameObject& d = eng::createObject("Decal");
        d.setActive(false);
        return d;
    });
    startLevel(0);
    eng::GameObject& ballObj = eng::createObject("Ball");
    ballObj.setTag("ball");
    auto& arrow = ballObj.addComponent<ArrowScript>();
    eng::GameObject& trail = eng::createObject("Trail", &ballObj.transform());
    arrow.TrailEff = &trail;
    auto& ballCol = ballObj.addComponent<eng::CircleCollider2D>();
    BottleScript* b = bottles()[0];
    b->onTriggerEnter(ballCol);
    EXPECT_FALSE(trail.activeSelf());
    // The test bottles are built without children, so a count of 1 means exactly the decal.
    EXPECT_EQ(b->transform().childCount(), 1u);
    EXPECT_EQ(b->transform().child(0)->gameObject().name(), "Decal") << "bottle decals keep their name";
    // Gate reopened, but the bottle carries its decal already.
    run(0.1f);
    trail.setActive(true);
    b->onTriggerEnter(ballCol);
    // Hiding the trail does not depend on a decal being placed: the second contact adds none and
    // still switches the trail off.
    EXPECT_FALSE(trail.activeSelf());
    EXPECT_EQ(b->transform().childCount(), 1u);
    // The decal survives the grass and platform clean-up.
    run(1.6f);
    EXPECT_EQ(b->transform().childCount(), 1u);
}

TEST_F(BottleFixture, TwoBottlesMeetingSoundOnce) {
    // The manager's effects player with a silent clip in every slot, named by slot number.
    managerObj->setActive(false);
    // Added while the manager is inactive, so that the player and the clips are in place when it
    // is enabled again.
    m->AudSrc = &managerObj->addComponent<eng::AudioSource>();
    std::vector<std::unique_ptr<eng::AudioClip>> clips;
    for (int i = 0; i < SoundsEff::Count; ++i) {
        // Each clip is 441 zero samples, so it makes no sound. Its name carries the slot number,
        // which lets the event checked below tell which effect was chosen.
        clips.push_back(std::make_unique<eng::AudioClip>("slot" + std::to_string(i), std::vector<std::int16_t>(441, 0)));
        m->Sounds.push_back(clips.back().get());
    }
    managerObj->setActive(true);
    run(0.6f);
    startLevel(0);
    std::vector<BottleScript*> bs = bottles();
    ASSERT_GE(bs.size(), 2u);
    auto collider = [](BottleScript* b) -> eng::Collider2D* {
        // Uses whichever collider the bottle already has and adds a box only when there is none,
        // as with the bottles of buildTestLevel.
        if (auto* c = b->gameObject().getComponent<eng::Collider2D>()) return c;
        return &b->gameObject().addComponent<eng::BoxCollider2D>();
    };
    eng::Collider2D *c0 = collider(bs[0]), *c1 = collider(bs[1]);
    // Taken after the level has started, so sounds played before the meeting are not counted.
    std::size_t cursor = eng::audio().events().size();
    bs[1]->onTriggerEnter(*c0);  // each of the two hears the meeting, in either order
    bs[0]->onTriggerEnter(*c1);
    auto heard = eng::audio().eventsSince(cursor);
    ASSERT_EQ(heard.size(), 1u) << "one clink for one meeting";
    EXPECT_EQ(heard[0].clip, "slot" + std::to_string(SoundsEff::HitBottle));
    EXPECT_FALSE(bs[0]->SoundOk);
    EXPECT_FALSE(bs[1]->SoundOk) << "both gates close: the meeting was heard";
}

TEST_F(BottleFixture, BottlesRideAPlatformOnlyInAMovingLevel) {
    run(0.6f);
    startLevel(0);
    eng::Collider2D& plat = zone("Platform", "platform");
    for (bool moving : {false, true}) {
        platformScipt::movingPlatform = moving;
        // Each pass uses a bottle of its own, so the moving case does not start from one that has
        // already touched the platform.
        BottleScript* b = bottles()[moving ? 1 : 0];
        b->onTriggerEnter(plat);
        // Riding means becoming a child of the platform's transform; in a level that stands still
        // the bottle keeps its parent.
        EXPECT_EQ(b->transform().parent() == &plat.transform(), moving);
    }
    // resetStatics does not cover this flag, so left set it would carry over into later tests.
    platformScipt::movingPlatform = false;
}

TEST_F(BottleFixture, StarsOfThePanelAreClampedAndReplaced) {
    // The counts mostly fall from one pass to the next, so stars shown earlier must be switched
    // off again. 7 is shown as 3 and -2 as none.
    for (int n : {3, 1, 0, 7, -2}) {
        // The panel's label is taken from the level index plus one, so index 8 must read "9"
        // whatever the star count.
        Manager::PlatformNo = 8;
        m->DisplayStarsLevel(n);
        int shown = std::clamp(n, 0, 3);
        for (int s = 0; s < 3; ++s) EXPECT_EQ(stars[std::size_t(s)]->activeSelf(), s < shown) << n;
        EXPECT_EQ(levelNoLabel->text, "9");
    }
}
