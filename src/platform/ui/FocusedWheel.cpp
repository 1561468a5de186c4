#include "platform/ui/FocusedWheel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace {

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
        if (HoldsFocus(control)) return false;
        // Left ignored, the event goes on to the control's parent as from any widget that has no use
        // for it, up to the scrolled area or list that takes it.
        event->ignore();
        return true;
    }
};

}  // namespace

bool WheelChangesValue(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

void InstallFocusedWheel() { qApp->installEventFilter(new TFocusedWheel(qApp)); }
