#pragma once
// The trajectory preview. (Minimal declaration; the shooting code extends it.)

#include "engine/Object.h"

class TrajectoryScript : public eng::Behaviour {
public:
    /// Signed horizontal speed of the latest preview.
    static inline float magnitude = 0;
};
