#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QTest>
#include <cmath>
#include <optional>
#include <vector>

#include "NumberCard.h"
#include "common/ActiveWindow.h"
#include "common/ScriptedDialogs.h"
#include "platform/ui/CurrencyEdit.h"

namespace {

void Focus(QWidget* field, QEvent::Type type) {
    QFocusEvent event(type, Qt::TabFocusReason);
    QApplication::sendEvent(field, &event);
}

const char* const kMoneyFormat = ",0.00;-,0.00";
const char* const kUnitPriceFormat = ",0.0000;-,0.0000";

TEST(CurrencyEditTest, TypedTextReadsBackRoundedHalfAwayFromZero) {
    struct Case {
        int decimals;
        const char* typed;
        long double value;
    };
    const Case kCases[] = {
        // the half is taken from the digits typed, not from the nearest binary number
        {2, "1,005", 1.01L},
        {2, "-1,005", -1.01L},
        {2, "1,015", 1.02L},
        {2, "2,675", 2.68L},
        {2, "1,0049", 1.0L},
        {2, "2,5", 2.5L},
        {2, "999,995", 1000.0L},
        {2, "-0,004", 0.0L},
        {2, "1.005", 1.01L},  // the decimal point is read too
        {2, "1 234 567,891", 1234567.89L},
        {2, ",5", 0.5L},
        {2, "7,", 7.0L},
        {2, "+3,333", 3.33L},
        {2, "", 0.0L},
        {4, "0,00005", 0.0001L},
        {4, "1,23455", 1.2346L},
        {4, "-12,34564", -12.3456L},
        {0, "2,5", 3.0L},
        {0, "-2,5", -3.0L},
        {0, "2,49", 2.0L},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.typed << " with " << c.decimals << " decimals");
        TCurrencyEdit edit;
        edit.SetDecimalPlaces(c.decimals);
        Focus(&edit, QEvent::FocusIn);
        edit.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.Value(), c.value);
        Focus(&edit, QEvent::FocusOut);
        EXPECT_EQ(edit.Value(), c.value);
        EXPECT_FALSE(std::signbit(edit.Value()) && edit.Value() == 0) << "negative zero";
    }
}

TEST(CurrencyEditTest, TextThatIsNoNumberIsRefusedOnLeavingAndTheValueKept) {
    TScriptedDialogs dialogs;
    TCurrencyEdit edit;
    edit.SetDisplayFormat(kMoneyFormat);
    edit.SetValue(12.5L);
    for (const char* typed : {"abc", "1,2,3", "1-", "-", "12,5 Kč"}) {
        SCOPED_TRACE(typed);
        Focus(&edit, QEvent::FocusIn);
        edit.setText(QString::fromUtf8(typed));
        EXPECT_EQ(edit.Value(), 12.5L);
        dialogs.ExpectError(NumberFaultText(TNumberFault::NotANumber, edit.Rule(), QString::fromUtf8(typed)));
        Focus(&edit, QEvent::FocusOut);
        QApplication::processEvents();
        dialogs.Verify();
        EXPECT_EQ(edit.text(), "12,50");
    }
}

// Every field feeds an amount or a percentage of one: it takes nothing past the largest amount the
// program holds, at its own decimals, and names that limit when it refuses.
TEST(CurrencyEditTest, NoFieldTakesANumberPastTheLargestAmount) {
    struct Case {
        int decimals;
        std::optional<long double> minimum;
        const char* typed;
        TNumberFault fault;
    };
    const Case kCases[] = {
        {4, {}, "99999999999,9999", TNumberFault::None},
        {4, {}, "100000000000", TNumberFault::AboveMaximum},
        {4, {}, "-99999999999,9999", TNumberFault::None},
        {4, {}, "-100000000000", TNumberFault::BelowMinimum},
        {2, {}, "99999999999,99", TNumberFault::None},
        {2, {}, "100000000000", TNumberFault::AboveMaximum},
        {0, {}, "99999999999", TNumberFault::None},
        {0, {}, "100000000000", TNumberFault::AboveMaximum},
        {2, 0.0L, "99999999999999999999", TNumberFault::AboveMaximum},
    };
    TScriptedDialogs dialogs;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        TCurrencyEdit edit;
        edit.SetDecimalPlaces(c.decimals);
        if (c.minimum) edit.SetMinValue(*c.minimum);
        const TNumberReading reading = ReadNumber(QString::fromUtf8(c.typed), edit.Rule());
        EXPECT_EQ(reading.Fault, c.fault);
    }
    TCurrencyEdit edit;
    EXPECT_EQ(NumberFaultText(TNumberFault::AboveMaximum, edit.Rule(), QString()),
              QString::fromUtf8("Hodnota smí být nejvýše 99 999 999 999,99."));
}

// A value past the limits comes only from a record stored before they were kept: the field shows its
// digits, never an exponent it would then refuse as no number, and refuses it by its limit.
TEST(CurrencyEditTest, AValuePastTheRangeIsShownInDigitsAndRefusedByItsLimit) {
    struct Case {
        int decimals;
        const char* format;
        long double value;
        const char* shown;
    };
    const Case kCases[] = {
        {2, kMoneyFormat, 1e21L, "1 000 000 000 000 000 000 000,00"},
        {4, kUnitPriceFormat, -2e18L, "-2 000 000 000 000 000 000,0000"},
        {4, kUnitPriceFormat, 123456789012345.0L, "123 456 789 012 345,0000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shown);
        TScriptedDialogs dialogs;
        TCurrencyEdit edit;
        edit.SetDecimalPlaces(c.decimals);
        edit.SetDisplayFormat(c.format);
        edit.SetValue(c.value);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(edit.Value(), c.value);
        // Focused, it keeps the text for the user to correct.
        Focus(&edit, QEvent::FocusIn);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown));
        dialogs.ExpectError(NumberFaultText(
            c.value < 0 ? TNumberFault::BelowMinimum : TNumberFault::AboveMaximum, edit.Rule(), QString()));
        EXPECT_FALSE(edit.Entry().TakeText());
        dialogs.Verify();
    }
}

TEST(CurrencyEditTest, AFieldIsNeverNarrowerThanTheNumberItShows) {
    // A read-only field beside another, as the profit of a price-list card stands: a line edit too
    // narrow shows the end of its text, the last digits of an amount, which read as another one.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* profit = new TCurrencyEdit(&window);
    profit->SetDisplayFormat(QString::fromUtf8(kMoneyFormat));
    profit->setReadOnly(true);
    row->addWidget(profit);
    row->addWidget(new QLineEdit(&window));
    window.resize(160, 40);
    ASSERT_TRUE(ShowActive(&window));
    const int usual = profit->sizeHint().width();

    struct Case {
        long double value;
        const char* shown;
    };
    const Case kCases[] = {
        {60000000000.0L, "60 000 000 000,00"},
        {922337203685477.58L, "922 337 203 685 477,58"},
        // a value computed past the range (a profit of a huge count) is shown in digits, whole
        {1.0e22L, "10 000 000 000 000 000 000 000,00"},
        {-2280000022.8L, "-2 280 000 022,80"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shown);
        profit->SetValue(c.value);
        QApplication::processEvents();
        ASSERT_EQ(profit->text(), QString::fromUtf8(c.shown));
        const int text = profit->fontMetrics().horizontalAdvance(profit->text());
        EXPECT_GT(profit->width(), text + 4);
        EXPECT_LE(profit->x() + profit->width(), window.width());
    }
    // A short value leaves the field as wide as it always is.
    profit->SetValue(12.5L);
    QApplication::processEvents();
    EXPECT_EQ(profit->sizeHint().width(), usual);
}

TEST(CurrencyEditTest, ShowsTheDisplayFormatOnlyWithoutTheFocus) {
    struct Case {
        const char* format;
        int decimals;
        long double value;
        const char* shown;
        const char* editing;
    };
    const Case kCases[] = {
        {kMoneyFormat, 2, 1234.5L, "1 234,50", "1234,5"},
        {kMoneyFormat, 2, -1234567.891L, "-1 234 567,89", "-1234567,89"},
        {kMoneyFormat, 2, 0.0L, "0,00", "0"},
        {kMoneyFormat, 2, -0.001L, "0,00", "0"},
        {kUnitPriceFormat, 4, 12.34565L, "12,3457", "12,3457"},
        {kUnitPriceFormat, 4, 1000.0L, "1 000,0000", "1000"},
        {"", 2, 2.5L, "2,50", "2,5"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shown);
        TCurrencyEdit edit;
        edit.SetDecimalPlaces(c.decimals);
        edit.SetDisplayFormat(c.format);
        edit.SetValue(c.value);
        EXPECT_EQ(edit.text(), c.shown);
        Focus(&edit, QEvent::FocusIn);
        EXPECT_EQ(edit.text(), c.editing);
        Focus(&edit, QEvent::FocusOut);
        EXPECT_EQ(edit.text(), c.shown);
    }
}

TEST(CurrencyEditTest, SetValueKeepsTheRoundedValueAndEditingCommitsOnLeaving) {
    TCurrencyEdit edit;
    edit.SetDisplayFormat(kMoneyFormat);
    edit.SetValue(10.0L / 3.0L);
    EXPECT_EQ(edit.Value(), 3.33L);

    Focus(&edit, QEvent::FocusIn);
    edit.setText("-1,005");
    Focus(&edit, QEvent::FocusOut);
    EXPECT_EQ(edit.text(), "-1,01");
    EXPECT_EQ(edit.Value(), -1.01L);

    // Fewer decimals round the value the field holds.
    edit.SetDecimalPlaces(0);
    EXPECT_EQ(edit.Value(), -1.0L);
}

// What reaches a number field key by key, by a paste or some other way, and what the field makes
// of it: a key that cannot make a number is not taken, a paste or a text left in the field that is
// no number the field may hold is refused with a message, and the field keeps the value it holds
// (1) and, when left with Tab, the focus.
TEST_F(NumberCardTest, WhatTheUserTypesPastesOrLeavesInAField) {
    enum class TWay { Typed, Pasted, Set };
    using F = TNumberFault;
    const std::optional<long double> least = 0.0001L;
    struct Case {
        TWay way;
        const char* input;
        int decimals;
        std::optional<long double> minimum;
        const char* shown;  // the field's text once the input is in
        F told;             // the message while the input goes in (a key or a paste refused)
        F onLeaving;        // the message when Tab leaves the field, which then keeps the focus
        long double value;  // the field's value afterwards
    };
    const Case kCases[] = {
        {TWay::Typed, "8a5", 2, {}, "85", F::None, F::None, 85},
        {TWay::Typed, "1O0", 2, {}, "10", F::None, F::None, 10},
        {TWay::Typed, "abc", 2, {}, "1", F::None, F::None, 1},
        {TWay::Typed, "-2", 4, least, "2", F::BelowMinimum, F::None, 2},
        {TWay::Typed, "-2", 2, {}, "-2", F::None, F::None, -2},
        {TWay::Typed, "0", 4, least, "0", F::None, F::BelowMinimum, 1},
        {TWay::Set, "abc", 4, least, "abc", F::None, F::NotANumber, 1},
        {TWay::Typed, "0,5", 4, least, "0,5", F::None, F::None, 0.5L},
        {TWay::Typed, "1 234,5", 2, {}, "1 234,5", F::None, F::None, 1234.5L},
        {TWay::Typed, "12,345", 2, {}, "12,34", F::None, F::None, 12.34L},
        {TWay::Typed, "12.5", 2, {}, "12,5", F::None, F::None, 12.5L},
        {TWay::Typed, "12,5", 0, {}, "125", F::None, F::None, 125},
        {TWay::Typed, "-", 2, {}, "-", F::None, F::NotANumber, 1},
        {TWay::Typed, ",5", 2, {}, ",5", F::None, F::None, 0.5L},
        {TWay::Typed, "1,2,3", 2, {}, "1,23", F::None, F::None, 1.23L},
        {TWay::Typed, "1-2", 2, {}, "12", F::None, F::None, 12},
        // Past the limit, the field gives back what it held before the typing, never the last number
        // the digits passed through ("10000000000" on the way).
        {TWay::Typed, "1000000000000000", 4, least, "1000000000000000", F::None, F::AboveMaximum, 1},
        {TWay::Typed, "999999999999999", 2, {}, "999999999999999", F::None, F::AboveMaximum, 1},
        {TWay::Typed, "-999999999999999", 2, {}, "-999999999999999", F::None, F::BelowMinimum, 1},
        {TWay::Pasted, "8a5", 2, {}, "1", F::NotANumber, F::None, 1},
        {TWay::Pasted, "1O0", 2, {}, "1", F::NotANumber, F::None, 1},
        {TWay::Pasted, "-2", 4, least, "1", F::BelowMinimum, F::None, 1},
        {TWay::Pasted, "12,345", 2, {}, "1", F::TooManyDecimals, F::None, 1},
        {TWay::Pasted, "1,2,3", 2, {}, "1", F::NotANumber, F::None, 1},
        {TWay::Pasted, "1 234,5\n", 2, {}, "1 234,5", F::None, F::None, 1234.5L},
        {TWay::Pasted, " 3.5", 2, {}, "3,5", F::None, F::None, 3.5L},
        {TWay::Set, "8a5", 2, {}, "8a5", F::None, F::NotANumber, 1},
        {TWay::Set, "-2", 4, least, "-2", F::None, F::BelowMinimum, 1},
        {TWay::Set, "", 2, {}, "", F::None, F::None, 0},
        {TWay::Set, "", 4, least, "", F::None, F::BelowMinimum, 1},
        {TWay::Set, "1,005", 2, {}, "1,005", F::None, F::None, 1.01L},
    };
    for (const Case& c : kCases) {
        const QString input = QString::fromUtf8(c.input);
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.way) << " \"" << c.input << "\" with " << c.decimals << " decimals"
                     << (c.minimum ? ", at least 0,0001" : ""));
        TCurrencyEdit* field = Field(c.decimals, c.minimum);
        const TNumberRule rule = field->Rule();
        if (c.told != F::None) dialogs_.ExpectError(NumberFaultText(c.told, rule, input));
        switch (c.way) {
            case TWay::Typed:
                QTest::keyClicks(field, input);
                break;
            case TWay::Pasted:
                QGuiApplication::clipboard()->setText(input);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                break;
            case TWay::Set:
                field->setText(input);
                break;
        }
        dialogs_.Verify();
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));

        const bool refused = c.onLeaving != F::None;
        if (refused) dialogs_.ExpectError(NumberFaultText(c.onLeaving, rule, QString::fromUtf8(c.shown)));
        QTest::keyClick(field, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_EQ(field->hasFocus(), refused);
        EXPECT_EQ(next_->hasFocus(), !refused);
        EXPECT_EQ(field->Value(), c.value);
        if (refused) {
            EXPECT_EQ(field->text(), "1");
        }
    }
}

// A number typed past the field's limit is judged when the field is left, not key by key, and the
// field then gives back the value it held before the user began, whatever he typed on the way; the
// window that recalculated from the typed digits hears of the refusal and of the typing's start once.
TEST_F(NumberCardTest, ARefusedNumberGivesBackTheValueHeldBeforeTheTyping) {
    struct Case {
        const char* name;
        int decimals;
        std::optional<long double> maximum;
        long double held;
        const char* typed;
        const char* heldText;  // the field's text once refused, still focused
    };
    const Case kCases[] = {
        {"a quantity", 4, {}, 3, "1000000000000000", "3"},
        {"a price", 4, {}, 10, "999999999999999", "10"},
        {"a discount", 2, 100.0L, 5, "150", "5"},
        {"a margin", 2, {}, 12.5L, "100000000000000000000", "12,5"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TCurrencyEdit* field = Field(c.decimals);
        if (c.maximum) field->SetMaxValue(*c.maximum);
        field->SetValue(c.held);
        field->selectAll();
        int begun = 0, refused = 0;
        std::vector<long double> seen;
        QObject::connect(field, &TCurrencyEdit::TypingBegun, [&] { ++begun; });
        QObject::connect(field, &TCurrencyEdit::Refused, [&] { ++refused; });
        QObject::connect(field, &QLineEdit::textEdited, [&] { seen.push_back(field->Value()); });

        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed)) << "the limit is not judged key by key";
        EXPECT_EQ(begun, 1);
        // What a calculator reads on the last key: the value held, not a prefix of the digits.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), c.held);

        dialogs_.ExpectError(NumberFaultText(TNumberFault::AboveMaximum, field->Rule(), QString()));
        QTest::keyClick(field, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), QString::fromUtf8(c.heldText));
        EXPECT_EQ(field->Value(), c.held);
        EXPECT_EQ(refused, 1);

        // A number the field takes is taken on leaving, and the next typing begins anew from it.
        field->selectAll();
        QTest::keyClicks(field, "7");
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_TRUE(next_->hasFocus());
        EXPECT_EQ(field->Value(), 7);
        EXPECT_EQ(begun, 2);
        ASSERT_TRUE(FocusOn(field));
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        dialogs_.ExpectError(NumberFaultText(TNumberFault::AboveMaximum, field->Rule(), QString()));
        QTest::keyClick(field, Qt::Key_Tab);
        dialogs_.Verify();
        EXPECT_EQ(field->Value(), 7);
        EXPECT_EQ(begun, 3);
        EXPECT_EQ(refused, 2);
    }
}

// A number the field may hold can still be refused by the window it belongs to (a value computed
// from it would be past its own field): the field is refused as for its own limit, with the window's
// sentence, on Tab, on a click elsewhere and at OK.
TEST_F(NumberCardTest, TheWindowCanRefuseANumberTheFieldMayHold) {
    const QString sentence = ComputedFaultText(TNumberFault::AboveMaximum, TNumberRule{2, {}, 100.0L},
                                               QString::fromUtf8("Marže v %"), "150,00");
    EXPECT_EQ(sentence, QString::fromUtf8("Tuto změnu nelze přijmout: pole \"Marže v %\" by pak mělo hodnotu "
                                          "150,00, ale smí mít nejvýše 100."));
    TCurrencyEdit* field = Field(2);
    field->Entry().SetOwnerCheck([field] { return field->Value() > 50 ? QString("nad 50") : QString(); });
    QTest::keyClicks(field, "60");
    dialogs_.ExpectError("nad 50");
    QTest::keyClick(field, Qt::Key_Tab);
    dialogs_.Verify();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->Value(), 1);

    field->selectAll();
    QTest::keyClicks(field, "60");
    dialogs_.ExpectError("nad 50");
    EXPECT_FALSE(TNumericEntry::TakeTexts(&card_));
    dialogs_.Verify();
    EXPECT_EQ(field->Value(), 1);

    field->selectAll();
    QTest::keyClicks(field, "40");
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(next_->hasFocus());
    EXPECT_EQ(field->Value(), 40);
    // A computed value is named as the field would show it, however far past its limit.
    EXPECT_EQ(field->ComputedFault(QString::fromUtf8("Marže v %"), 1e20L),
              ComputedFaultText(TNumberFault::AboveMaximum, field->Rule(), QString::fromUtf8("Marže v %"),
                                QString::fromUtf8("100 000 000 000 000 000 000,00")));
    EXPECT_EQ(field->ComputedFault(QString::fromUtf8("Marže v %"), -99999999999.99L), QString());
}

}  // namespace
