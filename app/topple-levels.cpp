// topple-levels: the level verifier.
//
//   topple-levels verify [--levels A-B] [--seeds N] [--aspects 16:9,19.5:9,4:3] [--jobs J] [--hands H]
//                        [--layout-only] [--verbose] [--screenshot DIR] [--markdown FILE]
//
// For every level, seed and aspect it starts the real main scene headless, starts the level as
// the level select does, and first watches it untouched in a forked copy: no piece may come near
// the HUD or leave the screen. Then it smashes the crates with taps and plays shot by shot
// through the slingshot (pointer press, drag and release, as a player's finger). Each shot is
// searched: a coarse grid of launch angles and pull strengths, then a refinement around the best.
// A candidate is tried in a forked copy of the process, so it starts from exactly the state the
// real play reached (the engine is deterministic for a seed and a fixed frame time). The best
// candidate is then played for real and the search moves on to the next shot. Before the first
// shot, human hands play the layout in copies of their own: each aims at what the search finds and
// releases with a person's errors, once per ball.
//
// Reported per level and aspect: the share of seeds won (at least one star) and won with three
// stars, the mean stars, the share of first-shot candidates that knock at least one bottle, the
// share of small variations (angle ±2°, strength ±5 %) of each winning shot that still win, the
// layouts too near the HUD, and the human hand's expected stars and win share; then the human
// curve per panel. The exit status is 0 when every level meets the bar (won in 90 % of the seeds,
// three stars in 25 %), no layout breaks the HUD clearance and the curve (judged on 20 plays or
// more) meets its targets; 1 otherwise.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "CommandLine.h"

#include "audio/SoundBank.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/SettingsStore.h"
#include "engine/UI.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "layout/LevelFile.h"
#include "engine/Resources.h"
#include <nlohmann/json.hpp>
#include "layout/ReposPlatformAspect.h"
#include "art/Art.h"
#include "layout/Levels.h"
#include "scenes/MainScene.h"
#include "shooting/ArrowScript.h"
#include "verify/Curve.h"
#include "verify/HudClearance.h"
#include "verify/HumanHand.h"
#include "verify/ShotSearch.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
/// Plays per level and aspect below which the human curve is printed but not judged.
constexpr int kCurveSeeds = 20;

struct Aspect {
    std::string name;
    int width, height;
};

using verify::Outcome;
using verify::Search;
using verify::Shot;
using verify::around;
using verify::inCopy;
using verify::readAll;
using verify::searchShot;
using verify::tryShots;
using verify::writeAll;

class Game : public verify::Player {
public:
    Game(const Aspect& a, std::uint32_t seed, int level) : level_(level) {
        eng::useHeadlessAudio(true);
        engine_ = std::make_unique<eng::Engine>(eng::EngineConfig{a.width, a.height, seed});
        eng::settings().setInt("SoundOn", 0);
        game::registerArt();
        game::registerMainScene();
        eng::loadScene("MainScene");
    }

    /// Starts the level as the level select does; false when it did not appear.
    bool startLevel() {
        for (int i = 0; i < 120 && !(Manager::instance && Manager::p.x < 0); ++i) frames(1);
        frames(40);  // the manager's start routine (two waits of 0.25 s)
        Manager* m = Manager::instance.get();
        if (!m) return false;
        if (m->playScreen) m->playScreen->setActive(false);
        if (m->RatePanel) m->RatePanel->setActive(false);
        m->InstPlatform(level_ - 1);
        for (int i = 0; i < 60 && !m->Platform; ++i) frames(1);
        frames(3);
        return bool(m->Platform);
    }

    /// Watches the level for `seconds` without shooting (the guards circle, the lifts travel, the
    /// bottles settle) and returns every place where a piece comes near the HUD or leaves the screen.
    std::vector<verify::Violation> watchClearance(float seconds) {
        std::vector<verify::Violation> found;
        Manager* m = Manager::instance.get();
        const int frames_ = int(seconds / kFrame);
        for (int f = 0; f <= frames_ && m && m->Platform; f += 2) {
            verify::Screen screen = verify::screenOfScene();
            for (verify::Violation& v : verify::violations(verify::piecesOf(*m->Platform), screen, verify::kHudMargin)) {
                bool known = false;
                for (verify::Violation& k : found)
                    if (k.piece == v.piece && k.what == v.what) {
                        k.gap = std::min(k.gap, v.gap);
                        known = true;
                    }
                if (!known) found.push_back(v);
            }
            frames(2);
        }
        return found;
    }

private:
    int level_;
    std::unique_ptr<eng::Engine> engine_;
};

// ---- one layout (level, seed, aspect) ---------------------------------------------------------

struct LayoutResult {
    bool started = false;
    bool won = false;
    int stars = 0;
    int shots = 0;
    int candidates = 0, hitting = 0;   // first shot's grid
    int variations = 0, stillWin = 0;  // around the winning shot
    double simSeconds = 0, cpuSeconds = 0;
    std::vector<std::pair<eng::Vec2, eng::Vec2>> drags;
    int hudViolations = 0;  // pieces too near the HUD or off the screen
    std::string hudFirst;   // the nearest of them
    int humanPlays = 0, humanWins = 0, humanStars = 0;
    int humanShots = 0;  // shots the first hand took to win, 0 when it did not
};

/// LayoutResult as plain bytes for the pipe from a worker.
struct PackedResult {
    static constexpr int kMaxDrags = 24;
    int started, won, stars, shots, candidates, hitting, variations, stillWin, dragCount;
    double simSeconds, cpuSeconds;
    float drags[kMaxDrags][4];
    int hudViolations, humanPlays, humanWins, humanStars, humanShots;
    char hudFirst[160];
};

PackedResult pack(const LayoutResult& r) {
    PackedResult p{};
    p.started = r.started;
    p.won = r.won;
    p.stars = r.stars;
    p.shots = r.shots;
    p.candidates = r.candidates;
    p.hitting = r.hitting;
    p.variations = r.variations;
    p.stillWin = r.stillWin;
    p.simSeconds = r.simSeconds;
    p.cpuSeconds = r.cpuSeconds;
    p.hudViolations = r.hudViolations;
    p.humanPlays = r.humanPlays;
    p.humanWins = r.humanWins;
    p.humanStars = r.humanStars;
    p.humanShots = r.humanShots;
    std::snprintf(p.hudFirst, sizeof p.hudFirst, "%s", r.hudFirst.c_str());
    p.dragCount = std::min(int(r.drags.size()), PackedResult::kMaxDrags);
    for (int i = 0; i < p.dragCount; ++i) {
        auto [a, b] = r.drags[std::size_t(i)];
        p.drags[i][0] = a.x;
        p.drags[i][1] = a.y;
        p.drags[i][2] = b.x;
        p.drags[i][3] = b.y;
    }
    return p;
}

LayoutResult unpack(const PackedResult& p) {
    LayoutResult r;
    r.started = p.started;
    r.won = p.won;
    r.stars = p.stars;
    r.shots = p.shots;
    r.candidates = p.candidates;
    r.hitting = p.hitting;
    r.variations = p.variations;
    r.stillWin = p.stillWin;
    r.simSeconds = p.simSeconds;
    r.cpuSeconds = p.cpuSeconds;
    r.hudViolations = p.hudViolations;
    r.humanPlays = p.humanPlays;
    r.humanWins = p.humanWins;
    r.humanStars = p.humanStars;
    r.humanShots = p.humanShots;
    r.hudFirst = std::string(p.hudFirst, strnlen(p.hudFirst, sizeof p.hudFirst));
    for (int i = 0; i < p.dragCount; ++i)
        r.drags.push_back({{p.drags[i][0], p.drags[i][1]}, {p.drags[i][2], p.drags[i][3]}});
    return r;
}

/// What the HUD check of one layout found.
struct HudFinding {
    int count;       // pieces and HUD rectangles that come too near, each pair once
    char first[160]; // the nearest of them, in words
};

/// Long enough for the slowest lift to travel both ways and every guard to circle once.
constexpr float kClearanceWatch = 12.0f;

HudFinding checkHud(Game& g) {
    return inCopy<HudFinding>([&] {
        HudFinding h{};
        std::vector<verify::Violation> v = g.watchClearance(kClearanceWatch);
        h.count = int(v.size());
        if (!v.empty()) {
            auto nearest = std::min_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.gap < b.gap; });
            std::snprintf(h.first, sizeof h.first, "%s %s the %s (%.2f)", nearest->piece.c_str(),
                          nearest->what == "screen edge" ? "crosses" : "comes near", nearest->what.c_str(),
                          double(nearest->gap));
        }
        return h;
    });
}

/// What one human hand did on a layout.
struct HumanPlay {
    int won;    // won with at least one star
    int stars;
    int shots;
};

/// A human hand plays the layout from here: for each ball it aims at the shot the search finds
/// (`firstAim` for the first ball, already searched) and releases it once with its errors.
HumanPlay playHuman(Game& g, Shot firstAim, std::uint64_t handSeed, verify::SearchTally& scratch) {
    return inCopy<HumanPlay>([&] {
        HumanPlay h{};
        verify::HumanHand hand(handSeed);
        // Shots past these can only win without a star.
        const int maxShots = verify::starShots();
        for (int shot = 0; shot < maxShots && Manager::TotalBalls > 0; ++shot) {
            Shot aim = shot == 0 ? firstAim : searchShot(g, 1, scratch, false).chosen;
            verify::Aim a = hand.release({aim.angleDeg, aim.pull});
            auto [press, release] = hand.drag(Game::pullPixels({a.angleDeg, a.pull}), Game::openArea());
            Outcome o = g.shootDrag(press, release);
            h.shots++;
            if (o.completed) {
                h.won = o.stars > 0;
                h.stars = o.stars;
                break;
            }
        }
        return h;
    });
}

LayoutResult verifyLayout(const Aspect& aspect, int aspectIndex, std::uint32_t seed, int level, int jobs, int hands,
                          bool layoutOnly, const std::string& shots) {
    LayoutResult r;
    Game g(aspect, seed, level);
    if (!g.startLevel()) return r;
    r.started = true;
    HudFinding hud = checkHud(g);
    r.hudViolations = hud.count;
    r.hudFirst = hud.first;
    std::string picture;
    if (!shots.empty()) {
        std::string a = aspect.name;
        std::replace(a.begin(), a.end(), ':', 'x');
        picture = shots + "/level" + eng::formatInt(level) + "_" + a + "_seed" + eng::formatInt(seed);
        eng::renderer().screenshot(picture + "_start.png");
    }
    struct Last {
        const std::string& file;
        ~Last() {
            if (!file.empty()) eng::renderer().screenshot(file + "_end.png");
        }
    } last{picture};
    if (layoutOnly) return r;
    g.smashCrates();
    const int maxShots = verify::starShots();
    verify::SearchTally tally;
    for (int shot = 0; shot < maxShots && Manager::TotalBalls > 0; ++shot) {
        Search found = searchShot(g, jobs, tally, shot == 0);
        if (shot == 0)
            for (int h = 0; h < hands; ++h) {
                verify::SearchTally scratch;
                HumanPlay p = playHuman(g, found.chosen, verify::handSeed(level, aspectIndex, int(seed), h), scratch);
                r.humanPlays++;
                r.humanWins += p.won;
                r.humanStars += p.stars;
                if (h == 0) r.humanShots = p.won ? p.shots : 0;
            }
        if (found.out.completed) {
            std::vector<Shot> vary = around(found.chosen, 2.0f, 0.05f);
            std::vector<Outcome> vr = tryShots(g, vary, jobs);
            for (const Outcome& o : vr) {
                r.variations++;
                if (o.completed) r.stillWin++;
            }
        }
        r.drags.push_back(g.dragFor(found.chosen));
        Outcome played = g.shoot(found.chosen);
        r.shots++;
        if (played.completed) {
            r.won = true;
            r.stars = played.stars;
            break;
        }
    }
    r.candidates = tally.candidates;
    r.hitting = tally.hitting;
    r.simSeconds = tally.simSeconds;
    r.cpuSeconds = tally.cpuSeconds;
    return r;
}

// ---- reading the options ----------------------------------------------------------------------

struct Options {
    int first = 1, last = game::kLevelCount;
    int seeds = 20;
    std::vector<Aspect> aspects;
    int jobs = 1;
    bool verbose = false;
    std::string screenshots;  // folder for pictures of each layout (before and after), or empty
    int hands = 1;            // human hands playing each layout
    bool layoutOnly = false;  // lay out, check the HUD and take the pictures, but play no shot
    std::string markdown;     // file for the README's level table, or empty
};

std::optional<Aspect> parseAspect(const std::string& s) {
    auto colon = s.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto w = eng::parseDouble(s.substr(0, colon));
    auto h = eng::parseDouble(s.substr(colon + 1));
    if (!w || !h || *w <= 0 || *h <= 0 || *w / *h < 0.5 || *w / *h > 4) return std::nullopt;
    // A 1080-pixel-high screen of that shape.
    return Aspect{s, int(std::lround(1080.0 * *w / *h)), 1080};
}

constexpr std::string_view kUsage =
    "usage: topple-levels verify [--levels A-B] [--seeds N] [--aspects 16:9,19.5:9,4:3] [--jobs J] [--verbose] "
    "[--hands H] [--layout-only] [--screenshot DIR] [--markdown FILE]";

/// The options of the command line; nullopt when the program should end at once with `exitCode`
/// (0 after --help or --version, 2 after printing why the command line is wrong and the usage).
std::optional<Options> readOptions(int argc, char** argv, int& exitCode) {
    Options o;
    std::string levels, seeds, aspects = "16:9,19.5:9,4:3", jobs, hands;
    CLI::App cli{"The level verifier: plays every level headless as a player would and reports whether it "
                 "can be won.",
                 "topple-levels"};
    cli.set_version_flag("--version", TOPPLE_VERSION, "print the version and exit");
    cli.require_subcommand(1, 1);
    CLI::App* verify = cli.add_subcommand("verify", "play the levels, seeds and aspects and report each");
    verify->add_option("--levels", levels, "the levels to play: A-B or one level, from 1 to 60 (default all)")
        ->type_name("A-B");
    verify->add_option("--seeds", seeds, "layouts per level and aspect: seeds 1 to N, N up to 1000 (default 20)")
        ->type_name("N");
    verify->add_option("--aspects", aspects, "screen shapes, W:H separated by commas (default 16:9,19.5:9,4:3)")
        ->type_name("LIST");
    verify->add_option("--jobs", jobs, "layouts verified at once, 1 to 256 (default 1)")->type_name("J");
    verify->add_option("--hands", hands, "human-hand plays per layout, 0 to 50")->type_name("H");
    verify->add_flag("--layout-only", o.layoutOnly, "check every layout against the HUD and the screen, play nothing");
    verify->add_option("--markdown", o.markdown, "write the per-level table as Markdown into FILE")->type_name("FILE");
    verify->add_flag("--verbose", o.verbose, "list each layout's shots as runner drag lines");
    verify->add_option("--screenshot", o.screenshots, "write pictures of each layout into DIR")->type_name("DIR");
    if (auto code = app::parseCommandLine(cli, argc, argv, kUsage, std::cout, std::cerr)) {
        exitCode = *code;
        return std::nullopt;
    }
    auto refuse = [&](std::string_view why) -> std::optional<Options> {
        std::cerr << "topple-levels: " << why << "\n" << kUsage << "\n";
        exitCode = 2;
        return std::nullopt;
    };
    auto whole = [](const std::string& t, int lo, int hi) -> std::optional<int> {
        auto d = eng::parseDouble(t);
        if (!d || *d != std::floor(*d) || *d < lo || *d > hi) return std::nullopt;
        return int(*d);
    };
    if (!levels.empty()) {
        auto dash = levels.find('-');
        auto f = whole(levels.substr(0, dash), 1, game::kLevelCount);
        auto l = dash == std::string::npos ? f : whole(levels.substr(dash + 1), 1, game::kLevelCount);
        if (!f || !l || *l < *f) return refuse("--levels takes A-B or one level, from 1 to 60, A not above B");
        o.first = *f;
        o.last = *l;
    }
    if (!seeds.empty()) {
        auto n = whole(seeds, 1, 1000);
        if (!n) return refuse("--seeds takes a whole number from 1 to 1000");
        o.seeds = *n;
    }
    if (!jobs.empty()) {
        auto n = whole(jobs, 1, 256);
        if (!n) return refuse("--jobs takes a whole number from 1 to 256");
        o.jobs = *n;
    }
    if (!hands.empty()) {
        auto n = whole(hands, 0, 50);
        if (!n) return refuse("--hands takes a whole number from 0 to 50");
        o.hands = *n;
    }
    std::size_t start = 0;
    while (start <= aspects.size()) {
        auto comma = aspects.find(',', start);
        std::string one = aspects.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto asp = parseAspect(one);
        if (!asp) return refuse("--aspects takes W:H shapes (from 1:2 to 4:1) separated by commas, e.g. 16:9,4:3");
        o.aspects.push_back(*asp);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    exitCode = 0;
    return o;
}

// ---- running ----------------------------------------------------------------------------------

struct Task {
    int level;
    const Aspect* aspect;
    int aspectIndex;
    int seed;
};

/// Every layout to verify, level by level, then aspect, then seed: the order of the report.
std::vector<Task> tasksOf(const Options& opt) {
    std::vector<Task> tasks;
    for (int level = opt.first; level <= opt.last; ++level)
        for (std::size_t a = 0; a < opt.aspects.size(); ++a)
            for (int s = 1; s <= opt.seeds; ++s) tasks.push_back({level, &opt.aspects[a], int(a), s});
    return tasks;
}

/// Verifies every layout in a worker process of its own (its trials fork from it one at a time), up
/// to --jobs at once; results come back in the order of the list, whatever the finishing order.
std::vector<LayoutResult> runTasks(const std::vector<Task>& tasks, const Options& opt) {
    std::vector<LayoutResult> results(tasks.size());
    struct Worker {
        int fd;
        std::size_t task;
    };
    std::map<pid_t, Worker> running;
    std::size_t next = 0, finished = 0;
    std::fflush(nullptr);
    while (next < tasks.size() || !running.empty()) {
        while (next < tasks.size() && int(running.size()) < opt.jobs) {
            int fds[2];
            if (::pipe(fds) != 0) break;
            pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                const Task& t = tasks[next];
                PackedResult p = pack(verifyLayout(*t.aspect, t.aspectIndex, std::uint32_t(t.seed), t.level, 1, opt.hands,
                                                  opt.layoutOnly, opt.screenshots));
                writeAll(fds[1], &p, sizeof p);
                ::_exit(0);
            }
            ::close(fds[1]);
            if (pid < 0) {
                ::close(fds[0]);
                break;
            }
            running[pid] = {fds[0], next++};
        }
        if (running.empty()) break;
        // Read whichever worker is done (a result is larger than a pipe's atomic write, so
        // read it all before reaping).
        pid_t done = ::waitpid(-1, nullptr, WNOHANG);
        if (done <= 0) {
            ::usleep(2000);
            continue;
        }
        auto it = running.find(done);
        if (it == running.end()) continue;
        PackedResult p{};
        bool whole = readAll(it->second.fd, &p, sizeof p);
        ::close(it->second.fd);
        if (whole) results[it->second.task] = unpack(p);
        running.erase(it);
        if (++finished % 100 == 0) std::fprintf(stderr, "verify: %zu of %zu layouts\n", finished, tasks.size());
    }
    return results;
}

// ---- reporting --------------------------------------------------------------------------------

/// One level on one aspect, summed over its seeds.
struct Row {
    int level;
    std::string aspect;
    int layouts = 0, started = 0, won = 0, three = 0, starSum = 0;
    long candidates = 0, hitting = 0, variations = 0, stillWin = 0;
    double sim = 0, cpu = 0;
    int hudLayouts = 0;  // layouts with a piece too near the HUD or off the screen
    verify::HumanRow human;
};

/// The level's idea in a few words: its file's title.
std::string levelIdea(int level) {
    auto text = eng::loadTextResource(layout::levelFileName(level));
    if (!text) return "";
    auto j = nlohmann::json::parse(*text, nullptr, false);
    return j.is_object() && j.contains("title") && j["title"].is_string() ? j["title"].get<std::string>() : "";
}

std::string pct(double v) { return eng::formatFixed(v * 100.0, 0) + "%"; }

using verify::panelOf;

void printHeader() {
    std::printf("%-5s %-7s %5s %6s %6s %6s %6s %7s %4s %7s %6s\n", "level", "aspect", "seeds", "won", "3star", "stars",
                "hit", "robust", "hud", "h.stars", "h.won");
}

/// Adds one seed's layout to its row (and, with --verbose, prints the shots that played it).
void tally(Row& row, const LayoutResult& r, int seed, bool verbose) {
    row.layouts++;
    row.started += r.started;
    row.won += r.won;
    row.three += r.won && r.stars >= 3;
    row.starSum += r.stars;
    row.candidates += r.candidates;
    row.hitting += r.hitting;
    row.variations += r.variations;
    row.stillWin += r.stillWin;
    row.sim += r.simSeconds;
    row.cpu += r.cpuSeconds;
    row.hudLayouts += r.hudViolations > 0;
    row.human.plays += r.humanPlays;
    row.human.wins += r.humanWins;
    row.human.starSum += r.humanStars;
    if (r.hudViolations > 0)
        std::printf("  hud: level %d seed %d %s: %s%s\n", row.level, seed, row.aspect.c_str(), r.hudFirst.c_str(),
                    r.hudViolations > 1 ? (" and " + eng::formatInt(r.hudViolations - 1) + " more").c_str() : "");
    if (verbose) {
        std::printf("  level %d seed %d %s: %s, %d stars, %d shots", row.level, seed, row.aspect.c_str(),
                    r.won ? "won" : "lost", r.stars, r.shots);
        if (r.humanPlays) std::printf(" (a human hand: %s)", r.humanShots ? (eng::formatInt(r.humanShots) + " shots").c_str() : "lost");
        std::printf(":");
        for (auto& [p, q] : r.drags)
            std::printf(" drag %.0f %.0f %.0f %.0f 8;", double(p.x), double(p.y), double(q.x), double(q.y));
        std::printf("\n");
    }
}

/// Prints the rows, the panel summary and the figures; returns the exit status (0 when every level
/// meets the bar, no layout breaks the HUD clearance and the judged curve meets its targets).
int report(const Options& opt, const std::vector<LayoutResult>& results,
           std::chrono::steady_clock::time_point wall0) {
    std::vector<Row> rows;
    std::map<int, double> panelHit, panelCount;
    std::map<int, std::pair<double, double>> levelSpeed;  // sim, cpu per level
    bool allOk = true;
    std::size_t taskIndex = 0;
    for (int level = opt.first; level <= opt.last; ++level) {
        for (const Aspect& a : opt.aspects) {
            Row row{level, a.name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
            row.human.level = level;
            row.human.aspect = a.name;
            row.human.idea = levelIdea(level);
            for (int s = 1; s <= opt.seeds; ++s) tally(row, results[taskIndex++], s, opt.verbose);
            double won = double(row.won) / row.layouts, three = double(row.three) / row.layouts;
            double hit = row.candidates ? double(row.hitting) / double(row.candidates) : 0;
            double robust = row.variations ? double(row.stillWin) / double(row.variations) : 0;
            bool ok = opt.layoutOnly || (won >= 0.9 && three >= 0.25);
            allOk = allOk && ok;
            std::string humanStars = row.human.plays ? eng::formatFixed(row.human.expectedStars(), 2) : "-";
            std::string humanWon = row.human.plays ? pct(row.human.winShare()) : "-";
            std::printf("%-5d %-7s %5d %6s %6s %6s %6s %7s %4d %7s %6s%s%s\n", level, a.name.c_str(), row.layouts,
                        pct(won).c_str(), pct(three).c_str(), eng::formatFixed(double(row.starSum) / row.layouts, 2).c_str(),
                        pct(hit).c_str(), pct(robust).c_str(), row.hudLayouts, humanStars.c_str(), humanWon.c_str(),
                        ok ? "" : "  BELOW BAR", row.hudLayouts ? "  UNDER THE HUD" : "");
            std::fflush(stdout);
            panelHit[panelOf(level)] += hit;
            panelCount[panelOf(level)] += 1;
            levelSpeed[level].first += row.sim;
            levelSpeed[level].second += row.cpu;
            rows.push_back(row);
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

    std::printf("\npanel  mean hit share\n");
    double prev = 2;
    bool falling = true;
    for (auto& [panel, sum] : panelHit) {
        double mean = sum / panelCount[panel];
        std::printf("%-6d %s\n", panel, pct(mean).c_str());
        falling = falling && mean < prev;
        prev = mean;
    }
    // The hit share is the perfect aim's view of how open a level is; it rises with the bottles
    // on the screen, so it is shown, and the human hand's curve below judges the difficulty.
    if (panelHit.size() > 1 && !falling && !opt.layoutOnly)
        std::printf("the hit share does not fall from panel to panel (shown only: the human curve judges)\n");
    int hudLayouts = 0;
    for (const Row& r : rows) hudLayouts += r.hudLayouts;
    if (hudLayouts > 0) {
        std::printf("%d layouts have a piece within %s of the HUD or off the screen\n", hudLayouts,
                    eng::formatFixed(verify::kHudMargin, 1).c_str());
        allOk = false;
    }

    // The curve a human hand meets.
    std::vector<verify::HumanRow> human;
    for (const Row& r : rows)
        if (r.human.plays) human.push_back(r.human);
    verify::Curve curve = verify::curveOf(human);
    if (!human.empty()) {
        std::printf("\npanel  human expected stars:");
        for (const std::string& a : curve.aspects) std::printf(" %7s", a.c_str());
        std::printf("      all\n");
        for (auto& [panel, mean] : curve.panelsAll) {
            std::printf("%-28d", panel);
            for (const std::string& a : curve.aspects) {
                auto& p = curve.panels[a];
                std::printf(" %7s", p.count(panel) ? eng::formatFixed(p[panel], 2).c_str() : "-");
            }
            std::printf(" %8s\n", eng::formatFixed(mean, 2).c_str());
        }
        // A curve is judged on enough seeds to mean something; fewer only print it.
        const bool judged = opt.seeds * std::max(1, opt.hands) >= kCurveSeeds;
        for (const std::string& miss : curve.misses) std::printf("curve: %s\n", miss.c_str());
        if (!judged)
            std::printf("curve: not judged on fewer than %d plays per level and aspect\n", kCurveSeeds);
        else if (!curve.misses.empty())
            allOk = false;
        if (!opt.markdown.empty()) {
            std::FILE* f = std::fopen(opt.markdown.c_str(), "w");
            if (!f) {
                std::fprintf(stderr, "verify: cannot write %s\n", opt.markdown.c_str());
                allOk = false;
            } else {
                std::string md = verify::markdownTable(human, curve, opt.seeds, opt.hands);
                std::fwrite(md.data(), 1, md.size(), f);
                std::fclose(f);
            }
        }
    }

    // The heaviest level is the one whose simulation runs slowest.
    double slowest = 1e30;
    int slowestLevel = 0;
    for (auto& [level, sc] : levelSpeed)
        if (sc.second > 0 && sc.first / sc.second < slowest) {
            slowest = sc.first / sc.second;
            slowestLevel = level;
        }
    std::size_t layouts = 0;
    for (const Row& r : rows) layouts += std::size_t(r.layouts);
    // A run that plays nothing (--layout-only) has no simulation speed to report.
    const bool simulated = slowestLevel != 0;
    std::printf("\n%zu layouts in %s s with %d jobs", layouts, eng::formatFixed(wall, 1).c_str(), opt.jobs);
    if (simulated) std::printf("; slowest simulation: level %d", slowestLevel);
    std::printf("\n");
    std::printf("FIGURE verify_levels_per_s %s layouts/s\n", eng::formatFixed(double(layouts) / wall, 3).c_str());
    if (simulated) std::printf("FIGURE sim_speed_x_realtime %s x\n", eng::formatFixed(slowest, 0).c_str());
    std::printf("FIGURE verify_wall_s %s s\n", eng::formatFixed(wall, 1).c_str());
    std::printf("FIGURE hud_clearance_violations %d layouts\n", hudLayouts);
    if (!human.empty()) {
        for (int panel : {1, 4})
            if (curve.panelsAll.count(panel))
                std::printf("FIGURE human_stars_panel%d %s stars\n", panel,
                            eng::formatFixed(curve.panelsAll.at(panel), 2).c_str());
        std::printf("FIGURE human_levels_hopeless %d levels\n", curve.hopelessLevels);
    }
    std::printf("%s\n", allOk ? "verify: every level meets the bar" : "verify: some levels are below the bar");
    return allOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto opt = readOptions(argc, argv, exitCode);
    if (!opt) return exitCode;
    eng::setLogEcho(false);
    auto wall0 = std::chrono::steady_clock::now();
    printHeader();
    std::vector<LayoutResult> results = runTasks(tasksOf(*opt), *opt);
    return report(*opt, results, wall0);
}
