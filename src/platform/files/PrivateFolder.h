#pragma once

#include <QDateTime>
#include <QString>

// A folder only this user can enter, made fresh for one process: what the program keeps in it (an
// offer's PDF on its way to the mail program, a transfer file holding the whole address book, print
// data, a restore's staging area) is nobody else's business, and nobody else can plant a name in it.
// Never hands out a folder that existed before or that another account owns.

// Makes the folder under `XDG_RUNTIME_DIR` when that is set and is this user's own, else under the
// system's temporary folder, with a name that starts with `prefix`; mode 0700. Answers the folder
// with a trailing "/", or empty when none could be made (`error` then says where and why).
[[nodiscard]] QString MakePrivateFolder(const QString& prefix, QString* error = nullptr);

// True when the path is a folder itself (not a link to one), owned by this user and closed to
// everyone else.
[[nodiscard]] bool IsOwnPrivateFolder(const QString& path);

// A fresh folder inside a private folder of this process (one IsOwnPrivateFolder accepts), made the
// same way: for files handed to another program that must stay as they were handed over. Empty when
// the parent is not such a folder or nothing could be made.
[[nodiscard]] QString MakePrivateFolderIn(const QString& parent, const QString& prefix);

// A folder only this user can enter that outlives the process: `name` inside `parent` (made with the
// folders above it when missing), mode 0700. For files handed to another program that may still read
// them after this one has ended. Empty when it cannot be made, or when what stands there is not such
// a folder (a link, another account's, open to others): it is then left as it is.
[[nodiscard]] QString LastingPrivateFolder(const QString& parent, const QString& name);

// Removes from such a folder what was made there with MakePrivateFolderIn and `prefix` and has not
// changed since `before`: a folder nothing has written into for that long is taken as read by then.
// Links are removed themselves, never followed.
void RemovePrivateFoldersOlderThan(const QString& folder, const QString& prefix, const QDateTime& before);
