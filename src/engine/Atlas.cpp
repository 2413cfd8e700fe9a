// The sprite registry and the atlas: recipes are drawn on first need and shelf-packed into
// pages 2048 wide that grow downward only as far as their shelves reach, each sprite surrounded
// by a border that repeats its edge pixels so that filtered sampling never picks up a neighbour.
// A recipe's pixels are freed once packed (the recipe can draw them again); the art scale draws
// recipes smaller when the screen needs fewer pixels. Runtime sprites keep their image.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <chrono>
#include <exception>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <deque>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/ArtCache.h"
#include "engine/RenderInternal.h"
#include "engine/Threads.h"

namespace eng {

namespace {

struct Entry {
    std::unique_ptr<Sprite> sprite;
    SpriteRecipe recipe;
    std::unique_ptr<Image> image;  // pixels to pack: drawn at the art scale (a runtime sprite's own)
    std::unique_ptr<Image> full;   // drawn at the registered size for spriteImage(), on demand
    bool packed = false;
    bool failureLogged = false;    // a failing recipe is reported once
    std::uint64_t generation = 0;  // grows with every registration and art scale: stale drawings are dropped
};

struct Registry {
    std::deque<Entry> entries;  // a deque: entries never move
    std::unordered_map<std::string, std::size_t> byName;
    std::unordered_set<std::string> reportedMissing;
    std::vector<AtlasPage> pages;
    std::size_t pendingCount = 0;  // entries not packed yet
    float scale = 1.0f;
    std::uint64_t pageVersion = 0;  // versions never repeat, even across repacks
    std::uint64_t generations = 0;
    std::unique_ptr<struct Warmup> warmup;
    bool firstFrameSeen = false;
    // The art kept on disk (windows only): opened on the first frame, freed once all is packed.
    ArtCache cache;
    std::filesystem::path cacheFile = ArtCache::defaultFile();
    bool cacheOpened = false;
    bool cacheWanted = false;  // something was drawn, or found damaged: write the file again
    ~Registry();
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
        e.generation = ++R.generations;
        e.image.reset();
        e.full.reset();
        e.failureLogged = false;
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

/// Draws the entry's recipe into a fresh w×h image; returns what went wrong ("" when nothing
/// did). Runs on worker threads: touches nothing but the entry.
std::string drawRecipe(const SpriteRecipe& recipe, int w, int h, std::unique_ptr<Image>& out) {
    out = std::make_unique<Image>(w, h);
    if (!recipe) return {};
    std::string error;
    try {
        recipe(*out);
    } catch (const std::exception& ex) {
        error = std::string("recipe failed: ") + ex.what();
    } catch (...) {
        error = "recipe failed";
    }
    if (out->width != w || out->height != h || out->pixels.size() != std::size_t(w) * std::size_t(h)) {
        error = "recipe changed the image size; using a blank image";
        *out = Image(w, h);
    }
    bleedEdges(*out);
    return error;
}

/// The size a recipe is drawn at in the atlas at `scale`.
void scaledSize(const Sprite& s, float scale, int& w, int& h) {
    w = std::max(1, int(std::lround(float(s.width) * scale)));
    h = std::max(1, int(std::lround(float(s.height) * scale)));
}

/// Draws what the atlas packs for the entry (runtime sprites already have it).
std::string drawEntryQuietly(Entry& e, float scale) {
    if (e.image) return {};
    int w = 0, h = 0;
    scaledSize(*e.sprite, e.recipe ? scale : 1.0f, w, h);
    return drawRecipe(e.recipe, w, h, e.image);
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
        for (std::size_t k = 0; k < todo.size(); ++k) errors[k] = drawEntryQuietly(R.entries[todo[k]], R.scale);
    } else {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t j; (j = next.fetch_add(1)) < order.size();) {
                const std::size_t k = order[j];
                errors[k] = drawEntryQuietly(R.entries[todo[k]], R.scale);
            }
        };
        std::vector<std::thread> pool;
        for (unsigned i = 1; i < workers; ++i) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
    }
    for (std::size_t k = 0; k < todo.size(); ++k) {
        Entry& e = R.entries[todo[k]];
        if (errors[k].empty() || e.failureLogged) continue;
        log("Sprite '" + e.sprite->name + "': " + errors[k]);
        e.failureLogged = true;
    }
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

/// Makes a shared page at least `rows` tall (in steps of 64 rows, at most a square page). Rows
/// are added below, so what is packed keeps its place.
void growPage(AtlasPage& p, int rows) {
    if (rows <= p.pixels.height) return;
    const int h = std::min(kAtlasPageSize, (rows + 63) / 64 * 64);
    p.pixels.pixels.resize(std::size_t(p.pixels.width) * std::size_t(h), 0u);
    p.pixels.height = h;
}

/// Finds room for a w×h block (padding included) on a shared page, opening one when needed.
int placeOnShelves(Registry& R, int w, int h, int& outX, int& outY) {
    for (std::size_t i = 0; i < R.pages.size(); ++i) {
        AtlasPage& p = R.pages[i];
        if (p.dedicated || p.released) continue;
        const int size = p.pixels.width;
        if (p.shelfX + w > size) {  // next shelf
            p.shelfY += p.shelfHeight;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        if (p.shelfY + h > kAtlasPageSize) continue;
        if (p.shelfX + w > size) continue;
        outX = p.shelfX;
        outY = p.shelfY;
        p.shelfX += w;
        p.shelfHeight = std::max(p.shelfHeight, h);
        growPage(p, p.shelfY + p.shelfHeight);
        return int(i);
    }
    R.pages.push_back(newPage(kAtlasPageSize, 0, false));
    AtlasPage& p = R.pages.back();
    outX = 0;
    outY = 0;
    p.shelfX = w;
    p.shelfHeight = h;
    growPage(p, h);
    return int(R.pages.size() - 1);
}

void ensureWhiteBlock(Registry& R) {
    if (!R.pages.empty()) return;
    R.pages.push_back(newPage(kAtlasPageSize, 0, false));
    AtlasPage& p = R.pages.back();
    growPage(p, kWhiteBlock + 2);
    for (int y = 0; y < kWhiteBlock; ++y)
        for (int x = 0; x < kWhiteBlock; ++x) p.pixels.pixels[std::size_t(y) * kAtlasPageSize + x] = 0xFFFFFFFFu;
    p.shelfX = kWhiteBlock + 2;
    p.shelfHeight = kWhiteBlock + 2;
    p.version = ++R.pageVersion;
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
    if (!e.recipe) return e.image.get();  // a runtime sprite keeps its image
    if (!e.full) {
        std::string error = drawRecipe(e.recipe, sprite->width, sprite->height, e.full);
        if (!error.empty() && !e.failureLogged) log("Sprite '" + sprite->name + "': " + error);
        e.failureLogged = e.failureLogged || !error.empty();
    }
    return e.full.get();
}

std::vector<const Sprite*> allSprites() {
    std::vector<const Sprite*> out;
    for (auto& e : reg().entries) out.push_back(e.sprite.get());
    return out;
}

namespace {

/// Places the entry's drawn image on a page and frees it (the recipe can draw it again).
void packEntry(Registry& R, Entry& e) {
    const int pad = kAtlasPadding;
    Sprite& s = *e.sprite;
    s.texWidth = e.image->width;
    s.texHeight = e.image->height;
    const int bw = s.texWidth + 2 * pad, bh = s.texHeight + 2 * pad;
    int page = -1, x = 0, y = 0;
    if (bw > kAtlasPageSize || bh > kAtlasPageSize) {
        R.pages.push_back(newPage(bw, bh, true));
        page = int(R.pages.size() - 1);
    } else {
        page = placeOnShelves(R, bw, bh, x, y);
    }
    AtlasPage& p = R.pages[std::size_t(page)];
    blitExtruded(p, *e.image, x + pad, y + pad, pad);
    p.version = ++R.pageVersion;
    s.page = page;
    s.atlasX = x + pad;
    s.atlasY = y + pad;
    e.packed = true;
    if (R.pendingCount > 0) --R.pendingCount;
    if (e.recipe) e.image.reset();
}

void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);  // the drawing threads' arenas and the freed images go back to the system
#endif
}

/// Draws recipes on threads of its own while the game goes on (a window's start: only what the
/// first frames show is drawn at once, the rest comes in during the loading screen). It works
/// on copies of the recipes and fills only its own results; the game thread collects them
/// once all are done and drops any whose sprite was registered again meanwhile.
struct Warmup {
    struct Job {
        std::size_t entry;
        std::string name;
        std::uint64_t generation;
        SpriteRecipe recipe;
        int w, h;
        std::unique_ptr<Image> image;
        std::string error;
        std::atomic<bool> claimed{false};  // by a worker, or by the game thread that needs it now
        std::atomic<bool> ready{false};    // a worker has drawn it
    };
    std::deque<Job> jobs;
    std::atomic<std::size_t> next{0}, finished{0};
    std::atomic<bool> stop{false}, missed{false};
    std::vector<std::thread> threads;
    const ArtCache* cache = nullptr;  // read only while the warm-up runs

    void start() {
        const unsigned hw = std::max(2u, std::thread::hardware_concurrency());
        const unsigned n = std::min<unsigned>(std::max(1u, hw / 2), unsigned(jobs.size()));
        for (unsigned i = 0; i < n; ++i) threads.emplace_back([this] { work(); });
    }
    void work() {
        lowerThreadPriority();
        for (std::size_t j; !stop && (j = next.fetch_add(1)) < jobs.size();) {
            Job& job = jobs[j];
            if (!job.claimed.exchange(true)) {
                auto cached = std::make_unique<Image>();
                if (cache && cache->load(job.name, job.w, job.h, *cached)) {
                    job.image = std::move(cached);
                } else {
                    job.error = drawRecipe(job.recipe, job.w, job.h, job.image);
                    missed = true;
                }
                job.ready = true;
            }
            finished.fetch_add(1);
        }
    }
    bool done() const { return finished.load() >= jobs.size(); }
    ~Warmup() {
        stop = true;
        for (auto& t : threads) t.join();
    }
};

Registry::~Registry() { warmup.reset(); }

/// The key of the art as registered now: the build, the scale, and every recipe's name and size.
std::uint64_t artKey(const Registry& R) {
    std::uint64_t h = ArtCache::buildIdentity();
    h = ArtCache::hash(&R.scale, sizeof R.scale, h);
    for (const Entry& e : R.entries) {
        if (!e.recipe) continue;
        const Sprite& s = *e.sprite;
        h = ArtCache::hash(s.name.data(), s.name.size(), h);
        const float v[5] = {float(s.width), float(s.height), s.pixelsPerUnit, s.pivot.x, s.pivot.y};
        h = ArtCache::hash(v, sizeof v, h);
    }
    return h;
}

void openCache(Registry& R) {
    if (R.cacheOpened) return;
    R.cacheOpened = true;
    R.cacheWanted = false;
    R.cache.open(R.cacheFile, artKey(R));
}

/// Copies every recipe sprite out of the pages into the cache file (written on its own thread).
void writeCache(Registry& R) {
    std::vector<ArtCache::Sprite> out;
    for (const Entry& e : R.entries) {
        const Sprite& s = *e.sprite;
        if (!e.recipe || !e.packed || s.page < 0 || std::size_t(s.page) >= R.pages.size()) continue;
        const Image& page = R.pages[std::size_t(s.page)].pixels;
        ArtCache::Sprite c{s.name, Image(s.texWidth, s.texHeight)};
        for (int y = 0; y < s.texHeight; ++y)
            std::copy_n(page.pixels.begin() + std::ptrdiff_t(s.atlasY + y) * page.width + s.atlasX, s.texWidth,
                        c.image.pixels.begin() + std::ptrdiff_t(y) * s.texWidth);
        out.push_back(std::move(c));
    }
    R.cache.write(std::move(out));
}

/// Takes the warm-up's drawings into the atlas once it has finished.
void collectWarmup(Registry& R) {
    if (!R.warmup || !R.warmup->done()) return;
    for (auto& t : R.warmup->threads) t.join();
    R.warmup->threads.clear();
    for (Warmup::Job& job : R.warmup->jobs) {
        if (job.entry >= R.entries.size()) continue;
        Entry& e = R.entries[job.entry];
        if (!job.ready || e.packed || e.generation != job.generation || !job.image) continue;
        if (!job.error.empty() && !e.failureLogged) {
            log("Sprite '" + e.sprite->name + "': " + job.error);
            e.failureLogged = true;
        }
        e.image = std::move(job.image);
        packEntry(R, e);
    }
    R.cacheWanted = R.cacheWanted || R.warmup->missed;
    R.warmup.reset();
    if (R.cache.isOpen() && R.pendingCount == 0) {
        std::size_t recipes = 0;
        for (const Entry& e : R.entries) recipes += e.recipe ? 1 : 0;
        if (R.cacheWanted || R.cache.stale() || !R.cache.complete(recipes)) writeCache(R);
        R.cache.close();
        R.cacheOpened = false;  // opened again only if something is registered or rescaled
        R.cacheWanted = false;
    }
    returnFreedMemory();
}

}  // namespace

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
    for (std::size_t i : todo) packEntry(R, R.entries[i]);
    R.pendingCount = 0;
    returnFreedMemory();
    return int(R.pages.size());
}

void ensureAtlasSoon() {
    Registry& R = reg();
    ensureWhiteBlock(R);
    collectWarmup(R);
    if (R.pendingCount > 0 && !R.warmup) openCache(R);
    // The first frame gets the machine to itself: the warm-up starts with the next one.
    if (!R.firstFrameSeen) {
        R.firstFrameSeen = true;
        return;
    }
    if (R.pendingCount == 0 || R.warmup) return;
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < R.entries.size(); ++i) {
        Entry& e = R.entries[i];
        if (e.packed) continue;
        if (e.recipe) todo.push_back(i);
        else packEntry(R, e);  // a runtime sprite: nothing to draw
    }
    if (todo.empty()) return;
    // Largest first, so that no big picture is left to start last.
    std::stable_sort(todo.begin(), todo.end(), [&](std::size_t a, std::size_t b) {
        const Sprite& sa = *R.entries[a].sprite;
        const Sprite& sb = *R.entries[b].sprite;
        return sa.width * sa.height > sb.width * sb.height;
    });
    auto w = std::make_unique<Warmup>();
    for (std::size_t i : todo) {
        Warmup::Job& job = w->jobs.emplace_back();
        job.entry = i;
        job.name = R.entries[i].sprite->name;
        job.generation = R.entries[i].generation;
        job.recipe = R.entries[i].recipe;
        scaledSize(*R.entries[i].sprite, R.scale, job.w, job.h);
    }
    if (R.cache.isOpen()) w->cache = &R.cache;
    R.warmup = std::move(w);
    R.warmup->start();
}

void packSpriteNow(const Sprite* sprite) {
    Registry& R = reg();
    if (!sprite || sprite->page >= 0) return;
    auto it = R.byName.find(sprite->name);
    if (it == R.byName.end()) return;
    Entry& e = R.entries[it->second];
    if (e.packed) return;
    ensureWhiteBlock(R);
    if (R.warmup) {
        for (Warmup::Job& job : R.warmup->jobs) {
            if (job.entry != it->second || job.generation != e.generation) continue;
            if (job.claimed.exchange(true)) {
                // A worker has it: wait for that one drawing (the others go on).
                while (!job.ready) std::this_thread::yield();
                if (job.image) {
                    e.image = std::move(job.image);
                    packEntry(R, e);
                    return;
                }
            }
            break;
        }
    }
    if (e.recipe && !e.image && R.cache.isOpen()) {
        int w = 0, h = 0;
        scaledSize(*e.sprite, R.scale, w, h);
        auto img = std::make_unique<Image>();
        if (R.cache.load(e.sprite->name, w, h, *img)) e.image = std::move(img);
        else R.cacheWanted = true;
    }
    std::string error = drawEntryQuietly(e, R.scale);
    if (!error.empty() && !e.failureLogged) {
        log("Sprite '" + e.sprite->name + "': " + error);
        e.failureLogged = true;
    }
    packEntry(R, e);
}

void setArtCacheFile(const std::filesystem::path& file) {
    Registry& R = reg();
    R.cacheFile = file;
    R.cacheOpened = false;
}

void waitForArtCache() { ArtCache::waitForWrites(); }

void stopAtlasWarmup() { reg().warmup.reset(); }

bool atlasSettled() {
    const Registry& R = reg();
    return R.pendingCount == 0 && !R.warmup && !R.pages.empty();
}

void releaseAtlasPixels() {
    for (AtlasPage& p : reg().pages) {
        if (p.released) continue;
        std::vector<std::uint32_t>().swap(p.pixels.pixels);  // width and height stay: textures keep their size
        p.released = true;
    }
    returnFreedMemory();
}

bool atlasPixelsReleased() {
    for (const AtlasPage& p : reg().pages)
        if (p.released) return true;
    return false;
}

namespace {
/// Empties the pages: every sprite is packed again on its next use (runtime sprites keep their
/// images; recipes draw theirs again).
void unpackEverything(Registry& R) {
    R.warmup.reset();  // its drawings are for the pages being emptied (waits for its threads)
    R.pages.clear();
    R.pendingCount = 0;
    for (Entry& e : R.entries) {
        if (e.recipe) e.image.reset();
        e.packed = false;
        e.generation = ++R.generations;
        e.sprite->page = -1;
        ++R.pendingCount;
    }
}
}  // namespace

void restoreAtlasPixels() {
    if (atlasPixelsReleased()) unpackEverything(reg());
}

void setArtScale(float scale) {
    Registry& R = reg();
    if (!(scale > 0)) return;
    scale = std::min(scale, 1.0f);
    if (std::fabs(scale - R.scale) < 1e-4f) return;
    R.scale = scale;
    R.cacheOpened = false;
    unpackEverything(R);  // at the new size
}

float artScale() { return reg().scale; }

const std::vector<AtlasPage>& atlasPages() { return reg().pages; }

Vec2 atlasWhiteTexel() {
    const auto& pages = reg().pages;
    const float w = pages.empty() ? float(kAtlasPageSize) : float(pages[0].pixels.width);
    const float h = pages.empty() ? float(kAtlasPageSize) : float(pages[0].pixels.height);
    return {float(kWhiteBlock) * 0.5f / w, float(kWhiteBlock) * 0.5f / h};
}

void ensureAtlas() {
    Registry& R = reg();
    if (R.pendingCount != 0 || R.pages.empty()) buildAtlas();
}

}  // namespace eng
