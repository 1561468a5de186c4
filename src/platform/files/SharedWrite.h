#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// Files the program writes into a folder that others may write as well: the data folder every
// station shares, and whatever lies below it. Another station may have planted anything at a name
// there: a link to a file of the user's, a link dangling into one of his folders, a folder swapped
// for a link. So a file is never opened for writing at its own name. It is written under a fresh
// name beside it (made with O_EXCL, following no link) and renamed over the name at the end, which
// replaces a link standing there instead of writing through it. The folders on the way are walked
// from a root the caller trusts (the data folder as the user chose it, which may itself be reached
// through links) one level at a time, and no link below the root is followed; a missing level is
// made only where nothing at all stands. Nothing here writes, makes or reads anything through a
// link below the root.
//
// An empty root stands for the folder the file is in: only the file's own name is then guarded.
//
// A folder is reached once and held open (TSharedFolder): whatever is then read, made, renamed or
// removed in it goes through what was opened, so a station that swaps a folder for a link after the
// walk cannot send the act anywhere else. There is no helper that checks a path and hands it back:
// a path checked now may lead elsewhere at its use.
//
// The one exception is a path that must go to another program: a document from the shared folder
// opened in its own program, which opens it by name and saves it back there, so nothing opened here
// can go with it. Such a route looks at the way with LiesUnderWithoutLinks (FileUtils.h) as its very
// last act before the hand-over, says so where it does it, and reads, writes or removes nothing of
// the shared folder on that look.

// A descriptor closed with its scope.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() { Reset(); }
    TFd(TFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset();

private:
    int fd_;
};

// One name inside a folder: the one rule for every name the program takes from stored data, a
// journal or a listing. Not empty, no step up or in place, no "/" and no backslash (data written on
// other systems uses it as a folder step), no NUL, and no longer than the system takes a name.
[[nodiscard]] bool IsPlainName(const QString& name);

// A folder reached from the root and held open.
class TSharedFolder {
public:
    // Reaches the folder from the root (with `make` the missing levels are made). An empty root
    // opens the folder as named, links and all. False when the folder does not lie below the root,
    // a level on the way is a link or no folder, or a missing level cannot be made.
    [[nodiscard]] bool Open(const QString& folder, const QString& root, bool make = false);
    // Reaches the folder a path's file lies in, as Open does, and gives the file's own name.
    [[nodiscard]] bool OpenFolderOf(const QString& path, const QString& root, QString& name);
    void Close();
    bool IsOpen() const { return fd_.Get() >= 0; }
    int Handle() const { return fd_.Get(); }
    // The folder as it was named when opened (ending in "/").
    const QString& Path() const { return path_; }

    // The walk from the root still ends at this very folder: nothing on the way has been swapped
    // since it was opened. A caller that asked the user something meanwhile asks this before it
    // acts, so that its act does not land in a folder taken away from the path the user was shown.
    [[nodiscard]] bool StillReached() const;
    // What stands at a name of the folder, its own link not followed; nothing when nothing does.
    [[nodiscard]] std::optional<struct stat> StatAt(const QString& name) const;
    // Something stands at the name: a file, a folder, a link (a dangling one too).
    [[nodiscard]] bool Taken(const QString& name) const { return StatAt(name).has_value(); }
    // Opens a regular file of the folder for reading, never through a link; -1 otherwise. The
    // caller closes the descriptor.
    [[nodiscard]] int OpenFile(const QString& name) const;
    // Removes the file or link at the name (never what a link points to); true when nothing stands
    // there afterwards.
    bool Remove(const QString& name) const;
    // Gives what stands at one name of the folder the other name, in one step: the other name then
    // stands for it, whatever stood there before (a file, a link: replaced itself, never followed).
    bool Rename(const QString& from, const QString& to) const;

    // Called each time a walk has reached a folder, before anything is done in it. Tests swap a
    // folder for a link there, as another station could at that moment.
    static std::function<void(const QString& folder)> AfterReach;

private:
    TFd fd_;
    QString path_;
    QString root_;
};

// Whether a name of an opened folder and an open file are one file (device and inode); a link at
// the name is never the file.
[[nodiscard]] bool SameFileAt(const TSharedFolder& folder, const QString& name, int file);

// How the finished file takes its name.
enum class TPlaceMode {
    Replace,    // whatever stands at the name (a file, a link) is replaced
    NoReplace,  // the name must be free: anything standing there, a dangling link too, fails it
};

// A file written beside its name and put in place by Commit. Dropped without Commit, it leaves
// nothing behind and the name as it was.
class TPlacedFile {
public:
    TPlacedFile(const QString& path, const QString& root = QString());
    // Under the name in a folder already reached: nothing is walked again.
    TPlacedFile(const TSharedFolder& folder, const QString& name);
    ~TPlacedFile();
    TPlacedFile(const TPlacedFile&) = delete;
    TPlacedFile& operator=(const TPlacedFile&) = delete;

    // Reaches the file's folder (making the missing levels below the root with `makeFolders`) and
    // makes the fresh file beside the name. False when the path does not lie below the root, a
    // level is a link or cannot be made, or the fresh file cannot be made.
    [[nodiscard]] bool Open(bool makeFolders = false);
    [[nodiscard]] bool Write(const char* data, qint64 size);
    [[nodiscard]] bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }

    // What the finished file carries besides its content.
    void SetModified(const QDateTime& time) { modified_ = time; }
    void SetMode(mode_t mode) { mode_ = mode; }
    // Flushed to the disk with its folder, so that after a crash it is there whole or not at all.
    void SetDurable(bool durable) { durable_ = durable; }

    [[nodiscard]] bool Commit(TPlaceMode mode = TPlaceMode::Replace);

private:
    void Discard();

    QString path_;
    QString root_;
    const TSharedFolder* in_ = nullptr;
    int folder_ = -1;
    int file_ = -1;
    QByteArray name_;
    QByteArray fresh_;
    std::optional<QDateTime> modified_;
    std::optional<mode_t> mode_;
    bool durable_ = false;
};

// Writes the whole content as a placed file.
[[nodiscard]] bool WriteFileUnder(const QString& path, const QString& root, const QByteArray& content,
                                  TPlaceMode mode = TPlaceMode::Replace, bool makeFolders = false);

// Opens a regular file for reading, reached from the root without following a link (its own name
// included). -1 when the path does not lie below the root, a link or something that is no regular
// file stands on the way, or the file is not there. The caller closes the descriptor.
[[nodiscard]] int OpenFileUnder(const QString& path, const QString& root);
// Reads a whole file already open, from its beginning; nothing when it cannot be read, or it is larger
// than `maxSize` bytes.
[[nodiscard]] std::optional<QByteArray> ReadOpenFile(int file, qint64 maxSize);
// Reads a whole file reached so; nothing when it cannot be, or it is larger than `maxSize` bytes.
[[nodiscard]] std::optional<QByteArray> ReadFileUnder(const QString& path, const QString& root,
                                                      qint64 maxSize);

// Makes the folder and every missing level between the root and it, following no link below the
// root; true when it stands there as a folder reached so (it may be swapped the moment after: to act
// in it, open it as a TSharedFolder).
[[nodiscard]] bool MakeFoldersUnder(const QString& folder, const QString& root);

// Something stands at the path's name, whatever it is: a file, a folder, a link (a dangling one
// too). The name's own link is not followed. An answer about this moment only.
[[nodiscard]] bool NameTaken(const QString& path);
// A link stands at the path's own name, at this moment.
[[nodiscard]] bool IsSymLinkAt(const QString& path);
