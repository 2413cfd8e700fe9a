// The game's sounds: the slot table, lengths and levels of every clip, determinism, the
// background synthesis and seamless music loops.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "audio/SoundBank.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace {

// Measures the game's sounds as 16-bit samples and holds them to bounds on length, loudness,
// offset and end level. The first test asks for names, channel counts and lengths without starting
// the bank; the second renders each effect directly; the third starts the background synthesis and
// waits for it before reading any clip's samples. Samples are reduced to a few numbers first, so a
// failure shows a level rather than a wall of samples.
struct Levels {
    float peak = 0;
    double mean = 0;
    float rms = 0;
    float tail = 0;  // largest sample of the last millisecond
};

// Stereo samples are interleaved, so the channel count only matters for sizing the tail. The input
// must hold at least one millisecond, because the tail's start is an unsigned subtraction and the
// averages divide by the size.
Levels levelsOf(const std::vector<std::int16_t>& s, int channels) {
    Levels l;
    double sum = 0, sq = 0;
    for (auto v : s) {
        const float f = float(v) / 32767.0f;
        l.peak = std::max(l.peak, std::fabs(f));
        sum += f;
        sq += double(f) * f;
    }
    l.mean = sum / double(s.size());
    l.rms = float(std::sqrt(sq / double(s.size())));
    // The frame count is cut to a whole number before it is multiplied by the channels, so the
    // tail begins on a frame boundary. At 44100 Hz, 44.1 becomes 44 frames, or 88 stereo samples.
    const std::size_t tail = std::size_t(0.001 * eng::audioSampleRate) * std::size_t(channels);
    for (std::size_t i = s.size() - tail; i < s.size(); ++i)
        l.tail = std::max(l.tail, std::fabs(float(s[i]) / 32767.0f));
    return l;
}

// The position is the slot number, so the order must match the bank's: WinSound at 11 is the win
// jingle whose length is checked by number below.
const char* kSlotNames[soundSlotCount] = {"Pull",
                                          "Release",
                                          "HitBottle",
                                          "HitPlatform",
                                          "HitGrassBottle1",
                                          "HitGrassBottle2",
                                          "HitGrassBottle3",
                                          "HitGrassBall1",
                                          "HitGrassBall2",
                                          "HitGrassBall3",
                                          "HitGrassBall4",
                                          "WinSound",
                                          "StarsSound",
                                          "ClickSound",
                                          "PanelOutSound",
                                          "FailedSound"};

TEST(SoundBank, SlotsAndTracksExistBeforeTheyAreMade) {
    for (int i = 0; i < soundSlotCount; ++i) {
        // Asserted rather than expected, since the lines below dereference the pointer.
        ASSERT_NE(soundSlot(i), nullptr) << i;
        EXPECT_EQ(soundSlot(i)->name(), kSlotNames[i]);
        EXPECT_EQ(soundSlot(i)->channels(), 1);
        EXPECT_GT(soundSlot(i)->length(), 0.05f);
        EXPECT_LT(soundSlot(i)->length(), 1.6f);
    }
    for (int bad : {-1, soundSlotCount, 1000}) EXPECT_EQ(soundSlot(bad), nullptr) << bad;
    ASSERT_GE(musicTrackCount(), 3);
    for (int i = 0; i < musicTrackCount(); ++i) {
        ASSERT_NE(musicTrack(i), nullptr);
        EXPECT_EQ(musicTrack(i)->channels(), 2);
        EXPECT_GE(musicTrack(i)->length(), 16.0f);
        EXPECT_LE(musicTrack(i)->length(), 30.0f);
    }
    EXPECT_EQ(musicTrack(-1), nullptr);
    EXPECT_EQ(musicTrack(musicTrackCount()), nullptr);
    // A number outside the table renders to no samples, matching the null clip it gives above.
    EXPECT_TRUE(renderSlot(soundSlotCount).empty());
    EXPECT_TRUE(renderTrack(-1).empty());
    EXPECT_NEAR(soundSlot(11)->length(), 1.2f, 0.15f);  // the win jingle
}

TEST(SoundBank, EveryEffectIsCleanAndDistinct) {
    std::set<std::vector<std::int16_t>> seen;
    for (int i = 0; i < soundSlotCount; ++i) {
        SCOPED_TRACE(kSlotNames[i]);
        const auto s = renderSlot(i);
        // The length in seconds must agree with the sample count to the nearest sample, so code
        // that times itself by length() stays in step with the sound.
        EXPECT_EQ(s.size(), std::size_t(std::lround(double(soundSlot(i)->length()) * eng::audioSampleRate)));
        const Levels l = levelsOf(s, 1);
        EXPECT_LT(l.peak, 0.99f);
        EXPECT_GT(l.peak, 0.3f);
        EXPECT_LT(std::fabs(l.mean), 0.002);
        EXPECT_GT(l.rms, 0.02f);
        EXPECT_LT(l.tail, 0.01f) << "ends without a click";
        EXPECT_EQ(s, renderSlot(i)) << "made the same way every time";
        // Identical renderings collapse into one set entry, so two slots sharing a sound would
        // leave the set smaller than the slot count.
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), std::size_t(soundSlotCount));
}

TEST(SoundBank, BackgroundSynthesisFillsEveryClipAndLoopsAreSeamless) {
    eng::setLogEcho(false);
    startSoundBank();
    startSoundBank();  // a second start does nothing
    waitForSoundBank();
    ASSERT_TRUE(soundBankReady());
    EXPECT_GT(soundBankMillis(), 0.0);
    // The clip filled in the background must equal a direct render, sample for sample.
    EXPECT_EQ(soundSlot(2)->samples(), renderSlot(2));
    for (int i = 0; i < musicTrackCount(); ++i) {
        SCOPED_TRACE(i);
        const eng::AudioClip& t = *musicTrack(i);
        ASSERT_TRUE(t.ready());
        const auto& s = t.samples();
        const Levels l = levelsOf(s, 2);
        EXPECT_LT(l.peak, 0.7f) << "music sits under the effects";
        EXPECT_GT(l.rms, 0.05f);
        EXPECT_LT(std::fabs(l.mean), 0.002);
        // Seamless: the step from the last frame to the first is no bigger than the steps
        // inside the track, and both ends are as loud as the rest.
        int largestStep = 0;
        // Going back two samples compares the same channel in the previous frame; going back one
        // would compare left with right.
        for (std::size_t k = 2; k < s.size(); ++k)
            largestStep = std::max(largestStep, std::abs(s[k] - s[k - 2]));
        for (int c = 0; c < 2; ++c)
            EXPECT_LE(std::abs(s[std::size_t(c)] - s[s.size() - 2 + std::size_t(c)]), largestStep / 2);
        // Counted in frames and then doubled, so both slices hold whole stereo frames.
        const std::size_t edge = std::size_t(0.2 * eng::audioSampleRate) * 2;
        const Levels head = levelsOf({s.begin(), s.begin() + std::ptrdiff_t(edge)}, 2);
        EXPECT_GT(head.rms, l.rms * 0.3f) << "no fade-in";
        const Levels tail = levelsOf({s.end() - std::ptrdiff_t(edge), s.end()}, 2);
        EXPECT_GT(tail.rms, l.rms * 0.3f) << "no fade-out";
    }
}

}  // namespace
