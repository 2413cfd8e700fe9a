// SDL events → Input: pixels from the bottom left in output pixels, touches, keys.

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/Input.h"
#include "engine/SdlInput.h"

using eng::Input;
using eng::Key;
using eng::SdlInput;
using eng::Vec2;

namespace {

// Hand-made SDL events are passed through SdlInput::handle into an Input, and the tests then ask
// the Input what the player did. The builder functions zero an event and fill in a few fields,
// while Feed keeps one translator, one Input and the two sizes together. Buttons, touches, keys
// and lost focus are read after beginFrame; the aim stick is read straight after the event.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y growing downwards.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Keycode k, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}

// Tests fill this by position, so the order of the fields matters: the two empty braces are sdl
// and in, followed by the window size and the output size. A new Feed also starts with no buttons
// or sticks held.
struct Feed {
    SdlInput sdl;
    Input in;
    int winW, winH, outW, outH;
    void operator()(const SDL_Event& e) { sdl.handle(e, winW, winH, outW, outH, in); }
};

TEST(SdlInput, MousePixelsAreFlippedAndScaledToTheOutput) {
    struct Row {
        int winW, winH, outW, outH, x, y;
        Vec2 expected;
    };
    // A mouse position stands for the centre of its pixel. In the high DPI row x is (100 + 0.5) *
    // 2 = 201 and y is (600 - 150 - 0.5) * 2 = 899.
    for (Row r : {Row{800, 600, 800, 600, 0, 0, {0.5f, 599.5f}}, Row{800, 600, 800, 600, 799, 599, {799.5f, 0.5f}},
                  Row{800, 600, 1600, 1200, 100, 150, {201, 899}},  // high DPI: twice the pixels
                  Row{1920, 1080, 1920, 1080, 960, 540, {960.5f, 539.5f}}}) {
        Feed f{{}, {}, r.winW, r.winH, r.outW, r.outH};
        f(mouseButton(SDL_MOUSEBUTTONDOWN, r.x, r.y));
        f.in.beginFrame();
        EXPECT_TRUE(f.in.getMouseButtonDown(0));
        EXPECT_EQ(f.in.mousePosition(), r.expected) << r.x << "," << r.y;
    }
}

TEST(SdlInput, PressMoveReleaseAndTouchCopiesIgnored) {
    Feed f{{}, {}, 800, 600, 800, 600};
    // SDL can also report a touch as a mouse event carrying this id. Taking both would count one
    // finger twice.
    f(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
    f(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT));
    f.in.beginFrame();
    EXPECT_FALSE(f.in.getMouseButton(0)) << "touch copies and other buttons are not button 0";
    f(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    f.in.beginFrame();
    EXPECT_TRUE(f.in.getMouseButtonDown(0));
    f(mouseMotion(20, 30));
    f(mouseMotion(300, 300, SDL_TOUCH_MOUSEID));
    f.in.beginFrame();
    // The touch copy at 300, 300 came last, yet the position is still that of the real mouse: 600
    // - 30 - 0.5 = 569.5.
    EXPECT_EQ(f.in.mousePosition(), (Vec2{20.5f, 569.5f}));
    f(mouseButton(SDL_MOUSEBUTTONUP, 25, 30));
    f.in.beginFrame();
    EXPECT_TRUE(f.in.getMouseButtonUp(0));
    // The release carries its own position, so x moves from 20.5 to 25.5 without a motion event.
    EXPECT_EQ(f.in.mousePosition(), (Vec2{25.5f, 569.5f}));
}

TEST(SdlInput, TouchesUseNormalisedCoordinatesTimesTheOutput) {
    Feed f{{}, {}, 800, 600, 1600, 1200};
    f(finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f));
    f.in.beginFrame();
    ASSERT_EQ(f.in.touchCount(), 1);
    // 0.25 * 1600 = 400 and (1 - 0.25) * 1200 = 900. Unlike the mouse, a touch gets no half pixel
    // added.
    EXPECT_EQ(f.in.getTouch(0).position, (Vec2{400, 900}));
    EXPECT_TRUE(f.in.getMouseButtonDown(0)) << "the first touch is button 0";
    f(finger(SDL_FINGERMOTION, 7, 0.5f, 1.0f));
    f.in.beginFrame();
    EXPECT_EQ(f.in.getTouch(0).position, (Vec2{800, 0}));
    EXPECT_EQ(f.in.getTouch(0).phase, eng::TouchPhase::Moved);
    f(finger(SDL_FINGERUP, 7, 0.5f, 1.0f));
    f.in.beginFrame();
    // An ended touch is still listed in the frame that reports its end, so index 0 is valid here.
    EXPECT_EQ(f.in.getTouch(0).phase, eng::TouchPhase::Ended);
    EXPECT_TRUE(f.in.getMouseButtonUp(0));
}

TEST(SdlInput, LosingTheWindowCancelsTouchesStillDown) {
    Feed f{{}, {}, 800, 600, 800, 600};
    f(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    f.in.beginFrame();
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No finger-up event is sent, so losing focus alone has to end the touch, and it ends as
    // Cancelled rather than Ended.
    f(lost);
    f.in.beginFrame();
    ASSERT_EQ(f.in.touchCount(), 1);
    EXPECT_EQ(f.in.getTouch(0).phase, eng::TouchPhase::Cancelled);
    EXPECT_FALSE(f.in.getMouseButton(0));
}

TEST(SdlInput, LosingTheWindowOrTheAppIsSaidForOneFrame) {
    struct Row {
        const char* what;
        Uint32 type;
        Uint8 windowEvent;
        bool lost;
    };
    for (Row r : {Row{"focus lost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, true},
                  Row{"minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, true},
                  Row{"app to the background", SDL_APP_WILLENTERBACKGROUND, 0, true},
                  Row{"focus gained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, false},
                  Row{"resized", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED, false}}) {
        Feed f{{}, {}, 800, 600, 800, 600};
        SDL_Event e{};
        e.type = r.type;
        // SDL_Event is a union, so the window field is written only when the type says that it is
        // a window event.
        if (r.type == SDL_WINDOWEVENT) e.window.event = r.windowEvent;
        f(e);
        f.in.beginFrame();
        EXPECT_EQ(f.in.focusLost(), r.lost) << r.what;
        f.in.beginFrame();
        EXPECT_FALSE(f.in.focusLost()) << r.what << ": only on the frame it happened";
    }
}

TEST(SdlInput, Keys) {
    struct Row {
        SDL_Keycode k;
        Uint8 repeat;
        bool back, f11;
    };
    // Escape arriving as a key repeat gives no second Back, so holding it down goes back only
    // once.
    for (Row r : {Row{SDLK_ESCAPE, 0, true, false}, Row{SDLK_AC_BACK, 0, true, false}, Row{SDLK_F11, 0, false, true},
                  Row{SDLK_ESCAPE, 1, false, false}, Row{SDLK_a, 0, false, false}}) {
        Feed f{{}, {}, 800, 600, 800, 600};
        f(key(r.k, r.repeat));
        f.in.beginFrame();
        EXPECT_EQ(f.in.getKeyDown(Key::Back), r.back) << r.k;
        EXPECT_EQ(f.in.getKeyDown(Key::F11), r.f11) << r.k;
    }
}

SDL_Event axis(Uint8 a, Sint16 v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = a;
    e.caxis.value = v;
    return e;
}

// Which key each key press, gamepad button and stick push gives (none: -1).
TEST(SdlInput, MenuKeysAndTheGamepadMapToTheSameKeys) {
    auto pad = [](Uint8 button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = button;
        return e;
    };
    SDL_Event shiftTab = key(SDLK_TAB);
    // Shift is read from the event's own modifier field, so no real keyboard state is involved.
    shiftTab.key.keysym.mod = KMOD_LSHIFT;
    const struct {
        const char* what;
        std::vector<SDL_Event> events;
        int key;
    } cases[] = {
        {"up", {key(SDLK_UP)}, int(Key::Up)},
        {"held right repeats", {key(SDLK_RIGHT, 1)}, int(Key::Right)},
        {"tab", {key(SDLK_TAB)}, int(Key::Tab)},
        {"shift tab", {shiftTab}, int(Key::ShiftTab)},
        {"enter", {key(SDLK_RETURN)}, int(Key::Enter)},
        {"keypad enter", {key(SDLK_KP_ENTER)}, int(Key::Enter)},
        {"held enter does not repeat", {key(SDLK_RETURN, 1)}, -1},
        {"space", {key(SDLK_SPACE)}, int(Key::Space)},
        {"f3", {key(SDLK_F3)}, int(Key::F3)},
        {"d-pad down", {pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN)}, int(Key::Down)},
        {"A", {pad(SDL_CONTROLLER_BUTTON_A)}, int(Key::Enter)},
        {"B", {pad(SDL_CONTROLLER_BUTTON_B)}, int(Key::Back)},
        {"stick left", {axis(SDL_CONTROLLER_AXIS_LEFTX, -30000)}, int(Key::Left)},
        {"stick a little", {axis(SDL_CONTROLLER_AXIS_LEFTY, 9000)}, -1},
        {"stick held: once", {axis(SDL_CONTROLLER_AXIS_LEFTY, 30000), axis(SDL_CONTROLLER_AXIS_LEFTY, 31000)}, int(Key::Down)},
        {"trigger", {axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32000)}, int(Key::Shoot)},
        {"A while aiming", {axis(SDL_CONTROLLER_AXIS_RIGHTX, 20000), pad(SDL_CONTROLLER_BUTTON_A)}, int(Key::Shoot)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Feed f{{}, {}, 800, 600, 800, 600};
        f.in.beginFrame();
        int downs = 0;
        for (const SDL_Event& e : c.events) {
            f(e);
            f.in.beginFrame();
            // Every key up to Shoot is checked in every frame, so an extra or wrong key fails as
            // well as a missing one. A key numbered above Shoot would go unnoticed.
            for (int k = 0; k <= int(Key::Shoot); ++k)
                if (f.in.getKeyDown(Key(k))) {
                    ++downs;
                    EXPECT_EQ(k, c.key);
                }
        }
        // The total runs over all events of a case. The held stick sends 30000 and then 31000 but
        // must give one Down, and aiming before pressing A must give nothing but the Shoot.
        EXPECT_EQ(downs, c.key < 0 ? 0 : 1);
    }
}

TEST(SdlInput, TheRightStickAimsBeyondItsDeadZone) {
    Feed f{{}, {}, 800, 600, 800, 600};
    // 3000 of 32767 is about 9 percent of the stick's travel.
    f(axis(SDL_CONTROLLER_AXIS_RIGHTX, 3000));
    EXPECT_EQ(f.in.aimStick(), Vec2{}) << "inside the dead zone";
    f(axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767));
    f(axis(SDL_CONTROLLER_AXIS_RIGHTY, -32767));  // pushed up: SDL's y is down
    Vec2 a = f.in.aimStick();
    // Both axes at full travel would give a length of 1.414; the result is brought back to length
    // 1, so each part is 0.7071.
    EXPECT_NEAR(a.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(a.y, 0.7071f, 1e-3f);
    // Both axes have to be set back to zero, because each event carries only one of them and the
    // other keeps its last value.
    f(axis(SDL_CONTROLLER_AXIS_RIGHTX, 0));
    f(axis(SDL_CONTROLLER_AXIS_RIGHTY, 0));
    EXPECT_EQ(f.in.aimStick(), Vec2{});
}

}  // namespace
