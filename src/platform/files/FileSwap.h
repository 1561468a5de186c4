#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Files put in place of others all together or not at all, also when the program is killed in the
// middle. Every new file is first copied whole beside its target and flushed to the disk; then a
// journal naming every target is written and flushed; only then are the targets exchanged, each by
// two renames (the old file aside, the new one into its place). Whoever finds a journal left behind
// brings the exchange to its end with `RecoverFileSwap`: the new files were complete before the
// journal existed, so finishing is always possible. A rename refused while the program runs turns
// the journal round before undoing what was done, so a crash during the undo is undone too.
// Any station that can write the shared folder can write a journal there too, so a journal is taken
// only as a swap writes it: every target a plain name below the journal's folder, reached without
// following a link; each target is renamed and removed only in the folder so reached.
// Nothing here may run while anything holds the targets open.

// Beside a target: the new file while it waits for its place, and the old one until every file is
// in place.
inline constexpr const char* kSwapFreshSuffix = ".obnova~";
inline constexpr const char* kSwapKeptSuffix = ".puvodni~";

enum class TSwapResult {
    Done,       // every file is in place
    Collision,  // two files of the set map to one target; nothing was touched
    Unchanged,  // a file could not be written; every target is as it was
    Pending,    // a file could not be written and an old file refused to go back: the journal stays
};

class TFileSwap {
public:
    // The journal's path; targets are named relative to its folder, so a shared folder mounted
    // elsewhere on another station is recovered there as well. A target outside that folder, or
    // behind a link below it, is refused (Unchanged) before any file is touched.
    // The new files are written below `root` as placed files (SharedWrite.h): no link planted in a
    // folder between it and a target is followed. Empty: only each file's own name is guarded.
    explicit TFileSwap(const QString& journal, const QString& root = QString())
        : journal_(journal), root_(root) {}

    void Add(const QString& source, const QString& target) { files_.push_back({source, target}); }

    // Unless Done, `failed` names the target that stopped the swap: the one two files map to
    // (Collision), or the one that could not be written. Two names count as one target when the
    // program would find one file under both, that is when they differ only in letter case or lead
    // to one file; such a set is refused before any file is touched. With Pending, `notBack` names
    // the old files that are not in their places: the next `RecoverFileSwap` puts them back.
    [[nodiscard]] TSwapResult Run(QString& failed, QStringList* notBack = nullptr);

    // Called before every change to the targets' folders once the new files are copied: the
    // journal's writing, each rename, each removal. Tests stop a swap there as a crash would.
    static std::function<void()> BeforeStep;

private:
    struct TFile {
        QString source;
        QString target;
        bool existed = false;
    };
    void Step() const;
    bool WriteJournal(bool finish) const;
    [[nodiscard]] QString Collision() const;
    [[nodiscard]] TSwapResult Abandon(QStringList* notBack);

    QString journal_;
    QString root_;
    std::vector<TFile> files_;
};

enum class TSwapRecovery {
    None,      // no journal: nothing was interrupted
    Finished,  // the interrupted swap has been brought to its end
    Undone,    // a swap that was being undone has been undone
    Failed,    // a rename was refused; the journal stays for the next attempt
    Refused,   // the journal names a target no swap names; it is removed and no file was touched
};

// Brings the swap of a journal left behind to its end (or back to its start, when it was being
// undone) and removes the journal. `done` receives one line per file put in place or back; with
// Refused, `refused` receives the target as the journal names it.
TSwapRecovery RecoverFileSwap(const QString& journal, QStringList* done = nullptr,
                              QString* refused = nullptr);

// True when an interrupted swap left something in the folder that `RemoveFileSwapLeftovers` cleans.
[[nodiscard]] bool HasFileSwapLeftovers(const QString& folder);
// Cleans what an interrupted swap left in the folder without a journal: new files not yet in
// place are removed; an old file set aside is removed when its target stands, and put back when
// the target is missing (then it is the only copy). Only plain files are touched, in the folder
// reached from `root` as a swap's targets are (no link followed below it); empty: the folder as
// named. Answers the names it removed or put back.
QStringList RemoveFileSwapLeftovers(const QString& folder, const QString& root = QString());

// Writes the file aside, flushes it to the disk and renames it into place (over a link standing at
// the name, never through it), then flushes the folder: after a crash the file is there whole with
// this content, or as it was before.
[[nodiscard]] bool WriteFileDurably(const QString& path, const QByteArray& content);
