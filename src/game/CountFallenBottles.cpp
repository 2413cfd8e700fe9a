#include "game/CountFallenBottles.h"

void CountFallenBottles::onTriggerEnter(eng::Collider2D&) {}
