// A level's bottle: counting, sounds, decals, riding, and the level's completion.

#include "game/BottleScript.h"

#include <algorithm>

#include "audio/SoundsEff.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "layout/ReposPlatformAspect.h"
#include "layout/platformScipt.h"
#include "shooting/ArrowScript.h"

namespace {

constexpr int kBottleDecal = 0;

/// The bottle's polygon collider stops taking part before the bottle goes.
void disableCollider(eng::GameObject& bottle) {
    if (auto* poly = bottle.getComponent<eng::PolygonCollider2D>()) {
        poly->setEnabled(false);
        poly->setTrigger(false);
    }
}

void play(int slot) {
    if (Manager::instance) Manager::instance->PlaySound(slot);
}

}  // namespace

// Both fields are static, so each bottle that is enabled resets them for the whole level. Enabling
// one in mid-level would throw away the count so far.
void BottleScript::onEnable() {
    LevelCompleted = false;
    bottlesFall = 0;
}

// Shuts this bottle's own gate for 0.05 s, so a burst of contacts makes one sound. The delayed
// call finds changeBoolSound by name, so the string must match the entry in methods().
void BottleScript::closeGate() {
    SoundOk = false;
    Invoke("changeBoolSound", 0.05f);
}

void BottleScript::changeBool() { canCount = true; }
void BottleScript::changeBoolSound() { SoundOk = true; }

void BottleScript::DestroyBalls() {
    for (eng::GameObject* o : eng::allObjects(true))
        if (o->name() == "Ball") eng::destroy(*o);
}

void BottleScript::onTriggerEnter(eng::Collider2D& other) {
    eng::GameObject& otherObj = other.gameObject();
    if (otherObj.compareTag("bottle") && SoundOk) {
        closeGate();
        // Both bottles hear the meeting; the older one speaks for the two.
        if (gameObject().serial() < otherObj.serial()) play(SoundsEff::HitBottle);
    }
    if (otherObj.compareTag("bottom")) {
        if (SoundOk) {
            closeGate();
            play(eng::rng().rangeInt(SoundsEff::HitGrassBottle1, SoundsEff::HitGrassBottle3, true));
        }
        // With the collider off, the bottle can't cause further contacts while it is being
        // removed.
        disableCollider(gameObject());
        eng::destroy(gameObject());
        if (canCount) {
            canCount = false;
            // The count is shared by the level's bottles: with NoOfBottles at 3, the third fall
            // raises it from 2 to 3 and completes the level within this contact.
            bottlesFall += 1;
            Invoke("changeBool", 0.1f);
            if (bottlesFall >= ReposPlatformAspect::NoOfBottles) LevelCompletion();
        }
    }
    if (otherObj.compareTag("ball")) {
        if (ArrowScript* ball = eng::findFirst<ArrowScript>())
            if (ball->TrailEff) ball->TrailEff->setActive(false);
        // The decal becomes a child of the bottle, so the child count is what limits a bottle to
        // one decal. Later ball hits then skip the sound as well.
        if (transform().childCount() == 0 && SoundOk) {
            closeGate();
            if (Manager::instance) Manager::instance->CreateDecal(kBottleDecal, transform(), transform().position());
            play(SoundsEff::HitBottle);
        }
    }
    if (platformScipt::movingPlatform && otherObj.compareTag("platform"))
        transform().setParent(&otherObj.transform(), true);
}

// With 5 balls and 2 platforms the target is 3 shots left: 3 or more give three stars, 2 give two,
// 1 gives one and 0 none.
int BottleScript::StarsFor(int balls, int platforms, int left) {
    int target = balls - platforms;
    if (left >= target) return 3;
    if (left == target - 1) return 2;
    if (left == target - 2) return 1;
    return 0;
}

// The limits sit one below multiples of 15 because the panel is chosen for the level after
// `completed`: 13 leads to level 14 on panel 1, 14 to level 15 on panel 2.
int BottleScript::PanelAfter(int completed) {
    if (completed < 14) return 1;
    if (completed < 29) return 2;
    if (completed < 44) return 3;
    return 4;
}

void BottleScript::LevelCompletion() {
    // A level instance is won once: a second bottle counted in the same frame (or any later
    // contact of the dying instance) must not store stars or play the sequence again.
    // Every start of a level instance clears LevelCompleted (its bottles' enabling among others).
    if (LevelCompleted) return;

    Manager* m = Manager::instance.get();
    const int levelNo = Manager::PlatformNo;
    const int stars = StarsFor(ReposPlatformAspect::NoOfBalls, ReposPlatformAspect::NoOfPlatformsStatic,
                               Manager::TotalBalls);
    StarsToDisplay = stars;
    eng::settings().setInt("NoOfStars" + eng::formatInt(levelNo), stars);
    if (m) m->DisplayStarsLevel(stars);
    LevelCompleted = true;
    eng::log("PlatformNo : " + eng::formatInt(levelNo));
    eng::settings().setInt("PanelNo", PanelAfter(levelNo));
    eng::settings().setInt("LevelUnlocked" + eng::formatInt(levelNo + 1), 1);
    // Stars, panel and unlock are flushed together before the level is torn down, and they are
    // saved even when there is no manager.
    eng::settings().flush();
    if (m) {
        m->DestroyPlatformDelayed();
        if (m->NextPlatformsGO) m->NextPlatformsGO->setActive(true);
        m->LevelSounds();
        if (m->RestartGO && m->RestartGO->activeSelf()) m->RestartGO->setActive(false);
    } else {
        eng::log("BottleScript: no game manager for the level completion");
    }
    // From here any further counted bottle passes the comparison in onTriggerEnter, and the
    // LevelCompleted check at the top turns that call away.
    ReposPlatformAspect::NoOfBottles = 0;
    DestroyBalls();
}

std::span<const eng::Method> BottleScript::methods() const {
    // Static because the returned span only points at the table, which must outlive the call.
    static const eng::Method table[] = {
        eng::method("changeBool", &BottleScript::changeBool),
        eng::method("changeBoolSound", &BottleScript::changeBoolSound),
        eng::method("DestroyBalls", &BottleScript::DestroyBalls),
    };
    return table;
}
