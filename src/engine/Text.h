#pragma once
// Text rasterisation for UI labels and the debug pass: the font shipped with the content
// (fonts/DejaVuSans.ttf, -Bold for bold), else on the desktop a system font found through
// fontconfig ("DejaVu Sans"; any sans otherwise), drawn by SDL2_ttf into RGBA images.
// When no font can be opened one clear line is logged and text draws nothing.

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
/// `text` drawn in `style` into a fresh image sized to fit; nullptr for empty text or without
/// a font.
std::shared_ptr<const Image> renderText(std::string_view text, const TextStyle& style);

/// Changes whenever the font files change (cached text made before is stale).
int fontGeneration();
/// Closes every open font (tests; the next use opens them again).
void closeFonts();

}  // namespace eng
