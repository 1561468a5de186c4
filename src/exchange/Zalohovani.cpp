#include "exchange/Zalohovani.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "core/DbSchema.h"
#include "core/ExclusiveLock.h"
#include "core/FirmSettings.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "core/Upgrade.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "exchange/ZalObnov.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/DatabaseError.h"
#include "platform/files/FileSwap.h"
#include "platform/files/FileUtils.h"
#include "platform/files/IniFile.h"
#include "platform/files/SharedWrite.h"
#include "platform/files/ZipArchive.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DirectoryEdit.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCaption = "Zálohování";
const char* const kBackupHelpPage = "pgZalohaVytvor.htm";
const char* const kRestoreHelpPage = "pgZalohaObnov.htm";

const char* const kOtherStation =
    "Zálohování nyní nelze spustit - na některé další stanici v síti je program stále spuštěný. Ukončete "
    "na všech stanicích tento program a zkuste to znovu.";
const char* const kCannotCreateLock = "Nelze vytvořit pomocný soubor ";
const char* const kRestoreDone =
    "Dokončeno - změny se projeví až po opětovném spuštění programu.\r\rProgram se proto nyní ukončí.";

const char* const kNoFolder = "Složka pro zálohování neexistuje - zadejte platnou složku.";
const char* const kOverwriteLast = "Soubor %1 již existuje, opravdu ho chcete přepsat ?";
const char* const kCannotOverwriteArchive = "Chyba : nelze přepsat záložní soubor ";
const char* const kCannotMakeTemp = "Chyba : nelze vytvořit TEMP soubor ";
const char* const kUnreadableArchive = "Záložní soubor %1 nelze přečíst: %2";
const char* const kCreating = "Probíhá vytvoření záložní kopie\rprosím čekejte...";
const char* const kCreated = "Vytvoření záložní kopie proběhlo úspěšně.\r\rByl vytvořen záložní soubor ";
const char* const kCreateFailed = "Při vytváření záložního souboru %1 došlo k chybě.";

const char* const kListing = "Načítám seznam záložních souborů\rprosím čekejte...";
const char* const kRestoringFirm = "Probíhá obnova ze záložní kopie [firma]\rprosím čekejte...";
const char* const kRestoringFirmEnd =
    "Probíhá obnova ze záložní kopie [firma - dokončení]\rprosím čekejte...";
const char* const kRestoringGlobal = "Probíhá obnova ze záložní kopie [globální databáze]\rprosím čekejte...";
const char* const kRestoringLayouts =
    "Probíhá obnova ze záložní kopie [upravené formuláře]\rprosím čekejte...";

const char* const kMemberMissing = "Záložní soubor %1 neobsahuje soubor %2.";
const char* const kNotFirmDatabase = "Soubor %1 ze záložního souboru není databází firmy.";
const char* const kNotMainDatabase = "Soubor %1 ze záložního souboru není globální databází programu.";
const char* const kFirmIsMainDatabase =
    "Soubor %1 je globální databází programu, databázi firmy do něj nelze obnovit.";
const char* const kCannotReplace = "Soubor %1 nelze přepsat.";
const char* const kOneTargetTwice =
    "Záložní soubor obsahuje více souborů, které by se zapsaly do jednoho souboru %1.";
// When the way back fails too, nothing is "beze změny": the user learns which files are not as they
// were and that the next start puts them back.
const char* const kNotPutBack =
    "Soubor %1 se nepodařilo vrátit do původního stavu. Program se nyní ukončí a při příštím spuštění "
    "původní soubor vrátí na jeho místo.";
const char* const kNotPutBackMany =
    "Soubory %1 se nepodařilo vrátit do původního stavu. Program se nyní ukončí a při příštím spuštění "
    "původní soubory vrátí na jejich místo.";
// The engine names a missing file in its own words, which are not the user's.
const char* const kCannotReopen = "Databázi %1 se nepodařilo znovu otevřít: %2";
const char* const kFileMissing = "soubor neexistuje.";

const char* const kDeleteQuestion = "Opravdu chcete smazat soubor %1 ?\r\rPozor: tato operace je nevratná!";
const char* const kDeleteFailed = "Soubor %1 se nepodařilo smazat.";

const char* const kMainDatabaseName = "Global.MDB";
const char* const kFirmExtension = ".MDB";
// The restore unpacks into this folder of the station's temporary folder, one sub-folder per part.
const char* const kStagingFolder = "ZALOHA_OBNOVA/";
// A backup's description is ten short keys and the archive's path: a few hundred bytes, a few
// kilobytes with the longest path a system allows. A larger one was not written by a backup, and
// unpacked whole into the temporary folder it could fill the disk that folder lies on.
constexpr qint64 kBackupInfoMaxSize = 64 * 1024;

constexpr int kFileColumnWidth = 190;
constexpr int kNameColumnWidth = 200;
constexpr int kDateColumnWidth = 130;
constexpr int kCreatorColumnWidth = 120;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// A page's choice of folder: a check box for the standard backup folder, and under it the folder of
// the user's own, captioned and browsed under the same text.
void AddFolderChoice(QWidget* page, QBoxLayout* layout, QCheckBox*& standard, const char* checkName,
                     const char* checkText, TDirectoryEdit*& folder, const char* folderName,
                     const char* folderText) {
    standard = CheckOption(page, checkName, Text(checkText));
    standard->setChecked(Session().BackupToStandardFolder);
    layout->addWidget(standard);
    layout->addWidget(new QLabel(Text(folderText), page));
    folder = new TDirectoryEdit(page);
    folder->setObjectName(folderName);
    folder->SetDialogTitle(Text(folderText));
    layout->addWidget(folder);
}

// The standard folder shown and locked while the check box asks for it, else the user's own.
void ShowChosenFolder(const QCheckBox* standard, TDirectoryEdit* folder) {
    const bool isStandard = standard->isChecked();
    folder->setText(isStandard ? Session().BackupFolder : Session().BackupUserFolder);
    folder->setEnabled(!isStandard);
}

// The file of that name in the folder whatever the case of its name, else the name as given.
QString FileIn(const QString& folder, const QString& name) {
    const QString found = FindFileCaseInsensitive(folder, name);
    return found.isEmpty() ? folder + name : found;
}

// The files unpacked into the folder, in the order of their members in the archive.
QStringList InArchiveOrder(const QStringList& members, const QString& folder) {
    const QStringList unpacked = QDir(folder).entryList(QDir::Files);
    QStringList ordered;
    for (const QString& member : members)
        if (unpacked.contains(member) && !ordered.contains(member)) ordered.append(member);
    return ordered;
}

// One member of the archive for each file of the folder. A station whose folder held two names that
// differ only in case ("Moje.frx", "MOJE.FRX") puts both into its archive, and this program finds
// one file under both: of such members the one named exactly as the file in the folder wins, else
// the first.
struct TChosenMember {
    QString member;
    QString target;
};
std::vector<TChosenMember> OneMemberPerFile(const QStringList& members, const QString& folder) {
    std::vector<TChosenMember> chosen;
    for (const QString& member : members) {
        const auto same = std::find_if(chosen.begin(), chosen.end(), [&](const TChosenMember& c) {
            return c.member.compare(member, Qt::CaseInsensitive) == 0;
        });
        if (same == chosen.end())
            chosen.push_back({member, FileIn(folder, member)});
        else if (ExtractFileName(same->target) == member)
            same->member = member;
    }
    return chosen;
}

// The tables every database of the kind has had since its first version: those the upgrades add
// may be missing from an older backup, which the next start brings up to date.
QStringList LastingTables(const std::vector<TTableDef>& tables, const std::vector<TUpgradeStep>& steps) {
    QStringList names;
    for (const TTableDef& table : tables) {
        const bool added = std::any_of(steps.begin(), steps.end(), [&](const TUpgradeStep& step) {
            return step.StepKind == TUpgradeStep::Table &&
                   QString::fromLatin1(step.TableName)
                           .compare(QLatin1String(table.Name), Qt::CaseInsensitive) == 0;
        });
        if (!added) names.append(QString::fromLatin1(table.Name));
    }
    return names;
}

// Whether the file opens as a database holding the tables: a file from a user's archive is taken
// for a firm or for the main database only when it is one.
bool IsDatabaseWithTables(const QString& path, const QStringList& tables) {
    try {
        TADOConnection connection;
        connection.Open(path);
        const QStringList present = connection.GetTableNames();
        return std::all_of(tables.begin(), tables.end(), [&](const QString& table) {
            return present.contains(table, Qt::CaseInsensitive);
        });
    } catch (const std::exception&) {
        return false;
    }
}

// The station's database connections, closed while the backup window is up so that their files can
// be read and replaced, and opened again on every way out.
class TClosedConnections {
public:
    TClosedConnections() {
        for (TADOConnection* connection : {&MainData().ADOConAgenda, &MainData().ADOConGlobal})
            if (connection->Connected())
                open_.push_back({connection, connection->FileName(), connection->Password()});
        MainData().CloseFirmDatasets();
        MainData().ADOConAgenda.Close();
        MainData().ADOConGlobal.Close();
        MainData().ADOConImport.Close();
    }
    ~TClosedConnections() { Reopen(); }
    TClosedConnections(const TClosedConnections&) = delete;
    TClosedConnections& operator=(const TClosedConnections&) = delete;

    void Reopen() {
        for (const TOpen& open : open_) {
            if (open.connection->Connected()) continue;
            try {
                open.connection->Open(open.path, open.password);
            } catch (const EDatabaseError& e) {
                const QString cause =
                    QFileInfo(open.path).isFile() ? DatabaseFailureText(e) : Text(kFileMissing);
                ShowError(Text(kCannotReopen).arg(open.path, cause));
            }
        }
    }
    // For a program that ends over files that are not whole: nothing is opened again.
    void KeepClosed() { open_.clear(); }

private:
    struct TOpen {
        TADOConnection* connection;
        QString path;
        QString password;
    };
    std::vector<TOpen> open_;
};

// A folder of the station's own, emptied before and removed after use. A link standing under its
// name is removed, never followed: emptying it must not reach the folder it points to.
class TScratchFolder {
public:
    explicit TScratchFolder(const QString& path) : path_(path) {
        DeleteTree(path_);
        QDir().mkpath(path_);
    }
    ~TScratchFolder() { DeleteTree(path_); }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const QString& Path() const { return path_; }

private:
    QString path_;
};

// The working window goes when the operation ends, however it ends.
struct THideWorking {
    ~THideWorking() { ShowWorking(false); }
};

// A restore that cannot finish says what stopped it and that nothing has been changed.
void RestoreFailed(const QString& reason) { ShowError(reason + "\r\r" + Text(kRestoreNotDoneText)); }

QString FirmDisplayName() { return ShellFirmCaption(); }

}  // namespace

QString NextBackupFileName(const QString& folder, const QString& firm, TDateTime day, bool& allTaken) {
    allTaken = false;
    for (int n = 1; n <= kMaxBackupNumber; ++n) {
        const QString path = folder + BackupArchiveName(firm, day, n);
        if (!QFileInfo::exists(path)) return path;
    }
    allTaken = true;
    return folder + BackupArchiveName(firm, day, kMaxBackupNumber);
}

QStringList UserLayoutFiles(const QString& printFolder) {
    QStringList files;
    const QDir dir(printFolder);
    for (const char* mask : kUserLayoutMasks) {
        // Layouts copied from Windows keep whatever case their names had.
        const QStringList names = dir.entryList({QString::fromLatin1(mask)}, QDir::Files | QDir::NoSymLinks,
                                                QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names)
            if (!name.startsWith('_')) files.append(printFolder + name);
    }
    return files;
}

namespace {
// A file of the data folder, which other stations write as well: the archive writer reaches it from
// the data folder following no link when it reads it, minutes after it was chosen.
TZipMember SharedMember(const QString& name, const QString& path) { return {name, path, SharedRootOf(path)}; }
}  // namespace

// The files of the firm's shared folder, in each spelling it exists in (the documents linked to its
// addresses and offers, and its picture store), as members named by their path below the data
// folder. A link is left out, and so is whatever lies beyond it: the backup holds the firm's own
// files only. Each is read when the archive is written, minutes after this listing, so it is reached
// from the data folder once more then and read through what that walk opened; a folder swapped for
// a link meanwhile stops the backup with the file named.
QList<TZipMember> SharedFolderFiles() {
    QList<TZipMember> files;
    for (const QString& folder : FirmSharedFolders()) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext()) found << it.next();
        found.sort();
        for (const QString& path : found) {
            if (TFd(OpenFileUnder(path, Session().DataFolder)).Get() < 0) continue;
            files.append(SharedMember(path.mid(Session().DataFolder.size()), path));
        }
    }
    return files;
}

bool ShowBackupDialog(bool create) {
    if (!(create ? Session().CurrentUser.VytvoreniZalohy_AR : Session().CurrentUser.ObnoveniZalohy_AR)) {
        TUser::ShowNoRightsMessage();
        return true;
    }
    Session().WorkingCancelled = false;
    TClosedConnections closed;
    // The lock first, held for the whole window, and only then the look for other stations: a station
    // that starts meanwhile makes its presence known before it looks at the lock, so either it sees
    // the lock and stays away or this look sees it. Every running station holds the main database
    // open; with our own connection closed, a presence that remains is another station's.
    TRecordLock exclusive;
    const QString lockPath = Session().LockFolder + kProgramLockName;
    switch (TakeExclusiveAccess(exclusive, MainData().ADOConGlobal.PresenceFileName())) {
        case TExclusiveAccess::Granted:
            break;
        case TExclusiveAccess::OtherStation:
            closed.Reopen();
            ShowWarning(Text(kOtherStation));
            return true;
        case TExclusiveAccess::LockInUse:
            ShowError(Text(kCannotCreateLock) + lockPath);
            return true;
        case TExclusiveAccess::LockFailed:
            return true;
    }

    TfrmZalohovani window(create ? TfrmZalohovani::tsVytvoreni : TfrmZalohovani::tsObnoveni,
                          ApplicationMainWindow());
    const bool restored = window.exec() == QDialog::Accepted && !create;
    exclusive.Release();
    if (window.RestoreLeftForNextStart()) {
        // The user has been told which files are not as they were. Opened now, a database could be
        // the backup's copy until the next start puts the old one back, and whatever was written
        // into it meanwhile would go with it.
        closed.KeepClosed();
        TerminateProgram();
        return false;
    }
    if (restored) {
        ShowInformation(Text(kRestoreDone));
        // The restored data are in place: the program ends even when the ini file refuses the
        // write (the user is told), or it would go on over databases it no longer holds.
        SaveProgramIni();
        TerminateProgram();
    }
    return false;
}

// --- the window

TfrmZalohovani::TfrmZalohovani(TPage page, QWidget* parent) : TVnDialog(parent), page_(page) {
    setObjectName("frmZalohovani");
    setWindowTitle(Text(kCaption));
    resize(640, 420);

    TFieldDefs& defs = mtZalSoubory.FieldDefs();
    defs.Add("Soubor", ftString, 255);
    defs.Add("SouborPlny", ftString, 255);
    defs.Add("AgendaName", ftString, 50);
    defs.Add("Vytvoril", ftString, 50);
    defs.Add("DatumCas", ftString, 50);
    defs.Add("AgendaFile", ftString, 255);
    defs.Add("Global", ftBoolean);
    defs.Add("FRM", ftBoolean);
    defs.Add("Verze", ftString, 20);
    defs.Add("IDZal", ftInteger);
    mtZalSoubory.CreateTable();
    dsZalSoubory.SetDataSet(&mtZalSoubory);

    pgcZalohovani = new QStackedWidget(this);
    pgcZalohovani->setObjectName("pgcZalohovani");
    auto* backupPage = new QWidget(pgcZalohovani);
    backupPage->setObjectName("tsVytvoreni");
    auto* restorePage = new QWidget(pgcZalohovani);
    restorePage->setObjectName("tsObnoveni");
    pgcZalohovani->addWidget(backupPage);
    pgcZalohovani->addWidget(restorePage);
    BuildBackupPage(backupPage);
    BuildRestorePage(restorePage);
    pgcZalohovani->setCurrentIndex(page_);

    pbZaloha = new QProgressBar(this);
    pbZaloha->setObjectName("pbZaloha");
    pbZaloha->setRange(0, 100);
    pbZaloha->setValue(0);

    auto* buttons = new QHBoxLayout;
    btnVyjmout = AddButton(this, buttons, "btnVyjmout", Text("Smazat zálohu"));
    buttons->addStretch();
    btnOk = AddButton(this, buttons, "btnOk", Text("OK"));
    btnStorno = AddButton(this, buttons, "btnStorno", Text("Zpět"));
    btnNapoveda = AddButton(this, buttons, "btnNapoveda", Text("Nápověda"));
    btnOk->setDefault(true);
    btnVyjmout->setVisible(page_ == tsObnoveni);
    connect(btnOk, &QPushButton::clicked, this, &TfrmZalohovani::btnOkClick);
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnVyjmout, &QPushButton::clicked, this, &TfrmZalohovani::btnVyjmoutClick);
    connect(btnNapoveda, &QPushButton::clicked, this, [this] {
        ShowHelpTopic(QString::fromLatin1(page_ == tsVytvoreni ? kBackupHelpPage : kRestoreHelpPage));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcZalohovani, 1);
    layout->addWidget(pbZaloha);
    layout->addLayout(buttons);
}

TfrmZalohovani::~TfrmZalohovani() {
    // The grid goes before the table and the source it shows.
    delete grZalSoubory;
}

void TfrmZalohovani::BuildBackupPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    lblAgendaName = new QLabel(FirmDisplayName(), page);
    lblAgendaName->setObjectName("lblAgendaName");
    // The firm's name is the user's own text, shown as typed.
    lblAgendaName->setTextFormat(Qt::PlainText);
    QFont bold = lblAgendaName->font();
    bold.setBold(true);
    lblAgendaName->setFont(bold);
    layout->addWidget(lblAgendaName);

    chckProvestSpolecne =
        CheckOption(page, "chckProvestSpolecne", Text("provést také zálohu společných dat"));
    chckProvestSpolecne->setChecked(Session().BackupCommonData);
    layout->addWidget(chckProvestSpolecne);

    AddFolderChoice(page, layout, chckProvestdoStand, "chckProvestdoStand",
                    "zálohu provést do standardní složky", edtProvestSlozka, "edtProvestSlozka",
                    "Složka pro zálohování");
    layout->addStretch();

    UpdateBackupFolder();
    connect(chckProvestdoStand, &QCheckBox::clicked, this, [this] { UpdateBackupFolder(); });
}

void TfrmZalohovani::BuildRestorePage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    AddFolderChoice(page, layout, chckObnovitZeStand, "chckObnovitZeStand",
                    "záložní soubory načítat ze standardní složky", edtObnovitSlozka, "edtObnovitSlozka",
                    "Záložní soubory načítat ze složky");

    grZalSoubory = new TVnDBGrid(page);
    grZalSoubory->setObjectName("grZalSoubory");
    grZalSoubory->SetReadOnly(true);
    grZalSoubory->SetOptions((grZalSoubory->Options() | dgRowSelect) & ~dgEditing);
    grZalSoubory->SetDataSource(&dsZalSoubory);
    grZalSoubory->Columns().Clear();
    const struct {
        const char* field;
        const char* title;
        int width;
    } kColumns[] = {{"Soubor", "Soubor", kFileColumnWidth},
                    {"AgendaName", "Firma", kNameColumnWidth},
                    {"DatumCas", "Datum a čas", kDateColumnWidth},
                    {"Vytvoril", "Vytvořil", kCreatorColumnWidth}};
    for (const auto& c : kColumns) AddGridColumn(grZalSoubory, c.field, Text(c.title), c.width);
    layout->addWidget(grZalSoubory, 1);

    UpdateRestoreFolder();
    connect(chckObnovitZeStand, &QCheckBox::clicked, this, [this] {
        UpdateRestoreFolder();
        RefreshList();
    });
    // Typed or browsed, a folder of one's own is remembered and listed at once.
    connect(edtObnovitSlozka, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (settingFolder_) return;
        Session().BackupUserFolder = text;
        RefreshList();
    });
}

void TfrmZalohovani::UpdateBackupFolder() { ShowChosenFolder(chckProvestdoStand, edtProvestSlozka); }

void TfrmZalohovani::UpdateRestoreFolder() {
    settingFolder_ = true;
    ShowChosenFolder(chckObnovitZeStand, edtObnovitSlozka);
    settingFolder_ = false;
}

void TfrmZalohovani::RefreshList() {
    ListBackups(edtObnovitSlozka->text());
    btnOk->setEnabled(!mtZalSoubory.IsEmpty());
}

void TfrmZalohovani::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    if (page_ == tsObnoveni && !event->spontaneous()) RefreshList();
}

bool TfrmZalohovani::OnZipProgress(int percent) {
    pbZaloha->setValue(percent);
    QApplication::processEvents();
    return !Session().WorkingCancelled;
}

void TfrmZalohovani::btnOkClick() {
    if (running_) return;
    Session().WorkingCancelled = false;
    success_ = true;
    btnOk->setEnabled(false);
    bool stay = true;
    {
        // The run lets the window breathe at every report of the zip layer; meanwhile nothing on the
        // page may rebuild the list under the run, delete its archive or offer OK for a second run.
        running_ = true;
        pgcZalohovani->setEnabled(false);
        btnVyjmout->setEnabled(false);
        const auto done = qScopeGuard([this] {
            running_ = false;
            pgcZalohovani->setEnabled(true);
            btnVyjmout->setEnabled(true);
        });
        stay = page_ == tsVytvoreni ? CreateBackup() : RestoreBackup();
    }
    if (stay) {
        btnOk->setEnabled(true);
        return;
    }
    accept();
}

bool TfrmZalohovani::CreateBackup() {
    const QString folder = NormalizeFolderPath(edtProvestSlozka->text());
    if (folder.isEmpty() || !DirectoryExists(folder)) {
        ShowError(Text(kNoFolder));
        return true;
    }
    bool allTaken = false;
    const TDateTime now = Now();
    const QString archive = NextBackupFileName(folder, Session().CurrentFirm, now, allTaken);
    if (allTaken && !AskQuestion(Text(kOverwriteLast).arg(archive))) return true;

    Session().BackupToStandardFolder = chckProvestdoStand->isChecked();
    Session().BackupCommonData = chckProvestSpolecne->isChecked();
    if (!Session().BackupToStandardFolder) Session().BackupUserFolder = edtProvestSlozka->text();

    QFile::remove(archive);
    if (QFileInfo::exists(archive)) {
        ShowError(Text(kCannotOverwriteArchive) + archive);
        return true;
    }
    const QString info = Session().PrivateTempFolder + kBackupInfoName;
    QFile::remove(info);
    if (QFileInfo::exists(info)) {
        ShowError(Text(kCannotMakeTemp) + info);
        return true;
    }

    const bool common = chckProvestSpolecne->isChecked();
    {
        THideWorking working;
        ShowWorking(true, Text(kCreating), true);
        const QString section = QString::fromLatin1(kBackupInfoSection);
        try {
            TIniFile ini(info);
            ini.WriteString(section, "Program", QString::fromLatin1(kBackupProgram));
            ini.WriteString(section, "FullPath", archive);
            ini.WriteString(section, "AgendaFile", Session().CurrentFirm + kFirmExtension);
            ini.WriteInteger(section, "Global", common ? 1 : 0);
            ini.WriteInteger(section, "FRM", common ? 1 : 0);
            ini.WriteString(section, "Name", FirmDisplayName());
            ini.WriteString(section, "Creator", Session().CurrentUser.Jmeno);
            ini.WriteString(section, "DateTime", DateToStr(now) + " " + TimeToStr(now));
            ini.WriteString(section, "Version", QString::fromLatin1(ProgramVersion));
            ini.WriteInteger(section, "ID", Session().BackupCounter);
        } catch (const EIniFileException&) {
            // The temporary folder refuses the description (full, or not writable): the same words
            // as for one that cannot be replaced, and no number is used up.
            QFile::remove(info);
            ShowError(Text(kCannotMakeTemp) + info);
            return true;
        }
        ++Session().BackupCounter;

        QList<TZipMember> members = {
            {kBackupInfoName, info},
            SharedMember(Session().CurrentFirm + kFirmExtension,
                         FileIn(Session().DataFolder, Session().CurrentFirm + kFirmExtension))};
        members.append(SharedFolderFiles());
        if (common) {
            members.append(SharedMember(kMainDatabaseName, FileIn(Session().DataFolder, kMainDatabaseName)));
            for (const QString& layout : UserLayoutFiles(Session().PrintFolder))
                members.append(SharedMember(ExtractFileName(layout), layout));
        }
        TZipError error;
        const TBackupNote note(archive);
        if (!ZipCreate(archive, members, &error, [this](int percent) { return OnZipProgress(percent); })) {
            success_ = false;
            ShowError(error.message);
        }
    }
    if (success_)
        ShowInformation(Text(kCreated) + archive);
    else
        ShowError(Text(kCreateFailed).arg(archive));
    QFile::remove(info);
    return false;
}

int TfrmZalohovani::ListBackups(const QString& folder) {
    const QString path = NormalizeFolderPath(folder);
    mtZalSoubory.SetIndexName(QString());
    mtZalSoubory.DeleteIndex("IDZal");
    mtZalSoubory.EmptyTable();
    int result = 0;
    if (path.isEmpty() || !DirectoryExists(path)) {
        result = -1;
    } else {
        THideWorking working;
        ShowWorking(true, Text(kListing));
        const QString info = Session().PrivateTempFolder + kBackupInfoName;
        const QString section = QString::fromLatin1(kBackupInfoSection);
        const QStringList archives = QDir(path).entryList({QString("*") + kBackupExtension}, QDir::Files,
                                                          QDir::Name | QDir::IgnoreCase);
        for (const QString& name : archives) {
            QFile::remove(info);
            if (QFileInfo::exists(info)) {
                ShowError(Text(kCannotMakeTemp) + info);
                result = -1;
                break;
            }
            TZipError error;
            const int extracted = ZipExtract(path + name, Session().PrivateTempFolder, {kBackupInfoName},
                                             &error, {}, kBackupInfoMaxSize);
            if (extracted < 0) {
                // A damaged archive is named with what is wrong with it and left out of the list.
                ShowError(Text(kUnreadableArchive).arg(path + name, error.message));
                continue;
            }
            if (extracted == 0 || !FileExists(info)) continue;
            const TIniFile ini(info);
            const QString program = ini.ReadString(section, "Program", QString());
            const QString agendaFile = ini.ReadString(section, "AgendaFile", QString());
            if (program.toUpper() != QLatin1String(kBackupProgram) || agendaFile.isEmpty()) continue;
            mtZalSoubory.Append();
            mtZalSoubory.FieldByName("Soubor")->SetAsString(name);
            mtZalSoubory.FieldByName("SouborPlny")->SetAsString(path + name);
            mtZalSoubory.FieldByName("AgendaName")->SetAsString(ini.ReadString(section, "Name", QString()));
            mtZalSoubory.FieldByName("Vytvoril")->SetAsString(ini.ReadString(section, "Creator", QString()));
            mtZalSoubory.FieldByName("DatumCas")->SetAsString(ini.ReadString(section, "DateTime", QString()));
            mtZalSoubory.FieldByName("AgendaFile")->SetAsString(agendaFile);
            mtZalSoubory.FieldByName("Global")->SetAsBoolean(ini.ReadBool(section, "Global", false));
            mtZalSoubory.FieldByName("FRM")->SetAsBoolean(ini.ReadBool(section, "FRM", false));
            mtZalSoubory.FieldByName("Verze")->SetAsString(ini.ReadString(section, "Version", QString()));
            mtZalSoubory.FieldByName("IDZal")->SetAsInteger(ini.ReadInteger(section, "ID", 0));
            mtZalSoubory.Post();
        }
    }
    pbZaloha->setValue(0);
    mtZalSoubory.AddIndex("IDZal", "IDZal", ixDescending);
    mtZalSoubory.SetIndexName("IDZal");
    mtZalSoubory.First();
    return result;
}

bool TfrmZalohovani::RestoreBackup() {
    if (mtZalSoubory.IsEmpty()) return true;
    const QString archive = mtZalSoubory.FieldByName("SouborPlny")->AsString();
    const QString agendaFile = mtZalSoubory.FieldByName("AgendaFile")->AsString();
    TfrmZalObnov choice(FirmDisplayName(), mtZalSoubory.FieldByName("AgendaName")->AsString(),
                        mtZalSoubory.FieldByName("Global")->AsBoolean(),
                        mtZalSoubory.FieldByName("FRM")->AsBoolean(), this);
    if (choice.exec() != QDialog::Accepted) return true;
    const bool firm = choice.RestoresFirm();
    const bool global = choice.RestoresGlobal();
    const bool layouts = choice.RestoresLayouts();

    // Everything is unpacked and checked away from the data first; only then are the files
    // exchanged, all of them or none.
    TScratchFolder staging(Session().PrivateTempFolder + kStagingFolder);
    THideWorking working;
    // Every target lies in the data folder: no link planted in it is written through, and none is
    // taken that the next start would refuse to put in place from the journal.
    TFileSwap swap(RestoreJournalPath(), IsRestoreTarget);
    const auto progress = [this](int percent) { return OnZipProgress(percent); };
    TZipError listError;
    const QStringList members = ZipMemberNames(archive, &listError);
    if (listError.code != 0) {
        success_ = false;
        RestoreFailed(listError.message);
        return true;
    }
    auto unpack = [&](const QString& member, const QString& part) -> QString {
        const QString folder = staging.Path() + part;
        TZipError error;
        if (ZipExtract(archive, folder, {ZipNameMask(member)}, &error, progress) < 0) {
            success_ = false;
            RestoreFailed(error.message);
            return {};
        }
        // The mask picks the member whatever the case of its name, so names that differ only in case
        // all come: the one named exactly wins, else the first.
        const QStringList unpacked = InArchiveOrder(members, folder);
        if (unpacked.isEmpty()) {
            RestoreFailed(Text(kMemberMissing).arg(archive, member));
            return {};
        }
        return folder + (unpacked.contains(member) ? member : unpacked.first());
    };

    if (firm) {
        // The backup's firm takes the open firm's place under the open firm's name, whichever firm
        // it was made of. A firm name taken from a hand-edited ini file can be the main database's:
        // a firm written there would leave a program that no longer starts, and it would replace
        // the users and their rights, which the choice grants only to whoever may edit them.
        const QString target = FileIn(Session().DataFolder, Session().CurrentFirm + kFirmExtension);
        if (ExtractFileName(target).compare(QLatin1String(kMainDatabaseName), Qt::CaseInsensitive) == 0) {
            RestoreFailed(Text(kFirmIsMainDatabase).arg(ExtractFileName(target)));
            return true;
        }
        ShowWorking(true, Text(kRestoringFirm), true);
        const QString staged = unpack(agendaFile, "firma/");
        if (staged.isEmpty()) return true;
        if (!IsDatabaseWithTables(staged, LastingTables(FirmDbTables(), FirmDbUpgradeSteps()))) {
            RestoreFailed(Text(kNotFirmDatabase).arg(agendaFile));
            return true;
        }
        swap.Add(staged, target);
    }
    if (global) {
        ShowWorking(true, Text(kRestoringGlobal), true);
        const QString staged = unpack(kMainDatabaseName, "global/");
        if (staged.isEmpty()) return true;
        if (!IsDatabaseWithTables(staged, LastingTables(MainDbTables(), MainDbUpgradeSteps()))) {
            RestoreFailed(Text(kNotMainDatabase).arg(kMainDatabaseName));
            return true;
        }
        swap.Add(staged, FileIn(Session().DataFolder, kMainDatabaseName));
    }
    if (layouts) {
        ShowWorking(true, Text(kRestoringLayouts), true);
        const QString folder = staging.Path() + "PRINT/";
        TZipError error;
        QStringList masks;
        for (const char* mask : kUserLayoutMasks) masks << QString::fromLatin1(mask);
        if (ZipExtract(archive, folder, masks, &error, progress) < 0) {
            success_ = false;
            RestoreFailed(error.message);
            return true;
        }
        for (const TChosenMember& layout :
             OneMemberPerFile(InArchiveOrder(members, folder), Session().PrintFolder))
            swap.Add(folder + layout.member, layout.target);
    }

    if (firm) ShowWorking(true, Text(kRestoringFirmEnd));
    QString failed;
    QStringList notBack;
    switch (swap.Run(failed, &notBack)) {
        case TSwapResult::Done:
            return false;
        case TSwapResult::Collision:
            RestoreFailed(Text(kOneTargetTwice).arg(failed));
            return true;
        case TSwapResult::Unchanged:
            RestoreFailed(Text(kCannotReplace).arg(failed));
            return true;
        case TSwapResult::Pending:
            ShowError(Text(kCannotReplace).arg(failed) + "\r\r" +
                      Text(notBack.size() == 1 ? kNotPutBack : kNotPutBackMany).arg(notBack.join(", ")));
            leftForNextStart_ = true;
            return false;
    }
    return true;
}

void TfrmZalohovani::btnVyjmoutClick() {
    if (mtZalSoubory.IsEmpty()) return;
    const QString path = mtZalSoubory.FieldByName("SouborPlny")->AsString();
    if (!AskQuestion(Text(kDeleteQuestion).arg(path))) return;
    QFile::remove(path);
    if (QFileInfo::exists(path)) {
        ShowError(Text(kDeleteFailed).arg(path));
        return;
    }
    mtZalSoubory.Delete();
    btnOk->setEnabled(!mtZalSoubory.IsEmpty());
}
