// Sending the level's fallen bottles as a score.

#include "host/reportScore.h"

#include "engine/Format.h"
#include "game/ManagerLink.h"
#include "host/LeaderBoard.h"

void reportScore::onEnable() {
    if (BottlesFallen() >= 1) LeaderBoard::AddScore(eng::formatInt(BottlesFallen()), 0);
}
