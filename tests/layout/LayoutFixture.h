/*
 * Gives each layout test a new engine, cleared game statics and a screen frame derived from the
 * chosen size. A test builds a level while it is inactive, sets the layout's fields, then enables
 * it and runs frames before reading positions. The layout settings live in statics that outlast an
 * engine, so they are cleared both at boot and at teardown.
 */
#pragma once
// A bare engine with a chosen screen frame, and small level roots whose layout the tests set.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "layout/ReposPlatformAspect.h"
#include "layout/platformScipt.h"
#include "layout/platformSciptXaxis.h"

namespace layouttest {

inline void resetLayoutStatics() {
    Manager::instance.reset();
    Manager::p = {};
    Manager::TotalBalls = Manager::TotalBallsCurrent = 0;
    BottleScript::bottlesFall = 0;
    ReposPlatformAspect::invertPosPlatform = ReposPlatformAspect::NewObstacles = false;
    ReposPlatformAspect::Bounce = ReposPlatformAspect::SlingInvertScale = false;
    ReposPlatformAspect::SlingShotFixedPosY = ReposPlatformAspect::DestroyBall = false;
    ReposPlatformAspect::NoOfPlatformsStatic = ReposPlatformAspect::NoOfBalls = ReposPlatformAspect::NoOfBottles = 0;
    ReposPlatformAspect::SlingPosYfixed = 0;
    platformScipt::movingPlatform = false;
    platformSciptXaxis::movingPlatform = false;
}

class LayoutFixture : public ::testing::Test {
protected:
    std::unique_ptr<eng::Engine> engine;
    std::size_t logCursor = 0;

    void SetUp() override { boot(1920, 1080, 11); }
    void TearDown() override {
        engine.reset();
        resetLayoutStatics();
    }

    // Also usable in mid-test to change the screen; level pointers taken earlier must not be used
    // afterwards. 1920 by 1080 gives a left edge of about -8.89 and a top of 5.
    void boot(int w, int h, std::uint32_t seed) {
        // Destroyed first, since assigning the new engine directly would construct it while the
        // old one still exists.
        engine.reset();
        resetLayoutStatics();
        eng::setLogEcho(false);
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{w, h, seed});
        // The frame the manager computes: half-height 5, half-width 5 × aspect.
        Manager::p = {-5.0f * float(w) / float(h), 5.0f, 0};
        eng::logSince(logCursor);
    }

    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) engine->tick(dt);
    }

    /// A level root (inactive) with `n` platforms authored at (0, -1 - i) under it.
    struct Level {
        eng::GameObject* root;
        ReposPlatformAspect* layout;
        std::vector<eng::GameObject*> platforms;
    };
    static Level makeLevel(int n) {
        Level l;
        l.root = &eng::createObject("Level");
        // Inactive before the layout is added, leaving time to fill its platform list and
        // settings.
        l.root->setActive(false);
        l.layout = &l.root->addComponent<ReposPlatformAspect>();
        for (int i = 0; i < n; ++i) {
            eng::GameObject& p = eng::createObject("Platform", &l.root->transform());
            p.setTag("platform");
            p.transform().setLocalPosition({0.25f * float(i), -1.0f - float(i), 0});
            l.platforms.push_back(&p);
            // Same order as in the Level, so an index means the same platform in both lists.
            l.layout->platforms.push_back(&p);
        }
        return l;
    }
    /// Places the root at (0, 1) and activates it, as the manager's instantiation does.
    static void enable(Level& l) {
        // Positioned before activation, so the layout starts from the final root: platform 2, at
        // local (0.5, -3), begins at world (0.5, -2).
        l.root->transform().setPosition({0, 1, 0});
        l.root->setActive(true);
    }
    static eng::Vec2 at(const eng::GameObject* o) { return o->transform().position().xy(); }
};

}  // namespace layouttest
