// How the report program's preview grows with the report: a price list of 200 and of 2 000 pages,
// each previewed by a process of its own that loads the report data file as the program does,
// opens the preview and shows its first, middle and last pages. Printed: the peak memory of each
// and its growth, held to 15 times for 10 times the pages (the data file's rows grow tenfold; the
// pages drawn do not, since only the pages in view and the last few shown are kept as pictures).
//
// A run is one process so that its peak is its own (VmHWM); the data file is written by this
// process beforehand, so that the child's peak is the preview's alone.

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Zelvorn.h"
#include "exchange/MemTable2DotNet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"

namespace {

constexpr double kPeakLimit = 15.0;
constexpr int kSmallPages = 200;
constexpr int kLargePages = 2000;
// A header and a footer of 5 mm and 52 rows of 5 mm fill the 273 mm between an A4 page's margins.
constexpr int kRowsPerPage = 52;

const char* const kLayout = R"(<report size="9">
  <pageheader height="5"><text x="0" y="0" w="100" h="5">Ceník - list [Nazev]</text></pageheader>
  <masterdata table="mtTiskSklady">
    <detaildata table="mtTiskZasoby">
      <band height="5"><text x="0" y="0" w="90" h="5">[Popis]</text><text x="90" y="0" w="30" h="5">[Katalog]</text>
        <text x="120" y="0" w="30" h="5" align="right">[PrCenaSDPH|n2]</text></band>
    </detaildata>
  </masterdata>
  <pagefooter height="5"><text x="0" y="0" w="180" h="5" align="right">Strana [PAGE] z [PAGES]</text></pagefooter>
</report>)";

long PeakKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// One sheet of items filling the pages, as the price list hands it over.
bool WriteReportData(const QString& path, int pages) {
    TMemTable sheets, items;
    sheets.FieldDefs().Add("ID", ftInteger);
    sheets.FieldDefs().Add("Nazev", ftString, 30);
    items.FieldDefs().Add("Sklad", ftInteger);
    items.FieldDefs().Add("Popis", ftString, 50);
    items.FieldDefs().Add("Katalog", ftString, 20);
    items.FieldDefs().Add("PrCenaSDPH", ftFloat);
    sheets.CreateTable();
    items.CreateTable();
    sheets.Append();
    sheets.FieldByName("ID")->SetAsInteger(1);
    sheets.FieldByName("Nazev")->SetAsString("Elektro");
    sheets.Post();
    for (int i = 1; i <= pages * kRowsPerPage; ++i) {
        items.Append();
        items.FieldByName("Sklad")->SetAsInteger(1);
        items.FieldByName("Popis")->SetAsString(QString::fromUtf8("Kabel CYKY 3x1,5 položka %1").arg(i));
        items.FieldByName("Katalog")->SetAsString(QString("K-%1").arg(i, 6, 10, QChar('0')));
        items.FieldByName("PrCenaSDPH")->SetAsFloat(18.5 + i % 1000);
        items.Post();
    }
    TMemTable2DotNetBuilder builder("ReportDataset");
    builder.AddTable("mtTiskSklady", sheets);
    builder.AddTable("mtTiskZasoby", items);
    builder.AddRelation("Sklady_Zasoby", "mtTiskSklady", "ID", "mtTiskZasoby", "Sklad");
    return builder.SaveToFile(path);
}

// The child: the preview of the data file; prints "<pages> <peak KiB>".
int RunOnce(const QString& dataPath) {
    TReportData data;
    TLayout layout;
    QString error;
    if (!data.Load(dataPath, error) || !layout.LoadText(kLayout, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TReportJob job;
    job.OperationType = "PREVIEW";
    job.ReportFileName = "CENIK.FRX";
    TPreviewWindow preview(layout, data, job);
    preview.show();
    QApplication::processEvents();
    const int count = preview.PageCount();
    for (int page : {0, count / 2, count - 1}) {
        preview.Pages()->ShowPage(page);
        preview.Pages()->viewport()->grab();
    }
    std::printf("%d %ld\n", count, PeakKiB());
    return 0;
}

bool Measure(const QString& folder, int pages, double& peakKiB) {
    const QString path = QString("%1/data%2.xml").arg(folder).arg(pages);
    if (!WriteReportData(path, pages)) return false;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--run", path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return false;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 2) return false;
    peakKiB = parts[1].toDouble();
    std::printf("preview of %d pages (%d wanted): peak memory %.0f MiB\n", parts[0].toInt(), pages,
                peakKiB / 1024);
    std::fflush(stdout);
    QFile::remove(path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--run") return RunOnce(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    double small = 0, large = 0;
    if (!Measure(dir.path(), kSmallPages, small) || !Measure(dir.path(), kLargePages, large)) {
        std::fprintf(stderr, "a preview failed\n");
        return 1;
    }
    std::printf("preview_peak_memory_%d_vs_%d_pages: %.2f (limit %.2f)\n", kLargePages, kSmallPages,
                large / small, kPeakLimit);
    return 0;
}
