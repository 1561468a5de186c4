#pragma once

#include <QString>

class TADOCommand;
class TADOQuery;

// What the free texts and the orders share as records of one firm-database table that a card
// edits: the failure text a caller shows, whether it has been shown, and loading or deleting by ID.
// A record object never shows its card's own messages twice.
class TStoredRecord {
public:
    virtual ~TStoredRecord() = default;

    // The message of the last failed operation, for the caller to show.
    QString ErrorText;
    // The last failure has already been shown in an error box.
    bool ErrorShown = false;
    // A save inserts a new row; otherwise it updates ID.
    bool IsNew = true;
    int ID = 0;

    [[nodiscard]] virtual bool Load(int id) = 0;

protected:
    // The start of a Load: opens the query on the record's row (sql names it by `id`). False sets
    // ErrorText: the engine refused the query (loadFailedText with the ID, then the engine's words)
    // or the row is not there (notFoundText with the ID). The record is no longer new either way.
    [[nodiscard]] bool OpenRecordRow(TADOQuery& query, const QString& sql, int id, const char* loadFailedText,
                                     const char* notFoundText);
    // The end of a Save whose command wrote rowsAffected rows: anything but the one row sets
    // saveFailedText; a new record takes the key the insert gave it and is new no more.
    [[nodiscard]] bool RecordWritten(const TADOCommand& command, int rowsAffected,
                                     const char* saveFailedText);
    // Loads the record, or shows why not (it was deleted meanwhile) and answers false.
    [[nodiscard]] bool LoadOrTell(int id);
    // Deletes the record's row once it loads; a row gone meanwhile sets `failedText`.
    [[nodiscard]] bool DeleteRow(const char* table, int id, const char* failedText);
};
