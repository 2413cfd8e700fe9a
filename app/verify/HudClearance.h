#pragma once
// Keeping a level clear of the heads-up display: no bottle, crate, plank or guard circle may come
// within a margin of the pause button, the row of ball icons or the goal display, and every piece
// must stay inside the screen. The geometry is plain world-unit boxes and circles, so it can be
// tested without a scene; the scene readers below collect them from a running level.

#include <string>
#include <vector>

#include "engine/Math.h"

namespace eng {
class GameObject;
}

namespace verify {

/// An axis-aligned box in world units.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    Box united(const Box& o) const;
};

/// What a piece covers: a box, or (a guard's whole orbit) a circle.
struct Extent {
    std::string name;
    Box box;
    bool circle = false;
    eng::Vec2 centre{};
    float radius = 0;

    static Extent ofBox(std::string name, Box b);
    static Extent ofCircle(std::string name, eng::Vec2 c, float r);
};

/// Distance between a piece and a box (0 when they touch or overlap).
float gap(const Extent& e, const Box& b);
/// How far a picture may pass a screen edge: the transparent rim of a bottle that leans on a side
/// wall, lying at an angle.
constexpr float kEdgeTolerance = 0.1f;
/// True when the piece lies wholly inside the frame (give or take the tolerance).
bool inside(const Extent& e, const Box& frame);

struct HudRect {
    std::string name;
    Box box;
};

/// The visible world and the display's rectangles over it.
struct Screen {
    Box frame;
    std::vector<HudRect> hud;
};

struct Violation {
    std::string piece;
    std::string what;  // a HUD rectangle's name, or "screen edge"
    float gap = 0;     // world units left between them (0: touching or under it; past an edge: minus how far)
};

/// Every piece that comes within `margin` of a HUD rectangle or leaves the frame.
std::vector<Violation> violations(const std::vector<Extent>& pieces, const Screen& screen, float margin);

/// The margin a piece keeps from every HUD rectangle, world units.
constexpr float kHudMargin = 0.3f;

// ---- reading a running level ----------------------------------------------------------------

/// The screen frame and the HUD rectangles of the current scene (the game manager's pause button
/// and ball icons, and the goal display or the room kept for it).
Screen screenOfScene();

/// What every piece under the level's root covers now: bottles, crates and planks by their
/// pictures, each guard by its whole orbit.
std::vector<Extent> piecesOf(eng::GameObject& levelRoot);

}  // namespace verify
