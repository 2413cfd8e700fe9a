// LeaderBoard: the login toggle and its saved key, the picture folder and picture fetch, and
// reportScore.

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include "HostFixture.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "game/BottleScript.h"
#include "host/reportScore.h"

namespace fs = std::filesystem;
using namespace hosttest;

namespace {

// Gives each test an empty data folder of its own, since the login key and the pictures are kept
// in files. The folder name contains the process id, so test processes running side by side do not
// share it.
class LeaderBoardTest : public HostTest {
protected:
    // The base set-up comes first because it resets the LeaderBoard statics. The folder is emptied
    // and made again before the engine is pointed at it, so nothing left by an earlier test can be
    // read.
    void SetUp() override {
        HostTest::SetUp();
        dataDir = fs::temp_directory_path() / ("topple_lb_" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        eng::setPersistentDataPath(dataDir);
    }
    void TearDown() override { fs::remove_all(dataDir); }

    // The object's name matters: deliver("LeaderBoard", ...) finds the component through it. The
    // reference belongs to the current engine and must not be used after restart().
    LeaderBoard& board() {
        eng::GameObject& o = eng::createObject("LeaderBoard");
        return o.addComponent<LeaderBoard>();
    }
    // Built from the source directory, so the pictures are found whatever directory the tests are
    // started in.
    static fs::path fixture(const char* name) {
        return fs::path(TOPPLE_SOURCE_DIR) / "tests/host/fixtures" / name;
    }

    fs::path dataDir;
};

// LogIn picks its request from the Login flag: false sends LogIn, true sends LogOut. It changes
// neither the flag nor the saved key; those wait for the host's answer.
TEST_F(LeaderBoardTest, LogInTogglesOnTheKnownState) {
    withHost();
    LeaderBoard::LogIn();
    EXPECT_EQ(newCalls(), std::vector<Call>({{"LogIn", ""}}));
    EXPECT_FALSE(LeaderBoard::Login) << "unanswered: still logged out";
    EXPECT_FALSE(eng::settings().hasKey("LogInLeader"));
    LeaderBoard::Login = true;
    LeaderBoard::LogIn();
    EXPECT_EQ(newCalls(), std::vector<Call>({{"LogOut", ""}})) << "logged in: LogIn asks for a logout";
    EXPECT_TRUE(LeaderBoard::Login) << "until the host answers";
}

TEST_F(LeaderBoardTest, LoginStateIsReadFromTheStoreOnEnable) {
    struct Case {
        int stored;
        bool loggedIn;
    };
    // Zero means logged out and any other stored number, negative ones included, means logged in.
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
        eng::settings().setInt("LogInLeader", c.stored);
        eng::GameObject& o = eng::createObject("LB");
        o.addComponent<LeaderBoard>();
        EXPECT_EQ(LeaderBoard::Login, c.loggedIn) << c.stored;
        // The flag is set to the opposite of the stored state, so the check after re-enabling
        // passes only if the store was really read again.
        LeaderBoard::Login = !c.loggedIn;
        o.setActive(false);
        o.setActive(true);
        EXPECT_EQ(LeaderBoard::Login, c.loggedIn) << "re-read on every enable";
        eng::destroy(o);
        engine->tick(1.0f / 60);
    }
    // The last case left the static flag true and restart() does not clear it, so false here shows
    // that enabling without a saved key writes the flag.
    restart();
    eng::createObject("LB").addComponent<LeaderBoard>();
    EXPECT_FALSE(LeaderBoard::Login) << "no key: logged out";
}

// Follows one key from the callback to the disk. The value in memory changes at once, while the
// file is written later: by the timer, by an explicit flush, or when the engine ends.
TEST_F(LeaderBoardTest, HostAnswersSetTheStateAndABurstOfThemIsSavedOnce) {
    fs::path file = dataDir / "prefs.json";
    engine->setSettings(std::make_unique<eng::SettingsStore>(file));
    board();
    EXPECT_TRUE(eng::host().deliver("LeaderBoard", "IsLogIn", ""));
    EXPECT_TRUE(LeaderBoard::Login) << "an empty name still logs in";
    // The default of -5 is a value that neither answer stores, so a missing key cannot pass for a
    // saved one.
    EXPECT_EQ(eng::settings().getInt("LogInLeader", -5), 1);
    EXPECT_TRUE(eng::host().deliver("LeaderBoard", "LogOut", "anything"));
    EXPECT_FALSE(LeaderBoard::Login);
    EXPECT_EQ(eng::settings().getInt("LogInLeader", -5), 0);

    // A host that flaps: the answers of a short time share one write, made half a second after
    // the first of them.
    eng::settings().waitForFlush();  // the store writes on its own thread: nothing is queued
    EXPECT_FALSE(fs::exists(file)) << "no write per callback";
    // 60 answers over 20 frames, about 0.33 s, which is still inside the half second.
    for (int i = 0; i < 20; ++i) {
        eng::host().deliver("LeaderBoard", "IsLogIn", "Ann");
        eng::host().deliver("LeaderBoard", "LogOut", "");
        eng::host().deliver("LeaderBoard", "IsLogIn", "Ann");
        engine->tick(1.0f / 60);
    }
    eng::settings().waitForFlush();
    EXPECT_FALSE(fs::exists(file)) << "20 frames: the write still waits";
    // 15 more frames bring the total to about 0.58 s after the first answer, but just 0.27 s after
    // the last one. The write is therefore found only if later answers do not push the timer back.
    runSeconds(0.25f);
    eng::settings().waitForFlush();
    // A second store opened on the same file reads what is on disk, not what the running engine
    // holds in memory.
    EXPECT_EQ(eng::SettingsStore(file).getInt("LogInLeader", -5), 1) << "durable on the timer";

    // An ordinary flush point takes it along at once.
    eng::host().deliver("LeaderBoard", "LogOut", "");
    // The answer leaves a write pending. flush() takes it over and clears that state, and
    // waitForFlush() must return before the file is read, because the writing happens on another
    // thread.
    ASSERT_TRUE(eng::settings().flushWanted());
    EXPECT_TRUE(eng::settings().flush());
    EXPECT_FALSE(eng::settings().flushWanted());
    EXPECT_TRUE(eng::settings().waitForFlush());
    EXPECT_EQ(eng::SettingsStore(file).getInt("LogInLeader", -5), 0);

    // And so does the end of the engine.
    eng::host().deliver("LeaderBoard", "IsLogIn", "Ann");
    // No frame is ticked and no flush is called here. The file held 0 before, so reading 1 proves
    // that ending the engine wrote the pending value.
    restart();
    EXPECT_EQ(eng::SettingsStore(file).getInt("LogInLeader", -5), 1);
}

// SendImagePath stores the folder's path, makes the folder if needed and tells the host where to
// put pictures. The second delivery takes the other branch, where the folder already exists.
TEST_F(LeaderBoardTest, SendImagePathPreparesTheFolder) {
    withHost();
    board();
    const std::string expected = dataDir.string() + "/UserIcon";
    eng::host().deliver("LeaderBoard", "SendImagePath", "");
    EXPECT_EQ(LeaderBoard::iconPath, expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(newCalls(), std::vector<Call>({{"SetIconPath", expected}}));
    std::vector<std::string> lines = newLog();
    EXPECT_TRUE(contains(lines, "sendImagePath!!!!!!!!"));
    EXPECT_TRUE(contains(lines, "folderNotFound"));
    eng::host().deliver("LeaderBoard", "SendImagePath", "");
    EXPECT_TRUE(contains(newLog(), "folder found"));
}

// The folder and the host call are independent: with no transport the folder is made all the same,
// and no call is recorded.
TEST_F(LeaderBoardTest, WithoutAHostTheFolderIsStillMade) {
    board().SendImagePath("");
    EXPECT_TRUE(fs::is_directory(dataDir / "UserIcon"));
    EXPECT_TRUE(eng::host().calls().empty());
}

TEST_F(LeaderBoardTest, UpdatePicLoadsFromThePictureFolder) {
    LeaderBoard& lb = board();
    // Must come before the copies: it creates the UserIcon folder they go into and sets the path
    // that UpdatePic builds its address from.
    lb.SendImagePath("");
    fs::copy_file(fixture("icon_3x2.png"), dataDir / "UserIcon" / "me.png");
    fs::copy_file(fixture("icon_4x4.png"), dataDir / "UserIcon" / "me2.png");
    newLog();

    lb.UpdatePic("me");
    EXPECT_TRUE(contains(newLog(), "trying location :file:///" + dataDir.string() + "/UserIcon/me.png"))
        << "plain joining: four slashes after file:";
    // The load completes during a tick, and the sprite is then found by its fixed name,
    // LeaderboardPicture.
    engine->tick(1.0f / 60);
    const eng::Sprite* pic = eng::findSprite("LeaderboardPicture");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->width, 3);
    EXPECT_EQ(pic->height, 2);
    EXPECT_EQ(pic->pixelsPerUnit, 100);
    EXPECT_EQ(pic->pivot.x, 0.5f);
    EXPECT_EQ(pic->pivot.y, 0.5f);

    // Two loads are started in the same frame. The first picture is 3 wide and the second 4, so
    // the width tells which one ended up under the shared name.
    lb.UpdatePic("me");
    lb.UpdatePic("me2");
    engine->tick(1.0f / 60);
    EXPECT_EQ(eng::findSprite("LeaderboardPicture")->width, 4) << "the load that finishes last wins";
    EXPECT_FALSE(contains(newLog(), "ERROR LOADING IMAGE"));
}

// A bad name must be turned down by its address, before any file is touched, while a plain name
// with no file behind it fails later, on reading. Both log the same error line, and the refusal
// text tells them apart.
TEST_F(LeaderBoardTest, UpdatePicRefusesWhatIsNotAPictureInTheFolder) {
    LeaderBoard& lb = board();
    lb.UpdatePic("me");
    EXPECT_TRUE(contains(newLog(), "trying location :file:////me.png")) << "before SendImagePath";
    engine->tick(1.0f / 60);
    EXPECT_TRUE(contains(newLog(), "ERROR LOADING IMAGE"));

    lb.SendImagePath("");
    // Real pictures are placed where "../outside" and "sub/me" lead. Both would load if the
    // address were not checked, so their failure cannot be blamed on a missing file.
    fs::copy_file(fixture("icon_3x2.png"), dataDir / "outside.png");
    fs::create_directories(dataDir / "UserIcon" / "sub");
    fs::copy_file(fixture("icon_3x2.png"), dataDir / "UserIcon" / "sub" / "me.png");
    const std::string refused = "the address is not a picture file in the picture folder";
    struct Case {
        const char* name;
        bool read;
    };
    for (Case c : {Case{"../outside", false}, Case{"sub/me", false}, Case{"..", false}, Case{"", false},
                   Case{"missing", true}}) {
        newLog();
        lb.UpdatePic(c.name);
        engine->tick(1.0f / 60);
        std::vector<std::string> lines = newLog();
        EXPECT_TRUE(contains(lines, "ERROR LOADING IMAGE")) << "'" << c.name << "'";
        EXPECT_EQ(contains(lines, refused), !c.read) << "'" << c.name << "' refused before any file is read";
    }
}

// These names are all plain and pass the address check, so the refusal has to come from looking at
// the file itself.
TEST_F(LeaderBoardTest, UpdatePicOpensNoLinkAndNothingButARegularFile) {
    LeaderBoard& lb = board();
    lb.SendImagePath("");
    const fs::path icons = dataDir / "UserIcon";
    fs::copy_file(fixture("icon_3x2.png"), dataDir / "outside.png");
    fs::create_symlink(dataDir / "outside.png", icons / "evil.png");
    fs::create_symlink("/etc/passwd", icons / "passwd.png");
    fs::create_directory(icons / "folder.png");
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a loader
    // that opened it like a file could hang here instead of failing.
    ASSERT_EQ(::mkfifo((icons / "fifo.png").c_str(), 0600), 0);
    // Returns the log line straight after "ERROR LOADING IMAGE", where the reason is expected. If
    // the error or the line after it is missing, it returns "(loaded)", which matches no expected
    // reason.
    auto refusal = [&](const char* name) {
        newLog();
        lb.UpdatePic(name);
        engine->tick(1.0f / 60);
        std::vector<std::string> lines = newLog();
        auto at = std::find(lines.begin(), lines.end(), "ERROR LOADING IMAGE");
        return at != lines.end() && at + 1 != lines.end() ? *(at + 1) : std::string("(loaded)");
    };
    struct Case {
        const char* name;
        const char* reason;
    };
    for (Case c : {Case{"evil", "symbolic link"}, Case{"passwd", "symbolic link"},
                   Case{"folder", "not a regular file"}, Case{"fifo", "not a regular file"}}) {
        std::string why = refusal(c.name);
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }

    // A picture folder that is itself a link to elsewhere is refused too.
    fs::remove_all(icons);
    fs::create_directory(dataDir / "elsewhere");
    fs::copy_file(fixture("icon_3x2.png"), dataDir / "elsewhere" / "me.png");
    // The picture inside is an ordinary file with a plain name, so the linked folder is the one
    // thing left to refuse.
    fs::create_directory_symlink(dataDir / "elsewhere", icons);
    std::string why = refusal("me");
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
}

// The name from the host ends up in the logged address and error, so 100,000 characters must be
// shortened before logging. The failure message also prints just the first 80 characters.
TEST_F(LeaderBoardTest, LongHostTextIsLoggedShort) {
    LeaderBoard& lb = board();
    lb.SendImagePath("");
    const std::string name(100000, 'n');
    lb.UpdatePic(name);
    engine->tick(1.0f / 60);
    for (const std::string& line : newLog()) EXPECT_LT(line.size(), 600u) << line.substr(0, 80);
}

// Needs no engine: PictureFile works from the address and the static iconPath, which is set by
// hand here.
TEST(PictureAddress, OnlyAPlainNameInsideTheFolder) {
    LeaderBoard::iconPath = "/data/UserIcon";
    struct Case {
        const char* address;
        const char* file;
    };
    for (Case c :
         {Case{"file:////data/UserIcon/me.png", "/data/UserIcon/me.png"},
          Case{"file:////data/UserIcon/a b.png", "/data/UserIcon/a b.png"},
          Case{"file:////data/UserIcon/../x.png", nullptr}, Case{"file:////data/UserIcon/a/b.png", nullptr},
          Case{"file:////data/UserIcon/.png", nullptr}, Case{"file:////data/UserIcon/me.jpg", nullptr},
          Case{"http:////data/UserIcon/me.png", nullptr}, Case{"file:////other/me.png", nullptr},
          Case{"file:////data/UserIconX/me.png", nullptr}}) {
        auto file = LeaderBoard::PictureFile(c.address);
        if (c.file)
            EXPECT_EQ(file, std::filesystem::path(c.file)) << c.address;
        else
            EXPECT_FALSE(file.has_value()) << c.address;
    }
    // With no folder set there is nothing an address could lie in, so even the one UpdatePic
    // builds in that state is refused.
    LeaderBoard::iconPath.reset();
    EXPECT_FALSE(LeaderBoard::PictureFile("file:////me.png").has_value());
}

// The score goes out while the component is being added, with no tick, so bottlesFall has to be
// set first. Zero fallen bottles send nothing; 5 give "5_0", the score and then board 0.
TEST_F(LeaderBoardTest, ReportScoreSendsFallenBottles) {
    withHost();
    struct Case {
        int fallen;
        std::vector<Call> calls;
    };
    for (const Case& c : {Case{0, {}}, Case{1, {{"AddScore", "1_0"}}}, Case{5, {{"AddScore", "5_0"}}}}) {
        BottleScript::bottlesFall = c.fallen;
        eng::GameObject& o = eng::createObject("Score");
        o.addComponent<reportScore>();
        EXPECT_EQ(newCalls(), c.calls) << c.fallen;
    }
    // The fixture does not reset this static, so it is put back to keep the count out of later
    // tests.
    BottleScript::bottlesFall = 0;
}

}  // namespace
