#pragma once
// What the subsystems below the game (shooting, layout, host) reach in it: the game manager
// (Manager::instance), the level's shared counters and the bottle behaviour. It is the one
// header of the game that they include, and it names no game class, so they never see the
// manager's own header. Every function copes with a scene without a manager (does nothing, logs
// one line, or returns nullptr).

#include <memory>
#include <vector>

#include "engine/Math.h"

namespace eng {
class GameObject;
class Label;
class Transform;
class UIImage;
struct PhysicsMaterial;
struct Sprite;
}  // namespace eng

// ---- Host services ----------------------------------------------------------------------------

/// Grants one extra ball; without a manager logs one line naming `facade` and grants nothing.
void GrantExtraBall(const char* facade);
/// The manager's PlayerName label, or nullptr.
eng::Label* LeaderPlayerName();
/// The manager's ImageForLeaderboard image, or nullptr.
eng::UIImage* LeaderImage();
/// The manager's SpriteDefLeader (the picture shown when none is loaded), or nullptr.
const eng::Sprite* LeaderDefaultSprite();

// ---- The level's counters ---------------------------------------------------------------------

/// Shots left in the level (Manager::TotalBalls).
int ShotsLeft();
/// Spends one shot; returns the shots left.
int SpendShot();
/// Takes one ball from the icon row into the sling and redraws the icons.
void TakeBallIcon();
/// Puts a ball taken into the sling back into the icon row (an aim that was cancelled).
void ReturnBallIcon();
/// Sets both ball counters to `balls` and redraws the icons (a level instance starts).
void ResetBalls(int balls);
/// The current level has been won (BottleScript::LevelCompleted).
bool LevelWon();
/// Bottles fallen in the current level (BottleScript::bottlesFall).
int BottlesFallen();
/// Clears the fallen bottles' count.
void ResetBottlesFallen();
/// World position of the screen's top-left corner (Manager::p).
eng::Vec3 ScreenTopLeft();

// ---- The game's behaviours ------------------------------------------------------------------

/// Makes `bottle` (a level template's bottle) a counted bottle of the game (BottleScript).
void AddBottleScript(eng::GameObject& bottle);

// ---- The manager's scene --------------------------------------------------------------------

/// A game manager exists.
bool HasManager();
/// The manager's scene objects that the bow shows, hides or looks at.
enum class ManagerObject { RestartGO, RewardBtn, NextPlatformsGO, LevelsPanel, playScreen };
/// The manager's object `which`, or nullptr (no manager, or the reference is missing).
eng::GameObject* ManagerObjectRef(ManagerObject which);
/// Plays effect slot `slot` (SoundsEff) through the manager.
void PlayGameSound(int slot);
/// Creates a decal of kind `kind` (DecalsssssEff) attached to `on` at world position `at`.
void LeaveDecal(int kind, eng::Transform& on, eng::Vec3 at);
/// The physics material given to every ball, or nullptr.
std::shared_ptr<eng::PhysicsMaterial> BallMaterial();

// ---- The HUD over a level ---------------------------------------------------------------------

/// A box in world units.
struct HudArea {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
/// Room kept free for the goal display (level number, bottles to go) at the top left corner,
/// beside the ball row, in world units from that corner, where the scene has no goal display.
constexpr float kGoalInset = 0.15f, kGoalWidth = 2.6f, kGoalHeight = 1.3f;
/// What the HUD covers while a level of `balls` balls is played: the pause button, the row of
/// ball icons and the goal display. Only the goal display without a manager.
std::vector<HudArea> HudAreas(int balls);
