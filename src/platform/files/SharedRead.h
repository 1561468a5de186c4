#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "platform/files/SharedWrite.h"

// Reading what another station may have written into the shared folder: how large it may be, how
// large it is, and under which name a folder already reached holds it. Sizes are asked of what was
// opened, never of a name, and before anything is read (ReadOpenFile does the same), so a file that
// claims any size (a sparse one of 50 GB costs its maker nothing) is left unread.

inline constexpr qint64 kMegabyte = qint64(1024) * 1024;

// What the program takes from such a file at most. A picture larger than any photograph a firm puts
// into its price list, or a layout larger than any report needs, is no file of ours: it is left
// unread, instead of holding the program up while it is read or filling the disk with a copy.
inline constexpr qint64 kPictureMaxSize = 64 * kMegabyte;
inline constexpr qint64 kLayoutMaxSize = 16 * kMegabyte;

// The size of a file already open, as what was opened tells it; nothing when it cannot be told.
[[nodiscard]] std::optional<qint64> OpenFileSize(int file);

// The name of the held folder's entry that equals `name` without regard to case, an exact match
// first; empty when there is none. Files made on Windows keep whatever case they were given.
[[nodiscard]] QString NameInFolder(const TSharedFolder& folder, const QString& name);
