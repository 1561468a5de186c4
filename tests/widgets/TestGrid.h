/*
 * Builds a small concrete grid on TVnCustomGrid that widget tests can show, paint and drive with
 * the mouse. The constructor sets up one indicator column and one title row ahead of the data. The
 * overrides map raw and data indices with a fixed offset of one, so data column n sits at raw
 * column n + 1. Painting reads the captions and sortMarks fields, while rowCountUpdates and
 * invalidated record what the base grid asked for. The free helpers at the end send press, drag
 * and release events so a test can replay a mouse gesture on any widget.
 */
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QTest>
#include <map>
#include <memory>
#include <vector>

#include "widgets/VnGrids.h"

// A grid the way the data-aware grid builds on the base: raw column 0 is the indicator, data
// columns follow; each data column has a caption, an optional sort mark and a footer panel.
class TestGrid : public TVnCustomGrid {
public:
    explicit TestGrid(int dataColumns = 5, int rows = 12, QWidget* parent = nullptr) : TVnCustomGrid(parent) {
        // The extra column and row are the indicator column and the title row, so TestGrid(5, 12)
        // yields 6 raw columns and 13 raw rows.
        SetColCount(dataColumns + 1);
        SetRowCount(rows + 1);
        SetFixedCols(1);
        SetFixedRows(1);
        SetDefaultRowHeight(18);
        SetColWidths(0, 12);
        SetOptions(Options() | goColSizing | goColMoving);
        // The footer is built on the grid's Footers() collection; each data column gets one panel,
        // pointed at the raw column it sits under.
        footer = std::make_unique<TVnFooter>(&Footers());
        for (int i = 0; i < dataColumns; ++i) {
            captions << QStringLiteral("Sloupec %1").arg(i + 1);
            auto* panel = footer->Panels().Add();
            panel->SetColumnIndex(i + 1);
        }
    }
    // Drops the footer in the destructor body, so it goes before the other members and before the
    // base grid whose Footers() it was built on.
    ~TestGrid() override { footer.reset(); }

    // Indexes panels by insertion order, which the constructor makes the data-column order.
    TVnFooterTextPanel* Panel(int dataColumn) {
        return static_cast<TVnFooterTextPanel*>(footer->Panels().Items(dataColumn));
    }
    // The panel standing under a raw column, or none.
    TVnFooterTextPanel* PanelUnder(int rawColumn) {
        // Matches by ColumnIndex, not by position; raw column 0, or any column without a panel,
        // gives nullptr.
        for (int i = 0; i < footer->Panels().Count(); ++i)
            if (footer->Panels().Items(i)->ColumnIndex() == rawColumn) return Panel(i);
        return nullptr;
    }

    // The offset of one skips the indicator column and the title row: raw column 3 is data column
    // 2, and raw row 1 is data row 0.
    int DataToRawColumn(int dataColumn) const override { return dataColumn + 1; }
    int RawToDataColumn(int rawColumn) const override { return rawColumn - 1; }
    int RawToDataRow(int rawRow) const override { return rawRow - 1; }
    void PopupAnchor(int& left, int& top, int& side, int& width) override { left = top = side = width = 0; }
    // Negative raw indices lie outside the grid and report None; column 0 is the indicator and
    // every other column is data.
    TGridColumnKind ColumnKind(int rawColumn, int) override {
        return rawColumn < 0    ? TGridColumnKind::None
               : rawColumn == 0 ? TGridColumnKind::Indicator
                                : TGridColumnKind::Data;
    }
    TGridRowKind RowKind(int rawRow, int) override {
        return rawRow < 0 ? TGridRowKind::None : rawRow == 0 ? TGridRowKind::Title : TGridRowKind::Data;
    }
    // Counts each time the base grid asks for a row-count update, and always reports false.
    bool UpdateRowCount() override {
        ++rowCountUpdates;
        return false;
    }
    // Accumulates every invalidated region before forwarding it, so a test can check which area a
    // change repainted.
    void InvalidateRegion(const QRegion& region) override {
        invalidated += region;
        TVnCustomGrid::InvalidateRegion(region);
    }

    void PaintTitle(QPainter& canvas, int dataColumn, int, const TRect& rect, bool, bool paint, bool,
                    QSize& size) override {
        // A data column outside captions gets an empty caption instead of an out-of-range read.
        const QString caption =
            dataColumn >= 0 && dataColumn < captions.size() ? captions[dataColumn] : QString();
        // The size is measured even when paint is false: caption width plus 4 pixels of padding,
        // by the font height.
        size = QSize(QFontMetrics(font()).horizontalAdvance(caption) + 4, QFontMetrics(font()).height());
        if (!paint) return;
        canvas.setPen(Qt::black);
        // The text keeps 2 pixels on the left and 14 on the right, leaving room for the 11-pixel
        // sort mark drawn at Right - 12.
        TRect text{rect.Left + 2, rect.Top, rect.Right - 14, rect.Bottom};
        DrawTextRect(canvas, caption, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        // Only data columns with an entry in sortMarks get a mark, drawn vertically centred: a row
        // 18 pixels high draws it at Top + 3.
        const auto mark = sortMarks.find(dataColumn);
        if (mark != sortMarks.end())
            GridIndicatorImages().Draw(canvas, rect.Right - 12, rect.Top + (rect.Height() - 11) / 2,
                                       mark->second);
    }

    void DrawCell(QPainter& canvas, int col, int row, const TRect& rect, TGridDrawState state) override {
        // The title row fills every raw column, but only data columns (col > 0) get a caption,
        // converted back to the data index.
        if (row == 0) {
            FillRect(canvas, rect, FixedColor());
            QSize size;
            if (col > 0) PaintTitle(canvas, RawToDataColumn(col), 0, rect, false, true, false, size);
            DrawCellFrame(canvas, rect, FixedFrameStyle(), TCellFrameState::Normal, FixedColor());
            return;
        }
        if (col < FixedCols()) {
            // Fixed columns past the indicator get their own tint and fall through to the text
            // below; the indicator returns early after drawing the arrow on the current row.
            FillRect(canvas, rect, col == 0 ? FixedColor() : 0xE8F0F0);
            if (col == 0) {
                if (row == Row())
                    GridIndicatorImages().Draw(canvas, rect.Right - 11, rect.Top + (rect.Height() - 11) / 2,
                                               iiArrow);
                DrawCellFrame(canvas, rect, FixedFrameStyle(), TCellFrameState::Normal, FixedColor());
                return;
            }
        } else {
            FillRect(canvas, rect, (state & gdSelected) ? clHighlight : Color());
        }
        canvas.setPen(ToQColor((state & gdSelected) ? clHighlightText : clWindowText));
        TRect text = rect.Inflated(-2, 0);
        // Each data cell shows its caption, a slash and the raw row, so raw column 2 in raw row 3
        // shows the second caption followed by /3.
        DrawTextRect(canvas, QStringLiteral("%1/%2").arg(captions.value(col - 1)).arg(row), text,
                     DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }

    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override {
        // As the data-aware grid does: with selected areas on, a press on a data cell starts one.
        const TGridCoord cell = MouseCoord(x, y);
        // With advanced selection on, a press inside the data area goes only to the selected-area
        // handler and the base grid never sees it; presses on fixed cells, or with the flag off,
        // take the normal path.
        if ((GridFlags() & gfAdvancedSelect) && cell.X >= FixedCols() && cell.Y >= FixedRows()) {
            SelectedArea()->MouseDown(x, y, button, shift, cell);
            return;
        }
        TVnCustomGrid::MouseDown(button, shift, x, y);
    }

    void ColumnMoved(int fromIndex, int toIndex) override {
        // Captions move first, converted to data indices, so moving raw column 1 to 3 moves
        // captions[0] to position 2 before the base grid repaints.
        captions.move(fromIndex - 1, toIndex - 1);
        TVnCustomGrid::ColumnMoved(fromIndex, toIndex);
    }

    // Lets a test run the move handling directly, without dragging a header.
    void ColumnMovedForTest(int fromIndex, int toIndex) { ColumnMoved(fromIndex, toIndex); }

    QStringList captions;
    // Maps a data column to the indicator image drawn beside its caption.
    std::map<int, int> sortMarks;
    std::unique_ptr<TVnFooter> footer;
    int rowCountUpdates = 0;
    QRegion invalidated;
};

// A move with the left button held, sent straight to the widget as the window system would.
inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Both local and global positions are filled in so handlers can read either; sendEvent
    // delivers the event synchronously, so its effect is visible once the call returns.
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(target, &event);
}

// Press and Release go through QTest, which fills in the button state itself.
inline void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mousePress(w, Qt::LeftButton, mods, p);
}
// Passes NoButton as the event's button and LeftButton as the held buttons, the way a move during
// a drag is reported.
inline void Drag(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
inline void Release(QWidget* w, QPoint p) { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p); }
