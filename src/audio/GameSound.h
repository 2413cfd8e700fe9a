#pragma once
// The game's thin adapter over the engine's audio players, so game code names clips and
// sources without knowing how a backend plays them. Every function accepts nullptr.

#include "engine/Object.h"

namespace eng {
class AudioClip;
class AudioSource;
}  // namespace eng

namespace GameSound {

/// The audio source on `o`, or nullptr.
eng::Ref<eng::AudioSource> sourceOn(eng::GameObject& o);
/// Plays `clip` once over whatever `src` is playing.
void playOneShot(eng::AudioSource* src, const eng::AudioClip* clip);
/// Makes `clip` the clip of `src` and starts it from the beginning.
void playClip(eng::AudioSource* src, const eng::AudioClip* clip);
/// Starts `src` with the clip it holds.
void play(eng::AudioSource* src);
void stop(eng::AudioSource* src);
bool isPlaying(eng::AudioSource* src);

}  // namespace GameSound
