#include "host/reportScore.h"

#include "engine/Format.h"
#include "game/BottleScript.h"
#include "host/LeaderBoard.h"

void reportScore::onEnable() {
    if (BottleScript::bottlesFall >= 1) LeaderBoard::AddScore(eng::formatInt(BottleScript::bottlesFall), 0);
}
