// Memory tables as the lists and cards use them, on a Czech text index:
// - FindKey 10 000 times in 100 000 records, against a Czech collation's sort keys searched with
//   std::lower_bound: within twice, which needs every record's key made once, not at each step;
// - deleting every record one by one, and appending records one by one with the index active,
//   at 20 000 and at 200 000 records: ten times the records may cost at most fifteen times the
//   time to delete and twelve times to append, which a list that moves half its length on every
//   change cannot do. An append searches the index, so its floor is n log n: 12.3 for ten times
//   the records if only the search counted, about 11 with the rest of a post, more where the
//   larger table no longer fits the processor's caches.

#include <benchmark/benchmark.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Ratio.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"

namespace {

constexpr int kFindRows = 100000;
constexpr int kFinds = 10000;

// Czech-looking names with accents, "ch" and capitals, in random order; all different, and of the
// same lengths at every count (the number that keeps them apart has six digits), so that a larger
// table is compared with a smaller one on the same work per record, not on longer names.
std::vector<QString> Names(int count, quint32 seed) {
    static const QString kSyllables[] = {
        QString::fromUtf8("cha"), QString::fromUtf8("ře"), QString::fromUtf8("Šo"), QString::fromUtf8("ku"),
        QString::fromUtf8("ná"),  QString::fromUtf8("Že"), QString::fromUtf8("lí"), QString::fromUtf8("vo"),
        QString::fromUtf8("Čer"), QString::fromUtf8("ďa"), QString::fromUtf8("by"), QString::fromUtf8("mů"),
        QString::fromUtf8("Hra"), QString::fromUtf8("st"), QString::fromUtf8("ňo"), QString::fromUtf8("pe")};
    QRandomGenerator rng(seed);
    std::vector<QString> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        QString s;
        const int parts = 2 + static_cast<int>(rng.bounded(3));
        for (int p = 0; p < parts; ++p) s += kSyllables[rng.bounded(16)];
        out.push_back(s + QStringLiteral("%1").arg(i, 6, 10, QChar(u'0')));
    }
    return out;
}

std::unique_ptr<TMemTable> IndexedTable() {
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("Nazev", ftString, 60);
    t->FieldDefs().Add("Cena", ftFloat);
    t->CreateTable();
    t->AddIndex("ixNazev", "Nazev");
    t->SetIndexName("ixNazev");
    return t;
}

void AppendRows(TMemTable& t, const std::vector<QString>& names, int count) {
    TField* id = t.FieldByName("ID");
    TField* nazev = t.FieldByName("Nazev");
    TField* cena = t.FieldByName("Cena");
    for (int i = 0; i < count; ++i) {
        t.Append();
        id->SetValue(i + 1);
        nazev->SetValue(names[static_cast<size_t>(i)]);
        cena->SetValue(i * 1.5);
        t.Post();
    }
}

const std::vector<QString>& FindNames() {
    static const std::vector<QString> names = Names(kFindRows, 11);
    return names;
}

// Every tenth record is searched, in random order.
std::vector<QString> Searched() {
    std::vector<QString> out;
    QRandomGenerator rng(5);
    for (int i = 0; i < kFinds; ++i) out.push_back(FindNames()[rng.bounded(kFindRows)]);
    return out;
}

void BM_MemTableFindKey(benchmark::State& state) {
    auto t = IndexedTable();
    AppendRows(*t, FindNames(), kFindRows);
    const std::vector<QString> searched = Searched();
    for (auto _ : state) {
        for (const QString& s : searched)
            if (!t->FindKey({s})) state.SkipWithError("not found");
    }
    state.SetItemsProcessed(state.iterations() * kFinds);
}

std::string IcuKey(const icu::Collator& collator, const QString& text) {
    const icu::UnicodeString u(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<int32_t>(text.size()));
    std::string key(64, '\0');
    int32_t n =
        collator.getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(n));
        n = collator.getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
    }
    key.resize(static_cast<size_t>(n));
    return key;
}

void BM_IcuSortKeyLowerBound(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("cs"), status));
    if (U_FAILURE(status)) {
        state.SkipWithError("no Czech collation");
        return;
    }
    collator->setStrength(icu::Collator::SECONDARY);
    std::vector<std::string> keys;
    keys.reserve(kFindRows);
    for (const QString& s : FindNames()) keys.push_back(IcuKey(*collator, s));
    std::sort(keys.begin(), keys.end());
    const std::vector<QString> searched = Searched();
    for (auto _ : state) {
        for (const QString& s : searched) {
            const std::string key = IcuKey(*collator, s);
            const auto it = std::lower_bound(keys.begin(), keys.end(), key);
            if (it == keys.end() || *it != key) state.SkipWithError("not found");
        }
    }
    state.SetItemsProcessed(state.iterations() * kFinds);
}

void BM_DeleteEveryRecord(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::vector<QString> names = Names(rows, 3);
    for (auto _ : state) {
        state.PauseTiming();
        auto t = IndexedTable();
        AppendRows(*t, names, rows);
        // From the middle, as a user clearing a filtered list does, not only from an end.
        t->SetRecNo(rows / 2);
        state.ResumeTiming();
        while (!t->IsEmpty()) t->Delete();
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}

void BM_AppendIndexed(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::vector<QString> names = Names(rows, 9);
    for (auto _ : state) {
        state.PauseTiming();
        auto t = IndexedTable();
        state.ResumeTiming();
        AppendRows(*t, names, rows);
        state.PauseTiming();
        if (t->RecordCount() != rows) state.SkipWithError("rows missing");
        t.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_MemTableFindKey)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IcuSortKeyLowerBound)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
// The small table is built ten times per run, so that a run of either size lasts long enough
// for a moment of other work on the machine not to decide it; of five runs the fastest counts.
BENCHMARK(BM_DeleteEveryRecord)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DeleteEveryRecord)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AppendIndexed)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AppendIndexed)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    FindNames();  // made before any timing starts
    return RunWithRatios(
        argc, argv,
        {{"memtable_findkey_vs_icu_lower_bound", "BM_MemTableFindKey", "BM_IcuSortKeyLowerBound", 2.0},
         {"delete_every_record_200k_vs_20k", "BM_DeleteEveryRecord/200000", "BM_DeleteEveryRecord/20000",
          15.0},
         {"append_indexed_200k_vs_20k", "BM_AppendIndexed/200000", "BM_AppendIndexed/20000", 12.0}});
}
