/*
 * Brings a main or firm database up to the structure this program expects. The version is read
 * from Verze. A newer database, or another station still present, earns a warning. An older one is
 * reopened and its upgrade steps run in one transaction, and then the expected version is written.
 * The database passwords are also built here, by complementing stored bytes.
 */
#include "core/Upgrade.h"

#include <QScopeGuard>

#include "core/DataFolder.h"
#include "core/DbSchema.h"
#include "core/Session.h"
#include "core/Working.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Presence.h"
#include "platform/db/Transaction.h"
#include "platform/files/FileUtils.h"
#include "platform/text/Guid.h"
#include "platform/ui/Dialogs.h"

namespace {

// The passwords as the program carries them: every byte complemented, so they are not readable
// in the executable as they stand.
const unsigned char kStoredMainPassword[] = {0xA9, 0x91, 0xDC, 0xB8, 0x93, 0x90,
                                             0x9D, 0xCD, 0xCF, 0xCD, 0xC9, 0x00};
const unsigned char kStoredFirmPassword[] = {0xA9, 0x91, 0xDC, 0xB9, 0x96, 0x8D,
                                             0x92, 0xCD, 0xCF, 0xCD, 0xC9, 0x00};

// Shown when another station still has the database open, since the structure can only be changed
// with no one else present.
const char* const kNeedsExclusiveAccess =
    "Program nyní potřebuje upravit strukturu databáze na novější verzi, na některé stanici v síti je však "
    "program stále spuštěný. Ukončete na všech stanicích tento program a zkuste to znovu.";
const char* const kConverting = "Probíhá převod databáze\rprosím čekejte...";
const char* const kNewerMain =
    "Hlavní databáze je novější verze než spouštěný program (IDMAINDB %1, IDPRG %2). ";
const char* const kNewerFirm =
    "Databáze firmy [%1] je novější verze než spouštěný program (IDDB %2, IDPRG %3). ";
const char* const kNewerTail =
    "Nyní používáte verzi %1 - proveďte update programu (nejnovější verzi si můžete stáhnout na %2)\r\r"
    "Pokud používáte program v síti, na všech stanicích musí být stejná verze programu.";

// The common end of both "newer database" messages, filled with the running program's version and
// the download address.
QString NewerTail() {
    return QString::fromUtf8(kNewerTail).arg(QLatin1String(ProgramVersion), QLatin1String(kDownloadAddress));
}

// What differs between the main and firm databases: the version the program needs, the steps and
// table definitions that reach it, and the warning text built from a newer stored version.
struct TDatabaseKind {
    int ExpectedVersion;
    const std::vector<TUpgradeStep>& Steps;
    const std::vector<TTableDef>& Tables;
    std::function<QString(int verId)> NewerMessage;
};

// "SELECT * FROM Verze": the version of the first row; a table without a row counts as the
// oldest structure.
int ReadVersion(TADOConnection& connection) {
    // VerID is found by name in any letter case. With no such column, or no row, the result is 0,
    // below any expected version, so every step runs.
    const std::unique_ptr<TRowset> rows = connection.OpenRowset("SELECT * FROM Verze");
    for (size_t c = 0; c < rows->Columns.size(); ++c)
        if (rows->Columns[c].Name.compare("VerID", Qt::CaseInsensitive) == 0 && rows->RowCount() > 0)
            return rows->Value(0, c).toInt();
    return 0;
}

// Both lookups compare case-insensitively against the column list read before the steps began; a
// table counts as present when any of its columns is listed.
bool HasColumn(const std::vector<TSchemaColumn>& schema, const QString& table, const QString& column) {
    for (const TSchemaColumn& c : schema)
        if (c.TableName.compare(table, Qt::CaseInsensitive) == 0 &&
            c.ColumnName.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool HasTable(const std::vector<TSchemaColumn>& schema, const QString& table) {
    for (const TSchemaColumn& c : schema)
        if (c.TableName.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Each step kind first checks the schema and returns when its column or table already exists, so
// running the whole list again adds nothing twice.
void RunStep(TADOConnection& connection, const TDatabaseKind& kind, const TUpgradeStep& step,
             const std::vector<TSchemaColumn>& schema) {
    const QString table = QLatin1String(step.TableName);
    switch (step.StepKind) {
        case TUpgradeStep::Column: {
            const QString column = QLatin1String(step.ColumnName);
            if (HasColumn(schema, table, column)) return;
            // After the column is added, every existing row gets step.Value. For example, a new
            // flag column with value 0 leaves each old row at 0 instead of empty.
            connection.Execute(QString("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, step.JetType));
            if (step.ZeroLengthCode != 0) SetAllowZeroLength(step.ZeroLengthCode);
            TParameters params;
            params.AddParameter(column)->Value = step.Value;
            connection.Execute(QString("UPDATE %1 SET %2 = :%2").arg(table, column), params);
            return;
        }
        case TUpgradeStep::RepID: {
            const QString column = QLatin1String(step.ColumnName);
            if (HasColumn(schema, table, column)) return;
            // Adds a GUID column with a unique index named after it, then gives each existing row
            // a fresh GUID.
            connection.Execute(QString("ALTER TABLE %1 ADD COLUMN %2 GUID").arg(table, column));
            connection.Execute(QString("CREATE UNIQUE INDEX %2 ON %1 (%2)").arg(table, column));
            FillRepIDs(connection, table, column);
            return;
        }
        case TUpgradeStep::Table: {
            if (HasTable(schema, table)) return;
            const TTableDef* def = FindTableDef(kind.Tables, table);
            Q_ASSERT(def);
            // The first statement creates the table; the rest run after it.
            const QStringList statements = CreateTableStatements(*def);
            connection.Execute(statements.first());
            if (step.ZeroLengthCode != 0) SetAllowZeroLength(step.ZeroLengthCode);
            for (qsizetype i = 1; i < statements.size(); ++i) connection.Execute(statements[i]);
            return;
        }
    }
}

void RunStepList(TADOConnection& connection, const TDatabaseKind& kind) {
    // The schema is read once, before any step, and every step checks against this one snapshot.
    const std::vector<TSchemaColumn> schema = connection.GetColumns();
    for (const TUpgradeStep& step : kind.Steps) RunStep(connection, kind, step, schema);
    TParameters params;
    params.AddParameter("VerID")->Value = kind.ExpectedVersion;
    // When Verze has no row, the update touches 0 rows, so the version is inserted instead.
    if (connection.Execute("UPDATE Verze SET VerID = :VerID", params) == 0)
        connection.Execute("INSERT INTO Verze (VerID) VALUES (:VerID)", params);
}

// True after the user has been warned (the database is newer, or another station is present).
// False when the database is at the expected version, whether it already was or the steps have
// just brought it there.
bool UpgradeDatabase(TADOConnection& connection, const TDatabaseKind& kind) {
    const int verId = ReadVersion(connection);
    if (verId > kind.ExpectedVersion) {
        ShowWarning(kind.NewerMessage(verId));
        return true;
    }
    if (verId == kind.ExpectedVersion) return false;

    // Saved first because JetLockProbe closes the connection; the open below needs them again.
    const QString path = connection.FileName();
    const QString password = connection.Password();
    if (JetLockProbe(connection, connection.PresenceFileName())) {
        ShowWarning(QString::fromUtf8(kNeedsExclusiveAccess));
        return true;
    }
    connection.Open(path, password);
    ShowWorking(true, QString::fromUtf8(kConverting), false);
    // The steps skip what exists, so a list cut short halfway would leave its added columns
    // without their values for good; one transaction keeps the database at its old version instead.
    auto hideWorking = qScopeGuard([] { ShowWorking(false); });
    // Commit comes only after every step and the version write; an exception from any of them
    // leaves this scope without committing.
    TTransaction transaction(connection);
    RunStepList(connection, kind);
    transaction.Commit();
    return false;
}

}  // namespace

// Complements each byte up to the first zero byte and reads the result as Latin-1; a stored 0xF0,
// for example, becomes 0x0F.
QString UnscrambleStoredString(const QByteArray& stored) {
    QByteArray plain;
    for (const char byte : stored) {
        if (byte == 0) break;
        plain.append(static_cast<char>(~static_cast<unsigned char>(byte)));
    }
    return QString::fromLatin1(plain);
}

void BuildDatabasePasswords() {
    // The arrays become byte arrays through their C-string form, which also ends at the trailing
    // zero byte.
    Session().MainDbPassword = UnscrambleStoredString(reinterpret_cast<const char*>(kStoredMainPassword));
    Session().FirmDbPassword = UnscrambleStoredString(reinterpret_cast<const char*>(kStoredFirmPassword));
}

QString NewGuidString() { return NewGuidText(); }

int SetAllowZeroLength(int) { return 0; }

// Closes the connection before the presence file is probed; the caller reopens it if it needs it.
bool JetLockProbe(TADOConnection& connection, const QString& lockFile) {
    connection.Close();
    return ProbePresence(lockFile);
}

// Returns false at once when not connected. Otherwise it closes the connection, probes, and
// reopens with the saved path and password, so the connection ends open whatever the answer.
bool OtherStationPresent(TADOConnection& connection) {
    if (!connection.Connected()) return false;
    const QString path = connection.FileName();
    const QString password = connection.Password();
    const bool present = JetLockProbe(connection, connection.PresenceFileName());
    connection.Open(path, password);
    return present;
}

// One update per row: the GUID is bound as a parameter and the row's ID is written into the
// statement as a number, so row 7 runs "… WHERE ID = 7".
void FillRepIDs(TADOConnection& connection, const QString& table, const QString& column) {
    const std::unique_ptr<TRowset> rows = connection.OpenRowset("SELECT ID FROM " + table);
    const QString update = QString("UPDATE %1 SET %2 = :%2 WHERE ID = ").arg(table, column);
    for (size_t r = 0; r < rows->RowCount(); ++r) {
        TParameters params;
        params.AddParameter(column)->Value = NewGuidString();
        connection.Execute(update + QString::number(rows->Value(r, 0).toLongLong()), params);
    }
}

// The arguments are filled in this order: the stored version, then the version the program
// expects.
QString NewerMainDatabaseMessage(int verId) {
    return QString::fromUtf8(kNewerMain).arg(verId).arg(ExpectedMainDbVersion) + NewerTail();
}

QString NewerFirmDatabaseMessage(const QString& firm, int verId) {
    return QString::fromUtf8(kNewerFirm).arg(firm).arg(verId).arg(ExpectedFirmDbVersion) + NewerTail();
}

bool UpgradeMainDatabase(TADOConnection& connection) {
    return UpgradeDatabase(connection, {ExpectedMainDbVersion, MainDbUpgradeSteps(), MainDbTables(),
                                        [](int verId) { return NewerMainDatabaseMessage(verId); }});
}

// The warning names Session().CurrentFirm as it stands when the warning is built.
bool UpgradeFirmDatabase(TADOConnection& connection) {
    return UpgradeDatabase(
        connection, {ExpectedFirmDbVersion, FirmDbUpgradeSteps(), FirmDbTables(),
                     [](int verId) { return NewerFirmDatabaseMessage(Session().CurrentFirm, verId); }});
}
