/*
 * Measures the world-space boxes a placed piece covers and shifts the whole piece once to fit the
 * frame and clear the HUD. The boxes are first mirrored if the level will be, then a sideways
 * shift is found, then a lift from the bottom, then a drop below the HUD. Each step counts the
 * shifts found before it, so their order matters.
 */
#include "layout/ClearOfHud.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/Render.h"
#include "layout/CircularMovement.h"

namespace layout {
namespace {

HudArea unite(const HudArea& a, const HudArea& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

HudArea spriteBox(const eng::SpriteRenderer& r) {
    eng::Vec2 size = r.drawSize();
    eng::Vec2 pv = r.sprite->pivot;
    // An inside-out box, so the first corner united with it replaces every side.
    HudArea b{1e30f, 1e30f, -1e30f, -1e30f};
    for (float u : {0.0f, 1.0f})
        for (float v : {0.0f, 1.0f}) {
            eng::Vec2 w = r.transform().transformPoint({(u - pv.x) * size.x, (v - pv.y) * size.y, 0}).xy();
            b = unite(b, {w.x, w.y, w.x, w.y});
        }
    return b;
}

/// The boxes a piece covers: each picture under it, and each guard's whole orbit.
std::vector<HudArea> extents(eng::GameObject& piece) {
    std::vector<HudArea> out;
    piece.visit(true, [&](eng::GameObject& o) {
        auto* sr = o.getComponent<eng::SpriteRenderer>();
        if (auto* c = o.getComponent<CircularMovement>()) {
            eng::Transform* orbit = o.transform().parent();
            eng::Transform* hub = orbit ? orbit->parent() : nullptr;
            // A guard counts by its whole orbit, not its present place; a negative radius sweeps
            // the same circle.
            float r = std::fabs(c->circleRad);
            if (sr && sr->sprite) {
                HudArea b = spriteBox(*sr);
                // Half the sprite's longer side widens the orbit by the guard's own size.
                r += 0.5f * std::max(b.x1 - b.x0, b.y1 - b.y0);
            }
            if (hub) {
                eng::Vec2 h = hub->position().xy();
                out.push_back({h.x - r, h.y - r, h.x + r, h.y + r});
            }
        } else if (sr && sr->sprite) {
            out.push_back(spriteBox(*sr));
        }
        return true;
    });
    return out;
}

}  // namespace

void keepClearOfHud(eng::GameObject& piece, eng::Vec2 p, const std::vector<HudArea>& hud, bool mirrored) {
    std::vector<HudArea> parts = extents(piece);
    if (parts.empty()) return;
    // Work where the piece will stand: a mirrored level shows x as -x.
    if (mirrored)
        for (HudArea& b : parts) b = {-b.x1, b.y0, -b.x0, b.y1};
    HudArea all = parts.front();
    for (const HudArea& b : parts) all = unite(all, b);

    const float inset = 0.02f;  // so a piece just inside the edge stays inside it after rounding
    // p.x is the frame's left edge and -p.y its bottom, with the origin at the centre.
    const float left = p.x + inset, right = -p.x - inset;
    float dx = 0;
    if (all.x0 < left) dx = left - all.x0;
    // A piece wider than the frame cannot fit, so it is centred instead.
    if (all.x1 + dx > right) dx = (all.x1 - all.x0 > right - left) ? (left + right) * 0.5f - (all.x0 + all.x1) * 0.5f
                                                                    : right - all.x1;
    // Up from the bottom edge first (a low guard's orbit); then down from the HUD, which wins.
    const float up = std::max(0.0f, -p.y + inset - all.y0);
    float down = 0;
    for (const HudArea& part : parts)
        for (const HudArea& box : hud) {
            // Only HUD boxes that overlap the part sideways, margin included, can push it down. A
            // part with its top at 4.5 under a box starting at 4.2 must drop to 3.8, so by 0.7;
            // the largest drop serves all parts.
            bool under = part.x1 + dx > box.x0 - kHudKeep && part.x0 + dx < box.x1 + kHudKeep;
            if (under && part.y1 + up > box.y0 - kHudKeep && part.y0 + up < box.y1 + kHudKeep)
                down = std::max(down, part.y1 + up - (box.y0 - kHudKeep));
        }
    const float dy = up - down;
    if (dx == 0 && dy == 0) return;
    eng::Vec3 at = piece.transform().position();
    // dx was found in the mirrored view, so its sign turns for the piece's present position.
    piece.transform().setPosition({at.x + (mirrored ? -dx : dx), at.y + dy, at.z});
}

}  // namespace layout
