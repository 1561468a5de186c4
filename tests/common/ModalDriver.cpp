#include "common/ModalDriver.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <iterator>

#include "common/ActiveWindow.h"

namespace {

bool TakesActivation(const QWidget* window) {
    return window->windowType() != Qt::Tool && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// The drivers alive, oldest first; only the newest one acts.
std::vector<TModalDriver*>& Drivers() {
    static std::vector<TModalDriver*> drivers;
    return drivers;
}

std::string Describe(const QWidget* window) {
    return QString("%1 (%2)").arg(window->objectName(), window->metaObject()->className()).toStdString();
}

// A window of a kind no step can name: it is matched by the step's own test.
const char* const kAnyWindow = "any modal window";

}  // namespace

TModalDriver::TModalDriver() {
    Drivers().push_back(this);
    qApp->installEventFilter(this);
    // A timer of no length fires after the events and timers queued before it: the window's own
    // start-up (a file dialog it opens once shown, say) is over by the time its step looks at it.
    settle_.setSingleShot(true);
    settle_.setInterval(0);
    connect(&settle_, &QTimer::timeout, this, &TModalDriver::Evaluate);
    // Going to wait is the moment a window waits for the user; messages let through by a run of
    // the program are not.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TModalDriver::OnAboutToBlock);
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &TModalDriver::OnAwake);
}

TModalDriver::~TModalDriver() {
    Verify();
    qApp->removeEventFilter(this);
    auto& drivers = Drivers();
    drivers.erase(std::remove(drivers.begin(), drivers.end(), this), drivers.end());
}

TModalDriver& TModalDriver::Current() {
    if (Drivers().empty()) qFatal("no modal driver: the test program makes one before the tests run");
    return *Drivers().back();
}

TModalDriver& TModalDriver::Queue(const QString& window, std::function<bool(QWidget*)> matches, TAction act,
                                  TWindowKind kind) {
    steps_.push_back({window, std::move(matches), std::move(act), kind});
    // The window may be up already: a step queued by the step acting on the window below it.
    Schedule();
    return *this;
}

TModalDriver& TModalDriver::On(const QString& name, TAction act) {
    return Queue(
        name, [name](QWidget* w) { return w->objectName() == name; }, std::move(act), TWindowKind::Modal);
}

TModalDriver& TModalDriver::OnAny(TAction act) {
    return Queue(
        kAnyWindow, [](QWidget*) { return true; }, std::move(act), TWindowKind::Modal);
}

TModalDriver& TModalDriver::OnShown(const QString& name, TAction act) {
    return Queue(
        name, [name](QWidget* w) { return w->objectName() == name; }, std::move(act), TWindowKind::Shown);
}

TModalDriver& TModalDriver::OnBusy(const QString& name, TAction act) {
    return Queue(
        name, [name](QWidget* w) { return w->objectName() == name; }, std::move(act), TWindowKind::Busy);
}

TModalDriver& TModalDriver::Press(const QString& name, const char* button) {
    return On(name, [button](QWidget* w) { Click(w, button); });
}

void TModalDriver::Click(QWidget* window, const char* button) {
    auto* b = window->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

TModalDriver& TModalDriver::OnPump(std::function<bool()> act) {
    pumps_.push_back(std::move(act));
    return *this;
}

void TModalDriver::Verify() {
    if (steps_.empty()) return;
    QStringList windows;
    for (const TStep& step : steps_) windows << step.window;
    ADD_FAILURE() << steps_.size() << " windows never came up: " << windows.join(", ").toStdString();
    steps_.clear();
}

bool TModalDriver::Active() const { return !Drivers().empty() && Drivers().back() == this; }

bool TModalDriver::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::EnabledChange) &&
        watched->isWidgetType() && Active()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            if (type == QEvent::Show && !widget->isModal()) shown_.emplace_back(widget);
            if (type == QEvent::Show) RememberUnder(widget);
            // The program has taken down the window it kept up; shown again, it is a new one.
            if (type == QEvent::Hide)
                busy_.erase(std::remove(busy_.begin(), busy_.end(), widget), busy_.end());
            // The window shown is not the active modal one yet, and a hidden one uncovers the
            // window below it: the steps are looked at once the event is through.
            Schedule();
        }
    }
    return false;
}

void TModalDriver::Schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    // Posted first, so that the timer starts behind whatever the event being handled queues.
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            settle_.start();
        },
        Qt::QueuedConnection);
}

void TModalDriver::RememberUnder(QWidget* window) {
    under_.erase(std::remove_if(under_.begin(), under_.end(),
                                [window](const auto& pair) { return !pair.first || pair.first == window; }),
                 under_.end());
    // The window is not active yet: the one that still is, is the one the user opened it from.
    QWidget* active = QApplication::activeWindow();
    if (active && active != window) under_.emplace_back(window, active);
}

QWidget* TModalDriver::Under(const QWidget* window) const {
    for (const auto& [shown, under] : under_)
        if (shown == window) return under;
    return nullptr;
}

QWidget* TModalDriver::BackIn(const QPointer<QWidget>& under) {
    // A modal window still up is the only one that takes input.
    QWidget* front = QApplication::activeModalWidget();
    if (front && front->isVisible()) return front;
    return under && under->isVisible() ? under.data() : nullptr;
}

bool TModalDriver::Acting(const QWidget* window) const {
    return std::any_of(acting_.begin(), acting_.end(),
                       [window](const QPointer<QWidget>& w) { return w == window; });
}

bool TModalDriver::Busy(const QWidget* window) const {
    return std::any_of(busy_.begin(), busy_.end(),
                       [window](const QPointer<QWidget>& w) { return w == window; });
}

TModalDriver::TDue TModalDriver::Due(QWidget*& window) const {
    window = QApplication::activeModalWidget();
    // A popup (a menu) waits for its own input; a window that takes no input is busy with its own
    // work (a card saving), and one whose step runs waits for what the step started, as one left
    // to the program waits for what its step set going.
    if (!window || !window->isVisible() || !window->isEnabled() || Acting(window) || Busy(window) ||
        QApplication::activePopupWidget())
        return TDue::Nothing;
    if (!steps_.empty() && steps_.front().kind != TWindowKind::Shown && steps_.front().matches(window))
        return TDue::Step;
    return TDue::Stuck;
}

void TModalDriver::Evaluate() {
    std::vector<QPointer<QWidget>> shown;
    shown.swap(shown_);
    if (!Active()) return;
    if (!steps_.empty() && steps_.front().kind == TWindowKind::Shown) {
        for (const QPointer<QWidget>& w : shown)
            if (w && w->isVisible() && steps_.front().matches(w)) {
                Run(w);
                return;
            }
    }
    // Only a loop that waits for input has a user in front of it.
    if (!waiting_) return;
    QWidget* window = nullptr;
    switch (Due(window)) {
        case TDue::Nothing:
            break;
        case TDue::Step:
            Run(window);
            break;
        case TDue::Stuck:
            EndStuck(window);
            break;
    }
}

void TModalDriver::Run(QWidget* window) {
    TAction act = std::move(steps_.front().act);
    const bool busy = steps_.front().kind == TWindowKind::Busy;
    steps_.pop_front();
    // The action runs from an event of its own, so a window it opens in turn gets its step while
    // the action waits for that window to close.
    acting_.emplace_back(window);
    const QPointer<QWidget> acted = window;
    const QPointer<QWidget> under = Under(window);
    // The user acts on the window in front, which the platform has made active by then. A tool
    // window (the working window with its "<zrušit>") is clicked, never typed into, and the platform
    // may never make it active: it is acted on as it stands.
    if (TakesActivation(window))
        if (const auto active = MakeActive(window); !active) ADD_FAILURE() << active.message();
    act(window);
    // The window gone, the user is back in the one he opened it from, as a desktop hands the
    // activation back; the step waiting on that window goes on there.
    if (!acted || !acted->isVisible())
        if (QWidget* back = BackIn(under))
            if (const auto active = MakeActive(back); !active) ADD_FAILURE() << active.message();
    acting_.pop_back();
    if (busy && acted && acted->isVisible()) busy_.emplace_back(acted);
    // The window may stay up for the next step, or the one below it is now in front.
    Schedule();
}

void TModalDriver::EndStuck(QWidget* window) {
    if (steps_.empty())
        ADD_FAILURE() << "A window came up that no step waits for: " << Describe(window);
    else
        ADD_FAILURE() << "The window " << Describe(window)
                      << " waits for input while the next step waits for "
                      << steps_.front().window.toStdString();
    // Ended without asking: a window that asks on closing would wait again.
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->QDialog::done(QDialog::Rejected);
    else
        window->close();
}

void TModalDriver::OnAboutToBlock() {
    waiting_ = true;
    QWidget* window = nullptr;
    // A window that came up while a run was letting messages through (the card loading under the
    // working window) is looked at again now that the loop waits.
    if (Active() && Due(window) != TDue::Nothing) Schedule();
}

void TModalDriver::OnAwake() {
    waiting_ = false;
    if (pumps_.empty() || pumpScheduled_ || !Active()) return;
    // Posted now, the actions run among the messages of this very round.
    pumpScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pumpScheduled_ = false;
            RunPumps();
        },
        Qt::QueuedConnection);
}

void TModalDriver::RunPumps() {
    // An action may queue another, or let messages through itself.
    std::vector<std::function<bool()>> pumps;
    pumps.swap(pumps_);
    std::vector<std::function<bool()>> left;
    for (auto& act : pumps)
        if (!act()) left.push_back(std::move(act));
    left.insert(left.end(), std::make_move_iterator(pumps_.begin()), std::make_move_iterator(pumps_.end()));
    pumps_ = std::move(left);
}
