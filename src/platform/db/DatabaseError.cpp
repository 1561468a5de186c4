#include "platform/db/DatabaseError.h"

#include <QDebug>

namespace {

// The engine words its refusals in English and for the programmer: the user reads the Czech
// sentence, the program's log keeps the engine's own words and the statement.
void LogEngineText(const EDatabaseError& error) {
    qInfo().noquote() << QStringLiteral("Chyba databáze: %1 [%2]").arg(error.Message(), error.Statement());
}

}  // namespace

QString DatabaseFailureText(const EDatabaseError& error) {
    switch (error.Failure()) {
        case TDatabaseFailure::Busy:
            return QString::fromUtf8(
                "databázi právě zapisuje jiná stanice a čekání na dokončení jejího zápisu bylo přerušeno.");
        case TDatabaseFailure::DiskFull:
            return QString::fromUtf8("na disku s daty není dost volného místa.");
        case TDatabaseFailure::Damaged:
            return QString::fromUtf8("soubor databáze je poškozený.");
        case TDatabaseFailure::Unreachable:
            return QString::fromUtf8(
                "soubor databáze nelze číst ani zapisovat (je složka s daty dostupná?).");
        case TDatabaseFailure::ReadOnly:
            return QString::fromUtf8(
                "do databáze nelze zapisovat (soubor nebo složka s daty je jen pro čtení).");
        case TDatabaseFailure::Constraint:
        case TDatabaseFailure::Other:
            break;
    }
    LogEngineText(error);
    return QString::fromUtf8("databáze příkaz nepřijala.");
}
