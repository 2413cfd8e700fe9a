#pragma once
// The drag-event path of the bow: on a UI element, it forwards the element's drag begin, move
// and end to PlayerControl's *Multiplayer operations, while at least one shot is left.

#include "engine/Math.h"
#include "engine/Object.h"

class PlayerControl;

class PlayerDragScript : public eng::Behaviour {
public:
    /// The scene's PlayerControl; set by it on its first frame.
    static inline eng::Ref<PlayerControl> player;

    void onBeginDrag(eng::Vec2 screen) override;
    void onDrag(eng::Vec2 screen) override;
    void onEndDrag(eng::Vec2 screen) override;
};
