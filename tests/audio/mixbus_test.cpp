// The mix bus: the master gain, and a limiter that holds pile-ups below −1 dBFS without touching
// what is quiet enough.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/AudioMix.h"

using eng::MixBus;

namespace {

constexpr int kRate = 44100;

/// `seconds` of a stereo sine of amplitude `amp` (a sum of sounds may be far above 1).
std::vector<float> sine(float amp, float seconds, float hz = 220) {
    std::vector<float> s(std::size_t(seconds * kRate) * 2);
    for (std::size_t f = 0; f < s.size() / 2; ++f) {
        float v = amp * std::sin(2 * std::numbers::pi_v<float> * hz * float(f) / kRate);
        s[2 * f] = v;
        s[2 * f + 1] = -v;
    }
    return s;
}

float peakOf(const std::vector<float>& s, std::size_t from = 0) {
    float p = 0;
    for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

/// Runs `s` through a fresh bus in device-sized buffers.
MixBus& run(MixBus& bus, std::vector<float>& s, std::size_t buffer = 1024) {
    for (std::size_t f = 0; f < s.size() / 2; f += buffer)
        bus.process(s.data() + 2 * f, std::min(buffer, s.size() / 2 - f));
    return bus;
}

}  // namespace

TEST(MixBus, QuietMixesOnlyTakeTheMasterGainAndLeaveLate) {
    std::vector<float> s = sine(0.5f, 0.2f), in = s;
    MixBus bus(kRate, 2);
    run(bus, s);
    const std::size_t delay = std::size_t(std::lround(MixBus::lookAhead * kRate));
    for (std::size_t f = delay; f < s.size() / 2; f += 97)
        ASSERT_NEAR(s[2 * f], in[2 * (f - delay)] * MixBus::masterGain, 1e-6f) << "frame " << f;
    EXPECT_EQ(bus.limitedFrames(), 0u);
    EXPECT_NEAR(bus.peak(), 0.5f * MixBus::masterGain, 1e-3f);
}

TEST(MixBus, LoudSumsNeverLeaveAboveTheCeiling) {
    struct Row {
        const char* what;
        std::vector<float> in;
    };
    std::vector<float> click(kRate / 10 * 2, 0.0f);
    click[2 * 3000] = 9.0f;  // one sample, far beyond full scale, between silences
    std::vector<float> steps = sine(0.2f, 0.3f);
    for (std::size_t i = steps.size() / 3; i < steps.size(); ++i) steps[i] *= 25;  // a sudden pile-up
    Row rows[] = {
        {"eight sounds at full scale", sine(8.0f, 0.3f)},
        {"a sum a little over the ceiling", sine(MixBus::ceiling / MixBus::masterGain * 1.1f, 0.3f)},
        {"a lone spike", click},
        {"quiet, then a pile-up", steps},
        {"a low rumble", sine(4.0f, 0.3f, 40)},
    };
    for (Row& r : rows) {
        for (std::size_t buffer : {1024u, 1u, 333u}) {
            std::vector<float> s = r.in;
            MixBus bus(kRate, 2);
            run(bus, s, buffer);
            EXPECT_LE(peakOf(s), MixBus::ceiling) << r.what << ", buffers of " << buffer;
            EXPECT_EQ(bus.clippedSamples(), 0u) << r.what;
            EXPECT_GT(bus.limitedFrames(), 0u) << r.what;
        }
    }
}

TEST(MixBus, AHeldDownGainComesBackAfterThePileUp) {
    std::vector<float> s = sine(5.0f, 0.2f);
    std::vector<float> after = sine(0.5f, 0.5f);
    s.insert(s.end(), after.begin(), after.end());
    MixBus bus(kRate, 2);
    run(bus, s);
    // Loud, the sine is held near the ceiling; half a second later it is back at the master gain.
    EXPECT_GT(peakOf(std::vector<float>(s.begin() + kRate / 10 * 2, s.begin() + kRate / 5 * 2)),
              MixBus::ceiling * 0.95f);
    EXPECT_NEAR(peakOf(s, s.size() - kRate / 10 * 2), 0.5f * MixBus::masterGain, 0.005f);
}
