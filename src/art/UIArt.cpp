// UI sprites, designed in reference pixels of the 1920×1080 canvas, y down: panels, ribbon,
// buttons, icons, stars, lock, level tiles, marker, loading bar, ammo icon and "+1" badge.
//
// Sections: Buttons · Icons · Stars, lock, tiles, panels, ribbon, badge · The catalogue

#include <cmath>
#include <string>
#include <utility>

#include "art/ArtInternal.h"

namespace game::art {

namespace {

// ---------------------------------------------------------------------------------------------
// Buttons

struct ButtonColours {
    // Ends up in the catalogue names built by addUIArt, so "green" yields "button_round_green" and
    // "button_pill_green_pressed".
    const char* name;
    // The face runs from top to bottom, rim colours the side seen below it, and line is the dark
    // outline around both.
    Color top, bottom, rim, line;
};

// A new row is enough to add a colour: addUIArt loops over this table and makes four sprites per
// row, round and pill, raised and pressed.
constexpr ButtonColours kButtons[] = {
    {"green", rgb(0x7EDB4C), rgb(0x3FA32A), rgb(0x2C7E1D), rgb(0x1B5512)},
    {"orange", rgb(0xFFC04D), rgb(0xF0851A), rgb(0xC2600E), rgb(0x7A3606)},
    {"blue", rgb(0x5CCBFF), rgb(0x1E88E5), rgb(0x1464C0), rgb(0x0B3670)},
};

// A raised button: a rim below, a face on top, a thick outline, a gloss; pressed sinks the face.
void raisedButton(Painter& p, const ButtonColours& c, bool pressed, float x, float y, float w, float h,
                  float r, float depth) {
    // Pressing moves only the face, three quarters of the way to the rim. With the catalogue's
    // depth of 10 it drops 7.5, so the visible strip of rim shrinks from 10 to 2.5.
    float sink = pressed ? depth * 0.75f : 0.0f;
    Path rim = Path::roundRect(x, y + depth, w, h, r);
    Path face = Path::roundRect(x, y + sink, w, h, r);
    p.shadow(rim, {0, pressed ? 2.0f : 5.0f}, pressed ? 3.0f : 5.0f, rgb(0x000000, 0.35f));
    // The outline grows with the button but stays at least 4 wide: a height of 142 gives 6.39, 118
    // gives 5.31, and the floor takes over below about 89.
    float lw = std::max(4.0f, h * 0.045f);
    // Strokes are centred on their path, so they are made twice lw wide and drawn first; the fills
    // then cover the inner half and leave lw showing outside. Stroking the face after filling the
    // rim would put a dark line between the two.
    p.stroke(rim, lw * 2, c.line);
    p.stroke(face, lw * 2, c.line);
    p.fill(rim, c.rim);
    // A pressed button is darkened as well as lowered; rim and line keep their colours in both
    // states.
    Color top = pressed ? eng::shade(c.top, -0.1f) : c.top, bottom = pressed ? eng::shade(c.bottom, -0.1f) : c.bottom;
    // A lighter band at the top edge and a darker one at the bottom give the face a bevel.
    float fy = y + sink;
    // The gradient starts at the sunk top edge fy, so the bevel travels with the face. Stops are
    // fractions of the height: on a face 142 high the light edge fades out over the first 8.5
    // pixels.
    p.fill(face, Paint::linear({0, fy}, {0, fy + h},
                               {{0, eng::shade(top, 0.35f)}, {0.06f, top}, {0.9f, bottom}, {1, eng::shade(bottom, -0.15f)}}));
    // The side margin comes from the shorter side, so a long pill does not get a huge one: 412×118
    // leaves 18.9 at each end, the 142 round button 22.7.
    float gx = x + std::min(w, h) * 0.16f, gw = w - std::min(w, h) * 0.32f;
    // The corner radius is half the gloss height (0.19 of 0.38), which makes both ends full
    // semicircles.
    Path g = Path::roundRect(gx, y + sink + h * 0.07f, gw, h * 0.38f, h * 0.19f);
    p.fill(g, vgrad(y + sink + h * 0.07f, y + sink + h * 0.45f, rgb(0xFFFFFF, 0.55f), rgb(0xFFFFFF, 0.05f)));
}

// ---------------------------------------------------------------------------------------------
// Icons: white glyphs made of filled parts and strokes, with a soft shadow.

struct Part {
    Path path;
    float stroke = 0;  // 0 fills the path
    // Used only when the part is filled. EvenOdd turns an inner contour into a hole, as in the
    // gear and the door of the house.
    eng::FillRule rule = eng::FillRule::NonZero;
};
using Glyph = std::vector<Part>;

Part fillPart(Path p, eng::FillRule rule = eng::FillRule::NonZero) { return {std::move(p), 0, rule}; }
// w must be above 0, because drawGlyph reads 0 as a request to fill.
Part strokePart(Path p, float w) { return {std::move(p), w}; }

// Works in two passes over the parts: shadows first, then the white shapes. In a single pass the
// shadow of a later part would darken the white of an earlier one.
void drawGlyph(Painter& p, const Glyph& g) {
    for (const Part& part : g) {
        // The shadow needs an area, so a stroked part is first turned into the outline of its
        // stroke.
        Path shape = part.stroke > 0 ? part.path.strokeOutline(part.stroke) : part.path;
        p.shadow(shape, {0, 3.5f}, 2.5f, rgb(0x000000, 0.3f));
    }
    // One gradient spans the whole glyph rather than each part, so overlapping parts have the same
    // shade at the same height and show no seam.
    Paint white = vgrad(10, 86, rgb(0xFFFFFF), rgb(0xE6EEF8));
    for (const Part& part : g) {
        if (part.stroke > 0) p.stroke(part.path, part.stroke, white);
        else p.fill(part.path, white, part.rule);
    }
}

// The loudspeaker shared by "sound_on" and "sound_off". It is filled and also stroked, which grows
// it by 2.5 on each side and softens the corners.
Glyph speaker() {
    Glyph g;
    Path body = Path::polygon({{18, 38}, {32, 38}, {50, 22}, {50, 74}, {32, 58}, {18, 58}});
    g.push_back(fillPart(body));
    g.push_back(strokePart(body, 5));
    return g;
}

// Builds the parts of one icon on a 96×96 square centred on (48, 48). A name that matches no
// branch gives an empty glyph, which drawGlyph paints as nothing, so a new icon needs both a
// branch here and an entry in the list in addUIArt.
Glyph iconGlyph(const std::string& name) {
    using eng::FillRule;
    Glyph g;
    if (name == "play") {
        Path t = Path::polygon({{34, 22}, {76, 48}, {34, 74}});  // the stroke rounds its corners
        g = {fillPart(t), strokePart(t, 10)};
    } else if (name == "pause") {
        g = {fillPart(Path::roundRect(26, 20, 16, 56, 5).addRoundRect(54, 20, 16, 56, 5))};
    } else if (name == "sound_on") {
        g = speaker();
        Path w1, w2;
        // Angles are in degrees with 0 pointing right, so a range around 0 opens away from the
        // speaker. With strokes 7 wide the waves cover radii 11.5 to 18.5 and 24.5 to 31.5,
        // leaving a gap of 6.
        w1.arc({50, 48}, 15, -45, 45);
        w2.arc({50, 48}, 28, -48, 48);
        g.push_back(strokePart(w1, 7));
        g.push_back(strokePart(w2, 7));
    } else if (name == "sound_off") {
        g = speaker();
        // The cross takes the place of the waves, to the right of the speaker, whose body ends at
        // x = 50.
        g.push_back(strokePart(Path().moveTo({62, 36}).lineTo({82, 60}), 8));
        g.push_back(strokePart(Path().moveTo({82, 36}).lineTo({62, 60}), 8));
    } else if (name == "info") {
        g = {fillPart(Path::circle({48, 22}, 8)), fillPart(Path::roundRect(40, 36, 16, 42, 5)),
             fillPart(Path::roundRect(32, 36, 18, 9, 3)), fillPart(Path::roundRect(32, 70, 32, 9, 3))};
    } else if (name == "settings") {
        Path gear;
        const int teeth = 8;
        for (int i = 0; i < teeth; ++i) {
            // Teeth are 45° apart. Each adds four points: root, two tip corners, root, at −21°,
            // −11°, 11° and 21°. One tooth ends at 21° and the next starts at 24°, which leaves a
            // short flat valley of 3°.
            float c = float(i) * 360.0f / teeth;
            for (auto [da, r] : {std::pair{-21.0f, 27.0f}, {-11.0f, 37.0f}, {11.0f, 37.0f}, {21.0f, 27.0f}}) {
                float a = (c + da) * eng::kDeg2Rad;
                Vec2 q{48 + r * std::cos(a), 48 + r * std::sin(a)};
                // Only the very first point may start the contour; a moveTo per tooth would break
                // the gear into eight separate pieces.
                if (i == 0 && da < -20) gear.moveTo(q); else gear.lineTo(q);
            }
        }
        gear.close();
        // Lies wholly inside the teeth, so the EvenOdd rule below cuts it out as the axle hole
        // whichever way it winds.
        gear.addCircle({48, 48}, 12);
        g = {fillPart(gear, FillRule::EvenOdd)};
    } else if (name == "leaderboard") {
        // The three bars stand on a common base line: 50 + 30, 36 + 44 and 58 + 22 all give 80.
        // Keep those sums equal when changing a height. The star sits above the tallest bar.
        g = {fillPart(Path::roundRect(14, 50, 22, 30, 4)), fillPart(Path::roundRect(37, 36, 22, 44, 4)),
             fillPart(Path::roundRect(60, 58, 22, 22, 4)), fillPart(starShape({48, 20}, 12, 0.5f, 0.4f))};
    } else if (name == "share") {
        Path lines;
        lines.moveTo({66, 24}).lineTo({28, 48}).lineTo({66, 72});
        // The discs are centred on the corners of the line, so they hide its ends and its bend.
        g = {strokePart(lines, 7), fillPart(Path::circle({28, 48}, 12)), fillPart(Path::circle({66, 24}, 12)),
             fillPart(Path::circle({66, 72}, 12))};
    } else if (name == "rate") {
        g = {fillPart(starShape({48, 51}, 38, 0.5f, 0.55f))};
    } else if (name == "video") {
        Path body = Path::roundRect(12, 28, 52, 42, 9);
        // The play triangle lies inside the camera body, and EvenOdd makes it a window. The lens
        // is a separate part, so its stroke may overlap the body without cutting a hole there.
        body.addPolygon({{31, 38}, {49, 49}, {31, 60}});
        Path lens = Path::polygon({{64, 44}, {84, 30}, {84, 68}, {64, 54}});
        g = {fillPart(body, FillRule::EvenOdd), fillPart(lens), strokePart(lens, 4)};
    } else if (name == "next" || name == "prev") {
        // Drawn pointing right and symmetric about y = 48. For "prev" every x becomes 96 − x, so
        // the tip moves from 80 to 16 and the two icons stay exact mirror images.
        std::vector<Vec2> arrow = {{18, 39}, {50, 39}, {50, 22}, {80, 48}, {50, 74}, {50, 57}, {18, 57}};
        if (name == "prev")
            for (Vec2& q : arrow) q.x = 96 - q.x;
        Path a = Path::polygon(arrow);
        g = {fillPart(a), strokePart(a, 6)};
    } else if (name == "home") {
        Path roof = Path::polygon({{48, 14}, {84, 46}, {12, 46}});
        Path body = Path::rect(22, 46, 52, 34);
        // The door reaches the bottom edge of the body (58 + 22 = 46 + 34 = 80), so under EvenOdd
        // it becomes an open notch.
        body.addRect(41, 58, 14, 22);
        // The chimney ends at y = 36, inside the roof: the right slope passes y ≈ 26.4 at x = 62
        // and y ≈ 34.4 at x = 71, so no gap shows under it.
        g = {fillPart(roof), strokePart(roof, 6), fillPart(body, FillRule::EvenOdd),
             fillPart(Path::rect(62, 18, 9, 18))};
    } else if (name == "restart") {
        Path a;
        // Sweeps 270° clockwise on screen, since y points down, and leaves a quarter open for the
        // arrow head.
        a.arc({48, 50}, 25, -30, 240);
        // Must equal the end angle of the arc above, or the head comes loose. At 240° the end is
        // about (35.5, 28.3) and the tangent (0.87, −0.5), the direction in which the arc was
        // travelling.
        float e = 240 * eng::kDeg2Rad;
        Vec2 end{48 + 25 * std::cos(e), 50 + 25 * std::sin(e)};
        Vec2 tangent{-std::sin(e), std::cos(e)}, normal{std::cos(e), std::sin(e)};
        // The tip lies 15 ahead of the arc's end and the base 2 behind it, so the two overlap. The
        // base is 28 wide against a stroke of 11.
        Path head = Path::polygon({end + tangent * 15, end + normal * 14 - tangent * 2, end - normal * 14 - tangent * 2});
        g = {strokePart(a, 11), fillPart(head), strokePart(head, 3)};
    } else if (name == "levels") {
        // Cells of 18 at a pitch of 23 leave gaps of 5. The grid runs from 16 to 16 + 46 + 18 =
        // 80, centred in the 96 square.
        Path grid;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) grid.addRoundRect(16 + float(c) * 23, 16 + float(r) * 23, 18, 18, 4);
        g = {fillPart(grid)};
    } else if (name == "close") {
        g = {strokePart(Path().moveTo({28, 28}).lineTo({68, 68}), 15),
             strokePart(Path().moveTo({68, 28}).lineTo({28, 68}), 15)};
    }
    return g;
}

// ---------------------------------------------------------------------------------------------
// Stars, lock, tiles, panels, ribbon, badge

void drawStar(Painter& p, float S, bool filled) {
    Vec2 c{S * 0.5f, S * 0.53f};
    float R = S * 0.43f;
    Path star = starShape(c, R, 0.5f, 0.6f);
    p.shadow(star, {0, S * 0.03f}, S * 0.025f, rgb(0x000000, filled ? 0.35f : 0.2f));
    if (filled) {
        // Drawn before the fill, which hides its inner half: at S = 200 the stroke is 15 wide and
        // 7.5 of it shows.
        p.stroke(star, S * 0.075f, rgb(0xA85300));
        p.fill(star, Paint::radial({c.x - R * 0.2f, c.y - R * 0.35f}, R * 1.3f,
                                   {{0, rgb(0xFFF59A)}, {0.45f, rgb(0xFFCE2E)}, {1, rgb(0xF29100)}}));
        // The inner line and the highlight are clipped so that neither can spill over the dark
        // outline.
        p.pushClip(star);
        p.stroke(starShape({c.x, c.y + R * 0.05f}, R * 0.74f, 0.5f, 0.6f), S * 0.03f, rgb(0xFFF3A6, 0.6f));
        // The ellipse is built around the origin so that the rotation tilts it in place; only then
        // is it moved to the upper left of the star.
        p.fill(Path::ellipse({0, 0}, R * 0.42f, R * 0.2f).transformed(eng::Affine::trs({c.x - R * 0.3f, c.y - R * 0.42f}, -25, {1, 1})),
               rgb(0xFFFFFF, 0.55f));
        p.popClip();
    } else {
        p.stroke(star, S * 0.06f, rgb(0x56606E));
        // Darker at the top than at the bottom, the reverse of a raised surface, so the empty star
        // reads as a hollow.
        p.fill(star, vgrad(c.y - R, c.y + R, rgb(0x8C97A6), rgb(0xC3CBD5)));
        p.pushClip(star);
        // The star's own outline, moved down and clipped to the star, leaves a shade mainly under
        // its upper edges, which deepens the hollow.
        p.stroke(star.transformed(eng::Affine::trs({0, S * 0.025f}, 0, {1, 1})), S * 0.04f, rgb(0x000000, 0.18f));
        p.popClip();
    }
}

// Laid out in its own units, which P scales by k and shifts by o. This lets the same lock serve as
// a sprite and as an overlay on the locked tile.
void drawLock(Painter& p, float k, Vec2 o) {
    auto P = [&](float x, float y) { return Vec2{o.x + x * k, o.y + y * k}; };
    Path shackle;
    // With y down, 180° to 360° is the upper half circle, from (21, 42) over the top to (59, 42).
    // The path ends on the right, so the left leg needs a path of its own. Both legs stop at 50,
    // hidden behind the body that begins at 42.
    shackle.arc(P(40, 42), 19 * k, 180, 360);
    shackle.lineTo(P(59, 50));
    Path shackleL = Path().moveTo(P(21, 42)).lineTo(P(21, 50));
    // Both dark strokes go down before both light ones; otherwise the dark edge of the left leg
    // would cross the light metal where it meets the arc. 17 under 10 leaves 3.5 of outline on
    // each side.
    p.stroke(shackle, 17 * k, rgb(0x4E5660));
    p.stroke(shackleL, 17 * k, rgb(0x4E5660));
    p.stroke(shackle, 10 * k, rgb(0xC9D1DA));
    p.stroke(shackleL, 10 * k, rgb(0xC9D1DA));
    Path body = Path::roundRect(o.x + 10 * k, o.y + 42 * k, 60 * k, 46 * k, 11 * k);
    p.shadow(body, {0, 3 * k}, 3 * k, rgb(0x000000, 0.3f));
    p.stroke(body, 8 * k, rgb(0x7A4A00));
    p.fill(body, vgrad(o.y + 42 * k, o.y + 88 * k, rgb(0xFFE27A), rgb(0xF0A000)));
    p.fill(Path::roundRect(o.x + 16 * k, o.y + 46 * k, 48 * k, 12 * k, 6 * k), rgb(0xFFFFFF, 0.35f));
    p.circle(P(40, 62), 6.5f * k, rgb(0x6B3F00));
    p.polygon({P(36.5f, 63), P(43.5f, 63), P(45, 77), P(35, 77)}, rgb(0x6B3F00));
}

// A button-like tile made of one shape drawn twice: the rim is the face moved down by 10, so a
// strip 10 high shows below the face.
void drawTile(Painter& p, bool locked) {
    Color top = locked ? rgb(0xC3CAD3) : rgb(0x66D0FF), bottom = locked ? rgb(0x8E99A6) : rgb(0x2B8DEA);
    Color rim = locked ? rgb(0x6B7684) : rgb(0x1660C0), line = locked ? rgb(0x434C57) : rgb(0x0B3670);
    Path rimP = Path::roundRect(14, 22, 152, 146, 34), face = Path::roundRect(14, 12, 152, 146, 34);
    p.shadow(rimP, {0, 5}, 5, rgb(0x000000, 0.3f));
    p.stroke(rimP, 12, line);
    p.stroke(face, 12, line);
    p.fill(rimP, rim);
    p.fill(face, vgrad(12, 158, top, bottom));
    p.pushClip(face);
    // This outline sits 3 lower than the face and is clipped to it. At the top it covers y = 12 to
    // 18, but at the bottom 158 to 164, beyond the face, so only the top and sides get a light
    // edge.
    p.stroke(Path::roundRect(14, 15, 152, 146, 34), 6, rgb(0xFFFFFF, 0.35f));
    p.popClip();
    p.fill(Path::roundRect(34, 20, 112, 50, 25), vgrad(20, 70, rgb(0xFFFFFF, 0.45f), rgb(0xFFFFFF, 0.03f)));
    // Drawn last, over the gloss. The offset of 50 puts the lock's centre line at 50 + 40 = 90,
    // the middle of the tile.
    if (locked) drawLock(p, 1.0f, {50, 32});
}

void drawPanel(Painter& p, float W, float H) {
    const float m = 26;
    // The frame is shifted up by 8, leaving 18 above and 34 below it, which gives the shadow room
    // to fall.
    Path frame = Path::roundRect(m, m - 8, W - 2 * m, H - 2 * m, 46);
    p.shadow(frame, {0, 12}, 12, rgb(0x000000, 0.38f));
    p.stroke(frame, 12, rgb(0x7A3E0E));
    float top = m - 8, bottom = H - m - 8;
    // The second stop is 6 pixels expressed as a fraction, so the light edge is equally thick on
    // panels of any height. At H = 880 it is 6 / 828.
    p.fill(frame, Paint::linear({0, top}, {0, bottom},
                                {{0, rgb(0xFFE3A6)}, {6 / (bottom - top), rgb(0xFFC766)}, {1, rgb(0xE98A22)}}));
    const float in = 24;
    // The face is inset by 24 on all sides, whatever the panel size. For 680×440 it is 580×340,
    // starting at (50, 42).
    float fx = m + in, fy = m - 8 + in, fw = W - 2 * (m + in), fh = H - 2 * m - 2 * in;
    Path face = Path::roundRect(fx, fy, fw, fh, 30);
    p.stroke(face, 6, rgb(0xB8661E));
    p.fill(face, vgrad(fy, fy + fh, rgb(0xFFFAEE), rgb(0xF6E3BE)));
    // The face sits a little below the frame: a soft shade along its top edge.
    p.fill(Path::roundRect(fx, fy, fw, 60, 30), vgrad(fy, fy + 22, rgb(0x8A4B14, 0.16f), rgb(0x8A4B14, 0)));
    // Little rivets in the frame corners.
    for (Vec2 c : {Vec2{m + 14, m + 6}, Vec2{W - m - 14, m + 6}, Vec2{m + 14, H - m - 22}, Vec2{W - m - 14, H - m - 22}}) {
        // The centres lie 14 in from the frame's edges. The light disc is smaller and moved up and
        // left, so a dark crescent remains at the lower right.
        p.circle(c, 6, rgb(0x8A4B14));
        p.circle({c.x - 1, c.y - 1}, 4, rgb(0xFFE2A8));
    }
}

void drawRibbon(Painter& p) {
    Color red = rgb(0xEF4B45), dark = rgb(0xA3231F), line = rgb(0x6B1210);
    // Tails behind the band, notched at their ends.
    Path tailL = Path::polygon({{20, 72}, {150, 72}, {150, 172}, {20, 172}, {58, 122}});
    // Mirror image of tailL: each x becomes 900 − x. Change both together, and the folds too.
    Path tailR = Path::polygon({{880, 72}, {750, 72}, {750, 172}, {880, 172}, {842, 122}});
    p.shadow(tailL, {0, 6}, 5, rgb(0x000000, 0.3f));
    p.shadow(tailR, {0, 6}, 5, rgb(0x000000, 0.3f));
    for (const Path* t : {&tailL, &tailR}) {
        p.stroke(*t, 10, line);
        p.fill(*t, vgrad(72, 172, eng::shade(red, -0.15f), dark));
    }
    // Folds joining band and tails.
    p.polygon({{150, 150}, {110, 150}, {150, 172}}, rgb(0x5E0F0D));
    // Each fold fills the triangle between the band's lower edge at 150 and the tail's lower
    // corner at 172, so the tail seems to come from behind the band.
    p.polygon({{750, 150}, {790, 150}, {750, 172}}, rgb(0x5E0F0D));
    Path band = Path::roundRect(110, 28, 680, 122, 22);
    p.shadow(band, {0, 6}, 6, rgb(0x000000, 0.35f));
    p.stroke(band, 10, line);
    p.fill(band, vgrad(28, 150, rgb(0xFF7A6E), rgb(0xD83530)));
    p.pushClip(band);
    // Moved down by 4 and clipped, like the light edge in drawTile: its bottom run falls below the
    // band and disappears.
    p.stroke(Path::roundRect(110, 32, 680, 122, 22), 6, rgb(0xFFFFFF, 0.35f));
    p.fill(Path::roundRect(140, 36, 620, 44, 22), vgrad(36, 80, rgb(0xFFFFFF, 0.4f), rgb(0xFFFFFF, 0.02f)));
    // Stitching along both edges.
    for (float x = 130; x < 770; x += 18) {
        // Stitches are 9 long with gaps of 9, and both rows lie 14 in from the band's edges at 28
        // and 150.
        p.line({x, 42}, {x + 9, 42}, 2.5f, rgb(0xFFD9D0, 0.7f));
        p.line({x, 136}, {x + 9, 136}, 2.5f, rgb(0xFFD9D0, 0.7f));
    }
    p.popClip();
}

void drawPlusOne(Painter& p) {
    Vec2 c{80, 60};
    Path burst = Path().addStar(c, 14, 56, 47, -90, 0.6f);
    p.shadow(burst, {0, 4}, 4, rgb(0x000000, 0.35f));
    p.stroke(burst, 8, rgb(0x1B5512));
    p.fill(burst, Paint::radial({c.x - 12, c.y - 16}, 70, {{0, rgb(0x9BF06A)}, {1, rgb(0x3FA32A)}}));
    p.fill(Path::ellipse({c.x - 6, c.y - 24}, 30, 12), rgb(0xFFFFFF, 0.3f));
    // Two bars that cross at (54, 60.5). Stroking them also marks the outlines inside the
    // crossing, which the white fill then covers.
    Path plus = Path::roundRect(34, 54, 40, 13, 4).addRoundRect(47.5f, 40.5f, 13, 40, 4);
    Path one = Path::polygon({{92, 40}, {106, 34}, {112, 34}, {112, 86}, {98, 86}, {98, 52}, {92, 55}});
    p.stroke(plus, 9, rgb(0x1B5512));
    p.stroke(one, 9, rgb(0x1B5512));
    p.fill(plus, rgb(0xFFFFFF));
    p.fill(one, rgb(0xFFFFFF));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The catalogue

void addUIArt(std::vector<ArtEntry>& out) {
    // The size is given twice, as the canvas and as the arguments of drawPanel, and the two must
    // agree. The panels are drawn separately rather than scaled, so frame and rivets keep their
    // thickness.
    addUI(out, "panel_large", 1400, 880, [](Painter& p) { drawPanel(p, 1400, 880); });
    addUI(out, "panel", 960, 660, [](Painter& p) { drawPanel(p, 960, 660); });
    addUI(out, "panel_small", 680, 440, [](Painter& p) { drawPanel(p, 680, 440); });
    addUI(out, "ribbon", 900, 200, drawRibbon);
    for (const ButtonColours& c : kButtons)
        for (bool pressed : {false, true}) {
            std::string suffix = std::string(c.name) + (pressed ? "_pressed" : "");
            // The radius is half the side (71 of 142), which makes the square a circle; the pill
            // below does the same with 59 of 118. The lambdas hold copies of c and pressed, so
            // they do not depend on the loop variables.
            addUI(out, "button_round_" + suffix, 170, 170,
                  [c, pressed](Painter& p) { raisedButton(p, c, pressed, 14, 10, 142, 142, 71, 10); });
            addUI(out, "button_pill_" + suffix, 440, 150,
                  [c, pressed](Painter& p) { raisedButton(p, c, pressed, 14, 10, 412, 118, 59, 10); });
        }
    for (const char* icon : {"play", "pause", "sound_on", "sound_off", "info", "settings", "leaderboard", "share",
                             "rate", "video", "next", "prev", "home", "restart", "levels", "close"}) {
        std::string name = icon;
        addUI(out, "icon_" + name, 96, 96, [name](Painter& p) { drawGlyph(p, iconGlyph(name)); });
    }
    addUI(out, "star_big", 200, 200, [](Painter& p) { drawStar(p, 200, true); });
    addUI(out, "star_big_empty", 200, 200, [](Painter& p) { drawStar(p, 200, false); });
    addUI(out, "star_small", 56, 56, [](Painter& p) { drawStar(p, 56, true); });
    addUI(out, "star_small_empty", 56, 56, [](Painter& p) { drawStar(p, 56, false); });
    // The lock's own design starts low, with the shackle's outline at 14.5 and the body's ending
    // at 92, so moving it down by 2 still fits the height of 96.
    addUI(out, "lock", 80, 96, [](Painter& p) { drawLock(p, 1.0f, {0, 2}); });
    addUI(out, "level_tile", 180, 180, [](Painter& p) { drawTile(p, false); });
    addUI(out, "level_tile_locked", 180, 180, [](Painter& p) { drawTile(p, true); });
    addUI(out, "marker", 48, 48, [](Painter& p) {
        Path dot = Path::circle({24, 23}, 17);
        p.shadow(dot, {0, 2}, 1.5f, rgb(0x000000, 0.35f));
        // The fill covers the inner half of this stroke, leaving a white ring 4 wide around the
        // green dot.
        p.stroke(dot, 8, rgb(0xFFFFFF));
        p.fill(dot, vgrad(6, 40, rgb(0x7EE04E), rgb(0x2E9A22)));
        p.stroke(Path().moveTo({16, 23}).lineTo({22, 29}).lineTo({32, 17}), 4.5f, rgb(0xFFFFFF));
    });
    addUI(out, "progress_frame", 820, 70, [](Painter& p) {
        Path f = Path::roundRect(5, 5, 810, 60, 30);
        p.fill(f, rgb(0x1A2438));
        // The groove is 800×50. The bar in progress_fill is 796×46 on a canvas of the same size,
        // so it fits inside with 2 to spare on each side when the two are laid over each other.
        Path in = Path::roundRect(10, 10, 800, 50, 25);
        p.fill(in, vgrad(10, 60, rgb(0x0E1524), rgb(0x33425E)));
        p.stroke(f, 4, rgb(0xFFFFFF, 0.25f));
    });
    addUI(out, "progress_fill", 820, 70, [](Painter& p) {
        Path f = Path::roundRect(12, 12, 796, 46, 23);
        p.fill(f, vgrad(12, 58, rgb(0x9BF06A), rgb(0x35A024)));
        p.pushClip(f);
        // Each stripe shifts 46 sideways over a height of 46, so it leans at 45°. Starting at −40
        // covers the rounded left end, and the clip trims what sticks out.
        for (float x = -40; x < 840; x += 44) p.polygon({{x, 58}, {x + 20, 58}, {x + 66, 12}, {x + 46, 12}}, rgb(0xFFFFFF, 0.14f));
        p.fill(Path::roundRect(24, 15, 772, 16, 8), rgb(0xFFFFFF, 0.35f));
        p.popClip();
    });
    // The ammo icon and the "+1" badge are placed in the world (1 unit ≈ 128 of these pixels).
    addSprite(out, "ball_icon", 96, 96, 96 / 0.72f, {0.5f, 0.5f}, 72, 72, [](Painter& p) {
        p.shadow(Path::circle({36, 37}, 27), {0, 2.5f}, 2, rgb(0x000000, 0.35f));
        p.circle({36, 36}, 31, rgb(0xFFFFFF));
        // The ball's outline reaches 25.5 × 1.08 ≈ 27.5, so about 3.5 of the white disc shows
        // around it.
        drawBall(p, {36, 36}, 25.5f);
    });
    addSprite(out, "plus_one", 160, 120, 128, {0.5f, 0.5f}, 160, 120, drawPlusOne);
}

}  // namespace game::art
