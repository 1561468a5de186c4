#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "common/FileText.h"
#include "common/FolderSwap.h"
#include "common/LockHolder.h"
#include "common/ScriptedDialogs.h"
#include "core/DataFolder.h"
#include "core/FirmFolderTest.h"
#include "core/Locks.h"
#include "core/Session.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Transaction.h"
#include "platform/files/FileUtils.h"
#include "platform/text/Clock.h"

namespace {

class LocksTest : public FirmFolderTest {
protected:
    static void Touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The firm's database with one stamped table, opened as the firm connection is.
    void OpenFirm(TADOConnection& con, const QString& table) {
        TADOConnection::CreateDatabase(Folder() + "FIRMA.MDB");
        con.Open(Folder() + "FIRMA.MDB");
        HookChangeStamps(con);
        con.Execute("CREATE TABLE " + table +
                    " (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, Nazev STRING(50))");
    }
};

TEST_F(LocksTest, LockPaths) {
    EXPECT_EQ(RecordLockPath("NabSablony", 17), Session().LockFolder + "~FIRMA~NabSablony~17.lck");
    EXPECT_EQ(GlobalRecordLockPath("Poznamky", 3), Session().LockFolder + "~Global~Poznamky~3.lck");
    EXPECT_EQ(ChangeStampPath("adresar"), Session().LockFolder + "01FIRMA.tsf");
    EXPECT_EQ(ChangeStampPath("Zasoby"), Session().LockFolder + "02FIRMA.tsf");
    EXPECT_EQ(ChangeStampPath("SKUPINY"), Session().LockFolder + "03FIRMA.tsf");
    EXPECT_EQ(ChangeStampPath("Nabidky"), QString());
}

TEST_F(LocksTest, TestRecordLockAgainstAnotherStation) {
    const QString path = RecordLockPath("Adresar", 1);
    EXPECT_FALSE(TestRecordLock(path)) << "missing file";

    Touch(path);
    EXPECT_FALSE(TestRecordLock(path)) << "stale file";
    EXPECT_FALSE(QFile::exists(path)) << "a stale file is removed";

    Touch(path);
    LockHolder other(path, true);
    ASSERT_TRUE(other.Start());
    EXPECT_TRUE(TestRecordLock(path));
    EXPECT_TRUE(QFile::exists(path));

    // The station that crashed leaves its file behind; it no longer counts.
    other.Kill();
    EXPECT_FALSE(TestRecordLock(path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LocksTest, CreateRecordLockReplacesStaleAndRefusesHeldFile) {
    const QString path = RecordLockPath("Zasoby", 5);
    Touch(path);
    EXPECT_TRUE(CreateRecordLock(path));
    EXPECT_TRUE(QFile::exists(path));

    LockHolder other(path, true);
    ASSERT_TRUE(other.Start());
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8("Nelze vytvořit pomocný soubor ") + path);
    EXPECT_FALSE(CreateRecordLock(path));
}

TEST_F(LocksTest, HeldRecordLockIsSeenByOthersAndReleasedOnEveryWayOut) {
    const QString path = RecordLockPath("Nabidky", 9);
    {
        TRecordLock lock;
        ASSERT_EQ(lock.Take(path), TRecordLock::Taken);
        // A second card, here or on another station, sees the record in use.
        TRecordLock second;
        EXPECT_EQ(second.Take(path), TRecordLock::InUse);
        second.Release();
        EXPECT_TRUE(QFile::exists(path)) << "a read-only card leaves the holder's file alone";
        EXPECT_TRUE(TestRecordLock(path));
    }
    EXPECT_FALSE(QFile::exists(path));

    // Once the first station let go, the next opening takes the lock.
    LockHolder other(path, true);
    ASSERT_TRUE(other.Start());
    TRecordLock lock;
    EXPECT_EQ(lock.Take(path), TRecordLock::InUse);
    other.Stop();
    EXPECT_EQ(lock.Take(path), TRecordLock::Taken);
}

TEST_F(LocksTest, LockFileThatCannotBeMadeFailsWithMessage) {
    Session().LockFolder = Folder() + "missing/";
    const QString path = RecordLockPath("Adresar", 2);
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8("Nelze vytvořit pomocný soubor ") + path);
    TRecordLock lock;
    EXPECT_EQ(lock.Take(path), TRecordLock::Failed);
    EXPECT_FALSE(lock.Held());
}

// Another station swaps LOCK/ for a link to the user's own folder right after this station reached
// it: the lock is refused in Czech, nothing appears in the user's folder, and the folder moved aside
// keeps no lock file behind, on both ways a lock is made.
TEST_F(LocksTest, ALockFolderSwappedForALinkAtTheMomentOfTheLockGetsNoFile) {
    const TOutsideFolder own(Folder() + "uzivatel/Dokumenty", {"smlouva.pdf"});
    struct Case {
        const char* route;
        bool (*lock)(const QString& path);
    };
    const Case kCases[] = {
        {"TRecordLock", [](const QString& path) { return TRecordLock().Take(path) == TRecordLock::Taken; }},
        {"CreateRecordLock", [](const QString& path) { return CreateRecordLock(path); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.route);
        DeleteTree(Folder() + "LOCK");
        DeleteTree(Folder() + "LOCK.stranou");
        QDir().mkpath(Session().LockFolder);
        const QString path = RecordLockPath("Adresar", 2);
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8("Nelze vytvořit pomocný soubor ") + path);
        const TSwapOnReach swap(Session().LockFolder, own.Path());
        EXPECT_FALSE(c.lock(path));
        EXPECT_TRUE(swap.Done());
        EXPECT_TRUE(own.Untouched());
        EXPECT_TRUE(QDir(Folder() + "LOCK.stranou").isEmpty());
    }
}

// --- two stations opening one card at random moments

// What one station saw while it opened and closed the same card over and over.
struct RaceTally {
    int taken = 0;
    int inUse = 0;
    int overlaps = 0;  // rounds in which another station held the card at the same time
};

// Every holder claims a marker file that only one can have at a time: a station that finds it
// claimed while holding the lock itself has caught two holders of one record. Between rounds
// the station also tests the lock from outside, as a list does before deleting the record,
// which is what deletes stale files while others are busy with them.
RaceTally RunRaceStation(const QString& lockPath, int rounds) {
    const QByteArray marker = QFile::encodeName(lockPath + ".holder");
    RaceTally tally;
    for (int round = 0; round < rounds; ++round) {
        TRecordLock lock;
        switch (lock.Take(lockPath)) {
            case TRecordLock::Taken: {
                ++tally.taken;
                const int fd = ::open(marker.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
                if (fd < 0) {
                    ++tally.overlaps;
                    break;
                }
                ::close(fd);
                sched_yield();  // hold it a little, so the other station gets its chance
                ::unlink(marker.constData());
                break;
            }
            case TRecordLock::InUse:
                ++tally.inUse;
                break;
            case TRecordLock::Failed:
                ADD_FAILURE() << "the lock file could not be made in round " << round;
                return tally;
        }
        lock.Release();
        if (round % 3 == 0) TestRecordLock(lockPath);
    }
    return tally;
}

constexpr const char* kRaceEnv = "VN_LOCK_RACE";
constexpr int kRaceRounds = 3000;

// The other station of the race below: this same test program, started with this one test
// selected and the lock path in the environment. Run directly it has nothing to do.
TEST(LocksRaceStation, OtherStation) {
    const QString lockPath = qEnvironmentVariable(kRaceEnv);
    if (lockPath.isEmpty()) GTEST_SKIP() << "runs only as the second station of the lock race";
    const RaceTally tally = RunRaceStation(lockPath, kRaceRounds);
    std::printf("tally %d %d %d\n", tally.taken, tally.inUse, tally.overlaps);
    std::fflush(stdout);
    EXPECT_EQ(tally.overlaps, 0);
}

TEST_F(LocksTest, TwoStationsNeverHoldOneRecordAtOnce) {
    const QString path = RecordLockPath("Adresar", 77);
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRaceEnv, path);
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LocksRaceStation.OtherStation"});
    ASSERT_TRUE(other.waitForStarted(kOtherProgramLimitMs));
    // A card that finds the record busy opens read-only and says so; the race must never end in
    // "the lock file cannot be made" (the scripted dialogs fail the test on any message).
    const RaceTally mine = RunRaceStation(path, kRaceRounds);
    ASSERT_TRUE(other.waitForFinished(kOtherProgramLimitMs));
    const QString output = QString::fromUtf8(other.readAllStandardOutput());
    EXPECT_EQ(other.exitCode(), 0) << output.toStdString();
    const qsizetype at = output.indexOf("tally ");
    ASSERT_GE(at, 0) << output.toStdString();
    const QStringList theirs = output.mid(at + 6).section(u'\n', 0, 0).split(u' ');
    ASSERT_EQ(theirs.size(), 3);

    EXPECT_EQ(mine.overlaps, 0);
    EXPECT_EQ(theirs[2].toInt(), 0);
    EXPECT_EQ(mine.taken + mine.inUse, kRaceRounds);
    EXPECT_GT(mine.taken + theirs[0].toInt(), 0);
    EXPECT_FALSE(QFile::exists(path)) << "the last holder deletes its file";
}

TEST_F(LocksTest, StampFileIsLittleEndianOleDate) {
    const QString path = ChangeStampPath("Zasoby");
    const QByteArray expected("\x00\x00\x00\x00\x90\x25\xE6\x40", 8);
    // 2024-03-05 12:00 as the file holds it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(expected);
    file.close();
    EXPECT_EQ(TableChangeStamp(TStampOp::tsRead, "zasoby"), DateTimeToOle(QDate(2024, 3, 5), QTime(12, 0)));

    // Written at that moment, the file holds the same bytes again.
    ASSERT_TRUE(QFile::remove(path));
    const TFixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    TableChangeStamp(TStampOp::tsWrite, "ZASOBY");
    EXPECT_EQ(Bytes(path), expected);
    EXPECT_EQ(Session().LastSeenStamp[1], DateTimeToOle(QDate(2024, 3, 5), QTime(12, 0)));
}

TEST_F(LocksTest, StampReadOfMissingOrDamagedFileIsNow) {
    const QString path = ChangeStampPath("Adresar");
    TFixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    const TDateTime created = TableChangeStamp(TStampOp::tsRead, "Adresar");
    EXPECT_EQ(created, DateTimeToOle(QDate(2024, 3, 5), QTime(8, 0)));
    EXPECT_EQ(Bytes(path).size(), 8) << "a missing stamp is created";
    clock.Set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    EXPECT_EQ(TableChangeStamp(TStampOp::tsRead, "Adresar"), created)
        << "an existing stamp is read, not the clock";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1234567");
    file.close();
    const TDateTime damaged = TableChangeStamp(TStampOp::tsRead, "Adresar");
    EXPECT_EQ(damaged, DateTimeToOle(QDate(2024, 3, 5), QTime(9, 0)));
    EXPECT_EQ(Bytes(path), "1234567") << "a damaged stamp is not rewritten by a read";

    TableChangeStamp(TStampOp::tsDelete, "");
    EXPECT_FALSE(QFile::exists(path));
}

// Another station replaces stamps, or LOCK/ itself, with links into the user's own folders. A stamp
// written replaces a link at its name and is never written through one; a stamp read follows none
// and makes nothing; LOCK/ made a link receives nothing.
TEST_F(LocksTest, StampsFollowNoLinkPlantedInTheLockFolder) {
    const QString own = Folder() + "uzivatel/";
    QDir().mkpath(own + ".config/autostart");
    WriteFileText(own + "id_rsa", "KLIC");
    const TFixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    const TDateTime now = DateTimeToOle(QDate(2024, 3, 5), QTime(12, 0));
    const QString items = ChangeStampPath("Zasoby");
    const QString addresses = ChangeStampPath("Adresar");
    const QString groups = ChangeStampPath("Skupiny");
    ASSERT_TRUE(QFile::link(own + "id_rsa", items));
    ASSERT_TRUE(QFile::link(own + ".config/autostart/stanice.desktop", addresses));

    EXPECT_EQ(TableChangeStamp(TStampOp::tsRead, "Zasoby"), now) << "a link is no stamp";
    EXPECT_EQ(TableChangeStamp(TStampOp::tsRead, "Adresar"), now);
    EXPECT_TRUE(QDir(own + ".config/autostart").isEmpty()) << "reading a dangling link made a file";

    TableChangeStamp(TStampOp::tsWrite, "Zasoby");
    TableChangeStamp(TStampOp::tsWrite, "Adresar");
    EXPECT_EQ(Bytes(own + "id_rsa"), "KLIC");
    EXPECT_TRUE(QDir(own + ".config/autostart").isEmpty());
    for (const QString& path : {items, addresses}) {
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        EXPECT_EQ(Bytes(path).size(), 8);
    }
    EXPECT_EQ(TableChangeStamp(TStampOp::tsRead, "Zasoby"), now);
    EXPECT_EQ(Session().LastSeenStamp[0], now);

    // The lock folder itself swapped for a link.
    ASSERT_TRUE(DeleteTree(Session().LockFolder));
    ASSERT_TRUE(QFile::link(own + ".config/autostart", QDir::cleanPath(Session().LockFolder)));
    Session().LastSeenStamp = {0, 0, 0};
    TableChangeStamp(TStampOp::tsWrite, "Skupiny");
    EXPECT_EQ(Session().LastSeenStamp[2], 0) << "no stamp was written";
    EXPECT_EQ(TableChangeStamp(TStampOp::tsRead, "Skupiny"), now);
    EXPECT_FALSE(QFileInfo::exists(groups));
    // Nor is a record's lock file made there.
    const QString lockPath = RecordLockPath("Adresar", 2);
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8("Nelze vytvořit pomocný soubor ") + lockPath);
    TRecordLock lock;
    EXPECT_EQ(lock.Take(lockPath), TRecordLock::Failed);
    EXPECT_TRUE(QDir(own + ".config/autostart").isEmpty());
}

TEST_F(LocksTest, StatementsStampTheirTable) {
    struct Case {
        const char* sql;
        const char* table;  // as taken from the statement
        int stamp;          // which stamp file is written, -1 none
    };
    const Case kCases[] = {
        {"insert into zasoby (Popis) VALUES (:Popis)", "zasoby", 1},
        {"INSERT INTO Adresar(Nazev) VALUES ('x')", "Adresar", 0},
        {"UPDATE Nabidky SET Zamek = 1 WHERE ID = 3", "Nabidky", -1},
        {"DELETE FROM Zasoby WHERE ID = 7", "Zasoby", 1},
        {"UPDATE Skupiny SET Nazev = :Nazev", "Skupiny", 2},
        {"  UPDATE [Skupiny] SET Kod = ''", "Skupiny", 2},
        // A statement that ends with the table name still changed it.
        {"DELETE FROM Adresar", "Adresar", 0},
        {"SELECT * FROM Zasoby", "", -1},
        {"UPDATEZasoby SET x = 1", "", -1},
        {"", "", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ChangedTableOfStatement(c.sql), c.table);
        TableChangeStamp(TStampOp::tsDelete, "");
        StampChangedTable(c.sql);
        for (int i = 0; i < kStampedTableCount; ++i) {
            const QString path = Session().LockFolder + QString("0%1FIRMA.tsf").arg(i + 1);
            EXPECT_EQ(QFile::exists(path), i == c.stamp) << path.toStdString();
        }
    }
}

TEST_F(LocksTest, NothingIsStampedWhileSuspended) {
    const QString path = ChangeStampPath("Zasoby");
    TableChangeStamp(TStampOp::tsWrite, "Zasoby");
    const QByteArray before = Bytes(path);
    const TDateTime seen = Session().LastSeenStamp[1];
    Session().ChangeStampsSuspended = true;
    StampChangedTable("UPDATE Zasoby SET Chyba = 1 WHERE ID = 1");
    TableChangeStamp(TStampOp::tsWrite, "Zasoby");
    Session().ChangeStampsSuspended = false;
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(Session().LastSeenStamp[1], seen);
}

TEST_F(LocksTest, AnyDifferentStampMeansRequery) {
    const QString path = ChangeStampPath("Skupiny");
    auto writeStamp = [&](TDateTime value) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(&value), 8);
    };
    writeStamp(45000.5);
    EXPECT_TRUE(ChangeStampDiffers("Skupiny"));
    EXPECT_FALSE(ChangeStampDiffers("Skupiny"));
    // Another station whose clock is behind ours: an older stamp is still a change.
    writeStamp(44999.0);
    EXPECT_TRUE(ChangeStampDiffers("Skupiny"));
    EXPECT_EQ(Session().LastSeenStamp[2], 44999.0);
}

}  // namespace

namespace {

TEST_F(LocksTest, FirmConnectionStampsWhatItChanges) {
    TADOConnection con;
    OpenFirm(con, "Zasoby");
    EXPECT_FALSE(QFile::exists(ChangeStampPath("Zasoby")));
    con.Execute("insert into zasoby (Nazev) VALUES ('a')");
    EXPECT_TRUE(QFile::exists(ChangeStampPath("Zasoby")));
    EXPECT_FALSE(QFile::exists(ChangeStampPath("Adresar")));
    EXPECT_NE(Session().LastSeenStamp[1], 0.0);
}

// A stamp tells other stations of rows they can read: a change inside a transaction is stamped once
// the transaction is stored, and not at all when it is undone.
TEST_F(LocksTest, AChangeInATransactionIsStampedOnlyOnceItIsStored) {
    TADOConnection con;
    OpenFirm(con, "Adresar");
    const QString path = ChangeStampPath("Adresar");
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "undone");
        QFile::remove(path);
        Session().LastSeenStamp = {0, 0, 0};
        {
            TTransaction transaction(con);
            con.Execute("INSERT INTO Adresar (Nazev) VALUES ('a')");
            con.Execute("UPDATE Adresar SET Nazev = 'b'");
            EXPECT_FALSE(QFile::exists(path)) << "stamped before the commit";
            if (stored) transaction.Commit();
        }
        EXPECT_EQ(QFile::exists(path), stored);
        EXPECT_EQ(Session().LastSeenStamp[0] != 0.0, stored);
    }
}

}  // namespace
