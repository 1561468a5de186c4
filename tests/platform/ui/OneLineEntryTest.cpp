#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <functional>

#include "common/ActiveWindow.h"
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
        EXPECT_TRUE(ShowActive(&window));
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
    // With the byte-order mark that a text copied from another program may carry, invisible too.
    const QString copied = QString::fromUtf8(
                               "Firma\tA\r\nB\x01"
                               "C\x7F") +
                           QChar(0xFEFF);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.how);
        entries.line->clear();
        ASSERT_TRUE(FocusOn(entries.line));
        c.put(entries.line, copied);
        // Words a tab or a line break kept apart stay apart; the rest of the controls go.
        EXPECT_EQ(entries.line->text(), "Firma A BC");
        // The change is the user's: a card that asks whether its entry was changed is told so.
        EXPECT_TRUE(entries.line->isModified());
    }
    // What the program puts in (a value stored so by an older database) stays as it was put in.
    entries.line->setText(copied);
    EXPECT_EQ(entries.line->text(), copied);

    // The cursor stays after what it stood after.
    entries.line->setText("ab");
    entries.line->setCursorPosition(1);
    entries.line->insert("\tx\t");
    EXPECT_EQ(entries.line->text(), "a x b");
    EXPECT_EQ(entries.line->cursorPosition(), 4);

    ASSERT_TRUE(FocusOn(entries.memo));
    QApplication::clipboard()->setText(copied);
    QTest::keyClick(entries.memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(entries.memo->toPlainText().contains("Firma\tA"))
        << entries.memo->toPlainText().toStdString();
    EXPECT_EQ(entries.memo->toPlainText().count('\n'), 1);
}

// Of a stored text, only what the user types or pastes into it is cleaned: the parts he leaves as
// they are stay as stored, a tab before or after the cursor included.
TEST(OneLineEntry, OnlyWhatTheUserPutsInIsCleanedAndTheStoredRestStays) {
    TEntries entries;
    const QString stored = QString::fromUtf8("Kabel\tCYKY\x01");
    const auto type = [](const char* keys) {
        return [keys](QLineEdit* edit) { QTest::keyClicks(edit, keys); };
    };
    const auto paste = [](const QString& text) {
        return [text](QLineEdit* edit) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        };
    };
    struct Case {
        const char* how;
        int from, to;  // the selection the user starts with; the cursor alone when equal
        std::function<void(QLineEdit*)> put;
        QString expected;
        int cursor;
    };
    const Case kCases[] = {
        {"a key at the end", 11, 11, type("D"),
         QString::fromUtf8("Kabel\tCYKY\x01"
                           "D"),
         12},
        {"a key before the tab", 5, 5, type("x"), QString::fromUtf8("Kabelx\tCYKY\x01"), 6},
        {"a key after the tab", 6, 6, type("x"), QString::fromUtf8("Kabel\txCYKY\x01"), 7},
        {"a paste after the tab", 6, 6, paste("3x\t1,5\r\n"), QString::fromUtf8("Kabel\t3x 1,5 CYKY\x01"),
         13},
        // Words already apart: the tab pasted after the stored one is left out, and the stored one stays.
        {"a pasted tab beside the stored one", 6, 6, paste("\t"), QString::fromUtf8("Kabel\tCYKY\x01"), 6},
        {"a paste over a selection", 6, 10, paste("A\tB"), QString::fromUtf8("Kabel\tA B\x01"), 9},
        {"a character erased", 11, 11, [](QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Backspace); },
         QString::fromUtf8("Kabel\tCYKY"), 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(FocusOn(entries.line));
        entries.line->setText(stored);
        entries.line->setModified(false);
        if (c.from == c.to)
            entries.line->setCursorPosition(c.from);
        else
            entries.line->setSelection(c.from, c.to - c.from);
        c.put(entries.line);
        EXPECT_EQ(entries.line->text(), c.expected);
        EXPECT_EQ(entries.line->cursorPosition(), c.cursor);
        EXPECT_TRUE(entries.line->isModified());
    }
}

TEST(OneLineEntry, AnEntryThatJudgesItsOwnTextKeepsItsRule) {
    TEntries entries;
    EXPECT_TRUE(KeepsOneLine(entries.line));
    EXPECT_FALSE(KeepsOneLine(entries.number));
    ASSERT_NE(entries.number->validator(), nullptr);
}

}  // namespace
