/*
 * Keeps the grid's marked rows as dataset bookmarks and saves and restores the grid's place around
 * the current record. Every change to the mark list goes through ListChanged, which empties the
 * one-entry cache of FindMark and tells the grid when the list is its own marks. Marking and
 * testing act on the current record, so CurrentRowBookmark must find an open, linked dataset
 * first. SavePosition remembers the records before and after the current one, and RestorePosition
 * returns to the later one if still valid, else the earlier one, else the first record.
 */
#include "widgets/VnDBGrids.h"
#include "widgets/VnScopeGuard.h"

// ---- marked rows -------------------------------------------------------------------------------------

TDataSet* TBookmarkList::DataSet() const { return grid_->DataLink()->DataSet(); }

// Every edit of marks_ must come through here, or FindMark could answer with an index or found
// flag cached from the list as it was before the edit.
void TBookmarkList::ListChanged() {
    cacheBookmark_.clear();
    cacheIndex_ = -1;
    cacheFound_ = false;
    // Only the grid's own marks are news to the window; a selected block keeps its rows in a list too.
    if (this == &grid_->MarkedRows()) grid_->BookmarksChanged();
}

void TBookmarkList::ClearMarks() {
    grid_->ForgetClickMark();
    if (marks_.isEmpty()) return;
    marks_.clear();
    ListChanged();
    grid_->SetMarkAnchorSet(false);
    grid_->InvalidateGrid();
}

TBookmark TBookmarkList::MarkAt(int index) const {
    if (index < 0 || index >= marks_.size())
        throw EInvalidGridOperation(QStringLiteral("List index out of bounds (%1)").arg(index));
    return marks_[index];
}

TBookmark TBookmarkList::CurrentRowBookmark() const {
    TDataSet* ds = DataSet();
    // Throws while the link is inactive or no dataset is attached, so marking or testing the
    // current row fails on a closed grid rather than using an empty bookmark.
    if (!linkActive_ || !ds) throw EInvalidGridOperation(kSDataSetClosed);
    return ds->GetBookmark();
}

int TBookmarkList::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    if (a == b) return 0;
    TDataSet* ds = DataSet();
    const int order = ds ? ds->CompareBookmarks(a, b) : 0;
    // Two different bookmarks never name one record, even when both are stale.
    if (order != 0) return order;
    // Falls back to plain string order, e.g. "A" against "B" gives -1 when the dataset answers 0,
    // so FindMark never takes one mark for another.
    return a < b ? -1 : 1;
}

bool TBookmarkList::FindMark(const TBookmark& bookmark, int& index) {
    // One-entry cache, misses included: asking twice for the same bookmark, as SetCurrentRowMarked
    // does after IsCurrentRowMarked, skips the linear scan.
    if (bookmark == cacheBookmark_ && cacheIndex_ >= 0) {
        index = cacheIndex_;
        return cacheFound_;
    }
    index = 0;
    bool found = false;
    for (int i = 0; i < marks_.size(); ++i) {
        if (CompareBookmarks(marks_[i], bookmark) == 0) {
            index = i;
            found = true;
            break;
        }
    }
    cacheBookmark_ = bookmark;
    cacheIndex_ = index;
    cacheFound_ = found;
    return found;
}

bool TBookmarkList::IsCurrentRowMarked() {
    int index;
    return FindMark(CurrentRowBookmark(), index);
}

void TBookmarkList::SetCurrentRowMarked(bool value) {
    const TBookmark current = CurrentRowBookmark();
    int index;
    // An empty bookmark is never marked, and nothing changes when the row already has the wanted
    // state; FindMark has set index to the mark's position, or 0 when absent.
    if (!current.isEmpty() && value != FindMark(current, index)) {
        // Not found answers position 0: a new mark always goes to the front.
        if (value)
            marks_.insert(index, current);
        else
            marks_.removeAt(index);
        ListChanged();
    }
    if (!DataSet()->ControlsDisabled()) InvalidateCurrentRow();
}

void TBookmarkList::InvalidateCurrentRow() {
    const int row = grid_->Row();
    if (row < 0 || row >= grid_->RowCount()) return;
    grid_->InvalidateRegion(QRegion(grid_->CellBoxRect(0, row, grid_->ColCount() - 1, row).ToQRect()));
}

void TBookmarkList::DeleteMarkedRecords() {
    TDataSet* ds = DataSet();
    if (!ds) return;
    ds->DisableControls();
    const TScopeGuard enable([ds] { ds->EnableControls(); });
    // Walking from the end keeps removeAt(i) from shifting marks not yet visited; a Delete that
    // throws leaves that mark and all earlier ones in place, and the guard still re-enables
    // controls.
    for (int i = static_cast<int>(marks_.size()) - 1; i >= 0; --i) {
        ds->GotoBookmark(marks_[i]);
        ds->Delete();
        marks_.removeAt(i);
        ListChanged();
    }
}

bool TBookmarkList::DropVanishedMarks() {
    TDataSet* ds = DataSet();
    if (!ds) return false;
    if (ds->Active()) ds->CheckBrowseMode();
    bool removed = false;
    for (int i = static_cast<int>(marks_.size()) - 1; i >= 0; --i) {
        bool valid = false;
        try {
            // A closed dataset makes every mark invalid, and a check that throws counts as invalid
            // too.
            valid = ds->Active() && ds->BookmarkValid(marks_[i]);
        } catch (const std::exception&) {
            valid = false;
        }
        if (!valid) {
            marks_.removeAt(i);
            removed = true;
            ListChanged();
        }
    }
    if (removed) grid_->InvalidateGrid();
    return removed;
}

void TBookmarkList::LoadMarks(const QStringList& list) {
    marks_ = list;
    ListChanged();
    grid_->InvalidateGrid();
}

void TBookmarkList::SaveMarks(QStringList& list) const {
    list.clear();
    list = marks_;
}

void TBookmarkList::MarkAllRows() {
    TDataSet* ds = DataSet();
    if (!ds || !linkActive_) return;
    // The neighbours are saved without skipping marks; on leaving, the guard restores the position
    // before re-enabling controls, so the scan's end position is never shown.
    grid_->SavePosition(false);
    ds->DisableControls();
    const TScopeGuard finish([this, ds] {
        grid_->RestorePosition();
        ds->EnableControls();
    });
    QStringList all;
    // Every record from first to last is collected, replacing the existing marks rather than
    // adding to them.
    for (ds->First(); !ds->Eof(); ds->Next()) all << ds->GetBookmark();
    LoadMarks(all);
}

void TBookmarkList::SetLinkActive(bool value) {
    ClearMarks();
    linkActive_ = value;
}

// ---- saved position ------------------------------------------------------------------------------------

namespace {

// Whether a grid's dataset can take part in saving a position: open, with bookmarks (all of ours).
TDataSet* PositionDataSet(TVnCustomDBGrid* grid) {
    TDataSet* ds = grid->DataSource() ? grid->DataLink()->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

}  // namespace

void TVnCustomDBGrid::SavePosition(bool skipMarked) {
    TDataSet* ds = PositionDataSet(this);
    if (!ds) return;
    savedPrior_ = {};
    savedNext_ = {};
    // Both remembered records are put back on the line the current record has now.
    const int row = Row();
    // Screen line of the current record below the title rows, e.g. Row 5 with one title row gives
    // 4, never below 0.
    const int active = std::max(0, row - titleOffset_);
    ds->DisableControls();
    const TScopeGuard enable([ds] { ds->EnableControls(); });
    // With skipMarked the cursor keeps stepping back over marked rows, so the saved earlier record
    // is an unmarked one; at Bof nothing earlier is saved.
    ds->Prior();
    if (skipMarked)
        while (!ds->Bof() && markedRows_->IsCurrentRowMarked()) ds->Prior();
    if (!ds->Bof()) {
        savedPrior_ = {row, ds->GetBookmark(), active};
        ds->Next();
    }
    // Moving forward past marked rows; when there are no marks at all, the first pass still takes
    // one step, so the later record saved is the one after the cursor.
    if (skipMarked) {
        bool firstStep = true;
        while (!ds->Eof() &&
               ((firstStep && markedRows_->MarkCount() == 0) || markedRows_->IsCurrentRowMarked())) {
            ds->Next();
            firstStep = false;
        }
    }
    if (!ds->Eof() && !ds->IsEmpty()) savedNext_ = {row, ds->GetBookmark(), active};
}

bool TVnCustomDBGrid::BookmarkUsable(const TBookmark& bookmark) const {
    TDataSet* ds = dataLink_->DataSet();
    if (!ds || bookmark.isEmpty() || ds->IsEmpty()) return false;
    try {
        return ds->BookmarkValid(bookmark);
    } catch (const std::exception&) {
        return false;
    }
}

void TVnCustomDBGrid::RestoreSaved(const TGridSavedPosition& saved) {
    TDataSet* ds = dataLink_->DataSet();
    ds->CheckBrowseMode();
    ds->GotoBookmark(saved.Bookmark);
    // The record goes back on its old screen line, as far as the records around it allow.
    const int line = std::max(0, saved.Row - titleOffset_);
    dataLink_->PlaceActiveRecord(line);
    rowsLink_->PlaceActiveRecord(line);
}

void TVnCustomDBGrid::RestorePosition() {
    TDataSet* ds = PositionDataSet(this);
    if (!ds) return;
    ds->DisableControls();
    const TScopeGuard enable([ds] { ds->EnableControls(); });
    // Preference: the later record if still valid, then the earlier one if valid, else the first
    // record; e.g. when the later record was deleted but the earlier remains, the cursor lands on
    // the earlier. An empty savedPrior_ goes straight to First.
    if (BookmarkUsable(savedNext_.Bookmark))
        RestoreSaved(savedNext_);
    else if (savedPrior_.Bookmark.isEmpty())
        ds->First();
    else if (BookmarkUsable(savedPrior_.Bookmark))
        RestoreSaved(savedPrior_);
    else
        ds->First();
}
