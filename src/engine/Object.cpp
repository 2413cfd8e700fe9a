/*
 * Runs game objects from creation to destruction, together with their transform hierarchy and the
 * activation of their components. Objects and components hold a slot-and-generation id from one
 * life table, and releasing that id marks the holder dead before its memory goes. Changes of
 * activity or parent pass through refreshTree and refreshComponent, which wake, enable or disable
 * components, or only queue the object while a hold is open. destroy() marks and queues;
 * flushDestruction() later runs the callbacks and frees the memory. The tables and queues are
 * shared without locks, so calls must not overlap between threads.
 */
#include "engine/Object.h"
#include "engine/FrameProbe.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/EngineImpl.h"
#include "engine/Log.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Life table

namespace {
// gens[slot] is the generation that counts as alive for that slot; an id with any other generation
// is stale.
struct LifeTable {
    std::vector<std::uint32_t> gens{0xFFFFFFFFu};  // slot 0 is never alive
    std::vector<std::uint32_t> freeSlots;
};
LifeTable& lifeTable() {
    static LifeTable t;
    return t;
}
}  // namespace

namespace life {
// A reused slot already carries its new generation, because release() advanced it. Slot 5 released
// at generation 1 comes back as {5, 2}, so an old {5, 1} stays dead.
LifeId acquire() {
    auto& t = lifeTable();
    if (!t.freeSlots.empty()) {
        std::uint32_t s = t.freeSlots.back();
        t.freeSlots.pop_back();
        return {s, t.gens[s]};
    }
    // Generations start at 1 because alive() takes 0 to mean no id.
    t.gens.push_back(1);
    return {static_cast<std::uint32_t>(t.gens.size() - 1), 1};
}
// Releasing a dead id does nothing. The destruction code relies on this: it releases ids early and
// the destructors release them again. Without the check a slot would enter freeSlots twice and be
// given to two owners.
void release(LifeId id) {
    auto& t = lifeTable();
    if (!alive(id)) return;
    std::uint32_t& g = t.gens[id.slot];
    // The count wraps from 0xFFFFFFFE to 1, skipping both 0 and the value reserved for slot 0.
    g = (g == 0xFFFFFFFEu) ? 1 : g + 1;
    t.freeSlots.push_back(id.slot);
}
bool alive(LifeId id) {
    auto& t = lifeTable();
    return id.gen != 0 && id.slot < t.gens.size() && t.gens[id.slot] == id.gen;
}
}  // namespace life

LifeId lifeOf(const GameObject* o) { return o->life(); }
// A transform has no id of its own and lives exactly as long as its object. None of these three
// overloads accepts null.
LifeId lifeOf(const Transform* t) { return t->gameObject().life(); }
LifeId lifeOf(const Component* c) { return c->life(); }

// ---------------------------------------------------------------------------------------------
// Transform

namespace {
// Never freed: transforms of objects that outlive static destruction still leave it safely.
std::vector<Transform*>& writtenList() {
    static auto* list = new std::vector<Transform*>();
    return *list;
}
}  // namespace

// The slot is stored as index plus one, so 0 means not listed: the first entry gets 1. Call it
// only while writtenSlot_ is 0, since the destructor removes a single entry and a second would
// dangle.
void Transform::noteWritten() {
    std::vector<Transform*>& list = writtenList();
    list.push_back(this);
    writtenSlot_ = std::uint32_t(list.size());
}

// Removes the entry in constant time by moving the last one into its place, so the list keeps no
// order. With A, B, C listed, destroying A puts C at index 0 with slot 1.
Transform::~Transform() {
    if (writtenSlot_ == 0) return;
    std::vector<Transform*>& list = writtenList();
    Transform* last = list.back();
    list[writtenSlot_ - 1] = last;
    last->writtenSlot_ = writtenSlot_;
    list.pop_back();
}

// Appends to `out` without clearing it. Clearing the slots lets later writes list the transforms
// again, but it also means a destroyed transform no longer removes itself from `out`, so use the
// result before anything is freed.
void Transform::takeWritten(std::vector<Transform*>& out) {
    std::vector<Transform*>& list = writtenList();
    for (Transform* t : list) t->writtenSlot_ = 0;
    out.insert(out.end(), list.begin(), list.end());
    list.clear();
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// A transform is not a child of itself, which is why setParent tests that case separately.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = parent_; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// Rebuilt through all parents on each call, so the cost grows with depth. The local map is on the
// right and applies first: under a parent at (10, 0) turned 90 degrees, a child at (2, 0) lands at
// (10, 2). Only the z angle takes part.
Affine Transform::localToWorld() const {
    Affine m = Affine::trs(localPos_.xy(), localEuler_.z, {localScale_.x, localScale_.y});
    return parent_ ? parent_->localToWorld() * m : m;
}

// Depth only adds up; parent scale and rotation leave it alone.
float Transform::worldZ() const { return parent_ ? parent_->worldZ() + localPos_.z : localPos_.z; }

Vec3 Transform::position() const {
    if (!parent_) return localPos_;
    Vec2 p = parent_->localToWorld().apply(localPos_.xy());
    return {p.x, p.y, worldZ()};
}

void Transform::setPosition(Vec3 world) {
    if (!parent_) {
        localPos_ = world;
    } else {
        Vec2 l = parent_->worldToLocal().apply(world.xy());
        localPos_ = {l.x, l.y, world.z - parent_->worldZ()};
    }
    touch();
}

namespace {
// The rotation of a map with any mirroring taken on its x axis: the direction of its y axis,
// less 90 degrees. This keeps a mirrored child's angle consistent with how it is drawn.
float rotationOf(const Affine& m) {
    // With a zero y scale the y axis has no direction, so the x axis gives the angle instead. For
    // a plain x scale of -1 the y axis is still (0, 1), giving 90 - 90 = 0, where the x axis would
    // say 180.
    if (m.c == 0 && m.d == 0) return m.rotationDeg();
    float a = std::atan2(m.d, m.c) * kRad2Deg - 90.0f;
    // The subtraction leaves a range from -270 to 90; this brings it back to above -180 and up to
    // 180. A y axis at -135 gives -225, then 135.
    if (a <= -180.0f) a += 360.0f;
    return a;
}
}  // namespace

float Transform::rotationZ() const { return rotationOf(localToWorld()); }

void Transform::setRotationZ(float worldDeg) {
    if (!parent_) {
        localEuler_.z = worldDeg;
    } else {
        Affine pm = parent_->localToWorld();
        float pr = rotationOf(pm);
        // A mirrored parent reverses the sense of turning. Under an unrotated parent with x scale
        // -1, a world angle of 30 needs a local angle of -30.
        localEuler_.z = pm.mirrored() ? -(worldDeg - pr) : (worldDeg - pr);
    }
    touch();
}

// x and y are stored as local values unchanged; only z is converted from world space.
void Transform::setEulerAngles(Vec3 e) {
    localEuler_.x = e.x;
    localEuler_.y = e.y;
    setRotationZ(e.z);
}

// Multiplies the scales axis by axis and ignores rotation, so it is approximate under uneven
// scaling. A child turned 90 degrees under a (2, 1) parent reports (2, 1), although its x axis
// really has length 1.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) {
        s.x *= t->localScale_.x;
        s.y *= t->localScale_.y;
        s.z *= t->localScale_.z;
    }
    return s;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    Vec2 p = localToWorld().apply(local.xy());
    return {p.x, p.y, worldZ() + local.z};
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec2 p = worldToLocal().apply(world.xy());
    return {p.x, p.y, world.z - worldZ()};
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A cycle would make every walk up the parents, such as root() or localToWorld(), run forever.
    if (parent == this || (parent && parent->isChildOf(*this))) {
        log("setParent: '" + owner_->name() + "' cannot become a child of its own descendant");
        return;
    }
    // The world values must be read before parent_ changes, since they are computed through the
    // old parents.
    Vec3 wp = position();
    float wr = rotationZ();
    Vec3 ws = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        // A world scale of 6 under a parent scale of 2 becomes a local 3. Where the parent's scale
        // is zero no local value can restore it, so the present one is kept.
        auto div = [](float a, float b, float keep) { return std::fabs(b) > 1e-12f ? a / b : keep; };
        localScale_ = {div(ws.x, ps.x, localScale_.x), div(ws.y, ps.y, localScale_.y),
                       div(ws.z, ps.z, localScale_.z)};
        setPosition(wp);
        setRotationZ(wr);
    }
    touch();
    // Becoming part of another hierarchy can change what is active.
    refreshTree(*owner_);
}

// ---------------------------------------------------------------------------------------------
// Components and behaviours

// Access to private state for the engine's own code.
struct ObjectInternals {
    static bool& awoken(Component& c) { return c.awoken_; }
    static bool& enabledState(Component& c) { return c.enabledState_; }
    static bool& destroyRequested(Component& c) { return c.destroyRequested_; }
    static bool& destroyRequested(GameObject& o) { return o.destroyRequested_; }
    static bool& started(Behaviour& b) { return b.started_; }
    static std::uint64_t& enableSerial(Behaviour& b) { return b.enableSerial_; }
    static std::vector<std::unique_ptr<Component>>& components(GameObject& o) { return o.components_; }
    static bool& persistent(GameObject& o) { return o.persistent_; }
    static LifeId& life(GameObject& o) { return o.life_; }
    static LifeId& life(Component& c) { return c.life_; }
    static void setSerial(GameObject& o, std::uint64_t s, int scene) {
        o.serial_ = s;
        o.sceneId_ = scene;
    }
};

Component::Component() : life_(life::acquire()) {}
Component::~Component() { life::release(life_); }

Transform& Component::transform() const { return owner_->transform(); }

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Before attach() there is no owner, so only the flag is stored; attach() acts on it later.
    if (owner_) refreshComponent(*this);
}

// Worked out from the flags, not from enabledState_, so it can be true before onEnable() has run,
// for instance during a hold.
bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyRequested_ && owner_ && owner_->activeInHierarchy();
}

std::string Component::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangled name is allocated with malloc and must be freed here. On failure the mangled
    // name is returned, and freeing null is harmless.
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string s = (status == 0 && d) ? d : mangled;
    std::free(d);
    return s;
}

const Method* Behaviour::findMethod(std::string_view name) const {
    for (const Method& m : methods())
        if (name == m.name) return &m;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(std::string name) : name_(std::move(name)), life_(life::acquire()), transform_(*this) {}

GameObject::~GameObject() {
    // Components go first, while the object's transform and other members still exist for their
    // destructors.
    components_.clear();
    life::release(life_);
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().active_) return false;
    return true;
}

void GameObject::setActive(bool a) {
    if (active_ == a) return;
    active_ = a;
    refreshTree(*this);
}

// The component is owned, listed and given its owner before the refresh, because the refresh may
// run awake(), which can already use the owner.
void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) engineImpl().behaviours.push_back(b);
    refreshComponent(*raw);
}

// ---------------------------------------------------------------------------------------------
// Activation

void refreshComponent(Component& c) {
    auto& I = engineImpl();
    GameObject& o = c.gameObject();
    // Under a hold the owner is queued instead of the component; releaseHold() then refreshes its
    // whole tree.
    if (I.holdDepth > 0) {
        I.held.emplace_back(&o);
        return;
    }
    if (ObjectInternals::destroyRequested(c)) return;
    bool active = o.activeInHierarchy();
    // An object on its way out is never woken (it may still pass through here when it leaves
    // its parent at the end of the frame, or when a held build releases it).
    if (active && !ObjectInternals::awoken(c) && !o.destroyRequested()) {
        // Set before the call, so a refresh triggered from inside awake() cannot run it twice. A
        // disabled component on an active object is still awoken, just not enabled.
        ObjectInternals::awoken(c) = true;
        c.awake();
        if (ObjectInternals::destroyRequested(c)) return;
        // awake() may have deactivated the object, so the answer is read again.
        active = o.activeInHierarchy();
    }
    bool want = active && c.enabled() && !o.destroyRequested();
    bool& state = ObjectInternals::enabledState(c);
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (want != state) {
        // Recorded before the callback for the sake of nested changes. If onEnable() calls
        // setEnabled(false), the inner refresh sees the state as enabled and runs onDisable()
        // once.
        state = want;
        if (want) {
            if (b) ObjectInternals::enableSerial(*b) = I.frame;
            c.onEnable();
        } else {
            c.onDisable();
        }
    }
    // Routines stop when their object is deactivated (not when only the behaviour is disabled).
    if (b && !o.activeInHierarchy()) b->StopAllRoutines();
}

void refreshTree(GameObject& o) {
    auto& I = engineImpl();
    if (I.holdDepth > 0) {
        I.held.emplace_back(&o);
        return;
    }
    auto& comps = ObjectInternals::components(o);
    // Indexed, with the size read each time, because callbacks may attach components and move the
    // vector's storage.
    for (std::size_t i = 0; i < comps.size(); ++i) refreshComponent(*comps[i]);
    // A copy, because callbacks may re-parent children; the check below skips those that have
    // left.
    std::vector<Transform*> kids = o.transform().children();
    for (Transform* k : kids)
        if (k->parent() == &o.transform()) refreshTree(k->gameObject());
}

// Not a pure query: it marks the behaviour started, so it returns true once at most. A behaviour
// enabled in frame 10 gets false in frame 10 and true in frame 11.
bool behaviourNeedsStart(Behaviour& b, std::uint64_t frame) {
    if (ObjectInternals::started(b) || ObjectInternals::enableSerial(b) >= frame) return false;
    ObjectInternals::started(b) = true;
    return true;
}

bool behaviourStarted(Behaviour& b) { return ObjectInternals::started(b); }

// Holds nest; each needs its own releaseHold(), and only the outermost one refreshes the queued
// objects.
void beginHold() { ++engineImpl().holdDepth; }

void releaseHold() {
    auto& I = engineImpl();
    if (--I.holdDepth > 0) return;
    // Callbacks run by a refresh may queue more objects, so batches are swapped out until none
    // remain. Objects that died while waiting are skipped.
    while (!I.held.empty()) {
        std::vector<Ref<GameObject>> batch;
        batch.swap(I.held);
        for (auto& r : batch)
            if (GameObject* o = r.get()) refreshTree(*o);
    }
}

// ---------------------------------------------------------------------------------------------
// Creating, finding, destroying

GameObject& createObject(std::string name, Transform* parent) {
    // The engine's list owns the object, so the returned reference is good until
    // flushDestruction() drops it.
    auto& I = engineImpl();
    auto o = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = o.get();
    ObjectInternals::setSerial(*raw, I.nextSerial++, I.sceneId);
    I.objects.push_back(std::move(o));
    if (parent) raw->transform().setParent(parent, false);
    if (I.holdDepth > 0) I.held.emplace_back(raw);
    return *raw;
}

GameObject& instantiate(const Template& tpl, Vec3 position, float rotationZ, Transform* parent) {
    probe::Scope at(probe::Instantiate);
    // The hold keeps awake() and onEnable() from running until parent, position and rotation are
    // final. The position and angle are in world space, so they are set after the parent.
    beginHold();
    GameObject& root = tpl();
    if (parent) root.transform().setParent(parent, false);
    root.transform().setPosition(position);
    root.transform().setRotationZ(rotationZ);
    root.setActive(true);
    // Queued explicitly, because setActive(true) does nothing when the root is already active.
    // Inside an outer hold, the root is returned before it has been woken.
    engineImpl().held.emplace_back(&root);
    releaseHold();
    return root;
}

GameObject& instantiateUnder(const Template& tpl, Transform& parent) {
    beginHold();
    GameObject& root = tpl();
    // The template's own position, rotation and scale are kept as local values under the parent.
    root.transform().setParent(&parent, false);
    root.setActive(true);
    engineImpl().held.emplace_back(&root);
    releaseHold();
    return root;
}

// Neither onDisable() nor onDestroy() runs here; both wait for flushDestruction(). Descendants get
// queue entries of their own, so one moved elsewhere before the flush is still destroyed.
void destroy(GameObject& o) {
    if (o.destroyRequested()) return;
    auto& I = engineImpl();
    o.visit(true, [&](GameObject& x) {
        if (x.destroyRequested()) return true;
        ObjectInternals::destroyRequested(x) = true;
        for (auto& c : x.components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) cancelAllOf(*b);
        I.destroyQueue.emplace_back(&x);
        return true;
    });
}

void destroy(Component& c) {
    if (c.destroyRequested()) return;
    ObjectInternals::destroyRequested(c) = true;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) cancelAllOf(*b);
    engineImpl().componentDestroyQueue.emplace_back(&c);
}

// The flag goes on the root, since destroySceneObjects() looks only at roots and destroying a root
// takes its children along.
void dontDestroyOnLoad(GameObject& o) { ObjectInternals::persistent(o.transform().root().gameObject()) = true; }

namespace {
void removeBehaviour(Component* c) {
    auto& v = engineImpl().behaviours;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        auto it = std::find(v.begin(), v.end(), b);
        // The entry is nulled, not erased, so other entries keep their index; flushDestruction()
        // removes the nulls.
        if (it != v.end()) *it = nullptr;
    }
}

void destroyComponentNow(Component& c) {
    if (ObjectInternals::enabledState(c)) {
        ObjectInternals::enabledState(c) = false;
        c.onDisable();
    }
    // A component that was never awoken gets no onDestroy().
    if (ObjectInternals::awoken(c)) c.onDestroy();
    removeBehaviour(&c);
    // The id dies before the erase below frees the component, after which `c` must not be used.
    life::release(c.life());
    auto& comps = ObjectInternals::components(c.gameObject());
    auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
    if (it != comps.end()) comps.erase(it);
}

void destroyObjectNow(GameObject& root) {
    std::vector<GameObject*> subtree;
    root.visit(true, [&](GameObject& x) {
        subtree.push_back(&x);
        return true;
    });
    // Children added since destroy() was called are not marked yet; marking them keeps
    // refreshComponent() from waking them.
    for (GameObject* x : subtree) ObjectInternals::destroyRequested(*x) = true;
    // Each step covers the whole subtree before the next begins, so every enabled component has
    // had onDisable() before the first onDestroy() runs.
    for (GameObject* x : subtree)
        for (auto& c : x->components())
            if (ObjectInternals::enabledState(*c)) {
                ObjectInternals::enabledState(*c) = false;
                c->onDisable();
            }
    for (GameObject* x : subtree)
        for (auto& c : x->components())
            if (ObjectInternals::awoken(*c)) {
                ObjectInternals::awoken(*c) = false;
                c->onDestroy();
            }
    auto& systems = Engine::get().systems();
    // Systems are told while the ids are still alive, in the reverse of the visiting order.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        for (System* s : systems) s->objectDestroyed(**it);
    // Takes the root out of a surviving parent's child list, which would otherwise keep a dangling
    // pointer.
    root.transform().setParent(nullptr, false);
    for (GameObject* x : subtree) {
        for (auto& c : x->components()) {
            removeBehaviour(c.get());
            // Repeated from destroy(), because the callbacks above may have started something new.
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) cancelAllOf(*b);
            life::release(c->life());
        }
        life::release(x->life());
    }
}
}  // namespace

void flushDestruction() {
    auto& I = engineImpl();
    int rounds = 0;
    // Callbacks may destroy further things, which the next round picks up. The limit of 64 rounds
    // stops an endless chain; what is left stays queued for the next call.
    while ((!I.destroyQueue.empty() || !I.componentDestroyQueue.empty()) && rounds++ < 64) {
        // The queue is moved out first, so a destroy() from a callback adds to a fresh one and not
        // to the one being walked.
        auto comps = std::move(I.componentDestroyQueue);
        I.componentDestroyQueue.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) destroyComponentNow(*c);
        auto objs = std::move(I.destroyQueue);
        I.destroyQueue.clear();
        for (auto& r : objs)
            if (GameObject* o = r.get()) destroyObjectNow(*o);
    }
    // Objects are freed only here, after all rounds, so raw pointers to dead ones stay readable
    // during the callbacks.
    std::erase_if(I.objects, [](const std::unique_ptr<GameObject>& o) { return !life::alive(o->life()); });
    std::erase(I.behaviours, nullptr);
}

void destroySceneObjects() {
    auto& I = engineImpl();
    // Roots are enough, as destroy() covers their descendants. It only marks and queues, so the
    // list does not change under this loop.
    for (auto& o : I.objects)
        if (!o->transform().parent() && !o->persistent()) destroy(*o);
    flushDestruction();
}

// Returns the first match in list order. An object marked for destruction is still found until its
// id is released in the flush.
GameObject* find(std::string_view name) {
    for (auto& o : engineImpl().objects)
        if (o->name() == name && life::alive(o->life()) && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> findAllByName(std::string_view name, bool includeInactive) {
    std::vector<GameObject*> out;
    for (auto& o : engineImpl().objects)
        if (o->name() == name && life::alive(o->life()) && (includeInactive || o->activeInHierarchy()))
            out.push_back(o.get());
    return out;
}

// These are plain pointers; do not keep them past a flushDestruction().
std::vector<GameObject*> allObjects(bool includeInactive) {
    std::vector<GameObject*> out;
    auto& objs = engineImpl().objects;
    out.reserve(objs.size());
    for (auto& o : objs)
        if (life::alive(o->life()) && (includeInactive || o->activeInHierarchy())) out.push_back(o.get());
    return out;
}

bool SendMessage(std::string_view objectName, std::string_view method, const std::string& text) {
    GameObject* o = find(objectName);
    if (!o) {
        log("SendMessage: no active object named '" + std::string(objectName) + "' for " + std::string(method));
        return false;
    }
    bool ran = false;
    for (Behaviour* b : o->getComponents<Behaviour>()) {
        const Method* m = b->findMethod(method);
        if (!m) continue;
        Ref<Behaviour> keep(b);
        // One form runs per method, with text preferred, then a plain call, then a routine; the
        // last two drop the text. The reference is tested before a routine starts on the
        // behaviour.
        if (m->text) m->text(*b, text);
        else if (m->call) m->call(*b);
        else if (m->routine && keep) b->StartRoutine(m->routine(*b), m->name);
        ran = true;
    }
    if (!ran) log("SendMessage: '" + std::string(objectName) + "' has no method " + std::string(method));
    // True when at least one behaviour on the object had the method.
    return ran;
}

}  // namespace eng
