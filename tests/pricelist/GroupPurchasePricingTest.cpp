#include <gtest/gtest.h>

#include <functional>

#include "pricelist/GroupPurchasePricing.h"

// What a change of a price group does through the purchase price: by itself, and to an item that
// falls under the group before and after it. Marked by kinds: own (each item its own settings),
// imposed (the group's settings replace the items'), with or without the recalculation, with or
// without a level rule on the purchase price, and no group at all for a code no group has.

namespace {

TGroupState Group(const std::function<void(TGroupState&)>& change = {}) {
    TGroupState g;
    g.Exists = true;
    if (change) change(g);
    return g;
}

TLevelRule PurchaseRule(double value) {
    TLevelValues v;
    v.Hodnota = value;
    v.TypHodnoty = TLevelValueKind::Margin;
    v.VychCena = TLevelStartPrice::Purchase;
    return {"VO", v};
}

// A rule of the level of the code: a margin of 10 % on the purchase price, or a discount of 10 % off
// the sale price.
TLevelRule Rule(const char* code, bool onPurchase) {
    TLevelRule rule = PurchaseRule(10);
    rule.Zkratka = QString::fromLatin1(code);
    if (!onPurchase) {
        rule.Values.TypHodnoty = TLevelValueKind::Discount;
        rule.Values.VychCena = TLevelStartPrice::Sale;
    }
    return rule;
}

// A group as read from its stored row.
TGroupState Stored(const std::function<void(TPriceGroupRow&)>& change) {
    TPriceGroupRow row;
    change(row);
    TGroupState g;
    g.Exists = true;
    g.Pricing = {GroupImposed(row), row.Vlastni};
    return g;
}

// Imposes no recalculation and a fixed margin of 0, as the group of a firm that keeps its items'
// margins on the items.
const TGroupState kOwn = Group();
const TGroupState kImposedMargin0 = Group([](TGroupState& g) { g.Pricing.Vlastni = false; });
const TGroupState kImposedRecalc0 = Group([](TGroupState& g) {
    g.Pricing.Vlastni = false;
    g.Pricing.Prepocitat = true;
});
const TGroupState kImposedRecalc20 = Group([](TGroupState& g) {
    g.Pricing.Vlastni = false;
    g.Pricing.Prepocitat = true;
    g.Pricing.Marze = 20;
});
const TGroupState kNone;
// No own settings, no recalculation: the kind margin and both figures, which the group writes over its
// items' own at their next recalculation.
const TGroupState kImposedKind = Group([](TGroupState& g) {
    g.Pricing.Vlastni = false;
    g.Pricing.Marze = 25;
    g.Pricing.Rabat = 20;
});

}  // namespace

// A group's own fixed margin, rabat, recalculation and its kind are the right's whatever its items,
// as every item that joins the group takes them; a level rule on the purchase price added or
// changed is too. Its own-settings box, and a rule that goes, are not by themselves.
TEST(GroupPurchasePricingTest, AGroupsOwnPurchaseFiguresAndRulesNeedTheRight) {
    const struct {
        const char* name;
        TGroupState before, after;
        TGroupChangeEffect effect;
    } kCases[] = {
        {"nothing changed", kImposedRecalc20, kImposedRecalc20, TGroupChangeEffect::None},
        {"the own-settings box alone", kOwn, kImposedMargin0, TGroupChangeEffect::None},
        {"the margin under own settings", kOwn, Group([](TGroupState& g) { g.Pricing.Marze = 5; }),
         TGroupChangeEffect::GroupFigures},
        {"the rabat", kOwn, Group([](TGroupState& g) { g.Pricing.Rabat = 10; }),
         TGroupChangeEffect::GroupFigures},
        {"margin to rabat", kImposedRecalc20, Group([](TGroupState& g) {
             g = kImposedRecalc20;
             g.Pricing.TypHodnoty = TItemValueRule::FixedRabat;
         }),
         TGroupChangeEffect::GroupFigures},
        {"the recalculation switched off", kImposedRecalc0, kImposedMargin0,
         TGroupChangeEffect::GroupFigures},
        {"a stored kind no choice offers, saved as the margin it reads as", Stored([](TPriceGroupRow& row) {
             row.Vlastni = false;
             row.Prepocitat = true;
             row.Marze = 20;
             row.TypHodnoty = 2;
         }),
         kImposedRecalc20, TGroupChangeEffect::None},
        {"a rule on the purchase price added", kOwn,
         Group([](TGroupState& g) { g.Rules = {PurchaseRule(10)}; }), TGroupChangeEffect::PricesFromPurchase},
        {"that rule's value changed", Group([](TGroupState& g) { g.Rules = {PurchaseRule(10)}; }),
         Group([](TGroupState& g) { g.Rules = {PurchaseRule(12)}; }), TGroupChangeEffect::PricesFromPurchase},
        {"that rule removed", Group([](TGroupState& g) { g.Rules = {PurchaseRule(10)}; }), kOwn,
         TGroupChangeEffect::None},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupChangeEffect(c.before, c.after), c.effect);
    }
}

// What an item's next recalculation does differently after the change, from the item's own stored
// settings and the group it falls under before and after: a group that takes its settings away
// writes its own over them, one that gives them back writes nothing.
TEST(GroupPurchasePricingTest, AnItemNeedsTheRightWhenItsMarginIsOverwrittenOrItsPriceComesFromThePurchase) {
    const TItemPricing hidden{false, 0, 50.61, 0};    // its own margin, not recalculated
    const TItemPricing recalculated{true, 0, 20, 0};  // repriced under kImposedRecalc20
    const TItemPricing ownRecalc30{true, 0, 30, 0};   // recalculated by its own margin of 30
    const TItemPricing withRabat{false, 0, 0, 10};    // its own rabat
    const struct {
        const char* name;
        TItemPricing item;
        TGroupState from, to;
        TGroupChangeEffect effect;
    } kCases[] = {
        // The own-settings box unticked on a group of fixed margin 0: the hidden margins go.
        {"own settings taken away, margin 0 over 50,61", hidden, kOwn, kImposedMargin0,
         TGroupChangeEffect::ItemFigures},
        {"own settings taken away, the same margin", TItemPricing{false, 0, 0, 0}, kOwn, kImposedMargin0,
         TGroupChangeEffect::None},
        {"a rabat overwritten", withRabat, kOwn, kImposedMargin0, TGroupChangeEffect::ItemFigures},
        {"the same imposing group", hidden, kImposedMargin0, kImposedMargin0, TGroupChangeEffect::None},
        // A renamed group takes in the items of a code no group had.
        {"from no group under a recalculating one", hidden, kNone, kImposedRecalc0,
         TGroupChangeEffect::PricesFromPurchase},
        {"from no group under one with own settings", hidden, kNone, kOwn, TGroupChangeEffect::None},
        {"from no group under a rule on the purchase price", hidden, kNone,
         Group([](TGroupState& g) { g.Rules = {PurchaseRule(10)}; }), TGroupChangeEffect::PricesFromPurchase},
        {"already priced so by its own settings", TItemPricing{true, 0, 0, 0}, kNone, kImposedRecalc0,
         TGroupChangeEffect::None},
        {"the recalculation to the rabat", recalculated, kImposedRecalc20, Group([](TGroupState& g) {
             g = kImposedRecalc20;
             g.Pricing.TypHodnoty = TItemValueRule::FixedRabat;
         }),
         TGroupChangeEffect::PricesFromPurchase},
        {"another margin recalculated", recalculated, kImposedRecalc20, kImposedRecalc0,
         TGroupChangeEffect::PricesFromPurchase},
        {"the recalculation switched off", recalculated, kImposedRecalc20, Group([](TGroupState& g) {
             g = kImposedRecalc20;
             g.Pricing.Prepocitat = false;
         }),
         TGroupChangeEffect::None},
        // Own settings given back: nothing is written, unless the item's own recalculation then
        // prices it from the purchase price otherwise than the group did.
        {"own settings given back after a repricing", recalculated, kImposedRecalc20, kOwn,
         TGroupChangeEffect::None},
        {"own settings given back to another margin", ownRecalc30, kImposedRecalc20, kOwn,
         TGroupChangeEffect::PricesFromPurchase},
        {"own settings given back, no recalculation", hidden, kImposedMargin0, kOwn,
         TGroupChangeEffect::None},
        {"the group deleted", hidden, kImposedMargin0, kNone, TGroupChangeEffect::None},
        {"a rule on the purchase price kept", hidden,
         Group([](TGroupState& g) { g.Rules = {PurchaseRule(10)}; }),
         Group([](TGroupState& g) { g.Rules = {PurchaseRule(10)}; }), TGroupChangeEffect::None},
        {"a rule on the purchase price removed", hidden,
         Group([](TGroupState& g) { g.Rules = {PurchaseRule(10)}; }), kOwn, TGroupChangeEffect::None},
        // The kind is written over the item's as the figures are, though its recalculation is off:
        // switched on later, the item would price by the group's kind.
        {"the margin kind over a rabat kind of the same figures", TItemPricing{false, 1, 25, 20}, kNone,
         kImposedKind, TGroupChangeEffect::ItemFigures},
        {"the same kind and figures", TItemPricing{false, 0, 25, 20}, kNone, kImposedKind,
         TGroupChangeEffect::None},
        {"a stored kind no choice offers reads as the margin", TItemPricing{false, 7, 25, 20}, kNone,
         kImposedKind, TGroupChangeEffect::None},
        {"the kind given back by a group of own settings", TItemPricing{false, 1, 25, 20}, kImposedKind, kOwn,
         TGroupChangeEffect::None},
        {"the recalculation to the kind the item does not price by", TItemPricing{true, 1, 25, 20}, kNone,
         Group([](TGroupState& g) {
             g = kImposedKind;
             g.Pricing.Prepocitat = true;
         }),
         TGroupChangeEffect::PricesFromPurchase},
        {"the recalculation switched off, the kind kept", TItemPricing{true, 1, 25, 20}, kNone,
         Group([](TGroupState& g) {
             g = kImposedKind;
             g.Pricing.TypHodnoty = TItemValueRule::FixedRabat;
         }),
         TGroupChangeEffect::None},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemMoveEffect(c.item, c.from, c.to), c.effect);
    }
}

// A margin read back from the database as a double and the same margin typed into the card's field
// are one figure: a clerk who changes nothing of it changes nothing through the purchase price.
TEST(GroupPurchasePricingTest, AFigureTypedAsStoredIsNoChange) {
    const TGroupState stored = Group([](TGroupState& g) {
        g.Pricing.Marze = static_cast<long double>(12.35);
        g.Pricing.Rabat = static_cast<long double>(7.1);
    });
    const TGroupState typed = Group([](TGroupState& g) {
        g.Pricing.Marze = 12.35L;
        g.Pricing.Rabat = 7.1L;
    });
    ASSERT_NE(stored.Pricing.Marze, typed.Pricing.Marze);
    EXPECT_EQ(GroupChangeEffect(stored, typed), TGroupChangeEffect::None);
    EXPECT_EQ(GroupChangeEffect(stored, Group([](TGroupState& g) {
                                    g.Pricing.Marze = 12.36L;
                                    g.Pricing.Rabat = 7.1L;
                                })),
              TGroupChangeEffect::GroupFigures);
    // An item whose stored margin is the group's takes nothing new from it.
    TGroupState imposing = typed;
    imposing.Pricing.Vlastni = false;
    EXPECT_EQ(ItemMoveEffect(TItemPricing{false, 0, 12.35, 7.1}, kNone, imposing), TGroupChangeEffect::None);
}

// What a route leaves of the item's own settings besides its group counts with the move: a
// recalculation it switches off prices nothing, and a new item, which has no stored margin to lose,
// needs the right only where its sale price would come from the purchase price otherwise than by its
// own settings.
TEST(GroupPurchasePricingTest, AMoveCountsWhatTheRouteLeavesOfTheItemAndANewItemLosesNothing) {
    const TItemPricing ownRecalc30{true, 0, 30, 0};
    const TItemPricing switchedOff{false, 0, 30, 0};
    const TGroupState rule = Group([](TGroupState& g) { g.Rules = {PurchaseRule(10)}; });
    EXPECT_EQ(ItemMoveEffect(ownRecalc30, kImposedMargin0, kNone), TGroupChangeEffect::PricesFromPurchase);
    EXPECT_EQ(ItemMoveEffect(ownRecalc30, kImposedMargin0, kNone, switchedOff), TGroupChangeEffect::None);
    // Switched off under a group that imposes its own recalculation, the group's still prices it.
    EXPECT_EQ(ItemMoveEffect(switchedOff, kNone, kImposedRecalc0, switchedOff),
              TGroupChangeEffect::PricesFromPurchase);

    const struct {
        const char* name;
        TItemPricing item;
        TGroupState to;
        TGroupChangeEffect effect;
    } kCases[] = {
        {"under a group of a fixed margin", TItemPricing{false, 0, 50, 0}, kImposedMargin0,
         TGroupChangeEffect::None},
        {"under a recalculating group", TItemPricing{}, kImposedRecalc20,
         TGroupChangeEffect::PricesFromPurchase},
        {"under a rule on the purchase price", TItemPricing{}, rule, TGroupChangeEffect::PricesFromPurchase},
        {"by its own recalculation under own settings", ownRecalc30, kOwn, TGroupChangeEffect::None},
        {"by its own recalculation under a group of another margin", ownRecalc30, kImposedRecalc20,
         TGroupChangeEffect::PricesFromPurchase},
        {"under no group", TItemPricing{}, kNone, TGroupChangeEffect::None},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewItemEffect(c.item, c.to), c.effect);
    }
}

// Of the settings a group imposes, the price kind and the rounding are on the clerk's card to see and
// set; every other one is hidden from him and weighed, each changed alone on a group that imposes its
// recalculation by a margin of 20: on the group itself, and for an item that comes under the changed
// group from the one before.
TEST(GroupPurchasePricingTest, OfWhatAGroupImposesOnlyThePriceKindAndTheRoundingAreTheClerks) {
    const auto imposing = [](const std::function<void(TPriceGroupRow&)>& change) {
        return Stored([&change](TPriceGroupRow& row) {
            row.Vlastni = false;
            row.Prepocitat = true;
            row.Marze = 20;
            row.Rabat = 10;
            change(row);
        });
    };
    const TGroupState before = imposing([](TPriceGroupRow&) {});
    const TItemPricing item{false, 0, 0, 0};
    const struct {
        const char* name;
        std::function<void(TPriceGroupRow&)> change;
        TGroupChangeEffect group, moved;
    } kCases[] = {
        {"the price kind", [](TPriceGroupRow& r) { r.SDPH = true; }, TGroupChangeEffect::None,
         TGroupChangeEffect::None},
        {"the rounding", [](TPriceGroupRow& r) { r.Zaok = 1; }, TGroupChangeEffect::None,
         TGroupChangeEffect::None},
        // Switched off, it sets no price: the item keeps the one it has.
        {"the recalculation", [](TPriceGroupRow& r) { r.Prepocitat = false; },
         TGroupChangeEffect::GroupFigures, TGroupChangeEffect::None},
        {"its kind", [](TPriceGroupRow& r) { r.TypHodnoty = 1; }, TGroupChangeEffect::GroupFigures,
         TGroupChangeEffect::PricesFromPurchase},
        {"the margin", [](TPriceGroupRow& r) { r.Marze = 25; }, TGroupChangeEffect::GroupFigures,
         TGroupChangeEffect::PricesFromPurchase},
        // Unused by the recalculation by the margin, and still written over the item's.
        {"the rabat", [](TPriceGroupRow& r) { r.Rabat = 15; }, TGroupChangeEffect::GroupFigures,
         TGroupChangeEffect::ItemFigures},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const TGroupState after = imposing(c.change);
        EXPECT_EQ(GroupChangeEffect(before, after), c.group);
        EXPECT_EQ(ItemMoveEffect(item, before, after), c.moved);
    }
}

// An earlier version could leave two price levels whose codes differ only in letter case, each with a
// rule in one group. A level is priced by the rule of exactly its code, so a rule on the purchase price
// for "VIP" says nothing of how "vip" is priced. These states hold no stored levels, so the codes alone
// tell which rule is whose: exactly, else the first in another case.
TEST(GroupPurchasePricingTest, ARuleOnThePurchasePriceCountsOnlyForTheLevelItsCodeNames) {
    const auto rules = [](std::vector<TLevelRule> r) { return Group([&r](TGroupState& g) { g.Rules = r; }); };
    const TItemPricing item{false, 0, 25, 0};
    const struct {
        const char* name;
        TGroupState from, to;
        TGroupChangeEffect effect;
    } kCases[] = {
        {"vip on the purchase price where only VIP was", rules({Rule("VIP", true), Rule("vip", false)}),
         rules({Rule("vip", true)}), TGroupChangeEffect::PricesFromPurchase},
        {"the same, the twins stored the other way", rules({Rule("vip", false), Rule("VIP", true)}),
         rules({Rule("vip", true)}), TGroupChangeEffect::PricesFromPurchase},
        {"VIP on the purchase price where only vip was", rules({Rule("vip", true), Rule("VIP", false)}),
         rules({Rule("VIP", true)}), TGroupChangeEffect::PricesFromPurchase},
        {"each twin as it was, stored the other way", rules({Rule("VIP", true), Rule("vip", false)}),
         rules({Rule("vip", false), Rule("VIP", true)}), TGroupChangeEffect::None},
        {"a code without a twin priced by the same rule in another case", rules({Rule("VIP", true)}),
         rules({Rule("vip", true)}), TGroupChangeEffect::None},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupChangeEffect(c.from, c.to), c.effect);
        EXPECT_EQ(ItemMoveEffect(item, c.from, c.to), c.effect);
    }
}

// The weigh of a group change matches every rule to the level its code names among the stored levels,
// as the pricing does: a level priced through the purchase price after the change where it was not
// before needs the right, whichever rule goes or comes. A level that loses its own rule is priced by the
// base sale price, not by its twin's rule; where one level had two rules (its code written twice),
// removing the one that priced it hands it to the other.
TEST(GroupPurchasePricingTest, EveryLevelNamedBeforeOrAfterIsWeighedByItsOwnRule) {
    const auto rules = [](QStringList levels, std::vector<TLevelRule> r) {
        return Group([&](TGroupState& g) {
            g.LevelCodes = levels;
            g.Rules = r;
        });
    };
    const QStringList twins{"VIP", "vip"};
    const QStringList onlyVip{"VIP"};
    const TItemPricing item{false, 0, 25, 0};
    const struct {
        const char* name;
        TGroupState from, to;
        TGroupChangeEffect effect;
    } kCases[] = {
        {"vip's rule removed beside VIP's on the purchase price",
         rules(twins, {Rule("VIP", true), Rule("vip", false)}), rules(twins, {Rule("VIP", true)}),
         TGroupChangeEffect::None},
        {"the level's own rule removed, its second one on the purchase price",
         rules(onlyVip, {Rule("VIP", false), Rule("vip", true)}), rules(onlyVip, {Rule("vip", true)}),
         TGroupChangeEffect::PricesFromPurchase},
        {"a rule on the purchase price for a code that names vip",
         rules({"vip", "VIP"}, {Rule("VIP", false)}),
         rules({"vip", "VIP"}, {Rule("VIP", false), Rule("Vip", true)}),
         TGroupChangeEffect::PricesFromPurchase},
        {"the only level's rule written in another case", rules(onlyVip, {Rule("VIP", true)}),
         rules(onlyVip, {Rule("vip", true)}), TGroupChangeEffect::None},
        {"each twin as it was, stored the other way", rules(twins, {Rule("VIP", true), Rule("vip", false)}),
         rules(twins, {Rule("vip", false), Rule("VIP", true)}), TGroupChangeEffect::None},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupChangeEffect(c.from, c.to), c.effect);
        EXPECT_EQ(ItemMoveEffect(item, c.from, c.to), c.effect);
    }
}
