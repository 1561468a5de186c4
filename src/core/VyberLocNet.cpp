/*
 * Asks where the data folder lies. The first choice is this computer, whose folder from the caller
 * is shown read-only. The second is a network path typed or browsed into a directory edit, which
 * is enabled only while the network choice is checked. OK, Storno and Nápověda are window actions
 * (Enter through the default button, Escape, F1), and the buttons only trigger them. OK accepts
 * the local choice at once, but a network path only when its normalized form names an existing
 * folder; otherwise a warning keeps the dialog open.
 */
#include "core/VyberLocNet.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "platform/files/FileUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DirectoryEdit.h"
#include "widgets/FormKit.h"

namespace {

const char* const kCaption = "Umístění datové složky";
const char* const kIntro =
    "Datová složka je diskový prostor, do kterého aplikace ukládá databáze. Pokud program spouštíte na "
    "další stanici v síti, zadejte umístění sdílené složky s datovými soubory. V ostatních případech "
    "zvolte první možnost \"lokální umístění\".";
const char* const kLocal = "lokální umístění";
const char* const kLocalNote = "datová složka bude umístěna na tomto počítači";
const char* const kNetwork = "síťové umístění *";
const char* const kNetworkNote = "datová složka bude umístěna na jiném počítači (serveru)";
// A share is reached through the folder it is mounted on: an address of the share itself, as a
// file manager shows it, is no folder the program can open.
const char* const kNetworkFootnote =
    "* síťová složka musí mít správně nastavené sdílení (práva pro čtení i zápis). Sdílenou složku "
    "připojte do souborového systému (např. /mnt/server/data) a zadejte tuto cestu, adresu ve tvaru "
    "smb://pocitac/slozka... nepoužívejte.";
const char* const kBrowseTitle = "Vyberte datovou složku";
const char* const kStorno = "Storno";
const char* const kNapoveda = "Nápověda";
const char* const kNetFolderMissing = "Složka %1 neexistuje! Zadejte platné umístění.";

// Gives an enabled edit the application palette's Base colour and a disabled one its Button
// colour, so a field that cannot be typed into looks grey even when, like the read-only local
// edit, it is not disabled.
void SetEditColour(QLineEdit* edit, bool enabled) {
    // Taken from the application's palette each time: the edit's own one may already carry the
    // colour of the other state.
    const QPalette standard = QApplication::palette(edit);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, standard.color(enabled ? QPalette::Base : QPalette::Button));
    edit->setPalette(pal);
}

}  // namespace

TfrmVyberLocNet::TfrmVyberLocNet(const QString& localFolder, QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmVyberLocNet");
    setWindowTitle(QString::fromUtf8(kCaption));

    rbLokalni = new QRadioButton(QString::fromUtf8(kLocal), this);
    rbLokalni->setObjectName("rbLokalni");
    rbLokalni->setChecked(true);
    rbSitove = new QRadioButton(QString::fromUtf8(kNetwork), this);
    rbSitove->setObjectName("rbSitove");
    auto* group = new QButtonGroup(this);
    group->addButton(rbLokalni);
    group->addButton(rbSitove);

    edtLocSlozkaData = TextEntry(this, "edtLocSlozkaData");
    edtLocSlozkaData->setReadOnly(true);
    // Shown with a trailing delimiter, so the path ends in a separator whether or not the caller's
    // folder did.
    edtLocSlozkaData->setText(IncludeTrailingPathDelimiter(localFolder));
    SetEditColour(edtLocSlozkaData, false);

    edtNetSlozkaData = new TDirectoryEdit(this);
    edtNetSlozkaData->setObjectName("edtNetSlozkaData");
    edtNetSlozkaData->SetDialogTitle(QString::fromUtf8(kBrowseTitle));

    acBtnOK = new QAction("OK", this);
    acBtnOK->setObjectName("acBtnOK");
    acBtnStorno = new QAction(QString::fromUtf8(kStorno), this);
    acBtnStorno->setObjectName("acBtnStorno");
    acBtnStorno->setShortcut(Qt::Key_Escape);
    acNapoveda = new QAction(QString::fromUtf8(kNapoveda), this);
    acNapoveda->setObjectName("acNapoveda");
    acNapoveda->setShortcut(Qt::Key_F1);
    // Window shortcuts fire from whichever child has focus, so Escape and F1 work anywhere in the
    // dialog; the buttons below only trigger these actions, keeping one path for each command.
    for (QAction* a : {acBtnOK, acBtnStorno, acNapoveda}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(acBtnOK, &QAction::triggered, this, &TfrmVyberLocNet::acBtnOKExecute);
    connect(acBtnStorno, &QAction::triggered, this, &QDialog::reject);
    connect(acNapoveda, &QAction::triggered, this, &TfrmVyberLocNet::acNapovedaExecute);

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);  // Enter
    btnStorno = new QPushButton(QString::fromUtf8(kStorno), this);
    btnStorno->setObjectName("btnStorno");
    btnNapoveda = new QPushButton(QString::fromUtf8(kNapoveda), this);
    btnNapoveda->setObjectName("btnNapoveda");
    connect(btnOK, &QPushButton::clicked, acBtnOK, &QAction::trigger);
    connect(btnStorno, &QPushButton::clicked, acBtnStorno, &QAction::trigger);
    connect(btnNapoveda, &QPushButton::clicked, acNapoveda, &QAction::trigger);

    // Only the local button is watched: the group makes the two exclusive, so any change of choice
    // toggles it too.
    connect(rbLokalni, &QRadioButton::toggled, this, [this] { UpdateNetworkEdit(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappedText(this, kIntro));
    layout->addWidget(rbLokalni);
    layout->addWidget(WrappedText(this, kLocalNote));
    layout->addWidget(edtLocSlozkaData);
    layout->addWidget(rbSitove);
    layout->addWidget(WrappedText(this, kNetworkNote));
    layout->addWidget(edtNetSlozkaData);
    layout->addWidget(WrappedText(this, kNetworkFootnote));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnStorno);
    buttons->addWidget(btnNapoveda);
    layout->addLayout(buttons);
    // The texts wrap within the window's width, and take the more lines the larger the desktop's
    // font: the height is the one those lines need at that width (the hint's own height is for
    // the width the hint would choose).
    ensurePolished();
    resize(460, heightForWidth(460));

    setTabOrder(rbLokalni, rbSitove);
    setTabOrder(rbSitove, edtNetSlozkaData);
    setTabOrder(edtNetSlozkaData, btnOK);
    UpdateNetworkEdit();
}

void TfrmVyberLocNet::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // Applied again on each showing, so the network edit's state and colour follow the choice as
    // it stands when the dialog appears.
    UpdateNetworkEdit();
    edtLocSlozkaData->setFocus();
}

void TfrmVyberLocNet::UpdateNetworkEdit() {
    const bool network = rbSitove->isChecked();
    edtNetSlozkaData->setEnabled(network);
    SetEditColour(edtNetSlozkaData, network);
}

// A local choice needs no check and is accepted as it is.
void TfrmVyberLocNet::acBtnOKExecute() {
    if (rbSitove->isChecked()) {
        const QString folder = edtNetSlozkaData->text();
        const QString normalized = NormalizeFolderPath(folder);
        // An empty normalized path counts as missing too; the warning names the folder as typed,
        // not its normalized form, and returning before accept leaves the dialog open for another
        // try.
        if (normalized.isEmpty() || !QDir(normalized).exists()) {
            ShowWarning(QString::fromUtf8(kNetFolderMissing).arg(folder));
            return;
        }
    }
    accept();
}

// Opens the help topic named by kHelpPage, read as Latin-1 text.
void TfrmVyberLocNet::acNapovedaExecute() { ShowHelpTopic(QString::fromLatin1(kHelpPage)); }
