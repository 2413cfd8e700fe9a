// Canvas scaling and anchored rectangles.

#include "UiFixture.h"

using namespace eng;
using uitest::expectRect;
using uitest::UiScene;

namespace {

struct ScreenCase {
    int w, h;
    float scale;   // pixels per reference unit
    float refW;    // canvas width in reference units
};

class CanvasScaling : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CanvasScaling, AnchorsFollowTheScreen) {
    const ScreenCase c = GetParam();
    UiScene s(c.w, c.h);
    EXPECT_FLOAT_EQ(Canvas::scaleFactor(), c.scale);
    EXPECT_NEAR(Canvas::referenceSize().x, c.refW, 0.01f);
    EXPECT_FLOAT_EQ(Canvas::referenceSize().y, 1080.0f);

    UIRect& topRight = s.element("TopRight", {1, 1}, {-50, -50}, {200, 100});
    UIRect& centre = s.element("Centre", {0.5f, 0.5f}, {0, 0}, {300, 300});
    UIRect& bottomLeft = s.element("BottomLeft", {0, 0}, {5, 5}, {10, 10});
    UIRect& stretched = s.element("Stretched", {0, 0}, {}, {});
    stretched.stretch(10, 20, 30, 40);

    const float k = c.scale, W = c.refW;
    expectRect(topRight.screenRect(), (W - 250) * k, 930 * k, 200 * k, 100 * k);
    expectRect(centre.screenRect(), (W / 2 - 150) * k, 390 * k, 300 * k, 300 * k);
    expectRect(bottomLeft.screenRect(), 5 * k, 5 * k, 10 * k, 10 * k);
    expectRect(stretched.canvasRect(), 10, 20, W - 40, 1020);
    // The top-right element touches the screen's right edge less its margin at every width.
    EXPECT_NEAR(topRight.screenRect().max().x, float(c.w) - 50 * k, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaling,
                         ::testing::Values(ScreenCase{1920, 1080, 1.0f, 1920}, ScreenCase{2400, 1080, 1.0f, 2400},
                                           ScreenCase{1440, 1080, 1.0f, 1440}, ScreenCase{1280, 720, 2.0f / 3, 1920},
                                           ScreenCase{2400, 540, 0.5f, 4800}),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

TEST(UILayout, PivotAnchorsAndNestingFollowTheRules) {
    UiScene s;
    UIRect& panel = s.element("Panel", {0.5f, 0.5f}, {100, 0}, {800, 400});
    // Centred on the screen, moved right by 100.
    expectRect(panel.screenRect(), 660, 340, 800, 400);

    // A child spanning the middle half of the panel horizontally, pinned 10 below its top.
    UIRect& bar = s.element("Bar", {0, 1}, {}, {}, &panel.gameObject());
    bar.anchorMin = {0.25f, 1};
    bar.anchorMax = {0.75f, 1};
    bar.pivot = {0.5f, 1};
    bar.sizeDelta = {0, 50};
    bar.anchoredPosition = {0, -10};
    expectRect(bar.screenRect(), 860, 680, 400, 50);

    // A pivot at the bottom-right corner: the offset places that corner.
    UIRect& corner = s.element("Corner", {1, 0}, {-20, 30}, {60, 40}, &panel.gameObject());
    expectRect(corner.screenRect(), 1460 - 80, 370, 60, 40);

    // An object without a UIRect in between does not break the chain.
    GameObject& group = createObject("Group", &panel.transform());
    UIRect& inner = s.element("Inner", {0, 0}, {0, 0}, {10, 10}, &group);
    EXPECT_EQ(inner.parentRect(), &panel);
    expectRect(inner.screenRect(), 660, 340, 10, 10);
    EXPECT_EQ(inner.canvas(), s.canvasObj->getComponent<Canvas>());
}

TEST(UILayout, LocalScaleScalesAboutThePivotAndCarriesToChildren) {
    UiScene s;
    UIRect& box = s.element("Box", {0, 0}, {100, 100}, {200, 100});
    box.pivot = {0, 0};
    UIRect& child = s.element("Child", {1, 1}, {0, 0}, {20, 20}, &box.gameObject());

    box.transform().setLocalScale({0.5f, 0.5f, 1});
    expectRect(box.screenRect(), 100, 100, 100, 50);   // the bottom-left pivot stays put
    expectRect(child.screenRect(), 190, 140, 10, 10);  // the child shrinks with its parent

    box.pivot = {0.5f, 0.5f};
    box.anchoredPosition = {200, 150};
    expectRect(box.screenRect(), 150, 125, 100, 50);   // about the centre

    box.transform().setLocalScale({0, 0, 1});          // a pop-in from nothing: no NaN
    Rect r = box.screenRect();
    EXPECT_EQ(r.w, 0);
    EXPECT_EQ(r.h, 0);
    EXPECT_FALSE(r.contains({200, 150}));
    box.transform().setLocalScale({-1, 1, 1});         // a mirror keeps the rect
    expectRect(box.screenRect(), 100, 100, 200, 100);
}

TEST(UILayout, PreserveAspectFitsTheSpriteInsideTheRect) {
    UiScene s;
    Sprite wide;
    wide.width = 200;
    wide.height = 100;
    UIRect& r = s.element("Pic", {0, 0}, {0, 0}, {100, 100});
    auto& img = r.gameObject().addComponent<UIImage>(&wide);
    expectRect(img.drawRect(), 0, 0, 100, 100);
    img.preserveAspect = true;
    expectRect(img.drawRect(), 0, 25, 100, 50);
}

}  // namespace
