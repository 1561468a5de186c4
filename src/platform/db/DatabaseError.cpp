#include "platform/db/DatabaseError.h"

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
        case TDatabaseFailure::Other:
            break;
    }
    // A check of the data (a trigger, a unique index) words its own reason; it is shown as it stands.
    return QString::fromUtf8("databáze ohlásila chybu (%1).").arg(error.Message());
}
