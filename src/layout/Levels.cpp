// The level templates: a parsed level file built into its hierarchy of pieces, bottles, crates,
// circlers and movers.

#include "layout/Levels.h"

#include <memory>
#include <string>

#include "art/BottleKinds.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "game/ManagerLink.h"
#include "layout/CircularMovement.h"
#include "layout/Destructible.h"
#include "layout/ReposPlatformAspect.h"
#include "layout/platformScipt.h"
#include "layout/platformSciptXaxis.h"

namespace game {
namespace {

// Below the flying ball (order 1) and its trail (0), so a shot is always seen in front.
constexpr int kOrderPiece = -4, kOrderBottle = -3, kOrderObstacle = -2;
// The resting height and the collider both follow from this, but crateBroken spells out its
// offsets and sizes for a 0.6 crate, so a new value has to be carried over there too.
constexpr float kCrateSize = 0.6f;

/// Removes a piece of a smashed crate a little after it fell.
class Debris : public eng::Behaviour {
public:
    // Seconds left, counted down by frame time; crateBroken gives its root a longer life than its
    // pieces.
    float life = 2.0f;
    void update() override {
        life -= eng::Time::deltaTime();
        if (life <= 0) eng::destroy(gameObject());
    }
};

// The width only picks which of three drawn lengths to use, and piece() then sets the exact size
// on the renderer. A stone piece of width 3 gives "slab_3"; 2.5 already counts as 3 and 3.5 as 4.
// A look that is not matched here falls back to the plank.
std::string pieceSprite(const layout::PieceDesign& p) {
    if (p.look == "anchor") return "anchor";
    int w = p.width < 2.5f ? 2 : p.width < 3.5f ? 3 : 4;
    const char* base = p.look == "stone" ? "slab_" : p.look == "metal" ? "metal_" : "plank_";
    return base + eng::formatInt(w);
}

eng::GameObject& crateBroken() {
    eng::GameObject& root = eng::createObject("CrateBroken");
    root.setActive(false);
    root.addComponent<Debris>().life = 2.1f;  // the holder goes after its pieces
    // Top, bottom, left and right side of the crate. Their outer edges meet the crate's outline:
    // 0.23 plus half of 0.14 is 0.3, half the crate's size.
    const eng::Vec2 at[] = {{0, 0.23f}, {0, -0.23f}, {-0.23f, 0}, {0.23f, 0}};
    const eng::Vec2 size[] = {{0.6f, 0.14f}, {0.6f, 0.14f}, {0.14f, 0.6f}, {0.14f, 0.6f}};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject& piece = eng::createObject("CratePiece", &root.transform());
        piece.transform().setLocalPosition({at[i].x, at[i].y, 0});
        piece.addComponent<eng::SpriteRenderer>(eng::findSprite("crate_piece_" + eng::formatInt(i)), kOrderBottle);
        auto& body = piece.addComponent<eng::Rigidbody2D>();
        body.setMass(0.1f);
        // Each side flies away from the centre with an upward kick on top: the top piece starts at
        // 0.23 * 8 + 1.5 = 3.34 upward, the bottom one at -0.34, the left and right ones at 1.84
        // sideways and 1.5 up.
        body.setVelocity({at[i].x * 8.0f, at[i].y * 8.0f + 1.5f});
        piece.addComponent<eng::BoxCollider2D>().setSize(size[i]);
        piece.addComponent<Debris>();
    }
    return root;
}

void bottle(eng::Transform& piece, const layout::PieceDesign& p, const layout::BottleDesign& b) {
    eng::GameObject& o = eng::createObject("Bottle", &piece);
    o.setTag("bottle");
    // Positions are measured from centres, so half the plank and half the bottle are added to the
    // authored y. The extra 0.005 keeps the bodies from starting in overlap.
    o.transform().setLocalPosition({b.x, p.height * 0.5f + b.y + kBottleSize.y * 0.5f + 0.005f, 0});
    o.addComponent<eng::SpriteRenderer>(eng::findSprite("bottle_" + b.shape + "_" + b.colour), kOrderBottle);
    o.addComponent<eng::Rigidbody2D>().setMass(0.4f);
    o.addComponent<eng::PolygonCollider2D>().setPoints(bottleOutline(b.shape));
    // The trigger reaches 0.03 beyond the bottle's size on each side, while the polygon does the
    // solid collision.
    auto& sense = o.addComponent<eng::BoxCollider2D>();
    sense.setSize({kBottleSize.x + 0.06f, kBottleSize.y + 0.06f});
    sense.setTrigger(true);
    AddBottleScript(o);
}

void crate(eng::Transform& piece, const layout::PieceDesign& p, const layout::SmashDesign& s) {
    eng::GameObject& o = eng::createObject("Crate", &piece);
    o.setTag("obstacle");
    // On a plank 0.3 high the centre comes to 0.15 + 0.3 + 0.005 = 0.455 above the plank's centre.
    o.transform().setLocalPosition({s.x, p.height * 0.5f + kCrateSize * 0.5f + 0.005f, 0});
    o.addComponent<eng::SpriteRenderer>(eng::findSprite("crate"), kOrderBottle);
    o.addComponent<eng::Rigidbody2D>().setMass(1.2f);
    // Slightly smaller than the sprite, so crates placed edge to edge do not start in contact.
    o.addComponent<eng::BoxCollider2D>().setSize({kCrateSize - 0.02f, kCrateSize - 0.02f});
    // The function itself is stored, not its result, so no broken pieces exist until it is called.
    o.addComponent<Destructible>().destroyedVersion = crateBroken;
}

void circler(eng::Transform& orbit, const layout::CircleDesign& c) {
    eng::GameObject& o = eng::createObject("Circler", &orbit);
    o.setTag("obstacle");
    // Placed where the first frame will put it, so nothing jumps on that frame.
    o.transform().setLocalPosition({0, c.circleRad, 0});
    o.addComponent<eng::SpriteRenderer>(eng::findSprite(c.look), kOrderObstacle);
    // The solid radius depends on the look; the trigger circle below is 0.03 larger, as with the
    // bottle's sensor.
    float r = c.look == "log_round" ? 0.33f : 0.3f;
    o.addComponent<eng::CircleCollider2D>().setRadius(r);
    auto& sense = o.addComponent<eng::CircleCollider2D>();
    sense.setRadius(r + 0.03f);
    sense.setTrigger(true);
    auto& m = o.addComponent<CircularMovement>();
    m.angularSpeed = c.angularSpeed;
    m.circleRad = c.circleRad;
}

// Markers are children of the level root and not of the moving piece; otherwise they would travel
// with the piece and it could never reach them.
eng::Transform& marker(eng::Transform& root, const std::string& name, eng::Vec3 at) {
    eng::GameObject& o = eng::createObject(name, &root);
    o.transform().setLocalPosition(at);
    return o.transform();
}

// One body serves both mover classes, which need not be related: it relies only on their sharing
// these field names and setTargets.
template <class Mover>
void mover(eng::GameObject& o, eng::Transform& root, const layout::MoveDesign& m, const std::string& n) {
    auto& s = o.addComponent<Mover>();
    s.speed = m.speed;
    s._NoOfBottles = m._NoOfBottles;
    s._movingPlatform = m._movingPlatform;
    s.DifferentMovement = m.DifferentMovement;
    s.RefObjPos = &marker(root, "RefObjPos " + n, m.RefObjPos);
    s.setTargets(&marker(root, "targetA " + n, {m.targetA.x, m.targetA.y, 0}),
                 &marker(root, "targetB " + n, {m.targetB.x, m.targetB.y, 0}));
    // Offset is copied only when the mover class has such a field; for a class without it the
    // assignment is discarded at compile time.
    if constexpr (requires { s.Offset; }) s.Offset = m.Offset;
}

// The piece's length is set through the sprite and collider sizes, never through its scale, so
// bottles, crates and circlers hung on it are not stretched. They do take on its rotation, which
// is why their x runs along the piece.
eng::GameObject& piece(eng::Transform& root, const layout::PieceDesign& p, const std::string& n) {
    bool obstacle = p.tag == "obstacle";
    eng::GameObject& o = eng::createObject((obstacle ? "Obstacle " : "Platform ") + n, &root);
    o.setTag(p.tag);
    o.transform().setLocalPosition({p.position.x, p.position.y, 0});
    o.transform().setLocalEulerAngles({0, 0, p.rotation});
    auto& sr = o.addComponent<eng::SpriteRenderer>(eng::findSprite(pieceSprite(p)), kOrderPiece);
    // An anchor keeps its sprite's own size and gets neither the solid box nor the trigger.
    if (p.look != "anchor") {
        sr.size = {p.width, p.height};
        o.addComponent<eng::BoxCollider2D>().setSize({p.width, p.height});
        auto& sense = o.addComponent<eng::BoxCollider2D>();
        sense.setSize({p.width + 0.04f, p.height + 0.04f});
        sense.setTrigger(true);
    }
    for (const auto& b : p.bottles) bottle(o.transform(), p, b);
    for (const auto& s : p.smashables) crate(o.transform(), p, s);
    if (!p.circling.empty()) {
        // All circlers of a piece share one holder, which is left at the piece's centre.
        eng::GameObject& orbit = eng::createObject("Orbit", &o.transform());
        for (const auto& c : p.circling) circler(orbit.transform(), c);
    }
    if (p.moving) {
        if (p.moving->vertical)
            mover<platformScipt>(o, root, *p.moving, n);
        else
            mover<platformSciptXaxis>(o, root, *p.moving, n);
    }
    return o;
}

}  // namespace

// The settings and the contents have to agree: one platform in the list, two bottles on it.
// FixedYpos makes the standard placement keep the height of -2.5 and choose only x.
layout::LevelDesign fallbackLevel() {
    layout::LevelDesign s;
    s.layout.NoOfPlatforms = 1;
    s.layout.FixedYpos = true;
    s.layout._NoOfBalls = 4;
    s.layout._NoOfBottles = 2;
    layout::PieceDesign p;
    p.position = {0, -2.5f};
    p.bottles = {{-0.5f, 0, "wine", "green"}, {0.5f, 0, "soda", "amber"}};
    s.platforms.push_back(p);
    return s;
}

eng::GameObject& buildLevel(const layout::LevelDesign& design, int number) {
    std::string nn = eng::formatInt(number);
    if (nn.size() < 2) nn = "0" + nn;
    eng::GameObject& root = eng::createObject("Level " + nn);
    // Switched off before the layout is added: ReposPlatformAspect lays out once, on its first
    // enabling, and must not do so while its platform list is still empty.
    root.setActive(false);
    auto& l = root.addComponent<ReposPlatformAspect>();
    // Assigns only the settings part of the behaviour; the platform list and its private state
    // stay untouched.
    static_cast<layout::LayoutDesign&>(l) = design.layout;
    // The index in this list decides which placement formula a piece gets, so the file's order
    // must be kept.
    for (std::size_t i = 0; i < design.platforms.size(); ++i)
        l.platforms.push_back(&piece(root.transform(), design.platforms[i], eng::formatInt(static_cast<long long>(i))));
    // These are not added to the layout's list, so they stay at their authored positions. The "F"
    // keeps their names and their markers' names apart from those of the listed pieces.
    for (std::size_t i = 0; i < design.fixed.size(); ++i)
        piece(root.transform(), design.fixed[i], std::string("F").append(eng::formatInt(static_cast<long long>(i))));
    return root;
}

std::vector<eng::Template> levelTemplates() {
    std::vector<eng::Template> out;
    for (int n = 1; n <= kLevelCount; ++n) {
        auto loaded = layout::loadLevelFile(n);
        // Shared ownership keeps the design alive for as long as its template exists, and const
        // lets every build read the same data without one level changing the next.
        auto design = std::make_shared<const layout::LevelDesign>(loaded ? std::move(*loaded) : fallbackLevel());
        out.push_back([design, n]() -> eng::GameObject& { return buildLevel(*design, n); });
    }
    return out;
}

}  // namespace game
