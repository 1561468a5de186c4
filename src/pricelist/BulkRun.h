#pragma once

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

// Counts a run's rows. Every so many of them the window's messages are processed, the bar moves to
// the rows done and the user's interruption is read: often enough to answer the user, rarely enough
// not to slow the run down.
class TRunProgress {
public:
    TRunProgress(QProgressBar* bar, int every) : bar_(bar), every_(every) {}
    // After a row: true when the user interrupted the run.
    bool Step();

private:
    QProgressBar* bar_;
    int every_;
    int done_ = 0;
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
