#include "exchange/Synchronization.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "addressbook/AddressBookApi.h"
#include "core/DataFolder.h"
#include "core/DbSchema.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/TemplateFiles.h"
#include "core/Upgrade.h"
#include "core/UserSettings.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "platform/db/JetFunctions.h"
#include "platform/db/JetSql.h"
#include "platform/db/Rowset.h"
#include "platform/db/Statements.h"
#include "platform/db/StoredForm.h"
#include "platform/db/Transaction.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedRead.h"
#include "platform/files/ZipArchive.h"
#include "platform/text/Guid.h"
#include "platform/text/JetText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/SchemeButton.h"

namespace {

// Window messages are handled and the progress bar moved once per this many rows.
constexpr int kRowsPerStep = 10;

// Per-user settings of the dialog.
enum TSyncSetting : int {
    ssExportAdresar = 53,
    ssExportFileName = 54,
    ssImportAdresar = 55,
    ssImportFullSyncAdresar = 56,
    ssImportFileName = 57,
    ssImportCenik = 58,
    ssExportCenik = 59,
};

const char* const kDefaultSuffix = "DAT";

// The tables of each choice, in the order they are written.
const char* const kAddressTables[] = {"Adresar", "Kontakty"};
const char* const kPriceListTables[] = {"CenHlad", "CenSkup", "CenSkupPol", "Sklady", "Skupiny", "Zasoby"};

QString Text(const char* text) { return QString::fromUtf8(text); }

// The import's copy of the file's rows, beside the working file.
const char* const kSyncCopyFileName = "sync_copy.mdb";

// Whether the table is one the chosen parts carry.
bool TransferredTable(const char* name, bool addresses, bool priceList) {
    auto among = [name](const auto& tables) {
        return std::any_of(std::begin(tables), std::end(tables),
                           [name](const char* t) { return qstrcmp(t, name) == 0; });
    };
    return (addresses && among(kAddressTables)) || (priceList && among(kPriceListTables));
}

// ---- statements built from a rowset's columns ---------------------------------------------------

// The columns of a transferred table as the program writes it, in its order, without `skip` (empty
// skips nothing). Every statement of the transfer names these and no other: a file's own column
// names never reach a statement, whatever they hold.
QStringList SchemaColumns(const QString& table, const QString& skip = {}) {
    QStringList names;
    if (const TTableDef* def = FindTableDef(FirmDbTables(), table))
        for (const TColumnDef& column : def->Columns) {
            const QString name = QString::fromLatin1(column.Name);
            if (skip.isEmpty() || name.compare(skip, Qt::CaseInsensitive) != 0) names << name;
        }
    return names;
}

// "SELECT [A], [B], ... FROM table", the columns the program writes, with the rest of the statement
// (a condition, an order) when one is given.
QString SelectColumns(const QString& table, const QString& rest = {}) {
    QStringList columns;
    for (const QString& name : SchemaColumns(table)) columns << u'[' + name + u']';
    QString sql = QString("SELECT %1 FROM %2").arg(columns.join(", "), table);
    if (!rest.isEmpty()) sql += u' ' + rest;
    return sql;
}

QString UpdateById(const QString& table, const QStringList& names) {
    return UpdateStatement(table, names, QStringLiteral("ID = :ID"));
}

int ColumnIndex(const TRowset& rows, const QString& name) {
    for (size_t i = 0; i < rows.Columns.size(); ++i)
        if (rows.Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

const QVariant& ValueAt(const TRowset& rows, size_t row, int column) {
    static const QVariant kNull;
    return column < 0 ? kNull : rows.Value(row, static_cast<size_t>(column));
}

const QVariant& RowValue(const TRowset& rows, size_t row, const QString& column) {
    return ValueAt(rows, row, ColumnIndex(rows, column));
}

// The row's values of the named columns, one parameter each.
TParameters RowParameters(const TRowset& rows, size_t row, const QStringList& names) {
    TParameters params;
    for (const QString& name : names) params.AddParameter(name)->Value = RowValue(rows, row, name);
    return params;
}

// ---- keys -----------------------------------------------------------------------------------------

// An identity as the program writes it and the database compares it, exactly: braces and upper-case
// hex digits. A file may give one in lower case (an edit by hand); it stands for the same row, so the
// merge looks the firm's row up by, and writes, the written form.
QVariant WrittenIdentity(const QVariant& repId) {
    if (repId.isNull() || !repId.isValid()) return repId;
    return repId.toString().toUpper();
}

// A key or a code as the merge and the database compare it, for the gate and the merge alike: a code
// as its column's collation compares it (without regard to letter case, and an accented letter the
// same whether it is written as one character or as a letter and its combining accent); an identity
// of the form the gate takes as WrittenIdentity makes it, which for those digits is the same thing.
// Two keys the database holds for one row are one key here, and two it tells apart are two.
QString KeyOf(const QVariant& value) {
    const QByteArrayView key = JetSortKeyView(value.toString());
    return QString::fromLatin1(key.data(), key.size());
}

// The key value by which the merge finds the firm's row of a file's row.
QVariant LookupKey(const QString& key, const QVariant& value) {
    return key == u"RepID" ? WrittenIdentity(value) : value;
}

// The keys of a table's rows in the file, as KeyOf makes them: whether a firm's row has its twin
// there is asked of this set, by the same rule the gate and the database use.
QSet<QString> FileKeys(TADOConnection& file, const QString& table, const QString& key) {
    QSet<QString> keys;
    const auto rows = file.OpenRowset(QString("SELECT [%1] FROM %2").arg(key, table));
    keys.reserve(static_cast<qsizetype>(rows->RowCount()));
    for (size_t r = 0; r < rows->RowCount(); ++r) keys.insert(KeyOf(rows->Value(r, 0)));
    return keys;
}

// Names of tables and columns as the engine matches them: letter case folded for the ASCII letters
// alone. A name that only Unicode folding makes equal ("Adreſar" with a long s) is another table to
// the engine, and so it is to the form check.
bool SameStoredName(const QString& name, const char* schemaName) {
    const QLatin1String schema(schemaName);
    if (name.size() != schema.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t a = name.at(i).unicode();
        const char16_t b = static_cast<unsigned char>(schema.at(i).toLatin1());
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
        if (fold(a) != fold(b)) return false;
    }
    return true;
}

const TTableDef* FirmTableNamed(const QString& name) {
    for (const TTableDef& def : FirmDbTables())
        if (SameStoredName(name, def.Name)) return &def;
    return nullptr;
}

// The firm's rows of a table by the key the merge finds them by, read once. A code column has no
// index, and a search under the collation for every row of the file made the merge quadratic in the
// levels and the groups. The first row of a key is the one a search finds; a row the merge inserts is
// added, so that a later row of the file finds it as the database would.
class TLocalKeys {
public:
    TLocalKeys(TADOConnection& firm, const QString& table, const QString& key) {
        const auto rows = firm.OpenRowset(QString("SELECT ID, [%1] FROM %2 ORDER BY ID").arg(key, table));
        ids_.reserve(static_cast<qsizetype>(rows->RowCount()));
        for (size_t r = 0; r < rows->RowCount(); ++r) Add(rows->Value(r, 1), rows->Value(r, 0).toLongLong());
    }
    // The local row's ID; an invalid value when there is none.
    QVariant Find(const QVariant& value) const {
        if (value.isNull() || !value.isValid()) return QVariant();
        const auto found = ids_.constFind(KeyOf(value));
        return found == ids_.constEnd() ? QVariant() : QVariant(found.value());
    }
    void Add(const QVariant& value, qint64 id) {
        // A row without a key is found by none: the database's "=" matches no NULL.
        if (value.isNull() || !value.isValid()) return;
        const QString key = KeyOf(value);
        if (!ids_.contains(key)) ids_.insert(key, id);
    }

private:
    QHash<QString, qint64> ids_;
};

// The columns of a rowset but one as the parameters of a statement, row after row: the parameters
// are made once and only their values change, with an ID last for the condition of an UPDATE.
class TRowParameters {
public:
    TRowParameters(const TRowset& rows, const QString& table, const QString& skip)
        : rows_(rows), names_(SchemaColumns(table, skip)) {
        for (const QString& name : names_) {
            columns_.push_back(ColumnIndex(rows, name));
            values_.push_back(params_.AddParameter(name));
        }
        id_ = params_.AddParameter("ID");
        repId_ = params_.FindParam("RepID");
    }
    TRowParameters(const TRowParameters&) = delete;
    TRowParameters& operator=(const TRowParameters&) = delete;

    const QStringList& Names() const { return names_; }
    // The row's values; the ID is the caller's to set.
    TParameters& Of(size_t row) {
        for (size_t i = 0; i < values_.size(); ++i) values_[i]->Value = ValueAt(rows_, row, columns_[i]);
        if (repId_ != nullptr) repId_->Value = WrittenIdentity(repId_->Value);
        id_->Value = QVariant();
        return params_;
    }
    TParameter* Id() { return id_; }
    TParameter* Find(const QString& name) { return params_.ParamByName(name); }
    // Writes the values over the firm's row of the key, or as a new row whose key `locals` then
    // holds. → the local row's ID and whether it is new; an ID of 0 means the write failed.
    struct TWritten {
        qint64 Id = 0;
        bool Inserted = false;
    };
    TWritten WriteByKey(TADOConnection& firm, TLocalKeys& locals, const QVariant& key, const QString& update,
                        const QString& insert) {
        const QVariant local = locals.Find(key);
        if (local.isValid()) {
            id_->Value = local;
            return {firm.Execute(update, params_) == 0 ? 0 : local.toLongLong(), false};
        }
        if (firm.Execute(insert, params_) == 0) return {};
        const qint64 id = firm.LastInsertId();
        locals.Add(key, id);
        return {id, true};
    }

private:
    const TRowset& rows_;
    const QStringList names_;
    std::vector<int> columns_;
    std::vector<TParameter*> values_;
    TParameters params_;
    TParameter* id_ = nullptr;
    TParameter* repId_ = nullptr;  // none in a table of rows without an identity
};

TParameters OneParameter(const QString& name, const QVariant& value) {
    TParameters params;
    params.AddParameter(name)->Value = value;
    return params;
}

// The file's IDs of a table mapped to the local IDs of the rows with the same RepID; a file row
// without a local twin maps to 0, and so does an ID the file does not hold.
QHash<qint64, qint64> TranslateByRepID(TADOConnection& file, TADOConnection& firm, const QString& table) {
    QHash<qint64, qint64> map;
    const TLocalKeys locals(firm, table, "RepID");
    const auto rows = file.OpenRowset(QString("SELECT ID, RepID FROM %1").arg(table));
    for (size_t r = 0; r < rows->RowCount(); ++r) {
        const QVariant local = locals.Find(rows->Value(r, 1));
        map.insert(rows->Value(r, 0).toLongLong(), local.isValid() ? local.toLongLong() : 0);
    }
    return map;
}

// The firm's contacts are read by their address, once per address, and Kontakty.CisloAdr has no
// index: a scan of the table per address made the merge quadratic. The firm has the index for the
// length of the merge only, made and dropped inside its transaction, so that no station ever sees
// its structure changed.
const char* const kIndexContactsByAddress = "CREATE INDEX SyncCisloAdr ON Kontakty (CisloAdr)";
const char* const kDropContactsByAddress = "DROP INDEX SyncCisloAdr ON Kontakty";

// ---- the form of the file --------------------------------------------------------------------------

// What differs in a file's table or column from the form the program writes; %1 the table, %2 the
// column, each named as the program writes it or, when the file brings it, in quotes.
const char* const kFormTableFault = "• tabulka %1: %2";
const char* const kFormColumnFault = "• tabulka %1, sloupec %2: %3";
const char* const kFormMissing = "v přenosovém souboru chybí.";
const char* const kFormUnknownTable = "program takovou tabulku nezapisuje.";
const char* const kFormUnknownColumn = "program takový sloupec nezapisuje.";
// %1 the declared type in the file, %2 the one the program writes.
const char* const kFormOtherType = "je deklarován jako %1, program jej zapisuje jako %2.";

// A declared type as a refusal names it, the key and the collation with it when they are part of it.
QString FormText(const QString& declared, const QString& collation, bool autoNumber) {
    QString text = declared.simplified();
    if (autoNumber) text += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    if (collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0) text += " COLLATE " + collation;
    return text;
}

// The engine reads "TEXT (50)" as "TEXT(50)" and a type in any letter case: only the words count.
bool SameForm(const QString& a, const QString& b) {
    auto words = [](QString text) {
        return text.remove(QRegularExpression(QStringLiteral("\\s+(?=[(),])|(?<=[(,])\\s+")));
    };
    return words(a).compare(words(b), Qt::CaseInsensitive) == 0;
}

// ---- what the file holds --------------------------------------------------------------------------

// A row's link to a row of another table of the file. An item's price group is none: the group
// list deletes a group and leaves its code on the items, as a level's code stays on items and
// addresses, and the pricing finds no group for it; so the code travels as the firm keeps it.
struct TLink {
    const char* Column;
    const char* Target;  // the table whose row it names by its ID
    // The column of the target row that must equal this row's column of the same name: an item's
    // group lies in the item's sheet.
    const char* Within;
};

// The rows of a table the merge takes, and how a refusal names one of them to the user.
struct TCheckedTable {
    const char* Table;
    const char* Caption;      // what the rows are, as the user knows them
    const char* NameColumns;  // the columns whose values, joined by a blank, name a row
    // How the merge finds the row's local twin: `RepID`, the identity the program gives a row, or
    // the code `Zkratka`; empty for rows rebuilt whole.
    const char* Key;
    std::array<TLink, 2> Links;  // those without a column are none
};
const TCheckedTable kAddressChecks[] = {
    {"Adresar", "adresář firem", "Nazev", "RepID", {}},
    {"Kontakty", "kontaktní osoby", "Prijmeni Jmeno", "RepID", {{{"CisloAdr", "Adresar", ""}}}},
};
const TCheckedTable kPriceListChecks[] = {
    {"Sklady", "ceníkové listy", "Nazev", "RepID", {}},
    {"Skupiny", "ceníkové skupiny", "Nazev", "RepID", {{{"Sklad", "Sklady", ""}}}},
    {"Zasoby",
     "položky ceníku",
     "Popis",
     "RepID",
     {{{"Sklad", "Sklady", ""}, {"Skupina", "Skupiny", "Sklad"}}}},
    {"CenHlad", "cenové hladiny", "Zkratka", "Zkratka", {}},
    {"CenSkup", "cenové skupiny", "Zkratka", "Zkratka", {}},
    {"CenSkupPol", "hladiny cenových skupin", "Zkratka", "", {{{"IDCenSkup", "CenSkup", ""}}}},
};

// Why a row cannot be placed; %1 the other row's number, or the table a link names.
const char* const kNoIdentity = "Řádek nemá identifikátor, podle kterého by jej program spároval.";
const char* const kBadIdentity =
    "Identifikátor nemá tvar, jaký program vytváří (32 šestnáctkových číslic ve skupinách 8-4-4-4-12 "
    "ve složených závorkách).";
const char* const kSameIdentity = "Stejný identifikátor má i řádek %1.";
const char* const kNoCode = "Řádek nemá zkratku, podle které by jej program spároval.";
const char* const kSameCode = "Stejnou zkratku má i řádek %1.";
const char* const kSameRule = "Stejnou cenovou hladinu má tato cenová skupina i v řádku %1.";
const char* const kNoLink = "Chybí odkaz na řádek tabulky %1.";
const char* const kBrokenLink = "Řádek tabulky %1, na který odkazuje, v přenosovém souboru není.";
const char* const kOtherSheet = "Skupina položky patří do jiného listu, než uvádí sloupec Sklad.";

// What is wrong with a value or a row of the file.
enum class TFileFault { Form, NotANumber, Value, Identity, Link, Text };

// A refusal names this many faults; a file edited by a script may hold thousands, and the rest are
// only counted. The first fault of each kind is named whatever comes before it, so that a kind of
// fault never hides behind others.
constexpr int kNamedFaults = 5;

// The faults of the file: the first few as lines, all of them counted.
struct TFileFaults {
    QStringList Lines;
    int Count = 0;
    std::set<TFileFault> Named;

    void Add(TFileFault kind, const QString& line) {
        ++Count;
        if (Lines.size() >= kNamedFaults && Named.count(kind) != 0) return;
        Lines << line;
        Named.insert(kind);
    }
};

// A refusal of the whole file: its heading, the faults named and the count of the others, and that
// nothing of the file went in.
QString RefusalText(const char* heading, const TFileFaults& faults) {
    QStringList text{Text(heading)};
    text << faults.Lines;
    if (faults.Count > faults.Lines.size())
        text << Text(kSyncMoreValueFaults).arg(faults.Count - faults.Lines.size());
    return text.join(u'\r') + "\r\r" + Text(kSyncNothingChanged);
}

// The row's name for a refusal: the values of its name columns, or nothing when they are empty.
QString RowName(const TRowset& rows, size_t row, const char* nameColumns) {
    QStringList parts;
    for (const QString& column : QString::fromLatin1(nameColumns).split(u' ')) {
        const QString part = RowValue(rows, row, column).toString().trimmed();
        if (!part.isEmpty()) parts << part;
    }
    if (parts.isEmpty()) return QString();
    return QStringLiteral(" ") + ValueText(parts.join(u' '));
}

// The rule of the card that writes a table's rows, which every row of the file must keep as the
// card would: none for a table whose card has no choices or limits of its own.
using TCardRule = std::vector<TStoredFault> (*)(const TStoredRow& row);
TCardRule CardRuleOf(const QString& table) {
    if (table == QLatin1String("CenHlad")) return PriceLevelFaults;
    if (table == QLatin1String("CenSkupPol")) return LevelRuleFaults;
    if (table == QLatin1String("CenSkup")) return PriceGroupFaults;
    if (table == QLatin1String("Zasoby")) return ItemFaults;
    return nullptr;
}

// The rows of a table that links of other rows may name: their IDs and the columns a link must
// agree with, read once per table.
struct TLinkTargets {
    std::unordered_map<qint64, size_t> Ids;  // an ID and its row
    std::unique_ptr<TRowset> Rows;
};

class TFileGate {
public:
    explicit TFileGate(TADOConnection& file) : file_(file) {}

    void Check(const TCheckedTable& checked) {
        const QString table = QString::fromLatin1(checked.Table);
        const TRowset* const rows = &Rows(table);
        // The firm's structure says what each column may hold, whatever the file declares.
        std::vector<TColumnLimit> limits;
        for (const TRowsetColumn& column : rows->Columns)
            limits.push_back(FirmColumnLimit(table, column.Name));
        const auto stored = StoredNonNumbers(table, *rows, limits);
        const int idColumn = ColumnIndex(*rows, "ID");
        const int keyColumn = *checked.Key != 0 ? ColumnIndex(*rows, QString::fromLatin1(checked.Key)) : -1;
        const TCardRule cardRule = CardRuleOf(table);
        QHash<QString, size_t> keys;
        for (size_t r = 0; r < rows->RowCount(); ++r) {
            auto fault = [&](TFileFault kind, int column, const QVariant& value, const QString& why) {
                const TColumnContent content =
                    column < 0 ? TColumnContent::Other : limits[static_cast<size_t>(column)].Content;
                const QString name = column < 0 ? QString::fromLatin1(checked.Key)
                                                : rows->Columns[static_cast<size_t>(column)].Name;
                faults.Add(kind, Text(kSyncValueFault)
                                     .arg(Text(checked.Caption), table, QString::number(r + 1),
                                          RowName(*rows, r, checked.NameColumns), name,
                                          ValueText(value, content), why));
            };
            // The values as the file stores them: a text in a column of numbers reads as 0 above.
            const auto found = stored.find(ValueAt(*rows, r, idColumn).toLongLong());
            const QVariantList* texts = found == stored.end() ? nullptr : &found->second;
            auto valueAt = [&](int c) -> QVariant {
                if (texts != nullptr && c >= 0 && (*texts)[c].isValid()) return (*texts)[c];
                return ValueAt(*rows, r, c);
            };
            // Of two sentences on one value, the card's names what its field holds: a percentage or a
            // price past it is told as the card tells it; a value that is no number, or a choice
            // that is no whole number, as the general limits of the column tell it.
            std::map<int, QString> cardFaults;
            if (cardRule != nullptr) {
                auto storedRow = [&](const char* column) { return valueAt(ColumnIndex(*rows, column)); };
                for (const TStoredFault& f : cardRule(storedRow))
                    cardFaults.emplace(ColumnIndex(*rows, QString::fromLatin1(f.Column)), f.Why);
            }
            for (size_t c = 0; c < rows->Columns.size(); ++c) {
                const int column = static_cast<int>(c);
                const QVariant value = valueAt(column);
                const std::optional<QString> why = ColumnValueFault(limits[c], value);
                const auto card = cardFaults.find(column);
                if (card != cardFaults.end() && (!why || limits[c].Content == TColumnContent::Number))
                    fault(TFileFault::Value, column, value, card->second);
                else if (why)
                    fault(limits[c].Numeric && !IsNumberValue(value) ? TFileFault::NotANumber
                                                                     : TFileFault::Value,
                          column, value, *why);
                if (card != cardFaults.end()) cardFaults.erase(card);
            }
            for (const auto& [column, why] : cardFaults)
                fault(TFileFault::Value, column, valueAt(column), why);
            if (*checked.Key != 0) CheckKey(checked, keyColumn, valueAt(keyColumn), r, keys, fault);
            for (const TLink& link : checked.Links)
                if (link.Column != nullptr) CheckLink(*rows, link, valueAt, fault);
        }
    }

    // The level rules against the price levels, as the repricing checks them before it changes
    // anything: the firm takes the file's levels, groups and rules whole, so a rule the repricing
    // would call inconsistent here stops every repricing of the merged firm. And one rule per group
    // and level, as the group card keeps them: of two, pricing would take either.
    void CheckLevelRules(const TCheckedTable& checked) {
        const TRowset& levelRows = Rows("CenHlad");
        std::vector<TLevelSettings> levelSettings;
        for (size_t r = 0; r < levelRows.RowCount(); ++r) levelSettings.push_back(SettingsAt(levelRows, r));
        const TPriceLevelMap levels(levelSettings);
        QHash<qint64, QString> groupCodes;
        const TRowset& groups = Rows("CenSkup");
        const int idColumn = ColumnIndex(groups, "ID");
        const int codeColumn = ColumnIndex(groups, "Zkratka");
        for (size_t r = 0; r < groups.RowCount(); ++r)
            groupCodes.insert(ValueAt(groups, r, idColumn).toLongLong(),
                              ValueAt(groups, r, codeColumn).toString());

        const QString table = QString::fromLatin1(checked.Table);
        const TRowset* const rules = &Rows(table);
        const int code = ColumnIndex(*rules, "Zkratka");
        const int group = ColumnIndex(*rules, "IDCenSkup");
        QHash<QString, size_t> seen;    // a group's ID and a level's key, and the first rule of them
        QHash<qint64, int> fixedRules;  // of each group, as far as the rows go
        for (size_t r = 0; r < rules->RowCount(); ++r) {
            const QVariant& value = ValueAt(*rules, r, code);
            auto fault = [&](TFileFault kind, const QString& why) {
                faults.Add(kind, Text(kSyncValueFault)
                                     .arg(Text(checked.Caption), table, QString::number(r + 1),
                                          RowName(*rules, r, checked.NameColumns), QStringLiteral("Zkratka"),
                                          ValueText(value), why));
            };
            const qint64 groupId = ValueAt(*rules, r, group).toLongLong();
            TGroupRule rule;
            rule.GroupCode = groupCodes.value(groupId);
            rule.Prevzato = RowValue(*rules, r, "Prevzato").toBool();
            rule.Settings = SettingsAt(*rules, r);
            // A rule of no group of the file is refused as a link to nothing already.
            if (const TRuleFault ruleFault = RuleFault(rule, levels); ruleFault != TRuleFault::None)
                fault(TFileFault::Value, RuleFaultSentence(rule, ruleFault));
            const QString key = QString::number(groupId) + u'|' + KeyOf(value);
            const auto first = seen.constFind(key);
            if (first == seen.constEnd())
                seen.insert(key, r);
            else
                fault(TFileFault::Identity, Text(kSameRule).arg(first.value() + 1));
            // The rule that makes a group's fixed levels one too many is the one named.
            if (!rule.Settings.Prepocitat) {
                const QString tooMany = FixedRulesFault(++fixedRules[groupId]);
                if (!tooMany.isEmpty()) fault(TFileFault::Value, tooMany);
            }
        }
    }

    // One basic group in every sheet, as the sheet card makes it and the group card keeps it: a
    // sheet without one takes no new item, and of two the item card would take either.
    void CheckBasicGroups(const TCheckedTable& sheetTable, const TCheckedTable& groupTable) {
        const TRowset* const groups = &Rows("Skupiny");
        const int sheetColumn = ColumnIndex(*groups, "Sklad");
        const int basicColumn = ColumnIndex(*groups, "Zakladni");
        QHash<qint64, int> basic;  // of each sheet, as far as the rows go
        for (size_t r = 0; r < groups->RowCount(); ++r) {
            if (!ValueAt(*groups, r, basicColumn).toBool()) continue;
            const int count = ++basic[ValueAt(*groups, r, sheetColumn).toLongLong()];
            if (count > 1) AddRowFault(groupTable, *groups, r, basicColumn, BasicGroupsFault(count));
        }
        const TRowset* const sheets = &Rows("Sklady");
        const int idColumn = ColumnIndex(*sheets, "ID");
        for (size_t r = 0; r < sheets->RowCount(); ++r)
            if (basic.value(ValueAt(*sheets, r, idColumn).toLongLong()) == 0)
                AddRowFault(sheetTable, *sheets, r, idColumn, BasicGroupsFault(0));
    }

    TFileFaults faults;

    // The rows of each table checked, as they were judged: the merge writes these very rows.
    std::map<QString, std::unique_ptr<TRowset>> TakeRows() { return std::move(read_); }

private:
    // A table's rows, every column in the order of the IDs: read once, for every check of it.
    const TRowset& Rows(const QString& table) {
        std::unique_ptr<TRowset>& rows = read_[table];
        if (!rows) rows = file_.OpenRowset(SelectColumns(table, QStringLiteral("ORDER BY ID")));
        return *rows;
    }

    void AddRowFault(const TCheckedTable& checked, const TRowset& rows, size_t r, int column,
                     const QString& why) {
        faults.Add(TFileFault::Value, Text(kSyncValueFault)
                                          .arg(Text(checked.Caption), QString::fromLatin1(checked.Table),
                                               QString::number(r + 1), RowName(rows, r, checked.NameColumns),
                                               rows.Columns[static_cast<size_t>(column)].Name,
                                               ValueText(ValueAt(rows, r, column)), why));
    }

    static TLevelSettings SettingsAt(const TRowset& rows, size_t r) {
        return LevelSettingsOf([&](const char* column) { return RowValue(rows, r, column); });
    }

    template <class Value, class Fault>
    void CheckLink(const TRowset& rows, const TLink& link, const Value& valueAt, const Fault& fault) {
        const int c = ColumnIndex(rows, QString::fromLatin1(link.Column));
        if (c < 0) return;
        const QVariant value = valueAt(c);
        // A text where a number belongs is refused as such already.
        if (value.typeId() == QMetaType::QString) return;
        const QString target = QString::fromLatin1(link.Target);
        const TLinkTargets& targets = TargetsOf(link);
        if (value.isNull() || value.toLongLong() == 0) {
            fault(TFileFault::Link, c, value, Text(kNoLink).arg(target));
            return;
        }
        const auto found = targets.Ids.find(value.toLongLong());
        if (found == targets.Ids.end()) {
            fault(TFileFault::Link, c, value, Text(kBrokenLink).arg(target));
            return;
        }
        if (*link.Within == 0) return;
        const QString within = QString::fromLatin1(link.Within);
        const QVariant mine = valueAt(ColumnIndex(rows, within));
        if (mine.typeId() == QMetaType::QString) return;
        if (targets.Rows->Value(found->second, 1).toLongLong() != mine.toLongLong())
            fault(TFileFault::Link, c, value, Text(kOtherSheet));
    }

    template <class Fault>
    static void CheckKey(const TCheckedTable& checked, int column, const QVariant& value, size_t row,
                         QHash<QString, size_t>& keys, const Fault& fault) {
        const bool repId = qstrcmp(checked.Key, "RepID") == 0;
        const QString text = value.toString();
        if (text.trimmed().isEmpty()) {
            fault(TFileFault::Identity, column, value, Text(repId ? kNoIdentity : kNoCode));
            return;
        }
        if (repId && !IsGuidText(text)) {
            fault(TFileFault::Identity, column, value, Text(kBadIdentity));
            return;
        }
        const QString key = KeyOf(value);
        const auto first = keys.constFind(key);
        if (first == keys.constEnd()) {
            keys.insert(key, row);
            return;
        }
        fault(TFileFault::Identity, column, value,
              Text(repId ? kSameIdentity : kSameCode).arg(first.value() + 1));
    }

    // The rows a link may name, with only the columns it needs: a table of thousands of addresses is
    // read once more for the contacts' links.
    const TLinkTargets& TargetsOf(const TLink& link) {
        const QString columns =
            *link.Within ? QStringLiteral("ID, ") + QString::fromLatin1(link.Within) : QStringLiteral("ID");
        const QString sql = QString("SELECT %1 FROM %2").arg(columns, QString::fromLatin1(link.Target));
        auto found = targets_.find(sql);
        if (found != targets_.end()) return found->second;
        TLinkTargets& targets = targets_[sql];
        targets.Rows = file_.OpenRowset(sql);
        for (size_t r = 0; r < targets.Rows->RowCount(); ++r)
            targets.Ids.emplace(targets.Rows->Value(r, 0).toLongLong(), r);
        return targets;
    }

    // The texts and binary values that the file keeps in its columns of numbers, and the fractions and
    // infinities it keeps in its columns of whole numbers, by the row's ID: the data layer reads them
    // by the declared type and turns them into numbers, a text into 0 and an infinity into the
    // largest whole number. A file the program made holds none, and then one query that finds no row
    // is all this costs.
    std::unordered_map<qint64, QVariantList> StoredNonNumbers(const QString& table, const TRowset& rows,
                                                              const std::vector<TColumnLimit>& limits) {
        std::unordered_map<qint64, QVariantList> stored;
        QStringList values, conditions;
        std::vector<size_t> columns;
        for (size_t c = 0; c < rows.Columns.size(); ++c) {
            if (!limits[c].Numeric) continue;
            const QString& name = rows.Columns[c].Name;
            const QString condition = QString("typeof([%1]) IN ('text', 'blob')").arg(name);
            values << QString("CASE WHEN %1 THEN CAST([%2] AS TEXT) END").arg(condition, name);
            conditions << condition;
            columns.push_back(c);
            if (limits[c].Content == TColumnContent::YesNo) {
                // A yes/no other than 1 or 0 reads as one of them, so it is taken as stored.
                const QString other =
                    QString("typeof([%1]) IN ('real', 'integer') AND [%1] NOT IN (0, 1)").arg(name);
                values << QString("CASE WHEN %1 THEN [%2] END").arg(other, name);
                conditions << other;
                columns.push_back(c);
                continue;
            }
            if (limits[c].Content != TColumnContent::Whole) continue;
            // A whole-number column keeps a number of another kind only as a floating-point one.
            const QString real = QString("typeof([%1]) = 'real'").arg(name);
            values << QString("CASE WHEN %1 THEN [%2] END").arg(real, name);
            conditions << real;
            columns.push_back(c);
        }
        if (columns.empty()) return stored;
        const auto found = file_.OpenRowset(
            QString("SELECT ID, %1 FROM %2 WHERE %3").arg(values.join(", "), table, conditions.join(" OR ")));
        for (size_t r = 0; r < found->RowCount(); ++r) {
            QVariantList row(static_cast<qsizetype>(rows.Columns.size()));
            for (size_t i = 0; i < columns.size(); ++i) {
                const QVariant& value = found->Value(r, i + 1);
                if (value.isValid() && !value.isNull()) row[static_cast<qsizetype>(columns[i])] = value;
            }
            stored[found->Value(r, 0).toLongLong()] = row;
        }
        return stored;
    }

    TADOConnection& file_;
    std::map<QString, std::unique_ptr<TRowset>> read_;
    std::map<QString, TLinkTargets> targets_;
};

}  // namespace

// The file's contacts of all its addresses, read at once and found by their address: a query per
// address cost more than the few rows each reads. An address has the contacts that the query "WHERE
// CisloAdr = <its ID>" finds, in the order of their IDs.
struct TFileContacts {
    TFileContacts(TADOConnection& file, TADOConnection& firm)
        : rows(file.OpenRowset(
              SelectColumns("Kontakty", "WHERE CisloAdr IN (SELECT ID FROM Adresar) ORDER BY CisloAdr, ID"))),
          params(*rows, "Kontakty", "ID"),
          insert(InsertStatement("Kontakty", params.Names())),
          update(UpdateById("Kontakty", params.Names())),
          address(params.Find("CisloAdr")),
          repId(ColumnIndex(*rows, "RepID")),
          keys(FileKeys(file, "Kontakty", "RepID")),
          locals(firm, "Kontakty", "RepID") {
        const int column = ColumnIndex(*rows, "CisloAdr");
        for (size_t r = 0; r < rows->RowCount(); ++r)
            byAddress[ValueAt(*rows, r, column).toLongLong()].push_back(r);
    }
    const std::vector<size_t>& Of(const QVariant& fileAddress) const {
        static const std::vector<size_t> kNone;
        const auto found = byAddress.find(fileAddress.toLongLong());
        return found == byAddress.end() ? kNone : found->second;
    }

    std::unique_ptr<TRowset> rows;
    TRowParameters params;
    const QString insert, update;
    TParameter* const address;
    const int repId;
    const QSet<QString> keys;  // of every contact of the file, as KeyOf makes them
    // The firm's contacts by their RepID. One the merge deletes stays here, harmlessly: its key is
    // none of the file's, and only the file's keys are looked up.
    TLocalKeys locals;
    std::unordered_map<qint64, std::vector<size_t>> byAddress;
};

namespace {

void Translate(TParameters& params, const char* name, const QHash<qint64, qint64>& map) {
    if (TParameter* param = params.FindParam(QString::fromLatin1(name)))
        param->Value = map.value(param->Value.toLongLong(), 0);
}

// ---- settings -----------------------------------------------------------------------------------

// The file dialog of "...": the export saves, the import opens. Empty when cancelled.
QString ChooseTransferFile(QWidget* parent, const QString& current, TFileDialogKind kind) {
    TFileDialogRequest request;
    request.Kind = kind;
    request.Parent = parent;
    request.Title = Text(kind == TFileDialogKind::Save ? kSyncSaveTitle : kSyncOpenTitle);
    request.Start = current;
    request.Filter = Text(kSyncFileFilter);
    request.DefaultSuffix = QString::fromLatin1(kDefaultSuffix);
    request.Purpose = TFileDialogPurpose::TransferFile;
    return RunFileDialog(request);
}

// A label that answers a click, as the interrupt flag of the working page does.
class TCancelLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) Session().WorkingCancelled = true;
        QLabel::mousePressEvent(event);
    }
};

// ---- rights ----------------------------------------------------------------------------------------

// Each answers why the user may not run the transfer, empty when he may. Without the transfer's own
// right the function is simply not his; past it, the refusal names what else it needs, so that the
// administrator knows which box of the user list to tick.

// The export copies the price list and the address book as they stand, purchase prices included, into
// a file any database tool opens: it needs a user who may see all of it.
QString TransferExportRefusal(const TUser& user) {
    if (!user.PrenosNaJinyPCExport_AR) return Text(kNoRightsText);
    return user.MaySeeWholeFirm() ? QString() : Text(kSyncExportNeedsWholeFirm);
}

// The import rewrites the chosen parts as the import wizard would: changing rows needs the level that
// may change them, and deleting the rows the file lacks (always for the price list, with the full
// synchronisation for the address book) the level that may delete them. The price list brings its
// levels and rules as the file has them, and a rule that starts from the purchase price shows that
// price under its level's name: only a user who may set up such a rule in the cards takes it in.
// Every part refused is named, so that one change of the user's rights is enough.
QString TransferImportRefusal(const TUser& user, bool addresses, bool deleteAddresses, bool priceList) {
    if (!user.PrenosNaJinyPCImport_AR) return Text(kNoRightsText);
    QStringList refusals;
    if (addresses && deleteAddresses && !TUser::MayDelete(user.Adresar_AR))
        refusals << Text(kSyncImportFullSyncNeedsDelete);
    else if (addresses && !TUser::MayChange(user.Adresar_AR))
        refusals << Text(kSyncImportAddressesNeedChange);
    if (priceList && !(TUser::MayDelete(user.Cenik_AR) && user.SeesPurchasePrices()))
        refusals << Text(kSyncImportPriceListNeedsRights);
    return refusals.join(u' ');
}

}  // namespace

// ---- TSynchronization ---------------------------------------------------------------------------

TSynchronization::TSynchronization(bool import)
    : Firm(MainDataExists() ? &MainData().ADOConAgenda : nullptr), import_(import) {}

TSynchronization::~TSynchronization() = default;

QString TSynchronization::WorkingFileName() {
    return IncludeTrailingPathDelimiter(Session().PrivateTempFolder) + QString::fromLatin1(kSyncDataFileName);
}

QString TSynchronization::CopyFileName() {
    return IncludeTrailingPathDelimiter(Session().PrivateTempFolder) + QString::fromLatin1(kSyncCopyFileName);
}

bool TSynchronization::Execute() {
    // The import's levels depend on the parts chosen in the dialog, which asks them again then: with
    // no part chosen yet, only its own right is asked here.
    const QString refusal = import_ ? TransferImportRefusal(Session().CurrentUser, false, false, false)
                                    : TransferExportRefusal(Session().CurrentUser);
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        return false;
    }
    TfrmSynchronization form(*this, ApplicationMainWindow());
    return form.exec() == QDialog::Accepted;
}

bool TSynchronization::Fail(const QString& text) {
    ErrorText = text;
    return false;
}

void TSynchronization::SetProgressMax(int maximum) {
    if (!progress_) return;
    progress_->setMaximum(maximum);
    progress_->setValue(0);
}

void TSynchronization::StepProgress(int position) {
    QCoreApplication::processEvents();
    if (progress_) progress_->setValue(position);
}

bool TSynchronization::PrepareWorkingFile() {
    ForceDirectories(Session().PrivateTempFolder);
    const QString working = WorkingFileName();
    // A link left under the name is removed itself: writing through it would put the firm's data
    // wherever it points.
    if (!DeleteTree(working)) return Fail(Text(kSyncCannotReplaceWorkingFile) + working);
    if (!DeleteTree(CopyFileName())) return Fail(Text(kSyncCannotReplaceWorkingFile) + CopyFileName());
    return true;
}

bool TSynchronization::ConnectWorkingFile(TADOConnection& working) {
    try {
        working.Open(WorkingFileName(), Session().FirmDbPassword);
    } catch (const EDatabaseError& e) {
        // The cause in Czech: the engine's English ("file is not a database") tells the user nothing.
        return Fail(Text(kSyncConnectError) + DatabaseFailureText(e));
    }
    return true;
}

bool TSynchronization::ExportToFile(const QString& fileName, QProgressBar* progress) {
    progress_ = progress;
    ErrorText.clear();
    Notes.clear();
    if (const QString refusal = TransferExportRefusal(Session().CurrentUser); !refusal.isEmpty())
        return Fail(refusal);
    if (DirectoryExists(fileName)) return Fail(Text(kSyncTargetIsFolder).arg(fileName));
    if (!PrepareWorkingFile()) return false;
    const QString source = Session().ProgramFolder + "Res/" + QString::fromLatin1(kEmptyFirmTemplate);
    const QString working = WorkingFileName();
    if (!CopyFileKeepDate(source, working)) return Fail(Text(kSyncCopyFailed).arg(source, working));
    {
        // The working file is ours only for the run; whatever ends it, the connection goes before
        // the file is packed.
        TADOConnection file;
        if (!ConnectWorkingFile(file)) return false;
        // One transaction on the working file only: every row on its own would be synced to disk.
        TTransaction transaction(file);
        if (ExportAdresar)
            for (const char* table : kAddressTables)
                if (!CopyTable(file, QString::fromLatin1(table))) return false;
        if (ExportCenik) {
            for (const char* table : kPriceListTables)
                if (!CopyTable(file, QString::fromLatin1(table))) return false;
            OneRowPerCode(file);
        }
        transaction.Commit();
    }
    TZipError error;
    if (!ZipCreate(fileName, {{QString::fromLatin1(kSyncDataFileName), working}}, &error))
        return Fail(Text(kSyncZipFailed).arg(fileName, error.message));
    return true;
}

bool TSynchronization::CopyTable(TADOConnection& working, const QString& table) {
    const auto rows = Firm->OpenRowset(SelectColumns(table));
    const int count = static_cast<int>(rows->RowCount());
    SetProgressMax(count);
    const QStringList names = SchemaColumns(table);
    const QString sql = InsertStatement(table, names);
    for (int r = 0; r < count; ++r) {
        if (working.Execute(sql, RowParameters(*rows, static_cast<size_t>(r), names)) == 0)
            return Fail(Text(kSyncExportWriteFailed));
        if ((r + 1) % kRowsPerStep == 0) {
            StepProgress(r + 1);
            if (Session().WorkingCancelled) return Fail(Text(kSyncCancelled));
        }
    }
    return true;
}

namespace {

// A price level or a price group as the export sees it when it keeps one row per code.
struct TCoded {
    QVariant Id;
    QString Code, Name;
};

// The rows of a table whose code is one with an earlier row's, each with that earlier row, and the
// codes of the earlier rows that have such a twin, by their key: read once, found by the key.
struct TSameCodes {
    std::vector<std::pair<TCoded, TCoded>> Later;
    QHash<QString, QString> Kept;  // a key and the spelling of its first row
    QStringList Codes;             // every row's code, in stored order, as CodeEntry takes them

    TSameCodes(TADOConnection& file, const char* table) {
        QHash<QString, TCoded> first;
        const auto rows =
            file.OpenRowset(QString("SELECT ID, Zkratka, Popis FROM %1 ORDER BY ID").arg(table));
        for (size_t r = 0; r < rows->RowCount(); ++r) {
            const TCoded row{rows->Value(r, 0), rows->Value(r, 1).toString(), rows->Value(r, 2).toString()};
            Codes << row.Code;
            const QString key = KeyOf(row.Code);
            const auto found = first.constFind(key);
            if (found == first.constEnd()) {
                first.insert(key, row);
                continue;
            }
            Later.emplace_back(row, found.value());
            Kept.insert(key, found.value().Code);
        }
    }
    // The spelling a code is written in: the first row's when the code has a twin, else its own.
    QVariant Spelled(const QVariant& code) const {
        if (code.isNull() || !code.isValid() || Kept.isEmpty()) return code;
        const auto kept = Kept.constFind(KeyOf(code));
        return kept == Kept.constEnd() ? code : QVariant(kept.value());
    }
};

// Writes the codes of `columns` of every row of the table in the spelling `spell` gives, each row
// read once and written only when one of its codes changes.
void RespellCodes(TADOConnection& file, const char* table, const QStringList& columns,
                  const std::function<QVariant(const QString& column, const QVariant& code)>& spell) {
    const auto rows = file.OpenRowset(QString("SELECT ID, %1 FROM %2").arg(columns.join(", "), table));
    QStringList sets;
    for (const QString& column : columns) sets << column + " = :" + column;
    const QString update = QString("UPDATE %1 SET %2 WHERE ID = :ID").arg(table, sets.join(", "));
    for (size_t r = 0; r < rows->RowCount(); ++r) {
        TParameters params;
        bool changed = false;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QVariant& code = rows->Value(r, static_cast<size_t>(c) + 1);
            const QVariant spelled = spell(columns[c], code);
            // Compared exactly: a spelling that the collation takes as the same is still another.
            changed = changed || spelled.toString() != code.toString();
            params.AddParameter(columns[c])->Value = spelled;
        }
        if (!changed) continue;
        params.AddParameter("ID")->Value = rows->Value(r, 0);
        file.Execute(update, params);
    }
}

}  // namespace

// Earlier cards saved a second price level or price group whose code the database takes as the
// same as another's (the same letters in another case, an accented letter once as one character and
// once as a letter and its accent). Every lookup by code finds the first of them written, the lowest
// ID, and the import refuses a file that holds both; so the file gets that first one alone, and what
// names either code (level rules, items' fixed levels and price groups, customers' levels) names it
// in its exact spelling, so that the exact comparisons of the fixed slots and of the consistency check
// find it too. A group keeps of such a level only the kept level's own rule, the rule whose code names
// it (EntryOfLevel over the levels as the firm stores them): the firm prices that level by it alone,
// and a rule of the level left out, handed to the kept one, would price the kept level's customers in
// the other firm by a rule the firm never priced them by. A rule taken over from the kept level whose
// values are no longer the level's keeps them as its own, so that it prices as it did. The firm itself
// stays as it is, and the user is told. Each table is read once whatever the number of such codes: a
// firm of many of them exports as fast as another.
void TSynchronization::OneRowPerCode(TADOConnection& working) {
    const TSameCodes levels(working, "CenHlad");
    const TSameCodes groups(working, "CenSkup");
    if (levels.Later.empty() && groups.Later.empty()) return;
    for (const auto& [row, kept] : levels.Later) {
        Notes << Text(kSyncSameCodeLevel).arg(row.Code, row.Name, kept.Code, kept.Name);
        working.Execute("DELETE FROM CenHlad WHERE ID = :ID", OneParameter("ID", row.Id));
    }
    std::set<qint64> goneGroups;
    for (const auto& [row, kept] : groups.Later) {
        Notes << Text(kSyncSameCodeGroup).arg(row.Code, row.Name, kept.Code, kept.Name);
        working.Execute("DELETE FROM CenSkup WHERE ID = :ID", OneParameter("ID", row.Id));
        goneGroups.insert(row.Id.toLongLong());
    }

    // The rules: those of a group left out go; of the others a group keeps, for a level that has a twin,
    // the kept level's own rule alone, spelled as the level is, and a rule taken over from the level
    // whose values are not the kept level's holds them as its own from now on.
    std::map<QString, TLevelSettings> keptLevels;
    {
        const auto rows = working.OpenRowset(
            "SELECT Zkratka, Hodnota, TypHodnoty, VychCena, Zaok, Prepocitat, SDPH FROM CenHlad");
        for (size_t r = 0; r < rows->RowCount(); ++r) {
            const QString key = KeyOf(rows->Value(r, 0));
            if (!levels.Kept.contains(key)) continue;
            keptLevels[key] = LevelSettingsOf([&](const char* column) { return RowValue(*rows, r, column); });
        }
    }
    const auto rules = working.OpenRowset(
        "SELECT ID, IDCenSkup, Zkratka, Prevzato, Hodnota, TypHodnoty, VychCena, Zaok, Prepocitat, SDPH "
        "FROM CenSkupPol ORDER BY ID");
    // A group and the key of a twinned level: the codes of the group's rules of that key, and their rows.
    std::map<std::pair<qint64, QString>, std::pair<QStringList, std::vector<size_t>>> ofLevel;
    for (size_t r = 0; r < rules->RowCount(); ++r) {
        const QVariant& code = rules->Value(r, 2);
        const QString key = KeyOf(code);
        if (code.isNull() || !keptLevels.contains(key)) continue;
        auto& [codes, rows] = ofLevel[{rules->Value(r, 1).toLongLong(), key}];
        codes << code.toString();
        rows.push_back(r);
    }
    std::set<size_t> keptRules;
    for (const auto& [groupLevel, found] : ofLevel) {
        const auto& [codes, rows] = found;
        const qsizetype own = EntryOfLevel(levels.Codes, codes, levels.Kept.value(groupLevel.second));
        if (own >= 0) keptRules.insert(rows[static_cast<size_t>(own)]);
    }
    for (size_t r = 0; r < rules->RowCount(); ++r) {
        const QVariant& id = rules->Value(r, 0);
        const qint64 group = rules->Value(r, 1).toLongLong();
        if (goneGroups.count(group) != 0) {
            working.Execute("DELETE FROM CenSkupPol WHERE ID = :ID", OneParameter("ID", id));
            continue;
        }
        const QVariant& code = rules->Value(r, 2);
        const QString key = KeyOf(code);
        const auto level = keptLevels.find(key);
        if (code.isNull() || level == keptLevels.end()) continue;
        if (keptRules.count(r) == 0) {
            working.Execute("DELETE FROM CenSkupPol WHERE ID = :ID", OneParameter("ID", id));
            continue;
        }
        const TLevelSettings rule =
            LevelSettingsOf([&](const char* column) { return RowValue(*rules, r, column); });
        const bool takenOver = rules->Value(r, 3).toBool() && SameValues(rule, level->second);
        TParameters params;
        params.AddParameter("Zkratka")->Value = levels.Spelled(code);
        params.AddParameter("Prevzato")->Value = takenOver;
        params.AddParameter("ID")->Value = id;
        working.Execute("UPDATE CenSkupPol SET Zkratka = :Zkratka, Prevzato = :Prevzato WHERE ID = :ID",
                        params);
    }

    // What names a level or a group elsewhere names it as it is spelled now.
    RespellCodes(working, "Zasoby", {"CenHlad1", "CenHlad2", "CenHlad3", "CenSkupina"},
                 [&](const QString& column, const QVariant& code) {
                     return column == u"CenSkupina" ? groups.Spelled(code) : levels.Spelled(code);
                 });
    RespellCodes(working, "Adresar", {"CenHladina"},
                 [&](const QString&, const QVariant& code) { return levels.Spelled(code); });
}

bool TSynchronization::ImportFromFile(const QString& fileName, QProgressBar* progress) {
    progress_ = progress;
    ErrorText.clear();
    if (const QString refusal =
            TransferImportRefusal(Session().CurrentUser, ImportAdresar, ImportFullSyncAdresar, ImportCenik);
        !refusal.isEmpty())
        return Fail(refusal);
    // Unpack.
    if (!PrepareWorkingFile()) return false;
    if (!UnpackTransferFile(fileName)) return false;
    if (!FileExists(WorkingFileName())) return Fail(Text(kSyncNotTransferFile).arg(fileName));
    // Check the database as it was unpacked.
    {
        TADOConnection unpacked;
        if (!ConnectWorkingFile(unpacked)) return false;
        if (!CheckUnpackedFile(unpacked, fileName)) return false;
    }
    // Copy its rows into the program's own tables, and judge them there.
    TADOConnection copy;
    if (!CopyFileRows(copy, fileName)) return false;
    TFileRows rows;
    if (!CheckFileValues(copy, rows)) return false;
    try {
        // The copy's indexes, the program's own, come once its rows have passed the gate: a key the
        // gate lets through twice would otherwise stop the import with the engine's words.
        for (const TTableDef& def : FirmDbTables())
            if (TransferredTable(def.Name, ImportAdresar, ImportCenik))
                for (const QString& statement : CreateTableStatements(def).mid(1)) copy.Execute(statement);
    } catch (const EDatabaseError&) {
        return Fail(Text(kSyncNotOfForm).arg(fileName) + "\r\r" + Text(kSyncNothingChanged));
    }
    // Merge the copy into the firm.
    return Merge(copy, rows);
}

bool TSynchronization::Merge(TADOConnection& copy, const TFileRows& rows) {
    auto file = [&rows](const char* table) -> const TRowset& { return *rows.at(QString::fromLatin1(table)); };
    // A merge stopped halfway would leave addresses without their contacts or items pointing at
    // groups that are gone; so the firm takes the whole file or nothing of it.
    TTransaction transaction(*Firm);
    bool merged = false;
    try {
        if (ImportAdresar) Firm->Execute(kIndexContactsByAddress);
        merged = (!ImportAdresar || MergeAddresses(copy, file("Adresar"))) &&
                 (!ImportCenik || (MergeTable(copy, file("Sklady"), "Sklady", "RepID") &&
                                   MergeTable(copy, file("Skupiny"), "Skupiny", "RepID") &&
                                   MergeTable(copy, file("Zasoby"), "Zasoby", "RepID") &&
                                   MergeTable(copy, file("CenHlad"), "CenHlad", "Zkratka") &&
                                   MergeTable(copy, file("CenSkup"), "CenSkup", "Zkratka") &&
                                   RebuildLevelRules(copy, file("CenSkupPol"))));
        if (merged && ImportAdresar) Firm->Execute(kDropContactsByAddress);
    } catch (const EDatabaseError& e) {
        ErrorText = DatabaseFailureText(e);
        merged = false;
    }
    if (!merged) {
        transaction.Rollback();
        return Fail(ErrorText + "\r\r" + Text(kSyncNothingChanged));
    }
    transaction.Commit();
    return true;
}

bool TSynchronization::UnpackTransferFile(const QString& fileName) {
    TZipError error;
    const QList<TZipMemberSize> members = ZipMemberSizes(fileName, &error);
    if (error.code != 0) return Fail(Text(kSyncUnzipFailed).arg(fileName, error.message));
    // Only the member we read is unpacked: the temporary folder is no place for whatever else a
    // file from outside may carry. Two members of the name would leave it open which one is read.
    const QString name = QString::fromLatin1(kSyncDataFileName);
    const TZipMemberSize* data = nullptr;
    for (const TZipMemberSize& member : members) {
        if (member.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (data != nullptr) return Fail(Text(kSyncNotTransferFile).arg(fileName));
        data = &member;
    }
    if (data == nullptr) return Fail(Text(kSyncNotTransferFile).arg(fileName));
    auto megabytes = [](qint64 bytes) { return QString::number((bytes + kMegabyte - 1) / kMegabyte); };
    if (data->size > kSyncMaxDataSize)
        return Fail(Text(kSyncDataTooLarge)
                        .arg(data->name, fileName, megabytes(data->size), megabytes(kSyncMaxDataSize)));
    // The database unpacked and the program's copy of its rows stand side by side, each about as
    // large as the member; the rest is room for the engine's journal of the copy.
    const qint64 needed = 2 * data->size + kMegabyte;
    const qint64 free = QStorageInfo(Session().PrivateTempFolder).bytesAvailable();
    if (free >= 0 && free < needed)
        return Fail(Text(kSyncNoRoom).arg(fileName, megabytes(needed), QString::number(free / kMegabyte)));
    // Bounded also while unpacking: a member may state less than it holds.
    if (ZipExtract(fileName, Session().PrivateTempFolder, {ZipNameMask(data->name)}, &error, {},
                   kSyncMaxDataSize) < 0)
        return Fail(Text(kSyncUnzipFailed).arg(fileName, error.message));
    return true;
}

bool TSynchronization::CheckUnpackedFile(TADOConnection& unpacked, const QString& fileName) {
    const QString refused = "\r\r" + Text(kSyncNothingChanged);
    try {
        // The engine's full check reads every page and every index against its table: an index that
        // was given another definition, or pages overwritten, show here and nowhere else.
        const auto check = unpacked.OpenRowset("PRAGMA integrity_check");
        if (check->RowCount() != 1 || check->Value(0, 0).toString() != u"ok")
            return Fail(Text(kSyncFileDamaged).arg(fileName) + refused);
        return CheckImportFile(unpacked) && CheckTextEncoding(unpacked);
    } catch (const EDatabaseError& e) {
        return Fail(
            Text(e.Failure() == TDatabaseFailure::Damaged ? kSyncFileDamaged : kSyncNotOfForm).arg(fileName) +
            refused);
    }
}

bool TSynchronization::CheckTextEncoding(TADOConnection& unpacked) {
    const QString encoding = unpacked.OpenRowset("PRAGMA encoding")->Value(0, 0).toString();
    if (encoding == u"UTF-8") return true;
    const QString why = Text(kSyncTextEncoding).arg(encoding);
    TFileFaults faults;
    auto check = [&](const TCheckedTable& checked) {
        const QString table = QString::fromLatin1(checked.Table);
        QStringList texts, anyText;
        for (const QString& name : SchemaColumns(table)) {
            if (FirmColumnLimit(table, name).Content != TColumnContent::Text) continue;
            texts << name;
            anyText << QString("typeof([%1]) = 'text'").arg(name);
        }
        // The table's own b-tree, as the copy reads it: the first row that holds a text.
        const auto rows = unpacked.OpenRowset(SelectColumns(
            table, QString("NOT INDEXED WHERE %1 ORDER BY ID LIMIT 1").arg(anyText.join(" OR "))));
        if (rows->RowCount() == 0) return;
        const QVariant id = RowValue(*rows, 0, "ID");
        const qint64 before =
            unpacked
                .OpenRowset(QString("SELECT Count(*) FROM %1 NOT INDEXED WHERE ID < :ID").arg(table),
                            OneParameter("ID", id))
                ->Value(0, 0)
                .toLongLong();
        for (const QString& name : texts) {
            const QVariant& value = RowValue(*rows, 0, name);
            if (value.isNull() || !value.isValid()) continue;
            faults.Add(TFileFault::Text,
                       Text(kSyncValueFault)
                           .arg(Text(checked.Caption), table, QString::number(before + 1),
                                RowName(*rows, 0, checked.NameColumns), name, ValueText(value), why));
            return;
        }
    };
    if (ImportAdresar)
        for (const TCheckedTable& checked : kAddressChecks) check(checked);
    if (ImportCenik)
        for (const TCheckedTable& checked : kPriceListChecks) check(checked);
    // A file without a single text still says why it is refused.
    if (faults.Count == 0) faults.Add(TFileFault::Text, QStringLiteral("• ") + why);
    return Fail(RefusalText(kSyncValuesRefused, faults));
}

bool TSynchronization::CopyFileRows(TADOConnection& copy, const QString& fileName) {
    const QString refused = "\r\r" + Text(kSyncNothingChanged);
    const QString path = CopyFileName();
    try {
        // A file of our own making: the engine would follow a link left under the name.
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Fail(Text(kSyncCannotReplaceWorkingFile) + path);
        empty.close();
        copy.Open(path, Session().FirmDbPassword);
        TParameters attach;
        attach.AddParameter("Path")->Value = WorkingFileName();
        copy.Execute("ATTACH DATABASE :Path AS Prijaty", attach);
        {
            TTransaction transaction(copy);
            for (const TTableDef& def : FirmDbTables()) {
                if (!TransferredTable(def.Name, ImportAdresar, ImportCenik)) continue;
                copy.Execute(CreateTableStatements(def).first());
                // The table's own b-tree, row by row: an index of the file may hold other rows than
                // its table, and the engine would read a covering one even for a plain SELECT.
                QStringList columns;
                for (const TColumnDef& column : def.Columns)
                    columns << u'[' + QString::fromLatin1(column.Name) + u']';
                copy.Execute(
                    QString("INSERT INTO main.%1 (%2) SELECT %2 FROM Prijaty.%1 NOT INDEXED ORDER BY rowid")
                        .arg(QString::fromLatin1(def.Name), columns.join(", ")));
            }
            transaction.Commit();
        }
        copy.Execute("DETACH DATABASE Prijaty");
    } catch (const EDatabaseError& e) {
        // The copy's own failures (a full disk) are told as they are; anything else is the file's.
        const bool ours = e.Failure() == TDatabaseFailure::DiskFull ||
                          e.Failure() == TDatabaseFailure::ReadOnly ||
                          e.Failure() == TDatabaseFailure::Unreachable;
        return Fail((ours ? DatabaseFailureText(e) : Text(kSyncNotOfForm).arg(fileName)) + refused);
    }
    auto count = [&copy](const char* table) {
        return copy
            .OpenRowset(QString("SELECT Count(*) AS [CountAll] FROM %1").arg(QString::fromLatin1(table)))
            ->Value(0, 0)
            .toLongLong();
    };
    if (ImportAdresar && count("Adresar") < 1) return Fail(Text(kSyncNoAddresses));
    if (ImportCenik && count("Sklady") < 1) return Fail(Text(kSyncNoPriceList));
    return CheckFileTexts(copy);
}

namespace {

// What text_fault answers, and beyond it a value of another storage type in a column of texts.
constexpr int kNotText = 100;

// The storage type of a value as a refusal names it.
QString StoredAsText(const QString& type) {
    if (type == u"integer") return Text(kSyncStoredAsInteger);
    if (type == u"real") return Text(kSyncStoredAsReal);
    return Text(kSyncStoredAsBlob);
}

}  // namespace

bool TSynchronization::CheckFileTexts(TADOConnection& copy) {
    TFileFaults faults;
    auto check = [&](const TCheckedTable& checked) {
        const QString table = QString::fromLatin1(checked.Table);
        const QStringList names = SchemaColumns(table, QStringLiteral("ID"));
        QStringList tests, any;
        for (int c = 0; c < names.size(); ++c) {
            // A column of texts holds texts alone: the engine keeps bytes given to it as bytes, and a
            // reader makes a text of its own of them.
            const QString test = FirmColumnLimit(table, names[c]).Content == TColumnContent::Text
                                     ? QString(
                                           "CASE WHEN typeof([%1]) IN ('blob', 'integer', 'real') THEN %2 "
                                           "ELSE text_fault([%1]) END")
                                           .arg(names[c])
                                           .arg(kNotText)
                                     : QString("text_fault([%1])").arg(names[c]);
            tests << QString("%1 AS F%2").arg(test).arg(c);
            any << QString("F%1 > 0").arg(c);
        }
        const auto found =
            copy.OpenRowset(QString("SELECT * FROM (SELECT ID, %1 FROM %2) WHERE %3 ORDER BY ID")
                                .arg(tests.join(", "), table, any.join(" OR ")));
        if (found->RowCount() == 0) return;
        // Rare: the rows are read once more to name the faulty ones as the gate names rows.
        const auto rows = copy.OpenRowset(SelectColumns(table, QStringLiteral("ORDER BY ID")));
        const int idColumn = ColumnIndex(*rows, "ID");
        std::unordered_map<qint64, size_t> position;
        for (size_t r = 0; r < rows->RowCount(); ++r)
            position.emplace(ValueAt(*rows, r, idColumn).toLongLong(), r);
        for (size_t f = 0; f < found->RowCount(); ++f) {
            const QVariant& id = found->Value(f, 0);
            const size_t r = position.at(id.toLongLong());
            for (int c = 0; c < names.size(); ++c) {
                const int fault = found->Value(f, static_cast<size_t>(c) + 1).toInt();
                if (fault == int(TTextFault::None)) continue;
                QString value = ValueText(RowValue(*rows, r, names[c]));
                QString why =
                    Text(fault == int(TTextFault::NotUtf8) ? kSyncTextNotUtf8 : kSyncTextByteOrderMark);
                if (fault == kNotText) {
                    // Named as the engine writes it: bytes as X'…', which no text shows.
                    const auto stored =
                        copy.OpenRowset(QString("SELECT quote([%1]), typeof([%1]) FROM %2 WHERE ID = :ID")
                                            .arg(names[c], table),
                                        OneParameter("ID", id));
                    value = stored->Value(0, 0).toString();
                    why = Text(kSyncNotText).arg(StoredAsText(stored->Value(0, 1).toString()));
                }
                faults.Add(TFileFault::Text,
                           Text(kSyncValueFault)
                               .arg(Text(checked.Caption), table, QString::number(r + 1),
                                    RowName(*rows, r, checked.NameColumns), names[c], value, why));
            }
        }
    };
    try {
        if (ImportAdresar)
            for (const TCheckedTable& checked : kAddressChecks) check(checked);
        if (ImportCenik)
            for (const TCheckedTable& checked : kPriceListChecks) check(checked);
    } catch (const EDatabaseError& e) {
        return Fail(DatabaseFailureText(e) + "\r\r" + Text(kSyncNothingChanged));
    }
    if (faults.Count == 0) return true;
    return Fail(RefusalText(kSyncValuesRefused, faults));
}

bool TSynchronization::CheckFileForm(TADOConnection& unpacked, const QString& only) {
    std::vector<TStoredColumnForm> columns;
    try {
        columns = StoredColumnForms(unpacked);
    } catch (const EDatabaseError& e) {
        return Fail(DatabaseFailureText(e) + "\r\r" + Text(kSyncNothingChanged));
    }
    TFileFaults faults;
    auto tableFault = [&](const QString& table, const char* why) {
        faults.Add(TFileFault::Form, Text(kFormTableFault).arg(table, Text(why)));
    };
    auto columnFault = [&](const QString& table, const QString& column, const QString& why) {
        faults.Add(TFileFault::Form, Text(kFormColumnFault).arg(table, column, why));
    };
    const auto sameName = SameStoredName;
    for (const TTableDef& def : FirmDbTables()) {
        const QString table = QString::fromLatin1(def.Name);
        if (!only.isEmpty() && !sameName(only, def.Name)) continue;
        std::vector<const TStoredColumnForm*> fileColumns;
        for (const TStoredColumnForm& c : columns)
            if (sameName(c.Table, def.Name)) fileColumns.push_back(&c);
        if (fileColumns.empty()) {
            tableFault(table, kFormMissing);
            continue;
        }
        for (const TColumnDef& column : def.Columns) {
            const QString name = QString::fromLatin1(column.Name);
            const auto found =
                std::find_if(fileColumns.begin(), fileColumns.end(),
                             [&](const TStoredColumnForm* c) { return sameName(c->Column, column.Name); });
            if (found == fileColumns.end()) {
                columnFault(table, name, Text(kFormMissing));
                continue;
            }
            const TStoredColumn written = StoredColumnOfJet(QString::fromLatin1(column.JetType));
            const QString expected = FormText(written.DeclaredType, written.Collation, written.AutoNumber);
            const QString declared =
                FormText((*found)->DeclaredType, (*found)->Collation, (*found)->AutoNumber);
            if (!SameForm(declared, expected))
                columnFault(table, name, Text(kFormOtherType).arg(ValueText(declared), ValueText(expected)));
        }
        for (const TStoredColumnForm* c : fileColumns) {
            const bool known =
                std::any_of(def.Columns.begin(), def.Columns.end(),
                            [&](const TColumnDef& column) { return sameName(c->Column, column.Name); });
            if (!known) columnFault(table, ValueText(c->Column), Text(kFormUnknownColumn));
        }
    }
    if (only.isEmpty()) {
        QStringList unknown;
        for (const TStoredColumnForm& c : columns)
            if (FirmTableNamed(c.Table) == nullptr && !unknown.contains(c.Table)) unknown << c.Table;
        for (const QString& table : unknown) tableFault(ValueText(table), kFormUnknownTable);
    }
    if (faults.Count == 0) return true;
    return Fail(RefusalText(kSyncFormRefused, faults));
}

bool TSynchronization::CheckImportFile(TADOConnection& unpacked) {
    // The version is read only from a table in the form the program writes: a file of another version
    // is told as such, whatever else differs in it.
    if (!CheckFileForm(unpacked, QStringLiteral("Verze"))) return false;
    const auto version = unpacked.OpenRowset("SELECT * FROM Verze");
    const int verId = version->RowCount() == 0 ? 0 : RowValue(*version, 0, "VerID").toInt();
    if (verId != ExpectedFirmDbVersion) return Fail(Text(kSyncWrongVersion));
    return CheckFileForm(unpacked, QString());
}

bool TSynchronization::CheckFileValues(TADOConnection& copy, TFileRows& rows) {
    TFileGate gate(copy);
    try {
        if (ImportAdresar)
            for (const TCheckedTable& checked : kAddressChecks) gate.Check(checked);
        if (ImportCenik)
            for (const TCheckedTable& checked : kPriceListChecks) {
                gate.Check(checked);
                if (qstrcmp(checked.Table, "CenSkupPol") == 0) gate.CheckLevelRules(checked);
                if (qstrcmp(checked.Table, "Skupiny") == 0)
                    gate.CheckBasicGroups(kPriceListChecks[0], checked);
            }
    } catch (const EDatabaseError& e) {
        return Fail(DatabaseFailureText(e) + "\r\r" + Text(kSyncNothingChanged));
    }
    if (gate.faults.Count != 0) return Fail(RefusalText(kSyncValuesRefused, gate.faults));
    rows = gate.TakeRows();
    return true;
}

bool TSynchronization::MergeAddresses(TADOConnection& copy, const TRowset& file) {
    const int count = static_cast<int>(file.RowCount());
    SetProgressMax(count);
    TFileContacts contacts(copy, *Firm);
    TLocalKeys locals(*Firm, "Adresar", "RepID");
    TRowParameters params(file, "Adresar", "ID");
    const QString insert = InsertStatement("Adresar", params.Names());
    const QString update = UpdateById("Adresar", params.Names());
    const int fileId = ColumnIndex(file, "ID");
    const int repId = ColumnIndex(file, "RepID");
    for (int r = 0; r < count; ++r) {
        const size_t row = static_cast<size_t>(r);
        params.Of(row);
        const auto written =
            params.WriteByKey(*Firm, locals, WrittenIdentity(ValueAt(file, row, repId)), update, insert);
        if (written.Id == 0) return Fail(Text(kSyncWriteFailed).arg("Adresar"));
        if (!MergeContacts(contacts, ValueAt(file, row, fileId), written.Id, written.Inserted)) return false;
        if ((r + 1) % kRowsPerStep == 0) StepProgress(r + 1);
    }
    if (!ImportFullSyncAdresar) return true;
    // An address goes as the address list deletes one: with its contacts and its linked documents.
    return DeleteRowsNotInFile(copy, "Adresar", "RepID",
                               [this](const QVariant& id) { return DeleteAddressRows(*Firm, id.toInt()); });
}

bool TSynchronization::DeleteRowsNotInFile(TADOConnection& copy, const QString& table, const QString& key,
                                           const std::function<int(const QVariant& id)>& deleteRow) {
    const auto locals = Firm->OpenRowset(QString("SELECT ID, %1 FROM %2").arg(key, table));
    const QSet<QString> fileKeys = FileKeys(copy, table, key);
    SetProgressMax(static_cast<int>(locals->RowCount()));
    for (size_t r = 0; r < locals->RowCount(); ++r) {
        if (!fileKeys.contains(KeyOf(locals->Value(r, 1)))) {
            const QVariant& id = locals->Value(r, 0);
            const int deleted = deleteRow ? deleteRow(id)
                                          : Firm->Execute(QString("DELETE FROM %1 WHERE ID = :ID").arg(table),
                                                          OneParameter("ID", id));
            if (deleted == 0) return Fail(Text(kSyncDeleteFailed).arg(table));
        }
        if ((r + 1) % kRowsPerStep == 0) StepProgress(static_cast<int>(r + 1));
    }
    return true;
}

bool TSynchronization::MergeContacts(TFileContacts& file, const QVariant& fileAddress, qint64 localAddress,
                                     bool newAddress) {
    // Contacts the other side deleted go here too; a new address has none to lose.
    if (!newAddress) {
        const auto locals = Firm->OpenRowset("SELECT ID, RepID FROM Kontakty WHERE CisloAdr = :CisloAdr",
                                             OneParameter("CisloAdr", localAddress));
        for (size_t r = 0; r < locals->RowCount(); ++r)
            if (!file.keys.contains(KeyOf(locals->Value(r, 1))))
                Firm->Execute("DELETE FROM Kontakty WHERE ID = :ID", OneParameter("ID", locals->Value(r, 0)));
    }

    for (const size_t r : file.Of(fileAddress)) {
        file.params.Of(r);
        file.address->Value = localAddress;
        // A contact is found by its RepID wherever it stands: one moved to another firm on the other
        // computer moves here too instead of colliding with itself.
        const QVariant key = WrittenIdentity(ValueAt(*file.rows, r, file.repId));
        if (file.params.WriteByKey(*Firm, file.locals, key, file.update, file.insert).Id == 0)
            return Fail(Text(kSyncWriteFailed).arg("Kontakty"));
    }
    return true;
}

bool TSynchronization::MergeTable(TADOConnection& copy, const TRowset& file, const QString& table,
                                  const QString& key) {
    const int count = static_cast<int>(file.RowCount());
    SetProgressMax(count);
    // The file's foreign keys name the file's own rows; the local rows of the same RepID stand for them.
    QHash<qint64, qint64> sheets, groups;
    const bool translated = table == "Skupiny" || table == "Zasoby";
    if (translated) sheets = TranslateByRepID(copy, *Firm, "Sklady");
    if (table == "Zasoby") groups = TranslateByRepID(copy, *Firm, "Skupiny");
    TRowParameters params(file, table, "ID");
    const QString insert = InsertStatement(table, params.Names());
    const QString update = UpdateById(table, params.Names());
    TLocalKeys locals(*Firm, table, key);
    for (int r = 0; r < count; ++r) {
        const size_t row = static_cast<size_t>(r);
        TParameters& values = params.Of(row);
        if (translated) Translate(values, "Sklad", sheets);
        if (table == "Zasoby") Translate(values, "Skupina", groups);
        const QVariant keyValue = LookupKey(key, RowValue(file, row, key));
        if (params.WriteByKey(*Firm, locals, keyValue, update, insert).Id == 0)
            return Fail(Text(kSyncWriteFailed).arg(table));
        if ((r + 1) % kRowsPerStep == 0) StepProgress(r + 1);
    }
    return DeleteRowsNotInFile(copy, table, key);
}

bool TSynchronization::RebuildLevelRules(TADOConnection& copy, const TRowset& rules) {
    Firm->Execute("DELETE FROM CenSkupPol");
    // The file's rules by their group, each group's in the order of their IDs.
    const int ruleGroup = ColumnIndex(rules, "IDCenSkup");
    std::unordered_map<qint64, std::vector<size_t>> rulesOf;
    for (size_t r = 0; r < rules.RowCount(); ++r)
        rulesOf[ValueAt(rules, r, ruleGroup).toLongLong()].push_back(r);
    const TLocalKeys locals(*Firm, "CenSkup", "Zkratka");
    const QStringList names = SchemaColumns("CenSkupPol", "ID");
    const QString insert = InsertStatement("CenSkupPol", names);
    const auto groups = copy.OpenRowset("SELECT ID, Zkratka FROM CenSkup ORDER BY ID");
    for (size_t g = 0; g < groups->RowCount(); ++g) {
        const QVariant local = locals.Find(groups->Value(g, 1));
        // After the group merge every group of the file has its local twin.
        if (!local.isValid()) continue;
        const auto found = rulesOf.find(groups->Value(g, 0).toLongLong());
        if (found == rulesOf.end()) continue;
        for (const size_t r : found->second) {
            TParameters params = RowParameters(rules, r, names);
            params.ParamByName("IDCenSkup")->Value = local;
            if (Firm->Execute(insert, params) == 0) return Fail(Text(kSyncWriteFailed).arg("CenSkupPol"));
        }
    }
    return true;
}

// ---- TfrmSynchronization ------------------------------------------------------------------------

TfrmSynchronization::TfrmSynchronization(TSynchronization& owner, QWidget* parent)
    : TVnDialog(parent), owner_(owner) {
    setObjectName("frmSynchronization");
    setWindowTitle(Text(kSyncCaption));
    auto* layout = new QVBoxLayout(this);

    auto* panCaption = new QWidget(this);
    panCaption->setObjectName("panCaption");
    auto* captionRow = new QHBoxLayout(panCaption);
    lblInfoCaption = new QLabel(panCaption);
    lblInfoCaption->setObjectName("lblInfoCaption");
    QFont bold = lblInfoCaption->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lblInfoCaption->setFont(bold);
    captionRow->addWidget(lblInfoCaption);
    layout->addWidget(panCaption);

    // The pages have no tabs: the menu command chose the page already.
    pgcMain = new QStackedWidget(this);
    pgcMain->setObjectName("pgcMain");
    pgcMain->addWidget(BuildExportPage());
    pgcMain->addWidget(BuildImportPage());
    pgcMain->addWidget(BuildWorkingPage());
    layout->addWidget(pgcMain, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(Text("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Text("Zavřít"), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSynchronization::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {

// The transfer file's row of a page: its caption, the name entry and the small button beside it that
// opens the file chooser (to save the file on export, to open one on import) from the name typed.
void AddTransferFileRow(QWidget* window, QWidget* page, QVBoxLayout* layout, TFileDialogKind kind,
                        const char* editName, QLineEdit*& edit, const char* buttonName,
                        TSchemeButton*& button) {
    layout->addWidget(new QLabel(Text(kSyncFileLabel), page));
    auto* row = new QHBoxLayout;
    edit = TextEntry(page, editName);
    button = new TSchemeButton(page);
    button->setObjectName(buttonName);
    button->setText("...");
    // Colours of its own, so the small button reads as part of the field beside it.
    button->SetColorScheme(TColorScheme::csNeoSilver);
    button->SetColorFace(button->ColorFace());
    button->setFixedWidth(28);
    row->addWidget(edit, 1);
    row->addWidget(button);
    layout->addLayout(row);
    QLineEdit* name = edit;
    QObject::connect(button, &QAbstractButton::clicked, window, [window, name, kind] {
        const QString chosen = ChooseTransferFile(window, name->text(), kind);
        if (!chosen.isEmpty()) name->setText(chosen);
    });
}

}  // namespace

QWidget* TfrmSynchronization::BuildExportPage() {
    auto* page = new QWidget(pgcMain);
    page->setObjectName("tsExport");
    auto* layout = new QVBoxLayout(page);
    AddTransferFileRow(this, page, layout, TFileDialogKind::Save, "edtExportFileName", edtExportFileName,
                       "btnExportFileNameSelect", btnExportFileNameSelect);
    chckUseExportAdresar = CheckOption(page, "chckUseExportAdresar", Text(kSyncAdresar));
    chckUseExportCenik = CheckOption(page, "chckUseExportCenik", Text(kSyncCenik));
    layout->addWidget(chckUseExportAdresar);
    layout->addWidget(chckUseExportCenik);
    layout->addStretch();
    return page;
}

QWidget* TfrmSynchronization::BuildImportPage() {
    auto* page = new QWidget(pgcMain);
    page->setObjectName("tsImport");
    auto* layout = new QVBoxLayout(page);
    AddTransferFileRow(this, page, layout, TFileDialogKind::Open, "edtImportFileName", edtImportFileName,
                       "btnImportFileNameSelect", btnImportFileNameSelect);
    chckUseImportAdresar = CheckOption(page, "chckUseImportAdresar", Text(kSyncAdresar));
    chckUseImportFullSyncAdresar = CheckOption(page, "chckUseImportFullSyncAdresar", Text(kSyncFullSync));
    chckUseImportCenik = CheckOption(page, "chckUseImportCenik", Text(kSyncCenik));
    layout->addWidget(chckUseImportAdresar);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(chckUseImportFullSyncAdresar, 1);
    layout->addLayout(indented);
    layout->addWidget(chckUseImportCenik);
    auto* note = WrappedText(page, Text(kSyncPriceListNoteCaption) + " " + Text(kSyncPriceListNote));
    note->setObjectName("lblUpozorneni");
    layout->addWidget(note);
    auto* warning = WrappedText(page, Text(kSyncImportWarning));
    warning->setObjectName("lblVarovani");
    warning->setStyleSheet("color: #C00000; font-weight: bold;");
    layout->addWidget(warning);
    layout->addStretch();
    connect(chckUseImportAdresar, &QCheckBox::toggled, chckUseImportFullSyncAdresar, &QWidget::setEnabled);
    return page;
}

QWidget* TfrmSynchronization::BuildWorkingPage() {
    auto* page = new QWidget(pgcMain);
    page->setObjectName("tsWorking");
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    lblWorkingText = new QLabel(page);
    lblWorkingText->setObjectName("lblWorkingText");
    lblWorkingText->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblWorkingText);
    pbWorkingProgress = new QProgressBar(page);
    pbWorkingProgress->setObjectName("pbWorkingProgress");
    pbWorkingProgress->setTextVisible(false);
    layout->addWidget(pbWorkingProgress);
    lblCancelFlag = new TCancelLabel(Text(kSyncCancelFlag), page);
    lblCancelFlag->setObjectName("lblCancelFlag");
    lblCancelFlag->setAlignment(Qt::AlignRight);
    lblCancelFlag->setCursor(Qt::PointingHandCursor);
    layout->addWidget(lblCancelFlag);
    layout->addStretch();
    return page;
}

void TfrmSynchronization::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    const bool import = owner_.IsImport();
    lblInfoCaption->setText(Text(import ? kSyncImportCaption : kSyncExportCaption));
    if (import) {
        edtImportFileName->setText(LoadUserSetting(ssImportFileName));
        chckUseImportAdresar->setChecked(LoadUserFlag(ssImportAdresar, true));
        chckUseImportFullSyncAdresar->setChecked(LoadUserFlag(ssImportFullSyncAdresar, false));
        chckUseImportCenik->setChecked(LoadUserFlag(ssImportCenik, true));
        chckUseImportFullSyncAdresar->setEnabled(chckUseImportAdresar->isChecked());
        pgcMain->setCurrentIndex(tsImport);
        edtImportFileName->setFocus();
    } else {
        edtExportFileName->setText(LoadUserSetting(ssExportFileName));
        chckUseExportAdresar->setChecked(LoadUserFlag(ssExportAdresar, true));
        chckUseExportCenik->setChecked(LoadUserFlag(ssExportCenik, true));
        pgcMain->setCurrentIndex(tsExport);
        edtExportFileName->setFocus();
    }
}

bool TfrmSynchronization::CheckExportOptions() {
    const QString fileName = edtExportFileName->text().trimmed();
    if (fileName.isEmpty()) {
        ShowError(Text(kSyncNoFileName));
        return false;
    }
    if (DirectoryExists(fileName)) {
        ShowError(Text(kSyncTargetIsFolder).arg(fileName));
        return false;
    }
    if (FileExists(fileName) && !AskQuestion(Text(kSyncOverwrite).arg(fileName))) return false;
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!DirectoryExists(folder)) {
        ShowError(Text(kSyncNoFolder).arg(folder));
        return false;
    }
    if (!chckUseExportAdresar->isChecked() && !chckUseExportCenik->isChecked()) {
        ShowError(Text(kSyncNoScope));
        return false;
    }
    owner_.ExportFileName = fileName;
    owner_.ExportAdresar = chckUseExportAdresar->isChecked();
    owner_.ExportCenik = chckUseExportCenik->isChecked();
    SaveUserSetting(ssExportAdresar, BoolToStoredText(owner_.ExportAdresar));
    SaveUserSetting(ssExportCenik, BoolToStoredText(owner_.ExportCenik));
    SaveUserSetting(ssExportFileName, fileName);
    return true;
}

bool TfrmSynchronization::CheckImportOptions() {
    const QString fileName = edtImportFileName->text().trimmed();
    if (fileName.isEmpty()) {
        ShowError(Text(kSyncNoFileName));
        return false;
    }
    if (!FileExists(fileName)) {
        ShowError(Text(kSyncNoImportFile).arg(fileName));
        return false;
    }
    owner_.ImportFileName = fileName;
    owner_.ImportAdresar = chckUseImportAdresar->isChecked();
    owner_.ImportFullSyncAdresar = chckUseImportFullSyncAdresar->isChecked();
    owner_.ImportCenik = chckUseImportCenik->isChecked();
    if (const QString refusal = TransferImportRefusal(Session().CurrentUser, owner_.ImportAdresar,
                                                      owner_.ImportFullSyncAdresar, owner_.ImportCenik);
        !refusal.isEmpty()) {
        ShowInformation(refusal);
        return false;
    }
    SaveUserSetting(ssImportAdresar, BoolToStoredText(owner_.ImportAdresar));
    SaveUserSetting(ssImportFullSyncAdresar, BoolToStoredText(owner_.ImportFullSyncAdresar));
    SaveUserSetting(ssImportFileName, fileName);
    SaveUserSetting(ssImportCenik, BoolToStoredText(owner_.ImportCenik));
    return AskQuestion(Text(kSyncConfirmImport));
}

void TfrmSynchronization::btnOKClick() {
    if (!btnOK->isEnabled()) return;
    if (!(owner_.IsImport() ? CheckImportOptions() : CheckExportOptions())) return;
    Run();
}

void TfrmSynchronization::Run() {
    const bool import = owner_.IsImport();
    const int optionsPage = pgcMain->currentIndex();
    Session().WorkingCancelled = false;
    lblWorkingText->setText(Text(import ? kSyncImporting : kSyncExporting));
    lblCancelFlag->setVisible(!import);
    pbWorkingProgress->setValue(0);
    pgcMain->setCurrentIndex(tsWorking);
    btnOK->setEnabled(false);
    btnCancel->setEnabled(false);
    bool done = false;
    {
        // A database error leaves through here too, and the dialog must then be usable again.
        auto restore = qScopeGuard([&] {
            pgcMain->setCurrentIndex(optionsPage);
            btnOK->setEnabled(true);
            btnCancel->setEnabled(true);
            Session().WorkingCancelled = false;
        });
        done = import ? owner_.ImportFromFile(owner_.ImportFileName, pbWorkingProgress)
                      : owner_.ExportToFile(owner_.ExportFileName, pbWorkingProgress);
    }
    if (!done) {
        ShowError(owner_.ErrorText);
        return;
    }
    QStringList told{Text(import ? kSyncImportDone : kSyncExportDone)};
    if (!owner_.Notes.isEmpty()) told << QString() << owner_.Notes;
    ShowInformation(told.join(u'\r'));
    accept();
}

void TfrmSynchronization::reject() {
    // While a run goes on, the window stays: the run holds its controls.
    if (!btnCancel->isEnabled()) return;
    TVnDialog::reject();
}

// ---- menu commands ------------------------------------------------------------------------------

void PrenoNaJinyPCExportClick() {
    TSynchronization synchronization(false);
    synchronization.Execute();
}

void PrenoNaJinyPCImportClick() {
    TSynchronization synchronization(true);
    synchronization.Execute();
}
