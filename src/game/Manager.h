#pragma once
// The game manager: one behaviour of the main scene, reachable as Manager::instance. It owns the
// level flow (start, next, restart, home, back key, the pause that stops game time), the level
// select, the menus, the ball icons and the extra ball, the stars of the next-level panel, the
// goal display, the background themes, the walls and the screen frame each level is laid out
// in, the sling facing, and plays every sound and music track of the game.
//
// Public fields are scene references set by the scene builder; a missing reference is logged
// once and the step that needs it is skipped. The methods listed in methods() are addresses:
// delayed calls, routines and scene controls reach them by name.
//
// The methods are defined in game/manager/, one file per section below: Flow.cpp (engine hooks,
// level flow), Ammunition.cpp, Stars.cpp, Goal.cpp, LevelSelect.cpp, Menus.cpp, Sound.cpp,
// Decals.cpp.
// Code below the game reaches the manager through game/ManagerLink.h only.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"

namespace eng {
class AudioClip;
class Camera;
class AudioSource;
class Label;
class UIImage;
struct PhysicsMaterial;
}  // namespace eng

class Manager : public eng::Behaviour {
public:
    // ---- Scene references and settings, in declaration order ---------------------------------
    /// The slingshot; its first child is the sling graphic.
    eng::Ref<eng::GameObject> SlingShot;
    /// Level templates, indexed by level number.
    std::vector<eng::Template> PlatformsGO;
    /// The background (carries a SpriteRenderer).
    eng::Ref<eng::GameObject> BG;
    /// The four background themes.
    std::vector<const eng::Sprite*> BGs;
    /// The stand graphic (carries a SpriteRenderer).
    eng::Ref<eng::GameObject> Stand;
    /// The four stand themes.
    std::vector<const eng::Sprite*> Stands;
    /// The four walls around the play area.
    eng::Ref<eng::Transform> topWall, botWall, leftWall, rightWall;
    /// The next-level panel.
    eng::Ref<eng::GameObject> NextPlatformsGO;
    /// The restart panel, titled "FAILED" or "PAUSE" (title: label on its first child's first child).
    eng::Ref<eng::GameObject> RestartGO;
    /// The reward button on the restart panel.
    eng::Ref<eng::GameObject> RewardBtn;
    /// One ball icon.
    eng::Template BallsToDisplay;
    /// Container of the ball icons.
    eng::Ref<eng::Transform> BallsTrans;
    /// Decal templates, indexed by DecalsssssEff.
    std::vector<eng::Template> DecalEff;
    /// Glow-ray decorations of the background themes (4).
    std::vector<eng::Ref<eng::GameObject>> GlowRays;
    /// Physics material given to every ball.
    std::shared_ptr<eng::PhysicsMaterial> BallPhysicsMat;
    /// Container of the star effects, emptied at every level start.
    eng::Ref<eng::Transform> StarsTrans;
    /// One level button (child 0 unlocked look with stars 0..2, label 3, marker 4; child 1 locked).
    eng::Template LevelsToDisplay;
    /// Container of the level buttons.
    eng::Ref<eng::Transform> LevelsTrans;
    /// The level-select panel.
    eng::Ref<eng::GameObject> LevelsPanel;
    /// Star images of the next-level panel (at least 3).
    std::vector<eng::Ref<eng::GameObject>> StarsLevel;
    /// Level number label of the next-level panel.
    eng::Ref<eng::Label> levelNo;
    /// The start screen.
    eng::Ref<eng::GameObject> playScreen;
    /// Menus.
    eng::Ref<eng::GameObject> SettingsPanel, SoundOnBtn, SoundOffBtn, RatePanel, InfoPanel;
    /// The pause button.
    eng::Ref<eng::GameObject> PauseBtn;
    /// The desktop's quit prompt (quit / stay), opened by the back key on the start screen when
    /// the game runs without a host; with a host, the host's exit prompt is asked for instead.
    eng::Ref<eng::GameObject> QuitPanel;
    /// The goal display at the top of the screen while a level is played (its rect is the HUD's
    /// room for it), with the level's number and its bottles knocked out of those needed.
    eng::Ref<eng::GameObject> LevelGoal;
    eng::Ref<eng::Label> GoalLevelText, GoalCountText;
    /// The pause panel's resume button (shown on the restart panel only while paused).
    eng::Ref<eng::GameObject> ResumeBtn;
    /// A level button's earned star and the empty slot shown for the stars a won level lacks.
    const eng::Sprite* LevelStar = nullptr;
    const eng::Sprite* LevelStarEmpty = nullptr;
    /// The flying extra ball.
    eng::Template ExtraBall;
    /// The plus-one badge.
    eng::Ref<eng::GameObject> PlusOne;
    /// Effect table, indexed by SoundsEff (16 entries).
    std::vector<const eng::AudioClip*> Sounds;
    /// The music player.
    eng::Ref<eng::AudioSource> BGMusicSrc;
    /// Music tracks: 0 the menu track, 1 and up the level tracks.
    std::vector<const eng::AudioClip*> BgMusics;
    /// Pauses of the victory sequence, seconds.
    float wait1 = 0, wait2 = 0, wait3 = 0;
    /// Leaderboard controls: login / logged-in button groups, default picture, picture, name.
    std::vector<eng::Ref<eng::GameObject>> ButtonsLeader;
    const eng::Sprite* SpriteDefLeader = nullptr;
    eng::Ref<eng::UIImage> ImageForLeaderboard;
    eng::Ref<eng::Label> PlayerName;

    // ---- State (written only by the manager; public for tests and dumps) ---------------------
    /// The current level instance; a destroyed instance counts as none.
    eng::Ref<eng::GameObject> Platform;
    /// The sling graphic's authored local scale.
    eng::Vec2 startScale{1, 1};
    int FirstRun = 0;
    /// Level-select panel shown, 1 to 4.
    int PanelNo = 1;
    int ShowRate = 0;
    int Rated = 0;
    /// Interstitial pacing counter.
    int AdCounter = 0;
    /// A banner was requested since the last level start.
    bool bannerCalled = false;
    /// The effects player (the audio source on the manager's own object).
    eng::Ref<eng::AudioSource> AudSrc;
    /// Last decal; the flying extra ball of the latest grant.
    eng::Ref<eng::GameObject> Decal, EBall;

    // ---- Statics -------------------------------------------------------------------------------
    /// The singleton.
    static inline eng::Ref<Manager> instance;
    /// World position of the screen's top-left corner, computed by the start routine.
    static inline eng::Vec3 p{};
    /// Shots left in the level.
    static inline int TotalBalls = 0;
    /// Balls not yet drawn into the sling (the icons shown).
    static inline int TotalBallsCurrent = 0;
    /// The current level, 0-based.
    static inline int PlatformNo = 0;
    /// Half the height the camera shows, world units, when a level is laid out.
    static constexpr float kViewHalfHeight = 5.0f;

    // ---- Engine hooks --------------------------------------------------------------------------
    /// Claims the singleton, reads the saved level, shows the start screen, asks for a banner.
    void awake() override;
    /// Starts the start routine.
    void start() override;
    /// Sling facing, then the back key.
    void update() override;
    void onDestroy() override;

    // ---- Level flow ----------------------------------------------------------------------------
    /// Starts level `platNo` after 0.2 s (level buttons).
    void InstPlatform(int platNo);
    /// Starts the next level (a random one once all are finished) after 0.2 s.
    void InstPlatformNext();
    /// Creates and prepares the level instance (delayed call only).
    void InstPlatformDelayed();
    /// Restarts the current level with a fresh instance after 0.1 s.
    void RestartAll();
    /// Back to the start screen; removes the level now and once more after 0.5 s.
    void Home();
    /// Destroys the level instance that was current when Home ran (delayed call only).
    void DestroyPlatform();
    /// Destroys the current level instance, if any.
    void DestroyPlatformDelayed();
    /// Background theme, stand and glow rays for PlatformNo.
    void SetBGandStand();
    /// The sprite names of theme `theme`'s background and slingshot post.
    std::vector<std::string> ThemeSprites(int theme) const;
    /// Has the pictures of the theme of PlatformNo drawn before the level shows.
    void PrepareTheme();
    /// Theme 0..3 of internal level `n`.
    static int ThemeOf(int n);
    /// "LEVEL 3": the title of internal level `n` (0-based) as the goal display and the panels show
    /// it, and as their texts are drawn ahead.
    static std::string LevelTitle(int n);

    // ---- Ammunition ----------------------------------------------------------------------------
    /// Redraws the ball icons from TotalBallsCurrent.
    void DisplayBalls();
    /// Destroys every ball icon.
    void DestroyBallsImgs();
    /// Destroys every scene object named "Ball".
    void DestroyBalls();
    /// Asks for the rewarded video when one is ready (the reward button).
    void ShowVideoRew();
    /// Grants one extra ball: badge, fly-in, counters set to 1 (the host's video callbacks).
    void AddExtraBall();
    /// The extra-ball animation of one grant.
    eng::Routine EXballEff();
    /// Flies `ball` to `targetPos` at `speed` units per second, then destroys it.
    eng::Routine MoveTo(eng::Ref<eng::GameObject> ball, eng::Vec3 targetPos, float speed);

    // ---- Stars ---------------------------------------------------------------------------------
    /// Shows `NoOfStars` stars (clamped to 0..3) and the level number on the next-level panel.
    void DisplayStarsLevel(int NoOfStars);
    /// Destroys every child of StarsTrans.
    void DestroyStarsImgs();

    // ---- Goal ----------------------------------------------------------------------------------
    /// Shows the goal display while a level is played ("LEVEL n" and fallen / needed), hides it
    /// otherwise; a count that went up pops. Runs every frame.
    void DisplayGoal();

    // ---- Level select --------------------------------------------------------------------------
    /// Opens the level select.
    void Levels();
    /// Rebuilds the buttons of panel PanelNo.
    void DisplayLevels();
    /// Next panel (wraps 4 -> 1), saved at once.
    void NextPanel();
    /// Previous panel (wraps 1 -> 4), saved at once.
    void PrevPanel();
    /// Destroys every level button.
    void DestroyLevelsImgs();

    // ---- Menus ---------------------------------------------------------------------------------
    /// Restart panel titled "PAUSE" with its resume button; hides the reward button, cancels an
    /// aim and stops game time (time scale 0) until the panel goes.
    void PauseMenu();
    /// Closes the pause panel and lets game time run on from where it stopped.
    void ResumeGame();
    /// Whether the pause panel holds game time stopped.
    bool paused() const { return paused_; }
    /// Toggles the settings panel.
    void SettingsOnOff();
    /// Toggles the info panel.
    void ShowInfo();
    /// Switches sounds and music on or off.
    void ToggleSound();
    void Rate();
    void RateNo();
    void RateLater();
    /// The quit prompt's quit: hides it, flushes the settings store and ends the game.
    void QuitGame();
    /// The quit prompt's stay (and the back key while it shows): hides it.
    void StayInGame();
    /// Asks the system to open `url` (only http and https addresses).
    void OpenUrl(const std::string& url);
    void Share();
    /// Banner at the bottom of the screen.
    void ShowBanner();
    void HideBanner();
    /// Counts an interstitial opportunity; every seventh asks for one.
    void ShowInterstitial();
    void GoToLeaderBoard(int i);
    void LogIn();
    void LogOut();
    /// true: hides ButtonsLeader[0], shows [1]; false: the reverse.
    void SetLeaderButton(bool i);

    // ---- Sound ---------------------------------------------------------------------------------
    /// Plays effect slot `No` once (nothing when sound is off or No is outside the table).
    void PlaySound(int No);
    /// Starts music track `No` (nothing when sound is off or No is outside the table).
    void PlayMusic(int No);
    /// Starts the victory sequence.
    void LevelSounds();
    /// The victory sequence: WinSound, then one StarsSound per star.
    eng::Routine LvlSounds();

    // ---- Decals --------------------------------------------------------------------------------
    /// Creates a decal of kind `Dec` attached to `transf` at world position `posit`.
    void CreateDecal(int Dec, eng::Transform& transf, eng::Vec3 posit);
    /// Destroys every scene object named "DecalEff".
    void DestroyEff();

    std::span<const eng::Method> methods() const override;

private:
    eng::Routine StartSequence();
    void LanguageLL();
    /// Hides `o` if it exists; logs a missing reference once.
    void setActive(const eng::Ref<eng::GameObject>& o, bool on, const char* what);
    bool isActive(const eng::Ref<eng::GameObject>& o) const;
    void setRestartTitle(const std::string& text);

    /// Places the four walls around the screen `cam` shows.
    void placeWalls(const eng::Camera& cam);
    /// Lays the next level out for the screen as it is now: the camera back to its own size, the
    /// screen frame p and the walls from the current screen.
    void fitScreen();
    /// While a level laid out for another screen shape is played, widens the camera's view so
    /// that everything the layout placed stays in view (until the next level start).
    void keepLevelInView();
    /// A level is being played: it exists and no panel or menu covers it.
    bool playing() const;
    /// Game time runs again (the pause panel went, by any path).
    void endPause();
    /// Removes what the last level left in the scene: its balls and decals.
    void clearLevelLeftovers();

    bool claimed_ = false;
    bool paused_ = false;
    /// The goal as shown: the level instance it is for, bottles needed and fallen, the pop.
    eng::Ref<eng::GameObject> goalLevel_;
    int goalNeeded_ = 0, goalShown_ = -1;
    eng::Ref<eng::GameObject> aheadLevel_;  // the level whose texts were drawn ahead
    /// Draws ahead, while the level is played, the texts it may show next: the goal's counts,
    /// the result panel and the pause panel, so that none is drawn in the frame it shows.
    void drawTextsAhead();
    /// Draws ahead, while a won level's result shows, the goal display of the level after it
    /// (its number, and the first count of the usual goals).
    void drawNextGoalAhead();
    float goalPop_ = 0;
    /// The screen size (pixels) the current level was laid out for.
    int laidOutWidth_ = 0, laidOutHeight_ = 0;
    /// Level instance that Home asked DestroyPlatform to remove.
    eng::Ref<eng::GameObject> homeLevel_;
};
