// The real game under the headless runner: a drag from the slingshot aimed at a bottle, the dots
// it shows, and the released ball's flight through them into the bottle, which falls off its
// plank.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessGame.h"

namespace {


struct P {
    float x = 0, y = 0;
};

std::vector<const nlohmann::json*> objects(const nlohmann::json& d, const std::string& name) {
    std::vector<const nlohmann::json*> out;
    for (const auto& o : d["objects"])
        if (o.value("name", "") == name) out.push_back(&o);
    return out;
}
P pos(const nlohmann::json& o) { return {o["pos"][0].get<float>(), o["pos"][1].get<float>()}; }

float distanceToPath(P p, const std::vector<P>& path) {
    float best = 1e9f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        float ax = path[i].x, ay = path[i].y, bx = path[i + 1].x - ax, by = path[i + 1].y - ay;
        float l2 = bx * bx + by * by;
        float t = l2 > 0 ? std::clamp(((p.x - ax) * bx + (p.y - ay) * by) / l2, 0.0f, 1.0f) : 0;
        best = std::min(best, std::hypot(p.x - ax - bx * t, p.y - ay - by * t));
    }
    return best;
}

std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

}  // namespace

TEST(HeadlessShot, ADragFromTheSlingshotFliesWhereThePreviewShowedAndKnocksABottleOff) {
    auto dir = std::filesystem::temp_directory_path() / ("topple_shot_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        HeadlessGame game(dir);
        ASSERT_TRUE(game.ok());
        for (const char* line : {"wait 4", "click ContinueBtn", "wait 2", "click PlayBtn", "wait 1.5"}) game.send(line);
        nlohmann::json d = game.dump();
        ASSERT_FALSE(d.is_discarded());
        ASSERT_EQ(d["scene"], "MainScene");
        auto bottles = objects(d, "Bottle");
        ASSERT_FALSE(bottles.empty());
        P target = pos(*bottles[0]);
        for (auto* b : bottles)
            if (pos(*b).x < target.x) target = pos(*b);
        target.y += 0.1f;  // a little above the bottle's middle
        const float ppu = 108, g = 9.81f, vx = 9.0f;

        // Press in the middle of the screen and pull back; correct the pull once for where the
        // stretched pocket really holds the ball.
        const P press{1300, 560};
        game.send("press " + num(press.x) + " " + num(press.y));
        P launch = pos(*objects(d, "armHolder")[0]);
        P pointer = press;
        for (int pass = 0; pass < 3; ++pass) {
            float t = (target.x - launch.x) / vx;
            float vy = (target.y - launch.y + 0.5f * g * t * t) / t;
            P to{press.x - vx / 2 * ppu, press.y - vy / 2 * ppu};
            for (int i = 1; i <= 6; ++i)
                game.send("move " + num(pointer.x + (to.x - pointer.x) * i / 6) + " " + num(pointer.y + (to.y - pointer.y) * i / 6));
            pointer = to;
            nlohmann::json held = game.dump();
            auto ball = objects(held, "Ball");
            ASSERT_EQ(ball.size(), 1u);
            launch = pos(*ball[0]);
        }
        nlohmann::json aimed = game.dump();
        std::vector<P> dots;
        for (int i = 0; i < 15; ++i) {
            auto dot = objects(aimed, "Dot" + std::to_string(i));
            ASSERT_EQ(dot.size(), 1u);
            EXPECT_TRUE((*dot[0])["active"].get<bool>());
            dots.push_back(pos(*dot[0]));
        }
        game.send("screenshot " + (dir / "aim.png").string());

        // Release straight after the last move and follow the ball.
        game.send("release");
        std::vector<P> path;
        for (int i = 0; i < 95; ++i) {  // 1.5 s and a little more
            nlohmann::json f = game.dump();
            auto ball = objects(f, "Ball");
            ASSERT_EQ(ball.size(), 1u);
            path.push_back(pos(*ball[0]));
            game.send("frames 1");
        }
        // The dots the ball reaches before it meets the bottle.
        float worst = 0;
        int compared = 0;
        for (P dot : dots) {
            if (dot.x > target.x - 0.5f || dot.x > path.back().x) break;
            worst = std::max(worst, distanceToPath(dot, path));
            ++compared;
        }
        EXPECT_GE(compared, 5);
        EXPECT_LT(worst, 0.15f) << "largest distance from a dot to the flight";

        game.send("wait 4");
        nlohmann::json after = game.dump();
        int fallen = after["statics"]["BottleScript.bottlesFall"].get<int>();
        bool offPlank = fallen >= 1;
        for (auto* b : objects(after, "Bottle"))
            if (pos(*b).y < target.y - 1.0f) offPlank = true;
        EXPECT_TRUE(offPlank) << "a bottle fell off its plank";
    }
    std::filesystem::remove_all(dir);
}
