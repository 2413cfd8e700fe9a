// The game's art cache as the headless runner uses it: none unless asked (nothing is written to
// the user's cache folder), and with one the pictures are those of drawing, whether the run wrote
// the cache or read it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t filesIn(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) return 0;
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) ++n;
    return n;
}

/// Runs the game headless at 1280x720 (art drawn at 2/3) with HOME and the XDG folders in `root`;
/// writes the loading screen and the start screen to `out`/loading.png and start.png.
int run(const fs::path& root, const fs::path& out, const std::string& cacheFlag) {
    fs::create_directories(out);
    const fs::path script = root / "script.txt";
    std::ofstream(script) << "frames 5\nscreenshot " << (out / "loading.png").string()
                          << "\nframes 300\nclick ContinueBtn\nframes 30\nscreenshot " << (out / "start.png").string()
                          << "\nquit\n";
    const std::string env = "HOME='" + (root / "home").string() + "' XDG_CACHE_HOME='" + (root / "xdg-cache").string() +
                            "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
    const std::string cmd = env + "'" + std::string(TOPPLE_BINARY_DIR) + "/topple' --headless --screen 1280x720 --data-dir '" +
                            (root / "data").string() + "' " + cacheFlag + " --script '" + script.string() +
                            "' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ArtCache, HeadlessRunsWriteNoCacheUnlessAskedAndAHitShowsTheDrawnPictures) {
    if (!fs::exists(std::string(TOPPLE_BINARY_DIR) + "/topple")) GTEST_SKIP() << "no game binary";
    const fs::path root = fs::temp_directory_path() / ("topple-artcache-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    const fs::path cache = root / "art-cache";
    const std::string flag = "--art-cache '" + cache.string() + "'";

    ASSERT_EQ(run(root, root / "drawn", ""), 0);
    EXPECT_EQ(filesIn(root / "home"), 0u) << "nothing in ~/.cache";
    EXPECT_EQ(filesIn(root / "xdg-cache"), 0u) << "nothing in the XDG cache folder";

    ASSERT_EQ(run(root, root / "written", flag), 0);
    EXPECT_GT(filesIn(cache), 0u) << "the asked-for cache was written";
    ASSERT_EQ(run(root, root / "read", flag), 0);
    for (const char* shot : {"loading.png", "start.png"}) {
        SCOPED_TRACE(shot);
        const std::string drawn = bytesOf(root / "drawn" / shot);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(bytesOf(root / "written" / shot), drawn) << "writing the cache changes no pixel";
        EXPECT_EQ(bytesOf(root / "read" / shot), drawn) << "a cache hit gives the pixels of drawing";
    }
    fs::remove_all(root);
}
