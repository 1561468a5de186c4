#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "addressbook/Dokumenty.h"
#include "addressbook/Odkaz.h"
#include "app/Main.h"
#include "common/FakeUrlLauncher.h"
#include "common/FileText.h"
#include "common/FolderSwap.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFileDialogs.h"
#include "core/CommonUtils.h"
#include "core/FirmFolderTest.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "demo/DbTemplates.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/files/FileUtils.h"

namespace {

// The firm "FIRMA" open in a main window, with two firms in its address book and the list standing
// on the second.
class DokumentyTest : public FirmFolderTest {
protected:
    void SetUp() override {
        FirmFolderTest::SetUp();
        BuildEmptyFirmTemplate(Folder() + "FIRMA.MDB");
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        MainData().ADOConAgenda.Open(Folder() + "FIRMA.MDB");
        MainData().ADOConAgenda.Execute("INSERT INTO Adresar (Nazev) VALUES ('Alfa')");
        MainData().ADOConAgenda.Execute("INSERT INTO Adresar (Nazev) VALUES ('Beta')");
        MainData().adqAdresar.SetSQL("SELECT * FROM Adresar");
        MainData().adqAdresar.Open();
        MainData().adqAdresar.Last();
        savedShell_ = ShellOpenLauncher;
        Session().DocumentFolderMode = TDocumentFolderMode::Firm;
        PrepareDocumentTable(documents_);
    }
    void TearDown() override {
        ShellOpenLauncher = savedShell_;
        main_.reset();
        data_.reset();
    }

    QString FirmFolder() const { return Folder() + "Dokumenty/FIRMA/2/"; }
    static void Write(const QString& path, const QByteArray& text) { WriteFileText(path, text); }
    static QByteArray Read(const QString& path) { return ReadFileText(path); }
    void AddRow(const QString& file, bool copy, int id = -1) {
        documents_.Append();
        documents_.FieldByName("Popis")->SetAsString(ExtractFileNameForTest(file));
        documents_.FieldByName("File")->SetAsString(file);
        documents_.FieldByName("CopyFile")->SetAsBoolean(copy);
        documents_.FieldByName("ID")->SetAsInteger(id);
        documents_.Post();
    }
    static QString ExtractFileNameForTest(const QString& path) { return path.section('/', -1); }
    // File and copy flag of every row, in the table's natural order.
    QStringList Rows() {
        QStringList rows;
        for (documents_.First(); !documents_.Eof(); documents_.Next())
            rows << documents_.FieldByName("File")->AsString() +
                        (documents_.FieldByName("CopyFile")->AsBoolean() ? " +copy" : "");
        return rows;
    }
    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;
    TMemTable documents_;

private:
    int (*savedShell_)(const QString&) = nullptr;
};

}  // namespace

TEST_F(DokumentyTest, TheSharedFolderOfTheCurrentRecordAndTheToken) {
    EXPECT_EQ(GetDocumentFolder(TDocumentFolderMode::Firm), FirmFolder());
    MainData().ADOConAgenda.Execute("INSERT INTO Nabidky (Doklad) VALUES ('NB00001')");
    MainData().adqNabidky.SetSQL("SELECT * FROM Nabidky");
    MainData().adqNabidky.Open();
    EXPECT_EQ(GetDocumentFolder(TDocumentFolderMode::Offer), Folder() + "Dokumenty/FIRMA/Nabidky/1/");

    struct Case {
        const char* stored;
        QString resolved;
    };
    const Case kCases[] = {
        {"%SDILENA_SLOZKA%nabidka.pdf", FirmFolder() + "nabidka.pdf"},
        {"%sdilena_slozka%nabidka.pdf", FirmFolder() + "nabidka.pdf"},
        {"%Sdilena_Slozka%", FirmFolder()},
        {"%SDILENA_SLOZKA", "%SDILENA_SLOZKA"},
        {"/srv/dokumenty/%SDILENA_SLOZKA%a.pdf", "/srv/dokumenty/%SDILENA_SLOZKA%a.pdf"},
        {"/srv/dokumenty/smlouva.doc", "/srv/dokumenty/smlouva.doc"},
    };
    auto resolved = [](const QString& stored, const QString& folder) {
        const std::optional<TDocumentLink> link = ResolveDocumentLink(stored, folder);
        return link ? link->Path : QString("<odmitnuto>");
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(resolved(QString::fromUtf8(c.stored), GetDocumentFolder(TDocumentFolderMode::Firm)),
                  c.resolved);
    }
    EXPECT_EQ(resolved("%SDILENA_SLOZKA%a.pdf", GetDocumentFolder(TDocumentFolderMode::Offer)),
              Folder() + "Dokumenty/FIRMA/Nabidky/1/a.pdf");
    // Nothing is made on disk by asking.
    EXPECT_FALSE(QDir(Folder() + "Dokumenty").exists());
    // No current record, no folder.
    MainData().adqAdresar.Close();
    EXPECT_EQ(GetDocumentFolder(TDocumentFolderMode::Firm), "");
}

TEST_F(DokumentyTest, WebAndMailAddressesGoToTheDesktop) {
    TFakeLauncher launcher;
    struct Case {
        const char* typed;
        const char* opened;
    };
    const Case kCases[] = {
        {"www.elektro-novak.cz", "http://www.elektro-novak.cz"},
        {"http://www.elektro-novak.cz", "http://www.elektro-novak.cz"},
        {"https://www.elektro-novak.cz", "https://www.elektro-novak.cz"},
        {"HTTPS://WWW.ELEKTRO-NOVAK.CZ", "HTTPS://WWW.ELEKTRO-NOVAK.CZ"},
        {"Http://firma.cz", "Http://firma.cz"},
        {"", "http://"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        TFakeLauncher::opened.clear();
        OpenWebAddress(QString::fromUtf8(c.typed));
        EXPECT_EQ(TFakeLauncher::opened, QStringList{QString::fromUtf8(c.opened)});
    }
    TFakeLauncher::opened.clear();
    SendMailTo("obchod@elektro-novak.cz");
    EXPECT_EQ(TFakeLauncher::opened, QStringList{"mailto:obchod@elektro-novak.cz"});
}

// The firm's fields are stored data that any station may have written: a value that would open a
// file, another protocol, or add a file or a hidden recipient to a message is refused by name.
TEST_F(DokumentyTest, AFirmsWebOrMailFieldThatIsNoSuchAddressIsRefused) {
    TFakeLauncher launcher;
    const char* const kWeb[] = {
        "file:///home/uzivatel/.ssh/id_rsa",
        "smb://evil.example/share/x.desktop",
        "ftp://firma.cz/cenik",
        "/home/uzivatel/http://x",
        "http//www.firma.cz",
    };
    for (const char* web : kWeb) {
        SCOPED_TRACE(web);
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(
            QString::fromUtf8(kNotWebAddress).arg(QString::fromUtf8(kWebField), QString::fromUtf8(web)));
        OpenWebAddress(QString::fromUtf8(web));
    }
    const char* const kMail[] = {
        "info@firma.cz?attach=/home/uzivatel/.ssh/id_rsa",
        "info@firma.cz?bcc=spy@evil.example",
        "mailto:info@firma.cz",
        "--help",
    };
    for (const char* mail : kMail) {
        SCOPED_TRACE(mail);
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(
            QString::fromUtf8(kNotMailAddress).arg(QString::fromUtf8(kEmailField), QString::fromUtf8(mail)));
        SendMailTo(QString::fromUtf8(mail));
    }
    EXPECT_TRUE(TFakeLauncher::opened.isEmpty());
}

TEST_F(DokumentyTest, OpeningADocumentTellsWhatTheDesktopCannotDo) {
    static int answer = 0;
    static QStringList opened;
    opened.clear();
    ShellOpenLauncher = [](const QString& path) {
        opened << path;
        return answer;
    };
    const QString file = Folder() + "smlouva.xyz";
    Write(file, "x");
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(kFileMissing).arg(Folder() + "chybi.pdf"));
        OpenDocumentFile(Folder() + "chybi.pdf");
    }
    EXPECT_TRUE(opened.isEmpty());
    for (int code : {42, 2, 31}) {
        SCOPED_TRACE(code);
        answer = code;
        TScriptedDialogs dialogs;
        if (code == 31) dialogs.ExpectInformation(QString::fromUtf8(kNoAssociation).arg(file));
        OpenDocumentFile(file);
    }
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(DokumentyTest, CopyOnSaveMakesTheFolderAndStoresTheToken) {
    const QString source = Folder() + "zdroj/Nabídka č. 1.pdf";
    Write(source, "obsah");
    AddRow(source, true);
    AddRow("/srv/neni/kopirovat.doc", false, 7);
    TScriptedDialogs dialogs;
    CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
    EXPECT_EQ(Rows(), (QStringList{QString::fromUtf8("%SDILENA_SLOZKA%Nabídka č. 1.pdf"),
                                   "/srv/neni/kopirovat.doc"}));
    EXPECT_EQ(Read(FirmFolder() + QString::fromUtf8("Nabídka č. 1.pdf")), "obsah");
    EXPECT_EQ(Read(source), "obsah");
}

TEST_F(DokumentyTest, ARowThatCannotBeCopiedKeepsItsPathAndLosesItsFlag) {
    const QString inFolder = FirmFolder() + "cenik.xls";
    Write(inFolder, "vlastni");
    const QString twisted = FirmFolder() + "../2/./cenik.xls";
    const QString existing = Folder() + "jinde/cenik.xls";
    Write(existing, "novy");
    struct Case {
        const char* what;
        QString source;
        std::vector<TExpectedDialog> messages;
        QString storedAfter;
        QByteArray targetAfter;
    };
    const Case kCases[] = {
        {"missing source",
         Folder() + "neni.pdf",
         {TExpectedDialog::Error(QString::fromUtf8(kSourceMissing).arg(Folder() + "neni.pdf"))},
         Folder() + "neni.pdf",
         "vlastni"},
        {"the file already in the folder",
         inFolder,
         {TExpectedDialog::Error(QString::fromUtf8(kSameSourceAndTarget))},
         inFolder,
         "vlastni"},
        // Spelled another way it is still the same file, and it must not be deleted as "the old copy".
        {"the same file spelled otherwise",
         twisted,
         {TExpectedDialog::Error(QString::fromUtf8(kSameSourceAndTarget))},
         twisted,
         "vlastni"},
        {"an existing copy kept",
         existing,
         {TExpectedDialog::Question(QString::fromUtf8(kOverwriteQuestion).arg(inFolder), false)},
         existing,
         "vlastni"},
        {"an existing copy overwritten",
         existing,
         {TExpectedDialog::Question(QString::fromUtf8(kOverwriteQuestion).arg(inFolder), true)},
         "%SDILENA_SLOZKA%cenik.xls",
         "novy"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        documents_.EmptyTable();
        AddRow(c.source, true);
        TScriptedDialogs dialogs;
        dialogs.ExpectAll(c.messages);
        CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
        EXPECT_EQ(Rows(), QStringList{c.storedAfter});
        EXPECT_EQ(Read(inFolder), c.targetAfter);
    }
}

TEST_F(DokumentyTest, AFolderThatCannotBeMadeFailsTheRow) {
    // A file where the firm's folder should be: no folder can be made under it.
    Write(Folder() + "Dokumenty/FIRMA", "soubor");
    const QString source = Folder() + "a.txt";
    Write(source, "a");
    AddRow(source, true);
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8(kCannotMakeSharedFolder).arg(FirmFolder()));
    CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
    EXPECT_EQ(Rows(), QStringList{source});
}

TEST_F(DokumentyTest, TheLinkCardAddsAChosenFile) {
    const QString file = Folder() + "podklady/Výkres 12.pdf";
    Write(file, "pdf");
    Session().LastDocumentBrowseFolder = Folder();
    TScriptedFileDialogs chooser(file);
    OnNextModal([](QWidget* modal) {
        auto* card = qobject_cast<TfrmOdkaz*>(modal);
        ASSERT_NE(card, nullptr);
        QCoreApplication::processEvents();  // the file dialog opens once the card shows
        EXPECT_EQ(card->windowTitle(), QString::fromUtf8(kAddLinkCaption));
        EXPECT_EQ(card->edtPopis->text(), QString::fromUtf8("Výkres 12"));
        EXPECT_FALSE(card->edtSdilenySoubor->isVisible());
        card->chckZkopirovat->setChecked(true);
        card->btnOK->click();
    });
    TScriptedDialogs dialogs;
    EXPECT_EQ(EditDocumentLink(documents_, true), TShowResult::Ok);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].Kind, TFileDialogKind::Open);
    EXPECT_EQ(chooser.asked[0].Title, QString::fromUtf8(kDocumentDialogTitle));
    EXPECT_EQ(chooser.asked[0].Filter, QString::fromUtf8(kDocumentDialogFilter));
    EXPECT_EQ(chooser.asked[0].Start, Folder());
    EXPECT_TRUE(chooser.asked[0].ReadOnly);
    EXPECT_EQ(Session().LastDocumentBrowseFolder, Folder() + "podklady/");
    EXPECT_EQ(Rows(), QStringList{file + " +copy"});
    EXPECT_EQ(documents_.FieldByName("ID")->AsInteger(), -1);
    EXPECT_FALSE(documents_.FieldByName("SmallIcon")->AsString().isEmpty());
}

TEST_F(DokumentyTest, TheLinkCardRefusesAnEmptyLinkAndAsksAboutAMissingFile) {
    TScriptedFileDialogs chooser;
    const QString missing = Folder() + "neni.doc";
    OnNextModal([missing](QWidget* modal) {
        auto* card = qobject_cast<TfrmOdkaz*>(modal);
        ASSERT_NE(card, nullptr);
        QCoreApplication::processEvents();
        card->edtOdkaz->setText("   ");
        card->btnOK->click();
        card->edtOdkaz->setText("  " + missing + " ");
        card->chckZkopirovat->setChecked(true);
        card->btnOK->click();  // cannot copy a file that is not there
        card->chckZkopirovat->setChecked(false);
        card->btnOK->click();  // asked, No: the card stays
        EXPECT_TRUE(card->isVisible());
        card->btnOK->click();  // asked, Yes
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kLinkMissing))
        .ExpectWarning(QString::fromUtf8(kLinkCannotCopy).arg(missing))
        .ExpectQuestion(QString::fromUtf8(kLinkSaveAnyway).arg(missing), false)
        .ExpectQuestion(QString::fromUtf8(kLinkSaveAnyway).arg(missing), true);
    EXPECT_EQ(EditDocumentLink(documents_, true), TShowResult::Ok);
    // Stored as it was checked, without the blanks around it.
    EXPECT_EQ(Rows(), QStringList{missing});
}

TEST_F(DokumentyTest, EditingALinkDropsItsCopyFlagAndShowsTheSharedFolder) {
    const QString file = Folder() + "a.txt";
    Write(file, "a");
    AddRow(file, true);
    AddRow("%SDILENA_SLOZKA%b.txt", false, 4);
    Write(FirmFolder() + "b.txt", "b");
    documents_.First();
    OnNextModal([](QWidget* modal) {
        auto* card = qobject_cast<TfrmOdkaz*>(modal);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QString::fromUtf8(kEditLinkCaption));
        EXPECT_FALSE(card->chckZkopirovat->isVisible());
        EXPECT_TRUE(card->btnProchazet->isEnabled());
        card->edtPopis->setText("Nový popis");
        card->btnOK->click();
    });
    {
        TScriptedDialogs dialogs;
        EXPECT_EQ(EditDocumentLink(documents_, false), TShowResult::Ok);
    }
    EXPECT_EQ(Rows(), (QStringList{file, "%SDILENA_SLOZKA%b.txt"}));

    documents_.Last();
    OnNextModal([this](QWidget* modal) {
        auto* card = qobject_cast<TfrmOdkaz*>(modal);
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->btnProchazet->isEnabled());
        EXPECT_TRUE(card->edtSdilenySoubor->isVisible());
        EXPECT_EQ(card->edtSdilenySoubor->text(), FirmFolder());
        card->btnOK->click();
    });
    TScriptedDialogs dialogs;
    EXPECT_EQ(EditDocumentLink(documents_, false), TShowResult::Ok);
    EXPECT_EQ(documents_.FieldByName("ID")->AsInteger(), 4);
}

TEST_F(DokumentyTest, AMissingFileHasABlankIcon) {
    const QImage blank = DrawFileIcon(Folder() + "neni.txt");
    ASSERT_EQ(blank.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0);
    Write(Folder() + "je.txt", "x");
    EXPECT_EQ(DrawFileIcon(Folder() + "je.txt").size(), QSize(16, 16));
}

namespace {

// The user's own files outside the data folder, and a link to them that another station planted
// in the shared folder.
struct TPrivateFiles {
    explicit TPrivateFiles(const QString& base) : folder(base + "uzivatel/.ssh/") {
        QDir().mkpath(folder);
        QFile key(folder + "id_rsa");
        if (key.open(QIODevice::WriteOnly)) key.write("KLIC");
    }
    QString Key() const { return folder + "id_rsa"; }
    QString folder;
};

}  // namespace

TEST_F(DokumentyTest, ALinkWithTheTokenStaysInTheRecordsFolder) {
    const TPrivateFiles own(Folder());
    Write(FirmFolder() + "plan.pdf", "plan");
    Write(FirmFolder() + "vykresy/a.pdf", "a");
    QFile::link(own.Key(), FirmFolder() + "klic.pdf");
    QFile::link(own.folder, FirmFolder() + "slozka");
    // Another firm's folder a link away.
    Write(Folder() + "Dokumenty/FIRMA/1/cizi.pdf", "cizi");
    // A link as long as the stored column allows stays inside for its first 255 characters and
    // climbs out with its end: it is read whole, once, for the check as for the use.
    const QString inside = QString(126, 'a') + "/" + QString(127, 'b') + "/";
    ASSERT_EQ(inside.size(), 255);
    const QByteArray longLink =
        ("%SDILENA_SLOZKA%" + inside + "../../../../../../uzivatel/.ssh/id_rsa").toUtf8();
    ASSERT_GE(longLink.size(), 300);
    QDir().mkpath(FirmFolder() + inside);
    struct Case {
        const char* stored;
        bool leaves;
    };
    const Case kCases[] = {
        {longLink.constData(), true},
        // The token told by plain Latin capitals only: a Kelvin sign for its K or a dotless i for
        // its I reads as the token under some other rule, and such a link is refused outright.
        {"%SDILENA_SLOZ\u212AA%../../../uzivatel/.ssh/id_rsa", true},
        {"%SD\u0131LENA_SLOZKA%../../../uzivatel/.ssh/id_rsa", true},
        {"%sd\u0131lena_slozka%plan.pdf", true},
        {"%SDILENA_SLOZKA%plan.pdf", false},
        {"%sdilena_slozka%vykresy/a.pdf", false},
        {"%SDILENA_SLOZKA%dosud neni.pdf", false},
        {"%SDILENA_SLOZKA%./plan.pdf", false},
        // A full path is the user's own choice and stays as it is.
        {"/srv/dokumenty/smlouva.doc", false},
        {"--help", false},
        {"%SDILENA_SLOZKA%../../../uzivatel/.ssh/id_rsa", true},
        {"%SDILENA_SLOZKA%../../../../etc/passwd", true},
        {"%SDILENA_SLOZKA%../1/cizi.pdf", true},
        {"%SDILENA_SLOZKA%vykresy/../../1/cizi.pdf", true},
        {"%SDILENA_SLOZKA%vykresy/..", true},
        {"%SDILENA_SLOZKA%klic.pdf", true},
        {"%SDILENA_SLOZKA%slozka/id_rsa", true},
    };
    for (const Case& c : kCases) {
        const QString stored = QString::fromUtf8(c.stored);
        SCOPED_TRACE(stored.toStdString());
        const std::optional<TDocumentLink> link = ResolveDocumentLink(stored, FirmFolder());
        EXPECT_EQ(!link, c.leaves);
        // What passes the check is the whole text after the token in the folder, or the full path.
        if (link) {
            EXPECT_EQ(link->Path, IsSharedFolderPath(stored) ? FirmFolder() + stored.mid(16) : stored);
        }
    }
    // No folder known: a link with the token names nothing.
    EXPECT_FALSE(ResolveDocumentLink("%SDILENA_SLOZKA%plan.pdf", QString()));
    // The firm's folder itself planted as a link to the user's files.
    DeleteTree(Folder() + "Dokumenty/FIRMA/2");
    QFile::link(own.folder, Folder() + "Dokumenty/FIRMA/2");
    EXPECT_FALSE(ResolveDocumentLink("%SDILENA_SLOZKA%id_rsa", FirmFolder()));
}

TEST_F(DokumentyTest, ALinkOutOfTheFolderIsNotOpened) {
    static QStringList opened;
    opened.clear();
    ShellOpenLauncher = [](const QString& path) {
        opened << path;
        return 42;
    };
    const TPrivateFiles own(Folder());
    const QString stored = "%SDILENA_SLOZKA%../../../uzivatel/.ssh/id_rsa";
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(kLinkLeavesOpen).arg(stored, FirmFolder()));
        OpenDocumentLink(stored, FirmFolder());
    }
    EXPECT_TRUE(opened.isEmpty());
    Write(FirmFolder() + "plan.pdf", "plan");
    OpenDocumentLink("%SDILENA_SLOZKA%plan.pdf", FirmFolder());
    EXPECT_EQ(opened, QStringList{FirmFolder() + "plan.pdf"});
}

// Another station may plant links in the shared folder: the firm's folder made a link to the user's
// autostart folder, a document made a link to his private key. A copy writes nothing outside the
// shared folder and copies no file a link points to.
TEST_F(DokumentyTest, ACopyFollowsNoLinkPlantedInTheSharedFolder) {
    const TPrivateFiles own(Folder());
    const QString autostart = Folder() + "uzivatel/.config/autostart/";
    QDir().mkpath(autostart);
    const QString source = Folder() + "napoveda.desktop";
    Write(source, "[Desktop Entry]");
    QDir().mkpath(Folder() + "Dokumenty/FIRMA");
    ASSERT_TRUE(QFile::link(QDir::cleanPath(autostart), Folder() + "Dokumenty/FIRMA/2"));
    AddRow(source, true);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kCannotMakeSharedFolder).arg(FirmFolder()));
        CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
    }
    EXPECT_EQ(Rows(), QStringList{source});
    EXPECT_TRUE(QDir(autostart).isEmpty());

    // A folder further down planted the same way.
    QFile::remove(Folder() + "Dokumenty/FIRMA/2");
    QDir().rmdir(Folder() + "Dokumenty/FIRMA");
    ASSERT_TRUE(QFile::link(QDir::cleanPath(autostart), Folder() + "Dokumenty/FIRMA"));
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kCannotMakeSharedFolder).arg(FirmFolder()));
        documents_.EmptyTable();
        AddRow(source, true);
        CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
    }
    EXPECT_TRUE(QDir(autostart).isEmpty());
    QFile::remove(Folder() + "Dokumenty/FIRMA");

    // A document that is a link to the key is not copied as the key.
    const QString planted = Folder() + "Dokumenty/FIRMA/1/smlouva.pdf";
    QDir().mkpath(Folder() + "Dokumenty/FIRMA/1");
    ASSERT_TRUE(QFile::link(own.Key(), planted));
    documents_.EmptyTable();
    AddRow(planted, true);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kSourceIsLink).arg(planted));
        CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
    }
    EXPECT_EQ(Rows(), QStringList{planted});
    EXPECT_FALSE(QFileInfo::exists(FirmFolder() + "smlouva.pdf"));

    // A target name taken by a link is replaced by the copy, not written through.
    Write(source, "novy");
    QFile::link(own.Key(), FirmFolder() + "napoveda.desktop");
    documents_.EmptyTable();
    AddRow(source, true);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kOverwriteQuestion).arg(FirmFolder() + "napoveda.desktop"),
                               true);
        CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
    }
    EXPECT_EQ(Read(FirmFolder() + "napoveda.desktop"), "novy");
    EXPECT_FALSE(QFileInfo(FirmFolder() + "napoveda.desktop").isSymLink());
    EXPECT_EQ(Read(own.Key()), "KLIC");

    // A link dangling into the user's autostart folder names no file: the copy takes its place
    // and nothing appears where it pointed.
    Write(source, "treti");
    QFile::remove(FirmFolder() + "napoveda.desktop");
    ASSERT_TRUE(QFile::link(autostart + "spust.desktop", FirmFolder() + "napoveda.desktop"));
    documents_.EmptyTable();
    AddRow(source, true);
    {
        TScriptedDialogs dialogs;
        CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
    }
    EXPECT_EQ(Read(FirmFolder() + "napoveda.desktop"), "treti");
    EXPECT_FALSE(QFileInfo(FirmFolder() + "napoveda.desktop").isSymLink());
    EXPECT_TRUE(QDir(autostart).isEmpty());
}

// The record's folder is swapped for a link to the user's own documents, where the source lies, while
// the user is asked whether to replace the copy already there, or right after the copy reached the
// folder: the user's file stays, the copy is refused in Czech and the row keeps its path.
TEST_F(DokumentyTest, AFolderSwappedBeforeTheCopyLosesNothingOfTheUsers) {
    const TOutsideFolder own(Folder() + "uzivatel/Dokumenty", {"smlouva.pdf"});
    const QString source = own.Path() + "/smlouva.pdf";
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked);
        DeleteTree(FirmFolder());
        DeleteTree(Folder() + "Dokumenty/FIRMA/2.stranou");
        if (asked) Write(FirmFolder() + "smlouva.pdf", "stará kopie");
        documents_.EmptyTable();
        AddRow(source, true);
        TScriptedDialogs dialogs;
        std::optional<TSwapOnReach> swap;
        if (asked) {
            TExpectedDialog question = TExpectedDialog::Question(
                QString::fromUtf8(kOverwriteQuestion).arg(FirmFolder() + "smlouva.pdf"), true);
            question.meanwhile = [&] { EXPECT_TRUE(SwapFolderForLink(FirmFolder(), own.Path())); };
            dialogs.Expect(question);
        } else {
            swap.emplace(FirmFolder(), own.Path());
        }
        dialogs.ExpectError(QString::fromUtf8(kFolderReplaced).arg(FirmFolder(), source));
        CopyDocumentsToSharedFolder(documents_, TDocumentFolderMode::Firm);
        dialogs.Verify();
        EXPECT_TRUE(own.Untouched());
        EXPECT_EQ(Rows(), QStringList{source});
        if (asked) {
            EXPECT_EQ(Read(Folder() + "Dokumenty/FIRMA/2.stranou/smlouva.pdf"), "stará kopie");
        }
    }
}
