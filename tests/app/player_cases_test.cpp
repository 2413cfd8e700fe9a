// What a player meets, played through the headless runner: a resize before and during a level,
// the pause and its resume, the back key on a result panel, a panel opening during an aim,
// leaving a level with balls in play, the goal display, the level select's stars, the buttons
// that need a host, the first level's aiming hint and the failure card's first frame. One table row per case: a saved store to
// start from, the script, and what the dumps must show.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessGame.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Plays each row of kCases in its own HeadlessGame and checks the JSON dumps the game gives back.
// The single test writes the row's store to settings.json, starts the game on that folder and
// hands the row a Play, whose methods send script lines and take dumps. The free helpers only read
// a dump: they find objects by name and give their position, text or static values. A row has to
// go through toStart or toLevel before it touches anything else, and an aim leaves the pointer
// down until a release is sent.
struct P {
    float x = 0, y = 0;
};

// The pointers lead into `d`, so the dump must outlive them: keep it in a named variable when the
// result is used beyond the same expression. With activeOnly false, objects that are present but
// inactive count too.
std::vector<const Json*> all(const Json& d, const std::string& name, bool activeOnly = true) {
    std::vector<const Json*> out;
    for (const auto& o : d["objects"])
        if (o.value("name", "") == name && (!activeOnly || o.value("active", false))) out.push_back(&o);
    return out;
}
// Null when nothing matches. The pointer leads into `d`, with the same lifetime rule as all().
const Json* first(const Json& d, const std::string& name, bool activeOnly = true) {
    auto v = all(d, name, activeOnly);
    return v.empty() ? nullptr : v[0];
}
// An inactive object and one that does not exist both give false; to tell them apart, call all()
// with activeOnly false.
bool shown(const Json& d, const std::string& name) { return first(d, name) != nullptr; }
P pos(const Json& o) { return {o["pos"][0].get<float>(), o["pos"][1].get<float>()}; }
/// Where the first active object `name` stands; a failure (and NaN) when there is none.
P at(const Json& d, const std::string& name) {
    const Json* o = first(d, name);
    if (!o) {
        // ADD_FAILURE records the failure without leaving the function. It is needed beside the
        // NaN, because NaN is unequal to everything and a caller's EXPECT_NE would otherwise pass
        // with no object there.
        ADD_FAILURE() << "no active " << name;
        return {std::nanf(""), std::nanf("")};
    }
    return pos(*o);
}
std::string textOf(const Json& d, const std::string& name) {
    const Json* o = first(d, name);
    return o && o->contains("text") ? (*o)["text"].get<std::string>() : std::string("<none>");
}
int statInt(const Json& d, const char* key) { return d["statics"][key].get<int>(); }
// Script coordinates are rounded to a tenth of a pixel, so 813.96 is sent as "814.0".
std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

/// One game, driven line by line, with the steps a player takes.
struct Play {
    HeadlessGame& g;

    // Sends the lines in order and takes no dump between them, so a row that must see a state in
    // the middle has to split its list there.
    void lines(std::initializer_list<const char*> ls) {
        for (const char* l : ls) g.send(l);
    }
    Json dump() { return g.dump(); }
    /// From the loading screen to the start screen.
    void toStart() { lines({"frames 320", "click ContinueBtn", "wait 2"}); }
    /// From the start screen into the saved level, laid out and settled.
    void toLevel() {
        toStart();
        lines({"click PlayBtn", "wait 1.5"});
    }
    /// Presses in the open and pulls back so that the ball flies through (tx, ty): aimed from
    /// where the stretched pocket holds it, corrected twice. Leaves the pointer down.
    void aimAt(P target, float vx = 9.0f) {
        // Pixels per world unit, taking the view as 10 units high (a halfHeight of 5): a screen
        // 1080 pixels high gives 108. A camera with another halfHeight would make the pull
        // computed below wrong.
        const float ppu = float(dump()["camera"]["size"][1].get<int>()) / 10.0f, gravity = 9.81f;
        const P press{1300, 560};
        g_send("press " + num(press.x) + " " + num(press.y));
        Json d = dump();
        // Before any pull there may be no ball to measure from, so the first pass starts from
        // "finger", or from the origin when that is not active.
        P launch = first(d, "finger") ? at(d, "finger") : P{};
        P pointer = press;
        for (int pass = 0; pass < 3; ++pass) {
            // Flight time at horizontal speed vx: a target 9 units to the right takes 1 second at
            // the default 9. The floor of 0.2 keeps the division below away from zero and negative
            // times when the target is level with the launch point or behind it.
            float t = std::max((target.x - launch.x) / vx, 0.2f);
            // Solves target.y = launch.y + vy*t - gravity*t*t/2 for vy. With t = 1 and a target at
            // launch height, vy is 4.905.
            float vy = (target.y - launch.y + 0.5f * gravity * t * t) / t;
            // The pointer goes opposite to the wanted velocity, half a world unit of pull for each
            // unit of speed. At 108 pixels per unit, vx 9 and vy 4.905 move it 486 left and about
            // 265 down in y, from (1300, 560) to about (814, 295).
            P to{press.x - vx / 2 * ppu, press.y - vy / 2 * ppu};
            // Six even steps from the last pointer position; the sixth lands exactly on `to`.
            for (int i = 1; i <= 6; ++i)
                g_send("move " + num(pointer.x + (to.x - pointer.x) * i / 6) + " " +
                       num(pointer.y + (to.y - pointer.y) * i / 6));
            pointer = to;
            // Moving the pointer also moves the held ball, so the next pass aims from where the
            // ball is now. The dump is named because `ball` points into it. Without an active ball
            // the old launch point is kept.
            const Json held = dump();
            if (const Json* ball = first(held, "Ball")) launch = pos(*ball);
        }
    }
    /// A shot at the nearest bottle still standing.
    void shootNearestBottle() {
        Json d = dump();
        auto bottles = all(d, "Bottle");
        // A fatal assertion returns only from this method; the calling row goes on to its next
        // step.
        ASSERT_FALSE(bottles.empty());
        P target = pos(*bottles[0]);
        // Nearest means the smallest x, as the slingshot stands on the left side of the view.
        // `bottles` points into `d`, which therefore has to live through the loop.
        for (auto* b : bottles)
            if (pos(*b).x < target.x) target = pos(*b);
        // Aims 0.1 units above the bottle's own position.
        aimAt({target.x, target.y + 0.1f});
        g_send("release");
    }
    /// Wins the level by shooting at its bottles.
    void win() {
        // The flag is read before each shot, so a level that is already won gets no further shot,
        // and five misses end the loop instead of running on.
        for (int shot = 0; shot < 5 && !dump()["statics"]["BottleScript.LevelCompleted"].get<bool>(); ++shot) {
            shootNearestBottle();
            g_send("wait 3");
        }
        ASSERT_TRUE(dump()["statics"]["BottleScript.LevelCompleted"].get<bool>()) << "the level was won";
    }
    /// Spends every ball: each drawn, let back to a short pull and dropped from the sling.
    void spendAll() {
        // Five rounds use up the five balls the first level starts with; a level with more would
        // still have some left. Each pull goes 60 pixels down and comes back to 15 before the
        // release.
        for (int i = 0; i < 5; ++i) lines({"press 1300 560", "move 1300 500", "move 1300 545", "release", "frames 2"});
    }
    void g_send(const std::string& l) { g.send(l); }
};

// A `{}` store in the table is a null Json, which counts as empty, so no settings file is written
// for that row. A list of name and value pairs becomes a JSON object.
struct Case {
    const char* name;
    Json store;  // the saved settings the game starts from
    std::function<void(Play&)> play;
};

/// Everything a level placed, and the slingshot, lies inside the view the camera shows.
void expectAllInView(const Json& d, const char* when) {
    // Half the view in world units, taken as centred on the origin. At 1024x768 with a halfHeight
    // of 5, halfWidth is 5 * 1024 / 768, about 6.667.
    const float half = d["camera"]["halfHeight"].get<float>();
    const float aspect = d["camera"]["size"][0].get<float>() / d["camera"]["size"][1].get<float>();
    const float halfWidth = half * aspect;
    int checked = 0;
    for (const auto& o : d["objects"]) {
        if (!o.value("active", false)) continue;
        const std::string tag = o.value("tag", ""), name = o.value("name", "");
        if (tag != "bottle" && tag != "platform" && tag != "obstacle" && name != "SlingShot") continue;
        P p = pos(o);
        // Compares the object's position, not its outline, so a part of it may still reach past
        // the edge. These checks are not fatal, so every object outside the view is reported, with
        // its path.
        EXPECT_LE(std::fabs(p.x), halfWidth + 1e-3f) << when << ": " << o["path"] << " at x " << p.x;
        EXPECT_LE(std::fabs(p.y), half + 1e-3f) << when << ": " << o["path"] << " at y " << p.y;
        ++checked;
    }
    // Without a minimum, a dump with no matching objects would pass with nothing checked.
    EXPECT_GE(checked, 3) << when;
}

const Case kCases[] = {
    {"a level started after a resize is laid out for the new screen",
     {{"PlatformNo", 5}, {"LevelUnlocked5", 1}},
     [](Play& p) {
         p.toStart();
         p.lines({"resize 1024 768", "click PlayBtn", "wait 1.5"});
         Json d = p.dump();
         EXPECT_NEAR(d["statics"]["Manager.p"][0].get<float>(), -5.0f * 1024 / 768, 1e-3f);
         EXPECT_FLOAT_EQ(d["camera"]["halfHeight"].get<float>(), 5.0f);
         // The sling stands at 70 percent of the way from the centre to the left edge: 0.7 *
         // -6.667 is about -4.667 on this screen.
         EXPECT_NEAR(at(d, "SlingShot").x, -5.0f * 1024 / 768 * 0.7f, 1e-3f);
         expectAllInView(d, "after the start");
     }},
    {"a resize during a level keeps the level in view, and a restart lays out anew",
     {{"PlatformNo", 5}, {"LevelUnlocked5", 1}},
     [](Play& p) {
         p.toLevel();
         // A 4:3 screen, an upright one and a very wide one, in the same running level. Only the
         // view is checked here, not halfHeight; the exact value of 5 is asked for after the
         // restart.
         for (const char* size : {"resize 1024 768", "resize 1080 1920", "resize 2340 1080"}) {
             p.lines({size, "frames 2"});
             expectAllInView(p.dump(), size);
         }
         p.lines({"resize 1440 1080", "frames 2", "click PauseBtn", "click RestartBtn", "wait 1"});
         Json d = p.dump();
         EXPECT_FLOAT_EQ(d["camera"]["halfHeight"].get<float>(), 5.0f) << "the new layout fits the screen itself";
         EXPECT_NEAR(d["statics"]["Manager.p"][0].get<float>(), -5.0f * 1440 / 1080, 1e-3f);
         expectAllInView(d, "after the restart");
     }},
    {"pause holds a ball in flight and the game clock; resume and back go on from there",
     {},
     [](Play& p) {
         p.toLevel();
         p.shootNearestBottle();
         // Only five frames after the release, so that the pause catches the ball in the air.
         p.lines({"frames 5", "click PauseBtn"});
         Json a = p.dump();
         ASSERT_TRUE(shown(a, "ResumeBtn"));
         EXPECT_EQ(textOf(a, "Ribbon"), "PAUSE");
         EXPECT_EQ(a["camera"]["timeScale"].get<float>(), 0.0f);
         p.lines({"frames 240"});
         Json b = p.dump();
         // An exact comparison on purpose: over 240 paused frames the ball may not move at all.
         // at() also fails if the ball has gone.
         EXPECT_EQ(at(b, "Ball").x, at(a, "Ball").x) << "the ball waits under the panel";
         EXPECT_EQ(b["time"], a["time"]);
         EXPECT_FALSE(shown(b, "NextPlatformsGO"));
         p.lines({"click ResumeBtn", "frames 3"});
         Json c = p.dump();
         EXPECT_FALSE(shown(c, "RestartGO"));
         EXPECT_NE(at(c, "Ball").x, at(b, "Ball").x) << "it flies on";
         EXPECT_GT(c["time"].get<float>(), b["time"].get<float>());
         // The back key pauses and resumes too.
         p.lines({"key back"});
         EXPECT_TRUE(shown(p.dump(), "ResumeBtn"));
         p.lines({"key back", "frames 1"});
         Json e = p.dump();
         EXPECT_FALSE(shown(e, "RestartGO"));
         EXPECT_EQ(e["camera"]["timeScale"].get<float>(), 1.0f);
     }},
    {"losing the window pauses a level being played, and only then",
     {},
     [](Play& p) {
         p.toStart();
         p.lines({"unfocus", "frames 1"});
         EXPECT_FALSE(shown(p.dump(), "RestartGO")) << "nothing to pause on the start screen";
         p.lines({"click PlayBtn", "wait 1.5", "unfocus", "frames 1"});
         Json d = p.dump();
         EXPECT_TRUE(shown(d, "ResumeBtn"));
         EXPECT_EQ(d["camera"]["timeScale"].get<float>(), 0.0f);
         // One click on resume has to be enough, which shows that the second loss of the window
         // did not stack another pause.
         p.lines({"unfocus", "frames 1", "click ResumeBtn", "frames 1"});
         EXPECT_FALSE(shown(p.dump(), "RestartGO")) << "a second loss while paused changes nothing";
     }},
    {"back on the failure panel opens the level select",
     {},
     [](Play& p) {
         p.toLevel();
         p.spendAll();
         p.lines({"wait 4.5"});
         Json d = p.dump();
         ASSERT_TRUE(shown(d, "RestartGO"));
         EXPECT_FALSE(shown(d, "ResumeBtn")) << "nothing to resume when out of balls";
         p.lines({"key back", "frames 1"});
         Json e = p.dump();
         EXPECT_FALSE(shown(e, "RestartGO"));
         EXPECT_TRUE(shown(e, "LevelsPanel"));
         EXPECT_TRUE(shown(e, "Level1"));
     }},
    {"back on the level-complete panel opens the level select; the goal counted up on the way",
     {},
     [](Play& p) {
         p.toLevel();
         Json d = p.dump();
         EXPECT_TRUE(shown(d, "LevelGoal"));
         EXPECT_EQ(textOf(d, "GoalLevel"), "LEVEL 1");
         EXPECT_EQ(textOf(d, "GoalCount"), "0/2");
         p.shootNearestBottle();
         p.lines({"wait 3"});
         Json one = p.dump();
         const int fallen = statInt(one, "BottleScript.bottlesFall");
         // The shot may fell none, one or both bottles, so "1/2" is asked for only when exactly
         // one fell.
         if (fallen == 1) {
             EXPECT_EQ(textOf(one, "GoalCount"), "1/2");
         }
         p.win();
         Json won = p.dump();
         ASSERT_TRUE(shown(won, "NextPlatformsGO"));
         EXPECT_FALSE(shown(won, "LevelGoal")) << "the goal leaves with the level";
         p.lines({"key back", "frames 1"});
         Json e = p.dump();
         EXPECT_FALSE(shown(e, "NextPlatformsGO"));
         EXPECT_TRUE(shown(e, "LevelsPanel"));
     }},
    {"a panel opening during an aim takes the ball back",
     {},
     [](Play& p) {
         p.toLevel();
         // The pointer stays down after these moves, so the back key arrives in the middle of the
         // aim.
         p.lines({"press 1300 560", "move 1100 450", "move 900 400", "move 800 380"});
         ASSERT_TRUE(shown(p.dump(), "Ball"));
         p.lines({"key back", "frames 1"});
         Json d = p.dump();
         EXPECT_FALSE(shown(d, "Ball"));
         EXPECT_EQ(statInt(d, "Manager.TotalBallsCurrent"), 5) << "its icon is back";
         EXPECT_EQ(statInt(d, "Manager.TotalBalls"), 5);
         EXPECT_FALSE(d["statics"]["BowControl.isAiming"].get<bool>());
         for (int i = 0; i < 15; ++i) EXPECT_FALSE(shown(d, "Dot" + std::to_string(i)));
         p.lines({"release", "click ResumeBtn", "frames 2"});
         EXPECT_EQ(statInt(p.dump(), "Manager.TotalBalls"), 5) << "the release after it spends nothing";
         // A full shot after the cancelled one proves that the sling is usable again, and takes
         // the count from 5 to 4.
         p.shootNearestBottle();
         p.lines({"frames 2"});
         Json e = p.dump();
         EXPECT_EQ(statInt(e, "Manager.TotalBalls"), 4);
         EXPECT_TRUE(shown(e, "Ball")) << "the next shot flies";
     }},
    {"leaving a level removes its balls and decals, by every way out",
     {},
     [](Play& p) {
         p.toLevel();
         const char* ways[][2] = {{"PauseBtn", "HomeBtn"}, {"PauseBtn", "LevelsBtn"}, {"PauseBtn", "RestartBtn"}};
         for (auto& way : ways) {
             SCOPED_TRACE(way[1]);
             // Each way out leaves the game somewhere else, so this dump decides how to get back
             // into the level: after HomeBtn through the start screen, after LevelsBtn through the
             // level select. On the first round the level is already open and neither line is
             // sent.
             Json s = p.dump();
             if (shown(s, "playScreen")) p.lines({"click PlayBtn", "wait 1.5"});
             if (shown(s, "LevelsPanel")) p.lines({"click Level1", "wait 1.5"});
             p.lines({"drag 1300 560 1240 610 6", "wait 1.2"});  // a weak shot lands on the grass
             // A ball must be there before leaving, or finding none afterwards would prove
             // nothing.
             ASSERT_FALSE(all(p.dump(), "Ball").empty());
             p.g_send(std::string("click ") + way[0]);
             p.g_send(std::string("click ") + way[1]);
             p.lines({"frames 2"});
             Json d = p.dump();
             // activeOnly is false, so balls that were merely switched off would fail the check as
             // well.
             EXPECT_TRUE(all(d, "Ball", false).empty());
             EXPECT_TRUE(all(d, "DecalEff", false).empty());
         }
     }},
    {"a won level shows its three places on the level select, empty ones for the stars it lacks",
     {{"NoOfStars0", 0}, {"LevelUnlocked1", 1}, {"NoOfStars1", 3}, {"LevelUnlocked2", 1}},
     [](Play& p) {
         p.toStart();
         p.lines({"click LevelsBtn", "frames 2"});
         Json d = p.dump();
         // Store keys count levels from 0 and buttons from 1: NoOfStars0 belongs to Level1, and
         // LevelUnlocked2 opens Level3.
         auto starsOf = [&](int level) {
             int n = 0;
             for (const auto& o : d["objects"]) {
                 const std::string path = o.value("path", "");
                 // The slashes around the name matter: without the closing one, level 1 would also
                 // match Level10 to Level15. The name test then keeps only objects whose name
                 // begins with "Star".
                 if (o.value("active", false) && path.find("/Level" + std::to_string(level) + "/") != std::string::npos &&
                     o.value("name", "").rfind("Star", 0) == 0)
                     ++n;
             }
             return n;
         };
         EXPECT_EQ(starsOf(1), 3) << "won with 0 stars: three empty places";
         EXPECT_EQ(starsOf(2), 3) << "won with 3 stars";
         EXPECT_EQ(starsOf(3), 0) << "open, never won";
     }},
    {"without a host its buttons take no click and the rate prompt stays away",
     {{"ShowRate", 0}},
     [](Play& p) {
         p.toStart();
         Json d = p.dump();
         EXPECT_FALSE(shown(d, "RatePanel")) << "the third start, but no host to rate through";
         // The runner refuses a click when no active button has that name, so the row also needs
         // these four to be present, not hidden.
         for (const char* b : {"LeaderboardBtn", "ShareBtn", "RateUsBtn", "LogInBtn"}) p.g_send(std::string("click ") + b);
         p.lines({"frames 2"});
         Json e = p.dump();
         EXPECT_TRUE(e["sounds"].empty()) << "no click sound";
         EXPECT_FALSE(e["settings"].contains("Rated")) << "no change of state";
         EXPECT_TRUE(shown(e, "playScreen"));
     }},
    {"the first level shows how to aim until its first shot, and no other level does",
     {{"LevelUnlocked5", 1}},
     [](Play& p) {
         p.toLevel();
         EXPECT_TRUE(shown(p.dump(), "HintHand"));
         p.lines({"press 1300 560", "move 1280 545"});  // a touch that draws nothing
         EXPECT_FALSE(shown(p.dump(), "HintHand")) << "aside while the finger is down";
         p.lines({"release", "frames 2"});
         EXPECT_TRUE(shown(p.dump(), "HintHand")) << "back when the press made no shot";
         p.shootNearestBottle();
         p.lines({"frames 2"});
         EXPECT_FALSE(shown(p.dump(), "HintHand")) << "gone after the first shot";
         // Level6 can be entered because the store sets LevelUnlocked5, which counts from 0.
         p.lines({"click PauseBtn", "click LevelsBtn", "frames 2", "click Level6", "wait 1.5"});
         Json d = p.dump();
         EXPECT_EQ(textOf(d, "GoalLevel"), "LEVEL 6");
         EXPECT_FALSE(shown(d, "HintHand"));
     }},
    {"the failure card reads \"Out of balls!\" from its first frame",
     {},
     [](Play& p) {
         p.toLevel();
         p.spendAll();
         p.lines({"wait 3.5"});
         // Steps one frame at a time from shortly before the panel is due, so the first frame
         // showing it is the one checked. The return keeps later frames from counting; running
         // through all 120 is a failure.
         for (int i = 0; i < 120; ++i) {
             p.lines({"frames 1"});
             Json d = p.dump();
             if (!shown(d, "RestartGO")) continue;
             EXPECT_EQ(textOf(d, "MessageText"), "Out of balls!");
             EXPECT_EQ(textOf(d, "Ribbon"), "FAILED");
             return;
         }
         ADD_FAILURE() << "the failure panel never showed";
     }},
};

}  // namespace

// A fatal assertion inside a row returns only from that row's function, so the rows after it still
// run.
TEST(PlayerCases, WhatAPlayerMeets) {
    // A game that ended early (a script line it refused) must fail its case, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every row uses the same path, named after the process id. It is emptied before and after
        // each row so that no settings carry over.
        const fs::path dir = fs::temp_directory_path() / ("topple_player_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!c.store.empty()) std::ofstream(dir / "settings.json") << c.store.dump();
        {
            // The inner block destroys the game before its data folder is removed below.
            HeadlessGame game(dir);
            ASSERT_TRUE(game.ok());
            Play p{game};
            // A dump that is cut short or lacks a field can throw; catching it here turns that
            // into a failure of this row only.
            try {
                c.play(p);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "stopped: " << e.what();
            }
        }
        fs::remove_all(dir);
    }
}
