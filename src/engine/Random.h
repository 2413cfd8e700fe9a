#pragma once
// Seeded random numbers; a headless run with the same seed repeats exactly.

#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
    void seed(std::uint32_t s) { gen_.seed(s); }
    /// Uniform float between a and b, both included, whichever is larger.
    float range(float a, float b);
    /// Uniform integer from a to b; b is included only with `includeTop`. With an empty range
    /// (b below a, or b == a without includeTop) returns a.
    int rangeInt(int a, int b, bool includeTop);
    /// Uniform float in [0, 1].
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937 gen_;
};

}  // namespace eng
