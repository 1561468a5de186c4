// The e-mail of an offer: its PDF made by the report program, the recipient and the documents the
// offer's source proposes, and the hand-over to the desktop's mail client.

#include "exchange/PoslatMail.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "addressbook/AddressBookApi.h"
#include "core/DataFolder.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/Working.h"
#include "exchange/Tisk.h"
#include "platform/data/Field.h"
#include "platform/files/FileUtils.h"
#include "platform/files/PrivateFolder.h"
#include "platform/files/SharedRead.h"
#include "platform/files/SharedWrite.h"
#include "platform/shell/DesktopHelper.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "widgets/FormKit.h"

namespace {

constexpr int kPathLength = 255;

// The PDF is ready when the mail program is not: the user may still send it another way.
void OfferPdfInstead(TMailResult result, const QString& pdf, const QString& name) {
    const char* reason = result == TMailResult::NoMailProgram ? kNoMailProgram : kMailProgramFailed;
    if (!AskQuestion(QString::fromUtf8(reason) + QString::fromUtf8(kSavePdfInstead))) return;
    const QString number = name.trimmed();
    // A bare name: the chooser puts it into the folder the last offer's PDF went to.
    const QString proposed = (number.isEmpty() ? QFileInfo(pdf).completeBaseName() : number) + ".pdf";
    const QString target =
        SaveFileDialog(QApplication::activeWindow(), QString::fromUtf8(kSavePdfTitle), proposed,
                       FileDialogFilter(QString::fromUtf8(kSavePdfFilter)), {}, TFileDialogPurpose::OfferPdf);
    if (target.isEmpty()) return;
    // The file dialog has asked before an existing file is replaced.
    if (QFileInfo(target) != QFileInfo(pdf)) QFile::remove(target);
    if (!QFile::copy(pdf, target)) {
        ShowError(QString::fromUtf8(kPdfNotSaved).arg(target));
        return;
    }
    ShowInformation(QString::fromUtf8(kPdfSaved).arg(target));
}

// An attachment opened for its copy: nothing is read through a link, not at the file's own name,
// and inside the data folder not at any folder on the way either. -1 when it cannot be opened so.
int OpenAttachment(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const QString root = SharedRootOf(clean);
    return OpenFileUnder(root.isEmpty() ? path : clean, root);
}

// The attachment's copy in the outbox, under its own name in a folder of its own (two documents
// may share a name), copied from what was opened; empty when it cannot be made.
QString AttachmentCopy(int file, const QString& path, const QString& outbox, int number,
                       std::optional<qint64> maxSize) {
    const QString target = outbox + QString::number(number) + "/" + ExtractFileName(path);
    TCopyOptions options;
    options.MaxSize = maxSize;
    TPlacedFile out(target, outbox);
    return out.Open(true) && CopyOpenFile(file, out, options) ? target : QString();
}

// The mail program says at once when it refuses the message; meanwhile the windows are painted and
// nothing behind the working window can be started twice. Its "<zrušit>" ends the wait as its time
// would: a helper still running then has the message open.
TMailResult HandOver(const TMailMessage& message, const TMailLateEnd& lateEnd) {
    TWorkingWait wait(QString::fromUtf8(kGeneratingMail));
    return MailSender(message, lateEnd);
}

// The user is back at his work when the mail program gives up: he learns which offer did not go.
void TellLateEnd(const QString& offer, TMailResult result) {
    if (result == TMailResult::NoMailProgram)
        ShowError(QString::fromUtf8(kLateNoMailProgram).arg(offer));
    else if (result != TMailResult::Handed)
        ShowError(QString::fromUtf8(kLateMailFailed).arg(offer));
}

TMailResult MailResultOf(TDesktopHandOver handOver) {
    switch (handOver) {
        case TDesktopHandOver::Taken:
            return TMailResult::Handed;
        case TDesktopHandOver::UnderWay:
            return TMailResult::UnderWay;
        case TDesktopHandOver::NoHelper:
        case TDesktopHandOver::NoProgram:
            return TMailResult::NoMailProgram;
        default:
            return TMailResult::Failed;
    }
}

// The user's own data folder (not the program's, which a portable install may share).
QString OutboxParent() {
    return IncludeTrailingPathDelimiter(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

// A fresh folder for one mail's attachments in the outbox, which is first cleared of mails old
// enough to have been read; empty when none can be made.
QString NewMailFolder() {
    const QString outbox = MailOutboxFolder();
    if (outbox.isEmpty()) return {};
    RemovePrivateFoldersOlderThan(outbox, QString::fromLatin1(kOutboxPrefix),
                                  QDateTime::currentDateTime().addDays(-kOutboxKeepDays));
    return MakePrivateFolderIn(outbox, QString::fromLatin1(kOutboxPrefix));
}

}  // namespace

int MailHandOverMs = kMailHandOverMs;

std::function<TMailResult(const TMailMessage&, const TMailLateEnd&)> MailSender =
    [](const TMailMessage& message, const TMailLateEnd& lateEnd) {
        // The window has refused such an address already; an option or a header in its place would
        // make the helper print its help and end "successfully", or add what the user never saw.
        const std::optional<QStringList> recipients = MailRecipientsOf(message.To);
        if (!recipients) return TMailResult::Failed;
        QStringList arguments;
        for (const QString& file : message.Attachments) arguments << "--attach" << DesktopFileArgument(file);
        arguments << *recipients;
        TDesktopWatch watch;
        watch.GraceMs = MailHandOverMs;
        watch.StopWaiting = [] { return Session().WorkingCancelled; };
        watch.LateEnd = [lateEnd](TDesktopHandOver handOver) {
            if (lateEnd) lateEnd(MailResultOf(handOver));
        };
        if (!message.Outbox.isEmpty()) watch.OutputFile = message.Outbox + "xdg-email.log";
        return MailResultOf(HandToDesktopAndWatch("xdg-email", arguments, watch));
    };

QString MailOutboxFolder() { return LastingPrivateFolder(OutboxParent(), QString::fromLatin1(kOutboxName)); }

QString OfferPdfPath() { return Session().PrivateTempFolder + "nabidka.pdf"; }

TfrmPoslatMail::TfrmPoslatMail(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmPoslatMail");
    setWindowTitle(QString::fromUtf8(kMailCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("E-mailová adresa"), this));
    edtEmailAdresa = TextEntry(this, "edtEmailAdresa");
    layout->addWidget(edtEmailAdresa);
    chckPripojDoc = CheckOption(this, "chckPripojDoc", QString::fromUtf8("připojit i dokumenty z nabídky"));
    layout->addWidget(chckPripojDoc);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = AddButton(this, buttons, "btnOk", "OK", QKeySequence(Qt::Key_Return));
    btnStorno = AddButton(this, buttons, "btnStorno", "Storno", QKeySequence(Qt::Key_Escape));
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmPoslatMail::acbtnOkExecute);
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    AddPurchasePriceAction(this);
    mtAttach.FieldDefs().Add("File", ftString, kPathLength);
    mtAttach.CreateTable();
}

void TfrmPoslatMail::acbtnOkExecute() {
    const QString address = edtEmailAdresa->text().trimmed();
    if (address.isEmpty()) {
        ShowWarning(QString::fromUtf8(kEnterEmail));
        return;
    }
    if (!MailRecipientsOf(address)) {
        // The address proposed from the customer's card is that card's, and the user is to mend it there.
        const char* field = address == CustomerAddress.trimmed() ? kCustomerEmailField : kTypedEmailField;
        ShowWarning(QString::fromUtf8(kNotMailAddress).arg(QString::fromUtf8(field), address));
        return;
    }
    accept();
}

int SendOfferByEmail(TfrmTisk& dialog) {
    const TPrintSource& source = dialog.Source();
    const std::optional<TMailDraft> draft = source.MailDraft ? source.MailDraft() : std::nullopt;
    if (!draft) return -1;
    const QString pdf = OfferPdfPath();
    QFile::remove(pdf);
    if (FileExists(pdf)) {
        ShowError(QString::fromUtf8(kCannotOverwriteTemp).arg(pdf));
        return -1;
    }
    if (dialog.PrepareReportData("PDFEXPORT", pdf) != 0 || !dialog.RunReportPrinter()) return -1;

    TfrmPoslatMail window(&dialog);
    window.mtAttach.Close();
    window.mtAttach.Open();
    window.mtAttach.Append();
    window.mtAttach.FieldByName("File")->SetAsString(pdf);
    window.mtAttach.Post();
    window.CustomerAddress = draft->To;
    window.edtEmailAdresa->setText(draft->To);
    window.chckPripojDoc->setChecked(false);
    window.edtEmailAdresa->setFocus();
    if (window.exec() != QDialog::Accepted) return -1;

    TWorkingShown working(QString::fromUtf8(kGeneratingMail));
    if (window.chckPripojDoc->isChecked()) {
        for (const QString& refusal : draft->Refusals) {
            working.Hide();
            if (!AskQuestion(refusal)) return -1;
        }
        for (const QString& path : draft->Documents) {
            if (draft->Outside.contains(path)) {
                working.Hide();
                if (!AskQuestion(QString::fromUtf8(kOutsideLinkMail).arg(path))) continue;
            }
            window.mtAttach.Append();
            window.mtAttach.FieldByName("File")->SetAsString(path);
            window.mtAttach.Post();
        }
    }
    // Every attachment is opened and judged before anything is copied, so the user is asked about
    // all of them at once and a file refused for its size is never read. The offer's PDF is this
    // program's own and always goes; a document larger than a mail may carry is left out.
    struct TAttachment {
        QString path;
        TFd file;
        std::optional<qint64> maxSize;
    };
    std::vector<TAttachment> attachments;
    for (window.mtAttach.First(); !window.mtAttach.Eof(); window.mtAttach.Next()) {
        const QString path = window.mtAttach.FieldByName("File")->AsString();
        const std::optional<qint64> maxSize =
            path == pdf ? std::nullopt : std::optional<qint64>(kMailAttachmentMaxSize);
        QString refusal = QString::fromUtf8(kMissingAttachment).arg(path);
        if (FileExists(path)) {
            TFd file(OpenAttachment(path));
            const std::optional<qint64> size = OpenFileSize(file.Get());
            if (size && (!maxSize || *size <= *maxSize)) {
                attachments.push_back({path, std::move(file), maxSize});
                continue;
            }
            refusal = size ? QString::fromUtf8(kAttachmentTooLarge)
                                 .arg(path, QString::number(kMailAttachmentMaxSize / kMegabyte))
                           : QString::fromUtf8(kAttachmentNotCopied).arg(path);
        }
        working.Hide();
        if (!AskQuestion(refusal)) return -1;
    }
    TMailMessage message;
    message.To = window.edtEmailAdresa->text().trimmed();
    // The mail program reads the files later, by their paths: each goes as it is now, copied into a
    // folder of the user's own, so a document another station swaps for a link meanwhile cannot
    // send the user's file in its place. The folder outlives the program: the user may close it
    // while he still writes the mail.
    const QString outbox = NewMailFolder();
    if (outbox.isEmpty()) {
        working.Hide();
        ShowError(QString::fromUtf8(kOutboxNotMade).arg(OutboxParent() + QString::fromLatin1(kOutboxName)));
        return -1;
    }
    // Nothing of a mail that never reached the mail program stays behind.
    auto removeOutbox = qScopeGuard([&outbox] { DeleteTree(outbox); });
    message.Outbox = outbox;
    int number = 0;
    for (const TAttachment& attachment : attachments) {
        // The bound holds to the last byte: a document another station keeps writing is not copied
        // without end.
        const QString copy =
            AttachmentCopy(attachment.file.Get(), attachment.path, outbox, ++number, attachment.maxSize);
        if (!copy.isEmpty()) {
            message.Attachments << copy;
            continue;
        }
        working.Hide();
        if (!AskQuestion(QString::fromUtf8(kAttachmentNotCopied).arg(attachment.path))) return -1;
    }
    working.Hide();
    const QString offer = draft->Name.trimmed();
    const TMailResult result = HandOver(message, [offer](TMailResult late) { TellLateEnd(offer, late); });
    if (result == TMailResult::Handed || result == TMailResult::UnderWay) {
        // The mail program may read the attachments until the user sends the mail.
        removeOutbox.dismiss();
        if (source.RecordSent) source.RecordSent();
    } else {
        OfferPdfInstead(result, pdf, draft->Name);
    }
    return 0;
}
