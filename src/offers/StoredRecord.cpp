/*
 * Helpers of a stored record that load it, delete its table row by ID, open a query for it and
 * check a write. On failure every helper leaves the reason in ErrorText. Only LoadOrTell shows
 * that reason, and it sets ErrorShown.
 */
#include "offers/StoredRecord.h"

#include "core/CommonUtils.h"
#include "core/MainData.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/Dialogs.h"

bool TStoredRecord::LoadOrTell(int id) {
    if (Load(id)) return true;
    ShowError(ErrorText);
    ErrorShown = true;
    return false;
}

// The load comes first, so a missing record is reported before any delete. The delete counts as
// done only when exactly one row is removed.
bool TStoredRecord::DeleteRow(const char* table, int id, const char* failedText) {
    if (!LoadOrTell(id)) return false;
    TADOCommand command;
    command.Connection = &MainData().ADOConAgenda;
    command.SetCommandText(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(QLatin1String(table)).arg(id));
    if (command.Execute() != 1) {
        ErrorText = QString::fromUtf8(failedText);
        return false;
    }
    return true;
}

bool TStoredRecord::OpenRecordRow(TADOQuery& query, const QString& sql, int id, const char* loadFailedText,
                                  const char* notFoundText) {
    IsNew = false;
    ErrorShown = false;
    try {
        query.SetSQL(sql);
        query.Open();
    } catch (const EDatabaseError& e) {
        ErrorText = QString::fromUtf8(loadFailedText).arg(id) + CapitalizeFirst(DatabaseFailureText(e));
        return false;
    }
    if (query.IsEmpty()) {
        ErrorText = QString::fromUtf8(notFoundText).arg(id);
        return false;
    }
    return true;
}

// A write that touched exactly one row succeeds. A new record then takes the connection's last
// insert id and is no longer marked new.
bool TStoredRecord::RecordWritten(const TADOCommand& command, int rowsAffected, const char* saveFailedText) {
    if (rowsAffected != 1) {
        ErrorText = QString::fromUtf8(saveFailedText);
        return false;
    }
    if (IsNew) {
        ID = command.Connection->LastInsertId();
        IsNew = false;
    }
    return true;
}
