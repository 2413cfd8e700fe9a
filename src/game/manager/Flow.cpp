// The game manager's level flow: start-up, the frame, start, restart, home, themes.
//
// Sections: helpers · creation, start, frame · level flow · the names other code calls

#include "game/Manager.h"

#include <climits>
#include <set>

#include "audio/GameSound.h"
#include "audio/SoundsEff.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Host.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "game/BottleScript.h"
#include "game/manager/ManagerInternal.h"
#include "host/Ads.h"
#include "layout/ReposPlatformAspect.h"
#include "layout/SlingPlacement.h"
#include "shooting/BowControl.h"
#include "shooting/TrajectoryScript.h"
#include "text/TextManager.h"

// Logs each distinct name only once for the whole run: insert reports false for a name already in
// the static set. Callers that meet the same gap at every level start can therefore report it
// freely without flooding the log.
void logMissingReference(const char* what) {
    static std::set<std::string> logged;
    if (logged.insert(what).second) eng::log(std::string("Manager: scene reference missing: ") + what);
}

namespace {
void missing(const char* what) { logMissingReference(what); }
}  // namespace

// ---- helpers --------------------------------------------------------------------------------

void Manager::setActive(const eng::Ref<eng::GameObject>& o, bool on, const char* what) {
    // Scene references may be left unset: an empty one is reported under `what` and the caller
    // carries on, so a missing panel does not stop a level from starting or ending.
    if (!o) {
        missing(what);
        return;
    }
    o->setActive(on);
}

// An empty reference counts as inactive, so code that got true here may dereference it directly.
// The hierarchy is what counts: a panel switched on under an inactive parent also reads as closed.
bool Manager::isActive(const eng::Ref<eng::GameObject>& o) const {
    return o && o->activeInHierarchy();
}

void Manager::setRestartTitle(const std::string& text) {
    if (!RestartGO) {
        missing("RestartGO");
        return;
    }
    // The title is found by position, not by name: first child of RestartGO, then that object's
    // first child, which must carry the Label. Reordering those children in the scene ends in the
    // missing-reference log.
    eng::Transform* first = RestartGO->transform().child(0);
    eng::Transform* title = first ? first->child(0) : nullptr;
    eng::Label* label = title ? title->gameObject().getComponent<eng::Label>() : nullptr;
    if (!label) {
        missing("RestartGO title label");
        return;
    }
    label->text = text;
}

// Turns the saved number into a usable index. With 60 templates, 59 is kept while 60 and -1 give
// 0. The store itself is not corrected here, and with no templates the result is still 0, so
// InstPlatformDelayed checks the range again before indexing.
static int storedLevel(std::size_t templates) {
    int n = eng::settings().getInt("PlatformNo", 0);
    if (n < 0 || static_cast<std::size_t>(n) >= templates) {
        if (n != 0) eng::log("Manager: stored PlatformNo " + eng::formatInt(n) + " is not a level; using 0");
        return 0;
    }
    return n;
}

// ---- creation, start, frame ------------------------------------------------------------------

void Manager::awake() {
    // The first manager to wake claims `instance`. claimed_ remembers that, so the onDestroy of a
    // surplus manager cannot clear a reference it does not own.
    if (!instance) {
        instance = this;
        claimed_ = true;
    } else {
        eng::destroy(*this);
    }
    bannerCalled = false;
    if (PlayerName) PlayerName->text = TextManager::GetText("Log In");
    FirstRun = eng::settings().getInt("FirstRun", 0);
    AudSrc = GameSound::sourceOn(gameObject());
    PanelNo = eng::settings().getInt("PanelNo", 1);
    Rated = eng::settings().getInt("Rated", 0);
    setActive(PauseBtn, false, "PauseBtn");
    setActive(playScreen, true, "playScreen");
    setActive(RewardBtn, false, "RewardBtn");
    AdCounter = 0;
    PlatformNo = storedLevel(PlatformsGO.size());
    ShowBanner();
}

void Manager::start() { StartRoutine(StartSequence(), "StartSequence"); }

void Manager::onDestroy() {
    endPause();  // a scene that goes while paused must not leave game time stopped
    if (claimed_ && instance.get() == this) instance.reset();
}

eng::Routine Manager::StartSequence() {
    BottleScript::LevelCompleted = false;
    eng::Camera& cam = eng::mainCamera();
    // p has a negative x and a positive y, and must be known before the ball icons and the
    // slingshot are placed, as both are fractions of it. With p = (-9, 5), the slingshot below
    // goes to x = -6.3 and a random y between -2.5 and 0.
    p = cam.screenToWorldPoint({0, float(cam.pixelHeight()), 0});
    co_await eng::wait(0.25f);

    // Both counters start equal: TotalBalls is the shots left, TotalBallsCurrent the number of
    // icons DisplayBalls draws, so they must be set before that call.
    TotalBalls = TotalBallsCurrent = ReposPlatformAspect::NoOfBalls;
    DisplayBalls();
    eng::Transform* sling = SlingShot ? SlingShot->transform().child(0) : nullptr;
    if (sling) {
        // The sling's unflipped scale is captured once, before anything mirrors it. update() flips
        // relative to this value; reading the live scale later could pick up a negative x and
        // reverse the meaning of left and right.
        eng::Vec3 s = sling->localScale();
        startScale = {s.x, s.y};
    } else {
        missing("SlingShot sling graphic");
    }
    placeWalls(cam);
    // A height above 0 also tells keepLevelInView that the screen has been measured; until then it
    // leaves the camera alone.
    laidOutWidth_ = cam.pixelWidth();
    laidOutHeight_ = cam.pixelHeight();
    if (SlingShot) SlingShot->transform().setPosition({p.x * 0.7f, eng::rng().range(p.y * -0.5f, 0), 0});
    // The count saturates: a stored INT_MAX must not wrap to the most negative count and hide the
    // prompt for 2^31 starts.
    const int shownBefore = eng::settings().getInt("ShowRate", -2);
    // With the default of -2, the first start stores -1, the second 0 and the third 1, the first
    // value at which the rating prompt below may open.
    ShowRate = shownBefore < INT_MAX ? shownBefore + 1 : INT_MAX;
    eng::settings().setInt("ShowRate", ShowRate);
    co_await eng::wait(0.25f);

    // Rating goes through the host: without one the prompt would only record an answer.
    if (ShowRate >= 1 && Rated <= 0 && eng::host().hasHost()) setActive(RatePanel, true, "RatePanel");
    bool soundOff = eng::settings().getInt("SoundOn", 1) < 1;
    setActive(SoundOnBtn, !soundOff, "SoundOnBtn");
    setActive(SoundOffBtn, soundOff, "SoundOffBtn");
    PlayMusic(0);
}

// Measures only the left and top edges and mirrors them, which relies on a camera centred on the
// origin. With left = -9 and top = 5, the side walls go to x = -9.5 and 9.5, the bottom wall to y
// = -5.5 and the top wall to y = 26, far above the visible edge. A missing wall is logged and the
// others are still placed.
void Manager::placeWalls(const eng::Camera& cam) {
    float left = cam.screenToWorldPoint({0, 0, 0}).x;
    float top = cam.screenToWorldPoint({float(cam.pixelWidth()), float(cam.pixelHeight()), 0}).y;
    if (topWall) topWall->setPosition({0, top + 21, 0}); else missing("topWall");
    if (botWall) botWall->setPosition({0, -0.5f - top, 0}); else missing("botWall");
    if (leftWall) leftWall->setPosition({left - 0.5f, 0, 0}); else missing("leftWall");
    if (rightWall) rightWall->setPosition({0.5f - left, 0, 0}); else missing("rightWall");
}

void Manager::fitScreen() {
    eng::Camera& cam = eng::mainCamera();
    // The size is reset before anything is measured: keepLevelInView may have enlarged the view
    // for the previous level, and p and the walls would otherwise be taken from that larger view.
    cam.orthographicSize = kViewHalfHeight;
    p = cam.screenToWorldPoint({0, float(cam.pixelHeight()), 0});
    placeWalls(cam);
    laidOutWidth_ = cam.pixelWidth();
    laidOutHeight_ = cam.pixelHeight();
}

void Manager::keepLevelInView() {
    eng::Camera& cam = eng::mainCamera();
    if (laidOutHeight_ <= 0) return;  // before the start routine has measured the screen
    if (!Platform) {
        // Between levels the world simply follows the screen; the next start lays out anew.
        if (cam.pixelWidth() != laidOutWidth_ || cam.pixelHeight() != laidOutHeight_) {
            fitScreen();
            if (SlingShot) {
                eng::Vec3 at = SlingShot->transform().position();
                // Only x follows the new width; the height chosen earlier is kept.
                SlingShot->transform().setPosition({p.x * 0.7f, at.y, at.z});
            }
        }
        return;
    }
    // The level keeps the frame it was laid out in (walls, pieces, slingshot, ball row): a
    // narrower screen shows that frame's whole width, with more room above and below.
    const float laidOut = float(laidOutWidth_) / float(laidOutHeight_);
    // Example: a level laid out at 16:9 (1.778) and now shown at 4:3 (1.333) gives a factor of
    // 1.333, so the view grows taller by a third and its width stays the same. On a wider screen
    // the ratio drops below 1 and max holds the normal size.
    const float want = kViewHalfHeight * std::max(1.0f, laidOut / cam.aspect());
    if (cam.orthographicSize != want) cam.orthographicSize = want;
}

// True only when a level exists and none of these panels covers it. RestartGO is also the pause
// panel, so a paused level is not "playing" and a lost focus does not pause it a second time.
bool Manager::playing() const {
    return Platform && !isActive(playScreen) && !isActive(LevelsPanel) && !isActive(RestartGO) &&
           !isActive(NextPlatformsGO) && !isActive(SettingsPanel) && !isActive(InfoPanel) && !isActive(RatePanel);
}

// Does nothing unless this manager is paused, so every level change can call it first without
// overwriting a time scale set for another reason.
void Manager::endPause() {
    if (!paused_) return;
    paused_ = false;
    eng::Time::setTimeScale(1);
}

// Both calls find their objects by name ("Ball", "DecalEff"), so an object given another name
// survives the level change.
void Manager::clearLevelLeftovers() {
    DestroyBalls();
    DestroyEff();
}

void Manager::update() {
    keepLevelInView();
    DisplayGoal();
    // However the pause panel went (restart, levels, home, a host callback), time runs again.
    if (paused_ && !isActive(RestartGO)) endPause();
    // The player has left the game (another window, minimised, the app in the background).
    if (eng::input().focusLost() && playing()) PauseMenu();

    // While aiming, the sling faces the side given by the sign of the magnitude. The small band
    // around zero falls to the level's own default: at m = 0 a normal level keeps the plain scale
    // (0 <= -0.02 is false) and an inverted one is flipped (0 < 0.02 is true).
    if (BowControl::isAiming && SlingShot) {
        if (eng::Transform* sling = SlingShot->transform().child(0)) {
            float m = TrajectoryScript::magnitude;
            bool left = ReposPlatformAspect::invertPosPlatform ? m < 0.02f : m <= -0.02f;
            sling->setLocalScale({left ? -startScale.x : startScale.x, startScale.y, 0});
        }
    }

    if (!eng::input().getKeyDown(eng::Key::Back)) return;
    // The quit prompt takes the key alone. Without the return, the code below would go on to
    // handle the screen behind it and could ask to quit again.
    if (isActive(QuitPanel)) {
        StayInGame();
        return;
    }
    // What was open when the key was pressed (an answer may open or close other panels).
    const bool next = isActive(NextPlatformsGO), restart = isActive(RestartGO), levels = isActive(LevelsPanel);
    const bool settingsOpen = isActive(SettingsPanel), infoOpen = isActive(InfoPanel);
    bool closed = false;
    // RestartGO serves both as the pause panel and as the out-of-balls panel; paused_ tells them
    // apart. Paused, the key resumes the level; otherwise it leaves for the level list.
    if (next || (restart && !paused_)) {
        // A result panel (won, or out of balls): as its Levels button, never a dead level.
        if (restart) RestartGO->setActive(false);
        Levels();
        closed = true;
    } else if (restart) {
        ResumeGame();
        closed = true;
    } else if (levels) {
        Home();
        closed = true;
    }
    // Tested twice on purpose: open when the key was pressed, and still open after the answers
    // above. SettingsOnOff is a toggle, so calling it on a panel that was closed meanwhile would
    // open it again.
    if (settingsOpen && isActive(SettingsPanel)) {
        SettingsOnOff();
        closed = true;
    }
    if (infoOpen && isActive(InfoPanel)) {
        ShowInfo();
        closed = true;
    }
    if (isActive(RatePanel)) {
        RatePanel->setActive(false);
        RateLater();
        return;
    }
    // A press that closed something ends here. After Home(), for instance, playScreen is active
    // again and the same press would otherwise go on to the quit question.
    if (closed) return;
    if (!isActive(playScreen)) {
        PauseMenu();
    } else if (!eng::host().hasHost() && QuitPanel) {
        // On the desktop nobody else would ask: the game's own quit prompt.
        PlaySound(SoundsEff::ClickSound);
        QuitPanel->setActive(true);
    } else {
        // Reached when there is a host, or when there is none but QuitPanel is not set.
        eng::log("Banner Exit");
        PlaySound(SoundsEff::ClickSound);
        Ads::ShowExitPanel();
    }
}

// ---- level flow -------------------------------------------------------------------------------

void Manager::InstPlatform(int platNo) {
    // Only prepares the level; the instance is created 0.2 s later by InstPlatformDelayed, which
    // keeps any level that still exists, so the old one has to be gone by then. platNo is stored
    // unchecked, and its range is tested at creation.
    endPause();
    setActive(LevelsPanel, false, "LevelsPanel");
    PlatformNo = platNo;
    eng::settings().setInt("PlatformNo", platNo);
    PrepareTheme();
    Invoke("InstPlatformDelayed", 0.2f);
    if (isActive(NextPlatformsGO)) NextPlatformsGO->setActive(false);
    setActive(PauseBtn, true, "PauseBtn");
    PlaySound(SoundsEff::ClickSound);
    // Track 0 is the one StartSequence plays on the menu; levels draw from track 1 upwards.
    PlayMusic(eng::rng().rangeInt(1, int(BgMusics.size()) - 1, true));
}

void Manager::InstPlatformNext() {
    endPause();
    clearLevelLeftovers();
    setActive(LevelsPanel, false, "LevelsPanel");
    FirstRun = eng::settings().getInt("FirstRun", 0);
    int count = int(PlatformsGO.size());
    // Until FirstRun is set, levels come in order. With 60 templates, 58 leads to 59, and after 59
    // the result 60 exceeds 59, so level 0 follows and FirstRun becomes 1. From the next call on,
    // levels are drawn at random.
    if (FirstRun < 1) {
        PlatformNo = storedLevel(PlatformsGO.size()) + 1;
        if (PlatformNo > count - 1) {
            PlatformNo = 0;
            eng::settings().setInt("FirstRun", 1);
            Ads::FlurryCall("Finished All Levels");
        }
    } else {
        PlatformNo = eng::rng().rangeInt(5, count - 2, true);
    }
    eng::settings().setInt("PlatformNo", PlatformNo);
    eng::settings().flush();
    // Read back through storedLevel so that a number which is not a template index becomes 0
    // before the theme is chosen from it.
    PlatformNo = storedLevel(PlatformsGO.size());
    PrepareTheme();
    Invoke("InstPlatformDelayed", 0.2f);
    if (isActive(NextPlatformsGO)) NextPlatformsGO->setActive(false);
    PlaySound(SoundsEff::ClickSound);
    PlayMusic(eng::rng().rangeInt(1, int(BgMusics.size()) - 1, true));
}

void Manager::InstPlatformDelayed() {
    AdCounter += 1;
    // Counts every level start, restarts included, so the interstitial comes on the 7th, 14th and
    // so on since awake() zeroed the counter.
    if (AdCounter >= 7) {
        AdCounter = 0;
        Ads::ShowInterstitial();
    }
    Ads::HideBanner();
    bannerCalled = false;
    SetBGandStand();
    DestroyStarsImgs();
    BottleScript::LevelCompleted = false;
    // If two delayed starts overlap, the second finds the level made by the first and does not
    // build another.
    if (!Platform) {
        // Every level is laid out for the screen it starts on.
        fitScreen();
        if (PlatformNo < 0 || static_cast<std::size_t>(PlatformNo) >= PlatformsGO.size() ||
            !PlatformsGO[std::size_t(PlatformNo)]) {
            eng::log("Manager: no level template for level " + eng::formatInt(PlatformNo));
        } else {
            // The order matters: fitScreen has refreshed p, and the level must exist before
            // slingPosition is given the ReposPlatformAspect found in the scene.
            Platform = &eng::instantiate(PlatformsGO[std::size_t(PlatformNo)], {0, 1, 0},
                                         transform().rotationZ());
            if (SlingShot)
                SlingShot->transform().setPosition(layout::slingPosition(eng::findFirst<ReposPlatformAspect>(), p));
            else
                missing("SlingShot");
            // startScale is passed as the unflipped reference, because the last aim may have left
            // the graphic flipped.
            eng::Transform* sling = SlingShot ? SlingShot->transform().child(0) : nullptr;
            layout::mirrorForLevel(sling, startScale, Platform->transform(), transform().localScale());
        }
    }
    Ads::FlurryCall2("PlatformNo: ", eng::formatInt(PlatformNo));
}

void Manager::RestartAll() {
    endPause();
    BottleScript::LevelCompleted = false;
    // The old level is removed before the new one is requested, as InstPlatformDelayed builds only
    // when Platform is empty; the 0.1 s delay lies between the two.
    DestroyPlatformDelayed();
    ReposPlatformAspect::NoOfBottles = 0;
    clearLevelLeftovers();
    setActive(NextPlatformsGO, false, "NextPlatformsGO");
    setActive(RestartGO, false, "RestartGO");
    Invoke("InstPlatformDelayed", 0.1f);
    PlaySound(SoundsEff::ClickSound);
    Ads::FlurryCall2("Restart Level : ", eng::formatInt(PlatformNo));
}

void Manager::Home() {
    endPause();
    clearLevelLeftovers();
    DestroyBallsImgs();
    // Remembered before the removal below, so that DestroyPlatform can later name this exact
    // instance. PlatformNo is left as it is, so the same level stays selected.
    homeLevel_ = Platform;
    DestroyPlatformDelayed();
    setActive(LevelsPanel, false, "LevelsPanel");
    setActive(playScreen, true, "playScreen");
    PlaySound(SoundsEff::ClickSound);
    Invoke("DestroyPlatform", 0.5f);
}

void Manager::DestroyPlatform() {
    // Only the instance that was current when Home ran: a level started within the half second
    // must survive this second removal.
    if (homeLevel_) eng::destroy(*homeLevel_);
    homeLevel_.reset();
}

// Despite its name it requests the removal at once; it waits for nothing.
void Manager::DestroyPlatformDelayed() {
    if (Platform) eng::destroy(*Platform);
}

// Gives at most two names, the background and the stand. An index outside a list or an empty entry
// is skipped. PrepareTheme and SetBGandStand both use it, so what is requested and what is
// released match.
std::vector<std::string> Manager::ThemeSprites(int theme) const {
    std::vector<std::string> names;
    for (const auto* list : {&BGs, &Stands})
        if (theme >= 0 && std::size_t(theme) < list->size() && (*list)[std::size_t(theme)])
            names.push_back((*list)[std::size_t(theme)]->name);
    return names;
}

void Manager::PrepareTheme() {
    // Drawn (or read from the art cache) in the background during the delay before the level
    // shows, so the level's first frame does not wait for its theme's pictures.
    eng::wantSprites(ThemeSprites(ThemeOf(PlatformNo)));
}

// Levels 0-14 give theme 0, 15-29 give 1, 30-44 give 2 and everything from 45 gives 3. The result
// stays within 0 to 3, which the four-entry standPos table relies on.
int Manager::ThemeOf(int n) {
    if (n <= 14) return 0;
    if (n <= 29) return 1;
    if (n <= 44) return 2;
    return 3;
}

void Manager::SetBGandStand() {
    for (auto& g : GlowRays)
        if (g) g->setActive(false);
    static const eng::Vec3 standPos[4] = {{0, 0.41f, 0}, {-0.023f, 0.333f, 0}, {-0.01f, 0.418f, 0}, {0, 0.322f, 0}};
    int theme = ThemeOf(PlatformNo);
    auto setSprite = [](const eng::Ref<eng::GameObject>& o, const std::vector<const eng::Sprite*>& list, int i,
                        const char* what) {
        eng::SpriteRenderer* r = o ? o->getComponent<eng::SpriteRenderer>() : nullptr;
        // With no renderer, or a list too short for the theme, the previous picture stays in place
        // and the gap is logged.
        if (!r || i >= int(list.size())) {
            missing(what);
            return;
        }
        r->sprite = list[std::size_t(i)];
    };
    setSprite(BG, BGs, theme, "BG / BGs");
    setSprite(Stand, Stands, theme, "Stand / Stands");
    if (Stand) Stand->transform().setLocalPosition(standPos[theme]);
    auto glow = [&](std::size_t i) {
        if (i < GlowRays.size() && GlowRays[i]) GlowRays[i]->setActive(true);
        else missing("GlowRays");
    };
    // Theme 3 lights no rays; all of them were switched off above.
    if (theme == 0) glow(0);
    if (theme == 1) { glow(1); glow(2); }
    if (theme == 2) glow(3);
    // One theme is shown at a time: the pictures of the others (but the first, which the menus
    // show and which is always there) are let go until a level of theirs starts.
    for (int t = 1; t < int(BGs.size()); ++t)
        if (t != theme) eng::releaseSprites(ThemeSprites(t));
}

// ---- the names other code calls -------------------------------------------------------------

std::span<const eng::Method> Manager::methods() const {
    // Maps names to methods for calls made by string. The names passed to Invoke, such as
    // "InstPlatformDelayed", "DestroyPlatform" and "DestroyEff", must match these entries exactly,
    // so rename both together. The table is static because the returned span only refers to it.
    static const eng::Method table[] = {
        eng::method("InstPlatformNext", &Manager::InstPlatformNext),
        eng::method("InstPlatformDelayed", &Manager::InstPlatformDelayed),
        eng::method("RestartAll", &Manager::RestartAll),
        eng::method("Home", &Manager::Home),
        eng::method("DestroyPlatform", &Manager::DestroyPlatform),
        eng::method("DestroyPlatformDelayed", &Manager::DestroyPlatformDelayed),
        eng::method("DestroyEff", &Manager::DestroyEff),
        eng::method("ShowBanner", &Manager::ShowBanner),
        eng::method("HideBanner", &Manager::HideBanner),
        eng::method("ShowInterstitial", &Manager::ShowInterstitial),
        eng::method("DisplayBalls", &Manager::DisplayBalls),
        eng::method("DestroyBallsImgs", &Manager::DestroyBallsImgs),
        eng::method("DestroyBalls", &Manager::DestroyBalls),
        eng::method("ShowVideoRew", &Manager::ShowVideoRew),
        eng::method("AddExtraBall", &Manager::AddExtraBall),
        eng::method("DestroyStarsImgs", &Manager::DestroyStarsImgs),
        eng::method("Levels", &Manager::Levels),
        eng::method("DisplayLevels", &Manager::DisplayLevels),
        eng::method("NextPanel", &Manager::NextPanel),
        eng::method("PrevPanel", &Manager::PrevPanel),
        eng::method("DestroyLevelsImgs", &Manager::DestroyLevelsImgs),
        eng::method("PauseMenu", &Manager::PauseMenu),
        eng::method("ResumeGame", &Manager::ResumeGame),
        eng::method("SettingsOnOff", &Manager::SettingsOnOff),
        eng::method("ShowInfo", &Manager::ShowInfo),
        eng::method("ToggleSound", &Manager::ToggleSound),
        eng::method("Rate", &Manager::Rate),
        eng::method("RateNo", &Manager::RateNo),
        eng::method("RateLater", &Manager::RateLater),
        eng::method("OpenUrl", &Manager::OpenUrl),
        eng::method("Share", &Manager::Share),
        eng::method("LogIn", &Manager::LogIn),
        eng::method("LogOut", &Manager::LogOut),
        eng::method("LevelSounds", &Manager::LevelSounds),
        eng::routine("EXballEff", &Manager::EXballEff),
        eng::routine("LvlSounds", &Manager::LvlSounds),
    };
    return table;
}
