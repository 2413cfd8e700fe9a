#pragma once
// SDL2_mixer and SDL2_image, reached through one table of functions each (engine only).
//
// On the desktop build (TOPPLE_LOAD_MEDIA_LATE) neither library is linked: each is loaded by its
// file name when first needed (the mixer when the audio device is first opened, the image library
// when a picture is first read or written), so a start does not pay for their dependencies before
// its first frame. Otherwise the tables hold the linked functions. Either way the tables have the
// libraries' own declarations; a table, once had, stays valid for the life of the process.

#include <string>

#include "engine/MediaLoad.h"

#include <SDL_image.h>
#include <SDL_mixer.h>

namespace eng::media {

#define TOPPLE_MIXER_FUNCTIONS(X)                                                                  \
    X(OpenAudio) X(CloseAudio) X(QuerySpec) X(AllocateChannels) X(SetPostMix) X(LoadWAV_RW)          \
    X(QuickLoad_RAW) X(FreeChunk) X(RegisterEffect) X(UnregisterAllEffects) X(PlayChannel)          \
    X(HaltChannel) X(Playing) X(Volume) X(Pause) X(Resume) X(GetChunk)

#define TOPPLE_IMAGE_FUNCTIONS(X) X(Load_RW) X(SavePNG)

struct MixerLib {
#define TOPPLE_MEMBER(f) decltype(&Mix_##f) f = nullptr;
    TOPPLE_MIXER_FUNCTIONS(TOPPLE_MEMBER)
#undef TOPPLE_MEMBER
};

struct ImageLib {
#define TOPPLE_MEMBER(f) decltype(&IMG_##f) f = nullptr;
    TOPPLE_IMAGE_FUNCTIONS(TOPPLE_MEMBER)
#undef TOPPLE_MEMBER
};

/// The mixer's table, loading the library on the first call (any thread; a call while another
/// thread loads it waits for that load). Null when it cannot be loaded, with the reason in `why`.
const MixerLib* mixerLib(std::string* why = nullptr);
/// The same for SDL2_image.
const ImageLib* imageLib(std::string* why = nullptr);

}  // namespace eng::media
