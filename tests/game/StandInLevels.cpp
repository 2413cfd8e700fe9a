// Stand-in levels for the main scene's tests.

#include "game/StandInLevels.h"

#include <string>

#include "engine/Physics.h"
#include "engine/Render.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "art/Art.h"
#include "layout/ReposPlatformAspect.h"

namespace game {
namespace {

// The number of bottles that must fall is separate from the number built, which is the plank count
// times bottlesPerPlank.
struct Design {
    int balls;
    int bottlesToFall;
    /// Planks as (fraction of the half screen width toward the right, height); bottles stand on each.
    std::vector<eng::Vec2> planks;
    int bottlesPerPlank;
};

// The second design builds 2 x 2 = 4 bottles and asks for 3, so one may stay standing. The other
// two ask for every bottle they build.
const Design kDesigns[] = {
    {4, 2, {{0.45f, -2.0f}}, 2},
    {5, 3, {{0.3f, -2.4f}, {0.7f, 0.2f}}, 2},
    {6, 4, {{0.25f, -1.2f}, {0.75f, -2.6f}}, 2},
};

/// Publishes the level's settings and places its planks from the screen frame, as a layout does.
class StandInLayout : public eng::Behaviour {
public:
    int balls = 4, bottles = 2, platforms = 1;
    // Runs parallel to spots: plank i is placed at spot i. References are held rather than plain
    // pointers, so a destroyed plank can be recognised and skipped.
    std::vector<eng::Ref<eng::Transform>> planks;
    std::vector<eng::Vec2> spots;

    void onEnable() override {
        ReposPlatformAspect::Bounce = false;
        ReposPlatformAspect::NoOfPlatformsStatic = platforms;
        ReposPlatformAspect::SlingInvertScale = false;
        ReposPlatformAspect::NewObstacles = false;
        ReposPlatformAspect::SlingShotFixedPosY = false;
        ReposPlatformAspect::DestroyBall = false;
        // Stops at the shorter of the two lists. The sign of p.x is turned round, so with p.x at
        // -10 a fraction of 0.45 puts the plank at x = 4.5, on the right.
        for (std::size_t i = 0; i < planks.size() && i < spots.size(); ++i)
            if (planks[i]) planks[i]->setPosition({-Manager::p.x * spots[i].x, spots[i].y, 0});
        ReposPlatformAspect::invertPosPlatform = false;
        ReposPlatformAspect::NoOfBalls = balls;
        ReposPlatformAspect::NoOfBottles = bottles;
        // Both counters are set before DisplayBalls, which draws the row from them.
        Manager::TotalBalls = Manager::TotalBallsCurrent = balls;
        if (Manager::instance) Manager::instance->DisplayBalls();
        BottleScript::bottlesFall = 0;
    }
};

eng::GameObject& bottle(eng::Transform& parent, eng::Vec3 local, int variety) {
    const char* shape = kBottleShapes[variety % 3];
    // Steps through the colours two at a time: varieties 0 to 4 give indices 1, 3, 0, 2, 4. With
    // three shapes and five colours a pairing repeats only after 15 varieties.
    const char* colour = kBottleColours[(variety * 2 + 1) % 5];
    eng::GameObject& b = eng::createObject("Bottle", &parent);
    b.setTag("bottle");
    b.transform().setLocalPosition(local);
    b.addComponent<eng::SpriteRenderer>(eng::findSprite(std::string("bottle_") + shape + "_" + colour), -3);
    auto& body = b.addComponent<eng::Rigidbody2D>();
    body.setMass(0.4f);
    b.addComponent<eng::PolygonCollider2D>().setPoints(bottleOutline(shape));
    // The outline above is the solid shape. This second collider is a trigger 0.06 larger in each
    // dimension, so contacts are sensed just outside the solid one.
    auto& sense = b.addComponent<eng::BoxCollider2D>();
    sense.setSize({kBottleSize.x + 0.06f, kBottleSize.y + 0.06f});
    sense.setTrigger(true);
    b.addComponent<BottleScript>();
    return b;
}

eng::GameObject& build(const Design& d, int level) {
    eng::GameObject& root = eng::createObject("Level" + std::to_string(level + 1) + "Layout");
    // Inactive until complete, because onEnable places the planks and would otherwise run with an
    // empty list.
    root.setActive(false);
    auto& layout = root.addComponent<StandInLayout>();
    layout.balls = d.balls;
    layout.bottles = d.bottlesToFall;
    layout.platforms = int(d.planks.size());
    layout.spots = d.planks;
    // Starts at the level index and grows with each bottle, so neighbours differ in shape and
    // colour and consecutive levels begin differently.
    int variety = level;
    for (std::size_t i = 0; i < d.planks.size(); ++i) {
        eng::GameObject& plank = eng::createObject("Plank", &root.transform());
        plank.setTag("platform");
        plank.addComponent<eng::SpriteRenderer>(eng::findSprite(level % 2 ? "slab_3" : "plank_3"), -4);
        plank.addComponent<eng::BoxCollider2D>().setSize({3, 0.3f});
        auto& sense = plank.addComponent<eng::BoxCollider2D>();
        sense.setSize({3.02f, 0.34f});
        sense.setTrigger(true);
        layout.planks.push_back(&plank.transform());
        // Bottle 0 stands at x = -0.6 and bottle 1 at 0.6. The height adds half the plank's
        // thickness, half a bottle and a gap of 0.01, so that they do not start out overlapping.
        for (int k = 0; k < d.bottlesPerPlank; ++k)
            bottle(plank.transform(), {-0.6f + 1.2f * float(k), 0.15f + kBottleSize.y * 0.5f + 0.01f, 0}, variety++);
    }
    return root;
}

}  // namespace

std::vector<eng::Template> standInLevels() {
    std::vector<eng::Template> out;
    // The lambda captures n by value because it is called long after the loop has ended. Index 4,
    // for example, builds design 1 and names it Level5Layout.
    for (int n = 0; n < 60; ++n)
        out.push_back([n]() -> eng::GameObject& { return build(kDesigns[n % 3], n); });
    return out;
}

}  // namespace game
