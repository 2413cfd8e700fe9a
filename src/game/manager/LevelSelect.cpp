// The level-select screen: four panels of 15 level buttons, next and previous wrap around.
// A level button template: child 0 is the unlocked look (children 0..2 star images, 3 the
// number label, 4 a marker), child 1 the locked look.

#include <algorithm>
#include <vector>

#include "audio/SoundsEff.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "game/Manager.h"

void Manager::Levels() {
    if (isActive(NextPlatformsGO)) NextPlatformsGO->setActive(false);
    setActive(LevelsPanel, true, "LevelsPanel");
    DisplayLevels();
    ShowBanner();
}

void Manager::NextPanel() {
    // Range-checked, not added to: a stored panel may hold any number.
    PanelNo = PanelNo >= 4 || PanelNo < 1 ? 1 : PanelNo + 1;
    eng::settings().setInt("PanelNo", PanelNo);
    eng::settings().flush();
    DisplayLevels();
}

void Manager::PrevPanel() {
    PanelNo = PanelNo <= 1 || PanelNo > 4 ? 4 : PanelNo - 1;
    eng::settings().setInt("PanelNo", PanelNo);
    eng::settings().flush();
    DisplayLevels();
}

void Manager::DestroyLevelsImgs() {
    if (!LevelsTrans) return;
    std::vector<eng::Transform*> buttons = LevelsTrans->children();
    for (eng::Transform* t : buttons) {
        // Hidden at once so that the grid and a click by name only see the new buttons.
        t->gameObject().setActive(false);
        eng::destroy(t->gameObject());
    }
}

void Manager::DisplayLevels() {
    endPause();
    clearLevelLeftovers();
    PlaySound(SoundsEff::ClickSound);
    DestroyBallsImgs();
    DestroyPlatformDelayed();
    setActive(playScreen, false, "playScreen");
    setActive(LevelsPanel, true, "LevelsPanel");
    setActive(PauseBtn, false, "PauseBtn");
    setActive(SettingsPanel, false, "SettingsPanel");
    PanelNo = eng::settings().getInt("PanelNo", 1);
    if (PanelNo < 1 || PanelNo > 4) {
        DestroyLevelsImgs();
    } else if (!LevelsTrans || !LevelsToDisplay) {
        DestroyLevelsImgs();
        eng::log("Manager: the level select needs LevelsTrans and LevelsToDisplay");
    } else {
        // The buttons of the last opening are shown again with this panel's levels: making 15
        // of them anew is the slowest frame of the game. They are made anew while the keyboard
        // focus is on one of them, so that it goes to the level being played as it does on
        // new buttons.
        std::vector<eng::GameObject*> kept;
        for (eng::Transform* t : LevelsTrans->children())
            if (!t->gameObject().destroyRequested()) kept.push_back(&t->gameObject());
        const eng::Button* focused = eng::ui().focusedButton();
        const bool focusOnOne = focused && std::any_of(kept.begin(), kept.end(), [&](eng::GameObject* b) {
            return &focused->transform() == &b->transform() || focused->transform().isChildOf(b->transform());
        });
        if (kept.size() != 15 || focusOnOne) {
            DestroyLevelsImgs();
            kept.clear();
        }
        eng::SettingsStore& store = eng::settings();
        const int first = (PanelNo - 1) * 15;
        for (int n = first; n < first + 15; ++n) {
            const std::size_t slot = std::size_t(n - first);
            eng::GameObject& btn = slot < kept.size() ? *kept[slot] : eng::instantiateUnder(LevelsToDisplay, *LevelsTrans);
            btn.setName("Level" + eng::formatInt(n + 1));
            btn.setActive(true);
            eng::Transform* open = btn.transform().child(0);
            eng::Transform* locked = btn.transform().child(1);
            if (!open || !locked) {
                eng::log("Manager: a level button needs an unlocked and a locked look");
                continue;
            }
            // Every part of the button is set, so one shown before on another panel looks as a
            // new one would.
            const bool unlocked = n == 0 || store.getInt("LevelUnlocked" + eng::formatInt(n), 0) >= 1;
            open->gameObject().setActive(unlocked);
            locked->gameObject().setActive(!unlocked);
            if (unlocked)
                if (eng::Transform* num = open->child(3))
                    if (auto* label = num->gameObject().getComponent<eng::Label>()) label->text = eng::formatInt(n + 1);
            if (auto* button = open->gameObject().getComponent<eng::Button>()) {
                // The keyboard's focus starts on the level being played.
                button->focusPriority = unlocked && n == PlatformNo ? 1 : 0;
                button->removeAllListeners();
                eng::Ref<Manager> self(this);
                if (unlocked)
                    button->addListener([self, n] {
                        if (self) self->InstPlatform(n);
                    });
            }
            const std::string starsKey = "NoOfStars" + eng::formatInt(n);
            if (open->child(4))
                open->child(4)->gameObject().setActive(unlocked && (PanelNo == 2 || PanelNo == 3) && store.hasKey(starsKey));
            // A damaged store could hold any number: show what the row has room for. A won
            // level shows all three places, the stars it lacks as empty slots, so a 0-star
            // win never looks unplayed.
            const int stars = std::clamp(store.getInt(starsKey, 0), 0, 3);
            const bool won = store.hasKey(starsKey) && LevelStar && LevelStarEmpty;
            for (int s = 0; s < 3; ++s) {
                eng::Transform* star = open->child(std::size_t(s));
                if (!star) continue;
                const bool shown = unlocked && (s < stars || won);
                star->gameObject().setActive(shown);
                if (auto* img = star->gameObject().getComponent<eng::UIImage>(); img && shown && won)
                    img->sprite = s < stars ? LevelStar : LevelStarEmpty;
            }
        }
    }
    if (!bannerCalled) {
        bannerCalled = true;
        ShowBanner();
    }
}
