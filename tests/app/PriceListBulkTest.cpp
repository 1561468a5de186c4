/*
 * Tests of the price list's bulk windows on the demonstration firm: the texts wizard, reached from
 * the main menu and from the price list, and the move dialog for items and groups. Each test
 * registers TModalDriver steps by window name, which act on each window as it is shown modally,
 * and sets TScriptedDialogs expectations for the message boxes. It then triggers a menu action,
 * clicks the main window's price-list button or calls the window's show function. Finally it reads
 * the rows back through the fixture's SQL helpers and compares them with the values it expects.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/Main.h"
#include "app/PriceListAppFixture.h"
#include "common/ScriptedDialogs.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "platform/data/Field.h"
#include "pricelist/EditorIdentif.h"
#include "pricelist/HromadneTexty.h"
#include "pricelist/Presun.h"
#include "pricelist/PriceListFixture.h"
#include "pricelist/Sklady.h"
#include "pricelist/Zasoby.h"
#include "pricelist/ZasobyFiltr.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

// The demonstration firm opened as at a second start; the bulk windows are reached from the main
// window's menu and from the price-list window's "Ostatní" menu.
class PriceListBulkTest : public TPriceListAppFixture {
protected:
    // The handler is given a plain QWidget; the step registered for "frmZasoby" takes it to be the
    // price-list window, with no check.
    static TfrmZasoby* PriceList(QWidget* w) { return static_cast<TfrmZasoby*>(w); }
    // Reads one column of the item with the given Katalog, as a string; a missing item or a null
    // column gives an empty string, since the null QVariant converts to one.
    QString Item(const char* katalog, const char* column) {
        // The column name and the Katalog value go into the SQL text as they stand, so callers
        // pass only fixed literals.
        return Value(QString("SELECT %1 FROM Zasoby WHERE Katalog = '%2'")
                         .arg(QString::fromLatin1(column), QString::fromLatin1(katalog)))
            .toString();
    }
    // A statement with no rows yields a null QVariant, which toInt turns into 0; a missing sheet
    // or group therefore reads as ID 0.
    int Id(const QString& sql) { return Value(sql).toInt(); }
    // Looks the sheet up by its Nazev; with two sheets of one name, the first row the statement
    // returns wins.
    int SheetId(const QString& name) { return Id("SELECT ID FROM Sklady WHERE Nazev = '" + name + "'"); }
    // Looks the group up by its Kod; used both to build GroupItems' filter and to compare an
    // item's Skupina after a move.
    int GroupId(const char* kod) { return Id(QString("SELECT ID FROM Skupiny WHERE Kod = '%1'").arg(kod)); }
    // "katalog=value|..." of every item of the group, in catalogue order.
    QString GroupItems(const char* kod, const char* column) {
        // Shares adqAgendaFree2 with Value, so the query is closed and reused rather than a second
        // one opened.
        TADOQuery& q = MainData().adqAgendaFree2;
        q.Close();
        // GroupId runs while the SQL string is being built, so it opens and closes the shared
        // query before SetSQL replaces its text; putting the lookup after SetSQL would overwrite
        // the statement.
        q.SetSQL(QString("SELECT Katalog, %1 FROM Zasoby WHERE Skupina = %2 ORDER BY Katalog")
                     .arg(QString::fromLatin1(column))
                     .arg(GroupId(kod)));
        // An unknown group code gives Skupina = 0, which matches no item and yields an empty
        // string.
        q.Open();
        QStringList out;
        // Each row adds "Katalog=value", so four REV items with Dostupnost S give
        // "R-BYT=S|R-HROM=S|R-RD=S|R-SPOT=S".
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString() + "=" + q.Fields()[1]->AsString();
        // Closed again so the next Value or GroupItems call starts from a closed query.
        q.Close();
        // Joining an empty list gives an empty string, which a test can compare like any other
        // snapshot.
        return out.join('|');
    }
    // A picker's step: stand on the row and confirm.
    static std::function<void(QWidget*)> Pick(TADOQuery& rows, const char* field, const QString& value) {
        // Captures the query by reference; it is a MainData member, which outlives the driver's
        // run of the step. The value is copied because the caller's QString may be a temporary.
        return [&rows, field, value](QWidget* w) {
            // EXPECT, not ASSERT, so a missing row is reported but OK is still clicked and the
            // picker closes instead of leaving the test waiting on a modal window.
            EXPECT_TRUE(rows.Locate(field, value)) << value.toStdString();
            TModalDriver::Click(w, "btnOK");
        };
    }
    // The move dialog's step that takes the group the group picker gives and confirms.
    static void MoveToPickedGroup(QWidget* w) {
        // Meant for tests that also register a "frmSklSkupiny" step: the group button opens that
        // picker, whose step chooses the group before OK is clicked here.
        auto* d = static_cast<TfrmPresunZkopiruj*>(w);
        d->btnVyberSkupiny->click();
        d->btnOK->click();
    }
};

}  // namespace

TEST_F(PriceListBulkTest, TheMainMenuSetsTextsOnTheItemsOfAChosenGroup) {
    // Snapshot of a group outside the chosen scope, compared at the end to show the run touched
    // only REV.
    const QString before = GroupItems("MON", "Dostupnost");
    // Written inside the wizard's step, which runs while the window is open, and checked after
    // trigger() returns.
    bool tipHidden = false;
    bool netHidden = false;
    TModalDriver driver;
    driver.On("frmNastavText", [&](QWidget* w) {
        auto* t = static_cast<TfrmNastavText*>(w);
        // Read before the first page is left. Opened from the main menu both labels are hidden,
        // while opened from the price list the tip label shows (see the next test).
        tipHidden = t->lblTipHrOperace->isHidden();
        netHidden = t->lblNetUpozorneni->isHidden();
        t->btnDalsi->click();
        t->chckDostupnost->setChecked(true);
        t->cbxDostupnost->setCurrentIndex(1);
        t->chckIdentif->setChecked(true);
        t->cbxAkceIdentif->setCurrentIndex(static_cast<int>(TBulkIdentifierAction::Add));
        // Opens the identifier editor; its step fills "AKCE", and the edit then holds "_AKCE_",
        // the form the Identif column keeps.
        t->btnIdentif->click();
        EXPECT_EQ(t->edtIdentif->text(), "_AKCE_");
        t->btnDalsi->click();
        EXPECT_EQ(t->Page(), TBulkTextPage::Scope);
        // Turning off the whole-database choice is what lets the sheet and group limits apply.
        t->chckProvestVse->setChecked(false);
        t->chckList->setChecked(true);
        // Opens frmSklady, whose Pick step stands on "Služby"; the edit then shows that sheet's
        // name.
        t->btnList->click();
        EXPECT_EQ(t->edtList->text(), QString::fromUtf8("Služby"));
        t->chckSkupina->setChecked(true);
        // Opens the group picker over adqAgendaFree1; the Pick step chooses Kod REV, which shows
        // as "Revize".
        t->btnSkupina->click();
        EXPECT_EQ(t->edtSkupina->text(), "Revize");
        // Two more pages: the first moves to the page before the start, the second starts the run,
        // which ends in the kBulkTextDone message.
        t->btnDalsi->click();
        t->btnDalsi->click();
    });
    driver
        .On("frmEditorIdentif",
            [](QWidget* w) {
                static_cast<TfrmEditorIdentif*>(w)->Fill({"AKCE"});
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmSklady", Pick(MainData().adqSklady, "Nazev", QString::fromUtf8("Služby")))
        .On("frmSklSkupiny", Pick(MainData().adqAgendaFree1, "Kod", "REV"));
    TScriptedDialogs dialogs;
    // The completion message is the only box this run may show; Verify checks it was shown.
    dialogs.ExpectInformation(QString::fromUtf8(kBulkTextDone));
    EXPECT_EQ(main_->Hromadnenastaveni1->text(), QString::fromUtf8("Hromadné nastavení údajů na položkách"));
    main_->Hromadnenastaveni1->trigger();
    dialogs.Verify();
    EXPECT_TRUE(tipHidden);
    EXPECT_TRUE(netHidden);
    // Combo index 1 wrote "S" to each REV item, and the Identif values end in _AKCE_ after the
    // identifier the item holds.
    EXPECT_EQ(GroupItems("REV", "Dostupnost"), "R-BYT=S|R-HROM=S|R-RD=S|R-SPOT=S");
    EXPECT_EQ(GroupItems("REV", "Identif"),
              "R-BYT=_REVIZE_AKCE_|R-HROM=_REVIZE_AKCE_|R-RD=_REVIZE_AKCE_|R-SPOT=_REVIZE_AKCE_");
    // The rest of the sheet is untouched, and the sheet query opened for the picker is closed again.
    EXPECT_EQ(GroupItems("MON", "Dostupnost"), before);
    // The pickers' queries must be closed and change stamps resumed once the wizard ends, or later
    // tests would find them in that state.
    EXPECT_FALSE(MainData().adqSklady.Active());
    EXPECT_FALSE(MainData().adqAgendaFree1.Active());
    EXPECT_FALSE(Session().ChangeStampsSuspended);
}

TEST_F(PriceListBulkTest, ThePriceListSetsTextsOnItsMarkedItemsAndStandsWhereItStood) {
    QString standing;
    QString unit;
    int marksAfter = -1;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                // The price list is open modally here; the wizard is triggered from inside its
                // step and the result read before it is cancelled.
                TfrmZasoby* z = PriceList(w);
                Mark(Items(), z->grZasoby, "Katalog", "CYKY315");
                Mark(Items(), z->grZasoby, "Katalog", "JB16");
                // Standing on an unmarked item, so the test can see that the cursor is kept after
                // the run.
                ASSERT_TRUE(Items().Locate("Katalog", "KU68"));
                z->HromadneNastaveni1->trigger();
                // Read after the wizard has closed: the list still stands on KU68, not on a marked
                // row.
                standing = Items().FieldByName("Katalog")->AsString();
                ASSERT_TRUE(Items().Locate("Katalog", "JB16"));
                // JB16 already reads "bal" through the price list's own query, so the list shows
                // the written value without reopening the window.
                unit = Items().FieldByName("TextMJ")->AsString();
                // Marks are dropped once the run is done; 0 here, where two were marked before.
                marksAfter = z->grZasoby->MarkedRows().MarkCount();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmNastavText", [](QWidget* w) {
            auto* t = static_cast<TfrmNastavText*>(w);
            // From the price list the tip label is visible, unlike from the main menu.
            EXPECT_FALSE(t->lblTipHrOperace->isHidden());
            t->btnDalsi->click();
            t->chckTextMJ->setChecked(true);
            t->edtTextMJ->setText("bal");
            t->btnDalsi->click();
            // Over marked items there is no scope page.
            EXPECT_EQ(t->Page(), TBulkTextPage::BeforeStart);
            // From BeforeStart this click starts the run over the two marked items only.
            t->btnDalsi->click();
        });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kBulkTextDone));
    main_->btnCenik->click();
    EXPECT_EQ(Item("CYKY315", "TextMJ"), "bal");
    EXPECT_EQ(Item("JB16", "TextMJ"), "bal");
    // Unmarked items keep "ks", including KU68, on which the list stood.
    EXPECT_EQ(Item("JB10", "TextMJ"), "ks");
    EXPECT_EQ(Item("KU68", "TextMJ"), "ks");
    EXPECT_EQ(standing, "KU68");
    EXPECT_EQ(unit, "bal");
    EXPECT_EQ(marksAfter, 0);
}

TEST_F(PriceListBulkTest, MarkedGroupsTakeOnlyTheItemsTheFilterLetsThrough) {
    // Snapshots of both groups and of two non-component VYP items, compared after the run.
    const QString cables = GroupItems("KAB", "Dostupnost");
    const QString breakers = GroupItems("ROZ", "Dostupnost");
    const QString frame = Item("RAM1B", "Dostupnost");
    const QString box = Item("KU68", "Dostupnost");
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = PriceList(w);
                z->btnZobrazitSkupiny->click();
                // Opens the filter window, whose step limits the list to Identif "_KOMPONENTA_"
                // before the groups are marked.
                z->btnFiltr->click();
                Mark(Groups(), z->grSkupiny, "Kod", "VYP");
                Mark(Groups(), z->grSkupiny, "Kod", "KAB");
                // With groups shown and marked, the wizard's scope is the marked groups, narrowed
                // by the filter.
                z->HromadneNastaveni1->trigger();
                // Group marks are cleared too, not only item marks.
                EXPECT_EQ(z->grSkupiny->MarkedRows().MarkCount(), 0);
                // Hides the groups again before closing, since the fixture notes that group
                // settings are program-wide.
                z->btnSkryt->click();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmZasobyFiltr",
            [](QWidget* w) {
                auto* f = static_cast<TfrmZasobyFiltr*>(w);
                f->chckIdentif->setChecked(true);
                f->edtIdentif->setText("_KOMPONENTA_");
                f->btnOK->click();
            })
        .On("frmNastavText", [](QWidget* w) {
            auto* t = static_cast<TfrmNastavText*>(w);
            t->btnDalsi->click();
            t->chckDostupnost->setChecked(true);
            // Index 3 is the entry the expectations below read as "N".
            t->cbxDostupnost->setCurrentIndex(3);
            t->btnDalsi->click();
            t->btnDalsi->click();
        });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kBulkTextDone));
    main_->btnCenik->click();
    for (const char* component : {"VYP1B", "VYP6B", "ZAS1B", "ZAS2B"})
        EXPECT_EQ(Item(component, "Dostupnost"), "N");
    // RAM1B and KU68 belong to VYP but do not pass the filter, so they keep their old values.
    EXPECT_EQ(Item("RAM1B", "Dostupnost"), frame);
    EXPECT_EQ(Item("KU68", "Dostupnost"), box);
    // No cable is a component: the group was gone through, nothing written; the unmarked group is untouched.
    EXPECT_EQ(GroupItems("KAB", "Dostupnost"), cables);
    EXPECT_EQ(GroupItems("ROZ", "Dostupnost"), breakers);
}

TEST_F(PriceListBulkTest, TheWizardNeedsTheRightToChangeThePriceListInBulk) {
    // The whole user is saved and put back after each change, so one missing right never carries
    // into the next check.
    const TUser saved = Session().CurrentUser;
    Session().CurrentUser.HromadneNastaveni_AR = false;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
        main_->Hromadnenastaveni1->trigger();
    }
    Session().CurrentUser = saved;
    // Bulk rights restored but the price list read-only: the wizard still refuses and returns
    // false.
    Session().CurrentUser.Cenik_AR = TAccessLevel::ReadOnly;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
        EXPECT_FALSE(ShowBulkSetWizard(TBulkTextSelection::Scope));
    }
    Session().CurrentUser = saved;
    // Closed at the first page: nothing ran.
    TModalDriver driver;
    // Closing at the first page makes the wizard return false with no message expected.
    driver.Press("frmNastavText", "btnZavrit");
    TScriptedDialogs dialogs;
    EXPECT_FALSE(ShowBulkSetWizard(TBulkTextSelection::Scope));
}

TEST_F(PriceListBulkTest, MarkedItemsMoveToAnotherGroupOfTheSheet) {
    int marksAfter = -1;
    int shown = -1;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = PriceList(w);
                // Two items of different groups are marked; both must end in KAB.
                Mark(Items(), z->grZasoby, "Katalog", "IP-19");
                Mark(Items(), z->grZasoby, "Katalog", "JB10");
                z->PresunoutDoSkupiny1->trigger();
                // Read once the move dialog has closed: the marks are gone.
                marksAfter = z->grZasoby->MarkedRows().MarkCount();
                shown = Items().RecordCount();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmPresunZkopiruj",
            [](QWidget* w) {
                auto* d = static_cast<TfrmPresunZkopiruj*>(w);
                // A move within the sheet hides the sheet panel; only the group is chosen.
                EXPECT_TRUE(d->panList->isHidden());
                EXPECT_EQ(d->lblInfo->text(), QString::fromUtf8(kMoveItemsToGroupHint));
                d->btnVyberSkupiny->click();
                // The group picker's Pick step chose KAB, whose name the dialog then shows.
                EXPECT_EQ(d->edtSkupina->text(), QString::fromUtf8("Kabely a vodiče"));
                d->btnOK->click();
            })
        .On("frmSklSkupiny", Pick(MainData().adqAgendaFree1, "Kod", "KAB"));
    TScriptedDialogs dialogs;
    main_->btnCenik->click();
    const int elektro = SheetId("Elektroinstalace");
    EXPECT_EQ(Item("IP-19", "Skupina").toInt(), GroupId("KAB"));
    EXPECT_EQ(Item("JB10", "Skupina").toInt(), GroupId("KAB"));
    // The sheet stays the same: only Skupina changes.
    EXPECT_EQ(Item("JB10", "Sklad").toInt(), elektro);
    // JB16, unmarked, keeps its group.
    EXPECT_EQ(Item("JB16", "Skupina").toInt(), GroupId("ROZ"));
    EXPECT_EQ(marksAfter, 0);
    // Groups hidden: the whole sheet is listed, and the moved items are still on it.
    EXPECT_EQ(shown, 18);
}

// A click marks the item it lands on. Moving away from it by the search, as by an arrow key, leaves
// nothing marked, so "Přesunout do skupiny..." never moves the clicked item while the list stands on
// another: it asks for a marking, and what the user then marks is what moves.
TEST_F(PriceListBulkTest, AMoveAwayByTheSearchLeavesNoClickedItemToMove) {
    // IP-19's group before the test; after the loop, IP-19 must still be in it.
    const int nezarazeno = Item("IP-19", "Skupina").toInt();
    // Each case moves the list off a clicked row in its own way.
    struct Case {
        const char* how;
        std::function<void(TfrmZasoby*)> move;
    };
    // The search case must run last: the steps after the loop rely on the search having left the
    // list on VYP1B with the search edit open.
    const Case kCases[] = {
        {"arrow key",
         [](TfrmZasoby* z) {
             // The Down key sent to the grid moves the list to the next row.
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
             QApplication::sendEvent(z->grZasoby, &down);
         }},
        {"search",
         [](TfrmZasoby* z) {
             // Key by key with its text, the first one into the list, the rest into the search it opens.
             for (const QChar c : QString::fromUtf8("vypínač j")) {
                 // The key code is taken from the upper-case letter, so 'v' becomes 'V', whose
                 // code 0x56 equals Qt::Key_V; the event's text keeps the typed letter.
                 QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
                 // The first key goes to the grid and opens the search edit; every later key goes
                 // to the now visible edit.
                 QApplication::sendEvent(z->edtZasobyHledat->isVisible()
                                             ? static_cast<QWidget*>(z->edtZasobyHledat)
                                             : z->grZasoby,
                                         &press);
             }
         }},
    };
    // A click on the row the list stands on, as the user clicks the item he sees there.
    auto clickCurrentRow = [](TVnDBGrid* grid) {
        // Clicks the middle of the current cell; a cell from Left 10 to Right 90 is clicked at x
        // 50.
        const TRect cell = grid->CellRect(grid->Col(), grid->Row());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    };
    TScriptedDialogs dialogs;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = PriceList(w);
                for (const Case& c : kCases) {
                    SCOPED_TRACE(c.how);
                    ASSERT_TRUE(Items().Locate("Katalog", "IP-19"));
                    clickCurrentRow(z->grZasoby);
                    // The click itself marks one row, which the move below must not pick up.
                    ASSERT_EQ(z->grZasoby->MarkedRows().MarkCount(), 1);
                    c.move(z);
                    EXPECT_NE(Items().FieldByName("Katalog")->AsString(), "IP-19");
                    EXPECT_EQ(z->grZasoby->MarkedRows().MarkCount(), 0);
                    // Expected per case and verified at once, so each case's message is checked on
                    // its own.
                    dialogs.ExpectInformation(QString::fromUtf8(kNothingMarked));
                    z->PresunoutDoSkupiny1->trigger();
                    dialogs.Verify();
                }
                // The search found the switch; marked by the user's click, it is what moves.
                ASSERT_EQ(Items().FieldByName("Katalog")->AsString(), "VYP1B");
                // Return ends the search and keeps the list on the switch it found.
                QTest::keyClick(z->edtZasobyHledat, Qt::Key_Return);
                clickCurrentRow(z->grZasoby);
                // Now the marked switch is moved; the move dialog and group picker steps choose
                // KAB.
                z->PresunoutDoSkupiny1->trigger();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmPresunZkopiruj", MoveToPickedGroup)
        .On("frmSklSkupiny", Pick(MainData().adqAgendaFree1, "Kod", "KAB"));
    main_->btnCenik->click();
    // Checks the driver saw every window it was scripted for, including the one move dialog.
    driver.Verify();
    EXPECT_EQ(Item("IP-19", "Skupina").toInt(), nezarazeno);
    EXPECT_EQ(Item("VYP1B", "Skupina").toInt(), GroupId("KAB"));
}

// A move the database stops halfway is told in Czech and closes as an interrupted move does: the
// price list drops its marks and shows the rows where they now stand.
TEST_F(PriceListBulkTest, AMoveTheDatabaseStopsClosesAndThePriceListShowsWhatMoved) {
    // An SQLite trigger aborts any update of JB10's Skupina, so the move fails at the database.
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE OF Skupina ON Zasoby WHEN OLD.Katalog = 'JB10' "
        "BEGIN SELECT RAISE(ABORT, 'odmitnuto'); END");
    int marksAfter = -1;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = PriceList(w);
                Mark(Items(), z->grZasoby, "Katalog", "JB10");
                z->PresunoutDoSkupiny1->trigger();
                marksAfter = z->grZasoby->MarkedRows().MarkCount();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmPresunZkopiruj", MoveToPickedGroup)
        .On("frmSklSkupiny", Pick(MainData().adqAgendaFree1, "Kod", "KAB"));
    TScriptedDialogs dialogs;
    // kMoveFailed's placeholder is filled with an empty string to give the text the test expects.
    dialogs.ExpectError(QString::fromUtf8(kMoveFailed).arg(QString()));
    main_->btnCenik->click();
    dialogs.Verify();
    driver.Verify();
    // The marks are dropped even though the move failed.
    EXPECT_EQ(marksAfter, 0);
    // JB10 stays in ROZ, as the trigger refused the change.
    EXPECT_EQ(Item("JB10", "Skupina").toInt(), GroupId("ROZ"));
    // Dropped so later updates of Skupina are not refused; each step before it uses only EXPECT in
    // the test body, so the line is always reached.
    MainData().ADOConAgenda.Execute("DROP TRIGGER Odmitnout");
}

TEST_F(PriceListBulkTest, MarkedGroupsMoveToAnotherSheetWithTheirItemsButTheBasicGroupStays) {
    int groupsAfter = -1;
    int marksAfter = -1;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = PriceList(w);
                z->btnZobrazitSkupiny->click();
                // The group named "# Nezařazeno #" is marked with VYP; the kMoveBasicGroupKept
                // message expected below accompanies the move.
                Mark(Groups(), z->grSkupiny, "Nazev", QString::fromUtf8("# Nezařazeno #"));
                Mark(Groups(), z->grSkupiny, "Kod", "VYP");
                z->PresunoutDoListu1->trigger();
                // Three groups are left on the sheet after VYP is gone.
                groupsAfter = Groups().RecordCount();
                marksAfter = z->grSkupiny->MarkedRows().MarkCount();
                // The items shown are those of the group the list stands on now.
                for (Items().First(); !Items().Eof(); Items().Next())
                    EXPECT_EQ(Items().FieldByName("Skupina")->AsInteger(),
                              Groups().FieldByName("ID")->AsInteger());
                z->btnSkryt->click();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmPresunZkopiruj",
            [](QWidget* w) {
                auto* d = static_cast<TfrmPresunZkopiruj*>(w);
                // Moving groups hides the group panel: only a sheet is chosen.
                EXPECT_TRUE(d->panSkupina->isHidden());
                EXPECT_EQ(d->lblInfo->text(), QString::fromUtf8(kMoveGroupsToSheetHint));
                d->btnVyberListu->click();
                d->btnOK->click();
            })
        .On("frmSklady", Pick(MainData().adqSklady, "Nazev", QString::fromUtf8("Osvětlení")));
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kMoveBasicGroupKept));
    main_->btnCenik->click();
    const int elektro = SheetId("Elektroinstalace");
    const int osvetleni = SheetId(QString::fromUtf8("Osvětlení"));
    EXPECT_EQ(Id(QString("SELECT Sklad FROM Skupiny WHERE Kod = 'VYP'")), osvetleni);
    // Every VYP item moved with its group, so each one's Sklad is the new sheet's ID.
    EXPECT_EQ(GroupItems("VYP", "Sklad"),
              QString("KU68=%1|RAM1B=%1|VYP1B=%1|VYP6B=%1|ZAS1B=%1|ZAS2B=%1").arg(osvetleni));
    // IP-19, in the group that stayed, keeps the old sheet.
    EXPECT_EQ(Item("IP-19", "Sklad").toInt(), elektro);
    // The old sheet still has exactly one group with Zakladni set.
    EXPECT_EQ(Id(QString("SELECT COUNT(*) FROM Skupiny WHERE Sklad = %1 AND Zakladni = True").arg(elektro)),
              1);
    EXPECT_EQ(groupsAfter, 3);
    EXPECT_EQ(marksAfter, 0);
}

TEST_F(PriceListBulkTest, ItemsToAnotherSheetNeedASheetAndAGroupAndStornoGivesTwo) {
    TModalDriver driver;
    driver
        .On("frmPresunZkopiruj",
            [](QWidget* w) {
                auto* d = static_cast<TfrmPresunZkopiruj*>(w);
                // Items to another sheet need both panels.
                EXPECT_FALSE(d->panList->isHidden());
                EXPECT_FALSE(d->panSkupina->isHidden());
                EXPECT_EQ(d->lblInfo->text(), QString::fromUtf8(kMoveItemsToSheetHint));
                // OK with no sheet gives kMoveSheetMissing; the group button before a sheet gives
                // kMoveSheetFirst, in that order.
                d->btnOK->click();
                d->btnVyberSkupiny->click();
                d->btnVyberListu->click();
                // Sheet chosen but no group: kMoveGroupMissing.
                d->btnOK->click();
                d->btnVyberSkupiny->click();
                EXPECT_EQ(d->edtSkupina->text(), QString::fromUtf8("Svítidla"));
                // Another sheet forgets the group.
                d->btnVyberListu->click();
                EXPECT_TRUE(d->edtSkupina->text().isEmpty());
                EXPECT_EQ(d->Target.GroupId(), 0);
                // Storno makes ShowMoveDialog return Cancel.
                d->btnStorno->click();
            })
        .On("frmSklady", Pick(MainData().adqSklady, "Nazev", QString::fromUtf8("Osvětlení")))
        .On("frmSklSkupiny", Pick(MainData().adqAgendaFree1, "Kod", "SVI"))
        .On("frmSklady", Pick(MainData().adqSklady, "Nazev", QString::fromUtf8("Služby")));
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kMoveSheetMissing))
        .ExpectInformation(QString::fromUtf8(kMoveSheetFirst))
        .ExpectInformation(QString::fromUtf8(kMoveGroupMissing));
    // The three messages are expected in the order the step above causes them.
    EXPECT_EQ(ShowMoveDialog(TMoveMode::ItemsToSheet, 1), TShowResult::Cancel);
}

TEST_F(PriceListBulkTest, MarkedItemsMoveToAGroupOfAnotherSheet) {
    int shownAfter = -1;
    TModalDriver driver;
    driver
        .On("frmZasoby",
            [&](QWidget* w) {
                TfrmZasoby* z = PriceList(w);
                Mark(Items(), z->grZasoby, "Katalog", "UTP6");
                // Both marked items leave Elektroinstalace for group MON of Služby.
                Mark(Items(), z->grZasoby, "Katalog", "TO25");
                z->PresunoutDoListu1->trigger();
                shownAfter = Items().RecordCount();
                TModalDriver::Click(w, "btnStorno");
            })
        .On("frmPresunZkopiruj",
            [](QWidget* w) {
                auto* d = static_cast<TfrmPresunZkopiruj*>(w);
                d->btnVyberListu->click();
                d->btnVyberSkupiny->click();
                d->btnOK->click();
            })
        .On("frmSklady", Pick(MainData().adqSklady, "Nazev", QString::fromUtf8("Služby")))
        .On("frmSklSkupiny", Pick(MainData().adqAgendaFree1, "Kod", "MON"));
    TScriptedDialogs dialogs;
    main_->btnCenik->click();
    const int sluzby = SheetId(QString::fromUtf8("Služby"));
    for (const char* katalog : {"UTP6", "TO25"}) {
        SCOPED_TRACE(katalog);
        EXPECT_EQ(Item(katalog, "Sklad").toInt(), sluzby);
        // Sklad and Skupina both change, to the chosen sheet and the chosen group.
        EXPECT_EQ(Item(katalog, "Skupina").toInt(), GroupId("MON"));
    }
    // They have left the sheet shown.
    EXPECT_EQ(shownAfter, 16);
}
