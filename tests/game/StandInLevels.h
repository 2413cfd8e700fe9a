#pragma once
// Small stand-in levels for the main scene's tests, independent of the authored level files:
// three designs repeated over the 60 level numbers.

#include <vector>

#include "engine/Object.h"

namespace game {

/// 60 level templates, each a root with a stand-in layout, planks and bottles.
std::vector<eng::Template> standInLevels();

}  // namespace game
