/*
 * Edits one priced offer item, either on the item card or in a run without it. EditOfferItem
 * resets the shared editor from OfferItemEditor and fills it from the current item row, the price
 * list's current row or firm defaults. It then either runs the card (FromEditor, exec, then
 * ToEditor on OK) or recalculates by batch kind and checks the range; WriteBack posts the editor
 * into the offer's item table. TOfferItemCalc holds each value at its field's decimals and derives
 * discount, VAT, margin, rabat and profit from one another. The level table mtCenHlad keeps the
 * base price in row 1 and one row per price-group rule after it.
 */
#include "offers/PolozkaNab.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <iterator>
#include <tuple>

#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaSoucty.h"
#include "offers/UpravaCeny.h"
#include "platform/data/Field.h"
#include "platform/text/Currency.h"
#include "platform/text/MemoText.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RxSpinEdit.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"

namespace {

// There is one entry per TItemValue, in the enum's order. The static_assert stops the build when
// the enum gains or loses a value without this table following.
constexpr int kItemValueDecimals[] = {4, 4, 4, 4, 2, 2, 2, 4, 4, 4, 2, 2, 2, 2, 2};
static_assert(std::size(kItemValueDecimals) == static_cast<size_t>(TItemValue::Count));

// The display format of the two-decimal edits; BuildWindow gives the four-decimal edits a format
// with four places.
constexpr const char* kMoneyFormat = ",0.00;-,0.00";
constexpr int kMaxOrder = 999999999;
// The smallest quantity an item holds. Set raises any quantity below it, so a typed 0 or a
// negative count is kept as 0.0001 and the quantity never reaches zero or below.
constexpr long double kMinQuantity = 0.0001L;

const char* const kMarginCaption = "Marže v %";
const char* const kRabatCaption = "Rabat v %";
const char* const kSalePriceCaption = "Prodejní cena";

// The caption colour of the line totals on an ordinary item ($804000: blue 128, green 64).
const QColor kLineCaptionColor(0x00, 0x40, 0x80);

}  // namespace

// The rounding choice goes through ZaokOf and ZaokDecimals, so the calculators read the number of
// decimals from a Zaok value the same way the helpers they call do.
int OfferItemDecimals(int zaok) { return ZaokDecimals(ZaokOf(zaok)); }

// which must be a real value, not Count, which has no entry in the table.
int ItemValueDecimals(TItemValue which) { return kItemValueDecimals[static_cast<size_t>(which)]; }

// --- calculators

TOfferItemCalc::TOfferItemCalc() { Set(TItemValue::PocetMJ, 1); }

// Every stored value passes through HeldValue at its field's decimals, so Get returns what the
// card's field would hold: a discount at 2 places, a purchase price at 4. The quantity is raised
// to kMinQuantity only after rounding, so even a value that rounds to 0 ends at 0.0001.
void TOfferItemCalc::Set(TItemValue which, long double value) {
    long double held = HeldValue(value, ItemValueDecimals(which));
    if (which == TItemValue::PocetMJ && held < kMinQuantity) held = kMinQuantity;
    values_[static_cast<size_t>(which)] = held;
}

// A VatIndex outside the list, -1 included, gives a rate of 0. So does an entry that does not read
// as a number.
long double TOfferItemCalc::Rate() const {
    if (VatIndex < 0 || VatIndex >= VatRates.size()) return 0;
    return NumberOfText(VatRates[VatIndex], 15).value_or(0);
}

// With VAT-inclusive prices the sale price is gross, so its net part is taken out and rounded to
// the item's decimals. Otherwise the sale price already is the net price.
long double TOfferItemCalc::NetOfSalePrice() const {
    const long double price = Get(TItemValue::ProdCena);
    return WithVat ? RoundPrice(TRoundMode::Nearest, static_cast<uint8_t>(D()),
                                CalcVat(true, TVatKind::Net, price, Rate()))
                   : price;
}

// The reverse of NetOfSalePrice: a net price gains VAT and is rounded to the item's decimals, but
// only when the item's prices include VAT.
long double TOfferItemCalc::SalePriceOfNet(long double net) const {
    return WithVat ? RoundPrice(TRoundMode::Nearest, static_cast<uint8_t>(D()),
                                CalcVat(false, TVatKind::Gross, net, Rate()))
                   : net;
}

// Works from ProdCena and Sleva alone. The discounted price ProdCenaPo is rounded to the item's
// decimals and taken as gross or net by the price type, and CalcVat gives the other side. Profit
// and line prices then follow from the unit net price and the quantity. Example: ProdCena 100 and
// Sleva 10 give a discount of 10 and ProdCenaPo 90, which without VAT is also the unit net price.
void TOfferItemCalc::RecalcDiscount() {
    const auto d = static_cast<uint8_t>(D());
    const long double r = Rate();
    const long double p = Get(TItemValue::ProdCena);
    const long double discount = p * Get(TItemValue::Sleva) / 100;
    Set(TItemValue::ProdCenaPo, RoundPrice(TRoundMode::Nearest, d, p - discount));
    // ProdCenaPo is read back after Set, so every later step uses the discounted price as held at
    // 4 decimals, not the unrounded difference.
    const long double after = Get(TItemValue::ProdCenaPo);
    long double net, gross;
    if (WithVat) {
        gross = after;
        net = RoundPrice(TRoundMode::Nearest, d, CalcVat(true, TVatKind::Net, gross, r));
    } else {
        net = after;
        gross = RoundPrice(TRoundMode::Nearest, d, CalcVat(false, TVatKind::Gross, net, r));
    }
    // The unit VAT is held at 4 places whatever the item's rounding choice.
    const long double unitVat = RoundPrice(TRoundMode::Nearest, 4, gross - net);
    const long double purchase = Get(TItemValue::NakCena);
    const long double quantity = Get(TItemValue::PocetMJ);
    Set(TItemValue::ZiskMJ, RoundPrice(TRoundMode::Nearest, 2, net - purchase));
    // The line profit comes from the line's amounts, not from the rounded unit profit. Purchase
    // 9.6667 and net 10 give a unit profit of 0.3333, held as 0.33. For 3 units, however, 30 −
    // 29.0001 = 0.9999, which is held as 1.00 rather than 3 × 0.33 = 0.99.
    Set(TItemValue::ZiskPol, RoundPrice(TRoundMode::Nearest, 2, quantity * net - quantity * purchase));
    Set(TItemValue::PCBDPHMJ, net);
    Set(TItemValue::VyseDPHMJ, unitVat);
    Set(TItemValue::PCSDPHMJ, gross);
    Set(TItemValue::PCBDPHPOL, RoundPrice(TRoundMode::Nearest, d, quantity * net));
    Set(TItemValue::PCSDPHPOL, RoundPrice(TRoundMode::Nearest, d, quantity * gross));
    // Taken as the difference of the two rounded line prices, so the line's net plus its VAT
    // always equals its gross.
    Set(TItemValue::VyseDPHPol, Get(TItemValue::PCSDPHPOL) - Get(TItemValue::PCBDPHPOL));
}

// The margin is counted on the purchase price. Forward: net = purchase × (100 + margin) / 100,
// rounded, then turned into the sale price; purchase 80 and margin 25 give net 100. Backward:
// margin = net / purchase × 100 − 100, so a net of 100 over a purchase of 80 gives 25. A zero
// purchase price gives a margin of 0 instead of a division by zero.
void TOfferItemCalc::RecalcMargin(bool forward) {
    const auto d = static_cast<uint8_t>(D());
    const long double n = Get(TItemValue::NakCena);
    if (forward) {
        const long double net = RoundPrice(TRoundMode::Nearest, d, (Get(TItemValue::Marze) + 100) * n / 100);
        Set(TItemValue::ProdCena, SalePriceOfNet(net));
    } else {
        const long double net = NetOfSalePrice();
        Set(TItemValue::Marze, n == 0 ? 0 : net / n * 100 - 100);
    }
}

// The rabat is counted on the sale net price. Forward: net = purchase × 100 / (100 − rabat);
// purchase 80 and rabat 20 give net 100. A rabat of exactly 100 gives net 0 instead of a division
// by zero. Backward: rabat = 100 − purchase / net × 100, so 80 over 100 gives 20, and a zero net
// price gives a rabat of 0.
void TOfferItemCalc::RecalcRabat(bool forward) {
    const auto d = static_cast<uint8_t>(D());
    const long double n = Get(TItemValue::NakCena);
    if (forward) {
        const long double r = Get(TItemValue::Rabat);
        const long double net = r == 100 ? 0 : RoundPrice(TRoundMode::Nearest, d, n * 100 / (100 - r));
        Set(TItemValue::ProdCena, SalePriceOfNet(net));
    } else {
        const long double net = NetOfSalePrice();
        Set(TItemValue::Rabat, net == 0 ? 0 : 100 - n / net * 100);
    }
}

namespace {

// What the item would add to its offer's sums, as the totals read it from the written row.
TOfferLineAmounts LineAmounts(const TOfferItemCalc& c) {
    // The line purchase and the amounts before discount are left unrounded. The before-discount
    // net and gross come from quantity × ProdCena through CalcVat, read as gross or net by the
    // item's price type.
    TOfferLineAmounts line;
    const long double quantity = c.Get(TItemValue::PocetMJ);
    const long double before = quantity * c.Get(TItemValue::ProdCena);
    line.Net = c.Get(TItemValue::PCBDPHPOL);
    line.Gross = c.Get(TItemValue::PCSDPHPOL);
    line.Purchase = quantity * c.Get(TItemValue::NakCena);
    line.Profit = c.Get(TItemValue::ZiskPol);
    line.BeforeNet = CalcVat(c.WithVat, TVatKind::Net, before, c.Rate());
    line.BeforeGross = CalcVat(c.WithVat, TVatKind::Gross, before, c.Rate());
    return line;
}

}  // namespace

// Checks the item's own values in the enum's order and answers the first one outside its limit.
// Only when all of them pass are the line amounts from LineAmounts handed to OfferLinePastRange.
std::optional<long double> TOfferItemCalc::PastRange() const {
    for (size_t i = 0; i < values_.size(); ++i) {
        const auto which = static_cast<TItemValue>(i);
        // A margin and a rabat are ratios of two prices, not amounts: two prices in range far apart
        // make one past what an amount may be, and the item still holds it.
        const bool ratio = which == TItemValue::Marze || which == TItemValue::Rabat;
        if (ratio ? NumberFault(TValueKind::PriceRatio, values_[i]).has_value()
                  : !Currency::InRange(values_[i]))
            return values_[i];
    }
    return OfferLinePastRange(LineAmounts(*this));
}

// --- the rate list

QString VatRateText(double rate) { return FloatToStr(rate); }

// Builds the rate list in a fixed order: 0, the offer's basic and reduced rates, and the further
// reduced rate only when it is not 0. Then comes each firm rate that differs from the offer's rate
// of the same kind. Last comes the item's own rate, when it is not 0 and is none of the offer's
// three. Example: with offer rates 21, 12 and 0 and equal firm rates, an item stored at 10 gets
// the list 0, 21, 12, 10.
QStringList OfferItemVatRates(const double* ownRate) {
    QStringList rates{VatRateText(0), VatRateText(Session().OfferRateBasic),
                      VatRateText(Session().OfferRateReduced)};
    if (Session().OfferRateFurtherReduced != 0) rates << VatRateText(Session().OfferRateFurtherReduced);
    if (FirmSettings().VatBasicRate != Session().OfferRateBasic)
        rates << VatRateText(FirmSettings().VatBasicRate);
    if (FirmSettings().VatReducedRate != Session().OfferRateReduced)
        rates << VatRateText(FirmSettings().VatReducedRate);
    if (FirmSettings().VatFurtherReducedRate != Session().OfferRateFurtherReduced)
        rates << VatRateText(FirmSettings().VatFurtherReducedRate);
    if (ownRate && *ownRate != 0 && *ownRate != Session().OfferRateBasic &&
        *ownRate != Session().OfferRateReduced && *ownRate != Session().OfferRateFurtherReduced)
        rates << VatRateText(*ownRate);
    return rates;
}

// The rate's text must match exactly; a rate with no entry selects entry 0, the zero rate.
int OfferItemVatRateIndex(const QStringList& rates, double rate) {
    const int index = static_cast<int>(rates.indexOf(VatRateText(rate)));
    return index < 0 ? 0 : index;
}

// --- the editor

TOfferItemEditor::TOfferItemEditor() {
    // The level table's columns: the level code, its net and gross prices, its rounding choice and
    // price type, and whether the price list still gives the level. The editor is made once, so
    // the table is defined once and only reopened afterwards.
    TFieldDefs& d = mtCenHlad.FieldDefs();
    d.Add("Zkratka", ftString, 10);
    d.Add("CenaBDPH", ftFloat);
    d.Add("CenaSDPH", ftFloat);
    d.Add("Zaok", ftInteger);
    d.Add("SDPH", ftBoolean);
    d.Add("Existuje", ftBoolean);
    mtCenHlad.CreateTable();
}

// Entry 0 is the base price, and an index outside the list names nothing. Both give an empty code,
// which LevelRowOf reads back as row 1, the base.
QString TOfferItemEditor::SelectedLevelCode() const {
    return LevelIndex > 0 && LevelIndex < LevelEntries.size() ? LevelEntries[LevelIndex] : QString();
}

// Moves to row LevelIndex + 1 and takes the level's price type, rounding choice and the price of
// that type as the sale price. It then works margin and rabat back from that price and redoes the
// discount figures; the purchase price and the discount are kept. An empty level table changes
// nothing.
void TOfferItemEditor::ApplyPriceLevel() {
    if (mtCenHlad.IsEmpty()) return;
    mtCenHlad.SetRecNo(LevelIndex + 1);
    const bool withVat = mtCenHlad.FieldByName("SDPH")->AsBoolean();
    const double price = mtCenHlad.FieldByName(withVat ? "CenaSDPH" : "CenaBDPH")->AsFloat();
    Calc.Zaok = mtCenHlad.FieldByName("Zaok")->AsInteger();
    Calc.WithVat = withVat;
    Calc.Set(TItemValue::ProdCena, price);
    LevelMissing = !mtCenHlad.FieldByName("Existuje")->AsBoolean();
    Calc.RecalcMargin(false);
    Calc.RecalcRabat(false);
    Calc.RecalcDiscount();
}

// A function-local static: one editor for the run, made at the first call. It is shared by the
// card, the batch runs and the wrappers below, and EditOfferItem resets it before each item.
TOfferItemEditor& OfferItemEditor() {
    static TOfferItemEditor editor;
    return editor;
}

TOfferItemHooks& OfferItemHooks() {
    static TOfferItemHooks hooks;
    return hooks;
}

namespace {

// Appends and posts one complete level row; the caller decides whether the row stands for the base
// price or a level.
void AppendLevel(TMemTable& levels, const QString& code, double net, double gross, int zaok, bool withVat,
                 bool exists) {
    levels.Append();
    levels.FieldByName("Zkratka")->SetAsString(code);
    levels.FieldByName("CenaBDPH")->SetAsFloat(net);
    levels.FieldByName("CenaSDPH")->SetAsFloat(gross);
    levels.FieldByName("Zaok")->SetAsInteger(zaok);
    levels.FieldByName("SDPH")->SetAsBoolean(withVat);
    levels.FieldByName("Existuje")->SetAsBoolean(exists);
    levels.Post();
}

// The combo entries of the level table: the base entry, then the codes of rows 2, 3, ...
void FillLevelEntries(TOfferItemEditor& e) {
    e.LevelEntries = QStringList{QString::fromUtf8(kBaseLevelText)};
    // Row 1 is skipped because entry 0 already stands for it, which keeps entry i on row i + 1.
    for (e.mtCenHlad.First(); !e.mtCenHlad.Eof(); e.mtCenHlad.Next())
        if (e.mtCenHlad.RecNo() > 1) e.LevelEntries << e.mtCenHlad.FieldByName("Zkratka")->AsString();
    e.LevelIndex = 0;
}

// The row of a level table that a level code names (see OfferItemLevelRow); 0 when none.
int LevelRowOf(TOfferItemEditor& e, const QString& code) {
    // An empty table names no row, and an empty code is the base, row 1. Otherwise the codes are
    // gathered in row order, and the index EntryOfLevel gives among them, plus one, is the row.
    TMemTable& levels = e.mtCenHlad;
    if (levels.IsEmpty()) return 0;
    if (code.isEmpty()) return 1;
    QStringList codes;
    for (levels.First(); !levels.Eof(); levels.Next()) codes << levels.FieldByName("Zkratka")->AsString();
    return static_cast<int>(EntryOfLevel(e.LevelCodes, codes, code)) + 1;
}

// The combo entry of a level code in the editor's own level table: entry i stands for row i + 1.
// -1 when none.
int LevelEntryOf(TOfferItemEditor& e, const QString& code) { return LevelRowOf(e, code) - 1; }

// The stored level of an item: selected when the price list still gives it, else kept with the
// item's own price as a level that no longer exists.
void SelectStoredLevel(TOfferItemEditor& e, const QString& code, double price, int zaok, bool withVat) {
    // Without a stored code the item stays on the base entry that FillLevelEntries selected.
    if (code.isEmpty()) return;
    const int found = LevelEntryOf(e, code);
    if (found >= 0) {
        e.LevelIndex = found;
        return;
    }
    // The kept level becomes the last row and the last entry together, so entry i still stands for
    // row i + 1. With a base and two levels it is row 4 and entry 3. Its net and its gross are
    // both the item's stored price.
    e.mtCenHlad.Last();
    AppendLevel(e.mtCenHlad, code, price, price, zaok, withVat, false);
    e.LevelEntries << code;
    e.LevelIndex = static_cast<int>(e.LevelEntries.size()) - 1;
    // LevelMissing makes ShowValues show the "[neexistuje]" label next to the level combo.
    e.LevelMissing = true;
}

// Clears every text and typed value and restores the firm's defaults for rate and price type, with
// no rounding. Poradi is left alone: EditOfferItem or FillFromRow sets it for each item.
void ResetEditor(TOfferItemEditor& e, bool fromPriceList) {
    TOfferItemCalc& c = e.Calc;
    c.VatRates = OfferItemVatRates(nullptr);
    // The firm's default rate kind is read as a position in the list built by
    // OfferItemVatRates(nullptr). Its first entries are 0, basic, reduced and, when set, further
    // reduced.
    int position = static_cast<int>(FirmSettings().DefaultVatRate);
    // Without a further reduced rate on the offer, that position would name another rate.
    if (FirmSettings().DefaultVatRate == TDefaultVatRate::FurtherReduced &&
        Session().OfferRateFurtherReduced == 0)
        position = 0;
    // A position past the end of the list falls back to entry 0.
    c.VatIndex = position < c.VatRates.size() ? position : 0;
    c.WithVat = FirmSettings().DefaultPriceType == TDefaultPriceType::WithVat;
    c.Zaok = int(TZaok::None);
    e.Popis.clear();
    e.Katalog.clear();
    e.BarCode.clear();
    e.Poznamka.clear();
    e.MJ.clear();
    e.PLU.clear();
    e.Zkratka.clear();
    e.Identif.clear();
    e.Obrazek.clear();
    // The derived values (unit and line prices, VAT, profit) are not reset here; RecalcDiscount
    // redoes them before they are shown or written.
    for (TItemValue v : {TItemValue::NakCena, TItemValue::ProdCena, TItemValue::ProdCenaPo, TItemValue::Sleva,
                         TItemValue::Marze, TItemValue::Rabat})
        c.Set(v, 0);
    // The quantity starts at one unit, as a new calculator's does.
    c.Set(TItemValue::PocetMJ, 1);
    e.CisloKarty = e.CisloSkladu = e.CisloSkup = 0;
    e.mtCenHlad.Close();
    e.mtCenHlad.Open();
    e.LevelEntries = QStringList{QString::fromUtf8(kBaseLevelText)};
    e.LevelIndex = 0;
    e.LevelMissing = false;
    e.Nakladova = false;
    e.IgnorHr = false;
    e.FromPriceList = fromPriceList;
}

// Copies a stored item row into the editor; every number passes through Set, so it is held at its
// field's decimals. The rate list is built with the row's own rate, so an uncommon stored rate
// keeps an entry and is selected. Derived values are not recomputed here: the card's showEvent and
// the batch paths do that. The price level and the picture are loaded by LoadLevelsOfStoredItem.
void FillFromRow(TOfferItemEditor& e, const TDataSet& row) {
    auto text = [&](const char* name) { return row.FieldByName(name)->AsString(); };
    auto number = [&](const char* name) {
        return static_cast<long double>(row.FieldByName(name)->AsFloat());
    };
    TOfferItemCalc& c = e.Calc;
    e.Popis = text("Popis");
    e.Katalog = text("Katalog");
    e.BarCode = text("BarCode");
    e.Poznamka = text("Poznamka");
    e.CisloSkladu = row.FieldByName("CisloSkladu")->AsInteger();
    e.CisloSkup = row.FieldByName("CisloSkup")->AsInteger();
    e.CisloKarty = row.FieldByName("CisloKarty")->AsInteger();
    c.Set(TItemValue::NakCena, number("NakCena"));
    c.Set(TItemValue::ProdCena, number("ProdCena"));
    c.Set(TItemValue::ProdCenaPo, number("ProdCenaPo"));
    c.Zaok = row.FieldByName("Zaok")->AsInteger();
    c.WithVat = row.FieldByName("SDPH")->AsBoolean();
    const double rate = row.FieldByName("SazbaDPH")->AsFloat();
    c.VatRates = OfferItemVatRates(&rate);
    c.VatIndex = OfferItemVatRateIndex(c.VatRates, rate);
    c.Set(TItemValue::Sleva, number("Sleva"));
    c.Set(TItemValue::PocetMJ, number("PocetMJ"));
    e.MJ = text("MJ");
    e.PLU = text("PLU");
    e.Zkratka = text("Zkratka");
    e.Identif = text("Identif");
    e.Poradi = row.FieldByName("Poradi")->AsInteger();
    e.Nakladova = row.FieldByName("Nakladova")->AsBoolean();
    e.IgnorHr = row.FieldByName("IgnorHr")->AsBoolean();
    c.Set(TItemValue::Marze, number("Marze"));
    c.Set(TItemValue::Rabat, number("Rabat"));
}

// The price levels of the item's price-list row, or, when that row has gone, only the item's own
// stored level: never the levels of the item shown before.
void LoadLevelsOfStoredItem(TOfferItemEditor& e, const TDataSet& row) {
    // Reads the item's price-list card through the shared query adqAgendaFree2, closing it before
    // and after. The card number is an integer, so the query text carries only digits.
    ShowWorking(true, QString::fromUtf8(kLoadingPriceListItemText));
    TADOQuery& q = MainData().adqAgendaFree2;
    q.Close();
    q.SetSQL(QStringLiteral("SELECT * FROM Zasoby WHERE ID = %1").arg(e.CisloKarty));
    q.Open();
    const double price = row.FieldByName("ProdCena")->AsFloat();
    const int zaok = row.FieldByName("Zaok")->AsInteger();
    const bool withVat = row.FieldByName("SDPH")->AsBoolean();
    // When the card is found, its picture and price levels are loaded anew, and
    // LoadOfferItemPriceLevels fills this same editor's table. When it is not, the table gets a
    // single base row priced at the item's stored price.
    if (!q.IsEmpty()) {
        e.Obrazek = q.FieldByName("Obrazek")->AsString();
        LoadOfferItemPriceLevels(q, q.FieldByName("CenSkupina")->AsString());
    } else {
        AppendLevel(e.mtCenHlad, QString(), price, price, zaok, withVat, true);
    }
    FillLevelEntries(e);
    SelectStoredLevel(e, row.FieldByName("CenHladina")->AsString(), price, zaok, withVat);
    q.Close();
    ShowWorking(false);
}

// The price list names some columns differently: Sklad, Skupina, ID and TextMJ. The sale price is
// not read here. ApplyPriceLevel takes it from the selected level row: the offer's level when the
// item's group has it, else the base price.
void FillFromPriceList(TOfferItemEditor& e, const TDataSet& item, const QString& offerLevel) {
    auto text = [&](const char* name) { return item.FieldByName(name)->AsString(); };
    TOfferItemCalc& c = e.Calc;
    e.Popis = text("Popis");
    e.Katalog = text("Katalog");
    e.BarCode = text("BarCode");
    e.Poznamka = text("Poznamka");
    e.CisloSkladu = item.FieldByName("Sklad")->AsInteger();
    e.CisloSkup = item.FieldByName("Skupina")->AsInteger();
    e.CisloKarty = item.FieldByName("ID")->AsInteger();
    c.Set(TItemValue::NakCena, item.FieldByName("NakCena")->AsFloat());
    e.Obrazek = text("Obrazek");
    const double rate = item.FieldByName("SazbaDPH")->AsFloat();
    c.VatRates = OfferItemVatRates(&rate);
    c.VatIndex = OfferItemVatRateIndex(c.VatRates, rate);
    e.MJ = text("TextMJ");
    e.Nakladova = item.FieldByName("Nakladova")->AsBoolean();
    // A cost item is always kept out of bulk price operations; the card ticks the same box when
    // the user marks an item as cost.
    if (e.Nakladova) e.IgnorHr = true;
    e.PLU = text("PLU");
    e.Zkratka = text("Zkratka");
    e.Identif = text("Identif");
    c.Zaok = item.FieldByName("Zaok")->AsInteger();
    LoadOfferItemPriceLevels(item, text("CenSkupina"));
    FillLevelEntries(e);
    if (!offerLevel.isEmpty()) {
        const int found = LevelEntryOf(e, offerLevel);
        if (found >= 0) e.LevelIndex = found;
    }
    e.ApplyPriceLevel();
}

// Writes the editor into doc.mtTmpPolozky: it appends a row for a new item and edits the current
// row otherwise, and it marks the document modified first.
void WriteBack(TOfferItemEditor& e, TOfferDocument& doc, bool isNew, bool cardShown) {
    doc.Modified = true;
    // Only an item written from the card resets the offer's totals rounding to the firm's setting.
    if (cardShown) Session().OfferRoundTotals = TOfferTotalsRounding(FirmSettings().RoundOfferTotal);
    TMemTable& items = doc.mtTmpPolozky;
    const TOfferItemCalc& c = e.Calc;
    const bool indexed = items.IndexesActive();
    // In the natural order, so that raising an order does not move the row under the walk.
    if (indexed) items.SetIndexesActive(false);
    // A run of many items has made room for all of them after the current one before it began.
    if (isNew && !doc.ItemsRun) {
        // The new item takes its order from the current one: the items from there on move down
        // one place, so the order stays unique.
        const TBookmark current = items.IsEmpty() ? TBookmark() : items.GetBookmark();
        // Example: items ordered 1, 2, 3 with the current one at 2. EditOfferItem gave the new
        // item 3, so the old 3 becomes 4 and the new item lands right after the current one.
        // Controls stay disabled so the grid does not repaint after every renumbered row, and the
        // bookmark, absent for an empty table, brings the table back to the current item.
        items.DisableControls();
        for (items.First(); !items.Eof(); items.Next()) {
            const int order = items.FieldByName("Poradi")->AsInteger();
            if (order >= e.Poradi) {
                items.Edit();
                items.FieldByName("Poradi")->SetAsInteger(order + 1);
                items.Post();
            }
        }
        if (!current.isEmpty()) items.GotoBookmark(current);
        items.EnableControls();
    }
    // With running sums, an edited row's old amounts are taken out before the edit and its new
    // ones added after Post. The sums thus follow the item without summing the whole offer.
    if (doc.RunSums && !isNew) AddCurrentLine(*doc.RunSums, items, -1);
    if (isNew)
        items.Append();
    else
        items.Edit();
    auto set = [&](const char* name, const QVariant& value) { items.FieldByName(name)->SetValue(value); };
    auto num = [&](const char* name, TItemValue v) { set(name, static_cast<double>(c.Get(v))); };
    set("Popis", e.Popis);
    set("Katalog", e.Katalog);
    set("BarCode", e.BarCode);
    set("Poznamka", e.Poznamka);
    set("Zaok", c.Zaok);
    set("CisloKarty", e.CisloKarty);
    set("CisloSkladu", e.CisloSkladu);
    set("CisloSkup", e.CisloSkup);
    num("Marze", TItemValue::Marze);
    num("Rabat", TItemValue::Rabat);
    num("NakCena", TItemValue::NakCena);
    set("NakCenaPol", static_cast<double>(c.Get(TItemValue::PocetMJ) * c.Get(TItemValue::NakCena)));
    num("ProdCena", TItemValue::ProdCena);
    set("SDPH", c.WithVat);
    set("SazbaDPH", static_cast<double>(c.Rate()));
    num("Sleva", TItemValue::Sleva);
    num("PocetMJ", TItemValue::PocetMJ);
    set("MJ", e.MJ);
    num("PCSDPHMJ", TItemValue::PCSDPHMJ);
    num("PCBDPHMJ", TItemValue::PCBDPHMJ);
    num("PCSDPHPOL", TItemValue::PCSDPHPOL);
    num("PCBDPHPOL", TItemValue::PCBDPHPOL);
    num("ZiskMJ", TItemValue::ZiskMJ);
    num("ZiskPol", TItemValue::ZiskPol);
    num("ProdCenaPo", TItemValue::ProdCenaPo);
    num("VyseDPHMJ", TItemValue::VyseDPHMJ);
    num("VyseDPHPol", TItemValue::VyseDPHPol);
    set("Poradi", e.Poradi);
    set("Nakladova", e.Nakladova);
    set("Nadpisova", false);
    set("Textova", false);
    set("IgnorHr", e.IgnorHr);
    set("PLU", e.PLU);
    set("Zkratka", e.Zkratka);
    set("Identif", e.Identif);
    // A price-list item added without the card keeps its level as the card would write it.
    if (cardShown || (isNew && e.FromPriceList)) set("CenHladina", e.SelectedLevelCode());
    // A new row is marked with kNotStored; a row being edited keeps the LockID it has.
    if (isNew) set("LockID", kNotStored);
    items.Post();
    if (doc.RunSums) AddCurrentLine(*doc.RunSums, items);
    // Indexes come back only after Post, so the row is placed by its final values.
    if (indexed) items.SetIndexesActive(true);
    // A run of many items sums them once when it ends: summing after each would cost it the whole offer
    // again for every item.
    if (!doc.ItemsRun) RecalcOfferTotals();
}

}  // namespace

// Rebuilds the shared editor's level table from a price-list row. Row 1 is the base level, from
// the row's own net and gross prices. Each rule of the item's price group then adds a level priced
// by CalcLevelPrice. An empty group code, or a code FindPriceGroupId does not know, leaves only
// the base row and no level codes.
void LoadOfferItemPriceLevels(const TDataSet& item, const QString& priceGroupCode) {
    TOfferItemEditor& e = OfferItemEditor();
    TMemTable& levels = e.mtCenHlad;
    e.LevelCodes.clear();
    levels.Close();
    levels.Open();
    const bool baseWithVat = item.FieldByName("SDPH")->AsBoolean();
    const double baseNet = item.FieldByName("PrCenaBDPH")->AsFloat();
    const double baseGross = item.FieldByName("PrCenaSDPH")->AsFloat();
    AppendLevel(levels, QString(), baseNet, baseGross, item.FieldByName("Zaok")->AsInteger(), baseWithVat,
                true);
    if (priceGroupCode.isEmpty()) return;
    const int groupId = FindPriceGroupId(priceGroupCode);
    // The group query is closed before the group's rules load, whether or not the group is found.
    if (PriceRuleData().adqCenSkup) PriceRuleData().adqCenSkup->Close();
    if (groupId == -1) return;
    LoadPriceGroupRules(groupId);
    e.LevelCodes = LoadedLevelCodes();
    TMemTable& rules = *PriceRuleData().mtCenSkupPol;
    if (rules.IsEmpty()) {
        rules.Close();
        return;
    }
    const long double purchase = item.FieldByName("NakCena")->AsFloat();
    const long double rate = item.FieldByName("SazbaDPH")->AsFloat();
    // The rules price from the base of the item's own price type: the gross price for
    // VAT-inclusive items, the net price otherwise.
    const long double base = baseWithVat ? baseGross : baseNet;
    for (rules.First(); !rules.Eof(); rules.Next()) {
        long double net = 0, gross = 0;
        const QString code = rules.FieldByName("Zkratka")->AsString();
        // Pricing locates the level's first rule; a level named twice in the group would otherwise
        // send the walk back to that rule for ever.
        const TBookmark walked = rules.GetBookmark();
        CalcLevelPrice(groupId, code, baseWithVat, purchase, base, rate, item, net, gross);
        // The row is spelled as its level is, and an item taking it stores the level's own code.
        AppendLevel(levels, LevelSpelling(e.LevelCodes, code), static_cast<double>(net),
                    static_cast<double>(gross), rules.FieldByName("Zaok")->AsInteger(),
                    rules.FieldByName("SDPH")->AsBoolean(), true);
        rules.GotoBookmark(walked);
    }
    rules.Close();
}

int OfferItemLevelRow(const QString& code) { return LevelRowOf(OfferItemEditor(), code); }

// The item's own values are checked first, then the offer's sums with the item. Without running
// sums, OfferSumPastRange works on the table and is told whether the current row is the one being
// edited. With them, a copy of the sums loses the edited row's old amounts and gains the new ones,
// so the run's own sums change only when WriteBack posts.
std::optional<long double> EditedItemPastRange(const TOfferItemEditor& e) {
    if (const auto past = e.Calc.PastRange()) return past;
    TOfferDocument& doc = OfferCardData();
    if (!doc.RunSums) return OfferSumPastRange(doc.mtTmpPolozky, !e.IsNew, LineAmounts(e.Calc));
    TOfferLineAmounts sums = *doc.RunSums;
    if (!e.IsNew) AddCurrentLine(sums, doc.mtTmpPolozky, -1);
    AddLine(sums, LineAmounts(e.Calc));
    return SumsPastRange(sums);
}

// Entry points for callers outside the card that drive the shared editor's calculators directly.
void ApplyOfferItemPriceLevel() { OfferItemEditor().ApplyPriceLevel(); }
void RecalcOfferItemDiscount() { OfferItemEditor().Calc.RecalcDiscount(); }
void RecalcOfferItemMargin(bool forward) { OfferItemEditor().Calc.RecalcMargin(forward); }
void RecalcOfferItemRabat(bool forward) { OfferItemEditor().Calc.RecalcRabat(forward); }

// The action decides the start. New begins from defaults, while Copy and Edit begin from the
// current item row. New and Copy append a new row; Edit rewrites the current one.
void EditOfferItem(const TOfferItemEdit& how) {
    const bool isCopy = how.Action == TItemAction::Copy;
    const bool isNew = how.Action != TItemAction::Edit;
    const bool fromPriceList = how.FromPriceList;
    TOfferItemEditor& e = OfferItemEditor();
    TOfferDocument& doc = OfferCardData();
    TMemTable& items = doc.mtTmpPolozky;
    ResetEditor(e, fromPriceList);
    e.IsNew = isNew;
    if (how.Action != TItemAction::New) {
        FillFromRow(e, items);
        // A price-list item being copied or edited gets its price levels again. A copy keeps its
        // stored prices, because FillFromPriceList runs only for new items that are not copies.
        if (fromPriceList) LoadLevelsOfStoredItem(e, items);
    }
    if (isNew) {
        doc.SuppressMarkSums = true;
        // The new item's order follows the current row's: a current order of 5 gives 6, and
        // WriteBack moves the item holding 6 and every later one down by one. An empty offer
        // starts at 1.
        e.Poradi = items.IsEmpty() ? 1 : items.FieldByName("Poradi")->AsInteger() + 1;
    }
    // A new price-list item opens the card on the quantity; any other item opens on its
    // description.
    e.FocusQuantity = isNew && fromPriceList;
    if (isNew && fromPriceList && !isCopy)
        FillFromPriceList(e, MainData().adqZasoby, doc.EffectivePriceLevel());
    // A quantity passed in counts only for a new item written without the card; Set raises it to
    // at least 0.0001.
    if (isNew && !how.ShowCard && how.Quantity) e.Calc.Set(TItemValue::PocetMJ, *how.Quantity);

    bool write = true;
    // On the card path, the editor is written only when the card closes with OK, after ToEditor
    // has taken its fields back. A cancelled card writes nothing, yet the hooks below still run.
    if (how.ShowCard) {
        TfrmPolozkaNab* card = OfferItemCard();
        card->setWindowTitle(QString::fromUtf8(kItemCaption) +
                             (fromPriceList ? QString::fromUtf8(kFromPriceListCaption) : QString()));
        card->FromEditor();
        write = card->exec() == QDialog::Accepted;
        if (write) card->ToEditor();
    } else {
        TOfferItemCalc& c = e.Calc;
        // The batch kind names the value that drives. Either the margin or the rabat sets the sale
        // price and the other ratio follows, or the sale price is kept and both ratios follow it.
        switch (how.Batch) {
            case TItemBatchKind::FromMargin:
                c.RecalcMargin(true);
                c.RecalcRabat(false);
                break;
            case TItemBatchKind::FromRabat:
                c.RecalcRabat(true);
                c.RecalcMargin(false);
                break;
            case TItemBatchKind::KeepSalePrice:
                c.RecalcRabat(false);
                c.RecalcMargin(false);
                break;
        }
        c.RecalcDiscount();
        // A run without the card has no one to correct the item: it stops before the item leaves
        // the range, with the item as it was.
        if (const auto past = EditedItemPastRange(e)) {
            doc.SuppressMarkSums = false;
            throw EAmountRange(*past);
        }
    }
    // The item buttons are refreshed after every edit, cancelled ones included; renumbering waits
    // for the end of a run of items.
    if (write) WriteBack(e, doc, isNew, how.ShowCard);
    if (OfferItemHooks().UpdateOfferItemButtons) OfferItemHooks().UpdateOfferItemButtons();
    if (OfferItemHooks().RenumberOfferItems && !doc.ItemsRun) OfferItemHooks().RenumberOfferItems();
    // Cleared on every way out, the throw above included.
    doc.SuppressMarkSums = false;
}

// --- the window

TfrmPolozkaNab* OfferItemCard() {
    // The QPointer turns null once the card is destroyed, so the next call builds a new card
    // rather than returning a dangling pointer.
    static QPointer<TfrmPolozkaNab> card;
    if (!card) card = new TfrmPolozkaNab(ShellMainWindow());
    return card;
}

TfrmPolozkaNab::TfrmPolozkaNab(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmPolozkaNab");
    setWindowTitle(QString::fromUtf8(kItemCaption));
    BuildWindow();
}

void TfrmPolozkaNab::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    auto line = [this](const char* name, int length) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaxLength(length);
        return edit;
    };
    // Every numeric edit has this window as its event filter, so Up, Down and a mouse release on
    // it are handled in eventFilter.
    auto money = [this](const char* name, int decimals, bool readOnly = false) {
        TCurrencyEdit* edit =
            NumberEntry(this, name, decimals, decimals == 4 ? ",0.0000;-,0.0000" : kMoneyFormat);
        edit->setReadOnly(readOnly);
        edit->installEventFilter(this);
        return edit;
    };

    auto* texts = new QFormLayout;
    layout->addLayout(texts);
    edtPopis = line("edtPopis", 50);
    texts->addRow(QString::fromUtf8("Popis položky"), edtPopis);
    auto* codes = new QHBoxLayout;
    edtKatalog = line("edtKatalog", 20);
    edtBarCode = line("edtBarCode", 20);
    edtPLU = line("edtPLU", 6);
    edtZkratka = line("edtZkratka", 20);
    codes->addWidget(edtKatalog);
    codes->addWidget(new QLabel(QString::fromUtf8("Čárový kód"), this));
    codes->addWidget(edtBarCode);
    codes->addWidget(new QLabel("PLU", this));
    codes->addWidget(edtPLU);
    codes->addWidget(new QLabel(QString::fromUtf8("Zkratka"), this));
    codes->addWidget(edtZkratka);
    texts->addRow("Katalog", codes);
    auto* identif = new QHBoxLayout;
    edtIdentif = line("edtIdentif", 255);
    edtIdentif->setReadOnly(true);
    btnIdentif = new QPushButton("...", this);
    btnIdentif->setObjectName("btnIdentif");
    identif->addWidget(edtIdentif);
    identif->addWidget(btnIdentif);
    texts->addRow(QString::fromUtf8("Identifikátory"), identif);

    // Page 0 holds the prices and page 1 the picture; TogglePicture switches between them.
    pgcStranky = new QStackedWidget(this);
    pgcStranky->setObjectName("pgcStranky");
    layout->addWidget(pgcStranky);
    auto* prices = new QWidget(pgcStranky);
    prices->setObjectName("tsCeny");
    pgcStranky->addWidget(prices);
    auto* picture = new QWidget(pgcStranky);
    picture->setObjectName("tsObrazek");
    pgcStranky->addWidget(picture);
    auto* pictureLayout = new QVBoxLayout(picture);
    imgObrazek = new QLabel(picture);
    imgObrazek->setObjectName("imgObrazek");
    lblObrazekInfo = new QLabel(picture);
    lblObrazekInfo->setObjectName("lblObrazekInfo");
    pictureLayout->addWidget(imgObrazek, 1);
    pictureLayout->addWidget(lblObrazekInfo);

    auto* grid = new QGridLayout(prices);
    curNakCena = money("curNakCena", 4);
    curProdCena = money("curProdCena", 4);
    // Derived, so read-only; RecalcDiscount computes the value shown here.
    curProdCenaPoSleve = money("curProdCenaPoSleve", 4, true);
    curPocetMj = money("curPocetMj", 4);
    // The edit's minimum matches the quantity floor that Set applies.
    curPocetMj->SetMinValue(kMinQuantity);
    curSleva = money("curSleva", 2);
    // A discount of more than the whole price would make a price below nothing.
    LimitField(*curSleva, TValueKind::Discount);
    curMarze = money("curMarze", 2);
    curRabat = money("curRabat", 2);
    // A rabat past the whole sale price would price the item below nothing.
    LimitField(*curRabat, TValueKind::Rabat);
    // The card computes both from the two prices: an item priced far above its purchase price
    // shows its margin whole and keeps it, whatever the user could type there.
    KeepComputed(*curMarze, TValueKind::PriceRatio);
    KeepComputed(*curRabat, TValueKind::PriceRatio);
    curZiskZaMj = money("curZiskZaMj", 2, true);
    curZiskZaPol = money("curZiskZaPol", 2, true);
    // Hidden holders of the unit and line prices; the summary box shows their texts.
    curPCBDPHMJ = money("curPCBDPHMJ", 4, true);
    curPCSDPHMJ = money("curPCSDPHMJ", 4, true);
    curVyseDPHMj = money("curVyseDPHMj", 4, true);
    curPCBDPHPOL = money("curPCBDPHPOL", 2, true);
    curPCSDPHPOL = money("curPCSDPHPOL", 2, true);
    curVyseDPHPol = money("curVyseDPHPol", 2, true);
    for (TCurrencyEdit* hidden :
         {curPCBDPHMJ, curPCSDPHMJ, curVyseDPHMj, curPCBDPHPOL, curPCSDPHPOL, curVyseDPHPol})
        hidden->hide();
    cbxZaokrouhleni = new QComboBox(this);
    cbxZaokrouhleni->setObjectName("cbxZaokrouhleni");
    // The combo's index is the Zaok value itself; ToEditor and ShowValues pass it straight
    // through.
    cbxZaokrouhleni->addItems(ZaokTexts());
    cbxTypCeny = new QComboBox(this);
    cbxTypCeny->setObjectName("cbxTypCeny");
    // Index 1 is the VAT-inclusive price type; ToEditor and ShowValues rely on this order.
    cbxTypCeny->addItems({QString::fromUtf8("bez daně"), QString::fromUtf8("s daní")});
    cbxSazbaDPH = new QComboBox(this);
    cbxSazbaDPH->setObjectName("cbxSazbaDPH");
    cbxCenHlad = new QComboBox(this);
    cbxCenHlad->setObjectName("cbxCenHlad");
    lblCHNeexistuje = new QLabel("[neexistuje]", this);
    lblCHNeexistuje->setObjectName("lblCHNeexistuje");
    lblSleva = new QLabel("Sleva v %", this);
    lblSleva->setObjectName("lblSleva");
    lblSleva->setAutoFillBackground(true);
    btnUpravaNC = new QPushButton("%", this);
    btnUpravaNC->setObjectName("btnUpravaNC");
    btnUpravaNC->setToolTip(QString::fromUtf8("Úprava nákupní ceny pomocí % kalkulačky"));
    btnUpravaPC = new QPushButton("%", this);
    btnUpravaPC->setObjectName("btnUpravaPC");
    btnUpravaPC->setToolTip(QString::fromUtf8("Úprava prodejní ceny pomocí % kalkulačky"));

    // r is the next free grid row. Each row puts a caption, a field, an optional extra widget and
    // an optional currency label in columns 0 to 3.
    int r = 0;
    int unnamedCurrencies = 0;
    // A named row's caption and currency carry the name, so that they hide with its field.
    auto add = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr, bool money = false,
                   const char* name = nullptr) {
        auto* label = new QLabel(caption, prices);
        if (name) label->setObjectName(name);
        grid->addWidget(label, r, 0);
        grid->addWidget(w, r, 1);
        if (extra) grid->addWidget(extra, r, 2);
        if (money) {
            QLabel* currency = TextLabel(prices, QString());
            // A named caption lends its name, so "lblNakCena" gives "lblNakCenaMena". Unnamed
            // money rows are numbered in the order they are added: the sale price gets lblMena1
            // and the final price lblMena2.
            currency->setObjectName(name ? QString::fromLatin1(name) + "Mena"
                                         : QStringLiteral("lblMena%1").arg(++unnamedCurrencies));
            // These labels receive the firm's currency symbol each time the card is shown.
            currencyLabels_.push_back(currency);
            grid->addWidget(currency, r, 3);
        }
        ++r;
    };
    add(QString::fromUtf8("Cenová hladina"), cbxCenHlad, lblCHNeexistuje);
    add("Typ ceny", cbxTypCeny);
    add("DPH %", cbxSazbaDPH);
    add(QString::fromUtf8("Zaokrouhlení při výpočtu"), cbxZaokrouhleni);
    add(QString::fromUtf8("Nákupní cena"), curNakCena, btnUpravaNC, true, "lblNakCena");
    add(QString::fromUtf8(kMarginCaption), curMarze, nullptr, false, "lblMarze");
    add(QString::fromUtf8(kRabatCaption), curRabat, nullptr, false, "lblRabat");
    add(QString::fromUtf8(kSalePriceCaption), curProdCena, btnUpravaPC, true);
    // The discount row is laid out by hand because its caption is the member lblSleva, which
    // ShowValues restyles.
    grid->addWidget(lblSleva, r, 0);
    grid->addWidget(curSleva, r++, 1);
    add(QString::fromUtf8("Výsledná prod. cena"), curProdCenaPoSleve, nullptr, true);
    edtTextMj = line("edtTextMj", 10);
    add(QString::fromUtf8("Počet m.j."), curPocetMj, edtTextMj);
    add(QString::fromUtf8("Zisk za m.j."), curZiskZaMj, nullptr, true, "lblZiskZaMj");
    add(QString::fromUtf8("Zisk za položku"), curZiskZaPol, nullptr, true, "lblZiskZaPol");

    auto* summary = new QGroupBox("Ceny - souhrn", prices);
    summary->setObjectName("gbSouhrn");
    auto* sg = new QGridLayout(summary);
    auto cell = [summary](const char* name) {
        auto* label = new QLabel(summary);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    lblSouhrnBDPHMJ = cell("lblSouhrnBDPHMJ");
    lblSouhrnSDPHMJ = cell("lblSouhrnSDPHMJ");
    lblSouhrnBDPHPOL = cell("lblSouhrnBDPHPOL");
    lblSouhrnSDPHPOL = cell("lblSouhrnSDPHPOL");
    sg->addWidget(new QLabel("Bez DPH", summary), 0, 1);
    sg->addWidget(new QLabel(QString::fromUtf8("Včetně DPH"), summary), 0, 2);
    sg->addWidget(new QLabel("Za m.j.", summary), 1, 0);
    sg->addWidget(lblSouhrnBDPHMJ, 1, 1);
    sg->addWidget(lblSouhrnSDPHMJ, 1, 2);
    auto* lineCaption = new QLabel(QString::fromUtf8(" Za položku"), summary);
    lineCaption->setObjectName("lblZaPolozku");
    lineCaption->setAutoFillBackground(true);
    sg->addWidget(lineCaption, 2, 0);
    sg->addWidget(lblSouhrnBDPHPOL, 2, 1);
    sg->addWidget(lblSouhrnSDPHPOL, 2, 2);
    // The summary box takes column 4 across every row placed so far.
    grid->addWidget(summary, 0, 4, r, 1);

    auto* flags = new QHBoxLayout;
    layout->addLayout(flags);
    chckNakladPol = CheckOption(this, "chckNakladPol",
                                QString::fromUtf8("položka ovlivňuje cenu dokladu, ale netiskne se"));
    chckIgnorovatHr = CheckOption(this, "chckIgnorovatHr", "ignorovat (zamknout)");
    chckIgnorovatHr->setAutoFillBackground(true);
    lblRedLabel = new QLabel(this);
    lblRedLabel->setObjectName("lblRedLabel");
    // A red strip, which ApplyCostLook shows only for a cost item.
    lblRedLabel->setFixedWidth(8);
    lblRedLabel->setStyleSheet("background: red");
    flags->addWidget(lblRedLabel);
    flags->addWidget(chckNakladPol);
    flags->addWidget(new QLabel(QString::fromUtf8("Hromadné cenové operace"), this));
    flags->addWidget(chckIgnorovatHr);
    edtPoradi = new TRxSpinEdit(this);
    edtPoradi->setObjectName("edtPoradi");
    edtPoradi->setRange(1, kMaxOrder);
    flags->addWidget(new QLabel(QString::fromUtf8("Pořadí při tisku"), this));
    flags->addWidget(edtPoradi);
    edtObrazek = line("edtObrazek", 30);
    edtObrazek->setReadOnly(true);
    flags->addWidget(edtObrazek);

    // Tab goes down the card row by row as it shows them, left to right within a row: the fields
    // were made in another order.
    QWidget* const tabOrder[] = {btnIdentif,  cbxCenHlad,   cbxTypCeny,         cbxSazbaDPH, cbxZaokrouhleni,
                                 curNakCena,  btnUpravaNC,  curMarze,           curRabat,    curProdCena,
                                 btnUpravaPC, curSleva,     curProdCenaPoSleve, curPocetMj,  edtTextMj,
                                 curZiskZaMj, curZiskZaPol, chckNakladPol};
    // Each widget is chained to the next, so Tab runs through the list in order.
    for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

    auto* noteRow = new QFormLayout;
    layout->addLayout(noteRow);
    memPoznamka = MemoEntry(this, "memPoznamka");
    memPoznamka->setMaximumHeight(60);
    noteRow->addRow(QString::fromUtf8("Poznámka"), memPoznamka);

    // The OK and Storno row is returned so that the picture and calculator buttons can go in front
    // of them.
    QHBoxLayout* buttons = AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    btnObrazek = AddButton(this, nullptr, "btnObrazek", QString::fromUtf8("Obrázek (F2)"));
    btnKalkulacka = AddCalculatorButton(this, nullptr);
    buttons->insertWidget(0, btnObrazek);
    buttons->insertWidget(1, btnKalkulacka);

    connect(btnOK, &QPushButton::clicked, this, &TfrmPolozkaNab::btnOKClick);
    connect(btnObrazek, &QPushButton::clicked, this, &TfrmPolozkaNab::TogglePicture);
    connect(btnUpravaNC, &QPushButton::clicked, this,
            [this] { AdjustPrice(TItemValue::NakCena, QString::fromUtf8("nákupní cena")); });
    connect(btnUpravaPC, &QPushButton::clicked, this,
            [this] { AdjustPrice(TItemValue::ProdCena, QString::fromUtf8("prodejní cena")); });
    connect(btnIdentif, &QPushButton::clicked, this, [this] {
        QString newText;
        if (EditIdentifierList(edtIdentif->text(), newText, TIdentifierEdit::Interactive) == TShowResult::Ok)
            edtIdentif->setText(newText);
    });
    const std::pair<TCurrencyEdit*, TItemValue> typed[] = {
        {curNakCena, TItemValue::NakCena}, {curProdCena, TItemValue::ProdCena},
        {curPocetMj, TItemValue::PocetMJ}, {curSleva, TItemValue::Sleva},
        {curMarze, TItemValue::Marze},     {curRabat, TItemValue::Rabat}};
    for (const auto& [edit, which] : typed) {
        // In C++17 a lambda cannot capture structured bindings, so the pair's members are copied
        // into plain variables first.
        const TItemValue value = which;
        TCurrencyEdit* field = edit;
        // The card recalculates at every key, as the user types; a number refused when he leaves
        // the field takes back everything computed from it, not only the field's own text.
        typing_.Watch(this, field);
        // textEdited fires only for the user's edits, not when the program sets the text, so
        // ShowValues refilling the fields does not start another recalculation.
        connect(field, &QLineEdit::textEdited, this, [this, value] { ValueTyped(value); });
    }
    // activated fires only on the user's choice; ChoiceChanged then recalculates as for a change
    // of the sale price.
    for (QComboBox* choice : {cbxZaokrouhleni, cbxTypCeny, cbxSazbaDPH})
        connect(choice, qOverload<int>(&QComboBox::activated), this, &TfrmPolozkaNab::ChoiceChanged);
    connect(cbxCenHlad, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        ChangeOrRefuse([this, index] {
            // ToEditor runs first so that what was typed, the purchase price and discount among
            // it, is kept. ApplyPriceLevel then replaces the sale price, price type and rounding
            // with the level's.
            ToEditor();
            OfferItemEditor().LevelIndex = index;
            OfferItemEditor().ApplyPriceLevel();
            ShowValues();
        });
    });
    connect(chckNakladPol, &QCheckBox::toggled, this, [this](bool on) {
        // While FromEditor fills the card, the box stays as stored on the item; only the user's
        // tick forces the bulk lock.
        if (on && !filling_) chckIgnorovatHr->setChecked(true);
        ApplyCostLook();
    });
    connect(chckIgnorovatHr, &QCheckBox::toggled, this, &TfrmPolozkaNab::ApplyCostLook);

    const std::pair<int, TCurrencyEdit*> focusKeys[] = {
        {Qt::Key_F5, curMarze},   {Qt::Key_F6, curRabat},     {Qt::Key_F7, curSleva},
        {Qt::Key_F9, curNakCena}, {Qt::Key_F11, curProdCena}, {Qt::Key_F12, curPocetMj}};
    for (const auto& [key, edit] : focusKeys) {
        TCurrencyEdit* target = edit;
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, target,
                [target] { target->setFocus(); });
    }
    // F2 acts only while the picture button is visible, which FromEditor allows only for
    // price-list items.
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this, [this] {
        if (btnObrazek->isVisible()) TogglePicture();
    });
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, btnIdentif,
            &QPushButton::click);
    AddHelpKey(this, "pgNovaPol.htm");
    AddPurchasePriceAction(this);
    // The note's filter keeps Enter as a line break; see eventFilter.
    memPoznamka->installEventFilter(this);
    ApplyPurchasePriceDisplay(this);
}

// Loads the card from the shared editor: texts, flags and level entries here, the numbers through
// ShowValues. filling_ stays set in the meantime, so toggles and edits caused by the loading are
// not taken as the user's.
void TfrmPolozkaNab::FromEditor() {
    const TOfferItemEditor& e = OfferItemEditor();
    // Nothing typed into the last item is put back into this one.
    typing_.Forget();
    filling_ = true;
    ShowStoredText(edtPopis, e.Popis);
    ShowStoredText(edtKatalog, e.Katalog);
    ShowStoredText(edtBarCode, e.BarCode);
    // Memo text keeps CR LF; the edit wants one line break per line.
    memPoznamka->setPlainText(MemoToEdit(e.Poznamka));
    ShowStoredText(edtTextMj, e.MJ);
    ShowStoredText(edtPLU, e.PLU);
    ShowStoredText(edtZkratka, e.Zkratka);
    ShowStoredText(edtIdentif, e.Identif);
    ShowStoredText(edtObrazek, e.Obrazek);
    edtPoradi->setValue(e.Poradi);
    chckNakladPol->setChecked(e.Nakladova);
    chckIgnorovatHr->setChecked(e.IgnorHr);
    cbxCenHlad->clear();
    cbxCenHlad->addItems(e.LevelEntries);
    cbxCenHlad->setCurrentIndex(e.LevelIndex);
    // Only a price-list item can change its level or show its picture.
    cbxCenHlad->setEnabled(e.FromPriceList);
    btnObrazek->setVisible(e.FromPriceList);
    btnObrazek->setText(QString::fromUtf8("Obrázek (F2)"));
    // Every item opens on the prices page, with the button labelled to match.
    pgcStranky->setCurrentIndex(0);
    filling_ = false;
    ShowValues();
}

// Copies every field into the editor. Numbers pass through Set, so they are rounded to their
// decimals and the quantity is floored. An empty combo reads -1: the level and rounding then take
// 0, while the rate keeps -1, which Rate reads as 0.
void TfrmPolozkaNab::ToEditor() {
    TOfferItemEditor& e = OfferItemEditor();
    TOfferItemCalc& c = e.Calc;
    e.Popis = edtPopis->text();
    e.Katalog = edtKatalog->text();
    e.BarCode = edtBarCode->text();
    e.Poznamka = MemoToStored(memPoznamka->toPlainText());
    e.MJ = edtTextMj->text();
    e.PLU = edtPLU->text();
    e.Zkratka = edtZkratka->text();
    e.Identif = edtIdentif->text();
    e.Poradi = edtPoradi->value();
    e.Nakladova = chckNakladPol->isChecked();
    e.IgnorHr = chckIgnorovatHr->isChecked();
    e.LevelIndex = qMax(0, cbxCenHlad->currentIndex());
    c.Zaok = qMax(0, cbxZaokrouhleni->currentIndex());
    c.WithVat = cbxTypCeny->currentIndex() == 1;
    c.VatIndex = cbxSazbaDPH->currentIndex();
    c.Set(TItemValue::NakCena, curNakCena->Value());
    c.Set(TItemValue::ProdCena, curProdCena->Value());
    c.Set(TItemValue::PocetMJ, curPocetMj->Value());
    c.Set(TItemValue::Sleva, curSleva->Value());
    c.Set(TItemValue::Marze, curMarze->Value());
    c.Set(TItemValue::Rabat, curRabat->Value());
}

// Puts the editor back on the card. The rate combo is refilled only when its entries differ from
// the list, so recalculating at every key does not rebuild it.
void TfrmPolozkaNab::ShowValues() {
    const TOfferItemEditor& e = OfferItemEditor();
    const TOfferItemCalc& c = e.Calc;
    filling_ = true;
    cbxZaokrouhleni->setCurrentIndex(c.Zaok);
    cbxTypCeny->setCurrentIndex(c.WithVat ? 1 : 0);
    if (cbxSazbaDPH->count() != c.VatRates.size() || [&] {
            for (int i = 0; i < c.VatRates.size(); ++i)
                if (cbxSazbaDPH->itemText(i) != c.VatRates[i]) return true;
            return false;
        }()) {
        cbxSazbaDPH->clear();
        cbxSazbaDPH->addItems(c.VatRates);
    }
    cbxSazbaDPH->setCurrentIndex(c.VatIndex);
    cbxCenHlad->setCurrentIndex(e.LevelIndex);
    lblCHNeexistuje->setVisible(e.LevelMissing);
    const std::pair<TCurrencyEdit*, TItemValue> fields[] = {{curNakCena, TItemValue::NakCena},
                                                            {curProdCena, TItemValue::ProdCena},
                                                            {curProdCenaPoSleve, TItemValue::ProdCenaPo},
                                                            {curPocetMj, TItemValue::PocetMJ},
                                                            {curSleva, TItemValue::Sleva},
                                                            {curMarze, TItemValue::Marze},
                                                            {curRabat, TItemValue::Rabat},
                                                            {curPCBDPHMJ, TItemValue::PCBDPHMJ},
                                                            {curPCSDPHMJ, TItemValue::PCSDPHMJ},
                                                            {curVyseDPHMj, TItemValue::VyseDPHMJ},
                                                            {curPCBDPHPOL, TItemValue::PCBDPHPOL},
                                                            {curPCSDPHPOL, TItemValue::PCSDPHPOL},
                                                            {curVyseDPHPol, TItemValue::VyseDPHPol},
                                                            {curZiskZaMj, TItemValue::ZiskMJ},
                                                            {curZiskZaPol, TItemValue::ZiskPol}};
    for (const auto& [edit, which] : fields)
        // The field being typed in keeps the user's text.
        if (!(edit->hasFocus() && edit->isModified())) edit->SetValue(c.Get(which));
    // The summary copies the hidden fields' formatted texts, so it shows the same digits those
    // fields hold.
    lblSouhrnBDPHMJ->setText(curPCBDPHMJ->text());
    lblSouhrnSDPHMJ->setText(curPCSDPHMJ->text());
    lblSouhrnBDPHPOL->setText(curPCBDPHPOL->text());
    lblSouhrnSDPHPOL->setText(curPCSDPHPOL->text());
    const long double profit = c.Get(TItemValue::ZiskPol);
    // Both profit fields take the colour of the line profit: navy at 0, green above it, maroon
    // below. A line loss of −5 therefore turns the unit profit maroon as well.
    const QString profitStyle = profit == 0  ? QString("color: navy")
                                : profit > 0 ? QString("background: green; color: white")
                                             : QString("background: maroon; color: white");
    curZiskZaMj->setStyleSheet(profitStyle);
    curZiskZaPol->setStyleSheet(profitStyle);
    // A nonzero discount turns its caption blue with white text.
    lblSleva->setStyleSheet(c.Get(TItemValue::Sleva) != 0 ? "background: blue; color: white" : QString());
    filling_ = false;
}

// Recalculates from the value just typed. Typing the margin sets the sale price and the rabat
// follows; typing the rabat does the reverse. Any other value keeps the sale price and works both
// ratios back from it. Example without VAT: purchase 80 and a margin typed as 25 give a sale price
// of 100 and a rabat of 20.
void TfrmPolozkaNab::ValueTyped(TItemValue which) {
    // Changes made while the card fills itself are ignored.
    if (filling_) return;
    ToEditor();
    TOfferItemCalc& c = OfferItemEditor().Calc;
    if (which == TItemValue::Marze) {
        c.RecalcMargin(true);
        c.RecalcRabat(false);
    } else if (which == TItemValue::Rabat) {
        c.RecalcRabat(true);
        c.RecalcMargin(false);
    } else {
        c.RecalcMargin(false);
        c.RecalcRabat(false);
    }
    c.RecalcDiscount();
    ShowValues();
}

// A new rounding, price type or rate keeps the sale price; the change recomputes as a typed sale
// price would.
void TfrmPolozkaNab::ChoiceChanged() {
    ChangeOrRefuse([this] { ValueTyped(TItemValue::ProdCena); });
}

// A snapshot of the part of the editor a change can move: the calculator and the level choice.
// PutBack restores such a snapshot and redisplays it.
TfrmPolozkaNab::TShown TfrmPolozkaNab::Shown() const {
    const TOfferItemEditor& e = OfferItemEditor();
    return {e.Calc, e.LevelIndex, e.LevelMissing};
}

void TfrmPolozkaNab::PutBack(const TShown& shown) {
    TOfferItemEditor& e = OfferItemEditor();
    e.Calc = shown.Calc;
    e.LevelIndex = shown.LevelIndex;
    e.LevelMissing = shown.LevelMissing;
    ShowValues();
}

// Looks at the values a change computed (margin, rabat and sale price) and answers the first fault
// one of their fields reports. The field the user typed in and any unchanged value are skipped. An
// empty text means no fault.
QString TfrmPolozkaNab::ComputedFault(const TCurrencyEdit* source, const TShown& before) const {
    const TOfferItemCalc& c = OfferItemEditor().Calc;
    const std::tuple<TCurrencyEdit*, TItemValue, const char*> computed[] = {
        {curMarze, TItemValue::Marze, kMarginCaption},
        {curRabat, TItemValue::Rabat, kRabatCaption},
        {curProdCena, TItemValue::ProdCena, kSalePriceCaption}};
    for (const auto& [field, which, caption] : computed) {
        // A value the change left as it was is not the change's doing (a stored one past its
        // field is corrected in that field).
        if (field == source || c.Get(which) == before.Calc.Get(which)) continue;
        const QString fault = field->ComputedFault(QString::fromUtf8(caption), c.Get(which));
        if (!fault.isEmpty()) return fault;
    }
    return {};
}

// Every change goes through typing_, which decides whether it stands.
void TfrmPolozkaNab::ChangeOrRefuse(const std::function<void()>& change) { typing_.ChangeOrRefuse(change); }

// Colours the card by its two flags. A cost item gets red text, the red strip and red line
// captions, and its print order is disabled. The bulk-lock box turns black with white text when
// ticked and otherwise takes the window's button colours.
void TfrmPolozkaNab::ApplyCostLook() {
    const bool cost = chckNakladPol->isChecked();
    chckNakladPol->setStyleSheet(cost ? "color: red" : QString());
    lblRedLabel->setVisible(cost);
    edtPoradi->setEnabled(!cost);
    const QColor caption = cost ? QColor(Qt::red) : kLineCaptionColor;
    // findChild may find no such caption; a missing label is skipped.
    for (QLabel* label : {lblSouhrnBDPHPOL, lblSouhrnSDPHPOL, findChild<QLabel*>("lblZaPolozku")}) {
        if (!label) continue;
        label->setAutoFillBackground(true);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, caption);
        p.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(p);
    }
    QPalette locked = chckIgnorovatHr->palette();
    const bool on = chckIgnorovatHr->isChecked();
    locked.setColor(QPalette::Window, on ? QColor(Qt::black) : palette().color(QPalette::Button));
    locked.setColor(QPalette::WindowText, on ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    chckIgnorovatHr->setPalette(locked);
}

// Starts the price calculator from the value on the card, and a cancelled calculator changes
// nothing. The new price leaves the other price as it is, so both ratios are worked back: a new
// purchase price under an unchanged sale price moves the margin and the rabat.
void TfrmPolozkaNab::AdjustPrice(TItemValue which, const QString& label) {
    ToEditor();
    TOfferItemCalc& c = OfferItemEditor().Calc;
    long double newPrice = 0;
    if (ShowPriceAdjustDialog(label, newPrice, c.Get(which)) != TShowResult::Ok) return;
    ChangeOrRefuse([&] {
        c.Set(which, newPrice);
        c.RecalcMargin(false);
        c.RecalcRabat(false);
        c.RecalcDiscount();
        ShowValues();
    });
}

void TfrmPolozkaNab::btnOKClick() {
    // A missing description is asked for first, with the focus put on it.
    if (edtPopis->text().isEmpty()) {
        ShowInformation(QString::fromUtf8(kEmptyItemDescriptionText));
        edtPopis->setFocus();
        return;
    }
    // A field holding a text it cannot take (a stored value past its limit among them) is named
    // first, with the focus on it. Each value may then be inside the range while the line or the
    // offer's sum with it is not: the item is refused before it reaches the grid, with the card
    // and its values kept.
    if (!TNumericEntry::TakeTexts(this)) return;
    ToEditor();
    // The range check comes after ToEditor, so it sees the values as the editor holds them.
    if (const auto past = EditedItemPastRange(OfferItemEditor())) {
        ShowError(AmountRangeText(*past));
        return;
    }
    accept();
}

// The picture is loaded anew each time its page opens; an empty picture name leaves the page
// blank.
void TfrmPolozkaNab::TogglePicture() {
    if (pgcStranky->currentIndex() == 0) {
        pgcStranky->setCurrentIndex(1);
        btnObrazek->setText(QString::fromUtf8("Zpět (F2)"));
        imgObrazek->clear();
        lblObrazekInfo->clear();
        if (!edtObrazek->text().isEmpty()) {
            const TItemPicture picture = OpenItemPicture(edtObrazek->text());
            // A refused file and a missing file each get their own message instead of a picture.
            if (picture.State() == TItemPicture::TState::Refused)
                lblObrazekInfo->setText(QString::fromUtf8(kPictureRefused).arg(edtObrazek->text()));
            else if (picture.State() == TItemPicture::TState::Missing)
                lblObrazekInfo->setText(QString::fromUtf8(kPictureMissingText));
            else
                imgObrazek->setPixmap(QPixmap::fromImage(QImage::fromData(picture.Read())));
        }
    } else {
        pgcStranky->setCurrentIndex(0);
        btnObrazek->setText(QString::fromUtf8("Obrázek (F2)"));
    }
}

// At each showing the card takes the currency symbol of the firm now open. It then reads its
// fields back and redoes the discount figures, because a stored item arrives without its derived
// values recomputed.
void TfrmPolozkaNab::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    for (QLabel* currency : currencyLabels_) currency->setText(FirmSettings().CurrencySymbol);
    ToEditor();
    OfferItemEditor().Calc.RecalcDiscount();
    ShowValues();
    ApplyCostLook();
    ApplyPurchasePriceDisplay(this);
    if (OfferItemEditor().FocusQuantity)
        curPocetMj->setFocus();
    else
        edtPopis->setFocus();
}

// Handles a key on the note or on a typed value, and a mouse release on any numeric edit;
// everything else goes on to the dialog.
bool TfrmPolozkaNab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == memPoznamka && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Enter in the note inserts a line break and is consumed before the dialog sees it.
            memPoznamka->insertPlainText("\n");
            return true;
        }
        // Up and Down step the typed values by one, and the change runs as if typed.
        const std::pair<TCurrencyEdit*, TItemValue> stepped[] = {
            {curNakCena, TItemValue::NakCena}, {curProdCena, TItemValue::ProdCena},
            {curPocetMj, TItemValue::PocetMJ}, {curSleva, TItemValue::Sleva},
            {curMarze, TItemValue::Marze},     {curRabat, TItemValue::Rabat}};
        for (const auto& step : stepped) {
            TCurrencyEdit* edit = step.first;
            const TItemValue which = step.second;
            // Only Up and Down on the watched field are taken, and the key is consumed even when
            // StepBy changes nothing.
            if (watched != edit || (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)) continue;
            ChangeOrRefuse([&] {
                if (edit->StepBy(key->key() == Qt::Key_Up ? 1 : -1)) ValueTyped(which);
            });
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* edit = qobject_cast<TCurrencyEdit*>(watched)) edit->selectAll();
    return TVnDialog::eventFilter(watched, event);
}
