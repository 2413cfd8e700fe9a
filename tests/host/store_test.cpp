// The store: parsing price lists, the price labels, purchase requests and callbacks.

#include "HostFixture.h"
#include "engine/UI.h"
#include "host/NotificationManager.h"
#include "host/ShowPrices.h"

using namespace hosttest;

namespace {

using Prices = std::vector<std::optional<std::string>>;

// One price text with the result ParsePrices must return and the slots it must leave. An empty
// optional is a slot that got no price.
struct PriceCase {
    std::string text;
    bool complete;
    Prices prices;
};

// Entries are separated by "_" and each is price*index. The number of entries sets the number of
// slots, so "0,99*1" fails: one entry gives slot 0 alone. Parsing stops at the first bad entry but
// keeps what came before: in "a*0__b*2" the empty middle entry ends it, and slot 2 stays empty
// although b would fit there.
TEST_F(HostTest, PriceListTable) {
    const std::vector<PriceCase> cases = {
        {"1,99*1_0,99*0", true, {"0,99", "1,99"}},
        {"0,99*0", true, {"0,99"}},
        {"0,99*1", false, {std::nullopt}},
        {"a*0_b*0", true, {"b", std::nullopt}},  // the repeat keeps the later entry; index 1 stays empty
        {"a*1_b*1_c*0", true, {"c", "b", std::nullopt}},
        {"x*0*extra_y*1", true, {"x", "y"}},
        {"a*0_", false, {"a", std::nullopt}},
        {"a*0__b*2", false, {"a", std::nullopt, std::nullopt}},
        {"", false, {std::nullopt}},
        {"a*zero", false, {std::nullopt}},
        {"a*-1", false, {std::nullopt}},
        {"a*0_b*5", false, {"a", std::nullopt}},
        {"a", false, {std::nullopt}},
        {std::string(100000, 'p'), false, {std::nullopt}},  // logged as a short prefix and its length
    };
    for (const PriceCase& c : cases) {
        newLog();
        EXPECT_EQ(Selling::ParsePrices(c.text), c.complete) << c.text;
        ASSERT_TRUE(Selling::Prices.has_value());
        EXPECT_EQ(*Selling::Prices, c.prices) << c.text;
        // WithID is sized like Prices even when parsing fails.
        EXPECT_EQ(Selling::WithID->size(), c.prices.size()) << c.text;
        std::vector<std::string> lines = newLog();
        EXPECT_EQ(contains(lines, "Priceeeeeexxx" + std::to_string(c.prices.size())), c.complete) << c.text;
        EXPECT_EQ(lines.size(), 1u) << c.text << ": one line, the count or the error";
        for (const std::string& l : lines) EXPECT_LT(l.size(), 200u) << l.substr(0, 100);
    }
    Selling::ParsePrices("1,99*1_0,99*0");
    // Prices is ordered by index, while WithID keeps the raw entries in the order of the text.
    EXPECT_EQ(*Selling::WithID, (std::vector<std::string>{"1,99*1", "0,99*0"})) << "in the order received";
}

TEST_F(HostTest, PricesReachTheLabelsWhenTheyAreEnabled) {
    eng::GameObject& store = eng::createObject("Store");
    // The store is inactive while the labels are attached, so the first enable already sees the
    // full list.
    store.setActive(false);
    ShowPrices& show = store.addComponent<ShowPrices>();
    std::vector<eng::Label*> labels;
    for (int i = 0; i < 3; ++i) {
        eng::Label& l = eng::createObject("Price" + std::to_string(i), &store.transform())
                            .addComponent<eng::Label>("scene");
        labels.push_back(&l);
        show.ListOfPrices.emplace_back(&l);
    }
    store.setActive(true);
    EXPECT_TRUE(contains(newLog(), "SetPrices"));
    for (eng::Label* l : labels) EXPECT_EQ(l->text, "scene") << "no price list yet";

    eng::GameObject& sellingObj = eng::createObject("Selling");
    sellingObj.addComponent<Selling>();
    // The entries arrive out of order; by index they fill the slots with 1, 2, 3 and 4, one more
    // than there are labels.
    EXPECT_TRUE(eng::host().deliver("Selling", "SetPrices", "1*0_3*2_2*1_4*3"));
    EXPECT_EQ(labels[0]->text, "scene") << "not refreshed while showing";
    // Labels are filled on enable, so the object is switched off and on to pick up a new list.
    store.setActive(false);
    store.setActive(true);
    EXPECT_EQ(labels[0]->text, "1");
    EXPECT_EQ(labels[1]->text, "2");
    EXPECT_EQ(labels[2]->text, "3") << "more prices than labels: the extra one is not shown";

    // One entry makes one slot, and index 1 lies outside it. Slot 0 is therefore left empty, and
    // label 0 must lose its old "1" instead of keeping it.
    eng::host().deliver("Selling", "SetPrices", "9*1");
    store.setActive(false);
    store.setActive(true);
    EXPECT_EQ(labels[0]->text, "") << "a product without a price empties its label";
}

TEST_F(HostTest, PurchaseRequestsAndCallbacks) {
    withHost();
    eng::GameObject& o = eng::createObject("Selling");
    Selling& selling = o.addComponent<Selling>();
    ShowPrices& show = eng::createObject("Show").addComponent<ShowPrices>();
    newCalls();
    show.Buy(1);
    selling.BuyNonConsumable(2);
    selling.Subscribe(3);
    selling.CancelSubscribe(4);
    NotificationManager note;
    // Check must send nothing: the expected list below ends with CancelSubscribe.
    note.Check();
    EXPECT_EQ(newCalls(),
              (std::vector<Call>{
                  {"Buy", "1"}, {"BuyNonConsumable", "2"}, {"Subscribe", "3"}, {"CancelSubscribe", "4"}}));
    Selling::ParsePrices("a*0");
    // An index in the list, one outside it and a text that is no number: deliver accepts each, and
    // neither callback changes the prices or sends a request.
    for (const char* what : {"0", "7", "x"}) {
        EXPECT_TRUE(eng::host().deliver("Selling", "IsBuyed", what));
        EXPECT_TRUE(eng::host().deliver("Selling", "Refund", what));
    }
    EXPECT_EQ(*Selling::Prices, Prices{"a"}) << "purchases change nothing";
    EXPECT_TRUE(newCalls().empty());
}

}  // namespace
