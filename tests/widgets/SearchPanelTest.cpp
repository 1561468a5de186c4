#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "VnDBGridFixture.h"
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
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        QApplication::processEvents();
    }

    void TypeIntoGrid(char key) {
        QTest::keyClick(grid, key);
        QApplication::processEvents();
    }

public:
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

}  // namespace
