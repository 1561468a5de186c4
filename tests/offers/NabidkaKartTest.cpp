// The offer card over a document filled by the test: the header checks on OK,
// the close question, the order of the items, headings and texts, locks, search
// and the documents page.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFontDialog.h"
#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/ProgramFixture.h"
#include "offers/EditTRtf.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaSoucty.h"
#include "offers/NadpisovaPol.h"
#include "offers/PolozkaNab.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/text/Clock.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"
#include "widgets/VnDBGrids.h"

namespace {

// One item for AddItems. Only text is required. The rest default to an empty catalogue number, an
// item that is neither a heading nor locked, and a rate of 21 written to SazbaDPH. locked is
// written to IgnorHr.
struct TItemRow {
    const char* text;
    const char* catalogue = "";
    bool heading = false;
    bool locked = false;
    double rate = 21;
};

// Each test starts the program with the demo data, takes the card from TfrmNabidkaKart::Instance
// and resets the shared offer document. The test then fills doc() and shows the card over it
// through Show.
class NabidkaKartTest : public ProgramFixture {
protected:
    // A TScriptedDialogs is held while StartWithDemo runs. AskOnLeavingOffer is switched on after
    // the reset, so each test begins with the leave question enabled. Show switches it off only to
    // close a card its script left open.
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
        card_ = TfrmNabidkaKart::Instance();
        doc().Reset();
        FirmSettings().AskOnLeavingOffer = true;
    }
    // Single tests set these three static hooks, and their lambdas may capture locals of the
    // finished test. Clearing them before the base teardown keeps the next test from calling them.
    void TearDown() override {
        TNadpisovaPol::ExecHook = nullptr;
        TfrmNabidkaKart::LinkCardHandler = nullptr;
        TfrmNabidkaKart::OpenDocumentHandler = nullptr;
        ProgramFixture::TearDown();
    }

    // The card and every test work on the one document OfferCardData returns. That is why SetUp
    // and the case loops call Reset before filling it.
    static TOfferDocument& doc() { return OfferCardData(); }

    // Rows are appended after those already there, and Poradi counts on from the current record
    // count: an empty table gets 1, 2, 3. Each row is posted with LockID kNotStored and one unit,
    // and each heading raises HeadingItemCount. The table is then left on the Poradi index with
    // the first item current.
    void AddItems(std::initializer_list<TItemRow> rows) {
        TMemTable& items = doc().mtTmpPolozky;
        int order = items.RecordCount();
        for (const TItemRow& row : rows) {
            items.Append();
            items.FieldByName("Popis")->SetAsString(QString::fromUtf8(row.text));
            items.FieldByName("Katalog")->SetAsString(QString::fromUtf8(row.catalogue));
            items.FieldByName("Nadpisova")->SetAsBoolean(row.heading);
            items.FieldByName("Textova")->SetAsBoolean(false);
            items.FieldByName("IgnorHr")->SetAsBoolean(row.locked);
            items.FieldByName("SazbaDPH")->SetAsFloat(row.rate);
            items.FieldByName("PocetMJ")->SetAsFloat(1);
            items.FieldByName("Poradi")->SetAsInteger(++order);
            items.FieldByName("LockID")->SetAsInteger(kNotStored);
            items.Post();
            if (row.heading) ++doc().HeadingItemCount;
        }
        items.SetIndexName("Poradi");
        items.First();
    }

    // Shows the card over the document and runs the script while it is open;
    // answers the result.
    bool Show(const std::function<void(TfrmNabidkaKart&)>& script) {
        // The script runs once the card is shown modally. If the card is still open afterwards,
        // the leave question is switched off before Storno, so closing raises no question the
        // script did not expect, and ShowOffer can return.
        OnNextModal([&](QWidget*) {
            script(*card_);
            if (card_->isVisible()) {
                FirmSettings().AskOnLeavingOffer = false;
                card_->btnStorno->click();
            }
        });
        // ShowOffer returns when the card closes, and its result is what Show answers. In these
        // tests it is true only when OK was accepted.
        return card_->ShowOffer(doc());
    }

    // Each item is listed as "Poradi:Popis" in the table's current index order, for example
    // "1:Kabel". The bookmark puts the current record back afterwards, so a check may read the
    // current item's fields right after calling Order.
    QStringList Order() {
        QStringList texts;
        TMemTable& items = doc().mtTmpPolozky;
        const TBookmark here = items.GetBookmark();
        for (items.First(); !items.Eof(); items.Next())
            texts << QString("%1:%2")
                         .arg(items.FieldByName("Poradi")->AsInteger())
                         .arg(items.FieldByName("Popis")->AsString());
        items.GotoBookmark(here);
        return texts;
    }

    // The card comes from TfrmNabidkaKart::Instance, so the fixture only points at it and never
    // deletes it.
    TfrmNabidkaKart* card_ = nullptr;
};

}  // namespace

// Each case sets up a header and scripts, in order, the dialogs OK must raise. closes says whether
// the card must close, and settlementFilled whether DatVyrizeni must be set afterwards.
TEST_F(NabidkaKartTest, OkChecksTheHeaderInTheirOrder) {
    struct Case {
        const char* name;
        bool newOffer;
        const char* customer;
        int state;
        std::vector<TExpectedDialog> dialogs;
        bool closes;
        bool settlementFilled;
    };
    // A new offer with a typed customer is asked about the customer, and it closes only on Yes. A
    // new offer here means AutomaticNumber set, no Doklad and EditedOfferID 0. An existing offer
    // in state 1 closes without the question. In state 3 with no settlement date, No keeps the
    // card open, and Yes closes it with DatVyrizeni filled.
    const Case kCases[] = {
        {"new offer, typed customer",
         true,
         "Firma bez adresáře",
         0,
         {TExpectedDialog::Question(QString::fromUtf8(kTypedCustomerQuestion), true)},
         true,
         false},
        {"new offer, typed customer refused",
         true,
         "Firma bez adresáře",
         0,
         {TExpectedDialog::Question(QString::fromUtf8(kTypedCustomerQuestion), false)},
         false,
         false},
        {"existing offer, typed customer", false, "Firma bez adresáře", 1, {}, true, false},
        {"settled without a date, No",
         false,
         "",
         3,
         {TExpectedDialog::Question(QString::fromUtf8(kSettlementDateQuestion), false)},
         false,
         false},
        {"settled without a date, Yes",
         false,
         "",
         3,
         {TExpectedDialog::Question(QString::fromUtf8(kSettlementDateQuestion), true)},
         true,
         true},
    };
    // Each case resets the document, or the previous case's header and what its OK wrote would
    // carry over. Existing offers get Doklad NB00007, NumberCancelTag 1 and EditedOfferID 7.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        doc().Reset();
        doc().Header.AutomaticNumber = c.newOffer;
        doc().Header.Doklad = c.newOffer ? QString() : QString("NB00007");
        doc().Header.NumberCancelTag = c.newOffer ? 0 : 1;
        doc().Header.AdrNazev = QString::fromUtf8(c.customer);
        doc().Header.IDStav = c.state;
        doc().EditedOfferID = c.newOffer ? 0 : 7;
        bool stillOpen = false;
        // The dialogs are scripted inside the card's modal loop, so ExpectAll meets exactly the
        // questions OK raises. stillOpen is read right after the click, before Show closes a still
        // open card with Storno.
        const bool ok = Show([&](TfrmNabidkaKart& card) {
            TScriptedDialogs dialogs;
            dialogs.ExpectAll(c.dialogs);
            card.btnOK->click();
            stillOpen = card.isVisible();
        });
        // The two checks must agree. A refused OK leaves the card visible, and ShowOffer then
        // returns false after Show's Storno.
        EXPECT_EQ(ok, c.closes);
        EXPECT_EQ(stillOpen, !c.closes);
        if (c.closes) {
            // DatVyrizeni is checked only when OK went through.
            EXPECT_EQ(doc().Header.DatVyrizeni.has_value(), c.settlementFilled);
        }
    }
}

// State 3 with a settlement date keeps edtDatVyrizeni enabled. Moving the combo to index 1 must
// disable it, and the saved header must then hold IDStav 1 and no DatVyrizeni.
TEST_F(NabidkaKartTest, ABackwardStateClearsTheSettlementDateAndAnEmptyNumberIsRefused) {
    doc().Header.Doklad = "NB00008";
    doc().Header.NumberCancelTag = 1;
    doc().Header.IDStav = 3;
    doc().Header.DatVyrizeni = DateTimeToOle(QDate(2026, 12, 1));
    const bool ok = Show([&](TfrmNabidkaKart& card) {
        EXPECT_TRUE(card.edtDatVyrizeni->isEnabled());
        // ShowOfferState is called right after setCurrentIndex, so the enabled state is checked
        // after the card has applied the new state.
        card.cbxStav->setCurrentIndex(1);
        card.ShowOfferState();
        EXPECT_FALSE(card.edtDatVyrizeni->isEnabled());
        {
            // "x" on a stored number asks before it opens the field; an empty field, or one
            // of blanks only, is refused while the card is still open, so nothing typed is lost.
            TScriptedDialogs dialogs;
            // One TScriptedDialogs takes the question from btnZrusCislo and then one information
            // per refused OK. Each expectation is added just before the click that must raise it.
            dialogs.ExpectQuestion(QString::fromUtf8(kOverwriteNumberQuestion), true);
            card.btnZrusCislo->click();
            for (const char* typed : {"", "   "}) {
                SCOPED_TRACE(typed);
                card.edtCisloDokl->setText(typed);
                dialogs.ExpectInformation(QString::fromUtf8(kOfferNumberMissingText));
                card.btnOK->click();
                EXPECT_TRUE(card.isVisible());
            }
        }
        // A typed number is accepted as typed, and AutomaticNumber stays false.
        card.edtCisloDokl->setText("NB-RUCNE");
        card.btnOK->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(doc().Header.DatVyrizeni.has_value());
    EXPECT_EQ(doc().Header.IDStav, 1);
    EXPECT_EQ(doc().Header.Doklad, "NB-RUCNE");
    EXPECT_FALSE(doc().Header.AutomaticNumber);
}

// A drawn number may be longer than a typed one may be (a long prefix and many digits): opening
// the stored number for overwriting keeps it whole, and OK stores it as it stands.
TEST_F(NabidkaKartTest, OpeningALongStoredNumberForOverwritingKeepsItWhole) {
    // The number is stored with NumberCancelTag 1, so btnZrusCislo asks before it opens
    // edtCisloDokl. The field must then be enabled and hold all 11 characters, and OK must store
    // them unchanged.
    const QString number = "NABID000123";
    doc().Header.Doklad = number;
    doc().Header.NumberCancelTag = 1;
    const bool ok = Show([&](TfrmNabidkaKart& card) {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kOverwriteNumberQuestion), true);
        card.btnZrusCislo->click();
        EXPECT_TRUE(card.edtCisloDokl->isEnabled());
        EXPECT_EQ(card.edtCisloDokl->text(), number);
        card.btnOK->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(doc().Header.Doklad, number);
}

// Totals.UnknownVatRate is set directly, so OK meets it with no item in the table. The error is
// the rate text followed by the save-refused suffix, the card stays open, and ShowOffer returns
// false.
TEST_F(NabidkaKartTest, AnItemWithAnUnknownVatRateBlocksOk) {
    doc().Header.Doklad = "NB00009";
    doc().Header.NumberCancelTag = 1;
    doc().Totals.UnknownVatRate = true;
    const bool ok = Show([&](TfrmNabidkaKart& card) {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kUnknownVatRateText) + QString::fromUtf8(kSaveRefusedSuffix));
        card.btnOK->click();
        EXPECT_TRUE(card.isVisible());
    });
    EXPECT_FALSE(ok);
}

// The first two scripts close the card themselves, so Show never switches AskOnLeavingOffer off
// for them. The setting is still on when the second and third scripts start, and the third
// switches it off itself.
TEST_F(NabidkaKartTest, LeavingAChangedCardAsksWhenTheUserWantsIt) {
    doc().Header.Doklad = "NB00010";
    // Unchanged: closes at once.
    Show([&](TfrmNabidkaKart& card) {
        TScriptedDialogs dialogs;
        // With nothing expected, any question raised by Storno on the unchanged card would break
        // the script.
        card.btnStorno->click();
        EXPECT_FALSE(card.isVisible());
    });
    // Changed: the question; No keeps the card, Yes leaves it.
    Show([&](TfrmNabidkaKart& card) {
        // Typing into edtPopisDokl is what makes the card changed here.
        card.edtPopisDokl->setText(QString::fromUtf8("Změna"));
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kLeaveUnsavedQuestion), false);
        card.btnStorno->click();
        EXPECT_TRUE(card.isVisible());
        dialogs.ExpectQuestion(QString::fromUtf8(kLeaveUnsavedQuestion), true);
        card.btnStorno->click();
        EXPECT_FALSE(card.isVisible());
    });
    // The setting off: no question.
    Show([&](TfrmNabidkaKart& card) {
        // The setting is switched off after the card is already open and no question comes. The
        // card reads it at Storno, not when it opens.
        FirmSettings().AskOnLeavingOffer = false;
        card.edtPopisDokl->setText(QString::fromUtf8("Změna"));
        TScriptedDialogs dialogs;
        card.btnStorno->click();
        EXPECT_FALSE(card.isVisible());
    });
}

// Three items get Poradi 1, 7 and 9. Moving must renumber them 1..n and then swap the current item
// with its neighbour, keeping the moved item current.
TEST_F(NabidkaKartTest, MovingAnItemRenumbersFirstAndSwapsNeighbours) {
    AddItems({{"Kabel"}, {"Zásuvka"}, {"Jistič"}});
    // Gaps in the stored order: moving renumbers 1..n before it swaps, so the swap is always
    // between neighbours.
    TMemTable& items = doc().mtTmpPolozky;
    // Each item is located by name and its Poradi rewritten, leaving gaps between 1 and 7 and
    // between 7 and 9.
    for (const auto& [name, order] : {std::pair{"Zásuvka", 7}, std::pair{"Jistič", 9}}) {
        ASSERT_TRUE(items.Locate("Popis", QString::fromUtf8(name)));
        items.Edit();
        items.FieldByName("Poradi")->SetAsInteger(order);
        items.Post();
    }
    Show([&](TfrmNabidkaKart& card) {
        items.First();
        const QStringList before = Order();
        EXPECT_EQ(before.join('|'), QString::fromUtf8("1:Kabel|7:Zásuvka|9:Jistič"));
        // Moving the first item up must leave even the gapped numbers as they stand, yet
        // doc().Modified must be true afterwards.
        card.MoveOfferItem(-1);
        EXPECT_EQ(Order(), before);
        EXPECT_TRUE(doc().Modified);
        items.Last();
        // From the last item, up renumbers to 1, 2, 3 and then swaps. Jistič moves from 3 to 2,
        // Zásuvka takes 3, and Jistič stays current.
        card.btnPolNahoru->click();
        EXPECT_EQ(Order().join('|'), QString::fromUtf8("1:Kabel|2:Jistič|3:Zásuvka"));
        EXPECT_EQ(items.FieldByName("Popis")->AsString(), QString::fromUtf8("Jistič"));
        // Down from the last item changes nothing.
        items.Last();
        card.btnPolDolu->click();
        EXPECT_EQ(Order().join('|'), QString::fromUtf8("1:Kabel|2:Jistič|3:Zásuvka"));
        // Two moves down carry Kabel from 1 to 3 past both neighbours, and it stays current:
        // 1:Jistič|2:Zásuvka|3:Kabel.
        items.First();
        card.btnPolDolu->click();
        card.btnPolDolu->click();
        EXPECT_EQ(Order().join('|'), QString::fromUtf8("1:Jistič|2:Zásuvka|3:Kabel"));
        EXPECT_EQ(items.FieldByName("Popis")->AsString(), "Kabel");
    });
}

// With Kabel CYKY current, a heading goes in at Poradi 2 and the later items move down. A copy of
// the heading goes in right after it. Removing one lowers HeadingItemCount again, and sorting asks
// because a heading is present.
TEST_F(NabidkaKartTest, HeadingsAndTextsGoRightAfterTheCurrentItemAndSortingAsksAboutThem) {
    AddItems({{"Kabel CYKY", "K-100"}, {"Zásuvka 230 V", "Z-200"}, {"Jistič B16", "J-300"}});
    Show([&](TfrmNabidkaKart& card) {
        TMemTable& items = doc().mtTmpPolozky;
        items.Locate("Popis", QString::fromUtf8("Kabel CYKY"));
        // ExecHook stands in for the heading window's modal run. The first OK, with no text, must
        // raise the empty-text information and leave the window open. The second OK, after a text
        // and a note, is accepted, and the hook answers the window's result.
        TNadpisovaPol::ExecHook = [](TfrmNadpisovaPol& window) {
            EXPECT_EQ(window.windowTitle(), QString::fromUtf8(kHeadingCaption));
            {
                TScriptedDialogs dialogs;
                dialogs.ExpectInformation(
                    QString::fromUtf8(kEmptyTextMessage).arg(QString::fromUtf8(kHeadingTextCaption)));
                window.btnOKClick();
            }
            window.edtNadpis->setText(QString::fromUtf8("Rozvaděč"));
            window.memPoznamka->setPlainText(QString::fromUtf8("Montáž v 1. NP"));
            window.btnOKClick();
            return window.result();
        };
        // Kabel CYKY keeps 1 and Rozvaděč takes 2. The two later items move from 2 and 3 to 3 and
        // 4.
        card.btnPridatNadpis->click();
        EXPECT_EQ(Order().join('|'),
                  QString::fromUtf8("1:Kabel CYKY|2:Rozvaděč|3:Zásuvka 230 V|4:Jistič B16"));
        EXPECT_EQ(doc().HeadingItemCount, 1);

        // A copy of the heading follows it, with its text and note.
        items.Locate("Popis", QString::fromUtf8("Rozvaděč"));
        // For the copy the window is only confirmed, so the copy takes the text and note the
        // window opened with.
        TNadpisovaPol::ExecHook = [](TfrmNadpisovaPol& window) {
            window.btnOKClick();
            return window.result();
        };
        card.btnKopirovatPol->click();
        EXPECT_EQ(Order().join('|'),
                  QString::fromUtf8("1:Kabel CYKY|2:Rozvaděč|3:Rozvaděč|4:Zásuvka 230 V|5:Jistič B16"));
        // The current record after the copy must hold the heading's note, CR LF free text
        // included.
        EXPECT_EQ(items.FieldByName("Poznamka")->AsString(), QString::fromUtf8("Montáž v 1. NP"));
        EXPECT_EQ(doc().HeadingItemCount, 2);
        // btnVyjmoutPol removes the current record, a heading, so HeadingItemCount goes from 2
        // back to 1 and four items remain.
        card.btnVyjmoutPol->click();
        EXPECT_EQ(doc().HeadingItemCount, 1);

        // Sorting asks because of the heading; after Yes the order follows the
        // column.
        TColumn* popis = card.grPolozky->Columns().ColumnAt(GridColumnIndex(card.grPolozky, "Popis"));
        {
            TScriptedDialogs dialogs;
            // No leaves the order as it was, with four items and Kabel CYKY first. Yes sorts by
            // Popis and numbers all four 1..4, the heading among them.
            dialogs.ExpectQuestion(QString::fromUtf8(kSortHeadingsQuestion), false);
            card.SortItemsByColumn(popis);
            EXPECT_EQ(Order().size(), 4);
            EXPECT_TRUE(Order().first().endsWith(QString::fromUtf8("Kabel CYKY")));
            dialogs.ExpectQuestion(QString::fromUtf8(kSortHeadingsQuestion), true);
            card.SortItemsByColumn(popis);
        }
        EXPECT_EQ(Order().join('|'),
                  QString::fromUtf8("1:Jistič B16|2:Kabel CYKY|3:Rozvaděč|4:Zásuvka 230 V"));
        // After sorting, the table is back on the Poradi index, so the new numbers give the order
        // shown.
        EXPECT_EQ(items.IndexName(), "Poradi");

        // Typing in the catalogue column finds the first catalogue number beginning
        // with the letter.
        card.grPolozky->SetCol(card.grPolozky->DataToRawColumn(GridColumnIndex(card.grPolozky, "Katalog")));
        items.First();
        card.OpenItemFind(QChar('z'));
        EXPECT_EQ(card.lblPolozkyFindCaption->text(), "Katalog");
        EXPECT_EQ(items.FieldByName("Katalog")->AsString(), "Z-200");
        // Return in the find field must close the panel. The grab then saves the card's look as an
        // artifact.
        QTest::keyClick(card.edtPolozkyFind, Qt::Key_Return);
        EXPECT_FALSE(card.panPolozkyFind->isVisible());
        card.grab().save(ArtifactPath("offer-card.png"));
    });
}

// Memo texts are stored with CR LF line ends. The offer's note and comments and the note of a
// heading pass through the card's edits unchanged, and a line typed there is stored the same way.
// "Platnost do" typed and the card saved from the keyboard (Shift+F12, the focus still in the field):
// a text that is no date the offer may hold keeps the card open with the date it held, never
// stores a date seen part-way through the typing nor 0.
TEST_F(NabidkaKartTest, TheKeyboardOkJudgesTheDateStillBeingTyped) {
    // The clock is fixed, so a date read against today comes out the same on every run. held is
    // the date each refused entry must leave in place.
    const TFixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    const QDate held(2026, 10, 5);
    struct Case {
        const char* typed;
        TDateFault fault;
        std::optional<QDate> stored;
    };
    // Not dates: 29 February of a non-leap year, month 13, 31 February and plain text. Year 10000
    // is out of range. Stored: 30.12.1899, a leap day, and 1.1.26 read as 2026. An empty field
    // stores no date.
    const Case kCases[] = {
        {"29.2.2025", TDateFault::NotADate, {}},
        {"15.13.2026", TDateFault::NotADate, {}},
        {"31.2.2026", TDateFault::NotADate, {}},
        {"abc", TDateFault::NotADate, {}},
        {"1.1.10000", TDateFault::OutOfRange, {}},
        {"30.12.1899", TDateFault::None, QDate(1899, 12, 30)},
        {"29.2.2024", TDateFault::None, QDate(2024, 2, 29)},
        {"1.1.26", TDateFault::None, QDate(2026, 1, 1)},
        {"", TDateFault::None, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        doc().Reset();
        doc().Header.Doklad = "NB00007";
        doc().Header.NumberCancelTag = 1;
        doc().Header.IDStav = 1;
        doc().EditedOfferID = 7;
        doc().Header.DatPlatnosti = DateTimeToOle(held);
        bool stillOpen = false;
        QString shown;
        // The error is expected before the keys, so it is answered inside the key handling. The
        // field gets the focus and events are processed first, so Shift+F12 arrives while the
        // field still holds the typed text and has not been left.
        const bool ok = Show([&](TfrmNabidkaKart& card) {
            TScriptedDialogs dialogs;
            if (c.fault != TDateFault::None)
                dialogs.ExpectError(DateFaultText(c.fault, QString::fromUtf8(c.typed)));
            card.pgcHeader->setCurrentIndex(0);
            ASSERT_TRUE(FocusOn(card.edtDatPlatnost));
            QApplication::processEvents();
            card.edtDatPlatnost->setText(QString::fromUtf8(c.typed));
            QTest::keyClick(card.edtDatPlatnost, Qt::Key_F12, Qt::ShiftModifier);
            QApplication::processEvents();
            // Verify checks that the expected error came during Shift+F12 and not later.
            dialogs.Verify();
            stillOpen = card.isVisible();
            shown = card.edtDatPlatnost->text();
        });
        const bool refused = c.fault != TDateFault::None;
        EXPECT_EQ(ok, !refused);
        EXPECT_EQ(stillOpen, refused);
        if (refused) {
            // After a refusal the field shows the held date again as 5.10.2026, and the header
            // still holds it.
            EXPECT_EQ(shown, "5.10.2026");
            EXPECT_EQ(doc().Header.DatPlatnosti, DateTimeToOle(held));
        } else {
            // An accepted entry must leave DatPlatnosti set exactly when a date is expected. The
            // empty field leaves none.
            EXPECT_EQ(doc().Header.DatPlatnosti.has_value(), c.stored.has_value());
            if (c.stored) {
                EXPECT_EQ(*doc().Header.DatPlatnosti, DateTimeToOle(*c.stored));
            }
        }
    }
}

// An offer's date stored as 0 (30.12.1899) is shown as that date and kept by the next OK.
TEST_F(NabidkaKartTest, TheDateStoredAsZeroStaysThroughTheNextOk) {
    doc().Header.Doklad = "NB00007";
    doc().Header.NumberCancelTag = 1;
    doc().Header.IDStav = 1;
    doc().EditedOfferID = 7;
    // 0.0 is a stored date here, not a missing one. has_value must still hold after OK, and the
    // value must stay 0.0.
    doc().Header.DatPlatnosti = 0.0;
    QString shown;
    const bool ok = Show([&](TfrmNabidkaKart& card) {
        shown = card.edtDatPlatnost->text();
        card.btnOK->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown, "30.12.1899");
    ASSERT_TRUE(doc().Header.DatPlatnosti.has_value());
    EXPECT_EQ(*doc().Header.DatPlatnosti, 0.0);
}

// The customer's IČ and DIČ take what their columns hold; a value stored longer is shown whole;
// a line break pasted into a one-line field is the blank it stands for.
TEST_F(NabidkaKartTest, OneLineFieldsHoldWhatTheirColumnsAndThePrintShow) {
    // First show: a stored AdrICO of 14 characters is shown whole. Second show: 12 keys into
    // edtAdrICO must store 10, and 21 keys into edtAdrDIC must store 20. The pasted text goes into
    // edtPopisDokl, a one-line field.
    doc().Header.Doklad = "NB00007";
    doc().Header.NumberCancelTag = 1;
    doc().Header.IDStav = 1;
    doc().EditedOfferID = 7;
    doc().Header.AdrICO = "12345678901234";
    QString shownIco;
    Show([&](TfrmNabidkaKart& card) { shownIco = card.edtAdrICO->text(); });
    EXPECT_EQ(shownIco, "12345678901234");

    doc().Header.AdrICO.clear();
    const bool ok = Show([&](TfrmNabidkaKart& card) {
        QTest::keyClicks(card.edtAdrICO, "123456789012");
        card.edtAdrDIC->clear();
        QTest::keyClicks(card.edtAdrDIC, "CZ1234567890123456789");
        QApplication::clipboard()->setText(QString::fromUtf8("Rozvody\r\nU Lípy\n"));
        card.edtPopisDokl->clear();
        card.edtPopisDokl->paste();
        card.btnOK->click();
    });
    EXPECT_TRUE(ok);
    // "1234567890" is the first 10 of the 12 keys and "CZ123456789012345678" the first 20 of the
    // 21. Popis gets one blank for the CR LF pair and one for the trailing LF.
    EXPECT_EQ(doc().Header.AdrICO, "1234567890");
    EXPECT_EQ(doc().Header.AdrDIC, "CZ123456789012345678");
    EXPECT_EQ(doc().Header.Popis, QString::fromUtf8("Rozvody U Lípy "));
}

// The offer's note and comments hold CR LF. The heading's Poznamka is written to the item AddItems
// left current.
TEST_F(NabidkaKartTest, NotesKeepTheirStoredLineEndsThroughTheCard) {
    const QString note = QString::fromUtf8("Dodání do 14 dnů\r\nMontáž zdarma");
    const QString comments = QString::fromUtf8("5.3.2024 Novák:\r\nvolal zákazník");
    const QString headingNote = QString::fromUtf8("Přízemí\r\nchodba");
    doc().Header.Doklad = "NB00010";
    doc().Header.NumberCancelTag = 1;
    doc().Header.Poznamka = note;
    doc().Header.TextKomentare = comments;
    AddItems({{"Rozvaděč", "", true}});
    doc().mtTmpPolozky.Edit();
    doc().mtTmpPolozky.FieldByName("Poznamka")->SetAsString(headingNote);
    doc().mtTmpPolozky.Post();
    const bool ok = Show([&](TfrmNabidkaKart& card) {
        // The heading opened and confirmed as it stands.
        TNadpisovaPol::ExecHook = [](TfrmNadpisovaPol& window) {
            window.btnOKClick();
            return window.result();
        };
        // btnOpravitPol opens the current item, the heading, through ExecHook. Confirming it
        // unchanged must leave its CR LF note as it was.
        card.btnOpravitPol->click();
        EXPECT_EQ(doc().mtTmpPolozky.FieldByName("Poznamka")->AsString(), headingNote);
        // A line typed into the comments.
        card.memTextKomentare->appendPlainText(QString::fromUtf8("6.3.2024 Novák:"));
        card.btnOK->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(doc().Header.Poznamka, note);
    EXPECT_EQ(doc().Header.TextKomentare, comments + QString::fromUtf8("\r\n6.3.2024 Novák:"));
}

// With no row marked, locking covers every item. After all are unlocked, marking A and C makes the
// same call lock only those two.
TEST_F(NabidkaKartTest, LocksGoOnTheMarkedItemsOrOnAll) {
    AddItems({{"A"}, {"B"}, {"C"}});
    // Lists, in table order, the Popis of each item whose IgnorHr is set, joined by '|'.
    auto locked = [] {
        QStringList names;
        TMemTable& items = doc().mtTmpPolozky;
        for (items.First(); !items.Eof(); items.Next())
            if (items.FieldByName("IgnorHr")->AsBoolean()) names << items.FieldByName("Popis")->AsString();
        return names.join('|');
    };
    Show([&](TfrmNabidkaKart& card) {
        TMemTable& items = doc().mtTmpPolozky;
        card.SetItemsLock(true, true);
        EXPECT_EQ(locked(), "A|B|C");
        card.SetItemsLock(false, true);
        for (const char* name : {"A", "C"}) {
            items.Locate("Popis", name);
            // Each row is made current with Locate, and then the grid's current row is marked.
            card.grPolozky->MarkedRows().SetCurrentRowMarked(true);
        }
        // UpdateMarkLabel is called directly, so lblOznaceni shows the marked rows out of all
        // rows, here 2 of 3.
        card.UpdateMarkLabel();
        EXPECT_EQ(card.lblOznaceni->text(), QString::fromUtf8(" Označeno 2 z 3 "));
        card.SetItemsLock(true, true);
        EXPECT_EQ(locked(), "A|C");
    });
}

// The reset document has no stored offer, so Historie must answer with the kHistoryAfterSave
// information.
TEST_F(NabidkaKartTest, HistoryOfAnUnsavedOfferIsNotThereYet) {
    Show([&](TfrmNabidkaKart& card) {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kHistoryAfterSave));
        card.btnHistorie->click();
    });
}

// First show: offer 1's folder holds a file while the card holds a new offer. The link's token
// must resolve to OfferDocumentFolder(0), never to offer 1's folder. Second show: stored offer 1
// with a mixed-case token opens from its own folder.
TEST_F(NabidkaKartTest, ATokenLinkOfANewOfferNeverOpensAnotherOffersFile) {
    // The list stands on a stored offer whose folder holds the file; the card
    // holds a new offer.
    const QString otherFolder = OfferDocumentFolder(1);
    QDir().mkpath(otherFolder);
    WriteText(otherFolder + "vykres.pdf", "%PDF-1.4");
    QString opened;
    // Both handlers stand in for real windows. One records the path the card would open, and the
    // other fills the link data as the link window would.
    TfrmNabidkaKart::OpenDocumentHandler = [&](const QString& path) { opened = path; };
    // Returning true confirms the link, whose description and lower-case token the handler writes.
    TfrmNabidkaKart::LinkCardHandler = [](TfrmNabidkaKart::TLinkCardData& data) {
        EXPECT_EQ(data.Caption, QString::fromUtf8("Přidat odkaz na dokument"));
        EXPECT_TRUE(data.CopyVisible);
        data.Description = QString::fromUtf8("Výkres");
        data.Link = "%sdilena_slozka%vykres.pdf";
        return true;
    };
    Show([&](TfrmNabidkaKart& card) {
        card.btnPridatDoc->click();
        TMemTable& docs = doc().mtTmpDokumenty;
        EXPECT_EQ(docs.RecordCount(), 1);
        // The added link is not stored (ID kNotStored) and marks the document modified.
        EXPECT_EQ(docs.FieldByName("ID")->AsInteger(), kNotStored);
        EXPECT_TRUE(doc().Modified);
        card.btnOtevritDoc->click();
        // After Reset, EditedOfferID is 0, so the token resolves to folder 0 even though offer 1's
        // folder holds a file of that name.
        EXPECT_NE(opened, otherFolder + "vykres.pdf");
        EXPECT_EQ(opened, OfferDocumentFolder(0) + "vykres.pdf");
        TScriptedDialogs dialogs;
        // No keeps the link. Yes removes it, and with no record left btnOtevritDoc is disabled.
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRemoveLink), false);
        card.btnSmazatDoc->click();
        EXPECT_EQ(docs.RecordCount(), 1);
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmRemoveLink), true);
        card.btnSmazatDoc->click();
        EXPECT_EQ(docs.RecordCount(), 0);
        EXPECT_FALSE(card.btnOtevritDoc->isEnabled());
    });

    // A stored offer opens its own folder's file, whatever the case of the token.
    doc().Reset();
    doc().EditedOfferID = 1;
    TMemTable& docs = doc().mtTmpDokumenty;
    docs.Append();
    docs.FieldByName("Popis")->SetAsString(QString::fromUtf8("Výkres"));
    docs.FieldByName("File")->SetAsString("%Sdilena_Slozka%vykres.pdf");
    docs.FieldByName("ID")->SetAsInteger(3);
    docs.Post();
    // The stored link's window opens with browsing disabled and SharedFolder set to offer 1's
    // folder. Returning false cancels it.
    TfrmNabidkaKart::LinkCardHandler = [&](TfrmNabidkaKart::TLinkCardData& data) {
        EXPECT_FALSE(data.BrowseEnabled);
        EXPECT_EQ(data.SharedFolder, otherFolder);
        return false;
    };
    Show([&](TfrmNabidkaKart& card) {
        card.btnOtevritDoc->click();
        card.btnOpravitDoc->click();
    });
    // opened holds the last path handed over, which comes from btnOtevritDoc in the second show.
    EXPECT_EQ(opened, otherFolder + "vykres.pdf");
}

// Open uses the path its check read: a link whose first 255 characters after the token stay in the
// offer's folder while its end climbs out, or whose token only another letter rule reads, is refused.
TEST_F(NabidkaKartTest, OpenRefusesALinkWhoseEndOrTokenLeadsOut) {
    // inside is 126 + 1 + 127 + 1 = 255 characters, so the first 255 characters after the token of
    // the first refused link stay inside the folder. Its end then climbs back out to id_rsa. The
    // other two refused links spell the token with characters that match it only under another
    // letter rule. Only the plan.pdf link may open.
    const QString folder = OfferDocumentFolder(1);
    const QString inside = QString(126, 'a') + "/" + QString(127, 'b') + "/";
    QDir().mkpath(folder + inside);
    WriteText(folder + inside + "plan.pdf", "%PDF-1.4");
    WriteText(Folder() + "id_rsa", "KLIC");
    const QStringList refused = {
        "%SDILENA_SLOZKA%" + inside + QDir(folder + inside).relativeFilePath(Folder() + "id_rsa"),
        QString::fromUtf8("%SDILENA_SLOZ\u212AA%") + QDir(folder).relativeFilePath(Folder() + "id_rsa"),
        QString::fromUtf8("%sd\u0131lena_slozka%") + QDir(folder).relativeFilePath(Folder() + "id_rsa"),
    };
    QStringList opened;
    TfrmNabidkaKart::OpenDocumentHandler = [&](const QString& path) { opened << path; };
    doc().Reset();
    doc().EditedOfferID = 1;
    TMemTable& docs = doc().mtTmpDokumenty;
    // Each link is posted as a stored document with ID 3, and the last 8 characters of the link
    // become its Popis.
    for (const QString& link : refused + QStringList{"%SDILENA_SLOZKA%" + inside + "plan.pdf"}) {
        docs.Append();
        docs.FieldByName("Popis")->SetAsString(link.right(8));
        docs.FieldByName("File")->SetAsString(link);
        docs.FieldByName("ID")->SetAsInteger(3);
        docs.Post();
    }
    Show([&](TfrmNabidkaKart& card) {
        for (docs.First(); !docs.Eof(); docs.Next()) {
            const QString link = docs.FieldByName("File")->AsString();
            SCOPED_TRACE(link.toStdString());
            TScriptedDialogs dialogs;
            // Each refused link must raise the warning naming the link and the folder. The
            // plan.pdf link raises none.
            if (refused.contains(link))
                dialogs.ExpectWarning(QString::fromUtf8(kLinkLeavesOpen).arg(link, folder));
            card.btnOtevritDoc->click();
        }
    });
    // Only plan.pdf reaches the handler, with its full path inside the offer folder.
    EXPECT_EQ(opened, QStringList{folder + inside + "plan.pdf"});
}

// Three documents are indexed by Popis. Typing V from the first record must move to Výkres. Return
// must then close the panel and empty the field, and Výkres stays current.
TEST_F(NabidkaKartTest, TypingInTheDocumentsFindsTheNearestDescriptionAndEnterClosesTheField) {
    TMemTable& docs = doc().mtTmpDokumenty;
    for (const char* description : {"Nabídka", "Výkres", "Zápis"}) {
        docs.Append();
        docs.FieldByName("Popis")->SetAsString(QString::fromUtf8(description));
        docs.FieldByName("ID")->SetAsInteger(kNotStored);
        docs.Post();
    }
    docs.SetIndexName("Popis");
    Show([&](TfrmNabidkaKart& card) {
        // The documents page is made current through the grid's parent widget before the find
        // opens over it.
        card.pgcHeader->setCurrentWidget(card.grDokumenty->parentWidget());
        docs.First();
        card.OpenDocumentFind(QChar('V'));
        EXPECT_TRUE(card.panDokumentyFind->isVisible());
        EXPECT_EQ(card.edtDokumentyFind->text(), "V");
        EXPECT_EQ(card.edtDokumentyFind->cursorPosition(), 1);
        // The field stands over the description column, a little narrower than it.
        EXPECT_EQ(card.edtDokumentyFind->width(), card.grDokumenty->Columns().ColumnAt(1)->Width() - 12);
        EXPECT_EQ(docs.FieldByName("Popis")->AsString(), QString::fromUtf8("Výkres"));
        QTest::keyClick(card.edtDokumentyFind, Qt::Key_Return);
        EXPECT_FALSE(card.panDokumentyFind->isVisible());
        EXPECT_TRUE(card.edtDokumentyFind->text().isEmpty());
        EXPECT_EQ(docs.FieldByName("Popis")->AsString(), QString::fromUtf8("Výkres"));
    });
}

// The font dialog is scripted to choose bold and green. Each of the card's two texts and the
// template editor must colour the selection, so the dialog is shown three times in all.
TEST_F(NabidkaKartTest, PismoSetsTheColourOfTheSelectionWithItsFont) {
    ScriptedFontDialog user([](TFontChoice& choice) {
        choice.Font.setBold(true);
        choice.Color = QColor(0, 128, 0);
        return true;
    });
    // The offer card's two texts, and the editor of the templates and free texts.
    Show([&](TfrmNabidkaKart& card) {
        for (QTextEdit* text : {card.reTextPred, card.reTextZa}) {
            SCOPED_TRACE(text->objectName().toStdString());
            QAction* font = text == card.reTextPred ? card.acPismoPred : card.acPismoZa;
            card.pgcHeader->setCurrentWidget(text->parentWidget());
            // SelectStart is given the text and 5, and the colour is checked at 3. The focus goes
            // into the text and events are processed before the action's enabled state is checked.
            // The focus must still be in the text after the trigger.
            SelectStart(*text, QString::fromUtf8("Vážený zákazníku"), 5);
            ASSERT_TRUE(FocusOn(text));
            QApplication::processEvents();
            ASSERT_TRUE(font->isEnabled());
            font->trigger();
            EXPECT_EQ(CharColour(*text, 3), QColor(0, 128, 0));
            EXPECT_TRUE(text->hasFocus());
        }
    });
    // The editor is created directly, and its acPismo uses the same scripted dialog, which makes
    // the third of the counted showings.
    TfrmEditTRtf editor;
    SelectStart(*editor.reText, QString::fromUtf8("Vážený zákazníku"), 5);
    editor.tools.acPismo->trigger();
    EXPECT_EQ(CharColour(*editor.reText, 3), QColor(0, 128, 0));
    EXPECT_EQ(user.shown, 3);
}

// What the user sees of the items grid is what the window last sent to the screen: after each
// "Přidat položku" it must be what a fresh paint of the grid draws, with the new item current and
// the focus on the grid, also when the new item lies past the rows that fit and the grid scrolls.
TEST_F(NabidkaKartTest, AnItemAddedThroughTheCardIsDrawnAtOnceWithTheFocusOnIt) {
    // The grid is five default rows tall. With one item and five more added, the later items lie
    // past the rows that fit, and the grid must scroll.
    AddItems({{"Kabel CYKY", "K-100"}});
    Show([&](TfrmNabidkaKart& card) {
        TVnDBGrid* grid = card.grPolozky;
        grid->setFixedHeight(grid->DefaultRowHeight() * 5);
        // The viewport as the screen shows it is compared with a fresh grab of the viewport over
        // the area both share. On a difference, both images are saved under the step's name and
        // the test fails without stopping.
        auto onScreen = [&](const QString& step) {
            QCoreApplication::processEvents();
            QWidget* rows = grid->viewport();
            const QPoint at = rows->mapTo(&card, QPoint(0, 0));
            QWindow* window = card.windowHandle();
            const QImage shown =
                window->screen()
                    ->grabWindow(window->winId(), at.x(), at.y(), rows->width(), rows->height())
                    .toImage();
            const QImage fresh = rows->grab().toImage();
            const QRect both = shown.rect().intersected(fresh.rect());
            ASSERT_FALSE(both.isEmpty());
            if (shown.copy(both).convertToFormat(QImage::Format_RGB32) !=
                fresh.copy(both).convertToFormat(QImage::Format_RGB32)) {
                shown.save(ArtifactPath("added-item-shown-" + step + ".png"));
                fresh.save(ArtifactPath("added-item-fresh-" + step + ".png"));
                ADD_FAILURE() << "the grid on screen is not what it draws, after " << step.toStdString();
            }
        };
        onScreen("start");
        const char* const kAdded[] = {"Montáž", "Doprava", "Revize", "Lišta", "Zásuvka"};
        for (const char* text : kAdded) {
            SCOPED_TRACE(text);
            // Each add opens the item window modally, and the hook fills edtPopis and confirms.
            // The new item must then be current, with the focus back on the grid.
            OnNextModal([&](QWidget* modal) {
                auto* item = qobject_cast<TfrmPolozkaNab*>(modal);
                item->edtPopis->setText(QString::fromUtf8(text));
                item->btnOK->click();
            });
            card.btnPridatPol->click();
            EXPECT_EQ(doc().mtTmpPolozky.FieldByName("Popis")->AsString(), QString::fromUtf8(text));
            EXPECT_EQ(card.focusWidget(), grid);
            onScreen(QString::fromUtf8(text));
        }
        // After six items the grid shows fewer rows than there are records, so the later adds had
        // to scroll.
        EXPECT_LT(grid->VisibleRowCount(), doc().mtTmpPolozky.RecordCount());
    });
}
