// The store's price labels.

#include "host/ShowPrices.h"

#include "engine/Log.h"
#include "engine/UI.h"
#include "host/Selling.h"

void ShowPrices::Buy(int i) { Selling::Buy(i); }

void ShowPrices::onEnable() {
    eng::log("SetPrices");
    if (!Selling::Prices) return;
    const auto& prices = *Selling::Prices;
    // Stops at the shorter list: with three prices and five labels the last two keep their text.
    // An absent price shows as empty text.
    for (std::size_t i = 0; i < prices.size() && i < ListOfPrices.size(); ++i)
        if (eng::Label* label = ListOfPrices[i].get()) label->text = prices[i].value_or("");
}
