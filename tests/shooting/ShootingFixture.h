#pragma once
// The least main scene a shot needs: the game flow's manager set-up (small panels, cheap levels),
// the real slingshot parts and ball template, an Ads object, decal templates and a sound table
// whose clips are named after their slots, so tests read what played from the audio record.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "game/GameFixture.h"
#include "audio/SoundsEff.h"
#include "art/Art.h"
#include "scenes/Slingshot.h"
#include "shooting/ArrowScript.h"
#include "shooting/BowControl.h"
#include "shooting/PlayerControl.h"
#include "shooting/PlayerDragScript.h"
#include "shooting/TrajectoryScript.h"
#include "shooting/_swipe.h"

namespace shootingtest {

inline const char* slotName(int slot) {
    static const char* names[SoundsEff::Count] = {
        "Pull", "Release", "HitBottle", "HitPlatform", "HitGrassBottle1", "HitGrassBottle2", "HitGrassBottle3",
        "HitGrassBall1", "HitGrassBall2", "HitGrassBall3", "HitGrassBall4", "WinSound", "StarsSound", "ClickSound",
        "PanelOutSound", "FailedSound"};
    return slot >= 0 && slot < SoundsEff::Count ? names[slot] : "?";
}

inline void resetShootingStatics() {
    BowControl::isAiming = false;
    BowControl::vel = {};
    BowControl::angle = 0;
    BowControl::bowPower = 0;
    BowControl::clampMagn = 1;
    TrajectoryScript::magnitude = 0.01f;
    TrajectoryScript::velocity = 0;
    TrajectoryScript::Clampedmagnitude = 1;
    PlayerControl::isAlive = false;
    PlayerControl::OnPlayerDeath.clear();
    PlayerDragScript::player.reset();
    _swipe::length = 0;
}

class ShootingFixture : public gametest::GameFixture {
protected:
    game::SlingshotParts parts;
    eng::GameObject* ads = nullptr;
    std::vector<std::unique_ptr<eng::AudioClip>> clips;
    std::size_t soundCursor = 0;

    void SetUp() override {
        static bool art = false;
        if (!art) {
            game::registerArt();
            art = true;
        }
        resetShootingStatics();
        boot();
        wireSounds();
        ads = &eng::createObject("Ads");
        ads->addComponent<Ads>();
        m->DecalEff.clear();
        for (const char* name : {"BottleDecal", "GrassDecal", "PlatformDecal"})
            m->DecalEff.push_back([name]() -> eng::GameObject& {
                eng::GameObject& d = eng::createObject(name);
                d.setActive(false);
                return d;
            });
        m->BallPhysicsMat = std::make_shared<eng::PhysicsMaterial>(eng::PhysicsMaterial{0.4f, 0.4f});
        parts = game::buildSlingshot(*sling);
        run(0.6f);  // the manager's start routine
        startLevel(0);
        play->setActive(false);
        sounds();
    }

    void TearDown() override {
        GameFixture::TearDown();
        resetShootingStatics();
    }

    void wireSounds() {
        managerObj->setActive(false);
        managerObj->addComponent<eng::AudioSource>();
        m->AudSrc = managerObj->getComponent<eng::AudioSource>();
        for (int i = 0; i < SoundsEff::Count; ++i) {
            clips.push_back(std::make_unique<eng::AudioClip>(slotName(i), std::vector<std::int16_t>(441, 0)));
            m->Sounds.push_back(clips.back().get());
        }
        managerObj->setActive(true);
    }

    /// Effects played since the last call, by slot name.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const eng::AudioEvent& e : eng::audio().eventsSince(soundCursor))
            if (e.kind == "oneshot" && e.event == "play") out.push_back(e.clip);
        return out;
    }

    // Pointer steps, one frame each (pixels, origin bottom left).
    void press(eng::Vec2 p) {
        engine->input().pointerDown(p);
        frames(1);
    }
    void moveTo(eng::Vec2 p) {
        engine->input().pointerMove(p);
        frames(1);
    }
    void release() {
        engine->input().pointerUp(engine->input().mousePosition());
        frames(1);
    }
    /// Press at `from`, move to `to` in `steps` frames, keep holding.
    void dragHold(eng::Vec2 from, eng::Vec2 to, int steps = 6) {
        press(from);
        for (int i = 1; i <= steps; ++i) moveTo(from + (to - from) * (float(i) / float(steps)));
    }
    /// A whole shot through the pointer: press, pull by `pullPx`, release.
    void shoot(eng::Vec2 pullPx, eng::Vec2 from = {960, 500}) {
        dragHold(from, from - pullPx);
        release();
    }

    static float ppu() { return eng::mainCamera().pixelsPerUnit(); }

    std::vector<eng::GameObject*> balls() const { return named("Ball"); }
    ArrowScript* lastBall() const { return parts.bow->newArrow.get(); }
};

}  // namespace shootingtest
