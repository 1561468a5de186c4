#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/data/MemTable.h"
#include "platform/db/Parameters.h"
#include "pricelist/PriceListApi.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/PriceRules.h"

class TDataSet;
class TField;

// The price model of one price-list item, as the item card holds it: the purchase price, the base
// sale price in the entered VAT kind and the other, the rule that may derive the sale price from
// the purchase price, and one row per price level of the item's price group. The card shows it and
// the silent recalculation of bulk runs drives it without a window, so both give the same numbers.
// It never reads or writes the database itself.

// The kind of the fixed rule that derives the base sale price (Zasoby.TypHodnoty).
enum class TItemValueRule : int { FixedMargin = 0, FixedRabat = 1 };

// The rule a stored TypHodnoty names. The choice boxes offer the two rules; a stored value they cannot
// show is read as the first choice, which is also what the recalculation makes of it.
TItemValueRule RuleChoice(int value);

// The kinds of RecalcItemPrices: the sale prices from the purchase price, or the second variant
// of the base sale price (with or without VAT) from the entered one.
enum class TRecalcKind { FromPurchase, SecondVariant };

// The two base sale prices of an item whose price without VAT is `net`, as the card holds them: the
// one of the entered kind (sdph) and the other, the price with VAT derived at the rate and rounded as
// the rounding setting says, both kept to the card's decimals.
struct TBasePrices {
    long double Entered = 0;
    long double Second = 0;
};
TBasePrices BasePricesOfNet(long double net, bool sdph, long double rate, int zaok);
// The base sale price without VAT that the item's fixed rule derives from the purchase price, before
// the VAT kinds are made of it (BasePricesOfNet). The percentages as the card's fields hold them.
long double SaleNetFromPurchase(TItemValueRule rule, long double purchase, long double marze,
                                long double rabat, int zaok);

// The settings of a price group that its items may have to take over.
struct TPriceGroupRow {
    int ID = 0;
    QString Zkratka;
    bool Vlastni = false;
    bool Prepocitat = false;
    int TypHodnoty = 0;
    double Marze = 0;
    double Rabat = 0;
    bool SDPH = false;
    int Zaok = 0;
};
TPriceGroupRow ReadPriceGroupRow(const TDataSet& group);

// What a price group whose items do not keep their own settings writes over each item's at its next
// recalculation, as the item card holds it: every setting of the base sale price. The card, the bulk
// recalculation and the weigh of who may change what a group imposes all take it from GroupImposed,
// so that a setting added here is imposed and weighed alike.
struct TGroupImposed {
    bool Prepocitat = false;
    TItemValueRule TypHodnoty = TItemValueRule::FixedMargin;
    long double Marze = 0;
    long double Rabat = 0;
    bool SDPH = false;
    int Zaok = 0;

    bool operator==(const TGroupImposed&) const = default;
};
// What the group of this row imposes, read as the card reads a stored item: the kind through
// RuleChoice, the rounding through ZaokOf, the margin and the rabat to the card's decimals.
TGroupImposed GroupImposed(const TPriceGroupRow& group);

// A level rule of a price group, and the level row of an item priced by it (the values of a row
// of the card's level list, without the list).
struct TItemLevel {
    QString Zkratka;
    bool SDPH = false;
    double Hodnota = 0;
    TLevelValueKind TypHodnoty = TLevelValueKind::Discount;
    TLevelStartPrice VychCena = TLevelStartPrice::Sale;
    int Zaok = 0;
    bool Prepocitat = false;
    double PrCenaSDPH = 0;
    double PrCenaBDPH = 0;
};
TItemLevel ReadLevelRule(const TDataSet& rules);

// A fixed level as the item keeps it in one of its three slots.
struct TFixedLevelSlot {
    double PrCenaSDPH = 0;
    double PrCenaBDPH = 0;
    bool SDPH = false;
    QString CenHlad;
};

class TItemPriceCalc {
public:
    TItemPriceCalc();

    // --- the card's price values, as its fields give them back
    long double NakCena = 0;
    long double ProdCena = 0;     // the base sale price of the entered kind
    long double PrCenaDruha = 0;  // the other variant
    bool SDPH = false;            // the entered kind: true "s daní"
    long double SazbaDPH = 0;     // the VAT rate in %
    int Zaok = 0;
    bool Prepocitat = false;
    TItemValueRule TypHodnoty = TItemValueRule::FixedMargin;
    long double Marze = 0;
    long double Rabat = 0;
    bool Chyba = false;
    // The item's price group: its code and key; an empty code means none.
    QString CenSkupina;
    int CenSkupinaId = 0;

    // "Skutečnost": what the current prices make of the margin and the rabat; never stored.
    long double MarzeSkut = 0;
    long double RabatSkut = 0;

    // The stored price levels' codes in stored order (StoredLevelCodes): a level row finds its fixed slot,
    // and a rule its row, by the level their codes name. Empty, codes are matched by themselves alone.
    QStringList LevelCodes;

    // The level rows of the item's price group (mtSezCenHlad of the card).
    TMemTable mtSezCenHlad;

    // Runs after every RecalcItemPrices: the card refreshes its profit calculator from it.
    std::function<void()> OnPricesChanged;

    // Back to a fresh card: every price 0, "pevné marže", "nezaokrouhlovat", no group, no levels.
    void Reset();
    // The decimals of the card's rounding choice.
    int Decimals() const;
    // The base sale price without VAT, whichever kind was entered.
    long double NetBasePrice() const;

    void RecalcFromFixedMargin(bool apply);
    void RecalcFromFixedRabat(bool apply);
    void RecalcSecondBasePrice();
    void RecalcItemPrices(TRecalcKind kind);
    void RecalcItemPriceLevels();

    // The price columns of a stored item row (Chyba, Zaok, Prepocitat, SazbaDPH, SDPH, NakCena,
    // Marze, Rabat, TypHodnoty and the two base prices by SDPH).
    void LoadPrices(const TDataSet& item);
    // A price group whose items do not keep their own settings imposes them; the base prices are
    // then read from the row again by the group's VAT kind. group stands on the group's row.
    void ImposeGroupSettings(const TDataSet& group, const TDataSet& item);
    // The same when a group is picked on the card: the numbers stay where they are and only their
    // meaning changes with the kind.
    void TakeGroupSettings(const TDataSet& group);
    // One level row per rule of the group, in the rules' order, each priced from the stored item
    // through CalcLevelPrice. rules are the group's rules as the price rules keep them.
    void BuildLevelRows(TDataSet& rules, const TDataSet& item);
    // Puts the rules of a newly picked group over the level rows: a level the item already had
    // keeps its row (and a fixed one its prices), new levels start at 0, the rest go.
    void MergeLevelRows(TDataSet& rules);
    // Drops the group and its level rows.
    void ClearGroup();

    // --- the same steps without the level list, for bulk runs: no memory table is touched, and
    // the numbers are those the steps above give.
    void LoadPrices(const TItemPriceRow& item);
    void ImposeGroupSettings(const TPriceGroupRow& group, const TItemPriceRow& item);
    // The group's level rows priced from the stored item, as BuildLevelRows prices them.
    std::vector<TItemLevel> BuildLevels(const std::vector<TItemLevel>& rules,
                                        const TItemPriceRow& item) const;
    void RecalcItemPriceLevels(std::vector<TItemLevel>& levels) const;
    // The fixed levels in the item's slots, as PriceParams fills them.
    static void FixedLevelSlots(const std::vector<TItemLevel>& levels, TFixedLevelSlot (&fixed)[3]);

    // The level rows with their prices, in their order.
    std::vector<TItemLevel> LevelRows();
    // The price columns the card saves, fixed-level slots included, each named as its column: the
    // fixed levels fill the slots from the first, and every slot is written, so an item whose group lost
    // a fixed level (or the group) loses its stored price.
    TParamValues PriceParams();

    // The profit of n units at the base sale price, and at the level row's price without VAT.
    long double ProfitAtBase(long double n) const;
    long double ProfitAtLevel(long double n, long double levelNet) const;

private:
    // The settings a group imposes take the place of the card's own.
    void TakeImposed(const TGroupImposed& imposed);
    // The stored base prices of the item, the one of the card's price kind as the entered one.
    void EnterStoredPrices(long double gross, long double net);
    // Prices one level row by its rule, or derives a fixed level's second price from the one typed in.
    void RecalcLevel(TItemLevel& level) const;
    void RefreshActual();
    void ApplySaleNet(long double net);
};
