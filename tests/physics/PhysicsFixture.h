#pragma once
// A small world for physics tests: an engine, builders for bodies and colliders, and a
// component that records what physics tells its object.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Physics.h"

namespace phys_test {

using namespace eng;

/// Records trigger and tap events of its object as "name>enter:other", "name>exit:other",
/// "name>tap" into a shared list.
class Recorder : public Component {
public:
    explicit Recorder(std::vector<std::string>* out) : out_(out) {}
    void onTriggerEnter(Collider2D& other) override { out_->push_back(gameObject().name() + ">enter:" + other.gameObject().name()); }
    void onTriggerExit(Collider2D& other) override { out_->push_back(gameObject().name() + ">exit:" + other.gameObject().name()); }
    void onTap() override { out_->push_back(gameObject().name() + ">tap"); }

private:
    std::vector<std::string>* out_;
};

class PhysicsTest : public ::testing::Test {
public:
    PhysicsTest() { setLogEcho(false); }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>(EngineConfig{1920, 1080, 7});
    std::vector<std::string> events;

    /// Runs `n` frames of one fixed step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine->tick(Time::fixedDeltaTime);
    }

    GameObject& object(const std::string& name, Vec2 pos, Transform* parent = nullptr) {
        GameObject& o = createObject(name, parent);
        if (parent) o.transform().setLocalPosition({pos.x, pos.y, 0});
        else o.transform().setPosition({pos.x, pos.y, 0});
        return o;
    }

    Rigidbody2D& body(GameObject& o, BodyType type, float gravityScale = 1.0f) {
        auto& rb = o.addComponent<Rigidbody2D>();
        rb.setBodyType(type);
        rb.setGravityScale(gravityScale);
        return rb;
    }

    BoxCollider2D& box(GameObject& o, Vec2 size, bool trigger = false) {
        auto& c = o.addComponent<BoxCollider2D>();
        c.setSize(size);
        c.setTrigger(trigger);
        return c;
    }

    CircleCollider2D& circle(GameObject& o, float r, bool trigger = false) {
        auto& c = o.addComponent<CircleCollider2D>();
        c.setRadius(r);
        c.setTrigger(trigger);
        return c;
    }

    void record(GameObject& o) { o.addComponent<Recorder>(&events); }

    /// Names of the objects whose colliders contain `p`.
    std::vector<std::string> hitsAt(Vec2 p) {
        std::vector<std::string> out;
        for (Collider2D* c : physics().overlapPoint(p)) out.push_back(c->gameObject().name());
        return out;
    }
};

}  // namespace phys_test
