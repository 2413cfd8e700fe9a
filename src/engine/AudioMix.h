#pragma once
// The mix bus: what every sound of the game passes through on its way to the device.
//
// The device mixes its channels in 32-bit float, so a sum louder than full scale is not clipped
// there: it reaches this bus whole. The bus scales the sum by the master gain, which leaves
// headroom for several sounds at once, and a look-ahead limiter then holds whatever is still too
// loud (the win jingle over landing bottles over the music) below the ceiling, without clicks:
//
//   - each frame's required gain is ceiling / its peak (1 when it is below the ceiling);
//   - the signal is delayed by the look-ahead, so the gain can come down before a peak leaves;
//   - the gain held is the least required gain of the frames in the delay, released back toward
//     1 over `release` seconds, then smoothed by a running mean as long as the delay.
// Every gain in that mean is at most the one the leaving frame needs, so no frame leaves above
// the ceiling.
// The bus runs on the audio thread; its counters may be read from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace eng {

class MixBus {
public:
    /// The gain of the whole mix (−6 dB): one loud effect over the music stays clear of the
    /// limiter; only pile-ups reach it.
    static constexpr float masterGain = 0.5f;
    /// The loudest a sample may leave the bus: −1.1 dBFS, a little under the −1 dBFS that
    /// converters and lossy codecs are given as headroom.
    static constexpr float ceiling = 0.88f;
    /// How far the limiter looks ahead, seconds (also the delay it adds).
    static constexpr float lookAhead = 0.003f;
    /// How fast a held-down gain comes back, seconds (to about 37 % of the way).
    static constexpr float release = 0.08f;

    MixBus(int sampleRate, int channels);

    /// Scales and limits `frames` interleaved frames in place.
    void process(float* samples, std::size_t frames);

    /// Samples that left the bus at full scale or beyond (none, unless the bus is broken).
    std::uint64_t clippedSamples() const { return clipped_.load(std::memory_order_relaxed); }
    /// Frames the limiter held more than half a decibel below the master gain.
    std::uint64_t limitedFrames() const { return limited_.load(std::memory_order_relaxed); }
    /// Frames that passed.
    std::uint64_t frames() const { return frames_.load(std::memory_order_relaxed); }
    /// The loudest sample that left the bus, 0..1.
    float peak() const { return peak_.load(std::memory_order_relaxed); }
    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }

private:
    int rate_, channels_;
    std::size_t look_;               // look-ahead in frames (≥ 1)
    double releaseKeep_;             // share of the gain's distance below 1 kept per frame
    std::vector<float> delay_;       // the last `look_` frames, a ring
    std::size_t at_ = 0;             // the ring's oldest frame
    std::deque<std::pair<std::uint64_t, float>> window_;  // increasing required gains
    std::vector<float> held_;        // the last `look_` held gains, a ring (for the mean)
    double heldSum_;
    double released_ = 1;            // the held gain after its release
    std::uint64_t n_ = 0;            // frames seen
    std::atomic<std::uint64_t> clipped_{0}, limited_{0}, frames_{0};
    std::atomic<float> peak_{0};
};

}  // namespace eng
