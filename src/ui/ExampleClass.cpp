// The diagnostic overlay's labels.

#include "ui/ExampleClass.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/UI.h"

std::array<std::string, 3> ExampleClass::Lines(const eng::Camera& cam, eng::Vec2 mouseTopDown) {
    // The pointer's y runs down from the top, while the camera's screen y runs up from the bottom,
    // so it is flipped: in a view 720 pixels high, y 100 becomes 620.
    const eng::Vec2 screen{mouseTopDown.x, float(cam.pixelHeight()) - mouseTopDown.y};
    const eng::Vec3 world = cam.screenToWorldPoint({screen.x, screen.y, 0});
    std::array<std::string, 3> out;
    out[0] = "Screen pixels: " + eng::formatInt(cam.pixelWidth()) + ":" + eng::formatInt(cam.pixelHeight());
    out[1] = "Mouse position: (" + eng::formatFixed(screen.x, 1) + ", " + eng::formatFixed(screen.y, 1) + ")";
    out[2] = "World position: (" + eng::formatFixed(world.x, 3) + ", " + eng::formatFixed(world.y, 3) + ", " +
             eng::formatFixed(world.z, 3) + ")";
    return out;
}

void ExampleClass::start() { cam = &eng::mainCamera(); }

void ExampleClass::onGUI(eng::DebugGUI& gui) {
    // Lines() needs a camera reference, so it is fetched here as well in case the debug pass comes
    // before start().
    if (!cam) cam = &eng::mainCamera();
    gui.beginArea(20, 20, 250, 120);
    for (const std::string& line : Lines(*cam, gui.eventMousePosition())) gui.label(line);
    gui.endArea();
}
