#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <vector>

#include "pricelist/PriceListApi.h"

class TADOQuery;
class TDataSet;
class TMemTable;

// What a level rule's value (TypHodnoty) is: a discount off, a margin on, or a rabat to the start price.
// The numbers are those stored in the price levels and level rules.
enum class TLevelValueKind : int { Discount = 0, Margin = 1, Rabat = 2 };
// The price a level rule starts from (VychCena): the item's base sale price, or its purchase price.
enum class TLevelStartPrice : int { Sale = 0, Purchase = 1 };

// The choice-box texts of a level's kind and start price, indexed by their stored values.
QStringList LevelKindTexts();
QStringList LevelStartTexts();

// Why the card refuses a level's or a level rule's value, as the card and the transfer tell it.
inline constexpr const char* kSlevaTooHigh = "Sleva nemůže být vyšší než 100 %.";
inline constexpr const char* kRabatTooHigh = "Rabat nemůže být vyšší než 100 %.";
inline constexpr const char* kTooManyFixedLevels = "Skupina může obsahovat maximálně 3 fixní hladiny.";
// Why the group card refuses its fixed rabat, as the card and the transfer tell it: above the whole
// price, or below what its field holds (%1 that least value, as the field shows it).
inline constexpr const char* kGroupRabatTooHigh = "Pevný rabat nemůže být vyšší než 100 %.";
inline constexpr const char* kGroupRabatTooLow = "Pevný rabat nemůže být nižší než %1 %.";

// The two prices of a recalculated level: the raw price is computed from the start price s by the
// rule's kind and value h, the price of the start's own VAT kind is rounded to decimals first, and the
// other is derived from that rounded price. An unknown kind gives two zero prices.
void CalcRuleLevelPrice(TLevelValueKind typHodnoty, long double hodnota, long double startPrice,
                        bool startWithVat, int decimals, long double vatRate, long double& net,
                        long double& gross);
// The same for an item: the rule's start takes the base sale price (salePrice, in the VAT kind
// saleWithVat says) or the purchase price, which is always without VAT. A start that no card offers
// prices the level at zero, as an unknown kind does.
void CalcItemLevelPrice(TLevelValueKind typHodnoty, long double hodnota, TLevelStartPrice vychCena,
                        long double salePrice, bool saleWithVat, long double purchasePrice, int decimals,
                        long double vatRate, long double& net, long double& gross);

// The components the price rules work on (see TPriceRuleData), handed over by the main window.
void SetPriceRuleData(const TPriceRuleData& data);

// Gives the two memory tables their fields, in the order the rules and their callers expect.
void CreatePriceRuleTables(TMemTable& mtCenSkupPol, TMemTable& mtCenSkup);

// Filters the level rules to one group. A table already filtered so is left as it is: a bulk run
// prices every level of every item through the same few groups.
void FilterRulesToGroup(TDataSet& rules, int groupId);
// The fixed-level slot 1..3 of the item that carries the level the code names (EntryOfLevel among the
// filled slots, over the levels LoadPriceGroupRules read), 0 when none does.
[[nodiscard]] int FindFixedLevelSlot(const QString& levelCode, const TDataSet& item);

// The ID of the price level of a code (LevelNamedBy), -1 when there is none. The list query stays
// open on the found row.
[[nodiscard]] int FindPriceLevelId(const QString& code);

// The level a code names (LevelNamedBy) in a list of price levels held in any order, the list left
// standing on it; 0 when none, the list left where it stood.
int LocatePriceLevel(TDataSet& levels, const QString& code);

// A price level's key and code as stored.
struct TStoredCode {
    int Id = 0;
    QString Zkratka;
};
// The level a code names among levels listed in the order they were stored (CodeEntry): the level of
// exactly that code, since a rule keeps the code of the level it was taken over from and the check
// before every recalculation matches them so; else the first stored whose code differs only in letter
// case. So of two levels whose codes differ only in letter case each keeps the rules, slots and
// customers of its own code. 0 when none.
[[nodiscard]] int LevelNamedBy(const std::vector<TStoredCode>& levels, const QString& code);

// Checks that every level rule names an existing price level and that a rule taken over from its
// level still matches it. true ("stop") after the first fault has been shown in the information
// window; false when all is consistent.
[[nodiscard]] bool CheckPriceGroups();
