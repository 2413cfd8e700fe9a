#pragma once
// When SDL2_mixer and SDL2_image are loaded (engine only; their tables are in MediaLibs.h).

#include <string>

namespace eng::media {

/// Starts loading the mixer on a background thread (once; nothing when linked), so that the
/// frame that opens the audio device finds it loaded.
void preloadMixerLib();

/// Tests: the file names to load from now on (empty: the built-in ones). What was loaded before
/// stays loaded, and its tables stay valid; the next mixerLib() / imageLib() call loads anew.
/// Nothing changes on a build that links the libraries.
void setMediaLibNames(const std::string& mixer, const std::string& image);

/// Whether the libraries are loaded at run time (false: linked).
bool mediaLoadedLate();

}  // namespace eng::media
