// The game binary, headless, on a fresh data folder with the system saying de_DE: it starts in
// German, the settings panel's language button switches to French at once, and French is what
// the next start shows, whatever the system says.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/HeadlessGame.h"

namespace {

// The text of the first active object named `name`.
std::optional<std::string> textOf(const nlohmann::json& dump, const std::string& name) {
    // An inactive object is passed over, and nullopt equals no string, so a hidden or absent label
    // fails a comparison instead of matching.
    for (const auto& o : dump["objects"])
        if (o.value("name", "") == name && o.value("active", false) && o.contains("text"))
            return o["text"].get<std::string>();
    return std::nullopt;
}

bool logged(const nlohmann::json& dump, const std::string& line) {
    for (const auto& l : dump["log"])
        if (l.get<std::string>() == line) return true;
    return false;
}

// Sets the system language for this process and puts the old one back at the end. A forked game
// inherits the environment, so the object must exist before the HeadlessGame does.
class EnvLang {
public:
    explicit EnvLang(const char* lang) {
        if (const char* v = std::getenv("LANG")) saved_ = v;
        if (const char* v = std::getenv("LANGUAGE")) savedList_ = v;
        ::setenv("LANG", lang, 1);
        ::unsetenv("LANGUAGE");
    }
    ~EnvLang() {
        if (saved_) {
            ::setenv("LANG", saved_->c_str(), 1);
        } else {
            ::unsetenv("LANG");
        }
        // With no saved value there is nothing to undo, as the constructor left LANGUAGE unset.
        if (savedList_) ::setenv("LANGUAGE", savedList_->c_str(), 1);
    }

private:
    std::optional<std::string> saved_, savedList_;
};

// Two runs of the game share one data folder: the first picks French and is killed, the second
// must find that choice.
TEST(LanguageHeadless, SystemGermanThenFrenchChosenAndKept) {
    if (!std::filesystem::exists(std::string(TOPPLE_BINARY_DIR) + "/topple")) GTEST_SKIP() << "no game binary";
    const auto dir = std::filesystem::temp_directory_path() / ("topple_lang_" + std::to_string(::getpid()));
    std::error_code ec;
    // Leftovers of an earlier process with the same id would hold a stored language and spoil the
    // fresh start.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    // Lives through both runs, so the second also starts on a German system and can show French
    // only because of the stored choice.
    EnvLang german("de_DE.UTF-8");
    {
        HeadlessGame game(dir);
        ASSERT_TRUE(game.ok());
        for (const char* line : {"frames 300", "click ContinueBtn", "frames 60"}) game.send(line);
        nlohmann::json start = game.dump();
        ASSERT_FALSE(start.is_discarded());
        EXPECT_EQ(textOf(start, "PlayBtnText"), "SPIELEN");
        EXPECT_EQ(textOf(start, "LevelsBtnText"), "LEVEL");
        EXPECT_TRUE(logged(start, "SetLanguageJezik : local_de"));
        EXPECT_FALSE(start["settings"].contains("Language")) << "following the system stores nothing";

        game.send("click SettingsBtn");
        game.send("frames 2");
        nlohmann::json settings = game.dump();
        EXPECT_EQ(textOf(settings, "LanguageBtnText"), "Deutsch");
        // One click steps from German to French, whose id is the 3 expected in the settings below.
        game.send("click LanguageBtn");
        game.send("frames 2");
        nlohmann::json french = game.dump();
        EXPECT_EQ(textOf(french, "LanguageBtnText"), "Français");
        EXPECT_EQ(textOf(french, "LanguageCaption"), "LANGUE") << "the open panel follows at once";
        EXPECT_EQ(textOf(french, "Ribbon"), "RÉGLAGES");
        EXPECT_EQ(french["settings"]["Language"], 3);
        EXPECT_TRUE(logged(french, "SetLanguageJezik : local_fr"));
        game.send("click SettingsCloseBtn");
        game.send("frames 2");
        EXPECT_EQ(textOf(game.dump(), "PlayBtnText"), "JOUER") << "and so does the start screen under it";
        // SIGKILL leaves the game no chance to save on its way out, so whatever the next start
        // reads was written before this point. A game that had ended by itself would give 0 here.
        EXPECT_EQ(game.kill(), SIGKILL) << "the choice was flushed when made";
    }
    {
        // The same folder as before, with no click on the language button this time.
        HeadlessGame again(dir);
        ASSERT_TRUE(again.ok());
        for (const char* line : {"frames 300", "click ContinueBtn", "frames 60"}) again.send(line);
        nlohmann::json start = again.dump();
        ASSERT_FALSE(start.is_discarded());
        EXPECT_EQ(textOf(start, "PlayBtnText"), "JOUER");
        EXPECT_TRUE(logged(start, "SetLanguageJezik : local_fr"));
        again.send("quit");
    }
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
