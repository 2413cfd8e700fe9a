#pragma once
// What the runners need from the game: its registration and a snapshot of its statics.

#include <string>

#include <nlohmann/json.hpp>

namespace game {

/// Registers the game's art, sounds and scenes with the current engine.
void registerGame();
/// The scene the game starts in.
std::string firstScene();
/// Every static of the game's classes, by "Class.field".
nlohmann::json gameStaticsJson();

}  // namespace game
