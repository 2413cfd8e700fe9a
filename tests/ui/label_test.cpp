// Labels: text through the system font, the render cache, the shared cache of drawn texts,
// texts drawn ahead, and no font at all.

#include "UiFixture.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Sprite.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/Warmup.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace eng;
using uitest::UiScene;

namespace {

int opaquePixels(const Image& img) {
    return int(std::count_if(img.pixels.begin(), img.pixels.end(), [](std::uint32_t p) { return (p >> 24) > 128; }));
}

TEST(UILabel, ShippedFontComesFirstThenTheSystems) {
    // The build's content ships DejaVu Sans; a content folder without fonts falls back to
    // fontconfig's choice outside the content.
    setFontFileOverride("");
    EXPECT_EQ(fontFile(false), contentRoot().string() + "/fonts/DejaVuSans.ttf");
    EXPECT_EQ(fontFile(true), contentRoot().string() + "/fonts/DejaVuSans-Bold.ttf");
    EXPECT_TRUE(fontAvailable(true));

    const std::filesystem::path bare = std::filesystem::temp_directory_path() / "topple-no-fonts";
    std::filesystem::create_directories(bare);
    setContentRoot(bare);
    setFontFileOverride("");
    EXPECT_FALSE(fontFile(false).empty());
    EXPECT_EQ(fontFile(false).find(bare.string()), std::string::npos);
    EXPECT_TRUE(fontAvailable(false));

    setContentRoot({});
    setFontFileOverride("");
    EXPECT_EQ(fontFile(false), contentRoot().string() + "/fonts/DejaVuSans.ttf");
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

TEST(UILabel, SameTextInTheSameStyleIsDrawnOnce) {
    TextStyle base;
    base.pixelSize = 40;
    base.outline = 2;
    const auto first = renderText("7/12", base);
    ASSERT_TRUE(first);
    const std::uint64_t drawn = textsDrawn();
    EXPECT_EQ(renderText("7/12", base), first) << "the same text and style give the kept picture";
    EXPECT_EQ(textsDrawn(), drawn);

    // Anything that changes the picture is a text of its own.
    struct Case {
        const char* what;
        std::string text;
        void (*change)(TextStyle&);
    };
    const Case cases[] = {
        {"text", "7/13", [](TextStyle&) {}},
        {"size", "7/12", [](TextStyle& s) { s.pixelSize = 41; }},
        {"bold", "7/12", [](TextStyle& s) { s.bold = true; }},
        {"colour", "7/12", [](TextStyle& s) { s.color.g = 254; }},
        {"alignment", "7/12", [](TextStyle& s) { s.align = HAlign::Left; }},
        {"line spacing", "7/12", [](TextStyle& s) { s.lineSpacing = 1.5f; }},
        {"outline", "7/12", [](TextStyle& s) { s.outline = 3; }},
        {"outline colour", "7/12", [](TextStyle& s) { s.outlineColor.a = 10; }},
        {"shadow", "7/12", [](TextStyle& s) { s.shadowY = -2; }},
        {"shadow colour", "7/12", [](TextStyle& s) { s.shadowColor.r = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextStyle st = base;
        c.change(st);
        const std::uint64_t before = textsDrawn();
        auto img = renderText(c.text, st);
        ASSERT_TRUE(img);
        EXPECT_NE(img, first);
        EXPECT_EQ(textsDrawn(), before + 1);
    }

    // A kept picture is the very picture a fresh drawing makes; dropping the cache or changing
    // the font draws again.
    dropTextCache();
    const auto fresh = renderText("7/12", base);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->width, first->width);
    EXPECT_EQ(fresh->pixels, first->pixels);
    setFontFileOverride("");
    const std::uint64_t before = textsDrawn();
    EXPECT_NE(renderText("7/12", base), fresh);
    EXPECT_EQ(textsDrawn(), before + 1);
}

TEST(UILabel, HiddenTextsAreDrawnAheadOneAFrame) {
    UiScene s;
    UIRect& panel = s.element("Panel", {0.5f, 0.5f}, {0, 0}, {800, 600});
    UIRect& title = s.element("Title", {0.5f, 1}, {0, -60}, {700, 100}, &panel.gameObject());
    Label& titleLabel = title.gameObject().addComponent<Label>("WELL DONE, YOU TOPPLED THEM ALL", 60);
    titleLabel.fit = TextFit::Shrink;
    UIRect& count = s.element("Count", {0.5f, 0.5f}, {0, 0}, {300, 100}, &panel.gameObject());
    Label& countLabel = count.gameObject().addComponent<Label>("0/3", 48);
    UIRect& gone = s.element("Gone", {0.5f, 0}, {0, 60}, {300, 100}, &panel.gameObject());
    gone.gameObject().addComponent<Label>("gone before it is drawn", 40);
    panel.gameObject().setActive(false);
    s.frame();

    dropTextCache();
    ui().drawAhead(panel.gameObject());
    ui().drawAhead(countLabel, {"1/3", "2/3"});
    eng::destroy(gone.gameObject());
    EXPECT_EQ(ui().aheadPending(), 5u);
    const std::uint64_t start = textsDrawn();
    s.frame();
    EXPECT_EQ(textsDrawn(), start) << "a screen that has just changed draws its own texts first";
    int waited = 1;
    for (; waited < 120 && textsDrawn() == start; ++waited) s.frame();
    EXPECT_EQ(textsDrawn(), start + 1);
    s.frame();
    EXPECT_EQ(textsDrawn(), start + 2) << "then one text a frame";
    // A frame that draws text of its own is followed by one that draws nothing ahead.
    renderText("drawn for the screen", TextStyle{});
    const std::uint64_t busy = textsDrawn();
    s.frame();
    EXPECT_EQ(textsDrawn(), busy);
    s.frames(4);
    EXPECT_EQ(ui().aheadPending(), 0u);
    EXPECT_EQ(textsDrawn(), busy + 2) << "the destroyed label's text is skipped";

    // Shown, with the counter at a value drawn ahead: the frame draws no text, and shows the
    // pictures a plain drawing makes.
    panel.gameObject().setActive(true);
    countLabel.text = "2/3";
    const std::uint64_t shown = textsDrawn();
    s.frame();
    ui().buildDrawList();
    EXPECT_EQ(textsDrawn(), shown);
    auto titleImage = titleLabel.renderedText();
    auto countImage = countLabel.renderedText();
    ASSERT_TRUE(titleImage && countImage);
    EXPECT_LT(titleLabel.fitted().pixelSize, titleLabel.pixelStyle().pixelSize) << "drawn ahead as fitted";
    dropTextCache();
    TextStyle fittedStyle = titleLabel.pixelStyle();
    fittedStyle.pixelSize = titleLabel.fitted().pixelSize;
    EXPECT_EQ(titleImage->pixels, renderText(titleLabel.fitted().text, fittedStyle)->pixels);
    EXPECT_EQ(countImage->pixels, renderText("2/3", countLabel.pixelStyle())->pixels);

    // Asked for far faster than they are drawn, the oldest wishes go: the queue stays bounded.
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) many.push_back(std::to_string(i));
    ui().drawAhead(countLabel, many);
    EXPECT_LE(ui().aheadPending(), 256u);
}

TEST(UILabel, ShownTextsAreDrawnAsideBeforeTheFirstFrame) {
    UiScene s;
    UIRect& title = s.element("Title", {0.5f, 0.7f}, {0, 0}, {800, 140});
    Label& titleLabel = title.gameObject().addComponent<Label>("TOPPLE THEM ALL, EVERY ONE", 110);
    titleLabel.fit = TextFit::Shrink;
    titleLabel.outlineWidth = 3;
    titleLabel.shadowOffset = {0, -4};
    UIRect& loading = s.element("Loading", {0.5f, 0.4f}, {0, 0}, {820, 80});
    Label& loadingLabel = loading.gameObject().addComponent<Label>("LOADING", 48);
    UIRect& hidden = s.element("Hidden", {0.5f, 0.1f}, {0, 0}, {400, 100});
    hidden.gameObject().addComponent<Label>("not shown yet", 40);
    hidden.gameObject().setActive(false);
    dropTextCache();
    const std::uint64_t before = textsDrawn();

    // The screen the window will open with: the labels are fitted and drawn for it, aside.
    warmUpLabels(1280, 720);
    finishTextsAside();
    EXPECT_EQ(mainCamera().pixelHeight(), 720);
    EXPECT_EQ(textsDrawn(), before + 2) << "the two labels shown, not the hidden one";

    // The first frame finds both in the cache, and they are what it would have drawn itself.
    s.frame();
    ui().buildDrawList();
    EXPECT_EQ(textsDrawn(), before + 2);
    auto titleImage = titleLabel.renderedText();
    auto loadingImage = loadingLabel.renderedText();
    ASSERT_TRUE(titleImage && loadingImage);
    TextStyle fittedStyle = titleLabel.pixelStyle();
    fittedStyle.pixelSize = titleLabel.fitted().pixelSize;
    EXPECT_LT(fittedStyle.pixelSize, titleLabel.pixelStyle().pixelSize);
    dropTextCache();
    EXPECT_EQ(titleImage->pixels, renderText(titleLabel.fitted().text, fittedStyle)->pixels);
    EXPECT_EQ(loadingImage->pixels, renderText("LOADING", loadingLabel.pixelStyle())->pixels);

    // Text asked for here while the work aside still runs waits for it to end.
    std::atomic<bool> done{false};
    drawTextsAside([&done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        (void)renderText("drawn aside", TextStyle{});
        done = true;
    });
    (void)renderText("drawn here", TextStyle{});
    EXPECT_TRUE(done);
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
