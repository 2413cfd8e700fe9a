#pragma once
// The ball in flight. (Minimal declaration; the shooting code extends it.)

#include "engine/Object.h"

class ArrowScript : public eng::Behaviour {
public:
    /// The ball's trail effect.
    eng::Ref<eng::GameObject> TrailEff;
};
