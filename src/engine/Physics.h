#pragma once
// 2D physics: rigid bodies, colliders and the world that steps them (Box2D underneath; game
// code sees only this header).
//
// How the pieces meet:
//   - A collider attaches to the Rigidbody2D on its own object or on the nearest ancestor whose
//     body is active; without one it lives on a static body of its own placed at its object.
//   - Before every step (and before every query) bodies whose transform was moved by code, or
//     whose ancestor moved, are teleported there; colliders whose scale, mirroring, offset or
//     place under their body changed are rebuilt. After every step dynamic and moving kinematic
//     bodies write their pose back into their transform (in local coordinates under the parent).
//   - A trigger contact is a touching contact in which at least one collider is a trigger. Its
//     begin and end reach every component of both objects (onTriggerEnter / onTriggerExit with
//     the other collider) after the step, never inside Box2D. Begin comes once per pair; end
//     comes on separation, when the trigger flag is cleared (the contact turns solid), and at
//     once when either collider, its body or its object is disabled or destroyed. An object
//     that is inactive or being destroyed hears nothing; the other side still hears the end.
//     A body that sleeps inside a trigger stays inside.
//   - Contacts between two solid colliders are physical only. Box2D makes contacts only where
//     at least one body is dynamic (a kinematic trigger never sees a static collider).
//   - Setters may be called before the object is awake; the values are kept and applied when
//     the body or shape is created.
//
// The world belongs to the current Engine: physics() creates it on first use and registers it
// as a System; an Engine created later gets a fresh world on its first physics() call.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace eng {

enum class BodyType { Dynamic, Kinematic, Static };

/// Friction and bounciness (restitution, 0 = no bounce, 1 = elastic); shared between colliders
/// and bodies through a shared_ptr. Changes are picked up before the next step.
struct PhysicsMaterial {
    float friction = 0.4f;
    float bounciness = 0.0f;
};

/// Where a body or collider holds its shared material: a shared_ptr whose assignment the world
/// notices (so it need not look at every collider before every step). Changes to the fields of
/// a material in use are noticed too.
class MaterialRef {
public:
    MaterialRef() = default;
    MaterialRef(std::shared_ptr<PhysicsMaterial> m) : p_(std::move(m)) {}
    MaterialRef(const MaterialRef& o) : p_(o.p_) {}
    MaterialRef& operator=(std::shared_ptr<PhysicsMaterial> m);
    MaterialRef& operator=(const MaterialRef& o) { return *this = o.p_; }
    void reset() { *this = nullptr; }

    PhysicsMaterial* get() const { return p_.get(); }
    PhysicsMaterial* operator->() const { return p_.get(); }
    PhysicsMaterial& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    operator const std::shared_ptr<PhysicsMaterial>&() const { return p_; }
    const std::shared_ptr<PhysicsMaterial>& shared() const { return p_; }

    friend bool operator==(const MaterialRef& a, const std::shared_ptr<PhysicsMaterial>& b) { return a.p_ == b; }
    friend bool operator==(const MaterialRef& a, const MaterialRef& b) { return a.p_ == b.p_; }
    friend bool operator==(const MaterialRef& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    std::shared_ptr<PhysicsMaterial> p_;
};

namespace physics_detail {
struct BodyLink;
struct ShapeLink;
struct WorldImpl;
}  // namespace physics_detail

class Collider2D;

/// The rigid body of its object. Mass defaults to 1 whatever the shapes (their layout sets the
/// centre of mass and inertia only); trigger colliders add no mass.
class Rigidbody2D : public Component {
public:
    Rigidbody2D();
    ~Rigidbody2D() override;

    BodyType bodyType() const { return type_; }
    void setBodyType(BodyType t);
    bool isKinematic() const { return type_ == BodyType::Kinematic; }
    /// true: kinematic; false: dynamic.
    void setKinematic(bool k) { setBodyType(k ? BodyType::Kinematic : BodyType::Dynamic); }

    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float s);
    /// Mass in kg; values ≤ 0 are replaced by 1 (logged).
    float mass() const { return mass_; }
    void setMass(float m);
    float linearDrag() const { return linearDrag_; }
    void setLinearDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool f);
    /// Continuous collision against dynamic bodies too (fast balls must be bullets).
    bool bullet() const { return bullet_; }
    void setBullet(bool b);

    /// Linear velocity in world units per second.
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    /// Angular velocity in degrees per second (counter-clockwise positive).
    float angularVelocity() const;
    void setAngularVelocity(float degPerSecond);
    /// Instant change of momentum at the centre of mass (velocity += impulse / mass); wakes the body.
    void addImpulse(Vec2 impulse);
    /// A force applied at the centre of mass during the next step only; wakes the body.
    void addForce(Vec2 force);
    /// Velocity of the body's material at a world point: linear + angular × (p − centre of mass).
    Vec2 pointVelocity(Vec2 worldPoint) const;
    /// Centre of mass in world units (the object's position before the body exists).
    Vec2 worldCenterOfMass() const;
    /// World position of the body (what the last step or teleport left).
    Vec2 position() const;
    /// False once Box2D has put the body to sleep; a body without a Box2D body is "awake".
    bool isAwake() const;
    /// Wakes the body (a sleeping body is otherwise only woken by contacts or changes).
    void wakeUp();

    /// The material used by colliders of this body that carry none of their own.
    MaterialRef sharedMaterial;

    // Engine hooks.
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend struct physics_detail::WorldImpl;
    friend class Collider2D;
    friend class PhysicsWorld;

    BodyType type_ = BodyType::Dynamic;
    float gravityScale_ = 1.0f;
    float mass_ = 1.0f;
    float linearDrag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    bool bullet_ = false;
    Vec2 velocity_{};
    float angularVelocityDeg_ = 0.0f;
    Vec2 pendingForce_{};
    physics_detail::BodyLink* link_ = nullptr;  // owned by the world while the body exists
};

/// Base of the collider shapes. Enabled flag: Component::setEnabled (a disabled collider has no
/// shape and ends its trigger contacts at once).
class Collider2D : public Component {
public:
    Collider2D();
    ~Collider2D() override;

    bool isTrigger() const { return trigger_; }
    /// A trigger detects overlaps and has no physical response. Clearing it turns touching
    /// trigger contacts solid: their end is delivered after the next step.
    void setTrigger(bool t);
    /// Shape offset in the object's local units (scaled and mirrored with the object).
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 o);

    /// This collider's own material; when null the body's, then the default material is used.
    MaterialRef sharedMaterial;

    /// The body this collider is attached to, or the nearest active Rigidbody2D up the hierarchy
    /// when it has no shape yet; null for a collider on its own static body.
    Rigidbody2D* attachedRigidbody() const;
    /// Whether the world point lies inside this collider's current shape.
    bool overlapPoint(Vec2 world) const;
    /// Creation order of colliders (stable ordering of contacts and query results).
    std::uint64_t serial() const { return serial_; }

    // Engine hooks.
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    /// Shape changed: rebuild it if it exists.
    void shapeChanged();

private:
    friend struct physics_detail::WorldImpl;
    friend class PhysicsWorld;
    bool trigger_ = false;
    Vec2 offset_{};
    std::uint64_t serial_ = 0;
    physics_detail::ShapeLink* link_ = nullptr;  // owned by the world while the shape exists
};

/// A circle of `radius` local units around the offset (non-uniform scale: the larger axis).
class CircleCollider2D : public Collider2D {
public:
    float radius() const { return radius_; }
    void setRadius(float r);

private:
    float radius_ = 0.5f;
};

/// A box of `size` local units centred on the offset.
class BoxCollider2D : public Collider2D {
public:
    Vec2 size() const { return size_; }
    void setSize(Vec2 s);

private:
    Vec2 size_{1.0f, 1.0f};
};

/// A convex polygon of at most 8 points in local units (any winding; the hull of the points is
/// used, and a degenerate one gives no shape, logged).
class PolygonCollider2D : public Collider2D {
public:
    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> pts);

private:
    std::vector<Vec2> points_;
};

/// The physics world of the current engine: steps Box2D at the engine's fixed step, keeps bodies
/// and transforms in line, delivers trigger contacts after each step, and calls onTap on objects
/// whose colliders are under the pointer when button 0 goes down.
class PhysicsWorld : public System {
public:
    /// Solver iterations per step (Box2D's recommended 8 velocity / 3 position: stable stacks of
    /// bottles at 0.02 s steps; more buys little here).
    static constexpr int velocityIterations = 8;
    static constexpr int positionIterations = 3;

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// World gravity in units per second squared; (0, −9.81) by default.
    Vec2 gravity() const;
    void setGravity(Vec2 g);

    /// Colliders of active objects whose shape contains the world point, in creation order.
    std::vector<Collider2D*> overlapPoint(Vec2 world);
    /// Brings bodies and shapes in line with transforms moved by code (done before every step
    /// and query; exposed for tools and benchmarks).
    void syncTransforms();
    /// Steps taken since the world was created.
    std::uint64_t stepCount() const;
    /// Bodies in the Box2D world (static ones of lone colliders included).
    int bodyCount() const;
    /// Trigger pairs currently touching.
    int triggerPairCount() const;

    // System hooks.
    /// Taps: on pointer button 0 down, onTap() on every component of each object with a collider
    /// under the pointer (all hits, each object once, in collider creation order).
    void input() override;
    void fixedStep(float dt) override;
    void objectDestroyed(GameObject& o) override;

    physics_detail::WorldImpl& impl() { return *impl_; }

private:
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

/// The current engine's physics world (created and registered on first use).
PhysicsWorld& physics();

}  // namespace eng
