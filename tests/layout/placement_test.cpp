// Standard and obstacle placement: the positions for each count and flag, drawn from the same
// random numbers in the same order; the screen-dependent ranges; what is published.

#include <functional>
#include <string>

#include "LayoutFixture.h"

namespace layouttest {
namespace {

using eng::Vec2;

// One row of the placement table: the settings for a layout and a function that recomputes the
// expected positions on its own. The moving flag is not a layout field; the test sets it by adding
// a moving platform to the level.
struct Case {
    const char* name;
    int count;
    bool fixedY, bounce, moving;
    /// Expected positions, drawing from `r` in the listed order; `authored` are the positions
    /// before the layout ran (world), `p` the screen frame.
    std::function<std::vector<Vec2>(eng::Random& r, const std::vector<Vec2>& authored, eng::Vec3 p)> expect;
};

// Other tests pick rows by index, 4 for two random platforms and 9 for four, so new rows belong at
// the end. Each number is drawn in a declaration of its own or in a fixed sequence of them, as
// swapping two draws changes both results.
const Case kCases[] = {
    {"one, random", 1, false, false, false,
     [](eng::Random& r, auto&, eng::Vec3 p) {
         // p.x is the left edge and negative, so a negative factor gives a point on the right
         // half. With p = (-8, 5), X is drawn from 1 to 5.6 and Y from -3 to 3.
         float x = r.range(1.0f, p.x * -0.7f);
         float y = r.range(-p.y, p.y) * 0.6f;
         return std::vector<Vec2>{{x, y}};
     }},
    {"one, moving flag", 1, false, false, true,
     [](eng::Random& r, auto&, eng::Vec3 p) {
         // A moving platform in the level shifts the near bound from 1 to 3.5; the other bound and
         // the Y draw stay the same.
         float x = r.range(3.5f, p.x * -0.7f);
         float y = r.range(-p.y, p.y) * 0.6f;
         return std::vector<Vec2>{{x, y}};
     }},
    {"one, fixed Y", 1, true, false, false,
     [](eng::Random&, auto& a, eng::Vec3 p) { return std::vector<Vec2>{{p.x * -0.6f, a[0].y}}; }},
    {"one, bounce", 1, false, true, false,
     [](eng::Random&, auto& a, eng::Vec3 p) { return std::vector<Vec2>{{p.x * -0.6f, a[0].y}}; }},
    {"two, random", 2, false, false, false,
     [](eng::Random& r, auto&, eng::Vec3 p) {
         // With p = (-8, 5) the first platform gets X 1.3 to 3.2 and Y -0.325 to -3.25, the second
         // X 5.04 to 6.24 and Y 0.325 to 3.25: near and low, far and high.
         float x0 = r.range(1.3f, p.x * -0.4f), y0 = r.range(-0.5f, -p.y) * 0.65f;
         float x1 = r.range(p.x * -0.63f, p.x * -0.78f), y1 = r.range(0.5f, p.y) * 0.65f;
         return std::vector<Vec2>{{x0, y0}, {x1, y1}};
     }},
    {"two, moving flag", 2, false, false, true,
     [](eng::Random& r, auto&, eng::Vec3 p) {
         // The second bound is 1.6 for p.x = -8 and falls below 1.5 once the half width is under
         // 7.5, so the bounds may come in descending order on narrow screens.
         float x0 = r.range(1.5f, p.x * -0.2f), y0 = r.range(-0.5f, -p.y) * 0.5f;
         float x1 = r.range(p.x * -0.69f, p.x * -0.79f), y1 = r.range(0.5f, p.y) * 0.5f;
         return std::vector<Vec2>{{x0, y0}, {x1, y1}};
     }},
    {"two, bounce", 2, false, true, false,
     [](eng::Random&, auto& a, eng::Vec3 p) { return std::vector<Vec2>{{p.x * 0.7f, a[0].y}, {p.x * -0.7f, a[1].y}}; }},
    {"three, random", 3, false, false, false,
     [](eng::Random& r, auto&, eng::Vec3 p) {
         // Both row heights are drawn before any X, and the upper pair shares one of them: five
         // numbers for three platforms.
         float up = r.range(1.5f, p.y) * 0.65f, down = r.range(-1.5f, -p.y) * 0.81f;
         float x0 = r.range(1.75f, p.x * -0.27f), x1 = r.range(p.x * -0.6f, p.x * -0.78f);
         float x2 = r.range(1.75f, p.x * -0.63f);
         return std::vector<Vec2>{{x0, up}, {x1, up}, {x2, down}};
     }},
    {"three, fixed Y", 3, true, false, false,
     [](eng::Random& r, auto& a, eng::Vec3 p) {
         // The three X bands do not meet: for p.x = -8 they are 0 to 2, 3.36 to 4.4 and 5.76 to
         // 7.36. Heights come from the authored positions.
         float x0 = r.range(0.0f, p.x * -0.25f), x1 = r.range(p.x * -0.42f, p.x * -0.55f);
         float x2 = r.range(p.x * -0.72f, p.x * -0.92f);
         return std::vector<Vec2>{{x0, a[0].y}, {x1, a[1].y}, {x2, a[2].y}};
     }},
    {"four, random", 4, false, false, false,
     [](eng::Random& r, auto&, eng::Vec3 p) {
         // Six numbers in all: one height per row, then four X values. Entries 0 and 1 form the
         // upper row, 2 and 3 the lower.
         float up = r.range(1.5f, p.y) * 0.6f, down = r.range(-1.5f, -p.y) * 0.72f;
         float x0 = r.range(0.0f, p.x * -0.23f), x1 = r.range(p.x * -0.63f, p.x * -0.78f);
         float x2 = r.range(0.0f, p.x * -0.23f), x3 = r.range(p.x * -0.63f, p.x * -0.78f);
         return std::vector<Vec2>{{x0, up}, {x1, up}, {x2, down}, {x3, down}};
     }},
    {"four, fixed Y: the upper row at the layout's own Y", 4, true, false, false,
     [](eng::Random& r, auto&, eng::Vec3 p) {
         // The upper height is not drawn at all here, which leaves five numbers; drawing and
         // discarding it would shift every X that follows.
         float down = r.range(-1.5f, -p.y) * 0.72f;
         float x0 = r.range(0.0f, p.x * -0.23f), x1 = r.range(p.x * -0.63f, p.x * -0.78f);
         float x2 = r.range(0.0f, p.x * -0.23f), x3 = r.range(p.x * -0.63f, p.x * -0.78f);
         return std::vector<Vec2>{{x0, 1}, {x1, 1}, {x2, down}, {x3, down}};
     }},
};

// The parameter is an index into kCases, so each row is reported as a test of its own.
class Placement : public LayoutFixture, public ::testing::WithParamInterface<int> {};

// Runs each row on three aspect ratios with two seeds and compares the layout with the row's own
// formula, fed from an identical random generator.
TEST_P(Placement, PositionsFollowTheRandomNumbersInOrder) {
    const Case& c = kCases[GetParam()];
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1440, 1080}, std::pair{2520, 1080}}) {
        for (std::uint32_t seed : {3u, 17u}) {
            boot(w, h, seed);
            Level l = makeLevel(c.count);
            if (c.moving) {
                eng::GameObject& lift = eng::createObject("Lift", &l.root->transform());
                // Placed below the level root, where the layout looks for it; usedMovingFlag() at
                // the end confirms it was noticed.
                lift.addComponent<platformScipt>()._movingPlatform = true;
            }
            l.layout->NoOfPlatforms = c.count;
            l.layout->FixedYpos = c.fixedY;
            l.layout->_bounce = c.bounce;
            std::vector<Vec2> authored;
            for (int i = 0; i < c.count; ++i) authored.push_back({0.25f * float(i), -float(i)});  // root at y 1
            // A copy of the generator, taken after the boot has seeded it and before the layout
            // draws. The expectation uses up the copy and the layout the real one, so both begin
            // from the same state.
            eng::Random ref = eng::rng();
            std::vector<Vec2> want = c.expect(ref, authored, Manager::p);
            enable(l);
            for (int i = 0; i < c.count; ++i) {
                EXPECT_NEAR(at(l.platforms[std::size_t(i)]).x, want[std::size_t(i)].x, 1e-4f)
                    << c.name << ", platform " << i << ", " << w << "x" << h;
                EXPECT_NEAR(at(l.platforms[std::size_t(i)]).y, want[std::size_t(i)].y, 1e-4f)
                    << c.name << ", platform " << i << ", " << w << "x" << h;
                EXPECT_EQ(l.platforms[std::size_t(i)]->transform().position().z, 0.0f);
            }
            // Exactly the listed numbers were drawn: the next one matches.
            EXPECT_EQ(eng::rng().range(0, 1), ref.range(0, 1)) << c.name;
            EXPECT_EQ(l.layout->usedMovingFlag(), c.moving);
        }
    }
}

// The range excludes its end, and the size comes from the table, so a new row is picked up without
// a change here.
INSTANTIATE_TEST_SUITE_P(Table, Placement, ::testing::Range(0, int(std::size(kCases))));

TEST_F(LayoutFixture, RangesHoldOnNarrowAndWideScreens) {
    // 4:3, 21:9, and a screen so narrow that p.x × -0.7 lies below 3.5 (X still between them).
    for (auto [w, h] : {std::pair{1440, 1080}, std::pair{2520, 1080}, std::pair{960, 1080}}) {
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            boot(w, h, seed);
            const eng::Vec3 p = Manager::p;
            Level one = makeLevel(1);
            eng::createObject("Lift", &one.root->transform()).addComponent<platformScipt>()._movingPlatform = true;
            one.layout->NoOfPlatforms = 1;
            enable(one);
            float x = at(one.platforms[0]).x;
            // min and max are needed because the bounds swap places on the narrowest screen, where
            // p.x × -0.7 is the smaller of the two.
            EXPECT_GE(x, std::min(3.5f, p.x * -0.7f) - 1e-5f);
            EXPECT_LE(x, std::max(3.5f, p.x * -0.7f) + 1e-5f);
            EXPECT_LE(std::fabs(at(one.platforms[0]).y), p.y * 0.6f + 1e-5f);
            eng::destroy(*one.root);
            frames(1);

            Level four = makeLevel(4);
            four.layout->NoOfPlatforms = 4;
            enable(four);
            for (int i = 0; i < 4; ++i) {
                Vec2 q = at(four.platforms[std::size_t(i)]);
                EXPECT_LE(q.x, p.x * -0.78f + 1e-5f) << "on the screen, " << w << "x" << h;
                EXPECT_GE(q.x, 0.0f);
                // 0.72 is the larger of the two row factors, 0.6 for the upper and 0.72 for the
                // lower, so one limit covers both.
                EXPECT_LE(std::fabs(q.y), p.y * 0.72f + 1e-5f);
            }
            // The rows cannot cross: the upper height is at least 1.5 × 0.6 = 0.9, the lower at
            // most -1.5 × 0.72 = -1.08.
            EXPECT_GT(at(four.platforms[0]).y, at(four.platforms[2]).y) << "upper row above the lower";
            eng::destroy(*four.root);
            frames(1);
        }
    }
}

// Obstacles take Y from ObsNPos and X from the screen edge times a factor, or from ObsNPos as well
// when X is fixed. As p.x is negative, factor 0.9 means the left side (-7.2 for p.x = -8) and
// -0.85 the right (6.8).
TEST_F(LayoutFixture, ObstaclePlacementByCountAndFixedX) {
    struct O {
        int count;
        bool fixedX;
        std::vector<float> kx;  // X = p.x × k (fixed X: the authored X)
    };
    const O cases[] = {{1, false, {-0.85f}}, {2, false, {0.9f, 0.9f}}, {3, false, {0.9f, 0.9f, -0.9f}},
                       {4, false, {0.9f, 0.9f, -0.9f, -0.9f}}, {4, true, {}}};
    const Vec2 obs[] = {{1.5f, 2}, {-2, 3}, {4, -1}, {0.5f, -2.5f}};
    for (const O& c : cases) {
        for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1440, 1080}}) {
            boot(w, h, 5);
            // Always four platforms, whatever the count, so the entries beyond it can be seen to
            // keep their authored height.
            Level l = makeLevel(4);
            l.layout->NoOfPlatforms = c.count;
            l.layout->_NewObstacles = true;
            l.layout->FixedXpos = c.fixedX;
            l.layout->Obs1Pos = obs[0];
            l.layout->Obs2Pos = obs[1];
            l.layout->Obs3Pos = obs[2];
            l.layout->Obs4Pos = obs[3];
            eng::Random ref = eng::rng();
            enable(l);
            for (int i = 0; i < 4; ++i) {
                Vec2 q = at(l.platforms[std::size_t(i)]);
                if (i >= c.count) {
                    EXPECT_NEAR(q.y, -float(i), 1e-5f) << "entries past the count stay";
                    continue;
                }
                // The factor list is empty in the fixed-X case; the condition keeps it from being
                // indexed.
                float x = c.fixedX ? obs[i].x : Manager::p.x * c.kx[std::size_t(i)];
                EXPECT_NEAR(q.x, x, 1e-5f) << c.count << " obstacles, entry " << i;
                EXPECT_NEAR(q.y, obs[i].y, 1e-5f);
            }
            EXPECT_TRUE(ReposPlatformAspect::NewObstacles);
            // The reference copy is never advanced here, so equality means that the layout left
            // the generator untouched.
            EXPECT_EQ(eng::rng().range(0, 1), ref.range(0, 1)) << "obstacle placement draws nothing";
        }
    }
}

// Tries the nearest count on each side of the supported 1 to 4. Placement is skipped without
// drawing a number, yet the static values that the rest of the game reads are still filled in.
TEST_F(LayoutFixture, CountsOutsideOneToFourMoveNothingButPublishEverything) {
    for (int count : {0, 5}) {
        boot(1920, 1080, 9);
        // Starts from a value other than 0, so the reset checked at the end cannot pass by
        // accident.
        BottleScript::bottlesFall = 3;
        // Five entries, so a count of 5 is ignored for being out of range and not for want of
        // platforms.
        Level l = makeLevel(5);
        l.layout->NoOfPlatforms = count;
        l.layout->_NoOfBalls = 6;
        l.layout->_NoOfBottles = 4;
        l.layout->_invertPosPlatform = true;
        l.layout->_DestroyBall = true;
        l.layout->_SlingShotFixedPosY = true;
        l.layout->BounceSlingPosition = {1, -2.5f, 3};
        eng::Random ref = eng::rng();
        enable(l);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(at(l.platforms[std::size_t(i)]).y, -float(i), 1e-5f);
        EXPECT_EQ(eng::rng().range(0, 1), ref.range(0, 1));
        EXPECT_EQ(ReposPlatformAspect::NoOfPlatformsStatic, count);
        EXPECT_EQ(ReposPlatformAspect::NoOfBalls, 6);
        EXPECT_EQ(ReposPlatformAspect::NoOfBottles, 4);
        EXPECT_TRUE(ReposPlatformAspect::invertPosPlatform);
        EXPECT_TRUE(ReposPlatformAspect::DestroyBall);
        EXPECT_TRUE(ReposPlatformAspect::SlingShotFixedPosY);
        // Only the Y of the three-part sling position is published in this field.
        EXPECT_EQ(ReposPlatformAspect::SlingPosYfixed, -2.5f);
        EXPECT_EQ(Manager::TotalBalls, 6);
        EXPECT_EQ(Manager::TotalBallsCurrent, 6);
        EXPECT_EQ(BottleScript::bottlesFall, 0);
    }
}

TEST_F(LayoutFixture, CountOverrideReplacesThePublishedCountAfterPlacement) {
    for (bool obstacles : {false, true}) {
        boot(1920, 1080, 4);
        Level l = makeLevel(2);
        l.layout->NoOfPlatforms = 2;
        l.layout->_NewObstacles = obstacles;
        l.layout->NoOfPLatAlter = true;
        l.layout->NoOfPLatAlterNo = 4;
        eng::Random ref = eng::rng();
        // The authored positions can be left empty because this row ignores them. Row 4 is the
        // formula for two platforms, which is the count that must be used for placing although 4
        // is published.
        std::vector<Vec2> want = kCases[4].expect(ref, {}, Manager::p);
        enable(l);
        EXPECT_EQ(ReposPlatformAspect::NoOfPlatformsStatic, 4);
        if (!obstacles) {
            EXPECT_NEAR(at(l.platforms[1]).x, want[1].x, 1e-4f) << "placed for two platforms";
        }
    }
}

// Asks for four platforms when the level has two. The draws for the absent ones still have to
// happen, since later users of the generator would otherwise see a different sequence for the same
// seed.
TEST_F(LayoutFixture, MissingEntriesStillDrawEveryNumberAndLogOnce) {
    Level l = makeLevel(2);
    l.layout->NoOfPlatforms = 4;
    eng::Random ref = eng::rng();
    std::vector<Vec2> want = kCases[9].expect(ref, {}, Manager::p);
    enable(l);
    EXPECT_NEAR(at(l.platforms[0]).x, want[0].x, 1e-4f);
    EXPECT_NEAR(at(l.platforms[1]).y, want[1].y, 1e-4f);
    EXPECT_EQ(eng::rng().range(0, 1), ref.range(0, 1)) << "all eight numbers drawn";
    auto lines = eng::logSince(logCursor);
    int mentions = 0;
    // Counts the log lines that name the class; two entries are missing, yet a single line is
    // expected.
    for (auto& s : lines) mentions += s.find("ReposPlatformAspect") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

TEST_F(LayoutFixture, EnablingRunsOncePerInstance) {
    Level l = makeLevel(1);
    l.layout->NoOfPlatforms = 1;
    enable(l);
    Vec2 first = at(l.platforms[0]);
    l.root->setActive(false);
    l.root->setActive(true);
    // Exact equality, because a second run would draw new numbers and move the platform.
    EXPECT_EQ(at(l.platforms[0]), first);
}

TEST_F(LayoutFixture, DestroyBallFollowsTheNewestLayout) {
    Level a = makeLevel(1);
    a.layout->_DestroyBall = true;
    enable(a);
    EXPECT_TRUE(ReposPlatformAspect::DestroyBall);
    eng::destroy(*a.root);
    frames(1);
    // Leaves _DestroyBall at its default, so the static must be overwritten with false; setting it
    // only when a level asks for it would let the first level's value leak into this one.
    Level b = makeLevel(1);
    enable(b);
    EXPECT_FALSE(ReposPlatformAspect::DestroyBall);
}

}  // namespace
}  // namespace layouttest
