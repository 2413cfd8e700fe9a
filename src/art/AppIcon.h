#pragma once
// The game's icon: a ball flying into a bottle on a plank, on a rounded sky tile. Drawn from
// the sprites' own recipes, so it always matches the game's look; the window and the desktop's
// icon theme (hicolor PNGs made at build time) use the same picture.

#include "engine/Sprite.h"

namespace game {

/// The icon drawn at `size` × `size` pixels (straight alpha, transparent corners); size ≥ 16.
eng::Image drawAppIcon(int size);

}  // namespace game
