/*
 * Lists price groups through TPriceCodeList, which gets the shared adqCenSkup query and the
 * CenSkup table whose lock guards a group against its delete. The overrides supply the group card,
 * the delete question, a refusal based on purchase pricing and the delete of the group's rules.
 * ShowPriceGroupList reopens the query on every group, places the cursor and runs the list
 * modally.
 */
#include "pricelist/CenSkup.h"

#include <QLabel>
#include <QPushButton>

#include "core/CardProtocol.h"
#include "core/MainData.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/CenSkupDetail.h"
#include "pricelist/GroupPurchasePricing.h"
#include "pricelist/PriceListUi.h"

namespace {

const char* const kCaption = "Cenové skupiny";
const char* const kNameTitle = "Popis cenové skupiny";
const char* const kHelpText =
    "Cenová skupina může sdružovat tzv. cenové hladiny, pomocí kterých lze nadefinovat další ceny na položce "
    "v "
    "ceníku.";

}  // namespace

TfrmCenSkup::TfrmCenSkup(TListUse use, QWidget* parent)
    : TPriceCodeList(use, MainData().adqCenSkup, "frmCenSkup", "CenSkup", QString::fromUtf8(kCaption),
                     QString::fromUtf8(kNameTitle), QString::fromUtf8(kHelpText), parent) {}

void TfrmCenSkup::Edit(bool add) { EditPriceGroup(add); }

QString TfrmCenSkup::DeleteQuestion(const QString& code) const {
    return QString::fromUtf8(kConfirmGroupDelete).arg(code);
}

bool TfrmCenSkup::DeleteRefused(int id, const QString& code) {
    return PurchasePricingRefused(PriceGroupDeletePricing(id, code));
}

// Rules hang on the group's key, so the code is not needed here.
void TfrmCenSkup::DeleteRules(int id, const QString&) {
    MainData().ADOConAgenda.Execute("DELETE FROM CenSkupPol WHERE IDCenSkup = :ID", {{"ID", id}});
}

TShowResult ShowPriceGroupList(TListUse use, int groupId, bool closeAfter) {
    // Any level at or past NoAccess gets the rights message and no list.
    if (CenikLevel() >= TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return TShowResult::NotShown;
    }
    TADOQuery& groups = MainData().adqCenSkup;
    groups.Close();
    groups.SetSQL("SELECT * FROM CenSkup");
    groups.Open();
    // With groupId 0 the cursor stays where Open put it.
    if (groupId != 0) groups.Locate("ID", groupId);
    TShowResult result = TShowResult::None;
    {
        TfrmCenSkup window(use, ApplicationMainWindow());
        result = ShowResultOf(window.exec());
    }
    // Without closeAfter the query stays on the row the user left, for the caller to read.
    if (closeAfter) groups.Close();
    return result;
}
