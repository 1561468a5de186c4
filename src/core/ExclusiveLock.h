#pragma once

#include <QString>

#include "platform/text/OleDate.h"

// The exclusive-operation lock (`kProgramLockName` in LockFolder) and what it guards. A backup or a
// restore runs alone in the installation: it takes the lock first and only then looks for stations
// that have the main database open, while a starting station makes its presence on the main
// database known first and only then looks at the lock. Whichever of the two comes second sees the
// other, so no station opens the data while a backup copies it or a restore replaces it.
// A restore keeps a journal of the files it exchanges and a backup a note of the archive it writes,
// both in the data folder. A start that finds either left behind by a station that was killed
// finishes the restore and removes the half-written archive and whatever else the operation left,
// before any database is opened. Nothing here asks the user anything.

// The exclusive-operation lock in LockFolder: held by a backup or a restore, it keeps every other
// station from starting.
inline constexpr const char* kProgramLockName = "~program.lck";

class TPresenceFile;
class TRecordLock;

// The starting station's side: holds this station's presence on the main database's presence file
// in `presence`, then answers whether another station runs an exclusive operation (the presence
// is let go then).
[[nodiscard]] bool ExclusiveOperationRunning(TPresenceFile& presence, const QString& presenceFile);

enum class TExclusiveAccess {
    Granted,       // the lock is held and no other station has the main database open
    OtherStation,  // another station runs the program; the lock has been let go
    LockInUse,     // another station holds the lock
    LockFailed,    // the lock file could not be made; the user has been told
};
// The side of a backup or a restore, with the station's own connections closed: takes the lock
// into `lock`, then looks for stations present on the main database's presence file.
TExclusiveAccess TakeExclusiveAccess(TRecordLock& lock, const QString& presenceFile);

// The user's own layouts and workbook templates in the layouts' folder, as file masks (matched
// without regard to letter case): what a backup takes of that folder and a restore puts back.
inline constexpr const char* kUserLayoutMasks[] = {"*.frx", "*.xls"};

// The journal of a restore's file exchange, in the data folder.
QString RestoreJournalPath();
// Whether a restore of this data folder writes the target, named relative to the data folder as its
// journal names it: a database at the folder's top (a firm's, "Global.MDB"), or a layout or workbook
// template in the layouts' folder. The restore takes no other target, and a start plays no journal
// that names any other.
[[nodiscard]] bool IsRestoreTarget(const QString& target);

// The archive a backup writes: "dd-mm-yyyy_FIRM_n.zbf", the day it was made, the firm's database
// name and a number from 1 to kMaxBackupNumber.
inline constexpr const char* kBackupExtension = ".zbf";
inline constexpr int kMaxBackupNumber = 999;
QString BackupArchiveName(const QString& firm, TDateTime day, int number);
// Whether the file name is one a backup of this data folder gives its archive: of that form, and
// its firm a firm of the data folder.
[[nodiscard]] bool IsBackupArchiveName(const QString& name);

// Notes the archive a backup writes for as long as it is being written: a backup killed meanwhile
// leaves the note behind, and the next start removes what the archive library left beside the
// archive. Any station can write a note into the shared folder, so the start takes one only when it
// names an archive as a backup names it, and removes beside it only the library's own unfinished
// files. A note that cannot be written does not stop the backup (a line in the log says so): the
// user's copy of the data matters more than tidying up after a backup that might be killed.
class TBackupNote {
public:
    explicit TBackupNote(const QString& archive);
    ~TBackupNote();
    TBackupNote(const TBackupNote&) = delete;
    TBackupNote& operator=(const TBackupNote&) = delete;

private:
    bool noted_ = false;
};

enum class TRecovery {
    Ready,   // nothing was left, or all of it has been put right
    Busy,    // another station holds the exclusive lock (it is putting things right itself)
    Failed,  // a file could not be put in place; the user has been told
};
// Run at start-up once the station's presence is known and the lock is free: finishes a restore
// and cleans a backup that a killed station left, and removes the files either left beside the
// data, each with a line in the program's log.
TRecovery RecoverInterruptedOperations();

// Writes one line into the program's log (Qt's message log, as an information message).
void LogLine(const QString& line);
