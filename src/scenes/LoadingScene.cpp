// The loading scene's objects.

#include "scenes/LoadingScene.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "host/HostObjects.h"
#include "text/tx_LOC.h"
#include "ui/LevelAsyncLoading.h"

namespace game {

namespace {

eng::GameObject& uiObject(const std::string& name, eng::GameObject& parent, eng::Vec2 anchor,
                          eng::Vec2 offset, eng::Vec2 size) {
    eng::GameObject& o = eng::createObject(name, &parent.transform());
    o.addComponent<eng::UIRect>().place(anchor, offset, size);
    return o;
}

// A label filled from the text table by key.
eng::Label& localisedLabel(eng::GameObject& o, const std::string& key, float size) {
    eng::Label& label = o.addComponent<eng::Label>(key, size);
    label.bold = true;
    label.outlineWidth = 3;
    label.outlineColor = {60, 36, 20, 220};
    label.shadowOffset = {0, -4};
    label.fit = eng::TextFit::Shrink;  // on one line in every language
    o.addComponent<tx_LOC>().STRING = key;
    return label;
}

// An image of the sprite `name`; while that sprite is missing, a plain rectangle of `fallback`.
eng::UIImage& image(eng::GameObject& o, const char* name, eng::Color fallback) {
    const eng::Sprite* sprite = eng::findSprite(name);
    return o.addComponent<eng::UIImage>(sprite, sprite ? eng::Color{255, 255, 255, 255} : fallback);
}

}  // namespace

void buildLoadingScene() {
    EnsureHostObjects();
    // The first frame draws only the art it shows; the rest is drawn while the bar fills.
    eng::drawFirst({"bg_0", "ribbon", "progress_frame", "progress_fill"});

    // The world behind the UI: the sunny-day background fills the camera at any aspect.
    const eng::Sprite* sky = eng::findSprite("bg_0");
    eng::GameObject& bg = eng::createObject("Background");
    bg.addComponent<eng::SpriteRenderer>(sky, -100);

    eng::GameObject& canvas = eng::createObject("LoadingCanvas");
    canvas.addComponent<eng::Canvas>();
    canvas.addComponent<eng::UIRect>().stretch();
    if (!sky) {
        eng::GameObject& plain = eng::createObject("PlainSky", &canvas.transform());
        plain.addComponent<eng::UIRect>().stretch();
        plain.addComponent<eng::UIImage>(nullptr, eng::Color{110, 170, 225, 255}).raycastTarget = false;
    }

    // Title on a ribbon in the upper part of the screen.
    eng::GameObject& ribbon = uiObject("TitleRibbon", canvas, {0.5f, 0.72f}, {0, 0}, {900, 200});
    image(ribbon, "ribbon", {226, 120, 48, 255});
    eng::GameObject& title = uiObject("TitleText", ribbon, {0.5f, 0.55f}, {0, 0}, {800, 140});
    localisedLabel(title, "TOPPLE", 110);

    // "LOADING" above the bar.
    eng::GameObject& loadingText = uiObject("LoadingText", canvas, {0.5f, 0.39f}, {0, 0}, {820, 80});
    localisedLabel(loadingText, "LOADING", 48);

    // The bar: its frame, and the fill that LevelAsyncLoading drives (hidden until it starts).
    eng::GameObject& frame = uiObject("ProgressFrame", canvas, {0.5f, 0.30f}, {0, 0}, {820, 70});
    image(frame, "progress_frame", {20, 24, 30, 200});
    eng::GameObject& fillObj = eng::createObject("ProgressFill", &frame.transform());
    fillObj.addComponent<eng::UIRect>().stretch();
    eng::UIImage& fill = image(fillObj, "progress_fill", {120, 200, 70, 255});
    fill.fillMethod = eng::FillMethod::Horizontal;
    fill.fillAmount = 0;
    fill.raycastTarget = false;
    fillObj.setActive(false);

    // The continue button, in place of the bar once it has filled.
    eng::GameObject& button = uiObject("ContinueBtn", canvas, {0.5f, 0.10f}, {0, 0}, {440, 150});
    image(button, "button_pill_green", {90, 170, 60, 255});
    eng::Button& press = button.addComponent<eng::Button>();
    eng::GameObject& buttonText = uiObject("ContinueText", button, {0.5f, 0.5f}, {0, 6}, {420, 120});
    localisedLabel(buttonText, "CONTINUE", 56);
    button.setActive(false);

    eng::GameObject& screen = eng::createObject("LoadingScreen");
    LevelAsyncLoading& loading = screen.addComponent<LevelAsyncLoading>();
    loading.loadingProgress = &fill;
    loading.ContinueBtn = &button;
    // A desktop build has no host to send the continue callback: the button leads to it.
    eng::Ref<LevelAsyncLoading> target(&loading);
    press.addListener([target] {
        if (target) target->nastaviContinueIzAS("");
    });
}

void registerLoadingScene() { eng::registerScene("LoadingScene", buildLoadingScene); }

}  // namespace game
