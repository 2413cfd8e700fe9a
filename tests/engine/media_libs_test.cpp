// SDL_mixer and SDL_image loaded when first needed: found by their names, and when one cannot be
// loaded the game plays silently and a picture read, write or screenshot fails as such.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/Audio.h"
#include "engine/AudioDevice.h"
#include "engine/Engine.h"
#include "engine/ImageFile.h"
#include "engine/Log.h"
#include "engine/MediaLoad.h"
#include "engine/Render.h"

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test starts and ends with the built-in names and a closed device.
struct MediaLibs : ::testing::Test {
    // The process id keeps test processes running side by side out of each other's folder. Tests
    // within one process share the path, which is why the destructor removes it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("topple-media-" + std::to_string(::getpid()));
    MediaLibs() {
        setLogEcho(false);
        std::filesystem::create_directories(dir);
        // A device left open by an earlier test would be used again without loading the mixer, and
        // the names set here would go untried.
        closeAudioDevice();
    }
    ~MediaLibs() override {
        // Empty names bring back the built-in ones. Headless sound is turned on again below
        // because the tests here turn it off, and that setting outlives the fixture.
        media::setMediaLibNames("", "");
        closeAudioDevice();
        useHeadlessAudio(true);
        std::filesystem::remove_all(dir);
    }
    // Six pixels with a full top byte and low bytes 0, 40, 80, 120, 160 and 200. As they all
    // differ, a swapped pixel or a flipped row shows up in a comparison.
    static Image picture() {
        Image img(3, 2);
        for (std::size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = 0xff000000u | std::uint32_t(i * 40);
        return img;
    }
};

TEST_F(MediaLibs, BothLoadByTheirNamesTheDeviceOpensAndAPictureGoesThroughAFile) {
    {
        // The inner block ends the engine before the picture part, which needs none.
        Engine engine{{640, 360, 1}};
        useHeadlessAudio(false);
        EXPECT_FALSE(audio().headless());  // the dummy driver
    }
    std::string error;
    ASSERT_TRUE(saveImageFile(picture(), dir / "p.png", &error)) << error;
    auto back = loadImageFile(dir / "p.png", &error);
    // back is dereferenced next, so a failed load must stop the test.
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->pixels, picture().pixels);
}

TEST_F(MediaLibs, WithoutTheMixerTheGamePlaysSilentlyAndSaysWhyOnce) {
    // With the libraries linked in, the names set below decide nothing, and the mixer cannot be
    // made to go missing.
    if (!media::mediaLoadedLate()) GTEST_SKIP() << "the mixer is linked into this build";
    // No such file, and a library that is not the mixer.
    for (const char* mixer : {"libtopple-no-such-mixer.so.0", "libSDL2_image-2.0.so.0"}) {
        SCOPED_TRACE(mixer);
        // Closing comes before the new name, so the engine started below has to load the mixer
        // afresh, under the name of this round.
        closeAudioDevice();
        media::setMediaLibNames(mixer, "");
        // Taken before the engine starts, so a load failure reported at any point from start to
        // last tick is counted.
        std::size_t cursor = logCount();
        {
            Engine engine{{640, 360, 1}};
            useHeadlessAudio(false);
            AudioSystem& a = audio();
            EXPECT_TRUE(a.headless());
            // The clip is built in memory, so no sound file or decoder plays a part in the
            // outcome.
            AudioClip clip{"Tone", std::vector<std::int16_t>(4410, 1000)};
            AudioSource& s = createObject("Fx").addComponent<AudioSource>();
            s.clip = &clip;
            s.play();
            s.playOneShot(&clip);
            // Several frames with a source told to play: a report made per frame or per play call
            // would push the count below above one.
            for (int i = 0; i < 5; ++i) engine.tick(kDt);
            // The one-shot asked for above must not stay counted as playing when there is no mixer
            // to finish it.
            EXPECT_EQ(a.activeOneShots(), 0);
        }
        int said = 0;
        // Other log lines may appear as well; those with the word "sound" are counted, and they
        // must name the library that was tried.
        for (const std::string& line : logSince(cursor))
            if (has(line, "sound")) {
                ++said;
                EXPECT_TRUE(has(line, mixer)) << line;
            }
        EXPECT_EQ(said, 1);
    }
    // With the right name again, the device opens on the next start.
    media::setMediaLibNames("", "");
    // Closing the device drops the silent state of the last round, so the next engine tries to
    // load again.
    closeAudioDevice();
    Engine engine{{640, 360, 1}};
    useHeadlessAudio(false);
    EXPECT_FALSE(audio().headless());
}

TEST_F(MediaLibs, WithoutTheImageLibraryPicturesFailAndSayWhy) {
    std::string error;
    // Written while the library still loads, so the failed read of good.png further down can be
    // blamed on the missing library and not on the file.
    ASSERT_TRUE(saveImageFile(picture(), dir / "good.png", &error)) << error;
    if (!media::mediaLoadedLate()) GTEST_SKIP() << "the image library is linked into this build";
    const std::string missing = "libtopple-no-such-image.so.0";
    // The empty first name leaves the mixer at its built-in name; the image library alone goes
    // missing.
    media::setMediaLibNames("", missing);

    EXPECT_FALSE(saveImageFile(picture(), dir / "new.png", &error));
    EXPECT_TRUE(has(error, missing)) << error;
    // A failed write must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "new.png"));

    // The text from the failed save also holds the missing name, so without clearing it a load
    // that reported nothing could pass in part.
    error.clear();
    EXPECT_FALSE(loadImageFile(dir / "good.png", &error));
    EXPECT_TRUE(has(error, "good.png") && has(error, missing)) << error;

    Engine engine{{64, 36, 1}};
    // Taken after the engine has started, so its start-up lines stay out of the exact count below.
    std::size_t cursor = logCount();
    EXPECT_FALSE(renderer().screenshot((dir / "shot.png").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
    auto lines = logSince(cursor);
    // screenshot() is given no error string to fill, so the log is where the reason has to appear,
    // in a single line with both the file and the library.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(has(lines[0], "shot.png") && has(lines[0], missing)) << lines[0];

    // With the right name again, the screenshot is written.
    media::setMediaLibNames("", "");
    // The same engine is still running: an earlier failure must not stick once the names are set
    // again.
    EXPECT_TRUE(renderer().screenshot((dir / "shot.png").string()));
    EXPECT_TRUE(loadImageFile(dir / "shot.png"));
}

}  // namespace
