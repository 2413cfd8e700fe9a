#pragma once
// The menu widgets the scenes' builders share: UI nodes, images, labels, buttons that call the
// game manager, dialogs with a card, title ribbons. Every label fits its rect in every language:
// captions and titles shrink to one line, running text wraps.
// Sizes and offsets are reference pixels of the 1920×1080 canvas.

#include <functional>
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {
class Label;
class UIImage;
}  // namespace eng

class Manager;

namespace game::widgets {

/// What a button does to the game manager (skipped while there is none).
using Action = std::function<void(Manager&)>;

inline const eng::Color kWhite{255, 255, 255, 255};
/// Dark brown text on the cream cards.
inline const eng::Color kInk{70, 44, 24, 255};
/// The dimmed layer behind a dialog.
inline const eng::Color kDim{10, 14, 30, 150};

/// A child of `parent` with a UIRect placed at `anchor` + `offset`, of `size`.
eng::GameObject& node(const std::string& name, eng::GameObject& parent, eng::Vec2 anchor, eng::Vec2 offset,
                      eng::Vec2 size);
/// A child of `parent` whose UIRect fills it.
eng::GameObject& fill(const std::string& name, eng::GameObject& parent);
/// Adds an image of sprite `art` (none when empty) tinted `c`, stretched to the rect.
eng::UIImage& image(eng::GameObject& o, const std::string& art, eng::Color c = kWhite);
/// Adds a bold label showing `key`; `localised` labels follow the text table (tx_LOC). It stays
/// on one line, drawn smaller when its text is too wide for the rect.
eng::Label& text(eng::GameObject& o, const std::string& key, float size, eng::Color c = kWhite, bool localised = true);
/// The same for running text: it wraps at spaces inside the rect, and is drawn smaller only when
/// the lines are too tall for it.
eng::Label& runningText(eng::GameObject& o, const std::string& key, float size, eng::Color c = kWhite);
/// A pressable button calling `action` on the game manager.
eng::GameObject& button(const std::string& name, eng::GameObject& parent, const std::string& art, eng::Vec2 anchor,
                        eng::Vec2 offset, eng::Vec2 size, Action action);
/// A round button of `colour` with the glyph icon_`icon` on its face.
eng::GameObject& iconButton(const std::string& name, eng::GameObject& parent, const std::string& colour,
                            const std::string& icon, eng::Vec2 anchor, eng::Vec2 offset, Action action,
                            float side = 150);
/// A pill button of `colour` with the localised caption `key`.
eng::GameObject& pillButton(const std::string& name, eng::GameObject& parent, const std::string& colour,
                            const std::string& key, eng::Vec2 anchor, eng::Vec2 offset, Action action,
                            eng::Vec2 size = {400, 136});
/// A dimmed full-screen layer that blocks what lies under it, holding a card (set in `cardOut`).
eng::GameObject& dialog(const std::string& name, eng::GameObject& canvas, const std::string& card, eng::Vec2 size,
                        eng::GameObject** cardOut);
/// The title banner of a card, with its label on the banner itself; `localised` false for a
/// title the game sets (the restart panel's "FAILED" / "PAUSE").
eng::GameObject& ribbon(eng::GameObject& card, const std::string& key, bool localised = true, float width = 760);

}  // namespace game::widgets
