#pragma once
// A level's layout behaviour: it sits on the root of a level template, publishes the level's
// settings as statics, places the level's platforms (or obstacles) from the visible world area,
// partly at random, and resets the level's counters. It runs once per instance, when the
// instance is enabled inside the manager's instantiation call; the manager then places the
// slingshot and mirrors an inverted level (layout/SlingPlacement.h).
//
// Every position is computed for the normal orientation (slingshot on the left) from the screen
// frame Manager::p (p.x the left edge, negative; p.y the top edge). Random numbers come from
// eng::rng().range(a, b) in exactly the order the placement lists them; a template with fewer
// entries in `platforms` than NoOfPlatforms still draws them all and skips the missing moves.

#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "layout/LayoutDesign.h"

class ReposPlatformAspect : public eng::Behaviour, public layout::LayoutDesign {
public:
    // The settings (layout::LayoutDesign) are set per level by the template.
    /// The level's platforms (standard placement) or obstacles (obstacle placement), in order.
    std::vector<eng::Ref<eng::GameObject>> platforms;

private:
    /// Copied at enabling from the first vertical moving platform in the scene.
    bool movingPlatform = false;
    /// The positions computed for platforms 0 to 3.
    eng::Vec2 randomPos0{}, randomPos1{}, randomPos2{}, randomPos3{};
    /// Upper-row and lower-row heights computed by the placement.
    float randomUp = 0, randomDown = 0;

public:
    // ---- Published statics: the most recently enabled layout's values ------------------------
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

    /// Publishes, places and resets (once per instance; a re-activation does nothing).
    void onEnable() override;
    /// Standard placement by NoOfPlatforms, then the count override.
    /// Moves each placed piece inside the screen and clear of the HUD (least move).
    void keepPlacedClearOfHud();
    void PosPlatforms();
    /// Obstacle placement by NoOfPlatforms (no random numbers), then the count override.
    void PosPlatformsNEWObstacles();

    /// The moving flag the placement used.
    bool usedMovingFlag() const { return movingPlatform; }
    /// Position computed for platform i (0..3) by the last placement.
    eng::Vec2 randomPos(int i) const;
    float upperRowY() const { return randomUp; }
    float lowerRowY() const { return randomDown; }

private:
    /// Moves entry i to world (x, y, 0); a missing entry is skipped (logged once per instance).
    void place(int i, float x, float y);
    /// Moves entry i to world x, keeping its world y.
    void placeX(int i, float x);
    void countOverride();

    bool laidOut_ = false;
    bool loggedMissing_ = false;
};
