#pragma once
// The main scene's builders, shared by its source files (not for other code). Each builds one
// part of the scene into the scene being built, in the order buildMainScene calls them (the
// order of creation is the order of drawing and of the dump), and returns the objects the game
// manager is wired to.

#include <string>
#include <vector>

#include "engine/Object.h"

namespace eng {
class Label;
class UIImage;
}  // namespace eng

class Manager;

namespace game::mainscene {

/// The world: background and glow rays, walls, the slingshot, the ball-icon and star
/// containers, the "+1" badge, and the host's objects (Ads, LeaderBoard, Selling).
struct World {
    eng::GameObject *bg = nullptr, *left = nullptr, *right = nullptr, *bottom = nullptr, *top = nullptr;
    std::vector<eng::GameObject*> glow;
    eng::GameObject *sling = nullptr, *stand = nullptr;
    eng::GameObject *ballsTrans = nullptr, *starsTrans = nullptr, *plusOne = nullptr;
};
World buildWorld();

/// The canvas with the pause button, the level's goal display and the start screen (play, levels, the five round buttons,
/// the leaderboard login and picture).
struct Hud {
    eng::GameObject *canvas = nullptr, *pauseBtn = nullptr, *playScreen = nullptr, *levelGoal = nullptr;
    eng::Label *goalLevel = nullptr, *goalCount = nullptr;
    eng::Label* playerName = nullptr;
    eng::UIImage* leaderImage = nullptr;
};
Hud buildHud();

/// The panels over the canvas, each hidden until the manager shows it.
struct Panels {
    eng::GameObject *levelsPanel = nullptr, *levelsTrans = nullptr;
    eng::GameObject* nextPanel = nullptr;
    std::vector<eng::GameObject*> starsLevel;
    eng::Label* levelNo = nullptr;
    eng::GameObject *restartPanel = nullptr, *rewardBtn = nullptr, *resumeBtn = nullptr;
    eng::GameObject *settingsPanel = nullptr, *soundOn = nullptr, *soundOff = nullptr;
    eng::GameObject *infoPanel = nullptr, *ratePanel = nullptr, *quitPanel = nullptr;
};
/// The level select: the 15-button grid, previous / next panel and home.
void buildLevelSelect(eng::GameObject& canvas, Panels& out);
/// The next-level panel: three stars, the level number, next / restart / levels / home.
void buildNextLevelPanel(eng::GameObject& canvas, Panels& out);
/// The restart panel ("FAILED" or "PAUSE"): the extra-ball offer or the message card, and
/// restart / levels / home.
void buildRestartPanel(eng::GameObject& canvas, Panels& out);
/// The settings panel (sound on / off), the info panel and the rate prompt.
void buildSettingsPanel(eng::GameObject& canvas, Panels& out);
void buildInfoPanel(eng::GameObject& canvas, Panels& out);
void buildRatePanel(eng::GameObject& canvas, Panels& out);
/// The desktop's quit prompt: quit / stay.
void buildQuitPanel(eng::GameObject& canvas, Panels& out);

/// The templates the manager instantiates: a level button, a ball icon, the extra ball, and
/// the three decals (bottle, grass, platform).
eng::GameObject& levelButton();
eng::GameObject& ballIcon();
eng::GameObject& extraBall();
std::vector<eng::Template> decalTemplates();
/// The slingshot's long post sprite of theme `theme` (clamped to 0…3).
std::string postSprite(int theme);

}  // namespace game::mainscene
