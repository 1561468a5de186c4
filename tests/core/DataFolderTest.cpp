/*
 * Tests how the program finds and prepares its data folder at start. It reads the folder from the
 * ini file or asks for it in the scripted data-folder window, derives the print, lock, backup and
 * private temporary folders from it, copies the shipped layouts and notes index on first setup,
 * and writes the choice back to an ini file. The fixture builds a program folder of shipped files
 * inside a temporary folder and swaps ExecDataFolderDialog for a hook that runs answer_ on the
 * window instead of showing it. TScriptedDialogs answers the message boxes in the order each test
 * expects. PrepareDataFolder returns true when the program must end and false when it may go on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "common/FilePermissions.h"
#include "common/PlantedLink.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "common/UserFolders.h"
#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "core/Session.h"
#include "core/VyberLocNet.h"
#include "platform/files/FileUtils.h"
#include "platform/files/IniFile.h"
#include "platform/files/PrivateFolder.h"
#include "platform/ui/DirectoryEdit.h"

namespace {

// Creates the parent folders first so a file can be placed at any depth; an ASSERT_TRUE inside a
// void helper ends only this helper, not the test.
void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing or unreadable file reads as <missing>, so a comparison with the expected content fails
// with a visible value instead of an empty one.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A program folder with its shipped files, and the data-folder window answered by a script.
class DataFolderTest : public TempDirTest {
protected:
    // Constructed with Folder(); UserConfig and UserData take their paths from it, so they lie
    // inside the test's temporary folder.
    TUserFoldersIn userFolders_{Folder()};

    // Ships two layouts, one in a subfolder so that copying must recurse, plus a notes index with
    // the .rpo extension and a .res file that setup must not copy.
    void SetUp() override {
        Session().ProgramFolder = Folder() + "prog/";
        WriteFile(Session().ProgramFolder + "Res/FRMRES/Nabidka.frx", "layout");
        WriteFile(Session().ProgramFolder + "Res/FRMRES/sub/Cenik.xls", "template");
        WriteFile(Session().ProgramFolder + "Res/index.rpo", "notes");
        WriteFile(Session().ProgramFolder + "Res/0001.res", "not a note");
        previousExec_ = ExecDataFolderDialog;
        // With no answer_ the window counts as cancelled; otherwise the window's own result
        // decides, as set by triggering its OK action.
        ExecDataFolderDialog = [this](TfrmVyberLocNet& window) {
            ++dialogShown_;
            if (!answer_) return static_cast<int>(QDialog::Rejected);
            answer_(window);
            return window.result();
        };
    }
    // Restores the real dialog hook and removes any private temporary folder the test made, so
    // tests do not see each other's folders.
    void TearDown() override {
        ExecDataFolderDialog = previousExec_;
        RemovePrivateTempFolder();
    }

    // The ini file beside the program: a portable install.
    QString IniPath() const { return Session().ProgramFolder + "Varnobis.ini"; }
    QString UserConfig() const { return userFolders_.Config(); }
    QString UserData() const { return userFolders_.Data(); }
    // Every file under the program folder other than what it was shipped with.
    QStringList WrittenIntoProgramFolder() const {
        QStringList found;
        QDirIterator it(Session().ProgramFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(Session().ProgramFolder).relativeFilePath(it.next());
            if (!path.startsWith("Res")) found << path;
        }
        return found;
    }

    // What the scripted user does in the window; none cancels it.
    std::function<void(TfrmVyberLocNet&)> answer_;
    // How many times the window was shown, counted across every PrepareDataFolder call in the
    // test.
    int dialogShown_ = 0;

private:
    std::function<int(TfrmVyberLocNet&)> previousExec_;
};

TEST_F(DataFolderTest, FirstStartAsksAndSetsUpLocalFolder) {
    TScriptedDialogs dialogs;
    bool localWasChecked = false;
    // With no ini file anywhere, the window opens once with the rbLokalni choice preset to DATA/
    // in the user data folder and the network edit disabled; the answer accepts this with OK
    // unchanged.
    answer_ = [&](TfrmVyberLocNet& w) {
        localWasChecked = w.rbLokalni->isChecked();
        EXPECT_EQ(w.edtLocSlozkaData->text(), UserData() + "DATA/");
        EXPECT_FALSE(w.edtNetSlozkaData->isEnabled());
        w.acBtnOK->trigger();
    };
    ASSERT_FALSE(PrepareDataFolder());
    EXPECT_EQ(dialogShown_, 1);
    EXPECT_TRUE(localWasChecked);
    EXPECT_EQ(Session().DataFolder, UserData() + "DATA/");
    // The print and lock folders sit inside the data folder; backups go beside it in the user data
    // folder, under ZALOHY/.
    EXPECT_EQ(Session().PrintFolder, Session().DataFolder + "PRINT/");
    EXPECT_EQ(Session().LockFolder, Session().DataFolder + "LOCK/");
    EXPECT_EQ(Session().BackupFolder, UserData() + "ZALOHY/");
    EXPECT_TRUE(IsOwnPrivateFolder(Session().PrivateTempFolder)) << Session().PrivateTempFolder.toStdString();
    EXPECT_EQ(Session().CurrentFirm, "DEMO");
    EXPECT_TRUE(Session().RunPrgFirst);
    EXPECT_FALSE(Session().RunPrgSetup);
    EXPECT_FALSE(Session().BuilderMode);
    // First setup copies the FRMRES tree, subfolders included, into PRINT/ and the .rpo notes into
    // the data folder, but not the .res file.
    EXPECT_EQ(ReadFile(Session().PrintFolder + "Nabidka.frx"), "layout");
    EXPECT_EQ(ReadFile(Session().PrintFolder + "sub/Cenik.xls"), "template");
    EXPECT_EQ(ReadFile(Session().DataFolder + "index.rpo"), "notes");
    EXPECT_FALSE(QFile::exists(Session().DataFolder + "0001.res"));
    for (const QString& folder : {Session().LockFolder, Session().PrivateTempFolder, Session().BackupFolder})
        EXPECT_TRUE(QDir(folder).exists());
    // The choice reaches the ini file only at shutdown, and then in the user's configuration folder.
    EXPECT_FALSE(QFile::exists(UserConfig() + "Varnobis.ini"));
    // WriteProgramIni returns false here; with no ini beside the program, it writes to the user's
    // configuration folder.
    EXPECT_FALSE(WriteProgramIni());
    EXPECT_EQ(TIniFile(UserConfig() + "Varnobis.ini").ReadString("PATH", "DataPath", ""),
              Session().DataFolder);
    EXPECT_EQ(WrittenIntoProgramFolder(), QStringList());
}

TEST_F(DataFolderTest, IniValuesAreNormalizedAndJunkTakesDefaults) {
    const QString data = Folder() + "data";
    QDir().mkpath(data);
    // DataPath has spaces on both sides, and RunPrgFirst and BuilderMode hold values other than 0
    // or 1.
    WriteFile(IniPath(), ("[PATH]\nDataPath=   " + data +
                          "   \n[CONFIG]\nLastDBName=FIRMA\n"
                          "RunPrgFirst=ano\nRunPrgSetup=0\nBuilderMode=7\n")
                             .toUtf8());
    TScriptedDialogs dialogs;
    ASSERT_FALSE(PrepareDataFolder());
    EXPECT_EQ(dialogShown_, 0);
    // The padded path is trimmed and given a trailing slash.
    EXPECT_EQ(Session().DataFolder, data + "/");
    EXPECT_EQ(Session().CurrentFirm, "FIRMA");
    // ano leaves RunPrgFirst on, 7 turns BuilderMode on, and RunPrgSetup=0 turns setup off.
    EXPECT_TRUE(Session().RunPrgFirst);
    EXPECT_FALSE(Session().RunPrgSetup);
    EXPECT_TRUE(Session().BuilderMode);
    // No first setup was due, so nothing was copied.
    EXPECT_FALSE(QFile::exists(Session().PrintFolder + "Nabidka.frx"));
    // The print folder is created even when nothing is copied into it.
    EXPECT_TRUE(QDir(Session().PrintFolder).exists());
}

TEST_F(DataFolderTest, NetworkFolderMustExistAndGetsTrailingSlash) {
    const QString share = Folder() + "share";
    QDir().mkpath(share);
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(QString::fromUtf8("Složka ") + Folder() +
                          QString::fromUtf8("nikde neexistuje! Zadejte platné umístění."));
    // Chooses rbSitove, which enables its edit, and first gives a folder that does not exist; OK
    // shows the warning and leaves the window open.
    answer_ = [&](TfrmVyberLocNet& w) {
        w.rbSitove->setChecked(true);
        EXPECT_TRUE(w.edtNetSlozkaData->isEnabled());
        w.edtNetSlozkaData->setText(Folder() + "nikde");
        w.acBtnOK->trigger();
        EXPECT_EQ(w.result(), QDialog::Rejected);  // still open
        // The second try is an existing folder padded with spaces, which is trimmed, given a slash
        // and accepted.
        w.edtNetSlozkaData->setText(" " + share + " ");
        w.acBtnOK->trigger();
    };
    ASSERT_FALSE(PrepareDataFolder());
    EXPECT_EQ(Session().DataFolder, share + "/");
}

TEST_F(DataFolderTest, VanishedDataFolderAsksAgainOrEnds) {
    // The ini file beside the program names a folder that was never made, so each start reports it
    // gone and asks whether to end.
    WriteFile(IniPath(), ("[PATH]\nDataPath=" + Folder() + "gone/\n").toUtf8());
    const QString gone =
        QString::fromUtf8("Chyba : složka ") + Folder() + QString::fromUtf8("gone/ již neexistuje!");
    const QString question = QString::fromUtf8("Chcete nyní ukončit program ?");
    {
        SCOPED_TRACE("No: the window opens again");
        TScriptedDialogs dialogs;
        dialogs.ExpectError(gone).ExpectQuestion(question, false);
        // Answering No opens the window, and OK takes its local default, which for this install
        // with an ini beside the program is DATA/ in the program folder.
        answer_ = [](TfrmVyberLocNet& w) { w.acBtnOK->trigger(); };
        EXPECT_FALSE(PrepareDataFolder());
        EXPECT_EQ(dialogShown_, 1);
        EXPECT_EQ(Session().DataFolder, Session().ProgramFolder + "DATA/");
        EXPECT_EQ(Session().LockFolder, Session().ProgramFolder + "DATA/LOCK/");
    }
    {
        SCOPED_TRACE("Yes: the program ends");
        TScriptedDialogs dialogs;
        dialogs.ExpectError(gone).ExpectQuestion(question, true);
        EXPECT_TRUE(PrepareDataFolder());
        // dialogShown_ stays at 1 from the first block: answering Yes ends the program without
        // showing the window.
        EXPECT_EQ(dialogShown_, 1);
    }
    {
        SCOPED_TRACE("No, then the window is cancelled");
        TScriptedDialogs dialogs;
        dialogs.ExpectError(gone)
            .ExpectQuestion(question, false)
            .ExpectInformation(QString::fromUtf8("Nebyla určena datová složka, program bude ukončen"));
        // With no answer the hook cancels the window, after which the program tells the user it
        // will end.
        answer_ = nullptr;
        EXPECT_TRUE(PrepareDataFolder());
    }
}

TEST_F(DataFolderTest, FailedSetupCopyEndsAndIsRetriedNextStart) {
    const QString data = Folder() + "data/";
    QDir().mkpath(data);
    WriteFile(IniPath(), ("[PATH]\nDataPath=" + data + "\n").toUtf8());
    const QString layouts = Session().ProgramFolder + "Res/FRMRES/";
    // Removing the shipped layouts makes the first-setup copy fail.
    QDir(layouts).removeRecursively();
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8("Nastala chyba při kopírování adresáře ") + layouts + " do " +
                            data + "PRINT/");
        // The copy error ends the program, RunPrgSetup stays on, and setup stops before the notes
        // index is copied.
        EXPECT_TRUE(PrepareDataFolder());
        EXPECT_TRUE(Session().RunPrgSetup);
        EXPECT_FALSE(QFile::exists(data + "index.rpo"));
    }
    // With the layouts back, the next start, using the same ini, runs the setup again and
    // completes it.
    WriteFile(layouts + "Nabidka.frx", "layout");
    TScriptedDialogs dialogs;
    EXPECT_FALSE(PrepareDataFolder());
    EXPECT_FALSE(Session().RunPrgSetup);
    EXPECT_EQ(ReadFile(data + "PRINT/Nabidka.frx"), "layout");
    EXPECT_EQ(ReadFile(data + "index.rpo"), "notes");
}

TEST_F(DataFolderTest, UncreatableLocalFolderEnds) {
    // A file where the data folder should be.
    WriteFile(UserData() + "DATA", "x");
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8("Chyba : nelze vytvořit adresář ") + UserData() + "DATA/");
    answer_ = [](TfrmVyberLocNet& w) { w.acBtnOK->trigger(); };
    // The default local folder cannot be made over a file, so accepting it ends the program.
    EXPECT_TRUE(PrepareDataFolder());
}

TEST_F(DataFolderTest, WriteProgramIniKeepsHandTypedBuilderMode) {
    // Session's BuilderMode is not set here, yet the value written back stays the 1 typed into the
    // file, next to a comment line.
    WriteFile(IniPath(), "[CONFIG]\nBuilderMode=1\n; ruční poznámka\n");
    Session().DataFolder = Folder() + "data/";
    Session().CurrentFirm = "FIRMA";
    Session().RunPrgFirst = false;
    Session().RunPrgSetup = false;
    EXPECT_FALSE(WriteProgramIni());
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("PATH", "DataPath", ""), Session().DataFolder);
    EXPECT_EQ(ini.ReadString("CONFIG", "LastDBName", ""), "FIRMA");
    // Flags are written as 0 or 1.
    EXPECT_EQ(ini.ReadString("CONFIG", "RunPrgFirst", ""), "0");
    EXPECT_EQ(ini.ReadString("CONFIG", "RunPrgSetup", ""), "0");
    EXPECT_EQ(ini.ReadString("CONFIG", "BuilderMode", ""), "1");
}

TEST_F(DataFolderTest, NormalizeFolderPath) {
    EXPECT_EQ(NormalizeFolderPath("  /data/firma  "), "/data/firma/");
    EXPECT_EQ(NormalizeFolderPath("/data/"), "/data/");
    // A blank path stays empty instead of becoming a lone slash.
    EXPECT_EQ(NormalizeFolderPath("   "), "");
}

TEST_F(DataFolderTest, NetworkEditFollowsTheRadioButtons) {
    TfrmVyberLocNet window(Session().ProgramFolder);
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor base = QApplication::palette().color(QPalette::Base);
    // The local edit shows the button face colour as its background.
    EXPECT_EQ(window.edtLocSlozkaData->palette().color(QPalette::Base), face);
    // Toggling on, off and on again checks that the network edit follows the radio buttons both
    // ways: it is enabled, with the normal base colour, only while rbSitove is checked.
    for (bool network : {true, false, true}) {
        SCOPED_TRACE(network);
        (network ? window.rbSitove : window.rbLokalni)->setChecked(true);
        EXPECT_EQ(window.edtNetSlozkaData->isEnabled(), network);
        EXPECT_EQ(window.edtNetSlozkaData->palette().color(QPalette::Base), network ? base : face);
    }
}

TEST_F(DataFolderTest, TheNetworkFolderIsExplainedInTheFormsOfThisSystem) {
    TfrmVyberLocNet window(Session().ProgramFolder);
    QString footnote;
    // The footnote is a label whose text starts with an asterisk and a space; if there are
    // several, the last one wins.
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text().startsWith("* ")) footnote = label->text();
    ASSERT_FALSE(footnote.isEmpty());
    // A folder the share is mounted on is what the program opens; a path of another system's form
    // would send the user looking for something this one has not.
    EXPECT_TRUE(footnote.contains("/mnt/")) << footnote.toStdString();
    EXPECT_FALSE(footnote.contains('\\')) << footnote.toStdString();
}

TEST_F(DataFolderTest, TheWindowShowsEveryLineOfItsTextsInTheFontOfTheDesktop) {
    // The desktop's font decides how many lines the texts take in the window's width.
    const QFont testFont = QApplication::font();
    for (const int points : {8, 10, 12}) {
        SCOPED_TRACE(points);
        // Each pass sets a desktop font size and builds a fresh window; the inner block destroys
        // the window before the original application font is put back.
        QApplication::setFont(QFont("DejaVu Sans", points));
        {
            TfrmVyberLocNet window(Session().ProgramFolder);
            window.show();
            QApplication::processEvents();
            int wrapped = 0;
            for (const QLabel* label : window.findChildren<QLabel*>()) {
                if (!label->wordWrap()) continue;
                ++wrapped;
                SCOPED_TRACE(label->text().toStdString());
                // A text of several lines in a label lower than those lines loses its first and last.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            }
            // The window has four word-wrapped labels; any other count means the loop did not
            // check the texts it is meant to.
            EXPECT_EQ(wrapped, 4);
        }
        QApplication::setFont(testFont);
    }
}

TEST_F(DataFolderTest, HelpButtonAsksForItsPage) {
    QString asked;
    // The handler records the page name. It is reset to nullptr afterwards so that no later test
    // calls this lambda, whose captured string no longer exists.
    SetHelpTopicHandler([&](const QString& page) { asked = page; });
    TfrmVyberLocNet window(Session().ProgramFolder);
    window.btnNapoveda->click();
    SetHelpTopicHandler(nullptr);
    EXPECT_EQ(asked, "pgSitovyProvoz.htm");
}

TEST_F(DataFolderTest, OnlyAnIniFileBesideTheProgramKeepsTheFilesBesideTheProgram) {
    struct Case {
        const char* name;
        bool iniBeside;
        bool programReadOnly;
    };
    const Case kCases[] = {
        {"writable program folder", false, false},
        {"read-only program folder", false, true},
        {"portable install", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(IniPath());
        if (c.iniBeside) WriteFile(IniPath(), "[CONFIG]\nLastDBName=DEMO\n");
        ::chmod(QFile::encodeName(Session().ProgramFolder).constData(), c.programReadOnly ? 0555 : 0755);
        const QString base = c.iniBeside ? Session().ProgramFolder : UserData();
        EXPECT_EQ(ProgramIniPath(), (c.iniBeside ? Session().ProgramFolder : UserConfig()) + "Varnobis.ini");
        EXPECT_EQ(LocalDataFolder(), base + "DATA/");
        EXPECT_EQ(StandardBackupFolder(), base + "ZALOHY/");
        EXPECT_EQ(PortableInstall(), c.iniBeside);
        ::chmod(QFile::encodeName(Session().ProgramFolder).constData(), 0755);
    }
}

// A station that runs the program from a read-only folder and keeps its data on a share; its own
// data folder (for the backups) does not exist yet, not even the levels above it.
TEST_F(DataFolderTest, ReadOnlyProgramFolderWithANetworkDataFolderStarts) {
    const QString share = Folder() + "server/sdilena/data/";
    QDir().mkpath(share);
    QDir().mkpath(UserConfig());
    // Only the user's configuration folder holds an ini, and it names the share as the data
    // folder.
    WriteFile(UserConfig() + "Varnobis.ini", ("[PATH]\nDataPath=" + share + "\n").toUtf8());
    ::chmod(QFile::encodeName(Session().ProgramFolder).constData(), 0555);
    {
        TFilePermissionsApply asAUser;
        TScriptedDialogs dialogs;
        // PrepareDataFolder runs inside the scope of TFilePermissionsApply and goes on without
        // asking.
        EXPECT_FALSE(PrepareDataFolder());
    }
    ::chmod(QFile::encodeName(Session().ProgramFolder).constData(), 0755);
    EXPECT_EQ(dialogShown_, 0);
    EXPECT_EQ(Session().DataFolder, share);
    // The backup folder is created with every missing level above it, and the lock and print
    // folders are created inside the share.
    EXPECT_EQ(Session().BackupFolder, UserData() + "ZALOHY/");
    for (const QString& folder : {Session().LockFolder, Session().PrintFolder, Session().BackupFolder})
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    EXPECT_EQ(ReadFile(share + "index.rpo"), "notes");
    EXPECT_EQ(WrittenIntoProgramFolder(), QStringList());
}

TEST_F(DataFolderTest, PrivateTemporaryFolderIsThisProcesssOwnAndGoesWithoutFollowingLinks) {
    const QString data = Folder() + "data/";
    QDir().mkpath(data);
    WriteFile(IniPath(), ("[PATH]\nDataPath=" + data + "\n[CONFIG]\nRunPrgSetup=0\n").toUtf8());
    // One left from elsewhere and readable by everyone is not taken.
    const QString open = Folder() + "otevrena/";
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    Session().PrivateTempFolder = open;
    TScriptedDialogs dialogs;
    ASSERT_FALSE(PrepareDataFolder());
    const QString made = Session().PrivateTempFolder;
    EXPECT_NE(made, open);
    EXPECT_TRUE(IsOwnPrivateFolder(made));
    // A second preparation keeps the folder this process made.
    ASSERT_FALSE(PrepareDataFolder());
    EXPECT_EQ(Session().PrivateTempFolder, made);

    // A link inside the private folder points to a folder outside it; removal must delete the link
    // itself and leave its target alone.
    const TPlantedLink planted(Folder() + "cizi", made + "ZALOHA_OBNOVA");
    WriteFile(made + "nabidka.pdf", "pdf");
    RemovePrivateTempFolder();
    // cleanPath drops the trailing slash, so the check is on the folder entry itself.
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(made)));
    EXPECT_TRUE(planted.Intact());
    // The rejected folder, which this process did not make, is left in place.
    EXPECT_TRUE(QDir(open).exists());
}

}  // namespace

// The first setup copies the layouts and the notes index into a shared folder where another station
// may have planted links: a link at a file's name is replaced by the copy, and a folder that is a
// link receives nothing.
TEST_F(DataFolderTest, TheSetupCopiesWriteThroughNoLinkPlantedInTheDataFolder) {
    const QString data = Folder() + "sdilena/";
    const QString own = Folder() + "uzivatel/";
    WriteFile(own + ".bashrc", "moje");
    QDir().mkpath(own + "autostart");
    QDir().mkpath(data + "PRINT");
    // index.rpo links to a file of the user's, PRINT/Nabidka.frx to a file not yet present in a
    // folder of the user's, and PRINT/sub to that folder itself.
    ASSERT_TRUE(QFile::link(own + ".bashrc", data + "index.rpo"));
    ASSERT_TRUE(QFile::link(own + "autostart/Nabidka.desktop", data + "PRINT/Nabidka.frx"));
    ASSERT_TRUE(QFile::link(own + "autostart", data + "PRINT/sub"));
    Session().DataFolder = data;
    // The notes copy succeeds by replacing the link with a real file, and the linked file keeps
    // its contents.
    EXPECT_TRUE(CopyFilesNoConfirm(Session().ProgramFolder + "Res/*.rpo", data));
    EXPECT_EQ(ReadFile(data + "index.rpo"), "notes");
    EXPECT_FALSE(QFileInfo(data + "index.rpo").isSymLink());
    // The layouts copy is expected to return false, unlike the notes copy; Nabidka.frx still gets
    // the layout, while nothing is written through the linked sub folder.
    EXPECT_FALSE(CopyFilesNoConfirm(Session().ProgramFolder + "Res/FRMRES/*.*", data + "PRINT/"));
    EXPECT_EQ(ReadFile(data + "PRINT/Nabidka.frx"), "layout");
    EXPECT_EQ(ReadFile(own + ".bashrc"), "moje");
    // The autostart folder stays empty, so neither the dangling link nor the linked sub folder led
    // a copy into it.
    EXPECT_TRUE(QDir(own + "autostart").isEmpty());
}
