#pragma once

// The import definition: the key=value text kept in Import.Nastaveni, read into plain values and
// written back. It knows nothing of windows or of the database: the editor fills its controls from
// these values and the runs read them. A text is never rewritten for a kind it does not own (the
// accounting program's kind keeps the lines the user typed).

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The operation type of a definition (Import.TypOperace). Other stored values are kept as read.
enum class TImportType : int { Items = 0, Addresses = 1, Accounting = 10 };

// What the imported value of an item is (`TypHodnota`, also written as the item's `TypHodnoty`), and
// whether a price is without or with VAT (`ProdCenaTypCeny`, `ValueTypCeny`); by their stored numbers,
// which are also the places of the definition card's choices.
enum class TImportValueKind : int { Margin = 0, Rabat = 1 };
enum class TImportPriceVat : int { WithoutVat = 0, WithVat = 1 };
// The rounding an imported item's card is given, in the order of the editor's choice list.
enum class TImportRounding : int { None = 0, WholeCrowns = 1, Tenths = 2 };
// Whether an imported item's prices are recalculated when the price list changes ("ano", "ne").
enum class TImportRecalculate : int { Yes = 0, No = 1 };

// The kinds of source, in the order of the editor's choice list; the index is stored nowhere but
// in the choice, the code ("MDB", ...) in the definition text.
enum class TImportSourceKind : int { Access = 0, Excel = 1, DBase = 2, Text = 3 };
inline constexpr int kImportSourceKindCount = 4;

// "MDB", "XLS", "DBF", "CSV".
QString SourceKindCode(TImportSourceKind kind);
// The caption of the editor's choice list ("Soubor Access (*.mdb)", ...).
QString SourceKindCaption(TImportSourceKind kind);
// The kind of a code in any letter case; false for an unknown code.
[[nodiscard]] bool SourceKindOfCode(const QString& code, TImportSourceKind& kind);

// Where a mapped field takes its value from.
enum class TFieldSource : int { Column = 0, Fixed = 1 };

// One mapped field: the check box, the source choice and either the column or the fixed value.
struct TMappedField {
    bool Check = false;
    TFieldSource Source = TFieldSource::Column;
    QString Column;          // the source column, when Source is Column
    QString Fixed;           // a fixed text
    long double Number = 0;  // a fixed number (the numeric item fields)
};

// The item fields, in the order of the definition text and of the editor's rows.
enum TItemField {
    ifPopis,
    ifKatalog,
    ifBarCode,
    ifPLU,
    ifPoznamka,
    ifZkratka,
    ifTextMJ,
    ifSazbaDPH,
    ifObrazek,
    ifNakCena,
    ifHodnota,
    ifProdCena,
    kItemFieldCount
};
// The address fields, likewise.
enum TAddressField {
    afNazev,
    afUlice,
    afPSC,
    afMisto,
    afStat,
    afICO,
    afDIC,
    afZprava,
    afTelefon,
    afFax,
    afEmail,
    afInternet,
    afEAN,
    afPoznamka,
    kAddressFieldCount
};

// The key stem of a field ("Popis", "NazevAdr") and whether its fixed value is a number.
QString ItemFieldStem(int field);
[[nodiscard]] bool ItemFieldNumeric(int field);
QString AddressFieldStem(int field);

// The settings of an item definition stored as the place of a choice in a box of the card.
enum class TImportChoice : int {
    TypHodnota,
    ProdCenaTypCeny,
    ValueZaokrouhleni,
    ValueTypCeny,
    ValuePrepocitat,
    ValuePrepocPodle
};
// Counted from the last setting, so that a setting added at the end is counted with it.
inline constexpr int kImportChoiceCount = int(TImportChoice::ValuePrepocPodle) + 1;

// A stored choice that is none of its box's places, with the value as it was stored.
struct TImportChoiceFault {
    TImportChoice Choice;
    QString Value;
};

struct TImportDefinition {
    // Kept when the text names no known kind, as the editor keeps its last choice.
    TImportSourceKind Source = TImportSourceKind::Access;
    QString FileName;
    QString TableName;
    bool Porovnavat = false;
    QString RefField;  // upper case
    QString RefDBField;
    bool CheckNovaPolozka = false;

    // Items.
    int IDListu = 0;
    int IDSkup = 0;
    bool CheckHledatPouzeV = false;
    int IDListuHledatV = 0;
    bool CheckHledatVeSkup = false;
    int IDSkupHledatV = 0;
    std::array<TMappedField, kItemFieldCount> Items;
    TImportValueKind TypHodnota = TImportValueKind::Margin;
    TImportPriceVat ProdCenaTypCeny = TImportPriceVat::WithoutVat;
    bool CheckNastavNaNove = false;
    bool CheckCenSkup = false;
    QString CenSkupina;
    bool CheckIdentif = false;
    QString Identif;
    bool CheckZaokrouhleni = false;
    TImportRounding ValueZaokrouhleni = TImportRounding::None;
    bool CheckTypCeny = false;
    TImportPriceVat ValueTypCeny = TImportPriceVat::WithoutVat;
    bool CheckPrepocitat = false;
    TImportRecalculate ValuePrepocitat = TImportRecalculate::Yes;
    TImportValueKind ValuePrepocPodle = TImportValueKind::Margin;
    // The choices whose stored value is none of their box's places. The field of such a choice holds
    // its first place, which nothing may take for the stored value: a run refuses the definition
    // while it uses the choice (UsedChoiceFault), and the text is written back with the value as it
    // was stored, so that a fault nobody mended stays one.
    std::vector<TImportChoiceFault> ChoiceFaults;

    // Addresses.
    std::array<TMappedField, kAddressFieldCount> Addresses;
    bool CheckNastavNaNoveAdr = false;
    bool CheckCenHladAdr = false;
    QString CenHladAdr;
};

// Whether the definition switches its items' recalculation on: "cenu aut. přepočítat" checked and
// "ano". The run writes what this answers and its purchase-price gate asks the same, so the two can
// never read one stored value two ways. A faulty stored value switches nothing on.
[[nodiscard]] bool SwitchesRecalculationOn(const TImportDefinition& def);

// The fault of the choice; null when its stored value is one of its box's places.
const TImportChoiceFault* ChoiceFault(const TImportDefinition& def, TImportChoice choice);
// Whether an item run reads the choice: the row or the setting it belongs to is ticked.
[[nodiscard]] bool ImportChoiceUsed(const TImportDefinition& def, TImportChoice choice);
// The first fault of a choice an item run reads; null when the run may take the definition. A fault
// in a box that is not ticked is no reason to refuse: nothing reads it.
const TImportChoiceFault* UsedChoiceFault(const TImportDefinition& def);

// The key the setting is stored under ("ValuePrepocitat").
QString ImportChoiceKey(TImportChoice choice);
// The setting as the card names it ("cenu aut. přepočítat").
QString ImportChoiceCaption(TImportChoice choice);
// The texts of the setting's choice box, in the order of their stored numbers; the card fills its
// boxes from these, so a refusal names the values as the user sees them.
QStringList ImportChoiceTexts(TImportChoice choice);

// Why a definition is not run: a setting the run reads holds a value its box does not offer. The
// message names the setting, its key and the value as stored, and the values the setting takes.
inline constexpr const char* kChoiceValueFault = "Definici importu nelze použít: %1.";
// The message for `value` stored under the choice's key.
QString ImportChoiceFault(TImportChoice choice, const QString& value);
// Its part that names the setting, the value and the values allowed: `nastavení "Typ ceny"
// (ValueTypCeny) má hodnotu "7", platí jen 0 (bez daně) nebo 1 (s daní)`.
QString ImportChoiceFaultDetail(TImportChoice choice, const QString& value);

// Reading single values of a definition text the way every reader of it does: keys in any letter
// case, the first line with the key counts, the value is all after the first "=".
class TDefinitionText {
public:
    explicit TDefinitionText(const QString& text);
    // The value of the key; false when no line carries it.
    bool Find(const QString& key, QString& value) const;
    QString Text(const QString& key) const;
    // "-1"/"0", any number, True/False in any case; false when missing or unreadable.
    [[nodiscard]] bool Flag(const QString& key, bool missing = false) const;
    // A decimal integer; def when missing or unreadable.
    [[nodiscard]] int Integer(const QString& key, int def = 0) const;
    // A number written with either decimal separator; throws EConvertError when unreadable.
    long double Number(const QString& key) const;

private:
    QStringList lines_;
};

// The lines of a definition text, whatever line ends it was stored with.
QStringList DefinitionLines(const QString& text);

// Reads the text of a kind-0 or kind-1 definition; def keeps what the text does not name (its
// source kind included, when the text names none it knows). Throws EConvertError for a fixed
// number that does not read. A stored choice that is none of its box's places is listed in
// ChoiceFaults: the definition is still read, so that it can be shown and mended.
void ParseImportDefinition(const QString& text, TImportType type, TImportDefinition& def);
// The text of a kind-0 (63 lines) or kind-1 (52 lines) definition, lines separated by CR LF.
QString WriteImportDefinition(const TImportDefinition& def, TImportType type);

// A number in the form the definition text keeps it: the program's decimal separator, no
// thousands separator.
QString DefinitionNumberText(long double value);
// Reads a number written with "," or "." as its decimal separator (and blanks between thousands);
// false when it is none.
[[nodiscard]] bool ReadDefinitionNumber(const QString& text, long double& value);
