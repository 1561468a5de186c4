#pragma once

#include <QString>
#include <QStringList>

// The Jet SQL that the program writes, turned into SQL that SQLite runs with the same meaning
// on our storage (OLE-date numbers, 1/0 yes/no values, the JET text collation).
struct TJetTranslation {
    QString Sql;               // SQLite text; parameters appear as ?1, ?2, ...
    QStringList ParamNames;    // ?n is ParamNames[n - 1]; one entry per name, whatever its case
    bool ChangesData = false;  // INSERT, UPDATE or DELETE: reports rows affected
};

// Throws EDatabaseError (with the statement) for text it cannot translate.
TJetTranslation TranslateJetSql(const QString& jetSql);

// The distinct ":Name" parameters of a statement in order of first appearance; names that
// differ only in letter case are one parameter.
QStringList JetParameterNames(const QString& jetSql);

// How the DDL stores a Jet column type, and how schema lookup reads it back.
struct TJetColumnType {
    QString JetName;  // "Text(50)", "Memo", "Money", "Yes/No", "Date-time", "Long Integer", ...
    int Size = 0;     // characters of a text column
    bool IsText = false;
};
TJetColumnType JetTypeOfDeclared(const QString& declaredType, bool autoIncrement);

// How CREATE TABLE stores a column of a Jet type as the program writes it ("STRING(50)", "MONEY",
// "AUTOINCREMENT CONSTRAINT ID PRIMARY KEY"), in the terms schema lookup reads back: a database whose
// column reads back otherwise was made or changed by another tool. An empty declared type for a Jet
// type the DDL does not know.
struct TStoredColumn {
    QString DeclaredType;  // "TEXT(50)", "MONEY REAL", "INTEGER" (an AutoNumber's too), ...
    QString Collation;     // "JET" for text, "BINARY" for everything else
    bool AutoNumber = false;
};
TStoredColumn StoredColumnOfJet(const QString& jetType);

// An index lives in one namespace per database in SQLite but per table in Jet, so every
// index name is stored qualified by its table.
QString StoredIndexName(const QString& table, const QString& index);
QString JetIndexName(const QString& storedName);
