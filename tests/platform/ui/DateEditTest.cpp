/*
 * Tests TDateEdit, the date field that holds an OLE date number and uses zero for no date. Typed
 * text is read into a date at once, and it is rewritten in the field's own form when the focus
 * leaves. Refused text is reported through the dialog service, and the field falls back to the
 * date it held before. The calendar popup is driven through OnNextModal. TFixedClock pins "today"
 * so that a date typed without its year, and the calendar's default day, come out the same on
 * every run, and TScriptedDialogs catches the error boxes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QFocusEvent>

#include "common/ActiveWindow.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "platform/text/Clock.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"

namespace {

// Sends the focus-out straight to the field with a Tab reason, so the field judges its text
// without a shown window or a real focus change.
void LeaveField(QWidget* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

TEST(DateEditTest, EmptyFieldReadsAsZero) {
    TDateEdit edit;
    EXPECT_TRUE(edit.IsEmpty());
    EXPECT_EQ(edit.Date(), 0);

    edit.SetDate(DateTimeToOle(QDate(2024, 3, 5)));
    // Zero is the empty value, so setting it clears the text rather than showing the date that
    // zero stands for.
    edit.SetDate(0);
    EXPECT_TRUE(edit.IsEmpty());
    EXPECT_EQ(edit.text(), "");
}

// A window may be closed, and its fields destroyed, while the focus is in one of them, half-typed: the
// field's judging of the text that leaves with the focus must not outlive the field.
TEST(DateEditTest, AFieldDestroyedWithTheFocusInItJudgesNothing) {
    TScriptedDialogs dialogs;
    QWidget window;
    auto* other = new QLineEdit(&window);
    other->setObjectName("other");
    auto* edit = new TDateEdit(&window);
    edit->move(0, 40);
    ASSERT_TRUE(ShowActive(&window));
    // The first text is a valid date and the second is not (there is no 35th day), so either way
    // the field must not show a box once it is destroyed.
    for (const char* text : {"5.3.2024", "35.3.2024"}) {
        SCOPED_TRACE(text);
        // The field was deleted at the end of the previous pass, so a new one is made and shown
        // before it can take the focus.
        if (!edit) {
            edit = new TDateEdit(&window);
            edit->show();
        }
        ASSERT_TRUE(FocusOn(edit));
        edit->setText(QString::fromUtf8(text));
        delete edit;
        edit = nullptr;
        // The field was deleted while it held the focus and the typed text, and the scripted
        // service recorded no box for it.
        EXPECT_TRUE(dialogs.Shown().empty());
    }
}

TEST(DateEditTest, TypedTextAndSetDates) {
    // The clock fixes "this year" at 2031, so "1.2." reads as 1.2.2031.
    const TFixedClock clock(QDateTime(QDate(2031, 7, 9), QTime(10, 0)));
    struct Case {
        const char* typed;
        QDate date;     // invalid: the field reads as empty
        QString shown;  // after leaving the field
    };
    const Case kCases[] = {
        {"5.3.2024", QDate(2024, 3, 5), "5.3.2024"},
        {"05.03.2024", QDate(2024, 3, 5), "5.3.2024"},
        {" 31.12.2024 ", QDate(2024, 12, 31), "31.12.2024"},
        {"29.2.2024", QDate(2024, 2, 29), "29.2.2024"},
        // a date without its year is in this year
        {"1.2.", QDate(2031, 2, 1), "1.2.2031"},
        {"   ", QDate(), ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        TDateEdit edit;
        edit.setText(c.typed);
        // Date() reflects the typed text before the field is left.
        EXPECT_EQ(edit.Date(), c.date.isValid() ? DateTimeToOle(c.date) : 0);
        LeaveField(&edit);
        EXPECT_EQ(edit.text(), c.shown);
    }

    TDateEdit edit;
    // The time of day is not part of the field.
    edit.SetDate(DateTimeToOle(QDate(2024, 12, 31), QTime(23, 59)));
    EXPECT_EQ(edit.text(), "31.12.2024");
    EXPECT_EQ(edit.Date(), DateTimeToOle(QDate(2024, 12, 31)));
}

TEST(DateEditTest, MistypedDateFallsBackToTheLastDateNotToEmpty) {
    TScriptedDialogs dialogs;
    TDateEdit edit;
    edit.SetDate(DateTimeToOle(QDate(2024, 3, 5)));
    // Each text is refused: February has no 30th, there is no 13th month, and a word is no date.
    for (const char* typed : {"30.2.2024", "5.13.2024", "zítra"}) {
        SCOPED_TRACE(typed);
        edit.setText(QString::fromUtf8(typed));
        EXPECT_EQ(edit.Date(), DateTimeToOle(QDate(2024, 3, 5)));
        dialogs.ExpectError(DateFaultText(TDateFault::NotADate, QString::fromUtf8(typed)));
        LeaveField(&edit);
        // Runs the events posted while the field was left, so that the error box has been shown
        // before the script is checked.
        QApplication::processEvents();
        dialogs.Verify();
        EXPECT_EQ(edit.text(), "5.3.2024");
    }

    // With no earlier date to fall back to, a refused text leaves the field empty.
    TDateEdit fresh;
    fresh.setText("32.1.2024");
    EXPECT_EQ(fresh.Date(), 0);
    dialogs.ExpectError(DateFaultText(TDateFault::NotADate, "32.1.2024"));
    LeaveField(&fresh);
    QApplication::processEvents();
    dialogs.Verify();
    EXPECT_TRUE(fresh.IsEmpty());
}

TEST(DateEditTest, CalendarPicksTheDate) {
    struct Case {
        bool accept;
        const char* text;
    };
    // Accepting writes the calendar's new date 14.2.2025 into the field, while rejecting leaves
    // the typed 5.3.2024 as it was.
    for (const Case& c : {Case{true, "14.2.2025"}, Case{false, "5.3.2024"}}) {
        SCOPED_TRACE(c.accept);
        TDateEdit edit;
        edit.SetDialogTitle("Plánované předání");
        edit.setText("5.3.2024");
        // The handler runs when the calendar dialog goes modal, inside trigger() below, and it
        // closes the dialog so that trigger() returns.
        OnNextModal([&](QWidget* window) {
            EXPECT_EQ(window->windowTitle(), "Plánované předání");
            auto* calendar = window->findChild<QCalendarWidget*>("calKalendar");
            ASSERT_NE(calendar, nullptr);
            EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
            calendar->setSelectedDate(QDate(2025, 2, 14));
            auto* dialog = qobject_cast<QDialog*>(window);
            c.accept ? dialog->accept() : dialog->reject();
        });
        edit.CalendarAction()->trigger();
        EXPECT_EQ(edit.text(), c.text);
    }
}

TEST(DateEditTest, CalendarDefaultsToTodayAndIsTitledInCzech) {
    // A time one second before midnight checks that the calendar opens on the clock's date,
    // 9.7.2031.
    const TFixedClock clock(QDateTime(QDate(2031, 7, 9), QTime(23, 59, 59)));
    TDateEdit edit;
    OnNextModal([&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Vyberte datum");
        EXPECT_EQ(window->findChild<QCalendarWidget*>()->selectedDate(), QDate(2031, 7, 9));
        qobject_cast<QDialog*>(window)->reject();
    });
    // Rejecting the calendar makes PopupCalendar return false and leaves the field empty.
    EXPECT_FALSE(edit.PopupCalendar());
    EXPECT_TRUE(edit.IsEmpty());
}

}  // namespace
