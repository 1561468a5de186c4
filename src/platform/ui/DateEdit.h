#pragma once

#include <QLineEdit>
#include <QString>
#include <memory>
#include <optional>

#include "platform/text/OleDate.h"

class QAction;
class TDateEntry;

// Date entry that may be left empty, with a button that picks the date from a calendar.
// The text is the station's short date ("d.M.yyyy"), read as any date typed in the program is, so
// "5.3." is the 5th of March this year. An empty field reads as the date 0, as the cards expect
// from an unset date. What the user types is judged as every date entry judges it (TDateEntry):
// a text that is no date the field may hold is refused, and the field keeps the date it held.
class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);
    ~TDateEdit() override;

    // The date without a time; 0 when the field is empty. A text that is no date the field may
    // hold reads as the date the field holds (the one it shows again when the text is refused).
    TDateTime Date() const;
    // Shows the date; 0 empties a field whose owner keeps no date as 0 (see SetZeroIsDate).
    void SetDate(TDateTime date);
    // Whether the owner tells the date stored as 0 (30.12.1899) from no date, keeping no date
    // apart. Where it does not, that date is refused when typed rather than lost at the next save.
    void SetZeroIsDate(bool zeroIsDate) { zeroIsDate_ = zeroIsDate; }
    bool ZeroIsDate() const { return zeroIsDate_; }
    bool IsEmpty() const;
    // Empties the field.
    void Clear();

    // Title of the calendar window.
    QString DialogTitle() const { return dialogTitle_; }
    void SetDialogTitle(const QString& title) { dialogTitle_ = title; }

    // Opens the calendar at the field's date (today when empty); true when a date was taken.
    bool PopupCalendar();

    QAction* CalendarAction() const { return calendarAction_; }

private:
    // The station's short date.
    static QString DateText(QDate date);
    // Makes `date` the field's date (none: empty) and shows it.
    void Hold(const std::optional<QDate>& date);

    QString dialogTitle_;
    QAction* calendarAction_;
    std::optional<QDate> held_;
    bool zeroIsDate_ = false;
    // Goes before the line edit does: a field destroyed with the focus in it loses the focus only then,
    // and its judging of the text must not reach a field that is no longer there.
    std::unique_ptr<TDateEntry> entry_;
};
