/*
 * Reads every column of each user table back from SQLite's schema, giving its declared type,
 * collation and AutoNumber flag. These are the terms StoredColumnOfJet describes, so a result can
 * be compared with how the program's DDL would have stored the column.
 */
#include "platform/db/StoredForm.h"

#include <sqlite3.h>

#include "platform/db/ADOConnection.h"
#include "platform/db/DatabaseError.h"

namespace {

QString ColumnText(sqlite3_stmt* stmt, int column) {
    // The byte count is passed with the pointer. A NULL value comes back with zero bytes and reads
    // as an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

}  // namespace

std::vector<TStoredColumnForm> StoredColumnForms(TADOConnection& connection) {
    static const char* const kSql =
        "SELECT t.name, c.name, c.type FROM sqlite_schema AS t, pragma_table_info(t.name) AS c "
        "WHERE t.type = 'table' AND t.name NOT GLOB 'sqlite_*' ORDER BY t.rowid, c.cid";
    sqlite3* db = connection.Handle();
    if (db == nullptr) throw EDatabaseError(QStringLiteral("Connection is closed."), QString::fromUtf8(kSql));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kSql, -1, &stmt, nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), QString::fromUtf8(kSql));
    std::vector<TStoredColumnForm> forms;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        TStoredColumnForm form;
        form.Table = ColumnText(stmt, 0);
        form.Column = ColumnText(stmt, 1);
        form.DeclaredType = ColumnText(stmt, 2);
        const char* collation = nullptr;
        int autoNumber = 0;
        // The raw column texts are passed to the metadata lookup in the "main" database. The
        // lookup fills in the collation and the autoincrement flag.
        sqlite3_table_column_metadata(db, "main", reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                      reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), nullptr,
                                      &collation, nullptr, nullptr, &autoNumber);
        // With no collation reported, the column is taken as BINARY.
        form.Collation = QString::fromUtf8(collation != nullptr ? collation : "BINARY");
        form.AutoNumber = autoNumber != 0;
        forms.push_back(std::move(form));
    }
    // The message is read before finalizing, so it describes the failed step. The statement is
    // then finalized before the throw.
    const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (!error.isEmpty()) throw EDatabaseError(error, QString::fromUtf8(kSql));
    return forms;
}
