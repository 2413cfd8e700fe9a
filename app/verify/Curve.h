#pragma once
// The difficulty curve as a human hand meets it: per level and aspect the stars it can expect and
// the share of plays it wins, the mean per panel, and how that compares with the curve the levels
// are tuned to. Also the table of it for the README.

#include <map>
#include <string>
#include <vector>

namespace verify {

/// One level on one aspect, summed over the hands that played it (one per seed and hand).
struct HumanRow {
    int level = 0;
    std::string aspect;
    std::string idea;  // the level's title
    int plays = 0, wins = 0, starSum = 0;

    double expectedStars() const { return plays ? double(starSum) / plays : 0; }
    double winShare() const { return plays ? double(wins) / plays : 0; }
};

struct CurveTargets {
    double panel1Min = 2.5;                   // panel 1: learning, mostly three stars
    double panel4Min = 1.2, panel4Max = 1.8;  // panel 4: hard, yet rarely lost
    double hopeless = 0.6;                    // no level below this
    double trivial = 2.9;                     // after panel 1, few levels above this...
    int trivialAllowed = 5;                   // ...at most this many per aspect
};

constexpr int kLevelsPerPanel = 15;
inline int panelOf(int level) { return (level - 1) / kLevelsPerPanel + 1; }

struct Curve {
    std::vector<std::string> aspects;                      // in the order of the rows
    std::map<std::string, std::map<int, double>> panels;   // aspect -> panel -> mean expected stars
    std::map<int, double> panelsAll;                       // panel -> mean over every aspect
    std::vector<const HumanRow*> hopeless;                 // rows below the hopeless bar
    std::map<std::string, int> trivial;                    // aspect -> rows above the trivial bar after panel 1
    int hopelessLevels = 0;                                // levels below the bar on some aspect
    std::vector<std::string> misses;                       // each target missed, in words
};

/// Panel means use only the panels a run covers whole (15 levels on that aspect); the bounds and
/// the fall from panel to panel are checked on those panels, the per-level bars on every row.
Curve curveOf(const std::vector<HumanRow>& rows, const CurveTargets& t = {});

/// The README's level table: per level its idea and, per aspect, the expected stars and the win
/// share; then the panel means.
std::string markdownTable(const std::vector<HumanRow>& rows, const Curve& curve, int seeds, int hands);

}  // namespace verify
