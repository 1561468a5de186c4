#pragma once

// A window's timer that ticks a while after it shows (the login prompt's first second) races a test
// that looks at the window before that: on a busy machine the tick may come first. While one of
// these lives, the ticks of the timers it names are held back, so the test decides when the time
// has passed (by calling what the tick calls), never the machine's load.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <utility>

// Holds the ticks of every timer of the object name whose parent is a window of the class.
template <class TWindow>
class THeldTicks : public QObject {
public:
    explicit THeldTicks(QString timerName) : timerName_(std::move(timerName)) {
        qApp->installEventFilter(this);
    }
    ~THeldTicks() override { qApp->removeEventFilter(this); }
    THeldTicks(const THeldTicks&) = delete;
    THeldTicks& operator=(const THeldTicks&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Timer && watched->objectName() == timerName_ &&
               qobject_cast<QTimer*>(watched) != nullptr &&
               qobject_cast<TWindow*>(watched->parent()) != nullptr;
    }

private:
    QString timerName_;
};
