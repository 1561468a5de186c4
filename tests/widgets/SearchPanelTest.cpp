#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "VnDBGridFixture.h"
#include "common/ActiveWindow.h"
#include "common/ScriptedDialogs.h"
#include "widgets/FormKit.h"

namespace {

// A list with its search line above it, and somewhere else the focus can go.
class SearchPanelTest : public DBGridFixture {
protected:
    void SetUp() override {
        Build(3);
        MakeGrid();
        grid->SetDataSource(&source);
        grid->Columns().ColumnAt(1)->SetWidth(150);
        search_ = MakeSearchPanel(&window, "panHledat", "edtHledat", "lblHledat", "hint");
        other_ = new QLineEdit(&window);
        other_->show();
        AttachSearchPanel(grid, search_, 1);
        ASSERT_TRUE(FocusOn(grid));
    }

public:
    void TypeIntoGrid(char key) {
        QTest::keyClick(grid, key);
        QApplication::processEvents();
    }

    TSearchPanel search_;
    QLineEdit* other_ = nullptr;
};

TEST_F(SearchPanelTest, ACharacterTypedIntoTheListOpensTheSearchOverTheColumn) {
    TypeIntoGrid('k');
    ASSERT_TRUE(search_.panel->isVisible());
    EXPECT_EQ(search_.edit->text(), "k");
    EXPECT_EQ(search_.edit->cursorPosition(), 1);
    EXPECT_TRUE(search_.edit->hasFocus());
    EXPECT_LT(search_.edit->width(), 150) << "narrower than the column it searches in";
}

TEST_F(SearchPanelTest, EnterOrLeavingTheEntryClosesItQuietlyAndTheListHasTheFocusAgain) {
    int searches = 0;
    QObject::connect(search_.edit, &QLineEdit::textChanged, [&] { ++searches; });
    struct Case {
        const char* how;
        std::function<void(SearchPanelTest&)> close;
    };
    const Case kCases[] = {
        {"Enter", [](SearchPanelTest& t) { QTest::keyClick(t.search_.edit, Qt::Key_Return); }},
        {"leaving", [](SearchPanelTest& t) { t.other_->setFocus(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.how);
        TypeIntoGrid('a');
        ASSERT_TRUE(search_.panel->isVisible());
        searches = 0;
        c.close(*this);
        QApplication::processEvents();
        EXPECT_FALSE(search_.panel->isVisible());
        EXPECT_TRUE(search_.edit->text().isEmpty());
        EXPECT_EQ(searches, 0) << "emptying the entry searches for nothing";
        EXPECT_TRUE(grid->hasFocus());
    }
    // A line that is closed already stays so.
    EXPECT_FALSE(CloseSearchPanel(search_));
}

TEST_F(SearchPanelTest, TheDeleteKeyTypesNoCharacter) {
    // The key as the window system hands it over: with DEL as its text.
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, modifiers, QString(QChar(0x7F)));
        QApplication::sendEvent(grid, &press);
        QApplication::processEvents();
        EXPECT_FALSE(search_.panel->isVisible());
        EXPECT_TRUE(search_.edit->text().isEmpty());
    }
}

TEST_F(SearchPanelTest, WhatIsTypedFindsARowByTheColumnsKind) {
    grid->Columns().ColumnAt(2)->Title()->SetCaption(QString::fromUtf8("Prodejní#/cena"));
    const QString price = QString::fromUtf8("Prodejní cena");
    const QString id = grid->Columns().ColumnAt(0)->Title()->Caption();
    const QString date = grid->Columns().ColumnAt(3)->Title()->Caption();
    struct Case {
        const char* field;
        const char* typed;
        int found;  // the ID the list stands on after: 2 where it was
        QString warning;
    };
    const QString number = QString::fromUtf8(kFindNumberOnly), day = QString::fromUtf8(kFindDateOnly);
    const Case kCases[] = {
        {"Nazev", "POLOŽKA 3", 3, {}},
        {"Nazev", "Nic takového", 2, {}},
        {"Cena", "31,5", 3, {}},
        {"Cena", "31.50 ", 3, {}},
        {"Cena", "1 000", 2, {}},
        // A number on its way: nothing found, nothing said.
        {"Cena", "-", 2, {}},
        {"Cena", ",", 2, {}},
        {"Cena", "abc", 2, number.arg(price, "abc")},
        {"Cena", "31,5x", 2, number.arg(price, "31,5x")},
        {"ID", "3", 3, {}},
        {"ID", "1,5", 2, {}},
        {"ID", "x", 2, number.arg(id, "x")},
        {"Datum", "12.", 2, {}},
        {"Datum", "zítra", 2, day.arg(date, QString::fromUtf8("zítra"))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        ASSERT_TRUE(table.Locate("ID", 2));
        TScriptedDialogs dialogs;
        if (!c.warning.isEmpty()) dialogs.ExpectWarning(c.warning);
        EXPECT_EQ(LocateTyped(grid, c.field, QString::fromUtf8(c.typed)), c.found != 2);
        EXPECT_EQ(table.FieldByName("ID")->AsInteger(), c.found);
        dialogs.Verify();
    }
}

// In a list that marks rows a plain click marks the row it lands on. A search that moves the cursor
// drops that mark as an arrow key does, so a command on the marked rows cannot act on a row the user
// has searched away from; a search that finds nothing moves nothing and keeps it, and a marking the
// user extended with Ctrl stays his whatever the search finds.
TEST_F(SearchPanelTest, ARowFoundDropsTheMarkOfAPlainClickAsAnArrowKeyDoes) {
    grid->SetOptions(grid->Options() | dgRowSelect | dgMultiSelect);
    QObject::connect(search_.edit, &QLineEdit::textChanged,
                     [this](const QString& text) { LocateTyped(grid, "Nazev", text); });
    auto clickCurrentRow = [this](Qt::KeyboardModifiers modifiers) {
        const TRect row = grid->CellRect(grid->Col(), grid->Row());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          QPoint((row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2));
    };
    auto searchThird = [](SearchPanelTest& t) {
        t.TypeIntoGrid('p');
        // Key by key with its text, as the window system hands over a letter with a caron.
        for (const QChar c : QString::fromUtf8("oložka 3")) {
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(t.search_.edit, &press);
        }
    };
    struct Case {
        const char* how;
        bool ctrlClickFirst;  // after the click on the second row, the first is added with Ctrl
        std::function<void(SearchPanelTest&)> move;
        int id;
        int marks;
    };
    const Case kCases[] = {
        {"arrow key", false, [](SearchPanelTest& t) { QTest::keyClick(t.grid, Qt::Key_Down); }, 3, 0},
        {"search that finds a row", false, searchThird, 3, 0},
        {"search that finds nothing", false, [](SearchPanelTest& t) { t.TypeIntoGrid('x'); }, 2, 1},
        {"search after a marking extended with Ctrl", true, searchThird, 3, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.how);
        CloseSearchPanel(search_);
        ASSERT_TRUE(FocusOn(grid));
        GoToId(2);
        clickCurrentRow(Qt::NoModifier);
        ASSERT_EQ(grid->MarkedRows().MarkCount(), 1);
        if (c.ctrlClickFirst) {
            GoToId(1);
            clickCurrentRow(Qt::ControlModifier);
            GoToId(2);
            ASSERT_EQ(grid->MarkedRows().MarkCount(), 2);
        }
        c.move(*this);
        EXPECT_EQ(CurrentId(), c.id);
        EXPECT_EQ(grid->MarkedRows().MarkCount(), c.marks);
    }
}

}  // namespace
