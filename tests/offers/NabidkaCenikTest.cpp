// Repricing the offer's items from the price list: every way the card reprices, with the wanted
// level at every place among an item's levels (the base first, the group's levels after it); and
// items added by keys into an offer that already holds items.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "app/Main.h"
#include "common/ScriptedDialogs.h"
#include "core/FirmSettings.h"
#include "core/Informace.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/Working.h"
#include "offers/ItemsImportFileParser.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaSoucty.h"
#include "offers/PolozkaNab.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "pricelist/PriceListFixture.h"

namespace {

// A price the repricing never gives, so an item it passed over shows.
constexpr double kUntouched = 1;

// The three items of the offer and the sale price without VAT each gets at a level; kUntouched
// where its price group has no such level. Material has the base, VIP, VO and AKCE (a fixed price),
// work the base and VIP, and the transport item no group, so only its base.
struct TLevelCase {
    const char* level;
    double material;   // ZAS1B
    double work;       // M-ZAS
    double transport;  // DOPRAVA
};
const TLevelCase kLevelCases[] = {
    {"", 89, 180, 450},
    {"VIP", 85, 171, kUntouched},
    {"VO", 82, kUntouched, kUntouched},
    {"AKCE", 79, kUntouched, kUntouched},
};
const char* const kCodes[] = {"ZAS1B", "M-ZAS", "DOPRAVA"};

enum class TPath { Choose, Clear, FromAddress, PickCustomer, SetLevelMenu, UpdatePricesMenu };
struct TPathCase {
    TPath path;
    const char* name;
    bool takesBase;   // the path can bring the base price (no level)
    bool takesLevel;  // the path can bring a level
};
const TPathCase kPaths[] = {
    {TPath::Choose, "level chosen", false, true},
    {TPath::Clear, "level cleared", true, false},
    {TPath::FromAddress, "z adresy", true, true},
    {TPath::PickCustomer, "customer picked", true, true},
    {TPath::SetLevelMenu, "menu: set the level", true, true},
    {TPath::UpdatePricesMenu, "menu: update all prices", true, true},
};

class NabidkaCenikTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
        FirmSettings().AskOnLeavingOffer = false;
        MainData().ADOConAgenda.Execute("UPDATE Zasoby SET CenSkupina = '' WHERE Katalog = 'DOPRAVA'");
        customer_ = MainData().ADOConAgenda.OpenRowset("SELECT MIN(ID) FROM Adresar")->Value(0, 0).toInt();
    }
    void TearDown() override {
        MainData().adqZasoby.Close();
        ProgramFixture::TearDown();
    }

    static TOfferDocument& Doc() { return OfferCardData(); }
    static TMemTable& Items() { return Doc().mtTmpPolozky; }

    // A fresh offer with the three items at their base prices.
    void NewOfferWithItems() {
        Doc().Reset();
        TScriptedDialogs dialogs;
        for (const char* code : kCodes) {
            TADOQuery& q = MainData().adqZasoby;
            q.Close();
            q.SetSQL("SELECT * FROM Zasoby WHERE Katalog = :K");
            q.Parameters().ParamByName("K")->Value = QString::fromUtf8(code);
            q.Open();
            ASSERT_FALSE(q.IsEmpty()) << code;
            EditOfferItem({.Action = TItemAction::New, .FromPriceList = true});
        }
        MainData().adqZasoby.Close();
    }

    // A fresh offer with the three items, at the firm's rates and in the print order its card
    // shows, and the pairs of the clipboard (a key and a quantity a line) read for it.
    void NewOfferForClipboardKeys(TItemsImportFileParser& parser) {
        NewOfferWithItems();
        Session().OfferRateBasic = FirmSettings().VatBasicRate;
        Session().OfferRateReduced = FirmSettings().VatReducedRate;
        Session().OfferRateFurtherReduced = FirmSettings().VatFurtherReducedRate;
        Items().SetIndexName("Poradi");
        parser.SourceKind = TKeySource::Clipboard;
        parser.FirstRowIsHeader = false;
        parser.KeyColumn = "1";
        parser.QuantityColumn = "2";
        parser.UseDefaultQuantity = false;
        ASSERT_TRUE(parser.Load());
    }

    // Puts a price on every item that no repricing gives, and the level code each item keeps.
    static void MarkUntouched(const QString& itemLevel) {
        for (Items().First(); !Items().Eof(); Items().Next()) {
            Items().Edit();
            Items().FieldByName("ProdCena")->SetAsFloat(kUntouched);
            Items().FieldByName("CenHladina")->SetAsString(itemLevel);
            Items().Post();
        }
        Items().First();
    }

    static double PriceOf(const char* code) {
        EXPECT_TRUE(Items().Locate("Katalog", QString::fromUtf8(code))) << code;
        return Items().FieldByName("ProdCena")->AsFloat();
    }

    // Prepares the document for the path, shows the card and takes the path to the level.
    void Reprice(TPath path, const QString& level) {
        Doc().Header.CenHladAdr = false;
        Doc().OfferPriceLevel.clear();
        Doc().CustomerPriceLevel.clear();
        MarkUntouched(path == TPath::UpdatePricesMenu ? level : QStringLiteral("X"));
        TScriptedDialogs dialogs;
        TModalDriver driver;
        const bool someMissing = !level.isEmpty();
        std::function<void(TfrmNabidkaKart&)> act;
        // The windows the path opens over the card, in their order.
        std::function<void()> windows = [] {};
        switch (path) {
            case TPath::Choose:
                windows = [&driver, level] {
                    driver.On("frmCenHlad", [level](QWidget* w) {
                        ASSERT_TRUE(MainData().adqCenHlad.Locate("Zkratka", level));
                        TModalDriver::Click(w, "btnOK");
                    });
                };
                dialogs.ExpectQuestion(QString::fromUtf8(kLevelLineSet) + "\"" + level + "\"", true);
                act = [](TfrmNabidkaKart& card) { card.btnVyberCenHlad->click(); };
                break;
            case TPath::Clear:
                Doc().OfferPriceLevel = "VIP";
                dialogs.ExpectQuestion(QString::fromUtf8(kClearLevelQuestion), true);
                act = [](TfrmNabidkaKart& card) { card.btnZrusCenHlad->click(); };
                break;
            case TPath::FromAddress:
                // The shown level must change for the question to come.
                Doc().OfferPriceLevel = level.isEmpty() ? QStringLiteral("VIP") : QString();
                Doc().CustomerPriceLevel = level;
                dialogs.ExpectQuestion(QString::fromUtf8(kLevelQuestionHead), true);
                act = [](TfrmNabidkaKart& card) { card.chckCHzadresy->click(); };
                break;
            case TPath::PickCustomer:
                Doc().Header.CenHladAdr = true;
                MainData().ADOConAgenda.Execute(
                    "UPDATE Adresar SET CenHladina = :L, Zprava = '' WHERE ID = :ID",
                    {{"L", level}, {"ID", customer_}});
                windows = [&driver, this] {
                    driver.On("frmAdresar", [this](QWidget* w) {
                        ASSERT_TRUE(MainData().adqAdresar.Locate("ID", customer_));
                        TModalDriver::Click(w, "btnAdrOk");
                    });
                };
                dialogs.ExpectQuestion(QString::fromUtf8(kAddressLevelQuestionHead), true);
                act = [](TfrmNabidkaKart& card) { card.btnVyberAdresu->click(); };
                break;
            case TPath::SetLevelMenu:
                Doc().OfferPriceLevel = level;
                dialogs.ExpectQuestion(QString::fromUtf8(kSetLevelQuestionHead), true);
                act = [](TfrmNabidkaKart& card) { card.acNastavitHladinuClick(); };
                break;
            case TPath::UpdatePricesMenu:
                dialogs.ExpectQuestion(QString::fromUtf8(kUpdatePricesQuestionHead), true);
                act = [](TfrmNabidkaKart& card) { card.acAktualizovatCenyClick(); };
                break;
        }
        TfrmNabidkaKart* card = TfrmNabidkaKart::Instance();
        driver.On("frmNabidkaKart", [&](QWidget*) {
            act(*card);
            card->btnStorno->click();
        });
        windows();
        // What the items' groups lack is listed after the run.
        if (someMissing) driver.Press("frmInformace", "btnOK");
        (void)card->ShowOffer(Doc());
        dialogs.Verify();
    }

    int customer_ = 0;
};

}  // namespace

TEST_F(NabidkaCenikTest, EveryRepricingPathFindsTheWantedLevelWhereverItStandsAmongTheItemsLevels) {
    for (const TPathCase& p : kPaths) {
        for (const TLevelCase& c : kLevelCases) {
            const bool base = QString::fromUtf8(c.level).isEmpty();
            if (base ? !p.takesBase : !p.takesLevel) continue;
            SCOPED_TRACE(std::string(p.name) + ", level \"" + c.level + "\"");
            NewOfferWithItems();
            Reprice(p.path, QString::fromUtf8(c.level));
            EXPECT_DOUBLE_EQ(PriceOf("ZAS1B"), c.material);
            EXPECT_DOUBLE_EQ(PriceOf("M-ZAS"), c.work);
            EXPECT_DOUBLE_EQ(PriceOf("DOPRAVA"), c.transport);
            // A repriced item carries the level it was priced at.
            for (const char* code : kCodes) {
                if (PriceOf(code) != kUntouched) {
                    EXPECT_EQ(Items().FieldByName("CenHladina")->AsString(), QString::fromUtf8(c.level))
                        << code;
                }
            }
        }
    }
}

namespace {

// Stops a run the moment its working window first shows, as a user's click there would.
class TStopOnProgress : public QObject {
public:
    explicit TStopOnProgress(bool stop) : stop_(stop) { TfrmWorking::Instance()->installEventFilter(this); }
    ~TStopOnProgress() override { TfrmWorking::Instance()->removeEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            TfrmWorking* window = TfrmWorking::Instance();
            seen << window->lblInfo->text() + " | " + window->lblPrerusit->text();
            if (stop_) Session().WorkingCancelled = true;
        }
        return false;
    }

private:
    bool stop_;
};

QStringList OrderOf(TMemTable& items) {
    QStringList rows;
    const TBookmark here = items.GetBookmark();
    for (items.First(); !items.Eof(); items.Next())
        rows << QString("%1:%2")
                    .arg(items.FieldByName("Poradi")->AsInteger())
                    .arg(items.FieldByName("Katalog")->AsString());
    items.GotoBookmark(here);
    return rows;
}

}  // namespace

TEST_F(NabidkaCenikTest, KeysGoInAfterTheCurrentItemWithProgressAndAStoppedRunKeepsWhatItAdded) {
    // Forty pairs, the third of them unknown; the run reports every 25 pairs. Keys are matched as the
    // database compares text, without regard to case.
    constexpr int kPairs = 40;
    QString clipboard;
    for (int i = 1; i <= kPairs; ++i)
        clipboard +=
            (i == 3 ? QString("NEEXISTUJE") : QString(i % 2 ? "ZAS1B" : "vyp1b")) + QString("\t%1\n").arg(i);
    const auto savedClipboard = TItemsImportFileParser::ClipboardText;
    TItemsImportFileParser::ClipboardText = [clipboard] { return clipboard; };
    struct TReset {
        std::function<QString()> clipboard;
        ~TReset() { TItemsImportFileParser::ClipboardText = clipboard; }
    } reset{savedClipboard};

    struct Case {
        const char* name;
        bool stop;
        int added;  // the pairs done when the run ends, less the unknown key
    };
    const Case kCases[] = {{"the whole run", false, kPairs - 1}, {"stopped at the first report", true, 24}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TItemsImportFileParser parser;
        NewOfferForClipboardKeys(parser);
        if (HasFatalFailure()) return;
        // The items are summed once for the run, not once for every item.
        int sums = 0;
        const auto totalsShown = OfferCardHooks().TotalsChanged;
        OfferCardHooks().TotalsChanged = [&] {
            ++sums;
            if (totalsShown) totalsShown();
        };
        TScriptedDialogs dialogs;
        TModalDriver driver;
        TStopOnProgress progress(c.stop);
        TfrmNabidkaKart* card = TfrmNabidkaKart::Instance();
        driver.On("frmNabidkaKart", [&](QWidget*) {
            ASSERT_TRUE(Items().Locate("Katalog", "M-ZAS"));
            sums = 0;
            card->AddItemsByKeys(parser.Pairs, parser.KeyFieldName());
            EXPECT_LE(sums, 2);
            // The last item added is the current one.
            EXPECT_EQ(Items().FieldByName("Poradi")->AsInteger(), 2 + c.added);
            card->btnStorno->click();
        });
        driver.Press("frmInformace", "btnOK");
        (void)card->ShowOffer(Doc());
        OfferCardHooks().TotalsChanged = totalsShown;
        dialogs.Verify();

        EXPECT_EQ(progress.seen,
                  QStringList{QString::fromUtf8(kImportProgress).arg(25).arg(kPairs).replace('\r', '\n') +
                              " | " + QString::fromUtf8(kImportInterrupt)});
        // The new items follow the current one in the order of the pairs, the rest after them, and
        // the items are numbered from 1 without a gap.
        QStringList expected{"1:ZAS1B", "2:M-ZAS"};
        int order = 2;
        for (int i = 1; i <= kPairs && order < 2 + c.added; ++i)
            if (i != 3) expected << QString("%1:%2").arg(++order).arg(i % 2 ? "ZAS1B" : "VYP1B");
        expected << QString("%1:DOPRAVA").arg(++order);
        EXPECT_EQ(OrderOf(Items()), expected);
        // Each new item carries its pair's quantity.
        ASSERT_TRUE(Items().Locate("Poradi", 3 + 1));
        EXPECT_DOUBLE_EQ(Items().FieldByName("PocetMJ")->AsFloat(), 2);
        // The offer's totals are those of all its items.
        const TOfferTotals all =
            ComputeOfferTotals(Items(), Session().OfferRateBasic, Session().OfferRateReduced,
                               Session().OfferRateFurtherReduced, Session().OfferRoundTotals, true, nullptr);
        EXPECT_DOUBLE_EQ(Doc().Totals.CelkemSDPH, all.CelkemSDPH);
        EXPECT_DOUBLE_EQ(Doc().Totals.ZakladCelkem, all.ZakladCelkem);
        EXPECT_DOUBLE_EQ(Doc().Totals.NCBDPHCelkem, all.NCBDPHCelkem);
        EXPECT_GT(all.CelkemSDPH, 0);
    }
}

// A pair whose line, or the offer's sums with it, would pass the largest amount is refused before
// anything is written for it and named in the run's summary; the pairs after it are still added, no
// row is left with the refused quantity, and the totals are those of the items that went in.
TEST_F(NabidkaCenikTest, KeysWithARefusedPairAddTheOthersAndNameIt) {
    struct Case {
        const char* name;
        QString pairs;         // key and quantity a line
        int refused;           // the record refused
        QString refusedKey;    //
        QStringList expected;  // the items in their order after the run
    };
    // 2 000 000 000 × 89 Kč is a line past the range; 600 000 000 × 89 Kč is inside, twice it is not.
    const Case kCases[] = {
        {"a line past the range",
         "VYP1B\t2\nZAS1B\t2000000000\nVYP1B\t3\n",
         2,
         "ZAS1B",
         {"1:ZAS1B", "2:M-ZAS", "3:VYP1B", "4:VYP1B", "5:DOPRAVA"}},
        {"the offer's sums past the range",
         "VYP1B\t2\nZAS1B\t600000000\nZAS1B\t600000000\nVYP1B\t3\n",
         3,
         "ZAS1B",
         {"1:ZAS1B", "2:M-ZAS", "3:VYP1B", "4:ZAS1B", "5:VYP1B", "6:DOPRAVA"}},
    };
    const auto savedClipboard = TItemsImportFileParser::ClipboardText;
    struct TReset {
        std::function<QString()> clipboard;
        ~TReset() { TItemsImportFileParser::ClipboardText = clipboard; }
    } reset{savedClipboard};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TItemsImportFileParser::ClipboardText = [&c] { return c.pairs; };
        TItemsImportFileParser parser;
        NewOfferForClipboardKeys(parser);
        if (HasFatalFailure()) return;
        TScriptedDialogs dialogs;
        TModalDriver driver;
        TfrmNabidkaKart* card = TfrmNabidkaKart::Instance();
        driver.On("frmNabidkaKart", [&](QWidget*) {
            ASSERT_TRUE(Items().Locate("Katalog", "M-ZAS"));
            card->AddItemsByKeys(parser.Pairs, parser.KeyFieldName());
            card->btnStorno->click();
        });
        QStringList summary;
        driver.On<TfrmInformace>([&](TfrmInformace& window) {
            summary = window.Lines();
            window.reject();
        });
        (void)card->ShowOffer(Doc());
        dialogs.Verify();

        ASSERT_EQ(summary.size(), 2) << summary.join('\n').toStdString();
        EXPECT_EQ(summary[0], QString::fromUtf8(kImportHeading));
        EXPECT_TRUE(
            summary[1].startsWith(QString::fromUtf8(kImportPastRange).arg(c.refused).arg(c.refusedKey)))
            << summary[1].toStdString();
        EXPECT_TRUE(summary[1].contains(QString::fromUtf8("je větší, než program dokáže uložit.")));
        EXPECT_EQ(OrderOf(Items()), c.expected);
        QStringList quantities;
        for (Items().First(); !Items().Eof(); Items().Next())
            quantities << QString::number(Items().FieldByName("PocetMJ")->AsFloat(), 'f', 0);
        EXPECT_FALSE(quantities.contains("2000000000")) << quantities.join(' ').toStdString();
        EXPECT_EQ(quantities.count("600000000"), c.refused == 3 ? 1 : 0);
        for (Items().First(); !Items().Eof(); Items().Next())
            EXPECT_FALSE(OfferItemPastRange(Items()).has_value())
                << Items().FieldByName("Poradi")->AsInteger();
        const TOfferTotals all =
            ComputeOfferTotals(Items(), Session().OfferRateBasic, Session().OfferRateReduced,
                               Session().OfferRateFurtherReduced, Session().OfferRoundTotals, true, nullptr);
        EXPECT_FALSE(all.PastRange.has_value());
        EXPECT_FALSE(Doc().Totals.PastRange.has_value());
        EXPECT_DOUBLE_EQ(Doc().Totals.CelkemSDPH, all.CelkemSDPH);
    }
}
