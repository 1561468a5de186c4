#pragma once

#include <QDateTime>
#include <functional>

// The program's one source of the present: offer dates, history rows, change stamps, backup and
// export names and the year a short date falls into all ask here, never the system directly, so a
// test that sets the clock gets the same "now" from every part of the program.

// The local date and time, and today's date, as the clock tells them.
QDateTime ClockNow();
QDate ClockToday();

// Puts a source of "now" in place of the system's (an empty one restores the system's) and hands
// back the one it replaced.
using TClockSource = std::function<QDateTime()>;
TClockSource SetClockSource(TClockSource source);

// A clock stopped at one instant for as long as the object lives; the previous source comes back
// when it goes, so tests that nest or fail halfway leave the program's clock as they found it.
class TFixedClock {
public:
    explicit TFixedClock(const QDateTime& at);
    TFixedClock(const TFixedClock&) = delete;
    TFixedClock& operator=(const TFixedClock&) = delete;
    ~TFixedClock();

    // Moves the stopped clock to another instant.
    void Set(const QDateTime& at) { at_ = at; }

private:
    QDateTime at_;
    TClockSource previous_;
};
