/*
 * Draws anti-aliased vector shapes into an image on the CPU. Path flattens curves into polylines
 * as they are added, and Painter maps those points into pixels through its transform. coverage()
 * adds the signed area of the edges into per-row accumulators, and a running sum along a row turns
 * them into coverage from 0 to 1. Painter then multiplies paint by coverage and the top clip mask
 * and blends into a premultiplied float buffer. The target image receives the result in flush(),
 * which the destructor also calls. Working buffers are thread-local and pass from one painter to
 * the next.
 */
#include "engine/Raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;

// Floor and ceiling without a library call (plain SSE2 has no rounding instruction).
inline float fastFloor(float v) {
    // The cast truncates towards zero, so negative fractions need the correction: −1.5 becomes −1,
    // which is above v, and then −2. The value must fit in an int.
    float t = float(int(v));
    return t > v ? t - 1.0f : t;
}
inline float fastCeil(float v) {
    // Truncation already rounds negative values up, so the correction acts on positive fractions:
    // 1.2 becomes 1 and then 2, while −1.5 stays at −1.
    float t = float(int(v));
    return t < v ? t + 1.0f : t;
}

// The colour channels come out multiplied by the final alpha, k included. The blend formulas and
// the gradient table rely on this form.
ColorF premul(Color c, float k = 1.0f) {
    float a = c.a / 255.0f * k;
    return {c.r / 255.0f * a, c.g / 255.0f * a, c.b / 255.0f * a, a};
}

// Red sits in the lowest byte and alpha in the highest, the same order flush() writes. The pixel
// holds straight colour, so it is premultiplied here.
ColorF unpack(std::uint32_t px) {
    Color c{std::uint8_t(px & 0xFF), std::uint8_t((px >> 8) & 0xFF), std::uint8_t((px >> 16) & 0xFF),
            std::uint8_t(px >> 24)};
    return premul(c);
}

// Shoelace sum with the closing edge included through the modulo. strokeOutline() needs just the
// sign, which tells the direction of winding.
float signedArea(const std::vector<Vec2>& pts) {
    float s = 0;
    for (std::size_t i = 0, n = pts.size(); i < n; ++i) {
        const Vec2& p = pts[i];
        const Vec2& q = pts[(i + 1) % n];
        s += p.x * q.y - q.x * p.y;
    }
    return s * 0.5f;
}

// A chord spanning angle s leaves the circle by r·(1 − cos(s/2)); setting that equal to tol gives
// the step below. With radius 10 and tol 0.1 the step is 2·acos(0.99) ≈ 0.283, so a full circle
// takes 23 segments. A radius within the tolerance gets one segment per quarter turn.
int arcSegments(float radius, float sweepRad, float tol) {
    radius = std::fabs(radius);
    if (radius <= tol) return std::max(1, int(std::ceil(std::fabs(sweepRad) / (kPi / 2))));
    float step = 2.0f * std::acos(std::max(-1.0f, 1.0f - tol / radius));
    // For a huge radius 1 − tol/radius rounds to 1 and acos gives 0; the lower limit keeps the
    // division below finite.
    step = std::max(step, 0.01f);
    return std::clamp(int(std::ceil(std::fabs(sweepRad) / step)), 1, 2000);
}

// Radius factor that gives a regular polygon of segment angle theta the area of its circle,
// so flattened circles are not systematically thin.
float areaKeepingRadius(float theta) {
    // A polygon triangle has area r²·sin(θ)/2 and the circle's sector r²·θ/2, so the radius grows
    // by the root of their ratio: about 1.253 for quarter-turn segments. The angle must stay below
    // half a turn, where the sine reaches zero. Tiny angles return early to avoid 0/0.
    theta = std::fabs(theta);
    if (theta < 1e-4f) return 1.0f;
    return std::sqrt(theta / std::sin(theta));
}

// Unsigned arithmetic wraps by definition, so a lattice point and seed give the same value on
// every platform. The rotation between mixing in x and y, and their different multipliers, keep
// (x, y) and (y, x) from hashing alike as a rule.
std::uint32_t hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= std::uint32_t(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= std::uint32_t(y) * 0xC2B2AE35u;
    h *= 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x165667B1u;
    h ^= h >> 13;
    return h;
}

}  // namespace

Color withAlpha(Color c, float k) {
    // Adding 0.5 makes the truncating cast round to nearest, and the clamp lets k exceed 1: alpha
    // 200 with k = 2 ends at 255 instead of wrapping.
    c.a = std::uint8_t(std::clamp(c.a * k + 0.5f, 0.0f, 255.0f));
    return c;
}

// Interpolates straight (not premultiplied) channels, alpha included. The byte difference is
// computed as int, so it may be negative. From 10 to 20 at t = 0.25 gives 12.5 + 0.5, hence 13.
Color mix(Color a, Color b, float t) {
    t = clampf(t, 0, 1);
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return std::uint8_t(std::clamp(x + (y - x) * t + 0.5f, 0.0f, 255.0f));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Color shade(Color c, float k) {
    // The target carries c's own alpha, so mixing towards white or black leaves transparency
    // unchanged. Amounts beyond ±1 are limited inside mix().
    Color target = k >= 0 ? Color{255, 255, 255, c.a} : Color{0, 0, 0, c.a};
    return mix(c, target, std::fabs(k));
}

// ---------------------------------------------------------------------------------------------
// Path

Path::Contour& Path::current() {
    // A closed contour is never extended: drawing after close() starts a new empty contour, with
    // no link to the old start point. The returned reference is good only until contours_ grows.
    if (contours_.empty() || contours_.back().closed) contours_.push_back({});
    return contours_.back();
}

Path& Path::moveTo(Vec2 p) {
    // A contour with at most one point is reused, so repeated moveTo calls leave no stray points
    // behind; strokeOutline() would draw each of those as a dot.
    if (!contours_.empty() && !contours_.back().closed && contours_.back().points.size() <= 1)
        contours_.back().points.clear();
    else
        contours_.push_back({});
    contours_.back().points.push_back(p);
    return *this;
}

Path& Path::lineTo(Vec2 p) {
    Contour& c = current();
    // Skipping a repeat of the last point avoids zero-length edges, for example where an arc
    // starts exactly at the current point. On an empty contour the call acts like moveTo.
    if (c.points.empty() || !(c.points.back() == p)) c.points.push_back(p);
    return *this;
}

Path& Path::quadTo(Vec2 c, Vec2 p) {
    Contour& k = current();
    // Without a start point there is no curve to flatten, so the contour simply begins at the end
    // point.
    if (k.points.empty()) { k.points.push_back(p); return *this; }
    Vec2 p0 = k.points.back();
    // dd measures how far the curve is from a straight, evenly run line. Cutting it into n equal
    // parameter steps leaves an error of at most dd/(4n²), which is solved for n: dd = 40 with
    // tolerance 0.1 gives 10 segments. A straight curve has dd = 0 and gets one.
    float dd = (p0 - c * 2 + p).length();
    int n = std::clamp(int(std::ceil(std::sqrt(dd / (4 * tolerance)))), 1, 200);
    for (int i = 1; i <= n; ++i) {
        float t = float(i) / n, u = 1 - t;
        k.points.push_back(p0 * (u * u) + c * (2 * u * t) + p * (t * t));
    }
    return *this;
}

Path& Path::cubicTo(Vec2 c1, Vec2 c2, Vec2 p) {
    Contour& k = current();
    if (k.points.empty()) { k.points.push_back(p); return *this; }
    Vec2 p0 = k.points.back();
    // The second derivative is at most 6·dd, so n equal steps err by at most 0.75·dd/n². With dd =
    // 12 and tolerance 0.1 that asks for √90 ≈ 9.5, hence 10 segments.
    float dd = std::max((p0 - c1 * 2 + c2).length(), (c1 - c2 * 2 + p).length());
    int n = std::clamp(int(std::ceil(std::sqrt(0.75f * dd / tolerance))), 1, 200);
    for (int i = 1; i <= n; ++i) {
        float t = float(i) / n, u = 1 - t;
        k.points.push_back(p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) +
                           p * (t * t * t));
    }
    return *this;
}

// Points are added with lineTo, so an open contour is joined to the arc's start by a straight
// line; addRoundRect() gets its sides this way. An a1Deg below a0Deg runs the arc backwards. The
// start and end points also lie on the slightly enlarged radius.
Path& Path::arc(Vec2 centre, float radius, float a0Deg, float a1Deg) {
    float a0 = a0Deg * kDeg2Rad, a1 = a1Deg * kDeg2Rad;
    int n = arcSegments(radius, a1 - a0, tolerance);
    radius *= areaKeepingRadius((a1 - a0) / float(n));
    for (int i = 0; i <= n; ++i) {
        float a = a0 + (a1 - a0) * float(i) / n;
        lineTo({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return *this;
}

Path& Path::close() {
    // Only the flag is set; the first point is not repeated, and readers wrap the index instead.
    // Filling closes open contours anyway, so the flag matters to strokeOutline() and to where the
    // next point goes.
    if (!contours_.empty()) contours_.back().closed = true;
    return *this;
}

Path& Path::addRect(float x, float y, float w, float h) {
    moveTo({x, y}).lineTo({x + w, y}).lineTo({x + w, y + h}).lineTo({x, y + h});
    return close();
}

Path& Path::addRoundRect(float x, float y, float w, float h, float r) {
    // Opposite corners may at most meet in the middle of the shorter side: a 10 × 4 rectangle with
    // r = 5 gets radius 2.
    r = std::clamp(r, 0.0f, std::min(std::fabs(w), std::fabs(h)) * 0.5f);
    if (r <= 0) return addRect(x, y, w, h);
    moveTo({x + r, y});
    arc({x + w - r, y + r}, r, 270, 360);
    arc({x + w - r, y + h - r}, r, 0, 90);
    arc({x + r, y + h - r}, r, 90, 180);
    arc({x + r, y + r}, r, 180, 270);
    return close();
}

Path& Path::addCircle(Vec2 c, float r) { return addEllipse(c, r, r); }

Path& Path::addEllipse(Vec2 c, float rx, float ry) {
    // The larger radius sets the segment count for both axes, and at least 12 segments keep very
    // small circles round.
    int n = std::max(12, arcSegments(std::max(rx, ry), 2 * kPi, tolerance));
    float k = areaKeepingRadius(2 * kPi / float(n));
    rx *= k;
    ry *= k;
    moveTo({c.x + rx, c.y});
    for (int i = 1; i < n; ++i) {
        float a = 2 * kPi * float(i) / n;
        lineTo({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return close();
}

Path& Path::addPolygon(const std::vector<Vec2>& pts) {
    if (pts.empty()) return *this;
    moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) lineTo(pts[i]);
    return close();
}

// Vertices alternate between the outer and inner radius, 180/points degrees apart: 5 points give
// 10 vertices at 36° steps. With round above 0 each vertex is cut off and replaced by a quadratic
// curve that has the vertex as its control point.
Path& Path::addStar(Vec2 c, int points, float outer, float inner, float rotDeg, float round) {
    points = std::max(points, 2);
    std::vector<Vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        float a = (rotDeg + 180.0f * float(i) / points) * kDeg2Rad;
        float r = (i % 2 == 0) ? outer : inner;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    if (round <= 0) return addPolygon(v);
    round = std::min(round, 1.0f);
    std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 tip = v[i], prev = v[(i + n - 1) % n], next = v[(i + 1) % n];
        // Tips are cut at up to 35 % of an edge and inner corners at up to 18 %. Each edge joins
        // one of both kinds, so the two cuts take at most 53 % of it and cannot cross.
        float k = (i % 2 == 0 ? 0.35f : 0.18f) * round;
        Vec2 a = tip + (prev - tip) * k, b = tip + (next - tip) * k;
        if (i == 0) moveTo(a); else lineTo(a);
        quadTo(tip, b);
    }
    return close();
}

// Contours are appended separately and keep their closed flags. The points were flattened earlier,
// so a scale in m also scales their distance from the true curve; the tolerance applies to units
// before the transform.
Path& Path::addPath(const Path& other, const Affine& m) {
    for (const Contour& c : other.contours_) {
        Contour d;
        d.closed = c.closed;
        d.points.reserve(c.points.size());
        for (Vec2 p : c.points) d.points.push_back(m.apply(p));
        contours_.push_back(std::move(d));
    }
    return *this;
}

void Path::bounds(Vec2& lo, Vec2& hi) const {
    // The start values are inverted, so a path without points returns lo above hi. fillPixels()
    // relies on that to reject it.
    lo = {1e30f, 1e30f};
    hi = {-1e30f, -1e30f};
    for (const Contour& c : contours_)
        for (Vec2 p : c.points) {
            lo.x = std::min(lo.x, p.x); lo.y = std::min(lo.y, p.y);
            hi.x = std::max(hi.x, p.x); hi.y = std::max(hi.y, p.y);
        }
}

Path Path::transformed(const Affine& m) const {
    Path p;
    p.tolerance = tolerance;
    p.addPath(*this, m);
    return p;
}

// Each segment becomes its own capsule, a rectangle with half-circle ends, which yields round caps
// and round joins without any join geometry. Neighbouring capsules overlap at the shared point, so
// the result has to be filled as a union. A zero width gives an empty path, and the sign of the
// width is ignored.
Path Path::strokeOutline(float width) const {
    Path out;
    out.tolerance = tolerance;
    float r = std::fabs(width) * 0.5f;
    if (r <= 0) return out;
    int capSeg = std::max(4, arcSegments(r, kPi, tolerance));
    const float rCap = r * areaKeepingRadius(kPi / float(capSeg));
    auto addCapsule = [&](Vec2 a, Vec2 b) {
        Vec2 d = b - a;
        float len = d.length();
        std::vector<Vec2> pts;
        // A segment this short has no usable direction, so it becomes a dot.
        if (len < 1e-6f) {
            out.addCircle(a, r);
            return;
        }
        float base = std::atan2(d.y, d.x);
        // Half circle around b from base−90° to base+90°, then around a from base+90° to base+270°.
        for (int i = 0; i <= capSeg; ++i) {
            float t = base - kPi / 2 + kPi * float(i) / capSeg;
            // The first and last point of each half circle keep the exact radius, because the
            // straight sides run between them. Using the enlarged rCap there would make the whole
            // line too wide.
            float rr = (i == 0 || i == capSeg) ? r : rCap;
            pts.push_back({b.x + rr * std::cos(t), b.y + rr * std::sin(t)});
        }
        for (int i = 0; i <= capSeg; ++i) {
            float t = base + kPi / 2 + kPi * float(i) / capSeg;
            float rr = (i == 0 || i == capSeg) ? r : rCap;
            pts.push_back({a.x + rr * std::cos(t), a.y + rr * std::sin(t)});
        }
        if (signedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
        out.addPolygon(pts);
    };
    for (const Contour& c : contours_) {
        const auto& p = c.points;
        if (p.empty()) continue;
        if (p.size() == 1) { out.addCircle(p[0], r); continue; }
        for (std::size_t i = 0; i + 1 < p.size(); ++i) addCapsule(p[i], p[i + 1]);
        // With two points the closing segment would only lay the same capsule down again, so
        // closing needs at least three.
        if (c.closed && p.size() > 2) addCapsule(p.back(), p.front());
    }
    // Every piece is wound the same way, so the non-zero rule unites them; make that winding
    // positive in the y-down pixel sense used by fill().
    return out;
}

// ---------------------------------------------------------------------------------------------
// Paint

void Paint::buildLut(const std::vector<GradientStop>& stopsIn) {
    // The stable sort keeps stops with equal t in the order given, so two stops at one position
    // form a hard edge from the first colour to the second.
    std::vector<GradientStop> stops = stopsIn;
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.t < b.t; });
    lut_.assign(256, ColorF{});
    // Without stops the table keeps its 256 default entries, so lookups still have something to
    // read.
    if (stops.empty()) return;
    for (int i = 0; i < 256; ++i) {
        float t = float(i) / 255.0f;
        ColorF c;
        if (t <= stops.front().t) {
            c = premul(stops.front().color);
        } else if (t >= stops.back().t) {
            c = premul(stops.back().color);
        } else {
            // t lies strictly between the first and last stop here, so the search ends at a valid
            // j ≥ 1. With stops at 0, 0.5 and 1, entry 51 has t = 0.2, giving j = 1 and u = 0.4.
            std::size_t j = 1;
            while (j < stops.size() && stops[j].t < t) ++j;
            const GradientStop& a = stops[j - 1];
            const GradientStop& b = stops[std::min(j, stops.size() - 1)];
            float span = b.t - a.t;
            float u = span > 1e-6f ? (t - a.t) / span : 1.0f;
            // Mixing premultiplied colours makes a fade to full transparency keep its hue, since
            // the transparent stop contributes no colour of its own.
            ColorF ca = premul(a.color), cb = premul(b.color);
            c = {ca.r + (cb.r - ca.r) * u, ca.g + (cb.g - ca.g) * u, ca.b + (cb.b - ca.b) * u,
                 ca.a + (cb.a - ca.a) * u};
        }
        lut_[std::size_t(i)] = c;
    }
}

Paint Paint::linear(Vec2 p0, Vec2 p1, std::vector<GradientStop> stops) {
    Paint p;
    p.kind_ = Kind::Linear;
    p.p0_ = p0;
    p.p1_ = p1;
    p.buildLut(stops);
    return p;
}

Paint Paint::radial(Vec2 centre, float rx, float ry, std::vector<GradientStop> stops) {
    Paint p;
    p.kind_ = Kind::Radial;
    p.p0_ = centre;
    // For a radial paint p1_ holds the two radii, not a point. The lower limit protects the
    // divisions in sample() and sampleRow().
    p.p1_ = {std::max(std::fabs(rx), 1e-6f), std::max(std::fabs(ry), 1e-6f)};
    p.buildLut(stops);
    return p;
}

Paint Paint::noise(Vec2 cell, std::uint32_t seed, Color a, Color b, int octaves) {
    Paint p;
    p.kind_ = Kind::Noise;
    // The cell size is a divisor in sample(), hence the lower limit. The noise value then picks a
    // colour from the two-stop table running from a to b.
    p.cell_ = {std::max(std::fabs(cell.x), 1e-6f), std::max(std::fabs(cell.y), 1e-6f)};
    p.seed_ = seed;
    p.octaves_ = std::clamp(octaves, 1, 8);
    p.buildLut({{0, a}, {1, b}});
    return p;
}

Paint Paint::withOpacity(float k) const {
    Paint p = *this;
    // Opacity multiplies up over repeated calls, 0.5 twice giving 0.25. It is applied at lookup,
    // so the table need not be rebuilt.
    p.opacity_ *= clampf(k, 0, 1);
    return p;
}

// Position becomes a scalar t according to the kind of paint, and t is then looked up in the table
// with linear interpolation between entries. The point is in the paint's own coordinates, before
// the painter's transform.
ColorF Paint::sample(Vec2 p) const {
    float t = 0;
    switch (kind_) {
        case Kind::Solid: return premul(solid_, opacity_);
        case Kind::Linear: {
            Vec2 d = p1_ - p0_;
            float dd = d.sqrLength();
            // Projects the point onto the axis p0 → p1: with (0, 0) and (10, 0), the point (2.5,
            // 7) gives t = 0.25. Coinciding end points would divide by zero, so the first colour
            // is used.
            t = dd > 1e-12f ? ((p.x - p0_.x) * d.x + (p.y - p0_.y) * d.y) / dd : 0.0f;
            break;
        }
        case Kind::Radial: {
            float dx = (p.x - p0_.x) / p1_.x, dy = (p.y - p0_.y) / p1_.y;
            t = std::sqrt(dx * dx + dy * dy);
            break;
        }
        case Kind::Noise: t = fractalNoise(p.x / cell_.x, p.y / cell_.y, seed_, octaves_); break;
    }
    if (lut_.empty()) return {};
    float f = clampf(t, 0, 1) * 255.0f;
    // The index stops at 254 so that i + 1 stays inside the table. At t = 1 this gives i = 254 and
    // u = 1, which is exactly the last entry.
    int i = std::min(int(f), 254);
    float u = f - float(i);
    const ColorF& a = lut_[std::size_t(i)];
    const ColorF& b = lut_[std::size_t(i + 1)];
    float k = opacity_;
    return {(a.r + (b.r - a.r) * u) * k, (a.g + (b.g - a.g) * u) * k, (a.b + (b.b - a.b) * u) * k,
            (a.a + (b.a - a.a) * u) * k};
}

// Gives what sample() would return at p + step·i, with the work common to the row done once. The
// lookup repeats the one in sample(), so a change to either belongs in both.
void Paint::sampleRow(Vec2 p, Vec2 step, int n, ColorF* out) const {
    if (kind_ == Kind::Solid || lut_.empty()) {
        ColorF c = kind_ == Kind::Solid ? premul(solid_, opacity_) : ColorF{};
        for (int i = 0; i < n; ++i) out[i] = c;
        return;
    }
    auto lookup = [this](float t) {
        float f = (t <= 0 ? 0.0f : t >= 1 ? 1.0f : t) * 255.0f;
        int i = std::min(int(f), 254);
        float u = f - float(i);
        const ColorF& a = lut_[std::size_t(i)];
        const ColorF& b = lut_[std::size_t(i + 1)];
        float k = opacity_;
        return ColorF{(a.r + (b.r - a.r) * u) * k, (a.g + (b.g - a.g) * u) * k,
                      (a.b + (b.b - a.b) * u) * k, (a.a + (b.a - a.a) * u) * k};
    };
    switch (kind_) {
        case Kind::Linear: {
            Vec2 d = p1_ - p0_;
            float dd = d.sqrLength();
            if (dd <= 1e-12f) { for (int i = 0; i < n; ++i) out[i] = lookup(0); return; }
            float t = ((p.x - p0_.x) * d.x + (p.y - p0_.y) * d.y) / dd;
            // t is linear in position, so one pixel step changes it by a constant. The loop
            // computes t + dt·i rather than adding up dt, which keeps rounding errors from growing
            // along a wide row.
            float dt = (step.x * d.x + step.y * d.y) / dd;
            if (dt == 0) {  // a gradient across the row's direction: one colour per row
                ColorF c = lookup(t);
                for (int i = 0; i < n; ++i) out[i] = c;
                return;
            }
            for (int i = 0; i < n; ++i) out[i] = lookup(t + dt * float(i));
            return;
        }
        case Kind::Radial: {
            float dx = (p.x - p0_.x) / p1_.x, dy = (p.y - p0_.y) / p1_.y;
            float sx = step.x / p1_.x, sy = step.y / p1_.y;
            for (int i = 0; i < n; ++i) {
                float ex = dx + sx * float(i), ey = dy + sy * float(i);
                out[i] = lookup(std::sqrt(ex * ex + ey * ey));
            }
            return;
        }
        default:
            for (int i = 0; i < n; ++i) out[i] = sample(p + step * float(i));
            return;
    }
}

// Each integer lattice point has a hashed value, and the four around (x, y) are interpolated. At
// integer coordinates the result is the lattice value itself; elsewhere it stays between 0 and 1.
// fastFloor keeps cells continuous across zero.
float valueNoise(float x, float y, std::uint32_t seed) {
    float fx = fastFloor(x), fy = fastFloor(y);
    auto ix = std::int32_t(fx), iy = std::int32_t(fy);
    float u = x - fx, v = y - fy;
    // The curve 3u² − 2u³ has zero slope at 0 and 1, which hides creases along cell borders. For
    // example, 0.25 becomes 0.15625.
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    // Dropping 8 bits leaves 24, which a float holds exactly; dividing by the largest such value
    // maps the hash onto 0 to 1, both ends included.
    auto h = [seed](std::int32_t a, std::int32_t b) { return float(hash3(a, b, seed) >> 8) / 16777215.0f; };
    float n00 = h(ix, iy), n10 = h(ix + 1, iy), n01 = h(ix, iy + 1), n11 = h(ix + 1, iy + 1);
    float top = n00 + (n10 - n00) * u, bot = n01 + (n11 - n01) * u;
    return top + (bot - top) * v;
}

// Each octave doubles the frequency and halves the weight, and a seed of its own keeps the layers
// from lining up. Dividing by the total weight, 1.75 for three octaves, keeps the result between 0
// and 1. Zero octaves give 0.
float fractalNoise(float x, float y, std::uint32_t seed, int octaves) {
    float sum = 0, amp = 1, total = 0, f = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(x * f, y * f, seed + std::uint32_t(o) * 7919u) * amp;
        total += amp;
        amp *= 0.5f;
        f *= 2.0f;
    }
    return total > 0 ? sum / total : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Rasteriser

namespace {

// Adds the signed area that the segment a → b (box-local pixels, x already within [0, w])
// covers to the right of itself, row by row, into `acc` (rows of stride w + 2). A running sum
// along a row then gives each pixel's winding-weighted coverage.
// Accumulation rows reused by coverage() on this thread (freed by Painter::releaseMemory).
std::vector<float>& accumulationRows() {
    thread_local std::vector<float> rows;
    return rows;
}

struct RowSpan {
    int lo, hi;  // cells touched in a row: [lo, hi]
};

void accumulateLine(std::vector<float>& acc, std::vector<RowSpan>& spans, int w, int h, Vec2 a, Vec2 b) {
    if (a.y == b.y) return;
    float dir = 1;
    // The segment is always walked downwards; dir remembers the original direction, so that edges
    // going down and up cancel in the running sum.
    if (a.y > b.y) { std::swap(a, b); dir = -1; }
    if (b.y <= 0 || a.y >= float(h)) return;
    const float fw = float(w);
    const std::size_t stride = std::size_t(w) + 2;
    float dxdy = (b.x - a.x) / (b.y - a.y);
    float x = a.x;
    // A segment starting above the box is moved along its slope to row 0: with a.y = −2, x
    // advances by 2·dxdy.
    if (a.y < 0) x -= a.y * dxdy;
    int yStart = std::max(0, int(std::floor(a.y)));
    int yEnd = std::min(h, int(std::ceil(b.y)));
    for (int y = yStart; y < yEnd; ++y) {
        float* row = acc.data() + std::size_t(y) * stride;
        // Height of the segment inside this row: from y = 1.25 to 1.75 it is 0.5, and the row
        // receives half the winding.
        float dy = std::min(float(y + 1), b.y) - std::max(float(y), a.y);
        // Rounding in the slope may carry x slightly past the border, which would index outside
        // the row. At x = w the cells written are w and w + 1, which is why a row has two cells
        // more than pixels.
        float xnext = std::clamp(x + dxdy * dy, 0.0f, fw);
        x = std::clamp(x, 0.0f, fw);
        float d = dy * dir;
        float lo = std::min(x, xnext), hi = std::max(x, xnext);
        float loFloor = fastFloor(lo);
        int loI = int(loFloor);
        float hiCeil = fastCeil(hi);
        int hiI = int(hiCeil);
        RowSpan& span = spans[std::size_t(y)];
        span.lo = std::min(span.lo, loI);
        span.hi = std::max(span.hi, std::max(hiI, loI + 1));
        if (hiI <= loI + 1) {
            // Within one pixel column: split by the mean x.
            float xm = 0.5f * (x + xnext) - loFloor;
            // A full-height vertical edge at x = 2.25 has d = 1 and xm = 0.25, so cell 2 gets 0.75
            // and cell 3 gets 0.25. The running sum is then 0.75 in pixel 2, which is three
            // quarters covered, and 1 from pixel 3 on.
            row[loI] += d - d * xm;
            row[loI + 1] += d * xm;
        } else {
            // s is the share of the row's height spent per column; a0 and am are the small
            // triangles in the first and last column. From x = 1.5 to 3.5, s = 0.5 and a0 = am =
            // 0.0625, so cells 1 to 4 receive 0.0625, 0.4375, 0.4375 and 0.0625. These add up to
            // 1, as they must for the pixels further right.
            float s = 1.0f / (hi - lo);
            float lof = lo - loFloor;
            float a0 = 0.5f * s * (1 - lof) * (1 - lof);
            float hif = hi - hiCeil + 1;
            float am = 0.5f * s * hif * hif;
            row[loI] += d * a0;
            if (hiI == loI + 2) {
                row[loI + 1] += d * (1 - a0 - am);
            } else {
                float a1 = s * (1.5f - lof);
                row[loI + 1] += d * (a1 - a0);
                for (int i = loI + 2; i < hiI - 1; ++i) row[i] += d * s;
                float a2 = a1 + float(hiI - loI - 3) * s;
                row[hiI - 1] += d * (1 - a2 - am);
            }
            row[hiI] += d * am;
        }
        x = xnext;
    }
}

// Splits a segment where it leaves the column range [0, w]; the parts outside become
// vertical segments on the border, which keep their effect on the winding to their right.
void accumulateClipped(std::vector<float>& acc, std::vector<RowSpan>& spans, int w, int h, Vec2 a, Vec2 b) {
    const float fw = float(w);
    // Collects the parameters where the segment crosses a border. For w = 10 and x running from −5
    // to 15 they are 0, 0.25, 0.75 and 1, giving a piece pinned to x = 0, the inner piece and a
    // piece pinned to x = 10. A segment running right to left meets the borders in the other
    // order, hence the sort.
    float ts[4] = {0, 1, 1, 1};
    int n = 1;
    for (float edge : {0.0f, fw}) {
        float da = a.x - edge, db = b.x - edge;
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) ts[n++] = da / (da - db);
    }
    ts[n++] = 1;
    std::sort(ts, ts + n);
    for (int i = 0; i + 1 < n; ++i) {
        if (ts[i + 1] <= ts[i]) continue;
        Vec2 p = a + (b - a) * ts[i], q = a + (b - a) * ts[i + 1];
        // The outer ends are taken over exactly instead of recomputed, so adjoining edges meet at
        // the same y and the winding stays closed.
        if (i == 0) p = a;
        if (i + 2 == n) q = b;
        p.x = std::clamp(p.x, 0.0f, fw);
        q.x = std::clamp(q.x, 0.0f, fw);
        accumulateLine(acc, spans, w, h, p, q);
    }
}

}  // namespace

void Painter::coverage(const Path& path, FillRule rule, int x0, int y0, int x1, int y1,
                       std::vector<float>& out) {
    // The box is half open, [x0, x1) × [y0, y1), and out holds W × H values row by row. The stored
    // value is coverage, so a pixel half inside the path gets 0.5.
    int W = std::max(0, x1 - x0), H = std::max(0, y1 - y0);
    out.assign(std::size_t(W) * std::size_t(H), 0.0f);
    if (W == 0 || H == 0) return;
    // The accumulation rows are reused between calls on this thread; they are cleared as the
    // running sums read them.
    std::vector<float>& acc = accumulationRows();
    // The accumulators must be all zero on entry, because edges add to what is there and the
    // stride changes with W from call to call. New storage starts at zero, and the summing loop
    // below zeroes the cells it has read.
    if (acc.size() < (std::size_t(W) + 2) * std::size_t(H)) acc.assign((std::size_t(W) + 2) * std::size_t(H), 0.0f);
    thread_local std::vector<RowSpan> spans;
    // The spans start inverted, lo above hi, so the first edge sets both ends and rows without
    // edges are skipped.
    spans.assign(std::size_t(H), RowSpan{W + 2, -1});
    const Vec2 origin{float(x0), float(y0)};
    bool any = false;
    for (const Path::Contour& c : path.contours()) {
        const auto& p = c.points;
        std::size_t n = p.size();
        if (n < 2) continue;
        // A contour with a broken point is left out whole: dropping one edge would leave the
        // winding open and flood the rest of the row.
        if (!std::all_of(p.begin(), p.end(), [](Vec2 q) { return std::isfinite(q.x) && std::isfinite(q.y); }))
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            Vec2 a = p[i] - origin, b = p[(i + 1) % n] - origin;
            // Edges wholly above or below the box cannot affect its rows. Those to the left must
            // be kept, since they decide the winding inside the box.
            if (a.y == b.y || std::max(a.y, b.y) <= 0 || std::min(a.y, b.y) >= float(H)) continue;
            accumulateClipped(acc, spans, W, H, a, b);
            any = true;
        }
    }
    if (!any) return;
    const std::size_t stride = std::size_t(W) + 2;
    for (int y = 0; y < H; ++y) {
        // Left of the first touched cell the sum is zero, and it is zero again after the last
        // (every contour is closed), so only the touched span needs the running sum.
        const RowSpan span = spans[std::size_t(y)];
        if (span.hi < span.lo) continue;
        float* row = acc.data() + std::size_t(y) * stride;
        float* o = out.data() + std::size_t(y) * std::size_t(W);
        float sum = 0;
        const int last = std::min(span.hi, W - 1);
        // Cells at W and beyond belong to no pixel but may have been written to. They are cleared
        // here because the loop below stops at the last pixel; left behind, they would leak into
        // the next call.
        for (int x = std::max(span.lo, last + 1); x <= span.hi; ++x) row[x] = 0;
        for (int x = span.lo; x <= last; ++x) {
            sum += row[x];
            row[x] = 0;
            float v = std::fabs(sum);
            if (rule == FillRule::EvenOdd) {
                // Folds the winding into a triangle wave of period 2: 1 stays 1, 1.5 becomes 0.5,
                // 2 becomes 0 and 2.25 becomes 0.25. Soft edges therefore survive in overlaps.
                v = v - 2.0f * fastFloor(v * 0.5f);
                if (v > 1) v = 2 - v;
            }
            // For the non-zero rule this limit is the whole rule: pieces wound alike add up and
            // stop at 1, while pieces wound opposite ways cancel.
            v = std::min(v, 1.0f);
            // Rounding in the running sum may leave a tiny remainder outside the shape; setting it
            // to zero lets callers skip those pixels.
            o[x] = v < 1.0f / 2048.0f ? 0.0f : v;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Painter

namespace {

// Buffers handed from one painter to the next on the same thread, so that drawing many
// sprites in a row does not pay for fresh memory each time. Only moderate sizes are kept, so
// what stays allocated after a batch is small.
constexpr std::size_t kPoolMaxPixels = 512 * 512;
constexpr std::size_t kPoolMaxMasks = 4;

struct Pool {
    std::vector<ColorF> colour;
    std::vector<std::vector<float>> masks;
};
Pool& pool() {
    thread_local Pool p;
    return p;
}

std::vector<float> takeMask(std::size_t n) {
    auto& ms = pool().masks;
    std::vector<float> m;
    if (!ms.empty()) { m = std::move(ms.back()); ms.pop_back(); }
    // A recycled mask still holds old values and perhaps another size, so it is resized and zeroed
    // while its allocation is reused.
    m.assign(n, 0.0f);
    return m;
}

}  // namespace

// Reaches the buffers of the calling thread, since every thread has its own.
void Painter::releaseMemory() {
    accumulationRows() = {};
    pool().colour = {};
    pool().masks.clear();
    pool().masks.shrink_to_fit();
}

// Loads the target into a premultiplied float buffer, where all drawing then takes place. The
// target must outlive the painter, because the destructor writes the result back into it.
Painter::Painter(Image& target) : target_(target), w_(target.width), h_(target.height) {
    std::size_t n = std::size_t(std::max(w_, 0)) * std::size_t(std::max(h_, 0));
    // A pixel array that does not match width × height is replaced by transparent pixels, so its
    // previous content is dropped.
    if (target_.pixels.size() != n) target_.pixels.assign(n, 0u);
    // Taking the buffer leaves the pool without one, so a second painter alive on the same thread
    // works in storage of its own.
    buf_ = std::move(pool().colour);
    buf_.assign(n, ColorF{});
    for (std::size_t i = 0; i < n; ++i)
        if (target_.pixels[i] != 0) buf_[i] = unpack(target_.pixels[i]);
}

Painter::~Painter() {
    // The flush has to come first, since the buffers are given away to the pool afterwards.
    flush();
    for (auto& m : clips_) {
        if (m.capacity() <= kPoolMaxPixels && pool().masks.size() < kPoolMaxMasks) pool().masks.push_back(std::move(m));
    }
    // Only a buffer larger than the pooled one replaces it, so a small painter does not push out a
    // more useful allocation.
    if (buf_.capacity() <= kPoolMaxPixels && buf_.capacity() > pool().colour.capacity()) pool().colour = std::move(buf_);
}

void Painter::setTransform(const Affine& m) {
    xf_ = m;
    // The inverse is kept in step because fillPixels() maps pixel centres back into paint
    // coordinates. Clips already pushed are in pixels and do not move.
    inv_ = m.inverse();
}

// Replaces the whole transform with y' = h − y, so y = 0 lies on the bottom edge of the image.
void Painter::setYUp() { setTransform({1, 0, 0, -1, 0, float(h_)}); }

// Reads the buffer without changing it, so drawing may continue after a flush. Colours are divided
// by alpha again, as the image stores straight colour.
void Painter::flush() {
    // A 4×4 ordered dither below half a step: exact 8-bit colours stay exact, smooth gradients
    // do not band.
    static constexpr float kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    auto q = [](float v) {
        int i = int(v);
        return std::uint32_t(i < 0 ? 0 : i > 255 ? 255 : i);
    };
    for (int y = 0; y < h_; ++y) {
        float dither[4];
        // The offsets run from about 0.08 to 0.92. They stay strictly inside 0 to 1, so a value
        // that is already a whole number truncates back to itself.
        for (int k = 0; k < 4; ++k) dither[k] = ((kBayer[(y & 3) * 4 + k] + 0.5f) / 16.0f - 0.5f) * 0.9f + 0.5f;
        const ColorF* src = buf_.data() + std::size_t(y) * std::size_t(w_);
        std::uint32_t* dst = target_.pixels.data() + std::size_t(y) * std::size_t(w_);
        for (int x = 0; x < w_; ++x) {
            const ColorF c = src[x];
            float a = c.a < 1.0f ? c.a : 1.0f;
            float d = dither[x & 3];
            std::uint32_t A = a > 0 ? q(a * 255.0f + d) : 0u;
            // A pixel whose alpha rounds to 0 is written as 0 altogether, which also avoids
            // dividing by zero below.
            if (A == 0) { dst[x] = 0; continue; }
            float s = 255.0f / a;
            dst[x] = q(c.r * s + d) | (q(c.g * s + d) << 8) | (q(c.b * s + d) << 16) | (A << 24);
        }
    }
}

Path Painter::toPixels(const Path& p) const { return p.transformed(xf_); }

namespace {

// Both colours are premultiplied and s is already scaled by coverage and clip. In Over, the source
// is added to what it lets through: alpha 0.5 on 0.5 gives 0.75.
inline void blendPixel(ColorF& d, ColorF s, Blend blend) {
    switch (blend) {
        case Blend::Over: {
            float k = 1 - s.a;
            d = {s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
            break;
        }
        // The destination's alpha is kept and scales the source, so paint shows up only where
        // something has been drawn before.
        case Blend::Atop: {
            float k = 1 - s.a;
            d = {s.r * d.a + d.r * k, s.g * d.a + d.g * k, s.b * d.a + d.b * k, d.a};
            break;
        }
        // Just the alpha of the source counts; its colour is ignored.
        case Blend::Erase: {
            float k = 1 - s.a;
            d = {d.r * k, d.g * k, d.b * k, d.a * k};
            break;
        }
        // Colours add up while alpha combines as in Over. Capping the channels at the new alpha
        // keeps the pixel a valid premultiplied colour: two reds of 0.5 at alpha 0.5 give 0.75,
        // not 1.
        case Blend::Add: {
            float a = s.a + d.a * (1 - s.a);
            d = {std::min(a, d.r + s.r), std::min(a, d.g + s.g), std::min(a, d.b + s.b), a};
            break;
        }
    }
}

inline ColorF scaled(ColorF c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

}  // namespace

// The path is in pixels, while the paint is still in the coordinates before the transform.
// Coverage is computed for the part of the bounding box that lies on the canvas, then blended row
// by row.
void Painter::fillPixels(const Path& pp, const Paint& paint, FillRule rule, Blend blend, bool unionOfContours) {
    if (pp.empty() || w_ <= 0 || h_ <= 0) return;
    Vec2 lo, hi;
    pp.bounds(lo, hi);
    // Rejects paths without width or height, and the inverted bounds of a path that has contours
    // but no points.
    if (!(lo.x < hi.x) || !(lo.y < hi.y)) return;
    int x0 = std::max(0, int(std::floor(lo.x))), y0 = std::max(0, int(std::floor(lo.y)));
    int x1 = std::min(w_, int(std::ceil(hi.x)) + 1), y1 = std::min(h_, int(std::ceil(hi.y)) + 1);
    if (x0 >= x1 || y0 >= y1) return;
    int bw = x1 - x0;
    if (!unionOfContours) {
        coverage(pp, rule, x0, y0, x1, y1, scratch_);
    } else {
        // Each contour on its own, united by the larger coverage: overlapping pieces (the
        // capsules of a stroke) then keep clean anti-aliased edges where they coincide.
        scratch_.assign(std::size_t(bw) * std::size_t(y1 - y0), 0.0f);
        std::vector<float> piece;
        for (const Path::Contour& c : pp.contours()) {
            Path one;
            one.addPolygon(c.points);
            Vec2 cl, ch;
            one.bounds(cl, ch);
            int cx0 = std::max(x0, int(std::floor(cl.x))), cy0 = std::max(y0, int(std::floor(cl.y)));
            int cx1 = std::min(x1, int(std::ceil(ch.x)) + 1), cy1 = std::min(y1, int(std::ceil(ch.y)) + 1);
            if (cx0 >= cx1 || cy0 >= cy1) continue;
            coverage(one, rule, cx0, cy0, cx1, cy1, piece);
            int cw = cx1 - cx0;
            for (int y = cy0; y < cy1; ++y) {
                const float* src = piece.data() + std::size_t(y - cy0) * std::size_t(cw);
                float* dst = scratch_.data() + std::size_t(y - y0) * std::size_t(bw) + std::size_t(cx0 - x0);
                // Two capsules that each cover the same half of a pixel give 0.5 here; adding them
                // would give 1 and harden the edge.
                for (int x = 0; x < cw; ++x) dst[x] = std::max(dst[x], src[x]);
            }
        }
    }
    const std::vector<float>* clip = clips_.empty() ? nullptr : &clips_.back();
    std::vector<ColorF>& row = rowPaint_;
    const bool solid = paint.kind() == Paint::Kind::Solid;
    const ColorF solidColour = solid ? paint.sample({}) : ColorF{};
    if (!solid) row.resize(std::size_t(bw));
    // One pixel to the right, expressed in paint coordinates; under a rotation it has a y part
    // too.
    Vec2 stepX = inv_.applyVector({1, 0});
    for (int y = y0; y < y1; ++y) {
        const float* cov = scratch_.data() + std::size_t(y - y0) * std::size_t(bw);
        // Empty pixels at both ends are trimmed, so the paint is sampled just from the first
        // covered pixel to the last. As a result row[0] belongs to column a, and reads use x − a.
        int a = 0, b = bw;
        while (a < b && cov[a] <= 0) ++a;
        while (b > a && cov[b - 1] <= 0) --b;
        if (a >= b) continue;
        // The paint is evaluated at pixel centres, hence the 0.5.
        if (!solid) paint.sampleRow(inv_.apply({float(x0 + a) + 0.5f, float(y) + 0.5f}), stepX, b - a, row.data());
        ColorF* dst = buf_.data() + std::size_t(y) * std::size_t(w_) + std::size_t(x0);
        // Clip masks span the whole canvas while the coverage spans the box, so the two are
        // indexed differently.
        const float* cl = clip ? clip->data() + std::size_t(y) * std::size_t(w_) + std::size_t(x0) : nullptr;
        if (!cl && blend == Blend::Over) {
            // The common case, kept free of branches on clip and blend.
            for (int x = a; x < b; ++x) {
                float k = cov[x];
                if (k <= 0) continue;
                const ColorF& s = solid ? solidColour : row[std::size_t(x - a)];
                if (k >= 1.0f && s.a >= 1.0f) { dst[x] = s; continue; }
                float m = 1.0f - s.a * k;
                ColorF& d = dst[x];
                d = {s.r * k + d.r * m, s.g * k + d.g * m, s.b * k + d.b * m, s.a * k + d.a * m};
            }
            continue;
        }
        for (int x = a; x < b; ++x) {
            float k = cov[x];
            if (cl) k *= cl[x];
            if (k <= 0) continue;
            const ColorF& s = solid ? solidColour : row[std::size_t(x - a)];
            // The shortcut holds for Over alone; the other modes depend on the destination even
            // when the source is opaque.
            if (blend == Blend::Over && k >= 1.0f && s.a >= 1.0f) { dst[x] = s; continue; }
            blendPixel(dst[x], scaled(s, k), blend);
        }
    }
}

void Painter::fill(const Paint& paint, Blend blend) {
    // The rectangle is given in pixels and skips the transform, so the whole canvas is filled
    // whatever the transform is. The paint still follows the transform, and the clip applies.
    Path all = Path::rect(0, 0, float(w_), float(h_));
    fillPixels(all, paint, FillRule::NonZero, blend, false);
}

// Replaces the pixels instead of blending, and ignores the clip.
void Painter::clear(Color c) { std::fill(buf_.begin(), buf_.end(), premul(c)); }

void Painter::fill(const Path& path, const Paint& paint, FillRule rule, Blend blend) {
    fillPixels(toPixels(path), paint, rule, blend, false);
}

void Painter::stroke(const Path& path, float width, const Paint& paint, Blend blend) {
    // The outline is built before the transform, so the width is in path units and scales with the
    // drawing. The union flag is needed because the capsules overlap.
    fillPixels(toPixels(path.strokeOutline(width)), paint, FillRule::NonZero, blend, true);
}

void Painter::circle(Vec2 c, float r, const Paint& paint, Blend blend) {
    fill(Path::circle(c, r), paint, FillRule::NonZero, blend);
}

void Painter::ellipse(Vec2 c, float rx, float ry, const Paint& paint, Blend blend) {
    fill(Path::ellipse(c, rx, ry), paint, FillRule::NonZero, blend);
}

void Painter::roundRect(float x, float y, float w, float h, float r, const Paint& paint, Blend blend) {
    fill(Path::roundRect(x, y, w, h, r), paint, FillRule::NonZero, blend);
}

void Painter::polygon(const std::vector<Vec2>& pts, const Paint& paint, FillRule rule, Blend blend) {
    fill(Path::polygon(pts), paint, rule, blend);
}

void Painter::line(Vec2 a, Vec2 b, float width, const Paint& paint, Blend blend) {
    // If both points are equal, lineTo drops the second and the stroke becomes a round dot.
    stroke(Path().moveTo(a).lineTo(b), width, paint, blend);
}

void Painter::polyline(const std::vector<Vec2>& pts, float width, const Paint& paint, Blend blend) {
    if (pts.empty()) return;
    Path p;
    p.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) p.lineTo(pts[i]);
    stroke(p, width, paint, blend);
}

void Painter::arc(Vec2 c, float r, float a0Deg, float a1Deg, float width, const Paint& paint,
                  Blend blend) {
    Path p;
    // The path is empty, so the arc's first point starts the contour and no line leads in from the
    // centre.
    p.arc(c, r, a0Deg, a1Deg);
    stroke(p, width, paint, blend);
}

// Fills a coverage mask of the shifted path, blurs it and blends the colour through it. The offset
// is in path units and follows the transform; the blur is scaled by blurScale_ alone.
void Painter::shadow(const Path& path, Vec2 offset, float blur, Color c) {
    Path pp = toPixels(path.transformed(Affine::trs(offset, 0, {1, 1})));
    if (pp.empty() || w_ <= 0 || h_ <= 0) return;
    blur = std::max(0.0f, blur) * blurScale_;
    // A wide blur loses nothing when done on a smaller mask: work at 1/f of the resolution and
    // sample the mask back bilinearly.
    const int f = blur >= 8 ? 4 : blur >= 3 ? 2 : 1;
    const float inv = 1.0f / float(f);
    Path small = f == 1 ? pp : pp.transformed({inv, 0, 0, inv, 0, 0});
    Vec2 lo, hi;
    small.bounds(lo, hi);
    float sb = blur * inv;
    // Three sigmas plus two cells leave room for the blur to fade out. A blur of 10 gives f = 4,
    // sb = 2.5 and a margin of 9.5 cells.
    float m = sb * 3.0f + 2.0f;
    float limW = float(w_) * inv, limH = float(h_) * inv;
    // The box reaches past the canvas by the margin, since a shape just outside still blurs into
    // view. Anything further away is cut to limit the mask's size.
    int x0 = int(fastFloor(std::max(lo.x - m, -m))), y0 = int(fastFloor(std::max(lo.y - m, -m)));
    int x1 = int(fastCeil(std::min(hi.x + m, limW + m))) + 1;
    int y1 = int(fastCeil(std::min(hi.y + m, limH + m))) + 1;
    if (x0 >= x1 || y0 >= y1) return;
    std::vector<float> mask;
    coverage(small, FillRule::NonZero, x0, y0, x1, y1, mask);
    int bw = x1 - x0, bh = y1 - y0;
    if (sb > 0) blurChannel(mask, bw, bh, sb);
    ColorF sc = premul(c);
    const std::vector<float>* clip = clips_.empty() ? nullptr : &clips_.back();
    int px0 = std::max(0, x0 * f), py0 = std::max(0, y0 * f);
    int px1 = std::min(w_, x1 * f), py1 = std::min(h_, y1 * f);
    if (px0 >= px1 || py0 >= py1) return;
    // Per column: the mask column to the left and the weight of the one to its right.
    std::vector<int> colIndex(std::size_t(px1 - px0));
    std::vector<float> colWeight(std::size_t(px1 - px0));
    for (int x = px0; x < px1; ++x) {
        // Maps the pixel's centre to mask cells measured between their centres. With f = 4 and x0
        // = 0, pixel 3 gives 3.5/4 − 0.5 = 0.375, that is 0.375 of the way from cell 0 to cell 1.
        // At full resolution the two grids coincide.
        float sx = f == 1 ? float(x - x0) : (float(x) + 0.5f) * inv - 0.5f - float(x0);
        int ix = int(fastFloor(sx));
        float u = sx - float(ix);
        if (ix < 0) { ix = 0; u = 0; }
        // Keeps the right neighbour inside the mask; beyond the last cell that cell's value is
        // used. A mask one cell wide has no neighbour, so its weight is 0.
        if (ix > bw - 2) { ix = std::max(0, bw - 2); u = bw >= 2 ? 1.0f : 0.0f; }
        colIndex[std::size_t(x - px0)] = ix;
        colWeight[std::size_t(x - px0)] = u;
    }
    for (int y = py0; y < py1; ++y) {
        float sy = f == 1 ? float(y - y0) : (float(y) + 0.5f) * inv - 0.5f - float(y0);
        int iy = int(fastFloor(sy));
        float v = sy - float(iy);
        if (iy < 0) { iy = 0; v = 0; }
        if (iy > bh - 2) { iy = std::max(0, bh - 2); v = bh >= 2 ? 1.0f : 0.0f; }
        const float* r0 = mask.data() + std::size_t(iy) * std::size_t(bw);
        const float* r1 = bh >= 2 ? r0 + bw : r0;
        ColorF* dst = buf_.data() + std::size_t(y) * std::size_t(w_);
        const float* cl = clip ? clip->data() + std::size_t(y) * std::size_t(w_) : nullptr;
        for (int x = px0; x < px1; ++x) {
            int ix = colIndex[std::size_t(x - px0)];
            float u = colWeight[std::size_t(x - px0)];
            int ix1 = bw >= 2 ? ix + 1 : ix;
            float top = r0[ix] + (r0[ix1] - r0[ix]) * u, bot = r1[ix] + (r1[ix1] - r1[ix]) * u;
            float cov = top + (bot - top) * v;
            if (cl) cov *= cl[x];
            if (cov <= 1e-5f) continue;
            blendPixel(dst[x], scaled(sc, cov), Blend::Over);
        }
    }
}

// Approximates a Gaussian blur in place with three box blurs, each along the rows and then along
// the columns. Values outside the buffer count as zero, so content near the border fades; shadow()
// adds its margin for that reason.
void blurChannel(std::vector<float>& data, int w, int h, float sigma) {
    if (w <= 0 || h <= 0 || sigma <= 0 || data.size() < std::size_t(w) * std::size_t(h)) return;
    // Three box widths whose sum of variances matches sigma² (the usual construction).
    constexpr int n = 3;
    float wIdeal = std::sqrt(12.0f * sigma * sigma / n + 1.0f);
    int wl = int(std::floor(wIdeal));
    // Box widths must be odd to be centred on a pixel. For sigma 2 the ideal width is √17 ≈ 4.12,
    // so wl becomes 3 and wu 5; mIdeal is 1.5, m is 2, and the passes use widths 3, 3 and 5.
    if (wl % 2 == 0) --wl;
    int wu = wl + 2;
    float mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0f * wl - 4);
    int m = int(std::round(mIdeal));
    std::vector<float> tmp(std::size_t(std::max(w, h)) + 1);
    for (int pass = 0; pass < n; ++pass) {
        int r = ((pass < m ? wl : wu) - 1) / 2;
        if (r <= 0) continue;
        float inv = 1.0f / float(2 * r + 1);
        auto run = [&](float* base, int count, int stride) {
            // Running sum over a window [i − r, i + r]; outside the buffer counts as zero.
            for (int i = 0; i < count; ++i) tmp[std::size_t(i)] = base[std::size_t(i) * std::size_t(stride)];
            float s = 0;
            // Sums the first r values ahead of the loop, whose first step adds value r and so
            // completes the window around index 0. The values come from tmp, because base is
            // overwritten while older ones still have to be subtracted.
            for (int i = 0; i < std::min(r, count); ++i) s += tmp[std::size_t(i)];
            for (int i = 0; i < count; ++i) {
                int add = i + r, sub = i - r - 1;
                if (add < count) s += tmp[std::size_t(add)];
                if (sub >= 0) s -= tmp[std::size_t(sub)];
                // Adding and subtracting may leave a slightly negative remainder, which is cut off
                // at zero.
                base[std::size_t(i) * std::size_t(stride)] = std::max(0.0f, s * inv);
            }
        };
        for (int y = 0; y < h; ++y) run(data.data() + std::size_t(y) * std::size_t(w), w, 1);
        // Columns all at once, row by row, so memory is read in order.
        std::vector<float> col(std::size_t(w) * std::size_t(h));
        // The copy keeps the unblurred rows available, as they leave the window after data has
        // been overwritten.
        std::copy(data.begin(), data.begin() + std::ptrdiff_t(col.size()), col.begin());
        std::vector<float> sum(std::size_t(w), 0.0f);
        // Same preparation as for the rows, with one running sum per column.
        for (int y = 0; y < std::min(r, h); ++y)
            for (int x = 0; x < w; ++x) sum[std::size_t(x)] += col[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        for (int y = 0; y < h; ++y) {
            int add = y + r, sub = y - r - 1;
            const float* pa = add < h ? col.data() + std::size_t(add) * std::size_t(w) : nullptr;
            const float* ps = sub >= 0 ? col.data() + std::size_t(sub) * std::size_t(w) : nullptr;
            float* out = data.data() + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x) {
                float v = sum[std::size_t(x)];
                if (pa) v += pa[x];
                if (ps) v -= ps[x];
                sum[std::size_t(x)] = v;
                out[x] = std::max(0.0f, v * inv);
            }
        }
    }
}

// Blurs the whole canvas and takes no notice of the clip. The channels are premultiplied, so
// transparent pixels bring no colour into their surroundings.
void Painter::blur(float sigma) {
    sigma *= blurScale_;
    if (sigma <= 0 || buf_.empty()) return;
    std::vector<float> ch(buf_.size());
    for (int c = 0; c < 4; ++c) {
        // Relies on the four floats of a ColorF lying one after another, starting with r.
        for (std::size_t i = 0; i < buf_.size(); ++i) ch[i] = (&buf_[i].r)[c];
        blurChannel(ch, w_, h_, sigma);
        for (std::size_t i = 0; i < buf_.size(); ++i) (&buf_[i].r)[c] = ch[i];
    }
}

// Places the top-left corner of src at pixel (x, y), unscaled and regardless of the transform.
// Parts beyond the canvas are skipped, and the clip applies.
void Painter::composite(const Image& src, int x, int y, float opacity) {
    const std::vector<float>* clip = clips_.empty() ? nullptr : &clips_.back();
    opacity = clampf(opacity, 0, 1);
    for (int sy = 0; sy < src.height; ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= h_) continue;
        for (int sx = 0; sx < src.width; ++sx) {
            int dx = x + sx;
            if (dx < 0 || dx >= w_) continue;
            std::size_t i = std::size_t(dy) * std::size_t(w_) + std::size_t(dx);
            float k = opacity * (clip ? (*clip)[i] : 1.0f);
            if (k <= 0) continue;
            ColorF s = unpack(src.pixels[std::size_t(sy) * std::size_t(src.width) + std::size_t(sx)]);
            if (s.a <= 0) continue;
            blendPixel(buf_[i], scaled(s, k), Blend::Over);
        }
    }
}

// Stores a canvas-sized coverage mask, so clip edges are anti-aliased too. The transform is
// applied now and later changes do not affect the mask. A path without area leaves the mask at
// zero, which hides all clipped drawing until popClip().
void Painter::pushClip(const Path& path, FillRule rule) {
    std::vector<float> mask = takeMask(std::size_t(std::max(w_, 0)) * std::size_t(std::max(h_, 0)));
    Path pp = toPixels(path);
    Vec2 lo, hi;
    pp.bounds(lo, hi);
    int x0 = std::max(0, int(fastFloor(lo.x))), y0 = std::max(0, int(fastFloor(lo.y)));
    int x1 = std::min(w_, int(fastCeil(hi.x)) + 1), y1 = std::min(h_, int(fastCeil(hi.y)) + 1);
    if (!pp.empty() && x0 < x1 && y0 < y1) {
        coverage(pp, rule, x0, y0, x1, y1, scratch_);
        int bw = x1 - x0;
        for (int y = y0; y < y1; ++y)
            std::copy_n(scratch_.data() + std::size_t(y - y0) * std::size_t(bw), bw,
                        mask.data() + std::size_t(y) * std::size_t(w_) + std::size_t(x0));
    }
    if (!clips_.empty()) {
        const std::vector<float>& prev = clips_.back();
        // Multiplying in the previous mask makes the top one contain all those below it, so
        // drawing looks at a single mask. Where both are 0.5 the result is 0.25.
        for (std::size_t i = 0; i < mask.size(); ++i) mask[i] *= prev[i];
    }
    clips_.push_back(std::move(mask));
}

void Painter::popClip() {
    // A pop without a matching push is ignored.
    if (clips_.empty()) return;
    if (clips_.back().capacity() <= kPoolMaxPixels && pool().masks.size() < kPoolMaxMasks)
        pool().masks.push_back(std::move(clips_.back()));
    clips_.pop_back();
}

}  // namespace eng
