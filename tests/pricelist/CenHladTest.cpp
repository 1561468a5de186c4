#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include "PriceListFixture.h"
#include "common/ActiveWindow.h"
#include "common/LockHolder.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/CenHlad.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/GroupPurchasePricing.h"
#include "pricelist/PriceRules.h"
#include "pricelist/Sklady.h"

namespace {

const char* const kCodeTakenTextForTest = "Zkratka \"%1\" již v seznamu existuje, zadejte jinou.";

// Two levels, two groups with rules for them, items carrying the codes in their fixed slots, and
// customers at the levels. One level's code is also the name of a column, which a code spliced
// into a statement would take for that column.
class CenHladTest : public PriceListTest {
protected:
    void SetUp() override {
        PriceListTest::SetUp();
        level_ = AddLevel("A", 10, true);
        AddLevel("ZKRATKA", 5, true);
        g1_ = AddGroup("G1");
        g2_ = AddGroup("G2");
        AddRule(g1_, "A", true, 10, true);
        AddRule(g1_, "ZKRATKA", true, 5, true);
        AddRule(g2_, "A", false, 3, true);
        Exec("INSERT INTO Zasoby (Popis, CenHlad1, CenHlad2) VALUES ('i1', 'A', 'ZKRATKA')");
        Exec("INSERT INTO Zasoby (Popis, CenHlad1, CenHlad3) VALUES ('i2', 'ZKRATKA', 'A')");
        Exec("INSERT INTO Adresar (Nazev, CenHladina) VALUES ('c1', 'A')");
        Exec("INSERT INTO Adresar (Nazev, CenHladina) VALUES ('c2', 'ZKRATKA')");
        MainData().adqCenHlad.SetSQL("SELECT * FROM CenHlad");
        MainData().adqCenHlad.Open();
    }

    int AddGroup(const QString& code) {
        Exec(QString("INSERT INTO CenSkup (Zkratka, Popis, Vlastni) VALUES ('%1', 'x', 1)").arg(code));
        return LastId();
    }

    // Renames the current level with the card, changing its value too.
    static std::function<void(QWidget*)> Rename(const QString& code, double value) {
        return [code, value](QWidget* w) {
            auto* card = static_cast<TfrmCenHladDetail*>(w);
            card->edtZkratka->setText(code);
            card->edtHodnota->SetValue(value);
            TModalDriver::Click(w, "btnOK");
        };
    }

    // The level of level_ renamed to B of the value 12 on its card, its code followed into the rules and
    // the address book.
    void RenameToB() {
        ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
        dialogs_
            .ExpectQuestion(QString::fromUtf8("Opravdu chcete změnit zkratku této cenové hladiny ?"), true)
            .ExpectQuestion(QString::fromUtf8("Chcete změnit zkratku cenové hladiny i v adesáři firem"),
                            true);
        TModalDriver driver;
        driver.On("frmCenHladDetail", Rename("B", 12));
        EXPECT_EQ(EditPriceLevel(false), kResultOk);
    }

    // The level list: the level of level_ deleted with "Vyjmout", then the list closed.
    void DeleteLevelOnTheList(TModalDriver& driver) {
        driver
            .On("frmCenHlad",
                [this](QWidget* w) {
                    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
                    TModalDriver::Click(w, "btnVyjmout");
                })
            .Press("frmCenHlad", "btnStorno");
    }

    QString Rules() {
        return Column(
            "SELECT IDCenSkup || ':' || Zkratka || '=' || CLng(Hodnota) FROM CenSkupPol ORDER BY ID");
    }
    QString Slots() {
        return Column(
            "SELECT IFNULL(CenHlad1, '') || ',' || IFNULL(CenHlad2, '') || ',' || IFNULL(CenHlad3, '') FROM "
            "Zasoby "
            "ORDER BY ID");
    }

    int level_ = 0, g1_ = 0, g2_ = 0;
};

}  // namespace

TEST_F(CenHladTest, ARenamedLevelFollowsIntoRulesItemsAndAddressesAfterYes) {
    RenameToB();
    // The taken-over rule follows the level's new value; the group's own value stays.
    EXPECT_EQ(Rules(), QString("%1:B=12|%1:ZKRATKA=5|%2:B=3").arg(g1_).arg(g2_));
    EXPECT_EQ(Slots(), "B,ZKRATKA,|ZKRATKA,,B");
    EXPECT_EQ(Column("SELECT CenHladina FROM Adresar ORDER BY ID"), "B|ZKRATKA");
    EXPECT_EQ(MainData().adqCenHlad.FieldByName("Zkratka")->AsString(), "B");
}

TEST_F(CenHladTest, AddressesKeepTheOldCodeAfterNo) {
    ASSERT_TRUE(MainData().adqCenHlad.Locate("Zkratka", "ZKRATKA"));
    dialogs_.ExpectQuestion(QString::fromUtf8("Opravdu chcete změnit zkratku"), true)
        .ExpectQuestion(QString::fromUtf8("v adesáři firem"), false);
    TModalDriver driver;
    driver.On("frmCenHladDetail", Rename("Z", 5));
    EXPECT_EQ(EditPriceLevel(false), kResultOk);
    // Only the level's own rules and slots change, though its old code is also a column's name.
    EXPECT_EQ(Rules(), QString("%1:A=10|%1:Z=5|%2:A=3").arg(g1_).arg(g2_));
    EXPECT_EQ(Slots(), "A,Z,|Z,,A");
    EXPECT_EQ(Column("SELECT CenHladina FROM Adresar ORDER BY ID"), "A|ZKRATKA");
}

// The customers follow the renamed level in the same save as the rules and items: when their
// change is refused, the user is told why, nothing of the rename is stored, and the card comes back
// as typed; the next OK asks again and stores it all.
TEST_F(CenHladTest, ARenameWhoseAddressesCannotFollowStoresNothingAndComesBack) {
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    Exec(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE ON Adresar BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END");
    const QString confirm = QString::fromUtf8("Opravdu chcete změnit zkratku této cenové hladiny ?");
    const QString addresses = QString::fromUtf8("Chcete změnit zkratku cenové hladiny i v adesáři firem");
    dialogs_.ExpectQuestion(confirm, true)
        .ExpectQuestion(addresses, true)
        .ExpectError(
            QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))))
        .ExpectQuestion(confirm, true)
        .ExpectQuestion(addresses, true);
    const auto stored = [&] {
        return Column("SELECT Zkratka || '=' || CLng(Hodnota) FROM CenHlad ORDER BY ID") + "/" + Rules() +
               "/" + Slots() + "/" + Column("SELECT CenHladina FROM Adresar ORDER BY ID");
    };
    const QString before = stored();
    QString shownAgain, storedMeanwhile;
    TModalDriver driver;
    driver.On("frmCenHladDetail", Rename("B", 12)).On("frmCenHladDetail", [&](QWidget* w) {
        auto* card = static_cast<TfrmCenHladDetail*>(w);
        shownAgain =
            card->edtZkratka->text() + "=" + QString::number(static_cast<double>(card->edtHodnota->Value()));
        storedMeanwhile = stored();
        Exec("DROP TRIGGER Odmitnout");
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceLevel(false), kResultOk);
    dialogs_.Verify();
    EXPECT_EQ(shownAgain, "B=12");
    EXPECT_EQ(storedMeanwhile, before);
    EXPECT_EQ(stored(), QString("B=12|ZKRATKA=5/%1:B=12|%1:ZKRATKA=5|%2:B=3/B,ZKRATKA,|ZKRATKA,,B/B|ZKRATKA")
                            .arg(g1_)
                            .arg(g2_));
    EXPECT_EQ(MainData().adqCenHlad.FieldByName("Zkratka")->AsString(), "B");
}

TEST_F(CenHladTest, SavingWithTheSameCodeRewritesTheTakenOverRules) {
    Exec("UPDATE CenSkupPol SET Hodnota = 99 WHERE Zkratka = 'A' AND Prevzato = 1");
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    TModalDriver driver;
    driver.Press("frmCenHladDetail", "btnOK");
    EXPECT_EQ(EditPriceLevel(false), kResultOk);
    EXPECT_EQ(Rules(), QString("%1:A=10|%1:ZKRATKA=5|%2:A=3").arg(g1_).arg(g2_));
}

// A firm's earlier data may hold two levels whose codes differ only in letter case, each with the rules
// taken over from it, the slots of its fixed prices and its customers. A rule names the level of its
// very code, as the check before every recalculation matches them: a save of either level, renamed
// or not, writes its own rows only, whichever of the two was stored first.
TEST_F(CenHladTest, ALevelsSaveLeavesTheRulesItemsAndCustomersOfItsTwinAlone) {
    const int twin = AddLevel("a", 20, true);
    const int g3 = AddGroup("G3");
    AddRule(g3, "a", true, 20, true);
    Exec("INSERT INTO Zasoby (Popis, CenHlad1) VALUES ('i3', 'a')");
    Exec("INSERT INTO Adresar (Nazev, CenHladina) VALUES ('c3', 'a')");
    MainData().adqCenHlad.Requery();
    const QString untouched = QString("%1:A=10|%1:ZKRATKA=5|%2:A=3|%3:a=20").arg(g1_).arg(g2_).arg(g3);

    for (const int level : {twin, level_}) {
        SCOPED_TRACE(level == twin ? "the twin stored second" : "the level stored first");
        ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level));
        TModalDriver driver;
        driver.Press("frmCenHladDetail", "btnOK");
        EXPECT_EQ(EditPriceLevel(false), kResultOk);
        EXPECT_EQ(Rules(), untouched);
    }

    RenameToB();
    EXPECT_EQ(Rules(), QString("%1:B=12|%1:ZKRATKA=5|%2:B=3|%3:a=20").arg(g1_).arg(g2_).arg(g3));
    EXPECT_EQ(Slots(), "B,ZKRATKA,|ZKRATKA,,B|a,,");
    EXPECT_EQ(Column("SELECT CenHladina FROM Adresar ORDER BY ID"), "B|ZKRATKA|a");
    dialogs_.Verify();

    // The picker opens on the level of exactly the code asked for.
    AddLevel("b", 30, true);
    for (const char* code : {"b", "B"}) {
        TModalDriver picker;
        picker.On("frmCenHlad", [code](QWidget* w) {
            EXPECT_EQ(static_cast<TPriceCodeList*>(w)->List().FieldByName("Zkratka")->AsString(), code);
            TModalDriver::Click(w, "btnStorno");
        });
        ShowPriceLevelList(TListUse::Pick, code, true, false);
        picker.Verify();
    }
}

// Made fixed, a level counts against the limit of fixed rules only in the groups that take a rule over
// from it: a group with three fixed rules and one taken over from the level's twin keeps that rule
// recalculated, and the save goes through.
TEST_F(CenHladTest, ALevelMadeFixedLeavesTheRuleTakenOverFromItsTwin) {
    AddLevel("a", 20, true);
    const int g3 = AddGroup("G3");
    for (const char* code : {"F1", "F2", "F3"}) {
        AddLevel(code, 0, false);
        AddRule(g3, code, true, 0, false);
    }
    AddRule(g3, "a", true, 20, true);
    MainData().adqCenHlad.Requery();
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    TModalDriver driver;
    driver.On("frmCenHladDetail", [](QWidget* w) {
        static_cast<TfrmCenHladDetail*>(w)->chckFixni->setChecked(true);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceLevel(false), kResultOk);
    EXPECT_EQ(Column(QString("SELECT Zkratka || '=' || Prepocitat FROM CenSkupPol WHERE IDCenSkup = %1 ORDER "
                             "BY ID")
                         .arg(g3)),
              "F1=0|F2=0|F3=0|a=1");
    EXPECT_EQ(
        Int(QString("SELECT Prepocitat FROM CenSkupPol WHERE IDCenSkup = %1 AND Zkratka = 'A'").arg(g1_)), 0);
    dialogs_.Verify();
}

// Deleting one of two levels whose codes differ only in letter case removes the rules of its own code,
// never those of its twin.
TEST_F(CenHladTest, DeletingALevelLeavesTheRulesOfItsTwin) {
    AddLevel("a", 20, true);
    const int g3 = AddGroup("G3");
    AddRule(g3, "a", true, 20, true);
    dialogs_.ExpectQuestion(QString::fromUtf8("Opravdu chcete smazat cenovou hladinu A?"), true);
    TModalDriver driver;
    DeleteLevelOnTheList(driver);
    ShowPriceLevelList(TListUse::Manage, "", true, true);
    EXPECT_EQ(Column("SELECT Zkratka FROM CenHlad ORDER BY ID"), "ZKRATKA|a");
    EXPECT_EQ(Rules(), QString("%1:ZKRATKA=5|%2:a=20").arg(g1_).arg(g3));
    dialogs_.Verify();
}

TEST_F(CenHladTest, NoCodeIsTakenTwiceAndRefusingTheRenameReturnsToTheCard) {
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    dialogs_.ExpectQuestion(QString::fromUtf8("Opravdu chcete změnit zkratku"), false)
        .ExpectQuestion(QString::fromUtf8("Opravdu chcete změnit zkratku"), true)
        .ExpectInformation(QString::fromUtf8("Zkratka \"ZKRATKA\" již v seznamu existuje, zadejte jinou."));
    TModalDriver driver;
    driver.On("frmCenHladDetail", Rename("ZKRATKA", 10))
        .On("frmCenHladDetail", Rename("ZKRATKA", 10))
        .Press("frmCenHladDetail", "btnStorno");
    EXPECT_EQ(EditPriceLevel(false), kResultCancel);
    EXPECT_EQ(Column("SELECT Zkratka FROM CenHlad ORDER BY ID"), "A|ZKRATKA");
}

// Types the text into the widget key by key, each key giving its character: an accent typed after
// its letter arrives as a combining character of its own, as an input method may send it.
void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The database takes a code as the same whatever its letter case and whether an accented letter is
// one character or a letter and its combining accent (and the Kelvin sign as the letter K): the card
// refuses such a code as taken with its own message, and takes one that only looks alike.
TEST_F(CenHladTest, ACodeTheDatabaseTakesAsAnExistingOneIsRefusedAsTaken) {
    AddLevel(QString::fromUtf8("É"), 1, true);
    AddLevel("K", 2, true);
    MainData().adqCenHlad.Requery();
    const QString before = Column("SELECT Zkratka FROM CenHlad ORDER BY ID");
    struct Case {
        const char* name;
        QString typed;
        bool taken;
    };
    const Case kCases[] = {
        {"E and a combining acute", QString("E") + QChar(0x0301), true},
        {"the Kelvin sign", QString(QChar(0x212A)), true},
        {"a small letter with its accent", QString::fromUtf8("é"), true},
        {"E and a combining circumflex", QString("E") + QChar(0x0302), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString typed = c.typed.toUpper();
        if (c.taken) dialogs_.ExpectInformation(QString::fromUtf8(kCodeTakenTextForTest).arg(typed));
        TModalDriver driver;
        driver.On("frmCenHladDetail", [&](QWidget* w) {
            auto* card = static_cast<TfrmCenHladDetail*>(w);
            ASSERT_TRUE(FocusOn(card->edtZkratka));
            TypeKeys(card->edtZkratka, c.typed);
            EXPECT_EQ(card->edtZkratka->text(), typed);
            TModalDriver::Click(w, "btnOK");
        });
        if (c.taken) driver.Press("frmCenHladDetail", "btnStorno");
        EXPECT_EQ(EditPriceLevel(true), c.taken ? kResultCancel : kResultOk);
        driver.Verify();
        dialogs_.Verify();
        EXPECT_EQ(Column("SELECT Zkratka FROM CenHlad ORDER BY ID"), c.taken ? before : before + "|" + typed);
    }
}

TEST_F(CenHladTest, APercentageThatGivesANegativePriceIsRefused) {
    struct Case {
        TLevelValueKind typ;
        double value;
        bool fixed;
        const char* fault;
    };
    const Case kCases[] = {
        {TLevelValueKind::Discount, 100, false, nullptr},
        {TLevelValueKind::Discount, 100.01, false, kSlevaTooHigh},
        {TLevelValueKind::Rabat, 99.99, false, nullptr},
        // The whole price as rabat prices to 0; only more than that would be negative.
        {TLevelValueKind::Rabat, 100, false, nullptr},
        {TLevelValueKind::Rabat, 100.01, false, kRabatTooHigh},
        {TLevelValueKind::Rabat, 150, false, kRabatTooHigh},
        {TLevelValueKind::Margin, 500, false, nullptr},
        // A fixed level's value is hidden and prices nothing.
        {TLevelValueKind::Rabat, 100, true, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(int(c.typ)) + " " + std::to_string(c.value));
        TLevelValues v;
        v.TypHodnoty = c.typ;
        v.Hodnota = c.value;
        v.Prepocitat = !c.fixed;
        EXPECT_EQ(LevelValueFault(v), c.fault ? QString::fromUtf8(c.fault) : QString());
    }

    dialogs_.ExpectInformation(QString::fromUtf8(kSlevaTooHigh));
    TModalDriver driver;
    driver.On("frmCenHladDetail", [](QWidget* w) {
        auto* card = static_cast<TfrmCenHladDetail*>(w);
        card->edtZkratka->setText("VELKA");
        card->edtHodnota->SetValue(120);
        TModalDriver::Click(w, "btnOK");
        card->cmbTypHodnoty->setCurrentIndex(int(TLevelValueKind::Margin));
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceLevel(true), kResultOk);
    EXPECT_EQ(Int("SELECT TypHodnoty FROM CenHlad WHERE Zkratka = 'VELKA'"), int(TLevelValueKind::Margin));
}

// A level's margin past what the field takes is refused where it is typed and the level is not
// stored; one inside is, and the price it makes is judged where an item is priced at the level.
TEST_F(CenHladTest, AMarginPastWhatTheProgramHoldsIsRefusedAndNothingStored) {
    dialogs_.ExpectError(QString::fromUtf8("Hodnota smí být nejvýše"));
    TModalDriver driver;
    driver.On("frmCenHladDetail", [](QWidget* w) {
        auto* card = static_cast<TfrmCenHladDetail*>(w);
        card->edtZkratka->setText("OBROVSKA");
        card->cmbTypHodnoty->setCurrentIndex(int(TLevelValueKind::Margin));
        ASSERT_TRUE(FocusOn(card->edtHodnota));
        card->edtHodnota->setText("999999999999999");
        TModalDriver::Click(w, "btnOK");
        EXPECT_TRUE(w->isVisible());
        TModalDriver::Click(w, "btnStorno");
    });
    EditPriceLevel(true);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CenHlad WHERE Zkratka = 'OBROVSKA'"), 0);
}

TEST_F(CenHladTest, ALevelThatWouldGiveAGroupAFourthFixedRuleIsNotSaved) {
    for (const char* code : {"F1", "F2", "F3"}) {
        AddLevel(code, 0, false);
        AddRule(g1_, code, true, 0, false);
    }
    MainData().adqCenHlad.Requery();
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    dialogs_.ExpectInformation(QString::fromUtf8("cenová skupina G1 by obsahovala více než 3 fixní hladiny"));
    TModalDriver driver;
    driver
        .On("frmCenHladDetail",
            [](QWidget* w) {
                static_cast<TfrmCenHladDetail*>(w)->chckFixni->setChecked(true);
                TModalDriver::Click(w, "btnOK");
            })
        .Press("frmCenHladDetail", "btnStorno");
    EXPECT_EQ(EditPriceLevel(false), kResultCancel);
    EXPECT_TRUE(Value(QString("SELECT Prepocitat FROM CenHlad WHERE ID = %1").arg(level_)).toBool());
    EXPECT_EQ(
        Int(QString("SELECT COUNT(*) FROM CenSkupPol WHERE IDCenSkup = %1 AND Prepocitat = 0").arg(g1_)), 3);

    // In G2 the rule for A is the group's own: making the level fixed leaves it, and G2, alone.
    Exec(QString("DELETE FROM CenSkupPol WHERE IDCenSkup = %1 AND Zkratka = 'F3'").arg(g1_));
    TModalDriver again;
    again.On("frmCenHladDetail", [](QWidget* w) {
        static_cast<TfrmCenHladDetail*>(w)->chckFixni->setChecked(true);
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(EditPriceLevel(false), kResultOk);
    EXPECT_EQ(
        Int(QString("SELECT COUNT(*) FROM CenSkupPol WHERE IDCenSkup = %1 AND Prepocitat = 0").arg(g1_)), 3);
    EXPECT_EQ(
        Int(QString("SELECT COUNT(*) FROM CenSkupPol WHERE IDCenSkup = %1 AND Prepocitat = 0").arg(g2_)), 0);
}

// A rename cut short by the engine (here: the items refuse the update) leaves nothing of it:
// no rule or group naming a code that no level has. The card comes back as the user left it.
TEST_F(CenHladTest, ARenameCutShortLeavesTheLevelItsRulesAndItemsAsTheyWere) {
    ASSERT_EQ(sqlite3_exec(
                  Con().Handle(),
                  "CREATE TRIGGER vn_refuse BEFORE UPDATE ON Zasoby BEGIN SELECT RAISE(ABORT, 'full'); END",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    dialogs_.ExpectQuestion(QString::fromUtf8("Opravdu chcete změnit zkratku této cenové hladiny ?"), true)
        .ExpectQuestion(QString::fromUtf8("Chcete změnit zkratku cenové hladiny i v adesáři firem"), true);
    dialogs_.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("full"))));
    QString shownAgain;
    TModalDriver driver;
    driver.On("frmCenHladDetail", Rename("B", 12)).On("frmCenHladDetail", [&](QWidget* w) {
        shownAgain = static_cast<TfrmCenHladDetail*>(w)->edtZkratka->text();
        TModalDriver::Click(w, "btnStorno");
    });
    EXPECT_EQ(EditPriceLevel(false), kResultCancel);
    dialogs_.Verify();
    EXPECT_EQ(shownAgain, "B");
    sqlite3_exec(Con().Handle(), "DROP TRIGGER vn_refuse", nullptr, nullptr, nullptr);
    EXPECT_EQ(Column("SELECT Zkratka FROM CenHlad ORDER BY ID"), "A|ZKRATKA");
    EXPECT_EQ(Rules(), QString("%1:A=10|%1:ZKRATKA=5|%2:A=3").arg(g1_).arg(g2_));
    EXPECT_EQ(Slots(), "A,ZKRATKA,|ZKRATKA,,A");
    EXPECT_EQ(Column("SELECT CenHladina FROM Adresar ORDER BY ID"), "A|ZKRATKA");
    EXPECT_FALSE(MainData().ADOConAgenda.InTransaction());
    EXPECT_EQ(MainData().adqCenHlad.FieldByName("Zkratka")->AsString(), "A");
}

TEST_F(CenHladTest, DeletingALevelRemovesItsRulesOnlyAndNeverWhileItIsOpenElsewhere) {
    {
        LockHolder other(RecordLockPath("CenHlad", level_), true);
        ASSERT_TRUE(other.Start());
        dialogs_.ExpectWarning(QString::fromUtf8(kCannotDeleteInUseText));
        TModalDriver driver;
        DeleteLevelOnTheList(driver);
        EXPECT_EQ(ShowPriceLevelList(TListUse::Manage, "", true, true), TShowResult::Cancel);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM CenHlad"), 2);
    }
    dialogs_.ExpectQuestion(
        QString::fromUtf8(
            "Opravdu chcete smazat cenovou hladinu ZKRATKA? Cenová hladina bude vymazána také ze všech "
            "cenových skupin!"),
        true);
    TModalDriver driver;
    driver.Press("frmCenHlad", "btnVyjmout").Press("frmCenHlad", "btnStorno");
    // The list opens on the asked code, whatever its letter case.
    ShowPriceLevelList(TListUse::Manage, "zkratka", true, true);
    EXPECT_EQ(Column("SELECT Zkratka FROM CenHlad"), "A");
    EXPECT_EQ(Rules(), QString("%1:A=10|%2:A=3").arg(g1_).arg(g2_));
    // Items and customers keep the code.
    EXPECT_EQ(Slots(), "A,ZKRATKA,|ZKRATKA,,A");
    EXPECT_EQ(Column("SELECT CenHladina FROM Adresar ORDER BY ID"), "A|ZKRATKA");
}

TEST_F(CenHladTest, ThePickerLeavesTheChosenLevelForTheCaller) {
    TModalDriver driver;
    driver.On("frmCenHlad", [](QWidget* w) {
        auto* list = static_cast<TPriceCodeList*>(w);
        EXPECT_TRUE(list->btnOK->isVisible());
        EXPECT_FALSE(list->btnPridat->isVisible());
        EXPECT_FALSE(list->lblNapoveda->isVisible());
        EXPECT_EQ(list->List().FieldByName("Zkratka")->AsString(), "ZKRATKA");
        TModalDriver::Click(w, "btnOK");
    });
    EXPECT_EQ(ShowPriceLevelList(TListUse::Pick, "zkratka", false, false), TShowResult::Ok);
    EXPECT_TRUE(MainData().adqCenHlad.Active());
    EXPECT_EQ(MainData().adqCenHlad.FieldByName("Zkratka")->AsString(), "ZKRATKA");
}

namespace {

// Sets the user's price-list level for one scope.
struct TCenikRight {
    explicit TCenikRight(TAccessLevel level) : saved_(Session().CurrentUser.Cenik_AR) {
        Session().CurrentUser.Cenik_AR = level;
    }
    ~TCenikRight() { Session().CurrentUser.Cenik_AR = saved_; }
    TAccessLevel saved_;
};

}  // namespace

TEST_F(CenHladTest, RightsDecideWhoAddsEditsAndDeletes) {
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    {
        SCOPED_TRACE("without deleting: cards work, the delete is refused");
        TCenikRight right(TAccessLevel::NoDelete);
        dialogs_.ExpectInformation(QString::fromUtf8(kNoRightsText));
        TModalDriver driver;
        driver.Press("frmCenHlad", "btnOpravit")
            .Press("frmCenHladDetail", "btnOK")
            .Press("frmCenHlad", "btnVyjmout")
            .Press("frmCenHlad", "btnStorno");
        ShowPriceLevelList(TListUse::Manage, "A", true, true);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM CenHlad"), 2);
    }
    {
        SCOPED_TRACE("read only: no new level, the card opens for viewing");
        TCenikRight right(TAccessLevel::ReadOnly);
        dialogs_.ExpectInformation(QString::fromUtf8(kNoRightsText))
            .ExpectInformation(QString::fromUtf8(kReadOnlyText));
        EXPECT_EQ(EditPriceLevel(true), -1);
        TModalDriver driver;
        driver.On("frmCenHladDetail", [](QWidget* w) {
            EXPECT_FALSE(static_cast<TfrmCenHladDetail*>(w)->btnOK->isEnabled());
            TModalDriver::Click(w, "btnStorno");
        });
        EXPECT_EQ(EditPriceLevel(false), kResultCancel);
        // Nobody holds the level while it is only viewed.
        EXPECT_FALSE(QFile::exists(RecordLockPath("CenHlad", level_)));
    }
    {
        SCOPED_TRACE("no access: the lists stay closed");
        TCenikRight right(TAccessLevel::NoAccess);
        dialogs_.ExpectInformation(QString::fromUtf8(kNoRightsText))
            .ExpectInformation(QString::fromUtf8(kNoRightsText));
        EXPECT_EQ(ShowPriceLevelList(TListUse::Pick, "", false, false), TShowResult::NotShown);
        EXPECT_EQ(ShowSheetList(TSheetListMode::Pick, false), TShowResult::NotShown);
    }
}

// Whether a user without the purchase-price right may turn one level or rule into another.
TEST(PurchaseStartTest, ALevelThatPricesFromThePurchasePriceStaysAsItStandsAndNoOtherBecomesOne) {
    const auto values = [](TLevelStartPrice start, bool recalculated, double hodnota = 10,
                           bool withVat = false) {
        TLevelValues v;
        v.VychCena = start;
        v.Prepocitat = recalculated;
        v.Hodnota = hodnota;
        v.SDPH = withVat;
        return v;
    };
    using S = TLevelStartPrice;
    struct Case {
        const char* name;
        TLevelValues before, after;
        bool needsRight;
    };
    const Case kCases[] = {
        {"a sale level changed", values(S::Sale, true), values(S::Sale, true, 20, true), false},
        {"a new level on the purchase price", TLevelValues(), values(S::Purchase, true, 0), true},
        {"a purchase level kept", values(S::Purchase, true), values(S::Purchase, true), false},
        {"a purchase level's value changed", values(S::Purchase, true), values(S::Purchase, true, 0), true},
        {"a purchase level's price kind changed", values(S::Purchase, true),
         values(S::Purchase, true, 10, true), true},
        {"a purchase level turned to the sale price", values(S::Purchase, true), values(S::Sale, true), true},
        {"a purchase level made fixed", values(S::Purchase, true), values(S::Purchase, false), true},
        {"a fixed level's unused purchase start made live", values(S::Purchase, false),
         values(S::Purchase, true), true},
        {"a fixed level with an unused purchase start changed", values(S::Purchase, false),
         values(S::Purchase, false, 10, true), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NeedsPurchasePriceRight(c.before, c.after), c.needsRight);
    }
}

// Level A becomes a margin of 10 % on the purchase price. A user with the right changes it as ever;
// a clerk without it sees its values and may rename it, but its values stay as they stand.
TEST_F(CenHladTest, WithoutThePurchasePriceRightALevelOnThePurchasePriceKeepsItsValues) {
    // Set up by the owner, whose save took the rules taken over from the level along.
    Exec(QString("UPDATE CenHlad SET VychCena = 1, TypHodnoty = 1 WHERE ID = %1").arg(level_));
    Exec("UPDATE CenSkupPol SET VychCena = 1, TypHodnoty = 1 WHERE Zkratka = 'A' AND Prevzato = True");
    MainData().adqCenHlad.Requery();
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    const auto stored = [this] {
        return Column(
            QString("SELECT Popis || ':' || VychCena || ':' || CLng(Hodnota) || ':' || Prepocitat FROM "
                    "CenHlad WHERE ID = %1")
                .arg(level_));
    };
    {
        SCOPED_TRACE("with the right");
        TModalDriver driver;
        driver.On("frmCenHladDetail", [](QWidget* w) {
            auto* card = static_cast<TfrmCenHladDetail*>(w);
            EXPECT_EQ(card->cmbVychCena->count(), 2);
            EXPECT_TRUE(card->edtHodnota->isEnabled());
            EXPECT_FALSE(card->lblNakupni->isVisibleTo(card));
            TModalDriver::Click(w, "btnStorno");
        });
        EXPECT_EQ(EditPriceLevel(false), kResultCancel);
    }
    Session().CurrentUser.NakupniCeny_AR = false;
    {
        SCOPED_TRACE("without the right: the values are shown, and only the name changes");
        TModalDriver driver;
        driver.On("frmCenHladDetail", [](QWidget* w) {
            auto* card = static_cast<TfrmCenHladDetail*>(w);
            EXPECT_TRUE(card->lblNakupni->isVisibleTo(card));
            EXPECT_EQ(card->cmbVychCena->currentText(), QString::fromUtf8("nákupní"));
            for (QWidget* control :
                 std::initializer_list<QWidget*>{card->edtHodnota, card->cmbTypHodnoty, card->cmbVychCena,
                                                 card->cmbSDPH, card->cmbZaok, card->chckFixni})
                EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            card->edtPopis->clear();
            QTest::keyClicks(card->edtPopis, "Dealer");
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceLevel(false), kResultOk);
        EXPECT_EQ(stored(), "Dealer:1:10:1");
    }
    Exec(QString("UPDATE CenHlad SET Prepocitat = 0 WHERE ID = %1").arg(level_));
    MainData().adqCenHlad.Requery();
    ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
    {
        SCOPED_TRACE("without the right: a fixed level keeps its unused purchase start unused");
        TModalDriver driver;
        driver.On("frmCenHladDetail", [](QWidget* w) {
            auto* card = static_cast<TfrmCenHladDetail*>(w);
            EXPECT_FALSE(card->lblNakupni->isVisibleTo(card));
            EXPECT_FALSE(card->chckFixni->isEnabled());
            EXPECT_TRUE(card->cmbZaok->isEnabled());
            TModalDriver::Click(w, "btnOK");
        });
        EXPECT_EQ(EditPriceLevel(false), kResultOk);
        EXPECT_EQ(stored(), "Dealer:1:10:0");
    }
}

// A rule taken over from a level of a code no level has any more (left behind, or brought by a
// transfer) is rewritten with the values of the level renamed to that code. For a level on the
// purchase price that makes the rule price from it: the clerk's rename is refused with the group and
// the right named, the card comes back and nothing is stored; the user with the right renames it.
TEST_F(CenHladTest, ALevelOnThePurchasePriceRenamedOntoARuleLeftBehindNeedsTheRight) {
    Exec(QString("UPDATE CenHlad SET VychCena = 1, TypHodnoty = 1 WHERE ID = %1").arg(level_));
    Exec("UPDATE CenSkupPol SET VychCena = 1, TypHodnoty = 1 WHERE Zkratka = 'A' AND Prevzato = True");
    AddRule(g2_, "B", true, 7, true);
    MainData().adqCenHlad.Requery();
    const QString rules = Rules();
    const QString asked = QString::fromUtf8("Opravdu chcete změnit zkratku této cenové hladiny ?");
    const auto rename = [](QWidget* w) {
        auto* card = static_cast<TfrmCenHladDetail*>(w);
        card->edtZkratka->selectAll();
        QTest::keyClicks(card->edtZkratka, "B");
        TModalDriver::Click(w, "btnOK");
    };
    const auto restore = qScopeGuard([] { Session().CurrentUser.NakupniCeny_AR = true; });
    Session().CurrentUser.NakupniCeny_AR = false;
    {
        SCOPED_TRACE("without the right");
        ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
        dialogs_.ExpectQuestion(asked, true)
            .ExpectInformation(QString::fromUtf8(kGroupWouldPriceFromPurchase).arg("G2") + "\r" +
                               QString::fromUtf8(kPurchasePricingRight));
        TModalDriver driver;
        driver.On("frmCenHladDetail", rename).On("frmCenHladDetail", [](QWidget* w) {
            EXPECT_EQ(static_cast<TfrmCenHladDetail*>(w)->edtZkratka->text(), "B");
            TModalDriver::Click(w, "btnStorno");
        });
        EXPECT_EQ(EditPriceLevel(false), kResultCancel);
        dialogs_.Verify();
        EXPECT_EQ(Rules(), rules);
        EXPECT_EQ(Column("SELECT Zkratka FROM CenHlad ORDER BY ID"), "A|ZKRATKA");
    }
    Session().CurrentUser.NakupniCeny_AR = true;
    {
        SCOPED_TRACE("with the right");
        ASSERT_TRUE(MainData().adqCenHlad.Locate("ID", level_));
        dialogs_.ExpectQuestion(asked, true).ExpectQuestion(QString::fromUtf8("v adesáři firem"), false);
        TModalDriver driver;
        driver.On("frmCenHladDetail", rename);
        EXPECT_EQ(EditPriceLevel(false), kResultOk);
        // The rule left behind now prices from the purchase price by the level's margin of 10.
        EXPECT_EQ(Rules(), QString("%1:B=10|%1:ZKRATKA=5|%2:B=3|%2:B=10").arg(g1_).arg(g2_));
        EXPECT_EQ(
            Int(QString("SELECT VychCena FROM CenSkupPol WHERE IDCenSkup = %1 AND Prevzato = True").arg(g2_)),
            1);
    }
}
