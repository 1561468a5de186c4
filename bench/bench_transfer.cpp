// Cost of importing a transfer file of 20 000 addresses and 5 000 contacts into a firm that holds
// none of them, the way the program does it (the firm connection stamps its changes, the merge is
// one transaction), against the plain engine copying the same rows from the unpacked file into the
// same firm database: one prepared SELECT per table on the file, one prepared INSERT per table on
// the firm, every contact pointed at its address's new ID, one transaction. Within 5 times, in
// processor time as the other benchmarks: both sides wait on the disk for one commit, and change
// stamps written once per row, which only the wall clock would show, are kept out by a test.
//
// And the growth of a price-list import in its codes: a file of ten times the price levels, ten times
// the price groups, or ten times the level rules over ten times the levels, imported again into a
// firm that holds them, against one of a tenth.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "Ratio.h"
#include "core/DataFolder.h"
#include "core/DbSchema.h"
#include "core/Locks.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "demo/DbTemplates.h"
#include "exchange/Synchronization.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/JetFunctions.h"
#include "platform/files/ZipArchive.h"

namespace {

constexpr int kAddresses = 20000;
constexpr int kContacts = 5000;
constexpr double kLimit = 5.0;

QString Guid() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

class TransferFirms {
public:
    TransferFirms() {
        folder_ = dir_.path() + "/";
        Session().ProgramFolder = folder_ + "prog/";
        QDir().mkpath(Session().ProgramFolder + "Res");
        BuildEmptyFirmTemplate(Template());
        Session().PrivateTempFolder = folder_ + "tmp/";
        QDir().mkpath(Session().PrivateTempFolder);
        Session().DataFolder = folder_;
        Session().LockFolder = folder_ + "LOCK/";
        QDir().mkpath(Session().LockFolder);
        Session().CurrentFirm = "FIRMA";

        const QString remotePath = folder_ + "REMOTE.MDB";
        QFile::copy(Template(), remotePath);
        TADOConnection remote;
        remote.Open(remotePath, Session().FirmDbPassword);
        FillRemote(remote);
        TSynchronization exporter(false);
        exporter.Firm = &remote;
        exporter.ExportCenik = false;
        if (!exporter.ExportToFile(TransferFile(), nullptr)) std::abort();
        remote.Close();
        // The baseline reads the database the import unpacks, ready unpacked.
        TZipError error;
        if (ZipExtract(TransferFile(), folder_ + "unpacked/", {QString::fromLatin1(kSyncDataFileName)},
                       &error) < 0)
            std::abort();
    }

    QString Template() const {
        return Session().ProgramFolder + "Res/" + QString::fromLatin1(kEmptyFirmTemplate);
    }
    QString TransferFile() const { return folder_ + "adresar.dat"; }
    QString Unpacked() const { return folder_ + "unpacked/" + QString::fromLatin1(kSyncDataFileName); }
    QString Firm() const { return folder_ + "FIRMA.MDB"; }
    const QString& Folder() const { return folder_; }

    // A firm without addresses, freshly made.
    void ResetFirm() {
        QFile::remove(Firm());
        QFile::copy(Template(), Firm());
    }

private:
    static void FillRemote(TADOConnection& con) {
        con.BeginTrans();
        TParameters address;
        for (const char* name : {"Nazev", "Ulice", "Misto", "Psc", "Stat", "ICO", "Telefon", "Email", "WWW",
                                 "Poznamka", "DIC", "Znacka", "RepID"})
            address.AddParameter(QString::fromLatin1(name));
        const QString insertAddress =
            "INSERT INTO Adresar (Nazev, Ulice, Misto, Psc, Stat, ICO, Telefon, Email, WWW, Poznamka, DIC, "
            "Znacka, RepID) VALUES (:Nazev, :Ulice, :Misto, :Psc, :Stat, :ICO, :Telefon, :Email, :WWW, "
            ":Poznamka, :DIC, :Znacka, :RepID)";
        TParameters contact;
        for (const char* name : {"TitulPred", "Prijmeni", "Jmeno", "Telefon", "Mobil", "Email", "Funkce",
                                 "Zobrazit", "CisloAdr", "RepID"})
            contact.AddParameter(QString::fromLatin1(name));
        const QString insertContact =
            "INSERT INTO Kontakty (TitulPred, Prijmeni, Jmeno, Telefon, Mobil, Email, Funkce, Zobrazit, "
            "CisloAdr, RepID) VALUES (:TitulPred, :Prijmeni, :Jmeno, :Telefon, :Mobil, :Email, :Funkce, "
            ":Zobrazit, :CisloAdr, :RepID)";
        constexpr int kAddressesPerContact = kAddresses / kContacts;
        for (int i = 0; i < kAddresses; ++i) {
            address.ParamByName("Nazev")->Value =
                QStringLiteral("Stavební firma Dvořák a syn č. %1 s.r.o.").arg(i);
            address.ParamByName("Ulice")->Value = QStringLiteral("Náměstí Míru %1").arg(i % 300 + 1);
            address.ParamByName("Misto")->Value = QStringLiteral("Hradec Králové %1").arg(i % 9);
            address.ParamByName("Psc")->Value = QStringLiteral("500 %1").arg(i % 100, 2, 10, QChar(u'0'));
            address.ParamByName("Stat")->Value = QStringLiteral("Česká republika");
            address.ParamByName("ICO")->Value = QStringLiteral("%1").arg(10000000 + i);
            address.ParamByName("Telefon")->Value = QStringLiteral("+420 495 %1").arg(100000 + i);
            address.ParamByName("Email")->Value = QStringLiteral("info%1@stavby-dvorak.cz").arg(i);
            address.ParamByName("WWW")->Value = QStringLiteral("www.stavby-dvorak%1.cz").arg(i);
            address.ParamByName("Poznamka")->Value =
                QStringLiteral("Odběratel od roku %1.\r\nPlatí do 14 dnů.").arg(1995 + i % 30);
            address.ParamByName("DIC")->Value = QStringLiteral("CZ%1").arg(10000000 + i);
            address.ParamByName("Znacka")->Value = 45000.0 + i / 100.0;
            address.ParamByName("RepID")->Value = Guid();
            con.Execute(insertAddress, address);
            if (i % kAddressesPerContact != 0) continue;
            const qint64 id = con.OpenRowset("SELECT @@IDENTITY")->Value(0, 0).toLongLong();
            contact.ParamByName("TitulPred")->Value = QStringLiteral("Ing.");
            contact.ParamByName("Prijmeni")->Value = QStringLiteral("Novotná %1").arg(i);
            contact.ParamByName("Jmeno")->Value = QStringLiteral("Jiřina");
            contact.ParamByName("Telefon")->Value = QStringLiteral("+420 495 %1").arg(200000 + i);
            contact.ParamByName("Mobil")->Value = QStringLiteral("+420 777 %1").arg(300000 + i);
            contact.ParamByName("Email")->Value = QStringLiteral("novotna%1@stavby-dvorak.cz").arg(i);
            contact.ParamByName("Funkce")->Value = QStringLiteral("nákupčí");
            contact.ParamByName("Zobrazit")->Value = true;
            contact.ParamByName("CisloAdr")->Value = id;
            contact.ParamByName("RepID")->Value = Guid();
            con.Execute(insertContact, contact);
        }
        con.CommitTrans();
    }

    QTemporaryDir dir_;
    QString folder_;
};

std::unique_ptr<TransferFirms> g_firms;

void BM_ImportTransferFile(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_firms->ResetFirm();
        auto firm = std::make_unique<TADOConnection>();
        firm->Open(g_firms->Firm(), Session().FirmDbPassword);
        HookChangeStamps(*firm);
        state.ResumeTiming();
        TSynchronization sync(true);
        sync.Firm = firm.get();
        sync.ImportAdresar = true;
        sync.ImportCenik = false;
        if (!sync.ImportFromFile(g_firms->TransferFile(), nullptr)) state.SkipWithError("the import failed");
        state.PauseTiming();
        firm.reset();
        state.ResumeTiming();
    }
}

// ---- many price levels or price groups ------------------------------------------------------------

// Codes are found by their collation key, not by a search per row: ten times the levels or the
// groups costs about ten times the time, within this limit, where a search per row costs a hundred.
constexpr double kGrowthLimit = 15.0;
constexpr int kFewCodes = 1000;
constexpr int kManyCodes = 10 * kFewCodes;

enum class TCodes { Levels, Groups, Rules };

// Rules of one group in the file of many rules: each on a level of its own.
constexpr int kRulesPerGroup = 10;

// A transfer file of one sheet with `count` price levels (or `count` price groups, each with its rule
// for the one level; or `count` levels and as many rules, kRulesPerGroup to a group, each rule on
// its own level), and a firm that took it once already: importing it again finds every code.
class CodeFirms {
public:
    CodeFirms(TCodes codes, int count) {
        const QString folder = g_firms->Folder() + QString("codes-%1-%2/").arg(int(codes)).arg(count);
        QDir().mkpath(folder);
        file_ = folder + "cenik.dat";
        taken_ = folder + "TAKEN.MDB";
        firm_ = folder + "FIRMA.MDB";
        const QString remotePath = folder + "REMOTE.MDB";
        QFile::copy(g_firms->Template(), remotePath);
        {
            TADOConnection remote;
            remote.Open(remotePath, Session().FirmDbPassword);
            Fill(remote, codes, count);
            TSynchronization exporter(false);
            exporter.Firm = &remote;
            exporter.ExportAdresar = false;
            if (!exporter.ExportToFile(file_, nullptr)) std::abort();
        }
        QFile::copy(g_firms->Template(), taken_);
        TADOConnection firm;
        firm.Open(taken_, Session().FirmDbPassword);
        if (const QString error = Import(firm); !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
    }

    // The firm as it stood after the first import.
    void ResetFirm() const {
        QFile::remove(firm_);
        QFile::copy(taken_, firm_);
    }
    const QString& FirmPath() const { return firm_; }
    // Empty on success, else why the import failed.
    QString Import(TADOConnection& firm) const {
        TSynchronization sync(true);
        sync.Firm = &firm;
        sync.ImportAdresar = false;
        sync.ImportCenik = true;
        return sync.ImportFromFile(file_, nullptr) ? QString() : sync.ErrorText;
    }

private:
    static void Fill(TADOConnection& con, TCodes codes, int count) {
        con.BeginTrans();
        con.Execute("INSERT INTO Sklady (Nazev, RepID) VALUES ('Sklad', :RepID)", {{"RepID", Guid()}});
        const qint64 sheet = con.LastInsertId();
        // A sheet keeps its one basic group, as the sheet card makes it; the import refuses a sheet without.
        con.Execute(
            "INSERT INTO Skupiny (Sklad, Nazev, Zakladni, RepID) VALUES (:Sklad, 'Skupina', True, :RepID)",
            {{"Sklad", sheet}, {"RepID", Guid()}});
        const QString level =
            "INSERT INTO CenHlad (Zkratka, Popis, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, VychCena) "
            "VALUES (:Zkratka, :Popis, 10, 0, 1, 0, 0, 0)";
        if (codes == TCodes::Groups) con.Execute(level, {{"Zkratka", "VO"}, {"Popis", "Velkoobchod"}});
        qint64 group = 0;
        for (int i = 0; i < count; ++i) {
            const QString code = QStringLiteral("Č%1").arg(i, 6, 10, QChar(u'0'));
            if (codes == TCodes::Levels) {
                con.Execute(level, {{"Zkratka", code}, {"Popis", QStringLiteral("Hladina %1").arg(i)}});
                continue;
            }
            if (codes == TCodes::Rules) {
                con.Execute(level, {{"Zkratka", code}, {"Popis", QStringLiteral("Hladina %1").arg(i)}});
                if (i % kRulesPerGroup == 0) {
                    con.Execute(
                        "INSERT INTO CenSkup (Zkratka, Popis, Marze, Rabat, SDPH, Prepocitat, Zaok, Vlastni, "
                        "TypHodnoty) VALUES (:Zkratka, :Popis, 0, 0, 0, 0, 0, 1, 0)",
                        {{"Zkratka", QStringLiteral("S%1").arg(i, 6, 10, QChar(u'0'))},
                         {"Popis", QStringLiteral("Skupina %1").arg(i)}});
                    group = con.LastInsertId();
                }
                con.Execute(
                    "INSERT INTO CenSkupPol (IDCenSkup, Zkratka, Hodnota, SDPH, Prepocitat, Zaok, "
                    "TypHodnoty, "
                    "VychCena, Prevzato) VALUES (:IDCenSkup, :Zkratka, 10, 0, 1, 0, 0, 0, 1)",
                    {{"IDCenSkup", group}, {"Zkratka", code}});
                continue;
            }
            con.Execute(
                "INSERT INTO CenSkup (Zkratka, Popis, Marze, Rabat, SDPH, Prepocitat, Zaok, Vlastni, "
                "TypHodnoty) "
                "VALUES (:Zkratka, :Popis, 20, 0, 0, 1, 0, 0, 0)",
                {{"Zkratka", code}, {"Popis", QStringLiteral("Skupina %1").arg(i)}});
            con.Execute(
                "INSERT INTO CenSkupPol (IDCenSkup, Zkratka, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, "
                "VychCena, Prevzato) VALUES (:IDCenSkup, 'VO', 12, 0, 1, 0, 0, 0, 0)",
                {{"IDCenSkup", con.LastInsertId()}});
        }
        con.CommitTrans();
    }

    QString file_, taken_, firm_;
};

void BM_ImportCodes(benchmark::State& state, TCodes codes) {
    const CodeFirms firms(codes, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        firms.ResetFirm();
        auto firm = std::make_unique<TADOConnection>();
        firm->Open(firms.FirmPath(), Session().FirmDbPassword);
        HookChangeStamps(*firm);
        state.ResumeTiming();
        if (!firms.Import(*firm).isEmpty()) state.SkipWithError("the import failed");
        state.PauseTiming();
        firm.reset();
        state.ResumeTiming();
    }
}
void BM_ImportLevels(benchmark::State& state) { BM_ImportCodes(state, TCodes::Levels); }
void BM_ImportGroups(benchmark::State& state) { BM_ImportCodes(state, TCodes::Groups); }
void BM_ImportRules(benchmark::State& state) { BM_ImportCodes(state, TCodes::Rules); }

// ---- the plain engine ---------------------------------------------------------------------------

sqlite3* OpenRaw(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        std::abort();
    // The firm's text indexes are kept in the program's order; without it the engine cannot write them.
    RegisterJetFunctions(db);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return db;
}

sqlite3_stmt* PrepareRaw(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    return stmt;
}

// "INSERT INTO t (a, b) VALUES (?, ?)" over every column of the file's SELECT but its ID.
std::string InsertOf(sqlite3_stmt* select, const char* table) {
    std::string names, marks;
    for (int c = 1; c < sqlite3_column_count(select); ++c) {
        names += std::string(c > 1 ? ", " : "") + sqlite3_column_name(select, c);
        marks += c > 1 ? ", ?" : "?";
    }
    return std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")";
}

int ColumnNamed(sqlite3_stmt* stmt, const char* name) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        if (sqlite3_stricmp(sqlite3_column_name(stmt, c), name) == 0) return c;
    std::abort();
}

void RawCopy() {
    sqlite3* file = OpenRaw(g_firms->Unpacked());
    sqlite3* firm = OpenRaw(g_firms->Firm());
    sqlite3_exec(firm, "BEGIN", nullptr, nullptr, nullptr);
    std::unordered_map<sqlite3_int64, sqlite3_int64> newIds;

    sqlite3_stmt* addresses = PrepareRaw(file, "SELECT * FROM Adresar");
    sqlite3_stmt* insertAddress = PrepareRaw(firm, InsertOf(addresses, "Adresar"));
    while (sqlite3_step(addresses) == SQLITE_ROW) {
        for (int c = 1; c < sqlite3_column_count(addresses); ++c)
            sqlite3_bind_value(insertAddress, c, sqlite3_column_value(addresses, c));
        if (sqlite3_step(insertAddress) != SQLITE_DONE) std::abort();
        sqlite3_reset(insertAddress);
        newIds[sqlite3_column_int64(addresses, 0)] = sqlite3_last_insert_rowid(firm);
    }
    sqlite3_finalize(insertAddress);
    sqlite3_finalize(addresses);

    sqlite3_stmt* contacts = PrepareRaw(file, "SELECT * FROM Kontakty");
    sqlite3_stmt* insertContact = PrepareRaw(firm, InsertOf(contacts, "Kontakty"));
    const int address = ColumnNamed(contacts, "CisloAdr");
    while (sqlite3_step(contacts) == SQLITE_ROW) {
        for (int c = 1; c < sqlite3_column_count(contacts); ++c) {
            if (c == address)
                sqlite3_bind_int64(insertContact, c, newIds[sqlite3_column_int64(contacts, c)]);
            else
                sqlite3_bind_value(insertContact, c, sqlite3_column_value(contacts, c));
        }
        if (sqlite3_step(insertContact) != SQLITE_DONE) std::abort();
        sqlite3_reset(insertContact);
    }
    sqlite3_finalize(insertContact);
    sqlite3_finalize(contacts);

    if (sqlite3_exec(firm, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(firm);
    sqlite3_close(file);
}

void BM_RawCopy(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_firms->ResetFirm();
        state.ResumeTiming();
        RawCopy();
    }
}

// Fastest of five: a run of a second on a shared machine is slowed by whatever else runs.
void FastestOfFive(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", RatioMinimum);
}
BENCHMARK(BM_RawCopy)->Apply(FastestOfFive);
BENCHMARK(BM_ImportTransferFile)->Apply(FastestOfFive);
BENCHMARK(BM_ImportLevels)->Arg(kFewCodes)->Arg(kManyCodes)->Apply(FastestOfFive);
BENCHMARK(BM_ImportGroups)->Arg(kFewCodes)->Arg(kManyCodes)->Apply(FastestOfFive);
BENCHMARK(BM_ImportRules)->Arg(kFewCodes)->Arg(kManyCodes)->Apply(FastestOfFive);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_firms = std::make_unique<TransferFirms>();
    const int rc = RunWithRatios(
        argc, argv,
        {{"transfer_import_20000_addresses_vs_raw_insert", "BM_ImportTransferFile", "BM_RawCopy", kLimit},
         {"transfer_import_levels_10x_vs_1x", "BM_ImportLevels/" + std::to_string(kManyCodes),
          "BM_ImportLevels/" + std::to_string(kFewCodes), kGrowthLimit},
         {"transfer_import_groups_10x_vs_1x", "BM_ImportGroups/" + std::to_string(kManyCodes),
          "BM_ImportGroups/" + std::to_string(kFewCodes), kGrowthLimit},
         {"transfer_import_rules_over_levels_10x_vs_1x", "BM_ImportRules/" + std::to_string(kManyCodes),
          "BM_ImportRules/" + std::to_string(kFewCodes), kGrowthLimit}});
    g_firms.reset();
    return rc;
}
