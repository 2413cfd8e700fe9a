// The game's registration with the engine and the snapshot of its statics.

#include "scenes/Game.h"

#include "art/Art.h"
#include "audio/SoundBank.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "host/AdManager.h"
#include "host/Ads.h"
#include "host/LeaderBoard.h"
#include "host/Selling.h"
#include "layout/ReposPlatformAspect.h"
#include "layout/platformScipt.h"
#include "layout/platformSciptXaxis.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"
#include "scenes/MainSceneParts.h"
#include "shooting/BowControl.h"
#include "shooting/PlayerControl.h"
#include "shooting/PlayerDragScript.h"
#include "shooting/TrajectoryScript.h"
#include "shooting/_swipe.h"
#include "text/TextManager.h"
#include "ui/GameUIControl.h"

namespace game {

// Art is registered first, then the list of sprites to put off, then the scenes. firstScene()
// names one of the scenes registered here.
void registerGame() {
    registerArt();  // drawn by the first frame that needs them (the loading screen's first)
    // The other themes' backgrounds and posts are drawn when a level of theirs starts (the
    // manager asks for them); the grass strips and short stands are never shown by the game.
    std::vector<std::string> later;
    // Theme 0 keeps its background and post out of the list, since play begins with them; its
    // grass and stand are still put off. That makes 2 names for theme 0 and 4 for each of the
    // other three, 14 in all.
    for (int t = 0; t < 4; ++t) {
        if (t > 0) {
            later.push_back(backgroundSprite(t));
            later.push_back(mainscene::postSprite(t));
        }
        later.push_back(grassSprite(t));
        later.push_back(standSprite(t));
    }
    eng::deferSprites(later);
    registerLoadingScene();
    registerMainScene();
}

// Must match the name registerLoadingScene() registers its builder under; the two strings are
// separate literals, so change them together.
std::string firstScene() { return "LoadingScene"; }

namespace {

// Gives a plain [x, y, z] array, so readers of the snapshot depend on this order.
nlohmann::json vec(eng::Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

}  // namespace

// Reads the current values and changes none of them. The keys are literals written by hand:
// renaming a static leaves its key as it was, and a new static appears only once a line is added
// here. This json type keeps its keys sorted, so the order of the lines does not show in the
// output.
nlohmann::json gameStaticsJson() {
    nlohmann::json j = nlohmann::json::object();
    // Written as null first and replaced when a manager exists, so the key is present either way.
    // The manager is recorded by its object's name, as a reference has no JSON form. The other
    // values that may be unset below follow the same pattern.
    j["Manager.instance"] = nullptr;
    if (Manager::instance) j["Manager.instance"] = Manager::instance->gameObject().name();
    j["Manager.p"] = vec(Manager::p);
    j["Manager.PlatformNo"] = Manager::PlatformNo;
    j["Manager.TotalBalls"] = Manager::TotalBalls;
    j["Manager.TotalBallsCurrent"] = Manager::TotalBallsCurrent;
    j["BottleScript.LevelCompleted"] = BottleScript::LevelCompleted;
    j["BottleScript.bottlesFall"] = BottleScript::bottlesFall;
    j["BottleScript.StarsToDisplay"] = BottleScript::StarsToDisplay;
    j["ReposPlatformAspect.invertPosPlatform"] = ReposPlatformAspect::invertPosPlatform;
    j["ReposPlatformAspect.NoOfPlatformsStatic"] = ReposPlatformAspect::NoOfPlatformsStatic;
    j["ReposPlatformAspect.NoOfBalls"] = ReposPlatformAspect::NoOfBalls;
    j["ReposPlatformAspect.NoOfBottles"] = ReposPlatformAspect::NoOfBottles;
    j["ReposPlatformAspect.NewObstacles"] = ReposPlatformAspect::NewObstacles;
    j["ReposPlatformAspect.Bounce"] = ReposPlatformAspect::Bounce;
    j["ReposPlatformAspect.SlingInvertScale"] = ReposPlatformAspect::SlingInvertScale;
    j["ReposPlatformAspect.SlingShotFixedPosY"] = ReposPlatformAspect::SlingShotFixedPosY;
    j["ReposPlatformAspect.SlingPosYfixed"] = ReposPlatformAspect::SlingPosYfixed;
    j["ReposPlatformAspect.DestroyBall"] = ReposPlatformAspect::DestroyBall;
    j["BowControl.isAiming"] = BowControl::isAiming;
    j["BowControl.vel"] = vec(BowControl::vel);
    j["BowControl.angle"] = BowControl::angle;
    j["BowControl.bowPower"] = BowControl::bowPower;
    j["BowControl.clampMagn"] = BowControl::clampMagn;
    j["TrajectoryScript.magnitude"] = TrajectoryScript::magnitude;
    // The two platform classes hold separate statics, so enabling a vertical platform leaves the
    // horizontal one's flag alone. Each pair needs its own entries.
    j["platformScipt.movingPlatform"] = platformScipt::movingPlatform;
    j["platformScipt.NoOfBottles"] = platformScipt::NoOfBottles;
    j["platformSciptXaxis.movingPlatform"] = platformSciptXaxis::movingPlatform;
    j["platformSciptXaxis.NoOfBottles"] = platformSciptXaxis::NoOfBottles;
    j["PlayerControl.isAlive"] = PlayerControl::isAlive;
    // Reduced to whether the reference is set: true while it points at an object, false otherwise.
    // The two tutorial references near the end are treated alike.
    j["PlayerDragScript.player"] = bool(PlayerDragScript::player);
    j["_swipe.length"] = _swipe::length;
    j["TrajectoryScript.velocity"] = TrajectoryScript::velocity;
    j["TrajectoryScript.Clampedmagnitude"] = TrajectoryScript::Clampedmagnitude;
    j["Ads.IHaveWW"] = Ads::IHaveWW;
    j["AdManager.isVideoAvailable"] = AdManager::isVideoAvailable;
    j["AdManager.didFinishWatchingVideo"] = AdManager::didFinishWatchingVideo;
    j["LeaderBoard.Login"] = LeaderBoard::Login;
    // null means no path is set, which stays distinct from a path that is set but empty.
    j["LeaderBoard.iconPath"] = nullptr;
    if (LeaderBoard::iconPath) j["LeaderBoard.iconPath"] = *LeaderBoard::iconPath;
    j["TextManager.tmpJez"] = TextManager::tmpJez;
    // Three cases stay apart: null for no price list, [] for an empty one, and an array otherwise.
    j["Selling.Prices"] = nullptr;
    if (Selling::Prices) {
        nlohmann::json prices = nlohmann::json::array();
        // An unset price becomes null instead of being skipped, so positions still match the
        // source list: a list of three with the middle one unset gives three entries with null at
        // index 1. Both branches are wrapped in json because the conditional needs one common
        // type.
        for (const auto& p : *Selling::Prices) prices.push_back(p ? nlohmann::json(*p) : nlohmann::json(nullptr));
        j["Selling.Prices"] = prices;
    }
    j["Selling.WithID"] = nullptr;
    if (Selling::WithID) j["Selling.WithID"] = *Selling::WithID;
    j["GameUIControl.pause"] = GameUIControl::pause;
    j["GameUIControl.isContinue"] = GameUIControl::isContinue;
    j["GameUIControl.isTutorial"] = GameUIControl::isTutorial;
    j["GameUIControl.isMultiplayer"] = GameUIControl::isMultiplayer;
    j["GameUIControl.score"] = GameUIControl::score;
    j["GameUIControl.s_tutorialMenu"] = bool(GameUIControl::s_tutorialMenu);
    j["GameUIControl.s_tutorialDots"] = bool(GameUIControl::s_tutorialDots);
    return j;
}

}  // namespace game
