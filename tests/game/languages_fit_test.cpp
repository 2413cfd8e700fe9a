// Every label of the loading screen and of every panel of the main scene, in every language, on 16:9, 19.5:9 and 4:3:
// after fitting, measured with the real font, it lies inside its rect, nothing of it is cut,
// and the font has every character it shows.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/UI.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "art/Art.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainScene.h"
#include "text/Languages.h"
#include "text/TextManager.h"

namespace {

struct Screen {
    const char* name;
    int w, h;
};

const Screen kScreens[] = {{"16:9", 1920, 1080}, {"19.5:9", 2340, 1080}, {"4:3", 1440, 1080}};

// The label's rect in pixels, as fitting sees it (before scales, padding taken off).
eng::Vec2 fittingBox(const eng::Label& l) {
    const eng::Rect r = l.gameObject().getComponent<eng::UIRect>()->screenRect();
    const float k = eng::Canvas::scaleFactor();
    return {r.w - 2 * l.padding.x * k, r.h - 2 * l.padding.y * k};
}

// Where the label sits in the scene, for messages.
std::string pathOf(const eng::GameObject& o) {
    std::string p = o.name();
    for (eng::Transform* t = o.transform().parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

// Checks every label with text and a rect in the scene; returns how many there were.
int checkEveryLabel(const std::string& where) {
    int checked = 0;
    for (eng::Label* l : eng::findAll<eng::Label>()) {
        if (l->text.empty() || !l->gameObject().getComponent<eng::UIRect>()) continue;
        SCOPED_TRACE(where + " " + pathOf(l->gameObject()) + " \"" + l->text + "\"");
        const eng::FittedText& f = l->fitted();
        const eng::Vec2 box = fittingBox(*l);
        EXPECT_NE(l->fit, eng::TextFit::None);
        EXPECT_LE(f.size.x, std::ceil(box.x));
        EXPECT_LE(f.size.y, std::ceil(box.y));
        EXPECT_FALSE(f.cut) << "shown as \"" << f.text << "\"";
        EXPECT_EQ(eng::missingGlyph(f.text, l->bold), 0u);
        ++checked;
    }
    return checked;
}

TEST(LanguageFit, EveryLabelOfEveryPanelFitsInEveryLanguage) {
    ASSERT_TRUE(eng::fontAvailable(true));
    eng::setLogEcho(false);
    const char* panels[] = {"playScreen", "LevelsPanel", "NextPlatformsGO", "RestartGO",
                            "SettingsPanel", "InfoPanel", "RatePanel", "LogOutBtn", "RewardBtn"};
    for (const Screen& screen : kScreens) {
        Manager::instance.reset();
        BottleScript::LevelCompleted = false;
        auto engine = std::make_unique<eng::Engine>(eng::EngineConfig{screen.w, screen.h, 3});
        eng::registerScene("MainScene", [] { game::buildMainScene(); });
        eng::loadScene("MainScene");
        for (int i = 0; i < 40; ++i) engine->tick(1.0f / 60);
        for (const Languages::Language& lang : Languages::all()) {
            TextManager::SetLanguage(lang.table());
            for (const char* p : panels)
                for (eng::GameObject* o : eng::findAllByName(p, true)) o->setActive(true);
            Manager& m = *Manager::instance;
            m.PlayerName->text = TextManager::GetText("Log In");
            eng::Label* title = m.RestartGO->transform().child(0)->child(0)->gameObject().getComponent<eng::Label>();
            ASSERT_NE(title, nullptr);
            // The restart card both ways: titled "PAUSE" or "FAILED", with the extra-ball hint
            // or with the message line.
            for (int variant = 0; variant < 4; ++variant) {
                title->text = TextManager::GetText(variant % 2 ? "FAILED" : "PAUSE");
                m.RewardBtn->setActive(variant < 2);
                engine->tick(1.0f / 60);
                const int checked = checkEveryLabel(std::string(screen.name) + " " + lang.table());
                EXPECT_GT(checked, 24) << "the panels' labels were found";
            }
        }
        engine.reset();
        Manager::instance.reset();
        TextManager::textTable.reset();
        TextManager::instance.reset();
    }
}

TEST(LanguageFit, TheLoadingScreenInEveryLanguage) {
    eng::setLogEcho(false);
    for (const Screen& screen : kScreens) {
        eng::Engine engine({screen.w, screen.h, 5});
        game::registerArt();
        eng::registerScene("MainScene", [] {});
        game::registerLoadingScene();
        eng::loadScene("LoadingScene");
        for (int i = 0; i < 160; ++i) engine.tick(1.0f / 60);  // the continue button shows
        for (const Languages::Language& lang : Languages::all()) {
            TextManager::SetLanguage(lang.table());
            engine.tick(1.0f / 60);
            EXPECT_GE(checkEveryLabel(std::string(screen.name) + " " + lang.table()), 3);
        }
        TextManager::textTable.reset();
        TextManager::instance.reset();
    }
}

}  // namespace
