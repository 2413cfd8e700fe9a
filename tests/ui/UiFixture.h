/*
 * Gives a UI test its own engine and canvas and plays the pointer one event at a time. The
 * constructor makes the engine first, then the canvas object with its components; elements go
 * under that canvas unless a parent is named. The press, move and release helpers each hand one
 * event to the input and then tick one frame of 1/60 s, so a check right after them sees the
 * effect.
 */
#pragma once
// A small UI scene: an engine of a given screen size, one canvas, helpers to build elements
// and to drive the pointer frame by frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/UI.h"

namespace uitest {

struct UiScene {
    std::unique_ptr<eng::Engine> engine;
    eng::GameObject* canvasObj = nullptr;

    explicit UiScene(int w = 1920, int h = 1080) {
        eng::setLogEcho(false);
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{w, h, 7});
        canvasObj = &eng::createObject("Canvas");
        canvasObj->addComponent<eng::Canvas>();
        canvasObj->addComponent<eng::UIRect>();
        eng::ui();
    }

    /// An element under `parent` (the canvas by default), anchored at one point.
    eng::UIRect& element(const std::string& name, eng::Vec2 anchor, eng::Vec2 offset, eng::Vec2 size,
                         eng::GameObject* parent = nullptr) {
        eng::GameObject& o = eng::createObject(name, &(parent ? parent : canvasObj)->transform());
        auto& r = o.addComponent<eng::UIRect>();
        r.place(anchor, offset, size);
        return r;
    }

    // Moves the pivot to the middle after placing, so the position names the centre: a 100 x 80
    // button at (500, 500) covers x 450 to 550 and y 460 to 540.
    eng::Button& button(const std::string& name, eng::Vec2 centre, eng::Vec2 size, eng::GameObject* parent = nullptr) {
        eng::UIRect& r = element(name, {0, 0}, centre, size, parent);
        r.pivot = {0.5f, 0.5f};
        r.anchoredPosition = centre;
        r.gameObject().addComponent<eng::UIImage>();
        return r.gameObject().addComponent<eng::Button>();
    }

    void frame() { engine->tick(1.0f / 60); }
    void frames(int n) { for (int i = 0; i < n; ++i) frame(); }
    void press(eng::Vec2 p) { eng::input().pointerDown(p); frame(); }
    void move(eng::Vec2 p) { eng::input().pointerMove(p); frame(); }
    void release(eng::Vec2 p) { eng::input().pointerUp(p); frame(); }
    // Takes two frames, one for the press and one for the release.
    void tap(eng::Vec2 p) { press(p); release(p); }
};

inline void expectRect(const eng::Rect& r, float x, float y, float w, float h, float eps = 0.01f) {
    EXPECT_NEAR(r.x, x, eps);
    EXPECT_NEAR(r.y, y, eps);
    EXPECT_NEAR(r.w, w, eps);
    EXPECT_NEAR(r.h, h, eps);
}

}  // namespace uitest
