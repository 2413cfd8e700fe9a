#pragma once
// Submits the current level's score when its object is enabled.

#include "engine/Object.h"

/// On enable, sends BottleScript::bottlesFall to board 0 when at least one bottle fell.
class reportScore : public eng::Behaviour {
public:
    void onEnable() override;
};
