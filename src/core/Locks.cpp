#include "core/Locks.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <bit>

#include "core/DataFolder.h"
#include "core/Session.h"
#include "platform/db/ADOConnection.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedWrite.h"
#include "platform/ui/Dialogs.h"

namespace {

const char* const kCannotCreateLock = "Nelze vytvořit pomocný soubor ";

const char* const kStampedTables[kStampedTableCount] = {"ADRESAR", "ZASOBY", "SKUPINY"};
const char* const kStampPrefixes[kStampedTableCount] = {"01", "02", "03"};
constexpr qint64 kStampSize = 8;

// LOCK/ lies in the shared folder, where another station may have put a link at a stamp's name:
// a stamp is written beside its name and renamed over it, so such a link is replaced, never written
// through, and a station reading at that moment sees the old stamp or the new one, never half.
bool WriteStampFile(const QString& path, TDateTime stamp) {
    char bytes[kStampSize];
    qToLittleEndian(std::bit_cast<quint64>(stamp), bytes);
    return WriteFileUnder(path, SharedRootOf(path), QByteArray(bytes, kStampSize));
}

// Read without following a link, so a stamp's name tells nothing of the file it might point to.
bool ReadStampFile(const QString& path, TDateTime& stamp) {
    const std::optional<QByteArray> bytes = ReadFileUnder(path, SharedRootOf(path), kStampSize);
    if (!bytes || bytes->size() != kStampSize) return false;
    stamp = std::bit_cast<double>(qFromLittleEndian<quint64>(bytes->constData()));
    return true;
}

QString StampPath(int index) {
    return Session().LockFolder + QString::fromLatin1(kStampPrefixes[index]) + Session().CurrentFirm + ".tsf";
}

bool IsBlank(QChar c) { return c.isSpace(); }

// A lock file never follows a link at its own name (the lock removes such a link); LOCK/ swapped
// for a link by another station must not have the files made in whatever folder it points to
// either. The folder is reached from the data folder once, and the lock file made, locked and
// removed in what was reached.
bool ReachLockFolder(const QString& path, TSharedFolder& folder) {
    return folder.Open(ExtractFilePath(path), SharedRootOf(path));
}

// Locked in the folder reached, and that folder still the one at its path: a LOCK/ swapped away
// meanwhile would leave us holding a lock that no other station can see.
bool LockInFolder(TFileLock& lock, const QString& path) {
    TSharedFolder folder;
    if (!ReachLockFolder(path, folder) || !lock.Open(folder, ExtractFileName(path), true, true)) return false;
    if (folder.StillReached()) return true;
    lock.RemoveAndRelease();
    return false;
}

}  // namespace

QString RecordLockPath(const QString& table, int id) {
    return Session().LockFolder + "~" + Session().CurrentFirm + "~" + table + "~" + QString::number(id) +
           ".lck";
}

QString GlobalRecordLockPath(const QString& table, int id) {
    return Session().LockFolder + "~Global~" + table + "~" + QString::number(id) + ".lck";
}

bool TestRecordLock(const QString& path) {
    TSharedFolder folder;
    // A lock folder that cannot be reached without a link says nothing of the record: it is taken
    // for held, so that nobody edits it on a guess.
    if (!ReachLockFolder(path, folder)) return NameTaken(QDir::cleanPath(ExtractFilePath(path)));
    const QString name = ExtractFileName(path);
    const auto lockFile = [&] {
        const std::optional<struct stat> st = folder.StatAt(name);
        return st && S_ISREG(st->st_mode);
    };
    if (!lockFile()) return false;
    TFileLock probe;
    // A holder keeps the file locked; a file we can lock ourselves is stale. It is deleted while
    // we hold it, so nobody can take it in between, and only after the lock has proved to be on
    // the file at the name: deleting a file that a new holder just made would free its record.
    if (!probe.Open(folder, name, true, false)) return lockFile();
    const bool removed = probe.RemoveAndRelease();
    return !removed && lockFile();
}

bool CreateRecordLock(const QString& path) {
    // Made and checked under its own lock, so a stale file is reused and a held one refused.
    TFileLock lock;
    if (LockInFolder(lock, path)) return true;
    ShowError(QString::fromUtf8(kCannotCreateLock) + path);
    return false;
}

TRecordLock::TResult TRecordLock::Take(const QString& path) {
    Release();
    // One step: whoever takes the lock on the file at the path holds the record. A stale file
    // left by a station that ended is simply taken over; a station that is testing or releasing
    // it at the same moment costs a round inside Open, never a second holder.
    TSharedFolder folder;
    const bool reached = ReachLockFolder(path, folder);
    if (reached && lock_.Open(folder, ExtractFileName(path), true, true)) {
        if (folder.StillReached()) {
            path_ = path;
            return Taken;
        }
        lock_.RemoveAndRelease();
    } else if (reached && lock_.Failure() == TFileLock::TFailure::InUse) {
        return InUse;
    }
    ShowError(QString::fromUtf8(kCannotCreateLock) + path);
    return Failed;
}

void TRecordLock::Release() {
    if (!lock_.IsHeld()) return;
    lock_.RemoveAndRelease();
    path_.clear();
}

int ChangeStampIndex(const QString& table) {
    for (int i = 0; i < kStampedTableCount; ++i)
        if (table.compare(QLatin1String(kStampedTables[i]), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString ChangeStampPath(const QString& table) {
    const int index = ChangeStampIndex(table);
    return index < 0 ? QString() : StampPath(index);
}

TDateTime TableChangeStamp(TStampOp op, const QString& tableName) {
    switch (op) {
        case TStampOp::tsWrite: {
            const int index = ChangeStampIndex(tableName);
            if (Session().ChangeStampsSuspended || index < 0) return 0;
            const TDateTime now = Now();
            if (WriteStampFile(StampPath(index), now))
                Session().LastSeenStamp[static_cast<size_t>(index)] = now;
            return 0;
        }
        case TStampOp::tsRead: {
            const int index = ChangeStampIndex(tableName);
            const TDateTime now = Now();
            if (index < 0) return now;
            const QString path = StampPath(index);
            // Whatever stands at the name (a dangling link too) is read, and reads as now when it
            // is no stamp: only a free name is made into one.
            if (!NameTaken(path)) {
                WriteStampFile(path, now);
                return now;
            }
            TDateTime stamp = 0;
            return ReadStampFile(path, stamp) ? stamp : now;
        }
        case TStampOp::tsDelete:
            for (int i = 0; i < kStampedTableCount; ++i) QFile::remove(StampPath(i));
            return 0;
    }
    return 0;
}

bool ChangeStampDiffers(const QString& tableName) {
    const int index = ChangeStampIndex(tableName);
    if (index < 0) return true;
    const TDateTime stamp = TableChangeStamp(TStampOp::tsRead, tableName);
    TDateTime& seen = Session().LastSeenStamp[static_cast<size_t>(index)];
    // Compared bit for bit: any other value means someone wrote the file since we last looked,
    // even when their clock is behind ours.
    if (std::bit_cast<quint64>(stamp) == std::bit_cast<quint64>(seen)) return false;
    seen = stamp;
    return true;
}

QString ChangedTableOfStatement(const QString& sql) {
    static const struct { const char* verb; } kVerbs[] = {{"INSERT INTO"}, {"UPDATE"}, {"DELETE FROM"}};
    constexpr qsizetype kSearchLimit = 255;

    qsizetype start = 0;
    while (start < sql.size() && IsBlank(sql[start])) ++start;
    for (const auto& v : kVerbs) {
        const QLatin1String verb(v.verb);
        if (sql.mid(start, verb.size()).compare(verb, Qt::CaseInsensitive) != 0) continue;
        qsizetype pos = start + verb.size();
        if (pos >= sql.size() || !IsBlank(sql[pos])) return {};
        while (pos < sql.size() && IsBlank(sql[pos])) ++pos;
        const qsizetype nameStart = pos;
        const qsizetype limit = std::min(sql.size(), nameStart + kSearchLimit);
        while (pos < limit && !IsBlank(sql[pos]) && sql[pos] != '(') ++pos;
        // A name running past the search window is no name we know.
        if (pos == limit && limit < sql.size()) return {};
        QString name = sql.mid(nameStart, pos - nameStart);
        if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
        return name;
    }
    return {};
}

void StampChangedTable(const QString& sql) {
    // A suspended stamp is written by no statement; bulk runs need not even find the table.
    if (Session().ChangeStampsSuspended) return;
    const QString table = ChangedTableOfStatement(sql);
    if (!table.isEmpty()) TableChangeStamp(TStampOp::tsWrite, table);
}

void HookChangeStamps(TADOConnection& firmConnection) {
    // Stamped once committed: a stamp written while the change is still open would send another
    // station to read the old rows, and it would take them for the new ones and never look again.
    firmConnection.OnChangeCommitted = [](const QString& sql, int) { StampChangedTable(sql); };
}
