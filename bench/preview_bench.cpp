// How truthfully the preview dots show the flight: in the main scene, for pulls in several
// directions and lengths (launch force 2 and up), from a slingshot on the left and on the right,
// released while still or straight after the last move, the largest distance between a dot and
// the released ball's real path over its first 1.5 s before its first contact.
//
// Figure: preview_max_deviation (world units).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "game/Manager.h"
#include "layout/ReposPlatformAspect.h"
#include "art/Art.h"
#include "scenes/MainScene.h"
#include "shooting/ArrowScript.h"
#include "shooting/BowControl.h"
#include "shooting/TrajectoryScript.h"

namespace {

float distanceToPath(eng::Vec2 p, const std::vector<eng::Vec2>& path) {
    float best = 1e9f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        eng::Vec2 a = path[i], ab = path[i + 1] - a;
        float len2 = ab.sqrLength();
        float t = len2 > 0 ? eng::clampf(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0, 1) : 0;
        best = std::min(best, eng::distance(p, a + ab * t));
    }
    return best;
}

struct Shot {
    eng::Vec2 pullPx;
    int holdFrames;
};

/// Largest dot-to-path distance over every shot, from a slingshot on the left or (inverted) right.
float measure(bool inverted) {
    eng::Engine engine({1920, 1080, 3});
    eng::Input& in = engine.input();
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) engine.tick(1.0f / 60);
    };
    game::buildMainScene();
    tick(40);  // the manager's start routine places the slingshot
    if (Manager::instance && Manager::instance->playScreen) Manager::instance->playScreen->setActive(false);
    ReposPlatformAspect::invertPosPlatform = inverted;
    BowControl* bow = eng::findFirst<BowControl>();
    if (!bow || !Manager::instance || !Manager::instance->SlingShot) return 1e9f;
    eng::Vec3 at = Manager::instance->SlingShot->transform().position();
    if (inverted) Manager::instance->SlingShot->transform().setPosition({-at.x, at.y, 0});
    TrajectoryScript* traj = eng::findFirst<TrajectoryScript>();

    const float s = inverted ? -1.0f : 1.0f;
    const Shot shots[] = {{{400, 150}, 4}, {{400, 150}, 0}, {{250, 300}, 4}, {{650, 60}, 0},  {{150, 450}, 4},
                          {{90, 120}, 0},  {{-300, 200}, 4}, {{520, -80}, 4}, {{300, 320}, 0}, {{700, 250}, 0}};
    float worst = 0;
    for (const Shot& shot : shots) {
        Manager::TotalBalls = Manager::TotalBallsCurrent = 10;
        eng::Vec2 from{960, 560}, pull{shot.pullPx.x * s, shot.pullPx.y};
        in.pointerDown(from);
        tick(1);
        for (int i = 1; i <= 10; ++i) {
            in.pointerMove(from - pull * (float(i) / 10));
            tick(1);
        }
        tick(shot.holdFrames);
        std::vector<eng::Vec2> dots;
        for (auto& d : traj->trajectoryPoints) dots.push_back(d->transform().position().xy());
        in.pointerUp(from - pull);
        tick(1);
        ArrowScript* ball = bow->newArrow.get();
        if (!ball) return 1e9f;
        auto* rb = ball->gameObject().getComponent<eng::Rigidbody2D>();
        std::vector<eng::Vec2> path{ball->transform().position().xy()};
        eng::Vec2 lastV = rb->velocity();
        const float g = eng::physics().gravity().length();
        for (int i = 0; i < 100; ++i) {
            tick(1);
            eng::Vec2 v = rb->velocity();
            // A change of velocity other than gravity's is a contact: the flight ends there.
            float expected = g * eng::Time::deltaTime();
            if (std::fabs(v.x - lastV.x) > 0.2f || std::fabs((lastV.y - v.y) - expected) > 0.25f) break;
            lastV = v;
            path.push_back(ball->transform().position().xy());
        }
        float reach = path.back().x;
        for (eng::Vec2 d : dots) {
            bool reached = pull.x >= 0 ? d.x <= reach : d.x >= reach;
            if (reached) worst = std::max(worst, distanceToPath(d, path));
        }
        eng::destroy(ball->gameObject());
        tick(1);
    }
    return worst;
}

void BM_PreviewDeviation(benchmark::State& state) {
    eng::setLogEcho(false);
    game::registerArt();
    float worst = 0;
    for (auto _ : state) worst = std::max(measure(false), measure(true));
    ReposPlatformAspect::invertPosPlatform = false;
    state.counters["FIGURE_preview_max_deviation"] = worst;
    state.SetLabel("world units");
}
BENCHMARK(BM_PreviewDeviation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
