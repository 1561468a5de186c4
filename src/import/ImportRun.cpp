// What the import runs share. A source is read whole before the first row is written (a text file
// is checked and counted whole, and its rows read as they come), so an error of the file itself
// stops a run before it has changed anything.
#include "import/ImportRun.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "core/MainData.h"
#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"

namespace {

// Reads the rows with the given IDs: the first is found in "SELECT * FROM <table>".
void FindRows(const QString& table, std::initializer_list<int*> ids, std::initializer_list<QString*> names,
              std::initializer_list<int*> sheets = {}) {
    // Uses the shared query adqAgendaFree1, so it is closed first and closed again at the end;
    // whatever that query held before is lost.
    TADOQuery& q = MainData().adqAgendaFree1;
    q.Close();
    q.SetSQL("SELECT * FROM " + table);
    q.Open();
    // The names and sheets are walked in step with the IDs: the n-th ID writes the n-th name and,
    // when sheets were given, the n-th sheet.
    auto name = names.begin();
    auto sheet = sheets.begin();
    for (int* id : ids) {
        // An ID of 0 or one the table no longer holds is set to 0 and its name cleared, so a row
        // deleted since the definition was written reads as none chosen. Its sheet is left
        // untouched.
        if (*id != 0 && q.Locate("ID", *id)) {
            **name = q.FieldByName("Nazev")->AsString();
            if (sheet != sheets.end()) **sheet = q.FieldByName("Sklad")->AsInteger();
        } else {
            *id = 0;
            (*name)->clear();
        }
        ++name;
        if (sheet != sheets.end()) ++sheet;
    }
    q.Close();
}

}  // namespace

void ResolveDefinitionRows(TImportDefinition& def, TDefinitionNames& names) {
    // Both sheet IDs are resolved in one pass over Sklady, then both group IDs in one pass over
    // Skupiny.
    FindRows("Sklady", {&def.IDListu, &def.IDListuHledatV}, {&names.Sheet, &names.FilterSheet});
    int unusedSheet = 0;
    // FindRows leaves a sheet as it was when the group is not found, so GroupSheet is reset first
    // to read 0 for a missing group. Only the target group's sheet is kept; the searched group's
    // goes to unusedSheet.
    names.GroupSheet = 0;
    FindRows("Skupiny", {&def.IDSkup, &def.IDSkupHledatV}, {&names.Group, &names.FilterGroup},
             {&names.GroupSheet, &unusedSheet});
}

QString RunTableName(const TImportDefinition& def) {
    // For the file kinds the table is the file's own name. Backslashes become slashes so QFileInfo
    // splits the path the same way on every platform: "C:\data\ceny.dbf" gives "ceny.dbf".
    if (def.Source == TImportSourceKind::DBase || def.Source == TImportSourceKind::Text)
        return QFileInfo(QString(def.FileName).replace('\\', '/')).fileName();
    return def.TableName;
}

QString FieldReadErrorLine(const QString& name) {
    return QString::fromUtf8("!CHYBA při čtení zdroje pro \"") + name + "\": ";
}

bool OpenRunSource(const TImportDefinition& def, IImportProtocol& protocol,
                   std::unique_ptr<TImportRows>& rows) {
    auto line = [&](const QString& text, TProtocolKind kind = TProtocolKind::Plain) {
        protocol.AddProtocolLine(text, kind);
    };
    line(QString::fromUtf8(kRunSourceKind) + SourceKindCaption(def.Source));
    line(QString::fromUtf8(kRunSourceFile) + def.FileName);
    // A missing file ends the run before anything is opened; the protocol already names the kind
    // and the path.
    if (!QFileInfo(def.FileName).isFile()) {
        line(QString::fromUtf8(kRunFileMissing), TProtocolKind::Red);
        return false;
    }
    line(QString::fromUtf8(kRunOpening));
    line(QString::fromUtf8(kRunPleaseWait));
    // Lets the "please wait" lines be drawn before the open call blocks.
    QCoreApplication::processEvents();
    if (OpenImportSource(def.FileName, def.Source) != 0) {
        line(QString::fromUtf8(kRunOpenFailed), TProtocolKind::Red);
        return false;
    }
    // The brackets are only for the protocol lines; ReadTable is given the bare name.
    const QString table = "[" + RunTableName(def) + "]";
    try {
        rows = ImportConnection().Source().ReadTable(RunTableName(def));
    } catch (const EImportSourceDamaged& e) {
        // The file is read whole before anything is written: its damage is named and nothing stored.
        line(QString::fromUtf8(kRunTableFailed) + table, TProtocolKind::Red);
        line(e.Message(), TProtocolKind::Red);
        // On either read failure the connection is closed before returning false. On success it
        // stays open and rows holds the whole table.
        ImportConnection().Close();
        return false;
    } catch (const std::exception&) {
        line(QString::fromUtf8(kRunTableFailed) + table, TProtocolKind::Red);
        line(QString::fromUtf8(kRunTableHint), TProtocolKind::Red);
        ImportConnection().Close();
        return false;
    }
    return true;
}

// Rows are counted from 0 and shown from 1: row 0 is reported as "č. 1".
QString RowRefusedLine(int row) { return QString::fromUtf8("!CHYBA - zdroj. řádek č. %1: ").arg(row + 1); }

QString MappedText(const TMappedField& field, const TImportRows& rows, int row) {
    // A fixed value is the same text for every row.
    if (field.Source == TFieldSource::Fixed) return field.Fixed;
    return rows.Text(row, rows.ColumnIndex(field.Column));
}

double MappedNumber(const TMappedField& field, const TImportRows& rows, int row, TValueKind kind) {
    // A fixed value is judged as a column's is: a definition written elsewhere may hold any number.
    const long double value =
        field.Source == TFieldSource::Fixed
            ? field.Number
            : static_cast<long double>(rows.Number(row, rows.ColumnIndex(field.Column)));
    // A number of the wrong kind or range throws EImportSourceError, which refuses the row rather
    // than storing a clipped value.
    if (const std::optional<QString> fault = NumberFault(kind, value)) throw EImportSourceError(*fault);
    return static_cast<double>(value);
}

QString SourcePlace(const TMappedField& field, int row) {
    const QString at = QString::fromUtf8("zdroj. řádek č. %1, ").arg(row + 1);
    if (field.Source == TFieldSource::Fixed) return at + QString::fromUtf8("pevná hodnota");
    return at + QString::fromUtf8("sloupec \"%1\"").arg(field.Column);
}

QString FittedMappedText(const TMappedField& field, const TImportRows& rows, int row, int width,
                         TTextKind kind, IImportProtocol& protocol) {
    const TFittedText fitted = FitText(MappedText(field, rows, row), width, kind);
    // A protocol line is written only when FitText had to change the text, and it names the row
    // and the column or fixed value.
    if (fitted.Changed())
        protocol.AddProtocolLine(
            QString::fromUtf8(kRunTextFitted).arg(SourcePlace(field, row), FittedTextNote(fitted, width)),
            TProtocolKind::Plain);
    return fitted.Text;
}

bool RunStepStops(IImportProtocol& protocol, int position, const char* question) {
    // Events are processed only on every kRunEventStep-th position, while the progress is set on
    // each call.
    if (position % kRunEventStep == 0) QCoreApplication::processEvents();
    protocol.SetProgress(position);
    if (!Session().WorkingCancelled) return false;
    // Returns true, meaning stop, only when the user confirms. Declining clears the cancel flag so
    // the run goes on and the question is not asked again on the next step.
    if (AskQuestion(QString::fromUtf8(question))) return true;
    Session().WorkingCancelled = false;
    return false;
}

QString ItemRefCaption(const QString& refField) {
    static const std::pair<const char*, const char*> kCaptions[] = {{"KATALOG", "Katalogu"},
                                                                    {"BARCODE", "Čár. kódu"},
                                                                    {"PLU", "PLU"},
                                                                    {"ZKRATKA", "Zkratky"},
                                                                    {"POPIS", "Popisu pol."}};
    for (const auto& [value, caption] : kCaptions)
        if (refField == QLatin1String(value)) return QString::fromUtf8(caption);
    // A reference field not in the table gives an empty caption.
    return QString();
}

QString AddressRefCaption(const QString& refField) {
    static const std::pair<const char*, const char*> kCaptions[] = {
        {"ICO", "IČO"}, {"EANKOD", "EAN kódu"}, {"NAZEV", "Názvu"}};
    for (const auto& [value, caption] : kCaptions)
        if (refField == QLatin1String(value)) return QString::fromUtf8(caption);
    return QString();
}
