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

TPriceCodeList::TPriceCodeList(int mode, TADOQuery& list, const char* name, const QString& caption,
                               const QString& nameTitle, const QString& helpText, QWidget* parent)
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
      mode_(mode) {
    SetUse(mode == kModePick ? TListUse::Pick : TListUse::Manage);
    btnOK->setVisible(mode == kModePick);
    btnOK->setDefault(mode == kModePick);
}

int TPriceCodeList::AddRecord() {
    Edit(true);
    return 0;
}

bool TPriceCodeList::EditRecord(int) {
    Edit(false);
    return false;
}

TfrmCenHlad::TfrmCenHlad(int mode, QWidget* parent)
    : TPriceCodeList(mode, MainData().adqCenHlad, "frmCenHlad", QString::fromUtf8(kCaption),
                     QString::fromUtf8(kNameTitle), QString::fromUtf8(kHelpText), parent) {}

void TfrmCenHlad::Edit(bool add) { EditPriceLevel(add); }

void TfrmCenHlad::DeleteCurrent() {
    if (CenikLevel() != TAccessLevel::Full) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TADOQuery& levels = List();
    const int id = levels.FieldByName("ID")->AsInteger();
    int standOn = -1;
    if (!PrepareRecordDelete(levels, RecordLockPath("CenHlad", id), standOn)) return;
    const QString code = levels.FieldByName("Zkratka")->AsString();
    if (!AskQuestion(QString::fromUtf8(kConfirmLevelDelete).arg(code))) return;
    {
        // The level goes with every group's rule for it, or not at all.
        TTransaction transaction(MainData().ADOConAgenda);
        MainData().ADOConAgenda.Execute("DELETE FROM CenHlad WHERE ID = :ID", {{"ID", id}});
        // Every group loses its rule for the level; the code is bound, so a quote in it cannot reach
        // other rows.
        MainData().ADOConAgenda.Execute("DELETE FROM CenSkupPol WHERE Zkratka = :Zkratka",
                                        {{"Zkratka", code}});
        transaction.Commit();
    }
    levels.Requery();
    levels.Locate("ID", standOn);
}

int ShowPriceLevelList(int mode, const QString& levelCode, bool closeAfter, bool editButtons) {
    if (CenikLevel() >= TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return -1;
    }
    TADOQuery& levels = MainData().adqCenHlad;
    levels.Close();
    levels.SetSQL("SELECT * FROM CenHlad");
    levels.Open();
    if (!levelCode.isEmpty()) levels.Locate("Zkratka", levelCode, loCaseInsensitive);
    int result = 0;
    {
        TfrmCenHlad window(mode, ApplicationMainWindow());
        for (QWidget* w :
             std::initializer_list<QWidget*>{window.btnPridat, window.btnOpravit, window.btnVyjmout,
                                             window.btnObnovit, window.lblNapoveda})
            w->setVisible(editButtons);
        result = window.exec();
    }
    if (closeAfter) levels.Close();
    return result;
}
