#pragma once
// The game's sounds, synthesised from our own recipes.
//
// Effect slots (indices of the game manager's effect table, SoundsEff):
//    0 Pull             rubbery stretch creak as the sling is drawn
//    1 Release          springy twang with a whoosh
//    2 HitBottle        glassy clink
//    3 HitPlatform      woody knock
//    4-6 HitGrassBottle1-3   soft thumps of a bottle on grass, a little glass rattle
//    7 HitGrassBall1    fast skid and thump of the ball on grass
//    8-10 HitGrassBall2-4    soft thuds of the ball on grass
//   11 WinSound         cheerful win jingle (about 1.2 s)
//   12 StarsSound       bright star chime
//   13 ClickSound       soft UI click
//   14 PanelOutSound    soft swoosh
//   15 FailedSound      gentle descending "aww"
// Music: track 0 is the menu loop, tracks 1 and up the level loops; every track loops seamlessly.
//
// Every clip exists (name and length) from the first call; startSoundBank() synthesises the
// samples on a background thread so the first frame is not delayed. Until a clip's samples are
// ready it plays nothing on a device; the headless record lists it regardless.

#include <cstdint>
#include <vector>

#include "engine/Audio.h"

/// Number of effect slots.
constexpr int soundSlotCount = 16;

/// Starts synthesising every clip on a background thread; later calls do nothing.
void startSoundBank();
/// Blocks until every clip is ready (starts synthesis when needed).
void waitForSoundBank();
/// Whether every clip is ready.
bool soundBankReady();
/// Milliseconds the background synthesis took (0 until ready).
double soundBankMillis();

/// Effect clip of `slot`, nullptr outside 0..15.
const eng::AudioClip* soundSlot(int slot);
/// Music track `i` (0 = menu), nullptr outside 0..musicTrackCount()-1.
const eng::AudioClip* musicTrack(int i);
/// Number of music tracks (at least 3).
int musicTrackCount();

/// Synthesises slot `slot`'s samples now, on the calling thread (tests, tools); empty outside.
std::vector<std::int16_t> renderSlot(int slot);
/// Synthesises track `i` now (stereo, interleaved); empty outside.
std::vector<std::int16_t> renderTrack(int i);
