// The main scene's canvas, its pause button and the start screen.

#include "engine/Engine.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "scenes/MainSceneParts.h"
#include "scenes/Widgets.h"
#include "ui/NeedsHost.h"

namespace game::mainscene {

using namespace widgets;

Hud buildHud() {
    Hud out;
    eng::GameObject& canvas = eng::createObject("Canvas");
    canvas.addComponent<eng::Canvas>().sortingOrder = 10;
    canvas.addComponent<eng::UIRect>().stretch();

    // Pause button and the in-level corner.
    eng::GameObject& pauseBtn = iconButton("PauseBtn", canvas, "blue", "pause", {1, 1}, {-110, -100},
                                           [](Manager& m) { m.PauseMenu(); }, 130);
    // The level's goal, in the top left corner while a level is played: its number, and a
    // bottle with the bottles knocked out of those needed. Its rect is the HUD's room for it.
    eng::GameObject& goal = node("LevelGoal", canvas, {0, 1}, {20, -14}, {260, 140});
    {
        image(goal, "hud_plate").raycastTarget = false;
        eng::GameObject& level = node("GoalLevel", goal, {0.5f, 1}, {0, -10}, {236, 52});
        out.goalLevel = &text(level, "LEVEL", 40, kWhite, false);
        out.goalLevel->outlineWidth = 3;
        eng::GameObject& bottle = node("GoalBottle", goal, {0, 0}, {46, 12}, {26, 66});
        image(bottle, "bottle_wine_green").raycastTarget = false;
        eng::GameObject& count = node("GoalCount", goal, {0, 0}, {80, 14}, {130, 64});
        out.goalCount = &text(count, "0/0", 50, {255, 226, 120, 255}, false);
        out.goalCount->outlineWidth = 3;
        goal.setActive(false);
    }

    // Start screen.
    eng::GameObject& playScreen = fill("playScreen", canvas);
    {
        eng::GameObject& title = node("Title", playScreen, {0.5f, 1}, {0, -230}, {1200, 260});
        text(title, "TOPPLE", 210, {255, 214, 90, 255});
        title.getComponent<eng::Label>()->outlineWidth = 9;
        pillButton("PlayBtn", playScreen, "green", "PLAY", {0.5f, 0.5f}, {0, -20},
                   [](Manager& m) {
                       if (m.playScreen) m.playScreen->setActive(false);
                       m.InstPlatform(Manager::PlatformNo);
                   },
                   {480, 164})
            .getComponent<eng::Button>()
            ->focusPriority = 1;
        pillButton("LevelsBtn", playScreen, "blue", "LEVELS", {0.5f, 0.5f}, {0, -210}, [](Manager& m) { m.Levels(); });
        const char* icons[] = {"settings", "info", "leaderboard", "share", "rate"};
        const char* names[] = {"SettingsBtn", "InfoBtn", "LeaderboardBtn", "ShareBtn", "RateUsBtn"};
        const Action actions[] = {
            [](Manager& m) { m.SettingsOnOff(); }, [](Manager& m) { m.ShowInfo(); },
            [](Manager& m) { m.GoToLeaderBoard(0); }, [](Manager& m) { m.Share(); }, [](Manager& m) { m.Rate(); }};
        for (int i = 0; i < 5; ++i) {
            eng::GameObject& b = iconButton(names[i], playScreen, i == 2 ? "green" : "orange", icons[i], {0.5f, 0},
                                            {(i - 2) * 190.0f, 120}, actions[i], 140);
            if (i >= 2) b.addComponent<NeedsHost>();  // leaderboard, share, rate
        }
        // The login button shows the player's name once logged in (the leaderboard sets it).
        eng::GameObject& logIn = button("LogInBtn", playScreen, "button_pill_green", {0, 1}, {250, -90}, {380, 110},
                                        [](Manager& m) { m.LogIn(); });
        logIn.addComponent<NeedsHost>();
        out.playerName = &text(node("PlayerName", logIn, {0.5f, 0.5f}, {0, 6}, {340, 90}), "Log In", 40, kWhite, false);
        // A long name is drawn smaller, then cut with an ellipsis.
        out.playerName->minFontSize = 26;
        // The player's leaderboard picture beside it (the leaderboard icon until one arrives).
        eng::GameObject& frame = node("LeaderFrame", playScreen, {0, 1}, {120, -90}, {110, 110});
        image(frame, "button_round_blue").raycastTarget = false;
        frame.addComponent<NeedsHost>();
        eng::GameObject& pic = node("ImageForLeaderboard", frame, {0.5f, 0.5f}, {0, 3}, {70, 70});
        out.leaderImage = &image(pic, "icon_leaderboard");
        out.leaderImage->preserveAspect = true;
        out.leaderImage->raycastTarget = false;
        eng::GameObject& logOut = pillButton("LogOutBtn", playScreen, "orange", "Log Out", {0, 1}, {250, -90},
                                             [](Manager& m) { m.LogOut(); }, {380, 110});
        logOut.addComponent<NeedsHost>();
        logOut.setActive(false);
    }
    out.canvas = &canvas;
    out.pauseBtn = &pauseBtn;
    out.levelGoal = &goal;
    out.playScreen = &playScreen;
    return out;
}

}  // namespace game::mainscene
