#pragma once
// The scene graph: game objects, their transforms, components and behaviours, and the weak
// handles that everything keeps instead of raw pointers across frames.
//
// Life cycle of a behaviour (all on the main thread):
//   awake      once, the first time its object is active in the hierarchy
//   onEnable   each time it becomes enabled and active (right after awake the first time)
//   start      once, on the first frame after it was enabled (before its first update)
//   update     once per frame
//   onDisable  each time it stops being enabled and active (also before onDestroy)
//   onDestroy  once, when the end-of-frame destruction removes it
//   onApplicationPause / onApplicationFocus  when the app goes to the background and back, or
//              its window loses and regains the focus (Engine::appEvent, between frames)
// Objects built by a template, or by a scene builder, are held: their awake/onEnable run when
// the template's root is placed and activated (instantiate), or when the scene build ends.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Math.h"
#include "engine/Routine.h"

namespace eng {

class GameObject;
class Transform;
class Component;
class Behaviour;
class Collider2D;
class DebugGUI;

// ---------------------------------------------------------------------------------------------
// Generation-checked identities: a slot plus a generation that changes when the thing dies.

struct LifeId {
    std::uint32_t slot = 0;
    std::uint32_t gen = 0;
};

namespace life {
LifeId acquire();
void release(LifeId id);
bool alive(LifeId id);
}  // namespace life

LifeId lifeOf(const GameObject* o);
LifeId lifeOf(const Transform* t);
LifeId lifeOf(const Component* c);

/// Weak handle: tests false once the thing it names has been destroyed (at the end of the frame
/// in which destroy was requested). Never dereference one without testing it.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p), id_(p ? lifeOf(p) : LifeId{}) {}
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : p_(o.get()), id_(o.get() ? lifeOf(o.get()) : LifeId{}) {}

    T* get() const { return (p_ && life::alive(id_)) ? p_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    void reset() { p_ = nullptr; id_ = {}; }

private:
    T* p_ = nullptr;
    LifeId id_{};
};

// ---------------------------------------------------------------------------------------------

/// Position (with depth z), rotation angles (only z rotates in 2D) and scale of an object,
/// relative to its parent. A negative x scale mirrors; a zero scale never produces NaN.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    Transform* parent() const { return parent_; }
    /// Re-parents; with `worldPositionStays` the world pose is kept, else the local one.
    void setParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    /// The topmost ancestor (this when it has no parent).
    Transform& root();
    bool isChildOf(const Transform& ancestor) const;

    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) { localPos_ = p; touch(); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; touch(); }
    /// Local rotation angles in degrees; z is the 2D rotation, x and y are kept but ignored.
    Vec3 localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 e) { localEuler_ = e; touch(); }

    /// World position (z is the parent's world z plus the local z).
    Vec3 position() const;
    void setPosition(Vec3 world);
    /// World rotation about z, degrees (mirroring by an ancestor flips its sense).
    float rotationZ() const;
    void setRotationZ(float worldDeg);
    Vec3 eulerAngles() const { return {localEuler_.x, localEuler_.y, rotationZ()}; }
    void setEulerAngles(Vec3 e);
    /// Product of the scales up the hierarchy (signs included).
    Vec3 lossyScale() const;

    /// Local-to-world map of this transform (2D part).
    Affine localToWorld() const;
    Affine worldToLocal() const { return localToWorld().inverse(); }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    /// Increases whenever this transform's own local pose is written.
    std::uint64_t version() const { return version_; }
    /// Appends to `out` every live transform whose pose or parent was written since the last
    /// call, each once, and starts a fresh list (the physics world reads it to look only at
    /// what moved; it is the one reader).
    static void takeWritten(std::vector<Transform*>& out);
    /// Puts this transform on that list as a write would.
    void markWritten() {
        if (writtenSlot_ == 0) noteWritten();
    }

    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

private:
    friend class GameObject;
    void touch() {
        ++version_;
        markWritten();
    }
    void noteWritten();
    float worldZ() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPos_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
    std::uint64_t version_ = 0;
    std::uint32_t writtenSlot_ = 0;  // 1 + place in the written list; 0 while not in it
};

// ---------------------------------------------------------------------------------------------

/// Anything attached to a game object. The hooks below are called by the engine.
class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    LifeId life() const { return life_; }
    /// Enabled flag of the component itself (active-in-hierarchy is the object's).
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool destroyRequested() const { return destroyRequested_; }

    // Engine hooks; the defaults do nothing.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    /// A trigger contact with `other` began (after a physics step, never inside Box2D).
    virtual void onTriggerEnter(Collider2D& /*other*/) {}
    /// A trigger contact with `other` ended (separation, disable or destroy of either side).
    virtual void onTriggerExit(Collider2D& /*other*/) {}
    /// The pointer pressed on a collider of this object.
    virtual void onTap() {}
    /// Drag events on a UI element of this object, in screen pixels (origin bottom left).
    virtual void onBeginDrag(Vec2 /*screen*/) {}
    virtual void onDrag(Vec2 /*screen*/) {}
    virtual void onEndDrag(Vec2 /*screen*/) {}
    /// The immediate-mode debug pass.
    virtual void onGUI(DebugGUI& /*gui*/) {}

    /// Readable class name for logs.
    std::string typeName() const;

private:
    friend class GameObject;
    friend struct ObjectInternals;
    GameObject* owner_ = nullptr;
    LifeId life_{};
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledState_ = false;  // last state reported through onEnable/onDisable
    bool destroyRequested_ = false;
};

/// A named method of a behaviour, callable by name (delayed calls, routines, host callbacks).
struct Method {
    const char* name;
    std::function<void(Behaviour&)> call;                       // no argument
    std::function<void(Behaviour&, const std::string&)> text;   // one text argument
    std::function<Routine(Behaviour&)> routine;                 // a timed routine
};

template <class T>
Method method(const char* name, void (T::*f)()) {
    return {name, [f](Behaviour& b) { (static_cast<T&>(b).*f)(); }, {}, {}};
}
template <class T>
Method method(const char* name, void (T::*f)(const std::string&)) {
    return {name, {}, [f](Behaviour& b, const std::string& s) { (static_cast<T&>(b).*f)(s); }, {}};
}
template <class T>
Method method(const char* name, void (T::*f)(std::string)) {
    return {name, {}, [f](Behaviour& b, const std::string& s) { (static_cast<T&>(b).*f)(s); }, {}};
}
template <class T>
Method routine(const char* name, Routine (T::*f)()) {
    return {name, {}, {}, [f](Behaviour& b) { return (static_cast<T&>(b).*f)(); }};
}

/// A game behaviour: per-frame steps, delayed calls and timed routines by name.
class Behaviour : public Component {
public:
    virtual void start() {}
    virtual void update() {}
    /// The app goes to the background (true: pause what is being played) or comes back (false).
    virtual void onApplicationPause(bool /*paused*/) {}
    /// The app's window lost (false) or regained (true) the focus.
    virtual void onApplicationFocus(bool /*focused*/) {}

    /// The methods callable by name; a class lists them in one static table.
    virtual std::span<const Method> methods() const { return {}; }
    const Method* findMethod(std::string_view name) const;

    /// Calls the no-argument method `name` after `delay` seconds of game time. An unknown name
    /// is logged and ignored. The call is dropped if this behaviour is destroyed first.
    void Invoke(std::string_view name, float delay);
    /// Cancels every pending delayed call of `name` on this behaviour.
    void CancelInvoke(std::string_view name);
    /// Cancels every pending delayed call on this behaviour.
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    /// Starts the routine listed as `name`; it runs to its first wait before this returns.
    /// An unknown name is logged and ignored.
    void StartRoutine(std::string_view name);
    /// Starts a routine made by calling a coroutine method directly (for routines with
    /// arguments); `name` lets StopRoutine find it.
    void StartRoutine(Routine r, std::string_view name = {});
    /// Stops every running routine started under `name` on this behaviour.
    void StopRoutine(std::string_view name);
    void StopAllRoutines();
    bool IsRoutineRunning(std::string_view name) const;

private:
    friend struct ObjectInternals;
    bool started_ = false;
    std::uint64_t enableSerial_ = 0;  // frame on which it was last enabled
};

// ---------------------------------------------------------------------------------------------

class GameObject {
public:
    explicit GameObject(std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    /// Shows or hides the object and its subtree; runs onEnable/onDisable (and awake the first
    /// time) on the behaviours whose state changes.
    void setActive(bool a);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    LifeId life() const { return life_; }
    /// Creation order; find functions return objects in this order.
    std::uint64_t serial() const { return serial_; }
    bool destroyRequested() const { return destroyRequested_; }
    /// Survives scene changes (only meaningful on a root object).
    bool persistent() const { return persistent_; }

    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = as<T>(c.get()); t && !c->destroyRequested()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = as<T>(c.get()); t && !c->destroyRequested()) out.push_back(t);
        return out;
    }
    /// `c` as a T, or nullptr. A final class is told by its exact type, which is cheaper than a
    /// cast through the hierarchy (the UI walks its tree by component type every frame).
    template <class T>
    static T* as(Component* c) {
        if constexpr (std::is_final_v<T>) return c && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else return dynamic_cast<T*>(c);
    }
    /// Depth-first, this object first; inactive objects only with `includeInactive`.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) {
        T* found = nullptr;
        visit(includeInactive, [&](GameObject& o) {
            if (!found) found = o.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        visit(includeInactive, [&](GameObject& o) {
            for (T* t : o.getComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    /// This object first, then each ancestor.
    template <class T>
    T* getComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Depth-first visit of this object and its descendants; `fn` returns false to stop.
    template <class F>
    bool visit(bool includeInactive, F&& fn) {
        if (!includeInactive && !active_) return true;
        if (!fn(*this)) return false;
        for (Transform* c : transform_.children())
            if (!c->gameObject().visit(includeInactive, fn)) return false;
        return true;
    }

private:
    friend struct ObjectInternals;
    friend class Transform;
    void attach(std::unique_ptr<Component> c);

    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool destroyRequested_ = false;
    bool persistent_ = false;
    int sceneId_ = 0;
    LifeId life_{};
    std::uint64_t serial_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---------------------------------------------------------------------------------------------
// Creating, finding and destroying objects (all act on the engine's current scene).

/// Creates an active object at the scene's top level (or under `parent`, local pose zero).
GameObject& createObject(std::string name, Transform* parent = nullptr);

/// A template builds a fresh hierarchy and returns its root.
using Template = std::function<GameObject&()>;

/// Builds `tpl`, places its root at world `position` with world rotation `rotationZ` (degrees),
/// under `parent` if given, activates it, and runs awake/onEnable of everything in it before it
/// returns. Behaviours in it start on the next frame.
GameObject& instantiate(const Template& tpl, Vec3 position, float rotationZ = 0, Transform* parent = nullptr);
/// Same, placed as a child of `parent` at local pose zero (keeping the template's own local pose).
GameObject& instantiateUnder(const Template& tpl, Transform& parent);

/// Requests destruction at the end of the frame; children go too; a second request does
/// nothing. Delayed calls and routines of its behaviours are cancelled at once.
void destroy(GameObject& o);
void destroy(Component& c);
/// Marks a root object to survive scene changes.
void dontDestroyOnLoad(GameObject& o);

/// First active object with this name, in creation order.
GameObject* find(std::string_view name);
/// Every object with this name.
std::vector<GameObject*> findAllByName(std::string_view name, bool includeInactive = false);
/// Every object of the current scene and the persistent ones, in creation order.
std::vector<GameObject*> allObjects(bool includeInactive = true);

template <class T>
T* findFirst(bool includeInactive = false) {
    for (GameObject* o : allObjects(includeInactive))
        if (includeInactive || o->activeInHierarchy())
            if (T* c = o->getComponent<T>()) return c;
    return nullptr;
}
template <class T>
std::vector<T*> findAll(bool includeInactive = false) {
    std::vector<T*> out;
    for (GameObject* o : allObjects(includeInactive))
        if (includeInactive || o->activeInHierarchy())
            for (T* c : o->getComponents<T>()) out.push_back(c);
    return out;
}

/// Delivers a host callback: calls `method` with `text` on the behaviours of the first active
/// object named `objectName` that list it. Unknown objects or methods are logged and ignored.
/// Returns whether a method ran.
bool SendMessage(std::string_view objectName, std::string_view method, const std::string& text);

}  // namespace eng
