#include "core/ExclusiveLock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <optional>

#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/Session.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Presence.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileSwap.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedWrite.h"
#include "platform/files/ZipArchive.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Dialogs.h"

namespace {

const char* const kRestoreJournalName = "~obnova.jrn";
const char* const kBackupNoteName = "~zaloha.jrn";

const char* const kRecoveryFailed =
    "Obnovu dat ze záložní kopie, která byla přerušena, nelze dokončit - soubory v datové složce %1 nelze "
    "přepsat. Zkontrolujte přístupová práva k datové složce a spusťte program znovu.";
const char* const kLogFinished = "Dokončena přerušená obnova ze záložní kopie: %1";
const char* const kLogUndone = "Vrácena přerušená obnova ze záložní kopie: %1";
const char* const kLogHalfArchive = "Odstraněn nedokončený záložní soubor: %1";
const char* const kLogNoNote = "Poznámku %1 se nepodařilo zapsat, záloha do %2 proběhne bez ní";
const char* const kLogLeftovers = "Odstraněny zbytky přerušené zálohy nebo obnovy v %1: %2";
const char* const kLogJournalRefused =
    "Záznam přerušené obnovy %1 nebyl použit, protože uvádí soubor %2, který obnova dat nemění; data "
    "zůstala beze změny.";
const char* const kLogJournalUnreached =
    "Záznam přerušené obnovy %1 nebyl použit, protože ke složce souboru %2, který uvádí, nevede z datové "
    "složky cesta bez symbolického odkazu nebo tato složka chybí; data zůstala beze změny.";
const char* const kLogJournalObstructed =
    "Záznam přerušené obnovy %1 nebyl použit a zůstává v datové složce, protože u souboru %2, který uvádí, "
    "stojí složka, odkaz nebo jiný zvláštní soubor místo běžného souboru; data zůstala beze změny.";
const char* const kLogJournalUnreadable =
    "Záznam přerušené obnovy %1 nebyl použit, protože to není čitelný záznam obnovy; data zůstala beze "
    "změny.";
const char* const kLogNoteRefused =
    "Poznámka přerušené zálohy %1 nebyla použita, protože neuvádí záložní soubor tohoto programu: %2; nic "
    "nebylo odstraněno.";

const char* const kBackupDayFormat = "dd-mm-yyyy";
const char* const kFirmExtension = ".MDB";
// A note holds one path: a few hundred bytes, a few kilobytes with the longest path a system allows.
constexpr qint64 kBackupNoteMaxSize = 16 * 1024;
// Of a note, or of a journal's target, that is refused, the log shows this much.
constexpr qsizetype kLoggedNoteSize = 300;

// A station probing for others holds the presence file exclusively for a moment; a start that
// meets that moment tries again, as a connection does.
constexpr int kPresenceTries = 50;

QString BackupNotePath() { return Session().DataFolder + kBackupNoteName; }

// The archive a note names, when it names one as a backup of this data folder names its archive:
// a whole absolute path whose file name is an archive's. Nothing otherwise.
std::optional<QString> NotedArchive(const QByteArray& note) {
    const QString archive = QString::fromUtf8(note);
    if (!QDir::isAbsolutePath(archive) || QDir::cleanPath(archive) != archive || archive.contains(QChar(0)))
        return std::nullopt;
    if (!IsBackupArchiveName(QFileInfo(archive).fileName())) return std::nullopt;
    return archive;
}

void CleanBackupNote() {
    const QString note = BackupNotePath();
    if (!NameTaken(note)) return;
    // Its own name is not followed: a link planted there is no note.
    const std::optional<QByteArray> content = ReadFileUnder(note, QString(), kBackupNoteMaxSize);
    const std::optional<QString> archive = content ? NotedArchive(*content) : std::nullopt;
    if (archive) {
        for (const QString& half : RemoveUnfinishedArchives(*archive))
            LogLine(QString::fromUtf8(kLogHalfArchive).arg(half));
    } else {
        LogLine(QString::fromUtf8(kLogNoteRefused)
                    .arg(note, content ? QString::fromUtf8(content->left(kLoggedNoteSize)) : QString()));
    }
    QFile::remove(note);
}

bool AnythingLeft() {
    return QFileInfo::exists(RestoreJournalPath()) || QFileInfo::exists(BackupNotePath()) ||
           HasFileSwapLeftovers(Session().DataFolder) || HasFileSwapLeftovers(Session().PrintFolder);
}

}  // namespace

void LogLine(const QString& line) { qInfo().noquote() << line; }

bool ExclusiveOperationRunning(TPresenceFile& presence, const QString& presenceFile) {
    for (int attempt = 0; attempt < kPresenceTries && !presence.Open(presenceFile); ++attempt) {
        // A folder where the file cannot be made stays so; the connection says why soon after.
        if (presence.Failure() == TFileLock::TFailure::CannotOpen) break;
        if (attempt + 1 < kPresenceTries) TADOConnection::PresenceRetryWait();
    }
    // Held exclusively on and on: someone keeps probing for stations, which only a backup or a
    // restore does for that long.
    const bool probedOnAndOn = !presence.IsOpen() && presence.Failure() == TFileLock::TFailure::InUse;
    if (probedOnAndOn || TestRecordLock(Session().LockFolder + kProgramLockName)) {
        presence.Close();
        return true;
    }
    return false;
}

TExclusiveAccess TakeExclusiveAccess(TRecordLock& lock, const QString& presenceFile) {
    switch (lock.Take(Session().LockFolder + kProgramLockName)) {
        case TRecordLock::Taken:
            break;
        case TRecordLock::InUse:
            return TExclusiveAccess::LockInUse;
        case TRecordLock::Failed:
            return TExclusiveAccess::LockFailed;
    }
    if (ProbePresence(presenceFile)) {
        lock.Release();
        return TExclusiveAccess::OtherStation;
    }
    return TExclusiveAccess::Granted;
}

QString RestoreJournalPath() { return Session().DataFolder + kRestoreJournalName; }

bool IsRestoreTarget(const QString& target) {
    if (!IsSwapTarget(target)) return false;
    const QStringList levels = target.split('/');
    const QString& name = levels.last();
    // Firm databases are found whatever the case of their extension, and so is what an archive holds.
    if (levels.size() == 1) return name.endsWith(QLatin1String(kFirmExtension), Qt::CaseInsensitive);
    const QString& data = Session().DataFolder;
    const QString& print = Session().PrintFolder;
    if (levels.size() != 2 || !print.startsWith(data) || levels.first() + '/' != print.mid(data.size()))
        return false;
    return std::any_of(std::begin(kUserLayoutMasks), std::end(kUserLayoutMasks), [&](const char* mask) {
        return name.endsWith(QLatin1String(mask).mid(1), Qt::CaseInsensitive);
    });
}

QString BackupArchiveName(const QString& firm, TDateTime day, int number) {
    return FormatDateTime(QString::fromLatin1(kBackupDayFormat), day) + "_" + firm + "_" +
           QString::number(number) + kBackupExtension;
}

bool IsBackupArchiveName(const QString& name) {
    static const QRegularExpression kArchiveName(
        QStringLiteral("^\\d{2}-\\d{2}-\\d{4}_(.+)_([1-9]\\d{0,2})") +
        QRegularExpression::escape(QString::fromLatin1(kBackupExtension)) + QStringLiteral("$"));
    const QRegularExpressionMatch match = kArchiveName.match(name);
    return match.hasMatch() && match.captured(2).toInt() <= kMaxBackupNumber &&
           !FindFileCaseInsensitive(Session().DataFolder, match.captured(1) + kFirmExtension).isEmpty();
}

TBackupNote::TBackupNote(const QString& archive) {
    // Without the note the backup still runs: if it is killed, what it leaves beside the archive is
    // a file under a name no list shows, and the archive's own name stands whole or not at all.
    noted_ =
        WriteFileDurably(BackupNotePath(), QDir::cleanPath(QFileInfo(archive).absoluteFilePath()).toUtf8());
    if (!noted_) LogLine(QString::fromUtf8(kLogNoNote).arg(BackupNotePath(), archive));
}

// Only a note of its own: what stands under the name otherwise is not this backup's to remove.
TBackupNote::~TBackupNote() {
    if (noted_) QFile::remove(BackupNotePath());
}

TRecovery RecoverInterruptedOperations() {
    if (!AnythingLeft()) return TRecovery::Ready;
    // Two stations starting together must not both put the same files in place.
    TRecordLock exclusive;
    switch (exclusive.Take(Session().LockFolder + kProgramLockName)) {
        case TRecordLock::Taken:
            break;
        case TRecordLock::InUse:
            return TRecovery::Busy;
        case TRecordLock::Failed:
            return TRecovery::Failed;
    }
    QStringList files;
    QString refused;
    switch (RecoverFileSwap(RestoreJournalPath(), &files, &refused, IsRestoreTarget)) {
        case TSwapRecovery::None:
            break;
        case TSwapRecovery::Refused:
            // A target a restore writes is refused only when its folder cannot be reached.
            LogLine(QString::fromUtf8(IsRestoreTarget(refused) ? kLogJournalUnreached : kLogJournalRefused)
                        .arg(RestoreJournalPath(), refused.left(kLoggedNoteSize)));
            break;
        case TSwapRecovery::Unreadable:
            LogLine(QString::fromUtf8(kLogJournalUnreadable).arg(RestoreJournalPath()));
            break;
        case TSwapRecovery::Obstructed:
            LogLine(QString::fromUtf8(kLogJournalObstructed)
                        .arg(RestoreJournalPath(), refused.left(kLoggedNoteSize)));
            // What the exchange left beside its targets is the journal's to put right once the way
            // is clear; cleaned now, an old file set aside could be taken for a leftover.
            CleanBackupNote();
            return TRecovery::Ready;
        case TSwapRecovery::Finished:
            LogLine(QString::fromUtf8(kLogFinished).arg(files.join(", ")));
            break;
        case TSwapRecovery::Undone:
            LogLine(QString::fromUtf8(kLogUndone).arg(files.join(", ")));
            break;
        case TSwapRecovery::Failed:
            ShowError(QString::fromUtf8(kRecoveryFailed).arg(Session().DataFolder));
            return TRecovery::Failed;
    }
    CleanBackupNote();
    for (const QString& folder : {Session().DataFolder, Session().PrintFolder}) {
        // The layouts' folder is reached from the data folder: one swapped for a link is left alone.
        const QStringList removed = RemoveFileSwapLeftovers(folder, Session().DataFolder);
        if (!removed.isEmpty()) LogLine(QString::fromUtf8(kLogLeftovers).arg(folder, removed.join(", ")));
    }
    return TRecovery::Ready;
}
