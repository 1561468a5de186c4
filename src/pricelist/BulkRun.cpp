// The shared walk and pacing of the price list's long runs. It never writes a row itself.
#include "pricelist/BulkRun.h"

#include <QCoreApplication>
#include <QProgressBar>

#include "core/Locks.h"
#include "core/Session.h"
#include "platform/data/DataSet.h"
#include "widgets/VnDBGrids.h"

void ForEachMarkedRow(TDataSet& rows, TBookmarkList& marks, const std::function<bool(int mark)>& visit) {
    for (int i = 0; i < marks.MarkCount(); ++i) {
        const TBookmark mark = marks.MarkAt(i);
        if (!rows.BookmarkValid(mark)) continue;
        rows.GotoBookmark(mark);
        if (visit(i)) return;
    }
}

bool TRunProgress::Step() {
    ++done_;
    if (done_ % every_ != 0) return false;
    QCoreApplication::processEvents();
    bar_->setValue(done_);
    return Session().WorkingCancelled;
}

namespace {

void StampItemTables() {
    TableChangeStamp(TStampOp::tsWrite, "ZASOBY");
    TableChangeStamp(TStampOp::tsWrite, "SKUPINY");
}

}  // namespace

TFrozenStamps::TFrozenStamps() {
    Session().ChangeStampsSuspended = false;
    StampItemTables();
    Session().ChangeStampsSuspended = true;
}

TFrozenStamps::~TFrozenStamps() {
    Session().ChangeStampsSuspended = false;
    StampItemTables();
}
