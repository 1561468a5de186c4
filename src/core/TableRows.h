#pragma once

#include <QString>

#include "platform/db/Parameters.h"

class TADOConnection;

// The statements that write one row of a table from values given by name: the cards store their
// records with them and the demonstration firm its rows, so that a table's columns are written in
// one way wherever a row comes from. Names are the columns' own and are never user text.

// Inserts a row of the values into the table; the rows affected.
int InsertRow(TADOConnection& con, const QString& table, const TParamValues& values);
// Writes the values over the row of the table keyed id; the rows affected (0: the row is gone).
[[nodiscard]] int UpdateRow(TADOConnection& con, const QString& table, TParamValues values, int id);
// A row a card keeps among its record's children: one not stored yet (id below 1) is inserted
// under the parent (parentColumn = parentId), a stored one has the values written over it. The
// rows affected.
[[nodiscard]] int WriteChildRow(TADOConnection& con, const QString& table, TParamValues values, int id,
                                const QString& parentColumn, int parentId);
