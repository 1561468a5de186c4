#pragma once

// A transfer file with its database changed outside the program, as a user with the sqlite3 tool
// could change it: the file is unpacked, the statements run on its member, which is packed again.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "core/MainData.h"
#include "exchange/Synchronization.h"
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
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    QFile::remove(edited);
    EXPECT_TRUE(ZipCreate(edited, {{kSyncDataFileName, member}}, &error)) << error.message.toStdString();
    return edited;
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
