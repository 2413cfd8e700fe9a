#pragma once
// A level's layout behaviour and the settings it publishes. (Minimal declaration; the layout
// code extends it.)

#include "engine/Math.h"
#include "engine/Object.h"

class ReposPlatformAspect : public eng::Behaviour {
public:
    /// Slingshot position in a bounce level.
    eng::Vec3 BounceSlingPosition{};

    static inline bool invertPosPlatform = false;
    static inline int NoOfPlatformsStatic = 0;
    static inline int NoOfBalls = 0;
    static inline int NoOfBottles = 0;
    static inline bool NewObstacles = false;
    static inline bool Bounce = false;
    static inline bool SlingInvertScale = false;
    static inline bool SlingShotFixedPosY = false;
    static inline float SlingPosYfixed = 0;
    static inline bool DestroyBall = false;
};
