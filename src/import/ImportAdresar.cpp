// The import of addresses: one pass over the source, each row written as it is read. Rows written
// before a cancel or an error stay: an address import has no second phase that could leave the
// book inconsistent, and the run time in Znacka tells the updated ones.
#include <QHash>

#include "core/CommonUtils.h"
#include "core/MainData.h"
#include "core/Upgrade.h"
#include "core/Working.h"
#include "import/ImportRun.h"
#include "platform/data/Field.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/OleDate.h"
#include "platform/ui/Dialogs.h"

namespace {

// The imported fields in the order they are read, with their columns and widths (0: whole text).
struct TAddressColumn {
    int field;
    const char* column;
    int width;
};
// The order here is the read order. field indexes def.Addresses, and a width of 0 makes the text a
// memo that is not fitted to a length.
constexpr TAddressColumn kColumns[] = {
    {afNazev, "Nazev", 50}, {afUlice, "Ulice", 30},   {afMisto, "Misto", 40},      {afPSC, "Psc", 10},
    {afStat, "Stat", 20},   {afICO, "ICO", 10},       {afTelefon, "Telefon", 30},  {afFax, "Fax", 30},
    {afEmail, "Email", 50}, {afInternet, "WWW", 50},  {afPoznamka, "Poznamka", 0}, {afDIC, "DIC", 20},
    {afEAN, "EANKod", 20},  {afZprava, "Zprava", 255}};
constexpr int kCenHladinaWidth = 10;

// Every column is named, so an unchecked field goes in as an empty string. Znacka is not set, so
// the run time marks only updated addresses.
const char* const kInsertSql =
    "INSERT INTO Adresar (Nazev, Ulice, Misto, Psc, Stat, ICO, Telefon, Fax, Email, WWW, Poznamka, DIC, "
    "EANKod, "
    "CenHladina, Zprava, RepID) VALUES (:Nazev, :Ulice, :Misto, :Psc, :Stat, :ICO, :Telefon, :Fax, :Email, "
    ":WWW, "
    ":Poznamka, :DIC, :EANKod, :CenHladina, :Zprava, :RepID)";

// Any other reference field gives an empty column. The search table then stays empty, and every
// row counts as unmatched.
QString RefColumn(const QString& refField) {
    if (refField == "ICO") return "ICO";
    if (refField == "EANKOD") return "EANKod";
    if (refField == "NAZEV") return "Nazev";
    return QString();
}

}  // namespace

// Returns -1 when the source cannot be opened or a read, save or execute fails midway, and 0
// otherwise, a cancel included.
int ImportAddresses(const TImportDefinition& def, IImportProtocol& protocol) {
    auto line = [&](const QString& text, TProtocolKind kind = TProtocolKind::Plain) {
        protocol.AddProtocolLine(text, kind);
    };
    auto u = [](const char* text) { return QString::fromUtf8(text); };
    const TDateTime runTime = Now();
    protocol.SetProgress(0);
    line(u(kAddressRunHeading), TProtocolKind::Bold);
    std::unique_ptr<TImportRows> rows;
    if (!OpenRunSource(def, protocol, rows)) return -1;
    // The guard closes the agenda query and the import connection on every return after the source
    // opened, the -1 ones included.
    struct TCloseAtEnd {
        ~TCloseAtEnd() {
            MainData().adqAgendaFree2.Close();
            ImportConnection().Close();
        }
    } closeAtEnd;

    // The address book searched, first address of a value first.
    QHash<QString, int> searched;
    if (def.Porovnavat) {
        TADOQuery& q = MainData().adqAgendaFree2;
        q.Close();
        q.SetSQL("SELECT * FROM Adresar");
        q.Open();
        const QString column = RefColumn(def.RefField);
        if (!column.isEmpty()) {
            TField* ref = q.FieldByName(column);
            TField* id = q.FieldByName("ID");
            for (q.First(); !q.Eof(); q.Next()) {
                // Keys are case-folded, so matching ignores case. Of several addresses with one
                // value, only the ID the query returns first is kept; two with ICO "123" both
                // match to that first one.
                const QString key = ref->AsString().toCaseFolded();
                if (!searched.contains(key)) searched.insert(key, id->AsInteger());
            }
        }
        q.Close();
    }
    line(QString(), TProtocolKind::RemoveLast);

    const int count = rows->RecordCount();
    int added = 0, updated = 0;
    bool cancelled = false;
    if (count == 0) {
        line(u(kRunEmptySource));
    } else {
        protocol.SetProgressMax(count);
        if (def.Porovnavat)
            line(u(kRunStartMatching) + AddressRefCaption(def.RefField) + u(kRunStartMatchingSource) +
                 def.RefDBField + "]");
        else
            line(u(kRunStartAllNew));
        line(u(kRunMayTakeLong));

        // On an update, the price level is written only when levelling is on and not limited to
        // new addresses. A new address gets it whenever CheckCenHladAdr is set.
        const bool levelOnUpdate = def.CheckCenHladAdr && !def.CheckNastavNaNoveAdr;
        // Built once per run: with Nazev and Ulice checked it is "UPDATE Adresar SET Znacka =
        // :Znacka, Nazev = :Nazev, Ulice = :Ulice WHERE ID = :IDZaznamu".
        QString updateSql = "UPDATE Adresar SET Znacka = :Znacka";
        for (const TAddressColumn& c : kColumns)
            if (def.Addresses[c.field].Check) updateSql += QString(", %1 = :%1").arg(QLatin1String(c.column));
        if (levelOnUpdate) updateSql += ", CenHladina = :CenHladina";
        updateSql += " WHERE ID = :IDZaznamu";
        TADOCommand insert, update;
        insert.Connection = update.Connection = &MainData().ADOConAgenda;
        insert.SetCommandText(QString::fromLatin1(kInsertSql));
        update.SetCommandText(updateSql);

        for (int row = 0; row < count; ++row) {
            // 0 stands for no match, so such a row takes the insert path.
            int match = 0;
            if (def.Porovnavat) {
                QString value;
                try {
                    value = rows->Text(row, rows->ColumnIndex(def.RefDBField));
                } catch (const std::exception& e) {
                    line(u(kRunReadError) + ErrorCauseText(e), TProtocolKind::Red);
                    return -1;
                }
                // A row with an empty reference value is warned about and left unmatched, so it is
                // inserted, or skipped when new items are not wanted.
                if (value.isEmpty())
                    line(u(kRunEmptyRefWarning) + QString::number(row + 1) + u(kRunEmptyRefWarningEnd) +
                         def.RefDBField + ")");
                else
                    match = searched.value(value.toCaseFolded(), 0);
            }
            const bool isNew = match == 0;
            // With matching on and new items refused, an unmatched row is neither written nor
            // counted in added.
            if (isNew && def.Porovnavat && !def.CheckNovaPolozka) {
                // skipped: counted in the source rows only
            } else {
                TADOCommand& command = isNew ? insert : update;
                // The insert command is reused, so its parameters are reset for each row.
                // Unchecked columns and the level stay empty, and each row gets a fresh RepID.
                if (isNew) {
                    for (const TAddressColumn& c : kColumns)
                        command.Parameters.ParamByName(c.column)->Value = QString();
                    command.Parameters.ParamByName("CenHladina")->Value = QString();
                    command.Parameters.ParamByName("RepID")->Value = NewGuidString();
                } else {
                    command.Parameters.ParamByName("Znacka")->Value = runTime;
                    command.Parameters.ParamByName("IDZaznamu")->Value = match;
                }
                for (const TAddressColumn& c : kColumns) {
                    const TMappedField& m = def.Addresses[c.field];
                    if (!m.Check) continue;
                    // A text is fitted to its column as a typed one is, and the protocol says so.
                    const TTextKind kind = c.width > 0 ? TTextKind::Line : TTextKind::Memo;
                    QString text;
                    try {
                        text = FittedMappedText(m, *rows, row, c.width, kind, protocol);
                    } catch (const std::exception& e) {
                        line(FieldReadErrorLine(QString::fromLatin1(c.column)) + ErrorCauseText(e),
                             TProtocolKind::Red);
                        return -1;
                    }
                    command.Parameters.ParamByName(c.column)->Value = text;
                }
                // The update has a CenHladina parameter only when levelOnUpdate built it into the
                // SQL, hence the condition.
                if (def.CheckCenHladAdr && (isNew || levelOnUpdate))
                    command.Parameters.ParamByName("CenHladina")->Value =
                        FitText(def.CenHladAdr, kCenHladinaWidth, TTextKind::Line).Text;
                int affected = 0;
                try {
                    affected = command.Execute();
                } catch (const std::exception& e) {
                    line(u(kRunSaveError) + ErrorCauseText(e), TProtocolKind::Red);
                    return -1;
                }
                // No affected row, for example an update whose address was deleted since the
                // search, stops the run with a message box rather than a protocol line.
                if (affected == 0) {
                    ShowError(u(kAddressRunExecuteFailed));
                    return -1;
                }
                ++(isNew ? added : updated);
            }
            // RunStepStops gets the number of rows done. On a stop the loop ends, and the summary
            // lines below are skipped.
            if (RunStepStops(protocol, row + 1, kRunConfirmStop)) {
                cancelled = true;
                break;
            }
        }
    }
    if (!cancelled) {
        line(u(kRunSourceCount) + QString::number(count));
        line(u(kAddressRunBook));
        line(u(kRunAdded) + QString::number(added));
        line(u(kRunUpdated) + QString::number(updated));
        line(u(kRunWritten) + QString::number(added + updated));
    }
    // The bar is filled to its maximum and then reset to 0, on cancel as well as on completion.
    protocol.SetProgress(protocol.ProgressMax());
    protocol.SetProgress(0);
    if (cancelled) line(u(kRunCancelled), TProtocolKind::Bold);
    return 0;
}
