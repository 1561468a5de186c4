/*
 * Lets the user pick a group of one sheet through a list dialog over the main window's scratch
 * query adqAgendaFree1, and deletes the current group of adqSkupiny together with its items.
 * ShowGroupPicker loads the sheet's groups and runs TfrmSklSkupiny. PickGroup reads the chosen row
 * and then closes the scratch query. TSheetGroupChoice keeps a sheet id and a group id in step
 * with two line edits, clearing the group whenever the sheet changes. DeleteGroup checks the
 * confirmation, the locks, the basic-group flag and that the row still exists before it removes
 * the items and the group in one transaction.
 */
#include "pricelist/SklSkupiny.h"

#include <QLineEdit>

#include "core/CardProtocol.h"
#include "core/MainData.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/KartaSkupiny.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/Sklady.h"

namespace {

const char* const kCaption = "Výběr skladové skupiny";
const char* const kConfirmGroupDelete =
    "Varování: mazání CELÉ SKUPINY!\r\rVyjmutí skupiny je nevratná operace, opravdu chcete pokračovat ? "
    "Budou "
    "smazány všechny položky ve skupině!";
const char* const kBasicGroupKept = "Skupinu %1 nelze mazat.";
const char* const kDeletingGroup = "Mazání skupiny\rprosím čekejte...";
const char* const kGroupDeleteStopped =
    "Operaci nebylo možné dokončit: některé položky v listu jsou právě zamknuté jiným uživatelem! "
    "Upozornění: u některých položek však již došlo k vymazání cenových hladin - dokončete proto operaci "
    "mazání nebo proveďte přepočet cen!";

}  // namespace

// The list shows the rows that ShowGroupPicker has already opened in adqAgendaFree1. sheetId_ is
// kept so that cards added or edited from the list belong to that sheet.
TfrmSklSkupiny::TfrmSklSkupiny(int sheetId, QWidget* parent)
    : TListDialog(MainData().adqAgendaFree1,
                  {.name = "frmSklSkupiny",
                   .caption = QString::fromUtf8(kCaption),
                   .gridName = "grSklSkupiny",
                   .columns = {{"Nazev", QString::fromUtf8("Název")}, {"Kod", QString::fromUtf8("Kód")}},
                   .buttons = {{TStandardButton::OK},
                               {TStandardButton::Storno},
                               {.kind = TStandardButton::Pridat, .gapBefore = true},
                               {TStandardButton::Opravit}},
                   // Opravit stays enabled on an empty list and then does nothing.
                   .rowButtons = {TStandardButton::OK},
                   .width = 460,
                   .height = 320},
                  parent),
      sheetId_(sheetId) {}

// Adds through the group card on the dialog's own query and the stored sheet. The result is 0
// whatever the card did.
int TfrmSklSkupiny::AddRecord() {
    EditGroup(true, false, true, sheetId_, Query());
    return 0;
}

// The id argument is not used, because the card edits the query's current row. Nothing happens on
// an empty list, and the result is false in every case.
bool TfrmSklSkupiny::EditRecord(int) {
    if (!Query().IsEmpty()) EditGroup(false, false, true, sheetId_, Query());
    return false;
}

TShowResult ShowGroupPicker(int sheetId) {
    // Any level from NoAccess upward stops here, before the scratch query is touched.
    if (CenikLevel() >= TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return TShowResult::NotShown;
    }
    TADOQuery& groups = MainData().adqAgendaFree1;
    // Closed before the SQL changes, since the scratch query may still be open from an earlier
    // use.
    groups.Close();
    groups.SetSQL("SELECT * FROM Skupiny WHERE Sklad = :Sklad");
    groups.Parameters().ParamByName("Sklad")->Value = sheetId;
    groups.Open();
    TfrmSklSkupiny window(sheetId, ApplicationMainWindow());
    return ShowResultOf(window.exec());
}

// The row is read only after an OK close, and only from an open, non-empty query. A user who left
// the dialog gets nullopt.
std::optional<TPickedRow> PickGroup(int sheetId) {
    TADOQuery& groups = MainData().adqAgendaFree1;
    std::optional<TPickedRow> picked;
    if (ShowGroupPicker(sheetId) == TShowResult::Ok && groups.Active() && !groups.IsEmpty())
        picked = TPickedRow{groups.FieldByName("ID")->AsInteger(), groups.FieldByName("Nazev")->AsString()};
    // The picker shows a scratch query; it is not left open for the next one who needs it.
    groups.Close();
    return picked;
}

void TSheetGroupChoice::ShowIn(QLineEdit* sheetEdit, QLineEdit* groupEdit) {
    sheetEdit_ = sheetEdit;
    groupEdit_ = groupEdit;
}

// A new sheet always clears the group, so a group of the previous sheet is never left beside it.
void TSheetGroupChoice::SetSheet(int id, const QString& name) {
    sheetId_ = id;
    if (sheetEdit_) sheetEdit_->setText(name);
    SetGroup(0, QString());
}

void TSheetGroupChoice::SetGroup(int id, const QString& name) {
    groupId_ = id;
    if (groupEdit_) groupEdit_->setText(name);
}

void TSheetGroupChoice::PickSheet() {
    TADOQuery& sheets = MainData().adqSklady;
    // Records whether the sheet query was open before the picker ran.
    const bool wasOpen = sheets.Active();
    if (const auto sheet = ::PickSheet()) SetSheet(sheet->id, sheet->name);
    // The price-list window may be working on the same query; only a query opened here is closed.
    if (!wasOpen) sheets.Close();
}

void TSheetGroupChoice::PickGroup() {
    // Without a sheet there are no groups to show, so the user is told and nothing is picked.
    if (sheetId_ == 0) {
        ShowInformation(QString::fromUtf8(sheetFirst_));
        return;
    }
    if (const auto group = ::PickGroup(sheetId_)) SetGroup(group->id, group->name);
}

int DeleteGroup() {
    TADOQuery& groups = MainData().adqSkupiny;
    // -1 means nothing was deleted. That covers no open row, a refused confirmation, a lock on the
    // group, the basic group, and a row that has gone since it was read.
    if (!groups.Active() || groups.IsEmpty()) return -1;
    if (!AskQuestion(QString::fromUtf8(kConfirmGroupDelete))) return -1;
    const int id = groups.FieldByName("ID")->AsInteger();
    // A group that another station holds open is not deleted.
    if (TestRecordLock(RecordLockPath("Skupiny", id))) {
        ShowWarning(QString::fromUtf8(kCannotDeleteInUseText));
        return -1;
    }
    // Every sheet keeps its basic group, so a row flagged Zakladni is refused and named in the
    // message.
    if (groups.FieldByName("Zakladni")->AsBoolean()) {
        ShowInformation(QString::fromUtf8(kBasicGroupKept).arg(groups.FieldByName("Nazev")->AsString()));
        return -1;
    }
    // The marks in both grids are cleared before the requery, because they could no longer match
    // the changed rows.
    if (PriceListWindowLinks.ClearGroupMarks) PriceListWindowLinks.ClearGroupMarks();
    if (PriceListWindowLinks.ClearItemMarks) PriceListWindowLinks.ClearItemMarks();
    // A nonzero result means the group is gone. The window's buttons are then brought up to date
    // for the changed list.
    if (RequeryAndLocate(groups) != 0) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        PriceListWindowLinks.RefreshButtons();
        return -1;
    }

    // Hidden on every way out, also when the engine refuses a delete.
    TWorkingShown working(QString::fromUtf8(kDeletingGroup));
    // The row to stand on afterwards is taken before the delete, while the group is still in the
    // query.
    const int standOn = GetIDAfterDelete(groups, "ID");
    TADOQuery& items = MainData().adqAgendaFree1;
    OpenRows(items, "SELECT * FROM Zasoby WHERE Skupina = :ID", id);
    // Any item of the group held at another station stops the whole delete, and the result stays
    // -2.
    const bool held = AnyRecordHeld(items, "Zasoby");
    items.Close();

    int result = -2;
    if (!held) {
        {
            // The group goes with its items or not at all: never items left under no group. The items
            // are deleted also when none were read: another station may have stored a new one since
            // (a new item holds no lock), and the delete waited for that write.
            TTransaction transaction(MainData().ADOConAgenda);
            MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE Skupina = :ID", {{"ID", id}});
            MainData().ADOConAgenda.Execute("DELETE FROM Skupiny WHERE ID = :ID", {{"ID", id}});
            transaction.Commit();
        }
        // After the commit the group query is requeried and moved to the neighbour remembered
        // above.
        RequeryAndLocate(groups);
        groups.Locate("ID", standOn);
        result = 0;
    }
    working.Hide();
    if (held) ShowWarning(QString::fromUtf8(kGroupDeleteStopped));
    // The item list is requeried whenever it is open, after a success and after a stop alike.
    if (MainData().adqZasoby.Active()) RequeryAndLocate(MainData().adqZasoby);
    PriceListWindowLinks.RefreshButtons();
    return result;
}
