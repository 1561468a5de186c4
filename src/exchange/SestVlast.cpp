// The report properties window and the copy, add and properties runs of the print dialog. A user
// layout never begins with "_": that prefix marks the layouts the program ships, which a new
// installation overwrites.

#include "exchange/SestVlast.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/DataFolder.h"
#include "core/Session.h"
#include "exchange/Tisk.h"
#include "platform/data/Field.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedRead.h"
#include "platform/files/SharedWrite.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "widgets/FormKit.h"

namespace {

constexpr int kNameLength = 50;
constexpr int kTextLength = 255;
// The copy numbers tried; past the last one the proposal stays at it.
constexpr int kLastCopyNumber = 999;

QStringList KindTexts(TPrintModule module) {
    // An export module offers the kinds of the print module whose data it exports.
    switch (static_cast<TPrintModule>(static_cast<int>(module) % 100)) {
        case TPrintModule::Offer:
            return {QString::fromUtf8("Nabídka"), QString::fromUtf8("Seznam nabídek")};
        case TPrintModule::PriceListGroups:
            return {QString::fromUtf8("Ceník se skupinami")};
        case TPrintModule::PriceList:
            return {QString::fromUtf8("Ceník bez skupin")};
        case TPrintModule::Addresses:
            return {QString::fromUtf8("Seznam adresáře")};
        case TPrintModule::Note:
            return {QString::fromUtf8("Poznámka")};
        default:
            return {};
    }
}

}  // namespace

TfrmSestVlast::TfrmSestVlast(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmSestVlast");
    setWindowTitle(QString::fromUtf8(kReportPropertiesCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtNazevSestavy = TextEntry(this, "edtNazevSestavy", kNameLength);
    form->addRow(QString::fromUtf8("Název sestavy"), edtNazevSestavy);
    edtPopisSestavy = MemoEntry(this, "edtPopisSestavy");
    connect(edtPopisSestavy, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = edtPopisSestavy->toPlainText();
        if (text.size() > kTextLength) edtPopisSestavy->setPlainText(text.left(kTextLength));
    });
    form->addRow(QString::fromUtf8("Popis"), edtPopisSestavy);
    lblTypSestavy = new QLabel(this);
    lblTypSestavy->setObjectName("lblTypSestavy");
    form->addRow(QString::fromUtf8("Typ sestavy"), lblTypSestavy);
    cbxTypSest = new QComboBox(this);
    cbxTypSest->setObjectName("cbxTypSest");
    form->addRow(QString::fromUtf8("Druh"), cbxTypSest);
    auto* fileRow = new QHBoxLayout;
    edtNazevSouboru = TextEntry(this, "edtNazevSouboru");
    MakeCodeEdit(edtNazevSouboru, kTextLength);
    edtKoncovka = TextEntry(this, "edtKoncovka");
    edtKoncovka->setReadOnly(true);
    edtKoncovka->setMaximumWidth(60);
    btnVyberSouboru = new QPushButton("...", this);
    btnVyberSouboru->setObjectName("btnVyberSouboru");
    fileRow->addWidget(edtNazevSouboru, 1);
    fileRow->addWidget(edtKoncovka);
    fileRow->addWidget(btnVyberSouboru);
    form->addRow(QString::fromUtf8("Soubor"), fileRow);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = AddButton(this, buttons, "btnOK", "OK", QKeySequence(Qt::Key_Return));
    btnStorno = AddButton(this, buttons, "btnStorno", "Storno", QKeySequence(Qt::Key_Escape));
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSestVlast::btnOKClick);
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnVyberSouboru, &QPushButton::clicked, this, &TfrmSestVlast::btnVyberSouboruClick);
}

void TfrmSestVlast::btnOKClick() {
    if (!btnOK->isEnabled()) return;
    edtNazevSouboru->setText(edtNazevSouboru->text().trimmed());
    if (edtNazevSouboru->text().isEmpty()) {
        ShowInformation(QString::fromUtf8(kFileNameMissing));
    } else if (edtNazevSouboru->text().startsWith('_')) {
        ShowInformation(QString::fromUtf8(kFileNameUnderscore));
    } else if (edtNazevSestavy->text().trimmed().isEmpty()) {
        ShowInformation(QString::fromUtf8(kReportNameMissing));
    } else {
        accept();
    }
}

void TfrmSestVlast::btnVyberSouboruClick() {
    const QString ext = edtKoncovka->text();
    const QString chosen =
        OpenFileDialog(this, QString::fromUtf8("Vyberte formulářový soubor"), Session().PrintFolder,
                       FileDialogFilter(QString::fromUtf8("Formulářové soubory (*%1)|*%1").arg(ext)));
    if (!chosen.isEmpty()) edtNazevSouboru->setText(QFileInfo(chosen).completeBaseName());
}

QString CopyFileNameProposal(const QString& source, const QString& extension, int& number) {
    QString name = source.startsWith('_') ? source.mid(1) : source;
    const qsizetype bracket = name.indexOf('[');
    if (bracket >= 0) name = name.left(bracket);
    number = 2;
    while (number <= kLastCopyNumber &&
           !FindFileCaseInsensitive(Session().PrintFolder,
                                    name + "[" + QString::number(number) + "]" + extension)
                .isEmpty())
        ++number;
    // With every number taken the file stays at the last one tried (its overwrite is asked), while
    // the report's name takes the number after it.
    return name + "[" + QString::number(std::min(number, kLastCopyNumber)) + "]";
}

int TfrmTisk::EditReportProperties(TReportEdit how) {
    const bool copy = how == TReportEdit::Copy;
    const bool add = how == TReportEdit::Add;
    TfrmSestVlast window(this);
    window.cbxTypSest->addItems(KindTexts(module_));
    window.cbxTypSest->setCurrentIndex(0);
    const QString ext = IsExportModule(module_) ? ".XLS" : ".FRX";
    window.edtKoncovka->setText(ext);
    QString sourceName;
    if (!add) {
        ShowStoredText(window.edtNazevSestavy, mtSestava.FieldByName("Nazev")->AsString());
        window.edtPopisSestavy->setPlainText(mtSestava.FieldByName("Popis")->AsString());
        sourceName = mtSestava.FieldByName("Soubor")->AsString().toUpper().trimmed();
        window.edtNazevSouboru->setText(sourceName);
        window.cbxTypSest->setCurrentIndex(static_cast<int>(CurrentKind()) - 1);
    }
    window.edtNazevSouboru->setEnabled(add || copy);
    window.btnVyberSouboru->setEnabled(add);
    window.cbxTypSest->setEnabled(add);
    window.lblTypSestavy->setText(QString::fromUtf8("uživatelská"));
    if (!copy && !add && CurrentOriginal()) {
        window.lblTypSestavy->setText(QString::fromUtf8("programová (nelze provádět změny)"));
        window.btnOK->setEnabled(false);
    }
    if (copy) {
        int number = 0;
        window.edtNazevSouboru->setText(CopyFileNameProposal(sourceName, ext, number));
        QString report = window.edtNazevSestavy->text();
        const qsizetype bracket = report.indexOf('[');
        if (bracket >= 0) report = report.left(bracket);
        window.edtNazevSestavy->setText(report + "[" + QString::number(number) + "]");
    }
    for (;;) {
        if (window.exec() != QDialog::Accepted) return -1;
        const QString target = Session().PrintFolder + window.edtNazevSouboru->text() + ext;
        if (!copy) {
            if (FindFileCaseInsensitive(Session().PrintFolder, window.edtNazevSouboru->text() + ext)
                    .isEmpty()) {
                ShowWarning(QString::fromUtf8(kLayoutMissing).arg(target));
                continue;
            }
            break;
        }
        // PRINT lies in the shared folder: it is reached once, following no link planted there, and
        // the question, the look at the old layout and the copy all act in what was reached.
        TSharedFolder print;
        if (!print.Open(Session().PrintFolder, SharedRootOf(Session().PrintFolder))) {
            ShowError(QString::fromUtf8(kPrintFolderUnreachable).arg(Session().PrintFolder));
            return -1;
        }
        QString sourceFile = NameInFolder(print, sourceName + ext);
        if (sourceFile.isEmpty()) sourceFile = sourceName + ext;
        const QString source = Session().PrintFolder + sourceFile;
        // The layout to be copied is opened first: one that cannot be taken (missing, a link, far too
        // large) is told before anything is asked, and the layout the copy was to replace stays.
        const TFd in(print.OpenFile(sourceFile));
        const std::optional<qint64> size = OpenFileSize(in.Get());
        if (!size || *size > kLayoutMaxSize) {
            ShowError(QString::fromUtf8(kCopyLayoutFailed).arg(source, target) +
                      QString::fromUtf8(kCopySourceUnreadable));
            return -1;
        }
        // A file of the same name in another case is the same layout to the user: it is asked
        // about and replaced, not left beside a second one.
        const QString existingName = NameInFolder(print, window.edtNazevSouboru->text() + ext);
        const QString existing = existingName.isEmpty() ? QString() : Session().PrintFolder + existingName;
        if (!existing.isEmpty() && !AskQuestion(QString::fromUtf8(kOverwriteLayout).arg(existing))) continue;
        // Asked, the user may have taken his time: a folder swapped meanwhile loses nothing of its
        // own and gains no copy.
        if (!print.StillReached()) {
            ShowError(QString::fromUtf8(kPrintFolderReplaced).arg(Session().PrintFolder));
            return -1;
        }
        // Replacing the target must never replace the layout it is to be a copy of.
        if (!existing.isEmpty() && SameFileAt(print, existingName, in.Get())) break;
        // The copy is written whole beside the old layout and takes its name in one rename, so a copy
        // that fails leaves the old layout as it was. Where nothing stood when the user was asked,
        // whatever stands there by now (a link planted meanwhile) fails the copy instead of being
        // replaced.
        // The bound holds to the last byte copied, not only when the layout was opened: a file another
        // station keeps writing meanwhile is not copied without end.
        TCopyOptions options;
        options.Place = existing.isEmpty() ? TPlaceMode::NoReplace : TPlaceMode::Replace;
        options.MaxSize = kLayoutMaxSize;
        TPlacedFile out(print, existing.isEmpty() ? ExtractFileName(target) : existingName);
        if (!out.Open() || !CopyOpenFile(in.Get(), out, options)) {
            const std::optional<qint64> grown = OpenFileSize(in.Get());
            ShowError(QString::fromUtf8(kCopyLayoutFailed).arg(source, target) +
                      (grown && *grown > kLayoutMaxSize
                           ? QString::fromUtf8(kCopySourceGrown).arg(kLayoutMaxSize / kMegabyte)
                           : QString()));
            return -1;
        }
        break;
    }
    if (copy || add)
        mtSestava.Append();
    else
        mtSestava.Edit();
    mtSestava.FieldByName("Nazev")->SetAsString(window.edtNazevSestavy->text());
    mtSestava.FieldByName("Popis")->SetAsString(window.edtPopisSestavy->toPlainText());
    mtSestava.FieldByName("Soubor")->SetAsString(window.edtNazevSouboru->text());
    mtSestava.FieldByName("Original")->SetAsBoolean(false);
    mtSestava.FieldByName("TypSest")->SetAsInteger(window.cbxTypSest->currentIndex() + 1);
    if (copy || add) mtSestava.FieldByName("ID")->SetAsInteger(0);
    mtSestava.Post();
    mtSestavaTag = 1;
    return 0;
}
