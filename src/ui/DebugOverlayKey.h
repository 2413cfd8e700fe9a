#pragma once
// F3 shows and hides the debug overlay (the screen-to-world readout of ExampleClass).

#include "engine/Object.h"

/// Toggles `overlay`'s active state on F3. The overlay's object starts inactive.
class DebugOverlayKey : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> overlay;

    void update() override;
};
