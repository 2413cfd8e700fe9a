// Clicks: press and release on the same button, handlers, topmost wins.

#include "UiFixture.h"

using namespace eng;
using uitest::UiScene;

namespace {

TEST(UIButton, ClickRunsHandlersOnceAndOnlyInside) {
    struct Case {
        const char* what;
        Vec2 press, release;
        int clicks;
    };
    // The button covers x 450 to 550 and y 460 to 540, so (450, 460) is a corner and still counts
    // as inside. In the last case press and release are at different points, but both lie inside,
    // which is enough for a click.
    const Case cases[] = {
        {"inside", {500, 500}, {500, 500}, 1},
        {"on the edge", {450, 460}, {450, 460}, 1},
        {"outside", {700, 500}, {700, 500}, 0},
        {"pressed inside, released outside", {500, 500}, {800, 800}, 0},
        {"pressed outside, released inside", {800, 800}, {500, 500}, 0},
        {"moved inside before release", {460, 480}, {540, 520}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiScene s;
        Button& b = s.button("Btn", {500, 500}, {100, 80});
        int clicks = 0;
        b.addListener([&] { ++clicks; });
        s.press(c.press);
        EXPECT_EQ(clicks, 0) << "a press alone never clicks";
        s.release(c.release);
        // Extra frames bring out a click that comes late or repeats.
        s.frames(3);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(UIButton, RemovedHandlersDoNotRun) {
    UiScene s;
    Button& b = s.button("Btn", {500, 500}, {100, 80});
    std::string calls;
    int a = b.addListener([&] { calls += "a"; });
    b.addListener([&] { calls += "b"; });
    EXPECT_NE(a, 0);
    // An id works once: the second removal finds nothing and returns false.
    EXPECT_TRUE(b.removeListener(a));
    EXPECT_FALSE(b.removeListener(a));
    s.tap({500, 500});
    EXPECT_EQ(calls, "b");

    // What the level select does: drop every handler, add one.
    b.removeAllListeners();
    b.addListener([&] { calls += "n"; });
    EXPECT_EQ(b.listenerCount(), 1u);
    s.tap({500, 500});
    EXPECT_EQ(calls, "bn");
}

TEST(UIButton, HandlersChangingTheListDuringAClickTakeEffectNextClick) {
    UiScene s;
    Button& b = s.button("Btn", {500, 500}, {100, 80});
    int first = 0, second = 0;
    // This handler drops the whole list, itself included, while the click is running. The click
    // still runs the handlers it started with, so first reaches 2, and the one added here waits:
    // second stays 0 until the next tap.
    b.addListener([&] {
        ++first;
        b.removeAllListeners();
        b.addListener([&] { ++second; });
    });
    b.addListener([&] { ++first; });
    s.tap({500, 500});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    s.tap({500, 500});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

TEST(UIButton, TopmostTargetWins) {
    UiScene s;
    std::string hits;
    // Below spans x 400 to 600 and Above 450 to 650, so 520 is in both and 420 only in Below.
    Button& below = s.button("Below", {500, 500}, {200, 200});
    Button& above = s.button("Above", {550, 500}, {200, 200});  // later sibling: drawn on top
    below.addListener([&] { hits += "below,"; });
    above.addListener([&] { hits += "above,"; });
    s.tap({520, 500});  // both overlap here
    s.tap({420, 500});  // only the lower one
    EXPECT_EQ(hits, "above,below,");

    // A canvas with a higher sorting order blocks the first one, even created earlier.
    hits.clear();
    GameObject& top = createObject("TopCanvas");
    top.addComponent<Canvas>().sortingOrder = 5;
    Button& overlay = s.button("Overlay", {500, 500}, {50, 50}, &top);
    overlay.addListener([&] { hits += "overlay,"; });
    s.canvasObj->getComponent<Canvas>()->sortingOrder = 1;
    s.tap({500, 500});
    EXPECT_EQ(hits, "overlay,");

    // A plain panel image above a button blocks it; a label child of a button clicks it.
    hits.clear();
    UIRect& panel = s.element("Panel", {0, 0}, {400, 400}, {100, 100}, &top);
    panel.gameObject().addComponent<UIImage>();
    // The point (450, 450) lies within Below but outside Overlay, which spans 475 to 525. The
    // panel on the front canvas takes the press, so no handler runs.
    s.tap({450, 450});
    EXPECT_EQ(hits, "");
    UIRect& text = s.element("Text", {0.5f, 0.5f}, {}, {40, 40}, &overlay.gameObject());
    text.gameObject().addComponent<Label>("x").raycastTarget = true;
    // The hit is the text itself; the click then goes to the button on its parent.
    EXPECT_EQ(ui().hitTest({510, 510}), &text);
    s.tap({510, 510});
    EXPECT_EQ(hits, "overlay,");
}

TEST(UIButton, InactiveOrNonInteractableButtonsDoNotClick) {
    UiScene s;
    Button& b = s.button("Btn", {500, 500}, {100, 80});
    int clicks = 0;
    b.addListener([&] { ++clicks; });
    b.interactable = false;
    s.tap({500, 500});
    b.interactable = true;
    b.gameObject().setActive(false);
    s.tap({500, 500});
    // Now the button itself is active but its canvas is not, which must block it just the same.
    s.canvasObj->setActive(false);
    b.gameObject().setActive(true);
    s.tap({500, 500});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ui().hitTest({500, 500}), nullptr);
    s.canvasObj->setActive(true);
    s.tap({500, 500});
    EXPECT_EQ(clicks, 1);
}

TEST(UIButton, PressedLookShrinksAndDarkensWhileHeld) {
    UiScene s;
    Button& b = s.button("Btn", {500, 500}, {100, 80});
    // Builds a new draw list at each call and returns the image's command by copy, so held keeps
    // the pressed look after later calls. Without a match it returns a default command.
    auto imageCommand = [&] {
        for (const UIDrawCommand& d : ui().buildDrawList())
            if (d.source == b.gameObject().getComponent<UIImage>()) return d;
        return UIDrawCommand{};
    };
    EXPECT_FLOAT_EQ(imageCommand().rect.w, 100);
    s.press({500, 500});
    EXPECT_TRUE(b.isPressed());
    UIDrawCommand held = imageCommand();
    // The held button is 5% narrower around its centre: 452.5 to 547.5 instead of 450 to 550.
    EXPECT_FLOAT_EQ(held.rect.w, 95);
    EXPECT_FLOAT_EQ(held.rect.center().x, 500);
    EXPECT_LT(held.color.r, 255);
    EXPECT_TRUE(ui().pointerOverUI());
    s.move({900, 900});  // slid off: the look goes, the press stays
    EXPECT_FALSE(b.isPressed());
    s.release({900, 900});
    EXPECT_FALSE(ui().pointerOverUI());
    EXPECT_FLOAT_EQ(imageCommand().rect.w, 100);
}

TEST(UIButton, DestroyedDuringPressIsForgotten) {
    UiScene s;
    Button& b = s.button("Btn", {500, 500}, {100, 80});
    int clicks = 0;
    b.addListener([&] { ++clicks; });
    s.press({500, 500});
    // The reference b is to a component of the destroyed object, so it must not be used after this
    // line. The release lands where the button was and must find nothing to click.
    destroy(b.gameObject());
    s.frame();
    s.release({500, 500});
    EXPECT_EQ(clicks, 0);
}

}  // namespace
