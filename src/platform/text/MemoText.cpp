/*
 * Converts memo line ends between the stored CR LF form and the edit controls' plain line breaks.
 */
#include "platform/text/MemoText.h"

QString MemoToEdit(QString stored) { return stored.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

QString MemoToStored(QString shown) {
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}
