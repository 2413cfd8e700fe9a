#pragma once
// The sixteen effect slots of the game manager's sound table. Callers pass the integer value.

namespace SoundsEff {

/// Index into Manager::Sounds (and an AudioManager's own table).
enum Slot : int {
    Pull = 0,
    Release = 1,
    HitBottle = 2,
    HitPlatform = 3,
    HitGrassBottle1 = 4,
    HitGrassBottle2 = 5,
    HitGrassBottle3 = 6,
    HitGrassBall1 = 7,
    HitGrassBall2 = 8,
    HitGrassBall3 = 9,
    HitGrassBall4 = 10,
    WinSound = 11,
    StarsSound = 12,
    ClickSound = 13,
    PanelOutSound = 14,
    FailedSound = 15,
};

/// Number of slots.
inline constexpr int Count = 16;

}  // namespace SoundsEff
