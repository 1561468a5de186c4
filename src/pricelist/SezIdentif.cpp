/*
 * Lists the price list's identifier catalogue in a dialog and opens a card to add or edit one
 * identifier. ShowIdentifierCatalogue loads every SezIdentif row into the shared query
 * adqAgendaFree1, which both the list dialog and EditIdentifier read their current row from.
 * g_active remembers the shown catalogue so that a closing card can refresh its buttons. Deleting
 * and editing check the price list's access rights and lock the record before writing through the
 * agenda connection. The card refuses a new or changed code that another row already holds
 * regardless of letter case, and reopens until it saves or is cancelled.
 */
#include "pricelist/SezIdentif.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/CardProtocol.h"
#include "core/MainData.h"
#include "core/TableRows.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/IdentifDetail.h"
#include "pricelist/PriceListUi.h"

namespace {

const char* const kCaption = "Seznam identifikátorů";
const char* const kConfirmDelete = "Opravdu chcete smazat identifikátor %1?";
const char* const kCodeExists = "Zkratka \"%1\" již v seznamu existuje, zadejte jinou.";
const char* const kSelectAll = "SELECT * FROM SezIdentif";

// Set when a catalogue is shown; the destructor clears it only while it still points at that
// window, so destroying an older catalogue leaves a newer one registered.
TfrmSezIdentif* g_active = nullptr;

void RefreshCatalogueButtons() {
    if (g_active) g_active->UpdateButtons();
}

}  // namespace

// Null while no catalogue has been shown since the last one was destroyed.
TfrmSezIdentif* ActiveIdentifierCatalogue() { return g_active; }

TfrmSezIdentif::TfrmSezIdentif(TListUse use, QWidget* parent)
    : TListDialog(MainData().adqAgendaFree1,
                  {.name = "frmSezIdentif",
                   .caption = QString::fromUtf8(kCaption),
                   .gridName = "grSezIdentif",
                   .columns = {{"Zkratka", "Zkratka"}, {"Popis", QString::fromUtf8("Název")}},
                   .buttons = {{TStandardButton::OK},
                               {TStandardButton::Storno},
                               // F3 is the second key of "Přidat".
                               {.kind = TStandardButton::Pridat,
                                .hint = QString::fromUtf8("Přidat nový identifikátor (Alt+P nebo F3)"),
                                .secondKey = QKeySequence(Qt::Key_F3),
                                .gapBefore = true},
                               {.kind = TStandardButton::Opravit,
                                .hint = QString::fromUtf8("Opravit identifikátor (Alt+O)")},
                               {TStandardButton::Vyjmout}},
                   .width = 480,
                   .height = 340},
                  parent) {
    SetUse(use);
}

TfrmSezIdentif::~TfrmSezIdentif() {
    if (g_active == this) g_active = nullptr;
}

void TfrmSezIdentif::showEvent(QShowEvent* event) {
    g_active = this;
    TListDialog::showEvent(event);
}

// The card does its own writing and repositioning, so EditIdentifier's result is not passed on and
// 0 is returned whatever it was.
int TfrmSezIdentif::AddRecord() {
    EditIdentifier(true);
    return 0;
}

// As with AddRecord, false is returned whatever the card did.
bool TfrmSezIdentif::EditRecord(int) {
    EditIdentifier(false);
    return false;
}

void TfrmSezIdentif::DeleteCurrent() {
    // The catalogue is the price list's, from whichever card or filter it was opened.
    if (!TUser::MayDelete(CenikLevel())) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TADOQuery& list = Query();
    const int id = CurrentID();
    // Filled by PrepareRecordDelete with the ID of the row to stand on once the list is reloaded.
    int standOn = -1;
    if (!PrepareRecordDelete(list, RecordLockPath("SezIdentif", id), standOn)) return;
    const QString code = list.FieldByName("Zkratka")->AsString();
    if (!AskQuestion(QString::fromUtf8(kConfirmDelete).arg(code))) return;
    MainData().ADOConAgenda.Execute("DELETE FROM SezIdentif WHERE ID = :ID", {{"ID", id}});
    // Requery drops the deleted row, then Locate returns the cursor to the row chosen before
    // deleting.
    list.Requery();
    list.Locate("ID", standOn);
}

TShowResult ShowIdentifierCatalogue(TListUse use, bool closeQuery) {
    if (!TUser::MayView(CenikLevel())) {
        TUser::ShowNoRightsMessage();
        return TShowResult::NotShown;
    }
    TADOQuery& query = MainData().adqAgendaFree1;
    TfrmSezIdentif window(use, ApplicationMainWindow());
    // The query is reopened with every row before the window runs, so the list shows the current
    // catalogue.
    query.Close();
    query.SetSQL(kSelectAll);
    query.Open();
    const TShowResult result = ShowResultOf(window.exec());
    // With closeQuery false the query stays open on the row the user left, so the caller can still
    // read it.
    if (closeQuery) query.Close();
    return result;
}

namespace {

// Whether another code of the catalogue already reads as code. Read from a query of its own, so
// the catalogue keeps its position.
bool CodeTaken(const QString& code) {
    TADOQuery& other = MainData().adqAgendaFree2;
    other.Close();
    other.SetSQL(kSelectAll);
    other.Open();
    // Codes compare as the database compares them: regardless of letter case.
    const bool taken = other.Locate("Zkratka", code, loCaseInsensitive);
    other.Close();
    return taken;
}

}  // namespace

TShowResult EditIdentifier(bool add) {
    TADOQuery& list = MainData().adqAgendaFree1;
    const TAccessLevel level = CenikLevel();
    TCardSession card;
    // Adding needs the change right, editing only the view right; LockCardRecord then decides
    // whether the card may store anything.
    if (!card.Begin(add ? TUser::MayChange(level) : TUser::MayView(level), &list, QString(), add)) {
        RefreshCatalogueButtons();
        return TShowResult::NotShown;
    }
    // Its destructor refreshes the catalogue's buttons on every return below, early ones included.
    struct Refresh {
        ~Refresh() { RefreshCatalogueButtons(); }
    } refresh;

    TfrmIdentifDetail window(ApplicationMainWindow());
    // 0 for a new identifier or an empty list; otherwise the list's current row is the one edited.
    const int id = add || list.IsEmpty() ? 0 : list.FieldByName("ID")->AsInteger();
    QString storedCode;
    if (!add) {
        // Read-only, the card shows the code and stores nothing.
        if (!LockCardRecord(card, level, "SezIdentif", id, window.btnOK)) return TShowResult::NotShown;
        storedCode = list.FieldByName("Zkratka")->AsString();
        window.edtZkratka->setText(storedCode);
        window.edtPopis->setText(list.FieldByName("Popis")->AsString());
        window.chckNepouzivat->setChecked(list.FieldByName("Nepouzivat")->AsBoolean());
    }

    const auto write = [&] {
        const TParamValues values = {{"Zkratka", window.edtZkratka->text()},
                                     {"Popis", window.edtPopis->text()},
                                     {"Nepouzivat", window.chckNepouzivat->isChecked()}};
        TADOConnection& con = MainData().ADOConAgenda;
        return add ? InsertRow(con, "SezIdentif", values) : UpdateRow(con, "SezIdentif", values, id);
    };
    TShowResult result = TShowResult::None;
    int rows = 0;
    for (;;) {
        result = ShowResultOf(window.exec());
        if (result != TShowResult::Ok) return result;
        const QString code = window.edtZkratka->text();
        // An unchanged code is not looked up, since the lookup would find the row's own code; for
        // example, saving "ABC" unedited skips CodeTaken.
        if ((add || code != storedCode) && CodeTaken(code)) {
            ShowInformation(QString::fromUtf8(kCodeExists).arg(code));
            continue;
        }
        // A database error the write cannot wait out brings the card back as the user left it,
        // like a taken code does.
        if (SaveKeepingCardOpen([&] { rows = write(); })) break;
    }
    // The new ID is read only after an insert that wrote a row, while no other statement has run
    // on the agenda connection since.
    const int newId = add && rows > 0 ? MainData().ADOConAgenda.LastInsertId() : 0;
    // If AfterSave fails, the caller gets NotShown even though the row was written.
    if (!card.AfterSave(list, rows, newId)) return TShowResult::NotShown;
    return result;
}
