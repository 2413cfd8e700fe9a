#pragma once
// A vertical moving platform. (Minimal declaration; the layout code extends it.)

#include "engine/Object.h"

class platformScipt : public eng::Behaviour {
public:
    /// A vertical moving platform is in the level.
    static inline bool movingPlatform = false;
};
