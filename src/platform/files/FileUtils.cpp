/*
 * Path helpers and file copies for the program's file code. The name helpers only cut strings at
 * the last "/" and ".". Each copy opens its source, either by name or through OpenFileUnder from a
 * root. CopyOpened then refuses a copy onto itself, and a taken name when the options ask for
 * that. Otherwise it hands the open source to CopyOpenFile, which streams it into a TPlacedFile
 * and commits it as the options say. PrivateCopyOf uses the same streaming with owner-only bits.
 * LiesUnderWithoutLinks and ForceDirectoriesUnder both split a path below its root with
 * PartsBelow.
 */
#include "platform/files/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>

QString IncludeTrailingPathDelimiter(const QString& path) {
    return path.isEmpty() || path.endsWith('/') ? path : path + '/';
}

QString ExtractFilePath(const QString& path) { return path.left(path.lastIndexOf('/') + 1); }

QString ExtractFileName(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// An extension counts only when the last dot lies after the last "/": "a.b/c" has its dot at 1 and
// its slash at 3, so it has none. With no "/" the slash index is -1, so any dot counts, and
// "/.bashrc" yields ".bashrc".
QString ExtractFileExt(const QString& path) {
    const qsizetype dot = path.lastIndexOf('.');
    return dot > path.lastIndexOf('/') ? path.mid(dot) : QString();
}

// Uses the same test as ExtractFileExt, so "dir.x/name" with ".txt" becomes "dir.x/name.txt" and
// the folder's dot is left alone.
QString ChangeFileExt(const QString& path, const QString& ext) {
    const qsizetype dot = path.lastIndexOf('.');
    return (dot > path.lastIndexOf('/') ? path.left(dot) : path) + ext;
}

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool DirectoryExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool ForceDirectories(const QString& path) {
    if (path.isEmpty()) return false;
    return QDir().mkpath(path) && DirectoryExists(path);
}

// The children's results are ignored; a child that stays makes the final rmdir fail, so the whole
// call answers false. ENOENT at either step counts as success, since the entry is gone either way.
bool DeleteTree(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(native.constData()) == 0 || errno == ENOENT;
    const QStringList names =
        QDir(QFile::decodeName(native))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) DeleteTree(QFile::decodeName(native) + "/" + name);
    return ::rmdir(native.constData()) == 0 || errno == ENOENT;
}

bool SameFileName(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo ia(a), ib(b);
    // Only an existing path is resolved through links; a missing one is merely cleaned and made
    // absolute.
    const QString ca = ia.exists() ? ia.canonicalFilePath() : QDir::cleanPath(ia.absoluteFilePath());
    const QString cb = ib.exists() ? ib.canonicalFilePath() : QDir::cleanPath(ib.absoluteFilePath());
    return ca == cb;
}

QString FindFileCaseInsensitive(const QString& folder, const QString& name) {
    // A name that is not plain is never looked up, so the lookup cannot leave the folder.
    if (!IsPlainName(name)) return QString();
    const QString base = IncludeTrailingPathDelimiter(folder.isEmpty() ? QString(".") : folder);
    if (QFileInfo::exists(base + name)) return base + name;
    // Entries come sorted by name, so among several case-insensitive matches the first in that
    // order wins.
    const QStringList entries = QDir(base).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return base + entry;
    return QString();
}

namespace {

// The copy proper, from a source already open.
bool CopyOpened(QFile& in, const QString& source, const QString& target, const TCopyOptions& options) {
    if (options.Place == TPlaceMode::NoReplace && NameTaken(target)) return false;
    // A link at the target's name is replaced, not written through: it is no copy of the source
    // even when it points there.
    if (!IsSymLinkAt(target) && SameFileName(source, target)) return false;
    TPlacedFile out(target, options.TargetRoot);
    return out.Open(options.MakeFolders) && CopyOpenFile(in.handle(), out, options);
}

// The components of `path` below `root`; nothing when the path does not begin with the root or
// climbs with "..".
std::optional<QStringList> PartsBelow(const QString& path, const QString& root) {
    // With root "/data", the path "/data/a/./b" gives ["a","b"]. "/data2/x" fails because the base
    // ends in "/". The root itself gives an empty list, and an empty root is refused.
    const QString base = IncludeTrailingPathDelimiter(root);
    if (root.isEmpty() || !path.startsWith(base)) return std::nullopt;
    QStringList parts;
    for (const QString& part : path.mid(base.size()).split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) return std::nullopt;
        if (part != QLatin1String(".")) parts << part;
    }
    return parts;
}

}  // namespace

bool CopyOpenFile(int in, TPlacedFile& out, const TCopyOptions& options) {
    // Taken from the open file itself: the name may lead elsewhere by now.
    struct stat st {};
    const bool stated = ::fstat(in, &st) == 0;
    // With a size limit, a source whose size cannot be read is refused rather than copied
    // unchecked.
    if (options.MaxSize && (!stated || st.st_size > *options.MaxSize)) return false;
    char buffer[64 * 1024];
    // pread at an explicit offset reads from the start whatever the descriptor's own position is.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(in, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        // The limit is checked again while reading, for a file that grows after fstat: with a
        // limit of 100 and a size of 90, a read reaching 120 fails the copy.
        if (options.MaxSize && at + n > *options.MaxSize) return false;
        if (!out.Write(buffer, n)) return false;
        at += n;
    }
    if (stated)
        out.SetModified(
            QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000));
    if (options.Mode) out.SetMode(*options.Mode);
    out.SetDurable(options.Durable);
    return out.Commit(options.Place);
}

std::optional<QString> PrivateCopyOf(int file, const QString& privateFolder, const QString& name,
                                     std::optional<qint64> maxSize) {
    // A plain name keeps the copy directly inside the private folder.
    if (file < 0 || privateFolder.isEmpty() || !IsPlainName(name)) return std::nullopt;
    const QString target = IncludeTrailingPathDelimiter(privateFolder) + name;
    TPlacedFile out(target);
    TCopyOptions options;
    constexpr mode_t kOwnerOnly = 0600;
    options.Mode = kOwnerOnly;
    options.MaxSize = maxSize;
    if (!out.Open() || !CopyOpenFile(file, out, options)) return std::nullopt;
    return target;
}

bool CopyFileSafely(const QString& source, const QString& target, const TCopyOptions& options) {
    QFile in;
    // Only the default options open the source by name and follow links; every other case goes
    // through OpenFileUnder, with the root possibly empty.
    if (options.FollowSourceLink && options.SourceRoot.isEmpty()) {
        in.setFileName(source);
        if (!in.open(QIODevice::ReadOnly)) return false;
    } else {
        const int fd = OpenFileUnder(source, options.SourceRoot);
        if (fd < 0) return false;
        // When QFile fails to take the descriptor it does not own it, so it is closed here.
        if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
    }
    return CopyOpened(in, source, target, options);
}

bool CopyFileKeepDate(const QString& source, const QString& target, bool failIfExists) {
    TCopyOptions options;
    if (failIfExists) options.Place = TPlaceMode::NoReplace;
    return CopyFileSafely(source, target, options);
}

bool CopyRegularFile(const QString& source, const QString& target) {
    TCopyOptions options;
    options.FollowSourceLink = false;
    return CopyFileSafely(source, target, options);
}

bool LiesUnderWithoutLinks(const QString& path, const QString& root) {
    const std::optional<QStringList> parts = PartsBelow(path, root);
    if (!parts) return false;
    QString walked = QDir::cleanPath(root);
    for (const QString& part : *parts) {
        walked += '/' + part;
        struct stat st {};
        // A missing component ends the walk as sound, because nothing below it exists yet; any
        // other lstat error answers true only by ENOENT, so it fails.
        if (::lstat(QFile::encodeName(walked).constData(), &st) != 0) return errno == ENOENT;
        if (S_ISLNK(st.st_mode)) return false;
    }
    return true;
}

bool ForceDirectoriesUnder(const QString& folder, const QString& root) {
    // The cheap path check comes first; making folders is tried only below a root that exists.
    return PartsBelow(folder, root) && DirectoryExists(root) && MakeFoldersUnder(folder, root);
}

QList<QByteArray> NamesInFolder(int folder) {
    QList<QByteArray> names;
    // The listing takes its own descriptor and closes it; the caller's stays open.
    const int listing = ::dup(folder);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        // When fdopendir fails it has not taken the duplicate, so the duplicate is closed here.
        if (listing >= 0) ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names.append(name);
    }
    ::closedir(dir);
    return names;
}
