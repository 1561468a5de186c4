/*
 * Tests the card protocol helpers against a database file created per test. It covers locating the
 * current record after a requery, choosing the record to stand on after a delete, the change-stamp
 * check in TCardSession::Begin, the record lock held over a card's life, and SaveRecord inside a
 * TCardTransaction. A second connection plays another station whose changes are not stamped. Each
 * test installs TScriptedDialogs, so every message the helpers show must be expected by kind and
 * text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/ErrorDuringWrite.h"
#include "common/LockHolder.h"
#include "common/ScriptedDialogs.h"
#include "core/CardProtocol.h"
#include "core/DataFolder.h"
#include "core/FirmFolderTest.h"
#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"

namespace {

// A firm with one stamped table of three addresses, a list on it, and a second connection that
// plays the other station.
class CardProtocolTest : public FirmFolderTest {
protected:
    void SetUp() override {
        FirmFolderTest::SetUp();
        TADOConnection::CreateDatabase(Folder() + "FIRMA.MDB");
        con_.Open(Folder() + "FIRMA.MDB");
        // Only con_ gets the stamp hook; other_ does not, which lets tests change data without
        // moving the list's stamp.
        HookChangeStamps(con_);
        con_.Execute("CREATE TABLE Adresar (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, Nazev STRING(50))");
        // The empty AUTOINCREMENT table numbers these 1, 2 and 3, the IDs the tests locate by.
        for (const char* name : {"Alfa", "Beta", "Gama"})
            con_.Execute(QString("INSERT INTO Adresar (Nazev) VALUES ('%1')").arg(name));
        other_.Open(Folder() + "FIRMA.MDB");
        list_.SetConnection(&con_);
        list_.SetSQL("SELECT * FROM Adresar ORDER BY ID");
        list_.Open();
    }

    int CurrentId() const { return list_.FieldByName("ID")->AsInteger(); }

    TADOConnection con_;
    TADOConnection other_;  // another station: its changes are not stamped
    TADOQuery list_;
};

TEST_F(CardProtocolTest, RequeryAndLocate) {
    // Delta is added by the other station; the requery keeps the list on ID 2, returns 0, and the
    // count becomes 4.
    ASSERT_TRUE(list_.Locate("ID", 2));
    other_.Execute("INSERT INTO Adresar (Nazev) VALUES ('Delta')");
    EXPECT_EQ(RequeryAndLocate(list_), 0);
    EXPECT_EQ(CurrentId(), 2);
    EXPECT_EQ(list_.RecordCount(), 4);

    other_.Execute("DELETE FROM Adresar WHERE ID = 2");
    // When the current record itself is gone, the result is -1.
    EXPECT_EQ(RequeryAndLocate(list_), -1);

    other_.Execute("DELETE FROM Adresar");
    list_.Requery();
    // An empty list has nothing to locate, so this is also -1.
    EXPECT_EQ(RequeryAndLocate(list_), -1);
}

TEST_F(CardProtocolTest, GetIDAfterDelete) {
    struct Case {
        int standOn;
        int expected;
    };
    // Pairs of {standOn, expected}: the last record gives its predecessor, and the first or a
    // middle one gives its successor; the cursor is left where it stood.
    const Case kCases[] = {{3, 2}, {1, 2}, {2, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.standOn);
        ASSERT_TRUE(list_.Locate("ID", c.standOn));
        EXPECT_EQ(GetIDAfterDelete(list_, "ID"), c.expected);
        EXPECT_EQ(CurrentId(), c.standOn);
    }
    // With one record left there is no neighbour, so the result is -1.
    other_.Execute("DELETE FROM Adresar WHERE ID > 1");
    list_.Requery();
    EXPECT_EQ(GetIDAfterDelete(list_, "ID"), -1);
}

TEST_F(CardProtocolTest, StampedListIsRequeriedOnlyWhenItsStampChanged) {
    // Opening the list saw the stamp.
    ChangeStampDiffers("Adresar");
    ASSERT_TRUE(list_.Locate("ID", 2));
    other_.Execute("DELETE FROM Adresar WHERE ID = 2");
    {
        SCOPED_TRACE("nobody stamped the change: the list is not read again");
        TScriptedDialogs dialogs;
        // The other station's delete left the stamp alone, so Begin trusts the list: it succeeds
        // and the list still holds 3 records.
        TCardSession card;
        EXPECT_TRUE(card.Begin(true, &list_, "Adresar", false));
        EXPECT_EQ(list_.RecordCount(), 3);
    }
    // The other station stamps the table with its own clock, which is behind ours.
    {
        // A stamp less than the last one seen shows that the check looks for a different stamp,
        // not a newer one.
        const TDateTime older = Session().LastSeenStamp[0] - 1.0;
        QFile stamp(ChangeStampPath("Adresar"));
        ASSERT_TRUE(stamp.open(QIODevice::WriteOnly));
        stamp.write(reinterpret_cast<const char*>(&older), sizeof older);
    }
    {
        SCOPED_TRACE("changed stamp: requery finds the record gone");
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(kRecordVanishedText));
        TCardSession card;
        // Begin fails with the vanished warning, and its requery drops ID 2, leaving 2 records.
        EXPECT_FALSE(card.Begin(true, &list_, "Adresar", false));
        EXPECT_EQ(list_.RecordCount(), 2);
    }
    {
        SCOPED_TRACE("a card for a new record goes on; a list without a stamp always requeries");
        other_.Execute("DELETE FROM Adresar WHERE ID = 3");
        ASSERT_TRUE(list_.Locate("ID", 3));
        TScriptedDialogs dialogs;
        TCardSession card;
        // An empty table name means no stamp, so the list is requeried and drops ID 3, leaving 1;
        // a card for a new record still begins.
        EXPECT_TRUE(card.Begin(true, &list_, "", true));
        EXPECT_EQ(list_.RecordCount(), 1);
    }
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kAccessDeniedText));
        TCardSession card;
        // With the first argument false, Begin shows the access-denied information and returns
        // false.
        EXPECT_FALSE(card.Begin(false, &list_, "", false));
    }
}

TEST_F(CardProtocolTest, LockIsHeldWhileTheCardIsOpenAndReleasedOnEveryWayOut) {
    const QString path = RecordLockPath("Adresar", 1);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kSaveFailedText));
        TCardSession card;
        ASSERT_TRUE(card.Lock(path));
        EXPECT_FALSE(card.ReadOnly());
        EXPECT_TRUE(TestRecordLock(path)) << "others see the record in use";
        // A save that affected no row ends the card like any other way out.
        const int rows = other_.Execute("UPDATE Adresar SET Nazev = 'x' WHERE ID = 99");
        // No row has ID 99, so rows is 0 and AfterSave reports the failed save; the card's end
        // then removes the lock file.
        EXPECT_FALSE(card.AfterSave(list_, rows, 0));
    }
    EXPECT_FALSE(QFile::exists(path));

    LockHolder station(path, true);
    ASSERT_TRUE(station.Start());
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kRecordInUseText));
        TCardSession card;
        // Lock still returns true while another process holds the lock, but the card opens
        // read-only after the in-use message.
        ASSERT_TRUE(card.Lock(path));
        EXPECT_TRUE(card.ReadOnly());
    }
    EXPECT_TRUE(QFile::exists(path)) << "the holder's file is left alone";
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(kCannotDeleteInUseText));
        ASSERT_TRUE(list_.Locate("ID", 1));
        int standOn = 0;
        // Deleting a record another process holds is refused with a warning.
        EXPECT_FALSE(PrepareRecordDelete(list_, path, standOn));
    }
    station.Stop();
    TScriptedDialogs dialogs;
    ASSERT_TRUE(list_.Locate("ID", 1));
    int standOn = 0;
    EXPECT_TRUE(PrepareRecordDelete(list_, path, standOn));
    // Once the holder stops, deleting ID 1 is allowed, and standOn gets 2, the same neighbour
    // GetIDAfterDelete chose for the first record.
    EXPECT_EQ(standOn, 2);
}

TEST_F(CardProtocolTest, AfterSaveStandsOnTheNewRecord) {
    TScriptedDialogs dialogs;
    TCardSession card;
    const int rows = con_.Execute("INSERT INTO Adresar (Nazev) VALUES ('Nový')");
    // @@IDENTITY on the connection that inserted gives the new record's ID.
    const std::unique_ptr<TRowset> id = con_.OpenRowset("SELECT @@IDENTITY");
    const int newId = id->Value(0, 0).toInt();
    EXPECT_TRUE(card.AfterSave(list_, rows, newId));
    EXPECT_EQ(CurrentId(), newId);

    other_.Execute(QString("DELETE FROM Adresar WHERE ID = %1").arg(newId));
    dialogs.ExpectError(QString::fromUtf8(kNewRecordNotFoundText));
    // The other station has deleted that record, so AfterSave cannot find it and shows the error.
    EXPECT_FALSE(card.AfterSave(list_, 1, newId));
}

TEST_F(CardProtocolTest, SaveRecordWritesTheCardsRecordAndStandsOnIt) {
    TScriptedDialogs dialogs;
    TCardSession card;
    {
        TCardTransaction transaction(list_);
        // With true and ID 0 a new record is written; its ID must come after the three seeded
        // ones.
        const int newId = card.SaveRecord(transaction, list_, "Adresar", {{"Nazev", "Delta"}}, true, 0);
        ASSERT_GT(newId, 3);
        EXPECT_EQ(CurrentId(), newId);
        EXPECT_EQ(list_.FieldByName("Nazev")->AsString(), "Delta");
        transaction.Commit();
    }

    // The card of a stored record edits the list's current one.
    ASSERT_TRUE(list_.Locate("ID", 2));
    {
        TCardTransaction transaction(list_);
        EXPECT_EQ(card.SaveRecord(transaction, list_, "Adresar", {{"Nazev", "Beta 2"}}, false, 2), 2);
        EXPECT_EQ(CurrentId(), 2);
        EXPECT_EQ(list_.FieldByName("Nazev")->AsString(), "Beta 2");
        transaction.Commit();
    }

    // A record another station deleted meanwhile is not written, and the user is told once the
    // save is undone, so that the other stations do not wait on the message.
    other_.Execute("DELETE FROM Adresar WHERE ID = 3");
    dialogs.ExpectError(QString::fromUtf8(kSaveFailedText));
    TCardTransaction transaction(list_);
    {
        TErrorDuringWrite watch(con_);
        // The vanished record is not written, and 0 is returned.
        EXPECT_EQ(card.SaveRecord(transaction, list_, "Adresar", {{"Nazev", "Gama 2"}}, false, 3), 0);
        EXPECT_FALSE(watch.HeldOpen());
    }
    // The failed save leaves the card transaction inactive.
    EXPECT_FALSE(transaction.Active());
}

}  // namespace
