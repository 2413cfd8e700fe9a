// Where the slingshot stands for a level, and the mirroring of an inverted level.

#include "layout/SlingPlacement.h"

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "layout/ReposPlatformAspect.h"

namespace layout {

eng::Vec3 slingPosition(const ReposPlatformAspect* level, eng::Vec3 screenTopLeft) {
    const eng::Vec3 p = screenTopLeft;
    // Returns before the random draw below, so a bounce level uses up no number here.
    if (ReposPlatformAspect::Bounce && level) return level->BounceSlingPosition;
    eng::Vec3 pos;
    // With a top-left corner of (-8, 5) the sling stands at x = -5.6, or 5.6 when inverted, and a
    // random height falls between -2.5 and 0.
    pos.x = p.x * (ReposPlatformAspect::invertPosPlatform ? -0.7f : 0.7f);
    pos.y = ReposPlatformAspect::SlingShotFixedPosY ? ReposPlatformAspect::SlingPosYfixed
                                                    : eng::rng().range(p.y * -0.5f, 0);
    return pos;
}

void mirrorForLevel(eng::Transform* sling, eng::Vec2 slingScale, eng::Transform& levelRoot, eng::Vec3 ownScale) {
    const bool inverted = ReposPlatformAspect::invertPosPlatform;
    if (sling) sling->setLocalScale({inverted ? -slingScale.x : slingScale.x, slingScale.y, 0});
    if (inverted) levelRoot.setLocalScale({-ownScale.x, ownScale.y, 0});
    // Sets the mirrored scale outright instead of flipping the current one, so an inverted level
    // with this setting is not turned back.
    if (ReposPlatformAspect::SlingInvertScale && sling) sling->setLocalScale({-slingScale.x, slingScale.y, 0});
}

}  // namespace layout
