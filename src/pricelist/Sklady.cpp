/*
 * Keeps the sheets of the price list in the main window's adqSklady and offers them in TfrmSklady,
 * a list dialog that picks, adds, edits, deletes and reorders them. The price-list window takes
 * part only through PriceListWindowLinks. BuildSheetTabs and SelectSheetTab fill its tab bar from
 * the sheet query and Session().CurrentSheetId, and LoadSheetContents reloads its groups and items
 * after a sheet changes. Each write that must not stop halfway runs in one transaction: a new
 * sheet with its basic group, a renumbering or swap of Poradi, and a sheet deleted with its groups
 * and items. g_sheetList points at the dialog while it is shown, so EditSheet and the other
 * functions can refresh its buttons.
 */
#include "pricelist/Sklady.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/TableRows.h"
#include "core/Upgrade.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/KartaSkladu.h"
#include "pricelist/PriceListUi.h"

// Filled and cleared by the price-list window. Any member may be empty, and callers test each
// function before calling it.
TPriceListWindowLinks PriceListWindowLinks;

namespace {

const char* const kCaption = "Seznam listů";
const char* const kForwardHint = "Posunout list dopredu";
const char* const kBackwardHint = "Posunout list dozadu";
const char* const kBasicGroupName = "# Nezařazeno #";
const char* const kBasicGroupFailed =
    "Při přidávání záznamu do \"Skupiny\" došlo k chybě: metoda \"Execute\" selhala.";
const char* const kConfirmSheetDelete =
    "Varování: mazání CELÉHO LISTU!\r\rVyjmutí listu je nevratná operace, opravdu chcete pokračovat ? Budou "
    "smazány všechny položky a skupiny v listu!";
const char* const kLastSheet = "Záznam nelze smazat: ceník musí obsahovat alespoň jeden list.";
const char* const kDeletingSheet = "Mazání listu\rprosím čekejte...";
const char* const kSheetDeleteStopped =
    "Operaci nebylo možné dokončit: některé položky nebo skupiny v listu jsou právě zamknuté jiným "
    "uživatelem! Upozornění: u některých položek však již došlo k vymazání cenových hladin - dokončete proto "
    "operaci mazání nebo proveďte přepočet cen!";
const char* const kSheetQuery = "SELECT * FROM Sklady ORDER BY Poradi";
// The tabs of the sheets look like buttons of this height.
constexpr int kTabHeight = 28;

// Set when the dialog is shown. The destructor clears it only when it still points at that dialog.
TfrmSklady* g_sheetList = nullptr;

TADOQuery& Sheets() { return MainData().adqSklady; }

// An open query is left as it is, SQL and position included. Only a closed one gets kSheetQuery.
void OpenSheetsIfClosed() {
    TADOQuery& sheets = Sheets();
    if (sheets.Active()) return;
    sheets.SetSQL(kSheetQuery);
    sheets.Open();
}

// The contents are reloaded only when the item query is open.
void AfterSheetChange() {
    RefreshSheetTabs();
    if (MainData().adqZasoby.Active() && PriceListWindowLinks.LoadSheetContents)
        PriceListWindowLinks.LoadSheetContents();
    UpdateSheetListButtons();
}

}  // namespace

TfrmSklady* ActiveSheetList() { return g_sheetList; }

// Walks the rows from the first, which moves the query's cursor, and stops at the first row whose
// lock another station holds. An empty query gives false.
bool AnyRecordHeld(TADOQuery& rows, const QString& table) {
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (TestRecordLock(RecordLockPath(table, rows.FieldByName("ID")->AsInteger()))) return true;
    }
    return false;
}

// The sql must hold a :ID parameter, since the value is bound by that name.
void OpenRows(TADOQuery& query, const QString& sql, int id) {
    query.Close();
    query.SetSQL(sql);
    query.Parameters().ParamByName("ID")->Value = id;
    query.Open();
}

TfrmSklady::TfrmSklady(TSheetListMode mode, bool manage, QWidget* parent)
    : TListDialog(Sheets(),
                  {.name = "frmSklady",
                   .caption = QString::fromUtf8(kCaption),
                   .gridName = "grSklady",
                   .columns = {{"Nazev", QString::fromUtf8("Název")}},
                   .buttons = CodeListButtons(),
                   .rowButtons = {TStandardButton::OK, TStandardButton::Opravit, TStandardButton::Vyjmout},
                   .width = 420,
                   .height = 320},
                  parent),
      mode_(mode),
      manage_(manage) {
    // Only TSheetListMode::Manage opens the list for managing. The other modes open it for
    // picking.
    SetUse(mode == TSheetListMode::Manage ? TListUse::Manage : TListUse::Pick);
    auto* order = new QVBoxLayout;
    lblPoradi = new QLabel(QString::fromUtf8("Pořadí"), this);
    lblPoradi->setObjectName("lblPoradi");
    order->addStretch();
    order->addWidget(lblPoradi);
    btnListDopredu = AddButton(this, order, "btnListDopredu", QString::fromUtf8("▲"), QKeySequence(),
                               QString::fromUtf8(kForwardHint));
    btnListDozadu = AddButton(this, order, "btnListDozadu", QString::fromUtf8("▼"), QKeySequence(),
                              QString::fromUtf8(kBackwardHint));
    order->addStretch();
    // The order stands between the grid and the buttons.
    Body()->insertLayout(1, order);
    NeedsRow(btnListDopredu);
    NeedsRow(btnListDozadu);

    // Without manage, the refresh button, the delete button and the order controls are hidden.
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnObnovit, btnVyjmout, btnListDopredu, btnListDozadu, lblPoradi})
        w->setVisible(manage_);

    // -1 moves the sheet one place towards the front of Poradi, and +1 moves it one place back.
    connect(btnListDopredu, &QPushButton::clicked, this, [this] { MoveClick(-1); });
    connect(btnListDozadu, &QPushButton::clicked, this, [this] { MoveClick(+1); });
}

TfrmSklady::~TfrmSklady() {
    if (g_sheetList == this) g_sheetList = nullptr;
}

void TfrmSklady::showEvent(QShowEvent* event) {
    // Registered on each showing, so UpdateSheetListButtons reaches the dialog from cards opened
    // over it.
    g_sheetList = this;
    TListDialog::showEvent(event);
    // A read-only user keeps the list but loses the order controls, even in manage mode.
    if (CenikLevel() == TAccessLevel::ReadOnly) {
        for (QWidget* w : std::initializer_list<QWidget*>{btnListDopredu, btnListDozadu, lblPoradi})
            w->hide();
    }
    // The sheet asked for is added before the user sees the list.
    if (mode_ == TSheetListMode::PickAdd) QTimer::singleShot(0, this, [this] { btnPridatClick(); });
}

// The sheet card works on adqSklady. The result is always 0.
int TfrmSklady::AddRecord() {
    EditSheet(true);
    return 0;
}

// The id is unused, because EditSheet edits the current row of adqSklady. The result is always
// false.
bool TfrmSklady::EditRecord(int) {
    EditSheet(false);
    return false;
}

void TfrmSklady::Refresh() {
    // A nonzero result means the current sheet is gone. The tabs and contents are refreshed either
    // way.
    if (RequeryAndLocate(Sheets()) != 0) ShowWarning(QString::fromUtf8(kRecordVanishedText));
    AfterSheetChange();
}

void TfrmSklady::MoveClick(int step) {
    // The sheet is located afresh first, so the move starts from its stored place and not from a
    // stale row.
    if (RequeryAndLocate(Sheets()) != 0) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        return;
    }
    MoveSheet(step);
    RefreshSheetTabs();
}

void TfrmSklady::DeleteCurrent() {
    // Deleting needs Full rights, which is more than adding or editing need.
    if (CenikLevel() != TAccessLevel::Full) {
        TUser::ShowNoRightsMessage();
        return;
    }
    if (!AskQuestion(QString::fromUtf8(kConfirmSheetDelete))) return;
    TADOQuery& sheets = Sheets();
    if (RequeryAndLocate(sheets) != 0) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        return;
    }
    // After the requery the count is current. With one sheet left, the price list would lose its
    // last sheet.
    if (sheets.RecordCount() == 1) {
        ShowWarning(QString::fromUtf8(kLastSheet));
        return;
    }
    const int id = sheets.FieldByName("ID")->AsInteger();
    // The neighbour is chosen before the delete, while the sheet is still in the query. It is
    // stood on only when DeleteSheet returns 0.
    const int standOn = GetIDAfterDelete(sheets, "ID");
    if (DeleteSheet(id) == 0) {
        RequeryAndLocate(sheets);
        sheets.Locate("ID", standOn);
    }
    AfterSheetChange();
}

void UpdateSheetListButtons() {
    if (g_sheetList) g_sheetList->UpdateButtons();
}

TShowResult ShowSheetList(TSheetListMode mode, bool manage) {
    if (CenikLevel() >= TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return TShowResult::NotShown;
    }
    OpenSheetsIfClosed();
    TADOQuery& sheets = Sheets();
    // The sheet shown before the dialog. Its positions are remembered if the user switches to
    // another sheet.
    const int shownSheet = Session().CurrentSheetId;
    TShowResult result = TShowResult::None;
    {
        // The window has its own scope, so it is destroyed and g_sheetList cleared before any
        // sheet change is applied.
        TfrmSklady window(mode, manage, ApplicationMainWindow());
        sheets.Locate("ID", Session().CurrentSheetId);
        result = ShowResultOf(window.exec());
    }
    // Only an OK close of a managing list changes the active sheet. The price-list window first
    // stores where it stood in the old sheet, then the tabs are rebuilt and the new sheet is
    // loaded.
    if (result == TShowResult::Ok && manage && !sheets.IsEmpty()) {
        if (PriceListWindowLinks.RememberListPosition) PriceListWindowLinks.RememberListPosition(shownSheet);
        Session().CurrentSheetId = sheets.FieldByName("ID")->AsInteger();
        BuildSheetTabs();
        SelectSheetTab();
        if (PriceListWindowLinks.LoadSheetContents) PriceListWindowLinks.LoadSheetContents();
    }
    return result;
}

std::optional<TPickedRow> PickSheet() {
    // A non-managing list changes nothing in the session. The chosen row is read from the query,
    // which stays open.
    if (ShowSheetList(TSheetListMode::Pick, false) != TShowResult::Ok) return std::nullopt;
    TADOQuery& sheets = Sheets();
    if (!sheets.Active() || sheets.IsEmpty()) return std::nullopt;
    return TPickedRow{sheets.FieldByName("ID")->AsInteger(), sheets.FieldByName("Nazev")->AsString()};
}

namespace {

// Writes the sheet, a new one with its basic group, as one unit. False when a step refused (the
// user has been told); a database error escapes with nothing stored.
bool SaveSheet(const TfrmKartaSkladu& window, TCardSession& card, bool add, int id, const QString& repId) {
    TADOQuery& sheets = Sheets();
    // A new sheet is stored with its basic group or not at all: items need a group to stand in.
    TCardTransaction transaction(sheets);
    TParamValues values = {{"Nazev", window.edtNazev->text()}, {"RepID", repId}};
    if (add) {
        // A new sheet goes to the end: the last row's Poradi plus one, or 1 for an empty list. For
        // example, a last row with Poradi 4 gives 5.
        sheets.Last();
        values.push_back({"Poradi", sheets.IsEmpty() ? 1 : sheets.FieldByName("Poradi")->AsInteger() + 1});
    }
    // SaveRecord returns 0 when it refused, and the card's transaction is then left uncommitted.
    const int newId = card.SaveRecord(transaction, sheets, "Sklady", values, add, id);
    if (newId == 0) return false;
    // CreateBasicGroup rolls the transaction back itself before it returns -1.
    if (add && CreateBasicGroup(newId, transaction) < 0) return false;
    transaction.Commit();
    return true;
}

}  // namespace

void EditSheet(bool add) {
    const TAccessLevel level = CenikLevel();
    // Adding needs a level below ReadOnly and editing needs one below NoAccess, so a read-only
    // user can open an existing card but cannot add one.
    if (level >= (add ? TAccessLevel::ReadOnly : TAccessLevel::NoAccess)) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TADOQuery& sheets = Sheets();
    OpenSheetsIfClosed();
    // For a new sheet a vanished current row does not matter. Only an edit needs that row.
    if (RequeryAndLocate(sheets) != 0 && !add) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        UpdateSheetListButtons();
        return;
    }

    TCardSession card;
    // The destructor refreshes the list's buttons on every return past this point, including a
    // cancelled card.
    struct Done {
        ~Done() { UpdateSheetListButtons(); }
    } done;
    TfrmKartaSkladu window(ApplicationMainWindow());
    // A new sheet gets a fresh GUID, and an edited one keeps its stored RepID.
    QString repId = NewGuidString();
    const int id = add ? 0 : sheets.FieldByName("ID")->AsInteger();
    if (!add) {
        // When LockCardRecord refuses, the card is not shown.
        if (!LockCardRecord(card, level, "Sklady", id, window.btnOK)) return;
        window.edtNazev->setText(sheets.FieldByName("Nazev")->AsString());
        repId = sheets.FieldByName("RepID")->AsString();
    }
    // A database error the save cannot wait out brings the card back as the user left it.
    bool stored = false;
    do {
        // Any close other than OK leaves without saving.
        if (window.exec() != kResultOk) return;
    } while (!SaveKeepingCardOpen([&] { stored = SaveSheet(window, card, add, id, repId); }));
    // A save that refused leaves the tabs as they were.
    if (!stored) return;
    RefreshSheetTabs();
}

void RenumberSheets() {
    TADOQuery& sheets = Sheets();
    // Controls are off while the IDs are collected, so the grid does not follow the cursor.
    sheets.DisableControls();
    int poradi = 0;
    std::vector<int> ids;
    // The IDs are read first, in the query's order. The updates then give them 1, 2, 3 and so on
    // in that order.
    for (sheets.First(); !sheets.Eof(); sheets.Next()) ids.push_back(sheets.FieldByName("ID")->AsInteger());
    // Cut short, a renumbering would leave two sheets on one place.
    TTransaction transaction(MainData().ADOConAgenda);
    for (int id : ids)
        MainData().ADOConAgenda.Execute("UPDATE Sklady SET Poradi = :Poradi WHERE ID = :ID",
                                        {{"Poradi", ++poradi}, {"ID", id}});
    transaction.Commit();
    sheets.EnableControls();
    // The requery brings the new Poradi values into the query and puts it back on its row.
    RequeryAndLocate(sheets);
}

void MoveSheet(int step) {
    TADOQuery& sheets = Sheets();
    if (!sheets.Active() || sheets.IsEmpty()) return;
    // RecNo counts from 1, and a move past either end does nothing. For example, on the first row
    // a step of -1 gives target 0 and returns.
    const int target = sheets.RecNo() + step;
    if (target < 1 || target > sheets.RecordCount()) return;

    const int currentId = sheets.FieldByName("ID")->AsInteger();
    sheets.DisableControls();
    // The neighbour's ID is read at the target row and the cursor goes back, with controls off so
    // the grid does not jump.
    sheets.SetRecNo(target);
    const int targetId = sheets.FieldByName("ID")->AsInteger();
    sheets.Locate("ID", currentId);
    sheets.EnableControls();
    // Orders written by hand or by older versions may have gaps or repeats; a swap is only a move
    // once the order runs 1..n. The move is one step: renumbered and swapped, or as it was.
    TTransaction transaction(MainData().ADOConAgenda);
    RenumberSheets();

    sheets.Locate("ID", currentId);
    // After renumbering, p and q are adjacent places. For sheets A, B, C with B current and step
    // -1, p is 2 and q is 1. A then gets 2 and B gets 1.
    const int p = sheets.FieldByName("Poradi")->AsInteger();
    sheets.Locate("ID", targetId);
    const int q = sheets.FieldByName("Poradi")->AsInteger();
    MainData().ADOConAgenda.Execute("UPDATE Sklady SET Poradi = :Poradi WHERE ID = :ID",
                                    {{"Poradi", p}, {"ID", targetId}});
    MainData().ADOConAgenda.Execute("UPDATE Sklady SET Poradi = :Poradi WHERE ID = :ID",
                                    {{"Poradi", q}, {"ID", currentId}});
    transaction.Commit();
    // Reopened in the new order and placed on q, the moved sheet's new place.
    sheets.Close();
    sheets.Open();
    sheets.Locate("Poradi", q);
}

void RefreshSheetTabs() {
    TADOQuery& sheets = Sheets();
    if (!sheets.Active()) return;
    // The current sheet ID is kept because building the tabs walks the whole query. It is 0 for an
    // empty query.
    const int id = sheets.IsEmpty() ? 0 : sheets.FieldByName("ID")->AsInteger();
    sheets.DisableControls();
    BuildSheetTabs();
    SelectSheetTab();
    sheets.Locate("ID", id);
    sheets.EnableControls();
}

void BuildSheetTabs() {
    QTabBar* tabs = PriceListWindowLinks.pgcSklady;
    if (!tabs) return;
    TADOQuery& sheets = Sheets();
    OpenSheetsIfClosed();
    // Signals are blocked so that removing and adding tabs does not fire the tab-change handler
    // and reload the contents.
    const QSignalBlocker quiet(tabs);
    while (tabs->count() > 0) tabs->removeTab(tabs->count() - 1);
    tabs->setStyleSheet(QString("QTabBar::tab { height: %1px; }").arg(kTabHeight));
    for (sheets.First(); !sheets.Eof(); sheets.Next()) {
        const int index = tabs->addTab(sheets.FieldByName("Nazev")->AsString());
        // Each tab holds its sheet's ID, which SelectSheetTab and the price-list window read back.
        tabs->setTabData(index, sheets.FieldByName("ID")->AsInteger());
    }
}

int SelectSheetTab() {
    QTabBar* tabs = PriceListWindowLinks.pgcSklady;
    if (!tabs || tabs->count() == 0) return -1;
    // The last tab is the fallback when CurrentSheetId matches no tab, for example after its sheet
    // was deleted. The session is then set to that tab's sheet.
    int index = tabs->count() - 1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabData(i).toInt() == Session().CurrentSheetId) {
            index = i;
            break;
        }
    }
    Session().CurrentSheetId = tabs->tabData(index).toInt();
    const QSignalBlocker quiet(tabs);
    tabs->setCurrentIndex(index);
    // The chosen tab's text is dark blue, and the others keep the palette's text colour.
    const QColor plain = tabs->palette().color(QPalette::WindowText);
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabTextColor(i, i == index ? QColor(Qt::darkBlue) : plain);
    return 0;
}

int DeleteSheet(int sheetId) {
    // -1 when another station holds the sheet itself. Nothing is deleted then.
    if (TestRecordLock(RecordLockPath("Sklady", sheetId))) {
        ShowWarning(QString::fromUtf8(kCannotDeleteInUseText));
        return -1;
    }
    bool stopped = false;
    {
        TADOQuery& items = MainData().adqAgendaFree1;
        TADOQuery& groups = MainData().adqAgendaFree2;
        ShowWorking(true, QString::fromUtf8(kDeletingSheet));
        // Runs on every exit from this scope, including a delete that throws. It hides the working
        // notice and closes both scratch queries.
        const auto done = qScopeGuard([&] {
            ShowWorking(false);
            items.Close();
            groups.Close();
        });
        // Every lock is looked at before anything goes: a record open at another station stops
        // the delete whole, never halfway with groups left whose items are gone.
        OpenRows(items, "SELECT * FROM Zasoby WHERE Sklad = :ID", sheetId);
        OpenRows(groups, "SELECT * FROM Skupiny WHERE Sklad = :ID", sheetId);
        // The groups are checked only when no item is held.
        stopped = AnyRecordHeld(items, "Zasoby") || AnyRecordHeld(groups, "Skupiny");
        if (!stopped) {
            // The three deletes are one change: a failure in any of them leaves the whole sheet. The
            // items are deleted also when none were read: another station may have stored a new one
            // since (a new item holds no lock), and the delete waited for that write.
            TTransaction transaction(MainData().ADOConAgenda);
            MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE Sklad = :ID", {{"ID", sheetId}});
            MainData().ADOConAgenda.Execute("DELETE FROM Skupiny WHERE Sklad = :ID", {{"ID", sheetId}});
            MainData().ADOConAgenda.Execute("DELETE FROM Sklady WHERE ID = :ID", {{"ID", sheetId}});
            transaction.Commit();
        }
    }
    // Any other case returns -2 with a warning. Nothing was deleted in this call.
    if (!stopped) return 0;
    ShowWarning(QString::fromUtf8(kSheetDeleteStopped));
    return -2;
}

int CreateBasicGroup(int sheetId, TTransaction& transaction) {
    // The group is written on the shared connection inside the caller's transaction. It is flagged
    // Zakladni, which DeleteGroup refuses to delete.
    const int rows = InsertRow(MainData().ADOConAgenda, "Skupiny",
                               {{"Sklad", sheetId},
                                {"Nazev", QString::fromUtf8(kBasicGroupName)},
                                {"Zakladni", true},
                                {"RepID", NewGuidString()}});
    // A row count of zero or less means the insert wrote nothing.
    if (rows > 0) return 0;
    transaction.Rollback();
    ShowError(QString::fromUtf8(kBasicGroupFailed));
    return -1;
}

int GetBasicGroupId(int sheetId) {
    TADOQuery& query = MainData().adqAgendaFree1;
    // Uses the scratch query and closes it again. When several rows match, the first row's ID is
    // returned.
    OpenRows(query, "SELECT * FROM Skupiny WHERE (Sklad = :ID) AND (Zakladni = True)", sheetId);
    const int id = query.IsEmpty() ? 0 : query.FieldByName("ID")->AsInteger();
    query.Close();
    return id;
}
