// The menu widgets the scenes' builders share.

#include "scenes/Widgets.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "text/TextManager.h"
#include "text/tx_LOC.h"

namespace game::widgets {

// The offset and size are relative to a single anchor point: {0.5, 0.5} is the parent's centre and
// {0.5, 1} the middle of its top edge.
eng::GameObject& node(const std::string& name, eng::GameObject& parent, eng::Vec2 anchor, eng::Vec2 offset,
                      eng::Vec2 size) {
    eng::GameObject& o = eng::createObject(name, &parent.transform());
    o.addComponent<eng::UIRect>().place(anchor, offset, size);
    return o;
}

// Unlike node, this rect has no size of its own; it takes the parent's.
eng::GameObject& fill(const std::string& name, eng::GameObject& parent) {
    eng::GameObject& o = eng::createObject(name, &parent.transform());
    o.addComponent<eng::UIRect>().stretch();
    return o;
}

// An empty `art` gives the image a null sprite, which dialog uses to get a plain tinted layer.
// Aspect is not preserved, so the art takes the exact shape of the rect.
eng::UIImage& image(eng::GameObject& o, const std::string& art, eng::Color c) {
    auto& img = o.addComponent<eng::UIImage>(art.empty() ? nullptr : eng::findSprite(art), c);
    img.preserveAspect = false;
    return img;
}

// Shrinking stops at half the asked size, but not below 24 unless the label starts smaller: 54 may
// go down to 27, 40 to 24, and 20 stays 20. Only sizes from 60 up get an outline.
eng::Label& text(eng::GameObject& o, const std::string& key, float size, eng::Color c, bool localised) {
    auto& l = o.addComponent<eng::Label>(key, size);
    l.color = c;
    l.bold = true;
    l.outlineWidth = size >= 60 ? 4 : 0;
    l.outlineColor = {60, 30, 10, 220};
    l.shadowOffset = {0, -3};
    l.fit = eng::TextFit::Shrink;
    l.minFontSize = std::min(size, std::max(24.0f, size * 0.5f));
    // Without this component nothing here translates the label, so text that the game writes into
    // it later is not tied to a key.
    if (localised) o.addComponent<tx_LOC>().STRING = key;
    return l;
}

// Builds an ordinary localised label first, then swaps its shrink-to-one-line fit for wrapping.
eng::Label& runningText(eng::GameObject& o, const std::string& key, float size, eng::Color c) {
    eng::Label& l = text(o, key, size, c);
    l.fit = eng::TextFit::Wrap;
    return l;
}

eng::GameObject& button(const std::string& name, eng::GameObject& parent, const std::string& art, eng::Vec2 anchor,
                        eng::Vec2 offset, eng::Vec2 size, Action action) {
    eng::GameObject& o = node(name, parent, anchor, offset, size);
    image(o, art);
    // The manager is looked up at each press, not when the button is built, so a menu can be built
    // before the manager exists.
    o.addComponent<eng::Button>().addListener([action] {
        if (Manager::instance) action(*Manager::instance);
    });
    return o;
}

eng::GameObject& iconButton(const std::string& name, eng::GameObject& parent, const std::string& colour,
                            const std::string& icon, eng::Vec2 anchor, eng::Vec2 offset, Action action,
                            float side) {
    eng::GameObject& b = button(name, parent, "button_round_" + colour, anchor, offset, {side, side}, std::move(action));
    // The glyph takes 56% of the side, 84 for the default 150. It ignores raycasts so that it
    // can't take the press from the button beneath it.
    eng::GameObject& g = node(name + "Icon", b, {0.5f, 0.5f}, {0, 4}, {side * 0.56f, side * 0.56f});
    image(g, "icon_" + icon).raycastTarget = false;
    return b;
}

eng::GameObject& pillButton(const std::string& name, eng::GameObject& parent, const std::string& colour,
                            const std::string& key, eng::Vec2 anchor, eng::Vec2 offset, Action action,
                            eng::Vec2 size) {
    eng::GameObject& b = button(name, parent, "button_pill_" + colour, anchor, offset, size, std::move(action));
    // The caption rect is inset from the pill: 400 by 136 leaves 360 by 116, with a font size of
    // about 52.
    eng::GameObject& t = node(name + "Text", b, {0.5f, 0.5f}, {0, 6}, {size.x - 40, size.y - 20});
    text(t, key, size.y * 0.38f);
    return b;
}

// Returns the layer, not the card, so hiding the result hides both. `cardOut` is written
// unconditionally and must not be null.
eng::GameObject& dialog(const std::string& name, eng::GameObject& canvas, const std::string& card, eng::Vec2 size,
                        eng::GameObject** cardOut) {
    eng::GameObject& layer = fill(name, canvas);
    image(layer, "", kDim);
    eng::GameObject& c = node(name + "Card", layer, {0.5f, 0.5f}, {0, -20}, size);
    image(c, card);
    *cardOut = &c;
    return layer;
}

// Banner and label share one object. BowControl::failureCheck looks for the restart title on the
// first child of the panel's first child, so in such a panel the ribbon has to be the first thing
// added to the card.
eng::GameObject& ribbon(eng::GameObject& card, const std::string& key, bool localised, float width) {
    eng::GameObject& r = node("Ribbon", card, {0.5f, 1.0f}, {0, 10}, {width, 170});
    image(r, "ribbon").raycastTarget = false;
    // The title keeps to the band, off the tails and folds at its ends.
    text(r, key, 54, kWhite, localised).padding = {width * 0.15f, 30};
    return r;
}

}  // namespace game::widgets
