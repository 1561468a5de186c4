/*
 * The users list, run on the shared scratch query adqGlobalFree1. ShowUserList first checks the
 * administrator right. It then opens every Login row ordered by UzivID, runs the window modally,
 * and closes the query again. Adding and editing go through EditUser. Deleting first refreshes the
 * list, refuses to remove the logged-in user, asks the user, deletes by ID and then stands on a
 * neighbouring row.
 */
#include "app/Uzivatele.h"

#include <QPushButton>

#include "app/DetailUzivatele.h"
#include "app/Main.h"
#include "core/CardProtocol.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCaption = "Seznam uživatelů";
const char* const kUsersSql = "SELECT * FROM Login ORDER BY UzivID";
constexpr int kRowHeight = 17;
constexpr int kNameWidth = 244;
constexpr int kProfileWidth = 103;

}  // namespace

TfrmUzivatele::TfrmUzivatele(TListUse use, QWidget* parent)
    : TListDialog(MainData().adqGlobalFree1,
                  {.name = "frmUzivatele",
                   .caption = QString::fromUtf8(kCaption),
                   .gridName = "grUzivatele",
                   .columns = {{"Jmeno", QString::fromUtf8("Jméno uživatele"), kNameWidth},
                               {"Konfigurace", QString::fromUtf8("Profil"), kProfileWidth}},
                   .rowHeight = kRowHeight,
                   .buttons = {{TStandardButton::OK},
                               {.kind = TStandardButton::Opravit, .text = "&Opravit"},
                               {TStandardButton::Vyjmout},
                               {.kind = TStandardButton::Pridat, .text = QString::fromUtf8("&Přidat")},
                               {.kind = TStandardButton::Storno,
                                .text = QString::fromUtf8("Zavřít"),
                                .stretchBefore = true,
                                .name = "btnZavrit"}},
                   .bar = TListBar::Top,
                   .rowButtons = {TStandardButton::OK, TStandardButton::Opravit, TStandardButton::Vyjmout},
                   .width = 420,
                   .height = 360},
                  parent) {
    // Aliases of the base dialog's grid and Storno button under this window's own names; the
    // window does not own them.
    grUzivatele = grList;
    btnZavrit = btnStorno;
    // The OK button is shown only when the list is opened to pick a user.
    btnOK->setVisible(use == TListUse::Pick);
    SetUse(use);
    AddPurchasePriceAction(this);
    // Runs after SetUse and the added action, so the buttons match the final set-up.
    UpdateButtons();
}

int TfrmUzivatele::AddRecord() {
    EditUser(true);
    return 0;
}

bool TfrmUzivatele::EditRecord(int) {
    EditUser(false);
    return false;
}

void TfrmUzivatele::DeleteCurrent() {
    TADOQuery& users = Query();
    // A non-zero answer means the current row could not be found again after the refresh, so there
    // is nothing left to delete.
    if (RequeryAndLocate(users) != 0) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        return;
    }
    // Compared by UzivID, not by ID, since that is the key the session keeps for the logged-in
    // user.
    if (users.FieldByName("UzivID")->AsInteger() == Session().CurrentUser.UzivID) {
        ShowWarning(QString::fromUtf8(kDeleteLoggedInUserText));
        return;
    }
    if (!AskQuestion(QString::fromUtf8(kDeleteUserQuestion))) return;
    // Must run before the DELETE, while the row being removed is still in the query.
    const int standOn = GetIDAfterDelete(users, "ID");
    TADOCommand& command = MainData().adcGlobal1;
    command.SetCommandText(
        QStringLiteral("DELETE FROM Login WHERE ID = %1").arg(users.FieldByName("ID")->AsInteger()));
    command.Execute();
    // The refresh drops the deleted row. Locate then moves to the row chosen before the delete.
    RequeryAndLocate(users);
    users.Locate("ID", standOn);
    grList->setFocus();
}

TShowResult ShowUserList(TListUse use) {
    if (!Session().CurrentUser.Administrator_AR) {
        // The list is where rights are given: named, the right tells the user what to ask an
        // administrator for.
        ShowInformation(
            QString::fromUtf8(kUserListRefusedText).arg(QString::fromUtf8(kAdministratorRightCaption)));
        return TShowResult::NotShown;
    }
    TADOQuery& users = MainData().adqGlobalFree1;
    // Closed before the SQL is replaced, so that Open runs the new text.
    users.Close();
    users.SetSQL(QString::fromLatin1(kUsersSql));
    users.Open();
    int code = QDialog::Rejected;
    {
        TfrmUzivatele window(use, ApplicationMainWindow());
        code = window.exec();
    }
    users.Close();
    // "Zavřít" and the window's own close button both close it without a pick.
    return code == kResultOk ? TShowResult::Ok : TShowResult::Cancel;
}
