#include "common/ActiveWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <string>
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

enum class TWaitEnd { Done, Stopped, Bound };

// Lets events through until done answers true, or stop does (checked first), or the bound is reached.
TWaitEnd Wait(const std::function<bool()>& done, const std::function<bool()>& stop) {
    const QDeadlineTimer bound(kBound);
    for (bool first = true;; first = false) {
        if (stop && stop()) return TWaitEnd::Stopped;
        if (done()) return TWaitEnd::Done;
        if (bound.hasExpired()) return TWaitEnd::Bound;
        if (!first) std::this_thread::sleep_for(kPause);
        // Never a loop that waits: the rounds let through what has come, the modal driver takes
        // none of them for a window waiting for the user, and no deferred deletion is forced out
        // of the loop that owns it.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Waits until done answers true for a widget. A widget hidden (its window with it) or destroyed
// meanwhile will never get there: the wait ends at once, instead of holding the test until the
// bound. The name is taken before the wait, as a destroyed widget can no longer tell it.
::testing::AssertionResult WaitFor(QWidget* widget, const char* what, const char* goal,
                                   const std::function<bool()>& done) {
    const std::string name = Describe(widget).toStdString();
    const QPointer<QWidget> held(widget);
    const auto ended = [&held] { return !held || !held->isVisible(); };
    switch (Wait(done, ended)) {
        case TWaitEnd::Done:
            return ::testing::AssertionSuccess();
        case TWaitEnd::Stopped:
            return ::testing::AssertionFailure()
                   << what << " " << name << " was " << (held ? "hidden" : "destroyed") << " before it could "
                   << goal;
        case TWaitEnd::Bound:
            break;
    }
    return ::testing::AssertionFailure() << what << " " << name << " did not " << goal;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done) { return Wait(done, {}) == TWaitEnd::Done; }

::testing::AssertionResult MakeActive(QWidget* widget) {
    QWidget* window = widget->window();
    if (!window->isVisible())
        return ::testing::AssertionFailure() << "the window " << Describe(window).toStdString()
                                             << " is not shown, so it cannot be made active";
    if (IsActive(window)) return ::testing::AssertionSuccess();
    if (QApplication::activeWindow() != window) window->activateWindow();
    return WaitFor(window, "the window", "become active on the screen",
                   [window] { return IsActive(window); });
}

::testing::AssertionResult ShowActive(QWidget* window) {
    window->show();
    return MakeActive(window);
}

::testing::AssertionResult FocusOn(QWidget* field) {
    if (auto active = MakeActive(field); !active) return active;
    field->setFocus();
    return WaitFor(field, "the field", "take the focus", [field] { return field->hasFocus(); });
}
