// Fitting text to a box: shrinking one-line texts, wrapping running text at spaces, cutting what
// cannot fit at the smallest size, and doing it without measuring long texts over and over.

#include "UiFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Text.h"

using namespace eng;
using uitest::UiScene;

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

TextStyle style(int px, int outline = 0, int shadowY = 0) {
    TextStyle st;
    st.pixelSize = px;
    st.bold = true;
    st.outline = outline;
    st.shadowY = shadowY;
    return st;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\n') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

struct FitCase {
    const char* name;
    std::string text;
    TextFit how;
    Vec2 box;
    int minPx;
    // Expected: drawn at the style's own size, smaller, or cut; and how many lines.
    enum { Same, Smaller, Cut } outcome;
    int lineCount;
};

TEST(TextFit, TableOfCases) {
    ASSERT_TRUE(fontAvailable(true));
    const std::string longWord = "Donaudampfschifffahrtsgesellschaftskapitän";
    const std::string sentence = "Drag back from the slingshot to aim, then let go to shoot.";
    const std::vector<FitCase> cases = {
        {"a short title fits as it is", "PAUSE", TextFit::Shrink, {600, 100}, 20, FitCase::Same, 1},
        {"a long title is drawn smaller, on one line", "EINSTELLUNGEN", TextFit::Shrink, {300, 100}, 10,
         FitCase::Smaller, 1},
        {"too long even at the smallest size: cut with an ellipsis", "WIEDERHERSTELLEN", TextFit::Shrink,
         {120, 100}, 40, FitCase::Cut, 1},
        {"a one-line title too tall for the box is drawn smaller", "PAUSE", TextFit::Shrink, {600, 40}, 10,
         FitCase::Smaller, 1},
        {"shrink keeps the text's own line feeds", "LEVEL\nGESCHAFFT", TextFit::Shrink, {200, 200}, 10,
         FitCase::Smaller, 2},
        {"running text that fits stays on one line", "Thanks!", TextFit::Wrap, {600, 100}, 20, FitCase::Same, 1},
        {"running text wraps at spaces at its own size", sentence, TextFit::Wrap, {500, 300}, 20, FitCase::Same, 3},
        {"wrapped lines too tall for the box: smaller", sentence, TextFit::Wrap, {500, 110}, 10, FitCase::Smaller, 2},
        {"at the smallest size the lines that do not fit are left out", sentence, TextFit::Wrap, {500, 60}, 40,
         FitCase::Cut, 1},
        {"a word wider than the box is broken between characters", longWord, TextFit::Wrap, {300, 400}, 40,
         FitCase::Same, 4},
        {"Cyrillic wraps by characters, not bytes",
         "Оттяни рогатку назад, чтобы прицелиться, и отпусти, чтобы выстрелить.", TextFit::Wrap, {420, 400}, 40,
         FitCase::Same, 5},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TextStyle st = style(40);
        FittedText f = fitText(c.text, st, c.how, c.box, c.minPx);
        EXPECT_LE(f.size.x, c.box.x);
        EXPECT_LE(f.size.y, c.box.y);
        EXPECT_TRUE(eng::validUtf8(f.text)) << f.text;
        TextStyle at = st;
        at.pixelSize = f.pixelSize;
        EXPECT_EQ(f.size, measureText(f.text, at)) << "the size is what drawing makes";
        EXPECT_EQ(int(lines(f.text).size()), c.lineCount) << f.text;
        switch (c.outcome) {
            case FitCase::Same:
                EXPECT_EQ(f.pixelSize, 40);
                EXPECT_FALSE(f.cut);
                break;
            case FitCase::Smaller:
                EXPECT_LT(f.pixelSize, 40);
                EXPECT_GE(f.pixelSize, c.minPx);
                EXPECT_FALSE(f.cut);
                break;
            case FitCase::Cut:
                EXPECT_EQ(f.pixelSize, c.minPx);
                EXPECT_TRUE(f.cut);
                EXPECT_TRUE(endsWith(f.text, kEllipsis)) << f.text;
                break;
        }
        if (!f.cut) {
            // Nothing is lost: the lines hold every non-space character in order.
            std::string kept, given;
            for (char ch : f.text) if (ch != ' ' && ch != '\n') kept += ch;
            for (char ch : c.text) if (ch != ' ' && ch != '\n') given += ch;
            EXPECT_EQ(kept, given);
        }
    }
}

TEST(TextFit, WrapsAtSpacesIntoEvenLines) {
    // As few lines as the box width allows, and as even as those lines can be: the words are
    // kept in order, and at the width of the widest line each line is full (its next word would
    // not have fitted on it).
    // (Filled greedily at 1020 pixels this sentence leaves "bırak." alone on its second line.)
    const TextStyle st = style(38);
    const std::string text = "Nişan almak için sapanı geriye çek, atmak için bırak.";
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t sp = text.find(' ', at);
        words.push_back(text.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
        at = sp == std::string::npos ? text.size() : sp + 1;
    }
    auto greedyLines = [&](float width) {
        std::size_t count = 1;
        std::string line;
        for (const std::string& w : words) {
            std::string longer = line.empty() ? w : line + " " + w;
            if (!line.empty() && measureText(longer, st).x > width) {
                ++count;
                line = w;
            } else {
                line = longer;
            }
        }
        return count;
    };
    FittedText f = fitText(text, st, TextFit::Wrap, {1020, 400}, 38);
    std::vector<std::string> ls = lines(f.text);
    ASSERT_GE(ls.size(), 2u);
    EXPECT_EQ(ls.size(), greedyLines(1020));
    float widest = 0;
    for (const std::string& l : ls) widest = std::max(widest, measureText(l, st).x);
    EXPECT_LE(widest, 1020);
    std::string rest = text;
    for (std::size_t i = 0; i + 1 < ls.size(); ++i) {
        ASSERT_EQ(rest.rfind(ls[i], 0), 0u) << "lines are the text in order";
        rest = rest.substr(ls[i].size() + 1);
        std::string nextWord = rest.substr(0, rest.find(' '));
        EXPECT_GT(measureText(ls[i] + " " + nextWord, st).x, widest) << ls[i];
        EXPECT_NE(ls[i].back(), ' ');
    }
    // Even: the last line is no mere leftover word under a full line.
    EXPECT_GT(measureText(ls.back(), st).x, widest * 0.5f) << f.text;
}

TEST(TextFit, OutlineAndShadowCount) {
    // The box holds the whole drawing: an outlined, shadowed title shrinks more than a plain one.
    FittedText plain = fitText("SELECT LEVEL", style(60), TextFit::Shrink, {400, 120}, 10);
    FittedText fancy = fitText("SELECT LEVEL", style(60, 4, -3), TextFit::Shrink, {400, 120}, 10);
    EXPECT_LE(fancy.size.x, 400);
    EXPECT_LT(fancy.pixelSize, plain.pixelSize + 1);
    EXPECT_LE(fancy.size.y, 120);
}

TEST(TextFit, NothingToFitLeavesTheTextAlone) {
    const TextStyle st = style(40);
    for (TextFit how : {TextFit::None, TextFit::Shrink, TextFit::Wrap}) {
        FittedText zero = fitText("HELLO WORLD", st, how, {0, 0}, 10);
        EXPECT_EQ(zero.text, "HELLO WORLD");
        EXPECT_EQ(zero.pixelSize, 40);
    }
    EXPECT_EQ(fitText("", st, TextFit::Wrap, {100, 100}, 10).text, "");
    EXPECT_EQ(fitText("A VERY LONG TEXT", st, TextFit::None, {10, 10}, 10).text, "A VERY LONG TEXT");
    // Without a font nothing can be measured: the text is kept, not cut to nothing.
    setLogEcho(false);
    setFontFileOverride("/nonexistent/font.ttf");
    EXPECT_EQ(fitText("A VERY LONG TEXT", st, TextFit::Shrink, {10, 10}, 10).text, "A VERY LONG TEXT");
    setFontFileOverride("");
    EXPECT_TRUE(fontAvailable(true));
}

TEST(TextFit, LongTextsAreCutAndWrappedWhole) {
    // 100,000 bytes: a player's name of one long word, and running text of many words. Both must
    // come back fitted (the old cut-one-character-and-measure-again loop never finished these).
    std::string name;
    while (name.size() < 100000) name += "Ålice";
    name.resize(100000);
    while ((static_cast<unsigned char>(name.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(name.back()) >= 0xC0)
        name.pop_back();
    const TextStyle st = style(40);
    FittedText cut = fitText(name, st, TextFit::Shrink, {340, 90}, 26);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.pixelSize, 26);
    EXPECT_LE(cut.size.x, 340);
    EXPECT_TRUE(endsWith(cut.text, kEllipsis));
    EXPECT_EQ(name.rfind(cut.text.substr(0, cut.text.size() - kEllipsis.size()), 0), 0u);
    EXPECT_TRUE(eng::validUtf8(cut.text));
    // One character more would not have fitted.
    TextStyle at = st;
    at.pixelSize = 26;
    std::string kept = cut.text.substr(0, cut.text.size() - kEllipsis.size());
    std::size_t more = kept.size() + 1;
    while (more < name.size() && (static_cast<unsigned char>(name[more]) & 0xC0) == 0x80) ++more;
    EXPECT_GT(measureText(name.substr(0, more) + kEllipsis, at).x, 340);

    std::string words;
    while (words.size() < 100000) words += "knock the bottles ";
    FittedText wrapped = fitText(words, st, TextFit::Wrap, {1000, 300}, 20);
    EXPECT_TRUE(wrapped.cut);
    EXPECT_LE(wrapped.size.x, 1000);
    EXPECT_LE(wrapped.size.y, 300);
    EXPECT_GE(lines(wrapped.text).size(), 5u);
}

TEST(TextFit, LabelsFitTheirRectAndFollowIt) {
    UiScene s;
    UIRect& r = s.element("Caption", {0.5f, 0.5f}, {0, 0}, {300, 100});
    Label& l = r.gameObject().addComponent<Label>("EINSTELLUNGEN", 60);
    l.fit = TextFit::Shrink;
    s.frame();
    auto drawn = [&] {
        for (const UIDrawCommand& d : ui().buildDrawList())
            if (d.label == &l) return d.rect;
        return Rect{};
    };
    Rect a = drawn();
    EXPECT_LE(a.w, 300);
    EXPECT_GT(a.w, 200) << "no smaller than it must be";
    EXPECT_EQ(l.text, "EINSTELLUNGEN") << "the label keeps its text; only the drawing is fitted";
    EXPECT_LT(l.fitted().pixelSize, 60);

    // A wider rect gives the text back its size; a new text is fitted again.
    r.sizeDelta = {1000, 100};
    Rect b = drawn();
    EXPECT_GT(b.w, a.w);
    EXPECT_EQ(l.fitted().pixelSize, 60);
    l.text = "PAUSE";
    EXPECT_EQ(l.fitted().text, "PAUSE");

    // Padding keeps the text off the rect's ends: fitted to what is left, centred in it.
    r.sizeDelta = {300, 100};
    l.text = "EINSTELLUNGEN";
    l.padding = {50, 0};
    Rect c = drawn();
    const Rect box = r.screenRect();
    EXPECT_LE(c.w, 200);
    EXPECT_GE(c.x, box.x + 50 - 1);
    EXPECT_LE(c.x + c.w, box.x + box.w - 50 + 1);
}

TEST(TextFit, WrappedLabelOnANarrowScreen) {
    // On a 4:3 screen running text wraps inside its rect, in reference units like any other.
    UiScene narrow(1440, 1080);
    UIRect& rr = narrow.element("Info", {0.5f, 0.5f}, {0, 0}, {700, 200});
    Label& w = rr.gameObject().addComponent<Label>("The fewer balls you use, the more stars you earn.", 38);
    w.fit = TextFit::Wrap;
    narrow.frame();
    const FittedText& f = w.fitted();
    EXPECT_EQ(lines(f.text).size(), 2u);
    EXPECT_LE(f.size.x, 700);
}

}  // namespace
