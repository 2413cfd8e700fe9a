// The one-player scene's in-game UI: tutorial, pause and exit menus.

#include "ui/GameUIControl.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Input.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"

namespace {

// An unset reference is skipped, so a scene may leave out any of these menus.
void show(const eng::Ref<eng::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void GameUIControl::awake() {
    // The static show and hide methods reach the tutorial objects through these copies, so they
    // must be set before the two calls below.
    s_tutorialMenu = tutororialMenu;
    s_tutorialDots = tutorialDots;
    // The time scale and the static pause flag outlive a scene, so both are reset in case the last
    // one ended while paused.
    eng::Time::setTimeScale(1);
    pause = false;
    eng::Camera& cam = eng::mainCamera();
    // Screen corner (0, 0) gives the left edge and the opposite corner the top edge; right and
    // bottom are their mirror images, which holds for a camera centred on the world origin. With
    // 10 units of height at 16:9, a is about -8.89 and b is 5.
    float a = cam.screenToWorldPoint({0, 0, 0}).x;
    float b = cam.screenToWorldPoint({float(cam.pixelWidth()), float(cam.pixelHeight()), 0}).y;
    if (topWall) topWall->setPosition({0, b, 0});
    if (botWall) botWall->setPosition({0, -b, 0});
    if (leftWall) leftWall->setPosition({a, 0, 0});
    if (rightWall) rightWall->setPosition({-a, 0, 0});
    ActivateOrDeactivateTutorialMenu(true);
    ActivateOrDeactivateTutorailDots(false);
    if (soundIndicatorImage)
        soundIndicatorImage->sprite = eng::settings().getInt("soundOn", 0) != 0 ? soundOffSprite : soundOnSprite;
}

void GameUIControl::update() {
    if (!eng::input().getKeyDown(eng::Key::Back)) return;
    if (gameOverMenu && gameOverMenu->activeInHierarchy()) return;
    // A second press closes the exit menu through ResumeGame(), which hides the pause menus too.
    if (exitMenu && exitMenu->activeInHierarchy()) {
        ResumeGame();
    } else {
        show(exitMenu, true);
        eng::Time::setTimeScale(0);
        pause = true;
    }
}

void GameUIControl::onDisable() {
    eng::settings().flush();
    eng::Time::setTimeScale(1);
}

void GameUIControl::PauseGame() {
    if (isMultiplayer) {
        show(pauseMenuMultiplayer, true);
    } else {
        show(pauseMenu, true);
        if (pauseMenuScoreDisplay) pauseMenuScoreDisplay->text = eng::formatInt(score);
    }
    eng::Time::setTimeScale(0);
    pause = true;
}

void GameUIControl::ResumeGame() {
    show(pauseMenu, false);
    show(pauseMenuMultiplayer, false);
    show(exitMenu, false);
    eng::Time::setTimeScale(1);
    // Game time runs again at once, but pause stays true until Resume() is called 0.25 s later.
    // The call goes by name, so the string must match the entry in methods().
    Invoke("Resume", 0.25f);
}

void GameUIControl::Resume() { pause = false; }

void GameUIControl::Replay() {
    pause = false;
    isContinue = false;
    eng::loadScene("GameOnePlayer");
}

void GameUIControl::GoHome() {
    pause = false;
    isContinue = false;
    eng::Time::setTimeScale(1);
}

void GameUIControl::ToggleMusic() {
    const bool on = eng::settings().getInt("soundOn", 0) != 0;
    eng::settings().setInt("soundOn", on ? 0 : 1);
    // Here on is still the value before the flip, so this picks the sprite awake() would pick for
    // the newly stored one.
    if (soundIndicatorImage) soundIndicatorImage->sprite = on ? soundOnSprite : soundOffSprite;
    eng::settings().flush();
}

void GameUIControl::ActivateOrDeactivateTutorialMenu(bool state) { show(s_tutorialMenu, state); }

void GameUIControl::ActivateOrDeactivateTutorailDots(bool state) { show(s_tutorialDots, state); }

void GameUIControl::StopTutorial() { isTutorial = false; }

void GameUIControl::PlayClickSound() {}

std::span<const eng::Method> GameUIControl::methods() const {
    static const eng::Method table[] = {
        eng::method("PauseGame", &GameUIControl::PauseGame),
        eng::method("ResumeGame", &GameUIControl::ResumeGame),
        eng::method("Resume", &GameUIControl::Resume),
        eng::method("Replay", &GameUIControl::Replay),
        eng::method("GoHome", &GameUIControl::GoHome),
        eng::method("ToggleMusic", &GameUIControl::ToggleMusic),
        eng::method("PlayClickSound", &GameUIControl::PlayClickSound),
    };
    return table;
}
