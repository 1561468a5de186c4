/*
 * Tests the offer item in two ways: TOfferItemCalc on its own, and the item card TfrmPolozkaNab
 * that EditOfferItem opens on the shared offer document OfferCardData() and its item table
 * mtTmpPolozky. Each calculator case is set into a fresh calculator and recalculated in the order
 * its typed field calls for. A test that shows the card registers an OnNextModal callback before
 * calling EditOfferItem; the callback plays the user on the modal card, and every callback here
 * ends with OK or Storno. Each message the card is to raise is announced to TScriptedDialogs
 * before the step that raises it, and Verify checks it came. Items added from the price list are
 * taken from the current row of the price-list query, which PickFromPriceList stands on a chosen
 * item.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/ActiveWindow.h"
#include "common/ModalDriver.h"
#include "common/MultiLineKeys.h"
#include "common/TypedNumbers.h"
#include "core/FirmSettings.h"
#include "core/Session.h"
#include "offers/NabidkaSoucty.h"
#include "offers/OfferFixture.h"
#include "offers/PolozkaNab.h"
#include "offers/UpravaCeny.h"
#include "platform/shell/Calculator.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/RxSpinEdit.h"

namespace {

// Which value the case treats as typed by the user. It decides the order of RecalcMargin and
// RecalcRabat in the switch below, and which of the two is called with true.
enum class TOp { Typed, MarginTyped, RabatTyped };

// One calculator scenario: the rounding mode Zaok, whether the sale price includes VAT, the VAT
// rate and the input values. Each pair in expected is checked to 1e-9, and values a case does not
// list are not checked at all.
struct TCalcCase {
    const char* name;
    // Rounding mode as the case names read it: 0 keeps four decimals, 1 rounds to whole crowns, 2
    // rounds to tenths.
    int zaok;
    bool withVat;
    double rate, purchase, price, discount, quantity, margin, rabat;
    TOp op;
    std::vector<std::pair<TItemValue, double>> expected;
};

using V = TItemValue;

}  // namespace

TEST(PolozkaNabCalc, CalculatorsAtEveryRounding) {
    // Worked examples: "margin typed" gives a price of 80 × 1.25 = 100 and a rabat of (100 − 80) /
    // 100 = 20 %, which is 121 with 21 % VAT. "rabat typed" goes the other way: 80 / (1 − 0.20) =
    // 100, with a margin of 25 %. In the first case the net and the VAT per unit are held to four
    // places, 99.9944 + 21.0056 = 121, while the line values are rounded to two decimals: 99.99
    // and 21.01.
    const TCalcCase kCases[] = {
        {"121 with VAT, four decimals",
         0,
         true,
         21,
         0,
         121,
         0,
         1,
         0,
         0,
         TOp::Typed,
         {{V::PCBDPHMJ, 99.9944},
          {V::VyseDPHMJ, 21.0056},
          {V::PCBDPHPOL, 99.99},
          {V::PCSDPHPOL, 121},
          {V::VyseDPHPol, 21.01},
          {V::Marze, 0},
          {V::Rabat, 100},
          {V::ZiskPol, 99.99}}},
        {"121 with VAT, whole crowns",
         1,
         true,
         21,
         0,
         121,
         0,
         1,
         0,
         0,
         TOp::Typed,
         {{V::PCBDPHMJ, 100},
          {V::VyseDPHMJ, 21},
          {V::PCBDPHPOL, 100},
          {V::PCSDPHPOL, 121},
          {V::VyseDPHPol, 21}}},
        {"margin typed",
         0,
         false,
         21,
         80,
         0,
         0,
         1,
         25,
         0,
         TOp::MarginTyped,
         {{V::ProdCena, 100}, {V::Rabat, 20}, {V::PCSDPHPOL, 121}, {V::ZiskPol, 20}}},
        {"rabat typed",
         0,
         false,
         21,
         80,
         0,
         0,
         1,
         0,
         20,
         TOp::RabatTyped,
         {{V::ProdCena, 100}, {V::Marze, 25}}},
        {"rabat of the whole price", 0, false, 21, 80, 50, 0, 1, 0, 100, TOp::RabatTyped, {{V::ProdCena, 0}}},
        // With VAT the net price from the margin or rabat is rounded, then VAT is added and rounded again:
        // 36.3 -> 36 -> 43.56 -> 44, and 71.43 -> 71 -> 85.91 -> 86 (back to 71 net: margin 42).
        {"margin typed with VAT, whole crowns",
         1,
         true,
         21,
         33,
         0,
         0,
         1,
         10,
         0,
         TOp::MarginTyped,
         {{V::ProdCena, 44}}},
        {"rabat typed with VAT, whole crowns",
         1,
         true,
         21,
         50,
         0,
         0,
         1,
         0,
         30,
         TOp::RabatTyped,
         {{V::ProdCena, 86}, {V::Marze, 42}}},
        {"whole discount",
         0,
         false,
         21,
         30,
         100,
         100,
         2,
         0,
         0,
         TOp::Typed,
         {{V::ProdCenaPo, 0}, {V::ZiskPol, -60}, {V::PCSDPHPOL, 0}}},
        {"three thirds", 0, false, 21, 0, 33.3333, 0, 3, 0, 0, TOp::Typed, {{V::PCBDPHPOL, 100}}},
        {"tenths with VAT",
         2,
         true,
         15,
         10,
         100,
         5,
         1,
         0,
         0,
         TOp::Typed,
         {{V::ProdCenaPo, 95}, {V::PCBDPHMJ, 82.6}, {V::VyseDPHMJ, 12.4}, {V::Marze, 770}}},
        {"held fraction .46 rounds up in crowns",
         1,
         false,
         21,
         0,
         10.46,
         0,
         1,
         0,
         0,
         TOp::Typed,
         {{V::ProdCenaPo, 11}}},
        {"held fraction .44 rounds down in crowns",
         1,
         false,
         21,
         0,
         10.44,
         0,
         1,
         0,
         0,
         TOp::Typed,
         {{V::ProdCenaPo, 10}}},
        {"held fraction .46 of a tenth",
         2,
         false,
         21,
         0,
         10.046,
         0,
         1,
         0,
         0,
         TOp::Typed,
         {{V::ProdCenaPo, 10.1}}},
        {"held fraction .44 of a tenth",
         2,
         false,
         21,
         0,
         10.044,
         0,
         1,
         0,
         0,
         TOp::Typed,
         {{V::ProdCenaPo, 10}}},
    };
    // Each case gets a fresh calculator, so nothing carries over from the case before.
    for (const TCalcCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TOfferItemCalc calc;
        // Index 0 holds the zero rate and index 1 holds the case's rate, which VatIndex selects.
        calc.VatRates = {VatRateText(0), VatRateText(c.rate)};
        calc.VatIndex = 1;
        calc.Zaok = c.zaok;
        calc.WithVat = c.withVat;
        // Values are set before any Recalc call. Set holds each value at its field's precision, as
        // the next test shows.
        calc.Set(V::NakCena, c.purchase);
        calc.Set(V::ProdCena, c.price);
        calc.Set(V::Sleva, c.discount);
        calc.Set(V::PocetMJ, c.quantity);
        calc.Set(V::Marze, c.margin);
        calc.Set(V::Rabat, c.rabat);
        // With true, a Recalc call derives the sale price from the margin or rabat that was typed.
        // The other call then derives its own value from that new price. Typed calls both with
        // false, so margin and rabat both follow from the prices.
        switch (c.op) {
            case TOp::Typed:
                calc.RecalcMargin(false);
                calc.RecalcRabat(false);
                break;
            case TOp::MarginTyped:
                calc.RecalcMargin(true);
                calc.RecalcRabat(false);
                break;
            case TOp::RabatTyped:
                calc.RecalcRabat(true);
                calc.RecalcMargin(false);
                break;
        }
        // RecalcDiscount comes last so that the price after discount, the VAT and the line values
        // are worked from the final sale price.
        calc.RecalcDiscount();
        for (const auto& [which, value] : c.expected) {
            // The enum's number tells which value failed within the named case.
            SCOPED_TRACE(static_cast<int>(which));
            // Get's result is cast to double so that EXPECT_NEAR compares a single type.
            EXPECT_NEAR(static_cast<double>(calc.Get(which)), value, 1e-9);
        }
    }
}

// Set holds each value at its field's precision: the margin to two decimals (23.076923 → 23.08),
// the price to four (1.23456 → 1.2346), and the quantity no lower than 0.0001.
TEST(PolozkaNabCalc, ValuesAreHeldAtTheirFieldsPrecision) {
    TOfferItemCalc calc;
    calc.Set(V::Marze, 23.076923);
    calc.Set(V::ProdCena, 1.23456);
    calc.Set(V::PocetMJ, 0);
    EXPECT_NEAR(static_cast<double>(calc.Get(V::Marze)), 23.08, 1e-12);
    EXPECT_NEAR(static_cast<double>(calc.Get(V::ProdCena)), 1.2346, 1e-12);
    // The quantity field does not go below its minimum.
    EXPECT_NEAR(static_cast<double>(calc.Get(V::PocetMJ)), 0.0001, 1e-12);
}

// Each card test starts from an emptied offer document and fixed offer VAT rates, on top of the
// demonstration firm opened by OfferFixture.
class PolozkaNabTest : public OfferFixture {
protected:
    void SetUp() override {
        OfferFixture::SetUp();
        TOfferDocument& doc = OfferCardData();
        // OfferCardData() is shared by every test, so Reset clears the items and header left by
        // the test before.
        doc.Reset();
        // The card keeps its items in print order, whichever test ran before.
        doc.mtTmpPolozky.SetIndexName("Poradi");
        // Fixed offer rates of 21, 12 and 0 make the card's rate list the same in every test.
        // TheRateListOfAnItem sets its own.
        Session().OfferRateBasic = 21;
        Session().OfferRateReduced = 12;
        Session().OfferRateFurtherReduced = 0;
    }
    TMemTable& Items() { return OfferCardData().mtTmpPolozky; }
    // Stands the price list's item query on an item, as a pick does.
    int PickFromPriceList(const QString& katalog) {
        TADOQuery& q = MainData().adqZasoby;
        q.Close();
        q.SetSQL("SELECT * FROM Zasoby WHERE Katalog = '" + katalog + "'");
        q.Open();
        return q.FieldByName("ID")->AsInteger();
    }
    // Closing the price-list query keeps a later test from finding it still standing on a row.
    void TearDown() override {
        MainData().adqZasoby.Close();
        OfferFixture::TearDown();
    }
};

// The expected lists follow one pattern: "0" first, then the offer's rates not already shown, then
// the firm's rates not among the offer's. With offer rates 21, 15, 0 the firm adds only 12. An
// item's own rate comes last unless the list already has it.
TEST_F(PolozkaNabTest, TheRateListOfAnItem) {
    Session().OfferRateBasic = 21;
    Session().OfferRateReduced = 15;
    FirmSettings().VatBasicRate = 21;
    FirmSettings().VatReducedRate = 12;
    FirmSettings().VatFurtherReducedRate = 0;
    // nullptr means the item brings no rate of its own.
    EXPECT_EQ(OfferItemVatRates(nullptr), QStringList({"0", "21", "15", "12"}));
    const double old = 10;
    const QStringList withOwn = OfferItemVatRates(&old);
    EXPECT_EQ(withOwn, QStringList({"0", "21", "15", "12", "10"}));
    EXPECT_EQ(OfferItemVatRateIndex(withOwn, 10), 4);
    const double reduced = 15;
    // An own rate of 15 is already the offer's reduced rate, so no fifth entry is added.
    EXPECT_EQ(OfferItemVatRates(&reduced).size(), 4);
    // A rate the list does not hold gives index 0, the zero entry.
    EXPECT_EQ(OfferItemVatRateIndex(withOwn, 7.5), 0);
    Session().OfferRateFurtherReduced = 10;
    // The firm's 0 appears again at the end here, because it is no longer among the offer's three
    // rates (21, 15, 10). The leading "0" does not count for that check.
    EXPECT_EQ(OfferItemVatRates(nullptr), QStringList({"0", "21", "15", "10", "12", "0"}));
}

TEST_F(PolozkaNabTest, APriceListItemAddedInBatchTakesTheOffersLevelAndKeepsItsCode) {
    const int id = PickFromPriceList("ZAS1B");
    // With CenHladAdr off, the offer's own price level applies, given here in lower case.
    OfferCardData().Header.CenHladAdr = false;
    OfferCardData().OfferPriceLevel = "vip";
    TScriptedDialogs dialogs;
    // Without ShowCard no card is shown, so the item is priced and stored in one call.
    EditOfferItem({.Action = TItemAction::New, .FromPriceList = true});
    ASSERT_EQ(Items().RecordCount(), 1);
    Items().First();
    EXPECT_EQ(Items().FieldByName("CisloKarty")->AsInteger(), id);
    // The level is stored in the spelling of the level's own row, "VIP", not in the offer's "vip".
    EXPECT_EQ(Items().FieldByName("CenHladina")->AsString(), "VIP");
    EXPECT_EQ(Items().FieldByName("LockID")->AsInteger(), kNotStored);
    EXPECT_EQ(Items().FieldByName("Poradi")->AsInteger(), 1);
    TMemTable& levels = OfferItemEditor().mtCenHlad;
    ASSERT_TRUE(levels.Locate("Zkratka", "VIP"));
    // The item's price is the level's price with or without VAT, whichever the level's SDPH flag
    // selects.
    EXPECT_DOUBLE_EQ(
        Items().FieldByName("ProdCena")->AsFloat(),
        levels.FieldByName(levels.FieldByName("SDPH")->AsBoolean() ? "CenaSDPH" : "CenaBDPH")->AsFloat());
    EXPECT_EQ(Items().FieldByName("Zaok")->AsInteger(), levels.FieldByName("Zaok")->AsInteger());
    // The item's base price is 89, as
    // AStoredLevelTheGroupNoLongerHasIsShownAsMissingWithTheStoredPrice shows, so a lower price
    // means the VIP level priced it.
    EXPECT_LT(Items().FieldByName("ProdCena")->AsFloat(), 89);
    EXPECT_GT(OfferCardData().Totals.CelkemSDPH, 0);
    EXPECT_TRUE(OfferCardData().Modified);
}

TEST_F(PolozkaNabTest, AnItemWhosePriceListRowIsGoneShowsOnlyItsOwnLevel) {
    PickFromPriceList("ZAS1B");
    TScriptedDialogs dialogs;
    EditOfferItem({.Action = TItemAction::New, .FromPriceList = true});
    // More than two levels at first, so the drop to two later comes only from the price-list row
    // being gone.
    ASSERT_GT(OfferItemEditor().mtCenHlad.RecordCount(), 2);
    Items().First();
    Items().Edit();
    // No price-list item has this number, so the item's price-list row can no longer be found.
    Items().FieldByName("CisloKarty")->SetAsInteger(999999);
    Items().FieldByName("CenHladina")->SetAsString("ZRUSENA");
    Items().FieldByName("ProdCena")->SetAsFloat(77);
    Items().Post();
    // Without an Action, EditOfferItem opens the current item again instead of adding one.
    EditOfferItem({.FromPriceList = true});
    const TOfferItemEditor& e = OfferItemEditor();
    // Only the base entry and the item's own stored level are offered.
    EXPECT_EQ(e.LevelEntries, QStringList({kBaseLevelText, "ZRUSENA"}));
    EXPECT_EQ(e.mtCenHlad.RecordCount(), 2);
    EXPECT_TRUE(e.LevelMissing);
    // The stored prices are kept.
    EXPECT_DOUBLE_EQ(Items().FieldByName("ProdCena")->AsFloat(), 77);
    EXPECT_EQ(Items().FieldByName("CenHladina")->AsString(), "ZRUSENA");
}

TEST_F(PolozkaNabTest, ALevelRuleStoredTwiceInItsGroupStillLetsTheItemBePriced) {
    // A group's rules merged from two groups of a transfer file can name one level twice. The levels
    // are built rule by rule all the same, each spelled as the level is and priced as the level's rule
    // prices it.
    PickFromPriceList("ZAS1B");
    // Copies group MAT's VIP rule under the lower-case name "vip", so the group holds two rules
    // for one level.
    Firm().Execute(
        "INSERT INTO CenSkupPol (IDCenSkup, Hodnota, TypHodnoty, VychCena, Prevzato, Zaok, Prepocitat, SDPH, "
        "Zkratka) SELECT IDCenSkup, Hodnota, TypHodnoty, VychCena, Prevzato, Zaok, Prepocitat, SDPH, 'vip' "
        "FROM CenSkupPol WHERE Zkratka = 'VIP' AND IDCenSkup = (SELECT ID FROM CenSkup WHERE Zkratka = "
        "'MAT')");
    TScriptedDialogs dialogs;
    EditOfferItem({.Action = TItemAction::New, .FromPriceList = true});
    const TOfferItemEditor& e = OfferItemEditor();
    // The copied rule appears as a fifth entry, spelled "VIP" like the level.
    EXPECT_EQ(e.LevelEntries, QStringList({kBaseLevelText, "VIP", "VO", "AKCE", "VIP"}));
    TMemTable& levels = OfferItemEditor().mtCenHlad;
    // Record 1 is the base entry, so record 2 is the first VIP and record 5 is its duplicate; both
    // must carry the same price.
    levels.SetRecNo(2);
    const double vip = levels.FieldByName("CenaSDPH")->AsFloat();
    levels.SetRecNo(5);
    EXPECT_DOUBLE_EQ(levels.FieldByName("CenaSDPH")->AsFloat(), vip);
    EXPECT_EQ(Items().RecordCount(), 1);
}

TEST_F(PolozkaNabTest, ANewItemAfterTheCurrentOneGetsAnOrderOfItsOwn) {
    TScriptedDialogs dialogs;
    // Three new items, each added after the one current at the time, get orders 1, 2 and 3.
    for (int i = 0; i < 3; ++i) EditOfferItem({.Action = TItemAction::New});
    std::vector<int> orders;
    for (Items().First(); !Items().Eof(); Items().Next())
        orders.push_back(Items().FieldByName("Poradi")->AsInteger());
    EXPECT_EQ(orders, (std::vector<int>{1, 2, 3}));
    // The first item is current, so the next new item goes in after it.
    Items().First();
    EditOfferItem({.Action = TItemAction::New});
    orders.clear();
    for (Items().First(); !Items().Eof(); Items().Next())
        orders.push_back(Items().FieldByName("Poradi")->AsInteger());
    // Read in Poradi order, the orders run 1 to 4 with none repeated. The new item takes an order
    // of its own instead of copying the current one's.
    EXPECT_EQ(orders, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PolozkaNabTest, TheCardEditsAndCopiesAnItem) {
    const int id = PickFromPriceList("LP6040");
    // The firm rounds offer totals with setting 1 while the session says None. After the card's OK
    // the test expects the session to read WholeUnits.
    FirmSettings().RoundOfferTotal = 1;
    Session().OfferRoundTotals = TOfferTotalsRounding::None;
    TScriptedDialogs dialogs;
    QString caption;
    // The callback runs once the card is shown modally inside EditOfferItem, so it must be
    // registered before that call.
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        ASSERT_NE(card, nullptr);
        caption = card->windowTitle();
        EXPECT_TRUE(card->cbxCenHlad->isEnabled());
        card->cbxCenHlad->setCurrentIndex(card->cbxCenHlad->findText("VIP"));
        // setCurrentIndex does not emit activated, and setText does not emit textEdited. The test
        // emits them itself so that the card reacts as it would to the user.
        emit card->cbxCenHlad->activated(card->cbxCenHlad->currentIndex());
        card->curPocetMj->setText("3");
        emit card->curPocetMj->textEdited("3");
        card->btnOK->click();
    });
    EditOfferItem({.Action = TItemAction::New, .FromPriceList = true, .ShowCard = true});
    EXPECT_EQ(caption, QString(kItemCaption) + kFromPriceListCaption);
    ASSERT_EQ(Items().RecordCount(), 1);
    Items().First();
    EXPECT_EQ(Items().FieldByName("CenHladina")->AsString(), "VIP");
    EXPECT_DOUBLE_EQ(Items().FieldByName("PocetMJ")->AsFloat(), 3);
    EXPECT_EQ(Session().OfferRoundTotals, TOfferTotalsRounding::WholeUnits);

    // Copy opens the card on a copy of the current item. An empty description is refused with a
    // message while the card stays open, and a second OK with a description closes it.
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        card->edtPopis->clear();
        // The message is announced before the click that raises it.
        dialogs.ExpectInformation(kEmptyItemDescriptionText);
        card->btnOK->click();
        EXPECT_TRUE(card->isVisible());
        card->edtPopis->setText("Kopie panelu");
        card->btnOK->click();
    });
    EditOfferItem({.Action = TItemAction::Copy, .FromPriceList = true, .ShowCard = true});
    ASSERT_EQ(Items().RecordCount(), 2);
    ASSERT_TRUE(Items().Locate("Popis", "Kopie panelu"));
    // The copy is a new line: it is not stored yet and takes the next order, 2, while keeping the
    // price-list card and level of its source.
    EXPECT_EQ(Items().FieldByName("LockID")->AsInteger(), kNotStored);
    EXPECT_EQ(Items().FieldByName("Poradi")->AsInteger(), 2);
    EXPECT_EQ(Items().FieldByName("CisloKarty")->AsInteger(), id);
    EXPECT_EQ(Items().FieldByName("CenHladina")->AsString(), "VIP");

    // Storno writes nothing.
    OnNextModal([](QWidget* modal) { qobject_cast<TfrmPolozkaNab*>(modal)->btnStorno->click(); });
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
    EXPECT_EQ(Items().RecordCount(), 2);
}

TEST_F(PolozkaNabTest, TypingMarginOnTheCardSetsTheSalePrice) {
    TScriptedDialogs dialogs;
    OnNextModal([](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        card->edtPopis->setText("Práce");
        // The price type and purchase price are set first, so that typing the margin derives the
        // sale price from a purchase price of 80.
        card->cbxTypCeny->setCurrentIndex(0);
        emit card->cbxTypCeny->activated(0);
        card->curNakCena->setText("80");
        emit card->curNakCena->textEdited("80");
        card->curMarze->setText("25");
        emit card->curMarze->textEdited("25");
        // 80 with a 25 % margin gives 100, and the gain of 20 is 20 % of that price, which is the
        // rabat.
        EXPECT_EQ(card->curProdCena->Value(), 100);
        EXPECT_EQ(card->curRabat->Value(), 20);
        card->btnOK->click();
    });
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
    Items().First();
    EXPECT_DOUBLE_EQ(Items().FieldByName("ProdCena")->AsFloat(), 100);
    EXPECT_DOUBLE_EQ(Items().FieldByName("Marze")->AsFloat(), 25);
    // An item not taken from the price list carries no price level.
    EXPECT_EQ(Items().FieldByName("CenHladina")->AsString(), "");
}

TEST_F(PolozkaNabTest, ThePercentCalculator) {
    // Starts at −1 so the test can see that a refused dialog leaves the out value untouched.
    long double newPrice = -1;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(kZeroPriceAdjustText);
        // With an old price of 0 no percent can be worked, so the dialog only tells the user and
        // answers Cancel.
        EXPECT_EQ(ShowPriceAdjustDialog("prodejní cena", newPrice, 0), TShowResult::Cancel);
        EXPECT_EQ(newPrice, -1);
    }
    struct Case {
        const char* percent;
        double price;
        bool discountBold;
    };
    // A positive percent lowers the price: 200 − 10 % = 180, with the discount label in bold. A
    // negative percent raises it: 200 + 10 % = 220.
    const Case kCases[] = {{"10", 180, true}, {"-10", 220, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.percent);
        bool bold = false;
        QString caption;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmUpravaCeny*>(modal);
            // The label reads "Původní " followed by the name of the price passed in.
            caption = dialog->lblPuvodni->text();
            dialog->curProcento->setText(c.percent);
            // setText does not run the dialog's recalculation, so PercentTyped is called as typing
            // would.
            dialog->PercentTyped();
            bold = dialog->lblSleva->font().bold();
            dialog->btnOK->click();
        });
        EXPECT_EQ(ShowPriceAdjustDialog("prodejní cena", newPrice, 200), TShowResult::Ok);
        EXPECT_EQ(caption, "Původní prodejní cena");
        EXPECT_NEAR(static_cast<double>(newPrice), c.price, 1e-9);
        EXPECT_EQ(bold, c.discountBold);
    }
}

// A new price far above a small old one makes a percent past what may be typed: the calculator shows
// it and keeps it, and OK takes the new price.
TEST_F(PolozkaNabTest, ThePercentCalculatorKeepsAPercentItComputed) {
    // Old price 0.01 and new price 99999999999 give (0.01 − 99999999999) / 0.01 × 100 = −999 999
    // 999 989 900 %. That is far beyond what may be typed, yet Tab leaves the field and OK answers
    // with the exact new price.
    long double newPrice = -1;
    TScriptedDialogs dialogs;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmUpravaCeny*>(modal);
        ASSERT_TRUE(FocusOn(dialog->curNova));
        dialog->curNova->selectAll();
        QTest::keyClicks(dialog->curNova, "99999999999");
        QTest::keyClick(dialog->curNova, Qt::Key_Tab);
        EXPECT_EQ(dialog->curProcento->text(), QString::fromUtf8("-999 999 999 989 900,00"));
        ASSERT_TRUE(FocusOn(dialog->curProcento));
        QTest::keyClick(dialog->curProcento, Qt::Key_Tab);
        EXPECT_FALSE(dialog->curProcento->hasFocus());
        dialog->btnOK->click();
    });
    EXPECT_EQ(ShowPriceAdjustDialog("prodejní cena", newPrice, 0.01L), TShowResult::Ok);
    EXPECT_EQ(newPrice, 99999999999.0L);
}

TEST_F(PolozkaNabTest, TheCalculatorButtonStartsADesktopCalculatorOrSaysThereIsNone) {
    const QByteArray path = qgetenv("PATH");
    // The launcher is replaced by one that records the program, so no real calculator starts. It
    // is restored together with PATH at the end of the test.
    const auto launcher = CalculatorLauncher;
    QString started;
    CalculatorLauncher = [&](const QString& program) {
        started = program;
        return true;
    };
    // Without any calculator on the path the user hears so, in terms of this system.
    const QString empty = Folder() + "empty/";
    QDir().mkpath(empty);
    qputenv("PATH", empty.toLocal8Bit());
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(kCalculatorMissingText);
        RunCalculator();
    }
    EXPECT_TRUE(started.isEmpty());
    // The message the user sees must not refer to another system.
    EXPECT_FALSE(QString::fromUtf8(kCalculatorMissingText).contains("Windows"));

    // The desktop's own calculator wins over the plainer ones, whichever desktop it is.
    struct Case {
        QStringList installed;
        const char* expected;
    };
    // Each case puts only its own programs in a fresh folder. Where several are installed, the
    // expected one is a desktop's own calculator, not the plain one.
    const Case kCases[] = {
        {{"xcalc"}, "xcalc"},
        {{"mate-calc"}, "mate-calc"},
        {{"xcalc", "mate-calc"}, "mate-calc"},
        {{"xcalc", "galculator", "kcalc"}, "kcalc"},
        {{"mate-calc", "gnome-calculator"}, "gnome-calculator"},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        const QString bin = Folder() + QString("bin%1/").arg(++n);
        QDir().mkpath(bin);
        for (const QString& name : c.installed) {
            // A shell script marked executable for its owner is enough for the search, because the
            // launcher is replaced and never runs it.
            ProgramFixture::WriteText(bin + name, "#!/bin/sh\n");
            QFile::setPermissions(bin + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.toLocal8Bit());
        started.clear();
        TScriptedDialogs dialogs;
        RunCalculator();
        // The program is started by its full path in the folder where it was found.
        EXPECT_EQ(started, bin + c.expected);
    }

    // A calculator that is there but will not start is not reported as missing.
    CalculatorLauncher = [](const QString&) { return false; };
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kCalculatorFailedText).arg(Folder() + "bin1/xcalc"));
        // bin1 from the first case still holds its one program, so the path named in the error is
        // known in advance.
        qputenv("PATH", (Folder() + "bin1/").toLocal8Bit());
        RunCalculator();
    }
    qputenv("PATH", path);
    CalculatorLauncher = launcher;
}

TEST_F(PolozkaNabTest, AStoredLevelTheGroupNoLongerHasIsShownAsMissingWithTheStoredPrice) {
    PickFromPriceList("ZAS1B");
    TScriptedDialogs dialogs;
    EditOfferItem({.Action = TItemAction::New, .FromPriceList = true});
    Items().First();
    Items().Edit();
    // A level the item's group has no rule for, with its own price and no VAT in it.
    Items().FieldByName("CenHladina")->SetAsString("STARA");
    Items().FieldByName("ProdCena")->SetAsFloat(77);
    Items().FieldByName("SDPH")->SetAsBoolean(false);
    Items().Post();
    QString shown;
    bool missing = false;
    long double basePrice = 0, backAgain = 0;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        shown = card->cbxCenHlad->currentText();
        // lblCHNeexistuje shows that the stored level has no row in the group, while the stored
        // price of 77 is shown.
        missing = card->lblCHNeexistuje->isVisible();
        EXPECT_EQ(card->curProdCena->Value(), 77);
        card->cbxCenHlad->setCurrentIndex(0);
        emit card->cbxCenHlad->activated(0);
        // The base entry prices the item from the price list at 89 and hides the label.
        basePrice = card->curProdCena->Value();
        EXPECT_FALSE(card->lblCHNeexistuje->isVisible());
        const int stored = card->cbxCenHlad->findText("STARA");
        card->cbxCenHlad->setCurrentIndex(stored);
        emit card->cbxCenHlad->activated(stored);
        // Going back to the stored level brings back its stored 77, not a price worked from a
        // rule.
        backAgain = card->curProdCena->Value();
        card->btnOK->click();
    });
    EditOfferItem({.FromPriceList = true, .ShowCard = true});
    EXPECT_EQ(shown, "STARA");
    EXPECT_TRUE(missing);
    EXPECT_EQ(basePrice, 89);
    EXPECT_EQ(backAgain, 77);
    Items().First();
    EXPECT_DOUBLE_EQ(Items().FieldByName("ProdCena")->AsFloat(), 77);
    EXPECT_EQ(Items().FieldByName("CenHladina")->AsString(), "STARA");
}

TEST_F(PolozkaNabTest, ThePicturePageTheCurrencyAndTheNoteLines) {
    TParameters note;
    // A note with CRLF line breaks, to check that both breaks survive into the stored item.
    note.AddParameter("Poznamka")->Value = QString("řádek 1\r\nřádek 2");
    Firm().Execute("UPDATE Zasoby SET Obrazek = 'zasuvka.png', Poznamka = :Poznamka WHERE Katalog = 'ZAS1B'",
                   note);
    PickFromPriceList("ZAS1B");
    // The picture folder is set, but zasuvka.png is never written into it, so the picture page
    // reports that the picture is not there.
    FirmSettings().PictureFolder = Folder() + "obrazky/";
    TScriptedDialogs dialogs;
    QString pictureInfo, currency, backCaption;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        currency = card->findChild<QLabel*>("lblMena1")->text();
        EXPECT_TRUE(card->btnObrazek->isVisible());
        // The button switches to the picture page and its caption becomes "Zpět (F2)"; a second
        // click switches back.
        card->btnObrazek->click();
        EXPECT_EQ(card->btnObrazek->text(), "Zpět (F2)");
        pictureInfo = card->lblObrazekInfo->text();
        card->btnObrazek->click();
        backCaption = card->btnObrazek->text();
        card->btnOK->click();
    });
    EditOfferItem({.Action = TItemAction::New, .FromPriceList = true, .ShowCard = true});
    EXPECT_EQ(currency, FirmSettings().CurrencySymbol);
    EXPECT_EQ(pictureInfo, kPictureMissingText);
    EXPECT_EQ(backCaption, "Obrázek (F2)");
    Items().First();
    EXPECT_EQ(Items().FieldByName("Poznamka")->AsString(), "řádek 1\r\nřádek 2");
}

TEST_F(PolozkaNabTest, ACostItemIsLockedAndUnprintedAndArrowsStepTheValues) {
    TScriptedDialogs dialogs;
    OnNextModal([](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        card->edtPopis->setText("Doprava materiálu");
        // Marking the line as a cost item also ticks IgnorHr, disables the print order field and
        // shows the red label.
        card->chckNakladPol->setChecked(true);
        EXPECT_TRUE(card->chckIgnorovatHr->isChecked());
        EXPECT_FALSE(card->edtPoradi->isEnabled());
        EXPECT_TRUE(card->lblRedLabel->isVisible());
        // Up on the sale price adds one, and the prices follow as if typed.
        ASSERT_TRUE(FocusOn(card->curProdCena));
        // Each Up on the sale price adds one, from 0 to 2, and the price after discount follows as
        // if typed.
        QTest::keyClick(card->curProdCena, Qt::Key_Up);
        QTest::keyClick(card->curProdCena, Qt::Key_Up);
        EXPECT_EQ(card->curProdCena->Value(), 2);
        EXPECT_EQ(card->curProdCenaPoSleve->Value(), 2);
        card->btnOK->click();
    });
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
    Items().First();
    EXPECT_TRUE(Items().FieldByName("Nakladova")->AsBoolean());
    EXPECT_TRUE(Items().FieldByName("IgnorHr")->AsBoolean());
    EXPECT_DOUBLE_EQ(Items().FieldByName("ProdCenaPo")->AsFloat(), 2);
}

// The card's price and quantity as the user meets them: what is no number, or a quantity below the
// least the card takes, is refused with a message and never stored; the stored line holds what the
// fields showed.
TEST_F(PolozkaNabTest, NumbersTheCardCannotTakeAreRefusedAndNeverStored) {
    TScriptedDialogs dialogs;
    // "Přidat položku" with a price that came into the field as "1O0": OK refuses it, the field
    // shows the price it holds, and Storno adds nothing.
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        card->edtPopis->setText("Montáž");
        ASSERT_TRUE(FocusOn(card->curProdCena));
        // setText gets past the per-key filtering, so the field holds text that is no number until
        // OK checks it.
        card->curProdCena->setText("1O0");
        dialogs.ExpectError("\"1O0\"");
        card->btnOK->click();
        dialogs.Verify();
        EXPECT_TRUE(card->isVisible());
        EXPECT_TRUE(card->curProdCena->hasFocus());
        // After the refusal, focus is back on the price and the field shows the price it held, 0.
        EXPECT_EQ(card->curProdCena->text(), "0");
        card->btnStorno->click();
    });
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
    EXPECT_EQ(Items().RecordCount(), 0);

    // Pasted, the price is refused at once; typed, the letter is not taken.
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        card->edtPopis->setText("Montáž");
        ASSERT_TRUE(FocusOn(card->curProdCena));
        QGuiApplication::clipboard()->setText("1O0");
        card->curProdCena->selectAll();
        dialogs.ExpectError("\"1O0\"");
        // A paste is checked at once and refused whole, so the field keeps 0.
        QTest::keyClick(card->curProdCena, Qt::Key_V, Qt::ControlModifier);
        dialogs.Verify();
        EXPECT_EQ(card->curProdCena->text(), "0");
        card->curProdCena->selectAll();
        // Typed key by key, the letter O is not taken, so "1O0" becomes "10", and the line without
        // VAT for one unit is 10.
        QTest::keyClicks(card->curProdCena, "1O0");
        EXPECT_EQ(card->curProdCena->text(), "10");
        EXPECT_EQ(card->curPCBDPHPOL->Value(), 10);

        // A minus in the quantity is refused with the least quantity named.
        ASSERT_TRUE(FocusOn(card->curPocetMj));
        card->curPocetMj->selectAll();
        // The error names the least quantity the field takes.
        dialogs.ExpectError("0,0001");
        QTest::keyClicks(card->curPocetMj, "-2");
        dialogs.Verify();
        // The minus is not taken, so the field ends with "2" alone.
        EXPECT_EQ(card->curPocetMj->text(), "2");
        card->btnOK->click();
    });
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
    ASSERT_EQ(Items().RecordCount(), 1);
    Items().First();
    EXPECT_DOUBLE_EQ(Items().FieldByName("ProdCena")->AsFloat(), 10);
    EXPECT_DOUBLE_EQ(Items().FieldByName("PocetMJ")->AsFloat(), 2);
    // The stored line is 10 × 2 = 20.
    EXPECT_DOUBLE_EQ(Items().FieldByName("PCBDPHPOL")->AsFloat(), 20);

    // A quantity the card cannot take, however it came into the field, is refused by OK and the
    // stored line keeps the quantity the field shows again.
    for (const char* quantity : {"-2", "0", "abc", ""}) {
        SCOPED_TRACE(quantity);
        // The callback captures the loop's quantity by reference. It runs inside EditOfferItem in
        // the same pass, so it always sees that pass's text.
        OnNextModal([&](QWidget* modal) {
            auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
            ASSERT_TRUE(FocusOn(card->curPocetMj));
            card->curPocetMj->setText(QString::fromUtf8(quantity));
            // Only "abc" is quoted as text that is no number; "-2", "0" and the empty text are
            // answered with the least quantity, 0,0001.
            dialogs.ExpectError(QString::fromUtf8(std::strcmp(quantity, "abc") == 0 ? "\"abc\"" : "0,0001"));
            card->btnOK->click();
            dialogs.Verify();
            EXPECT_TRUE(card->isVisible());
            EXPECT_TRUE(card->curPocetMj->hasFocus());
            // The refused text is replaced by the quantity held before, so the second OK stores 2
            // again.
            EXPECT_EQ(card->curPocetMj->text(), "2");
            card->btnOK->click();
        });
        EditOfferItem({.ShowCard = true});
        Items().First();
        EXPECT_DOUBLE_EQ(Items().FieldByName("PocetMJ")->AsFloat(), 2);
    }

    // The arrow below the least quantity is refused too.
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        ASSERT_TRUE(FocusOn(card->curPocetMj));
        card->curPocetMj->setText("0,5");
        dialogs.ExpectError("0,0001");
        // A step down from 0,5 would leave the range, so it is refused and 0,5 stays.
        QTest::keyClick(card->curPocetMj, Qt::Key_Down);
        dialogs.Verify();
        EXPECT_EQ(card->curPocetMj->Value(), 0.5L);
        card->btnOK->click();
    });
    EditOfferItem({.ShowCard = true});
    Items().First();
    EXPECT_DOUBLE_EQ(Items().FieldByName("PocetMJ")->AsFloat(), 0.5);
}

namespace {

// Puts a whole value into the field in one step, past the per-key filtering, so that a value over
// a limit reaches the card's checks. The field is then marked as typed.
void TypeInto(TCurrencyEdit* field, const char* text) {
    ASSERT_TRUE(FocusOn(field));
    field->setText(QString::fromUtf8(text));
    // As typed by the user: the card leaves the text of the field being typed in as it is.
    field->setModified(true);
    emit field->textEdited(field->text());
}

}  // namespace

TEST_F(PolozkaNabTest, AValueTypedPastItsLimitIsRefusedByOkAndNothingIsAdded) {
    using Field = TCurrencyEdit* TfrmPolozkaNab::*;
    struct Case {
        const char* name;
        Field field;
        const char* typed;
        bool taken;
    };
    // Taken values add a row and close the card. Each refused one raises the AboveMaximum message
    // for its field's rule, keeps the card open and ends with Storno. Discount stops at 100, but
    // the quantity and the prices reach 99999999999 with their decimals.
    const Case cases[] = {
        {"quantity at the limit", &TfrmPolozkaNab::curPocetMj, "99999999999,9999", true},
        {"quantity past it", &TfrmPolozkaNab::curPocetMj, "123456789012345", false},
        {"price past it", &TfrmPolozkaNab::curProdCena, "999999999999999", false},
        {"purchase price at the line's limit", &TfrmPolozkaNab::curNakCena, "99999999999,99", true},
        {"purchase price past it", &TfrmPolozkaNab::curNakCena, "999999999999999", false},
        {"margin past it", &TfrmPolozkaNab::curMarze, "99999999999999999999", false},
        {"whole discount", &TfrmPolozkaNab::curSleva, "100", true},
        {"discount over the whole price", &TfrmPolozkaNab::curSleva, "100,01", false},
        {"discount far over it", &TfrmPolozkaNab::curSleva, "999999999999", false},
    };
    TScriptedDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Items().RecordCount();
        OnNextModal([&](QWidget* modal) {
            auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
            card->edtPopis->setText("Montáž");
            // A pointer to a member picks the case's field on this card object.
            TCurrencyEdit* field = card->*c.field;
            TypeInto(field, c.typed);
            if (!c.taken)
                dialogs.ExpectError(NumberFaultText(TNumberFault::AboveMaximum, field->Rule(), QString()));
            card->btnOK->click();
            dialogs.Verify();
            EXPECT_EQ(card->isVisible(), !c.taken);
            if (card->isVisible()) card->btnStorno->click();
        });
        EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
        // A row is added only when the value is taken.
        EXPECT_EQ(Items().RecordCount(), before + (c.taken ? 1 : 0));
    }
}

// Each value inside the range, the line or the offer's sum may still leave it: the card refuses the
// item before it reaches the grid, keeps the user's values, and the offer's totals stay figures.
TEST_F(PolozkaNabTest, ALineOrASumPastTheRangeIsRefusedBeforeItReachesTheGrid) {
    TScriptedDialogs dialogs;
    const QString tooLarge = QString::fromUtf8("je větší, než program dokáže uložit.");
    // Adds or edits one line at the given price and quantity, expecting the card to close only
    // when taken. A refusal shows the range message, keeps the typed price and ends with Storno.
    const auto addItem = [&](TItemAction action, const char* price, const char* quantity, bool taken) {
        const int before = Items().RecordCount();
        OnNextModal([&](QWidget* modal) {
            auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
            card->edtPopis->setText("Stroj");
            card->cbxTypCeny->setCurrentIndex(0);
            emit card->cbxTypCeny->activated(0);
            // Index 0 is the zero rate, so the line without VAT is simply price × quantity.
            card->cbxSazbaDPH->setCurrentIndex(0);
            emit card->cbxSazbaDPH->activated(0);
            TypeInto(card->curProdCena, price);
            TypeInto(card->curPocetMj, quantity);
            if (!taken) dialogs.ExpectError(tooLarge);
            card->btnOK->click();
            dialogs.Verify();
            EXPECT_EQ(card->isVisible(), !taken);
            if (!taken) {
                // The card keeps the price as typed, read at four decimals.
                EXPECT_EQ(card->curProdCena->Value(), NumberOfText(QString::fromUtf8(price), 4).value());
                card->btnStorno->click();
            }
        });
        EditOfferItem({.Action = action, .ShowCard = true});
        EXPECT_EQ(Items().RecordCount(), before + (taken && action == TItemAction::New ? 1 : 0));
        // A refused line never reaches the document, so the totals are never marked past the
        // range.
        EXPECT_FALSE(OfferCardData().Totals.PastRange.has_value());
    };
    {
        SCOPED_TRACE("price times quantity");
        // 10 × 99999999999 = 999 999 999 990 is past what a line may hold, although each value is
        // inside its field.
        addItem(TItemAction::New, "10", "99999999999", false);
    }
    {
        SCOPED_TRACE("two lines, each inside");
        addItem(TItemAction::New, "50000000000", "1", true);
        // The second line alone is inside the range, but the sum of 1e11 is not, so it is refused
        // and one row remains.
        addItem(TItemAction::New, "50000000000", "1", false);
        EXPECT_EQ(Items().RecordCount(), 1);
    }
    {
        SCOPED_TRACE("an edited line counts in place of what it was");
        Items().First();
        // The edited line's 9e10 replaces its earlier 5e10 instead of adding to it, so the sum
        // stays under 1e11 and the edit is taken.
        addItem(TItemAction::Edit, "90000000000", "1", true);
        Items().First();
        EXPECT_DOUBLE_EQ(Items().FieldByName("PCBDPHPOL")->AsFloat(), 9e10);
    }
}

// A line stored past the range opens on the card, shows its digits and is taken only once the user
// has brought it back inside.
TEST_F(PolozkaNabTest, AStoredLinePastTheRangeOpensAndIsCorrectedOnTheCard) {
    // The line is written straight into the table, past the checks the card makes.
    AppendBlankItem(Items());
    Items().FieldByName("Popis")->SetAsString("Velké množství");
    Items().FieldByName("ProdCena")->SetAsFloat(10);
    // The line value is stored to match 10 × 123456789012345.
    Items().FieldByName("PocetMJ")->SetAsFloat(123456789012345);
    Items().FieldByName("PCBDPHPOL")->SetAsFloat(1234567890123450);
    Items().FieldByName("Poradi")->SetAsInteger(1);
    Items().Post();
    // Recalculating the totals marks them past the range, which is the state the card opens on.
    RecalcOfferTotals();
    ASSERT_TRUE(OfferCardData().Totals.PastRange.has_value());
    TScriptedDialogs dialogs;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        EXPECT_EQ(card->curPocetMj->text(), QString::fromUtf8("123 456 789 012 345,0000"));
        // The line is shown in full digits, without an exponent.
        EXPECT_FALSE(card->curPCBDPHPOL->text().contains('E'));
        dialogs.ExpectError(NumberFaultText(TNumberFault::AboveMaximum, card->curPocetMj->Rule(), QString()));
        card->btnOK->click();
        dialogs.Verify();
        ASSERT_TRUE(card->isVisible());
        // A quantity of 2 brings the line back inside the range, so the next OK closes the card.
        TypeInto(card->curPocetMj, "2");
        card->btnOK->click();
        EXPECT_FALSE(card->isVisible());
    });
    // The default action edits the current item, so the stored line is made current first.
    Items().First();
    EditOfferItem({.ShowCard = true});
    Items().First();
    EXPECT_DOUBLE_EQ(Items().FieldByName("PocetMJ")->AsFloat(), 2);
    EXPECT_DOUBLE_EQ(Items().FieldByName("PCBDPHPOL")->AsFloat(), 20);
    // Once the line is corrected, the totals are no longer past the range.
    EXPECT_FALSE(OfferCardData().Totals.PastRange.has_value());
}

namespace {

// An item of the offer as stored: a margin that is not what its prices make (typed on a card that
// rounded the price, say), so a recalculation shows on every field that follows from the prices.
void AddStoredItem(TMemTable& items, double purchase, double price, double quantity, double discount,
                   double margin, bool withVat = false) {
    // Every number is 0 and every flag off before the given values go in.
    AppendBlankItem(items);
    items.FieldByName("Popis")->SetAsString("Kabel");
    items.FieldByName("NakCena")->SetAsFloat(purchase);
    items.FieldByName("ProdCena")->SetAsFloat(price);
    items.FieldByName("PocetMJ")->SetAsFloat(quantity);
    items.FieldByName("Sleva")->SetAsFloat(discount);
    // The stored margin of 33 differs from the 42.86 % that 7 and 10 make, so a recalculation
    // would show in the margin.
    items.FieldByName("Marze")->SetAsFloat(margin);
    items.FieldByName("SDPH")->SetAsBoolean(withVat);
    // Prices without VAT are at 0 %, so that a line at the largest price is one the offer may hold.
    items.FieldByName("SazbaDPH")->SetAsFloat(withVat ? 21 : 0);
    items.FieldByName("Poradi")->SetAsInteger(1);
    items.Post();
}

}  // namespace

// A number typed past its field and refused when the field is left gives back the value held before
// the typing, and everything the card recalculated while the digits went in (the line, the margin,
// the price after discount) is as it was; OK then stores the item as it was.
TEST_F(PolozkaNabTest, ARefusedNumberLeavesTheWholeCardAsItWas) {
    using Field = TCurrencyEdit* TfrmPolozkaNab::*;
    struct Case {
        const char* name;
        Field field;
        const char* typed;
        TNumberFault fault;
    };
    const Case cases[] = {
        {"quantity", &TfrmPolozkaNab::curPocetMj, "1000000000000000", TNumberFault::AboveMaximum},
        {"sale price", &TfrmPolozkaNab::curProdCena, "999999999999999", TNumberFault::AboveMaximum},
        {"discount", &TfrmPolozkaNab::curSleva, "150", TNumberFault::AboveMaximum},
        {"purchase price", &TfrmPolozkaNab::curNakCena, "999999999999999", TNumberFault::AboveMaximum},
        {"margin", &TfrmPolozkaNab::curMarze, "100000000000000000000", TNumberFault::AboveMaximum},
        {"rabat", &TfrmPolozkaNab::curRabat, "-100000000000", TNumberFault::BelowMinimum},
    };
    // Purchase 7, price 10, quantity 3, 5 % discount, and a stored margin of 33.
    AddStoredItem(Items(), 7, 10, 3, 5, 33);
    TScriptedDialogs dialogs;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        // A snapshot of every value the card shows, taken before any typing.
        const std::vector<QString> before = ShownValues(card);
        EXPECT_EQ(card->curMarze->Value(), 33);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TCurrencyEdit* field = card->*c.field;
            const QString typed = QString::fromUtf8(c.typed);
            ASSERT_TRUE(FocusOn(field));
            field->selectAll();
            // The card recalculates as the digits go in.
            QTest::keyClicks(field, typed.left(1));
            EXPECT_NE(ShownValues(card), before);
            QTest::keyClicks(field, typed.mid(1));
            EXPECT_EQ(field->text(), typed);
            dialogs.ExpectError(NumberFaultText(c.fault, field->Rule(), typed));
            // Leaving the field by Tab runs the check. The message quotes the typed text, focus
            // stays, and every shown value is restored.
            QTest::keyClick(field, Qt::Key_Tab);
            dialogs.Verify();
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(ShownValues(card), before);
        }
        // The card closes on OK, because every refused value was restored.
        card->btnOK->click();
        EXPECT_FALSE(card->isVisible());
    });
    Items().First();
    EditOfferItem({.ShowCard = true});
    Items().First();
    EXPECT_DOUBLE_EQ(Items().FieldByName("PocetMJ")->AsFloat(), 3);
    EXPECT_DOUBLE_EQ(Items().FieldByName("ProdCena")->AsFloat(), 10);
    EXPECT_DOUBLE_EQ(Items().FieldByName("Sleva")->AsFloat(), 5);
    EXPECT_DOUBLE_EQ(Items().FieldByName("NakCena")->AsFloat(), 7);
    EXPECT_DOUBLE_EQ(Items().FieldByName("Marze")->AsFloat(), 33);
    // Stored as it was: the price after discount is 10 × 0.95 = 9.5, the line is 9.5 × 3 = 28.5,
    // and the margin keeps its own 33.
    EXPECT_DOUBLE_EQ(Items().FieldByName("ProdCenaPo")->AsFloat(), 9.5);
    EXPECT_DOUBLE_EQ(Items().FieldByName("PCBDPHPOL")->AsFloat(), 28.5);
}

// A margin, rabat or sale price the card would compute past what its field holds refuses the change
// that computes it, where the user made it: the card stays as it was, the user is held only in the
// field he typed in, and a number it can take there lets him go on.
TEST_F(PolozkaNabTest, AValueComputedPastItsFieldRefusesTheInputThatComputesIt) {
    using Field = TCurrencyEdit* TfrmPolozkaNab::*;
    struct Case {
        const char* name;
        double purchase, price;
        bool withVat;
        Field field;
        const char* typed;
        const char* refusal;
        const char* taken;  // a number the field takes afterwards
    };
    // With purchase and price both 6e10, a margin of 100 gives 1.2e11, and so does a rabat of 50
    // (6e10 / 0.5). Both are past the price field. The taken values give 9e10 and 6e10 / 0.9,
    // about 6.67e10.
    const Case cases[] = {
        {"the price from a margin", 60000000000, 60000000000, false, &TfrmPolozkaNab::curMarze, "100",
         "pole \"Prodejní cena\" by pak mělo hodnotu 120 000 000 000,0000", "50"},
        {"the price from a rabat", 60000000000, 60000000000, false, &TfrmPolozkaNab::curRabat, "50",
         "pole \"Prodejní cena\"", "10"},
    };
    TScriptedDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from one stored line only.
        Items().EmptyTable();
        AddStoredItem(Items(), c.purchase, c.price, 1, 0, 0, c.withVat);
        OnNextModal([&](QWidget* modal) {
            auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
            const std::vector<QString> before = ShownValues(card);
            TCurrencyEdit* field = card->*c.field;
            ASSERT_TRUE(FocusOn(field));
            field->selectAll();
            QTest::keyClicks(field, QString::fromUtf8(c.typed));
            dialogs.ExpectError(QString::fromUtf8(c.refusal));
            QTest::keyClick(field, Qt::Key_Tab);
            dialogs.Verify();
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(ShownValues(card), before);
            // OK asks the field typed in first, and refuses it there too.
            field->selectAll();
            QTest::keyClicks(field, QString::fromUtf8(c.typed));
            dialogs.ExpectError(QString::fromUtf8(c.refusal));
            card->btnOK->click();
            dialogs.Verify();
            EXPECT_TRUE(card->isVisible());
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(ShownValues(card), before);

            // A value that keeps the derived price inside the range leaves the field and lets OK
            // close the card.
            field->selectAll();
            QTest::keyClicks(field, QString::fromUtf8(c.taken));
            QTest::keyClick(field, Qt::Key_Tab);
            EXPECT_FALSE(field->hasFocus());
            card->btnOK->click();
            EXPECT_FALSE(card->isVisible());
        });
        Items().First();
        EditOfferItem({.ShowCard = true});
    }
}

// Each number field of the card with its largest and smallest number, one past each and a wrong key,
// as the user types them.
TEST_F(PolozkaNabTest, TheLimitsOfEveryNumberField) {
    using Field = TCurrencyEdit* TfrmPolozkaNab::*;
    using F = TNumberFault;
    struct Case {
        Field field;
        TTypedNumber number;
    };
    // Each case is typed key by key. The middle text is what the field shows afterwards. Extra
    // decimals are cut, not rounded, so 1,23456 shows 1,2345. Letters and a second comma are not
    // taken: "12a" shows 12, "1e5" shows 15 and "2,5,5" shows 2,55. Values one past a limit are
    // shown, then refused with the named bound when the field is left.
    const Case cases[] = {
        {&TfrmPolozkaNab::curNakCena, {"99999999999,9999", "99999999999,9999", F::None}},
        {&TfrmPolozkaNab::curNakCena, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmPolozkaNab::curNakCena, {"0", "0", F::None}},
        {&TfrmPolozkaNab::curNakCena, {"1,23456", "1,2345", F::None}},
        {&TfrmPolozkaNab::curProdCena, {"99999999999,9999", "99999999999,9999", F::None}},
        {&TfrmPolozkaNab::curProdCena, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmPolozkaNab::curProdCena, {"0", "0", F::None}},
        {&TfrmPolozkaNab::curProdCena, {"12a", "12", F::None}},
        {&TfrmPolozkaNab::curPocetMj, {"99999999999,9999", "99999999999,9999", F::None}},
        {&TfrmPolozkaNab::curPocetMj, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmPolozkaNab::curPocetMj, {"0,0001", "0,0001", F::None}},
        {&TfrmPolozkaNab::curPocetMj, {"0", "0", F::BelowMinimum}},
        {&TfrmPolozkaNab::curPocetMj, {"x1", "1", F::None}},
        {&TfrmPolozkaNab::curSleva, {"100", "100", F::None}},
        {&TfrmPolozkaNab::curSleva, {"100,01", "100,01", F::AboveMaximum}},
        {&TfrmPolozkaNab::curSleva, {"-99999999999,99", "-99999999999,99", F::None}},
        {&TfrmPolozkaNab::curSleva, {"-100000000000", "-100000000000", F::BelowMinimum}},
        {&TfrmPolozkaNab::curSleva, {"0", "0", F::None}},
        {&TfrmPolozkaNab::curSleva, {"5,555", "5,55", F::None}},
        {&TfrmPolozkaNab::curMarze, {"99999999999,99", "99999999999,99", F::None}},
        {&TfrmPolozkaNab::curMarze, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmPolozkaNab::curMarze, {"-99999999999,99", "-99999999999,99", F::None}},
        {&TfrmPolozkaNab::curMarze, {"-100000000000", "-100000000000", F::BelowMinimum}},
        {&TfrmPolozkaNab::curMarze, {"1e5", "15", F::None}},
        {&TfrmPolozkaNab::curRabat, {"100", "100", F::None}},
        {&TfrmPolozkaNab::curRabat, {"100,01", "100,01", F::AboveMaximum}},
        {&TfrmPolozkaNab::curRabat, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmPolozkaNab::curRabat, {"-99999999999,99", "-99999999999,99", F::None}},
        {&TfrmPolozkaNab::curRabat, {"-100000000000", "-100000000000", F::BelowMinimum}},
        {&TfrmPolozkaNab::curRabat, {"2,5,5", "2,55", F::None}},
    };
    // A purchase price of 0 keeps the margin and the rabat at 0 and the price where the rabat or the
    // margin puts it at 0, so each field meets its own limits only.
    TScriptedDialogs dialogs;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.number.typed);
            TypeAndLeave(dialogs, card->*c.field, c.number);
            // Only a purchase-price case needs the reset. A purchase price left above 0 would make
            // the later margin and rabat cases derive a price.
            if (c.field != &TfrmPolozkaNab::curNakCena) continue;
            // Back to no purchase price, for the fields after it.
            TypeAndLeave(dialogs, card->curNakCena, {"0", "0", F::None});
        }
        // Storno closes the card without adding an item.
        card->btnStorno->click();
    });
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
}

// A margin or rabat the card computes from two prices far apart (a price-list item bought for a
// heller and sold for a billion, or the other way round) is shown whole and kept: Tab, a click
// elsewhere and OK take it, for the user never typed it. What he types there is judged as ever.
TEST_F(PolozkaNabTest, AMarginOrRabatComputedFromPricesFarApartIsShownAndKept) {
    using Field = TCurrencyEdit* TfrmPolozkaNab::*;
    struct Case {
        const char* name;
        const char* purchase;
        const char* price;
        Field field;
        const char* shown;
        const char* column;
        double stored;
    };
    // From 0.01 to 1e9 the margin is (1e9 − 0.01) / 0.01 × 100 = 9 999 999 999 900 %. The rabat,
    // worked the other way round over a price of 0.01, is the same figure negative. Both are past
    // what may be typed.
    const Case cases[] = {
        {"margin", "0.01", "1000000000", &TfrmPolozkaNab::curMarze, "9 999 999 999 900,00", "Marze",
         9999999999900},
        {"rabat", "1000000000", "0.01", &TfrmPolozkaNab::curRabat, "-9 999 999 999 900,00", "Rabat",
         -9999999999900},
    };
    // Every price-list item is set to a 0 % rate, with prices without VAT and rounding setting 0.
    MainData().ADOConAgenda.Execute("UPDATE Zasoby SET CenSkupina = '', SDPH = 0, SazbaDPH = 0, Zaok = 0");
    TScriptedDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items().EmptyTable();
        MainData().ADOConAgenda.Execute(
            QString(
                "UPDATE Zasoby SET NakCena = %1, PrCenaBDPH = %2, PrCenaSDPH = %2 WHERE Katalog = 'ZAS1B'")
                .arg(c.purchase, c.price));
        PickFromPriceList("ZAS1B");
        OnNextModal([&](QWidget* modal) {
            auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
            TCurrencyEdit* field = card->*c.field;
            EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
            ASSERT_TRUE(FocusOn(field));
            // A computed value leaves its field by Tab and by a click elsewhere without being
            // refused.
            QTest::keyClick(field, Qt::Key_Tab);
            EXPECT_FALSE(field->hasFocus());
            ASSERT_TRUE(FocusOn(field));
            QTest::mouseClick(card->edtPopis, Qt::LeftButton);
            EXPECT_TRUE(card->edtPopis->hasFocus());
            // A number typed past what the user may type is refused, and the computed one comes back.
            TypeAndLeave(dialogs, field, {"100000000000", "100000000000", TNumberFault::AboveMaximum});
            QTest::keyClick(field, Qt::Key_Tab);
            EXPECT_FALSE(field->hasFocus());
            card->btnOK->click();
            EXPECT_FALSE(card->isVisible());
        });
        EditOfferItem({.Action = TItemAction::New, .FromPriceList = true, .ShowCard = true});
        ASSERT_EQ(Items().RecordCount(), 1);
        Items().First();
        // The computed figure is stored whole, and the totals are not marked past the range.
        EXPECT_DOUBLE_EQ(Items().FieldByName(c.column)->AsFloat(), c.stored);
        EXPECT_FALSE(OfferCardData().Totals.PastRange.has_value());
    }
}

TEST_F(PolozkaNabTest, TabWalksThePricesDownTheCardAsTheyAreShown) {
    // Row by row, and left to right within a row (a price, then its % calculator).
    const std::vector<std::string> shown = {
        "cbxSazbaDPH", "cbxZaokrouhleni", "curNakCena",  "btnUpravaNC",  "curMarze",
        "curRabat",    "curProdCena",     "btnUpravaPC", "curSleva",     "curProdCenaPoSleve",
        "curPocetMj",  "edtTextMj",       "curZiskZaMj", "curZiskZaPol", "chckNakladPol"};
    TScriptedDialogs dialogs;
    std::vector<std::string> walked;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        // The walk starts from the price type, so the first Tab reaches the VAT rate.
        ASSERT_TRUE(FocusOn(card->cbxTypCeny));
        for (size_t i = 0; i < shown.size(); ++i) {
            // Each key goes to whichever widget has focus at that moment, so the walk follows the
            // card's own tab order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        card->btnStorno->click();
    });
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
    EXPECT_EQ(walked, shown);
}

// The note is one stop of the walk by Tab, not its end: thirty presses from the description go
// through it and on, and leave its text as it was; Ctrl+Tab types the one tab the user wants.
TEST_F(PolozkaNabTest, TabWalksOnPastTheNoteAndCtrlTabTypesATabIntoIt) {
    TParameters note;
    note.AddParameter("Poznamka")->Value = QString::fromUtf8("řádek 1\r\nřádek 2");
    Firm().Execute("UPDATE Zasoby SET Poznamka = :Poznamka WHERE Katalog = 'ZAS1B'", note);
    PickFromPriceList("ZAS1B");
    TScriptedDialogs dialogs;
    std::vector<std::string> walked;
    QString caption;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        caption = card->windowTitle();
        ASSERT_TRUE(FocusOn(card->edtPopis));
        // Thirty presses run well past the note, so the test can see that the walk goes on from
        // it.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        // The note's CRLF breaks come into the editor as single line breaks, and the Tab presses
        // typed nothing into it.
        EXPECT_EQ(card->memPoznamka->toPlainText(), QString::fromUtf8("řádek 1\nřádek 2"));
        // ExpectTabKeysOf types one tab into the note with Ctrl+Tab; the stored note is checked
        // for exactly that one tab.
        ExpectTabKeysOf(card->memPoznamka);
        card->btnOK->click();
    });
    EditOfferItem({.Action = TItemAction::New, .FromPriceList = true, .ShowCard = true});
    EXPECT_EQ(caption, QString::fromUtf8("Položka nabídky z ceníku"));
    const auto stop = std::find(walked.begin(), walked.end(), "memPoznamka");
    ASSERT_NE(stop, walked.end()) << ::testing::PrintToString(walked);
    // The note must not be the last stop: the next press must move focus to another widget.
    ASSERT_NE(std::next(stop), walked.end());
    EXPECT_NE(*std::next(stop), "memPoznamka");
    Items().First();
    EXPECT_EQ(Items().FieldByName("Poznamka")->AsString().count('\t'), 1);
}

// A rabat above the whole sale price is refused where it is typed, with the value before it back; the
// whole of it prices the item at 0.
TEST_F(PolozkaNabTest, ARabatAboveAHundredPerCentIsRefusedOnTheCard) {
    TScriptedDialogs dialogs;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
        card->edtPopis->setText("Kabel");
        // A purchase price of 10 with a 30 % rabat gives a price of 10 / 0.7 = 14,2857.
        TypeAndLeave(dialogs, card->curNakCena, {"10", "10", TNumberFault::None});
        TypeAndLeave(dialogs, card->curRabat, {"30", "30", TNumberFault::None});
        EXPECT_EQ(card->curProdCena->text(), QString::fromUtf8("14,2857"));
        // 150 % is above the whole price, so it is refused, and both the rabat and the derived
        // price return to their values before it.
        TypeAndLeave(dialogs, card->curRabat, {"150", "150", TNumberFault::AboveMaximum});
        EXPECT_EQ(card->curRabat->text(), "30");
        EXPECT_EQ(card->curProdCena->text(), QString::fromUtf8("14,2857"));
        card->btnOK->click();
        EXPECT_FALSE(card->isVisible());
    });
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
    Items().First();
    EXPECT_DOUBLE_EQ(Items().FieldByName("Rabat")->AsFloat(), 30);
    // The line is stored at two decimals: 14,2857 becomes 14.29.
    EXPECT_DOUBLE_EQ(Items().FieldByName("PCBDPHPOL")->AsFloat(), 14.29);
    EXPECT_GT(OfferCardData().Totals.CelkemSDPH, 0);
}
