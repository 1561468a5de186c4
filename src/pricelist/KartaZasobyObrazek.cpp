#include "pricelist/KartaZasobyObrazek.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/DataFolder.h"
#include "core/FirmSettings.h"
#include "core/Session.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedRead.h"
#include "platform/files/SharedWrite.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListApi.h"

QString PictureStoreFolder() {
    QString folder =
        FirmSettings().PictureFolder.isEmpty() ? DefaultPictureFolder() : FirmSettings().PictureFolder;
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

QString CutPictureName(const QString& fileName) {
    if (fileName.size() <= kPictureNameMaxLength) return fileName;
    const int dot = fileName.lastIndexOf('.');
    const QString extension = dot >= 0 ? fileName.mid(dot) : QString();
    return fileName.left(kPictureNameMaxLength - extension.size()) + extension;
}

namespace {

// The store folder, made with its missing levels; inside the data folder through no link planted
// there, so a store swapped for a link never receives a picture.
bool MakeStoreFolder(const QString& folder, const QString& root) {
    if (!root.isEmpty()) return MakeFoldersUnder(folder, root);
    QDir().mkpath(folder);
    return QFileInfo(folder).isDir();
}

}  // namespace

QByteArray TItemPicture::Read() const {
    return file_.Get() < 0 ? QByteArray() : ReadOpenFile(file_.Get(), kPictureMaxSize).value_or(QByteArray());
}

std::optional<QString> TItemPicture::PrivateCopy(const QString& name) const {
    if (file_.Get() < 0 || !IsPlainName(name)) return std::nullopt;
    if (Session().PrivateTempFolder.isEmpty() && !PreparePrivateTempFolder()) return std::nullopt;
    // Read no further than a picture may hold: the file may have grown since its size was looked at.
    return PrivateCopyOf(file_.Get(), Session().PrivateTempFolder, name, kPictureMaxSize);
}

TItemPicture OpenItemPicture(const QString& name) {
    using enum TItemPicture::TState;
    if (!IsPlainName(name)) return TItemPicture(Refused);
    const QString folder = PictureStoreFolder();
    TSharedFolder store;
    // A store that is not there holds no picture; one that cannot be reached without a link lies
    // outside the firm's folders. The look at the way only tells which: nothing is read on it.
    const QString root = SharedRootOf(folder);
    if (!store.Open(folder, root))
        return TItemPicture(root.isEmpty() || LiesUnderWithoutLinks(folder, root) ? Missing : Refused);
    const std::optional<struct stat> st = store.StatAt(name);
    if (!st) return TItemPicture(Missing);
    if (S_ISLNK(st->st_mode)) return TItemPicture(Refused);
    TFd file(store.OpenFile(name));
    const std::optional<qint64> size = OpenFileSize(file.Get());
    if (!size) return TItemPicture(Missing);
    // A file larger than any photograph is nothing the card can show or the print can take: reading
    // or copying it would hold the program up and fill the disk.
    if (*size > kPictureMaxSize) {
        qInfo().noquote() << QString::fromUtf8(kPictureTooLargeLog)
                                 .arg(folder + name)
                                 .arg(*size)
                                 .arg(kPictureMaxSize / kMegabyte);
        return TItemPicture(Missing);
    }
    return TItemPicture(Opened, file.Release());
}

std::optional<QString> ItemPictureForPrint(const QString& name) {
    return OpenItemPicture(name).PrivateCopy(name);
}

QString StorePicture(const QString& sourcePath, const QString& folder) {
    const QString root = SharedRootOf(folder);
    TSharedFolder store;
    // The store is made and then reached once; everything below acts in what was reached, so a store
    // swapped for a link meanwhile never receives the picture.
    if (!MakeStoreFolder(folder, root) || !store.Open(folder, root)) {
        ShowError(QString::fromUtf8(kPictureFolderFailed) + folder);
        return QString();
    }

    // The chosen file is taken only as a file of its own: a link (planted in the store by another
    // station, or anywhere else) would put whatever it points to, a file of the user's, into the
    // store every station reads. It is opened without following a link and copied from what was
    // opened, so it cannot be swapped between the look and the copy.
    TSharedFolder from;
    QString chosen;
    const bool reached = from.OpenFolderOf(sourcePath, SharedRootOf(sourcePath), chosen);
    if (const std::optional<struct stat> st = reached ? from.StatAt(chosen) : std::nullopt;
        st && !S_ISREG(st->st_mode)) {
        ShowError(QString::fromUtf8(kPictureNotRegular).arg(sourcePath));
        return QString();
    }
    const TFd in(reached ? from.OpenFile(chosen) : -1);
    const std::optional<qint64> size = OpenFileSize(in.Get());
    if (size && *size > kPictureMaxSize) {
        ShowError(QString::fromUtf8(kPictureTooLarge).arg(sourcePath).arg(kPictureMaxSize / kMegabyte));
        return QString();
    }

    const QString name = CutPictureName(chosen);
    if (name != chosen) ShowWarning(QString::fromUtf8(kPictureNameCut).arg(kPictureNameMaxLength).arg(name));

    const QString target = folder + name;
    if (!size) {
        ShowError(QString::fromUtf8(kPictureCopyFailed).arg(sourcePath, target));
        return QString();
    }
    // The file already in the store under its own name is kept as it is: copying a file over
    // itself would empty it. Names differing only in letter case are different files here. A link
    // at the name is never the stored picture, wherever it points.
    const bool exists = store.Taken(name);
    if (exists && SameFileAt(store, name, in.Get())) return name;
    // A dangling link names no file: nothing to ask about, and nothing lost when it goes.
    if (exists && QFileInfo::exists(target) && !AskQuestion(QString::fromUtf8(kPictureOverwrite).arg(name)))
        return QString();
    // Asked, the user may have taken his time: a store swapped meanwhile gets no picture.
    if (exists && !store.StillReached()) {
        ShowError(QString::fromUtf8(kPictureFolderFailed) + folder);
        return QString();
    }
    // Whatever stands at the name, a link too (dangling or not), is replaced by the copy and never
    // written through: another station may have planted it there. The copy is written beside the
    // stored picture and takes its place only when it is whole: other items and the price-list print
    // show the stored one, so a failed copy must leave it.
    TPlacedFile out(store, name);
    TCopyOptions options;
    options.MaxSize = kPictureMaxSize;
    if (!out.Open() || !CopyOpenFile(in.Get(), out, options)) {
        ShowError(QString::fromUtf8(kPictureCopyFailed).arg(sourcePath, target));
        return QString();
    }
    return name;
}
