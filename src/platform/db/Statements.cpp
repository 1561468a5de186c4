/*
 * Builds the text of write statements whose parameters share their column names, one ":Column" for
 * each column in the given order.
 */
#include "platform/db/Statements.h"

QString InsertStatement(const QString& table, const QStringList& columns) {
    QStringList params;
    // Each column name is also used as a parameter name, so it must be valid as both.
    for (const QString& c : columns) params << ":" + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(", "), params.join(", "));
}

QString UpdateStatement(const QString& table, const QStringList& columns, const QString& where) {
    QStringList sets;
    for (const QString& c : columns) sets << c + " = :" + c;
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(", "), where);
}
