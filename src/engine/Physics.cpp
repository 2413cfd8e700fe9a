// Physics on Box2D 2.4.1.
//
// Design notes:
//  - Every Rigidbody2D owns a BodyLink (its b2Body); a collider with no body up its hierarchy
//    gets a BodyLink of its own holding a static body. Every attached collider owns a ShapeLink
//    (at most one fixture; none while its shape is degenerate, e.g. at zero scale).
//  - Transforms are the truth between steps. Each link keeps a hash of its transform chain
//    (pointers and versions up to the root); only when that changes is the world pose read and,
//    if it moved, the body teleported (SetTransform, waking what touches it). A shape is rebuilt
//    when its map into the body's frame (scale, mirroring, offset, place under the body) moves.
//  - Only links at or below a transform written since the last sync are looked at (the
//    transforms' written list, and a map from transform to the links on it), so a step costs
//    what moved, not what exists. The pose a step writes back is taken as read at once.
//  - Materials are compared only when one was assigned (MaterialRef counts assignments) or a
//    material in use has changed its fields; then every shape is refreshed as before.
//  - Trigger contacts are found by reading the contact list after each Step (no contact
//    listener: nothing runs inside Box2D, and DestroyBody's synchronous EndContact has nobody to
//    reach). The touching pairs with a sensor, keyed by collider serials, are compared with the
//    previous step's; pairs are per collider, so a fixture rebuilt in place keeps its pair.
//  - Ends caused by disabling or destroying are delivered at once, before anything is freed.
//  - Box2D asserts are on: nothing here creates or destroys bodies while the world is locked,
//    and shapes are validated before Box2D sees them.

#include "engine/Physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/Camera.h"
#include "engine/Format.h"
#include "engine/Input.h"
#include "engine/Log.h"

namespace eng {

namespace {
std::uint64_t g_materialAssignments = 0;
PhysicsWorld* g_world = nullptr;
std::unique_ptr<PhysicsWorld> g_owned;
std::uint64_t g_colliderSerial = 0;

constexpr float kPosEps = 1e-5f;     // world units: below this a pose counts as unmoved
constexpr float kRotEps = 1e-4f;     // degrees
constexpr float kMapEps = 1e-4f;     // shape map entries
constexpr float kMinCircle = 1e-3f;  // smaller circles give no shape
constexpr float kWeld = 0.005f;      // polygon points closer than this merge (Box2D welds at half)

const PhysicsMaterial& defaultMaterial() {
    static const PhysicsMaterial m{};
    return m;
}

float wrapDeg(float a) {
    if (a >= -180.0f && a < 180.0f) return a;
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// The same rotation Transform::rotationZ reports (mirroring taken on the x axis).
float rotationOf(const Affine& m) {
    if (m.c == 0 && m.d == 0) return m.rotationDeg();
    float a = std::atan2(m.d, m.c) * kRad2Deg - 90.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

std::uint64_t chainHash(const Transform& t) {
    std::uint64_t h = 1469598103934665603ull;
    for (const Transform* p = &t; p; p = p->parent()) {
        h ^= std::uint64_t(reinterpret_cast<std::uintptr_t>(p)) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= p->version() * 0xff51afd7ed558ccdull + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    }
    return h;
}

bool nearly(const Affine& x, const Affine& y) {
    return std::fabs(x.a - y.a) <= kMapEps && std::fabs(x.b - y.b) <= kMapEps && std::fabs(x.c - y.c) <= kMapEps &&
           std::fabs(x.d - y.d) <= kMapEps && std::fabs(x.tx - y.tx) <= kMapEps && std::fabs(x.ty - y.ty) <= kMapEps;
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull, counter-clockwise, without near-duplicate or collinear points.
std::vector<Vec2> hullOf(std::vector<Vec2> pts) {
    std::vector<Vec2> welded;
    for (Vec2 p : pts) {
        bool near = false;
        for (Vec2 q : welded)
            if ((p - q).sqrLength() < kWeld * kWeld) near = true;
        if (!near) welded.push_back(p);
    }
    if (welded.size() < 3) return welded;
    std::sort(welded.begin(), welded.end(), [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    std::vector<Vec2> h(2 * welded.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < welded.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], welded[i]) <= 0) --k;
        h[k++] = welded[i];
    }
    for (std::size_t i = welded.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], welded[i]) <= 0) --k;
        h[k++] = welded[i];
    }
    h.resize(k > 0 ? k - 1 : 0);
    return h;
}

float areaOf(const std::vector<Vec2>& h) {
    float a = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        Vec2 p = h[i], q = h[(i + 1) % h.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a * 0.5f;
}

// Fills `out` from a CCW convex hull; false when the polygon is too thin for Box2D.
bool setPolygon(std::vector<Vec2> hull, b2PolygonShape& out) {
    if (hull.size() < 3) return false;
    while (hull.size() > b2_maxPolygonVertices) {
        // Drop the vertex whose removal loses the least area (the hull stays convex).
        std::size_t best = 0;
        float bestLoss = 1e30f;
        for (std::size_t i = 0; i < hull.size(); ++i) {
            Vec2 p = hull[(i + hull.size() - 1) % hull.size()], q = hull[i], r = hull[(i + 1) % hull.size()];
            float loss = std::fabs(cross(p, q, r));
            if (loss < bestLoss) bestLoss = loss, best = i;
        }
        hull.erase(hull.begin() + long(best));
    }
    // Every edge must have the polygon at least a slop thick behind it.
    for (std::size_t i = 0; i < hull.size(); ++i) {
        Vec2 p = hull[i], q = hull[(i + 1) % hull.size()];
        float len = (q - p).length();
        if (len < kWeld) return false;
        float depth = 0;
        for (Vec2 v : hull) depth = std::max(depth, cross(p, q, v) / len);
        if (depth < b2_linearSlop) return false;
    }
    if (areaOf(hull) < 1e-5f) return false;
    b2Vec2 v[b2_maxPolygonVertices];
    for (std::size_t i = 0; i < hull.size(); ++i) v[i].Set(hull[i].x, hull[i].y);
    out.Set(v, int32(hull.size()));
    return true;
}

b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Dynamic: return b2_dynamicBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
    }
    return b2_dynamicBody;
}

void wakeTouching(b2Body* b) {
    for (b2ContactEdge* ce = b->GetContactList(); ce; ce = ce->next) ce->other->SetAwake(true);
}

bool goingAway(const Component& c) { return c.destroyRequested() || c.gameObject().destroyRequested(); }

// Whether the behaviours of `o` may hear physics events now.
bool listening(const GameObject& o) { return !o.destroyRequested() && o.activeInHierarchy(); }
}  // namespace

// =============================================================================================

namespace physics_detail {

struct ShapeLink;
struct Watch;

struct BodyLink {
    b2Body* body = nullptr;
    Transform* transform = nullptr;
    Rigidbody2D* rb = nullptr;    // null: the static body of a lone collider
    Collider2D* lone = nullptr;   // that collider
    std::vector<ShapeLink*> shapes;
    std::uint64_t hash = 0;       // chain hash when the pose below was taken
    Vec2 pos{};                   // pose last written or read
    float rotDeg = 0;
    mutable Affine inv{};         // inverse of that rigid pose, made when a shape needs it
    mutable bool invValid = false;
    bool poseChanged = false;     // set during a sync pass
    bool enabled = true;          // mirrors the b2Body's flag (only this file sets it)
    Watch* watch = nullptr;       // the links on its transform
    std::size_t index = 0;
};

struct ShapeLink {
    Collider2D* collider = nullptr;
    BodyLink* body = nullptr;
    b2Fixture* fixture = nullptr;
    std::uint64_t hash = 0;       // chain hash of the collider's transform at the last build check
    Transform* parent = nullptr;  // the collider's parent when attached
    Transform* xf = nullptr;      // the collider's transform
    bool pending = false;         // in pendingShapes
    Affine toBody{};              // collider local → body frame used for the current shape
    float friction = -1, bounciness = -1;
    bool warned = false;
    std::size_t index = 0;
};

// The links on one transform; `sole` is the body when it is the only one there and every shape
// there is its own.
struct Watch {
    std::vector<BodyLink*> bodies;
    std::vector<ShapeLink*> shapes;
    BodyLink* sole = nullptr;
};

struct Pair {
    std::uint64_t ka = 0, kb = 0;
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    bool entered = false;
    bool operator<(const Pair& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
    bool sameKey(const Pair& o) const { return ka == o.ka && kb == o.kb; }
};

// Copies each begin and end of a contact with a sensor into a plain record; never calls out.
// (Box2D reports a begin when a contact starts touching and an end when it stops or is
// destroyed, so the last record of a pair tells whether it touches now.) `rescan` asks for the
// touching set to be read afresh instead: at the start, and when a trigger flag flips (that
// changes which touching contacts count without a begin or an end).
struct ContactLog : b2ContactListener {
    std::vector<Pair> events;  // `entered` true for a begin
    bool rescan = true;
    void record(b2Contact* c, bool begin) {
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        if (rescan || (!fa->IsSensor() && !fb->IsSensor())) return;
        auto* sa = reinterpret_cast<ShapeLink*>(fa->GetUserData().pointer);
        auto* sb = reinterpret_cast<ShapeLink*>(fb->GetUserData().pointer);
        if (!sa || !sb || !sa->collider || !sb->collider || sa->collider == sb->collider) return;
        Collider2D* x = sa->collider;
        Collider2D* y = sb->collider;
        if (x->serial() > y->serial()) std::swap(x, y);
        events.push_back({x->serial(), y->serial(), x, y, begin});
    }
    void BeginContact(b2Contact* c) override { record(c, true); }
    void EndContact(b2Contact* c) override { record(c, false); }
};

struct WorldImpl {
    ContactLog contactLog;  // outlives the world
    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<std::unique_ptr<BodyLink>> bodies;
    std::vector<b2Body*> b2bodies;  // bodies[i]->body, side by side (the awake scan after a step)
    std::vector<std::unique_ptr<ShapeLink>> shapes;
    std::vector<Pair> pairs;  // sorted by key
    std::vector<Pair> scratch, merged, exits, enters;
    std::uint64_t steps = 0;

    // What to look at in the next sync.
    std::unordered_map<const Transform*, Watch> watch;  // the links on each transform
    std::vector<Transform*> written, ownWrites, keep;         // taken from the transforms' written list
    std::vector<ShapeLink*> pendingShapes;              // shapes of bodies enabled again
    std::vector<Transform*> walk;
    std::vector<BodyLink*> candBodies;
    std::vector<ShapeLink*> candShapes;
    std::vector<BodyLink*> awake;
    struct MaterialSeen {
        std::shared_ptr<PhysicsMaterial> m;
        float friction, bounciness;
    };
    std::vector<MaterialSeen> materialsInUse;  // every material a shape takes its values from
    std::uint64_t materialAssignmentsSeen = 0;
    bool materialsDirty = false;

    ~WorldImpl() {
        // Components still pointing here belong to a finished engine; only our links go.
        for (auto& s : shapes)
            if (s->collider) s->collider->link_ = nullptr;
        for (auto& b : bodies)
            if (b->rb) b->rb->link_ = nullptr;
    }

    // ---- bodies ----------------------------------------------------------------------------

    BodyLink* newBodyLink(Transform& t, b2BodyType type) {
        auto bl = std::make_unique<BodyLink>();
        bl->transform = &t;
        Affine L = t.localToWorld();
        bl->pos = {L.tx, L.ty};
        bl->rotDeg = rotationOf(L);
        bl->hash = chainHash(t);
        b2BodyDef def;
        def.type = type;
        def.position.Set(bl->pos.x, bl->pos.y);
        def.angle = bl->rotDeg * kDeg2Rad;
        bl->body = world.CreateBody(&def);
        bl->body->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(bl.get());
        bl->index = bodies.size();
        BodyLink* raw = bl.get();
        bodies.push_back(std::move(bl));
        b2bodies.push_back(raw->body);
        Watch& w = watch[&t];  // (references into the map stay valid while the entry lives)
        w.bodies.push_back(raw);
        raw->watch = &w;
        findSole(w);
        return raw;
    }

    void unwatch(const Transform* t, BodyLink* bl, ShapeLink* sl) {
        auto it = watch.find(t);
        if (it == watch.end()) return;
        if (bl) std::erase(it->second.bodies, bl);
        if (sl) std::erase(it->second.shapes, sl);
        if (it->second.bodies.empty() && it->second.shapes.empty()) watch.erase(it);
        else findSole(it->second);
    }

    static void findSole(Watch& w) {
        w.sole = w.bodies.size() == 1 ? w.bodies.front() : nullptr;
        for (const ShapeLink* s : w.shapes)
            if (s->body != w.sole) w.sole = nullptr;
    }

    void freeBodyLink(BodyLink* bl) {
        unwatch(bl->transform, bl, nullptr);
        std::erase(candBodies, bl);
        world.DestroyBody(bl->body);
        std::size_t i = bl->index;
        if (i + 1 != bodies.size()) {
            std::swap(bodies[i], bodies.back());
            bodies[i]->index = i;
            b2bodies[i] = bodies[i]->body;
        }
        bodies.pop_back();
        b2bodies.pop_back();
    }

    // Brings the body to the transform's current pose (used when a body comes back to life).
    void snapToTransform(BodyLink& bl) {
        Affine L = bl.transform->localToWorld();
        bl.pos = {L.tx, L.ty};
        bl.rotDeg = rotationOf(L);
        bl.invValid = false;
        bl.hash = chainHash(*bl.transform);
        bl.body->SetTransform(b2Vec2(bl.pos.x, bl.pos.y), bl.rotDeg * kDeg2Rad);
    }

    void ensureBody(Rigidbody2D& rb) {
        if (rb.link_) return;
        BodyLink* bl = newBodyLink(rb.transform(), toB2(rb.type_));
        bl->rb = &rb;
        rb.link_ = bl;
        b2Body* b = bl->body;
        b->SetGravityScale(rb.gravityScale_);
        b->SetLinearDamping(rb.linearDrag_);
        b->SetAngularDamping(rb.angularDrag_);
        b->SetFixedRotation(rb.freezeRotation_);
        b->SetBullet(rb.bullet_);
        b->SetLinearVelocity(b2Vec2(rb.velocity_.x, rb.velocity_.y));
        b->SetAngularVelocity(rb.angularVelocityDeg_ * kDeg2Rad);
        if (rb.pendingForce_.x != 0 || rb.pendingForce_.y != 0) {
            b->ApplyForceToCenter(b2Vec2(rb.pendingForce_.x, rb.pendingForce_.y), true);
            rb.pendingForce_ = {};
        }
        applyMass(*bl);
    }

    // Mass is the body's own setting; the solid shapes only place the centre and shape inertia.
    void applyMass(BodyLink& bl) {
        if (!bl.rb || bl.body->GetType() != b2_dynamicBody) return;
        float m = bl.rb->mass_;
        b2MassData md;
        bl.body->ResetMassData();
        bl.body->GetMassData(&md);
        bool fromShapes = false;
        for (b2Fixture* f = bl.body->GetFixtureList(); f; f = f->GetNext())
            if (f->GetDensity() > 0) fromShapes = true;
        if (fromShapes && md.mass > 0) {
            float cc = b2Dot(md.center, md.center);
            float iCentre = (md.I - md.mass * cc) * (m / md.mass);
            md.mass = m;
            md.I = iCentre + m * cc;
        } else {
            md.mass = m;
            md.center.SetZero();
            md.I = 0;
        }
        bl.body->SetMassData(&md);
    }

    Rigidbody2D* nearestBody(Collider2D& c, const Rigidbody2D* except = nullptr) {
        for (Transform* t = &c.transform(); t; t = t->parent())
            for (auto& comp : t->gameObject().components())
                if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()))
                    if (rb != except && rb->isActiveAndEnabled() && !goingAway(*rb)) return rb;
        return nullptr;
    }

    void enableBody(Rigidbody2D& rb) {
        if (!rb.link_) {
            ensureBody(rb);
        } else {
            snapToTransform(*rb.link_);
            rb.link_->body->SetEnabled(true);
            rb.link_->enabled = true;
            rb.link_->body->SetAwake(true);
            // Its shapes were passed over while it was off: look at them (and their materials).
            for (ShapeLink* s : rb.link_->shapes)
                if (!std::exchange(s->pending, true)) pendingShapes.push_back(s);
            materialsDirty = true;
        }
        // Colliders below that lived on another body (or a static one of their own) move here.
        std::vector<Collider2D*> adopt;
        for (Collider2D* c : rb.gameObject().getComponentsInChildren<Collider2D>(false))
            if (c->link_ && c->link_->body != rb.link_ && nearestBody(*c) == &rb) adopt.push_back(c);
        for (Collider2D* c : adopt) {
            detach(*c, false);
            attach(*c);
        }
    }

    void disableBody(Rigidbody2D& rb) {
        if (!rb.link_) return;
        for (ShapeLink* s : std::vector<ShapeLink*>(rb.link_->shapes)) endPairsOf(*s->collider);
        rb.link_->body->SetEnabled(false);
        rb.link_->enabled = false;
    }

    // With `endContacts` the trigger pairs of its colliders end (delivered); else they are dropped.
    void destroyBody(Rigidbody2D& rb, bool endContacts = true) {
        if (!rb.link_) return;
        std::vector<Collider2D*> cols;
        for (ShapeLink* s : rb.link_->shapes) cols.push_back(s->collider);
        for (Collider2D* c : cols) {
            if (endContacts) endPairsOf(*c);
            else dropPairsOf(*c);
        }
        BodyLink* bl = rb.link_;  // callbacks above may have let go of it already
        if (!bl) return;
        std::vector<Collider2D*> survivors;
        for (ShapeLink* s : std::vector<ShapeLink*>(bl->shapes)) {
            Collider2D* c = s->collider;
            detach(*c, false);
            if (endContacts && c->isActiveAndEnabled() && !goingAway(*c)) survivors.push_back(c);
        }
        rb.link_ = nullptr;
        freeBodyLink(bl);
        for (Collider2D* c : survivors)
            if (!c->link_) attach(*c, &rb);
    }

    // ---- shapes ----------------------------------------------------------------------------

    void attach(Collider2D& c, const Rigidbody2D* except = nullptr) {
        if (c.link_) return;
        BodyLink* bl;
        if (Rigidbody2D* rb = nearestBody(c, except)) {
            ensureBody(*rb);
            bl = rb->link_;
        } else {
            bl = newBodyLink(c.transform(), b2_staticBody);
            bl->lone = &c;
        }
        auto sl = std::make_unique<ShapeLink>();
        sl->collider = &c;
        sl->body = bl;
        sl->parent = c.transform().parent();
        sl->xf = &c.transform();
        sl->hash = chainHash(c.transform());
        sl->index = shapes.size();
        c.link_ = sl.get();
        bl->shapes.push_back(sl.get());
        ShapeLink* raw = sl.get();
        shapes.push_back(std::move(sl));
        Watch& w = watch[raw->xf];
        w.shapes.push_back(raw);
        findSole(w);
        build(*raw, mapToBody(*raw));
    }

    // Removes the shape; with `endContacts`, its trigger pairs end first.
    void detach(Collider2D& c, bool endContacts) {
        if (!c.link_) return;
        if (endContacts) endPairsOf(c);
        ShapeLink* sl = c.link_;  // a callback above may have detached (or re-attached) it
        if (!sl) return;
        BodyLink* bl = sl->body;
        if (sl->fixture) {
            bl->body->DestroyFixture(sl->fixture);
            sl->fixture = nullptr;
            applyMass(*bl);
        }
        std::erase(bl->shapes, sl);
        unwatch(sl->xf, nullptr, sl);
        if (sl->pending) std::erase(pendingShapes, sl);
        std::erase(candShapes, sl);
        c.link_ = nullptr;
        std::size_t i = sl->index;
        if (i + 1 != shapes.size()) {
            std::swap(shapes[i], shapes.back());
            shapes[i]->index = i;
        }
        shapes.pop_back();
        if (bl->lone == &c) freeBodyLink(bl);
    }

    Affine mapToBody(const ShapeLink& sl) const {
        const BodyLink& bl = *sl.body;
        if (!bl.invValid) {
            bl.inv = Affine::trs(bl.pos, bl.rotDeg, {1, 1}).inverse();
            bl.invValid = true;
        }
        return bl.inv * sl.collider->transform().localToWorld();
    }

    // The shared material `sl` takes its values from; null for the default one.
    static const std::shared_ptr<PhysicsMaterial>* materialSource(const ShapeLink& sl) {
        if (sl.collider->sharedMaterial) return &sl.collider->sharedMaterial.shared();
        if (sl.body->rb && sl.body->rb->sharedMaterial) return &sl.body->rb->sharedMaterial.shared();
        return nullptr;
    }

    const PhysicsMaterial& materialOf(const ShapeLink& sl) const {
        const std::shared_ptr<PhysicsMaterial>* m = materialSource(sl);
        return m ? **m : defaultMaterial();
    }

    void noteMaterialInUse(const ShapeLink& sl) {
        const std::shared_ptr<PhysicsMaterial>* m = materialSource(sl);
        if (!m) return;
        for (const MaterialSeen& seen : materialsInUse)
            if (seen.m == *m) return;
        materialsInUse.push_back({*m, (*m)->friction, (*m)->bounciness});
    }

    // Whether a material may differ from what the shapes were last given.
    bool materialsMayHaveChanged() const {
        if (materialsDirty || materialAssignmentsSeen != g_materialAssignments) return true;
        for (const MaterialSeen& seen : materialsInUse)
            if (seen.m->friction != seen.friction || seen.m->bounciness != seen.bounciness) return true;
        return false;
    }

    void refreshMaterials() {
        materialsDirty = false;
        materialAssignmentsSeen = g_materialAssignments;
        materialsInUse.clear();
        for (auto& up : shapes) {
            ShapeLink& sl = *up;
            if (sl.body->enabled) refreshMaterial(sl);
            noteMaterialInUse(sl);
        }
    }

    // (Re)creates the fixture of `sl` from its collider's shape mapped by `m` into the body frame.
    void build(ShapeLink& sl, const Affine& m) {
        BodyLink& bl = *sl.body;
        if (sl.fixture) {
            wakeTouching(bl.body);
            bl.body->DestroyFixture(sl.fixture);
            sl.fixture = nullptr;
        }
        sl.toBody = m;
        Collider2D& c = *sl.collider;
        b2CircleShape circle;
        b2PolygonShape poly;
        b2Shape* shape = nullptr;
        const char* problem = nullptr;
        Vec2 off = c.offset();
        if (auto* cc = dynamic_cast<CircleCollider2D*>(&c)) {
            float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
            float r = std::fabs(cc->radius()) * std::max(sx, sy);
            Vec2 p = m.apply(off);
            if (r > kMinCircle && std::isfinite(r) && finite(p)) {
                circle.m_radius = r;
                circle.m_p.Set(p.x, p.y);
                shape = &circle;
            } else if (!(std::fabs(cc->radius()) > kMinCircle)) {
                problem = "radius too small";
            }
        } else {
            std::vector<Vec2> local;
            if (auto* bc = dynamic_cast<BoxCollider2D*>(&c)) {
                Vec2 h{std::fabs(bc->size().x) * 0.5f, std::fabs(bc->size().y) * 0.5f};
                local = {off + Vec2{-h.x, -h.y}, off + Vec2{h.x, -h.y}, off + Vec2{h.x, h.y}, off + Vec2{-h.x, h.y}};
            } else if (auto* pc = dynamic_cast<PolygonCollider2D*>(&c)) {
                for (Vec2 p : pc->points()) local.push_back(off + p);
                if (local.size() > b2_maxPolygonVertices && !sl.warned && hullOf(local).size() > b2_maxPolygonVertices) {
                    sl.warned = true;
                    log("Physics: PolygonCollider2D on '" + c.gameObject().name() + "': more than 8 points; the hull is cut to 8");
                }
            }
            bool ok = true;
            std::vector<Vec2> mapped;
            for (Vec2 p : local) {
                Vec2 q = m.apply(p);
                if (!finite(q)) ok = false;
                mapped.push_back(q);
            }
            if (ok && setPolygon(hullOf(mapped), poly)) shape = &poly;
            else if (!setPolygon(hullOf(local), poly)) problem = "fewer than 3 usable points (or too thin)";
            // Otherwise the data is fine and only the scale collapses it: no shape, no log.
        }
        if (!shape) {
            if (problem && !sl.warned) {
                sl.warned = true;
                log("Physics: " + c.typeName() + " on '" + c.gameObject().name() + "': " + problem + "; it has no shape");
            }
            applyMass(bl);
            return;
        }
        const PhysicsMaterial& mat = materialOf(sl);
        b2FixtureDef fd;
        fd.shape = shape;
        fd.friction = mat.friction;
        fd.restitution = mat.bounciness;
        fd.density = c.isTrigger() ? 0.0f : 1.0f;
        fd.isSensor = c.isTrigger();
        fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&sl);
        sl.friction = mat.friction;
        sl.bounciness = mat.bounciness;
        noteMaterialInUse(sl);
        sl.fixture = bl.body->CreateFixture(&fd);
        if (bl.body->GetType() != b2_staticBody) bl.body->SetAwake(true);
        applyMass(bl);
    }

    void rebuild(Collider2D& c) {
        if (ShapeLink* sl = c.link_) build(*sl, mapToBody(*sl));
    }

    void setTrigger(Collider2D& c) {
        ShapeLink* sl = c.link_;
        if (!sl || !sl->fixture) return;
        b2Body* b = sl->body->body;
        wakeTouching(b);
        sl->fixture->SetSensor(c.isTrigger());
        contactLog.rescan = true;
        sl->fixture->SetDensity(c.isTrigger() ? 0.0f : 1.0f);
        applyMass(*sl->body);
        if (b->GetType() != b2_staticBody) b->SetAwake(true);
    }

    void refreshMaterial(ShapeLink& sl) {
        const PhysicsMaterial& m = materialOf(sl);
        if (m.friction == sl.friction && m.bounciness == sl.bounciness) return;
        sl.friction = m.friction;
        sl.bounciness = m.bounciness;
        if (!sl.fixture) return;
        sl.fixture->SetFriction(m.friction);
        sl.fixture->SetRestitution(m.bounciness);
        for (b2ContactEdge* ce = sl.body->body->GetContactList(); ce; ce = ce->next) {
            b2Contact* k = ce->contact;
            if (k->GetFixtureA() == sl.fixture || k->GetFixtureB() == sl.fixture) {
                k->ResetFriction();
                k->ResetRestitution();
            }
        }
    }

    // ---- keeping Box2D in line with the transforms ------------------------------------------

    void sync() {
        Transform::takeWritten(written);
        // Every link at or below a written transform, in the order the full pass took them.
        for (Transform* t : written) {
            walk.push_back(t);
            while (!walk.empty()) {
                Transform* n = walk.back();
                walk.pop_back();
                if (auto it = watch.find(n); it != watch.end()) {
                    candBodies.insert(candBodies.end(), it->second.bodies.begin(), it->second.bodies.end());
                    candShapes.insert(candShapes.end(), it->second.shapes.begin(), it->second.shapes.end());
                }
                walk.insert(walk.end(), n->children().begin(), n->children().end());
            }
        }
        written.clear();
        if (!candBodies.empty()) {
            auto byIndex = [](const BodyLink* x, const BodyLink* y) { return x->index < y->index; };
            std::sort(candBodies.begin(), candBodies.end(), byIndex);
            candBodies.erase(std::unique(candBodies.begin(), candBodies.end()), candBodies.end());
        }
        for (BodyLink* b : candBodies) {
            BodyLink& bl = *b;
            if (!bl.enabled) continue;
            std::uint64_t h = chainHash(*bl.transform);
            if (h == bl.hash) continue;
            bl.hash = h;
            bl.poseChanged = true;
            candShapes.insert(candShapes.end(), bl.shapes.begin(), bl.shapes.end());
            Affine L = bl.transform->localToWorld();
            Vec2 p{L.tx, L.ty};
            float r = rotationOf(L);
            if ((p - bl.pos).sqrLength() <= kPosEps * kPosEps && std::fabs(wrapDeg(r - bl.rotDeg)) <= kRotEps) continue;
            bl.pos = p;
            bl.rotDeg = r;
            bl.invValid = false;
            bl.body->SetTransform(b2Vec2(p.x, p.y), r * kDeg2Rad);
            if (bl.body->GetType() != b2_staticBody) bl.body->SetAwake(true);
            wakeTouching(bl.body);
        }
        for (ShapeLink* s : pendingShapes) s->pending = false;
        candShapes.insert(candShapes.end(), pendingShapes.begin(), pendingShapes.end());
        pendingShapes.clear();
        if (!candShapes.empty()) {
            auto byIndex = [](const ShapeLink* x, const ShapeLink* y) { return x->index < y->index; };
            std::sort(candShapes.begin(), candShapes.end(), byIndex);
            candShapes.erase(std::unique(candShapes.begin(), candShapes.end()), candShapes.end());
        }
        std::vector<Collider2D*> moved;
        // (build() below only rebuilds the fixture of the shape in hand; no link comes or goes.)
        for (ShapeLink* s : candShapes) {
            ShapeLink& sl = *s;
            BodyLink& bl = *sl.body;
            if (!bl.enabled) continue;
            Transform& ct = *sl.xf;
            std::uint64_t h = (&ct == bl.transform) ? bl.hash : chainHash(ct);
            if (h != sl.hash || bl.poseChanged) {
                sl.hash = h;
                bool underBody = &ct == bl.transform || ct.isChildOf(*bl.transform);
                if (!underBody) {
                    moved.push_back(sl.collider);
                    continue;
                }
                // A lone collider may have come under a body through any ancestor.
                if (ct.parent() != sl.parent || (bl.lone && ct.parent())) {
                    Rigidbody2D* want = nearestBody(*sl.collider);
                    if (want != bl.rb || (!want && bl.lone != sl.collider)) {
                        moved.push_back(sl.collider);
                        continue;
                    }
                    sl.parent = ct.parent();
                }
                Affine m = mapToBody(sl);
                if (!nearly(m, sl.toBody)) build(sl, m);
            }
        }
        candShapes.clear();
        for (BodyLink* b : candBodies) b->poseChanged = false;
        candBodies.clear();
        if (materialsMayHaveChanged()) refreshMaterials();
        // Colliders re-parented under another body: pairs are per collider, so they carry over.
        for (Collider2D* c : moved) {
            detach(*c, false);
            attach(*c);
        }
    }

    void writeBack() {
        awake.clear();
        for (std::size_t i = 0; i < b2bodies.size(); ++i) {
            const b2Body* b = b2bodies[i];
            if (b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled()) continue;
            if (bodies[i]->rb) awake.push_back(bodies[i].get());
        }
        // What was written before stays for the next sync; what is written here is taken as read
        // at once (below), except where other links hang below or beside the body's transform.
        Transform::takeWritten(written);
        keep.clear();
        for (BodyLink* link : awake) {
            BodyLink& bl = *link;
            b2Body* b = bl.body;
            b2Vec2 p = b->GetPosition();
            float deg = wrapDeg(b->GetAngle() * kRad2Deg);
            if (p.x == bl.pos.x && p.y == bl.pos.y && std::fabs(wrapDeg(deg - bl.rotDeg)) <= kRotEps) continue;
            Transform& t = *bl.transform;
            if (!t.parent()) {
                Vec3 lp = t.localPosition();
                t.setLocalPosition({p.x, p.y, lp.z});
                Vec3 e = t.localEulerAngles();
                t.setLocalEulerAngles({e.x, e.y, deg});
            } else {
                t.setPosition({p.x, p.y, t.position().z});
                t.setRotationZ(deg);
            }
            bl.pos = {p.x, p.y};
            bl.rotDeg = deg;
            bl.invValid = false;
            bl.hash = chainHash(t);
            for (ShapeLink* s : bl.shapes)
                if (s->xf == &t) s->hash = bl.hash;
            if (bl.watch->sole != &bl || !t.children().empty()) keep.push_back(&t);
        }
        Transform::takeWritten(ownWrites);  // only what the loop wrote: read already
        ownWrites.clear();
        for (Transform* t : keep) t->markWritten();
        for (Transform* t : written) t->markWritten();
        written.clear();
    }

    // ---- trigger contacts ------------------------------------------------------------------

    static Pair pairOf(Collider2D* x, Collider2D* y) {
        if (x->serial() > y->serial()) std::swap(x, y);
        return {x->serial(), y->serial(), x, y, false};
    }

    void deliver(Collider2D& self, Collider2D& other, bool enter) {
        GameObject& o = self.gameObject();
        if (!listening(o)) return;
        std::vector<Ref<Component>> targets;
        targets.reserve(o.components().size());
        for (auto& c : o.components()) targets.emplace_back(c.get());
        Ref<Collider2D> otherRef(&other);
        for (auto& r : targets) {
            Component* c = r.get();
            if (!c || c->destroyRequested() || !listening(o) || !otherRef) continue;
            if (enter) c->onTriggerEnter(other);
            else c->onTriggerExit(other);
        }
    }

    void deliverPair(const Pair& p, bool enter) {
        Ref<Collider2D> a(p.a), b(p.b);
        if (a && b) deliver(*p.a, *p.b, enter);
        if (a && b) deliver(*p.b, *p.a, enter);
    }

    // Ends every pair of `c` at once (disable, destroy, body disabled).
    void endPairsOf(Collider2D& c) {
        std::vector<Pair> gone;
        std::erase_if(pairs, [&](const Pair& p) {
            if (p.a != &c && p.b != &c) return false;
            if (p.entered) gone.push_back(p);
            return true;
        });
        for (const Pair& p : gone) deliverPair(p, false);
    }

    // Forgets the pairs of `c` without a word (its memory is going).
    void dropPairsOf(Collider2D& c) {
        std::erase_if(pairs, [&](const Pair& p) { return p.a == &c || p.b == &c; });
        std::erase_if(contactLog.events, [&](const Pair& p) { return p.a == &c || p.b == &c; });
    }

    // The touching set changes only through Box2D's begins and ends (inside Step, or when
    // contacts are destroyed) or a trigger flag flip. Usually only the pairs of this step's
    // records are looked up and changed; after a flip the whole set is read again.
    void updateTriggers() {
        if (contactLog.rescan) {
            contactLog.rescan = false;
            contactLog.events.clear();
            rescanTriggers();
        } else {
            applyContactRecords();
        }
        deliverChanges();
    }

    void applyContactRecords() {
        exits.clear();
        enters.clear();
        auto& ev = contactLog.events;
        if (ev.empty()) return;
        // The last record of each pair says whether it touches now.
        std::stable_sort(ev.begin(), ev.end());
        for (std::size_t k = 0; k < ev.size(); ++k) {
            if (k + 1 < ev.size() && ev[k + 1].sameKey(ev[k])) continue;
            const Pair& e = ev[k];
            auto it = std::lower_bound(pairs.begin(), pairs.end(), e);
            const bool known = it != pairs.end() && it->sameKey(e);
            if (e.entered && !known) {
                Pair p = e;
                p.entered = false;
                pairs.insert(it, p);
                enters.push_back(p);
            } else if (!e.entered && known) {
                if (it->entered) exits.push_back(*it);
                pairs.erase(it);
            }
        }
        ev.clear();
    }

    void rescanTriggers() {
        scratch.clear();
        for (b2Contact* k = world.GetContactList(); k; k = k->GetNext()) {
            if (!k->IsTouching()) continue;
            b2Fixture* fa = k->GetFixtureA();
            b2Fixture* fb = k->GetFixtureB();
            if (!fa->IsSensor() && !fb->IsSensor()) continue;
            auto* sa = reinterpret_cast<ShapeLink*>(fa->GetUserData().pointer);
            auto* sb = reinterpret_cast<ShapeLink*>(fb->GetUserData().pointer);
            if (!sa || !sb || sa->collider == sb->collider) continue;
            scratch.push_back(pairOf(sa->collider, sb->collider));
        }
        std::sort(scratch.begin(), scratch.end());
        scratch.erase(std::unique(scratch.begin(), scratch.end(), [](const Pair& x, const Pair& y) { return x.sameKey(y); }),
                      scratch.end());
        merged.clear();
        exits.clear();
        enters.clear();
        std::size_t i = 0, j = 0;
        while (i < pairs.size() || j < scratch.size()) {
            if (j == scratch.size() || (i < pairs.size() && pairs[i] < scratch[j])) {
                if (pairs[i].entered) exits.push_back(pairs[i]);
                ++i;
            } else if (i == pairs.size() || scratch[j] < pairs[i]) {
                merged.push_back(scratch[j]);
                enters.push_back(scratch[j]);
                ++j;
            } else {
                merged.push_back(pairs[i]);
                ++i;
                ++j;
            }
        }
        pairs.swap(merged);
    }

    void deliverChanges() {
        if (exits.empty() && enters.empty()) return;
        // Callbacks may disable or destroy colliders (which edits `pairs`): work on copies.
        std::vector<Pair> ex(exits), en(enters);
        for (const Pair& p : ex) deliverPair(p, false);
        for (const Pair& p : en) {
            auto it = std::lower_bound(pairs.begin(), pairs.end(), p);
            if (it == pairs.end() || !it->sameKey(p) || it->entered) continue;
            it->entered = true;
            deliverPair(p, true);
        }
    }

    void step(float dt) {
        sync();
        world.Step(dt, PhysicsWorld::velocityIterations, PhysicsWorld::positionIterations);
        ++steps;
        writeBack();
        updateTriggers();
    }

    std::vector<Collider2D*> query(Vec2 p) {
        sync();
        struct Cb : b2QueryCallback {
            b2Vec2 p;
            std::vector<Collider2D*> hits;
            bool ReportFixture(b2Fixture* f) override {
                if (f->TestPoint(p))
                    if (auto* s = reinterpret_cast<ShapeLink*>(f->GetUserData().pointer)) hits.push_back(s->collider);
                return true;
            }
        } cb;
        cb.p.Set(p.x, p.y);
        b2AABB box;
        box.lowerBound.Set(p.x - 1e-4f, p.y - 1e-4f);
        box.upperBound.Set(p.x + 1e-4f, p.y + 1e-4f);
        world.QueryAABB(&cb, box);
        std::erase_if(cb.hits, [](Collider2D* c) { return !c->gameObject().activeInHierarchy(); });
        std::sort(cb.hits.begin(), cb.hits.end(), [](Collider2D* x, Collider2D* y) { return x->serial() < y->serial(); });
        cb.hits.erase(std::unique(cb.hits.begin(), cb.hits.end()), cb.hits.end());
        return cb.hits;
    }
};

}  // namespace physics_detail

using physics_detail::WorldImpl;

namespace {
// The world a link belongs to, if that world is still the current one.
WorldImpl* liveWorld() { return g_world ? &g_world->impl() : nullptr; }
WorldImpl& W() { return physics().impl(); }
}  // namespace

// =============================================================================================
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<WorldImpl>()) {
    impl_->world.SetContactListener(&impl_->contactLog);
    impl_->world.SetAllowSleeping(true);
    impl_->world.SetContinuousPhysics(true);
}

PhysicsWorld::~PhysicsWorld() {
    if (Engine::exists()) Engine::get().removeSystem(this);
    if (g_world == this) g_world = nullptr;
}

Vec2 PhysicsWorld::gravity() const {
    b2Vec2 g = impl_->world.GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::setGravity(Vec2 g) {
    if (!finite(g)) {
        log("Physics: gravity must be finite; kept (" + formatFloat(gravity().x) + ", " + formatFloat(gravity().y) + ")");
        return;
    }
    impl_->world.SetGravity(b2Vec2(g.x, g.y));
    for (b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

std::vector<Collider2D*> PhysicsWorld::overlapPoint(Vec2 world) { return impl_->query(world); }
void PhysicsWorld::syncTransforms() { impl_->sync(); }
std::uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }
int PhysicsWorld::bodyCount() const { return impl_->world.GetBodyCount(); }
int PhysicsWorld::triggerPairCount() const { return int(impl_->pairs.size()); }

void PhysicsWorld::input() {
    Input& in = eng::input();
    if (!in.getMouseButtonDown(0)) return;
    Vec2 p = mainCamera().screenToWorldPoint(Vec3(in.mousePosition(), 0)).xy();
    std::vector<Ref<GameObject>> hitObjects;
    for (Collider2D* c : impl_->query(p)) {
        Ref<GameObject> o(&c->gameObject());
        if (std::find(hitObjects.begin(), hitObjects.end(), o) == hitObjects.end()) hitObjects.push_back(o);
    }
    for (auto& ro : hitObjects) {
        GameObject* o = ro.get();
        if (!o || !listening(*o)) continue;
        std::vector<Ref<Component>> targets;
        for (auto& c : o->components()) targets.emplace_back(c.get());
        for (auto& r : targets) {
            Component* c = r.get();
            if (c && !c->destroyRequested() && ro && listening(*o)) c->onTap();
        }
    }
}

void PhysicsWorld::fixedStep(float dt) {
    if (!(dt > 0)) return;
    impl_->step(dt);
}

void PhysicsWorld::objectDestroyed(GameObject& o) {
    // Normally onDisable/onDestroy have already let go; this catches anything left.
    for (auto& c : o.components()) {
        if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->link_) impl_->detach(*col, true);
        if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->link_) impl_->destroyBody(*rb);
    }
}

MaterialRef& MaterialRef::operator=(std::shared_ptr<PhysicsMaterial> m) {
    p_ = std::move(m);
    ++g_materialAssignments;
    return *this;
}

PhysicsWorld& physics() {
    Engine& e = Engine::get();
    if (g_world) {
        const auto& s = e.systems();
        if (std::find(s.begin(), s.end(), g_world) != s.end()) return *g_world;
    }
    // First use, or the world of an engine that has gone: a fresh world for this engine.
    g_owned.reset();
    g_owned = std::make_unique<PhysicsWorld>();
    g_world = g_owned.get();
    e.addSystem(g_world);
    return *g_world;
}

// =============================================================================================
// Rigidbody2D

Rigidbody2D::Rigidbody2D() = default;

Rigidbody2D::~Rigidbody2D() {
    if (link_)
        if (WorldImpl* w = liveWorld()) w->destroyBody(*this, false);
}

void Rigidbody2D::awake() {}

void Rigidbody2D::onEnable() { W().enableBody(*this); }

void Rigidbody2D::onDisable() {
    if (!link_) return;
    if (goingAway(*this)) W().destroyBody(*this);
    else W().disableBody(*this);
}

void Rigidbody2D::onDestroy() {
    if (link_) W().destroyBody(*this);
}

namespace {
b2Body* bodyOf(physics_detail::BodyLink* l) { return l ? l->body : nullptr; }
}  // namespace

void Rigidbody2D::setBodyType(BodyType t) {
    type_ = t;
    if (b2Body* b = bodyOf(link_)) {
        if (b->GetType() == toB2(t)) return;
        b->SetType(toB2(t));
        W().applyMass(*link_);
        b->SetAwake(true);
    }
}

void Rigidbody2D::setGravityScale(float s) {
    gravityScale_ = s;
    if (b2Body* b = bodyOf(link_)) {
        b->SetGravityScale(s);
        b->SetAwake(true);
    }
}

void Rigidbody2D::setMass(float m) {
    if (!(m > 0) || !std::isfinite(m)) {
        log("Rigidbody2D on '" + gameObject().name() + "': mass must be positive; using 1");
        m = 1.0f;
    }
    mass_ = m;
    if (link_) W().applyMass(*link_);
}

void Rigidbody2D::setLinearDrag(float d) {
    linearDrag_ = std::max(0.0f, d);
    if (b2Body* b = bodyOf(link_)) b->SetLinearDamping(linearDrag_);
}

void Rigidbody2D::setAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, d);
    if (b2Body* b = bodyOf(link_)) b->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::setFreezeRotation(bool f) {
    freezeRotation_ = f;
    if (b2Body* b = bodyOf(link_)) {
        if (b->IsFixedRotation() == f) return;
        b->SetFixedRotation(f);  // resets the mass data
        W().applyMass(*link_);
    }
}

void Rigidbody2D::setBullet(bool on) {
    bullet_ = on;
    if (b2Body* b = bodyOf(link_)) b->SetBullet(on);
}

Vec2 Rigidbody2D::velocity() const {
    if (b2Body* b = bodyOf(link_)) return {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
    return velocity_;
}

void Rigidbody2D::setVelocity(Vec2 v) {
    if (!finite(v)) return;
    velocity_ = v;
    if (b2Body* b = bodyOf(link_)) {
        b->SetLinearVelocity(b2Vec2(v.x, v.y));
        if (v.x != 0 || v.y != 0) b->SetAwake(true);
    }
}

float Rigidbody2D::angularVelocity() const {
    if (b2Body* b = bodyOf(link_)) return b->GetAngularVelocity() * kRad2Deg;
    return angularVelocityDeg_;
}

void Rigidbody2D::setAngularVelocity(float w) {
    if (!std::isfinite(w)) return;
    angularVelocityDeg_ = w;
    if (b2Body* b = bodyOf(link_)) {
        b->SetAngularVelocity(w * kDeg2Rad);
        if (w != 0) b->SetAwake(true);
    }
}

void Rigidbody2D::addImpulse(Vec2 j) {
    if (!finite(j)) return;
    if (b2Body* b = bodyOf(link_)) {
        if (b->GetType() == b2_dynamicBody) b->ApplyLinearImpulseToCenter(b2Vec2(j.x, j.y), true);
        return;
    }
    if (type_ == BodyType::Dynamic) velocity_ += j / mass_;
}

void Rigidbody2D::addForce(Vec2 f) {
    if (!finite(f)) return;
    if (b2Body* b = bodyOf(link_)) {
        if (b->GetType() == b2_dynamicBody) b->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
        return;
    }
    pendingForce_ += f;
}

Vec2 Rigidbody2D::pointVelocity(Vec2 p) const {
    if (b2Body* b = bodyOf(link_)) {
        b2Vec2 v = b->GetLinearVelocityFromWorldPoint(b2Vec2(p.x, p.y));
        return {v.x, v.y};
    }
    Vec2 r = p - worldCenterOfMass();
    float w = angularVelocityDeg_ * kDeg2Rad;
    return {velocity_.x - w * r.y, velocity_.y + w * r.x};
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    if (b2Body* b = bodyOf(link_)) return {b->GetWorldCenter().x, b->GetWorldCenter().y};
    return transform().position().xy();
}

Vec2 Rigidbody2D::position() const {
    if (b2Body* b = bodyOf(link_)) return {b->GetPosition().x, b->GetPosition().y};
    return transform().position().xy();
}

bool Rigidbody2D::isAwake() const {
    if (b2Body* b = bodyOf(link_)) return b->IsAwake();
    return true;
}

void Rigidbody2D::wakeUp() {
    if (b2Body* b = bodyOf(link_)) b->SetAwake(true);
}


// =============================================================================================
// Colliders

Collider2D::Collider2D() : serial_(++g_colliderSerial) {}

Collider2D::~Collider2D() {
    if (link_)
        if (WorldImpl* w = liveWorld()) {
            w->dropPairsOf(*this);
            w->detach(*this, false);
        }
}

void Collider2D::setTrigger(bool t) {
    if (trigger_ == t) return;
    trigger_ = t;
    if (link_) W().setTrigger(*this);
}

void Collider2D::setOffset(Vec2 o) {
    if (!finite(o)) return;
    offset_ = o;
    shapeChanged();
}

void Collider2D::shapeChanged() {
    if (link_) W().rebuild(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    if (link_) return link_->body->rb;
    if (!Engine::exists()) return nullptr;
    return W().nearestBody(const_cast<Collider2D&>(*this));
}

bool Collider2D::overlapPoint(Vec2 p) const {
    if (!link_) return false;
    W().sync();
    return link_ && link_->fixture && link_->fixture->TestPoint(b2Vec2(p.x, p.y));
}

void Collider2D::onEnable() { W().attach(*this); }

void Collider2D::onDisable() {
    if (link_) W().detach(*this, true);
}

void Collider2D::onDestroy() {
    if (link_) W().detach(*this, true);
}

void CircleCollider2D::setRadius(float r) {
    if (!std::isfinite(r)) return;
    radius_ = r;
    shapeChanged();
}

void BoxCollider2D::setSize(Vec2 s) {
    if (!finite(s)) return;
    size_ = s;
    shapeChanged();
}

void PolygonCollider2D::setPoints(std::vector<Vec2> pts) {
    std::erase_if(pts, [](Vec2 p) { return !finite(p); });
    points_ = std::move(pts);
    shapeChanged();
}

}  // namespace eng
