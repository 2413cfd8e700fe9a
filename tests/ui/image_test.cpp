// What images send to the renderer: fills, tints, sliced borders.

#include "UiFixture.h"

#include <cmath>

#include "engine/Render.h"
#include "engine/Sprite.h"

using namespace eng;
using uitest::expectRect;
using uitest::UiScene;

namespace {

std::vector<UIDrawCommand> commandsOf(const Component& c) {
    std::vector<UIDrawCommand> out;
    for (const UIDrawCommand& d : ui().buildDrawList())
        if (d.source == &c) out.push_back(d);
    return out;
}

TEST(UIImageDraw, FillIsClampedAndAnEmptyFillDrawsNothing) {
    UiScene s;
    UIRect& r = s.element("Bar", {0, 0}, {10, 10}, {200, 20});
    auto& img = r.gameObject().addComponent<UIImage>(nullptr, Color{255, 0, 0, 255});
    img.fillMethod = FillMethod::Vertical;
    const struct { float set, want; int drawn; } cases[] = {
        {0.5f, 0.5f, 1}, {1.7f, 1.0f, 1}, {-1.0f, 0.0f, 0}, {0.0f, 0.0f, 0}, {std::nanf(""), 0.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        img.fillAmount = c.set;
        auto cmds = commandsOf(img);
        ASSERT_EQ(int(cmds.size()), c.drawn);
        if (c.drawn) {
            EXPECT_FLOAT_EQ(cmds[0].fill, c.want);
            EXPECT_EQ(cmds[0].fillMethod, FillMethod::Vertical);
            expectRect(cmds[0].rect, 10, 10, 200, 20);
        }
    }
    img.fillAmount = 1;
    img.color.a = 0;  // invisible: skipped, but still blocks the pointer
    EXPECT_TRUE(commandsOf(img).empty());
    EXPECT_EQ(ui().hitTest({20, 20}), &r);
}

TEST(UIImageDraw, SlicedKeepsItsCornersAndShrinksThemWhenTooSmall) {
    registerSprite("uitest_slice", 64, 32, 100, {0.5f, 0.5f}, [](Image& i) {
        for (auto& p : i.pixels) p = 0xFFFFFFFFu;
    });
    UiScene s(1280, 720);  // scale 2/3
    UIRect& r = s.element("Panel", {0, 0}, {0, 0}, {600, 300});
    r.pivot = {0, 0};
    auto& img = r.gameObject().addComponent<UIImage>(findSprite("uitest_slice"));
    img.type = ImageType::Sliced;
    img.border = {12, 6, 12, 6};
    img.borderScale = 2;  // 24 × 12 reference units → 16 × 8 pixels

    auto cmds = commandsOf(img);
    ASSERT_EQ(cmds.size(), 9u);
    expectRect(cmds[0].rect, 0, 0, 16, 8);          // bottom-left corner
    expectRect(cmds[4].rect, 16, 8, 368, 184);      // the centre takes the rest of 400 × 200
    expectRect(cmds[8].rect, 384, 192, 16, 8);      // top-right corner
    EXPECT_EQ(cmds[0].sprite->width, 12);
    EXPECT_EQ(cmds[4].sprite->width, 40);

    r.sizeDelta = {600, 6};  // 4 px high: the top and bottom bands share it
    cmds = commandsOf(img);
    ASSERT_EQ(cmds.size(), 6u) << "the middle row has no room";
    EXPECT_NEAR(cmds[0].rect.h, 2, 0.01f);
    EXPECT_NEAR(cmds[5].rect.y, 2, 0.01f);

    img.fillAmount = 0.5f;  // a partial fill draws the whole sprite, filled
    cmds = commandsOf(img);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].sprite, img.sprite);

    img.fillAmount = 1;
    img.border = {};  // no bands: only the centre piece
    r.sizeDelta = {600, 300};
    cmds = commandsOf(img);
    ASSERT_EQ(cmds.size(), 1u);
    expectRect(cmds[0].rect, 0, 0, 400, 200);
}

}  // namespace
