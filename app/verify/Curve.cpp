/*
 * Averages per-level results of human-hand plays into a difficulty curve, checks that curve
 * against targets and renders both as Markdown. curveOf groups the rows by aspect and panel and
 * records every broken target as a sentence in misses. markdownTable takes the same rows plus the
 * finished curve, which supplies the column order and the panel means. The curve keeps pointers
 * into the rows, so they must stay alive and unmoved while its hopeless list is in use.
 */
#include "verify/Curve.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace verify {
namespace {

std::string fixed(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

std::string pct(double v) { return fixed(v * 100.0, 0) + " %"; }

}  // namespace

Curve curveOf(const std::vector<HumanRow>& rows, const CurveTargets& t) {
    Curve c;
    std::map<std::string, std::map<int, std::pair<double, int>>> sums;  // aspect -> panel -> (sum, levels)
    std::set<int> hopelessLevels;
    for (const HumanRow& r : rows) {
        // Aspects keep the order in which the rows first name them, which becomes the column
        // order; sums is sorted by name instead.
        if (std::find(c.aspects.begin(), c.aspects.end(), r.aspect) == c.aspects.end()) c.aspects.push_back(r.aspect);
        auto& s = sums[r.aspect][panelOf(r.level)];
        s.first += r.expectedStars();
        s.second += 1;
        if (r.expectedStars() < t.hopeless) {
            c.hopeless.push_back(&r);
            hopelessLevels.insert(r.level);
        }
        // Panel 1 is exempt: its levels may score above the trivial limit without being counted.
        if (panelOf(r.level) > 1 && r.expectedStars() > t.trivial) c.trivial[r.aspect]++;
    }
    // The set counts a level once even if it is hopeless on three aspects, though each of those
    // rows still adds its own miss below.
    c.hopelessLevels = int(hopelessLevels.size());
    std::map<int, std::pair<double, int>> all;
    // A panel gets a mean only when all its levels were played on that aspect, so a partial run
    // such as one level is not judged as a panel.
    for (auto& [aspect, panels] : sums)
        for (auto& [panel, s] : panels)
            if (s.second == kLevelsPerPanel) {
                c.panels[aspect][panel] = s.first / s.second;
                all[panel].first += s.first / s.second;
                all[panel].second += 1;
            }
    // Mean of the aspect means: 2.60 and 2.40 give 2.50. An aspect with an incomplete panel is
    // left out of the divisor.
    for (auto& [panel, s] : all) c.panelsAll[panel] = s.first / s.second;

    for (const std::string& a : c.aspects) {
        const auto& p = c.panels[a];
        if (auto it = p.find(1); it != p.end() && it->second < t.panel1Min)
            c.misses.push_back(a + ": panel 1 at " + fixed(it->second, 2) + ", below " + fixed(t.panel1Min, 1));
        if (auto it = p.find(4); it != p.end() && (it->second < t.panel4Min || it->second > t.panel4Max))
            c.misses.push_back(a + ": panel 4 at " + fixed(it->second, 2) + ", outside " + fixed(t.panel4Min, 1) + " to " +
                               fixed(t.panel4Max, 1));
        // Only neighbouring panels are compared, so 1 and 3 are not when 2 has no mean. A tie is a
        // miss too: each panel must score strictly below the one before.
        for (auto it = p.begin(); it != p.end(); ++it) {
            auto next = std::next(it);
            if (next != p.end() && next->first == it->first + 1 && next->second >= it->second)
                c.misses.push_back(a + ": panel " + std::to_string(next->first) + " (" + fixed(next->second, 2) +
                                   ") is not harder than panel " + std::to_string(it->first) + " (" +
                                   fixed(it->second, 2) + ")");
        }
        if (c.trivial[a] > t.trivialAllowed)
            c.misses.push_back(a + ": " + std::to_string(c.trivial[a]) + " levels after panel 1 above " +
                               fixed(t.trivial, 1) + " stars (at most " + std::to_string(t.trivialAllowed) + ")");
    }
    for (const HumanRow* r : c.hopeless)
        c.misses.push_back("level " + std::to_string(r->level) + " " + r->aspect + ": " + fixed(r->expectedStars(), 2) +
                           " stars, below " + fixed(t.hopeless, 1));
    return c;
}

std::string markdownTable(const std::vector<HumanRow>& rows, const Curve& curve, int seeds, int hands) {
    std::string md;
    // Appends one cell to the row being written (the row starts with "|").
    auto cell = [&md](const std::string& text) {
        md.append(" ").append(text).append(" |");
    };
    md.append("Expected stars and win share of a human hand (aim off by σ 2.5°, pull by σ 6 %, one aim per ball), over ")
        .append(std::to_string(seeds))
        .append(" seeds");
    if (hands > 1) md.append(" × ").append(std::to_string(hands)).append(" hands");
    md.append(" per level and aspect.\n\n|");
    cell("level");
    cell("idea");
    for (const std::string& a : curve.aspects) {
        cell(a + " stars");
        cell(a + " won");
    }
    md.append("\n|---:|---|");
    for (std::size_t i = 0; i < curve.aspects.size(); ++i) md.append("---:|---:|");
    md.append("\n");
    std::map<int, std::map<std::string, const HumanRow*>> byLevel;
    std::map<int, std::string> ideas;
    for (const HumanRow& r : rows) {
        byLevel[r.level][r.aspect] = &r;
        ideas[r.level] = r.idea;
    }
    for (auto& [level, cells] : byLevel) {
        md.append("|");
        cell(std::to_string(level));
        std::string idea;
        // A bare "|" in a title would end the table cell early, so it is escaped.
        for (char ch : ideas[level]) idea += ch == '|' ? std::string("\\|") : std::string(1, ch);
        cell(idea);
        for (const std::string& a : curve.aspects) {
            auto it = cells.find(a);
            // A level without a row for this aspect still gets two blank cells, keeping later
            // columns aligned.
            cell(it == cells.end() ? "" : fixed(it->second->expectedStars(), 2));
            cell(it == cells.end() ? "" : pct(it->second->winShare()));
        }
        md.append("\n");
    }
    md.append("\n|");
    cell("panel");
    for (const std::string& a : curve.aspects) cell(a);
    cell("all");
    md.append("\n|---:|");
    // One pass more than there are aspects, for the "all" column: three aspects need four.
    for (std::size_t i = 0; i <= curve.aspects.size(); ++i) md.append("---:|");
    md.append("\n");
    for (auto& [panel, mean] : curve.panelsAll) {
        md.append("|");
        cell(std::to_string(panel));
        for (const std::string& a : curve.aspects) {
            auto pa = curve.panels.find(a);
            bool has = pa != curve.panels.end() && pa->second.count(panel);
            cell(has ? fixed(pa->second.at(panel), 2) : "");
        }
        cell(fixed(mean, 2));
        md.append("\n");
    }
    return md;
}

}  // namespace verify
