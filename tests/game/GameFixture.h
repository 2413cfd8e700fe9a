/*
 * Builds a complete small game scene for each test and drives it frame by frame without a real
 * host or authored levels. The fixture's boot replaces the engine, clears the game's static state,
 * loads saved values and builds the scene, activating the manager last. Levels come from one
 * shared template that copies the pending level settings when it is called, so a test must change
 * those settings before it starts a level. The level's layout then publishes them into the statics
 * that the game code and the tests both read. Those statics outlive an engine, which is why they
 * are reset both before a scene is built and after it is torn down.
 */
#pragma once
// The least main scene the game flow needs: a manager wired to small panels, 60 cheap level
// templates whose layout publishes chosen settings, a slingshot, walls and ball icons, and a
// host that records every call.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Host.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/SettingsStore.h"
#include "engine/Sprite.h"
#include "engine/UI.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "host/Ads.h"
#include "layout/ReposPlatformAspect.h"
#include "shooting/BowControl.h"
#include "shooting/TrajectoryScript.h"

namespace gametest {

/// A host that accepts every call and remembers it.
class RecordingHost : public eng::HostTransport {
public:
    // Leaves the reply string untouched and stores nothing itself; the record that hostCalls reads
    // is kept by the engine's host object.
    bool call(const std::string&, const std::optional<std::string>&, std::string&) override { return true; }
};

/// What a test level publishes when it is created (stands in for the layout behaviour).
struct LevelSettings {
    int balls = 5;
    // How many bottles must fall, not how many are built: buildTestLevel makes two in any case, so
    // a test can set 1 and still have a bottle over.
    int bottles = 2;
    int platforms = 2;
    bool inverted = false;
};

// A static inside an inline function is one object for the whole program, so a test and the
// template see the same settings. resetStatics puts the defaults back.
inline LevelSettings& nextLevelSettings() {
    static LevelSettings s;
    return s;
}

/// Publishes the level's settings on enabling, as a layout does.
class TestLayout : public eng::Behaviour {
public:
    LevelSettings settings;
    // The ball counters are set before DisplayBalls because the icon row is made from
    // TotalBallsCurrent. The fallen count restarts here, so each level begins at zero. Without a
    // manager instance only the statics are written.
    void onEnable() override {
        ReposPlatformAspect::invertPosPlatform = settings.inverted;
        ReposPlatformAspect::NoOfBalls = settings.balls;
        ReposPlatformAspect::NoOfBottles = settings.bottles;
        ReposPlatformAspect::NoOfPlatformsStatic = settings.platforms;
        Manager::TotalBalls = Manager::TotalBallsCurrent = settings.balls;
        if (Manager::instance) Manager::instance->DisplayBalls();
        BottleScript::bottlesFall = 0;
    }
};

// Covers the static members that one test could leave behind for the next. A test that changes a
// static not listed here has to restore it itself.
inline void resetStatics() {
    Manager::instance.reset();
    Manager::p = {};
    Manager::TotalBalls = Manager::TotalBallsCurrent = Manager::PlatformNo = 0;
    BottleScript::LevelCompleted = false;
    BottleScript::bottlesFall = 0;
    BottleScript::StarsToDisplay = 0;
    ReposPlatformAspect::invertPosPlatform = false;
    ReposPlatformAspect::NoOfPlatformsStatic = ReposPlatformAspect::NoOfBalls = ReposPlatformAspect::NoOfBottles = 0;
    ReposPlatformAspect::Bounce = ReposPlatformAspect::SlingInvertScale = false;
    ReposPlatformAspect::SlingShotFixedPosY = ReposPlatformAspect::DestroyBall = false;
    BowControl::isAiming = false;
    TrajectoryScript::magnitude = 0;
    Ads::IHaveWW = false;
    nextLevelSettings() = {};
}

/// A level: a root with the test layout and two bottles.
inline eng::GameObject& buildTestLevel() {
    eng::GameObject& root = eng::createObject("TestLevel");
    // Inactive while it is put together, so the layout's onEnable waits until the settings are
    // copied and the bottles are attached.
    root.setActive(false);
    // A copy is taken, so changing nextLevelSettings afterwards affects the next level built and
    // not this one.
    root.addComponent<TestLayout>().settings = nextLevelSettings();
    for (int i = 0; i < 2; ++i) {
        eng::GameObject& b = eng::createObject("Bottle", &root.transform());
        b.setTag("bottle");
        b.transform().setLocalPosition({float(i), 0, 0});
        b.addComponent<BottleScript>();
    }
    return root;
}

// Serves as the template of both the icons in the row and the extra ball that flies in. It is
// handed over inactive.
inline eng::GameObject& buildIcon() {
    eng::GameObject& o = eng::createObject("BallIcon");
    o.setActive(false);
    return o;
}

// The root holds an Unlocked and a Locked branch, neither of them hidden here. The stars, number
// and marker hang below Unlocked, with the stars and the marker switched off until something turns
// them on.
inline eng::GameObject& buildLevelButton() {
    eng::GameObject& root = eng::createObject("LevelButton");
    root.setActive(false);
    root.addComponent<eng::UIRect>();
    eng::GameObject& open = eng::createObject("Unlocked", &root.transform());
    open.addComponent<eng::UIRect>();
    open.addComponent<eng::UIImage>();
    open.addComponent<eng::Button>();
    for (int s = 0; s < 3; ++s) eng::createObject("Star" + std::to_string(s), &open.transform()).setActive(false);
    eng::createObject("Number", &open.transform()).addComponent<eng::Label>();
    eng::createObject("Marker", &open.transform()).setActive(false);
    eng::createObject("Locked", &root.transform());
    return root;
}

// The raw pointers refer to objects in the engine's scene and own nothing. They go stale when the
// engine is reset, and build fills them again on each boot.
class GameFixture : public ::testing::Test {
protected:
    std::unique_ptr<eng::Engine> engine;
    Manager* m = nullptr;
    eng::GameObject *managerObj = nullptr, *sling = nullptr, *slingGraphic = nullptr;
    eng::GameObject *next = nullptr, *restart = nullptr, *title = nullptr, *reward = nullptr;
    eng::GameObject *levels = nullptr, *levelsTrans = nullptr, *play = nullptr, *settingsPanel = nullptr;
    eng::GameObject *soundOn = nullptr, *soundOff = nullptr, *rate = nullptr, *info = nullptr, *pause = nullptr;
    eng::GameObject *plusOne = nullptr, *bg = nullptr, *stand = nullptr, *ballsTrans = nullptr, *starsTrans = nullptr;
    std::vector<eng::GameObject*> glow, stars;
    std::vector<eng::GameObject*> walls;
    eng::Label* levelNoLabel = nullptr;
    std::size_t logCursor = 0;

    // Every test starts from an empty store; one that needs saved values or another seed calls
    // boot again itself.
    void SetUp() override { boot(); }

    /// A fresh engine and scene; `store` carries saved values over from an earlier run.
    void boot(const std::map<std::string, int>& store = {}, std::uint32_t seed = 7) {
        m = nullptr;
        // The old engine goes before the statics are reset, so nothing its teardown writes can
        // reach the new run. It also keeps the assignment below from constructing a second engine
        // while the first still exists.
        engine.reset();
        resetStatics();
        eng::setLogEcho(false);
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{1920, 1080, seed});
        engine->host().setTransport(std::make_unique<RecordingHost>());
        // Saved values go in before build, because build ends by activating the manager, which
        // must find them already there.
        for (auto& [k, v] : store) eng::settings().setInt(k, v);
        // The result is dropped on purpose: lines logged before this scene should not turn up in
        // newLog.
        eng::logSince(logCursor);
        build();
    }

    eng::GameObject& panel(const std::string& name, bool active) {
        eng::GameObject& o = eng::createObject(name);
        o.setActive(active);
        return o;
    }

    void build() {
        // The flag lasts for the whole process while build runs once per boot, so the sprites are
        // registered a single time and looked up by name afterwards.
        static bool registered = false;
        if (!registered) {
            for (int i = 0; i < 4; ++i) {
                eng::registerSprite("TestBG" + std::to_string(i), 4, 4, 100, {0.5f, 0.5f}, [](eng::Image&) {});
                eng::registerSprite("TestStand" + std::to_string(i), 4, 4, 100, {0.5f, 0.5f}, [](eng::Image&) {});
            }
            registered = true;
        }
        sling = &eng::createObject("SlingShot");
        slingGraphic = &eng::createObject("Sling", &sling->transform());
        slingGraphic->transform().setLocalScale({0.8f, 0.9f, 1});
        next = &panel("NextPlatformsGO", false);
        restart = &panel("RestartGO", false);
        eng::GameObject& frame = eng::createObject("Frame", &restart->transform());
        title = &eng::createObject("Title", &frame.transform());
        title->addComponent<eng::Label>();
        reward = &eng::createObject("RewardBtn", &restart->transform());
        levels = &panel("LevelsPanel", false);
        levelsTrans = &eng::createObject("LevelsTrans", &levels->transform());
        play = &panel("playScreen", true);
        settingsPanel = &panel("SettingsPanel", false);
        soundOn = &panel("SoundOnBtn", true);
        soundOff = &panel("SoundOffBtn", true);
        rate = &panel("RatePanel", false);
        info = &panel("InfoPanel", false);
        pause = &panel("PauseBtn", true);
        plusOne = &panel("PlusOne", false);
        bg = &eng::createObject("BG");
        bg->addComponent<eng::SpriteRenderer>();
        stand = &eng::createObject("Stand");
        stand->addComponent<eng::SpriteRenderer>();
        ballsTrans = &eng::createObject("BallsTrans");
        starsTrans = &eng::createObject("StarsTrans");
        // The fixture may be booted more than once in a test, and without clearing, the list would
        // keep pointers into the destroyed scene ahead of the new ones.
        glow.clear();
        for (int i = 0; i < 4; ++i) glow.push_back(&eng::createObject("GlowRays" + std::to_string(i)));
        stars.clear();
        for (int i = 0; i < 3; ++i) stars.push_back(&panel("Star" + std::to_string(i), false));
        eng::GameObject& lvl = eng::createObject("levelNo");
        levelNoLabel = &lvl.addComponent<eng::Label>();
        walls.clear();
        // The order matters: the manager's wall fields are filled below by index, 0 for top, 1 for
        // bottom, 2 for left and 3 for right.
        for (const char* w : {"topWall", "botWall", "leftWall", "rightWall"}) walls.push_back(&eng::createObject(w));

        managerObj = &eng::createObject("Manager");
        // Kept inactive while its fields are wired, so that it does not start with null panels and
        // empty lists.
        managerObj->setActive(false);
        m = &managerObj->addComponent<Manager>();
        m->SlingShot = sling;
        // All 60 slots share one template. What differs between levels is whatever
        // nextLevelSettings holds at the moment of the call.
        m->PlatformsGO.assign(60, []() -> eng::GameObject& { return buildTestLevel(); });
        m->BG = bg;
        m->Stand = stand;
        for (int i = 0; i < 4; ++i) {
            m->BGs.push_back(eng::findSprite("TestBG" + std::to_string(i)));
            m->Stands.push_back(eng::findSprite("TestStand" + std::to_string(i)));
            m->GlowRays.push_back(glow[std::size_t(i)]);
        }
        m->topWall = &walls[0]->transform();
        m->botWall = &walls[1]->transform();
        m->leftWall = &walls[2]->transform();
        m->rightWall = &walls[3]->transform();
        m->NextPlatformsGO = next;
        m->RestartGO = restart;
        m->RewardBtn = reward;
        m->BallsToDisplay = []() -> eng::GameObject& { return buildIcon(); };
        m->BallsTrans = &ballsTrans->transform();
        m->StarsTrans = &starsTrans->transform();
        m->LevelsToDisplay = []() -> eng::GameObject& { return buildLevelButton(); };
        m->LevelsTrans = &levelsTrans->transform();
        m->LevelsPanel = levels;
        for (auto* s : stars) m->StarsLevel.push_back(s);
        m->levelNo = levelNoLabel;
        m->playScreen = play;
        m->SettingsPanel = settingsPanel;
        m->SoundOnBtn = soundOn;
        m->SoundOffBtn = soundOff;
        m->RatePanel = rate;
        m->InfoPanel = info;
        m->PauseBtn = pause;
        m->ExtraBall = []() -> eng::GameObject& { return buildIcon(); };
        m->PlusOne = plusOne;
        m->wait1 = 0.5f;
        m->wait2 = 0.4f;
        m->wait3 = 0.3f;
        // Must stay the last step, since from here on the manager may use any of the fields set
        // above.
        managerObj->setActive(true);
    }

    void TearDown() override {
        m = nullptr;
        engine.reset();
        resetStatics();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->tick(1.0f / 60);
    }
    /// Runs frames for about `seconds` of game time.
    void run(float seconds) { frames(int(seconds * 60.0f + 0.5f)); }

    // The key goes down before the tick so that this one frame sees it. No release is sent.
    void pressBack() {
        engine->input().keyDown(eng::Key::Back);
        frames(1);
    }

    /// Host calls named `method`, with their texts.
    std::vector<std::string> hostCalls(const std::string& method) const {
        std::vector<std::string> out;
        // A call without an argument is listed as an empty text, so the size still equals the
        // number of calls, and the last entry is the latest call.
        for (auto& c : engine->host().calls())
            if (c.method == method) out.push_back(c.arg.value_or(""));
        return out;
    }

    std::vector<std::string> newLog() { return eng::logSince(logCursor); }

    // Compares whole lines; a line that merely contains the text does not count.
    static bool contains(const std::vector<std::string>& lines, const std::string& s) {
        return std::find(lines.begin(), lines.end(), s) != lines.end();
    }

    // The default of -999 makes a missing key stand out from a stored 0, which is a real value for
    // stars.
    int store(const std::string& key, int def = -999) const { return eng::settings().getInt(key, def); }

    /// Starts level `n` and lets the delayed creation run.
    void startLevel(int n) {
        // InstPlatform creates the level after a delay, so the level and its bottles are there
        // only once these 15 frames have run.
        m->InstPlatform(n);
        run(0.25f);
    }

    std::vector<eng::GameObject*> named(const std::string& name) const {
        std::vector<eng::GameObject*> out;
        // Objects already marked for destruction are left out, so a test need not wait for the end
        // of the frame before it counts.
        for (auto* o : eng::allObjects(true))
            if (o->name() == name && !o->destroyRequested()) out.push_back(o);
        return out;
    }
};

}  // namespace gametest
