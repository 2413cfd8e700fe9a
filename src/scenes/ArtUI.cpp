/*
 * Supplies a UI art hook that adds no entries.
 */
#include "scenes/ArtInternal.h"
namespace game::art {
void addUIArt(std::vector<ArtEntry>&) {}
}
