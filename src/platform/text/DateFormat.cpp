/*
 * Turns TDateTime values into text by walking a format mask, and reads typed dates and times back
 * in the order the short date format sets. FormatDateTime splits the value into a QDate and a
 * QTime once; AppendFormatted copies literals, replaces each run of a format letter and recurses
 * into the formats the settings name for ddddd, dddddd, t, tt and c. Reading shares one Scanner
 * cursor between ScanDate and ScanTime. The Try functions accept a text only when the cursor
 * reaches its end, and the Str functions throw EConvertError wherever those return false.
 */
#include "platform/text/DateFormat.h"

#include <cmath>

#include "platform/text/Clock.h"

namespace {

// Pads with zeros on the left up to width; a longer number is kept whole, so Pad(123, 2) gives
// "123".
QString Pad(int value, int width) { return QString::number(value).rightJustified(width, '0'); }

// Letters that start one of the twelve-hour markers, matched without regard to case.
int AmPmLength(const QString& format, int i) {
    // Returns the marker's length so the caller can step over all of it; 0 means no marker starts
    // at i.
    for (const char* marker : {"am/pm", "ampm", "a/p"}) {
        const QString m = QString::fromLatin1(marker);
        if (format.mid(i, m.size()).compare(m, Qt::CaseInsensitive) == 0) return static_cast<int>(m.size());
    }
    return 0;
}

// A marker anywhere outside quotes switches every hour letter of the same format, even one before
// it: "h:nn am/pm" shows 13:05 as "1:05 pm". Each nested format gets its own check.
bool UsesTwelveHours(const QString& format) {
    QChar quote;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Inside quotes only the same quote ends the text, so a marker in quoted text does not
        // count.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (AmPmLength(format, i) > 0) {
            return true;
        }
    }
    return false;
}

struct Parts {
    QDate date;
    QTime time;
};

// Nested formats (short date inside "c", times inside "t") are expanded only a couple of levels
// deep, so settings that name themselves cannot loop.
void AppendFormatted(QString& out, const QString& format, const Parts& v, const TFormatSettings& fs,
                     int depth) {
    // The top call runs at depth 0, so settings formats are expanded at most two levels down;
    // anything deeper adds nothing to the output.
    if (depth > 2) return;
    const bool twelve = UsesTwelveHours(format);
    // The previous letter run, used to read an m after an h as minutes; separators, quoted text
    // and am/pm markers do not reset it, so "hh:mm" still sees the h.
    QChar last;
    const int n = static_cast<int>(format.size());
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        if (c == '\'' || c == '"') {
            // A quote with no closing quote copies the rest of the format as text.
            int end = static_cast<int>(format.indexOf(c, i + 1));
            if (end < 0) end = n;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == '/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == ':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        // Markers are checked before letters, so the m of "am/pm" is never read as a month.
        if (const int amPm = AmPmLength(format, i)) {
            const QString marker = format.mid(i, amPm);
            const bool pm = v.time.hour() >= 12;
            // "ampm" writes the settings' strings, "odp." after noon with the Czech set.
            if (marker.compare("ampm", Qt::CaseInsensitive) == 0) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
            } else {
                // "am/pm" and "a/p" keep the case of the half they show.
                const int slash = static_cast<int>(marker.indexOf('/'));
                out += pm ? marker.mid(slash + 1) : marker.left(slash);
            }
            i += amPm;
            continue;
        }
        QChar letter = c.toLower();
        if (!c.isLetter()) {
            out += c;
            ++i;
            continue;
        }
        int count = 1;
        while (i + count < n && format[i + count].toLower() == letter) ++count;
        // The whole run becomes minutes, so "hh:mm" gives two padded minute digits.
        if (letter == 'm' && last == 'h') letter = 'n';
        bool used = true;
        switch (letter.unicode()) {
            case 'd':
                // Qt numbers Monday 1 to Sunday 7; % 7 turns Sunday into 0, the first entry of the
                // Sunday-first name lists.
                if (count == 1)
                    out += QString::number(v.date.day());
                else if (count == 2)
                    out += Pad(v.date.day(), 2);
                else if (count == 3)
                    out += fs.ShortDayNames.value(v.date.dayOfWeek() % 7);
                else if (count == 4)
                    out += fs.LongDayNames.value(v.date.dayOfWeek() % 7);
                else if (count == 5)
                    AppendFormatted(out, fs.ShortDateFormat, v, fs, depth + 1);
                else
                    AppendFormatted(out, fs.LongDateFormat, v, fs, depth + 1);
                break;
            case 'm':
                if (count == 1)
                    out += QString::number(v.date.month());
                else if (count == 2)
                    out += Pad(v.date.month(), 2);
                else if (count == 3)
                    out += fs.ShortMonthNames.value(v.date.month() - 1);
                else
                    out += fs.LongMonthNames.value(v.date.month() - 1);
                break;
            case 'y':
                // One or two y give the last two digits; three or more give four, padded, so year
                // 5 shows as "0005".
                out += count <= 2 ? Pad(v.date.year() % 100, 2) : Pad(v.date.year(), 4);
                break;
            case 'h': {
                int hour = v.time.hour();
                // Twelve-hour clock: 0 becomes 12, 13 becomes 1, and 12 stays 12.
                if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
                out += count == 1 ? QString::number(hour) : Pad(hour, 2);
                break;
            }
            case 'n':
                out += count == 1 ? QString::number(v.time.minute()) : Pad(v.time.minute(), 2);
                break;
            case 's':
                out += count == 1 ? QString::number(v.time.second()) : Pad(v.time.second(), 2);
                break;
            case 'z':
                // "z" and "zz" are unpadded and "zzz" is padded, so 7 ms shows as "7" or "007".
                out += count < 3 ? QString::number(v.time.msec()) : Pad(v.time.msec(), 3);
                break;
            case 't':
                AppendFormatted(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, fs, depth + 1);
                break;
            case 'c':
                // Resetting the count makes each c of a run expand on its own, so "cc" writes the
                // date and time twice.
                count = 1;
                AppendFormatted(out, fs.ShortDateFormat, v, fs, depth + 1);
                if (v.time != QTime(0, 0)) {
                    out += ' ';
                    AppendFormatted(out, fs.LongTimeFormat, v, fs, depth + 1);
                }
                break;
            default:
                used = false;
        }
        if (!used) {
            // Letters with no meaning are copied as written, in their own case.
            out += format.mid(i, count);
        }
        last = letter;
        i += count;
    }
}

Parts Split(TDateTime value) {
    const QDateTime dt = OleToQDateTime(value);
    return {dt.date(), dt.time()};
}

// A small cursor over the text being read.
struct Scanner {
    const QString& text;
    int pos = 0;

    void SkipBlanks() {
        while (pos < text.size() && text[pos].isSpace()) ++pos;
    }
    bool AtEnd() const { return pos >= text.size(); }
    bool Take(QChar c) {
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Reads up to `maxDigits` digits; `digits` tells how many were there.
    bool Number(int& value, int& digits, int maxDigits = 9) {
        value = 0;
        digits = 0;
        // Reading stops at maxDigits even when more digits follow; ScanTime reads "123:00" as hour
        // 12 and then fails to find the separator at "3".
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < maxDigits) {
            value = value * 10 + (text[pos].unicode() - '0');
            ++pos;
            ++digits;
        }
        return digits > 0;
    }
};

// The order of day, month and year in a date format, as the letters "d", "m" and "y".
QString DateOrder(const QString& format) {
    // Takes the first d, m and y in either case: "d.M.yyyy" gives "dmy". A format lacking one of
    // the three falls back to "dmy".
    QString order;
    for (QChar c : format) {
        const QChar l = c.toLower();
        if ((l == 'd' || l == 'm' || l == 'y') && !order.contains(l)) order += l;
    }
    return order.size() == 3 ? order : QString("dmy");
}

int ExpandYear(int year, int digits) {
    // Three or more digits are taken as written, so "020" is the year 20.
    if (digits > 2) return year;
    // Two-digit years fall within fifty years either side of today.
    const int threshold = ClockToday().year() - 50;
    year += threshold / 100 * 100;
    // With a threshold of 1974, "30" becomes 1930, which is below it, and so 2030, while "80"
    // stays 1980.
    if (year < threshold) year += 100;
    return year;
}

bool ScanDate(Scanner& s, QDate& date, const TFormatSettings& fs) {
    const QString order = DateOrder(fs.ShortDateFormat);
    int values[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    int count = 0;
    s.SkipBlanks();
    while (count < 3) {
        if (!s.Number(values[count], digits[count])) break;
        ++count;
        // When no separator follows, the cursor goes back to just after the number, so blanks
        // before a time stay for ScanTime.
        const int back = s.pos;
        s.SkipBlanks();
        if (!s.Take(fs.DateSeparator)) {
            s.pos = back;
            break;
        }
        s.SkipBlanks();
    }
    // A single number is not a date; "1.2." reads as two numbers because the loop takes the
    // trailing separator and then finds no digits.
    if (count < 2) return false;
    // With only day and month, the year is this year and four digits long, so ExpandYear leaves it
    // alone.
    int day = 0, month = 0, year = ClockToday().year();
    int yearDigits = 4;
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == 'd') day = values[k];
            if (order[k] == 'm') month = values[k];
            if (order[k] == 'y') {
                year = values[k];
                yearDigits = digits[k];
            }
        }
    } else {
        // Two numbers are day and month in the order the format gives them.
        const QString dm = QString(order).remove('y');
        day = dm[0] == 'd' ? values[0] : values[1];
        month = dm[0] == 'd' ? values[1] : values[0];
    }
    // Out-of-range parts such as 31.2. give an invalid QDate, which is how the day and month are
    // checked.
    date = QDate(ExpandYear(year, yearDigits), month, day);
    return date.isValid();
}

bool ScanTime(Scanner& s, QTime& time, const TFormatSettings& fs) {
    int hour = 0, minute = 0, second = 0, msec = 0, d = 0;
    s.SkipBlanks();
    if (!s.Number(hour, d, 2) || !s.Take(fs.TimeSeparator) || !s.Number(minute, d, 2)) return false;
    if (s.Take(fs.TimeSeparator)) {
        if (!s.Number(second, d, 2)) return false;
        if (s.Take('.') || s.Take(fs.DecimalSeparator)) {
            // A short fraction is scaled to milliseconds: ".5" gives 500 and ".05" gives 50.
            if (!s.Number(msec, d, 3)) return false;
            while (d++ < 3) msec *= 10;
        }
    }
    s.SkipBlanks();
    // The marker must be all that is left after blanks; an hour outside 1 to 12 leaves it unread,
    // so the caller finds text past the time and rejects it.
    const QString rest = s.text.mid(s.pos);
    for (const QString& pm : {fs.TimePMString, QString("pm"), QString("p")}) {
        if (!pm.isEmpty() && rest.compare(pm, Qt::CaseInsensitive) == 0 && hour >= 1 && hour <= 12) {
            // 12 pm stays 12 and 1 pm becomes 13; moving the cursor to the end consumes the
            // marker.
            hour = hour % 12 + 12;
            s.pos = static_cast<int>(s.text.size());
        }
    }
    for (const QString& am : {fs.TimeAMString, QString("am"), QString("a")}) {
        if (!am.isEmpty() && rest.compare(am, Qt::CaseInsensitive) == 0 && hour >= 1 && hour <= 12) {
            // 12 am becomes 0.
            hour = hour % 12;
            s.pos = static_cast<int>(s.text.size());
        }
    }
    time = QTime(hour, minute, second, msec);
    return time.isValid();
}

}  // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs) {
    QString out;
    // An empty format is read as "c".
    AppendFormatted(out, format.isEmpty() ? QString("c") : format, Split(value), fs, 0);
    return out;
}

QString DateToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("c", value, fs); }

bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& fs) {
    Scanner s{text};
    QDate date;
    if (!ScanDate(s, date, fs)) return false;
    s.SkipBlanks();
    // A date followed by a time or any other text is rejected here.
    if (!s.AtEnd()) return false;
    value = DateTimeToOle(date);
    return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& fs) {
    Scanner s{text};
    QDate date;
    QTime time(0, 0);
    if (ScanDate(s, date, fs)) {
        s.SkipBlanks();
        // A date with nothing after it stands for midnight of that date.
        if (!s.AtEnd() && !ScanTime(s, time, fs)) return false;
    } else {
        // ScanDate may have consumed "10" of "10:30" before it failed, so reading restarts at the
        // beginning.
        s.pos = 0;
        date = QDate(1899, 12, 30);
        if (!ScanTime(s, time, fs)) return false;
    }
    s.SkipBlanks();
    if (!s.AtEnd()) return false;
    value = DateTimeToOle(date, time);
    return true;
}

TDateTime StrToDate(const QString& text, const TFormatSettings& fs) {
    TDateTime v = 0;
    if (!TryStrToDate(text, v, fs))
        throw EConvertError(TConvertKind::Date, text, QString("'%1' is not a valid date").arg(text));
    return v;
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs) {
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError(TConvertKind::DateTime, text,
                            QString("'%1' is not a valid date and time").arg(text));
    return v;
}
