/*
 * The card of one price-list group (code and name) and EditGroup, which runs it to add, copy or
 * edit a group from the price-list window or from a picker. EditGroup checks rights, starts a card
 * session, refuses to edit a sheet's basic group, locks the row for an edit, and shows the card
 * again until the write succeeds or the user closes it. A new or copied row is inserted into
 * sheetId with a fresh RepID; an edit keeps the row's RepID and sheet. Afterwards the dataset is
 * requeried and stands on the written row.
 */
#include "pricelist/KartaSkupiny.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/MainData.h"
#include "core/TableRows.h"
#include "core/Upgrade.h"
#include "core/ValueLimits.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/Sklady.h"

namespace {

const char* const kCaption = "Ceníková skupina";
const char* const kNameMissing = "Musíte zadat název skupiny.";
const char* const kShowGroupsFirst =
    "Chcete-li přidat skupinu, zapněte nejprve zobrazení skupin (malé tlačítko \"S\" v levém horním rohu).";
const char* const kBasicGroupFixed = "Skupinu %1 nelze měnit. Vyberte jinou skupinu.";
const char* const kGroupSaveFailed =
    "Při ukládání záznamu do \"Skupiny\" došlo k chybě: metoda \"Execute\" selhala.";

// Writes the group the card shows; answers the rows written.
int WriteGroup(const TfrmKartaSkupiny& window, bool newRow, int sheetId, int id, const QString& repId) {
    // A group made or changed by the card is never a sheet's basic group.
    TParamValues values = {{"Nazev", window.edtNazev->text()},
                           {"Kod", window.edtKod->text()},
                           {"Zakladni", false},
                           {"RepID", repId}};
    TADOConnection& con = MainData().ADOConAgenda;
    // A stored group keeps the sheet it stands on: another station may have moved it, with its
    // items, since this card opened, and writing the old sheet back would part it from them.
    if (!newRow) return UpdateRow(con, "Skupiny", values, id);
    // Only an inserted row names its sheet, placed first in the values.
    values.insert(values.begin(), {"Sklad", sheetId});
    return InsertRow(con, "Skupiny", values);
}

}  // namespace

TfrmKartaSkupiny::TfrmKartaSkupiny(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmKartaSkupiny");
    setWindowTitle(QString::fromUtf8(kCaption));
    edtKod = TextEntry(this, "edtKod");
    MakeCodeEdit(edtKod, 10);
    edtNazev = TextEntry(this, "edtNazev", 50);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Kód"), edtKod);
    form->addRow(QString::fromUtf8("Název skupiny"), edtNazev);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmKartaSkupiny::btnOKClick);
}

void TfrmKartaSkupiny::btnOKClick() {
    if (!btnOK->isEnabled()) return;
    if (!NameGiven(edtNazev->text())) {
        ShowInformation(QString::fromUtf8(kNameMissing));
        return;
    }
    done(kResultOk);
}

int EditGroup(bool add, bool copy, bool fromPicker, int sheetId, TADOQuery& dataset) {
    const TAccessLevel level = CenikLevel();
    const bool newRow = add || copy;
    // Adding or copying is refused from ReadOnly up, editing only from NoAccess up.
    if (level >= (newRow ? TAccessLevel::ReadOnly : TAccessLevel::NoAccess)) {
        TUser::ShowNoRightsMessage();
        return -1;
    }
    if (!fromPicker) {
        // An unset link counts as the group panel being hidden.
        if (!PriceListWindowLinks.GroupPanelShown || !PriceListWindowLinks.GroupPanelShown()) {
            ShowInformation(QString::fromUtf8(kShowGroupsFirst));
            return -1;
        }
        if (PriceListWindowLinks.ClearGroupMarks) PriceListWindowLinks.ClearGroupMarks();
    }

    TCardSession card;
    // Editing and copying read the row, so a row another station deleted stops the card.
    if (!card.Begin(true, add ? nullptr : &dataset, "Skupiny", false)) {
        // The buttons are refreshed even when the session could not begin.
        PriceListWindowLinks.RefreshButtons();
        return -1;
    }
    // Runs on every return from here on, cancel and failures included; a picker caller gets
    // neither the focus nor the refresh.
    struct Done {
        bool fromPicker;
        ~Done() {
            if (fromPicker) return;
            if (PriceListWindowLinks.FocusGroupGrid) PriceListWindowLinks.FocusGroupGrid();
            PriceListWindowLinks.RefreshButtons();
        }
    } done{fromPicker};

    TfrmKartaSkupiny window(ApplicationMainWindow());
    // A copy gets a new RepID as an add does; only an edit takes the stored one.
    QString repId = NewGuidString();
    // Id 0 for an add; WriteGroup uses the id only for an update.
    const int id = add ? 0 : dataset.FieldByName("ID")->AsInteger();
    if (!add) {
        if (!copy) {
            // A basic group can still be copied, since only an edit lands here.
            if (dataset.FieldByName("Zakladni")->AsBoolean()) {
                ShowInformation(
                    QString::fromUtf8(kBasicGroupFixed).arg(dataset.FieldByName("Nazev")->AsString()));
                return -1;
            }
            if (!LockCardRecord(card, level, "Skupiny", id, window.btnOK)) return -1;
            repId = dataset.FieldByName("RepID")->AsString();
        }
        // Both an edit and a copy start from the stored code and name.
        ShowStoredText(window.edtKod, dataset.FieldByName("Kod")->AsString());
        ShowStoredText(window.edtNazev, dataset.FieldByName("Nazev")->AsString());
    }
    // A database error the write cannot wait out brings the card back as the user left it.
    int rows = 0;
    do {
        // Closing the card answers 0, the same as a successful save.
        if (window.exec() != kResultOk) return 0;
    } while (!SaveKeepingCardOpen([&] { rows = WriteGroup(window, newRow, sheetId, id, repId); }));
    // No rows written means nothing was saved; the error is shown and -1 returned.
    if (rows == 0) {
        ShowError(QString::fromUtf8(kGroupSaveFailed));
        return -1;
    }
    if (!newRow) {
        RequeryAndLocate(dataset);
        return 0;
    }
    // Read straight after the insert on the same connection, before the requery runs anything
    // else.
    const int newId = MainData().ADOConAgenda.LastInsertId();
    dataset.Requery();
    // The new row may not be among the requeried rows; that is reported as an error.
    if (!dataset.Locate("ID", newId)) {
        ShowError(QString::fromUtf8(kNewRecordNotFoundText));
        return -1;
    }
    return 0;
}
