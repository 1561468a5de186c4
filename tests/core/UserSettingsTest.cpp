/*
 * Tests how user settings are stored per profile and brought back into the session and its
 * windows. Three store functions, `UserSetting`, `UserMemoSetting` and `UserWindowSetting`, read
 * and write one row per profile and number, chosen by an action text. `LoadSessionState` and
 * `SaveSessionState` move session fields and grid layouts, and `LoadWindowGeometry` and
 * `SaveWindowGeometry` move window positions. `ApplyGridLayout` merges a stored layout text into a
 * grid's built-in columns. The fixture registers five grids and four windows with `SetSessionGrid`
 * and `SetSessionWindow`. A window made after the loads takes its part through
 * `RestoreSessionWindow`.
 */
#include <gtest/gtest.h>

#include <QMainWindow>

#include "core/Session.h"
#include "core/SettingsFixture.h"
#include "core/UserSettings.h"
#include "platform/data/MemTableStream.h"
#include "widgets/VnDBGrids.h"

namespace {

class UserSettingsTest : public SettingsTest {
protected:
    // The registrations are cleared while `grids_` and `windows_` still own their widgets. This
    // way the session holds no pointer to a destroyed widget once the fixture's members go.
    void TearDown() override {
        for (TSessionGrid g : kGrids) SetSessionGrid(g, nullptr);
        for (int w = 0; w < 4; ++w) SetSessionWindow(static_cast<TSessionWindow>(w), nullptr);
        SettingsTest::TearDown();
    }

    // The five grids and four windows, as the long-lived windows of the program hand them over.
    void MakeWindows() {
        for (TSessionGrid g : kGrids) {
            // Each grid sits at `Slot(g)`, its enum value minus 1, so the five grids fill
            // `grids_[0]` to `grids_[4]`.
            grids_[Slot(g)] = std::make_unique<TVnDBGrid>();
            SetSessionGrid(g, grids_[Slot(g)].get());
        }
        for (int w = 0; w < 4; ++w) {
            windows_[w] = std::make_unique<QWidget>();
            SetSessionWindow(static_cast<TSessionWindow>(w), windows_[w].get());
        }
    }

    // Only valid after `MakeWindows`, or after `grids_` has been refilled; otherwise this
    // dereferences an empty pointer.
    TVnDBGrid& Grid(TSessionGrid g) { return *grids_[Slot(g)]; }

    static QStringList Fields(TVnCustomDBGrid& grid) {
        QStringList names;
        for (int i = 0; i < grid.Columns().Count(); ++i) names << grid.Columns().ColumnAt(i)->FieldName();
        return names;
    }
    // Returns null when no column has that field name. The tests dereference the result directly.
    static TColumn* Column(TVnCustomDBGrid& grid, const QString& field) {
        for (int i = 0; i < grid.Columns().Count(); ++i)
            if (grid.Columns().ColumnAt(i)->FieldName() == field) return grid.Columns().ColumnAt(i);
        return nullptr;
    }
    // Only the ascending index style counts as the sort mark, so a column with any other style is
    // not listed.
    static QStringList Marked(TVnCustomDBGrid& grid) {
        QStringList names;
        for (int i = 0; i < grid.Columns().Count(); ++i)
            if (grid.Columns().ColumnAt(i)->IndexStyle() == TColumnIndexStyle::idxAscending)
                names << grid.Columns().ColumnAt(i)->FieldName();
        return names;
    }

    // A stored layout as another station writes it: a stream of Width and FieldName rows.
    QString Layout(std::initializer_list<std::pair<int, const char*>> columns) {
        TMemTable table;
        table.FieldDefs().Add("Width", ftInteger);
        table.FieldDefs().Add("FieldName", ftString, 20);
        table.CreateTable();
        for (const auto& [width, field] : columns) {
            table.Append();
            table.FieldByName("Width")->SetAsInteger(width);
            table.FieldByName("FieldName")->SetAsString(field);
            table.Post();
        }
        return SaveTableToString(table, mtfSaveData);
    }

    static constexpr TSessionGrid kGrids[] = {TSessionGrid::OfferList, TSessionGrid::AddressList,
                                              TSessionGrid::OfferItems, TSessionGrid::PriceListGroups,
                                              TSessionGrid::PriceListItems};
    // Maps the grid enum, which starts at 1, to an array index: a grid with value 3 goes to
    // `grids_[2]`.
    static size_t Slot(TSessionGrid g) { return static_cast<size_t>(g) - 1; }
    std::unique_ptr<TVnDBGrid> grids_[5];
    std::unique_ptr<QWidget> windows_[4];
};

// The value starts as "stale", so a store that left it untouched shows up as "stale" and not as an
// empty text.
QString Load(void (*store)(const QString&, int, const QString&, QString&), int number) {
    QString value = "stale";
    store(kLoad, number, {}, value);
    return value;
}

// Uses `kSave` by default; the out value of a save is not looked at.
void Save(void (*store)(const QString&, int, const QString&, QString&), int number, const QString& value,
          const QString& action = kSave) {
    QString unused;
    store(action, number, value, unused);
}

TEST_F(UserSettingsTest, EachStoreKeepsOneRowPerProfileAndNumber) {
    struct Case {
        const char* name;
        void (*store)(const QString&, int, const QString&, QString&);
        bool global;
        const char* table;
        int number;
        const char* description;
    };
    const Case kCases[] = {
        {"short values", UserSetting, false, "Uzivatelske", 9, "Adresář - SortField"},
        {"long texts", UserMemoSetting, false, "UzivMemo", 2, "Adresář - grid"},
        {"window geometry", UserWindowSetting, true, "Uzivatelske", 14, "Seznam adresáře - Width"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Window geometry lives in the main database, and the other two stores in the firm's
        // database.
        TADOConnection& con = c.global ? MainData().ADOConGlobal : MainData().ADOConAgenda;
        // A profile name with the quotes that broke text spliced into SQL.
        Session().CurrentUser.Konfigurace = "O'\"NEIL";
        // Nothing is stored yet under this profile and number, so the load gives an empty text.
        EXPECT_EQ(Load(c.store, c.number), "");

        Save(c.store, c.number, "první");
        Save(c.store, c.number, "druhá", "save");  // the action in any case
        EXPECT_EQ(Load(c.store, c.number), QString::fromUtf8("druhá"));
        // Exactly one row after two saves: the second save overwrites the first instead of adding
        // a row.
        const QString rows = QString("SELECT Popis, Hodnota, Konfigurace FROM %1 WHERE IDHodnoty = %2")
                                 .arg(c.table)
                                 .arg(c.number);
        const auto rowset = con.OpenRowset(rows);
        ASSERT_EQ(rowset->RowCount(), 1u);
        // `Popis` holds the setting's readable description.
        EXPECT_EQ(rowset->Value(0, 0).toString(), QString::fromUtf8(c.description));
        EXPECT_EQ(rowset->Value(0, 2).toString(), "O'\"NEIL");

        // Another profile sees none of it; the same profile under another user shares it.
        Session().CurrentUser.Konfigurace = "JINY";
        // Rows are found by profile, so under another profile nothing is found.
        EXPECT_EQ(Load(c.store, c.number), "");
        Session().CurrentUser.Konfigurace = "O'\"NEIL";
        EXPECT_EQ(Load(c.store, c.number), QString::fromUtf8("druhá"));
        // The scratch queries are free again for their next user.
        EXPECT_FALSE(MainData().adqAgendaFree1.Active());
        EXPECT_FALSE(MainData().adqGlobalFree1.Active());
    }
    // The firm's and the main database's `Uzivatelske` are different tables.
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM Uzivatelske WHERE IDHodnoty = 14"), 0);
}

TEST_F(UserSettingsTest, ProfileWithoutRowsGetsEveryDefault) {
    MakeWindows();
    // These fields are set away from their defaults first, so the check proves the load writes the
    // defaults and does not just leave the values alone.
    Session().OfferListLegendShown = false;
    Session().CurrentSheetId = 7;
    Session().PriceListGroupPanelWidth = 5;
    Session().OfferListSortField = "X";
    LoadSessionState();
    LoadWindowGeometry();

    EXPECT_TRUE(Session().OfferListLegendShown);
    EXPECT_EQ(Session().CurrentSheetId, 1);
    EXPECT_FALSE(Session().PriceListGroupsShown);
    EXPECT_EQ(Session().PriceListGroupPanelWidth, 161);
    EXPECT_EQ(Session().LastAddressID, 1);
    EXPECT_EQ(Session().AddressListSort, "NAZEV");
    EXPECT_EQ(Session().OfferListLastID, 1);
    EXPECT_EQ(Session().OfferListSortField, "DOKLAD");
    EXPECT_EQ(Session().PriceListGroupSort, "NAZEV");
    EXPECT_EQ(Session().PriceListItemSort, "POPIS");
    EXPECT_EQ(Session().LastImportDefinitionID, 1);
    EXPECT_TRUE(Session().BackupToStandardFolder);
    EXPECT_FALSE(Session().BackupCommonData);
    // With nothing stored the last note is -1001.
    EXPECT_EQ(Session().LastNoteID, -1001);
    EXPECT_FALSE(Session().SumMarkedItems);

    EXPECT_EQ(Fields(Grid(TSessionGrid::AddressList)),
              QStringList({"Nazev", "Ulice", "Misto", "Psc", "Stat", "ICO", "Telefon", "Fax", "Email", "WWW",
                           "EANKod"}));
    EXPECT_EQ(Fields(Grid(TSessionGrid::OfferList)).mid(0, 3), QStringList({"FlagID", "Zamek", "Doklad"}));
    // Two frozen columns: the flag and lock columns in front.
    EXPECT_EQ(Grid(TSessionGrid::OfferList).FrozenCols(), 2);
    EXPECT_EQ(Marked(Grid(TSessionGrid::OfferList)), QStringList({"Doklad"}));
    EXPECT_EQ(Marked(Grid(TSessionGrid::AddressList)), QStringList({"Nazev"}));
    EXPECT_EQ(Marked(Grid(TSessionGrid::PriceListItems)), QStringList({"Popis"}));
    EXPECT_EQ(MainData().mtSkladPos.RecordCount(), 0);
    // With no stored geometry every window comes up maximised.
    for (const auto& window : windows_) EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

// "Zisk" and "Doklad" take the front, after the fixed flag and lock columns. "Smazany" matches no
// column and is dropped. The repeated "zisk" is ignored, as Zisk keeps 55 and not 80. "adrnazev"
// matches AdrNazev without regard to case and brings width 90. The columns the layout does not
// name follow in built-in order with built-in widths, such as Popis at 190.
TEST_F(UserSettingsTest, StoredLayoutOrdersTheColumnsItNamesAndTheRestFollow) {
    TVnDBGrid grid;
    // Zisk before Doklad, Popis left out, a field the list no longer has, a repeat, another case.
    ApplyGridLayout(TSessionGrid::OfferList, &grid,
                    Layout({{55, "Zisk"}, {66, "Doklad"}, {70, "Smazany"}, {80, "zisk"}, {90, "adrnazev"}}));
    EXPECT_EQ(Fields(grid),
              QStringList({"FlagID", "Zamek", "Zisk", "Doklad", "AdrNazev", "Popis", "DatVystaveni",
                           "DatPlatnosti", "CelkemBDPH", "Celkem", "Vytvoril", "Nadpis", "Zakazka"}));
    EXPECT_EQ(Column(grid, "Zisk")->Width(), 55);
    EXPECT_EQ(Column(grid, "Doklad")->Width(), 66);
    EXPECT_EQ(Column(grid, "AdrNazev")->Width(), 90);
    EXPECT_EQ(Column(grid, "Popis")->Width(), 190);
    // Titles and sortability always come from the program.
    EXPECT_EQ(Column(grid, "AdrNazev")->Title()->Caption(), QString::fromUtf8("Název firmy"));
    EXPECT_TRUE(Column(grid, "Zisk")->Indexed());
    EXPECT_FALSE(Column(grid, "Popis")->Indexed());
    // The colour is one integer with its first component in the low byte and its third in the high
    // byte.
    EXPECT_EQ(Column(grid, "Zisk")->Color(), 208 | (238 << 8) | (209 << 16));
    // The flag and lock columns stay in front, narrow and fixed, even when stored elsewhere.
    ApplyGridLayout(TSessionGrid::OfferList, &grid,
                    Layout({{200, "Zamek"}, {66, "Doklad"}, {300, "FlagID"}}));
    EXPECT_EQ(Fields(grid).mid(0, 3), QStringList({"FlagID", "Zamek", "Doklad"}));
    EXPECT_EQ(Column(grid, "FlagID")->Width(), 19);
    EXPECT_FALSE(Column(grid, "Zamek")->Resize());

    // A text no station could have written leaves the built-in layout.
    TVnDBGrid groups;
    // "široký" is not an integer width, so the whole layout is rejected. The grid keeps Nazev, Kod
    // and Kod's built-in width of 64.
    ApplyGridLayout(TSessionGrid::PriceListGroups, &groups,
                    "\"Width\",\"FieldName\"\r\n\"široký\",\"Kod\"\r\n");
    EXPECT_EQ(Fields(groups), QStringList({"Nazev", "Kod"}));
    EXPECT_EQ(Column(groups, "Kod")->Width(), 64);
}

TEST_F(UserSettingsTest, OfferItemsKeepTheirPictureColumnsOutOfTheStoredLayout) {
    TVnDBGrid grid;
    // The stored layout names only PocetMJ, yet the three picture columns come first, each 16
    // wide, centred and titled C, N and I. The stored column follows them.
    ApplyGridLayout(TSessionGrid::OfferItems, &grid, Layout({{99, "PocetMJ"}}));
    ASSERT_GE(grid.Columns().Count(), 4);
    const char* const titles[] = {"C", "N", "I"};
    for (int i = 0; i < 3; ++i) {
        TColumn* column = grid.Columns().ColumnAt(i);
        EXPECT_EQ(column->FieldName(), QString("Empty%1").arg(i + 1));
        EXPECT_EQ(column->Title()->Caption(), titles[i]);
        EXPECT_EQ(column->Title()->Alignment(), taCenter);
        EXPECT_EQ(column->Width(), 16);
    }
    EXPECT_EQ(grid.Columns().ColumnAt(3)->FieldName(), "PocetMJ");
    // Three frozen columns: the picture columns.
    EXPECT_EQ(grid.FrozenCols(), 3);
    TColumnFooterPanel* footer = Column(grid, "PCSDPHPOL")->FooterPanel();
    EXPECT_TRUE(footer->Visible());
    EXPECT_EQ(footer->Alignment(), taRightJustify);
    EXPECT_EQ(footer->Color(), 221 | (236 << 8) | (236 << 16));

    // What is written back starts with the user's first column: the picture columns are the card's.
    ApplyGridLayout(TSessionGrid::OfferItems, &grid, GridLayoutText(TSessionGrid::OfferItems, &grid));
    EXPECT_EQ(Fields(grid).mid(0, 4), QStringList({"Empty1", "Empty2", "Empty3", "PocetMJ"}));
    EXPECT_EQ(Column(grid, "PocetMJ")->Width(), 99);
    EXPECT_EQ(Fields(grid).count("Empty3"), 1);
}

// A stored sort field is kept upper-cased and marks the column of that name regardless of case. A
// name that matches no column is cleared to an empty text and marks nothing.
TEST_F(UserSettingsTest, SortFieldMarksItsColumnOrIsCleared) {
    struct Case {
        const char* stored;
        const char* kept;
        const char* marked;
    };
    const Case kCases[] = {
        {"misto", "MISTO", "Misto"},  // stored in lower case by hand: still its column
        {"", "NAZEV", "Nazev"},       // nothing stored: the default
        {"NEEXISTUJE", "", nullptr},  // no such column: cleared, nothing marked
    };
    MakeWindows();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        // Each case saves before it loads, so it never sees the previous case's value.
        Save(UserSetting, usAddressSort, c.stored);
        LoadSessionState();
        EXPECT_EQ(Session().AddressListSort, c.kept);
        EXPECT_EQ(Marked(Grid(TSessionGrid::AddressList)),
                  c.marked ? QStringList({c.marked}) : QStringList());
    }
    // Without the list's window the built-in columns decide.
    SetSessionGrid(TSessionGrid::AddressList, nullptr);
    Save(UserSetting, usAddressSort, "ico");
    LoadSessionState();
    EXPECT_EQ(Session().AddressListSort, "ICO");
    Save(UserSetting, usAddressSort, "nic");
    LoadSessionState();
    EXPECT_EQ(Session().AddressListSort, "");
}

// The order of the rows tells the values of the column they are sorted by. A profile may hold such a
// sort from the days its user could still see purchase prices and profit: for a user without that
// right it sorts nothing and marks no column, whether his list stands or is made later; the owner
// keeps his.
TEST_F(UserSettingsTest, ASortByAFigureTheUserMayNotSeeIsDropped) {
    struct Case {
        bool right;
        TSessionGrid grid;
        int number;
        const char* stored;
        const char* kept;
        const char* marked;
    };
    const Case kCases[] = {
        {false, TSessionGrid::OfferList, usOfferListSort, "zisk", "", nullptr},
        {true, TSessionGrid::OfferList, usOfferListSort, "zisk", "ZISK", "Zisk"},
        {false, TSessionGrid::PriceListItems, usPriceListItemSort, "NakCena", "", nullptr},
        {true, TSessionGrid::PriceListItems, usPriceListItemSort, "NakCena", "NAKCENA", "NakCena"},
        {false, TSessionGrid::OfferList, usOfferListSort, "doklad", "DOKLAD", "Doklad"},
    };
    auto kept = [](TSessionGrid grid) {
        return grid == TSessionGrid::OfferList ? Session().OfferListSortField : Session().PriceListItemSort;
    };
    MakeWindows();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.stored) + (c.right ? " with the right" : " without it"));
        // The purchase-price right decides whether a sort on Zisk or NakCena is kept.
        Session().CurrentUser.NakupniCeny_AR = c.right;
        Save(UserSetting, c.number, c.stored);
        // The grid is registered again because the end of the previous case unregistered it.
        SetSessionGrid(c.grid, &Grid(c.grid));
        LoadSessionState();
        EXPECT_EQ(kept(c.grid), c.kept);
        EXPECT_EQ(Marked(Grid(c.grid)), c.marked ? QStringList({c.marked}) : QStringList());
        // Without the list's window the built-in columns decide, and the right with them.
        SetSessionGrid(c.grid, nullptr);
        LoadSessionState();
        EXPECT_EQ(kept(c.grid), c.kept);
    }
}

TEST_F(UserSettingsTest, WorkingStateAndLayoutsSurviveExitAndStart) {
    Session().CurrentUser.Konfigurace = "PROFIL";
    MakeWindows();
    LoadSessionState();
    // The user works: moves and widens columns, sorts, walks the lists.
    TVnDBGrid& items = Grid(TSessionGrid::PriceListItems);
    // NakCena is moved to the first place and Popis widened, so the restored layout must differ
    // from the built-in one.
    items.Columns().Move(Fields(items).indexOf("NakCena"), 0);
    Column(items, "Popis")->SetWidth(222);
    TVnDBGrid& offers = Grid(TSessionGrid::OfferList);
    offers.Columns().Move(Fields(offers).indexOf("Zakazka"), 2);
    Session().OfferListSortField = "ZAKAZKA";
    Session().PriceListItemSort = "KATALOG";
    Session().CurrentSheetId = 3;
    Session().PriceListGroupsShown = true;
    Session().PriceListGroupPanelWidth = 240;
    Session().LastAddressID = 42;
    Session().OfferListLastID = 17;
    Session().OfferListLegendShown = false;
    Session().LastImportDefinitionID = 5;
    Session().BackupUserFolder = "/zalohy/";
    Session().BackupToStandardFolder = false;
    Session().BackupCommonData = true;
    Session().LastDocumentBrowseFolder = "/doklady/";
    Session().SumMarkedItems = true;
    MainData().mtSkladPos.Append();
    MainData().mtSkladPos.FieldByName("IDSkladu")->SetAsInteger(3);
    MainData().mtSkladPos.FieldByName("IDZasoby")->SetAsInteger(30);
    MainData().mtSkladPos.FieldByName("IDSkupiny")->SetAsInteger(300);
    MainData().mtSkladPos.Post();
    TMemTable& notes = MainData().mtPoznSeznam;
    notes.FieldDefs().Add("ID", ftInteger);
    notes.CreateTable();
    // The note list holds IDs 8 and 9 with the cursor on the first, so the saved last note is 8.
    for (int id : {8, 9}) {
        notes.Append();
        notes.FieldByName("ID")->SetAsInteger(id);
        notes.Post();
    }
    notes.First();
    windows_[1]->setGeometry(40, 50, 600, 400);
    windows_[1]->setWindowState(Qt::WindowNoState);
    windows_[2]->setGeometry(10, 20, 300, 200);
    windows_[2]->setWindowState(Qt::WindowMaximized);

    // Both saves report 0.
    EXPECT_EQ(SaveSessionState(), 0);
    EXPECT_EQ(SaveWindowGeometry(), 0);
    const QStringList savedItems = Fields(items);
    const QStringList savedOffers = Fields(offers);

    // The next start: a new main window and new windows with the built-in layouts.
    grids_[0].reset(), grids_[1].reset(), grids_[2].reset(), grids_[3].reset(), grids_[4].reset();
    windows_[0].reset(), windows_[1].reset(), windows_[2].reset(), windows_[3].reset();
    OpenMain();
    MakeWindows();
    // Zeroed so that only the load can bring them back.
    Session().LastAddressID = Session().OfferListLastID = Session().CurrentSheetId = Session().LastNoteID = 0;
    LoadSessionState();
    LoadWindowGeometry();

    EXPECT_EQ(Fields(Grid(TSessionGrid::PriceListItems)), savedItems);
    EXPECT_EQ(Column(Grid(TSessionGrid::PriceListItems), "Popis")->Width(), 222);
    EXPECT_EQ(Fields(Grid(TSessionGrid::OfferList)), savedOffers);
    EXPECT_EQ(Marked(Grid(TSessionGrid::OfferList)), QStringList({"Zakazka"}));
    // The stored "KATALOG" marks the Katalog column.
    EXPECT_EQ(Marked(Grid(TSessionGrid::PriceListItems)), QStringList({"Katalog"}));
    EXPECT_EQ(Session().OfferListSortField, "ZAKAZKA");
    EXPECT_EQ(Session().CurrentSheetId, 3);
    EXPECT_TRUE(Session().PriceListGroupsShown);
    EXPECT_EQ(Session().PriceListGroupPanelWidth, 240);
    EXPECT_EQ(Session().LastAddressID, 42);
    EXPECT_EQ(Session().OfferListLastID, 17);
    EXPECT_FALSE(Session().OfferListLegendShown);
    EXPECT_EQ(Session().LastImportDefinitionID, 5);
    EXPECT_EQ(Session().BackupUserFolder, "/zalohy/");
    EXPECT_FALSE(Session().BackupToStandardFolder);
    EXPECT_TRUE(Session().BackupCommonData);
    EXPECT_EQ(Session().LastDocumentBrowseFolder, "/doklady/");
    EXPECT_TRUE(Session().SumMarkedItems);
    EXPECT_EQ(Session().LastNoteID, 8);  // the note list's current row
    ASSERT_EQ(MainData().mtSkladPos.RecordCount(), 1);
    EXPECT_EQ(MainData().mtSkladPos.FieldByName("IDSkupiny")->AsInteger(), 300);
    // Only `mtSkladPos` had a row, so `mtSkupinaPos` stays empty.
    EXPECT_EQ(MainData().mtSkupinaPos.RecordCount(), 0);

    // A stored size with Max "0" comes back at that place; a maximised one stays maximised.
    EXPECT_FALSE(windows_[1]->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(windows_[1]->geometry(), QRect(40, 50, 600, 400));
    EXPECT_TRUE(windows_[2]->windowState() & Qt::WindowMaximized);
    // Window settings take five numbers per window: left, top, height, width and Max. Window 2
    // uses 11 to 15, so 15 is its Max, stored as "-1" for true. 10 is window 1's Max, stored as
    // "0".
    EXPECT_EQ(Load(UserWindowSetting, 15), "-1");
    EXPECT_EQ(Load(UserWindowSetting, 10), "0");
}

// Window 0 uses 1 to 5. Each value that does not convert leaves its part as it was: the unreadable
// left keeps 1, the empty width keeps 300 and the missing height keeps 200. Top becomes 70, and
// "False" reads as not maximised.
TEST_F(UserSettingsTest, GeometryValuesThatDoNotConvertLeaveTheWindowAsItIs) {
    MakeWindows();
    windows_[0]->setGeometry(1, 2, 300, 200);
    Save(UserWindowSetting, 1, "vlevo");  // Left unreadable
    Save(UserWindowSetting, 2, "70");     // Top
    Save(UserWindowSetting, 4, "");       // Width empty, Height missing
    Save(UserWindowSetting, 5, "False");
    LoadWindowGeometry();
    EXPECT_EQ(windows_[0]->geometry(), QRect(1, 70, 300, 200));
    EXPECT_FALSE(windows_[0]->windowState() & Qt::WindowMaximized);
}

// Each unreadable value falls back alone: "list" gives sheet 1, "snad" gives a shown legend and ""
// gives note -1001. "True" still reads as true. The memo row with "x" in an integer column is
// rejected whole, leaving `mtSkladPos` empty.
TEST_F(UserSettingsTest, UnreadableStoredValuesGiveDefaults) {
    MakeWindows();
    Save(UserSetting, usCurrentSheet, "list");
    Save(UserSetting, usOfferListLegend, "snad");
    Save(UserSetting, usPriceListGroupsShown, "True");
    Save(UserSetting, usLastNote, "");
    Save(UserMemoSetting, 6, "\"IDSkladu\",\"IDZasoby\",\"IDSkupiny\"\r\n\"x\",\"1\",\"2\"\r\n");
    LoadSessionState();
    EXPECT_EQ(Session().CurrentSheetId, 1);
    EXPECT_TRUE(Session().OfferListLegendShown);
    EXPECT_TRUE(Session().PriceListGroupsShown);
    EXPECT_EQ(Session().LastNoteID, -1001);
    EXPECT_EQ(MainData().mtSkladPos.RecordCount(), 0);
}

TEST_F(UserSettingsTest, AWindowMadeAfterTheLoadsComesUpAsOneMadeBeforeThem) {
    Session().CurrentUser.Konfigurace = "PROFIL";
    Save(UserMemoSetting, static_cast<int>(TSessionGrid::OfferList), Layout({{55, "Popis"}, {66, "Doklad"}}));
    Save(UserSetting, usOfferListSort, "zakazka");
    Save(UserMemoSetting, static_cast<int>(TSessionGrid::PriceListItems), Layout({{70, "Katalog"}}));
    for (const auto& [number, value] : {std::pair{6, "40"}, {7, "50"}, {8, "400"}, {9, "600"}, {10, "0"}})
        Save(UserWindowSetting, number, value);

    struct TSeen {
        QStringList offerFields, offerMarks, itemFields, itemMarks;
        QRect offerBounds;
        bool offerMaximised = false, priceListMaximised = false;
        bool operator==(const TSeen&) const = default;
    };
    // Takes a snapshot of the two grids' fields and marks, window 1's bounds and whether windows 1
    // and 3 are maximised.
    const auto seen = [&] {
        return TSeen{Fields(Grid(TSessionGrid::OfferList)),
                     Marked(Grid(TSessionGrid::OfferList)),
                     Fields(Grid(TSessionGrid::PriceListItems)),
                     Marked(Grid(TSessionGrid::PriceListItems)),
                     windows_[1]->geometry(),
                     windows_[1]->windowState().testFlag(Qt::WindowMaximized),
                     windows_[3]->windowState().testFlag(Qt::WindowMaximized)};
    };
    // Makes new built-in widgets and puts every window at (1, 2, 300, 200), so any geometry that
    // was applied shows as a difference.
    const auto fresh = [&] {
        for (auto& grid : grids_) grid.reset();
        for (auto& window : windows_) window.reset();
        MakeWindows();
        for (int w = 0; w < 4; ++w) windows_[w]->setGeometry(1, 2, 300, 200);
    };

    fresh();
    const TSeen built = seen();
    LoadSessionState();
    LoadWindowGeometry();
    const TSeen loaded = seen();
    // Positions 2 and 3 come after the fixed flag and lock columns.
    ASSERT_EQ(loaded.offerFields.mid(2, 2), QStringList({"Popis", "Doklad"}));
    ASSERT_EQ(loaded.offerMarks, QStringList({"Zakazka"}));
    ASSERT_EQ(loaded.offerBounds, QRect(40, 50, 600, 400));
    // Nothing is stored for window 3, so it comes up maximised by default.
    ASSERT_TRUE(loaded.priceListMaximised);

    // The same loads with no window there yet; each window is made later and takes its part.
    for (auto& grid : grids_) grid.reset();
    for (auto& window : windows_) window.reset();
    LoadSessionState();
    LoadWindowGeometry();
    fresh();
    for (int w = 0; w < 4; ++w) RestoreSessionWindow(static_cast<TSessionWindow>(w));
    EXPECT_TRUE(seen() == loaded);

    // A new data layer has loaded nothing yet: a window made then stays as built.
    OpenMain();
    fresh();
    for (int w = 0; w < 4; ++w) RestoreSessionWindow(static_cast<TSessionWindow>(w));
    EXPECT_TRUE(seen() == built);
}

TEST(UserSettingsConversionTest, BooleansReadAsStoredByAnyStation) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    // A number reads as true unless it is zero, so "-1" and "2" are true and "0" and "0,0" are
    // false. "True" and "false" are read without regard to case. An empty text or another word
    // fails.
    const Case kCases[] = {{"-1", true, true},     {"0", true, false},   {"True", true, true},
                           {"false", true, false}, {"2", true, true},    {"0,0", true, false},
                           {"", false, false},     {"ano", false, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The value starts opposite to the expected one, so a success that did not write it would
        // fail.
        bool value = !c.value;
        EXPECT_EQ(TryStrToBool(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    // True is stored as "-1".
    EXPECT_EQ(BoolToStoredText(true), "-1");
    EXPECT_EQ(UserWindowSettingDescription(20), QString::fromUtf8("Ceník - Max"));
    EXPECT_EQ(UserWindowSettingDescription(21), "");
    // Numbers without a description give an empty text.
    EXPECT_EQ(UserSettingDescription(1), "");
    EXPECT_EQ(UserSettingDescription(38), "");
    EXPECT_EQ(UserSettingDescription(65), QString::fromUtf8("Přehl. sest. - včetně arch."));
    EXPECT_EQ(UserMemoSettingDescription(8), QString::fromUtf8("Aktuální tiskový filtr ceníku"));
}

}  // namespace

// Setting 45 is read as a choice among 3 entries and as a flag with a fallback.
TEST_F(UserSettingsTest, AStoredTextReadsAsItsChoiceAndFlagOrFallsBack) {
    // The items-by-keys source kind of the offer card: a choice among three entries.
    constexpr int kSetting = 45;
    EXPECT_TRUE(LoadUserSetting(kSetting).isEmpty());
    // Nothing stored gives choice 0, and the flag gives its fallback.
    EXPECT_EQ(LoadUserChoice(kSetting, 3), 0);
    EXPECT_TRUE(LoadUserFlag(kSetting, true));
    EXPECT_FALSE(LoadUserFlag(kSetting, false));

    struct Case {
        const char* stored;
        int choice;
        // The flag with each fallback: the same twice when the text reads as a yes or no.
        bool flagFallingBackToYes, flagFallingBackToNo;
    };
    // A choice is kept only if it lies in 0..2, so "3", "-1" and "True" give 0. The flag reads the
    // text as a boolean: "2" and "3" are yes, while "dva" and "" do not convert and give the
    // fallback.
    const Case kCases[] = {
        {"2", 2, true, true},    {"0", 0, false, false},     {"3", 0, true, true},    {"-1", 0, true, true},
        {"True", 0, true, true}, {"false", 0, false, false}, {"dva", 0, true, false}, {"", 0, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        SaveUserSetting(kSetting, QString::fromUtf8(c.stored));
        EXPECT_EQ(LoadUserSetting(kSetting), QString::fromUtf8(c.stored));
        EXPECT_EQ(LoadUserChoice(kSetting, 3), c.choice);
        EXPECT_EQ(LoadUserFlag(kSetting, true), c.flagFallingBackToYes);
        EXPECT_EQ(LoadUserFlag(kSetting, false), c.flagFallingBackToNo);
    }
}
