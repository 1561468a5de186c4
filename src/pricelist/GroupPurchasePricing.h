#pragma once

// Whether a change of a price group, or a move of items from one group to another, prices anything
// through the purchase price, decided once: the group card and its delete, the item card
// (ItemCardMovePricing) and the routes that give items a code (TPriceGroupMove) weigh each item they
// move by ItemMoveEffect; the level card asks whether the rules taken over from the level would start
// pricing from the purchase price. A user who may not see purchase prices must neither set a sale
// price from them nor overwrite the settings he cannot see: the kind, the margin and the rabat an item
// stores. Every item is weighed under the group that prices it, the one its code finds
// (LocatePriceGroup), also where two groups' codes differ only in letter case. Nothing here writes; the
// routes ask the purchase-pricing gate with the answer.

#include <QString>
#include <QStringList>
#include <vector>

#include "core/PurchasePrices.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/PriceListApi.h"

// What a price group sets of its items' base sale price: with "vlastní" unticked it imposes its
// settings on every item of the group, the recalculation from the purchase price by the fixed margin
// or rabat among them.
struct TGroupPricing : TGroupImposed {
    bool Vlastni = true;

    bool operator==(const TGroupPricing&) const = default;
};

// A level rule of a group: the code of the level it prices and the values it prices it by.
struct TLevelRule {
    QString Zkratka;
    TLevelValues Values;

    bool operator==(const TLevelRule&) const = default;
};

// A price group as it prices the items that carry its code; Exists is false when no group has the
// code, and such items keep their own settings and have no level prices.
struct TGroupState {
    bool Exists = false;
    // The stored group's key and code, where the state was read from the group's row; a state made
    // otherwise, as the group card's of the group it would store, holds 0 and no code.
    int Id = 0;
    QString Zkratka;
    TGroupPricing Pricing;
    // Every level rule, in the order stored: a level is priced by the rule whose code names it
    // (EntryOfLevel), so whether a level is priced through the purchase price is asked of that rule,
    // not of any rule whose code differs from the level's only in letter case.
    std::vector<TLevelRule> Rules;
    // The stored price levels' codes in stored order, by which the rules are matched to their levels;
    // empty in a state made otherwise, and then the codes are matched by themselves.
    QStringList LevelCodes;

    bool operator==(const TGroupState&) const = default;
};

// What a change does through the purchase price, the first found in this order.
enum class TGroupChangeEffect {
    None,
    // The group's own fixed margin, rabat or recalculation, which every item that joins it takes.
    GroupFigures,
    // An item's sale price would be set from the purchase price where it was not, or otherwise: the
    // recalculation switched on or to the other kind, or a level rule on the purchase price added or
    // changed.
    PricesFromPurchase,
    // An item's stored kind, margin or rabat would be overwritten.
    ItemFigures,
};

// What changing a group from before to after does by itself, whatever items carry its code.
TGroupChangeEffect GroupChangeEffect(const TGroupState& before, const TGroupState& after);
// What it does to an item of the given own settings that falls under `from` now and under `to` after
// the change: the next recalculation of the item applies the group it falls under. `after` is what
// the change leaves of the item's own settings (a route that moves it may switch its recalculation
// off as well); its stored figures are the ones a group could overwrite.
TGroupChangeEffect ItemMoveEffect(const TItemPricing& item, const TGroupState& from, const TGroupState& to,
                                  const TItemPricing& after);
TGroupChangeEffect ItemMoveEffect(const TItemPricing& item, const TGroupState& from, const TGroupState& to);
// What putting a new item of these settings under `to` does: nothing of it is stored yet, so only a
// sale price set from the purchase price otherwise than its own settings set it counts.
TGroupChangeEffect NewItemEffect(const TItemPricing& item, const TGroupState& to);
// Whether two margins or rabats are one figure as the cards hold and store them: a figure read back
// from the database and the same figure typed into a field are one.
bool SameFigure(long double a, long double b);

// The group as stored under its key, or the group its code (any letter case) finds, with its key (Id);
// no group for 0 or an empty code, or when none is stored so. Of two groups whose codes differ only in
// letter case, which a firm may hold from an earlier version, a code finds the first stored, as
// LocatePriceGroup finds it for the recalculation.
TGroupState StoredGroupState(int id);
TGroupState StoredGroupStateOf(const QString& code);

// The answer for the item card: moving its item of these own settings from the group of key fromId
// (0: none), the one its code finds, to the group the code toCode finds (an empty code: none), which its
// later recalculations apply and the card applies too. stored: the settings are stored ones, an edited
// item's or a copy's, which carries its original's group and settings into its own row and is weighed
// as its original; only a new item has nothing stored to lose.
[[nodiscard]] TPurchasePricing ItemCardMovePricing(const TItemPricing& item, bool stored, int fromId,
                                                   const QString& toCode);
// Whether an item of these own settings under this group has its base sale price set by the
// recalculation from the purchase price: its own switch, or the group's where the group imposes it.
bool SalePriceRecalculated(const TItemPricing& item, const TGroupState& group);

// The answer for saving the group of key id (0: a new one) that was stored under oldCode as `after`
// under code: the group's own change, its items that follow it to the new code (those of its code when
// the code finds this group; a twin that prices none moves none), and the items that already carry
// the new code and come under it. Every route that writes a group asks it.
[[nodiscard]] TPurchasePricing PriceGroupChangePricing(int id, const QString& oldCode, const QString& code,
                                                       const TGroupState& after);

// The answer for deleting the group of key id and code: its items keep the code and fall under the
// group stored next under it, or under none. A group whose code finds another one prices no item.
[[nodiscard]] TPurchasePricing PriceGroupDeletePricing(int id, const QString& code);
// The answer for saving the price level of key id and these values that was stored under oldCode under
// code: the rules taken over from it (TLevelFollowers) follow it into every group.
[[nodiscard]] TPurchasePricing PriceLevelSavePricing(int id, const QString& oldCode, const QString& code,
                                                     const TLevelValues& values);

// Why a change is refused to a user without the right; %1 the group's code.
inline constexpr const char* kGroupFiguresRefused =
    "Pevná marže, pevný rabat a automatický přepočet cenové skupiny počítají prodejní ceny jejích položek z "
    "nákupní ceny.";
inline constexpr const char* kGroupWouldPriceFromPurchase =
    "Po této změně by cenová skupina \"%1\" počítala prodejní ceny svých položek z nákupní ceny.";
inline constexpr const char* kGroupWouldOverwriteFigures =
    "Po této změně by cenová skupina \"%1\" přepsala pevnou marži, pevný rabat nebo volbu přepočtu podle "
    "marže či rabatu u svých položek.";
