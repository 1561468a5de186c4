/*
 * Reads and writes numbered per-user settings as text through UserSetting; a number, index or flag
 * that does not read gives the caller's fallback.
 */
#include "offers/StoredSettings.h"

#include "core/UserSettings.h"

QString StoredSetting(int number) {
    QString value;
    UserSetting(kLoad, number, QString(), value);
    return value;
}

void StoreSetting(int number, const QString& value) {
    QString ignored;
    UserSetting(kSave, number, value, ignored);
}

int StoredChoice(int number, int count) {
    bool ok = false;
    const int value = StoredSetting(number).toInt(&ok);
    // With count 4, stored "7", "-1" or "x" each give 0.
    return ok && value >= 0 && value < count ? value : 0;
}

bool StoredFlag(int number, bool fallback) {
    bool value = false;
    return TryStrToBool(StoredSetting(number), value) ? value : fallback;
}
