#pragma once
// The store: the host's price list, purchase requests and purchase callbacks.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Object.h"

/// Keeps the prices by product index and forwards purchase requests to the host.
class Selling : public eng::Behaviour {
public:
    /// Price text by product index (an index no entry named stays absent); unset before a list.
    static std::optional<std::vector<std::optional<std::string>>> Prices;
    /// The entries of the last price list, in the order received; unset before a list.
    static std::optional<std::vector<std::string>> WithID;

    /// Asks the host to buy product `i`.
    static void Buy(int i);
    void BuyNonConsumable(int i);
    void Subscribe(int i);
    void CancelSubscribe(int i);

    /// Host callback: the price list "<price>*<index>_<price>*<index>...". A bad entry stops the
    /// parsing there (logged); the prices before it stay.
    void SetPrices(const std::string& PricesAll);
    /// Host callback: product `what` was bought; nothing in the game follows it.
    void IsBuyed(const std::string& what);
    /// Host callback: product `what` was refunded; nothing in the game follows it.
    void Refund(const std::string& what);

    /// Parses a price list into WithID and Prices; false when it stopped at a bad entry.
    static bool ParsePrices(const std::string& PricesAll);

    void awake() override;
    /// Marks its object to survive scene loads (the host may send prices at any time).
    void onEnable() override;
    std::span<const eng::Method> methods() const override;
};
