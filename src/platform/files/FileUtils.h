#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "platform/files/SharedWrite.h"

// Path helpers with the names and meanings the program's file code is written with. Paths use "/";
// folder values end in "/".

// The path with a "/" at its end (an empty path stays empty).
[[nodiscard]] QString IncludeTrailingPathDelimiter(const QString& path);
// Everything up to and including the last "/"; empty when there is none.
[[nodiscard]] QString ExtractFilePath(const QString& path);
// Everything after the last "/".
[[nodiscard]] QString ExtractFileName(const QString& path);
// The extension of the file name with its dot ("" when the name has none).
[[nodiscard]] QString ExtractFileExt(const QString& path);
// The path with the extension of its file name replaced; `ext` carries its dot ("" removes it).
[[nodiscard]] QString ChangeFileExt(const QString& path, const QString& ext);

// A file (not a folder) exists at the path.
[[nodiscard]] bool FileExists(const QString& path);
[[nodiscard]] bool DirectoryExists(const QString& path);
// Makes the folder and every missing folder above it; true when it exists afterwards.
bool ForceDirectories(const QString& path);
// Removes whatever stands at the path: a file, a folder with everything in it, or a link. A link is
// removed itself and never followed, so clearing a folder cannot reach past it. True when nothing
// stands there afterwards (also when nothing stood there before).
bool DeleteTree(const QString& path);

// True when both paths name one file: links, "..", "." and doubled "/" are resolved; for paths
// that do not exist (yet), their cleaned absolute forms are compared.
[[nodiscard]] bool SameFileName(const QString& a, const QString& b);

// The path of the entry of `folder` whose name equals `name` without regard to case ("Demo.mdb"
// finds "DEMO.MDB"); an exact match wins. Empty when there is none. Files made on Windows keep
// whatever case they were given, and this is how the program finds them again.
[[nodiscard]] QString FindFileCaseInsensitive(const QString& folder, const QString& name);

// How a copy reads its source and puts its target.
struct TCopyOptions {
    // When set, the source is reached from this folder following no link, its own name included.
    QString SourceRoot;
    // False: a link standing at the source's own name is not followed (the copy fails), so a copy
    // never takes the contents of whatever a link points to.
    bool FollowSourceLink = true;
    // The target is written as a placed file below this root (see SharedWrite.h); empty: only the
    // target's own name is guarded.
    QString TargetRoot;
    // Missing folders between the target root and the target are made, following no link.
    bool MakeFolders = false;
    TPlaceMode Place = TPlaceMode::Replace;
    // The copy's access bits; the system's default when not given.
    std::optional<mode_t> Mode;
    // Flushed to the disk before it takes its name.
    bool Durable = false;
    // A source larger than this (or growing past it while it is read) is not copied.
    std::optional<qint64> MaxSize;
};
// Copies a file keeping its modification time, as file copies on Windows do. The copy is written
// beside the target and renamed over it, so it appears whole or not at all, and a link standing at
// the target's name is replaced by the copy, never written through. Never copies a file onto itself.
[[nodiscard]] bool CopyFileSafely(const QString& source, const QString& target, const TCopyOptions& options);

// Copies a file already open (read from its beginning) into a placed file already opened, keeping
// the modification time and taking the mode, durability and placing of the options.
[[nodiscard]] bool CopyOpenFile(int in, TPlacedFile& out, const TCopyOptions& options);

// Copies a file already open into the private folder of this program (which nobody else can write),
// under the name given, readable by its owner only: for another program that must be handed a path,
// where a path into the shared folder could be swapped before that program opens it. The copy's
// path, or nothing when it cannot be made.
[[nodiscard]] std::optional<QString> PrivateCopyOf(int file, const QString& privateFolder,
                                                   const QString& name,
                                                   std::optional<qint64> maxSize = std::nullopt);

// The same with the defaults; with `failIfExists` anything standing at the target's name (a
// dangling link too) is left alone and the copy fails.
[[nodiscard]] bool CopyFileKeepDate(const QString& source, const QString& target, bool failIfExists = false);

// The same for a file that must be a file of its own: a link standing at the source's name is not
// followed (the copy fails), so a copy never takes the contents of whatever a link points to.
[[nodiscard]] bool CopyRegularFile(const QString& source, const QString& target);

// True when the path begins with the root folder, climbs by no ".." after it, and no folder or
// file below the root on the way to it is a symbolic link (the part that does not exist yet
// counts as sound); the root itself may be reached through links. The answer holds for this moment
// only: another station may swap a folder for a link the moment after, so nothing is read, written
// or removed on its word. A route that acts on the file reaches it with TSharedFolder and acts
// through what was opened; this look serves only to tell the user why something was refused, and
// to let a path go to another program by name, as the last act before it goes (SharedWrite.h).
[[nodiscard]] bool LiesUnderWithoutLinks(const QString& path, const QString& root);
// Makes the folder and every missing folder between it and the root, as ForceDirectories, but
// follows no link below the root: a link standing where a folder belongs fails it. The root must
// exist; the folder must lie under it as for LiesUnderWithoutLinks.
[[nodiscard]] bool ForceDirectoriesUnder(const QString& folder, const QString& root);

// The names in the folder held open by the descriptor ("." and ".." left out), listed through it, so
// that they are the names of that folder whatever is renamed or linked meanwhile.
[[nodiscard]] QList<QByteArray> NamesInFolder(int folder);
