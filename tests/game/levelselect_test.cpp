// The level select: unlocks, stars and markers, panel paging, and what a button starts.

#include "GameFixture.h"

#include <climits>
#include <unistd.h>

#include <filesystem>

using gametest::GameFixture;

namespace {

// What a player would see on one level button, read back from its child objects.
struct ButtonView {
    bool unlocked = false;
    int stars = 0;
    bool marker = false;
    std::string label;
};

// Relies on the order of the children: 0 is the unlocked face and 1 the locked one, and exactly
// one of them is active. Within the unlocked face, 0 to 2 are the stars, 3 the label and 4 the
// marker.
ButtonView view(eng::GameObject& btn) {
    ButtonView v;
    eng::Transform* open = btn.transform().child(0);
    v.unlocked = open->gameObject().activeSelf();
    EXPECT_NE(v.unlocked, btn.transform().child(1)->gameObject().activeSelf()) << btn.name();
    for (int s = 0; s < 3; ++s) v.stars += open->child(std::size_t(s))->gameObject().activeSelf() ? 1 : 0;
    v.marker = open->child(4)->gameObject().activeSelf();
    v.label = open->child(3)->gameObject().getComponent<eng::Label>()->text;
    return v;
}

}  // namespace

// Adds access to the buttons by position and by the number shown on them, which is one more than
// the internal level number.
class LevelSelectFixture : public GameFixture {
protected:
    /// The live buttons, in order.
    std::vector<eng::GameObject*> buttons() const {
        std::vector<eng::GameObject*> out;
        // Buttons already marked for removal remain children until the frame ends, so they are
        // left out of the list.
        for (eng::Transform* t : levelsTrans->transform().children())
            if (!t->gameObject().destroyRequested()) out.push_back(&t->gameObject());
        return out;
    }
    eng::GameObject& button(int shown) const {
        auto found = named("Level" + std::to_string(shown));
        EXPECT_EQ(found.size(), 1u) << shown;
        // at() throws on an empty result, so a missing button fails the test and does not read
        // past the end.
        return *found.at(0);
    }
};

TEST_F(LevelSelectFixture, FreshInstallShowsLevelOneOpen) {
    run(0.6f);
    m->Levels();
    EXPECT_TRUE(levels->activeSelf());
    EXPECT_FALSE(play->activeSelf());
    EXPECT_FALSE(pause->activeSelf());
    auto bs = buttons();
    ASSERT_EQ(bs.size(), 15u);
    EXPECT_EQ(bs[0]->name(), "Level1");
    EXPECT_EQ(bs[14]->name(), "Level15");
    ButtonView first = view(*bs[0]);
    EXPECT_TRUE(first.unlocked);
    EXPECT_EQ(first.stars, 0);
    EXPECT_EQ(first.label, "1");
    for (int i = 1; i < 15; ++i) EXPECT_FALSE(view(*bs[std::size_t(i)]).unlocked) << i;
    // A locked button has no click handler at all, so clicking it cannot start a level.
    EXPECT_EQ(bs[1]->transform().child(0)->gameObject().getComponent<eng::Button>()->listenerCount(), 0u);
}

// Keys use the internal number, so NoOfStars16 belongs to the button showing 17. On panel 2 an
// unlocked level carries the marker even with 0 stars, and a stored 9 is limited to the three
// stars there are.
TEST_F(LevelSelectFixture, ProgressShowsStarsUnlocksAndMarkers) {
    boot({{"NoOfStars0", 2}, {"LevelUnlocked1", 1},
          {"PanelNo", 2}, {"LevelUnlocked15", 1}, {"NoOfStars15", 0}, {"LevelUnlocked16", 1}, {"NoOfStars16", 3},
          {"LevelUnlocked17", 1}, {"NoOfStars17", 9}});
    run(0.6f);
    m->Levels();
    struct Case { int shown; bool unlocked; int stars; bool marker; };
    for (Case c : {Case{16, true, 0, true}, Case{17, true, 3, true}, Case{18, true, 3, true}, Case{19, false, 0, false},
                   Case{20, false, 0, false}}) {
        ButtonView v = view(button(c.shown));
        EXPECT_EQ(v.unlocked, c.unlocked) << c.shown;
        EXPECT_EQ(v.stars, c.stars) << c.shown << " (a stored 9 shows 3)";
        EXPECT_EQ(v.marker, c.marker) << c.shown;
        if (c.unlocked) {
            EXPECT_EQ(v.label, std::to_string(c.shown));
        }
    }
    m->PrevPanel();
    frames(1);
    ButtonView one = view(button(1)), two = view(button(2));
    EXPECT_EQ(one.stars, 2);
    EXPECT_FALSE(one.marker) << "panel 1 keeps the template's marker";
    EXPECT_TRUE(two.unlocked);
    EXPECT_FALSE(view(button(3)).unlocked);
}

TEST_F(LevelSelectFixture, PanelsWrapAndAreSavedAtOnce) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("topple_flow_panels_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Swaps in a store backed by a file, since the test has to see what reaches the disk.
    engine->setSettings(std::make_unique<eng::SettingsStore>(dir / "settings.json"));
    run(0.6f);
    m->Levels();
    struct Step { bool next; int panel; int firstShown; };
    // Panel n begins at level 15 * (n - 1) + 1, so panel 4 starts at 46. The steps cross the end
    // in both directions, from 4 on to 1 and from 1 back to 4.
    for (Step s : {Step{true, 2, 16}, Step{true, 3, 31}, Step{true, 4, 46}, Step{true, 1, 1}, Step{false, 4, 46},
                   Step{false, 3, 31}}) {
        s.next ? m->NextPanel() : m->PrevPanel();
        EXPECT_EQ(m->PanelNo, s.panel);
        eng::settings().waitForFlush();  // the store writes on its own thread
        // A second store opened on the same file sees only what was written, not what the live
        // store holds in memory.
        EXPECT_EQ(eng::SettingsStore(dir / "settings.json").getInt("PanelNo", 0), s.panel) << "flushed";
        auto bs = buttons();
        ASSERT_EQ(bs.size(), 15u);
        EXPECT_EQ(bs[0]->name(), "Level" + std::to_string(s.firstShown));
        frames(1);
        EXPECT_EQ(levelsTrans->transform().childCount(), 15u) << "the old buttons are gone";
    }
    std::filesystem::remove_all(dir);
}

// An unknown panel number is shown as it is, with no buttons, and the next step leads back to
// panel 1.
TEST_F(LevelSelectFixture, AStoredPanelOutOfRangeShowsAnEmptyPanel) {
    boot({{"PanelNo", 9}});
    run(0.6f);
    m->Levels();
    EXPECT_TRUE(buttons().empty());
    m->NextPanel();
    EXPECT_EQ(m->PanelNo, 1);
    EXPECT_EQ(buttons().size(), 15u);
}

// Stored counters at the ends of int: every step on them is range-checked or saturates (the
// sanitizer build runs this too, where an overflow would stop the test).
TEST_F(LevelSelectFixture, StoredCountersAtTheEndsOfIntNeitherWrapNorOverflow) {
    struct Case {
        int stored;
        int afterNext, afterPrev;
    };
    // From outside 1 to 4, next lands on 1 and previous on 4, so neither adds to INT_MAX nor
    // subtracts from INT_MIN. Inside the range they step normally: 4 back gives 3 and 1 on gives
    // 2.
    for (Case c : {Case{INT_MAX, 1, 4}, Case{INT_MIN, 1, 4}, Case{0, 1, 4}, Case{4, 1, 3}, Case{1, 2, 4}}) {
        SCOPED_TRACE(c.stored);
        boot({{"PanelNo", c.stored}});
        run(0.6f);
        m->NextPanel();
        EXPECT_EQ(m->PanelNo, c.afterNext);
        // Started afresh because the step before has changed and saved the panel number.
        boot({{"PanelNo", c.stored}});
        run(0.6f);
        m->PrevPanel();
        EXPECT_EQ(m->PanelNo, c.afterPrev);
    }
    struct RateCase {
        int stored;
        int counted;
        bool prompt;
    };
    // The count stops at INT_MAX, where one more would overflow, and INT_MIN simply goes up by
    // one. The prompt follows the new value: -2 becomes -1 and stays quiet, 0 becomes 1 and shows
    // it.
    for (RateCase c : {RateCase{INT_MAX, INT_MAX, true}, RateCase{INT_MAX - 1, INT_MAX, true},
                       RateCase{INT_MIN, INT_MIN + 1, false}, RateCase{-2, -1, false}, RateCase{0, 1, true}}) {
        SCOPED_TRACE(c.stored);
        boot({{"ShowRate", c.stored}});
        run(0.6f);
        EXPECT_EQ(m->ShowRate, c.counted);
        EXPECT_EQ(store("ShowRate"), c.counted);
        EXPECT_EQ(rate->activeSelf(), c.prompt);
    }
}

// The number on the button is one above the internal one, so 16 starts level 15, the first of the
// second theme.
TEST_F(LevelSelectFixture, ButtonOfLevelSixteenStartsInternalFifteen) {
    boot({{"PanelNo", 2}, {"LevelUnlocked15", 1}});
    run(0.6f);
    m->Levels();
    button(16).transform().child(0)->gameObject().getComponent<eng::Button>()->click();
    EXPECT_EQ(Manager::PlatformNo, 15);
    EXPECT_FALSE(levels->activeSelf());
    run(0.25f);
    ASSERT_TRUE(m->Platform);
    EXPECT_EQ(bg->getComponent<eng::SpriteRenderer>()->sprite, m->BGs[1]);
}

// The buttons are made once and shown again for each panel and opening: one that showed a won,
// marked level and shows a locked one looks and acts as a new one would, and back.
TEST_F(LevelSelectFixture, AButtonShownAgainForAnotherLevelLooksAndActsAsANewOne) {
    boot({{"PanelNo", 2}, {"LevelUnlocked15", 1}, {"NoOfStars15", 3}, {"LevelUnlocked16", 1}, {"NoOfStars16", 1}});
    run(0.6f);
    m->Levels();
    frames(1);
    // Kept to compare pointers later: equal lists mean the same objects were filled in again and
    // none were made anew.
    const std::vector<eng::GameObject*> made = buttons();
    ASSERT_EQ(made.size(), 15u);
    auto listeners = [](eng::GameObject& b) {
        return b.transform().child(0)->gameObject().getComponent<eng::Button>()->listenerCount();
    };
    m->NextPanel();  // every level of panel 3 is locked
    frames(1);
    EXPECT_EQ(buttons(), made) << "the same buttons";
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        ButtonView v = view(*made[i]);
        EXPECT_EQ(made[i]->name(), "Level" + std::to_string(31 + i));
        EXPECT_FALSE(v.unlocked);
        EXPECT_EQ(v.stars, 0);
        EXPECT_FALSE(v.marker);
        // The handler from the won level must be gone, or the locked button would still start the
        // level it showed before.
        EXPECT_EQ(listeners(*made[i]), 0u);
    }
    m->PrevPanel();
    frames(1);
    struct Case { int shown; bool unlocked; int stars; bool marker; };
    for (Case c : {Case{16, true, 3, true}, Case{17, true, 1, true}, Case{18, false, 0, false}}) {
        ButtonView v = view(button(c.shown));
        EXPECT_EQ(v.unlocked, c.unlocked) << c.shown;
        EXPECT_EQ(v.stars, c.stars) << c.shown;
        EXPECT_EQ(v.marker, c.marker) << c.shown;
        // Exactly one, since a handler added on each showing without removing the old one would
        // start several levels per click.
        EXPECT_EQ(listeners(button(c.shown)), c.unlocked ? 1u : 0u) << c.shown;
    }
    // Each starts its own level, not one it showed before; the next opening shows them again.
    button(17).transform().child(0)->gameObject().getComponent<eng::Button>()->click();
    EXPECT_EQ(Manager::PlatformNo, 16);
    run(0.25f);
    m->Levels();
    frames(1);
    EXPECT_EQ(buttons(), made);
    EXPECT_EQ(view(button(17)).stars, 1);
}

// The first rebuild of the list asks for the banner once and each opening asks once. The first
// opening therefore counts 2, paging adds none, and the second opening makes 3.
TEST_F(LevelSelectFixture, BannerOnceFromTheRebuildAndOncePerOpening) {
    run(0.6f);
    std::size_t before = hostCalls("ShowBanner").size();
    m->Levels();  // rebuild asks once, Levels once more
    EXPECT_EQ(hostCalls("ShowBanner").size() - before, 2u);
    m->NextPanel();  // a rebuild after the first asks no more
    EXPECT_EQ(hostCalls("ShowBanner").size() - before, 2u);
    m->Levels();
    EXPECT_EQ(hostCalls("ShowBanner").size() - before, 3u);
}

// Opening the select removes the running level and its balls together, so none are left under
// their parent for the next level.
TEST_F(LevelSelectFixture, LeavingALevelForTheSelectRemovesIt) {
    run(0.6f);
    startLevel(0);
    ASSERT_TRUE(m->Platform);
    m->Levels();
    frames(1);
    EXPECT_FALSE(m->Platform);
    EXPECT_EQ(ballsTrans->transform().childCount(), 0u);
}
