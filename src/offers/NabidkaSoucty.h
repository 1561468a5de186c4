#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/Session.h"
#include "offers/NabidkaData.h"
#include "platform/data/DataSet.h"
#include "platform/ui/VnDialog.h"

class QLabel;
class QPushButton;
class TCurrencyEdit;

// The totals of the offer open in the card: the VAT breakdown by the offer's own rates, the
// document totals, purchase total and profit, the discount, the subtotals under each heading item;
// the sums of the marked items; and the dialog that adopts the firm's current VAT rates. The sums
// are computed in full from the items every time and never rounded inside the walk.

// A value as a numeric field with that many decimals keeps it (rounded half away from zero on
// its decimal digits): every total and item value passes through such a field.
long double HeldValue(long double value, int decimals);

// The VAT class an item counts in. An item counts in exactly one class, the first of basic,
// reduced, zero and further reduced whose rate equals its own, so that two equal rates of an
// offer cannot count one item twice.
enum class TVatClass { None, Zero, Reduced, Basic, FurtherReduced };
TVatClass OfferVatClass(double itemRate, double basic, double reduced, double furtherReduced);

// One item's part in the heading subtotals, the items walked in their order into a table emptied
// before the walk: a heading item opens a row (its text, every sum 0); a price item after a heading
// adds its line to the last row, purchase price and profit only with the purchase-price right. Text
// items, and items before the first heading, count nowhere. The card and the print data both sum so.
void AddToHeadingSubtotals(TMemTable& subtotals, const TDataSet& item, bool purchaseRight);

// Walks the items in their current order and computes the totals by the given rates; fills the
// heading subtotals when a table is given (emptied first). The items keep their current row.
TOfferTotals ComputeOfferTotals(TDataSet& items, double basic, double reduced, double furtherReduced,
                                TOfferTotalsRounding roundTotals, bool purchaseRight, TMemTable* subtotals);

// What the discount took off one item, without and with VAT: its line before the discount, to the
// nearest 1/10000, less its line total. An item without a discount has none, though its line total
// differs from its unrounded price by the rounding of the item's prices: a rounding remainder is no
// discount. The card's totals and the print data both count discounts by this.
struct TItemDiscount {
    long double Net = 0;
    long double Gross = 0;
};
TItemDiscount OfferItemDiscount(const TDataSet& item);

TOfferLineAmounts OfferLineAmounts(const TDataSet& item);
// The first of a line's amounts, or of the unit values stored on the item, past the largest amount
// the program holds; none when all are inside.
std::optional<long double> OfferLinePastRange(const TOfferLineAmounts& line);
std::optional<long double> OfferItemPastRange(const TDataSet& item);
// The first sum of the offer's price items past the largest amount, with `line` in place of the
// current row (an item edited) or added to them (a new one). The items keep their current row.
std::optional<long double> OfferSumPastRange(TDataSet& items, bool replaceCurrent,
                                             const TOfferLineAmounts& line);
// The same judgement by sums kept elsewhere: a run of many items sums the offer once as it begins and
// then adds each item it writes (AddCurrentLine), so that judging an item does not walk the offer.
TOfferLineAmounts OfferItemSums(TDataSet& items);
void AddLine(TOfferLineAmounts& sums, const TOfferLineAmounts& line, int sign = 1);
// What the current row adds, added (sign 1) or taken away (-1); nothing for a heading or a text.
void AddCurrentLine(TOfferLineAmounts& sums, const TDataSet& items, int sign = 1);
std::optional<long double> SumsPastRange(const TOfferLineAmounts& sums);

// A run that adds or changes many items of the offer, from its start to its end (the end at the
// latest when it goes out of scope): each item is judged against the sums the run keeps, and the
// items' order index is rebuilt once when it ends, not after every item written. Judging or ordering
// by walking the offer for every item would cost thousands of items minutes.
class TOfferItemsRun {
public:
    TOfferItemsRun(TOfferDocument& doc, TMemTable& items);
    ~TOfferItemsRun() { End(); }
    TOfferItemsRun(const TOfferItemsRun&) = delete;
    TOfferItemsRun& operator=(const TOfferItemsRun&) = delete;
    // Writes the current row's values by `write` before the row is priced, the run's sums following it.
    void WriteRow(const std::function<void()>& write);
    void End();

private:
    TOfferDocument& doc_;
    TMemTable& items_;
    bool indexed_;
    bool running_ = true;
};

// What the user reads of an offer holding a value past the range: which value, and what to do.
QString OfferPastRangeText(long double value);

// The totals of the card's document by the offer-wide rates; tells the card through its hook.
void RecalcOfferTotals();

// The sums of the marked items: purchase, line totals without and with VAT, profit.
struct TMarkedItemSums {
    double NakCenaPol = 0;
    double PCBDPHPOL = 0;
    double PCSDPHPOL = 0;
    double ZiskPol = 0;
};
TMarkedItemSums SumMarkedOfferItems(TDataSet& items, const std::vector<TBookmark>& marks);
// The text of a sum of stored amounts: the figure, or past the largest amount the program holds
// kSumPastRangeText (the figure of such a sum would mislead: it cannot be stored, and summed as
// currency it would wrap round).
QString SumOfAmountsText(long double value);
// The text of a marked sum in a grid footer.
QString MarkedSumFooterText(double value);

// Moves every price item from the rate of its class among the old offer rates to the firm's
// current rate of that class, once, and recalculates it; the offer takes the current rates.
void AdoptCurrentVatRates(TOfferDocument& document);

// The dialog "Sazby DPH": the offer's rates beside the firm's current ones.
class TfrmDPH : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmDPH(QWidget* parent = nullptr);

    TCurrencyEdit* curSnizDoklad = nullptr;
    TCurrencyEdit* curSnizGlobal = nullptr;
    TCurrencyEdit* curZaklDoklad = nullptr;
    TCurrencyEdit* curZaklGlobal = nullptr;
    TCurrencyEdit* curDalsiSnizDoklad = nullptr;
    TCurrencyEdit* curDalsiSnizGlobal = nullptr;
    QLabel* lblDalsiSniz = nullptr;
    QLabel* lblInfoText = nullptr;
    QPushButton* btnNastavit = nullptr;
    QPushButton* btnStorno = nullptr;

    // Fills the fields from the offer's and the firm's rates; shows the third row when either has one.
    void Fill();

private:
    std::vector<QWidget*> furtherRow_;
};

// Whether any of the offer's VAT rates differs from the firm's current rate of its class.
bool OfferVatRatesDiffer();
// Shows the dialog; true when it was cancelled, false when the current rates were adopted.
bool ChangeOfferVatRates();

inline constexpr const char* kSumPastRangeText = "mimo rozsah";
inline constexpr const char* kUnknownVatRateText =
    "Varování: nalezena neexistující sazba DPH na položce dokladu, součet nemusí být korektní!";
inline constexpr const char* kVatRatesDifferText =
    "Upozornění: některá sazba DPH v této nabídce se liší od aktuální hodnoty v nastavení programu. "
    "Chcete-li přepočítat nabídku podle aktuálních hodnot, klepněte na [Nastavit aktuální].";
