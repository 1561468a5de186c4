#include "common/MouseWheel.h"

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace {

// What the window system reports for one notch of a usual mouse wheel.
constexpr int kNotch = 120;

}  // namespace

::testing::AssertionResult TurnWheel(QWidget* over, int notches, QPoint at) {
    if (at == QPoint(-1, -1)) at = over->rect().center();
    QWidget* window = over->window();
    QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return ::testing::AssertionFailure()
               << "the window of " << over->objectName().toStdString() << " is not shown";
    const QPoint local = over->mapTo(window, at);
    QWidget* under = window->childAt(local);
    if (under != over && !over->isAncestorOf(under))
        return ::testing::AssertionFailure()
               << "the pointer at " << over->objectName().toStdString() << " is over "
               << (under ? under->metaObject()->className() : "nothing") << " "
               << (under ? under->objectName().toStdString() : "");
    QWheelEvent wheel(QPointF(local), QPointF(over->mapToGlobal(at)), QPoint(), QPoint(0, notches * kNotch),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // From the window system: the application passes on what the widget under the pointer ignores.
    // Sent as the program's own (sendEvent), the event would go to that widget alone.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(handle, &wheel);
    return ::testing::AssertionSuccess();
}
