#pragma once

// Plays the user at the windows that a step under test opens: a queue of steps "when a window of
// this kind comes up, do this". A step runs once its window is the modal one in front and the
// program waits for the user there: the driver wakes on what happens to windows (one shown,
// hidden or enabled), on a step queued or ended, and on the event loop going to wait, then lets
// the work already queued run (the window's own start-up) before it looks. It does not poll for a
// window to come up and never waits on the clock for one. Before a step acts, its window is made
// active and awaited (common/ActiveWindow.h), so the step clicks, types and looks at the focus
// where a user would; when the step's window goes, the window the user opened it from is made
// active again before the step waiting on that one goes on. No test hangs on the driver: a modal
// window that waits for input no step gives fails the test and is closed, a window that never
// becomes active fails it at the wait's bound, and a step whose window never came up fails the
// test when the driver is verified or goes. The one exception is a window the test says the
// program keeps up while it works (OnBusy): the driver leaves it to the program until it goes.
// Message boxes are the scripted dialog service's, not its.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class QWidget;

class TModalDriver : public QObject {
public:
    using TAction = std::function<void(QWidget*)>;

    // The new driver takes the events over from the one before it until it goes.
    TModalDriver();
    ~TModalDriver() override;
    TModalDriver(const TModalDriver&) = delete;
    TModalDriver& operator=(const TModalDriver&) = delete;

    // The next step acts on the modal window of the object name.
    TModalDriver& On(const QString& name, TAction act);
    // The next step acts on a modal window of the class; the action takes it as TWindow& or TWindow*.
    template <class TWindow, class TAct>
    TModalDriver& On(TAct act) {
        return Queue(
            TWindow::staticMetaObject.className(),
            [](QWidget* w) { return qobject_cast<TWindow*>(w) != nullptr; },
            [act = std::move(act)](QWidget* w) {
                auto* window = static_cast<TWindow*>(w);
                if constexpr (std::is_invocable_v<TAct&, TWindow&>)
                    act(*window);
                else
                    act(window);
            },
            TWindowKind::Modal);
    }
    // The next step acts on whatever modal window comes up next.
    TModalDriver& OnAny(TAction act);
    // The next step acts on a window that is not modal (the working window) as it shows.
    TModalDriver& OnShown(const QString& name, TAction act);
    // The next step acts on the modal window of the object name that the program keeps up while it
    // waits for something other than the user (the working window over a wait for another
    // program); the step sets going what ends the wait. From then on the window is the program's
    // until it goes: it is not taken as waiting for input, so a program that never takes it down
    // holds the test.
    TModalDriver& OnBusy(const QString& name, TAction act);
    // The next step presses the named button of the modal window of the object name.
    TModalDriver& Press(const QString& name, const char* button);
    // Presses the named button of the window; a window without it fails the test.
    static void Click(QWidget* window, const char* button);
    // Each time the program lets messages through (a long run looking for the user's click), until
    // the action answers true or the driver goes: the user acting on a window that does not wait
    // for him, or a look at a run halfway. It runs apart from the queue of windows.
    TModalDriver& OnPump(std::function<bool()> act);

    // Steps whose window has not come up yet.
    size_t Pending() const { return steps_.size(); }
    // Fails the test for every step whose window has not come up, and forgets them.
    void Verify();
    // Forgets the steps left, for a window that comes up in some cases only.
    void Forget() { steps_.clear(); }

    // The driver that the steps of OnNextModal and OnWindow go to: the newest one alive.
    static TModalDriver& Current();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TWindowKind { Modal, Shown, Busy };
    struct TStep {
        QString window;  // what the step waits for, as a failure names it
        std::function<bool(QWidget*)> matches;
        TAction act;
        TWindowKind kind;
    };

    TModalDriver& Queue(const QString& window, std::function<bool(QWidget*)> matches, TAction act,
                        TWindowKind kind);
    bool Active() const;
    // What the window in front calls for now: nothing, its step, or an end as stuck.
    enum class TDue { Nothing, Step, Stuck };
    TDue Due(QWidget*& window) const;
    void Schedule();
    void Evaluate();
    void Run(QWidget* window);
    void EndStuck(QWidget* window);
    void OnAboutToBlock();
    void OnAwake();
    void RunPumps();
    // The window that was active when the window showed, which the user goes back to once it goes.
    void RememberUnder(QWidget* window);
    QWidget* Under(const QWidget* window) const;
    static QWidget* BackIn(const QPointer<QWidget>& under);
    bool Acting(const QWidget* window) const;
    bool Busy(const QWidget* window) const;

    std::deque<TStep> steps_;
    // Windows that are not modal, shown since the steps were last looked at.
    std::vector<QPointer<QWidget>> shown_;
    // Windows whose step is running: whatever they wait for meanwhile, the step waits for too.
    std::vector<QPointer<QWidget>> acting_;
    // Windows left to the program by their OnBusy step, for as long as they stay up.
    std::vector<QPointer<QWidget>> busy_;
    std::vector<std::function<bool()>> pumps_;
    // Each window shown with the window that was active then.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> under_;
    // Fires once what was queued before it has run.
    QTimer settle_;
    bool scheduled_ = false;
    bool pumpScheduled_ = false;
    // The events being handled came to a loop that waits for the user, not to a run of the
    // program that only lets messages through.
    bool waiting_ = false;
};

// Queues a step on the current driver for the next modal window, whatever it is.
inline void OnNextModal(TModalDriver::TAction act) { TModalDriver::Current().OnAny(std::move(act)); }

// Queues a step on the current driver for the next modal window of the class.
template <class TWindow, class TAct>
void OnWindow(TAct act) {
    TModalDriver::Current().On<TWindow>(std::move(act));
}
