#pragma once

#include <QtGlobal>
#include <functional>

class QProgressBar;
class TBookmarkList;
class TDataSet;

// What the long runs over many price-list rows share (repricing, bulk texts, moves, deleting marked
// items): walking the rows a user marked, keeping the window alive while they run, and freezing the
// change stamps around them. Nothing here decides what a run writes.

// Stands rows on every marked row that is still among them, in mark order, and calls visit with the
// mark's index; a mark whose row has left the list has nothing to work on and is passed over. Stops
// as soon as visit answers true.
void ForEachMarkedRow(TDataSet& rows, TBookmarkList& marks, const std::function<bool(int mark)>& visit);

// How long a run keeps the window's messages waiting: a few times a second, often enough to answer
// the user, rarely enough that letting them through costs the run nothing on a machine whose system
// calls are costly (counted in rows, that cost grows with every row).
inline constexpr qint64 kRunPumpMs = 40;

// The clock a run's pacing reads, in milliseconds from any start; tests set one that moves as they say.
extern std::function<qint64()> RunElapsedMs;

// Counts a run's rows. The window's messages go through as the run starts, so its page shows before
// the first row, and then whenever kRunPumpMs have passed, with the bar moved to the rows done. The
// user's interruption is read after every row, so a press is answered at the row after the messages
// brought it.
class TRunProgress {
public:
    explicit TRunProgress(QProgressBar* bar);
    // After a row: true when the user interrupted the run.
    bool Step();

private:
    QProgressBar* bar_;
    int done_ = 0;
    qint64 pumped_ = 0;
};

// The change stamps of the item and group tables, frozen for a run: written once as it starts and
// once as it ends, whichever way it ends, so other stations requery once and never miss the change.
class TFrozenStamps {
public:
    TFrozenStamps();
    ~TFrozenStamps();
    TFrozenStamps(const TFrozenStamps&) = delete;
    TFrozenStamps& operator=(const TFrozenStamps&) = delete;
};
