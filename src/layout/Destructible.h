#pragma once
// A smashable object: a tap or click on one of its colliders replaces it by a copy of its
// broken version at the same world position and rotation (at the scene's top level).

#include "engine/Object.h"

class Destructible : public eng::Behaviour {
public:
    /// Template of the smashed object.
    eng::Template destroyedVersion;

    void onTap() override;
};
