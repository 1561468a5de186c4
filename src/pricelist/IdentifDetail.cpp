/*
 * The modal card of one identifier code: a code entry set up by MakeCodeEdit with 10, a name entry
 * of 50, and a check option. OK closes the card with kResultOk only for a non-empty code without
 * an underscore; either refusal leaves the card open with what the user typed.
 */
#include "pricelist/IdentifDetail.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"

namespace {

const char* const kCaption = "Identifikátor";
const char* const kNepouzivat = "nepoužívat v \"rozpisu identifikátorů\" v nabídce";
const char* const kCodeWithSeparator = "Zkratka nesmí obsahovat znak \"_\".";

}  // namespace

TfrmIdentifDetail::TfrmIdentifDetail(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmIdentifDetail");
    setWindowTitle(QString::fromUtf8(kCaption));

    edtZkratka = TextEntry(this, "edtZkratka");
    MakeCodeEdit(edtZkratka, 10);
    edtPopis = TextEntry(this, "edtPopis", 50);
    chckNepouzivat = CheckOption(this, "chckNepouzivat", QString::fromUtf8(kNepouzivat));

    auto* form = new QFormLayout;
    form->addRow("Zkratka", edtZkratka);
    form->addRow(QString::fromUtf8("Název"), edtPopis);
    form->addRow(chckNepouzivat);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmIdentifDetail::btnOKClick);
}

void TfrmIdentifDetail::btnOKClick() {
    // An empty result from CheckedCode ends the click here with the card still open.
    const QString code = CheckedCode(btnOK, edtZkratka);
    if (code.isEmpty()) return;
    // The separator would split the code in two in every list that carries it.
    if (code.contains('_')) {
        ShowInformation(QString::fromUtf8(kCodeWithSeparator));
        return;
    }
    // Reached only with a code that passed both checks.
    done(kResultOk);
}
