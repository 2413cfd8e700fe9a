#pragma once
// The loading screen: loads the text table, loads "MainScene" in the background behind a
// progress bar, then shows a continue button that leads into the main scene.
//
// The bar fills by a fixed 0.7 % per frame, from 1.7 % on the first frame to 99.7 % on the
// 141st, whatever the real progress of the load (which is not read); it never shows 100 %.
// One frame after it finishes, the continue button appears. The game's sounds start being made
// once the art is drawn (at the latest on its 60th frame).

#include <memory>
#include <span>
#include <string>

#include "engine/Engine.h"
#include "engine/Object.h"

namespace eng {
class UIImage;
}

/// The loading screen's behaviour; the host may call nastaviContinueIzAS on its object.
class LevelAsyncLoading : public eng::Behaviour {
public:
    /// The progress bar; its fill fraction shows the progress. Set in the scene.
    eng::Ref<eng::UIImage> loadingProgress;
    /// The continue button. Set in the scene.
    eng::Ref<eng::GameObject> ContinueBtn;

    /// Host callback (its text is ignored), also the continue button's action: asks for the
    /// start interstitial and opens the main scene 0.1 s later.
    void nastaviContinueIzAS(const std::string& nesto);
    /// Lets the loaded main scene replace the loading screen.
    void OpenScene();

    /// The background load of "MainScene" (null before the first frame).
    const eng::AsyncSceneLoad* asyncLoad() const { return async.get(); }

    void awake() override;
    void start() override;
    void update() override;
    std::span<const eng::Method> methods() const override;

private:
    void zoviAS();
    eng::Routine Check();

    std::shared_ptr<eng::AsyncSceneLoad> async;
    float counter = 0;
    int framesRun = 0;
    bool soundsStarted = false;
    bool AdOk = false;
};
