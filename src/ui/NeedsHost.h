#pragma once
// A button whose action only the host can carry out (log in, leaderboards, share, rate): without
// a host it is shown unavailable, dimmed, and takes no click (no sound, no change of state). On
// an object without a button it dims the image (a picture that goes with such buttons).

#include "engine/Object.h"

class NeedsHost : public eng::Behaviour {
public:
    /// Follows the host at creation and every frame (a host may be attached later).
    void awake() override { follow(); }
    void update() override { follow(); }

private:
    void follow();
};
