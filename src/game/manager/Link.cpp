// What the subsystems below the game reach on the game manager.

#include "game/ManagerLink.h"

#include <string>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "game/BottleScript.h"
#include "game/Manager.h"

// Passes calls from the subsystems below the game to the one Manager instance, so that they need
// only the link header. The ball and bottle counts are statics and can be read or changed with no
// manager; whatever needs the instance is skipped or gives null without one. A shot touches two
// counts: SpendShot lowers TotalBalls, while TakeBallIcon lowers TotalBallsCurrent and redraws the
// icons. ResetBalls sets both to the same number.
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

int ShotsLeft() { return Manager::TotalBalls; }

// Gives the count after this shot: with 3 balls left it stores and returns 2. The icons are not
// redrawn here; that is TakeBallIcon's part.
int SpendShot() { return Manager::TotalBalls -= 1; }

void TakeBallIcon() {
    Manager::TotalBallsCurrent -= 1;
    if (Manager::instance) Manager::instance->DisplayBalls();
}

// Undoes one TakeBallIcon; TotalBalls stays as it is.
void ReturnBallIcon() {
    Manager::TotalBallsCurrent += 1;
    if (Manager::instance) Manager::instance->DisplayBalls();
}

// Both counts are set before DisplayBalls, so the redraw sees the new level's numbers.
void ResetBalls(int balls) {
    Manager::TotalBalls = balls;
    Manager::TotalBallsCurrent = balls;
    if (Manager::instance) Manager::instance->DisplayBalls();
}

bool LevelWon() { return BottleScript::LevelCompleted; }

int BottlesFallen() { return BottleScript::bottlesFall; }

void ResetBottlesFallen() { BottleScript::bottlesFall = 0; }

eng::Vec3 ScreenTopLeft() { return Manager::p; }

void AddBottleScript(eng::GameObject& bottle) { bottle.addComponent<BottleScript>(); }

bool HasManager() { return static_cast<bool>(Manager::instance); }

// Null means either no manager or a reference that is empty, so callers have to test the result in
// both cases.
eng::GameObject* ManagerObjectRef(ManagerObject which) {
    Manager* m = Manager::instance.get();
    if (!m) return nullptr;
    switch (which) {
    case ManagerObject::RestartGO: return m->RestartGO.get();
    case ManagerObject::RewardBtn: return m->RewardBtn.get();
    case ManagerObject::NextPlatformsGO: return m->NextPlatformsGO.get();
    case ManagerObject::LevelsPanel: return m->LevelsPanel.get();
    case ManagerObject::playScreen: return m->playScreen.get();
    }
    return nullptr;
}

void PlayGameSound(int slot) {
    if (Manager::instance) Manager::instance->PlaySound(slot);
}

void LeaveDecal(int kind, eng::Transform& on, eng::Vec3 at) {
    if (Manager::instance) Manager::instance->CreateDecal(kind, on, at);
}

std::shared_ptr<eng::PhysicsMaterial> BallMaterial() {
    if (Manager::instance) return Manager::instance->BallPhysicsMat;
    return nullptr;
}
