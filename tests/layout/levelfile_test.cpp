// Level files: every shipped file loads and validates and builds its hierarchy; broken files
// name the file, the field and the reason; a broken file leaves the other levels playable.

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "LayoutFixture.h"
#include "engine/Resources.h"
#include "layout/CircularMovement.h"
#include "layout/Destructible.h"
#include "layout/LevelFile.h"
#include "layout/Levels.h"

namespace layouttest {
namespace {

// Goes through the shipped level files in number order and collects each switch that is on, plus
// the platform count, so the loop at the end can demand that every variation is still used by some
// level. Removing the last level that uses a flag therefore fails here, even though each file is
// valid by itself.
TEST_F(LayoutFixture, EveryLevelFileLoadsAndBuilds) {
    std::set<std::string> settings;
    for (int n = 1; n <= game::kLevelCount; ++n) {
        auto design = layout::loadLevelFile(n);
        // The assertion ends the test at the first level that does not load, because the design is
        // dereferenced right after it. The newest log line is added as the reason; the empty check
        // is needed since back() on an empty list is undefined.
        ASSERT_TRUE(design) << "level " << n << ": " << (eng::logLines().empty() ? "" : eng::logLines().back());
        const layout::LayoutDesign& l = design->layout;
        if (l._invertPosPlatform) settings.insert("_invertPosPlatform");
        if (l.NoOfPLatAlter) settings.insert("NoOfPLatAlter");
        if (l.FixedYpos) settings.insert("FixedYpos");
        if (l._NewObstacles) settings.insert("_NewObstacles");
        if (l._SlingInvertScale) settings.insert("_SlingInvertScale");
        if (l._bounce) settings.insert("_bounce");
        if (l._SlingShotFixedPosY) settings.insert("_SlingShotFixedPosY");
        if (l._DestroyBall) settings.insert("_DestroyBall");
        if (l.FixedXpos) settings.insert("FixedXpos");
        settings.insert("count " + std::to_string(l.NoOfPlatforms));

        eng::GameObject& root = game::buildLevel(*design, n);
        // Numbers below ten are padded, so level 7 must be called "Level 07" and level 12 "Level
        // 12".
        EXPECT_EQ(root.name(), (n < 10 ? "Level 0" : "Level ") + std::to_string(n));
        auto* layout = root.getComponent<ReposPlatformAspect>();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->platforms.size(), design->platforms.size());
        int bottles = 0;
        root.visit(true, [&](eng::GameObject& o) {
            // An object counts only when it has both the tag and the script; a tagged object
            // without BottleScript adds 0.
            bottles += o.compareTag("bottle") && o.getComponent<BottleScript>();
            return true;
        });
        // More bottles than the goal asks for are fine; fewer would make the goal unreachable.
        EXPECT_GE(bottles, l._NoOfBottles) << "level " << n << " can be won";
        eng::destroy(root);
        frames(1);
    }
    // These strings must match the ones inserted above letter for letter. A new switch needs an
    // entry in both places, or it goes unchecked.
    for (const char* s : {"_invertPosPlatform", "NoOfPLatAlter", "FixedYpos", "_NewObstacles", "_SlingInvertScale",
                          "_bounce", "_SlingShotFixedPosY", "_DestroyBall", "FixedXpos", "count 1", "count 2",
                          "count 3", "count 4"})
        EXPECT_TRUE(settings.count(s)) << "no level uses " << s;
}

// One complete, valid level that the tests below share: a wooden plank of width 3 with two
// bottles, a mover, a circler and a smashable. The error cases cut and swap exact substrings of
// it, so changing its spacing or values means changing their search texts and the expected counts
// too.
std::string validLevel() {
    return R"({"layout": {"_invertPosPlatform": false, "NoOfPlatforms": 1, "NoOfPLatAlter": false,
      "NoOfPLatAlterNo": 0, "_NoOfBalls": 4, "_NoOfBottles": 2, "FixedYpos": false, "_NewObstacles": false,
      "_SlingInvertScale": false, "_bounce": false, "_SlingShotFixedPosY": false, "_DestroyBall": false,
      "FixedXpos": false, "Obs1Pos": [0, 0], "Obs2Pos": [0, 0], "Obs3Pos": [0, 0], "Obs4Pos": [0, 0],
      "BounceSlingPosition": [0, 0, 0]},
     "platforms": [{"look": "wood", "width": 3, "position": [0, -1],
       "bottles": [{"x": -0.5, "kind": "wine_green"}, {"x": 0.5, "kind": "soda_red"}],
       "moving": {"axis": "vertical", "_movingPlatform": true, "DifferentMovement": false, "RefObjPos": [0, 0, 0]},
       "circling": [{"look": "spikeball", "angularSpeed": 1, "circleRad": 1.8}],
       "smashables": [{"x": 1.2}]}]})";
}

// Swaps the first occurrence only, working on its own copy. Searching for "x": 0.5 thus hits the
// second bottle, as the first one reads -0.5. If the text is absent, the expectation names it and
// std::string::replace then throws out_of_range, so a stale search text cannot pass unnoticed.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
}

TEST(LevelFile, BrokenFilesNameTheFileTheFieldAndTheReason) {
    std::string error;
    // The unedited text has to parse first; otherwise a case below could fail for a reason other
    // than its own edit.
    ASSERT_TRUE(layout::parseLevel(validLevel(), "levels/99.json", error)) << error;
    struct Bad {
        std::string text, message;
    };
    const std::string v = validLevel();
    // Each case makes one edit and lists the whole message: file, dotted path with indices from 0,
    // reason. Some limits depend on other fields: a bottle's x may reach 1.5 because the plank is
    // 3 wide, so 2.5 is refused. Switching the axis to horizontal fails on Offset, which the base
    // text leaves out, and the last count checks compare the layout's numbers with the entries
    // present.
    const Bad cases[] = {
        {"{not json", "levels/99.json: (top): not valid JSON"},
        {"[1, 2]", "levels/99.json: (top): expected an object"},
        {replaced(v, R"("_NoOfBalls": 4,)", ""), "levels/99.json: layout._NoOfBalls: missing"},
        {replaced(v, R"("_NoOfBalls": 4)", R"("_NoOfBalls": 0)"), "levels/99.json: layout._NoOfBalls: must be from 1 to 20, is 0"},
        {replaced(v, R"("_NoOfBalls": 4)", R"("_NoOfBalls": 2.5)"), "levels/99.json: layout._NoOfBalls: expected a whole number"},
        {replaced(v, R"("FixedYpos": false)", R"("FixedYpos": 1)"), "levels/99.json: layout.FixedYpos: expected true or false"},
        {replaced(v, R"("Obs2Pos": [0, 0])", R"("Obs2Pos": [0])"), "levels/99.json: layout.Obs2Pos: expected [x, y]"},
        {replaced(v, R"("BounceSlingPosition": [0, 0, 0])", R"("BounceSlingPosition": [0, "a", 0])"),
         "levels/99.json: layout.BounceSlingPosition[1]: expected a number"},
        {replaced(v, R"("FixedXpos": false,)", R"("FixedXpos": false, "FixedZpos": true,)"),
         "levels/99.json: layout.FixedZpos: unknown field"},
        {replaced(v, R"("look": "wood")", R"("look": "glass")"),
         R"(levels/99.json: platforms[0].look: "glass" is not one of "wood", "stone", "metal", "anchor")"},
        {replaced(v, R"("kind": "soda_red")", R"("kind": "soda_grey")"),
         "levels/99.json: platforms[0].bottles[1].kind: \"soda_grey\" is not a bottle (shape_colour: wine, flask, "
         "soda; green, amber, blue, red, purple)"},
        {replaced(v, R"("x": 0.5)", R"("x": 2.5)"), "levels/99.json: platforms[0].bottles[1].x: must be from -1.5 to 1.5, is 2.5"},
        {replaced(v, R"("axis": "vertical")", R"("axis": "diagonal")"),
         R"(levels/99.json: platforms[0].moving.axis: "diagonal" is not one of "vertical", "horizontal")"},
        {replaced(v, R"("axis": "vertical")", R"("axis": "horizontal")"),
         "levels/99.json: platforms[0].moving.Offset: a horizontal platform needs an Offset above 0"},
        {replaced(v, R"("circleRad": 1.8)", R"("circleRad": -1)"),
         "levels/99.json: platforms[0].circling[0].circleRad: must be from 0.1 to 8, is -1"},
        {replaced(v, R"("NoOfPlatforms": 1)", R"("NoOfPlatforms": 2)"),
         "levels/99.json: platforms: holds 1 entries, layout.NoOfPlatforms places 2"},
        {replaced(v, R"("_NoOfBottles": 2)", R"("_NoOfBottles": 3)"),
         "levels/99.json: layout._NoOfBottles: needs 3 bottles, the level has 2"},
        {replaced(v, R"("position": [0, -1])", R"("position": [0, 1e9])"),
         "levels/99.json: platforms[0].position[1]: must be from -30 to 30, is 1e+09"},
    };
    for (const Bad& b : cases) {
        // Cleared for each case, so a message left by the previous one cannot stand in for a
        // missing one.
        error.clear();
        EXPECT_FALSE(layout::parseLevel(b.text, "levels/99.json", error));
        EXPECT_EQ(error, b.message);
    }
}

// Builds a full set of level files in a temporary folder, spoils number 7, removes number 9 and
// loads everything from there. Both kinds of failure must cost one log line each and still leave a
// level that can be built.
TEST_F(LayoutFixture, ABrokenFileIsLoggedAndReplacedWhileTheOtherLevelsLoad) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("topple_levels_" + std::to_string(::getpid()));
    fs::create_directories(dir / "levels");
    for (int n = 1; n <= game::kLevelCount; ++n) {
        std::string name = layout::levelFileName(n);
        // The good files are copies of the shipped text, read through the resource loader, so this
        // has to happen before the content root is pointed at the folder.
        std::ofstream(dir / name) << (n == 7 ? std::string("{\"layout\": 3}") : *eng::loadTextResource(name));
    }
    fs::remove(dir / layout::levelFileName(9));
    eng::setContentRoot(dir);
    // The result is dropped on purpose: the call moves the cursor past older lines, so the next
    // read holds just what loading the templates logs.
    eng::logSince(logCursor);
    std::vector<eng::Template> levels = game::levelTemplates();
    auto lines = eng::logSince(logCursor);
    // The root is restored and the folder deleted before the first assertion, since a failed
    // ASSERT leaves the test at once and would skip the cleanup. It also means the templates are
    // built below without their files.
    eng::setContentRoot({});
    fs::remove_all(dir);

    ASSERT_EQ(levels.size(), 60u);
    EXPECT_EQ(lines, (std::vector<std::string>{"Level file levels/07.json: layout: expected an object",
                                               "Level file levels/09.json: (top): missing or unreadable"}));
    // The broken ones still give a playable level; the others are the authored ones.
    for (int n : {7, 9, 8}) {
        // Templates are indexed from 0, so level 7 is levels[6].
        eng::GameObject& root = levels[std::size_t(n - 1)]();
        auto* l = root.getComponent<ReposPlatformAspect>();
        ASSERT_NE(l, nullptr);
        EXPECT_GE(l->platforms.size(), 1u);
        EXPECT_GE(l->_NoOfBalls, 1);
        if (n == 8) {
            EXPECT_TRUE(l->_bounce) << "level 8 as authored";
        }
        eng::destroy(root);
    }
}

// Checks the object tree against the parts listed in the valid level: the plank is the root's
// first child, and bottles, circler and crate are found by walking the whole tree.
TEST_F(LayoutFixture, TheBuiltHierarchyCarriesTheFilesParts) {
    std::string error;
    auto design = layout::parseLevel(validLevel(), "levels/99.json", error);
    ASSERT_TRUE(design) << error;
    eng::GameObject& root = game::buildLevel(*design, 99);
    eng::Transform* plank = root.transform().child(0);
    ASSERT_NE(plank, nullptr);
    EXPECT_EQ(plank->gameObject().tag(), "platform");
    EXPECT_NE(plank->gameObject().getComponent<platformScipt>(), nullptr);
    int bottles = 0, circlers = 0, crates = 0;
    root.visit(true, [&](eng::GameObject& o) {
        bottles += o.compareTag("bottle");
        if (auto* c = o.getComponent<CircularMovement>()) {
            ++circlers;
            EXPECT_EQ(c->circleRad, 1.8f);
            // Two steps up, because a pivot object sits between the circler and the plank.
            EXPECT_EQ(&o.transform().parent()->parent()->gameObject(), &plank->gameObject()) << "circles its piece";
        }
        crates += o.getComponent<Destructible>() != nullptr;
        return true;
    });
    EXPECT_EQ(bottles, 2);
    EXPECT_EQ(circlers, 1);
    EXPECT_EQ(crates, 1);
    auto* mover = plank->gameObject().getComponent<platformScipt>();
    ASSERT_TRUE(mover->RefObjPos && mover->markerA() && mover->markerB());
    // A marker parented to the platform would move along with it, and the platform could never
    // catch up with its target.
    EXPECT_FALSE(mover->markerA()->isChildOf(*plank)) << "markers do not ride the platform";
    eng::destroy(root);
}

}  // namespace
}  // namespace layouttest
