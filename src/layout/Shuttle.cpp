// The moving platforms' shared step and ball release.

#include "layout/Shuttle.h"

#include "engine/Physics.h"

namespace layout {

namespace {
// The limit applies to the squared distance, so points closer than 0.00001 count as equal.
bool same(eng::Vec3 p, eng::Vec3 q) { return (p - q).sqrLength() < 1e-10f; }
}  // namespace

void shuttleStep(eng::Transform& self, eng::Vec3 to, float maxStep, const eng::Transform& a,
                 const eng::Transform& b, bool& switching) {
    self.setPosition(eng::moveTowards(self.position(), to, maxStep));
    // Read back after the move, so arrival is noticed in the same step. Marker b is tested first
    // and wins if both markers coincide.
    eng::Vec3 now = self.position();
    if (same(now, b.position()))
        switching = true;
    else if (same(now, a.position()))
        switching = false;
}

void releaseLeavingBall(eng::Collider2D& other, bool movingPlatform) {
    // Passing true keeps the ball's world position while it is detached.
    if (movingPlatform && other.gameObject().compareTag("ball")) other.transform().setParent(nullptr, true);
}

}  // namespace layout
