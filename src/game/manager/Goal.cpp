// The goal display: the level's number and its bottles knocked out of those it needs, at the top
// of the screen while a level is played.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/UI.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "layout/ReposPlatformAspect.h"
#include "text/TextManager.h"

namespace {
/// How long a count that went up stays enlarged, seconds of real time, and by how much.
constexpr float kPopSeconds = 0.35f, kPopScale = 0.35f;
}  // namespace

std::string Manager::LevelTitle(int n) { return TextManager::GetText("LEVEL") + " " + eng::formatInt(n + 1); }

void Manager::drawTextsAhead() {
    eng::UISystem& ui = eng::ui();
    if (GoalCountText) {
        std::vector<std::string> counts;
        for (int k = 0; k <= goalNeeded_; ++k) counts.push_back(eng::formatInt(k) + "/" + eng::formatInt(goalNeeded_));
        ui.drawAhead(*GoalCountText, std::move(counts));
    }
    if (levelNo) ui.drawAhead(*levelNo, {eng::formatInt(PlatformNo + 1)});
    if (NextPlatformsGO) ui.drawAhead(*NextPlatformsGO);
    if (RestartGO) {
        ui.drawAhead(*RestartGO);
        // Its title and message change as it opens: paused, or out of balls.
        eng::Transform* first = RestartGO->transform().child(0);
        eng::Transform* title = first ? first->child(0) : nullptr;
        if (eng::Label* l = title ? title->gameObject().getComponent<eng::Label>() : nullptr)
            ui.drawAhead(*l, {TextManager::GetText("PAUSE"), TextManager::GetText("FAILED")});
        for (eng::Label* l : RestartGO->getComponentsInChildren<eng::Label>(true))
            if (l->gameObject().name() == "MessageText")
                ui.drawAhead(*l, {LevelTitle(PlatformNo),
                                  TextManager::GetText("Out of balls!")});
    }
}

void Manager::drawNextGoalAhead() {
    eng::UISystem& ui = eng::ui();
    if (GoalLevelText) ui.drawAhead(*GoalLevelText, {LevelTitle(PlatformNo + 1)});
    if (GoalCountText) {
        // The next level's goal is known once it is built; most levels ask for one to eight.
        std::vector<std::string> counts;
        for (int k = 1; k <= 8; ++k) counts.push_back("0/" + eng::formatInt(k));
        ui.drawAhead(*GoalCountText, std::move(counts));
    }
}

void Manager::DisplayGoal() {
    if (!LevelGoal) return;
    const bool show = Platform && !isActive(playScreen) && !isActive(LevelsPanel);
    if (LevelGoal->activeSelf() != show) LevelGoal->setActive(show);
    if (!show) return;
    // The target is the new layout's; the game flow clears it when the level ends, so the count
    // of a won level stays as it was reached.
    if (goalLevel_.get() != Platform.get()) {
        goalLevel_ = Platform;
        goalNeeded_ = 0;
        goalShown_ = -1;
    }
    if (ReposPlatformAspect::NoOfBottles > 0) goalNeeded_ = ReposPlatformAspect::NoOfBottles;
    if (aheadLevel_.get() != Platform.get() && goalNeeded_ > 0) {
        aheadLevel_ = Platform;
        drawTextsAhead();
    }
    const int fallen = std::clamp(BottleScript::bottlesFall, 0, std::max(goalNeeded_, 0));
    if (GoalLevelText) GoalLevelText->text = LevelTitle(PlatformNo);
    if (GoalCountText) GoalCountText->text = eng::formatInt(fallen) + "/" + eng::formatInt(goalNeeded_);
    if (goalShown_ >= 0 && fallen > goalShown_) goalPop_ = kPopSeconds;
    goalShown_ = fallen;
    goalPop_ = std::max(0.0f, goalPop_ - eng::Time::unscaledDeltaTime());
    if (GoalCountText) {
        const float k = 1 + kPopScale * goalPop_ / kPopSeconds;
        GoalCountText->transform().setLocalScale({k, k, 1});
    }
}
