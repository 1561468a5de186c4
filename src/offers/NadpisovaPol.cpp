/*
 * Edits a heading or a text item of an offer in a modal window. Execute builds the window over the
 * item and runs it, or hands it to ExecHook when one is set, and answers true only for an accepted
 * close. The window loads the item's text, note and print order into its fields. OK refuses an
 * empty text, then writes all three back and accepts, so a cancelled window leaves the item as it
 * was. The "..." button replaces both the text and the note with a chosen free text.
 */
#include "offers/NadpisovaPol.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/PurchasePrices.h"
#include "offers/VolnyText.h"
#include "offers/VolnyTextList.h"
#include "platform/text/MemoText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RxSpinEdit.h"
#include "widgets/FormKit.h"

namespace {
// The upper bound of the print-order spin edit, and the longest text the line edit accepts.
constexpr int kMaxOrder = 999999999;
constexpr int kTextLength = 50;
}  // namespace

std::function<int(TfrmNadpisovaPol&)> TNadpisovaPol::ExecHook;

bool TNadpisovaPol::Execute() {
    TfrmNadpisovaPol window(*this, ApplicationMainWindow());
    // With a hook set, its return value stands in for exec(): any value other than
    // QDialog::Accepted makes Execute answer false.
    const int result = ExecHook ? ExecHook(window) : window.exec();
    return result == QDialog::Accepted;
}

TfrmNadpisovaPol::TfrmNadpisovaPol(TNadpisovaPol& item, QWidget* parent) : TVnDialog(parent), item_(item) {
    setObjectName("frmNadpisovaPol");
    setWindowTitle(QString::fromUtf8(item.IsHeading ? kHeadingCaption : kTextItemCaption));
    lblNadpisCaption =
        new QLabel(QString::fromUtf8(item.IsHeading ? kHeadingTextCaption : kTextItemTextCaption), this);
    lblNadpisCaption->setObjectName("lblNadpisCaption");
    edtNadpis = new QLineEdit(item.Text, this);
    edtNadpis->setObjectName("edtNadpis");
    edtNadpis->setMaxLength(kTextLength);
    if (item.IsHeading) {
        QFont bold = edtNadpis->font();
        bold.setBold(true);
        edtNadpis->setFont(bold);
    }
    btnVolneTexty = new QPushButton("...", this);
    btnVolneTexty->setObjectName("btnVolneTexty");
    btnVolneTexty->setToolTip(QString::fromUtf8("Výběr z databáze volných textů"));
    btnVolneTexty->setAutoDefault(false);
    // Memo text keeps CR LF; the edit wants one line break per line.
    memPoznamka = MemoEntry(this, "memPoznamka", MemoToEdit(item.Note));
    edtPoradi = new TRxSpinEdit(this);
    edtPoradi->setObjectName("edtPoradi");
    edtPoradi->setRange(1, kMaxOrder);
    // An order below 1, such as 0, shows as 1, the spin's minimum, and is written back as 1 on OK.
    edtPoradi->setValue(std::max(1, item.Order));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNadpisCaption);
    auto* text = new QHBoxLayout;
    text->addWidget(edtNadpis);
    text->addWidget(btnVolneTexty);
    layout->addLayout(text);
    layout->addWidget(new QLabel(QString::fromUtf8("Poznámka"), this));
    layout->addWidget(memPoznamka);
    auto* order = new QFormLayout;
    order->addRow(QString::fromUtf8("Pořadí při tisku"), edtPoradi);
    layout->addLayout(order);
    AddOkStornoRow(this, layout, btnOK, btnStorno, false);
    AddPurchasePriceAction(this);

    connect(btnOK, &QPushButton::clicked, this, &TfrmNadpisovaPol::btnOKClick);
    connect(btnVolneTexty, &QPushButton::clicked, this, [this] {
        TVolnyText chosen;
        // A cancelled pick keeps the text and note as they were typed.
        if (!PickFreeText(true, chosen)) return;
        edtNadpis->setText(chosen.Nazev);
        memPoznamka->setPlainText(chosen.GetPlainText());
    });
    edtNadpis->setFocus();
}

void TfrmNadpisovaPol::btnOKClick() {
    if (edtNadpis->text().isEmpty()) {
        // The caption names the field as the window shows it: "Nadpis" for a heading, "Popis
        // položky" for a text item.
        ShowInformation(QString::fromUtf8(kEmptyTextMessage).arg(lblNadpisCaption->text()));
        return;
    }
    // Only here does the item change; every earlier return leaves it untouched.
    item_.Text = edtNadpis->text();
    item_.Note = MemoToStored(memPoznamka->toPlainText());
    item_.Order = edtPoradi->value();
    accept();
}

void TfrmNadpisovaPol::keyPressEvent(QKeyEvent* event) {
    // Enter confirms anywhere but in the note, where it breaks a line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !memPoznamka->hasFocus()) {
        btnOKClick();
        return;
    }
    TVnDialog::keyPressEvent(event);
}
