// Labels: text through the system font, the render cache, and no font at all.

#include "UiFixture.h"

#include <algorithm>
#include <cmath>

#include "engine/Sprite.h"
#include "engine/Text.h"

using namespace eng;
using uitest::UiScene;

namespace {

int opaquePixels(const Image& img) {
    return int(std::count_if(img.pixels.begin(), img.pixels.end(), [](std::uint32_t p) { return (p >> 24) > 128; }));
}

TEST(UILabel, FindsASansFontAndDrawsText) {
    ASSERT_FALSE(fontFile(false).empty()) << "fonts-dejavu-core or fontconfig should give a font";
    EXPECT_TRUE(fontAvailable(false));
    EXPECT_TRUE(fontAvailable(true));
    EXPECT_NE(fontFile(false), fontFile(true));

    TextStyle st;
    st.pixelSize = 40;
    auto one = renderText("Level 12", st);
    ASSERT_TRUE(one);
    EXPECT_GT(opaquePixels(*one), 100);
    EXPECT_EQ(Vec2(float(one->width), float(one->height)), measureText("Level 12", st));

    // Two lines: about twice as high, as wide as the longer line.
    auto two = renderText("Level\n12", st);
    ASSERT_TRUE(two);
    EXPECT_GT(two->height, one->height * 3 / 2);
    EXPECT_LT(two->width, one->width);
    EXPECT_EQ(renderText("", st), nullptr);

    // The fill colour is used as given; an outline and a shadow make the image bigger.
    st.color = {255, 0, 0, 255};
    auto red = renderText("I", st);
    ASSERT_TRUE(red);
    bool sawRed = std::any_of(red->pixels.begin(), red->pixels.end(), [](std::uint32_t p) { return p == 0xFF0000FFu; });
    EXPECT_TRUE(sawRed);
    TextStyle fancy = st;
    fancy.outline = 3;
    fancy.shadowX = 4;
    fancy.shadowY = -4;
    auto big = renderText("I", fancy);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, red->width + 6 + 4);
    EXPECT_EQ(big->height, red->height + 6 + 4);
}

TEST(UILabel, RendersOnlyWhenTextOrLookChanges) {
    UiScene s;
    UIRect& r = s.element("Title", {0.5f, 0.5f}, {0, 0}, {600, 100});
    Label& l = r.gameObject().addComponent<Label>("PAUSE", 60);
    auto draw = [&] { s.frame(); ui().buildDrawList(); };
    draw();
    draw();
    EXPECT_EQ(l.renderCount(), 1);
    l.text = "PAUSE";
    r.transform().setLocalScale({0.5f, 0.5f, 1});  // an animation scales the drawn text only
    draw();
    EXPECT_EQ(l.renderCount(), 1);
    l.text = "FAILED";
    draw();
    draw();
    EXPECT_EQ(l.renderCount(), 2);
    l.color = {0, 0, 0, 255};
    draw();
    EXPECT_EQ(l.renderCount(), 3);

    // The text block sits in the label's rect by its alignment.
    r.transform().setLocalScale({1, 1, 1});
    l.hAlign = HAlign::Left;
    l.vAlign = VAlign::Top;
    for (const UIDrawCommand& d : ui().buildDrawList()) {
        if (d.label != &l) continue;
        Rect box = r.screenRect();
        EXPECT_FLOAT_EQ(d.rect.x, box.x);
        EXPECT_FLOAT_EQ(d.rect.max().y, box.max().y);
    }
}

TEST(UILabel, ScalesTheFontWithTheScreen) {
    auto heightAt = [](int w, int h) {
        UiScene s(w, h);
        UIRect& r = s.element("T", {0.5f, 0.5f}, {0, 0}, {600, 100});
        Label& l = r.gameObject().addComponent<Label>("Hg", 40);
        auto img = l.renderedText();
        return img ? img->height : 0;
    };
    int full = heightAt(1920, 1080), half = heightAt(960, 540);
    EXPECT_GT(full, 0);
    EXPECT_NEAR(half, full / 2, 2);
}

TEST(UILabel, OddSizesStayBounded) {
    UiScene s;
    UIRect& r = s.element("T", {0.5f, 0.5f}, {0, 0}, {600, 100});
    Label& l = r.gameObject().addComponent<Label>("W", 36);
    for (float size : {0.0f, -20.0f, std::nanf(""), 1e9f}) {
        SCOPED_TRACE(size);
        l.fontSize = size;
        l.outlineWidth = size;
        l.shadowOffset = {size, size};
        auto img = l.renderedText();
        ASSERT_TRUE(img);
        EXPECT_LE(img->width, 4 * 1024);
        EXPECT_LE(img->height, 4 * 1024);
    }
    // A text far too long for one picture is skipped with a log line, not allocated.
    l.fontSize = 200;
    l.text = std::string(20000, 'W');
    EXPECT_EQ(l.renderedText(), nullptr);
}

TEST(UILabel, MissingFontLogsOnceAndDrawsNothing) {
    UiScene s;
    setFontFileOverride("/nonexistent/NoSuchFont.ttf");
    std::size_t cursor = logCount();
    UIRect& r = s.element("T", {0.5f, 0.5f}, {0, 0}, {600, 100});
    Label& l = r.gameObject().addComponent<Label>("Screen pixels: 1920:1080", 30);
    for (int i = 0; i < 3; ++i) {
        s.frame();
        ui().buildDrawList();
        l.text = "other " + std::to_string(i);
    }
    EXPECT_EQ(l.renderedText(), nullptr);
    EXPECT_EQ(l.preferredSize(), Vec2());
    for (const UIDrawCommand& d : ui().buildDrawList()) EXPECT_NE(d.label, &l);
    std::vector<std::string> lines = logSince(cursor);
    long fontLines = std::count_if(lines.begin(), lines.end(), [](const std::string& x) { return x.find("font") != std::string::npos; });
    EXPECT_EQ(fontLines, 1) << "one clear line, not one per frame";
    setFontFileOverride("");
    EXPECT_NE(l.renderedText(), nullptr) << "text comes back with a font";
}

}  // namespace
