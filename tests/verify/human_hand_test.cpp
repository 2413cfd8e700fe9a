// The human hand: the spread of its errors, where its drags land, and that a seed repeats it.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "verify/HumanHand.h"

namespace {

using verify::Aim;
using verify::HumanHand;
using verify::OpenArea;

TEST(HumanHand, ErrorsHaveTheGivenSpreadAndNoBias) {
    HumanHand hand(7);
    // The sample size sets the tolerances below. With a spread of 2.5 degrees, the mean of 20000
    // draws strays by about 2.5 / sqrt(20000) = 0.018, so 0.06 leaves over three standard errors.
    const int n = 20000;
    double sa = 0, sa2 = 0, sp = 0, sp2 = 0;
    for (int i = 0; i < n; ++i) {
        Aim a = hand.release({30, 5});
        // Angle error is absolute, in degrees, while pull error is a fraction of the requested
        // pull: a release of 5.3 for 5 counts as 0.06.
        double da = a.angleDeg - 30, dp = a.pull / 5 - 1;
        sa += da;
        sa2 += da * da;
        sp += dp;
        sp2 += dp * dp;
    }
    double ma = sa / n, mp = sp / n;
    EXPECT_NEAR(ma, 0, 0.06);
    // Standard deviation from running sums: the mean of the squares minus the square of the mean,
    // then the root.
    EXPECT_NEAR(std::sqrt(sa2 / n - ma * ma), 2.5, 0.06);
    EXPECT_NEAR(mp, 0, 0.002);
    EXPECT_NEAR(std::sqrt(sp2 / n - mp * mp), 0.06, 0.002);
}

TEST(HumanHand, SameSeedSameHandOtherSeedOtherHand) {
    // c differs from a and b only in the third argument.
    HumanHand a(verify::handSeed(12, 1, 3, 0)), b(verify::handSeed(12, 1, 3, 0)), c(verify::handSeed(12, 1, 4, 0));
    int differ = 0;
    for (int i = 0; i < 10; ++i) {
        Aim x = a.release({10, 3}), y = b.release({10, 3}), z = c.release({10, 3});
        EXPECT_EQ(x.angleDeg, y.angleDeg);
        EXPECT_EQ(x.pull, y.pull);
        differ += x.angleDeg != z.angleDeg;
    }
    EXPECT_GT(differ, 5);
    std::set<std::uint64_t> seeds;
    for (int level = 1; level <= 60; ++level)
        for (int aspect = 0; aspect < 3; ++aspect)
            for (int seed = 1; seed <= 20; ++seed) seeds.insert(verify::handSeed(level, aspect, seed, 0));
    // The set drops duplicates, so 60 * 3 * 20 = 3600 entries means no two combinations share a
    // seed.
    EXPECT_EQ(seeds.size(), 3600u);
}

TEST(HumanHand, DragsPullExactlyAndStayInTheOpenArea) {
    OpenArea area;
    area.width = 1920;
    area.height = 1080;
    area.topLimit = 1080 * 0.92f;
    area.blocked = {{1745, 915, 1875, 1045}, {600, 0, 1300, 500}};  // a button, and a big block low in the middle
    HumanHand hand(11);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 500; ++i) {
        // Every pull is 500 long; i is taken as radians, so the direction keeps changing.
        eng::Vec2 pull{std::cos(float(i)) * 500, std::sin(float(i)) * 500};
        auto [press, release] = hand.drag(pull, area);
        EXPECT_NEAR((press - release).x, pull.x, 1e-3f);
        EXPECT_NEAR((press - release).y, pull.y, 1e-3f);
        // Both ends are included, and the points between catch a drag that crosses a blocked block
        // from one open side to another.
        for (int k = 0; k <= HumanHand::kDragSteps; ++k) {
            eng::Vec2 p = press + (release - press) * (float(k) / HumanHand::kDragSteps);
            ASSERT_TRUE(area.contains(p)) << i << ": " << p.x << ", " << p.y;
        }
        minX = std::min(minX, press.x);
        maxX = std::max(maxX, press.x);
        minY = std::min(minY, press.y);
        maxY = std::max(maxY, press.y);
    }
    // Presses spread over the screen, not one favourite spot.
    EXPECT_LT(minX, 400);
    EXPECT_GT(maxX, 1500);
    EXPECT_LT(minY, 300);
    EXPECT_GT(maxY, 700);
}

TEST(HumanHand, ADragLongerThanTheScreenIsSlidInsideIt) {
    OpenArea area;
    area.width = 800;
    area.height = 600;
    area.topLimit = 552;
    HumanHand hand(5);
    // 900 cannot fit under a top limit of 552, so only the release is held to the lower edge.
    auto [press, release] = hand.drag({0, 900}, area);  // taller than the open strip
    EXPECT_NEAR((press - release).y, 900, 1e-3f);
    EXPECT_GE(release.y, area.edge);
    // 400 is half the width.
    EXPECT_NEAR(press.x, 400, 1e-3f);
}

}  // namespace
