#include "platform/files/FileSwap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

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

// A new file is written under a temporary name of its own before it takes the fresh one, so
// anything that carries the fresh suffix inside its name is a leftover too.
QString FreshMask() { return "*" + QString::fromLatin1(kSwapFreshSuffix) + "*"; }
QString KeptMask() { return "*" + QString::fromLatin1(kSwapKeptSuffix); }

// A journal lists a few databases and the user's layouts: a few kilobytes. A larger file was not
// written by a swap, and read whole it could fill the memory of every station that starts.
constexpr qint64 kJournalMaxSize = 1024 * 1024;

void Step() {
    if (TFileSwap::BeforeStep) TFileSwap::BeforeStep();
}

// The journal's folder, opened as named (it is the data folder the user chose), and every folder of
// a target reached from it once, following no link below it, and held: whatever is written, renamed
// or removed for the swap goes through these, whatever another station puts on the way meanwhile.
class TSwapFolders {
public:
    explicit TSwapFolders(const QString& journal)
        : root_(IncludeTrailingPathDelimiter(QFileInfo(journal).absolutePath())),
          journalName_(QFileInfo(journal).fileName()) {
        auto home = std::make_shared<TSharedFolder>();
        if (home->Open(root_, QString())) held_.emplace(QString(), std::move(home));
    }

    bool IsOpen() const { return held_.count(QString()) != 0; }
    const TSharedFolder& Home() const { return *held_.at(QString()); }
    const QString& JournalName() const { return journalName_; }
    const QString& Root() const { return root_; }

    // The folder below the root that the levels name, reached once; nothing when a level is a link,
    // no folder or missing.
    std::shared_ptr<const TSharedFolder> Reach(const QStringList& levels) {
        const QString below = levels.join('/');
        if (const auto held = held_.find(below); held != held_.end()) return held->second;
        auto folder = std::make_shared<TSharedFolder>();
        if (!folder->Open(root_ + below, root_)) return nullptr;
        held_.emplace(below, folder);
        return folder;
    }

    // The journal written aside and renamed into place in the journal's folder, flushed with it.
    bool WriteJournal(const QByteArray& content) const {
        if (!IsOpen()) return false;
        TPlacedFile file(Home(), journalName_);
        file.SetDurable(true);
        return file.Open() && file.Write(content) && file.Commit();
    }
    void RemoveJournal() const {
        if (!IsOpen()) return;
        Home().Remove(journalName_);
        ::fsync(Home().Handle());
    }

private:
    QString root_;
    QString journalName_;
    std::map<QString, std::shared_ptr<TSharedFolder>> held_;
};

// Every target named once, with what the swap knew of it before its first rename, and the folder it
// lies in, held open.
struct TReached {
    QString target;
    bool existed = false;
    std::shared_ptr<const TSharedFolder> folder;
    QString name;

    QString Fresh() const { return name + kSwapFreshSuffix; }
    QString Kept() const { return name + kSwapKeptSuffix; }
    bool Stands(const QString& at) const { return folder->Taken(at); }
    bool IsFile(const QString& at) const {
        const std::optional<struct stat> st = folder->StatAt(at);
        return st && S_ISREG(st->st_mode);
    }
    // A swap leaves only files at the names it moves.
    bool FilesOrNothing() const {
        for (const QString& at : {name, Fresh(), Kept()})
            if (Stands(at) && !IsFile(at)) return false;
        return true;
    }
};

// The levels of a target below the journal's folder, as the journal names it. Nothing when it is
// absolute, climbs with "..", has an empty level or a name too long for the files beside it: a swap
// names nothing else, so a journal that does is not one a swap wrote.
std::optional<QStringList> LevelsOf(const QString& stored) {
    if (!IsSwapTarget(stored)) return std::nullopt;
    return stored.split('/');
}

QString RelativeToJournal(const TSwapFolders& folders, const QString& target) {
    const QString absolute = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    return absolute.startsWith(folders.Root()) ? absolute.mid(folders.Root().size()) : absolute;
}

// Reaches the target the journal names: false when it is not one a swap of this rule names, or its
// folder cannot be reached without a link.
bool Reach(TSwapFolders& folders, const QString& stored, const TSwapTargetRule& accepts, TReached& reached) {
    const std::optional<QStringList> levels = LevelsOf(stored);
    if (!levels || (accepts && !accepts(stored))) return false;
    reached.folder = folders.Reach(levels->mid(0, levels->size() - 1));
    if (!reached.folder) return false;
    reached.target = folders.Root() + stored;
    reached.name = levels->last();
    return true;
}

enum class TJournalRead {
    Read,
    Unreadable,  // unreadable, or no journal at all
    Refused,     // a target that no swap of this folder names; `refused` holds it
};

struct TJournal {
    bool finish = true;
    std::vector<TReached> entries;
};

TJournalRead ReadJournal(TSwapFolders& folders, const TSwapTargetRule& accepts, TJournal& journal,
                         QString& refused) {
    // Its own name is not followed either: a link planted there is no journal.
    const TFd file(folders.Home().OpenFile(folders.JournalName()));
    const std::optional<QByteArray> content =
        file.Get() < 0 ? std::nullopt : ReadOpenFile(file.Get(), kJournalMaxSize);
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
        TReached reached;
        reached.existed = entry.value(kExistedKey).toBool();
        if (!Reach(folders, target, accepts, reached)) {
            refused = target;
            return TJournalRead::Refused;
        }
        journal.entries.push_back(std::move(reached));
    }
    return TJournalRead::Read;
}

// Each function below may run again on a file it has already handled (a crash during recovery is
// recovered by the next start), so each looks at what stands before it moves anything.
bool FinishEntry(const TReached& entry) {
    if (!entry.IsFile(entry.Fresh())) return true;  // already in place
    if (entry.existed && entry.Stands(entry.name) && !entry.IsFile(entry.Kept()) &&
        !entry.folder->Rename(entry.name, entry.Kept()))
        return false;
    return entry.folder->Rename(entry.Fresh(), entry.name);
}

bool UndoEntry(const TReached& entry) {
    if (entry.existed) {
        if (entry.IsFile(entry.Kept()) && !entry.folder->Rename(entry.Kept(), entry.name)) return false;
    } else if (!entry.Stands(entry.Fresh())) {
        // Placed where no file stood: the way back is no file.
        if (!entry.folder->Remove(entry.name)) return false;
    }
    entry.folder->Remove(entry.Fresh());
    return true;
}

void SyncFolders(const std::vector<TReached>& entries) {
    for (const TReached& entry : entries) ::fsync(entry.folder->Handle());
}

QByteArray JournalText(bool finish, const std::vector<TReached>& entries, const TSwapFolders& folders) {
    QJsonArray files;
    for (const TReached& entry : entries)
        files.append(QJsonObject{{kTargetKey, RelativeToJournal(folders, entry.target)},
                                 {kExistedKey, entry.existed}});
    const QJsonObject root{{kDirectionKey, finish ? kFinish : kUndo}, {kFilesKey, files}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// A rename refused while the swap runs: everything done so far goes back.
TSwapResult Abandon(const TSwapFolders& folders, const std::vector<TReached>& entries, QStringList* notBack) {
    // Turned round first: a crash from here on is undone by the next start, not finished.
    Step();
    folders.WriteJournal(JournalText(false, entries, folders));
    QStringList stuck;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        Step();
        if (!UndoEntry(*entry)) stuck.prepend(entry->target);
    }
    if (notBack) *notBack = stuck;
    // An old file that could not be put back keeps the journal: the next start puts it back, where
    // without the journal it would take the file set aside for a leftover and remove it.
    if (!stuck.isEmpty()) return TSwapResult::Pending;
    Step();
    folders.RemoveJournal();
    return TSwapResult::Unchanged;
}

// The program finds files without regard to case, and a file system may ignore it too: two names
// that differ only in case are one file to it, and so are two paths that lead to one file.
bool OneTarget(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
                   .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), Qt::CaseInsensitive) == 0 ||
           SameFileName(a, b);
}

}  // namespace

bool IsSwapTarget(const QString& target) {
    if (target.isEmpty() || QDir::isAbsolutePath(target)) return false;
    const QStringList levels = target.split('/');
    if (!std::all_of(levels.begin(), levels.end(), IsPlainName)) return false;
    const QString& name = levels.last();
    return IsPlainName(name + kSwapFreshSuffix) && IsPlainName(name + kSwapKeptSuffix) &&
           IsPlainName(name + kDatabaseJournalSuffix);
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
    TSwapFolders folders(journal_);
    if (!folders.IsOpen()) {
        failed = journal_;
        return TSwapResult::Unchanged;
    }
    // Every target is reached as the next start would reach it from the journal, and exchanged in the
    // folder so reached: a target the journal could not name, or one behind a link, is refused before
    // anything is touched.
    std::vector<TReached> entries;
    for (const TFile& file : files_) {
        TReached entry;
        if (!Reach(folders, RelativeToJournal(folders, file.target), accepts_, entry)) {
            failed = file.target;
            return TSwapResult::Unchanged;
        }
        entries.push_back(std::move(entry));
    }
    const auto discard = [&entries] {
        for (const TReached& entry : entries) entry.folder->Remove(entry.Fresh());
    };
    for (size_t i = 0; i < files_.size(); ++i) {
        TReached& entry = entries[i];
        // What an earlier swap left here is no one's data any more: the journal of that swap, had
        // there been one, was recovered at the start.
        entry.folder->Remove(entry.Kept());
        entry.folder->Remove(entry.Fresh());
        const std::optional<struct stat> old = entry.folder->StatAt(entry.name);
        entry.existed = old.has_value();
        TCopyOptions options;
        options.Durable = true;
        // The new file takes the access the old one had: a data folder shared through its group stays
        // writable by the other stations, and a file kept private stays so.
        if (old && S_ISREG(old->st_mode)) options.Mode = old->st_mode & 07777;
        // The new file is the program's own, unpacked into its private folder.
        QFile source(files_[i].source);
        TPlacedFile fresh(*entry.folder, entry.Fresh());
        if (!source.open(QIODevice::ReadOnly) || !fresh.Open() ||
            !CopyOpenFile(source.handle(), fresh, options)) {
            failed = files_[i].target;
            discard();
            return TSwapResult::Unchanged;
        }
    }
    SyncFolders(entries);

    Step();
    if (!folders.WriteJournal(JournalText(true, entries, folders))) {
        failed = journal_;
        discard();
        return TSwapResult::Unchanged;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const TReached& entry = entries[i];
        failed = files_[i].target;
        if (entry.existed) {
            Step();
            if (!entry.folder->Rename(entry.name, entry.Kept())) return Abandon(folders, entries, notBack);
        }
        Step();
        if (!entry.folder->Rename(entry.Fresh(), entry.name)) return Abandon(folders, entries, notBack);
    }
    failed.clear();
    SyncFolders(entries);
    for (const TReached& entry : entries) {
        entry.folder->Remove(entry.name + kDatabaseJournalSuffix);
        if (!entry.existed) continue;
        Step();
        entry.folder->Remove(entry.Kept());
    }
    Step();
    folders.RemoveJournal();
    return TSwapResult::Done;
}

TSwapRecovery RecoverFileSwap(const QString& journalPath, QStringList* done, QString* refused,
                              const TSwapTargetRule& accepts) {
    TSwapFolders folders(journalPath);
    if (!folders.IsOpen() || !folders.Home().Taken(folders.JournalName())) return TSwapRecovery::None;
    TJournal journal;
    QString unfit;
    switch (ReadJournal(folders, accepts, journal, unfit)) {
        case TJournalRead::Read:
            break;
        case TJournalRead::Unreadable:
            // Written aside and renamed into place, a journal is never torn; one that cannot be read
            // was not written by a swap. What a swap left is cleaned without it.
            folders.RemoveJournal();
            return TSwapRecovery::Unreadable;
        case TJournalRead::Refused:
            // Nothing has been touched; the data stay as they are.
            if (refused) *refused = unfit;
            folders.RemoveJournal();
            return TSwapRecovery::Refused;
    }
    // Looked at for every entry before any is played, so that the exchange is not left half done.
    for (const TReached& entry : journal.entries) {
        if (entry.FilesOrNothing()) continue;
        if (refused) *refused = entry.target.mid(folders.Root().size());
        return TSwapRecovery::Obstructed;
    }
    for (const TReached& entry : journal.entries) {
        if (!(journal.finish ? FinishEntry(entry) : UndoEntry(entry))) return TSwapRecovery::Failed;
        if (done) done->append(QDir::toNativeSeparators(entry.target));
    }
    SyncFolders(journal.entries);
    if (journal.finish) {
        for (const TReached& entry : journal.entries) {
            entry.folder->Remove(entry.name + kDatabaseJournalSuffix);
            entry.folder->Remove(entry.Kept());
        }
    }
    folders.RemoveJournal();
    return journal.finish ? TSwapRecovery::Finished : TSwapRecovery::Undone;
}

bool HasFileSwapLeftovers(const QString& folder) {
    return !QDir(folder).entryList({FreshMask(), KeptMask()}, QDir::Files | QDir::Hidden).isEmpty();
}

QStringList RemoveFileSwapLeftovers(const QString& folder, const QString& root) {
    TSharedFolder in;
    // Callers name the folder as they keep it (a closing slash or not, a step up that stays below the
    // root); cleaned first, it is compared with the root level by level like any other.
    if (!in.Open(root.isEmpty() ? folder : IncludeTrailingPathDelimiter(QDir::cleanPath(folder)), root))
        return {};
    const auto isFile = [&in](const QString& name) {
        const std::optional<struct stat> st = in.StatAt(name);
        return st && S_ISREG(st->st_mode);
    };
    const QString fresh(kSwapFreshSuffix), kept(kSwapKeptSuffix);
    QStringList names;
    for (const QByteArray& name : NamesInFolder(in.Handle())) names.append(QFile::decodeName(name));
    QStringList handled;
    for (const QString& name : names)
        if (name.contains(fresh) && isFile(name) && in.Remove(name)) handled.append(name);
    for (const QString& name : names) {
        if (!name.endsWith(kept) || !isFile(name)) continue;
        const QString target = name.left(name.size() - kept.size());
        const bool done = !in.Taken(target) ? in.Rename(name, target) : isFile(target) && in.Remove(name);
        if (done) handled.append(name);
    }
    return handled;
}

bool WriteFileDurably(const QString& path, const QByteArray& content) {
    TPlacedFile file(path);
    file.SetDurable(true);
    return file.Open() && file.Write(content) && file.Commit();
}
