#pragma once
// The first scene: a background, the game's title, a progress bar and a continue button,
// driven by LevelAsyncLoading. It also creates the persistent host-service objects.

namespace game {

/// Registers the scene "LoadingScene" with the current engine.
void registerLoadingScene();
/// Builds the loading screen's objects into the scene being built (the registered builder).
void buildLoadingScene();

}  // namespace game
