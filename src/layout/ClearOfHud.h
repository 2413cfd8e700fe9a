#pragma once
// Keeps a laid-out piece on the screen and clear of the heads-up display. The placement
// formulas know only the screen frame, so on some screens they put a high plank under the pause
// button or the ball row, or a guard's orbit over a side edge. After placement each piece is
// moved by the least that clears it: inward from a side, then down from the HUD.

#include <vector>

#include "engine/Math.h"

namespace eng {
class GameObject;
}

namespace layout {

/// An axis-aligned world box.
struct HudBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// Room kept free for the goal display (level number, bottles to go) at the top left corner,
/// beside the ball row, in world units from that corner.
constexpr float kGoalInset = 0.15f, kGoalWidth = 2.6f, kGoalHeight = 1.3f;

/// What the layout keeps between a piece and the HUD (a little more than the level check's 0.3,
/// so bottles settling on their plank stay clear too).
constexpr float kHudKeep = 0.4f;

/// The HUD's rectangles over the screen frame `p` (top left corner) for a level of `balls`
/// balls: the pause button, the ball row and the goal display.
std::vector<HudBox> hudBoxes(eng::Vec2 p, int balls);

/// Moves `piece` (already placed) inside the frame and below every box it would come within
/// `kHudKeep` of. `mirrored`: the level is mirrored about x = 0 after placement, so the piece
/// ends up at the other side.
void keepClearOfHud(eng::GameObject& piece, eng::Vec2 p, const std::vector<HudBox>& hud, bool mirrored);

}  // namespace layout
