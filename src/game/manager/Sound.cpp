// The game manager's effects, music and victory sequence. Every call reads "SoundOn" afresh; a
// slot or track outside its table plays nothing (logged once).

#include <set>
#include <string>
#include <utility>

#include "audio/GameSound.h"
#include "audio/SoundsEff.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "game/BottleScript.h"
#include "game/Manager.h"
#include "game/manager/ManagerInternal.h"

namespace {

bool soundOn() { return eng::settings().getInt("SoundOn", 1) >= 1; }

/// A caller's index outside its table plays nothing; said once per table and index.
void outside(const char* table, int i) {
    static std::set<std::pair<std::string, int>> logged;
    if (logged.insert({table, i}).second)
        eng::log(std::string("Manager: no ") + table + " " + eng::formatInt(i) + "; nothing played");
}

}  // namespace

void Manager::PlaySound(int No) {
    if (!soundOn()) return;
    if (No < 0 || No >= int(Sounds.size())) {
        outside("sound slot", No);
        return;
    }
    if (!AudSrc) {
        logMissingReference("AudSrc");
        return;
    }
    GameSound::playOneShot(AudSrc.get(), Sounds[std::size_t(No)]);
}

void Manager::PlayMusic(int No) {
    if (!soundOn()) return;
    if (No < 0 || No >= int(BgMusics.size())) {
        outside("music track", No);
        return;
    }
    if (!BGMusicSrc) {
        logMissingReference("BGMusicSrc");
        return;
    }
    GameSound::playClip(BGMusicSrc.get(), BgMusics[std::size_t(No)]);
}

void Manager::LevelSounds() { StartRoutine(LvlSounds(), "LvlSounds"); }

eng::Routine Manager::LvlSounds() {
    co_await eng::wait(wait1);
    PlaySound(SoundsEff::WinSound);
    co_await eng::wait(wait2);
    if (BottleScript::StarsToDisplay >= 1) {
        PlaySound(SoundsEff::StarsSound);
        co_await eng::wait(wait3);
    }
    if (BottleScript::StarsToDisplay >= 2) {
        PlaySound(SoundsEff::StarsSound);
        co_await eng::wait(wait3);
    }
    if (BottleScript::StarsToDisplay >= 3) PlaySound(SoundsEff::StarsSound);
}
