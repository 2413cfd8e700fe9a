/*
 * Gives the host services their access to the game manager. Each function looks up
 * Manager::instance anew on every call and keeps no pointer, so callers must test what they get
 * before using it.
 */
#include "host/ManagerLink.h"

#include <string>

#include "engine/Log.h"
#include "engine/UI.h"
#include "game/Manager.h"

void GrantExtraBall(const char* facade) {
    if (Manager::instance) {
        Manager::instance->AddExtraBall();
        return;
    }
    eng::log(std::string(facade) + ": no game manager to grant the extra ball");
}

eng::Label* LeaderPlayerName() {
    if (Manager::instance) return Manager::instance->PlayerName.get();
    return nullptr;
}

eng::UIImage* LeaderImage() {
    if (Manager::instance) return Manager::instance->ImageForLeaderboard.get();
    return nullptr;
}

const eng::Sprite* LeaderDefaultSprite() {
    if (Manager::instance) return Manager::instance->SpriteDefLeader;
    return nullptr;
}
