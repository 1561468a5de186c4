#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <functional>

#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/OneLineEntry.h"

namespace {

// A window of the program's entries, shown as the user meets them (the test program gives every
// line entry the rule, as the program does).
struct TEntries {
    QWidget window;
    QLineEdit* line = new QLineEdit(&window);
    QPlainTextEdit* memo = new QPlainTextEdit(&window);
    TCurrencyEdit* number = new TCurrencyEdit(&window);
    TEntries() {
        line->setGeometry(0, 0, 200, 24);
        memo->setGeometry(0, 30, 200, 80);
        number->setGeometry(0, 120, 200, 24);
        window.resize(220, 160);
        window.show();
        QApplication::processEvents();
    }
};

TEST(OneLineEntry, WhatComesIntoALineLosesItsControlCharactersAndAMemoKeepsItsLines) {
    TEntries entries;
    struct Case {
        const char* how;
        std::function<void(QLineEdit*, const QString&)> put;
    };
    const Case kCases[] = {
        {"pasted",
         [](QLineEdit* edit, const QString& text) {
             QApplication::clipboard()->setText(text);
             QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
         }},
        {"inserted", [](QLineEdit* edit, const QString& text) { edit->insert(text); }},
    };
    const QString copied = QString::fromUtf8(
        "Firma\tA\r\nB\x01"
        "C\x7F");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.how);
        entries.line->clear();
        entries.line->setFocus();
        c.put(entries.line, copied);
        // Words a tab or a line break kept apart stay apart; the rest of the controls go.
        EXPECT_EQ(entries.line->text(), "Firma A BC");
        // The change is the user's: a card that asks whether its entry was changed is told so.
        EXPECT_TRUE(entries.line->isModified());
    }
    // What the program puts in (a value stored so by an older database) stays as it was put in,
    // until the user changes it.
    entries.line->setText(copied);
    EXPECT_EQ(entries.line->text(), copied);
    entries.line->end(false);
    QTest::keyClicks(entries.line, "D");
    EXPECT_EQ(entries.line->text(), "Firma A BCD");

    // The cursor stays after what it stood after.
    entries.line->setText("ab");
    entries.line->setCursorPosition(1);
    entries.line->insert("\tx\t");
    EXPECT_EQ(entries.line->text(), "a x b");
    EXPECT_EQ(entries.line->cursorPosition(), 4);

    entries.memo->setFocus();
    QApplication::clipboard()->setText(copied);
    QTest::keyClick(entries.memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(entries.memo->toPlainText().contains("Firma\tA"))
        << entries.memo->toPlainText().toStdString();
    EXPECT_EQ(entries.memo->toPlainText().count('\n'), 1);
}

TEST(OneLineEntry, AnEntryThatJudgesItsOwnTextKeepsItsRule) {
    TEntries entries;
    EXPECT_TRUE(KeepsOneLine(entries.line));
    EXPECT_FALSE(KeepsOneLine(entries.number));
    ASSERT_NE(entries.number->validator(), nullptr);
}

}  // namespace
