#pragma once

// A transfer file with its database changed outside the program, as a user with the sqlite3 tool
// could change it: the file is unpacked, the statements run on its member, which is packed again.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <utility>

#include "core/MainData.h"
#include "exchange/Synchronization.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/JetFunctions.h"
#include "platform/files/ZipArchive.h"

// `dat` unpacked into `folder`, changed by `sql` (statements separated by ";") and packed as `edited`,
// whose name it answers.
inline QString EditedTransferFile(const QString& dat, const QString& folder, const QString& edited,
                                  const QString& sql) {
    QDir().mkpath(folder);
    TZipError error;
    EXPECT_EQ(ZipExtract(dat, folder, {}, &error), 1) << error.message.toStdString();
    const QString member = folder + kSyncDataFileName;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(member.toUtf8().constData(), &db), SQLITE_OK);
    // The file's text columns are compared by the collation JET: a tool that rebuilds one needs it.
    EXPECT_EQ(RegisterJetFunctions(db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    QFile::remove(edited);
    EXPECT_TRUE(ZipCreate(edited, {{kSyncDataFileName, member}}, &error)) << error.message.toStdString();
    return edited;
}

// Statements that rebuild a table of a transfer file with one column declared anew, as a database
// tool does it: the table made again from its statement in `firm` (a database of the program's form)
// with the column's type replaced, and its rows copied over.
inline QString RedeclaredColumn(TADOConnection& firm, const QString& table, const QString& column,
                                const QString& type) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(firm.Handle(), "SELECT sql FROM sqlite_schema WHERE name = ?1", -1, &st, nullptr),
        SQLITE_OK);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    QString create = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    const QRegularExpression declared(QString("\\b%1 [A-Z]+(\\(\\d+\\))?( [A-Z]+)*").arg(column));
    EXPECT_TRUE(create.contains(declared)) << create.toStdString();
    create.replace(declared, column + " " + type);
    return QString(
               "ALTER TABLE %1 RENAME TO Puvodni; %2; INSERT INTO %1 SELECT * FROM Puvodni; DROP TABLE "
               "Puvodni")
        .arg(table, create);
}

// The name and the statement of the index of a table's column, as the program's template made them.
inline std::pair<QString, QString> IndexOf(TADOConnection& firm, const QString& table,
                                           const QString& column) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(firm.Handle(),
                                 "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 "
                                 "AND sql LIKE '%(' || ?2 || ')'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, c.constData(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << table.toStdString() << "." << column.toStdString();
    std::pair<QString, QString> index{
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))};
    sqlite3_finalize(st);
    return index;
}

// Statements that build an index `name` as `actual` says ("CREATE INDEX ... ON t (...)", over another
// column, a part of the rows or values permuted) and then give it the definition `claimed`, as a tool
// writing the schema directly can: the engine then reads through an index that does not hold what
// its definition says, and a quick check still finds nothing wrong. An index of that name is dropped
// first.
inline QString LyingIndex(const QString& name, const QString& actual, const QString& claimed) {
    QString quoted = claimed;
    quoted.replace("'", "''");
    return QString(
               "DROP INDEX IF EXISTS [%1]; %2; PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = "
               "'%3' "
               "WHERE name = '%1'; PRAGMA writable_schema = OFF")
        .arg(name, actual, quoted);
}

// Every row of the open firm's tables that a transfer carries, as text: a refused file leaves them
// exactly as they were.
inline QStringList TransferredTablesSnapshot() {
    QStringList lines;
    for (const char* table :
         {"Adresar", "Kontakty", "Sklady", "Skupiny", "Zasoby", "CenHlad", "CenSkup", "CenSkupPol"}) {
        const auto rows =
            MainData().ADOConAgenda.OpenRowset(QString("SELECT * FROM %1 ORDER BY ID").arg(table));
        for (size_t r = 0; r < rows->RowCount(); ++r) {
            QStringList cells{QString::fromLatin1(table)};
            for (size_t c = 0; c < rows->Columns.size(); ++c) cells << rows->Value(r, c).toString();
            lines << cells.join('|');
        }
    }
    return lines;
}
