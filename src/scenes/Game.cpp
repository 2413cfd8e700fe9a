#include "scenes/Game.h"

#include "engine/Engine.h"

namespace game {

void registerGame() {
    eng::registerScene("MainScene", [] {});
}

std::string firstScene() { return "MainScene"; }

nlohmann::json gameStaticsJson() { return nlohmann::json::object(); }

}  // namespace game
