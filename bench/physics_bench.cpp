// One physics step of the same scene, raw in Box2D and through our layer (transform sync,
// trigger contacts, write-back): bottle polygons in threes on static platforms, each bottle
// with a trigger around it, a trigger zone below, and a bullet ball fired through the lowest row.
// Both sides build the very same world (masses set as our layer sets them, the same order of
// bodies and fixtures, sleeping allowed), so they take the same steps: the ball must end at the
// same place (runs_where_the_worlds_differ counts the runs where it does not).
//   physics_overhead_ratio        60 bottles on 20 platforms
//   physics_overhead_ratio_<n>    n bottles (50 to 800), the platforms in a wider grid

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"

namespace {

constexpr int kSteps = 300;  // six seconds: the ball strikes, bottles topple, most settle
constexpr float kDt = 0.02f;

struct Platform {
    float x, y;
};
struct Bottle {
    float x, y;
};

/// `count` platforms in rows of at least five, from the lower left.
std::vector<Platform> platforms(int count) {
    std::vector<Platform> out;
    const int cols = std::max(5, int(std::ceil(std::sqrt(double(count)))));
    for (int i = 0; i < count; ++i)
        out.push_back({-6.0f + float(i % cols) * 3.0f, -3.0f + float(i / cols) * 2.0f});
    return out;
}

/// Three bottles on each platform, `count` in all.
std::vector<Bottle> bottles(int count) {
    std::vector<Bottle> out;
    for (const Platform& p : platforms((count + 2) / 3))
        for (int k = 0; k < 3 && int(out.size()) < count; ++k)
            out.push_back({p.x - 0.6f + 0.6f * float(k), p.y + 0.1f + 0.31f + 0.005f});
    return out;
}

// A bottle: wide body, narrow neck (convex hull of six points), 0.3 × 0.62.
const std::vector<eng::Vec2>& bottleShape() {
    static const std::vector<eng::Vec2> s{{-0.15f, -0.31f}, {0.15f, -0.31f}, {0.15f, 0.1f},
                                          {0.05f, 0.31f},   {-0.05f, 0.31f}, {-0.15f, 0.1f}};
    return s;
}

/// The trigger zone below reaches past the widest grid.
float floorHalfWidth(int count) { return count <= 60 ? 12.0f : 200.0f; }

const eng::Vec2 kBallStart{-9.0f, -2.45f}, kBallVelocity{28.0f, 3.0f};

// ---- raw Box2D ---------------------------------------------------------------------------------

// Time of the stepping in microseconds, and where the ball ended (the two sides must agree).
struct Run {
    double us;
    eng::Vec2 ball;
};

Run runRaw(int count) {
    b2World world(b2Vec2(0, -9.81f));
    auto staticBox = [&](float x, float y, float hw, float hh, bool sensor) {
        b2BodyDef bd;
        bd.position.Set(x, y);
        b2Body* b = world.CreateBody(&bd);
        b2PolygonShape s;
        s.SetAsBox(hw, hh);
        b2FixtureDef fd;
        fd.shape = &s;
        fd.isSensor = sensor;
        fd.friction = 0.4f;
        b->CreateFixture(&fd);
    };
    for (const Platform& p : platforms((count + 2) / 3)) staticBox(p.x, p.y, 1.2f, 0.1f, false);
    staticBox(0, -5.5f, floorHalfWidth(count), 0.5f, true);
    b2Vec2 pts[6], big[6];
    for (int i = 0; i < 6; ++i) {
        pts[i].Set(bottleShape()[std::size_t(i)].x, bottleShape()[std::size_t(i)].y);
        big[i] = 1.1f * pts[i];
    }
    // Mass set the way our layer sets it: the body's own mass, the shapes' layout for the centre
    // and the inertia (both sides then run the very same world).
    auto setMass = [](b2Body* b, float m) {
        b2MassData md;
        b->GetMassData(&md);
        float cc = b2Dot(md.center, md.center);
        float iCentre = (md.I - md.mass * cc) * (m / md.mass);
        md.mass = m;
        md.I = iCentre + m * cc;
        b->SetMassData(&md);
    };
    for (const Bottle& q : bottles(count)) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(q.x, q.y);
        bd.angularDamping = 0.05f;
        b2Body* b = world.CreateBody(&bd);
        b2PolygonShape s;
        s.Set(pts, 6);
        b2FixtureDef fd;
        fd.shape = &s;
        fd.density = 1;
        fd.friction = 0.4f;
        b->CreateFixture(&fd);
        b2PolygonShape t;
        t.Set(big, 6);
        b2FixtureDef td;
        td.shape = &t;
        td.isSensor = true;
        td.density = 0;
        b->CreateFixture(&td);
        setMass(b, 0.5f);
    }
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.bullet = true;
    bd.position.Set(kBallStart.x, kBallStart.y);
    bd.linearVelocity.Set(kBallVelocity.x, kBallVelocity.y);
    bd.angularDamping = 0.05f;
    b2Body* ball = world.CreateBody(&bd);
    b2CircleShape c;
    c.m_radius = 0.2f;
    b2FixtureDef fd;
    fd.shape = &c;
    fd.density = 1;
    fd.friction = 0.4f;
    fd.restitution = 0.5f;
    ball->CreateFixture(&fd);
    setMass(ball, 1.5f);

    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) world.Step(kDt, eng::PhysicsWorld::velocityIterations, eng::PhysicsWorld::positionIterations);
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    return {us, {ball->GetPosition().x, ball->GetPosition().y}};
}

// ---- our layer ---------------------------------------------------------------------------------

struct Counter : eng::Component {
    int* n;
    explicit Counter(int* c) : n(c) {}
    void onTriggerEnter(eng::Collider2D&) override { ++*n; }
    void onTriggerExit(eng::Collider2D&) override { ++*n; }
};

Run runOurs(int count, int& triggerEvents) {
    using namespace eng;
    Engine engine({1920, 1080, 1});
    auto staticBox = [&](const char* name, float x, float y, Vec2 size, bool trigger) {
        GameObject& o = createObject(name);
        o.transform().setPosition({x, y, 0});
        auto& b = o.addComponent<BoxCollider2D>();
        b.setSize(size);
        b.setTrigger(trigger);
        return &o;
    };
    for (const Platform& p : platforms((count + 2) / 3)) staticBox("platform", p.x, p.y, {2.4f, 0.2f}, false);
    staticBox("bottom", 0, -5.5f, {2 * floorHalfWidth(count), 1}, true)->addComponent<Counter>(&triggerEvents);
    std::vector<Vec2> big;
    for (Vec2 p : bottleShape()) big.push_back(p * 1.1f);
    for (const Bottle& q : bottles(count)) {
        GameObject& o = createObject("bottle");
        o.transform().setPosition({q.x, q.y, 0});
        auto& rb = o.addComponent<Rigidbody2D>();
        rb.setMass(0.5f);
        o.addComponent<PolygonCollider2D>().setPoints(bottleShape());
        auto& t = o.addComponent<PolygonCollider2D>();
        t.setPoints(big);
        t.setTrigger(true);
        o.addComponent<Counter>(&triggerEvents);
    }
    GameObject& ball = createObject("Ball");
    ball.transform().setPosition({kBallStart.x, kBallStart.y, 0});
    auto& rb = ball.addComponent<Rigidbody2D>();
    rb.setMass(1.5f);
    rb.setBullet(true);
    rb.setVelocity(kBallVelocity);
    auto& c = ball.addComponent<CircleCollider2D>();
    c.setRadius(0.2f);
    c.sharedMaterial = std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.4f, 0.5f});

    PhysicsWorld& world = physics();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) world.fixedStep(kDt);
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    return {us, ball.transform().position().xy()};
}

void BM_PhysicsStep(benchmark::State& state) {
    eng::setLogEcho(false);
    double raw = 0, ours = 0;
    int events = 0, differ = 0;
    for (auto _ : state) {
        Run r = runRaw(60), o = runOurs(60, events);
        raw += r.us;
        ours += o.us;
        if (r.ball.x != o.ball.x || r.ball.y != o.ball.y) ++differ;
    }
    double n = double(state.iterations()) * kSteps;
    state.counters["FIGURE_physics_step_raw_us"] = raw / n;
    state.counters["FIGURE_physics_step_ours_us"] = ours / n;
    state.counters["FIGURE_physics_overhead_ratio"] = ours / raw;
    state.counters["trigger_events_per_run"] = double(events) / double(state.iterations());
    state.counters["runs_where_the_worlds_differ"] = differ;
    state.SetLabel("physics_step_raw_us=us;physics_step_ours_us=us;physics_overhead_ratio=x");
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PhysicsStepBodies(benchmark::State& state) {
    eng::setLogEcho(false);
    const int count = int(state.range(0));
    double raw = 0, ours = 0;
    int events = 0, differ = 0;
    for (auto _ : state) {
        Run r = runRaw(count), o = runOurs(count, events);
        raw += r.us;
        ours += o.us;
        if (r.ball.x != o.ball.x || r.ball.y != o.ball.y) ++differ;
    }
    double n = double(state.iterations()) * kSteps;
    const std::string suffix = std::string("_").append(std::to_string(count));
    state.counters["FIGURE_physics_step_raw_us" + suffix] = raw / n;
    state.counters["FIGURE_physics_step_ours_us" + suffix] = ours / n;
    state.counters["FIGURE_physics_overhead_ratio" + suffix] = ours / raw;
    state.counters["runs_where_the_worlds_differ"] = differ;
    state.SetLabel("physics_step_raw_us" + suffix + "=us;physics_step_ours_us" + suffix +
                   "=us;physics_overhead_ratio" + suffix + "=x");
}
BENCHMARK(BM_PhysicsStepBodies)->Arg(50)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)->Repetitions(5);

}  // namespace
