// The trajectory preview: its dead zone, where the dots go and how they point, when they show,
// and that the released ball really flies through them.

#include "ShootingFixture.h"

#include <cmath>
#include <cstdio>

using shootingtest::ShootingFixture;

class Preview : public ShootingFixture {
protected:
    TrajectoryScript& traj() { return *parts.trajectory; }
    eng::GameObject& dot(std::size_t i) { return *traj().trajectoryPoints.at(i); }
    bool anyDotShown() {
        for (auto& d : traj().trajectoryPoints)
            if (d->activeSelf()) return true;
        return false;
    }
};

TEST_F(Preview, TheDeadZoneWidensTinyHorizontalSpeeds) {
    eng::physics().setGravity({0, -10});
    const struct {
        eng::Vec3 v;
        float vx;
    } cases[] = {{{0.03f, 5, 0}, 0.05f},  {{-0.01f, 2, 0}, -0.05f}, {{0, 0, 0}, 0},     {{0.05f, 1, 0}, 0.05f},
                 {{-0.05f, 1, 0}, -0.05f}, {{0.049f, 1, 0}, 0.05f}, {{-3, 1, 0}, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.x);
        traj().setTrajectoryPoints({0, 0, 0}, c.v);
        EXPECT_FLOAT_EQ(TrajectoryScript::magnitude, c.vx);
        EXPECT_NEAR(TrajectoryScript::velocity, std::sqrt(c.vx * c.vx + c.v.y * c.v.y), 1e-5f);
        EXPECT_NEAR(TrajectoryScript::Clampedmagnitude, c.vx / 7, 1e-6f);
        EXPECT_NEAR(dot(0).transform().position().x, c.vx * 0.1f, 1e-5f);
    }
    traj().setTrajectoryPoints({0, 0, 0}, {0, 0, 0});
    // At rest the dots fall straight down from 0.55 above the start, pointing down.
    for (std::size_t i = 0; i < 3; ++i) {
        float t = 0.1f * float(i + 1);
        EXPECT_NEAR(dot(i).transform().position().y, 0.55f - 5 * t * t, 1e-5f);
        EXPECT_NEAR(dot(i).transform().rotationZ(), -90, 1e-3f);
    }
    traj().setTrajectoryPoints({0, 0, 0}, {500, 0, 0});
    EXPECT_FLOAT_EQ(TrajectoryScript::Clampedmagnitude, 20);
}

TEST_F(Preview, DotsFollowTheBallisticCurveLiftedAndPointAlongIt) {
    eng::physics().setGravity({0, -10});
    eng::Vec3 start{1, -2, 0};
    BowControl::vel = {2, 1, 0};
    BowControl::bowPower = 3;
    eng::Vec3 v = BowControl::vel / 1.5f * BowControl::bowPower;
    traj().setTrajectoryPoints(start, v);
    eng::Vec3 p0 = dot(0).transform().position();
    EXPECT_NEAR(p0.x - start.x, 0.4f, 1e-5f);
    EXPECT_NEAR(p0.y - start.y, 0.7f, 1e-5f);
    EXPECT_FLOAT_EQ(p0.z, 2);
    EXPECT_NEAR(dot(0).transform().rotationZ(), std::atan2(1.0f, 4.0f) * 57.29578f, 1e-3f);
    EXPECT_NEAR(dot(0).transform().rotationZ(), 14.04f, 0.01f);
    for (std::size_t i = 0; i < traj().trajectoryPoints.size(); ++i) {
        float t = 0.1f * float(i + 1);
        eng::Vec3 p = dot(i).transform().position();
        EXPECT_NEAR(p.x, start.x + 4 * t, 1e-4f);
        EXPECT_NEAR(p.y, start.y + 2 * t - 5 * t * t + 0.55f, 1e-4f);
        EXPECT_TRUE(dot(i).getComponent<eng::SpriteRenderer>()->enabled());
    }
}

TEST_F(Preview, DotsShowWhileAPressLastsWhenTheGuardHolds) {
    EXPECT_FALSE(anyDotShown()) << "hidden from the first frame";
    dragHold({900, 500}, {600, 400});
    EXPECT_TRUE(anyDotShown());
    eng::Vec3 held = dot(3).transform().position();
    moveTo({500, 380});
    EXPECT_NE(dot(3).transform().position(), held) << "they follow the pull";
    release();
    EXPECT_FALSE(anyDotShown());

    // A press on the top strip shows the previous shot's path for as long as it lasts.
    press({900, 1060});
    EXPECT_TRUE(anyDotShown());
    release();
    EXPECT_FALSE(anyDotShown());
}

TEST_F(Preview, NoBallsOrAWonLevelFreezeTheDots) {
    dragHold({900, 500}, {600, 400});
    release();
    eng::Vec3 before = dot(5).transform().position();
    Manager::TotalBalls = 0;
    dragHold({900, 500}, {300, 200});
    EXPECT_FALSE(anyDotShown());
    EXPECT_EQ(dot(5).transform().position(), before);
    release();
    Manager::TotalBalls = 3;
    BottleScript::LevelCompleted = true;
    dragHold({900, 500}, {300, 200});
    EXPECT_EQ(dot(5).transform().position(), before);
    release();
    EXPECT_FALSE(anyDotShown());
    // Releasing hides them even when the guard fails meanwhile.
    BottleScript::LevelCompleted = false;
    dragHold({900, 500}, {600, 400});
    ASSERT_TRUE(anyDotShown());
    restart->setActive(true);
    release();
    EXPECT_FALSE(anyDotShown());
}

TEST_F(Preview, ThePreviewStartsHalfAUnitBelowTheBallInTheSling) {
    for (float sx : {1.0f, -1.0f}) {
        SCOPED_TRACE(sx);
        slingGraphic->transform().setLocalScale({0.8f * sx, 0.9f, 0});
        dragHold({900, 500}, {sx < 0 ? 1200.0f : 600.0f, 420});
        frames(2);
        eng::Vec3 ball = lastBall()->transform().position();
        eng::Vec3 start = traj().transform().position();
        EXPECT_NEAR(start.x, ball.x, 1e-4f);
        EXPECT_NEAR(ball.y - start.y, 0.55f, 1e-4f);
        release();
    }
}

// ---- the preview tells the truth ---------------------------------------------------------------

namespace {

/// Distance from `p` to the polyline `path`.
float distanceToPath(eng::Vec2 p, const std::vector<eng::Vec2>& path) {
    float best = 1e9f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        eng::Vec2 a = path[i], b = path[i + 1], ab = b - a;
        float len2 = ab.sqrLength();
        float t = len2 > 0 ? eng::clampf(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0, 1) : 0;
        best = std::min(best, eng::distance(p, a + ab * t));
    }
    return best;
}

}  // namespace

TEST_F(Preview, TheReleasedBallFliesThroughTheDots) {
    // Pulls in pixels (toward the lower left shoots up and to the right), strong and weak, both
    // ways; force 2 and up, so the launch is not raised.
    // Held still before the release, or let go straight after the last move.
    const struct {
        eng::Vec2 px;
        int hold;
    } pulls[] = {{{400, 150}, 3}, {{400, 150}, 0}, {{250, 250}, 3}, {{600, 80}, 0}, {{120, 400}, 3},
                 {{-400, 150}, 0}, {{-250, 300}, 3}, {{80, 150}, 0}};
    float worst = 0;
    Manager::TotalBalls = Manager::TotalBallsCurrent = 20;
    for (const auto& [pull, hold] : pulls) {
        SCOPED_TRACE(testing::Message() << pull.x << "," << pull.y << " hold " << hold);
        eng::Vec2 from{960, 500};
        dragHold(from, from - pull, 8);
        frames(hold);
        std::vector<eng::Vec2> dots;
        for (auto& d : parts.trajectory->trajectoryPoints) dots.push_back(d->transform().position().xy());
        release();
        ArrowScript* ball = lastBall();
        ASSERT_NE(ball, nullptr);
        ASSERT_GE((BowControl::vel.xy() * 3).length(), 2.0f);
        std::vector<eng::Vec2> path{ball->transform().position().xy()};
        for (int i = 0; i < 100; ++i) {
            frames(1);
            path.push_back(ball->transform().position().xy());
        }
        // Compare the dots the ball reaches in its first 1.5 s (this open test scene has nothing
        // to hit: the bottles of the test level have no bodies).
        for (std::size_t i = 0; i < dots.size(); ++i) {
            float d = distanceToPath(dots[i], path);
            worst = std::max(worst, d);
            EXPECT_LT(d, 0.15f) << "dot " << i;
        }
        eng::destroy(ball->gameObject());
        frames(1);
    }
    RecordProperty("preview_max_deviation", std::to_string(worst));
    std::printf("preview_max_deviation %.4f\n", worst);
}
