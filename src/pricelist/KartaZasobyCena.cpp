/*
 * Holds one item's pricing and derives its prices: a base sale price from NakCena by a margin or a
 * rabat, that price in the other VAT kind, and one priced row per level of the item's price group.
 * Fill the fields first, with LoadPrices or ImposeGroupSettings, because every later step reads
 * them. RecalcItemPrices then derives the base prices and the actual margin and rabat.
 * BuildLevelRows or MergeLevelRows fill mtSezCenHlad, RecalcItemPriceLevels reprices it, and
 * LevelRows or PriceParams read it back. The vector overloads run the same steps for bulk runs
 * without the memory table, and ProdCena always holds the kind that SDPH names.
 */
#include "pricelist/KartaZasobyCena.h"

#include <algorithm>
#include <vector>

#include "platform/data/Field.h"
#include "platform/text/Rounding.h"
#include "pricelist/ItemRecalc.h"
#include "pricelist/PriceRules.h"

namespace {

// The number of fixed-level slots an item stores, and so the bound FixedLevelSlots fills its
// three-element array up to.
constexpr int kFixedSlots = 3;

// Shorthands that read a named column of the dataset's current row.
long double Float(const TDataSet& row, const char* name) { return row.FieldByName(name)->AsFloat(); }
int Int(const TDataSet& row, const char* name) { return row.FieldByName(name)->AsInteger(); }
bool Bool(const TDataSet& row, const char* name) { return row.FieldByName(name)->AsBoolean(); }

// The values a level row takes over from its rule.
void CopyRule(const TDataSet& rule, TDataSet& row) {
    // Zkratka and the two prices are not among these, so a row that takes a rule over keeps its
    // code and the prices already in it.
    for (const char* name : {"SDPH", "Hodnota", "TypHodnoty", "VychCena", "Zaok", "Prepocitat"})
        row.FieldByName(name)->SetValue(rule.FieldByName(name)->Value());
}

// The level row (an index into rowCodes) that each rule of a newly picked group takes over, -1 for a
// rule that starts a row of its own. Every rule takes the row of exactly its code first, and only the
// rules left then take a row of the level their code names (EntryOfLevel among the rows not yet taken):
// of two levels whose codes differ only in letter case, neither takes over the other's row and with it
// a fixed price typed for the other.
std::vector<qsizetype> RowsOfRules(const QStringList& levelCodes, QStringList rowCodes, TDataSet& rules) {
    QStringList ruleCodes;
    // This loop leaves the rules' cursor at Eof, so a caller that walks the rules again must call
    // First.
    for (rules.First(); !rules.Eof(); rules.Next()) ruleCodes << rules.FieldByName("Zkratka")->AsString();
    // One entry per rule in the rules' order; -1 means the rule has no row yet.
    std::vector<qsizetype> rowOf(static_cast<size_t>(ruleCodes.size()), -1);
    const auto take = [&](size_t rule, qsizetype row) {
        rowOf[rule] = row;
        // A taken row's code is cleared: an empty code names no row.
        rowCodes[row].clear();
    };
    for (size_t r = 0; r < rowOf.size(); ++r) {
        const QString& code = ruleCodes[static_cast<qsizetype>(r)];
        // Exact matches go first. An empty rule code is skipped because taken rows have empty
        // codes, and indexOf would match one. Example: rows {"A","a"} and rules {"a","A"} give
        // rule 0 row 1 and rule 1 row 0.
        if (const qsizetype row = code.isEmpty() ? -1 : rowCodes.indexOf(code); row >= 0) take(r, row);
    }
    for (size_t r = 0; r < rowOf.size(); ++r) {
        if (rowOf[r] >= 0) continue;
        // The second pass sees rows already taken only as empty codes, so no row is given to two
        // rules.
        if (const qsizetype row = EntryOfLevel(levelCodes, rowCodes, ruleCodes[static_cast<qsizetype>(r)]);
            row >= 0)
            take(r, row);
    }
    return rowOf;
}

}  // namespace

// Only the stored value 1 selects FixedRabat; 0 and any other value, such as 2 or -1, selects
// FixedMargin.
TItemValueRule RuleChoice(int value) {
    return value == static_cast<int>(TItemValueRule::FixedRabat) ? TItemValueRule::FixedRabat
                                                                 : TItemValueRule::FixedMargin;
}

// Rounds half away from zero to the given decimals, the precision the card's fields keep.
long double FieldValue(long double value, int decimals) { return RoundHalfAway(value, decimals); }

// Converts the entered price to the other VAT kind at the rate. It is rounded to the decimals of
// the zaok setting first, then to the card's price decimals.
long double SecondBasePrice(long double entered, bool enteredWithVat, long double rate, int zaok) {
    const long double second = enteredWithVat ? CalcVat(true, TVatKind::Net, entered, rate)
                                              : CalcVat(false, TVatKind::Gross, entered, rate);
    return FieldValue(
        RoundPrice(TRoundMode::Nearest, static_cast<uint8_t>(ZaokDecimals(ZaokOf(zaok))), second),
        kItemPriceDecimals);
}

// The columns of a level row; Delete2 marks rows MergeLevelRows will drop. CreateTable must follow
// the definitions.
TItemPriceCalc::TItemPriceCalc() {
    TFieldDefs& defs = mtSezCenHlad.FieldDefs();
    defs.Add("Zkratka", ftString, 10);
    defs.Add("PrCenaSDPH", ftFloat);
    defs.Add("PrCenaBDPH", ftFloat);
    defs.Add("SDPH", ftBoolean);
    defs.Add("Hodnota", ftFloat);
    defs.Add("TypHodnoty", ftInteger);
    defs.Add("VychCena", ftInteger);
    defs.Add("Zaok", ftInteger);
    defs.Add("Prepocitat", ftBoolean);
    defs.Add("Delete2", ftBoolean);
    mtSezCenHlad.CreateTable();
}

// LevelCodes and OnPricesChanged are left as they are; ClearGroup also empties the level rows.
void TItemPriceCalc::Reset() {
    NakCena = ProdCena = PrCenaDruha = 0;
    SDPH = false;
    SazbaDPH = 0;
    Zaok = int(TZaok::None);
    Prepocitat = false;
    TypHodnoty = TItemValueRule::FixedMargin;
    Marze = Rabat = 0;
    Chyba = false;
    MarzeSkut = RabatSkut = 0;
    ClearGroup();
}

int TItemPriceCalc::Decimals() const { return ZaokDecimals(ZaokOf(Zaok)); }

// With SDPH set, ProdCena is the gross price, so the net one is the second variant.
long double TItemPriceCalc::NetBasePrice() const { return SDPH ? PrCenaDruha : ProdCena; }

TBasePrices BasePricesOfNet(long double net, bool sdph, long double rate, int zaok) {
    const long double held = FieldValue(net, kItemPriceDecimals);
    const long double gross = SecondBasePrice(net, false, rate, zaok);
    // Example: with sdph true, Entered is the derived gross and Second is the rounded net.
    return {sdph ? gross : held, sdph ? held : gross};
}

long double SaleNetFromPurchase(TItemValueRule rule, long double purchase, long double marze,
                                long double rabat, int zaok) {
    const auto d = static_cast<uint8_t>(ZaokDecimals(ZaokOf(zaok)));
    if (rule == TItemValueRule::FixedRabat) {
        // A rabat of the whole price leaves nothing to scale the purchase price up to.
        const long double net = rabat == 100 ? 0 : purchase * 100 / (100 - rabat);
        return RoundPrice(TRoundMode::Nearest, d, net);
    }
    // Example: purchase 80 and marze 25 give 125 * 80 / 100 = 100, rounded to the zaok decimals.
    return RoundPrice(TRoundMode::Nearest, d, (marze + 100) * purchase / 100);
}

void TItemPriceCalc::ApplySaleNet(long double net) {
    const TBasePrices prices = BasePricesOfNet(net, SDPH, SazbaDPH, Zaok);
    ProdCena = prices.Entered;
    PrCenaDruha = prices.Second;
}

void TItemPriceCalc::RecalcFromFixedMargin(bool apply) {
    if (apply) {
        ApplySaleNet(SaleNetFromPurchase(TItemValueRule::FixedMargin, NakCena, Marze, Rabat, Zaok));
        return;
    }
    // Without apply, only MarzeSkut is derived from the current price: net 100 and NakCena 80 give
    // 100 / 80 * 100 - 100 = 25. A zero NakCena gives 0 instead of a division by zero.
    MarzeSkut = NakCena == 0 ? 0 : NetBasePrice() / NakCena * 100 - 100;
}

void TItemPriceCalc::RecalcFromFixedRabat(bool apply) {
    if (apply) {
        ApplySaleNet(SaleNetFromPurchase(TItemValueRule::FixedRabat, NakCena, Marze, Rabat, Zaok));
        return;
    }
    const long double net = NetBasePrice();
    // Example: net 100 and NakCena 80 give 100 - 80 = 20; a zero net gives 0.
    RabatSkut = net == 0 ? 0 : 100 - NakCena / net * 100;
}

void TItemPriceCalc::RefreshActual() {
    RecalcFromFixedMargin(false);
    RecalcFromFixedRabat(false);
}

void TItemPriceCalc::RecalcSecondBasePrice() {
    // SDPH decides which way the conversion goes, so ProdCena must already hold the entered kind.
    PrCenaDruha = SecondBasePrice(ProdCena, SDPH, SazbaDPH, Zaok);
    if (TypHodnoty == TItemValueRule::FixedRabat)
        RecalcFromFixedRabat(false);
    else
        RecalcFromFixedMargin(false);
}

void TItemPriceCalc::RecalcItemPrices(TRecalcKind kind) {
    // FromPurchase changes the prices only when Prepocitat is set; otherwise it just refreshes the
    // actual values below.
    if (kind == TRecalcKind::FromPurchase && Prepocitat) {
        if (TypHodnoty == TItemValueRule::FixedRabat)
            RecalcFromFixedRabat(true);
        else
            RecalcFromFixedMargin(true);
    } else if (kind == TRecalcKind::SecondVariant) {
        RecalcSecondBasePrice();
    }
    // Both actual values are refreshed whatever the kind, and the callback runs last so a listener
    // sees the final numbers.
    RefreshActual();
    if (OnPricesChanged) OnPricesChanged();
}

void TItemPriceCalc::RecalcItemPriceLevels() {
    TMemTable& rows = mtSezCenHlad;
    // With no rows, the cursor and the controls are left untouched.
    if (rows.IsEmpty()) return;
    const int current = rows.RecNo();
    // Controls stay disabled while the cursor walks every row, and the saved position is restored
    // afterwards.
    rows.DisableControls();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TItemLevel level = ReadLevelRule(rows);
        level.PrCenaBDPH = rows.FieldByName("PrCenaBDPH")->AsFloat();
        level.PrCenaSDPH = rows.FieldByName("PrCenaSDPH")->AsFloat();
        RecalcLevel(level);
        rows.Edit();
        rows.FieldByName("PrCenaBDPH")->SetAsFloat(level.PrCenaBDPH);
        rows.FieldByName("PrCenaSDPH")->SetAsFloat(level.PrCenaSDPH);
        rows.Post();
    }
    rows.SetRecNo(current);
    rows.EnableControls();
}

// Each stored value is rounded to the card's decimals, so later comparisons and derivations start
// from the numbers the fields show.
void TItemPriceCalc::LoadPrices(const TDataSet& item) {
    Chyba = Bool(item, "Chyba");
    Zaok = int(ZaokOf(Int(item, "Zaok")));
    Prepocitat = Bool(item, "Prepocitat");
    SazbaDPH = Float(item, "SazbaDPH");
    SDPH = Bool(item, "SDPH");
    NakCena = FieldValue(Float(item, "NakCena"), kItemPriceDecimals);
    Marze = FieldValue(Float(item, "Marze"), kCardPercentDecimals);
    Rabat = FieldValue(Float(item, "Rabat"), kCardPercentDecimals);
    TypHodnoty = RuleChoice(Int(item, "TypHodnoty"));
    const long double gross = FieldValue(Float(item, "PrCenaSDPH"), kItemPriceDecimals);
    const long double net = FieldValue(Float(item, "PrCenaBDPH"), kItemPriceDecimals);
    // The stored gross becomes ProdCena only when the item's kind is with VAT.
    ProdCena = SDPH ? gross : net;
    PrCenaDruha = SDPH ? net : gross;
}

// The group row is normalised through the same RuleChoice, ZaokOf and FieldValue steps as
// LoadPrices, so == against an item's loaded settings compares like with like.
TGroupImposed GroupImposed(const TPriceGroupRow& group) {
    TGroupImposed imposed;
    imposed.Prepocitat = group.Prepocitat;
    imposed.TypHodnoty = RuleChoice(group.TypHodnoty);
    imposed.Marze = FieldValue(group.Marze, kCardPercentDecimals);
    imposed.Rabat = FieldValue(group.Rabat, kCardPercentDecimals);
    imposed.SDPH = group.SDPH;
    imposed.Zaok = int(ZaokOf(group.Zaok));
    return imposed;
}

void TItemPriceCalc::TakeImposed(const TGroupImposed& imposed) {
    Prepocitat = imposed.Prepocitat;
    TypHodnoty = imposed.TypHodnoty;
    Marze = imposed.Marze;
    Rabat = imposed.Rabat;
    SDPH = imposed.SDPH;
    Zaok = imposed.Zaok;
}

void TItemPriceCalc::EnterStoredPrices(long double gross, long double net) {
    gross = FieldValue(gross, kItemPriceDecimals);
    net = FieldValue(net, kItemPriceDecimals);
    // The same split by SDPH as in LoadPrices, so SDPH must be set before this is called.
    ProdCena = SDPH ? gross : net;
    PrCenaDruha = SDPH ? net : gross;
}

void TItemPriceCalc::TakeGroupSettings(const TDataSet& group) {
    TakeImposed(GroupImposed(ReadPriceGroupRow(group)));
}

void TItemPriceCalc::ImposeGroupSettings(const TDataSet& group, const TDataSet& item) {
    // The group's SDPH must be taken first, since it decides which stored column becomes ProdCena.
    TakeGroupSettings(group);
    // The stored variant of the group's kind becomes the entered price; the other is re-derived.
    EnterStoredPrices(Float(item, "PrCenaSDPH"), Float(item, "PrCenaBDPH"));
}

void TItemPriceCalc::BuildLevelRows(TDataSet& rules, const TDataSet& item) {
    // The rows are rebuilt from nothing, so no earlier level rows or prices survive.
    mtSezCenHlad.EmptyTable();
    // The rules are copied first: pricing each level moves the rule table's cursor and filter.
    for (rules.First(); !rules.Eof(); rules.Next()) {
        mtSezCenHlad.Append();
        mtSezCenHlad.FieldByName("Zkratka")->SetAsString(rules.FieldByName("Zkratka")->AsString());
        CopyRule(rules, mtSezCenHlad);
        mtSezCenHlad.FieldByName("PrCenaSDPH")->SetAsFloat(0);
        mtSezCenHlad.FieldByName("PrCenaBDPH")->SetAsFloat(0);
        mtSezCenHlad.FieldByName("Delete2")->SetAsBoolean(false);
        mtSezCenHlad.Post();
    }
    const long double rate = Float(item, "SazbaDPH");
    // Pricing reads CenSkupinaId, SDPH, NakCena and ProdCena, so the group and the base prices
    // must be set first. The rate comes from the item row, not from SazbaDPH.
    for (mtSezCenHlad.First(); !mtSezCenHlad.Eof(); mtSezCenHlad.Next()) {
        long double net = 0;
        long double gross = 0;
        if (CalcLevelPrice(CenSkupinaId, mtSezCenHlad.FieldByName("Zkratka")->AsString(), SDPH, NakCena,
                           ProdCena, rate, item, net, gross) != 0)
            continue;
        mtSezCenHlad.Edit();
        mtSezCenHlad.FieldByName("PrCenaBDPH")->SetAsFloat(static_cast<double>(net));
        mtSezCenHlad.FieldByName("PrCenaSDPH")->SetAsFloat(static_cast<double>(gross));
        mtSezCenHlad.Post();
    }
    mtSezCenHlad.First();
}

void TItemPriceCalc::MergeLevelRows(TDataSet& rules) {
    TMemTable& rows = mtSezCenHlad;
    // A group without rules leaves the item with no level rows.
    if (rules.IsEmpty()) {
        rows.EmptyTable();
        return;
    }
    QStringList rowCodes;
    std::vector<TBookmark> rowMarks;
    // Every row is marked for deletion. Codes and bookmarks are kept in row order, so an index
    // from RowsOfRules picks both.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        rowCodes << rows.FieldByName("Zkratka")->AsString();
        rowMarks.push_back(rows.GetBookmark());
        rows.Edit();
        rows.FieldByName("Delete2")->SetAsBoolean(true);
        rows.Post();
    }
    // RowsOfRules walks the rules' cursor itself; the loop below starts again from First.
    const std::vector<qsizetype> rowOf = RowsOfRules(LevelCodes, rowCodes, rules);
    size_t r = 0;
    for (rules.First(); !rules.Eof(); rules.Next(), ++r) {
        const QString code = rules.FieldByName("Zkratka")->AsString();
        // A reused row keeps its prices, since CopyRule does not touch them, so a fixed level
        // keeps what was typed for it.
        if (rowOf[r] >= 0) {
            rows.GotoBookmark(rowMarks[static_cast<size_t>(rowOf[r])]);
            rows.Edit();
        } else {
            rows.Append();
            rows.FieldByName("Zkratka")->SetAsString(code);
            rows.FieldByName("PrCenaSDPH")->SetAsFloat(0);
            rows.FieldByName("PrCenaBDPH")->SetAsFloat(0);
        }
        CopyRule(rules, rows);
        // Each row a rule reaches is unmarked; rows left marked belong to no rule of the new
        // group.
        rows.FieldByName("Delete2")->SetAsBoolean(false);
        rows.Post();
    }
    rows.First();
    // The cursor advances only past kept rows, relying on Delete to move it to the following
    // record.
    while (!rows.Eof()) {
        if (Bool(rows, "Delete2"))
            rows.Delete();
        else
            rows.Next();
    }
    rows.First();
}

void TItemPriceCalc::ClearGroup() {
    CenSkupina.clear();
    CenSkupinaId = 0;
    mtSezCenHlad.EmptyTable();
}

std::vector<TItemLevel> TItemPriceCalc::LevelRows() {
    std::vector<TItemLevel> levels;
    TMemTable& rows = mtSezCenHlad;
    // The position is put back only if RecNo was above 0.
    const int current = rows.RecNo();
    rows.DisableControls();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TItemLevel level = ReadLevelRule(rows);
        level.PrCenaSDPH = rows.FieldByName("PrCenaSDPH")->AsFloat();
        level.PrCenaBDPH = rows.FieldByName("PrCenaBDPH")->AsFloat();
        levels.push_back(level);
    }
    if (current > 0) rows.SetRecNo(current);
    rows.EnableControls();
    return levels;
}

TParamValues TItemPriceCalc::PriceParams() { return ItemPriceValues(SavedPriceRow(*this, LevelRows())); }

// Example: 3 units at net 100 with NakCena 80 give 3 * 20 = 60.
long double TItemPriceCalc::ProfitAtBase(long double n) const { return n * (NetBasePrice() - NakCena); }

long double TItemPriceCalc::ProfitAtLevel(long double n, long double levelNet) const {
    return n * (levelNet - NakCena);
}

// --- the steps without the level list

TPriceGroupRow ReadPriceGroupRow(const TDataSet& group) {
    // The values are read raw; GroupImposed rounds and normalises them.
    TPriceGroupRow row;
    row.ID = Int(group, "ID");
    row.Zkratka = group.FieldByName("Zkratka")->AsString();
    row.Vlastni = Bool(group, "Vlastni");
    row.Prepocitat = Bool(group, "Prepocitat");
    row.TypHodnoty = Int(group, "TypHodnoty");
    row.Marze = group.FieldByName("Marze")->AsFloat();
    row.Rabat = group.FieldByName("Rabat")->AsFloat();
    row.SDPH = Bool(group, "SDPH");
    row.Zaok = Int(group, "Zaok");
    return row;
}

TItemLevel ReadLevelRule(const TDataSet& rules) {
    TItemLevel rule;
    rule.Zkratka = rules.FieldByName("Zkratka")->AsString();
    rule.SDPH = Bool(rules, "SDPH");
    rule.Hodnota = rules.FieldByName("Hodnota")->AsFloat();
    // The stored integers are cast to the level enums as they are.
    rule.TypHodnoty = TLevelValueKind(Int(rules, "TypHodnoty"));
    rule.VychCena = TLevelStartPrice(Int(rules, "VychCena"));
    rule.Zaok = Int(rules, "Zaok");
    rule.Prepocitat = Bool(rules, "Prepocitat");
    return rule;
}

void TItemPriceCalc::LoadPrices(const TItemPriceRow& item) {
    Chyba = item.Chyba;
    Zaok = int(ZaokOf(item.Zaok));
    Prepocitat = item.Prepocitat;
    SazbaDPH = item.SazbaDPH;
    SDPH = item.SDPH;
    NakCena = FieldValue(item.NakCena, kItemPriceDecimals);
    Marze = FieldValue(item.Marze, kCardPercentDecimals);
    Rabat = FieldValue(item.Rabat, kCardPercentDecimals);
    TypHodnoty = RuleChoice(item.TypHodnoty);
    const long double gross = FieldValue(item.PrCenaSDPH, kItemPriceDecimals);
    const long double net = FieldValue(item.PrCenaBDPH, kItemPriceDecimals);
    ProdCena = SDPH ? gross : net;
    PrCenaDruha = SDPH ? net : gross;
}

void TItemPriceCalc::ImposeGroupSettings(const TPriceGroupRow& group, const TItemPriceRow& item) {
    TakeImposed(GroupImposed(group));
    // As in the dataset overload, the group's SDPH is taken before the stored prices are split by
    // it.
    EnterStoredPrices(item.PrCenaSDPH, item.PrCenaBDPH);
}

namespace {

// The item's slot of a fixed level, 1..3, or 0: FindFixedLevelSlot over the stored columns.
int FixedSlotOf(const QStringList& levelCodes, const QString& levelCode, const TItemPriceRow& item) {
    QStringList codes;
    for (const QString& code : item.CenHlad) {
        // The stored codes count only up to the first empty one.
        if (code.isEmpty()) break;
        codes << code;
    }
    // A code EntryOfLevel does not find gives -1, hence 0. A match at index i gives slot i + 1.
    return static_cast<int>(EntryOfLevel(levelCodes, codes, levelCode)) + 1;
}

}  // namespace

std::vector<TItemLevel> TItemPriceCalc::BuildLevels(const std::vector<TItemLevel>& rules,
                                                    const TItemPriceRow& item) const {
    // Prices come from ProdCena, SDPH and NakCena, so LoadPrices or ImposeGroupSettings must run
    // first.
    std::vector<TItemLevel> levels = rules;
    const long double rate = item.SazbaDPH;
    for (TItemLevel& level : levels) {
        // Prices start at 0, so a level without a code, or a fixed level with no slot, stays at 0.
        level.PrCenaSDPH = level.PrCenaBDPH = 0;
        if (level.Zkratka.isEmpty()) continue;
        // A level is priced by its rule, as CalcLevelPrice finds it: each level is a rule's, so that is
        // the first rule of exactly its code, its own unless the group repeats it. Asked for every level
        // of every item a run recalculates.
        const auto found = std::find_if(rules.begin(), rules.end(),
                                        [&level](const TItemLevel& r) { return r.Zkratka == level.Zkratka; });
        // The level is a copy of a rule, so one is always found; were none, the level's own copy is that
        // rule, and never the end of the list.
        const TItemLevel* rule = found != rules.end() ? &*found : &level;
        long double net = 0;
        long double gross = 0;
        // A fixed level takes the prices stored in its slot; a recalculated one is priced by its
        // rule's rounding decimals and the item's rate.
        if (!rule->Prepocitat) {
            const int slot = FixedSlotOf(LevelCodes, level.Zkratka, item);
            if (slot > 0) {
                net = item.PrCenaBDPHSlot[slot - 1];
                gross = item.PrCenaSDPHSlot[slot - 1];
            }
        } else {
            CalcItemLevelPrice(rule->TypHodnoty, rule->Hodnota, rule->VychCena, ProdCena, SDPH, NakCena,
                               ZaokDecimals(ZaokOf(rule->Zaok)), rate, net, gross);
        }
        level.PrCenaBDPH = static_cast<double>(net);
        level.PrCenaSDPH = static_cast<double>(gross);
    }
    return levels;
}

void TItemPriceCalc::RecalcItemPriceLevels(std::vector<TItemLevel>& levels) const {
    for (TItemLevel& level : levels) RecalcLevel(level);
}

void TItemPriceCalc::RecalcLevel(TItemLevel& level) const {
    // This uses SazbaDPH, ProdCena and NakCena of the card, not of any item row.
    const int dr = ZaokDecimals(ZaokOf(level.Zaok));
    long double net = level.PrCenaBDPH;
    long double gross = level.PrCenaSDPH;
    if (level.Prepocitat) {
        CalcItemLevelPrice(level.TypHodnoty, level.Hodnota, level.VychCena, ProdCena, SDPH, NakCena, dr,
                           SazbaDPH, net, gross);
    } else if (level.SDPH) {
        // A fixed level's price was typed in its own kind; only the other one follows the rate.
        net = RoundPrice(TRoundMode::Nearest, static_cast<uint8_t>(dr),
                         CalcVat(true, TVatKind::Net, gross, SazbaDPH));
    } else {
        gross = RoundPrice(TRoundMode::Nearest, static_cast<uint8_t>(dr),
                           CalcVat(false, TVatKind::Gross, net, SazbaDPH));
    }
    level.PrCenaBDPH = static_cast<double>(net);
    level.PrCenaSDPH = static_cast<double>(gross);
}

void TItemPriceCalc::FixedLevelSlots(const std::vector<TItemLevel>& levels, TFixedLevelSlot (&fixed)[3]) {
    // All three slots are cleared first, so any slot no fixed level reaches ends up empty.
    for (TFixedLevelSlot& slot : fixed) slot = TFixedLevelSlot();
    int filled = 0;
    for (const TItemLevel& level : levels) {
        // Fixed levels fill the slots in order, and any beyond the third are dropped. Example: A
        // fixed, B recalculated, C fixed give slots A, C and an empty third.
        if (filled == kFixedSlots) break;
        if (level.Prepocitat) continue;
        fixed[filled++] = {level.PrCenaSDPH, level.PrCenaBDPH, level.SDPH, level.Zkratka};
    }
}
