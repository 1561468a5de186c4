#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <stdexcept>

#include "app/Startup.h"
#include "common/FilePermissions.h"
#include "common/LockHolder.h"
#include "common/LogCapture.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/CommonUtils.h"
#include "core/ExclusiveLock.h"
#include "core/Login.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "core/VyberLocNet.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Presence.h"
#include "platform/files/FileSwap.h"
#include "platform/text/FormatSettings.h"

namespace {

const QString kNoFirmChosen = QString::fromUtf8("Nebyla vybrána žádná firma, program bude ukončen.");
const QString kProgramLocked = QString::fromUtf8("Na některé stanici v síti nyní probíhá operace");

class StartupTest : public ProgramFixture {
public:
    void SetKonfig(const QString& sql) {
        TADOConnection con;
        con.Open(Session().DataFolder + "Global.MDB");
        con.Execute(sql);
        con.Close();
        ProbePresence(PresenceFileOf(Session().DataFolder + "Global.MDB"));
    }
    void CopyMainDatabase() {
        QFile::copy(Session().ProgramFolder + "Res/0002.res", Session().DataFolder + "Global.MDB");
    }
};

TEST_F(StartupTest, FirstStartMakesTheDatabasesAndOpensTheDemonstrationFirm) {
    QFile::remove(Session().ProgramFolder + kProgramIniName);
    int asked = 0;
    ExecDataFolderDialog = [&](TfrmVyberLocNet& window) {
        ++asked;
        window.rbLokalni->setChecked(true);
        return static_cast<int>(QDialog::Accepted);
    };
    TScriptedDialogs dialogs;
    ASSERT_FALSE(RunStartup());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Session().DataFolder, UserData() + "DATA/");
    EXPECT_EQ(Session().BackupFolder, UserData() + "ZALOHY/");
    EXPECT_TRUE(QFile::exists(Session().DataFolder + "Global.MDB"));
    EXPECT_TRUE(QFile::exists(Session().DataFolder + "DEMO.MDB"));
    EXPECT_TRUE(QFile::exists(Session().DataFolder + "index.rpo"));
    EXPECT_FALSE(Session().RunPrgFirst);
    EXPECT_FALSE(Session().RunPrgSetup);
    EXPECT_EQ(Session().CurrentFirm, "DEMO");
    EXPECT_TRUE(MainData().ADOConAgenda.Connected());
    EXPECT_EQ(main_->lblAgendaName->text(), QString::fromUtf8("DEMO - fiktivní firma"));
    EXPECT_EQ(main_->lblProgramVer->text(), "Verze 3.00");
    EXPECT_EQ(Session().LastPostalCodeID, 1);
    EXPECT_EQ(Session().LastPostalCodeSort, "PSC");
    // The program note for every firm is on the desktop; the one for the firm FIRMA is not.
    ASSERT_EQ(MainData().mtPoznSeznam.RecordCount(), 1);
    EXPECT_EQ(MainData().mtPoznSeznam.FieldByName("ID")->AsInteger(), -1001);

    // The profile saved at the end names the firm, and the next start goes straight to it.
    SaveUserProfileAndExit();
    EXPECT_EQ(terminations_, 1);
    EXPECT_EQ(ReadIni("CONFIG", "LastDBName"), "DEMO");
    EXPECT_EQ(ReadIni("CONFIG", "RunPrgFirst"), "0");
    EXPECT_EQ(ReadIni("PATH", "DataPath"), UserData() + "DATA/");
    EXPECT_EQ(ProgramIniPath(), Folder() + "home/.config/Varnobis/" + kProgramIniName);
    EXPECT_FALSE(QFile::exists(Session().ProgramFolder + kProgramIniName));
}

// Each way the start ends early: what the user is told, and that the program goes no further.
TEST_F(StartupTest, StartEndsWithItsMessage) {
    struct Case {
        const char* name;
        std::function<void(StartupTest&)> arrange;
        TExpectedDialog expected;
    };
    const Case kCases[] = {
        {"main template missing",
         [](StartupTest&) { QFile::remove(Session().ProgramFolder + "Res/0002.res"); },
         TExpectedDialog::Error(QString::fromUtf8("Nebyl nalezen zdrojový soubor ") + "%prog%Res/0002.res" +
                                QString::fromUtf8(" Proveďte reinstalaci programu!"))},
        {"main database newer than the program",
         [](StartupTest& t) {
             t.CopyMainDatabase();
             t.SetKonfig("UPDATE Verze SET VerID = 7");
         },
         TExpectedDialog::Warning(NewerMainDatabaseMessage(7))},
        {"main database unreadable",
         [](StartupTest&) { WriteText(Session().DataFolder + "Global.MDB", QByteArray(4096, 'x')); },
         TExpectedDialog::Error(
             QString::fromUtf8("Při pokusu o připojení hlavní databáze došlo k následující chybě:\r\r"))},
        {"last firm missing, no firm chosen",
         [](StartupTest& t) {
             t.WriteIni("CONFIG", "LastDBName", "ZMIZELA");
             ExecFirmListDialog = [](TfrmSeznamFirem&) { return static_cast<int>(QDialog::Rejected); };
         },
         TExpectedDialog::Information(kNoFirmChosen)},
        {"a killed restore that cannot be finished",
         [](StartupTest& t) {
             t.CopyMainDatabase();
             // Killed once its journal was written, before the layout was set aside; the layouts'
             // folder can no longer be written, so the start cannot finish the exchange.
             QDir().mkpath(Session().PrintFolder);
             WriteText(Session().PrintFolder + "moje.frx", "STARY");
             WriteText(Session().PrintFolder + "moje.frx" + kSwapFreshSuffix, "NOVY");
             WriteText(RestoreJournalPath(),
                       R"({"direction":"finish","files":[{"target":"PRINT/moje.frx","existed":true}]})");
             QFile::setPermissions(Session().PrintFolder, QFile::ReadOwner | QFile::ExeOwner);
         },
         TExpectedDialog::Error(QString::fromUtf8("Obnovu dat ze záložní kopie, která byla přerušena, nelze "
                                                  "dokončit"))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange();
        c.arrange(*this);
        TExpectedDialog expected = c.expected;
        expected.fragment.replace("%prog%", Session().ProgramFolder);
        {
            // Held to the files' modes as any user is, even when the tests run as root.
            const TFilePermissionsApply modes;
            TScriptedDialogs dialogs;
            dialogs.Expect(expected);
            EXPECT_TRUE(RunStartup());
        }
        EXPECT_FALSE(MainData().ADOConAgenda.Connected());
        QFile::setPermissions(Session().PrintFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// A main database that cannot be opened is told by its cause in Czech, before the hint.
TEST_F(StartupTest, AMainDatabaseThatCannotBeOpenedIsToldByItsCause) {
    struct Case {
        const char* name;
        std::function<void(StartupTest&)> spoil;
        TDatabaseFailure failure;
    };
    const QString mainDb = QStringLiteral("Global.MDB");
    const Case kCases[] = {
        {"damaged", [&](StartupTest&) { WriteText(Session().DataFolder + mainDb, QByteArray(4096, 'x')); },
         TDatabaseFailure::Damaged},
        {"unreadable",
         [&](StartupTest& t) {
             t.CopyMainDatabase();
             QFile::setPermissions(Session().DataFolder + mainDb, QFile::Permissions());
         },
         TDatabaseFailure::Unreachable},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange();
        c.spoil(*this);
        const QString cause = CapitalizeFirst(DatabaseFailureText(EDatabaseError({}, {}, c.failure)));
        {
            TFilePermissionsApply asAUser;
            TScriptedDialogs dialogs;
            dialogs.ExpectError(
                QString::fromUtf8("Při pokusu o připojení hlavní databáze došlo k následující chybě:\r\r") +
                cause + "\r\r");
            EXPECT_TRUE(RunStartup());
        }
        QFile::setPermissions(Session().DataFolder + mainDb, QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST_F(StartupTest, TheExclusiveLockStopsOnlyWhileAnotherStationHoldsIt) {
    const QString lock = Session().DataFolder + "LOCK/~program.lck";
    QDir().mkpath(Session().DataFolder + "LOCK");
    {
        LockHolder station(lock, true);
        ASSERT_TRUE(station.Start());
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(kProgramLocked);
        EXPECT_TRUE(RunStartup());
        EXPECT_FALSE(QFile::exists(Session().DataFolder + "Global.MDB"));
    }
    // The station has ended and left its file behind: the start deletes it and goes on.
    ASSERT_TRUE(QFile::exists(lock));
    TScriptedDialogs dialogs;
    EXPECT_FALSE(RunStartup());
    EXPECT_FALSE(QFile::exists(lock));
}

// Any station that can write the shared data folder can leave a restore journal or a backup note
// there. One that names the user's own files outside the folder is refused with a line in the log,
// and the start goes on with the data as they are.
TEST_F(StartupTest, AJournalOrANotePlantedInTheDataFolderRemovesNothingOutsideIt) {
    const QString undo = R"({"direction":"undo","files":[{"target":"%1","existed":false}]})";
    struct Case {
        const char* name;
        const char* file;
        QString content;
        const char* logged;
    };
    const QString documents = Folder() + "home/Documents/";
    const Case kCases[] = {
        {"journal, full path", "~obnova.jrn", undo.arg(documents + "smlouva.pdf"), "nebyl použit"},
        {"journal, climbing out", "~obnova.jrn", undo.arg("../home/Documents/smlouva.pdf"), "nebyl použit"},
        {"journal, through a folder link", "~obnova.jrn", undo.arg("odkaz/smlouva.pdf"), "nebyl použit"},
        {"note naming a document", "~zaloha.jrn", documents + "smlouva.pdf", "nebyla použita"},
        {"note naming an archive of no firm here", "~zaloha.jrn", documents + "05-03-2024_CIZI_1.zbf",
         "nebyla použita"},
    };
    const QStringList kept = {"smlouva.pdf", "smlouva.pdf.abcdef", "smlouva.pdf.backup",
                              "05-03-2024_CIZI_1.zbf.abcdef"};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange();
        QDir().mkpath(documents);
        for (const QString& name : kept) WriteText(documents + name, name.toUtf8());
        ASSERT_TRUE(QFile::link(documents, Session().DataFolder + "odkaz"));
        WriteText(Session().DataFolder + c.file, c.content.toUtf8());
        TLogCapture log;
        {
            TScriptedDialogs dialogs;
            EXPECT_FALSE(RunStartup());
        }
        for (const QString& name : kept) {
            QFile file(documents + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.readAll() == name.toUtf8())
                << name.toStdString();
        }
        EXPECT_TRUE(log.Mentions(QString::fromUtf8(c.logged))) << log.Lines().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(Session().DataFolder + c.file));
        EXPECT_TRUE(MainData().ADOConAgenda.Connected());
    }
}

// A restore exchanges the firm databases and the main database at the data folder's top and the
// layouts in PRINT/, nothing else. A journal naming anything else (a folder, a name too long for the
// exchange, a file further down) was not written by a restore: it is refused whole with a line in
// the log, every file stays, and the start goes on. Played as it stood, such a journal removed a
// file below the data folder, or failed and stopped every station's start until someone deleted it.
TEST_F(StartupTest, AJournalNamingWhatNoRestoreWritesIsRefusedAndTheStartGoesOn) {
    const QString undo = R"({"direction":"undo","files":[{"target":"%1","existed":false}]})";
    struct Case {
        const char* name;
        QString target;
        QString planted;  // a file at the target that must stay; empty: a folder or nothing stands there
    };
    const QString tooLong = QString(296, 'x') + ".MDB";
    // Fits a name, but the exchange's files beside it would not.
    const QString nearlyTooLong = QString(246, 'y') + ".MDB";
    const Case kCases[] = {
        {"the lock folder", "LOCK", {}},
        {"a name longer than any file's", tooLong, {}},
        {"a name too long for the files beside it", nearlyTooLong, nearlyTooLong},
        {"a subfolder of the layouts", "PRINT/starsi/moje.frx", "PRINT/starsi/moje.frx"},
        {"a database in a subfolder", "archiv/DEMO.MDB", "archiv/DEMO.MDB"},
        {"a document", "Dokumenty/x", "Dokumenty/x"},
        {"a layout at the top", "moje.frx", "moje.frx"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange();
        const QString data = Session().DataFolder;
        QDir().mkpath(data + "LOCK");
        if (!c.planted.isEmpty()) {
            QDir().mkpath(QFileInfo(data + c.planted).absolutePath());
            WriteText(data + c.planted, "ZUSTAVA");
        }
        WriteText(RestoreJournalPath(), undo.arg(c.target).toUtf8());
        TLogCapture log;
        {
            TScriptedDialogs dialogs;
            EXPECT_FALSE(RunStartup());
        }
        EXPECT_TRUE(log.Mentions(QString::fromUtf8("nebyl použit"))) << log.Lines().join('\n').toStdString();
        EXPECT_TRUE(QFileInfo(data + "LOCK").isDir());
        if (!c.planted.isEmpty()) {
            QFile file(data + c.planted);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.readAll() == "ZUSTAVA");
        }
        EXPECT_FALSE(QFile::exists(RestoreJournalPath()));
        EXPECT_TRUE(MainData().ADOConAgenda.Connected());
    }

    // The control: the journal of a restore killed while it put a layout in place is still finished.
    Arrange();
    QDir().mkpath(Session().PrintFolder);
    WriteText(Session().PrintFolder + "moje.frx", "STARY");
    WriteText(Session().PrintFolder + "moje.frx" + kSwapFreshSuffix, "NOVY");
    WriteText(RestoreJournalPath(),
              R"({"direction":"finish","files":[{"target":"PRINT/moje.frx","existed":true}]})");
    TLogCapture log;
    {
        TScriptedDialogs dialogs;
        EXPECT_FALSE(RunStartup());
    }
    QFile layout(Session().PrintFolder + "moje.frx");
    EXPECT_TRUE(layout.open(QIODevice::ReadOnly) && layout.readAll() == "NOVY");
    EXPECT_TRUE(log.Mentions(Session().PrintFolder + "moje.frx")) << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(log.Mentions(QString::fromUtf8("nebyl použit")));
}

// A journal that names a database where a folder stands, or whose old file is to be set aside (or
// back) where a folder stands: nothing a restore leaves, so another station put it there. The journal
// is refused and logged, and it stays; every start goes on, and the folders stay as they are. Played
// as it stood, it renamed a folder of someone's into the firm's place, or failed on the folder and
// stopped every station's start with an access-rights error. The control: the same journal with
// ordinary files is still played.
TEST_F(StartupTest, AJournalNamingAFolderStopsNoStartAndTheFolderStays) {
    const QString journal = R"({"direction":"%1","files":[{"target":"ZZ.MDB","existed":true}]})";
    const QString target = "ZZ.MDB";
    const QString kept = target + kSwapKeptSuffix;
    const QString fresh = target + kSwapFreshSuffix;
    struct Case {
        const char* name;
        const char* direction;
        QStringList folders;  // names in the data folder where a folder with a file in it stands
    };
    const Case kCases[] = {
        {"undo, a folder at the target and at the name set aside", "undo", {target, kept}},
        {"undo, a folder at the name set aside", "undo", {kept}},
        {"finish, a folder at the target", "finish", {target}},
        {"finish, a folder at the name set aside", "finish", {kept}},
        {"finish, a folder at the new file's name", "finish", {fresh}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange();
        const QString data = Session().DataFolder;
        for (const QString& name : c.folders) {
            QDir().mkpath(data + name);
            WriteText(data + name + "/cizi.txt", "CIZI");
        }
        for (const QString& name : {target, kept, fresh})
            if (!c.folders.contains(name)) WriteText(data + name, name.toUtf8());
        const QByteArray text = journal.arg(c.direction).toUtf8();
        WriteText(RestoreJournalPath(), text);
        TLogCapture log;
        {
            TScriptedDialogs dialogs;
            EXPECT_FALSE(RunStartup());
            // The next start meets the journal again and goes on again.
            EXPECT_EQ(RecoverInterruptedOperations(), TRecovery::Ready);
        }
        EXPECT_TRUE(MainData().ADOConAgenda.Connected());
        EXPECT_EQ(log.Lines().filter(QString::fromUtf8("nebyl použit a zůstává")).size(), 2)
            << log.Lines().join('\n').toStdString();
        for (const QString& name : c.folders) {
            QFile file(data + name + "/cizi.txt");
            EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.readAll() == "CIZI") << name.toStdString();
        }
        for (const QString& name : {target, kept, fresh}) {
            if (c.folders.contains(name)) continue;
            QFile file(data + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.readAll() == name.toUtf8())
                << name.toStdString();
        }
        QFile left(RestoreJournalPath());
        EXPECT_TRUE(left.open(QIODevice::ReadOnly) && left.readAll() == text);
    }

    // The control: with files at every name the journal is played back, and goes.
    Arrange();
    for (const QString& name : {target, kept, fresh}) WriteText(Session().DataFolder + name, name.toUtf8());
    WriteText(RestoreJournalPath(), journal.arg("undo").toUtf8());
    TLogCapture log;
    {
        TScriptedDialogs dialogs;
        EXPECT_FALSE(RunStartup());
    }
    QFile back(Session().DataFolder + target);
    EXPECT_TRUE(back.open(QIODevice::ReadOnly) && back.readAll() == kept.toUtf8());
    EXPECT_FALSE(QFile::exists(Session().DataFolder + kept));
    EXPECT_FALSE(QFile::exists(Session().DataFolder + fresh));
    EXPECT_FALSE(QFile::exists(RestoreJournalPath()));
    EXPECT_TRUE(log.Mentions(Session().DataFolder + target)) << log.Lines().join('\n').toStdString();
}

// The note of a backup killed while the archive library wrote the archive: the library's own
// unfinished files beside the archive go, and nothing else there, a link under such a name included.
TEST_F(StartupTest, TheNoteOfAKilledBackupRemovesOnlyTheArchiveWritersUnfinishedFiles) {
    const QString backups = Folder() + "zalohy/";
    const QString archive = backups + "05-03-2024_DEMO_1.zbf";
    QDir().mkpath(backups);
    QFile::copy(Session().ProgramFolder + "Res/0003.res", Session().DataFolder + "DEMO.MDB");
    WriteText(Folder() + "smlouva.pdf", "SMLOUVA");
    WriteText(archive + ".ab12cz", "PK half");
    WriteText(archive + ".9xq7mk", "PK other half");
    const QStringList stay = {"05-03-2024_DEMO_1.zbf", "05-03-2024_DEMO_1.zbf.backup7",
                              "05-03-2024_DEMO_1.zbf.ab-cde", "05-03-2024_DEMO_1.zbf.Ab12cZ",
                              "05-03-2024_DEMO_2.zbf.ab12cz"};
    for (const QString& name : stay) WriteText(backups + name, name.toUtf8());
    ASSERT_TRUE(QFile::link(Folder() + "smlouva.pdf", archive + ".lnk123"));
    WriteText(Session().DataFolder + "~zaloha.jrn", archive.toUtf8());
    TLogCapture log;
    {
        TScriptedDialogs dialogs;
        ASSERT_FALSE(RunStartup());
    }
    EXPECT_FALSE(QFile::exists(archive + ".ab12cz"));
    EXPECT_FALSE(QFile::exists(archive + ".9xq7mk"));
    EXPECT_TRUE(log.Mentions(archive + ".ab12cz"));
    for (const QString& name : stay) EXPECT_TRUE(QFile::exists(backups + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(archive + ".lnk123").isSymLink());
    EXPECT_TRUE(QFile::exists(Folder() + "smlouva.pdf"));
    EXPECT_FALSE(QFile::exists(Session().DataFolder + "~zaloha.jrn"));
}

TEST_F(StartupTest, DemonstrationFirmIsMadeOnlyOnTheFirstRun) {
    // Present already: nothing is copied over it, and the first run is over all the same.
    WriteIni("CONFIG", "LastDBName", "DEMO");
    QFile::copy(Session().ProgramFolder + "Res/0001.res", Session().DataFolder + "demo.mdb");
    {
        TScriptedDialogs dialogs;
        ASSERT_FALSE(RunStartup());
    }
    EXPECT_FALSE(Session().RunPrgFirst);
    EXPECT_FALSE(QFile::exists(Session().DataFolder + "DEMO.MDB"));
    EXPECT_NE(main_->lblAgendaName->text(), QString::fromUtf8("DEMO - fiktivní firma"));

    // Missing with its template gone: the start ends and the first run stays to be done.
    main_.reset();
    data_.reset();
    data_ = std::make_unique<TMainData>();
    main_ = std::make_unique<TfrmMain>();
    QFile::remove(Session().DataFolder + "demo.mdb");
    QFile::remove(Session().ProgramFolder + "Res/0003.res");
    Session().RunPrgFirst = true;
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8("Nebyl nalezen zdrojový soubor ") + Session().ProgramFolder +
                        "Res/0003.res");
    EXPECT_TRUE(RunStartup());
    EXPECT_TRUE(Session().RunPrgFirst);
}

TEST_F(StartupTest, MissingLastFirmOpensTheListAndTheChosenFirm) {
    WriteIni("CONFIG", "LastDBName", "ZMIZELA");
    int listed = 0;
    ExecFirmListDialog = [&](TfrmSeznamFirem& window) {
        ++listed;
        EXPECT_TRUE(window.mtSeznamFirem.Locate("Soubor", "DEMO.MDB"));
        return static_cast<int>(QDialog::Accepted);
    };
    TScriptedDialogs dialogs;
    ASSERT_FALSE(RunStartup());
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(Session().CurrentFirm, "DEMO");
    EXPECT_TRUE(MainData().ADOConAgenda.Connected());
}

// A last firm that cannot be opened is treated as a missing one, after a message that names it and
// says why: the firm list opens, a firm chosen there is opened, and a list closed without one ends
// the start as for a missing firm.
TEST_F(StartupTest, ALastFirmThatCannotBeOpenedIsToldAndOpensTheList) {
    struct Case {
        const char* name;
        QByteArray content;
        const char* cause;
        bool choose;
    };
    const Case kCases[] = {
        {"damaged, another chosen", QByteArray(), "soubor databáze je poškozený.", true},
        {"damaged, none chosen", QByteArray(), "soubor databáze je poškozený.", false},
        {"not a database", QByteArray(4096, 'x'), "", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange();
        const QString firm = Session().DataFolder + "Poskozena.mdb";
        if (c.content.isEmpty()) {
            // A firm database whose first bytes were overwritten.
            QFile::copy(Session().ProgramFolder + "Res/0003.res", firm);
            QFile file(firm);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(100, '\0'));
        } else {
            WriteText(firm, c.content);
        }
        WriteIni("CONFIG", "LastDBName", "Poskozena");
        int listed = 0;
        ExecFirmListDialog = [&](TfrmSeznamFirem& window) {
            ++listed;
            EXPECT_EQ(window.mtSeznamFirem.RecordCount(), 1);
            EXPECT_TRUE(window.mtSeznamFirem.Locate("Soubor", "DEMO.MDB"));
            return static_cast<int>(c.choose ? QDialog::Accepted : QDialog::Rejected);
        };
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8("Firmu Poskozena.mdb nelze otevřít: ") +
                            QString::fromUtf8(c.cause));
        if (!c.choose) dialogs.ExpectInformation(kNoFirmChosen);
        EXPECT_EQ(RunStartup(), !c.choose);
        dialogs.Verify();
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(MainData().ADOConAgenda.Connected(), c.choose);
        if (c.choose) {
            EXPECT_EQ(Session().CurrentFirm, "DEMO");
        }
    }
}

TEST_F(StartupTest, BackupCounterComesFromTheFirstConfigurationRowAndGoesBackAtTheEnd) {
    CopyMainDatabase();
    SetKonfig("UPDATE KonfigTab SET IDZalohy = 41");
    {
        TScriptedDialogs dialogs;
        ASSERT_FALSE(RunStartup());
    }
    EXPECT_EQ(Session().BackupCounter, 41);
    Session().BackupCounter = 42;
    SaveUserProfileAndExit();
    EXPECT_EQ(ReadBackupCounter(), 42);
    // A second way out in the same run (the window closing after "Konec") saves nothing again.
    SaveUserProfileAndExit();
    EXPECT_EQ(terminations_, 1);

    // Without a row the counter is 0 and saving it changes nothing.
    MainData().ADOConGlobal.Execute("DELETE FROM KonfigTab");
    EXPECT_EQ(ReadBackupCounter(), 0);
    EXPECT_EQ(SaveBackupCounter(), 0);
    EXPECT_TRUE(MainData().ADOConGlobal.OpenRowset("SELECT * FROM KonfigTab")->RowCount() == 0);
}

TEST_F(StartupTest, AStepOfTheEndThatFailsIsToldAndTheProgramStillEnds) {
    struct Case {
        const char* name;
        const char* message;
        std::function<void()> breakIt;
        bool counterSaved;  // the last step, made after the failed one
        // What the engine says of a database step, in English: the user is told the cause in
        // Czech, and the engine's words at most in brackets after it.
        const char* engineText;
    };
    const Case kCases[] = {
        {"ini file cannot be written", "Nastavení programu se nepodařilo uložit do souboru ",
         [] { QFile::setPermissions(Session().ProgramFolder, QFile::ReadOwner | QFile::ExeOwner); }, true,
         nullptr},
        {"firm database gone", "Pracovní stav uživatele se nepodařilo uložit do databáze firmy.",
         [] { MainData().ADOConAgenda.Execute("DROP TABLE Uzivatelske"); }, true,
         "no such table: Uzivatelske"},
        {"backup counter", "Počítadlo záloh se nepodařilo uložit do hlavní databáze.",
         [] { MainData().ADOConGlobal.Execute("DROP TABLE KonfigTab"); }, false, "no such table: KonfigTab"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Arrange();
        StartWithDemo();
        c.breakIt();
        Session().BackupCounter = 77;
        const int terminationsBefore = terminations_;
        {
            TFilePermissionsApply asAUser;
            TScriptedDialogs dialogs;
            QString message = QString::fromUtf8(c.message);
            if (c.engineText)
                message += "\r\r" + CapitalizeFirst(DatabaseFailureText(EDatabaseError(c.engineText)));
            dialogs.ExpectError(message);
            SaveUserProfileAndExit();
            dialogs.Verify();
        }
        QFile::setPermissions(Session().ProgramFolder,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(terminations_, terminationsBefore + 1);
        if (c.counterSaved) {
            EXPECT_EQ(ReadBackupCounter(), 77);
        }
    }
}

TEST_F(StartupTest, CancelledPasswordEndsTheStartWithoutAWord) {
    CopyMainDatabase();
    SetKonfig(QString::fromUtf8("INSERT INTO Login (UzivID, Jmeno, Pwd) VALUES (1, 'Správce', '") +
              ScramblePassword("heslo") + "')");
    bool prompted = false;
    OnNextModal([&](QWidget* modal) {
        prompted = modal->objectName() == "frmSplash";
        static_cast<QDialog*>(modal)->reject();
    });
    TScriptedDialogs dialogs;
    EXPECT_TRUE(RunStartup());
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(dialogs.Shown().empty());
    EXPECT_FALSE(MainData().ADOConAgenda.Connected());
}

TEST(StartupRulesTest, WindowsVersionWarning) {
    struct Case {
        bool readable;
        int major, minor;
        bool warn;
    };
    const Case kCases[] = {{true, 6, 3, false}, {true, 6, 4, true},  {true, 10, 0, true},
                           {true, 7, 0, true},  {true, 5, 9, false}, {false, 10, 0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << (c.readable ? "" : " unreadable"));
        EXPECT_EQ(WindowsVersionNeedsWarning(c.readable, c.major, c.minor), c.warn);
    }
    int major = 0, minor = 0;
    EXPECT_FALSE(ParseWindowsVersion("6.x", major, minor));
    EXPECT_FALSE(WindowsVersionNeedsWarning(false, major, minor));
}

TEST(StartupRulesTest, LocaleDateSeparator) {
    struct Case {
        const char* separator;
        const char* format;
        const char* expectedFormat;
        QChar expectedSeparator;
    };
    const Case kCases[] = {
        {".", "d.M.yyyy", "d.M.yyyy", '/'},     // one character: untouched
        {"", "d.M.yyyy", "d.M.yyyy", '/'},      // empty: untouched
        {". ", "d. M. yyyy", "d.M.yyyy", '.'},  // dot and blank: a single dot
        {" - ", "d - M - yyyy", "d-M-yyyy", '-'},
        {"  ", "d  M  yyyy", "d  M  yyyy", '/'},  // only blanks: nothing to keep
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.separator);
        TFormatSettings settings;
        settings.DateSeparator = '/';
        settings.ShortDateFormat = c.format;
        ApplyLocaleDateSeparator(QString::fromLatin1(c.separator), settings);
        EXPECT_EQ(settings.ShortDateFormat, c.expectedFormat);
        EXPECT_EQ(settings.DateSeparator, c.expectedSeparator);
    }
}

}  // namespace
