#include "widgets/ListDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

constexpr int kRowHeight = 17;

// The hourglass for the length of one button's action.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

int RequeryAndLocate(TADOQuery& dataset) {
    // An empty list remembers 0, which no record has, so it answers "gone".
    const int id = dataset.IsEmpty() ? 0 : dataset.FieldByName("ID")->AsInteger();
    dataset.Requery();
    return dataset.Locate("ID", id) ? 0 : -1;
}

int GetIDAfterDelete(TDataSet& query, const QString& fieldName) {
    const int count = query.RecordCount();
    if (count < 2) return -1;
    query.DisableControls();
    const int recNo = query.RecNo();
    query.SetRecNo(recNo < count ? recNo + 1 : recNo - 1);
    const int id = query.FieldByName(fieldName)->AsInteger();
    query.SetRecNo(recNo);
    query.EnableControls();
    QCoreApplication::processEvents();
    return id;
}

TListDialog::TListDialog(TADOQuery& query, const std::vector<std::pair<QString, QString>>& columns,
                         const QString& addText, QWidget* parent)
    : TFormDialog(parent), query_(query) {
    grList = MakeListGrid(this, "grList", &dsList, columns);
    grList->SetDefaultRowHeight(kRowHeight);

    buttons_ = new QVBoxLayout;
    btnOK = AddStandardButton(this, buttons_, TStandardButton::OK);
    btnVyjmout = AddStandardButton(this, buttons_, TStandardButton::Vyjmout);
    btnStorno = AddStandardButton(this, buttons_, TStandardButton::Storno);
    buttons_->addSpacing(kButtonGroupGap);
    btnPridat = AddButton(this, buttons_, "btnPridat", addText, QKeySequence("Alt+P"));
    btnOpravit = AddStandardButton(this, buttons_, TStandardButton::Opravit);
    btnObnovit = AddStandardButton(this, buttons_, TStandardButton::Obnovit);
    btnKopirovat = AddStandardButton(this, buttons_, TStandardButton::Kopirovat);
    buttons_->addStretch();
    btnOK->setDefault(true);

    auto guarded = [this](void (TListDialog::*action)()) {
        return [this, action] {
            TBusyCursor busy;
            (this->*action)();
        };
    };
    connect(btnOK, &QPushButton::clicked, this, guarded(&TListDialog::btnOKClick));
    connect(btnStorno, &QPushButton::clicked, this, &TListDialog::reject);
    connect(btnPridat, &QPushButton::clicked, this, guarded(&TListDialog::btnPridatClick));
    connect(btnOpravit, &QPushButton::clicked, this, guarded(&TListDialog::btnOpravitClick));
    connect(btnKopirovat, &QPushButton::clicked, this, guarded(&TListDialog::btnKopirovatClick));
    connect(btnVyjmout, &QPushButton::clicked, this, guarded(&TListDialog::btnVyjmoutClick));
    connect(btnObnovit, &QPushButton::clicked, this, guarded(&TListDialog::btnObnovitClick));
    grList->OnDblClick = [this](QObject*) {
        if (btnOK->isEnabled()) btnOK->click();
    };
    OnEnterKey(grList, [this] {
        if (btnOK->isEnabled()) btnOK->click();
    });
    dsList.SetDataSet(&query_);
}

TListDialog::~TListDialog() { delete grList; }

void TListDialog::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    UpdateButtons();
    grList->setFocus();
}

void TListDialog::UpdateButtons() {
    const bool rows = query_.Active() && !query_.IsEmpty();
    for (QPushButton* b : {btnOK, btnOpravit, btnKopirovat, btnVyjmout}) b->setEnabled(rows);
}

int TListDialog::CurrentID() const { return query_.FieldByName("ID")->AsInteger(); }

void TListDialog::btnOKClick() {
    if (!btnOK->isEnabled()) return;
    KeepChoice();
    done(kResultOk);
}

void TListDialog::btnPridatClick() {
    const int id = AddRecord();
    if (id == 0) return;
    btnObnovitClick();
    query_.Locate("ID", id);
    UpdateButtons();
}

void TListDialog::btnOpravitClick() {
    if (!btnOpravit->isEnabled() || !EditRecord(CurrentID())) return;
    btnObnovitClick();
}

void TListDialog::btnKopirovatClick() {
    if (!btnKopirovat->isEnabled()) return;
    const int id = CopyRecord(CurrentID());
    if (id == 0) return;
    btnObnovitClick();
    query_.Locate("ID", id);
    UpdateButtons();
}

void TListDialog::btnVyjmoutClick() {
    if (!btnVyjmout->isEnabled() || !MayDelete()) return;
    if (!AskQuestion(QString::fromUtf8(kConfirmRecordDelete))) return;
    const int standOn = GetIDAfterDelete(query_, "ID");
    if (DeleteRecord(CurrentID())) {
        btnObnovitClick();
        query_.Locate("ID", standOn);
    }
    UpdateButtons();
}

void TListDialog::btnObnovitClick() {
    grList->MarkedRows().ClearMarks();
    RequeryAndLocate(query_);
    UpdateButtons();
}
