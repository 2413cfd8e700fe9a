#include "engine/SdlInput.h"

#include <SDL.h>

#include <algorithm>

namespace eng {

namespace {
int fingerKey(SDL_FingerID id) {
    // Input names fingers by int; SDL's ids are 64-bit (small numbers on every platform we know).
    auto u = static_cast<std::uint64_t>(id);
    return static_cast<int>((u ^ (u >> 32)) & 0x7FFFFFFF);
}
}  // namespace

Vec2 SdlInput::windowToPixels(int x, int y, int windowW, int windowH, int outputW, int outputH) {
    float sx = windowW > 0 ? float(outputW) / float(windowW) : 1.0f;
    float sy = windowH > 0 ? float(outputH) / float(windowH) : 1.0f;
    return {(float(x) + 0.5f) * sx, (float(windowH - y) - 0.5f) * sy};
}

Vec2 SdlInput::touchToPixels(float x, float y, int outputW, int outputH) {
    return {std::clamp(x, 0.0f, 1.0f) * float(outputW), (1.0f - std::clamp(y, 0.0f, 1.0f)) * float(outputH)};
}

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
        case SDL_KEYDOWN:
            if (e.key.repeat) return true;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.keyDown(Key::Back);
            else if (e.key.keysym.sym == SDLK_F11) in.keyDown(Key::F11);
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            cancelAll(in);
            in.loseFocus();
            return true;
        case SDL_WINDOWEVENT:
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
    fingers_.clear();
}

}  // namespace eng
