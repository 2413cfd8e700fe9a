// The disk cache of made sound clips: file layout, checksums, loading and writing.

#include "engine/ClipCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine/AtlasCache.h"
#include "engine/Log.h"
#include "engine/RenderInternal.h"

namespace eng::clipcache {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'T', 'P', 'L', 'S', 'N', 'D', '0', '1'};
// Magic, key, channels, count and checksum: 36 bytes with no padding between them. The count sits
// at byte 20, so load() copies the fields out with memcpy instead of casting the buffer.
constexpr std::size_t kHeader = 8 + 8 + 4 + 8 + 8;
constexpr std::size_t kBlock = 1 << 15;  // samples hashed (and written) at a time; even

/// The checksum of the samples, going on block by block.
struct Checksum {
    std::uint64_t h;
    std::vector<std::uint32_t> w;  // the block as words, kept from block to block
    explicit Checksum(std::uint64_t key) : h(key ^ 0x5eed5a3b1e5ull) {}
    // Blocks must be cut alike when writing and reading, because the hash goes on from block to
    // block. Only the last block can hold an odd number of samples, since kBlock is even.
    void add(const std::int16_t* s, std::size_t n) {
        const std::size_t words = n / 2;
        if (words) {
            w.resize(words);
            std::memcpy(w.data(), s, words * 4);
            h = atlascache::hashWords(w.data(), words, h);
        }
        // The word count drops an odd last sample, so it is hashed on its own: of 5 samples, 4 go
        // in as 2 words and the fifth as text.
        if (n % 2) h = atlascache::hashText(h, std::to_string(int(s[n - 1])));
    }
};

}  // namespace

const fs::path& folder() { return artCacheFolder(); }

std::uint64_t keyFor(const std::string& recipe) {
    const std::uint64_t build = atlascache::buildId();
    if (build == 0) return 0;
    const std::uint64_t k = atlascache::hashText(build, "clip1 " + recipe);
    // 0 stands for no caching, so a hash that happens to be 0 becomes 1.
    return k ? k : 1;
}

fs::path fileFor(const fs::path& folder, std::uint64_t key) {
    char name[40];
    std::snprintf(name, sizeof name, "clip-%016llx.bin", static_cast<unsigned long long>(key));
    return folder / name;
}

bool load(const fs::path& folder, std::uint64_t key, AudioClip& clip) {
#if defined(__unix__)
    if (folder.empty() || key == 0 || clip.ready()) return false;
    auto file = std::make_shared<AudioClip::SampleFile>();
    file->fd = ::open(fileFor(folder, key).c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) return false;
    unsigned char head[kHeader];
    if (::pread(file->fd, head, kHeader, 0) != ssize_t(kHeader) || std::memcmp(head, kMagic, 8) != 0) return false;
    std::uint64_t fileKey = 0, count = 0, sum = 0;
    std::uint32_t channels = 0;
    std::memcpy(&fileKey, head + 8, 8);
    std::memcpy(&channels, head + 16, 4);
    std::memcpy(&count, head + 20, 8);
    std::memcpy(&sum, head + 28, 8);
    struct stat st {};
    // The header must fit the clip and the file before any sample is read: 1000 samples need a
    // file of exactly 36 + 2000 = 2036 bytes, and must make whole frames.
    if (fileKey != key || channels != std::uint32_t(clip.channels()) || count == 0 || count % channels != 0 ||
        ::fstat(file->fd, &st) != 0 || std::uint64_t(st.st_size) != kHeader + 2 * count)
        return false;
    file->offset = std::int64_t(kHeader);
    file->count = std::size_t(count);
    // Checked whole before it is used: a damaged file is made again, never played.
    Checksum check(key);
    std::vector<std::int16_t> block(std::min<std::size_t>(kBlock, file->count));
    // The step is a full block even when the last read is shorter; that only carries `at` past the
    // end, which ends the loop.
    for (std::size_t at = 0; at < file->count; at += block.size()) {
        const std::size_t n = std::min(block.size(), file->count - at);
        if (!file->read(at, n, block.data())) return false;
        check.add(block.data(), n);
    }
    if (check.h != sum) {
        log("Clip cache: " + fileFor(folder, key).filename().string() + " is damaged; making the clip again");
        return false;
    }
    clip.setSamplesFromFile(std::move(file));
    return clip.sampleFile() != nullptr;
#else
    (void)folder, (void)key, (void)clip;
    return false;
#endif
}

bool store(const fs::path& folder, std::uint64_t key, int channels, const std::vector<std::int16_t>& samples,
           int keep) {
    if (folder.empty() || key == 0 || samples.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path target = fileFor(folder, key);
    // The process id keeps two running copies of the program from writing into the same temporary
    // file.
    const fs::path temp = target.string() + ".tmp" + std::to_string(::getpid());
    bool ok = false;
    if (std::FILE* f = std::fopen(temp.c_str(), "wb")) {
        // The checksum stands in the header, ahead of the samples, so a first pass over them works
        // it out before anything is written.
        Checksum check(key);
        for (std::size_t at = 0; at < samples.size(); at += kBlock)
            check.add(samples.data() + at, std::min(kBlock, samples.size() - at));
        const std::uint32_t ch = std::uint32_t(channels);
        const std::uint64_t count = samples.size();
        ok = std::fwrite(kMagic, 1, 8, f) == 8 && std::fwrite(&key, 8, 1, f) == 1 && std::fwrite(&ch, 4, 1, f) == 1 &&
             std::fwrite(&count, 8, 1, f) == 1 && std::fwrite(&check.h, 8, 1, f) == 1 &&
             std::fwrite(samples.data(), 2, samples.size(), f) == samples.size();
        // Closing can fail too, when the last buffered bytes cannot be written. It stands first in
        // the expression so that the file is closed even after a failed write.
        ok = std::fclose(f) == 0 && ok;
    }
    return atlascache::publishFile(temp, target, ok, "clip-", keep, "Clip cache");
}

}  // namespace eng::clipcache
