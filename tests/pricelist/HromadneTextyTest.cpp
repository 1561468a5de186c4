/*
 * Drives the bulk text wizard TfrmNastavText against a price list database that is seeded per test
 * with sheets, groups and items, then reads the item rows back to check what a run wrote. Each
 * test sets the wizard's ticks, texts, identifier action and scope filter, and calls SetItemTexts
 * either directly or through Run. It then inspects columns, the Znacka mark and the ZASOBY change
 * stamp. Dialogs are checked through the fixture's expected informations and warnings, and modal
 * windows are answered by a TModalDriver. TFixedClock pins the run's time so that marks and stamps
 * can be compared with an exact OLE date.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "PriceListFixture.h"
#include "core/Informace.h"
#include "core/Locks.h"
#include "core/Session.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/text/Clock.h"
#include "pricelist/HromadneTexty.h"

namespace {

// Two sheets; the first with two groups, the second with one. Items are added per test.
class HromadneTextyTest : public PriceListTest {
protected:
    // Every test starts with sheet1_ holding groups A and B and sheet2_ holding C, so a scope
    // filter can tell a group from its own sheet and from another sheet.
    void SetUp() override {
        PriceListTest::SetUp();
        sheet1_ = AddSheet("Elektro");
        sheet2_ = AddSheet("Služby");
        groupA_ = AddGroup(sheet1_, "Kabely");
        groupB_ = AddGroup(sheet1_, "Svítidla");
        groupC_ = AddGroup(sheet2_, "Montáže");
        wizard_ = std::make_unique<TfrmNastavText>();
        // Reset with the Scope selection gives the wizard its scope page; tests that need a clean
        // state or another selection reset it again themselves.
        wizard_->Reset(TBulkTextSelection::Scope);
    }
    void TearDown() override {
        // The wizard is released before the base teardown, the reverse of the order SetUp built
        // them in.
        wizard_.reset();
        PriceListTest::TearDown();
    }

    int AddSheet(const QString& name) {
        // Every sheet gets the same Poradi of 1, so tests find sheets by the returned ID, never by
        // order.
        Con().Execute("INSERT INTO Sklady (Nazev, Poradi) VALUES ('" + name + "', 1)");
        return LastId();
    }
    int AddGroup(int sheet, const QString& name) {
        // Every group gets code 'K' and Zakladni 0, so groups differ only by ID and name.
        Con().Execute(QString("INSERT INTO Skupiny (Sklad, Nazev, Kod, Zakladni) VALUES (%1, '%2', 'K', 0)")
                          .arg(sheet)
                          .arg(name));
        return LastId();
    }
    int AddItem(int group, const QString& popis, const QString& identif = QString()) {
        TParameters p;
        p.AddParameter("Skupina")->Value = group;
        p.AddParameter("Popis")->Value = popis;
        p.AddParameter("Identif")->Value = identif;
        // The SELECT copies the sheet from the group's row, so an item always lies in its group's
        // sheet. Every item starts with catalogue 'KAT', purchase price 100, sale price 150 and
        // Chyba false, which later checks use to see that the run left them alone.
        Con().Execute(
            "INSERT INTO Zasoby (Sklad, Skupina, Popis, Katalog, Identif, NakCena, PrCenaBDPH, Chyba) "
            "SELECT Sklad, :Skupina, :Popis, 'KAT', :Identif, 100, 150, False FROM Skupiny WHERE ID = "
            ":Skupina",
            p);
        return LastId();
    }
    QString Text(int item, const char* column) {
        // A NULL column comes back as an empty string through toString, so a column left NULL and
        // one set to '' both compare equal to "".
        return Value(
                   QString("SELECT %1 FROM Zasoby WHERE ID = %2").arg(QString::fromLatin1(column)).arg(item))
            .toString();
    }
    bool Marked(int item) {
        // A run stamps Znacka on every row it chose, so a non-NULL value is how the tests tell
        // which items a scope took in.
        return !Value(QString("SELECT Znacka FROM Zasoby WHERE ID = %1").arg(item)).isNull();
    }
    void Tick(QCheckBox* box, QLineEdit* edit, const QString& text) {
        box->setChecked(true);
        edit->setText(text);
    }
    void Identifiers(TBulkIdentifierAction action, const QString& list) {
        wizard_->chckIdentif->setChecked(true);
        // The action's enum value is used as the combo index, so the enumerators must stay in the
        // order of the combo's items.
        wizard_->cbxAkceIdentif->setCurrentIndex(static_cast<int>(action));
        wizard_->edtIdentif->setText(list);
    }
    void Run() {
        // The completion message is expected before the run and verified after it, so a run that
        // ends without it fails the test.
        dialogs_.ExpectInformation(QString::fromUtf8(kBulkTextDone));
        wizard_->SetItemTexts();
        dialogs_.Verify();
    }

    int sheet1_ = 0, sheet2_ = 0, groupA_ = 0, groupB_ = 0, groupC_ = 0;
    std::unique_ptr<TfrmNastavText> wizard_;
};

}  // namespace

TEST_F(HromadneTextyTest, IdentifiersAreSetAddedAndRemovedPerItem) {
    struct Case {
        const char* own;
        TBulkIdentifierAction action;
        const char* entry;
        const char* expected;
    };
    const Case kCases[] = {
        // The new code goes last.
        {"_B_", TBulkIdentifierAction::Add, "_A_", "_B_A_"},
        // A code the item has already changes nothing.
        {"_A_B_", TBulkIdentifierAction::Add, "_A_", "_A_B_"},
        // Lower-case codes stored earlier come back upper case.
        {"_b_", TBulkIdentifierAction::Add, "_C_", "_B_C_"},
        {"_A_", TBulkIdentifierAction::Remove, "_A_", ""},
        {"_A_B_C_", TBulkIdentifierAction::Remove, "_B_", "_A_C_"},
        {"_A_B_", TBulkIdentifierAction::SetAll, "_X_", "_X_"},
        // An empty list set to every item removes them all.
        {"_A_B_", TBulkIdentifierAction::SetAll, "", ""},
        {"", TBulkIdentifierAction::SetAll, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.own) + " / " + c.entry);
        // Clearing Zasoby keeps each case to its own two items, and the wizard reset below drops
        // the previous case's ticks and texts.
        Con().Execute("DELETE FROM Zasoby");
        const int item = AddItem(groupA_, "Kabel", c.own);
        // The second item lies in the other sheet, so matching results for both show that the
        // scope left by Reset takes in every sheet.
        const int other = AddItem(groupC_, "Montáž", c.own);
        wizard_->Reset(TBulkTextSelection::Scope);
        Identifiers(c.action, c.entry);
        Run();
        // For example, "_A_B_C_" with "_B_" removed keeps the order of the rest: "_A_C_".
        EXPECT_EQ(Text(item, "Identif"), c.expected);
        EXPECT_EQ(Text(other, "Identif"), c.expected);
        EXPECT_EQ(Text(item, "Katalog"), "KAT");
    }
}

TEST_F(HromadneTextyTest, TickedColumnsAreWrittenAndPricesAndTheErrorFlagAreLeftAlone) {
    // Chyba, Zkratka and PLU are given values first, so the checks below can see that the run left
    // untouched columns as they were.
    const int item = AddItem(groupA_, "Kabel");
    Con().Execute(
        QString("UPDATE Zasoby SET Chyba = True, Zkratka = 'Z', PLU = '12' WHERE ID = %1").arg(item));
    Tick(wizard_->chckPopisPol, wizard_->edtPopisPol, "Kabel CYKY 3x1,5 'kruh'");
    Tick(wizard_->chckKatalog, wizard_->edtKatalog, "");
    Tick(wizard_->chckBarCode, wizard_->edtBarCode, "8590000000011");
    Tick(wizard_->chckTextMJ, wizard_->edtTextMJ, "m");
    wizard_->chckPoznamka->setChecked(true);
    wizard_->memPoznamka->setPlainText("první\ndruhý");
    wizard_->chckDostupnost->setChecked(true);
    // Index 2 of the availability combo is stored as the code "O", as the check below expects.
    wizard_->cbxDostupnost->setCurrentIndex(2);
    // Typed, but not ticked: not written.
    wizard_->edtZkratka->setText("NE");
    const QDateTime runTime(QDate(2024, 3, 5), QTime(10, 15));
    // With the clock fixed, both the run's mark and the table's change stamp must equal the OLE
    // date of runTime.
    const TFixedClock clock(runTime);
    Run();
    EXPECT_EQ(Text(item, "Popis"), "Kabel CYKY 3x1,5 'kruh'");
    // An empty entry clears its column.
    EXPECT_EQ(Text(item, "Katalog"), "");
    EXPECT_EQ(Text(item, "BarCode"), "8590000000011");
    EXPECT_EQ(Text(item, "TextMJ"), "m");
    // The note's line break is stored as CR LF, not as the LF the text edit holds.
    EXPECT_EQ(Text(item, "Poznamka"), "první\r\ndruhý");
    EXPECT_EQ(Text(item, "Dostupnost"), "O");
    EXPECT_EQ(Text(item, "Zkratka"), "Z");
    EXPECT_EQ(Text(item, "PLU"), "12");
    EXPECT_EQ(Int(QString("SELECT Chyba FROM Zasoby WHERE ID = %1").arg(item)), 1);
    EXPECT_DOUBLE_EQ(Value(QString("SELECT PrCenaBDPH FROM Zasoby WHERE ID = %1").arg(item)).toDouble(), 150);
    EXPECT_DOUBLE_EQ(Value(QString("SELECT Znacka FROM Zasoby WHERE ID = %1").arg(item)).toDouble(),
                     QDateTimeToOle(runTime));
    // The stamps are written again after the run, and no longer held back.
    EXPECT_FALSE(Session().ChangeStampsSuspended);
    EXPECT_DOUBLE_EQ(TableChangeStamp(TStampOp::tsRead, "ZASOBY"), QDateTimeToOle(runTime));
}

TEST_F(HromadneTextyTest, WithNothingTickedEveryChosenItemStillGetsTheRunsMark) {
    const int a = AddItem(groupA_, "Kabel");
    const int c = AddItem(groupC_, "Montáž");
    Run();
    EXPECT_TRUE(Marked(a));
    EXPECT_TRUE(Marked(c));
    EXPECT_EQ(Text(a, "Popis"), "Kabel");
    // One run writes one time into every row it marks, whatever sheet the row lies in.
    EXPECT_EQ(Value(QString("SELECT Znacka FROM Zasoby WHERE ID = %1").arg(a)),
              Value(QString("SELECT Znacka FROM Zasoby WHERE ID = %1").arg(c)));
}

TEST_F(HromadneTextyTest, TheScopeChoosesTheSheetOrTheGroup) {
    const int a = AddItem(groupA_, "Kabel");
    const int b = AddItem(groupB_, "Svítidlo");
    const int c = AddItem(groupC_, "Montáž");
    struct Case {
        const char* name;
        bool onlySheet;
        bool onlyGroup;
        bool a, b, c;
    };
    // The sheet filter is ticked in both cases; ticking the group filter too marks a alone, not b
    // in the same sheet.
    const Case kCases[] = {
        {"sheet", true, false, true, true, false},
        // The group alone decides: its sheet is not filtered on again.
        {"group", true, true, true, false, false},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        // Marks from the previous case are cleared so that each case is judged by its own run.
        Con().Execute("UPDATE Zasoby SET Znacka = NULL");
        wizard_->Reset(TBulkTextSelection::Scope);
        wizard_->chckProvestVse->setChecked(false);
        wizard_->chckList->setChecked(k.onlySheet);
        // The sheet is set before the group, since choosing a sheet forgets a chosen group, as
        // ThePagesRefuseWhatCannotRun shows.
        wizard_->Filter.SetSheet(sheet1_, "Elektro");
        wizard_->chckSkupina->setChecked(k.onlyGroup);
        wizard_->Filter.SetGroup(groupA_, "Kabely");
        Run();
        EXPECT_EQ(Marked(a), k.a);
        EXPECT_EQ(Marked(b), k.b);
        EXPECT_EQ(Marked(c), k.c);
    }
}

TEST_F(HromadneTextyTest, AnItemWhoseListWouldOverflowKeepsItAndIsListedWhileItsOtherTextsAreWritten) {
    QStringList codes;
    for (int i = 0; i < 25; ++i) codes << QString("KOD%1").arg(i, 5, 10, QLatin1Char('0'));
    const QString full = "_" + codes.join('_') + "_";  // 8 characters a code: 201 in all
    ASSERT_LE(full.size(), 255);
    const int crowded = AddItem(groupA_, "Plný", full);
    const int roomy = AddItem(groupA_, "Volný", "_A_");
    Tick(wizard_->chckKatalog, wizard_->edtKatalog, "NOVY");
    // The entry is 61 characters long. Added to the crowded list, with which it shares one
    // underscore, it takes that list past 255, while "_A_" grows only to 63.
    Identifiers(TBulkIdentifierAction::Add, "_DLOUHYKOD1_DLOUHYKOD2_DLOUHYKOD3_DLOUHYKOD4_DLOUHYKOD5_");

    QStringList listed;
    TModalDriver driver;
    // The error list opens as a modal frmInformace; the driver copies its lines and closes it with
    // OK so the run can go on to its completion message.
    driver.On("frmInformace", [&](QWidget* w) {
        listed = static_cast<TfrmInformace*>(w)->Lines();
        TModalDriver::Click(w, "btnOK");
    });
    Run();
    // The crowded item's list is kept whole rather than cut, while its catalogue is still written.
    EXPECT_EQ(Text(crowded, "Identif"), full);
    EXPECT_EQ(Text(crowded, "Katalog"), "NOVY");
    EXPECT_EQ(Text(roomy, "Identif"), "_A_DLOUHYKOD1_DLOUHYKOD2_DLOUHYKOD3_DLOUHYKOD4_DLOUHYKOD5_");
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0], QString::fromUtf8(kBulkTextErrorsHeading));
    // Each error line is a bullet, the item's description in quotes, then the reason text.
    EXPECT_EQ(listed[1],
              QString::fromUtf8("• Položka \"Plný\"") + QString::fromUtf8(kBulkTextIdentifiersTooLong));
}

TEST_F(HromadneTextyTest, AnInterruptionStopsAtTheNextCheckAndKeepsWhatWasWritten) {
    for (int i = 0; i < 12; ++i) AddItem(groupA_, QString("Položka %1").arg(i));
    // The user's click arrives with the window messages of the run's start: it stops after one row.
    TModalDriver driver;
    // Cancelling at the first pumped window message means the cancel is seen after the first row,
    // so exactly one of the twelve rows gets a mark.
    driver.OnPump([] {
        Session().WorkingCancelled = true;
        return true;
    });
    // Called directly, so the fixture expects no completion message for the interrupted run.
    wizard_->SetItemTexts();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Znacka IS NOT NULL"), 1);
    // Even a cancelled run ends with the stamps no longer held back.
    EXPECT_FALSE(Session().ChangeStampsSuspended);
}

TEST_F(HromadneTextyTest, ThePagesRefuseWhatCannotRun) {
    TfrmNastavText& w = *wizard_;
    // From the welcome page, Next goes to the values page, where Back becomes visible.
    w.btnDalsi->click();
    EXPECT_EQ(w.Page(), TBulkTextPage::Values);
    EXPECT_FALSE(w.btnPredchozi->isHidden());

    // Adding or removing nothing is refused; setting nothing clears and is allowed.
    Identifiers(TBulkIdentifierAction::Remove, "");
    dialogs_.ExpectWarning(QString::fromUtf8(kBulkTextIdentifierNeeded));
    w.btnDalsi->click();
    EXPECT_EQ(w.Page(), TBulkTextPage::Values);
    // Switching to SetAll with the same empty list passes, since setting an empty list clears
    // every item's codes.
    w.cbxAkceIdentif->setCurrentIndex(static_cast<int>(TBulkIdentifierAction::SetAll));
    w.btnDalsi->click();
    EXPECT_EQ(w.Page(), TBulkTextPage::Scope);

    // Untick "all": the filters open, each "..." with its own box.
    w.chckProvestVse->setChecked(false);
    EXPECT_TRUE(w.chckList->isEnabled());
    EXPECT_FALSE(w.btnList->isEnabled());
    dialogs_.ExpectInformation(QString::fromUtf8(kBulkTextScopeWrong));
    // With "all" unticked and no filter ticked, Next shows the wrong-scope message and stays on
    // the page; each filter ticked without its choice gives its own message.
    w.btnDalsi->click();
    w.chckList->setChecked(true);
    EXPECT_TRUE(w.btnList->isEnabled());
    dialogs_.ExpectInformation(QString::fromUtf8(kBulkTextNoSheet));
    w.btnDalsi->click();
    w.Filter.SetSheet(sheet1_, "Elektro");
    w.chckSkupina->setChecked(true);
    dialogs_.ExpectInformation(QString::fromUtf8(kBulkTextNoGroup));
    w.btnDalsi->click();
    EXPECT_EQ(w.Page(), TBulkTextPage::Scope);
    w.Filter.SetGroup(groupA_, "Kabely");
    // Another sheet forgets the group.
    w.Filter.SetSheet(sheet2_, QString::fromUtf8("Služby"));
    // Choosing another sheet clears both the group ID and the group's text field.
    EXPECT_EQ(w.Filter.GroupId(), 0);
    EXPECT_TRUE(w.edtSkupina->text().isEmpty());
    w.Filter.SetGroup(groupC_, QString::fromUtf8("Montáže"));
    w.btnDalsi->click();
    // With sheet2_ and its groupC_ chosen, Next reaches the page before the start.
    EXPECT_EQ(w.Page(), TBulkTextPage::BeforeStart);
    w.btnPredchozi->click();
    EXPECT_EQ(w.Page(), TBulkTextPage::Scope);

    // Ticking "all" again unticks and locks the filters.
    w.chckProvestVse->setChecked(true);
    EXPECT_FALSE(w.chckList->isChecked());
    EXPECT_FALSE(w.chckSkupina->isEnabled());
    EXPECT_FALSE(w.btnSkupina->isEnabled());
    dialogs_.Verify();

    // Over marked rows there is no scope page, and the tip shows.
    w.Reset(TBulkTextSelection::MarkedItems);
    EXPECT_FALSE(w.lblTipHrOperace->isHidden());
    EXPECT_FALSE(w.chckIdentif->isChecked());
    EXPECT_TRUE(w.edtIdentif->text().isEmpty());
    // Two clicks of Next reach BeforeStart with no scope page between them, and Back retraces the
    // same two pages to Welcome.
    w.btnDalsi->click();
    w.btnDalsi->click();
    EXPECT_EQ(w.Page(), TBulkTextPage::BeforeStart);
    w.btnPredchozi->click();
    EXPECT_EQ(w.Page(), TBulkTextPage::Values);
    w.btnPredchozi->click();
    EXPECT_EQ(w.Page(), TBulkTextPage::Welcome);
    EXPECT_TRUE(w.btnPredchozi->isHidden());
}

TEST_F(HromadneTextyTest, ARunThatFailsPartWayStillReleasesAndWritesTheStamps) {
    // This first item is written before the refused one, so it is the row expected to keep its
    // mark.
    AddItem(groupA_, "Kabel");
    const int refused = AddItem(groupA_, "Zamčená");
    // The engine refuses the second row, as a damaged or full database would.
    sqlite3_exec(Con().Handle(),
                 QString("CREATE TRIGGER refuse BEFORE UPDATE ON Zasoby WHEN OLD.ID = %1 BEGIN "
                         "SELECT RAISE(ABORT, 'refused'); END")
                     .arg(refused)
                     .toUtf8()
                     .constData(),
                 nullptr, nullptr, nullptr);
    const QDateTime runTime(QDate(2024, 3, 5), QTime(10, 15));
    const TFixedClock clock(runTime);
    // The trigger's ABORT reaches the test as EDatabaseError, so the run ends without its
    // completion message.
    EXPECT_THROW(wizard_->SetItemTexts(), EDatabaseError);
    // Other stations learn of the rows written before the failure, and this one stamps again.
    EXPECT_FALSE(Session().ChangeStampsSuspended);
    EXPECT_DOUBLE_EQ(TableChangeStamp(TStampOp::tsRead, "ZASOBY"), QDateTimeToOle(runTime));
    // The row written before the failure keeps its mark, so the failure does not undo earlier
    // rows.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Znacka IS NOT NULL"), 1);
}
