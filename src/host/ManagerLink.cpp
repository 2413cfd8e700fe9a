#include "host/ManagerLink.h"

#include <string>

#include "engine/Log.h"
#include "engine/UI.h"
#if __has_include("game/Manager.cpp")  // until the manager is implemented
#include "game/Manager.h"
#define TOPPLE_HAVE_MANAGER 1
#endif

void GrantExtraBall(const char* facade) {
#ifdef TOPPLE_HAVE_MANAGER
    if (Manager::instance) {
        Manager::instance->AddExtraBall();
        return;
    }
#endif
    eng::log(std::string(facade) + ": no game manager to grant the extra ball");
}

eng::Label* LeaderPlayerName() {
#ifdef TOPPLE_HAVE_MANAGER
    if (Manager::instance) return Manager::instance->PlayerName.get();
#endif
    return nullptr;
}

eng::UIImage* LeaderImage() {
#ifdef TOPPLE_HAVE_MANAGER
    if (Manager::instance) return Manager::instance->ImageForLeaderboard.get();
#endif
    return nullptr;
}

const eng::Sprite* LeaderDefaultSprite() {
#ifdef TOPPLE_HAVE_MANAGER
    if (Manager::instance) return Manager::instance->SpriteDefLeader;
#endif
    return nullptr;
}
