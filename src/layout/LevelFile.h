#pragma once
// Level files: content/levels/NN.json (01..60) parsed into plain structs and validated. A bad
// file yields one log line naming the file, the field (as a JSON path) and the reason. The
// format is described in the README section "Level files".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "layout/LayoutDesign.h"

namespace layout {

/// A bottle standing on a piece: x along the piece, y above its top surface (0 stands on it).
struct BottleDesign {
    float x = 0, y = 0;
    std::string shape = "wine";
    std::string colour = "green";
};

/// A smashable crate standing on a piece.
struct SmashDesign {
    float x = 0;
};

/// An obstacle circling the piece it belongs to.
struct CircleDesign {
    std::string look = "spikeball";  // "spikeball" or "log_round"
    float angularSpeed = 1;
    float circleRad = 1;
};

/// A moving piece (platformScipt or platformSciptXaxis) and its reference point and markers,
/// positions relative to the level root.
struct MoveDesign {
    bool vertical = true;
    float speed = 2;
    int _NoOfBottles = 0;
    bool _movingPlatform = true;
    bool DifferentMovement = false;
    float Offset = 0;
    eng::Vec3 RefObjPos{};
    eng::Vec2 targetA{}, targetB{};
};

/// A platform or obstacle: a plank of `width` × `height` in one of the looks, at `position`
/// relative to the level root, turned by `rotation` degrees.
struct PieceDesign {
    std::string tag = "platform";  // "platform" or "obstacle"
    std::string look = "wood";     // "wood", "stone", "metal" or "anchor" (a pivot without collider)
    float width = 3, height = 0.3f;
    eng::Vec2 position{};
    float rotation = 0;
    std::vector<BottleDesign> bottles;
    std::vector<SmashDesign> smashables;
    std::vector<CircleDesign> circling;
    std::optional<MoveDesign> moving;
};

struct LevelDesign {
    LayoutDesign layout;
    /// The layout's list, in placement order.
    std::vector<PieceDesign> platforms;
    /// Pieces the layout does not move.
    std::vector<PieceDesign> fixed;
};

/// Parses and validates a level's JSON text. On failure returns nullopt and sets `error` to
/// "<file>: <json path>: <reason>".
std::optional<LevelDesign> parseLevel(std::string_view text, std::string_view file, std::string& error);

/// File name of level `number` (1-based): "levels/NN.json".
std::string levelFileName(int number);

/// Loads and validates content/levels/NN.json; a missing or bad file is logged (one line) and
/// gives nullopt.
std::optional<LevelDesign> loadLevelFile(int number);

}  // namespace layout
