#pragma once
// Helpers for the engine's and the game's background threads.

namespace eng {

/// Lowers the calling thread's scheduling priority, so that background work (drawing art ahead,
/// making sound clips) yields to the game thread on a busy machine. Call it first thing in the
/// thread; does nothing where the platform cannot.
void lowerThreadPriority();

}  // namespace eng
