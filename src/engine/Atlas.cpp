// The sprite registry and the atlas: recipes are drawn on first need and shelf-packed into
// pages, each sprite surrounded by a border that repeats its edge pixels so that filtered
// sampling never picks up a neighbour.
//
// A build takes the sprites not packed yet, lays them out (from their sizes alone, so the same
// sprites always land in the same places), gives each build pages of its own cut to what they
// hold, then fills the pages: from the disk cache when it holds this build, else by drawing the
// recipes on a few worker threads, each straight into its place. The drawn images are not kept.
// The first build may hold only the sprites marked to be drawn first (the loading screen's); the
// rest is then built on a background thread from the next frame on, and a frame that needs one
// of its sprites before it is done waits for it. Once a window's renderer has its own copy of a
// page, the page's pixels are let go; they are drawn again if another renderer asks for them.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/AtlasCache.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Raster.h"
#include "engine/RenderInternal.h"
#include "engine/Threads.h"
#include "engine/Warmup.h"

namespace eng {

namespace {

struct Entry {
    std::unique_ptr<Sprite> sprite;
    SpriteRecipe recipe;
    std::unique_ptr<Image> image;  // runtime sprites: their pixels; others: spriteImage()'s copy
    bool vector = false;           // drawn at the art scale
    bool first = false;            // drawn by the first build
    bool packed = false;
    bool queued = false;           // in the background build
    bool deferred = false;         // left out of the builds until wanted
    std::uint64_t generation = 0;  // grows on every registration of the name
};

/// One sprite's place in a build.
struct Block {
    std::size_t entry = 0;
    std::uint64_t generation = 0;
    int page = 0, x = 0, y = 0;  // page of the build; top-left of the image (inside the padding)
    int w = 0, h = 0;            // texels
    std::string name;
};

struct Build {
    std::vector<Block> blocks;
    std::vector<SpriteRecipe> recipes;  // copies: drawn off the main thread
    std::vector<Image> images;          // runtime sprites' pixels (main-thread builds only)
    std::vector<AtlasPage> pages;
    std::vector<bool> pageHasRuntime;
    bool white = false;
    float scale = 1;
    std::uint64_t key = 0;              // 0: not cached
    std::vector<std::string> errors;    // per block
    bool loaded = false;                // from the disk cache
    bool stream = false;                // pages found in the disk cache are left there
    bool inFile = false;                // ... and were: a window reads each as it uploads it
    std::vector<std::pair<int, int>> fileSizes;  // the pages' sizes, as that file lists them
};

struct Job {
    Build build;
    std::thread thread;
    std::atomic<bool> done{false};
};

constexpr int kWhiteBlock = 4;  // white texels reserved at the top-left of page 0
constexpr int kMaxWorkers = 3;  // drawing threads: enough to be quick, few enough to hold little
constexpr long long kDrawBudget = 400000;  // texels drawn at once (unless one sprite is larger)

struct Registry {
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> byName;
    std::unordered_set<std::string> reportedMissing;
    std::vector<AtlasPage> pages;
    std::vector<int> pageLive;          // sprites on each page
    std::vector<bool> pageHasRuntime;   // holds a runtime sprite (cannot be drawn again)
    std::vector<bool> pageReleased;     // pixels let go (a window holds them)
    // A page whose pixels were left in the disk cache: that file's key and pages, and its index.
    struct InFile {
        std::filesystem::path folder;
        std::uint64_t key = 0;
        std::vector<std::pair<int, int>> sizes;
        std::size_t index = 0;
    };
    std::vector<InFile> pageFile;
    bool dirty = false;                 // something may be pending outside the background build
    bool firstDone = false;
    bool startRest = false;
    float scale = 0;                    // art scale of the packed vector sprites (0: none yet)
    std::unique_ptr<Job> job;
    std::filesystem::path cacheFolder;
    bool releaseAfterUpload = false;
    bool wantBackground = false;        // wanted sprites wait for a background build
    std::vector<std::string> releaseAfterJob;  // released while the background build held them
    std::uint64_t generation = 0;
    ~Registry() {
        // At exit a background build may still be drawing: let it finish with what it holds.
        if (job && job->thread.joinable()) job->thread.join();
    }
};

Registry& reg() {
    static Registry r;
    return r;
}

float wantedScale() { return Engine::exists() ? artScaleFor(mainCamera().pixelHeight()) : 1.0f; }

void unpack(Registry& R, Entry& e) {
    if (!e.packed) return;
    e.packed = false;
    const int page = e.sprite->page;
    e.sprite->page = -1;
    if (page < 0 || std::size_t(page) >= R.pages.size()) return;
    if (--R.pageLive[std::size_t(page)] > 0 || page == 0) return;
    // Nothing shows from the page any more: free it (its slot is reused by a later build).
    AtlasPage& p = R.pages[std::size_t(page)];
    p.pixels = Image();
    ++p.version;
    R.pageHasRuntime[std::size_t(page)] = false;
    R.pageReleased[std::size_t(page)] = false;
    R.pageFile[std::size_t(page)] = {};
}

/// The entry registered under a name, or none.
Entry* entryNamed(Registry& R, const std::string& name) {
    auto it = R.byName.find(name);
    return it == R.byName.end() ? nullptr : &R.entries[it->second];
}

/// The entry of this very sprite (not of a later one registered under its name), or none.
Entry* entryOf(Registry& R, const Sprite* sprite) {
    Entry* e = sprite ? entryNamed(R, sprite->name) : nullptr;
    return e && e->sprite.get() == sprite ? e : nullptr;
}

Entry& entryFor(std::string&& name) {
    Registry& R = reg();
    R.dirty = true;
    auto it = R.byName.find(name);
    if (it != R.byName.end()) {
        Entry& e = R.entries[it->second];
        unpack(R, e);
        e.queued = false;
        e.image.reset();
        e.generation = ++R.generation;
        return e;
    }
    R.byName.emplace(name, R.entries.size());
    Entry e;
    e.sprite = std::make_unique<Sprite>();
    e.sprite->name = std::move(name);
    e.generation = ++R.generation;
    R.entries.push_back(std::move(e));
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

/// Draws `recipe` into a fresh w×h image; returns what went wrong ("" when nothing did). Touches
/// nothing shared: runs on worker threads.
std::string drawImage(const SpriteRecipe& recipe, int w, int h, Image& out) {
    out = Image(w, h);
    if (!recipe) return {};
    std::string error;
    try {
        recipe(out);
    } catch (const std::exception& ex) {
        error = std::string("recipe failed: ") + ex.what();
    } catch (...) {
        error = "recipe failed";
    }
    if (out.width != w || out.height != h || out.pixels.size() != std::size_t(w) * std::size_t(h)) {
        error = "recipe changed the image size; using a blank image";
        out = Image(w, h);
    }
    bleedEdges(out);
    return error;
}

/// Copies `img` to (x, y) of `dst` and repeats its edge pixels `pad` times around it.
void blitExtruded(Image& dst, const Image& img, int x, int y, int pad) {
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

void fillWhite(Image& page) {
    for (int y = 0; y < kWhiteBlock; ++y)
        for (int x = 0; x < kWhiteBlock; ++x) page.pixels[std::size_t(y) * std::size_t(page.width) + std::size_t(x)] = 0xFFFFFFFFu;
}

int texSize(const Entry& e, int logical, float scale) {
    return e.vector ? std::max(1, int(std::lround(double(logical) * scale))) : logical;
}

/// Lays out the entries `todo` (and the white block when `white`) on pages of their own:
/// tallest first, each on the first shelf with room, pages cut to what they hold.
Build plan(Registry& R, std::vector<std::size_t> todo, bool white, float scale) {
    Build b;
    b.white = white;
    b.scale = scale;
    const int pad = kAtlasPadding, S = kAtlasPageSize;
    struct Item {
        std::size_t entry;
        int w, h;
    };
    std::vector<Item> items;
    for (std::size_t i : todo) {
        const Entry& e = R.entries[i];
        items.push_back({i, texSize(e, e.sprite->width, scale), texSize(e, e.sprite->height, scale)});
    }
    // Tallest first packs shelves tightly; ties keep registration order (deterministic).
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& c) { return a.h > c.h; });
    struct Shelf {
        int page, y, x, h;
    };
    struct PageUse {
        int w = 0, h = 0;
        bool dedicated = false;
    };
    // Shelves `width` texels wide at most (pages stay at most S high); of the widths that need no
    // more pages than the widest (each page is a texture to switch to), the one that leaves the
    // least area unused is taken, the widest of equals.
    struct Layout {
        std::vector<PageUse> use;
        std::vector<Block> blocks;
        long long area = 0;
    };
    // The white block first (top left of page 0), then the items in order.
    auto placeAll = [&](Layout& L, auto& place) {
        if (white) {
            int page, x, y;
            place(kWhiteBlock + 2, kWhiteBlock + 2, page, x, y);
        }
        for (const Item& it : items) {
            Block blk;
            blk.entry = it.entry;
            blk.generation = R.entries[it.entry].generation;
            blk.w = it.w;
            blk.h = it.h;
            blk.name = R.entries[it.entry].sprite->name;
            place(it.w + 2 * pad, it.h + 2 * pad, blk.page, blk.x, blk.y);
            blk.x += pad;
            blk.y += pad;
            L.blocks.push_back(std::move(blk));
        }
        for (const PageUse& u : L.use) L.area += (long long)u.w * u.h;
    };
    auto layOut = [&](int width) {
        Layout L;
        std::vector<Shelf> shelves;
        auto& use = L.use;
        auto place = [&](int bw, int bh, int& page, int& x, int& y) {
            if (bw > S || bh > S) {
                use.push_back({bw, bh, true});
                page = int(use.size() - 1);
                x = y = 0;
                return;
            }
            for (Shelf& sh : shelves)
                if (bh <= sh.h && sh.x + bw <= std::max(width, bw)) {
                    page = sh.page, x = sh.x, y = sh.y;
                    sh.x += bw;
                    use[std::size_t(page)].w = std::max(use[std::size_t(page)].w, sh.x);
                    return;
                }
            // A new shelf on the last shared page with room, else on a new page.
            int target = -1;
            for (std::size_t p = 0; p < use.size(); ++p)
                if (!use[p].dedicated && use[p].h + bh <= S) target = int(p);
            if (target < 0) {
                use.push_back({});
                target = int(use.size() - 1);
            }
            PageUse& u = use[std::size_t(target)];
            shelves.push_back({target, u.h, bw, bh});
            page = target, x = 0, y = u.h;
            u.h += bh;
            u.w = std::max(u.w, bw);
        };
        placeAll(L, place);
        return L;
    };
    // Or a skyline: each item goes where its top ends lowest (then leftmost) over the tops of
    // what is placed already, on the first page where it fits under S.
    auto layOutSkyline = [&](int width) {
        Layout L;
        struct Segment {
            int x, y, w;
        };
        std::vector<std::vector<Segment>> lines;  // per page
        auto& use = L.use;
        auto place = [&](int bw, int bh, int& page, int& x, int& y) {
            if (bw > S || bh > S) {
                use.push_back({bw, bh, true});
                lines.emplace_back();
                page = int(use.size() - 1);
                x = y = 0;
                return;
            }
            const int W = std::max(width, bw);
            for (std::size_t p = 0;; ++p) {
                if (p == use.size()) {
                    use.push_back({});
                    lines.push_back({{0, 0, std::max(W, S)}});
                }
                if (use[p].dedicated) continue;
                auto& line = lines[p];
                int bestTop = INT_MAX, bestX = 0, bestI = -1;
                for (std::size_t i = 0; i < line.size(); ++i) {
                    const int x0 = line[i].x;
                    if (x0 + bw > W) break;
                    int top = 0;
                    for (std::size_t k = i; k < line.size() && line[k].x < x0 + bw; ++k) top = std::max(top, line[k].y);
                    if (top + bh <= S && top + bh < bestTop) bestTop = top + bh, bestX = x0, bestI = int(i);
                }
                if (bestI < 0) continue;
                page = int(p), x = bestX, y = bestTop - bh;
                // The item's top replaces the skyline under it.
                std::vector<Segment> next;
                for (const Segment& sg : line) {
                    if (sg.x + sg.w <= bestX || sg.x >= bestX + bw) {
                        next.push_back(sg);
                        continue;
                    }
                    if (sg.x < bestX) next.push_back({sg.x, sg.y, bestX - sg.x});
                    if (sg.x <= bestX) next.push_back({bestX, bestTop, bw});
                    if (sg.x + sg.w > bestX + bw) next.push_back({bestX + bw, sg.y, sg.x + sg.w - bestX - bw});
                }
                line.clear();
                for (const Segment& sg : next)
                    if (!line.empty() && line.back().y == sg.y)
                        line.back().w += sg.w;
                    else
                        line.push_back(sg);
                use[p].w = std::max(use[p].w, bestX + bw);
                use[p].h = std::max(use[p].h, bestTop);
                return;
            }
        };
        placeAll(L, place);
        return L;
    };
    Layout best = layOut(S);
    auto consider = [&best](Layout&& L) {
        if (L.use.size() <= best.use.size() && L.area < best.area) best = std::move(L);
    };
    for (int width = S - 64; width >= 256; width -= 64) {
        consider(layOut(width));  // taken as made: no copy of its blocks
        consider(layOutSkyline(width));
    }
    std::vector<PageUse>& use = best.use;
    b.blocks = std::move(best.blocks);
    b.pages.resize(use.size());
    b.pageHasRuntime.assign(use.size(), false);
    for (std::size_t p = 0; p < use.size(); ++p) {
        b.pages[p].pixels.width = use[p].w;
        b.pages[p].pixels.height = use[p].h;
        b.pages[p].dedicated = use[p].dedicated;
    }
    // The key: this program and every block's sprite, size and place.
    std::uint64_t key = atlascache::buildId();
    bool cacheable = key != 0;
    key = atlascache::hashText(key, "atlas1 " + formatInt(int(std::lround(scale * 600))) + (white ? " white" : ""));
    for (const Block& blk : b.blocks) {
        const Entry& e = R.entries[blk.entry];
        b.recipes.push_back(e.recipe);
        if (!e.recipe && e.image) {
            cacheable = false;
            b.images.push_back(*e.image);
            b.pageHasRuntime[std::size_t(blk.page)] = true;
        } else {
            b.images.emplace_back();
        }
        const Sprite& s = *e.sprite;
        key = atlascache::hashText(key, s.name + " " + formatInt(s.width) + "x" + formatInt(s.height) + " " +
                                            formatInt(blk.w) + "x" + formatInt(blk.h) + " @" + formatInt(blk.page) +
                                            "," + formatInt(blk.x) + "," + formatInt(blk.y) +
                                            (e.vector ? " v" : " f"));
    }
    b.key = cacheable ? (key ? key : 1) : 0;
    return b;
}

/// Fills the build's pages: from the disk cache when it holds them, else by drawing.
void fill(Build& b, const std::filesystem::path& cacheFolder, int maxWorkers, bool background) {
    std::vector<Image*> targets;
    for (AtlasPage& p : b.pages) targets.push_back(&p.pixels);
    b.errors.assign(b.blocks.size(), {});
    if (b.key && b.stream) {
        // Checked here, read again a band at a time as a window uploads each page: the pixels
        // are never held twice (here and in the texture).
        b.fileSizes.clear();
        for (const AtlasPage& p : b.pages) b.fileSizes.emplace_back(p.pixels.width, p.pixels.height);
        if (atlascache::verify(cacheFolder, b.key, b.fileSizes)) {
            b.loaded = b.inFile = true;
            return;
        }
    } else if (b.key && atlascache::load(cacheFolder, b.key, targets)) {
        b.loaded = true;
        return;
    }
    for (AtlasPage& p : b.pages) p.pixels.pixels.assign(std::size_t(p.pixels.width) * std::size_t(p.pixels.height), 0u);
    if (b.white) fillWhite(b.pages[0].pixels);
    // Largest first, so that no big picture is left to start last.
    std::vector<std::size_t> order(b.blocks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return b.blocks[x].w * b.blocks[x].h > b.blocks[y].w * b.blocks[y].h;
    });
    // The texels drawn at once are bounded (a painter holds about 28 bytes for each), so that a
    // few big pictures are not all drawn together.
    std::mutex m;
    std::condition_variable cv;
    std::size_t next = 0;
    long long inFlight = 0;
    long long budget = kDrawBudget;
    for (const Block& blk : b.blocks) budget = std::max(budget, (long long)blk.w * blk.h);
    auto work = [&] {
        if (background) lowerThreadPriority();  // the game thread's frames come first
        Image img;
        for (;;) {
            std::size_t k;
            long long size;
            {
                std::unique_lock lock(m);
                if (next >= order.size()) break;
                const Block& want = b.blocks[order[next]];
                size = (long long)want.w * want.h;
                cv.wait(lock, [&] { return inFlight == 0 || inFlight + size <= budget; });
                if (next >= order.size()) break;
                k = order[next++];
                size = (long long)b.blocks[k].w * b.blocks[k].h;
                inFlight += size;
            }
            const Block& blk = b.blocks[k];
            if (!b.images[k].pixels.empty()) {
                img = b.images[k];
                bleedEdges(img);
            } else {
                b.errors[k] = drawImage(b.recipes[k], blk.w, blk.h, img);
            }
            // Blocks never overlap: each thread writes only its own.
            blitExtruded(b.pages[std::size_t(blk.page)].pixels, img, blk.x, blk.y, kAtlasPadding);
            img = Image();
            {
                std::lock_guard lock(m);
                inFlight -= size;
            }
            cv.notify_all();
        }
        img = Image();
        Painter::releaseMemory();
    };
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers =
        unsigned(std::clamp<std::size_t>(std::min<std::size_t>(hw, std::size_t(maxWorkers)), 1, std::max<std::size_t>(1, b.blocks.size() / 4)));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < workers; ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    b.images.clear();
    const bool failed = std::any_of(b.errors.begin(), b.errors.end(), [](const std::string& e) { return !e.empty(); });
    if (b.key && !failed) {
        std::vector<const Image*> pages;
        for (const AtlasPage& p : b.pages) pages.push_back(&p.pixels);
        atlascache::store(cacheFolder, b.key, pages);
    }
    returnFreeMemory();
}

/// Puts a filled build's pages in the atlas and its sprites on them (main thread).
void publish(Registry& R, Build& b) {
    std::vector<int> global(b.pages.size(), -1);
    for (std::size_t p = 0; p < b.pages.size(); ++p) {
        int slot = -1;
        if (!(b.white && p == 0))
            for (std::size_t g = 1; g < R.pages.size() && slot < 0; ++g)
                if (R.pageLive[g] == 0 && R.pages[g].pixels.width == 0 &&
                    std::find(global.begin(), global.end(), int(g)) == global.end())
                    slot = int(g);
        if (slot < 0) {
            slot = int(R.pages.size());
            R.pages.emplace_back();
            R.pageLive.push_back(0);
            R.pageHasRuntime.push_back(false);
            R.pageReleased.push_back(false);
            R.pageFile.emplace_back();
        }
        const std::uint64_t version = R.pages[std::size_t(slot)].version;
        R.pages[std::size_t(slot)] = std::move(b.pages[p]);
        R.pages[std::size_t(slot)].version = version + 1;
        R.pageHasRuntime[std::size_t(slot)] = b.pageHasRuntime[p];
        R.pageReleased[std::size_t(slot)] = b.inFile;
        R.pageFile[std::size_t(slot)] = {};
        if (b.inFile) {
            Registry::InFile& f = R.pageFile[std::size_t(slot)];
            f.folder = R.cacheFolder;
            f.key = b.key;
            f.sizes = b.fileSizes;
            f.index = p;
        }
        global[p] = slot;
    }
    for (std::size_t k = 0; k < b.blocks.size(); ++k) {
        const Block& blk = b.blocks[k];
        if (!b.errors.empty() && !b.errors[k].empty()) log("Sprite '" + blk.name + "': " + b.errors[k]);
        if (blk.entry >= R.entries.size()) continue;
        Entry& e = R.entries[blk.entry];
        if (e.generation != blk.generation) continue;  // registered again meanwhile: still pending
        Sprite& s = *e.sprite;
        s.page = global[std::size_t(blk.page)];
        s.atlasX = blk.x;
        s.atlasY = blk.y;
        s.texWidth = blk.w;
        s.texHeight = blk.h;
        e.packed = true;
        e.queued = false;
        ++R.pageLive[std::size_t(s.page)];
    }
    if (b.white) ++R.pageLive[std::size_t(global[0])];
}

void finishJob(Registry& R, bool wait) {
    if (!R.job) return;
    if (!wait && !R.job->done.load(std::memory_order_acquire)) return;
    R.job->thread.join();
    std::unique_ptr<Job> job = std::move(R.job);
    if (job->build.scale == R.scale) {
        publish(R, job->build);
    } else {
        for (const Block& blk : job->build.blocks) R.entries[blk.entry].queued = false;
        R.dirty = true;
    }
    if (!R.releaseAfterJob.empty()) releaseSprites(std::exchange(R.releaseAfterJob, {}));
}

std::vector<std::size_t> pendingEntries(Registry& R, bool firstOnly) {
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < R.entries.size(); ++i) {
        const Entry& e = R.entries[i];
        if (!e.packed && !e.queued && !e.deferred && (!firstOnly || e.first)) todo.push_back(i);
    }
    return todo;
}

void buildNow(Registry& R, std::vector<std::size_t> todo) {
    if (R.scale == 0) R.scale = wantedScale();
    Build b = plan(R, std::move(todo), R.pages.empty(), R.scale);
    fill(b, R.cacheFolder, kMaxWorkers, false);
    publish(R, b);
}

void startBackground(Registry& R, bool firstOnly = false, bool stream = false) {
    std::vector<std::size_t> todo = pendingEntries(R, firstOnly);
    R.dirty = false;
    if (todo.empty()) return;
    // Sprites without a recipe are copied on this thread; leave them to a build of their own.
    std::erase_if(todo, [&](std::size_t i) { return !R.entries[i].recipe; });
    if (todo.empty()) {
        R.dirty = true;
        return;
    }
    for (std::size_t i : todo) R.entries[i].queued = true;
    auto job = std::make_unique<Job>();
    job->build = plan(R, std::move(todo), R.pages.empty(), R.scale);
    job->build.stream = stream && R.releaseAfterUpload;
    Job* raw = job.get();
    const std::filesystem::path folder = R.cacheFolder;
    R.job = std::move(job);
    R.dirty = !pendingEntries(R, false).empty();
    // The first art is waited for by the first frame: it keeps the normal priority.
    raw->thread = std::thread([raw, folder, lower = !firstOnly] {
        fill(raw->build, folder, kMaxWorkers, lower);
        raw->done.store(true, std::memory_order_release);
    });
}

/// Draws the vector sprites again when the screen wants another art scale.
void followScale(Registry& R) {
    if (R.scale == 0) return;
    const float want = wantedScale();
    if (want == R.scale) return;
    finishJob(R, true);
    for (Entry& e : R.entries)
        if (e.vector) {
            unpack(R, e);
            e.queued = false;
            e.image.reset();
        }
    R.scale = want;
    R.dirty = true;
}

}  // namespace

void prefetchFirstArt(int screenHeight) {
    Registry& R = reg();
    if (R.firstDone || R.job || !R.pages.empty()) return;
    R.scale = artScaleFor(screenHeight);
    startBackground(R, true);
    R.dirty = true;  // the rest is still to be built
}

float artScaleFor(int screenHeight) {
    const int sixths = std::clamp((std::max(screenHeight, 1) + 179) / 180, 2, 6);
    return float(sixths) / 6.0f;
}

float artScale() { return reg().scale; }

void drawFirst(const std::vector<std::string>& names) {
    Registry& R = reg();
    for (const std::string& n : names)
        if (Entry* e = entryNamed(R, n)) e->first = true;
}

bool artReady() {
    Registry& R = reg();
    if (!R.firstDone || R.job || R.startRest) return false;
    return std::all_of(R.entries.begin(), R.entries.end(), [](const Entry& e) { return e.packed || e.deferred; });
}

void setArtCacheFolder(std::filesystem::path folder) { reg().cacheFolder = std::move(folder); }

const std::filesystem::path& artCacheFolder() { return reg().cacheFolder; }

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
    e.sprite->width = e.sprite->texWidth = widthPx;
    e.sprite->height = e.sprite->texHeight = heightPx;
    e.sprite->pixelsPerUnit = pixelsPerUnit;
    e.sprite->pivot = pivot;
    e.recipe = std::move(draw);
    e.vector = false;
}

void registerVectorSprite(std::string name, int widthPx, int heightPx, float pixelsPerUnit, Vec2 pivot,
                          SpriteRecipe draw) {
    const std::string key = name;
    registerSprite(std::move(name), widthPx, heightPx, pixelsPerUnit, pivot, std::move(draw));
    reg().entries[reg().byName[key]].vector = true;
}

const Sprite* registerRuntimeSprite(std::string name, Image image, float pixelsPerUnit, Vec2 pivot) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height)) {
        log("Sprite '" + name + "': empty or malformed image; using a blank 1x1");
        image = Image(1, 1);
    }
    if (!(pixelsPerUnit > 0)) pixelsPerUnit = 100;
    Entry& e = entryFor(std::move(name));
    e.sprite->width = e.sprite->texWidth = image.width;
    e.sprite->height = e.sprite->texHeight = image.height;
    e.sprite->pixelsPerUnit = pixelsPerUnit;
    e.sprite->pivot = pivot;
    e.recipe = nullptr;
    e.vector = false;
    e.image = std::make_unique<Image>(std::move(image));
    bleedEdges(*e.image);
    return e.sprite.get();
}

void setSpriteSize(const Sprite* sprite, int widthPx, int heightPx) {
    if (!sprite) return;
    Registry& R = reg();
    Entry* e = entryOf(R, sprite);
    if (!e) return;
    e->sprite->width = std::max(1, widthPx);
    e->sprite->height = std::max(1, heightPx);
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
    Entry* found = entryOf(R, sprite);
    if (!found) return nullptr;
    Entry& e = *found;
    if (!e.image && e.packed) {
        // Cut from its page: what the atlas shows, without drawing (or logging) it again.
        const Sprite& sp = *e.sprite;
        const Image& page = atlasPagePixels(sp.page);
        e.image = std::make_unique<Image>(sp.texWidth, sp.texHeight);
        for (int y = 0; y < sp.texHeight; ++y)
            std::copy_n(page.pixels.begin() + std::ptrdiff_t(sp.atlasY + y) * page.width + sp.atlasX, sp.texWidth,
                        e.image->pixels.begin() + std::ptrdiff_t(y) * sp.texWidth);
    }
    if (!e.image) {
        if (R.scale == 0) R.scale = wantedScale();
        const int w = texSize(e, e.sprite->width, R.scale), h = texSize(e, e.sprite->height, R.scale);
        e.image = std::make_unique<Image>();
        const std::string error = drawImage(e.recipe, w, h, *e.image);
        if (!error.empty()) log("Sprite '" + e.sprite->name + "': " + error);
    }
    return e.image.get();
}

std::vector<const Sprite*> allSprites() {
    std::vector<const Sprite*> out;
    for (auto& e : reg().entries) out.push_back(e.sprite.get());
    return out;
}

int buildAtlas() {
    Registry& R = reg();
    finishJob(R, true);
    followScale(R);
    R.startRest = false;
    R.firstDone = true;
    std::vector<std::size_t> todo = pendingEntries(R, false);
    if (!todo.empty() || R.pages.empty()) buildNow(R, std::move(todo));
    R.dirty = false;
    return int(R.pages.size());
}

const std::vector<AtlasPage>& atlasPages() { return reg().pages; }

Vec2 atlasWhiteTexel() {
    const auto& pages = reg().pages;
    const float w = pages.empty() ? float(kAtlasPageSize) : float(std::max(1, pages[0].pixels.width));
    const float h = pages.empty() ? float(kAtlasPageSize) : float(std::max(1, pages[0].pixels.height));
    return {float(kWhiteBlock) * 0.5f / w, float(kWhiteBlock) * 0.5f / h};
}

void ensureAtlas() {
    Registry& R = reg();
    finishJob(R, false);
    followScale(R);
    if (!R.firstDone) {
        R.firstDone = true;
        finishJob(R, true);  // the first art, when it was started before the window opened
        followScale(R);      // the window wants another scale than was guessed
        std::vector<std::size_t> first = pendingEntries(R, true);
        if (!first.empty()) buildNow(R, std::move(first));
        if (std::any_of(R.entries.begin(), R.entries.end(), [](const Entry& e) { return e.first; })) {
            R.startRest = true;  // from the next frame on
            return;
        }
    }
    if (R.startRest) {
        R.startRest = false;
        // The art drawn while the loading screen shows: a window reads it from the disk cache
        // as it uploads it (later builds, during play, are read on their thread instead).
        if (!R.job) startBackground(R, false, true);
    }
    if (R.wantBackground) {
        // Wanted sprites come with a background build (one at a time); a frame that shows one
        // before it is done draws it (ensureSprite).
        if (R.job) return;
        R.wantBackground = false;
        startBackground(R);
    }
    if (!R.dirty && !R.pages.empty()) return;
    std::vector<std::size_t> todo = pendingEntries(R, false);
    if (!todo.empty() || R.pages.empty()) buildNow(R, std::move(todo));
    R.dirty = false;
}

void ensureSprite(const Sprite* s) {
    if (!s || s->page >= 0) return;
    Registry& R = reg();
    Entry* e = entryNamed(R, s->name);
    if (e && e->deferred) {
        e->deferred = false;  // shown: it is wanted now
        R.dirty = true;
    }
    ensureAtlas();
    if (s->page < 0 && R.job) {
        finishJob(R, true);
        ensureAtlas();
    }
    if (s->page < 0) {
        // Still waiting for a background build of its own: drawn now, with whatever else waits.
        std::vector<std::size_t> todo = pendingEntries(R, false);
        if (!todo.empty()) buildNow(R, std::move(todo));
    }
}

namespace {

/// Calls `f(entry, name)` for each of `names` that is registered; the others are skipped.
template <class F>
void forEachNamed(Registry& R, const std::vector<std::string>& names, F&& f) {
    for (const std::string& n : names)
        if (Entry* e = entryNamed(R, n)) f(*e, n);
}

}  // namespace

void deferSprites(const std::vector<std::string>& names) {
    forEachNamed(reg(), names, [](Entry& e, const std::string& n) {
        if (e.packed || e.queued)
            releaseSprites({n});
        else
            e.deferred = true;
    });
}

void wantSprites(const std::vector<std::string>& names) {
    Registry& R = reg();
    forEachNamed(R, names, [&R](Entry& e, const std::string& n) {
        std::erase(R.releaseAfterJob, n);
        if (!e.deferred) return;
        e.deferred = false;
        R.wantBackground = true;
    });
}

void releaseSprites(const std::vector<std::string>& names) {
    Registry& R = reg();
    forEachNamed(R, names, [&R](Entry& e, const std::string& n) {
        if (e.queued) {
            // The background build holds it: let it go once that build is in.
            if (std::find(R.releaseAfterJob.begin(), R.releaseAfterJob.end(), n) == R.releaseAfterJob.end())
                R.releaseAfterJob.push_back(n);
            return;
        }
        unpack(R, e);
        e.image.reset();
        e.deferred = true;
    });
}

const Image& atlasPagePixels(int index) {
    Registry& R = reg();
    AtlasPage& p = R.pages[std::size_t(index)];
    if (!R.pageReleased[std::size_t(index)]) return p.pixels;
    if (R.pageFile[std::size_t(index)].key != 0) {
        p.pixels.pixels.resize(std::size_t(p.pixels.width) * std::size_t(p.pixels.height));
        const bool read = streamAtlasPage(index, [&](int y, int rows, const std::uint32_t* px) {
            std::copy_n(px, std::size_t(rows) * std::size_t(p.pixels.width), p.pixels.pixels.begin() + std::ptrdiff_t(y) * p.pixels.width);
        });
        R.pageFile[std::size_t(index)] = {};  // held in memory from now on
        if (read) {
            R.pageReleased[std::size_t(index)] = false;
            return p.pixels;
        }
    }
    // Drawn again in place: the same recipes at the same scale give the same pixels.
    p.pixels.pixels.assign(std::size_t(p.pixels.width) * std::size_t(p.pixels.height), 0u);
    if (index == 0) fillWhite(p.pixels);
    Image img;
    for (Entry& e : R.entries) {
        if (!e.packed || e.sprite->page != index) continue;
        const std::string error = drawImage(e.recipe, e.sprite->texWidth, e.sprite->texHeight, img);
        if (!error.empty()) log("Sprite '" + e.sprite->name + "': " + error);
        blitExtruded(p.pixels, img, e.sprite->atlasX, e.sprite->atlasY, kAtlasPadding);
    }
    Painter::releaseMemory();
    R.pageReleased[std::size_t(index)] = false;
    return p.pixels;
}

void atlasPageUploaded(int index) {
    Registry& R = reg();
    if (!R.releaseAfterUpload || index < 0 || std::size_t(index) >= R.pages.size()) return;
    if (R.pageHasRuntime[std::size_t(index)] || R.pageReleased[std::size_t(index)]) return;
    std::vector<std::uint32_t>().swap(R.pages[std::size_t(index)].pixels.pixels);
    R.pageReleased[std::size_t(index)] = true;
}

bool streamAtlasPage(int index, const std::function<void(int, int, const std::uint32_t*)>& band) {
    Registry& R = reg();
    if (index < 0 || std::size_t(index) >= R.pages.size() || !R.pageReleased[std::size_t(index)]) return false;
    Registry::InFile& f = R.pageFile[std::size_t(index)];
    if (f.key == 0) return false;
    if (atlascache::readPage(f.folder, f.key, f.sizes, f.index, band)) return true;
    f = {};  // gone or damaged since it was checked: drawn again instead
    return false;
}

void releaseAtlasAfterUpload(bool on) { reg().releaseAfterUpload = on; }

bool atlasPageReleased(int index) {
    Registry& R = reg();
    return index >= 0 && std::size_t(index) < R.pages.size() && R.pageReleased[std::size_t(index)];
}

bool atlasBuilding() { return bool(reg().job); }

}  // namespace eng
