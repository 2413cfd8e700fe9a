// The adapter over the engine's audio players: every function accepts nullptr.

#include "audio/GameSound.h"

#include "engine/Audio.h"

namespace GameSound {

// Forwards to the engine's audio source behind null checks, so a missing source makes a call do
// nothing.
eng::Ref<eng::AudioSource> sourceOn(eng::GameObject& o) { return o.getComponent<eng::AudioSource>(); }

void playOneShot(eng::AudioSource* src, const eng::AudioClip* clip) {
    if (src && clip) src->playOneShot(clip);
}

void playClip(eng::AudioSource* src, const eng::AudioClip* clip) {
    // A null clip leaves the source's current clip in place.
    if (!src || !clip) return;
    // Assigned first, because play() takes no clip argument.
    src->clip = clip;
    src->play();
}

void play(eng::AudioSource* src) {
    if (src) src->play();
}

void stop(eng::AudioSource* src) {
    if (src) src->stop();
}

bool isPlaying(eng::AudioSource* src) { return src && src->isPlaying(); }

}  // namespace GameSound
