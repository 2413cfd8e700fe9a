#pragma once
// A diagnostic overlay: the screen size, the pointer in screen pixels and the world point under
// it, drawn in the top-left corner by the debug pass. Attach it to any object.

#include <array>
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {
class Camera;
}

/// Shows the screen-to-world conversion that the level layout relies on.
class ExampleClass : public eng::Behaviour {
public:
    /// The three lines for a pointer at `mouseTopDown` (pixels, y down from the top).
    static std::array<std::string, 3> Lines(const eng::Camera& cam, eng::Vec2 mouseTopDown);

    void start() override;
    void onGUI(eng::DebugGUI& gui) override;

private:
    const eng::Camera* cam = nullptr;
};
