/*
 * Plays the game through synthetic pointer input and looks for the best next shot by trying
 * candidates in forked processes. searchShot sends the coarse grid through tryShots, ranks the
 * outcomes with better and same, and refines the winner with around. In each child Player::shoot
 * drags, waits for rest and reads the outcome from the game's static state, then a pipe carries it
 * back. The parent's own game does not play the shots, so a caller that wants the chosen one
 * played has to shoot it itself.
 */
#include "verify/ShotSearch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "audio/SoundBank.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/SettingsStore.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "layout/Destructible.h"
#include "layout/ReposPlatformAspect.h"
#include "layout/platformScipt.h"
#include "layout/platformSciptXaxis.h"
#include "verify/HudClearance.h"

namespace verify {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;
}  // namespace

double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// ---- driving the game ---------------------------------------------------------------------------

Player::Player(std::function<void()> tick) : tick_(std::move(tick)) {
    if (!tick_) tick_ = [] { eng::Engine::get().tick(kFrame); };
}

void Player::frames(int n) {
    for (int i = 0; i < n; ++i) tick_();
}

void Player::smashCrates() {
    for (Destructible* d : eng::findAll<Destructible>()) {
        if (d->gameObject().destroyRequested()) continue;
        eng::Vec2 px = eng::mainCamera().worldToScreenPoint(d->transform().position()).xy();
        // The press gets a frame of its own before the release, so the game can see the two as
        // separate input states.
        eng::input().pointerDown(px);
        frames(1);
        eng::input().pointerUp(px);
        frames(2);
    }
    // Let the pieces settle and go (they live 2 s) before the first shot.
    if (eng::find("CrateBroken")) frames(150);
}

std::pair<eng::Vec2, eng::Vec2> Player::dragFor(Shot s) const {
    eng::Camera& cam = eng::mainCamera();
    eng::Vec2 d = pullPixels(s);
    float w = float(cam.pixelWidth()), h = float(cam.pixelHeight());
    eng::Vec2 c{w * 0.5f, h * 0.45f};
    eng::Vec2 press = c + d * 0.5f, release = c - d * 0.5f;
    // Slide the pair inside the screen (below the top strip where a press is refused).
    float top = h * 0.92f - 2;
    // Both ends move by the same offset, which keeps the pull intact. On a screen 1000 pixels high
    // top is 918, so a press at y = 950 lowers both ends by 32.
    float dx = 0, dy = 0;
    for (eng::Vec2 q : {press, release}) {
        if (q.x < 2) dx = std::max(dx, 2 - q.x);
        if (q.x > w - 2) dx = std::min(dx, w - 2 - q.x);
        if (q.y < 2) dy = std::max(dy, 2 - q.y);
        if (q.y > top) dy = std::min(dy, top - q.y);
    }
    press += eng::Vec2{dx, dy};
    release += eng::Vec2{dx, dy};
    return {press, release};
}

eng::Vec2 Player::pullPixels(Shot s) {
    eng::Camera& cam = eng::mainCamera();
    // orthographicSize is half the visible height: 1000 pixels at size 5 make 100 pixels per unit,
    // so a pull of 3 is 300 pixels long.
    float ppu = float(cam.pixelHeight()) / (2.0f * cam.orthographicSize);
    float a = s.angleDeg * kPi / 180.0f;
    // The vector points along the launch, and dragFor puts the press at its head and the release
    // at its tail. For angle 0 the finger thus moves left and the ball flies right.
    return {std::cos(a) * s.pull * ppu, std::sin(a) * s.pull * ppu};
}

OpenArea Player::openArea() {
    eng::Camera& cam = eng::mainCamera();
    OpenArea area;
    area.width = float(cam.pixelWidth());
    area.height = float(cam.pixelHeight());
    // dragFor uses the same share of the height for its top limit, so the two have to change
    // together.
    area.topLimit = area.height * 0.92f;
    for (const HudRect& h : screenOfScene().hud) {
        // Box corners are sorted again after the conversion, because contains expects x0 <= x1 and
        // y0 <= y1.
        eng::Vec2 a = cam.worldToScreenPoint({h.box.x0, h.box.y0, 0}).xy();
        eng::Vec2 b = cam.worldToScreenPoint({h.box.x1, h.box.y1, 0}).xy();
        area.blocked.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    return area;
}

Outcome Player::shoot(Shot s) {
    auto [press, release] = dragFor(s);
    return shootDrag(press, release);
}

Outcome Player::shootDrag(eng::Vec2 press, eng::Vec2 release) {
    double t0 = cpuNow();
    double simStart = eng::Time::time();
    eng::Input& in = eng::input();
    in.pointerDown(press);
    frames(1);
    const int steps = HumanHand::kDragSteps;
    // Each move gets its own frame, and the last one, at t = 1, already lies on the release point.
    // With the press and release frames the drag takes ten frames before settling begins.
    for (int i = 1; i <= steps; ++i) {
        float t = float(i) / steps;
        in.pointerMove(press + (release - press) * t);
        frames(1);
    }
    in.pointerUp(release);
    frames(1);
    settle();
    // Read only after settling, since bottles may still fall and the level may still be won while
    // things move.
    Outcome o = outcome();
    o.simSeconds = eng::Time::time() - simStart;
    o.cpuSeconds = cpuNow() - t0;
    return o;
}

Outcome Player::outcome() const {
    Outcome o;
    o.fallen = BottleScript::bottlesFall;
    o.completed = BottleScript::LevelCompleted ? 1 : 0;
    // Stars count only for a won level, so whatever StarsToDisplay holds during an unfinished one
    // is not reported.
    o.stars = o.completed ? BottleScript::StarsToDisplay : 0;
    o.ballsLeft = Manager::TotalBalls;
    return o;
}

int Player::bottlesLeft() const {
    int n = 0;
    for (eng::GameObject* o : eng::allObjects(false))
        if (o->compareTag("bottle") && !o->destroyRequested()) ++n;
    return n;
}

bool Player::ridesMover(eng::GameObject& o) {
    // The walk begins at the parent, so a mover component on the object itself does not count.
    for (eng::Transform* t = o.transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<platformScipt>() || t->gameObject().getComponent<platformSciptXaxis>())
            return true;
    return false;
}

void Player::settle() {
    int still = 0;
    for (int f = 0; f < 270; ++f) {
        frames(1);
        if (BottleScript::LevelCompleted) {
            frames(2);
            return;
        }
        bool moving = false;
        for (eng::Rigidbody2D* rb : eng::findAll<eng::Rigidbody2D>()) {
            eng::GameObject& o = rb->gameObject();
            if (rb->bodyType() != eng::BodyType::Dynamic || o.destroyRequested()) continue;
            bool ball = o.compareTag("ball"), bottle = o.compareTag("bottle");
            if (!ball && !bottle) continue;
            // A bottle carried by a moving platform may never come to rest, and waiting for it
            // would use up the whole time limit.
            if (bottle && ridesMover(o)) continue;
            // A ball rolling on the ground below every platform changes nothing any more.
            float floor = ball ? -0.85f * Manager::p.y : -2.0f * Manager::p.y;
            // Balls and bottles have different speed and height limits. With Manager::p.y = 5, a
            // ball is ignored at or below y = -4.25 and a bottle at or below -10.
            if (rb->velocity().length() > (ball ? 0.3f : 0.15f) && o.transform().position().y > floor) moving = true;
        }
        // A single moving frame starts the count again. Quiet frames count from the beginning, so
        // a scene at rest throughout returns on the 37th frame, when f reaches 36.
        still = moving ? 0 : still + 1;
        if (f >= 36 && still >= 18) return;
    }
}

// ---- trials in forked copies ----------------------------------------------------------------

bool writeAll(int fd, const void* data, std::size_t n) {
    const char* at = static_cast<const char*>(data);
    while (n > 0) {
        // A pipe may take fewer bytes than offered, so the loop continues from where the last
        // write stopped.
        ssize_t w = ::write(fd, at, n);
        if (w <= 0) return false;
        at += w;
        n -= std::size_t(w);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t n) {
    char* at = static_cast<char*>(data);
    while (n > 0) {
        ssize_t r = ::read(fd, at, n);
        // Zero means the writer closed early, for instance a child that died. The buffer may then
        // be partly filled, so callers must drop it on false.
        if (r <= 0) return false;
        at += r;
        n -= std::size_t(r);
    }
    return true;
}

void settleBeforeFork() {
    if (eng::Engine::exists()) (void)eng::settings().waitForFlush();
#if defined(__SANITIZE_ADDRESS__)
    // This sanitizer's allocator takes no lock around fork: a copy made while the synthesis thread
    // allocates waits on the allocator for ever. Glibc's allocator is safe, so only here it waits.
    waitForSoundBank();
#endif
}

std::vector<Outcome> tryShots(Player& g, const std::vector<Shot>& shots, int jobs) {
    // Results keep the order of shots. A trial that fails leaves its default Outcome, which ranks
    // as not won with no bottles fallen.
    std::vector<Outcome> out(shots.size());
    struct Running {
        pid_t pid;
        int fd;
        std::size_t index;
    };
    std::vector<Running> running;
    std::size_t next = 0;
    auto reap = [&](Running r) {
        Outcome o{};
        // A dead child ends this read instead of hanging it because the parent closes its own
        // write end right after each fork, before the next child could inherit it.
        bool whole = readAll(r.fd, &o, sizeof o);
        ::close(r.fd);
        ::waitpid(r.pid, nullptr, 0);
        if (whole) out[r.index] = o;
    };
    // Text still in a stdio buffer would be copied into the children and could be printed more
    // than once.
    std::fflush(nullptr);
    while (next < shots.size() || !running.empty()) {
        while (next < shots.size() && int(running.size()) < jobs) {
            int fds[2];
            // Failing to get a pipe is not final while trials run: the loop below reaps one, which
            // frees its descriptor, and then tries again.
            if (::pipe(fds) != 0) break;
            settleBeforeFork();
            pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                // The child works on its own copy of the game and leaves through _exit, so it runs
                // no exit handlers and never returns into this loop.
                Outcome o = g.shoot(shots[next]);
                writeAll(fds[1], &o, sizeof o);
                ::_exit(0);
            }
            ::close(fds[1]);
            if (pid < 0) {
                ::close(fds[0]);
                break;
            }
            running.push_back({pid, fds[0], next++});
        }
        // Nothing runs and nothing could be started, so the remaining shots keep their default
        // outcomes. This also ends the loop when jobs is zero or less.
        if (running.empty()) break;
        // Reaps in starting order, not finishing order; a later child that is done sooner leaves
        // its small result waiting in the pipe.
        reap(running.front());
        running.erase(running.begin());
    }
    return out;
}

// A strict order: equal outcomes are not better, so an earlier candidate keeps its place on a tie.
// Bottles down matter only between two shots that did not win, and balls left and times are not
// compared.
bool better(const Outcome& a, const Outcome& b) {
    if (a.completed != b.completed) return a.completed > b.completed;
    if (a.completed) return a.stars > b.stars;
    return a.fallen > b.fallen;
}

// ---- the search --------------------------------------------------------------------------------

namespace {
/// The grid's pull lengths, world units.
constexpr std::array<float, 7> kGridPulls{2.0f, 2.8f, 3.6f, 4.4f, 5.2f, 6.0f, 7.0f};
}  // namespace

std::vector<Shot> coarseGrid() {
    int from = -30, to = 90;
    // This test comes first, so the full sweep applies even when invertPosPlatform is set as well.
    // It gives 25 angles by 7 pulls, 175 shots; the other two ranges give 13 by 7, 91 shots.
    if (ReposPlatformAspect::Bounce || ReposPlatformAspect::NewObstacles) {
        to = 210;
    } else if (ReposPlatformAspect::invertPosPlatform) {
        from = 90;
        to = 210;
    }
    std::vector<Shot> g;
    // Angle is the outer loop and pull the inner one; searchShot recovers both from the index, so
    // this order must stay.
    for (int a = from; a <= to; a += 10)
        for (float pull : kGridPulls) g.push_back({float(a), pull});
    return g;
}

std::vector<Shot> around(Shot s, float da, float dp) {
    std::vector<Shot> v;
    // With 40 degrees, pull 5, da 5 and dp 0.06 this gives angles 35, 40, 45 and pulls 4.7, 5,
    // 5.3, leaving out the unchanged shot itself.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            if (i || j) v.push_back({s.angleDeg + da * float(i), s.pull * (1.0f + dp * float(j))});
    return v;
}

bool same(const Outcome& a, const Outcome& b) { return !better(a, b) && !better(b, a); }

Search searchShot(Player& g, int jobs, SearchTally& tally, bool first) {
    std::vector<Shot> grid = coarseGrid();
    std::vector<Outcome> res = tryShots(g, grid, jobs);
    // Outcomes carry the level's running total of fallen bottles, so a shot counts as a hit only
    // when it exceeds the number already down.
    const int before = BottleScript::bottlesFall;
    std::size_t best = 0;
    for (std::size_t i = 0; i < res.size(); ++i) {
        if (first) {
            tally.candidates++;
            if (res[i].fallen > before) tally.hitting++;
        }
        tally.simSeconds += res[i].simSeconds;
        tally.cpuSeconds += res[i].cpuSeconds;
        if (better(res[i], res[best])) best = i;
    }
    const std::size_t pulls = kGridPulls.size();
    auto neighbours = [&](std::size_t i) {
        int n = 0;
        for (std::size_t j = 0; j < res.size(); ++j) {
            // An index splits into angle row and pull column: 16 is row 2, column 2, which on a
            // grid from -30 is -10 degrees with pull 3.6. The casts to long matter because
            // unsigned differences would wrap for lower neighbours.
            long da = long(j / pulls) - long(i / pulls), dp = long(j % pulls) - long(i % pulls);
            if (j != i && da >= -1 && da <= 1 && dp >= -1 && dp <= 1 && same(res[j], res[best])) ++n;
        }
        return n;
    };
    std::size_t centre = best;
    int most = neighbours(best);
    // best is the first of its equals, so no earlier shot can tie with it. The strict comparison
    // keeps the earliest among equally surrounded shots.
    for (std::size_t i = best + 1; i < res.size(); ++i)
        if (same(res[i], res[best]))
            if (int n = neighbours(i); n > most) {
                most = n;
                centre = i;
            }
    Search s{grid[centre], res[centre]};
    if (!s.out.completed || s.out.stars < 3) {
        // Refine around the best: half steps, then quarter steps.
        for (auto [da, dp] : {std::pair{5.0f, 0.06f}, std::pair{2.5f, 0.03f}}) {
            // The candidates are fixed before the round's results come in, and the second round
            // centres on the winner of the first. Refining costs 16 more trials, and a shot is
            // replaced only by a strictly better one.
            std::vector<Shot> fine = around(s.chosen, da, dp);
            std::vector<Outcome> fr = tryShots(g, fine, jobs);
            for (std::size_t i = 0; i < fr.size(); ++i) {
                tally.simSeconds += fr[i].simSeconds;
                tally.cpuSeconds += fr[i].cpuSeconds;
                if (better(fr[i], s.out)) {
                    s.out = fr[i];
                    s.chosen = fine[i];
                }
            }
        }
    }
    return s;
}

int starShots() {
    // With 3 static platforms the limit is 5 shots, unless fewer balls are available: 10 balls
    // give 5, 4 balls give 4.
    return std::min(ReposPlatformAspect::NoOfBalls, ReposPlatformAspect::NoOfPlatformsStatic + 2);
}

}  // namespace verify
