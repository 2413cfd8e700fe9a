// The drag-event path (PlayerDragScript into PlayerControl's *Multiplayer operations), the swipe
// length, and the player's log-only operations.

#include "ShootingFixture.h"

using shootingtest::ShootingFixture;

// Calls the drag handlers directly and holds no button, so the polling path doesn't shoot as well.
class DragPath : public ShootingFixture {
protected:
    PlayerDragScript* drag = nullptr;
    void SetUp() override {
        ShootingFixture::SetUp();
        drag = &eng::createObject("DragArea").addComponent<PlayerDragScript>();
        ASSERT_EQ(PlayerDragScript::player.get(), parts.player) << "registered on the player's first frame";
    }
    /// One drag through the UI events, the pointer following it.
    void uiDrag(eng::Vec2 from, eng::Vec2 to) {
        // The pointer goes to the start first, because the draw takes its position from there and
        // not from the event.
        engine->input().pointerMove(from);
        frames(1);
        drag->onBeginDrag(from);
        drag->onDrag(to);
        drag->onEndDrag(to);
    }
};

TEST_F(DragPath, ADrawBlocksTheNextUntilHalfASecondAfterItsRelease) {
    parts.player->update();  // the polling path stays idle: no button is held
    uiDrag({900, 500}, {600, 450});
    EXPECT_EQ(balls().size(), 1u);
    EXPECT_EQ(Manager::TotalBalls, 4);
    EXPECT_FALSE(parts.player->canDraw);
    uiDrag({900, 500}, {600, 450});
    EXPECT_EQ(balls().size(), 1u) << "blocked";
    run(0.45f);
    uiDrag({900, 500}, {600, 450});
    EXPECT_EQ(balls().size(), 1u) << "still blocked";
    run(0.6f);
    uiDrag({900, 500}, {600, 450});
    EXPECT_EQ(balls().size(), 2u);
}

TEST_F(DragPath, ADrawInTheTopStripOrWithoutBallsDoesNothing) {
    uiDrag({900, 1000}, {600, 450});
    EXPECT_TRUE(balls().empty());
    // A refused draw must not start the block, or canDraw would stay false with no release to
    // clear it.
    EXPECT_TRUE(parts.player->canDraw);
    Manager::TotalBalls = 0;
    uiDrag({900, 500}, {600, 450});
    EXPECT_TRUE(balls().empty());
    EXPECT_TRUE(parts.player->canDraw) << "the events were ignored";
}

TEST_F(DragPath, TheDrawStartsAtThePointerAndAimsAtTheEvent) {
    engine->input().pointerMove({960, 540});
    frames(1);
    drag->onBeginDrag({700, 300});  // the pointer, not the event, is where the draw starts
    EXPECT_EQ(parts.bow->startPos, (eng::Vec2{0, 0}));
    // The aim is 2 units left of the pointer at the same height, so the pull is {2, 0}. Starting
    // from the event's y of 300 would have given a y part as well.
    drag->onDrag({960 - 2 * ppu(), 540});
    EXPECT_NEAR(BowControl::vel.x, 2, 1e-4f);
    EXPECT_NEAR(BowControl::vel.y, 0, 1e-4f);
}

class Swipe : public ShootingFixture {
protected:
    void SetUp() override {
        ShootingFixture::SetUp();
        eng::createObject("Swipe").addComponent<_swipe>();
    }
};

// The length is the straight distance, negative when x falls. From 300 to 100 gives -200, a move
// straight up by 300 stays positive, and 300 across with 400 up gives 500.
TEST_F(Swipe, TheLengthIsSignedByDirectionAndNeedsAMove) {
    const struct {
        float x0, x1, y1;
        bool moved;
        float length;
    } cases[] = {{300, 100, 500, true, -200}, {100, 300, 500, true, 200}, {100, 100, 800, true, 300},
                 {300, 100, 500, false, 0},   {100, 400, 900, true, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << " -> " << c.x1);
        // A value no row can produce, so the reset at the touch's start is visible.
        _swipe::length = 12345;
        auto& in = engine->input();
        in.touchDown(1, {c.x0, 500});
        frames(1);
        EXPECT_EQ(_swipe::length, 0) << "reset when the touch begins";
        if (c.moved) {
            in.touchMove(1, {c.x1, c.y1});
            frames(1);
        } else {
            frames(1);  // a stationary frame
        }
        in.touchUp(1, {c.x1, c.y1});
        frames(2);
        EXPECT_FLOAT_EQ(_swipe::length, c.length);
    }
    // A stationary frame after the move clears it: the lift is no swipe.
    auto& in = engine->input();
    in.touchDown(1, {300, 500});
    frames(1);
    in.touchMove(1, {100, 500});
    // The first frame sees the move and the second sees the finger at rest, which sets the length
    // back to 0.
    frames(2);
    in.touchUp(1, {100, 500});
    frames(1);
    EXPECT_EQ(_swipe::length, 0);
}

TEST_F(ShootingFixture, TheUnusedPlayerOperationsOnlyLogTheirName) {
    // Empties the log, so that the next call returns only the three names.
    newLog();
    parts.player->DisableLegAnimator();
    parts.player->DisableBodyAnimator();
    parts.player->TakeDamage({1, 2}, nullptr, 3);
    EXPECT_EQ(newLog(), (std::vector<std::string>{"DisableLegAnimator", "DisableBodyAnimator", "TakeDamage"}));
    // The fixture resets isAlive to false, so the player has set it since, and the 3 points of
    // damage leave it set.
    EXPECT_TRUE(PlayerControl::isAlive);
}
