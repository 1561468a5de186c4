/*
 * Drives a live data-aware grid with Qt test events and checks its in-place editor: when it opens,
 * where it sits, which keys and pastes it takes, which button and list it offers, and when its
 * text reaches the record. Before each test the fixture builds two in-memory tables, joins them
 * with a lookup field, places the grid with four 90-pixel columns and shows the window. Helpers
 * send keys to whichever widget holds the focus, so typing reaches the editor once it opens. Each
 * test moves the dataset and the selected column, acts, and then reads back the editor, the grid
 * and the table's state, which is dsEdit while a change is pending and dsBrowse once it is posted
 * or cancelled.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "GridWindow.h"
#include "common/Artifacts.h"
#include "common/ScriptedDialogs.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Application.h"
#include "widgets/VnDBGridInplace.h"
#include "widgets/VnDBGrids.h"

namespace {

// An editable grid over goods with a unit (offered from a pick list) and a group (a lookup into a
// second table by its key).
struct InplaceFixture : ::testing::Test, GridWindow {
    // Declared before table, so it is destroyed after table, whose lookup field refers to it.
    TMemTable groups;
    TMemTable table;
    // The grid is placed on this source; as a member it lives on until TearDown has deleted the
    // grid.
    TDataSource source{&table};

    void SetUp() override {
        groups.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        groups.FieldDefs().Add(QStringLiteral("Nazev"), ftString, 20);
        groups.CreateTable();
        // Three groups with ID 1 to 3; the lookup test relies on this count and on "Barvy" being
        // the third.
        const char* const names[] = {"Nářadí", "Spojovací materiál", "Barvy"};
        for (int i = 0; i < 3; ++i) {
            groups.Append();
            groups.FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
            groups.FieldByName(QStringLiteral("Nazev"))->SetAsString(QString::fromUtf8(names[i]));
            groups.Post();
        }
        groups.First();

        table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("Nazev"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Jednotka"), ftString, 10);
        table.FieldDefs().Add(QStringLiteral("Skupina"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("SkupinaNazev"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Cena"), ftFloat);
        table.CreateTable();
        // The lookup is set up after CreateTable: SkupinaNazev is found by matching this table's
        // Skupina against ID in groups and showing that group's Nazev.
        TField* lookup = table.FieldByName(QStringLiteral("SkupinaNazev"));
        lookup->SetFieldKind(fkLookup);
        lookup->SetLookupDataSet(&groups);
        lookup->SetKeyFields(QStringLiteral("Skupina"));
        lookup->SetLookupKeyFields(QStringLiteral("ID"));
        lookup->SetLookupResultField(QStringLiteral("Nazev"));
        // Eight records: ID i, Nazev "Položka i", Jednotka "ks", Skupina 2 and Cena i + 0.5, so
        // record 2 has 2.5; the tests' expected texts follow from these values.
        for (int i = 1; i <= 8; ++i) {
            table.Append();
            table.FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
            table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Položka %1").arg(i));
            table.FieldByName(QStringLiteral("Jednotka"))->SetAsString(QStringLiteral("ks"));
            table.FieldByName(QStringLiteral("Skupina"))->SetAsInteger(2);
            table.FieldByName(QStringLiteral("Cena"))->SetAsFloat(i + 0.5);
            table.Post();
        }
        table.First();

        // The assertion stops every test at once if the placed grid does not allow editing, since
        // most tests depend on it.
        PlaceGrid(source, QStringLiteral("grdZbozi"), 420, 200);
        ASSERT_TRUE(grid->Options() & dgEditing);
        // Only four columns are shown; Cena stays off the grid until a test adds it.
        UseColumns();
        ShowWindow();
    }

    void TearDown() override { DeleteGrid(); }

    void UseColumns() {
        // The columns are rebuilt from scratch, and processEvents lets the grid lay them out
        // before a test selects one.
        grid->Columns().Clear();
        for (const char* name : {"ID", "Nazev", "Jednotka", "SkupinaNazev"}) {
            TColumn* column = grid->Columns().AddColumn();
            column->SetFieldName(QString::fromLatin1(name));
            column->SetWidth(90);
        }
        QApplication::processEvents();
    }

    // Returns nullptr when no column shows the field; callers dereference the result, so only
    // names added by UseColumns or by a test may be passed.
    TColumn* Column(const char* name) {
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns()[i]->FieldName() == QLatin1String(name)) return grid->Columns()[i];
        return nullptr;
    }
    // Makes the named column current on the current record.
    void GoToColumn(const char* name) {
        // Index() counts among data columns only; DataToRawColumn turns it into the grid column
        // number that SelectColumn takes, which is larger when columns come before the data.
        grid->SelectColumn(grid->DataToRawColumn(Column(name)->Index()), 0);
        ASSERT_EQ(grid->SelectedColumn(), Column(name));
    }
    void GoToRecord(int id) { ASSERT_TRUE(table.Locate(QStringLiteral("ID"), id)); }
    QString Text(const char* field) { return table.FieldByName(QString::fromLatin1(field))->AsString(); }
    TDBGridInplaceEdit* Editor() { return grid->InplaceEdit(); }
    bool EditorShown() { return Editor() && Editor()->isVisible(); }
    // Keys go where the keyboard is: to the editor while it has the focus.
    QWidget* Focused() { return QApplication::focusWidget() ? QApplication::focusWidget() : grid; }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Focused(), key, mods);
    }
    void Type(const QString& text) {
        // Each character goes through toLatin1, so only Latin-1 text can be typed this way; the
        // search test sends its accented letter as its own key event.
        for (const QChar c : text) QTest::keyClick(Focused(), c.toLatin1());
    }
    // In editor coordinates, as the QTest mouse calls on Editor() expect.
    QPoint ButtonCenter() { return Editor()->ButtonRect().center(); }
    void SetPickList(const QStringList& items) {
        // processEvents lets the grid take the new list before a test opens the editor.
        Column("Jednotka")->SetPickList(&items);
        QApplication::processEvents();
    }
};

using InplaceTest = InplaceFixture;

// ---- editing a cell ------------------------------------------------------------------------------------

TEST_F(InplaceTest, F2ShowsTheEditorOverTheCellAndEnterStoresTheText) {
    // Record 3 has Nazev "Položka 3".
    GoToRecord(3);
    GoToColumn("Nazev");
    // Moving the focus into the grid's own editor counts as no leaving or entering, so both
    // counters must stay at zero.
    int enters = 0, exits = 0;
    grid->OnEnter = [&enters](QObject*) { ++enters; };
    grid->OnExit = [&exits](QObject*) { ++exits; };
    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorShown());
    EXPECT_TRUE(grid->EditorMode());
    // The editor covers exactly the current cell.
    EXPECT_EQ(Editor()->geometry(), grid->CellRect(grid->Col(), grid->Row()).ToQRect());
    EXPECT_EQ(Editor()->text(), QStringLiteral("Položka 3"));
    EXPECT_TRUE(Editor()->hasFocus());
    // 20 is the size given to Nazev in SetUp.
    EXPECT_EQ(Editor()->maxLength(), 20);

    Key(Qt::Key_End);
    Type(QStringLiteral("b"));
    // The first typed key puts the table into dsEdit, though the field keeps its old text until
    // Enter.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Položka 3")) << "nothing is stored while typing";
    Key(Qt::Key_Return);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Položka 3b"));
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(enters + exits, 0) << "the focus never left the grid for the window";

    // Leaving the row posts the record.
    Key(Qt::Key_Down);
    // The move posts the record; ID 4 shows that the cursor really moved down one.
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
    GoToRecord(3);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Položka 3b"));
}

// A text cell keeps to one line what the user pastes into it; a text stored with a tab (an older
// database) is shown as it is stored, and keeps its tab where the user types or pastes beside it.
TEST_F(InplaceTest, APastedTextKeepsToOneLineAndAStoredOneStaysAsStored) {
    // The tab is stored through the table directly, so no editor rule touches it.
    GoToRecord(3);
    table.Edit();
    table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Kabel\tCYKY"));
    table.Post();
    GoToColumn("Nazev");
    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->text(), QStringLiteral("Kabel\tCYKY"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Kabel\tCYKY"));

    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorShown());
    Key(Qt::Key_End);
    Type(QStringLiteral("X"));
    EXPECT_EQ(Editor()->text(), QStringLiteral("Kabel\tCYKYX"));
    Key(Qt::Key_Home);
    Type(QStringLiteral("N"));
    EXPECT_EQ(Editor()->text(), QStringLiteral("NKabel\tCYKYX"));
    // Backspace after typing "N" removes it, and End with Backspace removes the "X", leaving
    // "Kabel\tCYKY" before the paste.
    Key(Qt::Key_Backspace);
    Key(Qt::Key_End);
    Key(Qt::Key_Backspace);
    // Worked example: " 3x\t1,5\r\n" arrives as " 3x 1,5 ", the tab becoming one space and the CR
    // LF pair one space more, while the stored tab before it stays.
    QApplication::clipboard()->setText(QStringLiteral(" 3x\t1,5\r\n"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Editor()->text(), QStringLiteral("Kabel\tCYKY 3x 1,5 "));
    Key(Qt::Key_Return);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Kabel\tCYKY 3x 1,5 "));
}

TEST_F(InplaceTest, TypingOpensTheEditorWithTheCharacterAndLeavingTheRowPosts) {
    GoToRecord(2);
    GoToColumn("Nazev");
    // With no editor open, the first character both opens it and replaces the cell's text.
    Type(QStringLiteral("Vrtak"));
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->text(), QStringLiteral("Vrtak")) << "the first character replaces the old text";
    Key(Qt::Key_Down);
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(table.State(), dsBrowse);
    GoToRecord(2);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Vrtak"));
    GoToRecord(3);
    // Record 3 was never edited, so the move posted only record 2.
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Položka 3"));

    // Leaving the grid from its editor stores the pending text too.
    Type(QStringLiteral("Pila"));
    ASSERT_TRUE(Editor()->hasFocus());
    int exits = 0;
    grid->OnExit = [&exits](QObject*) { ++exits; };
    // other belongs to the window; one OnExit is expected even though the focus leaves from the
    // editor, and the pending text is in the record afterwards.
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Pila"));
}

TEST_F(InplaceTest, EscapeRestoresTheTextAndASecondEscapeCancelsTheEdit) {
    GoToRecord(5);
    GoToColumn("Nazev");
    Type(QStringLiteral("Xyz"));
    ASSERT_TRUE(EditorShown());
    // The first Escape hides the editor and puts the field's text back into the grid; the table is
    // still in dsEdit until the second Escape cancels it.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(grid->EditText(), QStringLiteral("Položka 5"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(table.State(), dsBrowse);
    // After the cancel, moving away and back shows that nothing of "Xyz" was posted.
    Key(Qt::Key_Down);
    GoToRecord(5);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Položka 5"));

    // Shown again, the editor reads the record's text, not what was typed before.
    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->text(), QStringLiteral("Položka 5"));
}

TEST_F(InplaceTest, APressOnTheCurrentCellOpensTheEditor) {
    GoToRecord(2);
    GoToColumn("Nazev");
    const int col = grid->Col();
    // The midpoint of the cell's edges, in viewport coordinates as the clicks need.
    auto center = [this](int c, int r) {
        const TRect rect = grid->CellRect(c, r);
        return QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    };
    // A click on the row below makes record 3 current without opening the editor.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, center(col, grid->Row() + 1));
    EXPECT_FALSE(EditorShown()) << "the first press only moves there";
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    // grid->Row() is now record 3's row, so this click lands on the current cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, center(col, grid->Row()));
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->text(), QStringLiteral("Položka 3"));
}

TEST_F(InplaceTest, AnAlwaysShownEditorFollowsTheCursor) {
    // dgAlwaysShowEditor is added to the fixture's options; SetEditorMode(true) opens the editor
    // once, and from then on it follows each move.
    grid->SetOptions(grid->Options() | dgAlwaysShowEditor);
    GoToRecord(1);
    GoToColumn("Nazev");
    grid->SetEditorMode(true);
    ASSERT_TRUE(EditorShown());
    Key(Qt::Key_End);
    Type(QStringLiteral("x"));
    // The move posts "x" onto record 1 (checked at the end) and reopens the editor over record 2
    // with that record's text.
    Key(Qt::Key_Down);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->text(), QStringLiteral("Položka 2"));
    EXPECT_EQ(Editor()->geometry(), grid->CellRect(grid->Col(), grid->Row()).ToQRect());
    // Tab moves to the Jednotka column, whose text is "ks" in every record.
    Key(Qt::Key_Tab);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->text(), QStringLiteral("ks"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(EditorShown()) << "Enter does not close an editor that is always shown";
    GoToRecord(1);
    EXPECT_EQ(Text("Nazev"), QStringLiteral("Položka 1x"));
}

TEST_F(InplaceTest, GridsThatDoNotEditNeverShowTheEditor) {
    // Each case turns editing off in another way; at its end the grid's read-only flag, editor
    // mode and options go back to start, so the cases never add up.
    struct Case {
        const char* name;
        bool readOnlyGrid;
        TDBGridOptions added, removed;
    };
    const Case cases[] = {
        {"read-only grid", true, 0, 0},
        {"without editing", false, 0, dgEditing},
        {"row select", false, dgRowSelect, 0},
    };
    const TDBGridOptions start = grid->Options();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetReadOnly(c.readOnlyGrid);
        // For "without editing" this gives start with dgEditing cleared; for "row select" start
        // with dgRowSelect set.
        grid->SetOptions((start | c.added) & ~c.removed);
        GoToRecord(1);
        GoToColumn("Nazev");
        Key(Qt::Key_F2);
        // F2, a typed key and Enter are all tried, and none of them may open the editor or put the
        // table into dsEdit.
        Type(QStringLiteral("Q"));
        Key(Qt::Key_Return);
        EXPECT_FALSE(EditorShown());
        EXPECT_EQ(table.State(), dsBrowse);
        EXPECT_EQ(Text("Nazev"), QStringLiteral("Položka 1"));
        EXPECT_FALSE(grid->EditorMode() && EditorShown());
        grid->SetEditorMode(false);
        grid->SetReadOnly(false);
        grid->SetOptions(start);
    }
}

TEST_F(InplaceTest, AReadOnlyColumnShowsItsTextButTakesNoTyping) {
    // The column is read-only, yet F2 still opens the editor to show the text; it is read-only too
    // and typing never starts an edit.
    Column("Nazev")->SetReadOnlyValue(true);
    GoToRecord(1);
    GoToColumn("Nazev");
    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorShown());
    EXPECT_TRUE(Editor()->isReadOnly());
    Key(Qt::Key_End);
    Type(QStringLiteral("Q"));
    EXPECT_EQ(Editor()->text(), QStringLiteral("Položka 1"));
    EXPECT_EQ(table.State(), dsBrowse);
}

TEST_F(InplaceTest, IntegerCellsTakeOnlyKeysThatMakeAWholeNumber) {
    GoToRecord(1);
    GoToColumn("ID");
    Key(Qt::Key_F2);
    // Worked example: after End, "a-2,x" gives only the "2", so "1" becomes "12"; a minus is
    // refused after a digit but taken at the start.
    Key(Qt::Key_End);
    Type(QStringLiteral("a-2,x"));
    EXPECT_EQ(Editor()->text(), QStringLiteral("12"));
    Key(Qt::Key_Home);
    Type(QStringLiteral("-"));
    EXPECT_EQ(Editor()->text(), QStringLiteral("-12"));
}

// A number cell takes what the program's numeric fields take: keys that make no number are not
// taken, a pasted text that is no number is refused at once, and one left in the editor is refused
// when the record is stored: the cell keeps its value, the editor stays over it with the focus.
TEST_F(InplaceTest, ANumberCellRefusesWhatIsNoNumber) {
    // Errors the grid shows go to dialogs; each ExpectError names text the next error must
    // contain, and Verify checks that it came.
    TScriptedDialogs dialogs;
    // Cena is added only here, as a fifth column after the fixture's four.
    grid->Columns().AddColumn()->SetFieldName(QStringLiteral("Cena"));
    QApplication::processEvents();
    GoToRecord(2);
    GoToColumn("Cena");
    // Record 2's Cena is 2.5; "8" opens the editor replacing the old text, "a" is refused and "5"
    // is taken, giving "85".
    Type(QStringLiteral("8a5"));
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->text(), QStringLiteral("85"));

    // The pasted text holds a letter, so the whole paste is refused with an error naming it and
    // "85" stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("1O0"));
    Editor()->selectAll();
    dialogs.ExpectError(QStringLiteral("\"1O0\""));
    Key(Qt::Key_V, Qt::ControlModifier);
    dialogs.Verify();
    EXPECT_EQ(Editor()->text(), QStringLiteral("85"));

    Editor()->selectAll();
    // A lone minus is taken as a key, since a number may start with it, but it is no number yet.
    Type(QStringLiteral("-"));
    EXPECT_EQ(Editor()->text(), QStringLiteral("-"));
    // What the application does with an error no window caught: it tells the user.
    dialogs.ExpectError(QStringLiteral("\"-\""));
    // Posting with "-" pending fails; the test expects RunShowingExceptions to show the error and
    // return false rather than the lambda's true.
    EXPECT_FALSE(RunShowingExceptions([this] {
        table.Post();
        return true;
    }));
    dialogs.Verify();
    EXPECT_EQ(table.State(), dsEdit);
    // The refused post leaves the table in dsEdit with the field still 2.5, read back as "2,5",
    // and the editor shows that text again.
    EXPECT_EQ(Text("Cena"), QStringLiteral("2,5"));
    ASSERT_TRUE(EditorShown());
    EXPECT_TRUE(Editor()->hasFocus());
    EXPECT_EQ(Editor()->text(), QStringLiteral("2,5"));

    // Typing replaces the restored "2,5"; "1 234,5" with a space between thousands and a comma
    // before the decimals is stored as 1234.5.
    Type(QStringLiteral("1 234,5"));
    Key(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("Cena"))->AsFloat(), 1234.5);
}

// ---- edit styles ---------------------------------------------------------------------------------------

TEST_F(InplaceTest, TheStyleFollowsTheColumnAndItsField) {
    // Each case sets the column's button style, pick list and read-only flag and the key field's
    // read-only flag, then reads the style the reopened editor takes.
    struct Case {
        const char* name;
        const char* column;
        TColumnButtonStyle button;
        bool pickList;
        bool readOnlyColumn;
        bool readOnlyKey;
        TEditStyle expected;
    };
    const Case cases[] = {
        {"plain text", "Nazev", TColumnButtonStyle::cbsAuto, false, false, false, TEditStyle::esSimple},
        {"ellipsis asked for", "Nazev", TColumnButtonStyle::cbsEllipsis, false, false, false,
         TEditStyle::esEllipsis},
        {"pick list", "Jednotka", TColumnButtonStyle::cbsAuto, true, false, false, TEditStyle::esPickList},
        {"pick list without a button", "Jednotka", TColumnButtonStyle::cbsNone, true, false, false,
         TEditStyle::esSimple},
        {"pick list of a read-only column", "Jednotka", TColumnButtonStyle::cbsAuto, true, true, false,
         TEditStyle::esSimple},
        {"ellipsis over a pick list", "Jednotka", TColumnButtonStyle::cbsEllipsis, true, false, false,
         TEditStyle::esEllipsis},
        {"lookup field", "SkupinaNazev", TColumnButtonStyle::cbsAuto, false, false, false,
         TEditStyle::esDataList},
        {"lookup with a read-only key", "SkupinaNazev", TColumnButtonStyle::cbsAuto, false, false, true,
         TEditStyle::esSimple},
        {"lookup in a read-only column", "SkupinaNazev", TColumnButtonStyle::cbsAuto, false, true, false,
         TEditStyle::esSimple},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TColumn* column = Column(c.column);
        column->SetButtonStyle(c.button);
        if (c.pickList) {
            const QStringList units{QStringLiteral("ks"), QStringLiteral("kg"), QStringLiteral("m")};
            column->SetPickList(&units);
        }
        column->SetReadOnlyValue(c.readOnlyColumn);
        table.FieldByName(QStringLiteral("Skupina"))->SetReadOnly(c.readOnlyKey);
        GoToColumn(c.column);
        grid->SetEditorMode(true);
        ASSERT_TRUE(EditorShown());
        // ApplyColumnSettings makes the open editor read the column and field settings again after
        // they changed.
        Editor()->ApplyColumnSettings();
        EXPECT_EQ(Editor()->EditStyle(), c.expected);
        const QRect button = Editor()->ButtonRect();
        // A plain editor has no button; any other style has one ButtonWidth wide at the editor's
        // right edge, with a text margin that keeps the text off it.
        if (c.expected == TEditStyle::esSimple) {
            EXPECT_TRUE(button.isEmpty());
        } else {
            EXPECT_EQ(button.width(), Editor()->ButtonWidth());
            EXPECT_EQ(button.right(), Editor()->width() - 1);
            EXPECT_GE(Editor()->textMargins().right(), Editor()->ButtonWidth());
        }
        // The list exists for esPickList and every style after it in the enum, esDataList among
        // them.
        EXPECT_EQ(Editor()->ActiveList() != nullptr, c.expected >= TEditStyle::esPickList);
        // The column, field and table are put back so the next case starts from the fixture's
        // state; Cancel drops an edit the case may have begun.
        grid->SetEditorMode(false);
        column->RestoreDefaults();
        column->SetWidth(90);
        table.FieldByName(QStringLiteral("Skupina"))->SetReadOnly(false);
        table.Cancel();
    }

    // A lookup column of a grid that may not change the data has no list to offer.
    GoToColumn("SkupinaNazev");
    grid->SetEditorMode(true);
    ASSERT_TRUE(EditorShown());
    // The grid turns read-only while the editor is open; ApplyColumnSettings picks that up.
    grid->SetReadOnly(true);
    Editor()->ApplyColumnSettings();
    EXPECT_EQ(Editor()->EditStyle(), TEditStyle::esSimple);
}

// ---- pick list -----------------------------------------------------------------------------------------

TEST_F(InplaceTest, PickListHeightFollowsItemsAndDropDownRows) {
    struct Case {
        int items;
        int rows;
        int shown;
    };
    // Shown rows are the smaller of item count and drop-down rows: 3 items with 7 rows show 3, 10
    // items show 7, 4 items with 2 rows show 2.
    const Case cases[] = {{3, 7, 3}, {10, 7, 7}, {7, 7, 7}, {4, 2, 2}};
    GoToColumn("Jednotka");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        QStringList items;
        for (int i = 0; i < c.items; ++i) items << QStringLiteral("j%1").arg(i);
        SetPickList(items);
        Column("Jednotka")->SetDropDownRows(c.rows);
        grid->SetEditorMode(true);
        ASSERT_TRUE(EditorShown());
        Editor()->OpenList();
        ASSERT_TRUE(Editor()->ListVisible());
        TPopupListbox* list = Editor()->PickList();
        // For 3 items of height h the list is 3h + 4 pixels high.
        EXPECT_EQ(list->height(), c.shown * list->ItemHeight() + 4);
        EXPECT_GE(list->ItemHeight(), 11);
        EXPECT_GE(list->width(), Editor()->width());
        // The list drops from the editor's bottom-left corner, in screen coordinates since it is a
        // window of its own.
        EXPECT_EQ(list->geometry().topLeft(), Editor()->mapToGlobal(QPoint(0, Editor()->height())));
        Editor()->CloseList(false);
        EXPECT_FALSE(list->isVisible());
        grid->SetEditorMode(false);
    }
}

TEST_F(InplaceTest, PickListOpensFromTheButtonOrAltDownAndStoresTheChoice) {
    // Record 4's Jednotka is "ks", the second item of this list.
    SetPickList({QStringLiteral("kg"), QStringLiteral("ks"), QStringLiteral("m"), QStringLiteral("bal")});
    GoToRecord(4);
    GoToColumn("Jednotka");
    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorShown());
    ASSERT_EQ(Editor()->EditStyle(), TEditStyle::esPickList);

    // The button drops the list with the cell's item chosen; a second press closes it untouched.
    QTest::mousePress(Editor(), Qt::LeftButton, Qt::NoModifier, ButtonCenter());
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_TRUE(Editor()->ButtonPressed());
    // Releasing on the button ends the press and the tracking but leaves the list open.
    QTest::mouseRelease(Editor(), Qt::LeftButton, Qt::NoModifier, ButtonCenter());
    EXPECT_FALSE(Editor()->ButtonPressed());
    EXPECT_FALSE(Editor()->Tracking());
    EXPECT_TRUE(Editor()->PickList()->isVisible());
    EXPECT_EQ(Editor()->PickList()->currentItem()->text(), QStringLiteral("ks"));
    EXPECT_TRUE(Editor()->hasFocus()) << "the list never takes the focus";
    // A full click on the button closes the open list; the record keeps "ks".
    QTest::mouseClick(Editor(), Qt::LeftButton, Qt::NoModifier, ButtonCenter());
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Text("Jednotka"), QStringLiteral("ks"));

    // Escape closes without a change, and the editor stays.
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Editor()->ListVisible());
    // Down moves the highlight to "m", which Escape then discards.
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->text(), QStringLiteral("ks"));

    // Keys walk the open list; Enter stores the chosen item into the record.
    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->text(), QStringLiteral("m"));
    EXPECT_EQ(Text("Jednotka"), QStringLiteral("m"));

    // Alt+Up closes accepting too.
    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Text("Jednotka"), QStringLiteral("ks"));
    // Leaving the row posts "ks", and the record read again shows it stored.
    Key(Qt::Key_Down);
    GoToRecord(4);
    EXPECT_EQ(Text("Jednotka"), QStringLiteral("ks"));
}

TEST_F(InplaceTest, AClickOnAnItemStoresItAndLosingTheFocusClosesTheList) {
    SetPickList({QStringLiteral("kg"), QStringLiteral("ks"), QStringLiteral("m")});
    GoToColumn("Jednotka");
    Key(Qt::Key_F2);
    Key(Qt::Key_Down, Qt::AltModifier);
    TPopupListbox* list = Editor()->PickList();
    ASSERT_TRUE(list->isVisible());
    // The third item is "m"; the click goes to the list's viewport, where its item rectangles lie.
    const QRect third = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Text("Jednotka"), QStringLiteral("m"));

    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Editor()->ListVisible());
    // Moving the focus away hides the list without taking its current item; the record still has
    // the "m" stored by the click.
    other.setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(Text("Jednotka"), QStringLiteral("m"));
}

TEST_F(InplaceTest, PickListSearchesWhatIsTypedWithinTheTimeOut) {
    SetPickList({QStringLiteral("balení"), QStringLiteral("kg"), QStringLiteral("KS"), QStringLiteral("km"),
                 QStringLiteral("m"), QStringLiteral("mm"), QStringLiteral("čtvereční metr")});
    GoToColumn("Jednotka");
    Key(Qt::Key_F2);
    Key(Qt::Key_Down, Qt::AltModifier);
    TPopupListbox* list = Editor()->PickList();
    ASSERT_TRUE(list->isVisible());
    // Replacing TickCount lets the test set the time each key is seen, so the search time-out is
    // tested without waiting.
    qint64 now = 100000;
    list->TickCount = [&now] { return now; };
    auto current = [&] { return list->currentItem() ? list->currentItem()->text() : QString(); };

    // "k" finds the first item starting with it, "kg"; 1500 later "s" continues the search to
    // "ks", which finds "KS".
    Type(QStringLiteral("k"));
    EXPECT_EQ(current(), QStringLiteral("kg"));
    now += 1500;
    Type(QStringLiteral("s"));
    EXPECT_EQ(list->SearchText(), QStringLiteral("ks"));
    EXPECT_EQ(current(), QStringLiteral("KS")) << "case is ignored";
    EXPECT_EQ(Editor()->text(), QStringLiteral("ks")) << "the editor's text stays while searching";

    // 2001 after the last key the search starts over with "m"; exactly 2000 later it continues, so
    // the time-out is 2000 with the bound inclusive.
    now += 2001;
    Type(QStringLiteral("m"));
    EXPECT_EQ(list->SearchText(), QStringLiteral("m"));
    EXPECT_EQ(current(), QStringLiteral("m"));
    now += 2000;
    Type(QStringLiteral("m"));
    EXPECT_EQ(list->SearchText(), QStringLiteral("mm")) << "exactly the time-out still continues";
    EXPECT_EQ(current(), QStringLiteral("mm"));

    // A Czech letter searches like any other, ignoring its case too.
    now += 5000;
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Č"));
    QApplication::sendEvent(Focused(), &accented);
    EXPECT_EQ(list->SearchText(), QStringLiteral("Č"));
    EXPECT_EQ(current(), QStringLiteral("čtvereční metr"));

    // Backspace empties the search text.
    Key(Qt::Key_Backspace);
    EXPECT_TRUE(list->SearchText().isEmpty());
    // Forty letters are typed; the search text stops growing at kMaxSearchText, and its time stamp
    // is that of the last key.
    const QString longText(40, QLatin1Char('x'));
    Type(longText);
    EXPECT_EQ(list->SearchText().size(), TPopupListbox::kMaxSearchText);
    EXPECT_EQ(current(), QStringLiteral("čtvereční metr")) << "nothing matches, the choice stays";
    EXPECT_EQ(list->SearchTickCount(), now);
}

TEST_F(InplaceTest, AListThatWouldLeaveTheScreenOpensAboveTheEditor) {
    const QRect screen = window.screen()->geometry();
    // The window's bottom is moved onto the screen's bottom, so a list below record 8, the lowest
    // row, cannot fit.
    window.move(screen.left() + 10, screen.bottom() - window.height() + 1);
    QApplication::processEvents();
    QStringList items;
    for (int i = 0; i < 7; ++i) items << QStringLiteral("j%1").arg(i);
    SetPickList(items);
    GoToRecord(8);
    GoToColumn("Jednotka");
    Key(Qt::Key_F2);
    const QPoint editorTop = Editor()->mapToGlobal(QPoint(0, 0));
    // Guard: seven items at 11 pixels or more, the least item height the height test allows, would
    // pass the screen's bottom below the editor.
    ASSERT_GT(editorTop.y() + Editor()->height() + 7 * 11, screen.bottom());
    Editor()->OpenList();
    TPopupListbox* list = Editor()->PickList();
    ASSERT_TRUE(list->isVisible());
    // The list then ends one pixel above the editor's top, its left edge on the editor's left
    // edge.
    EXPECT_EQ(list->geometry().bottom() + 1, editorTop.y());
    EXPECT_EQ(list->geometry().left(), editorTop.x());
}

TEST_F(InplaceTest, PictureOfAnOpenPickList) {
    SetPickList({QStringLiteral("ks"), QStringLiteral("kg"), QStringLiteral("m"), QStringLiteral("bal"),
                 QStringLiteral("l")});
    GoToRecord(2);
    GoToColumn("Jednotka");
    Key(Qt::Key_F2);
    Key(Qt::Key_Down, Qt::AltModifier);
    TPopupListbox* list = Editor()->PickList();
    ASSERT_TRUE(list->isVisible());
    QApplication::processEvents();
    // The list is a window of its own: both are put together as a person sees them.
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    // The list's geometry is in screen coordinates; translating by the window's origin puts it in
    // the picture's coordinates.
    const QRect listRect = list->geometry().translated(-origin);
    // The picture grows past the window's size where the list reaches beyond it; white shows
    // wherever neither was drawn.
    QImage picture(window.size().expandedTo(QSize(listRect.right() + 1, listRect.bottom() + 1)),
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, window.grab());
    painter.drawPixmap(listRect.topLeft(), list->grab());
    painter.end();
    EXPECT_TRUE(picture.save(ArtifactPath(QStringLiteral("dbgrid-picklist.png"))));
    // The chosen item is highlighted inside the list.
    const QRect chosen =
        list->visualItemRect(list->currentItem()).translated(listRect.topLeft() + list->viewport()->pos());
    EXPECT_NE(picture.pixelColor(chosen.center() + QPoint(chosen.width() / 3, 0)), QColor(Qt::white));
}

// ---- lookup list ---------------------------------------------------------------------------------------

TEST_F(InplaceTest, LookupListShowsTheGroupsAndSetsTheKey) {
    // Record 6 has Skupina 2, so the list opens on the second group.
    GoToRecord(6);
    GoToColumn("SkupinaNazev");
    Key(Qt::Key_F2);
    ASSERT_EQ(Editor()->EditStyle(), TEditStyle::esDataList);
    Key(Qt::Key_Down, Qt::AltModifier);
    TPopupDataList* list = Editor()->DataList();
    ASSERT_TRUE(list && list->isVisible());
    // Three groups, as SetUp made; unlike the pick list, the data list is 7 rows high with only 3
    // items.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Barvy"));
    EXPECT_EQ(list->KeyValue(), QVariant(qint64(2)));
    EXPECT_EQ(list->height(), 7 * list->RowHeight() + 4);
    // While the list is open its source points at groups; after closing it points at nothing.
    EXPECT_EQ(Editor()->LookupSource()->DataSet(), &groups);

    // Down moves to group 3, and Enter writes its ID into Skupina, the key field, not into the
    // lookup field.
    Key(Qt::Key_Down);
    EXPECT_EQ(list->KeyValue(), QVariant(qint64(3)));
    Key(Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(Editor()->LookupSource()->DataSet(), nullptr);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Skupina"))->AsInteger(), 3);
    // The choice is an edit of the record like any other: Escape cancels it, leaving the row posts it.
    Key(Qt::Key_Escape);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Skupina"))->AsInteger(), 2);
    Key(Qt::Key_F2);
    Key(Qt::Key_Down, Qt::AltModifier);
    // Up from group 2 chooses group 1; Enter stores it and Down posts it.
    Key(Qt::Key_Up);
    Key(Qt::Key_Return);
    Key(Qt::Key_Down);
    GoToRecord(6);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Skupina"))->AsInteger(), 1);
}

// ---- ellipsis ------------------------------------------------------------------------------------------

TEST_F(InplaceTest, TheEllipsisButtonRunsTheColumnsAction) {
    int clicks = 0;
    grid->OnEditButtonClick = [&clicks](QObject*) { ++clicks; };
    Column("Nazev")->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    GoToColumn("Nazev");
    Key(Qt::Key_F2);
    ASSERT_EQ(Editor()->EditStyle(), TEditStyle::esEllipsis);

    // A full click on the button runs the action once.
    QTest::mouseClick(Editor(), Qt::LeftButton, Qt::NoModifier, ButtonCenter());
    EXPECT_EQ(clicks, 1);

    // Let go away from the button, the press does nothing.
    QTest::mousePress(Editor(), Qt::LeftButton, Qt::NoModifier, ButtonCenter());
    EXPECT_TRUE(Editor()->ButtonPressed());
    // With the left button held, the pointer leaves the button: it shows as released but tracking
    // goes on until the mouse is let go.
    QMouseEvent away(QEvent::MouseMove, QPointF(5, 5), Editor()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Editor(), &away);
    EXPECT_FALSE(Editor()->ButtonPressed());
    EXPECT_TRUE(Editor()->Tracking());
    // Released away from the button, so the count stays 1 and tracking ends.
    QTest::mouseRelease(Editor(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Editor()->Tracking());

    // Ctrl+Enter runs the action too; with Shift added it does not.
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(EditorShown()) << "Ctrl+Enter does not close the editor";
    Key(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clicks, 2);
}

TEST_F(InplaceTest, EllipsisDotsAreAnEighthOfTheButtonApartByTwice) {
    struct Case {
        int width;
        bool pressed;
        int size;
    };
    // Dot size is the width divided by eight, rounded down but at least 1: 16 and 17 give 2, 24
    // gives 3, 7 gives 1.
    const Case cases[] = {{16, false, 2}, {16, true, 2}, {17, false, 2}, {24, false, 3}, {7, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const QRect button(100, 0, c.width, 18);
        const auto dots = TDBGridInplaceEdit::EllipsisDots(button, c.pressed);
        const auto still = TDBGridInplaceEdit::EllipsisDots(button, false);
        for (const QRect& dot : dots) EXPECT_EQ(dot.size(), QSize(c.size, c.size));
        EXPECT_EQ(dots[1].left() - dots[0].left(), 2 * c.size);
        EXPECT_EQ(dots[2].left() - dots[1].left(), 2 * c.size);
        EXPECT_EQ(dots[0].top(), dots[2].top());
        // The middle dot's centre is within one pixel of the button's centre; pressed, every dot
        // shifts by (1, 1).
        EXPECT_LE(std::abs(dots[1].center().x() - button.center().x()), 1);
        EXPECT_EQ(dots[1].topLeft() - still[1].topLeft(), c.pressed ? QPoint(1, 1) : QPoint(0, 0));
    }
}

TEST(GridErrorTest, TheErrorRoutineRaisesTheGridsOwnError) {
    // EXPECT_THROW checks the type; the second call checks that the message comes back unchanged
    // through what() and fromStdString.
    EXPECT_THROW(RaiseGridError(QStringLiteral("Chyba mřížky")), EInvalidGridOperation);
    try {
        RaiseGridError(QStringLiteral("Chyba mřížky"));
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Chyba mřížky"));
    }
}

}  // namespace
