#pragma once
// A horizontal moving platform: like platformScipt, but it travels along X between markers set
// Offset to either side of its own start X; its statics are its own.

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {
class Collider2D;
}

class platformSciptXaxis : public eng::Behaviour {
    /// First turning-point marker (must not be a descendant of the platform).
    eng::Ref<eng::Transform> targetA;
    /// Second turning-point marker.
    eng::Ref<eng::Transform> targetB;

public:
    /// Travel speed, world units per second.
    float speed = 2;

private:
    /// false: heading for targetB; true: heading for targetA.
    bool switching = false;

public:
    /// Published at start as NoOfBottles.
    int _NoOfBottles = 0;
    /// Copy of the last started instance's _NoOfBottles.
    static inline int NoOfBottles = 0;
    /// This platform's moving-level flag.
    bool _movingPlatform = false;
    /// _movingPlatform of the most recently enabled instance of this class.
    static inline bool movingPlatform = false;

private:
    /// World position of RefObjPos at start; only its z is used afterwards.
    eng::Vec3 startPos{};

public:
    /// Reference point: with the flag set its Y is the travel height; its z the travel depth.
    eng::Ref<eng::Transform> RefObjPos;
    /// With the class-wide flag set, start rightward instead of leftward.
    bool DifferentMovement = false;
    /// Half the travel length.
    float Offset = 0;

    /// Sets the two markers (scene setup).
    void setTargets(eng::Ref<eng::Transform> a, eng::Ref<eng::Transform> b) {
        targetA = a;
        targetB = b;
    }
    eng::Transform* markerA() const { return targetA.get(); }
    eng::Transform* markerB() const { return targetB.get(); }
    bool isSwitching() const { return switching; }

    void onEnable() override;
    /// Publishes NoOfBottles and places the markers.
    void start() override;
    /// One step toward the current goal; turns on arrival.
    void update() override;
    void onTriggerExit(eng::Collider2D& other) override;
};
