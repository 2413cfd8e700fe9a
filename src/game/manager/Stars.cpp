// The next-level panel's stars and level number.

#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/UI.h"
#include "game/Manager.h"

// Fills the panel from a clean state: all stars go off first, so a 1-star win after a 3-star one
// shows one.
void Manager::DisplayStarsLevel(int NoOfStars) {
    for (auto& s : StarsLevel)
        if (s) s->setActive(false);
    // Clamped to the three places: 5 shows three, -1 none.
    int shown = std::clamp(NoOfStars, 0, 3);
    for (int i = 0; i < shown && i < int(StarsLevel.size()); ++i)
        if (StarsLevel[std::size_t(i)]) StarsLevel[std::size_t(i)]->setActive(true);
    if (levelNo) levelNo->text = eng::formatInt(PlatformNo + 1);
    // PlatformNo is still the finished level here.
    drawNextGoalAhead();
}

void Manager::DestroyStarsImgs() {
    if (!StarsTrans) return;
    std::vector<eng::Transform*> kids = StarsTrans->children();
    for (eng::Transform* t : kids) eng::destroy(t->gameObject());
}
