/*
 * Floating popup windows that never take the focus are placed relative to an owner widget, each
 * with a separate shadow window, a mouse-driven move-or-size loop and a message window subclass.
 * ShowPopup asks Place for a position, which calls CalcPlacement with the owner's global geometry,
 * then sets the geometry and mask, shows and raises the window, and re-lays the shadow through
 * UpdateShadow. The shadow's setters report back through ShadowChanged, so the popup and its
 * shadow stay in step. TVnPopupTracker filters every application event and holds the mouse grab on
 * the popup until a left release applies the outline or Escape or a left press drops it.
 * TVnMessageWindow sizes itself to its text, icon and buttons, asks its owner for a show delay,
 * and hides itself, or lets its owner hide it, when its timer runs out.
 */
#include "widgets/VnPopupWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The virtual geometry covers the whole desktop that the primary screen belongs to; with no screen
// at all a fixed 1024x768 area is used instead.
TRect DesktopRect() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return TRect::FromQRect(screen->virtualGeometry());
    return {0, 0, 1024, 768};
}

// Only the primary screen's size, anchored at the origin whatever its real position, with the same
// fallback as DesktopRect.
TRect PrimaryScreenRect() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return {0, 0, screen->size().width(), screen->size().height()};
    return {0, 0, 1024, 768};
}

// Whole numbers as the platform rounds them: halves go to the even neighbour.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Shared by the popup and its shadow so both float alike: frameless, kept on top, never focused
// and without a platform shadow.
constexpr Qt::WindowFlags kFloatingFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;

}  // namespace

// The static local registers the type once, so every call returns the same id.
QEvent::Type TVnPopupPlacementEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// ---- shadow -----------------------------------------------------------------------------------------

TVnControlShadow::TVnControlShadow(TVnPopupWindow* popup)
    : QWidget(popup, kFloatingFlags | Qt::WindowTransparentForInput), popup_(popup) {
    setObjectName(QStringLiteral("Shadow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

// The setters call this only when a value really changes, so the popup re-lays its shadow once per
// change.
void TVnControlShadow::Notify() {
    if (popup_) popup_->ShadowChanged(this);
}

void TVnControlShadow::SetAngle(int value) {
    if (value == angle_) return;
    angle_ = value;
    Notify();
}

void TVnControlShadow::SetDistance(unsigned value) {
    if (value == distance_) return;
    distance_ = value;
    Notify();
}

void TVnControlShadow::SetSize(unsigned value) {
    if (value == size_) return;
    size_ = value;
    Notify();
}

void TVnControlShadow::SetShadowVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    Notify();
}

void TVnControlShadow::SetShadowRegion(const QRegion& region) {
    shadowRegion_ = region;
    update();
}

// Worked example: angle 45 and distance 10 give cos = sin = 0.707, so the offset is (-7, 7), down
// and to the left; angle 0 gives (-10, 0). A hidden shadow has no offset.
QPoint TVnControlShadow::ShadowOffset() const {
    if (!visible_) return {};
    const double angle = angle_ * M_PI / 180.0;
    return {RoundEven(-std::cos(angle) * distance_), RoundEven(std::sin(angle) * distance_)};
}

void TVnControlShadow::ShowShadow() {
    // An empty or hidden shadow is never shown.
    if (!visible_ || width() <= 0 || height() <= 0) return;
    show();
    // Just below the popup: the popup goes back on top of it.
    if (popup_) popup_->raise();
}

void TVnControlShadow::HideShadow() { hide(); }

// Pixel (x, y) of the result reads pixel (x + 1, y + 1) of the light image, which undoes the (1,
// 1) drawing offset. White becomes alpha 0 and black becomes alpha 255, so a grey with green 128
// gives alpha 127.
QImage TVnControlShadow::RenderShadow() const {
    // The soft shadow is rendered on white and its darkness becomes the alpha of a black window, so
    // that whatever lies under the popup shows through as through the platform's screen copy.
    QImage light(width() + 3, height() + 3, QImage::Format_RGB32);
    light.fill(Qt::white);
    DrawSoftShadow(light, shadowRegion_, clWhite, clBlack, static_cast<int>(size_), blendLevel_, QPoint(1, 1),
                   false);
    QImage out(width(), height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(light.constScanLine(y + 1));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) line[x] = qRgba(0, 0, 0, 255 - qGreen(in[x + 1]));
    }
    return out;
}

// If the window system activates the shadow, the activation is handed back to the owner's form.
bool TVnControlShadow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && popup_ && popup_->OwnerControl()) {
        QWidget* form = popup_->OwnerControl()->window();
        if (form && form->isVisible()) form->activateWindow();
    }
    return QWidget::event(event);
}

void TVnControlShadow::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter canvas(this);
    // Source mode replaces the window's pixels, alpha included, so a fresh frame is not blended
    // over the last one.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.drawImage(0, 0, RenderShadow());
}

// ---- popup ------------------------------------------------------------------------------------------

TVnPopupWindow::TVnPopupWindow(QWidget* owner) : QWidget(owner, kFloatingFlags), owner_(owner) {
    // The popup is created hidden. The shadow is a child QObject and so is deleted with the popup,
    // yet its window flags make it a separate top-level window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    shadow_ = new TVnControlShadow(this);
    hide();
}

// Removing the form's filter keeps the form from calling into a destroyed popup.
TVnPopupWindow::~TVnPopupWindow() {
    if (shown_) HidePopup();
    SetParentFormHook(false);
}

void TVnPopupWindow::SetColor(TColor value) {
    color_ = value;
    update();
}

// A shown popup is re-placed at once in its new placement.
void TVnPopupWindow::SetPlacement(TVnPopupPlacement value) {
    if (value == placement_) return;
    placement_ = value;
    if (shown_) ShowPopup();
}

// Returns -1 when the position comes straight from popupRect, 0 when a placement is used without
// fitting, and otherwise FitToScreen's result, which callers store as the placement result.
// Without an owner and with fitting, the rect is clamped to the primary screen: a 300x200 popup at
// (1800, 50) on a 1920x1080 screen goes to left = max(min(1800, 1620), 0) = 1620.
int TVnPopupWindow::CalcPlacement(TVnPopupPlacement placement, const TVnOwnerGeometry* owner,
                                  const TRect& popupRect, bool fit, const TRect& desktop,
                                  const TRect& primaryScreen, QPoint& position) {
    const int w = popupRect.Width(), h = popupRect.Height();
    if (!owner) {
        int left = popupRect.Left, top = popupRect.Top;
        if (fit) {
            left = std::max(std::min(left, primaryScreen.Right - w), 0);
            top = std::max(std::min(top, primaryScreen.Bottom - h), 0);
        }
        position = {left, top};
        return -1;
    }
    const QRect& outer = owner->Outer;
    const QRect& client = owner->Client;
    const int outerRight = outer.x() + outer.width(), outerBottom = outer.y() + outer.height();
    QPoint p;
    switch (placement) {
        case TVnPopupPlacement::Below:
            p = {outer.x(), outerBottom};
            break;
        case TVnPopupPlacement::BelowRight:
            p = {outerRight - w, outerBottom};
            break;
        // For ClientPoint, the Left and Top of popupRect are an offset from the owner's client
        // top-left rather than a screen position.
        case TVnPopupPlacement::ClientPoint:
            p = client.topLeft() + QPoint(popupRect.Left, popupRect.Top);
            break;
        case TVnPopupPlacement::Right:
            p = {client.x() + client.width(), outer.y()};
            break;
        // Any other placement puts the popup at popupRect's own top-left in screen coordinates,
        // unfitted.
        default:
            position = {popupRect.Left, popupRect.Top};
            return -1;
    }
    if (!fit) {
        position = p;
        return 0;
    }
    // The offsets make the toolkit's fitting put a raised popup on the owner's top edge and a popup
    // pushed from the right beside the owner's left edge where the placement hangs on the owner.
    QPoint offset;
    if (placement == TVnPopupPlacement::Below || placement == TVnPopupPlacement::BelowRight)
        offset.setY(desktop.Bottom - outer.y());
    if (placement == TVnPopupPlacement::Right) offset.setX(desktop.Right - outer.x());
    TRect r{p.x(), p.y(), p.x() + w, p.y() + h};
    const int result = ::FitToScreen(r, w, h, offset, desktop);
    position = {r.Left, r.Top};
    return result;
}

// Outer is the whole owner in global coordinates. Client is its contents rect, or for a scroll
// area its viewport, mapped to global coordinates as well.
TVnOwnerGeometry TVnPopupWindow::OwnerGeometry(const QWidget* owner) {
    TVnOwnerGeometry g;
    g.Outer = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    QRect client = owner->contentsRect();
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(owner))
        client = area->viewport()->geometry();
    g.Client = QRect(owner->mapToGlobal(client.topLeft()), client.size());
    return g;
}

// The owner's geometry is read on every call, so each placement follows the owner wherever it has
// moved.
int TVnPopupWindow::Place(QPoint& position) const {
    if (!owner_)
        return CalcPlacement(placement_, nullptr, popupRect_, fitToScreen_, DesktopRect(),
                             PrimaryScreenRect(), position);
    const TVnOwnerGeometry g = OwnerGeometry(owner_);
    return CalcPlacement(placement_, &g, popupRect_, fitToScreen_, DesktopRect(), PrimaryScreenRect(),
                         position);
}

// The base shape is the full rectangle; the message window overrides this for its rounded and
// balloon shapes.
QRegion TVnPopupWindow::GetPopupRegion() { return QRegion(rect()); }

bool TVnPopupWindow::ParentFormWndProc(QEvent* event) {
    // The form stays active by itself, since the popup never takes the focus; what is left is a
    // press on the form's title bar, which hides the popup unless the form is minimised.
    if (event->type() == QEvent::NonClientAreaMouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // The filter always returns false, so the form still handles every press itself.
        if (e->button() == Qt::LeftButton && hookedForm_ && !hookedForm_->isMinimized()) HidePopup();
    }
    return false;
}

// Turning the hook on needs hooking enabled, an owner and no current hook, and it is skipped when
// the owner's window is the popup itself. Turning it off removes the filter, and a repeated call
// does nothing.
void TVnPopupWindow::SetParentFormHook(bool on) {
    if (on) {
        if (!hookParentForm_ || hookedForm_ || !owner_) return;
        hookedForm_ = owner_->window();
        if (hookedForm_ == this) {
            hookedForm_ = nullptr;
            return;
        }
        hookedForm_->installEventFilter(this);
    } else if (hookedForm_) {
        hookedForm_->removeEventFilter(this);
        hookedForm_ = nullptr;
    }
}

bool TVnPopupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hookedForm_ && watched != this) {
        // Whatever the popup does with the form's event must not break the form's own handling.
        try {
            return ParentFormWndProc(event);
        } catch (...) {
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TVnPopupWindow::event(QEvent* event) {
    // A window system that activates every window it shows is overruled: the activation goes back
    // to the owner's form, which keeps its focused control.
    if (event->type() == QEvent::WindowActivate && owner_) {
        QWidget* form = owner_->window();
        if (form && form != this && form->isVisible()) form->activateWindow();
    }
    return QWidget::event(event);
}

// A click brings the popup back above its shadow and any other floating window.
void TVnPopupWindow::mousePressEvent(QMouseEvent* event) {
    raise();
    QWidget::mousePressEvent(event);
}

// The base popup paints nothing; the message window paints itself using Color().
void TVnPopupWindow::paintEvent(QPaintEvent*) {}

// Unlike SetBounds, a shown popup goes through the whole ShowPopup path, so the owner notice and
// the mask are redone as well.
void TVnPopupWindow::SetPopupBounds(int left, int top, int width, int height) {
    popupRect_ = {left, top, left + width, top + height};
    if (shown_)
        ShowPopup();
    else
        setGeometry(left, top, width, height);
}

void TVnPopupWindow::SetBounds(int left, int top, int width, int height) {
    // The shadow is hidden first so it does not linger at the old spot while the popup moves.
    if (shown_) shadow_->HideShadow();
    popupRect_ = {left, top, left + width, top + height};
    if (shown_) {
        // The requested place may be a point of the owner; the window goes where the placement says.
        QPoint p;
        const int result = Place(p);
        setGeometry(p.x(), p.y(), width, height);
        // A -1 result keeps the placement result from before.
        if (result != -1) SetPlacementResult(result);
    } else {
        setGeometry(left, top, width, height);
    }
    UpdateShadow(shown_);
}

// Does nothing for an empty popupRect, or when the popup is neither shown nor about to be shown.
// The shadow window sits at the popup's position plus the subclass's extra offset and the angle
// offset.
void TVnPopupWindow::UpdateShadow(bool showAfter) {
    if (popupRect_.Width() <= 0 || popupRect_.Height() <= 0) return;
    if (!shown_ && !showAfter) return;
    QPoint p;
    const int result = Place(p);
    if (result != -1) placementResult_ = result;
    const QRegion region = GetPopupRegion();
    const QRect box = region.boundingRect();
    const QPoint extra = GetShadowOffset();
    const QPoint offset = shadow_->ShadowOffset();
    shadow_->setGeometry(QRect(p + extra + offset, box.size()));
    shadow_->SetShadowRegion(region);
    // The mask keeps only the shadow not covered by the popup. Example: a 100x50 region with
    // offset (-7, 7) puts the popup at (7, -7) in shadow coordinates, leaving a 7-pixel strip on
    // the left and another along the bottom.
    shadow_->setMask(region.subtracted(region.translated(-offset)));
    if (showAfter) shadow_->ShowShadow();
}

void TVnPopupWindow::ShadowChanged(TVnControlShadow* shadow) {
    // Changes to a hidden popup's shadow wait for the next ShowPopup, which lays the shadow out
    // anew.
    if (shadow != shadow_ || !shown_) return;
    if (shadow_->ShadowVisible())
        UpdateShadow(true);
    else
        shadow_->HideShadow();
}

void TVnPopupWindow::ShowPopup() {
    // On the first show only, the shadow is laid out but not yet shown, and the form hook is
    // installed; a re-show from SetPlacement or SetPopupBounds skips both.
    if (!shown_) {
        if (shadow_->ShadowVisible()) UpdateShadow(false);
        SetParentFormHook(true);
    }
    QPoint p;
    const int result = Place(p);
    if (owner_) {
        // The owner receives the target position synchronously, before the popup's geometry
        // changes.
        TVnPopupPlacementEvent notice(this, p.x(), p.y());
        QCoreApplication::sendEvent(owner_, &notice);
    }
    // An empty popupRect dimension falls back to the widget's current size.
    const QSize size(popupRect_.Width() > 0 ? popupRect_.Width() : width(),
                     popupRect_.Height() > 0 ? popupRect_.Height() : height());
    setGeometry(QRect(p, size));
    const QRegion region = GetPopupRegion();
    if (region == QRegion(rect()))
        clearMask();
    else
        setMask(region);
    show();
    raise();
    if (result != -1) SetPlacementResult(result);
    shown_ = true;
    // ShowShadow raises the popup again, so the popup ends up above its freshly shown shadow.
    if (shadow_->ShadowVisible()) UpdateShadow(true);
}

void TVnPopupWindow::HidePopup() {
    // The hook goes first so a further title-bar press cannot call HidePopup again; the shadow is
    // hidden before the popup.
    SetParentFormHook(false);
    shadow_->HideShadow();
    hide();
    shown_ = false;
}

// ---- move-and-size loop ------------------------------------------------------------------------------

void TVnPopupWindow::TrackPopup(TVnTrackKind kind, QPoint globalStart) {
    // Cancel ends the old loop, and that tracker deletes itself later on the event loop.
    if (tracker_) tracker_->Cancel();
    tracker_ = new TVnPopupTracker(this, kind, globalStart);
}

TVnPopupTracker* TVnPopupWindow::Tracker() const { return tracker_; }

// A parentless window that passes all input through; the tracker deletes it in End.
TVnDragFrameWindow::TVnDragFrameWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("VnDragFrame"));
}

void TVnDragFrameWindow::SetOutline(const QRect& outline) {
    setGeometry(outline.normalized());
    update();
}

void TVnDragFrameWindow::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    // The band the drag frame inverts; a window of its own cannot invert what lies under it, so it is
    // drawn in the colour the inversion uses.
    const QColor band = ToQColor(0x999999);
    const QRect r = rect();
    // The band width is clamped so that a very small outline is simply filled.
    const int w = std::min({kBandWidth, r.width(), r.height()});
    canvas.fillRect(QRect(r.left(), r.top(), r.width(), w), band);
    // QRect::bottom() is top + height - 1, hence the + 1: for a rect with rows 0..99 and w = 3,
    // this band covers rows 97..99.
    canvas.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), band);
    canvas.fillRect(QRect(r.left(), r.top(), w, r.height()), band);
    canvas.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), band);
}

// The tracker is a QObject child of the popup, so it goes with the popup. Its right and bottom
// edges are exclusive: left plus width and top plus height.
TVnPopupTracker::TVnPopupTracker(TVnPopupWindow* popup, TVnTrackKind kind, QPoint globalStart)
    : QObject(popup), popup_(popup), kind_(kind), start_(globalStart) {
    startRect_ = popup->geometry();
    left_ = startRect_.left();
    top_ = startRect_.top();
    right_ = left_ + startRect_.width();
    bottom_ = top_ + startRect_.height();
    frame_ = new TVnDragFrameWindow;
    // The loop's own message window: it stays as long as the loop and never hides by itself.
    message_ = new TVnMessageWindow(nullptr);
    message_->setObjectName(QStringLiteral("VnTrackMessage"));
    message_->SetAutoHide(false);
    message_->SetFitToScreen(false);
    ShowOutline();
    // The application-wide filter sees every event, and the grab keeps mouse moves coming even
    // outside the popup.
    qApp->installEventFilter(this);
    popup->grabMouse();
}

TVnPopupTracker::~TVnPopupTracker() {
    if (active_) End();
}

QRect TVnPopupTracker::Outline() const {
    // Normalizes an outline that was sized past its near edge: left 100 with right 60 gives x 60
    // and width 40.
    return QRect(std::min(left_, right_), std::min(top_, bottom_), std::abs(right_ - left_),
                 std::abs(bottom_ - top_));
}

QString TVnPopupTracker::MessageText(TVnTrackKind kind, const QRect& outline) {
    const QRect r = outline.normalized();
    // Shows "width x height" while sizing and "left, top" while moving.
    return kind == TVnTrackKind::Size ? QString::asprintf("%d x %d", r.width(), r.height())
                                      : QString::asprintf("%d, %d", r.left(), r.top());
}

void TVnPopupTracker::ShowOutline() {
    const QRect r = Outline();
    frame_->SetOutline(r);
    frame_->show();
    message_->SetText(MessageText(kind_, r));
    // The message sits 4 pixels inside the outline's top-left at its current size, and Relayout
    // then fits it to the new text. Having no owner, it is shown at once with no delay.
    message_->SetPopupBounds(r.left() + 4, r.top() + 4, message_->width(), message_->height());
    message_->Relayout();
    if (!message_->Shown()) message_->ShowPopup();
}

void TVnPopupTracker::PointerMoved(QPoint global) {
    if (!active_) return;
    const QPoint d = global - start_;
    // Worked example: start (500, 300) with a start rect of 200x150 at (100, 100), and the pointer
    // at (520, 290), gives d = (20, -10). Moving yields (120, 90) at 200x150; sizing keeps (100,
    // 100) and gives 220x140.
    const int right = startRect_.left() + startRect_.width(), bottom = startRect_.top() + startRect_.height();
    if (kind_ == TVnTrackKind::Move) {
        left_ = startRect_.left() + d.x();
        top_ = startRect_.top() + d.y();
    }
    // Moving carries the far edges along; sizing moves only them, also past the near ones.
    right_ = right + d.x();
    bottom_ = bottom + d.y();
    ShowOutline();
}

void TVnPopupTracker::Apply() {
    if (!active_) return;
    // The target is taken before End, and End runs first so the grab and the filter are gone
    // before the popup moves.
    const QRect target = Outline();
    End();
    if (!popup_) return;
    // Absolute falls to CalcPlacement's default case, so SetBounds puts the popup exactly on the
    // outline.
    popup_->SetPlacement(TVnPopupPlacement::Absolute);
    popup_->SetBounds(target.left(), target.top(), target.width(), target.height());
}

void TVnPopupTracker::Cancel() {
    if (active_) End();
}

void TVnPopupTracker::End() {
    // Cleared first so events arriving during teardown pass straight through the filter.
    active_ = false;
    qApp->removeEventFilter(this);
    if (popup_ && QWidget::mouseGrabber() == popup_) popup_->releaseMouse();
    // The outline and the message go in every case, whatever ended the loop.
    delete frame_;
    frame_ = nullptr;
    delete message_;
    message_ = nullptr;
    // deleteLater rather than delete, because End can run from inside this object's own
    // eventFilter.
    deleteLater();
}

bool TVnPopupTracker::eventFilter(QObject* watched, QEvent* event) {
    // While the loop runs, returning true swallows mouse and key events throughout the
    // application, so no other widget reacts to them.
    if (!active_) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
            PointerMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A left press or a double click gives up; the other buttons are not heard.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Cancel();
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Apply();
            return true;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) Cancel();
            return true;
        case QEvent::KeyRelease:
            return true;
        case QEvent::UngrabMouse:
            // Another window took the mouse: the loop cannot go on.
            if (watched == popup_) Cancel();
            // UngrabMouse is let through so the popup still receives it.
            return false;
        default:
            return false;
    }
}

// ---- message window ---------------------------------------------------------------------------------

QEvent::Type TVnMessageShowEvent::EventType() {
    // Registered once, like the placement event type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type TVnMessageHideEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

// The message window's timer on the program's event loop.
class TEventLoopTimer : public IVnWindowTimer {
public:
    TEventLoopTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (elapsed_) elapsed_();
        });
    }
    bool Start(int milliseconds, std::function<void()> elapsed) override {
        elapsed_ = std::move(elapsed);
        timer_.start(std::max(milliseconds, 0));
        return timer_.isActive();
    }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> elapsed_;
};

}  // namespace

TVnMessageWindow::TVnMessageWindow(QWidget* owner) : TVnPopupWindow(owner) {
    // The message window hooks its owner's form, so a title-bar press hides it.
    SetHookParentForm(true);
    buttons_ = new TVnEditButtons(this);
    buttons_->SetDefaultColor(clBtnFace);
    buttons_->SetSetFlag(sfKeyboardNavigation, true);
    buttons_->SetSetFlag(sfPaintOnErase, false);
    buttons_->HookControl();
    buttons_->OnChange = [this](TVnEditButtons*) {
        // With no buttons the window lets every click pass through to what lies beneath it; adding
        // buttons makes it clickable.
        setAttribute(Qt::WA_TransparentForMouseEvents, buttons_->Count() == 0);
    };
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    timer_ = std::make_unique<TEventLoopTimer>();
    SetColor(kBackground);
}

TVnMessageWindow::~TVnMessageWindow() {
    // The timer is stopped and OnChange is cleared first, because both callbacks capture this.
    StopTimer();
    buttons_->OnChange = nullptr;
    buttons_->MarkDestroying();
}

void TVnMessageWindow::SetText(const QString& value) {
    if (value == text_) return;
    text_ = value;
    if (autoSize_) Relayout();
    update();
}

// InvalidValue loads its icon and Plain clears the icon; any other kind keeps the current icon.
void TVnMessageWindow::SetKind(TVnMessageKind value) {
    kind_ = value;
    if (kind_ == TVnMessageKind::InvalidValue)
        icon_ = LoadBitmapResource(QStringLiteral("VN_MV_INVALIDVALUE"));
    if (kind_ == TVnMessageKind::Plain) icon_ = QImage();
    if (autoSize_) Relayout();
}

void TVnMessageWindow::SetIcon(const QImage& value) {
    icon_ = value;
    if (autoSize_) Relayout();
}

void TVnMessageWindow::SetShape(TVnMessageShape value) {
    shape_ = value;
    if (autoSize_) Relayout();
    ApplyRegion();
}

int TVnMessageWindow::BodyTop() const {
    if (shape_ != TVnMessageShape::Balloon) return 0;
    const int r = PlacementResult();
    // For a balloon, placement results 0, 2 and 4 keep room for the tail above the body; -1 and
    // other values keep none.
    return r == 0 || r == 2 || r == 4 ? tailHeight_ : 0;
}

int TVnMessageWindow::BodyBottom() const {
    if (shape_ != TVnMessageShape::Balloon) return height();
    const int r = PlacementResult();
    // Results 1 and 3 keep the tail's room below the body.
    return r == 1 || r == 3 ? height() - tailHeight_ : height();
}

TRect TVnMessageWindow::TextRect() const {
    // A rectangle leaves 1 pixel for its edge; the rounded shapes leave cornerRadius_ - 3.
    const int inset = shape_ == TVnMessageShape::Rectangle ? 1 : cornerRadius_ - 3;
    const int iconPart = icon_.isNull() ? 0 : icon_.width() + kIconSpacing;
    int bottom = BodyBottom() - inset - margins_.bottom();
    // With buttons, the text rect is cut to the measured text height so it stays clear of the
    // buttons' row.
    if (buttons_->Count() > 0) bottom = BodyTop() + inset + margins_.top() + textSize_.height();
    return {inset + margins_.left() + iconPart, BodyTop() + inset + margins_.top(),
            width() - inset - margins_.right(), bottom};
}

void TVnMessageWindow::Relayout() {
    if (!autoSize_) return;
    // The 1x1 image only gives the painter a font; the text is measured here, not drawn.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter canvas(&scratch);
    canvas.setFont(font());
    QPoint extent;
    DrawMarkupText(canvas, text_, TRect{0, 0, INT_MAX / 4, INT_MAX / 4}, false, DT_LEFT, nullptr, extent);
    textSize_ = QSize(extent.x(), extent.y());
    const int iconPart = icon_.isNull() ? 0 : icon_.width() + kIconSpacing;
    const TRect row = buttons_->ButtonsRect();
    const int rowHeight = buttons_->Count() > 0 ? row.Height() + 5 : 0;
    int contentWidth = std::max(iconPart + textSize_.width(), row.Width());
    // Worked example: text 300 wide, no icon, a 120-wide row and maxWidth_ 200 give an excess of
    // 100. Every button moves 100 to the left and the text is re-measured, word-wrapped within 200
    // and capped at 500 high.
    if (maxWidth_ > 0 && maxWidth_ < contentWidth) {
        const int excess = contentWidth - maxWidth_;
        for (int i = 0; i < buttons_->Count(); ++i) {
            TVnEditButton* b = buttons_->Buttons(i);
            b->SetLeft(b->Left() - excess);
        }
        DrawMarkupText(canvas, text_, TRect{0, 0, maxWidth_ - iconPart, 500}, false, DT_LEFT | DT_WORDBREAK,
                       nullptr, extent);
        textSize_ = QSize(std::min(extent.x(), maxWidth_ - iconPart), std::min(extent.y(), 500));
        contentWidth = maxWidth_;
    }
    const int contentHeight = std::max(textSize_.height(), icon_.isNull() ? 0 : icon_.height()) + rowHeight;
    int w = contentWidth + margins_.left() + margins_.right();
    int h = contentHeight + margins_.top() + margins_.bottom();
    if (shape_ == TVnMessageShape::Rectangle) {
        // One pixel of edge on each side.
        w += 2;
        h += 2;
    } else {
        w += (cornerRadius_ - 3) * 2;
        h += (cornerRadius_ - 3) * 2;
        if (shape_ == TVnMessageShape::Balloon) h += tailHeight_;
    }
    // The buttons' row goes under the text.
    const int inset = shape_ == TVnMessageShape::Rectangle ? 1 : cornerRadius_ - 3;
    // Each button keeps its offset within the row while the row moves under the text or icon,
    // whichever is taller. BodyTop here uses the placement result from before SetBounds.
    const int rowTop = BodyTop() + inset + margins_.top() + std::max(textSize_.height(), icon_.height()) + 5;
    for (int i = 0; i < buttons_->Count(); ++i) {
        TVnEditButton* b = buttons_->Buttons(i);
        b->SetTop(rowTop + b->Top() - row.Top);
    }
    // The popup keeps its requested top-left; only its size changes.
    SetBounds(PopupRect().Left, PopupRect().Top, w, h);
    ApplyRegion();
}

QRegion TVnMessageWindow::GetPopupRegion() {
    const int w = width();
    if (shape_ == TVnMessageShape::Rectangle) return QRegion(rect());
    QPainterPath path;
    path.addRoundedRect(QRectF(0, BodyTop(), w, BodyBottom() - BodyTop()), cornerRadius_, cornerRadius_);
    if (shape_ == TVnMessageShape::Balloon && BodyTop() > 0) {
        const int r = PlacementResult();
        const int t = tailHeight_;
        // Example with w = 200 and t = 10: result 2 gives x = 182 with the tip at 192, and result
        // 4 gives x = 95 with the tip at 95.
        int x = 8;  // the tail's foot starts here and its tip stands over it
        if (r == 2) x = w - 8 - t;
        if (r == 4) x = (w - t) / 2;
        QPolygonF tail;
        // The foot lies at t + 1, one row inside the body, which starts at t, so the two shapes
        // join before they are simplified.
        tail << QPointF(x, t + 1) << QPointF(x + t, t + 1) << QPointF(r == 2 ? x + t : x, 0);
        path.addPolygon(tail);
        path = path.simplified();
    }
    return QRegion(path.toFillPolygon().toPolygon());
}

void TVnMessageWindow::ApplyRegion() {
    // No mask is set when the shape is the full rectangle.
    const QRegion region = GetPopupRegion();
    if (region == QRegion(rect()))
        clearMask();
    else
        setMask(region);
}

void TVnMessageWindow::resizeEvent(QResizeEvent* event) {
    TVnPopupWindow::resizeEvent(event);
    // The shape depends on the width and height, so the mask is rebuilt on every resize.
    ApplyRegion();
}

QImage TVnMessageWindow::Render() {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    const QRegion region = GetPopupRegion();
    // Clipping to the shape keeps the fill and the text inside the rounded corners and the tail.
    canvas.setClipRegion(region);
    FillRect(canvas, {0, 0, width(), height()}, Color());
    const TRect r{0, 0, width(), height()};
    if (shape_ == TVnMessageShape::Rectangle) {
        DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_LEFT | BF_TOP);
        DrawEdge(canvas, r, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
    } else {
        // The outline: every pixel of the shape that has a neighbour outside it.
        const QRegion inner = region.intersected(region.translated(1, 0))
                                  .intersected(region.translated(-1, 0))
                                  .intersected(region.translated(0, 1))
                                  .intersected(region.translated(0, -1));
        for (const QRect& part : region.subtracted(inner)) canvas.fillRect(part, ToQColor(clBtnShadow));
    }
    const int inset = shape_ == TVnMessageShape::Rectangle ? 1 : cornerRadius_ - 3;
    if (!icon_.isNull())
        DrawTransparent(canvas, icon_, {inset + margins_.left(), BodyTop() + inset + margins_.top(), 0, 0},
                        false, 0xFFFFFF);
    TRect text = TextRect();
    canvas.setFont(font());
    canvas.setPen(ToQColor(clInfoText));
    // OnDrawText can draw the text itself and return true to skip the default drawing.
    if (!OnDrawText || !OnDrawText(this, canvas, text)) {
        if (centerText_) {
            QPoint extent;
            DrawMarkupText(canvas, text_, text, false, TextFormat(), nullptr, extent);
            const int spare = text.Height() - extent.y();
            // Centring example: a text rect 40 high holding text 20 high moves its top down by 10.
            if (spare > 0) text.Top += spare / 2;
        }
        QPoint extent;
        DrawMarkupText(canvas, text_, text, true, TextFormat(), nullptr, extent);
    }
    return image;
}

void TVnMessageWindow::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    canvas.drawImage(0, 0, Render());
}

bool TVnMessageWindow::event(QEvent* event) {
    // Leaving the window clears any button left highlighted.
    if (event->type() == QEvent::Leave) buttons_->UpdateHotState();
    return TVnPopupWindow::event(event);
}

void TVnMessageWindow::ShowPopup() {
    int delay = 0;
    if (OwnerControl()) {
        // The owner answers synchronously by setting Delay on the request.
        TVnMessageShowEvent request(this);
        QCoreApplication::sendEvent(OwnerControl(), &request);
        delay = request.Delay;
    }
    if (delay > 0)
        StartTimer(delay, TVnTimerMode::Show);
    else
        ShowNow();
}

void TVnMessageWindow::ShowNow() {
    TVnPopupWindow::ShowPopup();
    // The mask is rebuilt because the new placement result may have moved the tail.
    ApplyRegion();
    if (autoHide_) StartTimer(hideDelay_, TVnTimerMode::Hide);
}

void TVnMessageWindow::HidePopup() {
    // Stopping the timer first keeps a pending delayed show from bringing the window back.
    StopTimer();
    TVnPopupWindow::HidePopup();
}

void TVnMessageWindow::SetTimer(std::unique_ptr<IVnWindowTimer> timer) {
    StopTimer();
    // A null timer leaves the current timer in place.
    if (timer) timer_ = std::move(timer);
}

void TVnMessageWindow::StartTimer(int milliseconds, TVnTimerMode mode) {
    StopTimer();
    // A window with buttons waits for its buttons: it must not vanish under a user about to press
    // one. Its delayed showing still comes, or it would never be seen at all.
    if (mode == TVnTimerMode::None || (mode == TVnTimerMode::Hide && buttons_->Count() > 0)) return;
    hideMode_ = mode;
    // A nonzero timerId_ marks a running timer.
    timerId_ = kTimerId;
    if (!timer_->Start(milliseconds, [this] { TimerElapsed(); })) {
        // Without a timer the window does at once what it would have done later.
        timerId_ = 0;
        RunTimerMode(mode);
    }
}

void TVnMessageWindow::StopTimer(TVnTimerMode mode) {
    const bool running = timerId_ != 0;
    if (running) timer_->Stop();
    timerId_ = 0;
    // Only a running timer triggers the mode, so stopping twice does nothing.
    if (running && mode != TVnTimerMode::None) RunTimerMode(mode);
}

void TVnMessageWindow::TimerElapsed() {
    // Ignores a callback that arrives after the timer was stopped.
    if (timerId_ == 0) return;
    // timerId_ is cleared before the action runs, so ShowNow can start the hide timer afterwards.
    StopTimer(hideMode_);
}

void TVnMessageWindow::RunTimerMode(TVnTimerMode mode) {
    switch (mode) {
        case TVnTimerMode::Show:
            ShowNow();
            break;
        case TVnTimerMode::Hide:
            // An owner decides itself when its message goes; a free window goes by itself.
            if (OwnerControl())
                QCoreApplication::postEvent(OwnerControl(), new TVnMessageHideEvent(this));
            else
                HidePopup();
            break;
        case TVnTimerMode::None:
            break;
    }
}
