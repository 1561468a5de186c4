// The import definition text. Its line order is what other installations and older versions of
// the program read back, so the writer follows one fixed list of keys and never sorts or skips.
#include "import/ImportDefinition.h"

#include <QRegularExpression>

#include "platform/text/FormatSettings.h"
#include "platform/text/NumberFormat.h"
#include "pricelist/PriceListApi.h"

namespace {

// Indexed by TImportSourceKind, so the order must follow that enum: SourceKindCode writes the code
// at the kind's index, and SourceKindOfCode turns the matching index back into the kind.
const char* const kSourceCodes[kImportSourceKindCount] = {"MDB", "XLS", "DBF", "CSV"};
const char* const kSourceCaptions[kImportSourceKindCount] = {
    "Soubor Access (*.mdb)", "Sešit MS Excel (*.xls)", "Soubor dBase (*.dbf)", "Textový soubor (*.csv)"};

// Indexed by TItemField. Each stem becomes three keys, "Check", "Source" and "Value" followed by
// the stem, so renaming a stem breaks reading of stored texts.
const char* const kItemStems[kItemFieldCount] = {"Popis",    "Katalog", "BarCode", "PLU",
                                                 "Poznamka", "Zkratka", "TextMJ",  "SazbaDPH",
                                                 "Obrazek",  "NakCena", "Hodnota", "ProdCena"};
const char* const kAddressStems[kAddressFieldCount] = {
    "NazevAdr",  "UliceAdr",   "PSCAdr", "MistoAdr", "StatAdr",     "ICOAdr", "DICAdr",
    "ZpravaAdr", "TelefonAdr", "FaxAdr", "EmailAdr", "InternetAdr", "EANAdr", "PoznamkaAdr"};

// Writes -1 for true. TDefinitionText::Flag reads this back as a nonzero number, and it also
// accepts True/False.
QString FlagText(bool value) { return value ? "-1" : "0"; }

// Appends key=value lines in the order they are added.
class TLineWriter {
public:
    void Add(const char* key, const QString& value) { lines_ << QString::fromLatin1(key) + "=" + value; }
    void Add(const QString& key, const QString& value) { lines_ << key + "=" + value; }
    void Flag(const char* key, bool value) { Add(key, FlagText(value)); }
    void Int(const char* key, int value) { Add(key, QString::number(value)); }
    // Lines are joined with CR LF, and no line end follows the last line.
    QString Text() const { return lines_.join("\r\n"); }

private:
    QStringList lines_;
};

// These seven lines open every written definition, ahead of the lines for items or addresses.
void WriteCommon(TLineWriter& w, const TImportDefinition& d) {
    w.Add("DBSource", SourceKindCode(d.Source));
    w.Add("DBFileName", d.FileName);
    w.Add("DBTableName", d.TableName);
    w.Flag("Porovnavat", d.Porovnavat);
    w.Add("RefField", d.RefField);
    w.Add("RefDBField", d.RefDBField);
    w.Flag("CheckNovaPolozka", d.CheckNovaPolozka);
}

// Only the member that matches the source is written. A column source writes the column name, a
// numeric fixed field writes Number through DefinitionNumberText, and any other field writes the
// Fixed text.
QString FieldValueText(const TMappedField& f, bool numeric) {
    if (f.Source == TFieldSource::Column) return f.Column;
    return numeric ? DefinitionNumberText(f.Number) : f.Fixed;
}

// Only a stored Source of 1 selects Fixed. A missing key, 0 or any other number reads as Column.
// The other two value members are cleared first so that values from an earlier parse into the same
// definition do not remain.
void ReadField(const TDefinitionText& t, const QString& stem, bool numeric, TMappedField& f) {
    f.Check = t.Flag("Check" + stem);
    // Integer falls back to 0 here, which is Column.
    f.Source = t.Integer("Source" + stem) == 1 ? TFieldSource::Fixed : TFieldSource::Column;
    f.Column.clear();
    f.Fixed.clear();
    f.Number = 0;
    if (f.Source == TFieldSource::Column)
        f.Column = t.Text("Value" + stem);
    else if (numeric)
        f.Number = t.Number("Value" + stem);
    else
        f.Fixed = t.Text("Value" + stem);
}

const char* const kValueKindTexts[] = {"pevná marže", "pevný rabat"};
const char* const kPriceVatTexts[] = {"bez daně", "s daní"};
const char* const kRecalculateTexts[] = {"ano", "ne"};

// One stored choice: its key, the caption the card shows for it, and its box's texts. Rounding and
// the recalculation rule become the item's own settings, so they are offered in the price list's
// words.
struct TChoiceSetting {
    TImportChoice Choice;
    const char* Key;
    const char* Caption;
    QStringList (*Texts)();
};
// Indexed by TImportChoice. SettingOf takes the entry at the enum's position and asserts that its
// Choice matches, so the entries must stay in enum order.
const TChoiceSetting kChoices[] = {
    {TImportChoice::TypHodnota, "TypHodnota", "pevná marže / pevný rabat",
     [] { return TextsOf(kValueKindTexts); }},
    {TImportChoice::ProdCenaTypCeny, "ProdCenaTypCeny", "Zákl. prodejní cena, typ ceny",
     [] { return TextsOf(kPriceVatTexts); }},
    {TImportChoice::ValueZaokrouhleni, "ValueZaokrouhleni", "Zaokrouhlení při výpočtu", ZaokTexts},
    {TImportChoice::ValueTypCeny, "ValueTypCeny", "Typ ceny", [] { return TextsOf(kPriceVatTexts); }},
    {TImportChoice::ValuePrepocitat, "ValuePrepocitat", "cenu aut. přepočítat",
     [] { return TextsOf(kRecalculateTexts); }},
    {TImportChoice::ValuePrepocPodle, "ValuePrepocPodle", "cenu aut. přepočítat podle", ValueRuleTexts},
};

// Together with the assertion in SettingOf, this ties the table to the enum in both length and
// order.
static_assert(std::size(kChoices) == kImportChoiceCount, "every setting has its box");

const TChoiceSetting& SettingOf(TImportChoice choice) {
    const TChoiceSetting& s = kChoices[int(choice)];
    Q_ASSERT(s.Choice == choice);
    return s;
}

// "0 (ano) nebo 1 (ne)": the stored numbers with the box's texts, as the user picks them.
const char* const kChoicePlace = "%1 (%2)";
const char* const kChoiceSeparator = ", ";
const char* const kChoiceLastSeparator = " nebo ";
const char* const kChoiceFaultDetail = "nastavení \"%1\" (%2) má hodnotu \"%3\", platí jen %4";

// A definition written on another station or mended by hand may hold any text under a choice's
// key. Only a place of the box is taken: anything else would be one value to the card, another to
// the run, and the item would store a number no card offers and no transfer takes. Such a value is
// kept as it stands, for a run to refuse and the card to name. A missing key takes the first place,
// as every key takes its default.
int ReadChoice(const TDefinitionText& t, TImportChoice choice, TImportDefinition& d) {
    QString value;
    if (!t.Find(QString::fromLatin1(SettingOf(choice).Key), value)) return 0;
    int n = -1;
    // The valid range is 0 up to, but not including, the number of box texts. Negative numbers and
    // non-integers also become faults.
    if (TryStrToInt(value.trimmed(), n) && n >= 0 && n < ImportChoiceTexts(choice).size()) return n;
    d.ChoiceFaults.push_back({choice, value});
    return 0;
}

// The stored text of a choice: its place, or the faulty value as it was stored.
QString ChoiceText(const TImportDefinition& d, TImportChoice choice, int place) {
    // A recorded fault wins over the place, so an unmended bad value is written back exactly as it
    // was read rather than as the 0 held in the field.
    if (const TImportChoiceFault* fault = ChoiceFault(d, choice)) return fault->Value;
    return QString::number(place);
}

}  // namespace

bool SwitchesRecalculationOn(const TImportDefinition& def) {
    // All three conditions must hold. If a fault was stored for ValuePrepocitat, the field holds 0
    // (Yes), and this check keeps that 0 from switching recalculation on.
    return def.CheckPrepocitat && def.ValuePrepocitat == TImportRecalculate::Yes &&
           !ChoiceFault(def, TImportChoice::ValuePrepocitat);
}

const TImportChoiceFault* ChoiceFault(const TImportDefinition& def, TImportChoice choice) {
    // Returns the first entry for the choice. ParseImportDefinition clears the list before reading
    // items, so one parse records at most one fault per choice.
    for (const TImportChoiceFault& fault : def.ChoiceFaults)
        if (fault.Choice == choice) return &fault;
    return nullptr;
}

bool ImportChoiceUsed(const TImportDefinition& def, TImportChoice choice) {
    switch (choice) {
        case TImportChoice::TypHodnota:
            return def.Items[ifHodnota].Check;
        case TImportChoice::ProdCenaTypCeny:
            return def.Items[ifProdCena].Check;
        case TImportChoice::ValueZaokrouhleni:
            return def.CheckZaokrouhleni;
        case TImportChoice::ValueTypCeny:
            return def.CheckTypCeny;
        // The kind is written with the recalculation, "ne" included: a new item takes it either way.
        case TImportChoice::ValuePrepocitat:
        case TImportChoice::ValuePrepocPodle:
            return def.CheckPrepocitat;
    }
    // Reached only for a value outside the enum, which counts as used.
    return true;
}

const TImportChoiceFault* UsedChoiceFault(const TImportDefinition& def) {
    // Faults are checked in the order ParseImportDefinition recorded them. That order is
    // TypHodnota, ProdCenaTypCeny, ValueZaokrouhleni, ValueTypCeny, ValuePrepocitat,
    // ValuePrepocPodle, so when several faults are used, the earliest of these is reported.
    for (const TImportChoiceFault& fault : def.ChoiceFaults)
        if (ImportChoiceUsed(def, fault.Choice)) return &fault;
    return nullptr;
}

QString ImportChoiceKey(TImportChoice choice) { return QString::fromLatin1(SettingOf(choice).Key); }

QString ImportChoiceCaption(TImportChoice choice) { return QString::fromUtf8(SettingOf(choice).Caption); }

QStringList ImportChoiceTexts(TImportChoice choice) { return SettingOf(choice).Texts(); }

QString ImportChoiceFault(TImportChoice choice, const QString& value) {
    return QString::fromUtf8(kChoiceValueFault).arg(ImportChoiceFaultDetail(choice, value));
}

// Lists every stored number with its text. Commas separate the places and " nebo " comes before
// the last one. Two texts give "0 (ano) nebo 1 (ne)". Three texts give "0 (…), 1 (…) nebo 2 (…)".
// A single text gives only "0 (…)".
QString ImportChoiceFaultDetail(TImportChoice choice, const QString& value) {
    const QStringList texts = ImportChoiceTexts(choice);
    QString allowed;
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0)
            allowed += QString::fromUtf8(i == texts.size() - 1 ? kChoiceLastSeparator : kChoiceSeparator);
        allowed += QString::fromUtf8(kChoicePlace).arg(i).arg(texts[i]);
    }
    const TChoiceSetting& s = SettingOf(choice);
    return QString::fromUtf8(kChoiceFaultDetail)
        .arg(QString::fromUtf8(s.Caption), QString::fromLatin1(s.Key), value, allowed);
}

QString SourceKindCode(TImportSourceKind kind) { return QString::fromLatin1(kSourceCodes[int(kind)]); }

QString SourceKindCaption(TImportSourceKind kind) { return QString::fromUtf8(kSourceCaptions[int(kind)]); }

// Matching ignores letter case, so "csv" gives Text. On an unknown code, kind is left unchanged,
// and the parser relies on this to keep its previous Source.
bool SourceKindOfCode(const QString& code, TImportSourceKind& kind) {
    for (int i = 0; i < kImportSourceKindCount; ++i) {
        if (code.compare(QLatin1String(kSourceCodes[i]), Qt::CaseInsensitive) == 0) {
            kind = TImportSourceKind(i);
            return true;
        }
    }
    return false;
}

QString ItemFieldStem(int field) { return QString::fromLatin1(kItemStems[field]); }

// These four item fields keep their fixed value in Number and not in Fixed, both when reading and
// when writing.
bool ItemFieldNumeric(int field) {
    return field == ifSazbaDPH || field == ifNakCena || field == ifHodnota || field == ifProdCena;
}

QString AddressFieldStem(int field) { return QString::fromLatin1(kAddressStems[field]); }

QStringList DefinitionLines(const QString& text) {
    // Stored texts end their lines with CR LF; text typed into the editor may carry bare LF.
    static const QRegularExpression kLineEnd("\r\n|\n|\r");
    // "\r\n" is the first alternative, so a CR LF pair splits once and does not leave an empty
    // line between the two characters.
    return text.split(kLineEnd);
}

TDefinitionText::TDefinitionText(const QString& text) : lines_(DefinitionLines(text)) {}

// The key must match everything before the first "=" exactly, apart from letter case. "Key =x"
// does not match "Key", because the space stays in the compared part. The value keeps any later
// "=" characters and is not trimmed. Lines without "=" are skipped.
bool TDefinitionText::Find(const QString& key, QString& value) const {
    for (const QString& line : lines_) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        if (line.left(eq).compare(key, Qt::CaseInsensitive) != 0) continue;
        value = line.mid(eq + 1);
        return true;
    }
    return false;
}

// Returns an empty string when the key is missing.
QString TDefinitionText::Text(const QString& key) const {
    QString value;
    Find(key, value);
    return value;
}

// For example, "-1" and "2" give true, "0" and "false" give false, and "ano" or a missing key
// gives the missing default.
bool TDefinitionText::Flag(const QString& key, bool missing) const {
    QString value;
    if (!Find(key, value)) return missing;
    const QString v = value.trimmed();
    if (v.compare("True", Qt::CaseInsensitive) == 0) return true;
    if (v.compare("False", Qt::CaseInsensitive) == 0) return false;
    long double n = 0;
    if (ReadDefinitionNumber(v, n)) return n != 0;
    return missing;
}

// A missing key and unreadable text both give def. For example, "12abc" gives 0 with the default
// def.
int TDefinitionText::Integer(const QString& key, int def) const {
    QString value;
    if (!Find(key, value)) return def;
    int n = 0;
    return TryStrToInt(value.trimmed(), n) ? n : def;
}

// A missing key reaches ReadDefinitionNumber as an empty text, the same as an empty value.
long double TDefinitionText::Number(const QString& key) const {
    const QString value = Text(key);
    long double n = 0;
    if (!ReadDefinitionNumber(value, n))
        throw EConvertError(TConvertKind::Float, value,
                            "'" + value + QString::fromUtf8("' není platné číslo"));
    return n;
}

QString DefinitionNumberText(long double value) {
    // Written with the program's own separators, which are fixed (Czech) whatever the machine says.
    return FloatToStr(value);
}

bool ReadDefinitionNumber(const QString& text, long double& value) {
    // Older texts and texts from other stations may use either decimal separator. The program's
    // own "," is tried first; a text that only reads with "." is taken as written that way.
    if (TryStrToFloat(text, value)) return true;
    // The settings are copied, so the shared FormatSettings stays unchanged. Only the separators
    // differ for the second attempt.
    TFormatSettings dot = FormatSettings;
    dot.DecimalSeparator = '.';
    dot.ThousandSeparator = ' ';
    return TryStrToFloat(text, value, dot);
}

// The common keys are read for every type, including Accounting, and only those. The item and
// address branches leave the other part of def as it was.
void ParseImportDefinition(const QString& text, TImportType type, TImportDefinition& d) {
    const TDefinitionText t(text);
    TImportSourceKind kind;
    if (SourceKindOfCode(t.Text("DBSource"), kind)) d.Source = kind;
    d.FileName = t.Text("DBFileName");
    d.TableName = t.Text("DBTableName");
    // Upper-cased on reading, so later comparisons can rely on upper case.
    d.RefField = t.Text("RefField").toUpper();
    d.RefDBField = t.Text("RefDBField");
    d.Porovnavat = t.Flag("Porovnavat");
    d.CheckNovaPolozka = t.Flag("CheckNovaPolozka");
    if (type == TImportType::Items) {
        // Cleared only for items, because only item definitions record choice faults.
        d.ChoiceFaults.clear();
        d.IDListu = t.Integer("IDListu");
        d.IDSkup = t.Integer("IDSkup");
        d.CheckHledatPouzeV = t.Flag("CheckHledatPouzeV");
        // Spelled "IDListuHLedatV", the same as the writer's key. Find ignores case, so either
        // spelling would read it.
        d.IDListuHledatV = t.Integer("IDListuHLedatV");
        d.CheckHledatVeSkup = t.Flag("CheckHledatVeSkup");
        d.IDSkupHledatV = t.Integer("IDSkupHledatV");
        for (int f = 0; f < kItemFieldCount; ++f)
            ReadField(t, ItemFieldStem(f), ItemFieldNumeric(f), d.Items[f]);
        // Choices are read after the item fields, so a ReadField exception leaves the fault list
        // cleared but not filled.
        d.TypHodnota = TImportValueKind(ReadChoice(t, TImportChoice::TypHodnota, d));
        d.ProdCenaTypCeny = TImportPriceVat(ReadChoice(t, TImportChoice::ProdCenaTypCeny, d));
        d.CheckNastavNaNove = t.Flag("CheckNastavNaNove");
        d.CheckCenSkup = t.Flag("CheckCenSkup");
        d.CenSkupina = t.Text("CenSkupina");
        d.CheckIdentif = t.Flag("CheckIdentif");
        d.Identif = t.Text("Identif");
        d.CheckZaokrouhleni = t.Flag("CheckZaokrouhleni");
        d.ValueZaokrouhleni = TImportRounding(ReadChoice(t, TImportChoice::ValueZaokrouhleni, d));
        d.CheckTypCeny = t.Flag("CheckTypCeny");
        d.ValueTypCeny = TImportPriceVat(ReadChoice(t, TImportChoice::ValueTypCeny, d));
        d.CheckPrepocitat = t.Flag("CheckPrepocitat");
        d.ValuePrepocitat = TImportRecalculate(ReadChoice(t, TImportChoice::ValuePrepocitat, d));
        d.ValuePrepocPodle = TImportValueKind(ReadChoice(t, TImportChoice::ValuePrepocPodle, d));
    } else if (type == TImportType::Addresses) {
        for (int f = 0; f < kAddressFieldCount; ++f) ReadField(t, AddressFieldStem(f), false, d.Addresses[f]);
        d.CheckNastavNaNoveAdr = t.Flag("CheckNastavNaNoveAdr");
        d.CheckCenHladAdr = t.Flag("CheckCenHladAdr");
        d.CenHladAdr = t.Text("CenHladAdr");
    }
}

// Items give 63 lines: 7 common, 6 list and group lines, 3 per item field for 12 fields (36),
// TypHodnota and ProdCenaTypCeny inside those rows (2), and 12 settings (7+6+36+2+12). Addresses
// give 52 lines: 7 common, 3 per address field for 14 fields (42), and 3 settings. Any type other
// than Items is written with the address lines.
QString WriteImportDefinition(const TImportDefinition& d, TImportType type) {
    TLineWriter w;
    WriteCommon(w, d);
    if (type == TImportType::Items) {
        w.Int("IDListu", d.IDListu);
        w.Int("IDSkup", d.IDSkup);
        w.Flag("CheckHledatPouzeV", d.CheckHledatPouzeV);
        w.Int("IDListuHLedatV", d.IDListuHledatV);
        w.Flag("CheckHledatVeSkup", d.CheckHledatVeSkup);
        w.Int("IDSkupHledatV", d.IDSkupHledatV);
        for (int f = 0; f < kItemFieldCount; ++f) {
            const QString stem = ItemFieldStem(f);
            const TMappedField& m = d.Items[f];
            w.Add("Check" + stem, FlagText(m.Check));
            // The two extra keys follow the Check line of their row. Moving them would change the
            // line order that other readers expect.
            if (f == ifHodnota)
                w.Add("TypHodnota", ChoiceText(d, TImportChoice::TypHodnota, int(d.TypHodnota)));
            if (f == ifProdCena)
                w.Add("ProdCenaTypCeny",
                      ChoiceText(d, TImportChoice::ProdCenaTypCeny, int(d.ProdCenaTypCeny)));
            // The source is stored as its enum number, 0 for Column and 1 for Fixed, which
            // ReadField maps back.
            w.Add("Source" + stem, QString::number(int(m.Source)));
            w.Add("Value" + stem, FieldValueText(m, ItemFieldNumeric(f)));
        }
        w.Flag("CheckNastavNaNove", d.CheckNastavNaNove);
        w.Flag("CheckCenSkup", d.CheckCenSkup);
        w.Add("CenSkupina", d.CenSkupina);
        w.Flag("CheckIdentif", d.CheckIdentif);
        w.Add("Identif", d.Identif);
        w.Flag("CheckZaokrouhleni", d.CheckZaokrouhleni);
        // As with the other choices, a recorded fault writes the stored text instead of the number
        // held in the field.
        w.Add("ValueZaokrouhleni", ChoiceText(d, TImportChoice::ValueZaokrouhleni, int(d.ValueZaokrouhleni)));
        w.Flag("CheckTypCeny", d.CheckTypCeny);
        w.Add("ValueTypCeny", ChoiceText(d, TImportChoice::ValueTypCeny, int(d.ValueTypCeny)));
        w.Flag("CheckPrepocitat", d.CheckPrepocitat);
        w.Add("ValuePrepocitat", ChoiceText(d, TImportChoice::ValuePrepocitat, int(d.ValuePrepocitat)));
        w.Add("ValuePrepocPodle", ChoiceText(d, TImportChoice::ValuePrepocPodle, int(d.ValuePrepocPodle)));
    } else {
        for (int f = 0; f < kAddressFieldCount; ++f) {
            const QString stem = AddressFieldStem(f);
            const TMappedField& m = d.Addresses[f];
            w.Add("Check" + stem, FlagText(m.Check));
            w.Add("Source" + stem, QString::number(int(m.Source)));
            w.Add("Value" + stem, FieldValueText(m, false));
        }
        w.Flag("CheckNastavNaNoveAdr", d.CheckNastavNaNoveAdr);
        w.Flag("CheckCenHladAdr", d.CheckCenHladAdr);
        w.Add("CenHladAdr", d.CenHladAdr);
    }
    return w.Text();
}
