#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <map>
#include <random>

#include "PriceListFixture.h"
#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "common/LockHolder.h"
#include "common/TypedNumbers.h"
#include "core/CardProtocol.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/StationWait.h"
#include "core/UserSettings.h"
#include "demo/DemoPriceList.h"
#include "platform/data/Field.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/CenSkupDetail.h"
#include "pricelist/CenaCenHlad.h"
#include "pricelist/ItemRecalc.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/PriceListApi.h"
#include "pricelist/PriceRules.h"
#include "widgets/VnDBGrids.h"

namespace {

// A firm with one sheet and its basic group, the price level rules of two groups and the items of
// each test. The silent mode is run as the bulk runs run it: the group list and every rule loaded.
class KartaZasobyTest : public PriceListTest {
protected:
    void SetUp() override {
        PriceListTest::SetUp();
        Exec("INSERT INTO Sklady (Nazev, Poradi) VALUES ('List', 1)");
        sheet_ = LastId();
        Exec(QString("INSERT INTO Skupiny (Sklad, Nazev, Zakladni) VALUES (%1, 'Základní', 1)").arg(sheet_));
        basicGroup_ = LastId();
        Session().CurrentSheetId = sheet_;
    }
    void TearDown() override { PriceListTest::TearDown(); }

    // An item with the given price columns; everything else empty.
    int AddItem(const QString& columns, const QString& values) {
        Exec(
            QString("INSERT INTO Zasoby (Sklad, Skupina, Popis, Chyba, %1) VALUES (%2, %3, 'Položka', 1, %4)")
                .arg(columns)
                .arg(sheet_)
                .arg(basicGroup_)
                .arg(values));
        return LastId();
    }
    int AddGroup(const QString& code, bool own, bool withVat, bool recalculated, double marze, TZaok zaok) {
        Exec(QString("INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, "
                     "TypHodnoty) VALUES ('%1', 'x', %2, %3, %4, %5, 0, %6, 0)")
                 .arg(code)
                 .arg(own ? 1 : 0)
                 .arg(withVat ? 1 : 0)
                 .arg(recalculated ? 1 : 0)
                 .arg(marze)
                 .arg(int(zaok)));
        return LastId();
    }

    // The silent recalculation of one row, with what its callers set up before it.
    int Recalculate(int id) {
        MainData().adqCenSkup.Close();
        MainData().adqCenSkup.SetSQL("SELECT * FROM CenSkup");
        MainData().adqCenSkup.Open();
        LoadPriceGroupRules(0);
        TADOQuery items(&Con());
        items.SetSQL(QString("SELECT * FROM Zasoby WHERE ID = %1").arg(id));
        items.Open();
        return EditPriceListItem(false, true, items, false);
    }

    // Columns of the row as text.
    std::string Row(int id, const QString& columns) {
        QStringList parts;
        for (const QString& c : columns.split(',')) {
            const QVariant v = Value(QString("SELECT %1 FROM Zasoby WHERE ID = %2").arg(c.trimmed()).arg(id));
            // Prices and percentages with four decimals, whatever storage class the engine chose.
            const bool number = c.contains("Cena") || c.contains("Marze");
            if (number && !v.isNull())
                parts << QString::number(v.toDouble(), 'f', 4);
            else if (v.typeId() == QMetaType::Bool)
                parts << (v.toBool() ? "1" : "0");
            else
                parts << v.toString();
        }
        return parts.join('|').toStdString();
    }

    int sheet_ = 0;
    int basicGroup_ = 0;
};

}  // namespace

TEST_F(KartaZasobyTest, SilentRecalculationOfTheItemsOwnPrices) {
    struct Case {
        const char* name;
        const char* values;    // NakCena, Marze, Rabat, TypHodnoty, Prepocitat, SDPH, SazbaDPH, Zaok,
                               // PrCenaSDPH, PrCenaBDPH
        const char* expected;  // PrCenaSDPH|PrCenaBDPH|Chyba
    };
    const Case kCases[] = {
        {"margin with VAT", "100, 20, 0, 0, 1, 1, 21, 0, 0, 0", "145.2000|119.9933|0"},
        {"margin without VAT", "100, 20, 0, 0, 1, 0, 21, 0, 0, 0", "145.2000|120.0000|0"},
        {"rabat of the whole price", "100, 0, 100, 1, 1, 0, 21, 0, 7, 7", "0.0000|0.0000|0"},
        {"no recalculation: the entered gross price", "100, 20, 0, 0, 0, 1, 21, 0, 121, 50",
         "121.0000|99.9944|0"},
        {"no recalculation: the entered net price", "0, 0, 0, 0, 0, 0, 21, 1, 0, 99.6", "121.0000|99.6000|0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int id = AddItem(
            "NakCena, Marze, Rabat, TypHodnoty, Prepocitat, SDPH, SazbaDPH, Zaok, PrCenaSDPH, "
            "PrCenaBDPH",
            c.values);
        EXPECT_EQ(Recalculate(id), 0);
        EXPECT_EQ(Row(id, "PrCenaSDPH, PrCenaBDPH, Chyba"), c.expected);
    }
    dialogs_.Verify();
}

TEST_F(KartaZasobyTest, SilentRecalculationKeepsTextsAndFixedLevelPrices) {
    const int group = AddGroup("MAT", true, false, false, 0, TZaok::None);
    AddRule(group, "VIP", true, 5, true);
    AddRule(group, "AKCE", false, 0, false);
    const int id = AddItem(
        "Katalog, Identif, Obrazek, Dostupnost, NakCena, PrCenaBDPH, PrCenaSDPH, SazbaDPH, "
        "CenSkupina, CenHlad1, PrCenaBDPH1, PrCenaSDPH1, SDPH1",
        "'K1', '_A_', 'a.jpg', 'S', 50, 100, 121, 21, 'mat', 'AKCE', 80, 1, 1");
    EXPECT_EQ(Recalculate(id), 0);
    // The fixed level's net price stays as typed, its gross price follows the rate; the item's code
    // stays as it is written, in whatever letter case.
    EXPECT_EQ(Row(id, "CenSkupina, CenHlad1, PrCenaBDPH1, PrCenaSDPH1, SDPH1, CenHlad2"),
              "mat|AKCE|80.0000|96.8000|0|");
    EXPECT_EQ(Row(id, "Popis, Katalog, Identif, Obrazek, Dostupnost, Chyba"), "Položka|K1|_A_|a.jpg|S|0");
}

TEST_F(KartaZasobyTest, ACallerThatLoadedNoGroupsDoesNotMakeTheItemLoseItsGroup) {
    const int group = AddGroup("MAT", true, false, false, 0, TZaok::None);
    AddRule(group, "AKCE", false, 0, false);
    const int id =
        AddItem("PrCenaBDPH, SazbaDPH, CenSkupina, CenHlad1, PrCenaBDPH1", "100, 21, 'MAT', 'AKCE', 80");
    MainData().adqCenSkup.Close();
    MainData().mtCenSkupPol.Close();
    TADOQuery items(&Con());
    items.SetSQL(QString("SELECT * FROM Zasoby WHERE ID = %1").arg(id));
    items.Open();
    EXPECT_EQ(EditPriceListItem(false, true, items, false), 0);
    EXPECT_EQ(Row(id, "CenSkupina, CenHlad1, PrCenaBDPH1, PrCenaSDPH1"), "MAT|AKCE|80.0000|96.8000");
}

TEST_F(KartaZasobyTest, AVanishedGroupClearsTheCodeAndEverySlot) {
    const int id = AddItem(
        "NakCena, PrCenaBDPH, PrCenaSDPH, SazbaDPH, CenSkupina, CenHlad1, PrCenaBDPH1, "
        "PrCenaSDPH1, SDPH1, CenHlad2, PrCenaBDPH2, PrCenaSDPH2",
        "50, 100, 121, 21, 'GONE', 'AKCE', 80, 96.8, 1, 'X', 5, 6");
    EXPECT_EQ(Recalculate(id), 0);
    EXPECT_EQ(
        Row(id, "CenSkupina, CenHlad1, PrCenaBDPH1, PrCenaSDPH1, SDPH1, CenHlad2, PrCenaBDPH2, PrCenaSDPH2"),
        "||0.0000|0.0000|0||0.0000|0.0000");
}

TEST_F(KartaZasobyTest, AGroupWithoutOwnSettingsImposesThemAtEveryRecalculation) {
    // Rounded to crowns, with VAT, a margin of 30 % on the purchase price.
    AddGroup("STD", false, true, true, 30, TZaok::Crowns);
    const int id =
        AddItem("NakCena, Marze, Prepocitat, SDPH, SazbaDPH, Zaok, PrCenaSDPH, PrCenaBDPH, CenSkupina",
                "100, 5, 0, 0, 21, 0, 200, 165.2893, 'STD'");
    EXPECT_EQ(Recalculate(id), 0);
    EXPECT_EQ(Row(id, "SDPH, Prepocitat, Marze, Zaok, PrCenaSDPH, PrCenaBDPH"),
              "1|1|30.0000|1|157.0000|130.0000");

    // Without recalculation the stored gross price becomes the entered one.
    AddGroup("KOR", false, true, false, 0, TZaok::None);
    const int other =
        AddItem("NakCena, SDPH, SazbaDPH, PrCenaSDPH, PrCenaBDPH, CenSkupina", "0, 0, 21, 121, 100, 'KOR'");
    EXPECT_EQ(Recalculate(other), 0);
    EXPECT_EQ(Row(other, "SDPH, PrCenaSDPH, PrCenaBDPH"), "1|121.0000|99.9944");
}

TEST_F(KartaZasobyTest, SilentRecalculationRefusalsAndFailures) {
    const int id = AddItem("NakCena, PrCenaBDPH", "1, 2");
    Session().CurrentUser.Cenik_AR = TAccessLevel::NoAccess;
    dialogs_.ExpectInformation(QString::fromUtf8(kNoRightsText));
    EXPECT_EQ(Recalculate(id), -1);
    EXPECT_EQ(Row(id, "Chyba"), "1");

    // A user who may only read still recalculates: repricing refuses him before it comes here.
    Session().CurrentUser.Cenik_AR = TAccessLevel::ReadOnly;
    EXPECT_EQ(Recalculate(id), 0);

    // The row went away under the run: the failed write is reported, not passed over.
    MainData().adqCenSkup.Close();
    MainData().adqCenSkup.SetSQL("SELECT * FROM CenSkup");
    MainData().adqCenSkup.Open();
    LoadPriceGroupRules(0);
    TADOQuery items(&Con());
    items.SetSQL(QString("SELECT * FROM Zasoby WHERE ID = %1").arg(id));
    items.Open();
    Exec(QString("DELETE FROM Zasoby WHERE ID = %1").arg(id));
    dialogs_.ExpectError(QString::fromUtf8(kItemSaveFailed));
    EXPECT_EQ(EditPriceListItem(false, true, items, false), -1);
}

TEST_F(KartaZasobyTest, TheDemonstrationPriceListIsAsTheCardWouldPriceIt) {
    AddDemoPriceList(Con());
    const QString prices =
        "SELECT ID, NakCena, PrCenaSDPH, PrCenaBDPH, SDPH, Zaok, Marze, CenSkupina, CenHlad1, PrCenaSDPH1, "
        "PrCenaBDPH1, CenHlad2, CenHlad3 FROM Zasoby ORDER BY ID";
    const QString before = Column("SELECT " + QString(prices).mid(7).replace(", ", " || '|' || "));
    ASSERT_FALSE(before.isEmpty());
    for (const QString& id : Column("SELECT ID FROM Zasoby ORDER BY ID").split('|')) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_EQ(Recalculate(id.toInt()), 0);
    }
    // Recalculating changes nothing: the shipped prices are the ones a user would get.
    EXPECT_EQ(Column("SELECT " + QString(prices).mid(7).replace(", ", " || '|' || ")).toStdString(),
              before.toStdString());
}

// A run of items recalculated silently must price each one exactly as the card's price model does
// with its level list: the model is driven here step by step over every row, as the card's silent
// mode used to, and the run's saved columns are compared with its values to the last bit. The rows
// mix every rounding, rule and VAT kind, groups that impose their settings or not, codes in
// another letter case, a vanished group, fixed levels in their slots and a level code twice.
TEST_F(KartaZasobyTest, ARunPricesEveryItemExactlyAsTheCardsPriceModel) {
    const int imposing = AddGroup("VELKO", false, true, true, 12.5, TZaok::Crowns);
    const int own = AddGroup("MALO", true, false, true, 30, TZaok::Tenths);
    for (const char* code : {"A", "B", "FIX", "FIX2"})
        AddLevel(code, 5, QString(code).startsWith("FIX") == false);
    auto rule = [&](int group, const char* code, TLevelValueKind typ, TLevelStartPrice vych, double h,
                    int zaok, bool prepocitat, bool sdph) {
        Exec(QString("INSERT INTO CenSkupPol (IDCenSkup, Zkratka, Prevzato, Hodnota, SDPH, Prepocitat, Zaok, "
                     "TypHodnoty, VychCena) VALUES (%1, '%2', 0, %3, %4, %5, %6, %7, %8)")
                 .arg(group)
                 .arg(code)
                 .arg(h)
                 .arg(sdph ? 1 : 0)
                 .arg(prepocitat ? 1 : 0)
                 .arg(zaok)
                 .arg(int(typ))
                 .arg(int(vych)));
    };
    rule(imposing, "A", TLevelValueKind::Discount, TLevelStartPrice::Sale, 7.5, 2, true, false);
    rule(imposing, "FIX", TLevelValueKind::Discount, TLevelStartPrice::Sale, 0, 1, false, true);
    rule(imposing, "B", TLevelValueKind::Rabat, TLevelStartPrice::Purchase, 100, 0, true, false);
    rule(own, "B", TLevelValueKind::Margin, TLevelStartPrice::Purchase, 33.3, 0, true, true);
    // The same code twice: the fixed level takes its first price from the rule found first.
    rule(own, "fix2", TLevelValueKind::Margin, TLevelStartPrice::Sale, 5, 1, true, false);
    rule(own, "FIX2", TLevelValueKind::Discount, TLevelStartPrice::Sale, 0, 2, false, false);
    rule(own, "A", TLevelValueKind(7), TLevelStartPrice::Sale, 5, 1, true, false);  // a kind no card offers

    std::mt19937 random(2911);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto amount = [&] { return pick(2000000) / 100.0 + (pick(4) == 0 ? 0.005 : 0); };
    const char* const codes[] = {"", "VELKO", "velko", "MALO", "ZRUSENA"};
    const char* const slotCodes[] = {"", "FIX", "fix2", "A"};
    const double rates[] = {0, 10, 12, 15, 21};
    // One transaction for the rows and one for each way of recalculating them: the test is about
    // the numbers, not about waiting for the disk.
    Con().BeginTrans();
    for (int i = 0; i < 300; ++i) {
        AddItem(
            "NakCena, PrCenaSDPH, PrCenaBDPH, SDPH, SazbaDPH, Zaok, Prepocitat, TypHodnoty, Marze, Rabat, "
            "CenSkupina, CenHlad1, PrCenaSDPH1, PrCenaBDPH1, CenHlad2, PrCenaSDPH2, PrCenaBDPH2, SDPH1",
            QString("%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, '%11', '%12', %13, %14, '%15', %16, %17, %18")
                .arg(amount())
                .arg(amount())
                .arg(amount())
                .arg(pick(2))
                .arg(rates[pick(5)])
                .arg(pick(4))
                .arg(pick(2))
                .arg(pick(3))
                .arg(pick(2) ? pick(10000) / 100.0 : 100.0 * pick(2))
                .arg(pick(2) ? pick(10000) / 100.0 : 100.0 * pick(2))
                .arg(codes[pick(5)])
                .arg(slotCodes[pick(4)])
                .arg(amount())
                .arg(amount())
                .arg(slotCodes[pick(4)])
                .arg(amount())
                .arg(amount())
                .arg(pick(2)));
    }

    Con().CommitTrans();

    // What the card's model saves for each row.
    MainData().adqCenSkup.Close();
    MainData().adqCenSkup.SetSQL("SELECT * FROM CenSkup");
    MainData().adqCenSkup.Open();
    LoadPriceGroupRules(0);
    TMemTable& rules = MainData().mtCenSkupPol;
    std::map<int, TParamValues> expected;
    TADOQuery items(&Con());
    items.SetSQL("SELECT * FROM Zasoby ORDER BY ID");
    items.Open();
    for (items.First(); !items.Eof(); items.Next()) {
        TItemPriceCalc calc;
        calc.LoadPrices(items);
        const QString code = items.FieldByName("CenSkupina")->AsString();
        TADOQuery& groups = MainData().adqCenSkup;
        if (LocatePriceGroup(groups, code) != 0) {
            calc.CenSkupina = code;
            calc.CenSkupinaId = groups.FieldByName("ID")->AsInteger();
            if (!groups.FieldByName("Vlastni")->AsBoolean()) calc.ImposeGroupSettings(groups, items);
            FilterRulesToGroup(rules, calc.CenSkupinaId);
            calc.BuildLevelRows(rules, items);
        }
        calc.RecalcItemPrices(TRecalcKind::FromPurchase);
        calc.RecalcItemPrices(TRecalcKind::SecondVariant);
        calc.RecalcItemPriceLevels();
        expected[items.FieldByName("ID")->AsInteger()] = calc.PriceParams();
    }

    // Half the rows one by one through the silent card, the rest as one run, as an import does.
    int n = 0;
    Con().BeginTrans();
    TItemRecalcRun run;
    const TItemPriceRowReader reader(items);
    for (items.First(); !items.Eof(); items.Next(), ++n) {
        if (n % 2 == 0)
            ASSERT_EQ(EditPriceListItem(false, true, items, false), 0);
        else
            ASSERT_EQ(run.Recalculate(items.FieldByName("ID")->AsInteger(), reader.Read()), 0);
    }
    Con().CommitTrans();
    int differences = 0;
    for (const auto& [id, params] : expected) {
        const std::unique_ptr<TRowset> row =
            Con().OpenRowset(QString("SELECT * FROM Zasoby WHERE ID = %1").arg(id));
        for (const auto& [column, value] : params) {
            size_t c = 0;
            while (row->Columns[c].Name != column) ++c;
            const QVariant stored = row->Value(0, c);
            const bool same = value.typeId() == QMetaType::Double ? stored.toDouble() == value.toDouble()
                                                                  : stored.toString() == value.toString();
            if (same || ++differences > 10) continue;
            ADD_FAILURE() << "item " << id << " " << column.toStdString() << ": "
                          << stored.toString().toStdString() << " instead of "
                          << value.toString().toStdString();
        }
        EXPECT_EQ(Int(QString("SELECT Chyba FROM Zasoby WHERE ID = %1").arg(id)), 0);
    }
    EXPECT_EQ(differences, 0);
}

namespace {

// The card opened from the price list: the list query stands on the item.
class KartaZasobyCardTest : public KartaZasobyTest {
protected:
    void SetUp() override {
        KartaZasobyTest::SetUp();
        FirmSettings().VatBasicRate = 21;
        FirmSettings().VatReducedRate = 15;
        FirmSettings().VatFurtherReducedRate = 0;
    }
    TADOQuery& List(int standOn = 0) {
        TADOQuery& list = MainData().adqZasoby;
        list.Close();
        list.SetSQL("SELECT * FROM Zasoby ORDER BY ID");
        list.Open();
        if (standOn != 0) {
            EXPECT_TRUE(list.Locate("ID", standOn));
        }
        return list;
    }
    // Types the text into a number field as the user does: the old content replaced.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static TfrmKartaZasoby* Card(QWidget* w) { return static_cast<TfrmKartaZasoby*>(w); }
    // The card's group picker, the group picked by its row: by its key, or by its code where codes are
    // unique.
    static TModalDriver& PickGroup(TModalDriver& driver, int groupId) {
        return PickGroupBy(driver, "ID", groupId);
    }
    static TModalDriver& PickGroup(TModalDriver& driver, const char* code) {
        return PickGroupBy(driver, "Zkratka", QString::fromUtf8(code));
    }
    // The user sees purchase prices or not; a clerk whom the case refuses is told so with the item (of
    // the fixture's description) and the right named. Whether the card is refused.
    bool ActAs(bool right, const QString& refusal) {
        Session().CurrentUser.NakupniCeny_AR = right;
        const bool refused = !right && !refusal.isEmpty();
        if (refused)
            dialogs_.ExpectInformation(
                QString::fromUtf8(kPricingItemRefused).arg(QString::fromUtf8("Položka"), refusal) + "\r" +
                QString::fromUtf8(kPurchasePricingRight));
        return refused;
    }
    // What the user is told of the fixture's item when a figure the group of the code imposes is changed.
    static QString ImposedBy(const char* groupCode) {
        return QString::fromUtf8(kPricingItemRefused)
            .arg(QString::fromUtf8("Položka"), QString::fromUtf8(kRecalculationImposed).arg(groupCode));
    }

private:
    static TModalDriver& PickGroupBy(TModalDriver& driver, const char* field, const QVariant& value) {
        return driver.Press("frmKartaZasoby", "btnCenSkupVyber").On("frmCenSkup", [field, value](QWidget* w) {
            ASSERT_TRUE(MainData().adqCenSkup.Locate(QString::fromLatin1(field), value));
            TModalDriver::Click(w, "btnOK");
        });
    }
};

}  // namespace

TEST_F(KartaZasobyCardTest, ANewItemIsPricedOnTheCardAndSavedIntoTheShownSheet) {
    TModalDriver driver;
    driver.On("frmKartaZasoby", [](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        // A new item starts on the firm's default rate and kind.
        EXPECT_EQ(card->cbxSazbaDPH->currentText(), "21");
        EXPECT_EQ(card->cbxTypCeny->currentIndex(), 0);
        EXPECT_TRUE(card->lblBezHladin->isVisibleTo(card));
        QTest::keyClicks(card->edtPopis, "Kabel CYKY");
        card->chckPrepocitatCenu->click();
        Type(card->curNakCena, "100");
        Type(card->curMarze, "20");
        EXPECT_EQ(card->curProdCena->Value(), 120);
        EXPECT_EQ(card->curPrCenaDruha->Value(), FieldValue(145.2L, 4));
        EXPECT_EQ(card->cbxTypCenyDruha->currentIndex(), 1);
        // The entered kind turns to "s daní": the number stays and the net price is derived anew.
        card->cbxTypCeny->setCurrentIndex(1);
        emit card->cbxTypCeny->activated(1);
        EXPECT_EQ(card->curProdCena->Value(), 120);
        EXPECT_EQ(card->curPrCenaDruha->Value(), FieldValue(99.168L, 4));
        card->btnPrepocitat->click();
        EXPECT_EQ(card->curProdCena->Value(), FieldValue(145.2L, 4));
        EXPECT_EQ(card->curPrCenaDruha->Value(), FieldValue(119.9933L, 4));
        TModalDriver::Click(w, "btnOK");
    });
    TADOQuery& list = List();
    EXPECT_EQ(EditPriceListItem(true, false, list, false), 0);
    const int id = Int("SELECT MAX(ID) FROM Zasoby");
    EXPECT_EQ(
        Row(id, "Popis, Sklad, Skupina, NakCena, Marze, Prepocitat, SDPH, SazbaDPH, PrCenaSDPH, PrCenaBDPH"),
        QString("Kabel CYKY|%1|%2|100.0000|20.0000|1|1|21|145.2000|119.9933")
            .arg(sheet_)
            .arg(basicGroup_)
            .toStdString());
    EXPECT_EQ(Row(id, "Chyba, Nakladova, CenSkupina, CenHlad1"), "0|0||");
    EXPECT_EQ(Value(QString("SELECT RepID FROM Zasoby WHERE ID = %1").arg(id)).toString().size(), 38);
    EXPECT_EQ(list.FieldByName("ID")->AsInteger(), id) << "the list stands on the new row";
}

TEST_F(KartaZasobyCardTest, AnEmptyDescriptionKeepsTheCardOpenAndZavritSavesNothing) {
    dialogs_.ExpectInformation(QString::fromUtf8(kItemDescriptionMissing));
    TModalDriver driver;
    driver.On("frmKartaZasoby", [](QWidget* w) {
        QTest::keyClicks(Card(w)->edtPopis, "   ");
        TModalDriver::Click(w, "btnOK");
        EXPECT_TRUE(w->isVisible());
        TModalDriver::Click(w, "btnZavrit");
    });
    EXPECT_EQ(EditPriceListItem(true, false, List(), false), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby"), 0);
}

// A price that is no number is refused where the user sees it, whether it is left with Tab or
// pasted, and the field keeps the price it holds and the focus; the card saves that price.
TEST_F(KartaZasobyCardTest, APriceThatIsNoNumberIsRefusedAndTheFieldKeepsTheFocus) {
    TModalDriver driver;
    driver.On("frmKartaZasoby", [this](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        QTest::keyClicks(card->edtPopis, "Kabel CYKY");
        TypeAndLeave(dialogs_, card->curProdCena, {"120", "120", TNumberFault::None});
        ASSERT_TRUE(FocusOn(card->curProdCena));
        ASSERT_TRUE(card->curProdCena->hasFocus());

        // The text as it reached the field some other way than key by key.
        card->curProdCena->setText("8a5");
        dialogs_.ExpectError("\"8a5\"");
        QTest::keyClick(card->curProdCena, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_TRUE(card->curProdCena->hasFocus());
        EXPECT_EQ(card->curProdCena->text(), "120");
        EXPECT_EQ(card->curProdCena->Value(), 120);

        QGuiApplication::clipboard()->setText("8a5");
        card->curProdCena->selectAll();
        dialogs_.ExpectError("\"8a5\"");
        QTest::keyClick(card->curProdCena, Qt::Key_V, Qt::ControlModifier);
        dialogs_.Verify();
        EXPECT_EQ(card->curProdCena->text(), "120");

        // Typed key by key, the letter is not taken.
        Type(card->curProdCena, "8a5");
        EXPECT_EQ(card->curProdCena->text(), "85");
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceListItem(true, false, List(), false), 0);
    EXPECT_EQ(Row(Int("SELECT MAX(ID) FROM Zasoby"), "Popis, PrCenaBDPH"), "Kabel CYKY|85.0000");
}

// The range of stored amounts is judged at OK on what the card computed into no field the user types
// in: a sale price the field takes whose other VAT variant is past the range keeps the card open with
// nothing stored, and the same price without VAT on top is stored.
TEST_F(KartaZasobyCardTest, OkRefusesAComputedPricePastTheRangeThatNoFieldRefused) {
    TModalDriver driver;
    driver.On("frmKartaZasoby", [&](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        QTest::keyClicks(card->edtPopis, "Stroj");
        ASSERT_EQ(card->cbxSazbaDPH->currentText(), "21");
        ASSERT_EQ(card->cbxTypCeny->currentIndex(), 0);
        TypeAndLeave(dialogs_, card->curProdCena, {"99999999999", "99999999999", TNumberFault::None});
        EXPECT_EQ(card->curPrCenaDruha->text(), QString::fromUtf8("120 999 999 998,7900"));
        dialogs_.ExpectError(QString::fromUtf8("120 999 999 998,79 je větší, než program dokáže uložit."));
        TModalDriver::Click(w, "btnOK");
        dialogs_.Verify();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby"), 0);

        card->cbxSazbaDPH->setCurrentIndex(0);
        emit card->cbxSazbaDPH->activated(0);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceListItem(true, false, List(), false), 0);
    EXPECT_EQ(Row(Int("SELECT MAX(ID) FROM Zasoby"), "SazbaDPH, PrCenaBDPH, PrCenaSDPH"),
              "0|99999999999.0000|99999999999.0000");
}

// A margin typed past its field on an item priced by its margin: refused when the field is left,
// and the sale prices and the level prices recalculated while the digits went in are back as they
// were; OK stores the item as it was.
TEST_F(KartaZasobyCardTest, ARefusedMarginLeavesThePricesAndLevelsAsTheyWere) {
    const int group = AddGroup("VEL", true, false, false, 0, TZaok::None);
    AddRule(group, "VIP", false, 10, true);
    AddRule(group, "VO", false, 5, true);
    const int id = AddItem("NakCena, Marze, Prepocitat, SDPH, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                           "22.8, 20, 1, 0, 21, 27.36, 33.1056, 'VEL'");
    Exec(QString("UPDATE Zasoby SET Chyba = 0 WHERE ID = %1").arg(id));
    const std::string stored = Row(id, "NakCena, Marze, PrCenaBDPH, PrCenaSDPH");
    TModalDriver driver;
    driver.On("frmKartaZasoby", [&](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        ASSERT_TRUE(card->chckPrepocitatCenu->isChecked());
        ASSERT_EQ(card->Calc.mtSezCenHlad.RecordCount(), 2);
        const auto levels = [card] {
            QStringList prices;
            TMemTable& rows = card->Calc.mtSezCenHlad;
            for (rows.First(); !rows.Eof(); rows.Next())
                prices << rows.FieldByName("Zkratka")->AsString() + " " +
                              rows.FieldByName("PrCenaBDPH")->AsString() + " " +
                              rows.FieldByName("PrCenaSDPH")->AsString();
            return prices;
        };
        // Walking the levels moves the current one, whose profit the card shows: walked first.
        const QStringList levelsBefore = levels();
        const std::vector<QString> before = ShownValues(card);
        ASSERT_TRUE(FocusOn(card->curMarze));
        card->curMarze->selectAll();
        // While the digits go in, the card prices by them.
        QTest::keyClicks(card->curMarze, "1000");
        EXPECT_EQ(card->curProdCena->Value(), FieldValue(22.8L * 11, 4));
        EXPECT_NE(levels(), levelsBefore);
        QTest::keyClicks(card->curMarze, "00000000000000000");
        dialogs_.ExpectError(NumberFaultText(TNumberFault::AboveMaximum, card->curMarze->Rule(), QString()));
        QTest::keyClick(card->curMarze, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_TRUE(card->curMarze->hasFocus());
        EXPECT_EQ(card->curMarze->Value(), 20);
        EXPECT_EQ(ShownValues(card), before);
        EXPECT_EQ(levels(), levelsBefore);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    EXPECT_EQ(Row(id, "NakCena, Marze, PrCenaBDPH, PrCenaSDPH"), stored);
}

// A sale price the card would compute past its field refuses the change that computes it, where the
// user made it (a margin, a purchase price, the box that turns the recalculation on), with the card as
// it was; a number the field takes lets him go on.
TEST_F(KartaZasobyCardTest, ASalePriceComputedPastItsFieldRefusesTheInputThatComputesIt) {
    const QString refusal = QString::fromUtf8(
        "Tuto změnu nelze přijmout: pole \"Základní prodejní cena\" by pak mělo "
        "hodnotu 120 000 000 000,0000, ale smí mít nejvýše "
        "99 999 999 999,9999.");
    TModalDriver driver;
    driver.On("frmKartaZasoby", [&](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        QTest::keyClicks(card->edtPopis, "Stroj");
        card->cbxSazbaDPH->setCurrentIndex(0);
        emit card->cbxSazbaDPH->activated(0);
        TypeAndLeave(dialogs_, card->curNakCena, {"60000000000", "60000000000", TNumberFault::None});
        TypeAndLeave(dialogs_, card->curMarze, {"100", "100", TNumberFault::None});
        EXPECT_EQ(card->curProdCena->Value(), 0) << "not recalculated from the purchase price";

        // The box that turns the recalculation on.
        std::vector<QString> before = ShownValues(card);
        dialogs_.ExpectError(refusal);
        card->chckPrepocitatCenu->click();
        dialogs_.Verify();
        EXPECT_FALSE(card->chckPrepocitatCenu->isChecked());
        EXPECT_EQ(ShownValues(card), before);

        TypeAndLeave(dialogs_, card->curMarze, {"0", "0", TNumberFault::None});
        card->chckPrepocitatCenu->click();
        EXPECT_EQ(card->curProdCena->Value(), 60000000000);

        // The margin typed.
        before = ShownValues(card);
        ASSERT_TRUE(FocusOn(card->curMarze));
        card->curMarze->selectAll();
        QTest::keyClicks(card->curMarze, "100");
        dialogs_.ExpectError(refusal);
        QTest::keyClick(card->curMarze, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_TRUE(card->curMarze->hasFocus());
        EXPECT_EQ(ShownValues(card), before);
        // "Znovu přepočítat" asks the margin typed first and refuses it there.
        card->curMarze->selectAll();
        QTest::keyClicks(card->curMarze, "100");
        dialogs_.ExpectError(refusal);
        card->btnPrepocitat->click();
        dialogs_.Verify();
        EXPECT_EQ(ShownValues(card), before);

        // The purchase price typed.
        TypeAndLeave(dialogs_, card->curMarze, {"20", "20", TNumberFault::None});
        before = ShownValues(card);
        ASSERT_TRUE(FocusOn(card->curNakCena));
        card->curNakCena->selectAll();
        QTest::keyClicks(card->curNakCena, "100000000000");
        dialogs_.ExpectError(
            NumberFaultText(TNumberFault::AboveMaximum, card->curNakCena->Rule(), QString()));
        QTest::keyClick(card->curNakCena, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_EQ(ShownValues(card), before);
        card->curNakCena->selectAll();
        QTest::keyClicks(card->curNakCena, "90000000000");
        dialogs_.ExpectError(
            QString::fromUtf8("pole \"Základní prodejní cena\" by pak mělo hodnotu 108 000 000 000,0000"));
        QTest::keyClick(card->curNakCena, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_EQ(ShownValues(card), before);

        TypeAndLeave(dialogs_, card->curNakCena, {"50000000000", "50000000000", TNumberFault::None});
        EXPECT_EQ(card->curProdCena->Value(), 60000000000);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceListItem(true, false, List(), false), 0);
    EXPECT_EQ(Row(Int("SELECT MAX(ID) FROM Zasoby"), "NakCena, Marze, Prepocitat, PrCenaBDPH"),
              "50000000000.0000|20.0000|1|60000000000.0000");
}

// Each number field of the card with its largest and smallest number, one past each and a wrong key,
// as the user types them.
TEST_F(KartaZasobyCardTest, TheLimitsOfEveryNumberField) {
    using F = TNumberFault;
    using Field = TCurrencyEdit* TfrmKartaZasoby::*;
    struct Case {
        Field field;
        TTypedNumber number;
    };
    const Case cases[] = {
        {&TfrmKartaZasoby::curNakCena, {"99999999999,9999", "99999999999,9999", F::None}},
        {&TfrmKartaZasoby::curNakCena, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmKartaZasoby::curNakCena, {"-99999999999,9999", "-99999999999,9999", F::None}},
        {&TfrmKartaZasoby::curNakCena, {"-100000000000", "-100000000000", F::BelowMinimum}},
        {&TfrmKartaZasoby::curNakCena, {"1,23456", "1,2345", F::None}},
        {&TfrmKartaZasoby::curProdCena, {"99999999999,9999", "99999999999,9999", F::None}},
        {&TfrmKartaZasoby::curProdCena, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmKartaZasoby::curProdCena, {"-99999999999,9999", "-99999999999,9999", F::None}},
        {&TfrmKartaZasoby::curProdCena, {"-100000000000", "-100000000000", F::BelowMinimum}},
        {&TfrmKartaZasoby::curProdCena, {"8a5", "85", F::None}},
        {&TfrmKartaZasoby::curMarze, {"99999999999,99", "99999999999,99", F::None}},
        {&TfrmKartaZasoby::curMarze, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmKartaZasoby::curMarze, {"-99999999999,99", "-99999999999,99", F::None}},
        {&TfrmKartaZasoby::curMarze, {"-100000000000", "-100000000000", F::BelowMinimum}},
        {&TfrmKartaZasoby::curMarze, {"12,345", "12,34", F::None}},
        {&TfrmKartaZasoby::curRabat, {"100", "100", F::None}},
        {&TfrmKartaZasoby::curRabat, {"100,01", "100,01", F::AboveMaximum}},
        {&TfrmKartaZasoby::curRabat, {"150", "150", F::AboveMaximum}},
        {&TfrmKartaZasoby::curRabat, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmKartaZasoby::curRabat, {"-99999999999,99", "-99999999999,99", F::None}},
        {&TfrmKartaZasoby::curRabat, {"-100000000000", "-100000000000", F::BelowMinimum}},
        {&TfrmKartaZasoby::curRabat, {"5%", "5", F::None}},
        {&TfrmKartaZasoby::curZiskPocetMj, {"99999999999,9999", "99999999999,9999", F::None}},
        {&TfrmKartaZasoby::curZiskPocetMj, {"100000000000", "100000000000", F::AboveMaximum}},
        {&TfrmKartaZasoby::curZiskPocetMj, {"-99999999999,9999", "-99999999999,9999", F::None}},
        {&TfrmKartaZasoby::curZiskPocetMj, {"-100000000000", "-100000000000", F::BelowMinimum}},
        {&TfrmKartaZasoby::curZiskPocetMj, {"2 5", "2 5", F::None}},
    };
    // Without the recalculation from the purchase price each field meets its own limits only.
    TModalDriver driver;
    driver.On("frmKartaZasoby", [&](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        ASSERT_FALSE(card->chckPrepocitatCenu->isChecked());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.number.typed);
            TypeAndLeave(dialogs_, card->*c.field, c.number);
        }
        TModalDriver::Click(w, "btnZavrit");
    });
    EXPECT_EQ(EditPriceListItem(true, false, List(), false), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby"), 0);
}

// A margin typed past what its field takes is refused where the card would price by it, not replaced
// by the margin the field held before and stored.
TEST_F(KartaZasobyCardTest, AMarginPastItsFieldIsRefusedWhenTheCardRecalculates) {
    TModalDriver driver;
    driver.On("frmKartaZasoby", [&](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        QTest::keyClicks(card->edtPopis, "Stroj");
        card->chckPrepocitatCenu->click();
        Type(card->curNakCena, "10");
        Type(card->curMarze, "99999999999999999999");
        dialogs_.ExpectError(QString::fromUtf8("Hodnota smí být nejvýše"));
        card->btnPrepocitat->click();
        dialogs_.Verify();
        EXPECT_TRUE(w->isVisible());
        TModalDriver::Click(w, "btnZavrit");
    });
    EditPriceListItem(true, false, List(), false);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby"), 0);
}

TEST_F(KartaZasobyCardTest, EditingKeepsTheRowsKeyAndAForeignRateAndRecalculatesAnErrorRow) {
    const int id = AddItem(
        "NakCena, Marze, Prepocitat, SDPH, SazbaDPH, PrCenaSDPH, PrCenaBDPH, RepID, Dostupnost, "
        "Poznamka",
        "100, 20, 1, 0, 10, 1, 1, '{00000000-0000-0000-0000-000000000001}', 'o', "
        "'a' || char(13) || char(10) || 'b'");
    dialogs_.ExpectWarning(QString::fromUtf8(kItemVatRateChanged));
    TModalDriver driver;
    driver.On("frmKartaZasoby", [](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        EXPECT_EQ(card->cbxSazbaDPH->count(), 4);
        EXPECT_EQ(card->cbxSazbaDPH->currentText(), "10");
        EXPECT_EQ(card->cbxDostupnost->currentIndex(), 2);
        EXPECT_EQ(card->memPoznamka->toPlainText(), "a\nb");
        // The row's error flag made the card recompute its prices on opening.
        EXPECT_EQ(card->curProdCena->Value(), 120);
        EXPECT_EQ(card->curPrCenaDruha->Value(), 132);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    EXPECT_EQ(Row(id, "SazbaDPH, PrCenaBDPH, PrCenaSDPH, Chyba, Dostupnost, RepID"),
              "10|120.0000|132.0000|0|O|{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(Value(QString("SELECT Poznamka FROM Zasoby WHERE ID = %1").arg(id)).toString(), "a\r\nb");
    EXPECT_FALSE(QFile::exists(RecordLockPath("Zasoby", id))) << "the lock goes with the card";
}

TEST_F(KartaZasobyCardTest, AnItemInUseElsewhereOpensReadOnly) {
    const int id = AddItem("NakCena", "1");
    LockHolder station(RecordLockPath("Zasoby", id), true);
    ASSERT_TRUE(station.Start());
    dialogs_.ExpectInformation(QString::fromUtf8(kRecordInUseText));
    TModalDriver driver;
    driver.On("frmKartaZasoby", [](QWidget* w) {
        EXPECT_FALSE(Card(w)->btnOK->isEnabled());
        TModalDriver::Click(w, "btnZavrit");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);

    // A user who may only read is told so and gets the same card; he may not add.
    station.Stop();
    Session().CurrentUser.Cenik_AR = TAccessLevel::ReadOnly;
    dialogs_.ExpectInformation(QString::fromUtf8(kReadOnlyText))
        .ExpectInformation(QString::fromUtf8(kNoRightsText));
    driver.On("frmKartaZasoby", [](QWidget* w) {
        EXPECT_FALSE(Card(w)->btnOK->isEnabled());
        TModalDriver::Click(w, "btnZavrit");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    EXPECT_EQ(EditPriceListItem(true, false, List(id), false), -1);
}

TEST_F(KartaZasobyCardTest, ADescriptionStoredLongerThanItsColumnIsShownAndStoredWhole) {
    // Written by an older import or another program: 60 characters in a 50-character column.
    const QString description = QString("Kabel ").append(QString(54, u'x'));
    const int id = AddItem("NakCena, SazbaDPH", "10, 21");
    Exec(QString("UPDATE Zasoby SET Popis = '%1' WHERE ID = %2").arg(description).arg(id));
    TModalDriver driver;
    driver.On("frmKartaZasoby", [&](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        EXPECT_EQ(card->edtPopis->text(), description);
        // A field whose text fits still takes no more than its column.
        card->edtKatalog->clear();
        QTest::keyClicks(card->edtKatalog, QString(25, u'k'));
        EXPECT_EQ(card->edtKatalog->text(), QString(20, u'k'));
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    EXPECT_EQ(Row(id, "Popis, Katalog"), (description + "|" + QString(20, u'k')).toStdString());
}

TEST_F(KartaZasobyCardTest, ATextStoredWithATabIsShownAndStoredAsItWasWhereTheUserDoesNotChangeIt) {
    // An older database's texts; the card is the one window of the program, shown once before
    // (its entries then keep the one-line rule) and again for this item.
    const int id = AddItem("NakCena, SazbaDPH", "10, 21");
    Exec(QString("UPDATE Zasoby SET Popis = 'Kabel' || char(9) || 'CYKY', Katalog = 'CY' || char(9) || 'KY' "
                 "WHERE ID = %1")
             .arg(id));
    for (const bool typed : {false, false, true}) {
        SCOPED_TRACE(typed);
        TModalDriver driver;
        driver.On("frmKartaZasoby", [&](QWidget* w) {
            TfrmKartaZasoby* card = Card(w);
            EXPECT_EQ(card->edtPopis->text().toStdString(), "Kabel\tCYKY");
            if (typed) {
                card->edtKatalog->end(false);
                QTest::keyClicks(card->edtKatalog, "1");
            }
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
        EXPECT_EQ(Row(id, "Popis, Katalog"), typed ? "Kabel\tCYKY|CY\tKY1" : "Kabel\tCYKY|CY\tKY");
    }
}

TEST_F(KartaZasobyCardTest, ACopyIsANewRowWithItsOwnKeyInTheShownSheet) {
    const int id = AddItem("NakCena, PrCenaBDPH, SazbaDPH, Katalog, RepID", "10, 20, 21, 'K', '{A}'");
    Exec("INSERT INTO Sklady (Nazev, Poradi) VALUES ('Druhý', 2)");
    const int second = LastId();
    Exec(QString("INSERT INTO Skupiny (Sklad, Nazev, Zakladni) VALUES (%1, 'Základní', 1)").arg(second));
    const int secondGroup = LastId();
    Session().CurrentSheetId = second;
    TModalDriver driver;
    driver.Press("frmKartaZasoby", "btnOK");
    EXPECT_EQ(EditPriceListItem(false, false, List(id), true), 0);
    const int copy = Int("SELECT MAX(ID) FROM Zasoby");
    ASSERT_NE(copy, id);
    EXPECT_EQ(Row(copy, "Sklad, Skupina, Katalog, PrCenaBDPH"),
              QString("%1|%2|K|20.0000").arg(second).arg(secondGroup).toStdString());
    const QString key = Value(QString("SELECT RepID FROM Zasoby WHERE ID = %1").arg(copy)).toString();
    EXPECT_NE(key, "{A}");
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(Row(id, "Sklad, RepID"), QString("%1|{A}").arg(sheet_).toStdString());
}

TEST_F(KartaZasobyCardTest, PickingAGroupOnTheCardImposesItsSettingsAndLevels) {
    const int group = AddGroup("KOR", false, true, false, 0, TZaok::None);
    AddRule(group, "VIP", true, 10, true);
    AddRule(group, "AKCE", false, 0, false);
    TfrmKartaZasoby* card = TfrmKartaZasoby::Instance();
    card->ResetCard();
    card->SelectVatRate(21);
    card->Calc.ProdCena = 100;
    card->Calc.SDPH = false;
    card->ShowPrices();
    card->LoadItemPriceGroup(group);
    // The number entered without VAT is now read as the price with VAT.
    EXPECT_EQ(card->edtCenSkup->text(), "KOR");
    EXPECT_EQ(card->cbxTypCeny->currentIndex(), 1);
    EXPECT_EQ(card->curProdCena->Value(), 100);
    EXPECT_EQ(card->curPrCenaDruha->Value(), FieldValue(82.64L, 4));
    EXPECT_EQ(card->Calc.mtSezCenHlad.RecordCount(), 2);
    EXPECT_TRUE(card->panHladiny->isVisibleTo(card));
    // The discount level follows the base price; the new fixed level starts at zero.
    ASSERT_TRUE(card->Calc.mtSezCenHlad.Locate("Zkratka", "VIP"));
    EXPECT_DOUBLE_EQ(card->Calc.mtSezCenHlad.FieldByName("PrCenaSDPH")->AsFloat(), 90);
    ASSERT_TRUE(card->Calc.mtSezCenHlad.Locate("Zkratka", "AKCE"));
    EXPECT_DOUBLE_EQ(card->Calc.mtSezCenHlad.FieldByName("PrCenaSDPH")->AsFloat(), 0);

    card->btnCenSkupZrus->click();
    EXPECT_EQ(card->edtCenSkup->text(), "");
    EXPECT_TRUE(card->Calc.mtSezCenHlad.IsEmpty());
    EXPECT_TRUE(card->lblBezHladin->isVisibleTo(card));
}

TEST_F(KartaZasobyCardTest, OpeningAnItemDoesNotImposeItsGroupsSettings) {
    AddGroup("STD", false, true, true, 30, TZaok::Crowns);
    const int id = AddItem("NakCena, Marze, SDPH, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                           "100, 5, 0, 21, 105, 127.05, 'STD'");
    Exec(QString("UPDATE Zasoby SET Chyba = 0 WHERE ID = %1").arg(id));
    TModalDriver driver;
    driver.On("frmKartaZasoby", [](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        EXPECT_EQ(card->edtCenSkup->text(), "STD");
        EXPECT_EQ(card->cbxTypCeny->currentIndex(), 0);
        EXPECT_EQ(card->curMarze->Value(), 5);
        EXPECT_EQ(card->cbxZaokrouhleni->currentIndex(), int(TZaok::None));
        EXPECT_FALSE(card->chckPrepocitatCenu->isChecked());
        EXPECT_EQ(card->curProdCena->Value(), 105);
        TModalDriver::Click(w, "btnZavrit");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
}

TEST_F(KartaZasobyCardTest, TheLevelPriceIsTypedOnlyForAFixedLevel) {
    TItemPriceCalc calc;
    const auto level = [&](const char* code, bool fixed) {
        calc.mtSezCenHlad.Append();
        calc.mtSezCenHlad.FieldByName("Zkratka")->SetAsString(code);
        calc.mtSezCenHlad.FieldByName("Prepocitat")->SetAsBoolean(!fixed);
        calc.mtSezCenHlad.FieldByName("SDPH")->SetAsBoolean(true);
        calc.mtSezCenHlad.FieldByName("Zaok")->SetAsInteger(int(TZaok::Tenths));
        calc.mtSezCenHlad.FieldByName("TypHodnoty")->SetAsInteger(int(TLevelValueKind::Discount));
        calc.mtSezCenHlad.FieldByName("Hodnota")->SetAsFloat(5);
        calc.mtSezCenHlad.FieldByName("PrCenaSDPH")->SetAsFloat(10);
        calc.mtSezCenHlad.FieldByName("PrCenaBDPH")->SetAsFloat(8);
        calc.mtSezCenHlad.Post();
    };
    level("VIP", false);
    level("AKCE", true);

    TfrmCenaCenHlad window;
    ASSERT_TRUE(calc.mtSezCenHlad.Locate("Zkratka", "VIP"));
    window.Fill(calc.mtSezCenHlad, 21);
    EXPECT_EQ(window.lblTypHodnoty->text(), "sleva");
    EXPECT_EQ(window.lblHodnota->text(), "5,00 %");
    EXPECT_EQ(window.lblCena1Typ->text(), QString::fromUtf8("s daní"));
    dialogs_.ExpectWarning(QString::fromUtf8(kLevelPriceFixedOnly));
    QTest::keyClicks(window.curCena1, "7");
    EXPECT_EQ(window.curCena1->Value(), 10);

    ASSERT_TRUE(calc.mtSezCenHlad.Locate("Zkratka", "AKCE"));
    TModalDriver driver;
    driver.On("frmCenaCenHlad", [this](QWidget* w) {
        auto* dialog = static_cast<TfrmCenaCenHlad*>(w);
        EXPECT_EQ(dialog->lblTypHodnoty->text(), QString::fromUtf8("fixní"));
        // A price past the field is refused when left, and the second price is back with the first.
        dialog->curCena1->clear();
        QTest::keyClicks(dialog->curCena1, "100000000000");
        dialogs_.ExpectError(
            NumberFaultText(TNumberFault::AboveMaximum, dialog->curCena1->Rule(), QString()));
        QTest::keyClick(dialog->curCena1, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_EQ(dialog->curCena1->Value(), 10);
        EXPECT_EQ(dialog->curCena2->Value(), 8);
        dialog->curCena1->clear();
        QTest::keyClicks(dialog->curCena1, "121");
        // 121 − 121 × 0.1736 rounded to tenths.
        EXPECT_EQ(dialog->curCena2->Value(), 100);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditLevelPrice(calc.mtSezCenHlad, 21, nullptr), TShowResult::Ok);
    EXPECT_DOUBLE_EQ(calc.mtSezCenHlad.FieldByName("PrCenaSDPH")->AsFloat(), 121);
    EXPECT_DOUBLE_EQ(calc.mtSezCenHlad.FieldByName("PrCenaBDPH")->AsFloat(), 100);
}

TEST_F(KartaZasobyCardTest, AFixedLevelPriceTypedFromTheCardIsSavedInItsSlot) {
    const int group = AddGroup("MAT", true, false, false, 0, TZaok::None);
    AddRule(group, "AKCE", false, 0, false);
    const int id = AddItem("PrCenaBDPH, SazbaDPH, CenSkupina, Popis", "100, 21, 'MAT', 'x'");
    Exec(QString("UPDATE Zasoby SET Chyba = 0 WHERE ID = %1").arg(id));
    TModalDriver driver;
    driver
        .On("frmKartaZasoby",
            [](QWidget* w) {
                TfrmKartaZasoby* card = Card(w);
                ASSERT_TRUE(card->Calc.mtSezCenHlad.Locate("Zkratka", "AKCE"));
                card->grSezCenHladDblClick();
                // Enter in the note breaks the line; anywhere else it confirms the card.
                QTest::keyClick(card->memPoznamka, Qt::Key_Return);
                EXPECT_TRUE(w->isVisible());
                QTest::keyClick(card->edtKatalog, Qt::Key_Return);
            })
        .On("frmCenaCenHlad", [](QWidget* w) {
            auto* dialog = static_cast<TfrmCenaCenHlad*>(w);
            dialog->curCena1->clear();
            QTest::keyClicks(dialog->curCena1, "80");
            TModalDriver::Click(w, "btnOK");
        });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    EXPECT_EQ(Row(id, "CenHlad1, PrCenaBDPH1, PrCenaSDPH1, SDPH1"), "AKCE|80.0000|96.8000|0");
}

// An earlier version could leave two price levels whose codes differ only in letter case, each with a
// rule in the item's group. The card and the recalculation price each level by the rule of exactly its
// code and take a fixed one's price from the slot of exactly its code, so the price typed for the
// fixed level stays through the card's OK and the next recalculation; a slot stored in another letter
// case than its only rule still prices the level.
TEST_F(KartaZasobyCardTest, TwinLevelCodesPriceEachLevelByItsOwnRuleAndSlot) {
    struct Rule {
        const char* code;
        bool recalculated;  // a discount of 10 % from the sale price, or a fixed level
    };
    struct Slot {
        const char* code;
        double net;
    };
    struct Case {
        const char* name;
        std::vector<Rule> rules;
        std::vector<Slot> itemSlots;
        const char* levels;  // the card's level rows: code=net price
        const char* stored;  // the two first slots after OK, and after a recalculation
    };
    const Case kCases[] = {
        {"a fixed level stored after its twin",
         {{"vip", true}, {"VIP", false}},
         {{"VIP", 50}},
         "vip=90 VIP=50",
         "VIP|50.0000||0.0000"},
        {"a fixed level stored before its twin",
         {{"VIP", false}, {"vip", true}},
         {{"VIP", 50}},
         "VIP=50 vip=90",
         "VIP|50.0000||0.0000"},
        {"two fixed twins in slots of the other order",
         {{"vip", false}, {"VIP", false}},
         {{"VIP", 50}, {"vip", 30}},
         "vip=30 VIP=50",
         "vip|30.0000|VIP|50.0000"},
        {"a slot stored in another letter case",
         {{"VIP", false}},
         {{"vip", 50}},
         "VIP=50",
         "VIP|50.0000||0.0000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"Zasoby", "CenSkupPol", "CenSkup"}) Exec(QString("DELETE FROM ") + table);
        const int group = AddGroup("MAT", true, false, false, 0, TZaok::None);
        for (const Rule& rule : c.rules)
            AddRule(group, rule.code, false, rule.recalculated ? 10 : 0, rule.recalculated);
        const int id = AddItem("PrCenaBDPH, SazbaDPH, CenSkupina", "100, 21, 'MAT'");
        Exec(QString("UPDATE Zasoby SET Chyba = 0 WHERE ID = %1").arg(id));
        for (size_t n = 0; n < c.itemSlots.size(); ++n)
            Exec(QString(
                     "UPDATE Zasoby SET CenHlad%1 = '%2', PrCenaBDPH%1 = %3, PrCenaSDPH%1 = %4 WHERE ID = %5")
                     .arg(n + 1)
                     .arg(c.itemSlots[n].code)
                     .arg(c.itemSlots[n].net)
                     .arg(c.itemSlots[n].net * 1.21)
                     .arg(id));

        TModalDriver driver;
        driver.On("frmKartaZasoby", [&c](QWidget* w) {
            QStringList levels;
            TMemTable& rows = Card(w)->Calc.mtSezCenHlad;
            for (rows.First(); !rows.Eof(); rows.Next())
                levels << rows.FieldByName("Zkratka")->AsString() + "=" +
                              QString::number(rows.FieldByName("PrCenaBDPH")->AsFloat());
            EXPECT_EQ(levels.join(' ').toStdString(), c.levels);
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
        driver.Verify();
        const QString slotColumns = "CenHlad1, PrCenaBDPH1, CenHlad2, PrCenaBDPH2";
        EXPECT_EQ(Row(id, slotColumns), c.stored) << "after OK";
        Exec(QString("UPDATE Zasoby SET Chyba = 1 WHERE ID = %1").arg(id));
        EXPECT_EQ(Recalculate(id), 0);
        EXPECT_EQ(Row(id, slotColumns), c.stored) << "after a recalculation";
    }
}

// A clerk who may not see purchase prices adds a level to the item's group from the item card, as he
// would to read them through it: "nákupní" is not on offer, so the level prices from the sale price.
TEST_F(KartaZasobyCardTest, AClerksOwnLevelNeverPricesFromThePurchasePrice) {
    Session().CurrentUser.NakupniCeny_AR = false;
    Session().CurrentUser.Administrator_AR = false;
    AddGroup("MAT", true, false, false, 0, TZaok::None);
    const int id =
        AddItem("NakCena, SDPH, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina", "78, 0, 21, 100, 121, 'MAT'");
    Exec(QString("UPDATE Zasoby SET Chyba = 0 WHERE ID = %1").arg(id));
    dialogs_.ExpectInformation(QString::fromUtf8("přepočtu cen"));
    TModalDriver driver;
    driver.Press("frmKartaZasoby", "btnCenSkupVyber")
        .Press("frmCenSkup", "btnOpravit")
        .Press("frmCenSkupDetail", "btnPridatHl")
        .Press("frmCenHlad", "btnPridat")
        .On("frmCenHladDetail",
            [](QWidget* w) {
                auto* card = static_cast<TfrmCenHladDetail*>(w);
                QTest::keyClicks(card->edtZkratka, "NC");
                EXPECT_EQ(card->cmbVychCena->findText(QString::fromUtf8("nákupní")), -1);
                ASSERT_TRUE(FocusOn(card->cmbVychCena));
                QTest::keyClick(card->cmbVychCena, Qt::Key_Down);
                QTest::keyClick(card->cmbVychCena, Qt::Key_N);
                EXPECT_EQ(card->cmbVychCena->currentText(), QString::fromUtf8("zákl. prodejní"));
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmCenHlad",
            [](QWidget* w) {
                ASSERT_TRUE(MainData().adqCenHlad.Locate("Zkratka", "NC"));
                TModalDriver::Click(w, "btnOK");
            })
        .Press("frmCenSkupDetail", "btnOK")
        .Press("frmCenSkup", "btnOK")
        .On("frmKartaZasoby", [](QWidget* w) {
            TMemTable& levels = Card(w)->Calc.mtSezCenHlad;
            ASSERT_TRUE(levels.Locate("Zkratka", "NC"));
            EXPECT_DOUBLE_EQ(levels.FieldByName("PrCenaBDPH")->AsFloat(), 100);
            EXPECT_DOUBLE_EQ(levels.FieldByName("PrCenaSDPH")->AsFloat(), 121);
            TModalDriver::Click(w, "btnZavrit");
        });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    driver.Verify();
    EXPECT_EQ(Int("SELECT VychCena FROM CenHlad WHERE Zkratka = 'NC'"), int(TLevelStartPrice::Sale));
    EXPECT_EQ(Int("SELECT VychCena FROM CenSkupPol WHERE Zkratka = 'NC'"), int(TLevelStartPrice::Sale));
}

// Bringing the item under a price group, or taking it from one with "x", is the clerk's only where
// it sets no sale price from the purchase price and overwrites no margin he cannot see: a group that
// imposes its recalculation, or its fixed margin on an item of another margin, is refused him on the
// card, which keeps its group and figures; one that keeps the item's own settings, or imposes the
// margin the item has, is his. The owner takes every one of them.
TEST_F(KartaZasobyCardTest, AClerkBringsTheItemUnderNoGroupThatPricesOrOverwritesThroughThePurchasePrice) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    AddGroup("NAKUP", false, false, true, 0, TZaok::None);
    AddGroup("PEV", false, false, false, 25, TZaok::None);
    AddGroup("VLASTNI", true, false, true, 10, TZaok::None);
    const struct Case {
        const char* name;
        const char* stored;  // the item's group as stored
        double marze;        // the item's own margin as stored
        bool recalculated;   // the item's own recalculation
        const char* picked;  // the group picked, or null for "x"
        QString refusal;     // what the clerk is told, empty where the move is his
    } kCases[] = {
        {"a group that imposes its recalculation", "", 0, false, "NAKUP",
         QString::fromUtf8(kMoveWouldPriceFromPurchase).arg("NAKUP")},
        {"a group that imposes another fixed margin", "", 54.23, false, "PEV",
         QString::fromUtf8(kMoveWouldOverwriteFigures).arg("PEV")},
        {"a group that imposes the margin the item has", "", 25, false, "PEV", QString()},
        {"a group that keeps the item's own settings", "PEV", 25, false, "VLASTNI", QString()},
        {"no group, where the item's own recalculation takes over", "PEV", 40, true, nullptr,
         QString::fromUtf8(kLeaveWouldPriceFromPurchase)},
        {"no group, where the item's own settings price nothing anew", "PEV", 40, false, nullptr, QString()},
    };
    for (const Case& c : kCases) {
        const int id =
            AddItem("NakCena, SDPH, SazbaDPH, PrCenaBDPH, PrCenaSDPH, Marze, Prepocitat, CenSkupina",
                    QString("78, 0, 21, 100, 121, %1, %2, '%3'")
                        .arg(c.marze)
                        .arg(c.recalculated ? 1 : 0)
                        .arg(c.stored));
        // Each item its own replication key, as every item the program stores has one.
        Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 'r%1' WHERE ID = %1").arg(id));
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            const bool refused = ActAs(right, c.refusal);
            QString group;
            long double marze = 0;
            TModalDriver driver;
            if (c.picked) {
                PickGroup(driver, c.picked);
            } else {
                driver.Press("frmKartaZasoby", "btnCenSkupZrus");
            }
            driver.On("frmKartaZasoby", [&](QWidget* w) {
                group = Card(w)->Calc.CenSkupina;
                marze = Card(w)->Calc.Marze;
                TModalDriver::Click(w, "btnOK");
            });
            EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
            driver.Verify();
            dialogs_.Verify();
            const QString moved = c.picked ? QString(c.picked) : QString();
            EXPECT_EQ(group, refused ? QString(c.stored) : moved);
            // Saved with OK, the refused card stores the group and the margin it had.
            const QString where = QString(" FROM Zasoby WHERE ID = %1").arg(id);
            EXPECT_EQ(Value("SELECT CenSkupina" + where).toString(), refused ? QString(c.stored) : moved);
            if (refused) {
                EXPECT_EQ(marze, FieldValue(c.marze, kCardPercentDecimals));
                EXPECT_EQ(Value("SELECT Marze" + where).toDouble(), c.marze);
            }
            // Back as it was for the next user.
            Exec(QString("UPDATE Zasoby SET CenSkupina = '%1', Marze = %2, Prepocitat = %3 WHERE ID = %4")
                     .arg(c.stored)
                     .arg(c.marze)
                     .arg(c.recalculated ? 1 : 0)
                     .arg(id));
        }
    }
}

// The card weighs the whole of what a group imposes against what the item stores, the kind of its
// recalculation as well as its figures, and the very group it applies: a firm may hold two groups
// whose codes differ only in letter case from an earlier version, and the card applies, as the item's
// later recalculations do, the one its code finds first, whichever row was picked.
TEST_F(KartaZasobyCardTest, TheCardWeighsTheKindItemsStoreAndTheVeryGroupItApplies) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    AddGroup("KIND", false, false, false, 25, TZaok::None);
    Exec("UPDATE CenSkup SET Rabat = 20 WHERE Zkratka = 'KIND'");
    const int own = AddGroup("dup", true, false, false, 0, TZaok::None);
    const int twin = AddGroup("DUP", false, false, true, 50, TZaok::None);
    // The same two the other way round: the one that recalculates is the first stored, which the
    // item's recalculations find for either code.
    AddGroup("TWIN", false, false, true, 50, TZaok::None);
    const int ownSecond = AddGroup("twin", true, false, false, 0, TZaok::None);
    const QString overwrites = QString::fromUtf8(kMoveWouldOverwriteFigures);
    const struct Case {
        const char* name;
        int typHodnoty;  // the item's own kind: 0 margin, 1 rabat
        bool recalculated;
        int picked;  // the group's key
        QString refusal;
    } kCases[] = {
        {"the margin kind over the rabat kind of the same figures", 1, false,
         Int("SELECT ID FROM CenSkup WHERE Zkratka = 'KIND'"), overwrites.arg("KIND")},
        {"the same kind and figures", 0, false, Int("SELECT ID FROM CenSkup WHERE Zkratka = 'KIND'"),
         QString()},
        {"the twin code that recalculates by 50 %, whose twin of own settings is stored first", 0, false,
         twin, QString()},
        {"the twin code of own settings", 0, false, own, QString()},
        {"the twin code of own settings whose recalculating twin is stored first", 0, false, ownSecond,
         QString::fromUtf8(kMoveWouldPriceFromPurchase).arg("twin")},
    };
    for (const Case& c : kCases) {
        const int id = AddItem(
            "NakCena, SDPH, SazbaDPH, PrCenaBDPH, PrCenaSDPH, TypHodnoty, Marze, Rabat, Prepocitat",
            QString("18.5, 0, 21, 29, 35.09, %1, 25, 20, %2").arg(c.typHodnoty).arg(c.recalculated ? 1 : 0));
        Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 'k%1' WHERE ID = %1").arg(id));
        const QString where = QString(" FROM Zasoby WHERE ID = %1").arg(id);
        const QString stored = "CenSkupina, TypHodnoty, Marze, Rabat, Prepocitat, PrCenaBDPH";
        const std::string before = Row(id, stored);
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            const bool refused = ActAs(right, c.refusal);
            TModalDriver driver;
            PickGroup(driver, c.picked).Press("frmKartaZasoby", "btnOK");
            EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
            driver.Verify();
            dialogs_.Verify();
            const QString code =
                Value("SELECT Zkratka FROM CenSkup WHERE ID = " + QString::number(c.picked)).toString();
            if (refused) {
                EXPECT_EQ(Row(id, stored), before);
            } else {
                EXPECT_EQ(Value("SELECT CenSkupina" + where).toString(), code);
            }
            // The pick of the twin that recalculates leaves the item to its own settings, as the first
            // stored of the code does at every recalculation.
            if (c.picked == twin) {
                EXPECT_EQ(Row(id, "Prepocitat, PrCenaBDPH"), "0|29.0000");
            }
            Exec(QString("UPDATE Zasoby SET CenSkupina = '', TypHodnoty = %1, Marze = 25, Rabat = 20, "
                         "Prepocitat = %2, PrCenaBDPH = 29, PrCenaSDPH = 35.09 WHERE ID = %3")
                     .arg(c.typHodnoty)
                     .arg(c.recalculated ? 1 : 0)
                     .arg(id));
        }
    }
}

// The card is one window for the whole program: what it knew of the last item does not follow into
// the next. A new item has nothing stored that a group could overwrite, after a stored item's card
// as well as on the first card opened.
TEST_F(KartaZasobyCardTest, ANewItemIsWeighedAsNewAfterAStoredItemsCard) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    Session().CurrentUser.NakupniCeny_AR = false;
    const int group = AddGroup("PEV", false, false, false, 25, TZaok::None);
    const int stored = AddItem("NakCena, SazbaDPH, PrCenaBDPH, PrCenaSDPH, Marze", "78, 21, 100, 121, 54");
    Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 's%1' WHERE ID = %1").arg(stored));
    {
        TModalDriver driver;
        driver.Press("frmKartaZasoby", "btnZavrit");
        EXPECT_EQ(EditPriceListItem(false, false, List(stored), false), 0);
        driver.Verify();
    }
    QString picked;
    TModalDriver driver;
    PickGroup(driver, group).On("frmKartaZasoby", [&picked](QWidget* w) {
        picked = Card(w)->edtCenSkup->text();
        TModalDriver::Click(w, "btnZavrit");
    });
    EXPECT_EQ(EditPriceListItem(true, false, List(stored), false), 0);
    driver.Verify();
    dialogs_.Verify();
    EXPECT_EQ(picked, "PEV");
}

// A sale price the recalculation sets, by the item's own switch or its group's, would be undone by
// the next recalculation: a user who cannot see that switch is shown the price read-only with the
// reason, and nothing he types into it is stored. Where nothing recalculates it, and for a user who
// sees the switch, the typed price is stored as ever.
TEST_F(KartaZasobyCardTest, ASalePriceTheRecalculationSetsIsReadOnlyForAUserWhoCannotSeeIt) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    AddGroup("NAKUP", false, false, true, 20, TZaok::None);
    AddGroup("VLASTNI", true, false, true, 20, TZaok::None);
    const struct Case {
        const char* name;
        bool recalculated;  // the item's own switch
        const char* group;
        bool locked;  // for the clerk
    } kCases[] = {
        {"its own recalculation", true, "", true},
        {"its group's recalculation", false, "NAKUP", true},
        {"its own recalculation under a group of own settings", true, "VLASTNI", true},
        {"no recalculation", false, "VLASTNI", false},
    };
    for (const Case& c : kCases) {
        const int id = AddItem(
            "NakCena, SazbaDPH, PrCenaBDPH, PrCenaSDPH, Marze, Prepocitat, CenSkupina",
            QString("18.25, 21, 21.9, 26.499, 20, %1, '%2'").arg(c.recalculated ? 1 : 0).arg(c.group));
        Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 'p%1' WHERE ID = %1").arg(id));
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            Session().CurrentUser.NakupniCeny_AR = right;
            const bool locked = c.locked && !right;
            TModalDriver driver;
            driver.On("frmKartaZasoby", [locked](QWidget* w) {
                TfrmKartaZasoby* card = Card(w);
                EXPECT_EQ(card->curProdCena->isReadOnly(), locked);
                EXPECT_EQ(card->lblProdCenaPrepocet->isVisibleTo(card), locked);
                EXPECT_EQ(card->lblProdCenaPrepocet->text(), QString::fromUtf8(kSalePriceRecalculated));
                ASSERT_TRUE(FocusOn(card->curProdCena));
                QTest::keyClick(card->curProdCena, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(card->curProdCena, "25");
                TModalDriver::Click(w, "btnOK");
            });
            EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
            driver.Verify();
            dialogs_.Verify();
            EXPECT_EQ(Value(QString("SELECT PrCenaBDPH FROM Zasoby WHERE ID = %1").arg(id)).toDouble(),
                      locked ? 21.9 : 25);
            Exec(QString("UPDATE Zasoby SET PrCenaBDPH = 21.9, PrCenaSDPH = 26.499 WHERE ID = %1").arg(id));
        }
    }
}

// Where the recalculation sets the sale price and the user cannot see by what, every choice that
// prices it and "Znovu přepočítat" price it as the next recalculation will, by the settings in effect
// (the group's where the group takes the item's own away): what OK stores, a plain recalculation then
// leaves as it is. A user who sees those settings keeps the card's own steps, but for a kind or rounding
// the group imposes, which goes back for him too, and under a group that recalculates the price, which
// the card prices as the recalculation for him too.
TEST_F(KartaZasobyCardTest, AClerksChoicesOnARecalculatedPriceStoreWhatTheRecalculationGives) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    // A group that recalculates nothing and one that recalculates by a margin of 20 %; neither leaves
    // its items their own settings.
    AddGroup("NIC", false, false, false, 0, TZaok::None);
    AddGroup("NAKUP", false, false, true, 20, TZaok::None);
    // One that recalculates by the same margin of 20 % as its item's own, with the price "s daní".
    AddGroup("SDANI", false, true, true, 20, TZaok::None);
    const char* const columns =
        "NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina";
    // Recalculated by its own margin of 40,37 %, "bez daně", "nezaokrouhlovat"; the same entered "s daní".
    const char* const ownNet = "18.5, 40.37, 1, 0, 0, 21, 25.9685, 31.4219, ''";
    const char* const ownGross = "18.5, 40.37, 1, 1, 0, 21, 25.9671, 31.4219, ''";
    // Its own settings recalculate by 10 % from 80, its group's nothing; and the other way round.
    const char* const underNic = "80, 10, 1, 0, 0, 21, 123, 148.83, 'NIC'";
    const char* const underNakup = "80, 10, 0, 0, 0, 21, 123, 148.83, 'NAKUP'";
    const char* const byMargin20 = "100, 20, 1, 0, 0, 21, 120, 145.2, ''";
    const struct Case {
        const char* name;
        const char* item;  // the values of the columns above
        const char* box;   // the choice changed by the arrow key; none: "Znovu přepočítat" or the pick
        Qt::Key key;
        const char* pick;   // the group picked with "..." instead
        const char* clerk;  // SDPH|Zaok|SazbaDPH|PrCenaBDPH|PrCenaSDPH stored by the clerk's OK
        const char* owner;  // the same stored by the owner's OK
    } kCases[] = {
        {"the kind to s daní", ownNet, "cbxTypCeny", Qt::Key_Down, nullptr, "1|0|21|25.9671|31.4219",
         "1|0|21|21.4604|25.9685"},
        {"the rounding to crowns", ownNet, "cbxZaokrouhleni", Qt::Key_Down, nullptr, "0|1|21|26.0000|32.0000",
         "0|1|21|25.9685|31.0000"},
        {"the VAT rate of a price entered s daní", ownGross, "cbxSazbaDPH", Qt::Key_Down, nullptr,
         "1|0|15|25.9696|29.8638", "1|0|15|27.3245|31.4219"},
        {"the button where the group recalculates nothing", underNic, nullptr, Qt::Key_unknown, nullptr,
         "0|0|21|123.0000|148.8300", "0|0|21|88.0000|106.4800"},
        {"the button where the group recalculates", underNakup, nullptr, Qt::Key_unknown, nullptr,
         "0|0|21|96.0000|116.1600", "0|0|21|96.0000|116.1600"},
        {"the kind where the group imposes its own", underNakup, "cbxTypCeny", Qt::Key_Down, nullptr,
         "0|0|21|96.0000|116.1600", "0|0|21|96.0000|116.1600"},
        {"a group of the same margin that imposes s daní", byMargin20, nullptr, Qt::Key_unknown, "SDANI",
         "1|0|21|119.9933|145.2000", "1|0|21|119.9933|145.2000"},
    };
    const QString stored = "SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH";
    const QString everything = stored + ", Prepocitat, TypHodnoty, Marze, Rabat, CenSkupina, CenHlad1";
    for (const Case& c : kCases) {
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            Session().CurrentUser.NakupniCeny_AR = right;
            const int id = AddItem(columns, c.item);
            Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 'v%1' WHERE ID = %1").arg(id));
            // Under a group that imposes its own kind, the group's comes back on either user's card, and he
            // is told why.
            if (c.box && c.item == underNakup)
                dialogs_.ExpectInformation(QString::fromUtf8(kKindAndRoundingImposed).arg("NAKUP"));
            TModalDriver driver;
            if (c.pick) {
                PickGroup(driver, c.pick).Press("frmKartaZasoby", "btnOK");
            } else {
                driver.On("frmKartaZasoby", [&c](QWidget* w) {
                    TfrmKartaZasoby* card = Card(w);
                    if (c.box) {
                        auto* box = card->findChild<QComboBox*>(c.box);
                        ASSERT_TRUE(FocusOn(box));
                        QTest::keyClick(box, c.key);
                    } else {
                        card->btnPrepocitat->click();
                    }
                    TModalDriver::Click(w, "btnOK");
                });
            }
            EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
            driver.Verify();
            dialogs_.Verify();
            EXPECT_EQ(Row(id, stored), right ? c.owner : c.clerk);
            if (right) continue;
            const std::string saved = Row(id, everything);
            EXPECT_EQ(Recalculate(id), 0);
            EXPECT_EQ(Row(id, everything), saved) << "the next recalculation";
        }
    }
}

// Under a group that takes the item's own settings away and recalculates the sale price from the purchase
// price, the card prices the item by the recalculation's own step, for the owner as for the clerk: what
// it shows and OK stores is what the next recalculation keeps, for either kind of price, every rounding
// and rate. A margin of 25 % on 10 "s daní" at 21 % is 15,1250 with VAT and 12,4993 without it, derived
// from the price with VAT, not the 12,5000 the margin gave. The item's own settings recalculate by the
// same margin, so that the clerk may bring it under the group.
TEST_F(KartaZasobyCardTest, AGroupPickedOnTheCardPricesTheItemAsTheRecalculationKeepsIt) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    FirmSettings().VatReducedRate = 12;
    const QString everything =
        "SDPH, Zaok, SazbaDPH, NakCena, PrCenaBDPH, PrCenaSDPH, Prepocitat, TypHodnoty, Marze, Rabat, "
        "CenSkupina";
    int groups = 0;
    for (const bool withVat : {false, true}) {
        for (const TZaok zaok : {TZaok::None, TZaok::Crowns, TZaok::Tenths}) {
            for (const double rate : {21.0, 12.0, 0.0}) {
                for (const double purchase : {10.0, 18.37}) {
                    for (const bool right : {true, false}) {
                        SCOPED_TRACE(QString("%1, rounding %2, %3 %, bought at %4, %5")
                                         .arg(withVat ? "s daní" : "bez daně")
                                         .arg(int(zaok))
                                         .arg(rate)
                                         .arg(purchase)
                                         .arg(right ? "with the right" : "a clerk")
                                         .toStdString());
                        Session().CurrentUser.NakupniCeny_AR = right;
                        const QString code = QString("M%1").arg(++groups);
                        AddRule(AddGroup(code, false, withVat, true, 25, zaok), "VIP", false, 10, true);
                        const int id = AddItem(
                            "NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH",
                            QString("%1, 25, 1, 0, 0, %2, %3, %4")
                                .arg(purchase)
                                .arg(rate)
                                .arg(purchase * 1.25)
                                .arg(purchase * 1.25 * (1 + rate / 100)));
                        Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 'm%1' WHERE ID = %1").arg(id));
                        long double shownNet = 0;
                        long double shownGross = 0;
                        TModalDriver driver;
                        PickGroup(driver, code.toUtf8().constData())
                            .On("frmKartaZasoby", [&shownNet, &shownGross](QWidget* w) {
                                TfrmKartaZasoby* card = Card(w);
                                shownNet = card->curProdCena->Value();
                                shownGross = card->curPrCenaDruha->Value();
                                if (card->cbxTypCeny->currentIndex() == 1) std::swap(shownNet, shownGross);
                                TModalDriver::Click(w, "btnOK");
                            });
                        EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
                        driver.Verify();
                        dialogs_.Verify();
                        const std::string saved = Row(id, everything);
                        EXPECT_EQ(Row(id, "PrCenaBDPH, PrCenaSDPH"), QString("%1|%2")
                                                                         .arg(double(shownNet), 0, 'f', 4)
                                                                         .arg(double(shownGross), 0, 'f', 4)
                                                                         .toStdString())
                            << "what the card showed";
                        EXPECT_EQ(Recalculate(id), 0);
                        EXPECT_EQ(Row(id, everything), saved) << "the next recalculation";
                    }
                }
            }
        }
    }
}

// The owner's changes on the card of an item under such a group price it as the recalculation does too:
// a purchase price typed, a VAT rate chosen. The item is stored as the recalculation priced it.
TEST_F(KartaZasobyCardTest, TheOwnersChangesUnderARecalculatingGroupStoreWhatTheRecalculationKeeps) {
    FirmSettings().VatReducedRate = 12;
    AddGroup("SDANI", false, true, true, 25, TZaok::None);
    const QString everything =
        "SDPH, Zaok, SazbaDPH, NakCena, PrCenaBDPH, PrCenaSDPH, Prepocitat, TypHodnoty, Marze, Rabat, "
        "CenSkupina";
    const struct Case {
        const char* name;
        std::function<void(TfrmKartaZasoby*)> change;
    } kCases[] = {
        {"the purchase price typed", [](TfrmKartaZasoby* card) { Type(card->curNakCena, "18,37"); }},
        {"the VAT rate chosen",
         [](TfrmKartaZasoby* card) {
             ASSERT_TRUE(FocusOn(card->cbxSazbaDPH));
             QTest::keyClick(card->cbxSazbaDPH, Qt::Key_Down);
             ASSERT_EQ(card->cbxSazbaDPH->currentText(), "12");
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int id =
            AddItem("NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                    "10, 25, 1, 1, 0, 21, 12.4993, 15.125, 'SDANI'");
        Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 'o%1' WHERE ID = %1").arg(id));
        long double shownNet = 0;
        TModalDriver driver;
        driver.On("frmKartaZasoby", [&c, &shownNet](QWidget* w) {
            TfrmKartaZasoby* card = Card(w);
            c.change(card);
            shownNet = card->curPrCenaDruha->Value();
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
        driver.Verify();
        dialogs_.Verify();
        const std::string saved = Row(id, everything);
        EXPECT_EQ(Row(id, "PrCenaBDPH"), QString::number(double(shownNet), 'f', 4).toStdString());
        EXPECT_EQ(Recalculate(id), 0);
        EXPECT_EQ(Row(id, everything), saved) << "the next recalculation";
    }
}

// An item a run left flagged (a repricing stopped with "Přerušit", an import) is shown on its card as the
// next run would store it: by its group's settings where the group takes the item's own away, with the
// group's level rows priced from that price, for the clerk as for the owner. OK stores that, and a plain
// recalculation keeps it. The item's own settings say "recalculate by 30 %" from 80.
TEST_F(KartaZasobyCardTest, AFlaggedItemsCardPricesItAsTheNextRecalculationForEveryUser) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    AddGroup("NIC30", false, false, false, 30, TZaok::None);
    const int nakup = AddGroup("NAK50", false, false, true, 50, TZaok::None);
    AddRule(nakup, "VIP", false, 10, true);
    const struct Case {
        const char* group;
        bool recalculated;  // the group's switch, shown on the card
        double net, gross;  // the base sale price shown and stored
        int levels;
        double levelNet;  // the discount level's price, where the group has one
    } kCases[] = {
        {"NIC30", false, 500, 605, 0, 0},
        {"NAK50", true, 120, 145.2, 1, 108},
    };
    const QString everything =
        "SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, Prepocitat, TypHodnoty, Marze, Rabat, CenSkupina, "
        "Chyba";
    for (const Case& c : kCases) {
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(c.group) + (right ? ", with the right" : ", a clerk"));
            Session().CurrentUser.NakupniCeny_AR = right;
            const int id = AddItem(
                "NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                QString("80, 30, 1, 0, 0, 21, 500, 500, '%1'").arg(c.group));
            Exec(QString("UPDATE Zasoby SET RepID = 'f%1' WHERE ID = %1").arg(id));
            TModalDriver driver;
            driver.On("frmKartaZasoby", [&c](QWidget* w) {
                TfrmKartaZasoby* card = Card(w);
                EXPECT_EQ(card->curProdCena->Value(), FieldValue(c.net, 4));
                EXPECT_EQ(card->curPrCenaDruha->Value(), FieldValue(c.gross, 4));
                EXPECT_EQ(card->chckPrepocitatCenu->isChecked(), c.recalculated);
                EXPECT_EQ(card->curMarze->Value(), c.recalculated ? 50 : 30);
                ASSERT_EQ(card->Calc.mtSezCenHlad.RecordCount(), c.levels);
                if (c.levels > 0) {
                    EXPECT_DOUBLE_EQ(card->Calc.mtSezCenHlad.FieldByName("PrCenaBDPH")->AsFloat(),
                                     c.levelNet);
                }
                TModalDriver::Click(w, "btnOK");
            });
            EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
            driver.Verify();
            dialogs_.Verify();
            EXPECT_EQ(Row(id, "PrCenaBDPH, PrCenaSDPH, Chyba"),
                      QString("%1|%2|0").arg(c.net, 0, 'f', 4).arg(c.gross, 0, 'f', 4).toStdString());
            const std::string saved = Row(id, everything);
            EXPECT_EQ(Recalculate(id), 0);
            EXPECT_EQ(Row(id, everything), saved) << "the next recalculation";
        }
    }
}

// Under a group that takes the item's own settings away, a kind, a rounding, a recalculation switch, its
// kind or a figure other than the group's would be written over by the next recalculation, with a price
// typed under it read otherwise: the card keeps the group's and says so. The clerk meets only the kind and
// the rounding; the rest are hidden from him. The price typed afterwards is stored as the group prices it,
// and a plain recalculation keeps it.
TEST_F(KartaZasobyCardTest, ASettingTheGroupImposesGoesBackOnTheCardWithItsReason) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    // "s daní", "na koruny", no recalculation, margin 30.
    AddGroup("IMP", false, true, false, 30, TZaok::Crowns);
    const QString kindAndRounding = QString::fromUtf8(kKindAndRoundingImposed).arg("IMP");
    const QString recalculation = QString::fromUtf8(kRecalculationImposed).arg("IMP");
    const struct Case {
        const char* name;
        std::function<void(TfrmKartaZasoby*)> change;
        QString told;
        bool clerk;  // the clerk sees the control
    } kCases[] = {
        {"the kind bez daně",
         [](TfrmKartaZasoby* card) {
             ASSERT_TRUE(FocusOn(card->cbxTypCeny));
             QTest::keyClick(card->cbxTypCeny, Qt::Key_Up);
         },
         kindAndRounding, true},
        {"no rounding",
         [](TfrmKartaZasoby* card) {
             ASSERT_TRUE(FocusOn(card->cbxZaokrouhleni));
             QTest::keyClick(card->cbxZaokrouhleni, Qt::Key_Up);
         },
         kindAndRounding, true},
        {"the recalculation switched on", [](TfrmKartaZasoby* card) { card->chckPrepocitatCenu->click(); },
         recalculation, false},
        {"the rabat kind",
         [](TfrmKartaZasoby* card) {
             ASSERT_TRUE(FocusOn(card->cbxTypHodnoty));
             QTest::keyClick(card->cbxTypHodnoty, Qt::Key_Down);
         },
         recalculation, false},
        {"a margin typed",
         [](TfrmKartaZasoby* card) {
             ASSERT_TRUE(FocusOn(card->curMarze));
             QTest::keyClick(card->curMarze, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(card->curMarze, "4");
         },
         recalculation, false},
    };
    const QString everything =
        "SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, Prepocitat, TypHodnoty, Marze, Rabat";
    for (const Case& c : kCases) {
        for (const bool right : {false, true}) {
            if (!right && !c.clerk) continue;
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            Session().CurrentUser.NakupniCeny_AR = right;
            // Stored as the group prices it: 121 with VAT, 100 without.
            const int id = AddItem(
                "NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                "80, 30, 0, 1, 1, 21, 100, 121, 'IMP'");
            Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 'i%1' WHERE ID = %1").arg(id));
            dialogs_.ExpectInformation(c.told);
            TModalDriver driver;
            driver.On("frmKartaZasoby", [&c](QWidget* w) {
                TfrmKartaZasoby* card = Card(w);
                c.change(card);
                EXPECT_EQ(card->cbxTypCeny->currentIndex(), 1);
                EXPECT_EQ(card->cbxZaokrouhleni->currentIndex(), int(TZaok::Crowns));
                EXPECT_FALSE(card->chckPrepocitatCenu->isChecked());
                EXPECT_EQ(card->cbxTypHodnoty->currentIndex(), 0);
                EXPECT_EQ(card->curMarze->Value(), 30);
                EXPECT_EQ(card->curProdCena->Value(), 121);
                ASSERT_TRUE(FocusOn(card->curProdCena));
                QTest::keyClick(card->curProdCena, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(card->curProdCena, "122");
                TModalDriver::Click(w, "btnOK");
            });
            EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
            driver.Verify();
            dialogs_.Verify();
            EXPECT_EQ(Row(id, everything), "1|1|21|101.0000|122.0000|0|0|30.0000|0");
            EXPECT_EQ(Recalculate(id), 0);
            EXPECT_EQ(Row(id, everything), "1|1|21|101.0000|122.0000|0|0|30.0000|0")
                << "the next recalculation";
        }
    }
}

// Of two groups whose codes differ only in letter case the first stored prices every item of either
// code. Picked on the card by the row of the other, the group is applied as that first one: its settings
// and its recalculation, which locks the sale price of a user who cannot see it; the item keeps the code
// as picked. Here the first recalculates by 30 % and the second keeps its items' own settings.
TEST_F(KartaZasobyCardTest, ATwinCodePickedOnTheCardIsAppliedAsTheGroupItsCodeFinds) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    AddGroup("NAK30", false, false, true, 30, TZaok::None);
    AddGroup("dup", false, false, true, 30, TZaok::None);
    const int twin = AddGroup("DUP", true, false, false, 0, TZaok::None);
    const QString everything =
        "CenSkupina, SDPH, Zaok, PrCenaBDPH, PrCenaSDPH, Prepocitat, TypHodnoty, Marze, Rabat";
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "with the right" : "a clerk");
        Session().CurrentUser.NakupniCeny_AR = right;
        // Priced by the 30 % of the group it is under, its own switch off.
        const int id =
            AddItem("NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                    "80, 30, 0, 0, 0, 21, 104, 125.84, 'NAK30'");
        Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 't%1' WHERE ID = %1").arg(id));
        TModalDriver driver;
        PickGroup(driver, twin).On("frmKartaZasoby", [right](QWidget* w) {
            TfrmKartaZasoby* card = Card(w);
            EXPECT_EQ(card->edtCenSkup->text(), "DUP");
            EXPECT_TRUE(card->chckPrepocitatCenu->isChecked());
            EXPECT_EQ(card->curProdCena->isReadOnly(), !right);
            EXPECT_EQ(card->curProdCena->Value(), 104);
            // The clerk's 999 goes nowhere: the recalculation sets the price.
            if (!right) {
                ASSERT_TRUE(FocusOn(card->curProdCena));
                QTest::keyClick(card->curProdCena, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(card->curProdCena, "999");
            }
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
        driver.Verify();
        dialogs_.Verify();
        EXPECT_EQ(Row(id, everything), "DUP|0|0|104.0000|125.8400|1|0|30.0000|0");
        EXPECT_EQ(Recalculate(id), 0);
        EXPECT_EQ(Row(id, everything), "DUP|0|0|104.0000|125.8400|1|0|30.0000|0") << "the next recalculation";
    }
}

// A figure the group imposes, typed key by key, is one change: its first key is refused with the reason,
// the keys after it find the group's figure put back without another message, and the field shows the
// group's figure. Typed again after the user left the field, it is another change, told again.
TEST_F(KartaZasobyCardTest, AFigureTheGroupImposesTypedKeyByKeyIsRefusedOncePerTyping) {
    AddGroup("IMP", false, false, true, 30, TZaok::None);
    const int id =
        AddItem("NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                "80, 30, 1, 0, 0, 21, 104, 125.84, 'IMP'");
    Exec(QString("UPDATE Zasoby SET Chyba = 0 WHERE ID = %1").arg(id));
    const QString told = ImposedBy("IMP");
    TModalDriver driver;
    driver.On("frmKartaZasoby", [this, &told](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        const struct {
            TCurrencyEdit* field;
            long double imposed;
        } kFields[] = {{card->curMarze, 30}, {card->curRabat, 0}};
        for (const auto& f : kFields) {
            SCOPED_TRACE(f.field->objectName().toStdString());
            for (const char* typed : {"10", "5"}) {
                SCOPED_TRACE(typed);
                dialogs_.ExpectInformation(told);
                ASSERT_TRUE(FocusOn(f.field));
                QTest::keyClick(f.field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(f.field, typed);
                dialogs_.Verify();
                EXPECT_EQ(f.field->Value(), f.imposed);
                EXPECT_EQ(card->curProdCena->Value(), 104);
                ASSERT_TRUE(FocusOn(card->curProdCena));
            }
        }
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    driver.Verify();
    EXPECT_EQ(Row(id, "Prepocitat, TypHodnoty, Marze, Rabat, PrCenaBDPH"), "1|0|30.0000|0|104.0000");
}

// The group picker edits groups too. The owner makes the item's group, which left its items their own
// settings, recalculate by a margin of 50, and closes the picker picking it again or with Storno: either
// way the card shows the group as it is now, its figures, the sale price and the level rows priced from
// it, and keeps what it imposes, an unticked recalculation and a margin typed alike, so that what OK
// stores is what the next recalculation keeps.
TEST_F(KartaZasobyCardTest, AGroupEditedInTheCardsPickerImposesWhatItHoldsNow) {
    // The level of the groups' discount rule, which their card keeps only while the level stands.
    Exec(
        "INSERT INTO CenHlad (Zkratka, Popis, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, VychCena) "
        "VALUES ('VIP', 'x', 10, 0, 1, 0, 0, 0)");
    for (const char* closing : {"btnOK", "btnStorno"}) {
        SCOPED_TRACE(closing);
        const char* const code = closing == std::string("btnOK") ? "G" : "H";
        const int group = AddGroup(code, true, false, false, 0, TZaok::None);
        AddRule(group, "VIP", false, 10, true);
        // Its own settings: no recalculation, 100 entered "bez daně".
        const int id =
            AddItem("NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                    QString("80, 30, 0, 0, 0, 21, 100, 121, '%1'").arg(code));
        Exec(QString("UPDATE Zasoby SET Chyba = 0, RepID = 'e%1' WHERE ID = %1").arg(id));
        const QString told = ImposedBy(code);
        dialogs_.ExpectInformation(QString::fromUtf8("přepočtu cen"));
        TModalDriver driver;
        driver
            .On("frmKartaZasoby",
                [](QWidget* w) {
                    // A margin of his own first, which the group as it stands leaves him: the card has
                    // weighed the group before the picker opens.
                    TfrmKartaZasoby* card = Card(w);
                    EXPECT_FALSE(card->chckPrepocitatCenu->isChecked());
                    ASSERT_TRUE(card->Calc.mtSezCenHlad.Locate("Zkratka", "VIP"));
                    EXPECT_DOUBLE_EQ(card->Calc.mtSezCenHlad.FieldByName("PrCenaBDPH")->AsFloat(), 90);
                    ASSERT_TRUE(FocusOn(card->curMarze));
                    QTest::keyClick(card->curMarze, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(card->curMarze, "40");
                    EXPECT_EQ(card->curMarze->Value(), 40);
                    TModalDriver::Click(w, "btnCenSkupVyber");
                })
            .On("frmCenSkup",
                [group](QWidget* w) {
                    ASSERT_TRUE(MainData().adqCenSkup.Locate("ID", group));
                    TModalDriver::Click(w, "btnOpravit");
                })
            .On("frmCenSkupDetail",
                [](QWidget* w) {
                    auto* detail = static_cast<TfrmCenSkupDetail*>(w);
                    ASSERT_TRUE(detail->chckVlastni->isChecked());
                    detail->chckVlastni->click();
                    detail->chckPrepocitat->click();
                    ASSERT_TRUE(FocusOn(detail->edtMarze));
                    QTest::keyClick(detail->edtMarze, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(detail->edtMarze, "50");
                    TModalDriver::Click(w, "btnOK");
                })
            .On("frmCenSkup",
                [group, closing](QWidget* w) {
                    ASSERT_TRUE(MainData().adqCenSkup.Locate("ID", group));
                    TModalDriver::Click(w, closing);
                })
            .On("frmKartaZasoby", [this, &told](QWidget* w) {
                TfrmKartaZasoby* card = Card(w);
                dialogs_.Verify();
                EXPECT_TRUE(card->chckPrepocitatCenu->isChecked());
                EXPECT_EQ(card->curMarze->Value(), 50);
                EXPECT_EQ(card->curProdCena->Value(), 120);
                ASSERT_TRUE(card->Calc.mtSezCenHlad.Locate("Zkratka", "VIP"));
                EXPECT_DOUBLE_EQ(card->Calc.mtSezCenHlad.FieldByName("PrCenaBDPH")->AsFloat(), 108);

                dialogs_.ExpectInformation(told);
                card->chckPrepocitatCenu->click();
                dialogs_.Verify();
                EXPECT_TRUE(card->chckPrepocitatCenu->isChecked());

                dialogs_.ExpectInformation(told);
                ASSERT_TRUE(FocusOn(card->curMarze));
                QTest::keyClick(card->curMarze, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(card->curMarze, "999");
                dialogs_.Verify();
                EXPECT_EQ(card->curMarze->Value(), 50);
                EXPECT_EQ(card->curProdCena->Value(), 120);
                TModalDriver::Click(w, "btnOK");
            });
        EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
        driver.Verify();
        dialogs_.Verify();
        const QString everything =
            "Prepocitat, TypHodnoty, Marze, SDPH, Zaok, PrCenaBDPH, PrCenaSDPH, CenSkupina";
        const std::string stored = QString("1|0|50.0000|0|0|120.0000|145.2000|%1").arg(code).toStdString();
        EXPECT_EQ(Row(id, everything), stored);
        EXPECT_EQ(Recalculate(id), 0);
        EXPECT_EQ(Row(id, everything), stored) << "the next recalculation";
    }
}

// The picker closed with Storno after nothing was edited in it leaves the card as it was: an item merely
// opened keeps its own settings under a group that would impose others.
TEST_F(KartaZasobyCardTest, TheGroupPickerClosedUneditedLeavesTheCardAsItWas) {
    AddGroup("IMP", false, true, true, 50, TZaok::Crowns);
    const int id =
        AddItem("NakCena, Marze, Prepocitat, SDPH, Zaok, SazbaDPH, PrCenaBDPH, PrCenaSDPH, CenSkupina",
                "80, 30, 0, 0, 0, 21, 100, 121, 'IMP'");
    Exec(QString("UPDATE Zasoby SET Chyba = 0 WHERE ID = %1").arg(id));
    TModalDriver driver;
    driver.Press("frmKartaZasoby", "btnCenSkupVyber")
        .Press("frmCenSkup", "btnStorno")
        .On("frmKartaZasoby", [](QWidget* w) {
            TfrmKartaZasoby* card = Card(w);
            EXPECT_EQ(card->edtCenSkup->text(), "IMP");
            EXPECT_FALSE(card->chckPrepocitatCenu->isChecked());
            EXPECT_EQ(card->curMarze->Value(), 30);
            EXPECT_EQ(card->cbxTypCeny->currentIndex(), 0);
            EXPECT_EQ(card->cbxZaokrouhleni->currentIndex(), int(TZaok::None));
            EXPECT_EQ(card->curProdCena->Value(), 100);
            TModalDriver::Click(w, "btnZavrit");
        });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    driver.Verify();
}

TEST_F(KartaZasobyCardTest, TheProfitCalculatorColoursItsResults) {
    TfrmKartaZasoby* card = TfrmKartaZasoby::Instance();
    card->ResetCard();
    card->Calc.NakCena = 100;
    card->Calc.ProdCena = 80;
    card->curZiskPocetMj->SetValue(2);
    card->ShowPrices();
    EXPECT_EQ(card->curZiskProdCena->Value(), -40);
    EXPECT_EQ(card->curZiskProdCena->palette().color(QPalette::Base), QColor(128, 0, 0));
    EXPECT_FALSE(card->curZiskHladina->isVisibleTo(card)) << "no levels, no level result";

    card->Calc.ProdCena = 100;
    card->ShowPrices();
    EXPECT_EQ(card->curZiskProdCena->palette().color(QPalette::Text), QColor(0, 0, 128));
    card->Calc.ProdCena = 130;
    Type(card->curZiskPocetMj, "3");
    EXPECT_EQ(card->curZiskProdCena->Value(), 90);
    EXPECT_EQ(card->curZiskProdCena->palette().color(QPalette::Base), QColor(0, 128, 0));
}

TEST_F(KartaZasobyCardTest, ADemonstrationItemWithItsLevelsOnTheCard) {
    AddDemoPriceList(Con());
    const int id = Int("SELECT ID FROM Zasoby WHERE Katalog = 'CYKY325'");
    TModalDriver driver;
    driver.On("frmKartaZasoby", [](QWidget* w) {
        TfrmKartaZasoby* card = Card(w);
        w->resize(760, 760);
        QApplication::processEvents();
        const QImage picture = w->grab().toImage();
        EXPECT_TRUE(picture.save(ArtifactPath("item-card-demo.png")));
        EXPECT_EQ(card->edtCenSkup->text(), "MAT");
        EXPECT_EQ(card->Calc.mtSezCenHlad.RecordCount(), 3);
        // Shown at once, not only after a change: 34.5 / 22.8 × 100 − 100.
        EXPECT_EQ(card->curMarzeSkut->Value(), FieldValue(51.32L, 2));
        // The fixed level's row is drawn in blue: its text has blue pixels, the others have none.
        const QImage grid = card->grSezCenHlad->grab().toImage();
        const auto blueIn = [&grid](const TRect& cell) {
            for (int y = cell.Top; y < cell.Bottom; ++y)
                for (int x = cell.Left; x < cell.Right; ++x) {
                    const QColor c = grid.pixelColor(x, y);
                    if (c.blue() > 180 && c.red() < 90 && c.green() < 90) return true;
                }
            return false;
        };
        // Below the title row: VIP (current), VO and AKCE, in the order of the group's rules.
        EXPECT_FALSE(blueIn(card->grSezCenHlad->CellRect(1, 2)));
        EXPECT_TRUE(blueIn(card->grSezCenHlad->CellRect(1, 3)));
        TModalDriver::Click(w, "btnZavrit");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
}

// Another station imports items in one long transaction while this one saves an item: the save
// waits, says so in the working window, and goes through once the import has committed.
TEST_F(KartaZasobyCardTest, ASaveWaitsForAnotherStationsImportAndThenGoesThrough) {
    const int id = AddItem("NakCena", "1");
    StationWriting importing(
        Folder() + "FIRMA.MDB",
        QString("INSERT INTO Zasoby (Sklad, Skupina, Popis) VALUES (%1, %2, 'z importu')")
            .arg(sheet_)
            .arg(basicGroup_));
    ASSERT_TRUE(importing.Start());
    bool imported = false;
    TStationWait wait([&] { imported = importing.Finish(); });
    TModalDriver driver;
    driver.On("frmKartaZasoby", [](QWidget* w) {
        Type(Card(w)->edtPopis, "Kabel CYKY 3x2,5");
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceListItem(false, false, List(id), false), 0);
    EXPECT_TRUE(wait.shownAsWaiting);
    EXPECT_TRUE(imported);
    EXPECT_EQ(Column("SELECT Popis FROM Zasoby ORDER BY ID"),
              QString::fromUtf8("Kabel CYKY 3x2,5|z importu"));
    EXPECT_FALSE(TfrmWorking::Instance()->isVisible());
}

// A save that cannot go through keeps the card open with what the user typed and leaves the
// database as it was; once the cause is gone, OK saves what stands on the card.
TEST_F(KartaZasobyCardTest, AFailedSaveKeepsTheCardOpenWithWhatWasTyped) {
    const int id = AddItem("NakCena", "1");
    std::unique_ptr<TImportNotWaitedFor> importing;
    struct Case {
        const char* name;
        bool newItem;
        // Makes the save fail; answers the error the user is told of.
        std::function<EDatabaseError()> fail;
        std::function<void()> mend;
        // The stored items once the cause is gone, before the second OK.
        const char* stored;
    };
    const Case kCases[] = {
        {"the user stops waiting for another station's import", false,
         [&] {
             importing = std::make_unique<TImportNotWaitedFor>(
                 Folder() + "FIRMA.MDB", QString("UPDATE Zasoby SET NakCena = 2 WHERE ID = %1").arg(id));
             return TImportNotWaitedFor::Error();
         },
         [&] { importing->Finish(); }, "Položka/2"},
        {"the database refuses the new row", true,
         [&] {
             Exec(
                 "CREATE TRIGGER Odmitnout BEFORE INSERT ON Zasoby BEGIN SELECT RAISE(ABORT, 'zapis "
                 "odmitnut'); "
                 "END");
             return EDatabaseError("zapis odmitnut");
         },
         [&] { Exec("DROP TRIGGER Odmitnout"); }, "Položka/1"},
    };
    const QString stored = "SELECT Popis || '/' || CAST(NakCena AS INTEGER) FROM Zasoby ORDER BY ID";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        dialogs_.ExpectError(QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(c.fail())));
        TModalDriver driver;
        driver.On("frmKartaZasoby", [&](QWidget* w) {
            Card(w)->edtPopis->setText(QString::fromUtf8("Zásuvka dvojitá"));
            Card(w)->memPoznamka->setPlainText("IP44");
            TModalDriver::Click(w, "btnOK");
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(Card(w)->edtPopis->text(), QString::fromUtf8("Zásuvka dvojitá"));
            EXPECT_EQ(Card(w)->memPoznamka->toPlainText(), "IP44");
            EXPECT_FALSE(TfrmWorking::Instance()->isVisible());
            c.mend();
            EXPECT_EQ(Column(stored), QString::fromUtf8(c.stored));
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceListItem(c.newItem, false, List(id), false), 0);
        dialogs_.Verify();
        EXPECT_EQ(Int(QString::fromUtf8(
                      "SELECT COUNT(*) FROM Zasoby WHERE Popis = 'Zásuvka dvojitá' AND Poznamka = 'IP44'")),
                  1);
        Exec(QString("DELETE FROM Zasoby WHERE ID <> %1").arg(id));
        Exec(
            QString("UPDATE Zasoby SET Popis = 'Položka', NakCena = 1, Poznamka = '' WHERE ID = %1").arg(id));
    }
}
