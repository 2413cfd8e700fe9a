#include "engine/SoftBlit.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"

namespace eng::soft {
namespace {

/// x / 255 rounded down, for 0 ≤ x ≤ 255 × 255.
inline unsigned div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

/// Source-over of one pixel (bytes R, G, B, A) without mods, rounded as `r` says.
template <PlainBlend r>
inline void overPlain(std::uint8_t* d, const std::uint8_t* s) {
    const unsigned a = s[3];
    if (a == 0) return;
    if (a == 255) {
        std::memcpy(d, s, 4);
        return;
    }
    const unsigned k = 255 - a;
    if constexpr (r == PlainBlend::Split) {
        d[0] = std::uint8_t(((s[0] * a) >> 8) + ((d[0] * k) >> 8));
        d[1] = std::uint8_t(((s[1] * a) >> 8) + ((d[1] * k) >> 8));
        d[2] = std::uint8_t(((s[2] * a) >> 8) + ((d[2] * k) >> 8));
        d[3] = std::uint8_t(((255 * a) >> 8) + ((d[3] * k) >> 8));
    } else {
        for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(int(d[c]) + (((int(s[c]) - int(d[c])) * int(a)) >> 8));
        d[3] = std::uint8_t(a + ((d[3] * k) >> 8));
    }
}

/// Source-over with colour and alpha mods: the source modulated, premultiplied and blended in
/// 255ths, each step rounded down.
struct Mod {
    unsigned r, g, b, a;
    bool colour, alpha;
    explicit Mod(Color c)
        : r(c.r), g(c.g), b(c.b), a(c.a), colour((c.r & c.g & c.b) != 255), alpha(c.a != 255) {}
    bool plain() const { return !colour && !alpha; }
    template <PlainBlend rounding>
    inline void apply(const std::uint8_t* s, std::uint8_t* d) const {
        if (plain()) return overPlain<rounding>(d, s);
        unsigned sr = s[0], sg = s[1], sb = s[2], sa = s[3];
        if (colour) sr = div255(sr * r), sg = div255(sg * g), sb = div255(sb * b);
        if (alpha) sa = div255(sa * a);
        if (sa == 0) return;
        if (sa < 255) sr = div255(sr * sa), sg = div255(sg * sa), sb = div255(sb * sa);
        const unsigned k = 255 - sa;
        d[0] = std::uint8_t(sr + div255(k * d[0]));
        d[1] = std::uint8_t(sg + div255(k * d[1]));
        d[2] = std::uint8_t(sb + div255(k * d[2]));
        d[3] = std::uint8_t(sa + div255(k * d[3]));
    }
};

inline const std::uint8_t* bytes(const std::uint32_t* p) { return reinterpret_cast<const std::uint8_t*>(p); }
inline std::uint8_t* bytes(std::uint32_t* p) { return reinterpret_cast<std::uint8_t*>(p); }

}  // namespace

void blend(Pixels dst, ConstPixels src, int x, int y, Color mod) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + src.w, dst.w), y1 = std::min(y + src.h, dst.h);
    if (x0 >= x1 || y0 >= y1 || mod.a == 0) return;
    const Mod m(mod);
    for (int py = y0; py < y1; ++py) {
        const std::uint32_t* s = src.px + std::ptrdiff_t(py - y) * src.stride + (x0 - x);
        std::uint32_t* d = dst.px + std::ptrdiff_t(py) * dst.stride;
        if (m.plain()) {
            for (int px = x0; px < x1; ++px, ++s) overPlain<PlainBlend::Split>(bytes(d + px), bytes(s));
        } else {
            for (int px = x0; px < x1; ++px, ++s) m.apply<PlainBlend::Split>(bytes(s), bytes(d + px));
        }
    }
}

namespace {
template <PlainBlend rounding>
bool turned(Pixels dst, ConstPixels src, int x, int y, double cx, double cy, double angleDeg, bool flipX, Color mod) {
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
    const int x0 = std::max(0, x + int(std::floor(bx0 + cx))), y0 = std::max(0, y + int(std::floor(by0 + cy)));
    const int x1 = std::min(dst.w, x + int(std::ceil(bx1 + cx))), y1 = std::min(dst.h, y + int(std::ceil(by1 + cy)));
    if (x0 >= x1 || y0 >= y1) return true;

    const Mod m(mod);
    // Each frame pixel's centre turned back into the picture gives its texel position (u, v) in
    // 16.16 fixed point: the steps along a row are the turn's cosine and sine cut to 16 bits
    // (toward zero), and each row starts afresh from the exact centre.
    constexpr double kOne = 65536.0;
    const std::int64_t ic = std::int64_t(c * kOne), is = std::int64_t(s * kOne);
    const std::int64_t icx = std::int64_t(cx * kOne), icy = std::int64_t(cy * kOne);
    const std::int64_t maxU = std::int64_t(src.w - 1), maxV = std::int64_t(src.h - 1);
    const std::ptrdiff_t stride = src.stride;
    for (int py = y0; py < y1; ++py) {
        const double dx = x0 + 0.5 - ox, dy = py + 0.5 - oy;
        std::int64_t fu = std::int64_t(double(ic) * dx + double(is) * dy + double(icx - 0x8000));
        std::int64_t fv = std::int64_t(double(-is) * dx + double(ic) * dy + double(icy - 0x8000));
        std::uint32_t* d = dst.px + std::ptrdiff_t(py) * dst.stride;
        for (int px = x0; px < x1; ++px, fu += ic, fv -= is) {
            std::int64_t iu = fu >> 16;
            const std::int64_t iv = fv >> 16;
            if (exact) {
                // Nearest texel; every sample lies on one up to rounding.
                iu = (fu + 0x8000) >> 16;
                const std::int64_t jv = (fv + 0x8000) >> 16;
                if (flipX) iu = maxU - iu;
                if (iu < 0 || jv < 0 || iu > maxU || jv > maxV) continue;
                m.apply<rounding>(bytes(src.px + jv * stride + iu), bytes(d + px));
                continue;
            }
            // Mirrored, the texel pair is taken from the other side with the same weights.
            if (flipX) iu = maxU - iu;
            if (iu < 0 || iv < 0 || iu >= maxU || iv >= maxV) continue;
            const int ex = int(fu & 0xFFFF), ey = int(fv & 0xFFFF);
            const std::uint8_t* t00 = bytes(src.px + iv * stride + iu);
            const std::uint8_t* t01 = t00 + 4;
            const std::uint8_t* t10 = bytes(src.px + (iv + 1) * stride + iu);
            const std::uint8_t* t11 = t10 + 4;
            if (flipX) std::swap(t00, t01), std::swap(t10, t11);
            if ((t00[3] | t01[3] | t10[3] | t11[3]) == 0) continue;
            std::uint8_t out[4];
            for (int k = 0; k < 4; ++k) {
                const int a = (((int(t01[k]) - int(t00[k])) * ex) >> 16) + t00[k];
                const int b = (((int(t11[k]) - int(t10[k])) * ex) >> 16) + t10[k];
                out[k] = std::uint8_t((((b - a) * ey) >> 16) + a);
            }
            m.apply<rounding>(out, bytes(d + px));
        }
    }
    return true;
}

}  // namespace

bool blendTurned(Pixels dst, ConstPixels src, int x, int y, double cx, double cy, double angleDeg, bool flipX,
                 Color mod, PlainBlend rounding) {
    if (rounding == PlainBlend::Split) return turned<PlainBlend::Split>(dst, src, x, y, cx, cy, angleDeg, flipX, mod);
    return turned<PlainBlend::Lerp>(dst, src, x, y, cx, cy, angleDeg, flipX, mod);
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
    if (fresh) {
        e.px.assign(std::size_t(w) * std::size_t(h), 0u);
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.px), picture.w,
                                                               picture.h, 32, picture.stride * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(e.px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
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
    }
    return {e.px.data(), w, h, w};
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
