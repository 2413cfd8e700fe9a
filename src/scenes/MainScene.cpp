// The main scene, composed: the world, the canvas and its panels, then the game manager wired
// to what they made. The builders live in MainWorld.cpp, MainHud.cpp and MainPanels.cpp.

#include "scenes/MainScene.h"

#include <memory>
#include <utility>

#include "art/Art.h"
#include "audio/SoundBank.h"
#include "audio/SoundsEff.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "layout/Levels.h"
#include "scenes/MainSceneParts.h"
#include "ui/DebugOverlayKey.h"
#include "ui/ExampleClass.h"

namespace game {
namespace {

using namespace mainscene;

/// The manager's world references: slingshot, levels, themes, walls, ball icons, decals, stars.
void wireWorld(Manager& m, const World& w, std::vector<eng::Template> levels) {
    m.SlingShot = w.sling;
    m.PlatformsGO = std::move(levels);
    m.BG = w.bg;
    m.Stand = w.stand;
    for (int t = 0; t < 4; ++t) {
        m.BGs.push_back(eng::findSprite(backgroundSprite(t)));
        m.Stands.push_back(eng::findSprite(postSprite(t)));
        m.GlowRays.push_back(w.glow[std::size_t(t)]);
    }
    m.topWall = &w.top->transform();
    m.botWall = &w.bottom->transform();
    m.leftWall = &w.left->transform();
    m.rightWall = &w.right->transform();
    m.BallsToDisplay = ballIcon;
    m.BallsTrans = &w.ballsTrans->transform();
    m.DecalEff = decalTemplates();
    m.BallPhysicsMat = std::make_shared<eng::PhysicsMaterial>();
    m.BallPhysicsMat->friction = 0.4f;
    m.BallPhysicsMat->bounciness = 0.45f;
    m.StarsTrans = &w.starsTrans->transform();
    m.ExtraBall = extraBall;
    m.PlusOne = w.plusOne;
}

/// The manager's menu references: start screen, panels, pause button, leaderboard controls.
void wireMenus(Manager& m, const Hud& hud, const Panels& p) {
    m.NextPlatformsGO = p.nextPanel;
    m.RestartGO = p.restartPanel;
    m.RewardBtn = p.rewardBtn;
    m.LevelsToDisplay = levelButton;
    m.LevelsTrans = &p.levelsTrans->transform();
    m.LevelsPanel = p.levelsPanel;
    for (auto* s : p.starsLevel) m.StarsLevel.push_back(s);
    m.levelNo = p.levelNo;
    m.playScreen = hud.playScreen;
    m.SettingsPanel = p.settingsPanel;
    m.SoundOnBtn = p.soundOn;
    m.SoundOffBtn = p.soundOff;
    m.RatePanel = p.ratePanel;
    m.InfoPanel = p.infoPanel;
    m.QuitPanel = p.quitPanel;
    m.PauseBtn = hud.pauseBtn;
    m.ResumeBtn = p.resumeBtn;
    m.LevelGoal = hud.levelGoal;
    m.GoalLevelText = hud.goalLevel;
    m.GoalCountText = hud.goalCount;
    m.LevelStar = eng::findSprite("star_small");
    m.LevelStarEmpty = eng::findSprite("star_small_empty");
    if (eng::GameObject* logIn = eng::find("LogInBtn")) m.ButtonsLeader.push_back(logIn);
    for (eng::GameObject* o : eng::findAllByName("LogOutBtn", true)) m.ButtonsLeader.push_back(o);
    m.SpriteDefLeader = eng::findSprite("icon_leaderboard");
    m.PlayerName = hud.playerName;
    m.ImageForLeaderboard = hud.leaderImage;
}

/// The manager's sound: the music player, the effect slots and tracks of the sound bank, and
/// the pauses of the victory sequence.
void wireSound(Manager& m, eng::AudioSource& music) {
    m.BGMusicSrc = &music;
    for (int i = 0; i < SoundsEff::Count; ++i) m.Sounds.push_back(soundSlot(i));
    for (int i = 0; i < musicTrackCount(); ++i) m.BgMusics.push_back(musicTrack(i));
    m.wait1 = 0.4f;
    m.wait2 = 0.5f;
    m.wait3 = 0.35f;
}

}  // namespace

void buildMainScene(std::vector<eng::Template> levels) {
    startSoundBank();  // the loading screen has started it already, unless the game began here
    eng::mainCamera().orthographicSize = 5;
    if (levels.empty()) levels = levelTemplates();

    const World world = buildWorld();
    const Hud hud = buildHud();
    Panels panels;
    buildLevelSelect(*hud.canvas, panels);
    buildNextLevelPanel(*hud.canvas, panels);
    buildRestartPanel(*hud.canvas, panels);
    buildSettingsPanel(*hud.canvas, panels);
    buildInfoPanel(*hud.canvas, panels);
    buildRatePanel(*hud.canvas, panels);
    buildQuitPanel(*hud.canvas, panels);

    // The manager is wired while inactive: it wakes with every reference set.
    eng::GameObject& managerObj = eng::createObject("Manager");
    managerObj.setActive(false);
    eng::GameObject& music = eng::createObject("BGMusic");
    managerObj.addComponent<eng::AudioSource>();
    auto& musicSrc = music.addComponent<eng::AudioSource>();
    musicSrc.loop = true;
    Manager& m = managerObj.addComponent<Manager>();
    wireWorld(m, world, std::move(levels));
    wireMenus(m, hud, panels);
    wireSound(m, musicSrc);
    managerObj.setActive(true);

    // The debug overlay, shown by F3.
    eng::GameObject& overlay = eng::createObject("DebugOverlay");
    overlay.setActive(false);
    overlay.addComponent<ExampleClass>();
    eng::createObject("DebugOverlayKey").addComponent<DebugOverlayKey>().overlay = &overlay;
}

void registerMainScene() {
    eng::registerScene("MainScene", [] { buildMainScene(); });
}

}  // namespace game
