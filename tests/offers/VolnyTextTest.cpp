/*
 * Exercises TVolnyText records together with their card (TfrmVolnyText) and list
 * (TfrmVolnyTextList) against the fixture's database. A test drives a modal window by registering
 * a script with OnNextModal before making the call that shows it. The script runs while the window
 * is open and must close it. TScriptedDialogs scopes name, in sequence, the error and question
 * boxes that the next calls must raise, and give the answer to each question. The fixture field
 * chosen_ carries the ID that a list returned out of WithList, so it can be checked afterwards.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "common/ModalDriver.h"
#include "core/CardProtocol.h"
#include "offers/OfferFixture.h"
#include "offers/VolnyText.h"
#include "offers/VolnyTextList.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/RichText.h"

namespace {

class VolnyTextTest : public OfferFixture {
protected:
    // Stores a row directly, without the card. If Save fails, the expectation prints ErrorText.
    // Whatever ID then holds is still returned, so callers assert that it is positive before
    // relying on it.
    int AddText(const QString& name, const QString& text) {
        TVolnyText t;
        t.Nazev = name;
        t.MemoText = text;
        EXPECT_TRUE(t.Save()) << t.ErrorText.toStdString();
        return t.ID;
    }

    // Shows the list standing on selected; the script plays the user and must close it.
    bool WithList(int selected, const std::function<void(TfrmVolnyTextList&, TVolnyTextList&)>& script,
                  bool plainTarget = false) {
        // SelectedID decides which row the list stands on when it opens, and PlainTarget is passed
        // through unchanged; both must be set before ShowDialog.
        TVolnyTextList list;
        list.SelectedID = selected;
        list.PlainTarget = plainTarget;
        // The script has to be registered before ShowDialog, because ShowDialog blocks in the
        // modal loop until the script closes the window.
        OnNextModal([&](QWidget* modal) {
            auto* window = qobject_cast<TfrmVolnyTextList*>(modal);
            ASSERT_NE(window, nullptr);
            script(*window, list);
        });
        const bool chosen = list.ShowDialog();
        // chosen_ is written only when the dialog reports a choice, so a list closed with
        // btnStorno leaves the earlier value in place.
        if (chosen) chosen_ = list.SelectedID;
        return chosen;
    }

    // Reads Nazev from the row the list's query stands on; tests use it to see where the cursor
    // ended up after an action.
    QString Current(TVolnyTextList& list) { return list.Query().FieldByName("Nazev")->AsString(); }

    // Starts at 0 and holds the SelectedID of the last list that was closed with a choice.
    int chosen_ = 0;
};

}  // namespace

TEST_F(VolnyTextTest, ATextIsSavedLoadedAndDeletedAndEachFailureSaysWhy) {
    TVolnyText empty;
    // A record with no Nazev is refused and the reason is left in ErrorText; no dialog is expected
    // here.
    EXPECT_FALSE(empty.Save());
    EXPECT_EQ(empty.ErrorText, QString::fromUtf8(kFreeTextNoName));

    // RTF with escaped characters and a bold toggle. GetPlainText must drop the header, the
    // control words and the escapes, leaving exactly the text expected below.
    const QString rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Z\\u225?ruka \\b 24\\b0  m\\u283?s\\u237?c\\u367?\\par}";
    const int id = AddText(QString::fromUtf8("Záruka"), rtf);
    ASSERT_GT(id, 0);
    TVolnyText loaded;
    ASSERT_TRUE(loaded.Load(id));
    // A loaded record is no longer new, so the Save below writes to the same id, which the SQL
    // read-back checks.
    EXPECT_FALSE(loaded.IsNew);
    EXPECT_EQ(loaded.Nazev, QString::fromUtf8("Záruka"));
    EXPECT_EQ(loaded.MemoText, rtf);
    EXPECT_EQ(loaded.GetPlainText(), QString::fromUtf8("Záruka 24 měsíců"));

    // A name with a quote reaches the database as typed.
    loaded.Nazev = QString::fromUtf8("Záruka \"plná\" a 'krátká'");
    ASSERT_TRUE(loaded.Save());
    // The name is read back with raw SQL, so the quotes are compared as they were stored rather
    // than as the object holds them.
    EXPECT_EQ(Scalar("SELECT Nazev FROM VolnyText WHERE ID = " + QString::number(id)).toString(),
              loaded.Nazev);

    TVolnyText other;
    ASSERT_TRUE(other.Delete(id));
    EXPECT_EQ(Count("VolnyText", "ID = " + QString::number(id)), 0);

    // Another station deleted it meanwhile.
    EXPECT_FALSE(other.Load(id));
    // Load on a missing id reports through ErrorText, with the id filled into the not-found text.
    EXPECT_EQ(other.ErrorText, QString::fromUtf8(kFreeTextNotFound).arg(id));
    loaded.Nazev = "Nic";
    // The loaded object still carries the deleted id, so its Save fails with the generic save text
    // rather than the not-found text.
    EXPECT_FALSE(loaded.Save());
    EXPECT_EQ(loaded.ErrorText, QString::fromUtf8(kFreeTextSaveFailed));
    TScriptedDialogs dialogs;
    // Delete and Edit on a missing id report through an error box instead of only ErrorText; each
    // ExpectError is used up by the one call that follows it.
    dialogs.ExpectError(QString::fromUtf8(kFreeTextNotFound).arg(id));
    EXPECT_FALSE(other.Delete(id));
    dialogs.ExpectError(QString::fromUtf8(kFreeTextNotFound).arg(id));
    EXPECT_FALSE(other.Edit(id));
}

TEST_F(VolnyTextTest, TheCardRefusesAnEmptyNameAndWarnsOfAPlainTarget) {
    // Runs the same card session once for a formatted target and once for a plain one.
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain);
        TVolnyText text;
        text.PlainTarget = plain;
        bool warned = false;
        OnNextModal([&](QWidget* modal) {
            auto* card = qobject_cast<TfrmVolnyText*>(modal);
            ASSERT_NE(card, nullptr);
            // The warning panel must be visible only when PlainTarget is set; the result is
            // compared with plain after Add returns.
            warned = card->panNoRTFInfo->isVisible();
            {
                TScriptedDialogs dialogs;
                dialogs.ExpectError(QString::fromUtf8(kFreeTextNoName));
                card->btnOK->click();
            }
            EXPECT_TRUE(card->isVisible());
            card->edtNazev->setText(plain ? "Poznámka" : "Úvod");
            card->reText->setPlainText("Text");
            // Selecting everything and triggering the bold action makes the stored text carry a
            // bold control word, which the checks below look for.
            card->reText->selectAll();
            card->tools.acTucne->trigger();
            card->btnOK->click();
        });
        // Add returns true only after the second OK has stored the record.
        EXPECT_TRUE(text.Add());
        EXPECT_EQ(warned, plain);
        TVolnyText saved;
        ASSERT_TRUE(saved.Load(text.ID));
        // Stored with its formatting even for a plain target; the target takes the plain text.
        EXPECT_TRUE(IsRtfText(saved.MemoText));
        EXPECT_TRUE(saved.MemoText.contains("\\b"));
        // The stored RTF keeps the bold formatting, yet GetPlainText yields only the typed word.
        EXPECT_EQ(saved.GetPlainText(), "Text");
    }
}

// A text the database refuses is told with its cause and stays on the card, as a new text still;
// the next OK stores it once.
TEST_F(VolnyTextTest, ATextTheDatabaseRefusesStaysOnTheCardAndIsStoredOnceOnTheNextOk) {
    // The trigger aborts every insert into VolnyText with its message, so the first OK is bound to
    // fail inside the database.
    Firm().Execute(
        "CREATE TRIGGER Odmitnout BEFORE INSERT ON VolnyText BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); "
        "END");
    TVolnyText text;
    bool keptOpen = false;
    int storedMeanwhile = -1;
    OnNextModal([&](QWidget* modal) {
        auto* card = qobject_cast<TfrmVolnyText*>(modal);
        ASSERT_NE(card, nullptr);
        card->edtNazev->setText(QString::fromUtf8("Záruka"));
        card->reText->setPlainText(QString::fromUtf8("24 měsíců"));
        {
            TScriptedDialogs dialogs;
            // The expected box wraps the database's own failure text in kSaveNotDoneText.
            dialogs.ExpectError(QString::fromUtf8(kSaveNotDoneText)
                                    .arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
            card->btnOK->click();
        }
        // After the failed OK the card must still be open and hold exactly what was typed.
        keptOpen = card->isVisible() && card->edtNazev->text() == QString::fromUtf8("Záruka") &&
                   card->reText->toPlainText() == QString::fromUtf8("24 měsíců");
        // Counted while the trigger still exists: the failed attempt must have left no row.
        storedMeanwhile = Count("VolnyText", QString::fromUtf8("Nazev = 'Záruka'"));
        // The trigger is dropped while the card is open, so the second OK is a plain insert.
        Firm().Execute("DROP TRIGGER Odmitnout");
        card->btnOK->click();
    });
    EXPECT_TRUE(text.Add());
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(storedMeanwhile, 0);
    // Exactly one row shows that the refused attempt and the retry together stored the text only
    // once.
    EXPECT_EQ(Count("VolnyText", QString::fromUtf8("Nazev = 'Záruka'")), 1);
    // Add leaves the stored text on the object, so its plain text can be read without a reload.
    EXPECT_EQ(text.GetPlainText(), QString::fromUtf8("24 měsíců"));
}

TEST_F(VolnyTextTest, TheListAddsCopiesAndDeletesAndStandsWhereItShould) {
    // The table is emptied so that the list holds just the two rows added here; the row counts of
    // 3, 2 and empty below depend on this.
    Firm().Execute("DELETE FROM VolnyText");
    const int first = AddText(QString::fromUtf8("Dodací podmínky"), "Do 14 dnů.");
    const int second = AddText(QString::fromUtf8("Platební podmínky"), "Převodem.");

    // A text that no longer exists leaves the list on its first row.
    WithList(second + 100, [&](TfrmVolnyTextList& window, TVolnyTextList& list) {
        EXPECT_EQ(list.Query().FieldByName("ID")->AsInteger(), first);
        window.btnStorno->click();
    });

    // A copy confirmed without a change is a second row with the same name and text.
    WithList(second, [&](TfrmVolnyTextList& window, TVolnyTextList& list) {
        EXPECT_EQ(Current(list), QString::fromUtf8("Platební podmínky"));
        // This nested script answers the copy card that btnKopirovat opens, pressing OK without
        // changing anything.
        OnNextModal([](QWidget* modal) { qobject_cast<TfrmVolnyText*>(modal)->btnOK->click(); });
        window.btnKopirovat->click();
        // The copy is a third row with a new ID, and the list now stands on it.
        EXPECT_EQ(list.Query().RecordCount(), 3);
        EXPECT_NE(list.Query().FieldByName("ID")->AsInteger(), second);
        EXPECT_EQ(Current(list), QString::fromUtf8("Platební podmínky"));
        window.btnStorno->click();
    });
    EXPECT_EQ(Count("VolnyText", QString::fromUtf8("Nazev = 'Platební podmínky'")), 2);
    TVolnyText source;
    ASSERT_TRUE(source.Load(second));
    // The source row keeps its text after being copied.
    EXPECT_EQ(source.MemoText, QString::fromUtf8("Převodem."));

    // Deleting the last row stands on the one before it; deleting the only row disables the buttons.
    WithList(0, [&](TfrmVolnyTextList& window, TVolnyTextList& list) {
        list.Query().Last();
        {
            TScriptedDialogs dialogs;
            // Answering no to the confirmation keeps the row, so the count stays 3.
            dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRecordDelete), false);
            window.btnVyjmout->click();
        }
        EXPECT_EQ(list.Query().RecordCount(), 3);
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRecordDelete), true);
        window.btnVyjmout->click();
        EXPECT_EQ(list.Query().RecordCount(), 2);
        // The deleted last row was the copy, so the row before it, second, becomes current.
        EXPECT_EQ(list.Query().FieldByName("ID")->AsInteger(), second);
        for (int i = 0; i < 2; ++i) {
            // Each delete needs its own confirmation answer, and both are queued on the same
            // dialogs object.
            dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRecordDelete), true);
            window.btnVyjmout->click();
        }
        EXPECT_TRUE(list.Query().IsEmpty());
        // With no rows, only btnPridat stays enabled; the stream output names any button that is
        // wrongly enabled.
        for (QPushButton* b : {window.btnOK, window.btnOpravit, window.btnKopirovat, window.btnVyjmout})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(window.btnPridat->isEnabled());

        // A new text appears in the list and becomes its current row; OK picks it.
        OnNextModal([](QWidget* modal) {
            auto* card = qobject_cast<TfrmVolnyText*>(modal);
            card->edtNazev->setText(QString::fromUtf8("Záruka"));
            card->reText->setPlainText(QString::fromUtf8("36 měsíců"));
            card->btnOK->click();
        });
        // The added text becomes the current row and enables OK, so OK returns its ID through
        // chosen_.
        window.btnPridat->click();
        EXPECT_EQ(Current(list), QString::fromUtf8("Záruka"));
        EXPECT_TRUE(window.btnOK->isEnabled());
        window.btnOK->click();
    });
    EXPECT_EQ(Scalar("SELECT Nazev FROM VolnyText WHERE ID = " + QString::number(chosen_)).toString(),
              QString::fromUtf8("Záruka"));
}

TEST_F(VolnyTextTest, EditingOrDeletingATextGoneFromAnotherStationSaysSoOnce) {
    const int id = AddText("Zmizelý text", "x");
    // The row is deleted after the list has opened. Editing, copying and deleting then each report
    // not-found exactly once, and delete still asks for confirmation first. Verify checks that
    // every queued box appeared.
    WithList(id, [&](TfrmVolnyTextList& window, TVolnyTextList&) {
        Firm().Execute("DELETE FROM VolnyText WHERE ID = " + QString::number(id));
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kFreeTextNotFound).arg(id));
        window.btnOpravit->click();
        dialogs.ExpectError(QString::fromUtf8(kFreeTextNotFound).arg(id));
        window.btnKopirovat->click();
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRecordDelete), true);
        dialogs.ExpectError(QString::fromUtf8(kFreeTextNotFound).arg(id));
        window.btnVyjmout->click();
        dialogs.Verify();
        window.btnStorno->click();
    });
}
