/*
 * Paints and lays out popup windows of item buttons, either as a menu-like list with a glyph
 * gutter or as a grid of glyph cells with a status line showing the hovered item's hint.
 * TVnAssistButton draws each item, TVnClipPopup adds the border and an optional caption bar and
 * size grip, which the mouse and Ctrl+arrow keys use to move and resize it, and TCustomClipPopup
 * creates items and sizes the window in Relayout. TComboClipPopup belongs to a holder control and
 * is drawn joined to it. At most one of these is the shared drop-down: OpenSharedPopup closes the
 * previous one and opens the next, while an application-wide event filter closes it on outside
 * presses, focus loss, Alt keys or deactivation and forwards other keys to it.
 */
#include "widgets/VnClipPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

constexpr TColor kMenuFace = 0xF7F8F9;       // RGB (249, 248, 247)
constexpr TColor kMenuHot = 0xD2BDB6;        // RGB (182, 189, 210)
constexpr TColor kGutter = 0xD1D8DB;         // RGB (219, 216, 209)
constexpr TColor kSeparatorLine = 0xA6A6A6;  // RGB (166, 166, 166)
constexpr TColor kMenuFrame = 0x6A0A24;      // RGB (36, 10, 106)
constexpr TColor kFlatBorder = 0x666666;     // RGB (102, 102, 102)
constexpr TColor kDisabledHint = 0xD5D5D5;   // RGB (213, 213, 213)
constexpr TColor kDisabledPattern = 0xE6E6E6;
constexpr TColor kMagenta = 0xFF00FF;

// Light means each of the three colour bytes, after a system colour is turned into RGB, is at
// least 144.
bool IsLight(TColor color) {
    const TColor rgb = ColorToRGB(color);
    return (rgb & 0xFF) >= 144 && ((rgb >> 8) & 0xFF) >= 144 && ((rgb >> 16) & 0xFF) >= 144;
}

}  // namespace

// ---- items ------------------------------------------------------------------------------------------

TVnAssistButton::TVnAssistButton(QWidget* control) : TVnEditButton(control) {
    SetHotColor(clHighlight);
    SetButtonStyle(TVnButtonStyle::Flat);
}

void TVnAssistButton::SetAssistKind(TVnAssistKind value) {
    if (value == assistKind_) return;
    assistKind_ = value;
    Changed();
}

TVnButtonState TVnAssistButton::PaintState() const {
    // A disabled item paints as Normal, except while its holder is in keyboard mode, where its own
    // state, such as Hot, shows through.
    if (!Enabled() && !(Holder() && Holder()->GetSetFlag(sfKeyboardMode))) return TVnButtonState::Normal;
    return State();
}

int TVnAssistButton::GlyphColumnRight() const {
    // The glyph column starts where a left glyph stands and is as wide as the widest glyph.
    return 3 + (Holder() ? Holder()->MaxGlyphWidth() : 0);
}

void TVnAssistButton::SetFaceBrush(QPainter& canvas, TVnButtonState) {
    // The passed state is not used; PaintState decides, so a disabled item in keyboard mode can
    // still get the hot or down face.
    const TVnButtonState state = PaintState();
    if (Enabled()) {
        canvas.setBrush(ToQColor(state == TVnButtonState::Down  ? downColor_
                                 : state == TVnButtonState::Hot ? HotColor()
                                                                : Color()));
        return;
    }
    // Disabled faces: a grey framed button gets the pattern brush, Tinted keeps whatever brush the
    // painter already holds, and every other style uses the plain face colour.
    if (DisabledStyle() == TVnDisabledStyle::Grey && assistKind_ == TVnAssistKind::FramedButton)
        canvas.setBrush(PatternBrush(kDisabledPattern));
    else if (DisabledStyle() != TVnDisabledStyle::Tinted)
        canvas.setBrush(ToQColor(Color()));
}

void TVnAssistButton::SetTextColors(QPainter& canvas, const TRect&, TVnButtonState) {
    const TVnButtonState state = PaintState();
    // The font colour is the default; on a hot or down face the text switches to window text when
    // IsLight finds that face light, else to highlight text.
    canvas.setPen(ToQColor(FontColor()));
    if (state == TVnButtonState::Down || state == TVnButtonState::Hot) {
        const TColor face = state == TVnButtonState::Down ? downColor_ : HotColor();
        canvas.setPen(ToQColor(IsLight(face) ? clWindowText : clHighlightText));
    }
}

void TVnAssistButton::PaintFace(QPainter& canvas, const TRect& rect) {
    const int mgw = Holder() ? Holder()->MaxGlyphWidth() : 0;
    // Only a menu item at rest, in a set where some item has a glyph, gets the gutter strip; e.g.
    // Left 2 and widest glyph 16 put the gutter's right edge at 2+19+4 = 25, clamped to the item's
    // right edge.
    if (assistKind_ == TVnAssistKind::MenuItem && PaintState() == TVnButtonState::Normal && mgw > 0) {
        const int gutterRight = std::min(rect.Left + GlyphColumnRight() + 4, rect.Right);
        FillRect(canvas, {rect.Left, rect.Top, gutterRight, rect.Bottom}, kGutter);
        canvas.fillRect(TRect{gutterRight, rect.Top, rect.Right, rect.Bottom}.ToQRect(), canvas.brush());
    } else {
        canvas.fillRect(rect.ToQRect(), canvas.brush());
    }
    if (IsSeparator()) {
        // The separator line starts past the gutter and a 7-pixel gap, or 3 pixels in when no item
        // has a glyph, shifted by the caption offset, and is one pixel tall at Top+1.
        const int start = rect.Left + (mgw > 0 ? GlyphColumnRight() + 4 + 7 : 3) + CaptionOffset().x();
        FillRect(canvas, {start, rect.Top + 1, rect.Right, rect.Top + 2}, kSeparatorLine);
    }
}

void TVnAssistButton::PaintFrame(QPainter& canvas, const TRect& rect) {
    // Framed buttons always get two nested one-pixel frames, whatever their state.
    if (assistKind_ == TVnAssistKind::FramedButton) {
        FrameRect(canvas, rect, clBtnFace);
        FrameRect(canvas, rect.Inflated(-1, -1), clBtnShadow);
        return;
    }
    const TVnButtonState state = PaintState();
    // Menu items get a frame only while hot or down, and separators never do.
    if (!IsSeparator() && (state == TVnButtonState::Hot || state == TVnButtonState::Down))
        FrameRect(canvas, rect, kMenuFrame);
}

void TVnAssistButton::PaintGlyph(QPainter& canvas, const TRect& rect) {
    // Disabled glyphs in any style but Unchanged are left to the base drawing.
    if (!Enabled() && DisabledStyle() != TVnDisabledStyle::Unchanged) {
        TVnEditButton::PaintGlyph(canvas, rect);
        return;
    }
    const TVnButtonState state = PaintState();
    if (assistKind_ == TVnAssistKind::MenuItem &&
        (state == TVnButtonState::Normal || state == TVnButtonState::Hot)) {
        const QImage image = GlyphImage();
        if (image.isNull()) return;
        // The glyph is scaled into an image one pixel wider than the item and prefilled with
        // magenta, which the effects below and the final drawing treat as the transparent colour.
        QImage work(rect.Width() + 1, rect.Height(), QImage::Format_RGB32);
        work.fill(ToQColor(kMagenta));
        {
            QPainter p(&work);
            p.drawImage(QRect(0, 0, rect.Width(), rect.Height()), image);
        }
        // out starts as a copy of work and receives the effect: a shadow for the hot item, a blend
        // at level 175 onto the gutter colour for an item at rest.
        QImage out = work;
        if (state == TVnButtonState::Hot)
            ApplyEffect(work, out, TVnEffect::Shadow, kMagenta);
        else
            BlendBitmap(work, nullptr, out, 175, kMagenta, kGutter);
        DrawTransparent(canvas, out, rect, false, 0xFFFFFF);
        return;
    }
    // Down items, framed buttons and any other kind use the base glyph drawing.
    TVnEditButton::PaintGlyph(canvas, rect);
}

void TVnAssistButton::PaintCaption(QPainter& canvas, const TRect& rect) {
    if (IsSeparator()) return;  // its line is all it shows
    TRect r = rect;
    const int mgw = Holder() ? Holder()->MaxGlyphWidth() : 0;
    // For menu items in a set with glyphs the caption rectangle keeps its width and only its left
    // edge moves right.
    if (assistKind_ == TVnAssistKind::MenuItem && mgw > 0) {
        int left = rect.Left;
        if (GlyphSize().isEmpty()) {
            // Captions of items without a glyph line up with those that have one.
            const int column = paintOrigin_ + GlyphColumnRight() + 4;
            // Glyph-right items take the larger of the column and their rect's left edge less 4;
            // e.g. origin 2 and widest glyph 16 give column 25, and the 7-pixel gap below puts the
            // caption at 32.
            left = Layout() == TVnButtonLayout::GlyphRight ? std::max(column, rect.Left - 4) : column;
        }
        left += 7;
        r = {left, rect.Top, left + rect.Width(), rect.Bottom};
    }
    TVnEditButton::PaintCaption(canvas, r);
}

void TVnAssistButton::PaintContent(QPainter& canvas, const TRect& rect) {
    // Captions line up on the glyph column, which is measured from the button's own left edge.
    paintOrigin_ = rect.Left;
    TVnEditButton::PaintContent(canvas, rect);
}

// ---- the bordered popup -----------------------------------------------------------------------------

TVnClipPopup::TVnClipPopup(QWidget* owner) : TVnPopupWindow(owner) {
    buttons_ = new TVnEditButtons(this);
    buttons_->SetDefaultColor(clBtnFace);
    buttons_->SetSetFlag(sfKeyboardNavigation, true);
    buttons_->OnChange = [this](TVnEditButtons*) { ButtonsChanged(); };
    buttons_->HookControl();
    // Installed after the buttons' hook, so the frame sees keys before the buttons navigate.
    installEventFilter(this);
    setMouseTracking(true);
    SetHookParentForm(true);
    Shadow().SetBlendLevel(195);
    Shadow().SetDistance(4);
    Shadow().SetShadowVisible(true);
}

TVnClipPopup::~TVnClipPopup() {
    // The callback is cut before the buttons are torn down, so a change reported during teardown
    // never reaches a popup being destroyed.
    buttons_->OnChange = nullptr;
    buttons_->MarkDestroying();
}

void TVnClipPopup::SetBorderKind(TVnClipBorderKind value) {
    if (value == borderKind_) return;
    borderKind_ = value;
    UpdateFrameParts();
}

void TVnClipPopup::SetFrameParts(TVnFrameParts value) {
    if (value == frameParts_) return;
    frameParts_ = value;
    UpdateFrameParts();
}

TVnFramePartHeights TVnClipPopup::FramePartHeights() const {
    // A part that is switched off takes no height, which makes its caption or grip rectangle
    // empty.
    return {HasPart(frameParts_, TVnFramePart::Caption) ? kCaptionHeight : 0,
            HasPart(frameParts_, TVnFramePart::SizeGrip) ? kSizeGripHeight : 0};
}

void TVnClipPopup::UpdateFrameParts() {
    const int b = BorderWidth();
    const TVnFramePartHeights parts = FramePartHeights();
    // The margins keep contentsRect() clear of the border, caption bar and grip bar; the client
    // test in HitTest relies on them.
    setContentsMargins(b, b + parts.Top, b, b + parts.Bottom);
    ButtonsChanged();
    update();
}

TRect TVnClipPopup::CaptionRect() const {
    const int b = BorderWidth();
    const int h = FramePartHeights().Top;
    // The caption bar spans the inside of the border at the top, e.g. border 1 in a 200-wide popup
    // gives Left 1 and Right 199.
    return h > 0 ? TRect{b, b, width() - b, b + h} : TRect{};
}

TRect TVnClipPopup::GripRect() const {
    const int b = BorderWidth();
    const int h = FramePartHeights().Bottom;
    return h > 0 ? TRect{b, height() - b - h, width() - b, height() - b} : TRect{};
}

TRect TVnClipPopup::GripCornerRect() const {
    const TRect grip = GripRect();
    if (grip.IsEmpty()) return {};
    // The corner is the rightmost kSizeGripHeight-wide square of the grip bar, never starting left
    // of the bar itself.
    return {std::max(grip.Left, grip.Right - kSizeGripHeight), grip.Top, grip.Right, grip.Bottom};
}

TVnHitPart TVnClipPopup::HitTest(QPoint point) {
    TVnHitPart part = TVnHitPart::None;
    // A point outside the window keeps the answer None; the result is also kept in hitPart_.
    if (rect().contains(point)) part = TVnHitPart::Border;
    // Later answers win: the grip corner lies in the grip bar, the buttons in the client area.
    if (CaptionRect().Contains(point.x(), point.y())) part = TVnHitPart::Caption;
    if (GripRect().Contains(point.x(), point.y())) part = TVnHitPart::GripBar;
    if (GripCornerRect().Contains(point.x(), point.y())) part = TVnHitPart::SizeGrip;
    if (contentsRect().contains(point)) part = TVnHitPart::Client;
    if (buttons_->ButtonAt(point)) part = TVnHitPart::ItemButton;
    hitPart_ = part;
    return part;
}

bool TVnClipPopup::MoveByKey(int dx, int dy) {
    // Without a caption bar the popup is not moved by key and false is returned.
    if (!HasPart(frameParts_, TVnFramePart::Caption)) return false;
    TRect r = TRect::FromQRect(geometry());
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    // The desktop keeps the whole popup: a step past its edge stops at the edge.
    const QRect desktop = screen() ? screen()->virtualGeometry() : QRect();
    int left = r.Left, top = r.Top;
    if (!desktop.isEmpty()) {
        // E.g. a desktop from 0 to 1919 and a 300-wide popup stepped to 1700 stops at 1620; a
        // popup wider than the desktop is pinned to its left edge.
        left = std::clamp(left, desktop.left(), std::max(desktop.left(), desktop.right() + 1 - width()));
        top = std::clamp(top, desktop.top(), std::max(desktop.top(), desktop.bottom() + 1 - height()));
    }
    // A step that changes nothing, as at the edge, reports false; otherwise placement becomes
    // Absolute before the bounds are set.
    if (QPoint(left, top) == pos()) return false;
    SetPlacement(TVnPopupPlacement::Absolute);
    SetBounds(left, top, width(), height());
    return true;
}

void TVnClipPopup::DrawCaption(QPainter& canvas, const TRect& rect) {
    if (rect.IsEmpty()) return;
    FillRect(canvas, rect, clActiveCaption);
    // Two grooves in the middle of the bar say that it can be taken and moved.
    const int mid = (rect.Top + rect.Bottom) / 2;
    const int left = rect.Left + 4, right = rect.Right - 4;
    if (right > left) {
        FillRect(canvas, {left, mid - 2, right, mid - 1}, clBtnHighlight);
        FillRect(canvas, {left, mid + 1, right, mid + 2}, clBtnHighlight);
    }
}

void TVnClipPopup::DrawSizeGrip(QPainter& canvas, const TRect& rect) {
    if (rect.IsEmpty()) return;
    FillRect(canvas, rect, Color());
    // A one-pixel shadow line runs along the top of the grip bar.
    FillRect(canvas, {rect.Left, rect.Top, rect.Right, rect.Top + 1}, clBtnShadow);
    // The diagonal grooves of a size grip, in the bottom-right corner.
    canvas.save();
    // Three pairs of lines at 4, 8 and 12 pixels from the corner, each highlight line followed by
    // a shadow line one pixel further in; save and restore give the caller its pen back.
    for (int i = 0; i < 3; ++i) {
        const int d = 4 + 4 * i;
        canvas.setPen(ToQColor(clBtnHighlight));
        canvas.drawLine(rect.Right - d, rect.Bottom - 2, rect.Right - 2, rect.Bottom - d);
        canvas.setPen(ToQColor(clBtnShadow));
        canvas.drawLine(rect.Right - d + 1, rect.Bottom - 2, rect.Right - 2, rect.Bottom - d + 1);
    }
    canvas.restore();
}

void TVnClipPopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left press on the caption starts a move, on the grip bar or its corner a resize;
        // anything else, other mouse buttons included, goes to the base handler.
        switch (HitTest(event->position().toPoint())) {
            case TVnHitPart::Caption:
                TrackPopup(TVnTrackKind::Move, event->globalPosition().toPoint());
                return;
            case TVnHitPart::GripBar:
            case TVnHitPart::SizeGrip:
                TrackPopup(TVnTrackKind::Size, event->globalPosition().toPoint());
                return;
            default:
                break;
        }
    }
    TVnPopupWindow::mousePressEvent(event);
}

void TVnClipPopup::mouseMoveEvent(QMouseEvent* event) {
    // The diagonal cursor shows only on the grip corner; the client area gets the inherited cursor
    // back and every other part, caption and grip bar included, the arrow.
    switch (HitTest(event->position().toPoint())) {
        case TVnHitPart::SizeGrip:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case TVnHitPart::Client:
            unsetCursor();
            break;
        default:
            setCursor(Qt::ArrowCursor);
            break;
    }
    TVnPopupWindow::mouseMoveEvent(event);
}

bool TVnClipPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        // Ctrl with an arrow moves the popup by kKeyMoveStep. The key is consumed when the popup
        // moved or when it has a caption bar even though it is stuck at the desktop edge, so the
        // buttons do not also navigate; without a caption it goes on to the base filter.
        if (e->modifiers() & Qt::ControlModifier) {
            const int step = kKeyMoveStep;
            switch (e->key()) {
                case Qt::Key_Left:
                    return MoveByKey(-step, 0) || HasPart(frameParts_, TVnFramePart::Caption);
                case Qt::Key_Right:
                    return MoveByKey(step, 0) || HasPart(frameParts_, TVnFramePart::Caption);
                case Qt::Key_Up:
                    return MoveByKey(0, -step) || HasPart(frameParts_, TVnFramePart::Caption);
                case Qt::Key_Down:
                    return MoveByKey(0, step) || HasPart(frameParts_, TVnFramePart::Caption);
                default:
                    break;
            }
        }
    }
    return TVnPopupWindow::eventFilter(watched, event);
}

void TVnClipPopup::SetBorderTone(int value) {
    if (value == borderTone_) return;
    borderTone_ = value;
    update();
}

void TVnClipPopup::PaintFrame(QPainter& canvas) {
    const TRect r{0, 0, width(), height()};
    if (borderKind_ == TVnClipBorderKind::Flat) {
        // Tone 2 draws a dark outer line and an inner ring in the menu face colour whose left
        // column takes the gutter colour; any other tone draws a black frame.
        if (borderTone_ == 2) {
            FrameRect(canvas, r, kFlatBorder);
            const TRect in = r.Inflated(-1, -1);
            FillRect(canvas, {in.Left, in.Top, in.Right, in.Top + 1}, kMenuFace);
            FillRect(canvas, {in.Right - 1, in.Top, in.Right, in.Bottom}, kMenuFace);
            FillRect(canvas, {in.Left, in.Bottom - 1, in.Right, in.Bottom}, kMenuFace);
            FillRect(canvas, {in.Left, in.Top, in.Left + 1, in.Bottom - 1}, kGutter);
        } else {
            FrameRect(canvas, r, clBlack);
        }
    } else if (borderKind_ == TVnClipBorderKind::Raised) {
        // Raised with tone 2 draws a shadow frame and a raised inner edge, other tones a two-level
        // raised edge; any other border kind draws no border here.
        if (borderTone_ == 2) {
            FrameRect(canvas, r, clBtnShadow);
            DrawEdge(canvas, r.Inflated(-1, -1), BDR_RAISEDINNER, BF_RECT);
        } else {
            DrawEdge(canvas, r, BDR_RAISEDOUTER | BDR_RAISEDINNER, BF_RECT);
        }
    }
    // The parts are drawn through the frame interface, so a descendant may draw them its own way.
    IVnPopupFrame* frame = this;
    if (HasPart(frameParts_, TVnFramePart::Caption)) frame->DrawCaption(canvas, CaptionRect());
    if (HasPart(frameParts_, TVnFramePart::SizeGrip)) frame->DrawSizeGrip(canvas, GripRect());
}

void TVnClipPopup::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    // Background first, then the status text, then the frame, so the frame lies over both.
    FillRect(canvas, {0, 0, width(), height()}, Color());
    PaintClientExtras(canvas);
    PaintFrame(canvas);
}

// ---- items, views and layout ---------------------------------------------------------------------

TCustomClipPopup::TCustomClipPopup(QWidget* owner) : TVnClipPopup(owner) {
    SetPlacement(TVnPopupPlacement::ClientPoint);
    SetColor(clBtnFace);
    SetBorderKind(TVnClipBorderKind::Flat);
    SetBorderTone(2);
}

void TCustomClipPopup::SetViewStyle(TVnClipViewStyle value) {
    if (value == viewStyle_) return;
    viewStyle_ = value;
    // Items already added keep the look AddItem gave them and only their positions change, so the
    // style has to be set before items are added.
    Relayout();
}

TVnAssistButton* TCustomClipPopup::AddItem(const QString& name, const QString& resourceName, int column,
                                           int row, const QString& caption) {
    // The bracket makes the button changes below cause one Relayout at EndUpdate, or none while an
    // outer bracket is still open.
    BeginUpdate();
    auto* item = Buttons().AddButton<TVnAssistButton>();
    item->SetName(name);
    item->SetRow(row);
    item->SetColumn(column);
    item->SetImages(Buttons().Images());
    // A missing resource leaves the item without a glyph.
    item->SetGlyph(resourceName.isEmpty() ? QImage() : LoadBitmapResource(resourceName));
    item->SetColor(clWhite);
    item->SetFont(font());
    // Items are what the keyboard moves through in a popup.
    item->SetOption(boTabStop, true);
    // List items show their caption as a menu entry with the menu's face and hot colours; grid
    // items show only a glyph and keep their caption as the hint.
    if (viewStyle_ == TVnClipViewStyle::List) {
        item->SetCaption(caption);
        item->SetLayout(TVnButtonLayout::GlyphLeft);
        item->SetAssistKind(TVnAssistKind::MenuItem);
        item->SetHotColor(kMenuHot);
        item->SetColor(kMenuFace);
    } else {
        item->SetHint(caption);
        item->SetLayout(TVnButtonLayout::GlyphCenter);
        // Entering a grid item shows its hint in the status line; leaving clears it.
        item->OnHotChange = [this](TVnEditButton* b, bool entered) {
            ShowItemHint(static_cast<TVnAssistButton*>(b), !entered);
        };
    }
    item->OnClick = [this](TVnEditButton* b) { ItemClick(static_cast<TVnAssistButton*>(b)); };
    // Grid size follows the largest row and column ever added; these shrink only in Clear.
    maxRow_ = std::max(maxRow_, row);
    maxColumn_ = std::max(maxColumn_, column);
    EndUpdate();
    return item;
}

void TCustomClipPopup::EndUpdate() {
    // An EndUpdate at count zero is ignored, and only the outermost one relayouts.
    if (updateCount_ > 0 && --updateCount_ == 0) Relayout();
}

void TCustomClipPopup::Clear() {
    BeginUpdate();
    Buttons().Clear();
    maxRow_ = maxColumn_ = 0;
    statusText_.clear();
    EndUpdate();
}

void TCustomClipPopup::ItemClick(TVnAssistButton* item) {
    if (OnItemClick) OnItemClick(this, item);
}

void TCustomClipPopup::ShowItemHint(TVnAssistButton* item, bool leaving) {
    // Leaving, or no item, clears the text; a disabled item's hint is drawn in the greyed colour.
    statusText_ = leaving || !item ? QString() : item->Hint();
    statusDisabled_ = item && !item->Enabled();
    // Only the status strip repaints, and only in grid view, the one view that draws it.
    if (viewStyle_ == TVnClipViewStyle::Grid) update(StatusRect().ToQRect());
}

// No join by default, so the frame is drawn whole.
void TCustomClipPopup::GetJoinRect(const TRect&, TRect& rect) { rect = {}; }

void TCustomClipPopup::ButtonsChanged() {
    // Skipped inside an update bracket and while there is no owner control.
    if (updateCount_ == 0 && OwnerControl()) Relayout();
}

void TCustomClipPopup::Relayout() {
    if (updateCount_ > 0) return;
    TVnEditButtons& set = Buttons();
    const int maxGlyph = set.MaxGlyphWidth();
    const int captionHeight = FramePartHeights().Top;
    // The grip bar lies below the items, so that it never covers the last of them.
    const int gripHeight = FramePartHeights().Bottom;
    if (viewStyle_ == TVnClipViewStyle::List) {
        // List view: items sit 1 pixel in for a borderless popup and 2 otherwise, all as wide as
        // the widest caption plus 30 plus the widest glyph; separators do not count toward the
        // width.
        const int b = BorderKind() == TVnClipBorderKind::None ? 1 : 2;
        const int separatorExtra = BorderKind() == TVnClipBorderKind::Raised ? 0 : 1;
        int w = 0;
        for (int i = 0; i < set.Count(); ++i) {
            const TVnEditButton* item = set.Buttons(i);
            if (!item->IsSeparator()) w = std::max(w, item->CaptionWidth() + 30 + maxGlyph);
        }
        int y = b + captionHeight;
        for (int i = 0; i < set.Count(); ++i) {
            TVnEditButton* item = set.Buttons(i);
            // A separator is 3 pixels tall; other items are the larger of caption and glyph height
            // plus 6, taking the image list height when the item has no glyph, e.g. caption 15 and
            // glyph 16 give 22.
            int h = 3;
            if (!item->IsSeparator()) {
                int glyph = item->GlyphSize().height();
                if (glyph == 0 && set.Images()) glyph = set.Images()->Height();
                h = std::max(item->CaptionHeight(), glyph) + 6;
            }
            // Separators are one pixel wider, except inside a raised border.
            item->SetBoundsRect(b, y, w + (item->IsSeparator() ? separatorExtra : 0), h);
            y += h;
        }
        // The window keeps its left and top and wraps the items with the inset on every side,
        // adding the grip bar below.
        SetBounds(PopupRect().Left, PopupRect().Top, b + b + w, y + b + gripHeight);
    } else {
        // Grid view: square cells of widest glyph plus 6, placed by Column and Row from a 3-pixel
        // margin under the caption; e.g. glyph 16 gives 22, so column 2 row 1 sits at x 47, y
        // caption+25.
        const int a = maxGlyph + 6;
        for (int i = 0; i < set.Count(); ++i) {
            auto* item = static_cast<TVnAssistButton*>(set.Buttons(i));
            item->SetBoundsRect(3 + a * item->Column(), captionHeight + 3 + a * item->Row(), a, a);
        }
        // Width fits maxColumn_+1 cells plus 6; height adds the caption, maxRow_+1 cells, the
        // status strip, 8 more and the grip bar.
        SetBounds(PopupRect().Left, PopupRect().Top, a * (maxColumn_ + 1) + 6,
                  captionHeight + a * (maxRow_ + 1) + kStatusHeight + 8 + gripHeight);
    }
    update();
}

TRect TCustomClipPopup::StatusRect() const {
    const int b = BorderWidth();
    // The status strip sits just above the grip bar, inside the border.
    const int bottom = height() - b - FramePartHeights().Bottom;
    return {b, bottom - kStatusHeight, width() - b, bottom};
}

void TCustomClipPopup::PaintClientExtras(QPainter& canvas) {
    if (viewStyle_ != TVnClipViewStyle::Grid || statusText_.isEmpty()) return;
    TRect r = StatusRect().Inflated(-2, -1);
    canvas.setFont(font());
    canvas.setPen(ToQColor(statusDisabled_ ? kDisabledHint : clWindowText));
    // One centred line, cut with an ellipsis, with ampersands drawn as they are.
    DrawTextRect(canvas, statusText_, r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void TCustomClipPopup::PaintFrame(QPainter& canvas) {
    TRect join;
    // A non-empty join rect is framed in the gutter colour and clipped out of the border, so the
    // border is not drawn across it.
    GetJoinRect({0, 0, width(), height()}, join);
    canvas.save();
    if (!join.IsEmpty()) {
        FrameRect(canvas, join, kGutter);
        canvas.setClipRegion(QRegion(rect()).subtracted(QRegion(join.ToQRect())));
    }
    TVnClipPopup::PaintFrame(canvas);
    // Restoring drops the clip before the status strip's sunken edge is drawn in grid view.
    canvas.restore();
    if (viewStyle_ == TVnClipViewStyle::Grid) DrawEdge(canvas, StatusRect(), BDR_SUNKENOUTER, BF_RECT);
}

// ---- the popup of a holder --------------------------------------------------------------------------

TComboClipPopup::TComboClipPopup(IVnPopupHolder* holder)
    : TCustomClipPopup(holder ? holder->GetControl() : nullptr), holder_(holder) {}

namespace {
// Declared ahead, as it lives with the shared slot further down.
void ForgetShared(TComboClipPopup* popup);
}

// A popup destroyed while still shared clears the slot and removes the hook.
TComboClipPopup::~TComboClipPopup() { ForgetShared(this); }

void TComboClipPopup::AddEmptyItem(const QString& caption) {
    // A disabled item at column 0, row 0, with no glyph.
    TVnAssistButton* item = AddItem(QStringLiteral("#Empty"), QString(), 0, 0, caption);
    item->SetEnabled(false);
}

bool TComboClipPopup::AddItemFromRecord(int index, const TVnClipItem& record) {
    // The record's index becomes the column in row 0, and the glyph comes from the image list by
    // the record's image index; the answer is always true.
    TVnAssistButton* item = AddItem(record.Name, QString(), index, 0, record.Caption);
    item->SetImages(Buttons().Images());
    item->SetImageIndex(record.ImageIndex);
    item->SetEnabled(record.Enabled);
    item->SetRecord(record);
    ButtonsChanged();
    return true;
}

void TComboClipPopup::HolderKeyDown(int key, Qt::KeyboardModifiers shift) {
    // Escape closes: the shared popup through OpenSharedPopup, which also tells its holder, any
    // other popup by a plain hide.
    if (key == Qt::Key_Escape) {
        if (SharedPopup() == this)
            OpenSharedPopup(nullptr);
        else
            HidePopup();
        return;
    }
    // Other keys are sent to the popup as a new key press, where its own filter and the buttons'
    // keyboard navigation see them.
    QKeyEvent press(QEvent::KeyPress, key, shift);
    QCoreApplication::sendEvent(this, &press);
}

void TComboClipPopup::ItemClick(TVnAssistButton* item) {
    // Listeners and then the holder hear of the click before the close is scheduled.
    TCustomClipPopup::ItemClick(item);
    if (holder_) holder_->ItemClicked(item);
    // The popup is closed once the click has run its course, never from inside it.
    QTimer::singleShot(0, qApp, [] {
        // Whatever popup is shared when the timer runs is closed, and only if its holder allows
        // it.
        if (SharedPopup()) OpenSharedPopup(nullptr);
    });
}

TRect TComboClipPopup::HolderRect() const {
    TRect r;
    if (holder_) holder_->GetHolderRect(r);
    return r;
}

QRegion TComboClipPopup::GetPopupRegion() {
    const TRect holder = HolderRect();
    // Without a holder or with an empty holder rectangle the base region is used.
    if (!holder_ || holder.IsEmpty()) return TCustomClipPopup::GetPopupRegion();
    int left = 0, top = 0, side = 0, w = 0;
    holder_->GetPopupPosition(left, top, side, w);
    QRect body = rect();
    // For side 1 the body moves down by the holder's height and a holder-sized area at the top
    // left is added, e.g. a 100x20 holder adds (0,0,100,20) and shifts the body 20 down.
    if (side == 1) body.translate(0, holder.Height());
    return QRegion(body).united(QRegion(0, 0, holder.Width(), holder.Height()));
}

QPoint TComboClipPopup::GetShadowOffset() {
    const TRect holder = HolderRect();
    if (!holder_ || holder.IsEmpty()) return {};
    int left = 0, top = 0, side = 0, w = 0;
    holder_->GetPopupPosition(left, top, side, w);
    // Side 1 lifts the shadow by the holder's height, side 2 also shifts it left by the holder's
    // width; any other side leaves it in place.
    if (side == 1) return {0, -holder.Height()};
    if (side == 2) return {-holder.Width(), -holder.Height()};
    return {};
}

void TComboClipPopup::GetJoinRect(const TRect& windowRect, TRect& rect) {
    rect = {};
    if (!holder_) return;
    int left = 0, top = 0, side = 0, w = 0;
    holder_->GetPopupPosition(left, top, side, w);
    // Side 1 joins along the top edge from Left+1, w-2 wide (100 gives 98, never negative); side 2
    // along the top, ending one pixel short of the right edge; any other side makes the whole
    // window the join.
    if (side == 1)
        rect = {windowRect.Left + 1, windowRect.Top, windowRect.Left + 1 + std::max(w - 2, 0),
                windowRect.Top + 1};
    else if (side == 2)
        rect = {windowRect.Right - w, windowRect.Top, windowRect.Right - 1, windowRect.Top + 1};
    else
        rect = windowRect;
}

void TComboClipPopup::HidePopup() {
    TCustomClipPopup::HidePopup();
    // repaint() draws the holder's control at once rather than queueing the paint.
    if (holder_ && holder_->GetControl()) holder_->GetControl()->repaint();
}

// ---- the shared drop-down popup ---------------------------------------------------------------------

namespace {

// Watches every event of the application while the shared popup is open and closes it on a press
// outside it and its holder, on the holder losing the focus, on Alt keys and when the program is
// deactivated; other keys go to the popup.
class TSharedPopupHook : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

QPointer<TComboClipPopup>& SharedSlot() {
    // QPointer clears itself when the popup is deleted, so a deleted popup reads as null here.
    static QPointer<TComboClipPopup> slot;
    return slot;
}

TSharedPopupHook*& HookSlot() {
    // At most one hook exists; null means none is installed.
    static TSharedPopupHook* hook = nullptr;
    return hook;
}

void RemoveHook() {
    // Does nothing when no hook is installed.
    if (TSharedPopupHook*& hook = HookSlot()) {
        qApp->removeEventFilter(hook);
        delete hook;
        hook = nullptr;
    }
}

void InstallHook() {
    // A hook already in place is kept and reused.
    if (HookSlot()) return;
    HookSlot() = new TSharedPopupHook;
    qApp->installEventFilter(HookSlot());
}

// A shared popup destroyed with its holder's control leaves the slot and takes the watch with it; the
// holder is going too, so it is told nothing.
void ForgetShared(TComboClipPopup* popup) {
    // Only the popup that holds the slot clears it.
    if (SharedSlot().data() != popup) return;
    SharedSlot() = nullptr;
    RemoveHook();
}

bool InsideShared(const QPoint& global) {
    TComboClipPopup* popup = SharedSlot();
    if (!popup) return false;
    // Inside means within the visible popup or within the rectangle its holder reports.
    if (popup->isVisible() && popup->geometry().contains(global)) return true;
    TRect holder;
    if (popup->Holder()) popup->Holder()->GetHolderRect(holder);
    return holder.Contains(global.x(), global.y());
}

bool TSharedPopupHook::eventFilter(QObject* watched, QEvent* event) {
    TComboClipPopup* popup = SharedSlot();
    if (!popup) {
        // The popup went with its control; the hook has nothing left to watch.
        QTimer::singleShot(0, qApp, [] {
            // Removal waits for the event loop, as the hook is still running its own filter; the
            // slot is checked again because a popup opened meanwhile reuses this hook.
            if (!SharedSlot()) RemoveHook();
        });
        return false;
    }
    QWidget* control = popup->Holder() ? popup->Holder()->GetControl() : nullptr;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick: {
            const auto* e = static_cast<QMouseEvent*>(event);
            // Only left presses aimed at widgets count, and the press is never consumed, so the
            // clicked control still receives it.
            if (e->button() == Qt::LeftButton && watched->isWidgetType() &&
                !InsideShared(e->globalPosition().toPoint()))
                OpenSharedPopup(nullptr);
            return false;
        }
        case QEvent::FocusOut: {
            // A window system that activates the popup itself takes the focus only on its way back
            // to the form; that is no loss of the focus.
            QWidget* active = QApplication::activeWindow();
            const bool toPopup = active && (active == popup || active->parentWidget() == popup);
            if (watched == control && !toPopup) OpenSharedPopup(nullptr);
            return false;
        }
        case QEvent::Close:
            // Closing the window that holds the holder's control closes the popup.
            if (control && watched == control->window()) OpenSharedPopup(nullptr);
            return false;
        case QEvent::ApplicationDeactivate:
            OpenSharedPopup(nullptr);
            return false;
        case QEvent::KeyPress: {
            if (watched == popup) return false;  // already on its way to the popup's buttons
            const auto* e = static_cast<QKeyEvent*>(event);
            // Alt keys close the popup and still reach their target.
            if (e->modifiers() & Qt::AltModifier) {
                OpenSharedPopup(nullptr);
                return false;
            }
            // Only widget receivers are forwarded; the key then goes to the popup and is consumed,
            // so the focused control does not also act on it.
            if (!watched->isWidgetType()) return false;
            popup->HolderKeyDown(e->key(), e->modifiers());
            return true;
        }
        // Shortcut overrides pass untouched.
        case QEvent::ShortcutOverride:
            return false;
        default:
            return false;
    }
}

}  // namespace

TComboClipPopup* SharedPopup() { return SharedSlot(); }

TComboClipPopup* OpenSharedPopup(IVnPopupHolder* holder) {
    QPointer<TComboClipPopup>& slot = SharedSlot();
    if (slot) {
        IVnPopupHolder* old = slot->Holder();
        // A holder that keeps its popup open keeps the hook with it; nothing new opens meanwhile.
        if (old && !old->CanClosePopup()) return nullptr;
        // The hook goes first and the slot is emptied before HidePopup, so events and callbacks
        // raised while closing find no shared popup.
        RemoveHook();
        TComboClipPopup* closing = slot;
        slot = nullptr;
        closing->HidePopup();
        if (old) {
            // The old holder learns it is no longer dropped down, then that its popup has closed.
            old->SetDroppedDown(false);
            old->PopupClosed();
        }
        // Deletion is deferred, as this can run from inside the closing popup's own key handling,
        // such as Escape in HolderKeyDown.
        closing->deleteLater();
    } else {
        // With no shared popup, any hook left over is still removed.
        RemoveHook();
    }
    // A null holder only closes.
    if (!holder) return nullptr;
    auto* popup = new TComboClipPopup(holder);
    // The bracket lets the holder fill items in SetPopup with a single Relayout at EndUpdate; List
    // is set before any item exists, since AddItem styles items by the current view.
    popup->BeginUpdate();
    popup->SetViewStyle(TVnClipViewStyle::List);
    holder->SetPopup(popup);
    int left = 0, top = 0, side = 0, width = 0;
    holder->GetPopupPosition(left, top, side, width);
    // The holder gives the position; width and height are the popup's current ones until EndUpdate
    // resizes it in Relayout.
    popup->SetPopupBounds(left, top, popup->width(), popup->height());
    popup->EndUpdate();
    // The slot is filled before showing, and the hook is installed last, after the holder is
    // marked dropped down.
    slot = popup;
    popup->ShowPopup();
    holder->SetDroppedDown(true);
    InstallHook();
    return popup;
}
