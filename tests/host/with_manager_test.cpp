// The host callbacks that reach the game manager: the extra ball of a watched video and the
// leaderboard's name label and picture.

#include <unistd.h>
#include <filesystem>

#include "HostFixture.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/UI.h"
#include "game/Manager.h"
#include "text/TextManager.h"

namespace fs = std::filesystem;
using namespace hosttest;

namespace {

// Runs the callbacks against a real Manager wired to a label and a picture, so their effect can be
// read from the scene instead of from log lines.
class WithManagerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Clearing the text table makes a lookup return its key, which is what the "Log In" check
        // relies on.
        TextManager::textTable.reset();
        TextManager::instance.reset();
        eng::GameObject& canvas = eng::createObject("Canvas");
        canvas.addComponent<eng::Canvas>();
        name = &eng::createObject("PlayerName", &canvas.transform()).addComponent<eng::Label>("scene");
        picture = &eng::createObject("Picture", &canvas.transform()).addComponent<eng::UIImage>();
        defaultSprite = eng::registerRuntimeSprite("test_default_leader", eng::Image(2, 2));
        eng::GameObject& m = eng::createObject("Manager");
        // The object stays inactive until the label, the picture and the default sprite are
        // assigned, so Manager does not become active with those fields unset. Its instance is
        // checked right after activation.
        m.setActive(false);
        Manager& manager = m.addComponent<Manager>();
        manager.PlayerName = name;
        manager.ImageForLeaderboard = picture;
        manager.SpriteDefLeader = defaultSprite;
        m.setActive(true);
        ASSERT_TRUE(Manager::instance);
        eng::createObject("Ads").addComponent<Ads>();
        eng::createObject("AdManager").addComponent<AdManager>();
        eng::createObject("LeaderBoard").addComponent<LeaderBoard>();
    }
    // The instance is static and would otherwise carry over into the next test.
    void TearDown() override { Manager::instance.reset(); }

    // Each granted ball sends a FlurryCall2 event with this prefix, so counting those events
    // counts the grants. The method is compared first because other calls may have no argument to
    // look into. The calls are used up, so each count starts from the last one.
    int grants() {
        int n = 0;
        for (const Call& c : newCalls())
            n += c.method == "FlurryCall2" && c.arg->starts_with("Video For Level : ***");
        return n;
    }

    eng::Label* name = nullptr;
    eng::UIImage* picture = nullptr;
    const eng::Sprite* defaultSprite = nullptr;
};

TEST_F(WithManagerTest, WatchedVideosGrantExtraBalls) {
    // Without a host no call would be recorded and grants() would stay at 0.
    withHost();
    engine->tick(1.0f / 60);
    newCalls();
    eng::host().deliver("Ads", "VideoEndedGood", "ExtraBall");
    EXPECT_EQ(grants(), 1);
    eng::host().deliver("Ads", "VideoEndedGood", "extraball");
    EXPECT_EQ(grants(), 0);
    eng::host().deliver("Ads", "VideoEndedGood", "ExtraBall");
    eng::host().deliver("Ads", "VideoEndedGood", "ExtraBall");
    EXPECT_EQ(grants(), 2) << "one ball per completion";
    // IzAS_OdgledaoVideo takes no account of its text, so an empty one grants a ball, unlike
    // VideoEndedGood.
    eng::host().deliver("AdManager", "IzAS_OdgledaoVideo", "");
    EXPECT_EQ(grants(), 1) << "the second facade always grants";
}

// No host is installed here: answers are delivered to the objects without a transport.
TEST_F(WithManagerTest, LoginCallbacksSetTheLabelAndPicture) {
    eng::host().deliver("LeaderBoard", "IsLogIn", "Ana Marić");
    EXPECT_EQ(name->text, "Ana Marić") << "shown as sent";
    eng::host().deliver("LeaderBoard", "IsLogIn", "");
    EXPECT_EQ(name->text, "");
    // The picture is cleared first, so finding the default sprite shows that LogOut set it.
    picture->sprite = nullptr;
    eng::host().deliver("LeaderBoard", "LogOut", "");
    EXPECT_EQ(picture->sprite, defaultSprite);
    EXPECT_EQ(name->text, "Log In") << "no table: the key itself";
}

// The limit counts characters, not bytes. A name of max + 20 two-byte letters keeps max whole
// letters, 2 * max bytes, followed by the ellipsis, so no letter is split. A name of exactly max
// characters gets no ellipsis.
TEST_F(WithManagerTest, ALongPlayerNameIsCutOnACharacterBoundary) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::size_t max = LeaderBoard::kMaxNameChars;
    auto times = [](std::size_t n, const std::string& piece) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += piece;
        return s;
    };
    struct Case {
        const char* what;
        std::string sent, shown;
    };
    const Case cases[] = {
        {"at the limit", times(max, "a"), times(max, "a")},
        {"one over", times(max, "a") + "b", times(max, "a") + ellipsis},
        {"100,000 bytes", times(100000, "x"), times(max, "x") + ellipsis},
        {"stray continuation bytes count one each", times(100000, "\x80"), times(max, "\x80") + ellipsis},
        {"two-byte letters", times(max + 20, "\xC5\xA1"), times(max, "\xC5\xA1") + ellipsis},
    };
    for (const Case& c : cases) {
        eng::host().deliver("LeaderBoard", "IsLogIn", c.sent);
        EXPECT_EQ(name->text, c.shown) << c.what;
        // Cutting affects just the label; the login itself is accepted whatever the length of the
        // name.
        EXPECT_TRUE(LeaderBoard::Login) << c.what;
    }
}

TEST_F(WithManagerTest, AFetchedPictureIsShownAndAFailedOneChangesNothing) {
    // This fixture sets no data folder, so the test makes its own before SendImagePath creates
    // UserIcon inside it.
    fs::path data = fs::temp_directory_path() / ("topple_wm_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    eng::setPersistentDataPath(data);
    eng::host().deliver("LeaderBoard", "SendImagePath", "");
    fs::copy_file(fs::path(TOPPLE_SOURCE_DIR) / "tests/host/fixtures/icon_4x4.png",
                  data / "UserIcon" / "p.png");

    eng::host().deliver("LeaderBoard", "UpdatePic", "p");
    EXPECT_EQ(picture->sprite, nullptr) << "shown once the load has finished";
    engine->tick(1.0f / 60);
    ASSERT_NE(picture->sprite, nullptr);
    EXPECT_EQ(picture->sprite->width, 4);

    // The shown sprite is remembered so that the failed load can be checked twice: the image must
    // still point to the same sprite, and that sprite must still be 4 wide.
    const eng::Sprite* shown = picture->sprite;
    eng::host().deliver("LeaderBoard", "UpdatePic", "nothing-here");
    engine->tick(1.0f / 60);
    EXPECT_EQ(picture->sprite, shown);
    EXPECT_EQ(picture->sprite->width, 4);
    fs::remove_all(data);
}

}  // namespace
