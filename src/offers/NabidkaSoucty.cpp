/*
 * Computes the totals of an offer from its item rows and checks them against the largest amount a
 * currency value can hold. The totals are the VAT breakdown by class, the document totals
 * (optionally rounded to whole units), purchase and profit, the discount panel and the per-heading
 * subtotals. Each full walk remembers the current row by bookmark, disables controls, and returns
 * to that row afterwards. TOfferItemsRun keeps running sums in the document so that a batch of
 * writes can be judged without re-walking the items. The rest adopts the firm's current VAT rates
 * into the offer, through the TfrmDPH dialog, and sums the marked items.
 */
#include "offers/NabidkaSoucty.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "offers/PolozkaNab.h"
#include "platform/data/Field.h"
#include "platform/text/Currency.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/PriceListApi.h"

namespace {

// Every total is passed through a field of this many decimals by Held2 before it is stored in
// TOfferTotals.
constexpr int kTotalsDecimals = 2;
constexpr const char* kPastRangeAdvice = " Opravte nebo odstraňte položku, která ji obsahuje.";
// Serves both as the display format of the dialog's rate fields and as the format of sum texts, so
// the two read alike.
constexpr const char* kRateFormat = ",0.00;-,0.00";

// Rounds a total the way a two-decimal field would hold it, then narrows it to double for
// TOfferTotals.
double Held2(long double value) { return static_cast<double>(HeldValue(value, kTotalsDecimals)); }

// Before-discount figures are shown as currency: four decimals, rounded. A figure past the range
// is no figure: the totals then say so (PastRange) instead.
double AsCurrency(long double value) {
    // An out-of-range figure becomes 0 rather than a wrapped currency value; the caller reports it
    // through PastRange instead.
    return Currency::InRange(value) ? Currency::FromDouble(static_cast<double>(value)).ToDouble() : 0;
}

// The first of the values past the largest amount; none when all are inside.
std::optional<long double> FirstPastRange(std::initializer_list<long double> values) {
    // Values are tested in the order given, so the caller's list order decides which value is
    // reported.
    for (const long double v : values)
        if (!Currency::InRange(v)) return v;
    return std::nullopt;
}

// Only rows that are neither headings (Nadpisova) nor texts (Textova) take part in the range
// checks, sums and subtotals.
bool IsPriceItem(const TDataSet& items) {
    return !items.FieldByName("Nadpisova")->AsBoolean() && !items.FieldByName("Textova")->AsBoolean();
}

// Computed in long double as unit purchase price times quantity, e.g. NakCena 12.5 and PocetMJ 3
// give 37.5.
long double LinePurchase(const TDataSet& item) {
    return static_cast<long double>(item.FieldByName("NakCena")->AsFloat()) *
           item.FieldByName("PocetMJ")->AsFloat();
}

}  // namespace

// Builds a format such as "0.00" for decimals 2, or "0" for decimals 0 or less, formats the value
// with it and parses the text back. When the parse yields nothing, the value comes back unchanged.
long double HeldValue(long double value, int decimals) {
    QString format = QStringLiteral("0");
    if (decimals > 0) format += QStringLiteral(".") + QString(decimals, QLatin1Char('0'));
    return NumberOfText(FormatFloat(format, value), decimals).value_or(value);
}

TItemDiscount OfferItemDiscount(const TDataSet& item) {
    TItemDiscount d;
    // A zero Sleva short-circuits to a zero discount, so the gap between the unrounded price and
    // the rounded line total never shows up as a discount.
    if (item.FieldByName("Sleva")->AsFloat() == 0) return d;
    // To the ten-thousandth, halves to even, as currency holds it.
    const auto fourDecimals = [](long double value) { return std::nearbyintl(value * 10000) / 10000; };
    const bool withVat = item.FieldByName("SDPH")->AsBoolean();
    const long double rate = item.FieldByName("SazbaDPH")->AsFloat();
    // The undiscounted line, quantity times selling price, e.g. PocetMJ 2 and ProdCena 100 give
    // 200.
    const long double before = static_cast<long double>(item.FieldByName("PocetMJ")->AsFloat()) *
                               item.FieldByName("ProdCena")->AsFloat();
    // CalcVat turns the undiscounted line into its net form, given whether the price includes VAT
    // (SDPH) and the rate. The stored line net is then subtracted: before 200 and PCBDPHPOL 180
    // give a discount of 20.
    d.Net = fourDecimals(CalcVat(withVat, TVatKind::Net, before, rate)) -
            item.FieldByName("PCBDPHPOL")->AsFloat();
    d.Gross = fourDecimals(CalcVat(withVat, TVatKind::Gross, before, rate)) -
              item.FieldByName("PCSDPHPOL")->AsFloat();
    return d;
}

// Mixes stored line totals (after discount, already rounded) with the before-discount figures,
// which are computed here and not rounded.
TOfferLineAmounts OfferLineAmounts(const TDataSet& item) {
    TOfferLineAmounts line;
    const bool withVat = item.FieldByName("SDPH")->AsBoolean();
    const long double rate = item.FieldByName("SazbaDPH")->AsFloat();
    const long double before = static_cast<long double>(item.FieldByName("PocetMJ")->AsFloat()) *
                               item.FieldByName("ProdCena")->AsFloat();
    line.Net = item.FieldByName("PCBDPHPOL")->AsFloat();
    line.Gross = item.FieldByName("PCSDPHPOL")->AsFloat();
    line.Purchase = LinePurchase(item);
    line.Profit = item.FieldByName("ZiskPol")->AsFloat();
    line.BeforeNet = CalcVat(withVat, TVatKind::Net, before, rate);
    line.BeforeGross = CalcVat(withVat, TVatKind::Gross, before, rate);
    return line;
}

std::optional<long double> OfferLinePastRange(const TOfferLineAmounts& l) {
    return FirstPastRange({l.Net, l.Gross, l.Purchase, l.Profit, l.BeforeNet, l.BeforeGross});
}

// Headings and texts are never past range. For price items the stored columns are tested first,
// then the amounts derived from them.
std::optional<long double> OfferItemPastRange(const TDataSet& item) {
    if (!IsPriceItem(item)) return std::nullopt;
    // The columns the firm's file keeps; the line's purchase is computed, as the totals compute it.
    const char* const stored[] = {"NakCena",  "ProdCena",  "ProdCenaPo", "PocetMJ", "PCBDPHMJ",
                                  "PCSDPHMJ", "VyseDPHMJ", "VyseDPHPol", "ZiskMJ",  "Sleva"};
    for (const char* name : stored) {
        const long double value = item.FieldByName(name)->AsFloat();
        if (!Currency::InRange(value)) return value;
    }
    return OfferLinePastRange(OfferLineAmounts(item));
}

// Sign -1 takes a line back out of the sums, which is how WriteRow removes a row's old
// contribution before rewriting it.
void AddLine(TOfferLineAmounts& sums, const TOfferLineAmounts& line, int sign) {
    sums.Net += sign * line.Net;
    sums.Gross += sign * line.Gross;
    sums.Purchase += sign * line.Purchase;
    sums.Profit += sign * line.Profit;
    sums.BeforeNet += sign * line.BeforeNet;
    sums.BeforeGross += sign * line.BeforeGross;
}

void AddCurrentLine(TOfferLineAmounts& sums, const TDataSet& items, int sign) {
    // The empty check is needed because an empty dataset has no current row whose fields could be
    // read.
    if (!items.IsEmpty() && IsPriceItem(items)) AddLine(sums, OfferLineAmounts(items), sign);
}

std::optional<long double> SumsPastRange(const TOfferLineAmounts& sums) {
    // Profit, Net less Purchase, is tested on its own: a difference can leave the range even when
    // both operands are inside it.
    return FirstPastRange({sums.Net, sums.Gross, sums.Purchase, sums.Profit, sums.Net - sums.Purchase,
                           sums.BeforeNet, sums.BeforeGross});
}

// Computes RunSums by one full walk before the indexes are switched off, and remembers whether
// they were on so that End can restore exactly that state.
TOfferItemsRun::TOfferItemsRun(TOfferDocument& doc, TMemTable& items)
    : doc_(doc), items_(items), indexed_(items.IndexesActive()) {
    doc_.ItemsRun = true;
    doc_.RunSums = OfferItemSums(items_);
    // The rows are walked by bookmarks taken before the run starts.
    if (indexed_) items_.SetIndexesActive(false);
}

// Valid only between construction and End, while RunSums holds a value. The row's old contribution
// is subtracted before the edit and its new one added after Post. A row that changes between
// heading, text and price item is therefore tracked correctly, since AddCurrentLine re-checks its
// kind each time.
void TOfferItemsRun::WriteRow(const std::function<void()>& write) {
    AddCurrentLine(*doc_.RunSums, items_, -1);
    items_.Edit();
    write();
    items_.Post();
    AddCurrentLine(*doc_.RunSums, items_);
}

// running_ makes End idempotent, so an explicit End followed by the destructor clears the flag and
// restores the indexes only once.
void TOfferItemsRun::End() {
    if (!running_) return;
    running_ = false;
    doc_.ItemsRun = false;
    doc_.RunSums.reset();
    if (indexed_) items_.SetIndexesActive(true);
}

namespace {

// The price items' sums, leaving out the current row when `skipCurrent`.
TOfferLineAmounts PriceItemSums(TDataSet& items, bool skipCurrent) {
    // The current row is recognised by bookmark comparison. With skipCurrent true, exactly that
    // row is left out, and the cursor ends back on it.
    TOfferLineAmounts sums;
    if (items.IsEmpty()) return sums;
    const TBookmark current = items.GetBookmark();
    items.DisableControls();
    for (items.First(); !items.Eof(); items.Next())
        if (!skipCurrent || items.GetBookmark() != current) AddCurrentLine(sums, items);
    items.GotoBookmark(current);
    items.EnableControls();
    return sums;
}

}  // namespace

TOfferLineAmounts OfferItemSums(TDataSet& items) { return PriceItemSums(items, false); }

// With replaceCurrent the current row is left out and `line` takes its place; without it, `line`
// is added on top of every price item.
std::optional<long double> OfferSumPastRange(TDataSet& items, bool replaceCurrent,
                                             const TOfferLineAmounts& line) {
    TOfferLineAmounts sums = PriceItemSums(items, replaceCurrent);
    AddLine(sums, line);
    return SumsPastRange(sums);
}

QString OfferPastRangeText(long double value) {
    return AmountRangeText(value) + QString::fromUtf8(kPastRangeAdvice);
}

// The order of tests settles ties. With basic 21, reduced 12 and further 0, a 12 item is Reduced
// and a 10 item is None. If basic and reduced were both 21, every 21 item would be Basic.
TVatClass OfferVatClass(double itemRate, double basic, double reduced, double furtherReduced) {
    if (itemRate == basic) return TVatClass::Basic;
    if (itemRate == reduced) return TVatClass::Reduced;
    if (itemRate == 0) return TVatClass::Zero;
    if (furtherReduced != 0 && itemRate == furtherReduced) return TVatClass::FurtherReduced;
    return TVatClass::None;
}

void AddToHeadingSubtotals(TMemTable& subtotals, const TDataSet& item, bool purchaseRight) {
    if (item.FieldByName("Nadpisova")->AsBoolean()) {
        subtotals.Append();
        subtotals.FieldByName("Nadpis")->SetAsString(item.FieldByName("Popis")->AsString());
        for (const char* sum : {"NCBDPH", "PCBDPH", "PCSDPH", "Zisk"})
            subtotals.FieldByName(sum)->SetAsFloat(0);
        // The card's table also keeps where its heading stands, to go to it from the subtotal.
        if (TField* order = subtotals.FindField("PoradiPolozky"))
            order->SetAsInteger(item.FieldByName("Poradi")->AsInteger());
        subtotals.Post();
        return;
    }
    // The table was emptied before the walk, so a row in it means a heading has been met.
    if (subtotals.IsEmpty() || !IsPriceItem(item)) return;
    auto add = [&](const char* field, long double value) {
        TField* f = subtotals.FieldByName(field);
        f->SetAsFloat(static_cast<double>(f->AsFloat() + value));
    };
    // Rows are appended in walk order, so the last row is the heading that most recently preceded
    // this item.
    subtotals.Last();
    subtotals.Edit();
    add("PCBDPH", item.FieldByName("PCBDPHPOL")->AsFloat());
    add("PCSDPH", item.FieldByName("PCSDPHPOL")->AsFloat());
    // Without the purchase-price right, NCBDPH and Zisk keep the 0 the heading row was opened
    // with.
    if (purchaseRight) {
        add("NCBDPH", LinePurchase(item));
        add("Zisk", item.FieldByName("ZiskPol")->AsFloat());
    }
    subtotals.Post();
}

TOfferTotals ComputeOfferTotals(TDataSet& items, double basic, double reduced, double furtherReduced,
                                TOfferTotalsRounding roundTotals, bool purchaseRight, TMemTable* subtotals) {
    TOfferTotals t;
    if (subtotals) {
        // Closing and reopening starts the subtotals afresh, which AddToHeadingSubtotals relies
        // on, since a row there means a heading has been met.
        subtotals->Close();
        subtotals->Open();
    }
    // Indexed by TVatClass, so slot 0 collects items of no known class; the totals below never add
    // that slot in.
    long double base[5] = {}, vat[5] = {};
    long double purchase = 0, discountNet = 0, discountGross = 0;
    if (!items.IsEmpty()) {
        const TBookmark current = items.GetBookmark();
        items.DisableControls();
        for (items.First(); !items.Eof(); items.Next()) {
            const double rate = items.FieldByName("SazbaDPH")->AsFloat();
            const long double lineNet = items.FieldByName("PCBDPHPOL")->AsFloat();
            const long double lineVat = items.FieldByName("VyseDPHPol")->AsFloat();
            const TVatClass vatClass = OfferVatClass(rate, basic, reduced, furtherReduced);
            if (vatClass == TVatClass::None) t.UnknownVatRate = true;
            const auto k = static_cast<size_t>(vatClass);
            base[k] += lineNet;
            // VAT of zero-rated items is not summed; DPHNulSazba is set to 0 below.
            if (vatClass != TVatClass::Zero) vat[k] += lineVat;

            purchase += LinePurchase(items);
            if (items.FieldByName("Sleva")->AsFloat() != 0) t.HasDiscount = true;
            // The discount panel counts what the totals count: an item of no class is missing from
            // the totals, so its discount is missing from the panel too, and before the discount
            // less the discount stays the total.
            if (vatClass != TVatClass::None) {
                const TItemDiscount discount = OfferItemDiscount(items);
                discountNet += discount.Net;
                discountGross += discount.Gross;
            }
            if (subtotals) AddToHeadingSubtotals(*subtotals, items, purchaseRight);
            // Keeps the first item found past range; later items cannot overwrite it.
            if (!t.PastRange) t.PastRange = OfferItemPastRange(items);
        }
        items.GotoBookmark(current);
        items.EnableControls();
    }
    const auto at = [](TVatClass c) { return static_cast<size_t>(c); };
    const long double totalBase = base[at(TVatClass::Zero)] + base[at(TVatClass::Reduced)] +
                                  base[at(TVatClass::Basic)] + base[at(TVatClass::FurtherReduced)];
    const long double totalVat = vat[at(TVatClass::Zero)] + vat[at(TVatClass::Reduced)] +
                                 vat[at(TVatClass::Basic)] + vat[at(TVatClass::FurtherReduced)];
    const long double totalGross = totalBase + totalVat;
    // The sums are judged only when no single item was, so the message names an item value in
    // preference to a total.
    if (!t.PastRange)
        t.PastRange = FirstPastRange({totalBase, totalVat, totalGross, purchase, totalBase - purchase,
                                      totalBase + discountNet, totalGross + discountGross});
    long double documentNet = totalBase, documentGross = totalGross;
    // Only the two document totals are rounded, to whole units by RoundPrice with 0 decimals. The
    // per-class breakdown keeps its two decimals, so the breakdown may differ from these totals by
    // the rounding.
    if (roundTotals == TOfferTotalsRounding::WholeUnits) {
        documentNet = RoundPrice(TRoundMode::Nearest, 0, documentNet);
        documentGross = RoundPrice(TRoundMode::Nearest, 0, documentGross);
    }
    t.ZakladNulSazba = Held2(base[at(TVatClass::Zero)]);
    t.ZakladSnizSazba = Held2(base[at(TVatClass::Reduced)]);
    t.ZakladZaklSazba = Held2(base[at(TVatClass::Basic)]);
    t.ZakladDalsiSnizSazba = Held2(base[at(TVatClass::FurtherReduced)]);
    t.ZakladCelkem = Held2(totalBase);
    t.DPHNulSazba = 0;
    t.DPHSnizSazba = Held2(vat[at(TVatClass::Reduced)]);
    t.DPHZaklSazba = Held2(vat[at(TVatClass::Basic)]);
    t.DPHDalsiSnizSazba = Held2(vat[at(TVatClass::FurtherReduced)]);
    t.DPHCelkem = Held2(totalVat);
    // At zero rate the total with VAT equals the base.
    t.SDPHNulSazba = Held2(base[at(TVatClass::Zero)]);
    t.SDPHSnizSazba = Held2(base[at(TVatClass::Reduced)] + vat[at(TVatClass::Reduced)]);
    t.SDPHZaklSazba = Held2(base[at(TVatClass::Basic)] + vat[at(TVatClass::Basic)]);
    t.SDPHDalsiSnizSazba = Held2(base[at(TVatClass::FurtherReduced)] + vat[at(TVatClass::FurtherReduced)]);
    t.CelkemSDPH = Held2(totalGross);
    t.NCBDPHCelkem = Held2(purchase);
    t.ZiskCelkem = Held2(totalBase - purchase);
    t.CelkemZaDokladBDPH = Held2(documentNet);
    t.CelkemZaDokladSDPH = Held2(documentGross);
    // Before the discount is the total the discount was taken from, so that the two figures of the
    // discount panel add up to the total; the discount is shown negative.
    t.PredSlevouBDPH = AsCurrency(totalBase + discountNet);
    t.PredSlevouSDPH = AsCurrency(totalGross + discountGross);
    t.VyseSlevyBDPH = AsCurrency(-discountNet);
    t.VyseSlevySDPH = AsCurrency(-discountGross);
    // Leaves the subtotal table on its first row.
    if (subtotals) subtotals->First();
    return t;
}

void RecalcOfferTotals() {
    TOfferDocument& doc = OfferCardData();
    // Uses the offer's own rates from the session rather than the firm's, and the current user's
    // purchase-price right decides whether subtotals get purchase and profit.
    doc.Totals = ComputeOfferTotals(doc.mtTmpPolozky, Session().OfferRateBasic, Session().OfferRateReduced,
                                    Session().OfferRateFurtherReduced, Session().OfferRoundTotals,
                                    Session().CurrentUser.SeesPurchasePrices(), &doc.mtNadpisoveSoucty);
    // The hook is optional; when the card has none set, the totals are stored without notifying
    // anyone.
    if (OfferCardHooks().TotalsChanged) OfferCardHooks().TotalsChanged();
}

TMarkedItemSums SumMarkedOfferItems(TDataSet& items, const std::vector<TBookmark>& marks) {
    TMarkedItemSums sums;
    if (marks.empty() || items.IsEmpty()) return sums;
    long double purchase = 0, net = 0, gross = 0, profit = 0;
    const TBookmark current = items.GetBookmark();
    items.DisableControls();
    for (const TBookmark& mark : marks) {
        // Marks whose row no longer exists are skipped rather than failing the whole sum.
        if (!items.BookmarkValid(mark)) continue;
        items.GotoBookmark(mark);
        // Reads the stored line purchase NakCenaPol, while the totals compute purchase from
        // NakCena and PocetMJ.
        purchase += items.FieldByName("NakCenaPol")->AsFloat();
        net += items.FieldByName("PCBDPHPOL")->AsFloat();
        gross += items.FieldByName("PCSDPHPOL")->AsFloat();
        profit += items.FieldByName("ZiskPol")->AsFloat();
    }
    items.GotoBookmark(current);
    items.EnableControls();
    sums.NakCenaPol = static_cast<double>(purchase);
    sums.PCBDPHPOL = static_cast<double>(net);
    sums.PCSDPHPOL = static_cast<double>(gross);
    sums.ZiskPol = static_cast<double>(profit);
    return sums;
}

QString SumOfAmountsText(long double value) {
    // A sum past range shows kSumPastRangeText instead of a figure, since the figure could not be
    // stored.
    if (!Currency::InRange(value)) return QString::fromUtf8(kSumPastRangeText);
    return FormatFloat(kRateFormat, value);
}

QString MarkedSumFooterText(double value) { return SumOfAmountsText(value) + " "; }

void AdoptCurrentVatRates(TOfferDocument& document) {
    // The old rates are saved before the session is overwritten, because each item is classified
    // by the rates the offer had.
    const double oldBasic = Session().OfferRateBasic, oldReduced = Session().OfferRateReduced,
                 oldFurther = Session().OfferRateFurtherReduced;
    Session().OfferRateReduced = FirmSettings().VatReducedRate;
    Session().OfferRateBasic = FirmSettings().VatBasicRate;
    Session().OfferRateFurtherReduced = FirmSettings().VatFurtherReducedRate;
    TMemTable& items = document.mtTmpPolozky;
    if (!items.IsEmpty()) {
        const TBookmark current = items.GetBookmark();
        items.DisableControls();
        // Each item moves by the class its rate had among the old rates, once: an item whose new
        // reduced rate happens to equal the old basic rate must stay reduced.
        std::vector<TBookmark> priceItems;
        // Bookmarks are collected first so that the editing pass visits exactly these rows,
        // whatever a posted rate change does to the cursor.
        for (items.First(); !items.Eof(); items.Next())
            if (IsPriceItem(items)) priceItems.push_back(items.GetBookmark());
        for (const TBookmark& mark : priceItems) {
            items.GotoBookmark(mark);
            const double rate = items.FieldByName("SazbaDPH")->AsFloat();
            double newRate = rate;
            switch (OfferVatClass(rate, oldBasic, oldReduced, oldFurther)) {
                case TVatClass::Basic:
                    newRate = FirmSettings().VatBasicRate;
                    break;
                case TVatClass::Reduced:
                    newRate = FirmSettings().VatReducedRate;
                    break;
                case TVatClass::FurtherReduced:
                    // A firm without a further reduced rate leaves such items as they are.
                    if (FirmSettings().VatFurtherReducedRate != 0)
                        newRate = FirmSettings().VatFurtherReducedRate;
                    break;
                // Zero and unknown rates keep their value, but the item is still re-edited below.
                case TVatClass::Zero:
                case TVatClass::None:
                    break;
            }
            items.Edit();
            items.FieldByName("SazbaDPH")->SetAsFloat(newRate);
            items.Post();
            // The row is found again after Post so that EditOfferItem recalculates this item and
            // not whatever row the cursor moved to.
            items.GotoBookmark(mark);
            EditOfferItem({.Action = TItemAction::Edit});
        }
        items.GotoBookmark(current);
        items.EnableControls();
    }
    // The offer counts as modified even when no rate changed, and its totals are recomputed once
    // after all the items.
    document.Modified = true;
    RecalcOfferTotals();
}

TfrmDPH::TfrmDPH(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmDPH");
    setWindowTitle("Sazby DPH");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    grid->addWidget(new QLabel("v nabídce", this), 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("aktuální"), this), 0, 3);
    auto field = [this](const char* name) {
        auto* edit = new TCurrencyEdit(this);
        edit->setObjectName(name);
        edit->SetDisplayFormat(kRateFormat);
        edit->setEnabled(false);
        return edit;
    };
    // Each row shows the offer's rate in column 1 and the firm's rate in column 3, both read-only.
    // The row's widgets are returned so that the third row can be hidden as a whole.
    auto row = [&](int r, const char* caption, TCurrencyEdit*& offer, const char* offerName,
                   TCurrencyEdit*& firm, const char* firmName) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        offer = field(offerName);
        firm = field(firmName);
        auto* pct1 = new QLabel("%", this);
        auto* pct2 = new QLabel("%", this);
        grid->addWidget(label, r, 0);
        grid->addWidget(offer, r, 1);
        grid->addWidget(pct1, r, 2);
        grid->addWidget(firm, r, 3);
        grid->addWidget(pct2, r, 4);
        return std::vector<QWidget*>{label, offer, pct1, firm, pct2};
    };
    row(1, "Snížená sazba DPH", curSnizDoklad, "curSnizDoklad", curSnizGlobal, "curSnizGlobal");
    row(2, "Základní sazba DPH", curZaklDoklad, "curZaklDoklad", curZaklGlobal, "curZaklGlobal");
    furtherRow_ = row(3, "Další snížená sazba DPH", curDalsiSnizDoklad, "curDalsiSnizDoklad",
                      curDalsiSnizGlobal, "curDalsiSnizGlobal");
    // The label is the first widget row() returns for the third row.
    lblDalsiSniz = qobject_cast<QLabel*>(furtherRow_.front());
    lblInfoText = new QLabel(this);
    lblInfoText->setObjectName("lblInfoText");
    lblInfoText->setWordWrap(true);
    layout->addWidget(lblInfoText);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    btnNastavit = new QPushButton(QString::fromUtf8("Nastavit aktuální"), this);
    btnNastavit->setObjectName("btnNastavit");
    btnNastavit->setDefault(true);
    btnStorno = new QPushButton("Storno", this);
    btnStorno->setObjectName("btnStorno");
    buttons->addStretch();
    buttons->addWidget(btnNastavit);
    buttons->addWidget(btnStorno);
    // Accepting through Nastavit is what makes ChangeOfferVatRates adopt the rates.
    connect(btnNastavit, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    AddPurchasePriceAction(this);
}

void TfrmDPH::Fill() {
    curSnizDoklad->SetValue(Session().OfferRateReduced);
    curSnizGlobal->SetValue(FirmSettings().VatReducedRate);
    curZaklDoklad->SetValue(Session().OfferRateBasic);
    curZaklGlobal->SetValue(FirmSettings().VatBasicRate);
    curDalsiSnizDoklad->SetValue(Session().OfferRateFurtherReduced);
    curDalsiSnizGlobal->SetValue(FirmSettings().VatFurtherReducedRate);
    // The further reduced row is shown when either the firm or the offer has a nonzero rate of
    // that kind, so an offer still using one remains visible after the firm drops it.
    const bool further = FirmSettings().VatFurtherReducedRate != 0 || Session().OfferRateFurtherReduced != 0;
    for (QWidget* w : furtherRow_) w->setVisible(further);
    lblInfoText->setText(OfferVatRatesDiffer() ? QString::fromUtf8(kVatRatesDifferText) : QString());
}

bool OfferVatRatesDiffer() {
    // Compares the doubles exactly, class by class.
    return Session().OfferRateReduced != FirmSettings().VatReducedRate ||
           Session().OfferRateBasic != FirmSettings().VatBasicRate ||
           Session().OfferRateFurtherReduced != FirmSettings().VatFurtherReducedRate;
}

bool ChangeOfferVatRates() {
    TfrmDPH dialog(ApplicationMainWindow());
    dialog.Fill();
    // Returns true on cancel and false once the firm's rates have been adopted into the offer open
    // in the card.
    if (dialog.exec() != QDialog::Accepted) return true;
    AdoptCurrentVatRates(OfferCardData());
    return false;
}
