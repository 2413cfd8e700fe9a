// The main scene's world: background and glow rays, walls, the slingshot with its post, the
// containers the manager fills, and the templates of its icons, extra ball and decals.

#include <algorithm>
#include <string>

#include "art/Art.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "game/CountFallenBottles.h"
#include "host/HostObjects.h"
#include "scenes/AimHint.h"
#include "scenes/MainSceneParts.h"
#include "scenes/Slingshot.h"
#include "shooting/TrajectoryScript.h"

namespace game::mainscene {
namespace {

/// Turns slowly, for the glow rays.
class Spin : public eng::Behaviour {
public:
    float degreesPerSecond = 6;
    void update() override {
        transform().setLocalEulerAngles({0, 0, transform().localEulerAngles().z + degreesPerSecond * eng::Time::deltaTime()});
    }
};

/// Stretches the slingshot's long post (pivot at its top) so that it always runs from the fork
/// down past the bottom of the screen, whatever height the slingshot stands at.
class PostToGround : public eng::Behaviour {
public:
    float width = 0.5f;
    /// How far below the bottom edge of the screen the post ends.
    float below = 0.4f;
    void update() override { fit(); }
    void fit() {
        auto* r = gameObject().getComponent<eng::SpriteRenderer>();
        if (!r) return;
        eng::Camera& cam = eng::mainCamera();
        float ground = cam.screenToWorldPoint({0, 0, 0}).y - below;
        r->size = {width, std::max(1.0f, transform().position().y - ground)};
    }
};

eng::GameObject& sprite(const std::string& name, const std::string& art, eng::Vec3 pos, int order,
                        eng::Transform* parent = nullptr) {
    eng::GameObject& o = eng::createObject(name, parent);
    o.transform().setLocalPosition(pos);
    o.addComponent<eng::SpriteRenderer>(eng::findSprite(art), order);
    return o;
}

/// A wall: a solid box for bouncing and a trigger of the same size so contacts are reported.
eng::GameObject& wall(const std::string& name, eng::Vec2 size, const std::string& tag = {}) {
    eng::GameObject& o = eng::createObject(name);
    if (!tag.empty()) o.setTag(tag);
    o.addComponent<eng::BoxCollider2D>().setSize(size);
    auto& sense = o.addComponent<eng::BoxCollider2D>();
    sense.setSize(size);
    sense.setTrigger(true);
    return o;
}

// ---- the slingshot --------------------------------------------------------------------------------

/// The first level's aiming hint: a hand, the ripple of its press and the dots of its shot.
void aimHint(TrajectoryScript* preview) {
    eng::GameObject& root = eng::createObject("AimHint");
    auto& hint = root.addComponent<AimHint>();
    if (preview) hint.launch = &preview->transform();
    hint.ring = &sprite("HintRing", "hint_ring", {}, 39, &root.transform());
    hint.hand = &sprite("HintHand", "hint_hand", {}, 40, &root.transform());
    for (int i = 0; i < 12; ++i) {
        eng::GameObject& dot = sprite("HintDot" + eng::formatInt(i), "dot", {}, 15, &root.transform());
        const float size = 2.6f - 1.1f * float(i) / 11.0f;
        dot.transform().setLocalScale({size, size, 1});
        // The preview's dark halo, so the dots read over clouds and sky.
        sprite("Halo", "dot", {}, 14, &dot.transform()).transform().setLocalScale({1.5f, 1.5f, 1});
        dot.transform().child(0)->gameObject().getComponent<eng::SpriteRenderer>()->color = {40, 30, 20, 80};
        hint.dots.push_back(&dot);
    }
    for (auto& c : root.transform().children()) c->gameObject().setActive(false);
}

/// Keeps the background covering the view when a level holds the camera wider than the screen
/// (a resize during a level): scaled about its bottom edge, so its grass stays on the ground,
/// with a ground fill below it.
class CoverView : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> below;
    void update() override {
        const eng::Camera& cam = eng::mainCamera();
        const float k = std::max({1.0f, cam.orthographicSize / 5.0f, cam.halfWidth() / 12.0f});
        transform().setLocalScale({k, k, 1});
        transform().setLocalPosition({0, -5 + 5 * k, transform().localPosition().z});
        if (!below) return;
        below->setActive(cam.orthographicSize > 5.0f);
        // The ground below is the colour of the grass's lower edge in the theme shown.
        const auto* bgr = gameObject().getComponent<eng::SpriteRenderer>();
        auto* fill = below->getComponent<eng::SpriteRenderer>();
        if (below->activeSelf() && bgr && fill && bgr->sprite != coloured_) {
            coloured_ = bgr->sprite;
            for (int theme = 0; theme < 4; ++theme)
                if (coloured_ == eng::findSprite(backgroundSprite(theme))) fill->color = groundColor(theme);
        }
        below->transform().setLocalScale({24 * k, std::max(0.0f, cam.orthographicSize - 5.0f) + 0.1f, 1});
        below->transform().setLocalPosition({0, -5 - 0.5f * (cam.orthographicSize - 5.0f) + 0.05f, 10});
    }

private:
    const eng::Sprite* coloured_ = nullptr;  // the background the fill was last coloured for
};

eng::GameObject& slingshot(eng::GameObject*& standOut) {
    eng::GameObject& root = eng::createObject("SlingShot");
    // The sling graphic first: the manager mirrors it to face the shot.
    eng::GameObject& graphic = eng::createObject("Sling", &root.transform());
    graphic.transform().setLocalPosition({0, 1.45f, 0});
    sprite("ArmBack", "sling_arm_back", {-0.17f, 0, 0}, 8, &graphic.transform());
    sprite("ArmFront", "sling_arm_front", {0.17f, 0, 0}, 12, &graphic.transform());
    // The post hangs from the fork. Its holder sits so that the manager's per-theme Stand
    // positions (around y 0.41) put the top of the post just under the fork.
    eng::GameObject& holder = eng::createObject("StandHolder", &root.transform());
    holder.transform().setLocalPosition({0, 1.45f + 0.14f - 0.41f, 0});
    standOut = &sprite("Stand", postSprite(0), {0, 0.41f, 0}, 7, &holder.transform());
    standOut->addComponent<PostToGround>().fit();
    SlingshotParts parts = buildSlingshot(root);
    aimHint(parts.trajectory);
    return root;
}

}  // namespace

// ---- templates ------------------------------------------------------------------------------------

std::string postSprite(int theme) { return "sling_post_" + eng::formatInt(std::clamp(theme, 0, 3)); }

eng::GameObject& ballIcon() {
    eng::GameObject& o = eng::createObject("BallIcon");
    o.setActive(false);
    o.addComponent<eng::SpriteRenderer>(eng::findSprite("ball_icon"), 50);
    return o;
}

eng::GameObject& extraBall() {
    eng::GameObject& o = eng::createObject("ExtraBall");
    o.setActive(false);
    o.addComponent<eng::SpriteRenderer>(eng::findSprite("extra_ball"), 60);
    return o;
}

std::vector<eng::Template> decalTemplates() {
    return {
        [] () -> eng::GameObject& {
            eng::GameObject& o = eng::createObject("BottleDecal");
            o.setActive(false);
            o.addComponent<eng::SpriteRenderer>(eng::findSprite("decal_crack"), -1);
            return o;
        },
        [] () -> eng::GameObject& {
            eng::GameObject& o = eng::createObject("GrassDecal");
            o.setActive(false);
            o.addComponent<eng::SpriteRenderer>(eng::findSprite("decal_grass"), -1);
            return o;
        },
        [] () -> eng::GameObject& {
            eng::GameObject& o = eng::createObject("PlatformDecal");
            o.setActive(false);
            o.addComponent<eng::SpriteRenderer>(eng::findSprite("decal_dust"), -1);
            return o;
        },
    };
}

// ---- the world ------------------------------------------------------------------------------------

World buildWorld() {
    World out;
    eng::GameObject& bg = sprite("BG", backgroundSprite(0), {0, 0, 10}, -100);
    eng::GameObject& ground = sprite("BelowGround", "plain", {0, -5, 10}, -101);
    ground.getComponent<eng::SpriteRenderer>()->color = groundColor(0);
    ground.setActive(false);
    bg.addComponent<CoverView>().below = &ground;
    // Where each theme's background picture has its sun: glow 0 the day, 1 and 2 the sunset,
    // 3 the dusk (the night has none).
    const eng::Vec3 sun[4] = {{-6.4f, 2.5f, 9}, {3.6f, -1.0f, 9}, {3.6f, -1.0f, 9}, {6.5f, -1.6f, 9}};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject& g = sprite("GlowRays" + eng::formatInt(i), "glow_rays", sun[i], -90);
        if (i == 2) g.transform().setLocalScale({1.4f, 1.4f, 1});
        // The low suns sit behind the hills: their rays are fainter.
        g.getComponent<eng::SpriteRenderer>()->color = {255, 255, 255, std::uint8_t(i == 0 ? 150 : 110)};
        g.addComponent<Spin>().degreesPerSecond = i % 2 ? -5.0f : 6.0f;
        // A window fills only the star of its rays and their round glow (about half the
        // picture; the gaps between the rays are empty and stay as they are). It draws
        // the turn in steps of four pixels at the tips, where the rays have faded out, not
        // every frame: about a degree on a 720-pixel screen, five or six steps a second, a
        // pixel and a half where the rays are bright; a step changes most pixels by a level or
        // two. Each step redraws the sun's corner of the screen, a third of the idle start
        // screen's CPU at three pixels.
        auto* rays = g.getComponent<eng::SpriteRenderer>();
        rays->outline = raysOutline();
        rays->outlineTriangles = raysTriangles();
        rays->holdPixels = 4.0f;
        g.setActive(i == 0);
        out.glow.push_back(&g);
    }
    eng::GameObject& left = wall("LeftColl", {1, 60});
    eng::GameObject& right = wall("RightColl", {1, 60});
    eng::GameObject& bottom = wall("BottomColl", {80, 1}, "bottom");
    bottom.addComponent<CountFallenBottles>();
    eng::GameObject& top = wall("TopColl", {80, 1});
    eng::GameObject& sling = slingshot(out.stand);
    eng::GameObject& ballsTrans = eng::createObject("BallsTrans");
    eng::GameObject& starsTrans = eng::createObject("StarsTrans");
    eng::GameObject& plusOne = sprite("PlusOne", "plus_one", {0, 0.6f, 0}, 70);
    plusOne.setActive(false);

    // The host's objects (made by the loading scene, persistent): made here when it did not run.
    EnsureHostObjects();
    out.bg = &bg;
    out.left = &left;
    out.right = &right;
    out.bottom = &bottom;
    out.top = &top;
    out.sling = &sling;
    out.ballsTrans = &ballsTrans;
    out.starsTrans = &starsTrans;
    out.plusOne = &plusOne;
    return out;
}

}  // namespace game::mainscene
