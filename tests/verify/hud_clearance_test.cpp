// The HUD clearance geometry, and what the scene readers collect from a real level.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "game/Manager.h"
#include "game/ManagerLink.h"
#include "art/Art.h"
#include "scenes/MainScene.h"
#include "verify/HudClearance.h"

namespace {

using verify::Box;
using verify::Extent;

// Checks the distance between level pieces and HUD rectangles, first on hand-made shapes and then
// on a running level. The first two tests need no engine: they cover the gap itself and the list
// of violations drawn from it. The last one loads the main scene, starts a level and checks that
// the boxes and extents read from it lie where the screen shows them.
TEST(HudClearance, GapBetweenPiecesAndRectangles) {
    // Boxes are given as left, bottom, right, top, with y pointing up.
    const Box hud{4, 3, 6, 5};
    struct Case {
        const char* what;
        Extent piece;
        float gap;
    };
    // Touching or overlapping gives 0, not a negative depth. Off a corner the distance is
    // diagonal: from (1, 0) to (4, 3) it is the root of 9 + 9. For a circle the radius is taken
    // off the distance from its centre: 2 - 1.5 = 0.5.
    const Case cases[] = {
        {"box overlapping", Extent::ofBox("b", {5, 2, 7, 4}), 0},
        {"box touching an edge", Extent::ofBox("b", {2, 3, 4, 4}), 0},
        {"box below", Extent::ofBox("b", {4.5f, 1, 5, 2.8f}), 0.2f},
        {"box off a corner", Extent::ofBox("b", {0, -1, 1, 0}), std::sqrt(18.0f)},
        {"circle beside", Extent::ofCircle("c", {2, 4}, 1.5f), 0.5f},
        // Diagonal to the corner: its bounding box would touch, the circle keeps 0.41 away.
        {"circle off a corner", Extent::ofCircle("c", {3, 2}, 1), std::sqrt(2.0f) - 1},
        {"circle around the rectangle", Extent::ofCircle("c", {5, 4}, 0.2f), 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(verify::gap(c.piece, hud), c.gap, 1e-5f) << c.what;
}

TEST(HudClearance, ViolationsNameThePieceAndWhatItComesNear) {
    verify::Screen screen;
    screen.frame = {-8, -5, 8, 5};
    // The last element has a default box; none of the expected violations names it.
    screen.hud = {{"pause button", {6, 3.5f, 7.5f, 4.8f}}, {"ball row", {-4, 4, 0, 4.6f}}, {"empty", {}}};
    std::vector<Extent> pieces = {
        Extent::ofBox("clear bottle", {0, 0, 0.3f, 0.6f}),
        Extent::ofBox("near the pause", {5, 2.6f, 5.8f, 3.3f}),   // 0.2 left and 0.2 below: 0.28 away
        Extent::ofBox("under the row", {-1, 3.5f, -0.5f, 4.1f}),
        Extent::ofBox("off the left", {-8.2f, 0, -7, 1}),
        Extent::ofCircle("orbit off the bottom", {0, -4}, 1.5f),
        Extent::ofBox("just far enough", {5, 2, 5.69f, 3.19f}),    // 0.31 left, 0.31 below
    };
    // With a limit of 0.3 the piece near the pause button counts at 0.28, while the last one, 0.31
    // off both ways and so 0.44 away, does not.
    std::vector<verify::Violation> v = verify::violations(pieces, screen, 0.3f);
    // Fatal on a wrong count, since the lines below index the list. The violations come in the
    // order of the pieces.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].piece, "near the pause");
    EXPECT_EQ(v[0].what, "pause button");
    EXPECT_NEAR(v[0].gap, std::sqrt(0.08f), 1e-4f);
    EXPECT_EQ(v[1].piece, "under the row");
    EXPECT_EQ(v[1].what, "ball row");
    EXPECT_EQ(v[1].gap, 0);
    EXPECT_EQ(v[2].piece, "off the left");
    EXPECT_EQ(v[2].what, "screen edge");
    EXPECT_NEAR(v[2].gap, -0.2f, 1e-5f) << "how far past the edge";
    EXPECT_EQ(v[3].piece, "orbit off the bottom");
    EXPECT_EQ(v[3].what, "screen edge");
    // The circle reaches down to -4 - 1.5 = -5.5, which is 0.5 past the edge at -5. Past the
    // screen edge the gap is negative, unlike an overlap with the HUD, which stays at 0.
    EXPECT_NEAR(v[3].gap, -0.5f, 1e-5f);
}

// The readers on the real main scene: the pause button's corner, the ball row where the icons
// stand, the goal display, and each guard by its whole orbit.
TEST(HudClearance, ReadsTheHudAndThePiecesOfARunningLevel) {
    eng::setLogEcho(false);
    eng::useHeadlessAudio(true);
    // Held by pointer so that it can be destroyed before the static Manager reference is cleared
    // at the end.
    auto engine = std::make_unique<eng::Engine>(eng::EngineConfig{1440, 1080, 3});
    eng::settings().setInt("SoundOn", 0);
    game::registerArt();
    game::registerMainScene();
    eng::loadScene("MainScene");
    for (int i = 0; i < 80; ++i) engine->tick(1.0f / 60);
    Manager* m = Manager::instance.get();
    ASSERT_TRUE(m);
    if (m->playScreen) m->playScreen->setActive(false);
    // The argument counts from 0, so 30 is level 31.
    m->InstPlatform(30);  // level 31: one plank with a circling guard
    // The platform need not be there at once: wait up to 30 frames for it, then give it one more.
    for (int i = 0; i < 30 && !m->Platform; ++i) engine->tick(1.0f / 60);
    engine->tick(1.0f / 60);
    ASSERT_TRUE(m->Platform);

    verify::Screen s = verify::screenOfScene();
    // p is the top left corner of the view, so px is negative and -px is the right edge.
    const float px = Manager::p.x, py = Manager::p.y;
    EXPECT_FLOAT_EQ(s.frame.x0, px);
    EXPECT_FLOAT_EQ(s.frame.y1, py);
    std::map<std::string, Box> hud;
    for (auto& h : s.hud) hud[h.name] = h.box;
    // Fatal, because hud[...] below would quietly add a default box for a missing name.
    ASSERT_EQ(hud.size(), 3u);
    const Box pause = hud["pause button"];
    EXPECT_TRUE(pause.x0 > 0 && pause.y0 > 0 && pause.x1 < -px && pause.y1 < py) << "in the top right quarter";
    EXPECT_NEAR(pause.x1 - pause.x0, pause.y1 - pause.y0, 0.01f) << "round";
    EXPECT_GT(pause.x1 - pause.x0, 0.5f);
    EXPECT_LT(hud["ball row"].x0, px * 0.55f);
    // The first icon stands at px * 0.55 and the next ones 1.1 apart, so with three balls the last
    // is 2.2 further right. The box must reach past the centres of the first and the last.
    EXPECT_GT(hud["ball row"].x1, px * 0.55f + 1.1f * float(Manager::TotalBallsCurrent - 1));
    EXPECT_LT(hud["ball row"].y0, py * 0.87f);
    EXPECT_GT(hud["ball row"].y1, py * 0.87f);
    const Box goal = hud["goal display"];
    EXPECT_TRUE(goal.x0 > px && goal.x0 < px + 0.5f && goal.y1 <= py && goal.y1 > py - 0.5f) << "in the top left corner";
    EXPECT_GT(goal.x1 - goal.x0, 1.5f) << "the goal display's own rect";

    int orbits = 0, bottles = 0;
    for (const Extent& e : verify::piecesOf(*m->Platform)) {
        if (e.circle) {
            ++orbits;
            EXPECT_GT(e.radius, 1.8f) << "the orbit and the guard's own size";
        }
        // The comparison adds 1 for a bottle and 0 for anything else.
        bottles += e.name == "Bottle";
    }
    EXPECT_EQ(orbits, 1);
    EXPECT_EQ(bottles, 2);
    engine.reset();
    Manager::instance.reset();
}

}  // namespace
