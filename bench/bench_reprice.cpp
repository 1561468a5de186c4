// Cost of repricing 50 000 items with a set value through the wizard's own run (both phases: the value
// written with the run's mark, then every marked item recalculated through the silent item card)
// against what a programmer would write by hand for the same result: one pass of the plain SQLite API
// that reads the items, adds the amount, prices them with the same price model and writes each with
// one prepared UPDATE, all in one transaction. The two phases read every item twice and write it
// twice, which the loop does once: the engine's work in the run alone comes to about 1.15 times the
// whole loop. Phase two used to let messages through after every item so that the user could stop it
// (another 0.2: letting them through at every 64th item instead brought the run from 2.17 to 2.00 times
// the loop); on a machine whose system calls are costly that pass alone took the run past its limit,
// and phase one, which let them through at every fifth item, cost more still. Both phases now let them
// through once kRunPumpMs have passed, a few times a second whatever the machine: 1.93 to 2.08 times
// the loop, and 2.09 with every system call made costly by tracing the program (3.00 before). The figure
// stays flat only while the price-group rules are read once per run and not once per item (the rule reads of
// one run are printed too).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "BenchFirm.h"
#include "Ratio.h"
#include "app/Main.h"
#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "demo/DbTemplates.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Parameters.h"
#include "platform/text/OleDate.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/Preceneni.h"

namespace {

constexpr int kItems = 50000;

// Counts the statements that read the price-group rules.
int TraceRuleReads(unsigned, void* context, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql && std::strstr(sql, "CenSkupPol")) ++*static_cast<int*>(context);
    return 0;
}

// A statement of the hand-written loop, finalized with it.
struct TStatement {
    TStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~TStatement() { Finish(); }
    void Finish() {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

QString Text(sqlite3_stmt* stmt, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

void BindText(sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// A firm with one sheet of kItems items priced through a price group with two level rules.
class RepriceFirm : public TBenchFirm {
public:
    RepriceFirm() {
        TADOConnection& con = MainData().ADOConAgenda;
        // Filling the firm is no part of the measure: each statement would write the table's
        // change stamp to disk.
        Session().ChangeStampsSuspended = true;
        con.BeginTrans();
        con.Execute("INSERT INTO Sklady (Nazev, Poradi) VALUES ('List', 1)");
        con.Execute("INSERT INTO Skupiny (Sklad, Nazev, Zakladni) VALUES (1, '# Nezařazeno #', True)");
        for (const char* level : {"VIP", "AKCE"})
            con.Execute(
                QString("INSERT INTO CenHlad (Zkratka, Popis, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, "
                        "VychCena) VALUES ('%1', 'x', 5, 0, 1, 0, 0, 0)")
                    .arg(level));
        con.Execute(
            "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
            "VALUES ('MAT', 'x', 1, 0, 1, 0, 0, 0, 0)");
        for (const char* level : {"VIP", "AKCE"})
            con.Execute(
                QString("INSERT INTO CenSkupPol (IDCenSkup, Zkratka, Prevzato, Hodnota, SDPH, Prepocitat, "
                        "Zaok, TypHodnoty, VychCena) VALUES (1, '%1', 1, 5, 0, 1, 0, 0, 0)")
                    .arg(level));
        TParameters params;
        params.AddParameter("Popis");
        params.AddParameter("Cena");
        for (int i = 0; i < kItems; ++i) {
            params.ParamByName("Popis")->Value =
                QStringLiteral("Kabel CYKY 3x%1 – položka č. %2").arg(i % 7 + 1).arg(i);
            params.ParamByName("Cena")->Value = i * 0.5 + 0.25;
            con.Execute(
                "INSERT INTO Zasoby (Sklad, Skupina, Popis, NakCena, Marze, Rabat, TypHodnoty, Prepocitat, "
                "SDPH, "
                "SazbaDPH, Zaok, CenSkupina, Chyba) VALUES (1, 1, :Popis, :Cena, 20, 0, 0, 1, 0, 21, 0, "
                "'MAT', False)",
                params);
        }
        con.CommitTrans();
        Session().ChangeStampsSuspended = false;
    }

    // The wizard's run over the whole price list, adding 1 to every purchase price. Counting the rule
    // reads traces every statement, so the measured runs do not count.
    int Reprice(bool countRuleReads = false) {
        TfrmPreceneni wizard;
        wizard.ResetWizard(TRepriceKind::Scope);
        wizard.chckNastavit->setChecked(true);
        wizard.chckNakCena->setChecked(true);
        wizard.cbxAkceNakCena->setCurrentIndex(static_cast<int>(TRepriceAction::Add));
        wizard.curNakCena->SetValue(1);
        int ruleReads = 0;
        if (countRuleReads)
            sqlite3_trace_v2(MainData().ADOConAgenda.Handle(), SQLITE_TRACE_STMT, TraceRuleReads, &ruleReads);
        // A run the price groups refused would measure nothing.
        if (wizard.RepriceItems() != 0) throw std::runtime_error("the price groups refused the run");
        sqlite3_trace_v2(MainData().ADOConAgenda.Handle(), 0, nullptr, nullptr);
        return ruleReads;
    }
    // The same job by hand on the same connection: the price groups and their rules read once, then
    // one pass over the items that adds 1 to the purchase price, prices the item and writes what
    // the run writes (the item card's price columns, the mark and the cleared flag).
    void HandWritten() {
        sqlite3* db = MainData().ADOConAgenda.Handle();
        std::vector<TPriceGroupRow> groups;
        std::vector<std::vector<TItemLevel>> rules;
        {
            TStatement q(db,
                         "SELECT ID, Zkratka, Vlastni, Prepocitat, TypHodnoty, Marze, Rabat, SDPH, Zaok FROM "
                         "CenSkup");
            while (sqlite3_step(q.stmt) == SQLITE_ROW) {
                TPriceGroupRow g;
                g.ID = sqlite3_column_int(q.stmt, 0);
                g.Zkratka = Text(q.stmt, 1);
                g.Vlastni = sqlite3_column_int(q.stmt, 2) != 0;
                g.Prepocitat = sqlite3_column_int(q.stmt, 3) != 0;
                g.TypHodnoty = sqlite3_column_int(q.stmt, 4);
                g.Marze = sqlite3_column_double(q.stmt, 5);
                g.Rabat = sqlite3_column_double(q.stmt, 6);
                g.SDPH = sqlite3_column_int(q.stmt, 7) != 0;
                g.Zaok = sqlite3_column_int(q.stmt, 8);
                groups.push_back(g);
                rules.emplace_back();
            }
        }
        {
            TStatement q(
                db,
                "SELECT IDCenSkup, Zkratka, SDPH, Hodnota, TypHodnoty, VychCena, Zaok, Prepocitat FROM "
                "CenSkupPol ORDER BY IDCenSkup");
            while (sqlite3_step(q.stmt) == SQLITE_ROW)
                for (size_t g = 0; g < groups.size(); ++g) {
                    if (groups[g].ID != sqlite3_column_int(q.stmt, 0)) continue;
                    TItemLevel r;
                    r.Zkratka = Text(q.stmt, 1);
                    r.SDPH = sqlite3_column_int(q.stmt, 2) != 0;
                    r.Hodnota = sqlite3_column_double(q.stmt, 3);
                    r.TypHodnoty = TLevelValueKind(sqlite3_column_int(q.stmt, 4));
                    r.VychCena = TLevelStartPrice(sqlite3_column_int(q.stmt, 5));
                    r.Zaok = sqlite3_column_int(q.stmt, 6);
                    r.Prepocitat = sqlite3_column_int(q.stmt, 7) != 0;
                    rules[g].push_back(r);
                }
        }
        Exec(db, "BEGIN IMMEDIATE");
        TStatement read(
            db,
            "SELECT ID, Chyba, Zaok, Prepocitat, SazbaDPH, SDPH, NakCena, Marze, Rabat, TypHodnoty, "
            "PrCenaSDPH, PrCenaBDPH, CenSkupina, CenHlad1, CenHlad2, CenHlad3, PrCenaSDPH1, "
            "PrCenaSDPH2, PrCenaSDPH3, PrCenaBDPH1, PrCenaBDPH2, PrCenaBDPH3 FROM Zasoby");
        TStatement write(
            db,
            "UPDATE Zasoby SET NakCena = ?1, PrCenaSDPH = ?2, PrCenaBDPH = ?3, SDPH = ?4, "
            "SazbaDPH = ?5, Nakladova = 0, Zaok = ?6, Marze = ?7, Rabat = ?8, CenSkupina = ?9, "
            "Prepocitat = ?10, Chyba = 0, TypHodnoty = ?11, PrCenaSDPH1 = ?12, PrCenaBDPH1 = ?13, "
            "SDPH1 = ?14, CenHlad1 = ?15, PrCenaSDPH2 = ?16, PrCenaBDPH2 = ?17, SDPH2 = ?18, "
            "CenHlad2 = ?19, PrCenaSDPH3 = ?20, PrCenaBDPH3 = ?21, SDPH3 = ?22, CenHlad3 = ?23, "
            "Znacka = ?24 WHERE ID = ?25");
        const double znacka = Now();
        TItemPriceCalc calc;
        TItemPriceRow item;
        while (sqlite3_step(read.stmt) == SQLITE_ROW) {
            sqlite3_stmt* r = read.stmt;
            item.Chyba = sqlite3_column_int(r, 1) != 0;
            item.Zaok = sqlite3_column_int(r, 2);
            item.Prepocitat = sqlite3_column_int(r, 3) != 0;
            item.SazbaDPH = sqlite3_column_double(r, 4);
            item.SDPH = sqlite3_column_int(r, 5) != 0;
            item.NakCena = static_cast<double>(static_cast<long double>(sqlite3_column_double(r, 6)) + 1);
            item.Marze = sqlite3_column_double(r, 7);
            item.Rabat = sqlite3_column_double(r, 8);
            item.TypHodnoty = sqlite3_column_int(r, 9);
            item.PrCenaSDPH = sqlite3_column_double(r, 10);
            item.PrCenaBDPH = sqlite3_column_double(r, 11);
            item.CenSkupina = Text(r, 12);
            for (int i = 0; i < 3; ++i) {
                item.CenHlad[i] = Text(r, 13 + i);
                item.PrCenaSDPHSlot[i] = sqlite3_column_double(r, 16 + i);
                item.PrCenaBDPHSlot[i] = sqlite3_column_double(r, 19 + i);
            }
            calc.LoadPrices(item);
            std::vector<TItemLevel> levels;
            QString group;
            for (size_t g = 0; g < groups.size(); ++g)
                if (!item.CenSkupina.isEmpty() &&
                    groups[g].Zkratka.compare(item.CenSkupina, Qt::CaseInsensitive) == 0) {
                    group = groups[g].Zkratka;
                    if (!groups[g].Vlastni) calc.ImposeGroupSettings(groups[g], item);
                    levels = calc.BuildLevels(rules[g], item);
                    break;
                }
            calc.RecalcItemPrices(TRecalcKind::FromPurchase);
            calc.RecalcItemPrices(TRecalcKind::SecondVariant);
            calc.RecalcItemPriceLevels(levels);
            TFixedLevelSlot fixed[3];
            TItemPriceCalc::FixedLevelSlots(levels, fixed);

            sqlite3_stmt* w = write.stmt;
            const bool sdph = calc.SDPH;
            sqlite3_bind_double(w, 1, static_cast<double>(calc.NakCena));
            sqlite3_bind_double(w, 2, static_cast<double>(sdph ? calc.ProdCena : calc.PrCenaDruha));
            sqlite3_bind_double(w, 3, static_cast<double>(sdph ? calc.PrCenaDruha : calc.ProdCena));
            sqlite3_bind_int(w, 4, sdph);
            sqlite3_bind_double(w, 5, static_cast<double>(calc.SazbaDPH));
            sqlite3_bind_int(w, 6, calc.Zaok);
            sqlite3_bind_double(w, 7, static_cast<double>(calc.Marze));
            sqlite3_bind_double(w, 8, static_cast<double>(calc.Rabat));
            BindText(w, 9, group);
            sqlite3_bind_int(w, 10, calc.Prepocitat);
            sqlite3_bind_int(w, 11, static_cast<int>(calc.TypHodnoty));
            for (int i = 0; i < 3; ++i) {
                sqlite3_bind_double(w, 12 + 4 * i, fixed[i].PrCenaSDPH);
                sqlite3_bind_double(w, 13 + 4 * i, fixed[i].PrCenaBDPH);
                sqlite3_bind_int(w, 14 + 4 * i, fixed[i].SDPH);
                BindText(w, 15 + 4 * i, fixed[i].CenHlad);
            }
            sqlite3_bind_double(w, 24, znacka);
            sqlite3_bind_int(w, 25, sqlite3_column_int(r, 0));
            sqlite3_step(w);
            sqlite3_reset(w);
        }
        read.Finish();
        write.Finish();
        Exec(db, "COMMIT");
    }
};

std::unique_ptr<RepriceFirm> g_firm;

void BM_Reprice(benchmark::State& state) {
    for (auto _ : state) g_firm->Reprice();
}

void BM_HandWritten(benchmark::State& state) {
    for (auto _ : state) g_firm->HandWritten();
}

BENCHMARK(BM_HandWritten)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Reprice)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", RatioMinimum)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_firm = std::make_unique<RepriceFirm>();
    const int result = RunWithRatios(
        argc, argv, {{"reprice_50000_items_vs_handwritten_loop", "BM_Reprice", "BM_HandWritten", 2.3}});
    std::printf("price-group rule reads per run: %d\n", g_firm->Reprice(true));
    g_firm.reset();
    return result;
}
