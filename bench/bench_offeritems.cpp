// Cost of big offers:
// - adding items to an offer by keys from a file, 2 000 keys against 200 (each key a price-list item
//   of its own, the offer shown in its card): linear growth is 10. Each key costs its lookup and its
//   item's pricing whatever the offer already holds; the items are ordered, numbered and summed once
//   per run. The price list's keys are read once per run, which a run of 200 keys pays as well;
// - saving an offer of 2 000 items after one of them was changed, against one of 200: linear growth
//   is 10. The save writes every stored item with one prepared statement and tells the card's grid
//   nothing until it is done;
// - the same save of 2 000 items against a plain prepared-statement loop of the sqlite3 C API that
//   writes the same 2 000 rows in one transaction. The save also writes the header, finds the rows
//   the card no longer holds, requeries the offer list and takes the history's snapshots of the
//   header and the items, none of which the loop does.
// - setting one margin on all the items of an offer of 2 000 items against one of 200 (the bulk margin
//   card): linear growth is 10. Each item is judged against the sums the run keeps and the totals are
//   summed once, not by walking the offer for every item; the rows are taken in their order without
//   the card's grid hearing of each step (it repainted itself at every row, about 1 ms an item: 2.3 s
//   for 2 000 items against 0.10 s now);
// The times are those of the run and of the save alone (the card's opening and closing, and the
// reading of the offer, are no part of them).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "BenchFirm.h"
#include "Ratio.h"
#include "app/Main.h"
#include "core/FirmSettings.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "demo/DbTemplates.h"
#include "offers/ItemsImportFileParser.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/SlevaKarta.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Parameters.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kFewItems = 200;
constexpr int kManyItems = 2000;
constexpr int kPriceListItems = 5000;

QString Key(int i) { return QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0')); }

using TClock = std::chrono::steady_clock;
double Seconds(TClock::time_point since) {
    return std::chrono::duration<double>(TClock::now() - since).count();
}

// A firm with a price list of kPriceListItems items and two stored offers of kFewItems and
// kManyItems items.
class OfferItemsFirm : public TBenchFirm {
public:
    OfferItemsFirm() {
        TADOConnection& con = MainData().ADOConAgenda;
        FirmSettings().AskOnLeavingOffer = false;
        // Filling the firm is no part of the measure: each statement would write the table's
        // change stamp to disk.
        Session().ChangeStampsSuspended = true;
        con.BeginTrans();
        con.Execute("INSERT INTO Sklady (Nazev, Poradi) VALUES ('List', 1)");
        con.Execute("INSERT INTO Skupiny (Sklad, Nazev, Zakladni) VALUES (1, '# Nezařazeno #', True)");
        TParameters item;
        item.AddParameter("Popis");
        item.AddParameter("Katalog");
        item.AddParameter("Cena");
        for (int i = 0; i < kPriceListItems; ++i) {
            item.ParamByName("Popis")->Value =
                QStringLiteral("Kabel CYKY 3x%1 – položka č. %2").arg(i % 7 + 1).arg(i);
            item.ParamByName("Katalog")->Value = Key(i);
            item.ParamByName("Cena")->Value = i * 0.5 + 0.25;
            con.Execute(
                "INSERT INTO Zasoby (Sklad, Skupina, Popis, Katalog, NakCena, PrCenaBDPH, PrCenaSDPH, Marze, "
                "Rabat, TypHodnoty, Prepocitat, SDPH, SazbaDPH, Zaok, CenSkupina, TextMJ, Chyba) VALUES (1, "
                "1, "
                ":Popis, :Katalog, :Cena, :Cena * 1.2, :Cena * 1.452, 20, 0, 0, 1, 0, 21, 0, '', 'ks', "
                "False)",
                item);
        }
        for (int items : {kFewItems, kManyItems}) {
            con.Execute(
                "INSERT INTO Nabidky (Doklad, Popis, Nadpis, IDStav, SazDPHZakl, SazDPHSniz, NabZaok, "
                "CenHladAdr, Zamek, Archivovano, FlagID) VALUES (:Doklad, 'x', 'Nabídka', 0, 21, 12, 1, 0, "
                "False, False, 0)",
                {{"Doklad", QStringLiteral("NB%1").arg(items)}});
            const int offer = con.LastInsertId();
            offers_.push_back(offer);
            TParameters line;
            for (const char* name : {"CisloNab", "Popis", "Katalog", "Poradi", "PocetMJ", "Cena", "Celkem"})
                line.AddParameter(QString::fromLatin1(name));
            for (int i = 0; i < items; ++i) {
                line.ParamByName("CisloNab")->Value = offer;
                line.ParamByName("Popis")->Value = QStringLiteral("Položka nabídky č. %1").arg(i);
                line.ParamByName("Katalog")->Value = Key(i);
                line.ParamByName("Poradi")->Value = i + 1;
                line.ParamByName("PocetMJ")->Value = i % 9 + 1;
                line.ParamByName("Cena")->Value = i * 0.5 + 10;
                line.ParamByName("Celkem")->Value = (i * 0.5 + 10) * (i % 9 + 1);
                con.Execute(
                    "INSERT INTO NabPolozky (CisloNab, Popis, Katalog, BarCode, Poznamka, Zaok, CisloKarty, "
                    "CisloSkladu, CisloSkup, ProdCena, SDPH, SazbaDPH, Sleva, NakCena, PocetMJ, MJ, "
                    "PCSDPHMJ, "
                    "PCBDPHMJ, PCSDPHPOL, PCBDPHPOL, ZiskMJ, ZiskPol, ProdCenaPo, VyseDPHMJ, VyseDPHPol, "
                    "Poradi, Nakladova, PLU, Zkratka, Marze, CenHladina, Rabat, IgnorHr, Identif, Nadpisova, "
                    "Textova) VALUES (:CisloNab, :Popis, :Katalog, '', '', 0, 0, 0, 0, :Cena, False, 21, 0, "
                    "0, :PocetMJ, 'ks', :Cena * 1.21, :Cena, :Celkem * 1.21, :Celkem, :Cena, :Celkem, :Cena, "
                    ":Cena * 0.21, :Celkem * 0.21, :Poradi, False, '', '', 0, '', 0, False, '', False, "
                    "False)",
                    line);
            }
        }
        con.CommitTrans();
        Session().ChangeStampsSuspended = false;
        MainData().adqNabidky.SetSQL("SELECT * FROM Nabidky ORDER BY ID");
        MainData().adqNabidky.Open();
        card_ = TfrmNabidkaKart::Instance();
    }
    ~OfferItemsFirm() { OfferCardHooks().ShowCard = nullptr; }

    // Adds the items of the first `keys` keys of the price list to an empty offer in its card; the
    // time of the run alone, or with `bulk` of the bulk margin set on all of them after it.
    double AddByKeys(int keys, bool bulk = false) {
        TItemsImportFileParser parser;
        for (int i = 0; i < keys; ++i) {
            parser.Pairs.Append();
            parser.Pairs.FieldByName("KeyValue")->SetAsString(Key(i));
            parser.Pairs.FieldByName("PocetMJValue")->SetAsFloat(i % 9 + 1);
            parser.Pairs.Post();
        }
        TOfferDocument& doc = OfferCardData();
        doc.Reset();
        doc.mtTmpPolozky.SetIndexName("Poradi");
        double seconds = 0;
        QTimer::singleShot(0, card_, [&] {
            TClock::time_point start = TClock::now();
            card_->AddItemsByKeys(parser.Pairs, parser.KeyFieldName());
            if (bulk) {
                start = TClock::now();
                ApplyBulkPriceChange(TBulkMode::Set, TBulkKind::Margin, 30);
                if (OfferCardData().mtTmpPolozky.FieldByName("Marze")->AsFloat() != 30)
                    throw std::runtime_error("the margin was not set");
            }
            seconds = Seconds(start);
            card_->btnStorno->click();
        });
        (void)card_->ShowOffer(doc);
        if (doc.mtTmpPolozky.RecordCount() != keys) throw std::runtime_error("the keys were not all added");
        return seconds;
    }

    // Opens the stored offer of that many items, changes one of its items and saves it; the time of
    // the save alone.
    double SaveAfterOneChange(int items) {
        const int offer = offers_[items == kFewItems ? 0 : 1];
        MainData().adqNabidky.Locate("ID", offer);
        double seconds = 0;
        OfferCardHooks().ShowCard = [&](TOfferDocument& doc) {
            TMemTable& rows = doc.mtTmpPolozky;
            rows.First();
            rows.Edit();
            rows.FieldByName("PocetMJ")->SetAsFloat(rows.FieldByName("PocetMJ")->AsFloat() + 1);
            rows.Post();
            const TClock::time_point start = TClock::now();
            const bool saved = doc.Save();
            seconds = Seconds(start);
            return saved;
        };
        if (EditOffer(false, false)) throw std::runtime_error("the offer did not open");
        return seconds;
    }

    // The same rows written back by hand: one prepared UPDATE of the item columns, in one transaction.
    double HandWritten(int items) {
        sqlite3* db = MainData().ADOConAgenda.Handle();
        const int offer = offers_[items == kFewItems ? 0 : 1];
        const QStringList& columns = OfferItemColumns();
        // The rows are read beforehand, as the card holds them before it saves.
        std::vector<std::vector<QVariant>> rows;
        std::vector<int> ids;
        {
            sqlite3_stmt* read = nullptr;
            const QByteArray sql = QStringLiteral("SELECT ID, %1 FROM NabPolozky WHERE CisloNab = %2")
                                       .arg(columns.join(", "))
                                       .arg(offer)
                                       .toUtf8();
            sqlite3_prepare_v2(db, sql.constData(), -1, &read, nullptr);
            while (sqlite3_step(read) == SQLITE_ROW) {
                ids.push_back(sqlite3_column_int(read, 0));
                std::vector<QVariant> row;
                for (int c = 0; c < columns.size(); ++c) {
                    if (sqlite3_column_type(read, c + 1) == SQLITE_TEXT)
                        row.emplace_back(QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(read, c + 1))));
                    else
                        row.emplace_back(sqlite3_column_double(read, c + 1));
                }
                rows.push_back(std::move(row));
            }
            sqlite3_finalize(read);
        }
        QStringList sets;
        for (const QString& c : columns) sets << c + " = ?";
        const QByteArray sql = ("UPDATE NabPolozky SET " + sets.join(", ") + " WHERE ID = ?").toUtf8();
        const TClock::time_point start = TClock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* write = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &write, nullptr);
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const QVariant& value = rows[r][c];
                const int index = static_cast<int>(c) + 1;
                if (value.typeId() == QMetaType::QString) {
                    const QByteArray text = value.toString().toUtf8();
                    sqlite3_bind_text(write, index, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_double(write, index, value.toDouble());
                }
            }
            sqlite3_bind_int(write, static_cast<int>(columns.size()) + 1, ids[r]);
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(write);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return Seconds(start);
    }

private:
    TfrmNabidkaKart* card_ = nullptr;
    std::vector<int> offers_;
};

std::unique_ptr<OfferItemsFirm> g_firm;

void BM_AddByKeys(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(g_firm->AddByKeys(static_cast<int>(state.range(0))));
}

void BM_BulkMargin(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(g_firm->AddByKeys(static_cast<int>(state.range(0)), true));
}

void BM_SaveOffer(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(g_firm->SaveAfterOneChange(static_cast<int>(state.range(0))));
}

void BM_HandWritten(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(g_firm->HandWritten(static_cast<int>(state.range(0))));
}

void Register(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("min", RatioMinimum)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_firm = std::make_unique<OfferItemsFirm>();
    for (int items : {kFewItems, kManyItems}) {
        Register(benchmark::RegisterBenchmark("BM_AddByKeys", BM_AddByKeys)->Arg(items));
        Register(benchmark::RegisterBenchmark("BM_BulkMargin", BM_BulkMargin)->Arg(items));
        Register(benchmark::RegisterBenchmark("BM_SaveOffer", BM_SaveOffer)->Arg(items));
    }
    Register(benchmark::RegisterBenchmark("BM_HandWritten", BM_HandWritten)->Arg(kManyItems));
    const int result = RunWithRatios(
        argc, argv,
        {{"add_by_keys_2000_vs_200_items", "BM_AddByKeys/2000", "BM_AddByKeys/200", 15, TRatio::kRealTime},
         {"bulk_margin_2000_vs_200_items", "BM_BulkMargin/2000", "BM_BulkMargin/200", 15, TRatio::kRealTime},
         {"offer_save_2000_vs_200_items", "BM_SaveOffer/2000", "BM_SaveOffer/200", 15, TRatio::kRealTime},
         {"offer_save_2000_items_vs_prepared_loop", "BM_SaveOffer/2000", "BM_HandWritten/2000", 12,
          TRatio::kRealTime}});
    g_firm.reset();
    return result;
}
