// The report program: its command line, how it reads the data-set documents the main program
// writes, and how a layout lays the data out into pages.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "Zelvorn.h"
#include "common/FolderSwap.h"
#include "common/LogCapture.h"
#include "common/OtherProgram.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFileDialogs.h"
#include "common/SparseFile.h"
#include "exchange/MemTable2DotNet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/text/OleDate.h"

namespace {

QStringList Texts(const TPage& page) {
    QStringList texts;
    for (const TDrawItem& item : page)
        if (item.Type == TLayoutElement::Kind::Text) texts << item.Text;
    return texts;
}

// Sheets, groups and items as the price list hands them over, with the relations between them.
// Appends a row of the values in the order of the table's fields.
void AddRow(TMemTable& table, const QVariantList& values) {
    table.Append();
    for (int i = 0; i < values.size(); ++i) table.Fields()[i]->SetValue(values[i]);
    table.Post();
}

// The data of a list of rows "Položka 1" … "Položka <rows>" in the table mtPolozky, read.
void NumberedItemsData(int rows, TReportData& data) {
    TMemTable items;
    items.FieldDefs().Add("Popis", ftString, 50);
    items.CreateTable();
    for (int i = 1; i <= rows; ++i) AddRow(items, {QString::fromUtf8("Položka %1").arg(i)});
    TMemTable2DotNetBuilder builder("ReportDataset");
    builder.AddTable("mtPolozky", items);
    QString error;
    ASSERT_TRUE(data.LoadText(builder.DocumentText().toUtf8(), error)) << error.toStdString();
}

QString PriceListDocument() {
    TMemTable sheets, groups, items;
    sheets.FieldDefs().Add("ID", ftInteger);
    sheets.FieldDefs().Add("Nazev", ftString, 30);
    groups.FieldDefs().Add("ID", ftInteger);
    groups.FieldDefs().Add("Sklad", ftInteger);
    groups.FieldDefs().Add("Nazev", ftString, 50);
    items.FieldDefs().Add("Skupina", ftInteger);
    items.FieldDefs().Add("Popis", ftString, 50);
    items.FieldDefs().Add("Cena", ftFloat);
    items.FieldDefs().Add("Poznamka", ftMemo);
    for (TMemTable* t : {&sheets, &groups, &items}) t->CreateTable();
    AddRow(sheets, {1, "Elektro"});
    AddRow(groups, {10, 1, "Kabely"});
    AddRow(groups, {11, 1, QString::fromUtf8("Svítidla")});
    AddRow(items, {10, "CYKY 3x1,5", 18.5, ""});
    AddRow(items, {11, QString::fromUtf8("Svítidlo LED"), 1234.5, QString::fromUtf8("s čidlem")});
    AddRow(items, {10, "CYKY 3x2,5", 27.0, ""});
    TMemTable2DotNetBuilder builder("ReportDataset");
    builder.AddTable("mtTiskSklady", sheets);
    builder.AddTable("mtTiskSkupiny", groups);
    builder.AddTable("mtTiskZasoby", items);
    builder.AddRelation("Sklady_Skupiny", "mtTiskSklady", "ID", "mtTiskSkupiny", "Sklad");
    builder.AddRelation("Skupiny_Zasoby", "mtTiskSkupiny", "ID", "mtTiskZasoby", "Skupina");
    return builder.DocumentText();
}

// The header of one offer, numbered NB/00042.
QString OfferHeaderDocument() {
    TMemTable header;
    header.FieldDefs().Add("Doklad", ftString, 10);
    header.CreateTable();
    header.Append();
    header.FieldByName("Doklad")->SetAsString("NB/00042");
    header.Post();
    TMemTable2DotNetBuilder builder("ReportDataset");
    builder.AddTable("mtHlavickaNab", header);
    return builder.DocumentText();
}

const char* const kGroupedLayout = R"(<report size="9">
  <pageheader height="5"><text x="0" y="0" w="100" h="5">Ceník [PAGE]/[PAGES]</text></pageheader>
  <masterdata table="mtTiskSklady">
    <band height="6"><text x="0" y="0" w="100" h="6">List [Nazev]</text></band>
    <detaildata table="mtTiskSkupiny">
      <band height="6"><text x="0" y="0" w="100" h="6">Skupina [Nazev|u]</text></band>
      <detaildata table="mtTiskZasoby">
        <band height="5"><text x="0" y="0" w="60" h="5">[Popis]</text><text x="60" y="0" w="30" h="5">[Cena|n2]</text></band>
        <band height="4" if="Poznamka"><text x="4" y="0" w="60" h="4">pozn.: [Poznamka]</text></band>
        <footer height="4"><text x="0" y="0" w="60" h="4">konec skupiny [mtTiskSkupiny.Nazev] [Neznamy]</text></footer>
      </detaildata>
    </detaildata>
  </masterdata>
  <summary height="5"><text x="0" y="0" w="60" h="5">Vytištěno</text></summary>
</report>)";

TEST(ZelvornTest, TheCommandLinePathsMayHoldBlanksWhateverWayTheArgumentsArrive) {
    struct Case {
        QStringList arguments;
    };
    const Case kCases[] = {
        {{"?SYSTEMDATA=/tmp/a b/{1}?SYSTEMDATA", "?REPORTDATA=/tmp/a b/{2}?REPORTDATA"}},
        {{"?SYSTEMDATA=/tmp/a", "b/{1}?SYSTEMDATA", "?REPORTDATA=/tmp/a", "b/{2}?REPORTDATA"}},
        {{"?SYSTEMDATA=/tmp/a b/{1}?SYSTEMDATA ?REPORTDATA=/tmp/a b/{2}?REPORTDATA"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arguments.join('|').toStdString());
        QString system, report;
        ASSERT_TRUE(ParseCommandLine(c.arguments, system, report));
        EXPECT_EQ(system, "/tmp/a b/{1}");
        EXPECT_EQ(report, "/tmp/a b/{2}");
    }
    QString system, report;
    EXPECT_FALSE(ParseCommandLine({"?SYSTEMDATA=/x?SYSTEMDATA"}, system, report));
}

TEST(ZelvornTest, TheDataSetDocumentIsReadWithItsTypesCaptionsAndRelations) {
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(PriceListDocument().toUtf8(), error)) << qPrintable(error);
    EXPECT_EQ(data.DataSetName(), "ReportDataset");
    ASSERT_EQ(data.Tables().size(), 3u);
    const TReportTable* items = data.Table("mtTiskZasoby");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Fields, QStringList({"Skupina", "Popis", "Cena", "Poznamka"}));
    EXPECT_EQ(items->Types.value("Cena"), "xs:double");
    ASSERT_EQ(items->Rows.size(), 3u);
    EXPECT_EQ(items->Rows[1].value("Popis"), QString::fromUtf8("Svítidlo LED"));
    EXPECT_EQ(items->Rows[1].value("Cena"), "1234.5");
    ASSERT_EQ(data.Relations().size(), 2u);
    const TReportRelation* r = data.RelationBetween("mtTiskSkupiny", "mtTiskZasoby");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ParentField, "ID");
    EXPECT_EQ(r->ChildField, "Skupina");
    EXPECT_FALSE(data.LoadText("<a><b>", error));
}

TEST(ZelvornTest, ALayoutWalksEachParentsChildrenByTheDocumentsRelations) {
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(PriceListDocument().toUtf8(), error));
    TLayout layout;
    ASSERT_TRUE(layout.LoadText(kGroupedLayout, error)) << qPrintable(error);
    const std::vector<TPage> pages = BuildPages(layout, data);
    ASSERT_EQ(pages.size(), 1u);
    QStringList texts = Texts(pages[0]);
    texts.replaceInStrings(QStringLiteral("\x01P\x01"), "#")
        .replaceInStrings(QStringLiteral("\x01T\x01"), "N");
    EXPECT_EQ(
        texts,
        QStringList({"Ceník #/N", "List Elektro", "Skupina KABELY", "CYKY 3x1,5", "18,50", "CYKY 3x2,5",
                     "27,00", "konec skupiny Kabely [Neznamy]", QString::fromUtf8("Skupina SVÍTIDLA"),
                     QString::fromUtf8("Svítidlo LED"), "1 234,50", QString::fromUtf8("pozn.: s čidlem"),
                     QString::fromUtf8("konec skupiny Svítidla [Neznamy]"), QString::fromUtf8("Vytištěno")}));
}

TEST(ZelvornTest, RowsThatDoNotFitStartANewPageUnderThePageHeader) {
    TReportData data;
    ASSERT_NO_FATAL_FAILURE(NumberedItemsData(80, data));
    QString error;
    TLayout layout;
    ASSERT_TRUE(layout.LoadText(R"(<report>
        <pageheader height="10"><text x="0" y="0" w="100" h="5">Hlavička</text></pageheader>
        <masterdata table="mtPolozky"><band height="5"><text x="0" y="0" w="100" h="5">[Popis]</text></band></masterdata>
        <pagefooter height="8"><text x="0" y="0" w="100" h="5">Strana [PAGE] z [PAGES]</text></pagefooter>
      </report>)",
                                error))
        << qPrintable(error);
    const std::vector<TPage> pages = BuildPages(layout, data);
    // A4 with 12 mm margins leaves 273 mm; 10 for the header and 8 for the footer leave 51 rows.
    ASSERT_EQ(pages.size(), 2u);
    const QStringList first = Texts(pages[0]), second = Texts(pages[1]);
    EXPECT_EQ(first.front(), QString::fromUtf8("Hlavička"));
    EXPECT_EQ(second.front(), QString::fromUtf8("Hlavička"));
    EXPECT_EQ(first.size() - 2 + second.size() - 2, 80);
    EXPECT_EQ(second[1], QString::fromUtf8("Položka %1").arg(first.size() - 1));
    const QImage image = PageImage(layout, pages[1], 2, 2, 96);
    EXPECT_EQ(image.width(), 794);  // A4 at 96 dots per inch
}

TEST(ZelvornTest, NumbersAreWrittenTheCzechWay) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case kCases[] = {
        {0, 2, "0,00"},           {1234.5, 2, "1 234,50"}, {-1234567.891, 2, "-1 234 567,89"},
        {999.999, 2, "1 000,00"}, {21, 0, "21"},           {-0.001, 2, "0,00"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CzechNumber(c.value, c.decimals), QString::fromUtf8(c.text));
    }
}

TEST(ZelvornTest, ALayoutThatCannotBeReadIsRefusedWithItsReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case kCases[] = {{"<report><band/></report>", "Neznámý prvek <band>"},
                           {"<report><title><circle/></title></report>", "Neznámý prvek <circle>"},
                           {"<layout/>", "nemá prvek <report>"},
                           {"<report><title>", "nelze přečíst"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        TLayout layout;
        QString error;
        EXPECT_FALSE(layout.LoadText(c.text, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << qPrintable(error);
    }
}

TEST(ZelvornTest, APictureBesideTheLayoutIsFoundWhateverTheCaseOfItsName) {
    QTemporaryDir dir;
    QImage logo(4, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(dir.path() + "/logo.png"));
    QFile file(dir.path() + "/FIRMA.FRX");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"(<report><title height="20"><image x="0" y="0" w="10" h="10" src="LOGO.PNG"/></title></report>)");
    file.close();
    TLayout layout;
    QString error;
    ASSERT_TRUE(layout.Load(dir.path() + "/FIRMA.FRX", {dir.path(), {}, {}}, error)) << qPrintable(error);
    TReportData data;
    ASSERT_TRUE(data.LoadText(PriceListDocument().toUtf8(), error));
    const std::vector<TPage> pages = BuildPages(layout, data);
    ASSERT_FALSE(pages.empty());
    bool shown = false;
    for (const TDrawItem& item : pages.front())
        if (item.Type == TLayoutElement::Kind::Image) shown = !item.Image.isNull();
    EXPECT_TRUE(shown);
}

TEST(ZelvornTest, TheEditorShowsTheLayoutBesideItsFirstPageAndSavesTheText) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/CENIK.FRX";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kGroupedLayout);
    file.close();
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(PriceListDocument().toUtf8(), error));
    TEditorWindow editor(path, data, {dir.path(), {}, {}});
    EXPECT_EQ(editor.Editor()->toPlainText(), QString::fromUtf8(kGroupedLayout));
    EXPECT_EQ(editor.Status()->text(), "Stran: 1");
    ASSERT_FALSE(editor.Preview()->pixmap().isNull());
    // A text that does not read keeps the last picture and says why.
    editor.Editor()->setPlainText("<report><kruh/></report>");
    editor.UpdatePreview();
    EXPECT_TRUE(editor.Status()->text().contains("<kruh>"));
    editor.Editor()->setPlainText(
        "<report><title height=\"5\"><text x=\"0\" y=\"0\" w=\"50\" h=\"5\">Nový</text></title></report>");
    ASSERT_TRUE(editor.Save());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Nov\xc3\xbd"));
}

// The layouts lie in the shared print folder, where another station may plant a link at a layout's
// name or swap the folder for a link while the editor is open: the user's file it leads to is neither
// shown, printed nor written; the save lands in the folder the layout was opened in.
TEST(ZelvornTest, ALayoutReachedThroughALinkIsNeitherReadNorWrittenThrough) {
    QTemporaryDir dir;
    const TOutsideFolder own(dir.path() + "/uzivatel", {"smlouva.txt"});
    const QString print = dir.path() + "/PRINT";
    ASSERT_TRUE(QDir().mkpath(print));
    const QString linked = print + "/ODKAZ.FRX";
    ASSERT_TRUE(QFile::link(own.Path() + "/smlouva.txt", linked));
    const auto readAll = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(PriceListDocument().toUtf8(), error));

    TLayout layout;
    EXPECT_FALSE(layout.Load(linked, {dir.path(), {}, {}}, error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("Formulářový soubor %1 nelze přečíst").arg(linked)))
        << qPrintable(error);
    {
        TEditorWindow editor(linked, data, {dir.path(), {}, {}});
        EXPECT_TRUE(editor.Editor()->toPlainText().isEmpty());
        editor.Editor()->setPlainText("<report/>");
        ASSERT_TRUE(editor.Save());
    }
    EXPECT_TRUE(own.Untouched());
    // The link went, the layout took its name.
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(readAll(linked), QByteArray("<report/>"));

    const QString path = print + "/CENIK.FRX";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kGroupedLayout);
    file.close();
    TEditorWindow editor(path, data, {dir.path(), {}, {}});
    ASSERT_TRUE(SwapFolderForLink(print, own.Path()));
    editor.Editor()->setPlainText("<report/>");
    ASSERT_TRUE(editor.Save());
    EXPECT_TRUE(own.Untouched());
    EXPECT_EQ(readAll(print + ".stranou/CENIK.FRX"), QByteArray("<report/>"));
}

TEST(ZelvornTest, ThePreviewShowsEveryPageAndAnUnknownPrinterIsRefused) {
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(PriceListDocument().toUtf8(), error));
    TLayout layout;
    ASSERT_TRUE(layout.LoadText(kGroupedLayout, error));
    TReportJob job;
    job.OperationType = "PREVIEW";
    job.ReportFileName = "/tmp/CENIK.FRX";
    TPreviewWindow preview(layout, data, job);
    EXPECT_EQ(preview.PageCount(), 1);
    EXPECT_EQ(preview.Pages()->VisiblePages(), std::make_pair(0, 0));

    job.PrinterName = "Tiskárna, která není";
    EXPECT_FALSE(PrintReport(layout, BuildPages(layout, data), job, error));
    EXPECT_EQ(error, QString::fromUtf8(kPrinterMissingText).arg(job.PrinterName));
}

// The dark pixels of what the view shows: a drawn page has its rows' black bars, a page area
// left grey or white has none but the pages' frames.
int DarkPixels(QAbstractScrollArea& view) {
    const QImage shown = view.viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) < 64) ++dark;
    return dark;
}

TEST(ZelvornTest, APreviewOfHundredsOfPagesDrawsThePagesInViewAndKeepsOnlyAFew) {
    // A header and 53 rows of 5 mm fill the 273 mm between the margins of an A4 page.
    constexpr int kRowsPerPage = 53;
    constexpr int kPages = 200;
    TReportData data;
    ASSERT_NO_FATAL_FAILURE(NumberedItemsData(kPages * kRowsPerPage, data));
    QString error;
    TLayout layout;
    // The page header names the row that opened the page.
    ASSERT_TRUE(layout.LoadText(R"(<report>
        <pageheader height="5"><text x="0" y="0" w="100" h="5">od [Popis]</text></pageheader>
        <masterdata table="mtPolozky"><band height="5">
          <rect x="0" y="1" w="120" h="3" fill="#000000"/><text x="125" y="0" w="50" h="5">[Popis]</text>
        </band></masterdata>
      </report>)",
                                error))
        << qPrintable(error);
    TReportJob job;
    job.OperationType = "PREVIEW";
    job.ReportFileName = "/tmp/SEZNAM.FRX";
    TPreviewWindow preview(layout, data, job);
    preview.show();
    ASSERT_EQ(preview.PageCount(), kPages);
    auto* view = preview.findChild<QAbstractScrollArea*>("scrNahled");
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    for (int at : {0, bar->maximum() / 2, bar->maximum()}) {
        SCOPED_TRACE(at);
        bar->setValue(at);
        EXPECT_GT(DarkPixels(*view), 10000);
    }
    // Paging through all of it draws each page as it comes and keeps no more than a few.
    for (int page = 0; page < kPages; page += 23) {
        preview.Pages()->ShowPage(page);
        EXPECT_EQ(preview.Pages()->VisiblePages().first, page);
        ASSERT_GT(DarkPixels(*view), 10000) << page;
    }
    EXPECT_LE(preview.Pages()->KeptPages(), TPageView::kKeptPages);

    // The paging keys, from the top: the page at the top of the view after each.
    preview.Pages()->ShowPage(0);
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    const Key kKeys[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 1},
        {Qt::Key_PageDown, Qt::NoModifier, 2},
        {Qt::Key_PageUp, Qt::NoModifier, 1},
        {Qt::Key_End, Qt::NoModifier, kPages - 1},
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_End, Qt::ControlModifier, kPages - 1},
        {Qt::Key_PageUp, Qt::NoModifier, kPages - 2},
        {Qt::Key_Home, Qt::ControlModifier, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 0},
    };
    for (const Key& k : kKeys) {
        SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
        QTest::keyClick(view, k.key, k.modifiers);
        EXPECT_EQ(preview.Pages()->VisiblePages().first, k.page);
    }
    // End shows the last page from its top, and nothing after it.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(preview.Pages()->VisiblePages(), std::make_pair(kPages - 1, kPages - 1));
    EXPECT_GT(DarkPixels(*view), 10000);
    // Down within a page, Page Up goes back to its start.
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_PageDown);
    const int second = bar->value();
    bar->setValue(second + 50);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), second);

    // A page made on its own is the page the whole report holds: its rows, and a header with the
    // context of the row that opened it.
    TPagedReport report(layout, data);
    report.Prepare();
    const int first = (kPages - 1) * kRowsPerPage + 1;
    const QStringList last = Texts(report.Page(kPages - 1));
    ASSERT_EQ(last.size(), kRowsPerPage + 1);
    EXPECT_EQ(last[0], QString::fromUtf8("od Položka %1").arg(first));
    EXPECT_EQ(last[1], QString::fromUtf8("Položka %1").arg(first));
    EXPECT_EQ(last.back(), QString::fromUtf8("Položka %1").arg(kPages * kRowsPerPage));
}

// A PDF is titled by the report's name as the print dialog lists it, with the number of the one
// document it shows; a list has no number.
TEST(ZelvornTest, APdfIsTitledByTheReportAndItsDocumentsNumber) {
    TReportData offer, priceList;
    QString error;
    ASSERT_TRUE(offer.LoadText(OfferHeaderDocument().toUtf8(), error));
    ASSERT_TRUE(priceList.LoadText(PriceListDocument().toUtf8(), error));
    struct Case {
        const TReportData* data;
        const char* reportName;
        const char* title;
    };
    const Case kCases[] = {
        {&offer, "Nabídka standardní", "Nabídka standardní - NB/00042"},
        {&priceList, "Standardní ceník", "Standardní ceník"},
        // From a program that does not name its reports: the layout's name.
        {&priceList, "", "_CENSK"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        TReportJob job;
        job.ReportFileName = "/srv/PRINT/_CENSK.FRX";
        job.ReportName = QString::fromUtf8(c.reportName);
        EXPECT_EQ(PdfTitle(*c.data, job), QString::fromUtf8(c.title));
    }
}

TEST(ZelvornTest, ThePreviewIsNamedAsTheUserKnowsTheReportFitsTheScreenAndSavesUnderTheNumber) {
    QTemporaryDir dir;
    // A user of the test's own, with a documents folder; where the program keeps the folder last
    // saved to stays away from the real user's settings.
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(dir.path() + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
    QDir().mkpath(dir.path() + "/home/Documents");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + "/config");
    TReportData offer, priceList;
    QString error;
    ASSERT_TRUE(offer.LoadText(OfferHeaderDocument().toUtf8(), error));
    ASSERT_TRUE(priceList.LoadText(PriceListDocument().toUtf8(), error));
    TLayout layout;
    ASSERT_TRUE(layout.LoadText(kGroupedLayout, error));
    TReportJob job;
    job.OperationType = "PREVIEW";
    job.ReportFileName = dir.path() + "/_NABKSP.FRX";
    job.ReportName = QString::fromUtf8("Nabídka standardní");

    TPreviewWindow preview(layout, offer, job);
    EXPECT_EQ(preview.windowTitle(), QString::fromUtf8("Náhled - Nabídka standardní"));
    ASSERT_NE(preview.screen(), nullptr);
    const QRect room = preview.screen()->availableGeometry();
    EXPECT_LE(preview.width(), room.width());
    EXPECT_LE(preview.height(), room.height());

    QStringList proposals;
    const QString documents = dir.path() + "/home/Documents";
    {
        TScriptedFileDialogs chooser;
        // Cancelled: nothing is written and nothing remembered.
        preview.ExportPdf();
        chooser.answer = dir.path() + "/vystup/NB_00042.pdf";
        QDir().mkpath(dir.path() + "/vystup");
        preview.ExportPdf();
        EXPECT_TRUE(QFile::exists(chooser.answer));
        // The next preview, of a report without a document number, starts where the last PDF went.
        job.ReportName = QString::fromUtf8("Standardní ceník");
        TPreviewWindow list(layout, priceList, job);
        chooser.answer.clear();
        list.ExportPdf();
        for (const TFileDialogRequest& r : chooser.asked) {
            EXPECT_EQ(r.Kind, TFileDialogKind::Save);
            proposals << r.Start;
        }
    }
    qputenv("HOME", home);
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    EXPECT_EQ(proposals, (QStringList{documents + "/NB_00042.pdf", documents + "/NB_00042.pdf",
                                      dir.path() + "/vystup/" + QString::fromUtf8("Standardní ceník.pdf")}));
}

// The system data file of a job, as the main program writes it.
void WriteJob(const QString& path, const QString& operation, const QString& layout, const QString& printer,
              const QString& dataFolder = QString(), const QString& exportFile = QString()) {
    TMemTable info;
    for (const char* f : {"OperationType", "ReportFileName", "PrinterName", "ExportFileName", "DataFolder"})
        info.FieldDefs().Add(f, ftString, 255);
    info.CreateTable();
    info.Append();
    info.FieldByName("OperationType")->SetAsString(operation);
    info.FieldByName("ReportFileName")->SetAsString(layout);
    info.FieldByName("PrinterName")->SetAsString(printer);
    info.FieldByName("ExportFileName")->SetAsString(exportFile);
    info.FieldByName("DataFolder")->SetAsString(dataFolder);
    info.Post();
    TMemTable2DotNetBuilder system("SystemDataset");
    system.AddTable("Info", info);
    ASSERT_TRUE(system.SaveToFile(path));
}

TEST(ZelvornTest, AFailedJobIsToldInCzechAndEndsWithItsOwnCode) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    QFile layout(folder + "CENIK.FRX");
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write(kGroupedLayout);
    layout.close();
    QFile report(folder + "R");
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(PriceListDocument().toUtf8());
    report.close();
    auto run = [&](const QString& system) {
        return RunReportProgram(
            {"?SYSTEMDATA=" + system + "?SYSTEMDATA", "?REPORTDATA=" + folder + "R?REPORTDATA"});
    };
    struct Case {
        const char* operation;
        QString layout;
        QString printer;
        QString told;
    };
    const Case kCases[] = {
        {"PRINT", folder + "CENIK.FRX", QString::fromUtf8("Tiskárna, která není"),
         QString::fromUtf8(kPrinterMissingText).arg(QString::fromUtf8("Tiskárna, která není"))},
        {"PDFEXPORT", folder + "NENI.FRX", "", QString::fromUtf8("Formulářový soubor")},
        {"PREVIEW", folder + "NENI.FRX", "", QString::fromUtf8("Formulářový soubor")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.operation);
        WriteJob(folder + "S", c.operation, c.layout, c.printer);
        TScriptedDialogs dialogs;
        dialogs.ExpectError(c.told);
        EXPECT_EQ(run(folder + "S"), kReportExitFailed);
    }
    // A job it cannot take over shows nothing: the main program tells the reason.
    TScriptedDialogs dialogs;
    EXPECT_EQ(run(folder + "neni"), kReportExitNotTaken);
    WriteJob(folder + "S", "FAX", folder + "CENIK.FRX", "");
    EXPECT_EQ(run(folder + "S"), kReportExitNotTaken);
}

TEST(ZelvornTest, TheProgramWritesThePdfOfAPdfExportJob) {
    const QString program = qEnvironmentVariable("VN_BUILD_DIR", QDir::currentPath()) + "/bin/zelvorn";
    ASSERT_TRUE(QFile::exists(program)) << qPrintable(program);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/složka s mezerou/";
    QDir().mkpath(folder);
    QFile layout(folder + "CENIK.FRX");
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    // Words a font would join into ligatures.
    layout.write(QByteArray(kGroupedLayout).replace("Vytištěno", "Vytištěno pro: firma, filtr, soufl"));
    layout.close();
    TMemTable info;
    for (const char* f : {"OperationType", "ReportFileName", "ExportFileName", "ReportName"})
        info.FieldDefs().Add(f, ftString, 255);
    info.CreateTable();
    info.Append();
    info.FieldByName("OperationType")->SetAsString("PDFEXPORT");
    info.FieldByName("ReportFileName")->SetAsString(folder + "CENIK.FRX");
    info.FieldByName("ExportFileName")->SetAsString(folder + "cenik.pdf");
    info.FieldByName("ReportName")->SetAsString(QString::fromUtf8("Standardní ceník"));
    info.Post();
    TMemTable2DotNetBuilder system("SystemDataset");
    system.AddTable("Info", info);
    ASSERT_TRUE(system.SaveToFile(folder + "{S}"));
    QFile report(folder + "{R}");
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(PriceListDocument().toUtf8());
    report.close();

    QProcess run;
    run.start(program,
              {"?SYSTEMDATA=" + folder + "{S}?SYSTEMDATA", "?REPORTDATA=" + folder + "{R}?REPORTDATA"});
    ASSERT_TRUE(run.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    QFile pdf(folder + "cenik.pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess text;
    text.start(pdftotext, {"-layout", folder + "cenik.pdf", "-"});
    ASSERT_TRUE(text.waitForFinished(kOtherProgramLimitMs));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // The text reads back as it was written: a search for "firma" finds it.
    for (const char* expected : {"Ceník 1/1", "Skupina SVÍTIDLA", "Svítidlo LED", "1 234,50",
                                 "pozn.: s čidlem", "Vytištěno pro: firma, filtr, soufl"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << "\n" << qPrintable(out);

    // The viewer's title bar names the report.
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    ASSERT_FALSE(pdfinfo.isEmpty());
    QProcess infoRun;
    infoRun.start(pdfinfo, {folder + "cenik.pdf"});
    ASSERT_TRUE(infoRun.waitForFinished(kOtherProgramLimitMs));
    const QString properties = QString::fromUtf8(infoRun.readAllStandardOutput());
    EXPECT_TRUE(
        properties.contains(QRegularExpression(QString::fromUtf8("(^|\n)Title: +Standardní ceník\n"))))
        << qPrintable(properties);

    // A job the program cannot read ends with its own code and no file.
    QProcess bad;
    bad.start(program,
              {"?SYSTEMDATA=" + folder + "{nic}?SYSTEMDATA", "?REPORTDATA=" + folder + "{R}?REPORTDATA"});
    ASSERT_TRUE(bad.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(bad.exitCode(), 1);
}

}  // namespace

namespace {

// The longest values the columns hold: IČ 10, DIČ 20, unit 10, e-mail 50 characters.
const char* const kLongIco = "1234567890";
const char* const kLongDic = "CZ123456789012345678";
const char* const kLongUnit = "metr-čtver";
const char* const kLongEmail = "objednavky.velkoobchod@elektro-svetlo-brno-sever.cz";

// An offer whose firm and customer hold full-length values, with one item of a full-length unit;
// and an address of the address book the same.
QString FullLengthDocument() {
    TMemTable header, items, addresses;
    for (const char* f :
         {"Doklad", "DodNazev", "DodICO", "DodDIC", "DodEmail", "AdrNazev", "AdrICO", "AdrDIC", "AdrEmail"})
        header.FieldDefs().Add(f, ftString, 60);
    items.FieldDefs().Add("Popis", ftString, 50);
    items.FieldDefs().Add("MJ", ftString, 10);
    items.FieldDefs().Add("PocetMJ", ftFloat);
    items.FieldDefs().Add("Nadpisova", ftBoolean);
    items.FieldDefs().Add("Textova", ftBoolean);
    for (const char* f : {"Nazev", "ICO", "DIC", "Email"}) addresses.FieldDefs().Add(f, ftString, 60);
    for (TMemTable* t : {&header, &items, &addresses}) t->CreateTable();
    const QString ico = kLongIco, dic = kLongDic, email = kLongEmail;
    AddRow(header, {"NB/00042", "Elektro", ico, dic, email, "Odběratel", ico, dic, email});
    AddRow(items, {"Kabel", QString::fromUtf8(kLongUnit), 2.0, false, false});
    AddRow(addresses, {"Odběratel", ico, dic, email});
    TMemTable2DotNetBuilder builder("ReportDataset");
    builder.AddTable("mtHlavickaNab", header);
    builder.AddTable("mtPolozkyNab", items);
    builder.AddTable("mtSeznamAdres", addresses);
    return builder.DocumentText();
}

}  // namespace

// Every shipped layout that prints IČ, DIČ, a unit or an e-mail shows its longest value whole
// within its own box: nothing runs over the next field or off the paper.
TEST(ZelvornTest, TheShippedLayoutsShowFullLengthValuesWhole) {
    const QString folder = qEnvironmentVariable("VN_BUILD_DIR", QDir::currentPath()) + "/bin/Res/FRMRES/";
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(FullLengthDocument().toUtf8(), error)) << qPrintable(error);
    const QStringList values = {kLongIco, kLongDic, QString::fromUtf8(kLongUnit), kLongEmail};
    const QStringList layouts = QDir(folder).entryList({"_NABK*.FRX", "_ADRSZ*.FRX"}, QDir::Files);
    ASSERT_GE(layouts.size(), 9);
    for (const QString& name : layouts) {
        SCOPED_TRACE(name.toStdString());
        TLayout layout;
        ASSERT_TRUE(layout.Load(folder + name, {folder, {}, {}}, error)) << qPrintable(error);
        const std::vector<TPage> pages = BuildPages(layout, data);
        ASSERT_FALSE(pages.empty());
        int shown = 0;
        for (const TDrawItem& item : pages.front()) {
            if (item.Type != TLayoutElement::Kind::Text || item.Wrap) continue;
            if (std::none_of(values.begin(), values.end(),
                             [&](const QString& v) { return item.Text.contains(v); }))
                continue;
            ++shown;
            SCOPED_TRACE(item.Text.toStdString());
            EXPECT_LE(QFontMetricsF(item.Font).horizontalAdvance(item.Text), item.Box.width());
        }
        EXPECT_GT(shown, 0);
    }
}

// The offer's print read back from its PDF: the full-length values come out whole.
TEST(ZelvornTest, AnOfferPrintReadsBackWithFullLengthValues) {
    const QString folder = qEnvironmentVariable("VN_BUILD_DIR", QDir::currentPath()) + "/bin/Res/FRMRES/";
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(FullLengthDocument().toUtf8(), error)) << qPrintable(error);
    TLayout layout;
    ASSERT_TRUE(layout.Load(folder + "_NABK.FRX", {folder, {}, {}}, error)) << qPrintable(error);
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/nabidka.pdf";
    const std::vector<TPage> pages = BuildPages(layout, data);
    ASSERT_TRUE(WritePdf(layout, PagesOf(pages), pdf, "NB/00042", error)) << qPrintable(error);
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess text;
    text.start(pdftotext, {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(kOtherProgramLimitMs));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& expected :
         {QString::fromUtf8("IČ: ") + kLongIco, QString::fromUtf8("DIČ: ") + kLongDic,
          QString::fromUtf8(kLongUnit), QString("E-mail: ") + kLongEmail})
        EXPECT_EQ(out.count(expected), 2 - (expected == QString::fromUtf8(kLongUnit)))
            << qPrintable(expected) << "\n"
            << qPrintable(out);
}

namespace {

// The supplier as an offer and a price list hand it over, with the fields its lines join.
struct TSupplier {
    const char* name;
    const char* ico;
    const char* tel;
    const char* www;
};

QString SupplierDocument(const TSupplier& s) {
    TMemTable offer, priceList;
    for (const char* f : {"Doklad", "DodNazev", "DodICO", "DodTel", "DodWWW"})
        offer.FieldDefs().Add(f, ftString, 60);
    for (const char* f : {"DodUlice", "DodPSC", "DodMisto", "DodTel", "DodWWW"})
        priceList.FieldDefs().Add(f, ftString, 60);
    for (TMemTable* t : {&offer, &priceList}) t->CreateTable();
    AddRow(offer, {"NB/00042", QString::fromUtf8(s.name), s.ico, s.tel, s.www});
    AddRow(priceList, {QString::fromUtf8("Dlouhá 5"), "602 00", "Brno", s.tel, s.www});
    TMemTable2DotNetBuilder builder("ReportDataset");
    builder.AddTable("mtHlavickaNab", offer);
    builder.AddTable("mtTiskHlavicka", priceList);
    return builder.DocumentText();
}

}  // namespace

// A line that joins the supplier's details prints a separator only between two details that are
// there: an empty one goes with its label and its separator, on every shipped offer and price list.
TEST(ZelvornTest, TheSuppliersLineSeparatesOnlyTheDetailsThatAreThere) {
    const QString folder = qEnvironmentVariable("VN_BUILD_DIR", QDir::currentPath()) + "/bin/Res/FRMRES/";
    struct Case {
        TSupplier supplier;
        const char* offerFooter;      // null: the offer prints no such line
        const char* priceListHeader;  // below the price list's title
    };
    const Case kCases[] = {
        {{"Elektro Novák", "12345678", "777 123 456", "www.elektro.cz"},
         "Elektro Novák • IČ 12345678 • 777 123 456 • www.elektro.cz",
         "Dlouhá 5, 602 00 Brno • 777 123 456 • www.elektro.cz"},
        {{"Elektro Novák", "12345678", "", ""}, "Elektro Novák • IČ 12345678", "Dlouhá 5, 602 00 Brno"},
        {{"Elektro Novák", "", "777 123 456", ""},
         "Elektro Novák • 777 123 456",
         "Dlouhá 5, 602 00 Brno • 777 123 456"},
        {{"", "12345678", "", "www.elektro.cz"},
         "IČ 12345678 • www.elektro.cz",
         "Dlouhá 5, 602 00 Brno • www.elektro.cz"},
        {{"", "", "", ""}, nullptr, "Dlouhá 5, 602 00 Brno"},
    };
    // A separator at either end of a line, or two with nothing between them, or a label left alone.
    static const QRegularExpression kDangling(QString::fromUtf8(R"(^\s*•|•\s*$|•\s*•|IČ\s*(•|$))"));
    const QStringList layouts = QDir(folder).entryList({"_NAB*.FRX", "_CEN*.FRX"}, QDir::Files);
    ASSERT_FALSE(layouts.isEmpty());
    int footers = 0, headers = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.priceListHeader);
        TReportData data;
        QString error;
        ASSERT_TRUE(data.LoadText(SupplierDocument(c.supplier).toUtf8(), error)) << qPrintable(error);
        for (const QString& name : layouts) {
            SCOPED_TRACE(name.toStdString());
            TLayout layout;
            ASSERT_TRUE(layout.Load(folder + name, {folder, {}, {}}, error)) << qPrintable(error);
            const std::vector<TPage> pages = BuildPages(layout, data);
            ASSERT_FALSE(pages.empty());
            const QStringList texts = Texts(pages.front());
            for (const QString& text : texts)
                EXPECT_FALSE(kDangling.match(text).hasMatch()) << qPrintable(text);
            if (name.startsWith("_NABK")) {
                ++footers;
                if (c.offerFooter) {
                    EXPECT_TRUE(texts.contains(QString::fromUtf8(c.offerFooter)))
                        << qPrintable(texts.join('\n'));
                }
                const QString supplier = QString::fromUtf8(c.supplier.name);
                const QString heading = QString::fromUtf8("Cenová nabídka č. NB/00042");
                EXPECT_TRUE(texts.contains(
                    supplier.isEmpty() ? heading : heading + QString::fromUtf8(" • ") + supplier))
                    << qPrintable(texts.join('\n'));
            } else if (name.startsWith("_CEN")) {
                ++headers;
                EXPECT_TRUE(texts.contains(QString::fromUtf8(c.priceListHeader)))
                    << qPrintable(texts.join('\n'));
            }
        }
    }
    EXPECT_GT(footers, 0);
    EXPECT_GT(headers, 0);
}

namespace {

void SavePicture(const QString& path, Qt::GlobalColor colour) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path, "PNG")) << qPrintable(path);
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

// The colours of the pictures a page shows, in the order drawn.
QList<QColor> PicturesOn(const TPage& page) {
    QList<QColor> colours;
    for (const TDrawItem& item : page)
        if (item.Type == TLayoutElement::Kind::Image) colours << item.Image.pixelColor(1, 1);
    return colours;
}

// A data folder as the stations share it: PRINT, the picture store, and beside them a folder of the
// user's own with a picture (green) that no layout may put into a print he sends out, and the main
// program's private folder of the data files.
struct TFirmFolders {
    QTemporaryDir dir;
    QString data = dir.path() + "/DATA/";
    QString print = data + "PRINT/";
    QString store = data + "DOKUMENTY/FIRMA/OBRAZKY/";
    QString own = dir.path() + "/uzivatel/";
    QString files = dir.path() + "/soukroma/";
    TFirmFolders() {
        for (const QString& folder : {print, store, own, files}) QDir().mkpath(folder);
        SavePicture(own + "tajne.png", Qt::green);
    }
    TLayoutPlaces Places() const { return {data, store, files}; }
};

const char* const kPictureLayout =
    R"(<report><title height="20"><image x="0" y="0" w="10" h="10" %1/></title></report>)";

}  // namespace

// A layout rewritten by another station may name any picture: only a plain name, found beside the
// layout or in the picture store as a file of its own and of a sane size, is printed; anything else
// prints nothing in its place, with a line in the log.
TEST(ZelvornTest, ALayoutsPicturesComeOnlyByNameFromTheFirmsOwnFolders) {
    TFirmFolders f;
    SavePicture(f.print + "logo.png", Qt::red);
    SavePicture(f.store + "zbozi.png", Qt::blue);
    ASSERT_TRUE(QFile::link(f.own + "tajne.png", f.print + "odkaz.png"));
    QByteArray header;
    {
        QImage small(4, 4, QImage::Format_RGB32);
        small.fill(Qt::red);
        QBuffer buffer(&header);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
    }
    ASSERT_TRUE(MakeSparseFile(f.print + "velky.png", header));
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(PriceListDocument().toUtf8(), error));
    const QString outside = f.own + "tajne.png";
    struct Case {
        QString src;
        QList<QColor> shown;
        QString logged;  // empty: nothing
    };
    const Case kCases[] = {
        {"logo.png", {Qt::red}, {}},
        {"LOGO.PNG", {Qt::red}, {}},
        {"zbozi.png", {Qt::blue}, {}},
        {outside, {}, QString::fromUtf8(kPictureNotPlain).arg(outside)},
        {"../../uzivatel/tajne.png", {}, QString::fromUtf8(kPictureNotPlain).arg("../../uzivatel/tajne.png")},
        {"..", {}, QString::fromUtf8(kPictureNotPlain).arg("..")},
        {"odkaz.png", {}, QString::fromUtf8(kPictureNotThere).arg("odkaz.png")},
        {"neni.png", {}, QString::fromUtf8(kPictureNotThere).arg("neni.png")},
        {"velky.png", {}, QString::fromUtf8(kLayoutPictureTooLarge).arg("velky.png").arg(64)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.src.toStdString());
        WriteFile(f.print + "OBR.FRX",
                  QString::fromUtf8(kPictureLayout).arg("src=\"" + c.src + "\"").toUtf8());
        TLogCapture log;
        TLayout layout;
        ASSERT_TRUE(layout.Load(f.print + "OBR.FRX", f.Places(), error)) << qPrintable(error);
        const std::vector<TPage> pages = BuildPages(layout, data);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(PicturesOn(pages.front()), c.shown);
        if (c.logged.isEmpty())
            EXPECT_TRUE(log.Lines().isEmpty()) << qPrintable(log.Lines().join('\n'));
        else
            EXPECT_EQ(log.Lines(), QStringList{c.logged});
    }
    // A store swapped for a link to the user's folder gives no picture of his either.
    SavePicture(f.own + "zbozi.png", Qt::green);
    ASSERT_TRUE(SwapFolderForLink(f.store, f.own));
    WriteFile(f.print + "OBR.FRX", QString::fromUtf8(kPictureLayout).arg("src=\"zbozi.png\"").toUtf8());
    TLayout layout;
    ASSERT_TRUE(layout.Load(f.print + "OBR.FRX", f.Places(), error)) << qPrintable(error);
    EXPECT_TRUE(PicturesOn(BuildPages(layout, data).front()).isEmpty());
}

// A text field names a picture by its path where the main program put a copy of the item's picture:
// its own private folder. A path anywhere else, a step out of it or a link in it prints nothing.
TEST(ZelvornTest, AFieldNamesAPictureOnlyInTheFolderOfTheDataFiles) {
    TFirmFolders f;
    SavePicture(f.files + "lampa.jpg", Qt::red);
    ASSERT_TRUE(QFile::link(f.own + "tajne.png", f.files + "odkaz.png"));
    const QString outside = f.own + "tajne.png";
    const QString climbing = f.files + "../uzivatel/tajne.png";
    struct Case {
        QString value;
        QList<QColor> shown;
        QString logged;
    };
    const Case kCases[] = {
        {f.files + "lampa.jpg", {Qt::red}, {}},
        {outside, {}, QString::fromUtf8(kPictureNotData).arg(outside)},
        {climbing, {}, QString::fromUtf8(kPictureNotData).arg(climbing)},
        {"lampa.jpg", {}, QString::fromUtf8(kPictureNotData).arg("lampa.jpg")},
        {f.files + "odkaz.png", {}, QString::fromUtf8(kPictureNotInData).arg(f.files + "odkaz.png")},
    };
    WriteFile(f.print + "OBR.FRX", QString::fromUtf8(kPictureLayout).arg("field=\"Obrazek\"").toUtf8());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value.toStdString());
        TMemTable items;
        items.FieldDefs().Add("Obrazek", ftString, 255);
        items.CreateTable();
        AddRow(items, {c.value});
        TMemTable2DotNetBuilder builder("ReportDataset");
        builder.AddTable("mtTiskZasoby", items);
        TReportData data;
        QString error;
        ASSERT_TRUE(data.LoadText(builder.DocumentText().toUtf8(), error));
        TLogCapture log;
        TLayout layout;
        ASSERT_TRUE(layout.Load(f.print + "OBR.FRX", f.Places(), error)) << qPrintable(error);
        EXPECT_EQ(PicturesOn(BuildPages(layout, data).front()), c.shown);
        if (c.logged.isEmpty())
            EXPECT_TRUE(log.Lines().isEmpty()) << qPrintable(log.Lines().join('\n'));
        else
            EXPECT_EQ(log.Lines(), QStringList{c.logged});
    }
}

// The print dialog found the layout in PRINT; by the time the report program starts, another
// station has swapped PRINT for a link to a folder of the user's holding a file of the layout's
// name. The program walks from the data folder as the dialog did: the editor neither shows nor
// saves that file, a PDF is not made from it, and a layout far larger than any is not read.
TEST(ZelvornTest, TheReportProgramReachesPrintFromTheDataFolderAndNeverThroughALink) {
    TFirmFolders f;
    const TOutsideFolder own(f.dir.path() + "/dokumenty", {"CENIK.FRX"});
    WriteFile(f.print + "CENIK.FRX", kGroupedLayout);
    WriteFile(f.files + "R", PriceListDocument().toUtf8());
    TReportData data;
    QString error;
    ASSERT_TRUE(data.LoadText(PriceListDocument().toUtf8(), error));
    {
        // The control: reached so, the layout shows and saves as ever.
        TEditorWindow editor(f.print + "CENIK.FRX", data, f.Places());
        ASSERT_TRUE(editor.Reached());
        EXPECT_EQ(editor.Editor()->toPlainText(), QString::fromUtf8(kGroupedLayout));
        editor.Editor()->setPlainText("<report/>");
        ASSERT_TRUE(editor.Save());
        EXPECT_EQ(ReadLayoutFile(f.print + "CENIK.FRX", f.Places()).value_or("-"), QByteArray("<report/>"));
    }
    ASSERT_TRUE(MakeSparseFile(f.print + "VELKY.FRX", "<report>"));
    EXPECT_FALSE(ReadLayoutFile(f.print + "VELKY.FRX", f.Places()));
    TLayout layout;
    EXPECT_FALSE(layout.Load(f.print + "VELKY.FRX", f.Places(), error));

    ASSERT_TRUE(SwapFolderForLink(f.print, own.Path()));
    {
        TEditorWindow editor(f.print + "CENIK.FRX", data, f.Places());
        EXPECT_FALSE(editor.Reached());
        EXPECT_TRUE(editor.Editor()->toPlainText().isEmpty());
        editor.Editor()->setPlainText("<report/>");
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kCannotSaveText).arg(f.print + "CENIK.FRX"));
        EXPECT_FALSE(editor.Save());
    }
    const auto run = [&] {
        return RunReportProgram(
            {"?SYSTEMDATA=" + f.files + "S?SYSTEMDATA", "?REPORTDATA=" + f.files + "R?REPORTDATA"});
    };
    WriteJob(f.files + "S", "EDIT", f.print + "CENIK.FRX", "", f.data);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kEditorUnreachableText).arg(f.print + "CENIK.FRX"));
        EXPECT_EQ(run(), kReportExitFailed);
    }
    WriteJob(f.files + "S", "PDFEXPORT", f.print + "CENIK.FRX", "", f.data, f.dir.path() + "/cenik.pdf");
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kLayoutUnreadable).arg(f.print + "CENIK.FRX"));
        EXPECT_EQ(run(), kReportExitFailed);
    }
    EXPECT_FALSE(QFile::exists(f.dir.path() + "/cenik.pdf"));
    EXPECT_TRUE(own.Untouched());
}
