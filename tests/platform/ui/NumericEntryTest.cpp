#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <cstring>
#include <optional>

#include "NumberCard.h"
#include "common/ActiveWindow.h"
#include "platform/ui/NumericEntry.h"

namespace {

using F = TNumberFault;

// Texts as the user types them (the text once the key is in) and as a field takes them when left.
TEST(NumericEntryTest, TextsAsTypedAndAsTaken) {
    const TNumberRule money{2, {}, {}};
    const TNumberRule quantity{4, 0.0001L, {}};
    const TNumberRule whole{0, 1, 999999999};
    const TNumberRule any{kAnyDecimals, {}, {}};
    struct Case {
        const char* text;
        TNumberRule rule;
        F typing;
        F taken;
        long double value;
    };
    const Case kCases[] = {
        {"8a5", money, F::NotANumber, F::NotANumber, 0},
        {"1O0", money, F::NotANumber, F::NotANumber, 0},
        {"abc", money, F::NotANumber, F::NotANumber, 0},
        {"1,2,3", money, F::NotANumber, F::NotANumber, 0},
        {"1e5", any, F::NotANumber, F::NotANumber, 0},
        {"1  2", money, F::NotANumber, F::None, 12},
        {" 1", money, F::NotANumber, F::None, 1},
        {"- 1", money, F::NotANumber, F::None, -1},
        {"1-", money, F::NotANumber, F::NotANumber, 0},
        // still being typed: no number yet, but it can become one
        {"", money, F::None, F::None, 0},
        {"-", money, F::None, F::NotANumber, 0},
        {",", money, F::None, F::NotANumber, 0},
        {"-,", money, F::None, F::NotANumber, 0},
        {"12,", money, F::None, F::None, 12},
        {"1 ", money, F::None, F::None, 1},
        {",5", money, F::None, F::None, 0.5L},
        {"1 234,5", money, F::None, F::None, 1234.5L},
        {"1.5", money, F::None, F::None, 1.5L},
        {"-12,34", money, F::None, F::None, -12.34L},
        // decimals: a typed digit too many is not taken; a text set otherwise is rounded
        {"12,345", money, F::TooManyDecimals, F::None, 12.35L},
        {"12,5", whole, F::TooManyDecimals, F::None, 13},
        {"3,14159265", any, F::None, F::None, 3.14159265L},
        // limits: a minus where the field takes no negative number, the rest once the field is left
        {"-2", quantity, F::BelowMinimum, F::BelowMinimum, -2},
        {"0", quantity, F::None, F::BelowMinimum, 0},
        {"", quantity, F::None, F::BelowMinimum, 0},
        {"0,00005", quantity, F::TooManyDecimals, F::None, 0.0001L},
        {"0,0001", quantity, F::None, F::None, 0.0001L},
        {"999 999 999", whole, F::None, F::None, 999999999},
        {"1000000000", whole, F::None, F::AboveMaximum, 1000000000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" with " << c.rule.Decimals << " decimals");
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TypingFault(text, c.rule), c.typing);
        const TNumberReading reading = ReadNumber(text, c.rule);
        EXPECT_EQ(reading.Fault, c.taken);
        if (reading.Fault != F::NotANumber) {
            EXPECT_EQ(reading.Value, c.value);
        }
    }
}

// What the user is told: the text that is no number, the decimals in Czech counting, the limit as
// the field would show it.
TEST(NumericEntryTest, WhatTheUserIsToldOfARefusedNumber) {
    struct Case {
        F fault;
        TNumberRule rule;
        const char* text;
        const char* told;
    };
    const Case kCases[] = {
        {F::NotANumber, {2, {}, {}}, "8a5", "\"8a5\" není číslo."},
        {F::NotANumber, {2, {}, {}}, " 1O0\n", "\"1O0\" není číslo."},
        {F::TooManyDecimals, {0, {}, {}}, "12,5", "Zadejte celé číslo."},
        {F::TooManyDecimals, {1, {}, {}}, "1,25", "Číslo smí mít nejvýše 1 desetinné místo."},
        {F::TooManyDecimals, {2, {}, {}}, "1,255", "Číslo smí mít nejvýše 2 desetinná místa."},
        {F::TooManyDecimals, {6, {}, {}}, "1,2345678", "Číslo smí mít nejvýše 6 desetinných míst."},
        {F::BelowMinimum, {4, 0.0001L, {}}, "-2", "Hodnota musí být nejméně 0,0001."},
        {F::BelowMinimum, {0, 1, {}}, "0", "Hodnota musí být nejméně 1."},
        {F::AboveMaximum, {0, 1, 999999999}, "1000000000", "Hodnota smí být nejvýše 999 999 999."},
        {F::None, {2, {}, {}}, "1", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberFaultText(c.fault, c.rule, QString::fromUtf8(c.text)), QString::fromUtf8(c.told));
    }
}

// The field is left by a click elsewhere: a text it cannot take makes it keep the focus, and the
// click never reaches what was clicked; OK is not pressed over it.
TEST_F(NumberCardTest, AClickElsewhereNeverTakesARefusedText) {
    int clicks = 0;
    QObject::connect(ok_, &QPushButton::clicked, [&clicks] { ++clicks; });
    for (QWidget* clicked : std::initializer_list<QWidget*>{next_, ok_}) {
        SCOPED_TRACE(clicked->objectName().toStdString());
        TCurrencyEdit* field = Field(2);
        field->setText("-");
        dialogs_.ExpectError(NumberFaultText(F::NotANumber, field->Rule(), "-"));
        QTest::mouseClick(clicked, Qt::LeftButton);
        // The message waits until the focus is back.
        QApplication::processEvents();
        dialogs_.Verify();
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), "1");
        EXPECT_EQ(field->selectedText(), "1");
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(card_.isVisible());
    }
    // The next click is the user's again: OK takes the value the field shows.
    QTest::mouseClick(ok_, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(card_.result(), QDialog::Accepted);
    EXPECT_FALSE(card_.isVisible());
}

// Storno clicked while the field holds a text it cannot take closes the card at the first click,
// without a word about the text the user is throwing away.
TEST_F(NumberCardTest, AClickOnStornoLeavesWithoutAWord) {
    TCurrencyEdit* field = Field(2);
    field->setText("8a5");
    QTest::mouseClick(storno_, Qt::LeftButton);
    QApplication::processEvents();
    dialogs_.Verify();
    EXPECT_FALSE(card_.isVisible());
    EXPECT_EQ(card_.result(), QDialog::Rejected);
    EXPECT_EQ(field->Value(), 1);
}

// The paste of the field's own menu is judged as the paste key is.
TEST_F(NumberCardTest, TheFieldsMenuPastesAsThePasteKeyDoes) {
    TCurrencyEdit* field = Field(2);
    for (const char* pasted : {"1O0", "12,5"}) {
        SCOPED_TRACE(pasted);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(field, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // The menu shows each command's shortcut after a tab.
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            const QKeySequence shown(action->text().section(u'\t', 1), QKeySequence::NativeText);
            if (!shown.isEmpty() && shown == QKeySequence(QKeySequence::Paste)) paste = action;
        }
        ASSERT_NE(paste, nullptr);
        field->selectAll();
        const bool refused = std::strcmp(pasted, "1O0") == 0;
        if (refused) dialogs_.ExpectError(NumberFaultText(F::NotANumber, field->Rule(), "1O0"));
        paste->trigger();
        menu->close();
        dialogs_.Verify();
        EXPECT_EQ(field->text(), refused ? "1" : "12,5");
    }
}

// OK pressed by Enter, or by the window's own code, asks every number field first; Storno asks none.
TEST_F(NumberCardTest, OKTakesNoTextAFieldCannotTakeAndStornoAsksNothing) {
    TCurrencyEdit* field = Field(4, 0.0001L);
    field->setText("0");
    dialogs_.ExpectError(NumberFaultText(F::BelowMinimum, field->Rule(), "0"));
    QTest::keyClick(field, Qt::Key_Return);
    dialogs_.Verify();
    EXPECT_TRUE(card_.isVisible());
    EXPECT_EQ(field->text(), "1");

    // A field the user left holds a text that came in otherwise: OK puts the focus back on it.
    ASSERT_TRUE(FocusOn(next_));
    field->setText("1O0");
    dialogs_.ExpectError(NumberFaultText(F::NotANumber, field->Rule(), "1O0"));
    ok_->click();
    dialogs_.Verify();
    EXPECT_TRUE(card_.isVisible());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->Value(), 1);

    // A field the user cannot type in is not asked: its value is the program's.
    field->setText("1O0");
    field->setEnabled(false);
    card_.accept();
    EXPECT_FALSE(card_.isVisible());
    ASSERT_TRUE(ShowActive(&card_));
    field->setEnabled(true);

    // Storno closes without a word; shown again, the card shows the value the field holds.
    ASSERT_TRUE(FocusOn(field));
    field->setText("-");
    card_.reject();
    QApplication::processEvents();
    EXPECT_FALSE(card_.isVisible());
    EXPECT_EQ(card_.result(), QDialog::Rejected);
    EXPECT_EQ(field->text(), "1,0000");
}

}  // namespace

// A key that would make no number types nothing. The beep tells nobody at a computer without
// sound, so the reason stands beside the field, and no message box interrupts the typing: "1e20"
// visibly becomes 120, not silently.
TEST_F(NumberCardTest, AKeyThatMakesNoNumberSaysWhyBesideTheField) {
    struct Case {
        int decimals;
        const char* typed;
        const char* shown;
        F fault;
        const char* faultText;
    };
    const Case kCases[] = {
        {2, "1e", "1", F::NotANumber, "1e"},
        {2, "1,555", "1,55", F::TooManyDecimals, "1,555"},
        {0, "1,", "1", F::TooManyDecimals, "1,"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        QToolTip::hideText();
        TCurrencyEdit* field = Field(c.decimals);
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), NumberFaultText(c.fault, field->Rule(), QString::fromUtf8(c.faultText)));
        EXPECT_TRUE(field->hasFocus());
    }
    // The typing goes on where it was: the refused key is simply not there.
    QTest::keyClicks(field_, "20");
    EXPECT_EQ(field_->text(), "120");
    dialogs_.Verify();
}
