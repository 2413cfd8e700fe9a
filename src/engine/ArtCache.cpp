/*
 * Keeps drawn sprites on disk between runs so that they can be loaded rather than drawn again.
 * Opening reads the whole file into memory and indexes its records, provided the magic and the
 * caller's key match; loading then checks one record's checksum and copies its pixels out. Writing
 * packs a full set of sprites on a background thread and swaps the finished file into place,
 * without touching the records in memory. One writer thread is shared by the whole process, and it
 * must be joined before another write starts or the program ends.
 */
#include "engine/ArtCache.h"

#include <link.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/Threads.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// Exactly eight bytes with no terminator, compared as raw memory by open. Change them together
// with the record layout, or older files with the same key would be read wrongly.
constexpr char kMagic[8] = {'T', 'P', 'L', 'A', 'R', 'T', '0', '1'};

std::mutex& writerMutex() {
    static std::mutex m;
    return m;
}
// Never destroyed (a joinable thread may not be); a quit waits for the write at exit.
std::thread& writerThread() {
    static std::thread& t = *new std::thread;
    return t;
}

// Appends the value's raw bytes in the machine's own order. Call sites cast to fixed-width types
// so that the sizes match what open reads back.
template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Copies with memcpy because names of varying length leave later fields unaligned. On a short
// buffer it returns false and leaves both at and v unchanged.
template <class T>
bool get(const std::vector<char>& in, std::size_t& at, T& v) {
    if (at + sizeof v > in.size()) return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
}

}  // namespace

// For 20 bytes this mixes two 8-byte words and then four single bytes. Passing an earlier result
// as h continues a hash, but it equals hashing the joined data only if the earlier piece was a
// multiple of 8 bytes long.
std::uint64_t ArtCache::hash(const void* data, std::size_t n, std::uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    // FNV-1a over 8 bytes at a time, then the tail: fast enough to check a sprite as it is used.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Variables that are unset, empty or relative are passed over. The empty path returned at the end
// turns caching off, since open and write both stop on it.
fs::path ArtCache::defaultFile() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "topple" / "art.bin";
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / ".cache" / "topple" / "art.bin";
    return {};
}

std::uint64_t ArtCache::buildIdentity() {
    static const std::uint64_t id = [] {
        std::uint64_t h = 0;
        // The main program's GNU build id note.
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* out) {
                if (info->dlpi_name && info->dlpi_name[0]) return 0;  // the main program only
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const auto& ph = info->dlpi_phdr[i];
                    if (ph.p_type != PT_NOTE) continue;
                    // p_vaddr is relative to where the program was loaded, so the load address has
                    // to be added.
                    const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
                    const char* end = p + ph.p_memsz;
                    while (p + sizeof(ElfW(Nhdr)) <= end) {
                        const auto* n = reinterpret_cast<const ElfW(Nhdr)*>(p);
                        const char* name = p + sizeof(ElfW(Nhdr));
                        // Name and descriptor are each padded to 4 bytes, so a 5-byte name takes
                        // up 8. The length of 4 tested below counts GNU and its terminator.
                        const char* desc = name + ((n->n_namesz + 3) & ~3u);
                        if (n->n_type == NT_GNU_BUILD_ID && n->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                            *static_cast<std::uint64_t*>(out) = ArtCache::hash(desc, n->n_descsz);
                            return 1;
                        }
                        p = desc + ((n->n_descsz + 3) & ~3u);
                    }
                }
                return 0;
            },
            &h);
        if (h == 0) {  // no build id: the executable's size and time stand in
            struct stat st {};
            if (::stat("/proc/self/exe", &st) == 0) {
                std::int64_t v[2] = {std::int64_t(st.st_size), std::int64_t(st.st_mtime)};
                h = hash(v, sizeof v);
            }
        }
        // Zero is kept out because write treats a zero key as a closed cache.
        return h ? h : 1;
    }();
    return id;
}

// Clears the old contents first, so any failure leaves an empty cache in which every load misses.
// file_ and key_ stay set even then, which lets a later write create or replace the file.
void ArtCache::open(const fs::path& file, std::uint64_t key) {
    file_ = file;
    key_ = key;
    bytes_.clear();
    records_.clear();
    stale_ = false;
    if (file.empty()) return;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size <= 0) return;
    bytes_.resize(std::size_t(size));
    in.seekg(0);
    if (!in.read(bytes_.data(), size)) {
        bytes_.clear();
        return;
    }
    std::size_t at = 0;
    char magic[8];
    std::uint64_t fileKey = 0;
    std::uint32_t count = 0;
    if (bytes_.size() < 8 || std::memcmp(bytes_.data(), kMagic, 8) != 0) return bytes_.clear();
    at = sizeof magic;
    if (!get(bytes_, at, fileKey) || fileKey != key || !get(bytes_, at, count)) return bytes_.clear();
    // A record is the name length, name, width, height, checksum and pixels. A 16x16 sprite named
    // cup takes 4 + 3 + 4 + 4 + 8 + 1024 = 1047 bytes. Reading stops at the first record that does
    // not fit and keeps those before it. Checksums are left to load, so opening does not hash
    // every sprite.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t len = 0;
        std::int32_t w = 0, h = 0;
        std::uint64_t sum = 0;
        if (!get(bytes_, at, len) || at + len > bytes_.size()) break;
        std::string name(bytes_.data() + at, len);
        at += len;
        if (!get(bytes_, at, w) || !get(bytes_, at, h) || !get(bytes_, at, sum) || w <= 0 || h <= 0) break;
        const std::size_t n = std::size_t(w) * std::size_t(h) * 4;
        if (at + n > bytes_.size()) break;  // cut short: the rest is drawn
        records_[name] = {at, w, h, sum};
        at += n;
    }
}

// Gives false, with out untouched, when the name is absent, the size differs from the one asked
// for, or the pixels fail their checksum. The caller then has to get the image another way.
bool ArtCache::load(const std::string& name, int w, int h, Image& out) const {
    auto it = records_.find(name);
    if (it == records_.end() || it->second.w != w || it->second.h != h) return false;
    const Record& r = it->second;
    const std::size_t n = std::size_t(w) * std::size_t(h) * 4;
    if (hash(bytes_.data() + r.offset, n) != r.checksum) return false;
    out = Image(w, h);
    std::memcpy(out.pixels.data(), bytes_.data() + r.offset, n);
    return true;
}

void ArtCache::write(std::vector<Sprite> sprites) {
    if (file_.empty() || key_ == 0) return;
    // Assigning to a std::thread that is still joinable ends the program, so the previous write is
    // joined first.
    waitForWrites();
    // Registered once per process. The call above has already built the mutex, so this handler
    // runs before the mutex is torn down at exit.
    static const bool waitsAtExit = [] { return std::atexit([] { waitForWrites(); }) == 0; }();
    (void)waitsAtExit;
    std::lock_guard lock(writerMutex());
    // The thread gets its own copies of the path and key and takes over the sprites, so open or
    // close may change the members while it runs.
    writerThread() = std::thread([file = file_, key = key_, sprites = std::move(sprites)] {
        lowerThreadPriority();
        std::string out;
        out.append(kMagic, sizeof kMagic);
        put(out, key);
        put(out, std::uint32_t(sprites.size()));
        for (const Sprite& s : sprites) {
            put(out, std::uint32_t(s.name.size()));
            out += s.name;
            put(out, std::int32_t(s.image.width));
            put(out, std::int32_t(s.image.height));
            // Must equal width * height * 4, because open works out where the next record starts
            // from the dimensions alone.
            const std::size_t n = s.image.pixels.size() * 4;
            put(out, hash(s.image.pixels.data(), n));
            out.append(reinterpret_cast<const char*>(s.image.pixels.data()), n);
        }
        // The error_code forms are used because an exception leaving the thread function would end
        // the program.
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        // The temporary file sits beside the target so that the rename stays on one file system,
        // and the process id keeps two running copies from sharing it.
        fs::path tmp = file;
        tmp += ".tmp" + std::to_string(::getpid());
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            if (!f || !f.write(out.data(), std::streamsize(out.size()))) {
                f.close();
                fs::remove(tmp, ec);
                return;
            }
        }
        // A reader sees the old file or the new one, never a part (and a part would fail its
        // checksums anyway).
        fs::rename(tmp, file, ec);
        if (ec) fs::remove(tmp, ec);
    });
}

// Returns at once if no write was started or the last one was already joined. The lock is held
// during the join; the writer's own code does not take it.
void ArtCache::waitForWrites() {
    std::lock_guard lock(writerMutex());
    if (writerThread().joinable()) writerThread().join();
}

// Swapping with an empty vector releases the memory, which clear() would keep. The zero key makes
// write do nothing until open sets another; a write already running is not affected.
void ArtCache::close() {
    std::vector<char>().swap(bytes_);
    records_.clear();
    key_ = 0;
}

}  // namespace eng
