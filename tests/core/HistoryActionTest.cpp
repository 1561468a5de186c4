/*
 * Tests that THistoryAction writes offer entries into the firm's Akce table and shows them in its
 * window. SetUp fixes the clock and a named user, builds a firm from the empty template and opens
 * it through the main data layer. LogOffer makes the snapshots with TAdoQuery2MemTableBuilder from
 * the saved rows and calls Add, and the tests read the rows back or reload them with
 * LoadSnapshots. The window tests run the modal window through TModalDriver, and TScriptedDialogs
 * answers or records the questions and errors it raises.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <optional>

#include "app/Main.h"
#include "common/Artifacts.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "core/AdoQuery2MemTableBuilder.h"
#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/HistoryAction.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "demo/DbTemplates.h"
#include "platform/data/MemTableStream.h"
#include "platform/text/Clock.h"
#include "widgets/VnDBGrids.h"

namespace {

// Fixed local time of every entry: 5.3.2024 14:07.
const TDateTime kEntryTime = DateTimeToOle(QDate(2024, 3, 5), QTime(14, 7));

// A firm made from the empty-firm template, held by the main window, with offers written into it
// the way the offer card writes them, and a logged-in user with a name.
class HistoryActionTest : public TempDirTest {
protected:
    // The clock comes first, so every entry made later is stamped with kEntryTime, and the user is
    // set before any entry reads it. The firm file must exist before the connection opens it, and
    // the data layer must exist before the main window.
    void SetUp() override {
        clock_.emplace(OleToQDateTime(kEntryTime));
        Session().CurrentUser = TUser();
        // Both identifiers get 12, so the UserID the entry stores is 12 whichever of the two Add
        // reads, as BasicEntryHasNoSnapshots expects.
        Session().CurrentUser.UzivID = Session().CurrentUser.ID = 12;
        Session().CurrentUser.Jmeno = "Jana Nováková";
        BuildEmptyFirmTemplate(Folder() + "FIRMA.MDB");
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        MainData().ADOConAgenda.Open(Folder() + "FIRMA.MDB");
    }
    // Teardown runs in the reverse order of SetUp: the window goes before the data layer it uses,
    // and the clock goes last.
    void TearDown() override {
        main_.reset();
        data_.reset();
        clock_.reset();
    }

    TADOConnection& Firm() { return MainData().ADOConAgenda; }

    // Celkem and CelkemBDPH both take the given total. The purchase total (500), profit (250),
    // state 1 and address are fixed, and the window test expects them.
    int AddOffer(const QString& doklad, const QString& popis, double total) {
        TParameters p;
        p.AddParameter("Doklad")->Value = doklad;
        p.AddParameter("Popis")->Value = popis;
        p.AddParameter("Celkem")->Value = total;
        Firm().Execute(
            "INSERT INTO Nabidky (Doklad, Popis, IDStav, AdrNazev, AdrMisto, Celkem, CelkemBDPH, CelkemNC, "
            "Zisk, "
            "DatVystaveni) VALUES (:Doklad, :Popis, 1, 'Stavby Morava s.r.o.', 'Brno', :Celkem, :Celkem, "
            "500, 250, "
            "#2024-3-1#)",
            p);
        // The largest ID is taken to be the row just inserted.
        return Firm().OpenRowset("SELECT MAX(ID) FROM Nabidky")->Value(0, 0).toInt();
    }

    // Each item is 2.5 ks at 1234.5 and never a text row. Only the heading flag changes how it is
    // drawn in the preview.
    void AddItem(int offer, int poradi, const QString& popis, bool heading = false) {
        TParameters p;
        p.AddParameter("CisloNab")->Value = offer;
        p.AddParameter("Poradi")->Value = poradi;
        p.AddParameter("Popis")->Value = popis;
        p.AddParameter("Nadpisova")->Value = heading;
        Firm().Execute(
            "INSERT INTO NabPolozky (CisloNab, Poradi, Popis, Nadpisova, Textova, PocetMJ, MJ, PCBDPHMJ) "
            "VALUES "
            "(:CisloNab, :Poradi, :Popis, :Nadpisova, 0, 2.5, 'ks', 1234.5)",
            p);
    }

    // What the offer card's save does at the detailed level: both snapshots built from the saved
    // rows, one entry, the snapshots freed.
    bool LogOffer(int offer, THistoryActionType type, const QString& description, bool detailed = true) {
        // Both pointers stay empty at the basic level, so Add gets null snapshots and leaves
        // ActionData1 and ActionData2 empty.
        std::unique_ptr<TMemTable> header, items;
        if (detailed) {
            // The shared free query of the data layer is used and closed after each build, so it
            // is free for the next SQL.
            TADOQuery& q = MainData().adqAgendaFree1;
            TAdoQuery2MemTableBuilder builder;
            q.SetSQL(QString("SELECT * FROM Nabidky WHERE ID = %1").arg(offer));
            q.Open();
            builder.Build(q, "Nabidky");
            // TakeTable hands the built table over, which leaves the builder free to build the
            // item table next.
            header = builder.TakeTable();
            q.Close();
            // Ordering by Poradi keeps the snapshot in position order. Items inserted as 3, 1, 2
            // come back as Nadpis, Druhá, Třetí.
            q.SetSQL(QString("SELECT * FROM NabPolozky WHERE CisloNab = %1 ORDER BY Poradi ASC").arg(offer));
            q.Open();
            builder.Build(q, "NabPolozky");
            items = builder.TakeTable();
            q.Close();
        }
        THistoryAction history;
        return history.Add(type, THistoryObjectType::Offer, offer, description, header.get(), items.get());
    }

    int LastEntryId() { return Firm().OpenRowset("SELECT MAX(ID) FROM Akce")->Value(0, 0).toInt(); }

    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;

private:
    // The clock is optional so it can be made in SetUp and dropped in TearDown.
    std::optional<TFixedClock> clock_;
};

TEST_F(HistoryActionTest, BasicEntryHasNoSnapshots) {
    const int offer = AddOffer("NB0001", "Rekonstrukce", 1210);
    ASSERT_TRUE(
        LogOffer(offer, THistoryActionType::Added, "Stav: v přípravě, Celkem s DPH: 1 210,00 Kč", false));
    const auto row = Firm().OpenRowset(
        "SELECT ObjectType, ObjectID, ActionType, UserID, UserName, ActionDate, Description, ActionData1, "
        "ActionData2 FROM Akce");
    ASSERT_EQ(row->RowCount(), 1u);
    // ObjectType 0 is the offer and ActionType 0 is an addition.
    EXPECT_EQ(row->Value(0, 0).toInt(), 0);
    EXPECT_EQ(row->Value(0, 1).toInt(), offer);
    EXPECT_EQ(row->Value(0, 2).toInt(), 0);
    EXPECT_EQ(row->Value(0, 3).toInt(), 12);
    EXPECT_EQ(row->Value(0, 4).toString(), "Jana Nováková");
    // ActionDate is stored as the OLE day number and must equal the fixed clock's time exactly.
    EXPECT_DOUBLE_EQ(row->Value(0, 5).toDouble(), kEntryTime);
    EXPECT_EQ(row->Value(0, 6).toString(), "Stav: v přípravě, Celkem s DPH: 1 210,00 Kč");
    EXPECT_TRUE(row->Value(0, 7).toString().isEmpty());
    EXPECT_TRUE(row->Value(0, 8).toString().isEmpty());

    THistoryAction history;
    history.LoadSnapshots(LastEntryId());
    EXPECT_EQ(history.Snapshot1(), nullptr);
    EXPECT_EQ(history.Snapshot2(), nullptr);
}

TEST_F(HistoryActionTest, DetailedEntryKeepsTheOfferAndItsItemsInOrder) {
    // A line break in a text column must come back as it was.
    const int offer = AddOffer("NB0002", "první řádek\r\ndruhý \"řádek\"", 5000);
    AddItem(offer, 3, "Třetí");
    AddItem(offer, 1, "Nadpis", true);
    AddItem(offer, 2, "Druhá");
    // This item belongs to the next offer ID, so the CisloNab filter must keep it out of the
    // snapshot.
    AddItem(offer + 1, 1, "Cizí položka");
    ASSERT_TRUE(LogOffer(offer, THistoryActionType::Changed, "změna"));

    THistoryAction history;
    history.LoadSnapshots(LastEntryId());
    TMemTable* header = history.Snapshot1();
    TMemTable* items = history.Snapshot2();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(items, nullptr);
    // The header snapshot comes from SELECT *, so it must hold every Nabidky column, not only
    // those the test reads.
    const int offerColumns = static_cast<int>(Firm().GetColumns("Nabidky").size());
    EXPECT_EQ(header->FieldCount(), offerColumns);
    ASSERT_EQ(header->RecordCount(), 1);
    header->First();
    EXPECT_EQ(header->FieldByName("Popis")->AsString(), "první řádek\r\ndruhý \"řádek\"");
    EXPECT_EQ(header->FieldByName("Doklad")->AsString(), "NB0002");
    EXPECT_EQ(header->FieldByName("Celkem")->AsFloat(), 5000);
    EXPECT_EQ(header->FieldByName("ID")->AsInteger(), offer);

    EXPECT_EQ(items->FieldCount(), static_cast<int>(Firm().GetColumns("NabPolozky").size()));
    QStringList order;
    for (items->First(); !items->Eof(); items->Next()) order << items->FieldByName("Popis")->AsString();
    EXPECT_EQ(order, (QStringList{"Nadpis", "Druhá", "Třetí"}));

    // Loading another entry replaces what was held.
    const int plain = AddOffer("NB0003", "", 0);
    ASSERT_TRUE(LogOffer(plain, THistoryActionType::Added, "", false));
    history.LoadSnapshots(LastEntryId());
    // The plain entry has no snapshot, so after the reload nothing from the detailed entry may
    // remain.
    EXPECT_EQ(history.Snapshot1(), nullptr);
}

TEST_F(HistoryActionTest, OfferWithoutItemsGivesADefinitionAndNoRecord) {
    const int offer = AddOffer("NB0004", "prázdná", 0);
    ASSERT_TRUE(LogOffer(offer, THistoryActionType::Added, ""));
    const QString stored =
        Firm()
            .OpenRowset(QString("SELECT ActionData2 FROM Akce WHERE ID = %1").arg(LastEntryId()))
            ->Value(0, 0)
            .toString();
    EXPECT_FALSE(stored.isEmpty());
    // The header line names every column; nothing follows it.
    const QStringList lines = stored.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("\"Poradi\""));
    THistoryAction history;
    history.LoadSnapshots(LastEntryId());
    ASSERT_NE(history.Snapshot2(), nullptr);
    EXPECT_EQ(history.Snapshot2()->RecordCount(), 0);
    // The item columns survive even with no rows, so a preview can still set up its grid.
    EXPECT_NE(history.Snapshot2()->FindField("Poradi"), nullptr);
}

TEST_F(HistoryActionTest, BuilderCopiesNullsAndTypes) {
    // Only Doklad is given, so Popis, DatVystaveni and Celkem stay null and must come through as
    // null, not as empty or zero.
    Firm().Execute("INSERT INTO Nabidky (Doklad) VALUES ('NB0005')");
    TADOQuery q(&Firm());
    q.SetSQL("SELECT ID, Doklad, Popis, DatVystaveni, Celkem, Zamek FROM Nabidky");
    q.Open();
    TAdoQuery2MemTableBuilder builder;
    ASSERT_TRUE(builder.Build(q, "Nabidky"));
    EXPECT_EQ(builder.TableName(), "Nabidky");
    std::unique_ptr<TMemTable> table = builder.TakeTable();
    ASSERT_EQ(table->RecordCount(), 1);
    // The columns are compared by position, so the builder must keep the query's column order.
    // Wide strings are the one type that is expected to become plain strings.
    for (int i = 0; i < q.FieldCount(); ++i) {
        SCOPED_TRACE(q.Fields()[i]->FieldName().toStdString());
        EXPECT_EQ(table->Fields()[i]->FieldName(), q.Fields()[i]->FieldName());
        EXPECT_EQ(table->Fields()[i]->DataType(),
                  q.Fields()[i]->DataType() == ftWideString ? ftString : q.Fields()[i]->DataType());
    }
    EXPECT_EQ(table->FieldByName("Doklad")->AsString(), "NB0005");
    EXPECT_TRUE(table->FieldByName("Popis")->IsNull());
    EXPECT_TRUE(table->FieldByName("DatVystaveni")->IsNull());
    EXPECT_TRUE(table->FieldByName("Celkem")->IsNull());
}

TEST_F(HistoryActionTest, FailedInsertAnswersFalseAndLeavesTheMessageToTheCaller) {
    // Another station's engine may drop the row; the program must not count it as written. The
    // caller tells the user once its transaction is closed, so nothing is shown from here.
    Firm().Execute("CREATE TRIGGER DropAkce BEFORE INSERT ON Akce BEGIN SELECT RAISE(IGNORE); END");
    const int offer = AddOffer("NB0006", "", 0);
    TScriptedDialogs dialogs;
    EXPECT_FALSE(LogOffer(offer, THistoryActionType::Added, "x"));
    EXPECT_TRUE(dialogs.Shown().empty());
}

// Runs the history window of an offer through its entry function and hands the shown window to
// check; a window that does not close fails the test and is ended by the driver.
void WithHistoryWindow(int offer, const std::function<void(TfrmHistoryAction&)>& check) {
    // ran shows that the window was actually shown. After the checks the handler clicks the close
    // button, so ShowHistory returns.
    bool ran = false;
    TModalDriver driver;
    driver.On<TfrmHistoryAction>([&](TfrmHistoryAction& window) {
        ran = true;
        check(window);
        window.btnZavrit->click();
    });
    THistoryAction history;
    history.ShowHistory(THistoryObjectType::Offer, offer);
    EXPECT_TRUE(ran);
}

QString ListActionText(TfrmHistoryAction& w) {
    const int type = w.grList->DataSource()->DataSet()->FieldByName("ActionType")->AsInteger();
    // Only additions and changes are logged in these tests, so any type other than 0 reads as a
    // change.
    return type == 0 ? "Přidání" : "Změna";
}

// The offer has three entries (detailed, basic, detailed) and the other offer has one. The list
// must hold only the offer's three and open on the newest, whose snapshot shows the third version.
TEST_F(HistoryActionTest, WindowOpensOnTheNewestEntryAndFollowsTheList) {
    const int offer = AddOffer("NB0010", "první verze", 1000);
    AddItem(offer, 1, "Okna", true);
    AddItem(offer, 2, "Okno plastové 120x150");
    ASSERT_TRUE(LogOffer(offer, THistoryActionType::Added, "Stav: v přípravě"));
    Firm().Execute(QString("UPDATE Nabidky SET Popis = 'druhá verze' WHERE ID = %1").arg(offer));
    ASSERT_TRUE(LogOffer(offer, THistoryActionType::Changed, "bez náhledu", false));
    Firm().Execute(
        QString("UPDATE Nabidky SET Popis = 'třetí verze', Doklad = 'NB0010a' WHERE ID = %1").arg(offer));
    ASSERT_TRUE(LogOffer(offer, THistoryActionType::Changed, "Stav: odeslaná"));
    const int other = AddOffer("NB0011", "jiná", 1);
    ASSERT_TRUE(LogOffer(other, THistoryActionType::Added, "jiná nabídka"));
    // Purchase prices are hidden, but the user may see them, so Ctrl+Q asks first and then shows
    // them. The switch stays on after the window closes.
    Session().ShowPurchasePrices = false;
    Session().CurrentUser.NakupniCeny_AR = true;
    // The firm's own currency, not the station's.
    FirmSettings().CurrencySymbol = "EUR";

    WithHistoryWindow(offer, [&](TfrmHistoryAction& w) {
        TDataSet* list = w.grList->DataSource()->DataSet();
        EXPECT_EQ(w.windowTitle(), "Historie akcí");
        ASSERT_EQ(list->RecordCount(), 3);
        EXPECT_EQ(list->RecNo(), 3);
        EXPECT_EQ(w.pgcPreview->currentWidget(), w.tsNabidka);
        EXPECT_EQ(w.edtPopis->text(), "třetí verze");
        EXPECT_EQ(w.lblNahled->text(), "Náhled na nabídku NB0010a k 5.3.2024 14:07:00 hod.");
        EXPECT_EQ(w.edtStav->text(), OfferStateName(1));
        EXPECT_EQ(w.edtAdrNazev->text(), "Stavby Morava s.r.o.");
        // 1000 is written with a space between thousands, a decimal comma and the firm's symbol,
        // EUR.
        EXPECT_EQ(w.edtCelkem->text(), "1 000,00 EUR");
        EXPECT_EQ(w.grList->GetCellText(w.grList->Columns().ColumnAt(0)), "05.03.2024");
        EXPECT_EQ(w.grList->GetCellText(w.grList->Columns().ColumnAt(1)), "14:07");
        // Purchase total and profit are hidden while the switch is off; Ctrl+Q brings them.
        EXPECT_TRUE(w.lblCelkemNC->isHidden());
        EXPECT_TRUE(w.edtZisk->isHidden());
        EXPECT_FALSE(w.edtCelkemBDPH->isHidden());
        {
            TScriptedDialogs dialogs;
            // The scripted answer is yes, so the purchase total and profit appear.
            dialogs.ExpectQuestion(kShowPurchasePricesQuestion, true);
            w.findChild<QAction*>("acSHNC")->trigger();
            dialogs.Verify();
        }
        EXPECT_FALSE(w.lblCelkemNC->isHidden());
        EXPECT_EQ(w.edtCelkemNC->text(), "500,00 EUR");

        // Moving from entry 3 to entry 2 reaches the entry saved without snapshots, so the preview
        // switches to the no-data page.
        list->Prior();
        EXPECT_EQ(ListActionText(w), "Změna");
        EXPECT_EQ(w.pgcPreview->currentWidget(), w.tsNoData);

        list->First();
        EXPECT_EQ(ListActionText(w), "Přidání");
        EXPECT_EQ(w.pgcPreview->currentWidget(), w.tsNabidka);
        EXPECT_EQ(w.edtPopis->text(), "první verze");
        TDataSet* items = w.grNabidkaItems->DataSource()->DataSet();
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->RecordCount(), 2);

        // The heading row shows its description only; the item row shows its numbers.
        w.resize(1000, 600);
        w.grNabidkaItems->resize(500, 120);
        const QImage picture = w.grNabidkaItems->viewport()->grab().toImage();
        picture.save(ArtifactPath("history_preview_items.png"));
        // darkPixels counts pixels with lightness under 100 inside a cell, one pixel in from each
        // edge. Row 1 is the heading and row 2 the item.
        auto darkPixels = [&](int rawColumn, int row) {
            const TRect cell = w.grNabidkaItems->CellRect(rawColumn, row);
            int count = 0;
            for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y)
                for (int x = cell.Left + 1; x < cell.Right - 1; ++x)
                    if (picture.pixelColor(x, y).lightness() < 100) ++count;
            return count;
        };
        EXPECT_GT(darkPixels(1, 1), 0);  // "Okna"
        EXPECT_EQ(darkPixels(2, 1), 0);  // its quantity is not drawn
        EXPECT_GT(darkPixels(2, 2), 0);  // the item's quantity is
        // Both items have 2.5 ks, so the quantity column reads "2,50" whichever row is current.
        EXPECT_EQ(w.grNabidkaItems->GetCellText(w.grNabidkaItems->Columns().ColumnAt(1)), "2,50");
        w.grab().save(ArtifactPath("history_window.png"));
    });
    // The choice made with Ctrl+Q outlives the window.
    EXPECT_TRUE(Session().ShowPurchasePrices);
}

TEST_F(HistoryActionTest, WindowOfAnOfferWithoutEntriesShowsNoPreview) {
    // Offer 99 has no entries, so the list is empty and no preview is chosen.
    WithHistoryWindow(99, [](TfrmHistoryAction& w) {
        EXPECT_EQ(w.grList->DataSource()->DataSet()->RecordCount(), 0);
        EXPECT_EQ(w.pgcPreview->currentWidget(), w.tsNoData);
    });
}

TEST_F(HistoryActionTest, SnapshotThatCannotBeLoadedIsReportedAndTheListStays) {
    const int offer = AddOffer("NB0020", "", 0);
    ASSERT_TRUE(LogOffer(offer, THistoryActionType::Added, "dobrá"));
    ASSERT_TRUE(LogOffer(offer, THistoryActionType::Changed, "poškozená"));
    // The definition of the key column names a type no table can hold.
    const int broken = LastEntryId();
    QString text = Firm()
                       .OpenRowset(QString("SELECT ActionData1 FROM Akce WHERE ID = %1").arg(broken))
                       ->Value(0, 0)
                       .toString();
    // The regular expression finds the key column's type after "ID=" in the stored definition and
    // puts a name no table knows in its place.
    text.replace(QRegularExpression("\"ID=[A-Za-z]+,"), "\"ID=Nesmysl,");
    TParameters p;
    p.AddParameter("Data")->Value = text;
    Firm().Execute(QString("UPDATE Akce SET ActionData1 = :Data WHERE ID = %1").arg(broken), p);
    TScriptedDialogs dialogs;
    // The window opens on the damaged newest entry, so an error is expected then.
    dialogs.ExpectError("");
    WithHistoryWindow(offer, [&](TfrmHistoryAction& w) {
        TDataSet* list = w.grList->DataSource()->DataSet();
        // When loading fails, the preview falls back to the no-data page while the list stays
        // usable. Moving to the first, undamaged entry shows the offer again.
        EXPECT_EQ(w.pgcPreview->currentWidget(), w.tsNoData);
        list->First();
        EXPECT_EQ(w.pgcPreview->currentWidget(), w.tsNabidka);
    });
    // Verify fails the test if the expected error was not shown.
    dialogs.Verify();
}

}  // namespace
