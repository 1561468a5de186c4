/*
 * Paints a grid of dataset records: data cells, title captions with sort marks, the leading marker
 * and indicator columns, extra lines and strips for the flat and complete-line looks, a message
 * when there is no data, and a drag image of rows. Paint prepares a batch of flat lines, lets the
 * base grid paint, and that paint reaches DrawCell, which hands data columns to DrawDataColumnCell
 * and the others to DrawLeadingCell; data cells end in WriteCellText. Cells that read fields move
 * the data link's active record to their own row and a scope guard moves it back. AddFlatLines
 * gathers lines only between Paint's setup and its final draw of the batch.
 */
#include <QPainter>
#include <QPen>
#include <QTimer>

#include "widgets/VnDBGrids.h"
#include "widgets/VnScopeGuard.h"

namespace {

// Colours of the selection that are not system colours.
constexpr TColor kShadowSelection = 0xD5D5D5;
constexpr TColor kFocusedCellInRow = 0xE5E5E5;
constexpr TColor kFocusedCellText = 0x800000;
constexpr TColor kSelectedArea = 0xCAB2A9;
constexpr TColor kPressedTitleBrush = 0xB59285;
constexpr TColor kFlatLineColor = clSilver;
// Room a sort mark needs after its caption, and how far a right-aligned or centred caption keeps
// away from the right edge to leave it.
constexpr int kSortMarkRoom = 11;
constexpr int kSortMarkIndent = 13;
// Pixels between a right-aligned cell text and the cell's right edge.
constexpr int kRightTextMargin = 3;

// Swaps left and right justification and leaves centring alone, so an alignment keeps its look on
// a right-to-left canvas.
TAlignment Mirrored(TAlignment alignment) {
    if (alignment == taLeftJustify) return taRightJustify;
    if (alignment == taRightJustify) return taLeftJustify;
    return alignment;
}

// Any alignment that is neither right nor centre falls back to DT_LEFT.
unsigned AlignmentFlags(TAlignment alignment) {
    switch (alignment) {
        case taRightJustify:
            return DT_RIGHT;
        case taCenter:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

// WriteCellText fills its cell with the brush colour set here, so a cell's colours must be set
// before its text is written.
void SetCanvasColors(QPainter& canvas, TColor brush, TColor font) {
    canvas.setBrush(ToQColor(brush));
    canvas.setPen(ToQColor(font));
}

}  // namespace

// Splits a title caption into lines at CR, LF, a CRLF pair counted as one break, and the two
// characters "#/". For example "Net\r\nPrice#/EUR" gives "Net", "Price" and "EUR"; a trailing
// break gives a last empty line, and an empty text gives one empty line.
QStringList TitleLines(const QString& text) {
    QStringList lines;
    QString line;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            // Skips the LF of a CRLF pair, which would otherwise end a second, empty line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('#') && i + 1 < text.size() && text[i + 1] == QLatin1Char('/')) {
            lines << line;
            line.clear();
            // Skips the '/' of "#/" so it is not added to the next line.
            ++i;
        } else {
            line += c;
        }
    }
    lines << line;
    return lines;
}

// ---- cell text --------------------------------------------------------------------------------------

void TVnCustomDBGrid::WriteCellText(QPainter& canvas, const TRect& rect, int leftMargin, bool wordBreak,
                                    bool rightToLeft, TAlignment alignment, const QString& text,
                                    int topMargin) {
    // An empty rectangle paints nothing, not even the background.
    if (rect.IsEmpty()) return;
    const bool rtlCanvas = layoutDirection() == Qt::RightToLeft;
    // The window paints into its backing store, so even wrapped texts and dithered brushes need no
    // off-screen bitmap of their own against flicker: the cell is filled and written in place.
    const QRect cell = rect.ToQRect();
    canvas.fillRect(cell, canvas.brush().color());
    if (wordBreak) {
        // A wrapped text is mirrored on any right-to-left canvas, while a single-line text is
        // mirrored only when the caller says the text is not itself right-to-left.
        if (rtlCanvas) alignment = Mirrored(alignment);
        // The text box starts at the margins and stops a pixel short of the right and bottom
        // edges.
        TRect target{rect.Left + leftMargin, rect.Top + topMargin, rect.Right - 1, rect.Bottom - 1};
        canvas.save();
        canvas.setClipRect(cell, Qt::IntersectClip);
        DrawTextRect(canvas, text, target,
                     DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | AlignmentFlags(alignment));
        canvas.restore();
        return;
    }
    if (rtlCanvas && !rightToLeft) alignment = Mirrored(alignment);
    // A number is never clipped into another number: it shrinks or is marked as not fitting.
    // The room is the one a right-aligned text has, which a left-aligned one has as well.
    const int room = rect.Width() - std::max(leftMargin, kRightTextMargin) - kRightTextMargin;
    const QFontMetrics fm = canvas.fontMetrics();
    // A smaller font keeps the baseline of the cell's own, so the row still reads as one line.
    const int baseline = rect.Top + topMargin + fm.ascent();
    // Measuring a text lays it out as much as drawing it does, so a cell measures only what it
    // must: a text it places by its width, and a left-aligned number that may not fit. A text no
    // wider than its characters at their widest fits for sure.
    int width = -1;
    bool fits = true;
    // Right and centred texts need their width to be placed, so they are always measured. A
    // left-aligned text is only estimated: with a widest character of 10 pixels, 8 characters give
    // 80 > 74, so it may not fit; only a number is then measured, and any other text keeps a width
    // of -1.
    if (alignment != taLeftJustify) {
        width = fm.horizontalAdvance(text);
        fits = width <= room;
    } else if (static_cast<qsizetype>(fm.maxWidth()) * text.size() > room) {
        fits = false;
        if (IsNumberText(text)) width = fm.horizontalAdvance(text);
    }
    // The lambda captures width and alignment by reference, so later changes to either move the
    // text it writes. A left-aligned text starts at the left margin and never uses width; a
    // right-aligned one ends kRightTextMargin pixels in from the right edge.
    const auto write = [&](const QString& shown) {
        int x = rect.Left + leftMargin;
        if (alignment == taRightJustify)
            x = rect.Right - width - kRightTextMargin;
        else if (alignment == taCenter)
            x = rect.Left + rect.Width() / 2 - width / 2;
        canvas.drawText(QPoint(x, baseline), shown);
    };
    // What fits is written as it is, with the painter as the row left it: no clip and no font of
    // its own, which would cost every cell of every row painted.
    if (fits && topMargin + fm.height() <= rect.Height()) {
        write(text);
        return;
    }
    canvas.save();
    canvas.setClipRect(cell, Qt::IntersectClip);
    // A width above the room only happens for a measured text, so a left-aligned word whose
    // estimate failed skips both cut branches and is simply written clipped.
    if (width > room && !IsNumberText(text)) {
        // A word that does not fit keeps its beginning, cut on its right: cut on its left, a word
        // such as "nezaokrouhlovat" would read as its opposite.
        alignment = taLeftJustify;
        write(text);
    } else if (width > room) {
        // A number that does not fit changes the font of this cell alone.
        const TFittedNumber fitted = FitNumberText(text, canvas.font(), room, width);
        const bool smaller = fitted.Font != canvas.font();
        if (smaller) canvas.setFont(fitted.Font);
        if (smaller || fitted.Text != text) width = canvas.fontMetrics().horizontalAdvance(fitted.Text);
        write(fitted.Text);
    } else {
        // Reached by a text that fits its width but not the cell's height, and by a left-aligned
        // text whose estimate failed; the clip keeps it inside the cell.
        write(text);
    }
    canvas.restore();
}

void TVnCustomDBGrid::DrawCellDefault(QPainter& canvas, const TRect& rect, int /*dataColumn*/,
                                      TColumn* column, TGridDrawState /*state*/) {
    // Without a column nothing is painted.
    if (!column) return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    WriteCellText(canvas, rect, 2, column->WordBreak(), rtl, column->Alignment(), GetCellText(column), 2);
}

// ---- frames -------------------------------------------------------------------------------------------

TCellFrameStyle TVnCustomDBGrid::FixedFrameStyle() {
    // With both grid lines, a background that differs from the fixed colour (compared after
    // ColorToRGB) gives a raised edge, thin when buttons are flat; matching colours give a single
    // line. Without both lines, flat buttons give an inner edge and otherwise a single line.
    const bool flat = Options() & dgFlatButtons;
    if ((Options() & dgColLines) && (Options() & dgRowLines)) {
        if (ColorToRGB(Color()) != ColorToRGB(FixedColor()))
            return flat ? TCellFrameStyle::ThinEdge : TCellFrameStyle::Edge3D;
        return TCellFrameStyle::Single;
    }
    return flat ? TCellFrameStyle::InnerEdge : TCellFrameStyle::Single;
}

bool TVnCustomDBGrid::FlatTitleButtons() { return Options() & dgFlatButtons; }

// ---- titles -------------------------------------------------------------------------------------------

QPoint TVnCustomDBGrid::WriteTitleLines(QPainter& canvas, const QString& text, const TRect& rect, bool draw,
                                        TAlignment alignment, unsigned format) {
    // Each line is first laid out without drawing to learn its extent, then drawn at its own
    // position; lines stack downwards from the rectangle's top. The result is the widest line's
    // width and the summed height.
    int widest = 0, height = 0;
    for (const QString& line : TitleLines(text)) {
        QPoint extent;
        DrawMarkupText(canvas, line, {rect.Left, rect.Top + height, rect.Right, rect.Bottom}, false,
                       format | DT_NOPREFIX, Images(), extent);
        const int width = extent.x() - rect.Left;
        int lineHeight = extent.y();
        // An empty line still takes the font's height, so a blank line between two breaks leaves a
        // visible gap.
        if (line.isEmpty()) lineHeight = QFontMetrics(canvas.font()).height();
        if (draw && !line.isEmpty()) {
            const int x =
                alignment == taRightJustify ? rect.Right - width : rect.Left + (rect.Width() - width) / 2;
            DrawMarkupText(canvas, line, {x, rect.Top + height, x + width, rect.Top + height + lineHeight},
                           true, format | DT_NOPREFIX, Images(), extent);
        }
        widest = std::max(widest, width);
        height += lineHeight;
    }
    return {widest, height};
}

void TVnCustomDBGrid::PaintTitle(QPainter& canvas, int dataColumn, int /*titleRow*/, const TRect& rect,
                                 bool pressed, bool paint, bool /*buffered*/, QSize& size) {
    // Cleared first, so every early return reports a size of zero.
    size = {};
    TColumn* column =
        dataColumn >= 0 && dataColumn < Columns().Count() ? Columns().ColumnAt(dataColumn) : nullptr;
    if (!column) {
        if (paint) FillRect(canvas, rect, FixedColor());
        return;
    }
    canvas.save();
    TColumnTitle* title = column->Title();
    canvas.setFont(title->Font());
    TColor brush = title->Color();
    TColor fontColor = title->FontColor();
    // Only the single-line style shows a pressed title by its colours; the other styles show it
    // through the pressed frame that DrawCell draws.
    if (pressed && FixedFrameStyle() == TCellFrameStyle::Single) {
        fontColor = clHighlightText;
        brush = kPressedTitleBrush;
    }
    SetCanvasColors(canvas, brush, fontColor);
    if (paint) FillRect(canvas, rect, brush);

    const QString caption = title->Caption();
    int captionHeight = column->TitleCaptionHeight();
    if (captionHeight <= 0) captionHeight = QFontMetrics(canvas.font()).height();
    int top = rect.Top;
    switch (column->VertAlignment()) {
        case TVertAlignment::vaCenter:
            // Centred: a cell from 0 to 20 with a caption 14 high starts at (0 + 20 - 14) / 2 = 3.
            // Both results are clamped so they never go above 0.
            top = std::max(0, (rect.Top + rect.Bottom - captionHeight) / 2);
            break;
        case TVertAlignment::vaBottom:
            top = std::max(0, rect.Bottom - captionHeight - 2);
            break;
        default:
            break;
    }
    int left = rect.Left + 2;
    // A pressed title moves its content a pixel right and down.
    if (pressed) {
        ++left;
        ++top;
    }
    // The image is drawn only for a valid index and only if it ends before the right edge; it is
    // centred vertically in the cell whatever the caption's vertical alignment, and the caption
    // starts 2 pixels past it.
    if (Images() && column->ItemIndex() != -1 && column->ItemIndex() < Images()->Count() &&
        left + Images()->Width() < rect.Right) {
        if (paint)
            Images()->Draw(canvas, left, (rect.Top + rect.Bottom - Images()->Height()) / 2,
                           column->ItemIndex());
        left += Images()->Width() + 2;
    }
    const int room = rect.Right - left;
    // With no room after the image the caption is skipped and the size stays zero.
    if (room <= 0) {
        canvas.restore();
        return;
    }
    const bool marked = column->Indexed() && column->IndexStyle() != TColumnIndexStyle::idxNone;
    const TAlignment alignment = title->Alignment();
    int textWidth = 0, textHeight = 0;
    // Wrapped captions are measured with DT_CALCRECT and then drawn; left-aligned captions are one
    // line of markup; right and centred captions go through WriteTitleLines in a box that, when
    // marked, stops kSortMarkIndent short of the right edge to leave the mark its place.
    if (column->Options() & gcWordBreak) {
        TRect box{left, top, rect.Right - 2, rect.Bottom};
        TRect measured = box;
        DrawTextRect(canvas, caption, measured,
                     DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | AlignmentFlags(alignment));
        // The measured width is capped at the box, since one long word can make the calculated
        // rectangle wider.
        textWidth = std::min(measured.Width(), box.Width());
        textHeight = measured.Height();
        if (paint)
            DrawTextRect(canvas, caption, box,
                         DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | AlignmentFlags(alignment));
    } else if (alignment == taLeftJustify) {
        QPoint extent;
        const TRect box{left, top, rect.Right, rect.Bottom};
        DrawMarkupText(canvas, caption, box, false, DT_SINGLELINE | DT_NOPREFIX, Images(), extent);
        textWidth = extent.x() - left;
        textHeight = extent.y();
        if (paint) DrawMarkupText(canvas, caption, box, true, DT_SINGLELINE | DT_NOPREFIX, Images(), extent);
    } else {
        const TRect box{left, top, rect.Right - (marked ? kSortMarkIndent : 0), rect.Bottom};
        const QPoint extent = WriteTitleLines(canvas, caption, box, paint, alignment, 0);
        textWidth = extent.x();
        textHeight = extent.y();
    }

    // The mark stands right after the caption, and only where it fits whole.
    const bool markFits = marked && textWidth + kSortMarkRoom < room;
    if (marked && paint && markFits) {
        int x = left + textWidth + 1;
        // A centred caption was centred in room - kSortMarkIndent, so the mark follows its end:
        // with left 2, room 100 and a caption 40 wide, x = 2 + 23 + 40 + 1 = 66. A right-aligned
        // caption ends at the indent, so the mark stands just inside it.
        if (alignment == taCenter && !(column->Options() & gcWordBreak))
            x = left + (room - kSortMarkIndent - textWidth) / 2 + textWidth + 1;
        else if (alignment == taRightJustify && !(column->Options() & gcWordBreak))
            x = rect.Right - kSortMarkIndent + 1;
        GridIndicatorImages().Draw(
            canvas, x, top + 1,
            column->IndexStyle() == TColumnIndexStyle::idxAscending ? iiIndexAsc : iiIndexDesc);
    }
    // The size covers the offset of the caption, its width and 2 pixels, plus kSortMarkRoom when
    // the mark is drawn or when only measuring, so a measured width keeps room for the mark: a
    // caption 40 wide right after the 2-pixel margin gives 44, then 55.
    int width = left + textWidth - rect.Left + 2;
    width += column->Indexed() && (markFits || !paint) ? kSortMarkRoom : 2;
    size = QSize(width, textHeight);
    canvas.restore();
}

// ---- cells --------------------------------------------------------------------------------------------

void TVnCustomDBGrid::AddFlatLines(TRect& rect) {
    // Lines are gathered only while Paint collects them. Each line takes the cell's last pixel and
    // the cell shrinks by it, so the fill and text that follow leave it free. For a cell from 0 to
    // 20 the row line lies at 19, Bottom becomes 19, and the column line runs from the top to 20,
    // the cell's whole height.
    if (!(Options() & dgFlatLines) || !collectingLines_) return;
    if (Options() & dgRowLines) {
        LineBatchAdd(flatLines_, rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1);
        --rect.Bottom;
    }
    if (Options() & dgColLines) {
        LineBatchAdd(flatLines_, rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom + 1);
        --rect.Right;
    }
}

bool TVnCustomDBGrid::SelectionShown() { return (Options() & dgAlwaysShowSelection) || IsActiveControl(); }

void TVnCustomDBGrid::PaintMarkerCell(QPainter& canvas, int row, bool framed) {
    // The marker column is column 1 when an indicator column comes first, otherwise column 0.
    const int markerCol = (Options() & dgIndicator) ? 1 : 0;
    TRect rect = CellRect(markerCol, row);
    if (rect.IsEmpty()) return;
    FillRect(canvas, rect, FixedColor());
    const int dataRow = RawToDataRow(row);
    // Only rows holding a record can carry a mark.
    if (dataRow >= 0 && dataRow < DataLink()->RecordCount()) {
        // The mark belongs to the record shown on this row, not to the cursor's.
        const int current = DataLink()->ActiveRecord();
        DataLink()->SetActiveRecord(dataRow);
        bool marked = false;
        // The guard restores the active record on any exit from this block.
        const TScopeGuard restore([this, current] { DataLink()->SetActiveRecord(current); });
        marked = MarkedRows().IsCurrentRowMarked();
        if (marked)
            GridIndicatorImages().Draw(canvas, rect.Right - 12,
                                       (rect.Top + rect.Bottom - GridIndicatorImages().Height()) / 2,
                                       iiCheck);
    }
    const TCellFrameStyle style = FixedFrameStyle();
    // Only styles other than a single line are framed here, the inner edge on a rectangle grown by
    // a pixel on each side.
    if (framed && style != TCellFrameStyle::Single)
        DrawCellFrame(canvas, style == TCellFrameStyle::InnerEdge ? rect.Inflated(1, 1) : rect, style,
                      TCellFrameState::Normal, FixedColor());
}

void TVnCustomDBGrid::DrawCell(QPainter& canvas, int col, int row, const TRect& cellRect,
                               TGridDrawState state) {
    // While the control is being destroyed each cell only gets the background colour.
    if (Destroying()) {
        FillRect(canvas, cellRect, Color());
        return;
    }
    const TCellFrameStyle frameStyle = FixedFrameStyle();
    // A title counts as pressed when PressedTitle is this column, pressedTitleOpen_ is false and
    // pressedTitleHot_ is true.
    const bool titlePressed = PressedTitle() == col && !pressedTitleOpen_ && pressedTitleHot_;
    const TGridRowKind rowKind = RowKind(row);
    const TGridColumnKind colKind = ColumnKind(col);
    const bool fixed = state & gdFixed;
    // A frozen cell is a fixed cell on a data row of a data column; it is painted with the data
    // and gets no fixed frame.
    const bool frozen = fixed && rowKind == TGridRowKind::Data && colKind == TGridColumnKind::Data;
    const bool bothLines = (Options() & dgColLines) && (Options() & dgRowLines);
    TRect rect = cellRect;
    int inset = 2;
    // Fixed cells with both grid lines shrink by a pixel on each side so the frame drawn around
    // them afterwards on the grown rectangle fits, and images inside them move in by 1 instead of
    // 2.
    if (fixed && !frozen && bothLines) {
        rect = rect.Inflated(-1, -1);
        inset = 1;
    }
    // The painter is saved around the cell's content so its font and colours do not carry into the
    // frame.
    canvas.save();
    if (colKind == TGridColumnKind::Data) {
        DrawDataColumnCell(canvas, col, row, rect, state, frozen);
    } else {
        DrawLeadingCell(canvas, col, row, rect, colKind, rowKind, inset);
    }
    canvas.restore();
    if (fixed && !frozen && (bothLines || (Options() & dgFlatButtons))) {
        const bool pressedFrame = titlePressed && rowKind == TGridRowKind::Title;
        DrawCellFrame(canvas, rect.Inflated(1, 1), frameStyle,
                      pressedFrame ? TCellFrameState::Pressed : TCellFrameState::Normal, FixedColor());
    }
    // The title's menu buttons are painted last, on the whole cell, so they sit over the frame.
    if (rowKind == TGridRowKind::Title) PaintTitleMenuButtons(canvas, col, cellRect);
}

void TVnCustomDBGrid::DrawLeadingCell(QPainter& canvas, int /*col*/, int row, TRect rect,
                                      TGridColumnKind colKind, TGridRowKind rowKind, int inset) {
    const bool active = DataLink()->Active();
    if (colKind == TGridColumnKind::Marker && rowKind == TGridRowKind::Data && (Options() & dgMarker) &&
        active) {
        PaintMarkerCell(
            canvas, row,
            !((Options() & dgColLines) && (Options() & dgRowLines)) && !(Options() & dgFlatButtons));
        return;
    }
    if (rowKind == TGridRowKind::Fixed) {
        FillRect(canvas, rect, FixedColor());
        return;
    }
    FillRect(canvas, rect, FixedColor());
    const TImageList& images = GridIndicatorImages();
    if (rowKind == TGridRowKind::Title) {
        // The marker's title cell carries the button of its menu, a pixel above the middle.
        if (colKind == TGridColumnKind::Marker && (OptionsEx() & dgeMarkerMenu)) {
            // With a cell from 0 to 20, images 16 wide and an inset of 2, x = (0 + 20 - 16 - 2) /
            // 2 + 1 = 2.
            const int x = (rect.Left + rect.Right - images.Width() - inset) / 2 + 1;
            images.Draw(canvas, x, (rect.Top + rect.Bottom - images.Height()) / 2 - 1, iiHeaderCheck);
        }
        return;
    }
    if (colKind != TGridColumnKind::Indicator || rowKind != TGridRowKind::Data || !active) return;
    const int dataRow = RawToDataRow(row);
    if (dataRow >= DataLink()->RecordCount()) return;
    const int current = DataLink()->ActiveRecord();
    DataLink()->SetActiveRecord(dataRow);
    int image = -1;
    const TScopeGuard restore([this, current] { DataLink()->SetActiveRecord(current); });
    const bool isCurrent = dataRow == current;
    const bool marked = (Options() & dgMultiSelect) && MarkedRows().IsCurrentRowMarked();
    // Editing and inserting show their image on the current row only. Otherwise a marked current
    // row shows the multi arrow, a marked other row the dot and the current row alone the arrow; a
    // marked row that is not current shows nothing while the dataset edits or inserts.
    if (isCurrent || marked) {
        switch (DataLink()->DataSet()->State()) {
            case dsEdit:
                if (isCurrent) image = iiEdit;
                break;
            case dsInsert:
                if (isCurrent) image = iiInsert;
                break;
            default:
                image = marked ? (isCurrent ? iiMultiArrow : iiMultiDot) : iiArrow;
                break;
        }
    }
    if (image < 0) return;
    // The image stands at the right edge less the inset, a pixel further right in right-to-left
    // layout.
    int x = rect.Right - images.Width() - inset;
    if (layoutDirection() == Qt::RightToLeft) ++x;
    images.Draw(canvas, x, (rect.Top + rect.Bottom - images.Height()) / 2, image);
}

void TVnCustomDBGrid::DrawDataColumnCell(QPainter& canvas, int col, int row, TRect rect, TGridDrawState state,
                                         bool frozen) {
    const int dataColumn = RawToDataColumn(col);
    // Columns beyond the list get only the background colour.
    TColumn* column = dataColumn < Columns().Count() ? Columns().ColumnAt(dataColumn) : nullptr;
    if (!column) {
        FillRect(canvas, rect, Color());
        return;
    }
    const bool fixed = state & gdFixed;
    // The columns of a row mostly share one font: the painter is given it only when it changes.
    if (canvas.font() != column->Font()) canvas.setFont(column->Font());
    // Frozen cells take the column's colour like the data; other fixed cells take the fixed
    // colour.
    TColor brush = (!fixed || frozen) ? column->Color() : FixedColor();
    TColor fontColor = clWindowText;
    const TGridRowKind rowKind = RowKind(row);
    if (rowKind == TGridRowKind::Title) {
        // A hidden column's title paints nothing at all.
        if (!column->Showing()) return;
        QSize size;
        PaintTitle(canvas, dataColumn, row, rect,
                   PressedTitle() == col && !pressedTitleOpen_ && pressedTitleHot_, true, true, size);
        return;
    }
    if (rowKind != TGridRowKind::Data) {
        FillRect(canvas, rect, FixedColor());
        return;
    }
    // Without an active data link the cells are empty fills in the column's colour, still with
    // their flat lines.
    if (!DataLink()->Active()) {
        if (!column->Showing()) return;
        AddFlatLines(rect);
        FillRect(canvas, rect, brush);
        return;
    }
    if (!column->Showing()) return;

    const int dataRow = RawToDataRow(row);
    const int current = DataLink()->ActiveRecord();
    const bool hasRecord = dataRow < DataLink()->RecordCount();
    // Rows past the data show no record, so the fields stay on the cursor's.
    if (hasRecord) DataLink()->SetActiveRecord(dataRow);
    const TScopeGuard restore([this, current] { DataLink()->SetActiveRecord(current); });
    const QString text = hasRecord ? GetCellText(column) : QString();
    TGridDrawState drawState = state;
    // A frozen column can hold the cursor too; the cell grid does not mark fixed cells.
    if (frozen && col == Col() && row == Row()) {
        drawState |= gdSelected;
        if (hasFocus()) drawState |= gdFocused;
    }
    if (frozen && (Options() & dgRowSelect) && row == Row()) drawState |= gdSelected;
    // askState is the state before any highlighting, and both HighlightCell calls get it, so the
    // gdSelected added for the current row does not reach the second call.
    const TGridDrawState askState = drawState;
    const bool shown = SelectionShown();
    const bool activeControl = IsActiveControl();
    const bool shadow = !activeControl && (OptionsEx() & dgeShadowSelection);
    bool highlighted = false;
    if (!hasRecord) {
        // An empty row past the data is never selected.
    } else if ((Options() & dgHighlightRow) && shown) {
        if (dataRow == current) {
            if (shadow) {
                brush = kShadowSelection;
            } else {
                brush = clHighlight;
                fontColor = clHighlightText;
            }
            drawState |= gdSelected;
        }
        if (HighlightCell(dataColumn, dataRow, askState, text)) {
            highlighted = true;
            if (shadow) {
                brush = kShadowSelection;
            } else {
                brush = kFocusedCellInRow;
                fontColor = kFocusedCellText;
            }
            drawState |= gdFocused;
        }
    } else if (HighlightCell(dataColumn, dataRow, askState, text)) {
        highlighted = true;
        if (activeControl) {
            brush = clHighlight;
            fontColor = clHighlightText;
        } else if (Options() & dgAlwaysShowSelection) {
            if (OptionsEx() & dgeShadowSelection) {
                brush = kShadowSelection;
            } else {
                brush = clHighlight;
                fontColor = clHighlightText;
            }
        }
        if (!(Options() & dgMultiSelect)) drawState |= gdSelected;
    }
    if (!isEnabled()) fontColor = clGrayText;
    // The advanced selection area tints any cell it touches that is not already highlighted.
    if ((Options() & dgAdvancedSelect) && !highlighted && SelectedArea() &&
        SelectedArea()->GetRegion().intersects(rect.ToQRect()))
        brush = kSelectedArea;

    // Lines are taken before the text is written so neither the fill nor the text covers them.
    AddFlatLines(rect);
    SetCanvasColors(canvas, brush, fontColor);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Default drawing writes the text first; the cell-drawing events then get the final state and
    // may paint over it. Rows past the data are only filled.
    if (DefaultDrawing() && !rect.IsEmpty())
        WriteCellText(canvas, rect, 2, column->WordBreak(), rtl, column->Alignment(), text, 2);
    if (hasRecord) {
        if (Columns().State() == TDBGridColumnsState::csDefault)
            DrawDataCell(canvas, rect, column->Field(), drawState);
        DrawColumnCell(canvas, rect, dataColumn, column, drawState);
    } else {
        FillRect(canvas, rect, brush);
    }
    // The dotted focus rectangle shows only in cell selection, on the active control with no
    // update in progress; it is one pixel smaller since drawRect outlines outside a rectangle's
    // last pixel.
    if (DefaultDrawing() && (drawState & gdSelected) && shown &&
        !(Options() & (dgRowSelect | dgHighlightRow)) && UpdateCount() == 0 && activeControl) {
        canvas.setPen(QPen(ToQColor(fontColor), 1, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    }
}

// ---- the whole control --------------------------------------------------------------------------------

void TVnCustomDBGrid::PaintEmptyMessage(QPainter& canvas) {
    const TRect rect = TRect::FromQRect(viewport()->rect());
    canvas.save();
    canvas.setFont(font());
    SetCanvasColors(canvas, Color(), clWindowText);
    const QString text = QString::fromUtf8(kSNoDataToShow);
    // A handler replaces both the fill and the message.
    if (OnPaintEmptyMessage) {
        OnPaintEmptyMessage(this, canvas, rect, text);
    } else {
        FillRect(canvas, rect, Color());
        QPoint extent;
        // The message is centred in the viewport less 5 pixels on each side, wrapped and cut with
        // an ellipsis.
        DrawMarkupText(canvas, text, rect.Inflated(-5, -5), true, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS,
                       Images(), extent);
    }
    canvas.restore();
}

// Fills the strip right of the last column to the client edge: fixed rows with the last column's
// title colour and a fixed frame, then the rows from TopRow on with the background or selection
// colour and a line under each.
void TVnCustomDBGrid::PaintCompleteLines(QPainter& canvas) {
    const TGridDrawInfo info = CalcDrawInfo();
    const TRect client = ClientRect();
    const int left = info.Horz.GridBoundary;
    if (left >= client.Right) return;
    const bool flat = Options() & dgFlatLines;
    // Flat lines are silver; otherwise lines are silver unless the background is silver itself,
    // when they turn grey to stay visible.
    const TColor lineColor = flat ? kFlatLineColor : (ColorToRGB(Color()) == clSilver ? clGray : clSilver);
    TLineBatch lines;
    LineBatchInit(lines, 0, lineColor);
    const bool shown = SelectionShown();
    const bool activeControl = IsActiveControl();
    int y = 0;
    // A row's extent includes its grid line, and a row whose extent is not positive is skipped
    // without moving y.
    auto rowExtent = [&](int r) { return info.Vert.GetExtent(r) + info.Vert.EffectiveLineWidth; };
    for (int r = 0; r < FixedRows() && y < client.Bottom; ++r) {
        const int h = rowExtent(r);
        if (h <= 0) continue;
        const TRect cell{left, y, client.Right, y + info.Vert.GetExtent(r)};
        TColor fill = FixedColor();
        // The last column's title colour continues the title row into the strip.
        if (Columns().Count() > 0) fill = Columns().ColumnAt(Columns().Count() - 1)->Title()->Color();
        FillRect(canvas, {left, y, client.Right, y + h}, fill);
        DrawCellFrame(canvas, cell, FixedFrameStyle(), TCellFrameState::Normal, FixedColor());
        y += h;
    }
    for (int r = TopRow(); r < RowCount() && y < client.Bottom; ++r) {
        const int h = rowExtent(r);
        if (h <= 0) continue;
        const TRect cell{left, y, client.Right, y + info.Vert.GetExtent(r)};
        TColor fill = Color();
        const bool selected = DataLink()->Active() && RawToDataRow(r) == DataLink()->ActiveRecord() &&
                              (Options() & (dgRowSelect | dgHighlightRow)) && shown;
        if (selected) {
            // A selected row takes the highlight while active or without shadow selection, and the
            // shadow grey when inactive with selection always shown.
            if (activeControl || !(OptionsEx() & dgeShadowSelection))
                fill = clHighlight;
            else if (Options() & dgAlwaysShowSelection)
                fill = kShadowSelection;
        }
        bool defaultDrawing = true;
        // A handler may draw the strip itself and clear defaultDrawing to skip the fill; the row's
        // line is still added.
        if (OnDrawCompleteLine) OnDrawCompleteLine(this, canvas, cell, selected, r, defaultDrawing);
        if (defaultDrawing) FillRect(canvas, {left, y, client.Right, y + h}, fill);
        if (info.Vert.EffectiveLineWidth > 0 || flat)
            LineBatchAdd(lines, left, cell.Bottom - (flat ? 1 : 0), client.Right,
                         cell.Bottom - (flat ? 1 : 0));
        y += h;
    }
    // The lines are drawn once, after every fill, so no fill covers them.
    LineBatchDraw(canvas, lines, QPainter::CompositionMode_SourceOver);
}

void TVnCustomDBGrid::Paint(QPainter& canvas) {
    // The window's border follows the flat look of the fixed cells.
    const bool flat = Options() & dgFlatButtons;
    // flatFrame_ holds the look last applied, so the frame changes only when the option does.
    if (flat != flatFrame_) {
        flatFrame_ = flat;
        // A new frame style changes the frame's width and so the area being painted; the change is
        // posted to the event loop to run after this paint.
        QTimer::singleShot(0, this, [this] {
            if (flatFrame_) {
                setFrameStyle(QFrame::Panel | QFrame::Sunken);
                setLineWidth(1);
            } else {
                setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            }
        });
    }
    // Without data only the message is painted.
    if (!HasData()) {
        PaintEmptyMessage(canvas);
        return;
    }
    // The batch must be ready before the base paint, whose cells add to it through AddFlatLines.
    collectingLines_ = Options() & dgFlatLines;
    if (collectingLines_) LineBatchInit(flatLines_, 0, kFlatLineColor);
    TVnCustomGrid::Paint(canvas);
    if ((Options() & dgCompleteLines) && !(Options() & dgAutoSize)) {
        canvas.save();
        const TRect footer = Footers().FooterRect();
        if (!footer.IsEmpty())
            canvas.setClipRegion(canvas.clipRegion().subtracted(QRegion(footer.ToQRect())));
        PaintCompleteLines(canvas);
        canvas.restore();
    }
    if (collectingLines_) {
        canvas.save();
        const TRect footer = Footers().FooterRect();
        if (!footer.IsEmpty()) {
            // A painter without a clip starts from the whole viewport, so removing the footer does
            // not leave an empty clip.
            const QRegion clip = canvas.hasClipping() ? canvas.clipRegion() : QRegion(viewport()->rect());
            canvas.setClipRegion(clip.subtracted(QRegion(footer.ToQRect())));
        }
        LineBatchDraw(canvas, flatLines_, QPainter::CompositionMode_SourceOver);
        canvas.restore();
        // Freed and switched off, so a later AddFlatLines outside a paint adds nothing.
        LineBatchFree(flatLines_);
        collectingLines_ = false;
    }
}

// ---- drag image of rows -------------------------------------------------------------------------------

void TVnCustomDBGrid::CreateCellDragImage(int /*column*/, int /*row*/, std::unique_ptr<TImageList>& images) {
    // Cleared first, so no image is left when drag images are off or the link is inactive.
    images.reset();
    if (!(OptionsEx() & dgeShowDragImage) || !DataLink()->Active()) return;
    const int dataColumn = RawToDataColumn(LeftCol());
    TColumn* column =
        dataColumn >= 0 && dataColumn < Columns().Count() ? Columns().ColumnAt(dataColumn) : nullptr;
    // The text is the first visible column's value for the active record, with a placeholder when
    // it is empty.
    QString text = column ? GetCellText(column) : QString();
    if (text.isEmpty()) text = QStringLiteral("Dragging Value");
    const int marks = MarkedRows().MarkCount();
    const QFontMetrics fm(font());
    // The width is the column's plus 7, at most 200: a column 64 wide gives 71, one 250 wide gives
    // 200. With marked rows the image is two rows high.
    const int width = std::min(ColWidths(LeftCol()) + 7, 200);
    const int height = marks > 0 ? 2 * DefaultRowHeight() : std::max(fm.height(), DefaultRowHeight());
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(ToQColor(kSelectedArea));
    {
        QPainter p(&image);
        p.setFont(font());
        p.setPen(ToQColor(clWindowText));
        // The value fills the top half, or all of it without marks; the bottom half holds the
        // count and its word, right-aligned 14 pixels short of the edge to leave the 8-pixel check
        // glyph room. For a height of 36 the glyph's top is 18 + (18 - 8) / 2 = 23.
        TRect box{2, 0, width - 2, marks > 0 ? height / 2 : height};
        DrawTextRect(p, text, box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        if (marks > 0) {
            p.setPen(ToQColor(0x666666));
            p.drawLine(0, height / 2, width - 1, height / 2);
            TRect second{2, height / 2, width - 14, height};
            p.setPen(ToQColor(clWindowText));
            DrawTextRect(p, QStringLiteral("%1 %2").arg(marks).arg(RecordWord(marks)), second,
                         DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
            DrawGlyph(p, TVnGlyph::gkCheck, width - 12, height / 2 + (height / 2 - 8) / 2, clWindowText, 8);
        }
        FrameRect(p, {0, 0, width, height}, 0x666666);
    }
    images = std::make_unique<TImageList>(image.width(), image.height());
    // The list is sized to the image and gets it with clFuchsia as the mask colour.
    images->AddMasked(image, clFuchsia);
}
