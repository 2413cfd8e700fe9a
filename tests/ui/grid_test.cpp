// Grid layout: columns, spacing, top-left start, centred in the parent; grids and canvases
// found as they come and go.

#include "UiFixture.h"

#include <algorithm>

using namespace eng;
using uitest::expectRect;
using uitest::UiScene;

namespace {

TEST(UIGrid, PlacesActiveChildrenRowByRowFromTheTopLeft) {
    struct Case {
        const char* what;
        int children, columns;
        Vec2 cell, spacing;
        // expected rect of the first and the last child, canvas units (panel at 0,0 .. 1000,600)
        Rect first, last;
    };
    const Case cases[] = {
        // 15 level buttons, 5 columns: grid 5×100 + 4×20 = 580 wide, 3×100 + 2×20 = 340 high.
        {"five by three", 15, 5, {100, 100}, {20, 20}, {210, 370, 100, 100}, {690, 130, 100, 100}},
        {"one row, fewer than the columns", 2, 5, {100, 50}, {10, 0}, {395, 275, 100, 50}, {505, 275, 100, 50}},
        {"a partial last row starts on the left", 4, 3, {100, 100}, {0, 0}, {350, 300, 100, 100}, {350, 200, 100, 100}},
        {"zero columns act as one", 2, 0, {100, 100}, {0, 0}, {450, 300, 100, 100}, {450, 200, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiScene s;
        UIRect& panel = s.element("Panel", {0, 0}, {0, 0}, {1000, 600});
        auto& grid = panel.gameObject().addComponent<GridLayout>();
        grid.columns = c.columns;
        grid.cellSize = c.cell;
        grid.spacing = c.spacing;
        std::vector<UIRect*> kids;
        for (int i = 0; i < c.children; ++i) kids.push_back(&s.element("Cell", {0, 0}, {7, 7}, {1, 1}, &panel.gameObject()));
        s.frame();
        Rect f = kids.front()->canvasRect(), l = kids.back()->canvasRect();
        expectRect(f, c.first.x, c.first.y, c.first.w, c.first.h);
        expectRect(l, c.last.x, c.last.y, c.last.w, c.last.h);
    }
}

TEST(UIGrid, SkipsInactiveChildrenAndKeepsTheirContent) {
    UiScene s;
    UIRect& panel = s.element("Panel", {0, 0}, {0, 0}, {300, 100});
    auto& grid = panel.gameObject().addComponent<GridLayout>();
    grid.columns = 3;
    UIRect& a = s.element("A", {0, 0}, {}, {1, 1}, &panel.gameObject());
    UIRect& hidden = s.element("Hidden", {0, 0}, {}, {1, 1}, &panel.gameObject());
    UIRect& b = s.element("B", {0, 0}, {}, {1, 1}, &panel.gameObject());
    GameObject& noRect = createObject("NoRect", &panel.transform());
    UIRect& star = s.element("Star", {1, 1}, {0, 0}, {10, 10}, &b.gameObject());
    b.pivot = {0, 0};
    hidden.gameObject().setActive(false);
    (void)noRect;
    s.frame();
    expectRect(a.canvasRect(), 50, 0, 100, 100);
    expectRect(b.canvasRect(), 150, 0, 100, 100);  // the hidden one takes no cell
    expectRect(star.canvasRect(), 240, 90, 10, 10);  // content follows its cell
    // The grid centres in its parent wherever that is.
    panel.anchoredPosition = {500, 500};
    s.frame();
    expectRect(a.canvasRect(), 550, 500, 100, 100);
}

// Grids are found as they are enabled: a disabled grid, or one on an inactive object, leaves
// its children alone, and lays them out again once it is back.
TEST(UIGrid, LaysOutOnlyWhileEnabledAndActive) {
    UiScene s;
    UIRect& panel = s.element("Panel", {0, 0}, {0, 0}, {300, 100});
    auto& grid = panel.gameObject().addComponent<GridLayout>();
    grid.columns = 3;
    UIRect& a = s.element("A", {0, 0}, {}, {1, 1}, &panel.gameObject());
    s.element("B", {0, 0}, {}, {1, 1}, &panel.gameObject());
    s.frame();
    expectRect(a.canvasRect(), 50, 0, 100, 100);
    grid.columns = 1;
    grid.setEnabled(false);
    s.frame();
    expectRect(a.canvasRect(), 50, 0, 100, 100);
    grid.setEnabled(true);
    s.frame();
    expectRect(a.canvasRect(), 100, 50, 100, 100);
    grid.columns = 2;
    panel.gameObject().setActive(false);
    s.frame();
    panel.gameObject().setActive(true);
    s.frame();
    expectRect(a.canvasRect(), 50, 0, 100, 100);
}

TEST(UIGrid, GridsAndCanvasesAreFoundAsTheyComeAndGo) {
    UiScene s;
    UIRect& panel = s.element("Panel", {0, 0}, {0, 0}, {300, 100});
    UIRect& a = s.element("A", {0, 0}, {}, {1, 1}, &panel.gameObject());
    s.frame();
    expectRect(a.canvasRect(), 0, 0, 1, 1);
    // A grid added later lays out at once; one under a hidden parent, or destroyed, does not.
    auto& grid = panel.gameObject().addComponent<GridLayout>();
    grid.columns = 3;
    s.frame();
    expectRect(a.canvasRect(), 100, 0, 100, 100);
    panel.gameObject().setActive(false);
    a.anchoredPosition = {7, 7};
    s.frame();
    EXPECT_EQ(a.anchoredPosition, Vec2(7, 7));
    panel.gameObject().setActive(true);
    eng::destroy(grid);
    s.frame();
    a.anchoredPosition = {9, 9};
    s.frame();
    EXPECT_EQ(a.anchoredPosition, Vec2(9, 9));

    // Canvases of the same order draw in the order their objects were made, whichever got its
    // canvas first; a destroyed one draws no more.
    GameObject& first = createObject("First");
    GameObject& second = createObject("Second");
    second.addComponent<Canvas>();
    first.addComponent<Canvas>();
    first.addComponent<UIRect>();
    second.addComponent<UIRect>();
    UIRect& inFirst = s.element("InFirst", {0, 0}, {}, {10, 10}, &first);
    UIRect& inSecond = s.element("InSecond", {0, 0}, {}, {10, 10}, &second);
    auto indexOf = [](UIRect* r) {
        auto order = ui().drawOrder();
        return std::find(order.begin(), order.end(), r) - order.begin();
    };
    EXPECT_LT(indexOf(&inFirst), indexOf(&inSecond));
    eng::destroy(second);
    s.frame();
    auto order = ui().drawOrder();
    EXPECT_NE(std::find(order.begin(), order.end(), &inFirst), order.end());
    EXPECT_TRUE(std::none_of(order.begin(), order.end(), [](UIRect* r) { return r->gameObject().name() == "InSecond"; }));
}

}  // namespace
