// The disk cache of drawn atlas pages: file layout, checksums, loading and writing.
//
// File: "TPLATLS1", u64 key, u32 page count, then per page u32 width, u32 height, u64 checksum,
// then the pages' RGBA pixels in order (little-endian words as they lie in memory).

#include "engine/AtlasCache.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace eng::atlascache {

namespace fs = std::filesystem;

namespace {

// store writes these eight bytes first and openPages compares them first, so load, verify and
// readPage all refuse a file with another start before any other field is read. The array has no
// terminating zero, which is why both sides name the length 8.
constexpr char kMagic[8] = {'T', 'P', 'L', 'A', 'T', 'L', 'S', '1'};

// Every step, a shift folded in by xor or a multiply by an odd constant, can be undone, so two
// different inputs never give the same result. Zero stays zero.
std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// Called by dl_iterate_phdr for each loaded object until it returns nonzero. Both returns give 1,
// so only the first object is looked at; without a build id note `out` keeps the caller's 0.
int noteCallback(dl_phdr_info* info, std::size_t, void* out) {
    // The first object is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        // Program headers hold link-time addresses; adding the load base gives the place in
        // memory.
        const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
        const unsigned char* end = p + ph.p_memsz;
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* n = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const unsigned char* name = p + sizeof(ElfW(Nhdr));
            // Name and descriptor are each padded to 4 bytes: a name of 4 bytes takes 4, one of 5
            // would take 8. The same rounding finds the next note below.
            const unsigned char* desc = name + ((n->n_namesz + 3u) & ~3u);
            if (desc + n->n_descsz > end) break;
            if (n->n_type == NT_GNU_BUILD_ID && n->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                std::uint64_t h = 0x9e3779b97f4a7c15ull;
                for (std::uint32_t k = 0; k < n->n_descsz; ++k) h = mix(h ^ desc[k]);
                *static_cast<std::uint64_t*>(out) = h;
                return 1;
            }
            p = desc + ((n->n_descsz + 3u) & ~3u);
        }
    }
    return 1;
}

// Owns the handle, so each early return below closes it. A null handle is allowed, and callers
// test `f` after opening.
struct File {
    std::FILE* f = nullptr;
    explicit File(std::FILE* file) : f(file) {}
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

std::uint64_t buildId() {
    // The program headers are walked on the first call only; later calls return the kept value.
    static const std::uint64_t id = [] {
        std::uint64_t h = 0;
        dl_iterate_phdr(noteCallback, &h);
        return h;
    }();
    return id;
}

namespace {

/// hashWords over words given in parts: every part but the last a whole number of 8 words.
class Hasher {
public:
    // `n` is the total number of words over all feeds, not the size of the first part. It goes
    // into the start state and again into finish, so a wrong total changes the hash.
    Hasher(std::uint64_t seed, std::size_t n)
        : a_(seed ^ 0x243f6a8885a308d3ull), b_(seed ^ 0x13198a2e03707344ull), c_(~seed), d_(seed + n), n_(n) {}
    void feed(const std::uint32_t* words, std::size_t n) {
        // Four independent lanes of 64-bit words keep the multiplier busy; then folded.
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w[4];
            std::memcpy(w, words + i, sizeof w);
            a_ = (a_ ^ w[0]) * 0x9e3779b97f4a7c15ull;
            b_ = (b_ ^ w[1]) * 0xc2b2ae3d27d4eb4full;
            c_ = (c_ ^ w[2]) * 0x165667b19e3779f9ull;
            d_ = (d_ ^ w[3]) * 0x27d4eb2f165667c5ull;
            a_ ^= a_ >> 29, b_ ^= b_ >> 31, c_ ^= c_ >> 27, d_ ^= d_ >> 30;
        }
        // Replaces the tail rather than adding to it, which is why only the last part may leave a
        // remainder. With 30 words, 24 go through the lanes and 6 wait here for finish.
        tail_.assign(words + i, words + n);
    }
    std::uint64_t finish() const {
        // The different offsets keep lanes that hold equal values from cancelling out in the xor.
        std::uint64_t h = mix(a_) ^ mix(b_ + 1) ^ mix(c_ + 2) ^ mix(d_ + 3);
        for (std::uint32_t w : tail_) h = mix(h ^ w);
        return mix(h ^ n_);
    }

private:
    std::uint64_t a_, b_, c_, d_;
    std::size_t n_;
    std::vector<std::uint32_t> tail_;
};

// A multiple of 8 rows makes every full band a multiple of 8 words whatever the page width, as
// Hasher::feed needs: at width 5 a band is 160 words, or 20 steps. Only the last band may be
// shorter.
constexpr int kBandRows = 32;  // rows read at a time when a page is streamed (a multiple of 8)

/// Opens the file of `key` and checks its header against `sizes`: the page checksums, the file
/// left at the first page's pixels.
bool openPages(const fs::path& folder, std::uint64_t key, const std::vector<std::pair<int, int>>& sizes,
               std::FILE*& out, std::vector<std::uint64_t>& sums);

}  // namespace

std::uint64_t hashWords(const std::uint32_t* words, std::size_t n, std::uint64_t seed) {
    Hasher h(seed, n);
    h.feed(words, n);
    return h.finish();
}

// The size goes in after the bytes, so chained calls tell "ab", "c" from "a", "bc". The unsigned
// char keeps bytes above 127 from being sign-extended.
std::uint64_t hashText(std::uint64_t h, const std::string& text) {
    for (unsigned char ch : text) h = (h ^ ch) * 0x100000001b3ull;
    return mix(h ^ text.size());
}

// The key is padded to 16 hex digits: 0x2a gives atlas-000000000000002a.bin. The start and ending
// must agree with the prefix store passes to publishFile and the ".bin" it looks for, or old files
// would never be removed.
fs::path fileFor(const fs::path& folder, std::uint64_t key) {
    char name[40];
    std::snprintf(name, sizeof name, "atlas-%016llx.bin", static_cast<unsigned long long>(key));
    return folder / name;
}

namespace {

bool openPages(const fs::path& folder, std::uint64_t key, const std::vector<std::pair<int, int>>& sizes,
               std::FILE*& out, std::vector<std::uint64_t>& sums) {
    out = nullptr;
    // Key 0 means no cache; store refuses it as well.
    if (folder.empty() || key == 0) return false;
    File file(std::fopen(fileFor(folder, key).c_str(), "rb"));
    if (!file.f) return false;
    char magic[8];
    std::uint64_t fileKey = 0;
    std::uint32_t count = 0;
    if (std::fread(magic, 1, 8, file.f) != 8 || std::memcmp(magic, kMagic, 8) != 0) return false;
    if (std::fread(&fileKey, 8, 1, file.f) != 1 || fileKey != key) return false;
    if (std::fread(&count, 4, 1, file.f) != 1 || count != sizes.size()) return false;
    // Sized only after the count has matched the caller's pages, so a damaged count cannot ask for
    // a huge allocation.
    sums.assign(count, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t w = 0, h = 0;
        if (std::fread(&w, 4, 1, file.f) != 1 || std::fread(&h, 4, 1, file.f) != 1 ||
            std::fread(&sums[i], 8, 1, file.f) != 1)
            return false;
        if (int(w) != sizes[i].first || int(h) != sizes[i].second) return false;
    }
    // Hands the open file to the caller, who must close it; on every failure `out` stays null and
    // File closes the handle. For two pages the position is now 20 + 2 * 16 = 52 bytes.
    out = std::exchange(file.f, nullptr);
    return true;
}

}  // namespace

bool load(const fs::path& folder, std::uint64_t key, const std::vector<Image*>& pages) {
    std::vector<std::pair<int, int>> sizes;
    sizes.reserve(pages.size());
    for (const Image* page : pages) sizes.emplace_back(page->width, page->height);
    std::FILE* opened = nullptr;
    std::vector<std::uint64_t> sums;
    if (!openPages(folder, key, sizes, opened, sums)) return false;
    File file(opened);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Image& img = *pages[i];
        const std::size_t n = std::size_t(img.width) * std::size_t(img.height);
        img.pixels.resize(n);
        if (std::fread(img.pixels.data(), 4, n, file.f) != n) return false;
        // The key seeds the checksum, as in store, so the same pixels under another key have
        // another sum.
        if (hashWords(img.pixels.data(), n, key) != sums[i]) {
            log("Atlas cache: " + fileFor(folder, key).filename().string() + " is damaged; drawing the art again");
            return false;
        }
    }
    return std::fgetc(file.f) == EOF;  // nothing may follow
}

namespace {

/// Reads the next page (`w` by `h`) from `f` in bands to `band`, if any; whether its checksum holds.
bool streamPage(std::FILE* f, std::uint64_t key, int w, int h, std::uint64_t sum,
                const std::function<void(int, int, const std::uint32_t*)>* band) {
    // The same seed and total as hashWords gets in store, so hashing in bands gives the sum stored
    // for the whole page.
    Hasher hash(key, std::size_t(w) * std::size_t(h));
    std::vector<std::uint32_t> buf(std::size_t(w) * kBandRows);
    for (int y = 0; y < h; y += kBandRows) {
        // A page of 70 rows comes as bands of 32, 32 and 6.
        const int rows = std::min(kBandRows, h - y);
        const std::size_t n = std::size_t(w) * std::size_t(rows);
        if (std::fread(buf.data(), 4, n, f) != n) return false;
        hash.feed(buf.data(), n);
        // The band goes out before the checksum is known, since that needs the whole page.
        if (band) (*band)(y, rows, buf.data());
    }
    return hash.finish() == sum;
}

}  // namespace

// Keeps one band in memory instead of whole pages, and passes no band function, so the pixels are
// only hashed.
bool verify(const fs::path& folder, std::uint64_t key, const std::vector<std::pair<int, int>>& sizes) {
    std::vector<std::uint64_t> sums;
    std::FILE* raw = nullptr;
    if (!openPages(folder, key, sizes, raw, sums)) return false;
    File file(raw);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (!streamPage(file.f, key, sizes[i].first, sizes[i].second, sums[i], nullptr)) {
            log("Atlas cache: " + fileFor(folder, key).filename().string() + " is damaged; drawing the art again");
            return false;
        }
    return std::fgetc(file.f) == EOF;
}

// Checks the header and the checksum of the one page asked for; the other pages' pixels and the
// end of the file are not looked at.
bool readPage(const fs::path& folder, std::uint64_t key, const std::vector<std::pair<int, int>>& sizes,
              std::size_t index, const std::function<void(int, int, const std::uint32_t*)>& band) {
    std::vector<std::uint64_t> sums;
    std::FILE* raw = nullptr;
    if (index >= sizes.size() || !openPages(folder, key, sizes, raw, sums)) return false;
    File file(raw);
    long long skip = 0;
    // Pixels lie page after page at 4 bytes each, and openPages has matched these sizes with the
    // file: a 2 by 3 page ahead of this one skips 24 bytes.
    for (std::size_t i = 0; i < index; ++i) skip += 4LL * sizes[i].first * sizes[i].second;
    if (std::fseek(file.f, long(skip), SEEK_CUR) != 0) return false;
    return streamPage(file.f, key, sizes[index].first, sizes[index].second, sums[index], &band);
}

// Each image must hold exactly width * height pixels, because load works out from the sizes how
// much to read.
bool store(const fs::path& folder, std::uint64_t key, const std::vector<const Image*>& pages, int keep) {
    if (folder.empty() || key == 0) return false;
    std::error_code ec;
    // The error is not checked here: without a folder the fopen below fails, and publishFile logs
    // it.
    fs::create_directories(folder, ec);
    const fs::path target = fileFor(folder, key);
    // The process id keeps two programs storing the same key from writing into one temporary file.
    // It lies beside the target, so the rename stays within one folder.
    const fs::path temp = target.string() + ".tmp" + std::to_string(::getpid());
    bool ok = false;
    {
        File file(std::fopen(temp.c_str(), "wb"));
        if (file.f) {
            const std::uint32_t count = std::uint32_t(pages.size());
            ok = std::fwrite(kMagic, 1, 8, file.f) == 8 && std::fwrite(&key, 8, 1, file.f) == 1 &&
                 std::fwrite(&count, 4, 1, file.f) == 1;
            for (const Image* img : pages) {
                const std::uint32_t w = std::uint32_t(img->width), h = std::uint32_t(img->height);
                const std::uint64_t sum = hashWords(img->pixels.data(), img->pixels.size(), key);
                ok = ok && std::fwrite(&w, 4, 1, file.f) == 1 && std::fwrite(&h, 4, 1, file.f) == 1 &&
                     std::fwrite(&sum, 8, 1, file.f) == 1;
            }
            for (const Image* img : pages)
                ok = ok && std::fwrite(img->pixels.data(), 4, img->pixels.size(), file.f) == img->pixels.size();
            // Buffered writes may fail only now, so the flush counts towards success. It stands
            // left of `ok` so that it runs even after an earlier failure. The block then closes
            // the file before it is renamed.
            ok = std::fflush(file.f) == 0 && ok;
        }
    }
    return publishFile(temp, target, ok, "atlas-", keep, "Atlas cache");
}

bool publishFile(const fs::path& temp, const fs::path& target, bool written, const std::string& prefix, int keep,
                 const std::string& who) {
    std::error_code ec;
    if (written) {
        // On POSIX systems the rename replaces an existing target in one step, and a reader that
        // has the old file open goes on reading it.
        fs::rename(temp, target, ec);
        written = !ec;
    }
    if (!written) {
        fs::remove(temp, ec);
        log(who + ": cannot write " + target.string());
        return false;
    }
    // Keep the newest few (other screen scales, other builds).
    const fs::path folder = target.parent_path();
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // Temporary files end in ".tmp" and a process id, so another program's unfinished one is
        // passed over.
        if (name.rfind(prefix, 0) != 0 || e.path().extension() != ".bin") continue;
        std::error_code tec;
        // If the time cannot be read, last_write_time returns the earliest possible time, so the
        // file sorts as the oldest.
        files.emplace_back(e.last_write_time(tec), e.path());
    }
    if (int(files.size()) > keep) {
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // With keep 6 and 8 files, sorted newest first, those at 6 and 7 go. The target is spared
        // even if its time puts it among them, as when clocks or equal times disturb the order.
        for (std::size_t i = std::size_t(keep); i < files.size(); ++i)
            if (files[i].second != target) fs::remove(files[i].second, ec);
    }
    // The target is in place by now, so a failure to list or remove old files does not count.
    return true;
}

}  // namespace eng::atlascache
