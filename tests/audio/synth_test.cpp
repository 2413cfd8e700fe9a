// The synthesiser: determinism, levels and lengths, envelopes, pitch, filters, looping buffers
// and the finishing steps.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Synth.h"

using namespace eng;
using namespace eng::synth;

namespace {

// Renders short tones into buffers and measures them by level, zero-crossing pitch and finiteness
// instead of comparing them with stored audio. Many tests begin with a steady tone, whose envelope
// stays at full level, and change only the setting under test. Others carry the rendered buffer on
// through filtering, mixing, note playing, finishing and conversion to a 16-bit clip. The tests
// share only these helpers and the constant tables, so none depends on another having run.
bool finite(const Buffer& b) {
    for (float v : b.data())
        if (!std::isfinite(v)) return false;
    return true;
}

// A zero end stands for the whole buffer. The range must not be empty, because its length is the
// divisor.
float rms(const Buffer& b, std::size_t from = 0, std::size_t to = 0) {
    if (to == 0) to = b.frames();
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(b.at(i)) * b.at(i);
    return float(std::sqrt(sum / double(to - from)));
}

// Upward zero crossings per second over frames [from, to).
float pitchOf(const Buffer& b, std::size_t from, std::size_t to) {
    // The window sets the resolution: over 50 ms one crossing is worth 20 Hz, over 200 ms only 5
    // Hz. Tolerances in the callers have to leave room for that.
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (b.at(i - 1) < 0 && b.at(i) >= 0) ++n;
    return float(n) * audioSampleRate / float(to - from);
}

// With no attack, decay or release and a sustain of 1, the level is flat and the buffer is as long
// as the duration asked for. The same pitch at both ends means no sweep.
Tone steady(Wave w, float hz, float seconds) {
    Tone t;
    t.wave = w;
    t.pitch = {hz, hz};
    t.duration = seconds;
    t.env = {0.0f, 0.0f, 1.0f, 0.0f};
    t.gain = 1.0f;
    return t;
}

const Wave kWaves[] = {Wave::Sine,       Wave::Triangle,  Wave::Square,    Wave::Saw,
                       Wave::WhiteNoise, Wave::PinkNoise, Wave::BrownNoise};
const FilterType kFilters[] = {FilterType::None,    FilterType::LowPass1, FilterType::HighPass1,
                               FilterType::LowPass, FilterType::HighPass, FilterType::BandPass};

TEST(Synth, EveryWaveAndFilterIsFiniteBoundedAndAsLongAsAsked) {
    for (Wave w : kWaves)
        for (FilterType f : kFilters) {
            SCOPED_TRACE(testing::Message() << "wave " << int(w) << " filter " << int(f));
            Tone t;
            t.wave = w;
            t.pitch = {220, 880};
            t.duration = 0.3f;
            // The release follows the duration instead of cutting into it: 0.3 s plus 0.12 s gives
            // the 0.42 s checked below.
            t.env = {0.01f, 0.1f, 0.7f, 0.12f};
            t.filter = {f, {300, 3000}, 0.9f};
            t.gain = 0.9f;
            t.vibratoRate = 6;
            t.vibratoDepth = 0.5f;
            Buffer b = render(t);
            EXPECT_EQ(b.frames(), std::size_t(std::lround(0.42 * audioSampleRate)));
            EXPECT_TRUE(finite(b));
            // Oscillators stay within ±gain; a filter may ring on a sharp edge but never runs away.
            EXPECT_LE(b.peak(), f == FilterType::None ? 1.0f : 2.0f);
            // The lower bound catches a wave and filter pair that renders nothing, which the upper
            // bound alone would let through.
            EXPECT_GT(b.peak(), 0.01f);
            EXPECT_EQ(b.at(0), 0.0f) << "the attack starts from silence";
            EXPECT_LT(std::fabs(b.at(b.frames() - 1)), 0.01f) << "the release ends in silence";
        }
}

TEST(Synth, TheSameRecipeGivesTheSameSamplesAndSeedsDiffer) {
    for (Wave w : kWaves) {
        SCOPED_TRACE(int(w));
        Tone t = steady(w, 330, 0.1f);
        t.filter = {FilterType::BandPass, {500, 2000}, 2};
        t.seed = 9;
        // Exact equality, noise included: nothing may carry over from one render to the next.
        EXPECT_EQ(render(t).data(), render(t).data());
        // The seed is only required to matter for the noise waves.
        if (w == Wave::WhiteNoise || w == Wave::PinkNoise || w == Wave::BrownNoise) {
            Tone other = t;
            other.seed = 10;
            EXPECT_NE(render(t).data(), render(other).data());
        }
    }
}

TEST(Synth, OscillatorsCarryNoOffset) {
    // The uneven duties are the hard cases. A pulse that is high for 0.2 of its period and low for
    // the rest averages 0.2 - 0.8 = -0.6 unless it is centred, and centring must still keep the
    // peak within 1.
    for (Wave w : {Wave::Sine, Wave::Triangle, Wave::Square, Wave::Saw})
        for (float duty : {0.5f, 0.2f, 0.9f}) {
            SCOPED_TRACE(testing::Message() << int(w) << " duty " << duty);
            Tone t = steady(w, 200, 0.5f);  // a whole number of periods
            t.duty = duty;
            Buffer b = render(t);
            double mean = 0;
            for (float v : b.data()) mean += v;
            EXPECT_NEAR(mean / double(b.frames()), 0.0, 0.01);
            EXPECT_LE(b.peak(), 1.0f);
        }
}

TEST(Synth, EnvelopeFollowsAttackDecaySustainRelease) {
    Tone t = steady(Wave::Square, 200, 0.5f);
    // Attack ends at 0.05 s, decay at 0.15 s, the sustain of 0.5 holds to 0.5 s and the release
    // ends at 0.7 s. The three windows below sit inside attack, sustain and late release.
    t.env = {0.05f, 0.1f, 0.5f, 0.2f};
    Buffer b = render(t);
    const auto at = [](float s) { return std::size_t(s * audioSampleRate); };
    const float attack = rms(b, 0, at(0.02f));
    const float sustain = rms(b, at(0.25f), at(0.45f));
    // This bound needs a release that drops faster than a straight line, which would still be at
    // 0.125 at 0.65 s and give an RMS near 0.07.
    const float released = rms(b, at(0.65f), at(0.7f));
    EXPECT_LT(attack, 0.3f);
    EXPECT_NEAR(sustain, 0.5f, 0.05f);  // a square's RMS is its amplitude
    EXPECT_LT(released, 0.02f);
}

TEST(Synth, PitchAndSweeps) {
    // The expected pitches are averages over the first and last 50 ms, so they lie a little inside
    // the sweep. From 200 to 800 Hz exponentially, 25 ms in is 200 * 4^0.025, about 207 Hz, hence
    // 210 within a tenth.
    struct Case {
        float from, to;
        Curve curve;
        float startHz, endHz;
    };
    const Case cases[] = {{440, 440, Curve::Exponential, 440, 440},
                          {200, 800, Curve::Exponential, 210, 770},
                          {800, 200, Curve::Linear, 780, 225}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Tone t = steady(Wave::Sine, c.from, 1.0f);
        t.pitch = {c.from, c.to, c.curve};
        Buffer b = render(t);
        const std::size_t w = audioSampleRate / 20;  // first and last 50 ms
        EXPECT_NEAR(pitchOf(b, 0, w), c.startHz, c.startHz * 0.1f);
        EXPECT_NEAR(pitchOf(b, b.frames() - w, b.frames()), c.endHz, c.endHz * 0.1f);
    }
    EXPECT_NEAR(midiToHz(69), 440.0f, 1e-3f);
    EXPECT_NEAR(midiToHz(81), 880.0f, 1e-2f);
}

TEST(Synth, FiltersPassAndStopTheRightBands) {
    struct Case {
        FilterType type;
        float cutoff;
        float hz;
        bool passes;
    };
    // Each filter type gets one frequency it should pass and one far into the band it should stop.
    const Case cases[] = {
        {FilterType::LowPass, 500, 100, true},      {FilterType::LowPass, 500, 6000, false},
        {FilterType::HighPass, 2000, 8000, true},   {FilterType::HighPass, 2000, 150, false},
        {FilterType::BandPass, 1000, 1000, true},   {FilterType::BandPass, 1000, 9000, false},
        {FilterType::LowPass1, 300, 60, true},      {FilterType::LowPass1, 300, 10000, false},
        {FilterType::HighPass1, 3000, 12000, true}, {FilterType::HighPass1, 3000, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " at " << c.hz);
        // The dry tone is kept so the ratio shows the filter's effect alone, whatever the tone's
        // own level.
        Buffer dry = render(steady(Wave::Sine, c.hz, 0.3f));
        Buffer wet = dry;
        // Equal cutoffs at both ends hold the filter still during the measurement.
        applyFilter(wet, {c.type, {c.cutoff, c.cutoff}, 2.0f});
        const std::size_t skip = audioSampleRate / 20;  // past the filter's settling
        const float ratio = rms(wet, skip, wet.frames()) / rms(dry, skip, dry.frames());
        if (c.passes)
            EXPECT_GT(ratio, 0.6f);
        else
            EXPECT_LT(ratio, 0.2f);
    }
}

TEST(Synth, MixingCutsAPlainBufferAndWrapsALoopingOne) {
    Buffer note = render(steady(Wave::Sine, 500, 0.2f));
    Buffer plain(0.5f), loop(0.5f, 1, true);
    plain.mix(note, 0.4f);
    loop.mix(note, 0.4f);
    const std::size_t start = std::size_t(0.05 * audioSampleRate);
    EXPECT_EQ(rms(plain, 0, start), 0.0f);
    EXPECT_GT(rms(loop, 0, start), 0.5f);  // the note's last 0.1 s came round to the start

    // Mono into stereo: equal-power pan.
    Buffer stereo(0.2f, 2);
    // The source peaks at about 1, so a left peak above 1 shows that panning hard to one side
    // boosts it. An equal-power law with unity at the centre reaches about 1.41 there.
    stereo.mix(note, 0.0f, 1.0f, -1.0f);
    float left = 0, right = 0;
    for (std::size_t i = 0; i < stereo.frames(); ++i) {
        left = std::max(left, std::fabs(stereo.at(i, 0)));
        right = std::max(right, std::fabs(stereo.at(i, 1)));
    }
    EXPECT_GT(left, 1.0f);
    EXPECT_LT(right, 1e-6f);
}

TEST(Synth, NotesPlayAtTheirPitchAndTime) {
    Tone inst = steady(Wave::Sine, 440, 0.1f);
    // The first note then ends at about 0.31 s, which leaves 0.35 to 0.45 s silent for the last
    // check.
    inst.env.release = 0.01f;
    Buffer b(1.0f);
    const Note notes[] = {{69, 0.0f, 0.3f}, {81, 0.5f, 0.3f}};
    playNotes(b, inst, notes);
    const auto at = [](float s) { return std::size_t(s * audioSampleRate); };
    EXPECT_NEAR(pitchOf(b, at(0.05f), at(0.25f)), 440.0f, 25.0f);
    EXPECT_NEAR(pitchOf(b, at(0.55f), at(0.75f)), 880.0f, 45.0f);
    EXPECT_LT(rms(b, at(0.35f), at(0.45f)), 1e-6f);
}

TEST(Synth, FinishingSteps) {
    Buffer b = render(steady(Wave::Saw, 110, 0.5f));
    for (float& v : b.data()) v = v * 3.0f + 0.25f;  // loud and offset
    // The offset goes first so that the soft clip bends both halves of the wave alike; clipping an
    // offset wave would bring a new offset.
    removeDc(b);
    double mean = 0;
    for (float v : b.data()) mean += v;
    EXPECT_NEAR(mean / double(b.data().size()), 0.0, 1e-4);
    softClip(b, 2.0f);
    EXPECT_LT(b.peak(), 0.5f + 1e-6f);  // tanh(x)/drive never exceeds 1/drive
    // After the clip the peak is under 0.5, so reaching 0.8 shows that normalising also raises
    // quiet sound.
    normalise(b, 0.8f);
    EXPECT_NEAR(b.peak(), 0.8f, 1e-5f);
    fade(b, 0.01f, 0.01f);
    EXPECT_EQ(b.at(0), 0.0f);
    EXPECT_EQ(b.at(b.frames() - 1), 0.0f);

    // A silent buffer has a peak of zero, so there is no gain that could reach the target and it
    // must stay silent.
    Buffer silent(0.1f);
    normalise(silent, 0.9f);
    EXPECT_EQ(silent.peak(), 0.0f);

    for (bool looping : {false, true}) {
        Buffer room(0.6f, 2, looping);
        // The note starts 50 ms before the end of the room, so half of it is cut in the plain
        // buffer and wraps round in the looping one before the echo and reverb run.
        room.mix(render(steady(Wave::Square, 300, 0.1f)), 0.55f, 0.5f);
        echo(room, 0.12f, 0.6f, 0.5f);
        reverb(room, 0.7f, 0.4f);
        EXPECT_TRUE(finite(room));
        EXPECT_LT(room.peak(), 2.0f);
        EXPECT_GT(room.peak(), 0.1f);
    }
}

TEST(Synth, PcmIsClampedAndNeverNaN) {
    Buffer b(0.0001f);
    // Guards the four writes below, as so short a buffer depends on the sample rate for its size.
    ASSERT_GE(b.data().size(), 4u);
    b.data()[0] = 2.0f;
    b.data()[1] = -2.0f;
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast.
    b.data()[2] = std::nanf("");
    b.data()[3] = 0.5f;
    const auto pcm = toPcm(b);
    EXPECT_EQ(pcm[0], 32767);
    // The range is symmetric: the lowest value is -32767, not -32768.
    EXPECT_EQ(pcm[1], -32767);
    EXPECT_EQ(pcm[2], 0);
    // 0.5 * 32767 is 16383.5, which rounds up; truncation would give 16383.
    EXPECT_EQ(pcm[3], 16384);
    auto clip = makeClip("Made", b);
    EXPECT_TRUE(clip->ready());
    EXPECT_EQ(clip->name(), "Made");
    EXPECT_EQ(clip->frames(), b.frames());
}

}  // namespace
