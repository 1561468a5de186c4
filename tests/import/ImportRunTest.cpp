#include <gtest/gtest.h>
#include <shapefil.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <cmath>
#include <functional>
#include <limits>

#include "XLSAdapter/XlsTestUtil.h"
#include "common/ErrorDuringWrite.h"
#include "common/ScriptedDialogs.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "import/ImportRun.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/PriceListApi.h"
#include "pricelist/PriceRules.h"

namespace {

// The protocol of a run as lines with their kinds; it can press "Přerušit" at a chosen moment.
class TRecordedProtocol : public IImportProtocol {
public:
    QStringList lines;
    std::vector<TProtocolKind> kinds;
    int maximum = 100;
    // Called on every progress step with the position; answers whether to cancel now.
    std::function<bool(int position)> cancelAt;

    void AddProtocolLine(const QString& text, TProtocolKind kind) override {
        if (kind == TProtocolKind::RemoveLast) {
            lines.removeLast();
            kinds.pop_back();
            return;
        }
        lines << text;
        kinds.push_back(kind);
    }
    void SetProgressMax(int m) override { maximum = m; }
    void SetProgress(int position) override {
        if (cancelAt && cancelAt(position)) Session().WorkingCancelled = true;
    }
    int ProgressMax() const override { return maximum; }
    bool InPhaseTwo() const { return lines.contains(QString::fromUtf8(kItemRunPhaseTwo)); }
};

class ImportRunTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
        Session().WorkingCancelled = false;
    }

    QString WriteCsv(const QString& name, const QString& text) {
        const QString path = PathOf(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return path;
    }
    // Every row of every table of the firm, every column, in key order.
    QStringList DumpFirm() {
        QStringList rows;
        for (const QString& table : MainData().ADOConAgenda.GetTableNames()) {
            rows << "[" + table + "]";
            TADOQuery q(&MainData().ADOConAgenda);
            q.SetSQL("SELECT * FROM " + table);
            q.Open();
            QStringList values;
            for (q.First(); !q.Eof(); q.Next()) {
                QStringList row;
                for (int i = 0; i < q.FieldCount(); ++i) row << q.Fields()[i]->AsString();
                values << row.join('|');
            }
            values.sort();
            rows << values;
        }
        return rows;
    }
    // Every row of the table, every column, in key order: what "exactly as before" compares.
    QStringList Dump(const QString& table) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL("SELECT * FROM " + table + " ORDER BY ID");
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields()[i]->AsString();
            rows << values.join('|');
        }
        return rows;
    }
    QVariant Value(const QString& sql) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    int Count(const QString& sql) { return Value(sql).toInt(); }
    int Id(const QString& table, const QString& name) {
        return Value("SELECT ID FROM " + table + " WHERE Nazev = '" + name + "'").toInt();
    }

    // A definition that reads a CSV file into the group "Kabely a vodiče".
    // Runs a script of several statements on the firm database, as another program would.
    static void Script(const char* sql) {
        sqlite3* db = MainData().ADOConAgenda.Handle();
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    // Nineteen new items K01 to K19 from a text file, more than one batch of new items.
    TImportDefinition NineteenNewItems() {
        QString csv = QString::fromUtf8("Kód;Název;Nakup;Cena\n");
        for (int i = 1; i <= 19; ++i)
            csv += QString("K%1;Položka %1;%1;%2\n").arg(i, 2, 10, QChar('0')).arg(i * 2);
        return ItemDefinition(WriteCsv("c.csv", csv));
    }
    TImportDefinition ItemDefinition(const QString& file) {
        TImportDefinition d;
        d.Source = TImportSourceKind::Text;
        d.FileName = file;
        d.IDListu = Id("Sklady", "Elektroinstalace");
        d.IDSkup = Id("Skupiny", QString::fromUtf8("Kabely a vodiče"));
        d.Items[ifKatalog] = {true, TFieldSource::Column, QString::fromUtf8("Kód"), {}, 0};
        d.Items[ifPopis] = {true, TFieldSource::Column, QString::fromUtf8("Název"), {}, 0};
        d.Items[ifNakCena] = {true, TFieldSource::Column, "Nakup", {}, 0};
        d.Items[ifProdCena] = {true, TFieldSource::Column, "Cena", {}, 0};
        d.Items[ifSazbaDPH] = {true, TFieldSource::Fixed, {}, {}, 21};
        d.Items[ifTextMJ] = {true, TFieldSource::Fixed, {}, "ks", 0};
        return d;
    }
    // A price group that leaves its items their own settings (`own`), or imposes on them its
    // recalculation and its fixed margin.
    static void AddPriceGroup(const char* code, bool own, bool recalculated, int marze) {
        MainData().ADOConAgenda.Execute(
            QString("INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, "
                    "TypHodnoty) VALUES ('%1', 'x', %2, 0, %3, %4, 0, 0, 0)")
                .arg(code)
                .arg(own ? 1 : 0)
                .arg(recalculated ? 1 : 0)
                .arg(marze));
    }
    void Match(TImportDefinition& d, bool createNew) {
        d.Porovnavat = true;
        d.RefField = "KATALOG";
        d.RefDBField = QString::fromUtf8("Kód");
        d.CheckNovaPolozka = createNew;
    }
};

const char* const kCsv =
    "Kód;Název;Nakup;Cena\n"
    "cyky315;Kabel CYKY-J 3x1,5 nový;15,10;25,00\n"
    "NOVY1;Nová položka;10;20\n"
    ";Bez kódu;1;2\n"
    "NOVY1;Nová položka znovu;11;22\n";

}  // namespace

TEST_F(ImportRunTest, AllRowsBecomeNewItemsInTheSheetOfTheChosenGroup) {
    const int before = Count("SELECT COUNT(*) FROM Zasoby");
    TImportDefinition d = ItemDefinition(WriteCsv("cenik.csv", QString::fromUtf8(kCsv)));
    // The definition names another sheet beside the group: the group's own sheet wins.
    const int groupSheet = d.IDListu;
    d.IDListu = Id("Sklady", QString::fromUtf8("Služby"));
    TRecordedProtocol protocol;
    TScriptedDialogs dialogs;
    ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby"), before + 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Znacka IS NOT NULL AND Skupina = " +
                    QString::number(d.IDSkup) + " AND Sklad = " + QString::number(groupSheet)),
              4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Chyba = True"), 0);
    const QStringList expected = {
        "Import ceníku",
        QString::fromUtf8("• zdroj dat: Textový soubor (*.csv)"),
        QString::fromUtf8("• zdrojový soubor: ") + d.FileName,
        QString::fromUtf8("• otevření databáze..."),
        QString::fromUtf8("• zahájen import dat - přidat vše jako nové"),
        QString::fromUtf8("• operace může trvat delší dobu, prosím čekejte..."),
        QString::fromUtf8("• I. fáze - import dat ze zdrojového souboru"),
        QString::fromUtf8(
            "• II. fáze - přepočet cen importovaných záznamů... [počkejte prosím na dokončení]"),
        QString::fromUtf8("• počet záznamů ve zdrojové databázi: 4"),
        QString::fromUtf8("• ceník:"),
        QString::fromUtf8("  + přidáno nových záznamů: 4"),
        QString::fromUtf8("  + zaktualizováno záznamů: 0"),
        QString::fromUtf8("  = počet naimportovaných záznamů celkem: 4")};
    EXPECT_EQ(protocol.lines, expected);
    EXPECT_EQ(protocol.kinds.front(), TProtocolKind::Bold);
    // Prices: the base price without VAT, the second one derived at the imported rate.
    EXPECT_DOUBLE_EQ(Value("SELECT PrCenaSDPH FROM Zasoby WHERE Popis = 'Nová položka'").toDouble(), 24.2);
    EXPECT_EQ(Value("SELECT TextMJ FROM Zasoby WHERE Popis = 'Nová položka'").toString(), "ks");
}

TEST_F(ImportRunTest, MatchingFindsCodesInAnyCaseWarnsOnEmptyReferencesAndKeepsTheFirstMatch) {
    // A second item with the code of an existing one: only the first of the list is updated.
    MainData().ADOConAgenda.Execute(
        "INSERT INTO Zasoby (Sklad, Skupina, Katalog, Popis) VALUES (1, 1, 'CYKY315', 'Druhý kabel')");
    const QString second = Dump("Zasoby").filter("Druhý kabel").join("");
    const int before = Count("SELECT COUNT(*) FROM Zasoby");
    TImportDefinition d = ItemDefinition(WriteCsv("cenik.csv", QString::fromUtf8(kCsv)));
    Match(d, true);
    TRecordedProtocol protocol;
    TScriptedDialogs dialogs;
    ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
    EXPECT_EQ(Value("SELECT Popis FROM Zasoby WHERE Katalog = 'CYKY315' ORDER BY ID").toString(),
              QString::fromUtf8("Kabel CYKY-J 3x1,5 nový"));
    EXPECT_EQ(Dump("Zasoby").filter("Druhý kabel").join(""), second);
    // The list searched is the one before the run: both NOVY1 rows are new items.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'NOVY1'"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby"), before + 3);
    EXPECT_TRUE(
        protocol.lines.contains(QString::fromUtf8("• varování: zdroj. řádek č. 3 - prázdná referenční "
                                                  "položka (Kód)")));
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8(
        "• zahájen import dat - hledat podle (ref. pol.): Katalogu, ref. pol. zdroj. databáze: [Kód]")));
    EXPECT_TRUE(
        protocol.lines.contains(QString::fromUtf8("  - filtr: vypnutý (hledat ref. pol. ve všech listech)")));
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("  + přidáno nových záznamů: 3")));
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("  + zaktualizováno záznamů: 1")));
}

TEST_F(ImportRunTest, UnmatchedRowsAreSkippedWithoutCreateNewAndTextsAreCutToTheirColumns) {
    const QString longName = QString(60, QChar(u'ž'));
    const QString longNote = QString(400, 'n');
    const QString csv = QString::fromUtf8("Kód;Název;Nakup;Cena;Pozn\ncyky315;") + longName + ";1;2;" +
                        longNote + "\nNEEXISTUJE;x;1;2;y\n";
    TImportDefinition d = ItemDefinition(WriteCsv("c.csv", csv));
    d.Items[ifPoznamka] = {true, TFieldSource::Column, "Pozn", {}, 0};
    Match(d, false);
    // Matching without creating needs no target: a vanished group does not stop it.
    d.IDSkup = 999;
    const int before = Count("SELECT COUNT(*) FROM Zasoby");
    TRecordedProtocol protocol;
    TScriptedDialogs dialogs;
    ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby"), before);
    EXPECT_EQ(Value("SELECT Popis FROM Zasoby WHERE Katalog = 'CYKY315'").toString(), longName.left(50));
    EXPECT_EQ(Value("SELECT Poznamka FROM Zasoby WHERE Katalog = 'CYKY315'").toString(), longNote);
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("• počet záznamů ve zdrojové databázi: 2")));
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("  = počet naimportovaných záznamů celkem: 1")));
}

TEST_F(ImportRunTest, CancelOrErrorInEitherPhaseLeavesThePriceListExactlyAsItWas) {
    struct Case {
        const char* name;
        // When to press "Přerušit" (or how the definition fails).
        std::function<bool(const TRecordedProtocol&, int)> cancel;
        bool breakColumn;  // a purchase price that is no number, on the last row
        int result;
        const char* lastLine;
    };
    const Case kCases[] = {
        {"cancel in phase I", [](const TRecordedProtocol& p, int pos) { return !p.InPhaseTwo() && pos == 2; },
         false, 0, kRunCancelled},
        {"cancel in phase II", [](const TRecordedProtocol& p, int pos) { return p.InPhaseTwo() && pos == 2; },
         false, 0, kRunCancelled},
        {"read error", nullptr, true, -1, kItemRunRestored},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QStringList before = DumpFirm();
        QString csv = QString::fromUtf8(kCsv);
        // The last row's purchase price is no number: the run stops after writing three rows.
        if (c.breakColumn) csv.replace(";11;22", ";jedenáct;22");
        TImportDefinition d = ItemDefinition(WriteCsv("c.csv", csv));
        Match(d, true);
        TRecordedProtocol protocol;
        protocol.cancelAt = [&](int pos) { return c.cancel && c.cancel(protocol, pos); };
        TScriptedDialogs dialogs;
        if (QString(c.name).contains("phase I") && !QString(c.name).contains("phase II"))
            dialogs.ExpectQuestion(QString::fromUtf8(kItemRunConfirmStop), true);
        if (QString(c.name).contains("phase II"))
            dialogs.ExpectQuestion(QString::fromUtf8(kItemRunConfirmStopPhaseTwo), true);
        EXPECT_EQ(ImportPriceListItems(d, protocol), c.result);
        dialogs.Verify();
        EXPECT_EQ(DumpFirm(), before);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Chyba = True"), 0);
        EXPECT_EQ(protocol.lines.last(), QString::fromUtf8(c.lastLine));
        // The protocol says what became of the price list, and a cancel in the first phase says
        // what the repair does before it.
        EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8(kItemRunRestored)));
        EXPECT_EQ(protocol.lines.contains(QString::fromUtf8(kItemRunRollback)),
                  QString(c.name) == "cancel in phase I");
        EXPECT_FALSE(protocol.lines.contains(QString::fromUtf8("• ceník:")));
        EXPECT_FALSE(MainData().ADOConAgenda.InTransaction());
        Session().WorkingCancelled = false;
    }
}

TEST_F(ImportRunTest, ACodeRepeatedInTheSourceUpdatesItsItemOnceForEachRow) {
    const QString csv = QString::fromUtf8("Kód;Název;Nakup;Cena\nCYKY315;První;10;20\ncyky315;Druhý;11;22\n");
    TImportDefinition d = ItemDefinition(WriteCsv("c.csv", csv));
    Match(d, true);
    const int before = Count("SELECT COUNT(*) FROM Zasoby");
    TRecordedProtocol protocol;
    TScriptedDialogs dialogs;
    ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby"), before);
    EXPECT_EQ(Value("SELECT Popis FROM Zasoby WHERE Katalog = 'CYKY315'").toString(),
              QString::fromUtf8("Druhý"));
    EXPECT_DOUBLE_EQ(Value("SELECT NakCena FROM Zasoby WHERE Katalog = 'CYKY315'").toDouble(), 11);
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("  + zaktualizováno záznamů: 2")));
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("  = počet naimportovaných záznamů celkem: 2")));
}

// A new item is priced as it is written; phase II prices an updated one from its stored row. An
// existing item that holds nothing but what a new one starts with, updated by the same definition,
// must therefore end with exactly the prices of the new item.
TEST_F(ImportRunTest, NewItemsArePricedAsPhaseTwoPricesAnUpdatedOne) {
    MainData().ADOConAgenda.Execute(
        "UPDATE CenSkup SET Vlastni = False, Marze = 25, Prepocitat = True, Zaok = 1, SDPH = True "
        "WHERE Zkratka = 'STD'");
    struct Case {
        const char* name;
        std::function<void(TImportDefinition&)> set;
    };
    const Case kCases[] = {
        {"own group with level rules, price without VAT",
         [](TImportDefinition& d) {
             d.CheckCenSkup = true;
             d.CenSkupina = "MAT";
             d.CheckPrepocitat = true;
             d.ValuePrepocitat = TImportRecalculate::Yes;
             d.ValuePrepocPodle = TImportValueKind::Margin;
         }},
        {"group imposing its margin, price with VAT",
         [](TImportDefinition& d) {
             d.CheckCenSkup = true;
             d.CenSkupina = "STD";
             d.ProdCenaTypCeny = TImportPriceVat::WithVat;
         }},
        {"imported rabat, rounding to crowns, prices with VAT",
         [](TImportDefinition& d) {
             d.Items[ifHodnota] = {true, TFieldSource::Fixed, {}, {}, 12.5};
             d.TypHodnota = TImportValueKind::Rabat;
             d.CheckPrepocitat = true;
             d.ValuePrepocitat = TImportRecalculate::Yes;
             d.ValuePrepocPodle = TImportValueKind::Rabat;
             d.CheckZaokrouhleni = true;
             d.ValueZaokrouhleni = TImportRounding::WholeCrowns;
             d.CheckTypCeny = true;
             d.ValueTypCeny = TImportPriceVat::WithVat;
         }},
    };
    const QString columns =
        "NakCena, PrCenaSDPH, PrCenaBDPH, SDPH, SazbaDPH, Nakladova, Zaok, Marze, Rabat, CenSkupina, "
        "Prepocitat, "
        "Chyba, TypHodnoty, PrCenaSDPH1, PrCenaBDPH1, SDPH1, CenHlad1, PrCenaSDPH2, PrCenaBDPH2, SDPH2, "
        "CenHlad2, "
        "PrCenaSDPH3, PrCenaBDPH3, SDPH3, CenHlad3";
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString code = QString("DVOJCE%1-").arg(++n);
        QStringList codes = {code + "A", code + "B", code + "C"};
        QString csv = QString::fromUtf8("Kód;Název;Nakup;Cena\n") + codes[0] +
                      QString::fromUtf8(";Kabel;15,10;25,00\n") + codes[1] +
                      QString::fromUtf8(";Jistič;123,45;199,90\n") + codes[2] +
                      QString::fromUtf8(";Montáž;0;450\n");
        // New items are written several rows at a time: 19 rows fill whole batches and leave a
        // shorter one, and a row's values must not stray into its neighbours'.
        for (int i = 1; i <= 16; ++i) {
            codes << code + QString("D%1").arg(i, 2, 10, QChar('0'));
            csv += codes.last() + QString(";Položka %1;%2;%3\n")
                                      .arg(i)
                                      .arg(QString::number(i * 7.3, 'f', 2).replace('.', ','))
                                      .arg(QString::number(i * 11.9 + 3, 'f', 2).replace('.', ','));
        }
        // The twins come first, so matching finds them rather than the new items.
        for (const QString& k : codes)
            MainData().ADOConAgenda.Execute("INSERT INTO Zasoby (Sklad, Skupina, Katalog) VALUES (1, 1, '" +
                                            k + "')");
        const int firstNew = Value("SELECT MAX(ID) FROM Zasoby").toInt() + 1;
        TImportDefinition d = ItemDefinition(WriteCsv("c.csv", csv));
        c.set(d);
        TScriptedDialogs dialogs;
        TRecordedProtocol added;
        ASSERT_EQ(ImportPriceListItems(d, added), 0);
        ASSERT_TRUE(added.lines.contains(QString::fromUtf8("  + přidáno nových záznamů: 19")));
        {
            // In the order of the source, each with its own name and purchase price.
            TADOQuery q(&MainData().ADOConAgenda);
            q.SetSQL(QString("SELECT Katalog, Popis, NakCena FROM Zasoby WHERE ID >= %1 ORDER BY ID")
                         .arg(firstNew));
            q.Open();
            ASSERT_EQ(q.RecordCount(), 19);
            for (int i = 0; i < 19; ++i, q.Next()) {
                EXPECT_EQ(q.FieldByName("Katalog")->AsString(), codes[i]);
                if (i >= 3) {
                    EXPECT_EQ(q.FieldByName("Popis")->AsString(), QString::fromUtf8("Položka %1").arg(i - 2));
                    EXPECT_NEAR(q.FieldByName("NakCena")->AsFloat(), (i - 2) * 7.3, 0.005);
                }
            }
        }
        Match(d, false);
        TRecordedProtocol updated;
        ASSERT_EQ(ImportPriceListItems(d, updated), 0);
        ASSERT_TRUE(updated.lines.contains(QString::fromUtf8("  + zaktualizováno záznamů: 19")));
        for (const QString& k : codes) {
            TADOQuery q(&MainData().ADOConAgenda);
            q.SetSQL("SELECT " + columns + " FROM Zasoby WHERE Katalog = '" + k + "' ORDER BY ID");
            q.Open();
            ASSERT_EQ(q.RecordCount(), 2);
            std::vector<QVariant> twin;
            for (int i = 0; i < q.FieldCount(); ++i) twin.push_back(q.Fields()[i]->Value());
            q.Next();
            for (int i = 0; i < q.FieldCount(); ++i)
                EXPECT_EQ(q.Fields()[i]->Value(), twin[static_cast<size_t>(i)])
                    << k.toStdString() << " " << q.Fields()[i]->FieldName().toStdString();
        }
    }
    // The prices are the recalculated ones, not the imported ones: the group's margin of 25 % on the
    // purchase price, rounded to crowns, with VAT.
    EXPECT_DOUBLE_EQ(
        Value("SELECT PrCenaBDPH FROM Zasoby WHERE Katalog = 'DVOJCE2-B' ORDER BY ID").toDouble(), 154.0);
}

namespace {

// What the item card stores for a base sale price typed in the given VAT kind into an item priced
// with that rounding and rate, recalculated as an item whose own price is of the kind itemWithVat.
std::pair<double, double> CardPrices(double price, bool withVat, bool itemWithVat, TZaok zaok, double rate) {
    TItemPriceCalc card;
    card.SDPH = withVat;
    card.Zaok = int(zaok);
    card.SazbaDPH = rate;
    card.ProdCena = FieldValue(price, kItemPriceDecimals);
    card.RecalcItemPrices(TRecalcKind::SecondVariant);
    TItemPriceRow row;
    row.Zaok = int(zaok);
    row.SazbaDPH = rate;
    row.SDPH = itemWithVat;
    row.PrCenaSDPH = static_cast<double>(withVat ? card.ProdCena : card.PrCenaDruha);
    row.PrCenaBDPH = static_cast<double>(withVat ? card.PrCenaDruha : card.ProdCena);
    TItemPriceCalc item;
    item.LoadPrices(row);
    item.RecalcItemPrices(TRecalcKind::FromPurchase);
    item.RecalcItemPrices(TRecalcKind::SecondVariant);
    return {static_cast<double>(itemWithVat ? item.ProdCena : item.PrCenaDruha),
            static_cast<double>(itemWithVat ? item.PrCenaDruha : item.ProdCena)};
}

}  // namespace

// A price imported in the other VAT kind than the item's own is converted as the card derives its
// second price, rounded as the item is priced (by its price group's rounding when the group imposes
// its settings): the item's own price is then one the card could have shown for the imported one,
// and never an unrounded figure on an item rounded to crowns or tenths.
TEST_F(ImportRunTest, APriceOfTheOtherVatKindIsStoredAsTheItemCardWouldStoreIt) {
    // Two groups that impose their settings, and one whose items keep their own.
    MainData().ADOConAgenda.Execute(
        "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
        "VALUES ('KORUNY', 'Na koruny bez daně', False, False, False, 0, 0, 1, 0), "
        "('DESETNIKY', 'Na desetníky s daní', False, True, False, 0, 0, 2, 0), "
        "('VLASTNI', 'Položky po svém', True, True, False, 0, 0, 1, 0)");
    struct Imposed {
        const char* group;
        bool withVat;
        TZaok zaok;
    };
    const Imposed kImposed[] = {{"KORUNY", false, TZaok::Crowns}, {"DESETNIKY", true, TZaok::Tenths}};
    struct Case {
        const char* name;
        bool isNew;
        const char* price;  // as the source holds it
        bool withVat;       // the kind the definition imports it as
        // The item's own kind and rounding: stored on an updated item, set by the definition on a
        // new one (and on an updated one with roundingByDefinition, over a stored "nezaokrouhlovat").
        bool itemWithVat;
        TZaok zaok;
        bool roundingByDefinition;
        double rate;  // imported, or stored on an updated item; a new item without it has 0
        bool rateImported;
        const char* group;  // set by the definition on a new item, stored on an updated one
        double gross, net;  // what the item ends with
    };
    const Case kCases[] = {
        {"with VAT into an item without, to crowns", true, "27,67", true, false, TZaok::Crowns, false, 21,
         true, "", 28, 23},
        {"with VAT into an item without, to tenths", false, "27,67", true, false, TZaok::Tenths, false, 21,
         true, "", 27.7, 22.9},
        {"with VAT into an item without, not rounded: the card's rounding of the fifth decimal", true,
         "10,07", true, false, TZaok::None, false, 21, true, "", 10.0695, 8.3219},
        {"without VAT into an item with, to crowns", false, "22,869", false, true, TZaok::Crowns, false, 21,
         true, "", 28, 23},
        {"without VAT into an item with, to tenths", true, "22,869", false, true, TZaok::Tenths, false, 21,
         true, "", 27.7, 22.9},
        {"with VAT into an item with: the imported price stays", true, "27,67", true, true, TZaok::Crowns,
         false, 21, true, "", 27.67, 23},
        {"without VAT into an item without: the imported price stays", false, "22,869", false, false,
         TZaok::Crowns, false, 21, true, "", 28, 22.869},
        {"a new item without a rate", true, "22,869", true, false, TZaok::Crowns, false, 0, false, "", 23,
         23},
        {"an updated item's own rate", false, "199,90", true, false, TZaok::Crowns, false, 15, false, "", 200,
         174},
        {"an updated item's rounding set by the definition", false, "27,67", true, false, TZaok::Crowns, true,
         21, true, "", 28, 23},
        {"a group imposing crowns without VAT on a new item", true, "27,67", true, true, TZaok::None, false,
         21, true, "KORUNY", 28, 23},
        {"a group imposing tenths with VAT on an updated item", false, "22,869", false, false, TZaok::Crowns,
         false, 21, true, "DESETNIKY", 27.7, 22.9},
        {"a group whose items keep their own settings", false, "27,67", true, false, TZaok::None, false, 21,
         true, "VLASTNI", 27.6685, 22.8665},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString code = QString("VARIANTA%1").arg(++n);
        if (!c.isNew)
            MainData().ADOConAgenda.Execute(
                QString("INSERT INTO Zasoby (Sklad, Skupina, Katalog, SDPH, Zaok, SazbaDPH, CenSkupina, "
                        "Prepocitat, Chyba) VALUES (1, 1, '%1', %2, %3, %4, '%5', False, False)")
                    .arg(code, c.itemWithVat ? "True" : "False")
                    .arg(int(c.roundingByDefinition ? TZaok::None : c.zaok))
                    .arg(c.rate)
                    .arg(c.group));
        TImportDefinition d = ItemDefinition(WriteCsv(
            "c.csv", QString::fromUtf8("Kód;Název;Nakup;Cena\n") + code + ";Varianta;0;" + c.price + "\n"));
        Match(d, c.isNew);
        d.ProdCenaTypCeny = c.withVat ? TImportPriceVat::WithVat : TImportPriceVat::WithoutVat;
        d.Items[ifSazbaDPH] = {c.rateImported, TFieldSource::Fixed, {}, {}, c.rate};
        if (c.isNew) {
            d.CheckTypCeny = true;
            d.ValueTypCeny = c.itemWithVat ? TImportPriceVat::WithVat : TImportPriceVat::WithoutVat;
            d.CheckCenSkup = *c.group != 0;
            d.CenSkupina = c.group;
        }
        if (c.isNew || c.roundingByDefinition) {
            d.CheckZaokrouhleni = true;
            d.ValueZaokrouhleni = TImportRounding(int(c.zaok));
        }
        TScriptedDialogs dialogs;
        TRecordedProtocol protocol;
        ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
        ASSERT_TRUE(protocol.lines.contains(
            QString::fromUtf8(c.isNew ? "  + přidáno nových záznamů: 1" : "  + zaktualizováno záznamů: 1")));
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL("SELECT PrCenaSDPH, PrCenaBDPH, SDPH, Zaok FROM Zasoby WHERE Katalog = '" + code + "'");
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1);
        const double gross = q.FieldByName("PrCenaSDPH")->AsFloat();
        const double net = q.FieldByName("PrCenaBDPH")->AsFloat();
        EXPECT_NEAR(gross, c.gross, 1e-9);
        EXPECT_NEAR(net, c.net, 1e-9);

        bool itemWithVat = c.itemWithVat;
        TZaok zaok = c.zaok;
        for (const Imposed& g : kImposed)
            if (QString(c.group) == g.group) {
                itemWithVat = g.withVat;
                zaok = g.zaok;
            }
        // The item keeps the kind it is priced in, whatever kind the price came in.
        EXPECT_EQ(q.FieldByName("SDPH")->AsBoolean(), itemWithVat);
        EXPECT_EQ(q.FieldByName("Zaok")->AsInteger(), int(zaok));
        const auto [cardGross, cardNet] =
            CardPrices(QString(c.price).replace(',', '.').toDouble(), c.withVat, itemWithVat, zaok, c.rate);
        EXPECT_DOUBLE_EQ(gross, cardGross);
        EXPECT_DOUBLE_EQ(net, cardNet);
    }
}

// A row the database silently does not take (a new item of a batch, or a matched item's update)
// ends the run restored; the user is told once the run is undone, not while its write holds the
// database for every other station.
TEST_F(ImportRunTest, ARowNotTakenIsToldOnceTheRunIsUndone) {
    struct Case {
        const char* name;
        const char* setup;
        const char* cleanup;
        bool matching;
    };
    const Case kCases[] = {
        {"a new item",
         "CREATE TRIGGER skip BEFORE INSERT ON Zasoby WHEN NEW.Katalog = 'K10' "
         "BEGIN SELECT RAISE(IGNORE); END",
         "DROP TRIGGER skip", false},
        {"a matched item",
         "INSERT INTO Zasoby (Sklad, Skupina, Katalog) VALUES (1, 1, 'K05'); "
         "CREATE TRIGGER skip BEFORE UPDATE ON Zasoby WHEN OLD.Katalog = 'K05' BEGIN SELECT RAISE(IGNORE); "
         "END",
         "DROP TRIGGER skip; DELETE FROM Zasoby WHERE Katalog = 'K05'", true},
    };
    const TImportDefinition d = NineteenNewItems();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Script(c.setup));
        const QStringList before = DumpFirm();
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kItemRunExecuteFailed));
        TRecordedProtocol protocol;
        TImportDefinition run = d;
        if (c.matching) Match(run, true);
        {
            TErrorDuringWrite watch(MainData().ADOConAgenda);
            EXPECT_EQ(ImportPriceListItems(run, protocol), -1);
            EXPECT_FALSE(watch.HeldOpen());
        }
        dialogs.Verify();
        EXPECT_EQ(DumpFirm(), before);
        EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8(kItemRunRestored)));
        ASSERT_NO_FATAL_FAILURE(Script(c.cleanup));
    }
}

TEST_F(ImportRunTest, AWriteRefusedWithinABatchRestoresThePriceListAndSaysSo) {
    // The refused row is the tenth, in the second batch of new items. A refusal by a trigger ends
    // the statement; a conflict ends the whole transaction inside the engine. The recalculation of
    // an updated item and the end of the run write too, and may be refused as well.
    struct Case {
        const char* name;
        const char* setup;
        const char* cleanup;
        bool matching;
        int result;
    };
    const Case kCases[] = {
        {"trigger",
         "CREATE TRIGGER refuse BEFORE INSERT ON Zasoby WHEN NEW.Katalog = 'K10' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "DROP TRIGGER refuse", false, -1},
        {"conflict",
         "CREATE UNIQUE INDEX once ON Zasoby (Katalog) WHERE Katalog = 'K10'; "
         "INSERT INTO Zasoby (Sklad, Skupina, Katalog) VALUES (1, 1, 'K10')",
         "DROP INDEX once; DELETE FROM Zasoby WHERE Katalog = 'K10'", false, -1},
        {"recalculation of an updated item",
         "CREATE TRIGGER refuse BEFORE UPDATE ON Zasoby WHEN OLD.Chyba = 1 AND NEW.Chyba = 0 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END; "
         "INSERT INTO Zasoby (Sklad, Skupina, Katalog, Chyba) VALUES (1, 1, 'K05', 0)",
         "DROP TRIGGER refuse; DELETE FROM Zasoby WHERE Katalog = 'K05'", true, -2},
        {"commit",
         "PRAGMA foreign_keys = ON; "
         "CREATE TABLE Odkaz (Polozka INTEGER REFERENCES Zasoby (ID) DEFERRABLE INITIALLY DEFERRED); "
         "CREATE TRIGGER refuse AFTER INSERT ON Zasoby WHEN NEW.Katalog = 'K10' "
         "BEGIN INSERT INTO Odkaz VALUES (-1); END",
         "DROP TRIGGER refuse; DROP TABLE Odkaz; PRAGMA foreign_keys = OFF", false, -1},
    };
    const TImportDefinition d = NineteenNewItems();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Script(c.setup));
        const QStringList before = DumpFirm();
        TScriptedDialogs dialogs;
        TRecordedProtocol protocol;
        TImportDefinition run = d;
        if (c.matching) Match(run, true);
        EXPECT_EQ(ImportPriceListItems(run, protocol), c.result);
        EXPECT_FALSE(MainData().ADOConAgenda.InTransaction());
        EXPECT_EQ(DumpFirm(), before);
        EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8(kItemRunRestored)));
        bool saidWhy = false;
        for (size_t i = 0; i < protocol.kinds.size(); ++i)
            saidWhy = saidWhy || (protocol.kinds[i] == TProtocolKind::Red &&
                                  protocol.lines[int(i)].startsWith(QString::fromUtf8(kRunSaveError)));
        EXPECT_TRUE(saidWhy) << protocol.lines.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(Script(c.cleanup));
    }
    // The connection goes on as before: the same file imports whole.
    TRecordedProtocol protocol;
    ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog LIKE 'K__'"), 19);
}

TEST_F(ImportRunTest, DecliningTheCancelGoesOnWithTheNextRow) {
    TImportDefinition d = ItemDefinition(WriteCsv("c.csv", QString::fromUtf8(kCsv)));
    TRecordedProtocol protocol;
    protocol.cancelAt = [&](int pos) { return !protocol.InPhaseTwo() && pos == 1; };
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kItemRunConfirmStop), false);
    EXPECT_EQ(ImportPriceListItems(d, protocol), 0);
    EXPECT_FALSE(Session().WorkingCancelled);
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("  + přidáno nových záznamů: 4")));
}

// ... or on a setting the run reads that holds a value no box offers.
TEST_F(ImportRunTest, StopsBeforeReadingOnAMissingTargetFilterOrFile) {
    struct Case {
        const char* name;
        std::function<void(TImportDefinition&)> change;
        QString line;
    };
    const Case kCases[] = {
        {"group gone", [](TImportDefinition& d) { d.IDSkup = 999; }, kItemRunNoTarget},
        {"filter sheet gone",
         [](TImportDefinition& d) {
             d.CheckHledatPouzeV = true;
             d.IDListuHledatV = 999;
         },
         kItemRunNoFilterSheet},
        {"filter group gone",
         [](TImportDefinition& d) {
             d.CheckHledatPouzeV = true;
             d.IDListuHledatV = d.IDListu;
             d.CheckHledatVeSkup = true;
         },
         kItemRunNoFilterGroup},
        {"file gone", [](TImportDefinition& d) { d.FileName += ".missing"; }, kRunFileMissing},
        {"rounding stored as 9",
         [](TImportDefinition& d) {
             d.CheckZaokrouhleni = true;
             d.ChoiceFaults.push_back({TImportChoice::ValueZaokrouhleni, "9"});
         },
         QString::fromUtf8(kItemRunRefused) + ImportChoiceFault(TImportChoice::ValueZaokrouhleni, "9")},
    };
    const QStringList before = Dump("Zasoby");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TImportDefinition d = ItemDefinition(WriteCsv("c.csv", QString::fromUtf8(kCsv)));
        c.change(d);
        TRecordedProtocol protocol;
        EXPECT_EQ(ImportPriceListItems(d, protocol), -1);
        EXPECT_EQ(protocol.lines.last(), c.line);
        EXPECT_EQ(protocol.kinds.back(), TProtocolKind::Red);
    }
    EXPECT_EQ(Dump("Zasoby"), before);
}

// A clerk who may not see purchase prices runs no definition that would set a sale price through
// them: the purchase price, the margin or rabat value, the recalculation by them. Refused before
// anything is read, the reason and the right needed in red; a user with the right runs the same
// definitions, and the clerk still imports sale prices.
TEST_F(ImportRunTest, AClerkWithoutThePurchasePriceRightRunsNoDefinitionThatPricesFromIt) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    AddPriceGroup("VLASTNI", true, true, 0);
    const auto salePricesOnly = [](TImportDefinition& d) { d.Items[ifNakCena].Check = false; };
    struct Case {
        const char* name;
        std::function<void(TImportDefinition&)> change;
        QString reason;  // empty: the clerk runs it too
    };
    const QString values = QString::fromUtf8(kImportPurchaseValues);
    const Case kCases[] = {
        {"purchase-price column", [](TImportDefinition&) {}, values},
        {"margin as a fixed value",
         [&](TImportDefinition& d) {
             salePricesOnly(d);
             d.Items[ifHodnota] = {true, TFieldSource::Fixed, {}, {}, 0};
         },
         values},
        {"rabat from a column",
         [&](TImportDefinition& d) {
             salePricesOnly(d);
             d.TypHodnota = TImportValueKind::Rabat;
             d.Items[ifHodnota] = {true, TFieldSource::Column, "Nakup", {}, 0};
         },
         values},
        {"recalculation by the margin, on new items only",
         [&](TImportDefinition& d) {
             salePricesOnly(d);
             d.CheckNastavNaNove = true;
             d.CheckPrepocitat = true;
             d.ValuePrepocitat = TImportRecalculate::Yes;
         },
         values},
        {"sale prices only", salePricesOnly, {}},
        {"the recalculation switched off",
         [&](TImportDefinition& d) {
             salePricesOnly(d);
             d.CheckPrepocitat = true;
             d.ValuePrepocitat = TImportRecalculate::No;
         },
         {}},
        {"a price group whose items keep their own settings",
         [&](TImportDefinition& d) {
             salePricesOnly(d);
             d.CheckCenSkup = true;
             d.CenSkupina = "VLASTNI";
         },
         {}},
    };
    for (const bool right : {false, true}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            Session().CurrentUser = owner;
            Session().CurrentUser.NakupniCeny_AR = right;
            TImportDefinition d = ItemDefinition(WriteCsv("c.csv", QString::fromUtf8(kCsv)));
            c.change(d);
            const TPurchasePricing pricing = ImportPurchasePricing(d);
            EXPECT_EQ(pricing.NeedsRight(), !c.reason.isEmpty());
            EXPECT_EQ(pricing.Reason(), c.reason);
            const QStringList before = DumpFirm();
            TRecordedProtocol protocol;
            TScriptedDialogs dialogs;
            if (right || c.reason.isEmpty()) {
                EXPECT_EQ(ImportPriceListItems(d, protocol), 0);
                EXPECT_NE(DumpFirm(), before);
                continue;
            }
            EXPECT_EQ(ImportPriceListItems(d, protocol), -1);
            EXPECT_EQ(DumpFirm(), before);
            const QStringList expected = {
                QString::fromUtf8(kItemRunHeading), QString::fromUtf8(kItemRunRefused) + c.reason,
                QString::fromUtf8(kItemRunRefused) + QString::fromUtf8(kPurchasePricingRight)};
            EXPECT_EQ(protocol.lines, expected);
            EXPECT_EQ(protocol.kinds.back(), TProtocolKind::Red);
        }
    }
}

// The price group of a definition is asked of every item the run brings under it, as the item card
// asks it of its item: a clerk's run that would overwrite a stored margin he cannot see, or set a
// sale price from the purchase price, is refused at the row of the first such item, named with the
// right he lacks, and leaves the firm as it was; a new item has no stored margin to lose. The owner
// runs every one of them.
TEST_F(ImportRunTest, AClerkBringsNoItemUnderAGroupThatOverwritesOrPricesThroughThePurchasePrice) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    AddPriceGroup("NAKUP", false, true, 0);
    AddPriceGroup("PEV", false, false, 25);
    MainData().ADOConAgenda.Execute(
        "UPDATE Zasoby SET Marze = 54.23, Prepocitat = 0, CenSkupina = '' WHERE Katalog = 'CYKY315'");
    struct Case {
        const char* name;
        const char* group;
        bool matched;    // the file's code matches CYKY315, else it makes a new item
        QString reason;  // empty: the clerk runs it too
    };
    const Case kCases[] = {
        {"a stored item under a group of another fixed margin", "PEV", true,
         QString::fromUtf8(kMoveWouldOverwriteFigures).arg("PEV")},
        {"a stored item under a group that recalculates", "NAKUP", true,
         QString::fromUtf8(kMoveWouldPriceFromPurchase).arg("NAKUP")},
        {"a new item under a group that recalculates", "NAKUP", false,
         QString::fromUtf8(kMoveWouldPriceFromPurchase).arg("NAKUP")},
        {"a new item under a group of a fixed margin", "PEV", false, {}},
    };
    for (const Case& c : kCases) {
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            Session().CurrentUser = owner;
            Session().CurrentUser.NakupniCeny_AR = right;
            // Codes and names only.
            TImportDefinition d = ItemDefinition(
                WriteCsv("g.csv", QString::fromUtf8("Kód;Název;Nakup;Cena\n") +
                                      (c.matched ? "CYKY315" : "NOVYG") + QString::fromUtf8(";Kabel;1;2\n")));
            d.Items[ifNakCena].Check = false;
            d.Items[ifProdCena].Check = false;
            Match(d, true);
            d.CheckCenSkup = true;
            d.CenSkupina = c.group;
            EXPECT_FALSE(ImportPurchasePricing(d).NeedsRight());
            const QStringList before = DumpFirm();
            TRecordedProtocol protocol;
            TScriptedDialogs dialogs;
            if (right || c.reason.isEmpty()) {
                EXPECT_EQ(ImportPriceListItems(d, protocol), 0);
                EXPECT_EQ(
                    Count(QString("SELECT COUNT(*) FROM Zasoby WHERE CenSkupina = '%1' AND Katalog = '%2'")
                              .arg(c.group, c.matched ? "CYKY315" : "NOVYG")),
                    1);
                MainData().ADOConAgenda.Execute(
                    "UPDATE Zasoby SET Marze = 54.23, Prepocitat = 0, CenSkupina = '' WHERE Katalog = "
                    "'CYKY315'");
                MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE Katalog = 'NOVYG'");
                continue;
            }
            EXPECT_EQ(ImportPriceListItems(d, protocol), -1);
            EXPECT_EQ(DumpFirm(), before);
            EXPECT_TRUE(protocol.lines.contains(RowRefusedLine(0) + c.reason))
                << protocol.lines.join('\n').toStdString();
            EXPECT_TRUE(
                protocol.lines.contains(RowRefusedLine(0) + QString::fromUtf8(kPurchasePricingRight)));
        }
    }
}

// "Přepočítat: ne" switches a clerk's items' recalculation off and leaves the kind each stores: the
// kind box is the owner's, whose run writes it. A new item stores no kind to lose: it takes the
// definition's, for the clerk too.
TEST_F(ImportRunTest, AClerksRecalculationOffKeepsTheKindTheItemStores) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "with the right" : "a clerk");
        Session().CurrentUser = owner;
        Session().CurrentUser.NakupniCeny_AR = right;
        MainData().ADOConAgenda.Execute(
            "UPDATE Zasoby SET Marze = 20, TypHodnoty = 0, Prepocitat = 0 WHERE Katalog = 'CYKY315'");
        MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE Katalog = 'NOVYK'");
        TImportDefinition d = ItemDefinition(WriteCsv(
            "k.csv", QString::fromUtf8("Kód;Název;Nakup;Cena\nCYKY315;Kabel;1;2\nNOVYK;Nový;1;2\n")));
        d.Items[ifNakCena].Check = false;
        d.Items[ifProdCena].Check = false;
        Match(d, true);
        d.CheckPrepocitat = true;
        d.ValuePrepocitat = TImportRecalculate::No;
        d.ValuePrepocPodle = TImportValueKind::Rabat;
        TRecordedProtocol protocol;
        TScriptedDialogs dialogs;
        ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
        EXPECT_EQ(
            Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'CYKY315' AND Prepocitat = 0 AND Marze = 20 "
                  "AND TypHodnoty = " +
                  QString::number(int(right ? TImportValueKind::Rabat : TImportValueKind::Margin))),
            1);
        EXPECT_EQ(
            Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'NOVYK' AND Prepocitat = 0 AND TypHodnoty = " +
                  QString::number(int(TImportValueKind::Rabat))),
            1);
    }
}

// The run switches the recalculation as its purchase-price gate reads it, so a clerk is refused
// exactly the runs that would switch it on, before anything is written, and runs the rest. A value
// neither "ano" nor "ne" (which no definition text is let to hold, only one made in memory) is one
// reading too: it switches nothing on.
TEST_F(ImportRunTest, TheGateAndTheRunReadTheRecalculationAlike) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    struct Case {
        const char* name;
        bool check;
        TImportRecalculate value;
        bool on;
    };
    const Case kCases[] = {
        {"ano", true, TImportRecalculate::Yes, true},
        {"ne", true, TImportRecalculate::No, false},
        {"not set", false, TImportRecalculate::Yes, false},
        {"neither ano nor ne", true, TImportRecalculate(2), false},
    };
    for (const bool right : {false, true}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (right ? ", with the right" : ", a clerk"));
            Session().CurrentUser = owner;
            Session().CurrentUser.NakupniCeny_AR = right;
            MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE Katalog = 'NOVYR'");
            TImportDefinition d = ItemDefinition(
                WriteCsv("r.csv", QString::fromUtf8("Kód;Název;Nakup;Cena\nNOVYR;Kabel;1;2\n")));
            d.Items[ifNakCena].Check = false;
            d.CheckPrepocitat = c.check;
            d.ValuePrepocitat = c.value;
            EXPECT_EQ(ImportPurchasePricing(d).NeedsRight(), c.on);
            const QStringList before = DumpFirm();
            TRecordedProtocol protocol;
            TScriptedDialogs dialogs;
            if (c.on && !right) {
                EXPECT_EQ(ImportPriceListItems(d, protocol), -1);
                EXPECT_EQ(DumpFirm(), before);
                continue;
            }
            ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
            EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'NOVYR' AND Prepocitat = %1")
                                .arg(c.on ? 1 : 0)),
                      1);
        }
    }
}

TEST_F(ImportRunTest, FilterSearchesOneSheetOnly) {
    // The code exists in "Elektroinstalace"; searched only in "Osvětlení" it is not found.
    TImportDefinition d =
        ItemDefinition(WriteCsv("c.csv", QString::fromUtf8("Kód;Název;Nakup;Cena\nCYKY315;x;1;2\n")));
    Match(d, true);
    d.CheckHledatPouzeV = true;
    d.IDListuHledatV = Id("Sklady", QString::fromUtf8("Osvětlení"));
    TRecordedProtocol protocol;
    TScriptedDialogs dialogs;
    ASSERT_EQ(ImportPriceListItems(d, protocol), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'CYKY315'"), 2);
    EXPECT_TRUE(protocol.lines.contains(
        QString::fromUtf8("• filtr: zapnutý, hledat ref. pol. - pouze v listu \"Osvětlení\"")));
}

TEST_F(ImportRunTest, AddressesMatchByIcoAndSetThePriceLevelOnNewOnes) {
    const QString ico = Value("SELECT ICO FROM Adresar WHERE ICO <> '' ORDER BY ID").toString();
    ASSERT_FALSE(ico.isEmpty());
    const QString level = Value("SELECT CenHladina FROM Adresar WHERE ICO = '" + ico + "'").toString();
    const QString longName = QString(70, 'N');
    const QString csv = QString::fromUtf8("IČ;Firma;Město\n") + ico + ";" + longName + ";Brno\n" +
                        ";Nová firma s.r.o.;Praha\n12345678;Další firma;Olomouc\n";
    TImportDefinition d;
    d.Source = TImportSourceKind::Text;
    d.FileName = WriteCsv("adresy.csv", csv);
    d.Porovnavat = true;
    d.RefField = "ICO";
    d.RefDBField = QString::fromUtf8("IČ");
    d.CheckNovaPolozka = true;
    d.Addresses[afICO] = {true, TFieldSource::Column, QString::fromUtf8("IČ"), {}, 0};
    d.Addresses[afNazev] = {true, TFieldSource::Column, "Firma", {}, 0};
    d.Addresses[afMisto] = {true, TFieldSource::Column, QString::fromUtf8("Město"), {}, 0};
    d.CheckCenHladAdr = true;
    d.CheckNastavNaNoveAdr = true;
    d.CenHladAdr = "VELKOOBCHOD";
    const int before = Count("SELECT COUNT(*) FROM Adresar");
    TRecordedProtocol protocol;
    TScriptedDialogs dialogs;
    ASSERT_EQ(ImportAddresses(d, protocol), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Adresar"), before + 2);
    EXPECT_EQ(Value("SELECT Nazev FROM Adresar WHERE ICO = '" + ico + "'").toString(), longName.left(50));
    EXPECT_EQ(Value("SELECT CenHladina FROM Adresar WHERE ICO = '" + ico + "'").toString(), level);
    EXPECT_FALSE(Value("SELECT Znacka FROM Adresar WHERE ICO = '" + ico + "'").isNull());
    EXPECT_EQ(Value("SELECT CenHladina FROM Adresar WHERE ICO = '12345678'").toString(), "VELKOOBCHO");
    EXPECT_TRUE(Value("SELECT Znacka FROM Adresar WHERE ICO = '12345678'").isNull());
    EXPECT_TRUE(
        protocol.lines.contains(QString::fromUtf8("• varování: zdroj. řádek č. 2 - prázdná referenční "
                                                  "položka (IČ)")));
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("  + zaktualizováno záznamů: 1")));
    EXPECT_TRUE(protocol.lines.contains(QString::fromUtf8("  + přidáno nových záznamů: 2")));
}

TEST_F(ImportRunTest, CancelledAddressImportKeepsWhatItWrote) {
    const QString csv = QString::fromUtf8("Firma\nPrvní\nDruhá\nTřetí\n");
    TImportDefinition d;
    d.Source = TImportSourceKind::Text;
    d.FileName = WriteCsv("adresy.csv", csv);
    d.Addresses[afNazev] = {true, TFieldSource::Column, "Firma", {}, 0};
    const int before = Count("SELECT COUNT(*) FROM Adresar");
    TRecordedProtocol protocol;
    protocol.cancelAt = [](int pos) { return pos == 2; };
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kRunConfirmStop), true);
    EXPECT_EQ(ImportAddresses(d, protocol), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Adresar"), before + 2);
    EXPECT_EQ(protocol.lines.last(), QString::fromUtf8(kRunCancelled));
    EXPECT_FALSE(protocol.lines.contains(QString::fromUtf8("• adresář:")));
}

TEST_F(ImportRunTest, ASourceTableThatCannotBeReadGivesTwoRedLines) {
    // An Access database whose tables the tools list, without the definition's table.
    const QString file = WriteCsv("firma.mdb", "x");
    MdbToolRunner = [](const QString& program, const QStringList&, QByteArray& out) {
        out = program == "mdb-tables" ? "Zbozi\n" : "";
        return program == "mdb-tables";
    };
    struct TRestoreRunner {
        ~TRestoreRunner() { MdbToolRunner = RunMdbTool; }
    } restore;
    TImportDefinition d = ItemDefinition(file);
    d.Source = TImportSourceKind::Access;
    d.TableName = "Cenik";
    TRecordedProtocol protocol;
    EXPECT_EQ(ImportPriceListItems(d, protocol), -1);
    ASSERT_GE(protocol.lines.size(), 2);
    EXPECT_EQ(
        protocol.lines.mid(protocol.lines.size() - 2),
        QStringList({QString::fromUtf8(kRunTableFailed) + "[Cenik]", QString::fromUtf8(kRunTableHint)}));
    EXPECT_EQ(protocol.kinds.back(), TProtocolKind::Red);
    EXPECT_FALSE(ImportConnection().Connected());
    // A file that is no database at all does not open.
    MdbToolRunner = [](const QString&, const QStringList&, QByteArray&) { return false; };
    TRecordedProtocol second;
    EXPECT_EQ(ImportPriceListItems(d, second), -1);
    EXPECT_EQ(second.lines.last(), QString::fromUtf8(kRunOpenFailed));
}

namespace {

// A price-list source of each kind, written at test time as the program it stands for would write
// it: a text file, a workbook (python3-xlwt), a dBase table (shapelib) and what the Access tools
// print of a database.
enum class TSourceKind { Csv, Xls, Dbf, Mdb };
const char* const kSourceKindNames[] = {"csv", "xls", "dbf", "mdb"};
const char* const kSourceColumns[] = {"Kod", "Nazev", "Nakup", "Cena", "DPH", "Marze", "Plati"};
enum : int { scNakup = 2, scCena, scDph, scMarze, scPlati, scCount };
constexpr double kOrdinary[] = {0, 0, 10, 20, 21, 15, 45000};

// One row of a source: its code and name, then its numbers; `text` is how a text file writes the
// number of the column `textColumn` (say "inf"), where a number has no text of its own.
struct TSourceRow {
    QString code, name;
    double numbers[scCount] = {};
    int textColumn = -1;
    QString text;
};

QString CsvNumber(const TSourceRow& row, int column) {
    if (column == row.textColumn) return row.text;
    return QString::number(row.numbers[column], 'g', 17);
}

}  // namespace

class ImportGateTest : public ImportRunTest {
protected:
    void TearDown() override {
        MdbToolRunner = RunMdbTool;
        ImportRunTest::TearDown();
    }

    // Writes the rows as a source of the kind and gives the definition that imports them as new
    // items: code, name, purchase price, price without VAT, VAT rate and margin from their columns.
    TImportDefinition Source(TSourceKind kind, const std::vector<TSourceRow>& rows) {
        QString file;
        QString table;
        switch (kind) {
            case TSourceKind::Csv: {
                QStringList lines{
                    QStringList(std::begin(kSourceColumns), std::end(kSourceColumns)).join(';')};
                for (const TSourceRow& r : rows) {
                    QStringList fields{r.code, r.name};
                    for (int c = scNakup; c < scCount; ++c) fields << CsvNumber(r, c);
                    lines << fields.join(';');
                }
                file = WriteCsv("cenik.csv", lines.join('\n') + '\n');
                break;
            }
            case TSourceKind::Xls: {
                file = PathOf("cenik.xls");
                QStringList args{file};
                for (const TSourceRow& r : rows) {
                    QStringList values{r.code, r.name};
                    for (int c = scNakup; c < scCount; ++c) values << QString::number(r.numbers[c], 'g', 17);
                    args << values.join('|');
                }
                xlstest::Python(
                    "import sys, xlwt\n"
                    "wb = xlwt.Workbook(encoding='utf-8')\n"
                    "s = wb.add_sheet('Cenik')\n"
                    "d = xlwt.easyxf(num_format_str='D.M.YYYY')\n"
                    "for c, t in enumerate(['Kod', 'Nazev', 'Nakup', 'Cena', 'DPH', 'Marze', 'Plati']):\n"
                    "    s.write(0, c, t)\n"
                    "for r, line in enumerate(sys.argv[2:]):\n"
                    "    v = line.split('|')\n"
                    "    s.write(r + 1, 0, v[0]); s.write(r + 1, 1, v[1])\n"
                    "    for c in range(2, 6): s.write(r + 1, c, float(v[c]))\n"
                    "    s.write(r + 1, 6, float(v[6]), d)\n"
                    "wb.save(sys.argv[1])\n",
                    args);
                table = "Cenik$";
                break;
            }
            case TSourceKind::Dbf: {
                file = PathOf("cenik.dbf");
                QFile::remove(file);
                DBFHandle dbf = DBFCreateEx(QFile::encodeName(file).constData(), "LDID/200");
                DBFAddField(dbf, "KOD", FTString, 10, 0);
                DBFAddField(dbf, "NAZEV", FTString, 40, 0);
                for (int c = scNakup; c < scPlati; ++c) DBFAddField(dbf, kSourceColumns[c], FTDouble, 30, 4);
                DBFAddField(dbf, "PLATI", FTString, 10, 0);
                for (int r = 0; r < int(rows.size()); ++r) {
                    DBFWriteStringAttribute(dbf, r, 0, rows[r].code.toLatin1().constData());
                    DBFWriteStringAttribute(dbf, r, 1, rows[r].name.toLatin1().constData());
                    for (int c = scNakup; c < scPlati; ++c)
                        DBFWriteDoubleAttribute(dbf, r, c, rows[r].numbers[c]);
                    DBFWriteStringAttribute(dbf, r, scPlati, "20230307");
                }
                DBFClose(dbf);
                break;
            }
            case TSourceKind::Mdb: {
                file = WriteCsv("firma.mdb", "read by the tools only");
                QString out =
                    QStringList(std::begin(kSourceColumns), std::end(kSourceColumns)).join(',') + "\n";
                for (const TSourceRow& r : rows) {
                    QStringList fields{'"' + r.code + '"', '"' + r.name + '"'};
                    for (int c = scNakup; c < scCount; ++c) fields << CsvNumber(r, c);
                    out += fields.join(',') + "\n";
                }
                MdbToolRunner = [out](const QString& program, const QStringList&, QByteArray& bytes) {
                    bytes = program == "mdb-tables" ? QByteArray("Cenik\n") : out.toUtf8();
                    return true;
                };
                table = "Cenik";
                break;
            }
        }
        TImportDefinition d;
        const TImportSourceKind kKinds[] = {TImportSourceKind::Text, TImportSourceKind::Excel,
                                            TImportSourceKind::DBase, TImportSourceKind::Access};
        d.Source = kKinds[int(kind)];
        d.FileName = file;
        d.TableName = table;
        d.IDListu = Id("Sklady", "Elektroinstalace");
        d.IDSkup = Id("Skupiny", QString::fromUtf8("Kabely a vodiče"));
        d.Items[ifKatalog] = {true, TFieldSource::Column, "Kod", {}, 0};
        d.Items[ifPopis] = {true, TFieldSource::Column, "Nazev", {}, 0};
        d.Items[ifNakCena] = {true, TFieldSource::Column, "Nakup", {}, 0};
        d.Items[ifProdCena] = {true, TFieldSource::Column, "Cena", {}, 0};
        d.Items[ifSazbaDPH] = {true, TFieldSource::Column, "DPH", {}, 0};
        d.Items[ifHodnota] = {true, TFieldSource::Column, "Marze", {}, 0};
        return d;
    }
    static TSourceRow Ordinary(const QString& code) {
        TSourceRow row;
        row.code = code;
        row.name = "Polozka " + code;
        std::copy(std::begin(kOrdinary), std::end(kOrdinary), row.numbers);
        return row;
    }
};

// Every kind of source with every kind of value past what the program stores: the row is refused
// with a red line naming its row, its column and its value, and the run leaves the firm untouched.
// The same sources with ordinary values import as before.
TEST_F(ImportGateTest, AValuePastTheLimitsIsRefusedByRowAndColumnAndNothingIsStored) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int column;
        double value;
        const char* text;  // how a text file writes it
        const char* field;
        TValueKind kind;
    };
    const Case kCases[] = {
        {"price 1E20", scCena, 1e20, "1E20", "ProdCena", TValueKind::Amount},
        {"price -1E20", scCena, -1e20, "-1E20", "ProdCena", TValueKind::Amount},
        {"purchase price 5E11", scNakup, 5e11, "5E11", "NakCena", TValueKind::Amount},
        {"margin 1E12 %", scMarze, 1e12, "1E12", "Marze\" nebo \"Rabat", TValueKind::Percent},
        {"VAT 1E12 %", scDph, 1e12, "1E12", "SazbaDPH", TValueKind::VatRate},
        {"VAT -50 %", scDph, -50, "-50", "SazbaDPH", TValueKind::VatRate},
        {"price +inf", scCena, kInf, "inf", "ProdCena", TValueKind::Amount},
        {"purchase price -inf", scNakup, -kInf, "-inf", "NakCena", TValueKind::Amount},
        {"VAT NaN", scDph, kNaN, "NaN", "SazbaDPH", TValueKind::VatRate},
    };
    const std::vector<TSourceKind> kinds = {TSourceKind::Csv, TSourceKind::Xls, TSourceKind::Dbf,
                                            TSourceKind::Mdb};
    for (const TSourceKind kind : kinds) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(kSourceKindNames[int(kind)]) + ": " + c.what);
            TSourceRow bad = Ordinary("B2");
            bad.numbers[c.column] = c.value;
            bad.textColumn = c.column;
            bad.text = QString::fromLatin1(c.text);
            const TImportDefinition d = Source(kind, {Ordinary("A1"), bad});
            const QStringList before = Dump("Zasoby");
            TRecordedProtocol protocol;
            TScriptedDialogs dialogs;
            EXPECT_EQ(ImportPriceListItems(d, protocol), -1);
            EXPECT_EQ(Dump("Zasoby"), before);
            EXPECT_FALSE(MainData().ADOConAgenda.InTransaction());
            const qsizetype red =
                std::find(protocol.kinds.begin(), protocol.kinds.end(), TProtocolKind::Red) -
                protocol.kinds.begin();
            ASSERT_LT(red, protocol.lines.size()) << protocol.lines.join('\n').toStdString();
            const QString line = protocol.lines[red];
            const QString place = FieldReadErrorLine(QString::fromUtf8(c.field)) +
                                  QString::fromUtf8("zdroj. řádek č. 2, sloupec \"%1\": ")
                                      .arg(QString::fromLatin1(kSourceColumns[c.column]));
            // A text that names no finite number is refused as no number, with the text it holds;
            // a number is judged by the gate of its column's kind.
            const bool textOnly = !std::isfinite(c.value) && kind == TSourceKind::Csv;
            if (textOnly) {
                EXPECT_TRUE(line.startsWith(place) &&
                            line.contains(QString::fromLatin1(c.text), Qt::CaseInsensitive))
                    << line.toStdString();
            } else {
                EXPECT_EQ(line, place + *NumberFault(c.kind, c.value));
            }
            EXPECT_EQ(protocol.lines.last(), QString::fromUtf8(kItemRunRestored));
            EXPECT_FALSE(protocol.lines.contains(QString::fromUtf8("• ceník:")));
        }
        SCOPED_TRACE(std::string(kSourceKindNames[int(kind)]) + ": ordinary values");
        const TImportDefinition d = Source(kind, {Ordinary("A1"), Ordinary("B2")});
        const int before = Count("SELECT COUNT(*) FROM Zasoby");
        TRecordedProtocol protocol;
        TScriptedDialogs dialogs;
        ASSERT_EQ(ImportPriceListItems(d, protocol), 0) << protocol.lines.join('\n').toStdString();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Zasoby"), before + 2);
        EXPECT_DOUBLE_EQ(Value("SELECT SazbaDPH FROM Zasoby WHERE Katalog = 'B2'").toDouble(), 21);
        EXPECT_DOUBLE_EQ(Value("SELECT Marze FROM Zasoby WHERE Katalog = 'B2'").toDouble(), 15);
        MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE Katalog IN ('A1', 'B2')");
    }
}

// A value imported as a rabat is a share of the sale price: past the whole of it the row is refused as
// any value past its limits, and the whole of it is taken.
TEST_F(ImportGateTest, ARabatAboveTheWholePriceIsRefused) {
    for (const double rabat : {150.0, 100.0}) {
        SCOPED_TRACE(rabat);
        TSourceRow row = Ordinary("B2");
        row.numbers[scMarze] = rabat;
        TImportDefinition d = Source(TSourceKind::Csv, {Ordinary("A1"), row});
        d.TypHodnota = TImportValueKind::Rabat;
        const QStringList before = Dump("Zasoby");
        TRecordedProtocol protocol;
        TScriptedDialogs dialogs;
        if (rabat > 100) {
            EXPECT_EQ(ImportPriceListItems(d, protocol), -1);
            EXPECT_EQ(Dump("Zasoby"), before);
            EXPECT_TRUE(protocol.lines.contains(FieldReadErrorLine("Marze\" nebo \"Rabat") +
                                                QString::fromUtf8("zdroj. řádek č. 2, sloupec \"%1\": ")
                                                    .arg(QString::fromLatin1(kSourceColumns[scMarze])) +
                                                *NumberFault(TValueKind::Rabat, rabat)))
                << protocol.lines.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(ImportPriceListItems(d, protocol), 0) << protocol.lines.join('\n').toStdString();
        EXPECT_DOUBLE_EQ(Value("SELECT Rabat FROM Zasoby WHERE Katalog = 'B2'").toDouble(), 100);
        MainData().ADOConAgenda.Execute("DELETE FROM Zasoby WHERE Katalog IN ('A1', 'B2')");
    }
}

// A date cell of a workbook outside the calendar the program stores is named with its row and
// column, and the file is not read: no text such as "0.0.0000" arrives in its place.
TEST_F(ImportGateTest, AWorkbookDateOutsideTheCalendarIsNamedByRowAndColumn) {
    for (const double date : {3e6, -700000.0}) {
        SCOPED_TRACE(date);
        TSourceRow bad = Ordinary("B2");
        bad.numbers[scPlati] = date;
        const TImportDefinition d = Source(TSourceKind::Xls, {Ordinary("A1"), bad});
        const QStringList before = Dump("Zasoby");
        TRecordedProtocol protocol;
        TScriptedDialogs dialogs;
        EXPECT_EQ(ImportPriceListItems(d, protocol), -1);
        EXPECT_EQ(Dump("Zasoby"), before);
        EXPECT_EQ(protocol.kinds.back(), TProtocolKind::Red);
        EXPECT_TRUE(protocol.lines.last().contains(
            QString::fromUtf8("zdroj. řádek č. 2, sloupec \"Plati\": ") + *DateFault(date)))
            << protocol.lines.last().toStdString();
    }
}

// A margin the gate takes may still price a new item past the range: it is refused as the same
// margin on an updated item is, by its row, and the price list is left as it was.
TEST_F(ImportGateTest, ANewItemPricedPastTheRangeIsRefusedAsAnUpdatedOneIs) {
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "update" : "new item");
        TSourceRow row = Ordinary(update ? "CYKY315" : "B2");
        row.numbers[scNakup] = 10000;
        row.numbers[scMarze] = 1e9;
        TImportDefinition d = Source(TSourceKind::Csv, {Ordinary("A1"), row});
        d.Items[ifProdCena].Check = false;
        d.CheckPrepocitat = true;
        d.ValuePrepocitat = TImportRecalculate::Yes;
        d.ValuePrepocPodle = TImportValueKind::Margin;
        d.Porovnavat = true;
        d.RefField = "KATALOG";
        d.RefDBField = "Kod";
        d.CheckNovaPolozka = true;
        const QStringList before = Dump("Zasoby");
        TRecordedProtocol protocol;
        TScriptedDialogs dialogs;
        EXPECT_NE(ImportPriceListItems(d, protocol), 0);
        EXPECT_EQ(Dump("Zasoby"), before);
        const auto red = std::find(protocol.kinds.begin(), protocol.kinds.end(), TProtocolKind::Red);
        ASSERT_NE(red, protocol.kinds.end());
        const QString line = protocol.lines[int(red - protocol.kinds.begin())];
        EXPECT_TRUE(line.contains(QString::fromUtf8("je větší, než program dokáže uložit")))
            << line.toStdString();
        if (!update) {
            EXPECT_TRUE(line.startsWith(RowRefusedLine(1))) << line.toStdString();
        }
    }
}

// A text longer than its column is cut where a character ends, never inside an emoji, control
// characters are left out of a name and of a note, and the protocol says what was done, by row and
// column; the address book takes its texts the same way.
TEST_F(ImportGateTest, TextsAreCutAtACharacterBoundaryAndTheProtocolSaysSo) {
    const QString letters(49, QChar(u'ž'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString note = QString::fromUtf8("první řádek") + QChar(0) + "\r\ndruhý";
    const QString csv = QString::fromUtf8("Kod;Nazev;Pozn\nE1;") + letters + emoji + ";\"" + note + "\"\n";
    TImportDefinition d;
    d.Source = TImportSourceKind::Text;
    d.FileName = WriteCsv("texty.csv", csv);
    d.IDListu = Id("Sklady", "Elektroinstalace");
    d.IDSkup = Id("Skupiny", QString::fromUtf8("Kabely a vodiče"));
    d.Items[ifKatalog] = {true, TFieldSource::Column, "Kod", {}, 0};
    d.Items[ifPopis] = {true, TFieldSource::Column, "Nazev", {}, 0};
    d.Items[ifPoznamka] = {true, TFieldSource::Column, "Pozn", {}, 0};
    TRecordedProtocol protocol;
    TScriptedDialogs dialogs;
    ASSERT_EQ(ImportPriceListItems(d, protocol), 0) << protocol.lines.join('\n').toStdString();
    EXPECT_EQ(Value("SELECT Popis FROM Zasoby WHERE Katalog = 'E1'").toString(), letters);
    EXPECT_EQ(Value("SELECT Poznamka FROM Zasoby WHERE Katalog = 'E1'").toString(),
              QString::fromUtf8("první řádek\r\ndruhý"));
    const TFittedText cut = FitText(letters + emoji, 50, TTextKind::Line);
    const TFittedText cleaned = FitText(note, 0, TTextKind::Memo);
    EXPECT_TRUE(protocol.lines.contains(
        QString::fromUtf8(kRunTextFitted)
            .arg(QString::fromUtf8("zdroj. řádek č. 1, sloupec \"Nazev\""), FittedTextNote(cut, 50))));
    EXPECT_TRUE(protocol.lines.contains(
        QString::fromUtf8(kRunTextFitted)
            .arg(QString::fromUtf8("zdroj. řádek č. 1, sloupec \"Pozn\""), FittedTextNote(cleaned, 0))));

    TImportDefinition a;
    a.Source = TImportSourceKind::Text;
    a.FileName = WriteCsv("adresy.csv", QString::fromUtf8("Firma\n") + letters + emoji + "\n");
    a.Addresses[afNazev] = {true, TFieldSource::Column, "Firma", {}, 0};
    TRecordedProtocol addresses;
    ASSERT_EQ(ImportAddresses(a, addresses), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Adresar WHERE Nazev = '" + letters + "'"), 1);
    EXPECT_TRUE(addresses.lines.contains(
        QString::fromUtf8(kRunTextFitted)
            .arg(QString::fromUtf8("zdroj. řádek č. 1, sloupec \"Firma\""), FittedTextNote(cut, 50))));
}

// A file whose own shape is broken is named as damaged where it shows and nothing of it is stored:
// a text file whose quote never closes, a dBase table whose records the file cannot hold.
TEST_F(ImportGateTest, ADamagedFileIsNamedAtTheRowWhereItShows) {
    // The dBase table as shapelib writes it, then with its header's record length made false.
    const TImportDefinition dbf = Source(TSourceKind::Dbf, {Ordinary("A1"), Ordinary("B2")});
    QFile file(dbf.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    auto withRecordLength = [&](int length) {
        QByteArray bytes = good;
        bytes[10] = char(length & 0xFF);
        bytes[11] = char(length >> 8);
        return bytes;
    };
    struct Case {
        const char* what;
        TImportDefinition def;
        QByteArray dbfBytes;  // written over the dBase table when not empty
        const char* shows;
    };
    const Case kCases[] = {
        {"unclosed quote",
         ItemDefinition(WriteCsv("q.csv", QString::fromUtf8("Kód;Název;Nakup;Cena\nA1;Kabel;1;2\nB2;\"Kabel "
                                                            "CYKY;3;4\nC3;Vodič;5;6\n"))),
         {},
         "uvozovky otevřené ve zdroj. řádku č. 2"},
        {"dbf record length past the file", dbf, withRecordLength(60000), "60000"},
        {"dbf record length shorter than its columns", dbf, withRecordLength(20), "hlavičk"},
        {"dbf cut inside its second record", dbf, good.left(good.size() - 40), "záznam č. 2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (!c.dbfBytes.isEmpty()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.dbfBytes);
            file.close();
        }
        const QStringList before = Dump("Zasoby");
        TRecordedProtocol protocol;
        TScriptedDialogs dialogs;
        EXPECT_EQ(ImportPriceListItems(c.def, protocol), -1);
        EXPECT_EQ(Dump("Zasoby"), before);
        EXPECT_EQ(protocol.kinds.back(), TProtocolKind::Red);
        EXPECT_TRUE(protocol.lines.last().startsWith(
            QString::fromUtf8("Soubor \"%1\" je poškozený: ").arg(QDir::toNativeSeparators(c.def.FileName))))
            << protocol.lines.last().toStdString();
        EXPECT_TRUE(protocol.lines.last().contains(QString::fromUtf8(c.shows)))
            << protocol.lines.last().toStdString();
    }
}
