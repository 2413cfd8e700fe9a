#pragma once
// A localised label: fills the text label on its own object from the text table.

#include <string>

#include "engine/Object.h"

/// Each time its object is enabled, its label shows TextManager::GetText(STRING).
class tx_LOC : public eng::Behaviour {
public:
    /// Key of the text the label shows; set in the scene.
    std::string STRING;

    void onEnable() override;
};
