// Printing from every place that prints: the desktop note, the address book, the price list and the
// offer list open the print dialog, and a job hands the report program the data of that place.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <map>

#include "Layout.h"
#include "addressbook/Adresar.h"
#include "app/Main.h"
#include "common/Artifacts.h"
#include "common/OtherProgram.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "exchange/PoslatMail.h"
#include "exchange/PrintFixture.h"
#include "exchange/Tisk.h"
#include "exchange/TiskExpCeniku.h"
#include "offers/Nabidky.h"
#include "platform/data/Field.h"
#include "pricelist/PriceListFixture.h"
#include "pricelist/Zasoby.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

class PrintDialogTest : public PrintFixture {
protected:
    // The cast is unchecked, so each test calls this only from a handler registered for "frmTisk",
    // where the widget is the print dialog.
    static TfrmTisk& Dialog(QWidget* w) { return *static_cast<TfrmTisk*>(w); }
    // Walks the dialog's report table from First to Eof and collects each row's "Soubor" value in
    // table order, so a test can compare the whole offer of reports with one list.
    static QStringList Files(TfrmTisk& d) {
        QStringList files;
        for (d.mtSestava.First(); !d.mtSestava.Eof(); d.mtSestava.Next())
            files << d.mtSestava.FieldByName("Soubor")->AsString();
        // Moves the cursor back to the first row, because the walk leaves it past the last row and
        // a test clicks a dialog button right after reading the list.
        d.mtSestava.First();
        return files;
    }
    // Returns one column of a captured table in row order; a missing table gives an empty list, so
    // a comparison fails on its values instead of crashing on a null pointer.
    static QStringList Values(const TReportTable* table, const char* field) {
        QStringList values;
        if (table)
            for (const auto& row : table->Rows) values << row.value(field);
        return values;
    }
};

TEST_F(PrintDialogTest, TheNoteButtonPrintsTheCurrentNote) {
    TFakeReportProgram program;
    TModalDriver driver;
    QStringList files;
    // Reads the dialog's report list before clicking print, because the dialog is closed once the
    // click returns.
    driver.On("frmTisk", [&](QWidget* w) {
        files = Files(Dialog(w));
        EXPECT_TRUE(Dialog(w).panPosliEmail->isHidden());
        Dialog(w).btnTisk->click();
    });
    TScriptedDialogs dialogs;
    ASSERT_TRUE(main_->btnTiskPozn->isEnabled());
    // Reads the current note's name before the click, so the printed row can be matched against
    // the row that was current when printing started.
    const QString note = MainData().mtPoznSeznam.FieldByName("Nazev")->AsString();
    main_->btnTiskPozn->click();
    EXPECT_EQ(files, QStringList({"_POZN"}));
    ASSERT_EQ(program.jobs.size(), 1u);
    const TCapturedJob& job = program.jobs[0];
    // The job names the layout as the print folder plus the report's "Soubor" value plus ".FRX".
    EXPECT_EQ(job.Info("ReportFileName"), Session().PrintFolder + "_POZN.FRX");
    ASSERT_NE(job.Table("mtPoznTisk"), nullptr);
    EXPECT_EQ(Values(job.Table("mtPoznTisk"), "Nazev"), QStringList({note}));
    EXPECT_EQ(job.Table("mtPoznTisk")->Captions.value("Detail"), QString::fromUtf8("Text poznámky"));
    // The print table is closed again with the dialog.
    EXPECT_FALSE(MainData().mtPoznTisk.Active());
}

// The script relies on handlers for one window being used in the order they are registered: the
// list opens the dialog for a preview, opens it again with two firms marked for a print, and is
// finally cancelled.
TEST_F(PrintDialogTest, TheAddressBookPrintsItsMarkedFirmsOrAllOfThem) {
    TFakeReportProgram program;
    TModalDriver driver;
    driver.On("frmAdresar", [&](QWidget* w) {
        auto* list = static_cast<TfrmAdresar*>(w);
        list->btnAdrTisk->click();
    });
    driver.On("frmTisk", [&](QWidget* w) {
        EXPECT_EQ(Files(Dialog(w)), QStringList({"_ADRSZ", "_ADRSZKT"}));
        // Nothing is marked yet, so the preview job below must carry every firm of the demo data.
        Dialog(w).btnNahled->click();
    });
    driver.On("frmAdresar", [&](QWidget* w) {
        auto* list = static_cast<TfrmAdresar*>(w);
        // Two marked firms are all that is printed.
        TADOQuery& q = MainData().adqAdresar;
        q.First();
        list->grAdresar->MarkedRows().SetCurrentRowMarked(true);
        q.Next();
        list->grAdresar->MarkedRows().SetCurrentRowMarked(true);
        list->btnAdrTisk->click();
    });
    driver.On("frmTisk", [&](QWidget* w) { Dialog(w).btnTisk->click(); });
    driver.On("frmAdresar", [&](QWidget* w) { static_cast<TfrmAdresar*>(w)->btnAdrStorno->click(); });
    TScriptedDialogs dialogs;
    main_->btnAdresar->click();
    ASSERT_EQ(program.jobs.size(), 2u);
    EXPECT_EQ(program.jobs[0].Info("OperationType"), "PREVIEW");
    // With no row marked, all 13 demo firms go into the preview.
    EXPECT_EQ(program.jobs[0].Table("mtSeznamAdres")->Rows.size(), 13u);
    EXPECT_TRUE(Values(program.jobs[0].Table("mtSeznamAdres"), "Nazev").contains("ELMONT Ostrava a.s."));
    // The second job holds only the two marked rows, in the order they appear in the query.
    EXPECT_EQ(
        Values(program.jobs[1].Table("mtSeznamAdres"), "Nazev"),
        QStringList({QString::fromUtf8("Autoservis Dvořák"), QString::fromUtf8("Bytové družstvo Lipová")}));
}

TEST_F(PrintDialogTest, ThePriceListPrintsTheShownSheetWithOrWithoutItsGroups) {
    // Each case pairs the groups setting with the report the dialog must select first and the
    // tables the job must carry, listed in the order the job hands them over.
    struct Case {
        bool groups;
        const char* firstReport;
        QStringList tables;
    };
    const Case kCases[] = {
        {false, "_CEN", {"mtTiskHlavicka", "mtTiskSklady", "mtTiskZasoby"}},
        {true, "_CENSK", {"mtTiskHlavicka", "mtTiskSklady", "mtTiskSkupiny", "mtTiskZasoby"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.groups);
        // The session setting decides whether the plain or the grouped price list report is
        // offered, and which tables are filled.
        Session().PriceListGroupsShown = c.groups;
        TFakeReportProgram program;
        TModalDriver driver;
        QString first;
        driver.On("frmZasoby", [&](QWidget* w) { static_cast<TfrmZasoby*>(w)->btnTisk->click(); });
        // Confirms the export options dialog unchanged, so the sheet currently shown is the one
        // printed.
        driver.Press("frmTiskExpCeniku", "btnOk");
        driver.On("frmTisk", [&](QWidget* w) {
            first = Dialog(w).CurrentSoubor();
            Dialog(w).btnTisk->click();
        });
        driver.On("frmZasoby", [&](QWidget* w) { TModalDriver::Click(w, "btnStorno"); });
        TScriptedDialogs dialogs;
        main_->btnCenik->click();
        EXPECT_EQ(first, c.firstReport);
        ASSERT_EQ(program.jobs.size(), 1u);
        const TCapturedJob& job = program.jobs[0];
        QStringList tables;
        // Gathers the table names in the order the job holds them, so the comparison checks both
        // the set of tables and their order.
        for (const TReportTable& t : job.report.Tables()) tables << t.Name;
        EXPECT_EQ(tables, c.tables);
        EXPECT_EQ(Values(job.Table("mtTiskSklady"), "Nazev"), QStringList({"Elektroinstalace"}));
        EXPECT_EQ(Values(job.Table("mtTiskHlavicka"), "NadpisCen"),
                  QStringList({QString::fromUtf8("Ceník")}));
        // Every item of the sheet, each under its group when groups are printed.
        EXPECT_EQ(job.Table("mtTiskZasoby")->Rows.size(), 18u);
        if (c.groups) {
            // With groups there are two relations, and the second hangs the items on their group
            // through "Skupina".
            ASSERT_EQ(job.report.Relations().size(), 2u);
            EXPECT_EQ(job.report.Relations()[1].ChildTable, "mtTiskZasoby");
            EXPECT_EQ(job.report.Relations()[1].ChildField, "Skupina");
            QStringList groupIds = Values(job.Table("mtTiskSkupiny"), "ID");
            // Each item's group ID must appear among the printed group IDs, or the item would have
            // no parent row in the grouped layout.
            for (const QString& g : Values(job.Table("mtTiskZasoby"), "Skupina"))
                EXPECT_TRUE(groupIds.contains(g));
        } else {
            ASSERT_EQ(job.report.Relations().size(), 1u);
            EXPECT_EQ(job.report.Relations()[0].Name, "Sklady_Zasoby");
        }
    }
}

TEST_F(PrintDialogTest, TheOfferListPrintsTheMarkedOffersWithTheirSums) {
    TFakeReportProgram program;
    TModalDriver driver;
    QStringList marked;
    double withVat = 0;
    bool mailShownForOffer = false, mailShownForList = true;
    driver.On("frmNabidky", [&](QWidget* w) {
        auto* list = static_cast<TfrmNabidky*>(w);
        TADOQuery& q = MainData().adqNabidky;
        // At least two offers are needed, because the loop marks exactly the first two.
        ASSERT_GE(q.RecordCount(), 2);
        q.First();
        // The increment moves the query cursor together with the counter, so each pass marks the
        // current row, then records its number and adds its total before moving on.
        for (int i = 0; i < 2; ++i, q.Next()) {
            list->grNabidky->MarkedRows().SetCurrentRowMarked(true);
            marked << q.FieldByName("Doklad")->AsString();
            withVat += q.FieldByName("Celkem")->AsFloat();
        }
        list->btnTisk->click();
    });
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        // The mail panel is read twice, once while the offer report is current and once after
        // moving to the list report, to show that it follows the current report.
        mailShownForOffer = !d.panPosliEmail->isHidden();
        ASSERT_TRUE(d.mtSestava.Locate("Soubor", "_NABSZ"));
        mailShownForList = !d.panPosliEmail->isHidden();
        d.btnTisk->click();
    });
    driver.On("frmNabidky", [&](QWidget* w) { static_cast<TfrmNabidky*>(w)->btnStorno->click(); });
    TScriptedDialogs dialogs;
    main_->btnNabidky->click();
    EXPECT_TRUE(mailShownForOffer);
    EXPECT_FALSE(mailShownForList);
    ASSERT_EQ(program.jobs.size(), 1u);
    const TCapturedJob& job = program.jobs[0];
    EXPECT_EQ(job.Info("ReportFileName"), Session().PrintFolder + "_NABSZ.FRX");
    EXPECT_EQ(Values(job.Table("mtSeznamNab"), "Doklad"), marked);
    ASSERT_EQ(job.Table("mtHlavNab")->Rows.size(), 1u);
    // The single header row must carry the sum of the marked offers' totals; the test compares it
    // with EXPECT_DOUBLE_EQ, which allows for the rounding of that sum.
    EXPECT_DOUBLE_EQ(job.Table("mtHlavNab")->Rows[0].value("CelkemSDPH").toDouble(), withVat);
    EXPECT_EQ(job.Table("mtHlavNab")->Rows[0].value("SymbolMeny"), QString::fromUtf8("Kč"));
    EXPECT_EQ(job.Table("mtSeznamNab")->Captions.value("AdrNazev"), QString::fromUtf8("Odběratel - název"));
}

TEST_F(PrintDialogTest, AnOfferGoesByEmailAsThePdfOfACzechQuotationFromTheRealReportProgram) {
    ASSERT_TRUE(QFile::exists(BuiltReportProgram())) << qPrintable(BuiltReportProgram());
    // Links the built report program into the program folder under the name the application
    // starts, so this test runs the real program instead of a fake one.
    ASSERT_TRUE(QFile::link(BuiltReportProgram(), Session().ProgramFolder + "zelvorn"));
    TFakeMailer mailer;
    TModalDriver driver;
    QString number, customer, total, item;
    int id = 0;
    driver.On("frmNabidky", [&](QWidget* w) {
        auto* list = static_cast<TfrmNabidky*>(w);
        TADOQuery& q = MainData().adqNabidky;
        ASSERT_TRUE(q.Locate("AdrNazev", QString::fromUtf8("Hotel Zlatá Hvězda s.r.o.")));
        id = q.FieldByName("ID")->AsInteger();
        number = q.FieldByName("Doklad")->AsString();
        customer = q.FieldByName("AdrNazev")->AsString();
        // Formats the total with two decimals, for example 12345.6 becomes "12345.60", ready to be
        // turned into the Czech form below.
        total = QString::number(q.FieldByName("Celkem")->AsFloat(), 'f', 2);
        list->btnTisk->click();
    });
    driver.On("frmTisk", [&](QWidget* w) {
        TfrmTisk& d = Dialog(w);
        EXPECT_EQ(d.CurrentSoubor(), "_NABKSP");
        ASSERT_FALSE(d.panPosliEmail->isHidden());
        // Emits the link signal as a click on the mail link would, then rejects the dialog, so
        // nothing is printed and only the mail path runs.
        emit d.lblPoslatMail->linkActivated("#");
        d.reject();
    });
    driver.On("frmPoslatMail", [&](QWidget* w) {
        auto* m = static_cast<TfrmPoslatMail*>(w);
        // Fills in an address only when the mail form did not already supply one, so an address
        // taken from the offer is kept.
        if (m->edtEmailAdresa->text().isEmpty()) m->edtEmailAdresa->setText("recepce@zlatahvezda.cz");
        m->btnOk->click();
    });
    driver.On("frmNabidky", [&](QWidget* w) { static_cast<TfrmNabidky*>(w)->btnStorno->click(); });
    TScriptedDialogs dialogs;
    // Answering yes to the sent-mark question is why the offer's state is expected to be 1
    // afterwards.
    dialogs.ExpectQuestion(QString::fromUtf8("označit příznakem"), true);
    main_->btnNabidky->click();
    ASSERT_FALSE(dialogs.Shown().empty());
    // The last message shown must be the sent-mark question, filled in with this offer's number.
    EXPECT_EQ(dialogs.Shown().back().text, QString::fromUtf8(kMarkSentQuestion).arg(number));
    ASSERT_EQ(mailer.messages.size(), 1u);
    ASSERT_FALSE(mailer.messages[0].Attachments.isEmpty());
    const QString pdf = mailer.messages[0].Attachments[0];
    // The mail program gets the offer's PDF as a copy made in the user's own outbox when the mail
    // is handed over.
    EXPECT_EQ(QFileInfo(pdf).fileName(), QFileInfo(OfferPdfPath()).fileName());
    EXPECT_TRUE(pdf.startsWith(MailOutboxFolder()));
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(Firm(QString("SELECT IDStav FROM Nabidky WHERE ID = %1").arg(id)), "1");
    // The item descriptions come back as one string, which is split on '|' below, in the order of
    // "Poradi".
    const QString items =
        Firm(QString("SELECT Popis FROM NabPolozky WHERE CisloNab = %1 ORDER BY Poradi").arg(id));

    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    // The skip comes after the mail and database checks, so those still run on machines without
    // these tools.
    if (pdftotext.isEmpty() || pdftoppm.isEmpty()) GTEST_SKIP() << "poppler-utils are not installed";
    QProcess text;
    // "-layout" keeps the columns on their lines, and "-" sends the text to standard output, where
    // it is read.
    text.start(pdftotext, {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(kOtherProgramLimitMs));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // Builds the Czech form of the total: decimal comma and a space every three digits, for
    // example "1234567.89" becomes "1234567,89", then "1234 567,89", then "1 234 567,89".
    QString czechTotal = total;
    czechTotal.replace('.', ',');
    const qsizetype comma = czechTotal.indexOf(',');
    // Working leftward from the comma means an insertion never shifts the positions still to be
    // visited; "i > 0" stops the loop before a space could be put at the front.
    for (qsizetype i = comma - 3; i > 0; i -= 3) czechTotal.insert(i, ' ');
    QStringList expected = {"CENOVÁ NABÍDKA", number,     customer,
                            "Celkem s DPH:",  czechTotal, "Rekapitulace DPH"};
    // Short descriptions: a long one may wrap inside its column.
    for (const QString& popis : items.split('|'))
        if (popis.size() < 30 && expected.size() < 9) expected << popis;
    for (const QString& e : expected)
        EXPECT_TRUE(out.contains(e)) << qPrintable(e) << "\n" << qPrintable(out);

    const QString base = ArtifactPath("offer-quotation");
    QProcess picture;
    // Renders only page 1 at 72 dpi; "-singlefile" drops the page suffix, so the image is saved as
    // base plus ".png".
    picture.start(pdftoppm, {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, base});
    ASSERT_TRUE(picture.waitForFinished(kOtherProgramLimitMs));
    const QImage page(base + ".png");
    ASSERT_FALSE(page.isNull());
    // A4 at 72 dots per inch, with the blue band of the grand total somewhere on it.
    EXPECT_EQ(page.width(), 595);
    int blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y) == QColor(0x1f, 0x4e, 0x79)) ++blue;
    EXPECT_GT(blue, 1000);
}

// The customer's offer carries the offer's heading under its title; the internal description is the
// firm's own note and is printed on none of the layouts of one offer, whatever it holds.
TEST_F(PrintDialogTest, ACustomersOfferPrintsItsHeadingAndNeverTheInternalDescription) {
    const QString heading = QString::fromUtf8("Osvětlení recepce a chodeb");
    const QString internal = QString::fromUtf8("Jen pro nás: marže snížena kvůli konkurenci");
    const QString customer = QString::fromUtf8("Hotel Zlatá Hvězda s.r.o.");
    // Sets the heading and the internal note on every offer of this customer, so the offer located
    // below is sure to carry both.
    MainData().ADOConAgenda.Execute(
        "UPDATE Nabidky SET Nadpis = :Nadpis, Popis = :Popis WHERE AdrNazev = :Adr",
        {{"Nadpis", heading}, {"Popis", internal}, {"Adr", customer}});
    TFakeReportProgram program;
    TADOQuery& offers = MainData().adqNabidky;
    // Opens the offer query directly, so that the print dialog works from its current row without
    // the offer list window being shown.
    offers.SetSQL("SELECT * FROM Nabidky");
    offers.Open();
    ASSERT_TRUE(offers.Locate("AdrNazev", customer));
    {
        TModalDriver driver;
        driver.On("frmTisk", [&](QWidget* w) { Dialog(w).btnTisk->click(); });
        TScriptedDialogs dialogs;
        // Declines the sent mark, so printing here leaves the offer's state unchanged.
        dialogs.ExpectQuestion(QString::fromUtf8("označit příznakem"), false);
        ShowPrintDialog(TPrintModule::Offer);
    }
    offers.Close();
    ASSERT_EQ(program.jobs.size(), 1u);
    const TReportData& data = program.jobs.back().report;
    // Proves that the data handed to the report does carry the internal note, so the checks below
    // test the layouts and not empty data.
    ASSERT_EQ(Values(data.Table("mtHlavickaNab"), "Popis"), QStringList{internal});

    // The "\b" stops the match at the end of the field name, so a longer name that merely starts
    // with "Popis" does not count.
    static const QRegularExpression kInternalField(R"(mtHlavickaNab\.Popis\b)");
    QStringList checked;
    for (const TBuiltInReport& report : BuiltInReports(TPrintModule::Offer)) {
        // Only layouts of single offers are checked here; list layouts take other data.
        if (report.Kind != TReportKind::Record) continue;
        SCOPED_TRACE(report.Soubor);
        checked << report.Soubor;
        const QString path = ShippedLayouts() + report.Soubor + ".FRX";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        // A text check on the layout file itself, followed by a second check on the text that the
        // built pages actually draw.
        EXPECT_FALSE(kInternalField.match(QString::fromUtf8(file.readAll())).hasMatch());

        TLayout layout;
        QString error;
        ASSERT_TRUE(layout.Load(path, {Session().DataFolder, {}, {}}, error)) << qPrintable(error);
        QStringList printed;
        for (const TPage& page : BuildPages(layout, data))
            for (const TDrawItem& item : page)
                if (item.Type == TLayoutElement::Kind::Text) printed << item.Text;
        EXPECT_TRUE(printed.contains(heading)) << qPrintable(printed.join('\n'));
        for (const QString& text : printed) EXPECT_FALSE(text.contains(internal)) << qPrintable(text);
    }
    // The customer's layouts were all among them, whatever others come beside them.
    for (const char* meant : {"_NABKSP", "_NABKS", "_NABKSPO", "_NABKP", "_NABK", "_NABKPC", "_NABKC"})
        EXPECT_TRUE(checked.contains(meant)) << meant;
}

TEST_F(PrintDialogTest, EveryBuiltInLayoutFindsAllItsFieldsInTheDemoData) {
    // The data of every print module, as the dialog hands it over.
    TFakeReportProgram program;
    std::map<TPrintModule, TReportData> data;
    auto capture = [&](TPrintModule module) {
        TModalDriver driver;
        driver.On("frmTisk", [&](QWidget* w) {
            Dialog(w).btnTisk->click();
            // Closes the dialog if it is still open after printing, so that each capture returns
            // and the next module can be printed.
            if (Dialog(w).isVisible()) Dialog(w).reject();
        });
        TScriptedDialogs dialogs;
        // The offer printed is in preparation: the sent mark is offered, and declined.
        if (module == TPrintModule::Offer)
            dialogs.ExpectQuestion(QString::fromUtf8("označit příznakem"), false);
        const size_t before = program.jobs.size();
        ShowPrintDialog(module);
        // Each module must produce exactly one new job, and that job's report data is kept for the
        // layout checks below.
        ASSERT_EQ(program.jobs.size(), before + 1) << static_cast<int>(module);
        data[module] = program.jobs.back().report;
    };
    TADOQuery& offers = MainData().adqNabidky;
    offers.SetSQL("SELECT * FROM Nabidky");
    offers.Open();
    ASSERT_TRUE(offers.Locate("AdrNazev", QString::fromUtf8("Hotel Zlatá Hvězda s.r.o.")));
    capture(TPrintModule::Offer);
    offers.Close();
    MainData().adqAdresar.SetSQL("SELECT * FROM Adresar");
    MainData().adqAdresar.Open();
    capture(TPrintModule::Addresses);
    MainData().adqAdresar.Close();
    capture(TPrintModule::Note);
    for (const bool groups : {false, true}) {
        Session().PriceListGroupsShown = groups;
        TfrmTiskExpCeniku options;
        // Prepares and fills the price list data without showing the options dialog; the fill must
        // return 0 before printing is tried.
        options.Prepare();
        ASSERT_EQ(options.FillPriceListData(), 0);
        capture(groups ? TPrintModule::PriceListGroups : TPrintModule::PriceList);
    }
    ASSERT_FALSE(data[TPrintModule::Offer].Tables().empty());

    // Offer list data: every listed offer.
    TReportData offerList;
    {
        // Prints the offer list report over all the listed offers; no sent-mark question is set up
        // for it, unlike the print of a single offer.
        offers.Open();
        TModalDriver driver;
        driver.On("frmTisk", [&](QWidget* w) {
            ASSERT_TRUE(Dialog(w).mtSestava.Locate("Soubor", "_NABSZ"));
            Dialog(w).btnTisk->click();
        });
        TScriptedDialogs dialogs;
        ShowPrintDialog(TPrintModule::Offer);
        offerList = program.jobs.back().report;
        offers.Close();
    }

    // Matches a bracketed name beginning with a letter, such as "[mtTiskZasoby.Nazev]", which is a
    // field the layout failed to fill in.
    static const QRegularExpression kUnresolved(R"(\[[A-Za-z][A-Za-z0-9.|]*\])");
    for (TPrintModule module : {TPrintModule::Offer, TPrintModule::PriceListGroups, TPrintModule::PriceList,
                                TPrintModule::Addresses, TPrintModule::Note}) {
        for (const TBuiltInReport& report : BuiltInReports(module)) {
            SCOPED_TRACE(report.Soubor);
            // List layouts take the offer list data, while all others take the data captured for
            // their own module.
            const TReportData& source = report.Kind == TReportKind::List ? offerList : data[module];
            TLayout layout;
            QString error;
            ASSERT_TRUE(layout.Load(Session().PrintFolder + report.Soubor + ".FRX",
                                    {Session().DataFolder, {}, {}}, error))
                << qPrintable(error);
            const std::vector<TPage> pages = BuildPages(layout, source);
            ASSERT_FALSE(pages.empty());
            int texts = 0;
            for (const TPage& page : pages)
                for (const TDrawItem& item : page) {
                    if (item.Type != TLayoutElement::Kind::Text) continue;
                    ++texts;
                    EXPECT_FALSE(kUnresolved.match(item.Text).hasMatch()) << qPrintable(item.Text);
                }
            // More than three texts are required, so that an almost empty page cannot pass the
            // check for unfilled fields.
            EXPECT_GT(texts, 3);
            // Saves each layout's first page as an image artifact named after its report, for
            // inspection.
            PageImage(layout, pages.front(), 1, static_cast<int>(pages.size()), 72)
                .save(ArtifactPath(QString("layout%1.png").arg(report.Soubor)));
        }
    }
}

}  // namespace
