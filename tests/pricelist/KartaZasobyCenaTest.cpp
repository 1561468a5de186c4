#include <gtest/gtest.h>

#include "platform/data/Field.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/PriceRules.h"

namespace {

// Four decimals, as the card's price fields keep them.
std::string Text(long double value) {
    return QString::number(static_cast<double>(value), 'f', 4).toStdString();
}

// A level row as the card holds it.
void AddLevel(TItemPriceCalc& calc, const QString& code, bool recalculated, bool withVat, TLevelValueKind typ,
              double hodnota, TLevelStartPrice vych, TZaok zaok, double net = 0, double gross = 0) {
    TMemTable& rows = calc.mtSezCenHlad;
    rows.Append();
    rows.FieldByName("Zkratka")->SetAsString(code);
    rows.FieldByName("Prepocitat")->SetAsBoolean(recalculated);
    rows.FieldByName("SDPH")->SetAsBoolean(withVat);
    rows.FieldByName("TypHodnoty")->SetAsInteger(int(typ));
    rows.FieldByName("Hodnota")->SetAsFloat(hodnota);
    rows.FieldByName("VychCena")->SetAsInteger(int(vych));
    rows.FieldByName("Zaok")->SetAsInteger(int(zaok));
    rows.FieldByName("PrCenaBDPH")->SetAsFloat(net);
    rows.FieldByName("PrCenaSDPH")->SetAsFloat(gross);
    rows.FieldByName("Delete2")->SetAsBoolean(false);
    rows.Post();
}

std::string Levels(TItemPriceCalc& calc) {
    std::string out;
    TMemTable& rows = calc.mtSezCenHlad;
    for (rows.First(); !rows.Eof(); rows.Next())
        out += (out.empty() ? "" : " ") + rows.FieldByName("Zkratka")->AsString().toStdString() + "=" +
               Text(rows.FieldByName("PrCenaBDPH")->AsFloat()) + "/" +
               Text(rows.FieldByName("PrCenaSDPH")->AsFloat());
    return out;
}

QVariant Param(const TParamValues& params, const QString& name) {
    for (const auto& [n, v] : params)
        if (n == name) return v;
    ADD_FAILURE() << "no parameter " << name.toStdString();
    return {};
}

}  // namespace

// The base sale price from the purchase price, and re-deriving the second VAT variant from the first.
TEST(ItemPriceCalcTest, PurchasePriceRuleAndSecondVariant) {
    struct Case {
        const char* name;
        double nakCena, marze, rabat;
        TItemValueRule rule;
        bool withVat;
        TZaok zaok;
        // after RecalcItemPrices(FromPurchase) alone, and after it then SecondVariant: the entered price and
        // the other
        const char *prod1, *druha1, *prod2, *druha2;
    };
    const Case kCases[] = {
        // The VAT share of a gross price is rounded to four decimals, so re-deriving the net price
        // from 145.2 gives 119.9933 and not the 120 the purchase price rule gave.
        {"margin, with VAT", 100, 20, 0, TItemValueRule::FixedMargin, true, TZaok::None, "145.2000",
         "120.0000", "145.2000", "119.9933"},
        {"margin, without VAT", 100, 20, 0, TItemValueRule::FixedMargin, false, TZaok::None, "120.0000",
         "145.2000", "120.0000", "145.2000"},
        {"rabat of 100 %", 100, 0, 100, TItemValueRule::FixedRabat, false, TZaok::None, "0.0000", "0.0000",
         "0.0000", "0.0000"},
        {"rabat 20 %", 100, 0, 20, TItemValueRule::FixedRabat, false, TZaok::None, "125.0000", "151.2500",
         "125.0000", "151.2500"},
        {"margin rounded to crowns", 100, 20, 0, TItemValueRule::FixedMargin, true, TZaok::Crowns, "145.0000",
         "120.0000", "145.0000", "120.0000"},
        {"margin rounded to tenths", 33.33, 10, 0, TItemValueRule::FixedMargin, false, TZaok::Tenths,
         "36.7000", "44.4000", "36.7000", "44.4000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TItemPriceCalc calc;
        calc.NakCena = c.nakCena;
        calc.Marze = c.marze;
        calc.Rabat = c.rabat;
        calc.TypHodnoty = c.rule;
        calc.SDPH = c.withVat;
        calc.Zaok = int(c.zaok);
        calc.SazbaDPH = 21;
        calc.Prepocitat = true;
        calc.RecalcItemPrices(TRecalcKind::FromPurchase);
        EXPECT_EQ(Text(calc.ProdCena), c.prod1);
        EXPECT_EQ(Text(calc.PrCenaDruha), c.druha1);
        calc.RecalcItemPrices(TRecalcKind::SecondVariant);
        EXPECT_EQ(Text(calc.ProdCena), c.prod2);
        EXPECT_EQ(Text(calc.PrCenaDruha), c.druha2);
    }
}

TEST(ItemPriceCalcTest, WithoutRecalculationThePurchasePriceLeavesTheSalePrice) {
    TItemPriceCalc calc;
    calc.NakCena = 100;
    calc.Marze = 20;
    calc.ProdCena = 50;
    calc.SazbaDPH = 21;
    calc.RecalcItemPrices(TRecalcKind::FromPurchase);
    EXPECT_EQ(Text(calc.ProdCena), "50.0000");
    // The actual margin and rabat follow the prices as they are.
    EXPECT_EQ(Text(calc.MarzeSkut), "-50.0000");
    EXPECT_EQ(Text(calc.RabatSkut), "-100.0000");
}

TEST(ItemPriceCalcTest, ActualMarginAndRabatAreZeroWithoutTheirDivisor) {
    TItemPriceCalc calc;
    calc.NakCena = 0;
    calc.ProdCena = 80;
    calc.RecalcItemPrices(TRecalcKind::SecondVariant);
    EXPECT_EQ(calc.MarzeSkut, 0);
    EXPECT_EQ(Text(calc.RabatSkut), "100.0000");
    calc.NakCena = 50;
    calc.ProdCena = 0;
    calc.RecalcItemPrices(TRecalcKind::SecondVariant);
    EXPECT_EQ(calc.RabatSkut, 0);
    EXPECT_EQ(Text(calc.MarzeSkut), "-100.0000");
}

TEST(ItemPriceCalcTest, LevelRowsFollowTheCardAndFixedLevelsKeepTheirOwnPrice) {
    TItemPriceCalc calc;
    calc.NakCena = 100;
    calc.ProdCena = 121;
    calc.SDPH = true;
    calc.SazbaDPH = 21;
    // A discount on the base price with VAT: the gross price is rounded first, net derived from it.
    AddLevel(calc, "SL", true, false, TLevelValueKind::Discount, 5, TLevelStartPrice::Sale, TZaok::Crowns);
    // A margin on the purchase price, always without VAT.
    AddLevel(calc, "MA", true, true, TLevelValueKind::Margin, 20, TLevelStartPrice::Purchase, TZaok::None);
    // Fixed levels: the typed price of their own kind stays, the other follows the rate.
    AddLevel(calc, "FB", false, false, TLevelValueKind::Discount, 0, TLevelStartPrice::Sale, TZaok::None, 50,
             999);
    AddLevel(calc, "FS", false, true, TLevelValueKind::Discount, 0, TLevelStartPrice::Sale, TZaok::Tenths,
             999, 121);
    // A start price no card offers prices at zero.
    AddLevel(calc, "XX", true, false, TLevelValueKind::Discount, 5, TLevelStartPrice(7), TZaok::None, 3, 3);
    calc.mtSezCenHlad.SetRecNo(3);
    calc.RecalcItemPriceLevels();
    EXPECT_EQ(calc.mtSezCenHlad.RecNo(), 3) << "the current row stays current";
    EXPECT_EQ(Levels(calc),
              "SL=95.0000/115.0000 MA=120.0000/145.2000 FB=50.0000/60.5000 FS=100.0000/121.0000 "
              "XX=0.0000/0.0000");
    // The rate changes: only the derived variants move.
    calc.SazbaDPH = 10;
    calc.RecalcItemPriceLevels();
    EXPECT_EQ(Levels(calc),
              "SL=105.0000/115.0000 MA=120.0000/132.0000 FB=50.0000/55.0000 FS=110.0000/121.0000 "
              "XX=0.0000/0.0000");
}

TEST(ItemPriceCalcTest, APickedGroupMergesItsRulesOverTheLevelRows) {
    TItemPriceCalc calc;
    AddLevel(calc, "AKCE", false, false, TLevelValueKind::Discount, 0, TLevelStartPrice::Sale, TZaok::None,
             50, 60.5);
    AddLevel(calc, "OLD", true, false, TLevelValueKind::Discount, 5, TLevelStartPrice::Sale, TZaok::None, 1,
             1);
    TMemTable rules;
    TMemTable groups;
    CreatePriceRuleTables(rules, groups);
    const auto rule = [&](const char* code, bool recalculated, double value) {
        rules.Append();
        rules.FieldByName("IDCenSkup")->SetAsInteger(1);
        rules.FieldByName("Zkratka")->SetAsString(code);
        rules.FieldByName("Prepocitat")->SetAsBoolean(recalculated);
        rules.FieldByName("Hodnota")->SetAsFloat(value);
        rules.FieldByName("TypHodnoty")->SetAsInteger(int(TLevelValueKind::Discount));
        rules.FieldByName("VychCena")->SetAsInteger(0);
        rules.FieldByName("Zaok")->SetAsInteger(0);
        rules.FieldByName("SDPH")->SetAsBoolean(false);
        rules.Post();
    };
    rule("VIP", true, 10);
    rule("akce", false, 0);
    calc.MergeLevelRows(rules);
    // The level the item had keeps its row and prices whatever the letter case; a new one starts at
    // zero; one the group no longer has goes.
    EXPECT_EQ(Levels(calc), "AKCE=50.0000/60.5000 VIP=0.0000/0.0000");

    rules.EmptyTable();
    calc.MergeLevelRows(rules);
    EXPECT_TRUE(calc.mtSezCenHlad.IsEmpty());
}

// Where an earlier version left two price levels whose codes differ only in letter case, a group picked
// on the card puts each rule over the row of exactly its code, and only a rule without one over a row
// of the level its code names (by the stored levels, or by the codes alone where none are given):
// neither level takes over the other's row, and a fixed level keeps its typed price. The rows are then
// priced as the card prices them (a 10 % discount from 100 without VAT).
TEST(ItemPriceCalcTest, APickedGroupPutsEachOfTwinRulesOverTheRowOfItsOwnCode) {
    struct Row {
        const char* code;
        bool recalculated;
        double net;
    };
    struct Rule {
        const char* code;
        bool recalculated;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<Rule> rules;
        const char* expected;
        QStringList levels;  // the stored levels' codes in stored order
    };
    const Case kCases[] = {
        {"the same group again",
         {{"vip", true, 90}, {"VIP", false, 50}},
         {{"vip", true}, {"VIP", false}},
         "vip=90.0000/108.9000 VIP=50.0000/60.5000",
         {}},
        {"the rules stored in the other order",
         {{"VIP", false, 50}, {"vip", true, 90}},
         {{"vip", true}, {"VIP", false}},
         "VIP=50.0000/60.5000 vip=90.0000/108.9000",
         {}},
        {"a twin the item had no row for",
         {{"VIP", false, 50}},
         {{"vip", true}, {"VIP", false}},
         "VIP=50.0000/60.5000 vip=90.0000/108.9000",
         {}},
        {"a row in another letter case than its only rule",
         {{"vip", false, 50}},
         {{"VIP", false}},
         "vip=50.0000/60.5000",
         {}},
        {"the row of the other stored level",
         {{"vip", false, 50}},
         {{"VIP", false}},
         "VIP=0.0000/0.0000",
         {"VIP", "vip"}},
        {"a row in another letter case of the only stored level",
         {{"vip", false, 50}},
         {{"VIP", false}},
         "vip=50.0000/60.5000",
         {"VIP"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TItemPriceCalc calc;
        calc.LevelCodes = c.levels;
        calc.ProdCena = 100;
        calc.SazbaDPH = 21;
        for (const Row& row : c.rows)
            AddLevel(calc, row.code, row.recalculated, false, TLevelValueKind::Discount,
                     row.recalculated ? 10 : 0, TLevelStartPrice::Sale, TZaok::None, row.net, row.net * 1.21);
        TMemTable rules;
        TMemTable groups;
        CreatePriceRuleTables(rules, groups);
        for (const Rule& rule : c.rules) {
            rules.Append();
            rules.FieldByName("IDCenSkup")->SetAsInteger(1);
            rules.FieldByName("Zkratka")->SetAsString(rule.code);
            rules.FieldByName("Prepocitat")->SetAsBoolean(rule.recalculated);
            rules.FieldByName("Hodnota")->SetAsFloat(rule.recalculated ? 10 : 0);
            rules.FieldByName("TypHodnoty")->SetAsInteger(int(TLevelValueKind::Discount));
            rules.FieldByName("VychCena")->SetAsInteger(int(TLevelStartPrice::Sale));
            rules.FieldByName("Zaok")->SetAsInteger(int(TZaok::None));
            rules.FieldByName("SDPH")->SetAsBoolean(false);
            rules.Post();
        }
        calc.MergeLevelRows(rules);
        calc.RecalcItemPriceLevels();
        EXPECT_EQ(Levels(calc), c.expected);
    }
}

TEST(ItemPriceCalcTest, FixedLevelsFillTheSlotsInOrderAndEverySlotIsWritten) {
    TItemPriceCalc calc;
    calc.CenSkupina = "MAT";
    AddLevel(calc, "VIP", true, false, TLevelValueKind::Discount, 5, TLevelStartPrice::Sale, TZaok::None, 1,
             2);
    AddLevel(calc, "F1", false, true, TLevelValueKind::Discount, 0, TLevelStartPrice::Sale, TZaok::None, 10,
             12.1);
    AddLevel(calc, "F2", false, false, TLevelValueKind::Discount, 0, TLevelStartPrice::Sale, TZaok::None, 20,
             24.2);
    TParamValues params = calc.PriceParams();
    EXPECT_EQ(Param(params, "CenHlad1").toString(), "F1");
    EXPECT_EQ(Param(params, "SDPH1").toBool(), true);
    EXPECT_DOUBLE_EQ(Param(params, "PrCenaSDPH1").toDouble(), 12.1);
    EXPECT_EQ(Param(params, "CenHlad2").toString(), "F2");
    EXPECT_DOUBLE_EQ(Param(params, "PrCenaBDPH2").toDouble(), 20);
    EXPECT_EQ(Param(params, "CenHlad3").toString(), "");
    EXPECT_DOUBLE_EQ(Param(params, "PrCenaSDPH3").toDouble(), 0);
    EXPECT_EQ(Param(params, "Chyba").toBool(), false);
    EXPECT_EQ(Param(params, "Nakladova").toBool(), false);

    calc.ClearGroup();
    params = calc.PriceParams();
    EXPECT_EQ(Param(params, "CenSkupina").toString(), "");
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(Param(params, QString("CenHlad%1").arg(slot)).toString(), "");
        EXPECT_DOUBLE_EQ(Param(params, QString("PrCenaBDPH%1").arg(slot)).toDouble(), 0);
    }
}

TEST(ItemPriceCalcTest, ProfitAtTheBasePriceAndAtALevel) {
    TItemPriceCalc calc;
    calc.NakCena = 100;
    calc.ProdCena = 80;
    EXPECT_EQ(Text(calc.ProfitAtBase(2)), "-40.0000");
    calc.SDPH = true;
    calc.ProdCena = 121;
    calc.PrCenaDruha = 100;
    // With VAT entered the profit is reckoned from the price without VAT.
    EXPECT_EQ(Text(calc.ProfitAtBase(3)), "0.0000");
    EXPECT_EQ(Text(calc.ProfitAtLevel(1.5, 120)), "30.0000");
}

// A group that takes its items' own settings away imposes the same on the card, where it is picked
// or imposed over a stored item, and in the bulk recalculation, read as one: a kind and a rounding no
// choice offers as the margin and as no rounding, its figures as the card's fields hold them. Imposed
// over a stored item, its price kind picks which stored price is the entered one.
TEST(ItemPriceCalcTest, AGroupImposesTheSameSettingsOnTheCardAndInTheBulkRecalculation) {
    TMemTable rules;
    TMemTable groups;
    CreatePriceRuleTables(rules, groups);
    groups.Append();
    groups.FieldByName("ID")->SetAsInteger(1);
    groups.FieldByName("Zkratka")->SetAsString("G");
    groups.FieldByName("Vlastni")->SetAsBoolean(false);
    groups.FieldByName("Prepocitat")->SetAsBoolean(true);
    groups.FieldByName("TypHodnoty")->SetAsInteger(2);
    groups.FieldByName("Marze")->SetAsFloat(12.3456);
    groups.FieldByName("Rabat")->SetAsFloat(7);
    groups.FieldByName("SDPH")->SetAsBoolean(true);
    groups.FieldByName("Zaok")->SetAsInteger(9);
    groups.Post();
    TMemTable stored;
    stored.FieldDefs().Add("PrCenaSDPH", ftFloat);
    stored.FieldDefs().Add("PrCenaBDPH", ftFloat);
    stored.CreateTable();
    stored.Append();
    stored.FieldByName("PrCenaSDPH")->SetAsFloat(121);
    stored.FieldByName("PrCenaBDPH")->SetAsFloat(100);
    stored.Post();
    TItemPriceRow row;
    row.PrCenaSDPH = 121;
    row.PrCenaBDPH = 100;

    const auto settings = [](const TItemPriceCalc& c) {
        TGroupImposed s;
        s.Prepocitat = c.Prepocitat;
        s.TypHodnoty = c.TypHodnoty;
        s.Marze = c.Marze;
        s.Rabat = c.Rabat;
        s.SDPH = c.SDPH;
        s.Zaok = c.Zaok;
        return s;
    };
    TItemPriceCalc picked;
    picked.ProdCena = 50;
    picked.TakeGroupSettings(groups);
    TItemPriceCalc card;
    card.ImposeGroupSettings(groups, stored);
    TItemPriceCalc bulk;
    bulk.ImposeGroupSettings(ReadPriceGroupRow(groups), row);

    const TGroupImposed imposed = GroupImposed(ReadPriceGroupRow(groups));
    EXPECT_EQ(imposed.TypHodnoty, TItemValueRule::FixedMargin);
    EXPECT_EQ(imposed.Zaok, int(ZaokOf(9)));
    EXPECT_EQ(Text(imposed.Marze), "12.3500");
    EXPECT_TRUE(settings(picked) == imposed);
    EXPECT_TRUE(settings(card) == imposed);
    EXPECT_TRUE(settings(bulk) == imposed);
    EXPECT_EQ(Text(picked.ProdCena), "50.0000");
    for (const TItemPriceCalc* calc : {&card, &bulk}) {
        EXPECT_EQ(Text(calc->ProdCena), "121.0000");
        EXPECT_EQ(Text(calc->PrCenaDruha), "100.0000");
    }
}
