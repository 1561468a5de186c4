// The offer card's stored texts, templates and orders, driven from the main window: the free-text
// list behind the text pages, the template list behind "Šablony" and the settings dialog, and the
// order list and card behind the order field. What the user chose reaches the saved offer.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <initializer_list>
#include <memory>

#include "app/Main.h"
#include "app/Nastaveni.h"
#include "common/ModalDriver.h"
#include "common/MultiLineKeys.h"
#include "common/ScriptedDialogs.h"
#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/Nabidky.h"
#include "offers/NadpisovaPol.h"
#include "offers/Sablony.h"
#include "offers/SablonyDetail.h"
#include "offers/VolnyText.h"
#include "offers/VolnyTextList.h"
#include "offers/Zakazka.h"
#include "offers/ZakazkaList.h"
#include "platform/data/Field.h"
#include "platform/db/Rowset.h"
#include "platform/ui/DateEdit.h"
#include "widgets/SchemeButton.h"

namespace {

// The plain text of a stored rich text.
QString PlainOf(const QString& stored) {
    // Loads the stored rich text into a throwaway editor and reads back its plain text, so the
    // checks do not depend on how the text is stored.
    QTextEdit edit;
    LoadRichText(stored, &edit);
    return edit.toPlainText();
}

// Each test starts on the demonstration firm; TearDown gives the user full rights to orders again,
// because one test lowers them to read-only.
class OfferTextsAndOrdersTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // Scoped to SetUp, so its answers cover only the start of the program.
        TScriptedDialogs dialogs;
        StartWithDemo();
    }
    void TearDown() override {
        // The order test sets Zakazky_AR to ReadOnly; resetting it here keeps that from reaching
        // later tests.
        Session().CurrentUser.Zakazky_AR = TAccessLevel::Full;
        ProgramFixture::TearDown();
    }

    // Opens the offer from the main window's offer list; the script plays the user on its card and
    // must close it.
    void OnOffer(const QString& number, const std::function<void(TfrmNabidkaKart*)>& script) {
        // The scripts are nested in the order the windows open: the card's script is registered
        // before btnOpravit opens the card, and the list's script before the main window's button
        // opens the list.
        OnWindow<TfrmNabidky>([&](TfrmNabidky* list) {
            ASSERT_NE(list, nullptr);
            // The offer must be current in the list, since btnOpravit opens the current row.
            ASSERT_TRUE(list->List().Locate("Doklad", number));
            OnWindow<TfrmNabidkaKart>([&](TfrmNabidkaKart* card) {
                ASSERT_NE(card, nullptr);
                script(card);
            });
            list->btnOpravit->click();
            // Storno closes the list after the card is closed, so the click on btnNabidky returns.
            list->btnStorno->click();
        });
        main_->btnNabidky->click();
    }

    // Reads one column of the offer with the given number; the number is spliced into the SQL as a
    // quoted literal and the first cell is returned.
    QVariant Stored(const QString& column, const QString& number) {
        return MainData()
            .ADOConAgenda
            .OpenRowset(QString("SELECT %1 FROM Nabidky WHERE Doklad = '%2'").arg(column, number))
            ->Value(0, 0);
    }

    // The page action or button with the caption, beside the edit.
    template <class T>
    static T* Tool(QWidget* edit, const char* caption) {
        // Searches the edit's parent for a child whose text equals the caption; returns nullptr
        // when none matches, which the tests assert against.
        for (T* candidate : edit->parentWidget()->findChildren<T*>())
            if (candidate->text() == QString::fromUtf8(caption)) return candidate;
        return nullptr;
    }
    // Some page tools are actions of the parent widget, not child buttons, so they are looked up
    // in its action list instead.
    static QAction* PageAction(QWidget* edit, const char* caption) {
        for (QAction* action : edit->parentWidget()->actions())
            if (action->text() == QString::fromUtf8(caption)) return action;
        return nullptr;
    }
};

}  // namespace

// Every text field of the offer card and of the windows it opens is left by Tab as one-line fields
// are; Ctrl+Tab types a tab into it, and does not turn the card's page.
TEST_F(OfferTextsAndOrdersTest, TabLeavesEveryTextFieldOfTheOfferCardAndCtrlTabTypesATab) {
    TScriptedDialogs dialogs;
    OnOffer("NB00001", [&](TfrmNabidkaKart* card) {
        // The four text fields of the card itself: the note, the texts before and after the items,
        // and the comment text.
        for (QWidget* field : std::initializer_list<QWidget*>{card->memPoznamka, card->reTextPred,
                                                              card->reTextZa, card->memTextKomentare})
            ExpectTabKeysOf(field);
        // The card of a stored text, opened from the note's list.
        OnWindow<TfrmVolnyTextList>([](TfrmVolnyTextList* list) {
            ASSERT_NE(list, nullptr);
            OnWindow<TfrmVolnyText>([](TfrmVolnyText* text) {
                ASSERT_NE(text, nullptr);
                ExpectTabKeysOf(text->reText);
                text->btnStorno->click();
            });
            list->btnPridat->click();
            list->btnStorno->click();
        });
        QPushButton* pick = Tool<QPushButton>(card->memPoznamka, "Vybrat text z databáze");
        ASSERT_NE(pick, nullptr);
        pick->click();
        // A text item's card.
        OnWindow<TfrmNadpisovaPol>([](TfrmNadpisovaPol* item) {
            ASSERT_NE(item, nullptr);
            ExpectTabKeysOf(item->memPoznamka);
            item->btnStorno->click();
        });
        // btnPridatText opens the text item's card, which the script above closes with Storno.
        card->btnPridatText->click();
        card->btnOK->click();
    });
    // The saved offer is expected to hold exactly one tab in the text before the items and one in
    // the note; TextPred is read through PlainOf because it is stored as rich text.
    EXPECT_EQ(PlainOf(Stored("TextPred", "NB00001").toString()).count('\t'), 1);
    EXPECT_EQ(Stored("Poznamka", "NB00001").toString().count('\t'), 1);
}

TEST_F(OfferTextsAndOrdersTest, FreeTextsGoIntoTheTextPagesAndTheNoteOfAnOffer) {
    OnOffer("NB00001", [&](TfrmNabidkaKart* card) {
        // "Vybrat text z databáze" on the text after the items: the warranty replaces the text.
        OnWindow<TfrmVolnyTextList>([](TfrmVolnyTextList* list) {
            ASSERT_NE(list, nullptr);
            // OK must be usable as soon as the list opens.
            ASSERT_TRUE(list->btnOK->isEnabled());
            ASSERT_TRUE(list->dsList.DataSet()->Locate("Nazev", QString::fromUtf8("Záruční podmínky")));
            list->btnOK->click();
        });
        // Replacing the text is a page action, not a button, so it is found with PageAction.
        QAction* replace = PageAction(card->reTextZa, "Vybrat text z databáze");
        ASSERT_NE(replace, nullptr);
        replace->trigger();
        EXPECT_TRUE(card->reTextZa->toPlainText().startsWith(QString::fromUtf8("Záruka")));

        // "Připojit text z databáze na konec" on the note: a new text is added in the list, picked,
        // and appended as plain text; its card warns that the note takes no formatting.
        card->memPoznamka->setPlainText(QString::fromUtf8("Termín dle dohody."));
        // Captured on the new text's card: the panel tells that the note takes no formatting.
        bool warned = false;
        OnWindow<TfrmVolnyTextList>([&](TfrmVolnyTextList* list) {
            ASSERT_NE(list, nullptr);
            OnWindow<TfrmVolnyText>([&](TfrmVolnyText* text) {
                ASSERT_NE(text, nullptr);
                warned = text->panNoRTFInfo->isVisible();
                text->edtNazev->setText(QString::fromUtf8("Parkování"));
                text->reText->setPlainText(QString::fromUtf8("Parkování zajistí objednatel."));
                text->btnOK->click();
            });
            list->btnPridat->click();
            // After Pridat saves the new text, OK picks the list's current row, which the test
            // expects to be that text.
            list->btnOK->click();
        });
        QPushButton* append = Tool<QPushButton>(card->memPoznamka, "Připojit text z databáze na konec");
        ASSERT_NE(append, nullptr);
        append->click();
        EXPECT_TRUE(warned);
        // The picked text is appended on a new line after what the note already held.
        EXPECT_EQ(card->memPoznamka->toPlainText(),
                  QString::fromUtf8("Termín dle dohody.\nParkování zajistí objednatel."));

        // A text item takes a stored text's name as its title and its plain text as its text.
        const int items = OfferCardData().mtTmpPolozky.RecordCount();
        OnWindow<TfrmNadpisovaPol>([](TfrmNadpisovaPol* item) {
            ASSERT_NE(item, nullptr);
            OnWindow<TfrmVolnyTextList>([](TfrmVolnyTextList* list) {
                ASSERT_NE(list, nullptr);
                ASSERT_TRUE(list->dsList.DataSet()->Locate("Nazev", QString::fromUtf8("Platební podmínky")));
                list->btnOK->click();
            });
            // btnVolneTexty opens the list of stored texts; the picked text fills both the title
            // and the text.
            item->btnVolneTexty->click();
            EXPECT_EQ(item->edtNadpis->text(), QString::fromUtf8("Platební podmínky"));
            EXPECT_TRUE(item->memPoznamka->toPlainText().startsWith(
                QString::fromUtf8("Platební podmínky\nZálohu 30 %")));
            item->btnOK->click();
        });
        card->btnPridatText->click();
        EXPECT_EQ(OfferCardData().mtTmpPolozky.RecordCount(), items + 1);
        card->btnOK->click();
    });
    EXPECT_TRUE(
        PlainOf(Stored("TextZa", "NB00001").toString()).contains(QString::fromUtf8("záruku 36 měsíců")));
    EXPECT_TRUE(Stored("Poznamka", "NB00001")
                    .toString()
                    .endsWith(QString::fromUtf8("Parkování zajistí objednatel.")));
    // Counts text items with this title across every offer, so exactly one is expected.
    const auto textItems = MainData().ADOConAgenda.OpenRowset(QString::fromUtf8(
        "SELECT COUNT(*) FROM NabPolozky WHERE Textova = True AND Popis = 'Platební podmínky'"));
    EXPECT_EQ(textItems->Value(0, 0).toInt(), 1);
}

TEST_F(OfferTextsAndOrdersTest, ATemplateChosenOnTheCardOverwritesTheTextsAfterOneQuestion) {
    QString issued;
    OnOffer("NB00002", [&](TfrmNabidkaKart* card) {
        // The text before the items is not empty, so choosing a template has something to
        // overwrite and asks first.
        ASSERT_FALSE(card->reTextPred->toPlainText().isEmpty());
        // Registers the template list's script for the next opening; it is called before each
        // press of btnVyberSablony.
        auto pick = [](const char* code) {
            OnWindow<TfrmSablony>([code](TfrmSablony* list) {
                ASSERT_NE(list, nullptr);
                ASSERT_TRUE(MainData().adqNabSablony.Locate("Zkratka", code));
                list->btnOK->click();
            });
        };
        // Declined: nothing changes, and the question is not asked again in this opening.
        pick("ELEKTRO");
        {
            TScriptedDialogs dialogs;
            // The overwrite question is answered No.
            dialogs.ExpectQuestion(QString::fromUtf8(kConfirmTemplateOverwrite), false);
            card->btnVyberSablony->click();
        }
        EXPECT_EQ(card->edtNadpis->text(), QString::fromUtf8(kDefaultOfferHeading));
        // Declining also leaves the template data set closed.
        EXPECT_FALSE(MainData().adqNabSablony.Active());

        // No dialogs object is in scope here, and the question is not expected again in this
        // opening of the card.
        pick("ELEKTRO");
        card->btnVyberSablony->click();
        EXPECT_EQ(card->edtNadpis->text(), QString::fromUtf8("Nabídka elektroinstalace"));
        EXPECT_TRUE(
            card->reTextPred->toPlainText().startsWith(QString::fromUtf8("Na základě Vaší poptávky")));
        EXPECT_TRUE(card->reTextZa->toPlainText().contains(QString::fromUtf8("dopravy a montáže")));
        // The template sets the validity to 30 days after the issue date.
        EXPECT_EQ(card->edtDatPlatnost->Date(), card->edtDatVystaveni->Date() + 30);
        issued = card->edtDatVystaveni->text();
        card->btnOK->click();
    });
    EXPECT_FALSE(issued.isEmpty());
    EXPECT_EQ(Stored("Nadpis", "NB00002").toString(), QString::fromUtf8("Nabídka elektroinstalace"));
    // The stored dates are compared as numbers, 30 apart, as they were on the card.
    EXPECT_DOUBLE_EQ(Stored("DatPlatnosti", "NB00002").toDouble(),
                     Stored("DatVystaveni", "NB00002").toDouble() + 30);
}

TEST_F(OfferTextsAndOrdersTest, TheSettingsPickANewTemplateThatEveryNewOfferThenGets) {
    OnWindow<TfrmNastaveni>([](TfrmNastaveni* settings) {
        ASSERT_NE(settings, nullptr);
        // The checkbox turns on a template for new offers; btnSablona below opens the template
        // list.
        settings->chckSablona->setChecked(true);
        OnWindow<TfrmSablony>([](TfrmSablony* list) {
            ASSERT_NE(list, nullptr);
            OnWindow<TfrmSablonyDetail>([](TfrmSablonyDetail* card) {
                ASSERT_NE(card, nullptr);
                // Typed key by key as "servis"; the field is expected to show the code as
                // "SERVIS".
                QTest::keyClicks(card->edtZkratka, "servis");
                card->edtNazev->setText(QString::fromUtf8("Servisní zásah"));
                card->edtNadpis->setText(QString::fromUtf8("Nabídka servisu"));
                card->chckAutoPlatnostDo->setChecked(true);
                card->btnOK->click();
            });
            list->btnPridat->click();
            list->btnOK->click();
        });
        settings->btnSablona->click();
        EXPECT_EQ(settings->edSablona->text(), "SERVIS");
        settings->btnOK->click();
    });
    main_->Nastaveniprogramu1->trigger();
    // The code chosen in the settings is stored in the firm settings once OK is pressed.
    EXPECT_EQ(FirmSettings().NewOfferTemplate, "SERVIS");

    QString heading;
    OnWindow<TfrmNabidky>([&](TfrmNabidky* list) {
        ASSERT_NE(list, nullptr);
        OnWindow<TfrmNabidkaKart>([&](TfrmNabidkaKart* card) {
            ASSERT_NE(card, nullptr);
            heading = card->edtNadpis->text();
            // Without the leaving question, Storno closes the new offer without a dialog; the
            // setting is restored after the list is closed.
            FirmSettings().AskOnLeavingOffer = false;
            card->btnStorno->click();
        });
        // Pridat opens the card of a new offer, which is given the template's heading.
        list->btnPridat->click();
        list->btnStorno->click();
    });
    main_->btnNabidky->click();
    FirmSettings().AskOnLeavingOffer = true;
    EXPECT_EQ(heading, QString::fromUtf8("Nabídka servisu"));
}

TEST_F(OfferTextsAndOrdersTest, AnOrderIsAddedFromTheOfferCardPickedAndOpenedAgainFromIt) {
    OnOffer("NB00003", [&](TfrmNabidkaKart* card) {
        EXPECT_EQ(card->edtZakazka->text(), "");
        OnWindow<TfrmZakazkaList>([](TfrmZakazkaList* list) {
            ASSERT_NE(list, nullptr);
            OnWindow<TfrmZakazka>([](TfrmZakazka* order) {
                ASSERT_NE(order, nullptr);
                // Typed with spaces and in lower case; the offer's field is expected to show
                // "SKOLA".
                QTest::keyClicks(order->edtZkratka, " skola ");
                order->edtNazev->setText(QString::fromUtf8("ZŠ Komenského - tělocvična"));
                order->edtDatumPlanZahajeni->SetDate(DateTimeToOle(QDate(2027, 7, 1)));
                order->btnOK->click();
            });
            list->btnPridat->click();
            // OK in the list picks the order just added.
            list->btnOK->click();
        });
        card->btnVyberZakazky->click();
        EXPECT_EQ(card->edtZakazka->text(), "SKOLA");

        // The order's card from the offer: the name changes, the code stays.
        OnWindow<TfrmZakazka>([](TfrmZakazka* order) {
            ASSERT_NE(order, nullptr);
            // The order's card opened from the offer does not allow the code to be changed.
            EXPECT_FALSE(order->edtZkratka->isEnabled());
            order->edtNazev->setText(QString::fromUtf8("ZŠ Komenského - tělocvična a šatny"));
            order->btnOK->click();
        });
        card->btnDetailZakazky->click();
        EXPECT_EQ(card->edtZakazka->text(), "SKOLA");
        card->btnOK->click();
    });
    EXPECT_EQ(Stored("Zakazka", "NB00003").toString(), "SKOLA");
    EXPECT_EQ(
        MainData().ADOConAgenda.OpenRowset("SELECT Nazev FROM Zakazka WHERE Zkratka = 'SKOLA'")->Value(0, 0),
        QString::fromUtf8("ZŠ Komenského - tělocvična a šatny"));

    // Deleted by another station meanwhile: the detail says so and the field keeps its code; a user
    // who may only read gets the order's card for viewing.
    MainData().ADOConAgenda.Execute("DELETE FROM Zakazka WHERE Zkratka = 'SKOLA'");
    // From here the user may only read orders; TearDown gives back full rights.
    Session().CurrentUser.Zakazky_AR = TAccessLevel::ReadOnly;
    OnOffer("NB00003", [&](TfrmNabidkaKart* card) {
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectError(QString::fromUtf8(kOrderGone));
            card->btnDetailZakazky->click();
        }
        // After the error the field still holds the code of the deleted order.
        EXPECT_EQ(card->edtZakazka->text(), "SKOLA");
        // Another order code, whose card is expected to open for viewing.
        card->edtZakazka->setText("HOTEL-ZH");
        QString caption;
        bool okShown = true;
        OnWindow<TfrmZakazka>([&](TfrmZakazka* order) {
            ASSERT_NE(order, nullptr);
            caption = order->windowTitle();
            okShown = order->btnOK->isVisible();
            order->btnStorno->click();
        });
        {
            TScriptedDialogs dialogs;
            // An information dialog with this text is expected too.
            dialogs.ExpectInformation("");
            card->btnDetailZakazky->click();
        }
        EXPECT_TRUE(caption.endsWith(QString::fromUtf8(kOrderViewSuffix)));
        // Without OK and with the viewing suffix in its caption, the order card is only for
        // viewing.
        EXPECT_FALSE(okShown);
        // Storno closes the card without the leaving question; the setting is switched back on at
        // once.
        FirmSettings().AskOnLeavingOffer = false;
        card->btnStorno->click();
        FirmSettings().AskOnLeavingOffer = true;
    });
}
