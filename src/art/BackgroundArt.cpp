// Backgrounds: four themes (day, sunset, dusk, night) with sky, sun or moon, clouds, three
// layers of hills and a grass strip; the grass strip again on its own; glow rays and clouds.
// Backgrounds are drawn at 40 pixels per unit: they are soft, and large.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "art/ArtInternal.h"

namespace game::art {

namespace {

constexpr float kBgW = 2400, kBgH = 1000;  // design units: hundredths of a world unit
constexpr float kGrassTop = 905;           // where the grass strip starts in a background

struct Theme {
    Color skyTop, skyMid, skyLow;
    Color far, mid, near;
    Color grassLight, grassDark;
    Color cloud, cloudShade;
    float cloudAlpha;
};

constexpr Theme kThemes[4] = {
    {rgb(0x3A9FEA), rgb(0x79C6F5), rgb(0xD2F0FF), rgb(0xA9DB93), rgb(0x7CC764), rgb(0x55B04A),
     rgb(0x72CC3E), rgb(0x3D8E2F), rgb(0xFFFFFF), rgb(0xCFE3F2), 1.0f},
    {rgb(0xE2667A), rgb(0xFFA36B), rgb(0xFFE2A0), rgb(0xE39A82), rgb(0xB5766F), rgb(0x7D8547),
     rgb(0x8DB03F), rgb(0x4F6E2A), rgb(0xFFE0CF), rgb(0xEE9A8E), 0.95f},
    {rgb(0x35296A), rgb(0x8A4C9E), rgb(0xF3939E), rgb(0x86609F), rgb(0x5E4A87), rgb(0x3D6659),
     rgb(0x5AA162), rgb(0x2C5A3C), rgb(0xDCB8E6), rgb(0x9273B4), 0.9f},
    {rgb(0x081231), rgb(0x18285A), rgb(0x35548E), rgb(0x2B3F71), rgb(0x1F3262), rgb(0x1A3D4A),
     rgb(0x347560), rgb(0x18402F), rgb(0x51658F), rgb(0x2C3A63), 0.85f},
};

// Height of a hill line at x: a few soft waves.
float hillY(float x, float base, float amp, float phase, std::uint32_t seed) {
    float n = eng::fractalNoise(x / 420.0f + phase, 0.5f, seed, 2) - 0.5f;
    return base - amp * (0.55f * std::sin(x / 380.0f + phase * 3) + 0.45f * std::sin(x / 170.0f + phase * 7)) -
           amp * 1.2f * n;
}

Path hillPath(float base, float amp, float phase, std::uint32_t seed, float bottom) {
    Path p;
    p.moveTo({-10, bottom});
    for (float x = -10; x <= kBgW + 10; x += 8) p.lineTo({x, hillY(x, base, amp, phase, seed)});
    p.lineTo({kBgW + 10, bottom});
    return p.close();
}

void hillLayer(Painter& p, float base, float amp, float phase, std::uint32_t seed, Color c, float rim) {
    Path h = hillPath(base, amp, phase, seed, kBgH + 10);
    p.fill(h, vgrad(base - amp * 1.6f, base + 260, eng::shade(c, 0.12f), eng::shade(c, -0.18f)));
    // A light rim along the top of the hills.
    Path ridge;
    for (float x = -10; x <= kBgW + 10; x += 8) {
        Vec2 q{x, hillY(x, base, amp, phase, seed) + 3};
        if (x == -10) ridge.moveTo(q); else ridge.lineTo(q);
    }
    p.stroke(ridge, 5, rgb(0xFFFFFF, rim));
}

void tree(Painter& p, Vec2 foot, float size, Color c) {
    p.fill(Path::rect(foot.x - size * 0.09f, foot.y - size * 0.7f, size * 0.18f, size * 0.75f), eng::shade(c, -0.45f));
    Vec2 k{foot.x, foot.y - size * 0.95f};
    p.circle(k, size * 0.5f, vgrad(k.y - size * 0.5f, k.y + size * 0.5f, eng::shade(c, 0.15f), eng::shade(c, -0.15f)));
    p.circle({k.x - size * 0.15f, k.y - size * 0.18f}, size * 0.2f, eng::withAlpha(eng::shade(c, 0.35f), 0.6f));
}

// A cloud of overlapping puffs, with its bottom shaded; `c` its centre, `w` its width.
void drawCloud(Painter& p, Vec2 c, float w, Color body, Color shadeC, float alpha, std::uint32_t seed) {
    Rng r(seed);
    Path cloud;
    float h = w * 0.28f;
    cloud.addRoundRect(c.x - w * 0.5f, c.y - h * 0.15f, w, h * 0.75f, h * 0.37f);
    int puffs = 4;
    for (int i = 0; i < puffs; ++i) {
        float t = (float(i) + 0.5f) / float(puffs);
        float rad = w * (0.13f + 0.08f * std::sin(t * 3.14159f)) * r.range(0.9f, 1.15f);
        cloud.addCircle({c.x - w * 0.5f + w * t, c.y - h * 0.05f - rad * 0.35f}, rad);
    }
    Vec2 lo, hi;
    cloud.bounds(lo, hi);
    p.fill(cloud.transformed(eng::Affine::trs({0, h * 0.12f}, 0, {1, 1})), eng::withAlpha(shadeC, 0.45f * alpha));
    p.fill(cloud, Paint::linear({0, lo.y}, {0, hi.y}, {{0, eng::withAlpha(body, alpha)}, {0.55f, eng::withAlpha(body, alpha)},
                                                         {1, eng::withAlpha(eng::mix(body, shadeC, 0.7f), alpha)}}));
}

// The grass strip whose blade tips start at `top` (design units); the same strokes in a
// background and in the strip sprite.
void drawGrass(Painter& p, float top, const Theme& t) {
    Rng r(77);
    std::vector<Vec2> edge;
    edge.push_back({-10, top + 100});
    for (float x = -10; x <= kBgW + 10; x += 14) {
        edge.push_back({x, top + 16 + r.range(-2, 2)});
        edge.push_back({x + 7 + r.range(-2, 2), top + r.range(0, 8)});
    }
    edge.push_back({kBgW + 10, top + 16});
    edge.push_back({kBgW + 10, top + 100});
    Path g = Path::polygon(edge);
    p.fill(g, vgrad(top, top + 100, t.grassLight, t.grassDark));
    p.pushClip(g);
    // Lighter tufts and darker specks give it texture.
    for (int i = 0; i < 110; ++i) {
        Vec2 c{r.range(0, kBgW), r.range(top + 30, top + 95)};
        float s = r.range(4, 9);
        p.polygon({{c.x - s * 0.5f, c.y}, {c.x + r.range(-2, 2), c.y - s * 1.6f}, {c.x + s * 0.5f, c.y}},
                  eng::withAlpha(eng::shade(t.grassLight, 0.25f), 0.55f));
    }
    p.fill(Path::rect(0, top + 12, kBgW, 14), vgrad(top + 12, top + 26, rgb(0xFFFFFF, 0.18f), rgb(0xFFFFFF, 0)));
    p.popClip();
}

void drawBackground(Painter& p, int theme) {
    const Theme& t = kThemes[theme];
    p.fill(Paint::linear({0, 0}, {0, 760}, {{0, t.skyTop}, {0.55f, t.skyMid}, {1, t.skyLow}}));
    Rng r(1000 + std::uint32_t(theme));

    if (theme == 0) {
        Vec2 sun{560, 250};
        p.circle(sun, 330, Paint::radial(sun, 330, {{0, rgb(0xFFFDE0, 0.75f)}, {0.3f, rgb(0xFFF6C0, 0.3f)}, {1, rgb(0xFFFFFF, 0)}}));
        p.circle(sun, 72, Paint::radial({sun.x - 15, sun.y - 15}, 90, {{0, rgb(0xFFFFF2)}, {1, rgb(0xFFE57A)}}));
    } else if (theme == 1) {
        Vec2 sun{1560, 600};
        p.circle(sun, 460, Paint::radial(sun, 460, {{0, rgb(0xFFF0B0, 0.8f)}, {0.35f, rgb(0xFFC27A, 0.35f)}, {1, rgb(0xFF9F6B, 0)}}));
        p.circle(sun, 120, vgrad(480, 720, rgb(0xFFF4C2), rgb(0xFFB257)));
        for (float y : {610.0f, 640.0f, 666.0f})
            p.fill(Path::rect(sun.x - 130, y, 260, 8 + (y - 600) * 0.08f), eng::withAlpha(t.skyMid, 0.75f));
    } else if (theme == 2) {
        Vec2 sun{1850, 660};
        p.circle(sun, 380, Paint::radial(sun, 380, {{0, rgb(0xFFD6C8, 0.7f)}, {0.4f, rgb(0xF59AAE, 0.25f)}, {1, rgb(0xF3939E, 0)}}));
        p.circle(sun, 85, vgrad(575, 745, rgb(0xFFF1E4), rgb(0xFFAFA8)));
        for (int i = 0; i < 40; ++i)
            p.circle({r.range(0, kBgW), r.range(0, 300)}, r.range(1.5f, 3.2f), rgb(0xFFFFFF, r.range(0.3f, 0.8f)));
    } else {
        for (int i = 0; i < 170; ++i) {
            Vec2 c{r.range(0, kBgW), r.range(0, 640)};
            float a = r.range(0.35f, 1.0f) * (1.0f - c.y / 900.0f);
            p.circle(c, r.range(1.6f, 3.8f), rgb(0xFFFFFF, a));
        }
        for (int i = 0; i < 10; ++i) {
            Vec2 c{r.range(60, kBgW - 60), r.range(30, 450)};
            float s = r.range(9, 15);
            p.fill(Path().addStar(c, 4, s, s * 0.22f, -90), rgb(0xFFFFFF, 0.9f));
        }
        Vec2 moon{1760, 230};
        p.circle(moon, 240, Paint::radial(moon, 240, {{0, rgb(0xDDE8FF, 0.45f)}, {0.35f, rgb(0xA9C0F0, 0.15f)}, {1, rgb(0x6080C0, 0)}}));
        Path disc = Path::circle(moon, 68);
        p.fill(disc, Paint::radial({moon.x - 20, moon.y - 20}, 90, {{0, rgb(0xFFFBEA)}, {1, rgb(0xE9DDB5)}}));
        p.pushClip(disc);
        for (Vec2 cr : {Vec2{-22, -8}, Vec2{18, 20}, Vec2{8, -30}, Vec2{-10, 34}})
            p.circle(moon + cr, 9 + std::fabs(cr.x) * 0.2f, rgb(0xCFC29A, 0.45f));
        p.popClip();
    }

    // Clouds high in the sky.
    const Vec2 cloudAt[] = {{300, 170}, {1150, 110}, {2020, 300}, {1600, 420}, {720, 420}};
    const float cloudW[] = {420, 340, 380, 250, 230};
    for (int i = 0; i < 5; ++i)
        drawCloud(p, cloudAt[i], cloudW[i], t.cloud, t.cloudShade, t.cloudAlpha * (i < 3 ? 1.0f : 0.8f),
                  std::uint32_t(theme * 10 + i));

    // Hills, far to near; trees on the middle layer.
    hillLayer(p, 610, 70, 0.3f + float(theme), 11, t.far, 0.18f);
    for (int i = 0; i < 9; ++i) {
        float x = 120 + float(i) * 265 + r.range(-60, 60);
        tree(p, {x, hillY(x, 700, 55, 1.7f + float(theme), 23) + 12}, r.range(40, 60), eng::shade(t.mid, -0.12f));
    }
    hillLayer(p, 700, 55, 1.7f + float(theme), 23, t.mid, 0.2f);
    hillLayer(p, 810, 40, 2.9f + float(theme), 37, t.near, 0.22f);
    drawGrass(p, kGrassTop, t);
}

// The glow rays: kRays rays from the middle of a 600-unit square, even ones long and wide, odd
// ones short and narrow, over a round glow; raysOutline() is the shape they cover.
constexpr int kRays = 14;
constexpr float kRaysCentre = 300, kRaysGlow = 120;
float rayAngle(int i) { return float(i) * 360.0f / float(kRays) * eng::kDeg2Rad; }
float rayHalfWidth(int i) { return (i % 2 ? 5.0f : 8.5f) * eng::kDeg2Rad; }  // the widest layer's
float rayLength(int i) { return i % 2 ? 250.0f : 295.0f; }

void drawRays(Painter& p) {
    Vec2 c{kRaysCentre, kRaysCentre};
    // Each ray three times, narrower and brighter inward: soft edges without a blur.
    for (int layer = 0; layer < 3; ++layer) {
        Path rays;
        float widen = 1.0f - 0.28f * float(layer);
        for (int i = 0; i < kRays; ++i) {
            float a = rayAngle(i);
            float half = rayHalfWidth(i) * widen;
            float len = rayLength(i) * (1.0f - 0.05f * float(layer));
            rays.addPolygon({c, {c.x + len * std::cos(a - half), c.y + len * std::sin(a - half)},
                             {c.x + len * std::cos(a + half), c.y + len * std::sin(a + half)}});
        }
        p.fill(rays, Paint::radial(c, 300, {{0, rgb(0xFFFBE6, 0.32f)}, {0.5f, rgb(0xFFF3C4, 0.14f)}, {1, rgb(0xFFF3C4, 0)}}));
    }
    p.circle(c, kRaysGlow, Paint::radial(c, kRaysGlow, {{0, rgb(0xFFFFF0, 0.6f)}, {1, rgb(0xFFFFF0, 0)}}));
}

}  // namespace

void addBackgroundArt(std::vector<ArtEntry>& out) {
    for (int t = 0; t < 4; ++t) {
        addWorld(out, "bg_" + std::to_string(t), 24, 10, {0.5f, 0.5f}, [t](Painter& p) { drawBackground(p, t); }, 40.0f);
        addWorld(out, "grass_" + std::to_string(t), 24, 1, {0.5f, 0.0f},
                 [t](Painter& p) {
                     // The same strip as at the bottom of the background, designed 95 units
                     // lower so that its blade tips sit at the strip's top.
                     p.setTransform(p.transform() * eng::Affine::trs({0, -kGrassTop + 5}, 0, {1, 1}));
                     drawGrass(p, kGrassTop, kThemes[t]);
                 },
                 100.0f);
    }
    addWorld(out, "glow_rays", 6, 6, {0.5f, 0.5f}, drawRays, 80.0f);
    addWorld(out, "glow_soft", 4, 4, {0.5f, 0.5f}, [](Painter& p) {
        p.circle({200, 200}, 200, Paint::radial({200, 200}, 200, {{0, rgb(0xFFFFFF, 0.85f)}, {0.35f, rgb(0xFFFFFF, 0.35f)}, {1, rgb(0xFFFFFF, 0)}}));
    }, 64.0f);
    for (int i = 0; i < 3; ++i)
        addWorld(out, "cloud_" + std::to_string(i), 3, 1.5f, {0.5f, 0.5f}, [i](Painter& p) {
            drawCloud(p, {150, 96}, 240 - float(i) * 20, rgb(0xFFFFFF), rgb(0xC9DCEB), 1.0f, 50 + std::uint32_t(i));
        }, 100.0f);
}

}  // namespace game::art

namespace game {

eng::Color groundColor(int theme) {
    // The grass gradient runs from its top to 100 units below; the picture ends 95 down.
    const art::Theme& t = art::kThemes[std::clamp(theme, 0, 3)];
    return eng::mix(t.grassLight, t.grassDark, 0.95f);
}

std::vector<eng::Vec2> raysOutline() {
    using art::kRaysCentre;
    using eng::Vec2;
    // Design units, y down; the rays are symmetric about the x axis, so the unit square's y up
    // turns the star into itself.
    constexpr float kQuarter = std::numbers::pi_v<float> / 2;
    constexpr float kMargin = 6;  // past the art's soft edges and what filtering reaches
    const float inner = (art::kRaysGlow + kMargin) / std::cos(6 * eng::kDeg2Rad);  // gaps of 12 degrees or more
    const Vec2 c{kRaysCentre, kRaysCentre};
    auto along = [](float a) { return Vec2{std::cos(a), std::sin(a)}; };
    // Where the line through `p` along `d` meets the line through `q` along `e`.
    auto meet = [](Vec2 p, Vec2 d, Vec2 q, Vec2 e) {
        const float den = d.x * e.y - d.y * e.x;
        const float t = ((q.x - p.x) * e.y - (q.y - p.y) * e.x) / den;
        return p + d * t;
    };
    std::vector<Vec2> pts;
    for (int i = 0; i < art::kRays; ++i) {
        const float a = art::rayAngle(i), h = art::rayHalfWidth(i), len = art::rayLength(i);
        const Vec2 dl = along(a - h), dr = along(a + h);
        const Vec2 nl = along(a - h - kQuarter), nr = along(a + h + kQuarter);  // outward
        // The ray's sides and far edge, each moved out by the margin.
        const Vec2 pl = c + nl * kMargin, pr = c + nr * kMargin;
        const Vec2 farAt = c + along(a) * (len * std::cos(h) + kMargin), farDir = along(a + kQuarter);
        // A side meets the circle of radius `inner` a bit out from the middle.
        auto onCircle = [&](Vec2 p0, Vec2 d) {
            const Vec2 q = p0 - c;
            const float b = q.x * d.x + q.y * d.y, cc = q.x * q.x + q.y * q.y - inner * inner;
            return p0 + d * (-b + std::sqrt(b * b - cc));
        };
        pts.push_back(onCircle(pl, dl));
        pts.push_back(meet(pl, dl, farAt, farDir));
        pts.push_back(meet(pr, dr, farAt, farDir));
        pts.push_back(onCircle(pr, dr));
    }
    pts.push_back(c);
    for (Vec2& p : pts) p = {std::clamp(p.x / (2 * kRaysCentre), 0.0f, 1.0f), std::clamp(1 - p.y / (2 * kRaysCentre), 0.0f, 1.0f)};
    return pts;
}

std::vector<std::uint8_t> raysTriangles() {
    // The round middle as a fan from its centre (the last point) over the rays' feet, and each
    // ray beyond it as two triangles: no long thin triangles meeting at the middle.
    std::vector<std::uint8_t> t;
    const auto n = std::uint8_t(4 * art::kRays);
    for (std::uint8_t i = 0; i < n; i += 4) {
        const std::uint8_t next = std::uint8_t((i + 4) % n);
        t.insert(t.end(), {n, i, std::uint8_t(i + 3), n, std::uint8_t(i + 3), next});
        t.insert(t.end(), {i, std::uint8_t(i + 1), std::uint8_t(i + 2), i, std::uint8_t(i + 2), std::uint8_t(i + 3)});
    }
    return t;
}

}  // namespace game
