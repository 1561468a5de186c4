#include "platform/ui/FocusedWheel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace {

// Whether the wheel changes the control's value: a choice box, or a field with up and down arrows
// (a whole number, a date and time).
bool WheelChangesValue(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// A read-only field with arrows would take the wheel and change nothing, and the window round it
// would not scroll: the wheel goes on to the window whether the field holds the focus or not.
bool ReadOnly(const QWidget* control) {
    const auto* spin = qobject_cast<const QAbstractSpinBox*>(control);
    return spin && spin->isReadOnly();
}

// Whether the focus is in the control: on it, or on its own line entry (an editable box, a spin box).
// An open list of a box's choices is a window of its own and does not count.
bool HoldsFocus(const QWidget* control) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
}

// Meets every widget as it is polished, which each one is before it is first shown, and the wheel's
// events on their way from the widget under the pointer to its parents.
class TFocusedWheel : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::Wheel) return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || !WheelChangesValue(control)) return false;
        if (type == QEvent::Polish) {
            // Qt's boxes take the focus from the wheel; they keep the click and Tab. A control whose
            // window chose another policy keeps it.
            if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (HoldsFocus(control) && !ReadOnly(control)) return false;
        // Left ignored, the event goes on to the control's parent as from any widget that has no use
        // for it, up to the scrolled area or list that takes it.
        event->ignore();
        return true;
    }
};

}  // namespace

void InstallFocusedWheel() { qApp->installEventFilter(new TFocusedWheel(qApp)); }
