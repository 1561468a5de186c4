/*
 * Drives the firm list window through ShowFirmList on top of a program started with the
 * demonstration firm. The ExecFirmListDialog hook takes the user's place and TScriptedDialogs
 * expectations take the message boxes'. AddFirm copies the program's Res/0001.res template into
 * the data folder, so each test lays out its files, runs the list with a lambda that clicks and
 * checks, and then checks the files, the firm connection, Session() and the INI once the list is
 * gone. The hooks ExecSettingsDialog, ExecDataFolderDialog and StartDatabaseTool stand in for the
 * windows and the external program that the list's buttons reach. The last test calls
 * NextNewFirmFile on its own, without the fixture.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/Nastaveni.h"
#include "app/SeznamFirem.h"
#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "common/LockHolder.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/FirmSettings.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/TemplateFiles.h"
#include "core/VyberLocNet.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Presence.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DirectoryEdit.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/Zasoby.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

// Made once from UTF-8. The delete test appends it to the expected input prompt, after the two
// carriage returns.
const QString kDeletePhrase = QString::fromUtf8(kDeleteFirmPhrase);

class SeznamFiremTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // Lives only through StartWithDemo and ends with SetUp, so each test body declares its own
        // TScriptedDialogs for the dialogs it expects.
        TScriptedDialogs dialogs;
        StartWithDemo();
    }

    // A firm database with its name in the settings.
    void AddFirm(const QString& file, const QString& name) {
        const QString path = Session().DataFolder + file;
        // QFile::copy does not overwrite, so the file must not exist yet. The copy then gets the
        // name as setting 1, the row the demonstration-firm test reads back as the firm's name.
        QFile::copy(Session().ProgramFolder + "Res/0001.res", path);
        TADOConnection con;
        con.Open(path);
        TParameters p;
        p.AddParameter("Hodnota")->Value = name;
        con.Execute("INSERT INTO Nastaveni (IDHodnoty, Hodnota, Popis) VALUES (1, :Hodnota, 'Firma - název')",
                    p);
        con.Close();
        ProbePresence(PresenceFileOf(path));
    }

    // FIRMA1 open and the demonstration firm gone, so that the list offers its button.
    void OpenAnotherFirmWithoutDemo() {
        // The demonstration firm is open after SetUp. Its connection is closed first, and DEMO.MDB
        // is removed only once FIRMA1 has become the open firm.
        MainData().ADOConAgenda.Close();
        AddFirm("FIRMA1.MDB", "Alfa");
        Session().CurrentFirm = "FIRMA1";
        // OpenFirmDatabase answers 0 when the firm opened. A failed ASSERT here returns only from
        // this helper, which is why the tests call it inside ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(OpenFirmDatabase(), 0);
        QFile::remove(Session().DataFolder + "DEMO.MDB");
    }

    // The list's files in its order.
    static QStringList Files(TfrmSeznamFirem& window) {
        QStringList files;
        TMemTable& list = window.mtSeznamFirem;
        for (list.First(); !list.Eof(); list.Next()) files << list.FieldByName("Soubor")->AsString();
        return files;
    }

    // Runs the firm list with the scripted user's actions; answers its result.
    TShowResult RunList(bool pickOnly, const std::function<int(TfrmSeznamFirem&)>& user,
                        QString* name = nullptr) {
        // The hook is called with the list window in place of the user, and what it returns is
        // taken as how the window was left: Accepted opens the current row, Rejected opens
        // nothing. The hook stays set after the call.
        ExecFirmListDialog = user;
        QString chosen;
        const TShowResult result = ShowFirmList(pickOnly, chosen);
        if (name) *name = chosen;
        return result;
    }
};

TEST_F(SeznamFiremTest, ListsTheFirmDatabasesByNameWhateverTheCaseOfTheirFiles) {
    AddFirm("firma1.mdb", "Alfa stavby s.r.o.");
    AddFirm("Zeta.MDB", "Beta obchod");
    // The file has the firm extension but is no database, and the text file has another extension.
    // Neither may appear in the list.
    WriteText(Session().DataFolder + "ROZBITA.MDB", QByteArray(4096, 'x'));
    WriteText(Session().DataFolder + "poznamka.txt", "no firm");
    RunList(false, [&](TfrmSeznamFirem& window) {
        // File names come out in upper case whatever their case on disk. The order is not the
        // files' alphabetical order, where DEMO.MDB would lead.
        EXPECT_EQ(Files(window), QStringList({"FIRMA1.MDB", "ZETA.MDB", "DEMO.MDB"}));
        // The open firm is the current row, and DEMO is there, so its button is not.
        EXPECT_EQ(window.mtSeznamFirem.FieldByName("Soubor")->AsString(), "DEMO.MDB");
        EXPECT_FALSE(window.btnPridatDemo->isVisible());
        EXPECT_TRUE(ShowActive(&window));
        QApplication::processEvents();
        const QImage picture = window.grab().toImage();
        picture.save(ArtifactPath("firm-list.png"));
        // The open firm's row, the third, is drawn selected; the first is not.
        TVnDBGrid* grid = window.grSeznamFirem;
        const QImage gridPicture = grid->grab().toImage();
        // Row 0 is the title row. For example, with a title 20 px high and rows 18 px high, the
        // first row is sampled at y = 20 + 9 = 29 and the third at y = 20 + 36 + 9 = 65, both at x
        // = 200.
        const int title = grid->RowHeights(0), row = grid->RowHeights(1);
        const QColor first = gridPicture.pixelColor(200, title + row / 2);
        const QColor third = gridPicture.pixelColor(200, title + 2 * row + row / 2);
        EXPECT_EQ(first, QColor(Qt::white));
        EXPECT_NE(third, first);
        return static_cast<int>(QDialog::Rejected);
    });
}

TEST_F(SeznamFiremTest, NewFirmTakesTheFirstFreeNumberAndIsSeededWhenOpened) {
    AddFirm("Firma1.MDB", "Jedna");
    AddFirm("firma2.mdb", "Dva");
    int settingsShown = 0;
    ExecSettingsDialog = [&](TfrmNastaveni&) {
        ++settingsShown;
        return static_cast<int>(QDialog::Rejected);
    };
    TScriptedDialogs dialogs;
    // Answered Yes. Firma1 and firma2 are taken in mixed case, so the new file is the first free
    // number, Firma3.MDB, and it is opened as FIRMA3.
    dialogs.ExpectQuestion(QString::fromUtf8("Tato funkce přidá novou firmu."), true);
    EXPECT_EQ(RunList(false,
                      [](TfrmSeznamFirem& window) {
                          window.btnPridat->click();
                          return window.result();
                      }),
              TShowResult::Ok);
    EXPECT_TRUE(QFile::exists(Session().DataFolder + "Firma3.MDB"));
    EXPECT_EQ(Session().CurrentFirm, "FIRMA3");
    EXPECT_EQ(main_->lblAgendaName->text(), QString::fromUtf8("<bez názvu>"));
    // The settings dialog is shown once, as part of opening the new firm. Leaving it with Rejected
    // still keeps the values seeded below.
    EXPECT_EQ(settingsShown, 1);

    TADOConnection& con = MainData().ADOConAgenda;
    // A new firm gets exactly one number series: prefix NB, starting at 1, five places wide.
    const auto series = con.OpenRowset("SELECT PrefixOzn, Cislo, PocetMist, ModulOzn FROM CisRady");
    ASSERT_EQ(series->RowCount(), 1u);
    EXPECT_EQ(series->Value(0, 0).toString(), "NB");
    EXPECT_EQ(series->Value(0, 1).toInt(), 1);
    EXPECT_EQ(series->Value(0, 2).toInt(), 5);
    EXPECT_EQ(series->Value(0, 3).toString(), "NB");
    const auto name = con.OpenRowset("SELECT Hodnota, Popis FROM Nastaveni WHERE IDHodnoty = 1");
    ASSERT_EQ(name->RowCount(), 1u);
    EXPECT_EQ(name->Value(0, 0).toString(), QString::fromUtf8("<bez názvu>"));
    EXPECT_EQ(name->Value(0, 1).toString(), QString::fromUtf8("Firma - název"));
    // Opening gave the firm its first price-list sheet.
    EXPECT_EQ(con.OpenRowset("SELECT Nazev FROM Sklady")->Value(0, 0).toString(), "List 1");
}

// A firm created now starts at the VAT rates in force, in its settings and on its item cards; a firm
// that stored a rate before the reduced rate changed keeps it.
TEST_F(SeznamFiremTest, ANewFirmStartsAtTheRatesInForceAndAnOlderFirmKeepsItsOwn) {
    AddFirm("FIRMA1.MDB", "Alfa");
    {
        TADOConnection older;
        older.Open(Session().DataFolder + "FIRMA1.MDB");
        // Rates stored under settings 13 and 14, the same ids that storedRates reads, as if the
        // firm had been made under the older reduced rate.
        older.Execute(
            QString::fromUtf8("INSERT INTO Nastaveni (IDHodnoty, Hodnota, Popis) VALUES "
                              "(13, '21', 'Základní sazba DPH'), (14, '15', 'Snížená sazba DPH')"));
        older.Close();
        ProbePresence(PresenceFileOf(Session().DataFolder + "FIRMA1.MDB"));
    }
    // The rates the item card of a new item offers, through the price list of the open firm.
    auto itemCardRates = [this] {
        QStringList rates;
        TModalDriver driver;
        driver
            .On("frmZasoby",
                [](QWidget* w) {
                    static_cast<TfrmZasoby*>(w)->PridatPolozku1->trigger();
                    TModalDriver::Click(w, "btnStorno");
                })
            .On("frmKartaZasoby", [&](QWidget* w) {
                const QComboBox* choice = static_cast<TfrmKartaZasoby*>(w)->cbxSazbaDPH;
                for (int i = 0; i < choice->count(); ++i) rates << choice->itemText(i);
                TModalDriver::Click(w, "btnZavrit");
            });
        main_->btnCenik->click();
        return rates;
    };
    auto storedRates = [] {
        const auto rows = MainData().ADOConAgenda.OpenRowset(
            "SELECT Hodnota FROM Nastaveni WHERE IDHodnoty IN (13, 14) ORDER BY IDHodnoty");
        QStringList rates;
        for (size_t r = 0; r < rows->RowCount(); ++r) rates << rows->Value(r, 0).toString();
        return rates;
    };

    // Filled by the settings dialog hook from its two currency fields while the new firm is
    // opened.
    std::vector<long double> shown;
    ExecSettingsDialog = [&](TfrmNastaveni& dialog) {
        shown = {dialog.curZakladni->Value(), dialog.curSnizena->Value()};
        return static_cast<int>(QDialog::Rejected);
    };
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8("Tato funkce přidá novou firmu."), true);
    RunList(false, [](TfrmSeznamFirem& window) {
        window.btnPridat->click();
        return window.result();
    });
    // FIRMA1.MDB and DEMO.MDB exist, so the first free number is 2.
    ASSERT_EQ(Session().CurrentFirm, "FIRMA2");
    // Shown in the settings and stored, even though the user left the dialog with "Storno".
    EXPECT_EQ(shown, (std::vector<long double>{21, 12}));
    EXPECT_EQ(storedRates(), QStringList({"21", "12"}));
    // The card offers 0 ahead of the two rates in force.
    EXPECT_EQ(itemCardRates(), QStringList({"0", "21", "12"}));

    // Accepting with FIRMA1 as the current row opens it in place of FIRMA2.
    RunList(false, [](TfrmSeznamFirem& window) {
        EXPECT_TRUE(window.mtSeznamFirem.Locate("Soubor", "FIRMA1.MDB"));
        return static_cast<int>(QDialog::Accepted);
    });
    ASSERT_EQ(Session().CurrentFirm, "FIRMA1");
    // The older firm's 15 reaches FirmSettings, the item card and its stored row unchanged.
    EXPECT_EQ(FirmSettings().VatReducedRate, 15);
    EXPECT_EQ(itemCardRates(), QStringList({"0", "21", "15"}));
    EXPECT_EQ(storedRates(), QStringList({"21", "15"}));
}

TEST_F(SeznamFiremTest, DeletingAFirmNeedsThePhraseAndAFirmNobodyHasOpen) {
    AddFirm("FIRMA1.MDB", "Alfa");
    struct Case {
        const char* name;
        const char* row;
        std::vector<TExpectedDialog> dialogs;
        bool holdOpen;
        bool deleted;
    };
    const QString question = QString::fromUtf8("Tato funkce nenávratně smaže vybranou firmu z disku!");
    const QString prompt =
        QString::fromUtf8("napište do políčka tento kontrolní řetězec:\r\r") + kDeletePhrase;
    // The cases run in this order on one FIRMA1. Every case but the last must leave the file in
    // place, and only the last deletes it. The last types the same text as the locked case, so the
    // held lock alone makes that one fail.
    const Case kCases[] = {
        {"open firm",
         "DEMO.MDB",
         {TExpectedDialog::Information(QString::fromUtf8("Aktivní firmu nelze mazat."))},
         false,
         false},
        {"answered No", "FIRMA1.MDB", {TExpectedDialog::Question(question, false)}, false, false},
        {"empty answer",
         "FIRMA1.MDB",
         {TExpectedDialog::Question(question, true), TExpectedDialog::Input(prompt, "")},
         false,
         false},
        {"wrong phrase",
         "FIRMA1.MDB",
         {TExpectedDialog::Question(question, true), TExpectedDialog::Input(prompt, "smazat"),
          TExpectedDialog::Warning(QString::fromUtf8("Kontrolní řetězec nebyl správně zadán"))},
         false,
         false},
        {"open at another station",
         "FIRMA1.MDB",
         {TExpectedDialog::Question(question, true),
          TExpectedDialog::Input(prompt, QString::fromUtf8("chci nenávratně smazat firmu")),
          TExpectedDialog::Error(QString::fromUtf8("Firmu se nepodařilo smazat"))},
         true,
         false},
        {"phrase in lower case",
         "FIRMA1.MDB",
         {TExpectedDialog::Question(question, true),
          TExpectedDialog::Input(prompt, QString::fromUtf8("chci nenávratně smazat firmu"))},
         false,
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The lock on FIRMA1's presence file lasts only for its own iteration. It goes with the
        // unique_ptr before the next case runs.
        std::unique_ptr<LockHolder> station;
        if (c.holdOpen) {
            station =
                std::make_unique<LockHolder>(PresenceFileOf(Session().DataFolder + "FIRMA1.MDB"), false);
            ASSERT_TRUE(station->Start());
        }
        TScriptedDialogs dialogs;
        dialogs.ExpectAll(c.dialogs);
        RunList(false, [&](TfrmSeznamFirem& window) {
            EXPECT_TRUE(window.mtSeznamFirem.Locate("Soubor", c.row));
            window.btnVyjmout->click();
            // Locate answers whether the row is still in the list: false only after a deletion.
            EXPECT_EQ(window.mtSeznamFirem.Locate("Soubor", c.row), !c.deleted);
            return static_cast<int>(QDialog::Rejected);
        });
        EXPECT_EQ(QFile::exists(Session().DataFolder + c.row), !c.deleted);
    }
}

TEST_F(SeznamFiremTest, DemonstrationFirmComesBackFromItsTemplate) {
    // OpenAnotherFirmWithoutDemo asserts inside a void helper. Without this wrapper, a failure
    // there would not stop the test.
    ASSERT_NO_FATAL_FAILURE(OpenAnotherFirmWithoutDemo());
    TScriptedDialogs dialogs;
    RunList(false, [&](TfrmSeznamFirem& window) {
        // DEMO.MDB is missing when the list opens, so its button is offered.
        EXPECT_FALSE(window.btnPridatDemo->isHidden());
        window.btnPridatDemo->click();
        EXPECT_TRUE(window.btnPridatDemo->isHidden());
        // The recreated firm is listed after FIRMA1 and the button is hidden again.
        EXPECT_EQ(Files(window), QStringList({"FIRMA1.MDB", "DEMO.MDB"}));
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_TRUE(QFile::exists(Session().DataFolder + "DEMO.MDB"));

    // Another station made it while the list was open: the firm that is there is taken as it is.
    QFile::remove(Session().DataFolder + "DEMO.MDB");
    RunList(false, [&](TfrmSeznamFirem& window) {
        AddFirm("DEMO.MDB", QString::fromUtf8("Předváděcí"));
        // The button was shown because DEMO.MDB was missing at opening. The file now found there
        // keeps the name AddFirm gave it, so no template copy replaces it.
        window.btnPridatDemo->click();
        EXPECT_EQ(Files(window), QStringList({"FIRMA1.MDB", "DEMO.MDB"}));
        return static_cast<int>(QDialog::Rejected);
    });
    TADOConnection demo;
    demo.Open(Session().DataFolder + "DEMO.MDB");
    EXPECT_EQ(demo.OpenRowset("SELECT Hodnota FROM Nastaveni WHERE IDHodnoty = 1")->Value(0, 0).toString(),
              QString::fromUtf8("Předváděcí"));
}

// A file that is no firm database never enters the list: one standing where the demonstration firm
// would go is left as it is, a copy of a damaged template goes again, and the user is told either
// way. Listed, it would end the program the moment it was opened.
TEST_F(SeznamFiremTest, AFileThatIsNoFirmDatabaseNeverEntersTheList) {
    // FIRMA1 is open and DEMO.MDB is gone, so every case starts with only FIRMA1 listed.
    ASSERT_NO_FATAL_FAILURE(OpenAnotherFirmWithoutDemo());
    const QByteArray junk(4096, 'x');
    struct Case {
        const char* name;
        const char* file;     // in the data folder, in the way
        const char* damaged;  // template of the program folder
        // Which button of the window the case presses: the demonstration one for three cases, the
        // new-firm one for the last.
        QPushButton* TfrmSeznamFirem::*button;
    };
    const Case kCases[] = {
        {"another file named as the demonstration firm", "DEMO.MDB", nullptr,
         &TfrmSeznamFirem::btnPridatDemo},
        {"the same in lower case", "demo.mdb", nullptr, &TfrmSeznamFirem::btnPridatDemo},
        {"a damaged template of the demonstration firm", nullptr, kDemoFirmTemplate,
         &TfrmSeznamFirem::btnPridatDemo},
        {"a damaged template of a new firm", nullptr, kEmptyFirmTemplate, &TfrmSeznamFirem::btnPridat},
    };
    const auto databases = [] {
        // Files are sorted by name, ignoring case. No QDir::CaseSensitive filter is given, so
        // "*.mdb" also matches upper-case extensions.
        return QDir(Session().DataFolder).entryList({"*.mdb"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The file cases recount after writing the junk file, so it is expected to stay. The
        // template cases keep the count from before, so the copy made from a damaged template must
        // be gone again.
        QStringList expected = databases();
        QString message;
        QByteArray kept;
        const QString damaged = c.damaged ? Session().ProgramFolder + "Res/" + c.damaged : QString();
        if (c.file) {
            WriteText(Session().DataFolder + c.file, junk);
            expected = databases();
            message = QString::fromUtf8(kFileNotAFirmText).arg(Session().DataFolder + c.file);
        } else {
            QFile original(damaged);
            ASSERT_TRUE(original.open(QIODevice::ReadOnly));
            // The template's bytes are kept so that it can be written back at the end of the case.
            kept = original.readAll();
            original.close();
            WriteText(damaged, junk);
            message = QString::fromUtf8(kTemplateDamagedText).arg(damaged);
        }
        TScriptedDialogs dialogs;
        // The new-firm button asks first and only then copies its template, so the question
        // precedes the error.
        if (c.button == &TfrmSeznamFirem::btnPridat)
            dialogs.ExpectQuestion(QString::fromUtf8("Tato funkce přidá novou firmu."), true);
        dialogs.ExpectError(message);
        RunList(false, [&](TfrmSeznamFirem& window) {
            (window.*c.button)->click();
            // Neither the junk file nor the failed copy enters the list, and the demonstration
            // button stays offered.
            EXPECT_EQ(Files(window), QStringList({"FIRMA1.MDB"}));
            EXPECT_NE(window.result(), static_cast<int>(QDialog::Accepted));
            EXPECT_FALSE(window.btnPridatDemo->isHidden());
            return static_cast<int>(QDialog::Rejected);
        });
        dialogs.Verify();
        // The failure is reported, and the program is not ended.
        EXPECT_EQ(terminations_, 0);
        EXPECT_EQ(Session().CurrentFirm, "FIRMA1");
        EXPECT_EQ(databases(), expected);
        if (c.file) {
            QFile left(Session().DataFolder + c.file);
            ASSERT_TRUE(left.open(QIODevice::ReadOnly));
            EXPECT_EQ(left.readAll(), junk);
            left.close();
            QFile::remove(Session().DataFolder + c.file);
        } else {
            // The template is put back so that the following cases and tests copy a sound one.
            WriteText(damaged, kept);
        }
    }
}

TEST_F(SeznamFiremTest, PickModeOnlyNamesTheChosenFirm) {
    AddFirm("FIRMA1.MDB", "Alfa");
    QString name;
    const TShowResult result = RunList(
        true,
        [](TfrmSeznamFirem& window) {
            for (QPushButton* hidden :
                 {window.btnPridat, window.btnVyjmout, window.btnOpravitDB, window.btnPridatDemo})
                EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
            // In pick mode the redirection button stays visible but cannot be pressed, unlike the
            // four hidden buttons.
            EXPECT_FALSE(window.btnVyberDatSlozky->isEnabled());
            EXPECT_EQ(window.btnOk->text(), "OK");
            window.mtSeznamFirem.Locate("Soubor", "FIRMA1.MDB");
            window.btnOk->click();
            return window.result();
        },
        &name);
    EXPECT_EQ(result, TShowResult::Ok);
    // The chosen firm is answered in upper case and without the extension, while DEMO stays the
    // open firm.
    EXPECT_EQ(name, "FIRMA1");
    EXPECT_EQ(Session().CurrentFirm, "DEMO");
}

TEST_F(SeznamFiremTest, RedirectingTheDataFolderWritesOnlyThePathAndEnds) {
    // Redirecting must leave this value as it was.
    WriteIni("CONFIG", "LastDBName", "STARA");
    const QString target = Folder() + "jinde/";
    QDir().mkpath(target);
    ExecDataFolderDialog = [&](TfrmVyberLocNet& window) {
        window.rbSitove->setChecked(true);
        // The path is given without its trailing slash. The INI is still expected to hold target
        // with its slash.
        window.edtNetSlozkaData->setText(target.chopped(1));
        return static_cast<int>(QDialog::Accepted);
    };
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8("přesměrování datové složky"), true);
    dialogs.ExpectInformation(QString::fromUtf8("Datová složka bude přesměrována až po opětovném spuštění."));
    RunList(false, [](TfrmSeznamFirem& window) {
        window.btnVyberDatSlozky->click();
        return window.result();
    });
    EXPECT_EQ(ReadIni("PATH", "DataPath"), target);
    EXPECT_EQ(ReadIni("CONFIG", "LastDBName"), "STARA");
    // The program is told to end once, so the new folder takes effect at the next start.
    EXPECT_EQ(terminations_, 1);
    EXPECT_TRUE(ProgramTerminating());
}

TEST_F(SeznamFiremTest, DatabaseToolStartsOnlyWhenInstalledAndThenEndsTheProgram) {
    QStringList started;
    bool installed = false;
    // Records each start attempt and reports success only while installed is true. A false answer
    // gives the warning instead of ending the program.
    StartDatabaseTool = [&](const QString& program) {
        started << program;
        return installed;
    };
    const QString question = QString::fromUtf8("Tato volba spustí externí nástroj \"Správa databází\"");
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(question, true);
    dialogs.ExpectWarning(QString::fromUtf8("Program \"Správa databází\" není nainstalován"));
    auto press = [](TfrmSeznamFirem& window) {
        window.btnOpravitDB->click();
        return window.result();
    };
    RunList(false, press);
    EXPECT_EQ(terminations_, 0);

    installed = true;
    dialogs.ExpectQuestion(question, true);
    // The same dialogs object takes the second run's question after the first run's expectations
    // are used up.
    RunList(false, press);
    // The program path is passed on both attempts, including the one that fails.
    EXPECT_EQ(started,
              QStringList({Session().ProgramFolder + "meldran", Session().ProgramFolder + "meldran"}));
    EXPECT_EQ(terminations_, 1);
    // Ending through the tool writes the open firm as the last one.
    EXPECT_EQ(ReadIni("CONFIG", "LastDBName"), "DEMO");
}

TEST_F(SeznamFiremTest, OpeningResetsTheChangeStampsOnlyForTheFirstStation) {
    AddFirm("FIRMA1.MDB", "Alfa");
    Session().CurrentFirm = "FIRMA1";
    const QString stamp = ChangeStampPath("Adresar");
    // Eight bytes of 1 stand for a stamp left from an earlier session.
    auto writeStamp = [&] { WriteText(stamp, QByteArray(8, '\1')); };

    writeStamp();
    {
        // Another station holds FIRMA1 open, so this opening is not the first one and must keep
        // the stamp.
        LockHolder station(PresenceFileOf(Session().DataFolder + "FIRMA1.MDB"), false);
        ASSERT_TRUE(station.Start());
        TScriptedDialogs dialogs;
        ASSERT_EQ(OpenFirmDatabase(), 0);
        EXPECT_TRUE(QFile::exists(stamp));
    }
    MainData().ADOConAgenda.Close();
    TScriptedDialogs dialogs;
    // The lock went with its block, so this station opens the firm first and removes the stamp.
    ASSERT_EQ(OpenFirmDatabase(), 0);
    EXPECT_FALSE(QFile::exists(stamp));
    // And from now on the firm connection stamps what it changes.
    MainData().ADOConAgenda.Execute("INSERT INTO Adresar (Nazev) VALUES ('Nová')");
    EXPECT_TRUE(QFile::exists(stamp));
}

TEST_F(SeznamFiremTest, AFirmThatCannotBeOpenedEndsTheProgram) {
    // Junk with the firm extension, never listed by itself.
    WriteText(Session().DataFolder + "ROZBITA.MDB", QByteArray(4096, 'x'));
    // Listed names come from the files that open; this one is put into the list by hand, as if it
    // broke while the list was shown.
    TScriptedDialogs dialogs;
    // Two errors are expected in turn: first the engine's own error, then the message that ends
    // the program.
    dialogs.ExpectError(QString());
    dialogs.ExpectError(QString::fromUtf8("Při otevření firmy došlo k chybě, program bude ukončen."));
    RunList(false, [](TfrmSeznamFirem& window) {
        window.mtSeznamFirem.Append();
        window.mtSeznamFirem.FieldByName("Nazev")->SetAsString("Rozbita");
        window.mtSeznamFirem.FieldByName("Soubor")->SetAsString("ROZBITA.MDB");
        window.mtSeznamFirem.Post();
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_EQ(terminations_, 1);
}

// The engine raising in the middle of the opening, after the firm is connected: the program must not
// stay on the new firm's connection with the previous firm's name and settings.
TEST_F(SeznamFiremTest, AFirmTheEngineFailsOnHalfwayIsNotLeftConnected) {
    const auto addBrokenFirm = [this] {
        AddFirm("POLOVICNI.MDB", QString::fromUtf8("Poloviční"));
        TADOConnection con;
        con.Open(Session().DataFolder + "POLOVICNI.MDB");
        // Opening works on Sklady, as the new-firm test shows with its first sheet. Without the
        // table, a command fails after the connection is up.
        con.Execute("DROP TABLE Sklady");
        con.Close();
        ProbePresence(PresenceFileOf(Session().DataFolder + "POLOVICNI.MDB"));
    };
    addBrokenFirm();
    // The label as it was before the failed opening. It must not change.
    const QString before = main_->lblAgendaName->text();
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8("databáze příkaz nepřijala"));
    dialogs.ExpectError(QString::fromUtf8("Při otevření firmy došlo k chybě, program bude ukončen."));
    RunList(false, [](TfrmSeznamFirem& window) {
        EXPECT_TRUE(window.mtSeznamFirem.Locate("Soubor", "POLOVICNI.MDB"));
        return static_cast<int>(QDialog::Accepted);
    });
    dialogs.Verify();
    EXPECT_EQ(terminations_, 1);
    // The failed firm's connection is closed again rather than left open under the previous firm's
    // name and settings.
    EXPECT_FALSE(MainData().ADOConAgenda.Connected());
    EXPECT_EQ(main_->lblAgendaName->text(), before);

    // The same firm at start-up is named with its cause, and the list opens; closed without a
    // firm, it ends the start.
    Arrange();
    addBrokenFirm();
    // Makes the broken firm the one the start opens first.
    WriteIni("CONFIG", "LastDBName", "POLOVICNI");
    ExecFirmListDialog = [](TfrmSeznamFirem&) { return static_cast<int>(QDialog::Rejected); };
    TScriptedDialogs atStart;
    atStart.ExpectError(QString::fromUtf8("databáze příkaz nepřijala"));
    atStart.ExpectInformation(QString::fromUtf8("Nebyla vybrána žádná firma, program bude ukončen."));
    // The start meets the same failure, names its cause, and shows the list. Rejecting the list
    // then ends the start with the information message.
    EXPECT_TRUE(RunStartup());
    atStart.Verify();
    EXPECT_FALSE(MainData().ADOConAgenda.Connected());
}

TEST_F(SeznamFiremTest, RightsOfTheListAndOfItsButtons) {
    // The same text is expected for every refused action.
    const QString noRights = QString::fromUtf8(kNoRightsText);
    AddFirm("FIRMA1.MDB", "Alfa");
    Session().CurrentUser.SeznamAgend_AR = TAccessLevel::NoAccess;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(noRights);
        int shown = 0;
        // With no access the list is never shown. The hook is not called, and the result is
        // NotShown.
        EXPECT_EQ(RunList(false, [&](TfrmSeznamFirem&) { return ++shown, 0; }), TShowResult::NotShown);
        EXPECT_EQ(shown, 0);
    }
    // Without the right to delete: adding is allowed, deleting and redirecting are not.
    Session().CurrentUser.SeznamAgend_AR = TAccessLevel::NoDelete;
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(noRights);
    dialogs.ExpectInformation(noRights);
    // Expected in click order: the refusals for deleting and redirecting, then the new-firm
    // question, answered No so that no firm is added.
    dialogs.ExpectQuestion(QString::fromUtf8("Tato funkce přidá novou firmu."), false);
    RunList(false, [](TfrmSeznamFirem& window) {
        window.mtSeznamFirem.Locate("Soubor", "FIRMA1.MDB");
        window.btnVyjmout->click();
        window.btnVyberDatSlozky->click();
        window.btnPridat->click();
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_TRUE(QFile::exists(Session().DataFolder + "FIRMA1.MDB"));
}

// A plain test without the fixture. Session().DataFolder is put back by the restoring listener
// after it.
TEST(NextNewFirmFileTest, SkipsNumbersTakenInAnyLetterCase) {
    QTemporaryDir folder;
    Session().DataFolder = folder.path() + "/";
    for (const char* name : {"Firma1.MDB", "FIRMA2.mdb", "firma4.MDB"})
        QFile(Session().DataFolder + name).open(QIODevice::WriteOnly);
    // Numbers 1, 2 and 4 are taken in three letter cases, so 3 is the first free one. The new name
    // is always spelled Firma<n>.MDB.
    EXPECT_EQ(NextNewFirmFile(), Session().DataFolder + "Firma3.MDB");
}

}  // namespace
