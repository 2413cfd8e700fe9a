// The loading screen: text table, main scene loaded behind a progress bar, continue.

#include "ui/LevelAsyncLoading.h"

#include <array>

#include "audio/SoundBank.h"
#include "engine/Host.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "host/Ads.h"
#include "text/Languages.h"
#include "text/TextManager.h"

namespace {
constexpr float kStep = 0.7f;
constexpr float kFull = 99.3f;
}  // namespace

void LevelAsyncLoading::awake() { eng::host().allowCallback(gameObject().name(), "nastaviContinueIzAS"); }

void LevelAsyncLoading::start() {
    TextManager::LoadLanguage(std::string("local_en"));
    // Then the player's language: the one chosen on the settings panel, else the system's.
    Languages::apply();
    async = eng::loadSceneAsync("MainScene");
    async->allowSceneActivation = false;
    counter = 1;
    if (loadingProgress) loadingProgress->gameObject().setActive(true);
    if (ContinueBtn) ContinueBtn->setActive(false);
    // Without a host the call is skipped, as the game does in the editor.
    Ads::HideBanner();
}

void LevelAsyncLoading::update() {
    // The sounds are made once the art is (or after a second), so that the first frame shows
    // as soon as it can and the two do not hold their working memory at the same time.
    ++framesRun;
    if (!soundsStarted && framesRun >= 2 && (eng::artReady() || framesRun >= 60)) {
        soundsStarted = true;
        startSoundBank();
    }
    if (counter < kFull) {
        counter += kStep;
        if (loadingProgress) loadingProgress->fillAmount = counter / 100;
    } else if (!AdOk) {
        AdOk = true;
        zoviAS();
    }
}

void LevelAsyncLoading::zoviAS() { StartRoutine("Check"); }

eng::Routine LevelAsyncLoading::Check() {
    co_await eng::nextFrame();
    if (ContinueBtn) ContinueBtn->setActive(true);
}

void LevelAsyncLoading::nastaviContinueIzAS(const std::string&) {
    Ads::ShowStartInterstital();
    Invoke("OpenScene", 0.1f);
}

void LevelAsyncLoading::OpenScene() {
    if (async) async->allowSceneActivation = true;
}

std::span<const eng::Method> LevelAsyncLoading::methods() const {
    static const std::array<eng::Method, 3> table = {
        eng::method("nastaviContinueIzAS", &LevelAsyncLoading::nastaviContinueIzAS),
        eng::method("OpenScene", &LevelAsyncLoading::OpenScene),
        eng::routine("Check", &LevelAsyncLoading::Check),
    };
    return table;
}
