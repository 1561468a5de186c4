/*
 * Drives the contact card of an address card through scripted user input and checks what ends up
 * in the card's memory table of contacts. SetUp builds a fresh, cleared address card for each
 * test. Contact first queues a callback that fills the contact window and presses OK or Storno,
 * and then runs EditContact on that card, so the callback acts while the window is open. Add,
 * Primaries and Locate add to, read and position the same table, mtTmpKontakty, and later steps of
 * a test rely on where earlier ones left it. TScriptedDialogs scripts the message boxes, and
 * ExpectInformation names a box that must appear.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "addressbook/AddressBookFixture.h"
#include "addressbook/AdrKart.h"
#include "addressbook/Kontakt.h"
#include "common/ActiveWindow.h"
#include "widgets/VnDBGrids.h"

namespace {

// An address card that is not shown: the contact card works on its memory table alone.
class KontaktTest : public AddressBookFixture {
protected:
    void SetUp() override {
        AddressBookFixture::SetUp();
        card_ = std::make_unique<TfrmAdrKart>();
        // Starting from a cleared card means record counts such as 0 and 3 below count only the
        // contacts the test itself added.
        card_->ClearCard();
    }
    void TearDown() override {
        // The card is released before the fixture tears down, the reverse of the order SetUp built
        // them in.
        card_.reset();
        AddressBookFixture::TearDown();
    }

    // Runs the contact card; the user fills it in and presses OK (or Storno).
    int Contact(bool adding, const std::function<void(TfrmKontakt&)>& fill, bool ok = true) {
        // The callback is registered before EditContact is called, so it is already in place when
        // the window opens.
        OnWindow<TfrmKontakt>([&](TfrmKontakt& window) {
            fill(window);
            (ok ? window.btnOK : window.btnStorno)->click();
        });
        // With adding false the window edits the row the table currently stands on, which is why
        // the tests Locate a surname before each Contact(false, ...).
        return EditContact(*card_, adding);
    }
    void Add(const QString& surname, std::optional<bool> primary = std::nullopt) {
        Contact(true, [&](TfrmKontakt& k) {
            k.edtPrijmeni->setText(surname);
            // With no value given, the checkbox keeps the state the window chose. The first test
            // shows that a firm's first contact comes out primary and later ones do not.
            if (primary) k.chckZobrazit->setChecked(*primary);
        });
    }
    // The surnames of the primary contacts.
    QStringList Primaries() {
        QStringList names;
        TMemTable& t = card_->mtTmpKontakty;
        // Walking the table leaves its cursor past the last row, so a test must Locate again
        // before it edits a contact.
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("Zobrazit")->AsBoolean()) names << t.FieldByName("Prijmeni")->AsString();
        return names;
    }
    // Locate returns false when no surname matches, and callers assert on it so that an edit never
    // falls on whatever row happened to be current.
    bool Locate(const QString& surname) { return card_->mtTmpKontakty.Locate("Prijmeni", surname); }

    std::unique_ptr<TfrmAdrKart> card_;
};

TEST_F(KontaktTest, AFirmKeepsAtMostOnePrimaryContact) {
    TScriptedDialogs dialogs;
    Add("Adam");
    Add("Bureš");
    // Adam, added first with nothing chosen, is primary and Bureš is not. Checking Cibulka then
    // moves the single mark from Adam to Cibulka.
    EXPECT_EQ(Primaries(), QStringList{"Adam"});
    Add("Cibulka", true);
    EXPECT_EQ(Primaries(), QStringList{"Cibulka"});

    ASSERT_TRUE(Locate("Bureš"));
    Contact(false, [](TfrmKontakt& k) {
        // The edit window opens with the stored flag, which is false for Bureš.
        EXPECT_FALSE(k.chckZobrazit->isChecked());
        k.chckZobrazit->setChecked(true);
    });
    EXPECT_EQ(Primaries(), QStringList{"Bureš"});

    // Clearing the only primary contact leaves the firm without one.
    ASSERT_TRUE(Locate("Bureš"));
    Contact(false, [](TfrmKontakt& k) { k.chckZobrazit->setChecked(false); });
    EXPECT_TRUE(Primaries().isEmpty());
    // Clearing the flag removes no contact: all three rows remain.
    EXPECT_EQ(card_->mtTmpKontakty.RecordCount(), 3);
}

TEST_F(KontaktTest, EditingKeepsTheContactsIdentityAndTakesTypedTitlesAsTheyAre) {
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kContactSurnameMissing));
    QString repId;
    EXPECT_EQ(Contact(true,
                      [&](TfrmKontakt& k) {
                          // The title boxes come with a fixed list of 13 and 2 entries, yet text
                          // typed into them that the list lacks is stored exactly as typed.
                          EXPECT_EQ(k.cbxTitulPred->count(), 13);
                          EXPECT_EQ(k.cbxTitulPred->itemText(7), "PaeDr.");
                          EXPECT_EQ(k.cbxTitulZa->count(), 2);
                          // Pressing OK with no surname raises the expected information box and
                          // leaves the window open, so the callback can go on filling it.
                          k.btnOK->click();  // no surname yet
                          EXPECT_TRUE(k.isVisible());
                          k.edtPrijmeni->setText(QString::fromUtf8("Říha"));
                          k.cbxTitulPred->setEditText("doc. Ing.");
                          k.cbxTitulZa->setEditText("MBA");
                          k.memPoznamka->setPlainText("a\nb");
                          repId = k.RepID;
                      }),
              kResultOk);
    TMemTable& t = card_->mtTmpKontakty;
    EXPECT_EQ(t.FieldByName("TitulPred")->AsString(), "doc. Ing.");
    EXPECT_EQ(t.FieldByName("TitulZa")->AsString(), "MBA");
    // The two-line note "a\nb" is stored with "\r\n" between the lines and shown again as "a\nb"
    // when the contact is edited.
    EXPECT_EQ(t.FieldByName("Poznamka")->AsString(), "a\r\nb");
    EXPECT_EQ(t.FieldByName("LockID")->AsInteger(), -1);
    EXPECT_EQ(t.FieldByName("RepID")->AsString(), repId);
    // The window already holds a 38-character RepID while it is open, and that same value is
    // stored and kept through a later edit.
    EXPECT_EQ(repId.size(), 38);

    Contact(false, [&](TfrmKontakt& k) {
        EXPECT_EQ(k.cbxTitulPred->currentText(), "doc. Ing.");
        EXPECT_EQ(k.memPoznamka->toPlainText(), "a\nb");
        EXPECT_EQ(k.RepID, repId);
        k.edtFunkce->setText(QString::fromUtf8("Ředitel"));
    });
    EXPECT_EQ(t.FieldByName("Funkce")->AsString(), QString::fromUtf8("Ředitel"));
    EXPECT_EQ(t.FieldByName("RepID")->AsString(), repId);
}

TEST_F(KontaktTest, CancellingLeavesTheContactsUnchanged) {
    TScriptedDialogs dialogs;
    Add("Adam");
    EXPECT_EQ(Contact(
                  false,
                  [](TfrmKontakt& k) {
                      k.edtPrijmeni->setText("Zelenka");
                      k.chckZobrazit->setChecked(false);
                  },
                  false),
              kResultCancel);
    EXPECT_EQ(Contact(
                  true, [](TfrmKontakt& k) { k.edtPrijmeni->setText("Nový"); }, false),
              kResultCancel);
    EXPECT_EQ(card_->mtTmpKontakty.RecordCount(), 1);
    EXPECT_EQ(Primaries(), QStringList{"Adam"});
}

TEST_F(KontaktTest, TheContactGridSortsBySurnameAndFindsTheNearestTypedSurname) {
    TScriptedDialogs dialogs;
    for (const char* name : {"Novák", "Adámek", "Černý", "Horák"}) Add(QString::fromUtf8(name));
    TMemTable& t = card_->mtTmpKontakty;
    TVnDBGrid* grid = card_->grKontakty;
    TColumn* surname = grid->Columns().ColumnAt(0);
    TColumn* street = grid->Columns().ColumnAt(2);
    // Only the surname sorts; a click on another title changes nothing.
    card_->grKontakty->OnTitleClick(street);
    EXPECT_EQ(grid->Columns().ColumnAt(0), surname);
    ASSERT_TRUE(Locate("Horák"));
    grid->OnTitleClick(surname);
    EXPECT_EQ(surname->IndexStyle(), TColumnIndexStyle::idxAscending);
    // Sorting keeps the cursor on the row it stood on, Horák.
    EXPECT_EQ(t.FieldByName("Prijmeni")->AsString(), QString::fromUtf8("Horák"));
    QStringList order;
    for (t.First(); !t.Eof(); t.Next()) order << t.FieldByName("Prijmeni")->AsString();
    EXPECT_EQ(order, QStringList({"Adámek", "Černý", "Horák", "Novák"}));

    // The search works on the shown card.
    ASSERT_TRUE(ShowActive(card_.get()));
    // Typing a letter into the grid opens the search panel. 'c' lands on Černý, and "m", which
    // begins no surname, lands on Novák, the next surname in sort order after it.
    QTest::keyClick(grid, 'c');
    ASSERT_TRUE(card_->panHledatKont->isVisible());
    EXPECT_EQ(t.FieldByName("Prijmeni")->AsString(), QString::fromUtf8("Černý"));
    card_->edtHledatKont->setText("m");
    EXPECT_EQ(t.FieldByName("Prijmeni")->AsString(), QString::fromUtf8("Novák"));
    QTest::keyClick(card_->edtHledatKont, Qt::Key_Return);
    EXPECT_FALSE(card_->panHledatKont->isVisible());
    // The card was shown only so the grid would receive key events, and it is hidden again before
    // the fixture ends.
    card_->hide();
}

}  // namespace

// A surname of blanks names nobody: the contact card refuses it as it refuses an empty one and the
// field keeps what was typed.
TEST_F(KontaktTest, ASurnameOfBlanksIsRefusedAndTheFieldKeepsIt) {
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kContactSurnameMissing));
    EXPECT_EQ(Contact(
                  true,
                  [](TfrmKontakt& k) {
                      // The blanks are typed key by key, as a user would enter them.
                      QTest::keyClicks(k.edtPrijmeni, "  ");
                      k.btnOK->click();
                      EXPECT_TRUE(k.isVisible());
                      EXPECT_EQ(k.edtPrijmeni->text(), "  ");
                  },
                  false),
              kResultCancel);
    // Nothing is stored after the refusal and the Storno that follows.
    EXPECT_EQ(card_->mtTmpKontakty.RecordCount(), 0);
}
