#pragma once
// Where the slingshot stands for a level, and the mirroring of an inverted level. The manager
// calls it right after instantiating a level, once the level's layout has published its settings
// (ReposPlatformAspect's statics).

#include "engine/Math.h"

namespace eng {
class Transform;
}

class ReposPlatformAspect;

namespace layout {

/// The slingshot's world position: a bounce level's BounceSlingPosition (of `level`, the layout
/// just enabled; without one the origin); otherwise 0.7 of the way from the centre to the screen
/// edge on the side the level shoots from, at the fixed height (SlingPosYfixed) or at a random
/// height from halfway down to the bottom edge up to the centre (one random number).
/// `screenTopLeft` is the world position of the screen's top-left corner.
eng::Vec3 slingPosition(const ReposPlatformAspect* level, eng::Vec3 screenTopLeft);

/// Turns the sling graphic `sling` (authored local scale `slingScale`) to face the level, mirrored
/// in an inverted level and always when SlingInvertScale is set; mirrors an inverted level's
/// root `levelRoot` in x (`ownScale` is the scale of the object the level was created for).
void mirrorForLevel(eng::Transform* sling, eng::Vec2 slingScale, eng::Transform& levelRoot, eng::Vec3 ownScale);

}  // namespace layout
