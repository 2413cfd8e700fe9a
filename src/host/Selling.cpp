// The store: price list, purchase requests and callbacks.

#include "host/Selling.h"

#include <array>

#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "host/HostCall.h"

std::optional<std::vector<std::optional<std::string>>> Selling::Prices;
std::optional<std::vector<std::string>> Selling::WithID;

namespace {
// Keeps empty parts: "a__b" split at '_' gives "a", "" and "b", and an empty text gives one empty
// part. The result therefore has at least one element, which makes parts[0] valid for the caller.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}
}  // namespace

void Selling::Buy(int i) { HostCall("Buy", eng::formatInt(i)); }

void Selling::BuyNonConsumable(int i) { HostCall("BuyNonConsumable", eng::formatInt(i)); }

void Selling::Subscribe(int i) { HostCall("Subscribe", eng::formatInt(i)); }

void Selling::CancelSubscribe(int i) { HostCall("CancelSubscribe", eng::formatInt(i)); }

// "5*1_3*0" gives two entries, so Prices has two places: "5" goes to index 1 and "3" to index 0.
bool Selling::ParsePrices(const std::string& PricesAll) {
    WithID = split(PricesAll, '_');
    // Replaces the earlier list with absent prices, one per entry. An index must therefore be
    // below the number of entries.
    Prices.emplace(WithID->size());
    for (std::size_t n = 0; n < WithID->size(); ++n) {
        const std::string& entry = (*WithID)[n];
        std::vector<std::string> parts = split(entry, '*');
        // Parts after the second are ignored.
        std::optional<long long> index = parts.size() >= 2 ? eng::parseInt(parts[1]) : std::nullopt;
        if (!index || *index < 0 || *index >= static_cast<long long>(Prices->size())) {
            eng::log("Price list: entry " + eng::formatInt(static_cast<long long>(n)) + " '" + eng::clipForLog(entry) +
                     "' has no valid product index; the rest of the list is ignored");
            return false;
        }
        (*Prices)[static_cast<std::size_t>(*index)] = parts[0];
    }
    eng::log("Priceeeeeexxx" + eng::formatInt(static_cast<long long>(Prices->size())));
    return true;
}

// The result is dropped, as a bad entry has already been logged.
void Selling::SetPrices(const std::string& PricesAll) { ParsePrices(PricesAll); }

void Selling::IsBuyed(const std::string&) {}

void Selling::Refund(const std::string&) {}

namespace {
// Both the callable methods and the callbacks allowed in awake come from this table, so a new
// callback needs an entry here.
const std::array<eng::Method, 3> kSellingMethods = {
    eng::method("SetPrices", &Selling::SetPrices),
    eng::method("IsBuyed", &Selling::IsBuyed),
    eng::method("Refund", &Selling::Refund),
};
}  // namespace

std::span<const eng::Method> Selling::methods() const { return kSellingMethods; }

void Selling::awake() {
    for (const eng::Method& m : kSellingMethods) eng::host().allowCallback(gameObject().name(), m.name);
}
