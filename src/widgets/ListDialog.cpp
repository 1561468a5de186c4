/*
 * Builds the list window that the record and code lists share. The constructor lays out the grid,
 * the optional help label and the buttons from a TListSetup, and sends each click through Run to
 * its handler. Each handler checks the button is usable, calls the window's AddRecord, EditRecord,
 * CopyRecord, DeleteRecord, MayDelete or KeepChoice, then refreshes and moves to the row
 * concerned. Refresh requeries through RequeryAndLocate and warns when the current row has gone.
 * UpdateButtons enables the row-bound buttons only while the query has rows; it runs on show,
 * after each card and after Obnovit.
 */
#include "widgets/ListDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

// The margin of a row of buttons above the grid.
constexpr int kTopBarMargin = 4;

// The hourglass for the length of one button's action.
struct TBusyCursor {
    // The override cursor is set on construction and restored on destruction, so an exception
    // thrown by the action still removes the hourglass.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// A button that a list hid (it offers no such change to this user) does nothing, even when a test
// or a key clicks it.
bool Usable(const QWidget* window, const QPushButton* button) {
    // isVisibleTo asks whether the button would be shown with the window, so a button hidden by
    // the list counts as unusable even before the window is shown.
    return button && button->isEnabled() && button->isVisibleTo(window);
}

}  // namespace

// Answers 0 when the row that was current comes back after Requery, -1 when it does not. For
// example, if the cursor stood on ID 42 and no row 42 returns, the answer is -1 and the cursor
// stays wherever Requery left it.
int RequeryAndLocate(TADOQuery& dataset) {
    // An empty list remembers 0, which no record has, so it answers "gone".
    const int id = dataset.IsEmpty() ? 0 : dataset.FieldByName("ID")->AsInteger();
    dataset.Requery();
    return dataset.Locate("ID", id) ? 0 : -1;
}

// Gives the ID of the row to stand on once the current one is deleted: the next row, or the
// previous one when the current row is last. For example, with 5 rows, row 2 gives row 3's ID and
// row 5 gives row 4's. With fewer than 2 rows the answer is -1.
int GetIDAfterDelete(TDataSet& query, const QString& fieldName) {
    const int count = query.RecordCount();
    if (count < 2) return -1;
    query.DisableControls();
    const int recNo = query.RecNo();
    // Controls stay disabled while the cursor moves, so the grid does not show the step to the
    // neighbour and back.
    query.SetRecNo(recNo < count ? recNo + 1 : recNo - 1);
    const int id = query.FieldByName(fieldName)->AsInteger();
    // The cursor returns to the original row before controls are enabled, so CurrentID still names
    // the row about to be deleted.
    query.SetRecNo(recNo);
    query.EnableControls();
    QCoreApplication::processEvents();
    return id;
}

// The gap before Přidat parts the buttons that close the window from those that change the list.
std::vector<TListButton> CodeListButtons() {
    return {{TStandardButton::OK},
            {TStandardButton::Storno},
            {.kind = TStandardButton::Pridat, .gapBefore = true},
            {TStandardButton::Opravit},
            {TStandardButton::Vyjmout},
            {TStandardButton::Obnovit}};
}

// addText words only Přidat's caption; the button keeps its component name and key.
std::vector<TListButton> RecordListButtons(const QString& addText) {
    return {
        {TStandardButton::OK},       {TStandardButton::Vyjmout},
        {TStandardButton::Storno},   {.kind = TStandardButton::Pridat, .text = addText, .gapBefore = true},
        {TStandardButton::Opravit},  {TStandardButton::Obnovit},
        {TStandardButton::Kopirovat}};
}

TListDialog::TListDialog(TADOQuery& query, const TListSetup& setup, QWidget* parent)
    : TFormDialog(parent),
      query_(query),
      busy_(setup.busy),
      reportVanishedRow_(setup.reportVanishedRow),
      focusGridAfterCard_(setup.focusGridAfterCard) {
    if (setup.name) setObjectName(setup.name);
    setWindowTitle(setup.caption);
    // The grid starts with no columns; the setup's columns are appended next, each with its own
    // width.
    grList = MakeListGrid(this, setup.gridName, &dsList, {});
    for (const TListColumn& column : setup.columns)
        AddGridColumn(grList, column.field, column.title, column.width);
    if (setup.rowHeight > 0) grList->SetDefaultRowHeight(setup.rowHeight);
    if (!setup.help.isEmpty()) {
        lblNapoveda = new QLabel(setup.help, this);
        lblNapoveda->setObjectName("lblNapoveda");
        lblNapoveda->setWordWrap(true);
    }

    // A row of buttons above the grid stands in a panel of its own, a column or a row below the
    // grid in the window's layout.
    QWidget* panTop = nullptr;
    QBoxLayout* buttons = nullptr;
    if (setup.bar == TListBar::Column) {
        buttons = new QVBoxLayout;
    } else if (setup.bar == TListBar::Top) {
        panTop = new QWidget(this);
        panTop->setObjectName("panTop");
        buttons = new QHBoxLayout(panTop);
        buttons->setContentsMargins(kTopBarMargin, kTopBarMargin, kTopBarMargin, kTopBarMargin);
    } else {
        buttons = new QHBoxLayout;
    }
    QPushButton* last = nullptr;
    for (const TListButton& spec : setup.buttons) {
        if (spec.gapBefore) buttons->addSpacing(kButtonGroupGap);
        if (spec.stretchBefore) buttons->addStretch();
        QPushButton* button = AddStandardButton(this, buttons, spec.kind, spec.hint, spec.text);
        if (spec.name) button->setObjectName(spec.name);
        // The second key clicks only an enabled button; the click handler then also checks that
        // the button is visible.
        if (!spec.secondKey.isEmpty()) {
            auto* key = new QShortcut(spec.secondKey, this);
            connect(key, &QShortcut::activated, button, [button] {
                if (button->isEnabled()) button->click();
            });
        }
        // A kind listed twice leaves its member pointing to the later button.
        QPushButton** slot = nullptr;
        switch (spec.kind) {
            case TStandardButton::OK:
                slot = &btnOK;
                break;
            case TStandardButton::Storno:
                slot = &btnStorno;
                break;
            case TStandardButton::Pridat:
                slot = &btnPridat;
                break;
            case TStandardButton::Opravit:
                slot = &btnOpravit;
                break;
            case TStandardButton::Vyjmout:
                slot = &btnVyjmout;
                break;
            case TStandardButton::Obnovit:
                slot = &btnObnovit;
                break;
            case TStandardButton::Kopirovat:
                slot = &btnKopirovat;
                break;
        }
        *slot = button;
        // Buttons named in rowButtons are enabled by UpdateButtons only while the list has rows.
        for (TStandardButton kind : setup.rowButtons)
            if (kind == spec.kind) rowWidgets_.push_back(button);
        last = button;
    }
    if (setup.bar == TListBar::Column) buttons->addStretch();
    // Made the default, OK is pressed by Enter in the window's fields.
    if (btnOK) btnOK->setDefault(true);

    // Going through Run, the hourglass covers the whole action, including any card the action
    // opens.
    if (btnOK) connect(btnOK, &QPushButton::clicked, this, [this] { Run([this] { btnOKClick(); }); });
    if (btnStorno) connect(btnStorno, &QPushButton::clicked, this, &TListDialog::reject);
    if (btnPridat)
        connect(btnPridat, &QPushButton::clicked, this, [this] { Run([this] { btnPridatClick(); }); });
    if (btnOpravit)
        connect(btnOpravit, &QPushButton::clicked, this, [this] { Run([this] { btnOpravitClick(); }); });
    if (btnKopirovat)
        connect(btnKopirovat, &QPushButton::clicked, this, [this] { Run([this] { btnKopirovatClick(); }); });
    if (btnVyjmout)
        connect(btnVyjmout, &QPushButton::clicked, this, [this] { Run([this] { btnVyjmoutClick(); }); });
    if (btnObnovit)
        connect(btnObnovit, &QPushButton::clicked, this, [this] { Run([this] { btnObnovitClick(); }); });
    grList->OnDblClick = [this](QObject*) { OpenRow(); };
    // With Chooses, Enter presses a usable OK. Otherwise it acts like a double click: OK when the
    // list is used to pick, Opravit otherwise.
    const bool enterChooses = setup.enter == TListEnter::Chooses;
    OnEnterKey(grList, [this, enterChooses] {
        if (!enterChooses) {
            OpenRow();
        } else if (Usable(this, btnOK)) {
            btnOK->click();
        }
    });

    gridColumn_ = new QVBoxLayout;
    gridColumn_->addWidget(grList, 1);
    if (lblNapoveda) gridColumn_->addWidget(lblNapoveda);
    switch (setup.bar) {
        case TListBar::Column:
            body_ = new QHBoxLayout(this);
            body_->addLayout(gridColumn_, 1);
            body_->addLayout(buttons);
            break;
        case TListBar::Top:
            // The bar lies over the grid edge to edge; its buttons come first in the tab order.
            body_ = new QVBoxLayout(this);
            body_->setContentsMargins(0, 0, 0, 0);
            body_->setSpacing(0);
            body_->addWidget(panTop);
            body_->addLayout(gridColumn_, 1);
            // Putting the grid after the last bar button makes the bar's buttons come before the
            // grid in the tab order.
            if (last) setTabOrder(last, grList);
            break;
        case TListBar::Bottom:
            body_ = new QVBoxLayout(this);
            body_->addLayout(gridColumn_, 1);
            body_->addLayout(buttons);
            break;
    }
    // The size is set only when both width and height are given.
    if (setup.width > 0 && setup.height > 0) resize(setup.width, setup.height);
    // The query is attached last, once the grid and its columns exist.
    dsList.SetDataSet(&query_);
}

// The grid reads the data source while it goes, so it goes first.
TListDialog::~TListDialog() { delete grList; }

// Buttons are set for the current rows before the user can act, and the focus starts on the grid.
void TListDialog::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    UpdateButtons();
    grList->setFocus();
}

template <typename Action>
void TListDialog::Run(Action action) {
    if (busy_ == TListBusy::Hourglass) {
        TBusyCursor busy;
        action();
    } else {
        action();
    }
}

// A closed query counts as empty, so all row-bound widgets are disabled.
void TListDialog::UpdateButtons() {
    const bool rows = query_.Active() && !query_.IsEmpty();
    for (QWidget* widget : rowWidgets_) widget->setEnabled(rows);
}

// 0 stands for no row and is passed as such to EditRecord, CopyRecord and DeleteRecord.
int TListDialog::CurrentID() const {
    return query_.Active() && !query_.IsEmpty() ? query_.FieldByName("ID")->AsInteger() : 0;
}

void TListDialog::AfterCard() {
    UpdateButtons();
    if (focusGridAfterCard_) grList->setFocus();
}

void TListDialog::OpenRow() {
    if (use_ == TListUse::Pick) {
        if (Usable(this, btnOK)) btnOK->click();
    } else if (Usable(this, btnOpravit)) {
        btnOpravit->click();
    }
}

void TListDialog::btnOKClick() {
    if (!btnOK->isEnabled()) return;
    // The choice is kept before done() closes the window, so it is already stored when the caller
    // sees kResultOk.
    KeepChoice();
    done(kResultOk);
}

void TListDialog::btnPridatClick() {
    if (!Usable(this, btnPridat)) return;
    // AddRecord answers the new row's ID, or 0 when nothing was added; only a new row triggers a
    // refresh and a move to it.
    const int id = AddRecord();
    if (id != 0) {
        Refresh();
        query_.Locate("ID", id);
    }
    AfterCard();
}

void TListDialog::btnOpravitClick() {
    if (!Usable(this, btnOpravit)) return;
    // A refresh after a true EditRecord tries to stand on the same row again.
    if (EditRecord(CurrentID())) Refresh();
    AfterCard();
}

void TListDialog::btnKopirovatClick() {
    if (!Usable(this, btnKopirovat)) return;
    const int id = CopyRecord(CurrentID());
    if (id != 0) {
        Refresh();
        query_.Locate("ID", id);
    }
    AfterCard();
}

void TListDialog::btnVyjmoutClick() {
    if (!Usable(this, btnVyjmout)) return;
    DeleteCurrent();
    AfterCard();
}

void TListDialog::btnObnovitClick() {
    Refresh();
    UpdateButtons();
}

void TListDialog::DeleteCurrent() {
    // The neighbour is found before deleting, while the current row still exists. With fewer than
    // 2 rows standOn is -1, which no record matches.
    if (!MayDelete()) return;
    if (!AskQuestion(QString::fromUtf8(kConfirmRecordDelete))) return;
    const int standOn = GetIDAfterDelete(query_, "ID");
    if (DeleteRecord(CurrentID())) {
        Refresh();
        query_.Locate("ID", standOn);
    }
}

void TListDialog::Refresh() {
    // Marks are cleared because the requery can change which rows exist.
    grList->MarkedRows().ClearMarks();
    // The warning comes only when the former row is missing and the list still has rows; a list
    // that comes back empty says nothing.
    if (RequeryAndLocate(query_) != 0 && reportVanishedRow_ && !query_.IsEmpty())
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
}
