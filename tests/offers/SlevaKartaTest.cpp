// The bulk price changes of the offer card: a change that would leave an item past what the program
// holds, or give it a discount over the whole price, is refused whole; the grid over the items hears
// of a change as often whatever the offer holds.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "common/ScriptedDialogs.h"
#include "offers/NabidkaSoucty.h"
#include "offers/OfferFixture.h"
#include "offers/ReCalcDiscount.h"
#include "offers/SlevaKarta.h"
#include "platform/data/DataSource.h"
#include "platform/ui/CurrencyEdit.h"

namespace {

class SlevaKartaTest : public OfferFixture {
protected:
    void SetUp() override {
        OfferFixture::SetUp();
        OfferCardData().Reset();
        Items().SetIndexName("Poradi");
        Session().OfferRateBasic = 21;
        Session().OfferRateReduced = 12;
        Session().OfferRateFurtherReduced = 0;
    }
    TMemTable& Items() { return OfferCardData().mtTmpPolozky; }

    // An item priced without VAT at 21 %, recalculated as the card would write it.
    void AddItem(const char* popis, double purchase, double price, double discount) {
        AppendBlankItem(Items());
        Items().FieldByName("Popis")->SetAsString(QString::fromUtf8(popis));
        Items().FieldByName("NakCena")->SetAsFloat(purchase);
        Items().FieldByName("ProdCena")->SetAsFloat(price);
        Items().FieldByName("Sleva")->SetAsFloat(discount);
        Items().FieldByName("SazbaDPH")->SetAsFloat(21);
        Items().FieldByName("PocetMJ")->SetAsFloat(1);
        Items().FieldByName("Poradi")->SetAsInteger(Items().RecordCount() + 1);
        Items().FieldByName("LockID")->SetAsInteger(kNotStored);
        Items().Post();
        EditOfferItem({});
    }

    // What a change must leave as it was when refused.
    QStringList Lines() {
        QStringList lines;
        for (Items().First(); !Items().Eof(); Items().Next())
            lines << QString("%1 %2 %3 %4 %5")
                         .arg(Items().FieldByName("Sleva")->AsFloat())
                         .arg(Items().FieldByName("Marze")->AsFloat())
                         .arg(Items().FieldByName("ProdCena")->AsFloat())
                         .arg(Items().FieldByName("PCBDPHPOL")->AsFloat())
                         .arg(Items().FieldByName("PCSDPHPOL")->AsFloat());
        return lines;
    }
};

}  // namespace

TEST_F(SlevaKartaTest, AChangeThatWouldLeaveTheRangeOrPassTheWholePriceIsRefusedWhole) {
    AddItem("Práce", 100, 200, 0);
    AddItem("Materiál", 1000, 1500, 60);
    struct Case {
        const char* name;
        TBulkMode mode;
        TBulkKind kind;
        long double value;
    };
    const Case cases[] = {
        {"a discount added past 100 %", TBulkMode::Add, TBulkKind::Discount, 50},
        {"a surcharge past the range", TBulkMode::Set, TBulkKind::Discount, -99999999999.99L},
        {"a margin past the range", TBulkMode::Set, TBulkKind::Margin, 99999999999.99L},
        {"a rabat set past 100 %", TBulkMode::Set, TBulkKind::Rabat, 150},
        {"a rabat added past 100 %", TBulkMode::Add, TBulkKind::Rabat, 60},
        {"the discount to a requested total far above the offer", TBulkMode::Set, TBulkKind::Discount,
         UniformDiscount(Currency::FromRaw(Currency::kMaxRaw), Currency::FromDouble(0.01))},
    };
    const QStringList before = Lines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8("Změna nebyla provedena."));
        ApplyBulkPriceChange(c.mode, c.kind, c.value);
        dialogs.Verify();
        EXPECT_EQ(Lines(), before);
        EXPECT_FALSE(OfferCardData().Totals.PastRange.has_value());
    }
    // Inside the limits the change is made.
    TScriptedDialogs dialogs;
    ApplyBulkPriceChange(TBulkMode::Add, TBulkKind::Discount, 40);
    Items().First();
    EXPECT_DOUBLE_EQ(Items().FieldByName("Sleva")->AsFloat(), 40);
    Items().Last();
    EXPECT_DOUBLE_EQ(Items().FieldByName("Sleva")->AsFloat(), 100);
    EXPECT_DOUBLE_EQ(Items().FieldByName("PCBDPHPOL")->AsFloat(), 0);
    // A rabat of the whole sale price prices the items at 0.
    ApplyBulkPriceChange(TBulkMode::Set, TBulkKind::Rabat, 100);
    for (Items().First(); !Items().Eof(); Items().Next()) {
        EXPECT_DOUBLE_EQ(Items().FieldByName("Rabat")->AsFloat(), 100);
        EXPECT_DOUBLE_EQ(Items().FieldByName("ProdCena")->AsFloat(), 0);
    }
}

// Every text the dialog builds for a kind: the noun in the case each sentence asks for, and the
// adjective of "stávající" following the noun's gender. A VAT rate is only ever set, so its choices
// stay hidden, worded all the same.
TEST_F(SlevaKartaTest, TheDialogsTextsFollowTheCaseAndGenderOfTheirNoun) {
    struct Case {
        TBulkKind kind;
        const char* caption;
        const char* value;
        const char* set;
        const char* add;
        const char* zero;
    };
    const Case kCases[] = {
        {TBulkKind::Discount, "Hromadné nastavení slevy", "Zadejte výši slevy",
         "slevu nastavit na položky jednotně", "slevu připočíst ke stávající slevě na položkách",
         "vynulovat slevu na položkách"},
        {TBulkKind::Margin, "Hromadné nastavení marže", "Zadejte výši marže",
         "marži nastavit na položky jednotně", "marži připočíst ke stávající marži na položkách",
         "vynulovat marži na položkách"},
        {TBulkKind::Rabat, "Hromadné nastavení rabatu", "Zadejte výši rabatu",
         "rabat nastavit na položky jednotně", "rabat připočíst ke stávajícímu rabatu na položkách",
         "vynulovat rabat na položkách"},
        {TBulkKind::VatRate, "Hromadné nastavení % sazby DPH", "Zadejte výši % sazby DPH",
         "% sazby DPH nastavit na položky jednotně",
         "% sazby DPH připočíst ke stávajícímu % sazby DPH na položkách",
         "vynulovat % sazby DPH na položkách"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.caption);
        TfrmSlevaKarta dialog(c.kind);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption);
        const auto text = [&dialog](const char* name) {
            if (auto* label = dialog.findChild<QLabel*>(name)) return label->text().toStdString();
            auto* button = dialog.findChild<QRadioButton*>(name);
            return button ? button->text().toStdString() : std::string();
        };
        EXPECT_EQ(text("lblHodnota"), c.value);
        EXPECT_EQ(text("rbNastavit"), c.set);
        EXPECT_EQ(text("rbPricist"), c.add);
        EXPECT_EQ(text("rbVynulovat"), c.zero);
        EXPECT_EQ(dialog.findChild<QGroupBox*>("rgVolba")->isHidden(), c.kind == TBulkKind::VatRate);
    }
}

TEST_F(SlevaKartaTest, TheDialogTakesADiscountARabatAndAVatRateOnlyUpToTheWhole) {
    struct Case {
        TBulkKind kind;
        const char* typed;
        TNumberFault fault;
    };
    const Case cases[] = {
        {TBulkKind::Discount, "100", TNumberFault::None},
        {TBulkKind::Discount, "100,01", TNumberFault::AboveMaximum},
        {TBulkKind::VatRate, "100,01", TNumberFault::AboveMaximum},
        {TBulkKind::VatRate, "-1", TNumberFault::BelowMinimum},
        {TBulkKind::Margin, "999999999999", TNumberFault::AboveMaximum},
        {TBulkKind::Margin, "250", TNumberFault::None},
        {TBulkKind::Rabat, "100", TNumberFault::None},
        {TBulkKind::Rabat, "150", TNumberFault::AboveMaximum},
        {TBulkKind::Rabat, "-250", TNumberFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TfrmSlevaKarta dialog(c.kind);
        EXPECT_EQ(ReadNumber(QString::fromUtf8(c.typed), dialog.curHodnota->Rule()).Fault, c.fault);
    }
}

TEST_F(SlevaKartaTest, TheGridOverTheItemsHearsOfAChangeAsOftenWhateverTheOfferHolds) {
    // A grid shown over the items repaints at every notice it hears: notices that follow the number
    // of items make a change of thousands of items cost a repaint for each of them.
    struct Case {
        const char* name;
        TBulkKind kind;
        long double value;
        const char* column;
    };
    const Case cases[] = {
        {"a margin", TBulkKind::Margin, 30, "Marze"},
        {"a VAT rate", TBulkKind::VatRate, 12, "SazbaDPH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> notices;
        for (int count : {3, 30}) {
            OfferCardData().Reset();
            Items().SetIndexName("Poradi");
            for (int i = 0; i < count; ++i) AddItem("Kabel", 100 + i, 150 + i, 0);
            TDataSource grid(&Items());
            int heard = 0;
            grid.OnDataChange = [&heard](TDataSource*, TField*) { ++heard; };
            TScriptedDialogs dialogs;
            ApplyBulkPriceChange(TBulkMode::Set, c.kind, c.value);
            dialogs.Verify();
            notices.push_back(heard);
            for (Items().First(); !Items().Eof(); Items().Next())
                EXPECT_DOUBLE_EQ(Items().FieldByName(c.column)->AsFloat(), static_cast<double>(c.value));
        }
        EXPECT_EQ(notices.front(), notices.back());
    }
}
