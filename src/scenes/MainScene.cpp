#include "scenes/MainScene.h"

#include <algorithm>
#include <functional>
#include <string>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "game/CountFallenBottles.h"
#include "game/Manager.h"
#include "host/Ads.h"
#include "host/LeaderBoard.h"
#include "host/Selling.h"
#include "host/reportScore.h"
#include "art/Art.h"
#include "scenes/Slingshot.h"
#include "layout/Levels.h"
#include "text/TextManager.h"
#include "text/tx_LOC.h"

#if __has_include("engine/Audio.h")
#include "engine/Audio.h"
#define TOPPLE_HAVE_AUDIO 1
#endif
#if __has_include("audio/SoundBank.h")
#include "audio/SoundBank.h"
#define TOPPLE_HAVE_SOUNDBANK 1
#endif

namespace game {
namespace {

using Action = std::function<void(Manager&)>;

const eng::Color kWhite{255, 255, 255, 255};
const eng::Color kInk{70, 44, 24, 255};
const eng::Color kDim{10, 14, 30, 150};

// ---- world ------------------------------------------------------------------------------------

/// Turns slowly, for the glow rays.
class Spin : public eng::Behaviour {
public:
    float degreesPerSecond = 6;
    void update() override {
        transform().setLocalEulerAngles({0, 0, transform().localEulerAngles().z + degreesPerSecond * eng::Time::deltaTime()});
    }
};

/// Stretches the slingshot's long post (pivot at its top) so that it always runs from the fork
/// down past the bottom of the screen, whatever height the slingshot stands at.
class PostToGround : public eng::Behaviour {
public:
    float width = 0.5f;
    /// How far below the bottom edge of the screen the post ends.
    float below = 0.4f;
    void update() override { fit(); }
    void fit() {
        auto* r = gameObject().getComponent<eng::SpriteRenderer>();
        if (!r) return;
        eng::Camera& cam = eng::mainCamera();
        float ground = cam.screenToWorldPoint({0, 0, 0}).y - below;
        r->size = {width, std::max(1.0f, transform().position().y - ground)};
    }
};

/// Keeps a label's text inside its rect: a text too wide for it is drawn smaller (for texts
/// that arrive while the game runs, such as the player's name).
class FitLabel : public eng::Behaviour {
public:
    float baseSize = 40;
    void update() override {
        auto* l = gameObject().getComponent<eng::Label>();
        auto* r = gameObject().getComponent<eng::UIRect>();
        if (!l || !r || l->text == fitted_) return;
        const float width = r->sizeDelta.x;
        l->fontSize = baseSize;
        float w = l->preferredSize().x;
        if (w > width && w > 0) l->fontSize = std::max(minSize, std::floor(baseSize * width / w));
        // Still too long at the smallest size: cut it, whole UTF-8 characters at a time.
        std::string cut = l->text;
        while (l->preferredSize().x > width && !cut.empty()) {
            while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
            if (!cut.empty()) cut.pop_back();
            l->text = cut + "...";
        }
        fitted_ = l->text;
    }
    float minSize = 26;

private:
    std::string fitted_;
};

/// The middle of the restart card: the extra-ball hint while the reward button shows, else a
/// picture with a line for the title ("Out of balls!" on a failure, the level on a pause).
class RestartCardLook : public eng::Behaviour {
public:
    eng::Ref<eng::Label> title, messageText;
    eng::Ref<eng::GameObject> reward, hint, message;
    void onEnable() override { refresh(); }
    void update() override { refresh(); }
    void refresh() {
        bool offered = reward && reward->activeSelf();
        if (hint) hint->setActive(offered);
        if (message) message->setActive(!offered);
        if (!messageText) return;
        bool failed = title && title->text == TextManager::GetText("FAILED");
        messageText->text = failed ? TextManager::GetText("Out of balls!")
                                   : TextManager::GetText("LEVEL") + " " + eng::formatInt(Manager::PlatformNo + 1);
    }
};

eng::GameObject& sprite(const std::string& name, const std::string& art, eng::Vec3 pos, int order,
                        eng::Transform* parent = nullptr) {
    eng::GameObject& o = eng::createObject(name, parent);
    o.transform().setLocalPosition(pos);
    o.addComponent<eng::SpriteRenderer>(eng::findSprite(art), order);
    return o;
}

/// A wall: a solid box for bouncing and a trigger of the same size so contacts are reported.
eng::GameObject& wall(const std::string& name, eng::Vec2 size, const std::string& tag = {}) {
    eng::GameObject& o = eng::createObject(name);
    if (!tag.empty()) o.setTag(tag);
    o.addComponent<eng::BoxCollider2D>().setSize(size);
    auto& sense = o.addComponent<eng::BoxCollider2D>();
    sense.setSize(size);
    sense.setTrigger(true);
    return o;
}

// ---- UI helpers ---------------------------------------------------------------------------------

eng::GameObject& node(const std::string& name, eng::GameObject& parent, eng::Vec2 anchor, eng::Vec2 offset,
                      eng::Vec2 size) {
    eng::GameObject& o = eng::createObject(name, &parent.transform());
    o.addComponent<eng::UIRect>().place(anchor, offset, size);
    return o;
}

eng::GameObject& fill(const std::string& name, eng::GameObject& parent) {
    eng::GameObject& o = eng::createObject(name, &parent.transform());
    o.addComponent<eng::UIRect>().stretch();
    return o;
}

eng::UIImage& image(eng::GameObject& o, const std::string& art, eng::Color c = kWhite) {
    auto& img = o.addComponent<eng::UIImage>(art.empty() ? nullptr : eng::findSprite(art), c);
    img.preserveAspect = false;
    return img;
}

eng::Label& text(eng::GameObject& o, const std::string& key, float size, eng::Color c = kWhite, bool localised = true) {
    auto& l = o.addComponent<eng::Label>(key, size);
    l.color = c;
    l.bold = true;
    l.outlineWidth = size >= 60 ? 4 : 0;
    l.outlineColor = {60, 30, 10, 220};
    l.shadowOffset = {0, -3};
    if (localised) o.addComponent<tx_LOC>().STRING = key;
    return l;
}

/// Lowers the label's font size until its text fits `width` reference units (a label whose
/// text cannot be measured is left as it is).
void fitWidth(eng::Label& l, float width) {
    l.text = TextManager::GetText(l.text);
    for (int i = 0; i < 20; ++i) {
        float w = l.preferredSize().x;
        if (w <= width || w <= 0 || l.fontSize <= 20) return;
        l.fontSize = std::max(20.0f, std::floor(l.fontSize * width / w));
    }
}

/// A pressable button calling `action` on the game manager.
eng::GameObject& button(const std::string& name, eng::GameObject& parent, const std::string& art, eng::Vec2 anchor,
                        eng::Vec2 offset, eng::Vec2 size, Action action) {
    eng::GameObject& o = node(name, parent, anchor, offset, size);
    image(o, art);
    o.addComponent<eng::Button>().addListener([action] {
        if (Manager::instance) action(*Manager::instance);
    });
    return o;
}

eng::GameObject& iconButton(const std::string& name, eng::GameObject& parent, const std::string& colour,
                            const std::string& icon, eng::Vec2 anchor, eng::Vec2 offset, Action action,
                            float side = 150) {
    eng::GameObject& b = button(name, parent, "button_round_" + colour, anchor, offset, {side, side}, std::move(action));
    eng::GameObject& g = node(name + "Icon", b, {0.5f, 0.5f}, {0, 4}, {side * 0.56f, side * 0.56f});
    image(g, "icon_" + icon).raycastTarget = false;
    return b;
}

eng::GameObject& pillButton(const std::string& name, eng::GameObject& parent, const std::string& colour,
                            const std::string& key, eng::Vec2 anchor, eng::Vec2 offset, Action action,
                            eng::Vec2 size = {400, 136}) {
    eng::GameObject& b = button(name, parent, "button_pill_" + colour, anchor, offset, size, std::move(action));
    eng::GameObject& t = node(name + "Text", b, {0.5f, 0.5f}, {0, 6}, {size.x - 40, size.y - 20});
    text(t, key, size.y * 0.38f);
    return b;
}

/// A dimmed full-screen layer that blocks what lies under it, holding a card.
eng::GameObject& dialog(const std::string& name, eng::GameObject& canvas, const std::string& card, eng::Vec2 size,
                        eng::GameObject** cardOut) {
    eng::GameObject& layer = fill(name, canvas);
    image(layer, "", kDim);
    eng::GameObject& c = node(name + "Card", layer, {0.5f, 0.5f}, {0, -20}, size);
    image(c, card);
    *cardOut = &c;
    return layer;
}

/// The title banner of a card, with its label on the banner itself; `localised` false for a
/// title the game sets (the restart panel's "FAILED" / "PAUSE").
eng::GameObject& ribbon(eng::GameObject& card, const std::string& key, bool localised = true, float width = 760) {
    eng::GameObject& r = node("Ribbon", card, {0.5f, 1.0f}, {0, 10}, {width, 170});
    image(r, "ribbon").raycastTarget = false;
    text(r, key, 54, kWhite, localised);
    return r;
}

// ---- the level button template -----------------------------------------------------------------

eng::GameObject& levelButton() {
    eng::GameObject& root = eng::createObject("LevelButton");
    root.setActive(false);
    root.addComponent<eng::UIRect>().sizeDelta = {180, 180};
    // Pressed by name from scripts: passes the click to the unlocked look, if showing.
    eng::Ref<eng::GameObject> self(&root);
    root.addComponent<eng::Button>().addListener([self] {
        eng::Transform* open = self ? self->transform().child(0) : nullptr;
        if (open && open->gameObject().activeSelf())
            if (auto* b = open->gameObject().getComponent<eng::Button>()) b->click();
    });
    eng::GameObject& open = fill("Unlocked", root);
    image(open, "level_tile");
    open.addComponent<eng::Button>();
    const float starX[3] = {-50, 0, 50};
    for (int s = 0; s < 3; ++s) {
        eng::GameObject& st = node("Star" + eng::formatInt(s + 1), open, {0.5f, 0.0f}, {starX[s], 30}, {50, 50});
        image(st, "star_small").raycastTarget = false;
        st.setActive(false);
    }
    eng::GameObject& num = node("Number", open, {0.5f, 0.5f}, {0, 16}, {170, 100});
    text(num, "1", 72, kWhite, false);
    eng::GameObject& mark = node("Marker", open, {1.0f, 1.0f}, {-22, -22}, {44, 44});
    image(mark, "marker").raycastTarget = false;
    mark.setActive(false);
    eng::GameObject& locked = fill("Locked", root);
    image(locked, "level_tile_locked");
    return root;
}

std::string postSprite(int theme) { return "sling_post_" + eng::formatInt(std::clamp(theme, 0, 3)); }

eng::GameObject& ballIcon() {
    eng::GameObject& o = eng::createObject("BallIcon");
    o.setActive(false);
    o.addComponent<eng::SpriteRenderer>(eng::findSprite("ball_icon"), 50);
    return o;
}

eng::GameObject& extraBall() {
    eng::GameObject& o = eng::createObject("ExtraBall");
    o.setActive(false);
    o.addComponent<eng::SpriteRenderer>(eng::findSprite("extra_ball"), 60);
    return o;
}

// ---- the slingshot --------------------------------------------------------------------------------

eng::GameObject& slingshot(eng::GameObject*& standOut) {
    eng::GameObject& root = eng::createObject("SlingShot");
    // The sling graphic first: the manager mirrors it to face the shot.
    eng::GameObject& graphic = eng::createObject("Sling", &root.transform());
    graphic.transform().setLocalPosition({0, 1.45f, 0});
    sprite("ArmBack", "sling_arm_back", {-0.17f, 0, 0}, 8, &graphic.transform());
    sprite("ArmFront", "sling_arm_front", {0.17f, 0, 0}, 12, &graphic.transform());
    // The post hangs from the fork. Its holder sits so that the manager's per-theme Stand
    // positions (around y 0.41) put the top of the post just under the fork.
    eng::GameObject& holder = eng::createObject("StandHolder", &root.transform());
    holder.transform().setLocalPosition({0, 1.45f + 0.14f - 0.41f, 0});
    standOut = &sprite("Stand", postSprite(0), {0, 0.41f, 0}, 7, &holder.transform());
    standOut->addComponent<PostToGround>().fit();
    buildSlingshot(root);
    return root;
}

}  // namespace

void buildMainScene(std::vector<eng::Template> levels) {
    eng::mainCamera().orthographicSize = 5;
    if (levels.empty()) levels = levelTemplates();

    // ---- world -----------------------------------------------------------------------------------
    eng::GameObject& bg = sprite("BG", backgroundSprite(0), {0, 0, 10}, -100);
    std::vector<eng::GameObject*> glow;
    // Where each theme's background picture has its sun: glow 0 the day, 1 and 2 the sunset,
    // 3 the dusk (the night has none).
    const eng::Vec3 sun[4] = {{-6.4f, 2.5f, 9}, {3.6f, -1.0f, 9}, {3.6f, -1.0f, 9}, {6.5f, -1.6f, 9}};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject& g = sprite("GlowRays" + eng::formatInt(i), "glow_rays", sun[i], -90);
        if (i == 2) g.transform().setLocalScale({1.4f, 1.4f, 1});
        // The low suns sit behind the hills: their rays are fainter.
        g.getComponent<eng::SpriteRenderer>()->color = {255, 255, 255, std::uint8_t(i == 0 ? 150 : 110)};
        g.addComponent<Spin>().degreesPerSecond = i % 2 ? -5.0f : 6.0f;
        g.setActive(i == 0);
        glow.push_back(&g);
    }
    eng::GameObject& left = wall("LeftColl", {1, 60});
    eng::GameObject& right = wall("RightColl", {1, 60});
    eng::GameObject& bottom = wall("BottomColl", {80, 1}, "bottom");
    bottom.addComponent<CountFallenBottles>();
    eng::GameObject& top = wall("TopColl", {80, 1});
    eng::GameObject* stand = nullptr;
    eng::GameObject& sling = slingshot(stand);
    eng::GameObject& ballsTrans = eng::createObject("BallsTrans");
    eng::GameObject& starsTrans = eng::createObject("StarsTrans");
    eng::GameObject& plusOne = sprite("PlusOne", "plus_one", {0, 0.6f, 0}, 70);
    plusOne.setActive(false);

    if (!eng::findFirst<Ads>(true)) eng::createObject("Ads").addComponent<Ads>();
    // The host addresses these by name: login and pictures, the store's prices and purchases.
    eng::createObject("LeaderBoard").addComponent<LeaderBoard>();
    eng::createObject("Selling").addComponent<Selling>();

    // ---- canvas --------------------------------------------------------------------------------
    eng::GameObject& canvas = eng::createObject("Canvas");
    canvas.addComponent<eng::Canvas>().sortingOrder = 10;
    canvas.addComponent<eng::UIRect>().stretch();

    // Pause button and the in-level corner.
    eng::GameObject& pauseBtn = iconButton("PauseBtn", canvas, "blue", "pause", {1, 1}, {-110, -100},
                                           [](Manager& m) { m.PauseMenu(); }, 130);

    // Start screen.
    eng::GameObject& playScreen = fill("playScreen", canvas);
    eng::Label* playerName = nullptr;
    eng::UIImage* leaderImage = nullptr;
    {
        eng::GameObject& title = node("Title", playScreen, {0.5f, 1}, {0, -230}, {1200, 260});
        text(title, "TOPPLE", 210, {255, 214, 90, 255});
        title.getComponent<eng::Label>()->outlineWidth = 9;
        pillButton("PlayBtn", playScreen, "green", "PLAY", {0.5f, 0.5f}, {0, -20},
                   [](Manager& m) {
                       if (m.playScreen) m.playScreen->setActive(false);
                       m.InstPlatform(Manager::PlatformNo);
                   },
                   {480, 164});
        pillButton("LevelsBtn", playScreen, "blue", "LEVELS", {0.5f, 0.5f}, {0, -210}, [](Manager& m) { m.Levels(); });
        const char* icons[] = {"settings", "info", "leaderboard", "share", "rate"};
        const char* names[] = {"SettingsBtn", "InfoBtn", "LeaderboardBtn", "ShareBtn", "RateUsBtn"};
        const Action actions[] = {
            [](Manager& m) { m.SettingsOnOff(); }, [](Manager& m) { m.ShowInfo(); },
            [](Manager& m) { m.GoToLeaderBoard(0); }, [](Manager& m) { m.Share(); }, [](Manager& m) { m.Rate(); }};
        for (int i = 0; i < 5; ++i)
            iconButton(names[i], playScreen, i == 2 ? "green" : "orange", icons[i], {0.5f, 0}, {(i - 2) * 190.0f, 120},
                       actions[i], 140);
        // The login button shows the player's name once logged in (the leaderboard sets it).
        eng::GameObject& logIn = button("LogInBtn", playScreen, "button_pill_green", {0, 1}, {250, -90}, {380, 110},
                                        [](Manager& m) { m.LogIn(); });
        playerName = &text(node("PlayerName", logIn, {0.5f, 0.5f}, {0, 6}, {340, 90}), "Log In", 40, kWhite, false);
        playerName->gameObject().addComponent<FitLabel>().baseSize = 40;
        // The player's leaderboard picture beside it (the leaderboard icon until one arrives).
        eng::GameObject& frame = node("LeaderFrame", playScreen, {0, 1}, {120, -90}, {110, 110});
        image(frame, "button_round_blue").raycastTarget = false;
        eng::GameObject& pic = node("ImageForLeaderboard", frame, {0.5f, 0.5f}, {0, 3}, {70, 70});
        leaderImage = &image(pic, "icon_leaderboard");
        leaderImage->preserveAspect = true;
        leaderImage->raycastTarget = false;
        eng::GameObject& logOut = pillButton("LogOutBtn", playScreen, "orange", "Log Out", {0, 1}, {250, -90},
                                             [](Manager& m) { m.LogOut(); }, {380, 110});
        logOut.setActive(false);
    }

    // Level select.
    eng::GameObject* card = nullptr;
    eng::GameObject& levelsPanel = dialog("LevelsPanel", canvas, "panel_large", {1400, 880}, &card);
    ribbon(*card, "SELECT LEVEL");
    eng::GameObject& levelsTrans = node("LevelsTrans", *card, {0.5f, 0.5f}, {0, -20}, {1044, 612});
    {
        auto& grid = levelsTrans.addComponent<eng::GridLayout>();
        grid.cellSize = {180, 180};
        grid.spacing = {36, 36};
        grid.columns = 5;
        iconButton("PrevPanelBtn", *card, "blue", "prev", {0, 0.5f}, {16, -20}, [](Manager& m) { m.PrevPanel(); });
        iconButton("NextPanelBtn", *card, "blue", "next", {1, 0.5f}, {-16, -20}, [](Manager& m) { m.NextPanel(); });
        iconButton("LevelsHomeBtn", *card, "orange", "home", {1, 1}, {-40, -40}, [](Manager& m) { m.Home(); }, 120);
    }
    levelsPanel.setActive(false);

    // Next-level panel.
    eng::GameObject& nextPanel = dialog("NextPlatformsGO", canvas, "panel", {960, 700}, &card);
    std::vector<eng::GameObject*> starsLevel;
    eng::Label* levelNo = nullptr;
    {
        ribbon(*card, "LEVEL COMPLETE");
        const float sx[3] = {-220, 0, 220};
        const float sy[3] = {75, 100, 75};
        for (int s = 0; s < 3; ++s) {
            eng::GameObject& slot = node("StarSlot" + eng::formatInt(s + 1), *card, {0.5f, 0.5f}, {sx[s], sy[s]},
                                         {180, 180});
            image(slot, "star_big_empty").raycastTarget = false;
            eng::GameObject& st = node("StarsLevel" + eng::formatInt(s), slot, {0.5f, 0.5f}, {0, 0}, {180, 180});
            image(st, "star_big").raycastTarget = false;
            st.setActive(false);
            starsLevel.push_back(&st);
        }
        eng::GameObject& cap = node("LevelCaption", *card, {0.5f, 0.5f}, {-60, -80}, {260, 80});
        text(cap, "LEVEL", 54, kInk);
        eng::GameObject& num = node("levelNo", *card, {0.5f, 0.5f}, {100, -80}, {160, 80});
        levelNo = &text(num, "1", 64, kInk, false);
        pillButton("NextBtn", *card, "green", "NEXT", {0.5f, 0}, {200, 65}, [](Manager& m) { m.InstPlatformNext(); },
                   {320, 130});
        iconButton("RestartBtn", *card, "orange", "restart", {0.5f, 0}, {-60, 65}, [](Manager& m) { m.RestartAll(); }, 130);
        iconButton("LevelsBtn", *card, "blue", "levels", {0.5f, 0}, {-200, 65},
                   [](Manager& m) {
                       if (m.RestartGO) m.RestartGO->setActive(false);
                       m.Levels();
                   },
                   130);
        iconButton("HomeBtn", *card, "blue", "home", {0.5f, 0}, {-340, 65},
                   [](Manager& m) {
                       if (m.NextPlatformsGO) m.NextPlatformsGO->setActive(false);
                       if (m.PauseBtn) m.PauseBtn->setActive(false);
                       m.Home();
                   },
                   130);
    }
    nextPanel.setActive(false);
    // Sends the level's fallen bottles to leaderboard 0 each time the panel shows.
    nextPanel.addComponent<reportScore>();

    // Restart panel ("FAILED" or "PAUSE"): its first child is the card, whose first child is the
    // ribbon holding the title.
    eng::GameObject& restartPanel = dialog("RestartGO", canvas, "panel", {960, 640}, &card);
    eng::GameObject* rewardBtn = nullptr;
    {
        eng::GameObject& ribbonObj = ribbon(*card, "PAUSE", false);
        eng::GameObject& hint = node("Hint", *card, {0.5f, 0.5f}, {0, 115}, {820, 80});
        fitWidth(text(hint, "Watch a video for one more ball?", 40, kInk), 820);
        hint.setActive(false);
        // Shown in the middle of the card when no extra ball is offered.
        eng::GameObject& message = node("Message", *card, {0.5f, 0.5f}, {0, 0}, {820, 300});
        {
            eng::GameObject& plank = node("MessagePlank", message, {0.5f, 0.5f}, {0, 10}, {380, 38});
            image(plank, "plank_3").raycastTarget = false;
            const char* bottles[] = {"bottle_wine_green", "bottle_soda_red", "bottle_flask_blue"};
            for (int i = 0; i < 3; ++i) {
                eng::GameObject& b = node("MessageBottle" + eng::formatInt(i + 1), message, {0.5f, 0.5f},
                                          {(i - 1) * 100.0f, 10 + 19 + 60}, {48, 120});
                image(b, bottles[i]).raycastTarget = false;
            }
            eng::GameObject& line = node("MessageText", message, {0.5f, 0.5f}, {0, -65}, {820, 80});
            text(line, "", 50, kInk, false);
        }
        rewardBtn = &pillButton("RewardBtn", *card, "orange", "+1 BALL", {0.5f, 0.5f}, {0, 0},
                                [](Manager& m) { m.ShowVideoRew(); }, {460, 140});
        auto& look = card->addComponent<RestartCardLook>();
        look.title = ribbonObj.getComponent<eng::Label>();
        look.reward = rewardBtn;
        look.hint = &hint;
        look.message = &message;
        look.messageText = message.transform().child(4)->gameObject().getComponent<eng::Label>();
        eng::GameObject& play = node("RewardIcon", *rewardBtn, {0, 0.5f}, {44, 4}, {80, 80});
        image(play, "icon_video").raycastTarget = false;
        // The caption moves right of the icon.
        if (auto* caption = rewardBtn->transform().child(0)->gameObject().getComponent<eng::UIRect>())
            caption->place({0.5f, 0.5f}, {46, 6}, {320, 120});
        iconButton("RestartBtn", *card, "green", "restart", {0.5f, 0}, {160, 55}, [](Manager& m) { m.RestartAll(); });
        iconButton("LevelsBtn", *card, "blue", "levels", {0.5f, 0}, {0, 55},
                   [](Manager& m) {
                       if (m.RestartGO) m.RestartGO->setActive(false);
                       m.Levels();
                   });
        iconButton("HomeBtn", *card, "blue", "home", {0.5f, 0}, {-160, 55},
                   [](Manager& m) {
                       if (m.RestartGO) m.RestartGO->setActive(false);
                       if (m.PauseBtn) m.PauseBtn->setActive(false);
                       m.Home();
                   });
    }
    restartPanel.setActive(false);

    // Settings panel.
    eng::GameObject& settingsPanel = dialog("SettingsPanel", canvas, "panel", {960, 500}, &card);
    eng::GameObject *soundOn = nullptr, *soundOff = nullptr;
    {
        ribbon(*card, "SETTINGS", true, 620);
        eng::GameObject& cap = node("SoundCaption", *card, {0.5f, 0.5f}, {-90, -20}, {260, 80});
        text(cap, "SOUND", 54, kInk);
        soundOn = &iconButton("SoundOnBtn", *card, "green", "sound_on", {0.5f, 0.5f}, {130, -20},
                              [](Manager& m) { m.ToggleSound(); });
        soundOff = &iconButton("SoundOffBtn", *card, "orange", "sound_off", {0.5f, 0.5f}, {130, -20},
                               [](Manager& m) { m.ToggleSound(); });
        soundOff->setActive(false);
        iconButton("SettingsCloseBtn", *card, "orange", "close", {1, 1}, {-45, -45}, [](Manager& m) { m.SettingsOnOff(); },
                   110);
    }
    settingsPanel.setActive(false);

    // Info panel.
    eng::GameObject& infoPanel = dialog("InfoPanel", canvas, "panel", {1160, 560}, &card);
    {
        ribbon(*card, "HOW TO PLAY", true, 620);
        const char* lines[] = {"Drag back from the slingshot to aim, then let go to shoot.",
                               "Knock the bottles off their platforms onto the ground.",
                               "The fewer balls you use, the more stars you earn."};
        for (int i = 0; i < 3; ++i) {
            eng::GameObject& l = node("InfoLine" + eng::formatInt(i + 1), *card, {0.5f, 0.5f}, {0, 60 - 100.0f * i},
                                      {1020, 100});
            fitWidth(text(l, lines[i], 38, kInk), 1020);
        }
        iconButton("InfoCloseBtn", *card, "orange", "close", {1, 1}, {-45, -45}, [](Manager& m) { m.ShowInfo(); }, 110);
    }
    infoPanel.setActive(false);

    // Rate prompt.
    eng::GameObject& ratePanel = dialog("RatePanel", canvas, "panel", {1040, 660}, &card);
    {
        ribbon(*card, "Enjoying Topple?");
        eng::GameObject& l = node("RateText", *card, {0.5f, 0.5f}, {0, 90}, {960, 120});
        fitWidth(text(l, "Tap RATE US to give us five stars. It helps a lot!", 40, kInk), 960);
        pillButton("RateNowBtn", *card, "green", "RATE US", {0.5f, 0.5f}, {0, -50}, [](Manager& m) { m.Rate(); });
        pillButton("RateLaterBtn", *card, "blue", "LATER", {0.5f, 0}, {-170, 55}, [](Manager& m) { m.RateLater(); },
                   {300, 120});
        pillButton("RateNoBtn", *card, "orange", "NO", {0.5f, 0}, {170, 55}, [](Manager& m) { m.RateNo(); }, {300, 120});
    }
    ratePanel.setActive(false);

    // ---- the manager ---------------------------------------------------------------------------
    eng::GameObject& managerObj = eng::createObject("Manager");
    managerObj.setActive(false);
    eng::GameObject& music = eng::createObject("BGMusic");
#ifdef TOPPLE_HAVE_AUDIO
    managerObj.addComponent<eng::AudioSource>();
    auto& musicSrc = music.addComponent<eng::AudioSource>();
    musicSrc.loop = true;
#endif
    Manager& m = managerObj.addComponent<Manager>();
    m.SlingShot = &sling;
    m.PlatformsGO = std::move(levels);
    m.BG = &bg;
    m.Stand = stand;
    for (int t = 0; t < 4; ++t) {
        m.BGs.push_back(eng::findSprite(backgroundSprite(t)));
        m.Stands.push_back(eng::findSprite(postSprite(t)));
        m.GlowRays.push_back(glow[std::size_t(t)]);
    }
    m.topWall = &top.transform();
    m.botWall = &bottom.transform();
    m.leftWall = &left.transform();
    m.rightWall = &right.transform();
    m.NextPlatformsGO = &nextPanel;
    m.RestartGO = &restartPanel;
    m.RewardBtn = rewardBtn;
    m.BallsToDisplay = ballIcon;
    m.BallsTrans = &ballsTrans.transform();
    m.DecalEff = {
        [] () -> eng::GameObject& {
            eng::GameObject& o = eng::createObject("BottleDecal");
            o.setActive(false);
            o.addComponent<eng::SpriteRenderer>(eng::findSprite("decal_crack"), -1);
            return o;
        },
        [] () -> eng::GameObject& {
            eng::GameObject& o = eng::createObject("GrassDecal");
            o.setActive(false);
            o.addComponent<eng::SpriteRenderer>(eng::findSprite("decal_grass"), -1);
            return o;
        },
        [] () -> eng::GameObject& {
            eng::GameObject& o = eng::createObject("PlatformDecal");
            o.setActive(false);
            o.addComponent<eng::SpriteRenderer>(eng::findSprite("decal_dust"), -1);
            return o;
        },
    };
    m.BallPhysicsMat = std::make_shared<eng::PhysicsMaterial>();
    m.BallPhysicsMat->friction = 0.4f;
    m.BallPhysicsMat->bounciness = 0.45f;
    m.StarsTrans = &starsTrans.transform();
    m.LevelsToDisplay = levelButton;
    m.LevelsTrans = &levelsTrans.transform();
    m.LevelsPanel = &levelsPanel;
    for (auto* s : starsLevel) m.StarsLevel.push_back(s);
    m.levelNo = levelNo;
    m.playScreen = &playScreen;
    m.SettingsPanel = &settingsPanel;
    m.SoundOnBtn = soundOn;
    m.SoundOffBtn = soundOff;
    m.RatePanel = &ratePanel;
    m.InfoPanel = &infoPanel;
    m.PauseBtn = &pauseBtn;
    m.ExtraBall = extraBall;
    m.PlusOne = &plusOne;
#ifdef TOPPLE_HAVE_AUDIO
    m.BGMusicSrc = &musicSrc;
#endif
#ifdef TOPPLE_HAVE_SOUNDBANK
    for (int i = 0; i < 16; ++i) m.Sounds.push_back(soundSlot(i));
    for (int i = 0; i < musicTrackCount(); ++i) m.BgMusics.push_back(musicTrack(i));
#endif
    m.wait1 = 0.4f;
    m.wait2 = 0.5f;
    m.wait3 = 0.35f;
    if (eng::GameObject* logIn = eng::find("LogInBtn")) m.ButtonsLeader.push_back(logIn);
    for (eng::GameObject* o : eng::findAllByName("LogOutBtn", true)) m.ButtonsLeader.push_back(o);
    m.SpriteDefLeader = eng::findSprite("icon_leaderboard");
    m.PlayerName = playerName;
    m.ImageForLeaderboard = leaderImage;
    (void)music;
    managerObj.setActive(true);
}

void registerMainScene() {
    eng::registerScene("MainScene", [] { buildMainScene(); });
}

}  // namespace game
