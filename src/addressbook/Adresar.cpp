/*
 * Shows the firms of MainData().adqAdresar in a grid, either for picking one into an offer or for
 * managing the address book, and opens the address card to add, edit, copy or view a firm. Only
 * one window exists at a time: g_addressList is set by the constructor, cleared by the destructor,
 * and AddressListWindow creates the window when it is missing. ShowAddressList reopens the query
 * for all firms or for one ID, restores the saved sort and position, and then runs either the
 * window modally or the single firm's read-only card. It writes the sort and position back to the
 * session. Deletion refuses firms whose record lock is held and removes each firm with its
 * documents and contacts in one transaction. Print and XML export read mtSeznamAdres, which
 * BuildAddressExportTable fills from the marked rows, or from all rows when none are marked.
 */
#include "addressbook/Adresar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "addressbook/AdrKart.h"
#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PrintSource.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "platform/data/DataSetError.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// Help topic opened by the Nápověda button.
const char* const kHelpPage = "pgSezAdr.htm";
// The search edit is a little narrower than the column it searches.
// Marked rows stand out from the rest without hiding which one is selected.
const QColor kMarkedBackground(128, 128, 128);
// Used instead of kMarkedBackground when a marked row is also the selected one.
const QColor kMarkedSelectedBackground(0, 0, 128);

// The fifteen text columns of a firm that the print and the export read, with their labels.
struct TExportField {
    const char* name;
    TFieldType type;
    int size;
    // A null label leaves the field without a display label set by the constructor.
    const char* label;
};
// The order here is the column order of mtSeznamAdres, with ID added after it. Each name is also
// read from the list query, so each must be a column of Adresar.
const TExportField kExportFields[] = {
    {"Nazev", ftString, 50, "Název firmy"}, {"Ulice", ftString, 30, nullptr},
    {"Misto", ftString, 40, "Místo"},       {"Psc", ftString, 10, "PSČ"},
    {"Stat", ftString, 20, "Stát"},         {"ICO", ftString, 10, "IČO"},
    {"Telefon", ftString, 30, nullptr},     {"Fax", ftString, 30, nullptr},
    {"Email", ftString, 50, "E-mail"},      {"WWW", ftString, 50, nullptr},
    {"Poznamka", ftMemo, 0, "Poznámka"},    {"DIC", ftString, 20, "DIČ"},
    {"EANKod", ftString, 20, "EAN kód"},    {"CenHladina", ftString, 10, "Cenová hladina"},
    {"Zprava", ftString, 255, "Zpráva"},
};

// Set by the constructor and cleared by the destructor, so it always names the one live window or
// is null.
TfrmAdresar* g_addressList = nullptr;

TADOQuery& Addresses() { return MainData().adqAdresar; }

// The current user's access level for the address book, which gates deleting and opening the list.
TAccessLevel AddressLevel() { return Session().CurrentUser.Adresar_AR; }

bool HasRows() { return Addresses().Active() && !Addresses().IsEmpty(); }

// Gives 0 when the query is closed or empty, so callers never read ID from an empty set.
int CurrentAddressId() { return HasRows() ? Addresses().FieldByName("ID")->AsInteger() : 0; }

}  // namespace

// Returns the count Execute gives for the Adresar delete. The Dokumenty and Kontakty rows are
// matched by CisloAdr, and Commit is reached only after all three deletes.
int DeleteAddressRows(TADOConnection& firm, int id) {
    // The firm's files in the shared document folder stay: other programs may still use them. Its
    // rows go together: a firm is never left without the contacts it had, nor contacts without it.
    TTransaction transaction(firm);
    const int deleted = firm.Execute("DELETE FROM Adresar WHERE ID = :ID", {{"ID", id}});
    firm.Execute("DELETE FROM Dokumenty WHERE CisloAdr = :ID", {{"ID", id}});
    firm.Execute("DELETE FROM Kontakty WHERE CisloAdr = :ID", {{"ID", id}});
    transaction.Commit();
    return deleted;
}

TfrmAdresar* AddressListWindow() {
    // Creating the window sets g_addressList through the constructor, which is why the pointer can
    // be returned right after.
    if (!g_addressList) CreateAddressListWindow();
    return g_addressList;
}

void CreateAddressListWindow() {
    // RestoreSessionWindow runs after construction because the constructor registers the window
    // with SetSessionWindow.
    if (g_addressList) return;
    // A child of the main window, so it goes with it.
    new TfrmAdresar(ShellMainWindow());
    RestoreSessionWindow(TSessionWindow::AddressList);
}

// The destructor resets g_addressList, and deleting a null pointer does nothing.
void DestroyAddressListWindow() { delete g_addressList; }

TfrmAdresar::TfrmAdresar(QWidget* parent) : TFormDialog(parent) {
    // Registered first, so code that runs during construction already finds this window through
    // g_addressList.
    g_addressList = this;
    setObjectName("frmAdresar");
    setWindowTitle(QString::fromUtf8(kAddressListCaption));

    grAdresar = MakeListGrid(this, "grAdresar", &dsAdresar, {});
    // dgMarker gives the row marks used by deletion and export; dgTitleClicked sends title clicks
    // to SortByColumn.
    grAdresar->SetOptions(grAdresar->Options() | dgMarker | dgTitleClicked);
    ApplyGridLayout(TSessionGrid::AddressList, grAdresar, QString());
    SetSessionGrid(TSessionGrid::AddressList, grAdresar);
    SetSessionWindow(TSessionWindow::AddressList, this);

    const TSearchPanel search =
        MakeSearchPanel(this, "panHledat", "edtHledat", "lblHledat", QString::fromUtf8(kSearchHint));
    panHledat = search.panel;
    edtHledat = search.edit;
    lblHledat = search.hint;
    lblHledat->setStyleSheet("color: grey");

    auto* buttons = new QVBoxLayout;
    btnAdrOk = AddButton(this, buttons, "btnAdrOk", QString::fromUtf8("Vložit do nabídky"), QKeySequence(),
                         QString::fromUtf8("Přenést adresu do nabídky (Enter)"));
    btnAdrStorno = AddButton(this, buttons, "btnAdrStorno", QString::fromUtf8("Zavřít"), QKeySequence(),
                             QString::fromUtf8("Zavřít seznam (Esc)"));
    buttons->addSpacing(kButtonGroupGap);
    btnAdrPridat = AddButton(this, buttons, "btnAdrPridat", QString::fromUtf8("Přidat novou adresu"),
                             QKeySequence("Alt+P"), QString::fromUtf8("Přidat novou adresu (Alt+P)"));
    btnAdrOpravit = AddButton(this, buttons, "btnAdrOpravit", "Opravit", QKeySequence("Alt+O"),
                              QString::fromUtf8("Opravit adresu (Alt+O)"));
    btnAdrKopirovat = AddButton(this, buttons, "btnAdrKopirovat", QString::fromUtf8("Kopírovat"),
                                QKeySequence(), QString::fromUtf8("Kopírovat adresu (Alt+K)"));
    btnAdrVyjmout = AddButton(this, buttons, "btnAdrVyjmout", "Vyjmout", QKeySequence("Alt+V"),
                              QString::fromUtf8("Vyjmout adresu"));
    btnObnovit = AddButton(this, buttons, "btnObnovit", "Obnovit", QKeySequence(Qt::Key_F5),
                           QString::fromUtf8("Refresh seznamu z databáze"));
    buttons->addSpacing(kButtonGroupGap);
    btnAdrTisk = AddButton(this, buttons, "btnAdrTisk", "Tisk", QKeySequence(),
                           QString::fromUtf8("Tiskové sestavy (Alt+T)"));
    btnOstatni = AddButton(this, buttons, "btnOstatni", QString::fromUtf8("Ostatní"));
    buttons->addStretch();
    btnNapoveda = AddHelpButton(this, buttons, QString::fromUtf8("Nápověda"));

    pmOstatni = new QMenu(this);
    pmOstatni->setObjectName("pmOstatni");
    ExportdoXML1 = pmOstatni->addAction(QString::fromUtf8("Export do XML"));
    ExportdoXML1->setObjectName("ExportdoXML1");
    miPridatAdresuARES =
        pmOstatni->addAction(QString::fromUtf8("Přidat adresu z internetového registru ARES"));
    miPridatAdresuARES->setObjectName("miPridatAdresuARES");
    acSHNC = AddPurchasePriceAction(this);

    connect(btnAdrOk, &QPushButton::clicked, this, &TfrmAdresar::btnAdrOkClick);
    connect(btnAdrStorno, &QPushButton::clicked, this, &TfrmAdresar::btnAdrStornoClick);
    connect(btnAdrPridat, &QPushButton::clicked, this, [this] { btnAdrPridatClick(); });
    connect(btnAdrOpravit, &QPushButton::clicked, this, &TfrmAdresar::btnAdrOpravitClick);
    connect(btnAdrKopirovat, &QPushButton::clicked, this, &TfrmAdresar::btnAdrKopirovatClick);
    connect(btnAdrVyjmout, &QPushButton::clicked, this, &TfrmAdresar::btnAdrVyjmoutClick);
    connect(btnObnovit, &QPushButton::clicked, this, &TfrmAdresar::btnObnovitClick);
    connect(btnAdrTisk, &QPushButton::clicked, this, &TfrmAdresar::btnAdrTiskClick);
    connect(btnOstatni, &QPushButton::clicked, this,
            [this] { pmOstatni->popup(btnOstatni->mapToGlobal(QPoint(0, btnOstatni->height()))); });
    connect(btnNapoveda, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpPage); });
    connect(ExportdoXML1, &QAction::triggered, this, &TfrmAdresar::ExportdoXML1Click);
    connect(miPridatAdresuARES, &QAction::triggered, this, &TfrmAdresar::miPridatAdresuARESClick);
    connect(edtHledat, &QLineEdit::textChanged, this, &TfrmAdresar::SearchTextChanged);

    // In Pick mode Enter and a double-click choose the firm; in any other mode they open it for
    // editing.
    auto chooseOrEdit = [this] {
        if (mode_ == TAddressListMode::Pick)
            btnAdrOkClick();
        else
            btnAdrOpravitClick();
    };
    grAdresar->OnDblClick = [chooseOrEdit](QObject*) { chooseOrEdit(); };
    OnEnterKey(grAdresar, chooseOrEdit);
    AttachSearchPanel(grAdresar, search, 0);
    grAdresar->OnTitleClick = [this](TColumn* column) { SortByColumn(column); };
    grAdresar->OnColEnter = [this](QObject*) {
        // The cursor never stands left of the first data column.
        if (grAdresar->CurrentDataColumn() < 0) grAdresar->SetCol(grAdresar->DataToRawColumn(0));
    };
    grAdresar->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                         TColumn* column, TGridDrawState state) {
        DrawAddressCell(canvas, rect, dataColumn, column, state);
    };

    auto* left = new QVBoxLayout;
    left->addWidget(panHledat);
    left->addWidget(grAdresar, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(900, 520);

    // The export table is built once: fifteen text fields and ID. Display labels are set after
    // CreateTable because the fields exist only then.
    TFieldDefs& defs = mtSeznamAdres.FieldDefs();
    for (const TExportField& f : kExportFields) defs.Add(f.name, f.type, f.size);
    defs.Add("ID", ftInteger);
    mtSeznamAdres.CreateTable();
    for (const TExportField& f : kExportFields)
        if (f.label) mtSeznamAdres.FieldByName(f.name)->SetDisplayLabel(QString::fromUtf8(f.label));

    // The grid shows the shared main-data query; the window does not open or own it.
    dsAdresar.SetDataSet(&Addresses());
}

TfrmAdresar::~TfrmAdresar() {
    delete grAdresar;
    // The pointer is cleared only when it still names this window.
    if (g_addressList == this) g_addressList = nullptr;
}

void TfrmAdresar::SetMode(TAddressListMode mode) {
    mode_ = mode;
    // The OK button is visible only when a firm is being picked.
    btnAdrOk->setVisible(mode == TAddressListMode::Pick);
}

void TfrmAdresar::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    UpdateAddressListButtons();
    grAdresar->setFocus();
}

// The "Tag" property marks a button whose action is running, so a click during it, for example
// while the card it opened is still shown, returns at once. TReset clears the mark on every exit
// from action, including an exception.
void TfrmAdresar::Guarded(QPushButton* button, const std::function<void()>& action) {
    if (button->property("Tag").toBool()) return;
    button->setProperty("Tag", true);
    struct TReset {
        QPushButton* b;
        ~TReset() { b->setProperty("Tag", false); }
    } reset{button};
    action();
}

void TfrmAdresar::btnAdrOkClick() {
    if (btnAdrOk->isEnabled()) done(kResultOk);
}

void TfrmAdresar::btnAdrStornoClick() {
    if (btnAdrStorno->isEnabled()) done(kResultCancel);
}

// Only the first IČ of the list is used, and an empty list opens an empty new card.
void TfrmAdresar::btnAdrPridatClick(const QStringList& registerIco) {
    Guarded(btnAdrPridat, [&] {
        EditAddress(true, false, false, registerIco.isEmpty() ? QString() : registerIco.first());
        grAdresar->setFocus();
    });
}

void TfrmAdresar::btnAdrOpravitClick() {
    if (!btnAdrOpravit->isEnabled()) return;
    Guarded(btnAdrOpravit, [this] {
        EditAddress(false, false, false, QString());
        grAdresar->setFocus();
    });
}

void TfrmAdresar::btnAdrKopirovatClick() {
    if (!btnAdrKopirovat->isEnabled()) return;
    Guarded(btnAdrKopirovat, [this] {
        EditAddress(false, true, false, QString());
        grAdresar->setFocus();
    });
}

void TfrmAdresar::btnObnovitClick() {
    // Marks are dropped because a refresh may bring back a different set of rows.
    grAdresar->MarkedRows().ClearMarks();
    // Refreshing is asked for: a row that went meanwhile needs no message.
    if (Addresses().Active()) RequeryAndLocate(Addresses());
    UpdateAddressListButtons();
}

void TfrmAdresar::btnAdrTiskClick() {
    if (!btnAdrTisk->isEnabled()) return;
    // Without a print hook the button does nothing.
    if (PrintHooks().Print) Guarded(btnAdrTisk, [] { PrintHooks().Print(AddressListPrintSource()); });
}

void TfrmAdresar::ExportdoXML1Click() {
    if (PrintHooks().ExportXml) PrintHooks().ExportXml(AddressListPrintSource());
}

TPrintSource AddressListPrintSource() {
    TPrintSource source;
    source.Module = TPrintModule::Addresses;
    source.List = &Addresses();
    // Every address report, and the export, is made from the one export table of the list.
    source.FillTables = [](TReportKind kind, TReportTables& tables) {
        // Only Record reports get a table, rebuilt on every call so that it follows the current
        // marks.
        if (kind != TReportKind::Record) return;
        BuildAddressExportTable();
        tables.AddTable("mtSeznamAdres", AddressListWindow()->mtSeznamAdres);
    };
    source.CloseTables = [] { AddressListWindow()->mtSeznamAdres.Close(); };
    return source;
}

void TfrmAdresar::miPridatAdresuARESClick() {
    QString ico;
    // A cancelled or empty input opens no card; otherwise the new card starts with that IČ.
    if (!AskInput(QString::fromUtf8(kRegisterCaption), QString::fromUtf8(kRegisterPrompt), ico)) return;
    if (ico.isEmpty()) return;
    btnAdrPridatClick(QStringList{ico});
}

bool TfrmAdresar::DeleteCurrentAddress(bool single, int& standOnId) {
    const int id = CurrentAddressId();
    // A firm whose lock file is held is not deleted. The working indicator is hidden first so the
    // warning can be seen, and false stops the whole run.
    if (TestRecordLock(AddressLockPath(id))) {
        ShowWorking(false);
        ShowWarning(QString::fromUtf8(kCannotDeleteInUseText));
        return false;
    }
    // The same re-entry mark as Guarded, set by hand because the lock test has to come first.
    if (btnAdrVyjmout->property("Tag").toBool()) return false;
    btnAdrVyjmout->setProperty("Tag", true);
    struct TReset {
        QPushButton* b;
        ~TReset() { b->setProperty("Tag", false); }
    } reset{btnAdrVyjmout};
    // Only a single delete asks which row to stand on afterwards; a marked run clears its marks
    // instead.
    if (single) standOnId = GetIDAfterDelete(Addresses(), "ID");
    DeleteAddressRows(MainData().ADOConAgenda, id);
    // True also when Execute deleted no Adresar row; only the lock stops the caller.
    return true;
}

void TfrmAdresar::btnAdrVyjmoutClick() {
    if (!btnAdrVyjmout->isEnabled()) return;
    // Deleting needs full access, even though the button is enabled for anyone who has rows.
    if (AddressLevel() != TAccessLevel::Full) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TADOQuery& list = Addresses();
    TBookmarkList& marks = grAdresar->MarkedRows();
    const bool marked = marks.MarkCount() > 0;
    if (!AskQuestion(QString::fromUtf8(marked ? kConfirmAddressesDelete : kConfirmAddressDelete))) return;

    // The marks are bookmarks, which for the list stand for the firms' IDs and so survive its
    // requery; they are read before the list changes under them.
    std::vector<TBookmark> rows;
    if (marked) {
        for (int i = 0; i < marks.MarkCount(); ++i) rows.push_back(marks.MarkAt(i));
        ShowWorking(true, QString::fromUtf8(kDeletingAddresses));
    } else {
        marks.ClearMarks();
        // A non-zero result means the current firm is no longer stored after the requery.
        if (RequeryAndLocate(list) != 0) {
            ShowWarning(QString::fromUtf8(kRecordVanishedText));
            UpdateAddressListButtons();
            return;
        }
        rows.push_back(list.GetBookmark());
    }

    int standOnId = -1;
    bool finished = true;
    // Rows are deleted in mark order; the first firm in use ends the loop and leaves the rest.
    for (const TBookmark& row : rows) {
        // A marked firm that another station deleted meanwhile has nothing left to delete.
        if (!list.BookmarkValid(row)) continue;
        list.GotoBookmark(row);
        if (!DeleteCurrentAddress(!marked, standOnId)) {
            finished = false;
            break;
        }
    }
    if (marked) ShowWorking(false);

    // The list shows what is stored now, also after a run that stopped at a firm in use: the firms
    // deleted before it must not linger, and the marks of the rest stay for another try.
    RequeryAndLocate(list);
    if (!finished) {
        marks.DropVanishedMarks();
    } else if (marked) {
        marks.ClearMarks();
    } else {
        // After a single delete the list moves to the ID that GetIDAfterDelete chose, or to -1
        // when nothing was deleted.
        list.Locate("ID", standOnId);
    }
    UpdateAddressListButtons();
    grAdresar->setFocus();
}

void TfrmAdresar::SearchTextChanged(const QString& text) {
    // Typing searches only while the panel is visible and the list has rows.
    if (!panHledat->isVisible() || !HasRows()) return;
    // The list searches in the field it is sorted by; unsorted, in its first column.
    QString field = Addresses().Sort().section(' ', 0, 0);
    if (field.isEmpty() && grAdresar->Columns().Count() > 0)
        field = grAdresar->Columns().ColumnAt(0)->FieldName();
    // Nothing happens when the field is not in the query, for example when a column's field is
    // missing.
    if (field.isEmpty() || !Addresses().FindField(field)) return;
    LocateTyped(grAdresar, field, text);
}

void TfrmAdresar::SortByColumn(TColumn* column) {
    // Only indexed columns sort, and only on a list with rows.
    if (!column || !column->Indexed() || !HasRows()) return;
    TADOQuery& list = Addresses();
    const int id = CurrentAddressId();
    // The sorted column moves to the first position, the same current firm is found again by ID,
    // and the cursor goes to data column 1.
    column->SetIndex(0);
    list.SetSort(column->FieldName());
    grAdresar->Columns().MarkSortColumn(column);
    list.Locate("ID", id);
    if (grAdresar->Columns().Count() > 1) grAdresar->SetCol(grAdresar->DataToRawColumn(1));
}

void TfrmAdresar::DrawAddressCell(QPainter& canvas, const TRect& rect, int dataColumn, TColumn* column,
                                  uint32_t state) {
    // Marked rows get their own brush and a white pen before the grid draws the cell in its
    // default way.
    if (grAdresar->MarkedRows().IsCurrentRowMarked()) {
        canvas.setBrush((state & gdSelected) ? kMarkedSelectedBackground : kMarkedBackground);
        canvas.setPen(Qt::white);
    }
    grAdresar->DrawCellDefault(canvas, rect, dataColumn, column, state);
}

void UpdateAddressListButtons() {
    TfrmAdresar* list = g_addressList;
    // Does nothing before the window exists; all six buttons then follow whether the list has
    // rows.
    if (!list) return;
    const bool rows = HasRows();
    for (QPushButton* b : {list->btnAdrOk, list->btnAdrOpravit, list->btnAdrVyjmout, list->btnAdrKopirovat,
                           list->btnAdrTisk, list->btnOstatni})
        b->setEnabled(rows);
}

void BuildAddressExportTable() {
    TfrmAdresar* window = AddressListWindow();
    TMemTable& table = window->mtSeznamAdres;
    // The table is reopened before the empty-list return, so it is always open for the report,
    // with no rows when the list has none.
    table.Close();
    table.Open();
    if (!HasRows()) return;
    TBookmarkList& marks = window->grAdresar->MarkedRows();
    const bool marked = marks.MarkCount() > 0;
    TADOQuery& list = Addresses();
    // The list is walked with its controls disabled, and the bookmark put it back on the row the
    // user stood on.
    list.DisableControls();
    const TBookmark current = list.GetBookmark();
    for (list.First(); !list.Eof(); list.Next()) {
        int index = 0;
        // With marks, only marked firms are copied; with none, every firm is.
        if (marked && !marks.FindMark(list.GetBookmark(), index)) continue;
        table.Append();
        for (const TExportField& f : kExportFields)
            table.FieldByName(f.name)->SetAsString(list.FieldByName(f.name)->AsString());
        table.FieldByName("ID")->SetAsInteger(list.FieldByName("ID")->AsInteger());
        table.Post();
    }
    list.GotoBookmark(current);
    list.EnableControls();
}

// With addressId 0 the window is shown as a modal list. Any other ID loads only that firm and
// shows its card read-only without showing the window.
TShowResult ShowAddressList(TAddressListMode mode, bool closeAfter, int addressId) {
    if (AddressLevel() == TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return TShowResult::NotShown;
    }
    TfrmAdresar* window = AddressListWindow();
    TADOQuery& list = Addresses();
    ShowWorking(true, QString::fromUtf8(kAddressLoading));
    // The stamp before the rows: a change committed while they are read then still differs from
    // what the list saw, and the next card reads the list again.
    Session().LastSeenStamp[ChangeStampIndex("Adresar")] = TableChangeStamp(TStampOp::tsRead, "Adresar");
    list.Close();
    if (addressId != 0) {
        list.SetSQL("SELECT * FROM Adresar WHERE ID = :ID");
        list.Parameters().ParamByName("ID")->Value = addressId;
    } else {
        list.SetSQL("SELECT * FROM Adresar");
    }
    list.Open();

    if (addressId == 0) {
        try {
            // An unknown sort field makes SetSort throw; the saved sort is then cleared and the
            // list keeps the order it was read in.
            list.SetSort(Session().AddressListSort);
        } catch (const EDataSetError&) {
            // A sort field the table no longer has leaves the list in stored order.
            Session().AddressListSort.clear();
        }
        // A last firm that no longer exists leaves the list on its first row.
        if (!list.Locate("ID", Session().LastAddressID)) list.First();
        window->SetMode(mode);
        window->grAdresar->MarkedRows().ClearMarks();
        ApplySortField(window->grAdresar, Session().AddressListSort, QString());
    }
    ShowWorking(false);

    TShowResult result = TShowResult::NotShown;
    if (addressId != 0) {
        // An empty result means the firm was deleted before it could be shown.
        if (!list.IsEmpty())
            // The card answers 0 once shown and closed, -1 when refused.
            result =
                EditAddress(false, false, true, QString()) == 0 ? TShowResult::None : TShowResult::NotShown;
        else
            ShowWarning(QString::fromUtf8(kAddressGone));
    } else {
        result = ShowResultOf(window->exec());
        // The firm is remembered only when rows remain. The sort is saved as its first word in
        // upper case, so "Nazev DESC" is saved as "NAZEV".
        if (!list.IsEmpty()) Session().LastAddressID = CurrentAddressId();
        Session().AddressListSort = list.Sort().section(' ', 0, 0).toUpper();
    }
    // closeAfter leaves the query closed, so nothing else can read its rows until it is opened
    // again.
    if (closeAfter) list.Close();
    return result;
}
