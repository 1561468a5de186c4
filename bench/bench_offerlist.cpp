// Cost of opening the offer list on a firm with 10 000 offers:
// - building the list's query, sorting it by number, finding the remembered offer, showing the window
//   and running the event loop until its grid has painted the first screen, against what the plain
//   SQLite API takes to read the list's rows into memory (one prepared SELECT, every value taken into
//   a QVariant, the texts decoded into QStrings): within one and a half times. Reading the rows costs
//   the list about what it costs the raw loop; beyond that it sorts them by number with the program's
//   text keys, finds the remembered offer with one pass over them (an index of IDs would cost more to
//   build than it saves on one search) and paints the first screen of the window, whose cells are drawn
//   as text in the list's fonts and colours, none of which the loop does;
// - moving to the last offer and painting, on 10 000 offers against 100: within 1.5 times, which
//   needs the grid to read only the visible rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <vector>

#include "ListOpening.h"
#include "Ratio.h"
#include "app/Main.h"
#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "demo/DbTemplates.h"
#include "offers/Nabidky.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/OleDate.h"
#include "widgets/VnDBGrids.h"

namespace {

constexpr int kManyOffers = 10000;
constexpr int kFewOffers = 100;

const char* const kFirms[] = {"Stavby Horák s.r.o.",     "Elektro Novák a syn", "Pekárna U Lípy",
                              "Kovovýroba Hrubý s.r.o.", "Truhlářství Dvořák",  "Autoservis Beneš"};

// A firm database with the given number of offers, open on the main window's firm connection.
class OfferFirm {
public:
    explicit OfferFirm(int offers) {
        path_ = dir_.path() + "/BENCH.MDB";
        BuildEmptyFirmTemplate(path_);
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        TADOConnection& con = MainData().ADOConAgenda;
        con.Open(path_);
        // Filling the firm is no part of the measure: each statement would write the table's change
        // stamp to disk.
        Session().ChangeStampsSuspended = true;
        con.BeginTrans();
        TParameters params;
        for (const char* name : {"Doklad", "AdrNazev", "Popis", "IDStav", "DatVystaveni", "DatPlatnosti",
                                 "Celkem", "CelkemBDPH", "Zisk"})
            params.AddParameter(QString::fromLatin1(name));
        for (int i = 0; i < offers; ++i) {
            params.ParamByName("Doklad")->Value = QStringLiteral("NB%1").arg(offers - i, 5, 10, QChar(u'0'));
            params.ParamByName("AdrNazev")->Value = QString::fromUtf8(kFirms[i % std::size(kFirms)]);
            params.ParamByName("Popis")->Value = QStringLiteral("Nabídka materiálu č. %1").arg(i);
            params.ParamByName("IDStav")->Value = i % 7;
            params.ParamByName("DatVystaveni")->Value = DateTimeToOle(QDate(2026, 1, 1).addDays(i % 340));
            params.ParamByName("DatPlatnosti")->Value = DateTimeToOle(QDate(2026, 1, 15).addDays(i % 340));
            params.ParamByName("Celkem")->Value = 1210.0 + i;
            params.ParamByName("CelkemBDPH")->Value = 1000.0 + i;
            params.ParamByName("Zisk")->Value = 150.0 + i % 100;
            con.Execute(
                "INSERT INTO Nabidky (Doklad, AdrNazev, Popis, IDStav, DatVystaveni, DatPlatnosti, Celkem, "
                "CelkemBDPH, Zisk, Archivovano, Zamek, FlagID) VALUES (:Doklad, :AdrNazev, :Popis, :IDStav, "
                ":DatVystaveni, :DatPlatnosti, :Celkem, :CelkemBDPH, :Zisk, False, False, 0)",
                params);
        }
        con.CommitTrans();
        Session().ChangeStampsSuspended = false;
        window_ = TfrmNabidky::Instance();
        window_->resize(900, 560);
    }
    ~OfferFirm() {
        MainData().CloseFirmDatasets();
        MainData().ADOConAgenda.Close();
    }

    TfrmNabidky& Window() { return *window_; }

private:
    QTemporaryDir dir_;
    QString path_;
    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;
    TfrmNabidky* window_ = nullptr;
};

// The list's rows by hand: its own statement prepared once and stepped to the end, every value kept
// as a QVariant.
void BM_RawSelect(benchmark::State& state) {
    OfferFirm firm(kManyOffers);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(MainData().ADOConAgenda.Handle(), "SELECT * FROM Nabidky WHERE (Archivovano = 0)", -1,
                       &stmt, nullptr);
    std::vector<QVariant> values;
    for (auto _ : state) {
        ReadRawRows(stmt, values);
        benchmark::DoNotOptimize(values.size());
    }
    sqlite3_finalize(stmt);
}

// An opening as the main window's button makes it: the list prepared, the window shown, and the
// event loop run until the grid has painted.
void BM_OpenOfferList(benchmark::State& state) {
    OfferFirm firm(kManyOffers);
    TfrmNabidky& window = firm.Window();
    QWidget* grid = window.grNabidky->viewport();
    for (auto _ : state) {
        if (!OpenUntilPainted(&window, grid,
                              [&] { PrepareOfferList(window, TOfferListMode::Browse, false); }))
            state.SkipWithError("the offer list painted nothing");
        benchmark::DoNotOptimize(window.List().RecordCount());
    }
}

void ScrollToEnd(benchmark::State& state, int offers) {
    OfferFirm firm(offers);
    TfrmNabidky& window = firm.Window();
    window.show();
    PrepareOfferList(window, TOfferListMode::Browse, false);
    QApplication::processEvents();
    for (auto _ : state) {
        window.List().Last();
        window.grNabidky->repaint();
        window.List().First();
        window.grNabidky->repaint();
    }
    window.hide();
}

void BM_ScrollEndFew(benchmark::State& state) { ScrollToEnd(state, kFewOffers); }
void BM_ScrollEndMany(benchmark::State& state) { ScrollToEnd(state, kManyOffers); }

BENCHMARK(BM_RawSelect)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenOfferList)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ScrollEndFew)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScrollEndMany)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunWithRatios(
        argc, argv,
        {{"offerlist_open_10000_offers_vs_raw_select", "BM_OpenOfferList", "BM_RawSelect", 1.5},
         {"offerlist_scroll_to_end_10000_vs_100_offers", "BM_ScrollEndMany", "BM_ScrollEndFew", 1.5}});
}
