// Cost of importing 50 000 price-list items from a text file (the items written and priced as new,
// in one transaction) against the plainest load of the same file into the same table of the same
// firm database: the file read and its lines split at the separator, one prepared INSERT per line
// binding the five fields (the two prices read as numbers), one transaction, the sqlite3 C API
// alone. Within 3 times.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ImportBenchFirm.h"
#include "Ratio.h"
#include "platform/db/JetFunctions.h"

namespace {

constexpr int kItems = 50000;
constexpr double kLimit = 3.0;

std::unique_ptr<ImportFirm> g_firm;

void BM_ImportItems(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_firm->ClearItems();
        state.ResumeTiming();
        if (g_firm->Import() != 0) state.SkipWithError("the import failed");
    }
}

// The fields of a line, between its start and its end, at each ';'.
int SplitLine(const char* from, const char* to, const char* fields[], int lengths[], int most) {
    int count = 0;
    const char* start = from;
    for (const char* p = from;; ++p) {
        if (p == to || *p == ';') {
            if (count < most) {
                fields[count] = start;
                lengths[count] = static_cast<int>(p - start);
                ++count;
            }
            if (p == to) return count;
            start = p + 1;
        }
    }
}

double DecimalComma(const char* text, int length) {
    char number[64];
    const int n = std::min(length, static_cast<int>(sizeof number) - 1);
    for (int i = 0; i < n; ++i) number[i] = text[i] == ',' ? '.' : text[i];
    number[n] = 0;
    return std::strtod(number, nullptr);
}

void RawLoad() {
    QFile file(g_firm->CsvPath());
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray bytes = file.readAll();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_firm->FirmPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        std::abort();
    // The table's text columns are kept in the program's order; the engine needs it to write them.
    RegisterJetFunctions(db);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(
            db, "INSERT INTO Zasoby (Katalog, Popis, TextMJ, NakCena, PrCenaBDPH) VALUES (?, ?, ?, ?, ?)", -1,
            &insert, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    bool header = true;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        const char* to = eol > p && eol[-1] == '\r' ? eol - 1 : eol;
        if (header || to == p) {
            header = false;
            p = eol + 1;
            continue;
        }
        const char* fields[5] = {};
        int lengths[5] = {};
        SplitLine(p, to, fields, lengths, 5);
        for (int i = 0; i < 3; ++i) sqlite3_bind_text(insert, i + 1, fields[i], lengths[i], SQLITE_STATIC);
        sqlite3_bind_double(insert, 4, DecimalComma(fields[3], lengths[3]));
        sqlite3_bind_double(insert, 5, DecimalComma(fields[4], lengths[4]));
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
        p = eol + 1;
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

void BM_RawLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_firm->ClearItems();
        state.ResumeTiming();
        RawLoad();
    }
}

// Each side's fastest of five runs: on a virtual machine the same run of either varies by a third
// from one repetition to the next (page faults, the neighbours' load), and the fastest is the
// figure least disturbed by it, as in the other benchmarks.
void FastestOfFive(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", RatioMinimum);
}
BENCHMARK(BM_RawLoad)->Apply(FastestOfFive);
BENCHMARK(BM_ImportItems)->Apply(FastestOfFive);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_firm = std::make_unique<ImportFirm>(kItems);
    RunWithRatios(argc, argv, {{"import_50000_items_vs_raw_load", "BM_ImportItems", "BM_RawLoad", kLimit}});
    std::printf("last run: reading %.0f ms, phase I %.0f ms, phase II %.0f ms\n", g_phaseOne / 1e6,
                (g_phaseTwo - g_phaseOne) / 1e6, (g_end - g_phaseTwo) / 1e6);
    g_firm.reset();
    return 0;
}
