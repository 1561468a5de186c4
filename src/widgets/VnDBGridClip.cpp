/*
 * Implements the drop-down menus that a data grid opens from its title row: a marker menu over the
 * first title cell with select-all, deselect-all and a count of marked rows, and column menus that
 * the grid's OnClipClick handler fills. It also paints the title buttons that open these menus and
 * builds selected areas from bookmarked records. TDBClipPopup is the grid's one popup. It watches
 * the viewport for presses on title buttons, and while it is shown it filters application-wide
 * events so that outside presses close it and the grid's keys reach it. Opening runs
 * TitleClipClick, then ShowClipPopup, then CreateDefaultItems; a click runs ClipItemClick, then
 * RunClipCommand, which closes the menu before acting. The grid flags clipPopupOpen_ and
 * pressedTitleOpen_ and the popup's kind and column are shared state that HidePopup resets.
 */
#include "widgets/VnDBGridClip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/VnScopeGuard.h"

namespace {

// Frame drawn around the marker cell and around a pressed column button in the flat clip style;
// PaintMarkerTitleButton and PaintColumnTitleButton draw it one pixel outside the cell.
constexpr TColor kFlatBorderFrame = 0x666666;
// Face of a pressed column button in the single frame style, drawn under a white glyph.
constexpr TColor kPressedButtonFace = 0xB59285;
// How far the blend moves an open menu's button image towards the cell colour.
constexpr int kOpenButtonBlend = 170;
// Width of a column title's menu button; one pixel less in the flat frame style.
constexpr int kTitleButtonWidth = 8;

// Item names; InfoItem finds the count line by its name, so each name must be unique within a
// menu.
const QString kSelectAllName = QStringLiteral("#SelectAll");
const QString kDeselectAllName = QStringLiteral("#DeselectAll");
const QString kSepLineName = QStringLiteral("#SepLine");
const QString kInfoName = QStringLiteral("#BookmarsInfo");

// Marker menu command values (the items' columns).
constexpr int kCmdSelectAll = 0;
// RunClipCommand compares an item's column against these two values, and only when the marker menu
// was open.
constexpr int kCmdDeselectAll = 1;

// The marker menu's glyphs are part of the library: drawn once, the first time a menu is built.
QImage MakeGlyph(const std::function<void(QPainter&)>& draw) {
    // Every glyph is 16 by 16, first filled with clFuchsia so the callback paints only the mark
    // over it; antialiasing is off to keep the lines pixel-exact.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(ToQColor(clFuchsia));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    return image;
}

void RegisterMenuGlyphs() {
    // The static flag limits the drawing to once per process.
    static bool done = false;
    if (done) return;
    done = true;
    const QColor box(255, 255, 255), frame(96, 96, 96), check(0, 100, 0);
    // The box is a white 10 by 10 square inside a grey frame from (2,2) to (13,13); the checked
    // form adds a two-pixel tick.
    auto checkBox = [&](QPainter& p, bool checked) {
        p.fillRect(3, 3, 10, 10, box);
        p.setPen(frame);
        p.drawRect(2, 2, 11, 11);
        if (checked) {
            p.setPen(QPen(check, 2));
            p.drawPolyline(QPolygon({QPoint(5, 8), QPoint(7, 10), QPoint(11, 5)}));
        }
    };
    // Each glyph is registered only when the resource cannot be loaded, so a resource that already
    // exists under the name is kept.
    if (LoadBitmapResource(QStringLiteral("VN_PM_SELALL")).isNull())
        RegisterBitmapResource(QStringLiteral("VN_PM_SELALL"),
                               MakeGlyph([&](QPainter& p) { checkBox(p, true); }));
    if (LoadBitmapResource(QStringLiteral("VN_PM_DESALL")).isNull())
        RegisterBitmapResource(QStringLiteral("VN_PM_DESALL"),
                               MakeGlyph([&](QPainter& p) { checkBox(p, false); }));
}

}  // namespace

const QString TDBClipPopup::kSelectAllCaption = QStringLiteral("Označit vše");
const QString TDBClipPopup::kDeselectAllCaption = QStringLiteral("Zrušit všechna označení");

QString BookmarksInfoText(int marks, int records) {
    // "Označeno: 3 záznamy z 12": the word stands after the number of marks and agrees with it; after
    // "z" the total would want yet another case, so it stands alone.
    return QStringLiteral("Označeno: %1 %2 z %3").arg(marks).arg(RecordWord(marks)).arg(records);
}

// ---- the menu ---------------------------------------------------------------------------------------

TDBClipPopup::TDBClipPopup(TVnCustomDBGrid* grid) : TComboClipPopup(grid), grid_(grid) {
    // The grid is passed to TComboClipPopup as the holder. The viewport filter stays for the
    // popup's whole life, while the application-wide filter is on only while the popup is shown.
    setObjectName(QStringLiteral("ClipPopup"));
    // Presses on a column's menu button are the grid's to take before its title reacts to them.
    grid->viewport()->installEventFilter(this);
}

// Removing the application filter here keeps qApp from calling into a destroyed popup.
TDBClipPopup::~TDBClipPopup() { SetWatching(false); }

// Linear search by name; it answers nullptr when the menu is not the marker menu.
TVnAssistButton* TDBClipPopup::InfoItem() const {
    for (int i = 0; i < ItemCount(); ++i)
        if (Items(i)->Name() == kInfoName) return Items(i);
    return nullptr;
}

// The glyphs must be registered before AddItem loads them by resource name. BeginUpdate and
// EndUpdate bracket Clear and the additions, so the popup is laid out once for the new items.
void TDBClipPopup::CreateDefaultItems() {
    RegisterMenuGlyphs();
    BeginUpdate();
    Clear();
    SetViewStyle(TVnClipViewStyle::List);
    switch (kind_) {
        case TClipMenuKind::Marker: {
            AddItem(kSelectAllName, QStringLiteral("VN_PM_SELALL"), kCmdSelectAll, 0, kSelectAllCaption);
            AddItem(kDeselectAllName, QStringLiteral("VN_PM_DESALL"), kCmdDeselectAll, 0,
                    kDeselectAllCaption);
            AddItem(kSepLineName, QString(), -1, 0, QStringLiteral("-"));
            // The total is 0 when the link is inactive or has no data set.
            TDataLink* link = grid_->DataLink();
            const int records = link->Active() && link->DataSet() ? link->DataSet()->RecordCount() : 0;
            TVnAssistButton* info = AddItem(kInfoName, QString(), 1, 0,
                                            BookmarksInfoText(grid_->MarkedRows().MarkCount(), records));
            // The count line is text only, with no images, and disabled so it runs no command; a
            // disabled item still looks normal unless the keyboard is in use.
            info->SetLayout(TVnButtonLayout::GlyphRight);
            info->SetEnabled(false);
            info->SetImages(nullptr);
            break;
        }
        default:
            // A column menu gets its items from the window's handler.
            break;
    }
    EndUpdate();
}

// Passes over the combo popup's handler on purpose: the grid closes the popup and runs the command
// itself, and the holder's path would run it a second time.
void TDBClipPopup::ItemClick(TVnAssistButton* item) {
    TCustomClipPopup::ItemClick(item);  // NOLINT(bugprone-parent-virtual-call)
    // The grid is told of the item itself, not only of its command value.
    grid_->ClipItemClick(item);
}

// The application filter goes on only after the base has shown the popup.
void TDBClipPopup::ShowPopup() {
    TComboClipPopup::ShowPopup();
    SetWatching(true);
}

// With kind None the grid state is already reset, so a repeated call, such as CloseClipPopup after
// RunClipCommand, only hides a popup that is still shown.
void TDBClipPopup::HidePopup() {
    SetWatching(false);
    if (kind_ == TClipMenuKind::None) {
        if (Shown()) TComboClipPopup::HidePopup();
        return;
    }
    // Order: the title cell loses its pressed look, SetClipPopupOpen(false) repaints that cell,
    // and the window is hidden. Setting the kind to None last makes any later call take the short
    // path.
    grid_->SetPressedTitle(-1);
    if (kind_ == TClipMenuKind::Column) grid_->pressedTitleOpen_ = false;
    grid_->SetClipPopupOpen(false);
    TComboClipPopup::HidePopup();
    kind_ = TClipMenuKind::None;
}

// Idempotent, so every installEventFilter is paired with exactly one removeEventFilter.
void TDBClipPopup::SetWatching(bool on) {
    if (on == watching_) return;
    watching_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TDBClipPopup::eventFilter(QObject* watched, QEvent* event) {
    // While the grid is being destroyed, none of its state is touched.
    if (grid_->Destroying()) return TComboClipPopup::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    // This check does not depend on watching_: a left press on a column menu button is consumed
    // whether or not a menu is open, so the title never treats it as a title click.
    if (watched == grid_->viewport() && type == QEvent::MouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton && grid_->ColumnButtonPress(p.x(), p.y())) return true;
    }
    if (watching_ && watched == grid_ && type == QEvent::FocusOut) {
        // A window system that activates every window it shows takes the focus away only on its way
        // back to the grid's form; the menu itself never keeps it.
        QWidget* active = QApplication::activeWindow();
        if (active && (active == this || active->parentWidget() == this)) return true;
    }
    if (watching_ && watched->isWidgetType()) {
        // The press is not consumed; after the menu closes, it still reaches the widget that was
        // clicked. Because the popup is a top-level window, geometry() is in screen coordinates
        // and is compared with the global position directly.
        if (press || type == QEvent::NonClientAreaMouseButtonPress) {
            // Any press but one on the menu or on a title's menu button closes the menu; the buttons
            // toggle their menus themselves.
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const bool onMenu = isVisible() && geometry().contains(global);
            const QPoint local = grid_->viewport()->mapFromGlobal(global);
            const bool onButton =
                grid_->viewport()->rect().contains(local) && grid_->IsTitleMenuButtonAt(local.x(), local.y());
            if (!onMenu && !onButton) grid_->CloseClipPopup();
        } else if (type == QEvent::ShortcutOverride && (watched == grid_ || watched == grid_->viewport())) {
            // No shortcut of the window takes a key away from the open menu.
            event->accept();
            return true;
        } else if (type == QEvent::KeyPress && (watched == grid_ || watched == grid_->viewport())) {
            // While the menu is open the grid's keys are the menu's: Esc closes it, the others move
            // through its items.
            const auto* e = static_cast<QKeyEvent*>(event);
            // The key goes through the holder path of TComboClipPopup and is eaten, so the grid
            // never moves its cursor while the menu is open.
            HolderKeyDown(e->key(), e->modifiers());
            return true;
        }
    }
    return TComboClipPopup::eventFilter(watched, event);
}

// ---- the grid's side of the menus ----------------------------------------------------------------

void TVnCustomDBGrid::TClipPopupDeleter::operator()(TDBClipPopup* popup) const { delete popup; }

void TVnCustomDBGrid::InitClipMenus() {
    // The selected area is set up before the popup; the grid owns the popup through the unique
    // pointer and its deleter.
    InitSelectedArea();
    clipPopup_.reset(new TDBClipPopup(this));
}

TRect TVnCustomDBGrid::ClipTitleCell(TClipMenuKind kind, int rawColumn) {
    // The marker menu hangs from the first title cell, which is raw column 1 when the indicator
    // column is shown and 0 otherwise; a column menu hangs from its own title cell.
    if (kind == TClipMenuKind::Marker) return CellRect((Options() & dgIndicator) ? 1 : 0, 0);
    return CellRect(rawColumn, 0);
}

bool TVnCustomDBGrid::TitleButtonRect(const TRect& cell, TRect& button) {
    // The button is the right strip of the cell. For a cell from 100 to 180 in the normal style,
    // the button runs from 172 to 180. A cell no wider than the strip gets no button and answers
    // false.
    const int width =
        FixedFrameStyle() == TCellFrameStyle::Single ? kTitleButtonWidth - 1 : kTitleButtonWidth;
    if (cell.Width() <= width) {
        button = {};
        return false;
    }
    button = {cell.Right - width, cell.Top, cell.Right, cell.Bottom};
    return true;
}

bool TVnCustomDBGrid::IsTitleMenuButtonAt(int x, int y) {
    if (!HasData()) return false;
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.X < 0 || RowKind(cell.Y) != TGridRowKind::Title) return false;
    const TGridColumnKind kind = ColumnKind(cell.X);
    // In the marker column the whole cell counts as the button; in a data column only the strip
    // does, and only for a column with gcPopupMenu.
    if (kind == TGridColumnKind::Marker) return OptionsEx() & dgeMarkerMenu;
    if (kind != TGridColumnKind::Data) return false;
    const int dataColumn = RawToDataColumn(cell.X);
    if (dataColumn < 0 || dataColumn >= Columns().Count() ||
        !(Columns().ColumnAt(dataColumn)->Options() & gcPopupMenu))
        return false;
    TRect button;
    return TitleButtonRect(CellRect(cell.X, cell.Y), button) && button.Contains(x, y);
}

// Answers true when the press is consumed. A press the title should handle itself answers false,
// such as one without dgTitleClicked, on an inactive link or off a button.
bool TVnCustomDBGrid::ColumnButtonPress(int x, int y) {
    if (!(Options() & dgTitleClicked) || !DataLink()->Active() || !HasData()) return false;
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.X < 0 || RowKind(cell.Y) != TGridRowKind::Title || ColumnKind(cell.X) != TGridColumnKind::Data)
        return false;
    if (!IsTitleMenuButtonAt(x, y)) return false;
    TGridState sizing = TGridState::gsNormal;
    int index = -1, pos = 0, ofs = 0;
    // A press on the edge where a column is sized stays with the grid's sizing.
    CalcSizingState(x, y, sizing, index, pos, ofs, CalcDrawInfo());
    if (sizing != TGridState::gsNormal) return false;
    // The press is still consumed when the grid cannot take the focus, but no menu opens.
    if (!AcquireFocus()) return true;
    if (clipPopup_ && clipPopup_->Kind() == TClipMenuKind::Column && clipPopup_->Column() == cell.X) {
        // The button of the open menu closes it.
        CloseClipPopup();
        pressedTitleOpen_ = false;
        return true;
    }
    // Pressing and marking the title open before TitleClipClick lets the menu close and reopen
    // around them; ShowClipPopup sets the pressed title again once the menu is shown.
    SetPressedTitle(cell.X);
    pressedTitleOpen_ = true;
    TitleClipClick(TClipMenuKind::Column, cell.X);
    return true;
}

void TVnCustomDBGrid::TitleClipClick(TClipMenuKind kind, int rawColumn) {
    // The open kind and column are read before CloseClipPopup, because HidePopup resets the kind
    // to None.
    const TClipMenuKind openKind = clipPopup_ && clipPopupOpen_ ? clipPopup_->Kind() : TClipMenuKind::None;
    const int openColumn = clipPopup_ ? clipPopup_->Column() : -1;
    CloseClipPopup();
    // A second press on the same button only closes its menu. Column menus are told apart by their
    // column too: the button of another column opens that column's menu.
    if (openKind == kind && (kind != TClipMenuKind::Column || openColumn == rawColumn)) return;
    ShowClipPopup(kind, rawColumn, clipPopup_.get());
}

void TVnCustomDBGrid::ShowClipPopup(TClipMenuKind kind, int rawColumn, TDBClipPopup* menu) {
    if (!menu) return;
    const TRect cell = ClipTitleCell(kind, rawColumn);
    // The flat style has a shadow and a flat border and is shifted one pixel left; both styles
    // start one pixel above the cell's bottom, so the menu overlaps the title's bottom line.
    const bool flat = GridDrawing().ClipStyle() == TClipDrawingStyle::csFlatBorder;
    const QPoint offset = flat ? QPoint(1, 1) : QPoint(0, 1);
    menu->SetBorderKind(flat ? TVnClipBorderKind::Flat : TVnClipBorderKind::Raised);
    menu->Shadow().SetShadowVisible(flat);
    // Calling the base hide skips the grid-side reset in TDBClipPopup::HidePopup while the kind
    // and items are replaced.
    menu->TComboClipPopup::HidePopup();
    menu->SetKind(kind);
    menu->SetColumn(kind == TClipMenuKind::Column ? rawColumn : -1);
    menu->CreateDefaultItems();

    bool show = true;
    const int top = cell.Bottom - offset.y();
    if (kind == TClipMenuKind::Column) {
        // The handler fills the menu first; its width is known only then.
        if (OnClipClick) OnClipClick(menu, cell.Right - menu->width(), top, show);
        menu->SetPopupBounds(cell.Right - menu->width(), top, menu->width(), menu->height());
    } else {
        menu->SetPopupBounds(cell.Left - offset.x(), top, menu->width(), menu->height());
        if (OnClipClick) OnClipClick(menu, menu->PopupRect().Left, menu->PopupRect().Top, show);
    }
    // The handler can cancel by clearing show; the full HidePopup then resets the pressed title.
    if (!show) {
        menu->HidePopup();
        return;
    }
    // The open flag is set before the empty check, so the HidePopup for an empty menu clears it
    // again and repaints the cell both ways.
    SetClipPopupOpen(true);
    if (menu->ItemCount() == 0) {
        menu->HidePopup();
        return;
    }
    menu->ShowPopup();
    if (kind == TClipMenuKind::Column)
        SetPressedTitle(rawColumn);
    else
        pressedTitleOpen_ = false;
}

void TVnCustomDBGrid::SetClipPopupOpen(bool value) {
    // Only a change repaints. repaint() is synchronous, so the title cell shows its new look
    // before the popup appears or goes away.
    if (value == clipPopupOpen_) return;
    clipPopupOpen_ = value;
    if (!clipPopup_) return;
    const TClipMenuKind kind = clipPopup_->Kind();
    TRect cell = ClipTitleCell(kind, clipPopup_->Column());
    // The flat marker cell's frame lies one pixel outside the cell, so the repaint area grows to
    // cover it.
    if (kind != TClipMenuKind::Column && GridDrawing().ClipStyle() == TClipDrawingStyle::csFlatBorder)
        cell = cell.Inflated(1, 1);
    if (!cell.IsEmpty()) viewport()->repaint(cell.ToQRect());
}

void TVnCustomDBGrid::CloseClipPopup() {
    // The base grid closes its own popups first; then the clip menu is hidden.
    TVnCustomGrid::CloseClipPopup();
    if (clipPopup_) clipPopup_->HidePopup();
}

// A button click has no menu item, only its command value.
void TVnCustomDBGrid::ClipButtonClick(int item) { RunClipCommand(nullptr, item); }

void TVnCustomDBGrid::ClipItemClick(TVnAssistButton* item) {
    RunClipCommand(item, item ? item->Column() : -1);
}

void TVnCustomDBGrid::RunClipCommand(TVnAssistButton* item, int value) {
    // The kind is read before CloseClipPopup resets it to None. The handler runs for every kind,
    // but the built-in commands run only for the marker menu.
    const TClipMenuKind kind = clipPopup_ ? clipPopup_->Kind() : TClipMenuKind::None;
    CloseClipPopup();
    if (OnClipButtonClick) OnClipButtonClick(item);
    if (kind != TClipMenuKind::Marker) return;
    if (value == kCmdSelectAll) {
        viewport()->repaint();
        MarkedRows().MarkAllRows();
    } else if (value == kCmdDeselectAll) {
        viewport()->repaint();
        MarkedRows().ClearMarks();
    }
}

// Gives the popup its join: side 2 right-aligns it under a column's button, and side 1 hangs it
// below-left from the marker cell. With no menu open, it uses the marker cell.
void TVnCustomDBGrid::PopupAnchor(int& left, int& top, int& side, int& width) {
    const TClipMenuKind kind = clipPopup_ ? clipPopup_->Kind() : TClipMenuKind::None;
    TRect r;
    if (kind == TClipMenuKind::Column) {
        TitleButtonRect(ClipTitleCell(kind, clipPopup_->Column()), r);
        side = 2;
    } else {
        r = ClipTitleCell(kind == TClipMenuKind::None ? TClipMenuKind::Marker : kind, -1);
        side = 1;
    }
    // The left edge moves out one pixel to meet the menu's frame. For a button from 172 to 180
    // this gives a left of 171 and a width of 180 - 171 - 1 = 8.
    r.Left -= 1;
    left = r.Left;
    top = r.Bottom;
    width = r.Right - r.Left - 1;
}

// ---- painting the title buttons --------------------------------------------------------------------

void TVnCustomDBGrid::PaintTitleMenuButtons(QPainter& canvas, int col, const TRect& cellRect) {
    const TGridColumnKind kind = ColumnKind(col);
    if (kind == TGridColumnKind::Marker) {
        // A closed menu's button is the cell's own image, painted with the cell.
        if ((OptionsEx() & dgeMarkerMenu) && clipPopupOpen_ && clipPopup_ &&
            clipPopup_->Kind() == TClipMenuKind::Marker)
            PaintMarkerTitleButton(canvas, cellRect);
        return;
    }
    if (kind != TGridColumnKind::Data) return;
    const int dataColumn = RawToDataColumn(col);
    if (dataColumn < 0 || dataColumn >= Columns().Count()) return;
    TColumn* column = Columns().ColumnAt(dataColumn);
    // A hidden column or one without gcPopupMenu gets no button, which matches the test in
    // IsTitleMenuButtonAt.
    if (!(column->Options() & gcPopupMenu) || !column->Showing()) return;
    TRect button;
    if (!TitleButtonRect(cellRect, button)) return;
    canvas.save();
    // The frames reach one pixel past the button, so clipping to the cell grown by one lets them
    // show without painting over neighbouring cells.
    canvas.setClipRect(cellRect.Inflated(1, 1).ToQRect(), Qt::IntersectClip);
    const bool open = clipPopupOpen_ && clipPopup_ && clipPopup_->Kind() == TClipMenuKind::Column;
    // The button looks pressed only in the pressed title's column and only while a column menu is
    // open.
    PaintColumnTitleButton(canvas, button, column, PressedTitle() == col && open);
    canvas.restore();
}

void TVnCustomDBGrid::PaintMarkerTitleButton(QPainter& canvas, const TRect& cellRect) {
    const TImageList& images = GridIndicatorImages();
    const bool bothLines = (Options() & dgColLines) && (Options() & dgRowLines);
    const TRect rect = bothLines ? cellRect.Inflated(-1, -1) : cellRect;
    const int inset = bothLines ? 1 : 2;
    // The image is centred in the cell. For example, a rect from 0 to 20 with a 16-pixel image and
    // inset 1 gives x = (0 + 20 - 16 - 1) / 2 + 1 = 2.
    const int x = (rect.Left + rect.Right - images.Width() - inset) / 2 + 1;
    // The check mark stands a pixel above the middle of the cell.
    const int y = (rect.Top + rect.Bottom - images.Height()) / 2 - 1;
    const TCellFrameStyle style = FixedFrameStyle();
    canvas.save();
    if (GridDrawing().ClipStyle() == TClipDrawingStyle::csSingleBorder) {
        FillRect(canvas, rect, FixedColor());
        // The image fades towards the cell colour while its menu is open.
        QImage work(images.Width() + 2, images.Height() + 2, QImage::Format_RGB32);
        work.fill(ToQColor(FixedColor()));
        {
            QPainter p(&work);
            images.Draw(p, 1, 1, iiHeaderCheck);
        }
        QImage faded;
        BlendBitmap(work, nullptr, faded, kOpenButtonBlend, FixedColor(), FixedColor());
        canvas.drawImage(QPoint(x, y), faded, QRect(1, 1, images.Width(), images.Height()));
        // The single style frames the cell again only when row lines are drawn, and grows it to
        // the grid line when column lines are drawn too.
        if (style == TCellFrameStyle::Single) {
            if (Options() & dgRowLines)
                FrameRect(canvas, (Options() & dgColLines) ? rect.Inflated(1, 1) : rect, FixedColor());
        } else {
            DrawCellFrame(canvas, rect.Inflated(1, 1), style, TCellFrameState::Pressed, FixedColor());
        }
    } else {
        // The cell joins the menu below it: no bottom line, a dark frame around the rest.
        TRect outer = cellRect;
        // The clip stops at the cell's bottom edge, so the dark frame drawn one pixel lower loses
        // its bottom line.
        canvas.setClipRect(QRect(outer.Left - 1, outer.Top - 1, outer.Width() + 2, outer.Height() + 1),
                           Qt::IntersectClip);
        FillRect(canvas, outer, FixedColor());
        FrameRect(canvas, outer, FixedColor());
        // The right edge stays one pixel further in when there are no row lines.
        const int rightIn = (Options() & dgRowLines) ? 1 : 2;
        FrameRect(canvas, {outer.Left - 1, outer.Top - 1, outer.Right + 1 - rightIn, outer.Bottom + 1},
                  kFlatBorderFrame);
        images.Draw(canvas, x, y, iiHeaderCheck);
    }
    canvas.restore();
}

void TVnCustomDBGrid::PaintColumnTitleButton(QPainter& canvas, const TRect& buttonRect, TColumn* column,
                                             bool pressed) {
    // Unless the button is flat and pressed, it gets a cell frame widened one pixel left, and one
    // pixel up in the single style. The face is painted inside that frame, one pixel further in
    // for the inner-edge style.
    const TCellFrameStyle style = FixedFrameStyle();
    const bool flat = GridDrawing().ClipStyle() == TClipDrawingStyle::csFlatBorder;
    TRect r = buttonRect;
    if (!flat || !pressed) {
        TRect frame = r;
        --frame.Left;
        if (style == TCellFrameStyle::Single) --frame.Top;
        DrawCellFrame(canvas, frame, style, pressed ? TCellFrameState::Pressed : TCellFrameState::Normal,
                      FixedColor());
        r = {frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
        if (style == TCellFrameStyle::InnerEdge) r = r.Inflated(-1, -1);
    } else {
        const int rightIn = (Options() & dgRowLines) ? 1 : 2;
        FrameRect(canvas, {r.Left - 1, r.Top - 1, r.Right + 1 - rightIn, r.Bottom + 1}, kFlatBorderFrame);
    }
    TColor face = column->Title()->Color();
    TColor glyph = clBlack;
    int gx = r.Left + 1, gy = r.Top + 3;
    // A pressed single-style button gets the pressed face, a white glyph and a face one pixel
    // wider on the left; other pressed styles move the glyph one pixel down.
    if (pressed && style == TCellFrameStyle::Single) {
        face = kPressedButtonFace;
        glyph = clWhite;
        --r.Left;
    } else if (pressed) {
        ++gy;
    }
    // A flat pressed button sits inside the dark frame, so its face shrinks by one pixel and the
    // glyph moves right by 3 with column lines or by 2 without.
    if (flat && pressed) {
        r = r.Inflated(-1, -1);
        gx += (Options() & dgColLines) ? 3 : 2;
        if (!(Options() & dgRowLines)) ++gy;
    }
    if (style == TCellFrameStyle::Single) ++gx;
    FillRect(canvas, r, face);
    DrawGlyph(canvas, TVnGlyph::gkTriangleDown, gx, gy, glyph, 1);
}

// ---- selected areas over records -----------------------------------------------------------------

std::unique_ptr<TSelectedArea> TVnCustomDBGrid::CreateSelectedArea() {
    // Each grid makes areas whose items keep their rows as bookmarks.
    return std::make_unique<TDBSelectedArea>(this);
}

TDBSelectedArea::TDBSelectedArea(TVnCustomDBGrid* grid)
    : TSelectedArea(grid, [](TSelectedArea* area, TGridCoord cell) {
          return std::make_unique<TDBSelectedItem>(area, cell);
      }) {}

// A cell is in the area when any item contains it; an area with no items answers false.
bool TDBSelectedArea::CellInArea(int dataColumn, int dataRow) const {
    for (int i = 0; i < Count(); ++i)
        if (static_cast<const TDBSelectedItem*>(Items(i))->Contains(dataColumn, dataRow)) return true;
    return false;
}

// The item keeps its own bookmark list. A non-data raw column gives a negative data column, so the
// first column is clamped to 0. The anchor record is stored, and its row marked, only when the
// link is active.
TDBSelectedItem::TDBSelectedItem(TSelectedArea* area, TGridCoord cell) : TSelectedItem(area, cell) {
    TVnCustomDBGrid* grid = Grid();
    rows_ = std::make_unique<TBookmarkList>(grid);
    rows_->SetLinkActive(true);
    firstColumn_ = std::max(0, grid->RawToDataColumn(cell.X));
    if (grid->DataLink()->Active()) {
        anchorRecord_ = rows_->CurrentRowBookmark();
        rows_->SetCurrentRowMarked(true);
    }
}

TDBSelectedItem::~TDBSelectedItem() = default;

TVnCustomDBGrid* TDBSelectedItem::Grid() const { return static_cast<TVnCustomDBGrid*>(Area()->Grid()); }

// A row beyond the buffered records answers false. The guard restores the active record on every
// way out, so the link's position is unchanged after the call.
bool TDBSelectedItem::RowInItem(int dataRow) const {
    TGridDataLink* link = Grid()->DataLink();
    if (dataRow < 0 || dataRow >= link->RecordCount()) return false;
    const int saved = link->ActiveRecord();
    link->SetActiveRecord(dataRow);
    const TScopeGuard restore([link, saved] { link->SetActiveRecord(saved); });
    return rows_->IsCurrentRowMarked();
}

// A Columns item checks only the column range, a Rows item only whether the record is marked, and
// any other kind needs both.
bool TDBSelectedItem::Contains(int dataColumn, int dataRow) const {
    if (!Grid()->DataLink()->Active()) return false;
    const bool inColumns = dataColumn >= firstColumn_ && dataColumn < firstColumn_ + columnCount_;
    if (kind_ == TSelectedItemKind::Columns) return inColumns;
    if (kind_ == TSelectedItemKind::Rows) return RowInItem(dataRow);
    return inColumns && RowInItem(dataRow);
}

QRegion TDBSelectedItem::GetRegion() const {
    TVnCustomDBGrid* grid = Grid();
    TGridDataLink* link = grid->DataLink();
    if (!link->Active() || columnCount_ <= 0) return {};
    // The first run of visible rows whose records are in the item.
    int first = -1, last = -1;
    // One row past the visible count takes in a partly shown last row. The scan stops at the end
    // of the first run of rows in the item, so the region is always one rectangle.
    const int rows = std::min(link->RecordCount(), grid->VisibleRowCount() + 1);
    for (int row = 0; row < rows; ++row) {
        if (RowInItem(row)) {
            if (first < 0) first = row;
            last = row;
        } else if (first >= 0) {
            break;
        }
    }
    rows_->ListChanged();
    if (first < 0) return {};
    // The column run is cut at the last column. For example, with firstColumn_ 2, columnCount_ 5
    // and 5 columns, the last is min(7, 5) - 1 = 4.
    const int lastColumn = std::min(firstColumn_ + columnCount_, grid->Columns().Count()) - 1;
    if (lastColumn < firstColumn_) return {};
    const TRect r = grid->CellBoxRect(grid->DataToRawColumn(firstColumn_), first + grid->TitleOffset(),
                                      grid->DataToRawColumn(lastColumn), last + grid->TitleOffset());
    return r.IsEmpty() ? QRegion() : QRegion(r.ToQRect());
}

void TDBSelectedItem::Resize(int columnDelta, int rowDelta, TGridCoord anchor) {
    TVnCustomDBGrid* grid = Grid();
    TGridDataLink* link = grid->DataLink();
    if (!link->Active()) return;
    // While the area's updates are suspended, the region is neither measured nor invalidated.
    const bool suspended = Area()->UpdateCount() > 0;
    const QRegion before = suspended ? QRegion() : GetRegion();

    // The deltas run from the anchor cell: the item becomes the block between it and the cell reached.
    const int columns = grid->Columns().Count();
    // Columns are clamped into range at both ends. For example, with anchor 3 and delta -2 the
    // reached column is 1, so firstColumn_ is 1 and columnCount_ is 3.
    const int anchorColumn = std::clamp(grid->RawToDataColumn(anchor.X), 0, std::max(columns - 1, 0));
    const int reached = std::clamp(anchorColumn + columnDelta, 0, std::max(columns - 1, 0));
    firstColumn_ = std::min(anchorColumn, reached);
    columnCount_ = std::abs(reached - anchorColumn) + 1;

    const int count = link->RecordCount();
    if (count > 0) {
        const int saved = link->ActiveRecord();
        const TScopeGuard restore([link, saved] { link->SetActiveRecord(saved); });
        // The anchor's record, wherever the rows have scrolled it.
        int anchorRow = std::clamp(anchor.Y - grid->TitleOffset(), 0, count - 1);
        for (int row = 0; row < count && !anchorRecord_.isEmpty(); ++row) {
            link->SetActiveRecord(row);
            if (rows_->CurrentRowBookmark() == anchorRecord_) {
                anchorRow = row;
                break;
            }
        }
        // The target comes from the anchor cell, not from the record found. With TitleOffset 1,
        // anchor.Y 4 and rowDelta 2, the target is 5, and with no bookmark the rows from 3 to 5
        // are marked.
        const int target = std::clamp(anchor.Y + rowDelta - grid->TitleOffset(), 0, count - 1);
        const int low = std::min(anchorRow, target), high = std::max(anchorRow, target);
        for (int row = 0; row < count; ++row) {
            link->SetActiveRecord(row);
            const bool wanted = row >= low && row <= high;
            // Only rows whose mark differs are changed, so rows already in the block keep their
            // bookmarks.
            if (rows_->IsCurrentRowMarked() != wanted) rows_->SetCurrentRowMarked(wanted);
        }
    }
    // The XOR of the old and new regions repaints only the cells that entered or left the item.
    if (!suspended) grid->InvalidateRegion(GetRegion().xored(before));
}
