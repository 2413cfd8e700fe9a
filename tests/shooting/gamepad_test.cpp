// The slingshot from a gamepad: the aiming stick pulls from the pocket, the ball flies where the
// stick points, a centred stick keeps the aim, a trigger shoots, and no pull starts while a
// panel is up or a finger already holds the pointer.

#include "ShootingFixture.h"
#include "shooting/GamepadAim.h"

using namespace shootingtest;

namespace {

eng::Vec2 launched(ArrowScript* ball) {
    if (!ball) return {};
    auto* rb = ball->gameObject().getComponent<eng::Rigidbody2D>();
    return rb ? rb->velocity() : eng::Vec2{};
}

TEST_F(ShootingFixture, TheAimingStickPullsAndATriggerShootsWhereItPoints) {
    const struct {
        const char* what;
        eng::Vec2 stick;
    } cases[] = {{"up and right", {0.6f, 0.8f}}, {"flat right", {1.0f, 0.0f}}, {"up and left, half way", {-0.3f, 0.4f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = Manager::TotalBalls;
        engine->input().setAimStick(c.stick);
        frames(4);
        EXPECT_TRUE(BowControl::isAiming);
        engine->input().setAimStick({});  // let go of the stick: the aim stays
        frames(2);
        engine->input().keyDown(eng::Key::Shoot);
        frames(3);
        EXPECT_EQ(Manager::TotalBalls, before - 1);
        eng::Vec2 v = launched(lastBall());
        ASSERT_GT(v.length(), 0.5f);
        EXPECT_GT(v.x * c.stick.x + v.y * c.stick.y, 0.8f * v.length() * c.stick.length())
            << "flies along the stick: " << v.x << ", " << v.y;
        run(0.6f);  // drawing re-arms 0.5 s after a shot
    }
}

TEST_F(ShootingFixture, NoPullStartsUnderAPanelOrBesideAHeldPointer) {
    const int before = Manager::TotalBalls;
    engine->input().setAimStick({0.1f, 0.1f});  // too small a push
    frames(4);
    EXPECT_FALSE(BowControl::isAiming);

    m->PauseMenu();
    engine->input().setAimStick({0.6f, 0.8f});
    frames(4);
    EXPECT_FALSE(BowControl::isAiming) << "the shooting guard holds under the pause panel";
    m->RestartGO->setActive(false);
    engine->input().setAimStick({});
    frames(1);

    press({960, 500});
    engine->input().setAimStick({0.6f, 0.8f});
    frames(4);
    engine->input().keyDown(eng::Key::Shoot);
    frames(2);
    EXPECT_EQ(Manager::TotalBalls, before) << "the mouse's press is not taken over";
}

}  // namespace
