// The disk cache of made clips: what it gives back is what was stored, and every kind of damaged
// or foreign file is refused, leaving the clip free to be made again.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/Audio.h"
#include "engine/ClipCache.h"
#include "engine/Log.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Multiplying by 7919 modulo 60001 gives 0 to 60000, so after the subtraction each sample lies in
// -30000 to 30000 and fits 16 bits: index 0 gives -30000, index 1 gives -22081. Neighbours differ
// widely, so a read at a wrong offset shows.
std::vector<std::int16_t> wave(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = std::int16_t(int(i * 7919 % 60001) - 30000);
    return s;
}

// The process id in the folder name keeps test processes running at once apart. The folder is
// cleared before each test as well as after, in case an earlier run left files under the same id.
struct ClipCacheTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("topple_clips_" + std::to_string(::getpid()));
    std::uint64_t key = clipcache::keyFor("test tone");
    ClipCacheTest() {
        setLogEcho(false);
        fs::remove_all(dir);
    }
    ~ClipCacheTest() override { fs::remove_all(dir); }
};

TEST_F(ClipCacheTest, AStoredClipIsReadBackFromItsFile) {
    // Zero means no key, and store refuses it, so nothing below could work.
    ASSERT_NE(key, 0u) << "the test binary has a build id";
    EXPECT_NE(clipcache::keyFor("another tone"), key);
    const auto samples = wave(2 * 40001);  // more than one block of the checksum
    ASSERT_TRUE(clipcache::store(dir, key, 2, samples));
    AudioClip clip("Music", 0.0f, 2);
    ASSERT_TRUE(clipcache::load(dir, key, clip));
    ASSERT_TRUE(clip.ready());
    ASSERT_NE(clip.sampleFile(), nullptr);
    EXPECT_TRUE(clip.samples().empty()) << "nothing is held in memory";
    EXPECT_EQ(clip.frames(), std::size_t(40001));
    EXPECT_NEAR(clip.length(), 40001.0f / audioSampleRate, 1e-6f);
    std::vector<std::int16_t> part(5);
    // Offsets and counts are in samples, not frames: 70000 is the left sample of frame 35000.
    ASSERT_TRUE(clip.sampleFile()->read(70000, 5, part.data()));
    EXPECT_EQ(part, std::vector<std::int16_t>(samples.begin() + 70000, samples.begin() + 70005));
    // There are 80002 samples, so three from 80000 would need one too many.
    EXPECT_FALSE(clip.sampleFile()->read(samples.size() - 2, 3, part.data())) << "past the end";
    // Loading moves the clip from file to memory: the samples fill and the file is let go.
    ASSERT_TRUE(clip.loadSamplesFromFile());
    EXPECT_EQ(clip.samples(), samples);
    EXPECT_EQ(clip.sampleFile(), nullptr);
}

TEST_F(ClipCacheTest, DamagedOrForeignFilesAreRefused) {
    const auto samples = wave(2 * 1000);
    const struct {
        const char* what;
        int channels;         // of the clip asking
        std::uint64_t key;    // asked for (0: the stored one)
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"missing", 2, 0, [](const fs::path& f) { fs::remove(f); }},
        {"another key", 2, 12345, nullptr},
        {"another channel count", 1, 0, nullptr},
        {"a changed sample", 2, 0,
         [](const fs::path& f) {
             // Opening for both reading and writing keeps the existing contents, so the file's
             // size stays the same and only its data differs.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.seekp(100);
             io.put('\x55');
         }},
        {"cut short", 2, 0, [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 2); }},
        {"a byte too many", 2, 0, [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary).put('x'); }},
        {"a bad header", 2, 0, [](const fs::path& f) { fs::resize_file(f, 10); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        ASSERT_TRUE(clipcache::store(dir, key, 2, samples));
        // Rows without a spoil function leave the file intact; there the request itself does not
        // match it.
        if (c.spoil) c.spoil(clipcache::fileFor(dir, key));
        AudioClip clip("Music", 0.0f, c.channels);
        EXPECT_FALSE(clipcache::load(dir, c.key ? c.key : key, clip));
        EXPECT_FALSE(clip.ready());
        // Four samples make whole frames for both the mono and the stereo rows.
        clip.setSamples(wave(4));  // still free to be made
        EXPECT_TRUE(clip.ready());
    }
    AudioClip clip("Music", 0.0f, 2);
    EXPECT_FALSE(clipcache::load({}, key, clip)) << "no folder";
    EXPECT_FALSE(clipcache::store({}, key, 2, samples));
    EXPECT_FALSE(clipcache::store(dir, 0, 2, samples)) << "no key: nothing is kept";
}

}  // namespace
