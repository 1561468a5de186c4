// A user's rights on every way to the same data, each route tried as a user logged in at the password
// prompt with a limit and as the control user who has the right: the offer's print data and XML
// export without purchase figures, the bulk margin and rabat of the offer card, the transfer both
// ways, and the identifier catalogue under the price list's level.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVariantMap>
#include <cmath>

#include "common/EditedTransferFile.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/CardProtocol.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UsersTest.h"
#include "exchange/ExpXML.h"
#include "exchange/Synchronization.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaTisk.h"
#include "offers/Nabidky.h"
#include "offers/OfferFixture.h"
#include "offers/SlevaKarta.h"
#include "pricelist/IdentifDetail.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/SezIdentif.h"
#include "widgets/VnDBGrids.h"

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

class RightsTest : public OfferFixture {
protected:
    // Logs in at the password prompt as a new user with the rights given over the full ones, and
    // sets his purchase-price switch as the opening of a firm does.
    void LogInAs(const QVariantMap& rights) {
        const QString password = QString("heslo%1").arg(nextUser_);
        AddLoginUser(MainData().ADOConGlobal, nextUser_++, U("Omezený"), password, rights);
        TPromptScript prompt({password});
        ASSERT_EQ(LoginUser(), 0);
        ASSERT_EQ(prompt.Shown(), 1);
        // As the opening of a firm whose profile shows purchase prices.
        Session().ShowPurchasePrices = true;
        TogglePurchasePriceDisplay(false);
    }

    // An offer with priced items whose margin is stored, the current row of the offer list.
    int StandOnPricedOffer() {
        const int id =
            Scalar("SELECT MIN(CisloNab) FROM NabPolozky WHERE Marze <> 0 AND NakCena <> 0 AND Nakladova = 0")
                .toInt();
        EXPECT_NE(id, 0);
        EXPECT_TRUE(List().Locate("ID", id));
        return id;
    }

    // The sum of the magnitudes of the purchase figures in an offer's print data.
    static double PrintedPurchaseFigures() {
        TOfferPrintTables& t = OfferPrintTables();
        double sum = 0;
        for (TMemTable& items = t.mtPolozkyNab;
             const char* f : {"Marze", "Rabat", "NakCena", "NakCenaPol", "ZiskMJ", "ZiskPol"})
            for (items.First(); !items.Eof(); items.Next()) sum += std::fabs(items.FieldByName(f)->AsFloat());
        for (const char* f : {"CelkemNC", "Zisk"})
            sum += std::fabs(t.mtHlavickaNab.FieldByName(f)->AsFloat());
        return sum;
    }

    // The values of one element of an XML export, as written.
    QStringList XmlValues(const QString& path, const QString& element) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        QStringList values;
        const QRegularExpression re(QString("<%1>([^<]*)</%1>").arg(element));
        for (auto it = re.globalMatch(text); it.hasNext();) values << it.next().captured(1);
        return values;
    }

    int nextUser_ = 1;
};

struct TPurchaseCase {
    const char* who;
    QVariantMap rights;
    bool sees;
};

TEST_F(RightsTest, PurchaseFiguresAndTheBulkMarginAndRabatReachOnlyAUserWithTheRight) {
    const TPurchaseCase kCases[] = {
        {"bez práva nákupních cen", {{"NakupniCeny_AR", false}}, false},
        {"kontrolní", {}, true},
    };
    TfrmNabidkaKart* card = TfrmNabidkaKart::Instance();
    for (const TPurchaseCase& c : kCases) {
        SCOPED_TRACE(c.who);
        LogInAs(c.rights);
        TScriptedDialogs dialogs;
        const int offer = StandOnPricedOffer();

        // The print data feeds the print, its preview, the e-mail and the sheet alike.
        BuildOfferPrintData();
        EXPECT_EQ(PrintedPurchaseFigures() != 0, c.sees);

        const QString xml = PathOf(QString("nabidky%1.xml").arg(nextUser_));
        ASSERT_EQ(ExportOffersXml(OfferListPrintSource(), xml), 0);
        for (const char* element : {"Marze", "Rabat", "NakCena", "ZiskMJ", "ZiskPol", "CelkemNC", "Zisk"}) {
            SCOPED_TRACE(element);
            const QStringList values = XmlValues(xml, U(element));
            ASSERT_FALSE(values.isEmpty());
            const bool anyFigure =
                std::any_of(values.begin(), values.end(), [](const QString& v) { return v.toDouble() != 0; });
            if (!c.sees) {
                EXPECT_FALSE(anyFigure);
            }
        }
        if (c.sees) {
            EXPECT_TRUE(XmlValues(xml, "Marze").join("").contains(QRegularExpression("[1-9]")));
        }

        // The card's buttons and their keys; for the control user each opens its bulk card.
        int bulkCards = 0;
        TModalDriver driver;
        driver.On("frmNabidkaKart", [&](QWidget*) {
            EXPECT_EQ(card->btnMarze->isVisible(), c.sees);
            EXPECT_EQ(card->btnRabat->isVisible(), c.sees);
            // Keys reach the window the user works in, active again after each bulk card.
            for (const Qt::Key key : {Qt::Key_F5, Qt::Key_F6}) QTest::keyClick(card->grPolozky, key);
            card->btnMarze->click();
            FirmSettings().AskOnLeavingOffer = false;
            card->btnStorno->click();
        });
        if (c.sees)
            for (int i = 0; i < 3; ++i)
                driver.On("frmSlevaKarta", [&](QWidget* w) {
                    ++bulkCards;
                    TModalDriver::Click(w, "btnStorno");
                });
        EditOffer(false, false);
        driver.Verify();
        EXPECT_EQ(bulkCards, c.sees ? 3 : 0);
        EXPECT_TRUE(List().Locate("ID", offer));

        // The bulk card itself, asked from elsewhere, refuses the same user.
        if (!c.sees) {
            dialogs.ExpectInformation(U(kNoRightsText)).ExpectInformation(U(kNoRightsText));
            long double value = 5;
            EXPECT_FALSE(ShowBulkPriceDialog(TBulkKind::Margin, value).has_value());
            EXPECT_FALSE(ShowBulkPriceDialog(TBulkKind::Rabat, value).has_value());
        }
        dialogs.Verify();
    }
}

struct TTransferCase {
    const char* who;
    QVariantMap rights;
    bool addresses, fullSync, priceList;
    // What the user is told, empty for a user who may: past the transfer's own right, the refusal
    // names what else the run needs.
    QString refusal;
    bool allowed() const { return refusal.isEmpty(); }
};

TEST_F(RightsTest, TheTransferExportNeedsAUserWhoMaySeeAllOfIt) {
    const QString wholeFirm = U(kSyncExportNeedsWholeFirm);
    const TTransferCase kCases[] = {
        {"bez práva nákupních cen", {{"NakupniCeny_AR", false}}, true, false, true, wholeFirm},
        {"ceník nepřístupný", {{"Cenik_AR", 3}}, true, false, true, wholeFirm},
        {"adresář nepřístupný", {{"Adresar_AR", 3}}, true, false, true, wholeFirm},
        {"bez práva exportu", {{"PrenosNaJinyPCExport_AR", false}}, true, false, true, U(kNoRightsText)},
        {"kontrolní, ceník jen pro čtení", {{"Cenik_AR", 2}, {"Adresar_AR", 2}}, true, false, true, {}},
    };
    for (const TTransferCase& c : kCases) {
        SCOPED_TRACE(c.who);
        LogInAs(c.rights);
        const QString file = PathOf(QString("export%1.dat").arg(nextUser_));
        TScriptedDialogs dialogs;
        TModalDriver driver;
        if (c.allowed()) {
            dialogs.ExpectInformation(U(kSyncExportDone));
            driver.On("frmSynchronization", [&](QWidget* w) {
                auto* form = qobject_cast<TfrmSynchronization*>(w);
                form->edtExportFileName->setText(file);
                form->btnOK->click();
            });
        } else {
            dialogs.ExpectInformation(c.refusal);
        }
        main_->Exportovatnajinypocitac1->trigger();
        driver.Verify();
        dialogs.Verify();
        EXPECT_EQ(QFile::exists(file), c.allowed());

        // Nor is the file made by a run asked for without the dialog, which says the same.
        TSynchronization sync(false);
        const QString direct = file + ".primo";
        EXPECT_EQ(sync.ExportToFile(direct, nullptr), c.allowed());
        EXPECT_EQ(sync.ErrorText, c.refusal);
        EXPECT_EQ(QFile::exists(direct), c.allowed());
    }
}

TEST_F(RightsTest, TheTransferImportAsksTheLevelsOfTheImportWizardBeforeAnythingIsMerged) {
    // The file holds the firm as it is now; this computer then changes an item, adds one and adds
    // an address, which the import would undo, delete and (with the full synchronisation) delete.
    const QString file = PathOf("prenos.dat");
    {
        TSynchronization sync(false);
        ASSERT_TRUE(sync.ExportToFile(file, nullptr)) << sync.ErrorText.toStdString();
    }
    Firm().Execute("UPDATE Zasoby SET Popis = 'Změněno zde' WHERE ID = (SELECT MIN(ID) FROM Zasoby)");
    Firm().Execute(
        "INSERT INTO Zasoby (Sklad, Skupina, Popis, RepID) SELECT Sklad, Skupina, 'Jen zde', '{JEN-ZDE}' "
        "FROM Zasoby WHERE ID = (SELECT MIN(ID) FROM Zasoby)");
    Firm().Execute("INSERT INTO Adresar (Nazev, RepID) VALUES ('Jen na tomto PC', '{ADRESA-ZDE}')");
    const int items = Count("Zasoby");
    const int addresses = Count("Adresar");

    const QString priceList = U(kSyncImportPriceListNeedsRights);
    const QString addressBook = U(kSyncImportAddressesNeedChange);
    const QString fullSync = U(kSyncImportFullSyncNeedsDelete);
    const TTransferCase kCases[] = {
        {"ceník jen pro čtení", {{"Cenik_AR", 2}}, false, false, true, priceList},
        {"ceník bez mazání", {{"Cenik_AR", 1}}, false, false, true, priceList},
        {"ceník nepřístupný", {{"Cenik_AR", 3}}, false, false, true, priceList},
        {"adresář jen pro čtení", {{"Adresar_AR", 2}}, true, false, false, addressBook},
        {"adresář nepřístupný", {{"Adresar_AR", 3}}, true, false, false, addressBook},
        {"adresář nepřístupný, plná synchronizace", {{"Adresar_AR", 3}}, true, true, false, fullSync},
        {"adresář bez mazání, plná synchronizace", {{"Adresar_AR", 1}}, true, true, false, fullSync},
        {"bez práva importu", {{"PrenosNaJinyPCImport_AR", false}}, true, false, true, U(kNoRightsText)},
        // The price list brings its levels and rules, one of which may start from the purchase
        // price and show it under the level's name.
        {"ceník bez nákupních cen", {{"NakupniCeny_AR", false}}, false, false, true, priceList},
        // Both parts refused: both are named, so that one change of the rights lets the run through.
        {"adresář jen pro čtení, ceník bez nákupních cen",
         {{"Adresar_AR", 2}, {"NakupniCeny_AR", false}},
         true,
         false,
         true,
         addressBook + u' ' + priceList},
        {"kontrolní: adresář bez nákupních cen", {{"NakupniCeny_AR", false}}, true, false, false, {}},
        {"kontrolní: adresář bez mazání bez plné synchronizace", {{"Adresar_AR", 1}}, true, false, false, {}},
        {"kontrolní", {}, true, true, true, {}},
    };
    for (const TTransferCase& c : kCases) {
        SCOPED_TRACE(c.who);
        LogInAs(c.rights);
        const QStringList before = TransferredTablesSnapshot();
        TScriptedDialogs dialogs;
        TModalDriver driver;
        const bool opens = c.rights.value("PrenosNaJinyPCImport_AR", true).toBool();
        if (!opens) dialogs.ExpectInformation(c.refusal);
        if (opens)
            driver.On("frmSynchronization", [&](QWidget* w) {
                auto* form = qobject_cast<TfrmSynchronization*>(w);
                form->edtImportFileName->setText(file);
                form->chckUseImportAdresar->setChecked(c.addresses);
                form->chckUseImportFullSyncAdresar->setChecked(c.fullSync);
                form->chckUseImportCenik->setChecked(c.priceList);
                if (c.allowed()) {
                    dialogs.ExpectQuestion(U(kSyncConfirmImport), true).ExpectInformation(U(kSyncImportDone));
                    form->btnOK->click();
                } else {
                    dialogs.ExpectInformation(c.refusal);
                    form->btnOK->click();
                    EXPECT_TRUE(form->isVisible());
                    form->btnCancel->click();
                }
            });
        main_->Importovatzjinehopocitace1->trigger();
        driver.Verify();
        dialogs.Verify();
        if (!c.allowed()) {
            EXPECT_EQ(TransferredTablesSnapshot(), before);
            // A run asked for without the dialog is refused as well, the firm unchanged.
            TSynchronization sync(true);
            sync.ImportAdresar = c.addresses;
            sync.ImportFullSyncAdresar = c.fullSync;
            sync.ImportCenik = c.priceList;
            EXPECT_FALSE(sync.ImportFromFile(file, nullptr));
            EXPECT_EQ(sync.ErrorText, c.refusal);
            EXPECT_EQ(TransferredTablesSnapshot(), before);
        }
    }
    // The control user's full import brought the file's firm back.
    EXPECT_EQ(Count("Zasoby"), items - 1);
    EXPECT_EQ(Count("Adresar"), addresses - 1);
    EXPECT_EQ(Count("Zasoby", "Popis = 'Změněno zde'"), 0);
}

struct TCatalogueCase {
    const char* who;
    int level;
    bool adds, deletes;
};

TEST_F(RightsTest, TheIdentifierCatalogueOpenedFromTheItemCardTakesThePriceListLevel) {
    const TCatalogueCase kCases[] = {
        {"ceník jen pro čtení", 2, false, false},
        {"ceník bez mazání", 1, true, false},
        {"kontrolní", 0, true, true},
    };
    const int item = Scalar("SELECT MIN(ID) FROM Zasoby").toInt();
    for (const TCatalogueCase& c : kCases) {
        SCOPED_TRACE(c.who);
        LogInAs({{"Cenik_AR", c.level}});
        Firm().Execute("INSERT INTO SezIdentif (Zkratka, Popis, Nepouzivat) VALUES ('ZK', 'Zkouška', 0)");
        const int codes = Count("SezIdentif");
        const QString added = QString("N%1").arg(nextUser_);

        TScriptedDialogs dialogs;
        TModalDriver driver;
        const bool readOnly = c.level == 2;
        if (readOnly) dialogs.ExpectInformation(U(kReadOnlyText));
        driver.On("frmKartaZasoby", [&](QWidget* w) {
            EXPECT_EQ(w->findChild<QPushButton*>("btnOK")->isEnabled(), !readOnly);
            TModalDriver::Click(w, "btnIdentif");
            TModalDriver::Click(w, "btnZavrit");
        });
        driver.On("frmEditorIdentif", [&](QWidget* w) {
            TModalDriver::Click(w, "btnPridat");
            TModalDriver::Click(w, "btnStorno");
        });
        driver.On("frmSezIdentif", [&](QWidget* w) {
            auto* list = static_cast<TfrmSezIdentif*>(w);
            ASSERT_TRUE(list->Query().Locate("Zkratka", "ZK"));
            // Vyjmout: refused below full access, asked and done with it.
            if (c.deletes)
                dialogs.ExpectQuestion("ZK", true);
            else
                dialogs.ExpectInformation(U(kNoRightsText));
            list->btnVyjmoutClick();
            // Přidat: refused read-only, a new code stored otherwise.
            if (!c.adds) dialogs.ExpectInformation(U(kNoRightsText));
            list->btnPridatClick();
            // Opravit of a code: read-only, the card stores nothing.
            ASSERT_TRUE(list->Query().Locate("Zkratka", c.deletes ? added : QString("ZK")));
            if (readOnly) dialogs.ExpectInformation(U(kReadOnlyText));
            list->btnOpravitClick();
            TModalDriver::Click(w, "btnStorno");
        });
        if (c.adds)
            driver.On("frmIdentifDetail", [&](QWidget* w) {
                auto* card = static_cast<TfrmIdentifDetail*>(w);
                QTest::keyClicks(card->edtZkratka, added);
                card->btnOK->click();
            });
        driver.On("frmIdentifDetail", [&](QWidget* w) {
            auto* card = static_cast<TfrmIdentifDetail*>(w);
            EXPECT_EQ(card->btnOK->isEnabled(), !readOnly);
            TModalDriver::Click(w, "btnStorno");
        });
        MainData().adqZasoby.Close();
        MainData().adqZasoby.SetSQL("SELECT * FROM Zasoby ORDER BY ID");
        MainData().adqZasoby.Open();
        ASSERT_TRUE(MainData().adqZasoby.Locate("ID", item));
        EditPriceListItem(false, false, MainData().adqZasoby, false);
        driver.Verify();
        dialogs.Verify();

        EXPECT_EQ(Count("SezIdentif", "Zkratka = 'ZK'"), c.deletes ? 0 : 1);
        EXPECT_EQ(Count("SezIdentif", QString("Zkratka = '%1'").arg(added)), c.adds ? 1 : 0);
        EXPECT_EQ(Count("SezIdentif"), codes - (c.deletes ? 1 : 0) + (c.adds ? 1 : 0));
        Firm().Execute("DELETE FROM SezIdentif WHERE Zkratka = 'ZK'");
    }

    // A price list closed to the user closes its catalogue too, from the filter as from the card.
    LogInAs({{"Cenik_AR", 3}});
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(U(kNoRightsText));
    EXPECT_EQ(ShowIdentifierCatalogue(TListUse::Pick, true), TShowResult::NotShown);
}

}  // namespace
