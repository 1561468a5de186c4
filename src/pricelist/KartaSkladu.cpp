/*
 * The modal card of one price-list sheet with a single name entry of 30; OK closes it with
 * kResultOk only once NameGiven accepts the name.
 */
#include "pricelist/KartaSkladu.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ValueLimits.h"
#include "platform/ui/Dialogs.h"

namespace {

const char* const kCaption = "Ceníkový list";
const char* const kNameMissing = "Musíte zadat název listu.";

}  // namespace

TfrmKartaSkladu::TfrmKartaSkladu(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmKartaSkladu");
    setWindowTitle(QString::fromUtf8(kCaption));
    edtNazev = TextEntry(this, "edtNazev", 30);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Název listu"), edtNazev);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmKartaSkladu::btnOKClick);
}

void TfrmKartaSkladu::btnOKClick() {
    // btnOKClick is a public method that can be called without a click, so the disabled state is
    // checked here as well.
    if (!btnOK->isEnabled()) return;
    // A refused name shows the message and keeps the card open for correction.
    if (!NameGiven(edtNazev->text())) {
        ShowInformation(QString::fromUtf8(kNameMissing));
        return;
    }
    done(kResultOk);
}
