// The difficulty curve: panel means, the targets it is held to, and the README table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "verify/Curve.h"

namespace {

using verify::HumanRow;

/// Every level 1-60 on one aspect, with expected stars from `stars(level)` over 20 plays.
template <class F>
std::vector<HumanRow> aspectRows(const std::string& aspect, F stars, int last = 60) {
    std::vector<HumanRow> rows;
    for (int level = 1; level <= last; ++level) {
        // The last three values are plays, wins and the sum of stars; the two sums are filled in
        // below.
        HumanRow r{level, aspect, "idea " + std::to_string(level), 20, 0, 0};
        // Rounded, not truncated, because a product such as 2.3 * 20 can land just under the whole
        // number. Expected stars therefore come in steps of 0.05.
        r.starSum = int(std::lround(stars(level) * 20));
        // Gives a plausible count of wins, at most one per play: 0.5 stars make a sum of 10 and 10
        // wins, while 2.8 make 56 and 20 wins.
        r.wins = std::min(20, r.starSum);
        rows.push_back(r);
    }
    return rows;
}

bool mentions(const verify::Curve& c, const std::string& text) {
    for (const std::string& m : c.misses)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

TEST(Curve, AGoodCurveMissesNothing) {
    // 2.8, 2.3, 1.9, 1.5 by panel; a few easy levels after panel 1 are allowed.
    auto good = [](int level) { return level == 20 || level == 40 ? 2.95 : 2.8 - 0.4 * (verify::panelOf(level) - 1) - (level % 2) * 0.05; };
    // Both aspects get the same stars, so the mean over all aspects must equal that of either one.
    std::vector<HumanRow> rows = aspectRows("16:9", good);
    auto more = aspectRows("4:3", good);
    rows.insert(rows.end(), more.begin(), more.end());
    verify::Curve c = verify::curveOf(rows);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(c.misses.empty()) << c.misses.front();
    EXPECT_EQ(c.aspects, (std::vector<std::string>{"16:9", "4:3"}));
    // Panel 1 is levels 1 to 15, eight of them odd and 0.05 lower: 2.8 - 0.4 / 15 = 2.773.
    EXPECT_NEAR(c.panels["16:9"][1], 2.8 - 0.05 * 8 / 15.0, 1e-9);
    EXPECT_NEAR(c.panelsAll[4], c.panels["4:3"][4], 1e-9);
    // Levels 20 and 40, at 2.95, are the ones after panel 1 that lie above 2.9.
    EXPECT_EQ(c.trivial["16:9"], 2);
    EXPECT_EQ(c.hopelessLevels, 0);
}

TEST(Curve, EachMissedTargetIsNamed) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        double (*stars)(int);
        const char* miss;
    };
    // Each curve is shaped to miss the target named by its text. In the last case levels 16 to 21
    // are the six at 2.95 after panel 1, as levels 1 to 15 do not count there.
    const Case cases[] = {
        {"easy first panel too hard", [](int l) { return l <= 15 ? 2.3 : 2.0 - 0.2 * verify::panelOf(l); }, "panel 1 at 2.30"},
        {"last panel too easy", [](int l) { return 3.0 - 0.25 * verify::panelOf(l); }, "panel 4 at 2.00, outside"},
        {"last panel too hard", [](int l) { return 3.0 - 0.6 * verify::panelOf(l); }, "panel 4 at 0.60, outside"},
        {"a panel no harder than the one before", [](int l) { return verify::panelOf(l) == 3 ? 2.3 : 3.1 - 0.4 * verify::panelOf(l); },
         "panel 3 (2.30) is not harder than panel 2 (2.30)"},
        {"a hopeless level", [](int l) { return l == 33 ? 0.5 : 3.0 - 0.35 * verify::panelOf(l); }, "level 33 16:9: 0.50 stars"},
        {"too many trivial levels", [](int l) { return l <= 21 ? 2.95 : 2.5 - 0.3 * verify::panelOf(l); },
         "6 levels after panel 1 above 2.9"},
    };
    for (const Case& k : cases) {
        verify::Curve c = verify::curveOf(aspectRows("16:9", k.stars));
        // Looks for the expected text among all the misses, so a curve may miss other targets as
        // well without failing its case.
        EXPECT_TRUE(mentions(c, k.miss)) << k.what << ": " << (c.misses.empty() ? "no miss" : c.misses.front());
    }
}

TEST(Curve, OnlyWholePanelsAreJudged) {
    // Levels 1-20: panel 2 holds five levels only, so it has no mean and is not judged.
    verify::Curve c = verify::curveOf(aspectRows("16:9", [](int l) { return l <= 15 ? 2.7 : 2.9; }, 20));
    // Levels 16 to 20 are easier than panel 1 (2.9 against 2.7), so judging the part panel would
    // report it as no harder than the one before.
    EXPECT_EQ(c.panelsAll.size(), 1u);
    EXPECT_TRUE(c.misses.empty()) << c.misses.front();
}

TEST(Curve, MarkdownTableHasARowPerLevelAndThePanelMeans) {
    // Level 2 has no 4:3 row and its idea holds a '|': the table must leave those two cells blank
    // and escape the bar, which would otherwise start a new column. For level 1 on 16:9, 55 / 20
    // gives 2.75 stars and 19 / 20 gives 95 %.
    std::vector<HumanRow> rows = {{1, "16:9", "One plank", 20, 19, 55}, {1, "4:3", "One plank", 20, 20, 60},
                                  {2, "16:9", "Two | planks", 20, 10, 20}};
    verify::Curve c = verify::curveOf(rows);
    std::string md = verify::markdownTable(rows, c, 20, 1);
    EXPECT_NE(md.find("| level | idea | 16:9 stars | 16:9 won | 4:3 stars | 4:3 won |"), std::string::npos) << md;
    EXPECT_NE(md.find("| 1 | One plank | 2.75 | 95 % | 3.00 | 100 % |"), std::string::npos) << md;
    EXPECT_NE(md.find("| 2 | Two \\| planks | 1.00 | 50 % |  |  |"), std::string::npos) << md;
    EXPECT_NE(md.find("over 20 seeds per level and aspect"), std::string::npos) << md;
}

}  // namespace
