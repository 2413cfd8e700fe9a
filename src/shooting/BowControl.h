#pragma once
// The slingshot's bow: draw, aim, release. (Minimal declaration; the shooting code extends it.)

#include "engine/Math.h"
#include "engine/Object.h"

class BowControl : public eng::Behaviour {
public:
    /// True from the first accepted aim to the next accepted release.
    static inline bool isAiming = false;
    /// The pull vector.
    static inline eng::Vec3 vel{};
    static inline float angle = 0;
    /// Preview power.
    static inline float bowPower = 0;
    /// Stretch fraction in [0, 1].
    static inline float clampMagn = 1;

    /// Stops this bow's pending out-of-balls routine, if one is running.
    void cancelInv() { StopRoutine("InvokeRestart"); }
};
