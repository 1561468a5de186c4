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
// After its record is stored, points a document link (column Soubor of the row keyed id) at the
// copy made for it. False when the database did not take it, an engine error included: the record
// is stored all the same, so this is no failed save, and the link keeps its former path, which
// still leads to the file. The caller tells the user.
[[nodiscard]] bool RepointStoredLink(TADOConnection& con, const QString& table, int id, const QString& file);
