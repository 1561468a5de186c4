#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <initializer_list>

#include "common/ActiveWindow.h"
#include "common/MultiLineKeys.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/OneLineEntry.h"
#include "widgets/FormKit.h"

namespace {

TEST(FormKitTest, ANumberEntryShowsItsValueWithTheDecimalsItKeepsUnlessItsFieldSaysOtherwise) {
    struct Case {
        int decimals;
        const char* format;
        long double value;
        const char* shown;
    };
    const Case kCases[] = {
        {0, "", 1234.4L, "1 234"},
        {2, "", 1234.5L, "1 234,50"},
        {4, "", -1.5L, "-1,5000"},
        {2, ",0.00 %;-,0.00 %", 12.5L, "12,50 %"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shown);
        QWidget window;
        TCurrencyEdit* edit = NumberEntry(&window, "curCena", c.decimals, QString::fromUtf8(c.format));
        EXPECT_EQ(edit->objectName(), "curCena");
        EXPECT_EQ(edit->DecimalPlaces(), c.decimals);
        edit->SetValue(c.value);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    }
}

// A note is walked past by Tab like any field; a tab goes into it only on Ctrl+Tab, which a page
// control around it would otherwise take to turn its page. A field that cannot be written takes none.
TEST(FormKitTest, TabLeavesAMultiLineFieldAndCtrlTabTypesATabIntoIt) {
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    QLineEdit* before = TextEntry(&window, "edtPred");
    auto* pages = new QTabWidget(&window);
    QPlainTextEdit* memo = MemoEntry(pages, "memPoznamka", QString::fromUtf8("řádek 1\nřádek 2"));
    QTextEdit* rich = RichTextEntry(pages, "reText");
    rich->setPlainText("text");
    pages->addTab(memo, "Poznámka");
    pages->addTab(rich, "Text");
    QTextEdit* readOnly = RichTextEntry(&window, "reInformace");
    readOnly->setReadOnly(true);
    QLineEdit* after = TextEntry(&window, "edtZa");
    for (QWidget* w : std::initializer_list<QWidget*>{before, pages, readOnly, after}) layout->addWidget(w);
    ASSERT_TRUE(ShowActive(&window));

    EXPECT_EQ(memo->objectName(), "memPoznamka");
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("řádek 1\nřádek 2"));
    for (QWidget* field : std::initializer_list<QWidget*>{memo, rich}) ExpectTabKeysOf(field);

    ASSERT_TRUE(FocusOn(readOnly));
    QTest::keyClick(readOnly, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(readOnly->toPlainText(), "");
    QTest::keyClick(readOnly, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

// Two shortcuts on one key are ambiguous to Qt, and neither fires: a caption that brings its own
// mnemonic must not get the kit's key as well.
TEST(FormKitTest, AStandardButtonWhoseCaptionHasAMnemonicGetsNoSecondShortcutOnTheSameKey) {
    const auto altOShortcuts = [](QWidget& window) {
        int count = 0;
        for (QShortcut* shortcut : window.findChildren<QShortcut*>())
            count += shortcut->key() == QKeySequence("Alt+O") ? 1 : 0;
        return count;
    };
    QWidget plain;
    auto* plainLayout = new QHBoxLayout(&plain);
    QPushButton* opravit = AddStandardButton(&plain, plainLayout, TStandardButton::Opravit);
    EXPECT_EQ(opravit->text(), "Opravit");
    EXPECT_EQ(altOShortcuts(plain), 1);

    QWidget own;
    auto* ownLayout = new QHBoxLayout(&own);
    QPushButton* mnemonic =
        AddStandardButton(&own, ownLayout, TStandardButton::Opravit, QString(), QString("&Opravit"));
    EXPECT_EQ(mnemonic->objectName(), "btnOpravit");
    EXPECT_EQ(mnemonic->text(), "&Opravit");
    EXPECT_EQ(altOShortcuts(own), 0);
}

TEST(FormKitTest, EnterOnASmallButtonPressesItOrGoesOnToTheWindowsDefaultButton) {
    for (TEnterOnButton enter : {TEnterOnButton::Presses, TEnterOnButton::GoesToWindow}) {
        SCOPED_TRACE(static_cast<int>(enter));
        QDialog window;
        auto* layout = new QHBoxLayout(&window);
        QPushButton* ok = AddStandardButton(&window, layout, TStandardButton::OK);
        ok->setDefault(true);
        QPushButton* pick = SmallButton(&window, "btnVyber", "...", 28, "Výběr", enter);
        layout->addWidget(pick);
        EXPECT_EQ(pick->width(), 28);
        EXPECT_EQ(pick->toolTip(), QString::fromUtf8("Výběr"));
        int picked = 0;
        int accepted = 0;
        QObject::connect(pick, &QPushButton::clicked, [&] { ++picked; });
        QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
        ASSERT_TRUE(ShowActive(&window));
        ASSERT_TRUE(FocusOn(pick));
        QTest::keyClick(pick, Qt::Key_Return);
        EXPECT_EQ(picked, enter == TEnterOnButton::Presses ? 1 : 0);
        EXPECT_EQ(accepted, enter == TEnterOnButton::Presses ? 0 : 1);
    }
}

TEST(FormKitTest, ALabelShowsItsTextAsItStandsNeverAsMarkup) {
    // A name typed by the user, a description read from a file: "<b>x</b>" is seven characters.
    QWidget window;
    const QString typed = QStringLiteral("<b>x</b> & <i>y</i>");
    QLabel* labels[] = {TextLabel(&window, typed), WrappedText(&window, typed)};
    for (QLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Laid out as plain text, the label is as wide as the whole text with its tags.
        const int literal = label->fontMetrics().horizontalAdvance(typed);
        label->setWordWrap(false);
        EXPECT_GE(label->sizeHint().width(), literal);
    }
    // A text of the window's own may still ask for its markup.
    EXPECT_EQ(WrappedText(&window, typed, Qt::RichText)->textFormat(), Qt::RichText);
}

TEST(FormKitTest, ATypedChoiceKeepsWhatWasTypedWithinItsLength) {
    QWidget window;
    QComboBox* box = TypedChoice(&window, "cbxTitul", 5);
    box->addItems({"Ing.", "Mgr."});
    box->setEditText(QString());
    QTest::keyClicks(box->lineEdit(), "Ingenieur");
    EXPECT_EQ(box->currentText(), "Ingen");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // Not completed to a listed title, and not added to the list.
    EXPECT_EQ(box->currentText(), "Ingen");
    EXPECT_EQ(box->count(), 2);
}

TEST(FormKitTest, AStoredTextGoesIntoItsEntryWholeAndTypingStaysWithinTheColumn) {
    // One entry of a 10-character column given stored texts one after another, as a card shown
    // again for other records is; each time the user then types "x" at the end.
    struct Case {
        int stored;     // length of the stored text
        int column;     // a column length given by the window, 0 for the entry's own
        int maxLength;  // the entry's maximum after the text is in
        int typed;      // the text's length after "xx" is typed at its end
    };
    const Case kCases[] = {
        {0, 0, 10, 2},    // nothing stored
        {7, 0, 10, 9},    // fits: the column stays in force
        {10, 0, 10, 10},  // fills the column exactly
        {14, 0, 14, 14},  // stored longer: shown whole, and no longer for typing
        {4, 0, 10, 6},    // the next record narrows back to the column, not to the last text
        {12, 6, 12, 12},  // a column given by the window is kept from now on
        {5, 0, 6, 6},
    };
    QLineEdit edit;
    edit.setMaxLength(10);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", column " << c.column);
        const QString stored(c.stored, u'a');
        ShowStoredText(&edit, stored, c.column);
        EXPECT_EQ(edit.text(), stored);
        EXPECT_EQ(edit.maxLength(), c.maxLength);
        edit.end(false);
        QTest::keyClicks(&edit, "xx");
        EXPECT_EQ(edit.text().size(), c.typed);
    }
}

TEST(FormKitTest, AStoredTextIsShownAsStoredAndOnlyWhatTheUserChangesLosesItsControlCharacters) {
    // An entry that has been shown before, so it keeps the one-line rule, given a name stored with a
    // tab (an older database): the card shows it and OK stores it as it was; what the user types into
    // it is cleaned, and the stored part stays.
    QLineEdit edit;
    KeepOneLine(&edit);
    edit.show();
    ShowStoredText(&edit, "Firma\tA");
    EXPECT_EQ(edit.text().toStdString(), "Firma\tA");
    ShowStoredText(&edit, "Druhá\r\nfirma");
    EXPECT_EQ(edit.text().toStdString(), "Druhá\r\nfirma");
    edit.end(false);
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.text().toStdString(), "Druhá\r\nfirmax");
    // The rule stays with the entry for the next record.
    edit.clear();
    edit.insert("a\tb");
    EXPECT_EQ(edit.text().toStdString(), "a b");
}

}  // namespace
