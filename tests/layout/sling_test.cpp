// Slingshot placement and mirroring with a real layout under the game manager: normal,
// inverted, bounce, inverted bounce, fixed height, and the always-mirrored sling graphic.

#include "game/GameFixture.h"
#include "layout/ReposPlatformAspect.h"

namespace {

using gametest::GameFixture;

// Each table row stores a factory in PlatformsGO, starts the level it builds, and compares the
// sling, its graphic and the plank with the screen frame in Manager::p. A second test builds one
// two-plank level twice from the same seed and checks that the inverted run is the normal run with
// x negated. Both let the manager run for a second first, and the plank pointers are filled in
// only when a factory runs.
struct SlingCase {
    const char* name;
    bool inverted, bounce, fixedY, invertScale;
    /// Expected sling X sign of the graphic's scale relative to the start scale.
    float graphicSign;
};

class SlingPlacement : public GameFixture, public ::testing::WithParamInterface<SlingCase> {
protected:
    eng::GameObject* plank = nullptr;

    void useLayout(const SlingCase& c) {
        // The lambda takes its own copy of c because it is called after useLayout has returned;
        // plank stays null until then.
        m->PlatformsGO[0] = [c, this]() -> eng::GameObject& {
            eng::GameObject& root = eng::createObject("Level 01");
            // The root stays inactive while its fields are filled in, so the layout does not wake
            // with default settings.
            root.setActive(false);
            auto& l = root.addComponent<ReposPlatformAspect>();
            l.NoOfPlatforms = 1;
            l.FixedYpos = true;
            l._NoOfBalls = 4;
            l._NoOfBottles = 1;
            l._invertPosPlatform = c.inverted;
            l._bounce = c.bounce;
            l._SlingShotFixedPosY = c.fixedY;
            l._SlingInvertScale = c.invertScale;
            l.BounceSlingPosition = {-1.5f, -3.25f, 0.5f};
            plank = &eng::createObject("Plank", &root.transform());
            plank->transform().setLocalPosition({0, -2, 0});
            l.platforms.push_back(plank);
            return root;
        };
    }
};

TEST_P(SlingPlacement, PositionAndFacing) {
    const SlingCase& c = GetParam();
    run(1.0f);  // the start routine computes the screen frame and the start scale
    useLayout(c);
    eng::Vec2 start = m->startScale;
    m->playScreen->setActive(false);
    startLevel(0);
    ASSERT_TRUE(m->Platform);
    const eng::Vec3 p = Manager::p;
    eng::Vec3 s = sling->transform().position();
    if (c.bounce) {
        EXPECT_EQ(s, eng::Vec3(-1.5f, -3.25f, 0.5f)) << c.name << ": the authored position, unmirrored";
    } else {
        // p.x is negative here. With p.x = -5 the sling stands at -3.5 and the plank at 3;
        // inverted, they stand at 3.5 and -3.
        EXPECT_NEAR(s.x, p.x * (c.inverted ? -0.7f : 0.7f), 1e-4f) << c.name;
        // A fixed height takes only y from BounceSlingPosition, while x still follows the frame.
        // Otherwise y is just bounded: p.y = 4 allows -2 to 0.
        if (c.fixedY)
            EXPECT_EQ(s.y, -3.25f) << c.name;
        else
            EXPECT_TRUE(s.y <= 0 && s.y >= p.y * -0.5f) << c.name << " " << s.y;
    }
    // The two mirror flags do not cancel out: the row with both set still expects -1.
    EXPECT_NEAR(slingGraphic->transform().localScale().x, c.graphicSign * start.x, 1e-6f) << c.name;
    EXPECT_NEAR(slingGraphic->transform().localScale().y, start.y, 1e-6f);
    // The layout put the plank at p.x × -0.6 (right); an inverted level mirrors it to the left.
    float x = plank->transform().position().x;
    EXPECT_NEAR(x, p.x * (c.inverted ? 0.6f : -0.6f), 1e-4f) << c.name;
    EXPECT_NEAR(plank->transform().position().y, -1, 1e-4f) << c.name << ": authored height";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SlingPlacement,
    ::testing::Values(SlingCase{"normal", false, false, false, false, 1}, SlingCase{"inverted", true, false, false, false, -1},
                      SlingCase{"bounce", false, true, false, false, 1},
                      SlingCase{"inverted bounce", true, true, false, false, -1},
                      SlingCase{"fixed height", false, false, true, false, 1},
                      SlingCase{"sling always mirrored", false, false, false, true, -1},
                      SlingCase{"inverted, sling always mirrored", true, false, false, true, -1}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "sling always mirrored"
        // becomes "sling_always_mirrored".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(GameFixture, InvertedLevelDrawsTheSameNumbersAndMirrorsTheLayout) {
    run(1.0f);
    m->playScreen->setActive(false);
    eng::GameObject* planks[2] = {};
    auto levelOf = [&](bool inverted) {
        // inverted is captured by value because it is a parameter of levelOf, gone by the time the
        // factory runs.
        return [&, inverted]() -> eng::GameObject& {
            eng::GameObject& root = eng::createObject("Level 02");
            root.setActive(false);
            auto& l = root.addComponent<ReposPlatformAspect>();
            l.NoOfPlatforms = 2;
            l._NoOfBalls = 4;
            l._NoOfBottles = 1;
            l._invertPosPlatform = inverted;
            for (int i = 0; i < 2; ++i) {
                planks[i] = &eng::createObject("Plank", &root.transform());
                l.platforms.push_back(planks[i]);
            }
            return root;
        };
    };
    // Same seed, same draws: the inverted level's planks are the normal ones mirrored.
    eng::Vec2 normal[2], inverted[2];
    for (bool inv : {false, true}) {
        // Each pass boots afresh, so the warm-up, the hidden play screen and the factory are set
        // up again.
        boot({}, 21);
        run(1.0f);
        m->playScreen->setActive(false);
        m->PlatformsGO[1] = levelOf(inv);
        startLevel(1);
        for (int i = 0; i < 2; ++i) (inv ? inverted : normal)[i] = planks[i]->transform().position().xy();
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(inverted[i].x, -normal[i].x, 1e-4f);
        EXPECT_NEAR(inverted[i].y, normal[i].y, 1e-4f);
        // Planks all at x = 0 would pass the mirror check above; this strict bound rules that out.
        EXPECT_LT(inverted[i].x, 0.0f) << "the platforms stand on the left";
    }
}

}  // namespace
