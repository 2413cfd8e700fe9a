#pragma once
// A level's layout settings: the level file's "layout" object, read once into this struct, and
// the fields of the level's ReposPlatformAspect (which is one). One definition for both.

#include "engine/Math.h"

namespace layout {

struct LayoutDesign {
    /// Inverted level: slingshot on the right, layout mirrored.
    bool _invertPosPlatform = false;
    /// How many entries of the layout's platforms are placed: 1 to 4 (any other count places nothing).
    int NoOfPlatforms = 0;
    /// Replace the published platform count after placement.
    bool NoOfPLatAlter = false;
    /// The replacement count.
    int NoOfPLatAlterNo = 0;
    /// Balls available in this level.
    int _NoOfBalls = 0;
    /// Bottles that must fall for the level to be won.
    int _NoOfBottles = 0;
    /// Keep authored heights (one and three platforms) or put the upper row at the layout's Y (four).
    bool FixedYpos = false;
    /// Obstacle placement instead of standard placement.
    bool _NewObstacles = false;
    /// Always mirror the sling graphic.
    bool _SlingInvertScale = false;
    /// Bounce level: slingshot at BounceSlingPosition, platforms at fixed X.
    bool _bounce = false;
    /// Slingshot height fixed (Y of BounceSlingPosition) instead of random.
    bool _SlingShotFixedPosY = false;
    /// A ball that touches a side wall is removed.
    bool _DestroyBall = false;
    /// Obstacle placement: use Obs1Pos..Obs4Pos whole (else only their Y).
    bool FixedXpos = false;
    /// Authored obstacle positions.
    eng::Vec2 Obs1Pos{}, Obs2Pos{}, Obs3Pos{}, Obs4Pos{};
    /// Slingshot position in a bounce level; its Y is also the fixed slingshot height.
    eng::Vec3 BounceSlingPosition{};
};

}  // namespace layout
