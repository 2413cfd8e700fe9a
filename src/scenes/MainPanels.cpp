// The main scene's panels: level select, next level, restart, settings, info and the rate
// prompt, and the level button template the level select fills its grid with.

#include "audio/SoundsEff.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "host/LeaderBoard.h"
#include "host/reportScore.h"
#include "scenes/MainSceneParts.h"
#include "scenes/Widgets.h"
#include "text/Languages.h"
#include "text/TextManager.h"

namespace game::mainscene {

using namespace widgets;

namespace {

/// The middle of the restart card: the extra-ball hint while the reward button shows, else a
/// picture with a line for the title ("Out of balls!" on a failure, the level on a pause). Its
/// bottom row: resume (only while the game is paused), restart, levels and home.
class RestartCardLook : public eng::Behaviour {
public:
    eng::Ref<eng::Label> title, messageText;
    eng::Ref<eng::GameObject> reward, hint, message, resume;
    /// The row without resume, right to left: restart, levels, home.
    std::vector<eng::Ref<eng::UIRect>> row;
    void onEnable() override { refresh(); }
    void update() override { refresh(); }
    void refresh() {
        bool offered = reward && reward->activeSelf();
        if (hint) hint->setActive(offered);
        if (message) message->setActive(!offered);
        const bool paused = Manager::instance && Manager::instance->paused();
        if (resume) resume->setActive(paused);
        // Buttons 160 apart about the middle: three, or four with resume on the right.
        const float first = paused ? 80.0f : 160.0f;
        for (std::size_t i = 0; i < row.size(); ++i)
            if (row[i]) row[i]->anchoredPosition.x = first - 160.0f * float(i);
        if (!messageText) return;
        bool failed = title && title->text == TextManager::GetText("FAILED");
        messageText->text = failed ? TextManager::GetText("Out of balls!")
                                   : Manager::LevelTitle(Manager::PlatformNo);
    }
};

/// Shows the name of the language on screen, in that language (the settings button's label).
class ShownLanguageName : public eng::Behaviour {
public:
    void onEnable() override { refresh(); }
    void update() override { refresh(); }
    void refresh() {
        if (auto* l = gameObject().getComponent<eng::Label>(); l && l->text != Languages::shown().name)
            l->text = Languages::shown().name;
    }
};

/// Centres a caption and a number beside it ("LEVEL 12") as one line, however long the caption
/// is in the language shown.
class CaptionAndNumber : public eng::Behaviour {
public:
    eng::Ref<eng::Label> caption, number;
    float gap = 20;
    void update() override {
        if (!caption || !number) return;
        auto* c = caption->gameObject().getComponent<eng::UIRect>();
        auto* n = number->gameObject().getComponent<eng::UIRect>();
        if (!c || !n) return;
        const float k = eng::Canvas::scaleFactor();
        const float wc = caption->fitted().size.x / k, wn = number->fitted().size.x / k;
        const float left = -(wc + gap + wn) * 0.5f;
        // Caption right-aligned so its text ends at left + wc; number left-aligned after the gap.
        c->anchoredPosition.x = left + wc - c->sizeDelta.x * 0.5f;
        n->anchoredPosition.x = left + wc + gap + n->sizeDelta.x * 0.5f;
    }
};

}  // namespace

// ---- the level button template -----------------------------------------------------------------

eng::GameObject& levelButton() {
    eng::GameObject& root = eng::createObject("LevelButton");
    root.setActive(false);
    root.addComponent<eng::UIRect>().sizeDelta = {180, 180};
    // Pressed by name from scripts: passes the click to the unlocked look, if showing.
    eng::Ref<eng::GameObject> self(&root);
    auto& pass = root.addComponent<eng::Button>();
    pass.focusRoundness = 0.22f;  // the tile's rounded square
    pass.addListener([self] {
        eng::Transform* open = self ? self->transform().child(0) : nullptr;
        if (open && open->gameObject().activeSelf())
            if (auto* b = open->gameObject().getComponent<eng::Button>()) b->click();
    });
    eng::GameObject& open = fill("Unlocked", root);
    image(open, "level_tile");
    open.addComponent<eng::Button>().focusRoundness = 0.22f;  // the tile's rounded square
    const float starX[3] = {-50, 0, 50};
    for (int s = 0; s < 3; ++s) {
        eng::GameObject& st = node("Star" + eng::formatInt(s + 1), open, {0.5f, 0.0f}, {starX[s], 30}, {50, 50});
        image(st, "star_small").raycastTarget = false;
        st.setActive(false);
    }
    eng::GameObject& num = node("Number", open, {0.5f, 0.5f}, {0, 16}, {170, 100});
    text(num, "1", 72, kWhite, false);
    // A badge over the tile's corner, a little past its edges: clear of a two-digit number.
    eng::GameObject& mark = node("Marker", open, {1.0f, 1.0f}, {12, 12}, {44, 44});
    image(mark, "marker").raycastTarget = false;
    mark.setActive(false);
    eng::GameObject& locked = fill("Locked", root);
    image(locked, "level_tile_locked");
    return root;
}

// ---- level select ------------------------------------------------------------------------------

void buildLevelSelect(eng::GameObject& canvas, Panels& out) {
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
    out.levelsPanel = &levelsPanel;
    out.levelsTrans = &levelsTrans;
}

// ---- next level --------------------------------------------------------------------------------

void buildNextLevelPanel(eng::GameObject& canvas, Panels& out) {
    eng::GameObject* card = nullptr;
    eng::GameObject& nextPanel = dialog("NextPlatformsGO", canvas, "panel", {960, 700}, &card);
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
            out.starsLevel.push_back(&st);
        }
        eng::GameObject& cap = node("LevelCaption", *card, {0.5f, 0.5f}, {-60, -80}, {300, 80});
        text(cap, "LEVEL", 54, kInk).hAlign = eng::HAlign::Right;
        eng::GameObject& num = node("levelNo", *card, {0.5f, 0.5f}, {100, -80}, {160, 80});
        out.levelNo = &text(num, "1", 64, kInk, false);
        out.levelNo->hAlign = eng::HAlign::Left;
        auto& line = card->addComponent<CaptionAndNumber>();
        line.caption = cap.getComponent<eng::Label>();
        line.number = out.levelNo;
        pillButton("NextBtn", *card, "green", "NEXT", {0.5f, 0}, {200, 65}, [](Manager& m) { m.InstPlatformNext(); },
                   {320, 130})
            .getComponent<eng::Button>()
            ->focusPriority = 1;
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
    out.nextPanel = &nextPanel;
}

// ---- restart ("FAILED" or "PAUSE") -------------------------------------------------------------

void buildRestartPanel(eng::GameObject& canvas, Panels& out) {
    // Its first child is the card, whose first child is the ribbon holding the title.
    eng::GameObject* card = nullptr;
    eng::GameObject& restartPanel = dialog("RestartGO", canvas, "panel", {960, 640}, &card);
    eng::GameObject*& rewardBtn = out.rewardBtn;
    {
        eng::GameObject& ribbonObj = ribbon(*card, "PAUSE", false);
        eng::GameObject& hint = node("Hint", *card, {0.5f, 0.5f}, {0, 115}, {820, 80});
        runningText(hint, "Watch a video for one more ball?", 40, kInk);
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
        look.resume = &iconButton("ResumeBtn", *card, "green", "play", {0.5f, 0}, {240, 55},
                                  [](Manager& m) { m.ResumeGame(); });
        eng::GameObject& restartBtn =
            iconButton("RestartBtn", *card, "orange", "restart", {0.5f, 0}, {160, 55}, [](Manager& m) { m.RestartAll(); });
        // The keyboard's focus: resume while paused, else restart.
        look.resume->getComponent<eng::Button>()->focusPriority = 2;
        restartBtn.getComponent<eng::Button>()->focusPriority = 1;
        eng::GameObject& levelsBtn = iconButton("LevelsBtn", *card, "blue", "levels", {0.5f, 0}, {0, 55},
                                                [](Manager& m) {
                                                    if (m.RestartGO) m.RestartGO->setActive(false);
                                                    m.Levels();
                                                });
        eng::GameObject& homeBtn = iconButton("HomeBtn", *card, "blue", "home", {0.5f, 0}, {-160, 55},
                                              [](Manager& m) {
                                                  if (m.RestartGO) m.RestartGO->setActive(false);
                                                  if (m.PauseBtn) m.PauseBtn->setActive(false);
                                                  m.Home();
                                              });
        for (eng::GameObject* b : {&restartBtn, &levelsBtn, &homeBtn}) look.row.push_back(b->getComponent<eng::UIRect>());
        out.resumeBtn = look.resume.get();
    }
    restartPanel.setActive(false);
    out.restartPanel = &restartPanel;
}

// ---- settings, info, rate ----------------------------------------------------------------------

void buildSettingsPanel(eng::GameObject& canvas, Panels& out) {
    eng::GameObject* card = nullptr;
    // At the card picture's own size: squeezed shorter, its top corners showed dark squares.
    eng::GameObject& settingsPanel = dialog("SettingsPanel", canvas, "panel", {960, 660}, &card);
    {
        ribbon(*card, "SETTINGS", true, 620);
        // Two rows: a caption on the left, its control on the right; a caption's box ends where
        // the widest control (the language button) starts.
        eng::GameObject& cap = node("SoundCaption", *card, {0.5f, 0.5f}, {-180, 20}, {380, 90});
        text(cap, "SOUND", 54, kInk);
        out.soundOn = &iconButton("SoundOnBtn", *card, "green", "sound_on", {0.5f, 0.5f}, {190, 20},
                              [](Manager& m) { m.ToggleSound(); });
        out.soundOff = &iconButton("SoundOffBtn", *card, "orange", "sound_off", {0.5f, 0.5f}, {190, 20},
                               [](Manager& m) { m.ToggleSound(); });
        out.soundOff->setActive(false);
        eng::GameObject& langCap = node("LanguageCaption", *card, {0.5f, 0.5f}, {-180, -150}, {380, 90});
        text(langCap, "LANGUAGE", 54, kInk);
        // Each language by its own name; a click steps to the next and every label follows.
        eng::GameObject& lang = button("LanguageBtn", *card, "button_pill_blue", {0.5f, 0.5f}, {190, -150},
                                       {360, 124}, [](Manager& m) {
                                           m.PlaySound(SoundsEff::ClickSound);
                                           Languages::next();
                                           // The login label is set by code, not by the table:
                                           // it follows too while nobody is logged in.
                                           if (!LeaderBoard::Login && m.PlayerName)
                                               m.PlayerName->text = TextManager::GetText("Log In");
                                       });
        eng::GameObject& name = node("LanguageBtnText", lang, {0.5f, 0.5f}, {0, 6}, {320, 100});
        text(name, Languages::shown().name, 46, kWhite, false);
        name.addComponent<ShownLanguageName>();
        iconButton("SettingsCloseBtn", *card, "orange", "close", {1, 1}, {-45, -45}, [](Manager& m) { m.SettingsOnOff(); },
                   110);
    }
    settingsPanel.setActive(false);
    out.settingsPanel = &settingsPanel;
}

void buildInfoPanel(eng::GameObject& canvas, Panels& out) {
    eng::GameObject* card = nullptr;
    eng::GameObject& infoPanel = dialog("InfoPanel", canvas, "panel", {1160, 720}, &card);
    {
        ribbon(*card, "HOW TO PLAY", true, 620);
        // What really works: a press anywhere in the open aims (pulling back from the slingshot
        // itself, by the screen's edge, leaves too little room for power).
        const char* lines[] = {"Press anywhere on the field and pull back to aim, then let go to shoot.",
                               "The farther you pull, the harder the shot: the dots turn orange.",
                               "Knock the bottles off their platforms onto the ground.",
                               "The fewer balls you use, the more stars you earn."};
        for (int i = 0; i < 4; ++i) {
            // Room for two lines each: the longer languages wrap.
            eng::GameObject& l = node("InfoLine" + eng::formatInt(i + 1), *card, {0.5f, 0.5f}, {0, 130 - 108.0f * i},
                                      {1020, 104});
            runningText(l, lines[i], 38, kInk);
        }
        iconButton("InfoCloseBtn", *card, "orange", "close", {1, 1}, {-45, -45}, [](Manager& m) { m.ShowInfo(); }, 110);
    }
    infoPanel.setActive(false);
    out.infoPanel = &infoPanel;
}

void buildRatePanel(eng::GameObject& canvas, Panels& out) {
    eng::GameObject* card = nullptr;
    eng::GameObject& ratePanel = dialog("RatePanel", canvas, "panel", {1040, 660}, &card);
    {
        ribbon(*card, "Enjoying Topple?");
        eng::GameObject& l = node("RateText", *card, {0.5f, 0.5f}, {0, 90}, {960, 120});
        runningText(l, "Tap RATE US to give us five stars. It helps a lot!", 40, kInk);
        pillButton("RateNowBtn", *card, "green", "RATE US", {0.5f, 0.5f}, {0, -50}, [](Manager& m) { m.Rate(); });
        pillButton("RateLaterBtn", *card, "blue", "LATER", {0.5f, 0}, {-170, 55}, [](Manager& m) { m.RateLater(); },
                   {300, 120});
        pillButton("RateNoBtn", *card, "orange", "NO", {0.5f, 0}, {170, 55}, [](Manager& m) { m.RateNo(); }, {300, 120});
    }
    ratePanel.setActive(false);
    out.ratePanel = &ratePanel;
}

void buildQuitPanel(eng::GameObject& canvas, Panels& out) {
    eng::GameObject* card = nullptr;
    eng::GameObject& quitPanel = dialog("QuitPanel", canvas, "panel_small", {880, 560}, &card);
    {
        ribbon(*card, "Quit Topple?", true, 700);
        eng::GameObject& l = node("QuitText", *card, {0.5f, 0.5f}, {0, 50}, {760, 100});
        runningText(l, "Your progress is saved.", 40, kInk);
        pillButton("StayBtn", *card, "green", "STAY", {0.5f, 0}, {-170, 80}, [](Manager& m) { m.StayInGame(); },
                   {300, 120})
            .getComponent<eng::Button>()
            ->focusPriority = 1;
        pillButton("QuitBtn", *card, "orange", "QUIT", {0.5f, 0}, {170, 80}, [](Manager& m) { m.QuitGame(); },
                   {300, 120});
    }
    quitPanel.setActive(false);
    out.quitPanel = &quitPanel;
}

}  // namespace game::mainscene
