// The ground's marker behaviour (it reacts to nothing).

#include "game/CountFallenBottles.h"

void CountFallenBottles::onTriggerEnter(eng::Collider2D&) {}
