#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "common/ActiveWindow.h"
#include "common/ScriptedDialogs.h"
#include "platform/text/Clock.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/VnDialog.h"

namespace {

using F = TDateFault;

// The dates the user types, and what a field makes of them: taken (the date shown afterwards, none
// for an empty field) or refused. "zeroIsDate" is the owner telling 30.12.1899 from no date.
struct DateCase {
    const char* typed;
    bool zeroIsDate;
    F fault;
    QDate taken;
};
const DateCase kDateCases[] = {
    {"29.2.2025", false, F::NotADate, {}},
    {"15.13.2026", false, F::NotADate, {}},
    {"31.2.2026", false, F::NotADate, {}},
    {"00.00.0000", false, F::NotADate, {}},
    {"abc", false, F::NotADate, {}},
    {"5.10.", true, F::None, QDate(2026, 10, 5)},
    {"1.1.10000", true, F::OutOfRange, {}},
    {"31.12.99999", true, F::OutOfRange, {}},
    {"31.12.99", true, F::None, QDate(1999, 12, 31)},
    {"31.12.9999", false, F::None, QDate(9999, 12, 31)},
    {"1.1.100", false, F::None, QDate(100, 1, 1)},
    {"31.12.099", false, F::OutOfRange, {}},
    {"30.12.1899", true, F::None, QDate(1899, 12, 30)},
    {"30.12.1899", false, F::ZeroDate, {}},
    {"29.12.1899", false, F::None, QDate(1899, 12, 29)},
    {"29.2.2024", false, F::None, QDate(2024, 2, 29)},
    {"1.1.26", false, F::None, QDate(2026, 1, 1)},
    {" 05.03.2026 ", false, F::None, QDate(2026, 3, 5)},
    {"  ", false, F::None, {}},
};

TEST(DateEntryTest, TextsAsTaken) {
    const TFixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    for (const DateCase& c : kDateCases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.typed << "\" zero " << c.zeroIsDate);
        const TDateReading reading = ReadDateText(QString::fromUtf8(c.typed), c.zeroIsDate);
        EXPECT_EQ(reading.Fault, c.fault);
        EXPECT_EQ(reading.Date.value_or(QDate()), c.taken);
    }
}

TEST(DateEntryTest, WhatTheUserIsToldOfARefusedDate) {
    EXPECT_EQ(DateFaultText(F::NotADate, " 15.13.2026\n"),
              QString::fromUtf8("\"15.13.2026\" není platné datum."));
    EXPECT_EQ(DateFaultText(F::OutOfRange, "1.1.10000"),
              QString::fromUtf8("Datum musí ležet mezi 1.1.0100 a 31.12.9999."));
    EXPECT_EQ(DateFaultText(F::ZeroDate, "30.12.1899"),
              QString::fromUtf8("Datum 30.12.1899 zde zadat nelze: uložilo by se jako prázdné datum."));
    EXPECT_TRUE(CanBecomeDate(" 1.2.20"));
    EXPECT_FALSE(CanBecomeDate("1,2"));
    EXPECT_FALSE(CanBecomeDate("a"));
}

// A card with a date field holding 5.10.2026, the next field Tab goes to and OK, shown and in front.
class DateCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&card_);
        field_ = new TDateEdit(&card_);
        field_->setObjectName("edtDatum");
        next_ = new QLineEdit(&card_);
        next_->setObjectName("edtDalsi");
        ok_ = new QPushButton("OK", &card_);
        ok_->setObjectName("btnOK");
        QObject::connect(ok_, &QPushButton::clicked, &card_, &QDialog::accept);
        layout->addWidget(field_);
        layout->addWidget(next_);
        layout->addWidget(ok_);
        ASSERT_TRUE(ShowActive(&card_));
    }
    void TearDown() override { card_.hide(); }

    // The field holds 5.10.2026 and has the focus, the user's text in it.
    void Type(const DateCase& c) {
        field_->SetZeroIsDate(c.zeroIsDate);
        field_->SetDate(DateTimeToOle(kHeld));
        ASSERT_TRUE(FocusOn(field_));
        field_->setText(QString::fromUtf8(c.typed));
    }

    const QDate kHeld{2026, 10, 5};
    const TFixedClock clock_{QDateTime(QDate(2026, 12, 13), QTime(9, 0))};
    TScriptedDialogs dialogs_;
    TVnDialog card_;
    TDateEdit* field_ = nullptr;
    QLineEdit* next_ = nullptr;
    QPushButton* ok_ = nullptr;
};

enum class Leaving { Tab, Enter, Click, WindowOk };

// Every way of leaving the field judges the text the same way: a refused one is told, the field
// shows the date it holds and keeps the focus (the window stays open); a taken one is the field's
// date, shown in the field's form.
TEST_F(DateCardTest, EveryWayOfLeavingJudgesTheText) {
    for (Leaving leaving : {Leaving::Tab, Leaving::Enter, Leaving::Click, Leaving::WindowOk}) {
        for (const DateCase& c : kDateCases) {
            SCOPED_TRACE(testing::Message() << "\"" << c.typed << "\" zero " << c.zeroIsDate << " leaving "
                                            << static_cast<int>(leaving));
            if (!card_.isVisible()) {
                ASSERT_TRUE(ShowActive(&card_));
            }
            card_.setResult(0);
            Type(c);
            if (c.fault != F::None) dialogs_.ExpectError(DateFaultText(c.fault, QString::fromUtf8(c.typed)));
            switch (leaving) {
                case Leaving::Tab:
                    QTest::keyClick(field_, Qt::Key_Tab);
                    break;
                case Leaving::Enter:
                    QTest::keyClick(field_, Qt::Key_Return);
                    break;
                case Leaving::Click:
                    QTest::mouseClick(next_, Qt::LeftButton);
                    break;
                case Leaving::WindowOk:
                    card_.done(ModalCode(TModalResult::mrOk));
                    break;
            }
            QApplication::processEvents();
            dialogs_.Verify();
            if (c.fault != F::None) {
                EXPECT_EQ(field_->text(), DateToStr(DateTimeToOle(kHeld)));
                EXPECT_EQ(field_->Date(), DateTimeToOle(kHeld));
                EXPECT_TRUE(field_->hasFocus());
                EXPECT_TRUE(card_.isVisible());
            } else {
                EXPECT_EQ(field_->IsEmpty(), !c.taken.isValid());
                EXPECT_EQ(field_->text(), c.taken.isValid() ? DateToStr(DateTimeToOle(c.taken)) : QString());
                EXPECT_EQ(field_->Date(), c.taken.isValid() ? DateTimeToOle(c.taken) : 0);
                if (leaving == Leaving::WindowOk) {
                    EXPECT_EQ(card_.result(), ModalCode(TModalResult::mrOk));
                }
            }
        }
    }
}

// A key that cannot be part of a date is not taken, and the reason stands beside the field; the
// date being typed is not read part-way.
TEST_F(DateCardTest, OnlyWhatCanMakeADateIsTyped) {
    Type({"", false, F::None, {}});
    QToolTip::hideText();
    QTest::keyClicks(field_, "2a");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), DateFaultText(F::NotADate, "2a"));
    QTest::keyClicks(field_, "9.x2.2025");
    EXPECT_EQ(field_->text(), "29.2.2025");
    // "29.2.20" was a date on the way; the field still holds its own one.
    EXPECT_EQ(field_->Date(), DateTimeToOle(kHeld));
    dialogs_.ExpectError(DateFaultText(F::NotADate, "29.2.2025"));
    QTest::keyClick(field_, Qt::Key_Tab);
    dialogs_.Verify();
    EXPECT_EQ(field_->text(), "5.10.2026");
}

// A date the owner keeps as such survives being shown and read back: 30.12.1899 is no empty field.
TEST_F(DateCardTest, TheDateStoredAsZeroIsShownWhereTheOwnerKeepsIt) {
    field_->SetZeroIsDate(true);
    field_->SetDate(0);
    EXPECT_EQ(field_->text(), "30.12.1899");
    EXPECT_FALSE(field_->IsEmpty());
    card_.done(ModalCode(TModalResult::mrOk));
    EXPECT_EQ(field_->text(), "30.12.1899");
    EXPECT_FALSE(field_->IsEmpty());
}

}  // namespace
