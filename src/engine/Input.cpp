/*
 * Queues platform events as they arrive and turns them into one frame's state in beginFrame(),
 * which the game then reads through the getters. The feeding methods only append to queue_, so
 * nothing they report is visible before the next beginFrame(). Mouse and touch share one pointer
 * state: the finger in primaryFinger_ drives the same down_, held_, up_ and pos_ as the mouse.
 * Events apply strictly in order, and one that must wait for a later frame holds back everything
 * queued behind it.
 */
#include "engine/Input.h"

#include <algorithm>

namespace eng {

namespace {
// The key's position in the enum is its bit, so Key::Up (2) gives 4; keysDown_ has room for 32
// keys.
std::uint32_t bit(Key k) { return std::uint32_t(1) << unsigned(k); }
}  // namespace

bool Input::getKeyDown(Key k) const { return (keysDown_ & bit(k)) != 0; }

// Fields an event type has no use for get fillers: Key::Back here is no key press, since only
// KeyDown events have their key read.
void Input::pointerDown(Vec2 px) { queue_.push_back({Ev::PDown, 0, px, Key::Back}); }
void Input::pointerMove(Vec2 px) { queue_.push_back({Ev::PMove, 0, px, Key::Back}); }
void Input::pointerUp(Vec2 px) { queue_.push_back({Ev::PUp, 0, px, Key::Back}); }
void Input::touchDown(int id, Vec2 px) { queue_.push_back({Ev::TDown, id, px, Key::Back}); }
void Input::touchMove(int id, Vec2 px) { queue_.push_back({Ev::TMove, id, px, Key::Back}); }
void Input::touchUp(int id, Vec2 px) { queue_.push_back({Ev::TUp, id, px, Key::Back}); }
void Input::touchCancel(int id) { queue_.push_back({Ev::TCancel, id, {}, Key::Back}); }
void Input::keyDown(Key k) { queue_.push_back({Ev::KeyDown, 0, {}, k}); }
void Input::loseFocus() { queue_.push_back({Ev::FocusLost, 0, {}, Key::Back}); }

void Input::reset() {
    queue_.clear();
    down_ = held_ = up_ = false;
    keysDown_ = 0;
    mouse_ = false;
    aim_ = {};
    focusLost_ = false;
    touches_.clear();
    primaryFinger_ = -1;
}

void Input::beginFrame() {
    down_ = up_ = false;
    keysDown_ = 0;
    focusLost_ = false;
    // Touches that ended last frame are gone; the others are stationary until they move.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (Touch& t : touches_) t.phase = TouchPhase::Stationary;

    auto findTouch = [&](int id) {
        return std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.fingerId == id; });
    };

    // A second press or release of the pointer in one frame waits for the next frame, so a
    // quick tap is seen as a press on one frame and a release on the next.
    bool transition = false;
    while (!queue_.empty()) {
        Event e = queue_.front();
        // While no finger is primary, any TDown counts, because it is about to become the pointer.
        // A tap by finger 5 thus has two transitions: its TDown makes 5 primary, so its TUp
        // matches and waits.
        bool isTransition = e.type == Ev::PDown || e.type == Ev::PUp ||
                            ((e.type == Ev::TDown || e.type == Ev::TUp || e.type == Ev::TCancel) &&
                             (e.id == primaryFinger_ || (primaryFinger_ < 0 && e.type == Ev::TDown)));
        // The event stays at the front of the queue and is looked at again next frame.
        if (isTransition && transition) break;
        // A touch that begins and ends within one frame must show both phases: hold the end.
        if ((e.type == Ev::TUp || e.type == Ev::TCancel)) {
            auto it = findTouch(e.id);
            // This covers fingers that are not primary too. The next call turns Began into
            // Stationary, so the end is held for one frame only.
            if (it != touches_.end() && it->phase == TouchPhase::Began) break;
        }
        queue_.pop_front();
        transition = transition || isTransition;
        if (e.type == Ev::PDown || e.type == Ev::PMove || e.type == Ev::PUp) mouse_ = true;
        if (e.type == Ev::TDown || e.type == Ev::TMove || e.type == Ev::TUp) mouse_ = false;
        switch (e.type) {
            case Ev::PDown:
                // A press while already held, or a release while not held, moves the pointer but
                // raises no edge.
                if (!held_) down_ = true;
                held_ = true;
                pos_ = e.pos;
                break;
            case Ev::PMove: pos_ = e.pos; break;
            case Ev::PUp:
                if (held_) up_ = true;
                held_ = false;
                pos_ = e.pos;
                break;
            case Ev::TDown: {
                auto it = findTouch(e.id);
                // A finger id already listed starts over in place, so touches_ never has two
                // entries for one id.
                if (it == touches_.end()) touches_.push_back({e.id, e.pos, TouchPhase::Began});
                else *it = {e.id, e.pos, TouchPhase::Began};
                if (primaryFinger_ < 0) {
                    primaryFinger_ = e.id;
                    down_ = !held_;
                    held_ = true;
                    pos_ = e.pos;
                }
                break;
            }
            case Ev::TMove: {
                auto it = findTouch(e.id);
                if (it != touches_.end()) {
                    it->position = e.pos;
                    // A touch that moves in its first frame stays Began, with the newer position,
                    // so its start is still seen.
                    if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
                }
                if (e.id == primaryFinger_) pos_ = e.pos;
                break;
            }
            case Ev::TUp:
            case Ev::TCancel: {
                auto it = findTouch(e.id);
                if (it != touches_.end()) {
                    // A cancel carries no position, so the touch and the pointer stay where they
                    // last were.
                    if (e.type == Ev::TUp) it->position = e.pos;
                    it->phase = e.type == Ev::TUp ? TouchPhase::Ended : TouchPhase::Cancelled;
                }
                if (e.id == primaryFinger_) {
                    // Other fingers still down are not promoted; the next TDown becomes the
                    // pointer.
                    primaryFinger_ = -1;
                    if (held_) up_ = true;
                    held_ = false;
                    if (e.type == Ev::TUp) pos_ = e.pos;
                }
                break;
            }
            case Ev::KeyDown:
                keysDown_ |= bit(e.key);
                break;
            case Ev::FocusLost: focusLost_ = true; break;
        }
    }
}

}  // namespace eng
