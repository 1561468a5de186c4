#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <utility>

namespace {

struct flock WholeFile(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // to the end of the file, however long it grows
    fl.l_pid = 0;  // must be zero for open-file-description locks
    return fl;
}

// A lock file is never a link: the folder is shared, and a link planted at a lock's name would
// make us open, or create, a file wherever it points.
int OpenFileAt(int folder, const QByteArray& name, int flags) {
    int fd;
    do {
        fd = ::openat(folder, name.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsLinkAt(int folder, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the lock file, making it when asked and missing. A new file is made only where nothing
// stands (O_EXCL); a link standing at the name is removed, never followed, and the caller tries
// again. -1 with errno EAGAIN asks for another round.
int OpenLockFile(int folder, const QByteArray& name, bool create) {
    int fd = OpenFileAt(folder, name, O_RDWR);
    if (fd < 0 && errno == ENOENT && create) fd = OpenFileAt(folder, name, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0 || !create || (errno != ELOOP && errno != EEXIST)) return fd;
    // EEXIST: another station made the file between our two opens, or a dangling link stands there.
    if (IsLinkAt(folder, name)) ::unlinkat(folder, name.constData(), 0);
    errno = EAGAIN;
    return -1;
}

// True when the open file is still the one at its name. A station that found the file stale may
// have deleted it between our open and our lock, and someone may have made a new one there: a
// lock on the old file would then guard nothing.
bool StillAtName(int fd, int folder, const QByteArray& name) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Each round that loses the file to a deleting station starts afresh; that happens only while
// another station is busy at this very path, so a few rounds always suffice in practice, and a
// bound keeps a misbehaving peer from trapping us.
constexpr int kReopenRounds = 100;

}  // namespace

TFileLock::TFileLock(TFileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folder_(std::exchange(other.folder_, -1)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)) {}

TFileLock& TFileLock::operator=(TFileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::move(other.name_);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool TFileLock::Open(const QString& path, bool exclusive, bool create) {
    Release();
    // A lock file named by its full path lies in its folder as the caller named it.
    TSharedFolder folder;
    QString name;
    if (!folder.OpenFolderOf(path, QString(), name)) {
        failure_ = TFailure::CannotOpen;
        return false;
    }
    return Open(folder, name, exclusive, create);
}

bool TFileLock::Open(const TSharedFolder& folder, const QString& name, bool exclusive, bool create) {
    Release();
    const QByteArray native = QFile::encodeName(name);
    if (!folder.IsOpen() || !IsPlainName(name)) {
        failure_ = TFailure::CannotOpen;
        return false;
    }
    for (int round = 0; round < kReopenRounds; ++round) {
        int fd = OpenLockFile(folder.Handle(), native, create);
        if (fd < 0 && errno == EAGAIN) continue;
        // A shared lock needs only read access, so a read-only lock file still serves it.
        if (fd < 0 && !exclusive && (errno == EACCES || errno == EROFS))
            fd = OpenFileAt(folder.Handle(), native, O_RDONLY);
        if (fd < 0) {
            failure_ = TFailure::CannotOpen;
            return false;
        }
        struct flock fl = WholeFile(exclusive ? F_WRLCK : F_RDLCK);
        int rc;
        do {
            rc = ::fcntl(fd, F_OFD_SETLK, &fl);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            const int error = errno;
            ::close(fd);
            failure_ = error == EAGAIN || error == EACCES ? TFailure::InUse : TFailure::CannotOpen;
            return false;
        }
        if (StillAtName(fd, folder.Handle(), native)) {
            // The folder is kept with the lock: the file is removed where it was locked.
            folder_ = ::fcntl(folder.Handle(), F_DUPFD_CLOEXEC, 0);
            if (folder_ < 0) {
                ::close(fd);
                failure_ = TFailure::CannotOpen;
                return false;
            }
            fd_ = fd;
            name_ = native;
            path_ = folder.Path() + name;
            failure_ = TFailure::None;
            return true;
        }
        ::close(fd);
        if (!create) break;  // the file is gone, and we were not asked to make one
    }
    // Gone without a trace and not to be made, or taken from under us round after round: either
    // way someone else is busy with this file.
    failure_ = create ? TFailure::InUse : TFailure::CannotOpen;
    return false;
}

void TFileLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
    fd_ = -1;
    folder_ = -1;
    name_.clear();
    path_.clear();
}

bool TFileLock::RemoveAndRelease() {
    if (fd_ < 0) return false;
    // Nobody else deletes the file while we hold it, so the name in the folder it was locked in
    // still names our file here.
    const bool removed = ::unlinkat(folder_, name_.constData(), 0) == 0;
    Release();
    return removed;
}

bool TestFileLockFree(const QString& path) {
    TSharedFolder folder;
    QString name;
    if (!folder.OpenFolderOf(path, QString(), name)) return errno == ENOENT || errno == ENOTDIR;
    return TestFileLockFree(folder, name);
}

bool TestFileLockFree(const TSharedFolder& folder, const QString& name) {
    const int fd = OpenFileAt(folder.Handle(), QFile::encodeName(name), O_RDONLY);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
    struct flock fl = WholeFile(F_WRLCK);
    const int rc = ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    // When the kernel cannot say, the file is taken for held: a false "free" would let two
    // stations edit one record.
    return rc == 0 && fl.l_type == F_UNLCK;
}
