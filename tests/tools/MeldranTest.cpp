/*
 * Tests database maintenance. MaintainDataFolder checks every database in a data folder and
 * returns one TDatabaseReport each. CheckDatabase checks and compacts a single file, and the
 * meldran program prints the same results in batch mode. MakeFirm builds a firm database whose
 * Nazev index orders by the program's collation, and deleting most of its rows leaves free pages
 * for compaction. A damaged file, or one held at another station, must come out byte for byte
 * unchanged, so those tests compare the file's contents before and after.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "common/LockHolder.h"
#include "common/TempDir.h"
#include "demo/DbTemplates.h"
#include "meldran/Meldran.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Presence.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // Gives an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MeldranTest : public TempDirTest {
protected:
    // A firm with Czech names in a text column whose index sorts by the program's collation, and many
    // deleted rows that leave free pages for compaction.
    QString MakeFirm(const QString& name) {
        const QString path = Folder() + name;
        BuildEmptyFirmTemplate(path);
        TADOConnection con;
        con.Open(path);
        con.BeginTrans();
        // Czech letters and "ch" sort differently under different collations. i % names.size()
        // cycles the eight names, and the appended number keeps each value unique.
        const QStringList names = {"Čížek", "chata", "Hora", "cihla", "Šťastný", "Žák", "Adam", "Ábel"};
        for (int i = 0; i < 2000; ++i) {
            TParameters p;
            p.AddParameter("Nazev")->Value = names[i % names.size()] + QString::number(i);
            p.AddParameter("Poradi")->Value = i;
            con.Execute("INSERT INTO Sklady (Poradi, Nazev) VALUES (:Poradi, :Nazev)", p);
        }
        // Built after the rows are in, so the index holds all 2000 names in the collation's order.
        con.Execute("CREATE INDEX ixSkladyNazev ON Sklady (Nazev)");
        // Keeps the rows with Poradi 0 to 7 (8 rows), leaving many free pages that compaction must
        // reclaim.
        con.Execute("DELETE FROM Sklady WHERE Poradi >= 8");
        con.CommitTrans();
        con.Close();
        ProbePresence(PresenceFileOf(path));
        return path;
    }
};

TEST_F(MeldranTest, ChecksAndCompactsWhatThePlainShellCannotCheck) {
    BuildMainTemplate(Folder() + "Global.MDB");
    const QString firm = MakeFirm("Firma1.mdb");
    const qint64 before = QFileInfo(firm).size();

    // A shell without the program's collation cannot even read the schema of such a database.
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    // Skipped when no sqlite3 shell is installed.
    if (!shell.isEmpty()) {
        QProcess process;
        process.start(shell, {firm, "PRAGMA integrity_check;"});
        ASSERT_TRUE(process.waitForFinished(kOtherProgramLimitMs));
        // Fails only if the shell reports "ok" with exit code 0, since a shell without the
        // collation is expected to fail on this file.
        EXPECT_FALSE(process.readAllStandardOutput().trimmed() == "ok" && process.exitCode() == 0)
            << "the stock shell was expected to lack the JET collation";
    }

    const std::vector<TDatabaseReport> reports = MaintainDataFolder(Folder(), true);
    // Reports come back with Global.MDB first and Firma1.mdb second.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].File, "Global.MDB");
    EXPECT_EQ(reports[1].File, "Firma1.mdb");
    for (const TDatabaseReport& r : reports) {
        SCOPED_TRACE(r.File.toStdString());
        EXPECT_EQ(r.State, TDatabaseState::Sound) << r.Problems.join("; ").toStdString();
    }
    EXPECT_LT(reports[1].SizeAfter, before);
    // SizeAfter is below the starting size and equals the file's size on disk, so the compacted
    // file replaced the original.
    EXPECT_EQ(reports[1].SizeAfter, QFileInfo(firm).size());

    TADOConnection con;
    con.Open(firm);
    // The 8 kept rows survive compaction.
    EXPECT_EQ(con.OpenRowset("SELECT COUNT(*) FROM Sklady")->Value(0, 0).toInt(), 8);
}

TEST_F(MeldranTest, AnIndexOutOfTheProgramsOrderIsReportedAndTheFileLeftAlone) {
    const QString firm = MakeFirm("FIRMA2.MDB");
    // Another tool wrote rows with its own idea of the collation: the index no longer agrees with the
    // program's order.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(firm.toUtf8().constData(), &db), SQLITE_OK);
    // A collation of the test's own: memcmp's result is negated, and on a common prefix the longer
    // string sorts first. For "ch1" and "ch10", the prefix matches, so n2 - n1 = 1 and "ch1" sorts
    // after "ch10". Rows inserted through it are indexed in that order.
    sqlite3_create_collation(db, "JET", SQLITE_UTF8, nullptr,
                             [](void*, int n1, const void* a, int n2, const void* b) {
                                 const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
                                 return c != 0 ? -c : n2 - n1;
                             });
    for (int i = 0; i < 50; ++i) {
        const QByteArray sql = "INSERT INTO Sklady (Poradi, Nazev) VALUES (" + QByteArray::number(100 + i) +
                               ", 'ch" + QByteArray::number(i) + "')";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
    // Read after the writes, so the comparison below shows that CheckDatabase itself changed
    // nothing.
    const QByteArray bytes = ReadAll(firm);

    const TDatabaseReport report = CheckDatabase(firm, true);
    EXPECT_EQ(report.State, TDatabaseState::Damaged);
    EXPECT_FALSE(report.Problems.isEmpty());
    EXPECT_EQ(ReadAll(firm), bytes);
    EXPECT_TRUE(ReportText(report).contains(QString::fromUtf8("POŠKOZENÁ")));
}

TEST_F(MeldranTest, ADatabaseOpenAtAnotherStationIsNotTouched) {
    const QString firm = MakeFirm("DEMO.MDB");
    const QByteArray bytes = ReadAll(firm);
    // Holds the presence file as another station would. Start must succeed or the check below
    // means nothing.
    LockHolder station(PresenceFileOf(firm), false);
    ASSERT_TRUE(station.Start());

    const TDatabaseReport report = CheckDatabase(firm, true);
    EXPECT_EQ(report.State, TDatabaseState::InUse);
    EXPECT_EQ(ReadAll(firm), bytes);

    station.Stop();
    // Once the hold is released, the same file checks as Sound.
    EXPECT_EQ(CheckDatabase(firm, true).State, TDatabaseState::Sound);
}

TEST_F(MeldranTest, AFileThatIsNoDatabaseIsReportedUnreadable) {
    QFile file(PathOf("STARA.MDB"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Text instead of database content makes the file Unreadable.
    file.write("Standard Jet DB, but not really");
    file.close();
    const TDatabaseReport report = CheckDatabase(PathOf("STARA.MDB"), true);
    EXPECT_EQ(report.State, TDatabaseState::Unreadable);
}

TEST_F(MeldranTest, TheShippedProgramReportsInBatchMode) {
    const QString program = qEnvironmentVariable("VN_BUILD_DIR") + "/bin/meldran";
    // The program's path comes from VN_BUILD_DIR, and the test is skipped when it is not there.
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "meldran is not built";
    BuildMainTemplate(Folder() + "Global.MDB");
    MakeFirm("Firma1.MDB");

    QProcess process;
    process.start(program, {"--batch", Folder()});
    ASSERT_TRUE(process.waitForFinished(kOtherProgramLimitMs));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8("Global.MDB: v pořádku"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8("Firma1.MDB: v pořádku"))) << output.toStdString();

    QFile broken(PathOf("Firma1.MDB"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 'x' bytes replace Firma1.MDB, so the second run must exit with 1 instead of 0.
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    process.start(program, {"--batch", Folder()});
    ASSERT_TRUE(process.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(process.exitCode(), 1);
}

}  // namespace
