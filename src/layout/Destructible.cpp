// A smashable object: a tap replaces it by its broken version.

#include "layout/Destructible.h"

#include "engine/Log.h"

void Destructible::onTap() {
    if (gameObject().destroyRequested()) return;
    if (destroyedVersion)
        eng::instantiate(destroyedVersion, transform().position(), transform().rotationZ());
    else
        eng::log("Destructible: " + gameObject().name() + " has no broken version");
    eng::destroy(gameObject());
}
