#include <gtest/gtest.h>

#include "platform/text/Clock.h"
#include "platform/text/OleDate.h"

// Every "now" of the program follows a set clock, and a clock that goes away hands back the one it
// replaced, so a test cannot leave the program stopped at its own moment.
TEST(ClockTest, SetClocksNestAndRestoreWhatTheyReplaced) {
    const QDateTime outer(QDate(2024, 3, 5), QTime(23, 59, 59, 500));
    const QDateTime inner(QDate(2031, 1, 1), QTime(0, 0));
    {
        TFixedClock first(outer);
        EXPECT_EQ(ClockNow(), outer);
        EXPECT_EQ(ClockToday(), QDate(2024, 3, 5));
        EXPECT_EQ(Now(), DateTimeToOle(QDate(2024, 3, 5), QTime(23, 59, 59, 500)));
        EXPECT_EQ(Date(), DateTimeToOle(QDate(2024, 3, 5)));
        {
            const TFixedClock second(inner);
            EXPECT_EQ(ClockNow(), inner);
        }
        EXPECT_EQ(ClockNow(), outer);
        first.Set(inner);
        EXPECT_EQ(Date(), DateTimeToOle(QDate(2031, 1, 1)));
    }
    // The system's clock again: it is neither of the set moments, and it runs.
    const QDateTime real = ClockNow();
    EXPECT_NE(real, outer);
    EXPECT_NE(real, inner);
    EXPECT_FALSE(SetClockSource({}));
}

TEST(ClockTest, ASourceOfItsOwnIsAskedEachTime) {
    int asked = 0;
    const QDateTime start(QDate(2024, 3, 5), QTime(8, 0));
    const TClockSource previous = SetClockSource([&] { return start.addSecs(++asked); });
    EXPECT_EQ(ClockNow(), start.addSecs(1));
    EXPECT_EQ(ClockNow(), start.addSecs(2));
    SetClockSource(previous);
    EXPECT_EQ(asked, 2);
}
