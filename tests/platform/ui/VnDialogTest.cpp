#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "common/ActiveWindow.h"
#include "platform/ui/VnDialog.h"

namespace {

// A shown main window that a modal dialog has disabled, and a dialog over it.
class MinimiseRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        main_.show();
        main_.setEnabled(false);
        ASSERT_TRUE(ShowActive(&dialog_));
    }
    void TearDown() override {
        dialog_.hide();
        main_.hide();
    }

    QMainWindow main_;
    TVnDialog dialog_{&main_};
};

TEST_F(MinimiseRuleTest, MinimisingTheDialogMinimisesTheApplication) {
    EXPECT_TRUE(dialog_.windowFlags() & Qt::WindowMinimizeButtonHint);
    dialog_.setWindowState(Qt::WindowMinimized);

    EXPECT_TRUE(main_.isEnabled());
    EXPECT_TRUE(main_.isMinimized());
    EXPECT_TRUE(dialog_.isMinimized());
}

TEST_F(MinimiseRuleTest, OtherStateChangesTakeTheirNormalCourse) {
    dialog_.setWindowState(Qt::WindowMaximized);

    EXPECT_FALSE(main_.isEnabled());
    EXPECT_FALSE(main_.isMinimized());
    EXPECT_TRUE(dialog_.isMaximized());
}

TEST_F(MinimiseRuleTest, AMinimisedDialogWithinTheRoundDoesNotStartItAgain) {
    // A second dialog open over the first is minimised as part of the same round.
    TVnDialog second(&dialog_);
    second.show();
    second.setWindowState(Qt::WindowMinimized);

    EXPECT_TRUE(main_.isMinimized());
    EXPECT_TRUE(dialog_.isMinimized());
    EXPECT_TRUE(second.isMinimized());
}

// A dialog whose panel shows while it is open, as a card's panel shows once a choice fills it: a title,
// a field, the panel (hidden, of the least height given), and OK and Storno at its foot.
struct TGrowingDialog {
    explicit TGrowingDialog(int panelHeight) {
        auto* column = new QVBoxLayout(&dialog);
        column->addWidget(new QLabel(QStringLiteral("Položka"), &dialog));
        field = new QLineEdit(&dialog);
        column->addWidget(field);
        panel = new QWidget(&dialog);
        panel->setMinimumHeight(panelHeight);
        panel->hide();
        column->addWidget(panel, 1);
        QPushButton* storno = nullptr;
        AddOkStornoRow(&dialog, column, ok, storno, true);
    }
    TVnDialog dialog;
    QLineEdit* field = nullptr;
    QWidget* panel = nullptr;
    QPushButton* ok = nullptr;
};

// The free area of a small screen in place of the screen's.
class GrowingDialogTest : public ::testing::Test {
protected:
    static constexpr QRect kArea{0, 0, 800, 600};

    void SetUp() override {
        previous_ = SetWindowAreaSource([](const QWidget*) { return kArea; });
    }
    void TearDown() override { SetWindowAreaSource(previous_); }

    // Whether the window stands inside the area, the frame the window manager draws round it included.
    static ::testing::AssertionResult Inside(const QWidget* window) {
        const QRect frame = window->geometry().marginsAdded(WindowFrame(window));
        if (kArea.contains(frame)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }

private:
    TWindowAreaSource previous_;
};

// The window grows by the panel as far as the area lets it: in place where it has the room, moved up
// just so far where its foot would go under the desktop's panel, and its content scrolled, OK below
// it, where the area is too low for it. The field the user was in keeps the focus.
TEST_F(GrowingDialogTest, AWindowWhosePanelShowsStaysInsideTheArea) {
    struct Case {
        const char* what;
        int top;          // where the window's content starts
        int panelHeight;  // the least height the panel needs
        bool moves;
        bool scrolls;
    };
    const Case kCases[] = {
        {"room enough where it stands", 100, 150, false, false},
        {"its foot would go past the area's", 400, 150, true, false},
        {"taller than the area", 100, 700, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TGrowingDialog d(c.panelHeight);
        d.dialog.move(200, c.top - WindowFrame(&d.dialog).top());
        ASSERT_TRUE(ShowActive(&d.dialog));
        ASSERT_TRUE(FocusOn(d.field));
        ASSERT_TRUE(Inside(&d.dialog));
        const QRect before = d.dialog.geometry();

        d.panel->show();
        QApplication::processEvents();

        EXPECT_TRUE(Inside(&d.dialog));
        EXPECT_EQ(d.dialog.geometry().left(), before.left());
        EXPECT_EQ(d.dialog.geometry().top() != before.top(), c.moves);
        // Moved, it goes no further than to the area's foot.
        if (c.moves) {
            EXPECT_EQ(d.dialog.geometry().marginsAdded(WindowFrame(&d.dialog)).bottom(), kArea.bottom());
        }
        EXPECT_GE(d.panel->height(), c.panelHeight);
        auto* scrolled = d.dialog.findChild<QScrollArea*>("sbObsah");
        ASSERT_EQ(scrolled != nullptr, c.scrolls);
        if (scrolled) {
            EXPECT_TRUE(scrolled->widget()->isAncestorOf(d.panel));
            EXPECT_FALSE(scrolled->isAncestorOf(d.ok));
        }
        EXPECT_TRUE(d.ok->isVisible());
        EXPECT_TRUE(d.field->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d.field);
        d.dialog.hide();
    }
}

}  // namespace
