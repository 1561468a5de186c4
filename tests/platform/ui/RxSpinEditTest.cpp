#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "NumberCard.h"
#include "common/ActiveWindow.h"
#include "platform/ui/RxSpinEdit.h"

namespace {

// A whole-number field with arrows (an order position, 1 to 999 999 999) refuses what it cannot
// take as every number field does, instead of putting the last value back unseen.
TEST_F(NumberCardTest, ASpinEditRefusesWhatItCannotTakeAsEveryNumberFieldDoes) {
    auto* spin = new TRxSpinEdit(&card_);
    spin->setObjectName("edtPoradi");
    spin->SetMinValue(1);
    layout_->insertWidget(0, spin);
    spin->show();
    QWidget::setTabOrder(spin, next_);
    spin->SetValue(5);
    auto* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const TNumberRule rule = spin->Rule();
    EXPECT_EQ(rule.Maximum, 999999999);

    ASSERT_TRUE(FocusOn(spin));
    spin->selectAll();
    QTest::keyClicks(spin, "1a,2");
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(spin->Value(), 12);

    spin->selectAll();
    dialogs_.ExpectError(NumberFaultText(TNumberFault::BelowMinimum, rule, "-"));
    QTest::keyClicks(spin, "-");
    dialogs_.Verify();

    spin->selectAll();
    QTest::keyClicks(spin, "0");
    dialogs_.ExpectError(NumberFaultText(TNumberFault::BelowMinimum, rule, "0"));
    QTest::keyClick(spin, Qt::Key_Tab);
    dialogs_.Verify();
    EXPECT_TRUE(spin->hasFocus());
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(spin->Value(), 12);

    QGuiApplication::clipboard()->setText("x7");
    spin->selectAll();
    dialogs_.ExpectError(NumberFaultText(TNumberFault::NotANumber, rule, "x7"));
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    dialogs_.Verify();
    EXPECT_EQ(edit->text(), "12");

    spin->selectAll();
    QTest::keyClicks(spin, "1 000");
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_TRUE(next_->hasFocus());
    EXPECT_EQ(spin->Value(), 1000);

    // Its menu, whose paste is judged, still steps the value as a spin box's menu does.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), spin->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(spin, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* stepUp = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QCoreApplication::translate("QAbstractSpinBox", "&Step up")) stepUp = action;
    ASSERT_NE(stepUp, nullptr);
    stepUp->trigger();
    menu->close();
    EXPECT_EQ(spin->Value(), 1001);
}

}  // namespace

// A typed or pasted number past either limit is refused where the user leaves the field, whether
// by Tab or by the window's OK: the field shows again the value it held before the typing began,
// never the part of the typing that happened to fit (12000 over a limit of 9 999 is not 1200).
TEST_F(NumberCardTest, ASpinEditRefusedNumberGivesBackTheValueHeldBeforeTheTyping) {
    enum class Entered { Typed, Pasted };
    enum class Left { Tab, Ok };
    struct Case {
        const char* text;
        Entered entered;
        Left left;
        TNumberFault fault;
    };
    const Case kCases[] = {
        {"12000", Entered::Typed, Left::Tab, TNumberFault::AboveMaximum},
        {"25000", Entered::Typed, Left::Ok, TNumberFault::AboveMaximum},
        {"99999", Entered::Pasted, Left::Tab, TNumberFault::AboveMaximum},
        {"10000", Entered::Pasted, Left::Ok, TNumberFault::AboveMaximum},
        {"0", Entered::Typed, Left::Tab, TNumberFault::BelowMinimum},
        {"0", Entered::Pasted, Left::Ok, TNumberFault::BelowMinimum},
    };
    auto* spin = new TRxSpinEdit(&card_);
    spin->setObjectName("edtPocetKopii");
    spin->SetMinValue(1);
    spin->SetMaxValue(9999);
    layout_->insertWidget(0, spin);
    spin->show();
    QWidget::setTabOrder(spin, next_);
    auto* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + (c.entered == Entered::Pasted ? " pasted" : " typed") +
                     (c.left == Left::Ok ? ", OK" : ", Tab"));
        spin->SetValue(3);
        ASSERT_TRUE(FocusOn(spin));
        spin->selectAll();
        if (c.entered == Entered::Typed) {
            QTest::keyClicks(spin, c.text);
        } else {
            QGuiApplication::clipboard()->setText(c.text);
            QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(edit->text(), c.text);
        dialogs_.ExpectError(NumberFaultText(c.fault, spin->Rule(), c.text));
        if (c.left == Left::Tab) {
            QTest::keyClick(spin, Qt::Key_Tab);
        } else {
            ok_->click();
            EXPECT_TRUE(card_.isVisible());
        }
        dialogs_.Verify();
        EXPECT_TRUE(spin->hasFocus());
        EXPECT_EQ(edit->text(), "3");
        EXPECT_EQ(spin->Value(), 3);
    }

    // A number within the limits is taken, and is the value held from then on.
    spin->selectAll();
    QTest::keyClicks(spin, "120");
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(spin->Value(), 120);
    ASSERT_TRUE(FocusOn(spin));
    spin->selectAll();
    QTest::keyClicks(spin, "12000");
    dialogs_.ExpectError(NumberFaultText(TNumberFault::AboveMaximum, spin->Rule(), "12000"));
    QTest::keyClick(spin, Qt::Key_Tab);
    dialogs_.Verify();
    EXPECT_EQ(spin->Value(), 120);
}
