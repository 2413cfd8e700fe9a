#pragma once
// Drawing primitives for sprite recipes: paths (flattened to polygons), paints (solid, linear
// and radial gradients, value noise), and a Painter that fills paths into an Image with
// anti-aliased edges, strokes them, blurs, casts soft shadows and composites.
//
// Design note. The painter works in a premultiplied float buffer and writes the image back
// (straight alpha, rounded) on flush() and on destruction, so soft layers do not band. Filling
// accumulates, for every edge, the signed area it covers in each pixel it crosses; a running
// sum along each row then gives the exact coverage of non-overlapping shapes (the winding
// number, folded for even-odd or clamped for non-zero). The cost follows the length of the
// edges, not how many overlap a row. Everything runs on the calling thread in a fixed order:
// the same calls give the same pixels.
//
// Coordinates: pixels, x right, y down, (0, 0) the top-left corner of the image, pixel centres
// at half-integers. The painter's transform maps user coordinates to those pixels; setYUp()
// makes y point up from the bottom edge instead.

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/Sprite.h"

namespace eng {

/// A colour with float channels 0…1, straight alpha.
struct ColorF {
    float r = 0, g = 0, b = 0, a = 0;
};

/// A colour from 0xRRGGBB and an alpha 0…1.
constexpr Color rgb(std::uint32_t hex, float alpha = 1.0f) {
    return {std::uint8_t((hex >> 16) & 0xFF), std::uint8_t((hex >> 8) & 0xFF),
            std::uint8_t(hex & 0xFF), std::uint8_t(alpha <= 0 ? 0 : alpha >= 1 ? 255 : alpha * 255.0f + 0.5f)};
}
/// `c` with its alpha multiplied by `k` (0…1).
Color withAlpha(Color c, float k);
/// Linear mix of two colours, t = 0 gives `a`, 1 gives `b` (alpha mixed too).
Color mix(Color a, Color b, float t);
/// `c` lightened toward white (k > 0) or darkened toward black (k < 0), |k| ≤ 1.
Color shade(Color c, float k);

enum class FillRule { NonZero, EvenOdd };

/// How a fill combines with what is already drawn.
enum class Blend {
    Over,   ///< source over destination
    Atop,   ///< source drawn only where the destination has alpha; destination alpha kept
    Erase,  ///< destination alpha reduced by the source's coverage × alpha
    Add,    ///< colours added (glows), alpha as Over
};

/// A shape: closed polygons (contours) and open polylines, flattened as they are built.
class Path {
public:
    struct Contour {
        std::vector<Vec2> points;
        bool closed = false;
    };

    /// Largest distance between a curve and its flattened polyline, in user units.
    float tolerance = 0.05f;

    /// Starts a new contour at `p`.
    Path& moveTo(Vec2 p);
    /// A straight segment from the current point (moveTo first if there is none).
    Path& lineTo(Vec2 p);
    /// A quadratic Bézier segment from the current point.
    Path& quadTo(Vec2 c, Vec2 p);
    /// A cubic Bézier segment from the current point.
    Path& cubicTo(Vec2 c1, Vec2 c2, Vec2 p);
    /// An arc of the circle (centre, radius) from angle a0 to a1 (degrees, measured from +x
    /// toward +y, either direction), joined to the current point by a line when there is one.
    Path& arc(Vec2 centre, float radius, float a0Deg, float a1Deg);
    /// Closes the current contour.
    Path& close();

    Path& addRect(float x, float y, float w, float h);
    /// Rounded rectangle; the radius is limited to half the shorter side.
    Path& addRoundRect(float x, float y, float w, float h, float radius);
    Path& addCircle(Vec2 centre, float radius);
    Path& addEllipse(Vec2 centre, float rx, float ry);
    /// A closed polygon through `pts` (either winding).
    Path& addPolygon(const std::vector<Vec2>& pts);
    /// A star with `points` tips on radius `outer` and notches on `inner`, the first tip at
    /// `rotDeg` (−90 points up with y down); `round` 0…1 rounds the tips.
    Path& addStar(Vec2 centre, int points, float outer, float inner, float rotDeg = -90,
                  float round = 0);
    /// Appends every contour of `other`, mapped by `m`.
    Path& addPath(const Path& other, const Affine& m = {});

    /// The contours, flattened, in user units.
    const std::vector<Contour>& contours() const { return contours_; }
    bool empty() const { return contours_.empty(); }
    /// Bounding box (x, y = min corner).
    void bounds(Vec2& lo, Vec2& hi) const;
    /// Every point mapped by `m`.
    Path transformed(const Affine& m) const;
    /// The outline of this path stroked with `width` and round caps and joins: one contour per
    /// segment (a capsule), all wound the same way. Painter::stroke() unites them cleanly; a
    /// plain non-zero fill of it covers the same area but over-weights edges where pieces meet.
    Path strokeOutline(float width) const;

    /// Shorthands for single shapes.
    static Path circle(Vec2 c, float r) { return Path().addCircle(c, r); }
    static Path ellipse(Vec2 c, float rx, float ry) { return Path().addEllipse(c, rx, ry); }
    static Path rect(float x, float y, float w, float h) { return Path().addRect(x, y, w, h); }
    static Path roundRect(float x, float y, float w, float h, float r) {
        return Path().addRoundRect(x, y, w, h, r);
    }
    static Path polygon(const std::vector<Vec2>& pts) { return Path().addPolygon(pts); }

private:
    Contour& current();
    std::vector<Contour> contours_;
};

/// A colour stop of a gradient: position 0…1 and colour.
struct GradientStop {
    float t = 0;
    Color color;
};

/// What a fill is painted with, in the painter's user coordinates.
class Paint {
public:
    enum class Kind { Solid, Linear, Radial, Noise };

    Paint() = default;
    Paint(Color c) : kind_(Kind::Solid), solid_(c) {}  // NOLINT: a colour is a paint

    /// One colour.
    static Paint solid(Color c) { return Paint(c); }
    /// Colour along the line p0 → p1, padded beyond its ends.
    static Paint linear(Vec2 p0, Vec2 p1, std::vector<GradientStop> stops);
    /// Colour by distance from `centre` in an ellipse of radii (rx, ry), padded beyond it.
    static Paint radial(Vec2 centre, float rx, float ry, std::vector<GradientStop> stops);
    static Paint radial(Vec2 centre, float r, std::vector<GradientStop> stops) {
        return radial(centre, r, r, std::move(stops));
    }
    /// Fractal value noise between colours a and b; `cell` is the size of the coarsest
    /// feature in user units along x and y; the same seed gives the same pattern.
    static Paint noise(Vec2 cell, std::uint32_t seed, Color a, Color b, int octaves = 3);

    /// The same paint with every colour's alpha multiplied by k.
    Paint withOpacity(float k) const;
    Kind kind() const { return kind_; }

    /// The paint's colour (premultiplied) at user point p.
    ColorF sample(Vec2 p) const;
    /// Colours at p, p + step, p + 2·step, … (n of them) into out.
    void sampleRow(Vec2 p, Vec2 step, int n, ColorF* out) const;

private:
    void buildLut(const std::vector<GradientStop>& stops);

    Kind kind_ = Kind::Solid;
    Color solid_{0, 0, 0, 255};
    Vec2 p0_{}, p1_{};          // linear: ends; radial: centre, radii
    std::vector<ColorF> lut_;   // 256 premultiplied entries for gradients and noise
    Vec2 cell_{1, 1};
    std::uint32_t seed_ = 0;
    int octaves_ = 1;
    float opacity_ = 1;
};

/// Value noise in [0, 1] at (x, y), cells of size 1, smooth, fixed for a seed.
float valueNoise(float x, float y, std::uint32_t seed);
/// Sum of `octaves` value noises, each half the size and weight of the previous, in [0, 1].
float fractalNoise(float x, float y, std::uint32_t seed, int octaves);

/// Draws into an Image. Work happens in an internal buffer; the image gets the result on
/// flush() and when the painter is destroyed. Keep one painter per image at a time.
class Painter {
public:
    /// Starts from the image's current pixels.
    explicit Painter(Image& target);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int width() const { return w_; }
    int height() const { return h_; }

    /// The map from user coordinates to pixels (identity at start).
    void setTransform(const Affine& m);
    const Affine& transform() const { return xf_; }
    /// y up from the bottom edge: user (x, y) is pixel (x, height − y).
    void setYUp();
    /// Multiplies every blur radius given in pixels (shadow, blur) by `k`: a recipe drawn at k
    /// times its size keeps its look.
    void setBlurScale(float k) { blurScale_ = k > 0 ? k : 1.0f; }

    /// Fills the whole image (over what is there).
    void fill(const Paint& paint, Blend blend = Blend::Over);
    /// Replaces every pixel with `c`.
    void clear(Color c = {0, 0, 0, 0});
    /// Fills a path with anti-aliased edges.
    void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero,
              Blend blend = Blend::Over);
    /// Strokes a path (round caps and joins) with `width` in user units.
    void stroke(const Path& path, float width, const Paint& paint, Blend blend = Blend::Over);
    /// A filled circle and ellipse, rounded rectangle, polygon, star: shorthands of fill().
    void circle(Vec2 c, float r, const Paint& paint, Blend blend = Blend::Over);
    void ellipse(Vec2 c, float rx, float ry, const Paint& paint, Blend blend = Blend::Over);
    void roundRect(float x, float y, float w, float h, float r, const Paint& paint,
                   Blend blend = Blend::Over);
    void polygon(const std::vector<Vec2>& pts, const Paint& paint,
                 FillRule rule = FillRule::NonZero, Blend blend = Blend::Over);
    /// A thick line, polyline and circular arc with round caps.
    void line(Vec2 a, Vec2 b, float width, const Paint& paint, Blend blend = Blend::Over);
    void polyline(const std::vector<Vec2>& pts, float width, const Paint& paint,
                  Blend blend = Blend::Over);
    void arc(Vec2 c, float r, float a0Deg, float a1Deg, float width, const Paint& paint,
             Blend blend = Blend::Over);

    /// A soft shadow of `path`: its shape moved by `offset` (user units), blurred by a Gaussian
    /// of standard deviation `blur` pixels, in colour `c`, drawn under nothing (call it first).
    void shadow(const Path& path, Vec2 offset, float blur, Color c);
    /// Gaussian-like blur (three box passes) of the whole buffer, `sigma` in pixels.
    void blur(float sigma);
    /// Composites `src` (straight alpha) source-over with its top-left at pixel (x, y).
    void composite(const Image& src, int x, int y, float opacity = 1.0f);

    /// Limits every later drawing to the inside of `path` (intersected with the current
    /// clip); popClip() restores the previous clip.
    void pushClip(const Path& path, FillRule rule = FillRule::NonZero);
    void popClip();

    /// Writes the buffer into the image now (straight alpha, rounded).
    void flush();
    /// Frees the working memory that painters on this thread keep for the next painter (call
    /// it once a batch of drawing is done).
    static void releaseMemory();

    /// Coverage (0…1) of each pixel of the box [x0, x1) × [y0, y1) by `pixelPath` (already in
    /// pixels), row by row; the rasteriser behind every fill.
    static void coverage(const Path& pixelPath, FillRule rule, int x0, int y0, int x1, int y1,
                         std::vector<float>& out);

private:
    void fillPixels(const Path& pixelPath, const Paint& paint, FillRule rule, Blend blend,
                    bool unionOfContours);
    Path toPixels(const Path& p) const;

    Image& target_;
    int w_ = 0, h_ = 0;
    std::vector<ColorF> buf_;                 // premultiplied
    Affine xf_{};
    Affine inv_{};
    float blurScale_ = 1.0f;
    std::vector<std::vector<float>> clips_;   // coverage masks, full image size
    std::vector<float> scratch_;
    std::vector<ColorF> rowPaint_;
};

/// Blurs a single-channel w×h buffer in place with three box passes approximating a Gaussian
/// of standard deviation `sigma`.
void blurChannel(std::vector<float>& data, int w, int h, float sigma);

}  // namespace eng
