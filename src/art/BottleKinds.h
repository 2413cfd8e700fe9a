#pragma once
// The bottle kinds: the shapes and colours a level file may name, the bottles' size, and each
// shape's collider outline (drawn from the same form as its sprite). Used by the level reader,
// the level builder and the art.

#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace game {

/// The bottle shapes and colours, as spelled in level files and sprite names ("bottle_S_C").
inline constexpr const char* kBottleShapes[] = {"wine", "flask", "soda"};
inline constexpr const char* kBottleColours[] = {"green", "amber", "blue", "red", "purple"};
/// World size of every bottle sprite.
inline constexpr eng::Vec2 kBottleSize{0.36f, 0.9f};
/// A bottle's silhouette as a convex polygon in world units around the sprite's centre
/// (counter-clockwise, at most 8 points), for its collider; an unknown shape gives the wine one.
std::vector<eng::Vec2> bottleOutline(std::string_view shape);

}  // namespace game
