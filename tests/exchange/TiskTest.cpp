// The print dialog on its own: its report list, the definitions it writes back, the defaults it
// remembers, and the jobs it hands the report program.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "common/FilePermissions.h"
#include "common/FileSizeLimit.h"
#include "common/FileText.h"
#include "common/FolderSwap.h"
#include "common/LogCapture.h"
#include "common/OtherProgram.h"
#include "common/SparseFile.h"
#include "core/CommonUtils.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "exchange/PrintFixture.h"
#include "exchange/SestVlast.h"
#include "exchange/Tisk.h"
#include "exchange/TiskExpCeniku.h"
#include "platform/data/Field.h"
#include "platform/files/FileLock.h"
#include "platform/files/SharedRead.h"
#include "platform/storage/CompoundFile.h"
#include "pricelist/PriceListFixture.h"

namespace {

class TiskTest : public PrintFixture {
protected:
    static TfrmTisk& Dialog(QWidget* w) { return *static_cast<TfrmTisk*>(w); }

    // The report names of the list in its order, the current row kept.
    static QStringList Names(TfrmTisk& d) {
        QStringList names;
        const TBookmark here = d.mtSestava.GetBookmark();
        for (d.mtSestava.First(); !d.mtSestava.Eof(); d.mtSestava.Next())
            names << d.mtSestava.FieldByName("Nazev")->AsString();
        d.mtSestava.GotoBookmark(here);
        return names;
    }
    static void Select(TfrmTisk& d, const char* soubor) {
        ASSERT_TRUE(d.mtSestava.Locate("Soubor", QString::fromUtf8(soubor))) << soubor;
    }
    void AddStored(const QString& nazev, const QString& soubor, TPrintModule module, int kind) {
        TADOCommand& c = MainData().adcGlobal1;
        c.SetCommandText(
            "INSERT INTO Sestavy (Nazev, Soubor, Popis, IDModulu, TypSest) VALUES (:N, :S, '', :M, :T)");
        c.Parameters.ParamByName("N")->Value = nazev;
        c.Parameters.ParamByName("S")->Value = soubor;
        c.Parameters.ParamByName("M")->Value = static_cast<int>(module);
        c.Parameters.ParamByName("T")->Value = kind;
        c.Execute();
    }
    // The report of file `source` copied as a user copies it, the copy's file named `target` by keys.
    void CopyLayoutAs(const char* source, const char* target) {
        TModalDriver driver;
        driver.On("frmTisk", [&](QWidget* w) {
            TfrmTisk& d = Dialog(w);
            Select(d, source);
            d.chckUpravitSestavu->setChecked(true);
            d.btnVytvoritKopii->click();
        });
        driver.On("frmSestVlast", [&](QWidget* w) {
            auto& p = *static_cast<TfrmSestVlast*>(w);
            p.edtNazevSouboru->clear();
            QTest::keyClicks(p.edtNazevSouboru, target);
            p.btnOK->click();
        });
        driver.On("frmTisk", [&](QWidget* w) { Dialog(w).reject(); });
        ShowPrintDialog(TPrintModule::Offer);
    }
    static QString Setting(int number) {
        QString value;
        UserSetting(kLoad, number, {}, value);
        return value;
    }
};

TEST_F(TiskTest, EveryModuleListsItsBuiltInReportsInOrder) {
    struct Case {
        TPrintModule module;
        QStringList files;
    };
    const Case kCases[] = {
        {TPrintModule::Offer,
         {"_NABKSP", "_NABKS", "_NABKSPO", "_NABKP", "_NABK", "_NABKPC", "_NABKC", "_NABSZ"}},
        {TPrintModule::PriceListGroups,
         {"_CENSK", "_CENSKP", "_CEND4SK", "_CEND4SKP", "_CEND6SK", "_CEND6SKP"}},
        {TPrintModule::PriceListGroupsExport,
         {"_CENSK", "_CENSKP", "_CENSKP2", "_CEND4SK", "_CEND4SKP", "_CEND6SK", "_CEND6SKP"}},
        {TPrintModule::PriceList, {"_CEN", "_CENP", "_CEND4", "_CEND4P", "_CEND6", "_CEND6P"}},
        {TPrintModule::PriceListExport,
         {"_CEN", "_CENP", "_CENP2", "_CEND4", "_CEND4P", "_CEND6", "_CEND6P"}},
        {TPrintModule::Addresses, {"_ADRSZ", "_ADRSZKT"}},
        {TPrintModule::Note, {"_POZN"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.module));
        QStringList files;
        for (const TBuiltInReport& r : BuiltInReports(c.module)) {
            files << r.Soubor;
            EXPECT_EQ(r.Kind, QString(r.Soubor) == "_NABSZ" ? TReportKind::List : TReportKind::Record);
            // Every print layout ships with the program.
            if (!IsExportModule(c.module)) {
                EXPECT_TRUE(QFile::exists(ShippedLayouts() + r.Soubor + ".FRX"));
            }
        }
        EXPECT_EQ(files, c.files);
    }
    // Both price-list print modules keep one printer.
    EXPECT_EQ(SecondSetting(TPrintModule::PriceList), 17);
    EXPECT_EQ(SecondSetting(TPrintModule::PriceListGroups), 17);
}

TEST_F(TiskTest, AFilteredOpeningStillKeepsTheHiddenUserReportsAndOnlyChangesWhatItChanged) {
    AddStored("Moje nabídka", "MOJENAB", TPrintModule::Offer, 1);
    AddStored("Můj seznam", "MUJSEZ", TPrintModule::Offer, 2);
    AddStored("Adresy jinak", "ADRJINAK", TPrintModule::Addresses, 1);
    const QString before = Global("SELECT ID FROM Sestavy ORDER BY ID");
    QStringList shown;
    TModalDriver driver;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        shown = Names(d);
        // Another station adds a report of its own meanwhile.
        AddStored("Druhá stanice", "DRUHA", TPrintModule::Offer, 1);
        Select(d, "MOJENAB");
        d.btnVyjmoutSestavuClick();
        d.reject();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kConfirmReportDelete), true);
    ShowPrintDialog(TPrintModule::Offer, "TypSest=1");
    EXPECT_EQ(shown.size(), 8);
    EXPECT_EQ(shown.last(), QString::fromUtf8("Moje nabídka"));
    EXPECT_FALSE(shown.contains(QString::fromUtf8("Seznam nabídek")));
    EXPECT_EQ(Global("SELECT Soubor FROM Sestavy ORDER BY ID"), "MUJSEZ|ADRJINAK|DRUHA");

    // An opening that changes nothing writes nothing.
    const QString ids = Global("SELECT ID FROM Sestavy ORDER BY ID");
    driver.On("frmTisk", [&](QWidget* w) { Dialog(w).reject(); });
    ShowPrintDialog(TPrintModule::Offer);
    EXPECT_EQ(Global("SELECT ID FROM Sestavy ORDER BY ID"), ids);
    EXPECT_NE(before, ids);
}

TEST_F(TiskTest, AReportsDescriptionIsShownAsItWasTypedNeverAsMarkup) {
    const QString description = QStringLiteral("<b>Tučně</b> & <i>jinak</i>");
    TADOCommand& c = MainData().adcGlobal1;
    c.SetCommandText(
        "INSERT INTO Sestavy (Nazev, Soubor, Popis, IDModulu, TypSest) VALUES ('Moje', 'MOJE', :P, :M, 1)");
    c.Parameters.ParamByName("P")->Value = description;
    c.Parameters.ParamByName("M")->Value = static_cast<int>(TPrintModule::Offer);
    c.Execute();
    QString shown;
    Qt::TextFormat format = Qt::RichText;
    TModalDriver driver;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        Select(d, "MOJE");
        shown = d.dblblPopisSestavy->text();
        format = d.dblblPopisSestavy->textFormat();
        d.reject();
    });
    ShowPrintDialog(TPrintModule::Offer);
    EXPECT_EQ(shown, description);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(TiskTest, ACopyOfABuiltInReportTakesTheNextFreeNumberAndItsLayout) {
    ProgramFixture::WriteText(Session().PrintFolder + "NABKSP[2].FRX", "<report/>");
    TModalDriver driver;
    QString proposedFile, proposedName, kindText;
    bool fileEditable = false;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        Select(d, "_NABKSP");
        d.chckUpravitSestavu->setChecked(true);
        d.btnVytvoritKopii->click();
    });
    driver.On("frmSestVlast", [&](QWidget* w) {
        auto& p = *static_cast<TfrmSestVlast*>(w);
        proposedFile = p.edtNazevSouboru->text();
        proposedName = p.edtNazevSestavy->text();
        kindText = p.lblTypSestavy->text();
        fileEditable = p.edtNazevSouboru->isEnabled();
        p.btnOK->click();
    });
    driver.On("frmTisk", [&](QWidget* w) { Dialog(w).reject(); });
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kEditCopiedReport), false);
    ShowPrintDialog(TPrintModule::Offer);
    EXPECT_EQ(proposedFile, "NABKSP[3]");
    EXPECT_EQ(proposedName, QString::fromUtf8("Nabídka standardní[3]"));
    EXPECT_EQ(kindText, QString::fromUtf8("uživatelská"));
    EXPECT_TRUE(fileEditable);
    EXPECT_TRUE(QFile::exists(Session().PrintFolder + "NABKSP[3].FRX"));
    EXPECT_EQ(Global("SELECT Nazev FROM Sestavy WHERE IDModulu = 1"),
              QString::fromUtf8("Nabídka standardní[3]"));
    EXPECT_EQ(Global("SELECT Soubor FROM Sestavy WHERE IDModulu = 1"), "NABKSP[3]");
}

// Asked whether to replace the layout whose name the copy is to take, the user takes his time, and
// another station swaps PRINT for a link to his own folder holding a file of that name: Yes removes
// nothing there, the copy is refused in Czech, and the layouts moved aside stay as they were.
TEST_F(TiskTest, APrintFolderSwappedWhileTheUserIsAskedLosesNothingOfTheUsers) {
    ProgramFixture::WriteText(Session().PrintFolder + "MOJE.FRX", "<report/>");
    const TOutsideFolder own(Folder() + "uzivatel/Dokumenty", {"MOJE.FRX", "_NABKSP.FRX"});
    TModalDriver driver;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        Select(d, "_NABKSP");
        d.chckUpravitSestavu->setChecked(true);
        d.btnVytvoritKopii->click();
    });
    driver.On("frmSestVlast", [&](QWidget* w) {
        auto& p = *static_cast<TfrmSestVlast*>(w);
        p.edtNazevSouboru->setText("MOJE");
        p.btnOK->click();
    });
    driver.On("frmTisk", [&](QWidget* w) { Dialog(w).reject(); });
    const QString print = Session().PrintFolder;
    TScriptedDialogs dialogs;
    TExpectedDialog question =
        TExpectedDialog::Question(QString::fromUtf8(kOverwriteLayout).arg(print + "MOJE.FRX"), true);
    question.meanwhile = [&] { EXPECT_TRUE(SwapFolderForLink(print, own.Path())); };
    dialogs.Expect(question);
    dialogs.ExpectError(QString::fromUtf8(kPrintFolderReplaced).arg(print));
    ShowPrintDialog(TPrintModule::Offer);
    dialogs.Verify();
    EXPECT_TRUE(own.Untouched());
    const QString aside = QDir::cleanPath(print) + ".stranou/";
    EXPECT_EQ(ReadFileText(aside + "MOJE.FRX"), "<report/>");
    EXPECT_TRUE(QFile::exists(aside + "_NABKSP.FRX"));
    EXPECT_EQ(Global("SELECT COUNT(*) FROM Sestavy"), "0");
    QFile::remove(QDir::cleanPath(print));
    QDir().rename(aside, print);
}

TEST_F(TiskTest, ACopyIsNamedAfterItsSourceWithTheFirstFreeNumber) {
    ProgramFixture::WriteText(Session().PrintFolder + "NABKSP[2].FRX", "");
    ProgramFixture::WriteText(Session().PrintFolder + "NABKSP[4].FRX", "");
    struct Case {
        const char* source;
        const char* proposal;
        int number;
    };
    const Case kCases[] = {
        {"_NABKSP", "NABKSP[3]", 3},
        {"NABKSP[2]", "NABKSP[3]", 3},
        {"MOJE[7]X", "MOJE[2]", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.source);
        int number = 0;
        EXPECT_EQ(CopyFileNameProposal(c.source, ".FRX", number), c.proposal);
        EXPECT_EQ(number, c.number);
    }
    // With every number taken the file stays at the last one and the number runs past it.
    for (int n = 2; n <= 999; ++n)
        ProgramFixture::WriteText(Session().PrintFolder + QString("PLNO[%1].FRX").arg(n), "");
    int number = 0;
    EXPECT_EQ(CopyFileNameProposal("_PLNO", ".FRX", number), "PLNO[999]");
    EXPECT_EQ(number, 1000);
}

TEST_F(TiskTest, ThePropertiesWindowRefusesNamesThatWillNotDo) {
    struct Case {
        const char* file;
        const char* name;
        const char* message;
    };
    const Case kCases[] = {
        {"  ", "Nová", kFileNameMissing},
        {"_MOJE", "Nová", kFileNameUnderscore},
        {"MOJE", "  ", kReportNameMissing},
    };
    TfrmSestVlast window;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(c.message));
        window.edtNazevSouboru->setText(QString::fromUtf8(c.file));
        window.edtNazevSestavy->setText(QString::fromUtf8(c.name));
        window.btnOKClick();
        EXPECT_EQ(window.result(), 0);
    }
}

TEST_F(TiskTest, BuiltInReportsCanBeNeitherDeletedNorEditedNorChanged) {
    TModalDriver driver;
    bool okEnabled = true;
    QString kindText;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        d.chckUpravitSestavu->setChecked(true);
        d.btnVyjmoutSestavu->click();
        d.btnOpravitSestavu->click();
        d.btnVlastnostiSestavy->click();
    });
    driver.On("frmSestVlast", [&](QWidget* w) {
        auto& p = *static_cast<TfrmSestVlast*>(w);
        okEnabled = p.btnOK->isEnabled();
        kindText = p.lblTypSestavy->text();
        p.btnStorno->click();
    });
    driver.On("frmTisk", [&](QWidget* w) { Dialog(w).reject(); });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kBuiltInNotDeletable));
    dialogs.ExpectInformation(QString::fromUtf8(kBuiltInNotEditable));
    TFakeReportProgram program;
    ShowPrintDialog(TPrintModule::Addresses);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(kindText, QString::fromUtf8("programová (nelze provádět změny)"));
    EXPECT_TRUE(program.jobs.empty());

    // In builder mode the built-in layout opens in the report program's editor.
    Session().BuilderMode = true;
    driver.On("frmTisk", [&](QWidget* w) {
        Dialog(w).btnOpravitSestavuClick();
        Dialog(w).reject();
    });
    ShowPrintDialog(TPrintModule::Addresses);
    ASSERT_EQ(program.jobs.size(), 1u);
    EXPECT_EQ(program.jobs[0].Info("OperationType"), "EDIT");
    EXPECT_EQ(program.jobs[0].Info("ReportFileName"), Session().PrintFolder + "_ADRSZ.FRX");
    EXPECT_EQ(Global("SELECT COUNT(*) FROM Sestavy"), "0");
}

TEST_F(TiskTest, TheDefaultReportAndPrinterAreRememberedPerModuleWhenTheDialogCloses) {
    TFakePrinters printers({"HP LaserJet", QString::fromUtf8("Kancelář")}, QString::fromUtf8("Kancelář"));
    TModalDriver driver;
    int shownPrinter = -2;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        shownPrinter = d.ComboBoxPrinter1->currentIndex();
        Select(d, "_ADRSZKT");
        d.miSestavaVychozi->trigger();
        d.ComboBoxPrinter1->setCurrentIndex(0);
        d.miTiskarnaVychozi->trigger();
        // Not stored before the dialog closes.
        EXPECT_EQ(Setting(19), "");
        d.reject();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8("Sestava \"Adresní karty\" byla nastavena jako výchozí."));
    dialogs.ExpectInformation(QString::fromUtf8(kPrinterMadeDefault).arg("HP LaserJet"));
    ShowPrintDialog(TPrintModule::Addresses);
    EXPECT_EQ(shownPrinter, 1);
    EXPECT_EQ(Setting(19), "_ADRSZKT");
    EXPECT_EQ(Setting(20), "0");

    struct Case {
        const char* report;
        const char* printer;
        const char* current;
        int printerIndex;
    };
    const Case kCases[] = {
        {"_ADRSZKT", "0", "_ADRSZKT", 0},
        // A report gone from the list leaves the first row; an unreadable index means the default.
        {"SMAZANA", "abc", "_ADRSZ", 1},
        {"_ADRSZ", "7", "_ADRSZ", 1},
        {"_ADRSZ", "-5", "_ADRSZ", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.report);
        QString ignored;
        UserSetting(kSave, 19, c.report, ignored);
        UserSetting(kSave, 20, c.printer, ignored);
        QString current;
        int printer = -2;
        driver.On("frmTisk", [&](QWidget* w) {
            current = Dialog(w).CurrentSoubor();
            printer = Dialog(w).ComboBoxPrinter1->currentIndex();
            Dialog(w).reject();
        });
        ShowPrintDialog(TPrintModule::Addresses);
        EXPECT_EQ(current, c.current);
        EXPECT_EQ(printer, c.printerIndex);
    }
}

// Without a printer to make the default nothing is remembered, and the message says why instead of
// naming an empty printer as set; a default stored before stays.
TEST_F(TiskTest, NoPrinterIsMadeTheDefaultWhenNoneIsChosen) {
    const QString office = QString::fromUtf8("Kancelář");
    struct Case {
        const char* name;
        QStringList printers;
        // What the user does before the menu item: nothing, or a change of the printers meanwhile.
        std::function<void(TfrmTisk&)> before;
        QString warning;
    };
    const Case kCases[] = {
        {"no printer at the station", {}, [](TfrmTisk&) {}, QString::fromUtf8(kNoPrinterForDefault)},
        {"none chosen",
         {"HP LaserJet", office},
         [](TfrmTisk& d) { d.ComboBoxPrinter1->setCurrentIndex(-1); },
         QString::fromUtf8(kNoPrinterChosenForDefault)},
        {"the chosen one removed since",
         {"HP LaserJet", office},
         [](TfrmTisk& d) {
             d.ComboBoxPrinter1->setCurrentIndex(0);
             SystemPrinterNames = [] { return QStringList{QString::fromUtf8("Kancelář")}; };
         },
         QString::fromUtf8(kPrinterGoneForDefault).arg("HP LaserJet")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QString ignored;
        UserSetting(kSave, 20, "1", ignored);
        TFakePrinters printers(c.printers, c.printers.isEmpty() ? QString() : office);
        TModalDriver driver;
        driver.On("frmTisk", [&](QWidget* w) {
            TfrmTisk& d = Dialog(w);
            c.before(d);
            d.miTiskarnaVychozi->trigger();
            d.reject();
        });
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(c.warning);
        ShowPrintDialog(TPrintModule::Addresses);
        dialogs.Verify();
        EXPECT_EQ(Setting(20), "1");
    }
}

// The printer announced as the default is the one stored: a printer removed while the choice is
// being made is either still there when the list is read, and then stored and named, or gone, and
// then the user is told that nothing was set.
TEST_F(TiskTest, TheDefaultPrinterStoredIsTheOneAnnouncedWhenPrintersChangeMeanwhile) {
    QString ignored;
    UserSetting(kSave, 20, "1", ignored);
    TFakePrinters printers({"HP LaserJet", QString::fromUtf8("Kancelář")}, QString::fromUtf8("Kancelář"));
    TModalDriver driver;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        d.ComboBoxPrinter1->setCurrentIndex(0);
        // The first look at the system's printers still finds the chosen one; it is gone after.
        auto reads = std::make_shared<int>(0);
        SystemPrinterNames = [reads] {
            return (*reads)++ == 0 ? QStringList{"HP LaserJet", QString::fromUtf8("Kancelář")}
                                   : QStringList{QString::fromUtf8("Kancelář")};
        };
        d.miTiskarnaVychozi->trigger();
        d.reject();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kPrinterMadeDefault).arg("HP LaserJet"));
    ShowPrintDialog(TPrintModule::Addresses);
    dialogs.Verify();
    EXPECT_EQ(Setting(20), "0");
}

TEST_F(TiskTest, PreviewInExportModeOnlyExplains) {
    TFakeReportProgram program;
    TModalDriver driver;
    bool printHidden = false, exportShown = false;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        printHidden = d.btnTisk->isHidden();
        exportShown = !d.btnExport->isHidden() && !d.panExport->isHidden();
        EXPECT_EQ(d.gbxExtFunc->title(), "Exportovat do souboru");
        d.btnNahled->click();
        d.edtExportSoubor->setText("/tmp/cenik.xls");
        d.reject();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kPreviewOnlyWhenPrinting));
    ShowPrintDialog(TPrintModule::PriceListExport);
    EXPECT_TRUE(printHidden);
    EXPECT_TRUE(exportShown);
    EXPECT_TRUE(program.jobs.empty());
    // The export path is kept whatever happened.
    EXPECT_EQ(Setting(33), "/tmp/cenik.xls");
}

TEST_F(TiskTest, JobsInOneOpeningKeepTheirFilesUntilTheDialogCloses) {
    Session().PrivateTempFolder = Folder() + "temp s mezerou/";
    TFakeReportProgram program;
    TModalDriver driver;
    QStringList files;
    bool stayedOpen = false;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        d.chckUpravitSestavu->setChecked(true);
        d.edtOdStr->setValue(2);
        d.edtDoStr->setValue(3);
        d.edtPocetKopii->setValue(4);
        d.btnTisk->click();
        d.btnNahled->click();
        stayedOpen = d.isVisible();
        files = d.TempFiles();
        for (const QString& f : files) EXPECT_TRUE(QFile::exists(f)) << qPrintable(f);
        d.reject();
    });
    TScriptedDialogs dialogs;
    ShowPrintDialog(TPrintModule::Note);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(program.jobs.size(), 2u);
    ASSERT_EQ(files.size(), 4);
    for (const QString& f : files) EXPECT_FALSE(QFile::exists(f)) << qPrintable(f);
    const TCapturedJob& print = program.jobs[0];
    EXPECT_EQ(print.program, Session().ProgramFolder + "zelvorn");
    // The paths with their blanks arrive whole between the markers.
    EXPECT_EQ(print.arguments, QStringList({"?SYSTEMDATA=" + files[0] + "?SYSTEMDATA",
                                            "?REPORTDATA=" + files[1] + "?REPORTDATA"}));
    EXPECT_TRUE(files[0].startsWith(Session().PrivateTempFolder + "{"));
    EXPECT_EQ(QFileInfo(files[0]).fileName().size(), 38);
    EXPECT_EQ(print.Info("OperationType"), "PRINT");
    EXPECT_EQ(program.jobs[1].Info("OperationType"), "PREVIEW");
    EXPECT_EQ(print.Info("PageRangeFrom"), "2");
    EXPECT_EQ(print.Info("PageRangeTo"), "3");
    EXPECT_EQ(print.Info("PageCopies"), "4");
    EXPECT_EQ(print.Info("PrinterName"), "");
    EXPECT_EQ(print.Info("ExportFileName"), "");
    EXPECT_EQ(print.system.Table("Info")->Fields,
              QStringList({"OperationType", "ReportFileName", "PrinterName", "PageRangeFrom", "PageRangeTo",
                           "PageCopies", "ExportFileName", "ReportName", "DataFolder", "PictureFolder"}));
    EXPECT_EQ(print.Info("ReportName"), QString::fromUtf8("Poznámka"));
    // The report program walks from the data folder and takes pictures from the firm's store only.
    EXPECT_EQ(print.Info("DataFolder"), Session().DataFolder);
    EXPECT_EQ(print.Info("PictureFolder"), PictureStoreFolder());
}

TEST_F(TiskTest, AMissingLayoutOrProgramIsReportedAndNothingElseHappens) {
    QFile::remove(Session().PrintFolder + "_ADRSZ.FRX");
    AddStored("Vlastní", "VLASTNI", TPrintModule::Addresses, 1);
    TFakeReportProgram program;
    program.startable = false;
    TModalDriver driver;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        d.btnTisk->click();
        EXPECT_TRUE(d.isVisible());
        Select(d, "VLASTNI");
        d.btnTisk->click();
        EXPECT_TRUE(d.isVisible());
        Select(d, "_ADRSZKT");
        d.btnTisk->click();
        // A job that could not start still closes the dialog as a print does.
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(d.gbxPrinter->isEnabled());
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(QString::fromUtf8(kLayoutNotFound).arg(Session().PrintFolder + "_ADRSZ.FRX") +
                          QString::fromUtf8(kReinstall));
    dialogs.ExpectWarning(QString::fromUtf8(kLayoutNotFound).arg(Session().PrintFolder + "VLASTNI.FRX"));
    dialogs.ExpectError(QString::fromUtf8(kProgramStartFailed).arg(Session().ProgramFolder + "zelvorn"));
    ShowPrintDialog(TPrintModule::Addresses);
}

TEST_F(TiskTest, TheReportProgramsEndIsReadWithItsCodeAndItsReason) {
    const QString program = Folder() + "zprava";
    ProgramFixture::WriteText(program, "#!/bin/sh\necho 'Datový soubor nelze přečíst.' >&2\nexit 1\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const TReportProgramEnd end = ReportProgramRunner(program, {"?SYSTEMDATA=a?SYSTEMDATA"});
    EXPECT_TRUE(end.Started);
    EXPECT_FALSE(end.Crashed);
    EXPECT_EQ(end.ExitCode, kReportProgramNotTaken);
    EXPECT_EQ(end.ErrorText, QString::fromUtf8("Datový soubor nelze přečíst."));
    EXPECT_FALSE(ReportProgramRunner(Folder() + "neni", {}).Started);
}

TEST_F(TiskTest, AReportAddedFromDiskMustNameAnExistingLayout) {
    ProgramFixture::WriteText(Session().PrintFolder + "MUJ.FRX", "<report/>");
    TModalDriver driver;
    driver.On("frmTisk", [&](QWidget* w) { Dialog(w).btnPridatSestavuClick(); });
    driver.On("frmSestVlast", [&](QWidget* w) {
        auto& p = *static_cast<TfrmSestVlast*>(w);
        EXPECT_TRUE(p.cbxTypSest->isEnabled());
        EXPECT_EQ(p.edtKoncovka->text(), ".FRX");
        p.edtNazevSouboru->setText("NENI");
        p.edtNazevSestavy->setText(QString::fromUtf8("Můj seznam"));
        p.cbxTypSest->setCurrentIndex(1);
        p.btnOK->click();
    });
    driver.On("frmSestVlast", [&](QWidget* w) {
        auto& p = *static_cast<TfrmSestVlast*>(w);
        p.edtNazevSouboru->setText("MUJ");
        p.btnOK->click();
    });
    driver.On("frmTisk", [&](QWidget* w) { Dialog(w).reject(); });
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(QString::fromUtf8(kLayoutMissing).arg(Session().PrintFolder + "NENI.FRX"));
    ShowPrintDialog(TPrintModule::Offer);
    EXPECT_EQ(Global("SELECT Nazev FROM Sestavy"), QString::fromUtf8("Můj seznam"));
    EXPECT_EQ(Global("SELECT Soubor FROM Sestavy"), "MUJ");
    EXPECT_EQ(Global("SELECT TypSest FROM Sestavy"), "2");
}

// The workbook export of the price list: what it refuses before anything is written, and a run.
class TiskExportTest : public TiskTest {
protected:
    void SetUp() override {
        TiskTest::SetUp();
        savedShell_ = ShellOpenLauncher;
        ShellOpenLauncher = [](const QString&) { return 0; };
        options_ = std::make_unique<TfrmTiskExpCeniku>();
        options_->Prepare();
        ASSERT_EQ(options_->FillPriceListData(), 0);
        dialog_ = std::make_unique<TfrmTisk>(PrintSourceOf(TPrintModule::PriceListExport));
        dialog_->Prepare();
        Select(*dialog_, "_CEN");
    }
    void TearDown() override {
        dialog_.reset();
        options_.reset();
        ShellOpenLauncher = savedShell_;
        TiskTest::TearDown();
    }
    // Exports to path, expecting exactly the given messages.
    void Export(const QString& path, const std::vector<TExpectedDialog>& messages) {
        TScriptedDialogs dialogs;
        dialogs.ExpectAll(messages);
        dialog_->edtExportSoubor->setText(path);
        dialog_->btnExportClick();
    }
    // The question shown while the spreadsheet program has the template's copy, up to the copy's name.
    static QString EditQuestion(const QString& workbookTemplate) {
        return QString::fromUtf8(kTemplateBeingEdited).section("%2", 0, 0).arg(workbookTemplate);
    }
    std::unique_ptr<TfrmTiskExpCeniku> options_;
    std::unique_ptr<TfrmTisk> dialog_;
    int (*savedShell_)(const QString&) = nullptr;
};

TEST_F(TiskExportTest, RefusesAPathItCannotWriteBeforeWritingAnything) {
    using E = TExpectedDialog;
    const QString twoLevels = Folder() + "a/b/";
    struct Case {
        QString path;
        std::vector<TExpectedDialog> messages;
    };
    const Case kCases[] = {
        {"  ", {E::Information(QString::fromUtf8(kExportFileMissing))}},
        // A bare file name has no folder to put it in.
        {"cenik.xls", {E::Information(QString::fromUtf8(kExportFolderMissing))}},
        {twoLevels + "cenik.xls",
         {E::Question(QString::fromUtf8(kExportFolderCreate).arg(twoLevels), true),
          E::Error(QString::fromUtf8(kExportFolderFailed).arg(twoLevels))}},
        {Folder() + "nova/cenik.xls",
         {E::Question(QString::fromUtf8("neexistuje. Chcete ji vytvořit?"), false)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path.toStdString());
        Export(c.path, c.messages);
    }
    EXPECT_FALSE(QFileInfo::exists(Folder() + "a"));
    EXPECT_FALSE(QFileInfo::exists(Folder() + "nova"));
    EXPECT_FALSE(QFileInfo::exists("cenik.xls"));
}

TEST_F(TiskExportTest, AnExistingFileIsReplacedOnlyWhenAskedAndNotInUse) {
    const QString file = Folder() + "vystup/cenik.xls";
    // The missing folder is made on request, one level.
    Export(file, {TExpectedDialog::Question(QString::fromUtf8("Chcete ji vytvořit?"), true)});
    ASSERT_TRUE(QFileInfo::exists(file));
    const QByteArray exported = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_TRUE(exported.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));

    ProgramFixture::WriteText(file, "stary");
    const TExpectedDialog overwrite =
        TExpectedDialog::Question(QString::fromUtf8(kExportOverwrite).arg(file), false);
    Export(file, {overwrite});
    {
        // Another program holds the file open: it is left as it is.
        TFileLock held;
        ASSERT_TRUE(held.Open(file, true, false));
        Export(file, {TExpectedDialog::Question(QString::fromUtf8(kExportOverwrite).arg(file), true),
                      TExpectedDialog::Warning(QString::fromUtf8(kExportInUse).arg(file))});
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "stary");
    f.close();
    Export(file, {TExpectedDialog::Question(QString::fromUtf8(kExportOverwrite).arg(file), true)});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), exported);
}

TEST_F(TiskExportTest, AUsersTemplateIsFoundWhateverTheCaseOfItsName) {
    static QString opened;
    ShellOpenLauncher = [](const QString& path) {
        opened = path;
        return 42;
    };
    // A copy another station wrote in lower case holds its number as well.
    ProgramFixture::WriteText(Session().PrintFolder + "cen[2].xls", "x");
    dialog_->chckUpravitSestavu->setChecked(true);
    TModalDriver driver;
    QString proposed;
    driver.On("frmSestVlast", [&](QWidget* w) {
        auto& p = *static_cast<TfrmSestVlast*>(w);
        proposed = p.edtNazevSouboru->text();
        p.btnOK->click();
    });
    {
        // The copy is edited at once, as it was written.
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kEditCopiedReport), true);
        dialogs.ExpectQuestion(EditQuestion(Session().PrintFolder + "CEN[3].XLS"), false);
        dialog_->btnVytvoritKopii->click();
    }
    EXPECT_EQ(proposed, "CEN[3]");
    ASSERT_TRUE(QFile::exists(Session().PrintFolder + "CEN[3].XLS"));
    EXPECT_TRUE(opened.startsWith(Session().PrivateTempFolder)) << opened.toStdString();
    EXPECT_EQ(ReadFileText(opened), ReadFileText(Session().PrintFolder + "CEN[3].XLS"));

    // A template that has gone is said so, not passed over.
    QFile::remove(Session().PrintFolder + "CEN[3].XLS");
    opened.clear();
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(
            QString::fromUtf8(kExportTemplateMissing).arg(Session().PrintFolder + "CEN[3].xls"));
        dialog_->btnOpravitSestavuClick();
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TiskExportTest, AMissingTemplateOrAFailingRunIsTold) {
    const QString file = Folder() + "cenik.xls";
    QFile::remove(Session().PrintFolder + "_CEN.xls");
    Export(file, {TExpectedDialog::Warning(
                     QString::fromUtf8(kExportTemplateMissing).arg(Session().PrintFolder + "_CEN.xls") +
                     QString::fromUtf8(kReinstall))});
    // A template that is no workbook: the engine's own message is shown inside the quotes, in
    // Czech, its sentence closed once after them.
    ProgramFixture::WriteText(Session().PrintFolder + "_CEN.xls", "toto neni sesit");
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8("Při exportu sestavy došlo k následující chybě: \""));
        dialog_->edtExportSoubor->setText(file);
        dialog_->btnExportClick();
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        const QString shown = dialogs.Shown().front().text;
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\".")));
        EXPECT_FALSE(shown.contains(QStringLiteral(".\".")));
        EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("\\b(the|is|not|file|cannot)\\b"),
                                                       QRegularExpression::CaseInsensitiveOption)))
            << shown.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Another station may replace a template in PRINT by a link to a workbook of the user's own, or PRINT
// itself by a link to his folder. Followed, every part of his workbook but its sheets went into the
// export for the customer. A template counts only as a file of its own in PRINT, reached from the data
// folder without a link, and of a size a template has; anything else is not read, and the user is told
// it is no ordinary file rather than that it is missing. The control: the same workbook standing in
// PRINT as a file of its own is the template, and what it carries reaches the export, so this check
// would see it.
TEST_F(TiskExportTest, ATemplateThatIsALinkNeverBringsTheWorkbookItLeadsToIntoTheExport) {
    const QString print = Session().PrintFolder;
    const QString own = Folder() + "uzivatel/";
    QDir().mkpath(own);
    const QByteArray kSecret = "MZDY-TAJNE-1234";
    TCompoundEntry book = ReadCompoundFileFromPath(print + "_CEN.xls");
    TCompoundEntry payroll;
    payroll.Name = "Mzdy";
    payroll.Type = TCompoundEntryType::Stream;
    payroll.Data = kSecret;
    book.Children.push_back(payroll);
    CreateCompoundFile(own + "mzdy.xls", book);
    const QByteArray shipped = ReadFileText(print + "_CEN.xls");
    const QString file = Folder() + "cenik.xls";
    const QString notRegular = QString::fromUtf8(kExportTemplateNotRegular).arg(print + "_CEN.xls");
    // Only a template that is not there at all is missing, and only that asks for a reinstall.
    const QString missing =
        QString::fromUtf8(kExportTemplateMissing).arg(print + "_CEN.xls") + QString::fromUtf8(kReinstall);
    const auto removeTemplate = [&] { ASSERT_TRUE(QFile::remove(print + "_CEN.xls")); };
    struct Case {
        const char* what;
        std::function<void()> place;
        QString message;
        std::function<void()> restore;
    };
    const Case kCases[] = {
        {"a link to his workbook",
         [&] {
             removeTemplate();
             ASSERT_TRUE(QFile::link(own + "mzdy.xls", print + "_CEN.xls"));
         },
         notRegular, removeTemplate},
        {"a link leading nowhere",
         [&] {
             removeTemplate();
             ASSERT_TRUE(QFile::link(own + "smazano.xls", print + "_CEN.xls"));
         },
         notRegular, removeTemplate},
        {"a folder",
         [&] {
             removeTemplate();
             ASSERT_TRUE(QDir().mkdir(print + "_CEN.xls"));
         },
         notRegular, [&] { ASSERT_TRUE(QDir().rmdir(print + "_CEN.xls")); }},
        // PRINT a link to his folder, which holds the workbook under the template's name.
        {"PRINT a link",
         [&] {
             ASSERT_TRUE(QFile::copy(own + "mzdy.xls", own + "_CEN.xls"));
             ASSERT_TRUE(SwapFolderForLink(print, own));
         },
         notRegular,
         [&] {
             ASSERT_TRUE(QFile::remove(QDir::cleanPath(print)));
             ASSERT_TRUE(QDir().rename(QDir::cleanPath(print) + ".stranou", QDir::cleanPath(print)));
             ASSERT_TRUE(QFile::remove(own + "_CEN.xls"));
         }},
        {"missing", removeTemplate, missing, [] {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.place());
        Export(file, {TExpectedDialog::Warning(c.message)});
        EXPECT_FALSE(QFileInfo::exists(file));
        ASSERT_NO_FATAL_FAILURE(c.restore());
        if (!QFileInfo::exists(print + "_CEN.xls")) WriteFileText(print + "_CEN.xls", shipped);
        ASSERT_EQ(ReadFileText(print + "_CEN.xls"), shipped);
    }

    // A file of its own that may not be read is not missing either: it cannot be opened.
    const TExpectedDialog unreadable =
        TExpectedDialog::Warning(QString::fromUtf8(kExportTemplateUnreadable)
                                     .arg(print + "_CEN.xls", QString::number(kLayoutMaxSize / kMegabyte)));
    const QFileDevice::Permissions modes = QFile::permissions(print + "_CEN.xls");
    ASSERT_TRUE(QFile::setPermissions(print + "_CEN.xls", QFileDevice::WriteOwner));
    {
        TFilePermissionsApply held;
        Export(file, {unreadable});
    }
    ASSERT_TRUE(QFile::setPermissions(print + "_CEN.xls", modes));
    EXPECT_FALSE(QFileInfo::exists(file));

    // A template that claims 50 GB (a sparse file costs its maker nothing) is not read at all.
    ASSERT_TRUE(MakeSparseFile(print + "_CEN.xls", shipped.left(512)));
    Export(file, {unreadable});
    EXPECT_FALSE(QFileInfo::exists(file));

    ASSERT_TRUE(QFile::remove(print + "_CEN.xls"));
    ASSERT_TRUE(QFile::copy(own + "mzdy.xls", print + "_CEN.xls"));
    Export(file, {});
    EXPECT_TRUE(ReadFileText(file).contains(kSecret));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::remove(print + "_CEN.xls"));
    WriteFileText(print + "_CEN.xls", shipped);
    Export(file, {});
    const QByteArray exported = ReadFileText(file);
    EXPECT_TRUE(exported.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
    EXPECT_FALSE(exported.contains(kSecret));
}

// "Opravit" on an export report: the spreadsheet program opens what it is given by name, later, and
// saves back there, so it gets a copy of the template in the program's private folder, never a name in
// PRINT that another station could swap for a link meanwhile. Once the user says he has saved it, his
// copy takes the template's place in the folder the template was found in, replacing whatever stands
// at its name by then rather than writing through it. Answered No, the template stays as it was.
TEST_F(TiskExportTest, AnExportTemplateIsEditedInAPrivateCopyThatTakesItsPlaceWhenSaved) {
    static QString opened;
    static QByteArray handed;
    ShellOpenLauncher = [](const QString& path) {
        opened = path;
        handed = ReadFileText(path);
        return 42;
    };
    const QString print = Session().PrintFolder;
    const TOutsideFolder own(Folder() + "uzivatel", {"mzdy.xls"});
    WriteFileText(print + "moje.xls", "sablona");
    AddStored("Moje", "MOJE", TPrintModule::PriceListExport, 1);
    dialog_->Prepare();
    Select(*dialog_, "MOJE");
    const auto edit = [&](bool save, const std::function<void()>& meanwhile) {
        opened.clear();
        TScriptedDialogs dialogs;
        TExpectedDialog question = TExpectedDialog::Question(EditQuestion(print + "moje.xls"), save);
        question.meanwhile = meanwhile;
        dialogs.Expect(question);
        dialog_->btnOpravitSestavuClick();
    };

    edit(false, [] { WriteFileText(opened, "zahozeno"); });
    EXPECT_TRUE(opened.startsWith(Session().PrivateTempFolder)) << opened.toStdString();
    EXPECT_EQ(handed, "sablona");
    EXPECT_EQ(ReadFileText(print + "moje.xls"), "sablona");

    edit(true, [&] {
        WriteFileText(opened, "upraveno");
        // Meanwhile another station makes the template's name a link to the user's workbook.
        QFile::remove(print + "moje.xls");
        QFile::link(own.Path() + "/mzdy.xls", print + "moje.xls");
    });
    EXPECT_EQ(handed, "sablona");
    EXPECT_FALSE(QFileInfo(print + "moje.xls").isSymLink());
    EXPECT_EQ(ReadFileText(print + "moje.xls"), "upraveno");
    EXPECT_TRUE(own.Untouched());

    // A template that is a link is not opened for editing, and is named as it stands: nothing goes to
    // the spreadsheet program.
    QFile::remove(print + "moje.xls");
    ASSERT_TRUE(QFile::link(own.Path() + "/mzdy.xls", print + "moje.xls"));
    opened.clear();
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(kEditedTemplateNotRegular).arg(print + "moje.xls"));
        dialog_->btnOpravitSestavuClick();
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(own.Untouched());
}

// Every shipped template, filled from the demonstration price list with and without groups, gives a
// workbook that python3-xlrd reads with every field reference of its cells replaced.
TEST_F(TiskExportTest, EveryShippedTemplateFillsAllItsFields) {
    QProcess probe;
    probe.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", "import xlrd"});
    if (!probe.waitForFinished(kOtherProgramLimitMs) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    for (const bool groups : {false, true}) {
        Session().PriceListGroupsShown = groups;
        dialog_.reset();
        options_ = std::make_unique<TfrmTiskExpCeniku>();
        options_->Prepare();
        options_->chckDealersky->setChecked(true);
        options_->lblCena[0]->setText("VIP");
        ASSERT_EQ(options_->FillPriceListData(), 0);
        const TPrintModule module =
            groups ? TPrintModule::PriceListGroupsExport : TPrintModule::PriceListExport;
        dialog_ = std::make_unique<TfrmTisk>(PrintSourceOf(module));
        dialog_->Prepare();
        for (const TBuiltInReport& report : BuiltInReports(module)) {
            SCOPED_TRACE(report.Soubor);
            Select(*dialog_, report.Soubor);
            const QString file = Folder() + report.Soubor + ".xls";
            Export(file, {});
            QProcess p;
            p.start(
                QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                {"-c",
                 "import sys, xlrd\n"
                 "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                 "cells = [str(c.value) for r in range(s.nrows) for c in s.row(r)]\n"
                 "print(s.nrows, len([c for c in cells if '##' in c]), 'Jistič B16 1pól 6 kA' in cells)\n",
                 file});
            ASSERT_TRUE(p.waitForFinished(kOtherProgramLimitMs));
            const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(' ');
            ASSERT_EQ(out.size(), 3) << p.readAllStandardError().toStdString();
            EXPECT_GT(out[0].toInt(), 20);
            EXPECT_EQ(out[1], "0");
            EXPECT_EQ(out[2].trimmed(), "True");
        }
    }
}

}  // namespace

// A report whose layout cannot be taken (missing, or a link another station planted) is copied over
// an existing layout: the user is told before he is asked anything, and the layout he would have
// replaced stays as it was. The control: a layout that can be taken replaces it in place, in one
// step, whatever the letter case of its name, and leaves nothing beside it.
TEST_F(TiskTest, ACopyOverAnExistingLayoutLeavesItAsItWasWhenTheSourceCannotBeTaken) {
    const QString print = Session().PrintFolder;
    const TOutsideFolder own(Folder() + "uzivatel", {"tajne.FRX"});
    ProgramFixture::WriteText(print + "ZDROJ.FRX", "<report>zdroj</report>");
    ASSERT_TRUE(QFile::link(own.Path() + "/tajne.FRX", print + "ODKAZ.FRX"));
    AddStored("Chybí", "CHYBI", TPrintModule::Offer, 1);
    AddStored("Odkaz", "ODKAZ", TPrintModule::Offer, 1);
    AddStored("Zdroj", "ZDROJ", TPrintModule::Offer, 1);
    for (const char* source : {"CHYBI", "ODKAZ"}) {
        SCOPED_TRACE(source);
        ProgramFixture::WriteText(print + "MOJE.FRX", "<report>moje</report>");
        TScriptedDialogs dialogs;
        dialogs.ExpectError(
            QString::fromUtf8(kCopyLayoutFailed).arg(print + source + ".FRX", print + "MOJE.FRX") +
            QString::fromUtf8(kCopySourceUnreadable));
        CopyLayoutAs(source, "MOJE");
        dialogs.Verify();
        EXPECT_EQ(ReadFileText(print + "MOJE.FRX"), "<report>moje</report>");
    }
    EXPECT_TRUE(own.Untouched());
    EXPECT_TRUE(QFileInfo(print + "ODKAZ.FRX").isSymLink());

    QFile::remove(print + "MOJE.FRX");
    ProgramFixture::WriteText(print + "moje.frx", "<report>moje</report>");
    const QStringList before = QDir(print).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kOverwriteLayout).arg(print + "moje.frx"), true);
    dialogs.ExpectQuestion(QString::fromUtf8(kEditCopiedReport), false);
    CopyLayoutAs("ZDROJ", "MOJE");
    dialogs.Verify();
    EXPECT_EQ(ReadFileText(print + "moje.frx"), "<report>zdroj</report>");
    EXPECT_EQ(QDir(print).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// A layout that another station keeps writing while the user is asked whether to replace his own: the
// copy holds to the size no layout reaches, stops there and says so, and the layout it was to replace
// stays as it was.
TEST_F(TiskTest, ALayoutThatGrowsPastTheLimitMeanwhileIsNotCopied) {
    const QString print = Session().PrintFolder;
    WriteFileText(print + "ZDROJ.FRX", "<report>zdroj</report>");
    WriteFileText(print + "MOJE.FRX", "<report>moje</report>");
    AddStored("Zdroj", "ZDROJ", TPrintModule::Offer, 1);
    // Were the bound not kept, the copy would fail at twice the bound rather than fill the disk.
    std::optional<TFileSizeLimit> disk;
    TScriptedDialogs dialogs;
    TExpectedDialog overwrite =
        TExpectedDialog::Question(QString::fromUtf8(kOverwriteLayout).arg(print + "MOJE.FRX"), true);
    overwrite.meanwhile = [&] {
        ASSERT_TRUE(MakeSparseFile(print + "ZDROJ.FRX", "<report>"));
        disk.emplace(rlim_t(2 * kLayoutMaxSize));
    };
    dialogs.Expect(overwrite);
    dialogs.ExpectError(QString::fromUtf8(kCopyLayoutFailed).arg(print + "ZDROJ.FRX", print + "MOJE.FRX") +
                        QString::fromUtf8(kCopySourceGrown).arg(kLayoutMaxSize / kMegabyte));
    CopyLayoutAs("ZDROJ", "MOJE");
    disk.reset();
    dialogs.Verify();
    EXPECT_EQ(ReadFileText(print + "MOJE.FRX"), "<report>moje</report>");
    EXPECT_TRUE(QDir(print).entryList({"*MOJE*"}, QDir::AllEntries | QDir::Hidden) ==
                QStringList{"MOJE.FRX"});
}

// PRINT swapped for a link before a layout is copied: the user is told that the folder cannot be
// opened, not that the layout is wrong, and nothing is written where the link points.
TEST_F(TiskTest, ACopyIntoAPrintFolderThatIsALinkIsToldAsSuchAndWritesNothing) {
    const QString print = Session().PrintFolder;
    ProgramFixture::WriteText(print + "ZDROJ.FRX", "<report>zdroj</report>");
    AddStored("Zdroj", "ZDROJ", TPrintModule::Offer, 1);
    const TOutsideFolder own(Folder() + "uzivatel", {"ZDROJ.FRX"});
    ASSERT_TRUE(SwapFolderForLink(print, own.Path()));
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8(kPrintFolderUnreachable).arg(print));
    CopyLayoutAs("ZDROJ", "MOJE");
    dialogs.Verify();
    EXPECT_TRUE(own.Untouched());
    QFile::remove(QDir::cleanPath(print));
    QDir().rename(QDir::cleanPath(print) + ".stranou", print);
}

// PRINT swapped for a link to a folder of the user's holding a file of the layout's name: the dialog
// reaches PRINT from the data folder as every other route does, takes no layout through it, says the
// layout is no ordinary file (a reinstall would not mend a link) and starts nothing.
TEST_F(TiskTest, APrintFolderThatIsALinkHoldsNoLayoutForAJob) {
    const QString print = Session().PrintFolder;
    const TOutsideFolder own(Folder() + "uzivatel", {"_POZN.FRX"});
    ASSERT_TRUE(SwapFolderForLink(print, own.Path()));
    TFakeReportProgram program;
    TModalDriver driver;
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        d.chckUpravitSestavu->setChecked(true);
        d.btnTisk->click();
        d.btnOpravitSestavu->click();
        d.reject();
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(QString::fromUtf8(kLayoutNotRegular).arg(print + "_POZN.FRX"));
    const bool builderMode = Session().BuilderMode;
    Session().BuilderMode = true;
    dialogs.ExpectWarning(QString::fromUtf8(kLayoutNotRegular).arg(print + "_POZN.FRX"));
    ShowPrintDialog(TPrintModule::Note);
    Session().BuilderMode = builderMode;
    dialogs.Verify();
    EXPECT_TRUE(program.jobs.empty());
    EXPECT_TRUE(own.Untouched());
    QFile::remove(QDir::cleanPath(print));
    QDir().rename(QDir::cleanPath(print) + ".stranou", print);

    // The layout itself a link to the user's file, or a folder at its name: no ordinary file either.
    const QString layout = print + "_POZN.FRX";
    ASSERT_TRUE(QFile::rename(layout, layout + ".stranou"));
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a folder");
        ASSERT_TRUE(link ? QFile::link(own.Path() + "/_POZN.FRX", layout) : QDir().mkdir(layout));
        TModalDriver job;
        job.On("frmTisk", [&](QWidget* w) {
            Dialog(w).btnTisk->click();
            Dialog(w).reject();
        });
        TScriptedDialogs told;
        told.ExpectWarning(QString::fromUtf8(kLayoutNotRegular).arg(layout));
        ShowPrintDialog(TPrintModule::Note);
        told.Verify();
        EXPECT_TRUE(program.jobs.empty());
        ASSERT_TRUE(link ? QFile::remove(layout) : QDir().rmdir(layout));
    }
    EXPECT_TRUE(own.Untouched());
    ASSERT_TRUE(QFile::rename(layout + ".stranou", layout));
}

// What the report program leaves on its standard error while doing a job (a picture its layout
// names that it did not print) goes into this program's log, line by line; the job is done.
TEST_F(TiskTest, TheReportProgramsNotesOfAJobDoneGoIntoTheLog) {
    TFakeReportProgram program;
    program.errorText = QString::fromUtf8("Obrázek „/etc/a.png“ se netiskne.\nObrázek „b.png“ se netiskne.");
    TModalDriver driver;
    driver.On("frmTisk", [&](QWidget* w) { Dialog(w).btnTisk->click(); });
    TScriptedDialogs dialogs;
    TLogCapture log;
    ShowPrintDialog(TPrintModule::Note);
    ASSERT_EQ(program.jobs.size(), 1u);
    EXPECT_EQ(
        log.Lines(),
        QStringList(
            {QString::fromUtf8(kReportProgramLog).arg(QString::fromUtf8("Obrázek „/etc/a.png“ se netiskne.")),
             QString::fromUtf8(kReportProgramLog).arg(QString::fromUtf8("Obrázek „b.png“ se netiskne."))}));
}

namespace {

// The page headers and footers of a workbook (BIFF8 records HEADER and FOOTER of every sheet), as
// the spreadsheet prints them, codes such as "&P" kept.
QStringList PageTexts(const QString& path) {
    const TCompoundEntry book = ReadCompoundFileFromPath(path);
    QByteArray stream;
    for (const TCompoundEntry& entry : book.Children)
        if (entry.Name == "Workbook") stream = entry.Data;
    EXPECT_FALSE(stream.isEmpty()) << path.toStdString();
    constexpr quint16 kHeader = 0x0014, kFooter = 0x0015;
    QStringList texts;
    const auto u16 = [&](qsizetype at) { return quint16(quint8(stream[at]) | quint8(stream[at + 1]) << 8); };
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = u16(at), length = u16(at + 2);
        const qsizetype body = at + 4;
        if ((type == kHeader || type == kFooter) && length >= 3 && body + length <= stream.size()) {
            const int count = u16(body);
            const bool wide = quint8(stream[body + 2]) & 1;
            const QByteArray chars = stream.mid(body + 3, wide ? count * 2 : count);
            texts << (wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(chars.constData()), count)
                           : QString::fromLatin1(chars));
        }
        at = body + length;
    }
    return texts;
}

}  // namespace

// Every page of a price list printed from its workbook carries the template's header and footer:
// they are Czech, as the rest of the page, and the footer numbers the pages.
TEST(ShippedWorkbookTemplatesTest, PrintCzechPageHeadersAndFooters) {
    const QRegularExpression english(R"(\b(Page|Sheet|of|Pages|Confidential)\b)");
    const QStringList workbooks = QDir(ShippedLayouts()).entryList({"*.xls"}, QDir::Files);
    ASSERT_FALSE(workbooks.isEmpty());
    for (const QString& name : workbooks) {
        SCOPED_TRACE(name.toStdString());
        const QStringList texts = PageTexts(ShippedLayouts() + name);
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts) EXPECT_FALSE(text.contains(english)) << text.toStdString();
        EXPECT_TRUE(texts.filter("Strana &P z &N").size() == 1) << texts.join(" / ").toStdString();
    }
}
