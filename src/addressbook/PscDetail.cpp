#include "addressbook/PscDetail.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "addressbook/Psc.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/ui/Dialogs.h"

namespace {

const char* const kCaption = "Detail PSČ";
constexpr int kPscLength = 10;
constexpr int kMistoLength = 50;

}  // namespace

TfrmPscDetail::TfrmPscDetail(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmPscDetail");
    setWindowTitle(QString::fromUtf8(kCaption));
    edtPsc = TextEntry(this, "edtPsc", kPscLength);
    edtMisto = TextEntry(this, "edtMisto", kMistoLength);
    auto* fields = new QFormLayout;
    fields->addRow(QString::fromUtf8("PSČ"), edtPsc);
    fields->addRow(QString::fromUtf8("Místo"), edtMisto);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPscDetail::btnOKClick);
    resize(360, 120);
    AddPurchasePriceAction(this);
}

void TfrmPscDetail::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    edtPsc->setFocus();
}

void TfrmPscDetail::btnOKClick() {
    if (!btnOK->isEnabled()) return;
    edtPsc->setText(RemoveBlanks(edtPsc->text().trimmed()));
    if (edtPsc->text().isEmpty() || edtMisto->text().isEmpty()) {
        ShowInformation(QString::fromUtf8(kPostalCodeMissing));
        return;
    }
    done(kResultOk);
}

namespace {

// Writes the code the card shows; answers the rows written, and for a new code its key (-1 when
// none could be read back).
int WritePostalCode(const TfrmPscDetail& card, bool adding, int id, int& newId) {
    TADOCommand& command = MainData().adcGlobal1;
    command.SetCommandText(adding ? "INSERT INTO Mista (PSC, Misto) VALUES (:Psc, :Misto)"
                                  : "UPDATE Mista SET PSC = :PSC, Misto = :Misto WHERE ID = :ID");
    command.Parameters.ParamByName("PSC")->Value = card.edtPsc->text();
    command.Parameters.ParamByName("Misto")->Value = card.edtMisto->text();
    if (!adding) command.Parameters.ParamByName("ID")->Value = id;
    const int rows = command.Execute();
    newId = 0;
    if (adding && rows > 0) {
        newId = command.Connection->LastInsertId();
        // Without a key read back there is nothing to find, and finding nothing is the error.
        if (newId == 0) newId = -1;
    }
    return rows;
}

}  // namespace

int EditPostalCode(bool adding) {
    TADOQuery& list = MainData().adqGlobalFree1;
    // A new code needs no current row, so only an edited one that has gone stops the card.
    if (RequeryAndLocate(list) != 0 && !adding) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        return -1;
    }
    TfrmPscDetail card(ApplicationMainWindow());
    TCardSession session;
    int id = 0;
    if (!adding) {
        id = list.FieldByName("ID")->AsInteger();
        if (!session.Lock(GlobalRecordLockPath("Mista", id))) return -1;
        card.btnOK->setEnabled(!session.ReadOnly());
        ShowStoredText(card.edtPsc, list.FieldByName("PSC")->AsString());
        ShowStoredText(card.edtMisto, list.FieldByName("Misto")->AsString());
    }
    // A database error the write cannot wait out brings the card back as the user left it.
    int rows = 0;
    int newId = 0;
    do {
        if (card.exec() != kResultOk) return 0;
    } while (!SaveKeepingCardOpen([&] { rows = WritePostalCode(card, adding, id, newId); }));
    return session.AfterSave(list, rows, newId) ? 0 : -1;
}
