#include "platform/files/FileSwap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/files/FileUtils.h"
#include "platform/files/SharedWrite.h"

std::function<void()> TFileSwap::BeforeStep;

namespace {

const char* const kDirectionKey = "direction";
const char* const kFinish = "finish";
const char* const kUndo = "undo";
const char* const kFilesKey = "files";
const char* const kTargetKey = "target";
const char* const kExistedKey = "existed";
// A rollback journal beside a replaced database belongs to the file that was there before; the
// engine would play it back into the new one.
const char* const kDatabaseJournalSuffix = "-journal";

QString Fresh(const QString& target) { return target + kSwapFreshSuffix; }

// Flushes a file or a folder to the disk. A rename is durable only once its folder is flushed.
bool SyncToDisk(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A new file is written under a temporary name of its own before it takes the fresh one, so
// anything that carries the fresh suffix inside its name is a leftover too.
QString FreshMask() { return "*" + QString::fromLatin1(kSwapFreshSuffix) + "*"; }
QString KeptMask() { return "*" + QString::fromLatin1(kSwapKeptSuffix); }

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Every target named once, with what the swap knew of it before its first rename, and the folder it
// lies in, reached from the journal's folder without following a link.
struct TJournalEntry {
    QString target;
    bool existed = false;
    TSharedFolder folder;
    QByteArray name;
};

struct TJournal {
    bool finish = true;
    std::vector<TJournalEntry> entries;
};

// A journal lists a few databases and the user's layouts: a few kilobytes. A larger file was not
// written by a swap, and read whole it could fill the memory of every station that starts.
constexpr qint64 kJournalMaxSize = 1024 * 1024;

QString JournalFolder(const QString& journal) { return IncludeTrailingPathDelimiter(FolderOf(journal)); }

// The levels of a target below the journal's folder, as the journal names it: plain names only.
// Nothing when it is absolute, climbs with "..", or has an empty level: a swap names nothing else, so
// a journal that does is not one a swap wrote.
std::optional<QStringList> LevelsOf(const QString& stored) {
    if (stored.isEmpty() || QDir::isAbsolutePath(stored)) return std::nullopt;
    const QStringList levels = stored.split('/');
    for (const QString& level : levels)
        if (level.isEmpty() || level == QLatin1String(".") || level == QLatin1String("..") ||
            level.contains(QChar(0)))
            return std::nullopt;
    return levels;
}

QString RelativeToJournal(const QString& journal, const QString& target) {
    const QString folder = JournalFolder(journal);
    const QString absolute = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    return absolute.startsWith(folder) ? absolute.mid(folder.size()) : absolute;
}

// Opens the folder of the target from the journal's folder (opened as named: it is the data folder the
// user chose), following no link below it, so that every rename and removal of the target acts in
// that folder whatever another station puts on the way meanwhile. False when the target is not one a
// swap names, or a level is a link, no folder or missing.
bool Reach(const QString& journal, const QString& stored, TJournalEntry& entry) {
    const std::optional<QStringList> levels = LevelsOf(stored);
    if (!levels) return false;
    const QString root = JournalFolder(journal);
    if (!entry.folder.Open(root + levels->mid(0, levels->size() - 1).join('/'), root)) return false;
    entry.target = root + stored;
    entry.name = QFile::encodeName(levels->last());
    return true;
}

// What stands at a name in the entry's folder, its own link not followed.
bool StandsAt(const TJournalEntry& entry, const QByteArray& name) {
    struct stat info {};
    return ::fstatat(entry.folder.Handle(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}
bool FileAt(const TJournalEntry& entry, const QByteArray& name) {
    struct stat info {};
    return ::fstatat(entry.folder.Handle(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}
// One step for the file system: the name stands for the old file or for the new one, never for
// none, and a file already there is replaced.
bool RenameAt(const TJournalEntry& entry, const QByteArray& from, const QByteArray& to) {
    return ::renameat(entry.folder.Handle(), from.constData(), entry.folder.Handle(), to.constData()) == 0;
}
// True when nothing stands at the name any more.
bool RemoveAt(const TJournalEntry& entry, const QByteArray& name) {
    return ::unlinkat(entry.folder.Handle(), name.constData(), 0) == 0 || errno == ENOENT;
}
QByteArray FreshName(const TJournalEntry& entry) { return entry.name + kSwapFreshSuffix; }
QByteArray KeptName(const TJournalEntry& entry) { return entry.name + kSwapKeptSuffix; }

enum class TJournalRead {
    Read,
    Unreadable,  // missing, unreadable or no journal at all
    Refused,     // a target that no swap of this folder names; `refused` holds it
};

TJournalRead ReadJournal(const QString& path, TJournal& journal, QString& refused) {
    // Its own name is not followed either: a link planted there is no journal.
    const std::optional<QByteArray> content = ReadFileUnder(path, QString(), kJournalMaxSize);
    if (!content) return TJournalRead::Unreadable;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return TJournalRead::Unreadable;
    const QJsonObject root = document.object();
    journal.finish = root.value(kDirectionKey).toString() != QLatin1String(kUndo);
    // Every entry is checked and its folder reached before any file is touched: one that does not fit
    // refuses the whole journal, so that a planted one changes nothing.
    for (const auto& value : root.value(kFilesKey).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString target = entry.value(kTargetKey).toString();
        TJournalEntry reached;
        reached.existed = entry.value(kExistedKey).toBool();
        if (!Reach(path, target, reached)) {
            refused = target;
            return TJournalRead::Refused;
        }
        journal.entries.push_back(std::move(reached));
    }
    return TJournalRead::Read;
}

// Each function below may run again on a file it has already handled (a crash during recovery is
// recovered by the next start), so each looks at what stands before it moves anything.
bool FinishEntry(const TJournalEntry& entry) {
    const QByteArray fresh = FreshName(entry);
    if (!FileAt(entry, fresh)) return true;  // already in place
    const QByteArray kept = KeptName(entry);
    if (entry.existed && StandsAt(entry, entry.name) && !FileAt(entry, kept) &&
        !RenameAt(entry, entry.name, kept))
        return false;
    return RenameAt(entry, fresh, entry.name);
}

bool UndoEntry(const TJournalEntry& entry) {
    const QByteArray kept = KeptName(entry);
    if (entry.existed) {
        if (FileAt(entry, kept) && !RenameAt(entry, kept, entry.name)) return false;
    } else if (!StandsAt(entry, FreshName(entry))) {
        // Placed where no file stood: the way back is no file.
        if (!RemoveAt(entry, entry.name)) return false;
    }
    RemoveAt(entry, FreshName(entry));
    return true;
}

void SyncFolders(const std::vector<TJournalEntry>& entries) {
    for (const TJournalEntry& entry : entries) ::fsync(entry.folder.Handle());
}

// The program finds files without regard to case, and a file system may ignore it too: two names
// that differ only in case are one file to it, and so are two paths that lead to one file.
bool OneTarget(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
                   .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), Qt::CaseInsensitive) == 0 ||
           SameFileName(a, b);
}

}  // namespace

void TFileSwap::Step() const {
    if (BeforeStep) BeforeStep();
}

bool TFileSwap::WriteJournal(bool finish) const {
    QJsonArray files;
    for (const TFile& file : files_)
        files.append(
            QJsonObject{{kTargetKey, RelativeToJournal(journal_, file.target)}, {kExistedKey, file.existed}});
    const QJsonObject root{{kDirectionKey, finish ? kFinish : kUndo}, {kFilesKey, files}};
    return WriteFileDurably(journal_, QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// Two files for one target would set the old file aside twice, the second time over the first
// copy of it: the old file would be lost whatever followed.
QString TFileSwap::Collision() const {
    for (auto a = files_.begin(); a != files_.end(); ++a)
        for (auto b = std::next(a); b != files_.end(); ++b)
            if (OneTarget(a->target, b->target)) return b->target;
    return QString();
}

TSwapResult TFileSwap::Run(QString& failed, QStringList* notBack) {
    if (notBack) notBack->clear();
    failed = Collision();
    if (!failed.isEmpty()) return TSwapResult::Collision;
    // Every target is reached as the next start would reach it from the journal, and exchanged in the
    // folder so reached: a target the journal could not name, or one behind a link, is refused before
    // anything is touched.
    std::vector<TJournalEntry> entries;
    for (const TFile& file : files_) {
        TJournalEntry entry;
        if (!Reach(journal_, RelativeToJournal(journal_, file.target), entry)) {
            failed = file.target;
            return TSwapResult::Unchanged;
        }
        entries.push_back(std::move(entry));
    }
    const auto discard = [&entries] {
        for (const TJournalEntry& entry : entries) RemoveAt(entry, FreshName(entry));
    };
    for (size_t i = 0; i < files_.size(); ++i) {
        TFile& file = files_[i];
        TJournalEntry& entry = entries[i];
        // What an earlier swap left here is no one's data any more: the journal of that swap, had
        // there been one, was recovered at the start.
        RemoveAt(entry, KeptName(entry));
        RemoveAt(entry, FreshName(entry));
        file.existed = entry.existed = StandsAt(entry, entry.name);
        TCopyOptions options;
        options.TargetRoot = root_;
        options.Durable = true;
        // The new file takes the access the old one had: a data folder shared through its group stays
        // writable by the other stations, and a file kept private stays so.
        struct stat old {};
        if (file.existed &&
            ::fstatat(entry.folder.Handle(), entry.name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(old.st_mode))
            options.Mode = old.st_mode & 07777;
        if (!CopyFileSafely(file.source, Fresh(file.target), options)) {
            failed = file.target;
            discard();
            return TSwapResult::Unchanged;
        }
    }
    SyncFolders(entries);

    Step();
    if (!WriteJournal(true)) {
        failed = journal_;
        discard();
        return TSwapResult::Unchanged;
    }
    for (size_t i = 0; i < files_.size(); ++i) {
        const TJournalEntry& entry = entries[i];
        failed = files_[i].target;
        if (entry.existed) {
            Step();
            if (!RenameAt(entry, entry.name, KeptName(entry))) return Abandon(notBack);
        }
        Step();
        if (!RenameAt(entry, FreshName(entry), entry.name)) return Abandon(notBack);
    }
    failed.clear();
    SyncFolders(entries);
    for (const TJournalEntry& entry : entries) {
        RemoveAt(entry, entry.name + kDatabaseJournalSuffix);
        if (!entry.existed) continue;
        Step();
        RemoveAt(entry, KeptName(entry));
    }
    Step();
    QFile::remove(journal_);
    SyncToDisk(FolderOf(journal_));
    return TSwapResult::Done;
}

TSwapResult TFileSwap::Abandon(QStringList* notBack) {
    // Turned round first: a crash from here on is undone by the next start, not finished.
    Step();
    WriteJournal(false);
    QStringList stuck;
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
        Step();
        TJournalEntry entry;
        entry.existed = file->existed;
        if (!Reach(journal_, RelativeToJournal(journal_, file->target), entry) || !UndoEntry(entry))
            stuck.prepend(file->target);
    }
    if (notBack) *notBack = stuck;
    // An old file that could not be put back keeps the journal: the next start puts it back, where
    // without the journal it would take the file set aside for a leftover and remove it.
    if (!stuck.isEmpty()) return TSwapResult::Pending;
    Step();
    QFile::remove(journal_);
    SyncToDisk(FolderOf(journal_));
    return TSwapResult::Unchanged;
}

TSwapRecovery RecoverFileSwap(const QString& journalPath, QStringList* done, QString* refused) {
    if (!NameTaken(journalPath)) return TSwapRecovery::None;
    TJournal journal;
    QString unfit;
    switch (ReadJournal(journalPath, journal, unfit)) {
        case TJournalRead::Read:
            break;
        case TJournalRead::Unreadable:
            // Written aside and renamed into place, a journal is never torn; one that cannot be read
            // was not written by a swap. What a swap left is cleaned without it.
            QFile::remove(journalPath);
            return TSwapRecovery::None;
        case TJournalRead::Refused:
            // Nothing has been touched; the data stay as they are.
            if (refused) *refused = unfit;
            QFile::remove(journalPath);
            return TSwapRecovery::Refused;
    }
    for (const TJournalEntry& entry : journal.entries) {
        if (!(journal.finish ? FinishEntry(entry) : UndoEntry(entry))) return TSwapRecovery::Failed;
        if (done) done->append(QDir::toNativeSeparators(entry.target));
    }
    SyncFolders(journal.entries);
    if (journal.finish) {
        for (const TJournalEntry& entry : journal.entries) {
            RemoveAt(entry, entry.name + kDatabaseJournalSuffix);
            RemoveAt(entry, KeptName(entry));
        }
    }
    QFile::remove(journalPath);
    SyncToDisk(FolderOf(journalPath));
    return journal.finish ? TSwapRecovery::Finished : TSwapRecovery::Undone;
}

bool HasFileSwapLeftovers(const QString& folder) {
    return !QDir(folder).entryList({FreshMask(), KeptMask()}, QDir::Files | QDir::Hidden).isEmpty();
}

QStringList RemoveFileSwapLeftovers(const QString& folder, const QString& root) {
    TJournalEntry in;
    // Callers name the folder as they keep it (a closing slash or not, a step up that stays below the
    // root); cleaned first, it is compared with the root level by level like any other.
    if (!in.folder.Open(root.isEmpty() ? folder : IncludeTrailingPathDelimiter(QDir::cleanPath(folder)),
                        root))
        return {};
    const QByteArray fresh(kSwapFreshSuffix), kept(kSwapKeptSuffix);
    const QList<QByteArray> names = NamesInFolder(in.folder.Handle());
    QStringList handled;
    for (const QByteArray& name : names)
        if (name.contains(fresh) && FileAt(in, name) && RemoveAt(in, name))
            handled.append(QFile::decodeName(name));
    for (const QByteArray& name : names) {
        if (!name.endsWith(kept) || !FileAt(in, name)) continue;
        const QByteArray target = name.left(name.size() - kept.size());
        const bool done = StandsAt(in, target) ? RemoveAt(in, name) : RenameAt(in, name, target);
        if (done) handled.append(QFile::decodeName(name));
    }
    return handled;
}

bool WriteFileDurably(const QString& path, const QByteArray& content) {
    TPlacedFile file(path);
    file.SetDurable(true);
    return file.Open() && file.Write(content) && file.Commit();
}
