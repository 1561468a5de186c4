// Backup archives of the open firm and their restore: the archive's name and contents, the list of
// archives, and restores that either replace everything chosen or leave the installation as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "common/FilePermissions.h"
#include "common/FileSizeLimit.h"
#include "common/FolderSwap.h"
#include "common/LogCapture.h"
#include "common/ModalDriver.h"
#include "common/OtherProgram.h"
#include "common/PlantedLink.h"
#include "common/ScriptedDialogs.h"
#include "core/ProgramFixture.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "exchange/ZalObnov.h"
#include "exchange/Zalohovani.h"
#include "platform/data/Field.h"
#include "platform/files/FileSwap.h"
#include "platform/files/FileUtils.h"
#include "platform/files/IniFile.h"
#include "platform/files/ZipArchive.h"
#include "platform/text/Clock.h"
#include "platform/ui/DirectoryEdit.h"

namespace {

const QString kCreated = QString::fromUtf8("Vytvoření záložní kopie proběhlo úspěšně.");
const QString kUnchanged = QString::fromUtf8("stávající data zůstala beze změny");
const QString kRestoreDone =
    QString::fromUtf8("Dokončeno - změny se projeví až po opětovném spuštění programu.");
const QString kOverwriteWarning =
    QString::fromUtf8("Varování: vybraná stávající data budou nenávratně přepsána");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ZalohovaniTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        {
            TScriptedDialogs dialogs;
            StartWithDemo();
        }
        clock_.emplace(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
        Session().WorkingCancelled = false;
    }
    void TearDown() override {
        clock_.reset();
        ProgramFixture::TearDown();
    }

    // A backup made as the window's OK makes it, into the standard folder; the archive's path.
    QString Backup(bool common) {
        TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
        window.chckProvestSpolecne->setChecked(common);
        bool allTaken = false;
        const QString archive =
            NextBackupFileName(Session().BackupFolder, Session().CurrentFirm, Now(), allTaken);
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(kCreated + "\r\rByl vytvořen záložní soubor " + archive);
        EXPECT_FALSE(window.CreateBackup());
        return archive;
    }

    // The archive's member, unpacked into a folder of the test.
    QString Unpack(const QString& archive, const QString& member) {
        const QString folder = PathOf("unpacked/");
        QDir(folder).removeRecursively();
        TZipError error;
        EXPECT_EQ(ZipExtract(archive, folder, {member}, &error), 1) << error.message.toStdString();
        return folder + member;
    }

    // The station's connections go while files are replaced, as the backup window has them.
    void CloseConnections() {
        MainData().CloseFirmDatasets();
        MainData().ADOConAgenda.Close();
        MainData().ADOConGlobal.Close();
    }
    void OpenConnections() {
        MainData().ADOConAgenda.Open(Session().DataFolder + Session().CurrentFirm + ".MDB");
        MainData().ADOConGlobal.Open(Session().DataFolder + "Global.MDB");
    }

    QVariant FirmValue(const QString& sql) {
        const auto rows = MainData().ADOConAgenda.OpenRowset(sql);
        return rows->RowCount() ? rows->Value(0, 0) : QVariant();
    }

    // Restores the first archive of the standard folder's list with the choices, closing the choice
    // window with OK and answering Yes; the messages after that are expected in order. What
    // RestoreBackup answered.
    bool Restore(bool firm, bool global, bool layouts, const std::vector<TExpectedDialog>& then = {}) {
        TfrmZalohovani window(TfrmZalohovani::tsObnoveni);
        EXPECT_EQ(window.ListBackups(Session().BackupFolder), 0);
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(kOverwriteWarning, true).ExpectAll(then);
        OnNextModal([&](QWidget* modal) {
            auto* choice = qobject_cast<TfrmZalObnov*>(modal);
            ASSERT_NE(choice, nullptr);
            choice->chckObnovitAgendu->setChecked(firm);
            choice->chckObnovitGlobal->setChecked(global);
            choice->chckObnovitFRM->setChecked(layouts);
            choice->btnOk->click();
        });
        const bool stay = window.RestoreBackup();
        dialogs.Verify();
        return stay;
    }

    // An archive written by hand: the description's keys and the members as given.
    QString CraftArchive(const QString& name, const QList<std::pair<QString, QString>>& info,
                         const QList<std::pair<QString, QByteArray>>& members) {
        const QString folder = PathOf("craft/");
        QDir().mkpath(folder);
        QList<TZipMember> list;
        if (!info.isEmpty()) {
            QFile::remove(folder + "info.ini");
            TIniFile ini(folder + "info.ini");
            for (const auto& [key, value] : info) ini.WriteString("MAIN", key, value);
            list.append({"info.ini", folder + "info.ini"});
        }
        int n = 0;
        for (const auto& [member, content] : members) {
            const QString file = folder + QString::number(++n);
            WriteText(file, content);
            list.append({member, file});
        }
        const QString archive = Session().BackupFolder + name;
        TZipError error;
        EXPECT_TRUE(ZipCreate(archive, list, &error)) << error.message.toStdString();
        return archive;
    }

    // The next start of the program on the same folders, as after a crash; with `firstRun` the ini
    // file still says that the first run is to be done. The start must go through without a word.
    void Restart(bool firstRun) {
        main_.reset();
        data_.reset();
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        ResetProgramTermination();
        WriteIni("CONFIG", "RunPrgFirst", firstRun ? "1" : "0");
        TScriptedDialogs dialogs;
        ASSERT_FALSE(RunStartup());
    }

    // Files an interrupted exchange of files may leave beside the data and the layouts.
    QStringList SwapLeftovers() const {
        return QDir(Session().DataFolder).entryList({"*~*"}, QDir::Files) +
               QDir(Session().PrintFolder).entryList({"*~*"}, QDir::Files);
    }

    std::optional<TFixedClock> clock_;
};

// What a killed program does at a step of the file exchange: nothing more.
struct TKilled {};

constexpr const char* kKilledBackupEnv = "VN_KILLED_BACKUP";
constexpr const char* kReportsAnswer = "progress reports: ";
const QString kBackupDayName = "05-03-2024_DEMO_1.zbf";

}  // namespace

// A station whose backup is killed: this same test program, started with this test selected. The
// environment gives the progress report at which the station kills itself (0: never; it then says
// how many reports came) and the data, backup and temporary folders.
TEST(KilledBackupStation, Run) {
    const QStringList spec = qEnvironmentVariable(kKilledBackupEnv).split('|');
    if (spec.size() != 4) GTEST_SKIP() << "runs only as the station whose backup is killed";
    const int killAt = spec[0].toInt();
    Session().DataFolder = spec[1];
    Session().PrintFolder = Session().DataFolder + "PRINT/";
    Session().LockFolder = Session().DataFolder + "LOCK/";
    Session().BackupFolder = spec[2];
    Session().PrivateTempFolder = spec[3];
    QDir().mkpath(Session().PrivateTempFolder);
    Session().CurrentFirm = "DEMO";
    Session().BackupToStandardFolder = true;
    const TFixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));

    TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
    window.chckProvestSpolecne->setChecked(true);
    int reports = 0;
    QObject::connect(window.pbZaloha, &QProgressBar::valueChanged, [&] {
        if (++reports == killAt) ::raise(SIGKILL);
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(kCreated);
    EXPECT_FALSE(window.CreateBackup());
    std::printf("%s%d\n", kReportsAnswer, reports);
    std::fflush(stdout);
}

TEST_F(ZalohovaniTest, BackupKilledHalfwayLeavesNoArchiveUnderItsNameAndTheNextStartCleansUp) {
    CloseConnections();
    const QByteArray firm = ReadAll(Session().DataFolder + "DEMO.MDB");
    const QByteArray mainDb = ReadAll(Session().DataFolder + "Global.MDB");
    const QString archive = Session().BackupFolder + kBackupDayName;
    // Runs the station; true when it was killed. `reports` says how many progress reports came.
    auto runStation = [&](int killAt, int& reports) {
        QProcess station;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kKilledBackupEnv, QStringList{QString::number(killAt), Session().DataFolder,
                                                 Session().BackupFolder, PathOf("station-temp/")}
                                         .join('|'));
        station.setProcessEnvironment(env);
        station.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KilledBackupStation.Run"});
        EXPECT_TRUE(station.waitForFinished(kOtherProgramLimitMs));
        const QString output = QString::fromUtf8(station.readAllStandardOutput());
        const qsizetype at = output.indexOf(kReportsAnswer);
        reports =
            at < 0 ? 0 : output.mid(at + qsizetype(std::strlen(kReportsAnswer))).section('\n', 0, 0).toInt();
        if (station.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(station.exitCode(), 0) << output.toStdString();
        }
        return station.exitStatus() == QProcess::CrashExit;
    };
    int reports = 0;
    ASSERT_FALSE(runStation(0, reports));
    ASSERT_GT(reports, 2);
    ASSERT_TRUE(QFile::remove(archive));

    for (const int killAt : {1, (reports + 1) / 2, reports}) {
        SCOPED_TRACE(killAt);
        int unused = 0;
        ASSERT_TRUE(runStation(killAt, unused));
        EXPECT_EQ(ReadAll(Session().DataFolder + "DEMO.MDB"), firm);
        EXPECT_EQ(ReadAll(Session().DataFolder + "Global.MDB"), mainDb);
        // Under its own name an archive stands whole or not at all.
        if (QFile::exists(archive)) {
            TZipError error;
            EXPECT_EQ(ZipMemberNames(archive, &error), QStringList({"info.ini", "DEMO.MDB", "Global.MDB"}))
                << error.message.toStdString();
        }
        QStringList halves = QDir(Session().BackupFolder).entryList(QDir::Files);
        halves.removeAll(kBackupDayName);

        TLogCapture log;
        Restart(false);
        QStringList left = QDir(Session().BackupFolder).entryList(QDir::Files);
        left.removeAll(kBackupDayName);
        EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
        for (const QString& half : halves) EXPECT_TRUE(log.Mentions(half)) << half.toStdString();
        EXPECT_TRUE(SwapLeftovers().isEmpty()) << SwapLeftovers().join(", ").toStdString();
        CloseConnections();
        QFile::remove(archive);
    }
}

constexpr const char* kKilledRestoreEnv = "VN_KILLED_RESTORE";

// A station whose restore is killed in the middle of its exchange of files: this same test program,
// started with this test selected. The environment gives the step at which the station kills itself,
// the data folder as that station reaches it, and the firm database and layout it puts in place.
TEST(KilledRestoreStation, Run) {
    const QStringList spec = qEnvironmentVariable(kKilledRestoreEnv).split('|');
    if (spec.size() != 4) GTEST_SKIP() << "runs only as the station whose restore is killed";
    Session().DataFolder = spec[1];
    Session().PrintFolder = spec[1] + "PRINT/";
    TFileSwap swap(RestoreJournalPath(), IsRestoreTarget);
    swap.Add(spec[2], Session().DataFolder + "DEMO.MDB");
    swap.Add(spec[3], Session().DataFolder + "PRINT/Moje.frx");
    int steps = 0;
    TFileSwap::BeforeStep = [&steps, killAt = spec[0].toInt()] {
        if (++steps == killAt) ::raise(SIGKILL);
    };
    QString failed;
    EXPECT_EQ(swap.Run(failed), TSwapResult::Done);
}

// The journal a killed station left, naming the data folder's own files, is played back by the next
// start of another station, which reaches the shared folder by another path.
TEST_F(ZalohovaniTest, ARestoreKilledOnAnotherStationIsFinishedByTheNextStartHere) {
    WriteText(Session().PrintFolder + "Moje.frx", "stara");
    WriteText(PathOf("nova.frx"), "nova");
    QFile::copy(Session().ProgramFolder + "Res/0001.res", PathOf("nova.mdb"));
    ASSERT_GT(FirmValue("SELECT COUNT(*) FROM Adresar").toInt(), 0);
    CloseConnections();
    ASSERT_TRUE(QFile::link(Folder(), PathOf("sit")));
    const QString theirs = PathOf("sit") + "/data/";
    ASSERT_TRUE(QFileInfo::exists(theirs + "DEMO.MDB"));

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Killed once the firm database has been set aside, before the new one took its place.
    env.insert(kKilledRestoreEnv, QStringList{"3", theirs, PathOf("nova.mdb"), PathOf("nova.frx")}.join('|'));
    station.setProcessEnvironment(env);
    station.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KilledRestoreStation.Run"});
    ASSERT_TRUE(station.waitForFinished(kOtherProgramLimitMs));
    ASSERT_EQ(station.exitStatus(), QProcess::CrashExit) << station.readAllStandardOutput().toStdString();
    ASSERT_FALSE(QFile::exists(Session().DataFolder + "DEMO.MDB"));

    TLogCapture log;
    Restart(false);
    EXPECT_TRUE(log.Mentions(QString::fromUtf8("Dokončena přerušená obnova")))
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(FirmValue("SELECT COUNT(*) FROM Adresar").toInt(), 0);
    EXPECT_EQ(ReadAll(Session().PrintFolder + "Moje.frx"), "nova");
    EXPECT_TRUE(SwapLeftovers().isEmpty()) << SwapLeftovers().join(", ").toStdString();
    CloseConnections();
}

TEST_F(ZalohovaniTest, RestoreKilledAtAnyStepIsWhollyOldOrWhollyNewAfterTheNextStart) {
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "nova 1");
    WriteText(Session().PrintFolder + "Vlastni.xls", "nova 2");
    const int addresses = FirmValue("SELECT COUNT(*) FROM Adresar").toInt();
    ASSERT_GT(addresses, 0);
    Backup(true);
    MainData().ADOConAgenda.Execute("DELETE FROM Adresar");
    MainData().ADOConGlobal.Execute("UPDATE KonfigTab SET IDZalohy = 777");
    const int backupCounter = 777;
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "stara 1");
    WriteText(Session().PrintFolder + "Vlastni.xls", "stara 2");
    CloseConnections();
    const QStringList files = {Session().DataFolder + "DEMO.MDB", Session().DataFolder + "Global.MDB",
                               Session().PrintFolder + "MojeNabidka.frx",
                               Session().PrintFolder + "Vlastni.xls"};
    std::vector<QByteArray> old;
    for (const QString& file : files) old.push_back(ReadAll(file));
    // A firm that went missing would open the firm list; nobody is there to choose.
    ExecFirmListDialog = [](TfrmSeznamFirem&) { return static_cast<int>(QDialog::Rejected); };

    // Each of the four files as the started program sees it: "old", "new" or neither.
    auto state = [&] {
        const int firmAddresses = FirmValue("SELECT COUNT(*) FROM Adresar").toInt();
        const QByteArray first = ReadAll(files[2]), second = ReadAll(files[3]);
        return QStringList{firmAddresses == 0           ? "old"
                           : firmAddresses == addresses ? "new"
                                                        : "?",
                           Session().BackupCounter == backupCounter ? "old" : "new",
                           first == "stara 1"  ? "old"
                           : first == "nova 1" ? "new"
                                               : "?",
                           second == "stara 2"  ? "old"
                           : second == "nova 2" ? "new"
                                                : "?"};
    };

    int stop = 1;
    for (;; ++stop) {
        SCOPED_TRACE(stop);
        for (size_t i = 0; i < old.size(); ++i) WriteText(files[int(i)], old[i]);
        int steps = 0;
        TFileSwap::BeforeStep = [&] {
            if (++steps == stop) throw TKilled{};
        };
        bool killed = false;
        try {
            Restore(true, true, true);
        } catch (const TKilled&) {
            killed = true;
        }
        TFileSwap::BeforeStep = nullptr;
        if (!killed) break;
        EXPECT_FALSE(SwapLeftovers().isEmpty()) << "a kill leaves the exchange unfinished";

        // Every other start finds the ini file of a first run, which once copied in the
        // demonstration firm over a firm that was set aside.
        TLogCapture log;
        Restart(stop % 2 == 1);
        // Before its journal existed the restore had changed nothing but its copies; from then on it
        // is finished.
        const QString whole = stop == 1 ? "old" : "new";
        EXPECT_EQ(state(), QStringList({whole, whole, whole, whole}));
        EXPECT_TRUE(SwapLeftovers().isEmpty()) << SwapLeftovers().join(", ").toStdString();
        EXPECT_FALSE(log.Lines().isEmpty()) << "the start says in the log what it put right";
        CloseConnections();
    }
    // The journal, eight renames, the four old files removed, the journal removed.
    EXPECT_EQ(stop, 15);
}

TEST_F(ZalohovaniTest, ArchiveTakesTheDayTheFirmAndTheFirstFreeNumber) {
    const TDateTime day = DateTimeToOle(QDate(2024, 3, 5), QTime(9, 5));
    struct Case {
        const char* name;
        QList<int> present;
        int expected;
        bool allTaken;
    };
    QList<int> all;
    for (int n = 1; n <= kMaxBackupNumber; ++n) all.append(n);
    const Case kCases[] = {
        {"empty folder", {}, 1, false},
        {"1 and 2 present", {1, 2}, 3, false},
        {"a gap is filled", {1, 3}, 2, false},
        {"all taken: the last one", all, kMaxBackupNumber, true},
    };
    int round = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString folder = PathOf(QString("naming-%1/").arg(++round));
        QDir().mkpath(folder);
        for (int n : c.present) WriteText(folder + QString("05-03-2024_DEMO_%1.zbf").arg(n), "x");
        // Archives of another day or firm do not count.
        WriteText(folder + "06-03-2024_DEMO_1.zbf", "x");
        WriteText(folder + "05-03-2024_JINA_1.zbf", "x");
        bool allTaken = false;
        EXPECT_EQ(NextBackupFileName(folder, "DEMO", day, allTaken),
                  folder + QString("05-03-2024_DEMO_%1.zbf").arg(c.expected));
        EXPECT_EQ(allTaken, c.allTaken);
    }
}

TEST_F(ZalohovaniTest, ArchiveHoldsTheDescriptionTheFirmAndWithCommonDataOnlyTheUsersOwnLayouts) {
    for (const char* name : {"_NABK.frx", "MojeNabidka.frx", "_Cenik.xls", "Vlastni.XLS", "poznamka.txt"})
        WriteText(Session().PrintFolder + name, QByteArray("layout ") + name);
    Session().CurrentUser.Jmeno = QString::fromUtf8("Jana Dvořáková");
    struct Case {
        bool common;
        QStringList members;
        const char* flag;
    };
    const Case kCases[] = {
        {false, {"info.ini", "DEMO.MDB"}, "0"},
        {true, {"info.ini", "DEMO.MDB", "Global.MDB", "MojeNabidka.frx", "Vlastni.XLS"}, "1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.common);
        Session().BackupCounter = 41;
        const QString archive = Backup(c.common);
        EXPECT_EQ(Session().BackupCounter, 42);
        TZipError error;
        EXPECT_EQ(ZipMemberNames(archive, &error), c.members);
        EXPECT_EQ(ReadAll(Unpack(archive, "DEMO.MDB")), ReadAll(Session().DataFolder + "DEMO.MDB"));

        const TIniFile info(Unpack(archive, "info.ini"));
        EXPECT_EQ(info.ReadSection("MAIN"), QStringList({"Program", "FullPath", "AgendaFile", "Global", "FRM",
                                                         "Name", "Creator", "DateTime", "Version", "ID"}));
        const std::pair<const char*, QString> kValues[] = {
            {"Program", "VN"},
            {"FullPath", archive},
            {"AgendaFile", "DEMO.MDB"},
            {"Global", c.flag},
            {"FRM", c.flag},
            {"Name", main_->lblAgendaName->text()},
            {"Creator", QString::fromUtf8("Jana Dvořáková")},
            {"DateTime", "5.3.2024 14:30:15"},
            {"Version", "3.00"},
            {"ID", "41"},
        };
        for (const auto& [key, value] : kValues) EXPECT_EQ(info.ReadString("MAIN", key, "?"), value) << key;
        // The temporary description does not outlive the backup.
        EXPECT_FALSE(QFile::exists(Session().PrivateTempFolder + "info.ini"));
    }
    EXPECT_FALSE(main_->lblAgendaName->text().isEmpty());
    // The two backups of one day took the numbers 1 and 2.
    EXPECT_TRUE(QFile::exists(Session().BackupFolder + "05-03-2024_DEMO_2.zbf"));
}

// The firm's shared folder goes into the backup in both spellings it may exist in: the documents under
// "Dokumenty" and the pictures an older version stored under "DOKUMENTY". A link in it is left out,
// and so is what it points to.
TEST_F(ZalohovaniTest, ArchiveTakesTheFirmsSharedFolderInBothSpellingsWithoutLinks) {
    const QString data = Session().DataFolder;
    auto put = [](const QString& path, const char* text) {
        QDir().mkpath(QFileInfo(path).path());
        WriteText(path, text);
    };
    put(data + "Dokumenty/DEMO/12/smlouva.odt", "smlouva");
    put(data + "Dokumenty/DEMO/Nabidky/7/vykres.pdf", "výkres");
    put(data + "DOKUMENTY/DEMO/OBRAZKY/kabel.jpg", "obrázek");
    put(data + "Dokumenty/JINA/cizi.odt", "jiná firma");
    put(PathOf("mimo/tajne.txt"), "mimo data");
    ASSERT_TRUE(QFile::link(PathOf("mimo/tajne.txt"), data + "Dokumenty/DEMO/12/odkaz.txt"));
    ASSERT_TRUE(QFile::link(PathOf("mimo"), data + "Dokumenty/DEMO/slozka"));

    const QString archive = Backup(false);
    TZipError error;
    EXPECT_EQ(ZipMemberNames(archive, &error),
              (QStringList{"info.ini", "DEMO.MDB", "Dokumenty/DEMO/12/smlouva.odt",
                           "Dokumenty/DEMO/Nabidky/7/vykres.pdf", "DOKUMENTY/DEMO/OBRAZKY/kabel.jpg"}));
    EXPECT_EQ(ReadAll(Unpack(archive, "DOKUMENTY/DEMO/OBRAZKY/kabel.jpg")), QByteArray("obrázek"));
}

TEST_F(ZalohovaniTest, ChoicesOfTheBackupPageAreRememberedAndTheFolderFollowsTheStandardChoice) {
    Session().BackupToStandardFolder = true;
    Session().BackupUserFolder = PathOf("vlastni/");
    QDir().mkpath(Session().BackupUserFolder);
    TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
    EXPECT_EQ(window.edtProvestSlozka->text(), Session().BackupFolder);
    EXPECT_FALSE(window.edtProvestSlozka->isEnabled());
    EXPECT_TRUE(window.btnVyjmout->isHidden());
    window.chckProvestdoStand->click();
    EXPECT_EQ(window.edtProvestSlozka->text(), Session().BackupUserFolder);
    EXPECT_TRUE(window.edtProvestSlozka->isEnabled());
    const QString typed = PathOf("jinam/");
    QDir().mkpath(typed);
    window.edtProvestSlozka->setText(typed);
    window.chckProvestSpolecne->setChecked(true);
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(kCreated);
    EXPECT_FALSE(window.CreateBackup());
    EXPECT_TRUE(QFile::exists(typed + "05-03-2024_DEMO_1.zbf"));
    EXPECT_FALSE(Session().BackupToStandardFolder);
    EXPECT_TRUE(Session().BackupCommonData);
    EXPECT_EQ(Session().BackupUserFolder, typed);
}

TEST_F(ZalohovaniTest, RefusedBackupsKeepTheWindowOpenAndTheCounter) {
    const QString folder = PathOf("plna/");
    QDir().mkpath(folder);
    for (int n = 1; n <= kMaxBackupNumber; ++n)
        WriteText(folder + QString("05-03-2024_DEMO_%1.zbf").arg(n), "x");
    const QString last = folder + "05-03-2024_DEMO_999.zbf";
    struct Case {
        const char* name;
        QString folder;
        TExpectedDialog expected;
        bool tempReadOnly = false;
    };
    const QString temp = Session().PrivateTempFolder;
    const Case kCases[] = {
        {"missing folder", PathOf("neni/"),
         TExpectedDialog::Error(
             QString::fromUtf8("Složka pro zálohování neexistuje - zadejte platnou složku."))},
        {"overwrite of the last number declined", folder,
         TExpectedDialog::Question(
             "Soubor " + last + QString::fromUtf8(" již existuje, opravdu ho chcete přepsat ?"), false)},
        {"the temporary folder refuses the description", PathOf(""),
         TExpectedDialog::Error(QString::fromUtf8("Chyba : nelze vytvořit TEMP soubor ") + temp + "info.ini"),
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Session().BackupToStandardFolder = false;
        Session().BackupUserFolder = c.folder;
        Session().BackupCounter = 7;
        TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
        TScriptedDialogs dialogs;
        dialogs.Expect(c.expected);
        if (c.tempReadOnly) QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        {
            std::optional<TFilePermissionsApply> asAUser;
            if (c.tempReadOnly) asAUser.emplace();
            EXPECT_TRUE(window.CreateBackup());
        }
        QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dialogs.Verify();
        EXPECT_EQ(Session().BackupCounter, 7);
    }
    EXPECT_EQ(ReadAll(last), "x");

    // Accepted, the last number is written anew.
    Session().BackupUserFolder = folder;
    TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8("opravdu ho chcete přepsat"), true).ExpectInformation(kCreated);
    EXPECT_FALSE(window.CreateBackup());
    TZipError error;
    EXPECT_EQ(ZipMemberNames(last, &error).value(0), "info.ini");
}

// The archive is written minutes after the files were listed. Another station swaps a folder of the
// firm's shared folder for a link to the user's own documents, right after the backup reached that
// folder, at each time it reaches it: the archive never takes the user's file. Swapped before the
// file is opened, the backup fails and names the file; swapped once it is open, the firm's own file
// goes into the archive.
TEST_F(ZalohovaniTest, ASharedFolderSwappedWhileTheArchiveIsWrittenPutsNothingOfTheUsersIntoIt) {
    const QString folder = Session().DataFolder + "Dokumenty/DEMO/12/";
    const QString file = folder + "smlouva.odt";
    struct Case {
        int reach;  // the swap follows this reach of the folder by the backup
        bool made;  // the archive is made
    };
    const Case kCases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {5, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.reach);
        DeleteTree(folder);
        QDir().rename(QDir::cleanPath(folder) + ".stranou", folder);
        QDir().mkpath(folder);
        WriteText(file, "firemní smlouva");
        const TOutsideFolder own(PathOf("uzivatel/Dokumenty"), {"smlouva.odt"});
        const TSwapOnReach swap(folder, own.Path(), c.reach);
        TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
        bool allTaken = false;
        const QString archive =
            NextBackupFileName(Session().BackupFolder, Session().CurrentFirm, Now(), allTaken);
        {
            TScriptedDialogs dialogs;
            if (c.made)
                dialogs.ExpectInformation(kCreated);
            else
                dialogs.ExpectError(QString::fromUtf8("Soubor %1 nelze přečíst.").arg(file))
                    .ExpectError(QString::fromUtf8("Při vytváření záložního souboru ") + archive);
            EXPECT_FALSE(window.CreateBackup());
        }
        EXPECT_TRUE(swap.Done());
        EXPECT_TRUE(own.Untouched());
        EXPECT_EQ(QFile::exists(archive), c.made);
        if (c.made) {
            EXPECT_EQ(ReadAll(Unpack(archive, "Dokumenty/DEMO/12/smlouva.odt")),
                      QByteArray("firemní smlouva"));
        }
    }
}

// The layouts lie in the shared folder too: a layout another station planted as a link is left out,
// and the print folder swapped for a link after the layouts were listed stops the backup rather than
// putting the user's own file into the archive under a layout's name.
TEST_F(ZalohovaniTest, ALayoutLinkedOrSwappedAwayPutsNothingOfTheUsersIntoTheArchive) {
    const QString print = Session().PrintFolder;
    WriteText(print + "MojeNabidka.frx", "vlastní sestava");
    const TOutsideFolder own(PathOf("uzivatel/Dokumenty"), {"MojeNabidka.frx", "tajne.txt"});
    ASSERT_TRUE(QFile::link(own.Path() + "/tajne.txt", print + "Odkaz.frx"));

    const QString archive = Backup(true);
    TZipError error;
    EXPECT_EQ(ZipMemberNames(archive, &error),
              (QStringList{"info.ini", "DEMO.MDB", "Global.MDB", "MojeNabidka.frx"}));
    EXPECT_EQ(ReadAll(Unpack(archive, "MojeNabidka.frx")), QByteArray("vlastní sestava"));

    QFile::remove(print + "Odkaz.frx");
    // Reached once when the layout is looked at, again when the archive writer reads it.
    const TSwapOnReach swap(print, own.Path(), 2);
    TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
    window.chckProvestSpolecne->setChecked(true);
    bool allTaken = false;
    const QString second = NextBackupFileName(Session().BackupFolder, Session().CurrentFirm, Now(), allTaken);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8("Soubor %1 nelze přečíst.").arg(print + "MojeNabidka.frx"))
            .ExpectError(QString::fromUtf8("Při vytváření záložního souboru ") + second);
        EXPECT_FALSE(window.CreateBackup());
    }
    EXPECT_TRUE(swap.Done());
    EXPECT_TRUE(own.Untouched());
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(ZalohovaniTest, InterruptedBackupSaysSoAndLeavesNoArchive) {
    TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
    const QString archive = Session().BackupFolder + "05-03-2024_DEMO_1.zbf";
    // The working window's "<zrušit>" sets the flag; the zip layer hears it at its next report.
    Session().WorkingCancelled = true;
    TScriptedDialogs dialogs;
    dialogs.ExpectError("").ExpectError(QString::fromUtf8("Při vytváření záložního souboru ") + archive +
                                        QString::fromUtf8(" došlo k chybě."));
    EXPECT_FALSE(window.CreateBackup());
    dialogs.Verify();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_FALSE(QFile::exists(Session().PrivateTempFolder + "info.ini"));
}

// The note of the archive being written cannot stand in the data folder (something else holds its
// name): the backup is made all the same, the log says it went without its note, and what held the
// name is left alone.
TEST_F(ZalohovaniTest, BackupWhoseNoteCannotBeWrittenIsMadeAllTheSame) {
    const QString note = Session().DataFolder + "~zaloha.jrn";
    ASSERT_TRUE(QDir().mkpath(note + "/obsah"));
    TLogCapture log;
    const QString archive = Backup(false);
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_TRUE(log.Mentions(archive)) << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(QDir(note + "/obsah").exists());
    QDir(note).removeRecursively();
}

TEST_F(ZalohovaniTest, ListShowsThisProgramsArchivesNewestFirst) {
    for (int id : {5, 7, 6}) {
        Session().BackupCounter = id;
        Backup(id == 7);
    }
    CraftArchive("cizi.zbf", {{"Program", "XY"}, {"AgendaFile", "DEMO.MDB"}, {"ID", "99"}},
                 {{"DEMO.MDB", "x"}});
    CraftArchive("bezpopisu.zbf", {}, {{"DEMO.MDB", "x"}});
    CraftArchive("bezfirmy.zbf", {{"Program", "vn"}, {"ID", "98"}}, {{"DEMO.MDB", "x"}});
    WriteText(Session().BackupFolder + "poskozeny.zbf", "tohle není zip");

    TfrmZalohovani window(TfrmZalohovani::tsObnoveni);
    TScriptedDialogs dialogs;
    // The damaged archive is named, with what is wrong with it, and left out.
    dialogs.ExpectError(Session().BackupFolder + "poskozeny.zbf");
    EXPECT_EQ(window.ListBackups(Session().BackupFolder), 0);
    dialogs.Verify();
    TMemTable& list = window.mtZalSoubory;
    QList<int> ids;
    for (list.First(); !list.Eof(); list.Next()) ids.append(list.FieldByName("IDZal")->AsInteger());
    EXPECT_EQ(ids, QList<int>({7, 6, 5}));
    list.First();
    // Named as the file is: the names of this system's files differ by their case.
    EXPECT_EQ(list.FieldByName("Soubor")->AsString(), "05-03-2024_DEMO_2.zbf");
    EXPECT_EQ(list.FieldByName("SouborPlny")->AsString(), Session().BackupFolder + "05-03-2024_DEMO_2.zbf");
    EXPECT_EQ(list.FieldByName("AgendaName")->AsString(), main_->lblAgendaName->text());
    EXPECT_EQ(list.FieldByName("DatumCas")->AsString(), "5.3.2024 14:30:15");
    EXPECT_EQ(list.FieldByName("Verze")->AsString(), "3.00");
    EXPECT_TRUE(list.FieldByName("Global")->AsBoolean());
    EXPECT_TRUE(list.FieldByName("FRM")->AsBoolean());
    list.Next();
    EXPECT_FALSE(list.FieldByName("Global")->AsBoolean());

    EXPECT_EQ(window.ListBackups(PathOf("neni/")), -1);
    EXPECT_TRUE(window.mtZalSoubory.IsEmpty());
}

TEST_F(ZalohovaniTest, RestoreBringsBackTheFirmTheMainDatabaseAndTheLayouts) {
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "verze 1");
    const int addresses = FirmValue("SELECT COUNT(*) FROM Adresar").toInt();
    ASSERT_GT(addresses, 0);
    Backup(true);
    MainData().ADOConAgenda.Execute("DELETE FROM Adresar");
    MainData().ADOConGlobal.Execute("DELETE FROM KonfigTab");
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "verze 2");
    WriteText(Session().PrintFolder + "Dalsi.frx", "jen po záloze");

    CloseConnections();
    EXPECT_FALSE(Restore(true, true, true));
    OpenConnections();
    EXPECT_EQ(FirmValue("SELECT COUNT(*) FROM Adresar").toInt(), addresses);
    EXPECT_EQ(MainData().ADOConGlobal.OpenRowset("SELECT COUNT(*) FROM KonfigTab")->Value(0, 0).toInt(), 1);
    EXPECT_EQ(ReadAll(Session().PrintFolder + "MojeNabidka.frx"), "verze 1");
    // Layouts the backup did not hold are the user's and stay.
    EXPECT_EQ(ReadAll(Session().PrintFolder + "Dalsi.frx"), QString::fromUtf8("jen po záloze").toUtf8());
    // Nothing of the exchange is left behind.
    const QStringList leftovers = QDir(Session().DataFolder).entryList({"*~"}, QDir::Files) +
                                  QDir(Session().PrintFolder).entryList({"*~"}, QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(", ").toStdString();
    EXPECT_FALSE(QDir(Session().PrivateTempFolder + "ZALOHA_OBNOVA").exists());
}

TEST_F(ZalohovaniTest, ALinkPlantedAsTheStagingFolderIsRemovedAndWhatItPointsToStays) {
    const int addresses = FirmValue("SELECT COUNT(*) FROM Adresar").toInt();
    Backup(true);
    MainData().ADOConAgenda.Execute("DELETE FROM Adresar");
    const TPlantedLink planted(PathOf("cizi dokumenty"), Session().PrivateTempFolder + "ZALOHA_OBNOVA");

    CloseConnections();
    EXPECT_FALSE(Restore(true, false, false));
    OpenConnections();
    EXPECT_TRUE(planted.Intact());
    EXPECT_EQ(FirmValue("SELECT COUNT(*) FROM Adresar").toInt(), addresses);
    EXPECT_FALSE(QFileInfo(Session().PrivateTempFolder + "ZALOHA_OBNOVA").isSymLink());
}

TEST_F(ZalohovaniTest, BackupOfAnotherFirmReplacesTheOpenFirmUnderItsOwnName) {
    const int items = FirmValue("SELECT COUNT(*) FROM Zasoby").toInt();
    ASSERT_GT(items, 0);
    Backup(false);
    CloseConnections();
    BuildEmptyFirmTemplate(Session().DataFolder + "NOVA.MDB");
    Session().CurrentFirm = "NOVA";
    EXPECT_FALSE(Restore(true, false, false));
    MainData().ADOConAgenda.Open(Session().DataFolder + "NOVA.MDB");
    EXPECT_EQ(FirmValue("SELECT COUNT(*) FROM Zasoby").toInt(), items);
    EXPECT_TRUE(QDir(Session().DataFolder).entryList({"*~"}, QDir::Files).isEmpty());
}

// A firm's file may carry any name the data folder holds, brackets included; its backup restores.
TEST_F(ZalohovaniTest, FirmWhoseNameHoldsBracketsIsRestoredFromItsBackup) {
    const int items = FirmValue("SELECT COUNT(*) FROM Zasoby").toInt();
    ASSERT_GT(items, 0);
    CloseConnections();
    const QString firm = "STARA [2019]";
    const QString file = Session().DataFolder + firm + ".MDB";
    ASSERT_TRUE(QFile::copy(Session().DataFolder + "DEMO.MDB", file));
    Session().CurrentFirm = firm;
    Backup(false);
    ASSERT_TRUE(QFile::remove(file));
    BuildEmptyFirmTemplate(file);

    EXPECT_FALSE(Restore(true, false, false));
    MainData().ADOConAgenda.Open(file);
    EXPECT_EQ(FirmValue("SELECT COUNT(*) FROM Zasoby").toInt(), items);
}

TEST_F(ZalohovaniTest, UnsafeOrForeignArchiveContentsChangeNothing) {
    const QByteArray mainDb = ReadAll(Session().DataFolder + "Global.MDB");
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> info;
        QList<std::pair<QString, QByteArray>> members;
        bool global;
        bool layouts;
        QString message;
    };
    const QList<std::pair<QString, QString>> ownFirm = {
        {"Program", "VN"}, {"AgendaFile", "DEMO.MDB"}, {"Global", "1"}, {"FRM", "1"}, {"ID", "1"}};
    const Case kCases[] = {
        {"a firm member that climbs out",
         {{"Program", "VN"}, {"AgendaFile", "../x"}, {"ID", "1"}},
         {{"../x", "zlo"}},
         false,
         false,
         QString::fromUtf8(kZipUnsafeNameText).arg("../x")},
        {"a layout that climbs out",
         ownFirm,
         {{"DEMO.MDB", ReadAll(Session().DataFolder + "DEMO.MDB")}, {"..\\zlo.frx", "zlo"}},
         false,
         true,
         QString::fromUtf8(kZipUnsafeNameText).section(':', 0, 0)},
        {"a firm member that is no database",
         ownFirm,
         {{"DEMO.MDB", "tohle není databáze"}},
         false,
         false,
         QString::fromUtf8("Soubor DEMO.MDB ze záložního souboru není databází firmy.")},
        {"the main database in place of the firm",
         ownFirm,
         {{"DEMO.MDB", mainDb}},
         false,
         false,
         QString::fromUtf8("není databází firmy")},
        {"a firm database in place of the main one",
         ownFirm,
         {{"DEMO.MDB", ReadAll(Session().DataFolder + "DEMO.MDB")},
          {"Global.MDB", ReadAll(Session().DataFolder + "DEMO.MDB")}},
         true,
         false,
         QString::fromUtf8("není globální databází programu")},
        {"no firm member at all", ownFirm, {{"JINA.MDB", "x"}}, false, false, "neobsahuje soubor DEMO.MDB"},
    };
    CloseConnections();
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "moje");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QDir(Session().BackupFolder).removeRecursively();
        QDir().mkpath(Session().BackupFolder);
        CraftArchive("podvrh.zbf", c.info, c.members);
        const QByteArray firmBefore = ReadAll(Session().DataFolder + "DEMO.MDB");
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(kOverwriteWarning, true);
        dialogs.ExpectError(c.message);
        TfrmZalohovani window(TfrmZalohovani::tsObnoveni);
        ASSERT_EQ(window.ListBackups(Session().BackupFolder), 0);
        OnNextModal([&](QWidget* modal) {
            auto* choice = qobject_cast<TfrmZalObnov*>(modal);
            ASSERT_NE(choice, nullptr);
            choice->chckObnovitGlobal->setChecked(c.global);
            choice->chckObnovitFRM->setChecked(c.layouts);
            choice->btnOk->click();
        });
        EXPECT_TRUE(window.RestoreBackup());
        dialogs.Verify();
        ASSERT_FALSE(dialogs.Shown().empty());
        EXPECT_TRUE(dialogs.Shown().back().text.contains(kUnchanged));
        EXPECT_EQ(ReadAll(Session().DataFolder + "DEMO.MDB"), firmBefore);
        EXPECT_EQ(ReadAll(Session().DataFolder + "Global.MDB"), mainDb);
        EXPECT_EQ(ReadAll(Session().PrintFolder + "MojeNabidka.frx"), "moje");
        EXPECT_FALSE(QDir(Session().PrivateTempFolder + "ZALOHA_OBNOVA").exists());
    }
}

TEST_F(ZalohovaniTest, OneFileThatCannotBeReplacedLeavesEveryFileAsItWas) {
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "verze 1");
    Backup(true);
    MainData().ADOConAgenda.Execute("DELETE FROM Adresar");
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "verze 2");
    CloseConnections();
    const QByteArray firmBefore = ReadAll(Session().DataFolder + "DEMO.MDB");
    const QByteArray mainBefore = ReadAll(Session().DataFolder + "Global.MDB");

    // The layouts come last; the print folder refuses them.
    QFile::setPermissions(Session().PrintFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        TFilePermissionsApply applied;
        EXPECT_TRUE(Restore(true, true, true, {TExpectedDialog::Error(QString::fromUtf8("nelze přepsat"))}));
    }
    QFile::setPermissions(Session().PrintFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadAll(Session().DataFolder + "DEMO.MDB"), firmBefore);
    EXPECT_EQ(ReadAll(Session().DataFolder + "Global.MDB"), mainBefore);
    EXPECT_EQ(ReadAll(Session().PrintFolder + "MojeNabidka.frx"), "verze 2");
    EXPECT_TRUE(QDir(Session().DataFolder).entryList({"*~"}, QDir::Files).isEmpty());
}

// The run lets the window breathe; the user clicks on it meanwhile: the folder's check box, whose
// list would offer OK again, and OK. Only the one restore runs.
TEST_F(ZalohovaniTest, NoSecondRunStartsWhileARestoreRuns) {
    Backup(false);
    CloseConnections();
    // The standard folder, when ticked, lists the archive: the click would rebuild the list.
    Session().BackupToStandardFolder = false;
    Session().BackupUserFolder = Session().BackupFolder;
    TfrmZalohovani window(TfrmZalohovani::tsObnoveni);
    ASSERT_EQ(window.ListBackups(Session().BackupFolder), 0);
    window.btnOk->setEnabled(true);
    int choices = 0;
    TModalDriver driver;
    driver.On("frmZalObnov", [&](QWidget* modal) {
        ++choices;
        qobject_cast<TfrmZalObnov*>(modal)->btnOk->click();
    });
    bool clicked = false;
    QObject::connect(window.pbZaloha, &QProgressBar::valueChanged, &window, [&] {
        if (clicked) return;
        clicked = true;
        window.chckObnovitZeStand->click();
        window.btnOk->click();
        window.btnVyjmout->click();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(kOverwriteWarning, true);
    window.btnOk->click();
    dialogs.Verify();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.chckObnovitZeStand->isChecked());
    EXPECT_TRUE(window.pgcZalohovani->isEnabled());
}

TEST_F(ZalohovaniTest, ChoiceOfWhatToRestore) {
    TfrmZalObnov onlyFirm("Aktivní", "Ze zálohy", false, false);
    EXPECT_TRUE(onlyFirm.chckObnovitAgendu->isChecked());
    EXPECT_FALSE(onlyFirm.chckObnovitGlobal->isChecked());
    EXPECT_FALSE(onlyFirm.chckObnovitGlobal->isEnabled());
    EXPECT_FALSE(onlyFirm.chckObnovitFRM->isEnabled());

    TfrmZalObnov all("Aktivní", "Ze zálohy", true, true);
    EXPECT_TRUE(all.chckObnovitGlobal->isEnabled());
    EXPECT_TRUE(all.chckObnovitFRM->isEnabled());
    all.chckObnovitAgendu->setChecked(false);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8("Musíte vybrat, která data chcete obnovit."));
        all.btnOk->click();
        dialogs.Verify();
        EXPECT_EQ(all.result(), QDialog::Rejected);
    }
    all.chckObnovitFRM->setChecked(true);
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(
        QString::fromUtf8("Varování: vybraná stávající data budou nenávratně přepsána -  opravdu "
                          "chcete pokračovat ?"),
        false);
    all.btnOk->click();
    EXPECT_EQ(all.result(), QDialog::Rejected);
}

// The firm's database holds the price list with its purchase prices, margins, rabats and the way each
// sale price is recalculated, none of which a user without the right to see purchase prices may set:
// the restore of it is refused to him before anything is touched, while the layouts stay his to
// restore, and the owner restores the firm as before.
TEST_F(ZalohovaniTest, AUserWithoutThePurchasePriceRightRestoresNoFirmDatabase) {
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "verze 1");
    Backup(true);
    const QString item =
        "SELECT Marze, NakCena, Prepocitat FROM Zasoby WHERE ID = (SELECT MIN(ID) FROM Zasoby)";
    MainData().ADOConAgenda.Execute(
        "UPDATE Zasoby SET Marze = 33, NakCena = 77, Prepocitat = True WHERE ID = (SELECT MIN(ID) FROM "
        "Zasoby)");
    WriteText(Session().PrintFolder + "MojeNabidka.frx", "verze 2");
    auto stored = [&] {
        const auto rows = MainData().ADOConAgenda.OpenRowset(item);
        return QVariantList{rows->Value(0, 0), rows->Value(0, 1), rows->Value(0, 2)};
    };
    const QVariantList before = stored();
    ASSERT_EQ(before.at(0).toDouble(), 33);
    Session().CurrentUser.NakupniCeny_AR = false;

    {
        CloseConnections();
        TfrmZalohovani window(TfrmZalohovani::tsObnoveni);
        ASSERT_EQ(window.ListBackups(Session().BackupFolder), 0);
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kPurchasePricingRight));
        bool left = false;
        OnNextModal([&](QWidget* modal) {
            auto* choice = qobject_cast<TfrmZalObnov*>(modal);
            ASSERT_NE(choice, nullptr);
            choice->chckObnovitAgendu->setChecked(true);
            choice->chckObnovitFRM->setChecked(true);
            choice->btnOk->click();
            // Refused, the choice stays open for another one.
            left = choice->isVisible();
            choice->btnStorno->click();
        });
        EXPECT_TRUE(window.RestoreBackup());
        dialogs.Verify();
        EXPECT_TRUE(left);
        OpenConnections();
    }
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(ReadAll(Session().PrintFolder + "MojeNabidka.frx"), "verze 2");

    // The layouts alone touch no price: he restores them.
    CloseConnections();
    EXPECT_FALSE(Restore(false, false, true));
    OpenConnections();
    EXPECT_EQ(ReadAll(Session().PrintFolder + "MojeNabidka.frx"), "verze 1");
    EXPECT_EQ(stored(), before);

    // The owner brings the firm back as it was backed up.
    Session().CurrentUser.NakupniCeny_AR = true;
    CloseConnections();
    EXPECT_FALSE(Restore(true, false, false));
    OpenConnections();
    EXPECT_NE(stored().at(0).toDouble(), 33);
}

TEST_F(ZalohovaniTest, DeletingAnArchiveAsksAndTakesItsRowAway) {
    Backup(false);
    const QString archive = Session().BackupFolder + "05-03-2024_DEMO_1.zbf";
    TfrmZalohovani window(TfrmZalohovani::tsObnoveni);
    ASSERT_EQ(window.ListBackups(Session().BackupFolder), 0);
    const QString question = "Opravdu chcete smazat soubor " + archive +
                             QString::fromUtf8(" ?\r\rPozor: tato operace je nevratná!");
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(question, false);
        window.btnVyjmout->click();
    }
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_EQ(window.mtZalSoubory.RecordCount(), 1);
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(question, true);
    window.btnVyjmout->click();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_TRUE(window.mtZalSoubory.IsEmpty());
    EXPECT_FALSE(window.btnOk->isEnabled());
}

// A backup onto a disk that fills up once the archive is begun says that the archive could not be
// written, not that something could not be read, and leaves no archive. The firm is a small one: the
// library keeps all of its member in a buffer and finds the failure only when it moves back to
// complete the member's header, which it reports as a failed seek.
TEST_F(ZalohovaniTest, BackupOntoAFullDiskSaysThatWritingFailed) {
    CloseConnections();
    Session().CurrentFirm = "MALA";
    WriteText(Session().DataFolder + "MALA.MDB", "malá firma");
    TfrmZalohovani window(TfrmZalohovani::tsVytvoreni);
    const QString archive = Session().BackupFolder + "05-03-2024_MALA_1.zbf";
    std::optional<TFileSizeLimit> full;
    // The archive's first report of progress, as it begins the firm: from then on no file may grow.
    QObject::connect(window.pbZaloha, &QProgressBar::valueChanged, &window, [&] {
        if (!full) full.emplace(0);
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8("Archiv ZIP se nepodařilo zapsat."))
        .ExpectError(QString::fromUtf8("Při vytváření záložního souboru ") + archive +
                     QString::fromUtf8(" došlo k chybě."));
    EXPECT_FALSE(window.CreateBackup());
    ASSERT_TRUE(full.has_value());
    full.reset();
    dialogs.Verify();
    EXPECT_TRUE(QDir(Session().BackupFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The main database gone from the data folder while the program runs (the station still holds it
// open): the backup names the missing file, and opening the databases again after the window says
// in Czech why the main one did not open. The engine's words for a missing file are not the user's.
TEST_F(ZalohovaniTest, AMissingMainDatabaseIsToldInCzech) {
    const QString mainDb = Session().DataFolder + "Global.MDB";
    ASSERT_TRUE(QFile::remove(mainDb));
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8("Soubor %1 neexistuje.").arg(mainDb))
        .ExpectError(QString::fromUtf8("Při vytváření záložního souboru "))
        .ExpectError(
            QString::fromUtf8("Databázi %1 se nepodařilo znovu otevřít: soubor neexistuje.").arg(mainDb));
    TModalDriver driver;
    driver.On("frmZalohovani", [](QWidget* window) {
        auto* backup = qobject_cast<TfrmZalohovani*>(window);
        ASSERT_NE(backup, nullptr);
        backup->chckProvestSpolecne->setChecked(true);
        backup->btnOk->click();
    });
    EXPECT_FALSE(ShowBackupDialog(true));
    dialogs.Verify();
    for (const TShownDialog& shown : dialogs.Shown())
        EXPECT_FALSE(shown.text.contains("Could not")) << shown.text.toStdString();
    EXPECT_TRUE(MainData().ADOConAgenda.Connected());
}

// The description of an archive is read only as far as a description can reach: one of 64 MB is
// taken for a damaged archive and never unpacked into the temporary folder.
TEST_F(ZalohovaniTest, AnOversizedDescriptionIsTakenForADamagedArchiveAndNeverUnpacked) {
    const QByteArray info =
        "[MAIN]\r\nProgram=VN\r\nAgendaFile=DEMO.MDB\r\nID=9\r\nName=" + QByteArray(64 * 1024 * 1024, 'x') +
        "\r\n";
    const QString archive = CraftArchive("obri.zbf", {}, {{"info.ini", info}, {"DEMO.MDB", "x"}});
    TfrmZalohovani window(TfrmZalohovani::tsObnoveni);
    TScriptedDialogs dialogs;
    dialogs.ExpectError(archive);
    EXPECT_EQ(window.ListBackups(Session().BackupFolder), 0);
    dialogs.Verify();
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_TRUE(dialogs.Shown().back().text.contains(QString::fromUtf8("poškozený")))
        << dialogs.Shown().back().text.toStdString();
    EXPECT_TRUE(window.mtZalSoubory.IsEmpty());
    EXPECT_FALSE(QFile::exists(Session().PrivateTempFolder + "info.ini"));
}

// A station whose print folder held "Moje.frx" and "MOJE.FRX" put both into its backup, and this
// program finds one file under both. Restored over a print folder with "Moje.frx", the layout is
// replaced whole by one of them (the one of exactly its name, else the first) or, when the way back
// fails too, left for the next start to put back; what the user reads is true either way.
TEST_F(ZalohovaniTest, LayoutsWhoseNamesDifferOnlyInCaseRestoreAsOneFileAndTheMessageIsTrue) {
    const QString layout = Session().PrintFolder + "Moje.frx";
    const QString other = Session().PrintFolder + "Vlastni.xls";
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> layouts;  // in archive order
        bool wayBackFails;
        QByteArray expected;  // the layout once the program has started again
    };
    const Case kCases[] = {
        {"the exact name among them",
         {{"MOJE.FRX", "velkými"}, {"Moje.frx", "přesně"}, {"Vlastni.xls", "nová"}},
         false,
         "přesně"},
        {"only other cases",
         {{"MOJE.FRX", "velkými"}, {"moje.FRX", "jinak"}, {"Vlastni.xls", "nová"}},
         false,
         "velkými"},
        {"a way back that fails",
         {{"Moje.frx", "přesně"}, {"MOJE.FRX", "velkými"}, {"Vlastni.xls", "nová"}},
         true,
         "původní"},
    };
    const QByteArray firm = ReadAll(Session().DataFolder + "DEMO.MDB");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QDir(Session().BackupFolder).removeRecursively();
        QDir().mkpath(Session().BackupFolder);
        CraftArchive(
            "dva.zbf",
            {{"Program", "VN"}, {"AgendaFile", "DEMO.MDB"}, {"Global", "0"}, {"FRM", "1"}, {"ID", "1"}},
            QList<std::pair<QString, QByteArray>>{{"DEMO.MDB", firm}} + c.layouts);
        WriteText(layout, "původní");
        WriteText(other, "původní");
        terminations_ = 0;
        ResetProgramTermination();

        // The layouts go in the archive's order: the folder standing where the second one's old file
        // would be set aside refuses that rename; the way back then puts the second back (step 6)
        // and the first (step 7), whose name a folder has taken meanwhile.
        const QString blocker = other + kSwapKeptSuffix;
        if (c.wayBackFails) QDir().mkpath(blocker + "/x");
        int steps = 0;
        TFileSwap::BeforeStep = [&] {
            if (!c.wayBackFails || ++steps != 7) return;
            QFile::remove(layout);
            QDir().mkpath(layout + "/x");
        };
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(kOverwriteWarning, true);
        if (c.wayBackFails)
            dialogs.ExpectError(QString::fromUtf8("Soubor %1 nelze přepsat.").arg(other));
        else
            dialogs.ExpectInformation(kRestoreDone);
        TModalDriver driver;
        driver
            .On("frmZalohovani",
                [](QWidget* window) {
                    auto* restore = qobject_cast<TfrmZalohovani*>(window);
                    ASSERT_NE(restore, nullptr);
                    restore->btnOk->click();
                    // A run that keeps the window open has told the user something untrue already.
                    if (restore->isVisible()) restore->reject();
                })
            .On("frmZalObnov", [](QWidget* window) {
                auto* choice = qobject_cast<TfrmZalObnov*>(window);
                ASSERT_NE(choice, nullptr);
                choice->chckObnovitAgendu->setChecked(false);
                choice->chckObnovitFRM->setChecked(true);
                choice->btnOk->click();
            });
        EXPECT_FALSE(ShowBackupDialog(false));
        TFileSwap::BeforeStep = nullptr;
        dialogs.Verify();
        EXPECT_EQ(terminations_, 1);
        for (const TShownDialog& shown : dialogs.Shown()) EXPECT_FALSE(shown.text.contains(kUnchanged));
        if (c.wayBackFails) {
            ASSERT_EQ(dialogs.Shown().size(), 2u);
            const QString told = dialogs.Shown().back().text;
            EXPECT_TRUE(told.contains(QString::fromUtf8("Soubor %1 se nepodařilo vrátit").arg(layout)))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromUtf8("při příštím spuštění"))) << told.toStdString();
            // Nothing opens over files that are not whole.
            EXPECT_FALSE(MainData().ADOConAgenda.Connected());
            QDir(layout).removeRecursively();
            QDir(blocker).removeRecursively();
            TLogCapture log;
            Restart(false);
        }
        EXPECT_EQ(ReadAll(layout), c.expected);
        EXPECT_EQ(ReadAll(other), c.wayBackFails ? QByteArray("původní") : QByteArray("nová"));
        const QStringList named = QDir(Session().PrintFolder).entryList({"moje.frx"}, QDir::Files);
        EXPECT_EQ(named, QStringList{"Moje.frx"});
        EXPECT_TRUE(SwapLeftovers().isEmpty()) << SwapLeftovers().join(", ").toStdString();
    }
}
