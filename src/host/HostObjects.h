#pragma once
// The objects that carry the host services from the first scene on.

/// Creates the persistent objects the host addresses by name, "Ads" (Ads), "AdManager"
/// (AdManager), "LeaderBoard" (LeaderBoard) and "Selling" (Selling), unless the scene or an
/// earlier scene already has them; safe to call from every scene builder. Made by the first
/// scene, they hear the host's callbacks from the start (a price list sent during the loading
/// screen is kept).
void EnsureHostObjects();
