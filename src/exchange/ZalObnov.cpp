#include "exchange/ZalObnov.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "core/CommonUtils.h"
#include "core/Login.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"

namespace {

const char* const kCaption = "Obnova ze záložní kopie";
const char* const kHelpPage = "pgZalohaObnov.htm";
const char* const kNothingChosen = "Musíte vybrat, která data chcete obnovit.";
const char* const kOverwriteWarning =
    "Varování: vybraná stávající data budou nenávratně přepsána -  opravdu chcete pokračovat ?";
// %1 the open firm.
const char* const kFirmRestoreSetsPricing =
    "Obnova databáze firmy \"%1\" ze zálohy přepíše celý její ceník, včetně nákupních cen, pevných marží a "
    "rabatů a automatického přepočtu prodejních cen.";

}  // namespace

TfrmZalObnov::TfrmZalObnov(const QString& activeFirm, const QString& backupFirm, bool hasGlobal,
                           bool hasLayouts, QWidget* parent)
    : TVnDialog(parent) {
    setObjectName("frmZalObnov");
    setWindowTitle(QString::fromUtf8(kCaption));

    auto* names = new QGridLayout;
    lblAktivniFirma = TextLabel(this, activeFirm, "lblAktivniFirma");
    lblFirmaZeZalohy = TextLabel(this, backupFirm, "lblFirmaZeZalohy");
    names->addWidget(new QLabel(QString::fromUtf8("Aktivní firma:"), this), 0, 0);
    names->addWidget(lblAktivniFirma, 0, 1);
    names->addWidget(new QLabel(QString::fromUtf8("Firma ze zálohy:"), this), 1, 0);
    names->addWidget(lblFirmaZeZalohy, 1, 1);
    names->setColumnStretch(1, 1);

    auto check = [this](QCheckBox*& box, const char* name, const char* caption, bool checked, bool enabled) {
        box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(name);
        box->setChecked(checked);
        box->setEnabled(enabled);
    };
    check(chckObnovitAgendu, "chckObnovitAgendu",
          "obnovit databázi firmy (přepsat aktivní firmu záložní kopií)", true, true);
    check(chckObnovitGlobal, "chckObnovitGlobal",
          "obnovit globální databázi (poznámky na ploše, seznam uživatelů a PSČ, ...)", false, hasGlobal);
    check(chckObnovitFRM, "chckObnovitFRM", "obnovit upravené tiskové formuláře", false, hasLayouts);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = AddButton(this, buttons, "btnOk", QString::fromUtf8("OK"));
    btnStorno = AddButton(this, buttons, "btnStorno", QString::fromUtf8("Storno"));
    btnNapoveda = AddButton(this, buttons, "btnNapoveda", QString::fromUtf8("Nápověda"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &TfrmZalObnov::btnOkClick);
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNapoveda, &QPushButton::clicked, this, [] { ShowHelpTopic(QString::fromLatin1(kHelpPage)); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(names);
    layout->addWidget(chckObnovitAgendu);
    layout->addWidget(chckObnovitGlobal);
    layout->addWidget(chckObnovitFRM);
    layout->addLayout(buttons);
}

bool TfrmZalObnov::RestoresFirm() const {
    return chckObnovitAgendu->isEnabled() && chckObnovitAgendu->isChecked();
}

bool TfrmZalObnov::RestoresGlobal() const {
    return chckObnovitGlobal->isEnabled() && chckObnovitGlobal->isChecked();
}

bool TfrmZalObnov::RestoresLayouts() const {
    return chckObnovitFRM->isEnabled() && chckObnovitFRM->isChecked();
}

void TfrmZalObnov::btnOkClick() {
    if (!RestoresFirm() && !RestoresGlobal() && !RestoresLayouts()) {
        ShowInformation(QString::fromUtf8(kNothingChosen));
        return;
    }
    QStringList refusals;
    // The archive's price list, whichever firm it came from, would set every purchase price, margin,
    // rabat and recalculation the user cannot see; the main database and the layouts hold none.
    if (RestoresFirm() && !MayPriceFromPurchasePrices())
        refusals << PurchasePricingRefusal(
            QString::fromUtf8(kFirmRestoreSetsPricing).arg(lblAktivniFirma->text()));
    // The main database holds the users with their rights and passwords: the archive's would give
    // back any right taken from the user since, or leave no user at all and so no password prompt.
    // A program without users has a current user with every right, who keeps this restore.
    if (RestoresGlobal() && !Session().CurrentUser.Administrator_AR)
        refusals << QString::fromUtf8(kGlobalRestoreRefusedText)
                        .arg(QString::fromUtf8(kAdministratorRightCaption));
    if (!refusals.isEmpty()) {
        // One message for every part refused, so that the next choice he makes is one he may.
        ShowInformation(refusals.join("\r\r") + "\r\r" + QString::fromUtf8(kRestoreNotDoneText));
        return;
    }
    if (AskQuestion(QString::fromUtf8(kOverwriteWarning))) accept();
}
