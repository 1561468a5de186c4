/*
 * Builds the contact card and drives it from EditContact. EditContact fills the card from the
 * address card's current contact row, or leaves it empty for a new contact, and runs it modally.
 * On OK it writes every entry back to mtTmpKontakty with Append or Edit followed by Post. The
 * kContactEdits table ties each column to its edit, maximum length and label, so the constructor,
 * ClearCard and both directions of EditContact walk the same list in the same order. After a save
 * that leaves the row primary in a table of more than one row, KeepOnePrimary clears the mark on
 * every other row.
 */
#include "addressbook/Kontakt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "addressbook/AdrKart.h"
#include "addressbook/AdrKartDoc.h"
#include "core/PurchasePrices.h"
#include "core/Upgrade.h"
#include "core/ValueLimits.h"
#include "platform/data/Field.h"
#include "platform/text/MemoText.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"

namespace {

// The entries of the card, the column each fills and its length, in the order of the card.
struct TContactEdit {
    const char* column;
    // A pointer to a member of the card, so one table entry can create the edit in the constructor
    // and reach it later on any card instance.
    QLineEdit* TfrmKontakt::*edit;
    int length;
    const char* label;
};
// The entries are laid out two per grid row from row 1. Entry i goes to row 1 + i/2 and column
// pair (i%2)*2, so Prijmeni (0) and Jmeno (1) share row 1 and Funkce (8) sits alone on row 5 at
// column 0.
const TContactEdit kContactEdits[] = {
    {"Prijmeni", &TfrmKontakt::edtPrijmeni, 30, "Příjmení"},
    {"Jmeno", &TfrmKontakt::edtJmeno, 20, "Jméno"},
    {"Ulice", &TfrmKontakt::edtUlice, 30, "Ulice"},
    {"PSC", &TfrmKontakt::edtPSC, 10, "PSČ"},
    {"Misto", &TfrmKontakt::edtMisto, 40, "Místo"},
    {"Telefon", &TfrmKontakt::edtTelefon, 30, "Telefon"},
    {"Mobil", &TfrmKontakt::edtMobil, 30, "Mobil"},
    {"Email", &TfrmKontakt::edtEmail, 50, "E-mail"},
    {"Funkce", &TfrmKontakt::edtFunkce, 35, "Funkce"},
};

// Only the row just saved stays primary: the others lose the mark.
void KeepOnePrimary(TMemTable& contacts) {
    // The bookmark is the only way back to the row just posted once the loop has walked past the
    // end.
    const TBookmark saved = contacts.GetBookmark();
    // The table stays detached from its controls while the loop moves the cursor over every row,
    // and is reattached at the end.
    contacts.DisableControls();
    // Every row is cleared, the saved one included, and the saved row is then set again, so the
    // loop needs no check for which row is the saved one.
    for (contacts.First(); !contacts.Eof(); contacts.Next()) {
        contacts.Edit();
        contacts.FieldByName("Zobrazit")->SetAsBoolean(false);
        contacts.Post();
    }
    contacts.GotoBookmark(saved);
    contacts.Edit();
    contacts.FieldByName("Zobrazit")->SetAsBoolean(true);
    contacts.Post();
    contacts.EnableControls();
}

}  // namespace

TfrmKontakt::TfrmKontakt(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmKontakt");
    setWindowTitle(QString::fromUtf8(kContactCardCaption));
    auto* grid = new QGridLayout;
    cbxTitulPred = TypedChoice(this, "cbxTitulPred", 15);
    cbxTitulZa = TypedChoice(this, "cbxTitulZa", 20);
    grid->addWidget(new QLabel(QString::fromUtf8("Titul před"), this), 0, 0);
    grid->addWidget(cbxTitulPred, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("Titul za"), this), 0, 2);
    grid->addWidget(cbxTitulZa, 0, 3);
    int index = 0;
    for (const TContactEdit& e : kContactEdits) {
        auto* edit = new QLineEdit(this);
        // Gives names such as edtPrijmeni and edtPSC.
        edit->setObjectName(QString("edt") + (e.edit == &TfrmKontakt::edtPSC ? "PSC" : e.column));
        edit->setMaxLength(e.length);
        this->*e.edit = edit;
        const int row = 1 + index / 2;
        const int col = (index % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(e.label), this), row, col);
        grid->addWidget(edit, row, col + 1);
        ++index;
    }
    // These buttons are not auto-default, so focusing one does not make it the dialog's default
    // button.
    auto small = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setToolTip(hint);
        b->setFixedWidth(28);
        return b;
    };
    btnVyberPsc = small("btnVyberPsc", "...", QString::fromUtf8("Výběr PSČ a Místa ze seznamu"));
    btnGoEmail = small("btnGoEmail", "@", QString::fromUtf8("Zaslání e-mailu"));
    // PSČ is entry 3, which is row 2, and E-mail is entry 7, which is row 4. Each button therefore
    // sits in column 4 beside its edit.
    grid->addWidget(btnVyberPsc, 2, 4);
    grid->addWidget(btnGoEmail, 4, 4);
    InstallContactCardServices(*this);

    memPoznamka = MemoEntry(this, "memPoznamka");
    chckZobrazit = CheckOption(this, "chckZobrazit", QString::fromUtf8(kPrimaryContactCaption));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QString::fromUtf8("Poznámka"), this));
    layout->addWidget(memPoznamka, 1);
    layout->addWidget(chckZobrazit);
    AddOkStornoRow(this, layout, btnOK, btnStorno, false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmKontakt::btnOKClick);
    AddPurchasePriceAction(this);
    resize(560, 420);
}

void TfrmKontakt::ClearCard() {
    // Clearing a combo box removes its items, so the title lists are refilled on every call rather
    // than doubled. The edit text is then emptied because adding items to an empty list selects
    // the first title.
    cbxTitulPred->clear();
    cbxTitulZa->clear();
    for (const char* title : kTitlesBefore) cbxTitulPred->addItem(QString::fromUtf8(title));
    for (const char* title : kTitlesAfter) cbxTitulZa->addItem(QString::fromUtf8(title));
    cbxTitulPred->setEditText(QString());
    cbxTitulZa->setEditText(QString());
    for (const TContactEdit& e : kContactEdits) (this->*e.edit)->clear();
    memPoznamka->clear();
    chckZobrazit->setChecked(false);
    // A fresh identity for a new contact; EditContact overwrites it with the stored one when
    // editing.
    RepID = NewGuidString();
}

void TfrmKontakt::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    edtPrijmeni->setFocus();
}

void TfrmKontakt::keyPressEvent(QKeyEvent* event) {
    // The note takes Enter as a line break itself; anywhere else Enter confirms the card.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Going through btnOKClick makes the disabled-OK check and the surname check apply to
        // Enter as they do to the button.
        btnOKClick();
        return;
    }
    TFormDialog::keyPressEvent(event);
}

void TfrmKontakt::btnOKClick() {
    // Enter reaches this method even while OK is disabled; this check keeps the key from
    // confirming the card then.
    if (!btnOK->isEnabled()) return;
    // Without a surname accepted by NameGiven, the card stays open with focus back on the surname.
    if (!NameGiven(edtPrijmeni->text())) {
        ShowInformation(QString::fromUtf8(kContactSurnameMissing));
        edtPrijmeni->setFocus();
        return;
    }
    done(kResultOk);
}

int EditContact(TfrmAdrKart& card, bool adding) {
    TMemTable& contacts = card.mtTmpKontakty;
    TfrmKontakt window(&card);
    window.ClearCard();
    if (adding) {
        // The first contact of a firm is its primary contact unless the user says otherwise.
        window.chckZobrazit->setChecked(contacts.IsEmpty());
    } else {
        ShowStoredText(window.cbxTitulPred->lineEdit(), contacts.FieldByName("TitulPred")->AsString());
        ShowStoredText(window.cbxTitulZa->lineEdit(), contacts.FieldByName("TitulZa")->AsString());
        for (const TContactEdit& e : kContactEdits)
            ShowStoredText(window.*e.edit, contacts.FieldByName(e.column)->AsString());
        window.memPoznamka->setPlainText(MemoToEdit(contacts.FieldByName("Poznamka")->AsString()));
        window.chckZobrazit->setChecked(contacts.FieldByName("Zobrazit")->AsBoolean());
        // The stored RepID replaces the one ClearCard generated, so an edited contact keeps its
        // identity.
        window.RepID = contacts.FieldByName("RepID")->AsString();
    }
    const int result = window.exec();
    if (result == kResultOk) {
        if (adding)
            contacts.Append();
        else
            contacts.Edit();
        contacts.FieldByName("TitulPred")->SetAsString(window.cbxTitulPred->currentText());
        contacts.FieldByName("TitulZa")->SetAsString(window.cbxTitulZa->currentText());
        for (const TContactEdit& e : kContactEdits)
            contacts.FieldByName(e.column)->SetAsString((window.*e.edit)->text());
        contacts.FieldByName("Poznamka")->SetAsString(MemoToStored(window.memPoznamka->toPlainText()));
        contacts.FieldByName("Zobrazit")->SetAsBoolean(window.chckZobrazit->isChecked());
        contacts.FieldByName("RepID")->SetAsString(window.RepID);
        if (adding) contacts.FieldByName("LockID")->SetAsInteger(-1);
        contacts.Post();
        // Example: a firm has contacts A (primary) and B. Saving B with the box ticked posts B as
        // primary, RecordCount is 2, and KeepOnePrimary clears A. Saving with the box unticked
        // touches no other row, so a firm may end up with no primary contact.
        if (contacts.FieldByName("Zobrazit")->AsBoolean() && contacts.RecordCount() > 1)
            KeepOnePrimary(contacts);
    }
    // Runs on cancel as well as on OK.
    card.UpdateContactButtons();
    return result;
}
