// The price list printed and exported the way a user does it: the price list's "Tisk" opens the
// print and export options, OK builds the data and opens the print dialog, which prints through the
// report program or exports a workbook that other programs read.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include "common/OtherProgram.h"
#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "exchange/PrintFixture.h"
#include "exchange/Tisk.h"
#include "exchange/TiskExpCeniku.h"
#include "exchange/VyberDealerCeny.h"
#include "exchange/VyberFiltru.h"
#include "platform/data/Field.h"
#include "pricelist/CenHlad.h"
#include "pricelist/PriceListFixture.h"
#include "pricelist/Zasoby.h"
#include "widgets/SchemeButton.h"

namespace {

// Uses /usr/bin/python3 when that file exists, and otherwise leaves the lookup of python3 to the
// PATH.
QString SystemPython() { return QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// True only when python3 runs "import xlrd" within the other-program time limit, exits normally
// and returns code 0. A missing interpreter, a timeout or an import error each give false, and the
// workbook test then skips.
bool HaveXlrd() {
    QProcess p;
    p.start(SystemPython(), {"-c", "import xlrd"});
    return p.waitForFinished(kOtherProgramLimitMs) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

// Every row of the workbook's first sheet as python3-xlrd reads it, cells joined by "|", numbers
// with two decimals; the sheet's name first.
QStringList ReadWithXlrd(const QString& path) {
    QProcess p;
    p.start(SystemPython(), {"-c",
                             "import sys, xlrd\n"
                             "b = xlrd.open_workbook(sys.argv[1])\n"
                             "s = b.sheet_by_index(0)\n"
                             "print(s.name)\n"
                             "for r in range(s.nrows):\n"
                             "    print('|'.join(('%.2f' % c.value) if c.ctype == 2 else str(c.value) for c "
                             "in s.row(r)).rstrip('|'))\n",
                             path});
    // A timeout or a non-zero exit is recorded as a failure, with the script's standard error
    // attached. The output read so far is still returned, so the caller's size check shows what
    // came back.
    EXPECT_TRUE(p.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Empty lines are dropped. A row whose cells are all empty becomes "" after rstrip and
    // disappears, so the indexes the caller uses count only non-empty rows.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Print tests on the fixture's firm with the shell's open-file launcher replaced, so an export
// that would open its file in another program only records the path.
class PriceListPrintOptionsTest : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        savedShell_ = ShellOpenLauncher;
        // A captureless lambda, so it converts to the plain function pointer the launcher holds.
        // It appends to the static opened_ and returns a fixed value instead of starting a
        // program.
        ShellOpenLauncher = [](const QString& path) {
            opened_ << path;
            return 31;
        };
        // opened_ is static and outlives each test, so every SetUp empties it.
        opened_.clear();
    }
    void TearDown() override {
        // Puts the launcher back before the fixture's own tear-down, in the reverse of SetUp's
        // order.
        ShellOpenLauncher = savedShell_;
        PrintFixture::TearDown();
    }
    // Unchecked casts that rely on the handler being registered for the matching window name.
    static TfrmTiskExpCeniku& Options(QWidget* w) { return *static_cast<TfrmTiskExpCeniku*>(w); }
    static TfrmTisk& Print(QWidget* w) { return *static_cast<TfrmTisk*>(w); }

    // The price list opened from the main window, its "Tisk" pressed, and closed again after.
    void FromThePriceList(TModalDriver& driver, bool groups) {
        // Set before the window opens, so the price list comes up with its groups shown or hidden
        // as asked.
        Session().PriceListGroupsShown = groups;
        driver.On("frmZasoby", [](QWidget* w) { static_cast<TfrmZasoby*>(w)->btnTisk->click(); });
    }
    void CloseThePriceList(TModalDriver& driver) { driver.Press("frmZasoby", "btnStorno"); }

    // The launcher that was in place before SetUp, put back in TearDown.
    int (*savedShell_)(const QString&) = nullptr;
    // The paths handed to the replacement launcher. The field is static so that the captureless
    // lambda can reach it.
    static inline QStringList opened_;
};

TEST_F(PriceListPrintOptionsTest, ADealerPriceListChosenInTheWindowsReachesTheReportProgram) {
    // Its jobs collect what each print sends, and the test reads them after the price list has
    // closed.
    TFakeReportProgram program;
    TModalDriver driver;
    TScriptedDialogs dialogs;
    FromThePriceList(driver, true);
    driver.On("frmTiskExpCeniku", [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(kTiskExpCaption));
        // Fresh options stand on the current sheet. The first column's price choice is disabled
        // until the dealer price list is checked, which the next lines do before clicking it.
        EXPECT_TRUE(Options(w).rbAktualniList->isChecked());
        EXPECT_FALSE(Options(w).btnVyberCeny[0]->isEnabled());
        Options(w).chckDealersky->setChecked(true);
        Options(w).edtNadpis[0]->setText(QString::fromUtf8("Velkoodběr"));
        Options(w).btnVyberCeny[0]->click();
    });
    driver.On("frmVyberDealerCeny", [](QWidget* w) {
        auto& choice = *static_cast<TfrmVyberDealerCeny*>(w);
        EXPECT_EQ(choice.gbxVyber->title(), "1. sloupec");
        // OK without a level is refused.
        TScriptedDialogs dialogs;
        // OK without a level must show exactly this information and leave the window open. The
        // level button then opens the level list handled below.
        dialogs.ExpectInformation(QString::fromUtf8(kSelectLevel));
        choice.btnOk->click();
        choice.btnVyberCenHlad->click();
    });
    driver.On("frmCenHlad", [](QWidget* w) {
        auto& levels = *static_cast<TPriceCodeList*>(w);
        ASSERT_TRUE(levels.List().Locate("Zkratka", "VO"));
        levels.btnOK->click();
    });
    // A second handler for the same window. It runs once the level list has closed, and the chosen
    // code is then shown in the edit.
    driver.On("frmVyberDealerCeny", [](QWidget* w) {
        EXPECT_EQ(static_cast<TfrmVyberDealerCeny*>(w)->edtCenHlad->text(), "VO");
        TModalDriver::Click(w, "btnOk");
    });
    driver.On("frmTiskExpCeniku", [](QWidget* w) {
        EXPECT_EQ(Options(w).lblCena[0]->text(), "VO");
        Options(w).btnOk->click();
    });
    QString firstReport;
    driver.On("frmTisk", [&](QWidget* w) {
        EXPECT_EQ(Print(w).Module(), TPrintModule::PriceListGroups);
        // Makes the report row whose file is _CEND4SK the current one, so that row is the one
        // printed.
        ASSERT_TRUE(Print(w).mtSestava.Locate("Soubor", "_CEND4SK"));
        Print(w).btnTisk->click();
    });
    CloseThePriceList(driver);
    main_->btnCenik->click();

    ASSERT_EQ(program.jobs.size(), 1u);
    const TCapturedJob& job = program.jobs[0];
    // The report file is the chosen row's file name with .FRX, inside the session's print folder.
    EXPECT_EQ(job.Info("ReportFileName"), Session().PrintFolder + "_CEND4SK.FRX");
    EXPECT_EQ(job.Table("mtTiskHlavicka")->Rows.front().value("Nadpis1"), QString::fromUtf8("Velkoodběr"));
    // The whole tables reach the report program, not only the rows under the current group.
    EXPECT_EQ(job.Table("mtTiskZasoby")->Rows.size(), 18u);
    // Eighteen items and four groups are the whole first sheet, the same counts the browse tests
    // see.
    EXPECT_EQ(job.Table("mtTiskSkupiny")->Rows.size(), 4u);
    QStringList prices;
    for (const auto& row : job.Table("mtTiskZasoby")->Rows)
        if (row.value("Katalog") == "CYKY325" || row.value("Katalog") == "PCH40")
            prices << row.value("Cena1");
    // 34.50 × 0.92 = 31.74 rounds to 32, and 1390 × 0.92 = 1278.8 rounds to 1279. Sorted as
    // strings, "1279" comes before "32".
    prices.sort();
    // 34.50 and 1390 less 8 %, whole crowns.
    EXPECT_EQ(prices, QStringList({"1279", "32"}));

    // The options come back as last used at the next opening.
    TModalDriver again;
    FromThePriceList(again, true);
    again.On("frmTiskExpCeniku", [](QWidget* w) {
        // The dealer choice and its level were kept. Storno leaves without a second print.
        EXPECT_TRUE(Options(w).chckDealersky->isChecked());
        EXPECT_EQ(Options(w).lblCena[0]->text(), "VO");
        Options(w).btnStorno->click();
    });
    CloseThePriceList(again);
    main_->btnCenik->click();
}

TEST_F(PriceListPrintOptionsTest, TheDemoPriceListIsExportedToAWorkbookThatXlrdReads) {
    // Skips rather than fails where python3 or its xlrd module is absent.
    if (!HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
    const QString file = Folder() + "export/cenik.xls";
    // The export folder is created before the print dialog writes into it.
    QDir().mkpath(Folder() + "export");
    TModalDriver driver;
    TScriptedDialogs dialogs;
    FromThePriceList(driver, true);
    // The demonstration firm's dealer set, loaded by name.
    driver.On("frmTiskExpCeniku", [](QWidget* w) { Options(w).btnNacistNastaveni->click(); });
    driver.On("frmVyberFiltru", [](QWidget* w) {
        auto& picker = *static_cast<TfrmVyberFiltru*>(w);
        ASSERT_TRUE(picker.dsList.DataSet()->Locate("Nazev", QString::fromUtf8("Dealerský ceník VIP a VO")));
        picker.btnOk->click();
    });
    driver.On("frmTiskExpCeniku", [](QWidget* w) {
        // Loading the saved set switches to all sheets and enables saving over the current set.
        EXPECT_TRUE(Options(w).rbVsechnyListy->isChecked());
        EXPECT_TRUE(Options(w).miUlozitSoucasny->isEnabled());
        Options(w).rbExportCeniku->setChecked(true);
        Options(w).btnOk->click();
    });
    driver.On("frmTisk", [&](QWidget* w) {
        EXPECT_EQ(Print(w).Module(), TPrintModule::PriceListGroupsExport);
        ASSERT_TRUE(Print(w).mtSestava.Locate("Soubor", "_CEND4SK"));
        Print(w).edtExportSoubor->setText(file);
        TScriptedDialogs dialogs;
        // The fixed result of the replaced launcher makes the export show this information first
        // and then the viewer message, in that order. The file is still written and its path is
        // still recorded.
        dialogs.ExpectInformation(QString::fromUtf8("není asociován žádný program"));
        dialogs.ExpectInformation(QString::fromUtf8(kExportNeedViewer));
        Print(w).btnExport->click();
        // The dialog stays open after an export.
        EXPECT_TRUE(w->isVisible());
        Print(w).btnStorno->click();
    });
    CloseThePriceList(driver);
    main_->btnCenik->click();

    // Exactly one open was asked for, and it names the exported path.
    EXPECT_EQ(opened_, QStringList({file}));
    const QStringList rows = ReadWithXlrd(file);
    // Prints every row read when the workbook is shorter than expected.
    ASSERT_GT(rows.size(), 10) << rows.join(QChar(10)).toStdString();
    // The first line is the sheet's name printed by the script, and the next line is the sheet's
    // first row, which holds the same text.
    EXPECT_EQ(rows[0], QString::fromUtf8("Ceník"));
    EXPECT_EQ(rows[1], QString::fromUtf8("Ceník"));
    EXPECT_EQ(rows[2], FirmSettings().FirmName);
    EXPECT_EQ(rows[5], QString::fromUtf8("Popis|Základní cena|Stálí zákazníci|Velkoodběratelé"));
    EXPECT_EQ(rows[6], "Elektroinstalace");
    // The script writes numbers with two decimals. The trailing 0.00 is a numeric cell that rstrip
    // keeps, because rstrip removes only '|'.
    EXPECT_TRUE(rows.contains(QString::fromUtf8("Kabel CYKY-J 3x2,5|34.50|33.00|32.00|0.00")))
        << rows.join('\n').toStdString();
    // Work has no "VO" rule: the set prints the base price there.
    EXPECT_TRUE(rows.contains(QString::fromUtf8("Montáž svítidla|350.00|333.00|350.00|0.00")))
        << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(QString::fromUtf8("Služby")));
    EXPECT_EQ(rows.last(), QString::fromUtf8("Ceny jsou uvedeny v Kč."));
    // The path is remembered for the next export.
    QString remembered;
    // Reads the value stored under the export module's second setting into remembered.
    UserSetting(kLoad, SecondSetting(TPrintModule::PriceListGroupsExport), {}, remembered);
    EXPECT_EQ(remembered, file);
}

}  // namespace
