/*
 * Implements buttons that are drawn inside a host Qt widget, and a set that owns them and feeds
 * them the widget's events. A TVnEditButton keeps its bounds, style, kind and Normal/Hot/Down
 * state, and paints itself in a fixed order: face brush, face, frame, glyph, caption. Every change
 * goes through Notify to the holding TVnEditButtons, which repaints the button and may raise
 * OnChange. The set's event filter, installed by HookControl and removed by UnhookControl, passes
 * mouse events to each button's MouseEvent, where OnStateChange can override the new state and
 * Click may fire. Buttons are stored as fixed-offset little-endian records; the set adds a count,
 * per-button headers and CP1250 caption and hint strings.
 */
#include "widgets/VnEditButton.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QtEndian>
#include <algorithm>
#include <climits>

#include "platform/text/Cp1250.h"

namespace {

// The key colour for transparent pixels: glyph work images are filled with it and drawn back with
// it treated as see-through.
constexpr TColor kMagenta = 0xFF00FF;
constexpr TColor kHotTrackDown = 0xB59285;  // RGB (133, 146, 181)
constexpr TColor kDarkFrame = 0x6A0A24;     // RGB (36, 10, 106)
// Mixed with clBtnFace by PatternBrush to give the grey dithered face of a disabled button whose
// frame is showing.
constexpr TColor kDisabledPattern = 0xE6E6E6;

// True only when all three 8-bit channels are at least 144. For example, kHotTrackDown has a red
// channel of 0x85 = 133, so it is not light, and hot-track text on it is drawn in clHighlightText.
bool IsLight(TColor color) {
    const TColor rgb = ColorToRGB(color);
    return (rgb & 0xFF) >= 144 && ((rgb >> 8) & 0xFF) >= 144 && ((rgb >> 16) & 0xFF) >= 144;
}

bool IsHotTrack(TVnButtonStyle style) {
    return style == TVnButtonStyle::HotTrack || style == TVnButtonStyle::HotTrackFaded;
}

// The colour the control paints its background with, as flat frames blend into it.
TColor ControlColor(const QWidget* control) {
    if (!control) return clWindow;
    return FromQColor(control->palette().color(control->backgroundRole()));
}

// A shared image that text is measured on, so that measuring needs no window.
QImage& MeasureBitmap() {
    // Created on the first call and kept for the life of the program; one pixel is enough because
    // only text extents are taken from it.
    static QImage image(1, 1, QImage::Format_RGB32);
    return image;
}

// Keeps only the low 16 bits of value; the caller must make sure offset + 2 lies within out.
void Put16(QByteArray& out, int offset, int value) {
    qToLittleEndian<int16_t>(static_cast<int16_t>(value), out.data() + offset);
}
void Put32(QByteArray& out, int offset, int32_t value) {
    qToLittleEndian<int32_t>(value, out.data() + offset);
}
// Reads a signed 16-bit value and sign-extends it, so the bytes FF FF come back as -1.
int Get16(const QByteArray& in, int offset) { return qFromLittleEndian<int16_t>(in.constData() + offset); }
int32_t Get32(const QByteArray& in, int offset) {
    return qFromLittleEndian<int32_t>(in.constData() + offset);
}

}  // namespace

// ---- one button ------------------------------------------------------------------------------------

TVnEditButton::TVnEditButton(QWidget* control) : control_(control) {
    // Starts with the control's font and measures at once, so the caption size fields are valid
    // before any setter runs.
    if (control) font_ = control->font();
    MeasureCaption();
}

TVnEditButton::~TVnEditButton() {
    // Lets the holder drop any active or focused pointer to this button before the button goes
    // away.
    if (holder_) holder_->ButtonChanged(this, TVnButtonChange::bcDestroying);
}

// BoundsRect is in the control's client coordinates unless the window-coordinates flag is set. For
// example, with a contents origin of (2, 2), bounds (5, 5, 20, 20) become (7, 7, 22, 22).
TRect TVnEditButton::WindowRect() const {
    TRect r = BoundsRect();
    if (!WindowCoordinates() && control_) {
        const QPoint origin = control_->contentsRect().topLeft();
        r = {r.Left + origin.x(), r.Top + origin.y(), r.Right + origin.x(), r.Bottom + origin.y()};
    }
    return r;
}

void TVnEditButton::SetWidth(int value) {
    // Remembers the requested width separately from the stored bounds; ReadData keeps both in step
    // as well.
    hiddenWidth_ = value;
    SetBoundsRect(left_, top_, value, height_);
}

void TVnEditButton::SetBoundsRect(int left, int top, int width, int height) {
    // An unchanged rectangle returns at once, with no repaint and no notification.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // The old place has to be repainted too, so it is invalidated before the bounds move.
    if (control_ && !WindowRect().IsEmpty()) control_->update(WindowRect().ToQRect());
    // The bounds are kept as 16-bit values, so anything outside the int16_t range is narrowed on
    // assignment.
    left_ = static_cast<int16_t>(left);
    top_ = static_cast<int16_t>(top);
    width_ = static_cast<int16_t>(width);
    height_ = static_cast<int16_t>(height);
    // Only wrapped captions depend on the width, so other captions keep their measured size.
    if (Flag(bfWordWrap)) MeasureCaption();
    // The holder repaints the new place in response; the old place was invalidated above.
    Notify(TVnButtonChange::bcBounds);
}

void TVnEditButton::SetCaption(const QString& value) {
    // An equal caption changes nothing, so no re-measure, repaint or OnChange follows.
    if (value == caption_) return;
    caption_ = value;
    MeasureCaption();
    Changed();
}

void TVnEditButton::SetFont(const QFont& value) {
    // There is no equality check: every call re-measures and notifies with bcFont.
    font_ = value;
    MeasureCaption();
    Notify(TVnButtonChange::bcFont);
}

void TVnEditButton::SetFontColor(TColor value) {
    if (value == fontColor_) return;
    fontColor_ = value;
    Notify(TVnButtonChange::bcFont);
}

void TVnEditButton::SetGlyph(const QImage& value) {
    glyph_ = value;
    // The owns-glyph flag follows whether an image is set; a null image clears it.
    SetFlag(bfOwnsGlyph, !value.isNull());
    Changed();
}

void TVnEditButton::SetImages(const TImageList* value) {
    if (value == images_) return;
    images_ = value;
    // Re-measures because the image width reduces the wrap limit and markup captions are measured
    // against the image list.
    MeasureCaption();
    Notify(TVnButtonChange::bcImages);
}

void TVnEditButton::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    Notify(TVnButtonChange::bcImages);
}

QSize TVnEditButton::GlyphSize() const {
    // An image list in use takes precedence over the button's own glyph; with neither, the size is
    // 0x0.
    if (UsesImage()) return {images_->Width(), images_->Height()};
    return glyph_.isNull() ? QSize(0, 0) : glyph_.size();
}

void TVnEditButton::SetLayout(TVnButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Changed();
}

void TVnEditButton::SetButtonStyle(TVnButtonStyle value) {
    if (value == style_) return;
    style_ = value;
    // The pressed combo face depends on whether the control has focus (see SetTextColors), so
    // focus changes must repaint it. Switching to another style leaves the option set.
    if (value == TVnButtonStyle::Combo) SetOption(boRepaintOnFocus, true);
    Changed();
}

void TVnEditButton::SetKind(TVnButtonKind value) {
    if (value == kind_) return;
    kind_ = value;
    // A push button cannot stay latched, so the latch is dropped along with the change of kind.
    if (kind_ == TVnButtonKind::Push) SetFlag(bfLatched, false);
    Changed();
}

void TVnEditButton::SetDisabledStyle(TVnDisabledStyle value) {
    if (value == disabledStyle_) return;
    disabledStyle_ = value;
    // The disabled style only affects how a disabled button is drawn, so an enabled button needs
    // no repaint.
    if (!Enabled()) Changed();
}

// OnStateChange sees the proposed state and may replace it; any replacement rejects the change
// outright, returning false and leaving the state as it was. An unchanged state returns true
// without notifying.
bool TVnEditButton::SetState(TVnButtonState value) {
    TVnButtonState next = value;
    if (OnStateChange) OnStateChange(this, next);
    if (next != value) return false;
    const TVnButtonState old = state_;
    if (next == old) return true;
    state_ = next;
    // Latching means staying Down, so any other state releases the latch.
    if (next != TVnButtonState::Down) SetFlag(bfLatched, false);
    // Between normal and hot only styles with a hot look change their face.
    if (old == TVnButtonState::Down || next == TVnButtonState::Down || ShowsHotLook())
        Notify(TVnButtonChange::bcState);
    return true;
}

void TVnEditButton::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    Changed();
}

void TVnEditButton::SetHotColor(TColor value) {
    if (value == hotColor_) return;
    hotColor_ = value;
    // The hot colour is only visible while the button is hot, so a repaint is needed only then.
    if (state_ == TVnButtonState::Hot) Changed();
}

void TVnEditButton::SetFlag(int bit, bool on) { BitSet(flags_, bit, on); }

void TVnEditButton::SetOption(int bit, bool on) {
    const uint32_t before = options_;
    BitSet(options_, bit, on);
    // Markup and plain captions are measured differently, so only an actual change of the markup
    // option re-measures.
    if (bit == boMarkupCaption && before != options_) MeasureCaption();
}

void TVnEditButton::SetEnabled(bool value) {
    if (value == Enabled()) return;
    SetFlag(bfEnabled, value);
    Notify(TVnButtonChange::bcEnabled);
}

void TVnEditButton::SetVisible(bool value) {
    if (value == Visible()) return;
    // The old area is invalidated before the flag is cleared, because once the button is hidden
    // Repaint would skip it through the holder's visibility check.
    if (!value && control_) control_->update(WindowRect().ToQRect());
    SetFlag(bfVisible, value);
    // Hiding sets the state directly, so OnStateChange is not consulted.
    if (!value) state_ = TVnButtonState::Normal;
    Notify(TVnButtonChange::bcBounds);
}

// Coordinates are in the button's own system, client or window, matching BoundsRect. OnHitTest is
// called even for hidden buttons and may overturn the result either way.
bool TVnEditButton::PointIn(int x, int y) {
    bool inside = IsVisible() && BoundsRect().Contains(x, y);
    if (OnHitTest) OnHitTest(this, x, y, inside);
    return inside;
}

void TVnEditButton::Repaint() {
    if (!control_) return;
    // Painting is skipped while the holder holds a paint lock or reports the button or its control
    // as not visible.
    if (holder_ && (holder_->IsPaintLocked() || !holder_->IsButtonVisible(this))) return;
    control_->update(WindowRect().ToQRect());
}

// In a set, the holder decides on repainting and change events; a standalone button repaints
// itself, unless boNoAutoRepaint is set.
void TVnEditButton::Notify(TVnButtonChange what) {
    if (holder_)
        holder_->ButtonChanged(this, what);
    else
        Repainted();
}

// True for the styles whose face differs between Normal and Hot: everything except Standard, Combo
// and Plain, and nothing with the frame always shown, since that frame is already drawn in Normal.
bool TVnEditButton::ShowsHotLook() const {
    return style_ != TVnButtonStyle::Standard && !Flag(bfAlwaysShowFrame) &&
           style_ != TVnButtonStyle::Combo && style_ != TVnButtonStyle::Plain;
}

// Builds a 2x2 checkerboard with the given colour on one diagonal and clBtnFace on the other;
// tiled as a brush it gives an even dither of the two.
QBrush TVnEditButton::PatternBrush(TColor color) {
    QImage pattern(2, 2, QImage::Format_RGB32);
    const QRgb a = ToQColor(color).rgb(), b = ToQColor(clBtnFace).rgb();
    pattern.setPixel(0, 0, a);
    pattern.setPixel(1, 1, a);
    pattern.setPixel(1, 0, b);
    pattern.setPixel(0, 1, b);
    return QBrush(pattern);
}

void TVnEditButton::Changed() { Notify(TVnButtonChange::bcGeneral); }

bool TVnEditButton::IsVisible() const { return Visible(); }

void TVnEditButton::ResetPressed() {
    SetFlag(bfPressed, false);
    SetFlag(bfLatched, false);
}

void TVnEditButton::Repainted() {
    if (!Option(boNoAutoRepaint)) Repaint();
}

void TVnEditButton::Click() {
    // Makes the clicked button the holder's active one before OnClick runs, so handlers see it as
    // active.
    if (holder_ && holder_->GetActiveButton() != this) holder_->SetActiveButton(this);
    if (OnClick) OnClick(this);
}

QPoint TVnEditButton::GlyphOffset() const {
    // Styles whose pressed look is a sunken frame move the glyph one pixel down and right;
    // flat-faced styles keep it in place.
    if (state_ != TVnButtonState::Down) return {};
    if (style_ == TVnButtonStyle::Tinted || style_ == TVnButtonStyle::Combo ||
        style_ == TVnButtonStyle::Plain || IsHotTrack(style_))
        return {};
    return {1, 1};
}

QPoint TVnEditButton::CaptionOffset() const {
    if (state_ != TVnButtonState::Down) return {};
    // A framed-glyph push button sinks only the frame around its glyph (see PaintGlyph), so its
    // caption stays put, unlike the glyph.
    if (style_ == TVnButtonStyle::Tinted ||
        (style_ == TVnButtonStyle::FramedGlyph && kind_ == TVnButtonKind::Push) ||
        style_ == TVnButtonStyle::Combo || style_ == TVnButtonStyle::Plain || IsHotTrack(style_))
        return {};
    return {1, 1};
}

void TVnEditButton::MeasureCaption() {
    // The painter only provides font metrics for measuring; nothing visible is drawn.
    QPainter canvas(&MeasureBitmap());
    canvas.setFont(font_);
    if (caption_.isEmpty()) {
        captionWidth_ = 0;
        captionHeight_ = 0;
        return;
    }
    const bool wrap = Flag(bfWordWrap);
    // Stands for no width limit when not wrapping.
    int limit = INT_MAX / 4;
    // With wrapping, the limit is the width less the two 3-pixel margins and any image width. For
    // example, a width of 80 with 16-pixel images gives 58.
    if (wrap) limit = width_ - 6 - (UsesImage() ? images_->Width() : 0);
    // Markup is measured by a non-drawing DrawMarkupText pass, but only for single-line captions;
    // wrapped markup falls through to plain measuring.
    if (Option(boMarkupCaption) && !wrap) {
        QPoint extent;
        DrawMarkupText(canvas, caption_, TRect{0, 0, limit, INT_MAX / 4}, false, DT_LEFT, images_, extent);
        captionWidth_ = extent.x();
        captionHeight_ = extent.y();
        return;
    }
    // Very narrow buttons would give a negative limit, for example width 10 with 16-pixel images
    // gives -12, so the limit is held at 0.
    TRect r{0, 0, std::max(limit, 0), 0};
    DrawTextRect(canvas, caption_, r, DT_CALCRECT | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
    captionWidth_ = r.Width();
    captionHeight_ = r.Height();
}

// Only stores the pointer; the button never owns or deletes its holder.
void TVnEditButton::SetHolder(IVnButtonHolder* holder) { holder_ = holder; }

// Results are relative to the button's own top-left corner; PaintContent moves them to where the
// button is painted.
void TVnEditButton::CalcLayout(TRect& glyph, TRect& caption) const {
    const int w = width_, h = height_;
    const QSize gs = GlyphSize();
    const int gw = gs.width(), gh = gs.height();
    const bool hasGlyph = gw > 0 && gh > 0;
    const int cw = HasCaption() ? captionWidth_ : 0, ch = HasCaption() ? captionHeight_ : 0;
    // a is the 3-pixel gap between glyph and caption, used only when both are present; b adds the
    // two 3-pixel margins.
    const int a = hasGlyph && HasCaption() ? 3 : 0;
    const int b = a + 6;
    int gx = 3, gy = 3;
    if (hasGlyph) {
        switch (layout_) {
            case TVnButtonLayout::GlyphLeft:
                gx = 3;
                gy = (h - gh) / 2;
                break;
            case TVnButtonLayout::GlyphRight:
                gx = w - gw - 3;
                gy = (h - gh) / 2;
                break;
            case TVnButtonLayout::GlyphTop:
                gx = 3 + (w - 6 - gw) / 2;
                // Centres glyph, gap and caption together vertically. For example, h = 50, gh =
                // 16, ch = 14, b = 9 gives gy = 3 + 11 / 2 = 8; the glyph ends at 24 and the
                // caption band starts at 27.
                gy = 3 + (h - gh - ch - b) / 2;
                break;
            case TVnButtonLayout::GlyphBottom:
                gx = 3 + (w - 6 - gw) / 2;
                gy = 3 + a + ch + (h - gh - ch - b) / 2;
                break;
            default:
                // The glyph-plus-caption block is centred when it fits and otherwise pinned to the
                // left margin. For example, w = 100, gw = 16, cw = 40 with both present gives b =
                // 9; 65 < 100, so gx = 3 + 35 / 2 = 20, the glyph spans 20..36 and the caption
                // starts at 39.
                gx = gw + cw + b < w ? 3 + (w - gw - cw - b) / 2 : 3;
                gy = (h - gh) / 2;
                break;
        }
        glyph = {gx, gy, gx + gw, gy + gh};
    } else {
        // Without a glyph, an empty rectangle at the margin corner lets the caption band start at
        // the 3-pixel margin (a is 0 then).
        glyph = {3, 3, 3, 3};
    }
    TRect band;
    switch (layout_) {
        case TVnButtonLayout::GlyphLeft:
            band = {glyph.Right + a, 0, glyph.Right + a + cw, h};
            break;
        case TVnButtonLayout::GlyphRight:
            band = {std::max(glyph.Right + a, w - cw - 3), 0, w - 3, h};
            break;
        case TVnButtonLayout::GlyphTop:
            band = {3, glyph.Bottom + a, w - 3, h};
            break;
        case TVnButtonLayout::GlyphBottom:
            band = {3, 0, w - 3, glyph.Top - a};
            break;
        default:
            band = {glyph.Right + a, 0, w - 3, h};
            break;
    }
    // Top and bottom layouts centre the caption across the band's width; the side layouts centre
    // it across the band's height.
    if (layout_ == TVnButtonLayout::GlyphTop || layout_ == TVnButtonLayout::GlyphBottom) {
        const int left = band.Left + (band.Width() - cw) / 2;
        caption = {left, band.Top, left + cw, band.Bottom};
    } else {
        const int top = band.Top + (band.Height() - ch) / 2;
        caption = {band.Left, top, band.Right, top + ch};
    }
    // Moved by (1, 1) and grown by one pixel on every side.
    caption = {caption.Left, caption.Top, caption.Right + 2, caption.Bottom + 2};
}

// Only chooses the brush; PaintFace and PaintGlyph fill with whatever brush this leaves on the
// canvas.
void TVnEditButton::SetFaceBrush(QPainter& canvas, TVnButtonState state) {
    const TColor rgb = ColorToRGB(color_);
    if (!Enabled()) {
        // A disabled button gets the grey dither only when a frame would be showing (hot, down or
        // always framed) and the style is not Plain; otherwise it keeps its plain colour.
        if (disabledStyle_ == TVnDisabledStyle::Grey && style_ != TVnButtonStyle::Plain &&
            (state == TVnButtonState::Hot || state == TVnButtonState::Down || Flag(bfAlwaysShowFrame)))
            canvas.setBrush(PatternBrush(kDisabledPattern));
        else
            canvas.setBrush(ToQColor(color_));
        return;
    }
    switch (style_) {
        case TVnButtonStyle::Tinted:
            // The Tinted style lightens its face when hot or down, but only on white, or with
            // boLightDown on silver or clBtnFace. Silver is compared after ColorToRGB, while
            // clBtnFace is compared as stored.
            if ((state == TVnButtonState::Hot || state == TVnButtonState::Down) &&
                (rgb == clWhite || (Option(boLightDown) && (rgb == clSilver || color_ == clBtnFace))))
                canvas.setBrush(PatternBrush(clWhite));
            else
                canvas.setBrush(ToQColor(color_));
            return;
        case TVnButtonStyle::FramedGlyph:
            // A toggle that is down on the standard face colour is shown dithered with white, so
            // it can be told apart from one that is up.
            if (kind_ == TVnButtonKind::Toggle && state == TVnButtonState::Down && color_ == clBtnFace)
                canvas.setBrush(PatternBrush(clWhite));
            else
                canvas.setBrush(ToQColor(color_));
            return;
        case TVnButtonStyle::HotTrack:
        case TVnButtonStyle::HotTrackFaded:
            // Pressed hot-track buttons use the fixed down colour, hot ones use hotColor_, and all
            // others use their own colour.
            canvas.setBrush(ToQColor(state == TVnButtonState::Down  ? kHotTrackDown
                                     : state == TVnButtonState::Hot ? hotColor_
                                                                    : color_));
            return;
        default:
            canvas.setBrush(ToQColor(color_));
            return;
    }
}

void TVnEditButton::SetTextColors(QPainter& canvas, const TRect& rect, TVnButtonState state) {
    canvas.setPen(ToQColor(fontColor_));
    // A pressed combo fills its caption area with the highlight colour when the control has focus,
    // and with clBtnFace otherwise, then draws a dotted rectangle that stops 2 pixels above the
    // bottom.
    if (style_ == TVnButtonStyle::Combo && state == TVnButtonState::Down) {
        const bool active = control_ && control_->hasFocus();
        FillRect(canvas, rect, active ? clHighlight : clBtnFace);
        if (active) canvas.setPen(ToQColor(clHighlightText));
        TRect focus = rect;
        focus.Bottom -= 2;
        if (!focus.IsEmpty()) {
            canvas.save();
            canvas.setPen(QPen(ToQColor(clBlack), 1, Qt::DotLine));
            canvas.setBrush(Qt::NoBrush);
            canvas.drawRect(focus.Left, focus.Top, focus.Width() - 1, focus.Height() - 1);
            canvas.restore();
        }
    } else if (IsHotTrack(style_) && (state == TVnButtonState::Down || state == TVnButtonState::Hot)) {
        // The text colour follows the face brightness, which is decided by IsLight on the same
        // colour SetFaceBrush used.
        const TColor face = state == TVnButtonState::Down ? kHotTrackDown : hotColor_;
        canvas.setPen(ToQColor(IsLight(face) ? clWindowText : clHighlightText));
    }
}

void TVnEditButton::PaintFace(QPainter& canvas, const TRect& rect) {
    // With a parent background the face is left unpainted; the frame, glyph and caption still
    // follow.
    if (Option(boParentBackground)) return;  // the control shows through
    canvas.fillRect(rect.ToQRect(), canvas.brush());
}

void TVnEditButton::PaintFrame(QPainter& canvas, const TRect& r) {
    // A disabled button always chooses its frame as if it were in the Normal state.
    const TVnButtonState state = Enabled() ? state_ : TVnButtonState::Normal;
    const bool always = Flag(bfAlwaysShowFrame);
    const bool grey = ColorToRGB(color_) == clGray;
    const bool silver = ColorToRGB(color_) == clSilver;
    auto raised = [&] { DrawEdge(canvas, r, BDR_RAISEDINNER, BF_RECT); };
    auto sunken = [&] { DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_RECT); };
    switch (style_) {
        case TVnButtonStyle::Standard:
            // Standard: a single shadow line when down, a two-step raised edge (outer, then inner
            // inset by one) when enabled, and a mixed edge when disabled.
            if (state == TVnButtonState::Down) {
                FrameRect(canvas, r, clBtnShadow);
            } else if (Enabled()) {
                DrawEdge(canvas, r, BDR_RAISEDOUTER, BF_RECT);
                DrawEdge(canvas, r.Inflated(-1, -1), BDR_RAISEDINNER, BF_RECT);
            } else {
                DrawEdge(canvas, r, BDR_RAISEDOUTER, BF_LEFT | BF_TOP);
                DrawEdge(canvas, r, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
                DrawEdge(canvas, r.Inflated(-1, -1), BDR_RAISEDINNER, BF_LEFT | BF_TOP);
                DrawEdge(canvas, r.Inflated(-1, -1), BDR_SUNKENINNER, BF_RIGHT | BF_BOTTOM);
            }
            return;
        case TVnButtonStyle::Flat:
        case TVnButtonStyle::FlatOnWindow:
            // Flat styles draw a frame only when down, hot or always framed; FlatOnWindow
            // otherwise traces the frame in the control's colour.
            if (state == TVnButtonState::Down)
                sunken();
            else if (state == TVnButtonState::Hot || always)
                raised();
            else if (style_ == TVnButtonStyle::FlatOnWindow)
                FrameRect(canvas, r, ControlColor(control_));
            return;
        case TVnButtonStyle::Tinted:
            // On a grey face, Tinted uses the deeper edge on the top-left when down and on the
            // bottom-right when raised.
            if (state == TVnButtonState::Down) {
                DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_RIGHT | BF_BOTTOM);
                DrawEdge(canvas, r, grey ? BDR_SUNKENINNER : BDR_SUNKENOUTER, BF_LEFT | BF_TOP);
            } else if (state == TVnButtonState::Hot || always) {
                DrawEdge(canvas, r, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
                DrawEdge(canvas, r, grey ? BDR_RAISEDOUTER : BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
            }
            return;
        case TVnButtonStyle::FramedGlyph:
            // Here the frame is drawn only for toggles and for buttons without a glyph, and never
            // in Normal; push buttons with a glyph get their frame around the glyph in PaintGlyph.
            if (state == TVnButtonState::Normal || !(GlyphSize().isEmpty() || kind_ == TVnButtonKind::Toggle))
                return;
            if (silver) {
                state == TVnButtonState::Down ? sunken() : raised();
            } else if (state == TVnButtonState::Down) {
                DrawEdge(canvas, r, BDR_SUNKENINNER, BF_LEFT | BF_TOP);
                DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_RIGHT | BF_BOTTOM);
            } else {
                DrawEdge(canvas, r, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
                DrawEdge(canvas, r, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
            }
            return;
        case TVnButtonStyle::HotTrack:
        case TVnButtonStyle::HotTrackFaded:
            // Hot or pressed hot-track buttons are framed only with boDarkFrame. In Normal, a
            // faded button without a dark frame is traced in the control colour; otherwise
            // boShadowFrame gives a shadow line.
            if (state != TVnButtonState::Normal) {
                if (Option(boDarkFrame)) FrameRect(canvas, r, kDarkFrame);
            } else if (style_ == TVnButtonStyle::HotTrackFaded && !always && !Option(boDarkFrame)) {
                FrameRect(canvas, r, ControlColor(control_));
            } else if (Option(boShadowFrame)) {
                FrameRect(canvas, r, clBtnShadow);
            }
            return;
        default:  // combo and plain have no frame
            return;
    }
}

QImage TVnEditButton::GlyphImage() const {
    // Effects work on an opaque image whose transparent part is magenta.
    const QSize size = GlyphSize();
    // An empty size returns a null image, which also keeps the pixel read below away from a glyph
    // with no pixels.
    if (size.isEmpty()) return {};
    QImage work(size, QImage::Format_RGB32);
    work.fill(ToQColor(kMagenta));
    QPainter p(&work);
    if (UsesImage()) {
        images_->Draw(p, 0, 0, imageIndex_);
    } else {
        const QImage& g = glyph_;
        // The own glyph's bottom-left pixel is taken as its transparent colour and masked out
        // before drawing onto magenta.
        p.drawImage(0, 0, MaskedImage(g, FromQColor(QColor::fromRgb(g.pixel(0, g.height() - 1)))));
    }
    return work;
}

void TVnEditButton::DrawGlyphImage(QPainter& canvas, const TRect& rect, const QImage& image, bool stretch) {
    DrawTransparent(canvas, image, rect, stretch, kMagenta);
}

void TVnEditButton::PaintGlyph(QPainter& canvas, const TRect& rect) {
    const QImage image = GlyphImage();
    // Without a glyph, the glyph area is still filled with the current face brush, unless that
    // area is empty.
    if (image.isNull()) {
        if (!rect.IsEmpty()) canvas.fillRect(rect.ToQRect(), canvas.brush());
        return;
    }
    // A pressed combo also takes the disabled-look branch, and so does a disabled button unless
    // its style is Unchanged.
    const bool disabledLook = (!Enabled() && disabledStyle_ != TVnDisabledStyle::Unchanged) ||
                              (style_ == TVnButtonStyle::Combo && state_ == TVnButtonState::Down);
    if (disabledLook) {
        switch (disabledStyle_) {
            case TVnDisabledStyle::Embossed: {
                // Embossed: every non-magenta pixel of the glyph is filled flat in the shadow
                // colour at the glyph position.
                const QRegion shape = RegionFromBitmap(image, kMagenta);
                for (const QRect& r : shape.translated(rect.Left, rect.Top))
                    canvas.fillRect(r, ToQColor(clBtnShadow));
                break;
            }
            case TVnDisabledStyle::Tinted: {
                QImage tinted;
                BlendBitmap(image, nullptr, tinted, 100, color_, color_);
                // The blend leaves the key colour alone; magenta stays the transparent part.
                DrawGlyphImage(canvas, rect, tinted, true);
                break;
            }
            case TVnDisabledStyle::Unchanged:
                break;  // a combo button that is down shows no glyph of this kind
            default: {
                QImage grey;
                // Every disabled style not handled above draws the glyph through the RedKeep
                // effect.
                ApplyEffect(image, grey, TVnEffect::RedKeep, kMagenta);
                DrawGlyphImage(canvas, rect, grey, true);
                break;
            }
        }
    } else if (IsHotTrack(style_)) {
        // Copies the glyph into a work image with a one-pixel magenta border; it is drawn into the
        // glyph rectangle grown by one on each side, so the glyph itself stays in place.
        QImage work(image.width() + 2, image.height() + 2, QImage::Format_RGB32);
        work.fill(ToQColor(kMagenta));
        {
            QPainter p(&work);
            p.drawImage(1, 1, image);
        }
        QImage out = work;
        // A faded button is blended toward its own colour in Normal and shadowed when hot; a plain
        // hot-track button is inverted when down if boDownEffect is set; every other case is drawn
        // unchanged.
        if (style_ == TVnButtonStyle::HotTrackFaded && state_ == TVnButtonState::Normal)
            BlendBitmap(work, nullptr, out, 170, kMagenta, color_);
        else if (style_ == TVnButtonStyle::HotTrackFaded && state_ == TVnButtonState::Hot)
            ApplyEffect(work, out, TVnEffect::Shadow, kMagenta);
        else if (style_ == TVnButtonStyle::HotTrack && state_ == TVnButtonState::Down && Option(boDownEffect))
            ApplyEffect(work, out, TVnEffect::Invert, kMagenta);
        DrawTransparent(canvas, out, rect.Inflated(1, 1), false, 0xFFFFFF);
    } else {
        DrawGlyphImage(canvas, rect, image, true);
    }
    // A framed-glyph push button gets an edge 2 pixels outside the glyph: single on silver, double
    // otherwise; sunken when down and raised when hot.
    if (style_ == TVnButtonStyle::FramedGlyph && kind_ != TVnButtonKind::Toggle) {
        const bool silver = ColorToRGB(color_) == clSilver;
        const TRect frame = rect.Inflated(2, 2);
        if (state_ == TVnButtonState::Down) {
            DrawEdge(canvas, frame, silver ? BDR_SUNKENOUTER : BDR_SUNKENOUTER | BDR_SUNKENINNER, BF_RECT);
        } else if (state_ == TVnButtonState::Hot) {
            DrawEdge(canvas, frame, silver ? BDR_RAISEDINNER : BDR_RAISEDOUTER | BDR_RAISEDINNER, BF_RECT);
        }
    }
    // A pressed, enabled combo draws a hatched copy of the glyph over what is already there.
    if (style_ == TVnButtonStyle::Combo && Enabled() && state_ == TVnButtonState::Down) {
        QImage hatched;
        ApplyEffect(image, hatched, TVnEffect::Hatch, kMagenta);
        DrawGlyphImage(canvas, rect, hatched, true);
    }
}

void TVnEditButton::PaintCaption(QPainter& canvas, const TRect& rect) {
    if (!HasCaption()) return;
    // Captions are clipped with an ellipsis, and & is drawn as a literal character rather than
    // marking a shortcut.
    unsigned format = (Flag(bfWordWrap) ? DT_WORDBREAK : DT_SINGLELINE) | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (layout_ == TVnButtonLayout::GlyphCenter || layout_ == TVnButtonLayout::GlyphTop ||
        layout_ == TVnButtonLayout::GlyphBottom)
        format |= DT_CENTER;
    canvas.setFont(font_);
    // Sets the colours for the active look; the disabled branch below then overrides the pen.
    SetTextColors(canvas, rect, state_);
    auto draw = [&](const TRect& r) {
        if (Option(boMarkupCaption) && !Flag(bfWordWrap)) {
            QPoint extent;
            DrawMarkupText(canvas, caption_, r, true, format, images_, extent);
        } else {
            TRect t = r;
            DrawTextRect(canvas, caption_, t, format);
        }
    };
    if (!Enabled() && disabledStyle_ != TVnDisabledStyle::Unchanged) {
        // Embossed text is drawn twice: a window-coloured copy offset by (1, 1), then the
        // shadow-coloured text on top.
        if (disabledStyle_ == TVnDisabledStyle::Embossed) {
            canvas.setPen(ToQColor(clWindow));
            draw({rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1});
        }
        canvas.setPen(ToQColor(clBtnShadow));
    }
    draw(rect);
}

void TVnEditButton::PaintContent(QPainter& canvas, const TRect& rect) {
    TRect glyph, caption;
    CalcLayout(glyph, caption);
    // rect is where the button is painted: its window rectangle, or a buffer with its origin at
    // (0, 0).
    const QPoint o(rect.Left, rect.Top);
    const QPoint go = GlyphOffset(), co = CaptionOffset();
    glyph = {glyph.Left + o.x() + go.x(), glyph.Top + o.y() + go.y(), glyph.Right + o.x() + go.x(),
             glyph.Bottom + o.y() + go.y()};
    // The caption's right edge is clipped to the button, so the text cannot spill past it.
    caption = {caption.Left + o.x() + co.x(), caption.Top + o.y() + co.y(),
               std::min(caption.Right + o.x() + co.x(), rect.Right), caption.Bottom + o.y() + co.y()};
    // save and restore keep the brush and pen changes made by the painting steps from leaking to
    // the caller's painter.
    canvas.save();
    SetFaceBrush(canvas, state_);
    PaintFace(canvas, rect);
    PaintFrame(canvas, rect);
    // Separators show no glyph, not even the brush fill PaintGlyph would give an empty glyph area.
    if (!IsSeparator()) PaintGlyph(canvas, glyph);
    if (Flag(bfShowCaption)) PaintCaption(canvas, caption);
    canvas.restore();
}

void TVnEditButton::PaintTo(QPainter& canvas) {
    // Hidden, detached or negatively sized buttons paint nothing.
    if (!IsVisible() || !control_ || width_ < 0 || height_ < 0) return;
    const TRect r = WindowRect();
    if (r.IsEmpty()) return;
    canvas.save();
    if (holder_) {
        const QRegion hit = holder_->GetHitRegion();
        // An empty hit region means no clipping; otherwise painting is limited to the region the
        // holder's OnGetRegion returned.
        if (!hit.isEmpty()) canvas.setClipRegion(hit, Qt::IntersectClip);
    }
    if (Option(boDoubleBuffered)) {
        // The buffer is a new painting surface, so it gets its own font and is drawn in buffer
        // coordinates before being copied to the button's place.
        QImage buffer(r.Width(), r.Height(), QImage::Format_ARGB32_Premultiplied);
        buffer.fill(Qt::transparent);
        {
            QPainter p(&buffer);
            p.setFont(font_);
            PaintContent(p, TRect{0, 0, r.Width(), r.Height()});
        }
        canvas.drawImage(r.Left, r.Top, buffer);
    } else {
        canvas.setFont(font_);
        PaintContent(canvas, r);
    }
    canvas.restore();
}

// x and y are in the button's own coordinates. moving marks a pointer move, and held means the
// left button is down, so a call with neither is a release. Returns whether the state changed.
bool TVnEditButton::MouseEvent(int x, int y, bool moving, bool held) {
    const TVnButtonState old = state_;
    const bool wasPressed = Pressed();
    const bool release = !moving && !held;
    const bool on = PointIn(x, y);
    TVnButtonState next = old;
    bool click = false;
    bool latchFlip = false;
    // Separators and hidden buttons always fall back to Normal.
    if (IsSeparator() || !IsVisible()) {
        next = TVnButtonState::Normal;
    } else if (!Enabled()) {
        next = on ? TVnButtonState::Hot : TVnButtonState::Normal;
    } else if (kind_ == TVnButtonKind::Push) {
        if (!on)
            next = TVnButtonState::Normal;
        else if (moving)
            next = held && wasPressed ? TVnButtonState::Down : TVnButtonState::Hot;
        else if (held) {
            next = TVnButtonState::Down;
            SetFlag(bfPressed, true);
        } else {
            next = TVnButtonState::Hot;
            click = true;  // decided below, once the state is known
        }
        // Moving over the button without a press that began here drops any stale pressed mark.
        if (moving && on && !(held && wasPressed)) SetFlag(bfPressed, false);
    } else if (Flag(bfLatchOnClick)) {
        if (on && !moving && held) {
            next = TVnButtonState::Down;
            SetFlag(bfPressed, true);
        } else if (on && release && (wasPressed || ClicksOnRelease())) {
            latchFlip = true;
            SetFlag(bfLatched, !Latched());
            next = Latched() ? TVnButtonState::Down : TVnButtonState::Hot;
        } else if (on) {
            if ((held && wasPressed) || Latched())
                next = TVnButtonState::Down;
            else
                next = held ? TVnButtonState::Normal : TVnButtonState::Hot;
        } else if (Latched()) {
            next = TVnButtonState::Down;
        } else if (wasPressed) {
            next = moving ? TVnButtonState::Hot : TVnButtonState::Normal;
        } else {
            next = TVnButtonState::Normal;
        }
    } else {
        // Other toggles: a press over the button cycles Normal to Down, Down to Hot, and Hot to
        // Down, and clicks each time. Hovering or leaving never changes a Down state.
        if (!on) {
            if (old != TVnButtonState::Down) next = TVnButtonState::Normal;
        } else if (!held) {
            if (old != TVnButtonState::Down) next = TVnButtonState::Hot;
        } else if (!moving) {
            next = old == TVnButtonState::Normal ? TVnButtonState::Down
                   : old == TVnButtonState::Down ? TVnButtonState::Hot
                                                 : TVnButtonState::Down;
            click = true;
        }
    }
    // Every release ends the press, whatever state was chosen.
    if (release) SetFlag(bfPressed, false);

    // Unlike SetState, a state replaced by OnStateChange is taken as the new state, not rejected.
    TVnButtonState taken = next;
    if (OnStateChange) OnStateChange(this, taken);
    const bool refused = taken != next;
    // If the hook refused a latch flip, the latch is flipped back, and the clearing below is
    // skipped so that it survives.
    if (latchFlip && refused) SetFlag(bfLatched, !Latched());
    if (taken != TVnButtonState::Down && !(latchFlip && refused)) SetFlag(bfLatched, false);
    state_ = taken;
    const bool changed = taken != old;
    if (changed && (old == TVnButtonState::Down || taken == TVnButtonState::Down || ShowsHotLook()))
        Notify(TVnButtonChange::bcState);

    // A push click needs a real state change and a press that began here with the old state Down,
    // or else ClicksOnRelease. For example, press then release over the button: Down to Hot,
    // pressed, so it clicks. Latch flips and toggles click only when their state was not refused.
    if (kind_ == TVnButtonKind::Push && click) {
        click = changed && (wasPressed ? old == TVnButtonState::Down : ClicksOnRelease());
    } else if (latchFlip) {
        click = !refused;
    } else if (click) {
        click = !refused;  // a toggle without latching clicks whenever its new state was taken
    }
    if (click && Enabled()) Click();
    return changed;
}

namespace {

// The fields of the stored record of a button.
enum class TRecordField {
    Layout,
    Data,
    ButtonStyle,
    Kind,
    Top,
    Left,
    Height,
    Width,
    ImageIndex,
    Enabled,
    InSet,
    AnchorKind,
    DisabledStyle,
    WindowCoordinates,
    TrackWhenLatched
};

// Where each field stands in the record and how many bytes it takes (little-endian, signed), in
// the order reading applies them. Reading and writing both go by this one table, so the two
// directions cannot disagree on a place.
struct TRecordSlot {
    TRecordField Field;
    int Offset;
    int Size;
};
// The offsets run from 0 to 29, with nothing overlapping, so each slot must fit inside kRecordSize
// bytes; GetSlot and PutSlot do not check bounds.
constexpr TRecordSlot kRecordSlots[] = {
    {TRecordField::Data, 2, 4},
    {TRecordField::ImageIndex, 18, 4},
    {TRecordField::Enabled, 22, 1},
    {TRecordField::Top, 10, 2},
    {TRecordField::Left, 12, 2},
    {TRecordField::Width, 16, 2},
    {TRecordField::Height, 14, 2},
    {TRecordField::Layout, 0, 2},
    {TRecordField::ButtonStyle, 6, 2},
    {TRecordField::Kind, 8, 2},
    {TRecordField::InSet, 23, 1},
    {TRecordField::AnchorKind, 24, 2},
    {TRecordField::DisabledStyle, 26, 2},
    {TRecordField::WindowCoordinates, 28, 1},
    {TRecordField::TrackWhenLatched, 29, 1},
};

// One-byte slots read as unsigned (0..255), two-byte slots as sign-extended values, and every
// other size as four bytes.
int32_t GetSlot(const QByteArray& record, const TRecordSlot& slot) {
    switch (slot.Size) {
        case 1:
            return static_cast<uint8_t>(record[slot.Offset]);
        case 2:
            return Get16(record, slot.Offset);
        default:
            return Get32(record, slot.Offset);
    }
}

// Values are cut down to the slot size, so only the low 8 or 16 bits of wider values are stored.
void PutSlot(QByteArray& record, const TRecordSlot& slot, int32_t value) {
    switch (slot.Size) {
        case 1:
            record[slot.Offset] = static_cast<char>(value);
            break;
        case 2:
            Put16(record, slot.Offset, value);
            break;
        default:
            Put32(record, slot.Offset, value);
            break;
    }
}

}  // namespace

void TVnEditButton::ReadData(const QByteArray& record) {
    // A short record is padded with zeros, so missing fields read as 0 and flags as off; bytes
    // beyond kRecordSize are ignored.
    QByteArray r = record.left(kRecordSize);
    r.resize(kRecordSize, '\0');
    for (const TRecordSlot& slot : kRecordSlots) {
        // Fields are assigned directly, so nothing is notified, repainted or re-measured here.
        const int32_t v = GetSlot(r, slot);
        switch (slot.Field) {
            case TRecordField::Layout:
                layout_ = static_cast<TVnButtonLayout>(v);
                break;
            case TRecordField::Data:
                data_ = v;
                break;
            // The styles past plain are not kept in the record; they come back flat.
            case TRecordField::ButtonStyle:
                // Any stored style outside 0..Plain, negative values included, becomes Flat. The
                // other enumerations are cast without a range check.
                style_ = v > static_cast<int>(TVnButtonStyle::Plain) || v < 0
                             ? TVnButtonStyle::Flat
                             : static_cast<TVnButtonStyle>(v);
                break;
            case TRecordField::Kind:
                kind_ = static_cast<TVnButtonKind>(v);
                break;
            case TRecordField::Top:
                top_ = v;
                break;
            case TRecordField::Left:
                left_ = v;
                break;
            case TRecordField::Height:
                height_ = v;
                break;
            case TRecordField::Width:
                // Width also sets the remembered width that SetWidth keeps.
                width_ = hiddenWidth_ = v;
                break;
            case TRecordField::ImageIndex:
                imageIndex_ = v;
                break;
            case TRecordField::Enabled:
                SetFlag(bfEnabled, v != 0);
                break;
            case TRecordField::InSet:
                SetFlag(bfInSet, v != 0);
                break;
            case TRecordField::AnchorKind:
                anchorKind_ = static_cast<TVnAnchorKind>(v);
                break;
            case TRecordField::DisabledStyle:
                disabledStyle_ = static_cast<TVnDisabledStyle>(v);
                break;
            case TRecordField::WindowCoordinates:
                SetFlag(bfWindowCoordinates, v != 0);
                break;
            case TRecordField::TrackWhenLatched:
                SetFlag(bfTrackWhenLatched, v != 0);
                break;
        }
    }
}

QByteArray TVnEditButton::WriteData() const {
    // Starts zero-filled, so any bytes no slot covers are written as 0; flags are stored as 0 or
    // 1.
    QByteArray r(kRecordSize, '\0');
    for (const TRecordSlot& slot : kRecordSlots) {
        int32_t v = 0;
        switch (slot.Field) {
            case TRecordField::Layout:
                v = static_cast<int32_t>(layout_);
                break;
            case TRecordField::Data:
                v = data_;
                break;
            case TRecordField::ButtonStyle:
                v = static_cast<int32_t>(style_);
                break;
            case TRecordField::Kind:
                v = static_cast<int32_t>(kind_);
                break;
            case TRecordField::Top:
                v = top_;
                break;
            case TRecordField::Left:
                v = left_;
                break;
            case TRecordField::Height:
                v = height_;
                break;
            case TRecordField::Width:
                v = width_;
                break;
            case TRecordField::ImageIndex:
                v = imageIndex_;
                break;
            case TRecordField::Enabled:
                v = Enabled() ? 1 : 0;
                break;
            case TRecordField::InSet:
                v = Flag(bfInSet) ? 1 : 0;
                break;
            case TRecordField::AnchorKind:
                v = static_cast<int32_t>(anchorKind_);
                break;
            case TRecordField::DisabledStyle:
                v = static_cast<int32_t>(disabledStyle_);
                break;
            case TRecordField::WindowCoordinates:
                v = WindowCoordinates() ? 1 : 0;
                break;
            case TRecordField::TrackWhenLatched:
                v = Flag(bfTrackWhenLatched) ? 1 : 0;
                break;
        }
        PutSlot(r, slot, v);
    }
    return r;
}

// ---- the set --------------------------------------------------------------------------------------

TVnEditButtons::TVnEditButtons(QWidget* control) : QObject(control), control_(control) {}

TVnEditButtons::~TVnEditButtons() {
    // The destroying mark comes first, so Changed stays silent from here on. Buttons destroyed by
    // the clear below still have this set as their holder, but their bcDestroying reports only
    // clear pointers that are already null.
    MarkDestroying();
    UnhookControl();
    active_ = focused_ = nullptr;
    buttons_.clear();
}

void TVnEditButtons::HookControl() {
    // Does nothing without a control or when already hooked, so the filter is never installed
    // twice.
    if (!control_ || !GetSetFlag(sfUnhooked)) return;
    control_->installEventFilter(this);
    // Mouse tracking delivers MouseMove without a held button, which hot tracking depends on.
    control_->setMouseTracking(true);
    SetSetFlag(sfUnhooked, false);
}

void TVnEditButtons::UnhookControl() {
    if (control_ && !GetSetFlag(sfUnhooked)) control_->removeEventFilter(this);
    SetSetFlag(sfUnhooked, true);
}

// Takes ownership and appends the button. Its name and index follow its position, for example the
// third button is "Button2" with index 2, and it takes the set's anchor, coordinate flag, images
// and default colour.
TVnEditButton* TVnEditButtons::AddButton(std::unique_ptr<TVnEditButton> button) {
    TVnEditButton* b = button.get();
    buttons_.push_back(std::move(button));
    b->SetHolder(this);
    b->SetName(QStringLiteral("%1%2").arg(QStringLiteral("Button")).arg(Count() - 1));
    b->SetFlag(bfInSet, true);
    b->SetAnchorKind(defaultAnchor_);
    b->SetFlag(bfWindowCoordinates, GetSetFlag(sfWindowCoordinatesForNew));
    b->SetImages(images_);
    b->SetIndex(Count() - 1);
    b->SetColor(defaultColor_);
    Changed();
    return b;
}

void TVnEditButtons::Clear() {
    active_ = focused_ = nullptr;
    // Swapping first leaves buttons_ empty while the old buttons are destroyed, and detaching
    // their holder keeps their destructors from calling back into the set.
    std::vector<std::unique_ptr<TVnEditButton>> old;
    old.swap(buttons_);
    for (auto& b : old) b->SetHolder(nullptr);
    old.clear();
    if (control_) control_->update();
    Changed();
}

// A linear search returning -1 for null or for a button not in the set; MouseEvent uses it to
// detect buttons removed during a click.
int TVnEditButtons::IndexOf(const TVnEditButton* button) const {
    for (int i = 0; i < Count(); ++i)
        if (buttons_[i].get() == button) return i;
    return -1;
}

void TVnEditButtons::Renumber() {
    for (int i = 0; i < Count(); ++i) buttons_[i]->SetIndex(i);
}

void TVnEditButtons::MoveButton(int fromIndex, int toIndex) {
    // Equal or out-of-range indices are ignored.
    if (fromIndex == toIndex || fromIndex < 0 || fromIndex >= Count() || toIndex < 0 || toIndex >= Count())
        return;
    auto moved = std::move(buttons_[fromIndex]);
    buttons_.erase(buttons_.begin() + fromIndex);
    // The later buttons shift around the moved one. For example, [A, B, C] with 0 to 2 becomes [B,
    // C] after the erase and then [B, C, A].
    buttons_.insert(buttons_.begin() + toIndex, std::move(moved));
    Renumber();
    Changed();
}

void TVnEditButtons::PutButton(int index, std::unique_ptr<TVnEditButton> button) {
    // A bad index or null button is ignored, and the caller's button is then freed with the
    // unique_ptr.
    if (index < 0 || index >= Count() || !button) return;
    TVnEditButton* old = buttons_[index].get();
    // The set's pointers to the old button are cleared before the assignment below destroys it.
    if (active_ == old) active_ = nullptr;
    if (focused_ == old) focused_ = nullptr;
    old->SetHolder(nullptr);
    buttons_[index] = std::move(button);
    // Unlike AddButton, only the holder and index are set on the new button.
    buttons_[index]->SetHolder(this);
    buttons_[index]->SetIndex(index);
    Changed();
}

QPoint TVnEditButtons::ClientOrigin() const {
    return control_ ? control_->contentsRect().topLeft() : QPoint();
}

TVnEditButton* TVnEditButtons::ButtonAt(QPoint windowPoint) const {
    const QPoint origin = ClientOrigin();
    for (const auto& b : buttons_) {
        // Each button is tested in its own coordinate system; the first hit in list order wins
        // where buttons overlap.
        const QPoint p = b->WindowCoordinates() ? windowPoint : windowPoint - origin;
        if (b->PointIn(p.x(), p.y())) return b.get();
    }
    return nullptr;
}

TRect TVnEditButtons::GetButtonsRect() const {
    QRect all;
    for (const auto& b : buttons_)
        if (b->IsVisible()) all = all.united(b->WindowRect().ToQRect());
    return TRect::FromQRect(all);
}

bool TVnEditButtons::IsButtonVisible(const TVnEditButton* button) const {
    return button && button->IsVisible() && control_ && control_->isVisible();
}

void TVnEditButtons::EndPaintLock() {
    // Only the last unlock repaints, and only when the paint-on-erase flag is set.
    if (paintLock_ > 0 && --paintLock_ == 0 && GetSetFlag(sfPaintOnErase)) RepaintAll();
}

int TVnEditButtons::MaxGlyphWidth() {
    maxGlyphWidth_ = 0;
    // Recomputed on every call and cached in maxGlyphWidth_; separators do not count.
    for (const auto& b : buttons_)
        if (!b->IsSeparator()) maxGlyphWidth_ = std::max(maxGlyphWidth_, b->GlyphSize().width());
    return maxGlyphWidth_;
}

QRegion TVnEditButtons::GetHitRegion() const {
    QRegion region;
    // The handler may fill the region; left empty, it means no clipping in PaintTo.
    if (OnGetRegion) OnGetRegion(const_cast<TVnEditButtons*>(this), region);
    return region;
}

void TVnEditButtons::RepaintAll() {
    if (!control_ || IsPaintLocked()) return;
    const TRect r = GetButtonsRect();
    if (!r.IsEmpty()) control_->update(r.ToQRect());
}

void TVnEditButtons::ButtonChanged(TVnEditButton* button, TVnButtonChange what) {
    // A dying button only needs the set's pointers to it cleared; there is nothing to repaint.
    if (what == TVnButtonChange::bcDestroying) {
        if (focused_ == button) focused_ = nullptr;
        if (active_ == button) active_ = nullptr;
        return;
    }
    // Every kind of change repaints unless the set is locked, but only general, image and font
    // changes reach OnChange; bounds, state and enabled changes only repaint.
    if (!IsPaintLocked()) button->Repainted();
    if (what == TVnButtonChange::bcGeneral || what == TVnButtonChange::bcImages ||
        what == TVnButtonChange::bcFont)
        Changed();
}

void TVnEditButtons::Changed() {
    if (!GetSetFlag(sfDestroying) && OnChange) OnChange(this);
}

// dx and dy are the change in the control's size. The paint lock silences each button's own
// repaint, and a single update of the whole control follows when the paint-on-erase flag is set.
void TVnEditButtons::AnchorButtons(int dx, int dy) {
    BeginPaintLock();
    for (const auto& b : buttons_) {
        int l = b->Left(), t = b->Top(), w = b->Width(), h = b->Height();
        switch (b->AnchorKind()) {
            case TVnAnchorKind::MoveRight:
                l += dx;
                break;
            case TVnAnchorKind::MoveDown:
                t += dy;
                break;
            case TVnAnchorKind::MoveRightDown:
                l += dx;
                t += dy;
                break;
            case TVnAnchorKind::StretchHorz:
                w += dx;
                break;
            case TVnAnchorKind::MoveDownStretchHorz:
                t += dy;
                w += dx;
                break;
            case TVnAnchorKind::StretchVert:
                h += dy;
                break;
            case TVnAnchorKind::MoveRightStretchVert:
                l += dx;
                h += dy;
                break;
            case TVnAnchorKind::StretchBoth:
                w += dx;
                h += dy;
                break;
            case TVnAnchorKind::CenterHorz:
                // Centred buttons move by half the growth, rounded toward zero: dx = 11 moves them
                // 5, and dx = -11 moves them -5.
                l += dx / 2;
                break;
            case TVnAnchorKind::MoveRightCenterVert:
                l += dx;
                t += dy / 2;
                break;
            default:
                // Buttons with any other anchor kind keep their bounds unchanged.
                continue;
        }
        b->SetBoundsRect(l, t, w, h);
    }
    // The lock taken at the start is released directly, so EndPaintLock's RepaintAll does not run
    // here.
    paintLock_--;
    if (GetSetFlag(sfPaintOnErase) && control_) control_->update();
}

bool TVnEditButtons::HasTransparentButtons() const {
    return std::any_of(buttons_.begin(), buttons_.end(),
                       [](const auto& b) { return b->Option(boParentBackground); });
}

void TVnEditButtons::PaintButtons(QPainter& canvas, TVnPaintWhich which) {
    if (IsPaintLocked()) return;
    for (const auto& b : buttons_) {
        const bool transparent = b->Option(boParentBackground);
        // Lets callers paint parent-background buttons and opaque ones in separate passes; All
        // paints every button.
        if ((which == TVnPaintWhich::Transparent && !transparent) ||
            (which == TVnPaintWhich::Opaque && transparent))
            continue;
        b->PaintTo(canvas);
    }
}

void TVnEditButtons::SetImages(const TImageList* value) {
    // Also kept for buttons added later through AddButton.
    images_ = value;
    for (const auto& b : buttons_) b->SetImages(value);
}

void TVnEditButtons::SetDefaultColor(TColor value) {
    if (value == defaultColor_) return;
    // Only buttons still showing the old default follow the new one. For example, with the default
    // changing from clBtnFace to clWindow, a clBtnFace button turns clWindow while a red one stays
    // red.
    for (const auto& b : buttons_)
        if (b->Color() == defaultColor_) b->SetColor(value);
    defaultColor_ = value;
}

void TVnEditButtons::UpdateHotState() {
    // Without a control, a point outside every button is used, so all tracked buttons go Normal.
    const QPoint cursor = control_ ? control_->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    const QPoint origin = ClientOrigin();
    for (const auto& b : buttons_) {
        b->SetFlag(bfPressed, false);
        // Latched buttons keep their Down state unless they are set to track the pointer while
        // latched.
        if (b->Latched() && !b->Flag(bfTrackWhenLatched)) continue;
        const QPoint p = b->WindowCoordinates() ? cursor : cursor - origin;
        // Goes through SetState, so OnStateChange can still veto each change.
        b->SetState(b->PointIn(p.x(), p.y()) ? TVnButtonState::Hot : TVnButtonState::Normal);
    }
    active_ = nullptr;
}

bool TVnEditButtons::Selectable(const TVnEditButton* b) const {
    return b->IsVisible() && !b->IsSeparator() && b->Option(boTabStop);
}

// Steps from index, not including it, and wraps around, trying each button at most once. For
// example, n = 4 and index 3 forward tries 0 first; index -1 forward also starts at 0. If none is
// selectable, nothing changes.
void TVnEditButtons::SelectButton(int index, bool forward) {
    const int n = Count();
    if (n == 0) return;
    int i = index;
    for (int step = 0; step < n; ++step) {
        i = forward ? (i + 1) % n : (i <= 0 ? n - 1 : i - 1);
        // Keeps the index in range when a negative start makes the modulo negative.
        if (i < 0) i = 0;
        TVnEditButton* b = buttons_[i].get();
        if (!Selectable(b)) continue;
        // The previously active button is set back to Normal so that only one looks hot.
        if (active_ && active_ != b) active_->SetState(TVnButtonState::Normal);
        active_ = b;
        b->SetState(TVnButtonState::Hot);
        return;
    }
}

void TVnEditButtons::FocusButton(int index, bool forward) {
    SelectButton(index, forward);
    // If no button was selectable, the focus moves to whichever button was already active.
    focused_ = active_;
}

bool TVnEditButtons::MouseEvent(int x, int y, bool moving, bool held) {
    if (buttons_.empty()) return false;
    // While any button is pressed, only pressed buttons receive the event. For example, after a
    // press on A, dragging over B leaves B Normal.
    const bool anyPressed =
        std::any_of(buttons_.begin(), buttons_.end(), [](const auto& b) { return b->Pressed(); });
    const QPoint origin = ClientOrigin();
    TVnEditButton* under = nullptr;
    bool changed = false;
    // A click may clear or rebuild the set, so the buttons taking part are listed first.
    std::vector<TVnEditButton*> part;
    for (const auto& b : buttons_)
        if (!anyPressed || b->Pressed()) part.push_back(b.get());
    for (TVnEditButton* b : part) {
        if (IndexOf(b) < 0) continue;  // gone through an earlier button's click
        const QPoint p = b->WindowCoordinates() ? QPoint(x, y) : QPoint(x, y) - origin;
        if (b->MouseEvent(p.x(), p.y(), moving, held)) changed = true;
        // under becomes the last taking part button that still exists and contains the point.
        if (IndexOf(b) >= 0 && b->PointIn(p.x(), p.y())) under = b;
    }
    // A press over a button makes it the focused one.
    if (!moving && held && under) focused_ = under;
    TVnEditButton* old = IndexOf(active_) >= 0 ? active_ : nullptr;
    if (under != old) {
        active_ = under;
        // The new button under the pointer hears true; the old one hears false only when no button
        // is under the pointer.
        if (under && under->OnHotChange) under->OnHotChange(under, true);
        if (!under && old && old->OnHotChange) old->OnHotChange(old, false);
    }
    // True only when some state changed and the pointer is over a button.
    return changed && under;
}

bool TVnEditButtons::KeyDown(int key, Qt::KeyboardModifiers shift) {
    // Keyboard mode marks that keys drive the selection; the next mouse move leaves it.
    if (!GetSetFlag(sfKeyboardNavigation) || buttons_.empty()) return false;
    SetSetFlag(sfKeyboardMode, true);
    const int current = IndexOf(active_);
    switch (key) {
        case Qt::Key_Tab:
            SelectButton(current, !(shift & Qt::ShiftModifier));
            return true;
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_Up:
            SelectButton(current, false);
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_Down:
            SelectButton(current, true);
            return true;
        case Qt::Key_Home:
            // Starting from -1 forward selects the first selectable button.
            SelectButton(-1, true);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Returns true even with no active or enabled button, so Enter is still consumed.
            if (active_ && active_->Enabled()) active_->Click();
            return true;
        default:
            return false;
    }
}

QByteArray TVnEditButtons::WriteData() const {
    // Layout: an int32 count, then for each button an int32 record size, a uint32 of string
    // lengths, the record, the caption with a NUL, and the hint with a NUL if there is one.
    QByteArray out(4, '\0');
    qToLittleEndian<int32_t>(Count(), out.data());
    for (const auto& b : buttons_) {
        const QByteArray caption = EncodeCp1250(b->Caption());
        const QByteArray hint = EncodeCp1250(b->Hint());
        QByteArray head(8, '\0');
        qToLittleEndian<int32_t>(TVnEditButton::kRecordSize, head.data());
        // Lengths include the NUL: the caption in the low 16 bits, the hint in the high 16 bits,
        // or 0 without a hint. For example, caption "OK" with no hint gives 3, followed by the
        // bytes O, K, NUL.
        const uint32_t lengths = static_cast<uint32_t>(caption.size() + 1) |
                                 (hint.isEmpty() ? 0u : static_cast<uint32_t>(hint.size() + 1) << 16);
        qToLittleEndian<uint32_t>(lengths, head.data() + 4);
        out += head;
        out += b->WriteData();
        out += caption;
        out += '\0';
        if (!hint.isEmpty()) {
            out += hint;
            out += '\0';
        }
    }
    return out;
}

void TVnEditButtons::ReadData(const QByteArray& data) {
    // The old buttons are dropped first, so a stream that breaks off leaves only the buttons read
    // before the break.
    Clear();
    if (data.size() < 4) return;
    const int32_t count = qFromLittleEndian<int32_t>(data.constData());
    qsizetype pos = 4;
    // A damaged stream ends the list where it breaks off instead of reading beyond its end.
    for (int32_t i = 0; i < count && pos + 8 <= data.size(); ++i) {
        const int32_t size = qFromLittleEndian<int32_t>(data.constData() + pos);
        const uint32_t lengths = qFromLittleEndian<uint32_t>(data.constData() + pos + 4);
        pos += 8;
        const int captionLength = static_cast<int>(lengths & 0xFFFF),
                  hintLength = static_cast<int>(lengths >> 16);
        // A negative size, or strings that would run past the data, ends the list.
        if (size < 0 || pos + size + captionLength + hintLength > data.size()) break;
        TVnEditButton* b = AddButton();
        // Only the first kRecordSize bytes are read, but the position still moves by the full
        // stored size, so longer records from the stream are skipped over.
        b->ReadData(data.mid(pos, std::min<int32_t>(size, TVnEditButton::kRecordSize)));
        pos += size;
        // The trailing NUL is dropped by reading one byte less; a length of 0 leaves the caption
        // empty.
        if (captionLength > 0) b->SetCaption(DecodeCp1250(data.mid(pos, captionLength - 1)));
        pos += captionLength;
        if (hintLength > 0) b->SetHint(DecodeCp1250(data.mid(pos, hintLength - 1)));
        pos += hintLength;
    }
}

bool TVnEditButtons::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    // Events of other objects, or arriving while the set is being destroyed or is unhooked, are
    // left alone.
    if (GetSetFlag(sfDestroying) || GetSetFlag(sfUnhooked)) return false;
    switch (event->type()) {
        case QEvent::Paint: {
            if (!GetSetFlag(sfPaintOnPaint) || inPaint_ || buttons_.empty()) return false;
            // The control paints first; the buttons go on top within the same paint.
            inPaint_ = true;
            static_cast<QObject*>(control_.data())->event(event);
            {
                QPainter canvas(control_);
                PaintButtons(canvas, TVnPaintWhich::All);
            }
            inPaint_ = false;
            // The event is consumed because the control has already painted, and a second pass
            // would cover the buttons.
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            for (const auto& b : buttons_)
                if (b->Option(boRepaintOnFocus)) b->Repaint();
            return false;
        case QEvent::Resize: {
            const auto* e = static_cast<QResizeEvent*>(event);
            // The first resize has no valid old size, so the buttons are only moved on later
            // resizes. For example, going from 200x20 to 250x20 anchors them with dx = 50 and dy =
            // 0.
            if (e->oldSize().isValid()) {
                const QSize d = e->size() - e->oldSize();
                if (!d.isNull()) AnchorButtons(d.width(), d.height());
            }
            return false;
        }
        case QEvent::Show:
            RepaintAll();
            return false;
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (GetSetFlag(sfKeyboardMode)) {
                SetSetFlag(sfKeyboardMode, false);
                // Leaving keyboard mode repaints the active button, whose look depended on that
                // mode.
                if (active_) active_->Repaint();
            }
            MouseEvent(e->position().toPoint().x(), e->position().toPoint().y(), true,
                       e->buttons() & Qt::LeftButton);
            UpdateCursor(e->position().toPoint());
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            const QPoint p = e->position().toPoint();
            // Presses over a button are consumed, so the control does not also react to them;
            // presses elsewhere pass through. A double click counts as another press.
            const bool over = ButtonAt(p) != nullptr;
            if (over) SetSetFlag(sfMousePressed, true);
            MouseEvent(p.x(), p.y(), false, true);
            return over;
        }
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            SetSetFlag(sfMousePressed, false);
            const QPoint p = e->position().toPoint();
            const bool over = ButtonAt(p) != nullptr;
            MouseEvent(p.x(), p.y(), false, false);
            // Like a press, a release over a button is consumed; the pressed mark is cleared first
            // either way.
            return over;
        }
        case QEvent::Leave:
            // Windows tells nothing when the pointer leaves, but here hot buttons have to cool down.
            if (!GetSetFlag(sfMousePressed)) MouseEvent(INT_MIN / 2, INT_MIN / 2, true, false);
            UpdateCursor(QPoint(INT_MIN / 2, INT_MIN / 2));
            return false;
        case QEvent::KeyPress: {
            const auto* e = static_cast<QKeyEvent*>(event);
            return KeyDown(e->key(), e->modifiers());
        }
        default:
            return false;
    }
}

void TVnEditButtons::UpdateCursor(QPoint windowPoint) {
    if (!control_) return;
    TVnEditButton* button = ButtonAt(windowPoint);
    // Disabled buttons and buttons without a cursor of their own leave the control's cursor in
    // place.
    const std::optional<QCursor> wanted =
        button && button->Enabled() ? button->GetCursor() : std::optional<QCursor>();
    if (wanted) {
        if (!cursorOverridden_) {
            // The control's own cursor, and whether it had one set at all, are saved only on the
            // first override, so that leaving the buttons restores it exactly, including unsetting
            // it if it had none.
            controlHadCursor_ = control_->testAttribute(Qt::WA_SetCursor);
            controlCursor_ = control_->cursor();
            cursorOverridden_ = true;
        }
        control_->setCursor(*wanted);
    } else if (cursorOverridden_) {
        cursorOverridden_ = false;
        if (controlHadCursor_)
            control_->setCursor(controlCursor_);
        else
            control_->unsetCursor();
    }
}
