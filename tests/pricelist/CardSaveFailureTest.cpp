// The price-list cards whose save meets a database error they cannot wait out: each tells the
// user why, comes back with what he typed, leaves the database as it was, and saves on the next
// OK once the cause is gone.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabBar>
#include <functional>
#include <memory>

#include "PriceListFixture.h"
#include "core/CardProtocol.h"
#include "core/StationWait.h"
#include "platform/db/DatabaseError.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/CenSkupDetail.h"
#include "pricelist/KartaSkupiny.h"
#include "pricelist/Sklady.h"

namespace {

// A level "A" with a group "G" following it, and a sheet with its basic group and a group "S".
class CardSaveFailureTest : public PriceListTest {
protected:
    void SetUp() override {
        PriceListTest::SetUp();
        const int level = AddLevel("A", 10, true);
        Exec("INSERT INTO CenSkup (Zkratka, Popis, Vlastni, Marze, Rabat) VALUES ('G', 'Skupina', 1, 0, 0)");
        const int group = LastId();
        AddRule(group, "A", true, 10, true);
        Exec("INSERT INTO Sklady (Nazev, Poradi) VALUES ('List', 1)");
        sheet_ = LastId();
        EXPECT_EQ(AddBasicGroup(sheet_), 0);
        Exec(QString("INSERT INTO Skupiny (Sklad, Nazev, Kod, Zakladni) VALUES (%1, 'S', 'S', 0)")
                 .arg(sheet_));
        sheetGroup_ = LastId();

        MainData().adqCenHlad.SetSQL("SELECT * FROM CenHlad");
        MainData().adqCenHlad.Open();
        EXPECT_TRUE(MainData().adqCenHlad.Locate("ID", level));
        MainData().adqCenSkup.SetSQL("SELECT * FROM CenSkup");
        MainData().adqCenSkup.Open();
        EXPECT_TRUE(MainData().adqCenSkup.Locate("ID", group));
        MainData().adqSklady.SetSQL("SELECT * FROM Sklady ORDER BY Poradi");
        MainData().adqSklady.Open();
        PriceListWindowLinks.pgcSklady = &tabs_;
    }

    // The sheet's group card as the group picker opens it, on the picker's scratch query.
    int EditSheetGroup() {
        TADOQuery& picked = MainData().adqAgendaFree1;
        picked.Close();
        picked.SetSQL(QString("SELECT * FROM Skupiny WHERE Sklad = %1").arg(sheet_));
        picked.Open();
        EXPECT_TRUE(picked.Locate("ID", sheetGroup_));
        return EditGroup(false, false, true, sheet_, picked);
    }

    // A trigger that refuses the statement; answers the error the user is told of.
    EDatabaseError Refuse(const char* statement, const char* table) {
        Exec(QString(
                 "CREATE TRIGGER Odmitnout BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END")
                 .arg(statement, table));
        return EDatabaseError("zapis odmitnut");
    }
    void Allow() { Exec("DROP TRIGGER Odmitnout"); }

    int sheet_ = 0;
    int sheetGroup_ = 0;
    QTabBar tabs_;
};

}  // namespace

TEST_F(CardSaveFailureTest, ACardWhoseSaveFailsComesBackAsTypedAndSavesOnceTheCauseIsGone) {
    std::unique_ptr<TImportNotWaitedFor> importing;
    struct Case {
        const char* name;
        const char* window;
        // The field typed into.
        const char* field;
        const char* typed;
        // Makes the save fail; answers the error the user is told of.
        std::function<EDatabaseError()> fail;
        std::function<void()> mend;
        std::function<int()> open;
        // What the card's opener answers once the card has saved.
        int result;
        // What the card stores, read back before and after.
        QString stored;
        const char* saved;
        // Told once the card has saved (none: nothing).
        const char* toldAfter;
    };
    const Case kCases[] = {
        {"a price level whose following rules cannot be written", "frmCenHladDetail", "edtPopis",
         "Velkoobchod", [&] { return Refuse("UPDATE", "CenSkupPol"); }, [&] { Allow(); },
         [] { return EditPriceLevel(false); }, kResultOk,
         "SELECT Zkratka || ':' || Popis FROM CenHlad UNION ALL SELECT COUNT(*) FROM CenSkupPol",
         "A:Velkoobchod|1", nullptr},
        {"a price group whose rules cannot be written", "frmCenSkupDetail", "edtPopis", "Kabely",
         [&] { return Refuse("UPDATE", "CenSkupPol"); }, [&] { Allow(); },
         [] { return EditPriceGroup(false); }, 0, "SELECT Zkratka || ':' || Popis FROM CenSkup", "G:Kabely",
         "přepočtu cen"},
        {"a new sheet whose basic group cannot be written", "frmKartaSkladu", "edtNazev", "Služby",
         [&] { return Refuse("INSERT", "Skupiny"); }, [&] { Allow(); },
         [] {
             EditSheet(true);
             return 0;
         },
         0,
         "SELECT Nazev || ':' || (SELECT COUNT(*) FROM Skupiny g WHERE g.Sklad = s.ID) FROM Sklady s ORDER "
         "BY ID",
         "List:2|Služby:1", nullptr},
        {"a sheet's group while the user stops waiting for another station's import", "frmKartaSkupiny",
         "edtNazev", "Rozvaděče",
         [&] {
             importing = std::make_unique<TImportNotWaitedFor>(
                 Folder() + "FIRMA.MDB",
                 QString("INSERT INTO Zasoby (Sklad, Skupina, Popis) VALUES (%1, %2, 'z importu')")
                     .arg(sheet_)
                     .arg(sheetGroup_));
             return TImportNotWaitedFor::Error();
         },
         [&] { importing->Finish(); }, [&] { return EditSheetGroup(); }, 0,
         "SELECT Nazev FROM Skupiny WHERE Zakladni = 0 UNION ALL SELECT COUNT(*) FROM Zasoby", "Rozvaděče|1",
         nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString before = Column(c.stored);
        dialogs_.ExpectError(QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(c.fail())));
        if (c.toldAfter) dialogs_.ExpectInformation(QString::fromUtf8(c.toldAfter));
        const QString typed = QString::fromUtf8(c.typed);
        bool cameBack = false;
        TModalDriver driver;
        driver
            .On(c.window,
                [&](QWidget* w) {
                    w->findChild<QLineEdit*>(c.field)->setText(typed);
                    TModalDriver::Click(w, "btnOK");
                })
            .On(c.window, [&](QWidget* w) {
                cameBack = w->findChild<QLineEdit*>(c.field)->text() == typed;
                EXPECT_EQ(Column(c.stored), before) << "a failed save stores nothing";
                EXPECT_FALSE(TfrmWorking::Instance()->isVisible());
                c.mend();
                TModalDriver::Click(w, "btnOK");
            });
        EXPECT_EQ(c.open(), c.result);
        dialogs_.Verify();
        EXPECT_TRUE(cameBack);
        EXPECT_EQ(Column(c.stored), QString::fromUtf8(c.saved));
    }
}
