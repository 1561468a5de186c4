/*
 * Tests the Mista table of postal codes in the global database and the code built on it: the town
 * lookup from a typed code, the picker that fills a code and town field pair, the detail card that
 * adds and edits a code under a record lock, and deletion from the list window. SetUp starts the
 * program with demo data, so every test begins with the shipped codes. The helpers read one column
 * with direct SQL to check what was stored. OnNextModal queues a callback that drives the next
 * modal window, and it is set before the call that opens that window. The list window and the card
 * share the query MainData().adqGlobalFree1, which OpenListOn positions before editing or deleting
 * and which tests check afterwards.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest/QTest>

#include "addressbook/Psc.h"
#include "addressbook/PscDetail.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "demo/PscData.h"
#include "platform/data/Field.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Rowset.h"
#include "widgets/VnDBGrids.h"

namespace {

class PscTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The dialog scope covers only the start-up, so the demo loads with scripted message
        // boxes, and each test then sets up its own.
        TScriptedDialogs dialogs;
        StartWithDemo();
    }
    TADOConnection& Global() { return MainData().ADOConGlobal; }
    QString Column(const QString& sql) {
        const std::unique_ptr<TRowset> rows = Global().OpenRowset(sql);
        QStringList values;
        // Values from the first column are joined with '|'. A COUNT gives a single value that
        // Count turns into an int, and when a code has two rows, say with IDs 5 and 9, IdOf reads
        // "5|9" and takes 5.
        for (size_t i = 0; i < rows->RowCount(); ++i) values << rows->Value(i, 0).toString();
        return values.join('|');
    }
    int Count(const QString& where = "1=1") {
        return Column("SELECT COUNT(*) FROM Mista WHERE " + where).toInt();
    }
    int IdOf(const QString& code) {
        return Column("SELECT ID FROM Mista WHERE PSC = '" + code + "'").section('|', 0, 0).toInt();
    }
    // Opens the list the way the list window does, standing on the code.
    void OpenListOn(const QString& code) {
        TADOQuery& list = MainData().adqGlobalFree1;
        // Closing first lets the new statement replace whatever an earlier step left open on the
        // shared query.
        list.Close();
        list.SetSQL("SELECT * FROM Mista");
        list.Open();
        ASSERT_TRUE(list.Locate("PSC", code));
    }
};

}  // namespace

TEST_F(PscTest, EveryInstallationStartsWithTheShippedCodesKeptWithoutBlanks) {
    EXPECT_EQ(Count(), ShippedPostalCodeCount());
    EXPECT_GT(Count(), 100);
    // No shipped code contains a blank, and no row has an empty code or an empty town.
    EXPECT_EQ(Count("PSC LIKE '% %' OR PSC = '' OR Misto = ''"), 0);
    // The list opens on the first row at start-up, so that row must be there.
    EXPECT_EQ(Count("ID = 1"), 1);
}

TEST_F(PscTest, TheDemonstrationFirmWritesItsPostalCodesAsTheTableKeepsThem) {
    // One form everywhere: a summary grouped by postal code, or a lookup, meets one spelling.
    const char* const kColumns[] = {
        "SELECT Psc FROM Adresar",
        "SELECT PSC FROM Kontakty",
        "SELECT AdrPsc FROM Nabidky",
        "SELECT Hodnota FROM Nastaveni WHERE IDHodnoty = 3",
    };
    // Every filled value must be exactly five digits, for example "77900" and not "779 00".
    const QRegularExpression kStored("^[0-9]{5}$");
    for (const char* sql : kColumns) {
        SCOPED_TRACE(sql);
        const std::unique_ptr<TRowset> rows = MainData().ADOConAgenda.OpenRowset(sql);
        int filled = 0;
        for (size_t i = 0; i < rows->RowCount(); ++i) {
            const QString code = rows->Value(i, 0).toString();
            // Empty values are skipped, and only Adresar is also required to contain at least one
            // code.
            if (code.isEmpty()) continue;
            ++filled;
            EXPECT_TRUE(kStored.match(code).hasMatch()) << code.toStdString();
        }
        if (QString(sql).contains("Adresar")) {
            EXPECT_GT(filled, 0);
        }
    }
}

TEST_F(PscTest, TheTownIsLookedUpByTheCodeWithoutItsBlanks) {
    Global().Execute("INSERT INTO Mista (PSC, Misto) VALUES ('60200', 'Brno-střed')");
    // A row written with a blank by an older version is still found.
    Global().Execute("INSERT INTO Mista (PSC, Misto) VALUES ('789 01', 'Zábřeh')");
    const int before = Count();
    struct Case {
        const char* typed;
        const char* town;
    };
    const Case kCases[] = {
        {"602 00", "Brno"},  // two rows with the code: the first one the table gives
        {"  6 0 2 0 0 ", "Brno"},
        {"77900", "Olomouc"},
        {"78901", "Zábřeh"},
        {"789 01", "Zábřeh"},
        {"99999", ""},
        {"", ""},
        {"   ", ""},
        // A code is a value, never a part of the statement.
        {"\" OR \"\"=\"", ""},
        {"1'; DELETE FROM Mista; --", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        // Blanks are dropped from both sides: "  6 0 2 0 0 " is looked up as "60200", and the
        // stored "789 01" is found by "78901". Unknown, empty or blank-only input gives an empty
        // town.
        EXPECT_EQ(LookupTownByPostalCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.town));
    }
    EXPECT_EQ(Count(), before);
    // Lookups leave the row count unchanged and do not leave the shared query open.
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());

    // Leaving a card's field looks the town up only while the town is empty.
    QLineEdit code, town;
    code.setText("779 00");
    // The town is empty, so it is filled with "Olomouc". The next call with "60200" leaves that
    // text alone because the town is no longer empty, and an unknown code leaves an empty town
    // empty.
    FillTownFromPostalCode(&code, &town);
    EXPECT_EQ(town.text(), "Olomouc");
    code.setText("60200");
    FillTownFromPostalCode(&code, &town);
    EXPECT_EQ(town.text(), "Olomouc");
    QLineEdit unknown;
    code.setText("12345");
    FillTownFromPostalCode(&code, &unknown);
    EXPECT_EQ(unknown.text(), "");
}

TEST_F(PscTest, ThePickerOpensAtTheTypedCode) {
    Global().Execute("INSERT INTO Mista (PSC, Misto) VALUES ('789 01', 'Zábřeh')");
    Session().LastPostalCodeSort = "PSC";
    // The remembered sort and row are what the list falls back to when the typed code finds
    // nothing.
    Session().LastPostalCodeID = IdOf("77900");
    struct Case {
        const char* typed;
        const char* standsOn;  // the code of the row the list opens at
    };
    const Case kCases[] = {
        {"602 00", "60200"},
        {"61800", "61800"},
        // The start of a code is enough: the list opens at the first code that begins so.
        {"7 0", "70200"},
        {"78901", "789 01"},
        // No code, or one the list lacks: the row the list was left on last time.
        {"", "77900"},
        {"99999", "77900"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        QLineEdit code, town;
        code.setText(QString::fromUtf8(c.typed));
        QString standsOn;
        OnNextModal([&](QWidget* modal) {
            auto* list = qobject_cast<TfrmPsc*>(modal);
            ASSERT_NE(list, nullptr);
            // Reading the shared query while the list is open shows which row the picker stood on.
            standsOn = MainData().adqGlobalFree1.FieldByName("PSC")->AsString();
            list->btnStorno->click();
        });
        PickPostalCode(&code, &town);
        EXPECT_EQ(standsOn, QString::fromUtf8(c.standsOn));
        // Storno leaves the fields, and the list opens where it was left next time.
        EXPECT_EQ(code.text(), QString::fromUtf8(c.typed));
        // The session is reset after every case, so that one case's Storno cannot move where the
        // next case's list opens.
        Session().LastPostalCodeID = IdOf("77900");
        Session().LastPostalCodeSort = "PSC";
    }
}

TEST_F(PscTest, ANewCodeIsStoredWithoutBlanksAndBothFieldsAreRequired) {
    OpenListOn("77900");
    OnNextModal([](QWidget* modal) {
        auto* card = qobject_cast<TfrmPscDetail*>(modal);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QString::fromUtf8("Detail PSČ"));
        EXPECT_TRUE(card->edtPsc->text().isEmpty());
        card->edtPsc->setText(" 789 6 1 ");
        card->btnOK->click();  // no town yet: told, the card stays
        EXPECT_TRUE(card->isVisible());
        // Pressing OK strips the blanks from the code field even though the card refuses the save
        // for the missing town, so " 789 6 1 " already reads "78961".
        EXPECT_EQ(card->edtPsc->text(), "78961");
        card->edtMisto->setText(QString::fromUtf8("Bludov"));
        card->btnOK->click();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kPostalCodeMissing));
    EXPECT_EQ(EditPostalCode(true), 0);
    EXPECT_EQ(Column("SELECT Misto FROM Mista WHERE PSC = '78961'"), "Bludov");
    // The list stands on the new row.
    EXPECT_EQ(MainData().adqGlobalFree1.FieldByName("PSC")->AsString(), "78961");
}

TEST_F(PscTest, EditingACodeUnderItsLock) {
    OpenListOn("77900");
    const int id = IdOf("77900");
    // The lock path is built from the table name and the row ID, and the lock exists as a file for
    // as long as it is held.
    const QString lockPath = GlobalRecordLockPath("Mista", id);
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPscDetail*>(modal);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(TestRecordLock(lockPath)) << "held while the card is open";
        EXPECT_EQ(card->edtMisto->text(), "Olomouc");
        card->edtPsc->setText("779 00 ");
        card->edtMisto->setText("Olomouc 1");
        card->btnOK->click();
    });
    {
        TScriptedDialogs dialogs;
        EXPECT_EQ(EditPostalCode(false), 0);
    }
    EXPECT_EQ(Column(QString("SELECT PSC || '/' || Misto FROM Mista WHERE ID = %1").arg(id)),
              "77900/Olomouc 1");
    // Closing the card with OK saves " 779 00 " as "77900" and removes the lock file.
    EXPECT_FALSE(QFile::exists(lockPath));

    // Another station has it open: the card shows it, OK is disabled, and its lock stays.
    TRecordLock other;
    // A second TRecordLock on the same path stands for another station. The card then opens with
    // OK disabled, the in-use box appears, and after Storno the file remains because it is the
    // other holder's lock.
    ASSERT_EQ(other.Take(lockPath), TRecordLock::Taken);
    OnNextModal([](QWidget* modal) {
        auto* card = qobject_cast<TfrmPscDetail*>(modal);
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->btnOK->isEnabled());
        card->btnStorno->click();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kRecordInUseText));
    EXPECT_EQ(EditPostalCode(false), 0);
    EXPECT_TRUE(QFile::exists(lockPath));
}

TEST_F(PscTest, DeletingIsRefusedWhileAnotherStationHasTheCodeOpenAndOtherwiseAsksNothing) {
    TfrmPsc window;
    OpenListOn("77900");
    window.dsList.SetDataSet(&MainData().adqGlobalFree1);
    // The window is bound to the positioned query, and UpdateButtons sets the buttons for that row
    // before any click.
    window.UpdateButtons();
    const int id = IdOf("77900");
    {
        TRecordLock other;
        ASSERT_EQ(other.Take(GlobalRecordLockPath("Mista", id)), TRecordLock::Taken);
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(kCannotDeleteInUseText));
        window.btnVyjmout->click();
        // While the row is locked elsewhere, the delete shows the warning and the row stays in the
        // table.
        EXPECT_EQ(Count(QString("ID = %1").arg(id)), 1);
    }
    const int before = Count();
    TScriptedDialogs dialogs;
    // No dialog is scripted for this click, so the delete goes ahead without asking. Afterwards
    // the table has one row fewer and the list stands on a different ID.
    window.btnVyjmout->click();
    EXPECT_EQ(Count(), before - 1);
    EXPECT_EQ(Count(QString("ID = %1").arg(id)), 0);
    EXPECT_NE(MainData().adqGlobalFree1.FieldByName("ID")->AsInteger(), id);
    // The data source is detached so that the window no longer refers to the shared query when it
    // is destroyed.
    window.dsList.SetDataSet(nullptr);
}

TEST_F(PscTest, ThePickerFillsBothFieldsOnOkAndNothingOnStorno) {
    QLineEdit code, town;
    code.setText("111");
    town.setText("x");
    OnNextModal([](QWidget* modal) { qobject_cast<TfrmPsc*>(modal)->btnStorno->click(); });
    {
        TScriptedDialogs dialogs;
        PickPostalCode(&code, &town);
    }
    EXPECT_EQ(code.text(), "111");
    EXPECT_EQ(town.text(), "x");
    // Storno keeps "111" and "x" as they were and closes the shared query.
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());

    // It opens on the remembered row, sorted by the remembered column; typing searches by it.
    Session().LastPostalCodeSort = "MISTO";
    Session().LastPostalCodeID = IdOf("50002");
    TShowResult result = TShowResult::None;
    OnNextModal([](QWidget* modal) {
        auto* window = qobject_cast<TfrmPsc*>(modal);
        ASSERT_NE(window, nullptr);
        TADOQuery& list = MainData().adqGlobalFree1;
        EXPECT_EQ(window->Use(), TListUse::Pick);
        // The list opens on the remembered row 50002 and sorts by the town column. Typing 'o' into
        // the grid, then "lo" into the search box, gives "olo" and lands on Olomouc, and OK copies
        // 77900 and Olomouc into the fields.
        EXPECT_EQ(list.FieldByName("Misto")->AsString(), QString::fromUtf8("Hradec Králové"));
        EXPECT_EQ(window->grList->Columns().ColumnAt(1)->IndexStyle(), TColumnIndexStyle::idxAscending);
        EXPECT_EQ(window->grList->Columns().ColumnAt(0)->IndexStyle(), TColumnIndexStyle::idxNone);
        QTest::keyClick(window->grList, 'o');
        QTest::keyClicks(window->edtHledat, "lo");
        EXPECT_TRUE(window->panHledat->isVisible());
        EXPECT_EQ(window->edtHledat->text(), "olo");
        EXPECT_EQ(list.FieldByName("Misto")->AsString(), "Olomouc");
        QTest::keyClick(window->edtHledat, Qt::Key_Return);
        EXPECT_FALSE(window->panHledat->isVisible());
        window->btnOK->click();
    });
    {
        TScriptedDialogs dialogs;
        PickPostalCode(&code, &town);
    }
    EXPECT_EQ(code.text(), "77900");
    EXPECT_EQ(town.text(), "Olomouc");
    // OK stores the chosen row's ID and the sort that was in use for the next time the list opens.
    EXPECT_EQ(Session().LastPostalCodeID, IdOf("77900"));
    EXPECT_EQ(Session().LastPostalCodeSort, "MISTO");

    // A title click sorts by that column and keeps the row; a remembered sort no column shows is
    // dropped.
    Session().LastPostalCodeSort = "NEZNAMY";
    OnNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<TfrmPsc*>(modal);
        TADOQuery& list = MainData().adqGlobalFree1;
        // The unknown sort is ignored, and the list still opens on the remembered row, 77900.
        EXPECT_EQ(list.FieldByName("PSC")->AsString(), "77900");
        window->SortByColumn(window->grList->Columns().ColumnAt(0));
        EXPECT_EQ(list.Sort(), "PSC");
        // Sorting by the code column sets the query's sort to "PSC" and keeps the current row.
        EXPECT_EQ(list.FieldByName("PSC")->AsString(), "77900");
        window->btnStorno->click();
    });
    TScriptedDialogs dialogs;
    result = ShowPostalCodeList(TListUse::Manage, true);
    EXPECT_EQ(result, TShowResult::Cancel);
    // Even after Storno, the session keeps the sort now in use instead of the dropped "NEZNAMY",
    // and the query is closed.
    EXPECT_EQ(Session().LastPostalCodeSort, "PSC");
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());
}

TEST_F(PscTest, ACodeTheDatabaseRefusesComesBackAsTypedAndIsSavedOnTheNextOk) {
    OpenListOn("77900");
    const int id = IdOf("77900");
    Global().Execute(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE ON Mista BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END");
    QString shownAgain;
    QString storedMeanwhile;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmPscDetail*>(modal);
        ASSERT_NE(card, nullptr);
        // This callback is queued from inside the first one, so it drives the card when it opens
        // again after the failed save. It records the card's fields and the stored row, checks
        // that the lock is still held, then drops the trigger and presses OK again.
        OnNextModal([&](QWidget* again) {
            auto* shown = qobject_cast<TfrmPscDetail*>(again);
            ASSERT_NE(shown, nullptr);
            shownAgain = shown->edtPsc->text() + "/" + shown->edtMisto->text();
            storedMeanwhile = Column(QString("SELECT PSC || '/' || Misto FROM Mista WHERE ID = %1").arg(id));
            EXPECT_TRUE(TestRecordLock(GlobalRecordLockPath("Mista", id))) << "the card still holds the code";
            Global().Execute("DROP TRIGGER Odmitnout");
            shown->btnOK->click();
        });
        card->edtMisto->setText("Olomouc 9");
        card->btnOK->click();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
    EXPECT_EQ(EditPostalCode(false), 0);
    dialogs.Verify();
    EXPECT_EQ(shownAgain, "77900/Olomouc 9");
    // The card shows "Olomouc 9" again as typed while the table still holds "Olomouc", and the
    // second OK stores the change.
    EXPECT_EQ(storedMeanwhile, "77900/Olomouc");
    EXPECT_EQ(Column(QString("SELECT PSC || '/' || Misto FROM Mista WHERE ID = %1").arg(id)),
              "77900/Olomouc 9");
}
