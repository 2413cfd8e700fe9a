// Keyboard focus and mouse hover: only the buttons a click could reach take the focus; the first
// key shows it, arrows go to the nearest button that way, Tab walks the reading order and wraps,
// Enter and Space click; a panel that closes under the focus hands it to the next panel; the
// mouse highlights, a touch does not.

#include <map>

#include "UiFixture.h"

using namespace eng;
using uitest::UiScene;

namespace {

// A 3 × 2 grid of buttons (A B C on top, D E F below) and a panel that can cover it.
struct Grid {
    UiScene s;
    std::map<std::string, Button*> b;
    std::map<std::string, int> clicks;
    Grid() {
        const char* names[] = {"A", "B", "C", "D", "E", "F"};
        for (int i = 0; i < 6; ++i) {
            Vec2 c{600.0f + 300.0f * float(i % 3), 700.0f - 300.0f * float(i / 3)};
            Button& btn = s.button(names[i], c, {200, 120});
            std::string n = names[i];
            btn.addListener([this, n] { ++clicks[n]; });
            b[n] = &btn;
        }
    }
    std::string focused() {
        Button* f = ui().focusedButton();
        return ui().focusVisible() && f ? f->gameObject().name() : "-";
    }
    void key(Key k) {
        input().keyDown(k);
        s.frame();
    }
};

TEST(UIFocus, KeysWalkTheButtonsThatCanBeClicked) {
    Grid g;
    EXPECT_EQ(g.focused(), "-") << "no focus shows before a key";
    const struct {
        Key key;
        const char* focus;
    } steps[] = {
        {Key::Right, "A"},  // the first key shows the focus, on the first button
        {Key::Right, "B"}, {Key::Right, "C"}, {Key::Right, "C"},  // no wrap at the edge
        {Key::Down, "F"},   {Key::Left, "E"},  {Key::Up, "B"},    {Key::Left, "A"},
        {Key::Tab, "B"},    {Key::Tab, "C"},   {Key::Tab, "D"},   // reading order, row by row
        {Key::ShiftTab, "C"}, {Key::Tab, "D"}, {Key::Tab, "E"}, {Key::Tab, "F"}, {Key::Tab, "A"},  // wraps
    };
    for (const auto& st : steps) {
        g.key(st.key);
        EXPECT_EQ(g.focused(), st.focus) << "after key " << int(st.key);
    }
    g.key(Key::Enter);
    g.key(Key::Space);
    EXPECT_EQ(g.clicks["A"], 2);
    EXPECT_EQ(g.clicks.size(), 1u);

    g.s.move({100, 100});
    EXPECT_EQ(g.focused(), "-") << "moving the mouse hides the focus";
    g.key(Key::Enter);
    EXPECT_EQ(g.focused(), "A") << "a key shows it again where it was, without clicking";
    EXPECT_EQ(g.clicks["A"], 2);
}

TEST(UIFocus, APanelTakesTheFocusAndGivesItBackWhenItCloses) {
    Grid g;
    // A panel over the grid blocks it; its own buttons are the only ones left, Cancel first.
    UIRect& panel = g.s.element("Panel", {0, 0}, {0, 0}, {1920, 1080});
    panel.pivot = {0, 0};
    panel.gameObject().addComponent<UIImage>();
    Button& ok = g.s.button("Ok", {700, 300}, {200, 100}, &panel.gameObject());
    Button& cancel = g.s.button("Cancel", {1100, 300}, {200, 100}, &panel.gameObject());
    cancel.focusPriority = 1;
    Button& off = g.s.button("Off", {900, 300}, {200, 100}, &panel.gameObject());
    off.interactable = false;
    int oks = 0;
    ok.addListener([&] { ++oks; });

    std::vector<std::string> names;
    for (Button* b : ui().focusableButtons()) names.push_back(b->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Ok", "Cancel"}));
    g.key(Key::Tab);
    EXPECT_EQ(g.focused(), "Cancel");
    g.key(Key::Left);
    EXPECT_EQ(g.focused(), "Ok") << "past the button that is not interactable";
    g.key(Key::Enter);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(g.clicks.size(), 0u) << "nothing under the panel was clicked";

    panel.gameObject().setActive(false);
    g.s.frame();
    EXPECT_EQ(g.focused(), "A") << "the focus moves to what shows now";
}

TEST(UIFocus, TheMouseHighlightsTheButtonUnderItATouchDoesNot) {
    Grid g;
    g.s.move({600, 700});
    ASSERT_TRUE(ui().hoveredButton());
    EXPECT_EQ(ui().hoveredButton()->gameObject().name(), "A");
    g.s.move({10, 10});
    EXPECT_EQ(ui().hoveredButton(), nullptr);

    input().touchDown(1, {900, 700});
    g.s.frame();
    input().touchUp(1, {900, 700});
    g.s.frame();
    EXPECT_EQ(ui().hoveredButton(), nullptr) << "a finger lifted from B leaves nothing highlighted";
    EXPECT_EQ(g.clicks["B"], 1);
}

}  // namespace
