/*
 * Works out where the program keeps its ini file, data, print layouts, locks, backups and a
 * per-process temporary folder, and stores these paths in Session(). PrepareDataFolder drives
 * start-up: it loads the ini into Session(), asks through the data-folder window when no folder is
 * known or the known one is gone, derives the print, lock and backup folders, copies the shipped
 * files on a first setup, and creates the folders. PortableInstall decides whether paths lie
 * beside the program or under the user's standard locations. WriteProgramIni and SaveProgramIni
 * write the settings back, and the temp-folder pair share g_madePrivateTemp.
 */
#include "core/DataFolder.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>

#include "core/CommonUtils.h"
#include "core/Session.h"
#include "core/VyberLocNet.h"
#include "platform/files/FileUtils.h"
#include "platform/files/IniFile.h"
#include "platform/files/PrivateFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DirectoryEdit.h"

// The default runs the window modally and passes on exec's result, which AskForDataFolder compares
// with QDialog::Accepted.
std::function<int(TfrmVyberLocNet& window)> ExecDataFolderDialog = [](TfrmVyberLocNet& window) {
    return window.exec();
};

namespace {

// The private temporary folder this process made, removed again at its end.
QString g_madePrivateTemp;

const char* const kSectionPath = "PATH";
const char* const kSectionConfig = "CONFIG";
const char* const kPrivateTempPrefix = "varnobis";

const char* const kNoDataFolder = "Nebyla určena datová složka, program bude ukončen";
const char* const kCannotCreate = "Chyba : nelze vytvořit adresář ";
const char* const kFolderGone =
    "Chyba : složka %1 již neexistuje!\r\rPokud se jedná o síťovou složku, zkontrolujte její dostupnost.";
const char* const kFolderGoneQuestion =
    "Datová složka není dostupná. Pokud byla přesunuta jinam (např. na server) bude nutné zadat její nové "
    "umístění. Pokud však nebyla přesouvána a jedná se o síťovou složku, ukončete tento program a "
    "zkontrolujte její dostupnost. Chcete nyní ukončit program ?";
const char* const kCopyLayoutsFailed = "Nastala chyba při kopírování adresáře %1 do %2";
const char* const kCopyNotesFailed = "Nastala chyba při kopírování soubororů v %1 do %2";

QString IniPath() { return ProgramIniPath(); }

QString UserFolder(QStandardPaths::StandardLocation location) {
    return IncludeTrailingPathDelimiter(QStandardPaths::writableLocation(location));
}

// Returns true so that PrepareDataFolder can return its result directly as "stop".
bool ReportCannotCreate(const QString& folder) {
    ShowError(QString::fromUtf8(kCannotCreate) + folder);
    return true;
}

// The data folder chosen in the window; empty when the user gave none (and has been told).
// `stop` is set when the program has to end.
QString AskForDataFolder(bool& stop) {
    // The window is seeded with LocalDataFolder as the folder it offers for a local install.
    TfrmVyberLocNet window(LocalDataFolder());
    if (ExecDataFolderDialog(window) != QDialog::Accepted) {
        ShowInformation(QString::fromUtf8(kNoDataFolder));
        stop = true;
        return {};
    }
    // A local choice is created at once, with every level above it. A network choice is only
    // normalized; whether it exists is checked by the loop in PrepareDataFolder.
    if (window.rbLokalni->isChecked()) {
        const QString folder = window.edtLocSlozkaData->text();
        if (!ForceDirectories(folder)) {
            ReportCannotCreate(folder);
            stop = true;
            return {};
        }
        return folder;
    }
    return NormalizeFolderPath(window.edtNetSlozkaData->text());
}

// Plain concatenation: a data folder "/srv/data/" gives "/srv/data/PRINT/" and "/srv/data/LOCK/".
void DeriveFolders() {
    Session().PrintFolder = Session().DataFolder + "PRINT/";
    Session().LockFolder = Session().DataFolder + "LOCK/";
    Session().BackupFolder = StandardBackupFolder();
}

void ReadProgramIni() {
    const TIniFile ini(IniPath());
    Session().DataFolder = NormalizeFolderPath(ini.ReadString(kSectionPath, "DataPath", QString()));
    // A firm name left empty by hand would name no database at all.
    Session().CurrentFirm = ini.ReadString(kSectionConfig, "LastDBName", kDefaultFirm).trimmed();
    // trimmed() above turns a name of only blanks into an empty one, so that case also falls back
    // to kDefaultFirm.
    if (Session().CurrentFirm.isEmpty()) Session().CurrentFirm = kDefaultFirm;
    Session().RunPrgFirst = ini.ReadBool(kSectionConfig, "RunPrgFirst", true);
    Session().RunPrgSetup = ini.ReadBool(kSectionConfig, "RunPrgSetup", true);
    Session().BuilderMode = ini.ReadBool(kSectionConfig, "BuilderMode", false);
}

}  // namespace

bool PortableInstall() { return FileExists(Session().ProgramFolder + QString::fromLatin1(kProgramIniName)); }

QString ProgramIniPath() {
    if (PortableInstall()) return Session().ProgramFolder + QString::fromLatin1(kProgramIniName);
    // Made here, with the levels above it, so that every writer of the file finds its folder.
    const QString folder = UserFolder(QStandardPaths::AppConfigLocation);
    ForceDirectories(folder);
    return folder + QString::fromLatin1(kProgramIniName);
}

QString LocalDataFolder() {
    return (PortableInstall() ? Session().ProgramFolder : UserFolder(QStandardPaths::AppDataLocation)) +
           "DATA/";
}

QString StandardBackupFolder() {
    return (PortableInstall() ? Session().ProgramFolder : UserFolder(QStandardPaths::AppDataLocation)) +
           "ZALOHY/";
}

bool PreparePrivateTempFolder() {
    // A second call reuses the folder already in Session() instead of making another one.
    if (IsOwnPrivateFolder(Session().PrivateTempFolder)) return true;
    QString error;
    const QString folder = MakePrivateFolder(QString::fromLatin1(kPrivateTempPrefix), &error);
    if (folder.isEmpty()) {
        ReportCannotCreate(error);
        return false;
    }
    Session().PrivateTempFolder = folder;
    // Only folders made here are recorded, so RemovePrivateTempFolder never deletes a folder that
    // came from elsewhere.
    g_madePrivateTemp = folder;
    return true;
}

void RemovePrivateTempFolder() {
    if (g_madePrivateTemp.isEmpty()) return;
    DeleteTree(g_madePrivateTemp);
    // Session's path is cleared only while it still names the folder just deleted.
    if (Session().PrivateTempFolder == g_madePrivateTemp) Session().PrivateTempFolder.clear();
    g_madePrivateTemp.clear();
}

QString NormalizeFolderPath(const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) return trimmed;
    // Example: "  C:\Data " becomes "C:/Data/".
    return IncludeTrailingPathDelimiter(QDir::fromNativeSeparators(trimmed));
}

QString SharedRootOf(const QString& path) {
    const QString data = Session().DataFolder;
    // The trailing delimiter keeps "/srv/data2/x" from counting as inside "/srv/data". Example:
    // data "/srv/data/" and path "/srv/data/PRINT/a" give "/srv/data/".
    return !data.isEmpty() && path.startsWith(IncludeTrailingPathDelimiter(data)) ? data : QString();
}

bool CopyFilesNoConfirm(const QString& source, const QString& target) {
    const QString folder = ExtractFilePath(QDir::fromNativeSeparators(source));
    QString mask = ExtractFileName(QDir::fromNativeSeparators(source));
    // In a QDir name filter, "*.*" matches only names that contain a dot, so it is widened to "*"
    // to take every file.
    if (mask.isEmpty() || mask == "*.*") mask = "*";
    // A source with no folder part is read from the current directory.
    const QDir from(folder.isEmpty() ? QString(".") : folder);
    const QString to = IncludeTrailingPathDelimiter(target);
    const QString root = SharedRootOf(to);
    TCopyOptions options;
    options.TargetRoot = root;
    // Outside the data folder the target is made plainly; inside it, it is made by walking down
    // from the data folder's root.
    if (!from.exists() || !(root.isEmpty() ? ForceDirectories(target) : ForceDirectoriesUnder(to, root)))
        return false;
    // Names on the shipped media were written on Windows, so the mask ignores their case.
    const QFileInfoList entries =
        from.entryInfoList({mask}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (!CopyFilesNoConfirm(entry.filePath() + "/*", to + entry.fileName())) return false;
        } else if (!CopyFileSafely(entry.filePath(), to + entry.fileName(), options)) {
            return false;
        }
    }
    return true;
}

bool PrepareDataFolder() {
    ReadProgramIni();
    bool ask = Session().DataFolder.isEmpty();
    // The loop repeats until the data folder exists or the user chooses to quit. After a missing
    // folder it always asks again, even if the folder came from the ini.
    for (;;) {
        if (ask) {
            bool stop = false;
            Session().DataFolder = AskForDataFolder(stop);
            if (stop) return true;
        }
        DeriveFolders();
        if (DirectoryExists(Session().DataFolder)) break;
        ShowError(QString::fromUtf8(kFolderGone).arg(Session().DataFolder));
        // Answering yes to the question means quit.
        if (AskQuestion(QString::fromUtf8(kFolderGoneQuestion))) return true;
        ask = true;
    }

    if (!DirectoryExists(Session().PrintFolder) && !ForceDirectories(Session().PrintFolder))
        return ReportCannotCreate(Session().PrintFolder);

    // First-run copy of the shipped layouts and notes. The flag is cleared only after both copies
    // succeed, so a failed copy is tried again on the next start.
    if (Session().RunPrgSetup) {
        const QString layouts = Session().ProgramFolder + "Res/FRMRES/";
        if (!CopyFilesNoConfirm(layouts + "*.*", Session().PrintFolder)) {
            ShowError(QString::fromUtf8(kCopyLayoutsFailed).arg(layouts, Session().PrintFolder));
            return true;
        }
        const QString notes = Session().ProgramFolder + "Res/*.rpo";
        if (!CopyFilesNoConfirm(notes, Session().DataFolder)) {
            ShowError(QString::fromUtf8(kCopyNotesFailed).arg(notes, Session().DataFolder));
            return true;
        }
        Session().RunPrgSetup = false;
    }

    // Every level is made: a fallback backup folder in the user's data folder, or a lock folder on a
    // share whose data folder was just made, may lack the levels above it.
    if (!ForceDirectories(Session().LockFolder)) return ReportCannotCreate(Session().LockFolder);
    // PreparePrivateTempFolder has already told the user why it failed.
    if (!PreparePrivateTempFolder()) return true;
    if (!ForceDirectories(Session().BackupFolder)) return ReportCannotCreate(Session().BackupFolder);
    // False means start-up may go on.
    return false;
}

bool WriteProgramIni() {
    TIniFile ini(IniPath());
    ini.WriteString(kSectionPath, "DataPath", Session().DataFolder);
    ini.WriteString(kSectionConfig, "LastDBName", Session().CurrentFirm);
    ini.WriteBool(kSectionConfig, "RunPrgFirst", Session().RunPrgFirst);
    ini.WriteBool(kSectionConfig, "RunPrgSetup", Session().RunPrgSetup);
    // Errors are not reported through the return value; a file that cannot be written surfaces as
    // an exception from TIniFile.
    return false;
}

void SaveProgramIni() {
    // SaveStep catches any exception from the write. It shows this text with the ini path, adds
    // the error's cause, and the program's end continues.
    SaveStep(QString::fromUtf8(kProgramIniNotSavedText).arg(ProgramIniPath()), [] { WriteProgramIni(); });
}
