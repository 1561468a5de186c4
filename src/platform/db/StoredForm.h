#pragma once

// The form in which a database keeps its tables' columns: the declared type as the table was
// created, the collation its values are compared by and whether it is the AutoNumber key. Schema
// lookup gives the Jet type a column is read as, which many declared types share; a file made or
// changed by another tool is told apart from one the program wrote only by this.

#include <QString>
#include <vector>

class TADOConnection;

struct TStoredColumnForm {
    QString Table;
    QString Column;
    QString DeclaredType;  // "TEXT(50)", "MONEY REAL", "INTEGER", ... as the engine keeps it
    QString Collation;     // "JET", "BINARY", ...
    bool AutoNumber = false;
};

// The columns of every table of the open database (the engine's own tables left out), table by
// table in the order they were created, each table's columns in their order. Throws EDatabaseError.
std::vector<TStoredColumnForm> StoredColumnForms(TADOConnection& connection);
