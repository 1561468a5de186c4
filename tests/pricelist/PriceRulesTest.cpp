#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ModalDriver.h"
#include "common/TempDir.h"
#include "core/Informace.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "pricelist/PriceRules.h"

namespace {

std::string Show(long double value) {
    std::ostringstream out;
    out.precision(21);
    out << value;
    return out.str();
}

}  // namespace

TEST(Zaok, DecimalsAndChoiceTexts) {
    EXPECT_EQ(ZaokDecimals(TZaok::None), 4);
    EXPECT_EQ(ZaokDecimals(TZaok::Crowns), 0);
    EXPECT_EQ(ZaokDecimals(TZaok::Tenths), 1);
    // A stored number that no choice box offers rounds as "nezaokrouhlovat".
    for (int unknown : {-1, 3, 99}) EXPECT_EQ(ZaokDecimals(ZaokOf(unknown)), 4) << unknown;
    for (int stored : {0, 1, 2}) EXPECT_EQ(int(ZaokOf(stored)), stored);

    EXPECT_EQ(ZaokTexts(), QStringList({"nezaokrouhlovat", "na koruny", "na desetníky"}));
}

TEST(RoundPrice, SystemRounding) {
    struct Case {
        int decimals;
        long double value;
        long double expected;
    };
    const Case kCases[] = {
        // A fraction that rounds to half a unit at one decimal rounds away from zero.
        {0, 2.46875L, 3},
        {0, 2.4375L, 2},
        {0, -2.46875L, -3},
        {0, -2.4375L, -2},
        {0, 2.5L, 3},
        {0, 0.5L, 1},
        {0, -0.5L, -1},
        {0, 0.44L, 0},
        {0, 0.4499L, 0},
        // 0.45 lands above 4.5 tenths only because 0.1 is divided in extended precision.
        {0, 0.45L, 1},
        {0, 0.46L, 1},
        {0, 0.47L, 1},
        {0, 145.2L, 145},
        {0, 99.9944L, 100},
        {1, 2.344L, 2.3L},
        {1, 2.346L, 2.4L},
        {1, 2.35L, 2.4L},
        {1, -2.46L, -2.5L},
        {1, 145.2L, 145.2L},
        {4, 21.0L / 121, 0.1736L},
        {4, 15.0L / 115, 0.1304L},
        {4, 10.0L / 110, 0.0909L},
        {4, 1.00004L, 1},
        {4, 1.000046L, 1.0001L},
        {4, -1.000046L, -1.0001L},
        {4, 84.99524L, 84.9952L},
        {4, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Show(c.value) + " at " + std::to_string(c.decimals));
        EXPECT_EQ(RoundPrice(TRoundMode::Nearest, c.decimals, c.value), c.expected)
            << Show(RoundPrice(TRoundMode::Nearest, c.decimals, c.value));
    }
}

TEST(RoundPrice, NegativeValueRoundingToNothingIsPlainZero) {
    const long double rounded = RoundPrice(TRoundMode::Nearest, 0, -0.3L);
    EXPECT_EQ(rounded, 0);
    EXPECT_FALSE(std::signbit(rounded));
}

TEST(RoundPrice, OtherModes) {
    // Mode 0 passes the value through with all its digits.
    EXPECT_EQ(RoundPrice(TRoundMode::Keep, 0, 2.46875L), 2.46875L);
    EXPECT_EQ(RoundPrice(TRoundMode::Keep, 4, 1.0L / 3), 1.0L / 3);

    // Mode 2 rounds every visible fraction away from zero.
    EXPECT_EQ(RoundPrice(TRoundMode::AwayFromZero, 0, 2.000001L), 3);
    EXPECT_EQ(RoundPrice(TRoundMode::AwayFromZero, 0, 2.00000001L), 2);
    EXPECT_EQ(RoundPrice(TRoundMode::AwayFromZero, 0, -2.01L), -3);
    EXPECT_EQ(RoundPrice(TRoundMode::AwayFromZero, 1, 2.01L), 2.1L);
    EXPECT_EQ(RoundPrice(TRoundMode::AwayFromZero, 0, 2), 2);
}

// The group card's and the item card's one rule, asked by the cards and by the transfer: percentages
// as their two-decimal fields hold them, the group's rabat told as the card tells it, and an item's
// prices from which the item card would derive one it cannot store. Values at the very ends pass.
TEST(CardRules, PercentagesAsTheirFieldsHoldThemAndThePricesTheItemCardDerives) {
    using TValues = std::map<std::string, QVariant>;
    struct Case {
        const char* name;
        bool group;  // the group card's rule, else the item card's
        TValues values;
        const char* column;  // the first fault's column; null for none
        QString why;         // a part of its sentence
    };
    const QString lowest = QString::fromUtf8(kGroupRabatTooLow).arg(QString::fromUtf8("-99 999 999 999,99"));
    const Case kCases[] = {
        {"a group as a new card saves it", true, {}, nullptr, {}},
        {"a group's rabat of the whole price", true, {{"Rabat", 100.0}}, nullptr, {}},
        {"a group's rabat above it", true, {{"Rabat", 100.004}}, nullptr, {}},  // the field shows 100,00
        {"a group's rabat of 100,01",
         true,
         {{"Rabat", 100.01}},
         "Rabat",
         QString::fromUtf8(kGroupRabatTooHigh)},
        {"a group's rabat far below", true, {{"Rabat", -99999999999.9999}}, "Rabat", lowest},
        {"a group's rabat of -150", true, {{"Rabat", -150.0}}, nullptr, {}},
        {"a group's margin at its field's end", true, {{"Marze", 99999999999.99}}, nullptr, {}},
        {"a group's margin past it", true, {{"Marze", 99999999999.996}}, "Marze", "99 999 999 999,99"},
        {"a group's rule of kind 2", true, {{"TypHodnoty", 2}}, "TypHodnoty", {}},
        {"an item's margin past its field",
         false,
         {{"Marze", 99999999999.9999}},
         "Marze",
         "99 999 999 999,99"},
        {"an item's rabat above the whole price", false, {{"Rabat", 101.0}}, "Rabat", "nejvýše 100"},
        {"an item of the largest net price without VAT",
         false,
         {{"PrCenaBDPH", 99999999999.9999}, {"SazbaDPH", 0.0}},
         nullptr,
         {}},
        {"an item whose price with VAT is the largest",
         false,
         {{"PrCenaBDPH", 82644628099.17}, {"SazbaDPH", 21.0}},
         nullptr,
         {}},
        {"an item whose price with VAT is past it",
         false,
         {{"PrCenaBDPH", 82644628100.0}, {"SazbaDPH", 21.0}},
         "PrCenaBDPH",
         QString::fromUtf8("cenu s daní")},
        {"an item entered with VAT derives less",
         false,
         {{"SDPH", true}, {"PrCenaSDPH", 99999999999.9999}, {"SazbaDPH", 21.0}},
         nullptr,
         {}},
        {"an item recalculated by its margin past the range",
         false,
         {{"Prepocitat", true}, {"NakCena", 90000000000.0}, {"Marze", 20.0}},
         "Marze",
         QString::fromUtf8("pevné marže")},
        {"the same margin not recalculated",
         false,
         {{"NakCena", 90000000000.0}, {"Marze", 20.0}},
         nullptr,
         {}},
        {"an item recalculated by a rabat of the whole price",
         false,
         {{"Prepocitat", true}, {"TypHodnoty", 1}, {"NakCena", 90000000000.0}, {"Rabat", 100.0}},
         nullptr,
         {}},
        {"an item recalculated by its rabat past the range",
         false,
         {{"Prepocitat", true}, {"TypHodnoty", 1}, {"NakCena", 90000000000.0}, {"Rabat", 50.0}},
         "Rabat",
         QString::fromUtf8("pevného rabatu")},
        {"a price that is no number is the gate's",
         false,
         {{"PrCenaBDPH", QString("abc")}, {"SazbaDPH", 21.0}},
         nullptr,
         {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const TStoredRow row = [&](const char* column) {
            const auto found = c.values.find(column);
            return found == c.values.end() ? QVariant() : found->second;
        };
        const std::vector<TStoredFault> faults = c.group ? PriceGroupFaults(row) : ItemFaults(row);
        if (c.column == nullptr) {
            EXPECT_TRUE(faults.empty()) << faults.front().Column << ": " << faults.front().Why.toStdString();
            continue;
        }
        ASSERT_FALSE(faults.empty());
        EXPECT_STREQ(faults.front().Column, c.column);
        EXPECT_TRUE(faults.front().Why.contains(c.why)) << faults.front().Why.toStdString();
    }
}

TEST(CalcVat, BothDirectionsAtEveryRate) {
    struct Case {
        long double rate;
        long double grossShare;  // the rounded VAT share of a gross price
    };
    const Case kCases[] = {{21, 0.1736L}, {15, 0.1304L}, {12, 0.1071L}, {10, 0.0909L}, {0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(Show(c.rate));
        // The VAT of one unit shows the coefficient itself.
        EXPECT_EQ(CalcVat(true, TVatKind::Amount, 1, c.rate), c.grossShare);
        EXPECT_EQ(CalcVat(false, TVatKind::Amount, 1, c.rate), c.rate / 100);

        // The kind that matches the price's own flag gives the price back untouched.
        EXPECT_EQ(CalcVat(true, TVatKind::Gross, 123.4567L, c.rate), 123.4567L);
        EXPECT_EQ(CalcVat(false, TVatKind::Net, 123.4567L, c.rate), 123.4567L);

        EXPECT_NEAR(static_cast<double>(CalcVat(true, TVatKind::Net, 1000, c.rate)),
                    static_cast<double>(1000 - 1000 * c.grossShare), 1e-12);
        EXPECT_NEAR(static_cast<double>(CalcVat(false, TVatKind::Gross, 1000, c.rate)),
                    static_cast<double>(1000 + 10 * c.rate), 1e-12);
    }
}

TEST(CalcVat, WorkedExamples) {
    // 121 with VAT is 99.9944 without, because the share is rounded to 0.1736 first.
    const long double net = CalcVat(true, TVatKind::Net, 121, 21);
    EXPECT_NEAR(static_cast<double>(net), 99.9944, 1e-12);
    EXPECT_EQ(RoundPrice(TRoundMode::Nearest, 0, net), 100);
    EXPECT_EQ(RoundPrice(TRoundMode::Nearest, 1, net), 100);
    EXPECT_EQ(RoundPrice(TRoundMode::Nearest, 4, net), 99.9944L);

    EXPECT_EQ(RoundPrice(TRoundMode::Nearest, 4, CalcVat(false, TVatKind::Gross, 100, 21)), 121);
    EXPECT_EQ(RoundPrice(TRoundMode::Nearest, 4, CalcVat(true, TVatKind::Amount, 121, 21)), 21.0056L);

    // A zero rate leaves the price the same both ways.
    EXPECT_EQ(CalcVat(true, TVatKind::Net, 57.5L, 0), 57.5L);
    EXPECT_EQ(CalcVat(false, TVatKind::Gross, 57.5L, 0), 57.5L);
}

TEST(CalcVat, KeepsExtendedPrecision) {
    // 7 % of one unit in extended precision differs from the double nearest to 0.07; a double
    // anywhere on the way would lose the difference.
    EXPECT_EQ(CalcVat(false, TVatKind::Amount, 1, 7), 7.0L / 100);
    EXPECT_NE(CalcVat(false, TVatKind::Amount, 1, 7), static_cast<long double>(0.07));
}

TEST(CalcRuleLevelPrice, WorkedExamplesAndLimits) {
    long double net = -1, gross = -1;

    // A 20 % margin on a purchase price of 100 at 21 %, in whole units: 120 and 145.2 shown as 145.
    CalcRuleLevelPrice(TLevelValueKind::Margin, 20, 100, false, 0, 21, net, gross);
    EXPECT_EQ(net, 120);
    EXPECT_EQ(gross, 145);

    // The net price comes from the rounded gross one: 99.5 rounds to 100, whose net is 82.64 → 83;
    // from the unrounded 99.5 it would have been 82.
    CalcRuleLevelPrice(TLevelValueKind::Discount, 0.5L, 100, true, 0, 21, net, gross);
    EXPECT_EQ(gross, 100);
    EXPECT_EQ(net, 83);

    // A rabat of the whole price gives zero prices rather than a division by zero.
    CalcRuleLevelPrice(TLevelValueKind::Rabat, 100, 250, true, 4, 21, net, gross);
    EXPECT_EQ(net, 0);
    EXPECT_EQ(gross, 0);

    // An unknown kind writes two zero prices.
    net = gross = -1;
    CalcRuleLevelPrice(TLevelValueKind(7), 10, 250, false, 4, 21, net, gross);
    EXPECT_EQ(net, 0);
    EXPECT_EQ(gross, 0);
}

namespace {

struct Slot {
    const char* code;
    double net;
    double gross;
};

// The main window's rule tables and one price-list row with its three fixed-level slots.
class LevelPriceTest : public ::testing::Test {
protected:
    TMemTable rules;
    TMemTable groups;
    TMemTable item;

    void SetUp() override {
        CreatePriceRuleTables(rules, groups);
        TPriceRuleData data;
        data.mtCenSkupPol = &rules;
        data.mtCenSkup = &groups;
        SetPriceRuleData(data);

        for (int n = 1; n <= 3; ++n) {
            item.FieldDefs().Add(QString("CenHlad%1").arg(n), ftString, 10);
            item.FieldDefs().Add(QString("PrCenaBDPH%1").arg(n), ftFloat);
            item.FieldDefs().Add(QString("PrCenaSDPH%1").arg(n), ftFloat);
        }
        item.CreateTable();
        SetSlots({});
    }
    void TearDown() override { SetPriceRuleData(TPriceRuleData()); }

    void AddRule(int group, const QString& code, TLevelValueKind typHodnoty, double hodnota,
                 TLevelStartPrice vychCena, TZaok zaok, bool prepocitat = true) {
        rules.Append();
        rules.FieldByName("IDCenSkup")->SetAsInteger(group);
        rules.FieldByName("Hodnota")->SetAsFloat(hodnota);
        rules.FieldByName("TypHodnoty")->SetAsInteger(int(typHodnoty));
        rules.FieldByName("VychCena")->SetAsInteger(int(vychCena));
        rules.FieldByName("Prevzato")->SetAsBoolean(false);
        rules.FieldByName("Zaok")->SetAsInteger(int(zaok));
        rules.FieldByName("Prepocitat")->SetAsBoolean(prepocitat);
        rules.FieldByName("SDPH")->SetAsBoolean(false);
        rules.FieldByName("Zkratka")->SetAsString(code);
        rules.Post();
    }

    void SetSlots(const std::vector<Slot>& levels) {
        item.EmptyTable();
        item.Append();
        int n = 1;
        for (const Slot& slot : levels) {
            item.FieldByName(QString("CenHlad%1").arg(n))->SetAsString(slot.code);
            item.FieldByName(QString("PrCenaBDPH%1").arg(n))->SetAsFloat(slot.net);
            item.FieldByName(QString("PrCenaSDPH%1").arg(n))->SetAsFloat(slot.gross);
            ++n;
        }
        item.Post();
    }
};

}  // namespace

TEST_F(LevelPriceTest, EveryKindStartAndRounding) {
    // One item: base sale price 121 with VAT, purchase price 80, VAT 21 %, every rule at 15 %.
    struct Case {
        TLevelValueKind typHodnoty;
        TLevelStartPrice vychCena;
        TZaok zaok;
        long double net;
        long double gross;
    };
    const Case kCases[] = {
        {TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::None, 84.9952L, 102.85L},
        {TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Crowns, 85, 103},
        {TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Tenths, 85, 102.9L},
        {TLevelValueKind::Margin, TLevelStartPrice::Sale, TZaok::None, 114.9936L, 139.15L},
        {TLevelValueKind::Margin, TLevelStartPrice::Sale, TZaok::Crowns, 115, 139},
        {TLevelValueKind::Margin, TLevelStartPrice::Sale, TZaok::Tenths, 115, 139.2L},
        {TLevelValueKind::Rabat, TLevelStartPrice::Sale, TZaok::None, 117.6404L, 142.3529L},
        {TLevelValueKind::Rabat, TLevelStartPrice::Sale, TZaok::Crowns, 117, 142},
        {TLevelValueKind::Rabat, TLevelStartPrice::Sale, TZaok::Tenths, 117.7L, 142.4L},
        {TLevelValueKind::Discount, TLevelStartPrice::Purchase, TZaok::None, 68, 82.28L},
        {TLevelValueKind::Discount, TLevelStartPrice::Purchase, TZaok::Crowns, 68, 82},
        {TLevelValueKind::Discount, TLevelStartPrice::Purchase, TZaok::Tenths, 68, 82.3L},
        {TLevelValueKind::Margin, TLevelStartPrice::Purchase, TZaok::None, 92, 111.32L},
        {TLevelValueKind::Margin, TLevelStartPrice::Purchase, TZaok::Crowns, 92, 111},
        {TLevelValueKind::Margin, TLevelStartPrice::Purchase, TZaok::Tenths, 92, 111.3L},
        {TLevelValueKind::Rabat, TLevelStartPrice::Purchase, TZaok::None, 94.1177L, 113.8824L},
        {TLevelValueKind::Rabat, TLevelStartPrice::Purchase, TZaok::Crowns, 94, 114},
        {TLevelValueKind::Rabat, TLevelStartPrice::Purchase, TZaok::Tenths, 94.1L, 113.9L},
    };
    int group = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE("kind " + std::to_string(int(c.typHodnoty)) + ", start " +
                     std::to_string(int(c.vychCena)) + ", rounding " + std::to_string(int(c.zaok)));
        AddRule(group, "HL", c.typHodnoty, 15, c.vychCena, c.zaok);
        long double net = -1, gross = -1;
        EXPECT_EQ(CalcLevelPrice(group, "HL", true, 80, 121, 21, item, net, gross), 0);
        EXPECT_EQ(net, c.net) << Show(net);
        EXPECT_EQ(gross, c.gross) << Show(gross);
        ++group;
    }
}

TEST_F(LevelPriceTest, StartPriceKindComesFromTheItem) {
    // A base price without VAT is rounded as the net price and the gross one derived from it.
    AddRule(1, "HL", TLevelValueKind::Discount, 15, TLevelStartPrice::Sale, TZaok::Crowns);
    long double net = -1, gross = -1;
    EXPECT_EQ(CalcLevelPrice(1, "HL", false, 80, 100, 21, item, net, gross), 0);
    EXPECT_EQ(net, 85);
    EXPECT_EQ(gross, 103);

    // The purchase price is a price without VAT whatever the base price's kind.
    AddRule(2, "HL", TLevelValueKind::Margin, 20, TLevelStartPrice::Purchase, TZaok::Crowns);
    EXPECT_EQ(CalcLevelPrice(2, "HL", true, 100, 999, 21, item, net, gross), 0);
    EXPECT_EQ(net, 120);
    EXPECT_EQ(gross, 145);

    AddRule(3, "HL", TLevelValueKind::Rabat, 100, TLevelStartPrice::Sale, TZaok::None);
    EXPECT_EQ(CalcLevelPrice(3, "HL", true, 100, 999, 21, item, net, gross), 0);
    EXPECT_EQ(net, 0);
    EXPECT_EQ(gross, 0);

    // A start price no card offers prices at zero rather than at a guessed price.
    AddRule(4, "HL", TLevelValueKind::Discount, 10, TLevelStartPrice(5), TZaok::None);
    net = gross = -1;
    EXPECT_EQ(CalcLevelPrice(4, "HL", true, 100, 999, 21, item, net, gross), 0);
    EXPECT_EQ(net, 0);
    EXPECT_EQ(gross, 0);
}

TEST_F(LevelPriceTest, RuleIsFoundByGroupAndCodeInAnyCase) {
    AddRule(1, "VIP", TLevelValueKind::Discount, 10, TLevelStartPrice::Purchase, TZaok::Crowns);
    AddRule(2, "VIP", TLevelValueKind::Discount, 50, TLevelStartPrice::Purchase, TZaok::Crowns);
    AddRule(2, "MO", TLevelValueKind::Discount, 20, TLevelStartPrice::Purchase, TZaok::Crowns);

    long double net = -1, gross = -1;
    EXPECT_EQ(CalcLevelPrice(2, "vip", false, 100, 0, 0, item, net, gross), 0);
    EXPECT_EQ(net, 50);
    EXPECT_EQ(CalcLevelPrice(1, "Vip", false, 100, 0, 0, item, net, gross), 0);
    EXPECT_EQ(net, 90);

    // The cards walk the group's rules right after pricing, so the filter stays on the group.
    EXPECT_EQ(CalcLevelPrice(2, "MO", false, 100, 0, 0, item, net, gross), 0);
    EXPECT_TRUE(rules.Filtered());
    EXPECT_EQ(rules.RecordCount(), 2);

    // No rule: -1, and the caller's values stay as they were.
    struct Case {
        int group;
        const char* code;
    };
    const Case kMissing[] = {{1, "MO"}, {3, "VIP"}, {-1, "VIP"}, {2, ""}, {2, "VI"}};
    for (const Case& c : kMissing) {
        SCOPED_TRACE(std::to_string(c.group) + " " + c.code);
        net = 11;
        gross = 22;
        EXPECT_EQ(CalcLevelPrice(c.group, c.code, false, 100, 0, 0, item, net, gross), -1);
        EXPECT_EQ(net, 11);
        EXPECT_EQ(gross, 22);
    }

    // A card that has closed the rules finds none.
    rules.Close();
    EXPECT_EQ(CalcLevelPrice(1, "VIP", false, 100, 0, 0, item, net, gross), -1);
    EXPECT_EQ(net, 11);
}

// A group may hold rules of two levels whose codes differ only in letter case, as an earlier version
// could leave them: a code is priced by the rule of exactly that code, else by the first of another
// case, whichever was stored first.
TEST_F(LevelPriceTest, TwinCodesArePricedByTheRuleOfExactlyTheirCode) {
    // Group 1 stores the discount of 10 % first, group 2 the discount of 50 %.
    AddRule(1, "vip", TLevelValueKind::Discount, 10, TLevelStartPrice::Purchase, TZaok::Crowns);
    AddRule(1, "VIP", TLevelValueKind::Discount, 50, TLevelStartPrice::Purchase, TZaok::Crowns);
    AddRule(2, "VIP", TLevelValueKind::Discount, 50, TLevelStartPrice::Purchase, TZaok::Crowns);
    AddRule(2, "vip", TLevelValueKind::Discount, 10, TLevelStartPrice::Purchase, TZaok::Crowns);
    struct Case {
        int group;
        const char* code;
        long double net;
    };
    const Case kCases[] = {{1, "VIP", 50}, {1, "vip", 90}, {1, "Vip", 90},
                           {2, "VIP", 50}, {2, "vip", 90}, {2, "Vip", 50}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.group) + " " + c.code);
        long double net = -1, gross = -1;
        EXPECT_EQ(CalcLevelPrice(c.group, c.code, false, 100, 0, 0, item, net, gross), 0);
        EXPECT_EQ(net, c.net);
    }
}

TEST_F(LevelPriceTest, FixedLevelTakesTheItemsStoredPrices) {
    AddRule(1, "AKCE", TLevelValueKind::Discount, 50, TLevelStartPrice::Sale, TZaok::Crowns, false);
    long double net = -1, gross = -1;

    // Stored prices come back as they are: no rounding, no VAT recalculation.
    SetSlots({{"MO", 1, 2}, {"akce", 100.12345, 130.98765}});
    EXPECT_EQ(CalcLevelPrice(1, "Akce", true, 80, 121, 21, item, net, gross), 0);
    EXPECT_EQ(net, static_cast<long double>(100.12345));
    EXPECT_EQ(gross, static_cast<long double>(130.98765));

    // The slot list ends at the first empty code, so a level stored after a gap is not found.
    SetSlots({{"", 1, 2}, {"AKCE", 100, 121}});
    net = gross = -1;
    EXPECT_EQ(CalcLevelPrice(1, "AKCE", true, 80, 121, 21, item, net, gross), 0);
    EXPECT_EQ(net, 0);
    EXPECT_EQ(gross, 0);

    SetSlots({{"MO", 1, 2}});
    net = gross = -1;
    EXPECT_EQ(CalcLevelPrice(1, "AKCE", true, 80, 121, 21, item, net, gross), 0);
    EXPECT_EQ(net, 0);
    EXPECT_EQ(gross, 0);
}

TEST_F(LevelPriceTest, FixedLevelSlots) {
    struct Case {
        std::vector<Slot> levels;
        const char* code;
        int expected;
    };
    const Case kCases[] = {
        {{{"A", 0, 0}, {"B", 0, 0}, {"C", 0, 0}}, "a", 1},
        {{{"A", 0, 0}, {"B", 0, 0}, {"C", 0, 0}}, "c", 3},
        {{{"A", 0, 0}, {"", 0, 0}, {"C", 0, 0}}, "C", 0},
        {{{"", 0, 0}, {"B", 0, 0}}, "B", 0},
        {{{"A", 0, 0}, {"B", 0, 0}, {"C", 0, 0}}, "D", 0},
        {{}, "A", 0},
        // Two levels whose codes differ only in letter case: the slot of exactly the code, else the
        // first in another case.
        {{{"vip", 0, 0}, {"VIP", 0, 0}}, "VIP", 2},
        {{{"VIP", 0, 0}, {"vip", 0, 0}}, "vip", 2},
        {{{"VIP", 0, 0}, {"vip", 0, 0}}, "Vip", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        SetSlots(c.levels);
        EXPECT_EQ(FindFixedLevelSlot(c.code, item), c.expected);
    }
}

namespace {

// The texts of the consistency report, as the user reads them.
const char* const kHeading = "Zjištěna nekonzistence v databázi:";
const char* const kFooter = "Nelze pokračovat, nejprve opravte cenovou skupinu!";

struct Level {
    const char* code;
    double hodnota;
    TLevelValueKind typHodnoty;
    TLevelStartPrice vychCena;
    TZaok zaok;
    bool prepocitat;
    bool sdph;
};

// A firm database with the three price tables, and the main window's components on it.
class PriceGroupDbTest : public TempDirTest {
protected:
    TADOConnection connection;
    TADOQuery adqAgendaFree1{&connection};
    TADOQuery adqCenHlad{&connection};
    TADOQuery adqCenSkup{&connection};
    TMemTable mtCenSkupPol;
    TMemTable mtCenSkup;

    void SetUp() override {
        TADOConnection::CreateDatabase(PathOf("Firma.MDB"));
        connection.Open(PathOf("Firma.MDB"));
        connection.Execute(
            "CREATE TABLE CenHlad (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, Zkratka TEXT(10), Popis "
            "TEXT(50), "
            "Hodnota DOUBLE, SDPH BIT, Prepocitat BIT, Zaok INTEGER, TypHodnoty INTEGER, VychCena INTEGER)");
        connection.Execute(
            "CREATE TABLE CenSkup (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, Popis TEXT(50), Marze DOUBLE, "
            "Rabat DOUBLE, SDPH BIT, Prepocitat BIT, Zkratka TEXT(10), Zaok INTEGER, Vlastni BIT, "
            "TypHodnoty INTEGER)");
        connection.Execute(
            "CREATE TABLE CenSkupPol (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, IDCenSkup INTEGER, "
            "Hodnota DOUBLE, TypHodnoty INTEGER, VychCena INTEGER, Prevzato BIT, Zaok INTEGER, Prepocitat "
            "BIT, "
            "SDPH BIT, Zkratka TEXT(10))");

        CreatePriceRuleTables(mtCenSkupPol, mtCenSkup);
        SetPriceRuleData({&adqAgendaFree1, &adqCenHlad, &adqCenSkup, &mtCenSkupPol, &mtCenSkup});
    }
    void TearDown() override { SetPriceRuleData(TPriceRuleData()); }

    int AddLevel(const Level& l) {
        TParameters p;
        const QString sql =
            "INSERT INTO CenHlad (Zkratka, Popis, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, VychCena) "
            "VALUES (:Zkratka, :Popis, :Hodnota, :SDPH, :Prepocitat, :Zaok, :TypHodnoty, :VychCena)";
        p.ParseSQL(sql);
        p.ParamByName("Zkratka")->Value = QString(l.code);
        p.ParamByName("Popis")->Value = QString("hladina ") + l.code;
        p.ParamByName("Hodnota")->Value = l.hodnota;
        p.ParamByName("SDPH")->Value = l.sdph;
        p.ParamByName("Prepocitat")->Value = l.prepocitat;
        p.ParamByName("Zaok")->Value = int(l.zaok);
        p.ParamByName("TypHodnoty")->Value = int(l.typHodnoty);
        p.ParamByName("VychCena")->Value = int(l.vychCena);
        connection.Execute(sql, p);
        return LastId();
    }

    int AddGroup(const QString& code, const QString& popis = "skupina") {
        TParameters p;
        const QString sql =
            "INSERT INTO CenSkup (Popis, Marze, Rabat, SDPH, Prepocitat, Zkratka, Zaok, Vlastni, TypHodnoty) "
            "VALUES (:Popis, 12.5, 7.25, True, True, :Zkratka, 2, True, 1)";
        p.ParseSQL(sql);
        p.ParamByName("Popis")->Value = popis;
        p.ParamByName("Zkratka")->Value = code;
        connection.Execute(sql, p);
        return LastId();
    }

    // A rule with the level's own values, taken over or not.
    void AddRule(int group, const Level& l, bool prevzato) {
        TParameters p;
        const QString sql =
            "INSERT INTO CenSkupPol (IDCenSkup, Hodnota, TypHodnoty, VychCena, Prevzato, Zaok, Prepocitat, "
            "SDPH, "
            "Zkratka) VALUES (:IDCenSkup, :Hodnota, :TypHodnoty, :VychCena, :Prevzato, :Zaok, :Prepocitat, "
            ":SDPH, "
            ":Zkratka)";
        p.ParseSQL(sql);
        p.ParamByName("IDCenSkup")->Value = group;
        p.ParamByName("Hodnota")->Value = l.hodnota;
        p.ParamByName("TypHodnoty")->Value = int(l.typHodnoty);
        p.ParamByName("VychCena")->Value = int(l.vychCena);
        p.ParamByName("Prevzato")->Value = prevzato;
        p.ParamByName("Zaok")->Value = int(l.zaok);
        p.ParamByName("Prepocitat")->Value = l.prepocitat;
        p.ParamByName("SDPH")->Value = l.sdph;
        p.ParamByName("Zkratka")->Value = QString(l.code);
        connection.Execute(sql, p);
    }

    int LastId() {
        auto rows = connection.OpenRowset("SELECT @@IDENTITY");
        return rows->Value(0, 0).toInt();
    }

    QStringList Column(TDataSet& table, const char* field) {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next()) values << table.FieldByName(field)->AsString();
        return values;
    }

    struct CheckRun {
        bool stop = false;
        bool shown = false;
        QStringList lines;
    };

    // Runs the check, reading and closing the information window should it come up.
    CheckRun RunCheck() {
        CheckRun run;
        TModalDriver driver;
        driver.On<TfrmInformace>([&run](TfrmInformace& window) {
            run.shown = true;
            run.lines = window.Lines();
            window.reject();
        });
        run.stop = CheckPriceGroups();
        driver.Forget();
        return run;
    }
};

const Level kVip = {"VIP", 10, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Crowns, true, true};
const Level kMo = {"MO", 25.5, TLevelValueKind::Margin, TLevelStartPrice::Purchase, TZaok::Tenths,
                   true, false};
const Level kAkce = {"AKCE", 0, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::None, false, false};

}  // namespace

TEST_F(PriceGroupDbTest, RulesLoadByGroupInTheOrderTheyWereWritten) {
    const int second = AddGroup("B");
    const int first = AddGroup("A");
    AddRule(second, kVip, true);
    AddRule(first, kMo, false);
    AddRule(second, kAkce, true);
    AddRule(first, kVip, false);

    // A filter left by the last pricing must not hide the newly loaded rules.
    mtCenSkupPol.SetFilter("IDCenSkup = 999");
    mtCenSkupPol.SetFiltered(true);

    LoadPriceGroupRules(0);
    EXPECT_FALSE(mtCenSkupPol.Filtered());
    EXPECT_EQ(Column(mtCenSkupPol, "Zkratka"), QStringList({"VIP", "AKCE", "MO", "VIP"}));
    EXPECT_EQ(Column(mtCenSkupPol, "IDCenSkup"),
              QStringList({QString::number(second), QString::number(second), QString::number(first),
                           QString::number(first)}));
    EXPECT_FALSE(adqAgendaFree1.Active());

    // Every value of a rule arrives with its type.
    mtCenSkupPol.SetRecNo(3);
    EXPECT_DOUBLE_EQ(mtCenSkupPol.FieldByName("Hodnota")->AsFloat(), 25.5);
    EXPECT_EQ(mtCenSkupPol.FieldByName("TypHodnoty")->AsInteger(), int(TLevelValueKind::Margin));
    EXPECT_EQ(mtCenSkupPol.FieldByName("VychCena")->AsInteger(), int(TLevelStartPrice::Purchase));
    EXPECT_EQ(mtCenSkupPol.FieldByName("Zaok")->AsInteger(), int(TZaok::Tenths));
    EXPECT_FALSE(mtCenSkupPol.FieldByName("Prevzato")->AsBoolean());
    EXPECT_TRUE(mtCenSkupPol.FieldByName("Prepocitat")->AsBoolean());
    EXPECT_FALSE(mtCenSkupPol.FieldByName("SDPH")->AsBoolean());
    mtCenSkupPol.SetRecNo(1);
    EXPECT_TRUE(mtCenSkupPol.FieldByName("Prevzato")->AsBoolean());
    EXPECT_TRUE(mtCenSkupPol.FieldByName("SDPH")->AsBoolean());

    LoadPriceGroupRules(first);
    EXPECT_EQ(Column(mtCenSkupPol, "Zkratka"), QStringList({"MO", "VIP"}));

    // A group without rules leaves the table open and empty.
    LoadPriceGroupRules(AddGroup("C"));
    EXPECT_TRUE(mtCenSkupPol.Active());
    EXPECT_TRUE(mtCenSkupPol.IsEmpty());

    // Loaded rules price an item straight away.
    LoadPriceGroupRules(0);
    TMemTable item;
    item.FieldDefs().Add("CenHlad1", ftString, 10);
    item.CreateTable();
    item.Append();
    item.Post();
    long double net = -1, gross = -1;
    EXPECT_EQ(CalcLevelPrice(first, "mo", false, 100, 0, 21, item, net, gross), 0);
    EXPECT_EQ(net, 125.5L);
    EXPECT_EQ(gross, 151.9L);
}

TEST_F(PriceGroupDbTest, GroupsLoadOrderedByCode) {
    AddGroup("VO", "velkoobchod");
    AddGroup("MO", "maloobchod");
    AddGroup("akce", "akční");
    mtCenSkup.SetFilter("Zkratka = 'MO'");
    mtCenSkup.SetFiltered(true);

    LoadPriceGroups();
    EXPECT_FALSE(mtCenSkup.Filtered());
    EXPECT_EQ(Column(mtCenSkup, "Zkratka"), QStringList({"akce", "MO", "VO"}));
    EXPECT_EQ(Column(mtCenSkup, "Popis"), QStringList({"akční", "maloobchod", "velkoobchod"}));
    mtCenSkup.First();
    EXPECT_EQ(mtCenSkup.FieldByName("ID")->AsInteger(), 3);
    EXPECT_DOUBLE_EQ(mtCenSkup.FieldByName("Marze")->AsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(mtCenSkup.FieldByName("Rabat")->AsFloat(), 7.25);
    EXPECT_TRUE(mtCenSkup.FieldByName("SDPH")->AsBoolean());
    EXPECT_TRUE(mtCenSkup.FieldByName("Prepocitat")->AsBoolean());
    EXPECT_TRUE(mtCenSkup.FieldByName("Vlastni")->AsBoolean());
    EXPECT_EQ(mtCenSkup.FieldByName("Zaok")->AsInteger(), 2);
    EXPECT_EQ(mtCenSkup.FieldByName("TypHodnoty")->AsInteger(), 1);
    EXPECT_FALSE(adqAgendaFree1.Active());
}

TEST_F(PriceGroupDbTest, LookupsByCodeAndId) {
    const int vip = AddLevel(kVip);
    const int mo = AddLevel(kMo);
    const int group = AddGroup("SK'1");

    EXPECT_EQ(FindPriceLevelId("vip"), vip);
    EXPECT_EQ(FindPriceLevelId("Mo"), mo);
    // The list query stays open on the found row for the caller.
    EXPECT_TRUE(adqCenHlad.Active());
    EXPECT_EQ(adqCenHlad.FieldByName("Zkratka")->AsString(), "MO");
    EXPECT_EQ(FindPriceLevelId("V"), -1);
    EXPECT_EQ(FindPriceLevelId(""), -1);

    EXPECT_EQ(FindPriceGroupId("sk'1"), group);
    EXPECT_EQ(FindPriceGroupId("SK"), -1);

    QString code = "stale";
    GetPriceGroupAbbrev(group, false, code);
    EXPECT_EQ(code, "SK'1");
    GetPriceGroupAbbrev(group + 1, false, code);
    EXPECT_EQ(code, "");

    // With the query said to be open it is searched as it stands, without reading new groups.
    const int later = AddGroup("NOVA");
    GetPriceGroupAbbrev(later, true, code);
    EXPECT_EQ(code, "");
    GetPriceGroupAbbrev(later, false, code);
    EXPECT_EQ(code, "NOVA");
}

// A firm's earlier data may hold groups, or levels, whose codes differ only in letter case. A group's
// code, in any case, finds the first group stored, whatever order a list holds the groups in; a
// level's code finds the level of that very code, as the rules taken over from it are matched, and
// a code of neither spelling the first level stored.
TEST_F(PriceGroupDbTest, TwinCodesFindOneGroupAndOneLevel) {
    const int first = AddGroup("dup");
    const int second = AddGroup("DUP");
    for (const char* code : {"dup", "DUP", "Dup"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FindPriceGroupId(code), first);
        EXPECT_EQ(adqCenSkup.FieldByName("ID")->AsInteger(), first);
    }
    adqCenSkup.Close();
    adqCenSkup.SetSQL("SELECT * FROM CenSkup ORDER BY ID DESC");
    adqCenSkup.Open();
    EXPECT_EQ(LocatePriceGroup(adqCenSkup, "DUP"), first);
    EXPECT_EQ(adqCenSkup.FieldByName("ID")->AsInteger(), first);
    EXPECT_EQ(LocatePriceGroup(adqCenSkup, "DU"), 0);
    EXPECT_EQ(LocatePriceGroup(adqCenSkup, ""), 0);
    // The price list's print finds the group of an item's code among the groups it loaded as the rest.
    LoadPriceGroups();
    EXPECT_EQ(LocatePriceGroup(mtCenSkup, "DUP"), first);
    EXPECT_TRUE(mtCenSkup.Locate("ID", second));

    Level lower = kVip;
    lower.code = "vip";
    const int firstLevel = AddLevel(lower);
    const int secondLevel = AddLevel(kVip);
    EXPECT_EQ(FindPriceLevelId("vip"), firstLevel);
    EXPECT_EQ(FindPriceLevelId("VIP"), secondLevel);
    EXPECT_EQ(adqCenHlad.FieldByName("Zkratka")->AsString(), "VIP");
    EXPECT_EQ(FindPriceLevelId("Vip"), firstLevel);
}

// A firm may hold two levels whose codes differ only in letter case, as an earlier version could leave
// them: "VIP", fixed at 400 on the item's slot, and "vip", 10 % off the base sale price of 450. A code
// names one level, exactly, else the first stored in another case; a group's rule and an item's slot
// belong to the level their own code names. So a level is priced by its own rule and slot alone, and a
// level its group has no rule for finds none (its customers pay the base price), however alike its
// twin's code is.
TEST_F(PriceGroupDbTest, TwinLevelsArePricedEachByItsOwnRuleAndSlot) {
    const Level fixedVip = {"VIP", 0,    TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::None,
                            false, false};
    const Level lowerVip = {"vip", 10,   TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::None,
                            true,  false};
    Level spelledLower = fixedVip;  // VIP's fixed rule, its code written in small letters
    spelledLower.code = "vip";
    struct Case {
        const char* name;
        std::vector<Level> levels, rules;
        std::vector<std::pair<const char*, double>> fixed;  // the item's fixed slots: code and price
        const char* code;
        long double net;  // -1: no rule, the base price
    };
    const Case kCases[] = {
        {"a vip customer, only VIP's rule", {fixedVip, lowerVip}, {fixedVip}, {{"VIP", 400}}, "vip", -1},
        {"a VIP customer, only VIP's rule", {fixedVip, lowerVip}, {fixedVip}, {{"VIP", 400}}, "VIP", 400},
        {"a VIP customer, only vip's rule", {fixedVip, lowerVip}, {lowerVip}, {}, "VIP", -1},
        {"a Vip customer names the first stored level",
         {fixedVip, lowerVip},
         {lowerVip, fixedVip},
         {{"VIP", 400}},
         "Vip",
         400},
        {"the same, the levels stored the other way",
         {lowerVip, fixedVip},
         {fixedVip, lowerVip},
         {{"VIP", 400}},
         "Vip",
         405},
        {"a Vip customer, only vip's rule", {fixedVip, lowerVip}, {lowerVip}, {}, "Vip", -1},
        {"VIP's slot stands after vip's",
         {fixedVip, lowerVip},
         {fixedVip},
         {{"vip", 300}, {"VIP", 400}},
         "Vip",
         400},
        {"a rule in small letters names the only level",
         {fixedVip},
         {spelledLower},
         {{"VIP", 400}},
         "VIP",
         400},
        {"the same, asked in another case", {fixedVip}, {spelledLower}, {{"vip", 400}}, "Vip", 400},
    };
    TMemTable item;
    for (int n = 1; n <= 3; ++n) {
        item.FieldDefs().Add(QString("CenHlad%1").arg(n), ftString, 10);
        item.FieldDefs().Add(QString("PrCenaBDPH%1").arg(n), ftFloat);
        item.FieldDefs().Add(QString("PrCenaSDPH%1").arg(n), ftFloat);
    }
    item.CreateTable();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"CenHlad", "CenSkup", "CenSkupPol"})
            connection.Execute(QString("DELETE FROM %1").arg(table));
        for (const Level& level : c.levels) AddLevel(level);
        const int group = AddGroup("DVOJ");
        for (const Level& rule : c.rules) AddRule(group, rule, false);
        item.EmptyTable();
        item.Append();
        for (size_t n = 0; n < c.fixed.size(); ++n) {
            item.FieldByName(QString("CenHlad%1").arg(n + 1))->SetAsString(c.fixed[n].first);
            item.FieldByName(QString("PrCenaBDPH%1").arg(n + 1))->SetAsFloat(c.fixed[n].second);
        }
        item.Post();

        LoadPriceGroupRules(0);
        long double net = -1, gross = -1;
        const int found = CalcLevelPrice(group, c.code, false, 200, 450, 0, item, net, gross);
        EXPECT_EQ(found, c.net < 0 ? -1 : 0);
        EXPECT_EQ(net, c.net);
    }
}

TEST_F(PriceGroupDbTest, ConsistentRulesPass) {
    // No rules at all: nothing to check, nothing shown.
    CheckRun run = RunCheck();
    EXPECT_FALSE(run.stop);
    EXPECT_FALSE(run.shown);

    AddLevel(kVip);
    AddLevel(kMo);
    AddLevel(kAkce);
    const int group = AddGroup("MO");
    AddRule(group, kVip, true);
    AddRule(group, kAkce, true);
    // A rule with values of its own may differ from its level.
    AddRule(group, {"MO", 3, TLevelValueKind::Rabat, TLevelStartPrice::Sale, TZaok::None, true, true}, false);
    // The rule of a deleted group is not checked.
    AddRule(group + 1,
            {"CHYBI", 0, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::None, true, false}, false);

    run = RunCheck();
    EXPECT_FALSE(run.stop);
    EXPECT_FALSE(run.shown);
    EXPECT_FALSE(adqAgendaFree1.Active());
    EXPECT_FALSE(adqCenHlad.Active());
    EXPECT_FALSE(adqCenSkup.Active());
}

TEST_F(PriceGroupDbTest, MissingLevelIsReported) {
    AddLevel(kVip);
    const int group = AddGroup("VO");
    AddRule(group, kVip, true);
    // Letter case counts here: "Vip" is not the level "VIP".
    AddRule(group, {"Vip", 10, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Crowns, true, true},
            false);
    // A second fault is not reported.
    AddRule(group, {"NIC", 10, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Crowns, true, true},
            false);

    const CheckRun run = RunCheck();
    EXPECT_TRUE(run.stop);
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(run.lines,
              QStringList({kHeading, "Cenová skupina \"VO\"",
                           "• cenová hladina \"Vip\" neexistuje v seznamu cenových hladin", "", kFooter}));
    EXPECT_FALSE(adqAgendaFree1.Active());
    EXPECT_FALSE(adqCenHlad.Active());
    EXPECT_FALSE(adqCenSkup.Active());
}

TEST_F(PriceGroupDbTest, TakenOverRuleMustMatchItsLevelInEveryValue) {
    const QString kLine =
        "• cenová hladina \"VIP\" - přebírá hodnoty z původní cen. hladiny, ale některý parametr neodpovídá";
    struct Case {
        const char* name;
        Level rule;
    };
    const Case kCases[] = {
        {"Hodnota",
         {"VIP", 10.0000001, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Crowns, true, true}},
        {"TypHodnoty",
         {"VIP", 10, TLevelValueKind::Margin, TLevelStartPrice::Sale, TZaok::Crowns, true, true}},
        {"VychCena",
         {"VIP", 10, TLevelValueKind::Discount, TLevelStartPrice::Purchase, TZaok::Crowns, true, true}},
        {"Zaok", {"VIP", 10, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Tenths, true, true}},
        {"Prepocitat",
         {"VIP", 10, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Crowns, false, true}},
        {"SDPH", {"VIP", 10, TLevelValueKind::Discount, TLevelStartPrice::Sale, TZaok::Crowns, true, false}},
    };
    AddLevel(kVip);
    const int group = AddGroup("VO");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        connection.Execute("DELETE FROM CenSkupPol");
        AddRule(group, c.rule, true);
        const CheckRun run = RunCheck();
        EXPECT_TRUE(run.stop);
        EXPECT_EQ(run.lines, QStringList({kHeading, "Cenová skupina \"VO\"", kLine, "", kFooter}));
    }
}
