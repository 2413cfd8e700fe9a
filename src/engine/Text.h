#pragma once
// Text rasterisation for UI labels and the debug pass: the font shipped with the content
// (fonts/DejaVuSans.ttf, -Bold for bold), else on the desktop a system font found through
// fontconfig ("DejaVu Sans"; any sans otherwise), drawn by SDL2_ttf into RGBA images.
// When no font can be opened one clear line is logged and text draws nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Sprite.h"

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

/// How a block of text is drawn; every length is in pixels.
struct TextStyle {
    int pixelSize = 24;
    bool bold = false;
    Color color{255, 255, 255, 255};
    /// Line alignment inside the block.
    HAlign align = HAlign::Center;
    float lineSpacing = 1.0f;
    int outline = 0;
    Color outlineColor{0, 0, 0, 200};
    /// Shadow offset, x right and y up; (0, 0) draws none.
    int shadowX = 0, shadowY = 0;
    Color shadowColor{0, 0, 0, 140};
    bool operator==(const TextStyle&) const = default;
};

/// The font file used for regular or bold text, as SDL_RWFromFile opens it ("" when none
/// exists). Looked up once, and again after setFontFileOverride.
const std::string& fontFile(bool bold);
/// Uses `path` for every font instead of the lookup ("" returns to the lookup). Open fonts
/// and cached text are dropped.
void setFontFileOverride(std::string path);
/// A font of that weight can be opened.
bool fontAvailable(bool bold = false);

/// Size in pixels of `text` drawn in `style` (line feeds break lines); (0, 0) without a font.
Vec2 measureText(std::string_view text, const TextStyle& style);
/// `text` drawn in `style` into an image sized to fit; nullptr for empty text or without a
/// font. The same text in the same style gives the image drawn before while it is kept.
std::shared_ptr<const Image> renderText(std::string_view text, const TextStyle& style);

/// How a block of text is made to fit a box.
enum class TextFit {
    /// Drawn as it is, whatever its size.
    None,
    /// Keeps its lines; drawn smaller (down to the smallest size) until it fits, then each line
    /// that is still too wide is cut and ends in "…". For buttons and titles.
    Shrink,
    /// Broken at spaces into lines as wide as the box (a word wider than the box is broken
    /// between characters); drawn smaller when the lines are too tall for the box, and at the
    /// smallest size the lines that do not fit are left out and the last one ends in "…".
    /// For running text.
    Wrap,
};

/// A text fitted to a box: what to draw and at which size.
struct FittedText {
    /// The lines to draw, joined by line feeds.
    std::string text;
    /// The font size to draw them at, in pixels.
    int pixelSize = 0;
    /// Their size in pixels, as measureText gives it at pixelSize; (0, 0) without a font.
    Vec2 size;
    /// Part of the text was left out.
    bool cut = false;
};

/// Fits `text` drawn in `style` into a box of `box` pixels (outline and shadow included), never
/// drawing smaller than `minPixelSize` (clamped to 1..style.pixelSize). The result's size stays
/// inside the box unless a single character is wider or taller than the box at the smallest
/// size. Without a font, with TextFit::None or a box of no area, the text comes back unchanged.
/// Every cut is found by a doubling, then halving, search over its length, so fitting costs
/// O(n log n) in the text's length n; a text that fits as it is is measured about three times.
FittedText fitText(std::string_view text, const TextStyle& style, TextFit how, Vec2 box, int minPixelSize);

/// Every byte of `text` belongs to a whole UTF-8 sequence (a lead byte and its continuation
/// bytes; no overlong form, surrogate or code point past U+10FFFF).
bool validUtf8(std::string_view text);
/// Where `text` stops being valid UTF-8 (as validUtf8 reads it); npos when it is valid throughout.
std::size_t firstInvalidUtf8(std::string_view text);

/// The first character of UTF-8 `text` that the font of that weight has no glyph for (line
/// feeds aside); 0 when it has them all, U+FFFD for bytes that are not UTF-8, and 0 without a
/// font.
char32_t missingGlyph(std::string_view text, bool bold);

/// Changes whenever the font files change (cached text made before is stale).
int fontGeneration();
/// Closes every open font (tests; the next use opens them again), and drops the drawn texts.
void closeFonts();
/// Drops the texts kept from earlier drawing (renderText keeps the latest two megabytes of them,
/// so that the same text in the same style is drawn once).
void dropTextCache();
/// Texts drawn so far (not those given again from the cache).
std::uint64_t textsDrawn();

/// Runs `work`, which opens fonts and draws texts into the cache (renderText), on a thread of
/// its own while this one does something else (a window opening). Until it has ended, the text
/// calls of any other thread first wait for it, so that the fonts and the cache have one user at
/// a time. One at a time: a second call first waits for the first.
void drawTextsAside(std::function<void()> work);
/// Waits for the work given to drawTextsAside to end (nothing when none runs).
void finishTextsAside();

}  // namespace eng
