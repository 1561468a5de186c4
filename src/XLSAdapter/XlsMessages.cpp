/*
 * Throws EExcelException with a message and groups count digits by threes with spaces: -1234567
 * becomes "-1 234 567".
 */
#include "XLSAdapter/XlsMessages.h"

void XlsError(const char* message) { throw EExcelException(QString::fromUtf8(message)); }

QString XlsCountText(qint64 count) {
    QString digits = QString::number(count < 0 ? -count : count);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ' ');
    return count < 0 ? "-" + digits : digits;
}
