// Spent balls lying about after the shots: a pile that has come to rest stays silent, and a ball
// rolling into another is heard once by each of the two, when they meet.

#include "ShootingFixture.h"

#include <cmath>

using shootingtest::ShootingFixture;

namespace {

/// Counts the meetings of its ball with other balls (a trigger begins on another ball's solid
/// circle), and the widest gap between the two at one.
class BallTouches : public eng::Behaviour {
public:
    int begins = 0;
    float widestGap = -1;
    void onTriggerEnter(eng::Collider2D& other) override {
        if (!other.gameObject().compareTag("ball") || other.isTrigger()) return;
        ++begins;
        auto* mine = gameObject().getComponent<eng::Rigidbody2D>();
        auto* theirs = other.gameObject().getComponent<eng::Rigidbody2D>();
        float gap = (theirs->position() - mine->position()).length() - 2 * game::kBallRadius;
        widestGap = std::max(widestGap, gap);
    }
};

}  // namespace

class SpentBalls : public ShootingFixture {
protected:
    std::vector<BallTouches*> touches;

    void box(eng::Vec2 at, eng::Vec2 size, float degrees = 0) {
        eng::GameObject& o = eng::createObject("Ledge");
        o.transform().setPosition({at.x, at.y, 0});
        o.transform().setRotationZ(degrees);
        o.addComponent<eng::BoxCollider2D>().setSize(size);
    }
    /// A launched ball at `at`, moving with `v` (rolling, if it is to roll along a floor).
    eng::Rigidbody2D& ball(eng::Vec2 at, eng::Vec2 v = {}, float spinDeg = 0) {
        eng::GameObject& o = eng::instantiate([]() -> eng::GameObject& { return game::buildBall(); }, {at.x, at.y, 0});
        o.setName("Ball");
        o.transform().setLocalScale({BowControl::kFlightScale, BowControl::kFlightScale, BowControl::kFlightScale});
        auto& rb = *o.getComponent<eng::Rigidbody2D>();
        o.getComponent<ArrowScript>()->Shoot(v * rb.mass());
        rb.setAngularVelocity(spinDeg);
        touches.push_back(&o.addComponent<BallTouches>());
        return rb;
    }
    int heard() const {
        int n = 0;
        for (auto* t : touches) n += t->begins;
        return n;
    }
    void resetHeard() {
        for (auto* t : touches) t->begins = 0;
        sounds();
    }
    static int count(const std::vector<std::string>& s, const char* clip) { return int(std::count(s.begin(), s.end(), clip)); }
};

TEST_F(SpentBalls, APileDroppedOnTheFloorComesToRestAndStaysSilent) {
    // Floor at y = -3 (top -2.8); walls beside it; three balls dropped 0.6 s apart.
    const struct {
        const char* name;
        float floorTilt, gapBetweenWalls;
        float dropX[3];
    } cases[] = {
        {"snug trough", 0, 0.84f, {-0.2f, 0.2f, 0}},
        {"trough with room to roll", 0, 1.4f, {-0.26f, 0, 0.26f}},
        {"corner of a tilted floor", 12, 1.4f, {0, 0, 0}},
        {"column", 0, 3.0f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box({0, -3}, {6, 0.4f}, c.floorTilt);
        box({-c.gapBetweenWalls / 2 - 0.2f, -2.3f}, {0.4f, 1.6f});
        box({c.gapBetweenWalls / 2 + 0.2f, -2.3f}, {0.4f, 1.6f});
        std::vector<eng::Rigidbody2D*> pile;
        for (float x : c.dropX) {
            pile.push_back(&ball({x, -1.5f}));
            run(0.6f);
        }
        run(4.0f);  // the failed panel comes 4 s after the last shot
        resetHeard();
        run(5.0f);
        EXPECT_EQ(heard(), 0) << "balls meeting while the panel shows";
        EXPECT_EQ(count(sounds(), "HitPlatform"), 0);
        for (auto* rb : pile) EXPECT_FALSE(rb->isAwake()) << "at rest, asleep";
        for (auto* o : named("Ball")) eng::destroy(*o);
        for (auto* o : named("Ledge")) eng::destroy(*o);
        touches.clear();
        frames(2);
    }
}

TEST_F(SpentBalls, ABallRollingIntoAnotherIsHeardOnceWhenTheyMeet) {
    box({0, -3}, {12, 0.4f});
    const float restY = -2.8f + game::kBallRadius;
    for (float speed : {0.1f, 0.3f, 0.9f}) {  // below the speed at which balls bounce apart
        SCOPED_TRACE(speed);
        eng::Rigidbody2D& still = ball({1, restY});
        run(1.0f);
        eng::Rigidbody2D& rolling = ball({0.4f, restY}, {speed, 0}, -speed / game::kBallRadius * eng::kRad2Deg);
        resetHeard();
        float closest = 1e9f;
        for (int i = 0; i < 200; ++i) {
            frames(1);
            closest = std::min(closest, (still.position() - rolling.position()).length());
        }
        ASSERT_LT(closest, 2 * game::kBallRadius + 0.01f) << "they met";
        std::vector<std::string> s = sounds();
        EXPECT_EQ(count(s, "HitPlatform"), 1) << "one sound for the meeting of two balls";
        EXPECT_EQ(heard(), 2) << "each ball heard it";
        for (auto* t : touches) EXPECT_LE(t->widestGap, game::kBallTriggerMargin + speed * eng::Time::fixedDeltaTime + 1e-3f);
        for (auto* o : named("Ball")) eng::destroy(*o);
        touches.clear();
        frames(2);
    }
}
