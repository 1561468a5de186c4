/*
 * Builds the document link card and the two ways of running it. EditDocumentLink sets the card up
 * for the firm's folder and shows it. On OK it writes the description, trimmed link, copy flag and
 * icon bytes into the current row or a new row of the documents table. ShowDocumentLinkCard takes
 * every setting from a TDocumentLinkCard and returns the edited values in it, leaving storage to
 * the caller. In both, btnOkClick decides whether the card may close: the link must resolve
 * against DocumentFolder, and a missing file is refused when it is to be copied and otherwise
 * needs the user's confirmation.
 */
#include "addressbook/Odkaz.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "addressbook/Dokumenty.h"
#include "core/CommonUtils.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/files/FileUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"

namespace {

// Maximum lengths of the description edit and the link edit.
constexpr int kPopisLength = 50;
constexpr int kOdkazLength = 255;

// The caller treats an empty answer as no file chosen and leaves the link as it was.
QString ChooseDocumentFile(QWidget* parent, const QString& folder) {
    TFileDialogRequest request;
    request.Parent = parent;
    request.Title = QString::fromUtf8(kDocumentDialogTitle);
    request.Start = folder;
    request.Filter = QString::fromUtf8(kDocumentDialogFilter);
    request.ReadOnly = true;
    return RunFileDialog(request);
}

}  // namespace

TfrmOdkaz::TfrmOdkaz(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmOdkaz");
    edtPopis = TextEntry(this, "edtPopis", kPopisLength);
    edtOdkaz = TextEntry(this, "edtOdkaz", kOdkazLength);
    // Passed where a layout is expected; the browse and help buttons are placed by hand below.
    auto* none = static_cast<QBoxLayout*>(nullptr);
    btnProchazet = AddButton(this, none, "btnProchazet", "...", QKeySequence(),
                             QString::fromUtf8("Výběr souboru z disku"));
    chckZkopirovat =
        CheckOption(this, "chckZkopirovat", QString::fromUtf8("Zkopírovat dokument do sdílené složky"));
    lblSouborJeUm = new QLabel(QString::fromUtf8("Umístění sdílené složky"), this);
    lblSouborJeUm->setObjectName("lblSouborJeUm");
    edtSdilenySoubor = TextEntry(this, "edtSdilenySoubor");
    edtSdilenySoubor->setReadOnly(true);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QString::fromUtf8("Popis dokumentu"), this), 0, 0);
    fields->addWidget(edtPopis, 0, 1, 1, 2);
    fields->addWidget(new QLabel(QString::fromUtf8("Odkaz na soubor"), this), 1, 0);
    fields->addWidget(edtOdkaz, 1, 1);
    fields->addWidget(btnProchazet, 1, 2);
    fields->addWidget(chckZkopirovat, 2, 1, 1, 2);
    fields->addWidget(lblSouborJeUm, 3, 0);
    fields->addWidget(edtSdilenySoubor, 3, 1, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    btnNapoveda = AddHelpButton(this, none);
    // The help button goes first in the row of OK and Storno.
    AddOkStornoRow(this, layout, btnOK, btnStorno, true)->insertWidget(0, btnNapoveda);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOdkaz::btnOkClick);
    connect(btnProchazet, &QPushButton::clicked, this, &TfrmOdkaz::btnProchazetClick);
    connect(btnNapoveda, &QPushButton::clicked, this, [] { ShowHelpTopic(QString::fromLatin1(kHelpPage)); });
    resize(520, 170);
    AddPurchasePriceAction(this);
}

void TfrmOdkaz::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    edtPopis->setFocus();
    // After the card is on the screen, so the file dialog has it as its parent window.
    if (BrowseOnShow) QTimer::singleShot(0, this, &TfrmOdkaz::btnProchazetClick);
}

void TfrmOdkaz::btnProchazetClick() {
    // Starts in the folder of the last file chosen on any link card in the session, and records
    // the new folder there.
    const QString chosen = ChooseDocumentFile(this, Session().LastDocumentBrowseFolder);
    if (!chosen.isEmpty()) {
        edtOdkaz->setText(chosen);
        // The description is replaced by the file name without its last extension; for example
        // "offer.v2.pdf" gives "offer.v2".
        edtPopis->setText(QFileInfo(chosen).completeBaseName());
        Session().LastDocumentBrowseFolder = ExtractFilePath(chosen);
    }
    // Focus returns to the description whether or not a file was chosen.
    edtPopis->setFocus();
}

void TfrmOdkaz::btnOkClick() {
    // Blanks around the link are ignored in every check below.
    const QString link = edtOdkaz->text().trimmed();
    if (link.isEmpty()) {
        ShowInformation(QString::fromUtf8(kLinkMissing));
        return;
    }
    // No result means the link cannot be placed in DocumentFolder, and the warning names both the
    // link and the folder.
    const std::optional<TDocumentLink> resolved = ResolveDocumentLink(link, DocumentFolder);
    if (!resolved) {
        ShowWarning(QString::fromUtf8(kLinkLeavesCard).arg(link, DocumentFolder));
        return;
    }
    const QString path = resolved->Path;
    // An existing file closes the card at once, whether or not it is to be copied.
    if (FileExists(path)) {
        done(kResultOk);
        return;
    }
    // A missing file cannot be copied, so the card stays open when copying is asked for. Without
    // copying, the user may still keep the link.
    if (chckZkopirovat->isChecked()) {
        ShowWarning(QString::fromUtf8(kLinkCannotCopy).arg(path));
        return;
    }
    if (AskQuestion(QString::fromUtf8(kLinkSaveAnyway).arg(path))) done(kResultOk);
}

TShowResult EditDocumentLink(TMemTable& documents, bool adding) {
    TfrmOdkaz card(ApplicationMainWindow());
    // The mode is set before the folder is taken, so both the card and the helpers that read the
    // session resolve against the firm's folder.
    Session().DocumentFolderMode = TDocumentFolderMode::Firm;
    card.DocumentFolder = GetDocumentFolder(Session().DocumentFolderMode);
    card.setWindowTitle(QString::fromUtf8(kAddLinkCaption));
    card.btnProchazet->setEnabled(true);
    card.chckZkopirovat->setVisible(true);
    card.chckZkopirovat->setChecked(false);
    card.edtSdilenySoubor->setVisible(false);
    card.lblSouborJeUm->setVisible(false);
    card.BrowseOnShow = true;
    // Editing gives no automatic file dialog and no copy option, so an edited row's CopyFile is
    // always written back as false.
    if (!adding) {
        ShowStoredText(card.edtPopis, documents.FieldByName("Popis")->AsString());
        ShowStoredText(card.edtOdkaz, documents.FieldByName("File")->AsString());
        card.setWindowTitle(QString::fromUtf8(kEditLinkCaption));
        card.BrowseOnShow = false;
        card.chckZkopirovat->setVisible(false);
        card.chckZkopirovat->setChecked(false);
    }
    // A link already in the shared folder cannot be browsed again; the folder is shown instead.
    if (IsSharedFolderPath(card.edtOdkaz->text())) {
        card.btnProchazet->setEnabled(false);
        card.edtSdilenySoubor->setText(card.DocumentFolder);
        card.edtSdilenySoubor->setVisible(true);
        card.lblSouborJeUm->setVisible(true);
    }
    const TShowResult result = ShowResultOf(card.exec());
    if (result == TShowResult::Ok) {
        // The new row goes where its order puts it only once it is whole.
        documents.SetIndexesActive(false);
        if (adding)
            documents.Append();
        else
            documents.Edit();
        // The link is kept as it was checked: without the blanks around it.
        const QString link = card.edtOdkaz->text().trimmed();
        documents.FieldByName("Popis")->SetAsString(card.edtPopis->text());
        documents.FieldByName("File")->SetAsString(link);
        documents.FieldByName("CopyFile")->SetAsBoolean(card.chckZkopirovat->isChecked());
        if (adding) documents.FieldByName("ID")->SetAsInteger(-1);
        // The icon bytes come from the trimmed link, resolved against the card's folder.
        documents.FieldByName("SmallIcon")->SetAsVariant(DocumentLinkIconBytes(link, card.DocumentFolder));
        documents.Post();
        // Indexes come back on only after Post, when the row is whole.
        documents.SetIndexesActive(true);
    }
    return result;
}

bool ShowDocumentLinkCard(TDocumentLinkCard& data) {
    TfrmOdkaz card(ApplicationMainWindow());
    card.setWindowTitle(data.Caption);
    card.edtPopis->setText(data.Description);
    card.edtOdkaz->setText(data.Link);
    card.chckZkopirovat->setChecked(data.CopyFile);
    card.chckZkopirovat->setVisible(data.CopyVisible);
    card.btnProchazet->setEnabled(data.BrowseEnabled);
    // The card browses at once only when browsing is also enabled.
    card.BrowseOnShow = data.BrowseAtOnce && data.BrowseEnabled;
    card.DocumentFolder = data.DocumentFolder;
    // An empty SharedFolder hides the folder line and its label.
    const bool shared = !data.SharedFolder.isEmpty();
    card.lblSouborJeUm->setVisible(shared);
    card.edtSdilenySoubor->setVisible(shared);
    card.edtSdilenySoubor->setText(data.SharedFolder);
    // On cancel, data is left as it was passed in.
    if (card.exec() != kResultOk) return false;
    data.Description = card.edtPopis->text();
    data.Link = card.edtOdkaz->text();
    // A hidden copy option never reports true, even if data.CopyFile came in set.
    data.CopyFile = data.CopyVisible && card.chckZkopirovat->isChecked();
    return true;
}
