#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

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
// Reads a whole file reached so; nothing when it cannot be, or it is larger than `maxSize` bytes.
[[nodiscard]] std::optional<QByteArray> ReadFileUnder(const QString& path, const QString& root,
                                                      qint64 maxSize);

// Makes the folder and every missing level between the root and it, following no link below the
// root; true when it stands there as a folder reached so.
[[nodiscard]] bool MakeFoldersUnder(const QString& folder, const QString& root);

// Something stands at the path's name, whatever it is: a file, a folder, a link (a dangling one
// too). The name's own link is not followed.
[[nodiscard]] bool NameTaken(const QString& path);
// A link stands at the path's own name.
[[nodiscard]] bool IsSymLinkAt(const QString& path);
