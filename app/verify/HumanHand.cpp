/*
 * Models an imprecise hand: release disturbs an intended shot, drag chooses where on the screen
 * the finger starts and ends, and handSeed mixes a layout's numbers into a generator seed. release
 * and drag draw from the same generator, so the order of calls is part of what a seed reproduces.
 */
#include "verify/HumanHand.h"

#include <algorithm>
#include <cmath>

namespace verify {

bool OpenArea::contains(eng::Vec2 p) const {
    if (p.x < edge || p.x > width - edge || p.y < edge || p.y >= std::min(topLimit, height - edge)) return false;
    for (const Block& b : blocked)
        if (p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1) return false;
    return true;
}

Aim HumanHand::release(Aim aim) {
    std::normal_distribution<float> angle(0.0f, errors_.angleSigmaDeg), pull(0.0f, errors_.pullSigma);
    Aim out = aim;
    out.angleDeg += angle(rng_);
    // The error scales the pull, so a draw of 0.06 turns 5 into 5.3. The floor of 0.05 keeps an
    // extreme draw from making the pull zero or negative.
    out.pull *= std::max(0.05f, 1.0f + pull(rng_));
    return out;
}

std::pair<eng::Vec2, eng::Vec2> HumanHand::drag(eng::Vec2 pullPx, const OpenArea& area) {
    // The finger moves in a straight line; every point of it the game may see stays open.
    std::uniform_real_distribution<float> ux(area.edge, area.width - area.edge);
    std::uniform_real_distribution<float> uy(area.edge, std::min(area.topLimit, area.height - area.edge));
    auto open = [&](eng::Vec2 a, eng::Vec2 b) {
        // Nine points, both ends included, at the same fractions as the pointer moves shootDrag
        // sends.
        for (int i = 0; i <= kDragSteps; ++i)
            if (!area.contains(a + (b - a) * (float(i) / kDragSteps))) return false;
        return true;
    };
    for (int tries = 0; tries < 400; ++tries) {
        eng::Vec2 press{ux(rng_), uy(rng_)};
        if (open(press, press - pullPx)) return {press, press - pullPx};
    }
    // Reached after 400 failed draws. This fallback looks only at the screen limits, not at the
    // blocked rectangles.
    eng::Vec2 c{area.width * 0.5f, std::min(area.topLimit, area.height) * 0.5f};
    eng::Vec2 press = c + pullPx * 0.5f, rel = c - pullPx * 0.5f;
    float top = std::min(area.topLimit, area.height) - area.edge - 1;
    float dx = 0, dy = 0;
    // One shift is applied to both ends, so the pull itself stays unchanged.
    for (eng::Vec2 q : {press, rel}) {
        if (q.x < area.edge) dx = std::max(dx, area.edge - q.x);
        if (q.x > area.width - area.edge) dx = std::min(dx, area.width - area.edge - q.x);
        if (q.y < area.edge) dy = std::max(dy, area.edge - q.y);
        if (q.y > top) dy = std::min(dy, top - q.y);
    }
    return {press + eng::Vec2{dx, dy}, rel + eng::Vec2{dx, dy}};
}

std::uint64_t handSeed(int level, int aspectIndex, int seed, int hand) {
    // SplitMix64 over the four numbers: nearby layouts get unrelated hands.
    std::uint64_t z = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t v : {std::uint64_t(level), std::uint64_t(aspectIndex), std::uint64_t(seed), std::uint64_t(hand)}) {
        // z carries over from number to number, so swapping two of them changes the seed, and the
        // added constant makes a zero stir the state too.
        z += v * 0xBF58476D1CE4E5B9ull + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
    }
    return z;
}

}  // namespace verify
