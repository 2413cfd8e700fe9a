// The art catalogue: shared drawing helpers, the catalogue built once, its registration.

#include "art/Art.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "art/ArtInternal.h"

namespace game {

namespace art {

// The recipe keeps its own copy of `draw` and runs only when an image is asked for. `draw` works
// in a space of dw × dh design units, whatever the pixel size of that image.
void addSprite(std::vector<ArtEntry>& out, std::string name, int wPx, int hPx, float ppu,
               Vec2 pivot, float dw, float dh, std::function<void(Painter&)> draw) {
    ArtEntry e;
    e.name = std::move(name);
    e.width = wPx;
    e.height = hPx;
    e.pixelsPerUnit = ppu;
    e.pivot = pivot;
    // Drawn at the art scale (the image may be smaller than wPx × hPx): blurs shrink with it.
    e.recipe = [draw = std::move(draw), dw, dh, wPx](eng::Image& im) {
        Painter p(im);
        // Each axis has its own scale, so the drawing fills the image even where rounding changed
        // its aspect: dw = 200 on an image 100 pixels wide gives 0.5.
        p.setTransform({float(im.width) / dw, 0, 0, float(im.height) / dh, 0, 0});
        if (im.width != wPx) p.setBlurScale(float(im.width) / float(wPx));
        draw(p);
    };
    out.push_back(std::move(e));
}

// `w` and `h` are in world units: 0.5 at a `ppu` of 100 becomes 50 pixels. A very thin sprite
// still gets one pixel, while the design space keeps the unrounded size.
void addWorld(std::vector<ArtEntry>& out, std::string name, float w, float h, Vec2 pivot,
              std::function<void(Painter&)> draw, float ppu) {
    int wPx = std::max(1, int(std::lround(w * ppu)));
    int hPx = std::max(1, int(std::lround(h * ppu)));
    addSprite(out, std::move(name), wPx, hPx, ppu, pivot, w * kDesignPerUnit, h * kDesignPerUnit,
              std::move(draw));
}

// One design unit is one pixel at full size.
void addUI(std::vector<ArtEntry>& out, std::string name, int w, int h,
           std::function<void(Painter&)> draw) {
    addSprite(out, std::move(name), w, h, 100.0f, {0.5f, 0.5f}, float(w), float(h), std::move(draw));
}

Paint vgrad(float y0, float y1, Color a, Color b) {
    return Paint::linear({0, y0}, {0, y1}, {{0, a}, {1, b}});
}

Paint vgrad3(float y0, float y1, Color a, Color b, Color c) {
    return Paint::linear({0, y0}, {0, y1}, {{0, a}, {0.5f, b}, {1, c}});
}

// The stroke is centred on the edge, so it is drawn at twice `width` and the fill then hides its
// inner half. An opaque fill leaves `width` showing outside the shape.
void outlined(Painter& p, const Path& shape, const Paint& fill, Color line, float width) {
    p.stroke(shape, width * 2, line);
    p.fill(shape, fill);
}

void gloss(Painter& p, const Path& shape, float y0, float y1, float strength) {
    p.pushClip(shape);
    Vec2 lo, hi;
    shape.bounds(lo, hi);
    // 8% comes off each side: a shape 200 wide gets a band 168 wide, starting 16 in.
    float inset = (hi.x - lo.x) * 0.08f;
    Path g = Path::roundRect(lo.x + inset, y0, hi.x - lo.x - 2 * inset, y1 - y0, (y1 - y0) * 0.5f);
    // Both stops are white, so only the alpha fades.
    p.fill(g, vgrad(y0, y1, rgb(0xFFFFFF, strength), rgb(0xFFFFFF, 0.0f)));
    p.popClip();
}

Path starShape(Vec2 c, float outer, float innerRatio, float round) {
    return Path().addStar(c, 5, outer, outer * innerRatio, -90, round);
}

}  // namespace art

// Built on the first call and unchanged afterwards, so references and pointers to entries stay
// valid.
const std::vector<ArtEntry>& artCatalogue() {
    static const std::vector<ArtEntry> catalogue = [] {
        std::vector<ArtEntry> out;
        art::addWorldArt(out);
        art::addBackgroundArt(out);
        art::addUIArt(out);
        art::addHintArt(out);
        return out;
    }();
    return catalogue;
}

void registerArt() {
    for (const ArtEntry& e : artCatalogue())
        eng::registerVectorSprite(e.name, e.width, e.height, e.pixelsPerUnit, e.pivot, e.recipe);
}

// Out-of-range themes take the nearest one: -1 gives bg_0, 7 gives bg_3.
std::string backgroundSprite(int theme) { return "bg_" + std::to_string(std::clamp(theme, 0, 3)); }
std::string grassSprite(int theme) { return "grass_" + std::to_string(std::clamp(theme, 0, 3)); }
std::string standSprite(int theme) { return "sling_stand_" + std::to_string(std::clamp(theme, 0, 3)); }

}  // namespace game
