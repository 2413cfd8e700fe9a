#pragma once
// Screen-space UI: canvases, anchored rectangles, labels, images with a fill, buttons with
// removable click handlers, drag events on an element, a grid layout, and the immediate-mode
// debug pass.
//
// Units. Layout is written in reference units of a 1920×1080 screen. A canvas is scaled to the
// screen's height: scale = screenHeight / 1080 pixels per unit, so the canvas is always 1080
// units high and screenWidth / scale units wide (2400×1080 → 2400 wide, 1440×1080 → 1440 wide).
// Screen pixels have their origin at the bottom left, y up, like the rest of the engine.
//
// Layout (the usual anchored-rectangle rules). Each UIRect sits in its parent's rectangle
// (the nearest ancestor with a UIRect, else the whole canvas):
//   anchor box = parent.min + anchorMin × parent.size  …  parent.min + anchorMax × parent.size
//   size       = anchor box size + sizeDelta
//   pivot point (where `pivot` of the rect lies) = anchor box min + pivot × anchor box size
//                                                   + anchoredPosition
// With anchorMin == anchorMax the rect has size sizeDelta and anchoredPosition is the offset of
// its pivot from the anchor point; with anchors (0,0)…(1,1) and sizeDelta (0,0) it fills the
// parent. The local scale of an object's transform scales its rect (and everything under it)
// about its pivot; the transform's position and rotation play no part in UI layout. The
// transform hierarchy gives parenting, drawing order and the active state.
//
// Drawing order: canvases by sortingOrder (then creation order); inside a canvas, parents
// before children and siblings in child order, so later elements lie on top. Pointer hits go
// to the topmost element under the pointer.
//
// Pointer targets: objects with an active, enabled Button; UIImages with raycastTarget (the
// default, so a panel blocks what lies under it); UIRects with raycastTarget set (an invisible
// hit area). A click is a press and a release of pointer button 0 on the same button: the
// topmost target under the press is found and its nearest Button (itself or an ancestor) is
// pressed; releasing inside that button's rect runs its handlers once. Drag events go to the
// components of the pressed target's own object once the pointer has moved more than
// UISystem::dragThreshold pixels from the press point: onBeginDrag then onDrag on that frame,
// onDrag on each later frame the pointer moves, onEndDrag on release (wherever it happens).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Text.h"

namespace eng {

struct Sprite;
class Texture;
class Renderer;

/// Height and width of the reference screen that UI layout is written for.
constexpr float kUIReferenceWidth = 1920.0f;
constexpr float kUIReferenceHeight = 1080.0f;

/// An axis-aligned rectangle: bottom-left corner (x, y) and size (w, h).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + w, y + h}; }
    constexpr Vec2 size() const { return {w, h}; }
    constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    /// Inside or on the edge; an empty rect contains nothing.
    constexpr bool contains(Vec2 p) const {
        return w > 0 && h > 0 && p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    constexpr bool operator==(const Rect&) const = default;
};

// ---------------------------------------------------------------------------------------------

/// Marks the root of a UI tree drawn in screen space over the world.
class Canvas final : public Component {
public:
    Canvas();
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    /// Canvases with a higher order are drawn later and take pointer hits first.
    int sortingOrder = 0;

    /// Screen pixels per reference unit (screen height / 1080).
    static float scaleFactor();
    /// The canvas size in reference units: (screen width / scale, 1080).
    static Vec2 referenceSize();

    /// Registers the UI system with the engine (a canvas is all a scene needs for UI).
    void awake() override;
};

/// The anchored rectangle of a UI element (see the layout rules at the top of this file).
class UIRect final : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    /// The point of the rect that anchoredPosition places and that local scale keeps fixed.
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    /// Takes pointer hits even without a button or an image (an invisible drag or block area).
    bool raycastTarget = false;

    /// Anchors at one point `anchor` (pivot too), pivot placed `offset` from it, size `size`.
    void place(Vec2 anchor, Vec2 offset, Vec2 size);
    /// Stretches over the parent with margins (left, bottom, right, top) in reference units.
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    /// The rect in canvas reference units (origin bottom left), local scales applied.
    Rect canvasRect() const;
    /// The rect in screen pixels (origin bottom left, y up).
    Rect screenRect() const;
    /// The nearest ancestor UIRect (not this one), or nullptr at the top of a canvas.
    UIRect* parentRect() const;
    /// The canvas this element belongs to (on this object or an ancestor), or nullptr.
    Canvas* canvas() const;
};

/// A text label drawn inside its object's UIRect. Text is UTF-8; line feeds break lines.
/// Rendered text is cached and re-rendered only when what it shows changes.
class Label final : public Component {
public:
    std::string text;
    /// Font size in reference units (pixels at 1080 screen height).
    float fontSize = 36;
    Color color{255, 255, 255, 255};
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool bold = false;
    /// Outline width in reference units; 0 draws none.
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 200};
    /// Drop shadow offset in reference units (x right, y up); (0, 0) draws none.
    Vec2 shadowOffset{};
    Color shadowColor{0, 0, 0, 140};
    /// Line height as a multiple of the font's own line height.
    float lineSpacing = 1.0f;
    bool raycastTarget = false;
    /// How the text is fitted to the label's rect (TextFit); None draws it as it is.
    TextFit fit = TextFit::None;
    /// The smallest font size fitting may use, in reference units; 0 means half of fontSize.
    float minFontSize = 0;
    /// Space kept clear inside the rect on the left and right (x) and at the bottom and top (y),
    /// in reference units: the text is fitted to and aligned in what is left (a title on a
    /// ribbon keeps off its folded ends).
    Vec2 padding{};

    Label() = default;
    explicit Label(std::string t, float size = 36) : text(std::move(t)), fontSize(size) {}

    /// Size in reference units that the text needs at the current screen (0,0 without a font).
    Vec2 preferredSize() const;
    /// The text style in pixels at the current screen.
    TextStyle pixelStyle() const;
    /// The text as drawn in a box of `boxPixels` (the rect's size in pixels before the local
    /// scales of it and its parents, padding not yet taken off): fitted as `fit` asks; cached.
    const FittedText& fitted(Vec2 boxPixels) const;
    /// The same in the label's own rect at the current screen.
    const FittedText& fitted() const;
    /// The rendered text (cached; re-rendered only when what it shows changed), or nullptr.
    std::shared_ptr<const Image> renderedText() const;
    /// The same, fitted to a box of `boxPixels`.
    std::shared_ptr<const Image> renderedText(Vec2 boxPixels) const;
    /// How many times this label's text was rasterised (tests watch the cache with it).
    int renderCount() const { return renderCount_; }
    /// Draws `shown` (the label's own text when null) as this label would show it now, into the
    /// shared text cache; the label's own picture is left as it is.
    void drawAhead(const std::string* shown = nullptr) const;

private:
    friend class UISystem;
    mutable std::string cachedText_;
    mutable TextStyle cachedStyle_{};
    mutable std::shared_ptr<const Image> cachedImage_;
    mutable bool cacheValid_ = false;
    mutable int cachedFonts_ = -1;
    mutable int renderCount_ = 0;
    struct FitKey {
        TextStyle style;
        TextFit fit = TextFit::None;
        int minPixels = 0, boxW = 0, boxH = 0, fonts = -1;
        bool operator==(const FitKey&) const = default;
    };
    mutable FitKey fitKey_;
    mutable std::string fitSource_;  // the text fitted_ was made from
    mutable FittedText fitted_;
    mutable bool fitValid_ = false;
    FitKey fitKeyFor(Vec2 boxPixels) const;
    mutable std::shared_ptr<Texture> texture_;  // the renderer's copy of cachedImage_
    mutable int textureOf_ = -1;  // renderCount_ of the image the texture was made from
};

enum class FillMethod { Horizontal, Vertical, Radial };

/// Simple stretches the whole sprite over the rect; Sliced keeps the sprite's border bands
/// (corners unstretched, edges stretched one way, the centre both ways), for panels and pills.
enum class ImageType { Simple, Sliced };

/// Widths of the four border bands of a sliced sprite, in sprite pixels.
struct SliceBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    constexpr bool operator==(const SliceBorder&) const = default;
};

/// A sprite drawn in its object's UIRect, tinted by `color`. Without a sprite it draws a
/// plain rectangle of `color`.
class UIImage final : public Component {
public:
    const Sprite* sprite = nullptr;
    Color color{255, 255, 255, 255};
    /// Fraction shown, 0..1 (values outside are clamped): Horizontal fills from the left,
    /// Vertical from the bottom, Radial clockwise from the top. A partly filled Sliced image
    /// is drawn as Simple.
    float fillAmount = 1.0f;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Keeps the sprite's aspect ratio, fitted and centred inside the rect (Simple only).
    bool preserveAspect = false;
    ImageType type = ImageType::Simple;
    /// The border bands for Sliced; bands wider than the rect shrink to fit it.
    SliceBorder border{};
    /// Reference units per sprite pixel for the border bands of Sliced.
    float borderScale = 1.0f;
    /// Takes pointer hits (blocks elements under it).
    bool raycastTarget = true;

    UIImage() = default;
    explicit UIImage(const Sprite* s, Color c = {255, 255, 255, 255}) : sprite(s), color(c) {}

    /// Where the sprite is drawn, in pixels (the rect, or the fitted part of it).
    Rect drawRect() const;
};

/// A pressable element. A click runs every handler once, in the order they were added.
class Button final : public Component {
public:
    /// A button that is not interactable takes hits (blocks) but never clicks.
    bool interactable = true;
    /// While pressed the element is drawn scaled about its pivot and tinted.
    float pressedScale = 0.95f;
    Color pressedTint{200, 200, 200, 255};
    /// Tint while not interactable.
    Color disabledTint{150, 150, 150, 255};
    /// While the mouse is over it, or it has the keyboard focus, the element is drawn this much bigger.
    float highlightScale = 1.06f;
    /// When the focus comes to its panel it goes to the button of the highest priority (the
    /// first in reading order among equals).
    int focusPriority = 0;
    /// Corner radius of the focus ring, as a fraction of the shorter side (0.5: round or pill).
    float focusRoundness = 0.5f;

    /// Adds a click handler; returns its id (never 0).
    int addListener(std::function<void()> handler);
    /// Removes the handler with this id; false when there is none.
    bool removeListener(int id);
    void removeAllListeners();
    std::size_t listenerCount() const { return handlers_.size(); }

    /// Runs the handlers as a click does (a snapshot: handlers added or removed by a handler
    /// take effect on the next click). Does nothing when not interactable or inactive.
    void click();
    /// Held down by the pointer right now.
    bool isPressed() const { return pressed_; }

private:
    friend class UISystem;
    struct Handler { int id; std::function<void()> fn; };
    std::vector<Handler> handlers_;
    int nextId_ = 1;
    bool pressed_ = false;
};

/// Arranges the active children that have a UIRect in a grid of fixed columns, filled row by
/// row from the top-left cell, the whole grid centred in this object's rect. Each child gets
/// centre anchors, sizeDelta = cellSize and the anchoredPosition of its cell; its own content
/// (pivot, children, components) is left alone. Applied by the UI system every frame.
class GridLayout : public Component {
public:
    GridLayout();
    ~GridLayout() override;
    GridLayout(const GridLayout&) = delete;
    GridLayout& operator=(const GridLayout&) = delete;

    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    int columns = 1;

    /// Lays the children out now.
    void apply();
};

// ---------------------------------------------------------------------------------------------

/// The immediate-mode debug pass handed to every active component's onGUI. Coordinates here
/// are pixels from the top-left corner of the screen, y down.
class DebugGUI {
public:
    /// Opens a layout area; labels stack downward from its top-left corner.
    void beginArea(float x, float y, float w, float h);
    /// Adds one line of text below the previous one (inside the open area, else at the top
    /// left of the screen).
    void label(std::string_view text);
    void endArea();
    /// The pointer of the current interface event, y counted down from the top of the screen.
    Vec2 eventMousePosition() const { return mouse_; }

    struct Item {
        Rect rect;  // pixels, top-left origin, y down: x, y = top-left corner
        std::string text;
    };
    /// What the last pass drew (tests read it).
    const std::vector<Item>& items() const { return items_; }
    /// Pixel height of one label line.
    static constexpr float kLineHeight = 22.0f;
    static constexpr float kFontPixels = 15.0f;

private:
    friend class UISystem;
    void beginPass(Vec2 mouseTopDown);
    struct Area { float x, y, w, h, cursor; };
    std::vector<Area> areas_;
    std::vector<Item> items_;
    Vec2 mouse_;
};

/// One thing the UI draws, in screen pixels (origin bottom left).
struct UIDrawCommand {
    enum class Kind { Sprite, Text };
    Kind kind = Kind::Sprite;
    Rect rect;
    Color color{255, 255, 255, 255};
    const Sprite* sprite = nullptr;  // Sprite: nullptr draws a plain rectangle
    float fill = 1.0f;
    FillMethod fillMethod = FillMethod::Horizontal;
    const Label* label = nullptr;    // Text: the label whose cached text is drawn
    const Component* source = nullptr;
};

/// The UI's frame hooks: pointer hits and drags in the input pass, drawing in the render pass.
///
/// Keyboard and gamepad focus: the focusable buttons are those a click at their centre would
/// reach right now, so only the open panel's (a panel blocks what lies under it). Arrows move the
/// focus to the nearest of them that way, Tab and Shift+Tab through them in reading order (rows
/// from the top, each from the left), Enter and Space click the focused one. The first such key
/// only shows the focus, a ring around the button; moving the mouse hides it again. When the
/// focused button goes (its panel closed), the focus moves to the new panel's button of the highest
/// focusPriority. The mouse highlights the button under it; touches do not.
class UISystem : public System {
public:
    UISystem();
    ~UISystem() override;

    /// The buttons the focus can reach now, in reading order.
    std::vector<Button*> focusableButtons() const;
    /// The button with the focus, or nullptr; it shows only while focusVisible().
    Button* focusedButton() const;
    bool focusVisible() const;
    /// The button the mouse is over (not a touch), or nullptr.
    Button* hoveredButton() const;

    /// A press becomes a drag once the pointer moves more than this many pixels from it.
    float dragThreshold = 10.0f;

    /// True while the pointer is over (or a press is held on) a pointer target.
    bool pointerOverUI() const;
    /// The topmost pointer target at `screen` (pixels), or nullptr.
    UIRect* hitTest(Vec2 screen) const;
    /// The button a press at `screen` would press, or nullptr.
    Button* buttonAt(Vec2 screen) const;

    /// Every active element of every active canvas, in drawing order (bottom first).
    std::vector<UIRect*> drawOrder() const;
    /// What the render pass draws this frame, bottom first (layout and grids applied).
    std::vector<UIDrawCommand> buildDrawList();
    /// Lays out every active grid now (input and render do this too).
    void applyLayouts();

    /// Runs one debug pass over every active component now (the render pass does this too).
    void runDebugPass();

    /// Draws ahead the texts of every label under `root` (hidden ones too), one label a frame,
    /// so that a panel shows without drawing its text in the frame it opens.
    void drawAhead(GameObject& root);
    /// Draws ahead `texts` as `label` would show them (a counter's coming values), one a frame.
    void drawAhead(Label& label, std::vector<std::string> texts);
    /// Texts waiting to be drawn ahead.
    std::size_t aheadPending() const;
    DebugGUI& debugGUI() { return gui_; }

    void input() override;
    void lateUpdate() override;
    void render() override;

    /// Draws the UI and the debug pass's labels (the renderer's overlay pass calls it).
    void drawOverlay(Renderer& r);
    /// Hooks drawOverlay into the current renderer, making it if needed (ui() calls it).
    void attachToRenderer();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    DebugGUI gui_;
};

/// The current engine's UI system, created and registered on first use.
UISystem& ui();

}  // namespace eng
