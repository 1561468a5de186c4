// Moving marked items and groups of the price list to another group or sheet. Every statement
// keeps an item's sheet equal to its group's sheet, and the basic group of a sheet stays where it is.
#include "pricelist/Presun.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/CardProtocol.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/BulkRun.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/SklSkupiny.h"
#include "pricelist/Sklady.h"
#include "pricelist/Zasoby.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// Every so many marked items the window is kept alive and an interruption honoured.
constexpr int kPumpEvery = 5;

// MoveItems and MoveGroups go to the marked rows' bookmarks on these two shared list queries, and
// the after-move steps requery the same two.
TADOQuery& Groups() { return MainData().adqSkupiny; }
TADOQuery& Items() { return MainData().adqZasoby; }

// The "..." buttons that pick a sheet and a group.
constexpr int kPickButtonWidth = 30;

// Requeries a list; it stands on its old row when that is still there.
void Requery(TADOQuery& query) {
    // A list that is not open is left closed, so a requery after a move never opens a query the
    // window had not opened.
    if (query.Active()) RequeryAndLocate(query);
}

}  // namespace

// sheetId is used only by ItemsToGroup, where it fixes the target sheet and hides the sheet panel,
// so the group picker offers groups of that sheet alone; the other modes leave the sheet to the
// user.
TfrmPresunZkopiruj::TfrmPresunZkopiruj(TMoveMode mode, int sheetId, QWidget* parent)
    : TVnDialog(parent), mode_(mode) {
    setObjectName("frmPresunZkopiruj");
    setWindowTitle(QString::fromUtf8(kMoveCaption));

    auto* root = new QVBoxLayout(this);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setWordWrap(true);
    root->addWidget(lblInfo);

    panList = new QWidget(this);
    panList->setObjectName("panList");
    auto* ll = new QHBoxLayout(panList);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel("List", panList));
    edtList = ReadOnlyEntry(panList, "edtList");
    btnVyberListu = SmallButton(panList, "btnVyberListu", "...", kPickButtonWidth, QString(),
                                TEnterOnButton::GoesToWindow);
    ll->addWidget(edtList, 1);
    ll->addWidget(btnVyberListu);
    root->addWidget(panList);

    panSkupina = new QWidget(this);
    panSkupina->setObjectName("panSkupina");
    auto* gl = new QHBoxLayout(panSkupina);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->addWidget(new QLabel("Skupina", panSkupina));
    edtSkupina = ReadOnlyEntry(panSkupina, "edtSkupina");
    btnVyberSkupiny = SmallButton(panSkupina, "btnVyberSkupiny", "...", kPickButtonWidth, QString(),
                                  TEnterOnButton::GoesToWindow);
    gl->addWidget(edtSkupina, 1);
    gl->addWidget(btnVyberSkupiny);
    root->addWidget(panSkupina);

    pbWorking = new QProgressBar(this);
    pbWorking->setObjectName("pbWorking");
    pbWorking->setValue(0);
    root->addWidget(pbWorking);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = AddStandardButton(this, buttons, TStandardButton::OK);
    btnStorno = AddStandardButton(this, buttons, TStandardButton::Storno);
    btnPrerusit = AddButton(this, buttons, "btnPrerusit", QString::fromUtf8("Přerušit"));
    // The interrupt button stays hidden until btnOKClick starts a run and swaps it in for OK and
    // Storno.
    btnPrerusit->hide();
    root->addLayout(buttons);

    Target.ShowIn(edtList, edtSkupina);
    connect(btnVyberListu, &QPushButton::clicked, this, [this] { Target.PickSheet(); });
    connect(btnVyberSkupiny, &QPushButton::clicked, this, [this] { Target.PickGroup(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Storno closes with kMoveCancelled, the only way the caller learns that nothing ran.
    connect(btnStorno, &QPushButton::clicked, this, [this] { done(kMoveCancelled); });
    // Interrupting only raises the session flag; the move loops read it between rows, so a
    // statement already sent is never cut short.
    connect(btnPrerusit, &QPushButton::clicked, this, [] { Session().WorkingCancelled = true; });

    switch (mode) {
        case TMoveMode::ItemsToGroup:
            lblInfo->setText(QString::fromUtf8(kMoveItemsToGroupHint));
            panList->hide();
            // The empty name is never seen, since the sheet panel is hidden; setting the sheet
            // also forgets any group.
            Target.SetSheet(sheetId, QString());
            break;
        case TMoveMode::GroupsToSheet:
            lblInfo->setText(QString::fromUtf8(kMoveGroupsToSheetHint));
            panSkupina->hide();
            break;
        case TMoveMode::ItemsToSheet:
            lblInfo->setText(QString::fromUtf8(kMoveItemsToSheetHint));
            break;
    }
    resize(440, 200);
}

void TfrmPresunZkopiruj::btnOKClick() {
    // A choice is required only where its panel is shown: GroupsToSheet needs a sheet alone,
    // ItemsToGroup a group alone (its sheet is preset), ItemsToSheet both.
    if (!panList->isHidden() && Target.SheetId() == 0) {
        ShowInformation(QString::fromUtf8(kMoveSheetMissing));
        return;
    }
    if (!panSkupina->isHidden() && Target.GroupId() == 0) {
        ShowInformation(QString::fromUtf8(kMoveGroupMissing));
        return;
    }
    // Disabling the pickers keeps the target fixed for the whole run, since every row reads Target
    // again.
    btnOK->hide();
    btnStorno->hide();
    btnPrerusit->show();
    btnVyberListu->setEnabled(false);
    btnVyberSkupiny->setEnabled(false);
    running_ = true;
    {
        // The guard clears running_ however the block is left, an exception that is not
        // EDatabaseError included, so reject no longer takes the dialog for running.
        struct TDone {
            bool& flag;
            ~TDone() { flag = false; }
        } finished{running_};
        try {
            if (mode_ == TMoveMode::GroupsToSheet)
                MoveGroups();
            else
                MoveItems();
        } catch (const EDatabaseError& error) {
            // What moved before the error stays moved: the dialog closes as after an interruption,
            // so that the price list drops its marks and shows where the rows now stand.
            ShowError(QString::fromUtf8(kMoveFailed).arg(DatabaseFailureText(error)));
        }
    }
    // A finished, interrupted or failed run all close with kMoveRan, and the caller then clears
    // the marks and requeries.
    done(kMoveRan);
}

void TfrmPresunZkopiruj::reject() {
    // A move under way cannot be walked away from; it is interrupted between rows instead.
    if (running_) {
        Session().WorkingCancelled = true;
        return;
    }
    done(kMoveCancelled);
}

void TfrmPresunZkopiruj::MoveItems() {
    // The flag is reset first so that an interruption left over from an earlier run does not stop
    // this one.
    Session().WorkingCancelled = false;
    TfrmZasoby* list = TfrmZasoby::Existing();
    // Without a price-list window there are no marks; the dialog still closes with kMoveRan.
    if (!list) return;
    TADOQuery& items = Items();
    TBookmarkList& marks = list->grZasoby->MarkedRows();
    // The maximum is at least 1 so the bar keeps a non-empty range when nothing is marked.
    pbWorking->setMaximum(std::max(marks.MarkCount(), 1));
    const bool toSheet = mode_ == TMoveMode::ItemsToSheet;
    ForEachMarkedRow(items, marks, [&](int mark) {
        const int id = items.FieldByName("ID")->AsInteger();
        // For another sheet the group and the sheet are written in one statement, so an item never
        // stands on a sheet other than its group's; for ItemsToGroup the group lies on the current
        // sheet and only the group changes. Each item is a statement of its own, so an error
        // leaves earlier items moved.
        if (toSheet)
            MainData().ADOConAgenda.Execute(
                "UPDATE Zasoby SET Skupina = :Skupina, Sklad = :Sklad WHERE ID = :ID",
                {{"Skupina", Target.GroupId()}, {"Sklad", Target.SheetId()}, {"ID", id}});
        else
            MainData().ADOConAgenda.Execute("UPDATE Zasoby SET Skupina = :Skupina WHERE ID = :ID",
                                            {{"Skupina", Target.GroupId()}, {"ID", id}});
        // Events are pumped and the interruption checked only on every fifth mark: with 12 marks
        // this happens at marks 0, 5 and 10, showing 1, 6 and 11, and the line after the loop
        // fills the bar.
        if (mark % kPumpEvery != 0) return false;
        QApplication::processEvents();
        pbWorking->setValue(mark + 1);
        return Session().WorkingCancelled;
    });
    // The bar is filled whether the run finished or was interrupted.
    pbWorking->setValue(pbWorking->maximum());
}

void TfrmPresunZkopiruj::MoveGroups() {
    Session().WorkingCancelled = false;
    TfrmZasoby* list = TfrmZasoby::Existing();
    if (!list) return;
    TADOQuery& groups = Groups();
    TBookmarkList& marks = list->grSkupiny->MarkedRows();
    const int count = marks.MarkCount();
    pbWorking->setMaximum(std::max(count, 1));
    bool basicSkipped = false;
    for (int i = 0; i < count; ++i) {
        const TBookmark mark = marks.MarkAt(i);
        // A mark whose row the query no longer holds is skipped, yet it still advances the bar and
        // lets the run be interrupted.
        if (groups.BookmarkValid(mark)) {
            groups.GotoBookmark(mark);
            const int id = groups.FieldByName("ID")->AsInteger();
            // The basic group is only noted here, so the user is told once after the loop however
            // many basic groups were marked.
            if (groups.FieldByName("Zakladni")->AsBoolean()) {
                basicSkipped = true;
            } else {
                // A group moves with its items or not at all: never items under a group that
                // stands on another sheet. The run may stop between groups, not inside one.
                TTransaction transaction(MainData().ADOConAgenda);
                // Items are selected by their group, so every item of the group follows it,
                // whatever sheet each stood on before.
                MainData().ADOConAgenda.Execute("UPDATE Zasoby SET Sklad = :Sklad WHERE Skupina = :ID",
                                                {{"Sklad", Target.SheetId()}, {"ID", id}});
                MainData().ADOConAgenda.Execute("UPDATE Skupiny SET Sklad = :Sklad WHERE ID = :ID",
                                                {{"Sklad", Target.SheetId()}, {"ID", id}});
                transaction.Commit();
            }
        }
        // Unlike items, groups pump events after every one, so an interruption takes effect after
        // the current group.
        QApplication::processEvents();
        pbWorking->setValue(i + 1);
        if (Session().WorkingCancelled) break;
    }
    pbWorking->setValue(pbWorking->maximum());
    if (basicSkipped) ShowInformation(QString::fromUtf8(kMoveBasicGroupKept));
}

TShowResult ShowMoveDialog(TMoveMode mode, int sheetId) {
    // The dialog lives on the stack with the main window as parent; its exec code is turned into
    // Ok for a run and Cancel for Storno.
    TfrmPresunZkopiruj dialog(mode, sheetId, ApplicationMainWindow());
    return ShowResultOf(dialog.exec());
}

namespace {

// Only access levels ordered below ReadOnly may move; any other level is told it lacks the rights.
bool MayMove() {
    if (CenikLevel() < TAccessLevel::ReadOnly) return true;
    TUser::ShowNoRightsMessage();
    return false;
}

// After items moved: they have left the group or sheet shown.
void AfterItemsMoved(TfrmZasoby& window) {
    // The marks go first, as the moved rows no longer stand in the list, and the group list is
    // requeried only when the window shows it.
    window.grZasoby->MarkedRows().ClearMarks();
    Requery(Items());
    if (window.GroupPanelShown()) Requery(Groups());
    window.UpdatePriceListButtons();
}

}  // namespace

void MoveToGroupFromPriceList(TfrmZasoby& window) {
    if (!MayMove()) return;
    // The marked selection decides the route; marked groups get an explanation of what is marked,
    // and any result but Items ends here.
    const TMarkedSelection marked = window.CheckMarkedSelection(false);
    if (marked == TMarkedSelection::Groups)
        ShowInformation(QString::fromUtf8(kNotForGroups) + "\r\r" + window.MarkedInLists());
    if (marked != TMarkedSelection::Items) return;
    // The current sheet becomes the dialog's fixed target sheet, so items move only between groups
    // of one sheet.
    if (ShowMoveDialog(TMoveMode::ItemsToGroup, Session().CurrentSheetId) == TShowResult::Ok)
        AfterItemsMoved(window);
}

void MoveToSheetFromPriceList(TfrmZasoby& window) {
    if (!MayMove()) return;
    const TMarkedSelection marked = window.CheckMarkedSelection(false);
    // Marked groups move with their items, so the item marks are cleared along with the group
    // marks; here only the group list is requeried.
    if (marked == TMarkedSelection::Groups) {
        if (ShowMoveDialog(TMoveMode::GroupsToSheet, Session().CurrentSheetId) != TShowResult::Ok) return;
        window.grSkupiny->MarkedRows().ClearMarks();
        window.grZasoby->MarkedRows().ClearMarks();
        Requery(Groups());
        window.UpdatePriceListButtons();
    } else if (marked == TMarkedSelection::Items) {
        // Marked items go to a group of another sheet through the dialog's ItemsToSheet mode; any
        // other selection does nothing.
        if (ShowMoveDialog(TMoveMode::ItemsToSheet, Session().CurrentSheetId) == TShowResult::Ok)
            AfterItemsMoved(window);
    }
}
