#pragma once
// A free-standing effects player: plays entries of its own table through the audio source on
// its own object, when the "SoundOn" setting is on.

#include <vector>

#include "engine/Object.h"

namespace eng {
class AudioClip;
class AudioSource;
}  // namespace eng

class AudioManager : public eng::Behaviour {
public:
    /// Its own effect table.
    std::vector<const eng::AudioClip*> Sounds;

    /// Takes the audio source of its own object.
    void awake() override;
    /// Plays Sounds[No] once as an overlay; nothing when sound is off or No is outside the table.
    void PlaySound(int No);

private:
    eng::Ref<eng::AudioSource> AudSrc;
};
