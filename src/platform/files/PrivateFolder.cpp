#include "platform/files/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/files/FileUtils.h"

namespace {

// A base folder is fit when it is a folder of this user that nobody else may write into; the
// session's runtime folder normally is, one pointed elsewhere by a careless setting may not be.
bool FitBase(const QString& base) {
    struct stat st {};
    if (base.isEmpty() || ::stat(QFile::encodeName(base).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The temporary folder to make ours in: TMPDIR, else the system's, each only when it is an absolute
// path to a folder that is there. A relative or missing one would put the private folder under
// whatever folder the program happened to be started in.
QString TemporaryBase() {
    for (const QString& candidate : {qEnvironmentVariable("TMPDIR"), QDir::tempPath()})
        if (QDir::isAbsolutePath(candidate) && QFileInfo(candidate).isDir()) return candidate;
    return QStringLiteral("/tmp");
}

}  // namespace

bool IsOwnPrivateFolder(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

namespace {

QString MakeFolderIn(const QString& base, const QString& prefix, QString* error) {
    // mkdtemp makes a new folder with mode 0700 or fails; it never takes one that is there already.
    QByteArray name = QFile::encodeName(IncludeTrailingPathDelimiter(base) + prefix + "-XXXXXX");
    if (::mkdtemp(name.data()) == nullptr) {
        if (error)
            *error = IncludeTrailingPathDelimiter(base) + " (" +
                     QString::fromLocal8Bit(std::strerror(errno)) + ")";
        return {};
    }
    const QString folder = QFile::decodeName(name);
    if (!IsOwnPrivateFolder(folder)) {
        if (error) *error = folder;
        return {};
    }
    return IncludeTrailingPathDelimiter(folder);
}

}  // namespace

QString MakePrivateFolder(const QString& prefix, QString* error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return MakeFolderIn(FitBase(runtime) ? runtime : TemporaryBase(), prefix, error);
}

QString MakePrivateFolderIn(const QString& parent, const QString& prefix) {
    if (!IsOwnPrivateFolder(parent)) return {};
    return MakeFolderIn(parent, prefix, nullptr);
}

QString LastingPrivateFolder(const QString& parent, const QString& name) {
    if (!QDir::isAbsolutePath(parent) || !QDir().mkpath(parent)) return {};
    const QString folder = IncludeTrailingPathDelimiter(parent) + name;
    // Made closed from the start: a folder made open and closed afterwards could be entered meanwhile.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) return {};
    if (!IsOwnPrivateFolder(folder)) return {};
    return IncludeTrailingPathDelimiter(folder);
}

void RemovePrivateFoldersOlderThan(const QString& folder, const QString& prefix, const QDateTime& before) {
    if (!IsOwnPrivateFolder(folder)) return;
    const QString base = IncludeTrailingPathDelimiter(QDir::cleanPath(folder));
    const QStringList names = QDir(base).entryList(
        {prefix + "-*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        struct stat st {};
        if (::lstat(QFile::encodeName(base + name).constData(), &st) != 0) continue;
        if (st.st_mtime < before.toSecsSinceEpoch()) DeleteTree(base + name);
    }
}
