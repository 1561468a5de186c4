/*
 * Opens the price list window from the main window, or through ShowPriceList, on the demonstration
 * data and works it through modal handlers. The tests cover browse and pick modes, the group panel
 * and its remembered width, the filter, title sorting and type-ahead search, marks and bulk
 * entries, deletes under a held lock, refresh, the sheet, group and item cards, rights, and a
 * saved picture. Each test registers handlers by window name on a TModalDriver, which runs them
 * while that window is shown, and scripted dialogs answer the expected messages in order. The
 * values captured in the handlers are checked after the window has closed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "app/Main.h"
#include "app/PriceListAppFixture.h"
#include "common/Artifacts.h"
#include "common/LockHolder.h"
#include "common/ScriptedDialogs.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "platform/data/Field.h"
#include "pricelist/EditorIdentif.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/PriceListFixture.h"
#include "pricelist/SklSkupiny.h"
#include "pricelist/Zasoby.h"
#include "pricelist/ZasobyFiltr.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

// Adds helpers that read the item query and send keys and clicks to widgets the way a user would.
class PriceListWindowTest : public TPriceListAppFixture {
protected:
    // An unchecked cast, used only in handlers registered for frmZasoby.
    static TfrmZasoby* Window(QWidget* w) { return static_cast<TfrmZasoby*>(w); }

    // The values of a field over the item query's rows in their order; the cursor comes back.
    QStringList ItemColumn(const char* field) {
        TADOQuery& items = Items();
        // The bookmark is restored only when there was one and it is still valid. With no current
        // record, or a record that has gone, the cursor stays where the walk ended.
        const TBookmark kept = items.GetBookmark();
        QStringList values;
        for (items.First(); !items.Eof(); items.Next()) values << items.FieldByName(field)->AsString();
        if (!kept.isEmpty() && items.BookmarkValid(kept)) items.GotoBookmark(kept);
        return values;
    }
    // Value's result as an int, used both for COUNT(*) and for single IDs.
    int Count(const QString& sql) { return Value(sql).toInt(); }
    // The ID of the item with that catalogue code, read through the same scalar query.
    int ItemId(const char* katalog) {
        return Count(QString("SELECT ID FROM Zasoby WHERE Katalog = '%1'").arg(katalog));
    }
    static void Press(QWidget* target, int key) {
        // Only a press is sent and no release, so the widget sees a single key event.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    static void Type(QWidget* target, const QString& text) {
        for (const QChar c : text) {
            // The key code is the upper-case letter and the text is the character as typed; "v"
            // sends Key_V with the text "v".
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    // A click of the left button on the grid's row of the record whose field holds the value. The list
    // is brought to the row first, as scrolling there would; the click is the user's, with its keys.
    static void ClickRow(TADOQuery& query, TVnDBGrid* grid, const char* field, const QString& value,
                         Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // Locate moves the query's current record and the grid follows it, so the grid's current
        // cell is the row to click.
        ASSERT_TRUE(query.Locate(field, value)) << value.toStdString();
        // The click goes to the centre of the current cell; a cell from Left 10 to Right 90 is
        // clicked at x 50.
        const TRect cell = grid->CellRect(grid->Col(), grid->Row());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys,
                          QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    }
};

}  // namespace

TEST_F(PriceListWindowTest, TheMainWindowsButtonOpensTheWholeSheetToBrowseAndClosesItsQueriesAfterwards) {
    QStringList tabs;
    QStringList katalog;
    bool pickHidden = false;
    QString firstColumn;
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        // The captions of the sheet tabs, in tab order.
        for (int i = 0; i < z->pgcSklady->count(); ++i) tabs << z->pgcSklady->tabText(i);
        pickHidden = z->btnOk->isHidden();
        katalog = ItemColumn("Katalog");
        firstColumn = z->grZasoby->Columns().ColumnAt(0)->FieldName();
        EXPECT_TRUE(z->panZasobySkupiny->isHidden());
        EXPECT_FALSE(z->btnZobrazitSkupiny->isHidden());
        // Storno closes the window, so the button click returns and the captured values can be
        // checked.
        TModalDriver::Click(w, "btnStorno");
    });
    TScriptedDialogs dialogs;
    main_->btnCenik->click();
    EXPECT_EQ(tabs,
              QStringList({"Elektroinstalace", QString::fromUtf8("Osvětlení"), QString::fromUtf8("Služby")}));
    EXPECT_TRUE(pickHidden);
    EXPECT_EQ(firstColumn, "Popis");
    // Groups hidden: every item of the first sheet, in name order.
    EXPECT_EQ(katalog.size(), 18);
    EXPECT_TRUE(katalog.contains("IP-19"));
    EXPECT_TRUE(katalog.contains("SPD12"));
    // After a browse opening closes, the item, group and sheet queries are all closed.
    EXPECT_FALSE(Items().Active());
    EXPECT_FALSE(Groups().Active());
    EXPECT_FALSE(MainData().adqSklady.Active());
}

TEST_F(PriceListWindowTest, GroupsShowTheirItemsAndEverySheetComesBackToItsGroupAndItem) {
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        // Showing groups stores the choice in the session. Hiding them before Storno leaves the
        // flag false, as the end of the test checks.
        z->btnZobrazitSkupiny->click();
        ASSERT_FALSE(z->panZasobySkupiny->isHidden());
        EXPECT_TRUE(Session().PriceListGroupsShown);
        // The first sheet has four groups, and VYP holds six items.
        EXPECT_EQ(Groups().RecordCount(), 4);
        ASSERT_TRUE(Groups().Locate("Kod", "VYP"));
        EXPECT_EQ(Items().RecordCount(), 6);
        ASSERT_TRUE(Items().Locate("Katalog", "VYP6B"));

        // A sheet never opened before stands on its first group.
        z->pgcSklady->setCurrentIndex(1);
        // The second sheet has three groups, and it stands on the first of them.
        EXPECT_EQ(Groups().RecordCount(), 3);
        EXPECT_EQ(Groups().RecNo(), 1);
        z->pgcSklady->setCurrentIndex(0);
        EXPECT_EQ(Groups().FieldByName("Kod")->AsString(), "VYP");
        EXPECT_EQ(Items().FieldByName("Katalog")->AsString(), "VYP6B");

        // Another group and back: each group keeps its own item.
        ASSERT_TRUE(Groups().Locate("Kod", "KAB"));
        ASSERT_TRUE(Items().Locate("Katalog", "UTP6"));
        ASSERT_TRUE(Groups().Locate("Kod", "VYP"));
        EXPECT_EQ(Items().FieldByName("Katalog")->AsString(), "VYP6B");

        // Without groups the whole sheet shows, on the item last seen.
        z->btnSkryt->click();
        EXPECT_TRUE(z->panZasobySkupiny->isHidden());
        EXPECT_FALSE(Groups().Active());
        EXPECT_EQ(Items().RecordCount(), 18);
        EXPECT_EQ(Items().FieldByName("Katalog")->AsString(), "VYP6B");
        TModalDriver::Click(w, "btnStorno");
    });
    TScriptedDialogs dialogs;
    main_->btnCenik->click();
    EXPECT_FALSE(Session().PriceListGroupsShown);
}

TEST_F(PriceListWindowTest, TheGroupPanelTakesTheWidthRememberedForTheUser) {
    // Two widths are tried, so the second run proves that the value is read again and not kept
    // from the first.
    for (const int width : {240, 161}) {
        SCOPED_TRACE(width);
        QString unused;
        // The width is saved as the user's setting, then LoadSessionState carries it into the
        // session before the window opens.
        UserSetting("SAVE", usPriceListGroupPanelWidth, QString::number(width), unused);
        LoadSessionState();
        Session().PriceListGroupsShown = true;
        int shown = -1;
        TModalDriver driver;
        driver.On("frmZasoby", [&](QWidget* w) {
            shown = Window(w)->panZasobySkupiny->width();
            TModalDriver::Click(w, "btnStorno");
        });
        TScriptedDialogs dialogs;
        main_->btnCenik->click();
        EXPECT_EQ(shown, width);
    }
}

TEST_F(PriceListWindowTest, TheFilterFollowsTheItemsThroughReloadsAndTheNextOpeningStartsUnfiltered) {
    QString caption;
    bool bold = false;
    QStringList filtered;
    QStringList afterGroupChange;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = Window(w);
                // The filter window's handler below runs inside this click and sets an identifier
                // filter.
                z->btnFiltr->click();
                filtered = ItemColumn("Katalog");
                // An active filter shows on the button: the caption "Filtr !" in bold.
                caption = z->btnFiltr->text();
                bold = z->btnFiltr->font().bold();
                // Showing groups and choosing KAB reloads the items, and the filter still applies
                // to them.
                z->btnZobrazitSkupiny->click();
                ASSERT_TRUE(Groups().Locate("Kod", "KAB"));
                afterGroupChange = ItemColumn("Katalog");
                z->btnSkryt->click();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmZasobyFiltr", [](QWidget* w) {
            auto* f = static_cast<TfrmZasobyFiltr*>(w);
            // The filter window opens with the active check box already checked.
            EXPECT_TRUE(f->chckFiltrAktivni->isChecked());
            f->chckIdentif->setChecked(true);
            f->edtIdentif->setText("_KABEL_");
            f->btnOK->click();
        });
    TScriptedDialogs dialogs;
    main_->btnCenik->click();
    EXPECT_EQ(caption, "Filtr !");
    EXPECT_TRUE(bold);
    // Sorted before comparing, because the query's order is not part of what is tested.
    filtered.sort();
    EXPECT_EQ(filtered, QStringList({"CY6ZZ", "CYKY315", "CYKY325", "CYKY525"}));
    afterGroupChange.sort();
    EXPECT_EQ(afterGroupChange, filtered);

    // The next opening starts unfiltered: plain caption, normal weight and all 18 items.
    TModalDriver again;
    again.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        EXPECT_EQ(z->btnFiltr->text(), "Filtr");
        EXPECT_FALSE(z->btnFiltr->font().bold());
        EXPECT_EQ(Items().RecordCount(), 18);
        TModalDriver::Click(w, "btnStorno");
    });
    main_->btnCenik->click();
}

TEST_F(PriceListWindowTest, PickModeTakesTheItemOnEnterButRefusesOneWithAnUnfinishedRecalculation) {
    // The item's error flag is set directly in the table before the window opens.
    MainData().ADOConAgenda.Execute("UPDATE Zasoby SET Chyba = True WHERE Katalog = 'JB10'");
    TScriptedDialogs dialogs;
    // Entering JB10 must raise this warning exactly once.
    dialogs.ExpectWarning(QString::fromUtf8(kItemInError));
    bool stayedOpen = false;
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        EXPECT_FALSE(z->btnOk->isHidden());
        ASSERT_TRUE(Items().Locate("Katalog", "JB10"));
        // Return on the grid picks the current item. On JB10 the warning comes and the window
        // stays open.
        Press(z->grZasoby, Qt::Key_Return);
        stayedOpen = z->isVisible();
        ASSERT_TRUE(Items().Locate("Katalog", "JB16"));
        Press(z->grZasoby, Qt::Key_Return);
    });
    // Pick mode with the OpenShow phase returns Ok after JB16 is taken and leaves the queries
    // open.
    EXPECT_EQ(ShowPriceList(TPriceListMode::Pick, false, TPriceListPhase::OpenShow), TShowResult::Ok);
    EXPECT_TRUE(stayedOpen);
    // The caller reads the picked row; the queries stay open until it closes the opening.
    ASSERT_TRUE(Items().Active());
    EXPECT_EQ(Items().FieldByName("Katalog")->AsString(), "JB16");
    // The CloseOnly phase shows nothing, returns NotShown and closes the item query.
    EXPECT_EQ(ShowPriceList(TPriceListMode::Pick, true, TPriceListPhase::CloseOnly), TShowResult::NotShown);
    EXPECT_FALSE(Items().Active());
}

TEST_F(PriceListWindowTest, PickingIsDisabledWhileTheGroupGridHasTheFocus) {
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        z->btnZobrazitSkupiny->click();
        // Focus on the group grid disables OK and colours the group heading; focus back on the
        // items reverses both.
        z->FocusGrid(z->grSkupiny);
        EXPECT_FALSE(z->btnOk->isEnabled());
        EXPECT_EQ(z->lblSkupinyNadpis->palette().color(QPalette::Window), kHeadingGroups);
        EXPECT_EQ(z->lblZasobyNadpis->palette().color(QPalette::Window), kHeadingPlain);
        z->FocusGrid(z->grZasoby);
        EXPECT_TRUE(z->btnOk->isEnabled());
        EXPECT_EQ(z->lblZasobyNadpis->palette().color(QPalette::Window), kHeadingItems);
        z->btnSkryt->click();
        TModalDriver::Click(w, "btnStorno");
    });
    TScriptedDialogs dialogs;
    // Storno ends the OpenShowClose opening with Cancel.
    EXPECT_EQ(ShowPriceList(TPriceListMode::Pick, true, TPriceListPhase::OpenShowClose), TShowResult::Cancel);
}

TEST_F(PriceListWindowTest, TitleClickSortsPutsTheColumnFirstAndTypingSearchesIt) {
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        TDBGridColumns& columns = z->grZasoby->Columns();
        int katalog = -1;
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.ColumnAt(i)->FieldName() == "Katalog") katalog = i;
        // Greater than zero, so Katalog is not already first and the move to the front is visible.
        ASSERT_GT(katalog, 0);
        ASSERT_TRUE(Items().Locate("Katalog", "RAM1B"));
        // Calls the grid's title-click handler directly with the catalogue column.
        z->grZasoby->OnTitleClick(columns.ColumnAt(katalog));
        EXPECT_EQ(columns.ColumnAt(0)->FieldName(), "Katalog");
        EXPECT_EQ(Items().Sort().toUpper(), "KATALOG");
        // Sorting keeps the current record on RAM1B.
        EXPECT_EQ(Items().FieldByName("Katalog")->AsString(), "RAM1B");

        // The first letter typed in the grid opens the search panel and goes into its edit. The
        // rest is typed there, and "vyp6" finds VYP6B.
        Type(z->grZasoby, "v");
        Type(z->edtZasobyHledat, "yp6");
        EXPECT_FALSE(z->panZasobyHledat->isHidden());
        EXPECT_EQ(z->edtZasobyHledat->text(), "vyp6");
        EXPECT_EQ(Items().FieldByName("Katalog")->AsString(), "VYP6B");
        // Return closes the search panel and empties its edit.
        Press(z->edtZasobyHledat, Qt::Key_Return);
        EXPECT_TRUE(z->panZasobyHledat->isHidden());
        EXPECT_TRUE(z->edtZasobyHledat->text().isEmpty());
        TModalDriver::Click(w, "btnStorno");
    });
    TScriptedDialogs dialogs;
    main_->btnCenik->click();
    // The chosen field is the stored sort of the items from now on.
    EXPECT_EQ(Session().PriceListItemSort, "KATALOG");
}

TEST_F(PriceListWindowTest, AMultiDeleteStoppedByAHeldItemKeepsTheRestAndStillRefreshesTheList) {
    const int held = ItemId("CYKY325");
    // A second holder of CYKY325's record lock, started before the window opens.
    LockHolder other(RecordLockPath("Zasoby", held), true);
    ASSERT_TRUE(other.Start());
    TScriptedDialogs dialogs;
    // The delete is confirmed once, and then the held item raises one warning.
    dialogs.ExpectQuestion(QString::fromUtf8(kConfirmItemsDelete), true)
        .ExpectWarning(QString::fromUtf8(kCannotDeleteInUseText));
    QStringList after;
    int marksAfter = -1;
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        // Newest mark first: CYKY525 goes, CYKY325 stops the run, CYKY315 stays.
        Mark(Items(), z->grZasoby, "Katalog", "CYKY315");
        Mark(Items(), z->grZasoby, "Katalog", "CYKY325");
        Mark(Items(), z->grZasoby, "Katalog", "CYKY525");
        z->btnVyjmout->click();
        after = ItemColumn("Katalog");
        // Every mark is cleared after the run, even though it stopped early.
        marksAfter = z->grZasoby->MarkedRows().MarkCount();
        TModalDriver::Click(w, "btnStorno");
    });
    main_->btnCenik->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'CYKY525'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog IN ('CYKY325', 'CYKY315')"), 2);
    // Eighteen items less the one deleted gives 17, so the list was reloaded although the run
    // stopped.
    EXPECT_EQ(after.size(), 17);
    EXPECT_FALSE(after.contains("CYKY525"));
    EXPECT_EQ(marksAfter, 0);
}

TEST_F(PriceListWindowTest, OneItemIsDeletedAfterTheQuestionAndTheListStandsOnItsNeighbour) {
    TScriptedDialogs dialogs;
    // The first question is answered no, so JB10 stays current; the second is answered yes.
    dialogs.ExpectQuestion(QString::fromUtf8(kConfirmItemDelete), false)
        .ExpectQuestion(QString::fromUtf8(kConfirmItemDelete), true);
    QString standing;
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        ASSERT_TRUE(Items().Locate("Katalog", "JB10"));
        z->btnVyjmout->click();
        EXPECT_EQ(Items().FieldByName("Katalog")->AsString(), "JB10");
        z->btnVyjmout->click();
        standing = Items().FieldByName("Katalog")->AsString();
        TModalDriver::Click(w, "btnStorno");
    });
    main_->btnCenik->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'JB10'"), 0);
    // After the delete, the list stands on the neighbouring item JB16.
    EXPECT_EQ(standing, "JB16");
}

TEST_F(PriceListWindowTest, BulkEntriesWantEitherItemsOrGroupsMarked) {
    TScriptedDialogs dialogs;
    // Three refusals in this order, one for each bulk entry triggered below.
    dialogs
        .ExpectInformation(QString::fromUtf8(kNothingMarked) + "\r\r" + QString::fromUtf8(kNothingMarkedHint))
        .ExpectInformation(QString::fromUtf8(kBothMarked))
        .ExpectInformation(QString::fromUtf8(kNotForGroups));
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        // Repricing with nothing marked gives the nothing-marked text followed by its hint.
        z->Preceneni1->trigger();
        z->btnZobrazitSkupiny->click();
        Mark(Groups(), z->grSkupiny, "Kod", "VYP");
        Mark(Items(), z->grZasoby, "Katalog", "ZAS1B");
        // With a group and an item both marked, the bulk setting gives the both-marked
        // information.
        z->HromadneNastaveni1->trigger();
        // With the item marks cleared and only VYP marked, moving to a group is refused as not for
        // groups.
        z->grZasoby->MarkedRows().ClearMarks();
        z->PresunoutDoSkupiny1->trigger();
        z->btnSkryt->click();
        TModalDriver::Click(w, "btnStorno");
    });
    main_->btnCenik->click();
}

// A click on a group opens it and marks it, as a click marks the row it lands on in any list. The
// user who then clicks an item works with that item: the group's mark, which only a click left,
// goes with the click in the other list, and the bulk entries take the item alone.
TEST_F(PriceListWindowTest, AClickInTheItemsDropsTheMarkAClickLeftOnAGroup) {
    TScriptedDialogs dialogs;
    int groupMarks = -1;
    int itemMarks = -1;
    bool moveShown = false;
    bool repriceShown = false;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = Window(w);
                z->btnZobrazitSkupiny->click();
                // Plain clicks: the mark that the click left on VYP goes when ZAS1B is clicked.
                ClickRow(Groups(), z->grSkupiny, "Kod", "VYP");
                ClickRow(Items(), z->grZasoby, "Katalog", "ZAS1B");
                groupMarks = z->grSkupiny->MarkedRows().MarkCount();
                itemMarks = z->grZasoby->MarkedRows().MarkCount();
                // With the item alone marked, both entries open their windows, and each window is
                // closed by its handler.
                z->PresunoutDoSkupiny1->trigger();
                z->Preceneni1->trigger();
                z->btnSkryt->click();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmPresunZkopiruj",
            [&](QWidget* w) {
                moveShown = true;
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmPreceneni", [&](QWidget* w) {
            repriceShown = true;
            TModalDriver::Click(w, "btnZavrit");
        });
    main_->btnCenik->click();
    EXPECT_EQ(groupMarks, 0);
    EXPECT_EQ(itemMarks, 1);
    EXPECT_TRUE(moveShown);
    EXPECT_TRUE(repriceShown);
}

// The item clicked, then a search finds another and Tab closes it: the search drops the item's click
// mark, and the group's click mark went with the click on the item. Nothing is marked, and the user
// is told so, not that the operation is not for a group.
TEST_F(PriceListWindowTest, AfterAClickAndASearchInTheItemsNothingIsMarkedInEitherList) {
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kNothingMarked));
    QString standing;
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        z->btnZobrazitSkupiny->click();
        ClickRow(Groups(), z->grSkupiny, "Kod", "VYP");
        ClickRow(Items(), z->grZasoby, "Katalog", "ZAS1B");
        // Typing "k" opens the search, which lands on KU68 and drops the item's click mark; Tab
        // closes the search panel.
        Type(z->grZasoby, "k");
        QTest::keyClick(z->edtZasobyHledat, Qt::Key_Tab);
        EXPECT_TRUE(z->panZasobyHledat->isHidden());
        standing = Items().FieldByName("Katalog")->AsString();
        // With nothing marked in either list, the move gives only the nothing-marked information.
        z->PresunoutDoSkupiny1->trigger();
        z->btnSkryt->click();
        TModalDriver::Click(w, "btnStorno");
    });
    main_->btnCenik->click();
    EXPECT_EQ(standing, "KU68");
}

// Groups the user marked with Ctrl stay marked whatever he clicks in the items, and a bulk entry
// then names both lists and what is marked in each. With the items list in use and groups alone
// marked, the refusal of a group says where the marks are.
TEST_F(PriceListWindowTest, GroupsMarkedWithCtrlStayAndTheRefusalsSayWhatIsMarkedWhere) {
    TScriptedDialogs dialogs;
    // The counts in the messages are 2 groups and 1 item for the reprice, then 2 and 0 after the
    // arrow key.
    dialogs
        .ExpectInformation(QString::fromUtf8(kBothMarked) + "\r\r" +
                           QString::fromUtf8(kMarkedInLists).arg(2).arg(1))
        .ExpectInformation(QString::fromUtf8(kNotForGroups) + "\r\r" +
                           QString::fromUtf8(kMarkedInLists).arg(2).arg(0));
    int groupMarks = -1;
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        z->btnZobrazitSkupiny->click();
        ClickRow(Groups(), z->grSkupiny, "Kod", "VYP");
        // Ctrl adds KAB to VYP's mark instead of replacing it, and both marks survive the click on
        // the item.
        ClickRow(Groups(), z->grSkupiny, "Kod", "KAB", Qt::ControlModifier);
        ClickRow(Items(), z->grZasoby, "Katalog", "CYKY315");
        groupMarks = z->grSkupiny->MarkedRows().MarkCount();
        z->Preceneni1->trigger();
        // The item's mark goes with a press of an arrow key in the items list.
        QTest::keyClick(z->grZasoby, Qt::Key_Down);
        z->PresunoutDoSkupiny1->trigger();
        z->btnSkryt->click();
        TModalDriver::Click(w, "btnStorno");
    });
    main_->btnCenik->click();
    EXPECT_EQ(groupMarks, 2);
}

TEST_F(PriceListWindowTest, RefreshShowsWhatAnotherStationAdded) {
    TScriptedDialogs dialogs;
    int before = 0;
    int after = 0;
    TModalDriver driver;
    driver.On("frmZasoby", [&](QWidget* w) {
        TfrmZasoby* z = Window(w);
        before = Items().RecordCount();
        // Inserted straight into the table, one item into the sheet and group of KAB, while the
        // window is open.
        MainData().ADOConAgenda.Execute(
            "INSERT INTO Zasoby (Sklad, Skupina, Popis, Katalog, Chyba) SELECT Sklad, ID, 'Novy', 'NEW', "
            "False FROM Skupiny WHERE Kod = 'KAB'");
        // Refresh requeries the items, so the count rises by exactly one.
        z->btnObnovit->click();
        after = Items().RecordCount();
        TModalDriver::Click(w, "btnStorno");
    });
    main_->btnCenik->click();
    EXPECT_EQ(after, before + 1);
}

// The windows of the sheets, groups, identifiers and price groups open from the price list.
TEST_F(PriceListWindowTest, SheetAndGroupWindowsOpenFromTheButtonsAndMenus) {
    TScriptedDialogs dialogs;
    // The first information comes from adding a group while groups are hidden. The delete question
    // is answered no, so ROZ remains.
    dialogs.ExpectInformation(QString::fromUtf8("zapněte nejprve zobrazení skupin"))
        .ExpectQuestion(QString::fromUtf8("mazání CELÉ SKUPINY"), false);
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = Window(w);
                z->btnVyberSklad->click();
                z->PridatList1->trigger();
                z->PridatSkupinu1->trigger();
                z->btnZobrazitSkupiny->click();
                z->PridatSkupinu1->trigger();
                ASSERT_TRUE(Groups().Locate("Kod", "ROZ"));
                z->FocusGrid(z->grSkupiny);
                z->btnOpravit->click();
                z->btnKopirovat->click();
                z->btnVyjmout->click();
                z->btnSkryt->click();
                TModalDriver::Click(w, "btnStorno");
            })
        .Press("frmSklady", "btnStorno")
        .Press("frmKartaSkladu", "btnStorno")
        .Press("frmSklady", "btnStorno")
        .Press("frmKartaSkupiny", "btnStorno")
        .On("frmKartaSkupiny",
            [](QWidget* w) {
                EXPECT_EQ(w->findChild<QLineEdit*>("edtKod")->text(), "ROZ");
                TModalDriver::Click(w, "btnStorno");
            })
        .Press("frmKartaSkupiny", "btnStorno");
    main_->btnCenik->click();
    // Storno on the copy and no on the delete leave exactly one ROZ.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Skupiny WHERE Kod = 'ROZ'"), 1);
}

TEST_F(PriceListWindowTest, TheFilterOpensTheIdentifierEditorWithItsCatalogueAndThePriceGroupPicker) {
    TScriptedDialogs dialogs;
    QString group;
    QString identifiers;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                Window(w)->btnFiltr->click();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmZasobyFiltr",
            [&](QWidget* w) {
                auto* f = static_cast<TfrmZasobyFiltr*>(w);
                // The price-group button is enabled only once its check box is checked.
                EXPECT_FALSE(f->btnCenSkup->isEnabled());
                f->chckCenSkup->click();
                EXPECT_TRUE(f->btnCenSkup->isEnabled());
                // Opens the price-group list; OK on STD puts that code into the edit.
                f->btnCenSkup->click();
                group = f->edtCenSkup->text();
                f->chckIdentif->click();
                // Opens the identifier editor: Add opens the identifier list, DATA is chosen, and
                // OK returns "_DATA_".
                f->btnIdentif->click();
                identifiers = f->edtIdentif->text();
                f->btnStorno->click();
            })
        .On("frmCenSkup",
            [](QWidget* w) {
                EXPECT_TRUE(MainData().adqCenSkup.Locate("Zkratka", "STD"));
                TModalDriver::Click(w, "btnOK");
            })
        .Press("frmEditorIdentif", "btnPridat")
        .On("frmSezIdentif",
            [](QWidget* w) {
                EXPECT_TRUE(MainData().adqAgendaFree1.Locate("Zkratka", "DATA"));
                TModalDriver::Click(w, "btnOK");
            })
        .Press("frmEditorIdentif", "btnOK");
    main_->btnCenik->click();
    EXPECT_EQ(group, "STD");
    EXPECT_EQ(identifiers, "_DATA_");
    // The picker's query is closed once the code is taken.
    EXPECT_FALSE(MainData().adqCenSkup.Active());
}

TEST_F(PriceListWindowTest, NewEditAndCopyOfAnItemGoThroughTheItemCard) {
    TScriptedDialogs dialogs;
    const int vyp = Count("SELECT ID FROM Skupiny WHERE Kod = 'VYP'");
    QString added;
    QString edited;
    QString copied;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = Window(w);
                z->btnZobrazitSkupiny->click();
                ASSERT_TRUE(Groups().Locate("Kod", "VYP"));
                // A new item is added to the shown group VYP through the card, and the list moves
                // to that item.
                z->PridatPolozku1->trigger();
                added = Items().FieldByName("Popis")->AsString();
                ASSERT_TRUE(Items().Locate("Katalog", "VYP1B"));
                // Return in browse mode opens VYP1B's card, and Zavrit closes it without saving.
                Press(z->grZasoby, Qt::Key_Return);
                // Copy opens a card already filled in, and OK saves a second item with the same
                // description.
                z->btnKopirovat->click();
                copied = Items().FieldByName("Popis")->AsString();
                z->btnSkryt->click();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmKartaZasoby",
            [](QWidget* w) {
                auto* card = static_cast<TfrmKartaZasoby*>(w);
                EXPECT_TRUE(card->edtPopis->text().isEmpty());
                card->edtPopis->setText(QString::fromUtf8("Zásuvka s USB nabíječkou"));
                card->btnOK->click();
            })
        .On("frmKartaZasoby",
            [&](QWidget* w) {
                auto* card = static_cast<TfrmKartaZasoby*>(w);
                edited = card->edtPopis->text();
                card->btnZavrit->click();
            })
        .On("frmKartaZasoby", [](QWidget* w) { static_cast<TfrmKartaZasoby*>(w)->btnOK->click(); });
    main_->btnCenik->click();
    // The new item goes into the group shown, and the list stands on it.
    EXPECT_EQ(added, QString::fromUtf8("Zásuvka s USB nabíječkou"));
    EXPECT_EQ(Count(QString::fromUtf8("SELECT Skupina FROM Zasoby WHERE Popis = 'Zásuvka s USB nabíječkou'")),
              vyp);
    EXPECT_EQ(edited, QString::fromUtf8("Vypínač jednopólový bílý"));
    EXPECT_EQ(copied, edited);
    EXPECT_EQ(
        Count(QString::fromUtf8("SELECT COUNT(*) FROM Zasoby WHERE Popis = 'Vypínač jednopólový bílý'")), 2);
}

// A picture of the price list on the demonstration firm with the item card open over it; an item
// whose recalculation is unfinished shows in red.
TEST_F(PriceListWindowTest, PictureOfThePriceListWithTheItemCardOverIt) {
    MainData().ADOConAgenda.Execute("UPDATE Zasoby SET Chyba = True WHERE Katalog = 'JB10'");
    TScriptedDialogs dialogs;
    QImage picture;
    int redPixels = 0;
    QColor heading;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = Window(w);
                // A fixed size, so the picture has the same layout on every run.
                z->resize(1000, 640);
                ASSERT_TRUE(Items().Locate("Katalog", "ZAS1B"));
                z->btnOpravit->click();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmKartaZasoby", [&](QWidget* w) {
            // The card is modal over the price list, so the list window is reached through
            // Existing().
            TfrmZasoby* z = TfrmZasoby::Existing();
            // Pending paints are handled before grabbing, so the grabs show the current state.
            QApplication::processEvents();
            const QImage list = z->grab().toImage();
            const QImage grid = z->grZasoby->grab().toImage();
            for (int y = 0; y < grid.height(); ++y)
                for (int x = 0; x < grid.width(); ++x)
                    if (grid.pixelColor(x, y) == QColor(0xFF, 0x00, 0x00)) ++redPixels;
            // A pixel just inside the heading label, mapped into the list's coordinates.
            const QPoint at = z->lblZasobyNadpis->mapTo(z, QPoint(1, 1));
            heading = list.pixelColor(at);
            const QImage card = w->grab().toImage();
            picture = list.convertToFormat(QImage::Format_RGB32);
            QPainter painter(&picture);
            // The card is centred over the list, and the offset is clamped at 0 when the card is
            // larger than the list.
            painter.drawImage(QPoint(std::max(0, (list.width() - card.width()) / 2),
                                     std::max(0, (list.height() - card.height()) / 2)),
                              card);
            painter.end();
            static_cast<TfrmKartaZasoby*>(w)->btnZavrit->click();
        });
    main_->btnCenik->click();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(ArtifactPath("pricelist-with-item-card.png")));
    EXPECT_EQ(heading, kHeadingItems);
    EXPECT_GT(redPixels, 0);
}

TEST_F(PriceListWindowTest, RightsKeepUsersOutOfThePriceListAndFromDeletingAndMovingItems) {
    // With no access, only the information shows, the window does not open and the item query
    // stays closed.
    Session().CurrentUser.Cenik_AR = TAccessLevel::NoAccess;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
        main_->btnCenik->click();
        EXPECT_FALSE(Items().Active());
    }
    // Read-only access opens the window, but the delete and the move each give the information, so
    // JB10 remains.
    Session().CurrentUser.Cenik_AR = TAccessLevel::ReadOnly;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText))
            .ExpectInformation(QString::fromUtf8(kNoRightsText));
        TModalDriver driver;
        driver.On("frmZasoby", [&](QWidget* w) {
            TfrmZasoby* z = Window(w);
            ASSERT_TRUE(Items().Locate("Katalog", "JB10"));
            z->btnVyjmout->click();
            Mark(Items(), z->grZasoby, "Katalog", "JB10");
            z->PresunoutDoSkupiny1->trigger();
            TModalDriver::Click(w, "btnStorno");
        });
        main_->btnCenik->click();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'JB10'"), 1);
}
