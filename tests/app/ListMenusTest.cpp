// The menus that drop down from the leading title cells of the program's lists, met as a user meets
// them: by a click on the title cell. Whatever a list offers there is in Czech and does something.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "addressbook/AddressBookFixture.h"
#include "common/ActiveWindow.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "widgets/VnDBGridClip.h"
#include "widgets/VnDBGrids.h"

namespace {

using ListMenusTest = AddressBookFixture;

// Integer midpoint of the cell's corners; a rect from Left 10 to Right 31 gives x 20.
QPoint Center(const TRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

// Row 0 is the title row, and rawColumn counts the indicator and marker columns too. The grid's
// window is made active first so the click reaches it as a user's would, and the events are
// processed afterwards so the menu has opened or closed before the caller looks.
void ClickTitleCell(TVnDBGrid* grid, int rawColumn) {
    ASSERT_TRUE(MakeActive(grid));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, Center(grid->CellRect(rawColumn, 0)));
    QApplication::processEvents();
}

// Counts as open only when the popup widget is shown and the grid also holds it open; either alone
// is not enough.
bool MenuOpen(TVnDBGrid* grid) { return grid->ClipPopup()->isVisible() && grid->ClipPopupOpen(); }

// Items are matched by their Name, not their shown caption, and clicked at the centre of their own
// rectangle. An absent name fails the test rather than passing silently.
void ClickItem(TDBClipPopup* menu, const QString& name) {
    for (int i = 0; i < menu->ItemCount(); ++i) {
        if (menu->Items(i)->Name() != name) continue;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->Items(i)->WindowRect().ToQRect().center());
        QApplication::processEvents();
        return;
    }
    ADD_FAILURE() << "no item " << name.toStdString();
}

// Each list is opened from its bar button on the main window. The handler checks that a click on
// the leading indicator title opens nothing, then closes the list with its own button.
TEST_F(ListMenusTest, TheIndicatorTitleOfTheListsOpensNoMenuOfCommandsThatDoNothing) {
    struct Case {
        const char* window;
        const char* grid;
        const char* close;
        std::function<void()> open;
    };
    const Case kCases[] = {
        {"frmZasoby", "grZasoby", "btnStorno", [this] { main_->btnCenik->click(); }},
        {"frmAdresar", "grAdresar", "btnAdrStorno", [this] { main_->btnAdresar->click(); }},
        {"frmNabidky", "grNabidky", "btnStorno", [this] { main_->btnNabidky->click(); }},
    };
    TScriptedDialogs dialogs;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.window);
        bool looked = false;
        TModalDriver driver;
        // Registered before the list is opened, so it is ready when the window with this name
        // appears.
        driver.On(c.window, [&](QWidget* window) {
            auto* grid = window->findChild<TVnDBGrid*>(c.grid);
            ASSERT_NE(grid, nullptr);
            ASSERT_TRUE(grid->Options() & dgIndicator);
            ClickTitleCell(grid, 0);
            EXPECT_FALSE(MenuOpen(grid));
            EXPECT_EQ(grid->ClipPopup()->Kind(), TClipMenuKind::None);
            looked = true;
            TModalDriver::Click(window, c.close);
        });
        c.open();
        driver.Verify();
        // Proves the handler ran at all, so the checks inside it were not skipped.
        EXPECT_TRUE(looked);
    }
}

TEST_F(ListMenusTest, TheMarkerMenuOfTheAddressListIsCzechAndCountsTheMarksWithTheirWord) {
    struct Case {
        int marks;
        const char* word;
    };
    // One case for each Czech plural form: 1 takes záznam, 3 takes záznamy, 5 takes záznamů.
    const Case kCases[] = {{1, "záznam"}, {3, "záznamy"}, {5, "záznamů"}};
    // Cyrillic letters in a caption would mean text from another language crept in.
    const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        TVnDBGrid* grid = list.grAdresar;
        ASSERT_TRUE(grid->Options() & dgMarker);
        // The marker column sits just before the first data column; an IndicatorOffset of 2 gives
        // column 1.
        const int marker = grid->IndicatorOffset() - 1;
        const int records = List().RecordCount();
        // Five records are needed so that the largest case has five rows to mark.
        ASSERT_GE(records, 5);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.marks);
            // Every case starts from no marks.
            grid->MarkedRows().ClearMarks();
            List().First();
            // Marks the current row and then steps to the next, so rows 1 through c.marks end up
            // marked.
            for (int i = 0; i < c.marks; ++i, List().Next()) grid->MarkedRows().SetCurrentRowMarked(true);
            List().First();

            ClickTitleCell(grid, marker);
            ASSERT_TRUE(MenuOpen(grid));
            TDBClipPopup* menu = grid->ClipPopup();
            ASSERT_EQ(menu->Kind(), TClipMenuKind::Marker);
            ASSERT_EQ(menu->ItemCount(), 4);
            EXPECT_EQ(menu->Items(0)->Caption(), QString::fromUtf8("Označit vše"));
            EXPECT_EQ(menu->Items(1)->Caption(), QString::fromUtf8("Zrušit všechna označení"));
            EXPECT_TRUE(menu->Items(2)->IsSeparator());
            // The fourth item is the one that shows the count.
            EXPECT_EQ(menu->Items(3), menu->InfoItem());
            EXPECT_EQ(menu->InfoItem()->Caption(), QString::fromUtf8("Označeno: %1 %2 z %3")
                                                       .arg(c.marks)
                                                       .arg(QString::fromUtf8(c.word))
                                                       .arg(records));
            for (int i = 0; i < menu->ItemCount(); ++i)
                EXPECT_FALSE(menu->Items(i)->Caption().contains(cyrillic))
                    << menu->Items(i)->Caption().toStdString();

            // The same title again closes it.
            ClickTitleCell(grid, marker);
            EXPECT_FALSE(MenuOpen(grid));
        }

        // Its two commands mark every firm of the list and take every mark away.
        ClickTitleCell(grid, marker);
        // After the command the menu closes by itself.
        ClickItem(grid->ClipPopup(), QStringLiteral("#SelectAll"));
        EXPECT_FALSE(MenuOpen(grid));
        EXPECT_EQ(grid->MarkedRows().MarkCount(), records);
        ClickTitleCell(grid, marker);
        ASSERT_TRUE(MenuOpen(grid));
        EXPECT_EQ(grid->ClipPopup()->InfoItem()->Caption(),
                  QString::fromUtf8("Označeno: %1 záznamů z %1").arg(records));
        ClickItem(grid->ClipPopup(), QStringLiteral("#DeselectAll"));
        EXPECT_FALSE(MenuOpen(grid));
        EXPECT_EQ(grid->MarkedRows().MarkCount(), 0);
    });
}

}  // namespace
