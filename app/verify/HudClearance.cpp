/*
 * Turns a running scene into plain shapes in world units and measures how close the level's pieces
 * come to the display. screenOfScene gathers the frame and the display's rectangles, piecesOf
 * gathers the shapes under a level root, and violations compares the two lists, using gap for the
 * rectangles and inside for the frame. Both scene readers take a snapshot of the moment they are
 * called, so they have to run again once pieces have moved.
 */
#include "verify/HudClearance.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "game/ManagerLink.h"
#include "layout/CircularMovement.h"

namespace verify {

// An empty box counts as nothing rather than as a point, so a union can start from a default Box:
// {0,0,0,0} united with {2,3,4,5} gives {2,3,4,5}, not {0,0,4,5}.
Box Box::united(const Box& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

Extent Extent::ofBox(std::string name, Box b) {
    Extent e;
    e.name = std::move(name);
    e.box = b;
    return e;
}

Extent Extent::ofCircle(std::string name, eng::Vec2 c, float r) {
    Extent e;
    e.name = std::move(name);
    // The bounding box is filled for a circle too, because inside reads only the box while gap
    // reads the centre and radius.
    e.box = {c.x - r, c.y - r, c.x + r, c.y + r};
    e.circle = true;
    e.centre = c;
    e.radius = r;
    return e;
}

float gap(const Extent& e, const Box& b) {
    if (e.circle) {
        // Clamping the centre to the box gives the box's nearest point. A circle at (0,0) with
        // radius 1 against a box from (3,4) to (5,6) finds (3,4), distance 5, gap 4. A centre
        // within the box clamps to itself and yields 0.
        eng::Vec2 near{eng::clampf(e.centre.x, b.x0, b.x1), eng::clampf(e.centre.y, b.y0, b.y1)};
        return std::max(0.0f, eng::distance(near, e.centre) - e.radius);
    }
    // On an axis where the ranges overlap both differences are at most zero, so only the other
    // axis counts; boxes 3 apart in x and 4 in y are 5 apart.
    float dx = std::max({0.0f, b.x0 - e.box.x1, e.box.x0 - b.x1});
    float dy = std::max({0.0f, b.y0 - e.box.y1, e.box.y0 - b.y1});
    return std::sqrt(dx * dx + dy * dy);
}

bool inside(const Extent& e, const Box& f) {
    const float t = kEdgeTolerance;
    return e.box.x0 >= f.x0 - t && e.box.x1 <= f.x1 + t && e.box.y0 >= f.y0 - t && e.box.y1 <= f.y1 + t;
}

std::vector<Violation> violations(const std::vector<Extent>& pieces, const Screen& screen, float margin) {
    std::vector<Violation> out;
    for (const Extent& e : pieces) {
        // One piece may be reported several times, once per rectangle and once for the edge. A gap
        // equal to the margin passes.
        for (const HudRect& h : screen.hud)
            if (!h.box.empty())
                if (float g = gap(e, h.box); g < margin) out.push_back({e.name, h.name, g});
        if (!inside(e, screen.frame)) {
            const Box& b = e.box;
            const Box& f = screen.frame;
            // The largest overshoot of the four sides, negated: a piece reaching x = 5.4 in a
            // frame ending at 5 reports -0.4.
            out.push_back({e.name, "screen edge", -std::max({f.x0 - b.x0, b.x1 - f.x1, f.y0 - b.y0, b.y1 - f.y1})});
        }
    }
    return out;
}

namespace {

Box worldBoxOfPixels(const eng::Rect& r) {
    eng::Camera& cam = eng::mainCamera();
    eng::Vec2 a = cam.screenToWorldPoint({r.x, r.y, 0}).xy();
    eng::Vec2 b = cam.screenToWorldPoint({r.x + r.w, r.y + r.h, 0}).xy();
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

/// The world box of a sprite's drawn quad (its pivot, size and the whole transform chain).
Box spriteBox(const eng::SpriteRenderer& r) {
    if (!r.sprite) return {};
    eng::Vec2 size = r.drawSize();
    eng::Vec2 pv = r.sprite->pivot;
    // Flipping mirrors the quad about its pivot: with a pivot of 0.2 it spans -0.8 to 0.2 of its
    // width.
    if (r.flipX) pv.x = 1 - pv.x;
    if (r.flipY) pv.y = 1 - pv.y;
    // Starts inside out so the first corner replaces every bound. All four corners are needed,
    // since under rotation any of them may be the outermost.
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (float u : {0.0f, 1.0f})
        for (float v : {0.0f, 1.0f}) {
            eng::Vec2 w = r.transform().transformPoint({(u - pv.x) * size.x, (v - pv.y) * size.y, 0}).xy();
            b = {std::min(b.x0, w.x), std::min(b.y0, w.y), std::max(b.x1, w.x), std::max(b.y1, w.y)};
        }
    return b;
}

bool live(const eng::GameObject& o) { return o.activeInHierarchy() && !o.destroyRequested(); }

}  // namespace

Screen screenOfScene() {
    Screen s;
    eng::Vec2 p = Manager::p.xy();
    // The corner p is mirrored through the world origin: p = (-8, 5) gives a frame from (-8,-5) to
    // (8,5).
    s.frame = {p.x, -p.y, -p.x, p.y};
    Manager* m = Manager::instance.get();
    if (!m) return s;
    if (m->PauseBtn && live(*m->PauseBtn))
        if (auto* ui = m->PauseBtn->getComponent<eng::UIRect>()) s.hud.push_back({"pause button", worldBoxOfPixels(ui->screenRect())});
    Box row;
    if (m->BallsTrans)
        for (eng::Transform* t : m->BallsTrans->children())
            if (live(t->gameObject()))
                if (auto* r = t->gameObject().getComponent<eng::SpriteRenderer>()) row = row.united(spriteBox(*r));
    if (!row.empty()) s.hud.push_back({"ball row", row});
    // The goal display (shown while the level is played), or the room the game keeps for one.
    if (auto* ui = m->LevelGoal ? m->LevelGoal->getComponent<eng::UIRect>() : nullptr)
        s.hud.push_back({"goal display", worldBoxOfPixels(ui->screenRect())});
    else
        s.hud.push_back({"goal display", {p.x + kGoalInset, p.y - kGoalInset - kGoalHeight,
                                          p.x + kGoalInset + kGoalWidth, p.y - kGoalInset}});
    return s;
}

std::vector<Extent> piecesOf(eng::GameObject& root) {
    std::vector<Extent> out;
    root.visit(false, [&](eng::GameObject& o) {
        if (o.destroyRequested()) return true;  // going at the end of the frame
        // Tested before the plain sprite case, so a guard is not also reported as a box at its
        // momentary position.
        if (auto* c = o.getComponent<CircularMovement>()) {
            // The whole orbit around the parent's parent, as wide as the guard's picture.
            eng::Transform* orbit = o.transform().parent();
            eng::Transform* hub = orbit ? orbit->parent() : nullptr;
            float r = std::fabs(c->circleRad);
            if (auto* sr = o.getComponent<eng::SpriteRenderer>()) {
                Box b = spriteBox(*sr);
                // Half the picture's longer side widens the orbit: radius 3 with a picture 1 by 2
                // gives 4.
                r += 0.5f * std::max(b.x1 - b.x0, b.y1 - b.y0);
            }
            if (hub) out.push_back(Extent::ofCircle(o.name() + " orbit", hub->position().xy(), r));
            return true;
        }
        if (auto* sr = o.getComponent<eng::SpriteRenderer>(); sr && sr->enabled() && sr->sprite)
            out.push_back(Extent::ofBox(o.name(), spriteBox(*sr)));
        return true;
    });
    return out;
}

}  // namespace verify
