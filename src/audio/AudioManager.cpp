// The free-standing effects player.

#include "audio/AudioManager.h"

#include "audio/GameSound.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"

// The source is looked up once and kept, while PlaySound reads the setting on every call.
void AudioManager::awake() { AudSrc = GameSound::sourceOn(gameObject()); }

void AudioManager::PlaySound(int No) {
    if (eng::settings().getInt("SoundOn", 1) < 1) return;
    // Rejects -1 before the cast to an unsigned index; an empty table rejects every No.
    if (No < 0 || No >= int(Sounds.size())) {
        eng::log("AudioManager: no sound in slot " + eng::formatInt(No));
        return;
    }
    if (!AudSrc) {
        eng::log("AudioManager: no audio source on " + gameObject().name());
        return;
    }
    // A null table entry is dropped silently here.
    GameSound::playOneShot(AudSrc.get(), Sounds[std::size_t(No)]);
}
