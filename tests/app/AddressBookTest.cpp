/*
 * Tests drive the address book's list window, its firm card and its contact card with buttons and
 * keys, then check the agenda database, the firms' lock files and the session. Each test registers
 * its handler with OnCard, OnContact or OnWindow before the click or call that opens that modal
 * window, so the handler is in place to act inside the window while it is shown. TScriptedDialogs
 * takes the messages each test expects in order, and Verify checks them. SQLite triggers, a hook
 * on the connection and a LockHolder standing for another station produce the failures and
 * conflicts the tests need.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "addressbook/AddressBookFixture.h"
#include "addressbook/AdrKart.h"
#include "addressbook/Adresar.h"
#include "addressbook/Kontakt.h"
#include "common/ErrorDuringWrite.h"
#include "common/LockHolder.h"
#include "common/MultiLineKeys.h"
#include "core/CardProtocol.h"
#include "core/Login.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "platform/db/DatabaseError.h"
#include "pricelist/CenHlad.h"
#include "widgets/VnDBGrids.h"

namespace {

class AddressBookTest : public AddressBookFixture {
protected:
    // Both helpers pass OnWindow the card type or the contact type, so the handler receives the
    // window already cast to that type.
    static void OnCard(const std::function<void(TfrmAdrKart&)>& handle) { OnWindow<TfrmAdrKart>(handle); }
    static void OnContact(const std::function<void(TfrmKontakt&)>& handle) { OnWindow<TfrmKontakt>(handle); }
};

// Most tests edit this demonstration firm; one test relies on it starting with three contacts.
const char* const kElmont = "ELMONT Ostrava a.s.";

TEST_F(AddressBookTest, TheMainWindowOpensTheListOfDemoFirmsSortedByNameAndClosesItsQueryAfterwards) {
    QStringList names;
    bool browsing = false;
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        EXPECT_EQ(list.windowTitle(), QString::fromUtf8(kAddressListCaption));
        // In browsing mode the OK button is hidden and editing is enabled; the picker test expects
        // the OK button to be shown.
        browsing = list.btnAdrOk->isHidden() && list.btnAdrOpravit->isEnabled();
        EXPECT_EQ(list.grAdresar->Columns().ColumnAt(0)->FieldName(), "Nazev");
        EXPECT_EQ(list.grAdresar->Columns().ColumnAt(0)->IndexStyle(), TColumnIndexStyle::idxAscending);
        // Names are collected from First to Eof, so the comparison at the end checks both the
        // number of firms and their order.
        for (List().First(); !List().Eof(); List().Next()) names << CurrentName();
        // The cursor is left on ELMONT when the list closes; that is the ID expected in
        // LastAddressID afterwards.
        List().Locate("Nazev", QString::fromUtf8(kElmont));
    });
    EXPECT_TRUE(browsing);
    // Czech order, by name.
    const QStringList kSorted = {"Autoservis Dvořák",
                                 "Bytové družstvo Lipová",
                                 "ELMONT Ostrava a.s.",
                                 "Hotel Zlatá Hvězda s.r.o.",
                                 "Kavárna Arkáda s.r.o.",
                                 "Pekárna U Mlýna s.r.o.",
                                 "Penzion Pod Sněžkou",
                                 "Sportovní hala Kroměříž s.r.o.",
                                 "Stavby Novák s.r.o.",
                                 "Truhlářství Procházka",
                                 "Vinařství Pálava s.r.o.",
                                 "Zahradnictví Horák",
                                 "Základní škola Komenského Zlín"};
    EXPECT_EQ(names, kSorted);
    // The list query must be closed once the window is gone, not just hidden with it.
    EXPECT_FALSE(List().Active());
    // The list opens on that firm next time.
    EXPECT_EQ(Session().LastAddressID, IdOf(QString::fromUtf8(kElmont)));
    EXPECT_EQ(Session().AddressListSort, "NAZEV");
}

TEST_F(AddressBookTest, AFirmAddedFromTheListIsStoredWithItsFirstContactAsPrimary) {
    TScriptedDialogs dialogs;
    // The first OK on the empty card produces this message, so it is the first one the dialogs
    // expect.
    dialogs.ExpectInformation(QString::fromUtf8(kAddressNameMissing));
    QString standsOn;
    WithList([&](TfrmAdresar& list) {
        OnCard([&](TfrmAdrKart& card) {
            EXPECT_EQ(card.windowTitle(), QString::fromUtf8(kAddressCardCaption));
            // Editing a contact is disabled while the card has no contact; after two are added it
            // is enabled.
            EXPECT_FALSE(card.btnOpravitKont->isEnabled());
            // Without a name the card stays open.
            card.btnOK->click();
            EXPECT_TRUE(card.isVisible());
            card.edtNazev->setText(QString::fromUtf8("Elektro Šimek s.r.o."));
            card.edtMisto->setText(QString::fromUtf8("Třebíč"));
            // The note is typed with \n and must be stored with \r\n line ends, as checked below.
            card.memPoznamka->setPlainText(QString::fromUtf8("první řádek\ndruhý řádek"));
            // Because the handler is registered before btnPridatKont is clicked, it acts in the
            // contact window that click opens. The first contact comes with Zobrazit checked and
            // the second does not, so the first becomes the one found by the Zobrazit = True
            // queries.
            OnContact([](TfrmKontakt& contact) {
                EXPECT_TRUE(contact.chckZobrazit->isChecked());
                contact.edtPrijmeni->setText(QString::fromUtf8("Šimek"));
                contact.cbxTitulPred->setEditText("Ing.");
                contact.btnOK->click();
            });
            card.btnPridatKont->click();
            OnContact([](TfrmKontakt& contact) {
                EXPECT_FALSE(contact.chckZobrazit->isChecked());
                contact.edtPrijmeni->setText(QString::fromUtf8("Malá"));
                contact.btnOK->click();
            });
            card.btnPridatKont->click();
            EXPECT_EQ(card.mtTmpKontakty.RecordCount(), 2);
            EXPECT_TRUE(card.btnOpravitKont->isEnabled());
            card.btnOK->click();
        });
        list.btnAdrPridat->click();
        // This is read after the card closes, so it shows the list has moved onto the firm just
        // added.
        standsOn = CurrentName();
    });
    EXPECT_EQ(standsOn, QString::fromUtf8("Elektro Šimek s.r.o."));
    const int id = IdOf(QString::fromUtf8("Elektro Šimek s.r.o."));
    ASSERT_GT(id, 0);
    EXPECT_EQ(Value(QString("SELECT Misto FROM Adresar WHERE ID = %1").arg(id)).toString(),
              QString::fromUtf8("Třebíč"));
    EXPECT_EQ(Value(QString("SELECT Poznamka FROM Adresar WHERE ID = %1").arg(id)).toString(),
              QString::fromUtf8("první řádek\r\ndruhý řádek"));
    // 38 characters is the length of a GUID written with hyphens and braces: 32 hex digits, 4
    // hyphens and 2 braces.
    EXPECT_EQ(Value(QString("SELECT RepID FROM Adresar WHERE ID = %1").arg(id)).toString().size(), 38);
    EXPECT_EQ(Count(QString("SELECT * FROM Kontakty WHERE CisloAdr = %1").arg(id)), 2u);
    EXPECT_EQ(Value(QString("SELECT Prijmeni FROM Kontakty WHERE CisloAdr = %1 AND Zobrazit = True").arg(id))
                  .toString(),
              QString::fromUtf8("Šimek"));
    EXPECT_EQ(Value(QString("SELECT TitulPred FROM Kontakty WHERE CisloAdr = %1 AND Zobrazit = True").arg(id))
                  .toString(),
              "Ing.");
}

TEST_F(AddressBookTest, ANewFirmWhoseKeyCannotBeReadBackIsReportedAndNothingIsFiledUnderNoFirm) {
    TADOConnection& con = MainData().ADOConAgenda;
    // Right after the firm's row is written, the engine's last key becomes 0, as when the key
    // cannot be read back.
    sqlite3_exec(con.Handle(), "CREATE TEMP TABLE KeyZero (x INTEGER)", nullptr, nullptr, nullptr);
    // The connection's existing hook is saved and restored in the destructor, so the replacement
    // ends with this test even when an assertion leaves the test early.
    struct TRestore {
        TADOConnection& con;
        std::function<void(const QString&, int)> hook = con.OnExecuteComplete;
        ~TRestore() { con.OnExecuteComplete = hook; }
    } restore{con};
    // The saved hook runs first, keeping its behaviour. Then, after each statement starting with
    // INSERT INTO Adresar, the zero-rowid insert makes the new firm's key read back as 0.
    con.OnExecuteComplete = [&](const QString& sql, int rows) {
        if (restore.hook) restore.hook(sql, rows);
        if (sql.startsWith("INSERT INTO Adresar"))
            sqlite3_exec(con.Handle(), "INSERT INTO KeyZero (rowid, x) VALUES (0, 0)", nullptr, nullptr,
                         nullptr);
    };
    // Contacts already stored under key 0 are counted as a baseline, so the later check compares
    // with this number rather than with zero.
    const size_t contactsWithoutFirm = Count("SELECT * FROM Kontakty WHERE CisloAdr = 0");
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8(kNewRecordNotFoundText));
    TErrorDuringWrite watch(con);
    bool keptOpen = false;
    WithList([&](TfrmAdresar& list) {
        OnCard([&](TfrmAdrKart& card) {
            card.edtNazev->setText(QString::fromUtf8("Klempířství Vávra"));
            OnContact([](TfrmKontakt& contact) {
                contact.edtPrijmeni->setText(QString::fromUtf8("Vávra"));
                contact.btnOK->click();
            });
            card.btnPridatKont->click();
            card.btnOK->click();
            // Nothing was stored, so the card keeps the firm for the user to leave or save again.
            keptOpen = card.isVisible() && card.mtTmpKontakty.RecordCount() == 1;
            card.btnStorno->click();
        });
        list.btnAdrPridat->click();
    });
    EXPECT_TRUE(keptOpen);
    EXPECT_FALSE(watch.HeldOpen());
    EXPECT_EQ(Count("SELECT * FROM Kontakty WHERE CisloAdr = 0"), contactsWithoutFirm);
    // The contact is found neither under key 0 nor under any other firm.
    EXPECT_EQ(Count(QString::fromUtf8("SELECT * FROM Kontakty WHERE Prijmeni = 'Vávra'")), 0u);
}

// A row the database does not take (here skipped by a trigger, as when another station removed it)
// undoes the whole save. The user is told once the save is undone, and the card stays open with
// everything he entered: once the database takes the rows, OK stores the firm as the card shows it.
TEST_F(AddressBookTest, ASaveWhoseRowIsNotTakenStoresNothingAndKeepsTheCardOpen) {
    // Each case names the statement and table a trigger silently skips, and the error message the
    // save must report.
    struct Case {
        const char* statement;
        const char* table;
        const char* message;
    };
    // The cases cover the firm's own row, a new document link and a new contact. Each pass changes
    // the street and adds one contact and one link, so every table in the cases is written.
    const Case kCases[] = {
        {"UPDATE", "Adresar", kSaveFailedText},
        {"INSERT", "Dokumenty", kDocumentSaveFailed},
        {"INSERT", "Kontakty", kContactSaveFailed},
    };
    const int id = IdOf(QString::fromUtf8(kElmont));
    const QString street = QString("SELECT Ulice FROM Adresar WHERE ID = %1").arg(id);
    const QString contacts = QString("SELECT * FROM Kontakty WHERE CisloAdr = %1").arg(id);
    const QString documents = QString("SELECT * FROM Dokumenty WHERE CisloAdr = %1").arg(id);
    TADOConnection& con = MainData().ADOConAgenda;
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.table);
        const QVariant storedStreet = Value(street);
        const size_t storedContacts = Count(contacts);
        const size_t storedDocuments = Count(documents);
        // ++n gives each pass its own street ("Nádražní 1", "2", "3"), so the final check cannot
        // pass on a value left by an earlier pass.
        const QString newStreet = QString::fromUtf8("Nádražní %1").arg(++n);
        // RAISE(IGNORE) in a BEFORE trigger skips the row without any SQL error. The statement
        // succeeds with no row changed, and the expected message shows the save still counts as
        // failed.
        con.Execute(QString("CREATE TRIGGER Preskocit BEFORE %1 ON %2 BEGIN SELECT RAISE(IGNORE); END")
                        .arg(c.statement, c.table));
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(c.message));
        TErrorDuringWrite watch(con);
        bool keptOpen = false;
        QVariant streetMeanwhile;
        size_t contactsMeanwhile = 0;
        size_t documentsMeanwhile = 0;
        WithList([&](TfrmAdresar& list) {
            ASSERT_TRUE(List().Locate("ID", id));
            OnCard([&](TfrmAdrKart& card) {
                card.edtUlice->setText(newStreet);
                TMemTable& people = card.mtTmpKontakty;
                people.Append();
                people.FieldByName("LockID")->SetAsInteger(-1);
                people.FieldByName("Prijmeni")->SetAsString(QString::fromUtf8("Nováčková"));
                people.FieldByName("RepID")->SetAsString(NewGuidString());
                people.Post();
                TMemTable& links = card.mtTmpDokumenty;
                links.Append();
                links.FieldByName("ID")->SetAsInteger(-1);
                links.FieldByName("Popis")->SetAsString("Smlouva");
                links.FieldByName("File")->SetAsString("/data/smlouva.pdf");
                links.Post();
                card.btnOK->click();
                // This is checked right after the refused OK: the card is still shown, the street
                // is still the one typed, and each table still holds its one added row.
                keptOpen = card.isVisible() && card.edtUlice->text() == newStreet &&
                           people.RecordCount() == int(storedContacts) + 1 &&
                           links.RecordCount() == int(storedDocuments) + 1;
                // The stored values are read while the card is still open. All three must equal
                // their values from before the save, so writes to tables the trigger did not touch
                // were undone too.
                streetMeanwhile = Value(street);
                contactsMeanwhile = Count(contacts);
                documentsMeanwhile = Count(documents);
                // With the trigger gone, the second OK must store the street, the contact and the
                // link that the card still holds.
                con.Execute("DROP TRIGGER Preskocit");
                card.btnOK->click();
            });
            list.btnAdrOpravit->click();
        });
        dialogs.Verify();
        EXPECT_TRUE(keptOpen);
        EXPECT_FALSE(watch.HeldOpen());
        EXPECT_EQ(streetMeanwhile, storedStreet);
        EXPECT_EQ(contactsMeanwhile, storedContacts);
        EXPECT_EQ(documentsMeanwhile, storedDocuments);
        EXPECT_EQ(Value(street).toString(), newStreet);
        EXPECT_EQ(Count(contacts), storedContacts + 1);
        EXPECT_EQ(Count(documents), storedDocuments + 1);
        // The second OK closes the card and its lock file is gone.
        EXPECT_FALSE(QFile::exists(AddressLockPath(id)));
    }
}

TEST_F(AddressBookTest, EditingHoldsTheFirmsLockAndWritesItsContactsByDifference) {
    const int id = IdOf(QString::fromUtf8(kElmont));
    const QString lock = AddressLockPath(id);
    const QString contacts = QString("SELECT * FROM Kontakty WHERE CisloAdr = %1").arg(id);
    // The demonstration data give ELMONT three contacts; both runs below count from that.
    ASSERT_EQ(Count(contacts), 3u);
    const QVariant repId = Value(QString("SELECT RepID FROM Adresar WHERE ID = %1").arg(id));

    // Cancelled: a removed contact stays stored.
    TScriptedDialogs dialogs;
    // The removal is confirmed even in the cancelled run. The contact leaves the card's table, but
    // Storno keeps it stored.
    dialogs.ExpectQuestion(QString::fromUtf8(kConfirmContactRemove), true);
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([&](TfrmAdrKart& card) {
            EXPECT_TRUE(QFile::exists(lock));
            EXPECT_EQ(card.edtNazev->text(), QString::fromUtf8(kElmont));
            EXPECT_EQ(card.mtTmpKontakty.RecordCount(), 3);
            card.btnVyjmoutKont->click();
            EXPECT_EQ(card.mtTmpKontakty.RecordCount(), 2);
            card.btnStorno->click();
        });
        list.btnAdrOpravit->click();
    });
    dialogs.Verify();
    EXPECT_EQ(Count(contacts), 3u);
    // Storno removes the lock file just as OK does.
    EXPECT_FALSE(QFile::exists(lock));

    // Confirmed: the street changes, the removed contact goes, the others keep their rows.
    dialogs.ExpectQuestion(QString::fromUtf8(kConfirmContactRemove), true);
    QString removed;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([&](TfrmAdrKart& card) {
            card.edtUlice->setText(QString::fromUtf8("Nádražní 114"));
            card.mtTmpKontakty.First();
            // The first contact's surname is kept so the check below can tell that exactly this
            // contact was deleted.
            removed = card.mtTmpKontakty.FieldByName("Prijmeni")->AsString();
            card.btnVyjmoutKont->click();
            card.btnOK->click();
        });
        list.btnAdrOpravit->click();
        // The list is still open here and its current row already shows the new street.
        EXPECT_EQ(List().FieldByName("Ulice")->AsString(), QString::fromUtf8("Nádražní 114"));
    });
    EXPECT_EQ(Count(contacts), 2u);
    EXPECT_EQ(Count(contacts + QString(" AND Prijmeni = '%1'").arg(removed)), 0u);
    // Editing keeps the firm's RepID; copying, tested next, gives a new one.
    EXPECT_EQ(Value(QString("SELECT RepID FROM Adresar WHERE ID = %1").arg(id)), repId);
    EXPECT_FALSE(QFile::exists(lock));
}

TEST_F(AddressBookTest, ACopiedFirmGetsNewContactsAndNewIdentities) {
    const int source = IdOf(QString::fromUtf8("Stavby Novák s.r.o."));
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", source));
        OnCard([&](TfrmAdrKart& card) {
            // Opening a card to copy a firm does not create the source firm's lock file.
            EXPECT_FALSE(QFile::exists(AddressLockPath(source)));
            EXPECT_EQ(card.mtTmpKontakty.RecordCount(), 2);
            card.edtNazev->setText(QString::fromUtf8("Stavby Novák Morava s.r.o."));
            card.btnOK->click();
        });
        list.btnAdrKopirovat->click();
    });
    const int copy = IdOf(QString::fromUtf8("Stavby Novák Morava s.r.o."));
    ASSERT_GT(copy, source);
    // Only the name was changed, so the street comes from the source firm.
    EXPECT_EQ(Value(QString("SELECT Ulice FROM Adresar WHERE ID = %1").arg(copy)).toString(),
              QString::fromUtf8("Vídeňská 89"));
    EXPECT_NE(Value(QString("SELECT RepID FROM Adresar WHERE ID = %1").arg(copy)),
              Value(QString("SELECT RepID FROM Adresar WHERE ID = %1").arg(source)));
    EXPECT_EQ(Count(QString("SELECT * FROM Kontakty WHERE CisloAdr = %1").arg(source)), 2u);
    EXPECT_EQ(Count(QString("SELECT * FROM Kontakty WHERE CisloAdr = %1").arg(copy)), 2u);
    // Every contact has an identity of its own.
    EXPECT_EQ(Count("SELECT DISTINCT RepID FROM Kontakty"), Count("SELECT * FROM Kontakty"));
}

TEST_F(AddressBookTest, DeletingOneFirmRemovesItsContactsAndDocumentsAndStandsOnTheNextFirm) {
    const int id = IdOf(QString::fromUtf8(kElmont));
    // A document is added first so that the deletion of the firm's document links is checked as
    // well.
    MainData().ADOConAgenda.Execute(
        QString("INSERT INTO Dokumenty (Popis, Soubor, CisloAdr) VALUES ('Smlouva', '/tmp/smlouva.pdf', %1)")
            .arg(id));
    TScriptedDialogs dialogs;
    // The first answer is no: nothing is deleted and the list stays on ELMONT. The second answer
    // is yes.
    dialogs.ExpectQuestion(QString::fromUtf8(kConfirmAddressDelete), false);
    dialogs.ExpectQuestion(QString::fromUtf8(kConfirmAddressDelete), true);
    QString next;
    QString standsOn;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        // Next then Prior learns the following firm's name while leaving the cursor on ELMONT;
        // after the delete the list must stand on that firm.
        List().Next();
        next = CurrentName();
        List().Prior();
        list.btnAdrVyjmout->click();
        EXPECT_EQ(CurrentName(), QString::fromUtf8(kElmont));
        list.btnAdrVyjmout->click();
        standsOn = CurrentName();
    });
    EXPECT_EQ(standsOn, next);
    EXPECT_EQ(Count(QString("SELECT * FROM Adresar WHERE ID = %1").arg(id)), 0u);
    EXPECT_EQ(Count(QString("SELECT * FROM Kontakty WHERE CisloAdr = %1").arg(id)), 0u);
    EXPECT_EQ(Count(QString("SELECT * FROM Dokumenty WHERE CisloAdr = %1").arg(id)), 0u);
}

TEST_F(AddressBookTest, ADeleteRunOfMarkedFirmsStopsAtAFirmHeldByAnotherStation) {
    const QStringList firms = {QString::fromUtf8("Autoservis Dvořák"),
                               QString::fromUtf8("Bytové družstvo Lipová"),
                               QString::fromUtf8("Hotel Zlatá Hvězda s.r.o.")};
    // Marks are taken newest first: the hotel goes first, the cooperative is held, the garage stays.
    LockHolder station(AddressLockPath(IdOf(firms[1])), true);
    ASSERT_TRUE(station.Start());
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kConfirmAddressesDelete), true);
    dialogs.ExpectWarning(QString::fromUtf8(kCannotDeleteInUseText));
    int marksLeft = -1;
    WithList([&](TfrmAdresar& list) {
        // Three firms are marked in list order. Taken newest first, the hotel is deleted, the
        // cooperative stops the run with the warning, and the garage is never reached.
        for (const QString& firm : firms) {
            ASSERT_TRUE(List().Locate("Nazev", firm));
            list.grAdresar->MarkedRows().SetCurrentRowMarked(true);
        }
        list.btnAdrVyjmout->click();
        // Two marks remain, the cooperative's and the garage's; the hotel's mark went with its
        // row.
        marksLeft = list.grAdresar->MarkedRows().MarkCount();
        EXPECT_FALSE(List().Locate("Nazev", firms[2]));
    });
    EXPECT_EQ(marksLeft, 2);
    EXPECT_GT(IdOf(firms[0]), 0);
    EXPECT_GT(IdOf(firms[1]), 0);
    EXPECT_EQ(IdOf(firms[2]), 0);
}

TEST_F(AddressBookTest, AFirmHeldByAnotherStationOpensWithoutOkAndKeepsTheOtherStationsLock) {
    const int id = IdOf(QString::fromUtf8(kElmont));
    LockHolder station(AddressLockPath(id), true);
    ASSERT_TRUE(station.Start());
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kRecordInUseText));
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([](TfrmAdrKart& card) {
            EXPECT_EQ(card.edtNazev->text(), QString::fromUtf8(kElmont));
            // The other station's lock leaves the card open for reading only.
            EXPECT_FALSE(card.btnOK->isEnabled());
            QTest::keyClick(&card, Qt::Key_Escape);
        });
        list.btnAdrOpravit->click();
    });
    // Leaving with Escape must not remove a lock file this card did not create.
    EXPECT_TRUE(QFile::exists(AddressLockPath(id)));
}

TEST_F(AddressBookTest, PickingLeavesTheQueryOnTheChosenFirmAndTheDetailShowsItReadOnly) {
    const int id = IdOf(QString::fromUtf8("Vinařství Pálava s.r.o."));
    TScriptedDialogs dialogs;
    // OnWindow is used directly instead of WithList because ShowAddressList is called here in
    // picking mode.
    OnWindow<TfrmAdresar>([&](TfrmAdresar& list) {
        EXPECT_FALSE(list.btnAdrOk->isHidden());
        ASSERT_TRUE(List().Locate("ID", id));
        // Enter in the grid chooses in the picker.
        QTest::keyClick(list.grAdresar, Qt::Key_Return);
    });
    // Ok comes back with the query still open on the chosen firm for the caller to read. That is
    // why the test closes the query before the next call.
    EXPECT_EQ(ShowAddressList(TAddressListMode::Pick, false, 0), TShowResult::Ok);
    ASSERT_TRUE(List().Active());
    EXPECT_EQ(List().FieldByName("ID")->AsInteger(), id);
    List().Close();

    bool lockedWhileShown = false;
    OnCard([&](TfrmAdrKart& card) {
        EXPECT_TRUE(card.windowTitle().endsWith(QString::fromUtf8(kViewingSuffix)));
        EXPECT_TRUE(card.btnOK->isHidden());
        EXPECT_EQ(card.edtNazev->text(), QString::fromUtf8("Vinařství Pálava s.r.o."));
        lockedWhileShown = QFile::exists(AddressLockPath(id));
        card.btnStorno->click();
    });
    // Called with true and a firm's ID, ShowAddressList shows that firm's card read-only and
    // returns None. The lock file exists only while the card is shown.
    EXPECT_EQ(ShowAddressList(TAddressListMode::Pick, true, id), TShowResult::None);
    EXPECT_TRUE(lockedWhileShown);
    EXPECT_FALSE(QFile::exists(AddressLockPath(id)));
    EXPECT_FALSE(List().Active());

    dialogs.ExpectWarning(QString::fromUtf8(kAddressGone));
    // For an ID no demonstration firm has, only the warning is shown and no window opens.
    EXPECT_EQ(ShowAddressList(TAddressListMode::Pick, true, 999999), TShowResult::NotShown);
}

TEST_F(AddressBookTest, RightsDecideWhatTheListAndTheCardAllow) {
    TScriptedDialogs dialogs;
    // With no access, the main window's button gives only the message; no window handler is
    // registered, so the list is not expected to open.
    Session().CurrentUser.Adresar_AR = TAccessLevel::NoAccess;
    dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
    main_->btnAdresar->click();
    dialogs.Verify();

    // Read only: no new firm, no delete, and an edited firm opens for viewing.
    Session().CurrentUser.Adresar_AR = TAccessLevel::ReadOnly;
    // The messages come in order: adding, deleting, then the read-only note before the card opens
    // without OK.
    dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
    dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
    dialogs.ExpectInformation(QString::fromUtf8(kReadOnlyText));
    WithList([&](TfrmAdresar& list) {
        list.btnAdrPridat->click();
        list.btnAdrVyjmout->click();
        OnCard([](TfrmAdrKart& card) {
            EXPECT_TRUE(card.btnOK->isHidden());
            card.btnStorno->click();
        });
        list.btnAdrOpravit->click();
    });
    dialogs.Verify();
    // Thirteen is the number of demonstration firms, so nothing was added or deleted.
    EXPECT_EQ(Count("SELECT * FROM Adresar"), 13u);
}

TEST_F(AddressBookTest, TheCardWritesItsDocumentLinksByDifferenceAndKeepsAnEmptyIdentityEmpty) {
    const int id = IdOf(QString::fromUtf8("Truhlářství Procházka"));
    // With RepID emptied, the save must leave it empty rather than generate a new one.
    MainData().ADOConAgenda.Execute(QString("UPDATE Adresar SET RepID = '' WHERE ID = %1").arg(id));
    for (const char* popis : {"Nabídka 2024", "Výkres dílny"})
        MainData().ADOConAgenda.Execute(
            QString("INSERT INTO Dokumenty (Popis, Soubor, CisloAdr) VALUES ('%1', '/data/%1.pdf', %2)")
                .arg(QString::fromUtf8(popis))
                .arg(id));
    const QString documents =
        QString("SELECT Popis FROM Dokumenty WHERE CisloAdr = %1 ORDER BY Popis").arg(id);
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([](TfrmAdrKart& card) {
            TMemTable& t = card.mtTmpDokumenty;
            ASSERT_EQ(t.RecordCount(), 2);
            // The first link goes, the second is renamed, a third is new.
            t.First();
            t.Delete();
            t.Edit();
            t.FieldByName("Popis")->SetAsString(QString::fromUtf8("Výkres dílny 2"));
            t.Post();
            t.Append();
            t.FieldByName("ID")->SetAsInteger(-1);
            t.FieldByName("Popis")->SetAsString(QString::fromUtf8("Smlouva"));
            t.FieldByName("File")->SetAsString("/data/smlouva.pdf");
            t.Post();
            card.btnOK->click();
        });
        list.btnAdrOpravit->click();
    });
    // Ordered by Popis, the two rows must be the new link and the renamed one; "Nabídka 2024" is
    // gone.
    const auto rows = MainData().ADOConAgenda.OpenRowset(documents);
    ASSERT_EQ(rows->RowCount(), 2u);
    EXPECT_EQ(rows->Value(0, 0).toString(), "Smlouva");
    EXPECT_EQ(rows->Value(1, 0).toString(), QString::fromUtf8("Výkres dílny 2"));
    EXPECT_EQ(Value(QString("SELECT RepID FROM Adresar WHERE ID = %1").arg(id)).toString(), "");

    // A copy links the same documents to the new firm; the source keeps its own.
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([](TfrmAdrKart& card) {
            card.edtNazev->setText(QString::fromUtf8("Truhlářství Procházka a syn"));
            card.btnOK->click();
        });
        list.btnAdrKopirovat->click();
    });
    const int copy = IdOf(QString::fromUtf8("Truhlářství Procházka a syn"));
    EXPECT_EQ(Count(QString("SELECT * FROM Dokumenty WHERE CisloAdr = %1").arg(copy)), 2u);
    EXPECT_EQ(Count(QString("SELECT * FROM Dokumenty WHERE CisloAdr = %1").arg(id)), 2u);
    // Although the source firm's RepID is empty, the copy gets a full 38-character one.
    EXPECT_EQ(Value(QString("SELECT RepID FROM Adresar WHERE ID = %1").arg(copy)).toString().size(), 38);
}

TEST_F(AddressBookTest, ThePriceLevelOfAFirmIsPickedFromThePriceLevelListAndCanBeCleared) {
    const int id = IdOf(QString::fromUtf8("Pekárna U Mlýna s.r.o."));
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([](TfrmAdrKart& card) {
            // The level cannot be typed; it only comes from the picker or from the clear button.
            EXPECT_TRUE(card.edtCenHlad->isReadOnly());
            // The price level list opens as a picker, with its OK button shown, and returns the
            // level located there.
            OnWindow<TPriceCodeList>([](TPriceCodeList& levels) {
                EXPECT_FALSE(levels.btnOK->isHidden());
                ASSERT_TRUE(levels.List().Locate("Zkratka", "VO"));
                levels.btnOK->click();
            });
            card.btnVyberCenHlad->click();
            EXPECT_EQ(card.edtCenHlad->text(), "VO");
            // The picker closes its price level query again once the level is taken.
            EXPECT_FALSE(MainData().adqCenHlad.Active());
            card.btnOK->click();
        });
        list.btnAdrOpravit->click();
    });
    EXPECT_EQ(Value(QString("SELECT CenHladina FROM Adresar WHERE ID = %1").arg(id)).toString(), "VO");

    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([](TfrmAdrKart& card) {
            card.btnZrusitCenHlad->click();
            EXPECT_TRUE(card.edtCenHlad->text().isEmpty());
            card.btnOK->click();
        });
        list.btnAdrOpravit->click();
    });
    // A cleared level is stored as an empty string, not left unchanged.
    EXPECT_EQ(Value(QString("SELECT CenHladina FROM Adresar WHERE ID = %1").arg(id)).toString(), "");
}

TEST_F(AddressBookTest, EnterConfirmsTheCardsExceptInTheirNotesWhereItBreaksTheLine) {
    const int id = IdOf(QString::fromUtf8("Zahradnictví Horák"));
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([](TfrmAdrKart& card) {
            card.memPoznamka->setPlainText("a");
            card.memPoznamka->moveCursor(QTextCursor::End);
            // Return in the notes breaks the line and the card stays open; "b" then goes onto the
            // new line.
            QTest::keyClick(card.memPoznamka, Qt::Key_Return);
            QTest::keyClicks(card.memPoznamka, "b");
            EXPECT_TRUE(card.isVisible());
            OnContact([](TfrmKontakt& contact) {
                // Return in the contact's notes likewise keeps the contact window open.
                QTest::keyClick(contact.memPoznamka, Qt::Key_Return);
                EXPECT_TRUE(contact.isVisible());
                contact.edtPrijmeni->setText(QString::fromUtf8("Horáková"));
                // Return in the surname field confirms the contact, adding a second contact to the
                // one the firm already has.
                QTest::keyClick(contact.edtPrijmeni, Qt::Key_Return);
            });
            card.btnPridatKont->click();
            EXPECT_EQ(card.mtTmpKontakty.RecordCount(), 2);
            // Return in an ordinary field confirms the whole card and stores the two-line note.
            QTest::keyClick(card.edtUlice, Qt::Key_Return);
        });
        list.btnAdrOpravit->click();
    });
    EXPECT_EQ(Value(QString("SELECT Poznamka FROM Adresar WHERE ID = %1").arg(id)).toString(), "a\r\nb");
    EXPECT_EQ(Count(QString("SELECT * FROM Kontakty WHERE CisloAdr = %1").arg(id)), 2u);
}

// Tab walks past the notes of the cards as past any field; Ctrl+Tab types the tab that is wanted.
TEST_F(AddressBookTest, TabLeavesTheNotesOfTheCardsAndCtrlTabTypesATabIntoThem) {
    const int id = IdOf(QString::fromUtf8("Zahradnictví Horák"));
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([](TfrmAdrKart& card) {
            card.memPoznamka->setPlainText("a");
            ExpectTabKeysOf(card.memPoznamka);
            OnContact([](TfrmKontakt& contact) {
                ExpectTabKeysOf(contact.memPoznamka);
                // The contact window is cancelled, so only the firm's note changes.
                contact.btnStorno->click();
            });
            card.btnPridatKont->click();
            card.btnOK->click();
        });
        list.btnAdrOpravit->click();
    });
    // The tab goes where the cursor stands: at the start of the text just given.
    EXPECT_EQ(Value(QString("SELECT Poznamka FROM Adresar WHERE ID = %1").arg(id)).toString(), "\ta");
}

}  // namespace

namespace {

// A save the database refuses keeps the card open with what the user typed and the firm as it was
// stored; once the database takes it again, OK saves what stands on the card.
TEST_F(AddressBookTest, AFailedSaveKeepsTheCardOpenWithWhatWasTyped) {
    const int id = IdOf(QString::fromUtf8(kElmont));
    const QString street = QString("SELECT Ulice FROM Adresar WHERE ID = %1").arg(id);
    const QVariant stored = Value(street);
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE ON Adresar BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END");
    TScriptedDialogs dialogs;
    dialogs.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
    bool keptOpen = false;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("ID", id));
        OnCard([&](TfrmAdrKart& card) {
            card.edtUlice->setText(QString::fromUtf8("Nádražní 114"));
            card.btnOK->click();
            keptOpen = card.isVisible() && card.edtUlice->text() == QString::fromUtf8("Nádražní 114");
            // Nothing is stored yet, and the lock file shows the card still holds the firm while
            // it is open.
            EXPECT_EQ(Value(street), stored);
            EXPECT_TRUE(QFile::exists(AddressLockPath(id))) << "the card still holds the firm";
            MainData().ADOConAgenda.Execute("DROP TRIGGER Odmitnout");
            // With the trigger dropped, the same OK stores the street still on the card and
            // releases the lock.
            card.btnOK->click();
        });
        list.btnAdrOpravit->click();
    });
    dialogs.Verify();
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(Value(street).toString(), QString::fromUtf8("Nádražní 114"));
    EXPECT_FALSE(QFile::exists(AddressLockPath(id)));
}

}  // namespace
