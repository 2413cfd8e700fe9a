// The game manager's menu actions: pause, settings, sound, info, rate prompt, links, ads and
// the leaderboard buttons.

#include "audio/GameSound.h"
#include "audio/SoundsEff.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "game/Manager.h"
#include "host/Ads.h"
#include "host/LeaderBoard.h"
#include "text/TextManager.h"

void Manager::PauseMenu() {
    // Game time stops under the panel: the ball in flight, the platforms, delayed calls and the
    // out-of-balls check wait where they are. Music and the host's real-time checks go on. An
    // aim in progress is cancelled by the bow, whose guard now refuses. Paused and titled before
    // the panel shows: its card lays itself out from both the moment it appears.
    if (!paused_) {
        paused_ = true;
        eng::Time::setTimeScale(0);
    }
    setRestartTitle(TextManager::GetText("PAUSE"));
    setActive(RestartGO, true, "RestartGO");
    setActive(RewardBtn, false, "RewardBtn");
    PlaySound(SoundsEff::PanelOutSound);
}

void Manager::ResumeGame() {
    if (!paused_) return;
    setActive(RestartGO, false, "RestartGO");
    endPause();
    PlaySound(SoundsEff::ClickSound);
}

void Manager::SettingsOnOff() {
    PlaySound(SoundsEff::ClickSound);
    if (SettingsPanel) SettingsPanel->setActive(!SettingsPanel->activeSelf());
    else setActive(SettingsPanel, false, "SettingsPanel");
}

void Manager::ShowInfo() {
    PlaySound(SoundsEff::ClickSound);
    if (InfoPanel) InfoPanel->setActive(!InfoPanel->activeSelf());
    else setActive(InfoPanel, false, "InfoPanel");
}

void Manager::ToggleSound() {
    const int a = eng::settings().getInt("SoundOn", 1);
    PlaySound(SoundsEff::ClickSound);
    eng::AudioSource* music = BGMusicSrc.get();
    if (a <= 0) {
        setActive(SoundOnBtn, true, "SoundOnBtn");
        setActive(SoundOffBtn, false, "SoundOffBtn");
        if (!GameSound::isPlaying(music)) GameSound::play(music);
        eng::settings().setInt("SoundOn", 1);
    } else {
        setActive(SoundOnBtn, false, "SoundOnBtn");
        setActive(SoundOffBtn, true, "SoundOffBtn");
        GameSound::stop(music);
        eng::settings().setInt("SoundOn", 0);
    }
    eng::settings().flush();
}

void Manager::Rate() {
    setActive(RatePanel, false, "RatePanel");
    eng::settings().setInt("Rated", 1);
    eng::settings().flush();
    Ads::Rate();
}

void Manager::RateNo() {
    setActive(RatePanel, false, "RatePanel");
    eng::settings().setInt("Rated", 1);
    eng::settings().flush();
}

void Manager::RateLater() {
    setActive(RatePanel, false, "RatePanel");
    eng::settings().setInt("ShowRate", -4);
    eng::settings().flush();
}

void Manager::QuitGame() {
    setActive(QuitPanel, false, "QuitPanel");
    eng::settings().flush();
    eng::Engine::get().requestQuit();
}

void Manager::StayInGame() {
    PlaySound(SoundsEff::ClickSound);
    setActive(QuitPanel, false, "QuitPanel");
}

void Manager::OpenUrl(const std::string& url) {
    // Only web addresses leave the game; anything else (a file, a custom scheme) is refused.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        eng::log("Manager: refused to open a non-web address");
        return;
    }
    eng::log("Open URL: " + url);
}

void Manager::Share() { Ads::Share(); }

void Manager::ShowBanner() { Ads::ShowBanner("DOWN"); }

void Manager::HideBanner() { Ads::HideBanner(); }

void Manager::ShowInterstitial() {
    AdCounter += 1;
    if (AdCounter >= 7) {
        AdCounter = 0;
        Ads::ShowInterstitial();
    }
}

void Manager::GoToLeaderBoard(int i) { LeaderBoard::LeaderboardOpen(i); }

void Manager::LogIn() { LeaderBoard::LogIn(); }

void Manager::LogOut() { LeaderBoard::LogOut(); }

void Manager::SetLeaderButton(bool i) {
    if (ButtonsLeader.size() < 2) {
        eng::log("Manager: SetLeaderButton needs two ButtonsLeader entries");
        return;
    }
    setActive(ButtonsLeader[0], !i, "ButtonsLeader[0]");
    setActive(ButtonsLeader[1], i, "ButtonsLeader[1]");
}

void Manager::LanguageLL() { TextManager::LoadLanguage(std::string("local_en")); }
