#include "app/Startup.h"

#include <QApplication>
#include <QLocale>
#include <QScopeGuard>
#include <memory>

#include "app/Main.h"
#include "app/SeznamFirem.h"
#include "app/StartupScript.h"
#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "core/DbSchema.h"
#include "core/ExclusiveLock.h"
#include "core/Informace.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Poznamky.h"
#include "core/Session.h"
#include "core/Splash.h"
#include "core/TemplateFiles.h"
#include "core/Upgrade.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Presence.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileUtils.h"
#include "platform/text/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace {

const char* const kProgramLocked =
    "Na některé stanici v síti nyní probíhá operace, která vyžaduje jedinečný přístup (např. zálohování). "
    "Počkejte na dokončení a zkuste program znovu spustit.";
const char* const kInstalling = "Probíhá dokončení instalace\rprosím čekejte...";
const char* const kMainDbFailed = "Při pokusu o připojení hlavní databáze došlo k následující chybě:\r\r";
const char* const kMainDbHint =
    "Zkontrolujte, zda je na počítači nainstalované databázové prostředí Microsoft ADO a Microsoft JET "
    "OLEDB 4.0 (tyto komponenty můžete bezplatně stáhnout ze stránek %1 nebo z domovské stránky %2)";
const char* const kFirmNotOpened =
    "Firmu %1 nelze otevřít: %2\r\rV seznamu firem můžete otevřít jinou firmu, přidat novou nebo tuto "
    "firmu obnovit ze zálohy (tlačítko \"Obnovit ze zálohy\").";
const char* const kNoFirmChosen = "Nebyla vybrána žádná firma, program bude ukončen.";
const char* const kSavingProfile = "Uložení uživatelského profilu...\rpočkejte prosím na dokončení";
const char* const kSessionNotSaved = "Pracovní stav uživatele se nepodařilo uložit do databáze firmy.";
const char* const kGeometryNotSaved = "Rozmístění oken se nepodařilo uložit do hlavní databáze.";
const char* const kCounterNotSaved = "Počítadlo záloh se nepodařilo uložit do hlavní databáze.";

// The exit code of a start refused because the script it was given cannot be read.
constexpr int kScriptUnreadableExit = 2;

// The windows the program keeps from the start to the end and reuses at every opening. The price
// list, the address book, the offer list and the offer card are made at their first opening (the
// user waits for the main window, not for them) and stay with the main window from then on.
struct TLongLivedWindows {
    std::unique_ptr<TfrmInformace> frmInformace;
    std::unique_ptr<TfrmWorking> frmWorking;
};

// Copies the main database's template into place under the working window: the first start of an
// installation waits for it. True means stop: the user has been told why.
bool InstallMainDatabase(const QString& target) {
    ShowWorking(true, QString::fromUtf8(kInstalling));
    const TTemplateCopy copy = CopyDatabaseTemplate(QString::fromLatin1(kMainTemplate), target);
    ShowWorking(false);
    return copy == TTemplateCopy::Failed;
}

bool ConnectMainDatabase() {
    TADOConnection& con = MainData().ADOConGlobal;
    con.Close();
    try {
        con.Open(Session().DataFolder + "Global.MDB", Session().MainDbPassword);
    } catch (const EDatabaseError& e) {
        ShowError(QString::fromUtf8(kMainDbFailed) + ErrorCauseText(e) + "\r\r" +
                  QString::fromUtf8(kMainDbHint)
                      .arg(QString::fromLatin1(kComponentsAddress), QString::fromLatin1(kHomePageAddress)));
        return false;
    }
    return true;
}

// The firm to open: the file of CurrentFirm whatever the case of its name (firms copied from Windows
// keep theirs), else empty.
QString CurrentFirmFile() {
    return FindFileCaseInsensitive(Session().DataFolder, Session().CurrentFirm + ".MDB");
}

bool OpenLastFirm() {
    const QString file = CurrentFirmFile();
    bool listFirms = file.isEmpty();
    if (!listFirms) {
        QString cause;
        if (OpenFirmDatabase(&cause) != 0) {
            // A firm that cannot be opened is as good as missing: the list lets the user open another,
            // add one, or restore this one from its backup, instead of ending at every start.
            if (!cause.isEmpty())
                ShowError(QString::fromUtf8(kFirmNotOpened).arg(ExtractFileName(file), cause));
            if (ProgramTerminating()) return true;
            listFirms = true;
        }
    }
    if (listFirms) {
        QString unused;
        if (ShowFirmList(false, unused) != TShowResult::Ok || !MainData().ADOConAgenda.Connected()) {
            if (ProgramTerminating()) return true;
            ShowInformation(QString::fromUtf8(kNoFirmChosen));
            return true;
        }
    }
    LoadDesktopNotes(Session().LastNoteID);
    frmMain->UpdateNoteButtons();
    ShowWorking(false);
    return false;
}

bool RunStartupSteps() {
    BuildDatabasePasswords();
    frmMain->lblProgramVer->setText(QString("Verze ") + ProgramVersion);
    CheckWindowsVersion();

    if (PrepareDataFolder()) return true;

    // Present before looking at the lock, and kept so until the connection holds its own presence: a
    // backup takes the lock before it looks for stations, so one of the two always sees the other.
    // What a killed backup or restore left is put right next, before anything opens a database.
    const QString mainDb = Session().DataFolder + "Global.MDB";
    TPresenceFile presence;
    if (ExclusiveOperationRunning(presence, PresenceFileOf(mainDb))) {
        ShowWarning(QString::fromUtf8(kProgramLocked));
        return true;
    }
    switch (RecoverInterruptedOperations()) {
        case TRecovery::Ready:
            break;
        case TRecovery::Busy:
            ShowWarning(QString::fromUtf8(kProgramLocked));
            return true;
        case TRecovery::Failed:
            return true;
    }

    if (!FileExists(mainDb) && InstallMainDatabase(mainDb)) return true;
    if (!ConnectMainDatabase()) return true;
    // The structure upgrade looks for other stations with this station's own presence gone.
    presence.Close();
    if (UpgradeMainDatabase(MainData().ADOConGlobal)) return true;

    QApplication::processEvents();
    // A cancelled password prompt ends the start without a word.
    if (LoginUser() != 0) return true;
    QApplication::processEvents();
    LoadWindowGeometry();

    Session().LastPostalCodeID = 1;
    Session().LastPostalCodeSort = "PSC";
    Session().ShowDoneNotes = false;
    Session().BackupCounter = ReadBackupCounter();

    if (Session().RunPrgFirst) {
        const QString demo = Session().DataFolder + QString::fromLatin1(kDefaultFirm) + ".MDB";
        if (FindFileCaseInsensitive(Session().DataFolder, ExtractFileName(demo)).isEmpty() &&
            CopyDatabaseTemplate(QString::fromLatin1(kDemoFirmTemplate), demo) == TTemplateCopy::Failed)
            return true;
        Session().RunPrgFirst = false;
    }

    return OpenLastFirm();
}

}  // namespace

void ApplyLocaleDateSeparator(const QString& localeSeparator, TFormatSettings& settings) {
    if (localeSeparator.isEmpty() || localeSeparator.size() == 1) return;
    const QString kept = localeSeparator.trimmed();
    if (kept.isEmpty()) return;
    settings.ShortDateFormat.replace(localeSeparator, kept.left(1));
    settings.DateSeparator = kept.at(0);
}

bool WindowsVersionNeedsWarning(bool readable, int major, int minor) {
    return readable && (major > 6 || (major == 6 && minor > 3));
}

void CheckWindowsVersion() {
    frmMain->panUpgradeNeedWarning->hide();
    int major = 0, minor = 0;
    const bool readable = GetWindowsVersion(major, minor);
    if (WindowsVersionNeedsWarning(readable, major, minor)) frmMain->panUpgradeNeedWarning->show();
}

int ReadBackupCounter() {
    TADOQuery& query = MainData().adqGlobalFree1;
    query.Close();
    query.SetSQL("SELECT * FROM KonfigTab");
    query.Open();
    const int counter = query.IsEmpty() ? 0 : query.FieldByName("IDZalohy")->AsInteger();
    query.Close();
    return counter;
}

int SaveBackupCounter() {
    TADOQuery& query = MainData().adqGlobalFree1;
    query.Close();
    query.SetSQL("SELECT * FROM KonfigTab");
    query.Open();
    const int id = query.IsEmpty() ? 0 : query.FieldByName("ID")->AsInteger();
    query.Close();
    TADOCommand& command = MainData().adcGlobal1;
    command.SetCommandText("UPDATE KonfigTab SET IDZalohy = :IDZalohy WHERE ID = " + QString::number(id));
    command.Parameters.ParamByName("IDZalohy")->Value = Session().BackupCounter;
    command.Execute();
    return 0;
}

bool RunStartup() {
    bool stop = true;
    // An error no step expected (the engine failing inside an upgrade, a disk failing under a copy)
    // ends the start with its own text; an upgrade is committed whole or not at all, so the next
    // start finds the database as it was.
    RunShowingExceptions([&] {
        stop = RunStartupSteps();
        return true;
    });
    return stop;
}

void SaveUserProfileAndExit() {
    if (ProgramTerminating()) return;
    Session().Terminating = true;
    ShowWorking(true, QString::fromUtf8(kSavingProfile));
    SaveProgramIni();
    if (MainData().ADOConAgenda.Connected())
        SaveStep(QString::fromUtf8(kSessionNotSaved), [] { SaveSessionState(); });
    if (MainData().ADOConGlobal.Connected()) {
        SaveStep(QString::fromUtf8(kGeometryNotSaved), [] { SaveWindowGeometry(); });
        SaveStep(QString::fromUtf8(kCounterNotSaved), [] { SaveBackupCounter(); });
    }
    Session().RequestTermination();
}

int RunProgram() {
    // Whoever names a script drives the program from outside and waits for it to end; without its
    // answers the first box would wait for a user who is not there.
    if (InstallStartupScript() == TScriptInstall::Unreadable) return kScriptUnreadableExit;
    // Whichever way the program ends, what it kept privately goes with it.
    const auto removeTemp = qScopeGuard([] { RemovePrivateTempFolder(); });
    // The program's own files lie beside its executable; found here, before anything reads them.
    Session().ProgramFolder = IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath());
    // The data layer before the window over it: the window and every other goes first, and the
    // connections close while the application still stands.
    TMainData data;
    TfrmMain mainWindow;
    // The station works with Czech settings whatever the machine says; the Czech locale's own date
    // separator is what the format is cleaned with.
    const QString czechDate = QLocale(QLocale::Czech).dateFormat(QLocale::ShortFormat);
    QString separator;
    for (const QChar c : czechDate) {
        if (c.isLetter()) {
            if (!separator.isEmpty()) break;
            continue;
        }
        separator += c;
    }
    ApplyLocaleDateSeparator(separator, FormatSettings);

    auto splash = std::make_unique<TfrmSplash>();
    splash->lblProgramVer->setText(QString("Verze ") + ProgramVersion);
    splash->PasswordMode = false;
    splash->show();

    TLongLivedWindows windows;
    windows.frmInformace = std::make_unique<TfrmInformace>();
    windows.frmWorking = std::make_unique<TfrmWorking>();
    // From the first connection on: a station that starts while another writes waits for it too.
    InstallDatabaseWait();

    const bool stop = RunStartup();
    QApplication::processEvents();
    splash.reset();
    QApplication::processEvents();
    if (stop) return 0;

    mainWindow.showMaximized();
    RunMainWindowScript(mainWindow);
    return QApplication::exec();
}
