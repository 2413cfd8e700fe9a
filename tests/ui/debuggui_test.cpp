// The immediate-mode debug pass.

#include "UiFixture.h"

using namespace eng;
using uitest::UiScene;

namespace {

// Records how often the pass runs and the pointer it was given, then puts three labels in an area
// 250 wide and 120 high at (20, 20).
class Overlay : public Behaviour {
public:
    int passes = 0;
    Vec2 lastMouse;
    void onGUI(DebugGUI& gui) override {
        ++passes;
        lastMouse = gui.eventMousePosition();
        gui.beginArea(20, 20, 250, 120);
        gui.label("one");
        gui.label("two");
        gui.label("three");
        gui.endArea();
    }
};

TEST(UIDebugGUI, AreaStacksLabelsDownwardAndFlipsThePointer) {
    UiScene s(1920, 1080);
    auto& o = createObject("Overlay").addComponent<Overlay>();
    // The input counts y from the bottom and the debug pass from the top: 1080 - 20 = 1060.
    eng::input().pointerMove({10.5f, 20});
    s.frame();
    EXPECT_GE(o.passes, 1);
    EXPECT_EQ(o.lastMouse, Vec2(10.5f, 1060));  // y counted from the top
    const auto& items = ui().debugGUI().items();
    ASSERT_EQ(items.size(), 3u) << "each pass starts afresh";
    EXPECT_EQ(items[0].text, "one");
    EXPECT_EQ(items[2].text, "three");
    EXPECT_FLOAT_EQ(items[0].rect.x, 20);
    EXPECT_FLOAT_EQ(items[0].rect.y, 20);
    EXPECT_GT(items[1].rect.y, items[0].rect.y);
    EXPECT_LE(items[2].rect.y + items[2].rect.h, 20 + 120) << "three lines fit the 120 px area";

    // Pointer events add passes; inactive or disabled components get none.
    int before = o.passes;
    s.tap({5, 5});
    // A tap spans two frames, which alone would give 2 at one pass a frame; the press and release
    // must add at least one more.
    EXPECT_GT(o.passes - before, 2);
    o.setEnabled(false);
    before = o.passes;
    s.frames(2);
    EXPECT_EQ(o.passes, before);
}

}  // namespace
