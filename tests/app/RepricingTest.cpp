/*
 * Drives the repricing wizard TfrmPreceneni over the demonstration firm, opened from the main
 * window's menu or from the price-list window TfrmZasoby, and checks the result in the database
 * with SQL. Each test registers TModalDriver handlers by window name; a handler runs while its
 * modal window is open and presses its buttons. TScriptedDialogs lists the messages the run must
 * show, in the order they come. The fixture helpers read single values or whole rows back, and
 * InterruptIn stops a run once a given phase is on screen.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "app/Main.h"
#include "app/PriceListAppFixture.h"
#include "common/ScriptedDialogs.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/ItemRecalc.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/Preceneni.h"
#include "pricelist/PriceListFixture.h"
#include "pricelist/PriceRules.h"
#include "pricelist/Sklady.h"
#include "pricelist/Zasoby.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

// The demonstration firm repriced through the wizard, from the main window's menu and from the
// price-list window's "Ostatní" menu.
class RepricingTest : public TPriceListAppFixture {
protected:
    // Reads the first value of the statement through the fixture's Value; when that value is not
    // valid it returns -1, which no expected figure here equals, so an empty result fails a
    // comparison instead of passing as 0.
    double Number(const QString& sql) {
        const QVariant v = Value(sql);
        return v.isValid() ? v.toDouble() : -1;
    }
    // Truncates toward zero; for a one-column statement that is not a count it gives that column's
    // first value, which is how the flagged item's ID is read in
    // AFlaggedItemsCardStoresWhatTheNextRecalculationKeeps.
    int Count(const QString& sql) { return static_cast<int>(Number(sql)); }
    // Every column of the statement's first row, as text.
    std::string Row(const QString& sql) {
        // Uses the shared free query, closing it first so that an earlier statement on it cannot
        // remain, and closing it again afterwards; an empty result gives an empty string, and
        // joining with '|' lets two rows be compared column by column.
        TADOQuery& q = MainData().adqAgendaFree2;
        q.Close();
        q.SetSQL(sql);
        q.Open();
        QStringList values;
        if (!q.IsEmpty())
            for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields()[i]->Value().toString();
        q.Close();
        return values.join('|').toStdString();
    }
    // Null when the window is not the wizard, which the first test asserts before using it.
    static TfrmPreceneni* Wizard(QWidget* w) { return qobject_cast<TfrmPreceneni*>(w); }
};

// Presses "Přerušit" of the wizard once its phase label shows the phase, while the run lets
// messages through.
std::function<bool()> InterruptIn(TfrmPreceneni* w, const char* phase) {
    // The QPointer turns null if the wizard is destroyed, and the predicate then reports true at
    // once. Until the phase label reads exactly the given text it reports false; once it matches,
    // it presses the button and reports true.
    return [wizard = QPointer<TfrmPreceneni>(w), phase] {
        if (!wizard) return true;
        if (wizard->lblFaze->text() != QString::fromUtf8(phase)) return false;
        wizard->btnPrerusit->click();
        return true;
    };
}

}  // namespace

TEST_F(RepricingTest, TheMainMenuRepricesTheGroupChosenOnTheScopePage) {
    const double otherBefore = Number("SELECT SUM(NakCena) FROM Zasoby WHERE Katalog = 'ZAS1B'");
    QAction* entry = main_->Preceneni1;
    EXPECT_EQ(entry->text(), QString::fromUtf8("Přecenění nákupních a prodejních cen"));
    TScriptedDialogs dialogs;
    // Five messages in this order: one for each refused Next or button below, then the message at
    // the end of the run.
    dialogs.ExpectInformation(QString::fromUtf8(kRepriceScopeMissing))
        .ExpectInformation(QString::fromUtf8(kRepriceSheetFirst))
        .ExpectInformation(QString::fromUtf8(kRepriceSheetMissing))
        .ExpectInformation(QString::fromUtf8(kRepriceGroupMissing))
        .ExpectInformation(QString::fromUtf8(kRepriceDone));
    // Recorded while the wizard is open, because it is gone once trigger returns and the checks
    // after it read these copies.
    bool tipHidden = false, netHidden = false, backHidden = false, backFromScope = false;
    TModalDriver driver;
    driver
        .On("frmPreceneni",
            [&](QWidget* window) {
                TfrmPreceneni* w = Wizard(window);
                ASSERT_NE(w, nullptr);
                EXPECT_EQ(w->windowTitle(), QString::fromUtf8(kRepriceCaption));
                tipHidden = w->lblTipHrOperace->isHidden();
                netHidden = w->lblNetUpozorneni->isHidden();
                backHidden = w->btnPredchozi->isHidden();
                // With "nastavit" ticked, Next leads to the values page rather than straight to
                // the scope.
                w->chckNastavit->setChecked(true);
                w->btnDalsi->click();
                EXPECT_EQ(w->pgcMain->currentIndex(), TfrmPreceneni::pgValues);
                w->chckNakCena->setChecked(true);
                // Add with 10 moves each purchase price up by 10, so the cable bought at 14.20
                // ends at 24.20.
                w->cbxAkceNakCena->setCurrentIndex(static_cast<int>(TRepriceAction::Add));
                w->curNakCena->setText("10");
                w->btnDalsi->click();
                EXPECT_EQ(w->pgcMain->currentIndex(), TfrmPreceneni::pgScope);
                // Back from the scope page has to return to the values page; the result is stored
                // for the check after the run.
                w->btnPredchozi->click();
                backFromScope = w->pgcMain->currentIndex() == TfrmPreceneni::pgValues;
                w->btnDalsi->click();
                // The whole price list is ticked at first; a filter needs its choice.
                w->chckProvestVse->setChecked(false);
                // No filter is chosen yet, so this Next is refused with the first message and the
                // page stays.
                w->btnDalsi->click();
                w->chckList->setChecked(true);
                w->chckSkupina->setChecked(true);
                // A group picked before any sheet is refused with the second message; the Next
                // after it, with both boxes ticked and nothing picked, gives the third.
                w->btnSkupina->click();
                w->btnDalsi->click();
                // Opens frmSklady, whose handler below locates Elektroinstalace and presses OK.
                w->btnList->click();
                EXPECT_EQ(w->edtList->text(), QString::fromUtf8("Elektroinstalace"));
                // A sheet is set but no group is, so this Next gives the fourth message.
                w->btnDalsi->click();
                w->btnSkupina->click();
                EXPECT_EQ(w->edtSkupina->text(), QString::fromUtf8("Kabely a vodiče"));
                w->btnDalsi->click();
                EXPECT_EQ(w->pgcMain->currentIndex(), TfrmPreceneni::pgBeforeStart);
                // Starts the run, which ends with the done message.
                w->btnDalsi->click();
            })
        .On("frmSklady",
            [&](QWidget* w) {
                // The row must be current before OK, so that the picker returns it.
                ASSERT_TRUE(MainData().adqSklady.Locate("Nazev", QString::fromUtf8("Elektroinstalace")));
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmSklSkupiny", [&](QWidget* w) {
            ASSERT_TRUE(MainData().adqAgendaFree1.Locate("Kod", "KAB"));
            TModalDriver::Click(w, "btnOK");
        });
    entry->trigger();
    EXPECT_TRUE(tipHidden);
    EXPECT_TRUE(netHidden);
    EXPECT_TRUE(backHidden);
    EXPECT_TRUE(backFromScope);
    // The cable 3x1,5 bought at 14,20 now at 24,20, recalculated; the socket of another group kept.
    EXPECT_DOUBLE_EQ(Number("SELECT NakCena FROM Zasoby WHERE Katalog = 'CYKY315'"), 24.2);
    // Chyba 0 with a mark set means the run both reached the cable and recalculated it.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'CYKY315' AND Chyba = 0 AND Znacka IS NOT NULL"),
        1);
    // Every item of the KAB group must carry the run's mark; a count above 0 means some were
    // skipped.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM Zasoby z JOIN Skupiny s ON z.Skupina = s.ID WHERE s.Kod = 'KAB' AND "
              "z.Znacka IS NULL"),
        0);
    EXPECT_DOUBLE_EQ(Number("SELECT SUM(NakCena) FROM Zasoby WHERE Katalog = 'ZAS1B'"), otherBefore);
    // The sheet picker's query must be closed again once the wizard has used it.
    EXPECT_FALSE(MainData().adqSklady.Active());
}

TEST_F(RepricingTest, ThePriceListRepricesTheMarkedItemsOrEveryItemOfTheMarkedGroups) {
    struct Case {
        const char* name;
        bool groups;
        bool setValues;  // the purchase price set to 35 before the items are recalculated
        const char* marked[2];
        const char* sql;  // counts the items that were repriced (all start flagged)
        int repriced;
    };
    // Ends with AND, so the condition of a group case completes it and counts only items of the
    // two marked groups.
    const char* const kGroupItems =
        "SELECT COUNT(*) FROM Zasoby z JOIN Skupiny s ON z.Skupina = s.ID WHERE s.Kod IN ('KAB', 'VYP') AND ";
    const Case kCases[] = {
        {"marked items",
         false,
         true,
         {"CYKY315", "ZAS1B"},
         "SELECT COUNT(*) FROM Zasoby WHERE NakCena = 35 AND Chyba = 0",
         2},
        {"marked groups", true, true, {"KAB", "VYP"}, "z.NakCena = 35 AND z.Chyba = 0", 12},
        // Without values the items are recalculated at once, every group's items as that group's
        // move loads them.
        {"marked items, recalculated only",
         false,
         false,
         {"CYKY315", "ZAS1B"},
         "SELECT COUNT(*) FROM Zasoby WHERE Chyba = 0",
         2},
        {"marked groups, recalculated only", true, false, {"KAB", "VYP"}, "z.Chyba = 0", 12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every case starts with every item flagged and priced at 1; the run clears the flag on
        // each item it finishes, so the count of cleared flags is the count of repriced items.
        MainData().ADOConAgenda.Execute("UPDATE Zasoby SET NakCena = 1, Chyba = True");
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kRepriceDone));
        bool tipShown = false;
        int marksAfter = -1;
        TModalDriver driver;
        driver
            .On("frmZasoby",
                [&](QWidget* window) {
                    auto* z = static_cast<TfrmZasoby*>(window);
                    if (c.groups) {
                        // The marks must go on the grid that is shown: the group grid for group
                        // cases, the item grid otherwise.
                        if (!z->GroupPanelShown()) z->btnZobrazitSkupiny->click();
                        for (const char* code : c.marked)
                            Mark(MainData().adqSkupiny, z->grSkupiny, "Kod", code);
                    } else {
                        if (z->GroupPanelShown()) z->btnSkryt->click();
                        for (const char* code : c.marked)
                            Mark(MainData().adqZasoby, z->grZasoby, "Katalog", code);
                    }
                    z->Preceneni1->trigger();
                    // Read after trigger returns, so 0 means that the run cleared the marks on
                    // both grids.
                    marksAfter =
                        z->grZasoby->MarkedRows().MarkCount() + z->grSkupiny->MarkedRows().MarkCount();
                    TModalDriver::Click(window, "btnStorno");
                })
            .On("frmPreceneni", [&](QWidget* window) {
                TfrmPreceneni* w = Wizard(window);
                tipShown = !w->lblTipHrOperace->isHidden();
                w->chckNastavit->setChecked(c.setValues);
                w->btnDalsi->click();
                // Without values, Next leads from the first page straight on; with values, one
                // more Next passes the values page. Both paths skip the scope page.
                if (c.setValues) {
                    w->chckNakCena->setChecked(true);
                    w->curNakCena->setText("35");
                    w->btnDalsi->click();
                }
                // Marked rows need no scope page.
                EXPECT_EQ(w->pgcMain->currentIndex(), TfrmPreceneni::pgBeforeStart);
                w->btnDalsi->click();
            });
        main_->btnCenik->click();
        EXPECT_TRUE(tipShown);
        EXPECT_EQ(Count(c.groups ? kGroupItems + QString::fromLatin1(c.sql) : QString::fromLatin1(c.sql)),
                  c.repriced);
        // Equals the repriced count only when no item outside the marked rows lost its flag.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Chyba = 0"), c.repriced);
        // For example, "marked groups" must leave exactly 12 items at 35, and the
        // recalculation-only cases none.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE NakCena = 35"), c.setValues ? c.repriced : 0);
        EXPECT_EQ(marksAfter, 0);
    }
}

TEST_F(RepricingTest, AnInterruptedRunOverMarkedRowsLeavesItsItemsUnusableInAnOffer) {
    struct Case {
        const char* name;
        bool groups;
        int flagged;  // pressed as the phase shows, "Přerušit" stops the run after its first item
        int notReached;
    };
    // Six items marked one by one, or the KAB group: in both cases the run finishes none, flags
    // one and never reaches five.
    for (const Case c : {Case{"marked items", false, 1, 5}, Case{"marked groups", true, 1, 5}}) {
        SCOPED_TRACE(c.name);
        // Clears every flag and mark, so that the counts after the run see only what this run
        // left.
        MainData().ADOConAgenda.Execute("UPDATE Zasoby SET Chyba = False, Znacka = NULL");
        TScriptedDialogs dialogs;
        // The run says how it ended, how many items it never reached and how many wait for their
        // recalculation, and how to finish each.
        dialogs.ExpectInformation(QString::fromUtf8(kRepriceInterrupted) + "\r" +
                                  QString::fromUtf8(kRepriceCount).arg(0) + "\r\r" +
                                  QString::fromUtf8(kRepriceNotReached).arg(c.notReached) + " " +
                                  QString::fromUtf8(kRepriceFinishAgain) + "\r\r" +
                                  QString::fromUtf8(kRepriceUnfinished).arg(c.flagged));
        // Comes from the refused pick below, after the run's own message.
        dialogs.ExpectWarning(QString::fromUtf8(kItemInError));
        TModalDriver driver;
        driver
            .On("frmZasoby",
                [&](QWidget* window) {
                    auto* z = static_cast<TfrmZasoby*>(window);
                    if (c.groups) {
                        if (!z->GroupPanelShown()) z->btnZobrazitSkupiny->click();
                        Mark(MainData().adqSkupiny, z->grSkupiny, "Kod", "KAB");
                    } else {
                        if (z->GroupPanelShown()) z->btnSkryt->click();
                        for (const char* code : {"CYKY315", "CYKY325", "CYKY525", "CY6ZZ", "UTP6", "TO25"})
                            Mark(MainData().adqZasoby, z->grZasoby, "Katalog", code);
                    }
                    z->Preceneni1->trigger();
                    // Picked into an offer, a flagged item is refused.
                    z->SetMode(TPriceListMode::Pick);
                    z->FocusGrid(z->grZasoby);
                    TADOQuery& items = MainData().adqZasoby;
                    // Makes the first flagged row current; the loop body is empty because the
                    // condition does the stepping.
                    for (items.First(); !items.Eof() && !items.FieldByName("Chyba")->AsBoolean();
                         items.Next()) {
                    }
                    ASSERT_FALSE(items.Eof());
                    // Refused with the warning: the window stays open instead of returning the
                    // item.
                    z->btnOk->click();
                    EXPECT_TRUE(z->isVisible());
                    // Back in browse mode, Storno closes the window as it does in the other tests.
                    z->SetMode(TPriceListMode::Browse);
                    TModalDriver::Click(window, "btnStorno");
                })
            .On("frmPreceneni", [&](QWidget* window) {
                TfrmPreceneni* w = Wizard(window);
                w->chckNastavit->setChecked(true);
                w->btnDalsi->click();
                w->chckRabat->setChecked(true);
                w->curRabat->setText("4");
                w->btnDalsi->click();
                // Registered just before the Next that starts the run, so that the check is made
                // only while the run lets messages through.
                driver.OnPump(InterruptIn(w, kRepricePhaseOne));
                w->btnDalsi->click();
            });
        main_->btnCenik->click();
        // Stopped in phase one: no recalculation, the marked items keep the flag with the run's mark.
        EXPECT_EQ(
            Count("SELECT COUNT(*) FROM Zasoby WHERE Chyba = True AND Znacka IS NOT NULL AND Rabat = 4"),
            c.flagged);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Chyba = True"), c.flagged);
    }
}

// A repricing that sets a sale price of 500 and a price group on two marked items, stopped with
// "Přerušit" after the first, leaves that one flagged and not yet recalculated. Opened with "Opravit", its
// card prices it as the next repricing will, by the group that takes the item's own settings ("by 30 %
// from 80") away: a group that recalculates nothing keeps the 500, one that recalculates by 50 % gives
// 120. The owner's card and the clerk's alike; OK stores that, and a plain recalculation keeps it.
TEST_F(RepricingTest, AFlaggedItemsCardStoresWhatTheNextRecalculationKeeps) {
    // The guard puts the owner back even when an ASSERT leaves the test early, so later tests see
    // the session as it started.
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    TADOConnection& con = MainData().ADOConAgenda;
    // NIC30 recalculates nothing; NAK50 recalculates the sale price by 50 % from the purchase
    // price.
    con.Execute(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES "
        "('NIC30', 'bez přepočtu', 0, 0, 0, 30, 0, 0, 0), ('NAK50', 'z nákupní', 0, 0, 1, 50, 0, 0, 0)");
    const char* const marked[] = {"CYKY315", "CYKY325"};
    const struct Case {
        const char* group;
        double net, gross;
    } kCases[] = {{"NIC30", 500, 605}, {"NAK50", 120, 145.2}};
    for (const Case& c : kCases) {
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(c.group) + (right ? ", with the right" : ", a clerk"));
            // The run is the owner's; the card is opened by the user of the case.
            Session().CurrentUser = owner;
            // Each case restores the item's own settings, 30 % from 80, with no group, so that
            // only the run's group can change its price.
            con.Execute(
                "UPDATE Zasoby SET Chyba = False, Znacka = NULL, NakCena = 80, Marze = 30, Prepocitat = "
                "True, "
                "TypHodnoty = 0, SDPH = False, Zaok = 0, SazbaDPH = 21, CenSkupina = '' WHERE Katalog IN "
                "('CYKY315', 'CYKY325')");
            TScriptedDialogs dialogs;
            // Of the two marked items, one is reached and left flagged, and one is never reached.
            dialogs.ExpectInformation(QString::fromUtf8(kRepriceInterrupted) + "\r" +
                                      QString::fromUtf8(kRepriceCount).arg(0) + "\r\r" +
                                      QString::fromUtf8(kRepriceNotReached).arg(1) + " " +
                                      QString::fromUtf8(kRepriceFinishAgain) + "\r\r" +
                                      QString::fromUtf8(kRepriceUnfinished).arg(1));
            int flagged = 0;
            TModalDriver driver;
            driver
                .On("frmZasoby",
                    [&](QWidget* window) {
                        auto* z = static_cast<TfrmZasoby*>(window);
                        if (z->GroupPanelShown()) z->btnSkryt->click();
                        for (const char* code : marked)
                            Mark(MainData().adqZasoby, z->grZasoby, "Katalog", code);
                        z->Preceneni1->trigger();
                        // Relies on Count returning the first value, so this holds the single
                        // flagged item's ID, as the next line asserts.
                        flagged = Count("SELECT ID FROM Zasoby WHERE Chyba = True");
                        ASSERT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Chyba = True"), 1);
                        ASSERT_EQ(Number(QString("SELECT PrCenaBDPH FROM Zasoby WHERE ID = %1").arg(flagged)),
                                  500);
                        // Changed only after the run, so that the card is opened by the user of
                        // the case.
                        Session().CurrentUser.NakupniCeny_AR = right;
                        ASSERT_TRUE(MainData().adqZasoby.Locate("ID", flagged));
                        z->btnOpravit->click();
                        TModalDriver::Click(window, "btnStorno");
                    })
                .On("frmPreceneni",
                    [&](QWidget* window) {
                        TfrmPreceneni* w = Wizard(window);
                        w->chckNastavit->setChecked(true);
                        w->btnDalsi->click();
                        w->chckProdCena->setChecked(true);
                        w->curProdCena->setText("500");
                        w->chckCenSkup->setChecked(true);
                        w->btnCenSkupVyber->click();
                        ASSERT_EQ(w->edtCenSkup->text(), QString::fromLatin1(c.group));
                        w->btnDalsi->click();
                        driver.OnPump(InterruptIn(w, kRepricePhaseOne));
                        w->btnDalsi->click();
                    })
                .On("frmCenSkup",
                    [&c](QWidget* groups) {
                        ASSERT_TRUE(MainData().adqCenSkup.Locate("Zkratka", QString::fromLatin1(c.group)));
                        TModalDriver::Click(groups, "btnOK");
                    })
                .On("frmKartaZasoby", [&c](QWidget* w) {
                    auto* card = static_cast<TfrmKartaZasoby*>(w);
                    EXPECT_EQ(card->edtCenSkup->text(), QString::fromLatin1(c.group));
                    // The card must price the item by the picked group, not by its own 30 %: 500
                    // kept, or 120 from 80.
                    EXPECT_DOUBLE_EQ(static_cast<double>(card->curProdCena->Value()), c.net);
                    EXPECT_DOUBLE_EQ(static_cast<double>(card->curPrCenaDruha->Value()), c.gross);
                    TModalDriver::Click(w, "btnOK");
                });
            main_->btnCenik->click();
            driver.Verify();
            dialogs.Verify();
            const QString where = QString(" FROM Zasoby WHERE ID = %1").arg(flagged);
            EXPECT_DOUBLE_EQ(Number("SELECT PrCenaBDPH" + where), c.net);
            EXPECT_DOUBLE_EQ(Number("SELECT PrCenaSDPH" + where), c.gross);
            // OK on the card clears the flag the interrupted run left.
            EXPECT_EQ(Count("SELECT Chyba" + where), 0);
            // A plain recalculation of the stored row, as the next repricing makes it, keeps it.
            const QString columns = "SELECT " + TItemRecalcRun::Columns() + ", Popis, RepID" + where;
            const std::string storedRow = Row(columns);
            QString unused;
            GetPriceGroupAbbrev(0, false, unused);
            LoadPriceGroupRules(0);
            TADOQuery rows(&con);
            rows.SetSQL("SELECT " + TItemRecalcRun::Columns() + where);
            rows.Open();
            TItemRecalcRun run;
            // 0 is the result Recalculate gives here; the check after it needs the recomputed row
            // to equal the stored one.
            ASSERT_EQ(run.Recalculate(flagged, ReadItemPriceRow(rows)), 0);
            EXPECT_EQ(Row(columns), storedRow) << "the next recalculation";
        }
    }
}

// The repricing from the main menu, played with keys as the clerk who wanted every sale price to be
// the purchase price: "pevnou marži" 0 through "Další" three times. Without the purchase-price right
// the row takes no key and the run only recalculates, so no sale price comes to equal its purchase
// price and no margin changes; the owner's same keys set the margin of every item.
TEST_F(RepricingTest, AClerksMarginOfZeroNeverReachesThePriceList) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    // Sale prices within half a cent of the purchase price count as equal to it.
    const QString atPurchase =
        "SELECT COUNT(*) FROM Zasoby WHERE NakCena > 0 AND ABS(PrCenaBDPH - NakCena) < 0.005";
    const int atPurchaseBefore = Count(atPurchase);
    const double marginsBefore = Number("SELECT SUM(Marze) FROM Zasoby");
    // A positive sum keeps the clerk's check meaningful, because a sum of 0 could not be told
    // apart from margins that were wiped.
    ASSERT_GT(marginsBefore, 0);
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "with the right" : "a clerk");
        // The clerk runs first, so the owner's run starts from data the clerk's run must have left
        // as it was.
        Session().CurrentUser.NakupniCeny_AR = right;
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kRepriceDone));
        TModalDriver driver;
        driver.On("frmPreceneni", [&](QWidget* window) {
            TfrmPreceneni* w = Wizard(window);
            // A Space key, as a user presses it, ticks the box that leads to the values page.
            QTest::keyClick(w->chckNastavit, Qt::Key_Space);
            w->btnDalsi->click();
            QTest::keyClick(w->chckMarze, Qt::Key_Space);
            // The same key leaves the margin box unticked for the clerk, so the 0 typed below is
            // not applied.
            EXPECT_EQ(w->chckMarze->isChecked(), right);
            w->curMarze->selectAll();
            QTest::keyClicks(w->curMarze, "0");
            // Values to scope, scope with the whole list ticked to before start, then the run
            // itself.
            for (int i = 0; i < 3; ++i) w->btnDalsi->click();
        });
        main_->Preceneni1->trigger();
        dialogs.Verify();
        if (!right) {
            EXPECT_EQ(Count(atPurchase), atPurchaseBefore);
            EXPECT_DOUBLE_EQ(Number("SELECT SUM(Marze) FROM Zasoby"), marginsBefore);
        } else {
            // Every item's margin becomes 0, so their sum is 0.
            EXPECT_DOUBLE_EQ(Number("SELECT SUM(Marze) FROM Zasoby"), 0);
        }
    }
}
