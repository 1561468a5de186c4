/*
 * Tests the import of accounting documents from a fake file server into the firm's offers
 * (Nabidky) and their items (NabPolozky). Each test starts from the demo firm, builds a fresh
 * TMoneyData set under the folder "m" and installs its server. Documents and stock cards are added
 * to that set, then Run calls ImportAccountingDocuments with new tables and a recording protocol.
 * Afterwards the test reads the stored rows back by SQL, and reads the protocol lines and their
 * kinds. Every Run also checks that the server has no table left open. The last test reads
 * definition texts alone, without the fixture.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QTextDocument>
#include <cmath>
#include <limits>

#include "common/ScriptedDialogs.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/Working.h"
#include "import/ImportMoney.h"
#include "import/ImportRun.h"
#include "import/MoneyFixture.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/RichText.h"

namespace {

// Protocol that keeps each line with its kind, keeps each progress position, and can raise the
// session's cancel flag at a chosen position, as a user's cancel would during a run.
class TRecordedProtocol : public IImportProtocol {
public:
    // lines and kinds grow together in AddProtocolLine, so index i of one belongs to index i of
    // the other; KindOf depends on that.
    QStringList lines;
    std::vector<TProtocolKind> kinds;
    // Empty unless a test sets it; it is asked about each position passed to SetProgress.
    std::function<bool(int position)> cancelAt;
    // Every position the run reported, in order; the cancel test compares the whole sequence, the
    // final reset included.
    std::vector<int> positions;

    void AddProtocolLine(const QString& text, TProtocolKind kind) override {
        lines << text;
        kinds.push_back(kind);
    }
    void SetProgressMax(int) override {}
    void SetProgress(int position) override {
        positions.push_back(position);
        // The empty check matters: calling an empty std::function throws std::bad_function_call.
        if (cancelAt && cancelAt(position)) Session().WorkingCancelled = true;
    }
    // A fixed maximum of 100; SetProgressMax is ignored, so the run's own maximum never reaches
    // the tests.
    int ProgressMax() const override { return 100; }
    // Kind of the first line equal to the given text.
    TProtocolKind KindOf(const QString& line) const {
        const auto i = lines.indexOf(line);
        // A line never recorded answers RemoveLast, so an expectation of Red on a missing line
        // fails instead of reading past the list.
        return i < 0 ? TProtocolKind::RemoveLast : kinds[static_cast<size_t>(i)];
    }
};

class ImportMoneyTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
        // Each test gets its own empty data set; tests that need other contents replace money_ and
        // install its server again.
        money_ = std::make_unique<TMoneyData>(Folder() + "m");
        installed_ = money_->server.Install();
        // Cleared so that the cancel flag cannot leak from one test into the next run.
        Session().WorkingCancelled = false;
    }
    void TearDown() override {
        // The installed server goes first, while the base fixture is still set up.
        installed_.reset();
        ProgramFixture::TearDown();
    }

    // Only the two paths and ImportPC are set; every other member keeps TAccountingDefinition's
    // defaults.
    TAccountingDefinition Definition(bool withPrices) const {
        TAccountingDefinition d;
        d.YearPath = money_->year;
        d.AgendaPath = money_->agenda;
        d.ImportPC = withPrices;
        return d;
    }
    // Runs the import on fresh tables, as a new wizard does; true when it failed.
    bool Run(bool withPrices, TRecordedProtocol& protocol) {
        // New tables on every call, so a second run learns of the documents stored by the first
        // one only from the database.
        TAccountingTables tables;
        const bool failed = ImportAccountingDocuments(Definition(withPrices), tables, protocol);
        // Checked after every run, failed or not; the message names each table still open.
        EXPECT_TRUE(money_->server.StillOpen().isEmpty())
            << money_->server.StillOpen().join(", ").toStdString();
        return failed;
    }
    // First column of the first row, or a null QVariant when the query returns no row.
    QVariant Value(const QString& sql) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    // An empty result gives a null QVariant, which converts to 0.
    int Count(const QString& sql) { return Value(sql).toInt(); }
    // One row as column → value.
    QVariantMap Row(const QString& sql) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL(sql);
        q.Open();
        QVariantMap row;
        if (!q.IsEmpty())
            for (int i = 0; i < q.FieldCount(); ++i) row[q.Fields()[i]->FieldName()] = q.Fields()[i]->Value();
        return row;
    }
    // Answers 0 when no offer has the number, because the null value converts to 0.
    int OfferId(const QString& doklad) {
        return Value("SELECT ID FROM Nabidky WHERE Doklad = '" + doklad + "'").toInt();
    }

    std::unique_ptr<TMoneyData> money_;
    // The loop tests reset this before they replace money_, then install the new data set's
    // server.
    std::unique_ptr<TFakeBFServer::TInstalled> installed_;
};

// The summary line the run ends with: kMoneyImported followed by the count of documents stored.
QString Imported(int n) { return QString::fromUtf8(kMoneyImported) + QString::number(n); }

}  // namespace

TEST_F(ImportMoneyTest, OnlyOpenDocumentsOfTheKindThatAreNewAreImportedAndARepeatImportsNothing) {
    // A document number the demo firm already holds; document 5 uses it in lower case.
    const QString existing = Value("SELECT MIN(Doklad) FROM Nabidky").toString();
    ASSERT_FALSE(existing.isEmpty());
    money_->Add({1, "OBJ-001"});
    money_->Add({2, "OBJ-002", "N", 1});   // settled
    money_->Add({3, "FA-003", "F"});       // another kind
    money_->Add({4, "OBJ-004", "n"});      // the kind in lower case is the same kind
    money_->Add({5, existing.toLower()});  // the firm has it, in other letters
    money_->Add({6, "   "});               // no number
    money_->Add({7, "OBJ-001"});           // the same number twice in the source
    // Each of the seven documents gets one item, so the item count rises by exactly the number of
    // documents stored: 2 here, documents 1 and 4.
    for (int cislo = 1; cislo <= 7; ++cislo) money_->Add({cislo, 1, "Jistič B16", 85, 2});
    const int offers = Count("SELECT COUNT(*) FROM Nabidky");
    const int items = Count("SELECT COUNT(*) FROM NabPolozky");

    TRecordedProtocol first;
    // ImportPC is on; a failed run would answer true.
    EXPECT_FALSE(Run(true, first));
    EXPECT_EQ(first.lines.last(), Imported(2));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), offers + 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky WHERE Doklad IN ('OBJ-001', 'OBJ-004')"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NabPolozky"), items + 2);
    // The first of two documents with one number is the one imported.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM NabPolozky WHERE CisloNab = " + QString::number(OfferId("OBJ-001"))), 1);

    TRecordedProtocol second;
    // The same source again, with new tables: every document is now either filtered out or already
    // held by the firm.
    EXPECT_FALSE(Run(true, second));
    EXPECT_EQ(second.lines.last(), Imported(0));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), offers + 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NabPolozky"), items + 2);
    // Apart from the summary, both runs write the same lines, so the second run reports the same
    // skips in the same order.
    EXPECT_EQ(first.lines.mid(0, first.lines.size() - 1), second.lines.mid(0, second.lines.size() - 1));
}

TEST_F(ImportMoneyTest, TheHeaderCarriesTheDocumentAndTheCurrentUser) {
    money_->Add({1, "OBJ-001"});
    TRecordedProtocol protocol;
    ASSERT_FALSE(Run(true, protocol));
    const QVariantMap h = Row("SELECT * FROM Nabidky WHERE Doklad = 'OBJ-001'");
    ASSERT_FALSE(h.isEmpty());
    // The header that Add builds for document 1, rebuilt here so that the expected field values
    // come from the same source.
    const QVariantMap source = MoneyHeader({1, "OBJ-001"});
    // Each pair maps an offer column to the source field copied into it unchanged, as text.
    const std::pair<const char*, const char*> kCopied[] = {
        {"Popis", "Popis"},     {"ZpPlatby", "PlatPodm"},  {"Doprava", "Doprava"},
        {"Zakazka", "Zakazka"}, {"AdrNazev", "O_NazevOb"}, {"AdrUlice", "O_UliceOb"},
        {"AdrPsc", "O_PscOb"},  {"AdrMisto", "O_MestoOb"}, {"AdrICO", "A_ICO"},
        {"AdrDIC", "A_DIC"},    {"AdrKontakt", "A_Jmeno"}, {"Poznamka", "Poznamka"}};
    for (const auto& [column, field] : kCopied) {
        SCOPED_TRACE(column);
        EXPECT_EQ(h.value(column).toString(), source.value(field).toString());
    }
    // The issue date is stored as an OLE date number.
    EXPECT_DOUBLE_EQ(h.value("DatVystaveni").toDouble(), DateTimeToOle(QDate(2026, 11, 30)));
    EXPECT_TRUE(h.value("DatPlatnosti").isNull());  // "Vyridit do" 0 is no date
    EXPECT_TRUE(h.value("DatVyrizeni").isNull());
    EXPECT_EQ(h.value("AdrCislo").toInt(), 0);
    EXPECT_EQ(h.value("IDStav").toInt(), 0);
    EXPECT_EQ(h.value("Nadpis").toString(), QString::fromUtf8(kMoneyOfferHeading));
    EXPECT_DOUBLE_EQ(h.value("SazDPHZakl").toDouble(), 21);
    EXPECT_DOUBLE_EQ(h.value("SazDPHSniz").toDouble(), 12);
    EXPECT_EQ(h.value("NabZaok").toInt(), FirmSettings().RoundOfferTotal);
    EXPECT_DOUBLE_EQ(h.value("Celkem").toDouble(), 4105.45);
    EXPECT_DOUBLE_EQ(h.value("CelkemBDPH").toDouble(), 3100.5);
    // The author and the last editor are both the user who runs the import.
    EXPECT_EQ(h.value("VytvorID").toInt(), Session().CurrentUser.UzivID);
    EXPECT_EQ(h.value("UpravID").toInt(), Session().CurrentUser.UzivID);
    EXPECT_EQ(h.value("Vytvoril").toString(), Session().CurrentUser.Jmeno);
    EXPECT_FALSE(h.value("Zamek").toBool());
    EXPECT_FALSE(h.value("Archivovano").toBool());
    // The texts are rich text in Arial 9 that reads back to the document's lines.
    const QString rtf = h.value("TextPred").toString();
    // TextPred holds RTF built in Arial, size 18 half-points (9 pt), with the Central European
    // charset 238.
    EXPECT_TRUE(IsRtfText(rtf));
    EXPECT_TRUE(rtf.contains("Arial"));
    EXPECT_TRUE(rtf.contains("\\fs18"));
    EXPECT_TRUE(rtf.contains("\\fcharset238"));
    QTextDocument back;
    // Converted back to a document, the RTF's plain text must give the source's two lines.
    ASSERT_TRUE(RtfToDocument(rtf, back));
    EXPECT_EQ(back.toPlainText(), QString::fromUtf8("Objednáváme u Vás:\nkabely a jističe"));
}

TEST_F(ImportMoneyTest, WithPricesTheItemsArePricedByTheCalculatorsAndASetKeepsOnlyItsHead) {
    money_->Add({1, "OBJ-001"});
    // Item 1 refers to stock card 101, whose purchase price is 15.1 in warehouse 1.
    money_->Add({1, 1, "Kabel CYKY-J 3x1,5", 25, 100, 0, 0, 21, 101});
    // A price with VAT (code 4), a discount, no stock card.
    money_->Add({1, 2, "Svítidlo LED 36 W", 121, 2, 4, 10});
    // A set: its head and two parts.
    money_->Add({1, 3, "Sada jističů", 500, 1, 0, 0, 0, 102, 0, "S"});
    // Parts of the set (their last argument is 3); none of them is stored.
    money_->Add({1, 4, "Jistič B10", 150, 1, 0, 0, 21, 0, 3});
    money_->Add({1, 5, "Jistič B16", 160, 1, 0, 0, 21, 0, 3});
    // The next document's item follows in the index and must not be taken.
    money_->Add({2, "OBJ-002", "F"});
    money_->Add({2, 1, "Cizí položka", 1, 1});
    money_->AddCard(1, 101, 15.1);
    money_->AddCard(1, 102, 300);
    // The item's purchase price must come from warehouse 1's card (15.1), not from this card (99).
    money_->AddCard(2, 101, 99);  // another warehouse's card of the same number

    TRecordedProtocol protocol;
    ASSERT_FALSE(Run(true, protocol));
    const QString warning =
        QString::fromUtf8(kMoneySetWarning) + "OBJ-001" + QString::fromUtf8(kMoneySetWarningEnd);
    // One red warning for the set, naming the document, and written once only.
    EXPECT_EQ(protocol.lines.count(warning), 1);
    EXPECT_EQ(protocol.KindOf(warning), TProtocolKind::Red);

    const int id = OfferId("OBJ-001");
    const QString of = " FROM NabPolozky WHERE CisloNab = " + QString::number(id);
    // Three stored rows: the cable, the lamp and the set's head; the two parts are dropped.
    ASSERT_EQ(Count("SELECT COUNT(*)" + of), 3);
    // One row of expected NabPolozky values; each named member matches the column of the same
    // name.
    struct Case {
        int poradi;
        double NakCena, ProdCena, Sleva, PocetMJ, ProdCenaPo, PCBDPHMJ, PCSDPHMJ, PCBDPHPOL, PCSDPHPOL,
            VyseDPHPol, ZiskPol, Marze, Rabat, SazbaDPH;
        bool SDPH;
    };
    // A price with VAT loses its VAT by the four-place coefficient, as on the item card: 108.9 at
    // 21 % is 89.995 without VAT.
    const Case kCases[] = {
        {1, 15.1, 25, 0, 100, 25, 25, 30.25, 2500, 3025, 525, 990, 65.56, 39.6, 21, false},
        {2, 0, 121, 10, 2, 108.9, 89.995, 108.9, 179.99, 217.8, 37.81, 179.99, 0, 100, 21, true},
        {3, 300, 500, 0, 1, 500, 500, 500, 500, 500, 0, 200, 66.67, 40, 0, false},
    };
    // Item 1 traced: 25 × 100 = 2500 without VAT, 3025 with 21 %, so 525 VAT. The profit is (25 −
    // 15.1) × 100 = 990. The margin is 9.9 / 15.1 = 65.56 % and the discount from the sale price
    // is 9.9 / 25 = 39.6 %. The set's head: 500 − 300 = 200 profit, 200/300 = 66.67 %, 200/500 =
    // 40 %.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.poradi);
        const QVariantMap r = Row("SELECT *" + of + " AND Poradi = " + QString::number(c.poradi));
        ASSERT_FALSE(r.isEmpty());
        const std::pair<const char*, double> kNumbers[] = {
            {"NakCena", c.NakCena},       {"ProdCena", c.ProdCena},     {"Sleva", c.Sleva},
            {"PocetMJ", c.PocetMJ},       {"ProdCenaPo", c.ProdCenaPo}, {"PCBDPHMJ", c.PCBDPHMJ},
            {"PCSDPHMJ", c.PCSDPHMJ},     {"PCBDPHPOL", c.PCBDPHPOL},   {"PCSDPHPOL", c.PCSDPHPOL},
            {"VyseDPHPol", c.VyseDPHPol}, {"ZiskPol", c.ZiskPol},       {"Marze", c.Marze},
            {"Rabat", c.Rabat},           {"SazbaDPH", c.SazbaDPH}};
        for (const auto& [column, expected] : kNumbers)
            EXPECT_NEAR(r.value(column).toDouble(), expected, 1e-9) << column;
        EXPECT_EQ(r.value("SDPH").toBool(), c.SDPH);
        EXPECT_EQ(r.value("Zaok").toInt(), 1);
        EXPECT_EQ(r.value("MJ").toString(), "ks");
        EXPECT_EQ(r.value("CisloKarty").toInt(), 0);
    }
    // No part of the set is stored under its own name.
    EXPECT_EQ(Count("SELECT COUNT(*)" + of + " AND Popis LIKE 'Jistič%'"), 0);
    const QVariantMap h = Row("SELECT * FROM Nabidky WHERE ID = " + QString::number(id));
    // The header sums its items: the profit is 990 + 179.99 + 200 = 1369.99, and the purchase
    // total is 15.1 × 100 + 0 + 300 = 1810.
    EXPECT_NEAR(h.value("Zisk").toDouble(), 990 + 179.99 + 200, 1e-9);
    EXPECT_NEAR(h.value("CelkemNC").toDouble(), 1510 + 0 + 300, 1e-9);
}

TEST_F(ImportMoneyTest, WithoutPricesTheSalePriceBecomesThePurchasePriceAndNothingIsPriced) {
    money_->Add({1, "OBJ-001"});
    money_->Add({1, 1, "Lišta vkládací 20x20", 12.5, 3, 4, 5, 21, 101});
    // Each product is rounded to hundredths before it is added: 0.999 counts as 1.
    money_->Add({1, 2, "Svorka WAGO", 0.333, 3});
    money_->AddCard(1, 101, 7);
    // Without prices the stock cards are not needed at all.
    QFile::remove(money_->Cards() + ".dat");

    TRecordedProtocol protocol;
    ASSERT_FALSE(Run(false, protocol));
    EXPECT_FALSE(protocol.lines.contains("SkSezZas"));
    const int id = OfferId("OBJ-001");
    const QVariantMap h = Row("SELECT * FROM Nabidky WHERE ID = " + QString::number(id));
    // 12.5 × 3 = 37.5, plus 0.333 × 3 = 0.999 rounded to 1.00, which gives 38.5.
    EXPECT_NEAR(h.value("CelkemNC").toDouble(), 38.5, 1e-9);
    EXPECT_DOUBLE_EQ(h.value("Zisk").toDouble(), 0);
    EXPECT_DOUBLE_EQ(h.value("Celkem").toDouble(), 0);
    EXPECT_DOUBLE_EQ(h.value("CelkemBDPH").toDouble(), 0);
    const QVariantMap r =
        Row("SELECT * FROM NabPolozky WHERE Poradi = 1 AND CisloNab = " + QString::number(id));
    // The item's source price 12.5 is stored as the purchase price, and no sale price is stored.
    EXPECT_DOUBLE_EQ(r.value("NakCena").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(r.value("PocetMJ").toDouble(), 3);
    EXPECT_DOUBLE_EQ(r.value("SazbaDPH").toDouble(), 21);
    EXPECT_FALSE(r.value("SDPH").toBool());
    // Every priced column stays zero, because no calculator runs when ImportPC is off.
    for (const char* column : {"ProdCena", "Sleva", "ProdCenaPo", "PCBDPHMJ", "PCSDPHMJ", "PCBDPHPOL",
                               "PCSDPHPOL", "VyseDPHMJ", "VyseDPHPol", "ZiskMJ", "ZiskPol", "Marze", "Rabat"})
        EXPECT_DOUBLE_EQ(r.value(column).toDouble(), 0) << column;
}

// Each case breaks one file, table, index or the server itself. The run must then fail with red
// lines at the end of the protocol, and no offer may be stored.
TEST_F(ImportMoneyTest, AFileOrTableThatFailsStopsTheRunBeforeAnythingIsWritten) {
    const QString items = money_->Items(), cards = money_->Cards(), headers = money_->Headers();
    struct Case {
        const char* name;
        std::function<void(TMoneyData&)> arrange;
        QString redLine;
        QString secondRedLine;
    };
    const QString u = QString::fromUtf8(kMoneyOpenFailed);
    const Case kCases[] = {
        {"headers missing",
         [&](TMoneyData&) { QFile::remove(headers + ".dat"); },
         QString::fromUtf8(kMoneyFileMissing) + headers + ".dat" + QString::fromUtf8(kMoneyFileMissingEnd),
         {}},
        {"stock cards missing",
         [&](TMoneyData&) { QFile::remove(cards + ".dat"); },
         QString::fromUtf8(kMoneyFileMissing) + cards + ".dat" + QString::fromUtf8(kMoneyFileMissingEnd),
         {}},
        {"items do not open", [&](TMoneyData& m) { m.server.unopenable << items; }, u + items + ".dat", {}},
        {"no index on the items",
         [&](TMoneyData& m) { m.server.noIndex << items; },
         QString::fromUtf8(kMoneyIndexFailed) + items + ".dat",
         {}},
        {"no index on the stock cards",
         [&](TMoneyData& m) { m.server.noIndex << cards; },
         QString::fromUtf8(kMoneyIndexFailed) + cards + ".dat",
         {}},
        // Without the server the files are not even looked for: a missing one is not what stops the
        // run on this computer.
        {"no server",
         [&](TMoneyData&) {
             // The factory now yields no table, as if no server were present; the headers' file is
             // also removed to show that the missing file is not what the run reports.
             CreateBFTable = [] { return std::unique_ptr<TBFTable>(); };
             QFile::remove(headers + ".dat");
         },
         QString::fromUtf8(kMoneyHeading), QString::fromUtf8(kMoneyNoServer)},
    };
    const int offers = Count("SELECT COUNT(*) FROM Nabidky");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The old server goes before money_ is replaced; each case starts from one document with
        // one item.
        installed_.reset();
        money_ = std::make_unique<TMoneyData>(Folder() + "m");
        money_->Add({1, "OBJ-001"});
        money_->Add({1, 1, "Jistič B16", 85, 2});
        installed_ = money_->server.Install();
        c.arrange(*money_);
        TRecordedProtocol protocol;
        EXPECT_TRUE(Run(true, protocol));
        const QStringList expectedEnd =
            c.secondRedLine.isEmpty() ? QStringList{c.redLine} : QStringList{c.redLine, c.secondRedLine};
        // Only the last lines are compared: one red line, or for "no server" the heading followed
        // by the no-server line.
        EXPECT_EQ(protocol.lines.mid(protocol.lines.size() - expectedEnd.size()), expectedEnd);
        EXPECT_EQ(protocol.kinds.back(), TProtocolKind::Red);
        // The offer count is unchanged in every case.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), offers);
    }
}

TEST_F(ImportMoneyTest, ACancelKeepsTheDocumentsImportedUpToTheNextCheck) {
    for (int cislo = 1; cislo <= 12; ++cislo) {
        // Numbers padded to three digits: 5 becomes "OBJ-005".
        money_->Add({cislo, QString("OBJ-%1").arg(cislo, 3, 10, QChar('0'))});
        money_->Add({cislo, 1, "Jistič B16", 85, 2});
    }
    const int offers = Count("SELECT COUNT(*) FROM Nabidky");
    TRecordedProtocol protocol;
    // The bar moves after every fifth document, so a cancel raised at position 5 is seen after
    // document 5 and before document 6.
    protocol.cancelAt = [](int position) { return position == 5; };
    // A cancelled run is not a failure.
    EXPECT_FALSE(Run(true, protocol));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), offers + 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky WHERE Doklad = 'OBJ-005'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky WHERE Doklad = 'OBJ-006'"), 0);
    EXPECT_EQ(protocol.lines.last(), Imported(5));
    // The run clears the cancel flag it acted on.
    EXPECT_FALSE(Session().WorkingCancelled);
    // The bar moved every fifth document and was reset at the end.
    EXPECT_EQ(protocol.positions, (std::vector<int>{0, 5, 0}));
}

TEST_F(ImportMoneyTest, AWriteTheDatabaseRefusesEndsTheRunAsAFailureWithTheServerTablesClosed) {
    money_->Add({1, "OBJ-001"});
    money_->Add({1, 1, "Jistič B16", 85, 2});
    money_->Add({2, "OBJ-002"});
    // Quantity 50 is what the trigger below refuses, so only this document's item is hit.
    money_->Add({2, 1, "Kabel CYKY 3x2,5", 24, 50});
    // The second document's item is refused after its header went in.
    ASSERT_EQ(sqlite3_exec(MainData().ADOConAgenda.Handle(),
                           "CREATE TRIGGER fail BEFORE INSERT ON NabPolozky WHEN NEW.PocetMJ = 50 "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const int offers = Count("SELECT COUNT(*) FROM Nabidky");
    TRecordedProtocol protocol;
    // The write refusal must end the run as a failure.
    EXPECT_TRUE(Run(true, protocol));  // Run also checks that no server table is left open
    EXPECT_TRUE(protocol.lines.last().startsWith(QString::fromUtf8(kRunSaveError)))
        << protocol.lines.last().toStdString();
    // In Czech: the engine's own words stay in the program's log.
    EXPECT_FALSE(protocol.lines.last().contains("disk full"));
    // The protocol carries the program's own Czech message instead of the engine's text.
    EXPECT_TRUE(protocol.lines.last().contains(QString::fromUtf8("Databáze příkaz nepřijala")));
    EXPECT_EQ(protocol.kinds.back(), TProtocolKind::Red);
    EXPECT_NE(protocol.lines.last(), Imported(1));
    // The documents stored before the refusal stay whole; of the refused one not even its header
    // stays: an offer is stored with its items or not at all.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), offers + 1);
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM NabPolozky WHERE CisloNab = " + QString::number(OfferId("OBJ-001"))), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky WHERE Doklad = 'OBJ-002'"), 0);
    // The trigger is dropped once the checks are done.
    ASSERT_EQ(sqlite3_exec(MainData().ADOConAgenda.Handle(), "DROP TRIGGER fail", nullptr, nullptr, nullptr),
              SQLITE_OK);
}

// Documents with a value the firm cannot hold are left out whole, each with a red line naming the
// document, the field and the value; the documents around them go in as before.
TEST_F(ImportMoneyTest, ADocumentWithAValuePastTheLimitsIsRefusedWholeAndTheOthersGoIn) {
    // Dates outside the range the firm accepts: one after year 29278, one before year 100.
    const double kYear29279 = DateTimeToOle(QDate(29279, 1, 1));
    const double kYear99 = DateTimeToOle(QDate(99, 12, 31));
    const double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool withPrices;
        std::function<void(QVariantMap& header, QVariantMap& item)> spoil;
        // The first 30 characters, an ellipsis and the length, as the protocol shortens a long
        // text.
        QString doklad;     // the refused document's number as the line names it
        const char* where;  // the item and field the line names, empty for none
        const char* value;
    };
    // 64 characters, while the column holds at most 10.
    const QString longNumber = QString(64, 'N');
    const Case kCases[] = {
        {"number of 64", true, [&](QVariantMap& h, QVariantMap&) { h["Doklad"] = longNumber; },
         QString::fromUtf8("„NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN…“ (64 znaků)"), "pole „Doklad“",
         "(64 znaků): Text má 64 znaků, sloupec jich pojme nejvýše 10."},
        {"total 1E20", true, [](QVariantMap& h, QVariantMap&) { h["Celkem"] = 1e20; }, "„OBJ-BAD“",
         "pole „Celkem“", "hodnota 1E20: Částka"},
        {"base 1E20", true, [](QVariantMap& h, QVariantMap&) { h["Zaklad22"] = -1e20; }, "„OBJ-BAD“",
         "pole „Zaklad22“", "hodnota -1E20: Částka"},
        {"VAT of the header 1E12", false, [](QVariantMap& h, QVariantMap&) { h["SazbaDPH2"] = 1e12; },
         "„OBJ-BAD“", "pole „SazbaDPH2“", "je větší"},
        {"date in the year 29 279", true, [&](QVariantMap& h, QVariantMap&) { h["Vystaveno"] = kYear29279; },
         "„OBJ-BAD“", "pole „Vystaveno“", "leží mimo rozsah"},
        {"date before the year 100", false, [&](QVariantMap& h, QVariantMap&) { h["Vyridit do"] = kYear99; },
         "„OBJ-BAD“", "pole „Vyridit do“", "leží mimo rozsah"},
        {"line 1E30 with prices", true, [](QVariantMap&, QVariantMap& i) { i["SlevaZakl"] = 1e30; },
         "„OBJ-BAD“", "položka 1 „Kabel CYKY 3x2,5“, pole „SlevaZakl“", "hodnota 1E30: Částka"},
        {"line 1E30 without prices", false, [](QVariantMap&, QVariantMap& i) { i["SlevaZakl"] = 1e30; },
         "„OBJ-BAD“", "položka 1 „Kabel CYKY 3x2,5“, pole „SlevaZakl“", "hodnota 1E30"},
        {"price infinite", true, [&](QVariantMap&, QVariantMap& i) { i["SlevaZakl"] = -kInf; }, "„OBJ-BAD“",
         "pole „SlevaZakl“", "minus nekonečno"},
        {"quantity 1E30", false, [](QVariantMap&, QVariantMap& i) { i["PocetMJ"] = 1e30; }, "„OBJ-BAD“",
         "pole „PocetMJ“", "hodnota 1E30"},
        {"VAT of an item 150", true, [](QVariantMap&, QVariantMap& i) { i["Sazba DPH"] = 150; }, "„OBJ-BAD“",
         "pole „Sazba DPH“", "nejvýše 100"},
        {"VAT of an item -50", false, [](QVariantMap&, QVariantMap& i) { i["Sazba DPH"] = -50; }, "„OBJ-BAD“",
         "pole „Sazba DPH“", "nejméně 0"},
        {"a line past the range from values within it", true,
         [](QVariantMap&, QVariantMap& i) {
             // Each value is within the limits, but the line's amount, 1e10 × 1e6 = 1e16, is not.
             i["SlevaZakl"] = 1e10;
             i["PocetMJ"] = 1e6;
         },
         "„OBJ-BAD“", "položka 1 „Kabel CYKY 3x2,5“", "je větší"},
        {"purchase price of the stock card 1E20", true,
         [](QVariantMap&, QVariantMap& i) { i["Cislo Zas."] = 666; }, "„OBJ-BAD“", "pole „Posl.N.Cen“",
         "hodnota 1E20"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        installed_.reset();
        money_ = std::make_unique<TMoneyData>(Folder() + "m");
        money_->Add({1, "OBJ-OK1"});
        money_->Add({1, 1, "Jistič B16", 85, 2});
        // The bad document's header and first item are built, spoiled and pushed straight into the
        // server files; its second item goes through Add.
        QVariantMap header = MoneyHeader({2, "OBJ-BAD"});
        QVariantMap item = MoneyItem({2, 1, "Kabel CYKY 3x2,5", 24, 50});
        c.spoil(header, item);
        money_->server.files[money_->Headers()].push_back(header);
        money_->server.files[money_->Items()].push_back(item);
        money_->Add({2, 2, "Svorka WAGO", 3, 10});
        money_->Add({3, "OBJ-OK3"});
        money_->Add({3, 1, "Jistič B10", 80, 1});
        money_->AddCard(1, 666, 1e20);
        installed_ = money_->server.Install();
        const int offers = Count("SELECT COUNT(*) FROM Nabidky");
        const int items = Count("SELECT COUNT(*) FROM NabPolozky");

        TRecordedProtocol protocol;
        EXPECT_FALSE(Run(c.withPrices, protocol));
        // The refusal text with an empty second argument serves as a substring to filter the
        // protocol by.
        const QString refused = QString::fromUtf8(kMoneyDocumentRefused).arg(c.doklad, QString());
        const QStringList red = protocol.lines.filter(refused);
        ASSERT_EQ(red.size(), 1) << protocol.lines.join("\n").toStdString();
        EXPECT_EQ(protocol.KindOf(red[0]), TProtocolKind::Red);
        for (const char* part : {c.where, c.value})
            EXPECT_TRUE(red[0].contains(QString::fromUtf8(part)))
                << red[0].toStdString() << "\n  lacks: " << part;
        // OK1 and OK3 are stored, so the summary reads 2.
        EXPECT_EQ(protocol.lines.last(), Imported(2));
        // Nothing of the refused document; the others whole.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), offers + 2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky WHERE Doklad IN ('OBJ-OK1', 'OBJ-OK3')"), 2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM NabPolozky"), items + 2);
        // Neither of the refused document's items is stored.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM NabPolozky WHERE Popis IN ('Kabel CYKY 3x2,5', 'Svorka WAGO')"),
                  0);
        // The next case imports the same documents anew.
        const QString imported = "SELECT ID FROM Nabidky WHERE Doklad IN ('OBJ-OK1', 'OBJ-OK3')";
        // Items before headers, so the next case finds neither offer already in the firm and
        // stores both again.
        MainData().ADOConAgenda.Execute("DELETE FROM NabPolozky WHERE CisloNab IN (" + imported + ")");
        MainData().ADOConAgenda.Execute("DELETE FROM Nabidky WHERE ID IN (" + imported + ")");
    }
}

// A text longer than its column is cut at a character boundary, and control characters are left
// out of a one-line text; the protocol says which field of which document.
TEST_F(ImportMoneyTest, TextsAreFittedToTheirColumnsAndTheProtocolSaysWhatWasDone) {
    // One character that takes two UTF-16 units in a QString.
    const QString emoji = QString::fromUtf8("😀");
    QVariantMap header = MoneyHeader({1, "OBJ-001"});
    // Cutting at 50 units would split the emoji, so the text is cut to the 49 letters a.
    header["O_NazevOb"] = QString(49, 'a') + emoji + "b";
    // A CR LF pair inside the text and a trailing NUL.
    header["Poznamka"] = QString::fromUtf8("dodat\r\ndo pátku") + QChar(0);
    QVariantMap item = MoneyItem({1, 1, "Kabel", 24, 50});
    item["Popis"] = QString(60, 'k');
    // A BEL control character in a one-line text; removing it leaves "ks".
    item["MJ"] = QStringLiteral("k") + QChar(7) + QStringLiteral("s");
    money_->server.files[money_->Headers()].push_back(header);
    money_->server.files[money_->Items()].push_back(item);

    TRecordedProtocol protocol;
    ASSERT_FALSE(Run(true, protocol));
    EXPECT_EQ(protocol.lines.last(), Imported(1));
    const QVariantMap h = Row("SELECT * FROM Nabidky WHERE Doklad = 'OBJ-001'");
    // Only the 49 letters remain; the emoji and the "b" are gone.
    EXPECT_EQ(h.value("AdrNazev").toString(), QString(49, 'a'));
    // A memo keeps its line breaks; the NUL goes.
    EXPECT_EQ(h.value("Poznamka").toString(), QString::fromUtf8("dodat\r\ndo pátku"));
    const QVariantMap r =
        Row("SELECT * FROM NabPolozky WHERE CisloNab = " + QString::number(OfferId("OBJ-001")));
    // 60 letters cut to the column's 50.
    EXPECT_EQ(r.value("Popis").toString(), QString(50, 'k'));
    EXPECT_EQ(r.value("MJ").toString(), "ks");
    // Builds a protocol note for document OBJ-001 with the given place.
    auto note = [](const QString& where) {
        return QString::fromUtf8(kMoneyTextFitted).arg("OBJ-001", where);
    };
    const QString cut = QString::fromUtf8(" – zkrácen na %1 znaků");
    const QString cleaned = QString::fromUtf8(" – vynechány řídicí nebo poškozené znaky");
    // Each fitted field gets its own note. An item is named by its position and by its text
    // shortened to 30 characters.
    for (const QString& line :
         {note(QString::fromUtf8("pole „O_NazevOb“") + cut.arg(50)),
          note(QString::fromUtf8("pole „Poznamka“") + cleaned),
          note(QString::fromUtf8("položka 1 „kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk…“ (60 znaků), pole „Popis“") +
               cut.arg(50)),
          note(QString::fromUtf8("položka 1 „kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk…“ (60 znaků), pole „MJ“") +
               cleaned)})
        EXPECT_TRUE(protocol.lines.contains(line)) << line.toStdString() << "\n"
                                                   << protocol.lines.join("\n").toStdString();
}

// Reads definition texts on their own, with no database and no server.
TEST(ImportMoneyDefinitionTest, TheKeysAreReadWithTheirDefaults) {
    struct Case {
        const char* text;
        const char* year;
        const char* agenda;
        bool importPC;
        const char* kind;
    };
    // An empty text gives ImportPC true and kind "N". Paths get a trailing slash, and backslashes
    // become slashes. Keys match in any case, and lines may end with LF alone. "0" and "False"
    // switch ImportPC off, while "nevim" leaves it on. An empty kind falls back to "N", and " z "
    // becomes "Z". The unknown key DataPath is ignored.
    const Case kCases[] = {
        {"", "", "", true, "N"},
        {"YearPath=/data/money/2026\r\nAgendaPath=/data/money/\r\nImportPC=0\r\nDruhDokl=o",
         "/data/money/2026/", "/data/money/", false, "O"},
        {"yearpath=C:\\Money\\Data\\2026\nImportPC=nevim\nDruhDokl=\nDataPath=X", "C:/Money/Data/2026/", "",
         true, "N"},
        {"ImportPC=False\r\nDruhDokl= z ", "", "", false, "Z"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const TAccountingDefinition d = ReadAccountingDefinition(QString::fromUtf8(c.text));
        EXPECT_EQ(d.YearPath, QString::fromUtf8(c.year));
        EXPECT_EQ(d.AgendaPath, QString::fromUtf8(c.agenda));
        EXPECT_EQ(d.ImportPC, c.importPC);
        EXPECT_EQ(d.DruhDokl, QString::fromUtf8(c.kind));
    }
}
