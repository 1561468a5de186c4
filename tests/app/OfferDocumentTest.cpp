// An offer of the demonstration firm opened, given a new typed item through the item card, and
// saved: the way the offer card works on the offer document.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

#include "app/Main.h"
#include "common/LockHolder.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/CardProtocol.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/StationWait.h"
#include "core/Working.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/PolozkaNab.h"
#include "platform/db/Rowset.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/PriceListUi.h"

class OfferDocumentTest : public ProgramFixture {
protected:
    // Resets the offer card hooks to a default-constructed set before the base teardown, so a
    // ShowCard installed by one test cannot drive the card in the tests that follow.
    void TearDown() override {
        OfferCardHooks() = TOfferCardHooks();
        ProgramFixture::TearDown();
    }
};

TEST_F(OfferDocumentTest, AnItemTypedOnTheItemCardIsSavedWithTheOffer) {
    {
        // The block ends this scripted-dialogs object right after the start, so its answers do not
        // carry over into the steps below.
        TScriptedDialogs dialogs;
        StartWithDemo();
    }
    TADOQuery& list = MainData().adqNabidky;
    list.SetSQL("SELECT * FROM Nabidky ORDER BY ID");
    list.Open();
    // The demonstration firm must hold offer NB00002; its ID keys every query that follows.
    ASSERT_TRUE(list.Locate("Doklad", "NB00002"));
    const int id = list.FieldByName("ID")->AsInteger();
    // Counts the offer's item rows anew on each call, so the second call reads what the save
    // stored.
    const auto count = [&] {
        return MainData()
            .ADOConAgenda.OpenRowset(QString("SELECT COUNT(*) FROM NabPolozky WHERE CisloNab = %1").arg(id))
            ->Value(0, 0)
            .toInt();
    };
    const int before = count();
    // Read inside the hook after the item is added and before saving, so it can be compared with
    // the stored Celkem at the end.
    double totalOnCard = 0;
    // The hook takes the place of the user on the offer card: it adds one item through the item
    // card and returns what doc.Save() returns.
    OfferCardHooks().ShowCard = [&](TOfferDocument& doc) {
        // Registered before EditOfferItem, because the item card opens modally and the script must
        // already wait for it.
        OnNextModal([](QWidget* modal) {
            auto* card = qobject_cast<TfrmPolozkaNab*>(modal);
            ASSERT_NE(card, nullptr);
            card->edtPopis->setText("Montáž čidla pohybu");
            card->curProdCena->setText("450");
            // setText alone does not emit textEdited; emitting it runs the card's handlers for
            // typed input. With price 450 and quantity 2 the item's price with VAT is 900, checked
            // below.
            emit card->curProdCena->textEdited("450");
            card->curPocetMj->setText("2");
            emit card->curPocetMj->textEdited("2");
            card->btnOK->click();
        });
        // Puts the current item on the last row before the new item is added; the test expects the
        // new item's Poradi to be before + 1.
        doc.mtTmpPolozky.Last();
        EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
        totalOnCard = doc.Totals.CelkemZaDokladSDPH;
        return doc.Save();
    };
    TScriptedDialogs dialogs;
    // The result of EditOffer is expected false here; whether the save went through is judged from
    // the database below.
    EXPECT_FALSE(EditOffer(false, false));
    EXPECT_EQ(count(), before + 1);
    const auto row = MainData().ADOConAgenda.OpenRowset(
        QString(
            "SELECT PCBDPHPOL, Poradi FROM NabPolozky WHERE CisloNab = %1 AND Popis = 'Montáž čidla pohybu'")
            .arg(id));
    // The description is unique to this item, so exactly one row must match.
    ASSERT_EQ(row->RowCount(), 1u);
    EXPECT_DOUBLE_EQ(row->Value(0, 0).toDouble(), 900);
    // The new item is numbered after every item the offer already had.
    EXPECT_EQ(row->Value(0, 1).toInt(), before + 1);
    EXPECT_DOUBLE_EQ(
        MainData()
            .ADOConAgenda.OpenRowset(QString("SELECT Celkem FROM Nabidky WHERE ID = %1").arg(id))
            ->Value(0, 0)
            .toDouble(),
        totalOnCard);
}

// A save that cannot go through, on an engine error or on a row the database does not take, keeps
// the offer card open with what the user typed and leaves the offer as it was stored; once the
// cause is gone, OK saves what stands on the card.
TEST_F(OfferDocumentTest, AFailedSaveKeepsTheCardOpenWithWhatWasTyped) {
    {
        TScriptedDialogs dialogs;
        StartWithDemo();
    }
    // The card's single instance, used by the modal script to type and to press its buttons.
    TfrmNabidkaKart* card = TfrmNabidkaKart::Instance();
    TADOQuery& list = MainData().adqNabidky;
    list.SetSQL("SELECT * FROM Nabidky ORDER BY ID");
    list.Open();
    ASSERT_TRUE(list.Locate("Doklad", "NB00002"));
    const int id = list.FieldByName("ID")->AsInteger();
    const QString description = QString("SELECT Popis FROM Nabidky WHERE ID = %1").arg(id);
    const auto value = [&](const QString& sql) {
        return MainData().ADOConAgenda.OpenRowset(sql)->Value(0, 0);
    };
    // The description as stored before any case; each case checks it is unchanged while the save
    // fails, and the loop puts it back afterwards.
    const QVariant stored = value(description);
    // Kept outside the cases so that mend can finish the import that fail started.
    std::unique_ptr<TImportNotWaitedFor> importing;
    struct Case {
        const char* name;
        // Makes the save fail; answers the error the user is told of.
        std::function<QString()> fail;
        // Removes the cause of the failure, so the second OK on the card can save.
        std::function<void()> mend;
    };
    const Case kCases[] = {
        {"the user stops waiting for another station's import",
         [&] {
             // Another station's import is held on the same database file; the expected error
             // wraps the database failure text in kSaveNotDoneText.
             importing = std::make_unique<TImportNotWaitedFor>(MainData().ADOConAgenda.FileName(),
                                                               "UPDATE Zasoby SET Poznamka = 'import'");
             return QString::fromUtf8(kSaveNotDoneText)
                 .arg(DatabaseFailureText(TImportNotWaitedFor::Error()));
         },
         [&] { importing->Finish(); }},
        {"the database refuses the offer",
         [&] {
             // The trigger aborts every update of Nabidky with its own message, which the expected
             // error text carries.
             MainData().ADOConAgenda.Execute(
                 "CREATE TRIGGER Odmitnout BEFORE UPDATE ON Nabidky BEGIN SELECT RAISE(ABORT, 'zapis "
                 "odmitnut'); "
                 "END");
             return QString::fromUtf8(kSaveNotDoneText)
                 .arg(DatabaseFailureText(EDatabaseError("zapis odmitnut")));
         },
         [&] { MainData().ADOConAgenda.Execute("DROP TRIGGER Odmitnout"); }},
        {"the database writes no row of the offer",
         [&] {
             // RAISE(IGNORE) skips the update without an error, so the save writes no row of the
             // offer; the expected error text is only the quoted table name.
             MainData().ADOConAgenda.Execute(
                 "CREATE TRIGGER Preskocit BEFORE UPDATE ON Nabidky BEGIN SELECT RAISE(IGNORE); END");
             return QString("\"Nabidky\"");
         },
         [&] { MainData().ADOConAgenda.Execute("DROP TRIGGER Preskocit"); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TScriptedDialogs dialogs;
        dialogs.ExpectError(c.fail());
        // &c - kCases + 1 numbers the cases from 1, so the third case types "Rozvaděč pro halu 3";
        // each case types a text that differs from the one the previous case saved.
        const QString typed = QString::fromUtf8("Rozvaděč pro halu %1").arg(&c - kCases + 1);
        bool keptOpen = false;
        QVariant storedMeanwhile;
        OnNextModal([&](QWidget*) {
            card->edtPopisDokl->setText(typed);
            card->btnOK->click();
            // Counts as kept open only if the card is still visible, still shows the typed text,
            // and the working window is gone.
            keptOpen = card->isVisible() && card->edtPopisDokl->text() == typed &&
                       !TfrmWorking::Instance()->isVisible();
            storedMeanwhile = value(description);
            c.mend();
            card->btnOK->click();
            // Closes the card with Storno if the second OK did not, so the modal loop ends and
            // EditOffer returns.
            if (card->isVisible()) card->btnStorno->click();
        });
        EXPECT_FALSE(EditOffer(false, false));
        dialogs.Verify();
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(storedMeanwhile, stored);
        EXPECT_EQ(value(description).toString(), typed);
        // Restores the original description with bound parameters, so the next case starts from
        // the stored value.
        MainData().ADOConAgenda.Execute("UPDATE Nabidky SET Popis = :Popis WHERE ID = :ID",
                                        {{"Popis", stored}, {"ID", id}});
        // Puts the list's current row back on the offer, as after the first Locate, before the
        // next case opens it again.
        ASSERT_TRUE(list.Locate("ID", id));
    }
}
