#include "pricelist/ItemRecalc.h"

#include <QHash>
#include <iterator>
#include <memory>
#include <type_traits>

#include "core/MainData.h"
#include "core/ValueLimits.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/Currency.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceRules.h"

namespace {

// A stored value read as its field types it, as the card reads a stored item.
template <typename T>
T FieldAs(const TField& field);
template <>
bool FieldAs<bool>(const TField& field) {
    return field.AsBoolean();
}
template <>
int FieldAs<int>(const TField& field) {
    return field.AsInteger();
}
template <>
double FieldAs<double>(const TField& field) {
    return field.AsFloat();
}
template <>
QString FieldAs<QString>(const TField& field) {
    return field.AsString();
}

// A column's value is made by the variant's own constructor of its type: every item of a run passes
// through here, and the generic way by the type's meta-type costs several times as much.
template <auto Member>
TItemPriceColumn Column(const char* name, bool read) {
    using T = std::remove_cvref_t<decltype(std::declval<TItemPriceRow&>().*Member)>;
    return {name, read, [](const TItemPriceRow& row) { return QVariant(row.*Member); },
            [](TItemPriceRow& row, const TField& field) { row.*Member = FieldAs<T>(field); }};
}

// A column of one of the three fixed-level slots, slot 0..2.
template <auto Member, int Slot>
TItemPriceColumn SlotColumn(const char* name, bool read) {
    using T = std::remove_cvref_t<decltype((std::declval<TItemPriceRow&>().*Member)[0])>;
    return {name, read, [](const TItemPriceRow& row) { return QVariant((row.*Member)[Slot]); },
            [](TItemPriceRow& row, const TField& field) { (row.*Member)[Slot] = FieldAs<T>(field); }};
}

template <int Slot>
void AddSlot(std::vector<TItemPriceColumn>& columns) {
    static const QByteArray names[] = {
        "PrCenaSDPH" + QByteArray::number(Slot + 1), "PrCenaBDPH" + QByteArray::number(Slot + 1),
        "SDPH" + QByteArray::number(Slot + 1), "CenHlad" + QByteArray::number(Slot + 1)};
    columns.push_back(SlotColumn<&TItemPriceRow::PrCenaSDPHSlot, Slot>(names[0].constData(), true));
    columns.push_back(SlotColumn<&TItemPriceRow::PrCenaBDPHSlot, Slot>(names[1].constData(), true));
    // A fixed level's kind is its rule's: the recalculation takes it from the group, not from the slot.
    columns.push_back(SlotColumn<&TItemPriceRow::SDPHSlot, Slot>(names[2].constData(), false));
    columns.push_back(SlotColumn<&TItemPriceRow::CenHlad, Slot>(names[3].constData(), true));
}

std::vector<TItemPriceColumn> MakeColumns() {
    std::vector<TItemPriceColumn> columns = {
        Column<&TItemPriceRow::NakCena>("NakCena", true),
        Column<&TItemPriceRow::PrCenaSDPH>("PrCenaSDPH", true),
        Column<&TItemPriceRow::PrCenaBDPH>("PrCenaBDPH", true),
        Column<&TItemPriceRow::SDPH>("SDPH", true),
        Column<&TItemPriceRow::SazbaDPH>("SazbaDPH", true),
        // Every saved item is a sale item: nothing reads the flag back.
        Column<&TItemPriceRow::Nakladova>("Nakladova", false),
        Column<&TItemPriceRow::Zaok>("Zaok", true),
        Column<&TItemPriceRow::Marze>("Marze", true),
        Column<&TItemPriceRow::Rabat>("Rabat", true),
        Column<&TItemPriceRow::CenSkupina>("CenSkupina", true),
        Column<&TItemPriceRow::Prepocitat>("Prepocitat", true),
        Column<&TItemPriceRow::Chyba>("Chyba", true),
        Column<&TItemPriceRow::TypHodnoty>("TypHodnoty", true),
    };
    AddSlot<0>(columns);
    AddSlot<1>(columns);
    AddSlot<2>(columns);
    return columns;
}

// The one recalculation of an item, as the card's silent mode runs it: the row's own settings, those
// of its group where the group takes them away, the purchase-price rule, the second VAT variant, and
// the level rows of the group's rules. group is the group the row's code finds, none for no group.
std::vector<TItemLevel> PriceItem(TItemPriceCalc& calc, const TItemPriceRow& item,
                                  const TPriceGroupRow* group, const std::vector<TItemLevel>& rules) {
    calc.LoadPrices(item);
    calc.CenSkupina.clear();
    calc.CenSkupinaId = 0;
    std::vector<TItemLevel> levels;
    if (group) {
        // The item keeps its code as it is written: of codes that differ only in letter case the group
        // found is the same for each.
        calc.CenSkupina = item.CenSkupina;
        calc.CenSkupinaId = group->ID;
        if (!group->Vlastni) calc.ImposeGroupSettings(*group, item);
        levels = calc.BuildLevels(rules, item);
    }
    calc.RecalcItemPrices(TRecalcKind::FromPurchase);
    calc.RecalcItemPrices(TRecalcKind::SecondVariant);
    calc.RecalcItemPriceLevels(levels);
    return levels;
}

}  // namespace

std::span<const TItemPriceColumn> ItemPriceColumns() {
    static const std::vector<TItemPriceColumn> columns = MakeColumns();
    return columns;
}

TItemPriceRowReader::TItemPriceRowReader(const TDataSet& items) : id_(items.FieldByName("ID")) {
    for (const TItemPriceColumn& column : ItemPriceColumns())
        fields_.push_back(column.Read ? items.FieldByName(QString::fromLatin1(column.Name)) : nullptr);
}

TItemPriceRow TItemPriceRowReader::Read() const {
    TItemPriceRow row;
    const std::span<const TItemPriceColumn> columns = ItemPriceColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (fields_[i]) columns[i].Take(row, *fields_[i]);
    return row;
}

int TItemPriceRowReader::Id() const { return id_->AsInteger(); }

TItemPriceRow ReadItemPriceRow(const TDataSet& item) { return TItemPriceRowReader(item).Read(); }

TParamValues ItemPriceValues(const TItemPriceRow& row) {
    TParamValues values;
    for (const TItemPriceColumn& column : ItemPriceColumns())
        values.push_back({QString::fromLatin1(column.Name), column.Value(row)});
    return values;
}

TItemPriceRow SavedPriceRow(const TItemPriceCalc& calc, const std::vector<TItemLevel>& levels) {
    TItemPriceRow row;
    row.NakCena = static_cast<double>(calc.NakCena);
    row.PrCenaSDPH = static_cast<double>(calc.SDPH ? calc.ProdCena : calc.PrCenaDruha);
    row.PrCenaBDPH = static_cast<double>(calc.SDPH ? calc.PrCenaDruha : calc.ProdCena);
    row.SDPH = calc.SDPH;
    row.SazbaDPH = static_cast<double>(calc.SazbaDPH);
    row.Zaok = calc.Zaok;
    row.Marze = static_cast<double>(calc.Marze);
    row.Rabat = static_cast<double>(calc.Rabat);
    row.CenSkupina = calc.CenSkupina;
    row.Prepocitat = calc.Prepocitat;
    row.TypHodnoty = static_cast<int>(calc.TypHodnoty);
    TFixedLevelSlot fixed[3];
    TItemPriceCalc::FixedLevelSlots(levels, fixed);
    for (int i = 0; i < 3; ++i) {
        row.PrCenaSDPHSlot[i] = fixed[i].PrCenaSDPH;
        row.PrCenaBDPHSlot[i] = fixed[i].PrCenaBDPH;
        row.SDPHSlot[i] = fixed[i].SDPH;
        row.CenHlad[i] = fixed[i].CenHlad;
    }
    return row;
}

TRecalculatedItem RecalculatedItem(const TItemPriceRow& stored) {
    TADOConnection& con = MainData().ADOConAgenda;
    std::unique_ptr<TPriceGroupRow> group;
    std::vector<TItemLevel> rules;
    if (!stored.CenSkupina.isEmpty()) {
        // The engine compares codes as LocatePriceGroup does: of twin codes the first stored is found.
        TADOQuery groups(&con);
        groups.SetSQL("SELECT * FROM CenSkup WHERE Zkratka = :Zkratka ORDER BY ID");
        groups.Parameters().ParamByName("Zkratka")->Value = stored.CenSkupina;
        groups.Open();
        if (!groups.IsEmpty()) {
            group = std::make_unique<TPriceGroupRow>(ReadPriceGroupRow(groups));
            // In the order they were written, as LoadPriceGroupRules gives them to a run.
            TADOQuery q(&con);
            q.SetSQL("SELECT * FROM CenSkupPol WHERE IDCenSkup = :ID ORDER BY ID");
            q.Parameters().ParamByName("ID")->Value = group->ID;
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) rules.push_back(ReadLevelRule(q));
        }
    }
    TItemPriceCalc calc;
    calc.LevelCodes = StoredLevelCodes(con);
    TRecalculatedItem item;
    item.Levels = PriceItem(calc, stored, group.get(), rules);
    item.Row = SavedPriceRow(calc, item.Levels);
    item.GroupId = calc.CenSkupinaId;
    return item;
}

// --- the run of many items

namespace {

// The one UPDATE of every run: its text never changes, so it is parsed once for the program, and
// the engine keeps it prepared on the connection.
TADOCommand& SaveCommand() {
    static TADOCommand command;
    if (command.CommandText().isEmpty()) {
        QStringList sets;
        for (const TItemPriceColumn& column : ItemPriceColumns())
            sets << QString::fromLatin1(column.Name) + " = :" + column.Name;
        command.SetCommandText("UPDATE Zasoby SET " + sets.join(", ") + " WHERE ID = :ID");
    }
    return command;
}

}  // namespace

struct TItemRecalcRun::TState {
    TItemPriceCalc calc;
    // The groups found so far by the item's code (exactly as stored); -1 for a code of no group.
    QHash<QString, int> groupOfCode;
    // The code looked up last and its group: items of one group mostly come one after another.
    QString lastCode;
    int lastGroup = -1;
    std::vector<TPriceGroupRow> groups;
    // The level rules of each group found, by the group's index.
    std::vector<std::vector<TItemLevel>> rules;
    std::vector<TParameter*> params;
    TParameter* id = nullptr;

    int FindGroup(const QString& code);
};

int TItemRecalcRun::TState::FindGroup(const QString& code) {
    if (code.isEmpty()) return -1;
    if (code == lastCode) return lastGroup;
    int index = -1;
    if (const auto found = groupOfCode.constFind(code); found != groupOfCode.constEnd()) {
        index = *found;
    } else {
        TADOQuery& list = MainData().adqCenSkup;
        const int groupId = LocatePriceGroup(list, code);
        if (groupId != 0) {
            index = static_cast<int>(groups.size());
            groups.push_back(ReadPriceGroupRow(list));
            TMemTable& table = *PriceRuleData().mtCenSkupPol;
            // The levels were read with the rules; the slots of every item of the run are found by them.
            calc.LevelCodes = LoadedLevelCodes();
            FilterRulesToGroup(table, groupId);
            std::vector<TItemLevel> own;
            for (table.First(); !table.Eof(); table.Next()) own.push_back(ReadLevelRule(table));
            rules.push_back(std::move(own));
        }
        groupOfCode.insert(code, index);
    }
    lastCode = code;
    lastGroup = index;
    return index;
}

TItemRecalcRun::TItemRecalcRun() : d_(std::make_unique<TState>()) {
    TADOCommand& command = SaveCommand();
    for (const TItemPriceColumn& column : ItemPriceColumns())
        d_->params.push_back(command.Parameters.ParamByName(QString::fromLatin1(column.Name)));
    d_->id = command.Parameters.ParamByName("ID");
    Restart();
}

void TItemRecalcRun::Restart() {
    SaveCommand().Connection = &MainData().ADOConAgenda;
    d_->groupOfCode.clear();
    d_->lastCode.clear();
    d_->lastGroup = -1;
    d_->groups.clear();
    d_->rules.clear();
}

TItemRecalcRun::~TItemRecalcRun() = default;

QString TItemRecalcRun::Columns() {
    QStringList names{"ID"};
    for (const TItemPriceColumn& column : ItemPriceColumns())
        if (column.Read) names << QString::fromLatin1(column.Name);
    return names.join(", ");
}

const std::vector<QString>& TItemRecalcRun::SavedColumns() {
    static const std::vector<QString> columns = [] {
        std::vector<QString> names;
        for (const TItemPriceColumn& column : ItemPriceColumns())
            names.push_back(QString::fromLatin1(column.Name));
        return names;
    }();
    return columns;
}

int TItemRecalcRun::Recalculate(int id, const TItemPriceRow& item) {
    Calculate(item, d_->params.data());
    d_->id->Value = id;
    if (SaveCommand().Execute() == 0) {
        ShowError(QString::fromUtf8(kItemSaveFailed));
        return -1;
    }
    return 0;
}

namespace {

// A caller that has not loaded the groups and their rules would make every item lose its group; they
// are loaded instead.
void LoadGroupsOnce() {
    TADOQuery& groupList = MainData().adqCenSkup;
    if (!groupList.Active()) {
        groupList.SetSQL("SELECT * FROM CenSkup");
        groupList.Open();
    }
    if (!PriceRuleData().mtCenSkupPol->Active()) LoadPriceGroupRules(0);
}

}  // namespace

void TItemRecalcRun::PricedAs(const QString& groupCode, int& zaok, bool& sdph) {
    if (groupCode.isEmpty()) return;
    LoadGroupsOnce();
    const int group = d_->FindGroup(groupCode);
    if (group < 0) return;
    const TPriceGroupRow& g = d_->groups[static_cast<size_t>(group)];
    if (g.Vlastni) return;
    // Read as the recalculation imposes them, a rounding no choice offers included.
    const TGroupImposed imposed = GroupImposed(g);
    zaok = imposed.Zaok;
    sdph = imposed.SDPH;
}

void TItemRecalcRun::Calculate(const TItemPriceRow& item, TParameter* const* p) {
    LoadGroupsOnce();
    const int group = d_->FindGroup(item.CenSkupina);
    const auto at = static_cast<size_t>(group);
    static const std::vector<TItemLevel> none;
    const std::vector<TItemLevel> levels =
        PriceItem(d_->calc, item, group >= 0 ? &d_->groups[at] : nullptr, group >= 0 ? d_->rules[at] : none);
    const TItemPriceRow saved = SavedPriceRow(d_->calc, levels);
    const std::span<const TItemPriceColumn> columns = ItemPriceColumns();
    for (size_t i = 0; i < columns.size(); ++i) p[i]->Value = columns[i].Value(saved);
    // A price the recalculation put past the largest amount is never written, by an update or as a
    // new item: the caller is told which, and the item stays as it was (or is not written at all).
    for (size_t i = 0; i < columns.size(); ++i)
        if (AmountPastRange(p[i]->Value)) throw EAmountRange(p[i]->Value.toDouble());
}
