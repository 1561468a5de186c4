#include "pricelist/PriceRules.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/Informace.h"
#include "core/ValueLimits.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/text/Currency.h"
#include "platform/text/JetText.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/Rounding.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/PriceListUi.h"

namespace {

const char* const kZaokTexts[] = {"nezaokrouhlovat", "na koruny", "na desetníky"};
const char* const kLevelKindTexts[] = {"sleva", "marže", "rabat"};
const char* const kLevelStartTexts[] = {"zákl. prodejní", "nákupní"};
// The rule that derives an item's or a price group's base sale price from the purchase price.
const char* const kValueRuleTexts[] = {"pevné marže", "pevného rabatu"};

}  // namespace

TZaok ZaokOf(int stored) {
    switch (TZaok(stored)) {
        case TZaok::None:
        case TZaok::Crowns:
        case TZaok::Tenths:
            return TZaok(stored);
    }
    return TZaok::None;
}

int ZaokDecimals(TZaok zaok) {
    switch (zaok) {
        case TZaok::None:
            break;
        case TZaok::Crowns:
            return 0;
        case TZaok::Tenths:
            return 1;
    }
    return 4;
}

QStringList ZaokTexts() { return TextsOf(kZaokTexts); }

QStringList LevelKindTexts() { return TextsOf(kLevelKindTexts); }

QStringList LevelStartTexts() { return TextsOf(kLevelStartTexts); }

QStringList ValueRuleTexts() { return TextsOf(kValueRuleTexts); }

long double CalcVat(bool withVat, TVatKind kind, long double price, long double rate) {
    // The VAT share of a gross price is rounded to four decimals (21 % gives 0.1736), so a gross
    // price of 121 has a net price of 99.9944 and not 100; stored prices depend on it.
    long double coefficient = 0;
    if (rate != 0)
        coefficient = withVat ? RoundPrice(TRoundMode::Nearest, 4, rate / (rate + 100)) : rate / 100;

    const long double vat = price * coefficient;
    const long double net = withVat ? price - vat : price;
    const long double gross = withVat ? price : price + vat;
    switch (kind) {
        case TVatKind::Net:
            return net;
        case TVatKind::Gross:
            return gross;
        case TVatKind::Amount:
            return vat;
    }
    return 0;
}

long double RoundPrice(TRoundMode mode, uint8_t decimals, long double value) {
    if (mode == TRoundMode::Keep) return value;

    // The power is a 32-bit integer that wraps on overflow; only 0 to 4 decimals occur.
    uint32_t power = 1;
    for (int i = 0; i < decimals; ++i) power *= 10;
    const long double p = static_cast<int32_t>(power);

    const long double t = value * p;
    long double w = TruncWhole(t);
    const long double f = std::fabs(t - w);
    const long double away = value >= 0 ? 1 : -1;

    if (mode == TRoundMode::Nearest) {
        // The fraction is first rounded to a tenth, through a double and an extended division by 0.1
        // with ties to even. That makes 0.45 and above count as a half (0.1 in extended precision is
        // slightly above a tenth, the double of 0.45 slightly above 0.45), so 0.45 rounds up while
        // 0.44 truncates. Prices rounded this way are stored, so the steps must stay as they are.
        const double fraction = static_cast<double>(f);
        const long double tenths = NearestWholeEven(fraction / 0.1L) * 0.1L;
        if (tenths >= 0.5L) w += away;
    } else if (mode == TRoundMode::AwayFromZero) {
        if (f > 1e-7L) w += away;
    }
    // A negative value that rounds to nothing would come back as a negative zero, which prints
    // with a minus sign; adding zero turns it into a plain zero without changing any other value.
    return w / p + 0.0L;
}

void CalcRuleLevelPrice(TLevelValueKind typHodnoty, long double hodnota, long double startPrice,
                        bool startWithVat, int decimals, long double vatRate, long double& net,
                        long double& gross) {
    const long double s = startPrice;
    const long double h = hodnota;
    long double q = 0;
    switch (typHodnoty) {
        case TLevelValueKind::Discount:
            q = s - s * h / 100;
            break;
        case TLevelValueKind::Margin:
            q = (h + 100) * s / 100;
            break;
        case TLevelValueKind::Rabat:
            // A rabat of the whole price has no price to scale up to; zero instead of a division by zero.
            q = h == 100 ? 0 : s * 100 / (100 - h);
            break;
        default:
            net = 0;
            gross = 0;
            return;
    }

    // The price of the start's own kind is rounded first and the other derived from the rounded one,
    // so the pair always agrees with what CalcVat gives for the displayed price.
    const auto d = static_cast<uint8_t>(decimals);
    if (startWithVat) {
        gross = RoundPrice(TRoundMode::Nearest, d, q);
        net = RoundPrice(TRoundMode::Nearest, d, CalcVat(true, TVatKind::Net, gross, vatRate));
    } else {
        net = RoundPrice(TRoundMode::Nearest, d, q);
        gross = RoundPrice(TRoundMode::Nearest, d, CalcVat(false, TVatKind::Gross, net, vatRate));
    }
}

void CalcItemLevelPrice(TLevelValueKind typHodnoty, long double hodnota, TLevelStartPrice vychCena,
                        long double salePrice, bool saleWithVat, long double purchasePrice, int decimals,
                        long double vatRate, long double& net, long double& gross) {
    switch (vychCena) {
        case TLevelStartPrice::Sale:
            CalcRuleLevelPrice(typHodnoty, hodnota, salePrice, saleWithVat, decimals, vatRate, net, gross);
            return;
        case TLevelStartPrice::Purchase:
            CalcRuleLevelPrice(typHodnoty, hodnota, purchasePrice, false, decimals, vatRate, net, gross);
            return;
    }
    net = 0;
    gross = 0;
}

namespace {

TPriceRuleData g_data;

template <typename T>
T& Need(T* component) {
    if (!component) throw std::logic_error("price rules used before the main window handed over its data");
    return *component;
}

QString SlotField(const char* name, int slot) { return QString::fromLatin1(name) + QString::number(slot); }

// The stored levels' codes in stored order, read with the rules by LoadPriceGroupRules: every rule and
// slot the rules find afterwards is matched to its level through them.
QStringList g_levelCodes;

// Puts the rules, filtered to one group, on the rule of the level a code names (EntryOfLevel): the rule
// spelled as the level first, which a single seek finds, else a walk over the group's few rules for one
// whose code names the same level. False, the rules left where they stood, when the level has no rule of
// the group. Asked for every level of every item a print prices.
bool LocateRule(TDataSet& rules, const QString& levelCode) {
    if (levelCode.isEmpty()) return false;
    const QString spelled = LevelSpelling(g_levelCodes, levelCode);
    if (rules.Locate("Zkratka", spelled)) return true;
    const TBookmark here = rules.GetBookmark();
    const TField* zkratka = rules.FieldByName("Zkratka");
    const qsizetype level = CodeEntry(g_levelCodes, levelCode);
    for (rules.First(); !rules.Eof(); rules.Next()) {
        const QString code = zkratka->AsString();
        if (SameCode(code, levelCode) && CodeEntry(g_levelCodes, code) == level) return true;
    }
    if (rules.BookmarkValid(here)) rules.GotoBookmark(here);
    return false;
}

}  // namespace

qsizetype CodeEntry(const QStringList& levelCodes, const QString& code) {
    if (code.isEmpty()) return -1;
    // The exact code is the common case, and the cheap one: the collation is asked only when it fails.
    if (const qsizetype exact = levelCodes.indexOf(code); exact >= 0) return exact;
    for (qsizetype i = 0; i < levelCodes.size(); ++i)
        if (SameCode(levelCodes[i], code)) return i;
    return -1;
}

qsizetype EntryOfLevel(const QStringList& levelCodes, const QStringList& entries, const QString& code) {
    if (code.isEmpty()) return -1;
    const qsizetype level = CodeEntry(levelCodes, code);
    const QString& spelled = level < 0 ? code : levelCodes[level];
    if (const qsizetype exact = entries.indexOf(spelled); exact >= 0) return exact;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (SameCode(entries[i], code) && CodeEntry(levelCodes, entries[i]) == level) return i;
    return -1;
}

QString LevelSpelling(const QStringList& levelCodes, const QString& code) {
    const qsizetype level = CodeEntry(levelCodes, code);
    return level < 0 ? code : levelCodes[level];
}

QStringList StoredLevelCodes(TADOConnection& con) {
    QStringList codes;
    const std::unique_ptr<TRowset> rows = con.OpenRowset("SELECT Zkratka FROM CenHlad ORDER BY ID");
    for (size_t r = 0; r < rows->RowCount(); ++r) codes << rows->Value(r, 0).toString();
    return codes;
}

const QStringList& LoadedLevelCodes() { return g_levelCodes; }

void SetPriceRuleData(const TPriceRuleData& data) {
    g_data = data;
    g_levelCodes.clear();
}

const TPriceRuleData& PriceRuleData() { return g_data; }

void CreatePriceRuleTables(TMemTable& mtCenSkupPol, TMemTable& mtCenSkup) {
    mtCenSkupPol.Close();
    TFieldDefs& rules = mtCenSkupPol.FieldDefs();
    rules.Clear();
    rules.Add("IDCenSkup", ftInteger);
    rules.Add("Hodnota", ftFloat);
    rules.Add("TypHodnoty", ftInteger);
    rules.Add("VychCena", ftInteger);
    rules.Add("Prevzato", ftBoolean);
    rules.Add("Zaok", ftInteger);
    rules.Add("Prepocitat", ftBoolean);
    rules.Add("SDPH", ftBoolean);
    rules.Add("Zkratka", ftString, 10);
    mtCenSkupPol.CreateTable();

    mtCenSkup.Close();
    TFieldDefs& groups = mtCenSkup.FieldDefs();
    groups.Clear();
    groups.Add("ID", ftInteger);
    groups.Add("Popis", ftString, 50);
    groups.Add("SDPH", ftBoolean);
    groups.Add("Prepocitat", ftBoolean);
    groups.Add("Zkratka", ftString, 10);
    groups.Add("Zaok", ftInteger);
    groups.Add("Vlastni", ftBoolean);
    groups.Add("TypHodnoty", ftInteger);
    groups.Add("Marze", ftFloat);
    groups.Add("Rabat", ftFloat);
    mtCenSkup.CreateTable();
}

int CalcLevelPrice(int groupId, const QString& levelCode, bool baseWithVat, long double purchasePrice,
                   long double basePrice, long double vatRate, const TDataSet& item, long double& net,
                   long double& gross) {
    if (levelCode.isEmpty()) return -1;
    TMemTable& rules = Need(g_data.mtCenSkupPol);
    // A card that has finished with the rules closes the table; pricing after that finds no rule
    // instead of failing on a closed table, and the caller falls back as for any missing rule.
    if (!rules.Active()) return -1;

    // The filter stays on the group afterwards: the cards walk the group's rules right after.
    FilterRulesToGroup(rules, groupId);
    if (!LocateRule(rules, levelCode)) return -1;

    long double levelNet = 0;
    long double levelGross = 0;
    if (!rules.FieldByName("Prepocitat")->AsBoolean()) {
        // A fixed level's prices are typed on the item; they are taken as stored.
        const int slot = FindFixedLevelSlot(levelCode, item);
        if (slot > 0) {
            levelNet = item.FieldByName(SlotField("PrCenaBDPH", slot))->AsFloat();
            levelGross = item.FieldByName(SlotField("PrCenaSDPH", slot))->AsFloat();
        }
    } else {
        const auto kind = TLevelValueKind(rules.FieldByName("TypHodnoty")->AsInteger());
        const auto start = TLevelStartPrice(rules.FieldByName("VychCena")->AsInteger());
        const int decimals = ZaokDecimals(ZaokOf(rules.FieldByName("Zaok")->AsInteger()));
        CalcItemLevelPrice(kind, rules.FieldByName("Hodnota")->AsFloat(), start, basePrice, baseWithVat,
                           purchasePrice, decimals, vatRate, levelNet, levelGross);
    }
    net = levelNet;
    gross = levelGross;
    return 0;
}

void FilterRulesToGroup(TDataSet& rules, int groupId) {
    // The rules are only ever refilled through LoadPriceGroupRules, which drops the filter, so a
    // filter still standing on the group still shows exactly its rules.
    const QString filter = QStringLiteral("IDCenSkup = ") + QString::number(groupId);
    if (rules.Filtered() && rules.Filter() == filter) return;
    rules.SetFilter(filter);
    rules.SetFiltered(true);
}

int FindFixedLevelSlot(const QString& levelCode, const TDataSet& item) {
    QStringList codes;
    for (int slot = 1; slot <= 3; ++slot) {
        // Slots are filled from the first; an empty one ends the item's list of fixed levels.
        const QString code = item.FieldByName(SlotField("CenHlad", slot))->AsString();
        if (code.isEmpty()) break;
        codes << code;
    }
    return static_cast<int>(EntryOfLevel(g_levelCodes, codes, levelCode)) + 1;
}

namespace {

const char* const kFaultHeading = "Zjištěna nekonzistence v databázi:";
const char* const kFaultGroup = "Cenová skupina \"%1\"";
const char* const kFaultMissingLevel = "cenová hladina \"%1\" neexistuje v seznamu cenových hladin";
const char* const kFaultTakenOver =
    "cenová hladina \"%1\" - přebírá hodnoty z původní cen. hladiny, ale některý parametr neodpovídá";
const char* const kFaultLine = "• %1";
const char* const kFaultSentence = "%1: %2.";
const char* const kFaultFooter = "Nelze pokračovat, nejprve opravte cenovou skupinu!";

void Reopen(TADOQuery& query, const QString& sql) {
    query.Close();
    query.SetSQL(sql);
    query.Open();
}

void CopyFields(const TDataSet& from, TDataSet& to, std::initializer_list<const char*> names) {
    for (const char* name : names) to.FieldByName(name)->SetValue(from.FieldByName(name)->Value());
}

// Empties a memory table and drops any filter a previous user left on it.
void Restart(TMemTable& table) {
    table.Close();
    table.SetFilter(QString());
    table.SetFiltered(false);
    table.Open();
}

}  // namespace

void LoadPriceGroupRules(int groupId) {
    TMemTable& rules = Need(g_data.mtCenSkupPol);
    TADOQuery& query = Need(g_data.adqAgendaFree1);
    Restart(rules);

    // Within a group the rules come in the order they were written, so the slot a fixed level
    // takes on the item and the order of the level rows never depend on the engine.
    Reopen(query, groupId == 0 ? QStringLiteral("SELECT * FROM CenSkupPol ORDER BY IDCenSkup, ID")
                               : "SELECT * FROM CenSkupPol WHERE IDCenSkup = " + QString::number(groupId) +
                                     " ORDER BY ID");
    for (query.First(); !query.Eof(); query.Next()) {
        rules.Append();
        CopyFields(query, rules,
                   {"IDCenSkup", "Hodnota", "TypHodnoty", "VychCena", "Prevzato", "Zaok", "Prepocitat",
                    "SDPH", "Zkratka"});
        rules.Post();
    }
    query.Close();
    g_levelCodes = StoredLevelCodes(*query.Connection());
}

void LoadPriceGroups() {
    TMemTable& groups = Need(g_data.mtCenSkup);
    TADOQuery& query = Need(g_data.adqAgendaFree1);
    Restart(groups);

    Reopen(query, "SELECT * FROM CenSkup ORDER BY Zkratka");
    for (query.First(); !query.Eof(); query.Next()) {
        groups.Append();
        CopyFields(query, groups,
                   {"ID", "Popis", "Marze", "SDPH", "Prepocitat", "Zkratka", "Zaok", "Vlastni", "TypHodnoty",
                    "Rabat"});
        groups.Post();
    }
    query.Close();
}

int FindPriceLevelId(const QString& code) {
    TADOQuery& levels = Need(g_data.adqCenHlad);
    Reopen(levels, "SELECT * FROM CenHlad");
    const int id = LocatePriceLevel(levels, code);
    return id == 0 ? -1 : id;
}

int LocatePriceLevel(TDataSet& levels, const QString& code) {
    if (code.isEmpty() || !levels.Active() || levels.IsEmpty()) return 0;
    const TBookmark here = levels.GetBookmark();
    levels.DisableControls();
    std::vector<TStoredCode> stored;
    for (levels.First(); !levels.Eof(); levels.Next())
        stored.push_back({levels.FieldByName("ID")->AsInteger(), levels.FieldByName("Zkratka")->AsString()});
    std::sort(stored.begin(), stored.end(),
              [](const TStoredCode& a, const TStoredCode& b) { return a.Id < b.Id; });
    int found = LevelNamedBy(stored, code);
    if (found == 0 || !levels.Locate("ID", found)) {
        found = 0;
        if (levels.BookmarkValid(here)) levels.GotoBookmark(here);
    }
    levels.EnableControls();
    return found;
}

int FindPriceGroupId(const QString& code) {
    TADOQuery& groups = Need(g_data.adqCenSkup);
    Reopen(groups, "SELECT * FROM CenSkup");
    const int id = LocatePriceGroup(groups, code);
    return id == 0 ? -1 : id;
}

int LocatePriceGroup(TDataSet& groups, const QString& code) {
    if (code.isEmpty() || !groups.Active() || groups.IsEmpty()) return 0;
    const TField* id = groups.FieldByName("ID");
    const TField* zkratka = groups.FieldByName("Zkratka");
    const TBookmark here = groups.GetBookmark();
    groups.DisableControls();
    int found = 0;
    for (groups.First(); !groups.Eof(); groups.Next()) {
        const int key = id->AsInteger();
        if ((found == 0 || key < found) && SameCode(zkratka->AsString(), code)) found = key;
    }
    if (found == 0 || !groups.Locate("ID", found)) {
        found = 0;
        if (groups.BookmarkValid(here)) groups.GotoBookmark(here);
    }
    groups.EnableControls();
    return found;
}

int LevelNamedBy(const std::vector<TStoredCode>& levels, const QString& code) {
    QStringList codes;
    for (const TStoredCode& level : levels) codes << level.Zkratka;
    const qsizetype entry = CodeEntry(codes, code);
    return entry < 0 ? 0 : levels[static_cast<size_t>(entry)].Id;
}

void GetPriceGroupAbbrev(int groupId, bool queryOpen, QString& code) {
    code.clear();
    TADOQuery& groups = Need(g_data.adqCenSkup);
    if (!queryOpen) Reopen(groups, "SELECT * FROM CenSkup");
    if (groups.Locate("ID", groupId)) code = groups.FieldByName("Zkratka")->AsString();
}

TLevelSettings LevelSettingsOf(const std::function<QVariant(const char* column)>& valueOf) {
    TLevelSettings s;
    s.Zkratka = valueOf("Zkratka").toString();
    s.Hodnota = valueOf("Hodnota").toDouble();
    s.TypHodnoty = valueOf("TypHodnoty").toInt();
    s.VychCena = valueOf("VychCena").toInt();
    s.Zaok = valueOf("Zaok").toInt();
    s.Prepocitat = valueOf("Prepocitat").toBool();
    s.SDPH = valueOf("SDPH").toBool();
    return s;
}

bool SameValues(const TLevelSettings& a, const TLevelSettings& b) {
    return a.Hodnota == b.Hodnota && a.TypHodnoty == b.TypHodnoty && a.VychCena == b.VychCena &&
           a.Zaok == b.Zaok && a.Prepocitat == b.Prepocitat && a.SDPH == b.SDPH;
}

TPriceLevelMap::TPriceLevelMap(const std::vector<TLevelSettings>& levels) {
    levels_.reserve(static_cast<qsizetype>(levels.size()));
    for (const TLevelSettings& level : levels)
        if (!levels_.contains(level.Zkratka)) levels_.insert(level.Zkratka, level);
}

const TLevelSettings* TPriceLevelMap::Find(const QString& code) const {
    const auto found = levels_.constFind(code);
    return found == levels_.constEnd() ? nullptr : &found.value();
}

TRuleFault RuleFault(const TGroupRule& rule, const TPriceLevelMap& levels) {
    if (rule.GroupCode.isEmpty()) return TRuleFault::None;  // the rule of a deleted group prices nothing
    // Codes are stored upper-cased by the cards, so a rule that differs from its level in letter case
    // has been written around them: it counts as a missing level here.
    const TLevelSettings* level = levels.Find(rule.Settings.Zkratka);
    if (level == nullptr) return TRuleFault::MissingLevel;
    if (!rule.Prevzato) return TRuleFault::None;
    return SameValues(rule.Settings, *level) ? TRuleFault::None : TRuleFault::TakenOverDiffers;
}

namespace {

QString RuleFaultDetail(const TGroupRule& rule, TRuleFault fault) {
    return QString::fromUtf8(fault == TRuleFault::MissingLevel ? kFaultMissingLevel : kFaultTakenOver)
        .arg(rule.Settings.Zkratka);
}

}  // namespace

QStringList RuleFaultLines(const TGroupRule& rule, TRuleFault fault) {
    if (fault == TRuleFault::None) return {};
    return {QString::fromUtf8(kFaultGroup).arg(rule.GroupCode),
            QString::fromUtf8(kFaultLine).arg(RuleFaultDetail(rule, fault))};
}

QString RuleFaultSentence(const TGroupRule& rule, TRuleFault fault) {
    if (fault == TRuleFault::None) return {};
    return QString::fromUtf8(kFaultSentence)
        .arg(QString::fromUtf8(kFaultGroup).arg(rule.GroupCode), RuleFaultDetail(rule, fault));
}

bool CheckPriceGroups() {
    TADOQuery& rules = Need(g_data.adqAgendaFree1);
    TADOQuery& levels = Need(g_data.adqCenHlad);
    TADOQuery& groups = Need(g_data.adqCenSkup);

    // Only the first fault is reported; reading the rules in the order they were written makes it
    // the same fault on every engine and every run.
    Reopen(rules, "SELECT * FROM CenSkupPol ORDER BY ID");
    if (rules.IsEmpty()) {
        rules.Close();
        return false;
    }
    Reopen(levels, "SELECT * FROM CenHlad");
    auto settingsOf = [](const TADOQuery& row) {
        return LevelSettingsOf([&](const char* column) { return row.FieldByName(column)->Value(); });
    };
    std::vector<TLevelSettings> levelSettings;
    for (levels.First(); !levels.Eof(); levels.Next()) levelSettings.push_back(settingsOf(levels));
    const TPriceLevelMap levelMap(levelSettings);

    QStringList fault;
    for (rules.First(); !rules.Eof() && fault.isEmpty(); rules.Next()) {
        TGroupRule rule;
        GetPriceGroupAbbrev(rules.FieldByName("IDCenSkup")->AsInteger(), groups.Active(), rule.GroupCode);
        rule.Prevzato = rules.FieldByName("Prevzato")->AsBoolean();
        rule.Settings = settingsOf(rules);
        fault = RuleFaultLines(rule, RuleFault(rule, levelMap));
    }
    levels.Close();
    rules.Close();
    groups.Close();
    if (fault.isEmpty()) return false;

    ShowInformationLines(QStringList{QString::fromUtf8(kFaultHeading)} << fault << QString()
                                                                       << QString::fromUtf8(kFaultFooter));
    return true;
}

// ---- what the cards store --------------------------------------------------------------------------

namespace {

const char* const kNotAChoice = "Hodnota není mezi volbami karty (%1).";
const char* const kNumberedChoice = "%1 = %2";
const char* const kLetterChoice = "„%1“ = %2";
const char* const kEmptyChoice = "prázdná = %1";
const char* const kNoBasicGroup = "List nemá základní skupinu, do které program dává nové položky.";
const char* const kBasicGroups = "List má %1 základní skupiny, smí mít jen jednu.";
// Why an item's stored prices are refused: the item card would derive from them a price it cannot
// store. %1 the price derived, %2 why it cannot be stored.
const char* const kDerivedWithVat = "Karta položky z ní dopočítá cenu s daní: %1";
const char* const kDerivedWithoutVat = "Karta položky z ní dopočítá cenu bez daně: %1";
const char* const kDerivedFromMargin =
    "Karta položky z nákupní ceny a pevné marže vypočte základní prodejní cenu: %1";
const char* const kDerivedFromRabat =
    "Karta položky z nákupní ceny a pevného rabatu vypočte základní prodejní cenu: %1";

// A stored value as a card reads it into a number: empty as 0. Nothing when it is no number at
// all, which is the stored-value gate's to refuse.
std::optional<long double> CardNumber(const TStoredRow& row, const char* column) {
    const QVariant value = row(column);
    if (!value.isValid() || value.isNull()) return 0.0L;
    if (!IsNumberValue(value)) return std::nullopt;
    return static_cast<long double>(value.toDouble());
}

// How a card's percentage field holds the stored value (rounded to its decimals, half away from zero)
// against what the field may hold: the field refuses a value past its limits when it is to take it.
TNumberFault CardPercentFault(TValueKind kind, long double stored) {
    const TNumberRule rule = NumberRuleOf(kind, kCardPercentDecimals);
    if (!std::isfinite(stored)) return TNumberFault::NotANumber;
    const long double held = FieldValue(stored, kCardPercentDecimals);
    if (held > *rule.Maximum) return TNumberFault::AboveMaximum;
    if (held < *rule.Minimum) return TNumberFault::BelowMinimum;
    return TNumberFault::None;
}

// The card's own sentence for a percentage its field cannot hold; a number past every amount the
// program holds, or none at all, is told as such.
QString CardPercentText(TValueKind kind, TNumberFault fault, long double stored) {
    if (fault == TNumberFault::NotANumber || !Currency::InRange(stored)) {
        if (const std::optional<QString> general = NumberFault(kind, stored)) return *general;
    }
    return NumberFaultText(fault, NumberRuleOf(kind, kCardPercentDecimals), QString());
}

// A margin and a rabat as the group card's or the item card's fields hold them. The group's rabat
// has its own sentences: the card has always told it so.
void CheckCardPercents(const TStoredRow& row, bool groupCard, std::vector<TStoredFault>& faults) {
    if (const std::optional<long double> marze = CardNumber(row, "Marze")) {
        const TNumberFault fault = CardPercentFault(TValueKind::Percent, *marze);
        if (fault != TNumberFault::None)
            faults.push_back({"Marze", CardPercentText(TValueKind::Percent, fault, *marze)});
    }
    if (const std::optional<long double> rabat = CardNumber(row, "Rabat")) {
        const TNumberFault fault = CardPercentFault(TValueKind::Rabat, *rabat);
        if (fault == TNumberFault::None) return;
        const TNumberRule rule = NumberRuleOf(TValueKind::Rabat, kCardPercentDecimals);
        QString why = CardPercentText(TValueKind::Rabat, fault, *rabat);
        if (groupCard && fault == TNumberFault::AboveMaximum) why = QString::fromUtf8(kGroupRabatTooHigh);
        if (groupCard && fault == TNumberFault::BelowMinimum)
            why = QString::fromUtf8(kGroupRabatTooLow).arg(FormatFloat(",0.00", *rule.Minimum));
        faults.push_back({"Rabat", why});
    }
}

// The prices the item card derives from an item's stored ones, each of which it must be able to
// store: the other VAT kind of the entered base sale price, and, while the card recalculates the
// sale price from the purchase price, both kinds of the price its fixed rule makes. Asked only of
// prices, a rate and percentages that the card can hold at all; the rest is refused before.
void CheckDerivedPrices(const TStoredRow& row, std::vector<TStoredFault>& faults) {
    const auto nakCena = CardNumber(row, "NakCena"), gross = CardNumber(row, "PrCenaSDPH"),
               net = CardNumber(row, "PrCenaBDPH"), rate = CardNumber(row, "SazbaDPH"),
               marze = CardNumber(row, "Marze"), rabat = CardNumber(row, "Rabat"),
               zaok = CardNumber(row, "Zaok"), rule = CardNumber(row, "TypHodnoty");
    if (!nakCena || !gross || !net || !rate || !marze || !rabat || !zaok || !rule) return;
    for (const long double price : {*nakCena, *gross, *net})
        if (!Currency::InRange(price)) return;
    if (NumberFault(TValueKind::VatRate, *rate) || *zaok != std::trunc(*zaok) || *rule != std::trunc(*rule))
        return;
    const bool sdph = row("SDPH").toBool();
    const int zaokValue = static_cast<int>(*zaok);
    const long double entered = FieldValue(sdph ? *gross : *net, kItemPriceDecimals);
    const long double second = SecondBasePrice(entered, sdph, *rate, zaokValue);
    if (!Currency::InRange(second))
        faults.push_back(
            {sdph ? "PrCenaSDPH" : "PrCenaBDPH",
             QString::fromUtf8(sdph ? kDerivedWithoutVat : kDerivedWithVat).arg(AmountRangeText(second))});
    if (!row("Prepocitat").toBool()) return;
    const bool byRabat = static_cast<int>(*rule) == static_cast<int>(TItemValueRule::FixedRabat);
    const long double marzeHeld = FieldValue(*marze, kCardPercentDecimals);
    const long double rabatHeld = FieldValue(*rabat, kCardPercentDecimals);
    if (CardPercentFault(byRabat ? TValueKind::Rabat : TValueKind::Percent, byRabat ? *rabat : *marze) !=
        TNumberFault::None)
        return;
    const long double saleNet =
        SaleNetFromPurchase(byRabat ? TItemValueRule::FixedRabat : TItemValueRule::FixedMargin,
                            FieldValue(*nakCena, kItemPriceDecimals), marzeHeld, rabatHeld, zaokValue);
    const TBasePrices sale = BasePricesOfNet(saleNet, sdph, *rate, zaokValue);
    for (const long double price : {sale.Entered, sale.Second}) {
        if (Currency::InRange(price)) continue;
        faults.push_back(
            {byRabat ? "Rabat" : "Marze", QString::fromUtf8(byRabat ? kDerivedFromRabat : kDerivedFromMargin)
                                              .arg(AmountRangeText(price))});
        return;
    }
}

// A number stored for a choice box is the choice's place in it. An empty value reads as the first
// choice, as every reader takes it; a value that is no number at all is the stored-value gate's to
// refuse.
void CheckChoice(const TStoredRow& row, const char* column, const QStringList& texts,
                 std::vector<TStoredFault>& faults) {
    const QVariant value = row(column);
    if (!value.isValid() || value.isNull() || !IsNumberValue(value)) return;
    const double stored = value.toDouble();
    if (stored == std::trunc(stored) && stored >= 0 && stored < texts.size()) return;
    QStringList choices;
    for (qsizetype i = 0; i < texts.size(); ++i)
        choices << QString::fromUtf8(kNumberedChoice).arg(i).arg(texts[i]);
    faults.push_back({column, QString::fromUtf8(kNotAChoice).arg(choices.join(QStringLiteral(", ")))});
}

// The availability is stored as the letter of its choice, exactly as the card writes it.
void CheckAvailability(const TStoredRow& row, std::vector<TStoredFault>& faults) {
    const QVariant value = row("Dostupnost");
    if (!value.isValid() || value.isNull()) return;
    const QString code = value.toString();
    if (AvailabilityCode(AvailabilityPosition(code)) == code) return;
    const QStringList texts = AvailabilityTexts();
    QStringList choices{QString::fromUtf8(kEmptyChoice).arg(texts.value(0))};
    for (qsizetype i = 1; i < texts.size(); ++i)
        choices << QString::fromUtf8(kLetterChoice).arg(AvailabilityCode(static_cast<int>(i)), texts[i]);
    faults.push_back({"Dostupnost", QString::fromUtf8(kNotAChoice).arg(choices.join(QStringLiteral(", ")))});
}

}  // namespace

std::vector<TStoredFault> PriceLevelFaults(const TStoredRow& row) {
    std::vector<TStoredFault> faults;
    static const QStringList kinds = LevelKindTexts(), starts = LevelStartTexts(), roundings = ZaokTexts();
    CheckChoice(row, "TypHodnoty", kinds, faults);
    CheckChoice(row, "VychCena", starts, faults);
    CheckChoice(row, "Zaok", roundings, faults);
    // A fixed level has no value that prices anything. A recalculated one must leave a price: a
    // discount of more than the whole price gives a negative price, and so does a rabat of more
    // than it (it divides by a negative share); the whole price as either prices to 0.
    if (!row("Prepocitat").toBool()) return faults;
    const QVariant hodnota = row("Hodnota");
    if (!IsNumberValue(hodnota)) return faults;
    const auto value = static_cast<long double>(hodnota.toDouble());
    // Only a value above the whole price has the card's own sentence; one below what a field holds
    // is told as any number past its limit.
    auto percentFault = [&](TValueKind kind, const char* tooHigh) {
        const std::optional<QString> fault = NumberFault(kind, value);
        if (fault) faults.push_back({"Hodnota", value > 100 ? QString::fromUtf8(tooHigh) : *fault});
    };
    switch (TLevelValueKind(row("TypHodnoty").toInt())) {
        case TLevelValueKind::Discount:
            percentFault(TValueKind::Discount, kSlevaTooHigh);
            break;
        case TLevelValueKind::Rabat:
            percentFault(TValueKind::Rabat, kRabatTooHigh);
            break;
        case TLevelValueKind::Margin:
            break;
    }
    return faults;
}

std::vector<TStoredFault> LevelRuleFaults(const TStoredRow& row) {
    // A rule holds a level's values for one group, edited in the level's own card.
    return PriceLevelFaults(row);
}

namespace {

// The choices a price group and an item share: an item derives its base sale price by the same two
// rules a price group imposes.
void CheckValueRuleChoices(const TStoredRow& row, std::vector<TStoredFault>& faults) {
    static const QStringList rules = ValueRuleTexts(), roundings = ZaokTexts();
    CheckChoice(row, "TypHodnoty", rules, faults);
    CheckChoice(row, "Zaok", roundings, faults);
}

}  // namespace

std::vector<TStoredFault> PriceGroupFaults(const TStoredRow& row) {
    std::vector<TStoredFault> faults;
    CheckValueRuleChoices(row, faults);
    // The margin and the rabat are held to their fields whatever "vlastní nastavení" says: unticking
    // it imposes them on every item of the group.
    CheckCardPercents(row, true, faults);
    return faults;
}

std::vector<TStoredFault> ItemFaults(const TStoredRow& row) {
    std::vector<TStoredFault> faults;
    CheckValueRuleChoices(row, faults);
    CheckCardPercents(row, false, faults);
    CheckAvailability(row, faults);
    // A price derived from values already refused says nothing new.
    if (faults.empty()) CheckDerivedPrices(row, faults);
    return faults;
}

QString FixedRulesFault(int fixedRules) {
    return fixedRules > kMaxFixedRules ? QString::fromUtf8(kTooManyFixedLevels) : QString();
}

QString BasicGroupsFault(int basicGroups) {
    if (basicGroups == 1) return QString();
    if (basicGroups == 0) return QString::fromUtf8(kNoBasicGroup);
    return QString::fromUtf8(kBasicGroups).arg(basicGroups);
}

bool SameCode(const QString& a, const QString& b) { return CompareJetText(a, b) == 0; }
