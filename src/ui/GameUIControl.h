#pragma once
// The in-game UI of a one-player scene: tutorial overlay, a pause and an exit menu that stop
// game time, replay, a music indicator toggle, and walls placed at the screen edges.

#include <span>

#include "engine/Object.h"
#include "engine/Sprite.h"

namespace eng {
class Label;
class UIImage;
}  // namespace eng

class GameUIControl : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> tutororialMenu, tutorialDots;
    eng::Ref<eng::GameObject> pauseMenu, pauseMenuMultiplayer;
    eng::Ref<eng::Label> pauseMenuScoreDisplay;
    /// Exit confirmation opened by the back key.
    eng::Ref<eng::GameObject> exitMenu;
    /// While active the back key is ignored.
    eng::Ref<eng::GameObject> gameOverMenu;
    const eng::Sprite* soundOnSprite = nullptr;
    const eng::Sprite* soundOffSprite = nullptr;
    eng::Ref<eng::UIImage> soundIndicatorImage;
    eng::Ref<eng::Transform> topWall, botWall, leftWall, rightWall;
    /// Session counters of a two-player mode this game does not have; never touched.
    int legHitsInSession = 0, stomachHitsInSession = 0, headshotsInSession = 0;
    int replaysCounter = 0, homeCunter = 0;

    /// True while the game is paused.
    static inline bool pause = false;
    static inline bool isContinue = false;
    static inline bool isTutorial = false;
    static inline bool isMultiplayer = false;
    static inline int score = 0;
    static inline eng::Ref<eng::GameObject> s_tutorialMenu;
    static inline eng::Ref<eng::GameObject> s_tutorialDots;

    /// Registers the tutorial objects, time scale 1, places the walls, sets the indicator.
    void awake() override;
    /// The back key: opens or closes the exit menu.
    void update() override;
    /// Flushes the settings store and restores time scale 1.
    void onDisable() override;

    void PauseGame();
    void ResumeGame();
    /// pause <- false (delayed call).
    void Resume();
    /// Reloads the one-player scene.
    void Replay();
    void GoHome();
    /// Flips the "soundOn" key and the indicator (changes no audio).
    void ToggleMusic();
    static void ActivateOrDeactivateTutorialMenu(bool state);
    static void ActivateOrDeactivateTutorailDots(bool state);
    static void StopTutorial();
    void PlayClickSound();

    std::span<const eng::Method> methods() const override;
};
