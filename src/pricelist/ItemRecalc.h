#pragma once

// The recalculation of a stored price-list item, the one every route that leaves an item to it shares:
// the bulk runs (TItemRecalcRun in PriceListApi.h, for a repricing and an import), the silent mode of
// the item card, and the card of an item left flagged, which shows what the next run would store. The
// item's price columns are named here once, for the reading of a stored row, the run's save and the
// card's. A run writes only the prices of the items it is given; the one window it shows is the error
// of an item's row that its save could not write (kItemSaveFailed).

#include <QVariant>
#include <span>
#include <vector>

#include "platform/db/Parameters.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/PriceListApi.h"

class TField;

// One price column of an item: its name and its place in the item's price row.
struct TItemPriceColumn {
    const char* Name;
    // Whether the recalculation prices by it; every column is saved.
    bool Read;
    QVariant (*Value)(const TItemPriceRow& row);
    void (*Take)(TItemPriceRow& row, const TField& field);
};
// The price columns in the order of the run's save.
std::span<const TItemPriceColumn> ItemPriceColumns();

// The current row's price columns, those the recalculation prices by.
TItemPriceRow ReadItemPriceRow(const TDataSet& item);
// The saved columns of the row with their values, each named as its column.
TParamValues ItemPriceValues(const TItemPriceRow& row);
// The row a price model is saved as with these level rows: its prices, settings and group code, and
// the fixed levels in the slots from the first; never flagged.
TItemPriceRow SavedPriceRow(const TItemPriceCalc& calc, const std::vector<TItemLevel>& levels);

// What the recalculation makes of an item: the row it saves, the level rows it priced, and the group
// the item's code found (0 for none, and then the row carries no code).
struct TRecalculatedItem {
    TItemPriceRow Row;
    std::vector<TItemLevel> Levels;
    int GroupId = 0;
};
// The recalculation of one row as a run would make it, reading only the group its code finds and
// that group's rules: for a card, which asks it again at every change it makes.
TRecalculatedItem RecalculatedItem(const TItemPriceRow& stored);

// An item's row that a save (the run's, the item card's) could not write.
inline constexpr const char* kItemSaveFailed =
    "Při ukládání záznamu do \"Zasoby\" došlo k chybě: metoda \"Execute\" selhala.";
