#pragma once
// The process-wide audio device, for tests (engine only).

namespace eng {

/// Closes the audio device if it is open (no audio system may be playing on it), so that the
/// next audio system opens it anew: with the mixer library found then (see MediaLibs.h).
void closeAudioDevice();

}  // namespace eng
