/*
 * Tests the list dialog kit against a real database created for each test: SetUp makes a Kody
 * table holding the codes A, B and C, with IDs in insertion order, and opens a query over it
 * ordered by ID. Each dialog is built over that query. TTestList routes the kit's add, edit and
 * may-delete hooks through replaceable lambdas and records every hook call in calls. A test
 * therefore steers what a card does, then checks both where the query stands and which hooks ran.
 * Questions and warnings are answered by TScriptedDialogs from what each test expects.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "common/ActiveWindow.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "widgets/ListDialog.h"
#include "widgets/VnDBGrids.h"

namespace {

// A list of its own as a subsystem writes one: it says what it shows and what its cards do, here
// statements run straight on the table and a record of what the kit asked for.
class TTestList : public TListDialog {
public:
    TTestList(TADOQuery& query, const TListSetup& setup) : TListDialog(query, setup, nullptr) {}

    using TListDialog::CurrentID;

    // Defaults: adding saves nothing (0), editing reports no change and deleting is allowed; cases
    // replace these before clicking.
    std::function<int()> onAdd = [] { return 0; };
    std::function<bool(int)> onEdit = [](int) { return false; };
    std::function<bool()> mayDelete = [] { return true; };
    // Each hook appends its name and ID, so an empty vector means no card opened and nothing was
    // deleted.
    std::vector<QString> calls;
    // Set only by KeepChoice; tests read a non-zero value as a choice having been kept, which
    // relies on the table's IDs never being 0.
    int kept = 0;

protected:
    int AddRecord() override {
        calls.push_back("add");
        return onAdd();
    }
    bool EditRecord(int id) override {
        calls.push_back(QString("edit %1").arg(id));
        return onEdit(id);
    }
    bool MayDelete() override { return mayDelete(); }
    bool DeleteRecord(int id) override {
        calls.push_back(QString("delete %1").arg(id));
        // Deletes through the connection, not the query, so RecordCount only drops once the kit
        // re-reads, as the delete test expects.
        Query().Connection()->Execute(QString("DELETE FROM Kody WHERE ID = %1").arg(id));
        return true;
    }
    void KeepChoice() override { kept = CurrentID(); }
};

class ListDialogTest : public TempDirTest {
protected:
    TADOConnection con;
    TADOQuery query{&con};

    // The rows are inserted before the query opens, so it starts with three rows and stands on A.
    void SetUp() override {
        TADOConnection::CreateDatabase(PathOf("Kody.MDB"));
        con.Open(PathOf("Kody.MDB"));
        con.Execute("CREATE TABLE Kody (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, Zkratka STRING(10))");
        for (const char* code : {"A", "B", "C"}) Insert(code);
        query.SetSQL("SELECT * FROM Kody ORDER BY ID");
        query.Open();
    }

    // Returns the new row's ID as MAX(ID), which holds because IDs only grow and nothing else
    // writes meanwhile.
    int Insert(const QString& code) {
        con.Execute(QString("INSERT INTO Kody (Zkratka) VALUES ('%1')").arg(code));
        return static_cast<int>(con.OpenRowset("SELECT MAX(ID) FROM Kody")->Value(0, 0).toInt());
    }

    // The plain setup: as the first test shows, it gives no copy button and, without help text, no
    // help label.
    static TListSetup CodeList() {
        return {.name = "frmKody",
                .caption = "Kódy",
                .gridName = "grKody",
                .columns = {{"Zkratka", "Zkratka", 80}},
                .buttons = CodeListButtons()};
    }

    // The code of the row the query stands on, not of the row the grid shows as selected.
    QString Current() { return query.FieldByName("Zkratka")->AsString(); }
};

TEST_F(ListDialogTest, TheSetupNamesTheWindowItsGridAndOnlyTheButtonsAskedForInTheirTabOrder) {
    TListSetup setup = CodeList();
    setup.buttons = RecordListButtons("Přidat nový kód");
    setup.help = "Nápověda";
    TTestList list(query, setup);
    EXPECT_EQ(list.objectName(), "frmKody");
    EXPECT_EQ(list.windowTitle(), QString::fromUtf8("Kódy"));
    EXPECT_EQ(list.grList->objectName(), "grKody");
    EXPECT_EQ(list.grList->Columns().ColumnAt(0)->Width(), 80);
    ASSERT_NE(list.lblNapoveda, nullptr);
    EXPECT_EQ(list.btnPridat->text(), QString::fromUtf8("Přidat nový kód"));
    EXPECT_TRUE(list.btnOK->isDefault());

    // Tab goes from the grid down the column as the setup lists the buttons.
    std::vector<QString> order;
    // Follows the focus chain until it wraps back to the grid; the cap of 20 ends the loop should
    // the chain never return.
    for (QWidget* w = list.grList->nextInFocusChain(); w != list.grList && order.size() < 20;
         w = w->nextInFocusChain())
        if (auto* b = qobject_cast<QPushButton*>(w)) order.push_back(b->objectName());
    const std::vector<QString> expected = {"btnOK",      "btnVyjmout", "btnStorno",   "btnPridat",
                                           "btnOpravit", "btnObnovit", "btnKopirovat"};
    EXPECT_EQ(order, expected);

    TTestList plain(query, CodeList());
    EXPECT_EQ(plain.btnKopirovat, nullptr);
    EXPECT_EQ(plain.lblNapoveda, nullptr);
}

TEST_F(ListDialogTest, ButtonsThatNeedARowFollowWhetherTheListHasOne) {
    TListSetup setup = CodeList();
    // Only the buttons listed here are tied to there being a current row.
    setup.rowButtons = {TStandardButton::OK, TStandardButton::Vyjmout};
    TTestList list(query, setup);
    list.UpdateButtons();
    EXPECT_TRUE(list.btnOK->isEnabled());
    con.Execute("DELETE FROM Kody");
    // The query is re-read so the kit sees an empty list before it updates the buttons.
    query.Requery();
    list.UpdateButtons();
    EXPECT_FALSE(list.btnOK->isEnabled());
    EXPECT_FALSE(list.btnVyjmout->isEnabled());
    // Not named as needing a row: it stays, and its card decides.
    EXPECT_TRUE(list.btnOpravit->isEnabled());
    EXPECT_TRUE(list.btnPridat->isEnabled());
}

TEST_F(ListDialogTest, ANewRecordIsStoodOnAndAnEditedOneRefreshedOnlyWhenTheCardSaysSo) {
    TTestList list(query, CodeList());
    int added = 0;
    // Returning the new ID makes the kit re-read and stand on that row.
    list.onAdd = [&] { return added = Insert("D"); };
    list.btnPridat->click();
    EXPECT_EQ(Current(), "D");
    EXPECT_EQ(list.CurrentID(), added);

    // A card that saved nothing (0) leaves the list where it stood, unread.
    query.Locate("Zkratka", "A");
    // The card inserts E but reports 0, so the kit does not re-read: the query still counts 4 rows
    // (A, B, C, D) although the table holds 5.
    list.onAdd = [&] {
        Insert("E");
        return 0;
    };
    list.btnPridat->click();
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(query.RecordCount(), 4);

    list.onEdit = [&](int id) {
        con.Execute(QString("UPDATE Kody SET Zkratka = 'AA' WHERE ID = %1").arg(id));
        return true;
    };
    // This card reports a change, so the kit re-reads: the count of 5 shows that E, inserted
    // earlier, is now seen too.
    list.btnOpravit->click();
    EXPECT_EQ(Current(), "AA");
    EXPECT_EQ(query.RecordCount(), 5);
}

TEST_F(ListDialogTest, DeletingAsksFirstAndStandsOnTheRowAfter) {
    TTestList list(query, CodeList());
    query.Locate("Zkratka", "B");
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRecordDelete), false);
        list.btnVyjmout->click();
        dialogs.Verify();
    }
    EXPECT_EQ(query.RecordCount(), 3);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRecordDelete), true);
        list.btnVyjmout->click();
        dialogs.Verify();
    }
    EXPECT_EQ(query.RecordCount(), 2);
    // B was the middle row, so the list moves on to C, the row after it.
    EXPECT_EQ(Current(), "C");
    // The last row gives way to the one before it.
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRecordDelete), true);
        // C is now the last row, so the list steps back to A.
        list.btnVyjmout->click();
    }
    EXPECT_EQ(Current(), "A");

    // A list that refuses (it has told the user) asks nothing.
    list.mayDelete = [] { return false; };
    // No question is scripted here, so any question the kit asked would go unanswered.
    TScriptedDialogs dialogs;
    list.btnVyjmout->click();
    EXPECT_EQ(query.RecordCount(), 1);
}

TEST_F(ListDialogTest, AHiddenOrDisabledButtonDoesNothingWhateverClicksIt) {
    TTestList list(query, CodeList());
    list.btnPridat->hide();
    // click() is called directly, as code rather than the user would; the kit must still ignore
    // the hidden or disabled button.
    list.btnPridat->click();
    list.btnOpravit->setEnabled(false);
    list.btnOpravit->click();
    list.btnVyjmout->hide();
    TScriptedDialogs dialogs;  // no question may come
    list.btnVyjmout->click();
    EXPECT_TRUE(list.calls.empty());
}

TEST_F(ListDialogTest, ADoubleClickAndEnterChooseOrOpenAsTheListIsUsed) {
    struct Case {
        TListUse use;
        TListEnter enter;
        // With a key of 0, the case calls OpenRow directly, as a double click does.
        Qt::Key key;  // 0: a double click
        bool chosen;
        bool opened;
    };
    // Enter always chooses when the setup says Chooses; with AsDoubleClick it follows the list's
    // use, choosing when picking and opening the card when managing.
    const Case kCases[] = {
        {TListUse::Pick, TListEnter::Chooses, Qt::Key(0), true, false},
        {TListUse::Manage, TListEnter::Chooses, Qt::Key(0), false, true},
        {TListUse::Pick, TListEnter::Chooses, Qt::Key_Return, true, false},
        {TListUse::Manage, TListEnter::Chooses, Qt::Key_Return, true, false},
        {TListUse::Manage, TListEnter::AsDoubleClick, Qt::Key_Enter, false, true},
        {TListUse::Pick, TListEnter::AsDoubleClick, Qt::Key_Enter, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(QString("use %1 enter %2 key %3")
                         .arg(static_cast<int>(c.use))
                         .arg(static_cast<int>(c.enter))
                         .arg(c.key)
                         .toStdString());
        TListSetup setup = CodeList();
        setup.enter = c.enter;
        TTestList list(query, setup);
        list.SetUse(c.use);
        query.Locate("Zkratka", "B");
        // The dialog must be shown and active before the key click reaches its grid.
        ASSERT_TRUE(ShowActive(&list));
        if (c.key == 0) {
            list.OpenRow();
        } else {
            QTest::keyClick(list.grList, c.key);
        }
        // A kept ID and an OK result both mean chosen; a recorded call means the edit card opened.
        EXPECT_EQ(list.result() == kResultOk, c.chosen);
        EXPECT_EQ(list.kept != 0, c.chosen);
        EXPECT_EQ(!list.calls.empty(), c.opened);
        // Hidden so the next case's dialog becomes the active window.
        list.hide();
    }

    // A list whose OK is hidden (browsing) chooses nothing by Enter.
    TTestList browse(query, CodeList());
    browse.btnOK->hide();
    ASSERT_TRUE(ShowActive(&browse));
    QTest::keyClick(browse.grList, Qt::Key_Return);
    EXPECT_EQ(browse.kept, 0);
}

TEST_F(ListDialogTest, RefreshingTellsOfARowAnotherStationDeletedOnlyWhereTheListAsksForIt) {
    for (bool report : {false, true}) {
        SCOPED_TRACE(report);
        TListSetup setup = CodeList();
        setup.reportVanishedRow = report;
        TTestList list(query, setup);
        const int id = Insert("X");
        query.Requery();
        // The query stands on X, which is then deleted behind its back, as another station would.
        query.Locate("ID", id);
        con.Execute(QString("DELETE FROM Kody WHERE ID = %1").arg(id));
        TScriptedDialogs dialogs;
        if (report) dialogs.ExpectWarning(QString::fromUtf8(kRecordVanishedText));
        list.btnObnovit->click();
        dialogs.Verify();
        // Whether or not it warns, the list no longer stands on the vanished row.
        EXPECT_NE(list.CurrentID(), id);
    }
}

}  // namespace
