#include "addressbook/Dokumenty.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>

#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedWrite.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"

namespace {

// The shell answers this when no program is associated with the file type.
constexpr int kShellNoAssociation = 31;
// Icons are taken at the large size and shrunk, so every file type gets the same small picture.
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
const char* const kHttp = "http://";

QString RecordId(TDataSet& list) {
    if (!list.Active() || list.IsEmpty()) return {};
    return list.FieldByName("ID")->AsString();
}

}  // namespace

QString GetDocumentFolder(TDocumentFolderMode mode) {
    const QString firmFolder = Session().DataFolder + "Dokumenty/" + Session().CurrentFirm + "/";
    switch (mode) {
        case TDocumentFolderMode::Firm: {
            const QString id = RecordId(MainData().adqAdresar);
            return id.isEmpty() ? QString() : firmFolder + id + "/";
        }
        case TDocumentFolderMode::Offer: {
            const QString id = RecordId(MainData().adqNabidky);
            return id.isEmpty() ? QString() : firmFolder + "Nabidky/" + id + "/";
        }
    }
    return {};
}

namespace {

constexpr qsizetype kTokenLength = 16;

// The token's letters by their plain Latin capitals only: one rule for every route, which no
// character of another alphabet can satisfy.
bool BeginsWithToken(QStringView stored) {
    const QLatin1StringView token(kSharedFolderToken);
    if (stored.size() < token.size()) return false;
    for (qsizetype i = 0; i < token.size(); ++i) {
        char16_t c = stored[i].unicode();
        if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
        if (c != char16_t(token[i].unicode())) return false;
    }
    return true;
}

// A beginning that some Unicode case rule would take for the token while the plain one does not.
bool LooksLikeToken(const QString& stored) {
    const QString token = QString::fromLatin1(kSharedFolderToken);
    for (qsizetype length = kTokenLength - 1; length <= kTokenLength + 1; ++length) {
        const QString head = stored.left(length);
        if (head.toUpper() == token || head.toCaseFolded() == token.toCaseFolded() ||
            head.compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Whether the link's file lies in the record's folder and in the data folder with no link on the way
// (a full path is the user's own choice). An answer for this moment only: a route that reads or
// writes the file reaches it again through what it opens, and a path that goes to another program
// by name is looked at again right before it goes.
bool WayHasNoLinks(const TDocumentLink& link, const QString& folder) {
    return link.Kind == TLinkKind::FullPath || (LiesUnderWithoutLinks(link.Path, folder) &&
                                                LiesUnderWithoutLinks(link.Path, Session().DataFolder));
}

// Gives the file to the program the desktop opens it with.
void HandOver(const QString& path) {
    // Other failures of the desktop pass silently: the user sees that nothing opened.
    if (ShellOpen(path) == kShellNoAssociation) ShowInformation(QString::fromUtf8(kNoAssociation).arg(path));
}

}  // namespace

bool IsSharedFolderPath(const QString& stored) { return BeginsWithToken(stored); }

std::optional<TDocumentLink> ResolveDocumentLink(const QString& stored, const QString& folder) {
    if (!BeginsWithToken(stored)) {
        if (LooksLikeToken(stored)) return std::nullopt;
        return TDocumentLink{TLinkKind::FullPath, stored};
    }
    if (folder.isEmpty()) return std::nullopt;
    // The whole rest of the text, however long: what is checked is what is used.
    const TDocumentLink link{TLinkKind::SharedFolder, folder + stored.mid(kTokenLength)};
    if (!WayHasNoLinks(link, folder)) return std::nullopt;
    return link;
}

void OpenDocumentFile(const QString& path) {
    if (!FileExists(path)) {
        ShowWarning(QString::fromUtf8(kFileMissing).arg(path));
        return;
    }
    HandOver(path);
}

void OpenDocumentLink(const QString& stored, const QString& folder) {
    const std::optional<TDocumentLink> link = ResolveDocumentLink(stored, folder);
    if (!link) {
        ShowWarning(QString::fromUtf8(kLinkLeavesOpen).arg(stored, folder));
        return;
    }
    if (!FileExists(link->Path)) {
        ShowWarning(QString::fromUtf8(kFileMissing).arg(link->Path));
        return;
    }
    // The document's program opens it by its name and saves it back there: nothing the program
    // opened can go with it. So the way through the shared folder is looked at once more as the
    // very last thing before the hand-over, and a link planted since the first look is refused as
    // one planted before it.
    if (!WayHasNoLinks(*link, folder)) {
        ShowWarning(QString::fromUtf8(kLinkLeavesOpen).arg(stored, folder));
        return;
    }
    HandOver(link->Path);
}

void OpenWebAddress(const QString& text, const QString& field) {
    // An empty field opens the browser on nothing, as it always has.
    if (text.trimmed().isEmpty()) {
        OpenUrl(QLatin1String(kHttp));
        return;
    }
    // The field is stored data that any station may have written: only a web page is opened from
    // it, never a file, a share or another kind of address.
    const std::optional<QString> address = WebAddressOf(text);
    if (!address) {
        ShowWarning(QString::fromUtf8(kNotWebAddress).arg(field, text));
        return;
    }
    OpenUrl(*address);
}

void SendMailTo(const QString& address, const QString& field) {
    // "?attach=" or "?bcc=" after the address would add a file or a hidden recipient to the
    // message the user only sees as a compose window.
    const std::optional<QStringList> recipients = MailRecipientsOf(address);
    if (!recipients) {
        ShowWarning(QString::fromUtf8(kNotMailAddress).arg(field, address));
        return;
    }
    OpenUrl("mailto:" + recipients->join(u','));
}

QImage DrawFileIcon(const QString& path) {
    QImage large(kLargeIcon, kLargeIcon, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::transparent);
    if (FileExists(path)) {
        const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
        QPainter painter(&large);
        icon.paint(&painter, QRect(0, 0, kLargeIcon, kLargeIcon));
    }
    QImage small(kSmallIcon, kSmallIcon, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    QPainter painter(&small);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, kSmallIcon, kSmallIcon), large);
    return small;
}

QByteArray FileIconBytes(const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    DrawFileIcon(path).save(&buffer, "PNG");
    return bytes;
}

QByteArray DocumentLinkIconBytes(const QString& stored, const QString& folder) {
    const std::optional<TDocumentLink> link = ResolveDocumentLink(stored, folder);
    return FileIconBytes(link ? link->Path : QString());
}

void PrepareDocumentTable(TMemTable& documents) {
    documents.Close();
    TFieldDefs& defs = documents.FieldDefs();
    defs.Clear();
    defs.Add("Popis", ftString, 50);
    defs.Add("File", ftString, 255);
    defs.Add("Empty", ftString, 1);
    defs.Add("CopyFile", ftBoolean);
    defs.Add("SmallIcon", ftGraphic);
    defs.Add("ID", ftInteger);
    documents.IndexDefs().clear();
    documents.AddIndex("Popis", "Popis");
    documents.AddIndex("ID", "ID");
    documents.CreateTable();
}

namespace {

// The shared folder lies under the data folder, which every station can write: a source there may
// have been replaced by a link since it was linked, and the target's folders may have been. So the
// record's folder and the source are each opened once, and the replace question, the removal of
// the old copy and the copy itself all go through what was opened.
bool CopyOneDocument(const QString& source, const QString& folder, QString& target) {
    const QString data = Session().DataFolder;
    const QString name = ExtractFileName(source);
    target = folder + name;
    bool failed = false;
    TSharedFolder into;
    if (!into.Open(folder, data, true)) {
        ShowError(QString::fromUtf8(kCannotMakeSharedFolder).arg(folder));
        failed = true;
    }
    QCoreApplication::processEvents();
    TFd in;
    const QString clean = QDir::cleanPath(source);
    const QString sourceRoot = SharedRootOf(clean);
    if (!FileExists(source)) {
        ShowError(QString::fromUtf8(kSourceMissing).arg(source));
        failed = true;
    } else if (QFileInfo(source).isSymLink()) {
        ShowError(QString::fromUtf8(kSourceIsLink).arg(source));
        failed = true;
    } else if (in = TFd(OpenFileUnder(sourceRoot.isEmpty() ? source : clean, sourceRoot)); in.Get() < 0) {
        ShowError(sourceRoot.isEmpty() ? QString::fromUtf8(kSourceMissing).arg(source)
                                       : QString::fromUtf8(kLinkLeavesCopy).arg(source, data));
        failed = true;
    }
    QCoreApplication::processEvents();
    // The same file under two spellings ("..", a link) is still the same file: deleting the
    // "existing copy" would delete the only one.
    if (into.IsOpen() && in.Get() >= 0 && SameFileAt(into, name, in.Get())) {
        ShowError(QString::fromUtf8(kSameSourceAndTarget));
        failed = true;
    }
    QCoreApplication::processEvents();
    if (failed) return false;
    // A link standing at the target's name goes itself, removed here or replaced by the copy: the
    // file it points to is never touched. Only one that leads to a file is asked about.
    const std::optional<struct stat> standing = into.StatAt(name);
    if (standing && (!S_ISLNK(standing->st_mode) || QFileInfo::exists(target))) {
        if (!AskQuestion(QString::fromUtf8(kOverwriteQuestion).arg(target))) return false;
        // The user took his time: the folder he was asked about must still be the record's before
        // anything in it goes.
        if (!into.StillReached()) {
            ShowError(QString::fromUtf8(kFolderReplaced).arg(folder, source));
            return false;
        }
        into.Remove(name);
        if (into.Taken(name)) {
            ShowError(QString::fromUtf8(kCannotOverwrite).arg(target));
            return false;
        }
    }
    TPlacedFile out(into, name);
    if (!into.StillReached()) {
        ShowError(QString::fromUtf8(kFolderReplaced).arg(folder, source));
        return false;
    }
    if (!out.Open() || !CopyOpenFile(in.Get(), out, TCopyOptions()) || !into.Taken(name)) {
        ShowError(QString::fromUtf8(kCopyFailed).arg(source, target));
        return false;
    }
    return true;
}

}  // namespace

bool CopyDocumentIntoFolder(const QString& source, const QString& folder, QString& target) {
    if (folder.isEmpty()) return false;
    // A row may still hold the token (a link typed with it and flagged for copying): it is read as
    // every other route reads it.
    const std::optional<TDocumentLink> link = ResolveDocumentLink(source, folder);
    if (!link) {
        ShowError(QString::fromUtf8(kLinkLeavesCopy).arg(source, folder));
        return false;
    }
    return CopyOneDocument(link->Path, folder, target);
}

void CopyDocumentsToSharedFolder(TMemTable& documents, TDocumentFolderMode mode) {
    const QString folder = GetDocumentFolder(mode);
    for (documents.First(); !documents.Eof(); documents.Next()) {
        if (!documents.FieldByName("CopyFile")->AsBoolean()) continue;
        const QString source = documents.FieldByName("File")->AsString();
        QString target;
        const bool copied = CopyDocumentIntoFolder(source, folder, target);
        documents.Edit();
        if (copied) documents.FieldByName("File")->SetAsString(kSharedFolderToken + ExtractFileName(target));
        documents.FieldByName("CopyFile")->SetAsBoolean(false);
        documents.Post();
        QCoreApplication::processEvents();
    }
}
