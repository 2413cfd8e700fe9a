/*
 * Lays out a tree of UI elements, draws it through the renderer, and turns mouse and keys into
 * presses, drags, clicks and focus. Rects are worked out in canvas units, whose height is fixed,
 * and multiplied by one scale factor into screen pixels with y up. Hit tests, focus and drawing
 * share the flat list Impl::entries, which collect rebuilds on demand: read forward it is the
 * drawing order, read backward it finds the topmost element. Grid layouts write their children's
 * rects, so they run before the list is collected in input and drawing. ui() makes the system on
 * demand and ties it to the running engine and renderer.
 */
#include "engine/UI.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <tuple>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Raster.h"
#include "engine/Render.h"
#include "engine/RenderInternal.h"
#include "engine/Sprite.h"

namespace eng {
namespace {

Vec2 mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
// The sign is dropped, so a mirrored transform still gives a rect with a size that is not
// negative.
Vec2 absScale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y)}; }

Color tint(Color c, Color t) {
    // Adding 127 before the division rounds to the nearest value, so a white tint changes nothing:
    // 128 × 255 + 127 = 32767, and divided by 255 that is 128 again.
    auto m = [](std::uint8_t a, std::uint8_t b) { return std::uint8_t((unsigned(a) * unsigned(b) + 127) / 255); };
    return {m(c.r, t.r), m(c.g, t.g), m(c.b, t.b), m(c.a, t.a)};
}

// The rect of an element in canvas units and the product of the scales above and on it.
struct Frame {
    Rect r;
    // Already contained in `r`; kept apart because children multiply their own offsets and sizes
    // by it, and because text is fitted to the box before scaling.
    Vec2 s{1, 1};
};

// The canvas object's own transform is not read: a canvas covers the whole screen at scale 1
// wherever it stands.
Frame canvasFrame() {
    Vec2 ref = Canvas::referenceSize();
    return {{0, 0, ref.x, ref.y}, {1, 1}};
}

// Anchors take a share of the parent's rect, which is already scaled, so only sizeDelta and
// anchoredPosition are multiplied by the parent's scale. The element's own scale then works around
// its pivot, which stays put. With a parent of 1000 × 500, anchors and pivot at 0.5, sizeDelta
// (200, 100), anchoredPosition (0, 50) and scale 2, the pivot lies at (500, 300), the size is 400
// × 200 and the corner is at (300, 200).
Frame childFrame(const Frame& parent, const UIRect& u, Vec2 scale) {
    Vec2 pmin = parent.r.min(), psz = parent.r.size();
    Vec2 a0 = pmin + mul(u.anchorMin, psz);
    Vec2 box = mul(u.anchorMax - u.anchorMin, psz);
    Vec2 size = box + mul(u.sizeDelta, parent.s);
    Vec2 piv = a0 + mul(u.pivot, box) + mul(u.anchoredPosition, parent.s);
    Vec2 sz = mul(size, scale);
    // Margins wider than the parent give a negative size; it collapses to zero at the pivot rather
    // than turning the rect inside out.
    sz = {std::max(0.0f, sz.x), std::max(0.0f, sz.y)};
    return {{piv.x - u.pivot.x * sz.x, piv.y - u.pivot.y * sz.y, sz.x, sz.y}, mul(parent.s, scale)};
}

Rect toPixels(Rect r) {
    float k = Canvas::scaleFactor();
    return {r.x * k, r.y * k, r.w * k, r.h * k};
}

// The frame of `u`, computed upward through its ancestors.
Frame frameOf(const UIRect& u) {
    // An element on a canvas object ignores its own anchors and takes the full screen, as the root
    // does in Impl::walk. The two ways of working out a frame have to agree, or canvasRect would
    // differ from what is hit and drawn.
    if (u.gameObject().getComponent<Canvas>()) return canvasFrame();
    Vec2 scale = absScale(u.transform().localScale());
    Frame parent = canvasFrame();
    for (Transform* t = u.transform().parent(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (o.getComponent<Canvas>()) break;
        // The nearest ancestor with a rect brings in everything above it through the recursion, so
        // the loop ends there.
        if (UIRect* p = o.getComponent<UIRect>()) {
            parent = frameOf(*p);
            break;
        }
        // An ancestor without a rect has no box of its own, but its scale still counts for the
        // elements below it.
        scale = mul(scale, absScale(t->localScale()));
    }
    return childFrame(parent, u, scale);
}

// One enabled component that takes the pointer is enough. A button counts even when it is not
// interactable, so it still blocks what lies beneath it.
bool isTarget(GameObject& o) {
    if (Button* b = o.getComponent<Button>(); b && b->enabled()) return true;
    if (UIImage* i = o.getComponent<UIImage>(); i && i->enabled() && i->raycastTarget) return true;
    if (Label* l = o.getComponent<Label>(); l && l->enabled() && l->raycastTarget) return true;
    if (UIRect* r = o.getComponent<UIRect>(); r && r->enabled() && r->raycastTarget) return true;
    return false;
}

int toPx(float refUnits, float scale) {
    if (!(std::fabs(refUnits) > 0) || !(std::fabs(refUnits) < 1000)) return 0;  // also NaN
    int v = int(std::lround(std::fabs(refUnits) * scale));
    v = std::max(1, v);
    return refUnits < 0 ? -v : v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

float Canvas::scaleFactor() {
    // Without an engine the reference size stands in, so layout can be computed with no window. A
    // height of zero gives scale 1, which keeps referenceSize from dividing by zero.
    int h = Engine::exists() ? mainCamera().pixelHeight() : int(kUIReferenceHeight);
    return h > 0 ? float(h) / kUIReferenceHeight : 1.0f;
}

// The height is constant and the width follows the window's shape: at scale 2 a window 2000 pixels
// wide is 1000 units wide.
Vec2 Canvas::referenceSize() {
    int w = Engine::exists() ? mainCamera().pixelWidth() : int(kUIReferenceWidth);
    return {float(w) / scaleFactor(), kUIReferenceHeight};
}

// Asking for the system creates and registers it, so having a canvas is enough to get the UI
// running.
void Canvas::awake() { ui(); }

void UIRect::place(Vec2 anchor, Vec2 offset, Vec2 size) {
    // The anchor serves as the pivot too, so an element placed at (1, 1) with offset (-10, -10)
    // has its top right corner 10 units inside its parent's.
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = offset;
    sizeDelta = size;
}

// Margins are measured inward from the parent's edges. With left 20, right 30, pivot 0.5 and a
// parent 1000 wide, sizeDelta.x is -50 and the position 20 - 25 = -5; childFrame then gives a
// width of 950 starting at 20. The present pivot enters the result, so set it before calling this;
// changing it afterwards moves the rect.
void UIRect::stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {-(left + right), -(bottom + top)};
    // The rect starts at box.min + left, so its pivot lies at left − pivot × (left + right).
    anchoredPosition = {left - pivot.x * (left + right), bottom - pivot.y * (bottom + top)};
}

// Computed afresh at each call by climbing to the canvas, so it reflects the current fields; keep
// the result when it is needed repeatedly.
Rect UIRect::canvasRect() const { return frameOf(*this).r; }
Rect UIRect::screenRect() const { return toPixels(canvasRect()); }

UIRect* UIRect::parentRect() const {
    if (gameObject().getComponent<Canvas>()) return nullptr;
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        // The rect is looked for before the canvas, so a canvas object that also has a UIRect is
        // returned as the parent.
        if (UIRect* p = t->gameObject().getComponent<UIRect>()) return p;
        if (t->gameObject().getComponent<Canvas>()) return nullptr;
    }
    return nullptr;
}

Canvas* UIRect::canvas() const { return gameObject().getComponentInParent<Canvas>(); }

// ---------------------------------------------------------------------------------------------

TextStyle Label::pixelStyle() const {
    float k = Canvas::scaleFactor();
    TextStyle st;
    float px = fontSize * k;
    // Keeps the size within 1 to 4096. A NaN fails both comparisons and becomes 1, so it is never
    // converted to an integer.
    st.pixelSize = (px >= 1 && px < 4096) ? int(std::lround(px)) : (px >= 4096 ? 4096 : 1);
    st.bold = bold;
    st.color = color;
    st.align = hAlign;
    st.lineSpacing = lineSpacing;
    // toPx keeps the sign, so a negative width has to be turned into no outline here.
    st.outline = outlineWidth > 0 ? toPx(outlineWidth, k) : 0;
    st.outlineColor = outlineColor;
    st.shadowX = toPx(shadowOffset.x, k);
    st.shadowY = toPx(shadowOffset.y, k);
    st.shadowColor = shadowColor;
    return st;
}

// The size of the text as written: neither fitting nor padding enters, and the pixels measured are
// turned back into canvas units.
Vec2 Label::preferredSize() const { return measureText(text, pixelStyle()) / Canvas::scaleFactor(); }

// Gathers everything besides the text that the fitting depends on. A new setting that changes the
// fit has to go in here, or fitted() would go on returning the old result.
Label::FitKey Label::fitKeyFor(Vec2 box) const {
    FitKey k;
    k.style = pixelStyle();
    k.fit = fit;
    // Without a minimum of its own a label may shrink to half its size: a font size of 40 at scale
    // factor 1.5 gives a minimum of 20 units, or 30 pixels.
    float min = minFontSize > 0 ? minFontSize : fontSize * 0.5f;
    k.minPixels = std::max(1, int(std::lround(std::clamp(min * Canvas::scaleFactor(), 1.0f, 4096.0f))));
    // Whole pixels: a box that moves by a fraction of one does not fit the text again.
    auto px = [](float v) { return (v > 0 && v < 1e6f) ? int(std::floor(v + 1e-3f)) : 0; };
    // Twice the scale, because padding is taken off on both sides: 8 units at scale 1.5 take 24
    // pixels from the width.
    const float k2 = Canvas::scaleFactor() * 2;
    // The small amount added before rounding down keeps a width of 199.9999, a float error, at
    // 200. Padding that uses up the box gives 0, and fitText returns the text unchanged for a box
    // of no area.
    k.boxW = px(box.x - std::max(0.0f, padding.x) * k2);
    k.boxH = px(box.y - std::max(0.0f, padding.y) * k2);
    k.fonts = fontGeneration();
    return k;
}

// Returns a reference into the label's own cache; the next call with another box, style or text
// overwrites it, so copy what has to last longer.
const FittedText& Label::fitted(Vec2 boxPixels) const {
    FitKey k = fitKeyFor(boxPixels);
    if (fitValid_ && k == fitKey_ && fitSource_ == text) return fitted_;
    fitted_ = fitText(text, k.style, k.fit, {float(k.boxW), float(k.boxH)}, k.minPixels);
    fitKey_ = k;
    fitSource_ = text;
    fitValid_ = true;
    return fitted_;
}

namespace {
// The label's rect in pixels before the local scales of it and its parents.
Vec2 unscaledBox(const Label& l) {
    // The scales are divided out so that scaling an element stretches its text instead of fitting
    // it again. Without a rect the box is empty and the text stays unfitted; a scale of zero gives
    // zero instead of a division by zero.
    const UIRect* r = l.gameObject().getComponent<UIRect>();
    if (!r) return {};
    Frame f = frameOf(*r);
    Rect px = toPixels(f.r);
    return {f.s.x > 0 ? px.w / f.s.x : 0, f.s.y > 0 ? px.h / f.s.y : 0};
}
}  // namespace

const FittedText& Label::fitted() const { return fitted(unscaledBox(*this)); }

// Goes to the shared text cache and leaves the label's own fit and image alone, because `shown`
// may be a text the label does not have yet. When it is shown later, renderText finds the image
// already made.
void Label::drawAhead(const std::string* shown) const {
    const std::string& t = shown ? *shown : text;
    if (t.empty()) return;
    TextStyle st = pixelStyle();
    if (fit == TextFit::None) {
        (void)renderText(t, st);
        return;
    }
    const FitKey k = fitKeyFor(unscaledBox(*this));
    const FittedText f = fitText(t, k.style, k.fit, {float(k.boxW), float(k.boxH)}, k.minPixels);
    // The cache is looked up by text and style, so the style has to carry the fitted size, just as
    // renderedText passes it.
    st.pixelSize = f.pixelSize;
    (void)renderText(f.text, st);
}

std::shared_ptr<const Image> Label::renderedText() const { return renderedText(unscaledBox(*this)); }

std::shared_ptr<const Image> Label::renderedText(Vec2 boxPixels) const {
    TextStyle st = pixelStyle();
    const std::string* shown = &text;
    if (fit != TextFit::None) {
        const FittedText& f = fitted(boxPixels);
        st.pixelSize = f.pixelSize;
        shown = &f.text;
    }
    // Compared with the text as shown, after fitting, so a change of box that leads to the same
    // lines and size keeps the image.
    if (cacheValid_ && cachedText_ == *shown && cachedStyle_ == st && cachedFonts_ == fontGeneration())
        return cachedImage_;
    cachedFonts_ = fontGeneration();
    cachedText_ = *shown;
    cachedStyle_ = st;
    cachedImage_ = renderText(*shown, st);
    cacheValid_ = true;
    // Counts the images this label has had; drawOverlay compares it with the count its texture was
    // made at to see when a new texture is due.
    ++renderCount_;
    return cachedImage_;
}

// ---------------------------------------------------------------------------------------------

namespace {
// The part of `r` a sprite of that aspect covers when fitted and centred.
Rect fitted(Rect r, const Sprite* sprite) {
    // Without a usable sprite or area there is no aspect to keep, so the rect is returned as it
    // is; this also avoids dividing by zero below.
    if (!sprite || sprite->width <= 0 || sprite->height <= 0 || r.w <= 0 || r.h <= 0) return r;
    float aspect = float(sprite->width) / float(sprite->height);
    // Fills the width first and falls back to the height: a 200 × 100 sprite in a 300 × 100 rect
    // would be 150 high, so it becomes 200 × 100 with 50 free on each side.
    float w = r.w, h = r.w / aspect;
    if (h > r.h) {
        h = r.h;
        w = r.h * aspect;
    }
    return {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
}
}  // namespace

Rect UIImage::drawRect() const {
    UIRect* u = gameObject().getComponent<UIRect>();
    Rect r = u ? u->screenRect() : Rect{};
    return preserveAspect ? fitted(r, sprite) : r;
}

namespace {
// The nine pieces of a sliced sprite, cut once per sprite and border and kept as sprites of
// their own; an empty band gives nullptr pieces. Index: row (bottom, middle, top) × 3 + column.
struct SliceKey {
    // Part of the key by address, so two sprites with the same picture are cut separately; the
    // borders that follow are in image pixels, already clamped.
    const Sprite* sprite;
    int l, b, r, t;
    auto operator<=>(const SliceKey&) const = default;
};
using SlicePieces = std::array<const Sprite*, 9>;

const SlicePieces* slicesOf(const Sprite* sprite, const SliceBorder& border) {
    // Entries are not removed and std::map does not move its nodes, so the pointers handed out
    // stay valid while others are added.
    static std::map<SliceKey, SlicePieces> cache;
    const Image* img = spriteImage(sprite);
    if (!img || img->width <= 0 || img->height <= 0) return nullptr;
    // A vector sprite's image may be drawn at another scale than its size: borders are in its size.
    const float fx = float(img->width) / float(std::max(1, sprite->width));
    const float fy = float(img->height) / float(std::max(1, sprite->height));
    auto band = [](float v, int limit) { return (v > 0) ? std::min(int(std::lround(v)), limit) : 0; };
    // The left and bottom bands are served first and the opposite ones get what remains: in an
    // image 100 wide, borders of 70 and 50 become 70 and 30, and the middle column is empty.
    int l = band(border.left * fx, img->width), r = band(border.right * fx, img->width - l);
    int b = band(border.bottom * fy, img->height), t = band(border.top * fy, img->height - b);
    SliceKey key{sprite, l, b, r, t};
    if (auto it = cache.find(key); it != cache.end()) return &it->second;
    const int xs[4] = {0, l, img->width - r, img->width};
    // Turns the bottom-up row index into image rows: for a height of 100, bottom 20 and top 10
    // this holds 100, 80, 10, 0, so row 0 copies image rows 80 to 99 and row 2 copies rows 0 to 9.
    const int rowsTop[4] = {img->height, img->height - b, t, 0};  // image rows run downward
    SlicePieces pieces{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            int x0 = xs[col], x1 = xs[col + 1], y0 = rowsTop[row + 1], y1 = rowsTop[row];
            if (x1 <= x0 || y1 <= y0) continue;
            Image part(x1 - x0, y1 - y0);
            for (int y = y0; y < y1; ++y)
                std::copy_n(img->pixels.begin() + std::ptrdiff_t(y) * img->width + x0, x1 - x0,
                            part.pixels.begin() + std::ptrdiff_t(y - y0) * part.width);
            // The piece's index and all four borders go into the name, so cuts of one sprite with
            // different borders get different names.
            std::string name = sprite->name + "#slice" + std::to_string(row * 3 + col) + ":" + std::to_string(l) +
                               "," + std::to_string(b) + "," + std::to_string(r) + "," + std::to_string(t);
            const Sprite* piece = registerRuntimeSprite(name, std::move(part), sprite->pixelsPerUnit);
            // Gives the piece its size in the sprite's own units, which appendSliced reads as band
            // widths. With an image twice the sprite's size, a border of 10 is cut 20 pixels wide
            // and recorded as 10 again.
            if (fx != 1.0f || fy != 1.0f)
                setSpriteSize(piece, int(std::lround(float(x1 - x0) / fx)), int(std::lround(float(y1 - y0) / fy)));
            pieces[std::size_t(row * 3 + col)] = piece;
        }
    return &cache.emplace(key, pieces).first->second;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

int Button::addListener(std::function<void()> handler) {
    // Ids count up and removal does not reset them, so an old id cannot remove a handler added
    // later.
    int id = nextId_++;
    handlers_.push_back({id, std::move(handler)});
    return id;
}

bool Button::removeListener(int id) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [id](const Handler& h) { return h.id == id; });
    if (it == handlers_.end()) return false;
    handlers_.erase(it);
    return true;
}

void Button::removeAllListeners() { handlers_.clear(); }

void Button::click() {
    if (!interactable || !isActiveAndEnabled() || destroyRequested()) return;
    // Runs copies, because a handler may add or remove listeners, or close the panel the button is
    // on. A handler removed during the click still runs this time and one added waits for the
    // next. Nothing after the calls touches the button.
    std::vector<std::function<void()>> snapshot;
    snapshot.reserve(handlers_.size());
    for (auto& h : handlers_) snapshot.push_back(h.fn);
    for (auto& fn : snapshot)
        if (fn) fn();
}

// ---------------------------------------------------------------------------------------------

void GridLayout::apply() {
    std::vector<UIRect*> kids;
    for (Transform* t : transform().children()) {
        GameObject& o = t->gameObject();
        // Hidden children and those being destroyed take no cell, so the others close the gap.
        if (!o.activeSelf() || o.destroyRequested()) continue;
        if (UIRect* r = o.getComponent<UIRect>()) kids.push_back(r);
    }
    if (kids.empty()) return;
    int cols = std::max(1, columns);
    int n = int(kids.size());
    // A single row that is not full is centred on the buttons it has; with several rows, a short
    // last row starts at the left edge of the grid.
    int usedCols = std::min(n, cols);
    // Rounds up: 5 children in 3 columns make (5 + 2) / 3 = 2 rows.
    int rows = (n + cols - 1) / cols;
    float gridW = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
    float gridH = rows * cellSize.y + (rows - 1) * spacing.y;
    for (int i = 0; i < n; ++i) {
        int r = i / cols, c = i % cols;
        // Measured from the parent's centre with y up, so later rows lie lower. With 5 cells 100
        // wide, spacing 10 and 3 columns the grid is 320 wide, and the child at index 4 (row 1,
        // column 1) is at -160 + 110 + 50 = 0.
        Vec2 centre{-gridW * 0.5f + c * (cellSize.x + spacing.x) + cellSize.x * 0.5f,
                    gridH * 0.5f - r * (cellSize.y + spacing.y) - cellSize.y * 0.5f};
        UIRect& k = *kids[std::size_t(i)];
        k.anchorMin = k.anchorMax = {0.5f, 0.5f};
        k.sizeDelta = cellSize;
        // anchoredPosition places the pivot, not the centre, hence the shift: a pivot of (0, 0) in
        // a cell 100 wide lies 50 left of the centre. Anchors, size and position of the children
        // are overwritten at each run, so values set by hand do not last.
        k.anchoredPosition = centre + mul(k.pivot - Vec2{0.5f, 0.5f}, cellSize);
    }
}

// ---------------------------------------------------------------------------------------------

void DebugGUI::beginPass(Vec2 mouseTopDown) {
    // Areas left open by the last pass are dropped, and its items go too; until then they stay
    // available for drawing.
    areas_.clear();
    items_.clear();
    mouse_ = mouseTopDown;
}

// Areas form a stack, but positions are not relative to the enclosing area. The last value is the
// cursor, which moves down by one line for each label.
void DebugGUI::beginArea(float x, float y, float w, float h) { areas_.push_back({x, y, w, h, 0}); }

void DebugGUI::label(std::string_view text) {
    // Stays open after this label, so further labels without an area continue below it instead of
    // covering it.
    if (areas_.empty()) areas_.push_back({0, 0, 1e9f, 1e9f, 0});  // the whole screen
    Area& a = areas_.back();
    items_.push_back({{a.x, a.y + a.cursor, a.w, kLineHeight}, std::string(text)});
    a.cursor += kLineHeight;
}

void DebugGUI::endArea() {
    // An endArea too many is logged and otherwise ignored, so one faulty onGUI does not stop the
    // pass.
    if (areas_.empty()) {
        log("DebugGUI: endArea without beginArea");
        return;
    }
    areas_.pop_back();
}

// ---------------------------------------------------------------------------------------------

namespace {
// Every canvas and grid that exists, so that a frame finds them without looking through every
// object (the UI asks for them several times a frame).
template <class T>
std::vector<T*>& registered() {
    static std::vector<T*> all;
    return all;
}
template <class T>
void unregister(T* c) {
    // Has to run from the destructor: the list holds plain pointers, and one left behind would be
    // followed in the next frame.
    auto& all = registered<T>();
    all.erase(std::remove(all.begin(), all.end(), c), all.end());
}
// The active ones that `keep` takes, in the order findAll gives: by their objects' creation,
// then as added.
template <class T, class Keep>
std::vector<T*> activeRegistered(Keep keep) {
    std::vector<T*> out;
    for (T* c : registered<T>()) {
        // An object waiting to be destroyed is still in the list until its destructor runs, so it
        // is passed over here.
        if (c->destroyRequested()) continue;
        GameObject& o = c->gameObject();
        if (life::alive(o.life()) && o.activeInHierarchy() && keep(*c)) out.push_back(c);
    }
    // The sort is stable, so several components on one object keep the order in which they were
    // added.
    std::stable_sort(out.begin(), out.end(),
                     [](T* a, T* b) { return a->gameObject().serial() < b->gameObject().serial(); });
    return out;
}
}  // namespace

Canvas::Canvas() { registered<Canvas>().push_back(this); }
Canvas::~Canvas() { unregister(this); }
GridLayout::GridLayout() { registered<GridLayout>().push_back(this); }
GridLayout::~GridLayout() { unregister(this); }

struct UISystem::Impl {
    // Texts to draw ahead, one a frame: a label's own text (no `text`) or one it will show.
    struct Ahead {
        Ref<Label> label;
        std::optional<std::string> text;
        // The same delay is added to each request, so the queue is in order of this value and
        // looking at its front is enough.
        std::uint64_t notBefore = 0;  // frame
    };
    std::deque<Ahead> ahead;
    std::uint64_t drawnSeen = 0;  // textsDrawn() after the last frame's drawing ahead
    // What lay under the pointer at the press, which receives the drags. The button beside it may
    // be another object, for instance the parent of the label that was hit, and stays empty when
    // it is not interactable.
    Ref<UIRect> pressTarget;
    Ref<Button> pressButton;
    // Keyboard focus and mouse hover.
    Ref<Button> focused, hovered;
    // The focused button is remembered while this is false, but a key then shows it first instead
    // of pressing it.
    bool focusShown = false;
    Vec2 lastMouse{-1, -1};  // where the mouse was last frame
    struct Ring {
        std::shared_ptr<const Image> image;
        std::shared_ptr<Texture> texture;
    };
    std::map<std::tuple<int, int, int>, Ring> rings;  // (w, h, radius) pixels
    Vec2 pressPos;
    Vec2 lastDragPos;
    bool pressing = false;
    bool dragging = false;

    // The renderer's overlay pass that draws the UI.
    Renderer* overlayOwner = nullptr;
    int overlayId = 0;
    // Starts at a value that no early frame number equals, so the first frame runs its pass.
    // render and drawOverlay both check and set it, so whichever comes first does the work.
    std::uint64_t debugFrame = ~std::uint64_t(0);  // frame of the last render-time debug pass
    struct DebugText {
        std::shared_ptr<const Image> image;
        std::shared_ptr<Texture> texture;
        // Cleared before the labels are drawn and set for those met; entries left unset are
        // removed at the end of drawOverlay.
        bool used = false;
    };
    std::map<std::string, DebugText, std::less<>> debugTexts;

    // One element in drawing order with its frame (canvas units) and the look it inherits.
    struct Entry {
        // A plain pointer, good only while the objects exist; collect again after running code
        // that may destroy some.
        UIRect* rect;
        Frame frame;
        Color tint;
    };
    std::vector<Entry> entries;

    std::vector<Canvas*> canvases() const {
        // A canvas nested in another is its own root; it is still listed here.
        std::vector<Canvas*> cs = activeRegistered<Canvas>([](const Canvas& c) { return c.isActiveAndEnabled(); });
        // A higher sortingOrder comes later and so lies on top; equal ones keep the order of
        // creation.
        std::stable_sort(cs.begin(), cs.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
        return cs;
    }

    // Depth first, a parent before its children, so children and later siblings lie on top.
    // pendingScale gathers the scales of objects without a rect until an element takes them up.
    // `visual` adds the look of buttons, which hit tests leave out.
    void walk(GameObject& o, const Frame& parent, Vec2 pendingScale, Color inherited, bool visual, bool root) {
        if (!o.activeSelf() || o.destroyRequested()) return;
        if (!root && o.getComponent<Canvas>()) return;  // drawn as its own root
        Frame frame = parent;
        Color look = inherited;
        Vec2 scale = mul(pendingScale, absScale(o.transform().localScale()));
        UIRect* r = o.getComponent<UIRect>();
        // The root ignores its own scale, in keeping with canvasFrame.
        if (root) {
            frame = canvasFrame();
            scale = {1, 1};
        } else if (r) {
            // Pressed wins over hovered, and a disabled button is not highlighted. Scale and tint
            // pass on to the children, so a button's label shrinks and darkens with it. Hit tests
            // use the plain size; otherwise a button that shrinks when pressed could slip out from
            // under the pointer at its edge.
            if (visual)
                if (Button* b = o.getComponent<Button>(); b && b->enabled()) {
                    if (b->pressed_ && b->interactable) {
                        scale = scale * b->pressedScale;
                        look = tint(look, b->pressedTint);
                    } else if (!b->interactable) {
                        look = tint(look, b->disabledTint);
                    } else if (b == hovered.get() || (focusShown && b == focused.get())) {
                        scale = scale * b->highlightScale;
                    }
                }
            frame = childFrame(parent, *r, scale);
            // The scale is now part of the frame; handing it on as well would apply it twice to
            // the children.
            scale = {1, 1};
        }
        // An object without a rect makes no entry, but its children are still visited.
        if (r) entries.push_back({r, frame, look});
        for (Transform* c : o.transform().children()) walk(c->gameObject(), frame, r ? Vec2{1, 1} : scale, look, visual, false);
    }

    // Replaces the list, so iterators into `entries` do not survive a call, nor one of hit or
    // focusable, which collect too.
    void collect(bool visual) {
        entries.clear();
        for (Canvas* c : canvases()) {
            if (!c->gameObject().activeInHierarchy()) continue;
            walk(c->gameObject(), canvasFrame(), {1, 1}, Color{255, 255, 255, 255}, visual, true);
        }
    }

    UIRect* hit(Vec2 screen) {
        collect(false);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!toPixels(it->frame.r).contains(screen)) continue;
            // An element that is not a target lets the pointer through to whatever lies beneath
            // it.
            if (isTarget(it->rect->gameObject())) return it->rect;
        }
        return nullptr;
    }

    // Climbs from what was hit to the button around it, so a press on a button's label reaches the
    // button. A button that is not interactable is returned as well, and callers test for that.
    // The search ends at the canvas, after looking at the canvas object itself.
    static Button* buttonOf(UIRect* target) {
        for (Transform* t = target ? &target->transform() : nullptr; t; t = t->parent()) {
            GameObject& o = t->gameObject();
            if (Button* b = o.getComponent<Button>(); b && b->enabled()) return b;
            if (o.getComponent<Canvas>()) break;
        }
        return nullptr;
    }

    // The buttons a click at their centre would reach, in reading order; `entries` as collected
    // for hits (no highlight scale).
    std::vector<std::pair<Button*, Rect>> focusable() {
        collect(false);
        std::vector<std::pair<Button*, Rect>> out;
        for (const Entry& e : entries) {
            Button* b = e.rect->gameObject().getComponent<Button>();
            if (!b || !b->enabled() || !b->interactable) continue;
            Rect px = toPixels(e.frame.r);
            if (px.w <= 0 || px.h <= 0) continue;
            Vec2 c = px.center();
            // A button hidden behind a panel at its centre does not take the focus, so keys cannot
            // press what the mouse could not reach there.
            UIRect* top = nullptr;
            for (auto it = entries.rbegin(); it != entries.rend() && !top; ++it)
                if (toPixels(it->frame.r).contains(c) && isTarget(it->rect->gameObject())) top = it->rect;
            if (buttonOf(top) == b) out.push_back({b, px});
        }
        // Rows from the top (centres within half the shortest button of the row's first), each
        // from the left.
        std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second.center().y > b.second.center().y; });
        std::vector<std::pair<Button*, Rect>> ordered;
        for (std::size_t i = 0; i < out.size();) {
            std::size_t j = i + 1;
            // Measured from the first button of the row, so a slanting row cannot drift on without
            // end. With a first button 40 high the limit is 20: for centres at 300, 290 and 275
            // the first two share a row and the third starts the next.
            float tol = out[i].second.h * 0.5f;
            while (j < out.size() && out[i].second.center().y - out[j].second.center().y < tol) ++j;
            std::stable_sort(out.begin() + std::ptrdiff_t(i), out.begin() + std::ptrdiff_t(j),
                             [](auto& a, auto& b) { return a.second.center().x < b.second.center().x; });
            ordered.insert(ordered.end(), out.begin() + std::ptrdiff_t(i), out.begin() + std::ptrdiff_t(j));
            i = j;
        }
        return ordered;
    }

    // Equal priorities go to the earliest in reading order, since only a greater one replaces the
    // best; an empty list gives nullptr.
    static Button* firstOf(const std::vector<std::pair<Button*, Rect>>& list) {
        Button* best = nullptr;
        for (auto& [b, r] : list)
            if (!best || b->focusPriority > best->focusPriority) best = b;
        return best;
    }

    // The nearest button from `from` in direction `d` (unit, screen pixels y up), or nullptr.
    static Button* nearest(const std::vector<std::pair<Button*, Rect>>& list, Rect from, Vec2 d) {
        Button* best = nullptr;
        float bestScore = 0;
        Vec2 c = from.center();
        for (auto& [b, r] : list) {
            Vec2 v{r.center().x - c.x, r.center().y - c.y};
            float along = v.x * d.x + v.y * d.y;
            // Leaves out the starting button and those behind it. A direction of (0, 0) rejects
            // all candidates, so a frame without a key keeps the focus where it is.
            if (along < 1) continue;
            float across = std::fabs(v.x * d.y - v.y * d.x);
            // Being off the line costs more than distance: going right, a button 100 straight
            // ahead scores 100, while one 60 ahead and 30 to the side scores 60 + 75 = 135 and
            // loses.
            float score = along + 2.5f * across;
            if (!best || score < bestScore) {
                best = b;
                bestScore = score;
            }
        }
        return best;
    }

    void focusKeys(Input& in) {
        const bool tab = in.getKeyDown(Key::Tab), backTab = in.getKeyDown(Key::ShiftTab);
        const bool press = in.getKeyDown(Key::Enter) || in.getKeyDown(Key::Space);
        Vec2 dir{0, 0};
        if (in.getKeyDown(Key::Up)) dir = {0, 1};
        else if (in.getKeyDown(Key::Down)) dir = {0, -1};
        else if (in.getKeyDown(Key::Left)) dir = {-1, 0};
        else if (in.getKeyDown(Key::Right)) dir = {1, 0};
        const bool move = tab || backTab || dir.x != 0 || dir.y != 0;
        // Saves building the list while the keyboard is unused. Once the focus is shown the list
        // is made each frame, to notice that the focused button has gone.
        if (!move && !press && !focusShown) return;
        auto list = focusable();
        auto at = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.first == focused.get(); });
        if (at == list.end()) {
            // Nothing focused yet, or its panel has closed: the new panel's first button.
            focused = firstOf(list);
            // The key that brings the focus to a new button is used up by that, so Enter cannot
            // press a button that was not yet marked.
            if (move || press) focusShown = focused != nullptr;
            return;
        }
        if (!focusShown) {
            focusShown = move || press;  // the first key shows where the focus is
            return;
        }
        if (press) {
            // The handlers may close the panel or destroy buttons, so neither the list nor `at` is
            // used after this.
            at->first->click();
            return;
        }
        if (tab || backTab) {
            // Wraps around at both ends; going back adds n - 1, which keeps the sum from being
            // negative: with 4 buttons, from 0 it goes to (0 + 3) % 4 = 3.
            std::ptrdiff_t n = std::ptrdiff_t(list.size()), i = at - list.begin();
            focused = list[std::size_t((i + (tab ? 1 : n - 1)) % n)].first;
        } else if (Button* next = nearest(list, at->second, dir)) {
            focused = next;
        }
    }

    // Calls `fn` for the components of the pressed object alone, not for its parents. The
    // references are gathered first and tested again before each call, because a handler may
    // remove components or destroy the object.
    template <class F>
    void sendDrag(F&& fn) {
        UIRect* t = pressTarget.get();
        if (!t) return;
        std::vector<Ref<Component>> comps;
        for (auto& c : t->gameObject().components()) comps.emplace_back(c.get());
        for (auto& c : comps)
            if (c && c->enabled() && !c->destroyRequested()) fn(*c);
    }
};

UISystem::UISystem() : impl_(std::make_unique<Impl>()) {}

// The overlay pass holds `this`, so it has to go before the system does. The renderer is only
// touched if it is still the one attached to, and the engine only if it still lists this system.
UISystem::~UISystem() {
    if (impl_->overlayOwner && Engine::exists() && rendererIfAny() == impl_->overlayOwner)
        impl_->overlayOwner->removeOverlayPass(impl_->overlayId);
    if (Engine::exists()) {
        auto& sys = Engine::get().systems();
        if (std::find(sys.begin(), sys.end(), this) != sys.end()) Engine::get().removeSystem(this);
    }
}

void UISystem::applyLayouts() {
    // Besides the component being enabled, activeRegistered has already checked that its object is
    // active.
    for (GridLayout* g : activeRegistered<GridLayout>([](const GridLayout& g) { return g.enabled(); })) g->apply();
}

UIRect* UISystem::hitTest(Vec2 screen) const { return impl_->hit(screen); }

Button* UISystem::buttonAt(Vec2 screen) const { return Impl::buttonOf(impl_->hit(screen)); }

bool UISystem::pointerOverUI() const {
    // A press begun on an element counts as over the UI until release, even when the pointer
    // leaves it, so a drag does not reach the world behind halfway through.
    if (impl_->pressing && impl_->pressTarget) return true;
    return Engine::exists() && impl_->hit(eng::input().mousePosition()) != nullptr;
}

std::vector<UIRect*> UISystem::drawOrder() const {
    impl_->collect(false);
    std::vector<UIRect*> out;
    out.reserve(impl_->entries.size());
    for (auto& e : impl_->entries) out.push_back(e.rect);
    return out;
}

void UISystem::input() {
    // Grids go first, so that the hits below test the rects the children have now.
    applyLayouts();
    Impl& I = *impl_;
    Input& in = eng::input();
    Vec2 pos = in.mousePosition();
    bool event = false;

    if (in.getMouseButtonDown(0)) {
        event = true;
        // A press whose release was never seen would otherwise leave its button looking pressed.
        if (Button* old = I.pressButton.get()) old->pressed_ = false;
        UIRect* target = I.hit(pos);
        I.pressTarget = target;
        Button* b = Impl::buttonOf(target);
        // The target is kept even when its button is disabled, so drags still reach it while no
        // click can follow.
        I.pressButton = (b && b->interactable) ? b : nullptr;
        if (Button* pb = I.pressButton.get()) pb->pressed_ = true;
        I.pressPos = pos;
        I.lastDragPos = pos;
        I.pressing = true;
        I.dragging = false;
    }

    // The steps for press, hold and release are separate tests, so a press and release that arrive
    // in one frame still make a click.
    if (I.pressing && in.getMouseButton(0)) {
        // Sliding off the button lifts it and sliding back presses it again, which shows whether a
        // release here would click.
        if (Button* b = I.pressButton.get()) b->pressed_ = Impl::buttonOf(I.hit(pos)) == b;
        if (UIRect* t = I.pressTarget.get(); t && t->gameObject().activeInHierarchy()) {
            // Small movements of the hand do not start a drag. The one that does sends onBeginDrag
            // and at once onDrag, both with the current position.
            if (!I.dragging && distance(pos, I.pressPos) > dragThreshold) {
                I.dragging = true;
                I.lastDragPos = pos;
                I.sendDrag([&](Component& c) { c.onBeginDrag(pos); });
                I.sendDrag([&](Component& c) { c.onDrag(pos); });
            } else if (I.dragging && !(pos == I.lastDragPos)) {
                I.lastDragPos = pos;
                I.sendDrag([&](Component& c) { c.onDrag(pos); });
            }
        }
    }

    // A button no longer held ends the press even without a release event, so a lost event cannot
    // leave it hanging; the drag then ends, but there is no click.
    if (I.pressing && (in.getMouseButtonUp(0) || !in.getMouseButton(0))) {
        event = event || in.getMouseButtonUp(0);
        if (I.dragging) I.sendDrag([&](Component& c) { c.onEndDrag(pos); });
        Button* b = I.pressButton.get();
        if (b) b->pressed_ = false;
        // Needs a real release over the same button that was pressed. A drag in between does not
        // cancel the click.
        bool clicked = b && in.getMouseButtonUp(0) && Impl::buttonOf(I.hit(pos)) == b;
        I.pressing = false;
        I.dragging = false;
        I.pressTarget.reset();
        I.pressButton.reset();
        // Comes after the state is cleared, because the handlers may do anything, including asking
        // whether the pointer is over the UI.
        if (clicked) b->click();
    }

    // Hover follows the mouse; moving it hides the keyboard focus.
    if (in.pointerIsMouse() && !(pos == I.lastMouse)) {
        I.focusShown = false;
        I.lastMouse = pos;
    }
    // Touch has no hover, and nothing is highlighted during a press.
    Button* over = in.pointerIsMouse() && !I.pressing ? Impl::buttonOf(I.hit(pos)) : nullptr;
    I.hovered = over && over->interactable ? over : nullptr;
    I.focusKeys(in);

    // An extra pass in frames with a press or release. A later pass starts with an empty item
    // list, so its labels are not drawn twice.
    if (event) runDebugPass();
}

std::vector<Button*> UISystem::focusableButtons() const {
    std::vector<Button*> out;
    for (auto& [b, r] : impl_->focusable()) out.push_back(b);
    return out;
}

Button* UISystem::focusedButton() const { return impl_->focused.get(); }

// The flag alone is not enough, since the button may have been destroyed since it was set.
bool UISystem::focusVisible() const { return impl_->focusShown && impl_->focused; }

Button* UISystem::hoveredButton() const { return impl_->hovered.get(); }

namespace {
/// Frames a text to draw ahead waits after being asked.
constexpr std::uint64_t kAheadDelay = 15;
/// Texts waiting at the most: asked for faster than drawn, the oldest wishes go.
constexpr std::size_t kAheadMost = 256;
}  // namespace

void UISystem::drawAhead(GameObject& root) {
    // In the order of the hierarchy, parents first.
    std::vector<Transform*> open{&root.transform()};
    // A stack in place of recursion; children are pushed last to first, so the first is taken
    // first. Inactive objects are included, so a panel can be prepared before it opens.
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        if (Label* l = t->gameObject().getComponent<Label>())
            impl_->ahead.push_back({Ref<Label>(l), std::nullopt, Time::frameCount() + kAheadDelay});
        const std::vector<Transform*>& kids = t->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) open.push_back(*it);
    }
    while (impl_->ahead.size() > kAheadMost) impl_->ahead.pop_front();
}

void UISystem::drawAhead(Label& label, std::vector<std::string> texts) {
    // The given text is stored now, but the label's style and box are read when it is drawn.
    for (std::string& t : texts)
        impl_->ahead.push_back({Ref<Label>(&label), std::move(t), Time::frameCount() + kAheadDelay});
    while (impl_->ahead.size() > kAheadMost) impl_->ahead.pop_front();
}

std::size_t UISystem::aheadPending() const { return impl_->ahead.size(); }

void UISystem::lateUpdate() {
    // One text drawn ahead a frame keeps the frame short; what is drawn lands in the text cache.
    // It waits a little after being asked (a screen that has just changed draws its own texts
    // first), and skips a frame after one that drew text.
    Impl& A = *impl_;
    // A count that has moved since the last lateUpdate means that other code drew text in between,
    // so this frame does no extra drawing.
    const bool quiet = textsDrawn() == A.drawnSeen;
    while (quiet && !A.ahead.empty() && A.ahead.front().notBefore <= Time::frameCount()) {
        Impl::Ahead a = std::move(A.ahead.front());
        A.ahead.pop_front();
        Label* l = a.label.get();
        // A request whose label is gone does not use up the frame's turn; the loop goes on to the
        // next one.
        if (l && !l->gameObject().destroyRequested()) {
            l->drawAhead(a.text ? &*a.text : nullptr);
            break;
        }
    }
    // Read after the drawing above, so that texts drawn ahead do not make the next frame look
    // busy.
    A.drawnSeen = textsDrawn();
    applyLayouts();
    // A panel opened or closed this frame: the ring moves with it before the frame is drawn.
    Impl& I = *impl_;
    // The focus moves only when its button can no longer be reached. With no button left it
    // becomes empty and the ring disappears.
    if (I.focusShown) {
        auto list = I.focusable();
        if (std::none_of(list.begin(), list.end(), [&](auto& e) { return e.first == I.focused.get(); }))
            I.focused = Impl::firstOf(list);
    }
}

void UISystem::runDebugPass() {
    Vec2 m = eng::input().mousePosition();
    // The debug pass counts from the top: in a window 1080 high, a mouse at y = 1000 is passed as
    // 80.
    gui_.beginPass({m.x, float(mainCamera().pixelHeight()) - m.y});
    // Gathered before the calls, since onGUI may create or destroy objects, and tested again just
    // before each call for the same reason.
    std::vector<Ref<Component>> comps;
    for (GameObject* o : allObjects(false)) {
        if (!o->activeInHierarchy() || o->destroyRequested()) continue;
        for (auto& c : o->components())
            if (c->enabled() && !c->destroyRequested()) comps.emplace_back(c.get());
    }
    for (auto& c : comps)
        if (c && c->isActiveAndEnabled()) c->onGUI(gui_);
}

namespace {
void appendSliced(std::vector<UIDrawCommand>& out, const UIImage& img, Rect px, Vec2 frameScale, Color color) {
    if (color.a == 0 || px.w <= 0 || px.h <= 0) return;
    const SlicePieces* pieces = slicesOf(img.sprite, img.border);
    if (!pieces) return;
    // Band sizes on screen, shrunk together when the rect is too small for them.
    float k = Canvas::scaleFactor() * (img.borderScale > 0 ? img.borderScale : 1.0f);
    const Sprite* bl = (*pieces)[0];
    const Sprite* tr = (*pieces)[8];
    // Widths and heights are in the sprite's own units, as slicesOf recorded them; a border of 10
    // at scale factor 1.5 gives a band of 15 pixels when borderScale and the frame's scale are 1.
    auto w = [](const Sprite* s) { return s ? float(s->width) : 0.0f; };
    auto h = [](const Sprite* s) { return s ? float(s->height) : 0.0f; };
    // Band widths come from whichever pieces exist in that column or row.
    float left = std::max({w((*pieces)[0]), w((*pieces)[3]), w((*pieces)[6])}) * k * frameScale.x;
    float right = std::max({w((*pieces)[2]), w((*pieces)[5]), w(tr)}) * k * frameScale.x;
    float bottom = std::max({h(bl), h((*pieces)[1]), h((*pieces)[2])}) * k * frameScale.y;
    float top = std::max({h((*pieces)[6]), h((*pieces)[7]), h(tr)}) * k * frameScale.y;
    // Both bands shrink by the same factor, so corners do not overlap: two of 40 in a width of 60
    // are multiplied by 0.75 and become 30 each, leaving no middle.
    if (left + right > px.w) {
        float f = px.w / (left + right);
        left *= f;
        right *= f;
    }
    if (bottom + top > px.h) {
        float f = px.h / (bottom + top);
        bottom *= f;
        top *= f;
    }
    const float xs[4] = {px.x, px.x + left, px.x + px.w - right, px.x + px.w};
    // Counted upward from the bottom, matching the row order of SlicePieces.
    const float ys[4] = {px.y, px.y + bottom, px.y + px.h - top, px.y + px.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Sprite* piece = (*pieces)[std::size_t(row * 3 + col)];
            Rect r{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            if (!piece || r.w <= 0 || r.h <= 0) continue;
            UIDrawCommand d;
            d.rect = r;
            d.color = color;
            d.sprite = piece;
            d.source = &img;
            out.push_back(d);
        }
}
}  // namespace

std::vector<UIDrawCommand> UISystem::buildDrawList() {
    applyLayouts();
    // Leaves `entries` with the pressed and highlighted sizes, which drawOverlay then uses to
    // place the focus ring.
    impl_->collect(true);
    std::vector<UIDrawCommand> out;
    for (auto& e : impl_->entries) {
        GameObject& o = e.rect->gameObject();
        Rect px = toPixels(e.frame.r);
        for (auto& c : o.components()) {
            if (!c->enabled() || c->destroyRequested()) continue;
            if (auto* img = GameObject::as<UIImage>(c.get())) {
                // The nine pieces can only be drawn whole, so an image filled to less than 1 is
                // drawn as one stretched sprite.
                if (img->type == ImageType::Sliced && img->sprite && !(img->fillAmount < 1)) {
                    appendSliced(out, *img, px, e.frame.s, tint(img->color, e.tint));
                    continue;
                }
                UIDrawCommand d;
                d.kind = UIDrawCommand::Kind::Sprite;
                d.rect = img->preserveAspect ? fitted(px, img->sprite) : px;
                d.color = tint(img->color, e.tint);
                d.sprite = img->sprite;
                d.fill = clampf(img->fillAmount, 0, 1);
                // clampf may let a NaN through; it is the one value unequal to itself, and as 0
                // the image is left out below.
                if (!(d.fill == d.fill)) d.fill = 0;  // NaN
                d.fillMethod = img->fillMethod;
                d.source = img;
                if (d.fill > 0 && d.color.a > 0 && d.rect.w > 0 && d.rect.h > 0) out.push_back(d);
            } else if (auto* lab = GameObject::as<Label>(c.get())) {
                float sx = e.frame.s.x, sy = e.frame.s.y;
                // Fitted to the rect as laid out, before scales (a pressed button does not
                // fit its text again).
                Vec2 box{sx > 0 ? px.w / sx : 0, sy > 0 ? px.h / sy : 0};
                // Looked up with the box before scaling, so the image stays the same during a
                // press and is only stretched by sx and sy.
                auto image = lab->renderedText(box);
                if (!image || px.w < 0) continue;
                float w = image->width * sx, h = image->height * sy;
                if (w <= 0 || h <= 0) continue;
                const float k = Canvas::scaleFactor();
                const float padX = std::max(0.0f, lab->padding.x) * k * sx, padY = std::max(0.0f, lab->padding.y) * k * sy;
                const Rect in{px.x + padX, px.y + padY, px.w - 2 * padX, px.h - 2 * padY};
                // Text wider than the padded rect sticks out on the side away from its alignment,
                // or evenly on both sides when centred.
                float x = lab->hAlign == HAlign::Left ? in.x : lab->hAlign == HAlign::Right ? in.x + in.w - w : in.x + (in.w - w) * 0.5f;
                float y = lab->vAlign == VAlign::Bottom ? in.y : lab->vAlign == VAlign::Top ? in.y + in.h - h : in.y + (in.h - h) * 0.5f;
                // At its own size the text goes on whole pixels, which keeps its edges sharp;
                // scaled text is left where it falls.
                if (sx == 1 && sy == 1) { x = std::round(x); y = std::round(y); }
                UIDrawCommand d;
                d.kind = UIDrawCommand::Kind::Text;
                d.rect = {x, y, w, h};
                // The label's own colour is already in the image through pixelStyle, so
                // multiplying it in here would apply it twice.
                d.color = e.tint;
                d.label = lab;
                d.source = lab;
                out.push_back(d);
            }
        }
    }
    return out;
}

void UISystem::render() {
    attachToRenderer();
    // Once per frame even when nothing is drawn; the overlay pass may have run it already.
    if (impl_->debugFrame != Time::frameCount()) {
        impl_->debugFrame = Time::frameCount();
        runDebugPass();
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing through the renderer's overlay pass.

namespace {
FillDirection directionOf(FillMethod m) {
    switch (m) {
        case FillMethod::Horizontal: return FillDirection::Horizontal;
        case FillMethod::Vertical: return FillDirection::Vertical;
        case FillMethod::Radial: return FillDirection::Radial;
    }
    return FillDirection::Horizontal;
}
}  // namespace

void UISystem::attachToRenderer() {
    // The UI is drawn by the renderer, so it makes one (headless until a window is given).
    Renderer* r = &renderer();
    // Called at each ui() and render(); without this return the passes would pile up and the UI
    // would be drawn several times.
    if (r == impl_->overlayOwner) return;
    impl_->overlayOwner = r;
    // Late in the overlay order: game overlays drawn in world terms go below the UI.
    impl_->overlayId = r->addOverlayPass([this](Renderer& rr) { drawOverlay(rr); }, 100);
}

void UISystem::drawOverlay(Renderer& r) {
    Impl& I = *impl_;
    if (I.debugFrame != Time::frameCount()) {
        I.debugFrame = Time::frameCount();
        runDebugPass();
    }
    for (const UIDrawCommand& d : buildDrawList()) {
        if (d.kind == UIDrawCommand::Kind::Sprite) {
            r.drawSprite(d.sprite, d.rect.x, d.rect.y, d.rect.w, d.rect.h, d.color, d.fill, directionOf(d.fillMethod));
        } else if (d.label) {
            const Label& l = *d.label;
            // The texture is made only when the label has a new image. buildDrawList has just
            // called renderedText, so cachedImage_ is the image the command's rect was sized for.
            if (l.textureOf_ != l.renderCount_) {
                l.texture_ = makeTexture(l.cachedImage_);
                l.textureOf_ = l.renderCount_;
            }
            r.drawTexture(l.texture_.get(), d.rect.x, d.rect.y, d.rect.w, d.rect.h, d.color);
        }
    }

    // The focus ring around the focused button, over everything the UI drew.
    if (I.focusShown && I.focused) {
        UIRect* fr = I.focused->gameObject().getComponent<UIRect>();
        // Found in the list that was just drawn, so the ring follows the highlighted size. A
        // button that was not collected gets no ring.
        auto e = std::find_if(I.entries.begin(), I.entries.end(), [&](auto& en) { return en.rect == fr; });
        if (e != I.entries.end()) {
            Rect px = toPixels(e->frame.r);
            const float pad = std::max(3.0f, 8.0f * Canvas::scaleFactor());
            px = {px.x - pad, px.y - pad, px.w + 2 * pad, px.h + 2 * pad};
            int w = int(std::lround(px.w)), h = int(std::lround(px.h));
            // A roundness of 0.5 gives half the shorter side, a pill shape: a box of 200 × 80
            // pixels gets a radius of 40.
            int radius = int(std::lround(std::min(px.w, px.h) * clampf(I.focused->focusRoundness, 0, 0.5f)));
            if (w > 0 && h > 0 && w <= 4096 && h <= 4096) {
                auto key = std::make_tuple(w, h, radius);
                auto it = I.rings.find(key);
                if (it == I.rings.end()) {
                    // Resizing the window or scaling buttons brings new sizes again and again;
                    // clearing the map now and then keeps it from growing without limit.
                    if (I.rings.size() > 16) I.rings.clear();
                    auto img = std::make_shared<Image>(w, h);
                    {
                        Painter p(*img);
                        float lw = std::max(2.0f, 7.0f * Canvas::scaleFactor());
                        // Set in by the line width so that the strokes stay inside the image: the
                        // wide one reaches 0.95 of a line width to each side of the path. It is
                        // drawn first, so it remains as a dark edge around the bright one.
                        Path ring = Path::roundRect(lw, lw, float(w) - 2 * lw, float(h) - 2 * lw,
                                                    std::max(0.0f, float(radius) - lw));
                        p.stroke(ring, lw * 1.9f, Color{20, 40, 70, 150});
                        p.stroke(ring, lw, Color{255, 236, 120, 255});
                    }
                    Impl::Ring rg;
                    rg.image = img;
                    rg.texture = makeTexture(img);
                    it = I.rings.emplace(key, std::move(rg)).first;
                }
                r.drawTexture(it->second.texture.get(), px.x, px.y, px.w, px.h, {});
            }
        }
    }

    // The debug pass's labels: small white text with a shadow, from the top-left corner.
    for (auto& [text, t] : I.debugTexts) t.used = false;
    const float screenH = float(r.screenHeight());
    for (const DebugGUI::Item& item : gui_.items()) {
        auto it = I.debugTexts.find(item.text);
        // Kept by text, so a label that stays the same is drawn once, while a changing number
        // makes a new image each time it changes.
        if (it == I.debugTexts.end()) {
            TextStyle st;
            st.pixelSize = int(DebugGUI::kFontPixels);
            st.align = HAlign::Left;
            st.shadowX = 1;
            // Shadow offsets count y upward, so -1 drops the shadow below the text.
            st.shadowY = -1;
            st.shadowColor = {0, 0, 0, 200};
            Impl::DebugText dt;
            dt.image = renderText(item.text, st);
            dt.texture = makeTexture(dt.image);
            it = I.debugTexts.emplace(item.text, std::move(dt)).first;
        }
        it->second.used = true;
        // An empty text, or one drawn without a font, has no image; its entry stays, so it is not
        // tried again each frame.
        if (!it->second.image) continue;
        float w = float(it->second.image->width), h = float(it->second.image->height);
        float top = item.rect.y + std::round((DebugGUI::kLineHeight - h) * 0.5f);
        // Items count from the top and the renderer from the bottom: with a screen 1080 high, a
        // top of 10 and a text 16 high, y is 1054.
        r.drawTexture(it->second.texture.get(), item.rect.x, screenH - top - h, w, h, {});
    }
    std::erase_if(I.debugTexts, [](const auto& kv) { return !kv.second.used; });
}

// ---------------------------------------------------------------------------------------------

namespace {
struct UIOwner {
    // Only compared, never followed, since the engine it points to may no longer exist.
    Engine* engine = nullptr;
    std::unique_ptr<UISystem> sys;
};
UIOwner& owner() {
    static UIOwner o;
    return o;
}
}  // namespace

UISystem& ui() {
    UIOwner& o = owner();
    Engine& e = Engine::get();
    bool registered = false;
    // A new engine can lie at the address of an old one, so the same address is not proof enough;
    // the system must also be in the engine's list.
    if (o.sys && o.engine == &e) {
        auto& sys = e.systems();
        registered = std::find(sys.begin(), sys.end(), o.sys.get()) != sys.end();
    }
    if (!registered) {
        o.sys.reset();  // belonged to an engine that is gone
        // The old system is destroyed first, so its destructor has taken back its overlay pass
        // before the new one attaches.
        o.sys = std::make_unique<UISystem>();
        o.engine = &e;
        // The engine is given a plain pointer; ownership stays with the static owner.
        e.addSystem(o.sys.get());
    }
    // Done at each call, so a renderer that has been replaced gets the overlay pass too.
    o.sys->attachToRenderer();
    return *o.sys;
}

}  // namespace eng
