/*
 * Drives the SezIdentif catalogue in manage mode through TModalDriver, whose handlers answer each
 * modal window in turn, while dialogs_ lists the messages the run must show, in order. Each test
 * queues handlers for the list window and the detail card, calls ShowIdentifierCatalogue, then
 * checks the SezIdentif and Zasoby tables with SQL. A refused OK brings the card back, so each
 * retry needs one more handler for the same window. Another station's hold on a record is made
 * with LockHolder on that record's lock file before the catalogue opens.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

#include "PriceListFixture.h"
#include "common/LockHolder.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "platform/data/Field.h"
#include "platform/db/DatabaseError.h"
#include "pricelist/EditorIdentif.h"
#include "pricelist/IdentifDetail.h"
#include "pricelist/SezIdentif.h"

namespace {

// Fixture over PriceListTest's database with one code in the catalogue and one Zasoby row that
// refers to it.
class SezIdentifTest : public PriceListTest {
protected:
    void SetUp() override {
        PriceListTest::SetUp();
        // KABEL is the only code at the start, so the duplicate check in the first test meets it
        // and the lock tests can lock it by its ID.
        Exec("INSERT INTO SezIdentif (Zkratka, Popis, Nepouzivat) VALUES ('KABEL', 'Kabely', 0)");
        kabel_ = LastId();
        // The Zasoby row stores the code between underscores, the character the card refuses
        // inside a code. The rename-and-delete test checks that this value is never rewritten.
        Exec("INSERT INTO Zasoby (Popis, Identif) VALUES ('Kabel', '_KABEL_')");
    }

    // Types into the card and presses OK.
    static std::function<void(QWidget*)> Type(const QString& code, const QString& name) {
        // The widget is cast without a check, so the lambda must only be queued for
        // frmIdentifDetail windows. Whether the card closes after OK is left to the card's own
        // checks.
        return [code, name](QWidget* w) {
            auto* card = static_cast<TfrmIdentifDetail*>(w);
            card->edtZkratka->setText(code);
            card->edtPopis->setText(name);
            TModalDriver::Click(w, "btnOK");
        };
    }

    // ID of the KABEL row, set in SetUp and used to name its lock file.
    int kabel_ = 0;
};

}  // namespace

TEST_F(SezIdentifTest, ANewCodeIsStoredTrimmedAndSeparatorsAndDuplicatesAreRefused) {
    // One message per refused OK, in this order: a code containing "_", a code of three blanks
    // (which trims to nothing), and a code already in the list.
    dialogs_.Expect({TExpectedDialog::Information(QString::fromUtf8("Zkratka nesmí obsahovat znak \"_\".")),
                     TExpectedDialog::Information("Musíte zadat zkratku."),
                     TExpectedDialog::Information(
                         QString::fromUtf8("Zkratka \"KABEL\" již v seznamu existuje, zadejte jinou."))});
    TModalDriver driver;
    driver.Press("frmSezIdentif", "btnPridat")
        .On("frmIdentifDetail", Type("A_B", "x"))
        .On("frmIdentifDetail", Type("   ", "x"))
        .On("frmIdentifDetail", Type("KABEL", "x"))
        .On("frmIdentifDetail",
            [](QWidget* w) {
                // The card came back with what the user typed.
                EXPECT_EQ(static_cast<TfrmIdentifDetail*>(w)->edtZkratka->text(), "KABEL");
                // Blanks around the code are trimmed before the write: "  DATA " is stored and
                // shown as "DATA".
                Type("  DATA ", QString::fromUtf8("Datové rozvody"))(w);
            })
        .On("frmSezIdentif", [](QWidget* w) {
            // After the save, the list query stands on the new row.
            EXPECT_EQ(MainData().adqAgendaFree1.FieldByName("Zkratka")->AsString(), "DATA");
            TModalDriver::Click(w, "btnStorno");
        });
    EXPECT_EQ(ShowIdentifierCatalogue(TListUse::Manage, true), TShowResult::Cancel);
    EXPECT_EQ(Column("SELECT Zkratka FROM SezIdentif ORDER BY ID"), "KABEL|DATA");
    // Leaving the catalogue closes its list query.
    EXPECT_FALSE(MainData().adqAgendaFree1.Active());
}

TEST_F(SezIdentifTest, AWriteTheDatabaseRefusesBringsTheCardBackAsTheUserLeftIt) {
    Exec(
        "CREATE TRIGGER Odmitnout BEFORE INSERT ON SezIdentif BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); "
        "END");
    // The expected error joins the card's save-not-done text with the wording of the engine's
    // refusal.
    dialogs_.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
    TModalDriver driver;
    driver.Press("frmSezIdentif", "btnPridat")
        .On("frmIdentifDetail", Type("DATA", QString::fromUtf8("Datové rozvody")))
        .On("frmIdentifDetail",
            [this](QWidget* w) {
                auto* card = static_cast<TfrmIdentifDetail*>(w);
                EXPECT_EQ(card->edtZkratka->text(), "DATA");
                EXPECT_EQ(card->edtPopis->text(), QString::fromUtf8("Datové rozvody"));
                // The refused attempt wrote nothing.
                EXPECT_EQ(Column("SELECT Zkratka FROM SezIdentif ORDER BY ID"), "KABEL");
                // Dropping the trigger before the second OK lets the same values through. The
                // final check then finds DATA once, so nothing of the first attempt was left
                // behind.
                Exec("DROP TRIGGER Odmitnout");
                TModalDriver::Click(w, "btnOK");
            })
        .Press("frmSezIdentif", "btnStorno");
    ShowIdentifierCatalogue(TListUse::Manage, true);
    EXPECT_EQ(Column("SELECT Zkratka FROM SezIdentif ORDER BY ID"), "KABEL|DATA");
}

TEST_F(SezIdentifTest, RenamingOrDeletingACodeLeavesStoredListsAlone) {
    // The question names the new code, which shows that the rename reached the row before the
    // delete.
    dialogs_.ExpectQuestion("Opravdu chcete smazat identifikátor KABEL2?", true);
    TModalDriver driver;
    driver.Press("frmSezIdentif", "btnOpravit")
        .On("frmIdentifDetail", Type("KABEL2", "Kabely"))
        .Press("frmSezIdentif", "btnVyjmout")
        .Press("frmSezIdentif", "btnStorno");
    ShowIdentifierCatalogue(TListUse::Manage, true);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SezIdentif"), 0);
    // Neither the rename nor the delete touches the '_KABEL_' stored in Zasoby.
    EXPECT_EQ(Value("SELECT Identif FROM Zasoby").toString(), "_KABEL_");
}

TEST_F(SezIdentifTest, ACodeOpenAtAnotherStationIsShownReadOnlyAndNotDeleted) {
    // LockHolder holds KABEL's record lock as another station would. Start must succeed before the
    // catalogue opens.
    LockHolder other(RecordLockPath("SezIdentif", kabel_), true);
    ASSERT_TRUE(other.Start());
    // Opening the card shows the in-use notice. The delete is then refused with a warning, and no
    // confirmation question is asked.
    dialogs_.Expect({TExpectedDialog::Information(QString::fromUtf8(kRecordInUseText)),
                     TExpectedDialog::Warning(QString::fromUtf8(kCannotDeleteInUseText))});
    TModalDriver driver;
    driver.Press("frmSezIdentif", "btnOpravit")
        .On("frmIdentifDetail",
            [](QWidget* w) {
                auto* card = static_cast<TfrmIdentifDetail*>(w);
                EXPECT_FALSE(card->btnOK->isEnabled());
                EXPECT_EQ(card->edtZkratka->text(), "KABEL");
                TModalDriver::Click(w, "btnStorno");
            })
        .Press("frmSezIdentif", "btnVyjmout")
        .Press("frmSezIdentif", "btnStorno");
    ShowIdentifierCatalogue(TListUse::Manage, true);
    // The locked row is still there.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SezIdentif"), 1);
}

TEST_F(SezIdentifTest, EditingKeepsItsOwnCodeAndReleasesTheLock) {
    TModalDriver driver;
    driver.Press("frmSezIdentif", "btnOpravit")
        .On("frmIdentifDetail",
            [this](QWidget* w) {
                // The card holds the record while it is open.
                EXPECT_TRUE(QFile::exists(RecordLockPath("SezIdentif", kabel_)));
                auto* card = static_cast<TfrmIdentifDetail*>(w);
                card->chckNepouzivat->setChecked(true);
                // Saving KABEL unchanged must not be refused as a duplicate of itself.
                Type("KABEL", "Kabely a vodiče")(w);
            })
        .Press("frmSezIdentif", "btnStorno");
    ShowIdentifierCatalogue(TListUse::Manage, true);
    EXPECT_EQ(Value("SELECT Popis FROM SezIdentif").toString(), QString::fromUtf8("Kabely a vodiče"));
    EXPECT_TRUE(Value("SELECT Nepouzivat FROM SezIdentif").toBool());
    // Closing the card removes the lock file it had created.
    EXPECT_FALSE(QFile::exists(RecordLockPath("SezIdentif", kabel_)));
}
