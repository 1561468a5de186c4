// The shared walk and pacing of the price list's long runs. It never writes a row itself.
#include "pricelist/BulkRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>

#include "core/Locks.h"
#include "core/Session.h"
#include "platform/data/DataSet.h"
#include "widgets/VnDBGrids.h"

// Marks whose rows are gone still count in the index, so with marks 0, 1 and 2 where mark 1 has
// left, visit receives 0 and then 2.
void ForEachMarkedRow(TDataSet& rows, TBookmarkList& marks, const std::function<bool(int mark)>& visit) {
    for (int i = 0; i < marks.MarkCount(); ++i) {
        const TBookmark mark = marks.MarkAt(i);
        if (!rows.BookmarkValid(mark)) continue;
        rows.GotoBookmark(mark);
        if (visit(i)) return;
    }
}

// The static timer starts on the first call, which therefore answers about 0; later calls count
// from that moment.
std::function<qint64()> RunElapsedMs = [] {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
};

TRunProgress::TRunProgress(QProgressBar* bar) : bar_(bar) {
    QCoreApplication::processEvents();
    pumped_ = RunElapsedMs();
}

// Example: if messages last went through at 100 ms, a row ending at 139 ms is only counted, while
// one ending at 140 ms moves the bar and lets the messages through.
bool TRunProgress::Step() {
    ++done_;
    const qint64 now = RunElapsedMs();
    if (now - pumped_ >= kRunPumpMs) {
        pumped_ = now;
        bar_->setValue(done_);
        QCoreApplication::processEvents();
    }
    return Session().WorkingCancelled;
}

namespace {

void StampItemTables() {
    TableChangeStamp(TStampOp::tsWrite, "ZASOBY");
    TableChangeStamp(TStampOp::tsWrite, "SKUPINY");
}

}  // namespace

// The stamps are written with the flag cleared, and the flag is set only after the writes; the
// destructor clears it, writes again and leaves it cleared.
TFrozenStamps::TFrozenStamps() {
    Session().ChangeStampsSuspended = false;
    StampItemTables();
    Session().ChangeStampsSuspended = true;
}

TFrozenStamps::~TFrozenStamps() {
    Session().ChangeStampsSuspended = false;
    StampItemTables();
}
