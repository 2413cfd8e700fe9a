// The bow's drag-event path, forwarded while shots are left.

#include "shooting/PlayerDragScript.h"

#include "game/ManagerLink.h"
#include "shooting/PlayerControl.h"

namespace {
// Tested afresh for every event, so a drag that began with a shot left stops being forwarded once
// none remain. The player is empty until PlayerControl::start() sets it.
bool ready() { return ShotsLeft() >= 1 && PlayerDragScript::player; }
}  // namespace

void PlayerDragScript::onBeginDrag(eng::Vec2 screen) {
    if (ready()) player->DrawBowMultiplayer(screen);
}

void PlayerDragScript::onDrag(eng::Vec2 screen) {
    if (ready()) player->AimBowMultiplayer(screen);
}

void PlayerDragScript::onEndDrag(eng::Vec2) {
    if (ready()) player->ReleaseBowMultiplayer();
}
