#pragma once
// The authored levels: templates built from content/levels/NN.json for Manager::PlatformsGO.
//
// Each template builds the level hierarchy:
//   "Level NN"            ReposPlatformAspect (the file's "layout")
//     "Platform i"        tag "platform" (or "Obstacle i", tag "obstacle"): solid box + trigger
//                         box, sprite; platformScipt / platformSciptXaxis when it moves
//       "Bottle"          tag "bottle": BottleScript, dynamic body, solid polygon + trigger box
//       "Crate"           Destructible (a tap smashes it into "CrateBroken" pieces)
//       "Orbit"           holder of the circling obstacles (their centre is the piece)
//         "Circler"       tag "obstacle": CircularMovement, solid circle + trigger circle
//     "RefObjPos i", "targetA i", "targetB i"   a moving piece's reference point and markers
// A file that is missing or fails validation is logged and replaced by a small valid level, so
// the level flow never breaks.

#include <vector>

#include "engine/Object.h"
#include "layout/LevelFile.h"

namespace game {

/// Number of authored levels.
inline constexpr int kLevelCount = 60;

/// The 60 level templates (files read once, now).
std::vector<eng::Template> levelTemplates();

/// Builds the hierarchy of `design` as level `number` (1-based; names the root), inactive.
eng::GameObject& buildLevel(const layout::LevelDesign& design, int number);

/// The level shown in place of a file that could not be loaded: one plank, two bottles.
layout::LevelDesign fallbackLevel();

}  // namespace game
