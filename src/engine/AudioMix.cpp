#include "engine/AudioMix.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// A gain held down by more than half a decibel counts as limiting; the tail of a release does not.
constexpr float kAudible = 0.944f;
}  // namespace

MixBus::MixBus(int sampleRate, int channels)
    : rate_(std::max(sampleRate, 1)),
      channels_(std::max(channels, 1)),
      look_(std::max<std::size_t>(1, std::size_t(std::lround(lookAhead * float(rate_))))),
      releaseKeep_(std::exp(-1.0 / (double(release) * double(rate_)))),
      delay_(look_ * std::size_t(channels_), 0.0f),
      held_(look_, 1.0f),
      heldSum_(double(look_)) {}

void MixBus::process(float* s, std::size_t frames) {
    const std::size_t ch = std::size_t(channels_);
    std::uint64_t clipped = 0, limited = 0;
    float peak = peak_.load(std::memory_order_relaxed);
    for (std::size_t f = 0; f < frames; ++f, ++n_) {
        float* frame = s + f * ch;
        // The gain this frame needs, after the master gain.
        float loudest = 0;
        for (std::size_t c = 0; c < ch; ++c) {
            frame[c] *= masterGain;
            loudest = std::max(loudest, std::fabs(frame[c]));
        }
        const float need = loudest > ceiling ? ceiling / loudest : 1.0f;

        // The least need of this frame and the `look_` before it, which include the frame that
        // leaves the delay now (a deque of increasing needs).
        while (!window_.empty() && window_.back().second >= need) window_.pop_back();
        window_.emplace_back(n_, need);
        while (window_.front().first + look_ < n_) window_.pop_front();
        const double hold = window_.front().second;

        // Release toward 1, never above the hold; then the running mean over the window.
        released_ = std::min(hold, 1.0 - (1.0 - released_) * releaseKeep_);
        const std::size_t slot = std::size_t(n_ % look_);
        heldSum_ += released_ - double(held_[slot]);
        held_[slot] = float(released_);
        const float gain = float(std::min(1.0, heldSum_ / double(look_)));
        if (gain < kAudible) ++limited;

        // Delay the signal by the window: store this frame, send out the oldest.
        float* old = delay_.data() + at_ * ch;
        for (std::size_t c = 0; c < ch; ++c) {
            const float in = frame[c];
            float out = old[c] * gain;
            old[c] = in;
            if (std::fabs(out) >= 1.0f) ++clipped;
            out = std::clamp(out, -ceiling, ceiling);  // only rounding can leave the ceiling
            frame[c] = out;
            peak = std::max(peak, std::fabs(out));
        }
        at_ = (at_ + 1) % look_;
    }
    clipped_.fetch_add(clipped, std::memory_order_relaxed);
    limited_.fetch_add(limited, std::memory_order_relaxed);
    frames_.fetch_add(frames, std::memory_order_relaxed);
    peak_.store(peak, std::memory_order_relaxed);
}

}  // namespace eng
