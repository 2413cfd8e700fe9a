// The render pass: builds one list of textured triangles per frame (world sprites sorted, then
// the overlay passes in call order) and sends it to an SDL renderer in as few calls as the
// texture changes allow.

#include "engine/Render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_set>

#include "engine/Camera.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/RenderInternal.h"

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
    struct PageTex {
        SDL_Texture* tex = nullptr;
        std::uint64_t version = 0;
        int w = 0, h = 0;
    };
    std::vector<PageTex> pages;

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
        if (p.tex && (p.w != src.pixels.width || p.h != src.pixels.height)) {
            SDL_DestroyTexture(p.tex);
            p.tex = nullptr;
        }
        if (!p.tex) {
            p.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      src.pixels.width, src.pixels.height);
            if (!p.tex) {
                log(std::string("Renderer: cannot create an atlas texture: ") + SDL_GetError());
                return nullptr;
            }
            setupTexture(p.tex);
            p.w = src.pixels.width;
            p.h = src.pixels.height;
            p.version = 0;
        }
        if (p.version != src.version) {
            SDL_UpdateTexture(p.tex, nullptr, src.pixels.pixels.data(), src.pixels.width * 4);
            p.version = src.version;
        }
        return p.tex;
    }
};

}  // namespace

class Texture {
public:
    std::shared_ptr<const Image> image;
    struct Slot {
        int backend;
        SDL_Texture* tex;
    };
    std::vector<Slot> slots;

    ~Texture() {
        for (auto& s : slots)
            if (liveBackends().count(s.backend)) SDL_DestroyTexture(s.tex);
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
            return nullptr;
        }
        setupTexture(t);
        SDL_UpdateTexture(t, nullptr, image->pixels.data(), image->width * 4);
        slots.push_back({b.id, t});
        return t;
    }
};

std::shared_ptr<Texture> makeTexture(std::shared_ptr<const Image> image) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != std::size_t(image->width) * std::size_t(image->height))
        return nullptr;
    auto t = std::make_shared<Texture>();
    t->image = std::move(image);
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
    struct Batch {
        int page = -1;                // atlas page, or -1 for `texture`
        Texture* texture = nullptr;
        std::size_t firstVertex = 0, vertexCount = 0;
        std::size_t firstIndex = 0, indexCount = 0;
    };
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::vector<Batch> batches;
    int quads = 0;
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

    struct SortItem {
        int order;
        float z;
        std::uint64_t serial;
        SpriteRenderer* r;
    };
    std::vector<SortItem> sortBuf;

    void clear(float screenHeight) {
        vertices.clear();
        indices.clear();
        batches.clear();
        quads = 0;
        spritesDrawn = 0;
        screenH = screenHeight;
    }

    Batch& batchFor(int page, Texture* tex) {
        if (batches.empty() || batches.back().page != page || batches.back().texture != tex) {
            Batch b;
            b.page = page;
            b.texture = tex;
            b.firstVertex = vertices.size();
            b.firstIndex = indices.size();
            batches.push_back(b);
        }
        return batches.back();
    }

    /// A convex polygon of unit-square points, mapped by `toScreen` (y up) and textured by
    /// `uv` (unit point → texture coordinates).
    template <class UV>
    void polygon(int page, Texture* tex, const Affine& toScreen, const Vec2* pts, int n, Color c, UV uv) {
        if (n < 3) return;
        Batch& b = batchFor(page, tex);
        const int base = int(vertices.size() - b.firstVertex);
        auto put = [&](Vec2 p) {
            Vec2 s = toScreen.apply(p);
            Vec2 t = uv(p);
            vertices.push_back({s.x, screenH - s.y, c, t.x, t.y});
        };
        // SDL's software renderer turns two triangles that share an edge and look like an
        // upright rectangle into a plain copy, which loses a turn of the texture (and its test
        // for "upright" is loose). Only upright quads share vertices; turned quads and fans
        // are sent as separate triangles, which it always draws as triangles.
        const float scale = std::fabs(toScreen.a) + std::fabs(toScreen.b) + std::fabs(toScreen.c) +
                            std::fabs(toScreen.d);
        const bool turned = std::fabs(toScreen.b) + std::fabs(toScreen.c) > scale * 1e-6f;
        if (n == 4 && !turned) {
            for (int i = 0; i < 4; ++i) put(pts[i]);
            for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
        } else {
            int k = base;
            for (int i = 1; i + 1 < n; ++i) {
                put(pts[0]);
                put(pts[i]);
                put(pts[i + 1]);
                for (int j = 0; j < 3; ++j) indices.push_back(k++);
            }
        }
        b.vertexCount = vertices.size() - b.firstVertex;
        b.indexCount = indices.size() - b.firstIndex;
        ++quads;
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

    void spriteQuad(const Sprite* s, const Affine& unitToScreen, Color c, const Vec2* pts, int n) {
        if (c.a == 0) return;
        if (!s) {
            Vec2 white = atlasWhiteTexel();
            polygon(0, nullptr, unitToScreen, pts, n, c, [&](Vec2) { return white; });
            return;
        }
        if (s->page < 0) ensureAtlas();
        const auto& pages = atlasPages();
        if (s->page < 0 || std::size_t(s->page) >= pages.size()) return;
        const float pw = float(pages[std::size_t(s->page)].pixels.width);
        const float ph = float(pages[std::size_t(s->page)].pixels.height);
        const float x0 = float(s->atlasX), y0 = float(s->atlasY);
        const float w = float(s->width), h = float(s->height);
        polygon(s->page, nullptr, unitToScreen, pts, n, c, [&](Vec2 p) {
            return Vec2{(x0 + p.x * w) / pw, (y0 + (1 - p.y) * h) / ph};
        });
    }

    void submit(Backend& b, Color clearColor) {
        SDL_SetRenderDrawBlendMode(b.sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(b.sdl, clearColor.r, clearColor.g, clearColor.b, 255);
        SDL_RenderClear(b.sdl);
        int calls = 0;
        for (const Batch& bt : batches) {
            SDL_Texture* tex = bt.page >= 0 ? b.page(std::size_t(bt.page))
                                            : (bt.texture ? bt.texture->forBackend(b) : nullptr);
            if (!tex || bt.indexCount == 0) continue;
            const auto* v = reinterpret_cast<const SDL_Vertex*>(vertices.data() + bt.firstVertex);
            if (SDL_RenderGeometry(b.sdl, tex, v, int(bt.vertexCount), indices.data() + bt.firstIndex,
                                   int(bt.indexCount)) != 0) {
                log(std::string("Renderer: drawing failed: ") + SDL_GetError());
                break;
            }
            ++calls;
        }
        stats.sprites = spritesDrawn;
        stats.quads = quads;
        stats.batches = calls;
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
constexpr Vec2 kUnitQuad[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

/// The part of the unit square shown by a radial fill of `fill` (clockwise from 12 o'clock),
/// as a fan around the centre. Returns the number of points written to `out` (at most 7).
int radialFill(float fill, Vec2* out) {
    int n = 0;
    out[n++] = {0.5f, 0.5f};
    out[n++] = {0.5f, 1.0f};
    const float corners[4] = {45, 135, 225, 315};
    const Vec2 cornerPts[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    const float end = fill * 360.0f;
    for (int i = 0; i < 4 && corners[i] < end; ++i) out[n++] = cornerPts[i];
    const float a = end * kDeg2Rad;
    const float dx = std::sin(a), dy = std::cos(a);
    const float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
    out[n++] = {0.5f + dx * k, 0.5f + dy * k};
    return n;
}
}  // namespace

void Renderer::drawSprite(const Sprite* sprite, float x, float y, float w, float h, Color color,
                          float fill, FillDirection direction) {
    if (!(fill > 0)) return;
    fill = std::min(fill, 1.0f);
    Affine m{w, 0, 0, h, x, y};
    if (fill >= 1.0f) {
        impl_->spriteQuad(sprite, m, color, kUnitQuad, 4);
        return;
    }
    Vec2 pts[8];
    int n = 0;
    switch (direction) {
        case FillDirection::Horizontal:
            pts[0] = {0, 0}, pts[1] = {fill, 0}, pts[2] = {fill, 1}, pts[3] = {0, 1};
            n = 4;
            break;
        case FillDirection::Vertical:
            pts[0] = {0, 0}, pts[1] = {1, 0}, pts[2] = {1, fill}, pts[3] = {0, fill};
            n = 4;
            break;
        case FillDirection::Radial:
            n = radialFill(fill, pts);
            break;
    }
    impl_->spriteQuad(sprite, m, color, pts, n);
}

void Renderer::drawSprite(const Sprite* sprite, const Affine& unitToScreen, Color color) {
    impl_->spriteQuad(sprite, unitToScreen, color, kUnitQuad, 4);
}

void Renderer::drawRect(float x, float y, float w, float h, Color color) {
    impl_->spriteQuad(nullptr, Affine{w, 0, 0, h, x, y}, color, kUnitQuad, 4);
}

void Renderer::drawTexture(const Texture* texture, float x, float y, float w, float h, Color color) {
    if (!texture || color.a == 0) return;
    impl_->polygon(-1, const_cast<Texture*>(texture), Affine{w, 0, 0, h, x, y}, kUnitQuad, 4, color,
                   [](Vec2 p) { return Vec2{p.x, 1 - p.y}; });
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
        I.spriteQuad(r.sprite, m, r.color, kUnitQuad, 4);
        ++I.spritesDrawn;
    }

    // Overlays (a pass may add or remove passes: run over a snapshot).
    auto passes = I.passes;
    for (auto& p : passes)
        if (p.fn) p.fn(*this);
    return I.quads;
}

bool Renderer::drawingFrame() const { return impl_->drawing; }

const Renderer::FrameStats& Renderer::lastFrameStats() const { return impl_->stats; }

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
    I.submit(*I.window, clearColor);
    I.drawing = false;
    SDL_RenderPresent(I.window->sdl);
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
    Image out(w, h);
    SDL_Surface* s = I.software->surface;
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.pixels.data() + std::size_t(y) * std::size_t(w),
                    static_cast<const std::uint8_t*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch),
                    std::size_t(w) * 4);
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
    if (IMG_SavePNG(I.software->surface, pngPath.c_str()) != 0) {
        log("Screenshot '" + pngPath + "' failed: " + SDL_GetError());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void attachWindowRenderer(Renderer& r, SDL_Window* window, SDL_Renderer* sdl) {
    auto b = std::make_unique<Backend>();
    b->sdl = sdl;
    b->ownsRenderer = false;
    r.impl().window = std::move(b);
    r.impl().sdlWindow = window;
}

void detachWindowRenderer(Renderer& r) {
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
