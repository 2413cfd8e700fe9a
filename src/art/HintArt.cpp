// Sprites that help a player along: the hint's hand and the ripple of its press, the plate
// behind the level's goal, and a plain square that tints into any flat fill.

#include <vector>

#include "art/ArtInternal.h"

namespace game::art {

namespace {

/// The hand's parts in its design box (200 × 252, y down): the index finger pointing up, the
/// curled fingers, the palm, the thumb. Its fingertip, the point that presses, is at (64, 12).
std::vector<Path> handParts() {
    std::vector<Path> parts;
    parts.push_back(Path::roundRect(44, 10, 40, 128, 20));                    // index finger
    parts.push_back(Path::roundRect(40, 104, 126, 100, 42));                  // palm
    parts.push_back(Path::roundRect(84, 84, 32, 56, 16));                     // middle finger
    parts.push_back(Path::roundRect(113, 92, 30, 50, 15));                    // ring finger
    parts.push_back(Path::roundRect(140, 104, 27, 44, 13.5f));                // little finger
    parts.push_back(Path().addPath(Path::ellipse({0, 0}, 17, 36), eng::Affine::trs({40, 150}, -28, {1, 1})));
    return parts;
}

void drawHand(Painter& p) {
    const Color line = rgb(0x1B2A44);
    std::vector<Path> parts = handParts();
    Path all;
    for (const Path& part : parts) all.addPath(part);
    Path cuff = Path::roundRect(62, 194, 100, 40, 12);
    p.shadow(all, {5, 7}, 6, rgb(0x000000, 0.28f));
    p.shadow(cuff, {5, 7}, 6, rgb(0x000000, 0.28f));
    // Outlines first, all of them, so that the fills join into one glove.
    for (const Path& part : parts) p.stroke(part, 12, line);
    p.stroke(cuff, 12, line);
    const Paint glove = vgrad(10, 200, rgb(0xFFFFFF), rgb(0xDCE6F2));
    for (const Path& part : parts) p.fill(part, glove);
    p.fill(cuff, vgrad(194, 234, rgb(0x5CCBFF), rgb(0x1E88E5)));
    // The folds between the curled fingers and the thumb's crease.
    const Color fold = rgb(0x1B2A44, 0.55f);
    p.line({114, 100}, {114, 128}, 4, fold);
    p.line({142, 110}, {142, 136}, 4, fold);
    p.line({84, 100}, {84, 134}, 4, fold);
    p.stroke(Path().moveTo({56, 170}).quadTo({70, 184}, {92, 182}), 4, fold);
    // A nail and a shine on the fingertip.
    p.fill(Path::roundRect(55, 18, 18, 22, 8), rgb(0xE9EEF5));
    p.stroke(Path::roundRect(55, 18, 18, 22, 8), 2.5f, rgb(0x1B2A44, 0.35f));
    p.fill(Path::roundRect(50, 48, 8, 60, 4), rgb(0xFFFFFF, 0.8f));
}

void drawRing(Painter& p) {
    p.stroke(Path::circle({60, 60}, 46), 14, rgb(0xFFFFFF, 0.25f));
    p.stroke(Path::circle({60, 60}, 46), 7, rgb(0xFFFFFF, 0.95f));
    p.stroke(Path::circle({60, 60}, 39), 3, rgb(0x1B2A44, 0.35f));
}

void drawPlate(Painter& p) {
    Path plate = Path::roundRect(4, 4, 252, 132, 30);
    p.fill(plate, vgrad(4, 136, rgb(0x1A2640, 0.62f), rgb(0x0C1222, 0.62f)));
    p.stroke(plate, 4, rgb(0xE8EEF8, 0.9f));
}

}  // namespace

void addHintArt(std::vector<ArtEntry>& out) {
    // World sprites: the hand is 1.3 units wide; its pivot is the fingertip.
    addSprite(out, "hint_hand", 200, 252, 200 / 1.3f, {64.0f / 200, 1 - 12.0f / 252}, 200, 252, drawHand);
    addSprite(out, "hint_ring", 120, 120, 120 / 0.9f, {0.5f, 0.5f}, 120, 120, drawRing);
    addSprite(out, "plain", 8, 8, 8, {0.5f, 0.5f}, 8, 8, [](Painter& p) { p.fill(Path::rect(0, 0, 8, 8), rgb(0xFFFFFF)); });
    addUI(out, "hud_plate", 260, 140, drawPlate);
}

}  // namespace game::art
