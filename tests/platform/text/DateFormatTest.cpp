/*
 * Checks the date and time text functions under the program's default settings, which use a dot as
 * date separator and Czech day and month names. They are checked again under Fixed settings with
 * "/" as separator. FormatDateTime cases go through the format codes. For StrToDate and
 * StrToDateTime, each accepted text gives its value, and each refused text must fail in the Try
 * form and throw EConvertError in the plain one. A TFixedClock sets today for dates without a year
 * and for two-digit years.
 */
#include <gtest/gtest.h>

#include "platform/text/Clock.h"
#include "platform/text/DateFormat.h"

namespace {

// The 45 ms are there for "zzz", which pads them to "045".
const TDateTime kMorning = DateTimeToOle(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
const TDateTime kEvening = DateTimeToOle(QDate(2024, 11, 24), QTime(19, 5, 0));
// A date with no time part, so "c" and DateTimeToStr leave the time out.
const TDateTime kMidnight = DateTimeToOle(QDate(2024, 3, 5));

// Differs from the defaults in the separator written for "/" and in the decimal point, so tests
// that pass it show the settings take effect.
TFormatSettings Fixed() {
    TFormatSettings fs;
    fs.DecimalSeparator = '.';
    fs.DateSeparator = '/';
    fs.ShortDateFormat = "dd/mm/yyyy";
    return fs;
}

}  // namespace

TEST(FormatDateTime, FormatsOfTheProgram) {
    struct Case {
        const char* format;
        TDateTime value;
        const char* text;
    };
    // "mm" means minutes after an hour code and the month otherwise. "/" writes the date
    // separator, a dot by default. "c" gives the short date and the time, and drops the time at
    // midnight. An empty format acts as "c", and value 0 is 30.12.1899.
    const Case kCases[] = {
        {"dd.mm.yyyy", kMorning, "05.03.2024"},
        {"d.M.yyyy", kMorning, "5.3.2024"},
        {"hh:nn", kMorning, "07:08"},
        {"h:nn:ss", kMorning, "7:08:09"},
        {"hh:mm", kMorning, "07:08"},  // "m" after an hour is minutes
        {"mm", kMorning, "03"},
        {"dd/mm/yyyy", kMorning, "05.03.2024"},  // "/" is the station's date separator
        {"yyyy", kMorning, "2024"},
        {"yy", kMorning, "24"},
        {"zzz", kMorning, "045"},
        {"dddd d. mmmm", kMorning, "úterý 5. březen"},
        {"ddd mmm", kEvening, "ne lis"},
        {"'Datum:' dd.mm.", kMorning, "Datum: 05.03."},
        {"c", kMorning, "5.3.2024 7:08:09"},
        {"c", kMidnight, "5.3.2024"},
        {"ddddd t", kEvening, "24.11.2024 19:05"},
        {"h:nn am/pm", kEvening, "7:05 pm"},
        {"h:nn AM/PM", kMorning, "7:08 AM"},
        {"", kMidnight, "5.3.2024"},
        {"dd.mm.yyyy", 0, "30.12.1899"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value).toStdString(), c.text);
    }
    // With Fixed settings the "/" stays a slash.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", kMorning, Fixed()).toStdString(), "05/03/2024");
    EXPECT_EQ(DateToStr(kMorning).toStdString(), "5.3.2024");
    EXPECT_EQ(TimeToStr(kMorning).toStdString(), "7:08:09");
    EXPECT_EQ(DateTimeToStr(kEvening).toStdString(), "24.11.2024 19:05:00");
    EXPECT_EQ(DateTimeToStr(kMidnight).toStdString(), "5.3.2024");
}

TEST(StrToDate, ReadsDaysMonthsAndYears) {
    const int thisYear = 2026;
    // Today is 14.6.2026. That year is taken for "5.3." and is the centre of the two-digit-year
    // window.
    const TFixedClock clock(QDateTime(QDate(thisYear, 6, 14), QTime(9, 30)));
    struct Case {
        const char* text;
        QDate date;  // invalid: not a date
    };
    const Case kCases[] = {
        {"5.3.2024", QDate(2024, 3, 5)},
        {"05.03.2024", QDate(2024, 3, 5)},
        {" 5. 3. 2024 ", QDate(2024, 3, 5)},
        {"29.2.2024", QDate(2024, 2, 29)},
        {"5.3.", QDate(thisYear, 3, 5)},
        {"5.3", QDate(thisYear, 3, 5)},
        {"1.1.0024", QDate(24, 1, 1)},
        {"29.2.2023", QDate()},
        {"31.4.2024", QDate()},
        {"0.1.2024", QDate()},
        {"2024-03-05", QDate()},
        {"5/3/2024", QDate()},
        {"", QDate()},
        {"5.3.2024 x", QDate()},
        {"5", QDate()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, so an accepted date must overwrite it.
        TDateTime v = -1;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), v), c.date.isValid());
        if (c.date.isValid()) {
            EXPECT_EQ(OleToDate(v), c.date);
        } else {
            // Each text the Try form refuses must make the plain form throw.
            EXPECT_THROW(StrToDate(QString::fromUtf8(c.text)), EConvertError);
        }
    }
    // Two-digit years land within fifty years of today: from 1976 to 2075 in 2026.
    const struct {
        const char* text;
        int year;
    } kTwoDigits[] = {
        {"1.1.26", 2026}, {"1.1.76", 1976}, {"1.1.75", 2075}, {"1.1.00", 2000}, {"1.1.99", 1999}};
    // With today in 2026 the window runs from 1976 to 2075: "76" is fifty years back and "75"
    // forty-nine years ahead.
    for (const auto& c : kTwoDigits) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OleToDate(StrToDate(QString::fromUtf8(c.text))).year(), c.year);
    }
    // With Fixed settings "/" is the date separator, so this text reads, while "5/3/2024" was
    // refused above.
    EXPECT_EQ(OleToDate(StrToDate("05/03/2024", Fixed())), QDate(2024, 3, 5));
}

TEST(StrToDateTime, DateTimeAndTimeAlone) {
    EXPECT_EQ(OleToQDateTime(StrToDateTime("5.3.2024 7:08:09")),
              QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    EXPECT_EQ(OleToQDateTime(StrToDateTime("5.3.2024 7:08")), QDateTime(QDate(2024, 3, 5), QTime(7, 8)));
    EXPECT_EQ(OleToQDateTime(StrToDateTime("5.3.2024")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // Fixed settings read the milliseconds after their "." decimal point: 250 ms.
    EXPECT_EQ(OleToQDateTime(StrToDateTime("05/03/2024 19:05:00.250", Fixed())),
              QDateTime(QDate(2024, 3, 5), QTime(19, 5, 0, 250)));
    // A time alone has date part 0 and is a fraction of a day: noon is 0.5.
    EXPECT_DOUBLE_EQ(StrToDateTime("12:00"), 0.5);
    TDateTime v = 0;
    // An hour of 25, an hour without minutes, a trailing colon, text after the time and a bare
    // word are all refused.
    for (const char* bad : {"5.3.2024 25:00", "5.3.2024 7", "7:", "5.3.2024 7:08 x", "x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TryStrToDateTime(bad, v));
    }
    EXPECT_THROW(StrToDateTime("x"), EConvertError);
    // What the date functions write, they read back.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(kEvening)), kEvening);
}
