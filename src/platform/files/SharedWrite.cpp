#include "platform/files/SharedWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

namespace {

// Tries a call again when a signal interrupted it.
template <class Call>
int Retry(Call call) {
    int rc;
    do {
        rc = call();
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// The levels of `path` below `root` (the last one is the path's own name), or nothing when the
// path does not begin with the root or climbs with "..". An empty root is the path's own folder.
struct TWalk {
    QString root;
    QStringList levels;
};

std::optional<TWalk> WalkOf(const QString& path, const QString& root) {
    if (path.isEmpty()) return std::nullopt;
    TWalk walk;
    QString below;
    if (root.isEmpty()) {
        const qsizetype slash = path.lastIndexOf('/');
        walk.root = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
        below = path.mid(slash + 1);
    } else {
        const QString base = root.endsWith('/') ? root : root + '/';
        if (!path.startsWith(base) && path != root) return std::nullopt;
        walk.root = root;
        below = path.mid(base.size());
    }
    for (const QString& level : below.split('/', Qt::SkipEmptyParts)) {
        if (level == QLatin1String("..")) return std::nullopt;
        if (level != QLatin1String(".")) walk.levels << level;
    }
    return walk;
}

// The root itself is the caller's: it is opened as named, links and all.
TFd OpenRoot(const QString& root) {
    const QByteArray native = QFile::encodeName(root);
    return TFd(Retry([&] { return ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

// One level down, never through a link. A missing level is made when asked: mkdir makes nothing
// where a link stands (dangling or not), and the open after it refuses a link that won the race.
TFd StepInto(const TFd& folder, const QString& level, bool make) {
    const QByteArray name = QFile::encodeName(level);
    auto open = [&] {
        return Retry([&] {
            return ::openat(folder.Get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        });
    };
    int fd = open();
    if (fd < 0 && errno == ENOENT && make) {
        if (::mkdirat(folder.Get(), name.constData(), 0777) != 0 && errno != EEXIST) return TFd();
        fd = open();
    }
    return TFd(fd);
}

// The first `count` levels of the walk, reached from the root.
TFd OpenLevels(const TWalk& walk, qsizetype count, bool make) {
    TFd folder = OpenRoot(walk.root);
    for (qsizetype i = 0; folder.Get() >= 0 && i < count; ++i)
        folder = StepInto(folder, walk.levels[i], make);
    return folder;
}

// The folder itself: from the root level by level, or, with no root, as named.
TFd ReachFolder(const QString& folder, const QString& root, bool make) {
    if (root.isEmpty()) return OpenRoot(folder);
    const std::optional<TWalk> walk = WalkOf(folder, root);
    return walk ? OpenLevels(*walk, walk->levels.size(), make) : TFd();
}

// A name close to the longest a folder takes leaves no room for more letters.
constexpr qsizetype kLongestNameKept = 200;

// Beside the name, under a name nobody uses: the name itself, "~" and random letters.
QByteArray FreshName(const QByteArray& name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray fresh = (name.size() > kLongestNameKept ? QByteArray(".vn") : name) + ".~";
    for (int i = 0; i < 8; ++i)
        fresh += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return fresh;
}

// Taken only when nothing stands at the name: a link there is an error, never a target.
bool PlaceWithoutReplacing(int folder, const QByteArray& fresh, const QByteArray& name) {
    if (::renameat2(folder, fresh.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0) return true;
    // Some network file systems know no such rename; a hard link is just as exclusive.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (::linkat(folder, fresh.constData(), folder, name.constData(), 0) != 0) return false;
    ::unlinkat(folder, fresh.constData(), 0);
    return true;
}

constexpr int kFreshNameRounds = 100;

}  // namespace

void TFd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool IsPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains('/') && !name.contains('\\') && !name.contains(QChar(0)) &&
           QFile::encodeName(name).size() <= NAME_MAX;
}

std::function<void(const QString&)> TSharedFolder::AfterReach;

void TSharedFolder::Close() {
    fd_.Reset();
    path_.clear();
    root_.clear();
}

bool TSharedFolder::Open(const QString& folder, const QString& root, bool make) {
    Close();
    if (folder.isEmpty()) return false;
    fd_ = ReachFolder(folder, root, make);
    if (fd_.Get() < 0) return false;
    path_ = folder.endsWith('/') ? folder : folder + '/';
    root_ = root;
    if (AfterReach) AfterReach(path_);
    return true;
}

bool TSharedFolder::OpenFolderOf(const QString& path, const QString& root, QString& name) {
    Close();
    const std::optional<TWalk> walk = WalkOf(path, root);
    if (!walk || walk->levels.isEmpty()) return false;
    name = walk->levels.last();
    if (root.isEmpty()) return Open(walk->root, QString());
    return Open(path.left(path.lastIndexOf('/') + 1), root);
}

bool TSharedFolder::StillReached() const {
    if (!IsOpen()) return false;
    const TFd again = ReachFolder(path_, root_, false);
    struct stat held {};
    struct stat now {};
    return again.Get() >= 0 && ::fstat(fd_.Get(), &held) == 0 && ::fstat(again.Get(), &now) == 0 &&
           held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

std::optional<struct stat> TSharedFolder::StatAt(const QString& name) const {
    struct stat st {};
    if (!IsOpen() || !IsPlainName(name) ||
        ::fstatat(fd_.Get(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

int TSharedFolder::OpenFile(const QString& name) const {
    if (!IsOpen() || !IsPlainName(name)) return -1;
    const QByteArray native = QFile::encodeName(name);
    // Not blocking: a pipe planted at the name would otherwise hold the program at the open.
    TFd file(Retry([&] {
        return ::openat(fd_.Get(), native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }));
    struct stat st {};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
    return file.Release();
}

bool TSharedFolder::Remove(const QString& name) const {
    if (!IsOpen() || !IsPlainName(name)) return false;
    return ::unlinkat(fd_.Get(), QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT;
}

bool TSharedFolder::Rename(const QString& from, const QString& to) const {
    if (!IsOpen() || !IsPlainName(from) || !IsPlainName(to)) return false;
    return ::renameat(fd_.Get(), QFile::encodeName(from).constData(), fd_.Get(),
                      QFile::encodeName(to).constData()) == 0;
}

bool SameFileAt(const TSharedFolder& folder, const QString& name, int file) {
    const std::optional<struct stat> named = folder.StatAt(name);
    struct stat opened {};
    return named && !S_ISLNK(named->st_mode) && file >= 0 && ::fstat(file, &opened) == 0 &&
           named->st_dev == opened.st_dev && named->st_ino == opened.st_ino;
}

TPlacedFile::TPlacedFile(const QString& path, const QString& root) : path_(path), root_(root) {}

TPlacedFile::TPlacedFile(const TSharedFolder& folder, const QString& name) : path_(name), in_(&folder) {}

TPlacedFile::~TPlacedFile() { Discard(); }

void TPlacedFile::Discard() {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    if (folder_ >= 0) {
        if (!fresh_.isEmpty()) ::unlinkat(folder_, fresh_.constData(), 0);
        ::close(folder_);
    }
    folder_ = -1;
    fresh_.clear();
}

bool TPlacedFile::Open(bool makeFolders) {
    Discard();
    TFd folder;
    if (in_) {
        if (!in_->IsOpen() || !IsPlainName(path_)) return false;
        folder = TFd(::fcntl(in_->Handle(), F_DUPFD_CLOEXEC, 0));
        name_ = QFile::encodeName(path_);
    } else {
        const std::optional<TWalk> walk = WalkOf(path_, root_);
        if (!walk || walk->levels.isEmpty()) return false;
        folder = OpenLevels(*walk, walk->levels.size() - 1, makeFolders);
        name_ = QFile::encodeName(walk->levels.last());
    }
    if (folder.Get() < 0) return false;
    for (int round = 0; round < kFreshNameRounds; ++round) {
        const QByteArray fresh = FreshName(name_);
        const int fd = Retry([&] {
            return ::openat(folder.Get(), fresh.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        });
        if (fd >= 0) {
            folder_ = folder.Release();
            file_ = fd;
            fresh_ = fresh;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool TPlacedFile::Write(const char* data, qint64 size) {
    while (file_ >= 0 && size > 0) {
        const ssize_t n = ::write(file_, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return file_ >= 0;
}

bool TPlacedFile::Commit(TPlaceMode mode) {
    if (file_ < 0) return false;
    bool ok = true;
    if (mode_) ok = ::fchmod(file_, *mode_) == 0;
    if (ok && modified_ && modified_->isValid()) {
        const qint64 ms = modified_->toMSecsSinceEpoch();
        struct timespec times[2] = {{0, UTIME_OMIT}, {}};
        times[1].tv_sec = time_t(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
        times[1].tv_nsec = long(((ms % 1000) + 1000) % 1000) * 1000000L;
        ok = ::futimens(file_, times) == 0;
    }
    if (ok && durable_) ok = ::fsync(file_) == 0;
    ok = ::close(std::exchange(file_, -1)) == 0 && ok;
    if (!ok) {
        Discard();
        return false;
    }
    // rename never follows a link at its target: the link itself is what gets replaced.
    const bool placed = mode == TPlaceMode::Replace
                            ? ::renameat(folder_, fresh_.constData(), folder_, name_.constData()) == 0
                            : PlaceWithoutReplacing(folder_, fresh_, name_);
    if (!placed) {
        Discard();
        return false;
    }
    fresh_.clear();
    if (durable_) ::fsync(folder_);
    Discard();
    return true;
}

bool WriteFileUnder(const QString& path, const QString& root, const QByteArray& content, TPlaceMode mode,
                    bool makeFolders) {
    TPlacedFile file(path, root);
    return file.Open(makeFolders) && file.Write(content) && file.Commit(mode);
}

int OpenFileUnder(const QString& path, const QString& root) {
    TSharedFolder folder;
    QString name;
    return folder.OpenFolderOf(path, root, name) ? folder.OpenFile(name) : -1;
}

std::optional<QByteArray> ReadOpenFile(int file, qint64 maxSize) {
    // The size is asked of what was opened before anything is read: a file far over the limit (a
    // sparse one of any size, say) costs no reading at all.
    struct stat st {};
    if (::fstat(file, &st) != 0 || st.st_size > maxSize) return std::nullopt;
    QByteArray content;
    // The file may still grow while it is read: the limit holds for what is read, too.
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(file, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return content;
        if (content.size() + n > maxSize) return std::nullopt;
        content.append(buffer, n);
        at += n;
    }
}

std::optional<QByteArray> ReadFileUnder(const QString& path, const QString& root, qint64 maxSize) {
    const TFd file(OpenFileUnder(path, root));
    if (file.Get() < 0) return std::nullopt;
    return ReadOpenFile(file.Get(), maxSize);
}

bool MakeFoldersUnder(const QString& folder, const QString& root) {
    if (root.isEmpty()) return false;
    const std::optional<TWalk> walk = WalkOf(folder, root);
    return walk && OpenLevels(*walk, walk->levels.size(), true).Get() >= 0;
}

bool NameTaken(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool IsSymLinkAt(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}
