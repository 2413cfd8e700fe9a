// The animator: states by name, normalised start times, layer weights, loop and clamp.

#include <cmath>

#include "RenderFixture.h"

using namespace eng;
using namespace rt;

namespace {

// Builds a clip with one track and two straight keys, so normalised time n should read from + n *
// (to - from). Equal ends give a constant pose, which lets the layer tests ignore time.
AnimClip ramp(std::string path, AnimProperty p, float from, float to, float length, bool loop = false) {
    AnimClip c;
    c.length = length;
    c.loop = loop;
    c.tracks.push_back({std::move(path), p, {{0, from}, {length, to}}});
    return c;
}

// Builds sling > arm > band with the animator on the sling. Track paths start below the animator's
// own object, hence "arm/band" and not "sling/arm/band".
struct AnimatorTest : RenderTest {
    GameObject* rig = nullptr;
    Transform* band = nullptr;
    Animator* anim = nullptr;
    void SetUp() override {
        RenderTest::SetUp();
        rig = &createObject("sling");
        GameObject& arm = createObject("arm", &rig->transform());
        GameObject& b = createObject("band", &arm.transform());
        b.transform().setLocalPosition({1, 0, 0});  // the base pose of x
        band = &b.transform();
        anim = &rig->addComponent<Animator>();
    }
    float x() const { return band->localPosition().x; }
};

}  // namespace

TEST_F(AnimatorTest, PlaysFromANormalisedTimeAndAdvancesWithGameTime) {
    anim->addState("Release", ramp("arm/band", AnimProperty::PositionX, 0, 10, 2));
    // Start times are fractions of the clip: 0.5 of 2 s is 1 s in, where the ramp from 0 to 10
    // stands at 5.
    anim->play("Release", 0, 0.5f);
    EXPECT_EQ(anim->currentState(0), "Release");
    engine->tick(kDt);  // the starting frame shows exactly the requested time
    EXPECT_FLOAT_EQ(x(), 5);
    EXPECT_FLOAT_EQ(anim->normalizedTime(0), 0.5f);
    // Only from this second tick does time move the pose: 10 units over 2 s is 5 units per second.
    engine->tick(kDt);
    EXPECT_NEAR(x(), 5 + 5 * kDt, 1e-4);
    Time::setTimeScale(0);  // paused: the pose stands still
    engine->tick(kDt);
    EXPECT_NEAR(x(), 5 + 5 * kDt, 1e-4);
    Time::setTimeScale(1);
    for (int i = 0; i < 120; ++i) engine->tick(kDt);
    EXPECT_FLOAT_EQ(x(), 10) << "a clamped clip holds its last pose";
    // The clock of a clamped clip runs on past 1 although its pose stays on the last key.
    EXPECT_GT(anim->normalizedTime(0), 1.0f);
}

TEST_F(AnimatorTest, StartTimesFromTheReleaseRule) {
    // The release snap starts at max(0, 1 - stretch - 0.2); table of stretches.
    anim->addState("SlingShotRelease", ramp("arm/band", AnimProperty::PositionX, 0, 1, 1));
    struct Case { float stretch, expected; };
    // The clip is 1 s long and rises from 0 to 1, so x equals the start time: stretch 0.3 gives 1
    // - 0.3 - 0.2 = 0.5, and stretch 1 gives -0.2, raised to 0.
    for (Case c : {Case{1.0f, 0.0f}, Case{0.8f, 0.0f}, Case{0.3f, 0.5f}, Case{0.0f, 0.8f}}) {
        // From the second case on, this plays the state that is already current, which must jump
        // to the new time rather than carry on.
        anim->play("SlingShotRelease", 0, std::max(0.0f, 1 - c.stretch - 0.2f));
        engine->tick(kDt);
        EXPECT_NEAR(x(), c.expected, 1e-5) << c.stretch;
    }
}

TEST_F(AnimatorTest, LayerWeightsBlendOverTheLayersBelow) {
    anim->addState("Rest", ramp("arm/band", AnimProperty::PositionX, 2, 2, 1));
    anim->addState("Stretch", ramp("arm/band", AnimProperty::PositionX, 6, 6, 1));
    anim->play("Rest", 0, 0);
    anim->play("Stretch", 1, 0);
    EXPECT_FLOAT_EQ(anim->layerWeight(0), 1);
    EXPECT_FLOAT_EQ(anim->layerWeight(1), 0) << "a new layer starts at weight 0";
    struct Case { float weight, x; };
    // The blend is 2 + (6 - 2) * weight, so 0.25 gives 3. Weights outside 0 to 1 act as the nearer
    // end in the blend, but are stored unclamped.
    for (Case c : {Case{0, 2}, Case{0.25f, 3}, Case{1, 6}, Case{1.7f, 6}, Case{-1, 2}}) {
        anim->setLayerWeight(1, c.weight);
        engine->tick(kDt);
        EXPECT_FLOAT_EQ(x(), c.x) << "weight " << c.weight;
        EXPECT_FLOAT_EQ(anim->layerWeight(1), c.weight) << "the weight reads back as set";
    }
}

TEST_F(AnimatorTest, BaseLayerShowsWhateverItsWeightAndUpperLayersBlendOverBase) {
    anim->addState("Release", ramp("arm/band", AnimProperty::PositionX, 4, 4, 1));
    anim->addState("Stretch", ramp("arm/band", AnimProperty::PositionX, 8, 8, 1));
    // Only an upper layer: it blends over the base pose (x = 1 before any animation).
    anim->play("Stretch", 1, 0);
    anim->setLayerWeight(1, 0.5f);
    engine->tick(kDt);
    // Halfway from the base pose to the layer: 1 + (8 - 1) * 0.5. The next check needs that base
    // to be remembered, not taken from the last blended value.
    EXPECT_FLOAT_EQ(x(), 4.5f);
    anim->setLayerWeight(1, 0);
    engine->tick(kDt);
    EXPECT_FLOAT_EQ(x(), 1) << "back to the base pose";
    // The release path: play on layer 0, then both weights to 0; the snap still shows.
    anim->play("Release", 0, 0);
    anim->setLayerWeight(1, 0);
    anim->setLayerWeight(0, 0);
    engine->tick(kDt);
    EXPECT_FLOAT_EQ(x(), 4);
    EXPECT_FLOAT_EQ(anim->layerWeight(0), 0);
}

TEST_F(AnimatorTest, PropertiesAreIndependentAndUnanimatedOnesAreLeftAlone) {
    AnimClip c;
    c.length = 1;
    // At 0.25 the rotation is 90 * 0.25 = 22.5, while the scale is halfway between its keys at 0
    // and 0.5, so 2.
    c.tracks.push_back({"arm", AnimProperty::RotationZ, {{0, 0}, {1, 90}}});
    c.tracks.push_back({"arm/band", AnimProperty::ScaleX, {{0, 1}, {0.5f, 3}, {1, 1}}});
    anim->addState("Wave", c);
    band->setLocalPosition({7, 7, 0});  // no track drives position
    anim->play("Wave", 0, 0.25f);
    engine->tick(kDt);
    Transform& arm = *band->parent();
    EXPECT_FLOAT_EQ(arm.localEulerAngles().z, 22.5f);
    EXPECT_FLOAT_EQ(band->localScale().x, 2);
    EXPECT_FLOAT_EQ(band->localScale().y, 1);
    EXPECT_EQ(band->localPosition(), Vec3(7, 7, 0));
}

TEST_F(AnimatorTest, LoopingClipWraps) {
    anim->addState("Spin", ramp("arm", AnimProperty::RotationZ, 0, 360, 1, true));
    anim->play("Spin", 0, 0.75f);
    // This tick shows 0.75 without using up time, so the 30 that follow add exactly half a turn.
    engine->tick(kDt);
    for (int i = 0; i < 30; ++i) engine->tick(1.0f / 60);  // +0.5 s → 1.25 → wraps to 0.25
    EXPECT_NEAR(band->parent()->localEulerAngles().z, 90, 0.01);
    // Only the pose wraps; the reported time keeps counting the loops.
    EXPECT_NEAR(anim->normalizedTime(0), 1.25f, 1e-4);
}

TEST_F(AnimatorTest, BadNamesAndMissingTargetsAreLoggedOrIgnored) {
    std::size_t cursor = logCount();
    anim->play("Nope", 0, 0);
    EXPECT_EQ(anim->currentState(0), "");
    EXPECT_EQ(anim->currentState(5), "");
    EXPECT_FLOAT_EQ(anim->layerWeight(5), 0);
    auto lines = logSince(cursor);
    // The one line comes from the failed play; asking about layer 5, which was never played, logs
    // nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Nope"), std::string::npos);
    // A track on a path that does not exist, and a target destroyed mid-play: no harm.
    anim->addState("Ghost", ramp("arm/none", AnimProperty::PositionX, 0, 1, 1));
    anim->addState("Release", ramp("arm/band", AnimProperty::PositionX, 0, 1, 1));
    anim->play("Ghost", 0, 0);
    engine->tick(kDt);
    anim->play("Release", 0, 0);
    // After this, band must not be read, so the checks below ask only the animator.
    destroy(band->gameObject());
    engine->tick(kDt);
    engine->tick(kDt);
    EXPECT_EQ(anim->currentState(0), "Release");
}

TEST_F(AnimatorTest, DisabledAnimatorDoesNotPose) {
    anim->addState("Release", ramp("arm/band", AnimProperty::PositionX, 0, 10, 1));
    anim->play("Release", 0, 0.5f);
    anim->setEnabled(false);
    engine->tick(kDt);
    EXPECT_FLOAT_EQ(x(), 1);
    anim->setEnabled(true);
    engine->tick(kDt);
    // Exactly 5 means the start request survived being disabled and no clip time passed meanwhile.
    EXPECT_FLOAT_EQ(x(), 5);
}
