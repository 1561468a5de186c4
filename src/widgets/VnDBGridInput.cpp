/*
 * Turns keyboard, mouse, wheel, scroll-bar, focus and context-menu input into moves of the grid's
 * dataset, and keeps the grid's frozen columns and row marks in step with those moves. Vertical
 * moves go through the data link (MoveBy, First, Last, SetRecNo), not through rows of the cell
 * grid. The cell grid's own handlers still do sizing, column dragging and Esc. keyPressEvent runs
 * KeyDown, then KeyPress; a zeroed key or a null char means the grid used the key. Several members
 * share state: updateCount_ is raised and lowered in pairs through scope guards, markAnchor_ and
 * markAnchorSet_ anchor Shift selection, and the pressed-title fields carry one title press from
 * MouseDown through MouseMove to ReleaseMouse.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstdlib>

#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"
#include "widgets/VnScopeGuard.h"

namespace {

// A title press becomes a column drag once the pointer has gone further than this.
constexpr int kTitleDragThreshold = 5;
// The narrowest a fixed column can be sized to by mouse, and a column with a menu button.
constexpr int kMinFixedColumnWidth = 5;
constexpr int kMinMenuColumnWidth = 12;
// Half the width of the zone around a column edge in which a press starts sizing.
constexpr int kSizingHalfZone = 3;
// The scroll bar's thumb was let go (the bar's own actions are all positive).
constexpr int kThumbReleased = -1;

}  // namespace

// ---- update count ---------------------------------------------------------------------------------------

void TVnCustomDBGrid::BeginGridUpdate() { ++updateCount_; }

// Stops at zero, so an extra End call cannot drive the count below zero.
void TVnCustomDBGrid::EndGridUpdate() {
    if (updateCount_ > 0) --updateCount_;
}

// Both signals feed VScroll and the return is always true; the release uses a sentinel of its own
// so VScroll can tell it apart from every slider action.
bool TVnCustomDBGrid::HookVerticalBar() {
    // The bar scrolls records, not rows of the cell grid: each of its actions moves the dataset.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { VScroll(action); });
    // While the thumb is dragged the bar reports SliderMove actions, which VScroll ignores; the
    // dataset moves only once the thumb is released.
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] { VScroll(kThumbReleased); });
    return true;
}

// ---- frozen columns -------------------------------------------------------------------------------------

void TVnCustomDBGrid::SetFrozenCols(int value) { ApplyFrozenCols(value); }

// Applies the stored count again, for callers that have changed the columns but not the count.
void TVnCustomDBGrid::ApplyFrozenCols() { ApplyFrozenCols(frozenCols_); }

// Leading hidden columns are counted only when count is zero or less, because the loop breaks at i
// = 0 whenever i < count. Example with an indicator: count 0 and the first two data columns hidden
// give hidden 2 and fixed 0 + 1 + 2 = 3, so frozenCols_ ends at 3 - 1 - 2 = 0.
void TVnCustomDBGrid::ApplyFrozenCols(int count) {
    int fixed = std::max(count, 0) + IndicatorOffset();
    int hidden = 0;
    // With at most one data column, the else branch only caps the fixed count and sets no tab
    // stops.
    if (ColCount() > IndicatorOffset() + 1) {
        // Hidden columns in front stay fixed with the first shown one, so that scrolling never
        // brings them back between the indicator and the data.
        for (int i = 0; i < Columns().Count(); ++i) {
            if (Columns().ColumnAt(i)->Visible() || i < count) break;
            ++hidden;
        }
        // Capping at ColCount() - 1 leaves at least one column free to scroll.
        fixed = std::min(fixed + hidden, ColCount() - 1);
        // Col is saved before the fixed count changes and handed back to MoveColRow afterwards,
        // with the update lock held around both steps.
        if (count != frozenCols_ || FixedCols() != fixed) {
            BeginUpdateLock(true);
            const int col = Col();
            TCustomGrid::SetFixedCols(fixed);
            MoveColRow(col, Row(), true, true);
            EndUpdateLock(true);
        }
        // Tab walks the scrolling columns only, also after the column attributes were set anew.
        for (int i = 0; i < fixed && i < ColCount(); ++i) SetTabStops(i, false);
    } else {
        TCustomGrid::SetFixedCols(std::min(ColCount() - 1, fixed));
    }
    // The stored count can be smaller than the one asked for. Example: count 3 with an indicator
    // and ColCount 3 gives fixed min(4, 2) = 2, so frozenCols_ is 2 - 1 - 0 = 1.
    frozenCols_ = fixed - IndicatorOffset() - hidden;
}

// The indicator column can never be the current column.
int TVnCustomDBGrid::MinCurrentCol() const { return IndicatorOffset(); }

// ---- moving the cursor ----------------------------------------------------------------------------------

void TVnCustomDBGrid::SelectColumn(int column, int step) {
    // Posts any pending edit before the cursor leaves the cell.
    if (DataLink()->Active()) DataLink()->UpdateRecord();
    column = std::min(column, ColCount() - 1);
    // first is FixedCols minus FrozenCols, that is the indicator plus any leading hidden columns,
    // so neither of them can be selected.
    const int first = FixedCols() - FrozenCols();
    column = std::max(column, first);
    // A step of 1 or -1 skips zero-width columns in that direction and gives up, changing nothing,
    // if it runs off either end. A step of 0 takes the column as it is.
    if (step == 1 || step == -1) {
        while (ColWidths(column) <= 0) {
            column += step;
            if (column < first || column >= ColCount()) return;
        }
    }
    if (column == Col()) return;
    // ColExit may move the cursor itself. The flag keeps a nested SelectColumn from running
    // ColExit a second time, and if Col changed during ColExit that move stands and this one is
    // dropped. The guard clears the flag even when ColExit throws.
    if (!inColExit_) {
        const int before = Col();
        inColExit_ = true;
        const TScopeGuard leave([this] { inColExit_ = false; });
        ColExit();
        if (Col() != before) return;
    }
    // The editor is hidden before the move so it does not stay on the old cell; ColEnter runs only
    // after the new cell is selected.
    HideEditor();
    SelectColumnCell(column, FrozenCols() > 0);
    ColEnter();
    if (Options() & dgAlwaysShowEditor) ShowEditor();
}

// Down on an inserted record that nobody has touched cancels it instead of moving, or does nothing
// when the link reports Eof. When Eof holds afterwards and editing is allowed, a new record is
// appended. Example: Down on the last record moves nowhere, Eof holds, so Append runs; a second
// Down then finds the blank record unmodified at Eof and returns.
void TVnCustomDBGrid::NextRow(bool select, Qt::KeyboardModifiers shift) {
    if (!DataLink()->Active()) return;
    TDataSet* ds = DataLink()->DataSet();
    if (ds->State() == dsInsert && !ds->Modified() && !DataLink()->Modified()) {
        if (DataLink()->Eof()) return;
        ds->Cancel();
    } else {
        MoveRows(select, 1, shift);
    }
    if (DataLink()->Eof() && ds->CanModify() && !ReadOnly() && (Options() & dgEditing)) ds->Append();
}

// Up from an untouched inserted record cancels it only when the link is at Eof; an inserted record
// anywhere else is left by moving.
void TVnCustomDBGrid::PriorRow(bool select, Qt::KeyboardModifiers shift) {
    if (!DataLink()->Active()) return;
    TDataSet* ds = DataLink()->DataSet();
    if (ds->State() == dsInsert && !ds->Modified() && DataLink()->Eof() && !DataLink()->Modified())
        ds->Cancel();
    else
        MoveRows(select, -1, shift);
}

// Marks rows on the way. Without multi-select, a Shift move under dgMarker toggles the row being
// left and makes it the anchor. With multi-select, a move without Shift clears all marks. A Shift
// move with an anchor compares the current row with the anchor: when the sum with distance is 0
// (comparison 1, distance -1) the row being left is unmarked, otherwise the row arrived at is
// marked. Without an anchor, the current row becomes the anchor and both rows are marked.
void TVnCustomDBGrid::MoveRows(bool select, int distance, Qt::KeyboardModifiers shift) {
    BeginGridUpdate();
    const TScopeGuard end([this] { EndGridUpdate(); });
    const bool active = DataLink()->Active();
    const bool shifted = select && (shift & Qt::ShiftModifier);
    bool markAfter = false;
    if (!(Options() & dgMultiSelect) || !active) {
        if ((Options() & dgMarker) && active && shifted) {
            markAnchor_ = MarkedRows().CurrentRowBookmark();
            MarkedRows().SetCurrentRowMarked(!MarkedRows().IsCurrentRowMarked());
            markAnchorSet_ = true;
        }
    } else if (!shifted) {
        MarkedRows().ClearMarks();
        markAnchorSet_ = false;
    } else if (markAnchorSet_) {
        const int comparison = MarkedRows().CompareBookmarks(MarkedRows().CurrentRowBookmark(), markAnchor_);
        if (distance + comparison == 0)
            MarkedRows().SetCurrentRowMarked(false);
        else
            markAfter = true;
    } else {
        markAnchor_ = MarkedRows().CurrentRowBookmark();
        MarkedRows().SetCurrentRowMarked(true);
        markAnchorSet_ = true;
        markAfter = true;
    }
    DataLink()->MoveBy(distance);
    if (markAfter) MarkedRows().SetCurrentRowMarked(true);
}

// Reached from Ctrl with keypad plus (mark all) and Ctrl with keypad minus (clear).
void TVnCustomDBGrid::MarkAllOrNone(bool clear) {
    viewport()->repaint();
    if (clear)
        MarkedRows().ClearMarks();
    else
        MarkedRows().MarkAllRows();
}

void TVnCustomDBGrid::ClearMarksIfMultiSelect() {
    if (Options() & dgMultiSelect) MarkedRows().ClearMarks();
}

// True only when the single mark is the bookmark that a plain left click recorded in MouseDown, so
// a one-row selection made by that click can be told apart from any other selection.
bool TVnCustomDBGrid::HoldsClickMark() const {
    if (!(Options() & dgMultiSelect) || clickMark_.isEmpty()) return false;
    const TBookmarkList& marks = *markedRows_;
    return marks.MarkCount() == 1 && marks.MarkAt(0) == clickMark_;
}

void TVnCustomDBGrid::DropClickMark() {
    if (HoldsClickMark()) MarkedRows().ClearMarks();
}

// With no marks the current record is deleted; otherwise every marked record is. The single-record
// question is asked for zero or one mark, and declining it deletes nothing.
void TVnCustomDBGrid::DeleteRecords() {
    TDataSet* ds = DataLink()->DataSet();
    if (ReadOnly() || !ds || ds->IsEmpty() || !ds->CanModify()) return;
    const int marks = MarkedRows().MarkCount();
    if (Options() & dgConfirmDelete) {
        const char* question = marks < 2 ? kSDeleteRecordQuestion : kSDeleteMultipleRecordsQuestion;
        if (!AskQuestion(QString::fromUtf8(question))) return;
    }
    if (marks == 0)
        ds->Delete();
    else
        MarkedRows().DeleteMarkedRecords();
}

// Walks one column at a time and wraps to the next or prior record at either end, so a wrap can
// append or cancel a record through NextRow or PriorRow. It stops at the first tab-stop column, or
// after one full turn back to the starting column index.
void TVnCustomDBGrid::TabToColumn(bool backwards) {
    BeginGridUpdate();
    const TScopeGuard end([this] { EndGridUpdate(); });
    const int start = Col();
    int column = start;
    for (;;) {
        column += backwards ? -1 : 1;
        if (column >= ColCount()) {
            NextRow(false, Qt::NoModifier);
            column = IndicatorOffset();
        } else if (column < IndicatorOffset()) {
            PriorRow(false, Qt::NoModifier);
            column = ColCount() - 1;
        }
        if (column == start) break;
        if (TabStops(column)) {
            SelectColumn(column, 0);
            break;
        }
    }
}

// ---- keyboard --------------------------------------------------------------------------------------------

void TVnCustomDBGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    // During a title drag all keys go to the cell grid, which is how Esc can end the drag.
    if (!HasData()) return;
    if (DragState() == TDragState::TitleDrag) {
        TVnCustomGrid::KeyDown(key, shift);
        return;
    }
    // The handler can set key to 0 to claim the key before the grid acts on it.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    if (key == 0) return;
    if (!DataLink()->Active()) return;
    // In a right-to-left layout the arrows are swapped, so Left moves to Col + 1, which is drawn
    // further to the left.
    if (layoutDirection() == Qt::RightToLeft) {
        if (key == Qt::Key_Left)
            key = Qt::Key_Right;
        else if (key == Qt::Key_Right)
            key = Qt::Key_Left;
    }
    TDataSet* ds = DataLink()->DataSet();
    const bool rowSelect = Options() & dgRowSelect;
    // With at most one data column, Home and End move between records because there is no column
    // to move to.
    const bool oneColumn = ColCount() - IndicatorOffset() <= 1;
    const bool keypad = shift & Qt::KeypadModifier;
    if (shift & Qt::ControlModifier) {
        switch (key) {
            case Qt::Key_Up:
            case Qt::Key_PageUp:
                ClearMarksIfMultiSelect();
                // Goes to the first row of the buffer: ActiveRecord 3 gives MoveBy(-3).
                DataLink()->MoveBy(-DataLink()->ActiveRecord());
                break;
            case Qt::Key_Down:
            case Qt::Key_PageDown:
                ClearMarksIfMultiSelect();
                // Goes to the last row of the buffer: BufferCount 10 with ActiveRecord 3 gives
                // MoveBy(6), which lands on buffer row 9.
                DataLink()->MoveBy(DataLink()->BufferCount() - DataLink()->ActiveRecord() - 1);
                break;
            case Qt::Key_Home:
                ClearMarksIfMultiSelect();
                ds->First();
                break;
            case Qt::Key_End:
                ClearMarksIfMultiSelect();
                ds->Last();
                break;
            case Qt::Key_Left:
                SelectColumn(IndicatorOffset(), 1);
                break;
            case Qt::Key_Right:
                SelectColumn(ColCount() - 1, -1);
                break;
            case Qt::Key_Delete:
                DeleteRecords();
                break;
            case Qt::Key_Plus:
                // Plus and minus from the main keyboard are left unclaimed.
                if (!keypad) return;
                MarkAllOrNone(false);
                break;
            case Qt::Key_Minus:
                if (!keypad) return;
                MarkAllOrNone(true);
                break;
            default:
                return;
        }
        // A zero key tells keyPressEvent that the grid used the key.
        key = 0;
        return;
    }
    switch (key) {
        case Qt::Key_Up:
            PriorRow(true, shift);
            break;
        case Qt::Key_Down:
            NextRow(true, shift);
            break;
        case Qt::Key_PageUp:
            ClearMarksIfMultiSelect();
            DataLink()->MoveBy(-VisibleRowCount());
            break;
        case Qt::Key_PageDown:
            ClearMarksIfMultiSelect();
            DataLink()->MoveBy(VisibleRowCount());
            break;
        case Qt::Key_Home:
            if (oneColumn || rowSelect) {
                ClearMarksIfMultiSelect();
                ds->First();
            } else {
                SelectColumn(IndicatorOffset(), 1);
            }
            break;
        case Qt::Key_End:
            if (oneColumn || rowSelect) {
                ClearMarksIfMultiSelect();
                ds->Last();
            } else {
                SelectColumn(ColCount() - 1, -1);
            }
            break;
        case Qt::Key_Left:
            if (rowSelect)
                PriorRow(false, Qt::NoModifier);
            else
                SelectColumn(Col() - 1, -1);
            break;
        case Qt::Key_Right:
            if (rowSelect)
                NextRow(false, Qt::NoModifier);
            else
                SelectColumn(Col() + 1, 1);
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Alt+Tab, or any Tab without dgTabs, returns without zeroing the key, so the key
            // stays unclaimed.
            if ((shift & Qt::AltModifier) || !(Options() & dgTabs)) return;
            TabToColumn(key == Qt::Key_Backtab || (shift & Qt::ShiftModifier));
            break;
        case Qt::Key_Escape:
            // The cell grid sees Esc first; if it changed the key, the grid does nothing more.
            // Otherwise the link is reset, marks are cleared and editor mode ends unless the
            // editor is always shown.
            TVnCustomGrid::KeyDown(key, shift);
            if (key != Qt::Key_Escape) return;
            DataLink()->Reset();
            ClearMarksIfMultiSelect();
            if (!(Options() & dgAlwaysShowEditor)) SetEditorMode(false);
            // The window may still want Esc (to close), as after any grid.
            return;
        case Qt::Key_Insert:
            // With dgeInsertSelect and dgMarker, Insert toggles the current row's mark, anchors
            // there and steps down one row, instead of inserting a record.
            if ((OptionsEx() & dgeInsertSelect) && (Options() & dgMarker)) {
                markAnchor_ = MarkedRows().CurrentRowBookmark();
                MarkedRows().SetCurrentRowMarked(!MarkedRows().IsCurrentRowMarked());
                markAnchorSet_ = true;
                NextRow(true, shift);
            } else if (ds->CanModify() && !ReadOnly() && (Options() & dgEditing)) {
                ClearMarksIfMultiSelect();
                ds->Insert();
            }
            break;
        case Qt::Key_F2:
            SetEditorMode(true);
            break;
        default:
            return;
    }
    key = 0;
}

void TVnCustomDBGrid::KeyPress(QChar& key) {
    if (!HasData()) return;
    // Enter posts the record unless the editor is always shown; the post happens before OnKeyPress
    // sees the key.
    if (DragState() == TDragState::None && !(Options() & dgAlwaysShowEditor) && key == QLatin1Char('\r') &&
        DataLink()->Active())
        DataLink()->UpdateRecord();
    if (OnKeyPress) OnKeyPress(this, key);
    // A handler that nulls the char keeps it from the cell grid.
    if (!key.isNull()) TVnCustomGrid::KeyPress(key);
}

// Two stages: a key zeroed by KeyDown is accepted, and otherwise its typed char goes to KeyPress.
// Anything left unused is ignored so that the parent widget receives it.
void TVnCustomDBGrid::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    KeyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    QChar c = TypedChar(*event);
    if (!c.isNull()) {
        KeyPress(c);
        if (c.isNull()) {
            event->accept();
            return;
        }
    }
    event->ignore();
}

bool TVnCustomDBGrid::focusNextPrevChild(bool next) {
    // Tab moves between the columns while the grid takes it.
    if ((Options() & dgTabs) && HasData() && DataLink()->Active()) return false;
    return TVnCustomGrid::focusNextPrevChild(next);
}

// ---- wheel and scroll bar -------------------------------------------------------------------------------

void TVnCustomDBGrid::wheelEvent(QWheelEvent* event) {
    TDataSet* ds = DataLink()->DataSet();
    // The scroll area hands on the viewport's event, in the viewport's coordinates.
    const QPoint pos = event->position().toPoint();
    // Events during a drag, without a dataset, or outside the client rectangle are ignored so the
    // parent can scroll.
    if (DragState() != TDragState::None || !ds || !ClientRect().Contains(pos.x(), pos.y())) {
        event->ignore();
        return;
    }
    // Deltas add up in wheelDelta_, and each 120 of them moves one record, with the remainder kept
    // for the next event. Example: two fine-grained events of 60 move nothing and then one record
    // up. A positive delta moves toward the first record.
    wheelDelta_ += event->angleDelta().y();
    const Qt::KeyboardModifiers shift = event->modifiers();
    while (wheelDelta_ >= 120) {
        wheelDelta_ -= 120;
        PriorRow(true, shift);
    }
    while (wheelDelta_ <= -120) {
        wheelDelta_ += 120;
        NextRow(true, shift);
    }
    event->accept();
}

void TVnCustomDBGrid::VScroll(int action) {
    QScrollBar* bar = verticalScrollBar();
    // The sign of the arguments decides the step: a negative distance is handled by PriorRow and a
    // positive one by NextRow.
    if (!AcquireFocus() && !HasData()) return;
    if (!DataLink()->Active()) return;
    TDataSet* ds = DataLink()->DataSet();
    const int active = DataLink()->ActiveRecord();
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            // A single step up lands just above the buffer's first row: ActiveRecord 2 gives
            // MoveBy(-3).
            DataLink()->MoveBy(-active - 1);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            // A single step down lands just past the buffer's last record: RecordCount 10 with
            // ActiveRecord 2 gives MoveBy(8).
            DataLink()->MoveBy(DataLink()->RecordCount() - active);
            break;
        case QAbstractSlider::SliderPageStepSub:
            DataLink()->MoveBy(-VisibleRowCount());
            break;
        case QAbstractSlider::SliderPageStepAdd:
            DataLink()->MoveBy(VisibleRowCount());
            break;
        case QAbstractSlider::SliderToMinimum:
            ds->First();
            break;
        case QAbstractSlider::SliderToMaximum:
            ds->Last();
            break;
        case kThumbReleased: {
            const int position = bar->sliderPosition();
            if (!DataSetSequenced(ds)) {
                // Without record numbers the thumb tells only the ends and the way between.
                if (position <= 0)
                    ds->First();
                else if (position >= 4)
                    ds->Last();
                break;
            }
            // Records are numbered, so the thumb's position is a record number.
            if (position <= 1)
                ds->First();
            else if (position >= ds->RecordCount())
                ds->Last();
            else
                ds->SetRecNo(position);
            break;
        }
        default:
            // Tracking the thumb moves nothing until it is let go.
            return;
    }
    // The bar shows where the dataset went, not where the click would have put it.
    UpdateScrollBar();
    // The thumb is then put back at the bar's value, so it does not stay where the user dropped
    // it.
    bar->setSliderPosition(bar->value());
}

// Automatic vertical scrolling makes the same moves as single steps of the bar, one record beyond
// the buffer. Only the horizontal part reaches the cell grid, with dy set to 0, so the cell grid
// never scrolls rows itself.
void TVnCustomDBGrid::TimedScroll(int dx, int dy) {
    if (DataLink()->Active()) {
        if (dy < 0) DataLink()->MoveBy(-DataLink()->ActiveRecord() - 1);
        if (dy > 0) DataLink()->MoveBy(DataLink()->RecordCount() - DataLink()->ActiveRecord());
    }
    if (dx != 0) TVnCustomGrid::TimedScroll(dx, 0);
}

// ---- mouse ----------------------------------------------------------------------------------------------

bool TVnCustomDBGrid::viewportEvent(QEvent* event) {
    // Every double click is consumed here, so the cell grid never sees one. Only a left double
    // click on a data cell, outside the indicator and titles, fires OnDblClick, and CellDblClick
    // runs only when the column maps to an existing one.
    if (event->type() != QEvent::MouseButtonDblClick) return TVnCustomGrid::viewportEvent(event);
    // The press before it has already been handled as a single click, so a double click anywhere
    // but on a data cell adds nothing.
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint p = me->position().toPoint();
    if (!HasData() || me->button() != Qt::LeftButton) return true;
    const TGridCoord cell = MouseCoord(p.x(), p.y());
    if (cell.X < IndicatorOffset() || cell.Y < TitleOffset()) return true;
    if (OnDblClick) OnDblClick(this);
    const int dataColumn = RawToDataColumn(cell.X);
    if (dataColumn < Columns().Count()) CellDblClick(Columns().ColumnAt(dataColumn));
    return true;
}

void TVnCustomDBGrid::SetPlatformColMoving(bool on) {
    const TGridOptions options = TCustomGrid::Options();
    SetGridOptions(on ? options | goColMoving : options & ~goColMoving);
}

void TVnCustomDBGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (!AcquireFocus() || !HasData()) return;
    // A press at or left of, or above, the origin maps to {0, -1}; a press whose cell rectangle is
    // empty is not inside any cell and is ignored.
    const TGridCoord cell = (x <= 0 || y <= 0) ? TGridCoord{0, -1} : MouseCoord(x, y);
    if (CellRect(cell.X, cell.Y).IsEmpty()) return;
    const bool left = button == Qt::LeftButton;
    const bool titleRow = RowKind(cell.Y) == TGridRowKind::Title;

    // Any press other than a left press on a title closes the clip popup; a left press on the
    // marker title with dgeMarkerMenu opens the marker's clip menu.
    if (!left || !titleRow)
        CloseClipPopup();
    else if (ColumnKind(cell.X) == TGridColumnKind::Marker && (OptionsEx() & dgeMarkerMenu))
        TitleClipClick(TClipMenuKind::Marker, cell.X);

    TGridState sizing = TGridState::gsNormal;
    int sizingIndex = -1, sizingPos = 0, sizingOfs = 0;
    // Sizing is tested first, so a press on a column edge in the title never counts as a title
    // press. CalcSizingState also records the sizing column, which is cleared below for ordinary
    // presses.
    CalcSizingState(x, y, sizing, sizingIndex, sizingPos, sizingOfs, CalcDrawInfo());

    // Marks the title as pressed and hot; MouseMove and ReleaseMouse read these fields until the
    // button is released.
    if ((Options() & dgTitleClicked) && left && sizing == TGridState::gsNormal && titleRow &&
        ColumnKind(cell.X) == TGridColumnKind::Data && DataLink()->Active()) {
        SetPressedTitle(cell.X);
        pressedTitleOpen_ = false;
        pressedTitleHot_ = true;
        InvalidateCell(cell.X, cell.Y);
    }
    if (sizing != TGridState::gsNormal) {
        CloseClipPopup();
        if (DataLink()->Active()) DataLink()->UpdateRecord();
        TVnCustomGrid::MouseDown(button, shift, x, y);
        if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
        return;
    }
    SetSizingColumn(-1);
    // With dgTitleClicked on a data title, column moving is switched off for the cell grid's press
    // and switched back on straight after it. That way the press only presses the title, and
    // MouseMove later replays it once the pointer passes the drag threshold.
    if (titleRow && (Options() & dgColumnResize)) {
        if (DataLink()->Active()) DataLink()->UpdateRecord();
        if ((Options() & dgTitleClicked) && DataLink()->Active() && left &&
            ColumnKind(cell.X) == TGridColumnKind::Data) {
            // A press only presses the title; a drag starts once the pointer has moved away.
            SetPlatformColMoving(false);
            TVnCustomGrid::MouseDown(button, shift, x, y);
            SetPlatformColMoving(true);
        } else {
            TVnCustomGrid::MouseDown(button, shift, x, y);
        }
        InvalidateCell(cell.X, cell.Y);
        if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
        return;
    }
    // Cell presses while the link is inactive return before OnMouseDown is called.
    if (!DataLink()->Active()) return;

    // Read before the cursor moves: a left click on the cell that was already current opens the
    // editor, while any other click only moves the cursor.
    const bool wasCurrent = cell.X == Col() && cell.Y == Row();
    // The window hears of the press however the grid's own handling ends.
    const TScopeGuard notify([&] {
        if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
    });
    {
        BeginGridUpdate();
        const TScopeGuard end([this] { EndGridUpdate(); });
        DataLink()->UpdateRecord();
        HideEditor();
        const bool dataRow = RowKind(cell.Y) == TGridRowKind::Data;
        // Shift with a left click under dgAdvancedSelect leaves the cursor where it is and hands
        // the press to the selection area.
        if (!((Options() & dgAdvancedSelect) && (shift & Qt::ShiftModifier) && left)) {
            // Moves by the row difference: clicking visible row 5 while row 2 is current gives
            // MoveBy(3).
            if (dataRow && cell.Y != Row()) DataLink()->MoveBy(cell.Y - Row());
            if (cell.X >= FixedCols() - FrozenCols()) SelectColumn(cell.X, 0);
        }
        // Ctrl toggles the row and forgets the click mark. A plain click replaces all marks with
        // this row and records its bookmark for HoldsClickMark.
        if ((Options() & dgMultiSelect) && left && dataRow) {
            markAnchorSet_ = false;
            if (shift & Qt::ControlModifier) {
                MarkedRows().SetCurrentRowMarked(!MarkedRows().IsCurrentRowMarked());
                ForgetClickMark();
            } else {
                MarkedRows().ClearMarks();
                MarkedRows().SetCurrentRowMarked(true);
                clickMark_ = MarkedRows().CurrentRowBookmark();
            }
        }
        // The marker sits in column 1 behind the indicator, or in column 0 without one. Clearing
        // the anchor makes the next Shift move start a new range.
        const int markerCol = (Options() & dgIndicator) ? 1 : 0;
        if ((Options() & dgMarker) && left && dataRow && cell.X == markerCol) {
            markAnchorSet_ = false;
            MarkedRows().SetCurrentRowMarked(!MarkedRows().IsCurrentRowMarked());
            InvalidateCell(cell.X, cell.Y);
        } else if ((Options() & dgAdvancedSelect) && SelectedArea()) {
            SelectedArea()->MouseDown(x, y, button, shift, cell);
        }
    }
    if ((left && wasCurrent) || (Options() & dgAlwaysShowEditor))
        ShowEditor();
    else
        InvalidateEditor();
}

void TVnCustomDBGrid::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {
    if (!HasData()) return;
    const TGridCoord cell = MouseCoord(x, y);
    const int pressed = PressedTitle();
    // A left-button drag that starts on the pressed title becomes a column move once the pointer
    // leaves the pressed title by more than 5 pixels on either axis. Example: a press at (40, 8)
    // and a move to (46, 8) give 6 > 5, so the press is replayed at (40, 8), this time with column
    // moving on.
    if (DragState() == TDragState::None && pressed >= FixedCols() && cell.X == pressed &&
        !pressedTitleOpen_ && GridState() != TGridState::gsColMoving && (buttons & Qt::LeftButton)) {
        const QPoint down = MouseDownPoint();
        if (std::abs(x - down.x()) > kTitleDragThreshold || std::abs(y - down.y()) > kTitleDragThreshold) {
            TVnCustomGrid::MouseDown(Qt::LeftButton, shift, down.x(), down.y());
            if (DragState() == TDragState::TitleDrag || GridState() == TGridState::gsColMoving) return;
        }
    }
    TVnCustomGrid::MouseMove(buttons, shift, x, y);
    // The pressed title is repainted only when the pointer crosses into or out of it; title cells
    // are taken as row 0.
    if (pressed >= 0 && DragState() == TDragState::None) {
        const bool hot = cell.X == pressed && RowKind(cell.Y) == TGridRowKind::Title;
        if (hot != pressedTitleHot_) {
            pressedTitleHot_ = hot;
            InvalidateCell(pressed, 0);
        }
    }
    // Hovering over a data title shows that column's comment; anywhere else the comment is hidden.
    if (cell.X >= 0 && RowKind(cell.Y) == TGridRowKind::Title &&
        ColumnKind(cell.X) == TGridColumnKind::Data) {
        const int dataColumn = RawToDataColumn(cell.X);
        if (dataColumn < Columns().Count()) {
            SetCommentColumn(dataColumn);
            ColumnComment(TColumnCommentMode::cmShow, Columns().ColumnAt(dataColumn));
        }
    } else {
        ColumnComment(TColumnCommentMode::cmHide, nullptr);
    }
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TVnCustomDBGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // OnMouseUp also runs after the early return for fixed-column sizing.
    ReleaseMouse(button, shift, x, y);
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TVnCustomDBGrid::ReleaseMouse(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    const TGridCoord cell = MouseCoord(x, y);
    const int pressed = PressedTitle();
    // Read before the cell grid handles the release and changes the state; a release outside every
    // cell (X < 0) still counts as a click on the pressed title.
    const bool titleClicked = pressed >= 0 && (cell.X < 0 || cell.X == pressed) && !pressedTitleOpen_;
    const TGridState state = GridState();
    const bool wasDragging = DragState() == TDragState::TitleDrag;
    if (state == TGridState::gsColSizing && SizingColumn() >= 0 && SizingColumn() < FixedCols()) {
        // The cell grid sizes only scrolling columns its own way; fixed ones keep a usable width.
        CancelGridState();
        const int column = SizingColumn();
        const TRect r = BoxRect(column, 0, column, 0);
        // sizingOffset_ is edge - x from the press. Example: a press at 100 on an edge at 98 gives
        // -2; a release at 150 with the column's left at 20 gives 150 - 2 - 20 = 128, never less
        // than 5, or less than 12 when the column has a popup menu.
        int width = std::max(kMinFixedColumnWidth, x + sizingOffset_ - r.Left);
        const int dataColumn = RawToDataColumn(column);
        if (dataColumn >= 0 && dataColumn < Columns().Count() &&
            (Columns().ColumnAt(dataColumn)->Options() & gcPopupMenu))
            width = std::max(width, kMinMenuColumnWidth);
        SetColWidths(column, width);
        return;
    }
    TVnCustomGrid::MouseUp(button, shift, x, y);
    if (button == Qt::LeftButton && pressed >= 0 && !pressedTitleOpen_) {
        SetPressedTitle(-1);
        pressedTitleHot_ = false;
        InvalidateCell(pressed, 0);
    }
    // No click follows sizing, moving, a title drag or a button other than the left one.
    if (state == TGridState::gsColSizing || state == TGridState::gsRowSizing || wasDragging ||
        state == TGridState::gsColMoving || button != Qt::LeftButton)
        return;
    if (cell.X < IndicatorOffset() || cell.Y < 0) return;
    if (RowKind(cell.Y) == TGridRowKind::Title) {
        // A release on the title that was pressed sorts; a release on any other title acts as a
        // click on the selected column.
        if (titleClicked)
            TitleClick(shift, cell.X);
        else
            CellClick(SelectedColumn());
        return;
    }
    CellClick(SelectedColumn());
}

void TVnCustomDBGrid::TitleClick(Qt::KeyboardModifiers shift, int column) {
    const int dataColumn = RawToDataColumn(column);
    if (dataColumn < 0 || dataColumn >= Columns().Count()) return;
    TColumn* clicked = Columns().ColumnAt(dataColumn);
    // Only indexed columns change: the clicked one switches to descending when it was ascending
    // and to ascending from any other style. Without Shift, every other indexed column loses its
    // sort. TitleClickEvent fires for any valid column.
    if (clicked->Indexed()) {
        for (int i = 0; i < Columns().Count(); ++i) {
            TColumn* c = Columns().ColumnAt(i);
            if (c == clicked) {
                c->SetIndexStyle(c->IndexStyle() == TColumnIndexStyle::idxAscending
                                     ? TColumnIndexStyle::idxDescending
                                     : TColumnIndexStyle::idxAscending);
                InvalidateCell(DataToRawColumn(i), 0);
            } else if (!(shift & Qt::ShiftModifier) && c->Indexed() &&
                       c->IndexStyle() != TColumnIndexStyle::idxNone) {
                c->SetIndexStyle(TColumnIndexStyle::idxNone);
                InvalidateCell(DataToRawColumn(i), 0);
            }
        }
    }
    TitleClickEvent(clicked);
}

// Walks the edges of the fixed columns, then of the scrolling columns until start passes
// GridExtent. Each column's right edge is start + extent, and it is hit when x lies within half of
// the line's middle. Columns with negative extent and the indicator still advance start but are
// never hit.
void TVnCustomDBGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                      int& sizingOfs, const TGridDrawInfo& info) {
    state = TGridState::gsNormal;
    index = -1;
    const TGridOptions platform = TCustomGrid::Options();
    const int line = info.Horz.EffectiveLineWidth;
    // The zone is at least seven pixels wide around each edge, whatever the line width.
    const int half = std::max(kSizingHalfZone, line / 2);
    if ((platform & goColSizing) && y >= 0 && y < info.Vert.FixedBoundary) {
        int start = 0;
        auto test = [&](int col) {
            const int extent = info.Horz.GetExtent(col);
            const int edge = start + extent;
            start = edge + line;
            if (extent < 0 || col < IndicatorOffset()) return false;
            return std::abs(x - (edge + line / 2)) <= half;
        };
        int found = -1, edge = 0;
        for (int col = 0; col < info.Horz.FixedCellCount && found < 0; ++col)
            if (test(col)) {
                found = col;
                edge = start - line;
            }
        for (int col = info.Horz.FirstGridCell;
             col < info.Horz.GridCellCount && found < 0 && start < info.Horz.GridExtent; ++col)
            if (test(col)) {
                found = col;
                edge = start - line;
            }
        if (found >= 0 && IsColumnSizable(found)) {
            state = TGridState::gsColSizing;
            index = found;
            sizingPos = x;
            // sizingOfs and sizingOffset_ hold the same distance with opposite signs; ReleaseMouse
            // adds sizingOffset_ to the release x when it sizes fixed columns.
            sizingOfs = x - edge;
            SetSizingColumn(found);
            sizingOffset_ = edge - x;
            return;
        }
    }
    // Rows are sized from the indicator only.
    if ((platform & goRowSizing) && ColumnKind(0) == TGridColumnKind::Indicator && x >= 0 &&
        x < info.Horz.GetExtent(0) + line && y >= info.Vert.FixedBoundary)
        TVnCustomGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs, info);
}

bool TVnCustomDBGrid::BeginColumnDrag(int& origin, int& destination, const QPoint& mousePt) {
    return TVnCustomGrid::BeginColumnDrag(origin, destination, mousePt);
}

// ---- columns moved and sized ----------------------------------------------------------------------------

void TVnCustomDBGrid::ColumnMoved(int fromIndex, int toIndex) {
    // OnColumnMoved receives the mapped data indexes even when one falls outside Columns; only
    // in-range pairs move the column.
    TVnCustomGrid::ColumnMoved(fromIndex, toIndex);
    const int from = RawToDataColumn(fromIndex);
    const int to = RawToDataColumn(toIndex);
    if (from >= 0 && from < Columns().Count() && to >= 0 && to < Columns().Count())
        Columns().ColumnAt(from)->SetIndex(to);
    if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TVnCustomDBGrid::ColWidthsChanged() {
    // The layout ends with this same notification; the widths it wrote are the columns' already.
    if (inColWidths_ || Columns().UpdateCount() > 0 || IsUpdateLocked() || InLayout() ||
        (Columns().State() == TDBGridColumnsState::csDefault && !DataLink()->Active()))
        return;
    // BeginLayout makes InLayout true, so the width notifications caused by SetWidth below return
    // at the guard instead of looping. The scope guard ends the layout and clears the flag even on
    // an exception.
    inColWidths_ = true;
    BeginLayout();
    const TScopeGuard end([this] {
        EndLayout();
        inColWidths_ = false;
    });
    if (!(Options() & dgAutoSize)) TVnCustomGrid::ColWidthsChanged();
    // Stops at the first column whose raw index reaches ColCount.
    for (int i = 0; i < Columns().Count() && DataToRawColumn(i) < ColCount(); ++i) {
        TColumn* column = Columns().ColumnAt(i);
        // A hidden column keeps the width it will come back with.
        if (column->Showing()) column->SetWidth(ColWidths(DataToRawColumn(i)));
    }
}

void TVnCustomDBGrid::RowHeightsChanged() {
    // The flag stops the notifications raised by LayoutChanged or UpdateRowCount from re-entering.
    if (inRowHeights_ || InLayout() || UpdateCount() > 0) return;
    inRowHeights_ = true;
    for (int row = TitleOffset(); row < RowCount(); ++row) {
        // Example: with a default of 18, dragging one data row to 24 sets the default to 24, so
        // after LayoutChanged every data row is 24 high. When no row differs, only the row count
        // is updated.
        if (RowHeights(row) != DefaultRowHeight()) {
            // The row sized by the user sets the height of every data row.
            SetDefaultRowHeight(RowHeights(row));
            LayoutChanged();
            inRowHeights_ = false;
            return;
        }
    }
    UpdateRowCount();
    inRowHeights_ = false;
}

bool TVnCustomDBGrid::SelectCell(int col, int row) {
    // Both the old and the new row are repainted so the row highlight follows the cursor.
    if (row != Row()) {
        InvalidateRow(Row());
        InvalidateRow(row);
    }
    return TVnCustomGrid::SelectCell(col, row);
}

void TVnCustomDBGrid::TopLeftChanged() {
    TVnCustomGrid::TopLeftChanged();
    // LeftCol is kept at or right of FixedCols.
    if (LeftCol() < FixedCols()) SetLeftCol(FixedCols());
    // A title wider than its column may have been cut at the right edge: repaint the strip.
    if (lastScrolledCol_ >= 0 && LeftCol() < lastScrolledCol_) InvalidateRow(0);
    lastScrolledCol_ = LeftCol();
}

// ---- focus and context menu -----------------------------------------------------------------------------

void TVnCustomDBGrid::RepaintCurrentRow() {
    // With multi-select, marks can cover any rows, so the whole grid is repainted.
    if (Options() & dgMultiSelect)
        InvalidateGrid();
    else
        InvalidateRow(Row());
}

void TVnCustomDBGrid::focusInEvent(QFocusEvent* event) {
    TVnCustomGrid::focusInEvent(event);
    // Back from its own editor the grid never left.
    if (TakeFocusFromEditor()) return;
    // Passing a step of 1 moves the cursor off a zero-width current column to the next visible
    // one.
    if (HasData() && DataLink()->Active()) SelectColumn(Col(), 1);
    RepaintCurrentRow();
    // OnEnter is not raised when focus comes back through window activation or a popup.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && OnEnter)
        OnEnter(this);
}

void TVnCustomDBGrid::focusOutEvent(QFocusEvent* event) {
    TVnCustomGrid::focusOutEvent(event);
    // Focus passing to the grid's own editor does not count as leaving the grid.
    if (InplaceEditor() && QApplication::focusWidget() == InplaceEditor()) return;
    CloseClipPopup();
    RepaintCurrentRow();
    // Window deactivation and popups neither post the record nor raise OnExit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    // Leaving the grid for another control of the window.
    if (DataLink()->Active()) {
        TDataSet* ds = DataLink()->DataSet();
        try {
            // With dgCancelOnExit an untouched inserted record is cancelled; otherwise the record
            // is posted.
            if ((Options() & dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() &&
                !DataLink()->Modified())
                ds->Cancel();
            else
                DataLink()->UpdateRecord();
        } catch (...) {
            // When posting fails, focus goes back to the grid and the exception is rethrown, so
            // the comment is not hidden and OnExit is not raised.
            setFocus(Qt::OtherFocusReason);
            throw;
        }
    }
    ColumnComment(TColumnCommentMode::cmHide, nullptr);
    if (OnExit) OnExit(this);
}

void TVnCustomDBGrid::leaveEvent(QEvent* event) {
    TVnCustomGrid::leaveEvent(event);
    ColumnComment(TColumnCommentMode::cmHide, nullptr);
}

void TVnCustomDBGrid::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint pos = event->pos();
    const TGridHitTest code = HitTest(pos.x(), pos.y());
    const TGridCoord cell = MouseCoord(pos.x(), pos.y());
    // The title menu serves the hit codes htOtherTitle and htOtherCell; the popup menu of a data
    // column, when it has one, takes the place of the title menu.
    QMenu* menu =
        (code == TGridHitTest::htOtherTitle || code == TGridHitTest::htOtherCell) ? PopupTitle() : nullptr;
    if (cell.X >= IndicatorOffset() && ColumnKind(cell.X) == TGridColumnKind::Data) {
        const int dataColumn = RawToDataColumn(cell.X);
        if (dataColumn < Columns().Count() && Columns().ColumnAt(dataColumn)->PopupMenu())
            menu = Columns().ColumnAt(dataColumn)->PopupMenu();
    }
    // OnPopupMenu sees the hit code, the cell and the chosen menu before any menu opens.
    if (OnPopupMenu) OnPopupMenu(this, code, cell, menu);
    if (!menu) {
        // With no menu the event is ignored so the parent can show its own.
        event->ignore();
        return;
    }
    menu->popup(event->globalPos());
    event->accept();
}
