/*
 * Shows a code list for price codes and, built on it, the price-level list. TPriceCodeList handles
 * deleting: it requires full rights, prepares the delete with a record lock, lets the subclass
 * refuse it or ask a question, then removes the subclass's rules and the record in one transaction
 * and puts the list back on a row. TfrmCenHlad supplies the price-level table, texts, editing and
 * rule removal. ShowPriceLevelList reloads the levels, stands on the requested one and shows the
 * window modally.
 */
#include "pricelist/CenHlad.h"

#include <QLabel>
#include <QPushButton>

#include "core/CardProtocol.h"
#include "core/MainData.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/PriceListUi.h"

namespace {

const char* const kCaption = "Cenové hladiny";
const char* const kNameTitle = "Popis cenové hladiny";
const char* const kHelpText =
    "Cenová hladina představuje proměnnou jednotku, která může být definována jako sleva, marže nebo rabat z "
    "určené výchozí ceny. Zvláštní typ představuje tzv. fixní hladina, kterou lze použít pro individuální "
    "ceny "
    "v ceníku.";

}  // namespace

TPriceCodeList::TPriceCodeList(TListUse use, TADOQuery& list, const char* name, const char* table,
                               const QString& caption, const QString& nameTitle, const QString& helpText,
                               QWidget* parent)
    : TListDialog(list,
                  {.name = name,
                   .caption = caption,
                   .columns = {{"Zkratka", "Zkratka"}, {"Popis", nameTitle}},
                   .buttons = CodeListButtons(),
                   .enter = TListEnter::AsDoubleClick,
                   .help = helpText,
                   .reportVanishedRow = true,
                   .width = 520,
                   .height = 360},
                  parent),
      table_(QString::fromLatin1(table)) {
    SetUse(use);
    // The OK button shows, and is the default, only when the list is used for picking.
    btnOK->setVisible(use == TListUse::Pick);
    btnOK->setDefault(use == TListUse::Pick);
}

// Edit does the work, and the answer is fixed whatever the edit did.
int TPriceCodeList::AddRecord() {
    Edit(true);
    return 0;
}

bool TPriceCodeList::EditRecord(int) {
    Edit(false);
    return false;
}

void TPriceCodeList::DeleteCurrent() {
    // Any level below full access gets the no-rights message, and nothing is locked or deleted.
    if (CenikLevel() != TAccessLevel::Full) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TADOQuery& list = List();
    const int id = list.FieldByName("ID")->AsInteger();
    int standOn = -1;
    // A false answer ends the delete before any question is asked. After the requery, the list is
    // located by standOn.
    if (!PrepareRecordDelete(list, RecordLockPath(table_, id), standOn)) return;
    const QString code = list.FieldByName("Zkratka")->AsString();
    // The subclass may refuse before the user is asked; either way out leaves the database
    // untouched.
    if (DeleteRefused(id, code) || !AskQuestion(DeleteQuestion(code))) return;
    {
        // The record goes with every rule that names it, or not at all. The rules go first: which of
        // them name it is read while it stands.
        TTransaction transaction(MainData().ADOConAgenda);
        DeleteRules(id, code);
        // The table name comes from the constructor and is joined into the statement, while the ID
        // goes in as a parameter.
        MainData().ADOConAgenda.Execute("DELETE FROM " + table_ + " WHERE ID = :ID", {{"ID", id}});
        transaction.Commit();
    }
    // The requery runs after the transaction block, so the list shows the committed state.
    list.Requery();
    list.Locate("ID", standOn);
}

TfrmCenHlad::TfrmCenHlad(TListUse use, QWidget* parent)
    : TPriceCodeList(use, MainData().adqCenHlad, "frmCenHlad", "CenHlad", QString::fromUtf8(kCaption),
                     QString::fromUtf8(kNameTitle), QString::fromUtf8(kHelpText), parent) {}

void TfrmCenHlad::Edit(bool add) { EditPriceLevel(add); }

QString TfrmCenHlad::DeleteQuestion(const QString& code) const {
    return QString::fromUtf8(kConfirmLevelDelete).arg(code);
}

void TfrmCenHlad::DeleteRules(int id, const QString& code) {
    // Every group loses its rule for the level; a level whose code differs from it only in letter
    // case keeps its own rules.
    TLevelFollowers(id, code).ForRowsNamingBefore("CenSkupPol", "Zkratka", code, "DELETE FROM CenSkupPol",
                                                  {});
}

TShowResult ShowPriceLevelList(TListUse use, const QString& levelCode, bool closeAfter, bool editButtons) {
    // Rights at NoAccess or beyond keep the list closed; lower rights can open it, but deleting
    // still needs full rights.
    if (CenikLevel() >= TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return TShowResult::NotShown;
    }
    TADOQuery& levels = MainData().adqCenHlad;
    // Every call reloads all levels, whatever the query held before.
    levels.Close();
    levels.SetSQL("SELECT * FROM CenHlad");
    levels.Open();
    // The list stands on the level the code names, as a rule of that code names it.
    LocatePriceLevel(levels, levelCode);
    TShowResult result = TShowResult::None;
    {
        // The window lives in its own block, so it is gone before the query may be closed below.
        TfrmCenHlad window(use, ApplicationMainWindow());
        // When editButtons is false, the four buttons and the label listed here are hidden.
        for (QWidget* w :
             std::initializer_list<QWidget*>{window.btnPridat, window.btnOpravit, window.btnVyjmout,
                                             window.btnObnovit, window.lblNapoveda})
            w->setVisible(editButtons);
        result = ShowResultOf(window.exec());
    }
    // When closeAfter is false, the query stays open on the level the user left it on.
    if (closeAfter) levels.Close();
    return result;
}
