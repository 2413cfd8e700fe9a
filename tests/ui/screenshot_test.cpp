// A test menu drawn by the renderer's software backend: panel, button, labels, fills.

#include "UiFixture.h"

#include <cmath>
#include <filesystem>

#include "engine/Format.h"
#include "engine/Render.h"
#include "engine/Sprite.h"

using namespace eng;
using uitest::UiScene;

namespace {

// A white rounded rectangle with a soft darker rim, straight alpha.
void roundedBox(Image& img, float radius, std::uint32_t rim) {
    // The radius may be at most half the shorter side, since clamp needs its lower bound no higher
    // than its upper.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Clamping the pixel's centre to the box inset by the radius gives the nearest point
            // of that inner box, so d grows only towards the edges and rounds the corners. With a
            // 64 × 64 image and radius 32 the inner box is a single point and the shape is a disc.
            float cx = std::clamp(x + 0.5f, radius, img.width - radius);
            float cy = std::clamp(y + 0.5f, radius, img.height - radius);
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Alpha falls from 1 to 0 over one pixel around the edge: radius 30 is opaque up to d
            // = 29.5 and clear from 30.5.
            float a = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            std::uint32_t rgb = (d > radius - 3) ? rim : 0xFFFFFFu;
            img.pixels[std::size_t(y) * std::size_t(img.width) + std::size_t(x)] =
                (std::uint32_t(a * 255) << 24) | (rgb & 0xFFFFFFu);
        }
}

// Has to run before the findSprite calls that look these names up.
void registerTestSprites() {
    registerSprite("uitest_panel", 128, 128, 100, {0.5f, 0.5f}, [](Image& i) { roundedBox(i, 30, 0xC8C8C8u); });
    registerSprite("uitest_pill", 128, 64, 100, {0.5f, 0.5f}, [](Image& i) { roundedBox(i, 31, 0xE0E0E0u); });
    registerSprite("uitest_disc", 64, 64, 100, {0.5f, 0.5f}, [](Image& i) { roundedBox(i, 32, 0xFFFFFFu); });
}

struct DebugLines : Behaviour {
    void onGUI(DebugGUI& gui) override {
        Vec2 m = gui.eventMousePosition();
        gui.beginArea(20, 20, 250, 120);
        gui.label("Screen pixels: 1920:1080");
        // The y is counted from the opposite edge of a screen 1080 high, the height this test runs
        // at.
        gui.label("Mouse position: (" + formatFixed(m.x, 1) + ", " + formatFixed(1080 - m.y, 1) + ")");
        gui.label("World position: (0.000, 0.000, 0.000)");
        gui.endArea();
    }
};

Color pixelAt(const Image& img, int x, int yUp) {
    // Rows are stored top first, so a y counted from the bottom is flipped: at height 1080, yUp 0
    // reads row 1079. Red is the lowest byte and alpha the highest. The indices are not checked,
    // so the point must lie in the image.
    std::uint32_t p = img.pixels[std::size_t(img.height - 1 - yUp) * std::size_t(img.width) + std::size_t(x)];
    return {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)};
}

// Compares red, green and blue only, each within tol inclusive; alpha is ignored.
bool near(Color a, Color b, int tol = 12) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

TEST(UIScreenshot, TestMenuLooksRightAndRepeats) {
    registerTestSprites();
    UiScene s;
    Renderer& r = renderer();
    r.clearColor = {52, 120, 180, 255};
    ui();

    const Color panelColor{250, 244, 230, 255}, barBack{90, 90, 100, 255}, barFill{255, 150, 30, 255};
    UIRect& panel = s.element("Panel", {0.5f, 0.5f}, {0, -20}, {1000, 700});
    auto& panelImg = panel.gameObject().addComponent<UIImage>(findSprite("uitest_panel"), panelColor);
    panelImg.type = ImageType::Sliced;
    // Wider than the sprite's corner radius of 30, so the curves stay whole in the corner pieces
    // and are not stretched.
    panelImg.border = {40, 40, 40, 40};

    UIRect& title = s.element("Title", {0.5f, 1}, {0, -70}, {900, 120}, &panel.gameObject());
    Label& t = title.gameObject().addComponent<Label>("PAUSE", 96);
    t.bold = true;
    t.color = {255, 200, 40, 255};
    t.outlineWidth = 5;
    t.outlineColor = {120, 60, 0, 255};
    t.shadowOffset = {4, -6};

    UIRect& info = s.element("Info", {0, 1}, {60, -170}, {500, 140}, &panel.gameObject());
    Label& il = info.gameObject().addComponent<Label>("Level 12\nStars: 3 / 3", 44);
    il.hAlign = HAlign::Left;
    il.vAlign = VAlign::Top;
    il.color = {60, 60, 70, 255};

    UIRect& back = s.element("BarBack", {0.5f, 0.5f}, {0, -30}, {800, 44}, &panel.gameObject());
    back.gameObject().addComponent<UIImage>(nullptr, barBack);
    UIRect& fill = s.element("BarFill", {0, 0}, {}, {}, &back.gameObject());
    fill.stretch(4, 4, 4, 4);
    auto& fillImg = fill.gameObject().addComponent<UIImage>(nullptr, barFill);
    fillImg.fillAmount = 0.5f;

    UIRect& dial = s.element("Dial", {1, 1}, {-130, -160}, {130, 130}, &panel.gameObject());
    auto& dialImg = dial.gameObject().addComponent<UIImage>(findSprite("uitest_disc"), Color{80, 200, 120, 255});
    dialImg.fillMethod = FillMethod::Radial;
    dialImg.fillAmount = 0.75f;

    auto makeButton = [&](const char* name, const char* text, Vec2 offset, Color c) -> Button& {
        UIRect& b = s.element(name, {0.5f, 0}, offset, {360, 120}, &panel.gameObject());
        // Makes the offset place the button's centre, 140 above the panel's bottom edge. Scaling
        // also works about the pivot, so a held button shrinks evenly from all sides.
        b.pivot = {0.5f, 0.5f};
        auto& bg = b.gameObject().addComponent<UIImage>(findSprite("uitest_pill"), c);
        bg.type = ImageType::Sliced;
        // Side bands only: the round ends, radius 31, keep their width while the full height
        // stretches from 64 to 120.
        bg.border = {32, 0, 32, 0};
        UIRect& lr = s.element("Text", {0, 0}, {}, {}, &b.gameObject());
        lr.stretch();
        Label& l = lr.gameObject().addComponent<Label>(text, 54);
        l.bold = true;
        l.shadowOffset = {0, -3};
        return b.gameObject().addComponent<Button>();
    };
    makeButton("PlayBtn", "PLAY", {-200, 140}, {70, 190, 90, 255});
    makeButton("HomeBtn", "HOME", {200, 140}, {230, 90, 80, 255}).interactable = false;

    createObject("Debug").addComponent<DebugLines>();
    // A fixed point clear of the panel and both buttons, so neither is hovered in the first
    // captures.
    eng::input().pointerMove({10.5f, 20});
    s.frames(2);

    Image a = r.captureFrame();
    Image b = r.captureFrame();
    ASSERT_EQ(a.width, 1920);
    ASSERT_EQ(a.height, 1080);
    EXPECT_EQ(a.pixels, b.pixels) << "the same frame twice is bit-identical";

    // The bar is drawn over 4..796 of its 800 px: half filled from the left.
    Rect bar = back.screenRect();
    // The bar spans x 560 to 1360 and its fill 564 to 1356, ending at 960 when half full. The
    // samples at 760 and 1160 fall well to either side.
    int barY = int(bar.center().y);
    EXPECT_TRUE(near(pixelAt(a, int(bar.x + bar.w * 0.25f), barY), barFill));
    EXPECT_TRUE(near(pixelAt(a, int(bar.x + bar.w * 0.75f), barY), barBack));
    // The panel shows its colour; outside it the clear colour.
    Rect pr = panel.screenRect();
    // This point, 660,230, is past the 40 px border and below the buttons, which start at y 250.
    EXPECT_TRUE(near(pixelAt(a, int(pr.x + 200), int(pr.y + 60)), panelColor));
    EXPECT_TRUE(near(pixelAt(a, 100, 540), r.clearColor));
    // The radial dial leaves its top-left quarter empty (filled clockwise from 12 o'clock).
    Rect dr = dial.screenRect();
    Vec2 dc = dr.center();
    // Each sample is about 42 px from the centre of a disc of radius 65, so panel colour here
    // comes from the missing fill and not from the sprite's clear corners.
    EXPECT_TRUE(near(pixelAt(a, int(dc.x - 30), int(dc.y + 30)), panelColor));
    EXPECT_TRUE(near(pixelAt(a, int(dc.x + 30), int(dc.y + 30)), {80, 200, 120, 255}));
    EXPECT_TRUE(near(pixelAt(a, int(dc.x - 30), int(dc.y - 30)), {80, 200, 120, 255}));

    std::filesystem::path out = std::filesystem::path(TOPPLE_BINARY_DIR) / "ui_test_menu.png";
    EXPECT_TRUE(r.screenshot(out.string()));

    // Held down, the play button shrinks and darkens.
    Button* play = find("PlayBtn")->getComponent<Button>();
    Vec2 pc = play->gameObject().getComponent<UIRect>()->screenRect().center();
    // Read before the press, to compare with the same pixel while held; 150 px left of the centre
    // is clear of the short caption.
    Color before = pixelAt(r.captureFrame(), int(pc.x - 150), int(pc.y));
    s.press(pc);
    Image held = r.captureFrame();
    // The button is 360 wide, so this point lies 2 px inside its resting edge. It shows the panel
    // once the half width drops from 180 to below 178.
    EXPECT_TRUE(near(pixelAt(held, int(pc.x - 178), int(pc.y)), panelColor)) << "the rim moved inward";
    Color darker = pixelAt(held, int(pc.x - 150), int(pc.y));
    // Green is the strongest channel of this button's colour, so darkening shows most clearly
    // there.
    EXPECT_LT(darker.g, before.g);
    EXPECT_TRUE(r.screenshot((std::filesystem::path(TOPPLE_BINARY_DIR) / "ui_test_menu_pressed.png").string()));
    s.release(pc);
}

}  // namespace

namespace {

// A scene that only makes a canvas still has its UI in a screenshot taken later.
TEST(UIScreenshot, ACanvasAloneIsDrawnByTheRenderer) {
    UiScene s;  // builds a canvas; nothing asks for the renderer
    UIRect& box = s.element("Box", {0.5f, 0.5f}, {0, 0}, {200, 200});
    box.gameObject().addComponent<UIImage>(nullptr, Color{255, 0, 0, 255});
    s.frames(2);
    // Checked before renderer() is called below: that returns a reference, so it could not tell
    // that there had been none.
    ASSERT_NE(rendererIfAny(), nullptr);
    renderer().clearColor = {0, 0, 0, 255};
    Image frame = renderer().captureFrame();
    // The box covers 860 to 1060 across and 440 to 640 up, so the first point is its centre and
    // the second lies well outside.
    EXPECT_TRUE(near(pixelAt(frame, 960, 540), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(frame, 100, 100), {0, 0, 0, 255}));
}

}  // namespace
