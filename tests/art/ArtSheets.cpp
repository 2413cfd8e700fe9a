/*
 * Composes drawn sprites into pictures and saves them as PNG files without a compression library.
 * writePng turns an image into rows of RGBA bytes, wraps them in stored zlib blocks and hands the
 * pieces to chunk, which adds length and checksum. The contact sheet packs sprites into rows with
 * a Painter, while the mock-ups go through Scene, which turns world or screen positions into one
 * affine map per sprite for blit to resample. Nothing is depth-sorted, so the order of the drawing
 * calls is the layering.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "art/PngWrite.h"
#include "engine/Raster.h"

using namespace eng;

namespace artsheet {

namespace {

// CRC-32, one byte per step. The value is inverted on entry and on return, so passing an earlier
// result as `crc` continues that sum, and zero starts a new one. The text "123456789" gives
// 0xCBF43926.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Appends the highest byte first, as PNG and the zlib checksum want: 1920 is 0x780 and becomes 00
// 00 07 80.
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
}

// `type` must hold at least four characters, since exactly four are copied.
void chunk(std::ofstream& f, const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> buf;
    put32(buf, std::uint32_t(data.size()));
    buf.insert(buf.end(), type, type + 4);
    buf.insert(buf.end(), data.begin(), data.end());
    // The checksum covers type and data but leaves out the length field, the first four bytes; the
    // length itself counts the data alone.
    put32(buf, crc32(buf.data() + 4, buf.size() - 4));
    f.write(reinterpret_cast<const char*>(buf.data()), std::streamsize(buf.size()));
}

struct Placed {
    const Image* im;
    const game::ArtEntry* e;
};

// Draws `src` (a sprite) into `dst` with bilinear sampling. `toDst` maps the sprite's pixel
// coordinates (y down) to destination pixels.
void blit(Image& dst, const Image& src, const Affine& toDst, float opacity = 1) {
    // Each destination pixel is traced back into the sprite, so enlarging or turning leaves no
    // holes. `toDst` must be invertible, which a zero scale is not.
    Affine inv = toDst.inverse();
    Vec2 corners[4] = {toDst.apply({0, 0}), toDst.apply({float(src.width), 0}),
                       toDst.apply({0, float(src.height)}), toDst.apply({float(src.width), float(src.height)})};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // A turned sprite needs all four corners for its box. The box is then cut to the destination,
    // which keeps the pixel writes below in range.
    for (Vec2 c : corners) { x0 = std::min(x0, c.x); y0 = std::min(y0, c.y); x1 = std::max(x1, c.x); y1 = std::max(y1, c.y); }
    int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    int ix1 = std::min(dst.width, int(std::ceil(x1))), iy1 = std::min(dst.height, int(std::ceil(y1)));
    auto px = [&](int x, int y, float out[4]) {
        if (x < 0 || y < 0 || x >= src.width || y >= src.height) { out[0] = out[1] = out[2] = out[3] = 0; return; }
        std::uint32_t p = src.pixels[std::size_t(y) * std::size_t(src.width) + std::size_t(x)];
        float a = float(p >> 24) / 255.0f;
        // Colour is multiplied by alpha before filtering; otherwise the hidden colour of clear
        // pixels would bleed into the edges.
        out[0] = float(p & 0xFF) / 255.0f * a;
        out[1] = float((p >> 8) & 0xFF) / 255.0f * a;
        out[2] = float((p >> 16) & 0xFF) / 255.0f * a;
        out[3] = a;
    };
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Samples sit at pixel centres: half is added going in and taken off again, so an
            // unscaled sprite on whole pixels gets u = v = 0 and is copied without blur.
            Vec2 s = inv.apply({float(x) + 0.5f, float(y) + 0.5f});
            float fx = s.x - 0.5f, fy = s.y - 0.5f;
            int sx = int(std::floor(fx)), sy = int(std::floor(fy));
            float u = fx - float(sx), v = fy - float(sy);
            // At -1 the right or lower neighbour is still column or row 0, so that index is kept;
            // beyond these limits all four samples are empty.
            if (sx < -1 || sy < -1 || sx >= src.width || sy >= src.height) continue;
            float a[4], b[4], c[4], d[4], r[4];
            px(sx, sy, a); px(sx + 1, sy, b); px(sx, sy + 1, c); px(sx + 1, sy + 1, d);
            for (int k = 0; k < 4; ++k)
                r[k] = ((a[k] * (1 - u) + b[k] * u) * (1 - v) + (c[k] * (1 - u) + d[k] * u) * v) * opacity;
            if (r[3] <= 0) continue;
            std::uint32_t& q = dst.pixels[std::size_t(y) * std::size_t(dst.width) + std::size_t(x)];
            float da = float(q >> 24) / 255.0f;
            float dc[3] = {float(q & 0xFF) / 255.0f * da, float((q >> 8) & 0xFF) / 255.0f * da,
                           float((q >> 16) & 0xFF) / 255.0f * da};
            float oa = r[3] + da * (1 - r[3]);
            std::uint32_t out = std::uint32_t(std::lround(oa * 255)) << 24;
            for (int k = 0; k < 3; ++k) {
                // Divides alpha back out because images store straight colour; the lower bound
                // keeps the divisor away from zero and the clamp catches rounding past 255.
                float oc = (r[k] + dc[k] * (1 - r[3])) / std::max(oa, 1e-6f);
                out |= std::uint32_t(std::clamp(std::lround(oc * 255), 0L, 255L)) << (8 * k);
            }
            q = out;
        }
}

// The mock-up's camera: 108 pixels per world unit, origin at the screen centre, y up.
struct Scene {
    Image& dst;
    const std::map<std::string, Image>& drawn;
    std::map<std::string, const game::ArtEntry*> entries;

    void world(const std::string& name, Vec2 pos, float rotDeg = 0, Vec2 scale = {1, 1}, float opacity = 1) {
        auto it = drawn.find(name);
        // A name that was not drawn is skipped quietly, but one that was drawn and has no entry
        // makes at() throw.
        if (it == drawn.end()) return;
        const Image& im = it->second;
        const game::ArtEntry& e = *entries.at(name);
        // The map below sends the pivot pixel to the origin: for a 100 by 50 sprite with pivot
        // (0.5, 0), pixel (50, 50) lands on (0, 0).
        float k = 1.0f / e.pixelsPerUnit;
        // sprite pixel (y down) → local world units relative to the pivot (y up)
        Affine toLocal{k, 0, 0, -k, -e.pivot.x * float(im.width) * k, (1 - e.pivot.y) * float(im.height) * k};
        Affine toWorld = Affine::trs(pos, rotDeg, scale);
        // World (0, 0) falls on pixel (960, 540) and y = 5 on row 0, so ten units fill the height.
        Affine toScreen{108, 0, 0, -108, 960, 540};
        blit(dst, im, toScreen * toWorld * toLocal, opacity);
    }
    // UI: a rect in reference pixels, (x, y) its centre with y up.
    void ui(const std::string& name, Vec2 centre, Vec2 size, float opacity = 1) {
        auto it = drawn.find(name);
        if (it == drawn.end()) return;
        const Image& im = it->second;
        float sx = size.x / float(im.width), sy = size.y / float(im.height);
        // The map starts at the top-left corner with y down: a 130 square centred on (1830, 990)
        // begins at x = 1765, y = 90 - 65 = 25.
        Affine m{sx, 0, 0, sy, centre.x - size.x / 2, (1080 - centre.y) - size.y / 2};
        blit(dst, im, m, opacity);
    }
    void uiNative(const std::string& name, Vec2 centre, float scale = 1) {
        auto it = drawn.find(name);
        if (it == drawn.end()) return;
        ui(name, centre, {float(it->second.width) * scale, float(it->second.height) * scale});
    }
};

}  // namespace

bool writePng(const Image& im, const std::filesystem::path& path) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    f.write(reinterpret_cast<const char*>(sig), 8);
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, std::uint32_t(im.width));
    put32(ihdr, std::uint32_t(im.height));
    // Eight bits a channel, colour type 6 (RGBA), then the standard compression and filter methods
    // and no interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(f, "IHDR", ihdr);
    std::vector<std::uint8_t> raw;
    raw.reserve(std::size_t(im.height) * (std::size_t(im.width) * 4 + 1));
    for (int y = 0; y < im.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < im.width; ++x) {
            std::uint32_t p = im.pixels[std::size_t(y) * std::size_t(im.width) + std::size_t(x)];
            raw.insert(raw.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)});
        }
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    std::size_t pos = 0;
    // The loop runs at least once, so an image without rows still gets a closing block.
    do {
        // A stored block has a 16-bit length, so 65535 bytes is the limit. A 1920 by 1080 image
        // has 1080 * 7681 = 8295480 raw bytes and takes 127 blocks.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
        z.push_back(std::uint8_t(~n));
        z.push_back(std::uint8_t((~n) >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    std::uint32_t s1 = 1, s2 = 0;
    // Adler-32 runs over the raw bytes, not the block headers; reducing at each step keeps both
    // sums below 65521, so they fit 16 bits each.
    for (std::uint8_t b : raw) { s1 = (s1 + b) % 65521; s2 = (s2 + s1) % 65521; }
    put32(z, (s2 << 16) | s1);
    chunk(f, "IDAT", z);
    chunk(f, "IEND", {});
    return bool(f);
}

void writeContactSheet(const std::map<std::string, Image>& drawn, const std::vector<game::ArtEntry>& entries,
                       const std::filesystem::path& path) {
    const int sheetW = 2500, pad = 14;
    struct Cell { const Image* im; int x, y; };
    std::vector<Cell> cells;
    // Cells are placed first and painted later because the sheet's height is known only after the
    // last row.
    int x = pad, y = pad, rowH = 0;
    for (const game::ArtEntry& e : entries) {
        const Image& im = drawn.at(e.name);
        // A sprite that would pass the right margin starts a new row below the tallest one so far
        // in this row: at x = 2000 a width of 486 still fits, 487 wraps.
        if (x + im.width + pad > sheetW) { x = pad; y += rowH + pad; rowH = 0; }
        cells.push_back({&im, x, y});
        x += im.width + pad;
        rowH = std::max(rowH, im.height);
    }
    Image sheet(sheetW, y + rowH + pad);
    {
        Painter p(sheet);
        p.fill(Paint(rgb(0x3A4250)));
        for (int cy = 0; cy < sheet.height; cy += 16)
            for (int cx = ((cy / 16) % 2) * 16; cx < sheetW; cx += 32)
                p.fill(Path::rect(float(cx), float(cy), 16, 16), Paint(rgb(0x465060)));
        for (const Cell& c : cells) p.composite(*c.im, c.x, c.y);
    }
    writePng(sheet, path);
}

void writeMockup(const std::map<std::string, Image>& drawn, const std::vector<game::ArtEntry>& entries,
                 const std::filesystem::path& path) {
    Image dst(1920, 1080);
    Scene s{dst, drawn, {}};
    for (const game::ArtEntry& e : entries) s.entries[e.name] = &e;

    s.world("bg_0", {0, 0});
    s.world("glow_rays", {-5.6f, 3.0f}, 8, {1, 1}, 0.75f);
    s.world("cloud_1", {4.5f, 3.6f});

    // Platforms, bottles, obstacles.
    s.world("plank_3", {3.0f, -1.0f});
    s.world("slab_2", {6.6f, 1.2f});
    s.world("metal_3", {0.8f, 2.1f});
    const char* row1[] = {"bottle_wine_green", "bottle_soda_red", "bottle_flask_blue", "bottle_wine_amber", "bottle_soda_purple"};
    for (int i = 0; i < 5; ++i) s.world(row1[i], {1.85f + 0.58f * float(i), -1.0f + 0.15f + 0.45f});
    s.world("decal_crack", {2.43f, -0.5f});
    s.world("bottle_flask_red", {6.1f, 1.8f});
    s.world("bottle_wine_purple", {6.7f, 1.8f});
    s.world("crate", {7.35f, 1.65f});
    s.world("bottle_soda_green", {0.3f, 2.7f});
    s.world("bottle_flask_amber", {1.3f, 2.7f});
    s.world("anchor", {-1.8f, 3.2f});
    s.world("spikeball", {-1.8f + 1.1f * std::sin(2.2f), 3.2f + 1.1f * std::cos(2.2f)}, 20);
    s.world("log_round", {4.6f, 3.6f}, 0);
    s.world("decal_dust", {3.9f, -0.72f});
    s.world("crate_piece_0", {5.2f, -3.98f}, 8);
    s.world("crate_piece_3", {5.9f, -3.99f}, 84);
    s.world("shard_glass", {2.0f, -4.0f}, 30);
    s.world("shard_glass", {2.3f, -4.02f}, 140);

    // Slingshot: the long post, back arm, back band, ball in the pocket, front band, front arm.
    Vec2 fork{-6.2f, -1.6f};
    s.world("sling_post_0", fork + Vec2{0, 0.05f});
    s.world("sling_arm_back", fork + Vec2{-0.02f, 0});
    Vec2 tipBack = fork + Vec2{-0.1f, 0.5f}, tipFront = fork + Vec2{0.1f, 0.5f};
    Vec2 pull{-7.1f, -2.1f};
    auto band = [&](Vec2 from, Vec2 to) {
        Vec2 d = to - from;
        // The band picture is one unit long, so its x scale is the distance to cover: from tipBack
        // to pull that is (-0.8, -1), length 1.28, turned to about -129 degrees.
        s.world("sling_band", from, std::atan2(d.y, d.x) * kRad2Deg, {d.length(), 1});
    };
    band(tipBack, pull);
    // The added 90 lays the pocket across the pull line: -151 degrees becomes -61.
    s.world("sling_pocket", pull, std::atan2(pull.y - fork.y, pull.x - fork.x) * kRad2Deg + 90);
    s.world("ball", pull, 0, {1.3f, 1.3f});
    band(tipFront, pull);
    s.world("sling_arm_front", fork + Vec2{0.02f, 0});
    s.world("grass_0", {0, -5});
    s.world("crate_piece_0", {5.2f, -3.98f}, 8);
    s.world("crate_piece_3", {5.6f, -3.99f}, 84);
    s.world("shard_glass", {2.0f, -4.0f}, 30);
    s.world("shard_glass", {2.3f, -4.02f}, 140);

    // The preview dots, along the flight a release would give.
    Vec2 start = fork + Vec2{0, 0.5f};
    Vec2 v = (start - pull) * 7.0f;
    for (int k = 1; k <= 14; ++k) {
        float t = 0.1f * float(k);
        // The launch velocity is (6.3, 7.0), so at k = 7, t is 0.7 and the dot stands near (-1.79,
        // 1.40).
        Vec2 q = start + Vec2{v.x * t, v.y * t - 0.5f * 9.81f * t * t};
        s.world("dot", q, 0, {1, 1}, 1.0f - float(k) * 0.03f);
    }
    // A ball in flight with its trail.
    s.world("trail", {-1.0f, -0.3f}, 18);
    s.world("ball", {-1.0f, -0.3f});
    s.world("decal_grass", {-3.0f, -4.1f});

    // HUD: ball icons along the top, pause button.
    for (int i = 0; i < 4; ++i) s.world("ball_icon", {-8.889f * 0.55f + 1.1f * float(i), 5 * 0.87f});
    s.world("plus_one", {-8.889f * 0.55f + 4.6f, 5 * 0.87f}, 0, {0.8f, 0.8f});
    s.ui("button_round_orange", {1830, 990}, {130, 130});
    s.ui("icon_pause", {1830, 996}, {74, 74});
    // Saved before the dimming, since the won picture is painted onto this same image.
    writePng(dst, path);

    // The same level won: dimmed, with the next-level panel.
    {
        Painter p(dst);
        p.fill(Paint(rgb(0x000000, 0.35f)));
    }
    Vec2 pc{960, 520};
    s.uiNative("panel", pc, 0.9f);
    s.uiNative("ribbon", pc + Vec2{0, 290}, 0.8f);
    s.uiNative("star_big", pc + Vec2{-190, 80}, 0.95f);
    s.uiNative("star_big", pc + Vec2{0, 115}, 1.1f);
    s.uiNative("star_big_empty", pc + Vec2{190, 80}, 0.95f);
    s.uiNative("button_round_blue", pc + Vec2{-200, -170}, 0.9f);
    s.uiNative("icon_levels", pc + Vec2{-200, -165}, 0.9f);
    s.uiNative("button_round_orange", pc + Vec2{0, -170}, 0.9f);
    s.uiNative("icon_restart", pc + Vec2{0, -165}, 0.9f);
    s.uiNative("button_round_green", pc + Vec2{200, -170}, 0.9f);
    s.uiNative("icon_next", pc + Vec2{200, -165}, 0.9f);
    writePng(dst, path.parent_path() / "mockup_won.png");

    // A second board: the level select and the menu pieces.
    Image sel(1920, 1080);
    Scene m{sel, drawn, s.entries};
    m.world("bg_2", {0, 0});
    m.world("grass_2", {0, -5});
    m.uiNative("panel_large", {960, 520}, 0.95f);
    m.uiNative("ribbon", {960, 930}, 0.7f);
    for (int i = 0; i < 15; ++i) {
        // i / 5 is whole-number division and gives the row: tile 7 is column 2, row 1, at (960,
        // 500).
        Vec2 c{960 + (float(i % 5) - 2) * 220, 720 - float(i / 5) * 220};
        bool locked = i >= 7;
        m.uiNative(locked ? "level_tile_locked" : "level_tile", c);
        if (!locked) {
            // Open tiles 0 to 6 get 0, 3, 2, 1, 0, 3, 2 stars, so every count is seen.
            int stars = (i * 7) % 4;
            for (int k = 0; k < 3; ++k)
                m.uiNative(k < stars ? "star_small" : "star_small_empty", c + Vec2{float(k - 1) * 46, -72 + (k == 1 ? -6.0f : 0.0f)});
            if (i == 6) m.uiNative("marker", c + Vec2{66, 66});
        }
    }
    m.uiNative("button_round_green", {170, 520}, 0.8f);
    m.uiNative("icon_prev", {170, 525}, 0.8f);
    m.uiNative("button_round_green", {1750, 520}, 0.8f);
    m.uiNative("icon_next", {1750, 525}, 0.8f);
    const char* icons[] = {"icon_home", "icon_sound_on", "icon_sound_off", "icon_settings", "icon_info", "icon_leaderboard",
                           "icon_share", "icon_rate", "icon_video", "icon_play", "icon_close"};
    const char* colours[] = {"button_round_blue", "button_round_green", "button_round_orange"};
    for (int i = 0; i < 11; ++i) {
        Vec2 c{180 + float(i) * 155, 80};
        m.uiNative(std::string(colours[i % 3]) + (i == 4 ? "_pressed" : ""), c, 0.75f);
        m.uiNative(icons[i], c + Vec2{0, i == 4 ? 0.0f : 4.0f}, 0.75f);
    }
    m.uiNative("button_pill_green", {1620, 960}, 0.8f);
    m.uiNative("progress_frame", {420, 960}, 0.6f);
    // A bar 60% full: shifting its centre left by 20% of the full 492 keeps the left end at 321.6
    // - 147.6 = 174.
    m.ui("progress_fill", {420 - 0.6f * 820 * 0.2f, 960}, {0.6f * 820 * 0.6f, 0.6f * 70});
    writePng(sel, path.parent_path() / "mockup_menus.png");
}

}  // namespace artsheet
