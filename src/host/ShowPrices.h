#pragma once
// The store's price labels and buy control.

#include <vector>

#include "engine/Object.h"

namespace eng {
class Label;
}

/// Fills its labels from Selling::Prices each time it is enabled.
class ShowPrices : public eng::Behaviour {
public:
    /// Label i shows the price of product i; set in the scene.
    std::vector<eng::Ref<eng::Label>> ListOfPrices;

    /// Asks the host to buy product `i`.
    void Buy(int i);

    void onEnable() override;
};
