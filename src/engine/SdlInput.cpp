/*
 * Turns SDL events into calls on an Input: pointer and touch positions in output pixels with y
 * growing upward, and key presses from the keyboard or a gamepad. handle() does the dispatch and
 * uses the two static converters for positions. Between events the object remembers which fingers
 * are down and where the sticks and triggers last stood, so that a continuing push gives one press
 * and a lost window can cancel its touches. Events must therefore reach the same object in the
 * order SDL delivers them.
 */
#include "engine/SdlInput.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

namespace eng {

namespace {
// Folds the upper half of the id into the lower and clears the sign bit, so the key is never
// negative. A small id keeps its value: 5 stays 5.
int fingerKey(SDL_FingerID id) {
    // Input names fingers by int; SDL's ids are 64-bit (small numbers on every platform we know).
    auto u = static_cast<std::uint64_t>(id);
    return static_cast<int>((u ^ (u >> 32)) & 0x7FFFFFFF);
}
}  // namespace

// The half-pixel shift aims at the pixel's centre before scaling. In an 800x600 window with
// 1600x1200 output, (0, 0) becomes (1, 1199). A window size of zero gives scale 1 instead of a
// division by zero.
Vec2 SdlInput::windowToPixels(int x, int y, int windowW, int windowH, int outputW, int outputH) {
    float sx = windowW > 0 ? float(outputW) / float(windowW) : 1.0f;
    float sy = windowH > 0 ? float(outputH) / float(windowH) : 1.0f;
    return {(float(x) + 0.5f) * sx, (float(windowH - y) - 0.5f) * sy};
}

// Clamping keeps a touch reported slightly outside 0..1 on the edge. The far edge gives the full
// output size: y = 0 becomes outputH.
Vec2 SdlInput::touchToPixels(float x, float y, int outputW, int outputH) {
    return {std::clamp(x, 0.0f, 1.0f) * float(outputW), (1.0f - std::clamp(y, 0.0f, 1.0f)) * float(outputH)};
}

// True means the kind of event belongs here, even if nothing was passed on, as with a right click
// or an unmapped key. Key and button releases fall through to false, since only presses are
// forwarded.
bool SdlInput::handle(const SDL_Event& e, int windowW, int windowH, int outputW, int outputH, Input& in) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events; SDL's mouse copies of them would double every tap.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
            Vec2 p = windowToPixels(e.button.x, e.button.y, windowW, windowH, outputW, outputH);
            if (e.type == SDL_MOUSEBUTTONDOWN) in.pointerDown(p);
            else in.pointerUp(p);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            in.pointerMove(windowToPixels(e.motion.x, e.motion.y, windowW, windowH, outputW, outputH));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int id = fingerKey(e.tfinger.fingerId);
            Vec2 p = touchToPixels(e.tfinger.x, e.tfinger.y, outputW, outputH);
            // Motion and release count only for a finger listed as down. After cancelAll() a
            // finger still on the glass keeps sending them, and they are dropped until it goes
            // down anew.
            bool known = std::find(fingers_.begin(), fingers_.end(), id) != fingers_.end();
            if (e.type == SDL_FINGERDOWN) {
                if (!known) fingers_.push_back(id);
                in.touchDown(id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                if (known) in.touchMove(id, p);
            } else {
                if (known) in.touchUp(id, p);
                std::erase(fingers_, id);
            }
            return true;
        }
        case SDL_KEYDOWN: {
            // Moving keys repeat while held, as in any menu; the others act once per press.
            const bool repeat = e.key.repeat != 0;
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK: if (!repeat) in.keyDown(Key::Back); break;
                case SDLK_F11: if (!repeat) in.keyDown(Key::F11); break;
                case SDLK_F3: if (!repeat) in.keyDown(Key::F3); break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER: if (!repeat) in.keyDown(Key::Enter); break;
                case SDLK_SPACE: if (!repeat) in.keyDown(Key::Space); break;
                case SDLK_UP: in.keyDown(Key::Up); break;
                case SDLK_DOWN: in.keyDown(Key::Down); break;
                case SDLK_LEFT: in.keyDown(Key::Left); break;
                case SDLK_RIGHT: in.keyDown(Key::Right); break;
                case SDLK_TAB: in.keyDown((e.key.keysym.mod & KMOD_SHIFT) ? Key::ShiftTab : Key::Tab); break;
                default: break;
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Opened for its events; SDL closes it when it goes away or at exit.
            if (SDL_IsGameController(e.cdevice.which)) SDL_GameControllerOpen(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_UP: in.keyDown(Key::Up); break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: in.keyDown(Key::Down); break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: in.keyDown(Key::Left); break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: in.keyDown(Key::Right); break;
                // The exact comparison with zero relies on the dead zone below, which passes on an
                // exact zero vector for a resting stick.
                case SDL_CONTROLLER_BUTTON_A: in.keyDown(in.aimStick() == Vec2{} ? Key::Enter : Key::Shoot); break;
                case SDL_CONTROLLER_BUTTON_B:
                case SDL_CONTROLLER_BUTTON_BACK: in.keyDown(Key::Back); break;
                default: break;
            }
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            // The threshold itself still counts as centred: 16384 gives 0, 16385 gives 1.
            auto dir = [](int v) { return v > kStickThreshold ? 1 : v < -kStickThreshold ? -1 : 0; };
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                int d = dir(e.caxis.value);
                if (d != 0 && d != stickX_) in.keyDown(d > 0 ? Key::Right : Key::Left);
                // Stored even when 0, which arms the next push: 20000, 25000, 3000, 20000 sends
                // Right twice, not three times.
                stickX_ = d;
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                int d = dir(e.caxis.value);  // SDL's y grows downward
                if (d != 0 && d != stickY_) in.keyDown(d > 0 ? Key::Down : Key::Up);
                stickY_ = d;
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTX || e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) {
                (e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTX ? aimX_ : aimY_) = e.caxis.value;
                // An event carries one axis only, so the vector is rebuilt from both remembered
                // values, with y flipped to point up.
                Vec2 v{float(aimX_) / 32767.0f, -float(aimY_) / 32767.0f};
                float len = std::sqrt(v.x * v.x + v.y * v.y);
                // The dead zone is round, measured on the length and not per axis. Half a push to
                // the right, 0.5, comes out as (0.5 - 0.183) / 0.817, about 0.39.
                const float dead = float(kAimDeadZone) / 32767.0f;
                // Outside the dead zone the length runs from 0 again, up to 1.
                if (len <= dead) v = {};
                else v = v * (std::min(1.0f, (len - dead) / (1 - dead)) / len);
                in.setAimStick(v);
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                // Each trigger has its own latch, so pulling one while the other is held still
                // shoots.
                bool& was = triggerDown_[e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? 1 : 0];
                bool down = e.caxis.value > kStickThreshold;
                if (down && !was) in.keyDown(Key::Shoot);
                was = down;
            }
            return true;
        }
        case SDL_APP_WILLENTERBACKGROUND:
            cancelAll(in);
            in.loseFocus();
            return true;
        case SDL_WINDOWEVENT:
            // Minimising may bring both events; the second finds no touches left to cancel.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                cancelAll(in);
                in.loseFocus();
                return true;
            }
            return false;
        default: return false;
    }
}

void SdlInput::cancelAll(Input& in) {
    for (int id : fingers_) in.touchCancel(id);
    // Emptying the list is what makes handle() ignore later events of the cancelled fingers.
    fingers_.clear();
}

}  // namespace eng
