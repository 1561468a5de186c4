#pragma once

#include <QClipboard>
#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;

// What a date field takes from the user, and how it refuses what it does not take: the one
// behaviour of every date entry of the program. It never turns a text into another date behind the
// user's back: a key that cannot be part of a date is not taken, and a text left in the field that
// is no date of the calendar, or one the stored formats cannot hold, is refused with a message
// while the field goes on showing the date it holds. A date seen part-way through the typing
// ("29.2.20" on the way to "29.2.2025") is never taken for the one typed.

// The dates the stored formats hold: the database engines read no year before 100 nor after 9999,
// and a date outside them would break every query that names it.
inline constexpr QDate kEarliestDate = QDate::fromJulianDay(1757585);  // 1.1.100
inline constexpr QDate kLatestDate = QDate::fromJulianDay(5373484);    // 31.12.9999
inline bool IsStoredDate(QDate date) {
    return date.isValid() && date >= kEarliestDate && date <= kLatestDate;
}

// Why a text is not a date the field may hold.
enum class TDateFault {
    None,
    NotADate,    // no date of the calendar ("31.2.2026", "15.13.2026", letters)
    OutOfRange,  // a date outside the stored formats' years
    ZeroDate,    // 30.12.1899 where the field's owner keeps no date as that very value
};

// A text read as the field's value: the date, none for an empty text, or why it cannot be taken.
struct TDateReading {
    TDateFault Fault = TDateFault::None;
    std::optional<QDate> Date;
};

// Reads a date field's text as every date typed in the program is read ("5.3." is this year,
// "1.1.26" within fifty years of today). `zeroIsDate` says whether the field's owner tells the
// date stored as 0 (30.12.1899) from no date at all.
TDateReading ReadDateText(const QString& text, bool zeroIsDate);

// What the user is told when the text is refused.
QString DateFaultText(TDateFault fault, const QString& text);

// Whether `text` may be what the user has typed so far: digits, the date separator and blanks.
bool CanBecomeDate(const QString& text);

// The behaviour attached to one date field. `holdsZero` answers whether the owner tells 30.12.1899
// from no date; `showHeld` puts the date the field holds back into its text; `take` makes the
// reading the field's date and shows it in the field's own form.
class TDateEntry : public QObject {
    Q_OBJECT
public:
    TDateEntry(QLineEdit* edit, std::function<bool()> holdsZero, std::function<void()> showHeld,
               std::function<void(const std::optional<QDate>&)> take);

    TDateReading Reading() const;
    // Whether the field's text may be taken; when it may, it is. When not, the user is told why,
    // the field shows the date it holds again and has the focus: false. A field the user cannot
    // type in is not asked.
    bool TakeText();

    // Asks every date field of the window: false, with the user told, at the first one refused.
    static bool TakeTexts(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeyRefused(const QKeyEvent& key);
    bool LeavingRefused(const QFocusEvent& focus);
    bool PasteRefused(QClipboard::Mode mode) const;
    bool Typable() const;

    QLineEdit* edit_;
    std::function<bool()> holdsZero_;
    std::function<void()> showHeld_;
    std::function<void(const std::optional<QDate>&)> take_;
};
