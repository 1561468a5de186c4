/*
 * Tests the price-list sheets (Sklady) and groups (Skupiny): ordering and moving sheets, adding
 * them with their basic group, deleting sheets and groups together with their items, read-only
 * cards for records held elsewhere, and the sheet-then-group choice. The fixture builds three
 * sheets and hands the code under test its sheet query and a tab bar through PriceListWindowLinks,
 * so results are read from both the database and tabs_. Modal windows are answered by TModalDriver
 * handlers queued before the call that opens them, and dialogs_ lists the expected messages in
 * order. Failed writes are made with SQLite triggers; other stations are played by LockHolder and
 * StationWriting.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <functional>

#include "PriceListFixture.h"
#include "common/ActiveWindow.h"
#include "common/ErrorDuringWrite.h"
#include "common/LockHolder.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/Session.h"
#include "core/StationWait.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/DatabaseError.h"
#include "pricelist/KartaSkladu.h"
#include "pricelist/KartaSkupiny.h"
#include "pricelist/SklSkupiny.h"
#include "pricelist/Sklady.h"

namespace {

// A price list of three sheets "A", "B", "C", each with its basic group, one ordinary group "G"
// and one item in that group.
class SkladyTest : public PriceListTest {
protected:
    void SetUp() override {
        PriceListTest::SetUp();
        int poradi = 0;
        for (const char* name : {"A", "B", "C"}) {
            // Poradi starts at 10, 20, 30, with gaps, so a move that renumbers shows up as 1, 2,
            // 3.
            Exec(
                QString("INSERT INTO Sklady (Nazev, Poradi) VALUES ('%1', %2)").arg(name).arg(++poradi * 10));
            const int sheet = LastId();
            sheets_.push_back(sheet);
            // AddBasicGroup returns 0 on success. Each sheet thus ends with two groups, which the
            // delete tests count.
            EXPECT_EQ(AddBasicGroup(sheet), 0);
            Exec(QString("INSERT INTO Skupiny (Sklad, Nazev, Kod, Zakladni) VALUES (%1, 'G', 'G', 0)")
                     .arg(sheet));
            groups_.push_back(LastId());
            // LastId is still the ID of group G inserted just above, so the item goes into G.
            Exec(QString("INSERT INTO Zasoby (Sklad, Skupina, Popis) VALUES (%1, %2, 'Item')")
                     .arg(sheet)
                     .arg(LastId()));
            items_.push_back(LastId());
        }
        // Opened in Poradi order. Moves and edits act on the row this query stands on.
        Sheets().SetSQL("SELECT * FROM Sklady ORDER BY Poradi");
        Sheets().Open();
        // The code under test updates this tab bar, so tab texts and the current index can be
        // checked without the main window.
        PriceListWindowLinks.pgcSklady = &tabs_;
    }

    TADOQuery& Sheets() { return MainData().adqSklady; }
    // Each sheet as its name followed by Poradi, e.g. "A10|B20|C30". A name ending in a digit runs
    // into the number: "List 1" with order 1 reads "List 11".
    QString Order() { return Column("SELECT Nazev || Poradi FROM Sklady ORDER BY Poradi"); }
    // Tab labels joined with "|", in tab order.
    QString TabTexts() {
        QStringList texts;
        for (int i = 0; i < tabs_.count(); ++i) texts << tabs_.tabText(i);
        return texts.join('|');
    }

    std::vector<int> sheets_, groups_, items_;
    QTabBar tabs_;
};

}  // namespace

TEST_F(SkladyTest, MovesSwapNeighboursAndKeepTheOrderWithoutGaps) {
    struct Case {
        const char* standOn;
        int step;
        const char* order;
    };
    // The cases run in sequence on the same sheets, each starting from the order the previous one
    // left. "A" +1 gives B1|A2|C3. "C" -1 then swaps C with A, giving B1|C2|A3. "B" +1 swaps B
    // with C, giving C1|B2|A3.
    const Case kCases[] = {
        // The ends cannot go further; even then nothing is renumbered.
        {"A", -1, "A10|B20|C30"}, {"C", +1, "A10|B20|C30"}, {"A", +1, "B1|A2|C3"},
        {"C", -1, "B1|C2|A3"},    {"B", +1, "C1|B2|A3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.standOn) + " " + std::to_string(c.step));
        // MoveSheet moves the sheet the query stands on.
        ASSERT_TRUE(Sheets().Locate("Nazev", c.standOn));
        MoveSheet(c.step);
        EXPECT_EQ(Order(), c.order);
        // The moved sheet stays current.
        EXPECT_EQ(Sheets().FieldByName("Nazev")->AsString(), c.standOn);
    }
}

TEST_F(SkladyTest, ArrowsOfTheSheetListMoveTheSheetAndItsTab) {
    // A is current, so the list opens on A and the arrow moves it one place later.
    Session().CurrentSheetId = sheets_[0];
    TModalDriver driver;
    driver.Press("frmSklady", "btnListDozadu").Press("frmSklady", "btnStorno");
    EXPECT_EQ(ShowSheetList(TSheetListMode::Manage, true), TShowResult::Cancel);
    EXPECT_EQ(Order(), "B1|A2|C3");
    // A's tab moves with the sheet.
    EXPECT_EQ(TabTexts(), "B|A|C");
}

TEST_F(SkladyTest, ANewSheetGoesLastWithItsBasicGroup) {
    TModalDriver driver;
    driver
        .On("frmKartaSkladu",
            [](QWidget* w) {
                TModalDriver::Click(w, "btnOK");  // an empty name is refused
                static_cast<TfrmKartaSkladu*>(w)->edtNazev->setText(QString::fromUtf8("Služby"));
                TModalDriver::Click(w, "btnOK");
            })
        .Press("frmSklady", "btnOK");
    // Queued after the handlers but before the call that shows it; it answers the first OK, given
    // with an empty name.
    dialogs_.ExpectInformation(QString::fromUtf8("Musíte zadat název listu."));
    // Mode 2 adds at once; the manage flag then switches to the new sheet.
    EXPECT_EQ(ShowSheetList(TSheetListMode::PickAdd, true), TShowResult::Ok);
    const int id = Int(QString::fromUtf8("SELECT ID FROM Sklady WHERE Nazev = 'Služby'"));
    // The highest order, 30, plus one: a new sheet keeps the fixture's gaps rather than
    // renumbering.
    EXPECT_EQ(Int(QString("SELECT Poradi FROM Sklady WHERE ID = %1").arg(id)), 31);
    EXPECT_EQ(Session().CurrentSheetId, id);
    EXPECT_EQ(TabTexts(), QString::fromUtf8("A|B|C|Služby"));
    // The new tab is last and current.
    EXPECT_EQ(tabs_.currentIndex(), 3);
    const int basic = GetBasicGroupId(id);
    ASSERT_GT(basic, 0);
    EXPECT_EQ(Value(QString("SELECT Nazev FROM Skupiny WHERE ID = %1").arg(basic)).toString(),
              QString::fromUtf8("# Nezařazeno #"));
    // The new row gets a RepID value.
    EXPECT_FALSE(Value(QString("SELECT RepID FROM Sklady WHERE ID = %1").arg(id)).toString().isEmpty());
}

TEST_F(SkladyTest, TheFirstSheetOfAnEmptyListGetsOrderOne) {
    // Requery lets the sheet query see the emptied table. With no sheets, the first order is 1.
    Exec("DELETE FROM Sklady");
    Sheets().Requery();
    TModalDriver driver;
    driver.On("frmKartaSkladu", [](QWidget* w) {
        static_cast<TfrmKartaSkladu*>(w)->edtNazev->setText("List 1");
        TModalDriver::Click(w, "btnOK");
    });
    EditSheet(true);
    EXPECT_EQ(Order(), "List 11");
}

// A new sheet whose row or basic group no row takes leaves no sheet behind (items could not be put
// in it), and the user reads why only once the save is undone: other stations wait on an open write.
TEST_F(SkladyTest, ANewSheetWhoseRowOrBasicGroupIsNotWrittenIsNotStored) {
    struct Case {
        const char* table;
        QString message;
    };
    const Case kCases[] = {
        {"Sklady", QString::fromUtf8(kSaveFailedText)},
        {"Skupiny", QString::fromUtf8("Při přidávání záznamu do \"Skupiny\" došlo k chybě")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.table);
        // RAISE(IGNORE) makes SQLite skip the insert without any error, so the code must notice
        // the missing row itself. In the Skupiny case the sheet row is written but its basic group
        // is not, and the order check below shows the sheet was not kept either.
        Exec(QString("CREATE TRIGGER Preskocit BEFORE INSERT ON %1 BEGIN SELECT RAISE(IGNORE); END")
                 .arg(c.table));
        dialogs_.ExpectError(c.message);
        // Created before the save so it observes the whole write on Con().
        TErrorDuringWrite watch(Con());
        TModalDriver driver;
        driver.On("frmKartaSkladu", [](QWidget* w) {
            static_cast<TfrmKartaSkladu*>(w)->edtNazev->setText(QString::fromUtf8("Služby"));
            TModalDriver::Click(w, "btnOK");
        });
        EditSheet(true);
        dialogs_.Verify();
        EXPECT_FALSE(watch.HeldOpen());
        EXPECT_EQ(Order(), "A10|B20|C30");
        EXPECT_FALSE(Con().InTransaction());
        // The next case reuses the trigger name, so the trigger must be dropped before the loop
        // comes round again.
        Exec("DROP TRIGGER Preskocit");
    }
}

TEST_F(SkladyTest, TheLastSheetCannotBeDeleted) {
    Exec(QString("DELETE FROM Sklady WHERE ID <> %1").arg(sheets_[0]));
    Sheets().Requery();
    // Only A is left. The delete is first asked and confirmed, then refused with a warning, so the
    // confirmation comes before the last-sheet check.
    dialogs_.ExpectQuestion("mazání CELÉHO LISTU", true)
        .ExpectWarning(QString::fromUtf8("Záznam nelze smazat: ceník musí obsahovat alespoň jeden list."));
    TModalDriver driver;
    driver.Press("frmSklady", "btnVyjmout").Press("frmSklady", "btnStorno");
    ShowSheetList(TSheetListMode::Manage, true);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Sklady"), 1);
}

TEST_F(SkladyTest, DeletingTheCurrentSheetMakesTheLastTabCurrent) {
    // C, the last tab, is current. The handler below checks that the list opens on it.
    Session().CurrentSheetId = sheets_[2];
    dialogs_.ExpectQuestion(QString::fromUtf8("mazání CELÉHO LISTU"), true);
    TModalDriver driver;
    driver.On("frmSklady", [this](QWidget* w) {
        EXPECT_EQ(Sheets().FieldByName("ID")->AsInteger(), sheets_[2]);
        TModalDriver::Click(w, "btnVyjmout");
        TModalDriver::Click(w, "btnStorno");
    });
    ShowSheetList(TSheetListMode::Manage, true);
    EXPECT_EQ(Order(), "A10|B20");
    // The sheet's groups and items go with it.
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Skupiny WHERE Sklad = %1").arg(sheets_[2])), 0);
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE Sklad = %1").arg(sheets_[2])), 0);
    // With C gone, the current sheet becomes B, now the last tab, at index 1.
    EXPECT_EQ(Session().CurrentSheetId, sheets_[1]);
    EXPECT_EQ(tabs_.currentIndex(), 1);
}

TEST_F(SkladyTest, ADeleteMeetingARecordOpenElsewhereDeletesNothing) {
    // DeleteSheet returns -2 when an item or group of the sheet is locked elsewhere, -1 when the
    // sheet row itself is, and 0 when it deletes. Each lock ends with its block.
    const QString partial =
        QString::fromUtf8("Operaci nebylo možné dokončit: některé položky nebo skupiny v listu");
    {
        SCOPED_TRACE("an item open elsewhere: nothing is deleted");
        LockHolder other(RecordLockPath("Zasoby", items_[0]), true);
        ASSERT_TRUE(other.Start());
        dialogs_.ExpectWarning(partial);
        EXPECT_EQ(DeleteSheet(sheets_[0]), -2);
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE Sklad = %1").arg(sheets_[0])), 1);
        // Two groups: the basic one and G.
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Skupiny WHERE Sklad = %1").arg(sheets_[0])), 2);
    }
    {
        // Every lock is looked at before anything goes: a half-deleted sheet would keep groups
        // whose items are lost.
        SCOPED_TRACE("a group open elsewhere: nothing is deleted either");
        LockHolder other(RecordLockPath("Skupiny", groups_[0]), true);
        ASSERT_TRUE(other.Start());
        dialogs_.ExpectWarning(partial);
        EXPECT_EQ(DeleteSheet(sheets_[0]), -2);
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE Sklad = %1").arg(sheets_[0])), 1);
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Skupiny WHERE Sklad = %1").arg(sheets_[0])), 2);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM Sklady"), 3);
    }
    {
        SCOPED_TRACE("the sheet open elsewhere");
        LockHolder other(RecordLockPath("Sklady", sheets_[1]), true);
        ASSERT_TRUE(other.Start());
        dialogs_.ExpectWarning(QString::fromUtf8(kCannotDeleteInUseText));
        // The sheet's own lock stops the delete with the in-use warning, and its item stays.
        EXPECT_EQ(DeleteSheet(sheets_[1]), -1);
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE Sklad = %1").arg(sheets_[1])), 1);
    }
    // With every lock released, the same sheet now deletes.
    EXPECT_EQ(DeleteSheet(sheets_[0]), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Sklady"), 2);
}

TEST_F(SkladyTest, ASheetDeleteThatFailsPartWayLeavesTheWholeSheet) {
    // The engine refuses the last statement, as a damaged or full database would.
    sqlite3_exec(Con().Handle(),
                 "CREATE TRIGGER refuse BEFORE DELETE ON Sklady BEGIN SELECT RAISE(ABORT, 'refused'); END",
                 nullptr, nullptr, nullptr);
    // The refusal leaves DeleteSheet as EDatabaseError. The cast discards the return value inside
    // EXPECT_THROW.
    EXPECT_THROW(static_cast<void>(DeleteSheet(sheets_[0])), EDatabaseError);
    // Items and groups removed before the refused statement are back, and no transaction is left
    // open: the whole delete was rolled back.
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE Sklad = %1").arg(sheets_[0])), 1);
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Skupiny WHERE Sklad = %1").arg(sheets_[0])), 2);
    EXPECT_FALSE(Con().InTransaction());
    // Nothing is left open: the next delete runs.
    sqlite3_exec(Con().Handle(), "DROP TRIGGER refuse", nullptr, nullptr, nullptr);
    EXPECT_EQ(DeleteSheet(sheets_[0]), 0);
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE Sklad = %1").arg(sheets_[0])), 0);
}

TEST_F(SkladyTest, ASheetOpenElsewhereShowsItsCardReadOnly) {
    LockHolder other(RecordLockPath("Sklady", sheets_[1]), true);
    ASSERT_TRUE(other.Start());
    // The card opens on the query's current row, so the query is placed on B first.
    ASSERT_TRUE(Sheets().Locate("ID", sheets_[1]));
    dialogs_.ExpectInformation(QString::fromUtf8(kRecordInUseText));
    TModalDriver driver;
    driver.On("frmKartaSkladu", [](QWidget* w) {
        auto* card = static_cast<TfrmKartaSkladu*>(w);
        EXPECT_EQ(card->edtNazev->text(), "B");
        EXPECT_FALSE(card->btnOK->isEnabled());
        // Neither the edit nor the click on the disabled OK changes anything. Storno closes the
        // card, and the order check shows nothing was saved.
        card->edtNazev->setText("X");
        TModalDriver::Click(w, "btnOK");
        TModalDriver::Click(w, "btnStorno");
    });
    EditSheet(false);
    EXPECT_EQ(Order(), "A10|B20|C30");
}

namespace {

// Group tests over the same three sheets. Picked is adqAgendaFree1, the query the picker handlers
// locate rows in.
class SkupinyTest : public SkladyTest {
protected:
    TADOQuery& Picked() { return MainData().adqAgendaFree1; }
};

}  // namespace

TEST_F(SkupinyTest, TheBasicGroupIsCopiedAsAnOrdinaryGroupButNeverEditedOrDeleted) {
    const int basic = GetBasicGroupId(sheets_[0]);
    // Shown when Opravit is clicked on the basic group in the picker.
    dialogs_.ExpectInformation(
        QString::fromUtf8("Skupinu # Nezařazeno # nelze měnit. Vyberte jinou skupinu."));
    TModalDriver driver;
    driver
        .On("frmSklSkupiny",
            [&](QWidget* w) {
                ASSERT_TRUE(Picked().Locate("ID", basic));
                TModalDriver::Click(w, "btnOpravit");
                // With these flags on the basic group, EditGroup opens the card with its name and
                // returns 0. On OK it stores a new row with Zakladni 0, counted below.
                EXPECT_EQ(EditGroup(false, true, true, sheets_[0], Picked()), 0);
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmKartaSkupiny", [](QWidget* w) {
            auto* card = static_cast<TfrmKartaSkupiny*>(w);
            EXPECT_EQ(card->edtNazev->text(), QString::fromUtf8("# Nezařazeno #"));
            TModalDriver::Click(w, "btnOK");
        });
    EXPECT_EQ(ShowGroupPicker(sheets_[0]), TShowResult::Ok);
    Picked().Close();
    EXPECT_EQ(Int(QString::fromUtf8(
                  "SELECT COUNT(*) FROM Skupiny WHERE Nazev = '# Nezařazeno #' AND Zakladni = 0")),
              1);
    // The basic group itself is unchanged.
    EXPECT_EQ(GetBasicGroupId(sheets_[0]), basic);

    MainData().adqSkupiny.SetSQL(QString("SELECT * FROM Skupiny WHERE Sklad = %1").arg(sheets_[0]));
    MainData().adqSkupiny.Open();
    ASSERT_TRUE(MainData().adqSkupiny.Locate("ID", basic));
    // The delete is asked first and refused after confirmation. DeleteGroup works on adqSkupiny's
    // current row and returns -1 here.
    dialogs_.ExpectQuestion(QString::fromUtf8("mazání CELÉ SKUPINY"), true)
        .ExpectInformation(QString::fromUtf8("Skupinu # Nezařazeno # nelze mazat."));
    EXPECT_EQ(DeleteGroup(), -1);
    EXPECT_EQ(GetBasicGroupId(sheets_[0]), basic);
}

TEST_F(SkupinyTest, AGroupIsDeletedWithItsItemsUnlessOneIsOpenElsewhere) {
    TADOQuery& groups = MainData().adqSkupiny;
    groups.SetSQL(QString("SELECT * FROM Skupiny WHERE Sklad = %1").arg(sheets_[0]));
    groups.Open();
    ASSERT_TRUE(groups.Locate("ID", groups_[0]));
    {
        LockHolder other(RecordLockPath("Zasoby", items_[0]), true);
        ASSERT_TRUE(other.Start());
        dialogs_.ExpectQuestion(QString::fromUtf8("mazání CELÉ SKUPINY"), true)
            .ExpectWarning(QString::fromUtf8("Operaci nebylo možné dokončit: některé položky v listu"));
        // -2: an item of the group is held elsewhere, and both the group and the item stay.
        EXPECT_EQ(DeleteGroup(), -2);
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Skupiny WHERE ID = %1").arg(groups_[0])), 1);
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE ID = %1").arg(items_[0])), 1);
    }
    dialogs_.ExpectQuestion(QString::fromUtf8("mazání CELÉ SKUPINY"), true);
    // With the lock released, the confirmed delete returns 0.
    EXPECT_EQ(DeleteGroup(), 0);
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Skupiny WHERE ID = %1").arg(groups_[0])), 0);
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE ID = %1").arg(items_[0])), 0);
    // Only the group's own items went.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby"), 2);
}

TEST_F(SkupinyTest, AGroupDeleteThatFailsPartWayLeavesTheGroupWithItsItems) {
    TADOQuery& groups = MainData().adqSkupiny;
    groups.SetSQL(QString("SELECT * FROM Skupiny WHERE Sklad = %1").arg(sheets_[0]));
    groups.Open();
    ASSERT_TRUE(groups.Locate("ID", groups_[0]));
    // The engine refuses the group's own row after its items have gone.
    sqlite3_exec(Con().Handle(),
                 "CREATE TRIGGER refuse BEFORE DELETE ON Skupiny BEGIN SELECT RAISE(ABORT, 'refused'); END",
                 nullptr, nullptr, nullptr);
    dialogs_.ExpectQuestion(QString::fromUtf8("mazání CELÉ SKUPINY"), true);
    // The items are deleted before the group row, so the refusal comes after they are gone. The
    // exception carries the engine error out, and the rollback brings the item back.
    EXPECT_THROW(static_cast<void>(DeleteGroup()), EDatabaseError);
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE ID = %1").arg(items_[0])), 1);
    EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Skupiny WHERE ID = %1").arg(groups_[0])), 1);
    EXPECT_FALSE(Con().InTransaction());
    // The error is told by whoever catches it; a "please wait" left standing would say the
    // delete still runs.
    EXPECT_FALSE(TfrmWorking::Instance()->isVisible());
    sqlite3_exec(Con().Handle(), "DROP TRIGGER refuse", nullptr, nullptr, nullptr);
}

TEST_F(SkupinyTest, AGroupOpenElsewhereIsShownReadOnlyFromThePicker) {
    LockHolder other(RecordLockPath("Skupiny", groups_[1]), true);
    ASSERT_TRUE(other.Start());
    dialogs_.ExpectInformation(QString::fromUtf8(kRecordInUseText));
    TModalDriver driver;
    driver
        .On("frmSklSkupiny",
            [&](QWidget* w) {
                // Opravit on a locked group shows the in-use notice and opens a read-only card.
                // The card handler cancels it, then this handler cancels the picker.
                ASSERT_TRUE(Picked().Locate("ID", groups_[1]));
                TModalDriver::Click(w, "btnOpravit");
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmKartaSkupiny", [](QWidget* w) {
            EXPECT_FALSE(static_cast<TfrmKartaSkupiny*>(w)->btnOK->isEnabled());
            TModalDriver::Click(w, "btnStorno");
        });
    // groups_[1] belongs to sheet B, so the picker is opened for that sheet.
    EXPECT_EQ(ShowGroupPicker(sheets_[1]), TShowResult::Cancel);
}

TEST_F(SkupinyTest, AGroupOutsideThePickerNeedsTheGroupPanel) {
    MainData().adqSkupiny.SetSQL("SELECT * FROM Skupiny");
    MainData().adqSkupiny.Open();
    dialogs_.ExpectInformation(QString::fromUtf8("zapněte nejprve zobrazení skupin"));
    // While GroupPanelShown does not report true, adding a group this way is refused with a notice
    // and returns -1.
    EXPECT_EQ(EditGroup(true, false, false, sheets_[0], MainData().adqSkupiny), -1);

    bool buttonsUpdated = false;
    // With the panel reported shown, the add goes ahead and the price-list buttons are refreshed
    // through the second callback.
    PriceListWindowLinks.GroupPanelShown = [] { return true; };
    PriceListWindowLinks.UpdatePriceListButtons = [&] { buttonsUpdated = true; };
    TModalDriver driver;
    driver.On("frmKartaSkupiny", [](QWidget* w) {
        auto* card = static_cast<TfrmKartaSkupiny*>(w);
        card->edtKod->setText("KAB");
        card->edtNazev->setText("Kabely");
        TModalDriver::Click(w, "btnOK");
    });
    // The query ends on the new row: named Kabely, in sheet A, and not basic.
    EXPECT_EQ(EditGroup(true, false, false, sheets_[0], MainData().adqSkupiny), 0);
    EXPECT_EQ(MainData().adqSkupiny.FieldByName("Nazev")->AsString(), "Kabely");
    EXPECT_EQ(MainData().adqSkupiny.FieldByName("Sklad")->AsInteger(), sheets_[0]);
    EXPECT_FALSE(MainData().adqSkupiny.FieldByName("Zakladni")->AsBoolean());
    EXPECT_TRUE(buttonsUpdated);
}

TEST_F(SkupinyTest, ASheetAndGroupChoiceNeedsTheSheetFirstAndLeavesTheSheetQueryAsItFoundIt) {
    const char* const kAskForSheet = "list napřed";
    QLineEdit sheetEdit, groupEdit;
    // The text given here is the notice shown when a group is asked for before a sheet.
    TSheetGroupChoice choice(kAskForSheet);
    choice.ShowIn(&sheetEdit, &groupEdit);

    // No sheet yet: the user is told, and no picker comes up.
    dialogs_.ExpectInformation(QString::fromUtf8(kAskForSheet));
    choice.PickGroup();
    // No picker was opened, and the group stays 0.
    EXPECT_EQ(choice.GroupId(), 0);

    // The price-list window works on the open sheet query: picking leaves it open.
    TModalDriver driver;
    driver
        .On("frmSklady",
            [this](QWidget* w) {
                ASSERT_TRUE(Sheets().Locate("ID", sheets_[1]));
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmSklSkupiny", [this](QWidget* w) {
            ASSERT_TRUE(Picked().Locate("ID", groups_[1]));
            TModalDriver::Click(w, "btnOK");
        });
    choice.PickSheet();
    // The query was open before picking, so it is left open.
    EXPECT_TRUE(Sheets().Active());
    choice.PickGroup();
    EXPECT_EQ(choice.SheetId(), sheets_[1]);
    EXPECT_EQ(sheetEdit.text(), "B");
    // G of sheet B, shown in groupEdit by its name.
    EXPECT_EQ(choice.GroupId(), groups_[1]);
    EXPECT_EQ(groupEdit.text(), "G");

    // Opened only for the picker, the query is closed again; another sheet forgets the group.
    Sheets().Close();
    driver.On("frmSklady", [this](QWidget* w) {
        ASSERT_TRUE(Sheets().Locate("ID", sheets_[2]));
        TModalDriver::Click(w, "btnOK");
    });
    choice.PickSheet();
    EXPECT_FALSE(Sheets().Active());
    EXPECT_EQ(choice.SheetId(), sheets_[2]);
    EXPECT_EQ(sheetEdit.text(), "C");
    // Choosing another sheet clears the group ID and its text.
    EXPECT_EQ(choice.GroupId(), 0);
    EXPECT_TRUE(groupEdit.text().isEmpty());
    // Every queued handler was used.
    driver.Verify();
}

// A group another station moved to another sheet, with its items, while its card stood open here
// stays with them when the card is saved.
TEST_F(SkupinyTest, AGroupMovedElsewhereWhileItsCardWasOpenStaysWithItsItems) {
    MainData().adqSkupiny.SetSQL("SELECT * FROM Skupiny");
    MainData().adqSkupiny.Open();
    ASSERT_TRUE(MainData().adqSkupiny.Locate("ID", groups_[0]));
    PriceListWindowLinks.GroupPanelShown = [] { return true; };
    TModalDriver driver;
    driver.On("frmKartaSkupiny", [this](QWidget* w) {
        // While the card stands open, the group and its item are moved to sheet B, as another
        // station would do.
        Exec(QString("UPDATE Skupiny SET Sklad = %1 WHERE ID = %2").arg(sheets_[1]).arg(groups_[0]));
        Exec(QString("UPDATE Zasoby SET Sklad = %1 WHERE Skupina = %2").arg(sheets_[1]).arg(groups_[0]));
        static_cast<TfrmKartaSkupiny*>(w)->edtNazev->setText("Kabely");
        TModalDriver::Click(w, "btnOK");
    });
    // EditGroup is given sheet A, yet the save keeps B: the group's sheet is not overwritten from
    // what the card was opened with.
    EXPECT_EQ(EditGroup(false, false, false, sheets_[0], MainData().adqSkupiny), 0);
    driver.Verify();
    EXPECT_EQ(Int(QString("SELECT Sklad FROM Skupiny WHERE ID = %1").arg(groups_[0])), sheets_[1]);
    EXPECT_EQ(Column(QString("SELECT Nazev FROM Skupiny WHERE ID = %1").arg(groups_[0])), "Kabely");
    EXPECT_EQ(Int(QString("SELECT Sklad FROM Zasoby WHERE ID = %1").arg(items_[0])), sheets_[1]);
}

// Another station stores a new item into a group or sheet (its check found them standing) while this
// station deletes them: the delete, which had found no items, waits for that write and then takes
// the new item along, instead of leaving it in a group or sheet that is gone.
TEST_F(SkupinyTest, ADeleteTakesAlongAnItemAnotherStationStoredWhileItWaited) {
    struct Case {
        const char* name;
        bool sheet;  // the whole sheet, else one of its groups
    };
    const Case kCases[] = {{"a group", false}, {"a sheet", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each pass builds its own sheet with a basic group and an empty group P, so the delete
        // finds no items at first.
        Exec("INSERT INTO Sklady (Nazev, Poradi) VALUES ('Prázdný', 99)");
        const int sheet = LastId();
        ASSERT_EQ(AddBasicGroup(sheet), 0);
        Exec(QString("INSERT INTO Skupiny (Sklad, Nazev, Kod, Zakladni) VALUES (%1, 'Prázdná', 'P', 0)")
                 .arg(sheet));
        const int group = LastId();
        // Closed first because the previous pass left it open on another sheet.
        MainData().adqSkupiny.Close();
        MainData().adqSkupiny.SetSQL(QString("SELECT * FROM Skupiny WHERE Sklad = %1").arg(sheet));
        MainData().adqSkupiny.Open();
        ASSERT_TRUE(MainData().adqSkupiny.Locate("ID", group));

        // Its own connection to the same database file. After Start, its item insert stands as
        // another station's write that the delete must wait on.
        StationWriting other(Con().FileName(),
                             QString("INSERT INTO Zasoby (Sklad, Skupina, Popis) VALUES (%1, %2, 'Nová')")
                                 .arg(sheet)
                                 .arg(group));
        ASSERT_TRUE(other.Start());
        // Called when the delete has to wait. Finishing the other write here lets its item land,
        // so the delete then takes it along.
        TStationWait wait([&] { EXPECT_TRUE(other.Finish()); });
        if (c.sheet) {
            // DeleteSheet takes the ID directly and asks no question; DeleteGroup asks first.
            EXPECT_EQ(DeleteSheet(sheet), 0);
        } else {
            dialogs_.ExpectQuestion(QString::fromUtf8("mazání CELÉ SKUPINY"), true);
            EXPECT_EQ(DeleteGroup(), 0);
        }
        // The delete waited exactly once.
        EXPECT_EQ(wait.waits, 1);
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Skupiny WHERE ID = %1").arg(group)), 0);
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM Zasoby WHERE Skupina = %1").arg(group)), 0);
        // No item is left pointing at a group that is gone.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Skupina NOT IN (SELECT ID FROM Skupiny)"), 0);
    }
}

// A name of blanks names nothing: the sheet and group cards refuse it as they refuse an empty one,
// and the field keeps what was typed for the user to mend; a name with blanks around it is a name.
TEST_F(SkupinyTest, ANameOfBlanksIsRefusedOnTheSheetAndGroupCardsAndTheFieldKeepsIt) {
    PriceListWindowLinks.GroupPanelShown = [] { return true; };
    struct Case {
        const char* window;
        const char* message;
        std::function<void()> open;
        const char* table;
    };
    // Each case opens a card through its usual call and names the table its row goes to.
    const Case kCases[] = {
        {"frmKartaSkladu", "Musíte zadat název listu.", [] { EditSheet(true); }, "Sklady"},
        {"frmKartaSkupiny", "Musíte zadat název skupiny.",
         [this] { EditGroup(true, false, false, sheets_[0], MainData().adqSkupiny); }, "Skupiny"},
    };
    MainData().adqSkupiny.SetSQL("SELECT * FROM Skupiny");
    MainData().adqSkupiny.Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.window);
        // Row count before, to show that exactly one row is added.
        const int rows = Int(QString("SELECT COUNT(*) FROM %1").arg(c.table));
        // Two refusals per card, one for each blank name typed.
        dialogs_.ExpectInformation(QString::fromUtf8(c.message))
            .ExpectInformation(QString::fromUtf8(c.message));
        TModalDriver driver;
        driver.On(c.window, [](QWidget* w) {
            auto* name = w->findChild<QLineEdit*>("edtNazev");
            ASSERT_NE(name, nullptr);
            ASSERT_TRUE(FocusOn(name));
            // A plain space, then no-break space, space, no-break space. Both are refused as
            // blank.
            for (const QString& typed : {QString(" "), QString::fromUtf8("\u00a0 \u00a0")}) {
                // Each try starts from an empty field. After the loop the field still holds the
                // second try.
                name->clear();
                QTest::keyClicks(name, typed);
                TModalDriver::Click(w, "btnOK");
                EXPECT_TRUE(w->isVisible());
                EXPECT_EQ(name->text(), typed);
            }
            // Typed after what is left, so the stored name is no-break space, space, no-break
            // space, "Kabely", space. Blanks around a real name are kept, not trimmed.
            QTest::keyClicks(name, "Kabely ");
            TModalDriver::Click(w, "btnOK");
        });
        c.open();
        EXPECT_EQ(Int(QString("SELECT COUNT(*) FROM %1").arg(c.table)), rows + 1);
        EXPECT_EQ(Int(QString::fromUtf8("SELECT COUNT(*) FROM %1 WHERE Nazev = '\u00a0 \u00a0Kabely '")
                          .arg(c.table)),
                  1);
    }
}
