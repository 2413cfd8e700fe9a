// A placed piece is moved inside the screen and out from under the HUD, by the least move.

#include <gtest/gtest.h>

#include <string>

#include "engine/Render.h"
#include "layout/CircularMovement.h"
#include "layout/ClearOfHud.h"
#include "layout/LayoutFixture.h"

namespace {

using layouttest::LayoutFixture;

class ClearOfHudTest : public LayoutFixture {
protected:
    // A 2 × 0.3 plank picture and a 0.3 × 0.6 bottle picture (100 pixels per unit).
    eng::Sprite plank{"plank", 200, 30};
    eng::Sprite bottle{"bottle", 30, 60};
    eng::Sprite ball{"guard", 60, 60};
    const eng::Vec2 p{-8, 5};  // a 16 × 10 screen
    const std::vector<HudArea> hud{{5, 3, 7, 4.5f}};  // a pause button near the top right

    /// A plank at `at` with a bottle standing at its right end, and optionally a guard circling it.
    eng::GameObject& piece(eng::Vec2 at, float orbit = 0) {
        eng::GameObject& o = eng::createObject("Platform");
        o.addComponent<eng::SpriteRenderer>(&plank);
        o.transform().setPosition({at.x, at.y, 0});
        eng::GameObject& b = eng::createObject("Bottle", &o.transform());
        b.addComponent<eng::SpriteRenderer>(&bottle);
        b.transform().setLocalPosition({0.8f, 0.45f, 0});
        if (orbit > 0) {
            eng::GameObject& ring = eng::createObject("Orbit", &o.transform());
            eng::GameObject& g = eng::createObject("Circler", &ring.transform());
            g.addComponent<eng::SpriteRenderer>(&ball);
            g.addComponent<CircularMovement>().circleRad = orbit;
            g.transform().setLocalPosition({0, orbit, 0});
        }
        return o;
    }
};

TEST_F(ClearOfHudTest, PiecesMoveByTheLeastThatClearsThem) {
    struct Case {
        const char* what;
        eng::Vec2 at;
        float orbit;
        bool mirrored;
        eng::Vec2 expected;
    };
    const float keep = layout::kHudKeep;
    const Case cases[] = {
        {"clear of everything", {0, 0}, 0, false, {0, 0}},
        // The bottle's top (y + 0.75) must end `keep` below the button's bottom (3).
        {"under the pause button", {6, 3.2f}, 0, false, {6, 3 - keep - 0.75f}},
        {"beside it, far enough", {5 - keep - 1.01f, 3.5f}, 0, false, {5 - keep - 1.01f, 3.5f}},
        {"past the right edge", {7.5f, 0}, 0, false, {8 - 0.02f - 1.0f, 0}},
        {"past the left edge", {-7.5f, 0}, 0, false, {-8 + 0.02f + 1.0f, 0}},
        // Laid out on the left, shown on the right under the button once the level is mirrored.
        {"mirrored under the button", {-6, 3.2f}, 0, true, {-6, 3 - keep - 0.75f}},
        {"mirrored, clear", {6, 3.2f}, 0, true, {6, 3.2f}},
        // A guard's whole orbit (1.8 + its own half size 0.3) stays above the bottom edge.
        {"orbit below the bottom", {0, -3.5f}, 1.8f, false, {0, -5 + 0.02f + 2.1f}},
    };
    for (const Case& c : cases) {
        eng::GameObject& o = piece(c.at, c.orbit);
        layout::keepClearOfHud(o, p, hud, c.mirrored);
        eng::Vec2 got = at(&o);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f) << c.what;
        eng::destroy(o);
        frames(1);
    }
}

TEST_F(ClearOfHudTest, APlacedLayoutKeepsItsPiecesClear) {
    // A one-plank level whose authored height is under the goal display's room at the top left:
    // with fixed heights the formula keeps it, and the layout lowers it.
    Level l = makeLevel(1);
    l.layout->NoOfPlatforms = 1;
    l.layout->FixedYpos = true;
    l.layout->_NoOfBalls = 3;
    l.platforms[0]->addComponent<eng::SpriteRenderer>(&plank);
    l.platforms[0]->transform().setLocalPosition({0, 3.2f, 0});  // world 4.2, under the room
    Manager::p = {-8, 5, 0};
    enable(l);
    eng::Vec2 got = at(l.platforms[0]);
    EXPECT_NEAR(got.x, 8 * 0.6f, 1e-4f) << "placed by the formula";
    EXPECT_NEAR(got.y, 4.2f, 1e-4f) << "clear of the goal display's room on the right";
    // The same plank mirrored stands on the left, under the room: it is lowered.
    Level m = makeLevel(1);
    m.layout->NoOfPlatforms = 1;
    m.layout->FixedYpos = true;
    m.layout->_invertPosPlatform = true;
    m.layout->_NoOfBalls = 3;
    m.platforms[0]->addComponent<eng::SpriteRenderer>(&plank);
    m.platforms[0]->transform().setLocalPosition({0, 3.2f, 0});
    enable(m);
    EXPECT_LT(at(m.platforms[0]).y + 0.15f, 5 - kGoalInset - kGoalHeight - layout::kHudKeep + 1e-4f);
}

}  // namespace
