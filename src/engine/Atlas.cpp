// The sprite registry and the atlas: recipes are drawn on first need and shelf-packed into
// square pages, each sprite surrounded by a border that repeats its edge pixels so that
// filtered sampling never picks up a neighbour.

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <exception>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/RenderInternal.h"

namespace eng {

namespace {

struct Entry {
    std::unique_ptr<Sprite> sprite;
    SpriteRecipe recipe;
    std::unique_ptr<Image> image;  // drawn pixels, once drawn
    bool packed = false;
};

struct Registry {
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> byName;
    std::unordered_set<std::string> reportedMissing;
    std::vector<AtlasPage> pages;
    std::size_t pendingCount = 0;  // entries not packed yet
};

Registry& reg() {
    static Registry r;
    return r;
}

constexpr int kWhiteBlock = 4;  // white texels reserved at the top-left of page 0

Entry& entryFor(std::string&& name) {
    Registry& R = reg();
    auto it = R.byName.find(name);
    if (it != R.byName.end()) {
        Entry& e = R.entries[it->second];
        if (e.packed) ++R.pendingCount;
        e.packed = false;
        e.image.reset();
        e.sprite->page = -1;
        return e;
    }
    R.byName.emplace(name, R.entries.size());
    Entry e;
    e.sprite = std::make_unique<Sprite>();
    e.sprite->name = std::move(name);
    R.entries.push_back(std::move(e));
    ++R.pendingCount;
    return R.entries.back();
}

/// Gives fully transparent pixels next to visible ones the colour of their most opaque
/// neighbour. They stay invisible, but filtered sampling at the sprite's edge then blends toward
/// the edge's own colour instead of toward black (no dark fringes on scaled sprites).
void bleedEdges(Image& img) {
    const int w = img.width, h = img.height;
    if (w < 2 && h < 2) return;
    const std::vector<std::uint32_t> src = img.pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            if (src[i] >> 24) continue;
            std::uint32_t best = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    std::uint32_t p = src[std::size_t(ny) * std::size_t(w) + std::size_t(nx)];
                    if ((p >> 24) > (best >> 24)) best = p;
                }
            if (best) img.pixels[i] = best & 0x00FFFFFFu;
        }
}

/// Draws the entry's recipe into a fresh image; returns what went wrong ("" when nothing did).
/// Runs on worker threads: touches nothing but the entry.
std::string drawEntryQuietly(Entry& e) {
    if (e.image) return {};
    e.image = std::make_unique<Image>(e.sprite->width, e.sprite->height);
    if (!e.recipe) return {};
    std::string error;
    try {
        e.recipe(*e.image);
    } catch (const std::exception& ex) {
        error = std::string("recipe failed: ") + ex.what();
    } catch (...) {
        error = "recipe failed";
    }
    if (e.image->width != e.sprite->width || e.image->height != e.sprite->height ||
        e.image->pixels.size() != std::size_t(e.sprite->width) * std::size_t(e.sprite->height)) {
        error = "recipe changed the image size; using a blank image";
        *e.image = Image(e.sprite->width, e.sprite->height);
    }
    bleedEdges(*e.image);
    return error;
}

void drawEntry(Entry& e) {
    std::string error = drawEntryQuietly(e);
    if (!error.empty()) log("Sprite '" + e.sprite->name + "': " + error);
}

/// Draws the recipes of `todo` on worker threads (each recipe only draws into its own image),
/// then logs their failures in order.
void drawEntries(Registry& R, const std::vector<std::size_t>& todo) {
    std::vector<std::string> errors(todo.size());
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = unsigned(std::min<std::size_t>(std::min(hw, 16u), todo.size() / 4));
    // Largest first, so that no big picture is left to start last.
    std::vector<std::size_t> order(todo.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Sprite& sa = *R.entries[todo[a]].sprite;
        const Sprite& sb = *R.entries[todo[b]].sprite;
        return sa.width * sa.height > sb.width * sb.height;
    });
    if (workers <= 1) {
        for (std::size_t k = 0; k < todo.size(); ++k) errors[k] = drawEntryQuietly(R.entries[todo[k]]);
    } else {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t j; (j = next.fetch_add(1)) < order.size();) {
                const std::size_t k = order[j];
                errors[k] = drawEntryQuietly(R.entries[todo[k]]);
            }
        };
        std::vector<std::thread> pool;
        for (unsigned i = 1; i < workers; ++i) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
    }
    for (std::size_t k = 0; k < todo.size(); ++k)
        if (!errors[k].empty()) log("Sprite '" + R.entries[todo[k]].sprite->name + "': " + errors[k]);
}

AtlasPage newPage(int w, int h, bool dedicated) {
    AtlasPage p;
    p.pixels = Image(w, h);
    p.dedicated = dedicated;
    return p;
}

/// Copies `img` to (x, y) of `page` and repeats its edge pixels `pad` times around it.
void blitExtruded(AtlasPage& page, const Image& img, int x, int y, int pad) {
    Image& dst = page.pixels;
    const int w = img.width, h = img.height;
    for (int row = -pad; row < h + pad; ++row) {
        int sy = std::clamp(row, 0, h - 1);
        int dy = y + row;
        if (dy < 0 || dy >= dst.height) continue;
        const std::uint32_t* src = img.pixels.data() + std::size_t(sy) * std::size_t(w);
        std::uint32_t* out = dst.pixels.data() + std::size_t(dy) * std::size_t(dst.width);
        for (int col = -pad; col < w + pad; ++col) {
            int dx = x + col;
            if (dx < 0 || dx >= dst.width) continue;
            out[dx] = src[std::clamp(col, 0, w - 1)];
        }
    }
}

/// Finds room for a w×h block (padding included) on a shared page, opening one when needed.
int placeOnShelves(Registry& R, int w, int h, int& outX, int& outY) {
    for (std::size_t i = 0; i < R.pages.size(); ++i) {
        AtlasPage& p = R.pages[i];
        if (p.dedicated) continue;
        const int size = p.pixels.width;
        if (p.shelfX + w > size) {  // next shelf
            p.shelfY += p.shelfHeight;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        if (p.shelfY + h > size) continue;
        if (p.shelfX + w > size) continue;
        outX = p.shelfX;
        outY = p.shelfY;
        p.shelfX += w;
        p.shelfHeight = std::max(p.shelfHeight, h);
        return int(i);
    }
    R.pages.push_back(newPage(kAtlasPageSize, kAtlasPageSize, false));
    AtlasPage& p = R.pages.back();
    outX = 0;
    outY = 0;
    p.shelfX = w;
    p.shelfHeight = h;
    return int(R.pages.size() - 1);
}

void ensureWhiteBlock(Registry& R) {
    if (!R.pages.empty()) return;
    R.pages.push_back(newPage(kAtlasPageSize, kAtlasPageSize, false));
    AtlasPage& p = R.pages.back();
    for (int y = 0; y < kWhiteBlock; ++y)
        for (int x = 0; x < kWhiteBlock; ++x) p.pixels.pixels[std::size_t(y) * kAtlasPageSize + x] = 0xFFFFFFFFu;
    p.shelfX = kWhiteBlock + 2;
    p.shelfHeight = kWhiteBlock + 2;
    ++p.version;
}

}  // namespace

void registerSprite(std::string name, int widthPx, int heightPx, float pixelsPerUnit, Vec2 pivot,
                    SpriteRecipe draw) {
    if (widthPx <= 0 || heightPx <= 0 || widthPx > 16384 || heightPx > 16384) {
        log("Sprite '" + name + "': size " + formatInt(widthPx) + "x" + formatInt(heightPx) +
            " refused; using 1x1");
        widthPx = heightPx = 1;
    }
    if (!(pixelsPerUnit > 0)) {
        log("Sprite '" + name + "': pixelsPerUnit must be positive; using 100");
        pixelsPerUnit = 100;
    }
    Entry& e = entryFor(std::move(name));
    e.sprite->width = widthPx;
    e.sprite->height = heightPx;
    e.sprite->pixelsPerUnit = pixelsPerUnit;
    e.sprite->pivot = pivot;
    e.recipe = std::move(draw);
}

const Sprite* registerRuntimeSprite(std::string name, Image image, float pixelsPerUnit, Vec2 pivot) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height)) {
        log("Sprite '" + name + "': empty or malformed image; using a blank 1x1");
        image = Image(1, 1);
    }
    if (!(pixelsPerUnit > 0)) pixelsPerUnit = 100;
    Entry& e = entryFor(std::move(name));
    e.sprite->width = image.width;
    e.sprite->height = image.height;
    e.sprite->pixelsPerUnit = pixelsPerUnit;
    e.sprite->pivot = pivot;
    e.recipe = nullptr;
    e.image = std::make_unique<Image>(std::move(image));
    bleedEdges(*e.image);
    return e.sprite.get();
}

const Sprite* findSprite(std::string_view name) {
    Registry& R = reg();
    auto it = R.byName.find(std::string(name));
    if (it != R.byName.end()) return R.entries[it->second].sprite.get();
    if (R.reportedMissing.insert(std::string(name)).second)
        log("Sprite '" + std::string(name) + "' is not registered");
    return nullptr;
}

const Image* spriteImage(const Sprite* sprite) {
    if (!sprite) return nullptr;
    Registry& R = reg();
    auto it = R.byName.find(sprite->name);
    if (it == R.byName.end() || R.entries[it->second].sprite.get() != sprite) return nullptr;
    Entry& e = R.entries[it->second];
    drawEntry(e);
    return e.image.get();
}

std::vector<const Sprite*> allSprites() {
    std::vector<const Sprite*> out;
    for (auto& e : reg().entries) out.push_back(e.sprite.get());
    return out;
}

int buildAtlas() {
    Registry& R = reg();
    ensureWhiteBlock(R);
    if (R.pendingCount == 0) return int(R.pages.size());

    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < R.entries.size(); ++i)
        if (!R.entries[i].packed) todo.push_back(i);
    drawEntries(R, todo);

    // Tallest first packs shelves tightly; ties keep registration order (deterministic).
    std::stable_sort(todo.begin(), todo.end(), [&](std::size_t a, std::size_t b) {
        return R.entries[a].sprite->height > R.entries[b].sprite->height;
    });
    const int pad = kAtlasPadding;
    for (std::size_t i : todo) {
        Entry& e = R.entries[i];
        Sprite& s = *e.sprite;
        const int bw = s.width + 2 * pad, bh = s.height + 2 * pad;
        int page = -1, x = 0, y = 0;
        if (bw > kAtlasPageSize || bh > kAtlasPageSize) {
            R.pages.push_back(newPage(bw, bh, true));
            page = int(R.pages.size() - 1);
        } else {
            page = placeOnShelves(R, bw, bh, x, y);
        }
        AtlasPage& p = R.pages[std::size_t(page)];
        blitExtruded(p, *e.image, x + pad, y + pad, pad);
        ++p.version;
        s.page = page;
        s.atlasX = x + pad;
        s.atlasY = y + pad;
        e.packed = true;
    }
    R.pendingCount = 0;
    return int(R.pages.size());
}

const std::vector<AtlasPage>& atlasPages() { return reg().pages; }

Vec2 atlasWhiteTexel() {
    return {float(kWhiteBlock) * 0.5f / kAtlasPageSize, float(kWhiteBlock) * 0.5f / kAtlasPageSize};
}

void ensureAtlas() {
    Registry& R = reg();
    if (R.pendingCount != 0 || R.pages.empty()) buildAtlas();
}

}  // namespace eng
