#pragma once
// The main scene: background and themes, walls, the slingshot, the game manager with its level
// templates, and the whole menu canvas (start screen, level select, next-level, restart,
// settings, info and rate panels, pause button). Every object a manager field refers to
// carries that field's name; every button is named for what it does.

#include <vector>

#include "engine/Object.h"

namespace game {

/// Registers the scene "MainScene" with the current engine.
void registerMainScene();
/// Builds the main scene's objects into the scene being built, with `levels` as the level
/// templates (the authored levels when empty).
void buildMainScene(std::vector<eng::Template> levels = {});

}  // namespace game
