#pragma once

// What the keys do in a multi-line field of a window, by real key events on the field as the window
// shows it: Tab and Shift+Tab leave it as they leave a one-line entry and type nothing, Ctrl+Tab
// types one tab and neither leaves the field nor turns the page it stands on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "common/ActiveWindow.h"

inline QString PlainTextOf(QWidget* field) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(field)) return rich->toPlainText();
    return QStringLiteral("<není víceřádkové pole>");
}

// The page control the field stands on, with the field's page brought to the front as the user
// would click its tab; null when it stands on none.
inline QTabWidget* ShowPageOf(QWidget* field) {
    QTabWidget* outer = nullptr;
    for (QWidget* w = field; w->parentWidget(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack) continue;
        if (auto* pages = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            pages->setCurrentWidget(w);
            if (!outer) outer = pages;
        } else {
            stack->setCurrentWidget(w);
        }
    }
    return outer;
}

inline void ExpectTabKeysOf(QWidget* field) {
    SCOPED_TRACE(field->objectName().toStdString());
    QTabWidget* pages = ShowPageOf(field);
    const int page = pages ? pages->currentIndex() : -1;
    const QString before = PlainTextOf(field);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } kLeaving[] = {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const auto& leaving : kLeaving) {
        ASSERT_TRUE(FocusOn(field));
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClick(field, leaving.key, leaving.modifiers);
        EXPECT_NE(QApplication::focusWidget(), field) << leaving.key;
        EXPECT_EQ(PlainTextOf(field), before);
    }
    ASSERT_TRUE(FocusOn(field));
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(PlainTextOf(field).count('\t'), before.count('\t') + 1);
    if (pages) {
        EXPECT_EQ(pages->currentIndex(), page);
    }
}
