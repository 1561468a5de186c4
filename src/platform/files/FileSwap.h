#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// Files put in place of others all together or not at all, also when the program is killed in the
// middle. Every new file is first copied whole beside its target and flushed to the disk; then a
// journal naming every target is written and flushed; only then are the targets exchanged, each by
// two renames (the old file aside, the new one into its place). Whoever finds a journal left behind
// brings the exchange to its end with `RecoverFileSwap`: the new files were complete before the
// journal existed, so finishing is always possible. A rename refused while the program runs turns
// the journal round before undoing what was done, so a crash during the undo is undone too.
// Any station that can write the shared folder can write a journal there too, so a journal is taken
// only as a swap writes it: every target plain names below the journal's folder, the files beside it
// plain names too, and one the swap's owner says it writes (`TSwapTargetRule`). Every folder, the
// journal's own included, is reached once without following a link below the journal's folder and
// held open; each new file is written, and each target renamed and removed, only in the folder so
// held. Nothing here may run while anything holds the targets open.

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

// Which targets a swap writes, named as its journal names them: relative to the journal's folder,
// one plain name per level, joined by "/" ("PRINT/moje.frx"). The swap and the recovery of its
// journal take the same rule. Empty: any target below the journal's folder.
using TSwapTargetRule = std::function<bool(const QString& target)>;
// Whether a swap can name the target at all, named so: one plain name per level, and the files a swap
// puts beside it plain names too (not too long for the folder).
[[nodiscard]] bool IsSwapTarget(const QString& target);

class TFileSwap {
public:
    // The journal's path; targets are named relative to its folder, so a shared folder mounted
    // elsewhere on another station is recovered there as well. A target outside that folder, behind
    // a link below it, or one the rule refuses is refused (Unchanged) before any file is touched:
    // the swap writes no journal its own recovery would refuse.
    explicit TFileSwap(const QString& journal, TSwapTargetRule accepts = {})
        : journal_(journal), accepts_(std::move(accepts)) {}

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
    };
    [[nodiscard]] QString Collision() const;

    QString journal_;
    TSwapTargetRule accepts_;
    std::vector<TFile> files_;
};

enum class TSwapRecovery {
    None,        // no journal: nothing was interrupted
    Finished,    // the interrupted swap has been brought to its end
    Undone,      // a swap that was being undone has been undone
    Failed,      // a rename was refused; the journal stays for the next attempt
    Refused,     // the journal names a target no swap names; it is removed and no file was touched
    Unreadable,  // the journal is no journal a swap writes; it is removed and no file was touched
    Obstructed,  // something other than a file (a folder, a link) stands at a name the journal's
                 // exchange moves; no file was touched and the journal stays
};

// Brings the swap of a journal left behind to its end (or back to its start, when it was being
// undone) and removes the journal. `done` receives one line per file put in place or back; with
// Refused or Obstructed, `refused` receives the target as the journal names it. A journal is played
// only when every target it names fits the rule, as the swap that wrote it checked them, and when
// at each target, and at the names its new and old files take beside it, a file or nothing stands:
// a swap only ever leaves files there. Anything else was put there by someone else; renamed or
// removed, it would be lost, and refused on every start it would stop every start. So it stays as it
// is, and so does the journal, which may still be needed to put an old file back once it is gone.
TSwapRecovery RecoverFileSwap(const QString& journal, QStringList* done = nullptr, QString* refused = nullptr,
                              const TSwapTargetRule& accepts = {});

// True when an interrupted swap left something in the folder that `RemoveFileSwapLeftovers` cleans.
[[nodiscard]] bool HasFileSwapLeftovers(const QString& folder);
// Cleans what an interrupted swap left in the folder without a journal: new files not yet in
// place are removed; an old file set aside is removed when a file stands at its target, and put back
// when the target is missing (then it is the only copy). One whose target is taken by anything else
// (a folder, a link) stays: it may be the only copy. Only plain files are touched, in the folder
// reached from `root` as a swap's targets are (no link followed below it); empty: the folder as
// named. Answers the names it removed or put back.
QStringList RemoveFileSwapLeftovers(const QString& folder, const QString& root = QString());

// Writes the file aside, flushes it to the disk and renames it into place (over a link standing at
// the name, never through it), then flushes the folder: after a crash the file is there whole with
// this content, or as it was before.
[[nodiscard]] bool WriteFileDurably(const QString& path, const QByteArray& content);
