#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "addressbook/Dokumenty.h"
#include "common/ErrorDuringWrite.h"
#include "common/LockHolder.h"
#include "core/CardProtocol.h"
#include "core/FirmSettings.h"
#include "core/HistoryAction.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/Session.h"
#include "core/StationWait.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaSoucty.h"
#include "offers/OfferFixture.h"
#include "platform/data/DataSource.h"
#include "platform/text/Clock.h"
#include "platform/text/Currency.h"
#include "platform/text/NumberFormat.h"

namespace {

// A price item as the item card writes it: net unit price, rate and quantity.
void AppendItem(TOfferDocument& doc, const QString& popis, double net, double rate, double quantity,
                int order) {
    TOfferItemCalc calc;
    calc.VatRates = {VatRateText(rate)};
    calc.Set(TItemValue::ProdCena, net);
    calc.Set(TItemValue::PocetMJ, quantity);
    calc.RecalcDiscount();
    TMemTable& items = doc.mtTmpPolozky;
    AppendBlankItem(items);
    items.FieldByName("Popis")->SetAsString(popis);
    items.FieldByName("ProdCena")->SetAsFloat(net);
    items.FieldByName("SazbaDPH")->SetAsFloat(rate);
    items.FieldByName("PocetMJ")->SetAsFloat(quantity);
    items.FieldByName("PCBDPHPOL")->SetAsFloat(static_cast<double>(calc.Get(TItemValue::PCBDPHPOL)));
    items.FieldByName("PCSDPHPOL")->SetAsFloat(static_cast<double>(calc.Get(TItemValue::PCSDPHPOL)));
    items.FieldByName("VyseDPHPol")->SetAsFloat(static_cast<double>(calc.Get(TItemValue::VyseDPHPol)));
    items.FieldByName("Poradi")->SetAsInteger(order);
    items.FieldByName("LockID")->SetAsInteger(kNotStored);
    items.Post();
    RecalcOfferTotals();
}

// A new link to a file that the save copies into the offer's folder.
void AppendDocumentToCopy(TOfferDocument& doc, const QString& popis, const QString& file) {
    TMemTable& docs = doc.mtTmpDokumenty;
    docs.Append();
    docs.FieldByName("Popis")->SetAsString(popis);
    docs.FieldByName("File")->SetAsString(file);
    docs.FieldByName("CopyFile")->SetAsBoolean(true);
    docs.FieldByName("ID")->SetAsInteger(kNotStored);
    docs.Post();
}

}  // namespace

class NabidkaDataTest : public OfferFixture {
protected:
    int NextNumber() { return Scalar("SELECT Cislo FROM CisRady WHERE ModulOzn = 'NB'").toInt(); }
    void StandOn(int id) { ASSERT_TRUE(List().Locate("ID", id)); }
};

TEST_F(NabidkaDataTest, ANewOfferTakesTheNextNumberOnlyWhenSaved) {
    FirmSettings().HistoryLevel = THistoryLevel::Basic;
    FirmSettings().OfferPrintAfterNew = true;
    int printed = 0;
    OfferCardHooks().PrintNewOffer = [&] { ++printed; };
    const int next = NextNumber();
    CardDoes([&](TOfferDocument& doc) {
        EXPECT_EQ(doc.Header.Doklad, kAutomaticNumberText);
        EXPECT_TRUE(doc.Header.AutomaticNumber);
        EXPECT_EQ(doc.Header.Nadpis, kDefaultOfferHeading);
        // Nothing is drawn while the card is open.
        EXPECT_EQ(NextNumber(), next);
        doc.Header.Nadpis.clear();
        doc.Header.ZpPlatby = "platba předem na účet do pěti dnů";
        doc.Header.DatVystaveni.reset();
        doc.Header.AdrNazev = "Zákazník s.r.o.";
        AppendItem(doc, "Montáž", 100, 21, 1, 1);
        return true;
    });
    TScriptedDialogs dialogs;
    EXPECT_FALSE(EditOffer(true, false));

    const QString number = FormatDocumentNumber("NB", next, 5);
    const auto row = Firm().OpenRowset(
        "SELECT Nadpis, ZpPlatby, DatVystaveni, DatPlatnosti, Celkem, IDStav, VytvorID, Vytvoril, ID FROM "
        "Nabidky "
        "WHERE Doklad = '" +
        number + "'");
    ASSERT_EQ(row->RowCount(), 1u);
    EXPECT_EQ(row->Value(0, 0).toString(), kDefaultOfferHeading);
    EXPECT_EQ(row->Value(0, 1).toString(), QString("platba předem na úče"));
    EXPECT_FALSE(row->Value(0, 2).isValid());
    EXPECT_FALSE(row->Value(0, 3).isValid());
    EXPECT_DOUBLE_EQ(row->Value(0, 4).toDouble(), 121);
    EXPECT_EQ(row->Value(0, 5).toInt(), 0);
    EXPECT_EQ(row->Value(0, 6).toInt(), Session().CurrentUser.UzivID);
    const int id = row->Value(0, 8).toInt();
    EXPECT_EQ(NextNumber(), next + 1);
    EXPECT_EQ(Count("NabPolozky", QString("CisloNab = %1").arg(id)), 1);
    // The list stands on the new offer, and the print dialog was offered for it.
    EXPECT_EQ(List().FieldByName("ID")->AsInteger(), id);
    EXPECT_EQ(printed, 1);
    const auto history = Firm().OpenRowset(
        QString("SELECT ActionType, Description, ActionData1 FROM Akce WHERE ObjectID = %1").arg(id));
    ASSERT_EQ(history->RowCount(), 1u);
    EXPECT_EQ(history->Value(0, 0).toInt(), 0);
    EXPECT_EQ(history->Value(0, 1).toString(),
              QString("Stav: rozpracovaná (zatím neodeslaná), Celkem s DPH: 121,00 Kč"));
    EXPECT_TRUE(history->Value(0, 2).toString().isEmpty());
}

TEST_F(NabidkaDataTest, StornoAndATypedNumberDrawNothing) {
    const int next = NextNumber();
    const int offers = Count("Nabidky");
    CardDoes([](TOfferDocument&) { return false; });
    {
        TScriptedDialogs dialogs;
        EXPECT_FALSE(EditOffer(true, false));
    }
    EXPECT_EQ(NextNumber(), next);
    EXPECT_EQ(Count("Nabidky"), offers);

    CardDoes([](TOfferDocument& doc) {
        doc.Header.AutomaticNumber = false;
        doc.Header.Doklad = "RUCNI-1";
        return true;
    });
    TScriptedDialogs dialogs;
    EXPECT_FALSE(EditOffer(true, false));
    EXPECT_EQ(NextNumber(), next);
    EXPECT_EQ(Count("Nabidky", "Doklad = 'RUCNI-1'"), 1);
}

// An offer confirmed with OK is stored even when no number can be drawn for it: it is saved
// unnumbered, with its items and its history, rather than thrown away after the card has closed.
TEST_F(NabidkaDataTest, AnOfferWhoseNumberCannotBeDrawnIsSavedWithoutANumber) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case kCases[] = {
        {"the draw gives up",
         [this] {
             // Every number read is taken by "another station" before it can be raised.
             NumberSeriesAfterRead = [this] { Firm().Execute("UPDATE CisRady SET Cislo = Cislo + 1"); };
         }},
        {"no number series", [this] { Firm().Execute("DELETE FROM CisRady"); }},
    };
    FirmSettings().HistoryLevel = THistoryLevel::Basic;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const int offers = Count("Nabidky");
        CardDoes([&](TOfferDocument& doc) {
            doc.Header.Popis = c.name;
            AppendItem(doc, "Revize", 200, 21, 1, 1);
            return true;
        });
        TScriptedDialogs dialogs;
        EXPECT_FALSE(EditOffer(true, false));
        NumberSeriesAfterRead = nullptr;
        EXPECT_EQ(Count("Nabidky"), offers + 1);
        const int id = Scalar("SELECT MAX(ID) FROM Nabidky").toInt();
        EXPECT_EQ(Scalar(QString("SELECT Doklad FROM Nabidky WHERE ID = %1").arg(id)).toString(), "");
        EXPECT_EQ(Scalar(QString("SELECT Popis FROM Nabidky WHERE ID = %1").arg(id)).toString(), c.name);
        EXPECT_EQ(Count("NabPolozky", QString("CisloNab = %1").arg(id)), 1);
        EXPECT_EQ(Count("Akce", QString("ObjectID = %1").arg(id)), 1);
    }
}

// A row that cannot be written undoes the whole save: the stored offer stays as it was, header,
// items and history alike, instead of keeping the new header with the items as far as they got.
// The card stays open with what the user entered; he leaves it himself.
TEST_F(NabidkaDataTest, ASaveThatFailsHalfwayStoresNothingOfIt) {
    FirmSettings().HistoryLevel = THistoryLevel::Basic;
    StandOn(1);
    const QString popis = Scalar("SELECT Popis FROM Nabidky WHERE ID = 1").toString();
    const int items = Count("NabPolozky", "CisloNab = 1");
    const int history = Count("Akce", "ObjectID = 1");
    const int lastItem = Scalar("SELECT MAX(ID) FROM NabPolozky WHERE CisloNab = 1").toInt();
    bool keptOpen = false;
    OfferCardHooks().ShowCard = [&](TOfferDocument& doc) {
        doc.Header.Popis = "změněno";
        AppendItem(doc, "Nová položka", 50, 21, 2, 100);
        // Another station removes the last stored item while the card is open: its update will
        // find no row.
        Firm().Execute(QString("DELETE FROM NabPolozky WHERE ID = %1").arg(lastItem));
        keptOpen = !doc.Save() && doc.Header.Popis == "změněno";
        return false;
    };
    TScriptedDialogs dialogs;
    dialogs.ExpectError("\"NabPolozky\"");
    EXPECT_FALSE(EditOffer(false, false));
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(Scalar("SELECT Popis FROM Nabidky WHERE ID = 1").toString(), popis);
    EXPECT_EQ(Count("NabPolozky", "CisloNab = 1"), items - 1);
    EXPECT_EQ(Count("NabPolozky", "Popis = 'Nová položka'"), 0);
    EXPECT_EQ(Count("Akce", "ObjectID = 1"), history);
    EXPECT_FALSE(Firm().InTransaction());
    EXPECT_FALSE(QFile::exists(RecordLockPath("Nabidky", 1)));
}

// A history entry the database does not take undoes the save as a failed row does, and the user
// hears of it once, not once more as a failed save. The card stays open, and once the entry can
// be written OK stores the offer with it.
TEST_F(NabidkaDataTest, ASaveWhoseHistoryEntryIsNotWrittenStoresNothingOfIt) {
    FirmSettings().HistoryLevel = THistoryLevel::Basic;
    StandOn(1);
    const QString popis = Scalar("SELECT Popis FROM Nabidky WHERE ID = 1").toString();
    const int history = Count("Akce", "ObjectID = 1");
    Firm().Execute("CREATE TRIGGER Preskocit BEFORE INSERT ON Akce BEGIN SELECT RAISE(IGNORE); END");
    bool keptOpen = false;
    QString popisMeanwhile;
    int historyMeanwhile = -1;
    OfferCardHooks().ShowCard = [&](TOfferDocument& doc) {
        doc.Header.Popis = "změněno";
        keptOpen = !doc.Save();
        popisMeanwhile = Scalar("SELECT Popis FROM Nabidky WHERE ID = 1").toString();
        historyMeanwhile = Count("Akce", "ObjectID = 1");
        EXPECT_FALSE(Firm().InTransaction());
        Firm().Execute("DROP TRIGGER Preskocit");
        return doc.Save();
    };
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8(kHistorySaveFailedText));
    TErrorDuringWrite watch(Firm());
    EXPECT_FALSE(EditOffer(false, false));
    dialogs.Verify();
    // The user is told once the save is rolled back, not while it still holds the database.
    EXPECT_FALSE(watch.HeldOpen());
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(popisMeanwhile, popis);
    EXPECT_EQ(historyMeanwhile, history);
    EXPECT_EQ(Scalar("SELECT Popis FROM Nabidky WHERE ID = 1").toString(), "změněno");
    EXPECT_EQ(Count("Akce", "ObjectID = 1"), history + 1);
}

// A new offer whose automatic number would run past the series' end (past its largest number, or
// longer than an offer's number field) is not stored: the user is told where the series is set, the
// card stays open with its automatic number, the series stays where it was.
TEST_F(NabidkaDataTest, ANewOfferAtTheEndOfItsSeriesIsRefusedAndNothingIsStored) {
    struct Case {
        const char* prefix;
        qint64 next;
    };
    const Case kCases[] = {{"NB", 999999999}, {"", 1000000000}, {"ABCDE", 123456}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.prefix);
        Firm().Execute(QStringLiteral("UPDATE CisRady SET PrefixOzn = '%1', Cislo = %2 WHERE ModulOzn = 'NB'")
                           .arg(c.prefix)
                           .arg(c.next));
        const int offers = Count("Nabidky");
        const int items = Count("NabPolozky");
        bool keptOpen = false;
        OfferCardHooks().ShowCard = [&](TOfferDocument& doc) {
            doc.Header.Popis = "na konci řady";
            AppendItem(doc, "Montáž", 100, 21, 1, 1);
            keptOpen = !doc.Save();
            EXPECT_EQ(doc.Header.Doklad, kAutomaticNumberText);
            EXPECT_TRUE(doc.Header.AutomaticNumber);
            return false;
        };
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kNumberSeriesUsedUpText).left(40));
        EditOffer(true, false);
        dialogs.Verify();
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(Count("Nabidky"), offers);
        EXPECT_EQ(Count("NabPolozky"), items);
        EXPECT_EQ(Scalar("SELECT Cislo FROM CisRady WHERE ModulOzn = 'NB'").toLongLong(), c.next);
    }
}

// A new offer whose save fails leaves no row behind, neither in the database nor in the list, and
// its automatic number is not used up. The card keeps the offer: a second OK stores it once, with
// the number the first one did not take.
TEST_F(NabidkaDataTest, ANewOfferWhoseSaveFailsLeavesNoTrace) {
    const int next = NextNumber();
    const int offers = Count("Nabidky");
    const int listed = List().RecordCount();
    bool keptOpen = false;
    OfferCardHooks().ShowCard = [&](TOfferDocument& doc) {
        doc.Header.Popis = "nová";
        AppendItem(doc, "Montáž", 100, 21, 1, 1);
        // An update of a row the card believes stored but that is not there.
        doc.mtTmpPolozky.Edit();
        doc.mtTmpPolozky.FieldByName("LockID")->SetAsInteger(999999);
        doc.mtTmpPolozky.Post();
        keptOpen = !doc.Save();
        EXPECT_EQ(Count("Nabidky"), offers);
        EXPECT_EQ(List().RecordCount(), listed);
        EXPECT_EQ(NextNumber(), next);
        EXPECT_EQ(doc.Header.Doklad, kAutomaticNumberText);
        doc.mtTmpPolozky.Edit();
        doc.mtTmpPolozky.FieldByName("LockID")->SetAsInteger(kNotStored);
        doc.mtTmpPolozky.Post();
        return doc.Save();
    };
    TScriptedDialogs dialogs;
    dialogs.ExpectError("\"NabPolozky\"");
    EXPECT_FALSE(EditOffer(true, false));
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(Count("Nabidky"), offers + 1);
    EXPECT_EQ(Count("Nabidky", "Popis = 'nová' AND Doklad = '" + FormatDocumentNumber("NB", next, 5) + "'"),
              1);
    EXPECT_EQ(NextNumber(), next + 1);
}

TEST_F(NabidkaDataTest, AnEditedOfferIsWrittenByDifferenceDeletesFirst) {
    FirmSettings().HistoryLevel = THistoryLevel::Detailed;
    StandOn(1);
    const int stored = Count("NabPolozky", "CisloNab = 1");
    ASSERT_GE(stored, 4);
    QStringList statements;
    const auto previous = Firm().OnExecuteComplete;
    Firm().OnExecuteComplete = [&](const QString& sql, int rows) {
        statements << sql.section(' ', 0, 0) + " " + (sql.contains("NabPolozky") ? "NabPolozky" : "");
        if (previous) previous(sql, rows);
    };
    int removedId = 0;
    CardDoes([&](TOfferDocument& doc) {
        EXPECT_EQ(doc.EditedOfferID, 1);
        EXPECT_EQ(doc.Header.Doklad, "NB00001");
        TMemTable& items = doc.mtTmpPolozky;
        EXPECT_EQ(items.RecordCount(), stored);
        EXPECT_EQ(doc.HeadingItemCount, 2);
        // Remove the second item, move the last one to the front, add one at the end.
        items.SetRecNo(2);
        removedId = items.FieldByName("LockID")->AsInteger();
        items.Delete();
        items.Last();
        items.Edit();
        items.FieldByName("Poradi")->SetAsInteger(0);
        items.Post();
        AppendItem(doc, "Nová položka", 50, 21, 2, 100);
        return true;
    });
    TScriptedDialogs dialogs;
    EXPECT_FALSE(EditOffer(false, false));
    Firm().OnExecuteComplete = previous;

    const QStringList items = statements.filter("NabPolozky");
    ASSERT_EQ(items.size(), stored + 1);
    EXPECT_EQ(items.front(), "DELETE NabPolozky");
    EXPECT_EQ(items[1], "INSERT NabPolozky");
    EXPECT_EQ(items.filter("UPDATE").size(), stored - 1);
    EXPECT_EQ(Count("NabPolozky", QString("ID = %1").arg(removedId)), 0);
    EXPECT_EQ(Count("NabPolozky", "CisloNab = 1"), stored);
    EXPECT_EQ(Count("NabPolozky", "CisloNab = 1 AND Poradi = 0"), 1);
    EXPECT_EQ(Count("NabPolozky", "CisloNab = 1 AND Popis = 'Nová položka' AND PocetMJ = 2"), 1);
    const auto history =
        Firm().OpenRowset("SELECT ActionType, ActionData1, ActionData2 FROM Akce WHERE ObjectID = 1");
    ASSERT_EQ(history->RowCount(), 1u);
    EXPECT_EQ(history->Value(0, 0).toInt(), 1);
    EXPECT_FALSE(history->Value(0, 1).toString().isEmpty());
    EXPECT_FALSE(history->Value(0, 2).toString().isEmpty());
    // The lock was held while the card was open and is gone afterwards.
    EXPECT_FALSE(QFile::exists(RecordLockPath("Nabidky", 1)));
}

TEST_F(NabidkaDataTest, ASaveWritesItsItemsByOneStatementOfEachKindAndTellsTheCardOnce) {
    StandOn(1);
    const int stored = Count("NabPolozky", "CisloNab = 1");
    ASSERT_GE(stored, 4);
    QStringList texts;
    const auto previous = Firm().OnExecuteComplete;
    Firm().OnExecuteComplete = [&](const QString& sql, int rows) {
        if (sql.contains("NabPolozky")) texts << sql;
        if (previous) previous(sql, rows);
    };
    // What the card's grid would be told while the items are written.
    TDataSource grid;
    int told = 0;
    grid.OnDataChange = [&told](TDataSource*, TField*) { ++told; };
    CardDoes([&](TOfferDocument& doc) {
        TMemTable& items = doc.mtTmpPolozky;
        for (int removed = 0; removed < 2; ++removed) {
            items.SetRecNo(2);
            items.Delete();
        }
        items.First();
        items.Edit();
        items.FieldByName("PocetMJ")->SetAsFloat(7);
        items.Post();
        AppendItem(doc, "Nová položka", 50, 21, 2, 100);
        AppendItem(doc, "Další položka", 10, 21, 1, 101);
        grid.SetDataSet(&items);
        return true;
    });
    TScriptedDialogs dialogs;
    EXPECT_FALSE(EditOffer(false, false));
    Firm().OnExecuteComplete = previous;
    grid.SetDataSet(nullptr);

    // Each kind of write has one text for all its rows: a text per row is prepared anew for each.
    struct Case {
        const char* verb;
        int rows;
    };
    const Case kCases[] = {{"DELETE", 2}, {"INSERT", 2}, {"UPDATE", stored - 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.verb);
        const QStringList written = texts.filter(QRegularExpression(QString("^%1 ").arg(c.verb)));
        EXPECT_EQ(written.size(), c.rows);
        EXPECT_EQ(QSet<QString>(written.begin(), written.end()).size(), 1);
    }
    EXPECT_EQ(Count("NabPolozky", "CisloNab = 1"), stored);
    EXPECT_EQ(Count("NabPolozky", "CisloNab = 1 AND PocetMJ = 7"), 1);
    EXPECT_LE(told, 2);
}

TEST_F(NabidkaDataTest, HistoryLevelsDecideTheEntry) {
    struct Case {
        THistoryLevel level;
        int rows;
        bool snapshots;
    };
    const Case kCases[] = {
        {THistoryLevel::Off, 0, false}, {THistoryLevel::Basic, 1, false}, {THistoryLevel::Detailed, 1, true}};
    CardDoes([](TOfferDocument&) { return true; });
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        Firm().Execute("DELETE FROM Akce");
        FirmSettings().HistoryLevel = c.level;
        StandOn(2);
        TScriptedDialogs dialogs;
        EXPECT_FALSE(EditOffer(false, false));
        EXPECT_EQ(Count("Akce", "ObjectID = 2"), c.rows);
        EXPECT_EQ(Count("Akce", "ObjectID = 2 AND ActionData1 <> ''"), c.snapshots ? 1 : 0);
    }
}

TEST_F(NabidkaDataTest, ACopyIsANewOfferWithTheSourcesItemsAndSharedDocuments) {
    // Offer 3 has a document in its own folder and one elsewhere.
    const QString own = OfferDocumentFolder(3);
    QDir().mkpath(own);
    ProgramFixture::WriteText(own + "plan.txt", "plán rozvaděče");
    const QString outside = Folder() + "foto.txt";
    ProgramFixture::WriteText(outside, "foto");
    Firm().Execute(
        "INSERT INTO DokumentyNab (Popis, Soubor, CisloNab) VALUES ('Plán', '%SDILENA_SLOZKA%plan.txt', 3)");
    Firm().Execute("INSERT INTO DokumentyNab (Popis, Soubor, CisloNab) VALUES ('Foto', '" + outside +
                   "', 3)");
    Firm().Execute("UPDATE Nabidky SET Zamek = True, FlagID = 4, TextKomentare = 'x' WHERE ID = 3");
    FirmSettings().VatReducedRate = 12;
    FirmSettings().VatBasicRate = 21;
    const int items = Count("NabPolozky", "CisloNab = 3");
    StandOn(3);
    const TFixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    CardDoes([](TOfferDocument& doc) {
        EXPECT_EQ(doc.EditedOfferID, 0);
        EXPECT_FALSE(doc.ReadOnlyView);
        EXPECT_EQ(doc.Header.IDStav, 0);
        EXPECT_FALSE(doc.Header.DatVyrizeni.has_value());
        EXPECT_EQ(doc.Header.DatVystaveni.value_or(0), DateTimeToOle(QDate(2024, 3, 5)));
        return true;
    });
    TScriptedDialogs dialogs;
    EXPECT_FALSE(EditOffer(false, true));

    const int copy = Scalar("SELECT MAX(ID) FROM Nabidky").toInt();
    EXPECT_NE(copy, 3);
    EXPECT_EQ(Count("Nabidky",
                    QString("ID = %1 AND Zamek = False AND FlagID = 0 AND TextKomentare = '' AND IDStav = 0")
                        .arg(copy)),
              1);
    EXPECT_EQ(Count("NabPolozky", QString("CisloNab = %1").arg(copy)), items);
    EXPECT_EQ(Count("NabPolozky", "CisloNab = 3"), items);
    EXPECT_TRUE(QFile::exists(OfferDocumentFolder(copy) + "plan.txt"));
    EXPECT_EQ(
        Count("DokumentyNab", QString("CisloNab = %1 AND Soubor = '%SDILENA_SLOZKA%plan.txt'").arg(copy)), 1);
    EXPECT_EQ(Count("DokumentyNab", QString("CisloNab = %1 AND Soubor = '%2'").arg(copy).arg(outside)), 1);
    // The source keeps its own rows.
    EXPECT_EQ(Count("DokumentyNab", "CisloNab = 3"), 2);
}

// Another station may plant links in the shared folder: the next offer's folder made a link to the
// user's autostart folder, a document of the source made a link to his private key, a stored link
// that climbs out of the folder. Copying the offer writes nothing outside the shared folder and
// copies none of the user's files into it.
TEST_F(NabidkaDataTest, ACopyOfAnOfferFollowsNoPlantedLink) {
    const QString home = Folder() + "uzivatel/";
    QDir().mkpath(home + ".ssh");
    ProgramFixture::WriteText(home + ".ssh/id_rsa", "KLIC");
    const QString autostart = home + ".config/autostart";
    QDir().mkpath(autostart);
    const QString source = OfferDocumentFolder(3);
    QDir().mkpath(source);
    ProgramFixture::WriteText(source + "napoveda.desktop", "[Desktop Entry]");
    ASSERT_TRUE(QFile::link(home + ".ssh/id_rsa", source + "smlouva.pdf"));
    const QString climbing = "%SDILENA_SLOZKA%" + QDir(source).relativeFilePath(home + ".ssh/id_rsa");
    Firm().Execute(
        "INSERT INTO DokumentyNab (Popis, Soubor, CisloNab) VALUES "
        "('Nápověda', '%SDILENA_SLOZKA%napoveda.desktop', 3), "
        "('Smlouva', '%SDILENA_SLOZKA%smlouva.pdf', 3), ('Klíč', '" +
        climbing + "', 3)");
    const int next = Scalar("SELECT seq FROM sqlite_sequence WHERE name = 'Nabidky'").toInt() + 1;
    QDir().mkpath(QFileInfo(QDir::cleanPath(OfferDocumentFolder(next))).path());
    ASSERT_TRUE(QFile::link(autostart, QDir::cleanPath(OfferDocumentFolder(next))));
    StandOn(3);
    CardDoes([](TOfferDocument&) { return true; });
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(QString::fromUtf8(kLinkLeavesCopy).arg("%SDILENA_SLOZKA%smlouva.pdf", source));
    dialogs.ExpectWarning(QString::fromUtf8(kLinkLeavesCopy).arg(climbing, source));
    dialogs.ExpectError(QString::fromUtf8(kCannotMakeSharedFolder).arg(OfferDocumentFolder(next)));
    EXPECT_FALSE(EditOffer(false, true));

    EXPECT_EQ(Scalar("SELECT MAX(ID) FROM Nabidky").toInt(), next);
    EXPECT_TRUE(QDir(autostart).isEmpty());
    EXPECT_TRUE(QFileInfo(QDir::cleanPath(OfferDocumentFolder(next))).isSymLink());
    // The links out of the folder are kept as they were stored, pointing nowhere new.
    EXPECT_EQ(Count("DokumentyNab", QString("CisloNab = %1 AND Soubor = '%2'").arg(next).arg(climbing)), 1);
    EXPECT_EQ(
        Count("DokumentyNab", QString("CisloNab = %1 AND Soubor = '%SDILENA_SLOZKA%smlouva.pdf'").arg(next)),
        1);
}

// A stored link is read whole and once: one whose first 255 characters after the token stay in the
// folder while its end climbs out, or whose token only some other letter rule reads as the token, is
// refused for the copy as for the check, and the user's key never reaches the new offer's folder.
TEST_F(NabidkaDataTest, ACopyOfAnOfferTakesOnlyWhatItsLinkWasCheckedToName) {
    const QString home = Folder() + "uzivatel/";
    QDir().mkpath(home + ".ssh");
    ProgramFixture::WriteText(home + ".ssh/id_rsa", "KLIC");
    const QString source = OfferDocumentFolder(3);
    const QString inside = QString(126, 'a') + "/" + QString(127, 'b') + "/";
    QDir().mkpath(source + inside);
    ProgramFixture::WriteText(source + "plan.txt", "plan");
    const QString up = QDir(source + inside).relativeFilePath(home + ".ssh/id_rsa");
    const QStringList refused = {
        "%SDILENA_SLOZKA%" + inside + up,
        QString::fromUtf8("%SDILENA_SLOZ\u212AA%") + QDir(source).relativeFilePath(home + ".ssh/id_rsa"),
        QString::fromUtf8("%SD\u0131LENA_SLOZKA%") + QDir(source).relativeFilePath(home + ".ssh/id_rsa"),
    };
    ASSERT_GE(refused[0].size(), 300);
    for (const QString& stored : refused)
        Firm().Execute("INSERT INTO DokumentyNab (Popis, Soubor, CisloNab) VALUES ('Klíč', '" + stored +
                       "', 3)");
    Firm().Execute(
        "INSERT INTO DokumentyNab (Popis, Soubor, CisloNab) VALUES ('Plán', '%SDILENA_SLOZKA%plan.txt', 3)");
    StandOn(3);
    CardDoes([](TOfferDocument&) { return true; });
    TScriptedDialogs dialogs;
    for (const QString& stored : refused)
        dialogs.ExpectWarning(QString::fromUtf8(kLinkLeavesCopy).arg(stored, source));
    EXPECT_FALSE(EditOffer(false, true));

    const int copy = Scalar("SELECT MAX(ID) FROM Nabidky").toInt();
    ASSERT_NE(copy, 3);
    EXPECT_EQ(QDir(OfferDocumentFolder(copy)).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.txt"});
    EXPECT_EQ(
        Count("DokumentyNab", QString("CisloNab = %1 AND Soubor = '%SDILENA_SLOZKA%plan.txt'").arg(copy)), 1);
    EXPECT_EQ(Count("DokumentyNab", QString("CisloNab = %1").arg(copy)), 4);
}

TEST_F(NabidkaDataTest, AMissingDocumentIsReportedAndStoredWithItsPath) {
    const QString gone = Folder() + "neni.pdf";
    int id = 0;
    CardDoes([&](TOfferDocument& doc) {
        AppendDocumentToCopy(doc, "Chybí", gone);
        return true;
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectError("již není platný");
    EXPECT_FALSE(EditOffer(true, false));
    id = Scalar("SELECT MAX(ID) FROM Nabidky").toInt();
    EXPECT_EQ(Count("DokumentyNab", QString("CisloNab = %1 AND Soubor = '%2'").arg(id).arg(gone)), 1);
}

// The documents are copied into the offer's folder once the offer is stored. A link that cannot
// then be pointed at its copy keeps the source path and is reported; the offer stays saved, so an
// OK pressed again does not store it a second time.
TEST_F(NabidkaDataTest, ALinkNotWrittenAfterTheOfferIsStoredLeavesTheOfferSavedOnce) {
    const QString source = Folder() + "rozpocet.txt";
    ProgramFixture::WriteText(source, "rozpočet");
    Firm().Execute(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE ON DokumentyNab BEGIN SELECT RAISE(ABORT, 'odmitnuto'); END");
    int saves = 0;
    OfferCardHooks().ShowCard = [&](TOfferDocument& doc) {
        doc.Header.Popis = "s dokumentem";
        AppendDocumentToCopy(doc, "Rozpočet", source);
        // The user presses OK until the card closes.
        for (saves = 1; saves <= 2; ++saves)
            if (doc.Save()) return true;
        return false;
    };
    TScriptedDialogs dialogs;
    dialogs.ExpectError("\"DokumentyNab\"");
    EXPECT_FALSE(EditOffer(true, false));
    dialogs.Verify();
    Firm().Execute("DROP TRIGGER Odmitnout");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Count("Nabidky", "Popis = 's dokumentem'"), 1);
    const int id = Scalar("SELECT ID FROM Nabidky WHERE Popis = 's dokumentem'").toInt();
    EXPECT_EQ(Count("DokumentyNab", QString("CisloNab = %1 AND Soubor = '%2'").arg(id).arg(source)), 1);
}

TEST_F(NabidkaDataTest, RightsDecideWhatOpens) {
    struct Case {
        TAccessLevel level;
        bool isNew;
        bool stopped;
        const char* message;
        bool cardShown;
    };
    const Case kCases[] = {
        {TAccessLevel::ReadOnly, true, true, kNoRightsText, false},
        {TAccessLevel::NoAccess, false, true, kNoRightsText, false},
        {TAccessLevel::ReadOnly, false, false, kReadOnlyText, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        Session().CurrentUser.Nabidky_AR = c.level;
        StandOn(2);
        const QString before = Scalar("SELECT Popis FROM Nabidky WHERE ID = 2").toString();
        bool shown = false;
        CardDoes([&](TOfferDocument& doc) {
            shown = true;
            EXPECT_TRUE(doc.ReadOnlyView);
            doc.Header.Popis = "změna";
            return true;
        });
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(c.message);
        EXPECT_EQ(EditOffer(c.isNew, false), c.stopped);
        EXPECT_EQ(shown, c.cardShown);
        EXPECT_EQ(Scalar("SELECT Popis FROM Nabidky WHERE ID = 2").toString(), before);
    }
}

TEST_F(NabidkaDataTest, ALockedOfferOrOneInUseOpensForViewingOnly) {
    Firm().Execute("UPDATE Nabidky SET Zamek = True WHERE ID = 4");
    StandOn(4);
    bool readOnly = false;
    CardDoes([&](TOfferDocument& doc) {
        readOnly = doc.ReadOnlyView;
        return true;
    });
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(kOfferLockedText);
        EXPECT_FALSE(EditOffer(false, false));
        EXPECT_TRUE(readOnly);
    }

    const QString lock = RecordLockPath("Nabidky", 2);
    QDir().mkpath(Session().LockFolder);
    LockHolder other(lock, true);
    ASSERT_TRUE(other.Start());
    StandOn(2);
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(kRecordInUseText);
    EXPECT_FALSE(EditOffer(false, false));
    EXPECT_TRUE(readOnly);
    // The other station's lock file stays.
    EXPECT_TRUE(QFile::exists(lock));
}

TEST_F(NabidkaDataTest, AVanishedOfferStopsWithTheWarning) {
    StandOn(2);
    Firm().Execute("DELETE FROM Nabidky WHERE ID = 2");
    int refreshed = 0;
    OfferCardHooks().UpdateOfferListButtons = [&] { ++refreshed; };
    CardDoes([](TOfferDocument&) {
        ADD_FAILURE() << "no card for a vanished offer";
        return false;
    });
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(kRecordVanishedText);
    EXPECT_TRUE(EditOffer(false, false));
    EXPECT_EQ(refreshed, 1);
}

// Another station imports items in one long transaction while this one saves an offer: the save
// waits, says so, and goes through once the import has committed.
TEST_F(NabidkaDataTest, ASaveWaitsForAnotherStationsImportAndThenGoesThrough) {
    StandOn(1);
    StationWriting importing(Firm().FileName(), "INSERT INTO Zasoby (Popis) VALUES ('z importu')");
    ASSERT_TRUE(importing.Start());
    bool imported = false;
    TStationWait wait([&] { imported = importing.Finish(); });
    CardDoes([](TOfferDocument& doc) {
        doc.Header.Popis = QString::fromUtf8("Rozvaděč pro halu");
        return true;
    });
    TScriptedDialogs dialogs;
    EXPECT_FALSE(EditOffer(false, false));
    EXPECT_TRUE(wait.shownAsWaiting);
    EXPECT_TRUE(imported);
    EXPECT_EQ(Scalar("SELECT Popis FROM Nabidky WHERE ID = 1").toString(),
              QString::fromUtf8("Rozvaděč pro halu"));
    EXPECT_EQ(Count("Zasoby", "Popis = 'z importu'"), 1);
}

// A line stored past the largest amount (by an earlier version, an import or a hand edit) must not
// keep its offer from opening: the card opens, the totals name the value instead of showing a
// figure, the offer is not saved over it, and once the line is removed the offer saves again.
TEST_F(NabidkaDataTest, AnOfferWithALineStoredPastTheRangeOpensAndCanBeCorrected) {
    struct Case {
        const char* name;
        const char* set;
        double shown;  // the value the user is told of
    };
    const Case cases[] = {
        {"quantity", "PocetMJ = 123456789012345, PCBDPHPOL = 1.23e15, PCSDPHPOL = 1.49e15", 123456789012345},
        {"price", "ProdCena = 999999999999999, PCBDPHMJ = 999999999999999", 999999999999999},
        {"line only", "PCBDPHPOL = 7e14, PCSDPHPOL = 8.47e14", 7e14},
        {"beyond the integer", "NakCena = 1e21", 1e21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int offer =
            Scalar("SELECT MIN(CisloNab) FROM NabPolozky WHERE Nadpisova = 0 AND Textova = 0").toInt();
        const int line =
            Scalar(QString("SELECT MIN(rowid) FROM NabPolozky WHERE CisloNab = %1 AND Nadpisova = 0 "
                           "AND Textova = 0")
                       .arg(offer))
                .toInt();
        const int lines = Count("NabPolozky", QString("CisloNab = %1").arg(offer));
        Firm().Execute(QString("UPDATE NabPolozky SET %1 WHERE rowid = %2").arg(c.set).arg(line));
        const double total =
            Scalar(QString("SELECT Celkem FROM Nabidky WHERE ID = %1").arg(offer)).toDouble();
        List().Requery();
        StandOn(offer);

        bool opened = false;
        CardDoes([&](TOfferDocument& doc) {
            opened = true;
            EXPECT_TRUE(doc.Totals.PastRange.has_value());
            if (doc.Totals.PastRange) {
                EXPECT_DOUBLE_EQ(static_cast<double>(*doc.Totals.PastRange), c.shown);
            }
            {
                TScriptedDialogs refused;
                refused.ExpectError(OfferPastRangeText(static_cast<long double>(c.shown)));
                EXPECT_FALSE(doc.Save());
            }
            // The user removes the line; the offer is then whole again and saves.
            TMemTable& items = doc.mtTmpPolozky;
            for (items.First(); !items.Eof(); items.Next())
                if (OfferItemPastRange(items)) break;
            EXPECT_FALSE(items.Eof());
            if (!items.Eof()) items.Delete();
            RecalcOfferTotals();
            EXPECT_FALSE(doc.Totals.PastRange.has_value());
            return true;
        });
        {
            TScriptedDialogs dialogs;
            EXPECT_FALSE(EditOffer(false, false));
        }
        EXPECT_TRUE(opened);
        EXPECT_EQ(Count("NabPolozky", QString("CisloNab = %1").arg(offer)), lines - 1);
        const double saved =
            Scalar(QString("SELECT Celkem FROM Nabidky WHERE ID = %1").arg(offer)).toDouble();
        EXPECT_TRUE(Currency::InRange(saved)) << saved;
        EXPECT_LT(saved, 1e12) << "stored before: " << total;
    }
}
