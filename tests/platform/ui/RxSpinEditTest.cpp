#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "NumberCard.h"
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

    spin->setFocus();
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
