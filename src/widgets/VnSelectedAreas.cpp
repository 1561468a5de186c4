/*
 * Builds the grids' indicator images and handles two more jobs: tracking a grid's selected areas
 * and painting its grouping box. The indicator images are drawn once into a shared image list, and
 * each is registered by name. TSelectedArea keeps selection items made by a factory and drives
 * them from mouse press, move and release. It batches repaints: the outermost
 * BeginUpdate/EndUpdate pair invalidates only the cells whose selection changed. TVnGroupBoxList
 * keeps grouping entries, each a column plus whether it starts a level. It measures them through
 * the grid's title painting, lays them out as a staircase of levels and paints them; each change
 * lays them out again and tells the grid, unless an update is open.
 */
#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "widgets/VnGrids.h"

namespace {

// Shown in an empty grouping box.
const QString kGroupBoxHint = QStringLiteral("Přetáhněte sem záhlaví sloupce, podle něhož se má seskupit");

// Draws the indicator images the grids show in their fixed cells and titles, 10 x 11 pixels on a
// key colour that turns transparent.
constexpr TColor kIndicatorKey = 0xFF00FF;

// Every image starts filled with the key colour, so any pixel a glyph leaves unpainted turns
// transparent when the image is added masked.
QImage NewIndicator() {
    QImage image(10, 11, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    return image;
}

// Antialiasing is off so that edges stay pure black and no blend of black and key colour survives
// the mask; an index with no case gives a blank, fully transparent image.
QImage MakeIndicator(int index) {
    QImage image = NewIndicator();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor black(Qt::black);
    // Pen and brush are both set, so the polygon's outline and its inside are both filled.
    auto poly = [&](std::initializer_list<QPoint> pts, const QColor& c) {
        p.setPen(c);
        p.setBrush(c);
        p.drawPolygon(std::data(pts), static_cast<int>(pts.size()));
    };
    switch (index) {
        case iiArrow:  // current row: a triangle pointing right
            poly({{3, 1}, {3, 9}, {7, 5}}, black);
            break;
        case iiEdit:  // edited row: a caret
            p.fillRect(3, 1, 4, 1, black);
            p.fillRect(5, 1, 1, 9, black);
            p.fillRect(3, 9, 4, 1, black);
            break;
        case iiInsert:  // inserted row: an asterisk
            p.fillRect(5, 2, 1, 7, black);
            p.fillRect(2, 5, 7, 1, black);
            p.setPen(black);
            p.drawLine(3, 3, 7, 7);
            p.drawLine(3, 7, 7, 3);
            break;
        case iiMultiDot:  // marked row
            p.setPen(black);
            p.setBrush(black);
            p.drawEllipse(3, 4, 3, 3);
            break;
        case iiMultiArrow:  // marked current row
            poly({{1, 1}, {1, 9}, {5, 5}}, black);
            p.fillRect(7, 4, 2, 3, black);
            break;
        case iiCheck:  // marked row in the marker column
            DrawGlyph(p, TVnGlyph::gkCheck, 1, 2, clBlack, 0);
            break;
        case iiIndexAsc:
            DrawGlyph(p, TVnGlyph::gkTriangleUp, 1, 3, clBlack, 1);
            break;
        case iiIndexDesc:
            DrawGlyph(p, TVnGlyph::gkTriangleDown, 1, 4, clBlack, 1);
            break;
        case iiIndexNone:
            p.setPen(QColor(128, 128, 128));
            p.setBrush(Qt::NoBrush);
            p.drawRect(2, 3, 5, 5);
            break;
        case iiHeaderCheck:  // marker menu: a check mark in a box
            p.setPen(black);
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 1, 9, 9);
            DrawGlyph(p, TVnGlyph::gkCheck, 2, 3, clBlack, 1);
            break;
        default:
            break;
    }
    return image;
}

// By index of TIndicatorImage.
const char* const kIndicatorNames[] = {"VN_DBGARROW",     "VN_DBEDIT",  "VN_DBINSERT",   "VN_DBMULTIDOT",
                                       "VN_DBMULTIARROW", "VN_DBCHECK", "VN_DBINDEXASC", "VN_DBINDEXDESC",
                                       "VN_DBINDEXNONE",  "VN_HDCHECK"};

int AbsInt(int v) { return v < 0 ? -v : v; }

}  // namespace

// The list is built on the first call only and then kept for the life of the program. Image i is
// added at position i and registered under kIndicatorNames[i], so the list's order follows the
// names table.
const TImageList& GridIndicatorImages() {
    static const TImageList* list = [] {
        auto* images = new TImageList(10, 11);
        // The names table sets how many images there are; MakeIndicator is asked for each of its
        // indexes.
        for (int i = 0; i < static_cast<int>(std::size(kIndicatorNames)); ++i) {
            const QImage image = MakeIndicator(i);
            images->AddMasked(image, kIndicatorKey);
            RegisterBitmapResource(QLatin1String(kIndicatorNames[i]), image);
        }
        return images;
    }();
    return *list;
}

// ---- selected areas ------------------------------------------------------------------------------

void TSelectedItem::Resize(int, int, TGridCoord) {}

// An empty factory is replaced by one that makes a plain TSelectedItem at the anchor.
TSelectedArea::TSelectedArea(TVnCustomGrid* grid, TItemFactory factory)
    : grid_(grid), factory_(std::move(factory)) {
    if (!factory_)
        factory_ = [](TSelectedArea* area, TGridCoord anchor) {
            return std::make_unique<TSelectedItem>(area, anchor);
        };
}

TSelectedArea::~TSelectedArea() = default;

// The union of all items' regions; an area without items answers an empty region.
QRegion TSelectedArea::GetRegion() const {
    QRegion region;
    for (const auto& item : items_) region += item->GetRegion();
    return region;
}

// Only the outermost call takes the snapshot, so nested updates compare against the state before
// the first one.
void TSelectedArea::BeginUpdate() {
    if (updateCount_++ == 0) beforeUpdate_ = GetRegion();
}

// The xor keeps only the cells whose selection changed. Example: rows 1-3 selected before and rows
// 2-4 after give rows 1 and 4 to repaint. The result is added to whatever is already pending.
void TSelectedArea::EndUpdate() {
    if (--updateCount_ > 0) return;
    const QRegion changed = GetRegion().xored(beforeUpdate_);
    pendingRegion_ = pendingRegion_ ? pendingRegion_->united(changed) : changed;
    Update();
}

// Nothing happens while an update is open or when nothing is pending. An empty pending region is
// dropped without invalidating anything.
void TSelectedArea::Update() {
    if (updateCount_ > 0 || !pendingRegion_) return;
    if (!pendingRegion_->isEmpty() && grid_) grid_->InvalidateRegion(*pendingRegion_);
    pendingRegion_.reset();
}

TSelectedItem* TSelectedArea::AddItem(TGridCoord cell) {
    BeginUpdate();
    items_.push_back(factory_(this, cell));
    EndUpdate();
    return items_.back().get();
}

// The deleted item's region is added by hand because another item may still cover the same cells;
// the union, and so the xor, would then show no change. at() throws on an index out of range.
void TSelectedArea::Delete(int index) {
    BeginUpdate();
    const QRegion gone = items_.at(index)->GetRegion();
    pendingRegion_ = pendingRegion_ ? pendingRegion_->united(gone) : gone;
    items_.erase(items_.begin() + index);
    EndUpdate();
}

// Deleting from the back inside one outer update means the grid is invalidated once, after the
// last item is gone.
void TSelectedArea::Clear() {
    BeginUpdate();
    while (!items_.empty()) Delete(Count() - 1);
    EndUpdate();
}

// Only the last item grows or shrinks, by the offset from the anchor. Example: anchor (2,3) and
// cell (5,1) call Resize(3,-2,anchor). Without items, or on the anchor cell itself, nothing
// changes.
void TSelectedArea::Extend(TGridCoord cell) {
    TSelectedItem* item = LastItem();
    if (!item || cell == anchor_) return;
    BeginUpdate();
    item->Resize(cell.X - anchor_.X, cell.Y - anchor_.Y, anchor_);
    EndUpdate();
}

// A button other than the left clears the selection only when the press lands outside it. Ctrl
// keeps the existing items and adds one at the cell. Shift anchors at the grid's current cell,
// replaces the last item and extends it to the cell. A plain press clears everything and only
// waits: no item exists until the pointer moves past the drag threshold.
void TSelectedArea::MouseDown(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                              TGridCoord cell) {
    if (button != Qt::LeftButton) {
        if (!GetRegion().contains(QPoint(x, y))) Clear();
        return;
    }
    if (shift & Qt::ControlModifier) {
        anchor_ = cell;
        state_ = TState::Selecting;
        AddItem(anchor_);
        ShowCursor();
    } else if (shift & Qt::ShiftModifier) {
        anchor_ = {grid_->Col(), grid_->Row()};
        if (!items_.empty()) Delete(Count() - 1);
        state_ = TState::Selecting;
        AddItem(anchor_);
        Extend(cell);
        ShowCursor();
    } else {
        Clear();
        state_ = TState::Pending;
        startPoint_ = QPoint(x, y);
        anchor_ = cell;
    }
}

// In the Pending state, a move farther than kDragThreshold on either axis from the press point
// creates the item and extends it. While selecting, every move extends it, and in the Idle state
// moves are ignored.
void TSelectedArea::MouseMove(int x, int y, Qt::KeyboardModifiers, TGridCoord cell) {
    if (state_ == TState::Pending) {
        if (AbsInt(x - startPoint_.x()) > kDragThreshold || AbsInt(y - startPoint_.y()) > kDragThreshold) {
            state_ = TState::Selecting;
            AddItem(anchor_);
            Extend(cell);
            ShowCursor();
        }
    } else if (state_ == TState::Selecting) {
        Extend(cell);
    }
}

// Releasing only ends tracking; the items stay selected.
void TSelectedArea::MouseUp() { state_ = TState::Idle; }

// The cursor changes only when SelectionCursor answers a value for the grid's current hit code.
void TSelectedArea::ShowCursor() {
    if (const std::optional<int> cursor = SelectionCursor(grid_->HitCode()))
        grid_->viewport()->setCursor(ScreenCursor(*cursor));
}

void TDrawingOptions::Changed() {
    if (grid_) grid_->InvalidateGrid();
}

// ---- grouping box --------------------------------------------------------------------------------

void TVnGroupBoxList::SetPressedIndex(int value) {
    // Setting the same index again does not notify the grid.
    if (value == pressedIndex_) return;
    pressedIndex_ = value;
    if (grid_) grid_->GroupBoxChanged();
}

// The title is painted into a 1x1 scratch image with an empty rectangle, only to get its size
// back. Without a grid, the size stays empty: width 0, height max(0,1)+5 = 6. A title 16 high
// gives an entry 21 high.
void TVnGroupBoxList::Measure(Entry& entry) {
    QSize size;
    if (grid_) {
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter canvas(&scratch);
        canvas.setFont(grid_->font());
        grid_->PaintTitle(canvas, grid_->RawToDataColumn(entry.ColumnIndex), 0, TRect{}, false, false, false,
                          size);
    }
    entry.Width = size.width();
    entry.Height = std::max(size.height(), 1) + 5;
}

void TVnGroupBoxList::Add(int column, bool levelStart) { Insert(Count(), column, levelStart); }

// The entry is measured before insertion. The index is clamped, so -3 inserts first and any index
// past the end appends.
void TVnGroupBoxList::Insert(int index, int column, bool levelStart) {
    Entry entry;
    entry.ColumnIndex = column;
    entry.LevelStart = levelStart;
    Measure(entry);
    index = std::clamp(index, 0, Count());
    entries_.insert(entries_.begin() + index, entry);
    Changed();
}

// An index out of range is ignored. When a level's first entry is removed, the following entry
// inherits the start. Example: [A* B][C*], deleting A, gives [B*][C*]. When the next entry starts
// a level already, the deleted level simply vanishes.
void TVnGroupBoxList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    const bool start = entries_[index].LevelStart;
    entries_.erase(entries_.begin() + index);
    // The level goes on with its next entry.
    if (start && index < Count() && !entries_[index].LevelStart) entries_[index].LevelStart = true;
    Changed();
}

// The walk back ends at index 0 even when entry 0 is not marked, so the first entry always counts
// as a start. Example: A* B C* D with index 1 erases A and B.
void TVnGroupBoxList::DeleteLevel(int index) {
    if (index < 0 || index >= Count()) return;
    int start = index;
    while (start > 0 && !entries_[start].LevelStart) --start;
    int end = start + 1;
    while (end < Count() && !entries_[end].LevelStart) ++end;
    entries_.erase(entries_.begin() + start, entries_.begin() + end);
    Changed();
}

// One entry moves with its LevelStart flag unchanged. A target past the end is clamped to the last
// index.
void TVnGroupBoxList::Move(int fromIndex, int toIndex) {
    if (fromIndex < 0 || fromIndex >= Count()) return;
    toIndex = std::clamp(toIndex, 0, Count() - 1);
    if (fromIndex == toIndex) return;
    const Entry entry = entries_[fromIndex];
    entries_.erase(entries_.begin() + fromIndex);
    entries_.insert(entries_.begin() + toIndex, entry);
    Changed();
}

// Both indexes must be valid. The whole level, from its start to the entry before the next start,
// is copied before it is erased. A target inside the same level leaves the list as it is, and the
// final clamp keeps the insert position within the list.
void TVnGroupBoxList::MoveLevel(int fromIndex, int toIndex) {
    if (fromIndex < 0 || fromIndex >= Count() || toIndex < 0 || toIndex >= Count()) return;
    auto levelStart = [this](int i) {
        while (i > 0 && !entries_[i].LevelStart) --i;
        return i;
    };
    const int start = levelStart(fromIndex);
    int end = start + 1;
    while (end < Count() && !entries_[end].LevelStart) ++end;
    std::vector<Entry> level(entries_.begin() + start, entries_.begin() + end);
    int target = levelStart(toIndex);
    if (target == start) return;
    entries_.erase(entries_.begin() + start, entries_.begin() + end);
    if (target > start)
        target = levelStart(std::min(target - static_cast<int>(level.size()), Count() - 1)) + 1;
    target = std::clamp(target, 0, Count());
    entries_.insert(entries_.begin() + target, level.begin(), level.end());
    Changed();
}

// Answers the first entry showing the raw column, or -1 when none does.
int TVnGroupBoxList::IndexOfColumn(int column) const {
    for (int i = 0; i < Count(); ++i)
        if (entries_[i].ColumnIndex == column) return i;
    return -1;
}

// Entries of one level sit side by side, 2 pixels apart. Each new level starts kMargin to the
// right of the last box and lower, which makes a staircase to the right and down.
void TVnGroupBoxList::Layout() {
    rects_.clear();
    int x = kMargin, y = kMargin;
    int levelHeight = 0;
    for (int i = 0; i < Count(); ++i) {
        Entry& e = entries_[i];
        if (i > 0) {
            const Entry& prev = entries_[i - 1];
            if (e.LevelStart) {
                // The next level starts lower by half of this level, or more when it is the smaller one.
                int nextHeight = e.Height;
                for (int j = i + 1; j < Count() && !entries_[j].LevelStart; ++j)
                    nextHeight = std::max(nextHeight, entries_[j].Height);
                // Example: a level 20 high followed by one 14 high gives 10 + 3 = 13; followed by
                // one 20 high, it gives 10. A level 14 high followed by one 20 high gives 7.
                int step = levelHeight / 2;
                if (nextHeight < levelHeight) step += (levelHeight - nextHeight) / 2;
                x = rects_.back().Right + kMargin;
                y += step;
                levelHeight = 0;
            } else {
                x = rects_.back().Right + 2;
                (void)prev;
            }
        }
        levelHeight = std::max(levelHeight, e.Height);
        // The running maximum so far, so earlier entries of a level may hold a smaller value than
        // later ones.
        e.LevelHeight = levelHeight;
        rects_.push_back({x, y, x + e.Width, y + e.Height});
    }
}

// Rectangles come from the last Layout; an index outside them answers an empty rectangle.
TRect TVnGroupBoxList::EntryRect(int index) const {
    if (index < 0 || index >= static_cast<int>(rects_.size())) return {};
    return rects_[index];
}

// Skipped while an update is open; EndUpdate runs it once. An empty box is the margin plus the
// height of a line of text plus 10; otherwise it is the lowest box bottom plus 4.
void TVnGroupBoxList::Changed() {
    if (updateCount_ > 0) return;
    Layout();
    int height;
    if (entries_.empty()) {
        height =
            kMargin + TextHeight(grid_ ? grid_->font() : QApplication::font(), QStringLiteral("Wg")) + 10;
    } else {
        int bottom = 0;
        for (const TRect& r : rects_) bottom = std::max(bottom, r.Bottom);
        height = bottom + 4;
    }
    boxHeight_ = height;
    if (grid_) grid_->GroupBoxChanged();
}

void TVnGroupBoxList::EndUpdate() {
    if (--updateCount_ == 0) Changed();
}

// Box coordinates, as Layout places them; the first hit wins, and -1 means no entry.
int TVnGroupBoxList::EntryAt(QPoint point) const {
    for (int i = 0; i < static_cast<int>(rects_.size()); ++i)
        if (rects_[i].Contains(point.x(), point.y())) return i;
    return -1;
}

// Sums the entries' widths from kMargin, with kMargin between them. Example: widths 40 and 50 with
// margin m: x below m+40 gives 0, below 2m+90 gives 1, else 2.
int TVnGroupBoxList::InsertIndexAt(int x) const {
    int edge = kMargin;
    for (int i = 0; i < Count(); ++i) {
        edge += entries_[i].Width;
        if (edge > x) return i;
        edge += kMargin;
    }
    return Count();
}

// An empty box gets a 1-pixel-wide mark at the margin; an index past the end takes the last
// entry's rectangle.
TRect TVnGroupBoxList::InsertMarkRect(int index) const {
    if (entries_.empty()) return {kMargin, kMargin, kMargin + 1, kMargin + boxHeight_ - 15};
    return EntryRect(std::min(index, Count() - 1));
}

// In the grid's client coordinates the box lies above the origin, from -boxHeight_ to 0.
// ClientToBox shifts points by boxHeight_ so that the box's top becomes 0.
TRect TVnGroupBoxList::BoxRect() const {
    if (!grid_) return {};
    return {0, -boxHeight_, grid_->viewport()->width(), 0};
}

QPoint TVnGroupBoxList::ClientToBox(QPoint clientPoint) const { return clientPoint + QPoint(0, boxHeight_); }

// False when there is no grid or the grid reports no box height.
bool TVnGroupBoxList::PointInBox(QPoint clientPoint) const {
    if (!grid_ || grid_->GroupBoxHeight() <= 0) return false;
    return BoxRect().Contains(clientPoint.x(), clientPoint.y());
}

// Keeps raw indexes in step with a column move. Example: moving 5 to 2 makes 5 into 2 and shifts
// 2..4 up by one; moving 2 to 5 shifts 3..5 down by one. No layout or notification follows.
void TVnGroupBoxList::ColumnMoved(int fromIndex, int toIndex) {
    for (Entry& e : entries_) {
        if (e.ColumnIndex == fromIndex)
            e.ColumnIndex = toIndex;
        else if (fromIndex > toIndex && e.ColumnIndex >= toIndex && e.ColumnIndex <= fromIndex - 1)
            ++e.ColumnIndex;
        else if (fromIndex < toIndex && e.ColumnIndex >= fromIndex + 1 && e.ColumnIndex <= toIndex)
            --e.ColumnIndex;
    }
}

// The pressed index is reset directly; Changed notifies the grid anyway.
void TVnGroupBoxList::Clear() {
    entries_.clear();
    pressedIndex_ = -1;
    Changed();
}

// Paints in the box's own coordinates. The region rest collects what no box or connector line
// covers, and it is filled with the shadow colour last, so that fill never paints over them.
void TVnGroupBoxList::Paint(QPainter& canvas) {
    if (!grid_) return;
    const QRect box(0, 0, grid_->viewport()->width(), boxHeight_);
    canvas.save();
    QRegion rest(box);
    if (entries_.empty()) {
        canvas.fillRect(box, ToQColor(clBtnShadow));
        canvas.setPen(ToQColor(clWindow));
        canvas.setFont(grid_->font());
        TRect r = TRect::FromQRect(box).Inflated(-kMargin, -kMargin);
        DrawTextRect(canvas, kGroupBoxHint, r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        canvas.restore();
        return;
    }
    const QColor dark = QColor(96, 96, 96);
    for (int i = 0; i < Count(); ++i) {
        const TRect r = rects_[i];
        const bool pressed = i == pressedIndex_;
        canvas.fillRect(r.ToQRect(), ToQColor(clBtnFace));
        // Pressed boxes get a sunken edge at the right and bottom with dark lines at the top and
        // left; unpressed boxes get the reverse, which makes them look raised.
        if (pressed) {
            DrawEdge(canvas, r, BDR_SUNKENINNER, BF_RIGHT | BF_BOTTOM);
            canvas.fillRect(QRect(r.Left, r.Top, r.Width(), 1), dark);
            canvas.fillRect(QRect(r.Left, r.Top, 1, r.Height()), dark);
        } else {
            DrawEdge(canvas, r, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
            canvas.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), dark);
            canvas.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), dark);
        }
        QSize size;
        canvas.save();
        // The 1-pixel inset keeps the title off the edge lines; the save/restore pair removes the
        // clip again.
        canvas.setClipRect(r.Inflated(-1, -1).ToQRect(), Qt::IntersectClip);
        grid_->PaintTitle(canvas, grid_->RawToDataColumn(entries_[i].ColumnIndex), 0, r.Inflated(-1, -1),
                          pressed, true, false, size);
        canvas.restore();
        rest -= QRegion(r.ToQRect());
        if (i > 0 && entries_[i].LevelStart) {
            // Joined to the level above by a line from under the previous box.
            const TRect prev = rects_[i - 1];
            // The connector runs down from the previous box's bottom, 13 pixels left of this box,
            // to this box's middle, then right to its left edge. Both segments are cut from rest.
            const int lx = r.Left - 13;
            const int my = r.Top + r.Height() / 2;
            canvas.fillRect(QRect(lx, prev.Bottom, 1, my - prev.Bottom + 1), Qt::black);
            canvas.fillRect(QRect(lx, my, r.Left - lx, 1), Qt::black);
            rest -= QRegion(QRect(lx, prev.Bottom, 1, my - prev.Bottom + 1));
            rest -= QRegion(QRect(lx, my, r.Left - lx, 1));
        }
    }
    for (const QRect& r : rest) canvas.fillRect(r, ToQColor(clBtnShadow));
    canvas.restore();
}
