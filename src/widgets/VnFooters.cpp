/*
 * Keeps a band of footer lines along the bottom of a grid's viewport, each line holding a
 * collection of panels placed under the grid's columns by column index. A panel setter calls
 * Changed, and the collection's Update then either has the line lay itself out again or only
 * invalidates that one panel's rectangle. A new layout recomputes the line's auto height, and the
 * band then sums the visible line heights and tells the grid. Panels join and leave their
 * collection on their own, and lines attach to and detach from the band. A collection deletes the
 * panels still in it, and a band that goes first clears its lines' back-pointers. Begin and end
 * counters on the collection and on the band hold changes until the outermost EndUpdate.
 */
#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "widgets/VnGrids.h"

namespace {

// Text flags of a footer panel: vertically centred single line, cut with an ellipsis.
constexpr unsigned kPanelTextFlags = 0x8034;

}  // namespace

// ---- footer panels ---------------------------------------------------------------------------------

TVnFooterPanel::TVnFooterPanel(TVnFooterPanels* collection) : collection_(collection) {
    // Once listed, the panel belongs to the collection, whose destructor deletes every panel still
    // listed.
    if (collection_) collection_->items_.push_back(this);
}

// The panel leaves the list first, so the full update that follows lays the line out without it.
TVnFooterPanel::~TVnFooterPanel() {
    if (!collection_) return;
    auto& items = collection_->items_;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
    collection_->Update(nullptr);
}

int TVnFooterPanel::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

TVnFooter* TVnFooterPanel::Footer() const { return collection_ ? collection_->Owner() : nullptr; }

// With allItems the whole line is laid out again (Update with null). Otherwise only this panel is
// repainted, unless the line sizes itself to its panels.
void TVnFooterPanel::Changed(bool allItems) {
    if (collection_) collection_->Update(allItems ? nullptr : this);
}

// A new column moves the panel to another place, so the whole line is laid out again.
void TVnFooterPanel::SetColumnIndex(int value) {
    if (value == columnIndex_) return;
    columnIndex_ = value;
    Changed(true);
}

void TVnFooterPanel::SetStyle(TBevelStyle value) {
    if (value == style_) return;
    style_ = value;
    Changed(false);
}

void TVnFooterPanel::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    Changed(false);
}

int TVnFooterPanel::CalcHeight() {
    TVnFooter* line = Footer();
    return line ? line->Height() : 0;
}

bool TVnFooterPanel::Paint(QPainter&, TRect, const TGridDrawInfo&) { return false; }

void TVnFooterTextPanel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Changed(false);
}

void TVnFooterTextPanel::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    Changed(false);
}

void TVnFooterTextPanel::SetColor(TColor value) {
    // The first call always takes effect and sets the avColor bit, even when value equals the
    // stored colour. After that, an equal value is ignored.
    if ((assigned_ & avColor) && color_ == value) return;
    color_ = value;
    assigned_ |= avColor;
    Changed(false);
}

void TVnFooterTextPanel::SetFontColor(TColor value) {
    if (fontColor_ == value) return;
    fontColor_ = value;
    Changed(false);
}

void TVnFooterTextPanel::SetFont(const QFont& value) {
    // There is no equality test: every call marks the font as the panel's own and repaints.
    font_ = value;
    assigned_ |= avFont;
    Changed(false);
}

void TVnFooterTextPanel::SetHeight(int value) {
    if (value == height_) return;
    height_ = value;
    // While autoSize_ is on, CalcHeight ignores the stored height, so a change needs no repaint.
    if (!autoSize_) Changed(false);
}

void TVnFooterTextPanel::SetText(const QString& value) {
    if (value == text_) return;
    text_ = value;
    Changed(false);
}

QFont TVnFooterTextPanel::DefaultFont() const {
    TVnFooter* line = Footer();
    // A panel outside any line falls back to the application font.
    return line ? line->OwnerFont() : QApplication::font();
}

TColor TVnFooterTextPanel::DefaultColor() const {
    TVnFooter* line = Footer();
    return line ? line->OwnerColor() : clWindow;
}

void TVnFooterTextPanel::DrawPanelText(QPainter& canvas, TRect& rect, unsigned format) {
    // Measuring uses the text as it stands, so an auto-sized height is that of the unfitted text.
    if (format & DT_CALCRECT) {
        DrawTextRect(canvas, text_, rect, format);
        return;
    }
    // A total is a number: an ellipsis after its first digits would read as another total.
    const TFittedNumber fitted = FitNumberText(text_, canvas.font(), rect.Width());
    // The smaller font stays set on the canvas. PaintPanels wraps each Paint in save and restore,
    // so it does not leak into the next panel.
    if (fitted.Font != canvas.font()) canvas.setFont(fitted.Font);
    DrawTextRect(canvas, fitted.Text, rect, format);
}

int TVnFooterTextPanel::CalcHeight() {
    // A hidden panel adds nothing to an auto-sized line.
    if (!Visible()) return 0;
    if (!autoSize_) return height_;
    TVnFooter* line = Footer();
    // Measured in the grid's font, not the panel's own, so every line keeps the grid's rhythm.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter canvas(&scratch);
    canvas.setFont(line ? line->OwnerFont() : QApplication::font());
    TRect r;
    DrawPanelText(canvas, r, DT_CALCRECT | DT_EXPANDTABS);
    // Four pixels pay for the two one-pixel insets on each side in Paint (the fill inset and the
    // text inset). A bevel adds one more pixel on each side, for example text 16 high gives 20, or
    // 22 with a bevel.
    int h = r.Height() + 4;
    if (Style() == TBevelStyle::beLowered || Style() == TBevelStyle::beRaised ||
        Style() == TBevelStyle::beSingle)
        h += 2;
    return h;
}

// Answers true, so PaintPanels counts the rectangle as painted and leaves it out of the gap fill.
bool TVnFooterTextPanel::Paint(QPainter& canvas, TRect rect, const TGridDrawInfo& info) {
    canvas.setFont(Font());
    const TColor brush = Color();
    // The partly shown column right of the last full one meets the band's edge without a gap.
    if (ColumnIndex() == info.Horz.LastFullVisibleCell + 1) rect.Right += 1;
    switch (Style()) {
        case TBevelStyle::beLowered:
            DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_RECT);
            rect = rect.Inflated(-1, -1);
            break;
        case TBevelStyle::beRaised:
            DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_RECT);
            rect = rect.Inflated(-1, -1);
            break;
        case TBevelStyle::beSingle:
            FrameRect(canvas, rect, clBtnShadow);
            rect = rect.Inflated(-1, -1);
            break;
        default:
            break;
    }
    FillRect(canvas, rect, brush);
    // The text sits one pixel inside the filled area on every side.
    rect = rect.Inflated(-1, -1);
    const unsigned align = alignment_ == taRightJustify ? DT_RIGHT
                           : alignment_ == taCenter     ? DT_CENTER
                                                        : DT_LEFT;
    canvas.setPen(ToQColor(fontColor_));
    DrawPanelText(canvas, rect, kPanelTextFlags | align);
    return true;
}

TVnFooterPanels::~TVnFooterPanels() {
    // Items still here belong to the collection.
    while (!items_.empty()) {
        // The pointer is popped and collection_ cleared before delete, so the panel's destructor
        // skips both the list removal and the Update.
        TVnFooterPanel* item = items_.back();
        items_.pop_back();
        item->collection_ = nullptr;
        delete item;
    }
}

int TVnFooterPanels::IndexOf(const TVnFooterPanel* panel) const {
    const auto it = std::find(items_.begin(), items_.end(), panel);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TVnFooterPanels::EndUpdate() {
    // Only the call that brings the count back to zero does the full update.
    if (--updateCount_ == 0) Update(nullptr);
}

// Nothing happens while updates are held or when the collection has no line. A null item or an
// auto-sized line needs a new layout, since its height may change. Any other change only
// invalidates that panel's rectangle.
void TVnFooterPanels::Update(TVnFooterPanel* item) {
    if (updateCount_ > 0 || !owner_) return;
    if (owner_->AutoSize() || !item) {
        owner_->Changed();
    } else if (TVnFooters* footers = owner_->Footers()) {
        footers->PaintPanel(owner_, IndexOf(item));
    }
}

// ---- footer lines ----------------------------------------------------------------------------------

TVnFooter::TVnFooter(TVnFooters* footers) { SetFooters(footers); }

TVnFooter::~TVnFooter() { SetFooters(nullptr); }

// The auto height is computed before Attach, so the band's sum at attach time uses the current
// height.
void TVnFooter::SetFooters(TVnFooters* value) {
    if (value == footers_) return;
    if (footers_) footers_->Detach(this);
    footers_ = value;
    if (footers_) {
        UpdateAutoHeight();
        footers_->Attach(this);
    }
}

void TVnFooter::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    Changed();
}

void TVnFooter::SetHeight(int value) {
    if (value == height_) return;
    height_ = value;
    Changed();
}

void TVnFooter::SetStyle(TBevelStyle value) {
    if (value == style_) return;
    style_ = value;
    Changed();
}

void TVnFooter::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    Changed();
}

// Takes the largest CalcHeight of the visible panels; with none visible the line is 0 high and
// adds nothing to the band.
void TVnFooter::UpdateAutoHeight() {
    if (!autoSize_) return;
    int h = 0;
    for (int i = 0; i < panels_.Count(); ++i) {
        TVnFooterPanel* panel = panels_.Items(i);
        if (panel->Visible()) h = std::max(h, panel->CalcHeight());
    }
    height_ = h;
}

void TVnFooter::Changed() {
    // While the band holds updates this does nothing. The band's own EndUpdate then sums the line
    // heights as they stand.
    if (!footers_ || footers_->UpdateCount() > 0) return;
    UpdateAutoHeight();
    footers_->Changed();
}

// Renumbers panels as a column moves. For example, moving 2 to 5 sends the panel at 2 to 5 and
// shifts those at 3 to 5 down to 2 to 4. Moving 5 to 2 sends 5 to 2 and shifts 2 to 4 up to 3 to
// 5.
void TVnFooter::MovePanel(int fromIndex, int toIndex) {
    for (int i = 0; i < panels_.Count(); ++i) {
        TVnFooterPanel* panel = panels_.Items(i);
        const int ci = panel->GetColumnIndex();
        if (ci == fromIndex)
            panel->SetColumnIndex(toIndex);
        else if (fromIndex > toIndex && ci >= toIndex && ci <= fromIndex - 1)
            panel->SetColumnIndex(ci + 1);
        else if (fromIndex < toIndex && ci >= fromIndex + 1 && ci <= toIndex)
            panel->SetColumnIndex(ci - 1);
    }
}

TVnCustomGrid* TVnFooter::OwnerGrid() const { return footers_ ? footers_->Grid() : nullptr; }

TColor TVnFooter::OwnerColor() const {
    TVnCustomGrid* grid = OwnerGrid();
    return grid ? grid->FixedColor() : clWindow;
}

QFont TVnFooter::OwnerFont() const {
    TVnCustomGrid* grid = OwnerGrid();
    return grid ? grid->font() : QApplication::font();
}

// The width comes from the grid's box for the column in row 0, and the height from lineRect. An
// unknown column or a column with no visible width gives an empty rectangle, which callers skip.
TRect TVnFooter::PanelRect(const TVnFooterPanel* panel, const TRect& lineRect, bool single) {
    TVnCustomGrid* grid = OwnerGrid();
    const int ci = panel->GetColumnIndex();
    if (!grid || ci < 0 || ci >= grid->ColCount()) return {};
    const TRect box = grid->BoxRect(ci, 0, ci, 0);
    if (box.Width() <= 0) return {};
    TRect r{box.Left, lineRect.Top, box.Right, lineRect.Bottom};
    if (single) {
        // A single panel repainted on its own must not spill over the fixed columns.
        r.Left = std::max(r.Left, grid->CalcDrawInfo().Horz.FixedBoundary);
    } else {
        // In a full paint each panel keeps one pixel clear above and below, which the band's gap
        // fill then covers.
        r.Top += 1;
        r.Bottom -= 1;
    }
    return r;
}

void TVnFooter::PaintPanels(QPainter& canvas, const TGridDrawInfo& info, int panelIndex,
                            const TRect& lineRect, QRegion* painted) {
    canvas.save();
    canvas.setFont(OwnerFont());
    canvas.setBrush(ToQColor(clBtnFace));
    // A negative index paints every visible panel that has a column. Each panel gets its own save
    // and restore, and only panels whose Paint answers true are added to painted.
    if (panelIndex < 0) {
        for (int i = 0; i < panels_.Count(); ++i) {
            TVnFooterPanel* panel = panels_.Items(i);
            if (!panel->Visible() || panel->GetColumnIndex() == -1) continue;
            const TRect r = PanelRect(panel, lineRect, false);
            if (r.IsEmpty()) continue;
            canvas.save();
            const bool done = panel->Paint(canvas, r, info);
            canvas.restore();
            if (done && painted) *painted += QRegion(r.ToQRect());
        }
    } else if (panelIndex < panels_.Count()) {
        TVnFooterPanel* panel = panels_.Items(panelIndex);
        const TRect r = PanelRect(panel, lineRect, true);
        if (!r.IsEmpty()) {
            canvas.save();
            const bool done = panel->Visible() && panel->Paint(canvas, r, info);
            canvas.restore();
            // A single repaint always covers its rectangle: a hidden panel, or one that does not
            // paint, is filled with the button face.
            if (!done) FillRect(canvas, r, clBtnFace);
            if (painted) *painted += QRegion(r.ToQRect());
        }
    }
    canvas.restore();
}

// ---- the band ------------------------------------------------------------------------------------

TVnFooters::~TVnFooters() {
    // Lines that outlive the band then skip Detach on it.
    for (TVnFooter* line : lines_) line->footers_ = nullptr;
}

void TVnFooters::Attach(TVnFooter* line) {
    lines_.push_back(line);
    // Adding or removing a line changes the band's height at once unless updates are held.
    if (updateCount_ == 0) Changed();
}

void TVnFooters::Detach(TVnFooter* line) {
    lines_.erase(std::remove(lines_.begin(), lines_.end(), line), lines_.end());
    if (updateCount_ == 0) Changed();
}

void TVnFooters::EndUpdate() {
    if (--updateCount_ == 0) Changed();
}

void TVnFooters::Changed() {
    // While the grid is being destroyed no height is computed and the grid is not called.
    if (!grid_ || grid_->Destroying()) return;
    int sum = 0;
    for (TVnFooter* line : lines_)
        if (line->Visible()) sum += line->Height();
    // The margins count only when some line is visible. For example, visible lines of 20 and 22
    // give 42 plus both margins, and no height at all gives 0, an empty band.
    totalHeight_ = sum > 0 ? sum + kMarginTop + kMarginBottom : 0;
    grid_->FootersChanged();
}

TRect TVnFooters::FooterRect() const {
    // The band is the bottom strip of the viewport, totalHeight_ high, and empty when that is 0.
    TRect r = TRect::FromQRect(grid_->viewport()->rect());
    r.Top = r.Bottom - totalHeight_;
    return r;
}

void TVnFooters::PaintFrame(QPainter& canvas, TRect& inner, TRect& band) {
    TRect r = FooterRect();
    DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_TOP);
    r.Top += 1;
    DrawEdge(canvas, r, BDR_SUNKENINNER, BF_RIGHT | BF_BOTTOM);
    DrawEdge(canvas, r, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
    inner = r.Inflated(-1, -1);
    band = FooterRect();
    // No bottom margin is taken off here, since the lines are laid down from the top of the band.
    band.Left += kMarginLeft;
    band.Top += kMarginTop;
    band.Right -= kMarginRight;
}

void TVnFooters::Paint(QPainter& canvas) {
    // An empty band draws nothing, not even its frame.
    if (FooterRect().IsEmpty()) return;
    canvas.save();
    TRect inner, band;
    PaintFrame(canvas, inner, band);
    const TGridDrawInfo info = grid_->CalcDrawInfo();
    QRegion painted;
    int top = band.Top;
    for (TVnFooter* line : lines_) {
        if (!line->Visible()) continue;
        const TRect lineRect{band.Left, top, band.Right, top + line->Height()};
        // The lines stack down from the band's top in list order; hidden lines take no room.
        line->PaintPanels(canvas, info, -1, lineRect, &painted);
        top += line->Height();
    }
    // Only the gaps between the panels are filled.
    const QRegion gaps = QRegion(inner.ToQRect()).subtracted(painted);
    for (const QRect& r : gaps) canvas.fillRect(r, ToQColor(clBtnFace));
    canvas.restore();
}

// Recomputes the line's top the way Paint does, by summing the visible lines listed before it. The
// panel's rectangle is then invalidated through the grid, so an update lock can hold it.
void TVnFooters::PaintPanel(TVnFooter* line, int panelIndex) {
    // Widgets paint only inside their paint cycle, so the panel's own rectangle is repainted at once.
    if (FooterRect().IsEmpty() || panelIndex < 0) return;
    TRect band = FooterRect();
    band.Left += kMarginLeft;
    band.Top += kMarginTop;
    band.Right -= kMarginRight;
    int top = band.Top;
    for (TVnFooter* l : lines_) {
        if (l == line) break;
        if (l->Visible()) top += l->Height();
    }
    const TRect lineRect{band.Left, top, band.Right, top + line->Height()};
    const TRect r = line->PanelRect(line->Panels().Items(panelIndex), lineRect, true);
    if (!r.IsEmpty()) grid_->InvalidateRegion(QRegion(r.ToQRect()));
}

void TVnFooters::MovePanel(int fromIndex, int toIndex) {
    // One band update around all the renumbering, so the grid gets a single change at the end.
    BeginUpdate();
    for (TVnFooter* line : lines_) line->MovePanel(fromIndex, toIndex);
    EndUpdate();
}
