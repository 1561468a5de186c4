#include "platform/ui/VnDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "platform/ui/DateEntry.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/NumericEntry.h"

namespace {
// Minimising the windows one after another sends state changes to the dialogs among them; those
// must not start the whole round again.
bool minimizingApplication = false;

// A title bar and a border as usual window managers draw them, the least room a window's frame is
// given: its own is not known before it has been shown. Too much costs a few pixels of room; too
// little puts the foot of a tall window, its buttons, under the desktop's panel.
constexpr int kTitleBarAllowance = 36;
constexpr int kBorderAllowance = 6;

TWindowAreaSource& AreaSource() {
    static TWindowAreaSource source;
    return source;
}

// The frame the window manager has drawn round the window; none while it has not been shown.
QMargins ShownFrame(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// What the content of the window may take inside the area, once its frame is round it.
QSize ContentRoom(const QWidget* window) {
    const QRect area = WindowArea(window);
    return area.isValid() ? area.marginsRemoved(WindowFrame(window)).size() : QSize();
}

// A row of buttons (the foot of a card: OK, Storno, Nápověda), with nothing but room between them.
bool IsButtonRow(QLayoutItem* item) {
    if (QWidget* widget = item->widget())
        return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QDialogButtonBox*>(widget);
    QLayout* row = item->layout();
    if (!row) return false;
    bool buttons = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* part = row->itemAt(i);
        if (part->spacerItem()) continue;
        if (!IsButtonRow(part)) return false;
        buttons = true;
    }
    return buttons;
}

// Whether the field is one of the scrolled content's.
bool InContent(const QScrollArea* area, const QWidget* field) {
    return field && area && area->widget() && area->widget()->isAncestorOf(field);
}

// Scrolls the content only as far as it must for one of its fields to stand whole in view: one clicked
// while it shows whole stays under the mouse. The scroll area's own way keeps only a line entry's cursor
// in view, which may leave the top of its frame out.
void ScrollToField(QScrollArea* area, QWidget* field) {
    const QRect at(field->mapTo(area->widget(), QPoint()), field->size());
    const int halfWidth = at.width() - at.width() / 2;
    const int halfHeight = at.height() - at.height() / 2;
    area->ensureVisible(at.left() + at.width() / 2, at.top() + at.height() / 2, halfWidth, halfHeight);
}

// The dialog's content, all of its main column but the rows of buttons at its ends, moved into a
// scrolled panel, when that content cannot shrink into the room the screen leaves: the buttons stay
// in reach whatever the height. The moved fields keep their order of Tab, their names and their
// parts; only the panel between them and the dialog is new. True when the content now scrolls.
bool ScrollWhenTooLarge(QDialog* dialog) {
    auto* column = qobject_cast<QBoxLayout*>(dialog->layout());
    const QSize room = ContentRoom(dialog);
    if (!column || !room.isValid()) return false;
    dialog->ensurePolished();
    QSize natural = dialog->sizeHint().expandedTo(column->totalMinimumSize());
    if (dialog->testAttribute(Qt::WA_Resized)) natural = natural.expandedTo(dialog->size());
    QSize needed = column->totalMinimumSize();
    // A text that breaks into lines needs the height of its lines at the width the window will have.
    if (column->hasHeightForWidth())
        needed.setHeight(
            std::max(needed.height(), column->totalHeightForWidth(std::min(natural.width(), room.width()))));
    if (needed.height() <= room.height() && needed.width() <= room.width()) return false;

    // The rows of buttons at either end stay where they are: a window may keep OK and Storno in a
    // bar over its content.
    int first = 0;
    int last = column->count();
    while (last > 0 && IsButtonRow(column->itemAt(last - 1))) --last;
    while (first < last && IsButtonRow(column->itemAt(first))) ++first;
    if (first == last) return false;
    // An open window's fields go out of sight for the moment they move, and the focus with them: it
    // comes back to the field the user was in.
    const QPointer<QWidget> focused = dialog->isVisible() ? dialog->focusWidget() : nullptr;
    // The panel belongs to the dialog before anything moves into it, so that the fields never leave
    // the window and their order of Tab stays as it was.
    auto* area = new QScrollArea(dialog);
    area->setObjectName("sbObsah");
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    auto* body = new QWidget(area);
    body->setObjectName("panObsah");
    auto* inner = new QBoxLayout(column->direction(), body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(column->spacing());
    for (int i = first; i < last; ++i) {
        const int stretch = column->stretch(first);
        QLayoutItem* item = column->takeAt(first);
        if (QLayout* layout = item->layout()) {
            inner->addLayout(layout, stretch);
        } else if (QWidget* widget = item->widget()) {
            inner->addWidget(widget, stretch, item->alignment());
            delete item;
        } else {
            inner->addItem(item);
            inner->setStretch(inner->count() - 1, stretch);
        }
    }
    area->setWidget(body);
    column->insertWidget(first, area, 1);
    if (dialog->isVisible()) {
        area->show();
        // The window's least size is still the one of the content before it scrolled, and would keep
        // the window as tall.
        column->activate();
        if (focused) focused->setFocus();
    }
    // The field the user types into stands whole in view wherever the focus goes: Tab scrolls to it
    // by itself, a click on a field half in view or the window's own move of the focus (to the field a
    // refusal names) does not.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (InContent(area, now)) ScrollToField(area, now);
    });
    // As wide as the content where the room allows, so that only its height scrolls.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    const QMargins margins = column->contentsMargins();
    area->setMinimumWidth(
        std::min(body->minimumSizeHint().width() + bar, room.width() - margins.left() - margins.right()));
    dialog->resize(natural.boundedTo(room).expandedTo(dialog->minimumSizeHint()));
    return true;
}

// The least size the window's content needs: its layout's, and the height its texts that break take
// in lines at the window's width.
QSize ContentLeast(const QWidget* window) {
    const QLayout* layout = window->layout();
    if (!layout) return {};
    QSize least = layout->totalMinimumSize();
    if (layout->hasHeightForWidth())
        least.setHeight(std::max(least.height(), layout->totalHeightForWidth(window->width())));
    return least;
}

// Scrolls the window's scrolled content so that its focused field stands whole in view.
void ShowFocusedField(QDialog* dialog) {
    QWidget* focused = dialog->focusWidget();
    auto* area = dialog->findChild<QScrollArea*>("sbObsah", Qt::FindDirectChildrenOnly);
    if (!InContent(area, focused)) return;
    // The content is laid out at the window's size and with what its showing changed first, or the
    // field would be placed where it stood before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ScrollToField(area, focused);
}

}  // namespace

TVnDialog::TVnDialog(QWidget* parent) : QDialog(parent) { setWindowFlag(Qt::WindowMinimizeButtonHint, true); }

void TVnDialog::setVisible(bool visible) {
    const bool opening = visible && !isVisible();
    if (opening && !scrolls_) scrolls_ = ScrollWhenTooLarge(this);
    QDialog::setVisible(visible);
    // A window that scrolls opens on its focused field, whichever field its showing gave the focus to
    // and wherever its content stood scrolled when it closed last.
    if (opening && scrolls_) ShowFocusedField(this);
}

bool TVnDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // After the window's own show handling, which may fill it or turn its page: Qt has placed the
    // dialog over its owner by then; a dialog opened before or restored keeps its place, as long as
    // it lies inside the area.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        FitIntoWindowArea(this);
        least_ = ContentLeast(this);
    }
    // The layout has taken the request in before the window sees it: a window whose content has grown
    // is as large by now as its layout made it.
    if (event->type() == QEvent::LayoutRequest && isVisible()) KeepInsideAfterGrowth();
    return handled;
}

void TVnDialog::KeepInsideAfterGrowth() {
    const QSize before = std::exchange(least_, ContentLeast(this));
    if (refitting_ || (least_.width() <= before.width() && least_.height() <= before.height())) return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QRect area = WindowArea(this);
    if (!area.isValid() || area.contains(geometry().marginsAdded(WindowFrame(this)))) return;
    // Scrolling the content and fitting the window lay it out again: that is no growth of its own.
    const QScopedValueRollback<bool> refitting(refitting_, true);
    if (!scrolls_) scrolls_ = ScrollWhenTooLarge(this);
    FitIntoWindowArea(this);
    if (scrolls_) ShowFocusedField(this);
    least_ = ContentLeast(this);
}

void TVnDialog::done(int result) {
    // A card reads its fields once it has closed; a field still holding a text that is no number
    // or no date would hand over the last value it held, which the user no longer sees.
    const bool answered =
        result != ModalCode(TModalResult::mrNone) && result != ModalCode(TModalResult::mrCancel);
    if (answered && (!TNumericEntry::TakeTexts(this) || !TDateEntry::TakeTexts(this))) return;
    QDialog::done(result);
}

void TVnDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || minimizingApplication) return;
    if (windowState() & Qt::WindowMinimized) MinimizeApplication();
}

QWidget* ApplicationMainWindow() {
    QWidget* hidden = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(widget)) continue;
        if (widget->isVisible()) return widget;
        if (!hidden) hidden = widget;
    }
    return hidden;
}

void MinimizeApplication() {
    if (minimizingApplication) return;
    minimizingApplication = true;
    // A modal dialog may have left the main window disabled; it must come back usable when the
    // user restores the application.
    if (QWidget* main = ApplicationMainWindow()) main->setEnabled(true);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Popups and tool tips are left alone: they close by themselves.
        const Qt::WindowType type = window->windowType();
        if (type != Qt::Window && type != Qt::Dialog) continue;
        if (window->isVisible() && !(window->windowState() & Qt::WindowMinimized))
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
    }
    minimizingApplication = false;
}

void AddOkStornoButtons(QDialog* dialog, QBoxLayout* row, QPushButton*& ok, QPushButton*& storno,
                        bool okTakesEnter) {
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName("btnOK");
    storno = new QPushButton(QStringLiteral("Storno"), dialog);
    storno->setObjectName("btnStorno");
    storno->setAutoDefault(false);
    if (okTakesEnter)
        ok->setDefault(true);
    else
        ok->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(storno);
    QObject::connect(storno, &QPushButton::clicked, dialog, &QDialog::reject);
}

QHBoxLayout* AddOkStornoRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& storno,
                            bool okTakesEnter, TOkStornoPlace place) {
    auto* row = new QHBoxLayout;
    if (place == TOkStornoPlace::Foot) row->addStretch();
    AddOkStornoButtons(dialog, row, ok, storno, okTakesEnter);
    if (place == TOkStornoPlace::TopBar) row->addStretch();
    layout->addLayout(row);
    return row;
}

QRect WindowArea(const QWidget* window) {
    if (AreaSource()) return AreaSource()(window);
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : window;
    QScreen* screen = owner->screen();
    return screen ? screen->availableGeometry() : QRect();
}

TWindowAreaSource SetWindowAreaSource(TWindowAreaSource source) {
    std::swap(AreaSource(), source);
    return source;
}

QMargins WindowFrame(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint) return {};
    QMargins shown = ShownFrame(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (!shown.isNull()) break;
        if (other != window && other->isVisible() && !(other->windowFlags() & Qt::FramelessWindowHint))
            shown = ShownFrame(other);
    }
    // A window manager may tell the frame late or not at all; a frame that turns out smaller than
    // the allowance costs a few pixels, one larger is taken as it is.
    return {std::max(shown.left(), kBorderAllowance), std::max(shown.top(), kTitleBarAllowance),
            std::max(shown.right(), kBorderAllowance), std::max(shown.bottom(), kBorderAllowance)};
}

void FitIntoWindowArea(QWidget* window) {
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // A window's least size leaves out texts that break into lines: at the width it opens with, it is
    // made tall enough for all their lines.
    if (const QLayout* layout = window->layout(); layout && layout->hasHeightForWidth()) {
        const int lines = layout->totalHeightForWidth(window->width());
        if (lines > window->height()) window->resize(window->width(), lines);
    }
    const QRect area = WindowArea(window);
    if (!area.isValid()) return;
    const QMargins frame = WindowFrame(window);
    const QRect room = area.marginsRemoved(frame);
    const QSize size = window->size().boundedTo(room.size()).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    // A window is moved by its frame's corner. Until it has a frame of its own, the place it was given
    // is that corner too, and its content will stand inside the frame the window manager adds.
    const QPoint toContent = window->testAttribute(Qt::WA_WState_Created)
                                 ? window->geometry().topLeft() - window->pos()
                                 : QPoint(frame.left(), frame.top());
    const QPoint content = window->pos() + toContent;
    const QPoint inside(
        std::clamp(content.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())),
        std::clamp(content.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    if (inside != content) window->move(inside - toContent);
}
