#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/PurchasePrices.h"
#include "platform/files/SharedWrite.h"
#include "platform/ui/ModalResult.h"
#include "widgets/ListDialog.h"

class QLineEdit;
class TADOConnection;
class TADOQuery;
class TDataSet;
class TField;
class TMemTable;
class TParameter;

// What the later subsystems use of the price list: its pickers, its price rules, the picks from
// the price-list window and the silent recalculation of items. Free functions and plain values
// only; the windows behind them stay the price list's own, and nothing here may change without
// the callers of every later subsystem being looked at.

// ---- price rules

// Every amount of the price rules is an extended-precision number: prices stored by earlier
// versions were computed with a 64-bit mantissa, and the same inputs must give the same last digit.
static_assert(std::numeric_limits<long double>::digits == 64,
              "price arithmetic needs the 80-bit extended type (64-bit mantissa)");

// The rounding setting (Zaok) of an item, a price group, a price level and a level rule, under the
// numbers it is stored by, which are also the places of the choice boxes.
enum class TZaok : int {
    None = 0,    // "nezaokrouhlovat", four decimals
    Crowns = 1,  // "na koruny", whole units
    Tenths = 2,  // "na desetníky", one decimal
};

// The setting of a stored number: the one place where it is read. A number that no choice box offers
// counts as "nezaokrouhlovat", as the price rules have always read it.
TZaok ZaokOf(int stored);
// The decimals a rounding setting keeps.
int ZaokDecimals(TZaok zaok);
// The choice-box texts, indexed by the setting's value.
QStringList ZaokTexts();
// The texts of a choice box kept as a list of literals, in their order.
template <size_t N>
QStringList TextsOf(const char* const (&texts)[N]) {
    QStringList list;
    for (const char* text : texts) list << QString::fromUtf8(text);
    return list;
}

// What CalcVat gives back: the price without VAT, the price with VAT, or the VAT itself.
enum class TVatKind : int {
    Net = 1,
    Gross = 2,
    Amount = 3,
};

// Converts a price with or without VAT (withVat says which it is) into the price of the asked kind.
// rate is a percentage. The result is not rounded.
long double CalcVat(bool withVat, TVatKind kind, long double price, long double rate);

// How RoundPrice treats the digits it drops. The numbers are the ones the rounding has always been
// known by.
enum class TRoundMode : uint8_t {
    Keep = 0,     // leaves the value alone
    Nearest = 1,  // the program's rounding: to the nearest step, a fraction from .45 of it away from zero
    AwayFromZero = 2,  // any fraction above 1e-7 of a step moves away from zero
};

// Rounds value to decimals places as mode says.
long double RoundPrice(TRoundMode mode, uint8_t decimals, long double value);

// ---- consistency of the price groups

// A price level, or a price group's rule for one, as far as the consistency check compares them.
struct TLevelSettings {
    QString Zkratka;
    double Hodnota = 0;
    int TypHodnoty = 0;
    int VychCena = 0;
    int Zaok = 0;
    bool Prepocitat = false;
    bool SDPH = false;
};
// Whether two hold the same values to price by, the code left aside: a rule taken over from its level
// holds the level's.
bool SameValues(const TLevelSettings& a, const TLevelSettings& b);
// The settings as a level's or a rule's row holds them, each column's value asked of `valueOf`.
TLevelSettings LevelSettingsOf(const std::function<QVariant(const char* column)>& valueOf);
// A level rule with the code of its price group; the code is empty when the group is gone.
struct TGroupRule {
    QString GroupCode;
    bool Prevzato = false;
    TLevelSettings Settings;
};
// The price levels by their code, compared exactly (letter case counting), made once for all the
// rules looked up in them: a search through the levels for every rule made a price list of many
// rules over many levels quadratic. Of two levels of one code the first is found, as a search in
// their order finds it.
class TPriceLevelMap {
public:
    explicit TPriceLevelMap(const std::vector<TLevelSettings>& levels);
    // The level of the code; null when there is none.
    const TLevelSettings* Find(const QString& code) const;

private:
    QHash<QString, TLevelSettings> levels_;
};
// What the repricing finds wrong with a rule before it changes anything: its level is not among the
// price levels, or it takes its values over from the level and one of them differs. A rule of no
// group prices nothing and is never at fault.
enum class TRuleFault { None, MissingLevel, TakenOverDiffers };
TRuleFault RuleFault(const TGroupRule& rule, const TPriceLevelMap& levels);
// The lines that name the fault, as the repricing shows them: the group, then the level and what is
// wrong with it; none for no fault.
QStringList RuleFaultLines(const TGroupRule& rule, TRuleFault fault);
// The same as one sentence, as a refusal of a file names it among others.
QString RuleFaultSentence(const TGroupRule& rule, TRuleFault fault);

// ---- what the cards store

// A row of the price list as its card stores it: the value of each column, asked by the column's
// name. A run that reads rows from a file asks with the values as the file keeps them.
using TStoredRow = std::function<QVariant(const char* column)>;
// A value of a row that its card would not have saved: the column and why, in a Czech sentence.
struct TStoredFault {
    const char* Column = nullptr;
    QString Why;
};
// One rule per card, called by the card before it saves and by the transfer for every row of a
// file, so that the two cannot take different rows: a price level (the level card), a price
// group's level rule (the same card in its rule mode), a price group (the group card) and a
// price-list item (the item card). A number outside the card's choice box, a percentage the card's
// field cannot hold as it holds it (rounded to its two decimals) or the card refuses, and for an
// item a price the card would derive from the stored ones and could not store, is a fault. An empty
// value reads as the first choice, or as 0, everywhere and is taken as it; the limits of numbers,
// texts and yes/no values in general are the stored-value gate's, and a value that is no number
// is left to it.
std::vector<TStoredFault> PriceLevelFaults(const TStoredRow& row);
std::vector<TStoredFault> LevelRuleFaults(const TStoredRow& row);
std::vector<TStoredFault> PriceGroupFaults(const TStoredRow& row);
std::vector<TStoredFault> ItemFaults(const TStoredRow& row);
// The choice-box texts of the rule by which an item or a price group derives its base sale price
// from the purchase price, indexed by their stored values.
QStringList ValueRuleTexts();

// The rules that tie rows together, each empty when kept. A price group holds at most three fixed
// level rules, since an item has three slots for their prices.
inline constexpr int kMaxFixedRules = 3;
QString FixedRulesFault(int fixedRules);
// Every sheet owns exactly one basic group: the item card puts a new item there when the groups
// are not shown, and with none it has nowhere to put it.
QString BasicGroupsFault(int basicGroups);

// Whether two codes of price levels or price groups are one code: as the database's collation
// compares them, without regard to letter case and with an accented letter the same whether it is
// one character or a letter and its combining accent. The cards refuse a second code that is one
// with another, and the transfer matches and refuses codes by the collation's key.
bool SameCode(const QString& a, const QString& b);
// The one answer to which price level a code names, given the stored levels' codes in their stored order
// (by ID): the level of exactly that code, else the first stored whose code is one with it in another
// letter case (SameCode); -1 when none, and for an empty code. An earlier version could store two price
// levels whose codes differ only in letter case ("VIP" and "vip"), each with its own rules, item slots
// and customers: only the exact match tells them apart, while a code stored in another case ("Vip")
// still finds a level. The price list, the offers, the rights' weigh of a group change and the transfer
// all ask it, so that a code never names one level in one place and its twin in another.
[[nodiscard]] qsizetype CodeEntry(const QStringList& levelCodes, const QString& code);
// The entry among the codes of what belongs to levels (a group's rules, an item's fixed slots, the level
// rows of a card) that belongs to the level a code names (CodeEntry over levelCodes): the one spelled as
// the level is, else the first whose own code names that level. A rule whose code names the level's
// twin is the twin's, however alike the two codes are. A code that names no stored level is matched as
// the codes alone tell: exactly, else the first in another letter case. -1 when none.
[[nodiscard]] qsizetype EntryOfLevel(const QStringList& levelCodes, const QStringList& entries,
                                     const QString& code);
// The code as the level it names spells it (CodeEntry), for whatever stores a level's code: the code
// itself when it names no stored level.
[[nodiscard]] QString LevelSpelling(const QStringList& levelCodes, const QString& code);

// The main window's components that the price rules work on: the firm scratch query, the shared
// price-level and price-group list queries, and the memory tables of level rules and price groups.
// The main window owns them and hands them over when it is made.
struct TPriceRuleData {
    TADOQuery* adqAgendaFree1 = nullptr;
    TADOQuery* adqCenHlad = nullptr;
    TADOQuery* adqCenSkup = nullptr;
    TMemTable* mtCenSkupPol = nullptr;
    TMemTable* mtCenSkup = nullptr;
};
const TPriceRuleData& PriceRuleData();

// The price of an item at one price level, through the rule that the item's price group holds for
// it in mtCenSkupPol (loaded by LoadPriceGroupRules). 0 when a rule was found and the outputs are
// written; -1 when the code is empty or the group has no rule for the level, with the outputs
// untouched. item supplies the fixed-level slots of the price-list row.
int CalcLevelPrice(int groupId, const QString& levelCode, bool baseWithVat, long double purchasePrice,
                   long double basePrice, long double vatRate, const TDataSet& item, long double& net,
                   long double& gross);

// Fills mtCenSkupPol with the rules of one group, or of every group when groupId is 0, and reads the
// stored levels' codes beside them (LoadedLevelCodes), by which every rule and slot is matched to its
// level.
void LoadPriceGroupRules(int groupId);
// The stored price levels' codes in their stored order (by ID), as CodeEntry takes them.
[[nodiscard]] QStringList StoredLevelCodes(TADOConnection& con);
// The same as the last LoadPriceGroupRules read them.
[[nodiscard]] const QStringList& LoadedLevelCodes();
// Fills mtCenSkup with every price group, ordered by code. A code is found in it through
// LocatePriceGroup, whatever order groups of codes that differ only in letter case stand in.
void LoadPriceGroups();

// The ID of the price group of a code (LocatePriceGroup), -1 when there is none. The list query stays
// open on the found row.
[[nodiscard]] int FindPriceGroupId(const QString& code);
// The group a code finds in a list of price groups, the list left standing on it; 0 when none, the list
// left where it stood. Of groups whose codes differ only in letter case, which a firm may hold from an
// earlier version, a code in any case finds the first stored (the lowest key), whatever order the list
// holds them in: the recalculation, the pickers, the price list's print, and the weigh and the writes
// of a group's change or delete all find the same group (StoredGroupStateOf in GroupPurchasePricing.h
// reads it so), and that group alone prices the items of the code.
[[nodiscard]] int LocatePriceGroup(TDataSet& groups, const QString& code);
// The code of a price group, empty when there is no such group. With queryOpen the list query is
// searched as it stands, else it is reopened on every group first.
void GetPriceGroupAbbrev(int groupId, bool queryOpen, QString& code);
// ---- bringing items under a price group

// The settings an item stores of its own and a group without "vlastní" replaces at the item's next
// recalculation: the recalculation from the purchase price, its kind, the fixed margin and rabat.
struct TItemPricing {
    bool Prepocitat = false;
    int TypHodnoty = 0;
    double Marze = 0;
    double Rabat = 0;
};

// What bringing items under the price group of one code (any letter case), or under none (an empty
// code, a code no group has), sets through the purchase price: for each item, what its next
// recalculation does under the group it falls under now and under that one. Asked by the routes that
// give items a code: the repricing's price group and its "x", the item import's price group. The item
// card asks ItemCardMovePricing, by the code picked; the group card and its delete ask
// PriceGroupChangePricing and PriceGroupDeletePricing for the items their change moves
// (GroupPurchasePricing.h). All of them weigh each item by the one ItemMoveEffect, so a move needs the
// purchase-price right on one of these routes exactly when it does on another. The level card moves no
// item: it asks only whether the rules taken over from the level would start pricing from the
// purchase price (PriceLevelSavePricing). The groups are read once for each code, as the moved items
// carry them; nothing here writes.
class TPriceGroupMove {
public:
    explicit TPriceGroupMove(const QString& to);
    ~TPriceGroupMove();
    TPriceGroupMove(const TPriceGroupMove&) = delete;
    TPriceGroupMove& operator=(const TPriceGroupMove&) = delete;

    // An item stored with its own settings `item` under the code `from`, which the route leaves with
    // the own settings `after` (its recalculation switched off, say).
    [[nodiscard]] TPurchasePricing Of(const QString& from, const TItemPricing& item,
                                      const TItemPricing& after);
    [[nodiscard]] TPurchasePricing Of(const QString& from, const TItemPricing& item) {
        return Of(from, item, item);
    }
    // A new item of these own settings: nothing of it is stored to overwrite, only a sale price set
    // from the purchase price counts.
    [[nodiscard]] TPurchasePricing OfNew(const TItemPricing& item);

private:
    struct TState;
    std::unique_ptr<TState> d_;
};
// A change refused for the item it would change, as every route names it: %1 the item's description,
// %2 why.
inline constexpr const char* kPricingItemRefused = "Položka \"%1\": %2";
// Why moving items is refused to a user without the right; %1 the group's code.
inline constexpr const char* kMoveWouldPriceFromPurchase =
    "Po přesunu do cenové skupiny \"%1\" by se prodejní cena položky počítala z nákupní ceny jinak než "
    "dosud.";
inline constexpr const char* kLeaveWouldPriceFromPurchase =
    "Bez cenové skupiny by se prodejní cena položky počítala z nákupní ceny jinak než dosud.";
inline constexpr const char* kMoveWouldOverwriteFigures =
    "Cenová skupina \"%1\" by přepsala pevnou marži, pevný rabat nebo volbu přepočtu podle marže či rabatu "
    "u položky.";

// ---- pickers

// The list of price levels over the main window's adqCenHlad, standing on levelCode (letter case
// ignored) when given; picking it shows OK, browsing it (TListUse::Manage) opens a level's card on a
// double click. editButtons shows the buttons that change the list and the help panel.
// Unless closeAfter the query stays open on the chosen level. How it closed; NotShown without the right.
TShowResult ShowPriceLevelList(TListUse use, const QString& levelCode, bool closeAfter, bool editButtons);

// The list of price groups over the main window's adqCenSkup, standing on groupId when it is not 0.
// Unless closeAfter the query stays open on the chosen group. How it closed; NotShown without the right.
TShowResult ShowPriceGroupList(TListUse use, int groupId, bool closeAfter);

// The modes of the sheet list: manage the sheets, pick one, pick one or add one.
enum class TSheetListMode { Manage, Pick, PickAdd };
// The sheet list over the main window's adqSklady. How it closed; NotShown without the right. With manage
// an OK switches the price-list window to the chosen sheet.
TShowResult ShowSheetList(TSheetListMode mode, bool manage);

// The groups of the sheet, the basic group included, in the main window's scratch query
// adqAgendaFree1; the chosen group stays its current row, and the caller closes the query.
// How it closed; NotShown without the right.
[[nodiscard]] TShowResult ShowGroupPicker(int sheetId);

// A sheet and one of its groups, as a window chooses them with the two pickers for a filter or a
// target: the names stand in two read-only entries of the window, the ids are kept here, 0 while none
// is chosen.
class TSheetGroupChoice {
public:
    // sheetFirst is what the user is told who asks for a group before choosing a sheet.
    explicit TSheetGroupChoice(const char* sheetFirst) : sheetFirst_(sheetFirst) {}

    // The entries that show the names; the window makes them after its members.
    void ShowIn(QLineEdit* sheetEdit, QLineEdit* groupEdit);

    int SheetId() const { return sheetId_; }
    int GroupId() const { return groupId_; }
    // A group belongs to one sheet: another sheet forgets the group.
    void SetSheet(int id, const QString& name);
    void SetGroup(int id, const QString& name);
    void Clear() { SetSheet(0, QString()); }

    // The pickers; leaving one keeps what was chosen.
    void PickSheet();
    void PickGroup();

private:
    const char* sheetFirst_;
    QLineEdit* sheetEdit_ = nullptr;
    QLineEdit* groupEdit_ = nullptr;
    int sheetId_ = 0;
    int groupId_ = 0;
};

// ---- identifier lists

// The codes of a list text ("_A_BC_D_"), in order, as the parse finds them.
QStringList ParseIdentifierList(const QString& list);
// Whether the identifier editor only takes the list in (its table is then walked by the caller) or is
// shown for the user to edit it.
enum class TIdentifierEdit { ParseOnly, Interactive };
// Parses the list into the editor. Parse only: NotShown, with newList empty. Interactive: how the
// editor closed; after OK newList is the edited list, after Storno it is empty and the caller keeps
// its own list.
TShowResult EditIdentifierList(const QString& list, QString& newList, TIdentifierEdit edit);

// ---- the price-list window as a picker

// The two modes of the window.
enum class TPriceListMode : int { Browse = 0, Pick = 1 };
// The phases of ShowPriceList.
enum class TPriceListPhase : int { OpenShowClose = 0, OpenShow = 1, CloseOnly = 2 };
// The modal results of the window: an item was picked, or the window was closed.
inline constexpr int kPriceListPicked = ModalCode(TModalResult::mrOk);
inline constexpr int kPriceListClosed = ModalCode(TModalResult::mrCancel);

// Opens and shows the price list (phase 0: and closes it afterwards; phase 1: leaves it open for
// further picks), or closes an opening (phase 2). Ok when an item was picked, Cancel when the window
// was closed; NotShown without the right and in phase 2. Without closeQueries the queries stay open on the
// picked row.
TShowResult ShowPriceList(TPriceListMode mode, bool closeQueries, TPriceListPhase phase);
// Shows the window of an opening left open again, in pick mode; true when an item was picked.
// With items still marked in it, the oldest of them is taken instead of showing the window.
[[nodiscard]] bool PickFromPriceListAgain();
// The items marked in the window, 0 when there is no window.
int MarkedPriceListItems();
// Puts the main window's adqZasoby on the oldest marked item that may be used. An item that still
// carries an unfinished recalculation is never handed over: the user is told and its mark goes.
// False when no marked item is left.
[[nodiscard]] bool TakeOldestMarkedPriceListItem();
// Takes the mark off the item the picker stands on.
void UnmarkPickedPriceListItem();
// Whether the price list shows its groups (its group panel), as the window or, without one, the
// user's setting says.
bool PriceListShowsGroups();

inline constexpr const char* kItemInError =
    "Položku nelze použít - opravte položku otevřením a přeuložením nebo proveďte přepočet cen.";

// ---- the silent recalculation of items

// Decimals the item card's number fields keep for prices. A value that passes through a field
// comes back rounded to them, so the models keep it that way from the start.
inline constexpr int kItemPriceDecimals = 4;
// Decimals the item card's and the group card's fields keep for a margin and a rabat.
inline constexpr int kCardPercentDecimals = 2;

// The stored price columns of an item that its recalculation reads, as the row's fields give them.
struct TItemPriceRow {
    bool Chyba = false;
    int Zaok = 0;
    bool Prepocitat = false;
    double SazbaDPH = 0;
    bool SDPH = false;
    double NakCena = 0;
    double Marze = 0;
    double Rabat = 0;
    int TypHodnoty = 0;
    double PrCenaSDPH = 0;
    double PrCenaBDPH = 0;
    QString CenSkupina;
    // The fixed-level slots 1..3.
    QString CenHlad[3];
    double PrCenaSDPHSlot[3] = {};
    double PrCenaBDPHSlot[3] = {};
    // Saved, never priced by: a slot's kind is its level rule's, and every saved item is a sale item.
    bool SDPHSlot[3] = {};
    bool Nakladova = false;
};

// Reads the price columns of the current row of one dataset, row after row: the fields are looked
// up once, not for every row. The columns are those the recalculation prices by (ItemRecalc.h).
class TItemPriceRowReader {
public:
    explicit TItemPriceRowReader(const TDataSet& items);
    TItemPriceRow Read() const;
    // The row's key.
    int Id() const;

private:
    // By the price columns' order; none for a column the recalculation does not read.
    std::vector<const TField*> fields_;
    const TField* id_ = nullptr;
};

// The item card's rounding of a value into one of its number fields (half away from zero).
long double FieldValue(long double value, int decimals);
// The other VAT variant of a base sale price entered in one kind, as the item card shows it:
// derived at the rate, rounded to the decimals of the rounding setting.
long double SecondBasePrice(long double entered, bool enteredWithVat, long double rate, int zaok);

// The silent recalculation of the items of one run (an import, a repricing): what the item card's
// silent mode does to each item, without the per-item cost around it. A price group and its level
// rules are looked up once per run, the level rows live in a plain list, and every item is saved by
// the same prepared UPDATE. The groups and rules must not change while a run lasts; they are read
// as the silent card finds them (the price-group query and the level rules of all groups, loaded
// when closed).
class TItemRecalcRun {
public:
    TItemRecalcRun();
    ~TItemRecalcRun();
    TItemRecalcRun(const TItemRecalcRun&) = delete;
    TItemRecalcRun& operator=(const TItemRecalcRun&) = delete;

    // Starts a new run: the groups and rules are looked up again, the items saved on the firm that
    // is open now.
    void Restart();
    // Recalculates the item keyed id from its stored price columns and saves its prices. 0, or -1
    // when the row could not be saved (the user has been told). A price past the largest amount is
    // not saved: EAmountRange, with the item as it was.
    int Recalculate(int id, const TItemPriceRow& item);
    // Recalculates the item as Recalculate does and leaves, instead of saving them, the values it
    // would save in targets: one parameter for each column of SavedColumns, in that order. For a
    // row about to be written that would otherwise be written twice. A price past the largest
    // amount throws EAmountRange as Recalculate does: the targets are then not to be written.
    void Calculate(const TItemPriceRow& item, TParameter* const* targets);
    // The rounding setting and the VAT kind of the entered price that an item of these settings and
    // price group is recalculated with: the group's when the group imposes its settings on its
    // items, else the item's own ones, left as they are.
    void PricedAs(const QString& groupCode, int& zaok, bool& sdph);
    // The columns Recalculate saves.
    static const std::vector<QString>& SavedColumns();
    // The columns a query must select for ReadItemPriceRow, the key first: "ID, Chyba, ...".
    static QString Columns();

private:
    struct TState;
    std::unique_ptr<TState> d_;
};

// ---- item pictures

// An item's picture in the open firm's picture store, opened once for every use. The name an item
// keeps (`Zasoby.Obrazek`, which the import, the transfer or another station may have written) is a
// plain file name in the store: a name holding "/" or "\", the name "..", a link standing at the
// name, or a store inside the data folder that is reached through a link planted there, names no
// picture (Refused), wherever a picture is shown, opened, printed or put into a PDF. Whatever is then
// shown or handed on is read from the file that was opened, never from its name again.
class TItemPicture {
public:
    enum class TState {
        Refused,  // the name is no plain file of the store
        Missing,  // no such file in the store
        Opened,
    };
    explicit TItemPicture(TState state = TState::Missing, int file = -1) : state_(state), file_(file) {}

    TState State() const { return state_; }
    // The picture's content; empty unless Opened.
    [[nodiscard]] QByteArray Read() const;
    // A copy of the opened file in the program's private folder, for another program that is handed
    // a path (the print data, the report program, the picture viewer): a path into the store could
    // be swapped for a link before that program opens it. Nothing unless Opened, or when the copy
    // cannot be made.
    [[nodiscard]] std::optional<QString> PrivateCopy(const QString& name) const;

private:
    TState state_;
    TFd file_;
};
[[nodiscard]] TItemPicture OpenItemPicture(const QString& name);
// The open firm's picture store, ending in "/".
QString PictureStoreFolder();
// The private copy of the picture for a print; nothing when the name names no picture that can be
// read.
[[nodiscard]] std::optional<QString> ItemPictureForPrint(const QString& name);

inline constexpr const char* kPictureRefused =
    "Obrázek „%1“ není soubor přímo v úložišti obrázků (název obsahuje složku nebo „..“, nebo jde o "
    "symbolický odkaz), proto se nezobrazí.";
