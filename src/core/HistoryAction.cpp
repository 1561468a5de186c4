/*
 * Records and shows the action log of an object, kept as rows of the Akce table. Add inserts one
 * row through the shared agenda command and stores up to two in-memory tables as text columns.
 * OpenList keeps one object's entries open in the history's list query, which the window reads.
 * TfrmHistoryAction binds its list grid to that query on first show. Each move to another entry
 * makes LoadSnapshots replace the held snapshots and RefreshPreview fill the offer page from them
 * or fall back to the no-data page. The window reads the history's query and snapshots, so
 * OpenList runs before the window is shown and the history must outlive it.
 */
#include "core/HistoryAction.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "platform/data/MemTableStream.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCaption = "Historie akcí";
const char* const kCloseText = "Zavřít";
const char* const kHelpText =
    "Pomocí historie akcí (seznam se plní automaticky po každém uložení dokladu) můžete dohledat prováděné "
    "změny s konkrétní nabídkou. Úroveň logování je možné nastavit v globálním nastavení programu.";
const char* const kNoPreviewText = "Náhled není k dispozici.";
const char* const kPreviewCaption = "Náhled na nabídku %1 k %2 hod.";
// Indexed by the stored ActionType value, in the order of THistoryActionType (0 added, 1 changed).
// The drawing code only indexes it with 0 or 1.
const char* const kActionTexts[] = {"Přidání", "Změna"};

// The parameter names here must match the ParamByName calls in Add, which fill every one of them.
const char* const kInsertSql =
    "INSERT INTO Akce (ObjectType, ObjectID, ActionType, UserID, UserName, ActionDate, Description, "
    "ActionData1, ActionData2) VALUES (:ObjectType, :ObjectID, :ActionType, :UserID, :UserName, :ActionDate, "
    ":Description, :ActionData1, :ActionData2)";
// Both values are formatted in as integers. For example, object 42 of type Offer gives "WHERE
// (ObjectID = 42) AND (ObjectType = 0)". Ordering by ID lists entries in the order they were
// written.
const char* const kListSql =
    "SELECT ID, ActionType, UserName, ActionDate, Description FROM Akce WHERE (ObjectID = %1) AND "
    "(ObjectType = %2) ORDER BY ID ASC";
const char* const kSnapshotsSql = "SELECT ActionData1, ActionData2 FROM Akce WHERE ID = %1";

// The data, the blobs and the definition section: a snapshot must rebuild its own fields.
constexpr TMemTableSaveFlags kSnapshotFlags = mtfSaveData | mtfSaveBlobs | mtfSaveDef;

// The grid's number format for quantities and prices.
const char* const kNumberFormat = ",0.00";

// A null table gives a null string, which is written as an empty column. LoadSnapshot reads that
// back as no table.
QString SnapshotText(TMemTable* snapshot) {
    return snapshot ? SaveTableToString(*snapshot, kSnapshotFlags) : QString();
}

// Null or empty text yields nullptr, so an entry saved without a snapshot reads back as none
// rather than as an empty table.
std::unique_ptr<TMemTable> LoadSnapshot(const QVariant& text) {
    if (text.isNull() || text.toString().isEmpty()) return nullptr;
    auto table = std::make_unique<TMemTable>();
    LoadTableFromString(*table, text.toString());
    return table;
}

// A snapshot whose definition lacks the field shows it as empty text instead of failing, since
// FindField is used rather than FieldByName.
QString FieldText(TDataSet* data, const char* name) {
    const TField* field = data->FindField(QLatin1String(name));
    return field ? field->AsString() : QString();
}

// Formats as amount, a space, then the firm's currency symbol. A missing field formats a
// default-constructed Currency.
QString MoneyText(TDataSet* data, const char* name) {
    const TField* field = data->FindField(QLatin1String(name));
    const Currency value = field ? field->AsCurrency() : Currency();
    return QStringLiteral("%1 %2").arg(FormatMoney(value), FirmSettings().CurrencySymbol);
}

}  // namespace

// ---- the history ---------------------------------------------------------------------------------------

THistoryAction::THistoryAction() : list_(std::make_unique<TADOQuery>(&MainData().ADOConAgenda)) {}

THistoryAction::~THistoryAction() = default;

// Both snapshots are serialised before the shared command is touched. The command belongs to
// MainData and is reused by other code, so its parameters and text are reset on every call.
bool THistoryAction::Add(THistoryActionType actionType, THistoryObjectType objectType, int objectID,
                         const QString& description, TMemTable* snapshot1, TMemTable* snapshot2) {
    const QString data1 = SnapshotText(snapshot1);
    const QString data2 = SnapshotText(snapshot2);
    TADOCommand& command = MainData().adcAgenda1;
    // Clearing first drops parameters left by whatever statement the shared command ran last,
    // before the new text defines its own.
    command.Parameters.Clear();
    command.SetCommandText(QString::fromLatin1(kInsertSql));
    TParameters& p = command.Parameters;
    p.ParamByName("ObjectType")->Value = static_cast<int>(objectType);
    p.ParamByName("ObjectID")->Value = objectID;
    p.ParamByName("ActionType")->Value = static_cast<int>(actionType);
    p.ParamByName("UserID")->Value = Session().CurrentUser.ID;
    p.ParamByName("UserName")->Value = Session().CurrentUser.Jmeno;
    // The parameter is typed as date-time before the value is assigned, so Now() is bound as a
    // date and time.
    TParameter* date = p.ParamByName("ActionDate");
    date->DataType = ftDateTime;
    date->Value = Now();
    p.ParamByName("Description")->Value = description;
    p.ParamByName("ActionData1")->Value = data1;
    p.ParamByName("ActionData2")->Value = data2;
    // Any nonzero result from Execute counts as success. On false the caller reports
    // kHistorySaveFailedText.
    return command.Execute() != 0;
}

// Stores type and ID so that RefreshPreview can check ObjectType() later. The query is closed
// before its SQL changes because it may still be open from an earlier call.
void THistoryAction::OpenList(THistoryObjectType objectType, int objectID) {
    objectType_ = objectType;
    objectID_ = objectID;
    list_->Close();
    list_->SetSQL(QString::fromLatin1(kListSql).arg(objectID).arg(static_cast<int>(objectType)));
    list_->Open();
}

// Both snapshots are reset first, so a missing row or a failing Open leaves none from the
// previously viewed entry. A separate query is used so that the list's cursor does not move.
void THistoryAction::LoadSnapshots(int entryID) {
    snapshot1_.reset();
    snapshot2_.reset();
    TADOQuery query(&MainData().ADOConAgenda);
    query.SetSQL(QString::fromLatin1(kSnapshotsSql).arg(entryID));
    query.Open();
    // No row for the ID: both snapshots stay null and the preview shows the no-data page.
    if (query.IsEmpty()) return;
    snapshot1_ = LoadSnapshot(query.FieldByName("ActionData1")->AsVariant());
    snapshot2_ = LoadSnapshot(query.FieldByName("ActionData2")->AsVariant());
}

// The list is opened before the window is built, so showEvent finds an active query to bind. exec
// blocks until the window is closed.
void THistoryAction::ShowHistory(THistoryObjectType objectType, int objectID) {
    OpenList(objectType, objectID);
    TfrmHistoryAction window(*this, ApplicationMainWindow());
    window.exec();
}

// ---- the window ----------------------------------------------------------------------------------------

TfrmHistoryAction::TfrmHistoryAction(THistoryAction& history, QWidget* parent)
    : TVnDialog(parent), history_(history) {
    setObjectName("frmHistoryAction");
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowState(Qt::WindowMaximized);

    auto* bar = new QWidget(this);
    bar->setObjectName("panTop");
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    btnZavrit = AddButton(bar, nullptr, "btnZavrit", QString::fromUtf8(kCloseText));
    btnZavrit->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(btnZavrit, &QPushButton::clicked, this, &QDialog::reject);
    barLayout->addWidget(btnZavrit);
    barLayout->addStretch();

    grList = new TVnDBGrid(this);
    grList->setObjectName("grList");
    grList->SetReadOnly(true);
    // Editing is removed, and whole rows are selected so that the current entry stays visible
    // while focus is elsewhere.
    grList->SetOptions((grList->Options() & ~dgEditing) | dgRowSelect | dgAlwaysShowSelection);
    // With default drawing off, every cell goes through OnDrawColumnCell below.
    grList->SetDefaultDrawing(false);
    grList->Columns().Clear();
    // The same ActionDate field is shown twice, once as a date and once as a time, each through
    // its own display format.
    AddGridColumn(grList, "ActionDate", "Datum", 67)->SetDisplayFormat("dd.mm.yyyy");
    AddGridColumn(grList, "ActionDate", "Čas", 36)->SetDisplayFormat("hh:nn");
    AddGridColumn(grList, "ActionType", "Typ akce", 60);
    AddGridColumn(grList, "UserName", "Uživatel", 162);
    AddGridColumn(grList, "Description", "Popis", 456);
    grList->SetFrozenCols(1);
    grList->Footer().SetVisible(true);
    // Only the ActionType column is drawn here, as text. Every other column is handed back to the
    // grid's default drawing.
    grList->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                      TColumn* column, TGridDrawState state) {
        if (column->FieldName() != QLatin1String("ActionType")) {
            grList->DrawCellDefault(canvas, rect, dataColumn, column, state);
            return;
        }
        const TField* field = column->Field();
        // A missing or null field gives -1. Only 0 and 1 index kActionTexts; for example 1 shows
        // the second text and 7 shows an empty cell.
        const qint64 type = field && !field->IsNull() ? field->AsLargeInt() : -1;
        const QString text = type == 0 || type == 1 ? QString::fromUtf8(kActionTexts[type]) : QString();
        grList->WriteCellText(canvas, rect, 2, false, false, taLeftJustify, text, 2);
    };

    // Must run before the splitter is built, because it creates pgcPreview, which the splitter
    // adds.
    BuildPreview();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("splPreview");
    splitter->addWidget(grList);
    splitter->addWidget(pgcPreview);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    lblHelp = new QLabel(QString::fromUtf8(kHelpText), this);
    lblHelp->setObjectName("lblHelp");
    lblHelp->setWordWrap(true);
    lblHelp->setMargin(6);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(lblHelp);

    // Purchase-price display is applied here and again in showEvent, so the cost fields follow the
    // current setting each time the window appears.
    AddPurchasePriceAction(this);
    ApplyPurchasePriceDisplay(this);
    resize(1000, 600);
}

TfrmHistoryAction::~TfrmHistoryAction() {
    // The grids are gone with the window's children after this body; unhook them from the
    // data first so that no notification reaches a half-destroyed window.
    dsList_.OnDataChange = nullptr;
    grList->SetDataSource(nullptr);
    grNabidkaItems->SetDataSource(nullptr);
}

// Builds the stacked preview with an offer page and a no-data page. It starts on the no-data page
// until RefreshPreview has something to show.
void TfrmHistoryAction::BuildPreview() {
    pgcPreview = new QStackedWidget(this);
    pgcPreview->setObjectName("pgcPreview");

    tsNoData = new QWidget(pgcPreview);
    tsNoData->setObjectName("tsNoData");
    auto* noDataLayout = new QVBoxLayout(tsNoData);
    auto* noData = new QLabel(QString::fromUtf8(kNoPreviewText), tsNoData);
    noData->setObjectName("lblNoData");
    noData->setAlignment(Qt::AlignCenter);
    noDataLayout->addWidget(noData);

    tsNabidka = new QWidget(pgcPreview);
    tsNabidka->setObjectName("tsNabidka");
    lblNahled = new QLabel(tsNabidka);
    lblNahled->setObjectName("lblNahled");
    // Plain text, so a document number or date from a snapshot is never interpreted as markup.
    lblNahled->setTextFormat(Qt::PlainText);
    QFont bold = lblNahled->font();
    bold.setBold(true);
    lblNahled->setFont(bold);

    auto* header = new QFormLayout;
    edtPopis = ReadOnlyEntry(tsNabidka, "edtPopis");
    edtStav = ReadOnlyEntry(tsNabidka, "edtStav");
    edtVystaveno = ReadOnlyEntry(tsNabidka, "edtVystaveno");
    edtPlatnost = ReadOnlyEntry(tsNabidka, "edtPlatnost");
    edtVyrizeno = ReadOnlyEntry(tsNabidka, "edtVyrizeno");
    header->addRow(QString::fromUtf8("Interní popis"), edtPopis);
    header->addRow(QString::fromUtf8("Stav nabídky"), edtStav);
    header->addRow(QString::fromUtf8("Vystaveno"), edtVystaveno);
    header->addRow(QString::fromUtf8("Platnost do"), edtPlatnost);
    header->addRow(QString::fromUtf8("Vyřízeno (zamítnuto)"), edtVyrizeno);

    auto* customer = new QGroupBox(QString::fromUtf8("Odběratel"), tsNabidka);
    customer->setObjectName("gbOdberatel");
    auto* customerLayout = new QVBoxLayout(customer);
    edtAdrNazev = ReadOnlyEntry(customer, "edtAdrNazev");
    edtAdrKontakt = ReadOnlyEntry(customer, "edtAdrKontakt");
    edtAdrUlice = ReadOnlyEntry(customer, "edtAdrUlice");
    edtAdrPsc = ReadOnlyEntry(customer, "edtAdrPsc");
    edtAdrMisto = ReadOnlyEntry(customer, "edtAdrMisto");
    auto* town = new QHBoxLayout;
    town->addWidget(edtAdrPsc, 1);
    town->addWidget(edtAdrMisto, 3);
    customerLayout->addWidget(edtAdrNazev);
    customerLayout->addWidget(edtAdrKontakt);
    customerLayout->addWidget(edtAdrUlice);
    customerLayout->addLayout(town);

    auto* sums = new QGroupBox(QString::fromUtf8("Součty"), tsNabidka);
    sums->setObjectName("gbSoucty");
    auto* sumsLayout = new QFormLayout(sums);
    lblCelkemNC = new QLabel(QString::fromUtf8("Celkem nákupní cena"), sums);
    lblCelkemNC->setObjectName("lblCelkemNC");
    edtCelkemNC = ReadOnlyEntry(sums, "edtCelkemNC");
    lblZisk = new QLabel(QString::fromUtf8("Celkový zisk"), sums);
    lblZisk->setObjectName("lblZisk");
    edtZisk = ReadOnlyEntry(sums, "edtZisk");
    edtCelkemBDPH = ReadOnlyEntry(sums, "edtCelkemBDPH");
    edtCelkem = ReadOnlyEntry(sums, "edtCelkem");
    // The four sums are right-aligned like amounts.
    for (QLineEdit* sum : {edtCelkemNC, edtZisk, edtCelkemBDPH, edtCelkem}) sum->setAlignment(Qt::AlignRight);
    sumsLayout->addRow(lblCelkemNC, edtCelkemNC);
    sumsLayout->addRow(lblZisk, edtZisk);
    sumsLayout->addRow(QString::fromUtf8("Celkem bez DPH"), edtCelkemBDPH);
    sumsLayout->addRow(QString::fromUtf8("Celkem s DPH"), edtCelkem);

    grNabidkaItems = new TVnDBGrid(tsNabidka);
    grNabidkaItems->setObjectName("grNabidkaItems");
    grNabidkaItems->SetReadOnly(true);
    grNabidkaItems->SetOptions(grNabidkaItems->Options() & ~dgEditing);
    // Default drawing is off so that heading and text rows can be drawn by the handler below.
    grNabidkaItems->SetDefaultDrawing(false);
    grNabidkaItems->Columns().Clear();
    AddGridColumn(grNabidkaItems, "Popis", "Popis položky", 220);
    AddGridColumn(grNabidkaItems, "PocetMJ", "Počet", 70)->SetDisplayFormat(kNumberFormat);
    AddGridColumn(grNabidkaItems, "MJ", "m.j.", 40);
    AddGridColumn(grNabidkaItems, "PCBDPHMJ", "Za m.j. bez DPH", 100)->SetDisplayFormat(kNumberFormat);
    grNabidkaItems->SetFrozenCols(1);
    grNabidkaItems->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                              TColumn* column, TGridDrawState state) {
        // dsItems_ has no dataset while RefreshPreview swaps snapshots, so items may be null. The
        // flag helper then reads every flag as false.
        TDataSet* items = dsItems_.DataSet();
        auto flag = [items](const char* name) {
            const TField* field = items ? items->FindField(QLatin1String(name)) : nullptr;
            return field && field->AsBoolean();
        };
        // A heading row is drawn bold in every column.
        const bool heading = flag("Nadpisova");
        if (heading) {
            QFont font = canvas.font();
            font.setBold(true);
            canvas.setFont(font);
        }
        const QString field = column->FieldName();
        // Heading and text rows keep only Popis and Poradi. For example, a row with Textova set
        // shows its description, while its quantity, unit and price cells are drawn empty.
        if ((heading || flag("Textova")) && field != QLatin1String("Popis") &&
            field != QLatin1String("Poradi")) {
            grNabidkaItems->WriteCellText(canvas, rect, 2, false, false, taLeftJustify, QString(), 2);
            return;
        }
        grNabidkaItems->DrawCellDefault(canvas, rect, dataColumn, column, state);
    };
    // The items grid keeps this data source for the window's life; only the dataset behind it
    // changes.
    grNabidkaItems->SetDataSource(&dsItems_);

    auto* top = new QHBoxLayout;
    top->addLayout(header, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(sums);
    right->addStretch();
    top->addLayout(right, 1);

    auto* page = new QVBoxLayout(tsNabidka);
    page->addWidget(lblNahled);
    page->addLayout(top);
    page->addWidget(customer);
    page->addWidget(grNabidkaItems, 1);

    // The offer page is added first, but the no-data page is made current.
    pgcPreview->addWidget(tsNabidka);
    pgcPreview->addWidget(tsNoData);
    pgcPreview->setCurrentWidget(tsNoData);
}

// Binding happens only on the first show. A dataset already set on dsList_ marks that it was done,
// while the purchase-price display is reapplied on every show.
void TfrmHistoryAction::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    ApplyPurchasePriceDisplay(this);
    if (dsList_.DataSet()) return;
    TADOQuery& list = history_.List();
    dsList_.SetDataSet(&list);
    grList->SetDataSource(&dsList_);
    // The list is ascending by ID, so Last moves to the newest entry.
    if (list.Active() && !list.IsEmpty()) list.Last();
    // The handler is hooked after Last, so that move does not refresh the preview. The explicit
    // call below does it once.
    dsList_.OnDataChange = [this](TDataSource*, TField* field) {
        // Only a move to another entry changes the preview.
        if (!field) RefreshPreview();
    };
    RefreshPreview();
}

void TfrmHistoryAction::RefreshPreview() {
    TADOQuery& list = history_.List();
    // The items grid reads the snapshot about to be replaced.
    dsItems_.SetDataSet(nullptr);
    // A closed or empty list shows the no-data page and loads nothing.
    if (!list.Active() || list.IsEmpty()) {
        pgcPreview->setCurrentWidget(tsNoData);
        return;
    }
    // Any failure while loading shows the no-data page and the error text. LoadSnapshots has
    // already dropped the old snapshots, so nothing stale remains.
    try {
        history_.LoadSnapshots(list.FieldByName("ID")->AsInteger());
    } catch (const std::exception& e) {
        pgcPreview->setCurrentWidget(tsNoData);
        ShowError(ErrorCauseText(e));
        return;
    }
    // Only offers have a preview page. An entry saved without a first snapshot also shows no data.
    if (!history_.Snapshot1() || history_.ObjectType() != THistoryObjectType::Offer) {
        pgcPreview->setCurrentWidget(tsNoData);
        return;
    }
    FillOfferPage();
    pgcPreview->setCurrentWidget(tsNabidka);
}

// Expects Snapshot1 to be non-null, as RefreshPreview checks. Header fields come from the
// snapshot's first row; the second snapshot feeds the items grid.
void TfrmHistoryAction::FillOfferPage() {
    TMemTable* offer = history_.Snapshot1();
    offer->First();
    TADOQuery& list = history_.List();
    lblNahled->setText(QString::fromUtf8(kPreviewCaption)
                           .arg(FieldText(offer, "Doklad"), list.FieldByName("ActionDate")->AsString()));
    edtPopis->setText(FieldText(offer, "Popis"));
    const TField* state = offer->FindField("IDStav");
    // A missing IDStav field leaves the state empty. Otherwise its integer is cast to unsigned for
    // OfferStateName.
    edtStav->setText(state ? OfferStateName(static_cast<unsigned>(state->AsInteger())) : QString());
    edtVystaveno->setText(FieldText(offer, "DatVystaveni"));
    edtPlatnost->setText(FieldText(offer, "DatPlatnosti"));
    edtVyrizeno->setText(FieldText(offer, "DatVyrizeni"));
    edtAdrNazev->setText(FieldText(offer, "AdrNazev"));
    edtAdrKontakt->setText(FieldText(offer, "AdrKontakt"));
    edtAdrUlice->setText(FieldText(offer, "AdrUlice"));
    edtAdrPsc->setText(FieldText(offer, "AdrPsc"));
    edtAdrMisto->setText(FieldText(offer, "AdrMisto"));
    edtCelkemNC->setText(MoneyText(offer, "CelkemNC"));
    edtZisk->setText(MoneyText(offer, "Zisk"));
    edtCelkemBDPH->setText(MoneyText(offer, "CelkemBDPH"));
    edtCelkem->setText(MoneyText(offer, "Celkem"));
    // The second snapshot may be null, which leaves the items grid empty.
    dsItems_.SetDataSet(history_.Snapshot2());
}
