#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <vector>

#include "common/ActiveWindow.h"
#include "common/ScriptedDialogs.h"
#include "platform/ui/CurrencyEdit.h"

// A number typed into a card's field as the user types it: the field focused, its whole text typed
// over key by key, then left with Tab.
struct TTypedNumber {
    const char* typed;
    // The field's text once the keys are in: a key that can make no number is not taken.
    const char* shown;
    // What Tab meets: None takes the number and moves on; a fault refuses it with the field's
    // message, and the field keeps the focus and shows again the value it held before the typing.
    TNumberFault onLeaving;
};

inline void TypeAndLeave(TScriptedDialogs& dialogs, TCurrencyEdit* field, const TTypedNumber& number) {
    const long double held = field->Value();
    ASSERT_TRUE(FocusOn(field));
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(number.typed));
    EXPECT_EQ(field->text(), QString::fromUtf8(number.shown));
    const bool refused = number.onLeaving != TNumberFault::None;
    if (refused)
        dialogs.ExpectError(
            NumberFaultText(number.onLeaving, field->Rule(), QString::fromUtf8(number.shown)));
    QTest::keyClick(field, Qt::Key_Tab);
    dialogs.Verify();
    EXPECT_EQ(field->hasFocus(), refused);
    const long double typed =
        NumberOfText(QString::fromUtf8(number.shown), field->DecimalPlaces()).value_or(-1);
    EXPECT_EQ(field->Value(), refused ? held : typed);
}

// Everything a card shows in its number fields, its choices and its summary labels: what a refused
// number must leave as it found it.
inline std::vector<QString> ShownValues(const QWidget* card) {
    std::vector<QString> shown;
    for (const QComboBox* box : card->findChildren<QComboBox*>())
        shown.push_back(box->objectName() + "=" + box->currentText());
    for (const QCheckBox* box : card->findChildren<QCheckBox*>())
        shown.push_back(box->objectName() + (box->isChecked() ? "=1" : "=0"));
    for (const TCurrencyEdit* field : card->findChildren<TCurrencyEdit*>())
        shown.push_back(field->objectName() + "=" +
                        QString::number(static_cast<double>(field->Value()), 'f', 4));
    for (const QLabel* label : card->findChildren<QLabel*>())
        if (label->objectName().startsWith("lblSouhrn"))
            shown.push_back(label->objectName() + "=" + label->text());
    return shown;
}
