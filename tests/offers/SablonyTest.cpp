/*
 * Tests of the offer template list and its card, driven through modal windows. WithList queues a
 * script for the list and opens it in pick mode, OnCard queues a script for the next card the list
 * opens, and Stored reads a column straight from NabSablony to check what was written. When a card
 * is refused on OK it reopens as a new modal, so the script for the reopened card must be queued
 * inside the first card's script before its OK is clicked. Expected messages are set in
 * TScriptedDialogs before the action that shows them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "common/LockHolder.h"
#include "common/ModalDriver.h"
#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "offers/EditTRtf.h"
#include "offers/OfferFixture.h"
#include "offers/Sablony.h"
#include "offers/SablonyDetail.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/RichText.h"
#include "platform/ui/RxSpinEdit.h"

namespace {

class SablonyTest : public OfferFixture {
protected:
    void TearDown() override {
        // The list leaves this shared query open (the first test checks it is still active), so it
        // is closed before the base teardown and the next test does not start on it.
        MainData().adqNabSablony.Close();
        OfferFixture::TearDown();
    }

    TADOQuery& Templates() { return MainData().adqNabSablony; }

    // Opens the list in pick mode; the script plays the user and must close it.
    TShowResult WithList(const std::function<void(TfrmSablony&)>& script) {
        // The handler is queued before the call below because the list runs modally and blocks;
        // the script is captured by reference since the handler runs inside that call, while this
        // frame is still live.
        OnNextModal([&](QWidget* modal) {
            auto* window = qobject_cast<TfrmSablony*>(modal);
            ASSERT_NE(window, nullptr);
            script(*window);
        });
        // Judging by the last test, the third argument decides whether the window is shown and the
        // second, when true, leaves the query closed afterwards.
        return PickOfferTemplate(TTemplateListMode::Pick, false, true);
    }

    // The next template card, played by the script.
    static void OnCard(const std::function<void(TfrmSablonyDetail&)>& script) {
        // The script is captured by value: OnCard returns before the card opens, and the caller's
        // lambda may be gone by then.
        OnNextModal([script](QWidget* modal) {
            auto* card = qobject_cast<TfrmSablonyDetail*>(modal);
            ASSERT_NE(card, nullptr);
            script(*card);
        });
    }

    QVariant Stored(const QString& column, const QString& code) {
        // The column and code are pasted into the SQL text, so only the fixed codes these tests
        // use should be passed.
        return Scalar(QString("SELECT %1 FROM NabSablony WHERE Zkratka = '%2'").arg(column, code));
    }
};

}  // namespace

TEST_F(SablonyTest, ANewTemplateTakesAnUpperCaseCodeThatNoOtherTemplateHas) {
    // The code is checked once the card has closed, so the messages are expected for the whole run.
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(QString::fromUtf8(kTemplateCodeMissing));
    dialogs.ExpectInformation(QString::fromUtf8(kTemplateCodeTaken).arg("ELEKTRO"));
    TShowResult result = WithList([&](TfrmSablony& list) {
        OnCard([](TfrmSablonyDetail& card) {
            // A code of spaces only counts as missing: the warning is shown and the card stays
            // open.
            QTest::keyClicks(card.edtZkratka, "   ");
            card.btnOK->click();
            EXPECT_TRUE(card.isVisible());
            // Typed in lower case, the code is compared in upper case and clashes with the
            // existing ELEKTRO, so the information message follows and the card reopens.
            QTest::keyClicks(card.edtZkratka, "elektro");
            card.edtNazev->setText(QString::fromUtf8("Druhá elektroinstalace"));
            // The taken code is refused and the card comes back as the user left it.
            OnCard([](TfrmSablonyDetail& again) {
                EXPECT_EQ(again.edtNazev->text(), QString::fromUtf8("Druhá elektroinstalace"));
                again.edtZkratka->clear();
                QTest::keyClicks(again.edtZkratka, "ab");
                // Unchecking the box disables the day count, yet the value set below is still
                // stored.
                again.chckAutoPlatnostDo->setChecked(false);
                EXPECT_FALSE(again.edtAutoPlatnostPocet->isEnabled());
                again.edtAutoPlatnostPocet->SetValue(14);
                again.btnOK->click();
            });
            card.btnOK->click();
        });
        list.btnPridat->click();
        // After adding, the list stands on the new record, stored with its code upper-cased.
        EXPECT_EQ(Templates().FieldByName("Zkratka")->AsString(), "AB");
        list.btnOK->click();
    });
    EXPECT_EQ(result, TShowResult::Ok);
    // The days are kept even with the box unchecked.
    EXPECT_EQ(Stored("AutoPlatnostPocet", "AB").toInt(), 14);
    EXPECT_FALSE(Stored("AutoPlatnostDo", "AB").toBool());
    EXPECT_EQ(Count("NabSablony", "Zkratka = 'ELEKTRO'"), 1);
    EXPECT_TRUE(Templates().Active());
}

TEST_F(SablonyTest, AnExistingTemplateKeepsItsCodeOrTakesAFreeOne) {
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kTemplateCodeTaken).arg("VOLNA"));
    WithList([&](TfrmSablony& list) {
        // Editing works on the record the list currently stands on, so the cursor is placed first.
        ASSERT_TRUE(Templates().Locate("Zkratka", "REVIZE"));
        // Saved under its own code: no clash with itself.
        OnCard([](TfrmSablonyDetail& card) {
            EXPECT_EQ(card.edtZkratka->text(), "REVIZE");
            EXPECT_TRUE(card.chckAutoPlatnostDo->isChecked());
            EXPECT_EQ(card.edtAutoPlatnostPocet->Value(), 14);
            card.edtNazev->setText(QString::fromUtf8("Revize a měření"));
            card.btnOK->click();
        });
        list.btnOpravit->click();
        EXPECT_EQ(Templates().FieldByName("Nazev")->AsString(), QString::fromUtf8("Revize a měření"));

        OnCard([](TfrmSablonyDetail& card) {
            // VOLNA belongs to another template, hence the information message expected above; the
            // reopened card then takes a free code.
            card.edtZkratka->setText("VOLNA");
            OnCard([](TfrmSablonyDetail& again) {
                again.edtZkratka->setText("MERENI");
                again.btnOK->click();
            });
            card.btnOK->click();
        });
        list.btnOpravit->click();
        EXPECT_EQ(Templates().FieldByName("Zkratka")->AsString(), "MERENI");
        // Changing the code leaves the other fields, such as the day count, as they were.
        EXPECT_EQ(Templates().FieldByName("AutoPlatnostPocet")->AsInteger(), 14);
        list.btnStorno->click();
    });
    EXPECT_EQ(Count("NabSablony", "Zkratka = 'REVIZE'"), 0);
    EXPECT_EQ(Count("NabSablony", "Zkratka = 'VOLNA'"), 1);
}

TEST_F(SablonyTest, AWriteTheDatabaseRefusesBringsTheCardBackAsTheUserLeftIt) {
    // The trigger aborts every update of NabSablony, so the card's save fails with the engine's
    // text wrapped by DatabaseFailureText.
    Firm().Execute(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE ON NabSablony BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); "
        "END");
    TScriptedDialogs dialogs;
    dialogs.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
    QString shownAgain;
    QVariant storedMeanwhile;
    WithList([&](TfrmSablony& list) {
        ASSERT_TRUE(Templates().Locate("Zkratka", "REVIZE"));
        OnCard([&](TfrmSablonyDetail& card) {
            OnCard([&](TfrmSablonyDetail& again) {
                shownAgain = again.edtNazev->text();
                // Read while the reopened card is up, to show that the refused write left nothing
                // stored; the trigger is dropped next so the second OK can save.
                storedMeanwhile = Stored("Nazev", "REVIZE");
                Firm().Execute("DROP TRIGGER Odmitnout");
                again.btnOK->click();
            });
            card.edtNazev->setText(QString::fromUtf8("Revize a měření"));
            card.btnOK->click();
        });
        list.btnOpravit->click();
        list.btnStorno->click();
    });
    dialogs.Verify();
    EXPECT_EQ(shownAgain, QString::fromUtf8("Revize a měření"));
    EXPECT_NE(storedMeanwhile.toString(), shownAgain);
    EXPECT_EQ(Stored("Nazev", "REVIZE").toString(), shownAgain);
}

TEST_F(SablonyTest, TheTextEditorReplacesATextOnlyWhenConfirmed) {
    TfrmSablonyDetail card;
    LoadRichText("Původní text", card.reTextPred);
    OnNextModal([](QWidget* modal) {
        auto* editor = qobject_cast<TfrmEditTRtf*>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->reText->toPlainText(), QString::fromUtf8("Původní text"));
        editor->reText->setPlainText("Zahozeno");
        editor->btnStorno->click();
    });
    // EditText is static and works on the given rich-text box, so a bare card serves; cancelling
    // the editor must leave the box untouched.
    TfrmSablonyDetail::EditText(card.reTextPred);
    EXPECT_EQ(card.reTextPred->toPlainText(), QString::fromUtf8("Původní text"));

    OnNextModal([](QWidget* modal) {
        auto* editor = qobject_cast<TfrmEditTRtf*>(modal);
        editor->reText->setPlainText(QString::fromUtf8("Nový tučný text"));
        editor->reText->selectAll();
        editor->tools.acTucne->trigger();
        editor->btnOK->click();
    });
    TfrmSablonyDetail::EditText(card.reTextPred);
    EXPECT_EQ(card.reTextPred->toPlainText(), QString::fromUtf8("Nový tučný text"));
    QTextCursor cursor(card.reTextPred->document());
    // Position 2 lies inside the text, so the bold set in the editor is checked to have been
    // copied back with the text.
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(SablonyTest, DeletingStandsOnThePreviousTemplateAndAnEmptyListDisablesItsButtons) {
    const int count = Count("NabSablony");
    ASSERT_GE(count, 2);
    WithList([&](TfrmSablony& list) {
        // Last then Prior takes the ID of the second-to-last record, where the list must stand
        // after the last one is deleted.
        Templates().Last();
        Templates().Prior();
        const int previous = Templates().FieldByName("ID")->AsInteger();
        Templates().Last();
        list.btnVyjmout->click();
        EXPECT_EQ(Templates().FieldByName("ID")->AsInteger(), previous);
        while (!Templates().IsEmpty()) list.btnVyjmout->click();
        // With no record left, every button that needs one is disabled, while adding stays
        // possible.
        for (QPushButton* b : {list.btnOK, list.btnVyjmout, list.btnOpravit}) EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(list.btnPridat->isEnabled());
        list.btnStorno->click();
    });
    EXPECT_EQ(Count("NabSablony"), 0);
}

TEST_F(SablonyTest, ATemplateOpenOnAnotherStationIsReadOnlyAndCannotBeDeleted) {
    const int id = Scalar("SELECT ID FROM NabSablony WHERE Zkratka = 'ELEKTRO'").toInt();
    // The lock is held as another station would hold it, so the card opens with OK disabled after
    // the in-use message and deletion is refused.
    LockHolder station(RecordLockPath("NabSablony", id), true);
    ASSERT_TRUE(station.Start());
    WithList([&](TfrmSablony& list) {
        ASSERT_TRUE(Templates().Locate("ID", id));
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kRecordInUseText));
        bool okEnabled = true;
        OnCard([&](TfrmSablonyDetail& card) {
            okEnabled = card.btnOK->isEnabled();
            card.btnStorno->click();
        });
        list.btnOpravit->click();
        EXPECT_FALSE(okEnabled);
        dialogs.ExpectWarning(QString::fromUtf8(kCannotDeleteInUseText));
        list.btnVyjmout->click();
        list.btnStorno->click();
    });
    EXPECT_EQ(Count("NabSablony", "ID = " + QString::number(id)), 1);
}

TEST_F(SablonyTest, WithoutShowingThePickerOpensTheQueryAndAnswersZero) {
    // Without showing the window the answer is None, though the query is opened with every
    // template; with the second argument true it is left closed.
    EXPECT_EQ(PickOfferTemplate(TTemplateListMode::Pick, false, false), TShowResult::None);
    EXPECT_TRUE(Templates().Active());
    EXPECT_EQ(Templates().RecordCount(), Count("NabSablony"));
    EXPECT_EQ(PickOfferTemplate(TTemplateListMode::Pick, true, false), TShowResult::None);
    EXPECT_FALSE(Templates().Active());
}
