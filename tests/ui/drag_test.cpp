// Drag events on an element: begin only past the threshold, then moves, then end.

#include "UiFixture.h"

#include <vector>

#include "engine/Format.h"

using namespace eng;
using uitest::UiScene;

namespace {

class DragRecorder : public Behaviour {
public:
    std::vector<std::string> events;
    void onBeginDrag(Vec2 p) override { events.push_back("begin " + at(p)); }
    void onDrag(Vec2 p) override { events.push_back("drag " + at(p)); }
    void onEndDrag(Vec2 p) override { events.push_back("end " + at(p)); }
    static std::string at(Vec2 p) { return formatInt(long(p.x)) + "," + formatInt(long(p.y)); }
};

DragRecorder& dragArea(UiScene& s) {
    UIRect& r = s.element("DragArea", {0, 0}, {0, 0}, {}, nullptr);
    r.stretch();
    r.raycastTarget = true;
    return r.gameObject().addComponent<DragRecorder>();
}

TEST(UIDrag, BeginsOnlyPastTheThresholdThenMovesThenEnds) {
    UiScene s;
    DragRecorder& d = dragArea(s);
    s.press({100, 100});
    s.move({105, 105});  // 7.07 px
    s.move({110, 100});  // exactly 10 px: not beyond the threshold
    EXPECT_TRUE(d.events.empty());
    s.move({111, 100});
    s.frame();           // no movement: no drag event
    s.move({200, 150});
    s.move({3000, -50}); // off the element and the screen: still the same drag
    s.release({2990, -40});
    s.frames(2);
    const std::vector<std::string> want = {"begin 111,100", "drag 111,100", "drag 200,150",
                                           "drag 3000,-50", "end 2990,-40"};
    EXPECT_EQ(d.events, want);
}

TEST(UIDrag, ThresholdIsConfigurableAndAPlainTapIsNoDrag) {
    UiScene s;
    DragRecorder& d = dragArea(s);
    s.tap({300, 300});
    EXPECT_TRUE(d.events.empty());

    ui().dragThreshold = 50;
    s.press({300, 300});
    s.move({340, 300});
    EXPECT_TRUE(d.events.empty());
    s.move({351, 300});
    s.release({351, 300});
    const std::vector<std::string> want = {"begin 351,300", "drag 351,300", "end 351,300"};
    EXPECT_EQ(d.events, want);
}

TEST(UIDrag, OnlyThePressedElementHearsTheDrag) {
    UiScene s;
    DragRecorder& area = dragArea(s);
    Button& b = s.button("Btn", {500, 500}, {100, 100});  // on top of the area
    auto& onButton = b.gameObject().addComponent<DragRecorder>();
    s.press({500, 500});
    s.move({700, 500});
    s.release({700, 500});
    EXPECT_TRUE(area.events.empty());
    EXPECT_EQ(onButton.events.size(), 3u);

    // A press outside every element drags nothing; a disabled recorder hears nothing.
    onButton.events.clear();
    area.setEnabled(false);
    s.press({50, 50});
    s.move({400, 50});
    s.release({400, 50});
    EXPECT_TRUE(area.events.empty());
    EXPECT_TRUE(onButton.events.empty());
}

}  // namespace
