/*
 * Exercises TZakazka records, the card TfrmZakazka and the list TZakazkaList: validation of
 * Zkratka and Nazev, round-tripping of dates and notes, copying, the session user's Zakazky_AR
 * access level, and saves the database refuses. WithCard registers the card script and then calls
 * the function that opens the card; the script must close it. Several tests rely on orders already
 * present in the fixture's data and look them up by code through IdOf. Tests that change the
 * access level rely on TearDown to put it back.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "common/ModalDriver.h"
#include "core/CardProtocol.h"
#include "core/Login.h"
#include "core/Session.h"
#include "core/StationWait.h"
#include "offers/OfferFixture.h"
#include "offers/VolnyTextList.h"
#include "offers/Zakazka.h"
#include "offers/ZakazkaList.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"

namespace {

class ZakazkaTest : public OfferFixture {
protected:
    // Session() outlives a single test, so a level lowered in one test would otherwise carry into
    // the next.
    void TearDown() override {
        Session().CurrentUser.Zakazky_AR = TAccessLevel::Full;
        OfferFixture::TearDown();
    }

    // Returns 0 when no order has the code, which the end of the validation test checks.
    int IdOf(const QString& code) { return TZakazka::FindIdByZkratka(code); }

    // Opens the card through the call; the script plays the user and must close it.
    bool WithCard(const std::function<bool()>& open, const std::function<void(TfrmZakazka&)>& script) {
        // Registered before open() runs, because open() blocks until the card closes.
        OnNextModal([&](QWidget* modal) {
            auto* card = qobject_cast<TfrmZakazka*>(modal);
            ASSERT_NE(card, nullptr);
            script(*card);
        });
        return open();
    }
};

}  // namespace

TEST_F(ZakazkaTest, ValidationTrimsTheCodeAndNamesWhatIsMissingOrTaken) {
    struct Case {
        const char* code;
        const char* name;
        QString error;  // empty: saved
        const char* stored;
    };
    // Each case gives the typed code and name, the expected error (empty means the save must
    // pass), and the code that must be stored. " AB " is stored as "AB"; blanks count as no code.
    // Lower-case "byt-vinoh" is refused as taken, so the taken check is not case-sensitive against
    // the existing BYT-VINOH. Quotes are stored as typed.
    const Case kCases[] = {
        {" AB ", "Chodba", "", "AB"},
        {"   ", "Chodba", QString::fromUtf8(kOrderNoCode), ""},
        {"CD", "", QString::fromUtf8(kOrderNoName), ""},
        {"byt-vinoh", "Jiný byt", QString::fromUtf8(kOrderCodeTaken).arg("byt-vinoh"), ""},
        {"O'NEIL\"", "Uvozovky v kódu", "", "O'NEIL\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        TZakazka order;
        order.Zkratka = QString::fromUtf8(c.code);
        order.Nazev = QString::fromUtf8(c.name);
        // Save's result must match whether an error is expected, and a refused save leaves its
        // message in ErrorText.
        EXPECT_EQ(order.Save(), c.error.isEmpty());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(order.ErrorText, c.error);
            continue;
        }
        // Read back with raw SQL to see the trimmed code exactly as the database holds it.
        EXPECT_EQ(Scalar("SELECT Zkratka FROM Zakazka WHERE ID = " + QString::number(order.ID)).toString(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(IdOf(QString::fromUtf8(c.stored)), order.ID);
    }
    EXPECT_EQ(IdOf("NEEXISTUJE"), 0);
}

TEST_F(ZakazkaTest, AnUnsetDateIsStoredAsNullAndShowsEmptyAgain) {
    TZakazka order;
    order.Zkratka = "DATUMY";
    order.Nazev = "Termíny";
    // DatumPlanPredani is left unset and must reach the database as NULL.
    order.DatumZahajeni = DateTimeToOle(QDate(2026, 12, 7));
    ASSERT_TRUE(order.Save());
    const QString id = QString::number(order.ID);
    EXPECT_TRUE(Scalar("SELECT DatumPlanPredani FROM Zakazka WHERE ID = " + id).isNull());

    // The card: a cleared date field goes back as null, the rating as a whole number, the note with CR LF.
    TZakazka edited;
    EXPECT_TRUE(WithCard([&] { return edited.Edit(order.ID); },
                         [](TfrmZakazka& card) {
                             // An existing order's code cannot be changed on the card, which is
                             // why Zkratka is still DATUMY after the save.
                             EXPECT_FALSE(card.edtZkratka->isEnabled());
                             EXPECT_TRUE(card.edtDatumPlanZahajeni->IsEmpty());
                             EXPECT_FALSE(card.edtDatumZahajeni->IsEmpty());
                             // A cleared date field goes back as NULL and loads again as 0.
                             card.edtDatumZahajeni->Clear();
                             card.edtDatumPredani->SetDate(DateTimeToOle(QDate(2027, 1, 15)));
                             card.chckUzavrena->setChecked(true);
                             card.curHodnoceni->SetValue(4);
                             // The note is typed with a bare line feed and is expected back with
                             // CR LF.
                             card.memPoznamka->setPlainText("Řádek 1\nŘádek 2");
                             card.btnOK->click();
                         }));
    EXPECT_TRUE(Scalar("SELECT DatumZahajeni FROM Zakazka WHERE ID = " + id).isNull());
    TZakazka reloaded;
    ASSERT_TRUE(reloaded.Load(order.ID));
    EXPECT_EQ(reloaded.DatumZahajeni, 0);
    EXPECT_EQ(reloaded.DatumPredani, DateTimeToOle(QDate(2027, 1, 15)));
    EXPECT_TRUE(reloaded.Uzavrena);
    EXPECT_EQ(reloaded.Hodnoceni, 4);
    EXPECT_EQ(reloaded.Poznamka, QString::fromUtf8("Řádek 1\r\nŘádek 2"));
    EXPECT_EQ(reloaded.Zkratka, "DATUMY");
}

TEST_F(ZakazkaTest, ACopyNeedsItsOwnCodeAndKeepsTheRest) {
    const int source = IdOf("HOTEL-ZH");
    ASSERT_GT(source, 0);
    const int before = Count("Zakazka");
    TZakazka copy;
    EXPECT_TRUE(WithCard([&] { return copy.Copy(source); },
                         [](TfrmZakazka& card) {
                             // The copy card opens with the code empty and enabled, while every
                             // other field comes from the source order.
                             EXPECT_TRUE(card.edtZkratka->isEnabled());
                             EXPECT_EQ(card.edtZkratka->text(), "");
                             EXPECT_EQ(card.edtNazev->text(),
                                       QString::fromUtf8("Hotel Zlatá Hvězda - osvětlení"));
                             EXPECT_FALSE(card.edtDatumPlanZahajeni->IsEmpty());
                             {
                                 TScriptedDialogs dialogs;
                                 dialogs.ExpectError(QString::fromUtf8(kOrderNoCode));
                                 // OK with no code raises the no-code error and keeps the card
                                 // open.
                                 card.btnOK->click();
                             }
                             {
                                 TScriptedDialogs dialogs;
                                 dialogs.ExpectError(QString::fromUtf8(kOrderCodeTaken).arg("HOTEL-ZH"));
                                 // The source's code typed in lower case is refused as taken, and
                                 // the message names it in upper case.
                                 QTest::keyClicks(card.edtZkratka, "hotel-zh");
                                 card.btnOK->click();
                             }
                             card.edtZkratka->clear();
                             // Spaces and case are normalised on save, so " hotel-2 " is stored as
                             // HOTEL-2.
                             QTest::keyClicks(card.edtZkratka, " hotel-2 ");
                             card.btnOK->click();
                         }));
    // Only one row is added, even though the card was confirmed three times.
    EXPECT_EQ(Count("Zakazka"), before + 1);
    EXPECT_EQ(copy.Zkratka, "HOTEL-2");
    TZakazka stored;
    ASSERT_TRUE(stored.Load(IdOf("HOTEL-2")));
    EXPECT_EQ(stored.Nazev, QString::fromUtf8("Hotel Zlatá Hvězda - osvětlení"));
}

TEST_F(ZakazkaTest, TheUsersLevelDecidesWhatTheListAndTheCardAllow) {
    const int id = IdOf("SKLAD-2026");
    const QString noRights = QString::fromUtf8(kAccessDeniedText);

    // Level 3: nothing opens.
    Session().CurrentUser.Zakazky_AR = TAccessLevel::NoAccess;
    {
        TScriptedDialogs dialogs;
        // At NoAccess, opening the list and adding each raise one information box and return
        // false.
        dialogs.ExpectInformation(noRights).ExpectInformation(noRights);
        TZakazkaList list;
        EXPECT_FALSE(list.ShowDialog());
        TZakazka order;
        EXPECT_FALSE(order.Add());
    }

    // Level 2: the card is for viewing; adding and copying are refused.
    Session().CurrentUser.Zakazky_AR = TAccessLevel::ReadOnly;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(noRights).ExpectInformation(noRights);
        TZakazka added;
        EXPECT_FALSE(added.Add());
        TZakazka copied;
        // Copy is refused at ReadOnly just as Add is; Verify confirms both boxes appeared before
        // the view test begins.
        EXPECT_FALSE(copied.Copy(id));
        dialogs.Verify();
        dialogs.ExpectInformation("");
        TZakazka viewed;
        bool okShown = true;
        QString caption;
        EXPECT_FALSE(WithCard([&] { return viewed.Edit(id); },
                              [&](TfrmZakazka& card) {
                                  // This stays true if OK is either visible or enabled; the check
                                  // below needs it to be neither.
                                  okShown = card.btnOK->isVisible() || card.btnOK->isEnabled();
                                  caption = card.windowTitle();
                                  card.btnStorno->click();
                              }));
        // Edit returns false after Storno but leaves ReadOnly set, and the caption gains the view
        // suffix.
        EXPECT_TRUE(viewed.ReadOnly);
        EXPECT_FALSE(okShown);
        EXPECT_EQ(caption, QString::fromUtf8(kOrderCardCaption) + QString::fromUtf8(kOrderViewSuffix));
    }

    // Level 1: everything but deleting.
    Session().CurrentUser.Zakazky_AR = TAccessLevel::NoDelete;
    TZakazkaList list;
    // The list opens on the order whose code matches SelectedZkratka.
    list.SelectedZkratka = "SKLAD-2026";
    OnNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<TfrmZakazkaList*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(list.Query().FieldByName("ID")->AsInteger(), id);
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(noRights);
        // At NoDelete the delete button answers with the no-rights box, and the order is still
        // there afterwards.
        window->btnVyjmout->click();
        window->btnStorno->click();
    });
    EXPECT_FALSE(list.ShowDialog());
    EXPECT_EQ(Count("Zakazka", "ID = " + QString::number(id)), 1);
}

TEST_F(ZakazkaTest, TheListAddsAndDeletesOrdersWhileOffersKeepTheirCode) {
    // One offer refers to the order by its code text; the test ends by checking that this
    // reference survives the delete.
    ASSERT_EQ(Count("Nabidky", "Zakazka = 'BYT-VINOH'"), 1);
    TZakazkaList list;
    list.SelectedZkratka = "ZRUSENA";  // no such order: the list stays on its first row
    OnNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<TfrmZakazkaList*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(list.Query().RecNo(), 1);
        OnNextModal([](QWidget* card) {
            auto* order = qobject_cast<TfrmZakazka*>(card);
            // The code is typed in lower case, and the list then shows it as SKOLA.
            QTest::keyClicks(order->edtZkratka, "skola");
            order->edtNazev->setText(QString::fromUtf8("ZŠ Komenského - tělocvična"));
            order->btnOK->click();
        });
        window->btnPridat->click();
        EXPECT_EQ(list.Query().FieldByName("Zkratka")->AsString(), "SKOLA");

        ASSERT_TRUE(list.Query().Locate("Zkratka", "BYT-VINOH"));
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRecordDelete), true);
        window->btnVyjmout->click();
        EXPECT_FALSE(list.Query().Locate("Zkratka", "BYT-VINOH"));
        // After the delete the cursor stands on another existing row, so its ID is not 0.
        EXPECT_NE(list.Query().FieldByName("ID")->AsInteger(), 0);
        window->btnOK->click();
    });
    // OK on the list returns true and fills SelectedZkratka.
    EXPECT_TRUE(list.ShowDialog());
    EXPECT_FALSE(list.SelectedZkratka.isEmpty());
    EXPECT_EQ(Count("Zakazka", "Zkratka = 'BYT-VINOH'"), 0);
    // The order is gone but the offer keeps its code text.
    EXPECT_EQ(Count("Nabidky", "Zakazka = 'BYT-VINOH'"), 1);
}

// A save the database does not take: the card tells why, keeps what was typed and stores nothing,
// and the next OK stores the order once the cause is gone. A code another station stored between
// the check and the insert is told as a taken code.
TEST_F(ZakazkaTest, ASaveTheDatabaseDoesNotTakeKeepsTheCardAsTypedAndTellsWhy) {
    const int existing = IdOf("SKLAD-2026");
    // These pointers are declared outside the cases so that the fail and mend lambdas of one case
    // can share them.
    std::unique_ptr<TImportNotWaitedFor> importing;
    std::unique_ptr<StationWriting> station;
    std::unique_ptr<TStationWait> wait;
    struct Case {
        const char* name;
        // 0: a new order.
        int id;
        // Makes the save fail; answers what the user is told.
        std::function<QString()> fail;
        // What the user does about it before pressing OK again.
        std::function<void(TfrmZakazka&)> mend;
        const char* storedCode;
    };
    const Case kCases[] = {
        {"a new order while the user stops waiting for another station's import", 0,
         [&] {
             // The expected message is built from the import object's own Error(), so the failure
             // text matches whatever that object reports.
             importing = std::make_unique<TImportNotWaitedFor>(
                 Firm().FileName(), "INSERT INTO Zasoby (Popis) VALUES ('z importu')");
             return QString::fromUtf8(kSaveNotDoneText)
                 .arg(DatabaseFailureText(TImportNotWaitedFor::Error()));
         },
         [&](TfrmZakazka&) { importing->Finish(); }, "SKOLA"},
        {"a changed order whose row the database refuses to write", existing,
         [&] {
             // This trigger refuses updates only, so only the case that edits an existing order is
             // affected.
             Firm().Execute(
                 "CREATE TRIGGER Odmitnout BEFORE UPDATE ON Zakazka BEGIN SELECT RAISE(ABORT, 'zapis "
                 "odmitnut'); END");
             return QString::fromUtf8(kSaveNotDoneText)
                 .arg(DatabaseFailureText(EDatabaseError("zapis odmitnut")));
         },
         [&](TfrmZakazka&) { Firm().Execute("DROP TRIGGER Odmitnout"); }, "SKLAD-2026"},
        {"a new order whose code another station stores while this one waits to write", 0,
         [&] {
             // The other station inserts SKOLA on the same database file. The TStationWait
             // callback finishes that station, and the user's OK then meets a code that has become
             // taken.
             station = std::make_unique<StationWriting>(
                 Firm().FileName(), "INSERT INTO Zakazka (Zkratka, Nazev) VALUES ('SKOLA', 'Jinde')");
             EXPECT_TRUE(station->Start());
             wait = std::make_unique<TStationWait>([&] { EXPECT_TRUE(station->Finish()); });
             return QString::fromUtf8(kOrderCodeTaken).arg("SKOLA");
         },
         [&](TfrmZakazka& card) {
             // The wait is released and the code changed to skola-2, so the second OK stores
             // SKOLA-2 next to the other station's SKOLA.
             wait.reset();
             card.edtZkratka->clear();
             QTest::keyClicks(card.edtZkratka, "skola-2");
         },
         "SKOLA-2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no SKOLA codes and no note 'Tribuna', so the counts by note below
        // find only this case's row.
        Firm().Execute("DELETE FROM Zakazka WHERE Zkratka LIKE 'SKOLA%'");
        Firm().Execute("UPDATE Zakazka SET Poznamka = NULL WHERE Poznamka = 'Tribuna'");
        const QString name = QString::fromUtf8("ZŠ Komenského - tělocvična");
        const int before = Count("Zakazka");
        bool cameBack = false;
        int storedMeanwhile = -1;
        TZakazka order;
        const auto open = [&] { return c.id != 0 ? order.Edit(c.id) : order.Add(); };
        EXPECT_TRUE(WithCard(open, [&](TfrmZakazka& card) {
            // Only a new order gets a typed code, because an edited order's code field is
            // disabled.
            if (c.id == 0) QTest::keyClicks(card.edtZkratka, "skola");
            card.edtNazev->setText(name);
            card.memPoznamka->setPlainText("Tribuna");
            {
                TScriptedDialogs dialogs;
                // fail() runs only while the card is open, right before OK, and returns the exact
                // text the error box must show.
                dialogs.ExpectError(c.fail());
                card.btnOK->click();
            }
            // The working window must also be hidden once the failure has been reported.
            cameBack = card.isVisible() && card.edtNazev->text() == name &&
                       card.memPoznamka->toPlainText() == "Tribuna" && !TfrmWorking::Instance()->isVisible();
            storedMeanwhile = Count("Zakazka", "Poznamka = 'Tribuna'");
            c.mend(card);
            card.btnOK->click();
        }));
        EXPECT_TRUE(cameBack);
        EXPECT_EQ(storedMeanwhile, 0);
        EXPECT_EQ(Count("Zakazka", "Poznamka = 'Tribuna'"), 1);
        EXPECT_EQ(Scalar("SELECT Zkratka FROM Zakazka WHERE Poznamka = 'Tribuna'").toString(),
                  QString::fromUtf8(c.storedCode));
        EXPECT_EQ(order.Zkratka, QString::fromUtf8(c.storedCode));
        // The other station's order is all else that was added.
        EXPECT_EQ(Count("Zakazka") - before, c.id != 0 ? 0 : (station ? 2 : 1));
    }
}

// A record the database cannot read is told by the cause in Czech words, not by the engine's text.
TEST_F(ZakazkaTest, ARecordTheDatabaseCannotReadIsToldInCzech) {
    // With the table renamed, Load's query cannot run. The name is restored right after the
    // failing call, before any check.
    Firm().Execute("ALTER TABLE Zakazka RENAME TO ZakazkaPryc");
    TZakazka order;
    EXPECT_FALSE(order.Load(1));
    Firm().Execute("ALTER TABLE ZakazkaPryc RENAME TO Zakazka");
    // The text starts with kOrderLoadFailed for id 1 and goes on with the Czech cause produced for
    // the database failure.
    EXPECT_TRUE(order.ErrorText.startsWith(QString::fromUtf8(kOrderLoadFailed).arg(1)))
        << order.ErrorText.toStdString();
    EXPECT_TRUE(order.ErrorText.contains(QString::fromUtf8("Databáze příkaz nepřijala")))
        << order.ErrorText.toStdString();
}
