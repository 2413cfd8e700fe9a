// Engine contract corners: what destruction may and may not run on the way out.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Hooks : Behaviour {
    std::vector<std::string>* trace = nullptr;
    void rec(const char* what) {
        if (trace) trace->push_back(gameObject().name() + "." + what);
    }
    void awake() override { rec("awake"); }
    void onEnable() override { rec("enable"); }
    void onDisable() override { rec("disable"); }
    void onDestroy() override { rec("destroy"); }
};

struct Contract : ::testing::Test {
    std::vector<std::string> trace;  // outlives the engine, whose teardown still reports
    Engine engine{{1920, 1080, 3}};
    Contract() { setLogEcho(false); }
    ~Contract() override { setLogEcho(true); }

    GameObject& object(const std::string& name, Transform* parent = nullptr) {
        auto& o = createObject(name, parent);
        o.addComponent<Hooks>().trace = &trace;
        return o;
    }
};

}  // namespace

// Destroying a child whose parent stays: the child leaves its parent on the way out, and that
// must not wake its behaviours again (nor, under an inactive parent, for the first time).
TEST_F(Contract, DestroyingAChildNeverRunsAwakeOnTheWayOut) {
    struct Case {
        const char* name;
        bool parentActive;
        std::vector<std::string> expect;  // from the destroy request to the end of the frame
    };
    const std::vector<Case> cases = {
        {"child of an active parent", true, {"child.disable", "child.destroy"}},
        {"child of an inactive parent (never awake)", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& parent = object("parent");
        parent.setActive(c.parentActive);
        GameObject& child = object("child", &parent.transform());
        engine.tick(kDt);
        trace.clear();
        Ref<GameObject> gone(child);
        destroy(child);
        engine.tick(kDt);
        EXPECT_FALSE(gone);
        EXPECT_EQ(trace, c.expect);
        EXPECT_EQ(parent.transform().childCount(), 0u);
        destroy(parent);
        engine.tick(kDt);
        trace.clear();
    }
}

// An inactive object destroyed inside a template build (before instantiate releases the hold)
// goes without ever waking.
TEST_F(Contract, ObjectDestroyedWhileHeldIsNeverWoken) {
    Template tpl = [this]() -> GameObject& {
        GameObject& root = object("root");
        GameObject& part = object("part", &root.transform());
        destroy(part);
        return root;
    };
    instantiate(tpl, {0, 0, 0});
    EXPECT_EQ(trace, (std::vector<std::string>{"root.awake", "root.enable"}));
    engine.tick(kDt);
    EXPECT_EQ(find("part"), nullptr);
}
