#pragma once
// Pointer, touches and keys, as the game sees them for one frame.
// Pixels have their origin at the bottom left of the screen, y up.
//
// The platform (the SDL window or the script runner) feeds events at any time; the engine
// applies them at the start of the next frame. A press and a release that arrive in the same
// frame are delivered on two frames, so no press is ever lost. The first touch acts as pointer
// button 0; the platform layer drops mouse events that SDL synthesises from touches.

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/Math.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

/// Keys the game reads. Back is Escape (Android's back and a gamepad's B map to it); Enter includes
/// the keypad's; ShiftTab is Tab with Shift held; Shoot is a gamepad's trigger (or A while the
/// aiming stick is held).
enum class Key { Back, F11, Up, Down, Left, Right, Tab, ShiftTab, Enter, Space, F3, Shoot };

class Input {
public:
    // What the game reads (button 0 is the primary pointer).
    bool getMouseButtonDown(int button) const { return button == 0 && down_; }
    bool getMouseButton(int button) const { return button == 0 && held_; }
    bool getMouseButtonUp(int button) const { return button == 0 && up_; }
    Vec2 mousePosition() const { return pos_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int i) const { return touches_.at(static_cast<std::size_t>(i)); }
    const std::vector<Touch>& touches() const { return touches_; }
    bool getKeyDown(Key k) const;
    /// Whether the pointer's last event came from a mouse (which hovers), not a touch.
    bool pointerIsMouse() const { return mouse_; }
    /// A gamepad's aiming stick: x right, y up, length 0 (centred, within the dead zone) to 1.
    Vec2 aimStick() const { return aim_; }
    /// Whether the game lost the player this frame: the window lost focus or was minimised, or
    /// the app went to the background. A level being played pauses on it.
    bool focusLost() const { return focusLost_; }

    // What the platform feeds.
    void pointerDown(Vec2 px);
    void pointerMove(Vec2 px);
    void pointerUp(Vec2 px);
    void touchDown(int fingerId, Vec2 px);
    void touchMove(int fingerId, Vec2 px);
    void touchUp(int fingerId, Vec2 px);
    void touchCancel(int fingerId);
    void keyDown(Key k);
    /// The aiming stick's position (takes effect at once; it is a level, not an event).
    void setAimStick(Vec2 v) { aim_ = v; }
    /// The window lost focus or was minimised, or the app went to the background.
    void loseFocus();

    /// Applies queued events for a new frame (called by the engine).
    void beginFrame();
    /// Drops all state and queued events.
    void reset();

private:
    enum class Ev { PDown, PMove, PUp, TDown, TMove, TUp, TCancel, KeyDown, FocusLost };
    struct Event { Ev type; int id; Vec2 pos; Key key; };
    std::deque<Event> queue_;
    bool down_ = false, held_ = false, up_ = false;
    std::uint32_t keysDown_ = 0;  // bit k: Key k went down this frame
    bool mouse_ = false;
    Vec2 aim_;
    bool focusLost_ = false;
    Vec2 pos_;
    std::vector<Touch> touches_;
    int primaryFinger_ = -1;
};

}  // namespace eng
