#include "platform/text/Clock.h"

#include <utility>

namespace {

// Empty while the system's clock is in charge, so the usual path costs one test.
TClockSource& Source() {
    static TClockSource source;
    return source;
}

}  // namespace

QDateTime ClockNow() { return Source() ? Source()() : QDateTime::currentDateTime(); }

QDate ClockToday() { return ClockNow().date(); }

TClockSource SetClockSource(TClockSource source) { return std::exchange(Source(), std::move(source)); }

TFixedClock::TFixedClock(const QDateTime& at) : at_(at), previous_(SetClockSource([this] { return at_; })) {}

TFixedClock::~TFixedClock() { SetClockSource(std::move(previous_)); }
