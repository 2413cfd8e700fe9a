#include "engine/Random.h"

#include <algorithm>

namespace eng {

// Own mapping from the generator's 32-bit output, so that a seed gives the same numbers with
// every standard library.
float Random::range(float a, float b) {
    float lo = std::min(a, b), hi = std::max(a, b);
    double u = double(gen_()) / 4294967295.0;  // [0, 1], both ends reachable
    float v = float(double(lo) + (double(hi) - double(lo)) * u);
    return std::clamp(v, lo, hi);
}

int Random::rangeInt(int a, int b, bool includeTop) {
    long long top = includeTop ? (long long)b : (long long)b - 1;
    if (top < a) return a;
    unsigned long long n = (unsigned long long)(top - a + 1);
    unsigned long long r = ((unsigned long long)gen_() * n) >> 32;
    return int((long long)a + (long long)r);
}

}  // namespace eng
