#pragma once
// Keeps a laid-out piece on the screen and clear of the heads-up display. The placement
// formulas know only the screen frame, so on some screens they put a high plank under the pause
// button or the ball row, or a guard's orbit over a side edge. After placement each piece is
// moved by the least that clears it: inward from a side, then down from the HUD.

#include <vector>

#include "engine/Math.h"
#include "game/ManagerLink.h"

namespace eng {
class GameObject;
}

namespace layout {

/// What the layout keeps between a piece and the HUD (a little more than the level check's 0.3,
/// so bottles settling on their plank stay clear too).
constexpr float kHudKeep = 0.4f;

/// Moves `piece` (already placed) inside the frame and below every box it would come within
/// `kHudKeep` of. `mirrored`: the level is mirrored about x = 0 after placement, so the piece
/// ends up at the other side.
void keepClearOfHud(eng::GameObject& piece, eng::Vec2 p, const std::vector<HudArea>& hud, bool mirrored);

}  // namespace layout
