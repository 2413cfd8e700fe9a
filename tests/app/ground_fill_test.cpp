// A level kept in view on a narrower screen shows more ground below its background picture:
// that ground is the colour of the picture's grass in every theme, with no band where they meet.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ImageFile.h"
#include "support/HeadlessGame.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

/// The median colour of screen row y, channel by channel (the slingshot's post and a stray
/// ball do not move it).
Rgb rowColour(const eng::Image& im, int y) {
    std::vector<int> ch[3];
    for (int x = 0; x < im.width; ++x) {
        const std::uint32_t p = im.pixels[std::size_t(y) * std::size_t(im.width) + std::size_t(x)];
        for (int c = 0; c < 3; ++c) ch[c].push_back(int((p >> (8 * c)) & 0xFF));
    }
    int m[3];
    for (int c = 0; c < 3; ++c) {
        std::nth_element(ch[c].begin(), ch[c].begin() + long(ch[c].size() / 2), ch[c].end());
        m[c] = ch[c][ch[c].size() / 2];
    }
    return {m[0], m[1], m[2]};
}

TEST(GroundFill, BelowThePictureTheGroundGoesOnInTheThemesColour) {
    struct Case {
        const char* theme;
        int level;  // 0-based
    };
    for (const Case c : {Case{"day", 0}, Case{"sunset", 20}, Case{"dusk", 37}, Case{"night", 51}}) {
        SCOPED_TRACE(c.theme);
        const fs::path dir = fs::temp_directory_path() / ("topple_ground_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "settings.json") << "{\"PlatformNo\": " << c.level << ", \"LevelUnlocked" << c.level
                                             << "\": 1}";
        const fs::path shot = dir / "shot.png";
        {
            HeadlessGame game(dir);
            ASSERT_TRUE(game.ok());
            // Laid out on 16:9, then the window turns 4:3: the camera shows 1024 / 768 × 10 units
            // of height, and the picture's lower edge (world y −5) lands on screen row 672.
            for (const char* l : {"frames 320", "click ContinueBtn", "wait 2", "click PlayBtn", "wait 1.5",
                                  "resize 1024 768", "frames 3"})
                game.send(l);
            game.send("screenshot " + shot.string());
            ASSERT_FALSE(game.dump().is_discarded());
        }
        std::string error;
        auto im = eng::loadImageFile(shot, &error);
        ASSERT_TRUE(im) << error;
        ASSERT_EQ(im->height, 768);
        const Rgb grass = rowColour(*im, 666);
        for (int y : {690, 740, 766}) {
            const Rgb below = rowColour(*im, y);
            EXPECT_NEAR(below.r, grass.r, 12) << "row " << y;
            EXPECT_NEAR(below.g, grass.g, 12) << "row " << y;
            EXPECT_NEAR(below.b, grass.b, 12) << "row " << y;
        }
        fs::remove_all(dir);
    }
}

}  // namespace
