#pragma once
// Translation of SDL's window events into eng::Input (pixels with the origin at the bottom left,
// in the renderer's output pixels, so a high-DPI window reports drawable pixels).

#include <cstdint>
#include <vector>

#include "engine/Input.h"

union SDL_Event;

namespace eng {

/// Feeds SDL events to an Input. Keeps the touches it has seen down so that losing the window
/// (focus lost, app sent to the background) cancels them instead of leaving them held.
class SdlInput {
public:
    /// Translates one event. `windowW/H` is the window size in SDL's window coordinates,
    /// `outputW/H` the renderer's output size in pixels (equal on a normal-DPI screen).
    /// Returns whether the event was one of the input events it handles.
    bool handle(const SDL_Event& e, int windowW, int windowH, int outputW, int outputH, Input& input);

    /// Window coordinates of a mouse event → output pixels, origin bottom left (pixel centres).
    static Vec2 windowToPixels(int x, int y, int windowW, int windowH, int outputW, int outputH);
    /// Normalised touch coordinates (0..1, y down) → output pixels, origin bottom left.
    static Vec2 touchToPixels(float x, float y, int outputW, int outputH);

    /// Cancels every touch still down (the window lost them).
    void cancelAll(Input& input);

    /// A gamepad's left stick or d-pad moves the menu focus (the arrow keys), A presses (Enter),
    /// B and Back go back (Escape). The stick acts when pushed past half way, once per push.
    /// The right stick aims (Input::aimStick) and a trigger shoots (Key::Shoot), as does A while
    /// the right stick is held.
    static constexpr int kStickThreshold = 16384;
    static constexpr int kAimDeadZone = 6000;

private:
    std::vector<int> fingers_;  // touches down, by the id given to Input
    int stickX_ = 0, stickY_ = 0;  // the left stick's direction: -1, 0 or 1 on each axis
    int aimX_ = 0, aimY_ = 0;      // the right stick, SDL's units (y down)
    bool triggerDown_[2] = {false, false};
};

}  // namespace eng
