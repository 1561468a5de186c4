#include "pricelist/GroupPurchasePricing.h"

#include <QHash>
#include <algorithm>
#include <memory>

#include "core/MainData.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Parameters.h"
#include "platform/db/Rowset.h"
#include "pricelist/KartaZasobyCena.h"

namespace {

// An item's own settings, as a group would find them to write its own over. The item's price kind and
// rounding are not read: Hidden leaves them out of every comparison.
TGroupImposed OwnSettings(const TItemPricing& item) {
    TGroupImposed own;
    own.Prepocitat = item.Prepocitat;
    own.TypHodnoty = RuleChoice(item.TypHodnoty);
    own.Marze = item.Marze;
    own.Rabat = item.Rabat;
    return own;
}

// The settings an item is recalculated with under a group: what the group imposes where it takes the
// item's own away, else the item's.
TGroupImposed Applied(const TItemPricing& item, const TGroupState& group) {
    if (!group.Exists || group.Pricing.Vlastni) return OwnSettings(item);
    return static_cast<const TGroupImposed&>(group.Pricing);
}

// What of the settings a group imposes a user without the purchase-price right cannot see, as the
// cards hold it: the price kind and the rounding are on his card to see and set, so they are blanked.
// Every other setting counts, one added later too, unless it is named here.
TGroupImposed Hidden(TGroupImposed settings) {
    settings.SDPH = false;
    settings.Zaok = 0;
    settings.Marze = FieldValue(settings.Marze, kCardPercentDecimals);
    settings.Rabat = FieldValue(settings.Rabat, kCardPercentDecimals);
    return settings;
}

// Whether two hold the same hidden settings, the recalculation's switch left aside: ItemMoveEffect
// weighs the switch by the price it sets, and switched off it sets none. A group that writes another
// kind or figure over an item's changes what the item's recalculation will do once it is switched on,
// even where it is off now.
bool SameHiddenSettings(const TGroupImposed& a, const TGroupImposed& b) {
    TGroupImposed hiddenA = Hidden(a);
    const TGroupImposed hiddenB = Hidden(b);
    hiddenA.Prepocitat = hiddenB.Prepocitat;
    return hiddenA == hiddenB;
}

const std::vector<TLevelRule>& RulesOf(const TGroupState& group) {
    static const std::vector<TLevelRule> none;
    return group.Exists ? group.Rules : none;
}

// The rule of a group that prices the level a code names, null for none (EntryOfLevel): a rule whose
// code names the level's twin is the twin's, however alike the two codes are.
const TLevelRule* RuleOfLevel(const QStringList& levelCodes, const std::vector<TLevelRule>& rules,
                              const QString& code) {
    QStringList codes;
    for (const TLevelRule& rule : rules) codes << rule.Zkratka;
    const qsizetype entry = EntryOfLevel(levelCodes, codes, code);
    return entry < 0 ? nullptr : &rules[static_cast<size_t>(entry)];
}

// Whether `after` prices a level through the purchase price that `before` does not price so as it
// stands: each such level is priced through the purchase price anew. Every level named before or after
// is weighed by the rule that prices it (RuleOfLevel), as the recalculation and the offers find it: a
// rule on the purchase price for "VIP" says nothing of "vip", and a level that loses its own rule is
// priced by the base sale price, never by its twin's rule. Where a level had two rules (codes stored in
// two spellings of one level), removing the one that priced it hands it to the other, which is weighed.
bool AddsPurchaseRule(const QStringList& levelCodes, const std::vector<TLevelRule>& before,
                      const std::vector<TLevelRule>& after) {
    QStringList named;
    for (const std::vector<TLevelRule>* rules : {&before, &after})
        for (const TLevelRule& rule : *rules) named << rule.Zkratka;
    for (const QString& code : named) {
        const TLevelRule* now = RuleOfLevel(levelCodes, after, code);
        if (!now || !StartsFromPurchasePrice(now->Values)) continue;
        const TLevelRule* was = RuleOfLevel(levelCodes, before, code);
        if (!was || !StartsFromPurchasePrice(was->Values) || !(was->Values == now->Values)) return true;
    }
    return false;
}

// The stored levels by which two states of groups read from the one firm match their rules to levels:
// a state made otherwise, as the group card's, has none of its own.
const QStringList& LevelCodesOf(const TGroupState& a, const TGroupState& b) {
    return a.LevelCodes.isEmpty() ? b.LevelCodes : a.LevelCodes;
}

TParameters Parameter(const QString& name, const QVariant& value) {
    TParameters params;
    params.AddParameter(name)->Value = value;
    return params;
}

// The values of a rule read in the order Hodnota, TypHodnoty, VychCena, SDPH, Zaok, Prepocitat from
// the column first on.
TLevelValues RuleValues(const TRowset& rows, size_t row, size_t first) {
    TLevelValues v;
    v.Hodnota = rows.Value(row, first).toDouble();
    v.TypHodnoty = TLevelValueKind(rows.Value(row, first + 1).toInt());
    v.VychCena = TLevelStartPrice(rows.Value(row, first + 2).toInt());
    v.SDPH = rows.Value(row, first + 3).toBool();
    v.Zaok = rows.Value(row, first + 4).toInt();
    v.Prepocitat = rows.Value(row, first + 5).toBool();
    return v;
}

// The answer of the gate for an effect of a change of the group of the code.
TPurchasePricing Answer(TGroupChangeEffect effect, const QString& code) {
    switch (effect) {
        case TGroupChangeEffect::None:
            return TPurchasePricing::Nothing();
        case TGroupChangeEffect::GroupFigures:
            return TPurchasePricing::Through(QString::fromUtf8(kGroupFiguresRefused));
        case TGroupChangeEffect::PricesFromPurchase:
            return TPurchasePricing::Through(QString::fromUtf8(kGroupWouldPriceFromPurchase).arg(code));
        case TGroupChangeEffect::ItemFigures:
            return TPurchasePricing::Through(QString::fromUtf8(kGroupWouldOverwriteFigures).arg(code));
    }
    return TPurchasePricing();
}

// The answer of the gate for an effect of moving an item under the group of the code, or under none.
// A move has no group figures of its own to set: its effects are those on the item.
TPurchasePricing MoveAnswer(TGroupChangeEffect effect, const QString& code, bool group) {
    switch (effect) {
        case TGroupChangeEffect::None:
            return TPurchasePricing::Nothing();
        case TGroupChangeEffect::ItemFigures:
            return TPurchasePricing::Through(QString::fromUtf8(kMoveWouldOverwriteFigures).arg(code));
        case TGroupChangeEffect::GroupFigures:
        case TGroupChangeEffect::PricesFromPurchase:
            return TPurchasePricing::Through(group ? QString::fromUtf8(kMoveWouldPriceFromPurchase).arg(code)
                                                   : QString::fromUtf8(kLeaveWouldPriceFromPurchase));
    }
    return TPurchasePricing();
}

TGroupState ReadGroup(const QString& where, const TParameters& params) {
    TADOConnection& con = MainData().ADOConAgenda;
    // The group's row read as the recalculation reads it, so that it is weighed by what it imposes.
    TADOQuery groups(&con);
    groups.SetSQL("SELECT * FROM CenSkup WHERE " + where + " ORDER BY ID");
    for (const TParameter& param : params) groups.Parameters().ParamByName(param.Name)->Value = param.Value;
    groups.Open();
    TGroupState state;
    state.LevelCodes = StoredLevelCodes(con);
    if (groups.IsEmpty()) return state;
    const TPriceGroupRow row = ReadPriceGroupRow(groups);
    state.Exists = true;
    state.Id = row.ID;
    state.Zkratka = row.Zkratka;
    state.Pricing = {GroupImposed(row), row.Vlastni};
    const std::unique_ptr<TRowset> rules = con.OpenRowset(
        "SELECT Zkratka, Hodnota, TypHodnoty, VychCena, SDPH, Zaok, Prepocitat FROM CenSkupPol WHERE "
        "IDCenSkup "
        "= :ID ORDER BY ID",
        Parameter("ID", row.ID));
    for (size_t i = 0; i < rules->RowCount(); ++i) {
        state.Rules.push_back({rules->Value(i, 0).toString(), RuleValues(*rules, i, 1)});
    }
    return state;
}

// An item of a group's code: its own settings and its description, which a refusal names.
struct TCodeItem {
    TItemPricing Own;
    QString Popis;
};

// Every item that carries the code in any letter case: all of them are priced by the one group the
// code finds.
std::vector<TCodeItem> ItemsOf(const QString& code) {
    std::vector<TCodeItem> items;
    if (code.isEmpty()) return items;
    const std::unique_ptr<TRowset> rows = MainData().ADOConAgenda.OpenRowset(
        "SELECT Prepocitat, TypHodnoty, Marze, Rabat, Popis FROM Zasoby WHERE CenSkupina = :Code ORDER BY ID",
        Parameter("Code", code));
    items.reserve(rows->RowCount());
    for (size_t i = 0; i < rows->RowCount(); ++i)
        items.push_back({{rows->Value(i, 0).toBool(), rows->Value(i, 1).toInt(), rows->Value(i, 2).toDouble(),
                          rows->Value(i, 3).toDouble()},
                         rows->Value(i, 4).toString()});
    return items;
}

// The first effect in the order of TGroupChangeEffect; None when neither has one.
TGroupChangeEffect First(TGroupChangeEffect a, TGroupChangeEffect b) {
    if (a == TGroupChangeEffect::None) return b;
    if (b == TGroupChangeEffect::None) return a;
    return std::min(a, b);
}

// What a change of a group does, the first effect found, with the item it was first found on (none
// where the group's own settings decide it).
struct TFoundEffect {
    TGroupChangeEffect Effect = TGroupChangeEffect::None;
    QString Popis;

    void Add(TGroupChangeEffect effect, const QString& popis = {}) {
        if (First(Effect, effect) == Effect) return;
        Effect = effect;
        Popis = popis;
    }
};

// The answer for a group's change, naming the item it was found on, as a run names the item it
// refuses.
TPurchasePricing Answer(const TFoundEffect& found, const QString& code) {
    const TPurchasePricing answer = Answer(found.Effect, code);
    if (!answer.NeedsRight() || found.Popis.isEmpty()) return answer;
    return TPurchasePricing::Through(
        QString::fromUtf8(kPricingItemRefused).arg(found.Popis, answer.Reason()));
}

}  // namespace

TGroupChangeEffect GroupChangeEffect(const TGroupState& before, const TGroupState& after) {
    // These settings wait stored under "vlastní" too: unticking it, or an item put into the group by
    // anyone later, applies them. Nobody who cannot see them sets them blind.
    if (Hidden(before.Pricing) != Hidden(after.Pricing)) return TGroupChangeEffect::GroupFigures;
    return AddsPurchaseRule(LevelCodesOf(before, after), before.Rules, after.Rules)
               ? TGroupChangeEffect::PricesFromPurchase
               : TGroupChangeEffect::None;
}

TGroupChangeEffect ItemMoveEffect(const TItemPricing& item, const TGroupState& from, const TGroupState& to,
                                  const TItemPricing& after) {
    if (AddsPurchaseRule(LevelCodesOf(from, to), RulesOf(from), RulesOf(to)))
        return TGroupChangeEffect::PricesFromPurchase;
    const TGroupImposed was = Applied(item, from);
    const TGroupImposed will = Applied(after, to);
    // Switched off, the recalculation leaves the sale price the item has; switched on, to the other
    // figure or to another value of its figure, it sets one from the purchase price.
    const bool byRabat = will.TypHodnoty == TItemValueRule::FixedRabat;
    if (will.Prepocitat &&
        (!was.Prepocitat || was.TypHodnoty != will.TypHodnoty ||
         !(byRabat ? SameFigure(was.Rabat, will.Rabat) : SameFigure(was.Marze, will.Marze))))
        return TGroupChangeEffect::PricesFromPurchase;
    // A group that takes the item's own settings away writes its own over the item's stored ones, the
    // kind as well as the figures; one that gives them back writes nothing. Under the group it is
    // under now, the same settings would be written anyway.
    const bool settingsChange = !SameHiddenSettings(was, will);
    const bool overwrites = !SameHiddenSettings(will, OwnSettings(item));
    return settingsChange && overwrites ? TGroupChangeEffect::ItemFigures : TGroupChangeEffect::None;
}

TGroupChangeEffect ItemMoveEffect(const TItemPricing& item, const TGroupState& from, const TGroupState& to) {
    return ItemMoveEffect(item, from, to, item);
}

TGroupChangeEffect NewItemEffect(const TItemPricing& item, const TGroupState& to) {
    // Against the item as its own settings price it: a group changes its price only where it prices
    // it from the purchase price otherwise. Its figures, stored nowhere yet, are nobody's loss.
    const TGroupChangeEffect effect = ItemMoveEffect(item, TGroupState(), to);
    return effect == TGroupChangeEffect::ItemFigures ? TGroupChangeEffect::None : effect;
}

bool SameFigure(long double a, long double b) {
    return FieldValue(a, kCardPercentDecimals) == FieldValue(b, kCardPercentDecimals);
}

TGroupState StoredGroupState(int id) {
    return id == 0 ? TGroupState() : ReadGroup("ID = :ID", Parameter("ID", id));
}

TGroupState StoredGroupStateOf(const QString& code) {
    // The engine compares the codes as LocatePriceGroup does, without regard to letter case: the first
    // stored under the code.
    return code.isEmpty() ? TGroupState() : ReadGroup("Zkratka = :Zkratka", Parameter("Zkratka", code));
}

namespace {

// The first group stored under the code (any letter case) other than the group of key id: the group
// that prices the code's items once that one has gone or taken another code.
TGroupState OtherGroupOf(const QString& code, int id) {
    if (code.isEmpty()) return TGroupState();
    TParameters params;
    params.AddParameter("Zkratka")->Value = code;
    params.AddParameter("ID")->Value = id;
    return ReadGroup("Zkratka = :Zkratka AND ID <> :ID", params);
}

}  // namespace

TPurchasePricing PriceGroupChangePricing(int id, const QString& oldCode, const QString& code,
                                         const TGroupState& after) {
    const TGroupState before = StoredGroupState(id);
    TGroupState willBe = after;
    willBe.Exists = true;
    willBe.Id = id;
    willBe.Zkratka = code;
    TFoundEffect found;
    found.Add(GroupChangeEffect(before, willBe));
    // After the save the items of its code are priced by the group stored first under it: this one,
    // unless one stored before it has the code too (a new group is stored after every other).
    const TGroupState other = OtherGroupOf(code, id);
    const TGroupState pricing = other.Exists && (id == 0 || other.Id < id) ? other : willBe;
    // The items the group prices follow it to its new code: all of its code when it is the group the
    // code finds. A group whose code finds another one stored before it prices none, and none moves.
    if (id != 0 && StoredGroupStateOf(oldCode).Id == id)
        for (const TCodeItem& item : ItemsOf(oldCode))
            found.Add(ItemMoveEffect(item.Own, before, pricing), item.Popis);
    // Items may carry a code no group has (an import gave it, their group was deleted): a group that
    // takes that code takes them in, from under whatever group prices them now.
    if (id == 0 || !SameCode(code, oldCode)) {
        const TGroupState holder = StoredGroupStateOf(code);
        for (const TCodeItem& item : ItemsOf(code))
            found.Add(ItemMoveEffect(item.Own, holder, pricing), item.Popis);
    }
    return Answer(found, code);
}

TPurchasePricing PriceGroupDeletePricing(int id, const QString& code) {
    // A group whose code finds another one stored before it prices no item: its delete changes nothing.
    if (StoredGroupStateOf(code).Id != id) return TPurchasePricing::Nothing();
    const TGroupState before = StoredGroupState(id);
    // Its items keep its code and fall under the group stored next under it, or under no group, where
    // their own settings come back.
    const TGroupState next = OtherGroupOf(code, id);
    TFoundEffect found;
    for (const TCodeItem& item : ItemsOf(code)) found.Add(ItemMoveEffect(item.Own, before, next), item.Popis);
    return Answer(found, next.Exists ? next.Zkratka : code);
}

TPurchasePricing PriceLevelSavePricing(int id, const QString& oldCode, const QString& code,
                                       const TLevelValues& values) {
    if (!StartsFromPurchasePrice(values)) return TPurchasePricing::Nothing();
    // Every rule taken over from the level is rewritten with its values, those of its new code too:
    // a rule that differs from them (left by a group of a deleted level of that code, or brought by a
    // transfer) would start pricing from the purchase price. Rules taken over from a level whose code
    // differs only in letter case are that level's, and stay.
    const TLevelFollowers follows(id, code);
    TParameters params;
    params.AddParameter("Code")->Value = code;
    params.AddParameter("Old")->Value = oldCode;
    const std::unique_ptr<TRowset> rules = MainData().ADOConAgenda.OpenRowset(
        "SELECT g.Zkratka, r.Hodnota, r.TypHodnoty, r.VychCena, r.SDPH, r.Zaok, r.Prepocitat, r.Zkratka FROM "
        "CenSkupPol r INNER JOIN CenSkup g ON g.ID = r.IDCenSkup WHERE (r.Zkratka = :Code OR r.Zkratka = "
        ":Old) AND r.Prevzato = True ORDER BY g.Zkratka",
        params);
    for (size_t i = 0; i < rules->RowCount(); ++i) {
        const QString rule = rules->Value(i, 7).toString();
        if (!follows.Before(rule) && !follows.After(rule)) continue;
        if (!(RuleValues(*rules, i, 1) == values))
            return TPurchasePricing::Through(
                QString::fromUtf8(kGroupWouldPriceFromPurchase).arg(rules->Value(i, 0).toString()));
    }
    return TPurchasePricing::Nothing();
}

TPurchasePricing ItemCardMovePricing(const TItemPricing& item, bool stored, int fromId,
                                     const QString& toCode) {
    const TGroupState from = StoredGroupState(fromId);
    const TGroupState to = StoredGroupStateOf(toCode);
    return MoveAnswer(stored ? ItemMoveEffect(item, from, to) : NewItemEffect(item, to), toCode, to.Exists);
}

bool SalePriceRecalculated(const TItemPricing& item, const TGroupState& group) {
    return Applied(item, group).Prepocitat;
}

struct TPriceGroupMove::TState {
    TGroupState to;
    QString toCode;
    // The groups of the codes the moved items carry, by the code as the items spell it.
    QHash<QString, TGroupState> from;
};

TPriceGroupMove::TPriceGroupMove(const QString& to) : d_(std::make_unique<TState>()) {
    d_->to = StoredGroupStateOf(to);
    d_->toCode = to;
}

TPriceGroupMove::~TPriceGroupMove() = default;

TPurchasePricing TPriceGroupMove::Of(const QString& from, const TItemPricing& item,
                                     const TItemPricing& after) {
    auto found = d_->from.constFind(from);
    if (found == d_->from.constEnd()) found = d_->from.insert(from, StoredGroupStateOf(from));
    return MoveAnswer(ItemMoveEffect(item, *found, d_->to, after), d_->toCode, d_->to.Exists);
}

TPurchasePricing TPriceGroupMove::OfNew(const TItemPricing& item) {
    return MoveAnswer(NewItemEffect(item, d_->to), d_->toCode, d_->to.Exists);
}
