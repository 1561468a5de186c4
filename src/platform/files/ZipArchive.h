#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <utility>

// Zip archives as the program's backups and transfer files use them: members under bare names,
// deflated at the highest level. Archives come from users, so extraction never writes outside the
// folder it is given: a member whose name is absolute or climbs with ".." is refused, and the whole
// extraction with it, before anything is written.

struct TZipMember {
    TZipMember() = default;
    TZipMember(QString name, QString path, QString root = QString())
        : name(std::move(name)), path(std::move(path)), root(std::move(root)) {}

    QString name;  // name inside the archive
    QString path;  // file on disk
    // When set, the file lies in a folder others can write: it is reached from this folder following
    // no link, at the moment it is read, and read through what that walk opened.
    QString root;
};

// What the library reported when an operation failed; `code` 0 means no failure.
struct TZipError {
    int code = 0;
    QString message;
};

// Called with the total progress in percent; returning false cancels the running operation.
using TZipProgress = std::function<bool(int percent)>;

// Error codes of our own, beside the library's (which are small positive numbers).
inline constexpr int kZipErrorCancelled = 1001;
inline constexpr int kZipErrorUnsafeName = 1002;
inline constexpr int kZipErrorWrite = 1003;
// The zip library could not be loaded.
inline constexpr int kZipErrorLibrary = 1004;
// A member is larger than the caller allows.
inline constexpr int kZipErrorTooLarge = 1005;
// A file to be put into an archive is missing or cannot be read.
inline constexpr int kZipErrorSource = 1006;

// No limit on the size of a member unpacked.
inline constexpr qint64 kZipAnySize = -1;

// The message of kZipErrorUnsafeName; %1 is the member's name.
inline constexpr const char* kZipUnsafeNameText = "Archiv obsahuje soubor s nepřípustným názvem: %1";

// Writes a new archive holding the members in the given order; an existing file of that name is
// replaced only when the new archive is complete. True on success; `error` says why otherwise: a
// member's file that is missing or unreadable is named before the archive is begun, and a failed
// write says so (and that the disk is full, when the system says that).
[[nodiscard]] bool ZipCreate(const QString& archive, const QList<TZipMember>& members, TZipError* error,
                             const TZipProgress& progress = {});

// The member names in archive order; empty with `error` set when the archive cannot be read.
[[nodiscard]] QStringList ZipMemberNames(const QString& archive, TZipError* error);

// A member's name and the size it states it unpacks to; an archive can state less than it holds,
// so the size tells only how much room to make, never how much may be written.
struct TZipMemberSize {
    QString name;
    qint64 size = 0;
};

// The members with their stated sizes, in archive order; empty with `error` set when the archive
// cannot be read.
[[nodiscard]] QList<TZipMemberSize> ZipMemberSizes(const QString& archive, TZipError* error);

// Extracts the members whose names match one of the wildcard masks ("*.frx", "info.ini"; case
// does not matter, an empty list means every member) into `folder`, overwriting files there. Each
// file appears whole or not at all. A member larger than `maxSize` bytes fails the extraction
// (kZipErrorTooLarge) before anything is written, and no more than that is ever unpacked of it, also
// when the archive states a smaller size. Returns the number of files extracted, or -1 with `error`
// set.
[[nodiscard]] int ZipExtract(const QString& archive, const QString& folder, const QStringList& masks,
                             TZipError* error, const TZipProgress& progress = {},
                             qint64 maxSize = kZipAnySize);

// The mask that picks the member of exactly that name: a "[", "*" or "?" in a name (a firm's file
// may be called "STARA [2019].MDB") stands for itself, not for a set of names.
[[nodiscard]] QString ZipNameMask(const QString& name);

// True when a member of that name may be extracted into a folder: not absolute, no drive letter,
// no ".." step, not empty.
[[nodiscard]] bool ZipMemberNameIsSafe(const QString& name);

// Removes what the library left beside the archive when the program writing it was killed: its own
// unfinished files, named after the archive with a dot and six small letters or digits. Only plain
// files under exactly such names go, in the archive's folder as opened once; a link standing under
// such a name stays, and so does the archive itself, which is whole once it has its name. Answers the
// paths removed.
QStringList RemoveUnfinishedArchives(const QString& archive);
