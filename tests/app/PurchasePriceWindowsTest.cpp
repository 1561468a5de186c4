// Purchase prices on screen after a start as the program makes it: a user logged in at the password
// prompt, the firm opened, and every window that can show a purchase price, margin, rabat or profit
// made only when its button first opens it. A user without the right reads none of them anywhere;
// the control user who has the right reads them all, and Ctrl+Q reaches windows opened after it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <map>

#include "app/PurchasePriceFixture.h"
#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/FirmSettings.h"
#include "core/HistoryAction.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UsersTest.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/Nabidky.h"
#include "offers/PolozkaNab.h"
#include "offers/RozpisIdentif.h"
#include "offers/SoucetCen.h"
#include "offers/SummaryReportNabidky.h"
#include "platform/data/Field.h"
#include "pricelist/CenSkupDetail.h"
#include "pricelist/GroupPurchasePricing.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/Preceneni.h"
#include "pricelist/Zasoby.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// The names the windows give their purchase-price figures and the words of their captions.
const QRegularExpression kFigureName("nakcen|marz|rabat|zisk|^lblnc|ncbdph|celkemnc|upravanc",
                                     QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kFigureWord(U("nák|zisk|marž|rabat"), QRegularExpression::CaseInsensitiveOption);

bool Readable(const TColumnTitle* title) { return title->FontColor() != title->Color(); }

// The purchase-price columns of a grid that show the user anything: a title, a value in the current
// row or a footer total drawn in a colour other than their own background.
QStringList GridFigures(TVnDBGrid* grid) {
    QStringList found;
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        TColumn* column = grid->Columns().ColumnAt(i);
        const QString field = column->FieldName().toUpper();
        if (!column->Visible() || !(kFigureName.match(field).hasMatch() ||
                                    kFigureWord.match(column->Title()->Caption()).hasMatch()))
            continue;
        const TColumnFooterPanel* footer = column->FooterPanel();
        const bool footerShown = grid->Footer().Visible() && footer->Visible() &&
                                 footer->FontColor() != footer->Color() &&
                                 !footer->Text().trimmed().isEmpty();
        if (Readable(column->Title()) || !grid->GetCellText(column).trimmed().isEmpty() || footerShown)
            found << grid->objectName() + "." + field;
    }
    return found;
}

// Every purchase-price figure the user can read in the window now: its grids' columns, and its
// visible labels, fields, buttons and choices named after one or worded as one.
QStringList ReadableFigures(QWidget* window) {
    QStringList found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (auto* grid = dynamic_cast<TVnDBGrid*>(w)) {
            found << GridFigures(grid);
            continue;
        }
        // The bulk margin and rabat buttons are actions, not figures; the purchase price's %
        // calculator shows the price it starts from.
        if (qobject_cast<QPushButton*>(w) && w->objectName() != "btnUpravaNC") continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* box = qobject_cast<QComboBox*>(w))
            text = box->currentText();
        if (kFigureName.match(w->objectName()).hasMatch() || kFigureWord.match(text).hasMatch())
            found << (w->objectName().isEmpty() ? text : w->objectName());
    }
    found.sort();
    return found;
}

class PurchasePriceWindowsTest : public TPurchasePriceFixture {
protected:
    // A demonstration offer with a heading and priced items, which the list then stands on.
    static int PricedOfferWithHeading(TfrmNabidky& list) {
        const auto rows = MainData().ADOConAgenda.OpenRowset(
            "SELECT MIN(CisloNab) FROM NabPolozky WHERE Nadpisova = True AND CisloNab IN "
            "(SELECT CisloNab FROM NabPolozky WHERE NakCena <> 0 AND Marze <> 0)");
        const int id = rows->Value(0, 0).toInt();
        EXPECT_TRUE(list.List().Locate("ID", id));
        return id;
    }

    // Opens every window that shows purchase prices by the buttons a user presses, and records what
    // each lets him read.
    std::map<QString, QStringList> WalkTheWindows() {
        std::map<QString, QStringList> seen;
        TModalDriver driver;
        driver.On<TfrmNabidky>([&](TfrmNabidky& list) {
            seen["frmNabidky"] = ReadableFigures(&list);
            PricedOfferWithHeading(list);
            OnWindow<TfrmNabidkaKart>([&](TfrmNabidkaKart* card) {
                seen["frmNabidkaKart"] = ReadableFigures(card);
                TMemTable& items = OfferCardData().mtTmpPolozky;
                for (items.First(); !items.Eof() && items.FieldByName("NakCena")->AsFloat() == 0;)
                    items.Next();
                OnWindow<TfrmPolozkaNab>([&](TfrmPolozkaNab* item) {
                    seen["frmPolozkaNab"] = ReadableFigures(item);
                    item->btnStorno->click();
                });
                card->btnOpravitPol->click();
                OnWindow<TfrmRozpisIdentif>([&](TfrmRozpisIdentif* breakdown) {
                    seen["frmRozpisIdentif"] = ReadableFigures(breakdown);
                    breakdown->btnZavrit->click();
                });
                card->btnRozpisIdentif->click();
                // Saved, the offer has a snapshot in its history.
                card->btnOK->click();
            });
            list.btnOpravit->click();
            OnWindow<TfrmHistoryAction>([&](TfrmHistoryAction* history) {
                seen["frmHistoryAction"] = ReadableFigures(history);
                history->btnZavrit->click();
            });
            list.acHistorieAkci->trigger();
            OnWindow<TfrmSoucetCen>([&](TfrmSoucetCen* sums) {
                seen["frmSoucetCen"] = ReadableFigures(sums);
                sums->accept();
            });
            list.acSoucet->trigger();
            OnWindow<TfrmSummaryReportFilterNabidky>([&](TfrmSummaryReportFilterNabidky* choice) {
                choice->rbKind[1]->setChecked(true);
                OnWindow<TfrmSummaryReportNabidky>([&](TfrmSummaryReportNabidky* result) {
                    seen["frmSummaryReportNabidky"] = ReadableFigures(result);
                    result->btnZavrit->click();
                });
                choice->btnOK->click();
            });
            list.acPrehledoveSestavy->trigger();
            list.btnStorno->click();
        });
        TScriptedDialogs dialogs;
        main_->btnNabidky->click();
        driver.On<TfrmZasoby>([&](TfrmZasoby& priceList) {
            seen["frmZasoby"] = ReadableFigures(&priceList);
            priceList.FocusGrid(priceList.grZasoby);
            OnWindow<TfrmKartaZasoby>([&](TfrmKartaZasoby* item) {
                seen["frmKartaZasoby"] = ReadableFigures(item);
                item->btnZavrit->click();
            });
            priceList.btnOpravit->click();
            priceList.btnStorno->click();
        });
        main_->btnCenik->click();
        driver.Verify();
        return seen;
    }
};

TEST_F(PurchasePriceWindowsTest, AUserWithoutTheRightReadsNoPurchaseFigureInAnyWindow) {
    StartAs("obchod");
    ASSERT_FALSE(Session().CurrentUser.SeesPurchasePrices());
    const std::map<QString, QStringList> seen = WalkTheWindows();
    EXPECT_EQ(seen.size(), 9u);
    for (const auto& [window, figures] : seen) EXPECT_EQ(figures, QStringList()) << window.toStdString();
}

TEST_F(PurchasePriceWindowsTest, TheUserWithTheRightReadsThemInEveryWindow) {
    StartAs("sef");
    ASSERT_TRUE(Session().CurrentUser.SeesPurchasePrices());
    const std::map<QString, QStringList> seen = WalkTheWindows();
    struct Case {
        const char* window;
        QStringList figures;  // among those the window shows
    };
    const Case kCases[] = {
        {"frmNabidky", {"grNabidky.ZISK"}},
        {"frmNabidkaKart",
         {"grPolozky.MARZE", "grPolozky.RABAT", "grPolozky.NAKCENA", "grPolozky.NAKCENAPOL",
          "grPolozky.ZISKMJ", "grPolozky.ZISKPOL", "grNadpisoveSoucty.NCBDPH", "grNadpisoveSoucty.ZISK",
          "lblNCCelkemLabel", "lblNCBDPHCelkem", "lblZiskCelkemLabel", "lblZiskCelkem"}},
        {"frmPolozkaNab",
         {"lblNakCena", "curNakCena", "btnUpravaNC", "lblMarze", "curMarze", "lblRabat", "curRabat",
          "lblZiskZaMj", "curZiskZaMj", "lblZiskZaPol", "curZiskZaPol"}},
        {"frmRozpisIdentif", {"grRozpisIdentif.NAKCENA", "grRozpisIdentif.ZISK"}},
        {"frmHistoryAction", {"lblCelkemNC", "edtCelkemNC", "lblZisk", "edtZisk"}},
        {"frmSoucetCen", {"lblZiskTitle", "lblZiskCelkem"}},
        {"frmSummaryReportNabidky", {"grReport.ZISK"}},
        {"frmZasoby", {"grZasoby.NAKCENA"}},
        {"frmKartaZasoby",
         {"lblNakCena", "curNakCena", "lblPevnaMarze", "curMarze", "curMarzeSkut", "curRabat"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(seen.count(c.window));
        const QStringList& shown = seen.at(c.window);
        for (const QString& figure : c.figures)
            EXPECT_TRUE(shown.contains(figure))
                << figure.toStdString() << " in " << shown.join(", ").toStdString();
    }
}

// Ctrl+Q in the active window, answered Yes.
void PressCtrlQ(QWidget* window, QWidget* focus, const char* question) {
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(question, true);
    ASSERT_TRUE(MakeActive(window));
    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    dialogs.Verify();
}

TEST_F(PurchasePriceWindowsTest, CtrlQReachesTheWindowsOpenedAfterIt) {
    StartAs("sef");
    TModalDriver driver;
    driver.On<TfrmNabidky>([&](TfrmNabidky& list) {
        ASSERT_TRUE(ReadableFigures(&list).contains("grNabidky.ZISK"));
        PressCtrlQ(&list, list.grNabidky, kHidePurchasePricesQuestion);
        EXPECT_EQ(ReadableFigures(&list), QStringList());
        PricedOfferWithHeading(list);
        OnWindow<TfrmNabidkaKart>([&](TfrmNabidkaKart* card) {
            // Made only now, after the switch went off.
            EXPECT_EQ(ReadableFigures(card), QStringList());
            PressCtrlQ(card, card->grPolozky, kShowPurchasePricesQuestion);
            EXPECT_TRUE(ReadableFigures(card).contains("lblZiskCelkem"));
            EXPECT_TRUE(ReadableFigures(card).contains("grPolozky.NAKCENA"));
            // The list under the card follows as well.
            EXPECT_TRUE(ReadableFigures(&list).contains("grNabidky.ZISK"));
            PressCtrlQ(card, card->grPolozky, kHidePurchasePricesQuestion);
            EXPECT_EQ(ReadableFigures(card), QStringList());
            card->btnStorno->click();
        });
        list.btnOpravit->click();
        EXPECT_EQ(ReadableFigures(&list), QStringList());
        list.btnStorno->click();
    });
    TScriptedDialogs dialogs;
    main_->btnNabidky->click();
    // The price list is made only now: it starts hidden, and its own Ctrl+Q shows the prices.
    driver.On<TfrmZasoby>([&](TfrmZasoby& priceList) {
        EXPECT_EQ(ReadableFigures(&priceList), QStringList());
        PressCtrlQ(&priceList, priceList.grZasoby, kShowPurchasePricesQuestion);
        EXPECT_EQ(ReadableFigures(&priceList), QStringList({"grZasoby.NAKCENA"}));
        priceList.btnStorno->click();
    });
    main_->btnCenik->click();
    driver.Verify();
}

// A plain repricing of the whole price list from the main menu, nothing set on the items.
void RepriceEverything(TfrmMain& main, TScriptedDialogs& dialogs) {
    dialogs.ExpectInformation(U(kRepriceDone));
    TModalDriver driver;
    driver.On<TfrmPreceneni>([](TfrmPreceneni& w) {
        w.btnDalsi->click();
        ASSERT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgScope);
        w.btnDalsi->click();
        w.btnDalsi->click();
    });
    main.Preceneni1->trigger();
    driver.Verify();
    dialogs.Verify();
}

QString Margins(const char* group) {
    const auto rows = MainData().ADOConAgenda.OpenRowset(
        QString("SELECT Marze FROM Zasoby WHERE CenSkupina = '%1' ORDER BY ID").arg(group));
    QStringList margins;
    for (size_t i = 0; i < rows->RowCount(); ++i)
        margins << QString::number(rows->Value(i, 0).toDouble(), 'f', 2);
    return margins.join('|');
}

QString GroupRow(const char* where) {
    const auto rows = MainData().ADOConAgenda.OpenRowset(
        QString("SELECT Zkratka || ':' || Vlastni || Prepocitat || ':' || CLng(Marze) FROM CenSkup WHERE %1")
            .arg(where));
    return rows->RowCount() > 0 ? rows->Value(0, 0).toString() : QString();
}

// The demonstration group MAT lets each item keep its own margin (50 to 94 %) under a fixed margin
// of 0 and no recalculation. Unticking "vlastní nastavení" would have the next repricing write that 0
// over every item's margin: the clerk is refused at OK, told which right it takes, and the group
// and the margins stay through a repricing of his; the user with the right does it as before.
TEST_F(PurchasePriceWindowsTest, TheOwnSettingsOfAGroupAreTakenFromItsItemsOnlyWithTheRight) {
    for (const char* user : {"obchod", "sef"}) {
        SCOPED_TRACE(user);
        StartAs(user);
        const bool right = Session().CurrentUser.SeesPurchasePrices();
        const QString margins = Margins("MAT");
        const QString wiped = QStringList(margins.count('|') + 1, "0.00").join('|');
        ASSERT_NE(margins, wiped);
        const QString group = GroupRow("Zkratka = 'MAT'");
        TScriptedDialogs dialogs;
        if (right)
            dialogs.ExpectInformation(U("přepočtu cen"));
        else
            dialogs.ExpectInformation(QString::fromUtf8(kGroupWouldOverwriteFigures).arg("MAT") + "\r" +
                                      U(kPurchasePricingRight));
        EditGroupFromTheMenu(*main_, "MAT", [&](TfrmCenSkupDetail& card) {
            ASSERT_TRUE(card.chckVlastni->isChecked());
            ASSERT_TRUE(card.chckVlastni->isEnabled());
            card.chckVlastni->click();
            card.btnOK->click();
            if (right) return;
            // Refused: the card stays as he left it, for Storno.
            EXPECT_TRUE(card.isVisible());
            card.btnStorno->click();
        });
        dialogs.Verify();
        EXPECT_EQ(GroupRow("Zkratka = 'MAT'"), right ? QString("MAT:00:0") : group);
        RepriceEverything(*main_, dialogs);
        EXPECT_EQ(Margins("MAT"), right ? wiped : margins);
    }
}

// Items may carry a code no group has. A group that prices from the purchase price (no own settings,
// recalculated by a fixed margin of 0) renamed to that code would bring them under it, and a
// repricing would set their sale prices to their purchase prices: refused to the clerk with the
// right named, the group keeping its code and the items their prices; done for the user with it.
TEST_F(PurchasePriceWindowsTest, AGroupRenamedOntoItemsOfACodeNoGroupHasTakesThemInOnlyWithTheRight) {
    for (const char* user : {"obchod", "sef"}) {
        SCOPED_TRACE(user);
        StartAs(user);
        const bool right = Session().CurrentUser.SeesPurchasePrices();
        // What the owner set up earlier, and an item an import gave a code of its own.
        MainData().ADOConAgenda.Execute(
            "UPDATE CenSkup SET Vlastni = 0, Prepocitat = 1, Marze = 0 WHERE Zkratka = 'STD'");
        MainData().ADOConAgenda.Execute(
            "UPDATE Zasoby SET CenSkupina = 'STARA', NakCena = 78, PrCenaBDPH = 100, PrCenaSDPH = 121, SDPH "
            "= 0, "
            "Prepocitat = 0 WHERE Katalog = 'IP-19'");
        const auto price = [] {
            return MainData()
                .ADOConAgenda.OpenRowset("SELECT PrCenaBDPH FROM Zasoby WHERE Katalog = 'IP-19'")
                ->Value(0, 0)
                .toDouble();
        };
        TScriptedDialogs dialogs;
        if (right)
            dialogs.ExpectQuestion(U("Opravdu chcete změnit zkratku této cenové skupiny ?"), true)
                .ExpectInformation(U("přepočtu cen"));
        else
            dialogs.ExpectInformation(QString::fromUtf8(kGroupWouldPriceFromPurchase).arg("STARA") + "\r" +
                                      U(kPurchasePricingRight));
        EditGroupFromTheMenu(*main_, "STD", [&](TfrmCenSkupDetail& card) {
            card.edtZkratka->selectAll();
            QTest::keyClicks(card.edtZkratka, "STARA");
            card.btnOK->click();
            if (right) return;
            EXPECT_TRUE(card.isVisible());
            EXPECT_EQ(card.edtZkratka->text(), "STARA");
            card.btnStorno->click();
        });
        dialogs.Verify();
        EXPECT_EQ(GroupRow("Zkratka = 'STARA'"), right ? QString("STARA:01:0") : QString());
        EXPECT_EQ(GroupRow("Zkratka = 'STD'"), right ? QString() : QString("STD:01:0"));
        RepriceEverything(*main_, dialogs);
        EXPECT_DOUBLE_EQ(price(), right ? 78 : 100);
    }
}

// The owner's group PEV imposes a fixed margin of 25 and no recalculation. Bringing an item under it
// writes that 25 over the item's own margin, which the clerk cannot see: from the item card of the
// price list and from the repricing's "Cenovou skupinu" over the whole price list, he is refused
// with the right named, and every item keeps its group and margin; the user with the right moves
// them as before, and their margins become the group's.
TEST_F(PurchasePriceWindowsTest, AClerkBringsNoItemUnderAGroupThatOverwritesItsHiddenMargin) {
    for (const char* user : {"obchod", "sef"}) {
        SCOPED_TRACE(user);
        StartAs(user);
        const bool right = Session().CurrentUser.SeesPurchasePrices();
        MainData().ADOConAgenda.Execute("DELETE FROM CenSkup WHERE Zkratka = 'PEV'");
        MainData().ADOConAgenda.Execute("UPDATE Zasoby SET CenSkupina = 'MAT'");
        MainData().ADOConAgenda.Execute(
            "INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, TypHodnoty) "
            "VALUES ('PEV', 'pevná marže', 0, 0, 0, 25, 0, 0, 0)");
        const QString margins = Margins("MAT");
        ASSERT_FALSE(margins.isEmpty());
        const QString refusal =
            QString::fromUtf8(kMoveWouldOverwriteFigures).arg("PEV") + "\r" + U(kPurchasePricingRight);

        // The item card of CYKY315, opened from the price list.
        {
            TScriptedDialogs dialogs;
            if (!right) dialogs.ExpectInformation(refusal);
            TModalDriver driver;
            driver
                .On<TfrmZasoby>([](TfrmZasoby& list) {
                    ASSERT_TRUE(MainData().adqZasoby.Locate("Katalog", "CYKY315"));
                    list.btnOpravit->click();
                })
                .Press("frmKartaZasoby", "btnCenSkupVyber");
            PickGroup(driver, "PEV");
            driver.Press("frmKartaZasoby", "btnOK").Press("frmZasoby", "btnStorno");
            main_->btnCenik->click();
            driver.Verify();
            dialogs.Verify();
        }
        const auto item = MainData().ADOConAgenda.OpenRowset(
            "SELECT CenSkupina, Marze FROM Zasoby WHERE Katalog = 'CYKY315'");
        EXPECT_EQ(item->Value(0, 0).toString(), right ? "PEV" : "MAT");
        if (right) {
            EXPECT_DOUBLE_EQ(item->Value(0, 1).toDouble(), 25);
        } else {
            EXPECT_EQ(Margins("MAT"), margins);
        }

        // The repricing of two items marked in the price list, started from its bulk operations.
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectInformation(right ? U(kRepriceDone) : refusal);
            TModalDriver driver;
            driver.On<TfrmZasoby>([](TfrmZasoby& list) {
                for (const char* code : {"CYKY325", "CYKY525"}) {
                    ASSERT_TRUE(MainData().adqZasoby.Locate("Katalog", code));
                    list.grZasoby->MarkedRows().SetCurrentRowMarked(true);
                }
                list.Preceneni1->trigger();
            });
            TickGroupInTheWizard(driver, "PEV");
            driver
                .On<TfrmPreceneni>([right](TfrmPreceneni& w) {
                    // The marked items are known here already: refused on the values' page.
                    w.btnDalsi->click();
                    if (!right) {
                        EXPECT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgValues);
                        w.btnZavrit->click();
                        return;
                    }
                    ASSERT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgBeforeStart);
                    w.btnDalsi->click();
                })
                .Press("frmZasoby", "btnStorno");
            main_->btnCenik->click();
            driver.Verify();
            dialogs.Verify();
        }
        const auto marked = MainData().ADOConAgenda.OpenRowset(
            "SELECT COUNT(*) FROM Zasoby WHERE CenSkupina = 'PEV' AND Katalog IN ('CYKY325', 'CYKY525')");
        EXPECT_EQ(marked->Value(0, 0).toInt(), right ? 2 : 0);
        if (!right) {
            EXPECT_EQ(Margins("MAT"), margins);
        }

        // The repricing of the whole price list, the group ticked and picked in its picker.
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectInformation(right ? U(kRepriceDone) : refusal);
            TModalDriver driver;
            TickGroupInTheWizard(driver, "PEV");
            driver.On<TfrmPreceneni>([right](TfrmPreceneni& w) {
                ASSERT_EQ(w.edtCenSkup->text(), "PEV");
                w.btnDalsi->click();
                ASSERT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgScope);
                w.btnDalsi->click();
                if (!right) {
                    // Refused where the scope was chosen: the wizard stays there, nothing run.
                    EXPECT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgScope);
                    w.btnZavrit->click();
                    return;
                }
                w.btnDalsi->click();
            });
            main_->Preceneni1->trigger();
            driver.Verify();
            dialogs.Verify();
        }
        if (right) {
            EXPECT_EQ(Margins("MAT"), QString());
            const QString all = Margins("PEV");
            EXPECT_EQ(all, QStringList(all.count('|') + 1, "25.00").join('|'));
        } else {
            EXPECT_EQ(Margins("MAT"), margins);
            EXPECT_EQ(Margins("PEV"), QString());
        }
    }
}

// A group whose fixed margin has decimals the stored number cannot hold exactly (12,35 %) is the
// clerk's to describe anew: the margin he cannot see is compared as the card holds it, so it is no
// change of his, and the description is saved.
TEST_F(PurchasePriceWindowsTest, AClerkRenamesTheDescriptionOfAGroupWithAMarginOfCents) {
    for (const char* user : {"obchod", "sef"}) {
        SCOPED_TRACE(user);
        StartAs(user);
        MainData().ADOConAgenda.Execute(
            "UPDATE CenSkup SET Marze = 12.35, Rabat = 7.1, Popis = 'x' WHERE Zkratka = 'MAT'");
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(U("přepočtu cen"));
        EditGroupFromTheMenu(*main_, "MAT", [&](TfrmCenSkupDetail& card) {
            card.edtPopis->selectAll();
            QTest::keyClicks(card.edtPopis, user);
            card.btnOK->click();
        });
        dialogs.Verify();
        const auto group = MainData().ADOConAgenda.OpenRowset(
            "SELECT Popis, Marze, Rabat FROM CenSkup WHERE Zkratka = 'MAT'");
        EXPECT_EQ(group->Value(0, 0).toString(), user);
        EXPECT_DOUBLE_EQ(group->Value(0, 1).toDouble(), 12.35);
        EXPECT_DOUBLE_EQ(group->Value(0, 2).toDouble(), 7.1);
    }
}

}  // namespace
