// The render pass: builds one list of textured triangles per frame (world sprites sorted, then
// the overlay passes in call order) and sends it to an SDL renderer in as few calls as the
// texture changes allow.

#include "engine/Render.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <unordered_set>

#include "engine/Camera.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/MediaLibs.h"
#include "engine/RenderInternal.h"
#include "engine/SoftBlit.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Backends: an SDL renderer plus the textures made for it.

namespace {

struct Vertex {
    float x, y;
    Color c;
    float u, v;
};
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, c) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

int g_nextBackendId = 1;
std::unordered_set<int>& liveBackends() {
    static std::unordered_set<int> s;
    return s;
}

void setupTexture(SDL_Texture* t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
}

struct Backend {
    int id = 0;
    SDL_Renderer* sdl = nullptr;
    SDL_Surface* surface = nullptr;  // the software backend's target
    bool ownsRenderer = false;
    bool software = false;  // SDL's software renderer (drawn differently, see submitSoftware)
    bool window = false;    // a window's: it holds the one copy of the atlas pages
    struct PageTex {
        SDL_Texture* tex = nullptr;
        std::uint64_t version = 0;
        int w = 0, h = 0;
        bool failed = false;
    };
    std::vector<PageTex> pages;
    int uploads = 0;  // textures filled during the current submit
    soft::StretchCache stretches;  // the screenshot surface's copies at their drawn sizes

    Backend() : id(g_nextBackendId++) { liveBackends().insert(id); }
    ~Backend() {
        liveBackends().erase(id);
        for (auto& p : pages)
            if (p.tex && ownsRenderer) SDL_DestroyTexture(p.tex);
        if (ownsRenderer && sdl) SDL_DestroyRenderer(sdl);  // frees the textures made for it
        if (surface) SDL_FreeSurface(surface);
    }
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    SDL_Texture* page(std::size_t i) {
        const auto& atlas = atlasPages();
        if (i >= atlas.size()) return nullptr;
        if (pages.size() < atlas.size()) pages.resize(atlas.size());
        PageTex& p = pages[i];
        const AtlasPage& src = atlas[i];
        if (p.w != src.pixels.width || p.h != src.pixels.height) {  // the slot holds another page now
            if (p.tex) SDL_DestroyTexture(p.tex);
            p.tex = nullptr;
            p.failed = false;
            p.w = src.pixels.width;
            p.h = src.pixels.height;
        }
        if (!p.tex) {
            if (p.failed) return nullptr;
            p.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      src.pixels.width, src.pixels.height);
            if (!p.tex) {
                log(std::string("Renderer: cannot create an atlas texture: ") + SDL_GetError());
                p.failed = true;
                return nullptr;
            }
            setupTexture(p.tex);
            p.w = src.pixels.width;
            p.h = src.pixels.height;
            p.version = 0;
        }
        if (p.version != src.version) {
            // A window's page comes from the disk cache a band at a time where it was left there.
            const bool streamed = window && streamAtlasPage(int(i), [&](int y, int rows, const std::uint32_t* px) {
                const SDL_Rect band{0, y, p.w, rows};
                SDL_UpdateTexture(p.tex, &band, px, p.w * 4);
            });
            if (!streamed) {
                const Image& px = atlasPagePixels(int(i));
                SDL_UpdateTexture(p.tex, nullptr, px.pixels.data(), px.width * 4);
            }
            p.version = src.version;
            ++uploads;
            if (window) atlasPageUploaded(int(i));
        }
        return p.tex;
    }

    /// Frees the textures of atlas pages that were freed (nothing is drawn from them any more).
    void dropFreedPages() {
        const auto& atlas = atlasPages();
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].tex && (i >= atlas.size() || atlas[i].pixels.width == 0)) {
                SDL_DestroyTexture(pages[i].tex);
                pages[i] = PageTex{};
            }
    }

    /// The GPU lost every texture (a lost GL context): frees SDL's objects so that the next
    /// draw makes and fills them again from the images kept in memory.
    void forgetTextures();
};

}  // namespace

class Texture;
namespace {
// Every texture that exists, so that a lost device can drop their copies (main thread only).
std::unordered_set<Texture*>& allTextures() {
    static std::unordered_set<Texture*> s;
    return s;
}
}  // namespace

class Texture {
public:
    std::shared_ptr<const Image> image;
    std::uint64_t serial = 0;  // never reused: frames compare textures by it, not by address
    struct Slot {
        int backend;
        SDL_Texture* tex;
    };
    std::vector<Slot> slots;

    Texture() { allTextures().insert(this); }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture() {
        allTextures().erase(this);
        for (auto& s : slots)
            if (s.tex && liveBackends().count(s.backend)) SDL_DestroyTexture(s.tex);
    }
    void forget(int backend) {
        std::erase_if(slots, [backend](const Slot& s) {
            if (s.backend != backend) return false;
            if (s.tex) SDL_DestroyTexture(s.tex);
            return true;
        });
    }
    SDL_Texture* forBackend(Backend& b) {
        for (auto it = slots.begin(); it != slots.end();) {
            if (!liveBackends().count(it->backend)) {
                it = slots.erase(it);
                continue;
            }
            if (it->backend == b.id) return it->tex;
            ++it;
        }
        SDL_Texture* t = SDL_CreateTexture(b.sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           image->width, image->height);
        if (!t) {
            log(std::string("Renderer: cannot create a texture: ") + SDL_GetError());
            slots.push_back({b.id, nullptr});  // not tried again on this backend
            return nullptr;
        }
        setupTexture(t);
        SDL_UpdateTexture(t, nullptr, image->pixels.data(), image->width * 4);
        ++b.uploads;
        slots.push_back({b.id, t});
        return t;
    }
};

void Backend::forgetTextures() {
    stretches.clear();
    for (auto& p : pages)
        if (p.tex) SDL_DestroyTexture(p.tex);
    pages.clear();
    for (Texture* t : allTextures()) t->forget(id);
}

std::shared_ptr<Texture> makeTexture(std::shared_ptr<const Image> image) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != std::size_t(image->width) * std::size_t(image->height))
        return nullptr;
    static std::uint64_t nextSerial = 1;
    auto t = std::make_shared<Texture>();
    t->image = std::move(image);
    t->serial = nextSerial++;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Registries of enabled sprite renderers and animators.

namespace {
std::vector<SpriteRenderer*>& spriteRenderers() {
    static std::vector<SpriteRenderer*> v;
    return v;
}
}  // namespace

std::vector<Animator*>& enabledAnimators();  // Animator.cpp

Vec2 SpriteRenderer::drawSize() const {
    if (size.x != 0 || size.y != 0) return size;
    return sprite ? sprite->worldSize() : Vec2{};
}

void SpriteRenderer::onEnable() {
    auto& v = spriteRenderers();
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void SpriteRenderer::onDisable() { std::erase(spriteRenderers(), this); }

// ---------------------------------------------------------------------------------------------

struct Renderer::Impl {
    // One thing to draw: the part `sub` of the unit square of a texture region (or a convex
    // polygon of unit-square points), mapped to the screen by `m` (y up).
    struct Cmd {
        int page = -1;               // atlas page, or -1 for `texture`
        Texture* texture = nullptr;
        bool plain = false;          // a plain colour (the atlas's white texels)
        float tx = 0, ty = 0, tw = 0, th = 0;  // texel region of the unit square, top-left origin
        float texW = 1, texH = 1;
        Affine m;
        Color color;
        Vec2 sub0{0, 0}, sub1{1, 1};
        std::uint32_t poly = 0, polyCount = 0;  // points in `polyPts`, when polyCount > 0
        // A whole sprite's outline (points in `polyPts`): the window fills only that polygon.
        std::uint32_t outline = 0, outlineCount = 0;
        std::uint32_t outlineTris = 0, outlineTriCount = 0;  // its triangles in `polyTris`; none: a fan
        float hold = 0;  // SpriteRenderer::holdPixels
        std::uint64_t texSerial = 0;            // `texture`'s serial (0 for atlas pages)
        // Filled by buildTriangles: the triangles (indices into `vertices`) and the screen box
        // they cover (SDL's top-left origin).
        std::uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::vector<Cmd> cmds;
    std::vector<Vec2> polyPts;
    std::vector<std::uint8_t> polyTris;

    // The same frame as triangles for accelerated backends.
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    int spritesDrawn = 0;
    float screenH = 0;  // for the y flip

    struct Pass {
        int id;
        int order;
        OverlayPass fn;
    };
    std::vector<Pass> passes;
    int nextPassId = 1;

    std::unique_ptr<Backend> window;    // draws and presents each frame
    SDL_Window* sdlWindow = nullptr;
    std::unique_ptr<Backend> software;  // screenshots
    bool drawing = false;
    FrameStats stats;
    std::uint64_t presented = 0;

    struct SortItem {
        int order;
        float z;
        std::uint64_t serial;
        SpriteRenderer* r;
    };
    std::vector<SortItem> sortBuf;

    void clear(float screenHeight) {
        cmds.clear();
        polyPts.clear();
        polyTris.clear();
        spritesDrawn = 0;
        screenH = screenHeight;
    }

    static bool offScreen(const Affine& m, float w, float h) {
        Vec2 p[4] = {m.apply({0, 0}), m.apply({1, 0}), m.apply({1, 1}), m.apply({0, 1})};
        float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
        for (int i = 1; i < 4; ++i) {
            minX = std::min(minX, p[i].x);
            maxX = std::max(maxX, p[i].x);
            minY = std::min(minY, p[i].y);
            maxY = std::max(maxY, p[i].y);
        }
        return maxX < 0 || maxY < 0 || minX > w || minY > h;
    }

    /// Queues `sprite` (nullptr: plain colour) through `m`; `sub` or the polygon `pts` say
    /// which part of its unit square shows.
    void add(const Sprite* s, const Affine& m, Color c, Vec2 sub0, Vec2 sub1, const Vec2* pts = nullptr,
             int n = 0) {
        if (c.a == 0) return;
        Cmd cmd;
        cmd.m = m;
        cmd.color = c;
        cmd.sub0 = sub0;
        cmd.sub1 = sub1;
        if (!s) {
            cmd.page = 0;
            cmd.plain = true;
            ensureAtlas();
        } else {
            if (s->page < 0) ensureSprite(s);
            const auto& pages = atlasPages();
            if (s->page < 0 || std::size_t(s->page) >= pages.size()) return;
            cmd.page = s->page;
            cmd.tx = float(s->atlasX);
            cmd.ty = float(s->atlasY);
            cmd.tw = float(s->texWidth);
            cmd.th = float(s->texHeight);
            cmd.texW = float(pages[std::size_t(s->page)].pixels.width);
            cmd.texH = float(pages[std::size_t(s->page)].pixels.height);
        }
        if (n > 0) {
            cmd.poly = std::uint32_t(polyPts.size());
            cmd.polyCount = std::uint32_t(n);
            polyPts.insert(polyPts.end(), pts, pts + n);
        }
        cmds.push_back(cmd);
    }

    void addTexture(Texture* t, const Affine& m, Color c) {
        if (c.a == 0 || !t) return;
        Cmd cmd;
        cmd.page = -1;
        cmd.texture = t;
        cmd.texSerial = t->serial;
        cmd.tw = cmd.texW = float(t->image->width);
        cmd.th = cmd.texH = float(t->image->height);
        cmd.m = m;
        cmd.color = c;
        cmds.push_back(cmd);
    }

    static Vec2 texCoord(const Cmd& c, Vec2 p) {
        if (c.plain) return atlasWhiteTexel();
        return {(c.tx + p.x * c.tw) / c.texW, (c.ty + (1 - p.y) * c.th) / c.texH};
    }

    /// The corners of a command's shape, unit-square points.
    static int shape(const Cmd& c, const std::vector<Vec2>& polyPts, Vec2* out) {
        if (c.polyCount > 0) {
            for (std::uint32_t i = 0; i < c.polyCount; ++i) out[i] = polyPts[c.poly + i];
            return int(c.polyCount);
        }
        out[0] = c.sub0;
        out[1] = {c.sub1.x, c.sub0.y};
        out[2] = c.sub1;
        out[3] = {c.sub0.x, c.sub1.y};
        return 4;
    }

    /// Triangles of every command (accelerated backends); indices count from the frame's first
    /// vertex, so any run of commands is drawn with one call per texture.
    void buildTriangles() {
        vertices.clear();
        indices.clear();
        Vec2 pts[SpriteRenderer::kMaxOutline];
        for (Cmd& c : cmds) {
            const int base = int(vertices.size());
            const int n = c.outlineCount ? int(c.outlineCount) : shape(c, polyPts, pts);
            if (c.outlineCount) std::copy_n(polyPts.begin() + c.outline, c.outlineCount, pts);
            c.firstVertex = std::uint32_t(base);
            c.firstIndex = std::uint32_t(indices.size());
            c.x0 = c.y0 = 1e30f;
            c.x1 = c.y1 = -1e30f;
            for (int i = 0; i < n; ++i) {
                Vec2 sp = c.m.apply(pts[i]);
                Vec2 t = texCoord(c, pts[i]);
                vertices.push_back({sp.x, screenH - sp.y, c.color, t.x, t.y});
                c.x0 = std::min(c.x0, sp.x);
                c.x1 = std::max(c.x1, sp.x);
                c.y0 = std::min(c.y0, screenH - sp.y);
                c.y1 = std::max(c.y1, screenH - sp.y);
            }
            if (c.outlineTriCount) {
                for (std::uint32_t k = 0; k < c.outlineTriCount; ++k) indices.push_back(base + polyTris[c.outlineTris + k]);
            } else {
                for (int i = 1; i + 1 < n; ++i) {
                    indices.push_back(base);
                    indices.push_back(base + i);
                    indices.push_back(base + i + 1);
                }
            }
            c.vertexCount = std::uint32_t(n);
            c.indexCount = std::uint32_t(indices.size()) - c.firstIndex;
        }
    }

    SDL_Texture* textureOf(Backend& b, const Cmd& c) {
        return c.page >= 0 ? b.page(std::size_t(c.page)) : (c.texture ? c.texture->forBackend(b) : nullptr);
    }

    void clearTarget(Backend& b, Color clearColor) {
        SDL_SetRenderDrawBlendMode(b.sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(b.sdl, clearColor.r, clearColor.g, clearColor.b, 255);
        SDL_RenderClear(b.sdl);
    }

    /// Draws the commands [from, to) through `b`, one call per run of the same texture.
    /// Returns false when drawing failed (logged).
    bool drawRange(Backend& b, std::size_t from, std::size_t to, int& calls) {
        std::size_t i = from;
        while (i < to) {
            const Cmd& c = cmds[i];
            std::size_t j = i + 1;
            while (j < to && cmds[j].page == c.page && cmds[j].texture == c.texture) ++j;
            SDL_Texture* tex = textureOf(b, c);
            const std::uint32_t first = c.firstIndex, count = cmds[j - 1].firstIndex + cmds[j - 1].indexCount - first;
            if (tex && count > 0) {
                const auto* v = reinterpret_cast<const SDL_Vertex*>(vertices.data());
                if (SDL_RenderGeometry(b.sdl, tex, v, int(vertices.size()), indices.data() + first, int(count)) != 0) {
                    log(std::string("Renderer: drawing failed: ") + SDL_GetError());
                    return false;
                }
                ++calls;
            }
            i = j;
        }
        return true;
    }

    void submitAccelerated(Backend& b) {
        int calls = 0;
        drawRange(b, 0, cmds.size(), calls);
        stats.batches = calls;
    }

    // SDL's software renderer samples triangles without filtering, and its shortcut from
    // triangles to rectangles drops texels and quarter turns. So upright and turned quads are
    // drawn as (rotated) filtered copies, and only the other shapes as triangles.
    void drawRangeSoftware(Backend& b, std::size_t from, std::size_t to, int& calls) {
        Vec2 pts[16];
        std::vector<SDL_Vertex> tri;
        for (std::size_t ci = from; ci < to; ++ci) {
            const Cmd& c = cmds[ci];
            SDL_Texture* tex = textureOf(b, c);
            if (!tex) continue;
            const Affine& m = c.m;
            const float ex = std::sqrt(m.a * m.a + m.b * m.b), ey = std::sqrt(m.c * m.c + m.d * m.d);
            const bool orthogonal = std::fabs(m.a * m.c + m.b * m.d) <= 1e-4f * ex * ey;
            const bool upright = std::fabs(m.b) <= 1e-5f * ex && std::fabs(m.c) <= 1e-5f * ey;
            if (c.polyCount == 0 && c.plain && upright) {
                Vec2 p0 = m.apply(c.sub0), p1 = m.apply(c.sub1);
                SDL_FRect r{std::min(p0.x, p1.x), screenH - std::max(p0.y, p1.y), std::fabs(p1.x - p0.x),
                            std::fabs(p1.y - p0.y)};
                SDL_SetRenderDrawBlendMode(b.sdl, SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(b.sdl, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(b.sdl, &r);
                ++calls;
                continue;
            }
            if (c.polyCount == 0 && !c.plain && orthogonal && ex > 0 && ey > 0) {
                // Source texels of the shown part (rows top to bottom).
                const float sx0 = c.tx + c.sub0.x * c.tw, sx1 = c.tx + c.sub1.x * c.tw;
                const float sy0 = c.ty + (1 - c.sub1.y) * c.th, sy1 = c.ty + (1 - c.sub0.y) * c.th;
                SDL_Rect src{int(std::lround(sx0)), int(std::lround(sy0)), 0, 0};
                src.w = int(std::lround(sx1)) - src.x;
                src.h = int(std::lround(sy1)) - src.y;
                if (src.w <= 0 || src.h <= 0) continue;
                // The shown part's own frame: its centre, axis lengths, turn and mirroring.
                const Vec2 mid = m.apply((c.sub0 + c.sub1) * 0.5f);
                const float w = ex * (c.sub1.x - c.sub0.x), h = ey * (c.sub1.y - c.sub0.y);
                const bool mirrored = m.det() < 0;
                const float turn = mirrored ? std::atan2(-m.b, -m.a) : std::atan2(m.b, m.a);
                SDL_FRect dst{mid.x - w * 0.5f, (screenH - mid.y) - h * 0.5f, w, h};
                SDL_SetTextureColorMod(tex, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(tex, c.color.a);
                const double angle = -double(turn) * double(kRad2Deg);
                const SDL_RendererFlip flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
                const bool turned = std::fabs(angle) > 1e-3;
                if (b.surface && drawCopyInPlace(b, c, src, dst, turned ? angle : 0.0, mirrored)) {
                    ++calls;
                    continue;
                }
                int rc = turned || mirrored ? SDL_RenderCopyExF(b.sdl, tex, &src, &dst, turned ? angle : 0.0, nullptr, flip)
                                            : SDL_RenderCopyF(b.sdl, tex, &src, &dst);
                if (rc != 0) log(std::string("Renderer: drawing failed: ") + SDL_GetError());
                ++calls;
                continue;
            }
            // Anything else: separate triangles (never mistaken for rectangles).
            const int n = shape(c, polyPts, pts);
            tri.clear();
            for (int i = 1; i + 1 < n; ++i)
                for (int k : {0, i, i + 1}) {
                    Vec2 sp = m.apply(pts[k]);
                    Vec2 t = texCoord(c, pts[k]);
                    tri.push_back({{sp.x, screenH - sp.y}, {c.color.r, c.color.g, c.color.b, c.color.a}, {t.x, t.y}});
                }
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            if (!tri.empty() && SDL_RenderGeometry(b.sdl, tex, tri.data(), int(tri.size()), nullptr, 0) != 0)
                log(std::string("Renderer: drawing failed: ") + SDL_GetError());
            ++calls;
        }
    }

    /// Draws a copy straight into the screenshot surface, as SDL's software renderer would
    /// (SoftBlit.h), after what SDL has queued. False leaves it to SDL.
    bool drawCopyInPlace(Backend& b, const Cmd& c, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                         bool mirrored) {
        // A page a window holds alone (its pixels let go) is not drawn again for this: SDL's
        // texture of it has the pixels.
        if (c.page >= 0 && atlasPageReleased(c.page)) return false;
        const Image* img = c.page >= 0 ? &atlasPagePixels(c.page) : c.texture ? c.texture->image.get() : nullptr;
        if (!img || img->pixels.size() != std::size_t(img->width) * std::size_t(img->height)) return false;
        const soft::StretchCache::Key key{c.page >= 0 ? std::uint64_t(c.page) : (c.texSerial | (1ull << 63)),
                                          c.page >= 0 ? atlasPages()[std::size_t(c.page)].version : 0,
                                          src.x, src.y, src.w, src.h};
        SDL_RenderFlush(b.sdl);
        const soft::Pixels target{static_cast<std::uint32_t*>(b.surface->pixels), b.surface->w, b.surface->h,
                                  b.surface->pitch / 4};
        return soft::copy(target, b.stretches, key, {img->pixels.data(), img->width, img->height, img->width},
                          {dst.x, dst.y, dst.w, dst.h, angle, mirrored}, c.color);
    }

    void submitSoftware(Backend& b) {
        int calls = 0;
        drawRangeSoftware(b, 0, cmds.size(), calls);
        stats.batches = calls;
    }

    void drawCmds(Backend& b, std::size_t from, std::size_t to, int& calls) {
        if (b.software) drawRangeSoftware(b, from, to, calls);
        else drawRange(b, from, to, calls);
    }

    // ---- The window's layer cache -------------------------------------------------------------
    //
    // Most of a frame is the same as the last one: the sky, the hills, the panels. Each frame is
    // lined up with the previous one command by command; a run of commands that has stayed the
    // same for a few frames is drawn once into a texture of its screen box (a layer) and from
    // then on composited in its place with one copy, while the commands that move are drawn as
    // before. A layer is kept for as long as the same run shows up again, anywhere in the list.
    // The first layer of a frame is opaque (it starts from the clear colour); the others hold
    // premultiplied colour (a transparent texture blended into gives exactly that) and are
    // composited with the matching blend, so the picture equals drawing each command, up to
    // rounding. A frame that looks the same as the one on screen (nothing changed, or a shape
    // moved by less than a pixel) is not drawn or presented at all. Where the back buffer keeps
    // the frame presented (probed, see probeBackBuffer), a frame is drawn only inside the boxes
    // of what changed, clipped to them, over what is still there.
    // Only the opaque layer is made now (kFrontLayers): with the frame drawn only where it
    // changed, the layers in front save little drawing, while each is a render target that
    // software GL keeps in our memory (a screen's worth at most, and they came and went as the
    // shots flew) and their blend is one more shader to compile. One opaque layer at a time: a
    // longer one replaces the one it grew from, and a new screen's the last screen's.
    // Screenshots never use layers: they draw every command, as they always did.

    struct Layer {
        SDL_Texture* tex = nullptr;
        SDL_Rect box{};
        bool base = false;  // starts the frame: opaque, from the clear colour
        std::vector<Cmd> cmds;
        std::vector<Vec2> poly;
        int idleFrames = 0;
        std::size_t at = 0;  // where it matched this frame
        bool used = false;
        // The parts of the box its commands cover (screen pixels); only they are composited, so
        // the empty rest of a layer costs nothing. Empty: the whole box.
        std::vector<SDL_Rect> parts;
    };
    static constexpr int kPartTile = 32;  // grid of a layer's covered parts, pixels
    static constexpr int kMaxLayers = 2;
    static constexpr bool kFrontLayers = false;  // premultiplied layers in front of the opaque one
    static constexpr int kSettleFrames = 3;    // unchanged this many frames before it is cached
    static constexpr int kExtendFrames = 30;   // ... before it is drawn into the layer behind it
    static constexpr int kKeepBaseFrames = 60;   // an unused layer that starts the frame is kept (frames drawn)
    static constexpr int kLookAhead = 8;       // commands skipped when lining frames up
    static constexpr float kStillPixels = 1.0f;  // a smaller move of a whole shape is not drawn

    std::vector<Layer> layers;
    long long layerPixelsPeak = 0;  // the most pixels the layers held at once, since the window opened
    std::vector<Cmd> prevCmds;  // the last frame presented
    std::vector<Vec2> prevPoly;
    std::vector<Vertex> prevVertices;
    std::vector<std::uint16_t> age, prevAge;   // per command: frames it has stayed the same
    std::vector<std::uint8_t> prevMatched;     // per command of the last frame: still drawn the same

    // Whether the window's back buffer still holds the frame last presented once it has been
    // presented (a swap that copies, as software GL and window surfaces do), so that a frame
    // need only be drawn where it changed. Unknown at first: while it is, frames are drawn
    // whole and read back, and the buffer found before drawing is compared with the last one.
    enum class BackBuffer { Unknown, Kept, Lost } backBuffer = BackBuffer::Unknown;
    int probeFrames = 0, probeProofs = 0;
    Image probeLast, probePrev;  // the last two frames presented while probing
    static constexpr int kProbeProofs = 2, kProbeLimit = 30;
    std::vector<int> coveredBy;                // per command: the layer drawing it, or -1
    struct SceneKey {
        int w = 0, h = 0;
        Color clear{};
        std::uint64_t atlas = 0;
        bool operator==(const SceneKey&) const = default;
    } layerKey;
    bool redrawNext = true;   // the next frame is drawn even when unchanged (expose, resize)
    bool wholeFrame = true;   // the next frame is drawn whole (else only where it changed)
    bool probing = false;     // this frame is read back for probeBackBuffer
    std::vector<Cmd> drawnCmds;  // while a frame is drawn: the commands of the one on screen
    bool premultipliedOk = true;
    bool lastSkipped = false;
    bool layersOn = true;
    bool keepWindowFrames = false;  // tests compare the window's picture with a screenshot
    Image lastWindowFrame;

    /// True when `a` and `b` draw the same thing, wherever each is drawn: the same texture part,
    /// colour, shape kind and outline.
    static bool sameLook(const Cmd& a, const std::vector<Vec2>& pa, const Cmd& b, const std::vector<Vec2>& pb) {
        if (a.page != b.page || a.texSerial != b.texSerial || a.plain != b.plain || a.polyCount != b.polyCount ||
            a.outlineCount != b.outlineCount || !(a.color == b.color) || !(a.sub0 == b.sub0) || !(a.sub1 == b.sub1))
            return false;
        if (a.tx != b.tx || a.ty != b.ty || a.tw != b.tw || a.th != b.th) return false;
        for (std::uint32_t k = 0; k < a.outlineCount; ++k)
            if (!(pa[a.outline + k] == pb[b.outline + k])) return false;
        return true;
    }

    static bool sameCmd(const Cmd& a, const std::vector<Vec2>& pa, const Cmd& b, const std::vector<Vec2>& pb) {
        if (!sameLook(a, pa, b, pb)) return false;
        if (a.m.a != b.m.a || a.m.b != b.m.b || a.m.c != b.m.c || a.m.d != b.m.d || a.m.tx != b.m.tx || a.m.ty != b.m.ty)
            return false;
        if (a.texW != b.texW || a.texH != b.texH) return false;
        for (std::uint32_t k = 0; k < a.polyCount; ++k)
            if (!(pa[a.poly + k] == pb[b.poly + k])) return false;
        return true;
    }

    static std::uint64_t atlasStamp() {
        std::uint64_t s = 0;
        for (const AtlasPage& p : atlasPages()) s = s * 1000003u + p.version * 31u + std::uint64_t(p.pixels.width);
        return s;
    }

    void dropLayers() {
        for (Layer& l : layers)
            if (l.tex) SDL_DestroyTexture(l.tex);
        layers.clear();
    }

    /// Lines this frame up with the last one presented: the age of each command. Returns true
    /// when the frame would look the same: the same commands, of which those that moved moved
    /// less than kStillPixels at every corner (a slow spin shows in whole-pixel steps).
    bool lineUp() {
        const std::size_t n = cmds.size(), pn = prevCmds.size();
        age.assign(n, 0);
        prevMatched.assign(pn, 0);
        bool same = n == pn;
        std::size_t i = 0, j = 0;
        while (i < n && j < pn) {
            if (sameCmd(cmds[i], polyPts, prevCmds[j], prevPoly)) {
                age[i] = std::uint16_t(std::min<int>(prevAge[j] + 1, 1000));
                prevMatched[j] = 1;
                ++i, ++j;
                continue;
            }
            if (cmds[i].hold > 0 && movedLessThan(cmds[i], prevCmds[j], cmds[i].hold)) {
                holdWhereDrawn(cmds[i], prevCmds[j]);
                age[i] = std::uint16_t(std::min<int>(prevAge[j] + 1, 1000));
                prevMatched[j] = 1;
                ++i, ++j;
                continue;
            }
            if (same && !movedLessThan(cmds[i], prevCmds[j], kStillPixels)) same = false;
            int k = 1;
            while (k <= kLookAhead && !(j + std::size_t(k) < pn && sameCmd(cmds[i], polyPts, prevCmds[j + std::size_t(k)], prevPoly))) ++k;
            if (k <= kLookAhead) {  // commands of the last frame that are gone
                same = false;
                j += std::size_t(k);
                continue;
            }
            k = 1;
            while (k <= kLookAhead && !(i + std::size_t(k) < n && sameCmd(cmds[i + std::size_t(k)], polyPts, prevCmds[j], prevPoly))) ++k;
            if (k <= kLookAhead) {  // new commands
                same = false;
                i += std::size_t(k);
                continue;
            }
            ++i, ++j;  // changed in place
        }
        return same && i == n;
    }

    /// A slow sprite that moved less than its hold stays where it was last drawn: this frame
    /// draws `now` as `before` was (the same command from then on).
    void holdWhereDrawn(Cmd& now, const Cmd& before) {
        now.m = before.m;
        now.x0 = before.x0, now.y0 = before.y0, now.x1 = before.x1, now.y1 = before.y1;
        for (std::uint32_t k = 0; k < now.vertexCount; ++k) {
            vertices[now.firstVertex + k].x = prevVertices[before.firstVertex + k].x;
            vertices[now.firstVertex + k].y = prevVertices[before.firstVertex + k].y;
        }
    }

    /// True when `now` is `before` moved by less than `pixels` at every vertex, all else equal.
    bool movedLessThan(const Cmd& now, const Cmd& before, float pixels) const {
        if (now.vertexCount != before.vertexCount || !sameLook(now, polyPts, before, prevPoly)) return false;
        for (std::uint32_t k = 0; k < now.vertexCount; ++k) {
            const Vertex& a = vertices[now.firstVertex + k];
            const Vertex& b = prevVertices[before.firstVertex + k];
            if (std::fabs(a.x - b.x) >= pixels || std::fabs(a.y - b.y) >= pixels) return false;
        }
        return true;
    }

    bool runMatches(const Layer& l, std::size_t a) const {
        if (a + l.cmds.size() > cmds.size()) return false;
        for (std::size_t k = 0; k < l.cmds.size(); ++k)
            if (coveredBy[a + k] >= 0 || !sameCmd(cmds[a + k], polyPts, l.cmds[k], l.poly)) return false;
        return true;
    }

    /// Finds each layer's run in this frame; layers not seen for two frames are freed.
    void matchLayers() {
        coveredBy.assign(cmds.size(), -1);
        // The longest of the layers that start the frame first, so that a shorter one (kept for
        // when the commands after it move) takes over only when the longer one fails.
        std::sort(layers.begin(), layers.end(), [](const Layer& x, const Layer& y) {
            if (x.base != y.base) return x.base;
            if (x.base) return x.cmds.size() > y.cmds.size();
            return x.at < y.at;
        });
        for (std::size_t li = 0; li < layers.size(); ++li) {
            Layer& l = layers[li];
            l.used = false;
            std::size_t found = cmds.size();
            if (l.base) {
                if (runMatches(l, 0)) found = 0;
            } else if (runMatches(l, l.at)) {
                found = l.at;
            } else {
                for (std::size_t a = 0; a < cmds.size() && found == cmds.size(); ++a)
                    if (runMatches(l, a)) found = a;
            }
            if (found == cmds.size()) {
                ++l.idleFrames;
                continue;
            }
            l.used = true;
            l.idleFrames = 0;
            l.at = found;
            for (std::size_t k = 0; k < l.cmds.size(); ++k) coveredBy[found + k] = int(li);
        }
        for (std::size_t li = layers.size(); li-- > 0;) {
            if (layers[li].idleFrames < (layers[li].base ? kKeepBaseFrames : 2)) continue;
            eraseLayer(li);
        }
    }

    SDL_Rect boxOf(std::size_t from, std::size_t to, int w, int h) const {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (std::size_t k = from; k < to; ++k) {
            x0 = std::min(x0, cmds[k].x0);
            y0 = std::min(y0, cmds[k].y0);
            x1 = std::max(x1, cmds[k].x1);
            y1 = std::max(y1, cmds[k].y1);
        }
        const int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
        const int ix1 = std::min(w, int(std::ceil(x1)) + 1), iy1 = std::min(h, int(std::ceil(y1)) + 1);
        return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
    }

    /// The rectangles of `box` that the commands [from, to) draw into, on a grid of kPartTile
    /// (rows of covered tiles, equal rows merged); empty when they cover most of it anyway.
    std::vector<SDL_Rect> coveredParts(std::size_t from, std::size_t to, const SDL_Rect& box) const {
        const int cols = (box.w + kPartTile - 1) / kPartTile, rows = (box.h + kPartTile - 1) / kPartTile;
        if (cols <= 0 || rows <= 0) return {};
        std::vector<std::uint8_t> tile(std::size_t(cols) * std::size_t(rows), 0);
        for (std::size_t k = from; k < to; ++k) {
            const Cmd& c = cmds[k];
            if (c.x1 < c.x0 || c.y1 < c.y0) continue;
            const int x0 = std::max(0, int(std::floor(c.x0)) - 1 - box.x), y0 = std::max(0, int(std::floor(c.y0)) - 1 - box.y);
            const int x1 = std::min(box.w, int(std::ceil(c.x1)) + 1 - box.x), y1 = std::min(box.h, int(std::ceil(c.y1)) + 1 - box.y);
            if (x1 <= x0 || y1 <= y0) continue;
            for (int ty = y0 / kPartTile; ty <= (y1 - 1) / kPartTile; ++ty)
                for (int tx = x0 / kPartTile; tx <= (x1 - 1) / kPartTile; ++tx) tile[std::size_t(ty * cols + tx)] = 1;
        }
        std::vector<SDL_Rect> parts;
        std::vector<std::size_t> open;  // parts that reach down to the row before
        long long area = 0;
        for (int ty = 0; ty < rows; ++ty) {
            const int y = box.y + ty * kPartTile, hgt = std::min(kPartTile, box.y + box.h - y);
            std::vector<std::size_t> next;
            for (int tx = 0; tx < cols;) {
                if (!tile[std::size_t(ty * cols + tx)]) {
                    ++tx;
                    continue;
                }
                int end = tx;
                while (end < cols && tile[std::size_t(ty * cols + end)]) ++end;
                const int x = box.x + tx * kPartTile, wid = std::min(box.x + box.w, box.x + end * kPartTile) - x;
                area += (long long)wid * hgt;
                auto same = std::find_if(open.begin(), open.end(), [&](std::size_t i) { return parts[i].x == x && parts[i].w == wid; });
                if (same != open.end()) {
                    parts[*same].h += hgt;
                    next.push_back(*same);
                } else {
                    parts.push_back({x, y, wid, hgt});
                    next.push_back(parts.size() - 1);
                }
                tx = end;
            }
            open = std::move(next);
        }
        if (area * 10 >= (long long)box.w * box.h * 9) return {};
        return parts;
    }

    /// Composites layer `l` where it drew anything.
    void compositeLayer(Backend& b, const Layer& l, int& calls) {
        if (l.parts.empty()) {
            SDL_RenderCopy(b.sdl, l.tex, nullptr, &l.box);
            ++calls;
            return;
        }
        for (const SDL_Rect& d : l.parts) {
            const SDL_Rect src{d.x - l.box.x, d.y - l.box.y, d.w, d.h};
            SDL_RenderCopy(b.sdl, l.tex, &src, &d);
            ++calls;
        }
    }

    /// Forgets layer `li` (its commands are drawn as they are until cached again).
    void eraseLayer(std::size_t li) {
        SDL_DestroyTexture(layers[li].tex);
        layers.erase(layers.begin() + long(li));
        for (int& c : coveredBy) {
            if (c == int(li)) c = -1;
            else if (c > int(li)) --c;
        }
    }

    /// Caches the largest settled run not drawn by a layer yet (one a frame, so that the cost is
    /// spread); nothing when every slot holds a layer in use. A settled run right after the
    /// opaque layer that starts the frame is drawn into it instead (the layer is drawn again with
    /// it), so that what lies behind the moving things is one copy.
    void addLayer(Backend& b, Color clearColor, int w, int h) {
        if (int(layers.size()) >= kMaxLayers) return;
        for (std::size_t li = 0; li < layers.size(); ++li) {
            Layer& l = layers[li];
            if (!l.base || !l.used) continue;
            const std::size_t end = l.cmds.size();
            if (end < cmds.size() && coveredBy[end] < 0 && age[end] >= kExtendFrames) {
                // Drawn again with the run after it, in a new layer that replaces it.
                l.used = false;
                for (std::size_t k = 0; k < end; ++k) coveredBy[k] = -1;
            }
            break;
        }
        if (int(layers.size()) >= kMaxLayers) return;
        std::size_t bestFrom = 0, bestTo = 0;
        long long bestArea = 0;
        for (std::size_t i = 0; i < cmds.size();) {
            if (coveredBy[i] >= 0 || age[i] < kSettleFrames) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < cmds.size() && coveredBy[j] < 0 && age[j] >= kSettleFrames) ++j;
            const bool base = i == 0;
            if (base || (kFrontLayers && premultipliedOk)) {
                SDL_Rect box = base ? SDL_Rect{0, 0, w, h} : boxOf(i, j, w, h);
                const long long area = (long long)box.w * box.h;
                if ((j - i >= 2 || area >= (long long)w * h / 4) && area > bestArea) {
                    bestArea = area;
                    bestFrom = i;
                    bestTo = j;
                }
            }
            i = j;
        }
        if (bestArea < (long long)w * h / 16) return;  // not worth a texture
        if (bestFrom == 0) {
            // One screen-sized texture at most: a new opaque layer replaces the one it grew from,
            // or one that another screen left unused (software GL keeps each in our memory).
            for (std::size_t li = layers.size(); li-- > 0;)
                if (layers[li].base && !layers[li].used) eraseLayer(li);
            if (int(layers.size()) >= kMaxLayers) return;
        }
        Layer l;
        l.base = bestFrom == 0;
        l.box = l.base ? SDL_Rect{0, 0, w, h} : boxOf(bestFrom, bestTo, w, h);
        l.tex = SDL_CreateTexture(b.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, l.box.w, l.box.h);
        if (!l.tex) return;
        SDL_SetTextureScaleMode(l.tex, SDL_ScaleModeNearest);
        const SDL_BlendMode premultiplied =
            SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                       SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        if (SDL_SetTextureBlendMode(l.tex, l.base ? SDL_BLENDMODE_NONE : premultiplied) != 0) {
            premultipliedOk = false;
            SDL_DestroyTexture(l.tex);
            return;
        }
        if (SDL_SetRenderTarget(b.sdl, l.tex) != 0) {
            SDL_DestroyTexture(l.tex);
            return;
        }
        SDL_SetRenderDrawBlendMode(b.sdl, SDL_BLENDMODE_NONE);
        if (l.base) SDL_SetRenderDrawColor(b.sdl, clearColor.r, clearColor.g, clearColor.b, 255);
        else SDL_SetRenderDrawColor(b.sdl, 0, 0, 0, 0);
        SDL_RenderClear(b.sdl);
        int calls = 0;
        if (l.box.x == 0 && l.box.y == 0) {
            drawCmds(b, bestFrom, bestTo, calls);
        } else {
            // Into the box: the run's own vertices moved by the box's corner.
            const Cmd& first = cmds[bestFrom];
            const Cmd& last = cmds[bestTo - 1];
            std::vector<Vertex> saved(vertices.begin() + first.firstVertex,
                                      vertices.begin() + last.firstVertex + last.vertexCount);
            for (std::uint32_t v = first.firstVertex; v < last.firstVertex + last.vertexCount; ++v) {
                vertices[v].x -= float(l.box.x);
                vertices[v].y -= float(l.box.y);
            }
            drawCmds(b, bestFrom, bestTo, calls);
            std::copy(saved.begin(), saved.end(), vertices.begin() + first.firstVertex);
        }
        SDL_SetRenderTarget(b.sdl, nullptr);
        l.cmds.assign(cmds.begin() + long(bestFrom), cmds.begin() + long(bestTo));
        l.poly = polyPts;
        l.at = bestFrom;
        l.used = true;
        if (!l.base) l.parts = coveredParts(bestFrom, bestTo, l.box);
        long long held = 0;
        for (const Layer& o : layers) held += (long long)o.box.w * o.box.h;
        layerPixelsPeak = std::max(layerPixelsPeak, held + (long long)l.box.w * l.box.h);
        const int index = int(layers.size());
        for (std::size_t k = bestFrom; k < bestTo; ++k) coveredBy[k] = index;
        layers.push_back(std::move(l));
    }

    /// Draws this frame into the window through the layers; returns false when it was not drawn
    /// because it is the same as the one on screen.
    bool submitWindow(Backend& b, Color clearColor) {
        const SceneKey key{int(mainCamera().pixelWidth()), int(mainCamera().pixelHeight()), clearColor, atlasStamp()};
        const bool looksSame = lineUp();
        const bool sameScene = key == layerKey;
        if (looksSame && sameScene && !redrawNext) return false;
        if (redrawNext || !sameScene) wholeFrame = true;
        drawnCmds.swap(prevCmds);  // the boxes of what is on screen, for dirtyRects
        prevCmds = cmds;
        prevPoly = polyPts;
        prevVertices = vertices;
        prevAge = age;
        redrawNext = false;
        if (!sameScene) {
            dropLayers();
            layerKey = key;
        }
        matchLayers();
        if (layersOn) addLayer(b, clearColor, key.w, key.h);
        std::vector<SDL_Rect> dirty;
        if (wholeFrame) probeBackBuffer(b);
        else dirty = dirtyRects(key.w, key.h);
        wholeFrame = !layersOn || backBuffer != BackBuffer::Kept;
        int calls = 0;
        if (dirty.empty()) {
            clearTarget(b, clearColor);
            drawThroughLayers(b, calls);
        } else {
            // An opaque layer that starts the frame covers the whole screen: nothing to clear.
            const bool opaqueFirst = !cmds.empty() && coveredBy[0] >= 0 && layers[std::size_t(coveredBy[0])].base;
            for (const SDL_Rect& d : dirty) {
                SDL_RenderSetClipRect(b.sdl, &d);
                if (!opaqueFirst) {
                    SDL_SetRenderDrawBlendMode(b.sdl, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(b.sdl, clearColor.r, clearColor.g, clearColor.b, 255);
                    SDL_RenderFillRect(b.sdl, &d);
                }
                drawThroughLayers(b, calls);
            }
            SDL_RenderSetClipRect(b.sdl, nullptr);
        }
        stats.batches = calls;
        stats.sprites = spritesDrawn;
        stats.quads = int(cmds.size());
        return true;
    }

    /// Where this frame differs from the last one presented: the boxes of the commands that are
    /// new or changed and of the last frame's that are gone, merged where they meet. Empty means
    /// the whole frame (it changed almost everywhere, or in too many places).
    std::vector<SDL_Rect> dirtyRects(int w, int h) const {
        std::vector<SDL_Rect> rects;
        auto add = [&](const Cmd& c) {
            if (c.x1 < c.x0 || c.y1 < c.y0) return;
            const int x0 = std::max(0, int(std::floor(c.x0)) - 2), y0 = std::max(0, int(std::floor(c.y0)) - 2);
            const int x1 = std::min(w, int(std::ceil(c.x1)) + 2), y1 = std::min(h, int(std::ceil(c.y1)) + 2);
            if (x1 > x0 && y1 > y0) rects.push_back({x0, y0, x1 - x0, y1 - y0});
        };
        for (std::size_t i = 0; i < cmds.size(); ++i)
            if (age[i] == 0) add(cmds[i]);
        for (std::size_t j = 0; j < prevMatched.size(); ++j)
            if (!prevMatched[j]) add(drawnCmds[j]);
        if (rects.empty()) return {{0, 0, w, h}};  // the same commands: a redraw of the same picture
        mergeRects(rects, 0);  // a shape's box before and after a move, and what overlaps
        if (rects.size() > kMergeAtMost) mergeRects(rects, 16);
        // Then the pair that costs the fewest pixels drawn as one, while that is few or there
        // are too many: a row of dots stays a row of small boxes, not the box around them all.
        const auto area = [](const SDL_Rect& r) { return (long long)r.w * r.h; };
        while (rects.size() > 1) {
            long long best = -1;
            std::size_t ba = 0, bb = 0;
            for (std::size_t a = 0; a < rects.size(); ++a)
                for (std::size_t b = a + 1; b < rects.size(); ++b) {
                    SDL_Rect u;
                    SDL_UnionRect(&rects[a], &rects[b], &u);
                    const long long extra = area(u) - area(rects[a]) - area(rects[b]);
                    if (best < 0 || extra < best) best = extra, ba = a, bb = b;
                }
            if (best > kMergeSlackPixels && rects.size() <= kMaxDirtyRects) break;
            SDL_UnionRect(&rects[ba], &rects[bb], &rects[ba]);
            rects.erase(rects.begin() + long(bb));
        }
        long long total = 0;
        for (const SDL_Rect& r : rects) total += area(r);
        if (total * 10 >= (long long)w * h * 7) return {};
        return rects;
    }

    static constexpr std::size_t kMaxDirtyRects = 8;   // each one draws the frame's list again
    static constexpr long long kMergeSlackPixels = 4096;  // ... which costs about this many pixels
    static constexpr std::size_t kMergeAtMost = 48;   // rects left to pair up one by one

    /// Merges the rects that overlap, or come within `near` pixels of each other, until none do.
    static void mergeRects(std::vector<SDL_Rect>& rects, int near) {
        for (bool merged = true; merged;) {
            merged = false;
            for (std::size_t a = 0; a < rects.size() && !merged; ++a)
                for (std::size_t b = a + 1; b < rects.size() && !merged; ++b) {
                    const SDL_Rect grown{rects[a].x - near, rects[a].y - near, rects[a].w + 2 * near, rects[a].h + 2 * near};
                    if (!SDL_HasIntersection(&grown, &rects[b])) continue;
                    SDL_UnionRect(&rects[a], &rects[b], &rects[a]);
                    rects.erase(rects.begin() + long(b));
                    merged = true;
                }
        }
    }

    /// While it is not known whether the back buffer keeps the frame presented: the buffer as
    /// found before this frame is drawn, against the last two frames presented. Kept once it
    /// held the last frame where that differed from the one before, twice; Lost when it held
    /// anything else, or when nothing was learnt after kProbeLimit frames.
    void probeBackBuffer(Backend& b) {
        if (backBuffer != BackBuffer::Unknown || !layersOn || presented < 2) return;
        int w = 0, h = 0;  // the drawable's own size: the camera's may lag behind it in a resize
        SDL_GetRendererOutputSize(b.sdl, &w, &h);
        if (w > 0 && h > 0 && !probeLast.pixels.empty() && probeLast.width == w && probeLast.height == h) {
            Image found(w, h);
            const SDL_Rect all{0, 0, w, h};
            if (SDL_RenderReadPixels(b.sdl, &all, SDL_PIXELFORMAT_RGBA32, found.pixels.data(), w * 4) != 0) {
                backBuffer = BackBuffer::Lost;
            } else if (found.pixels != probeLast.pixels) {
                backBuffer = BackBuffer::Lost;
            } else if (!probePrev.pixels.empty() && probePrev.pixels != probeLast.pixels && ++probeProofs >= kProbeProofs) {
                backBuffer = BackBuffer::Kept;
            }
        }
        if (backBuffer == BackBuffer::Unknown && ++probeFrames > kProbeLimit) backBuffer = BackBuffer::Lost;
        probing = backBuffer == BackBuffer::Unknown;
        if (!probing) probeLast = probePrev = Image();
    }

    /// After a probed frame is drawn, before it is presented: what it shows.
    void keepProbedFrame(Backend& b) {
        if (!probing) return;
        probing = false;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(b.sdl, &w, &h);
        probePrev = std::move(probeLast);
        probeLast = Image();
        if (w <= 0 || h <= 0) return;
        probeLast = Image(w, h);
        const SDL_Rect all{0, 0, w, h};
        if (SDL_RenderReadPixels(b.sdl, &all, SDL_PIXELFORMAT_RGBA32, probeLast.pixels.data(), w * 4) != 0)
            backBuffer = BackBuffer::Lost;
    }

    /// The frame's commands, each settled run by its layer.
    void drawThroughLayers(Backend& b, int& calls) {
        for (std::size_t i = 0; i < cmds.size();) {
            if (coveredBy[i] < 0) {
                std::size_t j = i;
                while (j < cmds.size() && coveredBy[j] < 0) ++j;
                drawCmds(b, i, j, calls);
                i = j;
                continue;
            }
            const Layer& l = layers[std::size_t(coveredBy[i])];
            compositeLayer(b, l, calls);
            i += l.cmds.size();
        }
    }

    void submit(Backend& b, Color clearColor) {
        b.uploads = 0;
        b.dropFreedPages();
        clearTarget(b, clearColor);
        if (b.software) submitSoftware(b);
        else submitAccelerated(b);
        if (b.surface) b.stretches.endFrame();
        stats.sprites = spritesDrawn;
        stats.quads = int(cmds.size());
        stats.uploads = b.uploads;
    }

    bool ensureSoftware(int w, int h) {
        if (software && software->surface && software->surface->w == w && software->surface->h == h)
            return true;
        software.reset();
        auto b = std::make_unique<Backend>();
        b->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!b->surface) {
            log(std::string("Renderer: cannot create a screenshot surface: ") + SDL_GetError());
            return false;
        }
        b->sdl = SDL_CreateSoftwareRenderer(b->surface);
        if (!b->sdl) {
            log(std::string("Renderer: cannot create the software renderer: ") + SDL_GetError());
            return false;
        }
        b->ownsRenderer = true;
        b->software = true;
        software = std::move(b);
        return true;
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (Engine::exists()) Engine::get().removeSystem(this);
}

int Renderer::screenWidth() const { return mainCamera().pixelWidth(); }
int Renderer::screenHeight() const { return mainCamera().pixelHeight(); }

int Renderer::addOverlayPass(OverlayPass pass, int order) {
    Impl& I = *impl_;
    int id = I.nextPassId++;
    auto at = std::upper_bound(I.passes.begin(), I.passes.end(), order,
                               [](int o, const Impl::Pass& p) { return o < p.order; });
    I.passes.insert(at, Impl::Pass{id, order, std::move(pass)});
    return id;
}

void Renderer::removeOverlayPass(int id) {
    std::erase_if(impl_->passes, [id](const Impl::Pass& p) { return p.id == id; });
}

namespace {
/// The point where a ray from the centre of the unit square, `deg` degrees clockwise from
/// 12 o'clock, leaves the square.
Vec2 radialEdge(float deg) {
    const float a = deg * kDeg2Rad;
    const float dx = std::sin(a), dy = std::cos(a);
    const float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
    return {0.5f + dx * k, 0.5f + dy * k};
}
}  // namespace

void Renderer::drawSprite(const Sprite* sprite, float x, float y, float w, float h, Color color,
                          float fill, FillDirection direction) {
    if (!(fill > 0)) return;
    fill = std::min(fill, 1.0f);
    const Affine m{w, 0, 0, h, x, y};
    if (fill >= 1.0f) return impl_->add(sprite, m, color, {0, 0}, {1, 1});
    switch (direction) {
        case FillDirection::Horizontal: return impl_->add(sprite, m, color, {0, 0}, {fill, 1});
        case FillDirection::Vertical: return impl_->add(sprite, m, color, {0, 0}, {1, fill});
        case FillDirection::Radial: {
            // Whole quadrants (clockwise from the top-right one) are plain sub-rectangles;
            // only the quadrant the fill ends in is cut as a fan.
            const Vec2 quad0[4] = {{0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, 0.5f}};
            const Vec2 corner[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
            const float end = fill * 360.0f;
            for (int q = 0; q < 4; ++q) {
                const float from = q * 90.0f;
                if (end <= from) break;
                if (end >= from + 90.0f) {
                    impl_->add(sprite, m, color, quad0[q], quad0[q] + Vec2{0.5f, 0.5f});
                    continue;
                }
                Vec2 pts[4];
                int n = 0;
                pts[n++] = {0.5f, 0.5f};
                pts[n++] = radialEdge(from);
                if (end > from + 45.0f) pts[n++] = corner[q];
                pts[n++] = radialEdge(end);
                impl_->add(sprite, m, color, {0, 0}, {1, 1}, pts, n);
            }
            return;
        }
    }
}

std::vector<Vec2> roundOutline(float radius, int sides) {
    if (!(radius > 0) || sides < 3) return {};
    // Sides touching the circle, one facing each axis; then cut to the square one side at a time.
    std::vector<Vec2> pts;
    const float corner = radius / std::cos(std::numbers::pi_v<float> / float(sides));
    for (int i = 0; i < sides; ++i) {
        const float a = (float(i) + 0.5f) * 2.0f * std::numbers::pi_v<float> / float(sides);
        pts.push_back({0.5f + corner * std::cos(a), 0.5f + corner * std::sin(a)});
    }
    for (int axis = 0; axis < 2; ++axis)
        for (float edge : {0.0f, 1.0f}) {
            constexpr float kSlack = 1e-5f;  // a corner on the side is inside
            auto inside = [&](Vec2 p) {
                return edge == 0 ? (axis ? p.y : p.x) >= -kSlack : (axis ? p.y : p.x) <= 1 + kSlack;
            };
            std::vector<Vec2> cut;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
                if (inside(a)) cut.push_back(a);
                if (inside(a) != inside(b)) {
                    const float va = axis ? a.y : a.x, vb = axis ? b.y : b.x;
                    const float t = (edge - va) / (vb - va);
                    Vec2 p = a + (b - a) * t;
                    (axis ? p.y : p.x) = edge;
                    cut.push_back(p);
                }
            }
            pts = std::move(cut);
        }
    for (Vec2& p : pts) p = {std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
    if (pts.size() < 3 || pts.size() > std::size_t(SpriteRenderer::kMaxOutline)) return {};
    return pts;
}

void Renderer::drawSprite(const Sprite* sprite, const Affine& unitToScreen, Color color) {
    impl_->add(sprite, unitToScreen, color, {0, 0}, {1, 1});
}

void Renderer::drawRect(float x, float y, float w, float h, Color color) {
    impl_->add(nullptr, Affine{w, 0, 0, h, x, y}, color, {0, 0}, {1, 1});
}

void Renderer::drawTexture(const Texture* texture, float x, float y, float w, float h, Color color) {
    impl_->addTexture(const_cast<Texture*>(texture), Affine{w, 0, 0, h, x, y}, color);
}

int Renderer::buildFrame() {
    Impl& I = *impl_;
    const Camera& cam = mainCamera();
    const float W = float(cam.pixelWidth()), H = float(cam.pixelHeight());
    I.clear(H);
    ensureAtlas();

    // World sprites, sorted.
    auto& items = I.sortBuf;
    items.clear();
    for (SpriteRenderer* r : spriteRenderers()) {
        if (!r->sprite || r->color.a == 0 || !r->isActiveAndEnabled()) continue;
        items.push_back({r->sortingOrder, r->transform().position().z, r->gameObject().serial(), r});
    }
    std::sort(items.begin(), items.end(), [](const Impl::SortItem& a, const Impl::SortItem& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        return a.serial < b.serial;
    });
    const float ppu = cam.pixelsPerUnit();
    const Affine worldToScreen{ppu, 0, 0, ppu, W * 0.5f, H * 0.5f};
    for (const auto& it : items) {
        const SpriteRenderer& r = *it.r;
        const Vec2 size = r.drawSize();
        const float fx = r.flipX ? -1.0f : 1.0f, fy = r.flipY ? -1.0f : 1.0f;
        const Vec2 pv = r.sprite->pivot;
        const Affine unitToLocal{size.x * fx, 0, 0, size.y * fy, -pv.x * size.x * fx, -pv.y * size.y * fy};
        const Affine m = worldToScreen * r.transform().localToWorld() * unitToLocal;
        if (std::fabs(m.det()) < 1e-6f || Impl::offScreen(m, W, H)) continue;
        const std::size_t before = I.cmds.size();
        I.add(r.sprite, m, r.color, {0, 0}, {1, 1});
        if (I.cmds.size() > before && !r.outline.empty() && r.outline.size() <= std::size_t(SpriteRenderer::kMaxOutline)) {
            Impl::Cmd& c = I.cmds.back();
            c.outline = std::uint32_t(I.polyPts.size());
            c.outlineCount = std::uint32_t(r.outline.size());
            I.polyPts.insert(I.polyPts.end(), r.outline.begin(), r.outline.end());
            const auto& tris = r.outlineTriangles;
            if (!tris.empty() && tris.size() % 3 == 0 &&
                std::all_of(tris.begin(), tris.end(), [&](std::uint8_t k) { return k < r.outline.size(); })) {
                c.outlineTris = std::uint32_t(I.polyTris.size());
                c.outlineTriCount = std::uint32_t(tris.size());
                I.polyTris.insert(I.polyTris.end(), tris.begin(), tris.end());
            }
        }
        if (I.cmds.size() > before) I.cmds.back().hold = r.holdPixels;
        ++I.spritesDrawn;
    }

    // Overlays (a pass may add or remove passes: run over a snapshot).
    auto passes = I.passes;
    for (auto& p : passes)
        if (p.fn) p.fn(*this);
    I.buildTriangles();
    return int(I.cmds.size());
}

bool Renderer::drawingFrame() const { return impl_->drawing; }

const Renderer::FrameStats& Renderer::lastFrameStats() const { return impl_->stats; }

std::uint64_t Renderer::framesPresented() const { return impl_->presented; }

void Renderer::lateUpdate() {
    const float dt = Time::deltaTime();
    auto animators = enabledAnimators();  // a pose change may enable or disable others
    for (Animator* a : animators)
        if (std::find(enabledAnimators().begin(), enabledAnimators().end(), a) != enabledAnimators().end())
            a->evaluate(dt);
}

void Renderer::render() {
    Impl& I = *impl_;
    if (!I.window) return;  // headless: frames are drawn only for screenshots
    I.drawing = true;
    buildFrame();
    I.window->uploads = 0;
    const bool drawn = I.submitWindow(*I.window, clearColor);
    I.stats.uploads = I.window->uploads;
    I.drawing = false;
    I.lastSkipped = !drawn;
    if (!drawn) return;
    if (I.keepWindowFrames) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(I.window->sdl, &w, &h);
        I.lastWindowFrame = Image(w, h);
        if (SDL_RenderReadPixels(I.window->sdl, nullptr, SDL_PIXELFORMAT_RGBA32, I.lastWindowFrame.pixels.data(), w * 4) != 0)
            I.lastWindowFrame = Image();
    }
    I.keepProbedFrame(*I.window);
    SDL_RenderPresent(I.window->sdl);
    ++I.presented;
}

void Renderer::appEvent(AppEvent e) {
    Impl& I = *impl_;
    if (e == AppEvent::RenderReset) {
        // Pages whose pixels were let go are drawn again as they are uploaded (atlasPagePixels).
        redrawWindow(*this, true);  // render targets: their contents went with the device
        if (I.window) I.window->forgetTextures();
        if (I.software) I.software->forgetTextures();
        log("Renderer: the device lost its textures; they are uploaded again");
    } else if (e == AppEvent::DidEnterForeground) {
        I.redrawNext = true;  // a new surface: the picture on screen is gone, unchanged or not
    } else if (e == AppEvent::LowMemory && !I.drawing) {
        I.software.reset();  // the screenshot surface and its textures: made again when needed
    }
}

Image Renderer::captureFrame() {
    Impl& I = *impl_;
    const int w = screenWidth(), h = screenHeight();
    if (!I.ensureSoftware(w, h)) return {};
    I.drawing = true;
    buildFrame();
    I.submit(*I.software, clearColor);
    I.drawing = false;
    SDL_RenderFlush(I.software->sdl);
    Image out;
    out.width = w;
    out.height = h;
    SDL_Surface* s = I.software->surface;
    SDL_LockSurface(s);
    out.pixels.reserve(std::size_t(w) * std::size_t(h));  // filled by copying, not cleared first
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                 std::size_t(y) * std::size_t(s->pitch));
        out.pixels.insert(out.pixels.end(), row, row + w);
    }
    SDL_UnlockSurface(s);
    return out;
}

bool Renderer::screenshot(const std::string& pngPath) {
    Impl& I = *impl_;
    if (pngPath.empty()) {
        log("Screenshot: no file name given");
        return false;
    }
    const int w = screenWidth(), h = screenHeight();
    if (!I.ensureSoftware(w, h)) {
        log("Screenshot '" + pngPath + "' failed: no software renderer");
        return false;
    }
    I.drawing = true;
    buildFrame();
    I.submit(*I.software, clearColor);
    I.drawing = false;
    SDL_RenderFlush(I.software->sdl);
    std::string why;
    const media::ImageLib* img = media::imageLib(&why);
    if (!img || img->SavePNG(I.software->surface, pngPath.c_str()) != 0) {
        log("Screenshot '" + pngPath + "' failed: " + (img ? SDL_GetError() : why));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void attachWindowRenderer(Renderer& r, SDL_Window* window, SDL_Renderer* sdl) {
    auto b = std::make_unique<Backend>();
    b->sdl = sdl;
    b->ownsRenderer = false;
    b->window = true;
    releaseAtlasAfterUpload(true);
    SDL_RendererInfo info;
    b->software = SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    r.impl().window = std::move(b);
    r.impl().sdlWindow = window;
    r.impl().redrawNext = true;
    r.impl().layerPixelsPeak = 0;
}

void redrawWindow(Renderer& r, bool dropCache) {
    r.impl().redrawNext = true;
    if (!dropCache) return;
    r.impl().dropLayers();
    // The device's textures are lost: the pages are made again (their pixels drawn again first
    // when they were let go).
    if (Backend* b = r.impl().window.get())
        for (auto& p : b->pages) {
            if (p.tex) SDL_DestroyTexture(p.tex);
            p = {};
        }
}

bool lastFrameSkipped(Renderer& r) { return r.impl().lastSkipped; }

void keepWindowFrames(Renderer& r, bool keep) { r.impl().keepWindowFrames = keep; }

void useWindowLayers(Renderer& r, bool on) {
    r.impl().layersOn = on;
    if (!on) r.impl().dropLayers();
}

const Image& lastWindowFrame(Renderer& r) { return r.impl().lastWindowFrame; }

bool windowDrawsChangesOnly(Renderer& r) { return r.impl().backBuffer == Renderer::Impl::BackBuffer::Kept; }

long long windowLayerPixelsPeak(Renderer& r) { return r.impl().layerPixelsPeak; }

void detachWindowRenderer(Renderer& r) {
    releaseAtlasAfterUpload(false);
    r.impl().dropLayers();
    r.impl().prevCmds.clear();
    r.impl().redrawNext = true;
    r.impl().window.reset();
    r.impl().sdlWindow = nullptr;
}

namespace {
std::unique_ptr<Renderer>& ownedRenderer() {
    static std::unique_ptr<Renderer> r;
    return r;
}
bool registered(Renderer* r) {
    if (!r || !Engine::exists()) return false;
    const auto& s = Engine::get().systems();
    return std::find(s.begin(), s.end(), static_cast<System*>(r)) != s.end();
}
}  // namespace

Renderer& renderer() {
    auto& r = ownedRenderer();
    if (!registered(r.get())) {
        r.reset();  // one left from an earlier engine
        r = std::make_unique<Renderer>();
        Engine::get().addSystem(r.get());
    }
    return *r;
}

Renderer* rendererIfAny() {
    auto& r = ownedRenderer();
    return registered(r.get()) ? r.get() : nullptr;
}

}  // namespace eng
