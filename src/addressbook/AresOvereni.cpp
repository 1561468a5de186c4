/*
 * The address card's register button and the window it may open. CheckAddressInRegister reads the
 * card's edits: without an IČ it only tells the user, without a name it fills the card through
 * FillCardFromRegister, and otherwise it verifies the card with a TAresOvereni.
 * VerifyAgainstRegister looks the IČ up, compares the four values and opens TfrmAresOvereni only
 * when they differ. The window keeps a reference to that verification, and "Ano" copies the
 * register's values over its card values. The caller writes the card values back to the edits only
 * when VerifyAgainstRegister returns true, so the verification must outlive the window.
 */
#include "addressbook/AresOvereni.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "addressbook/Ares.h"
#include "core/PurchasePrices.h"
#include "core/Working.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"

namespace {

const char* const kCaption = "Ověření dle registru ARES";
const char* const kInfo = "Výsledek ověření IČ %1";
const char* const kDifferent =
    "Z databáze ARES byly získány údaje odlišné od současného vyplnění adresní karty:";
const char* const kQuestion = "Chcete adresní kartu aktualizovat výše uvedenými hodnotami?";

}  // namespace

bool TAresOvereni::FetchFromRegister() {
    TWorkingShown working(QString::fromUtf8(kAresLoading), true);
    TAres ares;
    if (!ares.AresLookup(ICO)) {
        // The working window is hidden first, so the message is not shown while the wait still
        // stands.
        working.Hide();
        ShowInformation(QString::fromUtf8(kAresCannotLoad).arg(ares.Error));
        return false;
    }
    AresName = ares.Name;
    AresStreet = ares.Street;
    AresPostalCode = ares.PostalCode;
    AresTown = ares.Town;
    return true;
}

bool TAresOvereni::AddressMatchesRegister() const {
    return CardName == AresName && CardStreet == AresStreet && CardPostalCode == AresPostalCode &&
           CardTown == AresTown;
}

bool TAresOvereni::VerifyAgainstRegister() {
    if (!FetchFromRegister()) return false;
    if (AddressMatchesRegister()) {
        ShowInformation(QString::fromUtf8(kAresMatches));
        return true;
    }
    // The window's answer decides whether the caller writes the card values back; after "Ano" they
    // are already the register's.
    TfrmAresOvereni window(*this, ApplicationMainWindow());
    return window.exec() == kResultOk;
}

TfrmAresOvereni::TfrmAresOvereni(TAresOvereni& verification, QWidget* parent)
    : TFormDialog(parent), verification_(verification) {
    setObjectName("frmAresOvereni");
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* header = new QLabel(QString::fromUtf8(kCaption), this);
    header->setObjectName("lblHeader");
    QFont big = header->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    header->setFont(big);
    lblInfo = TextLabel(this, QString::fromUtf8(kInfo).arg(AresIco(verification.ICO)), "lblInfo");
    auto* text = new QLabel(QString::fromUtf8(kDifferent), this);
    text->setWordWrap(true);

    auto* columns = new QGridLayout;
    columns->addWidget(new QLabel("Varnobis", this), 0, 0);
    columns->addWidget(new QLabel(QString::fromUtf8("Databáze ARES"), this), 0, 1);
    // The same order as the rows of lblVarnobis and lblAres: name, street, postal code, town.
    const QString card[4] = {verification.CardName, verification.CardStreet, verification.CardPostalCode,
                             verification.CardTown};
    const QString ares[4] = {verification.AresName, verification.AresStreet, verification.AresPostalCode,
                             verification.AresTown};
    for (int row = 0; row < 4; ++row) {
        lblVarnobis[row] = TextLabel(this, card[row]);
        lblVarnobis[row]->setObjectName(QString("lblVarnobis%1").arg(row + 1));
        lblAres[row] = TextLabel(this, ares[row]);
        lblAres[row]->setObjectName(QString("lblAres%1").arg(row + 1));
        // The comparison is exact text, so "Praha" on the card against "PRAHA" from the register
        // is drawn bold and red.
        if (Differs(row)) {
            QFont bold = lblAres[row]->font();
            bold.setBold(true);
            lblAres[row]->setFont(bold);
            QPalette red = lblAres[row]->palette();
            red.setColor(QPalette::WindowText, Qt::red);
            lblAres[row]->setPalette(red);
        }
        columns->addWidget(lblVarnobis[row], row + 1, 0);
        columns->addWidget(lblAres[row], row + 1, 1);
    }
    auto* question = new QLabel(QString::fromUtf8(kQuestion), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnAno = AddButton(this, buttons, "btnAno", QString::fromUtf8("Ano"));
    btnNe = AddButton(this, buttons, "btnNe", "Ne");
    btnAno->setDefault(true);
    btnAno->setAutoDefault(true);
    connect(btnAno, &QPushButton::clicked, this, &TfrmAresOvereni::btnAnoClick);
    // "Ne" leaves the verification's card values as they were, so VerifyAgainstRegister returns
    // false and the edits are not touched.
    connect(btnNe, &QPushButton::clicked, this, [this] { done(kResultCancel); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(lblInfo);
    layout->addWidget(text);
    layout->addLayout(columns);
    layout->addWidget(question);
    layout->addLayout(buttons);
    // The dialog takes the size of its content and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    AddPurchasePriceAction(this);
}

// The row must be 0 to 3. The arrays are rebuilt on each call from the shared verification, so the
// answer follows its current values.
bool TfrmAresOvereni::Differs(int row) const {
    const QString card[4] = {verification_.CardName, verification_.CardStreet, verification_.CardPostalCode,
                             verification_.CardTown};
    const QString ares[4] = {verification_.AresName, verification_.AresStreet, verification_.AresPostalCode,
                             verification_.AresTown};
    return card[row] != ares[row];
}

// Only the four address values are copied; ICO and the register's VAT number stay out of the card
// here.
void TfrmAresOvereni::btnAnoClick() {
    verification_.CardName = verification_.AresName;
    verification_.CardStreet = verification_.AresStreet;
    verification_.CardPostalCode = verification_.AresPostalCode;
    verification_.CardTown = verification_.AresTown;
    done(kResultOk);
}

void CheckAddressInRegister(const TRegisterCardFields& card) {
    // The IČ is taken as typed; AresLookup removes the blanks itself, so "123 45 678" is sent as
    // "12345678".
    const QString ico = card.ico->text();
    if (ico.isEmpty()) {
        ShowInformation(QString::fromUtf8(kAresNeedsIco));
        return;
    }
    // An empty name means filling, not verifying: street, postal code and town typed without a
    // name are overwritten by the register's.
    if (card.name->text().isEmpty()) {
        FillCardFromRegister(card, ico);
        return;
    }
    TAresOvereni verification;
    verification.ICO = ico;
    verification.CardName = card.name->text();
    verification.CardStreet = card.street->text();
    verification.CardPostalCode = card.postalCode->text();
    verification.CardTown = card.town->text();
    // False when the look-up failed (the user has been told) or the user said "Ne"; the card keeps
    // what it had.
    if (!verification.VerifyAgainstRegister()) return;
    card.name->setText(verification.CardName);
    card.street->setText(verification.CardStreet);
    card.postalCode->setText(verification.CardPostalCode);
    card.town->setText(verification.CardTown);
}

void FillCardFromRegister(const TRegisterCardFields& card, const QString& ico) {
    TWorkingShown working(QString::fromUtf8(kAresLoading), true);
    TAres ares;
    if (!ares.AresLookup(ico)) {
        working.Hide();
        ShowInformation(QString::fromUtf8(kAresCannotLoad).arg(ares.Error));
        // On failure the IČ goes back into the card, so a call with an IČ from elsewhere still
        // leaves it there.
        card.ico->setText(ico);
        return;
    }
    card.name->setText(ares.Name);
    card.street->setText(ares.Street);
    card.postalCode->setText(ares.PostalCode);
    card.town->setText(ares.Town);
    // The register's IČ replaces what was typed, so blanks the user put in are gone. An answer
    // read from the older XML form never sets DIC, so the VAT number edit then keeps its text.
    card.ico->setText(ares.ICO);
    // A firm without a VAT number leaves what the user may have typed there.
    if (card.dic && !ares.DIC.isEmpty()) card.dic->setText(ares.DIC);
}
