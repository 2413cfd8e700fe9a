#pragma once
// Decal kinds: indices into Manager::DecalEff. Manager::CreateDecal makes one attached to what
// the ball touched; grass and platform decals are named "DecalEff" and removed by
// Manager::DestroyEff 1.5 s later, bottle decals keep their template's name and go with their
// bottle.

enum class DecalsssssEff : int {
    /// A ball touched a bottle.
    Bottle = 0,
    /// A ball touched the grass ground ("BottomColl").
    Grass = 1,
    /// A ball touched a platform or an obstacle.
    Platform = 2,
};
