/*
 * Adds the address card's document-link page and the helper buttons of both the address and the
 * contact card. TCardDocuments is a child QObject of the card, named so that CardDocuments can
 * find it again. It puts four buttons into the card's layDokumentyBtn and works only on the card's
 * mtTmpDokumenty memory table, opening, adding, editing and removing links there.
 * InstallAddressCardServices creates it and wires the postal-code, register, mail and web buttons.
 * PrepareCardDocuments walks the rows the documents table holds, resolving each stored path
 * against the firm folder and setting its icon. For a copy, it also marks shared-folder files to
 * be copied.
 */
#include "addressbook/AdrKartDoc.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "addressbook/AdrKart.h"
#include "addressbook/AresOvereni.h"
#include "addressbook/Dokumenty.h"
#include "addressbook/Kontakt.h"
#include "addressbook/Odkaz.h"
#include "addressbook/Psc.h"
#include "core/CommonUtils.h"
#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

// Fills the town from the postal code when the user leaves the code's field.
class TPostalCodeExit : public QObject {
public:
    // Parented to the postal-code edit, so the filter is deleted with that edit and nobody has to
    // keep the pointer.
    TPostalCodeExit(QLineEdit* postalCode, QLineEdit* town)
        : QObject(postalCode), postalCode_(postalCode), town_(town) {
        postalCode->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == postalCode_ && event->type() == QEvent::FocusOut)
            FillTownFromPostalCode(postalCode_, town_);
        // Returning false lets the focus-out still reach the edit; the filter only watches it.
        return false;
    }

private:
    QLineEdit* postalCode_;
    QLineEdit* town_;
};

// Reads SmallIcon of the table's current row. An inactive or empty table draws nothing, and bytes
// that do not load as PNG, such as the empty ones stored for an unresolved link, leave the cell
// unpainted.
void DrawIconCell(TMemTable& documents, QPainter& canvas, const TRect& rect) {
    if (!documents.Active() || documents.IsEmpty()) return;
    QImage icon;
    icon.loadFromData(documents.FieldByName("SmallIcon")->Value().toByteArray(), "PNG");
    if (!icon.isNull()) canvas.drawImage(QPoint(rect.Left, rect.Top), icon);
}

}  // namespace

// Parented to the card, so the card deletes it; the object name is what CardDocuments searches
// for.
TCardDocuments::TCardDocuments(TfrmAdrKart& card) : QObject(&card), card_(card) {
    setObjectName("CardDocuments");
    QVBoxLayout* buttons = card.layDokumentyBtn;
    btnOtevritDoc2 = AddButton(&card, buttons, "btnOtevritDoc2", QString::fromUtf8("Otevřít dokument"),
                               QKeySequence("Alt+D"));
    btnPridatDoc2 =
        AddButton(&card, buttons, "btnPridatDoc2", QString::fromUtf8("Přidat odkaz"), QKeySequence("Alt+P"));
    btnOpravitDoc2 = AddButton(&card, buttons, "btnOpravitDoc2", "Opravit odkaz", QKeySequence("Alt+O"));
    btnSmazatDoc2 = AddButton(&card, buttons, "btnSmazatDoc2", "Vyjmout odkaz", QKeySequence("Alt+V"));
    buttons->addStretch();
    connect(btnOtevritDoc2, &QPushButton::clicked, this, &TCardDocuments::btnOtevritDoc2Click);
    connect(btnPridatDoc2, &QPushButton::clicked, this, &TCardDocuments::btnPridatDoc2Click);
    connect(btnOpravitDoc2, &QPushButton::clicked, this, &TCardDocuments::btnOpravitDoc2Click);
    connect(btnSmazatDoc2, &QPushButton::clicked, this, &TCardDocuments::btnSmazatDoc2Click);

    TVnDBGrid* grid = card.grDokumenty;
    // A double-click and Enter on the grid go through the same handler as the button, so they also
    // do nothing while the button is disabled.
    grid->OnDblClick = [this](QObject*) { btnOtevritDoc2Click(); };
    OnEnterKey(grid, [this] { btnOtevritDoc2Click(); });
    grid->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int, TColumn* column,
                                    TGridDrawState) {
        // Only the column at index 0 carries the icon; every other column is left to the grid.
        if (column && column->Index() == 0) DrawIconCell(card_.mtTmpDokumenty, canvas, rect);
    };
    // Sets the buttons from whatever the table holds when the object is built.
    UpdateDocumentButtons();
}

void TCardDocuments::btnOtevritDoc2Click() {
    // Sets the session's folder mode to Firm and then resolves the stored File against that firm
    // folder.
    if (btnOtevritDoc2->isEnabled()) {
        Session().DocumentFolderMode = TDocumentFolderMode::Firm;
        OpenDocumentLink(card_.mtTmpDokumenty.FieldByName("File")->AsString(),
                         GetDocumentFolder(TDocumentFolderMode::Firm));
    }
    card_.grDokumenty->setFocus();
}

void TCardDocuments::btnPridatDoc2Click() {
    // True asks EditDocumentLink for a new row, false edits the current one; the buttons are
    // updated afterwards because the first added link must enable them.
    if (btnPridatDoc2->isEnabled()) EditDocumentLink(card_.mtTmpDokumenty, true);
    UpdateDocumentButtons();
    card_.grDokumenty->setFocus();
}

void TCardDocuments::btnOpravitDoc2Click() {
    if (btnOpravitDoc2->isEnabled()) EditDocumentLink(card_.mtTmpDokumenty, false);
    UpdateDocumentButtons();
    card_.grDokumenty->setFocus();
}

void TCardDocuments::btnSmazatDoc2Click() {
    // Only the link goes: the file stays where it is.
    if (btnSmazatDoc2->isEnabled() && AskQuestion(QString::fromUtf8(kConfirmLinkRemove))) {
        // Removes the row from the card's memory table only; the stored rows change when the card
        // is saved.
        card_.mtTmpDokumenty.Delete();
        UpdateDocumentButtons();
    }
    card_.grDokumenty->setFocus();
}

void TCardDocuments::UpdateDocumentButtons() {
    // Open, Edit and Remove need both an active and a non-empty table.
    const bool rows = card_.mtTmpDokumenty.Active() && !card_.mtTmpDokumenty.IsEmpty();
    for (QPushButton* b : {btnOtevritDoc2, btnOpravitDoc2, btnSmazatDoc2}) b->setEnabled(rows);
}

void InstallAddressCardServices(TfrmAdrKart& card) {
    // Both helper objects are owned by Qt parents, and each connection uses the card as its
    // context, so the lambdas holding &card go away with the card.
    new TCardDocuments(card);
    QObject::connect(card.btnVyberPsc, &QPushButton::clicked, &card,
                     [&card] { PickPostalCode(card.edtPsc, card.edtMisto); });
    // The town is filled both from the picker button and whenever the user leaves the postal-code
    // field.
    new TPostalCodeExit(card.edtPsc, card.edtMisto);
    // The card stays usable while the register is asked, so a second click must not start a
    // second look-up inside the first.
    QObject::connect(card.btnARES, &QPushButton::clicked, &card, [&card] {
        RunGuarded(card.btnARES, [&card] {
            CheckAddressInRegister(
                {card.edtNazev, card.edtUlice, card.edtPsc, card.edtMisto, card.edtICO, card.edtDIC});
        });
    });
    QObject::connect(card.btnGoEmail, &QPushButton::clicked, &card,
                     [&card] { SendMailTo(card.edtEmail->text()); });
    QObject::connect(card.btnGoWWW, &QPushButton::clicked, &card,
                     [&card] { OpenWebAddress(card.edtInternet->text()); });
}

// Gives null on a card where InstallAddressCardServices was not run; PrepareCardDocuments checks
// for that.
TCardDocuments* CardDocuments(TfrmAdrKart& card) { return card.findChild<TCardDocuments*>("CardDocuments"); }

void PrepareCardDocuments(TfrmAdrKart& card, bool copy) {
    TMemTable& documents = card.mtTmpDokumenty;
    Session().DocumentFolderMode = TDocumentFolderMode::Firm;
    const QString folder = GetDocumentFolder(TDocumentFolderMode::Firm);
    // Each row is put into Edit and posted on its own, so the table's cursor ends at Eof after the
    // loop.
    for (documents.First(); !documents.Eof(); documents.Next()) {
        const QString stored = documents.FieldByName("File")->AsString();
        const std::optional<TDocumentLink> link = ResolveDocumentLink(stored, folder);
        documents.Edit();
        // A link out of the source firm's folder stays as it was stored, and nothing is read
        // through it: the copy's folder would otherwise receive a file from anywhere.
        if (copy && !link) ShowWarning(QString::fromUtf8(kLinkLeavesCopy).arg(stored, folder));
        // The copy's folder is another firm's: its documents must be copied there on save, from
        // the very file the link was checked to name.
        if (copy && link && link->Kind == TLinkKind::SharedFolder) {
            // The copy keeps the resolved path, which is the file the link was checked against,
            // and CopyFile asks for the copy on save.
            documents.FieldByName("File")->SetAsString(link->Path);
            documents.FieldByName("CopyFile")->SetAsBoolean(true);
        }
        // An unresolved link gets the icon of an empty path.
        documents.FieldByName("SmallIcon")->SetAsVariant(FileIconBytes(link ? link->Path : QString()));
        documents.Post();
    }
    if (TCardDocuments* actions = CardDocuments(card)) actions->UpdateDocumentButtons();
}

// The contact card gets only the postal-code and mail helpers; it has no register look-up and no
// documents.
void InstallContactCardServices(TfrmKontakt& card) {
    QObject::connect(card.btnVyberPsc, &QPushButton::clicked, &card,
                     [&card] { PickPostalCode(card.edtPSC, card.edtMisto); });
    new TPostalCodeExit(card.edtPSC, card.edtMisto);
    QObject::connect(card.btnGoEmail, &QPushButton::clicked, &card,
                     [&card] { SendMailTo(card.edtEmail->text()); });
}
