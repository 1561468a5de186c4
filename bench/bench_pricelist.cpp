// Cost of opening the price-list window on a sheet of 50 000 items until its first screen is painted,
// against what the plain SQLite API takes to read the same rows into memory (one prepared SELECT, every
// value taken into a QVariant as the window holds it, the texts decoded into QStrings): within one and a
// half times, which the window can only reach when it loads the sheet once per opening, sorts it once,
// and its grid reads and paints only the rows on screen.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "ListOpening.h"
#include "Ratio.h"
#include "app/Main.h"
#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "demo/DbTemplates.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Parameters.h"
#include "pricelist/Zasoby.h"
#include "widgets/VnDBGrids.h"

namespace {

constexpr int kItems = 50000;

// A firm with one sheet of kItems items in its basic group, opened in a main window.
class PriceListFirm {
public:
    PriceListFirm() {
        const QString folder = dir_.path() + "/";
        Session().DataFolder = folder;
        Session().LockFolder = folder + "LOCK/";
        QDir().mkpath(Session().LockFolder);
        Session().CurrentFirm = "FIRMA";
        BuildEmptyFirmTemplate(folder + "FIRMA.MDB");
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        TADOConnection& con = MainData().ADOConAgenda;
        con.Open(folder + "FIRMA.MDB");
        // Filling the firm is no part of the measure: each statement would write the table's change
        // stamp to disk.
        Session().ChangeStampsSuspended = true;
        con.BeginTrans();
        con.Execute("INSERT INTO Sklady (Nazev, Poradi) VALUES ('List', 1)");
        con.Execute("INSERT INTO Skupiny (Sklad, Nazev, Zakladni) VALUES (1, '# Nezařazeno #', True)");
        TParameters params;
        params.AddParameter("Popis");
        params.AddParameter("Katalog");
        params.AddParameter("Cena");
        for (int i = 0; i < kItems; ++i) {
            params.ParamByName("Popis")->Value =
                QStringLiteral("Kabel CYKY 3x%1 – položka č. %2").arg(i % 7 + 1).arg(i);
            params.ParamByName("Katalog")->Value = QStringLiteral("KAT-%1").arg(i, 8, 10, QChar(u'0'));
            params.ParamByName("Cena")->Value = i * 0.5 + 0.25;
            con.Execute(
                "INSERT INTO Zasoby (Sklad, Skupina, Popis, Katalog, PrCenaBDPH, PrCenaSDPH, NakCena, Chyba, "
                "Identif, Dostupnost) VALUES (1, 1, :Popis, :Katalog, :Cena, :Cena, :Cena, False, '', 'S')",
                params);
        }
        con.CommitTrans();
        Session().ChangeStampsSuspended = false;
        Session().CurrentSheetId = 1;
        Session().PriceListGroupsShown = false;
        window_ = TfrmZasoby::Instance();
        window_->resize(900, 600);
        sqlite3_prepare_v2(con.Handle(), "SELECT * FROM Zasoby WHERE Sklad=1", -1, &select_, nullptr);
    }
    ~PriceListFirm() {
        sqlite3_finalize(select_);
        MainData().CloseFirmDatasets();
        main_.reset();
        data_.reset();
    }

    // An opening of the window, shown until the grid of items has painted its first screen. False
    // when the grid painted nothing.
    bool OpenWindow() {
        return OpenUntilPainted(window_, window_->grZasoby->viewport(),
                                [&] { window_->OpenPriceList(TPriceListMode::Browse); });
    }
    // The same rows by hand: one prepared SELECT stepped to its end, every value kept as a QVariant.
    size_t RawSelect() {
        ReadRawRows(select_, values_);
        return values_.size();
    }

private:
    QTemporaryDir dir_;
    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;
    TfrmZasoby* window_ = nullptr;
    // The hand-read rows' statement, prepared once, and the rows, kept from run to run as a list
    // window keeps its memory.
    sqlite3_stmt* select_ = nullptr;
    std::vector<QVariant> values_;
};

// Made in main, inside the application's lifetime: the window and its grids need one.
std::unique_ptr<PriceListFirm> g_firm;

PriceListFirm& Firm() { return *g_firm; }

void BM_PriceListOpen(benchmark::State& state) {
    for (auto _ : state)
        if (!Firm().OpenWindow()) state.SkipWithError("the price list painted nothing");
}

void BM_RawSelect(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Firm().RawSelect());
}

BENCHMARK(BM_RawSelect)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PriceListOpen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_firm = std::make_unique<PriceListFirm>();
    const int result = RunWithRatios(
        argc, argv, {{"pricelist_open_50000_items_vs_raw_select", "BM_PriceListOpen", "BM_RawSelect", 1.5}});
    g_firm.reset();
    return result;
}
