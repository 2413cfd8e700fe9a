// The engine core: life cycle, destruction, delayed calls, routines, transforms, time, scenes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"

using namespace eng;

namespace {

// Steps the engine in fixed frames of a sixtieth of a second and checks when things happen: hooks,
// delayed calls, routines, destruction, input and scene changes. The life cycle tests attach a
// probe that writes "id.hook" strings into a trace owned by the fixture, so an expected order is
// simply a list of strings. Table tests give each case a new object and destroy it before the next
// one. Transforms, random numbers, number text and the camera are checked by value, with an engine
// created only where objects or input need one.
constexpr float kDt = 1.0f / 60.0f;

// Records every hook it sees, and offers a few methods by name.
struct Probe : Behaviour {
    // Null until a test sets it. The fixture does so after addComponent returns, so hooks that run
    // inside that call leave no entry.
    std::vector<std::string>* trace = nullptr;
    std::string id = "p";
    // Counts Ping calls, and is also what the last wait in Wait1 looks at, so a test can release
    // that routine by setting it to 1.
    int calls = 0;
    bool chain = false;  // "Ping" schedules "Pong" from inside the call
    // Set by the last step of either routine, so it tells a finished routine from one that is
    // waiting or stopped.
    bool after = false;

    void rec(const std::string& what) {
        if (trace) trace->push_back(id + "." + what);
    }
    void awake() override { rec("awake"); }
    void onEnable() override { rec("enable"); }
    void start() override { rec("start"); }
    void update() override { rec("update"); }
    void onDisable() override { rec("disable"); }
    void onDestroy() override { rec("destroy"); }

    void Ping() {
        ++calls;
        rec("Ping");
        // A zero delay scheduled while a delayed call is running: the list of pending calls grows
        // while the engine is working through it.
        if (chain) Invoke("Pong", 0);
    }
    void Pong() { rec("Pong"); }
    void Text(const std::string& s) { rec("Text:" + s); }
    // Passes through four kinds of wait in turn: game time, real time, next frame and a predicate.
    // The entry written after each one shows how far the routine has come.
    Routine Wait1() {
        rec("r-begin");
        co_await wait(1.0f);
        rec("r-game");
        co_await waitRealtime(1.0f);
        rec("r-real");
        co_await nextFrame();
        rec("r-next");
        // The predicate captures this and is asked again on later frames, so it relies on the
        // routine not outliving its probe.
        co_await until([this] { return calls > 0; });
        after = true;
        rec("r-end");
    }
    Routine RealOnly() {
        co_await waitRealtime(0.5f);
        after = true;
    }
    // Invoke, StartRoutine and SendMessage find their targets by the text in this table, so a
    // method missing here cannot be called by name. The table is static because the returned span
    // only points at it.
    std::span<const Method> methods() const override {
        static const Method table[] = {
            method("Ping", &Probe::Ping), method("Pong", &Probe::Pong), method("Text", &Probe::Text),
            routine("Wait1", &Probe::Wait1), routine("RealOnly", &Probe::RealOnly),
        };
        return table;
    }
};

struct Core : ::testing::Test {
    std::vector<std::string> trace;  // outlives the engine, whose teardown still reports
    Engine engine{{1920, 1080, 7}};
    // Echo is a setting outside the fixture, so the destructor turns it back on for later tests.
    Core() { setLogEcho(false); }
    ~Core() override { setLogEcho(true); }

    // The object and its probe share one name, so a trace entry's prefix can also be passed to
    // find().
    Probe& probe(const std::string& id, Transform* parent = nullptr) {
        auto& o = createObject(id, parent);
        auto& p = o.addComponent<Probe>();
        p.trace = &trace;
        p.id = id;
        return p;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.tick(kDt);
    }
    // Rounds to the nearest frame, so a quotient just under a whole number does not lose one: 0.5
    // s is 30 frames and 1.05 s is 63.
    void seconds(float s) { frames(int(std::lround(s / kDt))); }
    bool logged(const std::string& part) {
        for (auto& l : logLines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Here the trace is set while the template is still building. Hooks are held back until the build
// returns, so awake and enable are recorded too. The pointer is captured by value, and the trace
// must outlive every object made from the template.
Template probeTemplate(std::vector<std::string>* trace) {
    return [trace]() -> GameObject& {
        auto& root = createObject("root");
        auto& child = createObject("child", &root.transform());
        for (GameObject* o : {&root, &child}) {
            auto& p = o->addComponent<Probe>();
            p.trace = trace;
            p.id = o->name();
        }
        return root;
    };
}

}  // namespace

TEST_F(Core, InstantiateRunsCreationAndEnablingBeforeItReturnsAndStartsNextFrame) {
    GameObject& root = instantiate(probeTemplate(&trace), {1, 2, 0}, 0);
    // Each object finishes awake and enable before the next one begins, parent first.
    EXPECT_EQ(trace, (std::vector<std::string>{"root.awake", "root.enable", "child.awake", "child.enable"}));
    EXPECT_EQ(root.transform().position(), (Vec3{1, 2, 0}));
    trace.clear();
    frames(1);
    // All starts come before the first update, so an update can count on its siblings and children
    // having started.
    EXPECT_EQ(trace, (std::vector<std::string>{"root.start", "child.start", "root.update", "child.update"}));
}

TEST_F(Core, LifeCycleTable) {
    struct Case {
        const char* name;
        std::function<void(Core&, Probe&)> act;
        std::vector<std::string> expect;  // after one more frame
    };
    std::vector<Case> cases = {
        {"deactivate then reactivate re-enables",
         [](Core&, Probe& p) {
             // Both changes take effect at once within the same frame. Start is not in the
             // expected list, because it runs only once in a behaviour's life.
             p.gameObject().setActive(false);
             p.gameObject().setActive(true);
         },
         {"p.disable", "p.enable", "p.update"}},
        {"disable the behaviour only", [](Core&, Probe& p) { p.setEnabled(false); }, {"p.disable"}},
        {"destroy runs disable then destroy at the end of the frame",
         [](Core&, Probe& p) { destroy(p.gameObject()); },
         {"p.disable", "p.destroy"}},
        {"destroying twice does nothing more",
         [](Core&, Probe& p) {
             // Destruction waits for the end of the frame, so the object is still valid for the
             // second request, which must not add a second pair of hooks.
             destroy(p.gameObject());
             destroy(p.gameObject());
         },
         {"p.disable", "p.destroy"}},
        {"destroying only the behaviour", [](Core&, Probe& p) { destroy(p); }, {"p.disable", "p.destroy"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe& p = probe("p");
        // Turns false once the object is gone, which lets the clean-up below skip objects the case
        // has already destroyed.
        Ref<GameObject> obj(p.gameObject());
        // Uses up the first start and update, so the expected lists hold only what the case itself
        // causes.
        frames(1);
        trace.clear();
        c.act(*this, p);
        frames(1);
        EXPECT_EQ(trace, c.expect);
        if (obj) destroy(*obj);
        frames(1);
        trace.clear();
    }
}

TEST_F(Core, ObjectsCreatedDuringAFrameStartOnTheNext) {
    struct Spawner : Behaviour {
        std::vector<std::string>* trace;
        bool done = false;
        void update() override {
            // Without this flag a new pair of objects would appear on every frame and fill the
            // second trace.
            if (done) return;
            done = true;
            instantiate(probeTemplate(trace), {0, 0, 0});
        }
    };
    createObject("s").addComponent<Spawner>().trace = &trace;
    frames(1);
    // Awake and enable run inside the spawner's update, while start and update wait for the next
    // frame even though this one is still in progress.
    EXPECT_EQ(trace, (std::vector<std::string>{"root.awake", "root.enable", "child.awake", "child.enable"}));
    trace.clear();
    frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"root.start", "child.start", "root.update", "child.update"}));
}

TEST_F(Core, DestructionIsDeferredAndTakesChildren) {
    Probe& parent = probe("parent");
    Probe& child = probe("child", &parent.transform());
    // Only the parent is destroyed below; these references show that the child object and the
    // behaviour on it go as well.
    Ref<GameObject> rp(parent.gameObject()), rc(child.gameObject());
    Ref<Probe> behaviour(child);
    destroy(parent.gameObject());
    // The request alone leaves the reference valid; it clears when the frame ends.
    EXPECT_TRUE(rp);
    EXPECT_EQ(find("parent"), &parent.gameObject()) << "stays findable until the end of the frame";
    frames(1);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(behaviour);
    EXPECT_EQ(find("child"), nullptr);
}

TEST_F(Core, DelayedCallsTable) {
    struct Case {
        const char* name;
        std::function<void(Core&, Probe&)> act;
        float run;  // seconds to run after act
        std::vector<std::string> expect;
    };
    std::vector<Case> cases = {
        {"due call runs once", [](Core&, Probe& p) { p.Invoke("Ping", 0.2f); }, 0.5f, {"p.Ping"}},
        {"not before it is due", [](Core&, Probe& p) { p.Invoke("Ping", 0.5f); }, 0.4f, {}},
        {"target destroyed before the call is due",
         [](Core&, Probe& p) {
             // The probe was disabled before the case ran, so its end shows as p.destroy with no
             // p.disable, and the pending Ping goes with it.
             p.Invoke("Ping", 0.2f);
             destroy(p.gameObject());
         },
         0.5f,
         {"p.destroy"}},
        {"a call scheduled from inside a call",
         [](Core&, Probe& p) {
             // Ping comes due at 0.1 s and schedules Pong with no delay, so both fit in the 0.3 s
             // run, in that order.
             p.chain = true;
             p.Invoke("Ping", 0.1f);
         },
         0.3f,
         {"p.Ping", "p.Pong"}},
        {"time scale 0 holds game-time calls",
         [](Core&, Probe& p) {
             // Scheduled while time still runs, then frozen: 30 frames pass but the game clock
             // never reaches 0.1 s.
             p.Invoke("Ping", 0.1f);
             Time::setTimeScale(0);
         },
         0.5f,
         {}},
        {"cancelled call never runs",
         [](Core&, Probe& p) {
             p.Invoke("Ping", 0.1f);
             p.CancelInvoke("Ping");
         },
         0.5f,
         {}},
        {"unknown name is ignored", [](Core&, Probe& p) { p.Invoke("Nope", 0.1f); }, 0.5f, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The time scale is shared by all cases, and one of them sets it to 0.
        Time::setTimeScale(1);
        Probe& p = probe("p");
        Ref<GameObject> obj(p.gameObject());
        // Delayed calls still reach a disabled behaviour, which is what makes these cases work.
        p.setEnabled(false);  // keep update out of the trace
        frames(1);
        trace.clear();
        c.act(*this, p);
        seconds(c.run);
        EXPECT_EQ(trace, c.expect);
        Time::setTimeScale(1);
        if (obj) destroy(*obj);
        frames(1);
        trace.clear();
    }
    // An unknown name is not an error for the caller, but it must leave a trace in the log.
    EXPECT_TRUE(logged("Nope"));
}

TEST_F(Core, RoutineRunsToFirstWaitAtOnceAndFollowsEachKindOfWait) {
    Probe& p = probe("p");
    // A disabled behaviour can still start and run routines, so the trace holds routine entries
    // alone.
    p.setEnabled(false);
    trace.clear();
    p.StartRoutine("Wait1");
    // No frame has run yet: the code before the first wait executes inside StartRoutine.
    EXPECT_EQ(trace, (std::vector<std::string>{"p.r-begin"}));
    // 54 frames, still short of the one-second wait; the 12 after them bring the total to 1.1 s
    // and pass it.
    seconds(0.9f);
    EXPECT_EQ(trace.size(), 1u);
    seconds(0.2f);
    EXPECT_EQ(trace.back(), "p.r-game");
    // The real-time wait began at about 1.0 s and ends near 2.0 s. This run reaches 2.15 s,
    // leaving frames over for the nextFrame step, so the last entry is r-next and not r-real.
    seconds(1.05f);
    EXPECT_EQ(trace.back(), "p.r-next") << "real wait, then the next frame";
    frames(5);
    EXPECT_FALSE(p.after) << "until() waits for its predicate";
    p.calls = 1;
    frames(1);
    EXPECT_TRUE(p.after);
    // A routine that has run to its end no longer counts as running.
    EXPECT_FALSE(p.IsRoutineRunning("Wait1"));
}

TEST_F(Core, RoutinesTable) {
    struct Case {
        const char* name;
        // Each case runs its own frames through the fixture, since some must change state between
        // them.
        std::function<void(Core&, Probe&)> act;
        bool expectFinished;
    };
    std::vector<Case> cases = {
        {"time scale 0: real-time wait goes on",
         [](Core& c, Probe& p) {
             // Real time goes on with each tick whatever the scale, so 0.6 s of frames is enough
             // for the 0.5 s wait.
             Time::setTimeScale(0);
             p.StartRoutine("RealOnly");
             c.seconds(0.6f);
         },
         true},
        {"time scale 0: game-time wait stops",
         [](Core& c, Probe& p) {
             Time::setTimeScale(0);
             p.StartRoutine("Wait1");
             c.seconds(3.0f);
             // Satisfies the final predicate as well, so the stopped game-time wait is the only
             // thing left that can hold the routine back.
             p.calls = 1;
             c.frames(3);
         },
         false},
        {"stopped by name",
         [](Core& c, Probe& p) {
             p.StartRoutine("RealOnly");
             p.StopRoutine("RealOnly");
             c.seconds(1.0f);
         },
         false},
        {"object deactivated while it waits",
         [](Core& c, Probe& p) {
             p.StartRoutine("RealOnly");
             // Deactivating the object keeps the routine from finishing, unlike disabling the
             // behaviour, which was already done for every case here.
             p.gameObject().setActive(false);
             c.seconds(1.0f);
         },
         false},
        {"unknown routine name is ignored",
         [](Core& c, Probe& p) {
             p.StartRoutine("Missing");
             c.frames(2);
         },
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Time::setTimeScale(1);
        Probe& p = probe("p");
        p.setEnabled(false);
        c.act(*this, p);
        // Read before the destroy below, because the probe no longer exists after the next frame.
        EXPECT_EQ(p.after, c.expectFinished);
        Time::setTimeScale(1);
        destroy(p.gameObject());
        frames(1);
    }
}

TEST_F(Core, ObjectDestroyedWhileItsRoutineWaitsNeverResumes) {
    Probe& p = probe("p");
    p.StartRoutine("Wait1");
    destroy(p.gameObject());
    // Longer than both one-second waits together, so a routine that survived would have had time
    // to write its next entry.
    seconds(3.0f);
    for (auto& t : trace) EXPECT_NE(t, "p.r-game");
}

TEST_F(Core, SendMessageDeliversTextAndIgnoresUnknownNames) {
    // Messages arrive even though the behaviour is disabled; only its object has to be found by
    // name.
    probe("Target").setEnabled(false);
    EXPECT_TRUE(SendMessage("Target", "Text", "hello"));
    EXPECT_EQ(trace.back(), "Target.Text:hello");
    EXPECT_FALSE(SendMessage("Target", "Missing", "x"));
    EXPECT_FALSE(SendMessage("Nobody", "Text", "x"));
    // Both failures name what was not found: the method in one case, the object in the other.
    EXPECT_TRUE(logged("Missing"));
    EXPECT_TRUE(logged("Nobody"));
}

TEST_F(Core, FindByClassAndNameInCreationOrderActiveOnly) {
    Probe& a = probe("a");
    Probe& b = probe("b");
    // A second object with the same name, created last. Once the first is inactive, a search for
    // active ones finds just this one, and including inactive ones finds both.
    probe("a");
    EXPECT_EQ(findFirst<Probe>(), &a);
    a.gameObject().setActive(false);
    EXPECT_EQ(findFirst<Probe>(), &b);
    EXPECT_EQ(findFirst<Probe>(true), &a);
    EXPECT_EQ(findAllByName("a").size(), 1u);
    EXPECT_EQ(findAllByName("a", true).size(), 2u);
}

TEST(Transform2D, MirroringScalingAndReparenting) {
    Engine engine;
    auto& parent = createObject("parent");
    auto& child = createObject("child", &parent.transform());
    child.transform().setLocalPosition({2, 1, 0.5f});
    parent.transform().setLocalPosition({10, 0, 1});
    parent.transform().setLocalScale({-1, 1, 1});
    // The mirrored parent negates the child's offset: 10 + (-1 * 2) = 8. Depth simply adds up, 1 +
    // 0.5 = 1.5.
    EXPECT_NEAR(child.transform().position().x, 8, 1e-5);
    EXPECT_NEAR(child.transform().position().y, 1, 1e-5);
    EXPECT_NEAR(child.transform().position().z, 1.5f, 1e-5);

    child.transform().setLocalEulerAngles({0, 0, 30});
    EXPECT_NEAR(child.transform().rotationZ(), -30, 1e-4) << "a mirrored parent turns its child the other way";
    // Sets the world angle, so the mirror has to be undone when the local angle is worked out, or
    // reading it back would give -45.
    child.transform().setRotationZ(45);
    EXPECT_NEAR(child.transform().rotationZ(), 45, 1e-4);

    // With a scale of zero the parent's transform has no inverse. Going from world to local would
    // divide by zero, and a NaN stored there would spread to every later position.
    parent.transform().setLocalScale({0, 0, 1});
    Vec3 p = child.transform().position();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
    child.transform().setPosition({3, 3, 0});
    EXPECT_FALSE(std::isnan(child.transform().localPosition().x));
    EXPECT_FALSE(std::isnan(child.transform().rotationZ()));

    // The parent is still at x = 10, so world (4, 4) becomes local (-3, 2). Detaching with the
    // keep flag must turn that back into 4 and fold the parent's scale of 2 into the child.
    parent.transform().setLocalScale({2, 2, 1});
    child.transform().setPosition({4, 4, 0});
    child.transform().setParent(nullptr, true);
    EXPECT_NEAR(child.transform().position().x, 4, 1e-5);
    EXPECT_NEAR(child.transform().localScale().x, 2, 1e-5) << "world scale kept";
}

TEST(RandomNumbers, FloatBoundsInEitherOrderAndIntegerTops) {
    Random r(3);
    bool sawLow = false;
    for (int i = 0; i < 20000; ++i) {
        // The larger bound is given first on purpose; results must still lie between the two.
        float v = r.range(2.0f, -1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 2.0f);
        // The flag decides whether the top value can come up: 1 to 3 here, 1 to 2 with false
        // below.
        int a = r.rangeInt(1, 3, true);
        ASSERT_GE(a, 1);
        ASSERT_LE(a, 3);
        int b = r.rangeInt(1, 3, false);
        ASSERT_LE(b, 2);
        sawLow = sawLow || b == 1;
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(r.range(4.0f, 4.0f), 4.0f);
    EXPECT_EQ(r.rangeInt(5, 5, false), 5) << "an empty range gives its start";
    // Two generators with one seed must give the same sequence, which is what makes a run
    // repeatable.
    Random x(9), y(9);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(x.range(0, 1), y.range(0, 1));
}

TEST(Formatting, NumbersUseADotWhateverTheLocale) {
    struct Case {
        double v;
        int decimals;
        const char* text;
    };
    // The second case rounds to zero and must lose its minus sign, giving 0.0 and not -0.0. The
    // longest value has an exact binary form, so its three decimals do not depend on rounding.
    for (Case c : {Case{10.5, 1, "10.5"}, Case{-0.04, 1, "0.0"}, Case{1234567.125, 3, "1234567.125"},
                   Case{2.0, 0, "2"}, Case{-3.25, 2, "-3.25"}})
        EXPECT_EQ(formatFixed(c.v, c.decimals), c.text);
    EXPECT_EQ(parseInt("42"), 42);
    // The whole text has to be a number; a valid beginning such as the 4 here is not enough.
    EXPECT_EQ(parseInt("4 2"), std::nullopt);
    EXPECT_EQ(parseDouble("1,5"), std::nullopt);
    EXPECT_EQ(parseDouble("1.5"), 1.5);
}

TEST(InputFrames, APressAndReleaseInOneFrameArriveOnTwoFrames) {
    Engine engine;
    auto& in = engine.input();
    // Both events arrive before any frame. If they were applied together, game code reading the
    // button once per frame would miss the click, so the release is kept for the second frame.
    in.pointerDown({10, 20});
    in.pointerUp({10, 20});
    engine.tick(kDt);
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButton(0));
    EXPECT_FALSE(in.getMouseButtonUp(0));
    engine.tick(kDt);
    EXPECT_FALSE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonUp(0));
    // Down and up each last one frame, so by the third both are gone.
    engine.tick(kDt);
    EXPECT_FALSE(in.getMouseButtonUp(0));
}

TEST(InputFrames, TheFirstTouchActsAsThePointer) {
    Engine engine;
    auto& in = engine.input();
    // 7 and 8 are finger ids, while getTouch takes a position in the list: finger 7 is touch 0 and
    // finger 8 is touch 1.
    in.touchDown(7, {100, 50});
    in.touchDown(8, {300, 50});
    engine.tick(kDt);
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_EQ(in.mousePosition(), (Vec2{100, 50}));
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    in.touchMove(8, {320, 60});
    engine.tick(kDt);
    // A finger without an event in this frame changes from Began to Stationary by itself.
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(in.mousePosition(), (Vec2{100, 50})) << "the second finger does not move the pointer";
    in.touchUp(7, {110, 55});
    engine.tick(kDt);
    EXPECT_TRUE(in.getMouseButtonUp(0));
    // A lifted finger stays in the list for one frame so its Ended phase can be read, and is
    // dropped on the next, leaving finger 8.
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    engine.tick(kDt);
    EXPECT_EQ(in.touchCount(), 1);
}

TEST(CameraView, ScreenAndWorldRoundTripForAnyAspect) {
    Camera cam;
    for (auto [w, h] : {std::pair{1920, 1080}, {2400, 1080}, {1440, 1080}, {1080, 1920}}) {
        cam.setScreenSize(w, h);
        // Screen y grows upwards, so the top edge is at h. The view is always 5 units from centre
        // to top and only its width follows the aspect: at 1920 x 1080 the left edge is at about
        // -8.89, at 1080 x 1920 at about -2.81.
        Vec3 topLeft = cam.screenToWorldPoint({0, float(h), 0});
        EXPECT_NEAR(topLeft.y, 5.0f, 1e-5);
        EXPECT_NEAR(topLeft.x, -5.0f * float(w) / float(h), 1e-4);
        Vec3 back = cam.worldToScreenPoint(topLeft);
        EXPECT_NEAR(back.x, 0, 1e-3);
        EXPECT_NEAR(back.y, float(h), 1e-3);
    }
}

TEST(Scenes, LoadReplacesObjectsButKeepsPersistentOnesAndAsyncWaitsForActivation) {
    struct Switcher : Behaviour {
        void update() override {
            // The lookup comes straight after the request, so it shows whether the old scene is
            // still whole for the rest of the frame.
            loadScene("B");
            *still = find("inA") != nullptr;
        }
        bool* still = nullptr;
    };
    Engine engine;
    registerScene("A", [] { createObject("inA"); });
    registerScene("B", [] { createObject("inB"); });
    loadScene("A");
    // Only this object is marked to survive; the switcher is not, so it goes with scene A and does
    // not ask again.
    dontDestroyOnLoad(createObject("keeper"));
    bool still = false;
    createObject("switcher").addComponent<Switcher>().still = &still;
    engine.tick(kDt);
    EXPECT_TRUE(still) << "a switch asked for during a frame happens at its end";
    EXPECT_EQ(find("inA"), nullptr);
    EXPECT_NE(find("inB"), nullptr);
    EXPECT_NE(find("keeper"), nullptr);

    auto load = loadSceneAsync("A");
    // Set before the first tick, so the load cannot finish early. Ten frames then show that it
    // waits for permission and not just for time.
    load->allowSceneActivation = false;
    for (int i = 0; i < 10; ++i) engine.tick(kDt);
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(find("inA"), nullptr);
    load->allowSceneActivation = true;
    engine.tick(kDt);
    EXPECT_TRUE(load->isDone);
    EXPECT_NE(find("inA"), nullptr);
    EXPECT_EQ(activeSceneName(), "A");
}

TEST(Transform2D, WrittenListHoldsEachWrittenTransformOnceAndForgetsDestroyedOnes) {
    Engine engine;
    std::vector<Transform*> taken;
    auto& a = createObject("a");
    auto& b = createObject("b", &a.transform());
    auto& c = createObject("c");
    // Creating objects also writes transforms, so the list is emptied first to leave only the
    // changes made below.
    Transform::takeWritten(taken);  // what creation wrote
    taken.clear();
    a.transform().setLocalPosition({1, 0, 0});
    a.transform().setLocalEulerAngles({0, 0, 10});  // twice, listed once
    b.transform().setLocalScale({2, 2, 1});
    c.transform().setRotationZ(5);
    // Moves c under b, so destroying b removes two transforms that were already listed. Leaving
    // them there would hand out dangling pointers.
    c.transform().setParent(&b.transform());
    destroy(b);  // takes c with it
    engine.tick(kDt);
    Transform::takeWritten(taken);
    EXPECT_EQ(taken, std::vector<Transform*>{&a.transform()});
    taken.clear();
    Transform::takeWritten(taken);
    EXPECT_TRUE(taken.empty()) << "taking starts a fresh list";
    // Lists a transform with no change to its values, and shows that one already taken can be
    // listed again.
    a.transform().markWritten();
    Transform::takeWritten(taken);
    EXPECT_EQ(taken, std::vector<Transform*>{&a.transform()});
}
