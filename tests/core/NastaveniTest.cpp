/*
 * Tests the firm settings dialog TfrmNastaveni together with FirmSettings, which loads the
 * settings from the Nastaveni table and, when called with TSettingsDialog::Shown, runs the dialog
 * and stores what was accepted. The dialog is run through the ExecSettingsDialog hook. The fixture
 * saves that hook in SetUp and restores it in TearDown, and RunDialog replaces it with a script
 * that edits the dialog and either presses OK or rejects. Stored and Store read and write single
 * Nastaveni rows by their IDHodnoty number, so tests can put values in place before a load and
 * check them after a save. The tests cover defaults, conversion of stored text, the order of the
 * OK checks, the number series in CisRady, the picture folder, the logo, user rights, and failures
 * while writing.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <optional>

#include "app/Nastaveni.h"
#include "common/Artifacts.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/CardProtocol.h"
#include "core/FirmSettings.h"
#include "core/Session.h"
#include "core/SettingsFixture.h"
#include "offers/Sablony.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DirectoryEdit.h"

namespace {

class NastaveniTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // A default TUser, so rights set by an earlier test do not carry over.
        Session().CurrentUser = TUser();
        previousExec_ = ExecSettingsDialog;
    }
    void TearDown() override {
        ExecSettingsDialog = previousExec_;
        SettingsTest::TearDown();
    }

    // Opens the dialog as the menu does; `edit` plays the user and answers whether OK was pressed.
    void RunDialog(std::function<bool(TfrmNastaveni&)> edit) {
        // When the script answers no, the hook returns Rejected without touching OK. Otherwise it
        // clicks OK and returns the dialog's own result, so an OK that validation refuses is not
        // reported as Accepted.
        ExecSettingsDialog = [edit](TfrmNastaveni& dialog) {
            if (!edit(dialog)) return static_cast<int>(QDialog::Rejected);
            dialog.btnOK->click();
            return dialog.result();
        };
        // Runs the same path as the menu: load the settings, show the dialog through the hook, and
        // store them on OK.
        FirmSettings(TSettingsDialog::Shown);
    }

    QString Stored(int number) {
        const auto rows = MainData().ADOConAgenda.OpenRowset(
            QString("SELECT Hodnota FROM Nastaveni WHERE IDHodnoty = %1").arg(number));
        return rows->RowCount() ? rows->Value(0, 0).toString() : QString("<none>");
    }

    // Writes a row the way a saved setting lies in the table, so tests can put values in place
    // before FirmSettings loads them.
    void Store(int number, const QString& value) {
        MainData().ADOConAgenda.Execute(
            QString("INSERT INTO Nastaveni (IDHodnoty, Popis, Hodnota) VALUES (%1, 'x', '%2')")
                .arg(number)
                .arg(value));
    }

    // The hook as it was before the test, put back in TearDown so no later test runs this test's
    // script.
    std::function<int(TfrmNastaveni&)> previousExec_;
};

// A firm whose settings were never written, as earlier versions left a new one until its settings
// were saved, reads the defaults; its items were priced at the reduced rate it has always read.
TEST_F(NastaveniTest, AFirmWithoutRowsLoadsTheDefaults) {
    // Puts non-default values in memory first, so the checks below prove that the load overwrote
    // each of them instead of leaving stale values.
    FirmSettings().VatBasicRate = 1;
    FirmSettings().CurrencySymbol = "EUR";
    FirmSettings().HistoryLevel = THistoryLevel::Off;
    FirmSettings().StampOfferComments = false;
    FirmSettings().FirmName = "Stará firma";
    FirmSettings().HidePurchasePrices = true;
    // Hidden loads the settings from the empty table without showing the dialog.
    FirmSettings(TSettingsDialog::Hidden);

    EXPECT_EQ(FirmSettings().FirmName, "");
    EXPECT_EQ(FirmSettings().VatBasicRate, 21);
    EXPECT_EQ(FirmSettings().VatReducedRate, 15);
    EXPECT_EQ(FirmSettings().VatFurtherReducedRate, 0);
    EXPECT_EQ(FirmSettings().CurrencySymbol, QString::fromUtf8("Kč"));
    EXPECT_EQ(FirmSettings().HistoryLevel, THistoryLevel::Detailed);
    EXPECT_EQ(FirmSettings().RoundOfferTotal, 1);
    EXPECT_EQ(FirmSettings().DefaultVatRate, TDefaultVatRate::Basic);
    EXPECT_EQ(FirmSettings().DefaultPriceType, TDefaultPriceType::WithoutVat);
    EXPECT_TRUE(FirmSettings().StampOfferComments);
    EXPECT_TRUE(FirmSettings().LoadPicturesForPrint);
    EXPECT_EQ(FirmSettings().PictureFolder, Folder() + "Dokumenty/FIRMA/OBRAZKY/");
    EXPECT_TRUE(FirmSettings().OfferPrintAfterNew);
    EXPECT_EQ(FirmSettings().NewOfferTemplate, "");
    EXPECT_TRUE(FirmSettings().AskOnLeavingOffer);
    EXPECT_FALSE(FirmSettings().BulkAddMarkedItems);
    EXPECT_FALSE(FirmSettings().HidePurchasePrices);
    // The session's ShowPurchasePrices is expected on, together with HidePurchasePrices off.
    EXPECT_TRUE(Session().ShowPurchasePrices);
    EXPECT_TRUE(FirmSettings().FirmLogoData.isEmpty());
    EXPECT_TRUE(MainData().imgLogo.isNull());
    // Loading writes nothing.
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM Nastaveni"), 0);
}

TEST_F(NastaveniTest, StoredValuesConvertOrKeepTheirDefault) {
    struct Case {
        int number;
        const char* stored;
        std::function<bool()> check;
    };
    // Each case stores one raw text under its number and checks the converted field. "19,5" with a
    // comma and "10.5" with a dot both read as decimals. "snad" is no number and leaves the
    // default 0. "9" names no default rate and falls back to Basic. A lower-case "%datapath%" is
    // still replaced by the data folder, and a trailing slash is added.
    const Case kCases[] = {
        {13, "19,5", [] { return FirmSettings().VatBasicRate == 19.5; }},
        {14, "10.5",
         [] { return FirmSettings().VatReducedRate == 10.5; }},  // written by a station with "." decimals
        {20, "snad", [] { return FirmSettings().VatFurtherReducedRate == 0; }},
        {15, "0", [] { return FirmSettings().RoundOfferTotal == 0; }},
        {17, "0", [] { return FirmSettings().LoadPicturesForPrint; }},  // always on, whatever is stored
        {18, "EUR", [] { return FirmSettings().CurrencySymbol == "EUR"; }},
        {19, "1", [] { return FirmSettings().HistoryLevel == THistoryLevel::Basic; }},
        {21, "0", [] { return !FirmSettings().StampOfferComments; }},
        {22, "9", [] { return FirmSettings().DefaultVatRate == TDefaultVatRate::Basic; }},  // no such rate
        {23, "1", [] { return FirmSettings().DefaultPriceType == TDefaultPriceType::WithVat; }},
        {24, "hotově;kartou",
         [] { return FirmSettings().OwnPaymentKinds == QString::fromUtf8("hotově;kartou"); }},
        {16, "%datapath%Obrazky",
         [] { return FirmSettings().PictureFolder == Session().DataFolder + "Obrazky/"; }},
    };
    // All rows are stored first and then read by a single load, so every case is checked against
    // the same load.
    for (const Case& c : kCases) Store(c.number, QString::fromUtf8(c.stored));
    FirmSettings(TSettingsDialog::Hidden);
    for (const Case& c : kCases) {
        // Traces by setting number, so a failing case names its row.
        SCOPED_TRACE(c.number);
        EXPECT_TRUE(c.check());
    }
}

TEST_F(NastaveniTest, OkChecksInOrderAndKeepsTheDialogOpen) {
    struct Case {
        const char* name;
        std::function<void(TfrmNastaveni&)> edit;
        TDialogKind kind;
        const char* message;  // nullptr: accepted
    };
    // Each case starts from a dialog that passes (name, prefix, currency, rates 21 and 15) and
    // breaks one thing. "prefix blank" also clears the currency, yet only the prefix message is
    // expected, so the prefix is checked before the currency. A further reduced rate equal to the
    // basic one is refused only while its checkbox is on.
    const Case kCases[] = {
        {"name blank", [](TfrmNastaveni& d) { d.edNazev->setText("  "); }, TDialogKind::Information,
         "Musíte vyplnit název firmy."},
        {"prefix blank",
         [](TfrmNastaveni& d) {
             d.edPrefix->setText(" ");
             d.edMena->clear();
         },
         TDialogKind::Information, "Musíte vyplnit prefix číselné řady."},
        {"currency blank", [](TfrmNastaveni& d) { d.edMena->setText(" "); }, TDialogKind::Information,
         "Musíte vyplnit symbol domácí měny (např. Kč apod.)."},
        {"basic rate zero", [](TfrmNastaveni& d) { d.curZakladni->SetValue(0); }, TDialogKind::Error,
         "Zadaná Základní sazba DPH 0% se již používá u jiné daňové sazby v tomto programu."},
        {"reduced equals basic",
         [](TfrmNastaveni& d) {
             d.curZakladni->SetValue(15);
             d.curSnizena->SetValue(15);
         },
         TDialogKind::Error,
         "Zadaná Snížená sazba DPH 15% se již používá u jiné daňové sazby v tomto programu."},
        {"reduced zero", [](TfrmNastaveni& d) { d.curSnizena->SetValue(0); }, TDialogKind::Error,
         "Zadaná Snížená sazba DPH 0% se již používá"},
        {"further equals basic while checked",
         [](TfrmNastaveni& d) {
             d.chckDalsiSnizena->setChecked(true);
             d.curDalsiSnizena->SetValue(21);
         },
         TDialogKind::Error, "Zadaná Další snížená sazba DPH 21% se již používá"},
        {"further equals basic while unchecked",
         [](TfrmNastaveni& d) {
             d.chckDalsiSnizena->setChecked(false);
             d.curDalsiSnizena->SetValue(21);
         },
         TDialogKind::Information, nullptr},
        {"further rate of its own",
         [](TfrmNastaveni& d) {
             d.chckDalsiSnizena->setChecked(true);
             d.curDalsiSnizena->SetValue(10);
         },
         TDialogKind::Information, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TfrmNastaveni dialog;
        dialog.edNazev->setText("Firma");
        dialog.edPrefix->setText("NB");
        dialog.edMena->setText(QString::fromUtf8("Kč"));
        dialog.curZakladni->SetValue(21);
        dialog.curSnizena->SetValue(15);
        c.edit(dialog);
        // Dialogs are scripted afresh for each case, and a case without a message expects no
        // dialog.
        TScriptedDialogs dialogs;
        if (c.message) dialogs.Expect({c.kind, QString::fromUtf8(c.message)});
        // Validate returns true exactly for the cases without a message; false means OK leaves the
        // dialog open.
        EXPECT_EQ(dialog.Validate(), c.message == nullptr);
    }
}

// A VAT rate is a share of the base: each rate field takes 0 to 100 %, and refuses more as typed,
// before a rate that would put every VAT amount past the largest one could be stored.
TEST_F(NastaveniTest, AVatRateIsTakenFromNoneToTheWholeBase) {
    struct Case {
        const char* typed;
        TNumberFault fault;
    };
    // Edge cases: 0 and 100 are accepted, "100,01" lies just past the top, a twelve-digit value
    // lies far past it, and -1 lies below the bottom.
    const Case kCases[] = {
        {"0", TNumberFault::None},
        {"100", TNumberFault::None},
        {"100,01", TNumberFault::AboveMaximum},
        {"999999999999", TNumberFault::AboveMaximum},
        {"-1", TNumberFault::BelowMinimum},
    };
    TfrmNastaveni dialog;
    // The same rule holds for all three rate fields, including the further reduced one, whose
    // checkbox may be off.
    for (TCurrencyEdit* rate : {dialog.curZakladni, dialog.curSnizena, dialog.curDalsiSnizena}) {
        SCOPED_TRACE(rate->objectName().toStdString());
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.typed);
            // ReadNumber judges the typed text against the field's rule without showing any
            // dialog.
            EXPECT_EQ(ReadNumber(QString::fromUtf8(c.typed), rate->Rule()).Fault, c.fault);
        }
        // The message for a value above the maximum names the limit of 100.
        EXPECT_EQ(NumberFaultText(TNumberFault::AboveMaximum, rate->Rule(), QString()),
                  QString::fromUtf8("Hodnota smí být nejvýše 100."));
    }
}

TEST_F(NastaveniTest, OkWritesEverySettingTheSeriesAndTheUsersOwn) {
    RunDialog([](TfrmNastaveni& d) {
        // The dialog opens on its first tab.
        EXPECT_EQ(d.pcNastaveni->currentIndex(), 0);
        // A fresh firm: an empty series with next number 1 and four digits.
        EXPECT_EQ(d.edPrefix->text(), "");
        EXPECT_EQ(d.spCislo->value(), 1);
        EXPECT_EQ(d.spPocetMist->value(), 4);
        d.edNazev->setText("Nová firma s.r.o.");
        d.edMisto->setText("Brno");
        d.edPrefix->setText("NB");
        d.spCislo->setValue(120);
        d.spPocetMist->setValue(5);
        // Index 3 picks the further reduced rate as the default while no such rate is set; setting
        // 22 is then stored as "1", as checked below.
        d.cbxVychoziSazba->setCurrentIndex(3);  // "další snížená" without such a rate
        d.cbxLogovani->setCurrentIndex(0);
        // With the checkbox off, the typed payment kinds are dropped, and 24 is stored empty.
        d.chckPlatba->setChecked(false);
        d.edPlatba->setText("bude zahozeno");
        d.chckDoprava->setChecked(true);
        d.edDoprava->setText(QString::fromUtf8("osobně;poštou"));
        // With the template checkbox off, NewOfferTemplate stays empty despite the typed text.
        d.chckSablona->setChecked(false);
        d.edSablona->setText("SABL");
        // Goes to the user's own settings, not to Nastaveni; usHidePurchasePrices reads back "-1".
        d.chckNezobrazovatNC->setChecked(true);
        d.chckTisk->setChecked(false);
        return true;
    });

    // 25 rows: OK writes every setting, not only the changed ones.
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM Nastaveni"), 25);
    EXPECT_EQ(Stored(1), "Nová firma s.r.o.");
    EXPECT_EQ(Stored(4), "Brno");
    EXPECT_EQ(Stored(13), "21");
    EXPECT_EQ(Stored(15), "1");
    // The picture folder is stored relative to the data folder through the %DATAPATH% prefix, so
    // it can follow the folder when it moves.
    EXPECT_EQ(Stored(16), "%DATAPATH%Dokumenty/FIRMA/OBRAZKY/");
    // True is stored as "-1" and false as "0".
    EXPECT_EQ(Stored(17), "-1");
    EXPECT_EQ(Stored(19), "0");
    EXPECT_EQ(Stored(20), "0");
    EXPECT_EQ(Stored(21), "-1");
    EXPECT_EQ(Stored(22), "1");
    EXPECT_EQ(Stored(24), "");
    EXPECT_EQ(Stored(25), QString::fromUtf8("osobně;poštou"));
    const auto described =
        MainData().ADOConAgenda.OpenRowset("SELECT Popis FROM Nastaveni WHERE IDHodnoty = 19");
    EXPECT_EQ(described->Value(0, 0).toString(), QString::fromUtf8("Hisotire akcí - úroveň logování"));

    // The series lies in CisRady under ModulOzn "NB", with the prefix, next number and digit count
    // taken from the dialog.
    const auto series = MainData().ADOConAgenda.OpenRowset(
        "SELECT PrefixOzn, Cislo, PocetMist FROM CisRady WHERE ModulOzn = 'NB'");
    ASSERT_EQ(series->RowCount(), 1u);
    EXPECT_EQ(series->Value(0, 0).toString(), "NB");
    EXPECT_EQ(series->Value(0, 1).toInt(), 120);
    EXPECT_EQ(series->Value(0, 2).toInt(), 5);

    EXPECT_EQ(FirmSettings().FirmName, "Nová firma s.r.o.");
    EXPECT_EQ(FirmSettings().NewOfferTemplate, "");
    EXPECT_FALSE(Session().ShowPurchasePrices);
    QString value;
    UserSetting(kLoad, usHidePurchasePrices, {}, value);
    EXPECT_EQ(value, "-1");
    UserSetting(kLoad, usOfferPrintAfterNew, {}, value);
    EXPECT_EQ(value, "0");
    // A logo row is written to ImgData even though no logo was chosen.
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM ImgData WHERE IDHodnoty = 1"), 1);

    // A second OK updates the same rows.
    RunDialog([](TfrmNastaveni& d) {
        EXPECT_EQ(d.edPrefix->text(), "NB");
        EXPECT_EQ(d.spCislo->value(), 120);
        d.edNazev->setText("Jiná");
        return true;
    });
    // Row counts stay at 25 and 1: the second save updates rows in place rather than adding new
    // ones.
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM Nastaveni"), 25);
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM CisRady"), 1);
    EXPECT_EQ(Stored(1), "Jiná");
}

// The next number the window did not see change is never written lower than the one stored: not
// when it lies past what the field can hold, not when another station drew numbers while the window
// was open. A number the user typed is written as typed, lower ones included.
TEST_F(NastaveniTest, OkNeverLowersTheNextNumberTheUserLeftAlone) {
    struct Case {
        const char* what;
        qint64 stored;
        qint64 drawnMeanwhile;
        std::optional<int> typed;
        qint64 written;
    };
    // Trace of "raised by another station": 50 is stored and shown, another station adds 3 while
    // the dialog is open, the user leaves the field alone, and 53 is written rather than 50. In
    // "past the field", 1000000001 is more than the field can hold and is written back unchanged.
    // Typed values, 7 and 120 included, are written as typed.
    const Case kCases[] = {
        {"past the field", 1000000001, 0, std::nullopt, 1000000001},
        {"past the field, then typed", 1000000001, 0, 42, 42},
        {"raised by another station", 50, 3, std::nullopt, 53},
        {"typed lower", 50, 0, 7, 7},
        {"typed while another station drew", 50, 3, 120, 120},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a single series row, so the check reads that one row.
        MainData().ADOConAgenda.Execute("DELETE FROM CisRady");
        MainData().ADOConAgenda.Execute(
            QString("INSERT INTO CisRady (PrefixOzn, Cislo, PocetMist, ModulOzn) VALUES ('NB', %1, 5, 'NB')")
                .arg(c.stored));
        RunDialog([&](TfrmNastaveni& d) {
            d.edNazev->setText("F");
            // The field shows the stored number as it is, never its own maximum in its place.
            EXPECT_EQ(d.spCislo->text(), QString::number(c.stored));
            // Runs while the dialog is open, as another station drawing numbers would.
            if (c.drawnMeanwhile)
                MainData().ADOConAgenda.Execute(
                    QString("UPDATE CisRady SET Cislo = Cislo + %1").arg(c.drawnMeanwhile));
            if (c.typed) d.spCislo->setValue(*c.typed);
            return true;
        });
        const auto rows = MainData().ADOConAgenda.OpenRowset("SELECT Cislo FROM CisRady");
        ASSERT_EQ(rows->RowCount(), 1);
        EXPECT_EQ(rows->Value(0, 0).toLongLong(), c.written);
    }
}

TEST_F(NastaveniTest, PictureFolderFollowsTheDataFolderWhenItMoves) {
    RunDialog([this](TfrmNastaveni& d) {
        d.edNazev->setText("F");
        d.edPrefix->setText("NB");
        TScriptedDialogs dialogs;
        // Unlocking asks a question first, and the scripted answer is yes.
        dialogs.ExpectQuestion("změna úložiště obrázků", true);
        // Once unlocked, the folder field is editable and the label that unlocks it is disabled.
        d.UnlockPictureFolder();
        EXPECT_FALSE(d.dirObrazky->isReadOnly());
        EXPECT_FALSE(d.lblZmenit->isEnabled());
        EXPECT_EQ(d.dirObrazky->text(), Folder() + "Dokumenty/FIRMA/OBRAZKY");
        // A folder inside the data folder is stored as %DATAPATH% plus the rest of the path, with
        // a trailing slash added.
        d.dirObrazky->setText(Folder() + "Obrazky");
        return true;
    });
    EXPECT_EQ(Stored(16), "%DATAPATH%Obrazky/");
    // After the data folder moves, loading again resolves the same stored value under the new
    // folder.
    Session().DataFolder = "/srv/jinde/data/";
    FirmSettings(TSettingsDialog::Hidden);
    EXPECT_EQ(FirmSettings().PictureFolder, "/srv/jinde/data/Obrazky/");
}

// The picture store lies in the firm's shared folder of the one spelling, "Dokumenty"; pictures an
// older version stored under "DOKUMENTY" (a folder of its own where names differ by case) are found
// where they lie, also when the firm's settings name that folder as it was spelled then.
TEST_F(NastaveniTest, ThePictureStoreKeepsOneSpellingAndFindsTheFolderOfTheOther) {
    // With no folders on disk, the default uses the "Dokumenty" spelling and no shared folder is
    // found.
    EXPECT_EQ(DefaultPictureFolder(), Folder() + "Dokumenty/FIRMA/OBRAZKY/");
    EXPECT_TRUE(FirmSharedFolders().isEmpty());

    // A firm folder without OBRAZKY does not change the default.
    ASSERT_TRUE(QDir().mkpath(Folder() + "Dokumenty/FIRMA/12"));
    EXPECT_EQ(DefaultPictureFolder(), Folder() + "Dokumenty/FIRMA/OBRAZKY/");
    // Pictures found only under the "DOKUMENTY" spelling make that folder the default.
    ASSERT_TRUE(QDir().mkpath(Folder() + "DOKUMENTY/FIRMA/OBRAZKY"));
    EXPECT_EQ(DefaultPictureFolder(), Folder() + "DOKUMENTY/FIRMA/OBRAZKY/");
    // Both spellings of the firm folder are listed, with "Dokumenty" first.
    EXPECT_EQ(FirmSharedFolders(),
              (QStringList{Folder() + "Dokumenty/FIRMA/", Folder() + "DOKUMENTY/FIRMA/"}));
    // Settings that name the old spelling are followed while only that folder holds OBRAZKY.
    Store(16, "%DATAPATH%DOKUMENTY/FIRMA/OBRAZKY/");
    FirmSettings(TSettingsDialog::Hidden);
    EXPECT_EQ(FirmSettings().PictureFolder, Folder() + "DOKUMENTY/FIRMA/OBRAZKY/");

    // Once the pictures are in the folder of the one spelling, that is the store, whatever the
    // settings spell.
    ASSERT_TRUE(QDir().mkpath(Folder() + "Dokumenty/FIRMA/OBRAZKY"));
    EXPECT_EQ(DefaultPictureFolder(), Folder() + "Dokumenty/FIRMA/OBRAZKY/");
    FirmSettings(TSettingsDialog::Hidden);
    EXPECT_EQ(FirmSettings().PictureFolder, Folder() + "Dokumenty/FIRMA/OBRAZKY/");
    // With neither folder on disk, the store falls back to the "Dokumenty" spelling.
    ASSERT_TRUE(QDir(Folder() + "DOKUMENTY").removeRecursively());
    ASSERT_TRUE(QDir(Folder() + "Dokumenty/FIRMA/OBRAZKY").removeRecursively());
    FirmSettings(TSettingsDialog::Hidden);
    EXPECT_EQ(FirmSettings().PictureFolder, Folder() + "Dokumenty/FIRMA/OBRAZKY/");
}

TEST_F(NastaveniTest, CancelKeepsTheLoadedValuesAndWritesNothing) {
    Store(1, "Uložená");
    RunDialog([](TfrmNastaveni& d) {
        d.edNazev->setText("Neuložená");
        // false plays Cancel: the hook returns Rejected without clicking OK.
        return false;
    });
    EXPECT_EQ(FirmSettings().FirmName, "Uložená");
    // Only the seeded row remains, and no series row was created.
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM Nastaveni"), 1);
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM CisRady"), 0);
}

TEST_F(NastaveniTest, TabsFollowRightsAndHiddenTabsAreWrittenUnchanged) {
    // Without these two rights, the firm and user tabs are hidden and only the global tab shows.
    Session().CurrentUser.UdajeFirma_AR = false;
    Session().CurrentUser.UzivatelskeNastaveni_AR = false;
    Store(2, "Hlavní 1");
    TScriptedDialogs dialogs;
    // The first OK is refused because the hidden firm tab has no name stored, and the refusal
    // writes no series.
    dialogs.ExpectInformation("Musíte vyplnit název firmy.");
    RunDialog([](TfrmNastaveni& d) {
        EXPECT_FALSE(d.pcNastaveni->isTabVisible(d.pcNastaveni->indexOf(d.tsFirma)));
        EXPECT_TRUE(d.pcNastaveni->isTabVisible(d.pcNastaveni->indexOf(d.tsGlobalni)));
        EXPECT_FALSE(d.pcNastaveni->isTabVisible(d.pcNastaveni->indexOf(d.tsUzivatel)));
        // The hidden tab's name is still checked: this firm has none yet.
        d.edPrefix->setText("XY");
        return true;
    });
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM CisRady"), 0);

    // With a name stored, OK passes; the values of the hidden firm tab, such as setting 2, are
    // written back as they were loaded.
    Store(1, "Firma");
    RunDialog([](TfrmNastaveni& d) {
        d.edPrefix->setText("XY");
        d.edMena->setText("EUR");
        return true;
    });
    EXPECT_EQ(Stored(2), "Hlavní 1");
    EXPECT_EQ(Stored(18), "EUR");
    // The name row is updated, not duplicated.
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM Nastaveni WHERE IDHodnoty = 1"), 1);
}

TEST_F(NastaveniTest, LogoIsStoredAsThePictureFileAndComesBack) {
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 10));
    // A small solid red picture saved as BMP; the store is expected to hold its bytes exactly.
    ASSERT_TRUE(picture.save(Folder() + "logo.bmp"));
    QFile file(Folder() + "logo.bmp");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Copies the firm database under a .txt name, giving a file that exists but is no picture.
    QFile::copy(Folder() + "FIRMA.MDB", Folder() + "nic.txt");

    RunDialog([this](TfrmNastaveni& d) {
        d.edNazev->setText("F");
        d.edPrefix->setText("NB");
        // A file that is no picture is refused and the logo stays as it was.
        d.ChooseLogoFile = [this](QWidget*) { return Folder() + "nic.txt"; };
        TScriptedDialogs dialogs;
        dialogs.ExpectError("nelze načíst jako obrázek");
        d.LoadLogoFromFile();
        EXPECT_TRUE(d.LogoData.isEmpty());
        d.ChooseLogoFile = [this](QWidget*) { return Folder() + "logo.bmp"; };
        d.LoadLogoFromFile();
        EXPECT_FALSE(d.imgLogo->pixmap().isNull());
        return true;
    });
    // The logo is stored in ImgData row 1 as the original file bytes.
    EXPECT_EQ(MainData()
                  .ADOConAgenda.OpenRowset("SELECT Hodnota FROM ImgData WHERE IDHodnoty = 1")
                  ->Value(0, 0)
                  .toByteArray(),
              bytes);
    // Clearing the in-memory copy first proves that the next load reads the bytes back from the
    // table.
    FirmSettings().FirmLogoData.clear();
    FirmSettings(TSettingsDialog::Hidden);
    EXPECT_EQ(FirmSettings().FirmLogoData, bytes);
    // The decoded image is kept in MainData().imgLogo, so its pixel shows the original red.
    EXPECT_EQ(MainData().imgLogo.pixelColor(5, 5), QColor(200, 10, 10));

    RunDialog([](TfrmNastaveni& d) {
        EXPECT_FALSE(d.LogoData.isEmpty());
        // Clearing the logo and pressing OK leaves an empty logo after the next load.
        d.ClearLogo();
        return true;
    });
    FirmSettings(TSettingsDialog::Hidden);
    EXPECT_TRUE(FirmSettings().FirmLogoData.isEmpty());
    EXPECT_TRUE(MainData().imgLogo.isNull());
}

TEST_F(NastaveniTest, WriteThatAffectsNoRowIsReportedAndTheRestGoesOn) {
    // A trigger that silently drops the row: the statement succeeds and changes nothing.
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER zahodit BEFORE INSERT ON Nastaveni WHEN NEW.IDHodnoty = 3 BEGIN SELECT "
        "RAISE(IGNORE); END");
    TScriptedDialogs dialogs;
    // The error names the table and the Execute method.
    dialogs.ExpectError("Při ukládání záznamu do \"Nastaveni\" došlo k chybě: metoda \"Execute\" selhala.");
    RunDialog([](TfrmNastaveni& d) {
        d.edNazev->setText("F");
        d.edPrefix->setText("NB");
        return true;
    });
    // Writing settings stops at the dropped row 3, so rows 1 and 2 stay; the series and logo rows
    // are still written.
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM Nastaveni"),
              2);  // 1 and 2 written, then it stopped
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM CisRady"), 1);
    EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM ImgData"), 1);
}

TEST_F(NastaveniTest, DialogPicture) {
    Store(1, "Ukázková firma s.r.o.");
    RunDialog([](TfrmNastaveni& d) {
        d.resize(640, 520);
        d.pcNastaveni->setCurrentWidget(d.tsGlobalni);
        d.show();
        const QImage shot = d.grab().toImage();
        // Written to the artifact folder; the test itself checks only the one pixel below.
        shot.save(ArtifactPath("settings-dialog.png"));
        // The locked picture folder is drawn in the button face, not in the window colour.
        const QPoint inside =
            d.dirObrazky->mapTo(&d, QPoint(d.dirObrazky->width() - 6, d.dirObrazky->height() / 2));
        EXPECT_EQ(shot.pixelColor(inside * shot.devicePixelRatio()), d.palette().color(QPalette::Button));
        d.hide();
        // Rejected, so showing the dialog writes nothing.
        return false;
    });
}

}  // namespace

namespace {

TEST_F(NastaveniTest, MainWindowMenuOpensTheDialogAndTheNewNameShows) {
    // The template SERVIS must exist before the template list can offer it.
    MainData().ADOConAgenda.Execute(
        "INSERT INTO NabSablony (Zkratka, Nazev, Nadpis) VALUES ('SERVIS', 'Servisní zásah', 'Nabídka "
        "servisu')");
    bool opened = false;
    ExecSettingsDialog = [&opened](TfrmNastaveni& d) {
        opened = true;
        // "..." picks the template for every new offer from the template list.
        d.chckSablona->setChecked(true);
        // Runs on the next modal window, the template list, which locates SERVIS and confirms it.
        OnNextModal([](QWidget* modal) {
            auto* list = qobject_cast<TfrmSablony*>(modal);
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(MainData().adqNabSablony.Locate("Zkratka", "SERVIS"));
            list->btnOK->click();
        });
        d.btnSablona->click();
        EXPECT_EQ(d.edSablona->text(), "SERVIS");
        // The template list's query is closed again after the choice.
        EXPECT_FALSE(MainData().adqNabSablony.Active());
        d.edNazev->setText(QString::fromUtf8("Firma z menu"));
        d.edPrefix->setText("NB");
        d.btnOK->click();
        return d.result();
    };
    // Triggers the menu action on the fixture's main window, so the whole path runs from the menu
    // to the stored row and the caption.
    main_->Nastaveniprogramu1->trigger();
    EXPECT_TRUE(opened);
    // The main window's caption shows the new name right after OK.
    EXPECT_EQ(main_->lblAgendaName->text(), QString::fromUtf8("Firma z menu"));
    EXPECT_EQ(Stored(1), QString::fromUtf8("Firma z menu"));
}

}  // namespace

// The settings are stored as one unit: an engine error at the last of them (the number series)
// leaves none of the new values stored, rather than a new name with an old series. The dialog comes
// back as the user left it while the program goes on with the stored values, and the next OK
// stores them.
TEST_F(NastaveniTest, AnEngineErrorPartWayStoresNoneOfTheSettingsAndTheDialogComesBack) {
    // Every insert into CisRady aborts, so the save fails at the series after the settings rows
    // were written; the second showing checks that those rows are gone.
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER odmitnout BEFORE INSERT ON CisRady BEGIN SELECT RAISE(ABORT, 'plný disk'); END");
    const QString typed = QString::fromUtf8("Nová firma s.r.o.");
    const QString label = main_->lblAgendaName->text();
    int shown = 0;
    QString shownAgain;
    QString nameMeanwhile;
    ExecSettingsDialog = [&](TfrmNastaveni& d) {
        // First showing: types a name and a prefix and presses OK, which runs into the failing
        // insert.
        if (++shown == 1) {
            d.edNazev->setText(typed);
            d.edPrefix->setText("NB");
        } else {
            shownAgain = d.edNazev->text() + "/" + d.edPrefix->text();
            nameMeanwhile = FirmSettings().FirmName;
            EXPECT_EQ(main_->lblAgendaName->text(), label);
            EXPECT_FALSE(MainData().ADOConAgenda.InTransaction());
            EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM Nastaveni"), 0);
            EXPECT_EQ(Count(MainData().ADOConAgenda, "SELECT * FROM ImgData"), 0);
            MainData().ADOConAgenda.Execute("DROP TRIGGER odmitnout");
        }
        d.btnOK->click();
        return d.result();
    };
    TScriptedDialogs dialogs;
    // A single error is expected, built from kSaveNotDoneText with the engine's message inserted.
    dialogs.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("plný disk"))));
    // After the failed save, Shown brings the dialog back, hence two showings.
    FirmSettings(TSettingsDialog::Shown);
    dialogs.Verify();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(shownAgain, typed + "/NB");
    EXPECT_EQ(nameMeanwhile, QString()) << "a fresh firm has no name stored";
    EXPECT_EQ(Stored(1), typed);
    EXPECT_EQ(FirmSettings().FirmName, typed);
    EXPECT_EQ(main_->lblAgendaName->text(), typed);
}
