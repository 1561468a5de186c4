#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <cstring>
#include <functional>
#include <utility>

#include "core/Informace.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/DatabaseError.h"
#include "platform/text/Currency.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/BulkRun.h"
#include "pricelist/Preceneni.h"
#include "pricelist/PriceListFixture.h"
#include "pricelist/PriceRules.h"

namespace {

// A firm with two sheets and their basic groups. Each test fills Zasoby with the items it needs
// and runs the wizard's executor over the scope page's choice.
class PreceneniTest : public PriceListTest {
protected:
    void SetUp() override {
        PriceListTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            Exec(QString("INSERT INTO Sklady (Nazev, Poradi) VALUES ('List %1', %1)").arg(i + 1));
            sheets_[i] = LastId();
            Exec(QString("INSERT INTO Skupiny (Sklad, Nazev, Zakladni) VALUES (%1, 'Základní', 1)")
                     .arg(sheets_[i]));
            groups_[i] = LastId();
        }
        Session().CurrentSheetId = sheets_[0];
        Session().WorkingCancelled = false;
    }

    // An item of the first sheet with the given price columns over these defaults: purchase price
    // 100, fixed margin 20 %, recalculated from the purchase price, net price entered, VAT 21 %.
    int AddItem(const QString& columns = {}, const QString& values = {}, int sheet = 0) {
        QString c = "NakCena, Marze, Rabat, TypHodnoty, Prepocitat, SDPH, SazbaDPH, Zaok, Chyba";
        QString v = "100, 20, 0, 0, 1, 0, 21, 0, 0";
        // A column given twice would be ambiguous: the given ones replace the defaults.
        QStringList cols = c.split(", "), vals = v.split(", ");
        const QStringList givenCols = columns.isEmpty() ? QStringList() : columns.split(", ");
        const QStringList givenVals = values.isEmpty() ? QStringList() : values.split(", ");
        for (int i = 0; i < givenCols.size(); ++i) {
            const qsizetype at = cols.indexOf(givenCols[i]);
            if (at >= 0) {
                vals[at] = givenVals[i];
            } else {
                cols << givenCols[i];
                vals << givenVals[i];
            }
        }
        Exec(QString("INSERT INTO Zasoby (Sklad, Skupina, Popis, %1) VALUES (%2, %3, 'Položka', %4)")
                 .arg(cols.join(", "))
                 .arg(sheets_[sheet])
                 .arg(groups_[sheet])
                 .arg(vals.join(", ")));
        return LastId();
    }

    // Columns of the row as text, prices with four decimals.
    std::string Row(int id, const QString& columns) {
        QStringList parts;
        for (const QString& c : columns.split(',')) {
            const QVariant v = Value(QString("SELECT %1 FROM Zasoby WHERE ID = %2").arg(c.trimmed()).arg(id));
            if (v.isNull())
                parts << "null";
            else if (c.contains("Cena") || c.contains("Marze") || c.contains("Rabat"))
                parts << QString::number(v.toDouble(), 'f', 4);
            else
                parts << QString::number(v.toInt());
        }
        return parts.join('|').toStdString();
    }

    // Every column of the row as the database holds it, one "name=value" a line: NULL apart from
    // zero or an empty text, numbers to their last bit.
    std::string WholeRow(int id) {
        const std::unique_ptr<TRowset> rows =
            Con().OpenRowset(QString("SELECT * FROM Zasoby WHERE ID = %1").arg(id));
        QStringList parts;
        for (size_t c = 0; c < rows->Columns.size(); ++c) {
            const QVariant v = rows->RowCount() > 0 ? rows->Value(0, c) : QVariant();
            const QString text = !v.isValid()                      ? QStringLiteral("null")
                                 : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                   : "'" + v.toString() + "'";
            parts << rows->Columns[c].Name + "=" + text;
        }
        return parts.join('\n').toStdString();
    }

    // Runs the executor of the wizard as it stands, with the user's actions of act (if any) played
    // whenever the run lets messages through.
    int Run(TfrmPreceneni& w, const std::function<void(TfrmPreceneni&)>& act = {}) {
        if (!act) return w.RepriceItems();
        TModalDriver driver;
        driver.OnPump([&] {
            act(w);
            return false;
        });
        return w.RepriceItems();
    }
    // Runs as Run does, and keeps the lines of the information window the run ends with.
    int RunReadingLines(TfrmPreceneni& w, QStringList& shown) {
        TModalDriver driver;
        driver.On<TfrmInformace>([&](TfrmInformace& window) {
            shown = window.Lines();
            window.reject();
        });
        return Run(w);
    }
    // Presses "Přerušit" once, when the run shows the phase label.
    static std::function<void(TfrmPreceneni&)> InterruptIn(const char* phase) {
        auto pressed = std::make_shared<bool>(false);
        return [phase, pressed](TfrmPreceneni& w) {
            if (*pressed || w.lblFaze->text() != QString::fromUtf8(phase)) return;
            *pressed = true;
            w.btnPrerusit->click();
        };
    }

    int sheets_[2] = {};
    int groups_[2] = {};
};

}  // namespace

TEST_F(PreceneniTest, AmountActionsKeepExtendedPrecisionUpToTheStoredNumber) {
    struct Case {
        TRepriceAction action;
        double itemValue;
        const char* typed;  // the amount as typed into the wizard's field
        double stored;
    };
    const Case kCases[] = {
        {TRepriceAction::Set, 100, "55,5", 55.5},
        {TRepriceAction::Add, 100, "10", 110},
        // In doubles these give 110.00000000000001, 3.3000000000000003 and 0.30000000000000004.
        {TRepriceAction::Multiply, 100, "1,1", 110},
        {TRepriceAction::Multiply, 3, "1,1", 3.3},
        {TRepriceAction::Add, 0.1, "0,2", 0.3},
    };
    TCurrencyEdit amount;
    amount.SetDecimalPlaces(2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        amount.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(static_cast<double>(ApplyRepriceAction(c.action, c.itemValue, amount.Value())), c.stored);
    }
}

TEST_F(PreceneniTest, ScopeStatementsFollowTheFilters) {
    struct Case {
        bool all, sheet, group, vat;
        int rate;
        const char* sql;
    };
    const Case kCases[] = {
        {true, true, true, true, 21, "SELECT * FROM Zasoby"},
        {false, true, false, true, 21, "SELECT * FROM Zasoby WHERE (Sklad = 3) AND (SazbaDPH = 21)"},
        {false, true, true, false, 0, "SELECT * FROM Zasoby WHERE (Skupina = 7) AND (Sklad = 3)"},
        {false, true, true, true, 12,
         "SELECT * FROM Zasoby WHERE (Skupina = 7) AND (Sklad = 3) AND (SazbaDPH = 12)"},
        {false, false, false, true, 0, "SELECT * FROM Zasoby WHERE (SazbaDPH = 0)"},
    };
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    w.Filter.SetSheet(3, QString());
    w.Filter.SetGroup(7, QString());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        w.chckProvestVse->setChecked(c.all);
        w.chckList->setChecked(c.sheet);
        w.chckSkupina->setChecked(c.group);
        w.chckFiltrSazbaDPH->setChecked(c.vat);
        w.curFiltrSazbaDPH->SetValue(c.rate);
        EXPECT_EQ(w.ScopeSql(), c.sql);
    }
}

TEST_F(PreceneniTest, SetValuesAreWrittenInPhaseOneAndRecalculatedInPhaseTwo) {
    struct Case {
        const char* name;
        std::function<void(TfrmPreceneni&)> set;
        const char* columns;  // of the item beyond the defaults
        const char* values;
        const char* expected;  // NakCena|Marze|PrCenaSDPH|PrCenaBDPH|SazbaDPH|Chyba
    };
    auto amount = [](QCheckBox* TfrmPreceneni::*box, QComboBox* TfrmPreceneni::*action, TRepriceAction a,
                     TCurrencyEdit* TfrmPreceneni::*edit, long double value) {
        return [=](TfrmPreceneni& w) {
            (w.*box)->setChecked(true);
            if (action) (w.*action)->setCurrentIndex(static_cast<int>(a));
            (w.*edit)->SetValue(value);
        };
    };
    using W = TfrmPreceneni;
    const Case kCases[] = {
        {"purchase price set",
         amount(&W::chckNakCena, &W::cbxAkceNakCena, TRepriceAction::Set, &W::curNakCena, 50), "", "",
         "50.0000|20.0000|72.6000|60.0000|21|0"},
        {"purchase price raised",
         amount(&W::chckNakCena, &W::cbxAkceNakCena, TRepriceAction::Add, &W::curNakCena, 10), "", "",
         "110.0000|20.0000|159.7200|132.0000|21|0"},
        {"purchase price multiplied",
         amount(&W::chckNakCena, &W::cbxAkceNakCena, TRepriceAction::Multiply, &W::curNakCena, 1.1L), "", "",
         "110.0000|20.0000|159.7200|132.0000|21|0"},
        {"margin raised", amount(&W::chckMarze, &W::cbxAkceMarze, TRepriceAction::Add, &W::curMarze, 5), "",
         "", "100.0000|25.0000|151.2500|125.0000|21|0"},
        {"VAT rate", amount(&W::chckSazbaDPH, nullptr, TRepriceAction::Set, &W::curSazbaDPH, 12), "", "",
         "100.0000|20.0000|134.4000|120.0000|12|0"},
        // Entered with VAT: the gross price is the one set, the net one follows it.
        {"sale price of an item entered with VAT",
         amount(&W::chckProdCena, &W::cbxAkceProdCena, TRepriceAction::Set, &W::curProdCena, 242),
         "Prepocitat, SDPH, PrCenaSDPH, PrCenaBDPH", "0, 1, 121, 100",
         "100.0000|20.0000|242.0000|199.9888|21|0"},
        {"sale price multiplied",
         amount(&W::chckProdCena, &W::cbxAkceProdCena, TRepriceAction::Multiply, &W::curProdCena, 1.1L),
         "Prepocitat, SDPH, PrCenaSDPH, PrCenaBDPH", "0, 1, 100, 1",
         "100.0000|20.0000|110.0000|90.9040|21|0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM Zasoby");
        const int id = AddItem(c.columns, c.values);
        TfrmPreceneni w;
        w.ResetWizard(TRepriceKind::Scope);
        w.chckNastavit->setChecked(true);
        c.set(w);
        dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
        EXPECT_EQ(Run(w), 0);
        EXPECT_EQ(Row(id, "NakCena, Marze, PrCenaSDPH, PrCenaBDPH, SazbaDPH, Chyba"), c.expected);
        // Phase one marked the item with the run's time.
        EXPECT_FALSE(Value(QString("SELECT Znacka FROM Zasoby WHERE ID = %1").arg(id)).isNull());
        EXPECT_FALSE(Session().ChangeStampsSuspended);
        dialogs_.Verify();
    }
}

TEST_F(PreceneniTest, WithoutSetValuesTheItemsAreOnlyRecalculated) {
    const int id = AddItem("Chyba, PrCenaBDPH", "1, 7");
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    // Ticked rows count only with the set-values box.
    w.chckNakCena->setChecked(true);
    w.curNakCena->SetValue(999);
    dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
    EXPECT_EQ(Run(w), 0);
    EXPECT_EQ(Row(id, "NakCena, PrCenaBDPH, Chyba, Znacka"), "100.0000|120.0000|0|null");
    dialogs_.Verify();
}

// A firm's earlier data may hold two groups whose codes differ only in letter case: the first stored
// prices the items of either spelling, and a plain run keeps the code each item is written with.
TEST_F(PreceneniTest, TwinCodesArePricedByTheFirstGroupStoredAndKeepTheirSpelling) {
    const char* const group =
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('%1', 'skupina', 0, 0, 1, %2, 0, 0, 0)";
    Exec(QString(group).arg("dup").arg(50));
    Exec(QString(group).arg("DUP").arg(10));
    const int lower = AddItem("CenSkupina", "'dup'");
    const int upper = AddItem("CenSkupina", "'DUP'");
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
    EXPECT_EQ(Run(w), 0);
    for (const auto& [id, code] : {std::pair{lower, "dup"}, std::pair{upper, "DUP"}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Value(QString("SELECT CenSkupina FROM Zasoby WHERE ID = %1").arg(id)).toString(), code);
        EXPECT_EQ(Row(id, "Marze, PrCenaBDPH"), "50.0000|150.0000");
    }
    dialogs_.Verify();
}

TEST_F(PreceneniTest, OnlyTheItemsOfTheScopeAreProcessed) {
    const int inScope = AddItem("Chyba", "1");
    const int otherRate = AddItem("Chyba, SazbaDPH", "1, 12");
    const int otherSheet = AddItem("Chyba", "1", 1);
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    w.chckProvestVse->setChecked(false);
    w.chckList->setChecked(true);
    w.Filter.SetSheet(sheets_[0], QString());
    w.chckFiltrSazbaDPH->setChecked(true);
    w.curFiltrSazbaDPH->SetValue(21);
    dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
    EXPECT_EQ(Run(w), 0);
    EXPECT_EQ(Row(inScope, "Chyba"), "0");
    EXPECT_EQ(Row(otherRate, "Chyba"), "1");
    EXPECT_EQ(Row(otherSheet, "Chyba"), "1");
    dialogs_.Verify();
}

TEST_F(PreceneniTest, AnInconsistentPriceGroupStopsTheRunBeforeAnythingIsWritten) {
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('MAT', 'x', 1, 0, 1, 0, 0, 0, 0)");
    AddRule(LastId(), "CHYBI", false, 5, true);
    const int id = AddItem("Chyba, PrCenaBDPH", "1, 7");
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    w.chckNastavit->setChecked(true);
    w.chckNakCena->setChecked(true);
    w.curNakCena->SetValue(50);
    // The fault list comes up in the information window.
    QStringList shown;
    EXPECT_EQ(RunReadingLines(w, shown), -1);
    EXPECT_TRUE(
        shown.join('\n').contains(QString::fromUtf8("Nelze pokračovat, nejprve opravte cenovou skupinu!")));
    EXPECT_EQ(Row(id, "NakCena, PrCenaBDPH, Chyba, Znacka"), "100.0000|7.0000|1|null");
    dialogs_.Verify();
}

TEST_F(PreceneniTest, AWizardWhoseRunThePriceGroupsRefusedEndsCancelled) {
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('MAT', 'x', 1, 0, 1, 0, 0, 0, 0)");
    AddRule(LastId(), "CHYBI", false, 5, true);
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::MarkedItems);
    TModalDriver driver;
    driver.On<TfrmInformace>([](TfrmInformace& window) { window.reject(); });
    // The welcome page leads straight to the start, and the start to the run.
    w.btnDalsi->click();
    w.btnDalsi->click();
    // Its caller must not take the refused run for a done one.
    EXPECT_EQ(w.result(), ModalCode(TModalResult::mrCancel));
    dialogs_.Verify();
}

// An interrupted run says how many items it repriced and how many it never reached, with how to
// finish them, over a bar that stays where the run stopped: whether it only recalculated or set values
// as well, and a run that raises a value warns that running it again would raise the repriced items
// again.
TEST_F(PreceneniTest, AnInterruptedRunSaysWhatItLeftAndHowToFinishIt) {
    struct Case {
        const char* name;
        bool setValues;
        TRepriceAction action;
        const char* phase;  // the phase label at which "Přerušit" is pressed
        const char* finish;
        int purchase;  // the purchase price of the item repriced
    };
    const Case kCases[] = {
        {"recalculated only", false, TRepriceAction::Set, kRepricePhase, kRepriceFinishAgain, 100},
        {"a value set", true, TRepriceAction::Set, kRepricePhaseOne, kRepriceFinishAgain, 50},
        {"a value raised", true, TRepriceAction::Add, kRepricePhaseOne, kRepriceFinishRest, 150},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM Zasoby");
        // Pressed as the phase shows, "Přerušit" stops the run after its first item of the eight.
        for (int i = 0; i < 8; ++i) AddItem("Chyba, PrCenaBDPH", "1, 7");
        TfrmPreceneni w;
        w.ResetWizard(TRepriceKind::Scope);
        w.chckNastavit->setChecked(c.setValues);
        w.chckNakCena->setChecked(true);
        w.cbxAkceNakCena->setCurrentIndex(static_cast<int>(c.action));
        w.curNakCena->SetValue(50);
        // Interrupted, never "done", and never only the count of what was done.
        dialogs_.ExpectInformation(
            QString::fromUtf8(kRepriceInterrupted) + "\r" + QString::fromUtf8(kRepriceCount).arg(1) + "\r\r" +
            QString::fromUtf8(kRepriceNotReached).arg(7) + " " + QString::fromUtf8(c.finish));
        EXPECT_EQ(Run(w, InterruptIn(c.phase)), 0);
        dialogs_.Verify();
        EXPECT_EQ(w.pbWorking->maximum(), 8);
        EXPECT_EQ(w.pbWorking->value(), 1);
        // The one item reached is repriced whole; the others are as they were, usable or not.
        EXPECT_EQ(
            Int(QString("SELECT COUNT(*) FROM Zasoby WHERE NakCena = %1 AND Chyba = 0").arg(c.purchase)), 1);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE NakCena = 100 AND Chyba = 1 AND Znacka IS NULL"), 7);
    }
}

TEST_F(PreceneniTest, InterruptingPhaseTwoAsksAndAConfirmedStopLeavesTheRestMarked) {
    struct Case {
        bool confirm;
        int flagged;  // items left with the error flag
    };
    for (const Case c : {Case{false, 0}, Case{true, 2}}) {
        SCOPED_TRACE(c.confirm);
        Exec("DELETE FROM Zasoby");
        for (int i = 0; i < 3; ++i) AddItem();
        TfrmPreceneni w;
        w.ResetWizard(TRepriceKind::Scope);
        w.chckNastavit->setChecked(true);
        w.chckMarze->setChecked(true);
        w.curMarze->SetValue(50);
        dialogs_.ExpectQuestion(QString::fromUtf8(kRepriceConfirmStop), c.confirm);
        // A confirmed stop says how many items are left unfinished and how to finish them.
        if (c.confirm)
            dialogs_.ExpectInformation(QString::fromUtf8(kRepriceInterrupted) + "\r" +
                                       QString::fromUtf8(kRepriceCount).arg(1) + "\r\r" +
                                       QString::fromUtf8(kRepriceUnfinished).arg(2));
        else
            dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone) + "\r" +
                                       QString::fromUtf8(kRepriceCount).arg(3));
        EXPECT_EQ(Run(w, InterruptIn(kRepricePhaseTwo)), 0);
        dialogs_.Verify();
        // Every item got its value in phase one; the flagged ones still carry the run's mark.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Marze = 50"), 3);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Chyba = 1 AND PrCenaBDPH IS NULL"), c.flagged);
        EXPECT_EQ(Int("SELECT COUNT(DISTINCT Znacka) FROM Zasoby"), 1);
        EXPECT_FALSE(Session().ChangeStampsSuspended);
    }
}

// Phase two lets messages through as it starts and then whenever their time has come, not after
// every item; a press of "Přerušit" is seen at the first such moment and the run stops there,
// between two items, leaving the rest marked.
TEST_F(PreceneniTest, PhaseTwoLetsMessagesThroughByTimeAndStopsBetweenItems) {
    struct Case {
        bool press;
        std::vector<int> seen;  // items recalculated at each moment messages went through
        int flagged;
    };
    const Case kCases[] = {{false, {0, 4, 8, 12}, 0}, {true, {0, 4}, 8}};
    const auto systemClock = RunElapsedMs;
    const auto restoreClock = qScopeGuard([&] { RunElapsedMs = systemClock; });
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.press);
        Exec("DELETE FROM Zasoby");
        for (int i = 0; i < 12; ++i) AddItem();
        TfrmPreceneni w;
        // In phase two time moves on by the pacing interval every fourth item, whatever the machine's
        // speed; phase one's messages go through only as it starts.
        int asked = 0;
        RunElapsedMs = [&asked, &w] {
            if (w.lblFaze->text() != QString::fromUtf8(kRepricePhaseTwo)) return qint64{0};
            return static_cast<qint64>(asked++ / 4) * kRunPumpMs;
        };
        w.ResetWizard(TRepriceKind::Scope);
        w.chckNastavit->setChecked(true);
        w.chckMarze->setChecked(true);
        w.curMarze->SetValue(50);
        if (c.press)
            dialogs_.Expect({TExpectedDialog::Question(QString::fromUtf8(kRepriceConfirmStop), true),
                             TExpectedDialog::Information(QString::fromUtf8(kRepriceUnfinished).arg(8))});
        else
            dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
        std::vector<int> seen;
        EXPECT_EQ(Run(w,
                      [&](TfrmPreceneni& run) {
                          if (run.lblFaze->text() != QString::fromUtf8(kRepricePhaseTwo)) return;
                          const int done = 12 - Int("SELECT COUNT(*) FROM Zasoby WHERE Chyba = 1");
                          if (!seen.empty() && seen.back() == done) return;
                          seen.push_back(done);
                          if (c.press && done == 4) run.btnPrerusit->click();
                      }),
                  0);
        dialogs_.Verify();
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Chyba = 1 AND PrCenaBDPH IS NULL"), c.flagged);
    }
}

TEST_F(PreceneniTest, TheStampsAreWrittenBeforeAndAfterButNotWhileTheRowsAreWritten) {
    for (int i = 0; i < 12; ++i) AddItem();
    // Old stamps, so that the run's own writes show.
    const TDateTime old = 1000.5;
    for (const char* table : {"ZASOBY", "SKUPINY"}) {
        QFile f(ChangeStampPath(table));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(&old), sizeof old);
    }
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    w.chckNastavit->setChecked(true);
    w.chckRabat->setChecked(true);
    w.curRabat->SetValue(3);
    QSet<double> seenZasoby, seenSkupiny;
    bool suspendedMeanwhile = true;
    dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
    Run(w, [&](TfrmPreceneni& wizard) {
        if (wizard.lblFaze->text() != QString::fromUtf8(kRepricePhaseOne) &&
            wizard.lblFaze->text() != QString::fromUtf8(kRepricePhaseTwo))
            return;
        suspendedMeanwhile = suspendedMeanwhile && Session().ChangeStampsSuspended;
        seenZasoby.insert(TableChangeStamp(TStampOp::tsRead, "ZASOBY"));
        seenSkupiny.insert(TableChangeStamp(TStampOp::tsRead, "SKUPINY"));
    });
    dialogs_.Verify();
    EXPECT_TRUE(suspendedMeanwhile);
    ASSERT_EQ(seenZasoby.size(), 1);
    ASSERT_EQ(seenSkupiny.size(), 1);
    EXPECT_GT(*seenZasoby.begin(), old);
    EXPECT_GT(*seenSkupiny.begin(), old);
    EXPECT_GE(TableChangeStamp(TStampOp::tsRead, "ZASOBY"), *seenZasoby.begin());
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Rabat = 3 AND Chyba = 0"), 12);
}

TEST_F(PreceneniTest, ThePriceGroupRulesAreReadOncePerRunWhateverTheNumberOfItems) {
    AddLevel("VIP", 5, true);
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('MAT', 'x', 1, 0, 1, 0, 0, 0, 0)");
    AddRule(LastId(), "VIP", false, 5, true);
    auto ruleReads = [this] {
        int reads = 0;
        auto trace = [](unsigned, void* context, void* statement, void*) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            if (sql && std::strstr(sql, "CenSkupPol")) ++*static_cast<int*>(context);
            return 0;
        };
        TfrmPreceneni w;
        w.ResetWizard(TRepriceKind::Scope);
        w.chckNastavit->setChecked(true);
        w.chckRabat->setChecked(true);
        dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
        sqlite3_trace_v2(Con().Handle(), SQLITE_TRACE_STMT, trace, &reads);
        Run(w);
        sqlite3_trace_v2(Con().Handle(), 0, nullptr, nullptr);
        return reads;
    };
    AddItem("CenSkupina", "'MAT'");
    const int few = ruleReads();
    for (int i = 0; i < 20; ++i) AddItem("CenSkupina", "'MAT'");
    EXPECT_EQ(ruleReads(), few);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Chyba = 0 AND PrCenaBDPH = 120"), 21);
    dialogs_.Verify();
}

// The run writes its rows in batches. However it ends, what it wrote is committed and no
// transaction is left open: another station reads the rows, and a database error keeps the rows
// written before it, as row-by-row writing did.
TEST_F(PreceneniTest, WhatTheRunWroteIsCommittedAlsoWhenADatabaseErrorEndsIt) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        Exec("DELETE FROM Zasoby");
        AddItem();
        const int refused = AddItem();
        AddItem();
        if (fails)
            sqlite3_exec(Con().Handle(),
                         QString("CREATE TRIGGER refuse BEFORE UPDATE ON Zasoby WHEN OLD.ID = %1 BEGIN "
                                 "SELECT RAISE(ABORT, 'refused'); END")
                             .arg(refused)
                             .toUtf8()
                             .constData(),
                         nullptr, nullptr, nullptr);
        TfrmPreceneni w;
        w.ResetWizard(TRepriceKind::Scope);
        w.chckNastavit->setChecked(true);
        w.chckNakCena->setChecked(true);
        w.curNakCena->SetValue(50);
        if (fails) {
            EXPECT_THROW(static_cast<void>(w.RepriceItems()), EDatabaseError);
            sqlite3_exec(Con().Handle(), "DROP TRIGGER refuse", nullptr, nullptr, nullptr);
        } else {
            dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
            EXPECT_EQ(Run(w), 0);
            dialogs_.Verify();
        }
        EXPECT_FALSE(Con().InTransaction());
        EXPECT_FALSE(Session().ChangeStampsSuspended);

        sqlite3* other = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(Con().FileName().toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        auto count = [other](const char* sql) {
            sqlite3_stmt* st = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(other, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
            const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
            sqlite3_finalize(st);
            return n;
        };
        // Failing at the second row, the first keeps its new value and the flag phase II never cleared.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Zasoby WHERE NakCena = 50 AND Chyba = 1"), fails ? 1 : 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Zasoby WHERE NakCena = 50 AND Chyba = 0 AND PrCenaBDPH = 60"),
                  fails ? 0 : 3);
        sqlite3_close(other);
    }
}

// A batch whose commit the engine refuses (another station reads the file and the user stops
// waiting for it) is undone, not left open on the firm's connection for every later save to fall
// into unstored.
TEST_F(PreceneniTest, ABatchWhoseCommitIsRefusedIsUndone) {
    AddItem();
    AddItem();
    const auto savedHook = TADOConnection::OnBusyWait;
    const auto savedPause = TADOConnection::BusyRetryWait;
    sqlite3* reader = nullptr;
    auto restore = qScopeGuard([&] {
        TADOConnection::OnBusyWait = savedHook;
        TADOConnection::BusyRetryWait = savedPause;
        sqlite3_close(reader);
    });
    TADOConnection::BusyRetryWait = [] {};
    TADOConnection::OnBusyWait = [](TBusyWait) { return false; };
    ASSERT_EQ(sqlite3_open_v2(Con().FileName().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM Zasoby", nullptr, nullptr, nullptr),
              SQLITE_OK);

    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    w.chckNastavit->setChecked(true);
    w.chckNakCena->setChecked(true);
    w.curNakCena->SetValue(50);
    EXPECT_THROW(static_cast<void>(w.RepriceItems()), EDatabaseError);
    EXPECT_FALSE(Con().InTransaction());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE NakCena = 50"), 0);
    // The next save is a commit of its own again, seen by every other station at once.
    Exec("UPDATE Zasoby SET NakCena = 70");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT COUNT(*) FROM Zasoby WHERE NakCena = 70", -1, &st, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1, 2);
    sqlite3_finalize(st);
}

// An item whose new values would pass the largest amount the program holds is left exactly as it
// was before the run, every column phase one writes put back when phase two cannot recalculate it, and
// named at the end beside the count of the items repriced; the others are repriced.
TEST_F(PreceneniTest, ItemsThatWouldPassTheLargestAmountAreLeftOutAsTheyWereAndNamed) {
    struct Case {
        const char* name;
        std::function<void(TfrmPreceneni&)> set;
        const char* bigPurchase;  // of the item that cannot follow
        const char* repriced;     // NakCena|Marze|PrCenaBDPH of the ordinary item
    };
    const Case kCases[] = {
        {"a purchase price set past it in phase one",
         [](TfrmPreceneni& w) {
             w.chckNakCena->setChecked(true);
             w.cbxAkceNakCena->setCurrentIndex(static_cast<int>(TRepriceAction::Multiply));
             w.curNakCena->SetValue(1000);
         },
         "10000000000", "100000.0000|20.0000|120000.0000"},
        {"a price recalculated past it in phase two",
         [](TfrmPreceneni& w) {
             w.chckMarze->setChecked(true);
             w.cbxAkceMarze->setCurrentIndex(static_cast<int>(TRepriceAction::Add));
             w.curMarze->SetValue(5);
         },
         "90000000000", "100.0000|25.0000|125.0000"},
        // Every value row ticked: phase one writes each of its columns on the dear item (margin 10
        // raised to 60 over a purchase price of 70 000 000 000), and phase two cannot price it.
        {"every value row, the margin raised past it",
         [](TfrmPreceneni& w) {
             w.chckSazbaDPH->setChecked(true);
             w.curSazbaDPH->SetValue(12);
             w.chckNakCena->setChecked(true);
             w.cbxAkceNakCena->setCurrentIndex(static_cast<int>(TRepriceAction::Multiply));
             w.curNakCena->SetValue(1);
             w.chckMarze->setChecked(true);
             w.cbxAkceMarze->setCurrentIndex(static_cast<int>(TRepriceAction::Add));
             w.curMarze->SetValue(50);
             w.chckRabat->setChecked(true);
             w.curRabat->SetValue(7);
             w.chckProdCena->setChecked(true);
             w.curProdCena->SetValue(500);
             w.chckCenSkup->setChecked(true);
             w.chckZaokrouhleni->setChecked(true);
             w.cbxZaokrouhleni->setCurrentIndex(1);
             w.chckTypCeny->setChecked(true);
             w.cbxTypCeny->setCurrentIndex(0);
             w.chckPrepocitat->setChecked(true);
             w.cbxPrepocitat->setCurrentIndex(0);
             w.cbxTypHodnoty->setCurrentIndex(0);
         },
         "70000000000", "100.0000|70.0000|170.0000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM Zasoby");
        const int ordinary = AddItem("Katalog", "'MALA'");
        // Marked by an earlier run, with a rabat, a group and a rounding of its own: the columns differ
        // from what the run writes.
        const int big =
            AddItem("Katalog, NakCena, Marze, Rabat, PrCenaBDPH, PrCenaSDPH, Znacka, CenSkupina, Zaok",
                    QString("'VELKA', %1, 10, 3, 0, 0, 45000.25, 'STARA', 2").arg(c.bigPurchase));
        const std::string bigBefore = WholeRow(big);
        TfrmPreceneni w;
        w.ResetWizard(TRepriceKind::Scope);
        w.chckNastavit->setChecked(true);
        c.set(w);
        QStringList shown;
        EXPECT_EQ(RunReadingLines(w, shown), 0);
        const QString text = shown.join('\n');
        EXPECT_TRUE(text.contains(QString::fromUtf8(kRepriceLeftOut))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(kRepriceDone)));
        EXPECT_TRUE(text.contains(QString::fromUtf8(kRepriceCount).arg(1)));
        EXPECT_TRUE(text.contains("VELKA"));
        EXPECT_FALSE(text.contains("MALA"));
        EXPECT_EQ(Row(ordinary, "NakCena, Marze, PrCenaBDPH"), c.repriced);
        EXPECT_EQ(WholeRow(big), bigBefore);
        for (const char* column : {"NakCena", "PrCenaSDPH", "PrCenaBDPH"})
            EXPECT_TRUE(Currency::InRange(
                Value(QString("SELECT %1 FROM Zasoby WHERE ID = %2").arg(column).arg(big)).toDouble()));
        dialogs_.Verify();
    }
}

// Many items left out: the first ones are named, the rest counted, and the run still says how many it
// repriced.
TEST_F(PreceneniTest, ManyItemsLeftOutAreNamedUpToAFewAndCounted) {
    const int ordinary = AddItem("Katalog", "'MALA'");
    for (int i = 0; i < 12; ++i)
        AddItem("Katalog, NakCena", QString("'VELKA%1', 90000000000").arg(i, 2, 10, QLatin1Char('0')));
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    w.chckNastavit->setChecked(true);
    w.chckMarze->setChecked(true);
    w.cbxAkceMarze->setCurrentIndex(static_cast<int>(TRepriceAction::Add));
    w.curMarze->SetValue(5);
    QStringList shown;
    EXPECT_EQ(RunReadingLines(w, shown), 0);
    EXPECT_TRUE(shown.contains(QString::fromUtf8(kRepriceCount).arg(1))) << shown.join('\n').toStdString();
    EXPECT_EQ(shown.filter("VELKA").size(), 10);
    EXPECT_EQ(shown.last(), QString::fromUtf8(kRepriceLeftOutMore).arg(12));
    EXPECT_EQ(Row(ordinary, "Marze, Chyba"), "25.0000|0");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM Zasoby WHERE Marze = 20 AND Chyba = 0 AND Znacka IS NULL"), 12);
}

TEST_F(PreceneniTest, TheVatRateIsTakenFromNoneToTheWholeBase) {
    TfrmPreceneni w;
    const TNumberRule rule = w.curSazbaDPH->Rule();
    EXPECT_EQ(ReadNumber("100", rule).Fault, TNumberFault::None);
    EXPECT_EQ(ReadNumber("101", rule).Fault, TNumberFault::AboveMaximum);
    EXPECT_EQ(ReadNumber("999999999999", rule).Fault, TNumberFault::AboveMaximum);
    EXPECT_EQ(ReadNumber("-1", rule).Fault, TNumberFault::BelowMinimum);
}

// A rabat is set only up to the whole sale price: the amount entered above it is refused in its field,
// and an item whose rabat raised by the amount would pass it is left as it was and named, while the
// others take theirs; the whole of it prices an item at 0.
TEST_F(PreceneniTest, ARabatIsSetOnlyUpToTheWholePrice) {
    TfrmPreceneni w;
    EXPECT_EQ(ReadNumber("150", w.curRabat->Rule()).Fault, TNumberFault::AboveMaximum);
    EXPECT_EQ(ReadNumber("100", w.curRabat->Rule()).Fault, TNumberFault::None);

    const int low = AddItem("Katalog, Rabat, TypHodnoty", "'NIZKY', 10, 1");
    const int high = AddItem("Katalog, Rabat, TypHodnoty", "'VYSOKY', 60, 1");
    w.ResetWizard(TRepriceKind::Scope);
    w.chckNastavit->setChecked(true);
    w.chckRabat->setChecked(true);
    w.cbxAkceRabat->setCurrentIndex(static_cast<int>(TRepriceAction::Add));
    w.curRabat->SetValue(90);
    QStringList shown;
    EXPECT_EQ(RunReadingLines(w, shown), 0);
    const QString text = shown.join('\n');
    EXPECT_TRUE(text.contains(QString::fromUtf8(kRepriceRabatLeftOut))) << text.toStdString();
    EXPECT_TRUE(text.contains("VYSOKY"));
    EXPECT_FALSE(text.contains("NIZKY"));
    EXPECT_EQ(Row(low, "Rabat, PrCenaBDPH, Chyba"), "100.0000|0.0000|0");
    EXPECT_EQ(Row(high, "Rabat, Chyba, Znacka"), "60.0000|0|null");
    dialogs_.Verify();
}

// A clerk without the purchase-price right neither reads nor overwrites purchase prices through the
// repricing: the purchase price, the margin, the rabat and the recalculation by them are not offered
// to him; whatever ticks them anyway is refused at "Další" and by the run, with the right he lacks
// named and nothing written, and so is a price group that would price the items of the scope from the
// purchase price, once the scope is chosen. The owner's wizard takes them all.
TEST_F(PreceneniTest, AClerkSetsNoSalePriceThroughThePurchasePrice) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('NAKUP', 'x', 0, 0, 1, 0, 0, 0, 0)");
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('HLADINA', 'x', 1, 0, 0, 0, 0, 0, 0)");
    AddLevel("NL", 0, true);
    Exec("UPDATE CenHlad SET VychCena = 1 WHERE Zkratka = 'NL'");
    AddRule(Int("SELECT ID FROM CenSkup WHERE Zkratka = 'HLADINA'"), "NL", true, 0, true);
    Exec("UPDATE CenSkupPol SET VychCena = 1");
    const int id = AddItem("PrCenaBDPH, PrCenaSDPH", "120, 145.2");
    const std::string stored = WholeRow(id);

    struct Case {
        const char* name;
        std::function<void(TfrmPreceneni&)> set;
        QString reason;
        bool ofScope = false;  // asked once the scope page is left
    };
    const auto moved = [](const char* code) {
        return QString::fromUtf8(kMoveWouldPriceFromPurchase).arg(code);
    };
    const QString values = QString::fromUtf8(kRepricePurchaseValues);
    const Case kCases[] = {
        {"a margin of 0",
         [](TfrmPreceneni& w) {
             w.chckMarze->setChecked(true);
             w.curMarze->SetValue(0);
         },
         values},
        {"a rabat", [](TfrmPreceneni& w) { w.chckRabat->setChecked(true); }, values},
        {"the purchase price", [](TfrmPreceneni& w) { w.chckNakCena->setChecked(true); }, values},
        {"the recalculation by the margin switched on",
         [](TfrmPreceneni& w) {
             w.chckPrepocitat->setChecked(true);
             w.cbxPrepocitat->setCurrentIndex(0);
         },
         values},
        {"a group that imposes its margin",
         [](TfrmPreceneni& w) {
             w.chckCenSkup->setChecked(true);
             w.edtCenSkup->setText("NAKUP");
         },
         moved("NAKUP"), true},
        {"a group with a level on the purchase price",
         [](TfrmPreceneni& w) {
             w.chckCenSkup->setChecked(true);
             w.edtCenSkup->setText("HLADINA");
         },
         moved("HLADINA"), true},
    };
    for (const bool right : {false, true}) {
        Session().CurrentUser.NakupniCeny_AR = right;
        TfrmPreceneni offered;
        offered.ResetWizard(TRepriceKind::Scope);
        EXPECT_EQ(offered.lblNakupniPravo->isHidden(), right);
        for (QWidget* control : std::initializer_list<QWidget*>{offered.chckNakCena, offered.chckMarze,
                                                                offered.chckRabat, offered.chckPrepocitat})
            EXPECT_EQ(control->isEnabled(), right || control == offered.chckPrepocitat)
                << control->objectName().toStdString();
        offered.chckPrepocitat->setChecked(true);
        EXPECT_EQ(offered.cbxPrepocitat->isEnabled(), right);
        EXPECT_EQ(offered.cbxTypHodnoty->isEnabled(), right);
        EXPECT_EQ(offered.cbxPrepocitat->currentText(), right ? "ano" : "ne");

        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            TfrmPreceneni w;
            w.ResetWizard(TRepriceKind::Scope);
            w.chckNastavit->setChecked(true);
            w.btnDalsi->click();
            ASSERT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgValues);
            c.set(w);
            EXPECT_TRUE(w.PurchasePricing().NeedsRight());
            // A move under a group is refused naming the first item it would reprice.
            const QString reason =
                c.ofScope
                    ? QString::fromUtf8(kPricingItemRefused)
                          .arg(Value("SELECT Popis FROM Zasoby WHERE ID = " + QString::number(id)).toString(),
                               c.reason)
                    : c.reason;
            EXPECT_EQ(w.PurchasePricing().Reason(), reason);
            if (right) {
                w.btnDalsi->click();
                EXPECT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgScope);
                continue;
            }
            const QString refusal = reason + "\r" + QString::fromUtf8(kPurchasePricingRight);
            if (c.ofScope) w.btnDalsi->click();
            const int page = c.ofScope ? TfrmPreceneni::pgScope : TfrmPreceneni::pgValues;
            ASSERT_EQ(w.pgcMain->currentIndex(), page);
            dialogs_.ExpectInformation(refusal);
            w.btnDalsi->click();
            EXPECT_EQ(w.pgcMain->currentIndex(), page);
            dialogs_.ExpectInformation(refusal);
            EXPECT_EQ(Run(w), -1);
            EXPECT_EQ(WholeRow(id), stored);
            dialogs_.Verify();
        }
    }
}

// What the clerk may do on sale prices stays his: a sale price raised by a percentage sticks once
// he switches the item's recalculation off, and a group priced from the sale price is his to give.
// The group picker takes any group: what it does to the items is asked once they are known.
TEST_F(PreceneniTest, AClerkStillRepricesBySalePrices) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    Session().CurrentUser.NakupniCeny_AR = false;
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('NAKUP', 'x', 0, 0, 1, 0, 0, 0, 0)");
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('PRODEJ', 'x', 1, 0, 1, 0, 0, 0, 0)");
    const int id = AddItem("PrCenaBDPH, PrCenaSDPH", "120, 145.2");
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    w.chckNastavit->setChecked(true);
    w.chckCenSkup->setChecked(true);
    const auto pick = [&](const char* code) {
        TModalDriver driver;
        driver.On("frmCenSkup", [code](QWidget* list) {
            ASSERT_TRUE(MainData().adqCenSkup.Locate("Zkratka", code));
            TModalDriver::Click(list, "btnOK");
        });
        w.btnCenSkupVyber->click();
    };
    pick("NAKUP");
    EXPECT_EQ(w.edtCenSkup->text(), "NAKUP");
    pick("PRODEJ");
    EXPECT_EQ(w.edtCenSkup->text(), "PRODEJ");
    w.chckProdCena->setChecked(true);
    w.cbxAkceProdCena->setCurrentIndex(static_cast<int>(TRepriceAction::Multiply));
    w.curProdCena->SetValue(1.1L);
    // Raising a price keeps the item's group: the group row is left out by itself.
    EXPECT_FALSE(w.chckCenSkup->isChecked());
    w.chckPrepocitat->setChecked(true);
    EXPECT_FALSE(w.PurchasePricing().NeedsRight());
    dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
    EXPECT_EQ(Run(w), 0);
    EXPECT_EQ(Row(id, "NakCena, Prepocitat, PrCenaBDPH, PrCenaSDPH, Chyba"),
              "100.0000|0|132.0000|159.7200|0");
    dialogs_.Verify();
}

// The repricing's price group and its "x" ask what the move does to each item of the scope, as the
// group card asks it of the items its change moves: a clerk's run that would overwrite a margin he
// cannot see, or set a sale price from the purchase price, is refused whole, naming the first such
// item, with nothing written; a move that does neither is his, an item already under the group is
// not moved at all. The owner runs every one of them.
TEST_F(PreceneniTest, AClerkMovesNoItemUnderAGroupThatOverwritesOrPricesThroughThePurchasePrice) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('PEV', 'x', 0, 0, 0, 25, 0, 0, 0)");
    Exec(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('NAKUP', 'x', 0, 0, 1, 30, 0, 0, 0)");
    struct Case {
        const char* name;
        const char* stored;  // the item's group
        const char* marze;   // its own margin
        const char* target;  // the group ticked, empty for "x"
        QString reason;      // empty: the clerk runs it too
    };
    const Case kCases[] = {
        {"a group of another fixed margin", "", "57.97", "PEV",
         QString::fromUtf8(kMoveWouldOverwriteFigures).arg("PEV")},
        {"a group of the margin the item has", "", "25", "PEV", {}},
        {"a group that recalculates", "", "25", "NAKUP",
         QString::fromUtf8(kMoveWouldPriceFromPurchase).arg("NAKUP")},
        {"the group the item is under already", "NAKUP", "30", "NAKUP", {}},
        {"no group, where the item's own recalculation takes over", "PEV", "40", "",
         QString::fromUtf8(kLeaveWouldPriceFromPurchase)},
    };
    for (const Case& c : kCases) {
        const int id = AddItem("CenSkupina, Marze, Prepocitat, PrCenaBDPH, PrCenaSDPH",
                               QString("'%1', %2, 1, 120, 145.2").arg(c.stored, c.marze));
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            Session().CurrentUser.NakupniCeny_AR = right;
            const std::string stored = WholeRow(id);
            TfrmPreceneni w;
            w.ResetWizard(TRepriceKind::Scope);
            w.chckNastavit->setChecked(true);
            w.chckCenSkup->setChecked(true);
            w.edtCenSkup->setText(c.target);
            if (right || c.reason.isEmpty()) {
                dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
                EXPECT_EQ(Run(w), 0);
                EXPECT_EQ(Value(QString("SELECT CenSkupina FROM Zasoby WHERE ID = %1").arg(id)).toString(),
                          QString(c.target));
            } else {
                dialogs_.ExpectInformation(
                    QString::fromUtf8(kPricingItemRefused).arg(QString::fromUtf8("Položka"), c.reason) +
                    "\r" + QString::fromUtf8(kPurchasePricingRight));
                EXPECT_EQ(Run(w), -1);
                EXPECT_EQ(WholeRow(id), stored);
            }
            dialogs_.Verify();
            Exec(QString("UPDATE Zasoby SET CenSkupina = '%1', Marze = %2, Prepocitat = 1 WHERE ID = %3")
                     .arg(c.stored, c.marze)
                     .arg(id));
        }
        Exec(QString("DELETE FROM Zasoby WHERE ID = %1").arg(id));
    }
}

// "Aut. přepočítat: ne" is all the clerk may set there: it switches the recalculation off and leaves
// the kind (margin or rabat) each item stores, which the greyed kind box would otherwise overwrite.
// The owner's run writes the kind he chose.
TEST_F(PreceneniTest, AClerksRecalculationOffKeepsTheKindTheItemStores) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    const int id = AddItem("Rabat, TypHodnoty, Prepocitat, PrCenaBDPH, PrCenaSDPH", "20, 1, 0, 125, 151.25");
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "with the right" : "a clerk");
        Session().CurrentUser.NakupniCeny_AR = right;
        TfrmPreceneni w;
        w.ResetWizard(TRepriceKind::Scope);
        w.chckNastavit->setChecked(true);
        w.chckPrepocitat->setChecked(true);
        w.cbxPrepocitat->setCurrentIndex(1);
        w.cbxTypHodnoty->setCurrentIndex(0);
        dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
        EXPECT_EQ(Run(w), 0);
        dialogs_.Verify();
        EXPECT_EQ(Row(id, "Prepocitat, TypHodnoty, Rabat, PrCenaBDPH"),
                  right ? "0|0|20.0000|125.0000" : "0|1|20.0000|125.0000");
        Exec(QString("UPDATE Zasoby SET TypHodnoty = 1 WHERE ID = %1").arg(id));
    }
}

// The owner's margin of 0, typed key by key, prices every item at its purchase price, as he asks.
TEST_F(PreceneniTest, TheOwnersMarginTypedIntoTheWizardIsApplied) {
    const int id = AddItem("PrCenaBDPH, PrCenaSDPH", "120, 145.2");
    TfrmPreceneni w;
    w.ResetWizard(TRepriceKind::Scope);
    w.chckNastavit->setChecked(true);
    w.btnDalsi->click();
    QTest::keyClick(w.chckMarze, Qt::Key_Space);
    ASSERT_TRUE(w.chckMarze->isChecked());
    w.curMarze->selectAll();
    QTest::keyClicks(w.curMarze, "0");
    EXPECT_EQ(w.curMarze->Value(), 0);
    w.btnDalsi->click();
    ASSERT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgScope);
    dialogs_.ExpectInformation(QString::fromUtf8(kRepriceDone));
    EXPECT_EQ(Run(w), 0);
    EXPECT_EQ(Row(id, "NakCena, Marze, PrCenaBDPH, Chyba"), "100.0000|0.0000|100.0000|0");
    dialogs_.Verify();
}
