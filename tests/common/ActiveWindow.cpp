#include "common/ActiveWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <thread>

namespace {

// What a loaded machine takes to hand a queued activation over is a fraction of a second; only a
// window that will never be active comes near this.
constexpr std::chrono::seconds kBound{120};
// A desktop answers from another process, which needs the processor between the rounds.
constexpr std::chrono::milliseconds kPause{5};

QString Describe(const QWidget* widget) {
    return QString("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className());
}

// Shown on the screen as well: a window the platform has activated but not yet exposed paints
// nothing, and a test that looks at its picture or clicks a place in it would meet an empty one.
bool IsActive(const QWidget* window) {
    return QApplication::activeWindow() == window && window->windowHandle() &&
           window->windowHandle()->isExposed();
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer bound(kBound);
    while (!done()) {
        if (bound.hasExpired()) return false;
        // Never a loop that waits: the rounds let through what has come, the modal driver takes
        // none of them for a window waiting for the user, and no deferred deletion is forced out
        // of the loop that owns it.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done()) return true;
        std::this_thread::sleep_for(kPause);
    }
    return true;
}

::testing::AssertionResult MakeActive(QWidget* widget) {
    QWidget* window = widget->window();
    if (!window->isVisible())
        return ::testing::AssertionFailure() << "the window " << Describe(window).toStdString()
                                             << " is not shown, so it cannot be made active";
    if (IsActive(window)) return ::testing::AssertionSuccess();
    if (QApplication::activeWindow() != window) window->activateWindow();
    if (!WaitUntil([window] { return IsActive(window); }))
        return ::testing::AssertionFailure()
               << "the window " << Describe(window).toStdString() << " did not become active on the screen";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowActive(QWidget* window) {
    window->show();
    return MakeActive(window);
}

::testing::AssertionResult FocusOn(QWidget* field) {
    if (auto active = MakeActive(field); !active) return active;
    field->setFocus();
    if (!WaitUntil([field] { return field->hasFocus(); }))
        return ::testing::AssertionFailure()
               << "the field " << Describe(field).toStdString() << " did not take the focus";
    return ::testing::AssertionSuccess();
}
