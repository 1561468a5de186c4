// The price-list print options: the preset text, the print tables built from the demonstration
// price list, and the named presets of the firm.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/Main.h"
#include "core/CardProtocol.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/StationWait.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "exchange/PrintFixture.h"
#include "exchange/TiskExpCeniku.h"
#include "exchange/VyberFiltru.h"
#include "platform/data/Field.h"
#include "platform/db/DatabaseError.h"
#include "pricelist/PriceListFixture.h"
#include "pricelist/PriceRules.h"

namespace {

// ---- the preset text

TEST(PriceListPresetText, IsWrittenInTheFixedKeyOrderWithCrLf) {
    // The options set two checked sheets, one checked group, the dealer flag, a custom title text
    // and the first two price columns. Every other dealer column keeps its defaults, so those
    // columns also appear in the expected text.
    TPriceListPrintOptions o;
    o.Sheets = TSheetChoice::Selected;
    o.CheckedSheets = {3, 7};
    o.Groups = TGroupChoice::Selected;
    o.CheckedGroups = {12};
    o.Dealer = true;
    o.TitleText = QString::fromUtf8("Ceník pro partnery");
    o.Columns[0] = {QString::fromUtf8(kPriceBase), true, "MOC"};
    o.Columns[1] = {"VIP", false, "VIP bez DPH"};
    const QString text = PriceListPresetText(o);
    // Each line ends with CR LF, including the last one, so splitting on it leaves a trailing
    // empty string. The assertion checks for that string, and the expected list ends with it as
    // well.
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.last(), "") << "every line ends with CR LF";
    // The keys come in a fixed order: the sheet choice, each checked sheet numbered from 1, the
    // count of checked sheets, then the same three for groups, then the flags, the title and each
    // column. True flags are written as -1 and false ones as 0. The "Selected" choice is written
    // as 3 for sheets but as 2 for groups.
    QStringList expected = {"VyberListu=3",
                            "List1=3",
                            "List2=7",
                            "OznacListu=2",
                            "VyberSkupin=2",
                            "Skupina1=12",
                            "OznacSkupin=1",
                            "Dealersky=-1",
                            "TisknoutZPC=0",
                            "VlastniNadpis=0",
                            QString::fromUtf8("VlastniNadpisText=Ceník pro partnery"),
                            QString::fromUtf8("Cena1=zákl. prodejní"),
                            "CenaSDPH1=-1",
                            "Nadpis1=MOC",
                            "Cena2=VIP",
                            "CenaSDPH2=0",
                            "Nadpis2=VIP bez DPH"};
    // Columns 3 through kDealerColumns were never set. Each one is written as the placeholder
    // price "< neurčeno >", a VAT flag of 0 and an empty heading.
    for (int k = 3; k <= kDealerColumns; ++k)
        expected << QString::fromUtf8("Cena%1=< neurčeno >").arg(k) << QString("CenaSDPH%1=0").arg(k)
                 << QString("Nadpis%1=").arg(k);
    expected << "NetisknoutNazev=0"
             << "";
    EXPECT_EQ(lines, expected);

    // Reading the text and writing it again must give the same text exactly, which shows that the
    // reader understands every key the writer produces.
    const TPriceListPrintOptions back = ReadPriceListPreset(text);
    EXPECT_EQ(PriceListPresetText(back), text);
}

// Each key is read on its own. A key that is missing or unreadable takes its default without
// disturbing the keys around it.
TEST(PriceListPresetText, EveryKeyFallsBackOnItsOwn) {
    // Each case holds one input text and the values expected from it. The group choice is not
    // listed because no input contains "VyberSkupin", so it must always come back as the default,
    // All.
    struct Case {
        const char* text;
        TSheetChoice sheets;
        std::vector<int> checkedSheets;
        bool dealer;
        bool fallback;
        const char* price1;
        bool withVat1;
    };
    // The first case shows that "VyberListu=2" means All and that "TisknoutZPC=-1" turns on the
    // base-price fallback. The later cases show that "ano" is not a true flag and that an empty
    // text gives every default.
    const Case kCases[] = {
        // An older text without the dealer keys: the dealer option is off, the rest still applies.
        {"VyberListu=2\r\nTisknoutZPC=-1\r\nCena1=VIP\r\n", TSheetChoice::All, {}, false, true, "VIP", false},
        // Flags: any non-zero number and the words in any case are true; anything else false.
        {"Dealersky=1\nTisknoutZPC=TRUE\nCenaSDPH1=true\n",
         TSheetChoice::Current,
         {},
         true,
         true,
         "< neurčeno >",
         true},
        {"Dealersky=ano\nTisknoutZPC=0\nCenaSDPH1=False\n",
         TSheetChoice::Current,
         {},
         false,
         false,
         "< neurčeno >",
         false},
        // Only as many sheets as "OznacListu" counts; an unreadable ID checks nothing.
        {"VyberListu=3\nList1=4\nList2=x\nList3=9\nOznacListu=3\nList4=11\n",
         TSheetChoice::Selected,
         {4, 9},
         false,
         false,
         "< neurčeno >",
         false},
        {"VyberListu=7\nList1=4\nOznacListu=?\n",
         TSheetChoice::Current,
         {},
         false,
         false,
         "< neurčeno >",
         false},
        {"", TSheetChoice::Current, {}, false, false, "< neurčeno >", false},
    };
    // SCOPED_TRACE puts the input text in any failure message, so a failing case can be
    // identified.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // In the fourth case, "List2=x" cannot be read and "List4=11" lies beyond the count of 3,
        // so only 4 and 9 are checked. In the fifth case, the choice 7 is unknown and falls back
        // to Current.
        const TPriceListPrintOptions o = ReadPriceListPreset(QString::fromUtf8(c.text));
        EXPECT_EQ(o.Sheets, c.sheets);
        EXPECT_EQ(o.CheckedSheets, c.checkedSheets);
        EXPECT_EQ(o.Dealer, c.dealer);
        EXPECT_EQ(o.BaseFallback, c.fallback);
        EXPECT_EQ(o.Columns[0].Price, QString::fromUtf8(c.price1));
        EXPECT_EQ(o.Columns[0].WithVat, c.withVat1);
        EXPECT_EQ(o.Groups, TGroupChoice::All);
    }
}

// ---- the window over the demonstration firm

class TiskExpCenikuTest : public PrintFixture {
protected:
    // The standard options print only the current sheet, so that sheet is set to
    // "Elektroinstalace" here, before any window is opened.
    void SetUp() override {
        PrintFixture::SetUp();
        Session().CurrentSheetId = SheetId("Elektroinstalace");
    }
    void TearDown() override {
        // The window reads the filter and sort of the price list's shared item query. The filter
        // test changes them, so they are cleared here to keep later tests from starting on a
        // filtered list.
        MainData().adqZasoby.SetFiltered(false);
        MainData().adqZasoby.SetFilter({});
        PrintFixture::TearDown();
    }

    int SheetId(const char* name) {
        // Firm returns the query's values as text, with several rows joined by "|". toInt gives 0
        // when no sheet has that name.
        return Firm("SELECT ID FROM Sklady WHERE Nazev = '" + QString::fromUtf8(name) + "'").toInt();
    }

    // A window opened as the price list opens it, with or without the group panel.
    std::unique_ptr<TfrmTiskExpCeniku> Open(bool groups) {
        // Prepare reads this session flag to decide whether the group panel is enabled, so the
        // flag must be set before the window is prepared.
        Session().PriceListGroupsShown = groups;
        auto window = std::make_unique<TfrmTiskExpCeniku>();
        window->Prepare();
        return window;
    }

    // The label holds the price level's code as text. Combo index 1 is "s daní" (with VAT) and
    // index 0 is without VAT, as the preset-loading test confirms.
    static void SetColumn(TfrmTiskExpCeniku& w, int k, const char* price, bool withVat) {
        w.lblCena[k]->setText(QString::fromUtf8(price));
        w.cbxTypCeny[k]->setCurrentIndex(withVat ? 1 : 0);
    }

    // The item rows of the print table by catalogue number: the named fields joined by "|".
    static std::map<QString, QString> Items(TMemTable& items, const QStringList& fields) {
        std::map<QString, QString> rows;
        items.SetMasterSource(nullptr);
        for (items.First(); !items.Eof(); items.Next()) {
            QStringList values;
            for (const QString& f : fields) values << items.FieldByName(f)->AsString();
            rows[items.FieldByName("Katalog")->AsString()] = values.join('|');
        }
        return rows;
    }
    // Walks the table from its first record. A table still linked to a master yields only the
    // records of the master's current row.
    static QStringList Column(TMemTable& table, const char* field) {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next()) values << table.FieldByName(field)->AsString();
        return values;
    }

    // These scripted dialogs last as long as the test, so expectations set early can be checked
    // later with Verify.
    TScriptedDialogs dialogs_;
};

// Each case lists the cable's and the laying's prices as Cena1 to Cena6, in the window's number
// format (decimal comma, no trailing zeros).
TEST_F(TiskExpCenikuTest, DealerColumnsArePricedByTheItemsPriceGroupWithOrWithoutTheBaseFallback) {
    // Kabel CYKY-J 3x2,5 (material): 34.50 net, 41.70 gross, fixed action price 31.90 net.
    // Pokládka kabelu (work): 45 net; its price group has no rule for "VO".
    struct Case {
        bool fallback;
        const char* cable;
        const char* laying;
    };
    // The cable's columns are: base gross 41,7; VIP net 33; "vip" gross 40; the fixed action price
    // 31,9; VO 32; and the unset sixth column 0. The laying has no AKCE or VO price. With the
    // fallback, both of those columns take its base net price of 45; without it they are 0.
    const Case kCases[] = {
        {false, "41,7|33|40|31,9|32|0", "54,5|43|52|0|0|0"},
        {true, "41,7|33|40|31,9|32|0", "54,5|43|52|45|45|0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fallback);
        auto w = Open(true);
        w->rbVsechnyListy->setChecked(true);
        w->chckDealersky->setChecked(true);
        w->chckTisknoutZPC->setChecked(c.fallback);
        SetColumn(*w, 0, kPriceBase, true);
        SetColumn(*w, 1, "VIP", false);
        SetColumn(*w, 2, "vip", true);  // a level's code in any case
        SetColumn(*w, 3, "AKCE", false);
        SetColumn(*w, 4, "VO", false);
        w->edtNadpis[0]->setText("MOC");
        // FillPriceListData returns 0 when the print tables are built and -1 when the building is
        // interrupted.
        ASSERT_EQ(w->FillPriceListData(), 0);
        EXPECT_EQ(w->mtTiskHlavicka.FieldByName("Nadpis1")->AsString(), "MOC");
        const QStringList prices = {"Cena1", "Cena2", "Cena3", "Cena4", "Cena5", "Cena6"};
        auto items = Items(w->mtTiskZasoby, prices);
        EXPECT_EQ(items["CYKY325"], c.cable);
        EXPECT_EQ(items["M-KAB"], c.laying);
    }
}

TEST_F(TiskExpCenikuTest, WithoutThePurchaseRightPurchasePricesAreZeroButLevelsFromThemStayRight) {
    // A level priced from the purchase price: 25 % over it, whole crowns.
    MainData().ADOConAgenda.Execute(
        "INSERT INTO CenHlad (Zkratka, Popis, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, VychCena) VALUES "
        "('NAK', 'Z nákupu', 25, False, True, 1, 1, 1)");
    // The MAT price group gets its own NAK rule, so material items such as the cable are priced by
    // 25 % over their purchase price.
    MainData().ADOConAgenda.Execute(
        "INSERT INTO CenSkupPol (IDCenSkup, Hodnota, TypHodnoty, VychCena, Prevzato, Zaok, Prepocitat, SDPH, "
        "Zkratka) SELECT ID, 25, 1, 1, True, 1, True, False, 'NAK' FROM CenSkup WHERE Zkratka = 'MAT'");
    // A cost item is never printed.
    MainData().ADOConAgenda.Execute("UPDATE Zasoby SET Nakladova = True WHERE Katalog = 'TO25'");
    for (bool right : {true, false}) {
        SCOPED_TRACE(right);
        // The purchase right is set before the window opens, so the window reads the value meant
        // for this pass.
        Session().CurrentUser.NakupniCeny_AR = right;
        auto w = Open(false);
        w->chckDealersky->setChecked(true);
        SetColumn(*w, 0, "NAK", false);
        ASSERT_EQ(w->FillPriceListData(), 0);
        auto items = Items(w->mtTiskZasoby, {"NakCena", "Cena1"});
        // 14.20 * 1.25 = 17.75, whole crowns.
        EXPECT_EQ(items["CYKY315"], right ? "14,2|18" : "0|18");
        EXPECT_EQ(items.count("TO25"), 0u);
        // The current sheet holds 18 items (see the filter test). Leaving out the cost item TO25
        // leaves 17.
        EXPECT_EQ(items.size(), 17u);
    }
}

TEST_F(TiskExpCenikuTest, SheetsGroupsAndTitleFollowTheChoice) {
    const int elektro = SheetId("Elektroinstalace"), sluzby = SheetId("Služby");
    auto w = Open(true);
    EXPECT_TRUE(w->gbxFiltrSkupin->isEnabled());
    EXPECT_TRUE(w->lblVypnuteSkup->isHidden());
    // The standard: the current sheet only, all its groups, its name printed, the title "Ceník".
    ASSERT_EQ(w->FillPriceListData(), 0);
    EXPECT_EQ(Column(w->mtTiskSklady, "Nazev"), QStringList({"Elektroinstalace"}));
    EXPECT_EQ(w->mtTiskHlavicka.FieldByName("NadpisCen")->AsString(), QString::fromUtf8("Ceník"));
    EXPECT_EQ(w->mtTiskHlavicka.FieldByName("DodNazev")->AsString(), FirmSettings().FirmName);
    // Each group shows only its own items once the tables are linked.
    w->mtTiskSkupiny.Locate("Kod", "VYP");
    EXPECT_EQ(w->mtTiskZasoby.RecordCount(), 6);

    // Selected sheets and groups, the sheet name left out, a title of one's own.
    w->rbVybraneListy->setChecked(true);
    for (int i = 0; i < w->chckLBVyberListu->count(); ++i) {
        // Each sheet's list row carries the sheet ID in its UserRole data, so rows are matched by
        // ID rather than by text.
        const int id = w->chckLBVyberListu->item(i)->data(Qt::UserRole).toInt();
        if (id == elektro || id == sluzby) w->chckLBVyberListu->item(i)->setCheckState(Qt::Checked);
    }
    w->rbVybraneSkup->setChecked(true);
    for (int i = 0; i < w->chckLBVyberSkupin->count(); ++i) {
        QListWidgetItem* item = w->chckLBVyberSkupin->item(i);
        // Group rows read "(sheet) • group". "Svítidla" is checked, but its sheet "Osvětlení" is
        // not selected, so it is expected to be left out of the result.
        if (item->text() == QString::fromUtf8("(Služby) • Revize") ||
            item->text() == QString::fromUtf8("(Elektroinstalace) • Kabely a vodiče") ||
            item->text() == QString::fromUtf8("(Osvětlení) • Svítidla"))
            item->setCheckState(Qt::Checked);
    }
    w->chckNetisknoutNazev->setChecked(true);
    w->chckVlastniNadpis->setChecked(true);
    w->edtVlastniNadpis->setText(QString::fromUtf8("Ceník 2026"));
    ASSERT_EQ(w->FillPriceListData(), 0);
    // Only the two selected sheets are built, in this order. Their names are blank because the
    // option to leave out the sheet name is on.
    EXPECT_EQ(Column(w->mtTiskSklady, "ID"),
              QStringList({QString::number(elektro), QString::number(sluzby)}));
    EXPECT_EQ(Column(w->mtTiskSklady, "Nazev"), QStringList({"", ""}));
    // The groups table is unlinked from the sheets so that groups from both sheets are listed.
    // Only KAB and REV remain.
    w->mtTiskSkupiny.SetMasterSource(nullptr);
    EXPECT_EQ(Column(w->mtTiskSkupiny, "Kod"), QStringList({"KAB", "REV"}));
    EXPECT_EQ(Items(w->mtTiskZasoby, {"Popis"}).size(), 10u);
    EXPECT_EQ(w->mtTiskHlavicka.FieldByName("NadpisCen")->AsString(), QString::fromUtf8("Ceník 2026"));
}

TEST_F(TiskExpCenikuTest, WithoutGroupsTheItemsHangOnTheirSheets) {
    auto w = Open(false);
    EXPECT_FALSE(w->gbxFiltrSkupin->isEnabled());
    EXPECT_FALSE(w->rbVybraneSkup->isEnabled());
    EXPECT_FALSE(w->lblVypnuteSkup->isHidden());
    EXPECT_EQ(w->lblVypnuteSkup->text(), QString::fromUtf8("[skladové skupiny jsou vypnuté]"));
    // A selected-groups choice left over from a set is ignored while the groups are off.
    w->rbVybraneSkup->setChecked(true);
    w->rbVsechnyListy->setChecked(true);
    ASSERT_EQ(w->FillPriceListData(), 0);
    EXPECT_FALSE(w->BuiltWithGroups());
    EXPECT_TRUE(w->mtTiskSkupiny.IsEmpty());
    EXPECT_EQ(Items(w->mtTiskZasoby, {"Popis"}).size(), 36u);
    // The window built the items without a link to the sheets. The link is made here on Sklad = ID
    // only to count one sheet's items.
    w->mtTiskZasoby.SetMasterSource(&w->dsTiskSklady);
    w->mtTiskZasoby.SetIndexFieldNames("Sklad");
    w->mtTiskZasoby.SetMasterFields("ID");
    w->mtTiskZasoby.SetDetailFields("Sklad");
    w->mtTiskSklady.Locate("Nazev", QString::fromUtf8("Osvětlení"));
    EXPECT_EQ(w->mtTiskZasoby.RecordCount(), 7);
}

TEST_F(TiskExpCenikuTest, ThePriceListsItemFilterAndSortCarryOver) {
    TADOQuery& items = MainData().adqZasoby;
    struct Case {
        const char* filter;
        const char* sort;
        const char* shown;
        QStringList catalogue;
    };
    // With no filter, the DESC sort still applies: 18 items come back, and the highest catalogue
    // number is first.
    const Case kCases[] = {
        {"", "Katalog DESC", "vypnutý", {}},
        {"Katalog = 'JB10' OR Katalog = 'JB16' OR Katalog = 'IP-19'",
         "Katalog",
         "zapnutý",
         {"IP-19", "JB10", "JB16"}},
        {"Katalog = 'JB10' OR Katalog = 'JB16' OR Katalog = 'IP-19'",
         "Katalog DESC",
         "zapnutý",
         {"JB16", "JB10", "IP-19"}},
        // No sort at all gives the rows as stored, not a broken statement.
        {"Katalog = 'JB10' OR Katalog = 'IP-19'", "", "zapnutý", {"IP-19", "JB10"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.filter + std::string(" / ") + c.sort);
        items.SetFilter(QString::fromUtf8(c.filter));
        // The filter is switched on only for a non-empty filter string.
        items.SetFiltered(*c.filter != 0);
        items.SetSort(c.sort);
        auto w = Open(false);
        // The label reads "zapnutý" in bold while the price list is filtered, and "vypnutý" in
        // normal weight when it is not.
        EXPECT_EQ(w->lblFiltrPol->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(w->lblFiltrPol->font().bold(), *c.filter != 0);
        ASSERT_EQ(w->FillPriceListData(), 0);
        // Cutting the master link and clearing the index shows the rows in the order the build
        // wrote them, which is the carried-over sort.
        w->mtTiskZasoby.SetMasterSource(nullptr);
        w->mtTiskZasoby.SetIndexFieldNames({});
        const QStringList got = Column(w->mtTiskZasoby, "Katalog");
        if (c.catalogue.isEmpty()) {
            EXPECT_EQ(got.size(), 18);
            EXPECT_EQ(got.first(), "ZAS2B");
        } else {
            EXPECT_EQ(got, c.catalogue);
        }
    }
}

TEST_F(TiskExpCenikuTest, AnInterruptedBuildingLeavesNoTables) {
    auto w = Open(true);
    w->rbVsechnyListy->setChecked(true);
    // The user presses the interrupt label while the first items are read.
    TModalDriver driver;
    // The callback runs when events are pumped during the build. It sets the cancel flag, just as
    // pressing the interrupt label would.
    driver.OnPump([] {
        Session().WorkingCancelled = true;
        return true;
    });
    // An interrupted build returns -1 and closes its tables. It also clears the cancel flag, so
    // the next build below is not cancelled at once.
    EXPECT_EQ(w->FillPriceListData(), -1);
    EXPECT_FALSE(w->mtTiskZasoby.Active());
    EXPECT_FALSE(w->mtTiskHlavicka.Active());
    EXPECT_FALSE(Session().WorkingCancelled);
    // The next building starts afresh.
    EXPECT_EQ(w->FillPriceListData(), 0);
}

TEST_F(TiskExpCenikuTest, OkRefusesAnEmptySelection) {
    struct Case {
        bool groups;
        bool sheets;
        const char* message;
    };
    const Case kCases[] = {
        {true, true, kSelectSheet},
        {true, false, kSelectGroup},
    };
    for (const Case& c : kCases) {
        // Groups are shown in both cases. Selecting a choice and checking nothing must show the
        // message and leave the dialog open, with a result of 0.
        auto w = Open(c.groups);
        (c.sheets ? w->rbVybraneListy : w->rbVybraneSkup)->setChecked(true);
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(c.message));
        w->btnOk->click();
        EXPECT_EQ(w->result(), 0);
    }
}

TEST_F(TiskExpCenikuTest, NamedPresetsAreSavedAndLoadedByName) {
    const int elektro = SheetId("Elektroinstalace"), sluzby = SheetId("Služby");
    auto w = Open(true);
    // A new window shows the last-used set. With no named preset yet, "save current" stays
    // disabled.
    EXPECT_EQ(w->lblNazevNastaveni->text(), QString::fromUtf8(kLastUsedPreset));
    EXPECT_FALSE(w->miUlozitSoucasny->isEnabled());
    w->rbVybraneListy->setChecked(true);
    for (int i = 0; i < w->chckLBVyberListu->count(); ++i) {
        const int id = w->chckLBVyberListu->item(i)->data(Qt::UserRole).toInt();
        if (id == elektro || id == sluzby) w->chckLBVyberListu->item(i)->setCheckState(Qt::Checked);
    }
    w->chckDealersky->setChecked(true);
    SetColumn(*w, 0, "VIP", true);

    {
        TModalDriver driver;
        driver.On("frmVyberFiltruDetail", [](QWidget* d) {
            d->findChild<QLineEdit*>("edtNazev")->setText(QString::fromUtf8("Dealeři"));
            TModalDriver::Click(d, "btnOk");
        });
        // "Save as new" opens the name dialog. The driver types the name there and confirms.
        w->miUlozitNovy->trigger();
    }
    EXPECT_EQ(w->lblNazevNastaveni->text(), QString::fromUtf8("Dealeři"));
    // A preset's name and a level's name are the user's text, never read as markup.
    EXPECT_EQ(w->lblNazevNastaveni->textFormat(), Qt::PlainText);
    EXPECT_EQ(w->lblCena[0]->textFormat(), Qt::PlainText);
    // Once a named preset is stored, the window knows its ID and "save current" is enabled.
    ASSERT_GT(w->PresetId(), 0);
    EXPECT_TRUE(w->miUlozitSoucasny->isEnabled());
    const QString stored =
        Firm("SELECT Hodnota FROM Filtry WHERE IDModulu = 1 AND Nazev = 'Dealeři'").replace("\r\n", "/");
    EXPECT_TRUE(stored.contains(QString("/List1=%1/List2=%2/OznacListu=2/").arg(elektro).arg(sluzby)))
        << stored.toStdString();

    // Changed and saved under the same name: the row is updated, not doubled.
    w->edtNadpis[0]->setText("VIP s DPH");
    // Saving under the current name updates the same Filtry row instead of adding a second one.
    w->miUlozitSoucasny->trigger();
    EXPECT_EQ(Firm("SELECT COUNT(*) FROM Filtry WHERE Nazev = 'Dealeři'"), "1");

    // The sheet "Služby" goes; loading the set checks only the sheet that is left.
    MainData().ADOConAgenda.Execute("DELETE FROM Sklady WHERE ID = :ID", {{"ID", sluzby}});
    auto other = Open(true);
    // The first window was never confirmed with OK, so its options did not become the last-used
    // set. A new window therefore starts without the dealer flag.
    EXPECT_FALSE(other->chckDealersky->isChecked());
    {
        TModalDriver driver;
        driver.On("frmVyberFiltru", [](QWidget* d) {
            auto* picker = static_cast<TfrmVyberFiltru*>(d);
            ASSERT_TRUE(picker->dsList.DataSet()->Locate("Nazev", QString::fromUtf8("Dealeři")));
            TModalDriver::Click(d, "btnOk");
        });
        other->btnNacistNastaveni->click();
    }
    EXPECT_EQ(other->lblNazevNastaveni->text(), QString::fromUtf8("Dealeři"));
    EXPECT_EQ(other->PresetId(), w->PresetId());
    EXPECT_TRUE(other->miUlozitSoucasny->isEnabled());
    EXPECT_TRUE(other->rbVybraneListy->isChecked());
    EXPECT_TRUE(other->chckLBVyberListu->isEnabled());
    EXPECT_TRUE(other->chckDealersky->isChecked());
    EXPECT_EQ(other->lblCena[0]->text(), "VIP");
    EXPECT_EQ(other->cbxTypCeny[0]->currentText(), QString::fromUtf8("s daní"));
    EXPECT_EQ(other->edtNadpis[0]->text(), "VIP s DPH");
    // The deleted sheet's ID is dropped when the preset is loaded. Only Elektroinstalace stays
    // checked.
    EXPECT_EQ(other->Options().CheckedSheets, std::vector<int>({elektro}));
}

TEST_F(TiskExpCenikuTest, OkKeepsTheOptionsAsTheUsersLastUsedSet) {
    auto w = Open(false);
    w->rbVsechnyListy->setChecked(true);
    w->chckVlastniNadpis->setChecked(true);
    w->edtVlastniNadpis->setText("Akce jaro");
    TModalDriver driver;
    driver.On("frmTisk", [](QWidget* d) { TModalDriver::Click(d, "btnStorno"); });
    // OK runs the print dialog, which is cancelled here, then stores the options as the user's
    // last-used set. The window still ends as Accepted.
    w->btnOk->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    auto next = Open(false);
    EXPECT_TRUE(next->rbVsechnyListy->isChecked());
    EXPECT_TRUE(next->edtVlastniNadpis->isEnabled());
    EXPECT_EQ(next->edtVlastniNadpis->text(), "Akce jaro");
    // "Standard" puts everything back once confirmed.
    TScriptedDialogs dialogs;
    // "Standard" asks for confirmation first. The answer is yes, so the current sheet, no custom
    // title and a disabled title edit come back.
    dialogs.ExpectQuestion(QString::fromUtf8(kAskStandard), true);
    next->btnStandard->click();
    EXPECT_TRUE(next->rbAktualniList->isChecked());
    EXPECT_FALSE(next->chckVlastniNadpis->isChecked());
    EXPECT_FALSE(next->edtVlastniNadpis->isEnabled());
}

// The print is done before the last-used set is written, so a set the database does not take is
// told in Czech and the window still closes: it must not come back and invite the print again.
TEST_F(TiskExpCenikuTest, ALastUsedSetTheDatabaseDoesNotTakeIsToldAndTheWindowCloses) {
    // Both triggers abort every write to UzivMemo, so saving the last-used set fails whether a row
    // for it already exists or not.
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER OdmitnoutNovy BEFORE INSERT ON UzivMemo BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); "
        "END");
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER OdmitnoutZmenu BEFORE UPDATE ON UzivMemo BEGIN SELECT RAISE(ABORT, 'zapis "
        "odmitnut'); END");
    const QString before = Firm("SELECT COUNT(*) FROM UzivMemo");
    auto w = Open(false);
    w->edtVlastniNadpis->setText("Akce podzim");
    // The error shown is the last-used message filled with the database's failure text for the
    // aborted write.
    dialogs_.ExpectError(
        QString::fromUtf8(kLastUsedNotSaved).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
    int prints = 0;
    {
        TModalDriver driver;
        driver.On("frmTisk", [&](QWidget* d) {
            ++prints;
            TModalDriver::Click(d, "btnStorno");
        });
        w->btnOk->click();
    }
    dialogs_.Verify();
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // The print ran exactly once, the window closed as Accepted, and UzivMemo has no new or
    // changed row.
    EXPECT_EQ(Firm("SELECT COUNT(*) FROM UzivMemo"), before);
}

TEST_F(TiskExpCenikuTest, ThePickerRenamesAndDeletesTheSetsOfEveryUser) {
    MainData().ADOConAgenda.Execute("DELETE FROM Filtry");
    // Three sets are added: two in module 1 belonging to different users, and one in module 2. The
    // picker for module 1 must list both users' sets and leave the module-2 set alone.
    MainData().ADOConAgenda.Execute(
        "INSERT INTO Filtry (IDModulu, Nazev, Konfigurace, Hodnota) VALUES (1, 'Jana', 'JANA', '')");
    MainData().ADOConAgenda.Execute(
        "INSERT INTO Filtry (IDModulu, Nazev, Konfigurace, Hodnota) VALUES (1, 'Petr', 'PETR', '')");
    MainData().ADOConAgenda.Execute(
        "INSERT INTO Filtry (IDModulu, Nazev, Konfigurace, Hodnota) VALUES (2, 'Jiný modul', '', '')");
    TModalDriver driver;
    QStringList listed;
    driver.On("frmVyberFiltru", [&](QWidget* d) {
        auto* picker = static_cast<TfrmVyberFiltru*>(d);
        TDataSet& list = *picker->dsList.DataSet();
        for (list.First(); !list.Eof(); list.Next()) listed << list.FieldByName("Nazev")->AsString();
        ASSERT_TRUE(list.Locate("Nazev", "Jana"));
        // The picker's own list is walked first, giving "Jana" and "Petr". Then the rename dialog
        // is opened on Jana's set.
        picker->btnOpravit->click();
    });
    driver.On("frmVyberFiltruDetail", [](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>("edtNazev");
        EXPECT_EQ(edit->text(), "Jana");
        edit->clear();
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kPresetNameMissing));
        // An empty name is refused with an information message and the dialog stays open. The next
        // OK, with a real name, is accepted.
        TModalDriver::Click(d, "btnOk");
        edit->setText("Jana - dealeři");
        TModalDriver::Click(d, "btnOk");
    });
    driver.On("frmVyberFiltru", [&](QWidget* d) {
        auto* picker = static_cast<TfrmVyberFiltru*>(d);
        TDataSet& list = *picker->dsList.DataSet();
        EXPECT_EQ(list.FieldByName("Nazev")->AsString(), QString::fromUtf8("Jana - dealeři"));
        // Another station deletes Petr's set meanwhile; deleting it here is told, not done twice.
        ASSERT_TRUE(list.Locate("Nazev", "Petr"));
        // Petr's row is deleted from outside the picker. The picker's delete must then warn that
        // another user removed the set, not delete it again.
        MainData().ADOConAgenda.Execute("DELETE FROM Filtry WHERE Nazev = 'Petr'");
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmPresetDelete), true);
        dialogs.ExpectWarning(QString::fromUtf8("smazán jiným uživatelem"));
        picker->btnVyjmout->click();
        ASSERT_TRUE(list.Locate("Nazev", QString::fromUtf8("Jana - dealeři")));
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmPresetDelete), true);
        picker->btnVyjmout->click();
        // Once every set is gone, OK and Delete are disabled, and only cancelling the picker
        // remains.
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_FALSE(picker->btnOk->isEnabled());
        EXPECT_FALSE(picker->btnVyjmout->isEnabled());
        TModalDriver::Click(d, "btnStorno");
    });
    QString name;
    int id = 0;
    // Module ID 1 is where the price-list window stores its sets (see the Filtry query in the
    // preset test). Cancelling the picker returns Cancel.
    EXPECT_EQ(ChooseSavedSettings(1, name, id), TShowResult::Cancel);
    EXPECT_EQ(listed, QStringList({"Jana", "Petr"}));
    EXPECT_EQ(Firm("SELECT Nazev FROM Filtry"), QString::fromUtf8("Jiný modul"));
}

// A rename the database refuses brings the name back as typed, keeps the stored one, and is done
// by the next OK.
TEST_F(TiskExpCenikuTest, ARenameTheDatabaseRefusesComesBackAsTypedAndIsDoneOnTheNextOk) {
    MainData().ADOConAgenda.Execute("DELETE FROM Filtry");
    MainData().ADOConAgenda.Execute(
        "INSERT INTO Filtry (IDModulu, Nazev, Konfigurace, Hodnota) VALUES (1, 'Jana', 'JANA', '')");
    // The trigger aborts every update of Filtry, so the first rename fails with the expected
    // error.
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE ON Filtry BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END");
    TScriptedDialogs dialogs;
    dialogs.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
    QString shownAgain;
    QString storedMeanwhile;
    TModalDriver driver;
    driver
        .On("frmVyberFiltru",
            [&](QWidget* d) {
                auto* picker = static_cast<TfrmVyberFiltru*>(d);
                ASSERT_TRUE(picker->dsList.DataSet()->Locate("Nazev", "Jana"));
                // After the rename dialog finally succeeds, the picker's current row shows the new
                // name.
                picker->btnOpravit->click();
                EXPECT_EQ(picker->dsList.DataSet()->FieldByName("Nazev")->AsString(),
                          QString::fromUtf8("Jana - dealeři"));
                TModalDriver::Click(d, "btnStorno");
            })
        .On("frmVyberFiltruDetail",
            [](QWidget* d) {
                d->findChild<QLineEdit*>("edtNazev")->setText(QString::fromUtf8("Jana - dealeři"));
                TModalDriver::Click(d, "btnOk");
            })
        .On("frmVyberFiltruDetail", [&](QWidget* d) {
            // When the name dialog comes back, it still holds the typed name while the database
            // still holds the old one. Dropping the trigger lets the next OK store the rename.
            shownAgain = d->findChild<QLineEdit*>("edtNazev")->text();
            storedMeanwhile = Firm("SELECT Nazev FROM Filtry");
            MainData().ADOConAgenda.Execute("DROP TRIGGER Odmitnout");
            TModalDriver::Click(d, "btnOk");
        });
    QString name;
    int id = 0;
    EXPECT_EQ(ChooseSavedSettings(1, name, id), TShowResult::Cancel);
    dialogs.Verify();
    EXPECT_EQ(shownAgain, QString::fromUtf8("Jana - dealeři"));
    EXPECT_EQ(storedMeanwhile, "Jana");
    EXPECT_EQ(Firm("SELECT Nazev FROM Filtry"), QString::fromUtf8("Jana - dealeři"));
}

// A set the database does not take under a new name is told; the name dialog comes back with the
// typed name while the window goes on showing the set it showed, and the next OK stores the set
// once. Saved under the current name, a refused write leaves the window's options as chosen, to be
// saved again.
TEST_F(TiskExpCenikuTest, ANamedSetTheDatabaseDoesNotTakeIsToldAndTheChoiceStays) {
    MainData().ADOConAgenda.Execute("DELETE FROM Filtry");
    auto w = Open(false);
    w->chckDealersky->setChecked(true);
    // typeName builds a driver handler that types the given name into the name dialog and confirms
    // it.
    const auto typeName = [](const char* name) {
        return [name](QWidget* d) {
            d->findChild<QLineEdit*>("edtNazev")->setText(QString::fromUtf8(name));
            TModalDriver::Click(d, "btnOk");
        };
    };
    {
        TModalDriver driver;
        driver.On("frmVyberFiltruDetail", typeName("Dealeři"));
        w->miUlozitNovy->trigger();
    }
    const int dealers = w->PresetId();
    ASSERT_GT(dealers, 0);

    // From here on, any insert into Filtry is aborted, so saving under a new name fails while
    // updates still succeed.
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER Odmitnout BEFORE INSERT ON Filtry BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END");
    w->chckVlastniNadpis->setChecked(true);
    w->edtVlastniNadpis->setText(QString::fromUtf8("Montáže"));
    dialogs_.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
    QString shownAgain, windowMeanwhile, storedMeanwhile;
    {
        TModalDriver driver;
        driver.On("frmVyberFiltruDetail", typeName("Montáže")).On("frmVyberFiltruDetail", [&](QWidget* d) {
            shownAgain = d->findChild<QLineEdit*>("edtNazev")->text();
            // Label, preset ID and the enabled flag are joined with "#" so that one comparison
            // checks all three. The flag is written as 1 when enabled.
            windowMeanwhile = w->lblNazevNastaveni->text() + "#" + QString::number(w->PresetId()) + "#" +
                              QString::number(w->miUlozitSoucasny->isEnabled());
            storedMeanwhile = Firm("SELECT Nazev FROM Filtry ORDER BY ID");
            MainData().ADOConAgenda.Execute("DROP TRIGGER Odmitnout");
            TModalDriver::Click(d, "btnOk");
        });
        w->miUlozitNovy->trigger();
    }
    dialogs_.Verify();
    EXPECT_EQ(shownAgain, QString::fromUtf8("Montáže"));
    EXPECT_EQ(windowMeanwhile, QString::fromUtf8("Dealeři#%1#1").arg(dealers));
    EXPECT_EQ(storedMeanwhile, QString::fromUtf8("Dealeři"));
    // The set was stored only once, after the trigger was dropped. The window then switches to it.
    EXPECT_EQ(Firm("SELECT Nazev FROM Filtry ORDER BY ID"), QString::fromUtf8("Dealeři|Montáže"));
    EXPECT_EQ(w->lblNazevNastaveni->text(), QString::fromUtf8("Montáže"));
    EXPECT_EQ(QString::number(w->PresetId()), Firm("SELECT ID FROM Filtry WHERE Nazev = 'Montáže'"));

    // Under the current name, while the user stops waiting for another station's import.
    const auto stored = [&] {
        return Firm("SELECT Hodnota FROM Filtry WHERE ID = " + QString::number(w->PresetId()));
    };
    w->edtVlastniNadpis->setText(QString::fromUtf8("Montáže a revize"));
    // TImportNotWaitedFor stands for another station's import the user stops waiting for. While it
    // runs, saving under the current name fails with its error.
    TImportNotWaitedFor importing(MainData().ADOConAgenda.FileName(),
                                  "INSERT INTO Zasoby (Popis) VALUES ('z importu')");
    dialogs_.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(TImportNotWaitedFor::Error())));
    w->miUlozitSoucasny->trigger();
    dialogs_.Verify();
    // The refused write leaves the stored text unchanged. The window keeps both the typed title
    // and the set's name, so the same set can be saved again.
    EXPECT_FALSE(stored().contains(QString::fromUtf8("Montáže a revize")));
    EXPECT_EQ(w->edtVlastniNadpis->text(), QString::fromUtf8("Montáže a revize"));
    EXPECT_EQ(w->lblNazevNastaveni->text(), QString::fromUtf8("Montáže"));
    importing.Finish();
    // After the import finishes, saving again updates the same row. Filtry still holds exactly the
    // two sets.
    w->miUlozitSoucasny->trigger();
    EXPECT_TRUE(stored().contains(QString::fromUtf8("VlastniNadpisText=Montáže a revize")))
        << stored().toStdString();
    EXPECT_EQ(Firm("SELECT COUNT(*) FROM Filtry"), "2");
}

}  // namespace
