// Fitting text to a box: one search serves cutting, wrapping and shrinking.
//
// The core is longestFit(): the longest run of characters from a start that, drawn with an
// optional suffix, is no wider than a width. It measures candidate runs of 8, 16, 32, ...
// characters until one is too wide, then halves the gap between the last that fitted and the
// first that did not. A run of m characters is found with O(log m) measurements of at most 2m
// characters, so a line costs O(m log m) and a whole text O(n log n), however long it is (a
// 100,000-byte player name is cut after measuring a few hundred characters, never the whole
// name once per character removed).
//
// Wrapping takes the longest run that fits and steps back to the last space in it, then narrows
// the width as far as the same number of lines allows, so the lines come out even. Shrinking
// searches the font size between the smallest size and the style's own, from a first guess by
// the text's measured size, and lays the text out at each size tried; a layout gives up as soon
// as its lines are more than the box holds.
// Widths come from measureText, the same measure that renderText sizes its image by, so what
// fits here fits when drawn.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Text.h"

namespace eng {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offsets of the characters of `s`, and s.size() last: char i is s[at[i], at[i + 1]).
std::vector<std::size_t> charStarts(std::string_view s) {
    std::vector<std::size_t> at;
    at.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!continuation(s[i])) at.push_back(i);
    at.push_back(s.size());
    return at;
}

class Fitter {
public:
    Fitter(std::string_view text, const TextStyle& style) : text_(text), at_(charStarts(text)), style_(style) {}

    std::size_t chars() const { return at_.size() - 1; }
    std::string_view run(std::size_t from, std::size_t to) const { return text_.substr(at_[from], at_[to] - at_[from]); }
    char32_t first(std::size_t i) const { return char32_t(static_cast<unsigned char>(text_[at_[i]])); }

    void setPixelSize(int px) { style_.pixelSize = px; }
    const TextStyle& style() const { return style_; }

    float width(std::string_view s) const { return s.empty() ? 0 : measureText(s, style_).x; }
    float widthWith(std::string_view s, std::string_view suffix) const {
        if (suffix.empty()) return width(s);
        std::string joined(s);
        joined += suffix;
        return width(joined);
    }

    // The largest end in [from, to] such that run(from, end) + suffix is at most maxW wide
    // (from itself when not even one character fits).
    std::size_t longestFit(std::size_t from, std::size_t to, float maxW, std::string_view suffix = {}) const {
        auto fits = [&](std::size_t end) { return widthWith(run(from, end), suffix) <= maxW; };
        std::size_t good = from, bad = to + 1;  // bad: the first end known not to fit
        for (std::size_t step = 8;; step *= 2) {
            std::size_t end = std::min(to, from + step);
            if (!fits(end)) {
                bad = end;
                break;
            }
            good = end;
            if (end == to) return to;
        }
        while (bad - good > 1) {
            std::size_t mid = good + (bad - good) / 2;
            (fits(mid) ? good : bad) = mid;
        }
        return good;
    }

private:
    std::string_view text_;
    std::vector<std::size_t> at_;
    TextStyle style_;
};

// The lines of a layout at one font size.
struct Attempt {
    std::vector<std::string> lines;
    bool fits = false;  // every line fits the width and there are no more than the box holds
};

// Lines of `style` at its size that fit a box of height h (0 when not even one does).
std::size_t linesThatFit(const TextStyle& style, float h) {
    const float one = measureText("Ag", style).y, two = measureText("Ag\nAg", style).y;
    const float skip = std::max(1.0f, two - one);
    if (one > h) return 0;
    return 1 + std::size_t((h - one) / skip);
}

// Greedy wrap of the characters [from, to) at spaces; stops once `limit` lines are exceeded.
bool wrapInto(const Fitter& f, std::size_t from, std::size_t to, float maxW, std::size_t limit,
              std::vector<std::string>& out) {
    std::size_t pos = from;
    bool fits = true;
    while (true) {
        while (pos < to && f.first(pos) == U' ') ++pos;  // a wrapped line starts at its word
        if (pos >= to) break;
        if (out.size() >= limit) return false;
        std::size_t end = f.longestFit(pos, to, maxW);
        std::size_t next = end;
        if (end < to) {
            // Step back to the last space; keep a hyphen on the line it ends.
            std::size_t b = end;
            while (b > pos && f.first(b) != U' ' && f.first(b - 1) != U'-') --b;
            if (b > pos) {
                end = next = b;
            } else if (end == pos) {
                end = next = pos + 1;  // one character wider than the box: it goes alone
                fits = false;
            }
        }
        std::size_t trim = end;
        while (trim > pos && f.first(trim - 1) == U' ') --trim;
        out.emplace_back(f.run(pos, trim));
        pos = next;
    }
    return fits;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) s += '\n';
        s += lines[i];
    }
    return s;
}

// The paragraphs of `text` as character ranges (split at line feeds).
std::vector<std::pair<std::size_t, std::size_t>> paragraphs(const Fitter& f) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < f.chars(); ++i)
        if (f.first(i) == U'\n') {
            out.emplace_back(start, i);
            start = i + 1;
        }
    out.emplace_back(start, f.chars());
    return out;
}

}  // namespace

std::size_t firstInvalidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return i;
        if (n > 1) {
            // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
            unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
            unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
            if (c1 < lo || c1 > hi) return i;
        }
        for (std::size_t k = 2; k < n; ++k)
            if (!continuation(s[i + k])) return i;
        i += n;
    }
    return std::string_view::npos;
}

bool validUtf8(std::string_view s) { return firstInvalidUtf8(s) == std::string_view::npos; }

FittedText fitText(std::string_view text, const TextStyle& style, TextFit how, Vec2 box, int minPixelSize) {
    FittedText out{std::string(text), style.pixelSize, measureText(text, style), false};
    if (how == TextFit::None || text.empty() || !(box.x > 0) || !(box.y > 0)) return out;
    if (out.size.x <= 0) return out;  // no font: nothing can be measured
    if (out.size.x <= box.x && out.size.y <= box.y) return out;

    Fitter f(text, style);
    const auto paras = paragraphs(f);

    auto layOutAt = [&](int px) {
        f.setPixelSize(px);
        Attempt a;
        // At least one line is laid out, so a cut has a line to cut; it fits only if there is room.
        const std::size_t room = linesThatFit(f.style(), box.y), limit = std::max<std::size_t>(1, room);
        if (how == TextFit::Shrink) {
            a.fits = paras.size() <= room;
            for (auto [from, to] : paras) {
                a.lines.emplace_back(f.run(from, to));
                if (a.fits && f.width(a.lines.back()) > box.x) a.fits = false;
            }
            return a;
        }
        a.fits = true;
        for (auto [from, to] : paras) {
            if (from == to) {
                if (a.lines.size() >= limit) return Attempt{std::move(a.lines), false};
                a.lines.emplace_back();
                continue;
            }
            if (!wrapInto(f, from, to, box.x, limit, a.lines)) return Attempt{std::move(a.lines), false};
        }
        a.fits = room > 0;
        return a;
    };

    const int base = std::max(1, style.pixelSize);
    const int smallest = std::clamp(minPixelSize, 1, base);
    // Wrapped lines of even length: the narrowest width that needs no more lines than the box
    // width did (a last line of one short word reads badly under a long one).
    auto balanced = [&](int px, std::vector<std::string> lines) {
        if (how != TextFit::Wrap || lines.size() < 2) return lines;
        f.setPixelSize(px);
        const std::size_t count = lines.size();
        int lo = 1, hi = int(box.x);  // hi: known to give `count` lines
        while (hi - lo > 1) {
            int mid = lo + (hi - lo) / 2;
            std::vector<std::string> trial;
            bool ok = true;
            for (auto [from, to] : paras) {
                if (from == to) {
                    trial.emplace_back();
                    continue;
                }
                if (!wrapInto(f, from, to, float(mid), count, trial)) {
                    ok = false;
                    break;
                }
            }
            if (ok && trial.size() <= count) {
                hi = mid;
                lines = std::move(trial);
            } else {
                lo = mid;
            }
        }
        return lines;
    };
    auto finish = [&](int px, std::vector<std::string> lines, bool cut) {
        if (!cut) lines = balanced(px, std::move(lines));
        out.text = joinLines(lines);
        out.pixelSize = px;
        TextStyle st = style;
        st.pixelSize = px;
        out.size = measureText(out.text, st);
        out.cut = cut;
        return out;
    };

    // A one-line text that fits as it is came back above. Widths grow about in step with the
    // size, so a text far too wide at the smallest size is not laid out again to learn it.
    if (how == TextFit::Wrap) {
        Attempt a = layOutAt(base);
        if (a.fits) return finish(base, std::move(a.lines), false);
    }
    const bool hopeless = how == TextFit::Shrink && out.size.x * float(smallest) > 1.5f * box.x * float(base);
    // Search the sizes between the smallest and the style's own, starting where widths that
    // grow in step with the size say the text fits (one-line texts: the width's ratio; wrapped
    // ones: the area's), then its neighbour, then halving: mostly two or three sizes are tried.
    int bad = base, good = smallest - 1;  // good: the largest size known to fit
    std::vector<std::string> goodLines;
    auto probe = [&](int px) {
        Attempt m = layOutAt(px);
        if (m.fits) {
            good = px;
            goodLines = std::move(m.lines);
        } else {
            bad = px;
        }
    };
    if (!hopeless && smallest < base) {
        const float ratio = how == TextFit::Shrink
                                ? std::min(box.x / out.size.x, box.y / out.size.y)
                                : std::sqrt(box.x * box.y / (out.size.x * out.size.y));
        const int guess = std::clamp(int(std::floor(float(base) * ratio)), smallest, base - 1);
        probe(guess);
        if (good == guess && guess + 1 < bad) probe(guess + 1);
        else if (good < guess && guess - 1 >= smallest) probe(guess - 1);
        while (bad - good > 1) probe(good + (bad - good) / 2);
    }
    if (good >= smallest) return finish(good, std::move(goodLines), false);

    // Too much even at the smallest size: keep the lines the box holds and cut.
    f.setPixelSize(smallest);
    const std::size_t limit = std::max<std::size_t>(1, linesThatFit(f.style(), box.y));
    std::vector<std::string> lines;
    if (how == TextFit::Shrink) {
        for (std::size_t i = 0; i < paras.size() && i < limit; ++i) {
            auto [from, to] = paras[i];
            bool last = i + 1 == limit && paras.size() > limit;
            if (!last && f.width(f.run(from, to)) <= box.x) {
                lines.emplace_back(f.run(from, to));
                continue;
            }
            std::size_t end = f.longestFit(from, to, box.x, kEllipsis);
            lines.emplace_back(std::string(f.run(from, end)) + std::string(kEllipsis));
        }
    } else {
        lines = layOutAt(smallest).lines;
        f.setPixelSize(smallest);
        if (lines.size() > limit) lines.resize(limit);
        if (lines.empty()) lines.emplace_back();
        // The last line kept ends in the ellipsis, cut back to a word when it must be cut.
        std::string& tail = lines.back();
        Fitter t(tail, f.style());
        std::size_t end = t.longestFit(0, t.chars(), box.x, kEllipsis);
        if (end < t.chars()) {
            std::size_t b = end;
            while (b > 0 && t.first(b) != U' ') --b;
            if (b > 0) end = b;
        }
        while (end > 0 && t.first(end - 1) == U' ') --end;
        tail = std::string(t.run(0, end)) + std::string(kEllipsis);
    }
    return finish(smallest, std::move(lines), true);
}

}  // namespace eng
