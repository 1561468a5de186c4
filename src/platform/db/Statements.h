#pragma once

// Statements that write a row from parameters named as its columns, for the writers that keep
// their column lists as data. Only the text is made here; binding and running stay the caller's.

#include <QString>
#include <QStringList>

// "INSERT INTO table (A, B) VALUES (:A, :B)".
QString InsertStatement(const QString& table, const QStringList& columns);

// "UPDATE table SET A = :A, B = :B WHERE where"; the condition is the caller's, as rows are found
// by their key in some places and by a parameter in others.
QString UpdateStatement(const QString& table, const QStringList& columns, const QString& where);
