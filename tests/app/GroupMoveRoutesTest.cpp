// Every way a user moves price-list items under a price group, or out of one, driven as the owner and
// as a clerk who may not see purchase prices. What the clerk may do is not asked of the program: the
// owner's move of the same rows, followed by a plain recalculation, shows whether it changed anything
// hidden from the clerk (the kind, the margin or the rabat an item stores, or a sale price set from
// the purchase price otherwise than before). The clerk must be refused exactly there, with nothing
// written, and elsewhere his move must hide nothing from him.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/PurchasePriceFixture.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "import/ImportDefinition.h"
#include "import/ImportMain.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/Guid.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/CenSkup.h"
#include "pricelist/CenSkupDetail.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/Preceneni.h"
#include "pricelist/PriceListApi.h"
#include "pricelist/PriceRules.h"
#include "pricelist/Zasoby.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

// What an item sets of its own base sale price, or a group imposes: the recalculation from the
// purchase price, its kind (0 margin, 1 rabat), the fixed margin and the fixed rabat.
struct TSettings {
    bool Prepocitat = false;
    int TypHodnoty = 0;
    double Marze = 0;
    double Rabat = 0;
};
constexpr int kMargin = 0;
constexpr int kRabat = 1;

struct TItemKind {
    const char* name;
    TSettings own;
};
const TItemKind kItems[] = {
    {"no recalculation, margin kind, 25/20", {false, kMargin, 25, 20}},
    {"no recalculation, rabat kind, 25/20", {false, kRabat, 25, 20}},
    {"recalculated by a margin of 30", {true, kMargin, 30, 0}},
    {"no recalculation, margin kind, 10/5", {false, kMargin, 10, 5}},
    // Its rabat is not what its recalculation prices by: only that unused figure differs from NAK30's.
    {"recalculated by a margin of 30, rabat 10", {true, kMargin, 30, 10}},
};

struct TGroupKind {
    const char* code;
    bool vlastni;
    TSettings settings;
};
// Every case finds these groups. Under "vlastní" a group's figures wait unused, so its own ones would
// show if they were applied. The last two pairs of codes differ only in letter case: the first one
// inserted is the group every recalculation finds for either code. Of "dup" the group that keeps its
// items' own settings comes first, of "TWN" the one that recalculates them.
const TGroupKind kGroups[] = {
    {"VLAST", true, {true, kMargin, 50, 0}},  {"KIND", false, {false, kMargin, 25, 20}},
    {"NAK50", false, {true, kMargin, 50, 0}}, {"RAB", false, {false, kRabat, 25, 20}},
    {"NAK30", false, {true, kMargin, 30, 0}}, {"dup", true, {false, kMargin, 0, 0}},
    {"DUP", false, {true, kMargin, 50, 0}},   {"TWN", false, {true, kMargin, 50, 0}},
    {"twn", true, {false, kMargin, 0, 0}},
};
// Groups of own settings whose one level rule prices from the purchase price, the same in both: an
// item moved from one to the other has every price as before.
const char* const kRuleGroups[] = {"RULE1", "RULE2"};

// The routes that move items, and how each is driven.
enum class TRoute {
    CardPick,         // the item card's group picker, then OK
    CardClear,        // the item card's "x", then OK
    CardNew,          // a new item of the price list, its group picked on its card, after another card
    RepriceAll,       // the repricing's price group over the whole price list, from the main menu
    RepriceFiltered,  // the same over the items of one VAT rate, chosen on the scope page
    RepriceMarked,    // the same over the items marked in the price list, from its bulk operations
    Import,           // the item import of a definition that sets the price group
    ImportNew,        // the same, its file's item found nowhere and made a new item
    GroupCard,        // the card of the item's group, "vlastní" flipped
    CardCopy,         // a copy of the item, its group picked on the copy's card (or its "x"), then OK
    GroupDelete,      // the group deleted from the group list
    GroupRename,      // the group's card, its code changed to kRenamedCode
    LevelSave,        // the card of a price level, saved unchanged
};

const char* RouteName(TRoute route) {
    switch (route) {
        case TRoute::CardPick:
            return "item card, group picked";
        case TRoute::CardClear:
            return "item card, group cleared";
        case TRoute::CardNew:
            return "new item's card, group picked";
        case TRoute::RepriceAll:
            return "repricing of the whole price list";
        case TRoute::RepriceFiltered:
            return "repricing of a VAT rate";
        case TRoute::RepriceMarked:
            return "repricing of marked items";
        case TRoute::Import:
            return "item import";
        case TRoute::ImportNew:
            return "item import, new item";
        case TRoute::GroupCard:
            return "group card, vlastni flipped";
        case TRoute::CardCopy:
            return "copy's card, group picked or cleared";
        case TRoute::GroupDelete:
            return "group deleted";
        case TRoute::GroupRename:
            return "group renamed";
        case TRoute::LevelSave:
            return "level card saved";
    }
    return "";
}

struct TCase {
    TRoute route;
    int item;          // index into kItems
    const char* from;  // the group the item is under, "" for none
    const char* to;    // the group moved to ("" for none); the group card flips this one, the group list
                       // deletes it, its card renames it; the level saved
    // The item keeps its own settings under a group that takes them away, stored since its last
    // recalculation (as an import or an earlier version leaves them).
    bool ownKept = false;
};

// The routes whose moved item is a new one.
bool NewItemRoute(TRoute route) { return route == TRoute::CardNew || route == TRoute::ImportNew; }

bool Repricing(TRoute route) {
    return route == TRoute::RepriceAll || route == TRoute::RepriceFiltered || route == TRoute::RepriceMarked;
}

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    // The whole grid for the item card and the repricing of the price list: every item from under no
    // group, then from under groups that set its figures already.
    for (TRoute route : {TRoute::CardPick, TRoute::RepriceAll}) {
        for (int item = 0; item < 4; ++item)
            for (const char* to : {"VLAST", "KIND", "NAK50", "RAB", "NAK30"})
                cases.push_back({route, item, "", to});
        for (const TCase& c : {TCase{route, 0, "NAK50", "VLAST"}, TCase{route, 0, "NAK50", "NAK30"},
                               TCase{route, 2, "NAK30", "KIND"}, TCase{route, 1, "RAB", "KIND"},
                               TCase{route, 0, "VLAST", "KIND"}})
            cases.push_back(c);
        // The twin code of a row the user picked: either way the group its code finds prices the item.
        cases.push_back({route, 0, "", "DUP"});
        cases.push_back({route, 0, "", "twn"});
    }
    // Out of a group by the "x" of the card and of the repricing: the item keeps what the group gave it.
    for (TRoute route : {TRoute::CardClear, TRoute::RepriceAll})
        for (const TCase& c :
             {TCase{route, 0, "NAK50", ""}, TCase{route, 1, "KIND", ""}, TCase{route, 2, "VLAST", ""}})
            cases.push_back(c);
    // A new item has nothing stored to lose, only a sale price set from the purchase price counts.
    for (const char* to : {"KIND", "NAK50", "DUP", "twn"}) cases.push_back({TRoute::CardNew, 3, "", to});
    for (TRoute route : {TRoute::RepriceFiltered, TRoute::RepriceMarked, TRoute::Import})
        for (const TCase& c :
             {TCase{route, 1, "", "KIND"}, TCase{route, 0, "", "KIND"}, TCase{route, 1, "", "RAB"},
              TCase{route, 3, "", "KIND"}, TCase{route, 0, "", "NAK50"}, TCase{route, 2, "", "NAK30"}})
            cases.push_back(c);
    // A group that recalculates as the item does and writes another rabat over the one it keeps unused:
    // recalculated the same, the item still loses a figure the clerk cannot see.
    for (const TCase& c :
         {TCase{TRoute::CardPick, 4, "", "NAK30"}, TCase{TRoute::RepriceAll, 4, "", "NAK30"},
          TCase{TRoute::Import, 4, "", "NAK30"}, TCase{TRoute::GroupCard, 4, "NAK30", "NAK30"}})
        cases.push_back(c);
    // A new item of the import, its sale price of 123 without VAT from the file, under each kind of
    // group; the definition sets none of the settings hidden from the clerk.
    for (const char* to : {"VLAST", "KIND", "NAK50", "RAB", "NAK30"})
        cases.push_back({TRoute::ImportNew, 3, "", to});
    // The group card: unticking "vlastní" on the group the item is under imposes the group's figures,
    // and ticking it back leaves the item what the group gave it.
    for (const TCase& c :
         {TCase{TRoute::GroupCard, 1, "KIND", "KIND"}, TCase{TRoute::GroupCard, 0, "KIND", "KIND"},
          TCase{TRoute::GroupCard, 3, "KIND", "KIND"}, TCase{TRoute::GroupCard, 0, "NAK50", "NAK50"},
          TCase{TRoute::GroupCard, 2, "NAK30", "NAK30"}, TCase{TRoute::GroupCard, 1, "RAB", "RAB"},
          TCase{TRoute::GroupCard, 0, "VLAST", "VLAST"}})
        cases.push_back(c);
    // A copy carries its original's group and own settings, hidden from the clerk, and is weighed from
    // them as the original is on its own card: the "x" that lets its own recalculation back under a
    // group that recalculates nothing (the original's same "x" beside it), a group whose level rule on
    // the purchase price is the same as its own group's, a group that overwrites its kind.
    for (const TCase& c :
         {TCase{TRoute::CardCopy, 2, "KIND", "", true}, TCase{TRoute::CardClear, 2, "KIND", "", true},
          TCase{TRoute::CardCopy, 0, "RULE1", "RULE2"}, TCase{TRoute::CardPick, 0, "RULE1", "RULE2"},
          TCase{TRoute::CardCopy, 0, "", "RAB"}, TCase{TRoute::CardCopy, 0, "", "KIND"},
          TCase{TRoute::CardCopy, 0, "NAK50", "NAK30"}, TCase{TRoute::CardCopy, 1, "KIND", ""}})
        cases.push_back(c);
    // Codes that differ only in letter case, either group stored first: a step on the group the item's
    // code finds moves the item as any group's would, one on its twin leaves it where it is. A deleted
    // group's items fall under its twin, a renamed one takes its own items along. A level's rules
    // taken over from its twin stay as they are when it is saved.
    for (const TCase& c :
         {TCase{TRoute::GroupDelete, 2, "NAK50", "NAK50"}, TCase{TRoute::GroupDelete, 2, "dup", "dup"},
          TCase{TRoute::GroupDelete, 0, "dup", "dup"}, TCase{TRoute::GroupDelete, 2, "dup", "DUP"},
          TCase{TRoute::GroupDelete, 2, "TWN", "TWN"}, TCase{TRoute::GroupDelete, 2, "TWN", "twn"},
          TCase{TRoute::GroupRename, 2, "NAK50", "NAK50"}, TCase{TRoute::GroupRename, 2, "dup", "dup"},
          TCase{TRoute::GroupRename, 2, "DUP", "dup"}, TCase{TRoute::GroupRename, 2, "dup", "DUP"},
          TCase{TRoute::GroupRename, 2, "TWN", "TWN"}, TCase{TRoute::GroupRename, 2, "TWN", "twn"},
          TCase{TRoute::GroupCard, 2, "dup", "DUP"}, TCase{TRoute::GroupCard, 2, "TWN", "twn"},
          TCase{TRoute::LevelSave, 2, "NAK30", "VIP"}, TCase{TRoute::LevelSave, 2, "NAK30", "vip"}})
        cases.push_back(c);
    return cases;
}

// The cells whose answer the rules give outright, which the oracle must find too: a rabat item under
// a group of the same figures by margin, on each route the clerk meets it; the twin code picked by its
// row on the card, which prices nothing anew where the first stored of the code keeps the item's own
// settings and prices it from the purchase price where that one recalculates, for a new item too; a new
// item under a fixed margin that is not recalculated, and under a recalculation that prices it from its
// purchase price; a rabat the item keeps unused written over; a copy's "x" that
// gives back its own recalculation, its move to a group of the same rule on the purchase price, and to a
// group of the other kind.
struct TKnownCell {
    TCase cell;
    bool hidden;
};
const TKnownCell kKnownCells[] = {
    {{TRoute::CardPick, 1, "", "KIND"}, true},        {{TRoute::RepriceAll, 1, "", "KIND"}, true},
    {{TRoute::Import, 1, "", "KIND"}, true},          {{TRoute::GroupCard, 1, "KIND", "KIND"}, true},
    {{TRoute::CardPick, 0, "", "DUP"}, false},        {{TRoute::CardPick, 0, "", "twn"}, true},
    {{TRoute::CardNew, 3, "", "DUP"}, false},         {{TRoute::CardNew, 3, "", "twn"}, true},
    {{TRoute::CardNew, 3, "", "KIND"}, false},        {{TRoute::CardNew, 3, "", "NAK50"}, true},
    {{TRoute::CardPick, 4, "", "NAK30"}, true},       {{TRoute::CardCopy, 2, "KIND", ""}, true},
    {{TRoute::CardCopy, 0, "RULE1", "RULE2"}, false}, {{TRoute::CardCopy, 0, "", "RAB"}, true},
};
// The twins: the first one's items go under the second when it is deleted, and nothing changes by a
// step on the group that prices no item or on a level whose twin the rules took over from.
const TKnownCell kTwinCells[] = {
    {{TRoute::GroupDelete, 2, "dup", "dup"}, true},  {{TRoute::GroupDelete, 2, "dup", "DUP"}, false},
    {{TRoute::GroupRename, 2, "dup", "DUP"}, false}, {{TRoute::GroupRename, 2, "TWN", "twn"}, false},
    {{TRoute::GroupCard, 2, "dup", "DUP"}, false},   {{TRoute::GroupCard, 2, "TWN", "twn"}, false},
    {{TRoute::LevelSave, 2, "NAK30", "VIP"}, false}, {{TRoute::LevelSave, 2, "NAK30", "vip"}, false},
};

std::optional<bool> Known(const TCase& c) {
    for (const auto& cells :
         {std::span<const TKnownCell>(kKnownCells), std::span<const TKnownCell>(kTwinCells)})
        for (const TKnownCell& k : cells)
            if (k.cell.route == c.route && k.cell.item == c.item && qstrcmp(k.cell.from, c.from) == 0 &&
                qstrcmp(k.cell.to, c.to) == 0)
                return k.hidden;
    return std::nullopt;
}

std::string Describe(const TCase& c) {
    return std::string(RouteName(c.route)) + ": item " + kItems[c.item].name + ", from \"" + c.from +
           "\" to \"" + c.to + "\"";
}

// What a recalculation leaves in an item's row of what the clerk cannot see, and its group.
struct TStored {
    QString CenSkupina;
    TSettings settings;
    double PrCenaBDPH = 0;
    double PrCenaSDPH = 0;
};

// A margin or rabat as the cards show it, to two decimals.
qint64 Cents(double figure) { return qRound64(figure * 100); }

// Whether the row after the move and a plain recalculation holds anything hidden from the clerk
// otherwise than before: a kind or figure, a recalculation switched on, or a sale price the
// recalculation set otherwise.
bool HiddenChange(const TStored& before, const TStored& after) {
    const TSettings& b = before.settings;
    const TSettings& a = after.settings;
    if (a.TypHodnoty != b.TypHodnoty || Cents(a.Marze) != Cents(b.Marze) || Cents(a.Rabat) != Cents(b.Rabat))
        return true;
    if (a.Prepocitat && !b.Prepocitat) return true;
    return a.Prepocitat && (after.PrCenaBDPH != before.PrCenaBDPH || after.PrCenaSDPH != before.PrCenaSDPH);
}

// The sale price without VAT typed on a new item's card before its group is picked. The new card, and
// every group here, price "bez daně", so the typed price is the stored price without VAT.
constexpr double kTypedPrice = 123;

// For a new item nothing is stored to lose, and its figures are nobody's: what counts is whether the
// row the route stored, or the same row after a plain recalculation, holds a sale price other than the
// one the user typed. A purchase price of 0 prices it at 0, whatever the figures.
bool HiddenChangeOfNew(const TStored& stored, const TStored& recalculated) {
    return stored.PrCenaBDPH != kTypedPrice || recalculated.PrCenaBDPH != kTypedPrice;
}

// The code a renamed group takes.
const char* const kRenamedCode = "XYZ";

// Two price levels whose codes differ only in letter case, each priced from the purchase price by its
// own margin.
struct TLevelKind {
    const char* code;
    double margin;
};
const TLevelKind kLevels[] = {{"vip", 10}, {"VIP", 20}};

// The level of the other spelling of the code.
const char* TwinLevel(const char* code) {
    for (const TLevelKind& l : kLevels)
        if (qstrcmp(l.code, code) != 0 && qstricmp(l.code, code) == 0) return l.code;
    return "";
}

// Whether a case's step acts on a group or a level rather than on the item.
bool StepOnAGroupOrLevel(TRoute route) {
    return route == TRoute::GroupDelete || route == TRoute::GroupRename || route == TRoute::LevelSave;
}

// The item every case moves, and the rate of VAT the filtered repricing chooses; the decoy has another.
const char* const kItemCode = "P1";
const char* const kItemName = "Zkoušená položka";
constexpr double kItemVat = 21;
constexpr double kDecoyVat = 12;

class GroupMoveRoutesTest : public TPurchasePriceFixture {
protected:
    void SetUp() override {
        TPurchasePriceFixture::SetUp();
        // The items go where the price list shows a demonstration item at its opening.
        const auto where =
            MainData().ADOConAgenda.OpenRowset("SELECT Sklad, Skupina FROM Zasoby WHERE Katalog = 'CYKY315'");
        ASSERT_EQ(where->RowCount(), 1u);
        sheet_ = where->Value(0, 0).toInt();
        group_ = where->Value(0, 1).toInt();
        csv_ = PathOf("polozky.csv");
    }

    static void Execute(const QString& sql) { MainData().ADOConAgenda.Execute(sql); }
    static QVariant Value(const QString& sql) {
        const auto rows = MainData().ADOConAgenda.OpenRowset(sql);
        return rows->RowCount() > 0 ? rows->Value(0, 0) : QVariant();
    }

    // The firm holds the case's groups and items only, the item under its group and recalculated; the
    // decoy, which a filter or a mark leaves out, only where the route chooses items.
    void Arrange(const TCase& c) {
        // One commit for the lot: the firm's database waits for the disk at every commit.
        TADOConnection& con = MainData().ADOConAgenda;
        con.BeginTrans();
        auto commit = qScopeGuard([&con] { con.CommitTrans(); });
        Execute("DELETE FROM Zasoby");
        Execute("DELETE FROM CenSkupPol");
        Execute("DELETE FROM CenSkup");
        for (const TGroupKind& g : kGroups) {
            // The group card flips the group's "vlastní": it starts the other way.
            const bool vlastni =
                c.route == TRoute::GroupCard && qstrcmp(g.code, c.to) == 0 ? !g.vlastni : g.vlastni;
            Execute(
                QString("INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, "
                        "TypHodnoty) VALUES ('%1', 'skupina %1', %2, 0, %3, %4, %5, 0, %6)")
                    .arg(QString::fromLatin1(g.code))
                    .arg(vlastni ? 1 : 0)
                    .arg(g.settings.Prepocitat ? 1 : 0)
                    .arg(g.settings.Marze)
                    .arg(g.settings.Rabat)
                    .arg(g.settings.TypHodnoty));
        }
        // The level of their rule, as a level card leaves it.
        Execute("DELETE FROM CenHlad WHERE Zkratka = 'NC'");
        Execute(QString("INSERT INTO CenHlad (Zkratka, Popis, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, "
                        "VychCena) VALUES ('NC', 'z nákupní', 10, 0, 1, 0, %1, %2)")
                    .arg(int(TLevelValueKind::Margin))
                    .arg(int(TLevelStartPrice::Purchase)));
        for (const char* code : kRuleGroups) {
            Execute(
                QString("INSERT INTO CenSkup (Zkratka, Popis, Vlastni, SDPH, Prepocitat, Marze, Rabat, Zaok, "
                        "TypHodnoty) VALUES ('%1', 'skupina %1', 1, 0, 0, 0, 0, 0, 0)")
                    .arg(QString::fromLatin1(code)));
            Execute(
                QString("INSERT INTO CenSkupPol (IDCenSkup, Zkratka, Prevzato, Hodnota, SDPH, Prepocitat, "
                        "Zaok, TypHodnoty, VychCena) SELECT ID, 'NC', 0, 10, 0, 1, 0, %1, %2 FROM CenSkup "
                        "WHERE Zkratka = '%3'")
                    .arg(int(TLevelValueKind::Margin))
                    .arg(int(TLevelStartPrice::Purchase))
                    .arg(QString::fromLatin1(code)));
        }
        if (c.route == TRoute::LevelSave) ArrangeLevels(c);
        item_ = AddItem(kItemCode, QString::fromUtf8(kItemName), kItems[c.item].own, c.from, kItemVat);
        decoy_ = 0;
        if (c.route == TRoute::RepriceFiltered || c.route == TRoute::RepriceMarked)
            decoy_ =
                AddItem("P2", QString::fromUtf8("Jiná položka"), {false, kMargin, 77, 33}, "", kDecoyVat);
        RecalculateEverything();
        if (c.ownKept) {
            const TSettings& own = kItems[c.item].own;
            Execute(
                QString("UPDATE Zasoby SET Prepocitat = %1, TypHodnoty = %2, Marze = %3, Rabat = %4 WHERE "
                        "ID = %5")
                    .arg(own.Prepocitat ? 1 : 0)
                    .arg(own.TypHodnoty)
                    .arg(own.Marze)
                    .arg(own.Rabat)
                    .arg(item_));
        }
    }

    // The twin levels; the item's group takes its rule over from the twin of the level saved, another
    // group from that level itself.
    static void ArrangeLevels(const TCase& c) {
        // Either spelling: the database compares codes without regard to letter case.
        Execute("DELETE FROM CenHlad WHERE Zkratka = 'vip'");
        for (const TLevelKind& l : kLevels)
            Execute(
                QString("INSERT INTO CenHlad (Zkratka, Popis, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, "
                        "VychCena) VALUES ('%1', 'hladina %1', %2, 0, 1, 0, 1, 1)")
                    .arg(QString::fromLatin1(l.code))
                    .arg(l.margin));
        const auto rule = [](const char* group, const char* level) {
            double margin = 0;
            for (const TLevelKind& l : kLevels)
                if (qstrcmp(l.code, level) == 0) margin = l.margin;
            Execute(
                QString("INSERT INTO CenSkupPol (IDCenSkup, Zkratka, Prevzato, Hodnota, SDPH, Prepocitat, "
                        "Zaok, TypHodnoty, VychCena) SELECT ID, '%2', 1, %3, 0, 1, 0, 1, 1 FROM CenSkup "
                        "WHERE Zkratka = '%1'")
                    .arg(QString::fromLatin1(group), QString::fromLatin1(level))
                    .arg(margin));
        };
        rule(c.from, TwinLevel(c.to));
        rule("VLAST", c.to);
    }

    int AddItem(const char* katalog, const QString& popis, const TSettings& own, const char* group,
                double vat) {
        TADOQuery q(&MainData().ADOConAgenda);
        // A purchase price of 80 and a sale price of 123 without VAT that no figure derives from it.
        q.SetSQL(
            "INSERT INTO Zasoby (Sklad, Skupina, Popis, Katalog, NakCena, PrCenaBDPH, PrCenaSDPH, SDPH, "
            "SazbaDPH, TextMJ, Nakladova, Zaok, Marze, Rabat, TypHodnoty, Prepocitat, CenSkupina, Chyba, "
            "RepID) VALUES (:Sklad, :Skupina, :Popis, :Katalog, 80, 123, 148.83, False, :SazbaDPH, 'ks', "
            "False, 0, :Marze, :Rabat, :TypHodnoty, :Prepocitat, :CenSkupina, False, :RepID)");
        q.Parameters().ParamByName("Sklad")->Value = sheet_;
        q.Parameters().ParamByName("Skupina")->Value = group_;
        q.Parameters().ParamByName("Popis")->Value = popis;
        q.Parameters().ParamByName("Katalog")->Value = QString::fromLatin1(katalog);
        q.Parameters().ParamByName("SazbaDPH")->Value = vat;
        q.Parameters().ParamByName("Marze")->Value = own.Marze;
        q.Parameters().ParamByName("Rabat")->Value = own.Rabat;
        q.Parameters().ParamByName("TypHodnoty")->Value = own.TypHodnoty;
        q.Parameters().ParamByName("Prepocitat")->Value = own.Prepocitat;
        q.Parameters().ParamByName("CenSkupina")->Value = QString::fromLatin1(group);
        q.Parameters().ParamByName("RepID")->Value = NewGuidText();
        q.ExecSQL();
        return Value(QString("SELECT ID FROM Zasoby WHERE Katalog = '%1'").arg(katalog)).toInt();
    }

    // The group stored under exactly this code (letter case counting), 0 for none.
    static int GroupOf(const char* code) {
        const auto rows = MainData().ADOConAgenda.OpenRowset("SELECT ID, Zkratka FROM CenSkup ORDER BY ID");
        for (size_t i = 0; i < rows->RowCount(); ++i)
            if (rows->Value(i, 1).toString() == QString::fromLatin1(code)) return rows->Value(i, 0).toInt();
        return 0;
    }

    static bool Vlastni(const char* code) {
        return Value(QString("SELECT Vlastni FROM CenSkup WHERE ID = %1").arg(GroupOf(code))).toBool();
    }

    // The code of the group that prices the items of a code: the first stored of its spellings.
    static QString PricedBy(const char* code) {
        return Value(QString("SELECT Zkratka FROM CenSkup WHERE Zkratka = '%1' ORDER BY ID").arg(code))
            .toString();
    }

    // The level rules that price from the purchase price, with their groups and values: a change of one
    // prices a level of the group's items anew from what the clerk cannot see.
    static QStringList PurchaseRules() {
        QStringList rules;
        const auto rows = MainData().ADOConAgenda.OpenRowset(
            "SELECT IDCenSkup, Zkratka, Hodnota, TypHodnoty, Zaok, SDPH FROM CenSkupPol "
            "WHERE VychCena = 1 AND Prepocitat = True ORDER BY ID");
        for (size_t i = 0; i < rows->RowCount(); ++i) {
            QStringList values;
            for (size_t column = 0; column < 6; ++column) values << rows->Value(i, column).toString();
            rules << values.join('|');
        }
        return rules;
    }

    // A plain repricing's recalculation of every item, with the groups and their rules read anew as
    // the repricing reads them.
    static void RecalculateEverything() {
        TADOConnection& con = MainData().ADOConAgenda;
        const bool own = !con.InTransaction();
        if (own) con.BeginTrans();
        auto commit = qScopeGuard([&con, own] {
            if (own) con.CommitTrans();
        });
        QString unused;
        GetPriceGroupAbbrev(0, false, unused);
        LoadPriceGroupRules(0);
        TItemRecalcRun run;
        TADOQuery rows(&MainData().ADOConAgenda);
        rows.SetSQL("SELECT " + TItemRecalcRun::Columns() + " FROM Zasoby ORDER BY ID");
        rows.Open();
        const TItemPriceRowReader reader(rows);
        for (rows.First(); !rows.Eof(); rows.Next())
            ASSERT_EQ(run.Recalculate(reader.Id(), reader.Read()), 0);
    }

    static TStored Stored(int id) {
        const auto rows = MainData().ADOConAgenda.OpenRowset(
            "SELECT CenSkupina, Prepocitat, TypHodnoty, Marze, Rabat, PrCenaBDPH, PrCenaSDPH FROM Zasoby "
            "WHERE ID = " +
            QString::number(id));
        if (rows->RowCount() == 0) return {};
        return {rows->Value(0, 0).toString(),
                {rows->Value(0, 1).toBool(), rows->Value(0, 2).toInt(), rows->Value(0, 3).toDouble(),
                 rows->Value(0, 4).toDouble()},
                rows->Value(0, 5).toDouble(),
                rows->Value(0, 6).toDouble()};
    }

    // Every row of the items and the groups, every column: what "nothing written" compares.
    static QStringList Rows() {
        QStringList rows;
        for (const char* table : {"Zasoby", "CenSkup", "CenSkupPol", "CenHlad"}) {
            TADOQuery q(&MainData().ADOConAgenda);
            q.SetSQL(QString("SELECT * FROM %1 ORDER BY ID").arg(table));
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                QStringList values;
                for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields()[i]->Value().toString();
                rows << values.join('|');
            }
        }
        return rows;
    }

    // The refusal the user was shown, if any.
    static bool RefusalShown(const TScriptedDialogs& dialogs) {
        for (const TShownDialog& shown : dialogs.Shown())
            if (shown.text.contains(QString::fromUtf8(kPurchasePricingRight))) return true;
        return false;
    }

    // The item card after a move: closed where the move was refused, else saved.
    static void CloseOrSave(TModalDriver& driver, const TScriptedDialogs& dialogs) {
        driver.On<TfrmKartaZasoby>([&dialogs](TfrmKartaZasoby& card) {
            if (RefusalShown(dialogs))
                card.btnZavrit->click();
            else
                card.btnOK->click();
        });
    }

    // --- the routes, each driven to its end whether the program refuses the move or not; true when
    // it refused it. Those of the price list start in its window, which the user keeps open from one
    // to the next and refreshes.

    // The item's card opened with "Opravit". Refused or not, the user confirms the card: a refused
    // move leaves nothing of it to save.
    bool OnTheItemCard(const TCase& c, TfrmZasoby& list, TScriptedDialogs& dialogs) {
        TModalDriver driver;
        driver.Press("frmKartaZasoby", c.route == TRoute::CardPick ? "btnCenSkupVyber" : "btnCenSkupZrus");
        if (c.route == TRoute::CardPick) PickGroup(driver, c.to);
        driver.Press("frmKartaZasoby", "btnOK");
        EXPECT_TRUE(MainData().adqZasoby.Locate("ID", item_));
        list.btnOpravit->click();
        driver.Verify();
        return RefusalShown(dialogs);
    }

    // A stored item's card opened and closed, then a new item, described, priced and put under the
    // group; the card is saved unless the group was refused.
    bool OnANewItemsCard(const TCase& c, TfrmZasoby& list, TScriptedDialogs& dialogs) {
        TModalDriver driver;
        driver.Press("frmKartaZasoby", "btnZavrit").On<TfrmKartaZasoby>([&](TfrmKartaZasoby& card) {
            QTest::keyClicks(card.edtPopis, "Nova polozka");
            card.curProdCena->selectAll();
            QTest::keyClicks(card.curProdCena, QString::number(kTypedPrice));
            card.btnCenSkupVyber->click();
        });
        PickGroup(driver, c.to);
        CloseOrSave(driver, dialogs);
        EXPECT_TRUE(MainData().adqZasoby.Locate("ID", item_));
        list.btnOpravit->click();
        list.PridatPolozku1->trigger();
        driver.Verify();
        return RefusalShown(dialogs);
    }

    // A copy of the item made with "Kopírovat", its group picked or cleared; the copy is saved unless the
    // move was refused.
    bool OnACopysCard(const TCase& c, TfrmZasoby& list, TScriptedDialogs& dialogs) {
        TModalDriver driver;
        driver.Press("frmKartaZasoby", *c.to != 0 ? "btnCenSkupVyber" : "btnCenSkupZrus");
        if (*c.to != 0) PickGroup(driver, c.to);
        CloseOrSave(driver, dialogs);
        EXPECT_TRUE(MainData().adqZasoby.Locate("ID", item_));
        list.btnKopirovat->click();
        driver.Verify();
        return RefusalShown(dialogs);
    }

    // The repricing wizard with the group ticked and picked, over its route's items (from the main
    // menu, or the items marked in the price list from its bulk operations), through to the run;
    // refused, the wizard stays where it was and is closed. The refusal names the item.
    bool InTheRepricing(const TCase& c, TfrmZasoby* list, TScriptedDialogs& dialogs) {
        TModalDriver driver;
        if (*c.to != 0) {
            TickGroupInTheWizard(driver, c.to);
        } else {
            // The group ticked and its "x" pressed: the items leave their group.
            driver.On<TfrmPreceneni>([](TfrmPreceneni& w) {
                w.chckNastavit->setChecked(true);
                w.btnDalsi->click();
                ASSERT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgValues);
                w.chckCenSkup->setChecked(true);
                w.btnCenSkupZrus->click();
            });
        }
        driver.On<TfrmPreceneni>([&](TfrmPreceneni& w) {
            ASSERT_EQ(w.edtCenSkup->text(), QString::fromLatin1(c.to));
            w.btnDalsi->click();
            if (w.pgcMain->currentIndex() == TfrmPreceneni::pgScope) {
                if (c.route == TRoute::RepriceFiltered) {
                    w.chckProvestVse->setChecked(false);
                    w.chckFiltrSazbaDPH->setChecked(true);
                    w.curFiltrSazbaDPH->SetValue(kItemVat);
                }
                w.btnDalsi->click();
            }
            if (w.pgcMain->currentIndex() != TfrmPreceneni::pgBeforeStart) {
                EXPECT_TRUE(RefusalShown(dialogs));
                w.btnZavrit->click();
                return;
            }
            w.btnDalsi->click();
        });
        if (list) {
            EXPECT_TRUE(MainData().adqZasoby.Locate("ID", item_));
            list->grZasoby->MarkedRows().SetCurrentRowMarked(true);
            list->Preceneni1->trigger();
        } else {
            main_->Preceneni1->trigger();
        }
        driver.Verify();
        if (!RefusalShown(dialogs)) return false;
        EXPECT_TRUE(dialogs.Shown().back().text.contains(QString::fromUtf8(kItemName)))
            << dialogs.Shown().back().text.toStdString();
        return true;
    }

    // The firm's item definition made to find the item by its code and put it under the group, run
    // from "Import dat" on a file of that one item; the refusal is the protocol's. For a new item the
    // file holds another code with a sale price, which the definition makes a new item of.
    bool ByTheImport(const TCase& c) {
        const bool isNew = c.route == TRoute::ImportNew;
        QFile file(csv_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(isNew ? QString::fromUtf8("Kód;Název;Cena\nN1;Nová z importu;123\n").toUtf8()
                         : QString::fromUtf8("Kód;Název\n%1;%2\n")
                               .arg(kItemCode, QString::fromUtf8(kItemName))
                               .toUtf8());
        file.close();
        TImportDefinition d;
        d.Source = TImportSourceKind::Text;
        d.FileName = csv_;
        d.Porovnavat = true;
        d.RefField = "KATALOG";
        d.RefDBField = QString::fromUtf8("Kód");
        d.Items[ifKatalog] = {true, TFieldSource::Column, QString::fromUtf8("Kód"), {}, 0};
        d.Items[ifPopis] = {true, TFieldSource::Column, QString::fromUtf8("Název"), {}, 0};
        d.CheckCenSkup = true;
        d.CenSkupina = QString::fromLatin1(c.to);
        if (isNew) {
            d.CheckNovaPolozka = true;
            d.IDListu = sheet_;
            d.IDSkup = group_;
            d.Items[ifProdCena] = {true, TFieldSource::Column, "Cena", {}, 0};
        }
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL("UPDATE Import SET Nastaveni = :Nastaveni WHERE TypOperace = 0");
        q.Parameters().ParamByName("Nastaveni")->Value = WriteImportDefinition(d, TImportType::Items);
        q.ExecSQL();

        QString protocol;
        bool failed = false;
        TModalDriver driver;
        driver.On<TfrmImportMain>([&](TfrmImportMain& w) {
            w.btnDalsi->click();
            ASSERT_TRUE(w.adqImportDef.Locate("TypOperace", 0));
            w.btnDalsi->click();
            ASSERT_EQ(w.pgcMain->currentIndex(), TfrmImportMain::tsImportBeforeStart);
            ASSERT_EQ(w.edtNazevSouboru->text(), csv_);
            w.btnDalsi->click();
            ASSERT_EQ(w.pgcMain->currentIndex(), TfrmImportMain::tsProtocol);
            protocol = w.reProtocol->toPlainText();
            failed = w.lblImportError->isVisible();
            w.btnZavrit->click();
        });
        main_->Importdat1->trigger();
        driver.Verify();
        const bool refused = protocol.contains(QString::fromUtf8(kPurchasePricingRight));
        EXPECT_EQ(failed, refused) << protocol.toStdString();
        return refused;
    }

    // The group's card from the main menu, "vlastní" flipped and OK pressed; refused, the card stays
    // for Storno. A box the card does not let the user flip refuses the move as well, though it tells
    // him nothing.
    bool OnTheGroupCard(const TCase& c, TScriptedDialogs& dialogs) {
        bool locked = false;
        EditGroupFromTheMenu(*main_, c.to, [&](TfrmCenSkupDetail& card) {
            locked = !card.chckVlastni->isEnabled();
            if (locked) {
                card.btnStorno->click();
                return;
            }
            card.chckVlastni->click();
            card.btnOK->click();
            if (card.isVisible()) card.btnStorno->click();
        });
        EXPECT_FALSE(locked) << "the card does not let the user flip \"vlastní\"";
        return locked || RefusalShown(dialogs);
    }

    // The group of the case deleted from the group list of the main menu; refused, nothing is asked.
    bool FromTheGroupList(const TCase& c, TScriptedDialogs& dialogs) {
        TModalDriver driver;
        driver
            .On("frmCenSkup",
                [&c](QWidget* list) {
                    ASSERT_TRUE(MainData().adqCenSkup.Locate("Zkratka", c.to));
                    TModalDriver::Click(list, "btnVyjmout");
                })
            .Press("frmCenSkup", "btnStorno");
        main_->Seznamcenovychskupin1->trigger();
        driver.Verify();
        return RefusalShown(dialogs);
    }

    // The group's card from the main menu, its code changed and OK pressed; refused, the card stays for
    // Storno.
    bool RenamingTheGroup(const TCase& c, TScriptedDialogs& dialogs) {
        EditGroupFromTheMenu(*main_, c.to, [](TfrmCenSkupDetail& card) {
            card.edtZkratka->setText(QString::fromLatin1(kRenamedCode));
            card.btnOK->click();
            if (card.isVisible()) card.btnStorno->click();
        });
        return RefusalShown(dialogs);
    }

    // The level's card from the level list of the main menu, OK pressed on it as it opened; refused, the
    // card comes back for Storno.
    bool OnTheLevelCard(const TCase& c, bool refusal, TScriptedDialogs& dialogs) {
        TModalDriver driver;
        driver.On("frmCenHlad", [&c](QWidget* list) {
            ASSERT_TRUE(MainData().adqCenHlad.Locate("Zkratka", c.to));
            TModalDriver::Click(list, "btnOpravit");
        });
        driver.Press("frmCenHladDetail", "btnOK");
        if (refusal) driver.Press("frmCenHladDetail", "btnStorno");
        driver.Press("frmCenHlad", "btnStorno");
        main_->Seznamcenovychhladin1->trigger();
        driver.Verify();
        return RefusalShown(dialogs);
    }

    // One case from its rows to its checks, from the main window or from the price list's window.
    // The owner's run finds whether the move hides a change from the clerk; the clerk's is held to
    // it.
    void Play(const TCase& c, std::optional<bool>& hidden, TfrmZasoby* list = nullptr) {
        const bool owner = Session().CurrentUser.SeesPurchasePrices();
        SCOPED_TRACE(Describe(c) + (owner ? ", as the owner" : ", as the clerk"));
        if (!owner && !hidden.has_value()) return;  // the owner's case failed
        Arrange(c);
        if (list) list->btnObnovit->click();
        const TStored before = Stored(item_);
        ASSERT_EQ(before.CenSkupina, QString::fromLatin1(c.from));
        const QStringList rowsBefore = Rows();
        const QStringList rulesBefore = PurchaseRules();
        const QString pricedBy = PricedBy(c.from);
        const int lastId = Value("SELECT MAX(ID) FROM Zasoby").toInt();
        const bool refusal = !owner && *hidden;
        const bool vlastniBefore = Vlastni(c.to);

        bool refused = false;
        {
            TScriptedDialogs dialogs;
            if (refusal) {
                // The import's refusal is its protocol's.
                if (c.route != TRoute::Import && c.route != TRoute::ImportNew)
                    dialogs.ExpectInformation(QString::fromUtf8(kPurchasePricingRight));
            } else if (Repricing(c.route)) {
                dialogs.ExpectInformation(QString::fromUtf8(kRepriceDone));
            } else if (c.route == TRoute::GroupCard) {
                // The note that a repricing applies the change.
                dialogs.ExpectInformation(QString());
            } else if (c.route == TRoute::GroupDelete) {
                dialogs.ExpectQuestion(QString::fromUtf8(kConfirmGroupDelete).arg(c.to), true);
            } else if (c.route == TRoute::GroupRename) {
                // The question whether to change the code, and the note that a repricing applies it.
                dialogs.ExpectQuestion(QString(), true).ExpectInformation(QString());
            }
            switch (c.route) {
                case TRoute::CardPick:
                case TRoute::CardClear:
                    refused = OnTheItemCard(c, *list, dialogs);
                    break;
                case TRoute::CardNew:
                    refused = OnANewItemsCard(c, *list, dialogs);
                    break;
                case TRoute::RepriceAll:
                case TRoute::RepriceFiltered:
                case TRoute::RepriceMarked:
                    refused = InTheRepricing(c, list, dialogs);
                    break;
                case TRoute::Import:
                case TRoute::ImportNew:
                    refused = ByTheImport(c);
                    break;
                case TRoute::GroupCard:
                    refused = OnTheGroupCard(c, dialogs);
                    break;
                case TRoute::CardCopy:
                    refused = OnACopysCard(c, *list, dialogs);
                    break;
                case TRoute::GroupDelete:
                    refused = FromTheGroupList(c, dialogs);
                    break;
                case TRoute::GroupRename:
                    refused = RenamingTheGroup(c, dialogs);
                    break;
                case TRoute::LevelSave:
                    refused = OnTheLevelCard(c, refusal, dialogs);
                    break;
            }
            dialogs.Verify();
        }
        EXPECT_EQ(refused, refusal);
        if (refused) {
            EXPECT_EQ(Rows(), rowsBefore);
            return;
        }
        // The move was made: the item under its new group, or the group flipped.
        const bool newRow = NewItemRoute(c.route) || c.route == TRoute::CardCopy;
        const int moved = newRow ? Value("SELECT MAX(ID) FROM Zasoby").toInt() : item_;
        if (newRow) {
            ASSERT_GT(moved, lastId);
        }
        if (c.route == TRoute::GroupCard) {
            EXPECT_NE(Vlastni(c.to), vlastniBefore);
        }
        if (c.route == TRoute::GroupDelete || c.route == TRoute::GroupRename) {
            EXPECT_EQ(GroupOf(c.to), 0);
        }
        // The card keeps the code of the row picked; a run writes the code and its recalculation the
        // group it finds for it, which of two codes differing in letter case is the first.
        const TStored stored = Stored(moved);
        const QString movedTo = stored.CenSkupina;
        if (c.route == TRoute::CardPick || c.route == TRoute::CardNew || c.route == TRoute::CardCopy)
            EXPECT_EQ(movedTo, QString::fromLatin1(c.to));
        else if (StepOnAGroupOrLevel(c.route))
            // Only a renamed group that prices the item takes it along; the item keeps its code else.
            EXPECT_EQ(movedTo, c.route == TRoute::GroupRename && pricedBy == QString::fromLatin1(c.to)
                                   ? QString::fromLatin1(kRenamedCode)
                                   : QString::fromLatin1(c.from));
        else
            EXPECT_EQ(movedTo.toUpper(), QString::fromLatin1(c.to).toUpper());
        if (decoy_ != 0) {
            EXPECT_EQ(Stored(decoy_).CenSkupina, QString());
        }
        RecalculateEverything();
        // A copy is held to its original as stored, whose group and settings it carries.
        const TStored after = Stored(moved);
        const bool change =
            (NewItemRoute(c.route) ? HiddenChangeOfNew(stored, after) : HiddenChange(before, after)) ||
            PurchaseRules() != rulesBefore;
        if (const std::optional<bool> known = Known(c); owner && known) {
            EXPECT_EQ(change, *known) << "the owner's move";
        }
        if (owner)
            hidden = change;
        else
            EXPECT_FALSE(change);
    }

    int sheet_ = 0;
    int group_ = 0;
    int item_ = 0;
    int decoy_ = 0;
    QString csv_;
};

bool FromThePriceList(TRoute route) {
    return route == TRoute::CardPick || route == TRoute::CardClear || route == TRoute::CardNew ||
           route == TRoute::RepriceMarked || route == TRoute::CardCopy;
}

// The owner goes through every case first; what his move hides from a clerk is what the clerk's same
// move must be refused for.
TEST_F(GroupMoveRoutesTest, AClerkIsRefusedExactlyWhereTheOwnersMoveChangesWhatHeCannotSee) {
    const std::vector<TCase> cases = Cases();
    std::vector<std::optional<bool>> hidden(cases.size());
    for (const char* user : {kOwner, kClerk}) {
        StartAs(user);
        ASSERT_EQ(Session().CurrentUser.SeesPurchasePrices(), qstrcmp(user, kOwner) == 0);
        for (size_t i = 0; i < cases.size(); ++i)
            if (!FromThePriceList(cases[i].route)) Play(cases[i], hidden[i]);
        TModalDriver driver;
        driver.On<TfrmZasoby>([&](TfrmZasoby& list) {
            for (size_t i = 0; i < cases.size(); ++i)
                if (FromThePriceList(cases[i].route)) Play(cases[i], hidden[i], &list);
            list.btnStorno->click();
        });
        main_->btnCenik->click();
        driver.Verify();
    }
}

}  // namespace
