#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <functional>

#include "PriceListFixture.h"
#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "core/Login.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/CenHlad.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/CenSkup.h"
#include "pricelist/CenSkupDetail.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/PriceListApi.h"
#include "pricelist/PriceRules.h"
#include "widgets/VnDBGrids.h"

namespace {

// Levels "V" (a discount of 5 %) and four fixed levels F1..F4; the group "G" holds a taken-over
// rule for V and an own rule for F1; an item carries the group's code.
class CenSkupTest : public PriceListTest {
protected:
    void SetUp() override {
        PriceListTest::SetUp();
        AddLevel("V", 5, true);
        for (const char* code : {"F1", "F2", "F3", "F4"}) AddLevel(code, 0, false);
        Exec("INSERT INTO CenSkup (Zkratka, Popis, Vlastni, Marze, Rabat) VALUES ('G', 'Skupina', 1, 0, 0)");
        group_ = LastId();
        AddRule(group_, "V", true, 5, true);
        AddRule(group_, "F1", false, 0, false);
        Exec("INSERT INTO Zasoby (Popis, CenSkupina) VALUES ('i', 'G')");
        MainData().adqCenSkup.SetSQL("SELECT * FROM CenSkup");
        MainData().adqCenSkup.Open();
        ASSERT_TRUE(MainData().adqCenSkup.Locate("ID", group_));
    }

    QString Rules() {
        return Column(
            "SELECT Zkratka || '=' || CLng(Hodnota) || IIF(Prevzato, 'P', '') FROM CenSkupPol ORDER BY ID");
    }

    // Adds the level of the code to the card's rules through the level picker.
    static void AddLevelOnCard(TModalDriver& driver, const QString& code) {
        driver.Press("frmCenSkupDetail", "btnPridatHl").On("frmCenHlad", [code](QWidget* w) {
            ASSERT_TRUE(MainData().adqCenHlad.Locate("Zkratka", code));
            TModalDriver::Click(w, "btnOK");
        });
    }

    int group_ = 0;
};

}  // namespace

TEST_F(CenSkupTest, ThreeFixedRulesAreSavedAndAFourthIsRefused) {
    dialogs_.ExpectInformation(QString::fromUtf8(kTooManyFixedLevels))
        .ExpectInformation(QString::fromUtf8("přepočtu cen"));
    TModalDriver driver;
    AddLevelOnCard(driver, "F2");
    AddLevelOnCard(driver, "F3");
    AddLevelOnCard(driver, "F4");
    driver.Press("frmCenSkupDetail", "btnOK").On("frmCenSkupDetail", [](QWidget* w) {
        // The card stayed open with every rule; removing one leaves three fixed rules.
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        EXPECT_EQ(card->mtCenHladAdd.RecordCount(), 5);
        ASSERT_TRUE(card->mtCenHladAdd.Locate("Zkratka", "F4"));
        TModalDriver::Click(w, "btnVyjmoutHl");
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceGroup(false), 0);
    EXPECT_EQ(Rules(), "V=5P|F1=0|F2=0P|F3=0P");
}

TEST_F(CenSkupTest, TheRuleGridKeepsItsMarkColumnFrozenAndTheCursorOffIt) {
    dialogs_.ExpectInformation(QString::fromUtf8("přepočtu cen"));
    TModalDriver driver;
    driver.On("frmCenSkupDetail", [](QWidget* w) {
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        TVnDBGrid* grid = card->grCenHladAdd;
        EXPECT_EQ(grid->FrozenCols(), 1);
        EXPECT_EQ(grid->Columns().ColumnAt(0)->FieldName(), "Prevzato");
        EXPECT_EQ(grid->CurrentDataColumn(), 1);
        // Home, or a click on the mark, would put the cursor on the frozen column.
        grid->SelectColumn(grid->DataToRawColumn(2), 0);
        grid->SelectColumn(grid->DataToRawColumn(0), 0);
        EXPECT_EQ(grid->CurrentDataColumn(), 1);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceGroup(false), 0);
}

TEST_F(CenSkupTest, ALevelIsAssignedOnceWhateverItsLetterCase) {
    dialogs_.ExpectInformation(QString::fromUtf8("Tato cenová hladina již v seznamu existuje."));
    TModalDriver driver;
    AddLevelOnCard(driver, "V");
    driver.Press("frmCenSkupDetail", "btnStorno");
    EXPECT_EQ(EditPriceGroup(false), 0);
    EXPECT_EQ(Rules(), "V=5P|F1=0");
}

// A code the database takes as an existing group's (a letter and its combining caron for the one
// character) is refused as taken, typed key by key; and a firm that still holds two levels of such
// codes from before gets a rule for only one of them in a group, as pricing finds only one.
TEST_F(CenSkupTest, CodesTheDatabaseTakesAsOneAreOneCodeInTheGroupCard) {
    Exec(QString::fromUtf8(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, Marze, Rabat) VALUES ('Č', 'Čechy', 1, 0, 0)"));
    const QString decomposed = QString("C") + QChar(0x030C);
    dialogs_.ExpectInformation(
        QString::fromUtf8("Zkratka \"%1\" již v seznamu existuje, zadejte jinou.").arg(decomposed));
    TModalDriver driver;
    driver.On("frmCenSkupDetail", [&](QWidget* w) {
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        ASSERT_TRUE(FocusOn(card->edtZkratka));
        for (const QChar c : decomposed)
            QTest::sendKeyEvent(QTest::Click, card->edtZkratka, Qt::Key_unknown, QString(c), Qt::NoModifier);
        EXPECT_EQ(card->edtZkratka->text(), decomposed);
        TModalDriver::Click(w, "btnOK");
    });
    driver.Press("frmCenSkupDetail", "btnStorno");
    EXPECT_EQ(EditPriceGroup(true), 0);
    driver.Verify();
    EXPECT_EQ(Column("SELECT Zkratka FROM CenSkup ORDER BY ID"), QString::fromUtf8("G|Č"));

    const int composed = AddLevel(QString::fromUtf8("É"), 1, true);
    const int combining = AddLevel(QString("E") + QChar(0x0301), 2, true);
    ASSERT_TRUE(MainData().adqCenSkup.Locate("ID", group_));
    dialogs_.ExpectInformation(QString::fromUtf8("Tato cenová hladina již v seznamu existuje."));
    TModalDriver rules;
    for (const int level : {composed, combining})
        rules.Press("frmCenSkupDetail", "btnPridatHl").On("frmCenHlad", [level](QWidget* w) {
            ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level));
            TModalDriver::Click(w, "btnOK");
        });
    rules.Press("frmCenSkupDetail", "btnOK");
    dialogs_.ExpectInformation(QString::fromUtf8("přepočtu cen"));
    EXPECT_EQ(EditPriceGroup(false), 0);
    EXPECT_EQ(Rules(), QString::fromUtf8("V=5P|F1=0|É=1P"));
}

TEST_F(CenSkupTest, ARuleWhoseLevelWentIsDroppedAtOkAndTheCardStaysForASecondOk) {
    dialogs_
        .ExpectWarning(QString::fromUtf8("Upozornění: u některých cenových hladin došlo mezitím ke změně"))
        .ExpectInformation(QString::fromUtf8("přepočtu cen"));
    TModalDriver driver;
    driver
        .On("frmCenSkupDetail",
            [this](QWidget* w) {
                // Another station deletes F1 and changes V while the card is open.
                Exec("DELETE FROM CenHlad WHERE Zkratka = 'F1'");
                Exec("UPDATE CenHlad SET Hodnota = 7 WHERE Zkratka = 'V'");
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmCenSkupDetail", [](QWidget* w) {
            auto* card = static_cast<TfrmCenSkupDetail*>(w);
            EXPECT_EQ(card->mtCenHladAdd.RecordCount(), 1);
            EXPECT_EQ(card->mtCenHladAdd.FieldByName("Hodnota")->AsFloat(), 7);
            TModalDriver::Click(w, "btnOK");
        });
    EXPECT_EQ(EditPriceGroup(false), 0);
    EXPECT_EQ(Rules(), "V=7P");
}

TEST_F(CenSkupTest, AnOwnRuleKeepsItsValuesAndRefusesADiscountAboveTheWholePrice) {
    dialogs_.ExpectInformation(QString::fromUtf8(kSlevaTooHigh))
        .ExpectInformation(QString::fromUtf8("přepočtu cen"));
    TModalDriver driver;
    driver.Press("frmCenSkupDetail", "btnUpravitHl")
        .On("frmCenHladDetail",
            [](QWidget* w) {
                auto* card = static_cast<TfrmCenHladDetail*>(w);
                EXPECT_TRUE(card->chckPrevzit->isChecked());
                EXPECT_FALSE(card->edtHodnota->isEnabled());
                EXPECT_TRUE(card->edtZkratka->isReadOnly());
                card->chckPrevzit->setChecked(false);
                card->edtHodnota->SetValue(101);
                TModalDriver::Click(w, "btnOK");
                card->edtHodnota->SetValue(15);
                TModalDriver::Click(w, "btnOK");
            })
        .Press("frmCenSkupDetail", "btnOK");
    EXPECT_EQ(EditPriceGroup(false), 0);
    EXPECT_EQ(Rules(), "V=15|F1=0");
}

TEST_F(CenSkupTest, ARenamedGroupFollowsIntoItemsAndARabatAboveTheWholePriceIsRefused) {
    dialogs_.ExpectInformation(QString::fromUtf8(kGroupRabatTooHigh))
        .ExpectQuestion(QString::fromUtf8("Opravdu chcete změnit zkratku této cenové skupiny ?"), true)
        .ExpectInformation(QString::fromUtf8("přepočtu cen"));
    TModalDriver driver;
    driver.On("frmCenSkupDetail", [](QWidget* w) {
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        card->edtZkratka->setText("G'X");
        card->chckVlastni->setChecked(false);
        card->edtRabat->SetValue(100.5);
        TModalDriver::Click(w, "btnOK");
        // The whole price as rabat prices the items to 0, which is a price.
        card->edtRabat->SetValue(100);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceGroup(false), 0);
    // A quote in the code is stored as typed and reaches the items intact.
    EXPECT_EQ(Column("SELECT CenSkupina FROM Zasoby"), "G'X");
    EXPECT_EQ(Value("SELECT Rabat FROM CenSkup").toDouble(), 100);
    EXPECT_FALSE(Value("SELECT Vlastni FROM CenSkup").toBool());
    EXPECT_EQ(Rules(), "V=5P|F1=0");
}

TEST_F(CenSkupTest, ANewGroupStartsWithItsOwnItemSettingsAndTheListDeletesItWithItsRules) {
    TModalDriver driver;
    driver.On("frmCenSkupDetail", [](QWidget* w) {
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        EXPECT_TRUE(card->chckVlastni->isChecked());
        EXPECT_FALSE(card->edtMarze->isEnabled());
        EXPECT_FALSE(card->gbHladiny->isVisible());
        card->edtZkratka->setText("NOVA");
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceGroup(true), 0);
    EXPECT_EQ(MainData().adqCenSkup.FieldByName("Zkratka")->AsString(), "NOVA");
    EXPECT_TRUE(Value("SELECT Vlastni FROM CenSkup WHERE Zkratka = 'NOVA'").toBool());

    dialogs_.ExpectQuestion(QString::fromUtf8("Opravdu chcete smazat cenovou skupinu G?"), true);
    TModalDriver list;
    list.Press("frmCenSkup", "btnVyjmout").Press("frmCenSkup", "btnStorno");
    ShowPriceGroupList(TListUse::Manage, group_, true);
    EXPECT_EQ(Column("SELECT Zkratka FROM CenSkup"), "NOVA");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CenSkupPol"), 0);
    EXPECT_EQ(Column("SELECT CenSkupina FROM Zasoby"), "G");
}

// A rule that cannot be written undoes the whole save: the group keeps its code and its rules,
// and the items their group, instead of a renamed group with part of its rules.
TEST_F(CenSkupTest, ARuleThatCannotBeWrittenLeavesTheGroupAsItWas) {
    dialogs_.ExpectQuestion(QString::fromUtf8("Opravdu chcete změnit zkratku této cenové skupiny ?"), true)
        .ExpectError("\"CenSkupPol\"");
    TModalDriver driver;
    driver.On("frmCenSkupDetail", [this](QWidget* w) {
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        card->edtZkratka->setText("H");
        // Another station deletes the group's second rule meanwhile: its update finds no row.
        Exec("DELETE FROM CenSkupPol WHERE Zkratka = 'F1'");
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceGroup(false), -1);
    EXPECT_EQ(Column("SELECT Zkratka FROM CenSkup"), "G");
    EXPECT_EQ(Rules(), "V=5P");
    EXPECT_EQ(Column("SELECT CenSkupina FROM Zasoby"), "G");
    EXPECT_EQ(MainData().adqCenSkup.FieldByName("Zkratka")->AsString(), "G");
}

// The group's rabat is saved whatever the box of own item settings says, and unticking the box
// imposes it on the items: past the whole price, or below what its field holds (told as lower), it is
// refused with the box ticked too, whether the firm holds it from before or it was typed before the
// box was ticked, and the field the box disables opens for the mending.
TEST_F(CenSkupTest, ARabatPastTheWholePriceIsRefusedUnderOwnItemSettingsTooAndItsFieldOpens) {
    Exec(QString("UPDATE CenSkup SET Rabat = 150 WHERE ID = %1").arg(group_));
    dialogs_.ExpectInformation(QString::fromUtf8(kGroupRabatTooHigh))
        .ExpectInformation(QString::fromUtf8(kGroupRabatTooHigh))
        .ExpectInformation(QString::fromUtf8(kGroupRabatTooLow).arg(QString::fromUtf8("-99 999 999 999,99")))
        .ExpectInformation(QString::fromUtf8("přepočtu cen"));
    TModalDriver driver;
    driver.On("frmCenSkupDetail", [](QWidget* w) {
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        ASSERT_TRUE(card->chckVlastni->isChecked());
        EXPECT_FALSE(card->edtRabat->isEnabled());
        EXPECT_EQ(card->edtRabat->Value(), 150);
        TModalDriver::Click(w, "btnOK");
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(card->edtRabat->isEnabled());
        // Typed with the box unticked, then the box ticked.
        card->chckVlastni->setChecked(false);
        card->edtRabat->SetValue(120);
        card->chckVlastni->setChecked(true);
        EXPECT_FALSE(card->edtRabat->isEnabled());
        TModalDriver::Click(w, "btnOK");
        EXPECT_TRUE(w->isVisible());
        card->edtRabat->SetValue(-99999999999.9999L);
        TModalDriver::Click(w, "btnOK");
        EXPECT_TRUE(w->isVisible());
        card->edtRabat->SetValue(80);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceGroup(false), 0);
    EXPECT_EQ(Value("SELECT Rabat FROM CenSkup").toDouble(), 80);
    EXPECT_TRUE(Value("SELECT Vlastni FROM CenSkup").toBool());
}

// Three levels on the purchase price: NC not yet in the group, NV with a rule of the group's own on
// the sale price, NP taken over as it stands. A clerk without the purchase-price right adds none of
// them, takes none over, and changes none of the rules that price from it.
TEST_F(CenSkupTest, AClerkNeitherAssignsNorTakesOverNorChangesARuleOnThePurchasePrice) {
    Session().CurrentUser.NakupniCeny_AR = false;
    AddLevel("NC", 0, true);
    AddLevel("NV", 10, true);
    AddLevel("NP", 0, true);
    Exec("UPDATE CenHlad SET VychCena = 1 WHERE Zkratka IN ('NC', 'NV', 'NP')");
    AddRule(group_, "NV", false, 10, true);
    AddRule(group_, "NP", true, 0, true);
    Exec("UPDATE CenSkupPol SET VychCena = 1 WHERE Zkratka = 'NP'");
    const auto edit = [](const QString& code) {
        return [code](QWidget* w) {
            auto* card = static_cast<TfrmCenSkupDetail*>(w);
            ASSERT_TRUE(card->mtCenHladAdd.Locate("Zkratka", code));
            TModalDriver::Click(w, "btnUpravitHl");
        };
    };
    dialogs_.ExpectInformation(PurchasePricingRefusal(QString::fromUtf8(kPurchaseStartRefused)));
    TModalDriver driver;
    AddLevelOnCard(driver, "NC");
    driver.On("frmCenSkupDetail", edit("NV"))
        .On("frmCenHladDetail",
            [](QWidget* w) {
                auto* rule = static_cast<TfrmCenHladDetail*>(w);
                EXPECT_FALSE(rule->chckPrevzit->isEnabled());
                EXPECT_EQ(rule->cmbVychCena->count(), 1);
                EXPECT_TRUE(rule->edtHodnota->isEnabled());
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmCenSkupDetail", edit("NP"))
        .On("frmCenHladDetail",
            [](QWidget* w) {
                auto* rule = static_cast<TfrmCenHladDetail*>(w);
                EXPECT_TRUE(rule->lblNakupni->isVisibleTo(rule));
                EXPECT_FALSE(rule->chckPrevzit->isEnabled());
                EXPECT_FALSE(rule->edtHodnota->isEnabled());
                EXPECT_FALSE(rule->chckFixni->isEnabled());
                TModalDriver::Click(w, "btnOK");
            })
        .Press("frmCenSkupDetail", "btnOK");
    dialogs_.ExpectInformation(QString::fromUtf8("přepočtu cen"));
    EXPECT_EQ(EditPriceGroup(false), 0);
    EXPECT_EQ(Rules(), "V=5P|F1=0|NV=10|NP=0P");
    EXPECT_EQ(Column("SELECT Zkratka || VychCena FROM CenSkupPol WHERE Zkratka LIKE 'N%' ORDER BY ID"),
              "NV0|NP1");
}

// Every word of the rule grid shows whole, from its beginning: a rule set to "nezaokrouhlovat" must
// not read "zaokrouhlovat" in a column too narrow for it.
TEST_F(CenSkupTest, TheRuleGridShowsItsWordsWhole) {
    Exec("UPDATE CenSkupPol SET Zaok = 0, SDPH = 1");
    TModalDriver driver;
    driver.On("frmCenSkupDetail", [](QWidget* w) {
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        TVnDBGrid* grid = card->grCenHladAdd;
        QApplication::processEvents();
        EXPECT_TRUE(card->grab().save(ArtifactPath("price-group-card.png")));
        const QFontMetrics fm(grid->font(), grid);
        const struct {
            const char* field;
            const char* longest;
        } kWords[] = {{"TypHodnoty", "[fixní]"},
                      {"VychCena", "zákl. prodejní"},
                      {"Zaok", "nezaokrouhlovat"},
                      {"SDPH", "bez daně"}};
        for (const auto& c : kWords) {
            SCOPED_TRACE(c.field);
            TColumn* column = nullptr;
            for (int i = 0; i < grid->Columns().Count(); ++i)
                if (grid->Columns().ColumnAt(i)->FieldName() == c.field) column = grid->Columns().ColumnAt(i);
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(column->Alignment(), taLeftJustify);
            // The room a cell gives its text: 3 pixels on either side.
            EXPECT_GE(column->Width(), fm.horizontalAdvance(QString::fromUtf8(c.longest)) + 6);
            EXPECT_GE(grid->ColWidths(grid->DataToRawColumn(grid->Columns().IndexOf(column))),
                      fm.horizontalAdvance(QString::fromUtf8(c.longest)) + 6);
        }
        TModalDriver::Click(w, "btnStorno");
    });
    EXPECT_EQ(EditPriceGroup(false), 0);
}

// Which groups price a new item from the purchase price: one that imposes its recalculation, or
// one with a level rule recalculated from the purchase price; looked up by code in any letter case.
TEST_F(CenSkupTest, ANewItemUnderAGroupIsPricedFromThePurchasePriceByItsRecalculationOrByALevelRule) {
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, Prepocitat, Marze, Rabat) VALUES ('IMP', 'x', 0, 1, "
        "0, 0)");
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, Prepocitat, Marze, Rabat) VALUES ('OWN', 'x', 1, 1, "
        "0, 0)");
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, Prepocitat, Marze, Rabat) VALUES ('RUL', 'x', 1, 0, "
        "0, 0)");
    AddRule(LastId(), "V", false, 5, true);
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, Prepocitat, Marze, Rabat) VALUES ('FIX', 'x', 1, 0, "
        "0, 0)");
    AddRule(LastId(), "F1", false, 0, false);
    Exec("UPDATE CenSkupPol SET VychCena = 1 WHERE Zkratka IN ('V', 'F1') AND IDCenSkup <> " +
         QString::number(group_));
    const struct {
        const char* code;
        bool fromPurchase;
    } kCases[] = {{"IMP", true},  {"imp", true}, {"OWN", false},  {"RUL", true},
                  {"FIX", false}, {"G", false},  {"NONE", false}, {"", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TPriceGroupMove(c.code).OfNew(TItemPricing()).NeedsRight(), c.fromPurchase);
    }
}

// A clerk without the purchase-price right sees no margin or rabat on the group card and cannot switch
// the recalculation by them, nor the group's own settings while it recalculates; whatever sets them
// anyway is refused at OK with the right named, and the card stays with nothing saved: the margin, and
// the own settings given back to an item that would then be recalculated by its own margin of 30
// instead of the group's 20. His other changes are saved, and the owner's margin, typed key by key,
// is saved as he typed it.
TEST_F(CenSkupTest, AClerkSetsNoMarginRabatOrRecalculationOnTheGroup) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    Exec("UPDATE CenSkup SET Vlastni = 0, Prepocitat = 1, Marze = 20");
    Exec("UPDATE Zasoby SET Prepocitat = 1, Marze = 30");
    const auto stored = [this] {
        return Column(
            "SELECT Popis || ':' || Vlastni || Prepocitat || TypHodnoty || ':' || CLng(Marze) || ':' || "
            "CLng(Rabat) FROM CenSkup");
    };
    Session().CurrentUser.NakupniCeny_AR = false;
    const QString refusal =
        QString::fromUtf8(
            "Pevná marže, pevný rabat a automatický přepočet cenové skupiny počítají prodejní "
            "ceny jejích položek z nákupní ceny.\r") +
        QString::fromUtf8(kPurchasePricingRight);
    // The refusal names the item it would reprice, as a run names the item it refuses.
    const QString ownMargin = QString::fromUtf8(kPricingItemRefused)
                                  .arg(Column("SELECT Popis FROM Zasoby"),
                                       QString::fromUtf8(kGroupWouldPriceFromPurchase).arg("G")) +
                              "\r" + QString::fromUtf8(kPurchasePricingRight);
    {
        dialogs_.ExpectInformation(refusal).ExpectInformation(ownMargin).ExpectInformation(
            QString::fromUtf8("přepočtu cen"));
        TModalDriver driver;
        driver.On("frmCenSkupDetail", [](QWidget* w) {
            auto* card = static_cast<TfrmCenSkupDetail*>(w);
            EXPECT_TRUE(card->lblNakupniPravo->isVisibleTo(card));
            EXPECT_FALSE(card->edtMarze->isVisibleTo(card));
            EXPECT_FALSE(card->edtRabat->isVisibleTo(card));
            for (QWidget* control :
                 std::initializer_list<QWidget*>{card->chckPrepocitat, card->cmbTypHodnoty})
                EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            // What flipping it does is weighed at OK.
            EXPECT_TRUE(card->chckVlastni->isEnabled());
            card->edtMarze->SetValue(0);
            TModalDriver::Click(w, "btnOK");
            ASSERT_TRUE(w->isVisible());
            card->edtMarze->SetValue(20);
            card->chckVlastni->setChecked(true);
            TModalDriver::Click(w, "btnOK");
            ASSERT_TRUE(w->isVisible());
            card->chckVlastni->setChecked(false);
            card->edtPopis->selectAll();
            QTest::keyClicks(card->edtPopis, "Prodejna");
            card->cmbZaok->setCurrentIndex(1);
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceGroup(false), 0);
        dialogs_.Verify();
        EXPECT_EQ(stored(), "Prodejna:010:20:0");
        EXPECT_EQ(Int("SELECT Zaok FROM CenSkup"), 1);
    }
    Session().CurrentUser.NakupniCeny_AR = true;
    {
        dialogs_.ExpectInformation(QString::fromUtf8("přepočtu cen"));
        TModalDriver driver;
        driver.On("frmCenSkupDetail", [](QWidget* w) {
            auto* card = static_cast<TfrmCenSkupDetail*>(w);
            EXPECT_FALSE(card->lblNakupniPravo->isVisibleTo(card));
            EXPECT_TRUE(card->edtMarze->isVisibleTo(card));
            EXPECT_TRUE(card->edtMarze->isEnabled());
            card->edtMarze->selectAll();
            QTest::keyClicks(card->edtMarze, "0");
            card->edtRabat->selectAll();
            QTest::keyClicks(card->edtRabat, "15");
            QTest::keyClick(card->cmbTypHodnoty, Qt::Key_Down);
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceGroup(false), 0);
        dialogs_.Verify();
        EXPECT_EQ(stored(), "Prodejna:011:0:15");
    }
}

// A kind no choice offers, as a group may hold it from an earlier version, reads as the margin on the
// card as it does for the recalculation, and the card stores what it shows: the clerk who renames the
// group changes nothing that prices its items, is not refused, and leaves a group that its own check
// and the transfer take; the owner's card still sets the kind.
TEST_F(CenSkupTest, AStoredKindNoChoiceOffersIsStoredAsTheMarginTheCardShowsForTheClerkAndTheOwner) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    const auto craft = [this] {
        Exec(
            "UPDATE CenSkup SET Vlastni = 0, Prepocitat = 1, TypHodnoty = 7, Marze = 20, Rabat = 10, SDPH = "
            "1, "
            "Zaok = 1");
    };
    craft();
    Exec("UPDATE Zasoby SET Prepocitat = 1, TypHodnoty = 0, Marze = 20, Rabat = 10");
    // Everything of the group but its name, its kind as the recalculation reads it, and the items whole.
    const auto pricing = [this] {
        return Column(
                   "SELECT Zkratka || ':' || Vlastni || Prepocitat || SDPH || Zaok || ':' || CLng(Marze) || "
                   "':' || CLng(Rabat) FROM CenSkup") +
               ":" + QString::number(int(RuleChoice(Int("SELECT TypHodnoty FROM CenSkup")))) + "|" +
               Column("SELECT Popis || Prepocitat || TypHodnoty || Marze || Rabat || CenSkupina FROM Zasoby");
    };
    // The faults the group's stored row holds for its card's rule, which the transfer asks of it too.
    const auto faults = [this] {
        const std::unique_ptr<TRowset> row = Con().OpenRowset("SELECT * FROM CenSkup");
        return PriceGroupFaults([&row](const char* column) -> QVariant {
            for (size_t c = 0; c < row->Columns.size(); ++c)
                if (row->Columns[c].Name == QLatin1String(column)) return row->Value(0, c);
            return QVariant();
        });
    };
    ASSERT_EQ(faults().size(), 1u);
    const QString before = pricing();
    const auto rename = [](const char* name, bool toRabat) {
        return [name, toRabat](QWidget* w) {
            auto* card = static_cast<TfrmCenSkupDetail*>(w);
            EXPECT_EQ(card->cmbTypHodnoty->currentIndex(), int(TItemValueRule::FixedMargin));
            card->edtPopis->selectAll();
            QTest::keyClicks(card->edtPopis, name);
            if (toRabat) QTest::keyClick(card->cmbTypHodnoty, Qt::Key_Down);
            TModalDriver::Click(w, "btnOK");
        };
    };
    Session().CurrentUser.NakupniCeny_AR = false;
    {
        dialogs_.ExpectInformation(QString::fromUtf8("přepočtu cen"));
        TModalDriver driver;
        driver.On("frmCenSkupDetail", rename("Prodejna", false));
        EXPECT_EQ(EditPriceGroup(false), 0);
        dialogs_.Verify();
        EXPECT_EQ(Column("SELECT Popis || ':' || TypHodnoty FROM CenSkup"), "Prodejna:0");
        EXPECT_EQ(pricing(), before);
        EXPECT_TRUE(faults().empty());
    }
    craft();
    Session().CurrentUser.NakupniCeny_AR = true;
    {
        dialogs_.ExpectInformation(QString::fromUtf8("přepočtu cen"));
        TModalDriver driver;
        driver.On("frmCenSkupDetail", rename("Sklad", true));
        EXPECT_EQ(EditPriceGroup(false), 0);
        dialogs_.Verify();
        EXPECT_EQ(Column("SELECT Popis || ':' || TypHodnoty FROM CenSkup"), "Sklad:1");
        EXPECT_TRUE(faults().empty());
    }
}

// Items may carry a code no group has. A new group of that code takes them in: the clerk's group that
// takes their own settings away would write its fixed margin of 0 over theirs, and is refused with
// the right named; with their own settings kept it is his to add. A group deleted gives its items
// their own settings back: refused to him where an item would then be recalculated from the purchase
// price by its own margin, and done where nothing changes for its items.
TEST_F(CenSkupTest, AClerksNewOrDeletedGroupChangesNoItemsMarginOrPriceThroughThePurchasePrice) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    Session().CurrentUser.NakupniCeny_AR = false;
    Exec("INSERT INTO Zasoby (Popis, CenSkupina, Marze, Prepocitat) VALUES ('stará', 'NOVA', 40, 0)");
    const auto typeCode = [](TfrmCenSkupDetail* card) {
        ASSERT_TRUE(FocusOn(card->edtZkratka));
        QTest::keyClicks(card->edtZkratka, "NOVA");
    };
    // Each refusal names the item it would change.
    const auto refused = [](const char* item, const QString& why) {
        return QString::fromUtf8(kPricingItemRefused).arg(QString::fromUtf8(item), why) + "\r" +
               QString::fromUtf8(kPurchasePricingRight);
    };
    dialogs_.ExpectInformation(refused("stará", QString::fromUtf8(kGroupWouldOverwriteFigures).arg("NOVA")));
    TModalDriver driver;
    driver.On("frmCenSkupDetail", [&](QWidget* w) {
        auto* card = static_cast<TfrmCenSkupDetail*>(w);
        typeCode(card);
        card->chckVlastni->click();
        TModalDriver::Click(w, "btnOK");
        ASSERT_TRUE(w->isVisible());
        card->chckVlastni->click();
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceGroup(true), 0);
    dialogs_.Verify();
    EXPECT_EQ(Column("SELECT Zkratka || ':' || Vlastni FROM CenSkup ORDER BY ID"), "G:1|NOVA:1");

    // G imposes the recalculation by a margin of 20; its item keeps its own recalculation by 30.
    Exec("UPDATE CenSkup SET Vlastni = 0, Prepocitat = 1, Marze = 20 WHERE Zkratka = 'G'");
    Exec("UPDATE Zasoby SET Prepocitat = 1, Marze = 30 WHERE CenSkupina = 'G'");
    const QString ask = QString::fromUtf8("Opravdu chcete smazat cenovou skupinu G?");
    const auto deleteG = [this] {
        TModalDriver list;
        list.On("frmCenSkup",
                [](QWidget* w) {
                    ASSERT_TRUE(MainData().adqCenSkup.Locate("Zkratka", "G"));
                    TModalDriver::Click(w, "btnVyjmout");
                })
            .Press("frmCenSkup", "btnStorno");
        ShowPriceGroupList(TListUse::Manage, group_, true);
        dialogs_.Verify();
    };
    dialogs_.ExpectInformation(refused("i", QString::fromUtf8(kGroupWouldPriceFromPurchase).arg("G")));
    deleteG();
    EXPECT_EQ(Column("SELECT Zkratka FROM CenSkup ORDER BY ID"), "G|NOVA");
    // Repriced under G, the item holds G's margin: nothing changes once it is its own again.
    Exec("UPDATE Zasoby SET Marze = 20 WHERE CenSkupina = 'G'");
    dialogs_.ExpectQuestion(ask, true);
    deleteG();
    EXPECT_EQ(Column("SELECT Zkratka FROM CenSkup ORDER BY ID"), "NOVA");
}
