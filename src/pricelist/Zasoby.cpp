// The price-list window and its opening as a browser or an item picker. It never closes with an
// item whose recalculation is unfinished, and never deletes an item another station holds open.
#include "pricelist/Zasoby.h"

#include <QFocusEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <utility>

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
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/BulkRun.h"
#include "pricelist/HromadneTexty.h"
#include "pricelist/KartaSkupiny.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/Preceneni.h"
#include "pricelist/Presun.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/SklSkupiny.h"
#include "pricelist/Sklady.h"
#include "pricelist/ZasobyFiltr.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kLoading = "Načítám seznam Ceníku\rprosím čekejte...";
const char* const kDeletingItems = "Mazání položek\rprosím čekejte...";
const char* const kSheetQuery = "SELECT * FROM Sklady ORDER BY Poradi";
const char* const kNoItemsQuery = "SELECT * FROM Zasoby WHERE ID = -1";
const char* const kFilterCaption = "Filtr";
const char* const kGroupSortDefault = "NAZEV";
const char* const kItemSortDefault = "POPIS";

// Row colours: a row whose recalculation is unfinished, and a marked row.
const QColor kErrorText(0xFF, 0x00, 0x00);
const QColor kMarkedBrush(0x80, 0x80, 0x80);

// The one price-list window. Its constructor sets it and its destructor clears it, and it lives on
// between openings.
TfrmZasoby* g_window = nullptr;

TADOQuery& Sheets() { return MainData().adqSklady; }
TADOQuery& Groups() { return MainData().adqSkupiny; }
TADOQuery& Items() { return MainData().adqZasoby; }

// 0 for a closed or empty query, so callers can pass the result to Locate without further checks.
int CurrentId(TDataSet& query) {
    if (!query.Active() || query.IsEmpty()) return 0;
    return query.FieldByName("ID")->AsInteger();
}

// The first field of a sort text ("Popis", "POPIS ASC"), the key the incremental search matches.
QString SortKeyField(const QString& sort) {
    // The sort text is cut at the first comma and the first semicolon, then at the first space.
    // For example, "Popis ASC, Cena" gives "Popis ASC" and then "Popis".
    QString field = sort.section(QLatin1Char(','), 0, 0).section(QLatin1Char(';'), 0, 0).trimmed();
    return field.section(QLatin1Char(' '), 0, 0);
}

void ApplySort(TDataSet& query, TVnDBGrid* grid, const QString& stored, const char* fallback) {
    // ApplySortField is given the stored text and the fallback, and the query is then sorted by
    // the field it returns.
    const QString field = ApplySortField(grid, stored, QString::fromLatin1(fallback));
    query.SetSort(field);
}

// Stores the value under the key in the position table, editing the row of the key or adding one.
void StorePosition(TMemTable& table, const QString& keyField, int key,
                   std::initializer_list<std::pair<const char*, int>> values) {
    // Nothing is stored while the memory table is closed.
    if (!table.Active()) return;
    // One row per key: an existing row is edited, so repeated calls for one key never add a second
    // row.
    if (table.Locate(keyField, key)) {
        table.Edit();
    } else {
        table.Append();
        table.FieldByName(keyField)->SetAsInteger(key);
    }
    for (const auto& [field, value] : values)
        table.FieldByName(QString::fromLatin1(field))->SetAsInteger(value);
    table.Post();
}

// False for a closed table. When true, the table stands on the key's row, ready for its fields to
// be read.
bool FindPosition(TMemTable& table, const QString& keyField, int key) {
    return table.Active() && table.Locate(keyField, key);
}

// A heading label that hands the focus to its grid when clicked.
class THeading : public QLabel {
public:
    THeading(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick)) {
        setAutoFillBackground(true);
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setContentsMargins(4, 2, 4, 2);
    }

protected:
    // The base handling runs first, then the callback, which the window uses to focus the
    // heading's grid.
    void mousePressEvent(QMouseEvent* event) override {
        QLabel::mousePressEvent(event);
        if (onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
};

// The heading's background takes the colour, and its text is white.
void SetHeadingColour(QLabel* heading, const QColor& colour) {
    QPalette palette = heading->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    heading->setPalette(palette);
}

// The search entry closes on Enter and when it loses the focus.
class TSearchEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> OnLeave;

protected:
    // Enter closes the search and is not passed on to the line edit.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (OnLeave) OnLeave();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        // A hidden entry that loses the focus does not run OnLeave.
        if (OnLeave && isVisible()) OnLeave();
    }
};

}  // namespace

// ---- the window ------------------------------------------------------------------------------------------

TfrmZasoby* TfrmZasoby::Instance() {
    // Made at its first opening, beside the main window.
    if (!g_window) {
        // The constructor registers the window in g_window, so the result of new is not kept here.
        // The session's window state is restored right after.
        new TfrmZasoby(ShellMainWindow());
        RestoreSessionWindow(TSessionWindow::PriceList);
    }
    return g_window;
}

TfrmZasoby* TfrmZasoby::Existing() { return g_window; }

TfrmZasoby::TfrmZasoby(QWidget* parent) : TVnDialog(parent) {
    // Set first, so Existing finds the window while the rest is still being built.
    g_window = this;
    setObjectName("frmZasoby");
    setWindowTitle(QString::fromUtf8(kPriceListCaption));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    BuildWindow();
    // The grids show the main window's shared groups and items queries through the window's own
    // data sources.
    dsSkupiny.SetDataSet(&Groups());
    dsZasoby.SetDataSet(&Items());
    ApplyGridLayout(TSessionGrid::PriceListGroups, grSkupiny, QString());
    ApplyGridLayout(TSessionGrid::PriceListItems, grZasoby, QString());
    SetSessionGrid(TSessionGrid::PriceListGroups, grSkupiny);
    SetSessionGrid(TSessionGrid::PriceListItems, grZasoby);
    SetSessionWindow(TSessionWindow::PriceList, this);
    // The item grid is the active one until the user enters the other grid.
    activeGrid_ = grZasoby;

    // The groups query calls back into the window on every move. Before the move the item position
    // is stored, and after it the items of the new group are loaded.
    Groups().BeforeScroll = [this](TDataSet*) { GroupsBeforeScroll(); };
    Groups().AfterScroll = [this](TDataSet*) { GroupsAfterScroll(); };

    // The sheet and group functions reach this window only through these links.
    PriceListWindowLinks.pgcSklady = pgcSklady;
    PriceListWindowLinks.RememberListPosition = [this](int sheetId) { RememberListPosition(sheetId); };
    PriceListWindowLinks.LoadSheetContents = [this] { LoadSheetContents(); };
    PriceListWindowLinks.GroupPanelShown = [this] { return GroupPanelShown(); };
    PriceListWindowLinks.ClearGroupMarks = [this] { grSkupiny->MarkedRows().ClearMarks(); };
    PriceListWindowLinks.ClearItemMarks = [this] { grZasoby->MarkedRows().ClearMarks(); };
    PriceListWindowLinks.FocusGroupGrid = [this] { FocusGrid(grSkupiny); };
    PriceListWindowLinks.UpdatePriceListButtons = [this] { UpdatePriceListButtons(); };
}

TfrmZasoby::~TfrmZasoby() {
    // Reset before anything else is torn down, so no link calls into a half-destroyed window.
    PriceListWindowLinks = TPriceListWindowLinks();
    // The scroll hooks sit on the main window's groups query. They are cleared only while the main
    // window is still there.
    if (ShellMainWindow()) {
        Groups().BeforeScroll = nullptr;
        Groups().AfterScroll = nullptr;
    }
    dsSkupiny.SetDataSet(nullptr);
    dsZasoby.SetDataSet(nullptr);
    SetSessionGrid(TSessionGrid::PriceListGroups, nullptr);
    SetSessionGrid(TSessionGrid::PriceListItems, nullptr);
    SetSessionWindow(TSessionWindow::PriceList, nullptr);
    // The grids hold links to the data sources above: they go first.
    delete grSkupiny;
    delete grZasoby;
    if (g_window == this) g_window = nullptr;
}

void TfrmZasoby::BuildWindow() {
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    btnPridat = AddButton(this, bar, "btnPridat", QString::fromUtf8("Přidat"), QKeySequence(),
                          QString::fromUtf8("Přidat novou položku (Alt+P)"));
    btnOpravit = AddButton(this, bar, "btnOpravit", "Opravit", QKeySequence("Alt+O"),
                           QString::fromUtf8("Opravit položku/skupinu (Alt+O)"));
    btnKopirovat = AddButton(this, bar, "btnKopirovat", QString::fromUtf8("Kopírovat"), QKeySequence("Alt+K"),
                             QString::fromUtf8("Kopírovat položku/skupinu (Alt+K)"));
    btnVyjmout = AddButton(this, bar, "btnVyjmout", "Vyjmout", QKeySequence(),
                           QString::fromUtf8("Vyjmout položku/skupinu"));
    btnOk = AddButton(this, bar, "btnOk", QString::fromUtf8("Vložit do nabídky"), QKeySequence(),
                      QString::fromUtf8("Přenést položku do nabídky (Enter)"));
    btnStorno = AddButton(this, bar, "btnStorno", QString::fromUtf8("Zavřít"), QKeySequence(),
                          QString::fromUtf8("Zavřít seznam (Esc)"));
    btnObnovit = AddButton(this, bar, "btnObnovit", "Obnovit", QKeySequence(),
                           QString::fromUtf8("Refresh seznamu z databáze"));
    btnHrOperace = AddButton(this, bar, "btnHrOperace", QString::fromUtf8("Ostatní"), QKeySequence(),
                             QString::fromUtf8("Další operace s ceníkem"));
    btnTisk = AddButton(this, bar, "btnTisk", "Tisk", QKeySequence("Alt+T"),
                        QString::fromUtf8("Tiskové sestavy (Alt+T)"));
    btnFiltr = AddButton(this, bar, "btnFiltr", QString::fromUtf8(kFilterCaption), QKeySequence(),
                         QString::fromUtf8("Filtr položek"));
    bar->addStretch();
    btnNapoveda = AddHelpButton(this, bar, QString::fromUtf8("Nápověda"));
    layout->addLayout(bar);

    PopPridat = new QMenu(this);
    PopPridat->setObjectName("PopPridat");
    // Adds an entry to the menu, names it and connects it to a member handler. The action pointer
    // is written through the reference.
    auto item = [this](QMenu* menu, QAction*& action, const char* name, const char* caption,
                       void (TfrmZasoby::*handler)()) {
        action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
    };
    item(PopPridat, PridatPolozku1, "PridatPolozku1", "Položku", &TfrmZasoby::btnPridatPolozkuClick);
    item(PopPridat, PridatSkupinu1, "PridatSkupinu1", "Skupinu", &TfrmZasoby::btnPridatSkupinuClick);
    item(PopPridat, PridatList1, "PridatList1", "List", &TfrmZasoby::btnPridatListClick);
    // Alt+P adds an item straight away, as the menu entry says.
    auto* addItem = new QShortcut(QKeySequence("Alt+P"), this);
    connect(addItem, &QShortcut::activated, this, &TfrmZasoby::btnPridatPolozkuClick);

    PopHrOperace = new QMenu(this);
    PopHrOperace->setObjectName("PopHrOperace");
    item(PopHrOperace, PresunoutDoSkupiny1, "PresunoutDoSkupiny1", "Přesunout do skupiny...",
         &TfrmZasoby::PresunoutDoSkupinyClick);
    item(PopHrOperace, PresunoutDoListu1, "PresunoutDoListu1", "Přesunout do listu...",
         &TfrmZasoby::PresunoutDoListuClick);
    item(PopHrOperace, Preceneni1, "Preceneni1", "Přecenit nákupní a prodejní ceny",
         &TfrmZasoby::PreceneniClick);
    item(PopHrOperace, HromadneNastaveni1, "HromadneNastaveni1", "Hromadně nastavit údaje na položkách",
         &TfrmZasoby::HromadneNastaveniClick);

    // Both menus open just below their buttons, at the lower left corner.
    connect(btnPridat, &QPushButton::clicked, this,
            [this] { PopPridat->popup(btnPridat->mapToGlobal(QPoint(0, btnPridat->height()))); });
    connect(btnHrOperace, &QPushButton::clicked, this,
            [this] { PopHrOperace->popup(btnHrOperace->mapToGlobal(QPoint(0, btnHrOperace->height()))); });
    connect(btnOpravit, &QPushButton::clicked, this, &TfrmZasoby::btnOpravitClick);
    connect(btnKopirovat, &QPushButton::clicked, this, &TfrmZasoby::btnKopirovatClick);
    connect(btnVyjmout, &QPushButton::clicked, this, &TfrmZasoby::btnVyjmoutClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmZasoby::btnOkClick);
    // The close button and Esc, through reject below, both end with kPriceListClosed.
    connect(btnStorno, &QPushButton::clicked, this, [this] { done(kPriceListClosed); });
    connect(btnObnovit, &QPushButton::clicked, this, &TfrmZasoby::btnObnovitClick);
    connect(btnTisk, &QPushButton::clicked, this, &TfrmZasoby::btnTiskClick);
    connect(btnFiltr, &QPushButton::clicked, this, &TfrmZasoby::btnFiltrClick);
    connect(btnNapoveda, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QString::fromLatin1(kPriceListHelpPage)); });
    AddPurchasePriceAction(this);

    // Sheets.
    auto* sheets = new QHBoxLayout;
    btnVyberSklad = AddButton(this, sheets, "btnVyberSklad", "Listy", QKeySequence("Alt+L"),
                              QString::fromUtf8("Výběr aktivního listu (Alt+L)"));
    connect(btnVyberSklad, &QPushButton::clicked, this, &TfrmZasoby::btnVyberSkladClick);
    pgcSklady = new QTabBar(this);
    pgcSklady->setObjectName("pgcSklady");
    pgcSklady->setExpanding(false);
    // A tab change switches the session's sheet and reloads the lists. Building and selecting tabs
    // block signals, so only the user's choice arrives here.
    connect(pgcSklady, &QTabBar::currentChanged, this, &TfrmZasoby::TabChanged);
    sheets->addWidget(pgcSklady, 1);
    layout->addLayout(sheets);

    auto* panels = new QHBoxLayout;

    // Groups.
    panZasobySkupiny = new QWidget(this);
    panZasobySkupiny->setObjectName("panZasobySkupiny");
    auto* groupColumn = new QVBoxLayout(panZasobySkupiny);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    auto* groupHead = new QHBoxLayout;
    lblSkupinyNadpis = new THeading("Skupiny", panZasobySkupiny, [this] { FocusGrid(grSkupiny); });
    lblSkupinyNadpis->setObjectName("lblSkupinyNadpis");
    groupHead->addWidget(lblSkupinyNadpis, 1);
    btnSkryt = AddButton(panZasobySkupiny, groupHead, "btnSkryt", QString::fromUtf8("Skrýt"), QKeySequence(),
                         QString::fromUtf8("Vypne zobrazení skupin (Alt+S)"));
    groupColumn->addLayout(groupHead);
    {
        const TSearchPanel search =
            MakeSearchPanel(panZasobySkupiny, "panSkupinyHledat", "edtSkupinyHledat", "lblSkupinyHledat",
                            QString::fromUtf8(kSearchHint), new TSearchEdit);
        panSkupinyHledat = search.panel;
        edtSkupinyHledat = search.edit;
        lblSkupinyHledat = search.hint;
    }
    groupColumn->addWidget(panSkupinyHledat);
    grSkupiny = new TVnDBGrid(panZasobySkupiny);
    grSkupiny->setObjectName("grSkupiny");
    groupColumn->addWidget(grSkupiny, 1);
    panels->addWidget(panZasobySkupiny);

    // Items.
    auto* itemPanel = new QWidget(this);
    itemPanel->setObjectName("panZasoby");
    auto* itemColumn = new QVBoxLayout(itemPanel);
    itemColumn->setContentsMargins(0, 0, 0, 0);
    auto* itemHead = new QHBoxLayout;
    btnZobrazitSkupiny = AddButton(itemPanel, itemHead, "btnZobrazitSkupiny", "Zobrazit skupiny",
                                   QKeySequence(), QString::fromUtf8("Zapne zobrazení skupin (Alt+S)"));
    lblZasobyNadpis = new THeading(QString::fromUtf8("Položky"), itemPanel, [this] { FocusGrid(grZasoby); });
    lblZasobyNadpis->setObjectName("lblZasobyNadpis");
    itemHead->addWidget(lblZasobyNadpis, 1);
    itemColumn->addLayout(itemHead);
    {
        const TSearchPanel search =
            MakeSearchPanel(itemPanel, "panZasobyHledat", "edtZasobyHledat", "lblZasobyHledat",
                            QString::fromUtf8(kSearchHint), new TSearchEdit);
        panZasobyHledat = search.panel;
        edtZasobyHledat = search.edit;
        lblZasobyHledat = search.hint;
    }
    itemColumn->addWidget(panZasobyHledat);
    grZasoby = new TVnDBGrid(itemPanel);
    grZasoby->setObjectName("grZasoby");
    itemColumn->addWidget(grZasoby, 1);
    panels->addWidget(itemPanel, 1);
    layout->addLayout(panels, 1);

    connect(btnSkryt, &QPushButton::clicked, this, &TfrmZasoby::ToggleGroupPanel);
    connect(btnZobrazitSkupiny, &QPushButton::clicked, this, &TfrmZasoby::ToggleGroupPanel);
    auto* toggle = new QShortcut(QKeySequence("Alt+S"), this);
    connect(toggle, &QShortcut::activated, this, &TfrmZasoby::ToggleGroupPanel);

    ConnectGrid(grSkupiny, panSkupinyHledat, edtSkupinyHledat, lblSkupinyHledat);
    ConnectGrid(grZasoby, panZasobyHledat, edtZasobyHledat, lblZasobyHledat);
    grSkupiny->SetDataSource(&dsSkupiny);
    grZasoby->SetDataSource(&dsZasoby);
    grSkupiny->OnDblClick = [this](QObject*) { btnOpravitClick(); };
    // In Pick mode a double-click on an item picks it, and in other modes it opens the item's
    // card.
    grZasoby->OnDblClick = [this](QObject*) {
        if (mode_ == TPriceListMode::Pick)
            btnOkClick();
        else
            btnOpravitClick();
    };
    resize(900, 600);
}

void TfrmZasoby::ConnectGrid(TVnDBGrid* grid, QWidget* searchPanel, QLineEdit* searchEdit, QLabel* hint) {
    // The grids are read-only lists with row marking and clickable titles. Editing in the grid and
    // the grid's own delete confirmation are off.
    grid->SetOptions((kDefaultDBGridOptions & ~(dgEditing | dgConfirmDelete)) | dgRowSelect |
                     dgAlwaysShowSelection | dgMultiSelect | dgTitleClicked);
    grid->SetReadOnly(true);
    // Entering a grid makes it the active one, which decides what the shared buttons act on.
    grid->OnEnter = [this, grid](QObject*) {
        activeGrid_ = grid;
        UpdatePriceListButtons();
    };
    // A plain click marks the row it lands on, and the user who clicks in one list works in it: the
    // mark a plain click left in the other list goes, or a bulk entry would find both lists marked
    // or act on a list he has left. What he marked there with Ctrl stays his.
    grid->OnMouseDown = [this, grid](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        // Only a left click that left a mark in this grid drops the other grid's click mark.
        if (button != Qt::LeftButton || !grid->HoldsClickMark()) return;
        (grid == grSkupiny ? grZasoby : grSkupiny)->DropClickMark();
    };
    grid->OnKeyPress = [=](QObject*, QChar& key) {
        // Control characters, 31 and below, stay with the grid. Any other character opens the
        // search panel with that character in it.
        if (key.unicode() <= 31) return;
        OpenSearchPanel({searchPanel, searchEdit, hint}, grid, 0, QString(key));
        // The key is emptied so the grid does not handle it as well.
        key = QChar();
    };
    OnEnterKey(grid, [this] {
        if (mode_ == TPriceListMode::Pick)
            btnOkClick();
        else
            btnOpravitClick();
    });
    // The clicked column is found by its place among the data columns, and the grid is sorted by
    // it.
    grid->OnTitleClick = [this, grid](TColumn* column) {
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns().ColumnAt(i) == column) SortByTitle(grid, i);
    };
    // The cast holds because both search panels are built with a TSearchEdit in BuildWindow.
    auto* edit = static_cast<TSearchEdit*>(searchEdit);
    edit->OnLeave = [=, this] { CloseSearch(grid, searchPanel, searchEdit); };
    connect(searchEdit, &QLineEdit::textChanged, this, [grid](const QString& text) {
        TDataSet* data = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
        // An empty entry, a missing data set or a closed list does nothing.
        if (!data || !data->Active() || text.isEmpty()) return;
        const QString field = SortKeyField(data->Sort());
        // The search follows the first sort field, but never a purchase-price field that is hidden
        // from the user.
        if (field.isEmpty() || PurchasePriceFieldHidden(field)) return;
        LocateTyped(grid, field, text);
    });
    const bool items = grid == grZasoby;
    grid->OnDrawColumnCell = [grid, items](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                           TColumn* column, TGridDrawState state) {
        TDataSet* data = grid->DataSource()->DataSet();
        // Only the items grid tests the Chyba field. Group rows can only be drawn as marked.
        TField* chyba = items ? data->FindField("Chyba") : nullptr;
        const bool error = chyba && chyba->AsBoolean();
        const bool marked = grid->MarkedRows().IsCurrentRowMarked();
        if (!error && !marked) return;
        // Highlighted means the row is selected while the grid does not have the focus.
        const bool highlighted = (state & gdSelected) && !(state & gdFocused);
        // A row in error is struck out in red. When highlighted, it is white on the groups heading
        // colour.
        if (error) {
            QFont font = canvas.font();
            font.setStrikeOut(true);
            canvas.setFont(font);
            canvas.setPen(highlighted ? QColor(Qt::white) : kErrorText);
            if (highlighted) canvas.setBrush(kHeadingGroups);
        }
        // A marked row overrides the pen and brush: white on grey, or on the items heading colour
        // when highlighted.
        if (marked) {
            canvas.setPen(Qt::white);
            canvas.setBrush(highlighted ? kHeadingItems : kMarkedBrush);
        }
        // Rows with neither an error nor a mark have already returned and keep the grid's default
        // drawing.
        grid->DrawCellDefault(canvas, rect, dataColumn, column, state);
    };
}

void TfrmZasoby::CloseSearch(TVnDBGrid* grid, QWidget* panel, QLineEdit* edit) {
    // The focus returns to the grid only when a panel was actually closed.
    if (CloseSearchPanel({panel, edit, nullptr})) FocusGrid(grid);
}

void TfrmZasoby::SortByTitle(TVnDBGrid* grid, int dataColumn) {
    TColumn* column = grid->Columns().ColumnAt(dataColumn);
    // Only indexed columns sort, and a hidden purchase-price column never does.
    if (!column || !column->Indexed() || PurchasePriceFieldHidden(column->FieldName())) return;
    TDataSet* data = grid->DataSource()->DataSet();
    if (!data || !data->Active()) return;
    const bool groups = grid == grSkupiny;
    // Keeps the group scroll hooks from reloading the items while the re-sort and the return to
    // the bookmark move the groups cursor.
    if (groups) ++groupScrollSuppressed_;
    const TBookmark kept = data->GetBookmark();
    const QString field = column->FieldName();
    // The sorted column moves to the front.
    grid->Columns().Move(dataColumn, 0);
    ApplySortField(grid, field, field);
    data->SetSort(field);
    // The items of the next group or sheet keep the order the user chose, not the one stored.
    (groups ? Session().PriceListGroupSort : Session().PriceListItemSort) = field.toUpper();
    // The row the user stood on is found again when its bookmark is still valid.
    if (!kept.isEmpty() && data->BookmarkValid(kept)) data->GotoBookmark(kept);
    if (groups) --groupScrollSuppressed_;
    // The cursor goes to the first data column, which is now the sorted one.
    grid->SetCol(grid->DataToRawColumn(0));
}

void TfrmZasoby::SetMode(TPriceListMode mode) {
    mode_ = mode;
    // The pick button is shown only when picking.
    btnOk->setVisible(mode == TPriceListMode::Pick);
}

// Uses isHidden rather than isVisible, so the answer stays right while the whole window is hidden
// between openings.
bool TfrmZasoby::GroupPanelShown() const { return !panZasobySkupiny->isHidden(); }

// The group grid counts as active only while its panel is shown.
bool TfrmZasoby::GroupGridActive() const { return activeGrid_ == grSkupiny && GroupPanelShown(); }

void TfrmZasoby::FocusGrid(TVnDBGrid* grid) {
    activeGrid_ = grid;
    grid->setFocus();
    UpdatePriceListButtons();
}

void TfrmZasoby::Guarded(QPushButton* button, const std::function<void()>& action) {
    RunGuarded(button, action);
}

// ---- loading ------------------------------------------------------------------------------------------

void TfrmZasoby::GroupsBeforeScroll() {
    // Nothing is stored while the counter suppresses the hooks, the panel is hidden or no items
    // are loaded.
    if (groupScrollSuppressed_ > 0 || !GroupPanelShown() || !Items().Active()) return;
    RememberListPosition(Session().CurrentSheetId);
}

void TfrmZasoby::GroupsAfterScroll() {
    // Between openings the item query is closed, and moving the groups must not open it again.
    if (groupScrollSuppressed_ > 0 || !GroupPanelShown() || !Items().Active()) return;
    ReloadGroupItems();
}

void TfrmZasoby::LoadSheetContents() {
    TADOQuery& groups = Groups();
    TADOQuery& items = Items();
    TMemTable& sheetPos = MainData().mtSkladPos;
    if (GroupPanelShown()) {
        // Raised while the group query is reopened and located, so GroupsAfterScroll does not load
        // items on each move. ReloadGroupItems then runs once below.
        ++groupScrollSuppressed_;
        groups.Close();
        groups.SetSQL("SELECT * FROM Skupiny WHERE Sklad=" + QString::number(Session().CurrentSheetId));
        // The order is set before the rows come, so they are sorted once.
        ApplySort(groups, grSkupiny, Session().PriceListGroupSort, kGroupSortDefault);
        groups.Open();
        int group = -1;
        int item = -1;
        // The sheet's remembered position gives a group and an item. The group's own remembered
        // item, when one is stored, replaces that item.
        if (FindPosition(sheetPos, "IDSkladu", Session().CurrentSheetId)) {
            group = sheetPos.FieldByName("IDSkupiny")->AsInteger();
            item = sheetPos.FieldByName("IDZasoby")->AsInteger();
            if (FindPosition(MainData().mtSkupinaPos, "IDSkupiny", group))
                item = MainData().mtSkupinaPos.FieldByName("IDZasoby")->AsInteger();
        }
        // The group is located only when a position was found above. Otherwise item is still -1,
        // and the query stays where Open left it.
        if (item != -1) groups.Locate("ID", group);
        --groupScrollSuppressed_;
        ReloadGroupItems();
    } else {
        groups.Close();
        // -1 marks that no single group's items are loaded. RememberListPosition then reads the
        // group from the item row.
        loadedGroupId_ = -1;
        items.Close();
        // Without the group panel, the item list holds every item of the sheet.
        items.SetSQL("SELECT * FROM Zasoby WHERE Sklad=" + QString::number(Session().CurrentSheetId));
        ApplySort(items, grZasoby, Session().PriceListItemSort, kItemSortDefault);
        items.Open();
        if (FindPosition(sheetPos, "IDSkladu", Session().CurrentSheetId))
            items.Locate("ID", sheetPos.FieldByName("IDZasoby")->AsInteger());
    }
    // The marks belonged to the rows of the old list and are dropped.
    grZasoby->MarkedRows().ClearMarks();
    UpdatePriceListButtons();
}

void TfrmZasoby::ReloadGroupItems() {
    TADOQuery& items = Items();
    grZasoby->MarkedRows().ClearMarks();
    // -1 when no group is current. The query then asks for group -1, the same ID that
    // kNoItemsQuery uses.
    const int group = Groups().Active() && !Groups().IsEmpty() ? CurrentId(Groups()) : -1;
    items.Close();
    items.SetSQL("SELECT * FROM Zasoby WHERE Skupina = " + QString::number(group));
    ApplySort(items, grZasoby, Session().PriceListItemSort, kItemSortDefault);
    items.Open();
    // Recorded as the group whose items are shown, for RememberListPosition.
    loadedGroupId_ = group;
    UpdatePriceListButtons();
    // Stands on the item last remembered for this group, if any.
    if (FindPosition(MainData().mtSkupinaPos, "IDSkupiny", group))
        items.Locate("ID", MainData().mtSkupinaPos.FieldByName("IDZasoby")->AsInteger());
}

void TfrmZasoby::RememberListPosition(int sheetId) {
    TADOQuery& items = Items();
    if (!items.Active()) return;
    // 0 for an empty item list.
    const int item = CurrentId(items);
    // The group is the one whose items are loaded: while a requery of the groups moves their
    // cursor, the current group need not be that one yet.
    int group = 0;
    // With the panel hidden, the group comes from the current item's Skupina, or stays 0 for an
    // empty list.
    if (GroupPanelShown() && Groups().Active())
        group = loadedGroupId_;
    else if (!items.IsEmpty())
        group = items.FieldByName("Skupina")->AsInteger();
    // The sheet row keeps the item and the group, and the group row keeps the item, so each group
    // returns to its own item.
    StorePosition(MainData().mtSkladPos, "IDSkladu", sheetId, {{"IDZasoby", item}, {"IDSkupiny", group}});
    StorePosition(MainData().mtSkupinaPos, "IDSkupiny", group, {{"IDZasoby", item}});
}

void TfrmZasoby::ShowGroupPanel(bool show) {
    // The two toggle buttons show in turn: one on the panel while it is shown, the other beside
    // the items while it is hidden.
    panZasobySkupiny->setVisible(show);
    btnSkryt->setVisible(show);
    btnZobrazitSkupiny->setVisible(!show);
    // Stored in the session so the next opening starts the same way.
    Session().PriceListGroupsShown = show;
    // Hiding the panel moves the focus to the items, since the group grid can no longer be
    // reached.
    if (!show) FocusGrid(grZasoby);
    // The lists are loaded afresh for the new layout, either by group or for the whole sheet.
    LoadSheetContents();
}

void TfrmZasoby::ToggleGroupPanel() {
    // The position is stored before the panel changes, while loadedGroupId_ still describes the
    // loaded list.
    RememberListPosition(Session().CurrentSheetId);
    ShowGroupPanel(!GroupPanelShown());
}

void TfrmZasoby::TabChanged(int index) {
    // QTabBar reports -1 when no tab is current, and that changes nothing here.
    if (index < 0) return;
    // Stored under the old sheet before CurrentSheetId changes.
    RememberListPosition(Session().CurrentSheetId);
    Session().CurrentSheetId = pgcSklady->tabData(index).toInt();
    // Recolours the tabs for the new sheet. Its signal blocker keeps this handler from running
    // again.
    SelectSheetTab();
    LoadSheetContents();
}

void TfrmZasoby::UpdatePriceListButtons() {
    // Both headings go plain first, and the active list's heading then gets its colour.
    SetHeadingColour(lblSkupinyNadpis, kHeadingPlain);
    SetHeadingColour(lblZasobyNadpis, kHeadingPlain);
    bool e = false;
    if (GroupGridActive()) {
        SetHeadingColour(lblSkupinyNadpis, kHeadingGroups);
        // With the groups active the pick button is off, since only items can be picked.
        btnOk->setEnabled(false);
        e = Groups().Active() && !Groups().IsEmpty();
    } else {
        SetHeadingColour(lblZasobyNadpis, kHeadingItems);
        e = Items().Active() && !Items().IsEmpty();
        btnOk->setEnabled(e);
    }
    // Edit, copy, delete, print and move to group follow whether the active list has rows.
    for (QPushButton* b : {btnOpravit, btnKopirovat, btnVyjmout, btnTisk}) b->setEnabled(e);
    PresunoutDoSkupiny1->setEnabled(e);
    const bool filtered = Items().Filtered();
    // A filtered item list shows " !" after the caption, in bold.
    btnFiltr->setText(QString::fromUtf8(kFilterCaption) + (filtered ? " !" : ""));
    QFont font = btnFiltr->font();
    font.setBold(filtered);
    btnFiltr->setFont(font);
}

TMarkedSelection TfrmZasoby::CheckMarkedSelection(bool withHint) {
    // Group marks count only while the panel is shown, so marks in a hidden group grid are
    // ignored.
    const int groups = GroupPanelShown() ? grSkupiny->MarkedRows().MarkCount() : 0;
    const int items = grZasoby->MarkedRows().MarkCount();
    // When nothing is marked the user is told, and with withHint also shown the hint text.
    if (groups == 0 && items == 0) {
        QString text = QString::fromUtf8(kNothingMarked);
        if (withHint) text += "\r\r" + QString::fromUtf8(kNothingMarkedHint);
        ShowInformation(text);
        return TMarkedSelection::Nothing;
    }
    // Marks in both lists are refused, and the message gives the count in each list.
    if (groups > 0 && items > 0) {
        ShowInformation(QString::fromUtf8(kBothMarked) + "\r\r" + MarkedInLists());
        return TMarkedSelection::Nothing;
    }
    return groups > 0 ? TMarkedSelection::Groups : TMarkedSelection::Items;
}

QString TfrmZasoby::MarkedInLists() const {
    const int groups = GroupPanelShown() ? grSkupiny->MarkedRows().MarkCount() : 0;
    // The counts fill the two placeholders of kMarkedInLists, groups first.
    return QString::fromUtf8(kMarkedInLists).arg(groups).arg(grZasoby->MarkedRows().MarkCount());
}

// ---- the buttons ---------------------------------------------------------------------------------------

void TfrmZasoby::EditItem(bool add, bool copy) {
    // The item card works on the shared items query, and the buttons are then updated for the
    // changed list.
    EditPriceListItem(add, false, Items(), copy);
    UpdatePriceListButtons();
}

void TfrmZasoby::btnPridatPolozkuClick() { EditItem(true, false); }

void TfrmZasoby::btnPridatSkupinuClick() {
    // A new group goes into the current sheet, through the window's groups query.
    EditGroup(true, false, false, Session().CurrentSheetId, Groups());
    UpdatePriceListButtons();
}

void TfrmZasoby::btnPridatListClick() {
    // PickAdd opens the managed sheet list and starts adding a sheet as soon as it is shown.
    ShowSheetList(TSheetListMode::PickAdd, true);
    UpdatePriceListButtons();
}

void TfrmZasoby::btnVyberSkladClick() {
    ShowSheetList(TSheetListMode::Pick, true);
    UpdatePriceListButtons();
}

void TfrmZasoby::btnOpravitClick() {
    // Double-click and Enter call here directly, so a disabled button is tested again.
    if (!btnOpravit->isEnabled()) return;
    Guarded(btnOpravit, [this] {
        // The group card or the item card opens, depending on which grid is active.
        if (GroupGridActive())
            EditGroup(false, false, false, Session().CurrentSheetId, Groups());
        else
            EditItem(false, false);
    });
}

void TfrmZasoby::btnKopirovatClick() {
    if (!btnKopirovat->isEnabled()) return;
    Guarded(btnKopirovat, [this] {
        if (GroupGridActive())
            EditGroup(false, true, false, Session().CurrentSheetId, Groups());
        else
            EditItem(false, true);
    });
}

void TfrmZasoby::btnVyjmoutClick() {
    if (!btnVyjmout->isEnabled()) return;
    Guarded(btnVyjmout, [this] {
        if (GroupGridActive()) {
            // Deleting a group needs Full rights here. DeleteItems tests the rights itself.
            if (CenikLevel() != TAccessLevel::Full) {
                TUser::ShowNoRightsMessage();
                return;
            }
            DeleteGroup();
            // The focus returns to the group grid whatever DeleteGroup returned.
            FocusGrid(grSkupiny);
            return;
        }
        DeleteItems();
    });
}

void TfrmZasoby::DeleteItems() {
    if (CenikLevel() != TAccessLevel::Full) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TADOQuery& items = Items();
    TBookmarkList& marks = grZasoby->MarkedRows();
    // With marks, every marked row is deleted. Without marks, only the current row is.
    const bool many = marks.MarkCount() > 0;
    if (!AskQuestion(QString::fromUtf8(many ? kConfirmItemsDelete : kConfirmItemDelete))) return;
    if (!many) {
        // The single row is requeried first, and if it has gone the user is told.
        if (RequeryAndLocate(items) != 0) {
            ShowWarning(QString::fromUtf8(kRecordVanishedText));
            UpdatePriceListButtons();
            return;
        }
        const int id = CurrentId(items);
        if (TestRecordLock(RecordLockPath("Zasoby", id))) {
            ShowWarning(QString::fromUtf8(kCannotDeleteInUseText));
            return;
        }
        // The neighbour is taken before the delete, while the row is still there.
        const int standOn = GetIDAfterDelete(items, "ID");
        MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE ID = :ID", {{"ID", id}});
        RequeryAndLocate(items);
        items.Locate("ID", standOn);
    } else {
        TWorkingShown working(QString::fromUtf8(kDeletingItems));
        bool held = false;
        // Visits each marked row in turn. Returning held stops the run at the first item another
        // station holds, so the marks after it are not deleted.
        ForEachMarkedRow(items, marks, [&](int) {
            const int id = CurrentId(items);
            held = TestRecordLock(RecordLockPath("Zasoby", id));
            if (!held) MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE ID = :ID", {{"ID", id}});
            return held;
        });
        working.Hide();
        if (held) ShowWarning(QString::fromUtf8(kCannotDeleteInUseText));
        // Also after a held lock stopped the run: the items deleted before it are gone, and the
        // list must not go on showing them.
        RequeryAndLocate(items);
        // The marks are cleared whether the run finished or was stopped.
        marks.ClearMarks();
    }
    UpdatePriceListButtons();
    FocusGrid(grZasoby);
}

void TfrmZasoby::btnOkClick() {
    // Enter and double-click come here too, so a disabled or hidden button is tested.
    if (!btnOk->isEnabled() || btnOk->isHidden()) return;
    TADOQuery& items = Items();
    if (!items.Active() || items.IsEmpty()) return;
    TBookmarkList& marks = grZasoby->MarkedRows();
    if (marks.MarkCount() > 0) {
        // With marks, the item taken is the last mark, the same one TakeOldestMarkedPriceListItem
        // takes first. If that mark's row is gone, the cursor stays where it was.
        const TBookmark last = marks.MarkAt(marks.MarkCount() - 1);
        if (items.BookmarkValid(last)) items.GotoBookmark(last);
    }
    // An item in error is never taken.
    if (items.FieldByName("Chyba")->AsBoolean()) {
        ShowWarning(QString::fromUtf8(kItemInError));
        return;
    }
    // The picked item is the current row of adqZasoby when exec returns.
    done(kPriceListPicked);
}

void TfrmZasoby::btnObnovitClick() {
    // Groups are requeried only while shown, and their marks are dropped with them.
    if (GroupPanelShown()) {
        grSkupiny->MarkedRows().ClearMarks();
        RequeryAndLocate(Groups());
    }
    grZasoby->MarkedRows().ClearMarks();
    RequeryAndLocate(Items());
    UpdatePriceListButtons();
}

void TfrmZasoby::btnTiskClick() {
    // Printing needs an enabled button and a print hook. Without the hook nothing happens.
    if (!btnTisk->isEnabled() || !PrintHooks().PrintPriceList) return;
    Guarded(btnTisk, [] { PrintHooks().PrintPriceList(); });
}

void TfrmZasoby::btnFiltrClick() {
    // The filter form exists from OpenPriceList until CloseOpening.
    if (frmZasobyFiltr) frmZasobyFiltr->ApplyItemFilter();
    UpdatePriceListButtons();
}

void TfrmZasoby::PresunoutDoSkupinyClick() { MoveToGroupFromPriceList(*this); }

void TfrmZasoby::PresunoutDoListuClick() { MoveToSheetFromPriceList(*this); }

void TfrmZasoby::PreceneniClick() {
    // Nothing means the user has already been told.
    const TMarkedSelection marked = CheckMarkedSelection(true);
    if (marked == TMarkedSelection::Nothing) return;
    // The current IDs are taken before the wizard, because the requery after it moves both
    // cursors.
    const int itemId = Items().Active() && !Items().IsEmpty() ? CurrentId(Items()) : 0;
    const bool groupsOpen = Groups().Active();
    const int groupId = groupsOpen && !Groups().IsEmpty() ? CurrentId(Groups()) : 0;
    // When the wizard returns false, the marks and the lists are left as they were.
    if (!ShowRepriceWizard(marked == TMarkedSelection::Groups ? TRepriceKind::MarkedGroups
                                                              : TRepriceKind::MarkedItems))
        return;
    // After a repricing both mark lists are cleared, and both lists are reloaded on the same rows.
    grSkupiny->MarkedRows().ClearMarks();
    grZasoby->MarkedRows().ClearMarks();
    if (groupsOpen) {
        RequeryAndLocate(Groups());
        Groups().Locate("ID", groupId);
    }
    RequeryAndLocate(Items());
    Items().Locate("ID", itemId);
    UpdatePriceListButtons();
}

void TfrmZasoby::HromadneNastaveniClick() { BulkSetFromPriceList(*this); }

// Esc and the window's close box end with the same code as the close button.
void TfrmZasoby::reject() { done(kPriceListClosed); }

void TfrmZasoby::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // Purchase prices are shown or hidden for the user before the buttons are set.
    ApplyPurchasePriceDisplay(this);
    UpdatePriceListButtons();
}

void TfrmZasoby::hideEvent(QHideEvent* event) {
    // Saved on each hiding, so a panel toggled during this opening is the one the next opening
    // starts with.
    Session().PriceListGroupsShown = GroupPanelShown();
    // Open search panels are closed, so the next showing starts without a search.
    CloseSearch(grSkupiny, panSkupinyHledat, edtSkupinyHledat);
    CloseSearch(grZasoby, panZasobyHledat, edtZasobyHledat);
    TVnDialog::hideEvent(event);
}

// ---- opening and closing ----------------------------------------------------------------------------------

void TfrmZasoby::OpenPriceList(TPriceListMode mode) {
    TWorkingShown working(QString::fromUtf8(kLoading));
    // The stamps before the rows: a change committed while they are read then still differs from
    // what the window saw, and the next card reads the list again.
    Session().LastSeenStamp[ChangeStampIndex("ZASOBY")] = TableChangeStamp(TStampOp::tsRead, "ZASOBY");
    Session().LastSeenStamp[ChangeStampIndex("SKUPINY")] = TableChangeStamp(TStampOp::tsRead, "SKUPINY");
    // Each opening gets a new filter form, owned by the window and released by CloseOpening.
    frmZasobyFiltr = std::make_unique<TfrmZasobyFiltr>(this);
    TADOQuery& sheets = Sheets();
    // Reopened with kSheetQuery whatever state it was left in, so the tabs follow Poradi.
    sheets.Close();
    sheets.SetSQL(kSheetQuery);
    sheets.Open();
    // Every opening starts unfiltered, whatever filter the last one ended with.
    Items().SetFiltered(false);
    Items().SetFilter(QString());
    // The tabs and CurrentSheetId are settled before any list loads, with the last tab standing in
    // when the session's sheet is gone.
    BuildSheetTabs();
    SelectSheetTab();
    Items().Close();
    // The item query is left open on an empty result before the panel is shown. ShowGroupPanel
    // then loads the rows of the sheet or of its current group.
    Items().SetSQL(kNoItemsQuery);
    Items().Open();
    // The width remembered for the user, as the firm's profile gave it when the firm opened.
    panZasobySkupiny->setFixedWidth(std::max(0, Session().PriceListGroupPanelWidth));
    // Shows the panel as the session remembers it, which also loads the lists.
    ShowGroupPanel(Session().PriceListGroupsShown);
    SetMode(mode);
    // Marks left from a previous opening are dropped.
    grZasoby->MarkedRows().ClearMarks();
    FocusGrid(grZasoby);
}

namespace {

void CloseOpening(TfrmZasoby* window, bool closeQueries) {
    // The position in the current sheet is kept for the next opening.
    window->RememberListPosition(Session().CurrentSheetId);
    // The group sort is stored only when the group query has one. The item sort is always stored,
    // so an empty sort gives an empty text.
    if (!Groups().Sort().isEmpty()) Session().PriceListGroupSort = SortKeyField(Groups().Sort()).toUpper();
    Session().PriceListItemSort = SortKeyField(Items().Sort()).toUpper();
    if (closeQueries) {
        Sheets().Close();
        Groups().Close();
        Items().Close();
    }
    // The filter form goes on each close, whether the queries are closed or not.
    window->frmZasobyFiltr.reset();
}

}  // namespace

TShowResult ShowPriceList(TPriceListMode mode, bool closeQueries, TPriceListPhase phase) {
    // CloseOnly finishes an opening that OpenShow left open. Without a window there is nothing to
    // close.
    if (phase == TPriceListPhase::CloseOnly) {
        if (TfrmZasoby* window = TfrmZasoby::Existing()) CloseOpening(window, closeQueries);
        return TShowResult::NotShown;
    }
    if (CenikLevel() >= TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return TShowResult::NotShown;
    }
    TfrmZasoby* window = TfrmZasoby::Instance();
    window->OpenPriceList(mode);
    const TShowResult result = ShowResultOf(window->exec());
    // OpenShow leaves the positions, sorts, queries and filter form as they are, for a later
    // CloseOnly.
    if (phase == TPriceListPhase::OpenShow) return result;
    CloseOpening(window, closeQueries);
    return result;
}

// ---- the window as a picker of the offer card

bool TakeOldestMarkedPriceListItem() {
    TfrmZasoby* list = TfrmZasoby::Existing();
    if (list == nullptr) return false;
    TBookmarkList& marks = list->grZasoby->MarkedRows();
    TADOQuery& items = MainData().adqZasoby;
    while (marks.MarkCount() > 0) {
        // Marks are taken from the end of the list, the mark this function treats as the oldest.
        const TBookmark oldest = marks.MarkAt(marks.MarkCount() - 1);
        if (!items.BookmarkValid(oldest)) {
            // A mark whose row is gone is dropped, and the loop looks again.
            marks.DropVanishedMarks();
            continue;
        }
        items.GotoBookmark(oldest);
        // Returns true with adqZasoby standing on the item.
        if (!items.FieldByName("Chyba")->AsBoolean()) return true;
        // The picker never hands over an item with an unfinished recalculation.
        ShowWarning(QString::fromUtf8(kItemInError));
        // The item in error is unmarked, so the loop moves on to the next mark.
        marks.SetCurrentRowMarked(false);
    }
    // False once no usable mark is left.
    return false;
}

bool PickFromPriceListAgain() {
    TfrmZasoby* list = TfrmZasoby::Existing();
    if (list == nullptr) return false;
    // The window is switched to picking in both cases below.
    list->SetMode(TPriceListMode::Pick);
    // While marks remain, the next one is taken without showing the window again.
    if (list->grZasoby->MarkedRows().MarkCount() > 0) return TakeOldestMarkedPriceListItem();
    return list->exec() == kPriceListPicked;
}

int MarkedPriceListItems() {
    TfrmZasoby* list = TfrmZasoby::Existing();
    // 0 when there is no window.
    return list ? list->grZasoby->MarkedRows().MarkCount() : 0;
}

void UnmarkPickedPriceListItem() {
    // Unmarks the current row, the one TakeOldestMarkedPriceListItem leaves the cursor on.
    if (TfrmZasoby* list = TfrmZasoby::Existing()) list->grZasoby->MarkedRows().SetCurrentRowMarked(false);
}

bool PriceListShowsGroups() {
    TfrmZasoby* priceList = TfrmZasoby::Existing();
    // Without a window, the session's setting gives the answer.
    return priceList ? priceList->GroupPanelShown() : Session().PriceListGroupsShown;
}
