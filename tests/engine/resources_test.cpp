// Text resources under the content folder (and the paths they refuse), finding the content
// folder, the persistent data folder, and folder helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope.
class EnvVar {
public:
    // Notes the old value before changing it. The text is copied into old_ because the pointer
    // from getenv may not survive a later setenv or unsetenv. A null value removes the variable,
    // which is different from setting it to an empty text.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts back what was there, and removes the variable if it did not exist before, so a test
    // cannot leave an empty one behind.
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // The pointer is kept, not a copy, so the name must outlive this object; the tests pass
    // literals.
    const char* name_;
    // No value means the variable was not set; an empty string means it was set to nothing.
    std::optional<std::string> old_;
};

// Builds a small content folder in a fresh temporary folder for each test and makes it the content
// root. A file beside content/ serves as the target for paths that try to get out.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogEcho(false);
        // mkdtemp writes the final name over the six X's, so it needs a writable buffer that it
        // can change in place.
        std::string tmpl = (fs::temp_directory_path() / "topple-res-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        content = dir / "content";
        fs::create_directories(content / "Languages");
        fs::create_directories(content / "levels");
        std::ofstream(content / "Languages" / "local_en.txt") << "msgid \"PAUSE\"\nmsgstr \"Pause\"\n";
        std::ofstream(content / "levels" / "01.json") << "{}";
        // Two dots inside a name are no step upwards; a check that merely searched for ".." would
        // wrongly refuse this file.
        std::ofstream(content / "a..b.txt") << "dots inside a name";
        // This file really exists, so when "../secret.txt" gives nothing, that is a refusal and
        // not just a missing file.
        std::ofstream(dir / "secret.txt") << "outside content";
        eng::setContentRoot(content);
    }
    // Empty paths drop the overrides, which are global and would otherwise point later tests at a
    // deleted folder. The error code keeps a failed removal from throwing.
    void TearDown() override {
        eng::setContentRoot({});
        eng::setPersistentDataPath({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, content;
};

TEST_F(ResourcesTest, LoadsTextUnderContent) {
    EXPECT_EQ(eng::loadTextResource("levels/01.json"), "{}");
    EXPECT_EQ(eng::loadTextResource("Languages/local_en.txt"), "msgid \"PAUSE\"\nmsgstr \"Pause\"\n");
    // A name without an extension finds its .txt file.
    EXPECT_EQ(eng::loadTextResource("Languages/local_en"), "msgid \"PAUSE\"\nmsgstr \"Pause\"\n");
    // A "." step and a doubled slash stay inside content, so they are accepted.
    EXPECT_EQ(eng::loadTextResource("./levels//01.json"), "{}");
    EXPECT_EQ(eng::loadTextResource("a..b.txt"), "dots inside a name");

    std::size_t before = eng::logCount();
    EXPECT_EQ(eng::loadTextResource("Languages/local_fr"), std::nullopt);
    EXPECT_EQ(eng::loadTextResource("levels/01"), std::nullopt);  // only .txt is implied
    EXPECT_EQ(eng::loadTextResource("levels"), std::nullopt);     // a folder is no resource
    EXPECT_EQ(eng::logCount(), before);                    // missing is the caller's to report
}

TEST_F(ResourcesTest, RefusesPathsThatLeaveContent) {
    // The last case needs its length spelled out: 14 characters, the zero byte and 16 more make
    // 31. Without it the string would end at the zero and be the valid path levels/01.json.
    // "levels/.." leads back to content itself and is refused too, as is a step up written with a
    // backslash.
    const std::string cases[] = {
        "../secret.txt",
        "levels/../../secret.txt",
        "..",
        "levels/..",
        "..\\secret.txt",
        (dir / "secret.txt").string(),
        "/etc/passwd",
        "",
        std::string("levels/01.json\0../../secret.txt", 31),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        std::size_t before = eng::logCount();
        EXPECT_EQ(eng::loadTextResource(path), std::nullopt);
        // Unlike a missing file, which logs nothing, a refusal logs one line. This check must stop
        // the test, as the next one reads the newest line.
        ASSERT_EQ(eng::logCount(), before + 1);
        EXPECT_NE(eng::logLines().back().find("refused"), std::string::npos) << eng::logLines().back();
    }
}

TEST_F(ResourcesTest, ContentRootIsFoundFromEnvironmentOrExecutable) {
    // The root set by SetUp would win over the environment, so it is dropped first.
    eng::setContentRoot({});
    {
        EnvVar env("TOPPLE_CONTENT", content.c_str());
        EXPECT_EQ(eng::contentRoot(), content);
        EXPECT_EQ(eng::loadTextResource("levels/01.json"), "{}");
    }
    // Dropped again so that the second lookup does not rest on the folder found in the first.
    eng::setContentRoot({});
    {
        EnvVar env("TOPPLE_CONTENT", nullptr);
        // Tests live in build/<preset>/: the source tree's content/ is two folders up, or the
        // compiled-in fallback; either way it is the real one.
        EXPECT_TRUE(fs::equivalent(eng::contentRoot(), fs::path(TOPPLE_SOURCE_DIR) / "content"))
            << eng::contentRoot();
    }
}

TEST_F(ResourcesTest, PersistentDataFolder) {
    eng::setPersistentDataPath({});
    {
        EnvVar xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(eng::persistentDataPath(), fs::path("/srv/data/topple"));
    }
    eng::setPersistentDataPath({});
    {
        // The relative path must be passed over in favour of .local/share under HOME, so HOME is
        // fixed as well to make the result known.
        EnvVar xdg("XDG_DATA_HOME", "relative/data");  // not absolute: ignored, as XDG says
        EnvVar home("HOME", "/home/player");
        EXPECT_EQ(eng::persistentDataPath(), fs::path("/home/player/.local/share/topple"));
    }
    // A path set by hand is taken as it is, with no "topple" added to it.
    eng::setPersistentDataPath(dir / "run");
    EXPECT_EQ(eng::persistentDataPath(), dir / "run");
}

TEST_F(ResourcesTest, FolderTestAndCreate) {
    // None of the three levels exists, so one call has to make the parents too.
    fs::path deep = dir / "a" / "b" / "c";
    EXPECT_FALSE(eng::folderExists(deep));
    EXPECT_TRUE(eng::createFolder(deep));
    EXPECT_TRUE(eng::folderExists(deep));
    EXPECT_TRUE(eng::createFolder(deep));  // already there

    EXPECT_FALSE(eng::folderExists(dir / "secret.txt"));
    std::size_t before = eng::logCount();
    // Here a plain file stands in the middle of the path, and in the next call at its end. Neither
    // can become a folder.
    EXPECT_FALSE(eng::createFolder(dir / "secret.txt" / "pictures"));
    EXPECT_FALSE(eng::createFolder(dir / "secret.txt"));
    // One line per failure. The empty path is tried after this count, so the test leaves open
    // whether that one logs.
    EXPECT_EQ(eng::logCount(), before + 2);
    EXPECT_FALSE(eng::createFolder(""));
}

}  // namespace
