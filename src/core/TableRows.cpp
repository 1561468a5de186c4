/*
 * Builds INSERT and UPDATE statements from name–value pairs. Each column is bound to a parameter
 * of its own name, and the values go along with the statement. WriteChildRow chooses between the
 * two by the row's id. RepointStoredLink turns a database error on its update into false.
 */
#include "core/TableRows.h"

#include <QStringList>
#include <utility>

#include "platform/db/ADOConnection.h"
#include "platform/db/DatabaseError.h"

int InsertRow(TADOConnection& con, const QString& table, const TParamValues& values) {
    QStringList columns;
    QStringList params;
    // The columns and parameters follow the order of the values, so the two lists always pair up.
    for (const auto& [name, value] : values) {
        columns << name;
        params << ":" + name;
    }
    return con.Execute(
        "INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" + params.join(", ") + ")", values);
}

int UpdateRow(TADOConnection& con, const QString& table, TParamValues values, int id) {
    QStringList assignments;
    for (const auto& [name, value] : values) assignments << name + " = :" + name;
    // ID is added only after the SET list is built, so it is bound for the WHERE clause and never
    // assigned.
    values.push_back({"ID", id});
    return con.Execute("UPDATE " + table + " SET " + assignments.join(", ") + " WHERE ID = :ID", values);
}

int WriteChildRow(TADOConnection& con, const QString& table, TParamValues values, int id,
                  const QString& parentColumn, int parentId) {
    // An id of 0 or below (for example -1) means the row is not stored yet; it is inserted with
    // the parent column added.
    if (id >= 1) return UpdateRow(con, table, std::move(values), id);
    values.push_back({parentColumn, parentId});
    return InsertRow(con, table, values);
}

bool RepointStoredLink(TADOConnection& con, const QString& table, int id, const QString& file) {
    try {
        return UpdateRow(con, table, {{"Soubor", file}}, id) > 0;
    } catch (const EDatabaseError&) {
        return false;
    }
}
