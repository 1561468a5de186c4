/*
 * Writes a memory table as lines of quoted, comma-separated text encoded in CP1250, and reads such
 * text back into a table. Saving runs under TSaveState, which can switch off the filter and master
 * link and later puts them and the cursor back. WriteTable emits an optional definition section,
 * an optional header of titles and one line per record of the view. Loading splits the decoded
 * text into lines, and ReadTable walks them: a definition section rebuilds fields and index
 * definitions, the first other line is the header that ColumnMap matches to fields, and each later
 * line is appended as a record. Texts are escaped with percent sequences and binary values packed
 * six bits to a character, so no value holds a line break.
 */
#include "platform/data/MemTableStream.h"

#include <QBuffer>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/data/DataSetError.h"
#include "platform/text/Cp1250.h"
#include "platform/text/DateFormat.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberFormat.h"

namespace {

const QChar kQuote = u'"';
const QChar kFieldDelimiter = u',';
// Fields and records end with the same character, so a record line ends with one more delimiter
// after its last value.
const QChar kRecordDelimiter = u',';
const QString kLineEnd = QStringLiteral("\r\n");
const QString kTrueText = QStringLiteral("True");
const QString kFalseText = QStringLiteral("False");

const QString kFileVersionMark = QStringLiteral("@@FILE VERSION@@");
const QString kFileVersion = QStringLiteral("251");
const QString kTableDefStart = QStringLiteral("@@TABLEDEF START@@");
const QString kTableDefEnd = QStringLiteral("@@TABLEDEF END@@");
const QString kIndexDefStart = QStringLiteral("@@INDEXDEF START@@");
const QString kIndexDefEnd = QStringLiteral("@@INDEXDEF END@@");

const char* const kDeltasError = "Změny záznamů lze uložit jen v binárním formátu.";
const char* const kUnknownTypeError = "Neznámý typ pole (%1) v souboru CSV. (%2)";

// Type names by their number in the stored format. Stations read them by name, so the names and
// their spelling are fixed; the numbers only order the table.
const std::array<const char*, 38> kTypeNames = {
    "Unknown",     "String",       "SmallInt",   "Integer",    "Word",     "Boolean",    "Float",
    "Currency",    "BCD",          "Date",       "Time",       "DateTime", "Bytes",      "VarBytes",
    "AutoInc",     "Blob",         "Memo",       "Graphic",    "FmtMemo",  "ParadoxOle", "dBaseOle",
    "TypedBinary", "Cursor",       "FixedChar",  "WideString", "LargeInt", "ADT",        "Array",
    "Reference",   "DataSet",      "HugeBlob",   "HugeClob",   "Variant",  "Interface",  "Dispatch",
    "Guid",        "SQLTimeStamp", "FMTBcdField"};

// Indexed by the value of TFieldKind, both when a kind's name is written and when one is read
// back.
const std::array<const char*, 5> kKindNames = {"Data", "Calculated", "Lookup", "InternalCalc", "Aggregate"};

QString TypeName(TFieldType type) {
    // Types without a case here are written under the first name of the table.
    switch (type) {
        case ftString:
            return kTypeNames[1];
        case ftSmallint:
            return kTypeNames[2];
        case ftInteger:
            return kTypeNames[3];
        case ftWord:
            return kTypeNames[4];
        case ftBoolean:
            return kTypeNames[5];
        case ftFloat:
            return kTypeNames[6];
        case ftCurrency:
            return kTypeNames[7];
        case ftBCD:
            return kTypeNames[8];
        case ftDate:
            return kTypeNames[9];
        case ftTime:
            return kTypeNames[10];
        case ftDateTime:
            return kTypeNames[11];
        case ftAutoInc:
            return kTypeNames[14];
        case ftBlob:
            return kTypeNames[15];
        case ftMemo:
            return kTypeNames[16];
        case ftGraphic:
            return kTypeNames[17];
        case ftWideString:
            return kTypeNames[24];
        case ftLargeint:
            return kTypeNames[25];
        case ftGuid:
            return kTypeNames[35];
        case ftUnknown:
            break;
    }
    return kTypeNames[0];
}

// The field type a stored type name loads as; nothing for a name that cannot be loaded. Our
// tables hold fewer types than the format names: the binary kinds load as Blob, the formatted
// memo as Memo, fixed-width and structured values as String, so a stream from any writer still
// loads with its values intact.
std::optional<TFieldType> LoadableType(const QString& name) {
    struct Entry {
        const char* name;
        TFieldType type;
    };
    static const Entry kLoadable[] = {
        {"String", ftString},    {"SmallInt", ftSmallint}, {"Integer", ftInteger},   {"Word", ftWord},
        {"Boolean", ftBoolean},  {"Float", ftFloat},       {"Currency", ftCurrency}, {"BCD", ftBCD},
        {"Date", ftDate},        {"Time", ftTime},         {"DateTime", ftDateTime}, {"Bytes", ftBlob},
        {"VarBytes", ftBlob},    {"AutoInc", ftAutoInc},   {"Blob", ftBlob},         {"Memo", ftMemo},
        {"Graphic", ftGraphic},  {"FmtMemo", ftMemo},      {"ParadoxOle", ftBlob},   {"dBaseOle", ftBlob},
        {"TypedBinary", ftBlob}, {"FixedChar", ftString},  {"LargeInt", ftLargeint}, {"ADT", ftString},
        {"Array", ftString},
    };
    // Names match exactly, letter case included. A name missing from the list, an empty one among
    // them, yields nothing, and ParseFieldDefinition then rejects the definition.
    for (const Entry& e : kLoadable)
        if (name == QLatin1String(e.name)) return e.type;
    return std::nullopt;
}

// WideString is escaped like the other texts: written raw, a line break inside it would split
// its row in two when read back.
bool IsStreamText(TFieldType t) { return t == ftString || t == ftMemo || t == ftWideString; }
bool IsStreamBinary(TFieldType t) { return t == ftBlob || t == ftGraphic; }
// Decides in FieldWritten whether a field is governed by the blob flag instead of the flag of its
// kind.
bool IsBlobType(TFieldType t) { return t == ftBlob || t == ftMemo || t == ftGraphic; }

// The formats every stream is read with and, unless asked otherwise, written with. Only the long
// time format stays the station's own, as the format has always had it.
TFormatSettings FixedFormats() {
    // Starts from the station's current settings, so everything not set below carries over. Dates
    // are then day/month/year with slashes, and numbers use a point as the decimal separator.
    TFormatSettings fs = FormatSettings;
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.CurrencyString.clear();
    fs.CurrencyFormat = 0;
    fs.NegCurrFormat = 1;
    return fs;
}

// Doubles every quote inside and adds the enclosing quotes, so a"b becomes "a""b".
QString Quoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += kQuote;
    for (const QChar c : text) {
        out += c;
        if (c == kQuote) out += kQuote;
    }
    out += kQuote;
    return out;
}

// --- writing

bool FieldWritten(const TField& f, TMemTableSaveFlags flags) {
    const TFieldKind kind = f.FieldKind();
    bool written;
    // Blob fields follow mtfSaveBlobs for every kind except internal calculated and aggregate.
    // Other fields follow the flag of their kind, and internal calculated or aggregate non-blob
    // fields are never written. Hidden fields also need mtfSaveNonVisible.
    if (IsBlobType(f.DataType()))
        written = (flags & mtfSaveBlobs) && kind != fkInternalCalc && kind != fkAggregate;
    else if (kind == fkData)
        written = flags & mtfSaveData;
    else if (kind == fkCalculated)
        written = flags & mtfSaveCalculated;
    else if (kind == fkLookup)
        written = flags & mtfSaveLookup;
    else
        written = false;
    return written && (f.Visible() || (flags & mtfSaveNonVisible));
}

QString FieldDefinition(const TField& f, TMemTableSaveFlags flags) {
    // Layout is name=Type,size,"label","mask",width, then REQ and RO when set, the kind name and
    // the quoted default expression. A field Code of type String, size 10 and display width 10,
    // labelled Code and not required, gives Code=String,10,"Code","",10,Data,"". The outer quoting
    // then doubles those inner quotes.
    QString def = f.FieldName() + u'=' + TypeName(f.DataType()) + u',' + QString::number(f.Size()) + u',' +
                  Quoted(f.DisplayLabel()) + u',' + Quoted(f.EditMask()) + u',' +
                  QString::number(f.DisplayWidth());
    if (f.Required()) def += QStringLiteral(",REQ");
    if (f.ReadOnly()) def += QStringLiteral(",RO");
    def += u',';
    // Without mtfSaveFieldKind every field is stored as Data.
    def += (flags & mtfSaveFieldKind) ? QString(kKindNames[static_cast<size_t>(f.FieldKind())])
                                      : QString(kKindNames[0]);
    def += u',' + Quoted(f.DefaultExpression());
    return Quoted(def);
}

QString IndexDefinition(const TMemIndexDef& d) {
    // Fields and display name are quoted, options follow as unquoted markers, and the whole is
    // quoted once more.
    QString def = d.Name + u'=' + Quoted(d.Fields) + u',' + Quoted(d.DisplayName);
    if (d.Options & ixDescending) def += QStringLiteral(",DESC");
    if (d.Options & ixCaseInsensitive) def += QStringLiteral(",CASE");
    if (d.Options & ixNonMaintained) def += QStringLiteral(",NONMT");
    if (d.Options & ixUnique) def += QStringLiteral(",UNIQ");
    return Quoted(def);
}

// The column text of one stored value; an empty string for NULL.
QString ValueText(const QVariant& v, TFieldType type, const TFormatSettings& fs) {
    // Every non-NULL value is quoted, an empty text included, so the reader can tell an empty
    // string from a NULL, which leaves its column empty.
    if (!v.isValid()) return QString();
    if (IsStreamText(type)) return Quoted(EscapeStreamText(v.toString()));
    if (IsStreamBinary(type)) return Quoted(EncodeSixBit(v.toByteArray()));
    if (type == ftBoolean) return Quoted(v.toBool() ? kTrueText : kFalseText);
    if (IsIntegerType(type)) return Quoted(QString::number(v.toLongLong()));
    if (IsFloatType(type)) return Quoted(FloatToStr(static_cast<long double>(v.toDouble()), fs));
    if (type == ftDate) return Quoted(DateToStr(v.toDouble(), fs));
    if (type == ftTime) return Quoted(TimeToStr(v.toDouble(), fs));
    if (type == ftDateTime) return Quoted(DateTimeToStr(v.toDouble(), fs));
    return Quoted(v.toString());
}

// Puts back what the writer switched off, also when writing fails half-way.
class TSaveState {
public:
    TSaveState(TMemTable& table, TMemTableSaveFlags flags) : table_(table) {
        // Controls stay disabled for the whole write, and the position is saved before anything is
        // switched off.
        table_.DisableControls();
        mark_ = table_.GetBookmark();
        recNo_ = table_.RecNo();
        try {
            // The filter is switched off only when asked and when a filter is on, so Restore
            // switches back on only what was switched off here.
            if ((flags & mtfSaveFiltered) && table_.Filtered()) {
                table_.SetFiltered(false);
                filterOff_ = true;
            }
            // Our memory tables know no other range than the one of their master link, so
            // mtfSaveIgnoreRange has nothing of its own to switch off.
            if (flags & mtfSaveIgnoreMasterDetail) {
                master_ = table_.MasterSource();
                if (master_) table_.SetMasterSource(nullptr);
            }
        } catch (...) {
            // A constructor that throws runs no destructor, so the partial changes are undone
            // here.
            Restore();
            throw;
        }
    }
    ~TSaveState() { Restore(); }
    TSaveState(const TSaveState&) = delete;
    TSaveState& operator=(const TSaveState&) = delete;

private:
    void Restore() noexcept {
        // Runs once only, whether reached from the constructor's failure path or from the
        // destructor.
        if (done_) return;
        done_ = true;
        try {
            // The master link and filter come back before the position, since both change which
            // records the view holds. A bookmark that is still valid afterwards is preferred over
            // the record number.
            if (master_) table_.SetMasterSource(master_);
            if (filterOff_) table_.SetFiltered(true);
            if (!mark_.isEmpty() && table_.BookmarkValid(mark_))
                table_.GotoBookmark(mark_);
            else if (recNo_ > 0)
                table_.SetRecNo(recNo_);
        } catch (...) {
            // The filter was valid when the write began; nothing here can make it fail now.
        }
        // Controls are enabled even when putting back the rest failed.
        table_.EnableControls();
    }

    TMemTable& table_;
    TBookmark mark_;
    int recNo_ = 0;
    bool filterOff_ = false;
    TDataSource* master_ = nullptr;
    bool done_ = false;
};

QString WriteTable(TMemTable& table, TMemTableSaveFlags flags) {
    // mtfSaveInLocalFormat writes with the station's own settings, while reading always uses the
    // fixed ones.
    const TFormatSettings fs = (flags & mtfSaveInLocalFormat) ? FormatSettings : FixedFormats();
    const int count = table.FieldCount();
    std::vector<bool> written(static_cast<size_t>(count));
    std::vector<int> columns;
    for (int i = 0; i < count; ++i) {
        written[static_cast<size_t>(i)] = FieldWritten(*table.Fields()[i], flags);
        // With mtfSkipRest only written fields get a column. Without it every field does, and the
        // unwritten ones stay empty, which reads back as NULL.
        if (written[static_cast<size_t>(i)] || !(flags & mtfSkipRest)) columns.push_back(i);
    }

    QString out;
    if (flags & mtfSaveDef) {
        out += Quoted(kFileVersionMark) + kFieldDelimiter + Quoted(kFileVersion) + kLineEnd;
        out += Quoted(kTableDefStart) + kLineEnd;
        // Only fields that have a column are defined, so a loaded table gets exactly the columns
        // written.
        for (int i : columns) out += FieldDefinition(*table.Fields()[i], flags) + kLineEnd;
        if (flags & mtfSaveIndexDef) {
            out += Quoted(kIndexDefStart) + kLineEnd;
            for (const TMemIndexDef& d : table.IndexDefs()) out += IndexDefinition(d) + kLineEnd;
            out += Quoted(kIndexDefEnd) + kLineEnd;
        }
        out += Quoted(kTableDefEnd) + kLineEnd;
    }
    if (!(flags & mtfSaveNoHeader)) {
        // The delimiter follows every column but the table's last field, so a skipped last field
        // leaves an empty title at the end; record lines never reach that column.
        for (int i : columns) {
            out += Quoted(table.Fields()[i]->DisplayLabel());
            if (i != count - 1) out += kFieldDelimiter;
        }
        out += kRecordDelimiter + kLineEnd;
    }
    // Rows follow the view, so its order, range and filter decide what is written. With three
    // columns whose middle field is not written, a line is "a",,"c", then CR LF: values joined by
    // the field delimiter and closed by the record delimiter.
    for (uint32_t row : table.View()) {
        bool first = true;
        for (int i : columns) {
            if (!first) out += kFieldDelimiter;
            first = false;
            if (written[static_cast<size_t>(i)])
                out += ValueText(table.RecordValue(row, i), table.Fields()[i]->DataType(), fs);
        }
        out += kRecordDelimiter + kLineEnd;
    }
    return out;
}

// --- reading

// The text in quotes that starts at text[pos], its doubled quotes made single; leaves pos past the
// closing quote, or at the end when no quote closes it.
QString ReadQuoted(const QString& text, qsizetype& pos) {
    QString out;
    const qsizetype n = text.size();
    // Steps over the opening quote. For "a""b", the doubled quote yields one quote and the quote
    // before the comma ends the text, giving a"b with pos on the comma.
    ++pos;
    while (pos < n) {
        if (text[pos] == kQuote) {
            ++pos;
            // A quote followed by anything but a quote closes the text.
            if (pos >= n || text[pos] != kQuote) break;
        }
        out += text[pos++];
    }
    return out;
}

// The tokens of one line. A token is a quoted text or, where a delimiter stands without one,
// a NULL; unquoted characters before either are passed over.
class TTokenReader {
public:
    explicit TTokenReader(const QString& line) : line_(line) {}

    // False at the end of the line.
    bool Next(QString& text, bool& isNull) {
        const qsizetype n = line_.size();
        while (pos_ < n && line_[pos_] != kQuote && line_[pos_] != kFieldDelimiter &&
               line_[pos_] != kRecordDelimiter)
            ++pos_;
        text.clear();
        if (pos_ >= n) return false;
        // A delimiter met before any quoted text is a NULL token and is consumed.
        if (line_[pos_] != kQuote) {
            ++pos_;
            isNull = true;
            return true;
        }
        isNull = false;
        text = ReadQuoted(line_, pos_);
        // Past the delimiter after the closing quote.
        pos_ = std::min(pos_ + 1, n);
        return true;
    }

private:
    const QString& line_;
    qsizetype pos_ = 0;
};

// Lines end at CR, LF or NUL; a run of them is one break, so there are no empty lines.
std::vector<QString> SplitLines(const QString& text) {
    std::vector<QString> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        // A break closes the current line only when the line holds characters, so CR LF, or any
        // run of breaks, starts just one new line.
        if (i < n && text[i] != u'\r' && text[i] != u'\n' && text[i] != QChar(0)) continue;
        if (i > start) lines.push_back(text.mid(start, i - start));
        start = i + 1;
    }
    return lines;
}

// A definition line without the quoting the writer put around the whole of it.
QString Unquoted(const QString& line) {
    QString s = line;
    // Strips at most one quote at each end, then halves every doubled quote, giving back the text
    // before FieldDefinition or IndexDefinition quoted it.
    if (s.startsWith(kQuote)) s.remove(0, 1);
    if (s.endsWith(kQuote)) s.chop(1);
    s.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return s;
}

struct TDefItem {
    QString text;
    bool quoted = false;
};

// A comma-separated list whose items may stand in double quotes with their quotes doubled.
std::vector<TDefItem> SplitDefItems(const QString& s) {
    std::vector<TDefItem> items;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (true) {
        TDefItem item;
        if (i < n && s[i] == kQuote) {
            item.quoted = true;
            item.text = ReadQuoted(s, i);
            while (i < n && s[i] != u',') ++i;
        } else {
            // An unquoted item runs to the next comma or to the end. An empty string gives one
            // empty item, and a trailing comma gives a final empty item.
            const qsizetype end = s.indexOf(u',', i);
            const qsizetype stop = end < 0 ? n : end;
            item.text = s.mid(i, stop - i);
            i = stop;
        }
        items.push_back(item);
        if (i >= n) break;
        ++i;  // the comma
    }
    return items;
}

struct TParsedField {
    QString name;
    TFieldType type = ftUnknown;
    int size = 0;
    bool required = false;
    bool readOnly = false;
    bool visible = true;
    TFieldKind kind = fkData;
    QString displayLabel;
    QString editMask;
    std::optional<int> displayWidth;
    QString defaultExpression;
};

int DefInteger(const std::vector<TDefItem>& items, size_t index) {
    // A missing or blank item counts as 0.
    if (index >= items.size() || items[index].text.trimmed().isEmpty()) return 0;
    return StrToInt(items[index].text);
}

TParsedField ParseFieldDefinition(const QString& def) {
    TParsedField f;
    const qsizetype eq = def.indexOf(u'=');
    // Without an equals sign the whole text is the name and no items follow, so the empty type
    // name is rejected.
    f.name = eq < 0 ? def : def.left(eq);
    const std::vector<TDefItem> items = SplitDefItems(eq < 0 ? QString() : def.mid(eq + 1));
    const QString typeName = items.empty() ? QString() : items[0].text;
    const std::optional<TFieldType> type = LoadableType(typeName);
    if (!type) throw EDataSetError(QString::fromUtf8(kUnknownTypeError).arg(typeName, def));
    f.type = *type;
    f.size = DefInteger(items, 1);
    if (items.size() > 2) f.displayLabel = items[2].text;
    if (items.size() > 3) f.editMask = items[3].text;
    if (items.size() > 4 && !items[4].text.trimmed().isEmpty()) f.displayWidth = StrToInt(items[4].text);
    // Markers are items of their own after the width; a title or default expression that merely
    // contains such letters stands in quotes and marks nothing.
    int rest = 0;
    // After the five positional items, REQ, RO and INV may appear unquoted in any order. The first
    // other item names the kind, the second is the default expression, and later ones are ignored.
    // For REQ,Data,"x", rest becomes 1 at Data and 2 at x.
    for (size_t i = 5; i < items.size(); ++i) {
        const TDefItem& item = items[i];
        if (!item.quoted && item.text == u"REQ")
            f.required = true;
        else if (!item.quoted && item.text == u"RO")
            f.readOnly = true;
        else if (!item.quoted && item.text == u"INV")
            f.visible = false;
        else if (rest++ == 0) {
            // A kind name not in the list leaves the field as Data.
            for (size_t k = 0; k < kKindNames.size(); ++k)
                if (item.text == QLatin1String(kKindNames[k])) f.kind = static_cast<TFieldKind>(k);
        } else if (rest == 2) {
            f.defaultExpression = item.text;
        }
    }
    return f;
}

TMemIndexDef ParseIndexDefinition(const QString& def) {
    TMemIndexDef d;
    const qsizetype eq = def.indexOf(u'=');
    d.Name = eq < 0 ? def : def.left(eq);
    const std::vector<TDefItem> items = SplitDefItems(eq < 0 ? QString() : def.mid(eq + 1));
    if (!items.empty()) d.Fields = items[0].text;
    if (items.size() > 1) d.DisplayName = items[1].text;
    for (size_t i = 2; i < items.size(); ++i) {
        // A quoted item in this part marks nothing.
        if (items[i].quoted) continue;
        if (items[i].text == u"DESC") d.Options |= ixDescending;
        if (items[i].text == u"CASE") d.Options |= ixCaseInsensitive;
        if (items[i].text == u"NONMT") d.Options |= ixNonMaintained;
        if (items[i].text == u"UNIQ") d.Options |= ixUnique;
    }
    return d;
}

// Replaces the table's fields by the parsed ones; the table is left open.
void BuildFields(TMemTable& table, const std::vector<TParsedField>& defs) {
    // Definitions carry only name, type, size and required. CreateTable opens the table, and the
    // other properties are then set on the new fields in parsed order.
    table.Close();
    table.FieldDefs().Clear();
    for (const TParsedField& d : defs) table.FieldDefs().Add(d.name, d.type, d.size, d.required);
    table.CreateTable();
    for (size_t i = 0; i < defs.size(); ++i) {
        const TParsedField& d = defs[i];
        TField* f = table.Fields()[static_cast<int>(i)];
        f->SetFieldKind(d.kind);
        f->SetDisplayLabel(d.displayLabel);
        f->SetEditMask(d.editMask);
        f->SetReadOnly(d.readOnly);
        if (d.displayWidth) f->SetDisplayWidth(*d.displayWidth);
        f->SetDefaultExpression(d.defaultExpression);
        f->SetVisible(d.visible);
    }
}

// Titles match with the letters a to z compared without regard to case and every other
// character, accented letters included, exactly.
bool SameTitle(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z') y += u'a' - u'A';
        if (x != y) return false;
    }
    return true;
}

std::vector<int> ColumnMap(const TMemTable& table, const QString& header) {
    std::vector<int> map;
    TTokenReader reader(header);
    QString token;
    bool isNull = false;
    while (reader.Next(token, isNull)) {
        const int position = static_cast<int>(map.size());
        int field = -1;
        // A NULL header token stands for the field at the same position, or for no field past the
        // last one.
        if (isNull) {
            field = position < table.FieldCount() ? position : -1;
        } else {
            // A title maps to the first field whose display label matches. One that matches no
            // field maps to -1, and its column is skipped when reading.
            for (int i = 0; i < table.FieldCount() && field < 0; ++i)
                if (SameTitle(table.Fields()[i]->DisplayLabel(), token)) field = i;
        }
        map.push_back(field);
    }
    return map;
}

QVariant TokenValue(const QString& token, TFieldType type, const TFormatSettings& fs) {
    if (IsStreamText(type)) return UnescapeStreamText(token);
    if (IsStreamBinary(type)) return DecodeSixBit(token);
    // Only the exact text True reads as true; any other text, False included, reads as false.
    if (type == ftBoolean) return token == kTrueText;
    if (IsIntegerType(type)) return StrToInt64(token);
    if (IsFloatType(type)) return static_cast<double>(StrToFloat(token, fs));
    if (type == ftDate) return StrToDate(token, fs);
    // Times are parsed with the date-time parser as well.
    if (type == ftTime || type == ftDateTime) return StrToDateTime(token, fs);
    return token;
}

void ReadRow(TMemTable& table, const QString& line, const std::vector<int>& map, const TFormatSettings& fs) {
    // Each line becomes one appended record. Columns past the map's end are ignored, and fields
    // with no token keep what the new record started with.
    table.Append();
    try {
        TTokenReader reader(line);
        QString token;
        bool isNull = false;
        for (size_t column = 0; column < map.size() && reader.Next(token, isNull); ++column) {
            if (map[column] < 0) continue;
            TField* f = table.Fields()[map[column]];
            if (isNull)
                f->Clear();
            else
                f->SetValue(TokenValue(token, f->DataType(), fs));
        }
        table.Post();
    } catch (...) {
        // A failed value or post cancels the appended record before the error leaves, so no
        // half-filled record stays in insert state.
        table.Cancel();
        throw;
    }
}

void ReadTable(TMemTable& table, const std::vector<QString>& lines) {
    const TFormatSettings fs = FixedFormats();
    bool definitionMode = false;
    bool indexMode = false;
    std::vector<TParsedField> defs;
    std::optional<std::vector<int>> columns;
    try {
        for (const QString& line : lines) {
            // Once the header is read, every later line is a record, even one that looks like a
            // marker. The table opens at the first record line.
            if (columns) {
                if (!table.Active()) table.Open();
                ReadRow(table, line, *columns, fs);
                continue;
            }
            TTokenReader reader(line);
            QString first;
            bool isNull = false;
            // A NULL first token never matches a marker, so such a line is taken as a header or a
            // definition.
            reader.Next(first, isNull);
            if (!isNull && first == kFileVersionMark) {
                // The version is read past; every version so far shares this layout.
            } else if (!isNull && first == kTableDefStart) {
                // The old fields are dropped at once: the table is rebuilt with no fields and kept
                // closed while the definitions are gathered.
                table.Close();
                defs.clear();
                BuildFields(table, defs);
                table.Close();
                definitionMode = true;
                indexMode = false;
            } else if (!isNull && first == kIndexDefStart) {
                // Index definitions in the stream replace the table's own.
                table.IndexDefs().clear();
                indexMode = true;
            } else if (!isNull && first == kIndexDefEnd) {
                indexMode = false;
            } else if (!isNull && first == kTableDefEnd) {
                // Building the parsed fields opens the table, ready for the header and records.
                BuildFields(table, defs);
                definitionMode = indexMode = false;
            } else if (!definitionMode) {
                // Outside a definition section the first other line is the header. When the stream
                // has no definition section, it maps onto the table's existing fields.
                columns = ColumnMap(table, line);
            } else if (indexMode) {
                table.IndexDefs().push_back(ParseIndexDefinition(Unquoted(line)));
            } else {
                defs.push_back(ParseFieldDefinition(Unquoted(line)));
            }
        }
    } catch (...) {
        // A failure inside the definition section still builds the fields parsed so far and leaves
        // the table closed.
        if (definitionMode) {
            BuildFields(table, defs);
            table.Close();
        }
        throw;
    }
    // A stream cut off inside its definition section leaves the fields it defined on a closed
    // table, as a definition section without its end always has.
    if (definitionMode) {
        BuildFields(table, defs);
        table.Close();
    }
}

}  // namespace

// Replaces NUL, LF, CR and the percent sign with percent sequences, so the text 50% followed by LF
// becomes 50%%%n.
QString EscapeStreamText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case 0:
                out += QStringLiteral("%0");
                break;
            case u'\n':
                out += QStringLiteral("%n");
                break;
            case u'\r':
                out += QStringLiteral("%c");
                break;
            case u'%':
                out += QStringLiteral("%%");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString UnescapeStreamText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A percent sign that stands last, or is followed by an unknown character, is kept as it
        // is, and so is the character after it.
        if (text[i] == u'%' && i + 1 < text.size()) {
            const char16_t next = text[i + 1].unicode();
            const char16_t plain = next == u'%'   ? u'%'
                                   : next == u'0' ? u'\0'
                                   : next == u'c' ? u'\r'
                                   : next == u'n' ? u'\n'
                                                  : 0xFFFF;
            if (plain != 0xFFFF) {
                out += QChar(plain);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString EncodeSixBit(const QByteArray& bytes) {
    QString out;
    // Each character holds six bits, so n bytes need ceil(8n/6) characters: 3 bytes give 4 and 1
    // byte gives 2.
    out.reserve((4 * bytes.size() + 2) / 3);
    unsigned bits = 0;
    int count = 0;
    for (const char byte : bytes) {
        // Bits are packed from the low end: each byte goes above the pending bits, and each
        // character takes the lowest six. For the single byte 255, the first character is 32+63
        // and the remaining 3 bits give a last character of 32+3.
        bits |= static_cast<unsigned>(static_cast<unsigned char>(byte)) << count;
        count += 8;
        while (count >= 6) {
            out += QChar(static_cast<char16_t>(32 + (bits & 63u)));
            bits >>= 6;
            count -= 6;
        }
    }
    // Fewer than six leftover bits are padded with zeros into a last character.
    if (count > 0) out += QChar(static_cast<char16_t>(32 + (bits & 63u)));
    return out;
}

QByteArray DecodeSixBit(const QString& text) {
    QByteArray out;
    out.reserve(3 * text.size() / 4);
    unsigned bits = 0;
    int count = 0;
    for (const QChar c : text) {
        // Characters outside the 64 the writer uses still give six bits, so a damaged value
        // decodes to the length its text promises instead of failing the whole load.
        bits |= ((static_cast<unsigned>(c.unicode()) - 32u) & 63u) << count;
        count += 6;
        // A byte is emitted as soon as eight bits are pending. Fewer than eight bits left at the
        // end are the writer's padding and are dropped, so the characters 32+63 and 32+3 give back
        // the single byte 255.
        if (count >= 8) {
            out += static_cast<char>(bits & 0xFFu);
            bits >>= 8;
            count -= 8;
        }
    }
    return out;
}

void SaveTableToStream(TMemTable& table, QIODevice& stream, TMemTableSaveFlags flags) {
    // Only text output exists here, so a request for record changes is refused before anything is
    // touched.
    if (flags & mtfSaveDeltas) throw EDataSetError(QString::fromUtf8(kDeltasError));
    if (!table.Active()) throw EDataSetError(QStringLiteral("Operaci nelze provést na zavřené datové sadě."));
    table.CheckBrowseMode();
    QString text;
    {
        // The table's state is restored when this block ends, before anything is written, so a
        // failing device leaves the table as it was.
        TSaveState state(table, flags);
        text = WriteTable(table, flags);
    }
    // With mtfSaveAppend the text goes after the device's current end, not at its current
    // position.
    if (flags & mtfSaveAppend) stream.seek(stream.size());
    const QByteArray bytes = EncodeCp1250(text);
    // A short write is an error that carries the device's own message.
    if (stream.write(bytes) != bytes.size())
        throw EDataSetError(QStringLiteral("Tabulku nelze zapsat: %1").arg(stream.errorString()));
}

void LoadTableFromStream(TMemTable& table, QIODevice& stream) {
    const QByteArray bytes = stream.readAll();
    const std::vector<QString> lines = SplitLines(DecodeCp1250(bytes));
    // Text with no lines leaves the table untouched.
    if (lines.empty()) return;
    table.DisableControls();
    try {
        ReadTable(table, lines);
    } catch (...) {
        table.EnableControls();
        throw;
    }
    table.EnableControls();
    // A table left open after loading is resynced so controls show its new rows; a table the load
    // left closed stays closed.
    if (table.Active()) table.Resync();
}

QString SaveTableToString(TMemTable& table, TMemTableSaveFlags flags) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveTableToStream(table, buffer, flags);
    // The text passes through CP1250 and back, so it matches what a stream would receive.
    return DecodeCp1250(buffer.data());
}

void LoadTableFromString(TMemTable& table, const QString& text) {
    // Encoded to CP1250 first, so it loads exactly as a stream holding those bytes would.
    QByteArray bytes = EncodeCp1250(text);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadTableFromStream(table, buffer);
}
