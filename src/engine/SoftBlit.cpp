#include "engine/SoftBlit.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"

namespace eng::soft {
namespace {

// Pixels are handled as 32-bit words 0xAABBGGRR (the bytes R, G, B, A in memory), two channels
// at a time: red and blue, or green and alpha, each in a 16-bit lane of a word (or a 32-bit lane
// of a 64-bit word for the turn's 16-bit weights), so that no lane can carry into the next.
static_assert(std::endian::native == std::endian::little, "pixel words are 0xAABBGGRR");

constexpr std::uint32_t kLanes = 0x00FF00FFu;
constexpr std::uint64_t kWideLanes = 0x000000FF000000FFull;

/// x / 255 rounded down, for 0 ≤ x ≤ 255 × 255.
inline std::uint32_t div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }
/// The same for each 16-bit lane of x.
inline std::uint32_t div255Lanes(std::uint32_t x) {
    return ((x + 0x00010001u + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

/// Source-over of one pixel without mods, rounded as `r` says; `a` is the source's alpha,
/// 0 < a < 255.
template <PlainBlend r>
[[gnu::always_inline]] inline std::uint32_t overPlain(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    const std::uint32_t k = 255 - a;
    const std::uint32_t srb = s & kLanes, sga = (s >> 8) & kLanes;
    const std::uint32_t drb = d & kLanes, dga = (d >> 8) & kLanes;
    if constexpr (r == PlainBlend::Split) {
        // Each term rounded down in 256ths; the source's alpha counts as 255.
        const std::uint32_t ga = (sga & 0xFFu) | 0x00FF0000u;
        const std::uint32_t rb = (((srb * a) >> 8) & kLanes) + (((drb * k) >> 8) & kLanes);
        const std::uint32_t gaOut = (((ga * a) >> 8) & kLanes) + (((dga * k) >> 8) & kLanes);
        return rb | (gaOut << 8);
    } else {
        // d + ⌊(s − d) a / 256⌋ = ⌊(d (256 − a) + s a) / 256⌋ for the colours; alpha in 256ths.
        const std::uint32_t rb = ((drb * (256 - a) + srb * a) >> 8) & kLanes;
        const std::uint32_t g = ((dga & 0xFFu) * (256 - a) + (sga & 0xFFu) * a) >> 8;
        const std::uint32_t al = a + (((d >> 24) * k) >> 8);
        return rb | (g << 8) | (al << 24);
    }
}

/// The colour and alpha mods of a copy. With mods the source is modulated, premultiplied and
/// blended in 255ths, each step rounded down.
struct Mod {
    std::uint32_t r, g, b, a;
    bool colour, alpha;
    explicit Mod(Color c)
        : r(c.r), g(c.g), b(c.b), a(c.a), colour((c.r & c.g & c.b) != 255), alpha(c.a != 255) {}
    bool plain() const { return !colour && !alpha; }

    /// Source-over of `s` onto `d`; `modded` is !plain().
    template <PlainBlend rounding, bool modded>
    [[gnu::always_inline]] inline std::uint32_t apply(std::uint32_t d, std::uint32_t s) const {
        std::uint32_t sa = s >> 24;
        if constexpr (!modded) {
            if (sa == 0) return d;
            if (sa == 255) return s;
            return overPlain<rounding>(d, s, sa);
        }
        if (alpha) sa = div255(sa * a);
        if (sa == 0) return d;
        std::uint32_t rb = s & kLanes, g = (s >> 8) & 0xFFu;
        if (colour) {
            rb = div255((rb & 0xFFu) * r) | (div255((rb >> 16) * b) << 16);
            g = div255(g * this->g);
        }
        if (sa < 255) rb = div255Lanes(rb * sa), g = div255(g * sa);
        const std::uint32_t k = 255 - sa;
        const std::uint32_t outRb = rb + div255Lanes((d & kLanes) * k);
        const std::uint32_t outGa = (g | (sa << 16)) + div255Lanes(((d >> 8) & kLanes) * k);
        return outRb | (outGa << 8);
    }
};

/// The bilinear sample of four texels at the 16-bit fractions (ex, ey), each step rounded down:
/// a + ⌊(b − a) e / 65536⌋ = ⌊(a (65536 − e) + b e) / 65536⌋, two channels per 64-bit word.
[[gnu::always_inline]] inline std::uint32_t bilinear(std::uint32_t c00, std::uint32_t c01, std::uint32_t c10,
                                                     std::uint32_t c11, std::uint64_t ex, std::uint64_t ey) {
    // Channels 0 and 2 (or 1 and 3) of a pixel, each in a 32-bit lane.
    auto spread = [](std::uint32_t c, int shift) {
        const std::uint64_t x = (c >> shift) & kLanes;
        return (x | (x << 16)) & kWideLanes;
    };
    const std::uint64_t fx = 65536 - ex, fy = 65536 - ey;
    std::uint32_t out = 0;
    for (int shift : {0, 8}) {
        const std::uint64_t t1 = ((spread(c00, shift) * fx + spread(c01, shift) * ex) >> 16) & kWideLanes;
        const std::uint64_t t2 = ((spread(c10, shift) * fx + spread(c11, shift) * ex) >> 16) & kWideLanes;
        const std::uint64_t v = ((t1 * fy + t2 * ey) >> 16) & kWideLanes;
        out |= std::uint32_t((v | (v >> 16)) & kLanes) << shift;
    }
    return out;
}

/// A turn set up for drawing: the 16.16 steps, the centre, and the box of frame pixels.
struct Turn {
    std::int64_t ic = 0, is = 0, icx = 0, icy = 0;
    double ox = 0, oy = 0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

/// Narrows [k0, k1] to the steps k at which lo ≤ f + k·step < hi, give or take one step.
inline void within(std::int64_t f, std::int64_t step, std::int64_t lo, std::int64_t hi, double& k0,
                   double& k1) {
    if (step == 0) {
        if (f < lo || f >= hi) k0 = 1, k1 = 0;
        return;
    }
    double a = double(lo - f) / double(step), b = double(hi - f) / double(step);
    if (step < 0) std::swap(a, b);
    k0 = std::max(k0, std::floor(a) - 1);
    k1 = std::min(k1, std::ceil(b) + 1);
}

template <PlainBlend rounding, bool exact, bool modded, bool flip>
void turnedRows(Pixels dst, ConstPixels src, const Turn& t, const Mod& m) {
    const std::int64_t maxU = std::int64_t(src.w - 1), maxV = std::int64_t(src.h - 1);
    const std::ptrdiff_t stride = src.stride;
    for (int py = t.y0; py < t.y1; ++py) {
        const double dx = t.x0 + 0.5 - t.ox, dy = py + 0.5 - t.oy;
        std::int64_t fu = std::int64_t(double(t.ic) * dx + double(t.is) * dy + double(t.icx - 0x8000));
        std::int64_t fv = std::int64_t(double(-t.is) * dx + double(t.ic) * dy + double(t.icy - 0x8000));
        std::uint32_t* d = dst.px + std::ptrdiff_t(py) * dst.stride;
        // Only the columns where the texels can lie inside the picture are walked (a column
        // wider each side; the test below still decides), starting as if walked from x0.
        double k0 = 0, k1 = double(t.x1 - t.x0 - 1);
        const std::int64_t uLo = exact ? -0x8000 : flip ? 0x10000 : 0;
        const std::int64_t uHi = exact ? (maxU << 16) + 0x8000 : flip ? (maxU + 1) << 16 : maxU << 16;
        const std::int64_t vLo = exact ? -0x8000 : 0, vHi = exact ? (maxV << 16) + 0x8000 : maxV << 16;
        within(fu, t.ic, uLo, uHi, k0, k1);
        within(fv, -t.is, vLo, vHi, k0, k1);
        if (k0 > k1) continue;
        fu += std::int64_t(k0) * t.ic;
        fv -= std::int64_t(k0) * t.is;
        for (int px = t.x0 + int(k0), end = t.x0 + int(k1) + 1; px < end; ++px, fu += t.ic, fv -= t.is) {
            if constexpr (exact) {
                // Nearest texel; every sample lies on one up to rounding.
                std::int64_t iu = (fu + 0x8000) >> 16;
                const std::int64_t iv = (fv + 0x8000) >> 16;
                if constexpr (flip) iu = maxU - iu;
                if (iu < 0 || iv < 0 || iu > maxU || iv > maxV) continue;
                d[px] = m.apply<rounding, modded>(d[px], src.px[iv * stride + iu]);
            } else {
                // Mirrored, the texel pair is taken from the other side with the same weights.
                std::int64_t iu = fu >> 16;
                const std::int64_t iv = fv >> 16;
                if constexpr (flip) iu = maxU - iu;
                if (iu < 0 || iv < 0 || iu >= maxU || iv >= maxV) continue;
                const std::uint32_t* p = src.px + iv * stride + iu;
                std::uint32_t c00 = p[0], c01 = p[1], c10 = p[stride], c11 = p[stride + 1];
                if constexpr (flip) std::swap(c00, c01), std::swap(c10, c11);
                if (((c00 | c01 | c10 | c11) >> 24) == 0) continue;
                const std::uint32_t v =
                    bilinear(c00, c01, c10, c11, std::uint64_t(fu & 0xFFFF), std::uint64_t(fv & 0xFFFF));
                d[px] = m.apply<rounding, modded>(d[px], v);
            }
        }
    }
}

template <PlainBlend rounding, bool exact>
void turnedRows(Pixels dst, ConstPixels src, const Turn& t, const Mod& m, bool flip) {
    if (flip) {
        if (m.plain())
            turnedRows<rounding, exact, false, true>(dst, src, t, m);
        else
            turnedRows<rounding, exact, true, true>(dst, src, t, m);
    } else {
        if (m.plain())
            turnedRows<rounding, exact, false, false>(dst, src, t, m);
        else
            turnedRows<rounding, exact, true, false>(dst, src, t, m);
    }
}

template <PlainBlend rounding>
bool turned(Pixels dst, ConstPixels src, int x, int y, double cx, double cy, double angleDeg, bool flipX,
            Color mod) {
    if (src.w <= 0 || src.h <= 0 || mod.a == 0) return true;
    const double rad = angleDeg * 3.14159265358979323846 / 180.0;
    double c = std::cos(rad), s = std::sin(rad);
    // A whole number of quarter turns (as SDL sees it: the angle over 90 is an integer) is an
    // exact copy; only the mirrored upright one is drawn here.
    const double quarters = angleDeg / 90.0;
    const bool exact = quarters == double(static_cast<long long>(quarters));
    if (exact && quarters != 0) return false;
    if (exact) c = 1, s = 0;
    // The box drawn: the one around the turned centres of the corner texels, widened to whole
    // pixels (a mirrored picture lies one texel over and loses that column at the box's edge).
    const double ox = x + cx, oy = y + cy;
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (const auto& corner : {std::pair{0.5, 0.5}, std::pair{src.w - 0.5, 0.5}, std::pair{0.5, src.h - 0.5},
                               std::pair{src.w - 0.5, src.h - 0.5}}) {
        const double dx = corner.first - cx, dy = corner.second - cy;
        const double px = c * dx - s * dy, py = s * dx + c * dy;
        bx0 = std::min(bx0, px), bx1 = std::max(bx1, px), by0 = std::min(by0, py), by1 = std::max(by1, py);
    }
    Turn t;
    t.x0 = std::max(0, x + int(std::floor(bx0 + cx))), t.y0 = std::max(0, y + int(std::floor(by0 + cy)));
    t.x1 = std::min(dst.w, x + int(std::ceil(bx1 + cx))),
    t.y1 = std::min(dst.h, y + int(std::ceil(by1 + cy)));
    if (t.x0 >= t.x1 || t.y0 >= t.y1) return true;
    // Each frame pixel's centre turned back into the picture gives its texel position (u, v) in
    // 16.16 fixed point: the steps along a row are the turn's cosine and sine cut to 16 bits
    // (toward zero), and each row starts afresh from the exact centre.
    constexpr double kOne = 65536.0;
    t.ic = std::int64_t(c * kOne), t.is = std::int64_t(s * kOne);
    t.icx = std::int64_t(cx * kOne), t.icy = std::int64_t(cy * kOne);
    t.ox = ox, t.oy = oy;
    const Mod m(mod);
    if (exact)
        turnedRows<rounding, true>(dst, src, t, m, flipX);
    else
        turnedRows<rounding, false>(dst, src, t, m, flipX);
    return true;
}

}  // namespace

void blend(Pixels dst, ConstPixels src, int x, int y, Color mod) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + src.w, dst.w), y1 = std::min(y + src.h, dst.h);
    if (x0 >= x1 || y0 >= y1 || mod.a == 0) return;
    const Mod m(mod);
    const int n = x1 - x0;
    for (int py = y0; py < y1; ++py) {
        const std::uint32_t* s = src.px + std::ptrdiff_t(py - y) * src.stride + (x0 - x);
        std::uint32_t* d = dst.px + std::ptrdiff_t(py) * dst.stride + x0;
        if (!m.plain()) {
            for (int i = 0; i < n; ++i) d[i] = m.apply<PlainBlend::Split, true>(d[i], s[i]);
            continue;
        }
        if (src.opaque) {
            std::memcpy(d, s, std::size_t(n) * 4);
            continue;
        }
        // Opaque runs are copied, transparent ones skipped.
        for (int i = 0; i < n;) {
            const std::uint32_t a = s[i] >> 24;
            int j = i + 1;
            if (a == 255) {
                while (j < n && (s[j] >> 24) == 255) ++j;
                std::memcpy(d + i, s + i, std::size_t(j - i) * 4);
            } else if (a == 0) {
                while (j < n && (s[j] >> 24) == 0) ++j;
            } else {
                d[i] = overPlain<PlainBlend::Split>(d[i], s[i], a);
            }
            i = j;
        }
    }
}

bool blendTurned(Pixels dst, ConstPixels src, int x, int y, double cx, double cy, double angleDeg, bool flipX,
                 Color mod, PlainBlend rounding) {
    if (rounding == PlainBlend::Split)
        return turned<PlainBlend::Split>(dst, src, x, y, cx, cy, angleDeg, flipX, mod);
    return turned<PlainBlend::Lerp>(dst, src, x, y, cx, cy, angleDeg, flipX, mod);
}

bool copy(Pixels target, StretchCache& cache, const StretchCache::Key& key, ConstPixels picture,
          const CopyTo& to, Color mod) {
    if (key.sx < 0 || key.sy < 0 || key.sw <= 0 || key.sh <= 0 || key.sx + key.sw > picture.w ||
        key.sy + key.sh > picture.h)
        return false;
    // Far off the frame or absurdly large (SDL makes a surface of that size too): left to SDL.
    constexpr float kFar = 1 << 24;
    constexpr int kMaxSide = 1 << 14;
    if (!(std::fabs(to.x) < kFar && std::fabs(to.y) < kFar && to.w < kFar && to.h < kFar) ||
        !std::isfinite(to.angleDeg))
        return false;
    const int x = int(to.x), y = int(to.y), w = int(to.w), h = int(to.h);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    const bool upright = to.angleDeg == 0 && !to.flipX;
    const double quarters = to.angleDeg / 90.0;
    if (!upright && quarters != 0 && quarters == double(static_cast<long long>(quarters))) return false;
    const ConstPixels part = cache.get(key, picture, w, h);
    if (!part.px) return false;
    if (upright) {
        blend(target, part, x, y, mod);
        return true;
    }
    // SDL turns a whole texture of the drawn size as it is, and anything else after copying it
    // into another byte order, which blends back rounded another way.
    const bool whole = key.sx == 0 && key.sy == 0 && key.sw == picture.w && key.sh == picture.h &&
                       w == key.sw && h == key.sh;
    return blendTurned(target, part, x, y, double(to.w) * 0.5, double(to.h) * 0.5, to.angleDeg, to.flipX, mod,
                       whole ? PlainBlend::Split : PlainBlend::Lerp);
}

// ---------------------------------------------------------------------------------------------

namespace {
struct KeyHash {
    std::size_t operator()(const StretchCache::Key& k) const {
        std::uint64_t h = k.picture * 0x9E3779B97F4A7C15ull ^ k.version;
        for (int v : {k.sx, k.sy, k.sw, k.sh}) h = h * 1000003u ^ std::uint64_t(std::uint32_t(v));
        return std::size_t(h);
    }
};
struct FullKey {
    StretchCache::Key key;
    int w, h;
    bool operator==(const FullKey&) const = default;
};
struct FullKeyHash {
    std::size_t operator()(const FullKey& k) const {
        return KeyHash{}(k.key) * 31u ^ std::size_t(std::uint32_t(k.w) * 65599u + std::uint32_t(k.h));
    }
};
}  // namespace

struct StretchCache::Impl {
    struct Entry {
        std::vector<std::uint32_t> px;
        std::uint64_t usedAt = 0;
        bool opaque = false;
    };
    std::unordered_map<FullKey, Entry, FullKeyHash> entries;
    std::uint64_t frame = 0;
    std::size_t bytes = 0;
};

StretchCache::StretchCache() : impl_(std::make_unique<Impl>()) {}
StretchCache::~StretchCache() = default;

ConstPixels StretchCache::get(const Key& key, ConstPixels picture, int w, int h) {
    if (w <= 0 || h <= 0 || key.sw <= 0 || key.sh <= 0) return {};
    if (key.sw == w && key.sh == h)
        return {picture.px + std::ptrdiff_t(key.sy) * picture.stride + key.sx, w, h, picture.stride};
    Impl& I = *impl_;
    auto [it, fresh] = I.entries.try_emplace(FullKey{key, w, h});
    Impl::Entry& e = it->second;
    e.usedAt = I.frame;
    ConstPixels out{e.px.data(), w, h, w, e.opaque};
    if (fresh) {
        e.px.assign(std::size_t(w) * std::size_t(h), 0u);
        SDL_Surface* from =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.px), picture.w, picture.h,
                                               32, picture.stride * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* to =
            SDL_CreateRGBSurfaceWithFormatFrom(e.px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Rect sr{key.sx, key.sy, key.sw, key.sh}, dr{0, 0, w, h};
        const bool ok = from && to && SDL_SoftStretchLinear(from, &sr, to, &dr) == 0;
        if (!ok) log(std::string("Renderer: cannot stretch a picture: ") + SDL_GetError());
        if (from) SDL_FreeSurface(from);
        if (to) SDL_FreeSurface(to);
        if (!ok) {
            I.entries.erase(it);
            return {};
        }
        I.bytes += e.px.size() * 4;
        e.opaque = std::all_of(e.px.begin(), e.px.end(), [](std::uint32_t v) { return (v >> 24) == 255; });
        out = {e.px.data(), w, h, w, e.opaque};
    }
    return out;
}

void StretchCache::endFrame() {
    Impl& I = *impl_;
    std::erase_if(I.entries, [&](const auto& kv) {
        if (kv.second.usedAt + 1 >= I.frame) return false;
        I.bytes -= kv.second.px.size() * 4;
        return true;
    });
    ++I.frame;
}

void StretchCache::clear() {
    impl_->entries.clear();
    impl_->bytes = 0;
}

std::size_t StretchCache::bytes() const { return impl_->bytes; }

}  // namespace eng::soft
