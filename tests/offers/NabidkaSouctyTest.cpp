/*
 * Tests for how an offer's items become its totals. Covered are the VAT class of an item, the
 * document totals with and without whole-unit rounding, heading subtotals, the discount figures,
 * sums of marked rows, the text for sums out of range, adopting the firm's current VAT rates, the
 * VAT dialog, and the offer card's totals panel and grid footer. `Fill` turns a list of `TRow`
 * into posted rows of an offer item table. The pure functions are driven with that table directly.
 * The card tests write the document's `mtTmpPolozky` through `Items`, then show the card modally
 * with a script via `Show`.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <vector>

#include "common/ModalDriver.h"
#include "core/FirmSettings.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaSoucty.h"
#include "offers/OfferFixture.h"
#include "platform/ui/CurrencyEdit.h"
#include "widgets/VnDBGrids.h"

namespace {

// Only `Price` rows keep their rate; `Fill` writes rate 0 for `Heading` and `Text` rows and sets
// the `Nadpisova` or `Textova` flag instead.
enum TKind { Price, Heading, Text };

// Tests build rows by positional aggregate initialisation, so the field order is the argument
// order: {Price, 21, 121, 25.41, 100, 1} is kind, rate, net, vat, purchase, quantity.
struct TRow {
    TKind kind = Price;
    double rate = 21;
    double net = 0;  // PCBDPHPOL
    double vat = 0;  // VyseDPHPol
    // A per-unit purchase price: `Items` multiplies it by the quantity to get the item's purchase
    // total.
    double purchase = 0;
    double quantity = 1;
    double discount = 0;
    double profit = 0;
    const char* popis = "";
};

// Closing and reopening empties the table, then each row is appended and posted in list order with
// `Poradi` numbered from 1. Gross is written as net plus VAT.
void Fill(TMemTable& items, const std::vector<TRow>& rows) {
    items.Close();
    items.Open();
    int order = 0;
    for (const TRow& r : rows) {
        AppendBlankItem(items);
        items.FieldByName("Popis")->SetAsString(QString::fromUtf8(r.popis));
        items.FieldByName("Nadpisova")->SetAsBoolean(r.kind == Heading);
        items.FieldByName("Textova")->SetAsBoolean(r.kind == Text);
        items.FieldByName("SazbaDPH")->SetAsFloat(r.kind == Price ? r.rate : 0);
        items.FieldByName("PCBDPHPOL")->SetAsFloat(r.net);
        items.FieldByName("VyseDPHPol")->SetAsFloat(r.vat);
        items.FieldByName("PCSDPHPOL")->SetAsFloat(r.net + r.vat);
        items.FieldByName("NakCena")->SetAsFloat(r.purchase);
        items.FieldByName("PocetMJ")->SetAsFloat(r.quantity);
        items.FieldByName("Sleva")->SetAsFloat(r.discount);
        items.FieldByName("ZiskPol")->SetAsFloat(r.profit);
        // The unit price is gross over quantity, e.g. (100 + 21) / 2 = 60.5. A zero quantity
        // writes 0 rather than dividing by zero.
        items.FieldByName("ProdCena")->SetAsFloat(r.quantity ? (r.net + r.vat) / r.quantity : 0);
        items.FieldByName("SDPH")->SetAsBoolean(true);
        items.FieldByName("Poradi")->SetAsInteger(++order);
        items.FieldByName("LockID")->SetAsInteger(kNotStored);
        items.Post();
    }
}

}  // namespace

// Each case is a rate and the offer's basic, reduced and further rates. Where several classes
// match, basic wins: 15 with basic and reduced both 15 is Basic, and 0 with all rates 0 is Basic
// rather than Zero. A rate matching none of them, such as 10 when the further rate is 0, is None.
TEST(NabidkaSoucty, AnItemCountsInOneVatClassOnly) {
    struct Case {
        double rate, basic, reduced, further;
        TVatClass expected;
    };
    const Case kCases[] = {
        {21, 21, 12, 0, TVatClass::Basic}, {12, 21, 12, 0, TVatClass::Reduced},
        {0, 21, 12, 0, TVatClass::Zero},   {10, 21, 15, 10, TVatClass::FurtherReduced},
        {10, 21, 15, 0, TVatClass::None},  {15, 15, 15, 0, TVatClass::Basic},
        {0, 0, 0, 0, TVatClass::Basic},    {5, 21, 15, 0, TVatClass::None},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(OfferVatClass(c.rate, c.basic, c.reduced, c.further), c.expected);
    }
}

TEST(NabidkaSoucty, TotalsOfTheDocument) {
    TMemTable items, subtotals;
    CreateOfferItemTable(items);
    subtotals.FieldDefs().Add("Nadpis", ftString, 50);
    for (const char* f : {"NCBDPH", "PCBDPH", "PCSDPH", "Zisk"}) subtotals.FieldDefs().Add(f, ftFloat);
    subtotals.FieldDefs().Add("PoradiPolozky", ftInteger);
    subtotals.CreateTable();

    // No items: every total 0, no discount, no warning.
    Fill(items, {});
    // With an empty item table, the subtotals table passed in must also stay empty.
    TOfferTotals t = ComputeOfferTotals(items, 21, 12, 0, TOfferTotalsRounding::WholeUnits, true, &subtotals);
    EXPECT_EQ(t.CelkemZaDokladSDPH, 0);
    EXPECT_FALSE(t.HasDiscount);
    EXPECT_FALSE(t.UnknownVatRate);
    EXPECT_TRUE(subtotals.IsEmpty());

    // One item at the basic rate; rounding applies to the two document totals only.
    Fill(items, {{Price, 21, 121, 25.41, 100, 1}});
    for (TOfferTotalsRounding round : {TOfferTotalsRounding::None, TOfferTotalsRounding::WholeUnits}) {
        SCOPED_TRACE(int(round));
        t = ComputeOfferTotals(items, 21, 12, 0, round, true, nullptr);
        EXPECT_DOUBLE_EQ(t.ZakladZaklSazba, 121);
        EXPECT_DOUBLE_EQ(t.DPHZaklSazba, 25.41);
        EXPECT_DOUBLE_EQ(t.SDPHZaklSazba, 146.41);
        EXPECT_DOUBLE_EQ(t.ZakladCelkem, 121);
        EXPECT_DOUBLE_EQ(t.CelkemSDPH, 146.41);
        EXPECT_DOUBLE_EQ(t.ZiskCelkem, 21);
        EXPECT_DOUBLE_EQ(t.CelkemZaDokladBDPH, 121);
        EXPECT_DOUBLE_EQ(t.CelkemZaDokladSDPH, round == TOfferTotalsRounding::WholeUnits ? 146 : 146.41);
    }

    // Whole-unit rounding of the document totals counts .45 and above of a unit as a half.
    for (const auto& [net, rounded] : {std::pair{10.46, 11.0}, std::pair{10.44, 10.0}}) {
        SCOPED_TRACE(net);
        // Rate 0 puts the item in the zero-rate base, which keeps the unrounded net.
        Fill(items, {{Price, 0, net, 0}});
        t = ComputeOfferTotals(items, 21, 12, 0, TOfferTotalsRounding::WholeUnits, true, nullptr);
        EXPECT_DOUBLE_EQ(t.CelkemZaDokladBDPH, rounded);
        EXPECT_DOUBLE_EQ(t.ZakladNulSazba, net);
    }

    // An unknown rate is missing from every total and raises the warning.
    Fill(items, {{Price, 21, 100, 21}, {Price, 10, 50, 5}});
    t = ComputeOfferTotals(items, 21, 12, 0, TOfferTotalsRounding::None, true, nullptr);
    EXPECT_TRUE(t.UnknownVatRate);
    EXPECT_DOUBLE_EQ(t.ZakladCelkem, 100);
    EXPECT_DOUBLE_EQ(t.CelkemSDPH, 121);

    // Equal reduced and basic rates count an item once.
    Fill(items, {{Price, 15, 100, 15}});
    // With the basic and reduced rates both 15, the item lands in the basic class only, so the
    // reduced base stays 0.
    t = ComputeOfferTotals(items, 15, 15, 0, TOfferTotalsRounding::None, true, nullptr);
    EXPECT_DOUBLE_EQ(t.ZakladCelkem, 100);
    EXPECT_DOUBLE_EQ(t.DPHCelkem, 15);
    EXPECT_DOUBLE_EQ(t.ZakladSnizSazba, 0);
    EXPECT_FALSE(t.UnknownVatRate);
}

TEST(NabidkaSoucty, HeadingSubtotalsAndTheDiscount) {
    TMemTable items, subtotals;
    CreateOfferItemTable(items);
    subtotals.FieldDefs().Add("Nadpis", ftString, 50);
    for (const char* f : {"NCBDPH", "PCBDPH", "PCSDPH", "Zisk"}) subtotals.FieldDefs().Add(f, ftFloat);
    subtotals.FieldDefs().Add("PoradiPolozky", ftInteger);
    subtotals.CreateTable();
    // Materiál and Kabely are headings at `Poradi` 2 and 3. Materiál has nothing beneath it before
    // the next heading. Kabely covers the 100 and 50 net items; the text row between them carries
    // no amounts.
    Fill(items, {{Price, 21, 10, 2.1, 5, 1, 0, 5},
                 {Heading, 0, 0, 0, 0, 1, 0, 0, "Materiál"},
                 {Heading, 0, 0, 0, 0, 1, 0, 0, "Kabely"},
                 {Price, 21, 100, 21, 30, 2, 10, 40},
                 {Text, 0, 0, 0, 0, 1, 0, 0, "poznámka"},
                 {Price, 21, 50, 10.5, 10, 1, 0, 40}});
    // The bool is passed as the `right` argument of `ComputeOfferTotals`; the subtotal purchase
    // and profit columns depend on it.
    for (bool right : {true, false}) {
        SCOPED_TRACE(right);
        const TOfferTotals t =
            ComputeOfferTotals(items, 21, 12, 0, TOfferTotalsRounding::None, right, &subtotals);
        // Two records on both passes show the subtotals table is refilled on each call, not
        // appended to. The first item comes before any heading and gets no subtotal.
        ASSERT_EQ(subtotals.RecordCount(), 2);
        subtotals.First();
        EXPECT_EQ(subtotals.FieldByName("Nadpis")->AsString(), "Materiál");
        EXPECT_EQ(subtotals.FieldByName("PCBDPH")->AsFloat(), 0);
        EXPECT_EQ(subtotals.FieldByName("PoradiPolozky")->AsInteger(), 2);
        subtotals.Next();
        // Kabely: net 100 + 50 = 150, gross 121 + 60.5 = 181.5, purchase 30 × 2 + 10 × 1 = 70,
        // profit 40 + 40 = 80.
        EXPECT_DOUBLE_EQ(subtotals.FieldByName("PCBDPH")->AsFloat(), 150);
        EXPECT_DOUBLE_EQ(subtotals.FieldByName("PCSDPH")->AsFloat(), 181.5);
        EXPECT_DOUBLE_EQ(subtotals.FieldByName("NCBDPH")->AsFloat(), right ? 70 : 0);
        EXPECT_DOUBLE_EQ(subtotals.FieldByName("Zisk")->AsFloat(), right ? 80 : 0);
        // The document's purchase total does not depend on the right.
        EXPECT_DOUBLE_EQ(t.NCBDPHCelkem, 75);
        // The 10% discount on the second priced item sets the flag.
        EXPECT_TRUE(t.HasDiscount);
    }
}

// The discount panel counts the items the totals count: an item whose rate is none of the offer's
// is missing from the totals, so its discount is missing from the panel too, and before the
// discount less the discount is always the total after it.
TEST(NabidkaSoucty, TheDiscountPanelCountsTheItemsTheTotalsCount) {
    // Priced without VAT: the line before the discount is quantity × unit price.
    struct TPriced {
        double rate, quantity, unit, discount;
    };
    // basic is 2 × 100 at 21%, 200 net; basicDiscounted takes 10% off that, 180; reduced is 50 at
    // 12%, 56 gross; the two unknown items use rate 10, which the offer does not have.
    const TPriced basic{21, 2, 100, 0}, basicDiscounted{21, 2, 100, 10}, reduced{12, 1, 50, 0},
        unknown{10, 1, 50, 0}, unknownDiscounted{10, 1, 50, 20};
    struct Case {
        const char* name;
        std::vector<TPriced> items;
        double total, before, discount;                 // without VAT
        double totalGross, beforeGross, discountGross;  // with VAT
    };
    // For "known rates, discounted": before the discount 200 + 50 = 250, after it 180 + 50 = 230,
    // so the discount is 20. With VAT the figures are 242 + 56 = 298 and 217.8 + 56 = 273.8, a
    // discount of 24.2. In "unknown rate, discounted" the 20% discount belongs to the excluded
    // item, so the discount shown is 0.
    const Case kCases[] = {
        {"known rates", {basic, reduced}, 250, 250, 0, 298, 298, 0},
        {"known rates, discounted", {basicDiscounted, reduced}, 230, 250, 20, 273.8, 298, 24.2},
        {"unknown rate", {basic, unknown}, 200, 200, 0, 242, 242, 0},
        {"unknown rate, discounted", {basic, unknownDiscounted}, 200, 200, 0, 242, 242, 0},
        {"both discounted", {basicDiscounted, unknownDiscounted}, 180, 200, 20, 217.8, 242, 24.2},
    };
    TMemTable items;
    CreateOfferItemTable(items);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        items.Close();
        items.Open();
        int order = 0;
        for (const TPriced& p : c.items) {
            // E.g. basicDiscounted: 2 × 100 × (100 − 10) / 100 = 180.
            const double net = p.quantity * p.unit * (100 - p.discount) / 100;
            AppendBlankItem(items);
            items.FieldByName("SazbaDPH")->SetAsFloat(p.rate);
            items.FieldByName("PocetMJ")->SetAsFloat(p.quantity);
            items.FieldByName("ProdCena")->SetAsFloat(p.unit);
            items.FieldByName("Sleva")->SetAsFloat(p.discount);
            items.FieldByName("PCBDPHPOL")->SetAsFloat(net);
            items.FieldByName("VyseDPHPol")->SetAsFloat(net * p.rate / 100);
            items.FieldByName("PCSDPHPOL")->SetAsFloat(net * (100 + p.rate) / 100);
            items.FieldByName("Poradi")->SetAsInteger(++order);
            items.FieldByName("LockID")->SetAsInteger(kNotStored);
            items.Post();
        }
        const TOfferTotals t =
            ComputeOfferTotals(items, 21, 12, 0, TOfferTotalsRounding::None, true, nullptr);
        EXPECT_NEAR(t.ZakladCelkem, c.total, 1e-9);
        EXPECT_NEAR(t.PredSlevouBDPH, c.before, 1e-9);
        // The discount amounts are expected as negative numbers, so adding them to the totals
        // before the discount gives the totals after it.
        EXPECT_NEAR(t.VyseSlevyBDPH, -c.discount, 1e-9);
        EXPECT_NEAR(t.PredSlevouBDPH + t.VyseSlevyBDPH, t.ZakladCelkem, 1e-9);
        EXPECT_NEAR(t.CelkemSDPH, c.totalGross, 1e-9);
        EXPECT_NEAR(t.PredSlevouSDPH, c.beforeGross, 1e-9);
        EXPECT_NEAR(t.VyseSlevySDPH, -c.discountGross, 1e-9);
        EXPECT_NEAR(t.PredSlevouSDPH + t.VyseSlevySDPH, t.CelkemSDPH, 1e-9);
    }
}

TEST(NabidkaSoucty, MarkedSumsFooterText) {
    TMemTable items;
    CreateOfferItemTable(items);
    Fill(items, {{Price, 21, 100, 21}, {Price, 21, 50, 10.5}, {Price, 21, 7, 1.47}});
    // An empty bookmark list sums to zero; the footer text keeps a trailing space.
    EXPECT_EQ(MarkedSumFooterText(SumMarkedOfferItems(items, {}).PCBDPHPOL), "0,00 ");
    items.First();
    const TBookmark first = items.GetBookmark();
    items.Last();
    const TBookmark last = items.GetBookmark();
    // Marking the first and last rows sums net 100 + 7 = 107 and gross 121 + 8.47 = 129.47. The
    // cursor must end where it stood before the call.
    const TMarkedItemSums sums = SumMarkedOfferItems(items, {first, last});
    EXPECT_DOUBLE_EQ(sums.PCBDPHPOL, 107);
    EXPECT_DOUBLE_EQ(sums.PCSDPHPOL, 129.47);
    EXPECT_EQ(items.GetBookmark(), last);
}

// A sum of stored amounts past the largest amount shows no figure: it could be stored nowhere, and as
// currency it would wrap round to another number.
TEST(NabidkaSoucty, ASumPastTheRangeShowsNoFigure) {
    struct Case {
        long double sum;
        const char* shown;
    };
    // The largest amount shows in full, grouped by spaces with a decimal comma. 1e15 and −1e12 lie
    // beyond ±99 999 999 999,99 and show `kSumPastRangeText`.
    const Case kCases[] = {{99'999'999'999.99L, "99 999 999 999,99"},
                           {-99'999'999'999.99L, "-99 999 999 999,99"},
                           {1e15L, kSumPastRangeText},
                           {-1e12L, kSumPastRangeText}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<double>(c.sum));
        EXPECT_EQ(SumOfAmountsText(c.sum), QString::fromUtf8(c.shown));
        // The footer shows the same text plus the trailing space.
        EXPECT_EQ(MarkedSumFooterText(static_cast<double>(c.sum)), QString::fromUtf8(c.shown) + " ");
    }
}

class NabidkaSouctyRatesTest : public OfferFixture {};

// An item moves according to the class its rate had under the old rates, and only once. Old
// reduced 15 goes to the new reduced 21 and stays there, not on to the new basic 25, even though
// 21 was the old basic. A further-reduced item whose class no longer exists keeps its rate and
// raises the warning.
TEST_F(NabidkaSouctyRatesTest, AdoptingTheCurrentRatesMovesEachItemByItsOldClassOnce) {
    struct Case {
        const char* name;
        double oldBasic, oldReduced, oldFurther;
        double newBasic, newReduced, newFurther;
        double itemRate, expectedRate;
        bool warning;
    };
    const Case kCases[] = {
        {"reduced becomes the old basic", 21, 15, 0, 25, 21, 0, 15, 21, false},
        {"basic moves", 21, 15, 0, 25, 21, 0, 21, 25, false},
        {"zero stays", 21, 15, 0, 25, 21, 0, 0, 0, false},
        {"no further rate any more", 21, 15, 10, 21, 15, 0, 10, 10, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TOfferDocument& doc = OfferCardData();
        doc.Reset();
        Session().OfferRateBasic = c.oldBasic;
        Session().OfferRateReduced = c.oldReduced;
        Session().OfferRateFurtherReduced = c.oldFurther;
        FirmSettings().VatBasicRate = c.newBasic;
        FirmSettings().VatReducedRate = c.newReduced;
        FirmSettings().VatFurtherReducedRate = c.newFurther;
        Fill(doc.mtTmpPolozky, {{Price, c.itemRate, 100, 0}});
        doc.mtTmpPolozky.First();
        doc.mtTmpPolozky.Edit();
        doc.mtTmpPolozky.FieldByName("ProdCena")->SetAsFloat(100);
        // Setting a unit price of 100 without VAT makes the recalculated gross 100 plus the new
        // rate, e.g. 121 at 21%.
        doc.mtTmpPolozky.FieldByName("SDPH")->SetAsBoolean(false);
        doc.mtTmpPolozky.Post();
        AdoptCurrentVatRates(doc);
        doc.mtTmpPolozky.First();
        EXPECT_DOUBLE_EQ(doc.mtTmpPolozky.FieldByName("SazbaDPH")->AsFloat(), c.expectedRate);
        // The item was recalculated at its new rate.
        EXPECT_NEAR(doc.mtTmpPolozky.FieldByName("PCSDPHPOL")->AsFloat(), 100 + c.expectedRate, 0.001);
        EXPECT_EQ(doc.Totals.UnknownVatRate, c.warning);
        EXPECT_TRUE(doc.Modified);
        // The document's session rates become the firm's rates after adopting.
        EXPECT_EQ(Session().OfferRateBasic, c.newBasic);
    }
}

TEST_F(NabidkaSouctyRatesTest, TheVatDialogShowsBothColumnsAndAdoptsOnRequest) {
    TOfferDocument& doc = OfferCardData();
    doc.Reset();
    Session().OfferRateBasic = 21;
    Session().OfferRateReduced = 15;
    Session().OfferRateFurtherReduced = 0;
    FirmSettings().VatBasicRate = 21;
    FirmSettings().VatReducedRate = 12;
    FirmSettings().VatFurtherReducedRate = 0;
    QString info;
    // This starts as true, so the check that the further-rate column is hidden also fails if the
    // dialog callback never ran.
    bool furtherShown = true;
    // The callback runs while the dialog is modal. It captures by reference so that `info` and
    // `furtherShown` can be checked afterwards.
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmDPH*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Sazby DPH");
        EXPECT_EQ(dialog->curSnizDoklad->Value(), 15);
        EXPECT_EQ(dialog->curSnizGlobal->Value(), 12);
        info = dialog->lblInfoText->text();
        furtherShown = dialog->curDalsiSnizDoklad->isVisible();
        dialog->btnStorno->click();
    });
    // The document's reduced rate 15 differs from the firm's 12. After Storno the call returns
    // true and the document keeps 15.
    EXPECT_TRUE(ChangeOfferVatRates());
    EXPECT_EQ(info, kVatRatesDifferText);
    EXPECT_FALSE(furtherShown);
    EXPECT_EQ(Session().OfferRateReduced, 15);

    OnNextModal([](QWidget* modal) { qobject_cast<TfrmDPH*>(modal)->btnNastavit->click(); });
    // After Nastavit the call returns false and the document takes the firm's 12.
    EXPECT_FALSE(ChangeOfferVatRates());
    EXPECT_EQ(Session().OfferRateReduced, 12);
}

// The card over a document whose items the test writes.
class NabidkaSouctyCardTest : public OfferFixture {
protected:
    // Every card test starts from an empty document with rates 21, 12 and 0 and totals rounded to
    // whole units. Asking on leaving an offer is turned off, because each script leaves the card
    // with Storno.
    void SetUp() override {
        OfferFixture::SetUp();
        FirmSettings().AskOnLeavingOffer = false;
        card_ = TfrmNabidkaKart::Instance();
        Doc().Reset();
        Session().OfferRateBasic = 21;
        Session().OfferRateReduced = 12;
        Session().OfferRateFurtherReduced = 0;
        Session().OfferRoundTotals = TOfferTotalsRounding::WholeUnits;
    }
    static TOfferDocument& Doc() { return OfferCardData(); }

    // `Fill` does not write the purchase total per item, so each row gets `NakCenaPol` = `NakCena`
    // × `PocetMJ`. The rows are then ordered by `Poradi` and the document totals are recalculated
    // for the card to show.
    void Items(const std::vector<TRow>& rows) {
        TMemTable& items = Doc().mtTmpPolozky;
        Fill(items, rows);
        for (items.First(); !items.Eof(); items.Next()) {
            items.Edit();
            items.FieldByName("NakCenaPol")
                ->SetAsFloat(items.FieldByName("NakCena")->AsFloat() *
                             items.FieldByName("PocetMJ")->AsFloat());
            items.Post();
        }
        items.SetIndexName("Poradi");
        items.First();
        RecalcOfferTotals();
    }
    // Shows the card, runs the script on it and leaves it.
    void Show(const std::function<void(TfrmNabidkaKart&)>& script) {
        // The script runs while `ShowOffer` holds the card modally, so references captured by the
        // script stay valid. Storno then closes the card, and its return value is not used.
        OnNextModal([&](QWidget*) {
            script(*card_);
            card_->btnStorno->click();
        });
        (void)card_->ShowOffer(Doc());
    }
    static QColor TextColour(QWidget* w) { return w->palette().color(QPalette::WindowText); }
    // Looks up the footer panel of the grid column bound to the field. If no column has that
    // field, the test fails and null is returned.
    TColumnFooterPanel* Footer(const char* field) {
        for (int i = 0; i < card_->grPolozky->Columns().Count(); ++i) {
            TColumn* column = card_->grPolozky->Columns().ColumnAt(i);
            if (column->FieldName() == field) return column->FooterPanel();
        }
        ADD_FAILURE() << field;
        return nullptr;
    }

    TfrmNabidkaKart* card_ = nullptr;
};

TEST_F(NabidkaSouctyCardTest, TheTotalsPanelShowsTheDiscountMarkTheProfitsColourAndTheUnroundedTotal) {
    const QColor kGrey(0x80, 0x80, 0x80), kGreen(0x00, 0x80, 0x00), kMaroon(0x80, 0x00, 0x00);
    struct Case {
        const char* name;
        std::vector<TRow> rows;
        const char* net;    // "Celkem bez DPH"
        const char* gross;  // "Celkem s DPH po zaokrouhlení"
        bool discount;
        QColor profit;
        bool subtotals;
    };
    // The loss case: net 120.6 is below the purchase of 130, so the profit is maroon; gross 120.6
    // + 25.33 = 145.93 rounds to 146,00. The discount case: gross 1000.4 + 210.04 = 1210.44 rounds
    // to 1 210,00; the profit of 0.4 is green, and the heading shows the subtotals panel. With no
    // items the profit is grey.
    const Case kCases[] = {
        {"no items", {}, "0,00", "0,00", false, kGrey, false},
        {"a loss, totals rounded to crowns",
         {{Price, 21, 120.6, 25.33, 130}},
         "120,60",
         "146,00",
         false,
         kMaroon,
         false},
        {"a discounted item under a heading",
         {{Heading, 0, 0, 0, 0, 1, 0, 0, "Materiál"}, {Price, 21, 1000.4, 210.04, 500, 2, 10, 0.4}},
         "1 000,40",
         "1 210,00",
         true,
         kGreen,
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Doc().Reset();
        Items(c.rows);
        Show([&](TfrmNabidkaKart& card) {
            EXPECT_EQ(card.lblZakladCelkem->text(), QString::fromUtf8(c.net));
            EXPECT_EQ(card.lblCelkemZaDokladSDPH->text(), QString::fromUtf8(c.gross));
            // A discount marks the button "Sleva !" in bold blue and shows the discount panel;
            // otherwise the button reads "Sleva" in black.
            EXPECT_EQ(card.btnSleva->text(), c.discount ? "Sleva !" : "Sleva");
            EXPECT_EQ(card.btnSleva->font().bold(), c.discount);
            EXPECT_EQ(card.btnSleva->palette().color(QPalette::ButtonText),
                      c.discount ? QColor(0x00, 0x00, 0xFF) : QColor(0x00, 0x00, 0x00));
            EXPECT_EQ(card.panCelkemSlevy->isVisible(), c.discount);
            for (const char* name :
                 {"lblZiskCelkem", "lblZiskCelkemLabel", "lblZiskCelkemLabelEmpty", "lblZiskCelkemMena"}) {
                QLabel* label = card.findChild<QLabel*>(name);
                ASSERT_NE(label, nullptr) << name;
                EXPECT_EQ(TextColour(label), c.profit) << name;
            }
            EXPECT_EQ(card.panNadpisoveSoucty->isVisible(), c.subtotals);
        });
    }
}

TEST_F(NabidkaSouctyCardTest, TheFooterSumsTheMarkedItemsWhileSummingIsOn) {
    // The purchase totals per item are 60, 20 × 2 = 40 and 5; the profits are 40, 10 and 0.
    Items({{Price, 21, 100, 21, 60, 1, 0, 40},
           {Price, 21, 50, 10.5, 20, 2, 0, 10},
           {Price, 12, 7, 0.84, 5, 1}});
    // Summing starts off, so the footer is hidden until the check box is clicked.
    Session().SumMarkedItems = false;
    Show([&](TfrmNabidkaKart& card) {
        EXPECT_FALSE(card.grPolozky->Footer().Visible());
        // Checked with nothing marked: every sum reads zero.
        card.chckSouctovat->click();
        EXPECT_TRUE(card.grPolozky->Footer().Visible());
        for (const char* field : {"NakCenaPol", "PCBDPHPOL", "PCSDPHPOL", "ZiskPol"})
            EXPECT_EQ(Footer(field)->Text(), "0,00 ") << field;

        TMemTable& items = Doc().mtTmpPolozky;
        TBookmarkList& marks = card.grPolozky->MarkedRows();
        items.First();
        marks.SetCurrentRowMarked(true);
        items.Next();
        marks.SetCurrentRowMarked(true);
        // The first two rows give purchase 60 + 40 = 100, net 100 + 50 = 150, gross 121 + 60.5 =
        // 181.5 and profit 40 + 10 = 50.
        EXPECT_EQ(Footer("NakCenaPol")->Text(), "100,00 ");
        EXPECT_EQ(Footer("PCBDPHPOL")->Text(), "150,00 ");
        EXPECT_EQ(Footer("PCSDPHPOL")->Text(), "181,50 ");
        EXPECT_EQ(Footer("ZiskPol")->Text(), "50,00 ");

        // While an operation changes rows, a mark it changes leaves the sums for later.
        Doc().SuppressMarkSums = true;
        items.Last();
        marks.SetCurrentRowMarked(true);
        EXPECT_EQ(Footer("PCBDPHPOL")->Text(), "150,00 ");
        Doc().SuppressMarkSums = false;
        // Once suppression ends, this call brings the sums up to date: net 150 + 7 = 157 with the
        // third row now marked.
        card.UpdateMarkLabel();
        EXPECT_EQ(Footer("PCBDPHPOL")->Text(), "157,00 ");

        card.chckSouctovat->click();
        EXPECT_FALSE(card.grPolozky->Footer().Visible());
    });
}
