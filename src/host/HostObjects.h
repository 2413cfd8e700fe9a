#pragma once
// The objects that carry the host services from the first scene on.

/// Creates the persistent objects "Ads" (Ads) and "AdManager" (AdManager) unless the scene or
/// an earlier scene already has them; safe to call from every scene builder.
void EnsureHostObjects();
