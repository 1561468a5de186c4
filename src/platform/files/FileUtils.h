#pragma once

#include <QString>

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

// Copies a file keeping its modification time, as file copies on Windows do. With `failIfExists`
// an existing target is left alone and the copy fails. The target appears whole or not at all.
[[nodiscard]] bool CopyFileKeepDate(const QString& source, const QString& target, bool failIfExists = false);

// The same for a file that must be a file of its own: a link standing at the source's name is not
// followed (the copy fails), so a copy never takes the contents of whatever a link points to.
[[nodiscard]] bool CopyRegularFile(const QString& source, const QString& target);

// True when the path begins with the root folder, climbs by no ".." after it, and no folder or
// file below the root on the way to it is a symbolic link (the part that does not exist yet
// counts as sound). With both, whatever the path names lies inside the root once links and ".."
// are resolved; the root itself may be reached through links.
[[nodiscard]] bool LiesUnderWithoutLinks(const QString& path, const QString& root);
// Makes the folder and every missing folder between it and the root, as ForceDirectories, but
// follows no link below the root: a link standing where a folder belongs fails it. The root must
// exist; the folder must lie under it as for LiesUnderWithoutLinks.
[[nodiscard]] bool ForceDirectoriesUnder(const QString& folder, const QString& root);
