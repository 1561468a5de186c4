#include "pricelist/KartaZasobyObrazek.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "core/DataFolder.h"
#include "core/FirmSettings.h"
#include "core/Session.h"
#include "platform/files/FileUtils.h"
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
    constexpr qint64 kAnySize = std::numeric_limits<qint64>::max();
    return file_.Get() < 0 ? QByteArray() : ReadOpenFile(file_.Get(), kAnySize).value_or(QByteArray());
}

std::optional<QString> TItemPicture::PrivateCopy(const QString& name) const {
    if (file_.Get() < 0) return std::nullopt;
    if (Session().PrivateTempFolder.isEmpty() && !PreparePrivateTempFolder()) return std::nullopt;
    return PrivateCopyOf(file_.Get(), Session().PrivateTempFolder, name);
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
    const int file = store.OpenFile(name);
    return file < 0 ? TItemPicture(Missing) : TItemPicture(Opened, file);
}

std::optional<QString> ItemPictureForPrint(const QString& name) {
    return OpenItemPicture(name).PrivateCopy(name);
}

QString StorePicture(const QString& sourcePath, const QString& folder) {
    const QString root = SharedRootOf(folder);
    if (!MakeStoreFolder(folder, root)) {
        ShowError(QString::fromUtf8(kPictureFolderFailed) + folder);
        return QString();
    }

    const QString chosen = QFileInfo(sourcePath).fileName();
    const QString name = CutPictureName(chosen);
    if (name != chosen) ShowWarning(QString::fromUtf8(kPictureNameCut).arg(kPictureNameMaxLength).arg(name));

    const QString target = folder + name;
    const bool exists = QFileInfo::exists(target);
    // The file already in the store under its own name is kept as it is: copying a file over
    // itself would empty it. Names differing only in letter case are different files here. A link
    // at the name is never the stored picture, wherever it points.
    const bool same = exists && !IsSymLinkAt(target) &&
                      QFileInfo(sourcePath).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
    if (!same) {
        if (exists && !AskQuestion(QString::fromUtf8(kPictureOverwrite).arg(name))) return QString();
        // Whatever stands at the name, a link too (dangling or not), is replaced by the copy and
        // never written through: another station may have planted it there.
        // The copy is written beside the stored picture and takes its place only when it is whole:
        // other items and the price-list print show the stored one, so a failed copy must leave it.
        TCopyOptions options;
        options.TargetRoot = root;
        if (!CopyFileSafely(sourcePath, target, options)) {
            ShowError(QString::fromUtf8(kPictureCopyFailed).arg(sourcePath, target));
            return QString();
        }
    }
    return name;
}
