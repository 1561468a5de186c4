/*
 * Shows the rows of a query in a grid, with buttons to choose a row (OK), add, edit, copy, delete
 * and requery. The record work itself is done by AddRecord, EditRecord, CopyRecord, MayDelete and
 * DeleteRecord. Each button action runs under a wait cursor. After any change it goes through
 * btnObnovitClick, which requeries the query and re-enables the buttons, and then stands on the
 * affected ID. UpdateButtons enables the row-dependent buttons only while the query is open and
 * has rows. The handlers check that state again, because double-click and Enter reach OK through a
 * click.
 */
#include "offers/RecordListDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/PurchasePrices.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

constexpr int kRowHeight = 17;

// The hourglass for the length of one button's action.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // The destructor restores the cursor on every way out of the action, including an early
    // return.
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TRecordListDialog::TRecordListDialog(TADOQuery& query,
                                     const std::vector<std::pair<QString, QString>>& columns,
                                     const QString& addText, QWidget* parent)
    : TFormDialog(parent), query_(query) {
    grList = MakeListGrid(this, "grList", &dsList, columns);
    grList->SetDefaultRowHeight(kRowHeight);

    buttons_ = new QVBoxLayout;
    btnOK = AddButton(this, buttons_, "btnOK", "OK");
    btnVyjmout = AddButton(this, buttons_, "btnVyjmout", "Vyjmout");
    btnStorno = AddButton(this, buttons_, "btnStorno", "Storno");
    buttons_->addSpacing(12);
    btnPridat = AddButton(this, buttons_, "btnPridat", addText, QKeySequence("Alt+P"));
    btnOpravit = AddButton(this, buttons_, "btnOpravit", "Opravit", QKeySequence("Alt+O"));
    btnObnovit = AddButton(this, buttons_, "btnObnovit", "Obnovit");
    btnKopirovat = AddButton(this, buttons_, "btnKopirovat", QString::fromUtf8("Kopírovat"));
    buttons_->addStretch();
    btnOK->setDefault(true);

    // Wraps a member action into a slot that holds the wait cursor for exactly the length of that
    // call.
    auto guarded = [this](void (TRecordListDialog::*action)()) {
        return [this, action] {
            TBusyCursor busy;
            (this->*action)();
        };
    };
    connect(btnOK, &QPushButton::clicked, this, guarded(&TRecordListDialog::btnOKClick));
    // Storno only closes the dialog, so it runs without the wait cursor.
    connect(btnStorno, &QPushButton::clicked, this, &TRecordListDialog::reject);
    connect(btnPridat, &QPushButton::clicked, this, guarded(&TRecordListDialog::btnPridatClick));
    connect(btnOpravit, &QPushButton::clicked, this, guarded(&TRecordListDialog::btnOpravitClick));
    connect(btnKopirovat, &QPushButton::clicked, this, guarded(&TRecordListDialog::btnKopirovatClick));
    connect(btnVyjmout, &QPushButton::clicked, this, guarded(&TRecordListDialog::btnVyjmoutClick));
    connect(btnObnovit, &QPushButton::clicked, this, guarded(&TRecordListDialog::btnObnovitClick));
    // Double-click and Enter go through the button, so with no rows (OK disabled) they do nothing.
    grList->OnDblClick = [this](QObject*) {
        if (btnOK->isEnabled()) btnOK->click();
    };
    OnEnterKey(grList, [this] {
        if (btnOK->isEnabled()) btnOK->click();
    });
    AddPurchasePriceAction(this);
    dsList.SetDataSet(&query_);
}

// The grid is deleted here because Qt would only delete it as a child after dsList, the source it
// shows, is already destroyed.
TRecordListDialog::~TRecordListDialog() { delete grList; }

void TRecordListDialog::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    // The buttons follow whatever state the query is in each time the dialog is shown.
    UpdateButtons();
    grList->setFocus();
}

void TRecordListDialog::UpdateButtons() {
    const bool rows = query_.Active() && !query_.IsEmpty();
    for (QPushButton* b : {btnOK, btnOpravit, btnKopirovat, btnVyjmout}) b->setEnabled(rows);
}

// Reads the ID of the current row, so it needs an open query that has a row.
int TRecordListDialog::CurrentID() const { return query_.FieldByName("ID")->AsInteger(); }

void TRecordListDialog::btnOKClick() {
    if (!btnOK->isEnabled()) return;
    KeepChoice();
    done(kResultOk);
}

void TRecordListDialog::btnPridatClick() {
    const int id = AddRecord();
    // An ID of 0 means nothing was added, and the grid stays as it is.
    if (id == 0) return;
    btnObnovitClick();
    query_.Locate("ID", id);
    UpdateButtons();
}

void TRecordListDialog::btnOpravitClick() {
    if (!btnOpravit->isEnabled() || !EditRecord(CurrentID())) return;
    btnObnovitClick();
}

void TRecordListDialog::btnKopirovatClick() {
    if (!btnKopirovat->isEnabled()) return;
    const int id = CopyRecord(CurrentID());
    if (id == 0) return;
    btnObnovitClick();
    query_.Locate("ID", id);
    UpdateButtons();
}

void TRecordListDialog::btnVyjmoutClick() {
    if (!btnVyjmout->isEnabled() || !MayDelete()) return;
    if (!AskQuestion(QString::fromUtf8(kConfirmRecordDelete))) return;
    // The row to stand on is found while the row to delete is still current.
    const int standOn = GetIDAfterDelete(query_, "ID");
    if (DeleteRecord(CurrentID())) {
        btnObnovitClick();
        query_.Locate("ID", standOn);
    }
    // Runs whether or not the delete succeeded, so the buttons match the rows that are left.
    UpdateButtons();
}

void TRecordListDialog::btnObnovitClick() {
    // The marks are dropped before the requery, so none of them points at a row of the old result.
    grList->MarkedRows().ClearMarks();
    RequeryAndLocate(query_);
    UpdateButtons();
}
