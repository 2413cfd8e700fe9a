// World sprites: bottles and glass, platforms, obstacles, the crate, the slingshot, the ball
// and its effects. Recipes draw in hundredths of a world unit, y down.
//
// Sections: Bottles · Wood, stone and metal surfaces · Obstacles and the crate · The slingshot ·
// Effects · The ball · The catalogue · Bottle outlines

#include <algorithm>
#include <cmath>
#include <string>

#include "art/ArtInternal.h"

namespace game {

namespace art {

namespace {

// Smoothstep: 0 and 1 map to themselves and the slope is 0 at both ends, so curves built from it
// meet straight sections without a kink. For example, 0.25 gives 0.0625 × 2.5 ≈ 0.156.
float smooth01(float t) {
    t = eng::clampf(t, 0, 1);
    return t * t * (3 - 2 * t);
}

// The larger of a and b, with the corner rounded where they come within k of each other. When they
// differ by k or more the result is the exact maximum; when equal it is k / 4 above them. k must
// be above 0, since it is a divisor.
float smoothMax(float a, float b, float k) {
    float h = eng::clampf(0.5f + 0.5f * (a - b) / k, 0, 1);
    return b + (a - b) * h + k * h * (1 - h);
}

// ---------------------------------------------------------------------------------------------
// Bottles: a body given by its half-width at each height, plus a lip or a cap.

constexpr float kBw = 36, kBh = 90, kBcx = 18;

// Describes a silhouette in the 36×90 bottle space, symmetric about x = 18. drawBottle and
// bottleOutline both start from it, so a change here moves the picture and the collider together.
struct BottleForm {
    float top = 6;       // top of the glass (below the lip or cap)
    // The remaining 2.5 below the glass leaves room for the 2.2 of outline that shows outside it.
    float bottom = 87.5f;
    float corner = 4;    // rounding of the bottom corners
    // Half-width of the glass at height y, before the bottom corners are rounded. formHalf calls
    // it unchecked, so every form has to supply one.
    float (*half)(float y) = nullptr;
    bool cap = false;    // metal crown cap instead of a glass lip
};

// A straight neck down to y = 24, then an eased shoulder to the full 13.5 at y = 46. Halfway, at y
// = 35, it is 9.15.
float wineHalf(float y) {
    if (y < 24) return 4.8f;
    return 4.8f + (13.5f - 4.8f) * smooth01((y - 24) / 22);
}

// A round belly joined to a straight neck: the half-width of a circle of radius 15.5 around y =
// 63, combined with the neck's 4.8.
float flaskHalf(float y) {
    float cy = 63, r = 15.5f;
    float d = std::fabs(y - cy);
    float circ = d < r ? std::sqrt(r * r - d * d) : 0;
    // Below the centre the width is held at 10.5 or more, so the bottle gets a foot to stand on
    // instead of closing like a ball. The circle falls under that at about y = 74.4.
    float body = y > cy ? std::max(circ, 10.5f) : circ;
    // The smooth maximum rounds the crease where the neck meets the belly. At y = 40 the circle
    // contributes 0 and the result is exactly 4.8.
    return smoothMax(body, 4.8f, 3.5f);
}

float sodaHalf(float y) {
    struct K { float y, h; };
    static constexpr K keys[] = {{14, 4.6f}, {23, 4.8f}, {40, 11.5f}, {50, 12.5f}, {59, 10.6f},
                                 {69, 12.5f}, {90, 12.5f}};
    if (y <= keys[0].y) return keys[0].h;
    for (std::size_t i = 1; i < std::size(keys); ++i)
        if (y <= keys[i].y) {
            // Position between the two neighbouring keys, 0 to 1. At y = 45, between 40 and 50, it
            // is 0.5, and the half-width is 12.
            float t = (y - keys[i - 1].y) / (keys[i].y - keys[i - 1].y);
            return keys[i - 1].h + (keys[i].h - keys[i - 1].h) * smooth01(t);
        }
    return keys[std::size(keys) - 1].h;
}

// An unknown shape name does not fail: it falls through to the wine form.
BottleForm bottleForm(std::string_view shape) {
    if (shape == "flask") return {10, 87.5f, 3.5f, flaskHalf, false};
    if (shape == "soda") return {13, 87.5f, 4.5f, sodaHalf, true};
    return {5, 87.5f, 4.0f, wineHalf, false};
}

// The form's half-width with the bottom corners rounded off. It serves the outline, the highlights
// and the collider alike, so they agree on where the glass ends.
float formHalf(const BottleForm& f, float y) {
    float h = f.half(y);
    float yc = f.bottom - f.corner;
    if (y > yc) {
        float d = y - yc;
        // Follows a quarter circle over the last corner units. For the wine form, 13.5 wide with
        // corner 4, y = 83.5 gives 13.5, y = 85.5 gives about 12.96 and y = 87.5 gives 9.5. The
        // clamp keeps the square root away from negative values.
        h = h - f.corner + std::sqrt(std::max(0.0f, f.corner * f.corner - d * d));
    }
    return h;
}

Path bottleBody(const BottleForm& f) {
    std::vector<Vec2> left, right;
    // The loop has no end condition of its own: y is capped at the bottom, and the break comes
    // after that row is stored. The exact bottom edge is therefore included even when steps of 0.5
    // do not land on it.
    for (float y = f.top;; y += 0.5f) {
        float yy = std::min(y, f.bottom);
        float h = formHalf(f, yy);
        left.push_back({kBcx - h, yy});
        right.push_back({kBcx + h, yy});
        if (yy >= f.bottom) break;
    }
    std::vector<Vec2> pts = left;
    // The left side runs downwards, so the right side is added in reverse, upwards. In the same
    // order the polygon would cross itself.
    pts.insert(pts.end(), right.rbegin(), right.rend());
    return Path::polygon(pts);
}

// Both tops overlap the glass so no gap shows: the cap ends at 14.5 while the soda glass starts at
// 13, and the lip reaches 3 below f.top. bottleOutline repeats the half-widths 6.4 and 6.2 and the
// upper edges 4.5 and f.top − 2.5; change them there too.
Path bottleTop(const BottleForm& f) {
    if (f.cap) return Path::roundRect(kBcx - 6.4f, 4.5f, 12.8f, 10, 2.2f);
    return Path::roundRect(kBcx - 6.2f, f.top - 2.5f, 12.4f, 5.5f, 2.2f);
}

// Paints from back to front: outlines, glass, then label and highlights clipped to the glass, and
// last the lip or cap, which covers the upper end of the body.
void drawBottle(Painter& p, std::string_view shape, Color glass) {
    BottleForm f = bottleForm(shape);
    Path body = bottleBody(f), top = bottleTop(f);
    Color line = eng::shade(glass, -0.62f);
    float bodyTop = f.top;

    // Outline behind, then the glass.
    p.stroke(body, 4.4f, line);
    p.stroke(top, 4.4f, line);
    // The brightest stop is left of the middle and the right edge is darkest, which makes the flat
    // shape look round and lit from the left.
    Paint glassPaint = Paint::linear({kBcx - 14, 0}, {kBcx + 14, 0},
                                     {{0, eng::shade(glass, -0.30f)},
                                      {0.32f, eng::shade(glass, 0.28f)},
                                      {0.6f, glass},
                                      {1, eng::shade(glass, -0.42f)}});
    p.fill(body, glassPaint);

    // Until popClip, drawing is cut to the glass. The label can therefore be plain rectangles of
    // the full canvas width and still follow the curve of the sides.
    p.pushClip(body);
    // Thicker glass at the base and a darker shoulder give it volume.
    p.ellipse({kBcx, f.bottom + 1}, 16, 6, rgb(0x000000, 0.22f));
    p.fill(Path::rect(0, bodyTop, kBw, 10), vgrad(bodyTop, bodyTop + 10, eng::withAlpha(line, 0.35f), eng::withAlpha(line, 0)));

    // The label.
    Color paper = rgb(0xFFF4DA), ink = eng::shade(glass, -0.25f);
    // The flask has a round label on its belly; the other shapes have a band from side to side.
    if (shape == "flask") {
        Vec2 c{kBcx, 65};
        p.circle(c, 8.6f, eng::shade(paper, -0.18f));
        p.circle(c, 7.6f, vgrad(57, 73, paper, rgb(0xF1DDB4)));
        p.fill(starShape({c.x, c.y + 0.3f}, 4.6f, 0.48f, 0.5f), ink);
    } else {
        // The soda label starts below the waist at y = 59, on the lower bulge; the wine label lies
        // on the straight part of the body, below y = 46.
        float y0 = shape == "soda" ? 64.0f : 52.0f, y1 = shape == "soda" ? 79.0f : 73.0f;
        p.fill(Path::rect(0, y0, kBw, y1 - y0), vgrad(y0, y1, paper, rgb(0xEED8AE)));
        p.fill(Path::rect(0, y0, kBw, 1.6f), ink);
        p.fill(Path::rect(0, y1 - 1.6f, kBw, 1.6f), ink);
        float mid = (y0 + y1) * 0.5f;
        if (shape == "soda") {
            Path swoosh;
            swoosh.moveTo({4, mid + 2}).cubicTo({12, mid - 5}, {22, mid + 6}, {32, mid - 2});
            p.stroke(swoosh, 2.6f, ink);
        } else {
            p.circle({kBcx, mid}, 5.2f, ink);
            p.fill(starShape({kBcx, mid + 0.3f}, 3.6f, 0.48f, 0.5f), paper);
        }
        // Paper is lit like the glass: shade its right side.
        p.fill(Path::rect(0, y0, kBw, y1 - y0),
               Paint::linear({kBcx - 14, 0}, {kBcx + 14, 0},
                             {{0, rgb(0x000000, 0.12f)}, {0.35f, rgb(0x000000, 0)}, {1, rgb(0x000000, 0.28f)}}));
    }

    // Highlights: a long streak following the left side, a short one on the neck, a glint.
    std::vector<Vec2> streak, rim;
    // Starts below the neck, where the body is wide enough for a streak; the neck gets its own
    // short line further down.
    float yStart = shape == "flask" ? 52.0f : shape == "soda" ? 34.0f : 34.0f;
    for (float y = yStart; y <= f.bottom - 7; y += 1) {
        float h = formHalf(f, y);
        // The offsets are shares of the half-width, not fixed distances, so both streaks bend with
        // the silhouette.
        streak.push_back({kBcx - h * 0.62f, y});
        rim.push_back({kBcx + h * 0.74f, y});
    }
    p.polyline(streak, 3.2f, rgb(0xFFFFFF, 0.55f));
    p.polyline(rim, 1.4f, rgb(0xFFFFFF, 0.22f));
    float neckTop = bodyTop + 2, neckBot = shape == "flask" ? 44.0f : 22.0f;
    p.line({kBcx - 2.4f, neckTop + 1}, {kBcx - 2.4f, neckBot}, 1.8f, rgb(0xFFFFFF, 0.5f));
    p.circle({kBcx - formHalf(f, yStart) * 0.35f, yStart - 1}, 1.3f, rgb(0xFFFFFF, 0.8f));
    // The clip has to end here, because the lip and the cap extend above the glass and would be
    // cut off.
    p.popClip();

    // Lip or crown cap.
    if (f.cap) {
        p.fill(top, vgrad(4.5f, 14.5f, rgb(0xF2F4F7), rgb(0x8D97A3)));
        // Four grooves, at x = 13.5, 16.5, 19.5 and 22.5. The extra 0.1 in the limit keeps the
        // last one despite rounding.
        for (float x = kBcx - 4.5f; x <= kBcx + 4.6f; x += 3)
            p.line({x, 7}, {x, 12.5f}, 1.0f, rgb(0x5C6670, 0.6f));
        p.line({kBcx - 5, 6.2f}, {kBcx + 5, 6.2f}, 1.0f, rgb(0xFFFFFF, 0.8f));
    } else {
        p.fill(top, vgrad(f.top - 2.5f, f.top + 3, eng::shade(glass, 0.35f), eng::shade(glass, -0.2f)));
        p.line({kBcx - 4, f.top - 1.2f}, {kBcx + 1, f.top - 1.2f}, 1.0f, rgb(0xFFFFFF, 0.6f));
    }
}

// ---------------------------------------------------------------------------------------------
// Wood, stone and metal surfaces.

constexpr Color kWood = rgb(0xC98A4B), kWoodLight = rgb(0xE0A865), kWoodDark = rgb(0x8A5528),
                kWoodLine = rgb(0x5A3416);

// Draws wavy lines along the rectangle, not along any particular shape, so callers set a clip
// first. The random numbers come from the seed alone; adding or moving a draw from r changes every
// line that follows.
void woodGrain(Painter& p, float x0, float y0, float w, float h, std::uint32_t seed, bool vertical) {
    Rng r(seed);
    // About one line per 5.5 units across the grain and at least two. A strip 24 high gets four.
    int lines = std::max(2, int((vertical ? w : h) / 5.5f));
    for (int i = 0; i < lines; ++i) {
        // Each line has its own lane and strays at most a quarter of a lane from its middle, so
        // the spacing looks irregular without lines bunching up.
        float t = (float(i) + 0.5f + r.range(-0.25f, 0.25f)) / float(lines);
        Path g;
        float amp = r.range(0.3f, 1.1f), ph = r.range(0, 6.28f), freq = r.range(0.03f, 0.07f);
        float len = vertical ? h : w;
        for (float s = 0; s <= len; s += 2) {
            // A slow sine wave; amplitude, phase and frequency are drawn once per line, so
            // neighbours do not run parallel.
            float off = amp * std::sin(s * freq + ph);
            Vec2 q = vertical ? Vec2{x0 + t * w + off, y0 + s} : Vec2{x0 + s, y0 + t * h + off};
            if (s == 0) g.moveTo(q); else g.lineTo(q);
        }
        p.stroke(g, r.range(0.6f, 1.1f), eng::withAlpha(kWoodDark, r.range(0.25f, 0.45f)));
    }
}

// A soft dark disc peeks out at the lower right and the bright spot sits at the upper left, in
// keeping with the light on the wood.
void nail(Painter& p, Vec2 c, float r = 1.9f) {
    p.circle({c.x + 0.3f, c.y + 0.5f}, r + 0.4f, rgb(0x000000, 0.25f));
    p.circle(c, r, Paint::radial({c.x - r * 0.35f, c.y - r * 0.35f}, r * 1.3f,
                                 {{0, rgb(0xE6E9ED)}, {1, rgb(0x59616B)}}));
}

// W is the length in hundredths of a unit. It also seeds the noise and the grain, so each length
// has its own pattern, and the same one on every run.
void drawPlank(Painter& p, float W) {
    const float H = 30;
    // Inset by 1.5, half the width of the final outline, so that outline stays within the canvas.
    Path body = Path::roundRect(1.5f, 1.5f, W - 3, H - 3, 7);
    p.fill(body, Paint::noise({80, 6}, std::uint32_t(W), kWood, kWoodLight, 4));
    p.pushClip(body);
    woodGrain(p, 0, 3, W, H - 6, std::uint32_t(W) + 3, false);
    // Board joints every unit, with a nail pair either side.
    int boards = std::max(1, int(std::lround(W / 100)));
    for (int b = 1; b < boards; ++b) {
        float x = W * float(b) / float(boards);
        p.line({x, 0}, {x, H}, 1.8f, eng::withAlpha(kWoodLine, 0.8f));
        p.line({x + 1.4f, 0}, {x + 1.4f, H}, 1.0f, rgb(0xFFFFFF, 0.25f));
    }
    p.fill(Path::rect(0, 0, W, 9), vgrad(1.5f, 9, rgb(0xFFFFFF, 0.38f), rgb(0xFFFFFF, 0)));
    p.fill(Path::rect(0, 19, W, 11), vgrad(19, 29, rgb(0x000000, 0), rgb(0x000000, 0.28f)));
    p.popClip();
    // Runs over the joints and also both ends, so the end boards get nails too.
    for (int b = 0; b <= boards; ++b) {
        float x = W * float(b) / float(boards);
        for (float dx : {-7.0f, 7.0f}) {
            float nx = x + dx;
            // Drops the nail that would fall off the plank at either end. For W = 300, nails
            // remain at x = 7, 93, 107, 193, 207 and 293, in two rows.
            if (nx < 6 || nx > W - 6) continue;
            nail(p, {nx, 9});
            nail(p, {nx, 21});
        }
    }
    // Stroked last and without the clip, so it covers the cut ends of joints and grain with its
    // full width.
    p.stroke(body, 3.0f, kWoodLine);
}

// The stone counterpart of drawPlank, with the same height and layering. Seams, specks and cracks
// share one generator seeded from W, so a change to an early step also shifts the later ones.
void drawSlab(Painter& p, float W) {
    const float H = 30;
    Path body = Path::roundRect(1.5f, 1.5f, W - 3, H - 3, 6);
    Color lineC = rgb(0x4A525C);
    p.fill(body, Paint::noise({16, 14}, std::uint32_t(W) + 11, rgb(0x9099A4), rgb(0xC3CAD1), 4));
    p.pushClip(body);
    Rng r(std::uint32_t(W) * 7 + 1);
    // Blocks: offset seams, bevelled.
    float x = 0;
    int k = 0;
    while (x < W - 20) {
        // Blocks are 38 to 56 long at random.
        x += r.range(38, 56);
        // A seam closer than 18 to the right end is left out, so the slab does not finish in a
        // thin sliver.
        if (x > W - 18) break;
        p.line({x, 0}, {x, H}, 1.7f, eng::withAlpha(lineC, 0.75f));
        p.line({x + 1.5f, 2}, {x + 1.5f, H - 2}, 1.0f, rgb(0xFFFFFF, 0.35f));
        ++k;
    }
    // Scales with length to keep the density even: 22 specks for W = 200, 33 for 300.
    for (int i = 0; i < int(W / 9); ++i) {
        Vec2 c{r.range(4, W - 4), r.range(6, H - 4)};
        p.circle(c, r.range(0.5f, 1.3f), eng::withAlpha(lineC, r.range(0.2f, 0.45f)));
    }
    for (int i = 0; i < int(W / 90) + 1; ++i) {
        // Cracks start at least 30 before the right end and reach at most 12 further, so they stay
        // on the slab.
        Vec2 a{r.range(10, W - 30), r.range(8, 22)};
        Path c;
        c.moveTo(a).lineTo(a + Vec2{r.range(3, 6), r.range(-3, 3)}).lineTo(a + Vec2{r.range(7, 12), r.range(-4, 4)});
        p.stroke(c, 0.8f, eng::withAlpha(lineC, 0.55f));
    }
    p.fill(Path::rect(0, 0, W, 8), vgrad(1.5f, 8, rgb(0xFFFFFF, 0.5f), rgb(0xFFFFFF, 0)));
    p.fill(Path::rect(0, 20, W, 10), vgrad(20, 29, rgb(0x000000, 0), rgb(0x000000, 0.3f)));
    p.popClip();
    p.stroke(body, 3.0f, lineC);
}

void drawGirder(Painter& p, float W) {
    const float H = 30;
    Path body = Path::roundRect(1.5f, 1.5f, W - 3, H - 3, 5);
    Color lineC = rgb(0x26313C);
    p.fill(body, Paint::linear({0, 1.5f}, {0, 28.5f},
                               {{0, rgb(0xDCE4EA)}, {0.22f, rgb(0xA9B6C2)}, {0.55f, rgb(0x7E8D9B)},
                                {1, rgb(0x4F5C69)}}));
    p.pushClip(body);
    // Hazard stripes at both ends show that it moves.
    for (float end : {0.0f, W - 20}) {
        // Marks out one striped end, 20 wide; the loop handles the left and then the right one.
        Path band = Path::rect(end, 0, 20, H);
        p.fill(band, rgb(0xFFC61A));
        // A second clip inside the first: the slanted stripes are much wider than the end band and
        // would otherwise run into the bare metal.
        p.pushClip(band);
        // A stripe leans 30 to the right on its way up, so the first starts 30 left of the band to
        // fill its upper left corner. Black and yellow take 4.5 each of the pitch of 9.
        for (float s = end - 30; s < end + 30; s += 9)
            p.polygon({{s, H}, {s + 4.5f, H}, {s + 4.5f + H, 0}, {s + H, 0}}, rgb(0x2B2B2B));
        p.popClip();
        p.fill(band, vgrad(0, H, rgb(0xFFFFFF, 0.3f), rgb(0x000000, 0.3f)));
        // The dividing line belongs on the inner side of the band: x = 20 at the left end, W − 20
        // at the right.
        float edge = end == 0 ? 20.0f : W - 20;
        p.line({edge, 0}, {edge, H}, 1.6f, eng::withAlpha(lineC, 0.8f));
    }
    p.fill(Path::rect(20, 13.2f, W - 40, 3.6f), rgb(0x3B4753, 0.55f));
    p.line({20, 17.3f}, {W - 20, 17.3f}, 0.8f, rgb(0xFFFFFF, 0.35f));
    p.popClip();
    // Counts gaps, not bolts; the loop places one pair more. W = 200 gives 4 gaps and 5 pairs from
    // x = 28 to 172, 36 apart. The minimum of 2 also keeps the division below away from zero.
    int bolts = std::max(2, int((W - 40) / 36));
    for (int i = 0; i <= bolts; ++i) {
        float x = 28 + (W - 56) * float(i) / float(bolts);
        nail(p, {x, 7.5f}, 2.3f);
        nail(p, {x, 22.5f}, 2.3f);
    }
    p.stroke(body, 3.0f, lineC);
}

// ---------------------------------------------------------------------------------------------
// Obstacles and the crate.

void drawSpikeBall(Painter& p) {
    // Centre of an 80×80 canvas. The tips at 36.5 plus half the outline reach 38.6, just inside
    // the edge at 40.
    Vec2 c{40, 40};
    Color lineC = rgb(0x1E232B);
    Path spikes;
    for (int i = 0; i < 12; ++i) {
        float a = (float(i) * 30.0f) * eng::kDeg2Rad, da = 12.0f * eng::kDeg2Rad;
        // Twelve triangles 30° apart. Their bases lie at radius 22, inside the ball of 25, so the
        // ball covers the joint.
        spikes.addPolygon({{c.x + 22 * std::cos(a - da), c.y + 22 * std::sin(a - da)},
                           {c.x + 36.5f * std::cos(a), c.y + 36.5f * std::sin(a)},
                           {c.x + 22 * std::cos(a + da), c.y + 22 * std::sin(a + da)}});
    }
    Path ball = Path::circle(c, 25);
    // Both outlines go first. The spike fill then covers the ball's outline where a spike comes
    // out, and the dark ring remains only between the spikes.
    p.stroke(spikes, 4.2f, lineC);
    p.stroke(ball, 4.2f, lineC);
    p.fill(spikes, Paint::radial({30, 28}, 44, {{0, rgb(0xE4E8EE)}, {0.6f, rgb(0x9AA3AE)}, {1, rgb(0x59616C)}}));
    p.fill(ball, Paint::radial({31, 30}, 34, {{0, rgb(0x8A93A0)}, {0.55f, rgb(0x4B5360)}, {1, rgb(0x262B33)}}));
    p.pushClip(ball);
    // Fades to transparent at its own edge, which gives a soft reflection without a blur.
    p.ellipse({33, 29}, 11, 7, Paint::radial({33, 29}, 11, 7, {{0, rgb(0xFFFFFF, 0.55f)}, {1, rgb(0xFFFFFF, 0)}}));
    p.arc(c, 21, 20, 110, 2.0f, rgb(0xFFFFFF, 0.15f));
    p.popClip();
    p.circle({31, 29}, 2.2f, rgb(0xFFFFFF, 0.85f));
}

void drawLog(Painter& p) {
    Vec2 c{35, 35};
    Color lineC = rgb(0x43260F);
    Path bark = Path::circle(c, 32);
    p.stroke(bark, 3.6f, lineC);
    p.fill(bark, Paint::noise({6, 6}, 5, rgb(0x6B3F1D), rgb(0x8E5A2C), 3));
    // The cut face is moved half a unit up and left, so slightly more bark shows at the lower
    // right. Rings and heart use the same offset.
    Path face = Path::circle({c.x - 0.5f, c.y - 0.5f}, 26.5f);
    p.fill(face, Paint::radial({c.x - 6, c.y - 6}, 34, {{0, rgb(0xF2CB8D)}, {0.7f, rgb(0xDDA461)}, {1, rgb(0xC2853F)}}));
    p.pushClip(face);
    for (float r : {5.5f, 10.5f, 15.5f, 20.5f, 25.0f}) {
        Path ring;
        // 72 steps of 5° and one extra point return to the start. The wave has three whole periods
        // per turn, so the ends of the ring meet.
        for (int i = 0; i <= 72; ++i) {
            float a = float(i) * 5 * eng::kDeg2Rad;
            // Using r as the phase turns the bulges from ring to ring, so the rings are not plain
            // copies. The largest reaches 25.6, still inside the face of 26.5.
            float rr = r + 0.6f * std::sin(a * 3 + r);
            Vec2 q{c.x - 0.5f + rr * std::cos(a), c.y - 0.5f + rr * std::sin(a)};
            if (i == 0) ring.moveTo(q); else ring.lineTo(q);
        }
        p.stroke(ring, 1.1f, rgb(0x9C6530, 0.55f));
    }
    // A thin wedge from the centre to the rim, a drying crack; the clip trims its wide end to the
    // face.
    p.polygon({{c.x, c.y}, {c.x + 27, c.y + 6}, {c.x + 27, c.y + 9}}, rgb(0x7A4A22, 0.8f));
    p.popClip();
    p.stroke(face, 1.6f, rgb(0x5E3716, 0.8f));
    p.circle({c.x - 0.5f, c.y - 0.5f}, 2.2f, rgb(0x9C6530));
}

void drawAnchor(Painter& p) {
    Vec2 c{18, 18};
    Path plate = Path::circle(c, 14.5f);
    p.stroke(plate, 3.2f, rgb(0x26313C));
    p.fill(plate, Paint::radial({13, 12}, 20, {{0, rgb(0xE6ECF1)}, {0.6f, rgb(0xA3AFBB)}, {1, rgb(0x66737F)}}));
    std::vector<Vec2> hex;
    for (int i = 0; i < 6; ++i) {
        // Starting at 30° puts a corner of the hexagon at the top and at the bottom and makes its
        // left and right sides vertical.
        float a = (float(i) * 60 + 30) * eng::kDeg2Rad;
        hex.push_back({c.x + 7.5f * std::cos(a), c.y + 7.5f * std::sin(a)});
    }
    // The same hexagon, moved slightly down and right, serves as the bolt's shadow, so it must be
    // drawn before the bolt.
    p.fill(Path::polygon(hex).transformed(eng::Affine::trs({0.6f, 0.9f}, 0, {1, 1})), rgb(0x000000, 0.3f));
    p.polygon(hex, vgrad(10, 26, rgb(0xC7D0D8), rgb(0x57636F)));
    p.stroke(Path::polygon(hex), 1.4f, rgb(0x26313C));
    p.circle(c, 2.6f, rgb(0x26313C));
    p.circle({c.x - 0.6f, c.y - 0.6f}, 0.9f, rgb(0xFFFFFF, 0.7f));
}

// Paints wood into any shape. The rectangle sets where grain and shading are laid out, while the
// shape only clips them; for the crate's diagonal brace the rectangle is the whole inside. The
// outline is left to the caller.
void plankBoard(Painter& p, const Path& shape, float x0, float y0, float w, float h, std::uint32_t seed,
                bool vertical) {
    // The noise is stretched along the grain, 60 by 6, and turned with it.
    p.fill(shape, Paint::noise(vertical ? Vec2{6, 60} : Vec2{60, 6}, seed, kWood, kWoodLight, 3));
    p.pushClip(shape);
    woodGrain(p, x0, y0, w, h, seed + 1, vertical);
    if (vertical) {
        // An upright board is lit from its left edge and darkened over the right 35%; a lying one
        // from the top and towards the bottom.
        p.fill(Path::rect(x0, y0, w * 0.3f, h), Paint::linear({x0, 0}, {x0 + w * 0.3f, 0}, {{0, rgb(0xFFFFFF, 0.3f)}, {1, rgb(0xFFFFFF, 0)}}));
        p.fill(Path::rect(x0 + w * 0.65f, y0, w * 0.35f, h), Paint::linear({x0 + w * 0.65f, 0}, {x0 + w, 0}, {{0, rgb(0x000000, 0)}, {1, rgb(0x000000, 0.25f)}}));
    } else {
        p.fill(Path::rect(x0, y0, w, h * 0.3f), vgrad(y0, y0 + h * 0.3f, rgb(0xFFFFFF, 0.3f), rgb(0xFFFFFF, 0)));
        p.fill(Path::rect(x0, y0 + h * 0.65f, w, h * 0.35f), vgrad(y0 + h * 0.65f, y0 + h, rgb(0x000000, 0), rgb(0x000000, 0.25f)));
    }
    p.popClip();
}

void drawCrate(Painter& p) {
    // The side of the square canvas; the boards and nails are placed from it, so 60 here goes with
    // the 0.6 units in addWorldArt.
    const float S = 60;
    Path outer = Path::roundRect(2, 2, S - 4, S - 4, 4);
    p.fill(outer, kWoodDark);
    // The dark inside, seen between the boards.
    p.fill(Path::rect(9, 9, S - 18, S - 18), vgrad(9, S - 9, rgb(0x5A3416), rgb(0x7A4A22)));
    // Lines at 19.5, 30 and 40.5 divide the back wall into four slats of 10.5, from 9 to 51.
    for (float y = 9 + 10.5f; y < S - 10; y += 10.5f)
        p.line({9, y}, {S - 9, y}, 1.0f, rgb(0x3E230E, 0.8f));
    // Diagonal brace.
    Path brace;
    // A band from the lower left to the upper right corner of the inside. The frame boards are
    // drawn later and cover its tips.
    brace.addPolygon({{9, S - 15}, {15, S - 9}, {S - 9, 15}, {S - 15, 9}});
    p.shadow(brace, {0, 1.5f}, 1.2f, rgb(0x000000, 0.4f));
    plankBoard(p, brace, 9, 9, S - 18, S - 18, 21, false);
    p.stroke(brace, 1.4f, kWoodLine);
    // Frame boards: top, bottom, left, right.
    Path top = Path::rect(2, 2, S - 4, 8), bottom = Path::rect(2, S - 10, S - 4, 8);
    Path left = Path::rect(2, 9, 8, S - 18), right = Path::rect(S - 10, 9, 8, S - 18);
    // The sides are painted first, so the top and bottom boards lie over their ends. The seeds
    // differ to give each board its own grain.
    plankBoard(p, left, 2, 9, 8, S - 18, 31, true);
    plankBoard(p, right, S - 10, 9, 8, S - 18, 37, true);
    plankBoard(p, top, 2, 2, S - 4, 8, 41, false);
    plankBoard(p, bottom, 2, S - 10, S - 4, 8, 43, false);
    // Outlines wait until all four boards are painted, or a later board would cover part of an
    // earlier outline.
    for (const Path* b : {&left, &right, &top, &bottom}) p.stroke(*b, 1.2f, eng::withAlpha(kWoodLine, 0.8f));
    for (Vec2 n : {Vec2{6, 6}, Vec2{S - 6, 6}, Vec2{6, S - 6}, Vec2{S - 6, S - 6}}) nail(p, n, 1.6f);
    p.stroke(outer, 2.6f, kWoodLine);
}

// A broken board: straight on three sides, splintered at one end.
void drawCratePiece(Painter& p, int which) {
    // The number encodes the piece: 0 and 1 lie flat, 2 and 3 stand upright, and odd ones are
    // splintered at the opposite end. addWorldArt uses the same test to choose the canvas size.
    bool vertical = which >= 2;
    float L = 60, T = 14;
    Rng r(std::uint32_t(which) + 90);
    std::vector<Vec2> pts;
    // Along a horizontal board from the clean end (x = 2) to the splintered end (x ≈ L − 2).
    pts.push_back({2, 2});
    // Leaves 10 for the splinters. The longest adds 8 and so stops at L − 2.
    float xEnd = L - 10;
    pts.push_back({xEnd, 2});
    int teeth = 4;
    for (int i = 1; i < teeth; ++i) {
        // Three points between the edges, at y = 4.5, 7 and 9.5. Odd ones stick out by 5 to 8 and
        // even ones by at most 2, which makes the zigzag.
        float y = 2 + (T - 4) * float(i) / float(teeth);
        pts.push_back({xEnd + (i % 2 ? r.range(5, 8) : r.range(0, 2)), y});
    }
    pts.push_back({xEnd + r.range(2, 4), T - 2});
    pts.push_back({2, T - 2});
    bool flip = which % 2 == 1;  // splinters at the other end
    for (Vec2& q : pts) {
        // The flip comes before the swap: at this point x still runs along the board. After the
        // swap it would mirror the thickness instead.
        if (flip) q.x = L - q.x;
        if (vertical) q = {q.y, q.x};
    }
    Path board = Path::polygon(pts);
    // Size of the box after the possible swap, so that plankBoard lays its grain along the board.
    float w = vertical ? T : L, h = vertical ? L : T;
    p.stroke(board, 2.6f, kWoodLine);
    plankBoard(p, board, 0, 0, w, h, std::uint32_t(which) * 13 + 5, vertical);
    // The nail sits 6 from the clean end, so it has to follow both the flip and the swap.
    Vec2 n = vertical ? Vec2{T * 0.5f, flip ? L - 6 : 6} : Vec2{flip ? L - 6 : 6, T * 0.5f};
    nail(p, n, 1.6f);
}

// ---------------------------------------------------------------------------------------------
// The slingshot.

struct StandTheme {
    // Base colours only; outlines, light and shade are derived from them, so a theme needs just
    // these three.
    Color wood, rock, grass;
};

// drawStand and drawPost index this table without a check, so theme must be 0 to 3. A fifth row
// also needs the loop in addWorldArt extended.
constexpr StandTheme kStandThemes[4] = {
    {rgb(0xA8682F), rgb(0xA2ABB5), rgb(0x5DBB3C)},
    {rgb(0xB4622B), rgb(0xB8A096), rgb(0x7DAA3A)},
    {rgb(0x8E5A44), rgb(0x928BA8), rgb(0x4F9A5A)},
    {rgb(0x6E4C3C), rgb(0x66728A), rgb(0x2F6B57)},
};

// The short post with its stones and grass, on a 50×130 canvas whose lower edge is the ground.
// Layers go from the post to the grass, so the stones hide its foot and the grass hides theirs.
void drawStand(Painter& p, int theme) {
    const StandTheme& t = kStandThemes[theme];
    const float W = 50, H = 130;
    Color line = eng::shade(t.wood, -0.62f);
    // The post, a little narrower at the top.
    Path post = Path::polygon({{17, 4}, {33, 4}, {35, 112}, {15, 112}});
    Path postR = Path().addRoundRect(16, 3, 18, 14, 5);
    // Post and rounded head are outlined together before either is filled, so they merge into one
    // piece. Both use one paint in canvas coordinates, which keeps the shading continuous across
    // them.
    p.stroke(post, 4.4f, line);
    p.stroke(postR, 4.4f, line);
    Paint woodPaint = Paint::linear({15, 0}, {35, 0}, {{0, eng::shade(t.wood, 0.25f)}, {0.45f, t.wood}, {1, eng::shade(t.wood, -0.35f)}});
    p.fill(post, woodPaint);
    p.fill(postR, woodPaint);
    p.pushClip(post);
    woodGrain(p, 15, 0, 20, 112, 77 + std::uint32_t(theme), true);
    p.popClip();
    // Binding where the fork sits.
    p.fill(Path::roundRect(14.5f, 8, 21, 6, 2), vgrad(8, 14, rgb(0xC9A36B), rgb(0x7E5E33)));
    p.fill(Path::roundRect(14.5f, 16, 21, 4, 2), vgrad(16, 20, rgb(0xC9A36B), rgb(0x7E5E33)));
    // Stones at the foot.
    Color rl = eng::shade(t.rock, -0.6f);
    struct Stone { Vec2 c; float rx, ry; };
    const Stone stones[] = {{{13, 118}, 9.8f, 8.5f}, {{37, 119}, 9.8f, 8}, {{25, 121}, 12, 7.5f}};
    // All outlines come before all fills. The stones overlap, and this way no dark edge lies on
    // top of a neighbour.
    for (const Stone& s : stones) p.stroke(Path::ellipse(s.c, s.rx, s.ry), 3.6f, rl);
    for (const Stone& s : stones) {
        Path e = Path::ellipse(s.c, s.rx, s.ry);
        p.fill(e, Paint::radial({s.c.x - s.rx * 0.35f, s.c.y - s.ry * 0.45f}, s.rx * 1.5f, s.ry * 1.5f,
                                {{0, eng::shade(t.rock, 0.35f)}, {0.6f, t.rock}, {1, eng::shade(t.rock, -0.3f)}}));
        p.pushClip(e);
        p.ellipse({s.c.x - s.rx * 0.3f, s.c.y - s.ry * 0.5f}, s.rx * 0.45f, s.ry * 0.22f, rgb(0xFFFFFF, 0.35f));
        p.popClip();
    }
    // Grass around the stones.
    Rng r(400 + std::uint32_t(theme));
    for (int i = 0; i < 14; ++i) {
        // Roots are spread over nearly the whole width. Each blade is a thin triangle 5 to 10
        // high, whose tip leans up to 3 to either side.
        float x = r.range(2, W - 2), len = r.range(5, 10), lean = r.range(-3, 3);
        Color g = eng::shade(t.grass, r.range(-0.2f, 0.2f));
        p.polygon({{x - 1.6f, H - 0.5f}, {x + lean, H - 0.5f - len}, {x + 1.6f, H - 0.5f}}, g);
    }
}

// The long post: its top (the pivot) holds the fork, and it runs far enough down to reach the
// ground from anywhere the slingshot is placed.
void drawPost(Painter& p, int theme) {
    const StandTheme& t = kStandThemes[theme];
    const float H = 550;
    Color line = eng::shade(t.wood, -0.62f);
    // The post runs 4 past the canvas, so its lower edge and outline are cut away and it seems to
    // continue into the ground.
    Path post = Path::polygon({{16.5f, 4}, {33.5f, 4}, {35.5f, H + 4}, {14.5f, H + 4}});
    Path cap = Path::roundRect(15.5f, 2.5f, 19, 14, 5);
    p.stroke(post, 4.4f, line);
    p.stroke(cap, 4.4f, line);
    // The same shading as in drawStand; keep the two alike so both kinds of post match within a
    // theme.
    Paint woodPaint = Paint::linear({15, 0}, {35, 0}, {{0, eng::shade(t.wood, 0.25f)}, {0.45f, t.wood}, {1, eng::shade(t.wood, -0.35f)}});
    p.fill(post, woodPaint);
    p.fill(cap, woodPaint);
    p.pushClip(post);
    woodGrain(p, 14, 0, 22, H, 91 + std::uint32_t(theme), true);
    // Two knots, a dark oval with a lighter one inside, break up the long surface.
    for (float y : {140.0f, 330.0f}) {
        p.ellipse({27, y}, 3.2f, 5.5f, eng::withAlpha(eng::shade(t.wood, -0.5f), 0.7f));
        p.ellipse({27, y}, 1.6f, 3.0f, eng::shade(t.wood, 0.2f));
    }
    p.popClip();
    for (float y : {8.0f, 16.0f, 24.0f})
        p.fill(Path::roundRect(14, y, 22, 5.5f, 2), vgrad(y, y + 5.5f, rgb(0xD8B47A), rgb(0x7E5E33)));
}

void drawArm(Painter& p, bool front) {
    // A fork prong rising from the bottom centre and bending out to its tip.
    float dir = front ? 1.0f : -1.0f;
    Color wood = front ? rgb(0xB06E33) : rgb(0x8C5628);
    Color line = eng::shade(wood, -0.6f);
    Path prong;
    prong.moveTo({18, 60}).quadTo({18 + dir * 1, 30}, {18 + dir * 8, 9});
    // One centre line stroked twice: 15.5 dark under 11 of wood leaves an outline of 2.25 on each
    // side.
    p.stroke(prong, 15.5f, line);
    p.stroke(prong, 11.0f, wood);
    // Light side.
    Path lit = prong.transformed(eng::Affine::trs({-dir * 2.0f, 0}, 0, {1, 1}));
    // The clip is the area of the wood stroke. Its width must match the 11 used above, or light
    // and shade spill onto the outline.
    p.pushClip(prong.strokeOutline(11.0f));
    p.stroke(lit, 3.5f, eng::withAlpha(eng::shade(wood, 0.45f), 0.8f));
    p.stroke(prong.transformed(eng::Affine::trs({dir * 3.5f, 0}, 0, {1, 1})), 3.0f, rgb(0x000000, 0.18f));
    p.popClip();
    // Rubber wrap near the tip, where the band is tied.
    Vec2 tip{18 + dir * 8, 9};
    Vec2 a = tip + Vec2{-5.0f, 4.5f}, b = tip + Vec2{5.0f, 2.5f};
    // The back wrap slants the other way, as a mirror image of the front one.
    if (!front) { a = tip + Vec2{-5.0f, 2.5f}; b = tip + Vec2{5.0f, 4.5f}; }
    // Three strokes on one line: dark edge, rubber and a thin light line one unit higher.
    p.line(a, b, 7.5f, eng::shade(rgb(0x7A2E1F), -0.5f));
    p.line(a, b, 4.8f, rgb(0x8E3B2A));
    p.line(a + Vec2{0, -1}, b + Vec2{0, -1}, 1.2f, rgb(0xFFFFFF, 0.25f));
}

// Nothing changes along x: every part is a rectangle over the full length with at most a vertical
// gradient. The band can therefore be stretched lengthwise without visible distortion.
void drawBand(Painter& p) {
    p.fill(Path::rect(0, 2, 100, 8), vgrad3(2, 10, rgb(0xB5543D), rgb(0x8E3B2A), rgb(0x5E2216)));
    p.fill(Path::rect(0, 1.2f, 100, 1.3f), rgb(0x3C140B));
    p.fill(Path::rect(0, 9.5f, 100, 1.3f), rgb(0x3C140B));
    p.fill(Path::rect(0, 4, 100, 1.2f), rgb(0xFFFFFF, 0.22f));
}

void drawPocket(Painter& p) {
    Color leather = rgb(0x8B5A2B), line = rgb(0x3E240E);
    Path pouch;
    // Closed outline of the pouch: a shallow curve along the top and a deep one below, meeting at
    // (3, 9) and (31, 9), where the straps are placed.
    pouch.moveTo({3, 9}).cubicTo({8, 3}, {26, 3}, {31, 9}).cubicTo({30, 22}, {4, 22}, {3, 9}).close();
    Path strapL = Path::roundRect(1.8f, 6, 4.5f, 6, 1.5f), strapR = Path::roundRect(27.7f, 6, 4.5f, 6, 1.5f);
    p.stroke(pouch, 3.2f, line);
    p.stroke(strapL, 2.4f, line);
    p.stroke(strapR, 2.4f, line);
    p.fill(pouch, Paint::radial({14, 9}, 20, 14, {{0, eng::shade(leather, 0.3f)}, {1, eng::shade(leather, -0.35f)}}));
    p.pushClip(pouch);
    Path stitch;
    stitch.moveTo({7, 11}).cubicTo({10, 18.5f}, {24, 18.5f}, {27, 11});
    Vec2 prev{};
    // The curve as a chain of short straight pieces, which is walked below to draw it as dashes.
    const auto& pts = stitch.contours()[0].points;
    float acc = 0;
    bool on = true;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (i > 0) {
            float d = eng::distance(pts[i], prev);
            acc += d;
            // The first point has no predecessor and only sets prev; after that the piece is drawn
            // only during an "on" stretch.
            if (on) p.line(prev, pts[i], 1.0f, rgb(0xF0D6A8, 0.85f));
            // Switches between dash and gap once more than 1.6 has been covered. The change
            // happens only at a point of the chain, so dashes come out slightly longer than 1.6.
            if (acc > 1.6f) { acc = 0; on = !on; }
        }
        prev = pts[i];
    }
    p.ellipse({13, 7.5f}, 7, 2, rgb(0xFFFFFF, 0.22f));
    p.popClip();
    p.fill(strapL, rgb(0x5E2216));
    p.fill(strapR, rgb(0x5E2216));
}

// ---------------------------------------------------------------------------------------------
// Effects.

void drawTrail(Painter& p) {
    std::vector<Vec2> up, down;
    // Centre and radius of the round front. Steps of 2 land exactly on 106, where the half-height
    // reaches the full 11 and meets the arc; keep head a multiple of 2.
    const float head = 106, r = 11;
    for (float x = 0; x <= head; x += 2) {
        // Zero at the tail, so the trail starts in a point. The power 0.9 makes it widen a little
        // faster than a straight cone at first.
        float h = r * std::pow(x / head, 0.9f);
        up.push_back({x, 18 - h});
        down.push_back({x, 18 + h});
    }
    Path s;
    s.moveTo(up[0]);
    for (Vec2 q : up) s.lineTo(q);
    // Goes from the top (y = 7) around the right side to the bottom (y = 29), joining the two
    // edges. The lower edge is then followed backwards to the tail.
    s.arc({head, 18}, r, -90, 90);
    for (auto it = down.rbegin(); it != down.rend(); ++it) s.lineTo(*it);
    s.close();
    // Transparent at the tail and strongest at the front, so the trail fades out behind the ball.
    p.fill(s, Paint::linear({0, 0}, {head + r, 0}, {{0, rgb(0xFFFFFF, 0)}, {0.7f, rgb(0xFFF6E0, 0.45f)}, {1, rgb(0xFFFFFF, 0.8f)}}));
    // Comes after the fill because it softens what has already been painted.
    p.blur(2.5f);
}

void drawDot(Painter& p) {
    Vec2 c{6, 6};
    // A faint dark rim that helps the white dot stand out against light backgrounds.
    p.shadow(Path::circle(c, 4.2f), {0, 0.5f}, 1.0f, rgb(0x0B2540, 0.35f));
    // Solid white to 72% of the radius, then fading out, which gives a soft edge.
    p.circle(c, 4.6f, Paint::radial(c, 4.6f, {{0, rgb(0xFFFFFF)}, {0.72f, rgb(0xFFFFFF)}, {1, rgb(0xEAF4FF, 0)}}));
}

void drawGrassTuft(Painter& p) {
    // The fixed seed gives the same tuft each time; another number gives another tuft.
    Rng r(11);
    const Color greens[] = {rgb(0x4CAF3A), rgb(0x6CCB3F), rgb(0x3E9A35), rgb(0x86D94A)};
    for (int i = 0; i < 11; ++i) {
        float base = 25 + r.range(-9, 9);
        // −90° is straight up with y down, so blades fan out by up to 55° to either side.
        float ang = (-90 + r.range(-55, 55)) * eng::kDeg2Rad;
        float len = r.range(13, 25);
        Vec2 b{base, 29.5f};
        Vec2 tip = b + Vec2{std::cos(ang) * len, std::sin(ang) * len};
        // The control point lies halfway up the blade and is pushed sideways by up to 4, which
        // bends it.
        Vec2 ctrl = b + Vec2{std::cos(ang) * len * 0.5f + r.range(-4, 4), std::sin(ang) * len * 0.5f};
        Path blade;
        // Up one side to the tip and back down the other, from a root 4 wide. The slightly moved
        // control point on the way back keeps some thickness in the middle.
        blade.moveTo({b.x - 2, b.y}).quadTo(ctrl, tip).quadTo(ctrl + Vec2{1.5f, 0}, {b.x + 2, b.y}).close();
        Color g = greens[i % 4];
        p.stroke(blade, 1.2f, eng::shade(g, -0.5f));
        p.fill(blade, vgrad(tip.y, b.y, eng::shade(g, 0.25f), g));
    }
    for (int i = 0; i < 5; ++i) {
        Vec2 c{r.range(6, 44), r.range(3, 12)};
        p.ellipse(c, r.range(1.2f, 2.2f), 0.9f, greens[i % 4]);
    }
}

void drawDust(Painter& p) {
    Rng r(23);
    struct Puff { Vec2 c; float rad; };
    const Puff puffs[] = {{{14, 22}, 10}, {{26, 18}, 12.5f}, {{38, 23}, 9.5f}, {{20, 27}, 8}, {{32, 28}, 7.5f}, {{25, 11}, 7}};
    for (const Puff& f : puffs)
        p.circle(f.c, f.rad, Paint::radial({f.c.x - f.rad * 0.3f, f.c.y - f.rad * 0.3f}, f.rad * 1.3f,
                                           {{0, rgb(0xFFF7E6, 0.95f)}, {0.6f, rgb(0xE9D9BC, 0.8f)}, {1, rgb(0xC9B48F, 0.2f)}}));
    // Blurs the puffs into one cloud. The grains are drawn afterwards so that they stay sharp.
    p.blur(0.9f);
    for (int i = 0; i < 7; ++i)
        p.circle({r.range(4, 46), r.range(4, 34)}, r.range(0.8f, 1.6f), rgb(0xCDB896, 0.85f));
}

void drawShard(Painter& p) {
    Path s = Path::polygon({{2, 9}, {6.5f, 1.5f}, {12.5f, 4}, {9, 12.5f}});
    // The outline is drawn first, so the fill covers most of its inner half and the shard keeps a
    // thin edge.
    p.stroke(s, 1.6f, rgb(0x2D6E8E, 0.9f));
    p.fill(s, Paint::linear({2, 2}, {12, 12}, {{0, rgb(0xE8FBFF, 0.95f)}, {0.5f, rgb(0x9EDCF2, 0.85f)}, {1, rgb(0x5FB3D6, 0.9f)}}));
    p.line({5, 7}, {7, 3.5f}, 1.0f, rgb(0xFFFFFF, 0.9f));
}

// Collects all lines of the crack first and paints them at the end, because the two painting
// passes each need the complete set.
void drawCrack(Painter& p) {
    Vec2 c{17, 16};
    Rng r(5);
    std::vector<std::vector<Vec2>> lines;
    int rays = 7;
    for (int i = 0; i < rays; ++i) {
        // Rays are about 51° apart and stray by at most 18°, so two neighbours start out at least
        // 15° apart.
        float a = (float(i) / float(rays) * 360.0f + r.range(-18, 18)) * eng::kDeg2Rad;
        float len = r.range(10, 15.5f);
        std::vector<Vec2> ray{c};
        Vec2 q = c;
        int steps = 3;
        for (int k = 1; k <= steps; ++k) {
            // Each of the three segments turns by up to 0.35 radians, about 20°, from the ray's
            // main direction, not from the previous segment, so the ray does not curl up.
            float aa = a + r.range(-0.35f, 0.35f);
            float seg = len / float(steps);
            q = q + Vec2{std::cos(aa) * seg, std::sin(aa) * seg};
            ray.push_back(q);
            // A side branch may start at the second joint, in roughly 60% of cases. The order of
            // the test matters: the random number is drawn only when k is 2, and drawing it
            // elsewhere would change the whole pattern.
            if (k == 2 && r.next() < 0.6f) {
                float ba = aa + (r.next() < 0.5f ? 0.8f : -0.8f);
                lines.push_back({q, q + Vec2{std::cos(ba) * seg * 0.9f, std::sin(ba) * seg * 0.9f}});
            }
        }
        lines.push_back(ray);
    }
    // A broken ring around the impact.
    for (int i = 0; i < 5; ++i) {
        // Arcs start 72° apart plus up to 20° and are at most 45° long. An arc ends by 65° of its
        // sector, so a gap of at least 7° remains before the next.
        float a0 = float(i) * 72 + r.range(0, 20);
        Path ring;
        ring.arc(c, 5.5f, a0, a0 + r.range(25, 45));
        lines.push_back(ring.contours()[0].points);
    }
    // Dark, wider lines first and white ones after, in separate passes; otherwise the dark edge of
    // one line would cut across the white of another at the centre.
    for (const auto& l : lines) p.polyline(l, 2.0f, rgb(0x0A1A24, 0.35f));
    for (const auto& l : lines) p.polyline(l, 1.0f, rgb(0xFFFFFF, 0.95f));
    p.fill(Path().addStar(c, 6, 3.6f, 1.4f, -90), rgb(0xFFFFFF));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The ball

void drawBall(Painter& p, Vec2 c, float r) {
    // All measures derive from r, so the sprite, the extra ball and the ammo icon share this one
    // drawing. The outline adds 8% outside r: the ball sprite's 17.8 reaches about 19.2 of the 20
    // available.
    Path ball = Path::circle(c, r);
    p.stroke(ball, r * 0.16f, rgb(0x6E1A0C));
    p.fill(ball, Paint::radial({c.x - r * 0.35f, c.y - r * 0.4f}, r * 1.55f,
                               {{0, rgb(0xFFA27A)}, {0.35f, rgb(0xF4622A)}, {0.8f, rgb(0xC8341A)}, {1, rgb(0x9E2412)}}));
    p.pushClip(ball);
    p.arc(c, r * 0.82f, 15, 120, r * 0.16f, rgb(0xFFD0A0, 0.35f));  // bounce light at the bottom right
    p.popClip();
    Vec2 s{c.x - r * 0.36f, c.y - r * 0.42f};
    // Built around the origin so that it tilts by −35° in place, then moved to s. The paint is
    // centred on s as well, so it must move with it.
    p.fill(Path::ellipse({0, 0}, r * 0.36f, r * 0.22f).transformed(eng::Affine::trs(s, -35, {1, 1})),
           Paint::radial(s, r * 0.38f, {{0, rgb(0xFFFFFF, 0.95f)}, {1, rgb(0xFFFFFF, 0.1f)}}));
    p.circle({c.x + r * 0.05f, c.y - r * 0.62f}, r * 0.07f, rgb(0xFFFFFF, 0.7f));
}

// ---------------------------------------------------------------------------------------------
// The catalogue

void addWorldArt(std::vector<ArtEntry>& out) {
    // Paired by position with kBottleColours: entry c gives the glass and the name for colour c,
    // so the two orders must match.
    const Color glass[] = {rgb(0x2E9E4F), rgb(0xC8741C), rgb(0x2B7BD6), rgb(0xD9383A), rgb(0x8E44AD)};
    for (const char* shape : kBottleShapes)
        for (int c = 0; c < 5; ++c) {
            // The recipe keeps its own string; drawBottle takes only a view of the text, which has
            // to stay alive while it draws.
            std::string sh = shape;
            Color g = glass[c];
            addWorld(out, std::string("bottle_") + shape + "_" + kBottleColours[c], kBottleSize.x,
                     kBottleSize.y, {0.5f, 0.5f}, [sh, g](Painter& p) { drawBottle(p, sh, g); });
        }
    addWorld(out, "decal_crack", 0.34f, 0.34f, {0.5f, 0.5f}, drawCrack);
    addWorld(out, "shard_glass", 0.14f, 0.14f, {0.5f, 0.5f}, drawShard);

    for (int n = 2; n <= 4; ++n) {
        // Length in the recipe's hundredths, next to the n units passed as the sprite's width; 0.3
        // units is likewise the fixed H of 30 in the three recipes.
        float W = float(n) * 100;
        addWorld(out, "plank_" + std::to_string(n), float(n), 0.3f, {0.5f, 0.5f}, [W](Painter& p) { drawPlank(p, W); });
        addWorld(out, "slab_" + std::to_string(n), float(n), 0.3f, {0.5f, 0.5f}, [W](Painter& p) { drawSlab(p, W); });
        addWorld(out, "metal_" + std::to_string(n), float(n), 0.3f, {0.5f, 0.5f}, [W](Painter& p) { drawGirder(p, W); });
    }
    addWorld(out, "spikeball", 0.8f, 0.8f, {0.5f, 0.5f}, drawSpikeBall);
    addWorld(out, "log_round", 0.7f, 0.7f, {0.5f, 0.5f}, drawLog);
    addWorld(out, "anchor", 0.36f, 0.36f, {0.5f, 0.5f}, drawAnchor);
    addWorld(out, "crate", 0.6f, 0.6f, {0.5f, 0.5f}, drawCrate);
    for (int i = 0; i < 4; ++i) {
        // Must agree with the test in drawCratePiece, or an upright board would be drawn on a
        // lying canvas.
        bool vertical = i >= 2;
        addWorld(out, "crate_piece_" + std::to_string(i), vertical ? 0.14f : 0.6f, vertical ? 0.6f : 0.14f,
                 {0.5f, 0.5f}, [i](Painter& p) { drawCratePiece(p, i); });
    }

    for (int t = 0; t < 4; ++t) {
        // The stand is held at its bottom centre, on the ground, while the post below hangs from
        // its top centre.
        addWorld(out, "sling_stand_" + std::to_string(t), 0.5f, 1.3f, {0.5f, 0.0f}, [t](Painter& p) { drawStand(p, t); });
        addWorld(out, "sling_post_" + std::to_string(t), 0.5f, 5.5f, {0.5f, 1.0f}, [t](Painter& p) { drawPost(p, t); });
    }
    // Both arms are held at the bottom centre, where the prong starts at (18, 60), so they rise
    // from one point and spread apart.
    addWorld(out, "sling_arm_back", 0.36f, 0.6f, {0.5f, 0.0f}, [](Painter& p) { drawArm(p, false); });
    addWorld(out, "sling_arm_front", 0.36f, 0.6f, {0.5f, 0.0f}, [](Painter& p) { drawArm(p, true); });
    // Held at the middle of its left end, so it can be turned and stretched away from that point.
    addWorld(out, "sling_band", 1.0f, 0.12f, {0.0f, 0.5f}, drawBand);
    addWorld(out, "sling_pocket", 0.34f, 0.24f, {0.5f, 0.5f}, drawPocket);

    addWorld(out, "ball", 0.4f, 0.4f, {0.5f, 0.5f}, [](Painter& p) { drawBall(p, {20, 20}, 17.8f); });
    addWorld(out, "extra_ball", 0.75f, 0.75f, {0.5f, 0.5f}, [](Painter& p) {
        // The glow comes first, behind the ball, and fades to nothing just inside the canvas edge.
        p.circle({37.5f, 37.5f}, 37, Paint::radial({37.5f, 37.5f}, 37, {{0, rgb(0xFFE680, 0.9f)}, {0.45f, rgb(0xFFC93C, 0.45f)}, {1, rgb(0xFFB000, 0)}}));
        drawBall(p, {37.5f, 37.5f}, 19);
        for (Vec2 s : {Vec2{12, 14}, Vec2{62, 20}, Vec2{58, 62}})
            p.fill(Path().addStar(s, 4, 5.5f, 1.3f, -90), rgb(0xFFFFFF, 0.95f));
    });
    // Held at its right end, the round front, so the tail extends behind that point.
    addWorld(out, "trail", 1.2f, 0.36f, {1.0f, 0.5f}, drawTrail);
    addWorld(out, "trail_dot", 0.24f, 0.24f, {0.5f, 0.5f}, [](Painter& p) {
        p.circle({12, 12}, 12, Paint::radial({12, 12}, 12, {{0, rgb(0xFFFFFF, 0.9f)}, {0.45f, rgb(0xFFF4DD, 0.5f)}, {1, rgb(0xFFFFFF, 0)}}));
    });
    addWorld(out, "dot", 0.12f, 0.12f, {0.5f, 0.5f}, drawDot);
    addWorld(out, "decal_grass", 0.5f, 0.3f, {0.5f, 0.0f}, drawGrassTuft);
    addWorld(out, "decal_dust", 0.5f, 0.36f, {0.5f, 0.5f}, drawDust);
}

}  // namespace art

// ---------------------------------------------------------------------------------------------
// Bottle outlines: the collider of each shape, from the form its sprite is drawn from.

std::vector<eng::Vec2> bottleOutline(std::string_view shape) {
    // Uses the same form as drawBottle, so the collider follows the picture when a form changes.
    // The result is in world units around the centre of the bottle.
    art::BottleForm f = art::bottleForm(shape);
    // The silhouette at a few key heights, then the convex hull of those points (counter-
    // clockwise with y up, as colliders want).
    std::vector<float> ys;
    // Heights from the base to the top edge, picked where each shape is widest or changes
    // direction. With four rows of two points the hull below has eight to work on and is not
    // handed an empty list.
    if (shape == "flask") ys = {f.bottom, 72, 56, f.top - 2.5f};
    else if (shape == "soda") ys = {f.bottom, 50, 36, 4.5f};
    else ys = {f.bottom, 44, 36, f.top - 2.5f};
    std::vector<eng::Vec2> pts;
    for (float y : ys) {
        // Rows at or above the glass top take the half-width of the cap or lip as drawn by
        // bottleTop. For the others y stops where the corner rounding begins, so the base keeps
        // its full width: the wine bottle gets 13.5 there, not 9.5.
        float h = y <= f.top ? (f.cap ? 6.4f : 6.2f)
                             : art::formHalf(f, std::min(y, f.bottom - f.corner));
        // Half the outline's width outside the glass: colliders meet where the pictures do.
        h += 1.5f;
        // The base and top rows are also moved outwards by 1.5, and rows between keep their
        // height. For wine the base goes from 87.5 to 89 and the top from 2.5 to 1.
        float yy = y >= f.bottom ? y + 1.5f : y <= f.top ? y - 1.5f : y;
        // Turns y down from the canvas top into y up from the bottle's centre. The wine rows at 89
        // and 1 become −44 and +44 design units before the division.
        float wy = (art::kBh * 0.5f - yy) / art::kDesignPerUnit;
        pts.push_back({h / art::kDesignPerUnit, wy});
        pts.push_back({-h / art::kDesignPerUnit, wy});
    }
    // The hull walk needs the points from left to right, with ties broken by height.
    std::sort(pts.begin(), pts.end(), [](eng::Vec2 a, eng::Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive when the path o, a, b turns left, zero when the three are in line.
    auto cross = [](eng::Vec2 o, eng::Vec2 a, eng::Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Room for both chains, so the writes through k need no growth checks.
    std::vector<eng::Vec2> hull(pts.size() * 2);
    std::size_t k = 0;
    // First pass, left to right, builds the lower chain. A point is dropped when the next one
    // makes no clear left turn; the small tolerance also removes points on a straight side.
    // Hollows such as the soda waist are bridged, which keeps the collider convex.
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 1e-7f) --k;
        hull[k++] = pts[i];
    }
    // Second pass, right to left, builds the upper chain. It begins at the second to last point,
    // as the last is already stored, and t stops it from removing points of the lower chain.
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 1e-7f) --k;
        hull[k++] = pts[i];
    }
    // The second pass ends on the starting point again, so the last entry is a repeat and is cut
    // off.
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

}  // namespace game
